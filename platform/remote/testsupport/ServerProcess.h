#pragma once
// A QORAppServer process on 127.0.0.1 over a test's database file, with a
// certificate made once per test program: started, killed, started again on
// the same port, and the settings a till needs to reach it.

#include <sys/types.h>
#include <memory>
#include <string>
#include <vector>

#include "RemoteConnection.h"

namespace qor::platform::testing {

// A certificate and key made by QORAppServer --make-cert, once per program.
struct TestCertificate {
    std::string certificate;
    std::string key;
};
const TestCertificate& ServerCertificate();
// Another self-signed pair for the same names, which the server does not hold.
const TestCertificate& ForeignCertificate();

class ServerProcess {
public:
    // Starts the server on the file; `plain` serves without TLS (loopback only).
    explicit ServerProcess(std::string databaseFile, bool plain = false, std::vector<std::string> extraArgs = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // host:port
    const std::string& Address() const { return address_; }
    // What a till that trusts the server's certificate uses.
    remote::RemoteSettings TillSettings() const;

    // The process dies at once (SIGKILL), in whatever it was doing.
    void Kill();
    // Stops it as its unit would (SIGTERM) and waits; one still there 40 s
    // after is killed, and says so on standard error.
    void Stop();
    // Starts it again on the same port.
    void Start();
    bool Running() const { return pid_ > 0; }

private:
    void Launch(const std::string& listen);

    std::string databaseFile_;
    bool plain_;
    std::vector<std::string> extraArgs_;
    std::string address_;
    pid_t pid_ = -1;
};

// QOR_TEST_SERVER=remote in the environment: the tests' server is a process.
bool RemoteTestServer();
// The tests' server on the file: the embedded one, or (RemoteTestServer) the
// remote connection to a server process kept in `process`, started there
// first or again.
std::shared_ptr<IServerConnection> OpenTestServer(const std::string& databaseFile,
                                                  std::unique_ptr<ServerProcess>& process);

// The full context text the kernel builds for an operator after a login.
std::string ContextOfOperator(const OperatorInfo& op);

// A folder of a till's own for the real program: QORClient2 copied from
// `binDir` (it finds its folder through its own path), the packages beside it
// linked, and `kernelSettings` as its QORKernel.ini.
void MakeProgramFolder(const std::string& binDir, const std::string& folder, const std::string& kernelSettings);

// The start of a command run on a virtual X display of its own (1366x768).
// xvfb-run -a takes the first display number without a lock file, so two
// tests that start at once may both take it: each process starts its look
// at a number of its own.
std::string XvfbRun();

// Runs QORAppServer with `args` to its end; its exit code, and what it wrote to standard error.
int RunServerProgram(const std::vector<std::string>& args, std::string* errorText = nullptr);

}  // namespace qor::platform::testing
