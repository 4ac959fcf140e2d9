/*
 * Every member call first asks SharedMemberAccountServer for the shared connection as a member
 * server, then forwards its arguments unchanged. No state is kept between calls, so a connection
 * without member operations fails each call with ServerError.
 */
#include "CAMemberAccount.h"

namespace qor::platform {

std::shared_ptr<IMemberAccountServer> SharedMemberAccountServer() {
    // dynamic_pointer_cast yields null when the connection's type does not derive from
    // IMemberAccountServer; a non-null result shares ownership with the connection.
    auto server = std::dynamic_pointer_cast<IMemberAccountServer>(SharedServer());
    if (!server) throw ServerError("the application server offers no member operations");
    return server;
}

DataPacket TCAMemberAccount::GetUserInfo(const std::string& context, const std::string& memberId,
                                         const std::string& cardNo, const std::string& name,
                                         const std::string& certificateType, const std::string& certificateNum,
                                         const std::string& tel, const std::string& mobile,
                                         const std::string& subOwnerCode) {
    return SharedMemberAccountServer()->GetUserInfo(context, memberId, cardNo, name, certificateType, certificateNum,
                                                    tel, mobile, subOwnerCode);
}

int TCAMemberAccount::ComsumeInfoPost(const DataPacket& orderData, const std::string& consumeText,
                                      const std::string& context) {
    // Unlike the other two calls, this one takes the context last, matching the order of the
    // server method's parameters.
    return SharedMemberAccountServer()->ComsumeInfoPost(orderData, consumeText, context);
}

int TCAMemberAccount::ComsumeInfoPost_OrderHandle(const std::string& context, const std::string& orderCode,
                                                  const std::string& consumeText) {
    return SharedMemberAccountServer()->ComsumeInfoPost_OrderHandle(context, orderCode, consumeText);
}

}  // namespace qor::platform
