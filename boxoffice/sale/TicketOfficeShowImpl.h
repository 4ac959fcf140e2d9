#pragma once
// The box office's business object: one per main form, kept in the global
// TicketOfficeShowImpl. It holds the operator context and the state a sale
// passes from step to step, and every read the box office makes of the
// application server goes through it. Each wrapper creates its client-access
// object for the one call and lets a failure of the call pass to the caller.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CoreMemberSys_ZKQ.h"
#include "DataPacket.h"
#include "QORClientDataSet.h"
#include "QORContext.h"
#include "VirtualStringTree.h"

namespace qor {

namespace platform {
class IGroupMaxSaleMoney;
}

// The twelve real price levels, in the order every per-level text uses.
inline constexpr std::array<std::string_view, 12> FPriceLevel = {"A", "B", "C", "D", "E", "F",
                                                                 "G", "H", "J", "K", "M", "N"};

inline constexpr const char* kNoSaleClassText = "没有合适的销售政策出票！";
inline constexpr const char* kMaxSaleMoneyText = "不能售票，原因如下：销售金额不能超过销售点最高售票金额！";

inline constexpr const char* kEmptyMemberSearchText = "请输入查询内容！";
inline constexpr const char* kMemberSearchFailedText = "无法查询会员，请与管理员联系！";
inline constexpr const char* kNoSuchMemberText = "无该会员或者用户";

// The member card's pay mode, and the refusals of a member-card payment.
namespace member_pay {
inline constexpr const char* kMemberCardPayMode = "M";
inline constexpr const char* kMemberCardAloneText = "若使用会员卡支付，不能选择多支付方式！";
inline constexpr const char* kNotStoredValueText = "不是有效的储值会员，请选择其它的支付方式！";
inline constexpr const char* kWrongCardText = "卡号不正确";
inline constexpr const char* kWrongPasswordText = "密码不正确";
inline constexpr const char* kLowBalanceText = "会员卡中余额不足本次扣款，会员请充值。";
}  // namespace member_pay

// The record behind each row of a member list; the dialogs read it when the
// clerk picks a row.
struct TMemberInfoNodeData {
    std::string Name;
    std::string MemberID;
    std::string CertificateTypeName;
    std::string CardNo;
    std::string CertificateNum;
    std::string Phone;
    std::string Mobile;
    std::string Address;
    bool IsValid = false;
    std::string MemberClassID;
    std::string MemberClassName;
    std::string CardClassID;
    std::string CardClassName;
    double Balance = 0;  // 0 when the back end's text is not a number
    bool IsFeesMember = false;
    std::string Points;
    std::string ConsumePoints;
    std::string ConsumeMoney;
    bool IsOneCard = false;
    std::string PayPassword;  // never shown
    std::string GroupCode;
    std::string CardStatus;
};

// What a member consumption posted through the application server names.
struct TServerConsumeValues {
    int memberId = -1;
    std::string creator, wareName, wareTime, placeName, saleClassName, costType, productGroup;
};
// The fourteen MC_ lines of that post, each followed by CR LF.
std::string ServerConsumeText(const TServerConsumeValues& values);

// The error text of a settlement result other than 1; "" where the server
// gives no reason.
std::string SaleAccountErrorText(int result);
// The same for the cart's settlement, whose table differs at 7, 14, 15 and 16.
std::string BatchAccountErrorText(int result);

class TTicketOfficeShowImpl {
public:
    TTicketOfficeShowImpl();
    ~TTicketOfficeShowImpl();
    TTicketOfficeShowImpl(const TTicketOfficeShowImpl&) = delete;
    TTicketOfficeShowImpl& operator=(const TTicketOfficeShowImpl&) = delete;

    void SetContext(const std::string& text) { ContextText_ = text; }
    void SetOrderCode(const std::string& code) { OrderCode_ = code; }
    void SetBatchCode(const std::string& code) { BatchCode_ = code; }
    void SetSaleClassCodeStr(const std::string& text) { SaleClassCodeStr_ = text; }

