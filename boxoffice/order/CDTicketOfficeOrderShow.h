#pragma once
// The sale dialog's data module: the locked order with its nested rows, the
// gathering per price level, the chosen policy or a free discount applied to
// it, the seats of the order, the pay lines, and the ticket data and face of
// the seat being printed. It reaches the dialog's controls only through the
// interface below, which the form implements and tests replace.

#include <cstdint>
#include <string>
#include <vector>

#include "DataPacket.h"
#include "QORClientDataSet.h"
#include "QORContext.h"
#include "TicketData.h"
// --- buyer registration and customer info ---
#include "OrderShowClientDialog.h"
// --- member checks ---
#include "CardSwipeDialog.h"
#include "VirtualStringTree.h"
// --- online payment and subsidy ---
#include <memory>
#include <optional>

#include "ThirdPay.h"

namespace qor {

namespace platform {
class ITicketFace;
class TSPOrderHandler;  // member checks
}

struct TMemberInfoNodeData;  // member checks
struct TMemberInfoRecord_MXLW;  // member posts
struct TTicketInfoRecord_MXLW;
class IMemberPoint;          // online payment and subsidy
class ISeatMap;              // collect-and-print chain

// State of the account of the order in the dialog.
enum TAccountOption { OptNotAccount = 0, OptAccountFail = 1, OptAccountSuccess = 2, OptAddShoppingCard = 3 };

// What the module sets and reads on the sale dialog.
class IOrderShowControls {
public:
    virtual ~IOrderShowControls() = default;
    // "自由折扣："
    virtual void SetDiscountText(const std::string& text) = 0;
    virtual void SetDiscountEnabled(bool enabled) = 0;
    // "打印票价"
    virtual void SetPrintPriceChecked(bool checked) = 0;
    // true checks "原价", false checks "折扣后票价".
    virtual void SetPrintOriginalChecked(bool original) = 0;
    // The two radio buttons and the print-price check box together.
    virtual void SetPrintControlsEnabled(bool enabled) = 0;
    // "应收金额："
    virtual void SetReceivables(double amount) = 0;
    // The key of the pay-mode box; "" while it shows none.
    virtual std::string PayModeCode() const = 0;
    virtual void ClearPayRemark() = 0;
    // "挂账单位：" with its box.
    virtual void SetCreditCompanyVisible(bool visible) = 0;
    // Hourglass cursor on and off.
    virtual void SetBusy(bool) {}

    // --- buyer registration and customer info ---
    // The name and mobile edits of the page "售票".
    virtual void SetClientEditsEnabled(bool) {}
    // The progress bar of the collect-and-print chain.
    virtual void SetProgressPosition(int) {}

    // --- member checks ---
    // The policy box's text, "" while it shows no policy; its key.
    virtual std::string SaleClassText() const { return {}; }
    virtual void SetSaleClassKey(const std::string&) {}
    virtual void SetPayModeEnabled(bool) {}
    // Tab "会员售票": the search text, the criterion box's IndexNum, the
    // identity-type box's key ("" while it shows none) and the password box.
    virtual std::string MemberSearchText() const { return {}; }
    virtual std::string MemberSearchIndex() const { return {}; }
    virtual std::string IdentTypeKey() const { return {}; }
    virtual std::string MemberPasswordText() const { return {}; }
    // The action "查询".
    virtual void SetSearchMemberEnabled(bool) {}
    // The member label.
    virtual void SetValidMemberText(const std::string&) {}
    virtual void SetValidMemberVisible(bool) {}
    virtual void FocusMemberList() {}
    // "收款出票" and the seat-hold count-down.
    virtual void SetAccountPrintEnabled(bool) {}
    virtual void SetCountDownEnabled(bool) {}
    // The card number of the last "读卡".
    virtual std::string ReadCardNo() const { return {}; }
    virtual void SetReadCardNo(const std::string&) {}
    // The discount box's text (the member receipt prints it).
    virtual std::string DiscountText() const { return {}; }

