#pragma once
// A queue of the CUPS scheduler that libcups is set up for (CUPS_SERVER,
// client.conf, else the default local socket), the one Qt's printing talks
// to as well. Every refusal raises PrintError with "打开打印机<queue>失败！"
// and the scheduler's own words in Detail().

#include <functional>
#include <string>
#include <string_view>

struct _http_s;

namespace qor::platform {

class CupsQueue {
public:
    // Connects to the scheduler; raises when it cannot be reached.
    explicit CupsQueue(std::string queue);
    ~CupsQueue();
    CupsQueue(const CupsQueue&) = delete;
    CupsQueue& operator=(const CupsQueue&) = delete;

    // Raises unless the scheduler has the queue and it accepts jobs.
    void CheckAccepting();
    // One document of `format` (a MIME type) in one write; the job's id.
    int Send(const std::string& title, const std::string& format, std::string_view bytes);
    // The highest id among this user's jobs on the queue, finished ones too; 0 for none.
    int LatestJobId();
    // Raises unless the queue holds a job of this user newer than `after`,
    // titled `title`, that was neither cancelled nor aborted.
    void ConfirmJob(int after, const std::string& title);

private:
    [[noreturn]] void Refuse(const std::string& why) const;

    std::string queue_;
    std::string name_;  // the queue without its instance
    _http_s* http_ = nullptr;
};

// For a print engine that hands its job to CUPS without telling how it went
// (Qt's): asks before `print` whether the queue exists and accepts jobs, and
// after it whether a job titled `title` was taken.
void PrintThroughCups(const std::string& queue, const std::string& title, const std::function<void()>& print);

}  // namespace qor::platform
