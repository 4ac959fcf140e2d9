#pragma once
// The member back end on the embedded server, IMemberAccountServer: member
// search within the operator's ticket centre, and the consumption posted for
// a member order.

#include <memory>
#include <string>

#include "MemberAccountProtocol.h"
#include "ServerSession.h"

namespace qor::platform {

class MemberAccountService : public IMemberAccountServer {
public:
    explicit MemberAccountService(std::shared_ptr<ServerSession> session) : session_(std::move(session)) {}

    DataPacket GetUserInfo(const std::string& context, const std::string& memberId, const std::string& cardNo,
                           const std::string& name, const std::string& certificateType,
                           const std::string& certificateNum, const std::string& tel, const std::string& mobile,
                           const std::string& subOwnerCode) override;
    int ComsumeInfoPost(const DataPacket& orderData, const std::string& consumeText,
                        const std::string& context) override;
    int ComsumeInfoPost_OrderHandle(const std::string& context, const std::string& orderCode,
                                    const std::string& consumeText) override;

private:
    // Stores the consumption of an accounted member order of the operator's node; 1 = stored.
    int PostConsumption(const std::string& context, const std::string& orderCode, const std::string& consumeText,
                        const char* source);

    std::shared_ptr<ServerSession> session_;
    SqliteDatabase& db_ = session_->Db();
};

}  // namespace qor::platform