    // --- online payment and subsidy ---
    // The text of the received-amount box; nullopt while it shows the current
    // pay row's amount as the row holds it.
    virtual std::optional<std::string> RealPriceText() const { return std::nullopt; }

    // --- collect-and-print chain ---
    // "打印票价" and the two radio buttons "原价" and "折扣后票价".
    virtual bool PrintPriceChecked() const { return false; }
    virtual bool PrintOriginalChecked() const { return false; }
    virtual bool PrintDiscountedChecked() const { return false; }
    // "关闭"; the dialog's close, whose close event runs the release step.
    virtual void SetReleaseSeatEnabled(bool) {}
    virtual void CloseDialog() {}
    // The progress label (caption set and repainted at once) and bar.
    virtual void SetProgressLabel(const std::string&) {}
    virtual void SetProgressMax(int) {}
    virtual void StepProgress() {}
    // The elapsed-time label ("耗时 ... 秒.").
    virtual void ShowUsedTime(std::int64_t) {}
    // The dialog's subsidy report: whether it was made and with which mobile.
    virtual bool IsCallSubsidy() const { return false; }
    virtual std::string MobileNo() const { return {}; }

    // --- credit company ---
    // The credit-company box: its displayed text ("" while it shows no
    // company) and its key.
    virtual std::string CreditCompanyText() const { return {}; }
    virtual std::string CreditCompanyKey() const { return {}; }

    // --- cart variants ---
    // "放入购物车".
    virtual void SetToShoppingCartEnabled(bool) {}
};

// Controls that show nothing and offer no pay mode: a module's own while no
// dialog is there, and the base of dialogs without pay lines.
class TQuietOrderShowControls : public IOrderShowControls {
public:
    void SetDiscountText(const std::string&) override {}
    void SetDiscountEnabled(bool) override {}
    void SetPrintPriceChecked(bool) override {}
    void SetPrintOriginalChecked(bool) override {}
    void SetPrintControlsEnabled(bool) override {}
    void SetReceivables(double) override {}
    std::string PayModeCode() const override { return {}; }
    void ClearPayRemark() override {}
    void SetCreditCompanyVisible(bool) override {}
};

inline constexpr const char* kOrderFileName = "cdsOrder.cds";
inline constexpr const char* kSeatInfoIndex = "Pricelevel;FloorNo;RowNo;SeatNo;";
inline constexpr const char* kSeatInfoFilter = "PRICELEVEL<>''";
inline constexpr const char* kPrintSeatFilter = "PRICELEVEL<>'' and STATUS<>'O'";
inline constexpr const char* kPayModeFilter = "PayModeCode <> '8'";
inline constexpr const char* kSubsidyPayMode = "8";
inline constexpr const char* kCreditPayMode = "G";
inline constexpr const char* kCashPayMode = "X";
// What closing the dialog of a paid order with tickets still to print says.
std::string PaidUnprintedText(const std::string& orderCode, int unprinted);
inline constexpr const char* kPayRepeatedText = " 支付重复，若要修改该支付金额请先删除！";  // after the name
inline constexpr const char* kPayAmountText = "请输入正确金额！";
inline constexpr const char* kSubsidyButtonText = "请点击\"政府补贴\"按钮！";
// --- online payment and subsidy ---
// The status answered for a subsidy reply that is no JSON object with a status.
inline constexpr int kNoSubsidyStatus = -1;
inline constexpr const char* kSubsidyReplyUnreadableText = "政府补贴平台的应答无法识别！";

// The display name of an order status; "" for a status not listed.
std::string OrderStatusName(const std::string& status);
// The change label: "0" for an empty total, else total - due to 0.01 in
// shortest text; a total that is no number counts 0.
std::string ChangeText(const std::string& totalText, double receivables);
// The serial number of a ticket as printed ("00000").
std::string TicketSerialText(const platform::TField& serial);

class TCDTicketOfficeOrderShow {
public:
    // Declares the datasets and runs DataModuleCreate, which reads the
    // identity types and pay modes through the business object.
    TCDTicketOfficeOrderShow();
    ~TCDTicketOfficeOrderShow();
    TCDTicketOfficeOrderShow(const TCDTicketOfficeOrderShow&) = delete;
    TCDTicketOfficeOrderShow& operator=(const TCDTicketOfficeOrderShow&) = delete;

