#pragma once
// The product dialogs as the package installs them behind the module's one
// dialog interface: the property, copy, sponsor, introduction, export and
// subsidy-link forms.

#include "CDProductShow.h"

namespace qor {

// The process's real set of product dialogs (lives as long as the process).
IProductDialogs& ProductDialogScreens();

}  // namespace qor