    const std::string& ContextText() const { return ContextText_; }
    const std::string& OrderCode() const { return OrderCode_; }
    const std::string& BatchCode() const { return BatchCode_; }
    bool VenueReserveOnly() const { return VenueReserveOnly_; }
    const std::string& SaleClassCodeStr() const { return SaleClassCodeStr_; }
    // name=value lines of the latest eligibility test.
    std::vector<std::string>& SaleClassApplyList() { return *SaleClassApplyList_; }
    TQORClientDataSet& OrderData() { return *OrderData_; }
    TQORClientDataSet& TicketInfoData() { return *TicketInfoData_; }

    // --- reads of the ticket-office access class ----------------------------
    // The seats of one section; the server takes the section before the product.
    platform::DataPacket RefreshSeat(const std::string& SectionCode, const std::string& ProductCode);
    // The sale classes with their nested privilege and level rows, into `dataSet`;
    // `secondDataSet` is not touched.
    void GetSaleClassAndPrivileges(const std::string& ProductCode, platform::TClientDataSet& dataSet,
                                   platform::TClientDataSet& secondDataSet);

    // --- prices, sections, faces --------------------------------------------
    platform::DataPacket GetPrice(const std::string& ProductCode);
    platform::DataPacket GetSection(const std::string& ProductCode, const std::string& SectionCode);
    platform::DataPacket GetTicketFace(const std::string& ProductCode);

    // --- reads through the SQL pipe -----------------------------------------
    // The group's reserve privileges of the performance (ReserveCode used).
    platform::DataPacket GetReservePrivilegeData(const std::string& ProductCode, const std::string& GroupCode);
    // IDENTTYPEID, IDENTTYPENAME, CERTIFICATETYPE into `dataSet`.
    void GetIDTypeBriefData(platform::TClientDataSet& dataSet);
    // The pay modes offered at the box office.
    platform::DataPacket GetPayModeData();

    // --- eligibility of the selection -------------------------------------
    // `LevelCounts`: one line level=count for each of FPriceLevel. Fills
    // SaleClassApplyList with class=0 and class=3 lines in the order of
    // `SaleClassSet`; `LevelSet` and `PrivilegeSet` are its nested terms and
    // privileges. False, after a prompt, when no class is eligible.
    bool SaleClassApply(const std::string& LevelCounts, platform::TClientDataSet& SaleClassSet,
                        platform::TClientDataSet& LevelSet, platform::TClientDataSet& PrivilegeSet);

    // --- before the order exists --------------------------------------------
    // True (after a prompt) when the ceiling refuses this many tickets.
    bool MoreThanMaxSaleNum(int SeatCount, const std::string& ProductCode);
    // 0 no venue-reserve seat, 1 venue-reserve seats only, 2 mixed.
    int ComfirmPlaceReserve(const platform::DataPacket& SeatDelta);
    // Locks the delta's seats into a new order, kept in OrderData; false when
    // the server created none (OrderCode is then left as it was).
    bool CreateOrderAndBooking(bool IsBook, const std::string& ProductCode, const std::string& SectionCode,
                               int SeatCount, const platform::DataPacket& SeatDelta);

    // --- the shopping cart ---------------------------------------------------
    // Locks the delta's seats into a new order of the cart BatchCode ("" opens
    // a new cart), kept in OrderData; sets OrderCode and BatchCode from the
    // reply. False when the server created none.
    bool CreateOrderByBatch(const std::string& ProductCode, const std::string& SectionCode, int SeatCount,
                            const platform::DataPacket& SeatDelta);
    // True when every order of the cart was released.
    bool ReleaseBatch(const std::string& cartCode);
    // Settles every order of the cart BatchCode in one call; true when
    // accounted, otherwise the refusal is shown.
    bool BatchAccount(bool needCharge, const std::string& connectJexByDB, const platform::DataPacket& cartList,
                      const platform::DataPacket& groupMoney, const platform::DataPacket& payLines);
    // The one sale class with its nested privileges and level terms, into `dataSet`.
    void GetSaleClassAndPrivilegesByBatch(const std::string& ProductCode, const std::string& SaleClassCode,
                                          platform::TClientDataSet& dataSet);
    platform::DataPacket GetSeatByBatch(const std::string& orderCode);

