#pragma once
// The listed orders as the Excel export writes them: the export dataset's
// fields (customer fields only with their privilege: a field without it is
// not created at all), one row per order in the list's order, each showing
// what the list shows.

#include <functional>
#include <string>
#include <vector>

#include "ClientDataSet.h"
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

// Rebuilds `out`: its fields made afresh, then a row for each order, in the
// order given (the result list's as sorted on screen).
void BuildOrderExportDataSet(platform::TClientDataSet& out, const std::vector<const TodrHOrderInfoRecord*>& orders,
                             const TCustomerFieldRight& mayExport, const TOrderExportNames& names);

// The shown fields of the export dataset in the table's order, as the sheet's columns.
std::vector<platform::TExportColumn> OrderExportColumns(const platform::TClientDataSet& ds);

}  // namespace qor
