#pragma once
// The server a test's program folder runs on: the embedded one on the
// folder's database, or (QOR_TEST_SERVER=remote) a server process on it, named
// in the folder's QORKernel.ini as an administrator names it, so that the
// kernel and any other program started on the folder are its tills.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DemoLogin.h"
#include "FilePayProvider.h"
#include "KernelSettings.h"
#include "ServerProcess.h"

namespace qor::platform::testing {

class ProgramServer {
public:
    ProgramServer(const std::string& programFolder, const std::string& database) {
        if (!RemoteTestServer()) return;
        // Online payments are collected by the tills into the folder's trades file; the server asks it too.
        const std::string trades = (std::filesystem::path(programFolder) / kTradesFileName).string();
        process_ = std::make_unique<ServerProcess>(database, false, std::vector<std::string>{"--trades", trades});
        std::ofstream ini(std::filesystem::path(programFolder) / kKernelSettingsFile, std::ios::app);
        ini << "[Server]\nAddress=" << process_->Address()
            << "\nTrustedCertificate=" << ServerCertificate().certificate << "\n";
    }

    // For TQORClientKernel::SetKernelServer.
    static TKernelServer KernelServer() {
        TKernelServer server = EmbeddedKernelServer();
        server.openRemote = [](const TKernelSettings& settings, const TLoginAgain& loginAgain) {
            remote::RemoteSettings till;
            till.address = settings.serverAddress;
            till.trustedCertificate = settings.trustedCertificate;
            till.loginAgain = loginAgain;
            return remote::OpenRemoteServer(till);
        };
        return server;
    }

private:
    std::unique_ptr<ServerProcess> process_;
};

}  // namespace qor::platform::testing