    // --- sale point's money ceiling ------------------------------------------
    // True when the sale of `Money` may go on; `NeedAddGroupMoney` tells
    // whether the sale counts against the ceiling.
    bool CheckMaxSaleMoney(double Money, platform::TClientDataSet& GroupMoneyData,
                           const std::string& ProductOwnerGroup, const std::string& SaleGroup,
                           const std::string& ProductCode, bool& NeedAddGroupMoney);
    // False when the performance is exempt from the ceiling at this sale point.
    bool NeedAddGroupMaxSaleMoney(const std::string& ProductCode);
    void GetGroupMaxSaleMoney(platform::TClientDataSet& GroupMoneyData, const std::string& ProductOwnerGroup,
                              const std::string& SaleGroup);
    void AccountGroupActualSaleMoney(double Money, platform::TClientDataSet& GroupMoneyData, bool NeedAddGroupMoney);
    platform::IGroupMaxSaleMoney& GroupMaxSaleMoney() { return *GroupMaxSaleMoney_; }

    // --- settlement and tickets ---------------------------------------------
    // True when accounted; otherwise the refusal is shown.
    bool Account(bool IsNeedCharge, const std::string& Action, const std::string& SaleSort,
                 const std::string& orderCode, const std::string& CreditCompany, const std::string& ConnectJexByDB,
                 const std::string& CardNo, const std::string& PassWord, const platform::DataPacket& orderData,
                 const platform::DataPacket& groupMoneyData, const platform::DataPacket& payModeMoneyData);
    // Stores the locked order as a booking; true when the server took it.
    bool SaveForeBookInfo(const std::string& Action, const std::string& SaleSort, const std::string& OrderCode,
                          const platform::DataPacket& OrderData);
    // True when the order's settlement did not take effect.
    bool AccountFail(const std::string& orderCode);
    bool ReleaseSeat(const std::string& orderCode);
    // The seat's ticket data; an empty ORDERCODE means it was not issued.
    platform::DataPacket OutputTicket(std::int64_t SeatCode, const std::string& Kind, const std::string& IsGift,
                                      const std::string& SaleClassCode, const std::string& ProductCode);
    // True while the seat has no issued ticket; the answer stays in TicketInfoData.
    bool OutputTicketFail(const std::string& orderCode, std::int64_t SeatCode);
    // The printer took the seat's face: the server counts the seat printed.
    bool TicketPrinted(const std::string& orderCode, std::int64_t SeatCode);
    // Runs `print` for the seat's issued ticket; a print that throws gives
    // the seat back to the other tills before the error goes on.
    void PrintIssuedTicket(const std::string& orderCode, std::int64_t SeatCode, const std::function<void()>& print);
    // The seat's place while another till prints its ticket; empty otherwise.
    std::string TicketPrintingElsewhere(std::int64_t SeatCode, const std::string& ProductCode);

    // --- policy windows, settlement check and switches (SQL pipe) ---------
    // The package policies of the login node on sale now: per class and
    // level SaleClassCode, SaleClassName, SortCode, TicketNum, IsSuite,
    // PriceLevel, TotalPrices, GiftNum, Discount, Price.
    platform::DataPacket GetSalePolicies(const std::string& ProductCode);
    // CHILDCODE and DESCRIPTION of the performance's child-ticket rule.
    platform::DataPacket GetProductChild(const std::string& ProductCode);
    // Whether the order holding seats is a booking ("B"), not a sale being made.
    bool IsBookingOrder(const std::string& OrderCode);
    // False when the server's seat count differs from `SeatCount` (an
    // unknown order counts 0) or the order is cancelled.
    bool CanSaleAccount(const std::string& OrderCode, int SeatCount);
    // The valid credit companies of an owner at a node, by name.
    platform::DataPacket GetCreditCompanyInfo(const std::string& NodeCode, const std::string& OwnerCode);
    // ISVALID of the COUNT_DOWN switch, as the server answers.
    platform::DataPacket GetCountDown();
    // The ORDER_VALID_DAY switch; "N" without a row or when the read fails.
    std::string GetOrderVaildDay();

