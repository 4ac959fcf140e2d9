#pragma once
// The member-system agent: member search by connection mode, balance
// queries and the balance report over the SOAP service, and the consumption
// posts of the three back ends.

#include <memory>
#include <string>
#include <vector>

#include "CoreMemberSys_ZKQ.h"

namespace qor {

class IKalvimor_ZKQ;
class TMemberSysSoapAgent_ZKQ;
class TMemberUserInfoXmlDM_ZKQ;

inline constexpr const char* kMemberPostFailedText = "会员购票信息保存失败!，请与管理员联系";
inline constexpr const char* kMemberCheckFailedText = "会员校验失败，请与管理员联系";
inline constexpr const char* kMemberBalanceReportFailedText = "会员储入信息查询失败!，请与管理员联系";
// The loyalty service's code of success.
inline constexpr const char* kKalvimorSuccessCode = "A00006";

class TMemberSysAgentImpl_ZKQ final : public IMemberSysAgent_ZKQ {
public:
    // Makes, in this order, the SOAP holder (which runs the address lookup),
    // the member data module and a loyalty client.
    TMemberSysAgentImpl_ZKQ();
    ~TMemberSysAgentImpl_ZKQ() override;

    std::unique_ptr<TMemberUserInfoList_ZKQ> GetUserInfo(const TQueryUserInfoConditionRecord_ZKQ& criteria,
                                                         const std::string& mode) override;
    std::shared_ptr<IXMLDataType> GetSurplus(const std::string& cardNo) override;
    std::shared_ptr<IXMLDataType> getSurplusByImage(const std::string& cardNo) override;
    std::shared_ptr<IXMLDataType> getMemberInfo(const std::string& cardNo) override;
    bool ComsumeInfoPost(TMemberInfoRecord_MXLW& consume, bool DoPost, bool DoPrint) override;
    bool ComsumeInfoPost_ByServer_OrderHandle(const std::string& orderCode, const std::string& consumeText,
                                              bool DoPost, bool DoPrint) override;
    bool ComsumeInfoPost_ByServer(const DataPacket& orderData, const std::string& consumeText, bool DoPost,
                                  bool DoPrint) override;
    std::string ComsumeInfoPost_ByKVR(std::vector<std::string>& lines, const std::string& methodName, bool DoPost,
                                      bool DoPrint) override;
    std::string Hello(const std::string& text) override;
    bool CheckConsumeMoney(const std::string& OrderCode, const std::string& MemberID, const std::string& OperatedBy,
                           const std::string& LastTicketCode) override;
    DataPacket getMemberBalanceReport(const std::string& GroupCode, const std::string& UserCode,
                                      const std::string& BeginTime, const std::string& EndTime) override;

    // Starts the receipt program; the text is not used.
    void PrintComsumeInfo(const std::string& text);

    // The address the agent's SOAP proxy was pointed at when it was made.
    const std::string& SoapAddress() const;

private:
    std::unique_ptr<TMemberSysSoapAgent_ZKQ> soap_;
    std::unique_ptr<TMemberUserInfoXmlDM_ZKQ> dataModule_;
    std::unique_ptr<IKalvimor_ZKQ> kalvimor_;
};

}  // namespace qor
