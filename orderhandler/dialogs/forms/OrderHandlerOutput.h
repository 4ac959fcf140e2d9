#pragma once
// The order-handling screen's outputs: the delivery note on its printer and
// the orders of the last search to Excel.

#include <string>
#include <vector>

#include "OrderHandlerTypes.h"
#include "OrderShippingList.h"

class QWidget;

namespace qor {

// The delivery-note printer of the platform and the CUPS default destination.
TShippingListPrinting PackageShippingListPrinting();

// "导出EXCEL": asks for the file (the export's save-path seam) and writes the
// listed orders there in the given order; the operator's customer-field
// rights decide which customer columns exist. Answers the path written, ""
// when cancelled.
std::string ExportOrdersToExcel(QWidget* owner, const std::vector<const TodrHOrderInfoRecord*>& orders);

}  // namespace qor
