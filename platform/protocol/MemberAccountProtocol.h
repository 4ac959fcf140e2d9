#pragma once
// The member system's server operations, IMemberAccountServer: member look-up
// and member consumption records, which the process's connection offers
// beside IServerConnection.

#include <string>

#include "DataPacket.h"

namespace qor::platform {

class IMemberAccountServer {
public:
    virtual ~IMemberAccountServer() = default;

    // Members matching every criterion that is not empty (an all-empty search
    // finds nobody). Columns: MEMBER_ID, MEMBER_CARD_NO, STATUS, FULL_NAME,
    // MEMBER_CLASS_ID, MEMBER_CLASS_NAME, MEMBER_CARD_CLASS_ID,
    // MEMBER_CARD_CLASS_NAME, Certificate_Type, id_no, tel_no, mobile_no,
    // contact_address, register_email, balance, recharge_rate, Points,
    // group_code, pay_password, is_one_card, pointsrewardrate, consume_money,
    // cardstatus.
    virtual DataPacket GetUserInfo(const std::string& context, const std::string& memberId,
                                   const std::string& cardNo, const std::string& name,
                                   const std::string& certificateType, const std::string& certificateNum,
                                   const std::string& tel, const std::string& mobile,
                                   const std::string& subOwnerCode) = 0;
    // Stores a member consumption of the box office: the order packet and the
    // consumption text (MC_ name=value lines). 1 = stored.
    virtual int ComsumeInfoPost(const DataPacket& orderData, const std::string& consumeText,
                                const std::string& context) = 0;
    // The same for order handling, which names the order by its code. 1 = stored.
    virtual int ComsumeInfoPost_OrderHandle(const std::string& context, const std::string& orderCode,
                                            const std::string& consumeText) = 0;
};

}  // namespace qor::platform