    void SetControls(IOrderShowControls* controls) { controls_ = controls; }
    // The dialog's ticket-face control; binds its faces, elements and ticket data.
    void SetTicketFace(platform::ITicketFace* face);
    platform::ITicketFace* TicketFace() const { return ticketFace_; }

    // --- state ----------------------------------------------------------------
    // The module's own context component, filled by the dialog before SetContext.
    TQORContext& QORContext() { return QORContext_; }
    void SetContext(const std::string& text);
    const std::string& ContextText() const { return ContextText_; }
    const std::string& NodeCode() const { return NodeCode_; }
    const std::string& UserCode() const { return UserCode_; }
    const std::string& OrderCode() const { return OrderCode_; }

    void SetProductCode(const std::string& value) { ProductCode_ = value; }
    void SetSectionCode(const std::string& value) { SectionCode_ = value; }
    void SetUserRegType(const std::string& value) { UserRegType_ = value; }
    void SetProductName(const std::string& value) { ProductName_ = value; }
    void SetHappenTime(const std::string& value) { HappenTime_ = value; }
    void SetPlaceName(const std::string& value) { PlaceName_ = value; }
    void SetProductOwnerGroup(const std::string& value) { ProductOwnerGroup_ = value; }
    void SetPostMemberPurchaInfo(const std::string& value) { PostMemberPurchaInfo_ = value; }
    void SetPostTicketPrice_Sort(int value) { PostTicketPrice_Sort_ = value; }
    void SetConnectJexByDB(const std::string& value) { ConnectJexByDB_ = value; }
    const std::string& ProductCode() const { return ProductCode_; }
    const std::string& SectionCode() const { return SectionCode_; }
    const std::string& UserRegType() const { return UserRegType_; }
    const std::string& ProductName() const { return ProductName_; }
    const std::string& HappenTime() const { return HappenTime_; }
    const std::string& PlaceName() const { return PlaceName_; }
    const std::string& ProductOwnerGroup() const { return ProductOwnerGroup_; }
    const std::string& PostMemberPurchaInfo() const { return PostMemberPurchaInfo_; }
    int PostTicketPrice_Sort() const { return PostTicketPrice_Sort_; }
    const std::string& ConnectJexByDB() const { return ConnectJexByDB_; }

    // Outputs of the policy calculation.
    const std::string& SaleSort() const { return SaleSort_; }
    const std::string& Action() const { return Action_; }
    const std::string& SaleClassCode() const { return SaleClassCode_; }
    bool IsGift() const { return IsGift_; }

    double Receivables() const { return Receivables_; }
    void SetReceivables(double value) { Receivables_ = value; }
    bool NeedAddGroupMoney() const { return NeedAddGroupMoney_; }
    void SetNeedAddGroupMoney(bool value) { NeedAddGroupMoney_ = value; }
    // Nothing sets it: the ceiling check always gets "".
    const std::string& SaleGroup() const { return SaleGroup_; }
    const std::vector<std::string>& EligibleList() const { return EligibleList_; }
    bool PrintListReady() const { return PrintListReady_; }
    void SetPrintListReady(bool value) { PrintListReady_ = value; }
    TAccountOption AccountState() const { return AccountState_; }
    void SetAccountState(TAccountOption value) { AccountState_ = value; }

