/*
 * Sends a raw document either into the spool folder or to the CUPS queue of that name. For CUPS it
 * checks the queue accepts jobs, sends with a format chosen from the data type, then blocks until
 * the job is printed.
 */
#include "RawSpooler.h"

#include <cups/cups.h>

#include "CupsQueue.h"
#include "StringUtils.h"

namespace qor::platform {

namespace {

const char* CupsFormat(const std::string& dataType) {
    if (SameText(dataType, "TEXT")) return CUPS_FORMAT_TEXT;
    if (SameText(dataType, "PDF")) return CUPS_FORMAT_PDF;
    // Any other data type, including "RAW", goes unfiltered.
    return CUPS_FORMAT_RAW;
}

}  // namespace

RawJob WriteRawDocument(const std::string& queue, const std::string& documentName, const std::string& dataType,
                        std::string_view bytes, const JobOptions& options) {
    // A blank name fails before the spool branch, so spooled jobs need a queue name too.
    if (Trim(queue).empty()) throw PrintError(OpenPrinterFailedMessage(queue), "no queue name");
    RawJob job;
    if (SpoolOnly()) {
        job.spooled = WriteSpoolJob(queue, documentName, dataType, bytes, "prn");
        return job;
    }
    CupsQueue cups(queue);
    cups.CheckAccepting();
    job.cupsJobId = cups.Send(documentName, CupsFormat(dataType), bytes, options);
    cups.AwaitPrinted(job.cupsJobId);
    // Set only once AwaitPrinted has returned.
    job.printed = true;
    return job;
}

}  // namespace qor::platform
