/*
 * Runs a real CUPS scheduler for tests apart from the system one. PrivateCupsd writes the
 * scheduler's configuration and printers.conf into a private folder. Start forks cupsd in the
 * foreground on a local socket and waits until the first printer is reported. PrinterStub listens
 * on loopback as a socket printer and records each connection's bytes as one job. StubbedCupsd
 * points every queue at one stub and sets CUPS_SERVER to the private socket for its lifetime.
 * RunCupsTool and JobsOn then inspect the queues through command-line tools and the job API.
 */
#include "PrivateCupsd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qor::platform::testing {

namespace fs = std::filesystem;

namespace {

// A listening socket on 127.0.0.1 with a port of the system's choosing; -1 when none.
int ListenOnLoopback(int& port) {
    // Port 0 is left in the address so the system picks one, and getsockname reads the chosen port
    // back. On any failure the socket is closed, -1 is returned and port is not written.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0) ::close(listener);
        return -1;
    }
    port = ntohs(address.sin_port);
    return listener;
}

// Only these two install paths are tried. An empty result makes Start report that cupsd is
// missing.
std::string FindCupsd() {
    for (const char* path : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd"})
        if (::access(path, X_OK) == 0) return path;
    return {};
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

// When no socket can be opened no thread starts, and nothing will ever be recorded.
PrinterStub::PrinterStub() {
    listener_ = ListenOnLoopback(port_);
    if (listener_ >= 0) thread_ = std::thread([this] { Serve(); });
}

// Serve checks stop_ after each 100 ms poll timeout, so the join waits at most about that long
// once the current connection goes quiet.
PrinterStub::~PrinterStub() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

// Waits at most kCupsPatience for count jobs. On timeout it returns whatever has arrived, so
// callers must check the size.
std::vector<std::string> PrinterStub::WaitForJobs(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, kCupsPatience, [&] { return jobs_.size() >= count; });
    return jobs_;
}

std::vector<std::string> PrinterStub::Jobs() {
    std::lock_guard lock(mutex_);
    return jobs_;
}

// Serves one connection at a time. A job ends when the sender closes or a read fails. A 100 ms
// silence ends it only once stop_ is set. Each accepted connection adds one entry, even an empty
// one.
void PrinterStub::Serve() {
    while (!stop_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::string bytes;
        char buffer[8192];
        for (;;) {
            pollfd reading{connection, POLLIN, 0};
            if (::poll(&reading, 1, 100) == 0) {
                if (stop_) break;
                continue;
            }
            const ssize_t n = ::read(connection, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(connection);
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(bytes));
        arrived_.notify_all();
    }
}

SilentPrinter::SilentPrinter() { listener_ = ListenOnLoopback(port_); }

SilentPrinter::~SilentPrinter() {
    if (listener_ >= 0) ::close(listener_);
}

std::string SocketUri(int port) { return "socket://127.0.0.1:" + std::to_string(port); }

// The folder is opened to group and others so the backends, running as the scheduler's user, can
// reach the files.
PrivateCupsd::PrivateCupsd(const std::vector<CupsPrinterSetup>& printers) {
    const fs::path root = dir_.Path();
    // Backends run as the scheduler's unprivileged user when it runs as
    // root: they must reach the spooled files.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    for (const char* sub : {"etc", "spool", "tmp", "cache", "state", "log"}) fs::create_directories(root / sub);
    // tmp is made world-writable with the sticky bit, like /tmp, so the scheduler's user can
    // create files there.
    fs::permissions(root / "tmp", fs::perms::all | fs::perms::sticky_bit);
    socket_ = (root / "cups.sock").string();
    WriteFile(root / "cups-files.conf",
              "ServerRoot " + (root / "etc").string() + "\nRequestRoot " + (root / "spool").string() + "\nTempDir " +
                  (root / "tmp").string() + "\nCacheDir " + (root / "cache").string() + "\nStateDir " +
                  (root / "state").string() + "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups" + "\nAccessLog " +
                  (root / "log/access_log").string() + "\nErrorLog " + (root / "log/error_log").string() +
                  "\nPageLog " + (root / "log/page_log").string() + "\nFileDevice No\n");
    // The scheduler listens only on a socket file inside the folder, so no network port is taken.
    WriteFile(root / "cupsd.conf", "Listen " + socket_ + "\nLogLevel info\nBrowsing Off\nDefaultAuthType None\n");
    std::string conf;
    for (const CupsPrinterSetup& p : printers)
        conf += "<Printer " + p.name + ">\nAccepting " + (p.accepting ? "Yes" : "No") + "\nState Idle\nDeviceURI " +
                p.deviceUri + "\n</Printer>\n";
    WriteFile(root / "etc/printers.conf", conf);
    // Start waits for this printer. With no printers the name stays empty.
    if (!printers.empty()) firstPrinter_ = printers.front().name;
}

// waitpid reaps the terminated scheduler so no zombie process is left behind.
PrivateCupsd::~PrivateCupsd() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

// Returns an empty string when the scheduler is ready, otherwise a reason the test can report.
std::string PrivateCupsd::Start() {
    const std::string cupsd = FindCupsd();
    if (cupsd.empty()) return "cupsd is not installed";
    const std::string conf = dir_.File("cupsd.conf"), files = dir_.File("cups-files.conf");
    const char* argv[] = {cupsd.c_str(), "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    const std::string out = dir_.File("log/cupsd.out");
    pid_ = ::fork();
    if (pid_ < 0) {
        pid_ = 0;
        return "cupsd cannot be run: " + std::string(std::strerror(errno));
    }
    if (pid_ == 0) {
        // The scheduler ends with the test, also when the test dies.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        ::execv(argv[0], const_cast<char**>(argv));
        ::_exit(127);
    }
    // The scheduler counts as ready only once it reports the first printer. A child that has
    // already exited is reported together with its captured output and error log.
    const auto deadline = std::chrono::steady_clock::now() + kCupsPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            return "cupsd stopped at start: " + ReadBytes(out) + Log();
        }
        if (http_t* http =
                httpConnect2(socket_.c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr)) {
            cups_dest_t* dest = cupsGetNamedDest(http, firstPrinter_.c_str(), nullptr);
            httpClose(http);
            if (dest) {
                cupsFreeDests(1, dest);
                return {};
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "cupsd does not answer on " + socket_ + Log();
}

std::string PrivateCupsd::Log() const { return "\n" + ReadBytes(dir_.File("log/error_log")); }

// stderr is merged into the captured output. The result is the tool's exit code, or -1 when popen
// fails or the tool did not exit normally.
int RunCupsTool(const std::string& commandLine, std::string* output) {
    FILE* out = ::popen((commandLine + " 2>&1").c_str(), "r");
    if (!out) return -1;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    const int status = ::pclose(out);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// CUPS_HTTP_DEFAULT talks to the server chosen by cupsSetServer and CUPS_SERVER. A null title or
// format becomes an empty string.
std::vector<QueueJob> JobsOn(const std::string& queue, int which) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 1, which);
    std::vector<QueueJob> out;
    for (int i = 0; i < count; ++i)
        out.push_back(
            {jobs[i].id, jobs[i].title ? jobs[i].title : "", jobs[i].format ? jobs[i].format : "", jobs[i].state});
    cupsFreeJobs(count, jobs);
    return out;
}

// Every queue shares one stub device, so all jobs end up in the same recorder. skipReason_ is
// empty when the scheduler is ready. CUPS_SERVER is set even when the tests will be skipped.
StubbedCupsd::StubbedCupsd(const std::vector<std::pair<std::string, bool>>& queues) {
    const std::string device = SocketUri(stub_.Port());
    std::vector<CupsPrinterSetup> printers;
    for (const auto& [name, accepting] : queues) printers.push_back({name, device, accepting});
    cupsd_ = std::make_unique<PrivateCupsd>(printers);
    skipReason_ = stub_.Port() == 0 ? "no port for the printer stub" : cupsd_->Start();
    ::setenv("CUPS_SERVER", cupsd_->Socket().c_str(), 1);
    // Resetting the server makes the library look up its default again, which picks up
    // CUPS_SERVER.
    cupsSetServer(nullptr);
}

// The scheduler is stopped before the environment is cleared and the library's server is reset.
StubbedCupsd::~StubbedCupsd() {
    cupsd_.reset();
    ::unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}

}  // namespace qor::platform::testing
