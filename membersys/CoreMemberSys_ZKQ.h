#pragma once
// The member system: its own operator context, the member-service settings,
// the records and lists it hands out, and the agent through which the box
// office and order handling find members and post member consumption.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DataPacket.h"
#include "QORContext.h"

namespace qor {

using platform::DataPacket;

// --- settings and lookup tables ------------------------------------------------

inline constexpr const char* kMemberSysSettingsFile = "QORZKQCLIENT.LIC";

// Filled by _GetMemberSysWSURL; empty until then and after the package ends.
extern std::string _MemberSysSoapURL_ZKQ;
extern std::string _MemberSysWSDLURL_ZKQ;
extern std::string _MemberCommercial_ZKQ;
extern std::string _MemberPassWordKey_ZKQ;  // a secret: never logged or shown
extern std::string _MemberConnectJexByDB_ZKQ;

// The member system's own context (made on first use).
TQORContext& _QORContext();

// Loads the five values above for the login node and sub-owner of _QORContext().
void _GetMemberSysWSURL();

struct TCustomerTypeInfoRecord_ZKQ {
    std::string code;
    std::string displayName;
};
using TCustomerTypeInfoArr_ZKQ = std::vector<TCustomerTypeInfoRecord_ZKQ>;

struct TCertificateTypeInfoRecord_ZKQ {
    std::string code;
    std::string displayName;
    std::int32_t value = 0;  // nothing fills or reads it
};
using TCertificateTypeInfoArr_ZKQ = std::vector<TCertificateTypeInfoRecord_ZKQ>;

const TCustomerTypeInfoArr_ZKQ& _GetCustomerTypeInfoArr_ZKQ();
// Loaded from the server on the first call that finds the table empty.
const TCertificateTypeInfoArr_ZKQ& _GetCertificateTypeInfoArr_ZKQ();
std::string GetCustomerTypeDisplayName(const std::string& code);
std::string GetCertificateTypeDisplayName(const std::string& code);
std::string GetIsValidMemberTypeValue_ZKQ(bool flag);
bool GetIsValidMemberType_ZKQ(const std::string& text);

// Package unload: frees the context and the kept pipe, releases the latest
// agent, empties both tables and clears the five values.
void FinalizeMemberSys_ZKQ();

// --- records and lists ---------------------------------------------------------

struct TQueryUserInfoConditionRecord_ZKQ {
    std::string memberID;
    std::string memberNum;
    std::string memberName;
    TCertificateTypeInfoRecord_ZKQ certificate;  // only its code is used
    std::string certificateNum;
    std::string phoneNum;
    std::string mobileNum;
    std::string password;  // mode "H" only
    // Not-given flags, one per criterion above: true sends the criterion empty.
    bool memberIDNull = false;
    bool memberNumNull = false;
    bool memberNameNull = false;
    bool certificateNull = false;
    bool certificateNumNull = false;
    bool phoneNumNull = false;
    bool mobileNumNull = false;
    bool passwordNull = false;
    std::string spare;
};

struct TMemberUserInfoRecord_ZKQ {
    std::string memberID;
    std::string spare;
    std::string memberNum;
    bool memberValid = false;
    std::string memberName;
    std::string memberType;
    std::string memberTypeName;
    std::string cardType;
    std::string cardTypeName;
    TCertificateTypeInfoRecord_ZKQ certificate;
    std::string certificateNum;
    std::string phoneNum;
    std::string mobileNum;
    std::string address;
    std::string email;
    std::string memberBalance;
    std::string isFeesMember;  // "Y" stored-value member, "N" not
    std::string points;
    std::string groupCode;
    std::string payPassword;  // a hash as the back end delivers it: never shown
    bool isOneCard = false;
    std::string consumePoints;
    std::string consumeMoney;
    std::string cardStatus;
};

// Owns its records.
class TMemberUserInfoList_ZKQ {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    int Add(std::unique_ptr<TMemberUserInfoRecord_ZKQ> item);
    void Insert(int index, std::unique_ptr<TMemberUserInfoRecord_ZKQ> item);
    TMemberUserInfoRecord_ZKQ& GetItems(int index) const;  // std::out_of_range past the end
    void SetItems(int index, std::unique_ptr<TMemberUserInfoRecord_ZKQ> item);
    TMemberUserInfoRecord_ZKQ* First() const;  // nullptr when empty
    TMemberUserInfoRecord_ZKQ* Last() const;
    int IndexOf(const TMemberUserInfoRecord_ZKQ* item) const;
    int Remove(const TMemberUserInfoRecord_ZKQ* item);  // disposes it; its former index or -1
    void Delete(int index);
    std::unique_ptr<TMemberUserInfoRecord_ZKQ> Extract(const TMemberUserInfoRecord_ZKQ* item);
    void Clear();
    int Find(const std::string& memberID) const;
    std::string GetAsString() const { return {}; }
    // Copies the member fields (not spare, groupCode, payPassword, isOneCard,
    // consumePoints, consumeMoney) of source into target.
    static void CopyListItem(const TMemberUserInfoRecord_ZKQ& source, TMemberUserInfoRecord_ZKQ& target);

private:
    std::vector<std::unique_ptr<TMemberUserInfoRecord_ZKQ>> items_;
};

struct TTicketInfoRecord_MXLW {
    std::string PriceLevel;
    std::string WarePrice;
    std::string WareNum;
    std::string CostSum;
};

// Holds lines without owning them.
class TTicketInfoRecordList_MXLW {
public:
    int Add(TTicketInfoRecord_MXLW* line);
    int Find(const std::string& priceLevel) const;
    int Count() const { return static_cast<int>(lines_.size()); }
    TTicketInfoRecord_MXLW* Items(int index) const { return lines_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<TTicketInfoRecord_MXLW*> lines_;
};

struct TMemberInfoRecord_MXLW {
    std::string MC_Time, MC_PriceSum, MC_Cost, MC_CostType, MC_MemberID, MC_Discount, MC_bPost, MC_Address,
        MC_UserName, MC_PhoneNumber, MC_PostMemo, MC_Creater, MC_WareCode, MC_WareName, MC_WareTime, MC_PlaceName,
        MC_OrderCode, MC_OrderSource, MC_SaleClassName, MC_InvoiceHead, MC_Isonecard, MC_Group, MC_ProduceGroup;
    TTicketInfoRecordList_MXLW TicketList;
};

// The consumption as the loyalty service's form post takes it ("key=value"
// lines, the price lines joined by "|"); `unixTime` is the post's time stamp.
// The terminal's two id lines come first and empty: the agent fills them in.
std::vector<std::string> ConsumeInfoPostLines(const TMemberInfoRecord_MXLW& consume, std::int64_t unixTime);

// --- the agent -----------------------------------------------------------------

class IXMLDataType;  // reply document of the member SOAP service

class IMemberSysAgent_ZKQ {
public:
    static constexpr const char* IID = "{753400C6-4D51-469C-9928-5509FCBC181F}";
    virtual ~IMemberSysAgent_ZKQ() = default;