    // The member chosen in the dialog and the member steps' findings.
    const std::string& MemberCardNo() const { return MemberCardNo_; }
    void SetMemberCardNo(const std::string& value) { MemberCardNo_ = value; }
    const std::string& MemberPassword() const { return MemberPassword_; }
    void SetMemberPassword(const std::string& value) { MemberPassword_ = value; }
    const std::string& MemberGroup() const { return MemberGroup_; }
    void SetMemberGroup(const std::string& value) { MemberGroup_ = value; }
    bool IsOneCard() const { return IsOneCard_; }
    void SetIsOneCard(bool value) { IsOneCard_ = value; }
    // "Y" for a stored-value member.
    const std::string& IsFeeMember() const { return IsFeeMember_; }
    void SetIsFeeMember(const std::string& value) { IsFeeMember_ = value; }
    bool MemberSaleTicket() const { return MemberSaleTicket_; }
    void SetMemberSaleTicket(bool value) { MemberSaleTicket_ = value; }
    int MemberID() const { return MemberID_; }
    void SetMemberID(int value) { MemberID_ = value; }
    const std::string& MemberClassID() const { return MemberClassID_; }
    void SetMemberClassID(const std::string& value) { MemberClassID_ = value; }
    bool IsNeedCharge() const { return IsNeedCharge_; }
    void SetIsNeedCharge(bool value) { IsNeedCharge_ = value; }

    // --- datasets ---------------------------------------------------------------
    TQORClientDataSet cdsOrder{"cdsOrder"};
    // The rows nested in the order row (qryAccount, qryDiscount,
    // qryOrderClientInfo, SQLForeBookClient).
    platform::TClientDataSet& cdsOrderAccount() const;
    platform::TClientDataSet& cdsDiscount() const;
    platform::TClientDataSet& cdsClientInfoBrief() const;
    platform::TClientDataSet& cdsClient() const;
    TQORClientDataSet cdsSeatInfo{"cdsSeatInfo"};
    TQORClientDataSet cdsSeat{"cdsSeat"};
    TQORClientDataSet cdsTicket{"cdsTicket"};
    TQORClientDataSet cdslevelprice{"cdslevelprice"};
    TQORClientDataSet cdsClientLevel{"cdsClientLevel"};
    TQORClientDataSet cdsPayModeBrief{"cdsPayModeBrief"};
    TQORClientDataSet cdsPayModeMoney{"cdsPayModeMoney"};
    TQORClientDataSet GroupMoneyData{"GroupMoneyData"};

    // --- the order ----------------------------------------------------------------
    void DataModuleCreate();
    void GetOrderData();
    void OrderGather();
    void GetSalePolicy();
    // True when the order was priced with the policy.
    bool SaleClassApply(const std::string& saleClassCode);
    // Raises ConvertError, before anything changes, for a text that is no integer.
    void SetOrderDiscountAndMoney(const std::string& discountText);

    // --- ticket face and ticket data ----------------------------------------------
    void LocateTicketFace();
    bool GetTicketFace();
    // Copies the ticket's data packet into cdsTicket.
    void SetTicketData(const platform::DataPacket& ticket);

    // --- pay lines ------------------------------------------------------------------
    void GetPayModeData();
    // True when the line was appended.
    bool AddPayModeMoney(const std::string& payModeCode, const std::string& payModeName, const std::string& remark,
                         double amount);
    void DelPayModeMoney();
    bool actDelPayModeMoneyUpdate() const;
    // A click in the pay-mode box: the open amount into the current pay row.
    void PayModeClick(const std::string& payModeCode);
    // "确定>>".
    void ConfirmPayModeMoney(const std::string& payModeCode, const std::string& payModeName,
                             const std::string& remark);
    // The total under the pay-lines grid; "" without lines.
    std::string TotalPayText() const;
    std::string ChangeLabelText() const;