    // --- sale policies and price calculation (PolicyCalculate.h) ------------
    // The policy comes last: `SaleClassSet` standing on the chosen policy,
    // `LevelSet` and `PrivilegeSet` its nested terms and privileges (the
    // sale-class module's datasets). Every calculation prices all levels or
    // changes nothing.
    bool PolicyCalculate(platform::TClientDataSet& OrderSet, platform::TClientDataSet& DiscountSet,
                         platform::TClientDataSet& AccountSet, platform::TClientDataSet& SeatSet,
                         const std::string& SaleClassCode, const std::string& PayLineFlag, int PriceSort,
                         std::string& SaleSort, std::string& Action, std::string& ChosenSaleClassCode, bool& IsGift,
                         platform::TClientDataSet& SaleClassSet, platform::TClientDataSet& LevelSet);
    bool TotalPriceCal(platform::TClientDataSet& OrderSet, platform::TClientDataSet& DiscountSet,
                       platform::TClientDataSet& AccountSet, const std::string& PayLineFlag, int PriceSort,
                       platform::TClientDataSet& SaleClassSet, platform::TClientDataSet& LevelSet);
    bool GiftNumCal(platform::TClientDataSet& OrderSet, platform::TClientDataSet& DiscountSet,
                    platform::TClientDataSet& AccountSet, platform::TClientDataSet& SeatSet,
                    const std::string& PayLineFlag, platform::TClientDataSet& SaleClassSet,
                    platform::TClientDataSet& LevelSet);
    bool DiscountCal(platform::TClientDataSet& OrderSet, platform::TClientDataSet& DiscountSet,
                     platform::TClientDataSet& AccountSet, platform::TClientDataSet& SeatSet,
                     const std::string& PayLineFlag, int PriceSort, platform::TClientDataSet& SaleClassSet,
                     platform::TClientDataSet& LevelSet);
    bool PolicyCalculateByEdit(platform::TClientDataSet& OrderSet, platform::TClientDataSet& DiscountSet,
                               platform::TClientDataSet& AccountSet, const std::string& SaleClassCode, int PriceSort,
                               platform::TClientDataSet& SaleClassSet, platform::TClientDataSet& LevelSet);
    bool TotalPriceCalByEdit(platform::TClientDataSet& OrderSet, platform::TClientDataSet& DiscountSet,
                             platform::TClientDataSet& AccountSet, int PriceSort,
                             platform::TClientDataSet& SaleClassSet, platform::TClientDataSet& LevelSet);
    bool GiftNumCalByEdit(platform::TClientDataSet& OrderSet, platform::TClientDataSet& DiscountSet,
                          platform::TClientDataSet& AccountSet, platform::TClientDataSet& SaleClassSet,
                          platform::TClientDataSet& LevelSet);
    bool DiscountCalByEdit(platform::TClientDataSet& OrderSet, platform::TClientDataSet& DiscountSet,
                           platform::TClientDataSet& AccountSet, int PriceSort,
                           platform::TClientDataSet& SaleClassSet, platform::TClientDataSet& LevelSet);
    // The cart's own policy datasets; only gift seats are marked.
    bool PolicyCalculateByBatch(platform::TClientDataSet& DiscountSet, platform::TClientDataSet& AccountSet,
                                platform::TClientDataSet& SeatSet, platform::TClientDataSet& SaleClassSet,
                                platform::TClientDataSet& LevelSet);
    bool GiftNumCalByBatch(platform::TClientDataSet& DiscountSet, platform::TClientDataSet& AccountSet,
                           platform::TClientDataSet& SeatSet, platform::TClientDataSet& SaleClassSet,
                           platform::TClientDataSet& LevelSet);
    bool DiscountCalByBatch(platform::TClientDataSet& DiscountSet, platform::TClientDataSet& AccountSet,
                            platform::TClientDataSet& SeatSet, platform::TClientDataSet& SaleClassSet,
                            platform::TClientDataSet& LevelSet);
    void SaleClassPrivilegeApply(const std::string& UserLevel, const std::string& LoginGroupCode,
                                 const std::string& SaleClassCode, const std::string& MemberClassId,
                                 bool& CanChangeDiscount, bool& CanChangePrint,
                                 platform::TClientDataSet& PrivilegeSet);
    // Offers the policies of SaleClassApplyList (and a member's class policies).
    void SetSaleClassOfListShow(bool IsMember, const std::string& MemberClassId, std::string& ChosenSaleClassCode,
                                platform::TClientDataSet& SaleClassSet, platform::TClientDataSet& LevelSet,
                                platform::TClientDataSet& PrivilegeSet);
    // --- end of sale policies ------------------------------------------------

