/*
 * Writes print jobs into per-queue folders under a spool folder and lists them back. A job's data
 * and its info text are each written to a hidden temporary file with exclusive create, then moved
 * into place under the next free eight-digit number. The info file is placed first, so taking its
 * name reserves the number, and a writer that finds the name taken moves on to the next number.
 * The spool folder comes from the environment variable, else the set-up file, else "spool" beside
 * the program. Listing reads the numbered data files with their info lines, sorted by number.
 */
#include "SpoolFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "IniFile.h"
#include "ProgramDir.h"
#include "StringUtils.h"

namespace qor::platform {

namespace fs = std::filesystem;

namespace {

// Names are zero-padded to this width so that job 12 is "00000012.prn" and plain name order
// matches job order.
constexpr int kNumberDigits = 8;

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw PrintError(what + " " + path + ": " + std::strerror(error));
}

std::string NumberName(int number, const std::string& extension) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*d", kNumberDigits, number);
    return std::string(digits) + "." + extension;
}

// The job number a spool file name starts with, or 0.
int NumberOf(const std::string& name) {
    // Accepts exactly eight digits followed by a dot: "00000012.prn" gives 12, while "abc", the
    // ".tmp-" temporaries and a nine-digit name give 0, which callers treat as not a job.
    if (name.size() <= static_cast<std::size_t>(kNumberDigits) || name[kNumberDigits] != '.') return 0;
    int number = 0;
    for (int i = 0; i < kNumberDigits; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// A missing or unreadable folder stops the scan and yields 0, so the first job there gets number
// 1.
int HighestNumber(const std::string& folder) {
    int highest = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        highest = std::max(highest, NumberOf(it->path().filename().string()));
    return highest;
}

// A job carries buyers' and members' details: the files are the owner's only.
void WriteNewFile(const std::string& path, std::string_view bytes) {
    // O_EXCL makes creation fail rather than reuse an existing file; the 0600 mode applies only to
    // the newly created file, subject to the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) Fail("cannot create", path, errno);
    std::size_t done = 0;
    // write may take fewer bytes than asked or be interrupted by a signal, so the loop resumes
    // from `done` until every byte is written.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // On a failed write the partial file is removed before raising, so no truncated job stays
        // behind.
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(path.c_str());
            Fail("cannot write", path, error);
        }
        done += static_cast<std::size_t>(n);
    }
    // A failing close can mean data never reached the file, so it is handled like a failed write.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        Fail("cannot write", path, error);
    }
}

// Puts `from` in place as `to` unless `to` exists; false when it does. A hard
// link is the one step that cannot overwrite; a file system without links
// gets a rename after a check.
bool PlaceWithoutOverwrite(const std::string& from, const std::string& to) {
    // After the link both names refer to the same file; dropping the temporary name leaves only
    // the numbered one.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    // These errors mean the file system refuses the link itself rather than the name being taken,
    // so the code falls back to checking the target and renaming.
    if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EXDEV) {
        std::error_code ec;
        if (fs::exists(to, ec)) return false;
        if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    }
    // Any other link error, or a failed rename, raises with the current errno.
    Fail("cannot place", to, errno);
}

// One line each: a value never carries a line break into the info file.
std::string OneLine(std::string text) {
    // For example "a\r\nb" becomes "a  b", keeping one key per line in the info file.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    return text;
}

std::string TempName(const std::string& folder, const char* what) {
    // The process id plus a counter shared by all threads keeps temporary names distinct; the
    // leading dot makes NumberOf reject them.
    static std::atomic<unsigned> counter{0};
    return folder + "/.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + what;
}

