#pragma once
// The orders of the last search as the Excel export writes them: the
// export dataset's fields (customer fields only with their privilege: a
// field without it is not created at all), the fix-ups of each row and the
// calculated names.

#include <functional>
#include <string>

#include "ClientDataSet.h"
#include "DataPacket.h"
#include "SpreadsheetWriter.h"

namespace qor {

using platform::DateTime;

// The names the calculated fields show; the package's come from the code
// tables and the data provider.
struct TOrderExportNames {
    std::function<std::string(const std::string& orderFrom)> OrderFrom;
    std::function<std::string(const std::string& fetchWay)> ShippingWay;
    std::function<std::string(const std::string& orderFrom, const std::string& payMode)> PayMode;
    std::function<std::string(DateTime orderTime)> ContinuedTime;
};
TOrderExportNames PackageOrderExportNames();

// CanCustomerToExcel(n): 1 name, 2 cellphone, 3 certificate number, 4 telephone.
using TCustomerFieldRight = std::function<bool(int field)>;

// Rebuilds `out`: its fields made afresh, then every row of the master packet
// (with its nested discount rows) copied by field name and fixed up.
void BuildOrderExportDataSet(platform::TClientDataSet& out, const platform::DataPacket& master,
                             const TCustomerFieldRight& mayExport, const TOrderExportNames& names);

// The shown fields of the export dataset in the table's order, as the sheet's columns.
std::vector<platform::TExportColumn> OrderExportColumns(const platform::TClientDataSet& ds);

}  // namespace qor