    // --- member checks ---
    // The member list; its focused row is the selected member.
    platform::TVirtualStringTree VST_MemberInfo;
    // The main form's privileges of the seat sale (nothing granted without them).
    void SetSalePrivileges(const platform::TSPOrderHandler* privileges) { salePrivileges_ = privileges; }
    void SetCardSwipeDialogFactory(CardSwipeDialogFactory factory) { cardSwipeDialogs_ = std::move(factory); }
    bool actSearchMemberUpdate() const;
    void actSearchMemberExecute();
    void SearchMember(const std::string& searchText, const std::string& criterion);
    // The third argument has no effect.
    void SetMemberSaleClass(const std::string& memberID, const std::string& memberClassID, bool);
    bool CheckMemberMaxNUM();
    // The chosen policy's purchase limit for the selected member: a limit
    // below `smallestLimit` is none; the refusal's text ends with `leftWord`
    // and the seats left.
    bool CheckMemberLimit(int smallestLimit, const char* leftWord);
    // The selected member row; nullptr without one.
    const TMemberInfoNodeData* SelectedMember() const;
    bool CheckMemberPayByBatch();
    bool CheckFeesMember();
    // CardIsFeesMember: IsFeeMember() "Y"; CardNumber, CardPassword, CardGroupCode
    // and CardIsOneCard are MemberCardNo, MemberPassword, MemberGroup and IsOneCard.
    bool CardIsFeesMember() const { return IsFeeMember_ == "Y"; }
    const std::string& CardPoints() const { return CardPoints_; }
    const std::string& CardConsumePoints() const { return CardConsumePoints_; }
    const std::string& CardConsumeMoney() const { return CardConsumeMoney_; }
    // The chosen policy's name, held by the chain's policy step.
    const std::string& SaleClassName() const { return SaleClassName_; }
    void SetSaleClassName(const std::string& value) { SaleClassName_ = value; }

    // --- member receipt ---
    void printexpensedetail();
    void printexpensedetailPLNQW();
    // The receipt lines of the latest receipt (the dialog's invisible memo).
    const std::vector<std::string>& memo1() const { return memo1_; }
    // Sends nothing and shows nothing when the queue cannot be opened.
    void WriteRawStringToPrinter(const std::string& printerName, const std::string& document);

    // --- member upload ---
    bool SaveMemberSaleInfo();
    bool SaveMemberSaleInfo_ByServer();
    bool SaveMemberSaleInfo_BySoap();
    bool SaveMemberSaleInfo_ByKVR();
    // The consumption of the order; the record points into `lines`.
    TMemberInfoRecord_MXLW ConsumeRecord(std::vector<TTicketInfoRecord_MXLW>& lines, double faceSum);

    // --- buyer registration and customer info ---
    void SetClientInfoDialogFactory(ClientInfoDialogFactory factory) { clientInfoDialogs_ = std::move(factory); }
    // Step 11 of the chain: true when no registration is needed or the clerk
    // saved, false when the clerk cancelled.
    bool SetClientInfo();
    void actSaveClientInfoExecute();
    void actCloseClientInfoExecute();
    void actPriorExecute();
    void actNextExecute();
    // Required-field test of the current registration row, with its prompt.
    bool ValidData();
    void cdsClientInfoBriefNewRecord(platform::TClientDataSet& ds);
    int RegisteredCount() const { return RegisteredCount_; }
    const std::string& RegisterMode() const { return RegisterMode_; }
    // The registration dialog while SetClientInfo shows it.
    IClientInfoDialog* ClientInfoDialog() const { return clientInfoDialog_.get(); }
    // The items text of the delivery note from the price-level rows.
    std::string ShippingItemsText() const;
    // Enables or disables the name and mobile edits of the page "售票".
    void OrderClientRead(bool enabled);
    // The customer row takes writes; choosing a member makes its name and
    // mobile read-only.
    bool ClientWritable() const;

    // --- online payment and subsidy ---
    // True when the pay-mode box holds another pay mode, or when the payment
    // component collected the received amount for the main module's order.
    // A received amount that is no number raises ConvertError first.
    bool CheckAliPay();
    bool CheckWX();
    const platform::TReturnInfoRec& WXReturnInfo() const { return WXReturnInfo_; }
    const std::string& AliPayReturnText() const { return AliPayReturnText_; }
    // Reports the order to the subsidy platform: its status (1 = saved), the
    // subsidy amount and message of its reply. A reply without a status
    // answers kNoSubsidyStatus with kSubsidyReplyUnreadableText.
    int SaveOrderWithSubsidy(const std::string& mobile, const std::string& orderCode, Currency& amount,
                             std::string& message);
    int CancelOrderWithSubsidy(const std::string& mobile, const std::string& orderCode, std::string& message);
    // The performance is linked to a subsidy show.
    bool CheckSubsidy();
    // The order list SaveOrderWithSubsidy sends: one object per level with
    // seats and a subsidy price item.
    std::string SubsidyOrderList();
    // Scratch result of the subsidy lookups.
    TQORClientDataSet cdsTemp{"cdsTemp"};

