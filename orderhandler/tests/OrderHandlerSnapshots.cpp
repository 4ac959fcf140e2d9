// Renders the order-handling screen offscreen to PNG files on a copy of the
// demo database with the tests' orders: the form with a detailed search's
// result and a selected order (/tmp/qor-orderhandler-results.png), the
// precise tab (/tmp/qor-orderhandler-precise.png), the column dialog over it
// (/tmp/qor-orderhandler-columns.png), the settings dialog
// (/tmp/qor-orderhandler-settings.png), and the form in the main window of a
// 1366 x 768 till (/tmp/qor-orderhandler-main.png).

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <exception>

#include "KernelScreens.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerTestSupport.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "UIKernelMain.h"
#include "UIOrderHandler.h"
#include "UIOrderHandlerSetting.h"
#include "UIOrderHandlerTitleSetting.h"

namespace {

// Writes the image; on success prints the path to stdout, and on failure names it on stderr and
// returns false.
bool Save(const QImage& image, const char* path) {
    if (!image.save(QString::fromUtf8(path))) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    std::printf("%s\n", path);
    return true;
}

// Draws the next modal dialog while it is open, then closes it.
void ShootNextModal(const char* path, bool* ok) {
    // Must be called before the action that opens the dialog, because that action blocks in the
    // dialog's own event loop; the 50 ms timer fires inside that loop. If no modal is active then,
    // ok turns false.
    QTimer::singleShot(50, [path, ok] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            *ok = false;
            return;
        }
        *ok = Save(qor::platform::testing::WithTitleBar(*modal), path) && *ok;
        // Rejecting ends the modal loop, so the call that opened the dialog returns.
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, since the platform plugin is chosen when it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Collects the result of every save and shot; any failure makes the exit code 1.
    bool ok = true;
    try {
        auto dialogs = std::make_shared<qor::platform::RecordingDialogService>();
        qor::platform::ScopedDialogService scoped(dialogs);
        qor::testing::OrderHandlerDemo demo;
        demo.AddTestOrders();
        auto chooser = std::make_shared<qor::testing::RecordingOrderDialogs>();
        // A preset product choice, installed before the product button is clicked so no user has
        // to answer.
        chooser->Choice = qor::TOrderProductChoice{{qor::testing::kTestProduct}, "话剧《雷雨》（日场）"};
        qor::SetOrderHandlerDialogs(chooser);

        auto* form = new qor::TUIOrderHandler;
        form->SnapIn().SetContext(demo.ContextOf("wangjg"));
        form->resize(1366, 700);
        form->show();
        QApplication::processEvents();
        form->btnSearchProduct->click();
        // Index 1 of the created-time kind and the order source whose data is "3", then the
        // detailed search.
        form->rgCreateTime.kind->setCurrentIndex(1);
        form->cbOrderFrom->setCurrentIndex(form->cbOrderFrom->findData(QStringLiteral("3")));
        form->actSearchOrder->trigger();
        // Selects the first result only when the search found any.
        if (form->lvOrderList->topLevelItemCount() > 0)
            form->lvOrderList->setCurrentItem(form->lvOrderList->topLevelItem(0));
        form->UpdateActions();
        QApplication::processEvents();
        ok = Save(qor::platform::testing::WithTitleBar(*form), "/tmp/qor-orderhandler-results.png") && ok;

        form->pcSearch->setCurrentIndex(1);
        form->edOrderPassword->setText("pw-5566");
        form->actSearchOrder->trigger();
        QApplication::processEvents();
        ok = Save(qor::platform::testing::WithTitleBar(*form), "/tmp/qor-orderhandler-precise.png") && ok;

        {  // zhangw's paid box-office sale whose second ticket did not print, listed by 未打印订单.
            // Both updates touch only order 09000002: its source and status, and the status of
            // each of its seats, seat 4 set apart from the rest.
            demo.Exec("UPDATE QOR_ORDER_SHOW SET ORDERFROM = '1', ORDERSTATUS = 'A' WHERE ORDERCODE = '09000002'");
            demo.Exec("UPDATE QOR_SEAT_SHOW SET STATUS = CASE WHEN SEATNO = 4 THEN 'O' ELSE 'A' END "
                      "WHERE ORDERCODE = '09000002'");
            // Scoped, so this second form is destroyed before the dialogs are shot from the first
            // form.
            qor::TUIOrderHandler clerk;
            clerk.SnapIn().SetContext(demo.ContextOf("zhangw"));
            clerk.resize(1366, 700);
            clerk.show();
            QApplication::processEvents();
            clerk.actUnprintedOrders->trigger();
            clerk.UpdateActions();
            QApplication::processEvents();
            ok = Save(qor::platform::testing::WithTitleBar(clerk), "/tmp/qor-orderhandler-unprinted.png") && ok;
        }

        // Each shot is queued just before the action whose dialog it draws.
        ShootNextModal("/tmp/qor-orderhandler-columns.png", &ok);
        form->actTitleSetting->trigger();
        ShootNextModal("/tmp/qor-orderhandler-settings.png", &ok);
        form->actSetting->trigger();

        qor::platform::TUIKernelMain main(qor::platform::KernelScreens(),
                                          [](const qor::platform::TScreenEntry&) { return true; });
        main.setWindowTitle(QStringLiteral("QOR - 王建国"));
        // 768 - 32 leaves room for a title bar on the 1366 x 768 till.
        main.setGeometry(0, 0, 1366, 768 - 32);
        main.show();
        // Back on the first tab before the form moves into the main window.
        form->pcSearch->setCurrentIndex(0);
        main.ShowForm(form);
        QApplication::processEvents();
        ok = Save(qor::platform::testing::WithTitleBar(main), "/tmp/qor-orderhandler-main.png") && ok;

        // Recorded dialog texts go to stderr for diagnosis only; they do not change the exit code.
        for (const auto& r : dialogs->Records()) std::fprintf(stderr, "dialog: %s\n", r.text.c_str());
        delete form;
        qor::SetOrderHandlerDialogs(nullptr);
        qor::FinalizeOrderHandler();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // 0 only when every save succeeded and each queued shot found its dialog.
    return ok ? 0 : 1;
}
