// Renders both collection dialogs offscreen to PNG files:
//   thirdpay_snapshots [folder]   (default /tmp)
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <memory>

#include "FilePayProvider.h"
#include "QtTestApp.h"
#include "TempFiles.h"
#include "UIAliPay.h"
#include "UIWXPay.h"

using namespace qor;
using namespace qor::platform;

namespace {

// Shows the widget and processes pending events so it is laid out and painted before it is grabbed
// with a title bar. Prints the outcome and the widget's size, and returns whether the PNG was
// written.
bool Save(QWidget& w, const QString& path) {
    w.show();
    QApplication::processEvents();
    const QImage image = testing::WithTitleBar(w);
    const bool ok = image.save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), w.width(), w.height());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // A platform the caller already chose is kept. Otherwise offscreen rendering lets the program
    // run without a display; it must be set before QApplication is built.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    testing::TempDir dir;
    // Collections made by the dialogs go to a file provider in a temporary folder for the whole
    // run.
    const ScopedPayProvider provider(std::make_shared<FilePayProvider>(dir.File("trades.db")));

    // WeChat while the scanner types the code.
    TUIWXPay wx("202612150001", Currency::FromString("360"), "zhangw");
    wx.PayCodeEdit()->setText("1345678901");
    bool ok = Save(wx, folder + "/qor-wxpay.png");

    // Alipay after a refused code.
    TUIAliPay ali("202612150002", Currency::FromString("1288.5"), "zhangw");
    ali.PayCodeEdit()->setText("1345678901");
    // The click runs the dialog's collection before the snapshot, so the image shows its outcome.
    ali.ConfirmButton()->click();
    ok &= Save(ali, folder + "/qor-alipay.png");
    // `&=` keeps an earlier failure, so the exit code is 1 if either image failed to save.
    return ok ? 0 : 1;
}
