#include "ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "EmbeddedServer.h"
#include "QORContext.h"

#if defined(__SANITIZE_ADDRESS__)
// Whether the entry `entry` (`size` bytes with its NUL) starts at `at`.
static __attribute__((no_sanitize_address, no_sanitize_undefined)) bool EntryAt(const char* env, long got, long at,
                                                                                const char* entry, long size) {
    long i = 0;
    while (i < size && at + i < got && env[at + i] == entry[i]) ++i;
    return i == size;
}

// A test that talks to a server process (run remote, or one of its own)
// leaves the RPC library's worker threads, and OpenSSL's state of each, alive
// at exit. The leak check tells those (lsan.supp) from ours only by whole
// stacks, which the fast unwinder loses inside OpenSSL. Asked before the C
// library's environment and the sanitizer's own wrappers are set up: the
// environment is read from /proc by plain system calls. An option of this
// program alone, where ASAN_OPTIONS would slow every process it starts too.
extern "C" __attribute__((no_sanitize_address, no_sanitize_undefined)) const char* __asan_default_options() {
    static char env[1 << 16];
    const long fd = syscall(SYS_openat, AT_FDCWD, "/proc/self/environ", O_RDONLY);
    if (fd < 0) return "";
    const long got = syscall(SYS_read, fd, env, sizeof env - 1);
    syscall(SYS_close, fd);
    static const char kRemote[] = "QOR_TEST_SERVER=remote";
    static const char kFull[] = "QOR_TEST_FULL_STACKS=1";
    for (long at = 0; at < got;) {
        if (EntryAt(env, got, at, kRemote, sizeof kRemote) || EntryAt(env, got, at, kFull, sizeof kFull))
            return "fast_unwind_on_malloc=0";
        while (at < got && env[at] != '\0') ++at;
        ++at;
    }
    return "";
}
#endif

