#pragma once
// The listed orders as the Excel export writes them: the export's fields
// (customer fields only with their privilege: a field without it is not
// written at all), one row per order in the list's order, each showing what
// the list shows.

#include <functional>
#include <string>
#include <vector>

#include "OrderHandlerTypes.h"
#include "SpreadsheetWriter.h"

namespace qor {

using platform::DateTime;

// The names the export looks up beyond the order's record; the package's
// come from the data provider.
struct TOrderExportNames {
    // The pay mode's own name, whatever module offers it.
    std::function<std::string(const std::string& payMode)> PayMode;
};
TOrderExportNames PackageOrderExportNames();

// CanCustomerToExcel(n): 1 name, 2 cellphone, 3 certificate number, 4 telephone.
using TCustomerFieldRight = std::function<bool(int field)>;

// Writes the sheet of the orders, in the order given (the result list's as
// sorted on screen): the shown fields as columns (a customer field only with
// its right), each cell straight from the order's record. Raises
// platform::ExportError when the file cannot be written.
void ExportOrdersToXlsx(const std::vector<const TodrHOrderInfoRecord*>& orders, const TCustomerFieldRight& mayExport,
                        const TOrderExportNames& names, const std::string& path);

}  // namespace qor
