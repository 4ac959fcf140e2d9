#pragma once
// The spool folder: where every job goes in place of a printer while the
// setting asks for it (a demo or test desk without printers); never a
// fallback for a printer that is missing. One sub-folder per queue, one data file per job ("00000001.prn", ...) with a
// small "00000001.info" beside it naming the document and its data type.
// Numbers grow per queue, so the file names sort in job order, and no job
// ever overwrites another, across processes too.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::platform {

// A printer or the spool folder could not take a job; Detail() holds the
// system's own explanation when there is one.
class PrintError : public std::runtime_error {
public:
    explicit PrintError(const std::string& message, std::string detail = {})
        : std::runtime_error(message), detail_(std::move(detail)) {}
    const std::string& Detail() const { return detail_; }

private:
    std::string detail_;
};

// The message of a printer or queue that cannot be opened: "打开打印机<name>失败！".
std::string OpenPrinterFailedMessage(const std::string& printer);

// The environment variable that names a spool folder. When it is set, every
// job goes to that folder and none to a printer (tests set it).
inline constexpr const char* kSpoolDirVariable = "QOR_SPOOL_DIR";
// The setting, in the print set-up file beside the program:
//   [Spool] Folder  the spool folder (relative to the program's folder); when
//                   not empty, every job goes there and none to a printer
inline constexpr const char* kPrintSetFileName = "QORPrintSet.ini";
inline constexpr const char* kSpoolSection = "Spool";
inline constexpr const char* kSpoolFolderKey = "Folder";

// The folder kSpoolDirVariable names, else the setting's, else "spool"
// beside the program.
std::string SpoolFolder();
// True while kSpoolDirVariable or the setting names a folder.
bool SpoolOnly();
// The folder of one queue in the spool folder; characters a file name cannot
// hold become "_", an empty name is "_".
std::string SpoolQueueFolder(const std::string& queue);

struct SpooledJob {
    int number = 0;
    std::string file;      // the data file: exactly the job's bytes
    std::string infoFile;  // "Document=", "DataType=", "Queue=" lines
    std::string documentName;
    std::string dataType;
};

// Writes one job to the queue's folder, data and info each written to a
// temporary name first and then put in place. `extension` names the data
// file's kind ("prn", "png"). Raises PrintError (OpenPrinterFailedMessage,
// the reason in Detail) when the folder cannot be written.
SpooledJob WriteSpoolJob(const std::string& queue, const std::string& documentName, const std::string& dataType,
                         std::string_view bytes, const std::string& extension);

// The jobs of a queue, in job order.
std::vector<SpooledJob> SpooledJobs(const std::string& queue);

}  // namespace qor::platform
