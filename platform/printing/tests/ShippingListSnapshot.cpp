// Paints a delivery note and its set-up dialog to PNG files for a look:
// shipping_snapshot [note file] [set-up file]

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <iostream>

#include "ShippingList.h"

using namespace qor::platform;

int main(int argc, char** argv) {
    // The platform is set before QApplication is built, so the snapshot renders without a display
    // and can run on a headless machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The first argument is the note's output path; the set-up picture's path is read from the
    // second argument further down.
    const std::string out = argc > 1 ? argv[1] : "/tmp/qor-shipping.png";

    DataPacket packet;
    const char* text[] = {"Ordercode", "CustomerName", "CustomerPhone", "OrderFrom", "ShippingAddress",
                          "InvoiceHeader", "Comment", "ProductName", "PlaceName", "ItemsInfo", "ShippingUser"};
    // Eleven text columns, each 500 characters wide and none marked true in the fourth slot; their
    // order fixes the order of the values in the row below.
    for (const char* name : text) packet.fields.push_back({name, FieldType::String, 500, false, {}});
    // TotalPrice comes last as a currency column, matching the trailing 3240.0 in the row.
    packet.fields.push_back({"TotalPrice", FieldType::Currency, 0, false, {}});
    packet.rows.push_back({RowKind::Unchanged,
                           {Variant("01A3F8QK"), Variant("王小明"), Variant("13800000000"), Variant("1"),
                            Variant("北京市东城区东四十条 12 号"), Variant("某公司"), Variant("下午送达"),
                            Variant("歌剧《茶花女》"), Variant("东方大剧院歌剧厅"),
                            Variant("A 区 1280.00 元 × 2 张\r\nC 区 680.00 元 × 1 张"), Variant("张伟"),
                            Variant(3240.0)},
                           {}});
    QImage image(874, 1240, QImage::Format_RGB32);  // A5 portrait at 150 dpi
    image.fill(Qt::white);
    QPainter painter(&image);
    // The note is painted over the whole image, so the PNG shows its layout at the page's full
    // size.
    PaintShippingList(painter, QRectF(0, 0, image.width(), image.height()), ShippingListLines(packet));
    painter.end();
    // A failed save ends with exit code 1, and the set-up picture is then skipped.
    if (!image.save(QString::fromStdString(out))) return 1;
    std::cout << "wrote " << out << "\n";

    // The operator's printer and paper set-up beside it.
    const std::string setupOut = argc > 2 ? argv[2] : "/tmp/qor-shipping-setup.png";
    TShippingListPrintSetDialog setup("/tmp/qor-shipping-snapshot.ini");
    setup.show();
    // Pending events are handled once so the shown dialog is laid out and painted before it is
    // grabbed.
    QApplication::processEvents();
    // grab() renders the dialog's widget into a pixmap.
    if (!setup.grab().save(QString::fromStdString(setupOut))) return 1;
    std::cout << "wrote " << setupOut << "\n";
    return 0;
}
