// The one place where the kernel meets the embedded server.
#include "AppServer.h"
#include "EmbeddedServer.h"
#include "KernelStartup.h"

namespace qor::platform {

TKernelServer EmbeddedKernelServer() {
    return {
        [](const std::string& path, const TKernelSettings& settings) {
            return EmbeddedServer::Open(path, std::chrono::seconds(settings.statementTimeLimitSeconds));
        },
        [](const std::string& path, const std::string& password) { return CreateDemoDatabase(path, password).file; },
    };
}

}  // namespace qor::platform
