#pragma once
// A queue of the CUPS scheduler that libcups is set up for (CUPS_SERVER,
// client.conf, else the default local socket), the one Qt's printing talks
// to as well. Every refusal raises PrintError with "打开打印机<queue>失败！"
// and the scheduler's own words in Detail(). A job counts as printed only
// once the scheduler says it completed: a job the queue keeps (held, stopped,
// a printer that does not answer) is cancelled, so that no later run prints
// it a second time.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct _http_s;

namespace qor::platform {

// Options of a job as lp -o takes them: ("copies", "2"), ("sides", "two-sided-long-edge").
using JobOptions = std::vector<std::pair<std::string, std::string>>;

// The setting, in the print set-up file (kPrintSetFileName) beside the program:
//   [Cups] JobTimeoutMs  how long a job may take to complete, in milliseconds
inline constexpr const char* kCupsSection = "Cups";
inline constexpr const char* kJobTimeoutKey = "JobTimeoutMs";
inline constexpr int kDefaultJobTimeoutMs = 10000;
// The setting; a missing, zero or negative value reads as the default.
int JobTimeoutMs();

class CupsQueue {
public:
    // Connects to the scheduler; raises when it cannot be reached.
    explicit CupsQueue(std::string queue);
    ~CupsQueue();
    CupsQueue(const CupsQueue&) = delete;
    CupsQueue& operator=(const CupsQueue&) = delete;

    // Raises unless the scheduler has the queue, it accepts jobs and is not
    // stopped (cupsdisable, or a printer fault that stopped it).
    void CheckAccepting();
    // One document of `format` (a MIME type) in one write; the job's id.
    int Send(const std::string& title, const std::string& format, std::string_view bytes,
             const JobOptions& options = {});
    // Waits until the job completes; raises, after cancelling it, when it is
    // held, stopped, cancelled or aborted, waits on a stopped queue, or has
    // not completed within JobTimeoutMs().
    void AwaitPrinted(int job);

private:
    [[noreturn]] void Refuse(const std::string& why) const;
    [[noreturn]] void CancelAndRefuse(int job, const std::string& why);

    std::string queue_;
    std::string name_;      // the queue without its instance
    std::string instance_;  // after the "/", if any
    _http_s* http_ = nullptr;
};

}  // namespace qor::platform