    // --- members -------------------------------------------------------------
    // The criterion is a field name of the sale-class module's
    // cdsSearchMemCondition ("IdentTypeID" fills the type and the number);
    // the mode is the member connection mode. Fills `tree` with the members
    // found and sets `MemberID` to the first one's id (-1 when none). A
    // failed search is prompted and answers false.
    bool SearchMember(const std::string& LoginNodeCode, const std::string& SearchText, const std::string& IndexField,
                      const std::string& IdentTypeID, const std::string& ConnectJexByDB,
                      platform::TVirtualStringTree& tree, int& MemberID, const std::string& MemberPassword);
    // The cart's search: the criteria keep the password of the latest SearchMember.
    bool SearchMemberByBatch(const std::string& LoginNodeCode, const std::string& SearchText,
                             const std::string& IndexField, const std::string& IdentTypeID,
                             const std::string& ConnectJexByDB, platform::TVirtualStringTree& tree, int& MemberID);
    // Empties every criterion of cdsSearchMemCondition.
    void ResetSearchMemberCondition(bool ClearAll);
    // MemberQueryCondition from cdsSearchMemCondition and MemberPassword.
    void GetUserInfoConditionRecord();

    // The member list: thirteen columns, rows in the order of MemberInfoList.
    void InitVST_MemberInfo(platform::TVirtualStringTree& tree);
    void PopulateVST_MemberInfo(platform::TVirtualStringTree& tree);
    void VST_MemberInfoGetText(platform::TVirtualStringTree& tree, platform::TVirtualNode* node, int column,
                               platform::TVSTTextType textType, std::string& CellText);

    // Offers the policies for the member (SetSaleClassOfListShow over the
    // sale-class module) and says whether the member is valid. A member id
    // that is not a number raises ConvertError. When the id is not among the
    // members found there is no current member until the next search or
    // row selection.
    void SetMemberSaleClass(const std::string& MemberID, const std::string& MemberClassID, int Count,
                            std::string& SaleClassCode, std::string& Msg);

    // Member values of the order; `IsMember` is the dialog's own flag that a
    // member search was made for this order.
    void GetClientType(bool IsMember, std::string& ClientType);
    void GetMemberID(bool IsMember, int MemberID, std::string& Result);
    void GetMemberClassID(bool IsMember, const std::string& MemberClassID, std::string& Result);
    void GetMemberCardNo(bool IsMember, const std::string& CardNo, std::string& Result);
    void GetMemberAddress(std::string& Address);
    // IDENTTYPEID of the current member's document type; empty without one.
    void GetIDentTypeID(std::string& IDentTypeID);
    // Writes the current member into the customer row (nothing without a
    // current member).
    void PostClientInfoByMemberInfo(platform::TClientDataSet& ClientData, const std::string& Address,
                                    const std::string& Comment);