    // Mode "Y", "N" or "H" (exact text); any other mode gives an empty list.
    virtual std::unique_ptr<TMemberUserInfoList_ZKQ> GetUserInfo(const TQueryUserInfoConditionRecord_ZKQ& criteria,
                                                                 const std::string& mode) = 0;
    virtual std::shared_ptr<IXMLDataType> GetSurplus(const std::string& cardNo) = 0;
    virtual std::shared_ptr<IXMLDataType> getSurplusByImage(const std::string& cardNo) = 0;
    virtual std::shared_ptr<IXMLDataType> getMemberInfo(const std::string& cardNo) = 0;
    virtual bool ComsumeInfoPost(TMemberInfoRecord_MXLW& consume, bool DoPost, bool DoPrint) = 0;
    virtual bool ComsumeInfoPost_ByServer_OrderHandle(const std::string& orderCode, const std::string& consumeText,
                                                      bool DoPost, bool DoPrint) = 0;
    virtual bool ComsumeInfoPost_ByServer(const DataPacket& orderData, const std::string& consumeText, bool DoPost,
                                          bool DoPrint) = 0;
    // The reply text when confirmed, else empty text; the list keeps its two replaced lines.
    virtual std::string ComsumeInfoPost_ByKVR(std::vector<std::string>& lines, const std::string& methodName,
                                              bool DoPost, bool DoPrint) = 0;
    virtual std::string Hello(const std::string& text) = 0;
    virtual bool CheckConsumeMoney(const std::string& OrderCode, const std::string& MemberID,
                                   const std::string& OperatedBy, const std::string& LastTicketCode) = 0;
    // Empty packet on failure.
    virtual DataPacket getMemberBalanceReport(const std::string& GroupCode, const std::string& UserCode,
                                              const std::string& BeginTime, const std::string& EndTime) = 0;
};

// A new agent for every call; the package keeps the latest one alive.
std::shared_ptr<IMemberSysAgent_ZKQ> MemberSysAgentIntf();

// Tests put their own agents behind MemberSysAgentIntf; an empty function
// puts the real one back.
void SetMemberSysAgentFactory(std::function<std::shared_ptr<IMemberSysAgent_ZKQ>()> factory);

}  // namespace qor
