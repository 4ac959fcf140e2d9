#include "CupsQueue.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "IniFile.h"
#include "ProgramDir.h"
#include "SpoolFolder.h"

namespace qor::platform {

namespace {

// How long the scheduler may take to answer the connection, and then each
// request: one that stops answering fails the print instead of holding the desk.
constexpr int kConnectTimeoutMs = 10000;
constexpr double kRequestTimeoutSeconds = 60;
// How often a job's state is asked while it prints: the wait ends soon after
// the job completes.
constexpr auto kJobPollInterval = std::chrono::milliseconds(25);
// How long a cancelled job may take to leave the queue (its backend stops).
constexpr auto kCancelPatience = std::chrono::seconds(5);

std::string LastCupsError() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : ippErrorString(cupsLastError());
}

// A job as the scheduler sees it now; state 0 when it could not be asked.
struct JobStatus {
    int state = 0;
    std::string reasons;  // job-state-reasons, comma-separated
    std::string printerMessage;
};

JobStatus QueryJob(http_t* http, int job) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const kAttributes[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, kAttributes);
    ipp_t* response = cupsDoRequest(http, request, "/");
    JobStatus status;
    if (!response) return status;
    if (ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            status.state = ippGetInteger(a, 0);
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
            for (int i = 0; i < ippGetCount(a); ++i)
                status.reasons += (i ? "," : "") + std::string(ippGetString(a, i, nullptr));
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT))
            if (const char* text = ippGetString(a, 0, nullptr)) status.printerMessage = text;
    }
    ippDelete(response);
    return status;
}

bool Active(int state) { return state > 0 && state < IPP_JSTATE_CANCELED; }

// The printer's own words on its state ("paper jam", the reason given to
// cupsdisable); the scheduler's list of queues leaves them out.
std::string PrinterStateMessage(http_t* http, const std::string& name) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    const std::string uri = "ipp://localhost/printers/" + name;
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state-message");
    ipp_t* response = cupsDoRequest(http, request, "/");
    std::string message;
    if (ipp_attribute_t* a = response ? ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT) : nullptr)
        if (const char* text = ippGetString(a, 0, nullptr)) message = text;
    ippDelete(response);
    return message;
}

// The queue's state as the scheduler lists it.
struct QueueState {
    bool found = false;
    bool accepting = true;
    bool stopped = false;
    std::string message;  // printer-state-message
};

QueueState ReadQueueState(http_t* http, const std::string& name, const std::string& instance) {
    QueueState state;
    cups_dest_t* dest = cupsGetNamedDest(http, name.c_str(), instance.empty() ? nullptr : instance.c_str());
    if (!dest) return state;
    state.found = true;
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    state.accepting = !(accepting && std::strcmp(accepting, "false") == 0);
    const char* printerState = cupsGetOption("printer-state", dest->num_options, dest->options);
    state.stopped = printerState && std::atoi(printerState) == IPP_PSTATE_STOPPED;
    cupsFreeDests(1, dest);
    if (state.stopped) state.message = PrinterStateMessage(http, name);
    return state;
}

std::string StoppedText(const QueueState& state) {
    return "the queue is stopped" + (state.message.empty() ? std::string() : ": " + state.message);
}

}  // namespace

int JobTimeoutMs() {
    const int ms = TIniFile(BesideProgram(kPrintSetFileName)).ReadInteger(kCupsSection, kJobTimeoutKey, 0);
    return ms > 0 ? ms : kDefaultJobTimeoutMs;
}

CupsQueue::CupsQueue(std::string queue)
    : queue_(std::move(queue)),
      name_(queue_.substr(0, queue_.find('/'))),
      instance_(queue_.find('/') == std::string::npos ? std::string() : queue_.substr(queue_.find('/') + 1)) {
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
    const QueueState state = ReadQueueState(http_, name_, instance_);
    if (!state.found) Refuse(cupsLastError() == IPP_STATUS_OK ? "no such queue" : LastCupsError());
    if (!state.accepting) Refuse("the queue does not accept jobs");
    // A stopped queue keeps the job and prints nothing.
    if (state.stopped) Refuse(StoppedText(state));
}

int CupsQueue::Send(const std::string& title, const std::string& format, std::string_view bytes,
                    const JobOptions& options) {
    int count = 0;
    cups_option_t* cupsOptions = nullptr;
    for (const auto& [name, value] : options) count = cupsAddOption(name.c_str(), value.c_str(), count, &cupsOptions);
    const int job = cupsCreateJob(http_, name_.c_str(), title.c_str(), count, cupsOptions);
    cupsFreeOptions(count, cupsOptions);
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

void CupsQueue::AwaitPrinted(int job) {
    const std::string name = "job " + std::to_string(job);
    const int timeoutMs = JobTimeoutMs();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const JobStatus status = QueryJob(http_, job);
        const std::string printer = status.printerMessage.empty() ? "" : " (" + status.printerMessage + ")";
        switch (status.state) {
        case IPP_JSTATE_COMPLETED:
            return;
        case 0:
            CancelAndRefuse(job, "cannot ask for " + name + ": " + LastCupsError());
        case IPP_JSTATE_HELD:
            CancelAndRefuse(job, name + " is held: " + status.reasons + printer);
        case IPP_JSTATE_STOPPED:
            CancelAndRefuse(job, name + " is stopped: " + status.reasons + printer);
        case IPP_JSTATE_CANCELED:
        case IPP_JSTATE_ABORTED:
            Refuse("the queue dropped " + name + ": " + status.reasons + printer);
        case IPP_JSTATE_PENDING: {
            // Pending behind a stopped queue: it would print whenever the queue goes on.
            const QueueState queue = ReadQueueState(http_, name_, instance_);
            if (queue.stopped) CancelAndRefuse(job, name + " waits on " + StoppedText(queue));
            break;
        }
        default:
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            CancelAndRefuse(job, name + " not printed within " + std::to_string(timeoutMs) + " ms: " +
                                     status.reasons + printer);
        std::this_thread::sleep_for(kJobPollInterval);
    }
}

void CupsQueue::CancelAndRefuse(int job, const std::string& why) {
    cupsCancelJob2(http_, name_.c_str(), job, 0);
    // The refusal stands once the job has left the queue: the next run
    // prints the seat again, and only that run's job reaches the printer.
    const auto deadline = std::chrono::steady_clock::now() + kCancelPatience;
    while (Active(QueryJob(http_, job).state) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kJobPollInterval);
    Refuse(why);
}

}  // namespace qor::platform