    // --- collect-and-print chain ---
    // "收款出票": totals check, then the chain with both buttons disabled.
    void actAccountPrintExecute();
    // Enabled: with pay mode "M" only while the member list has an entry.
    bool actAccountPrintUpdate() const;
    void SaleAccountPrint();
    bool CanSaleAccount();
    bool SelectedSaleClass();
    bool CheckMaxSaleMoney();
    bool SetOrderData();
    bool SaleAccount();
    void PrintTicket();
    void PrintTickets();
    // "关闭", the count-down's end and the dialog's close: releases by the
    // account state, once for the dialog, then closes it.
    void actReleaseSeatExecute();
    bool ReleaseDone() const { return ReleaseDone_; }
    // Seats of the order whose tickets have not printed yet.
    int UnprintedSeatCount();
    // The main form's seat map, for locking the sold cells; without it the
    // selection is cleared through the main module and nothing is locked.
    void SetSeatMap(ISeatMap* map) { seatMap_ = map; }
    // A non-empty position text moves the bar, a non-empty label text
    // becomes the label's caption.
    void SetProgressOption(const std::string& position, const std::string& label);

    // --- credit company ---
    TQORClientDataSet cdsCreditCompanyBrief{"cdsCreditCompanyBrief"};
    // Reads the list once for the dialog.
    void GetCreditCompanyInfo();
    bool SelectedCreditCompany();
    bool CheckCompanyCreditMaxMoney();

    // --- cart variants ---
    // The batch sale form's controls, which the variants below read and set
    // in place of the sale dialog's; quiet while no form is there.
    void SetBatchControls(IOrderShowControls* controls) { batchControls_ = controls; }
    // "查询" of the batch sale form: the sale dialog's enabled rule.
    bool actSearchUpdate() const { return actSearchMemberUpdate(); }
    void actSearchExecute();
    void SearchMemberByBatch(const std::string& searchText, const std::string& criterion);
    void SetMemberSaleClassByBatch(const std::string& memberID, const std::string& memberClassID, bool);
    bool SaleClassApplyByBatch(const std::string& saleClassCode);
    void SetOrderDiscountAndMoneyByBatch(const std::string& discountText);
    bool SelectedSaleClassByBatch();
    bool CheckMemberMaxNUMByBatch();
    bool SetClientInfoByBatch();
    bool SetOrderDataByBatch();
    // "放入购物车": both buttons off while the cart chain runs.
    void actToShoppingCartExecute();
    // Checks, then the order into the seat-sale module's cart; the first
    // refusal leaves the cart as it was and the form open.
    void AddToShoppingCart();
    // "关闭" of the batch sale form: releases unless the order went into the cart.
    void actReleaseBatchSeatExecute();

private:
    IOrderShowControls& Controls() const;
    IOrderShowControls& BatchControls() const;
    // The single sale's steps on the controls of either form.
    bool SaleClassApplyOn(IOrderShowControls& controls, const std::string& saleClassCode);
    void SetMemberSaleClassOn(IOrderShowControls& controls, const std::string& memberID,
                              const std::string& memberClassID);
    void SetOrderDiscountAndMoneyWith(const std::string& discountText, const std::string& payModeCode);
    bool SelectedSaleClassOn(IOrderShowControls& controls);
    bool CheckMemberLimitOn(IOrderShowControls& controls, int smallestLimit, const char* leftWord);
    bool SetClientInfoOn(IOrderShowControls& controls);
    // The cart order keeps the customer's sale sort, pays "X" and takes the
    // card and group of the member the business object found.
    bool SetOrderDataOn(IOrderShowControls& controls, bool cartOrder);
    // The identity type the criterion needs; false (with the prompt) when none is chosen.
    bool IdentTypeChosen(IOrderShowControls& controls, const std::string& criterion, std::string& identType);
    void ReleaseSeatOn(IOrderShowControls& controls, bool cancelSubsidy);
    // "查询": the search button off while the customer row is emptied and `search` runs.
    void RunMemberSearch(IOrderShowControls& controls,
                         void (TCDTicketOfficeOrderShow::*search)(const std::string&, const std::string&));
    void DeclareDataSets();
    void DeclareTicket();
    // Index, aggregates and new-row values of the rows nested in the order;
    // again after every load, since a new layout makes new nested datasets.
    void PrepareOrderDetails();
    void PrepareSeatInfoFields();
    void cdsSeatInfoCalcFields(platform::TClientDataSet& ds);
    // Writes the amount into the current pay row (appending one into an empty set).
    void SetCurrentPayMoney(double amount, const std::string* payModeCode);