    // What the member bought of the performance under the policy, through the
    // ticket centre and through the partner channel, and the member class's limit
    // (0 without one).
    void GetMemberSaleNum(const std::string& LoginNodeCode, const std::string& TicketCentreCode,
                          const std::string& ProductCode, const std::string& SaleClassCode,
                          const std::string& MemberID, const std::string& MemberClassID, int& SaleNum, int& MaxNum);
    // What the member's unpaid call-centre bookings at the ticket centre amount to.
    double GetMemberBalance_Booking(const std::string& LoginNodeCode, const std::string& TicketCentreCode,
                                    const std::string& MemberID);

    // Consumption posts: mode "N", "Y" and "H" in this order.
    bool SaveMemberSaleInfo(TMemberInfoRecord_MXLW& MemberInfo, bool DoPrint);
    bool SaveMemberSaleInfo_ByServer(const platform::DataPacket& OrderData, const std::string& ConsumeText,
                                     bool DoPrint);
    std::string SaveMemberSaleInfo_ByKVR(std::vector<std::string>& Lines, const std::string& MethodName, bool DoPost,
                                         bool DoPrint);

    const TQueryUserInfoConditionRecord_ZKQ& MemberQueryCondition() const { return MemberQueryCondition_; }
    const std::string& MemberPassword() const { return MemberPassword_; }
    const TMemberUserInfoList_ZKQ& MemberInfoList() const { return *MemberInfoList_; }
    // -1 when SetMemberSaleClass did not find its member.
    int MemberIndex() const { return MemberIndex_; }
    // The dialogs' row selection.
    void SetMemberIndex(int index) { MemberIndex_ = index; }
    bool IsMemberFound() const { return IsMemberFound_; }
    // The sale dialog clears it when it is shown.
    void SetIsMemberFound(bool found) { IsMemberFound_ = found; }
    // Copies of the first member found.
    const std::string& MemberCardNo() const { return MemberCardNo_; }
    void SetMemberCardNo(const std::string& value) { MemberCardNo_ = value; }
    const std::string& MemberPoints() const { return MemberPoints_; }
    const std::string& MemberPayPassword() const { return MemberPayPassword_; }
    bool MemberIsOneCard() const { return MemberIsOneCard_; }
    const std::string& MemberGroupCode() const { return MemberGroupCode_; }

private:
    bool SearchMemberWith(const std::string& SearchText, const std::string& IndexField,
                          const std::string& IdentTypeID, const std::string& ConnectJexByDB,
                          platform::TVirtualStringTree& tree, int& MemberID, const std::string* MemberPassword);
    // The member MemberIndex names; nullptr when it names none.
    const TMemberUserInfoRecord_ZKQ* CurrentMember() const;

    // The operator context read from ContextText.
    TQORContext Context() const;

    std::string ContextText_;
    std::string OrderCode_;
    std::string BatchCode_;
    bool VenueReserveOnly_ = false;
    std::string SaleClassCodeStr_;
    std::unique_ptr<std::vector<std::string>> SaleClassApplyList_;
    std::unique_ptr<TQORClientDataSet> OrderData_;
    std::unique_ptr<TQORClientDataSet> TicketInfoData_;
    std::shared_ptr<platform::IGroupMaxSaleMoney> GroupMaxSaleMoney_;

    TQueryUserInfoConditionRecord_ZKQ MemberQueryCondition_;
    std::string MemberPassword_;
    std::unique_ptr<TMemberUserInfoList_ZKQ> MemberInfoList_;
    int MemberIndex_ = 0;
    bool IsMemberFound_ = false;
    std::string MemberCardNo_;
    std::string MemberPoints_;
    std::string MemberPayPassword_;
    bool MemberIsOneCard_ = false;
    std::string MemberGroupCode_;
};

// The business object of the open main form; set and cleared by the main form.
extern TTicketOfficeShowImpl* TicketOfficeShowImpl;

}  // namespace qor
