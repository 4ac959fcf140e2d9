// Renders the kernel's login dialog and main window offscreen to PNG files,
// for a look at them without a screen:
//   QT_QPA_PLATFORM=offscreen kernel_snapshots [folder]   (default /tmp)
#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "KernelSamples.h"
#include "OperatorContext.h"
#include "QORForm.h"
#include "QtTestApp.h"
#include "UIDemoPassword.h"
#include "UIKernelMain.h"
#include "UILogin.h"

using namespace qor::platform;

namespace {

bool Save(QWidget& w, const QString& path) {
    w.show();
    QApplication::processEvents();
    const bool ok = qor::platform::testing::WithTitleBar(w).save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), w.width(), w.height());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    bool ok = true;

    TUILogin login;
    login.Prepare(QStringLiteral("zhangw"), QStringLiteral("第1次登录失败，还可尝试2次。"));
    login.SetDatabaseText(QStringLiteral("数据库：/opt/qor/bin/data/qor.db"));
    ok &= Save(login, folder + "/qor-login.png");
    // A till of a server process, which was not reached.
    login.Prepare(QStringLiteral("zhangw"), QStringLiteral("无法连接应用服务器 qor-server.local:7443"));
    login.SetDatabaseText(QStringLiteral("应用服务器：qor-server.local:7443"));
    ok &= Save(login, folder + "/qor-login-remote.png");
    // The server restarted while the screens were open: the same operator logs in again.
    TUILogin again;
    again.FixUserCode(true);
    again.Prepare(QStringLiteral("zhangw"),
                  QStringLiteral("应用服务器上没有本机的会话（服务器可能已重新启动），请重新登录"));
    again.SetDatabaseText(QStringLiteral("应用服务器：qor-server.local:7443"));
    ok &= Save(again, folder + "/qor-login-again.png");

    TUIDemoPassword demo(QStringLiteral("/opt/qor/bin/data/qor.db"));
    ok &= Save(demo, folder + "/qor-demo-password.png");

    const OperatorInfo op = kernel_samples::SampleOperator();
    TKernelSettings settings;
    settings.terminalCode = "BOX-03";
    const qor::TQORContext context = BuildOperatorContext(op, settings);

    // As after login with two packages installed, then with a screen open.
    TUIKernelMain main(KernelScreens(), [](const TScreenEntry& e) {
        return e.package == "QORUIProductShow" || e.package == "csiQOROrderHandler";
    });
    main.setWindowTitle(QString::fromStdString(MainWindowTitle(context)));
    main.SetOperatorText(QString::fromStdString(OperatorStatusText(context)));
    main.resize(1100, 700);
    ok &= Save(main, folder + "/qor-main.png");

    auto* form = new TQORForm;
    form->setWindowTitle(QStringLiteral("演出管理 - 张伟"));
    auto* layout = new QVBoxLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("（演出管理界面）"), form), 0, Qt::AlignCenter);
    main.ShowForm(form);
    ok &= Save(main, folder + "/qor-main-screen.png");
    return ok ? 0 : 1;
}
