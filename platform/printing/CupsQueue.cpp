#include "CupsQueue.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "SpoolFolder.h"

namespace qor::platform {

namespace {

// How long the scheduler may take to answer the connection, and then each
// request: one that stops answering fails the print instead of holding the desk.
constexpr int kConnectTimeoutMs = 10000;
constexpr double kRequestTimeoutSeconds = 60;

std::string LastCupsError() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : ippErrorString(cupsLastError());
}

// Jobs of this user on the queue, finished ones too, as the scheduler lists them.
struct Jobs {
    cups_job_t* list = nullptr;
    int count = 0;
    Jobs(http_t* http, const std::string& name) {
        count = cupsGetJobs2(http, &list, name.c_str(), 1, CUPS_WHICHJOBS_ALL);
    }
    ~Jobs() {
        if (list) cupsFreeJobs(count, list);
    }
    Jobs(const Jobs&) = delete;
    Jobs& operator=(const Jobs&) = delete;
};

}  // namespace

CupsQueue::CupsQueue(std::string queue) : queue_(std::move(queue)), name_(queue_.substr(0, queue_.find('/'))) {
    // cupsServer() is what libcups is set up for: a socket path or a host.
    const char* server = cupsServer();
    http_ = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectTimeoutMs, nullptr);
    if (!http_)
        throw PrintError(OpenPrinterFailedMessage(queue_),
                         std::string("cannot reach the print scheduler at ") + server + ": " + std::strerror(errno));
    httpSetTimeout(http_, kRequestTimeoutSeconds, nullptr, nullptr);
}

CupsQueue::~CupsQueue() {
    if (http_) httpClose(http_);
}

void CupsQueue::Refuse(const std::string& why) const { throw PrintError(OpenPrinterFailedMessage(queue_), why); }

void CupsQueue::CheckAccepting() {
    const std::size_t slash = queue_.find('/');
    const std::string instance = slash == std::string::npos ? std::string() : queue_.substr(slash + 1);
    cups_dest_t* dest = cupsGetNamedDest(http_, name_.c_str(), instance.empty() ? nullptr : instance.c_str());
    if (!dest) Refuse(cupsLastError() == IPP_STATUS_OK ? "no such queue" : LastCupsError());
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool refuses = accepting && std::strcmp(accepting, "false") == 0;
    cupsFreeDests(1, dest);
    if (refuses) Refuse("the queue does not accept jobs");
}

int CupsQueue::Send(const std::string& title, const std::string& format, std::string_view bytes) {
    const int job = cupsCreateJob(http_, name_.c_str(), title.c_str(), 0, nullptr);
    if (job <= 0) Refuse(LastCupsError());
    const bool sent =
        cupsStartDocument(http_, name_.c_str(), job, title.c_str(), format.c_str(), 1) == HTTP_STATUS_CONTINUE &&
        cupsWriteRequestData(http_, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE &&
        cupsFinishDocument(http_, name_.c_str()) == IPP_STATUS_OK;
    if (!sent) {
        const std::string why = LastCupsError();
        cupsCancelJob2(http_, name_.c_str(), job, 0);
        Refuse(why);
    }
    return job;
}

int CupsQueue::LatestJobId() {
    const Jobs jobs(http_, name_);
    if (jobs.count < 0) Refuse(LastCupsError());
    int latest = 0;
    for (int i = 0; i < jobs.count; ++i) latest = std::max(latest, jobs.list[i].id);
    return latest;
}

void CupsQueue::ConfirmJob(int after, const std::string& title) {
    const Jobs jobs(http_, name_);
    if (jobs.count < 0) Refuse(LastCupsError());
    const cups_job_t* found = nullptr;
    for (int i = 0; i < jobs.count; ++i) {
        const cups_job_t& job = jobs.list[i];
        if (job.id > after && job.title && title == job.title && (!found || job.id > found->id)) found = &job;
    }
    if (!found) Refuse("the queue holds no new job \"" + title + "\"");
    if (found->state == IPP_JSTATE_CANCELED || found->state == IPP_JSTATE_ABORTED)
        Refuse("the queue dropped job " + std::to_string(found->id));
}

void PrintThroughCups(const std::string& queue, const std::string& title, const std::function<void()>& print) {
    CupsQueue cups(queue);
    cups.CheckAccepting();
    const int before = cups.LatestJobId();
    print();
    cups.ConfirmJob(before, title);
}

}  // namespace qor::platform
