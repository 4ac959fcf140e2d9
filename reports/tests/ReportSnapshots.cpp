// Renders both report screens on a copy of the demo database, their
// previews and the first page of each report to PNG files in the folder
// given (default: the working directory).

#include <QApplication>
#include <QDateTimeEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <iostream>

#include "CreateReportBox.h"
#include "QORVTGroup.h"
#include "QtTestApp.h"
#include "ReportDemo.h"
#include "ReportPreview.h"
#include "ReportRenderer.h"
#include "SearchProductBox.h"
#include "UIETicketNumReport.h"
#include "UIProductPaymentReport.h"

using namespace qor;

namespace {
// Processes pending events so layout and paint are done before the grab. Prints each written path.
void Save(QWidget& w, const QString& file) {
    QApplication::processEvents();
    platform::testing::WithTitleBar(w).save(file);
    std::cout << file.toStdString() << "\n";
}
// The dates go from 2000 to 2100, so every demo sale is counted.
void Period(reports::TCreateReportBox* box) {
    box->FromEdit()->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    box->ToEdit()->setDateTime(QDateTime(QDate(2100, 12, 31), QTime(23, 59, 59)));
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The first argument is the output folder. Without one, files go to the working directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    reports::testing::ReportDemo demo;
    std::filesystem::copy_file(std::filesystem::path(QOR_BIN_DIR_TEXT) / "ETicketNumReport.rep",
                               demo.ProgramFile("ETicketNumReport.rep"));
    // One operator context is shared by both screens.
    const std::string context = demo.ContextOf("wangjg");

    TUIProductPaymentReport payment;
    payment.SnapIn().SetContext(context);
    // A fixed size keeps the images the same from run to run.
    payment.resize(1200, 700);
    payment.show();
    Period(payment.ReportBox());
    payment.GroupTree()->FindGroup("TC001")->setCheckState(0, Qt::Checked);
    Save(payment, out + "/payment_form.png");
    // The click builds the report at once. Without a preview, that screen's preview and page
    // images are skipped.
    payment.ReportBox()->ActionButton()->click();
    if (payment.Preview()) {
        payment.Preview()->resize(1300, 740);
        Save(*payment.Preview(), out + "/payment_preview.png");
        // Renders the first page, index 0, of the table the preview shows.
        reports::RenderReportPage(payment.Preview()->Table(), 0, 110).save(out + "/payment_page1.png");
    }

    TUIETicketNumReport eticket;
    eticket.SnapIn().SetContext(context);
    eticket.resize(1200, 700);
    eticket.show();
    Period(eticket.ReportBox());
    eticket.ProductBox()->TickAllButton()->click();
    Save(eticket, out + "/eticket_form.png");
    eticket.ReportBox()->ActionButton()->click();
    if (eticket.Preview()) {
        eticket.Preview()->resize(1300, 740);
        Save(*eticket.Preview(), out + "/eticket_preview.png");
        reports::RenderReportPage(eticket.Preview()->Table(), 0, 110).save(out + "/eticket_page1.png");
    }
    // Exits without running the event loop: the images are already written.
    return 0;
}
