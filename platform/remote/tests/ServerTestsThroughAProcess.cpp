// The server tests' races of tills through a QORAppServer process on
// 127.0.0.1: every till and terminal of theirs is a till of the process.

#include "ServerProcess.h"
#include "TestSupport.h"

namespace qor::platform::testing {
namespace {

class Process final : public TestServerProcess {
public:
    Process(const std::string& file, const std::string& tradesFile)
        : process_(file, false, {"--trades", tradesFile}) {}
    std::shared_ptr<IServerConnection> OpenTill() override { return remote::OpenRemoteServer(process_.TillSettings()); }
    void Kill() override { process_.Kill(); }
    void Start() override { process_.Start(); }
    std::string Address() const override { return process_.Address(); }
    std::string Certificate() const override { return ServerCertificate().certificate; }
    std::string UnreachableText() const override { return remote::UnreachableText(process_.Address()); }

private:
    ServerProcess process_;
};

const bool installed = [] {
    makeTestServerProcess = [](const std::string& file, const std::string& tradesFile) {
        return std::unique_ptr<TestServerProcess>(std::make_unique<Process>(file, tradesFile));
    };
    return true;
}();

}  // namespace
}  // namespace qor::platform::testing
