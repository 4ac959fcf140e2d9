#include "RawSpooler.h"

#include <cups/cups.h>

#include "StringUtils.h"

namespace qor::platform {

namespace {

const char* CupsFormat(const std::string& dataType) {
    return SameText(dataType, "TEXT") ? CUPS_FORMAT_TEXT : CUPS_FORMAT_RAW;
}

// How long a queue's server may take to answer the connection.
constexpr int kConnectTimeoutMs = 10000;

// The job through CUPS when it has a queue of that name: true when sent,
// false when there is no such queue. A queue that refuses raises.
bool SendToCups(const std::string& queue, const std::string& documentName, const std::string& dataType,
                std::string_view bytes, int& jobId) {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
    if (!dest) return false;
    struct Release {
        cups_dest_t* dest;
        http_t* http = nullptr;
        cups_dinfo_t* info = nullptr;
        ~Release() {
            if (info) cupsFreeDestInfo(info);
            if (http) httpClose(http);
            cupsFreeDests(1, dest);
        }
    } r{dest};
    auto refused = [&queue] { return PrintError(OpenPrinterFailedMessage(queue), cupsLastErrorString()); };
    r.http = cupsConnectDest(dest, CUPS_DEST_FLAGS_NONE, kConnectTimeoutMs, nullptr, nullptr, 0, nullptr, nullptr);
    if (!r.http) throw refused();
    r.info = cupsCopyDestInfo(r.http, dest);
    if (!r.info) throw refused();

    jobId = 0;
    if (cupsCreateDestJob(r.http, dest, r.info, &jobId, documentName.c_str(), 0, nullptr) != IPP_STATUS_OK)
        throw refused();
    const bool sent = cupsStartDestDocument(r.http, dest, r.info, jobId, documentName.c_str(), CupsFormat(dataType),
                                            0, nullptr, 1) == HTTP_STATUS_CONTINUE &&
                      cupsWriteRequestData(r.http, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE &&
                      cupsFinishDestDocument(r.http, dest, r.info) == IPP_STATUS_OK;
    if (!sent) {
        const PrintError error = refused();
        cupsCancelDestJob(r.http, dest, jobId);
        throw error;
    }
    return true;
}

}  // namespace

RawJob WriteRawDocument(const std::string& queue, const std::string& documentName, const std::string& dataType,
                        std::string_view bytes) {
    if (Trim(queue).empty()) throw PrintError(OpenPrinterFailedMessage(queue), "no queue name");
    RawJob job;
    if (!SpoolOnly() && SendToCups(queue, documentName, dataType, bytes, job.cupsJobId)) {
        job.printed = true;
        return job;
    }
    job.spooled = WriteSpoolJob(queue, documentName, dataType, bytes, "prn");
    return job;
}

}  // namespace qor::platform
