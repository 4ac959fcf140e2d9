/*
 * If the kernel refuses, this returns before the message loop ever starts.
 */
#include "Launcher.h"

namespace qor {

int RunLauncher(IApplicationLoop& app, IKernel& kernel) {
    app.Initialize();
    if (!kernel.Initialize()) return kernel.StartupExitCode();
    return app.Run();
}

}  // namespace qor