namespace qor::platform::testing {

namespace {

namespace fs = std::filesystem;

// Far past what a server under the sanitizers on a loaded machine takes.
constexpr auto kStartLimit = std::chrono::seconds(60);
constexpr auto kStopLimit = std::chrono::seconds(40);

struct CertificateDir {
    std::string dir;
    CertificateDir() {
        std::string pattern = (fs::temp_directory_path() / "qor-remote-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        dir = pattern;
    }
    ~CertificateDir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

CertificateDir& Dir() {
    static CertificateDir dir;
    return dir;
}

TestCertificate MakeCertificate(const std::string& name) {
    TestCertificate c{Dir().dir + "/" + name + ".pem", Dir().dir + "/" + name + ".key"};
    std::string error;
    if (RunServerProgram({"--make-cert", c.certificate, c.key}, &error) != 0)
        throw std::runtime_error("QORAppServer --make-cert failed: " + error);
    return c;
}

// Starts QORAppServer with `args`, its file descriptor `fd` the write end of
// a pipe whose read end is answered; the child dies with the test program.
pid_t Spawn(std::vector<std::string> args, int fd, int* readEnd) {
    const std::string program = QOR_APP_SERVER_PROGRAM;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A test that ended before the line above left no one to end the server.
        if (getppid() != parent) _exit(127);
        // The pipe's ends close at exec (a server started meanwhile on
        // another thread holds none of them); `fd` stays.
        if (ends[1] == fd) fcntl(fd, F_SETFD, 0);
        else dup2(ends[1], fd);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(ends[1]);
    *readEnd = ends[0];
    return pid;
}

}  // namespace

const TestCertificate& ServerCertificate() {
    static const TestCertificate c = MakeCertificate("server");
    return c;
}

const TestCertificate& ForeignCertificate() {
    static const TestCertificate c = MakeCertificate("foreign");
    return c;
}

int RunServerProgram(const std::vector<std::string>& args, std::string* errorText) {
    int err = -1;
    const pid_t pid = Spawn(args, STDERR_FILENO, &err);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(err, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(err);
    int status = 0;
    waitpid(pid, &status, 0);
    if (errorText) *errorText = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

ServerProcess::ServerProcess(std::string databaseFile, bool plain, std::vector<std::string> extraArgs)
    : databaseFile_(std::move(databaseFile)), plain_(plain), extraArgs_(std::move(extraArgs)) {
    Launch("127.0.0.1:0");
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) Stop();
}

remote::RemoteSettings ServerProcess::TillSettings() const {
    remote::RemoteSettings s;
    s.address = address_;
    if (plain_) s.allowPlainLoopback = true;
    else s.trustedCertificate = ServerCertificate().certificate;
    return s;
}

void ServerProcess::Launch(const std::string& listen) {
    std::vector<std::string> args = {"--db", databaseFile_, "--listen", listen};
    if (plain_) {
        args.push_back("--plain-loopback");
    } else {
        args.insert(args.end(), {"--cert", ServerCertificate().certificate, "--key", ServerCertificate().key});
    }
    args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
    int out = -1;
    const pid_t pid = Spawn(args, STDOUT_FILENO, &out);
    // The first line tells the port; the pipe stays open for nothing else.
    const auto until = std::chrono::steady_clock::now() + kStartLimit;
    std::string line;
    bool whole = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd ready{out, POLLIN, 0};
        const int polled = left.count() > 0 ? poll(&ready, 1, static_cast<int>(left.count())) : 0;
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        char c;
        const ssize_t got = read(out, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1) break;
        if (c == '\n') {
            whole = true;
            break;
        }
        line += c;
    }
    close(out);
    const std::string prefix = "listening ";
    if (!whole || line.rfind(prefix, 0) != 0) {
        // A server that is up but said something else is not left running.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        throw std::runtime_error(
            "QORAppServer did not start on " + databaseFile_ + ": " +
            (whole ? "it said \"" + line + "\""
                   : "it named no port (ended, or " + std::to_string(kStartLimit.count()) + " s passed)"));
    }
    pid_ = pid;
    address_ = line.substr(prefix.size());
}

void MakeProgramFolder(const std::string& binDir, const std::string& folder, const std::string& kernelSettings) {
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(binDir)) {
        const std::string name = entry.path().filename().string();
        if (name == "QORClient2") fs::copy_file(entry.path(), fs::path(folder) / name);
        else if (name != "QORKernel.ini" && name != "data") fs::create_symlink(entry.path(), fs::path(folder) / name);
    }
    FILE* ini = std::fopen((fs::path(folder) / "QORKernel.ini").c_str(), "wb");
    if (!ini || std::fwrite(kernelSettings.data(), 1, kernelSettings.size(), ini) != kernelSettings.size() ||
        std::fclose(ini) != 0)
        throw std::runtime_error("cannot write the program folder's QORKernel.ini");
}

std::string XvfbRun() {
    return "xvfb-run -a -n " + std::to_string(100 + getpid() % 800) + " -s '-screen 0 1366x768x24'";
}

std::string ContextOfOperator(const OperatorInfo& op) { return OperatorContext(op).AsString(); }

bool RemoteTestServer() {
    const char* mode = std::getenv("QOR_TEST_SERVER");
    return mode && std::string(mode) == "remote";
}

std::shared_ptr<IServerConnection> OpenTestServer(const std::string& databaseFile,
                                                  std::unique_ptr<ServerProcess>& process) {
    if (!RemoteTestServer()) return EmbeddedServer::Open(databaseFile);
    if (!process) process = std::make_unique<ServerProcess>(databaseFile);
    else process->Start();
    return remote::OpenRemoteServer(process->TillSettings());
}

void ServerProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void ServerProcess::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Its calls under way get 10 s. One still there long after is told of
    // and killed, not waited for for ever: under the sanitizers the leak
    // check at exit can wait on a thread of the RPC library that is ending.
    const auto until = std::chrono::steady_clock::now() + kStopLimit;
    pid_t ended = 0;
    while ((ended = waitpid(pid_, nullptr, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        std::fprintf(stderr, "QORAppServer on %s did not stop within %lld s of SIGTERM: killed\n",
                     databaseFile_.c_str(), static_cast<long long>(kStopLimit.count()));
    }
    pid_ = -1;
}

void ServerProcess::Start() {
    if (pid_ > 0) return;
    Launch(address_);
}

}  // namespace qor::platform::testing
