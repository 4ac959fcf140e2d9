/*
 * Runs the client from start to exit. Initialize loads the settings, opens the server, logs the
 * operator in, builds the context and shows the main window. The window's requests then open
 * screens from loaded packages, with the kernel acting as the IScreenHost. Finalize tears
 * everything down before the connection is dropped. The prompt classes below adapt the Qt dialogs
 * to the start-up interfaces, each running its dialog through the kernel's runDialog_.
 */
#include "QORClientKernel.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QThread>
#include <algorithm>
#include <vector>

#include "OperatorContext.h"
#include "ProgramDir.h"
#include "QORDialog.h"
#include "QORError.h"
#include "ScreenPackage.h"
#include "UIDemoPassword.h"
#include "UIKernelMain.h"
#include "UILogin.h"

namespace qor::platform {

namespace {

// The kernel whose main window is up; snap-ins reach the root window through it.
TQORClientKernel* runningKernel = nullptr;

class DemoPasswordPrompt final : public IDemoPasswordPrompt {
public:
    // The prompt holds a reference to the kernel's dialog runner, so it must not outlive the
    // kernel.
    explicit DemoPasswordPrompt(const std::function<int(QDialog&)>& run) : run_(run) {}
    std::optional<std::string> Ask(const std::string& databasePath) override {
        TUIDemoPassword dialog(QString::fromStdString(databasePath));
        if (run_(dialog) != QDialog::Accepted) return std::nullopt;
        return dialog.Password().toStdString();
    }

private:
    const std::function<int(QDialog&)>& run_;
};

class LoginPrompt final : public ILoginPrompt {
public:
    // `fixedUserCode`: logging in again as the operator of the open screens.
    LoginPrompt(const std::function<int(QDialog&)>& run, const TKernelSettings& settings, QWidget* parent = nullptr,
                bool fixedUserCode = false)
        : run_(run), dialog_(parent) {
        // The dialog names what it logs into: the local database file or the server address.
        dialog_.FixUserCode(fixedUserCode);
        if (settings.serverAddress.empty())
            dialog_.SetDatabaseText(QStringLiteral("数据库：%1").arg(QString::fromStdString(settings.database)));
        else
            dialog_.SetDatabaseText(QStringLiteral("应用服务器：%1").arg(QString::fromStdString(settings.serverAddress)));
    }
    std::optional<TLoginCredentials> Ask(const std::string& lastUserCode, const std::string& message) override {
        dialog_.Prepare(QString::fromStdString(lastUserCode), QString::fromStdString(message));
        const int result = run_(dialog_);
        // The fields are read before the result is checked, so the password field is cleared on
        // both paths.
        TLoginCredentials entered{dialog_.UserCode().toStdString(), dialog_.Password().toStdString()};
        // The password leaves the dialog at once.
        dialog_.PasswordEdit()->clear();
        if (result != QDialog::Accepted) return std::nullopt;
        return entered;
    }

private:
    const std::function<int(QDialog&)>& run_;
    TUILogin dialog_;
};

// The screen's hourglass of the call that is waiting is lifted while the
// clerk types, and put back after.
class CursorLifted {
public:
    CursorLifted() {
        // Pops the override-cursor stack until it is empty: with A under B, lifted_ becomes B then
        // A.
        for (const QCursor* cursor; (cursor = QGuiApplication::overrideCursor()) != nullptr;) {
            lifted_.push_back(*cursor);
            QGuiApplication::restoreOverrideCursor();
        }
    }
    ~CursorLifted() {
        // Reverse order pushes A then B, leaving B on top as it was.
        for (auto it = lifted_.rbegin(); it != lifted_.rend(); ++it) QGuiApplication::setOverrideCursor(*it);
    }
    CursorLifted(const CursorLifted&) = delete;
    CursorLifted& operator=(const CursorLifted&) = delete;

private:
    std::vector<QCursor> lifted_;
};

}  // namespace

TQORClientKernel::TQORClientKernel()
    : programDir_(ProgramDir()), runDialog_([](QDialog& d) { return d.exec(); }) {}

TQORClientKernel::~TQORClientKernel() { Finalize(); }

bool TQORClientKernel::Initialize() {
    // A repeat call does no work and reports whether the first call got as far as the main window.
    if (initialized_) return mainWindow_ != nullptr;
    initialized_ = true;
    try {
        // Both local functions are required even when a remote address is set.
        if (!server_.open || !server_.createDemo) throw ServerError("the kernel was handed no server (SetKernelServer)");
        settings_ = LoadKernelSettings(programDir_);

        DemoPasswordPrompt demoPrompt(runDialog_);
        // The connection may outlive a kernel of a test.
        QPointer<TQORClientKernel> self(this);
        std::shared_ptr<IServerConnection> connection = OpenKernelServer(
            settings_, server_, demoPrompt, [self](IServerConnection& server, const std::string& reason) {
                // Returns false, without a prompt, once the kernel has been destroyed.
                return self && self->LoginAgain(server, reason);
            });
        if (!connection) return false;

        std::optional<OperatorInfo> op;
        {
            LoginPrompt loginPrompt(runDialog_, settings_);
            bool failed = false;
            op = RunLogin(loginPrompt, *connection, &failed);
            // Cancel leaves exitCode_ as it was; a third refusal or a server error sets it to 1.
            if (failed) exitCode_ = 1;
        }
        if (!op) return false;

        context_ = BuildOperatorContext(*op, settings_);
        // The connection is kept and published only after a successful login, so nothing is
        // published while no operator is logged in.
        connection_ = connection;
        platform::SetServer(connection_);
        BuildMainWindow();
    } catch (const std::exception& e) {
        ShowErrorMessage(e.what(), kCaptionError);
        exitCode_ = 1;
        return false;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TQORClientKernel::Finalize);
    return true;
}

bool TQORClientKernel::LoginAgain(IServerConnection& server, const std::string& reason) {
    // Windows are the program's own thread's (a print's claim is renewed on
    // another), and only once the operator's screens are there.
    if (QThread::currentThread() != thread() || !mainWindow_) return false;
    CursorLifted cursor;
    LoginPrompt prompt(runDialog_, settings_, mainWindow_, true);
    return RunLoginAgain(prompt, server, context_.LoginUserCode(), reason);
}

void TQORClientKernel::BuildMainWindow() {
    const auto& screens = KernelScreens();
    mainWindow_ = new TUIKernelMain(screens, [this](const TScreenEntry& e) { return ScreenAvailable(e); });
    // Closing the window must not delete it, because Finalize deletes it.
    mainWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
    mainWindow_->setWindowTitle(QString::fromStdString(MainWindowTitle(context_)));
    mainWindow_->SetOperatorText(QString::fromStdString(OperatorStatusText(context_)));
    connect(mainWindow_, &TUIKernelMain::screenRequested, this, [this](int index) {
        const auto& list = KernelScreens();
        // The index is checked against the same static list the window was built from.
        if (index >= 0 && static_cast<std::size_t>(index) < list.size()) OpenScreen(list[static_cast<std::size_t>(index)]);
    });
    // From here on, the free ShowFormInRootWindow routes forms into this window until Finalize
    // clears it.
    runningKernel = this;
    mainWindow_->showMaximized();
}

TUIKernelMain* TQORClientKernel::MainWindow() const { return mainWindow_.data(); }

bool TQORClientKernel::ScreenAvailable(const TScreenEntry& entry) const {
    // The main window uses this to decide which entries it offers.
    return FindPackageFile(programDir_, entry.package).has_value();
}

bool TQORClientKernel::OpenScreen(const TScreenEntry& entry) {
    try {
        platform::OpenScreen(entry, programDir_, context_.AsString(), *this, snapIns_);
        return true;
    } catch (const std::exception& e) {
        // Errors from loading or opening are shown here, and the caller only sees false.
        ShowErrorMessage(e.what(), kCaptionError);
        return false;
    }
}

void TQORClientKernel::LoadPackage(const std::string& path) { packages_.LoadPackage(path); }

void TQORClientKernel::OpenForm(const TScreenEntry& entry, const std::string& packagePath, const std::string& context) {
    const TQORPackage* package = packages_.FindPackage(packagePath);
    // The package exports a lookup function under kScreenFormSymbol. Called with the form name, it
    // returns the accessors of that form's global variable, or null.
    void* symbol = package && package->Handle() ? dlsym(package->Handle(), kScreenFormSymbol) : nullptr;
    const QorScreenForm* screen =
        symbol ? reinterpret_cast<ScreenFormFunction>(symbol)(entry.formName.c_str()) : nullptr;
    if (!screen) throw PackageError("程序包 " + entry.package + " 中没有界面 " + entry.formName);

    TQORForm* form = screen->get();
    // An existing form is reused. A new one is stored in the package's variable and in forms_,
    // which Finalize deletes.
    if (!form) {
        form = screen->create();
        screen->set(form);
        forms_.emplace_back(form);
        // Whoever frees the form, the package's variable must not keep it.
        connect(form, &QObject::destroyed, this, [screen, form] {
            // The check keeps a newer form already stored there from being cleared.
            if (screen->get() == form) screen->set(nullptr);
        });
    }
    // The context is set on every open, so a reused form gets the current context and its handler
    // runs again.
    form->SnapIn().SetContext(context);
    ShowFormInRootWindow(form);
}

void TQORClientKernel::ShowFormInRootWindow(QWidget* form) {
    if (mainWindow_)
        mainWindow_->ShowForm(form);
    else if (form)
        form->show();
}

void TQORClientKernel::Finalize() {
    // Finalize is reached from both aboutToQuit and the destructor, and the flag makes the second
    // call do nothing.
    if (finalized_) return;
    finalized_ = true;
    if (runningKernel == this) runningKernel = nullptr;
    // Snap-ins free their forms, then the kernel frees its own, all before the
    // packages whose code they run are unloaded.
    snapIns_.ShutdownAll();
    for (auto& form : forms_) delete form.data();
    forms_.clear();
    delete mainWindow_.data();
    packages_.UnLoadAllPackages();
    if (connection_) {
        platform::SetServer(nullptr);
        connection_.reset();
    }
}

TQORClientKernel& ClientKernel() {
    // Never destroyed at exit: its widgets must go while the application still exists (Finalize).
    static TQORClientKernel* kernel = new TQORClientKernel;
    return *kernel;
}

void ShowFormInRootWindow(QWidget* form) {
    // Snap-ins call this; it falls back to a plain show when no kernel's main window is up.
    if (runningKernel)
        runningKernel->ShowFormInRootWindow(form);
    else if (form)
        form->show();
}

}  // namespace qor::platform
