#include "DemoServer.h"

#include <stdexcept>

#include "EmbeddedServer.h"
#include "QORContext.h"

namespace qor::testing {

using platform::Variant;

namespace {

using platform::testing::kDemoPassword;

TQORContext ContextFromOperator(const platform::OperatorInfo& op) {
    TQORContext context;
    context.SetLoginNodeCode(op.nodeCode);
    context.SetLoginGroupCode(op.groupCode);
    context.SetLoginUserCode(op.userCode);
    context.SetLoginUserLevel(op.userLevel);
    context.SetLoginOwnerCode(op.ownerCode);
    context.ContextEx().SetLoginSubOwnerCode(op.subOwnerCode);
    context.ContextEx().SetSubOwnerCodes(op.subOwnerCodes);
    context.SetWorkingNodeCode(op.nodeCode);
    context.SetWorkingDomainCode(op.nodeCode);
    context.SetLoginUserName(op.userName);
    context.SetLoginGroupName(op.groupName);
    context.SetLoginUserId(op.userId);
    return context;
}

}  // namespace

DemoServer::DemoServer() {
    const std::string file = dir_.File("qor.db");
    platform::testing::CopyDemoDatabase(file);
    server_ = platform::EmbeddedServer::Open(file);
    platform::SetServer(server_);
}

DemoServer::~DemoServer() { platform::SetServer(nullptr); }

void DemoServer::Restart() {
    platform::SetServer(nullptr);
    server_.reset();
    server_ = platform::EmbeddedServer::Open(dir_.File("qor.db"));
    platform::SetServer(server_);
}

int DemoServer::Exec(const std::string& sql, const std::vector<Variant>& params) {
    return platform::testing::WriteDirect(dir_.File("qor.db"), sql, params);
}

std::string DemoServer::ContextOf(const std::string& userCode) {
    const auto op = server_->Login(userCode, kDemoPassword);
    if (!op) throw std::runtime_error("demo login refused for " + userCode);
    return ContextFromOperator(*op).AsString();
}

}  // namespace qor::testing
