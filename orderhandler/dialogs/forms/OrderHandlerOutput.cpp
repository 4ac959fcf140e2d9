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

std::string ExportOrdersToExcel(QWidget* owner) {
    const QString path = platform::AskSavePath(owner, QStringLiteral("订单.xlsx"));
    if (path.isEmpty()) return {};
    TClientDataSet& master = odrHOrderInfoDataProvider().MasterDataSet();
    const platform::DataPacket packet = master.Active() ? master.Data() : platform::DataPacket{};
    platform::TClientDataSet exported("cdsExport");
    const TSPOrderHandler* rights = SPOrderHandler;
    BuildOrderExportDataSet(
        exported, packet, [rights](int field) { return rights && rights->CanCustomerToExcel(field); },
        PackageOrderExportNames());
    platform::ExportDataSetToXlsx(exported, OrderExportColumns(exported), path.toStdString());
    return path.toStdString();
}

}  // namespace qor
