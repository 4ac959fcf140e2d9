#include "DialogsTestSupport.h"

#include <stdexcept>

#include "EmbeddedServer.h"
#include "QORContext.h"
#include "Sqlite.h"
#include <sqlite3.h>

namespace qor::testing {

DialogsDemoServer::DialogsDemoServer() {
    const std::string file = dir_.File("qor.db");
    platform::testing::CopyDemoDatabase(file);
    server_ = platform::EmbeddedServer::Open(file);
    platform::SetServer(server_);
}

DialogsDemoServer::~DialogsDemoServer() { platform::SetServer(nullptr); }

std::string DialogsDemoServer::ContextOf(const std::string& userCode) {
    const auto op = server_->Login(userCode, platform::testing::kDemoPassword);
    if (!op) throw std::runtime_error("demo login refused for " + userCode);
    TQORContext context;
    context.SetLoginNodeCode(op->nodeCode);
    context.SetLoginGroupCode(op->groupCode);
    context.SetLoginUserCode(op->userCode);
    context.SetLoginUserLevel(op->userLevel);
    context.SetLoginOwnerCode(op->ownerCode);
    context.ContextEx().SetLoginSubOwnerCode(op->subOwnerCode);
    context.ContextEx().SetSubOwnerCodes(op->subOwnerCodes);
    context.SetWorkingNodeCode(op->nodeCode);
    context.SetWorkingDomainCode(op->nodeCode);
    context.SetLoginUserName(op->userName);
    context.SetLoginGroupName(op->groupName);
    context.SetLoginUserId(op->userId);
    return context.AsString();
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
