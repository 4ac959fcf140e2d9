#pragma once
// A dataset provider with the system's defaults: field properties go into the
// packet, clients may send their own command text, rows are found by key only.

#include "DataSetProvider.h"

namespace qor {

class TQORDataSetProvider : public platform::TDataSetProvider {
public:
    TQORDataSetProvider();
};

}  // namespace qor
