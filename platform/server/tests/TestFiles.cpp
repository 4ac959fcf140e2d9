#include "TestFiles.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sqlite3.h>

#include "AppServer.h"

namespace qor::platform::testing {

int WriteDirect(const std::string& file, const std::string& sql, const std::vector<Variant>& params) {
    SqliteDatabase db(file, SQLITE_OPEN_READWRITE);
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

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qor-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteBytes(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

namespace {

struct DemoTemplate {
    TempDir dir;
    std::string file = dir.File("template.db");
    DemoSecrets secrets = CreateDemoDatabase(file, kDemoPassword);
};

const DemoTemplate& Template() {
    static const DemoTemplate made;
    return made;
}

}  // namespace

void CopyDemoDatabase(const std::string& file) { std::filesystem::copy_file(Template().file, file); }

std::string DemoCardPin(const std::string& cardNo) {
    for (const auto& card : Template().secrets.cardPins)
        if (card.cardNo == cardNo) return card.pin;
    throw std::runtime_error("no demo card " + cardNo);
}

}  // namespace qor::platform::testing
