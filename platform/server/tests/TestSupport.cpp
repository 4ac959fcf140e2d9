/*
 * Starts helper programs in child processes and sets up the demo-server fixture. Each test gets
 * its own copy of the demo database, an in-process server on it, and a till. The till is either
 * that server or a till of a server process. Every login tried through ContextOf is recorded in
 * tried_, so a later switch to the process repeats those logins on the new till. Terminal opens
 * further tills the same way as the test's own till.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "FilePayProvider.h"

namespace qor::platform::testing {

// argv points into the buffers of args, which is taken by value, so the pointers stay valid until
// execvp. The child's exit codes tell which step failed: 5 means the parent was gone, 3 the output
// file, 4 the exec.
pid_t StartProgram(std::vector<std::string> args, const std::string& outputFile) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("no process for " + args.front());
    if (pid == 0) {
        // It ends with its test, which may have been ended for its time: one
        // left running would hold the test runner's output open.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended between fork and prctl; then no death signal will ever come,
        // so the child leaves at once.
        if (getppid() != parent) _exit(5);
        if (!outputFile.empty()) {
            const int fd = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(3);
        }
        execvp(argv[0], argv.data());
        _exit(4);
    }
    return pid;
}

namespace {

std::shared_ptr<ITicketOfficeServer> Office(const std::shared_ptr<IServerConnection>& connection) {
    auto office = std::dynamic_pointer_cast<ITicketOfficeServer>(connection);
    if (!office) throw std::runtime_error("the connection serves no ticket office");
    return office;
}

}  // namespace

DemoServerTest::DemoServerTest() {
    file_ = dir_.File("qor.db");
    CopyDemoDatabase(file_);
    server_ = AppServer::Open(file_);
    tillConnection_ = server_;
    till_ = Office(tillConnection_);
    // makeTestServerProcess is set only in the remote tests' binary; there the test's till is a
    // process till from the start.
    if (makeTestServerProcess) UseServerProcess();
}

bool DemoServerTest::UseServerProcess() {
    if (!makeTestServerProcess) return false;
    // Online payments are collected into the test's trades file; the server asks it too.
    if (!process_) process_ = makeTestServerProcess(file_, dir_.File(kTradesFileName));
    tillConnection_ = process_->OpenTill();
    till_ = Office(tillConnection_);
    for (const std::string& user : tried_) tillConnection_->Login(user, kDemoPassword);
    return true;
}

DemoServerTest::~DemoServerTest() = default;

std::string DemoServerTest::ContextOf(const std::string& userCode, const std::string& nodeCode) {
    // insert(...).second is true only the first time a user is seen, so each operator logs in once
    // per test whether or not the login succeeds. The returned context text is built without
    // asking the server.
    if (tried_.insert(userCode).second) tillConnection_->Login(userCode, kDemoPassword);
    return testing::ContextOf(userCode, nodeCode);
}

std::shared_ptr<ITicketOfficeServer> DemoServerTest::Terminal(const std::vector<std::string>& userCodes) {
    // Without a process, each terminal is an AppServer connection of its own to the same file.
    if (!process_) return OpenLoggedIn(file_, userCodes);
    auto connection = process_->OpenTill();
    for (const std::string& user : userCodes)
        if (!connection->Login(user, kDemoPassword)) throw std::runtime_error("demo login refused for " + user);
    return Office(connection);
}

}  // namespace qor::platform::testing