SpooledJob WriteJob(const std::string& queue, const std::string& documentName, const std::string& dataType,
                    std::string_view bytes, const std::string& extension) {
    const std::string folder = SpoolQueueFolder(queue);
    std::error_code ec;
    // An existing folder is not an error; only a real failure raises.
    fs::create_directories(folder, ec);
    if (ec) Fail("cannot make the spool folder", folder, ec.value());

    SpooledJob job;
    job.documentName = OneLine(documentName);
    job.dataType = OneLine(dataType);
    // SpooledJobs parses this text back by its "Document=" and "DataType=" prefixes.
    const std::string info =
        "Document=" + job.documentName + "\nDataType=" + job.dataType + "\nQueue=" + OneLine(queue) + "\n";

    const std::string dataTemp = TempName(folder, "data");
    const std::string infoTemp = TempName(folder, "info");
    // From here on, anything thrown reaches the catch below, which removes both temporaries.
    WriteNewFile(dataTemp, bytes);
    try {
        WriteNewFile(infoTemp, info);
        // The info file claims the number; a writer that loses the race to
        // another process takes the next one.
        for (int number = HighestNumber(folder) + 1;; ++number) {
            const std::string infoFile = folder + "/" + NumberName(number, "info");
            if (!PlaceWithoutOverwrite(infoTemp, infoFile)) continue;
            const std::string dataFile = folder + "/" + NumberName(number, extension);
            // If the data name is taken, the number is given up: the info temporary, already moved
            // into place, is written again and the placed info file is removed before the next
            // number is tried.
            if (!PlaceWithoutOverwrite(dataTemp, dataFile)) {
                // A stray data file of that number: leave it, take the next.
                WriteNewFile(infoTemp, info);
                ::unlink(infoFile.c_str());
                continue;
            }
            job.number = number;
            job.file = dataFile;
            job.infoFile = infoFile;
            return job;
        }
    } catch (...) {
        ::unlink(dataTemp.c_str());
        ::unlink(infoTemp.c_str());
        // Unlinking a temporary that was already moved into place just fails, so the cleanup is
        // harmless on either path.
        throw;
    }
}

}  // namespace

std::string OpenPrinterFailedMessage(const std::string& printer) { return "打开打印机" + printer + "失败！"; }

namespace {

// The folder the variable or the setting names; empty for none.
std::string ConfiguredSpoolFolder() {
    // A variable that is set but empty counts as unset, and a relative setting such as "jobs" is
    // resolved beside the program.
    const char* dir = std::getenv(kSpoolDirVariable);
    if (dir && *dir) return dir;
    const std::string setting =
        Trim(TIniFile(BesideProgram(kPrintSetFileName)).ReadString(kSpoolSection, kSpoolFolderKey, ""));
    if (setting.empty()) return {};
    return fs::path(setting).is_absolute() ? setting : BesideProgram(setting);
}

}  // namespace

std::string SpoolFolder() {
    const std::string folder = ConfiguredSpoolFolder();
    return folder.empty() ? BesideProgram("spool") : folder;
}

// The default "spool" folder does not count: only a configured folder sends every job to the
// spool.
bool SpoolOnly() { return !ConfiguredSpoolFolder().empty(); }

// For example "a/b" becomes "a_b", and "", "." or ".." become "_", so a queue name cannot reach
// outside the spool folder.
std::string SpoolQueueFolder(const std::string& queue) {
    std::string name = queue;
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    if (name.empty() || name == "." || name == "..") name = "_";
    return SpoolFolder() + "/" + name;
}

SpooledJob WriteSpoolJob(const std::string& queue, const std::string& documentName, const std::string& dataType,
                         std::string_view bytes, const std::string& extension) {
    // Only PrintError is rewrapped: the message becomes the queue's open-failure text and the
    // original message moves into Detail.
    try {
        return WriteJob(queue, documentName, dataType, bytes, extension);
    } catch (const PrintError& e) {
        throw PrintError(OpenPrinterFailedMessage(queue), e.what());
    }
}

std::vector<SpooledJob> SpooledJobs(const std::string& queue) {
    const std::string folder = SpoolQueueFolder(queue);
    std::vector<SpooledJob> jobs;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const int number = NumberOf(name);
        // Info files and names NumberOf rejects are skipped, so each job appears once, through its
        // data file.
        if (number == 0 || it->path().extension() == ".info") continue;
        SpooledJob job;
        job.number = number;
        job.file = it->path().string();
        job.infoFile = folder + "/" + NumberName(number, "info");
        // A missing info file leaves the name and type empty; 9 is the length of both "Document="
        // and "DataType=".
        std::ifstream in(job.infoFile);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("Document=", 0) == 0) job.documentName = line.substr(9);
            if (line.rfind("DataType=", 0) == 0) job.dataType = line.substr(9);
        }
        jobs.push_back(std::move(job));
    }
    // Directory order is unspecified, so the jobs are sorted by number.
    std::sort(jobs.begin(), jobs.end(), [](const SpooledJob& a, const SpooledJob& b) { return a.number < b.number; });
    return jobs;
}

}  // namespace qor::platform
