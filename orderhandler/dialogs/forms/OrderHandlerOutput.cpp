/*
 * Ties the order screen's outputs to the platform: the delivery-note printing functions, and the
 * Excel export with the operator's customer-field rights and the package's pay-mode names.
 */
#include "OrderHandlerOutput.h"

#include "GridToExcel.h"
#include "OrderExport.h"
#include "OrderHandlerCommon.h"
#include "ShippingList.h"

namespace qor {

TShippingListPrinting PackageShippingListPrinting() {
    return {[](const platform::DataPacket& packet, const std::string& printer) {
                platform::PrintShippingList(packet, printer);
            },
            CupsDefaultPrinter, SetCupsDefaultPrinter};
}

std::string ExportOrdersToExcel(QWidget* owner, const std::vector<const TodrHOrderInfoRecord*>& orders) {
    const QString path = platform::AskSavePath(owner, QStringLiteral("订单.xlsx"));
    if (path.isEmpty()) return {};
    // With no SPOrderHandler every right is refused, so no customer column is written.
    const TSPOrderHandler* rights = SPOrderHandler;
    ExportOrdersToXlsx(
        orders, [rights](int field) { return rights && rights->CanCustomerToExcel(field); },
        PackageOrderExportNames(), path.toStdString());
    // Reached only when the export did not raise, so the path returned is the one written.
    return path.toStdString();
}

}  // namespace qor
