#pragma once
// Raw documents to a named printer queue: the bytes go to the queue as they
// stand (receipt commands, code-page text, a PDF the queue prints). The CUPS
// queue of that name takes the job; while printing goes to the spool folder
// (SpoolOnly, SpoolFolder.h) the job lands there instead.

#include <string>
#include <string_view>

#include "CupsQueue.h"
#include "SpoolFolder.h"

namespace qor::platform {

struct RawJob {
    bool printed = false;  // true: a CUPS queue printed it as job `cupsJobId`
    int cupsJobId = 0;
    SpooledJob spooled;  // the spool files, when printing goes to the spool folder
};

// One document of `dataType` ("RAW", "TEXT" or "PDF") named `documentName`
// with all of `bytes`, written in one piece. Raises PrintError with
// "打开打印机<queue>失败！" when the queue cannot take it (an empty name, no
// scheduler to reach, no such queue, a queue that refuses the job or is
// stopped, a spool folder that cannot be written); nothing is sent then. A job sent that does not
// complete (CupsQueue::AwaitPrinted) raises the same, and is cancelled.
// A CUPS queue takes `options` with the job; the spool folder keeps the document only.
RawJob WriteRawDocument(const std::string& queue, const std::string& documentName, const std::string& dataType,
                        std::string_view bytes, const JobOptions& options = {});

}  // namespace qor::platform
