#pragma once
// The card-swipe dialog of the member system behind the card steps of the sale
// dialog and of order handling.

#include "CardSwipeDialog.h"

namespace qor {

// Makes the dialog held in swpcard (when none is held) and frees it, emptying
// swpcard, when the returned object goes.
std::unique_ptr<ICardSwipeDialog> MakeCardSwipeDialog();

}  // namespace qor
