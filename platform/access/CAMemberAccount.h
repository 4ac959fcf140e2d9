#pragma once
// Client-access class of the member system's application-server back end:
// member look-up and member consumption records. Forwards to the process's
// server connection, which offers IMemberAccountServer beside IServerConnection.

#include <memory>
#include <string>

#include "DataPacket.h"
#include "MemberAccountProtocol.h"
#include "ServerConnection.h"

namespace qor::platform {

// The process's connection as a member server; ServerError when it offers none.
std::shared_ptr<IMemberAccountServer> SharedMemberAccountServer();

class TCAMemberAccount {
public:
    TCAMemberAccount() = default;

    DataPacket GetUserInfo(const std::string& context, const std::string& memberId, const std::string& cardNo,
                           const std::string& name, const std::string& certificateType,
                           const std::string& certificateNum, const std::string& tel, const std::string& mobile,
                           const std::string& subOwnerCode);
    int ComsumeInfoPost(const DataPacket& orderData, const std::string& consumeText, const std::string& context);
    int ComsumeInfoPost_OrderHandle(const std::string& context, const std::string& orderCode,
                                    const std::string& consumeText);
};

}  // namespace qor::platform