    IOrderShowControls* controls_ = nullptr;
    IOrderShowControls* batchControls_ = nullptr;
    platform::ITicketFace* ticketFace_ = nullptr;

    TQORContext QORContext_;
    std::string ContextText_, NodeCode_, UserCode_, OrderCode_;
    std::string ProductCode_, SectionCode_, ProductName_, HappenTime_, PlaceName_, ProductOwnerGroup_, UserRegType_,
        PostMemberPurchaInfo_, ConnectJexByDB_;
    int PostTicketPrice_Sort_ = 0;
    std::string SaleSort_, Action_, SaleClassCode_;
    bool IsGift_ = false;
    double Receivables_ = 0;
    bool NeedAddGroupMoney_ = false;
    std::string SaleGroup_;
    std::vector<std::string> EligibleList_;
    bool PrintListReady_ = false;
    TAccountOption AccountState_ = OptNotAccount;

    std::string MemberCardNo_, MemberPassword_, MemberGroup_, IsFeeMember_ = "N", MemberClassID_;
    bool IsOneCard_ = false, MemberSaleTicket_ = false, IsNeedCharge_ = false;
    int MemberID_ = -1;

    // --- buyer registration and customer info ---
    void PrepareClientInfoBrief();
    int RegisteredCount_ = 0;
    std::string RegisterMode_;
    ClientInfoDialogFactory clientInfoDialogs_;
    std::unique_ptr<IClientInfoDialog> clientInfoDialog_;

    // --- member checks ---
    void PrintMemberReceipt(bool withPoints);
    // The current pay mode's row of cdsPayModeBrief: its name and whether it prints a note.
    std::string CurrentPayModeField(const char* field) const;
    const platform::TSPOrderHandler* salePrivileges_ = nullptr;
    CardSwipeDialogFactory cardSwipeDialogs_;
    std::string CardPoints_, CardConsumePoints_, CardConsumeMoney_, SaleClassName_;
    std::vector<std::string> memo1_;

    // --- online payment and subsidy ---
    void CreateSubsidyClient();
    IMemberPoint& SubsidyClient() const;
    // The received amount when the pay-mode box holds `payModeCode`.
    std::optional<Currency> OnlineAmount(const char* payModeCode) const;
    std::shared_ptr<IMemberPoint> MemberPoint_;
    platform::TReturnInfoRec WXReturnInfo_;
    std::string AliPayReturnText_;

    // --- collect-and-print chain ---
    bool ReleaseDone_ = false;
    ISeatMap* seatMap_ = nullptr;
    // The pay mode "G" with the credit-company box showing a company.
    std::string ChosenCreditCompany() const;
};

// The module of the open sale dialog; set and cleared by the dialog.
extern TCDTicketOfficeOrderShow* CDTicketOfficeOrderShow;

}  // namespace qor
