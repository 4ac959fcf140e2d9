/*
 * Defines the defaulted constructor and virtual destructor of TDataSetProvider out of line.
 */
#include "DataSetProvider.h"

namespace qor::platform {

TDataSetProvider::TDataSetProvider() = default;

TDataSetProvider::~TDataSetProvider() = default;

}  // namespace qor::platform
