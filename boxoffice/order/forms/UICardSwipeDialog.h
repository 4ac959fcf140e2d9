#pragma once
// The card-swipe dialog of the member system behind the sale dialog's card step.

#include "CardSwipeDialog.h"

namespace qor {

// Makes the dialog held in swpcard (when none is held) and frees it, emptying
// swpcard, when the returned object goes.
std::unique_ptr<ICardSwipeDialog> MakeCardSwipeDialog();

}  // namespace qor
