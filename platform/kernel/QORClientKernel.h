#pragma once
// The client kernel: settings, the server, the login, the operator context and
// the main window from which the screens are opened.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClientSnapIn.h"
#include "KernelScreens.h"
#include "KernelSettings.h"
#include "KernelStartup.h"
#include "QORContext.h"
#include "QORPackageManager.h"

class QDialog;
class QWidget;

namespace qor::platform {

class TQORForm;
class TUIKernelMain;

class TQORClientKernel : public QObject, private IScreenHost {
    Q_OBJECT
public:
    TQORClientKernel();
    ~TQORClientKernel() override;

    // Settings, server (making the demo database when it is missing), login,
    // context, main window. True once the main window is shown; false when the
    // operator cancelled, three logins failed or the server could not be
    // opened (the kernel has shown why).
    bool Initialize();
    // The program's exit code when Initialize answered false: 1 after three
    // refused logins, a server error at login or a failed start, 0 after Cancel.
    int StartupExitCode() const { return exitCode_; }
    // Shuts the snap-ins down, frees the screens and the main window, unloads
    // the packages. Runs once; also when the application quits.
    void Finalize();

    // Opens a screen of the main window's list; a failure is shown with
    // ShowErrorMessage and answers false.
    bool OpenScreen(const TScreenEntry& entry);
    bool ScreenAvailable(const TScreenEntry& entry) const;
    // Shows the form in the main window's work area.
    void ShowFormInRootWindow(QWidget* form);
    // The server lost the till's session (it was restarted): the login window
    // again, over the main window, for the operator of the open screens. True
    // once the server opened a new session. What the kernel hands openRemote.
    bool LoginAgain(IServerConnection& server, const std::string& reason);

    const TQORContext& Context() const { return context_; }
    const TKernelSettings& Settings() const { return settings_; }
    TUIKernelMain* MainWindow() const;
    const std::string& ProgramFolder() const { return programDir_; }

    // The server the kernel opens, handed in before Initialize by whoever
    // composes the program: the kernel makes none.
    void SetKernelServer(TKernelServer server) { server_ = std::move(server); }
    // Tests point the kernel at a folder of their own (settings and packages)
    // and run the kernel's modal dialogs themselves (the runner answers what
    // QDialog::exec would).
    void SetProgramFolder(const std::string& dir) { programDir_ = dir; }
    void SetDialogRunner(std::function<int(QDialog&)> runner) { runDialog_ = std::move(runner); }

private:
    void LoadPackage(const std::string& path) override;
    void OpenForm(const TScreenEntry& entry, const std::string& packagePath, const std::string& context) override;
    void BuildMainWindow();

    std::string programDir_;
    TKernelServer server_;
    std::function<int(QDialog&)> runDialog_;
    TKernelSettings settings_;
    TQORContext context_;
    std::shared_ptr<IServerConnection> connection_;
    QPointer<TUIKernelMain> mainWindow_;
    TClientSnapInHost snapIns_;
    std::vector<QPointer<TQORForm>> forms_;  // forms the kernel created for form packages
    TQORPackageManager packages_;
    bool initialized_ = false;
    int exitCode_ = 0;
    bool finalized_ = false;
};

// The one kernel of the process.
TQORClientKernel& ClientKernel();

// Shows a form in the root window of the kernel that is running (for snap-ins);
// without one the form is shown as a window of its own.
void ShowFormInRootWindow(QWidget* form);

}  // namespace qor::platform
