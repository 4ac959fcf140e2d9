#pragma once
// The client dataset the box office's and product management's data modules
// declare their tables with: the engine's dataset, nothing added.

#include "ClientDataSet.h"

namespace qor {

class TQORClientDataSet : public platform::TClientDataSet {
public:
    using platform::TClientDataSet::TClientDataSet;
};

}  // namespace qor
