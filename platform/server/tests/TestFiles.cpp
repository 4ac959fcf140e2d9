#include "PipeProxy.h"
#include "TestFiles.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include <sqlite3.h>

#include "AppServer.h"
#include "PrivateFile.h"
#include "QORContext.h"

namespace qor::platform::testing {

int WriteDirect(const std::string& file, const std::string& sql, const std::vector<Variant>& params) {
    SqliteDatabase db(file, SQLITE_OPEN_READWRITE);
    RegisterServerFunctions(db);  // the column guards call them
    sqlite3_busy_timeout(db.Handle(), kBusyTimeoutMs);
    db.Exec("PRAGMA foreign_keys = ON");
    auto stmt = db.Prepare(sql);
    stmt.BindAll(params);
    stmt.Run();
    return db.Changes();
}

std::string ReadDirect(const std::string& file, const std::string& sql, const std::vector<Variant>& params) {
    SqliteDatabase db(file, SQLITE_OPEN_READONLY);
    sqlite3_busy_timeout(db.Handle(), kBusyTimeoutMs);
    auto stmt = db.Prepare(sql);
    stmt.BindAll(params);
    return stmt.Step() ? std::string(stmt.ColumnText(0)) : std::string();
}

std::vector<std::int64_t> FreeSectionSeats(const std::string& file, const std::string& product,
                                           const std::string& section) {
    SqliteDatabase db(file, SQLITE_OPEN_READONLY);
    sqlite3_busy_timeout(db.Handle(), kBusyTimeoutMs);
    auto stmt = db.Prepare(
        "SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = ? AND SECTIONCODE = ? AND KIND = 'N' "
        "AND STATUS = 'F' ORDER BY SEATCODE");
    stmt.BindAll({Variant(product), Variant(section)});
    std::vector<std::int64_t> seats;
    while (stmt.Step()) seats.push_back(stmt.ColumnInt(0));
    return seats;
}

std::string ContextOf(const std::string& userCode, const std::string& nodeCode) {
    qor::TQORContext context;
    context.SetLoginNodeCode(nodeCode);
    context.SetWorkingNodeCode(nodeCode);
    context.SetLoginUserCode(userCode);
    return context.AsString();
}

namespace {

struct DemoTemplate {
    std::string file;
    DemoSecrets secrets;
    std::string pinsFile;  // of a template shared by the processes
};

// What the template is made by: the server library's file. A rebuilt server
// (its schema and demo scripts are compiled in) makes a new template.
std::string ServerBuildKey() {
    Dl_info info{};
    struct stat st {};
    if (!dladdr(reinterpret_cast<void*>(&CreateDemoDatabase), &info) || !info.dli_fname ||
        ::stat(info.dli_fname, &st) != 0)
        return {};
    std::ostringstream key;
    key << std::hex << st.st_dev << '-' << st.st_ino << '-' << st.st_size << '-' << st.st_mtim.tv_sec << '-'
        << st.st_mtim.tv_nsec << '-' << std::hash<std::string>{}(kDemoPassword);
    return key.str();
}

// The member cards' PINs, as secret as the demo's own secrets file: owner-only.
void WritePins(const std::string& file, const DemoSecrets& secrets) {
    std::string text;
    for (const platform::DemoCardPin& card : secrets.cardPins) text += card.cardNo + '\t' + card.pin + '\n';
    WriteOwnerOnlyFile(file, text);
}

std::vector<platform::DemoCardPin> ReadPins(const std::string& file) {
    std::vector<platform::DemoCardPin> pins;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos) pins.push_back({line.substr(0, tab), "", line.substr(tab + 1)});
    }
    return pins;
}

// Making a demo database hashes every operator's password, which is most of a
// short test's time; ctest runs every test in a process of its own, so the
// template is made once per server build and shared by the processes, under
// a file lock, in the build tree's cache folder.
DemoTemplate SharedTemplate(const std::string& folder, const std::string& key) {
    std::filesystem::create_directories(folder);
    const std::string base = folder + "/demo-" + key;
    DemoTemplate made{base + ".db", {}, base + ".pins"};
    const std::string& pins = made.pinsFile;
    const int lock = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) throw std::runtime_error("cannot open the template lock in " + folder);
    ::flock(lock, LOCK_EX);
    try {
        // The pins file is written last: with it, the template is whole.
        if (!std::filesystem::exists(pins)) {
            std::error_code ignored;
            std::filesystem::remove(made.file, ignored);
            made.secrets = CreateDemoDatabase(made.file, kDemoPassword);
            WritePins(pins + ".new", made.secrets);
            std::filesystem::rename(pins + ".new", pins);
        } else {
            made.secrets.file = DemoSecretsFile(made.file);
            // One written by an older build may be readable by others still.
            std::filesystem::permissions(pins, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            made.secrets.cardPins = ReadPins(pins);
        }
    } catch (...) {
        ::close(lock);
        throw;
    }
    ::close(lock);
    return made;
}

struct ProcessTemplate {
    TempDir dir;
    DemoTemplate made{dir.File("template.db"), CreateDemoDatabase(dir.File("template.db"), kDemoPassword), {}};
};

const DemoTemplate& Template() {
    static const DemoTemplate made = [] {
        [[maybe_unused]] const std::string key = ServerBuildKey();
#ifdef QOR_TEST_CACHE_DIR
        if (!key.empty()) return SharedTemplate(QOR_TEST_CACHE_DIR, key);
#endif
        static const ProcessTemplate own;
        return own.made;
    }();
    return made;
}

}  // namespace

void CopyDemoDatabase(const std::string& file) { std::filesystem::copy_file(Template().file, file); }

std::string DemoPinsFile() { return Template().pinsFile; }

std::string DemoCardPin(const std::string& cardNo) {
    for (const auto& card : Template().secrets.cardPins)
        if (card.cardNo == cardNo) return card.pin;
    throw std::runtime_error("no demo card " + cardNo);
}

}  // namespace qor::platform::testing
