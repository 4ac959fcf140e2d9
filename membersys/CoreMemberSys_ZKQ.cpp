/*
 * Holds the member system's package-wide state: a lazily created login context, five global
 * strings with the web-service addresses and settings, cached customer-type and certificate-type
 * tables, and the last agent handed out. _GetMemberSysWSURL fills the address strings from the
 * database. It uses the row for the node, address type and login sub-owner group, and falls back
 * to the node's default row. The type tables fill on first lookup and keep their contents until
 * FinalizeMemberSys_ZKQ clears every cache. The file also holds an owning member-record list, a
 * list of ticket-line pointers, the builder for consume-info post lines, and the agent factory
 * hook.
 */
#include "CoreMemberSys_ZKQ.h"

#include <stdexcept>

#include "CADBPipe.h"
#include "IniFile.h"
#include "MemberSysAgentImpl_ZKQ.h"
#include "MemberUserInfoXmlDM_ZKQ.h"
#include "ProgramDir.h"
#include "StringUtils.h"

namespace qor {

// These five strings are set together by _GetMemberSysWSURL, and they are emptied together when no
// address row matches or when FinalizeMemberSys_ZKQ runs.
std::string _MemberSysSoapURL_ZKQ;
std::string _MemberSysWSDLURL_ZKQ;
std::string _MemberCommercial_ZKQ;
std::string _MemberPassWordKey_ZKQ;
std::string _MemberConnectJexByDB_ZKQ;

namespace {

// Each cache below lives in a function-local static, so it is built on first call rather than
// during static initialisation.
std::unique_ptr<TQORContext>& PackageContext() {
    static std::unique_ptr<TQORContext> context;
    return context;
}

// Kept from the first identity-type query until the package ends.
std::unique_ptr<platform::TCADBPipe>& IdentTypePipe() {
    static std::unique_ptr<platform::TCADBPipe> pipe;
    return pipe;
}

TCustomerTypeInfoArr_ZKQ& CustomerTypes() {
    static TCustomerTypeInfoArr_ZKQ table;
    return table;
}

TCertificateTypeInfoArr_ZKQ& CertificateTypes() {
    static TCertificateTypeInfoArr_ZKQ table;
    return table;
}

// Keeps a shared reference to the last agent from MemberSysAgentIntf, so that agent stays alive
// until the next call or until finalisation.
std::shared_ptr<IMemberSysAgent_ZKQ>& LatestAgent() {
    static std::shared_ptr<IMemberSysAgent_ZKQ> agent;
    return agent;
}

// An empty factory makes MemberSysAgentIntf create the default TMemberSysAgentImpl_ZKQ.
std::function<std::shared_ptr<IMemberSysAgent_ZKQ>()>& AgentFactory() {
    static std::function<std::shared_ptr<IMemberSysAgent_ZKQ>()> factory;
    return factory;
}

// The trailing space matters because each caller appends its where clause straight after this
// text.
constexpr const char* kAddressColumns =
    "select WSDL_ADDR, SOAP_ADDR, COMMERCIAL, PASSWORDKEY, CONNECTJEXBYDB from QOR_SOAPSERVER_ADDRESS ";

}  // namespace

TQORContext& _QORContext() {
    auto& context = PackageContext();
    // The context is created on first use, and a call made after FinalizeMemberSys_ZKQ builds a
    // fresh one.
    if (!context) context = std::make_unique<TQORContext>();
    return *context;
}

void _GetMemberSysWSURL() {
    // Read afresh each time: the file may be changed while the client runs.
    const TIniFile settings(BesideProgram(kMemberSysSettingsFile));
    // When the key is missing, address type "G" is used.
    const std::string addressType = settings.ReadString("WSDLCONFIGURE", "ADDRESSTYPE", "G");

    const TQORContext& context = _QORContext();
    const std::string contextText = context.AsString();
    const std::string& node = context.LoginNodeCode();
    const std::string subOwner = context.ContextEx().GetLoginSubOwnerCode();

    // Uses a new pipe on each call, unlike the certificate query, which keeps its pipe.
    platform::TCADBPipe pipe;
    platform::DataPacket answer =
        pipe.GetData(contextText, std::string(kAddressColumns) + "where NODECODE = ? and ADDRESSTYPE = ? and GROUPCODE = ?",
                     {node, addressType, subOwner});
    // Tries the group-specific row first. For example, if node N has no row for group S, the row
    // marked ISDEFAULT = 'Y' for node N and the same address type is used instead.
    if (answer.rows.empty())
        answer = pipe.GetData(contextText,
                              std::string(kAddressColumns) + "where NODECODE = ? and ADDRESSTYPE = ? and ISDEFAULT = 'Y'",
                              {node, addressType});

    // All five values are cleared so that addresses from an earlier call cannot outlive a failed
    // lookup.
    if (answer.rows.empty()) {
        _MemberSysWSDLURL_ZKQ.clear();
        _MemberSysSoapURL_ZKQ.clear();
        _MemberCommercial_ZKQ.clear();
        _MemberPassWordKey_ZKQ.clear();
        _MemberConnectJexByDB_ZKQ.clear();
        return;
    }
    // Only the first row is read, and neither query has an order by.
    const platform::PacketRow& row = answer.rows.front();
    // Read every column before storing any, so a missing one changes nothing.
    std::string wsdl = PacketCellText(answer, row, "WSDL_ADDR");
    std::string soap = PacketCellText(answer, row, "SOAP_ADDR");
    // The two URLs are stored as read, while the three setting columns are trimmed.
    std::string commercial = Trim(PacketCellText(answer, row, "COMMERCIAL"));
    std::string key = Trim(PacketCellText(answer, row, "PASSWORDKEY"));
    std::string mode = Trim(PacketCellText(answer, row, "CONNECTJEXBYDB"));
    _MemberSysWSDLURL_ZKQ = std::move(wsdl);
    _MemberSysSoapURL_ZKQ = std::move(soap);
    _MemberCommercial_ZKQ = std::move(commercial);
    _MemberPassWordKey_ZKQ = std::move(key);
    _MemberConnectJexByDB_ZKQ = std::move(mode);
}

const TCustomerTypeInfoArr_ZKQ& _GetCustomerTypeInfoArr_ZKQ() {
    auto& table = CustomerTypes();
    // The three fixed entries are put back if the table is empty, including after finalisation.
    if (table.empty()) table = {{"1", "会员"}, {"2", "用户"}, {"3", "普通购票者"}};
    return table;
}

const TCertificateTypeInfoArr_ZKQ& _GetCertificateTypeInfoArr_ZKQ() {
    auto& table = CertificateTypes();
    // An empty result leaves the table empty, so the next call queries the database again.
    if (!table.empty()) return table;
    auto& pipe = IdentTypePipe();
    // The pipe is created once and kept until FinalizeMemberSys_ZKQ resets it.
    if (!pipe) pipe = std::make_unique<platform::TCADBPipe>();
    const TQORContext& context = _QORContext();
    const platform::DataPacket answer = pipe->GetData(
        context.AsString(),
        "select IDENTTYPEID, IDENTTYPENAME, CERTIFICATETYPE from QOR_MEMBER_IDENTTYPE where NODECODE = ? "
        "order by IDENTTYPEID",
        {context.LoginNodeCode()});
    TCertificateTypeInfoArr_ZKQ loaded;
    for (const auto& row : answer.rows) {
        // IDENTTYPEID only sets the order; the entry's code comes from CERTIFICATETYPE.
        TCertificateTypeInfoRecord_ZKQ entry;
        entry.code = PacketCellText(answer, row, "CERTIFICATETYPE");
        entry.displayName = PacketCellText(answer, row, "IDENTTYPENAME");
        loaded.push_back(std::move(entry));
    }
    table = std::move(loaded);
    return table;
}

// Returns the first entry whose code matches exactly, or an empty string for an unknown code.
std::string GetCustomerTypeDisplayName(const std::string& code) {
    for (const auto& entry : _GetCustomerTypeInfoArr_ZKQ())
        if (entry.code == code) return entry.displayName;
    return {};
}

// This can trigger the database load on its first call.
std::string GetCertificateTypeDisplayName(const std::string& code) {
    for (const auto& entry : _GetCertificateTypeInfoArr_ZKQ())
        if (entry.code == code) return entry.displayName;
    return {};
}

std::string GetIsValidMemberTypeValue_ZKQ(bool flag) { return flag ? "1" : "0"; }

// Only the exact text "1" counts as true, so " 1" or "true" gives false.
bool GetIsValidMemberType_ZKQ(const std::string& text) { return text == "1"; }

// Clears every cache so the next lookup reloads. An agent is released here only if no caller still
// holds it.
void FinalizeMemberSys_ZKQ() {
    PackageContext().reset();
    LatestAgent().reset();
    IdentTypePipe().reset();
    CustomerTypes().clear();
    CertificateTypes().clear();
    _MemberSysSoapURL_ZKQ.clear();
    _MemberSysWSDLURL_ZKQ.clear();
    _MemberCommercial_ZKQ.clear();
    _MemberPassWordKey_ZKQ.clear();
    _MemberConnectJexByDB_ZKQ.clear();
}

// --- records and lists ---------------------------------------------------------

int TMemberUserInfoList_ZKQ::Add(std::unique_ptr<TMemberUserInfoRecord_ZKQ> item) {
    items_.push_back(std::move(item));
    // Returns the new item's position; on a list of three it returns 3. A null item is stored as
    // it is.
    return Count() - 1;
}

void TMemberUserInfoList_ZKQ::Insert(int index, std::unique_ptr<TMemberUserInfoRecord_ZKQ> item) {
    // An index equal to Count() is allowed and appends to the end.
    if (index < 0 || index > Count()) throw std::out_of_range("TMemberUserInfoList_ZKQ: index out of bounds");
    items_.insert(items_.begin() + index, std::move(item));
}

TMemberUserInfoRecord_ZKQ& TMemberUserInfoList_ZKQ::GetItems(int index) const {
    // Also throws when the slot holds null, which Add, Insert or SetItems can put there.
    if (index < 0 || index >= Count() || !items_[static_cast<std::size_t>(index)])
        throw std::out_of_range("TMemberUserInfoList_ZKQ: index out of bounds");
    return *items_[static_cast<std::size_t>(index)];
}

void TMemberUserInfoList_ZKQ::SetItems(int index, std::unique_ptr<TMemberUserInfoRecord_ZKQ> item) {
    if (index < 0 || index >= Count()) throw std::out_of_range("TMemberUserInfoList_ZKQ: index out of bounds");
    // The record that was in the slot before is destroyed.
    items_[static_cast<std::size_t>(index)] = std::move(item);
}

TMemberUserInfoRecord_ZKQ* TMemberUserInfoList_ZKQ::First() const {
    // Returns null for an empty list, and also when the first slot itself is null.
    return items_.empty() ? nullptr : items_.front().get();
}

TMemberUserInfoRecord_ZKQ* TMemberUserInfoList_ZKQ::Last() const {
    return items_.empty() ? nullptr : items_.back().get();
}

int TMemberUserInfoList_ZKQ::IndexOf(const TMemberUserInfoRecord_ZKQ* item) const {
    // Matches by pointer identity, not by content, and returns -1 when the item is absent.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

int TMemberUserInfoList_ZKQ::Remove(const TMemberUserInfoRecord_ZKQ* item) {
    const int index = IndexOf(item);
    // The record is destroyed. The return value is -1 when the item was not in the list.
    if (index >= 0) Delete(index);
    return index;
}

void TMemberUserInfoList_ZKQ::Delete(int index) {
    if (index < 0 || index >= Count()) throw std::out_of_range("TMemberUserInfoList_ZKQ: index out of bounds");
    items_.erase(items_.begin() + index);
}

std::unique_ptr<TMemberUserInfoRecord_ZKQ> TMemberUserInfoList_ZKQ::Extract(const TMemberUserInfoRecord_ZKQ* item) {
    const int index = IndexOf(item);
    if (index < 0) return nullptr;
    // Unlike Remove, ownership goes back to the caller and the record is not destroyed.
    auto taken = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    return taken;
}

void TMemberUserInfoList_ZKQ::Clear() { items_.clear(); }

int TMemberUserInfoList_ZKQ::Find(const std::string& memberID) const {
    // Null slots are skipped, and the first match wins.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] && items_[i]->memberID == memberID) return static_cast<int>(i);
    return -1;
}

// Copies these eighteen fields one by one from source to target.
void TMemberUserInfoList_ZKQ::CopyListItem(const TMemberUserInfoRecord_ZKQ& source, TMemberUserInfoRecord_ZKQ& target) {
    target.memberID = source.memberID;
    target.memberNum = source.memberNum;
    target.memberValid = source.memberValid;
    target.memberName = source.memberName;
    target.memberType = source.memberType;
    target.memberTypeName = source.memberTypeName;
    target.cardType = source.cardType;
    target.cardTypeName = source.cardTypeName;
    target.certificate = source.certificate;
    target.certificateNum = source.certificateNum;
    target.phoneNum = source.phoneNum;
    target.mobileNum = source.mobileNum;
    target.address = source.address;
    target.email = source.email;
    target.memberBalance = source.memberBalance;
    target.isFeesMember = source.isFeesMember;
    target.points = source.points;
    target.cardStatus = source.cardStatus;
}

int TTicketInfoRecordList_MXLW::Add(TTicketInfoRecord_MXLW* line) {
    // The pointer is stored as it is, and null is accepted.
    lines_.push_back(line);
    return Count() - 1;
}

// Returns the first non-null line with that price level, or -1.
int TTicketInfoRecordList_MXLW::Find(const std::string& priceLevel) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i] && lines_[i]->PriceLevel == priceLevel) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> ConsumeInfoPostLines(const TMemberInfoRecord_MXLW& r, std::int64_t unixTime) {
    // Joins one field of every ticket line with "|". A null line adds an empty segment but keeps
    // its separator, so prices 10, null and 30 give "10||30".
    auto joined = [&r](std::string TTicketInfoRecord_MXLW::*member) {
        std::string text;
        for (int i = 0; i < r.TicketList.Count(); ++i) {
            if (i > 0) text += "|";
            if (const TTicketInfoRecord_MXLW* line = r.TicketList.Items(i)) text += line->*member;
        }
        return text;
    };
    // sbs_id and store_id are sent empty, order_number repeats MC_OrderCode, and t carries the
    // given unix time.
    return {
        "sbs_id=",
        "store_id=",
        "order_number=" + r.MC_OrderCode,
        "MC_Time=" + r.MC_Time,
        "MC_PriceSum=" + r.MC_PriceSum,
        "MC_Cost=" + r.MC_Cost,
        "MC_CostType=" + r.MC_CostType,
        "MC_MemberID=" + r.MC_MemberID,
        "MC_Discount=" + r.MC_Discount,
        "MC_bPost=" + r.MC_bPost,
        "MC_Address=" + r.MC_Address,
        "MC_UserName=" + r.MC_UserName,
        "MC_PhoneNumber=" + r.MC_PhoneNumber,
        "MC_PostMemo=" + r.MC_PostMemo,
        "MC_Creater=" + r.MC_Creater,
        "MC_WareCode=" + r.MC_WareCode,
        "MC_WareName=" + r.MC_WareName,
        "MC_WareTime=" + r.MC_WareTime,
        "MC_PlaceName=" + r.MC_PlaceName,
        "MC_OrderCode=" + r.MC_OrderCode,
        "MC_OrderSource=" + r.MC_OrderSource,
        "MC_SaleClassName=" + r.MC_SaleClassName,
        "MC_InvoiceHead=" + r.MC_InvoiceHead,
        "MC_Isonecard=" + r.MC_Isonecard,
        "MC_Group=" + r.MC_Group,
        "MC_ProduceGroup=" + r.MC_ProduceGroup,
        "CL_PriceLevel=" + joined(&TTicketInfoRecord_MXLW::PriceLevel),
        "CL_WarePrice=" + joined(&TTicketInfoRecord_MXLW::WarePrice),
        "CL_WareNum=" + joined(&TTicketInfoRecord_MXLW::WareNum),
        "CL_CostSum=" + joined(&TTicketInfoRecord_MXLW::CostSum),
        "t=" + std::to_string(unixTime),
    };
}

// --- the agent -----------------------------------------------------------------

std::shared_ptr<IMemberSysAgent_ZKQ> MemberSysAgentIntf() {
    const auto& factory = AgentFactory();
    // Uses the installed factory if there is one, otherwise the default implementation.
    auto agent = factory ? factory() : std::make_shared<TMemberSysAgentImpl_ZKQ>();
    // Replacing the kept one releases the agent it held before.
    LatestAgent() = agent;
    return agent;
}

void SetMemberSysAgentFactory(std::function<std::shared_ptr<IMemberSysAgent_ZKQ>()> factory) {
    // Passing an empty function restores the default agent.
    AgentFactory() = std::move(factory);
}

}  // namespace qor
