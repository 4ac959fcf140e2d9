#include "ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "EmbeddedServer.h"
#include "QORContext.h"

#if defined(__SANITIZE_ADDRESS__)
// A test run remote leaves the RPC library's worker threads, and OpenSSL's
// state of each, alive at exit. The leak check tells those (lsan.supp) from
// ours only by whole stacks, which the fast unwinder loses inside OpenSSL.
// Asked before the C library's environment and the sanitizer's own wrappers
// are set up: the environment is read from /proc by plain system calls.
extern "C" __attribute__((no_sanitize_address, no_sanitize_undefined)) const char* __asan_default_options() {
    static char env[1 << 16];
    const long fd = syscall(SYS_openat, AT_FDCWD, "/proc/self/environ", O_RDONLY);
    if (fd < 0) return "";
    const long got = syscall(SYS_read, fd, env, sizeof env - 1);
    syscall(SYS_close, fd);
    static const char kRemote[] = "QOR_TEST_SERVER=remote";  // with its NUL, a whole entry
    for (long at = 0; at < got;) {
        long i = 0;
        while (i < long(sizeof kRemote) && at + i < got && env[at + i] == kRemote[i]) ++i;
        if (i == long(sizeof kRemote)) return "fast_unwind_on_malloc=0";
        while (at < got && env[at] != '\0') ++at;
        ++at;
    }
    return "";
}
#endif

namespace qor::platform::testing {

namespace {

namespace fs = std::filesystem;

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
    if (pipe(ends) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(ends[1], fd);
        close(ends[0]);
        close(ends[1]);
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
    std::string line;
    char c;
    while (read(out, &c, 1) == 1 && c != '\n') line += c;
    close(out);
    const std::string prefix = "listening ";
    if (line.rfind(prefix, 0) != 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        throw std::runtime_error("QORAppServer did not start on " + databaseFile_);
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
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void ServerProcess::Start() {
    if (pid_ > 0) return;
    Launch(address_);
}

}  // namespace qor::platform::testing
