/*
 * Gives the dialog tests their own copy of the demo database, installed as the global server from
 * construction until destruction resets it to null. ContextOf logs a demo user in and turns the
 * result into the operator context string the forms expect. Direct and Exec open the database file
 * themselves, outside the server, to read one value or write rows.
 */
#include "DialogsTestSupport.h"

#include <stdexcept>

#include "KernelSettings.h"
#include "OperatorContext.h"
#include "Sqlite.h"
#include <sqlite3.h>

namespace qor::testing {

DialogsDemoServer::DialogsDemoServer() {
    const std::string file = dir_.File("qor.db");
    platform::testing::CopyDemoDatabase(file);
    server_ = platform::testing::OpenTestServer(file, process_);
    platform::SetServer(server_);
}

DialogsDemoServer::~DialogsDemoServer() { platform::SetServer(nullptr); }

std::string DialogsDemoServer::ContextOf(const std::string& userCode) {
    const auto op = server_->Login(userCode, platform::testing::kDemoPassword);
    // A refused login throws, so a test fails at setup instead of running with an empty context.
    if (!op) throw std::runtime_error("demo login refused for " + userCode);
    // As the kernel builds it after a login.
    return platform::BuildOperatorContext(*op, platform::TKernelSettings{}).AsString();
}

std::string DialogsDemoServer::Direct(const std::string& sql, const std::vector<platform::Variant>& params) {
    platform::SqliteDatabase db(dir_.File("qor.db"), SQLITE_OPEN_READONLY);
    platform::SqliteStatement statement = db.Prepare(sql);
    statement.BindAll(params);
    if (!statement.Step()) return "<none>";
    if (statement.ColumnIsNull(0)) return "<null>";
    return std::string(statement.ColumnText(0));
}

int DialogsDemoServer::Exec(const std::string& sql, const std::vector<platform::Variant>& params) {
    return platform::testing::WriteDirect(dir_.File("qor.db"), sql, params);
}

}  // namespace qor::testing
