#pragma once
// The start-up order of the program, apart from Qt and the kernel so that it
// can be checked: application, kernel, message loop only when the kernel is ready.

namespace qor {

class IApplicationLoop {
public:
    virtual ~IApplicationLoop() = default;
    // Brings the application object up.
    virtual void Initialize() = 0;
    // The message loop; returns when the main window has closed.
    virtual int Run() = 0;
};

class IKernel {
public:
    virtual ~IKernel() = default;
    // True when the client is ready to run; false when the program is to end.
    virtual bool Initialize() = 0;
    // The exit code of a kernel that answered false: 0 when the operator
    // chose to end, non-zero when the start failed (logins refused).
    virtual int StartupExitCode() const { return 0; }
};

// Initialises the application, then the kernel; runs the loop only when the
// kernel answered true. Answers the process's exit code (the kernel's
// StartupExitCode when the loop never ran). Shows nothing and catches nothing.
int RunLauncher(IApplicationLoop& app, IKernel& kernel);

}  // namespace qor
