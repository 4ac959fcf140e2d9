#pragma once
// A real CUPS scheduler of the test's own: cupsd with its own configuration,
// spool folders and domain socket (no TCP port), its queues behind socket://
// device URIs to printers on 127.0.0.1 that the test runs.

#include <cups/cups.h>

#include <sys/types.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TempFiles.h"

namespace qor::platform::testing {

// A bounded wait for what another process does; never a measure of speed.
inline constexpr auto kCupsPatience = std::chrono::seconds(60);

// A printer on 127.0.0.1: every connection is one job, its bytes kept as received.
class PrinterStub {
public:
    PrinterStub();
    ~PrinterStub();
    PrinterStub(const PrinterStub&) = delete;
    PrinterStub& operator=(const PrinterStub&) = delete;
    int Port() const { return port_; }

    // The jobs received so far, once at least `count` have come (or the patience ran out).
    std::vector<std::string> WaitForJobs(std::size_t count);
    std::vector<std::string> Jobs();

private:
    void Serve();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> jobs_;
};

// A printer that is switched off behind its network box: it takes the
// connection and never reads a byte (nobody accepts it).
class SilentPrinter {
public:
    SilentPrinter();
    ~SilentPrinter();
    SilentPrinter(const SilentPrinter&) = delete;
    SilentPrinter& operator=(const SilentPrinter&) = delete;
    int Port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
};

// "socket://127.0.0.1:<port>"
std::string SocketUri(int port);

struct CupsPrinterSetup {
    std::string name;
    std::string deviceUri;
    bool accepting = true;
};

// The private scheduler: its files under one folder, listening on its socket only.
class PrivateCupsd {
public:
    explicit PrivateCupsd(const std::vector<CupsPrinterSetup>& printers);
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;
    const std::string& Socket() const { return socket_; }

    // Empty when the scheduler answers on its socket and lists the first
    // printer, else why it does not.
    std::string Start();
    std::string Log() const;

private:
    TempDir dir_;
    std::string socket_;
    std::string firstPrinter_;
    pid_t pid_ = 0;
};

// Runs a CUPS command line tool (cupsdisable, lpadmin, ...) against the
// scheduler CUPS_SERVER names; its exit status and output.
int RunCupsTool(const std::string& commandLine, std::string* output = nullptr);

// This user's jobs on a queue of the scheduler libcups is set up for.
struct QueueJob {
    int id = 0;
    std::string title, format;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
};
std::vector<QueueJob> JobsOn(const std::string& queue, int which = CUPS_WHICHJOBS_ALL);

// A printer stub and a private scheduler whose queues (`accepting` as given)
// all lead to it, which libcups of this process, Qt's printing included,
// reaches while it lives. SkipReason() is empty when both run.
class StubbedCupsd {
public:
    explicit StubbedCupsd(const std::vector<std::pair<std::string, bool>>& queues);
    ~StubbedCupsd();
    StubbedCupsd(const StubbedCupsd&) = delete;
    StubbedCupsd& operator=(const StubbedCupsd&) = delete;
    PrinterStub& Stub() { return stub_; }
    const std::string& SkipReason() const { return skipReason_; }

private:
    PrinterStub stub_;
    std::unique_ptr<PrivateCupsd> cupsd_;
    std::string skipReason_;
};

}  // namespace qor::platform::testing
