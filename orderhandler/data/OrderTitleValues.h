#pragma once
// The result list's cell values of one order, by column index.

#include "OrderHandlerTypes.h"
#include "OrderTitleInfo.h"

namespace qor {

// The source reads the record when asked: the record must outlive it.
OrderTitleValueSource OrderTitleValues(const TodrHOrderInfoRecord& order);

}  // namespace qor
