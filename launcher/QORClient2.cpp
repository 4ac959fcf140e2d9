// QORClient2: brings the application up, hands the client kernel its server
// and over to it, and runs the message loop from which every screen is used.
#include <QApplication>
#include <memory>

#include "EmbeddedServer.h"
#include "FontCheck.h"
#include "Launcher.h"
#include "OperatorContext.h"
#include "QORClientKernel.h"
#include "QtDialogService.h"
#include "QtTranslations.h"
#include "RemoteConnection.h"

namespace {

class QtApplicationLoop final : public qor::IApplicationLoop {
public:
    QtApplicationLoop(int& argc, char** argv) : argc_(argc), argv_(argv) {}

    void Initialize() override {
        // The box office's embedded browser shares its GL contexts with the
        // widgets; that must be asked for before the application exists.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::setApplicationName("QORClient2");
        // No display name: the window system would add it to every title, and
        // the main window's title begins with the program's name already.
        QApplication::setApplicationVersion(QString::fromStdString(qor::platform::ClientVersion()));
        qor::platform::InstallQtDialogService();
        qor::platform::InstallQtChineseTranslations();
        qor::platform::WarnWhenNoChineseFont();
    }

    int Run() override { return app_->exec(); }

private:
    int& argc_;
    char** argv_;
    std::unique_ptr<QApplication> app_;
};

class ClientKernelStarter final : public qor::IKernel {
public:
    bool Initialize() override {
        // The program runs on the embedded server, or on a server process when
        // its settings name one: both are made here, where the program is
        // composed, and the kernel only opens what it is handed.
        qor::platform::TQORClientKernel& kernel = qor::platform::ClientKernel();
        kernel.SetKernelServer(
            {&qor::platform::EmbeddedServer::Open, &qor::platform::EmbeddedServer::CreateDemo,
             [](const qor::platform::TKernelSettings& settings, const qor::platform::TLoginAgain& loginAgain) {
                 qor::platform::remote::RemoteSettings remote;
                 remote.address = settings.serverAddress;
                 remote.trustedCertificate = settings.trustedCertificate;
                 remote.allowPlainLoopback = settings.allowPlainLoopback;
                 remote.callTimeout = std::chrono::seconds(settings.callTimeoutSeconds);
                 remote.loginAgain = loginAgain;
                 return qor::platform::remote::OpenRemoteServer(remote);
             }});
        return kernel.Initialize();
    }
    int StartupExitCode() const override { return qor::platform::ClientKernel().StartupExitCode(); }
};

}  // namespace

int main(int argc, char** argv) {
    QtApplicationLoop app(argc, argv);
    ClientKernelStarter kernel;
    return qor::RunLauncher(app, kernel);
}
