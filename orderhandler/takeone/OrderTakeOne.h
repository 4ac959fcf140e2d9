#pragma once
// Taking the tickets of one order: the state and steps of the dialog
// "订单取票" without Qt. The dialog shows what this module holds and calls its
// steps; the module reaches the dialogs it opens, the member steps and the
// print progress only through the small seams below, which tests replace.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CardSwipeDialog.h"
#include "ClientDataSet.h"
#include "OrderHandlerTypes.h"
#include "OrderMember.h"
#include "SaleTicketCore.h"

namespace qor {

using TTakeOneMemberInfo = TOrderMemberInfoItem;

// The member steps of order handling as the dialog calls them; the package's
// are the member helpers (TakeOneMemberSteps), tests put their own.
class ITakeOneMemberSteps {
public:
    virtual ~ITakeOneMemberSteps() = default;
    // The order's member, or nothing (the step has shown why).
    virtual std::optional<TTakeOneMemberInfo> LookUpMember(const TodrHOrderInfoRecord& order,
                                                           const std::string& connectMode) = 0;
    // The consumption post by connection mode; false when it failed.
    virtual bool PostMemberPurchase(TodrHOrderInfoRecord& order, const TTakeOneMemberInfo* member, bool printNote,
                                    const std::string& connectMode, const std::string& payModeName) = 0;
    virtual void PrintMemberReceipt(TodrHOrderInfoRecord& order, const TTakeOneMemberInfo* member,
                                    bool withoutPoints) = 0;
};

// The package's member steps.
ITakeOneMemberSteps& TakeOneMemberSteps();

// What the dialog does for the module: the progress of a print run, the
// ticket-face control, the reconcile dialog and the screen's statement.
class ITakeOneScreens {
public:
    virtual ~ITakeOneScreens() = default;
    virtual void BeforePrintTickets(int seatCount) = 0;
    virtual void BeforePrintATicket(const std::string& text) = 0;
    virtual void AfterPrintATicket() = 0;
    virtual void AfterPrintTickets() = 0;
    // A run that stopped: the progress ends on what stopped it, not on the last seat.
    virtual void PrintStopped(const std::string& text) = 0;
    virtual platform::ITicketFace* TicketFace() = 0;
    // The reconcile dialog; true on OK.
    virtual bool Reconcile(TodrHOrderInfoRecord& order, platform::TSeatInfoList& seats,
                           const std::string& message) = 0;
    virtual void PrintStatement(TodrHOrderInfoRecord& order) = 0;
};

// The texts the labels of the dialog append to their captions.
struct TTakeOneLabels {
    std::string OrderCode, OrderTime, OrderFrom, SaleClass, Receivables, CustomerType, CustomerName, Telephone,
        CellPhone, CertificateType, CertificateNo, ShippingWay, ShippingAddress, InvoiceHead, SeatCount,
        ShippingComment;
};

enum class TTakeOneResult { Stay, Ok, Cancel };

inline constexpr const char* kTakeOneCaption = "订单取票";
inline constexpr const char* kSubsidyPayMode = "8";
inline constexpr const char* kMemberPayMode = "M";
inline constexpr const char* kCreditPayMode = "G";
inline constexpr const char* kPayRepeatedText = " 支付重复，若要修改该支付金额请先删除！";
inline constexpr const char* kPayAmountText = "请输入正确金额！";
inline constexpr const char* kSubsidyDeleteText = "此为政府补贴金额，不允许删除!";
inline constexpr const char* kPayMismatchText = "支付金额与应收金额不符，请检查！";
inline constexpr const char* kCreditCompanyText = "支付方式选择挂账，请选择挂账公司！";
inline constexpr const char* kNotFeeMemberText = "不是有效的储值会员，请选择其它的支付方式！";
inline constexpr const char* kCardNoWrongText = "卡号不正确";
inline constexpr const char* kPasswordWrongText = "密码不正确";
inline constexpr const char* kMultiMemberText = "若使用会员卡支付，不能选择多支付方式！";
inline constexpr const char* kMultiWXText = "若使用微信支付，不能选择多支付方式！";
inline constexpr const char* kMultiAliText = "若使用支付宝支付，不能选择多支付方式！";
inline constexpr const char* kMemberPostFailedText = "会员购票信息保存失败！";
inline constexpr const char* kPrintingText = "正在打印：";
inline constexpr const char* kPrintedText = "打印完毕!";
inline constexpr const char* kNonePrintedText = "订单的门票一张也未打印，请检查打印机后继续打印！";
inline constexpr const char* kAllPrintedText = "订单的门票已全部打印！";

class TOrderTakeOne {
public:
    TOrderTakeOne(TodrHOrderInfoRecord& order, std::string memberConnectMode, ITakeOneMemberSteps& member,
                  ITakeOneScreens& screens, CardSwipeDialogFactory cardSwipeDialogs);

    // --- show ---
    void Show();
    // The dialog's caption + " " + product + " " + performance time.
    std::string CaptionSuffix() const;
    const TTakeOneLabels& Labels() const { return labels_; }
    // Copies of the order's seats for the seat list.
    const std::vector<TodrHSeatInfoRecord>& Seats() const { return seats_; }
    // The customer labels read again from the order (after the customer edit).
    void RefreshCustomerLabels();

    // --- pay modes and pay lines ---
    const std::vector<TPayModeItem>& PayModes() const { return payModes_; }
    int PayModeIndex() const { return payModeIndex_; }
    std::string PayModeCode() const;
    bool PayModeEnabled() const { return payModeEnabled_; }
    // The drop-down's click: the real amount becomes what is still open.
    void PayModeClick();
    // The drop-down's change: the member rule and the credit companies.
    void PayModeChange(int index);
    // "确定>>" and "收款出票" (the member rule).
    bool PayButtonsEnabled() const { return payButtonsEnabled_; }
    const std::vector<TCreditCompanyItem>& CreditCompanies() const { return creditCompanies_; }
    bool CreditCompanyVisible() const { return creditVisible_; }
    int CreditCompanyIndex() const { return creditIndex_; }
    void SetCreditCompanyIndex(int index) { creditIndex_ = index; }
    std::string RealAmountText() const { return realAmount_; }
    void SetRealAmountText(std::string text) { realAmount_ = std::move(text); }
    std::string RemarkText() const { return remark_; }
    void SetRemarkText(std::string text) { remark_ = std::move(text); }

    platform::TClientDataSet& cdsPayModeMoney() { return cdsPayModeMoney_; }
    // Null text when there are no lines.
    double TotalPay() const;
    // "确定>>": true when a line was added.
    bool AddPayLine();
    // "确定>>": nothing to add to the lines of an order already paid.
    bool AddPayLineEnabled() const { return payButtonsEnabled_ && !paid_; }
    // True for an order already paid ("R"): its lines are the payment's.
    bool Paid() const { return paid_; }
    // "删除该支付" on the current line.
    bool DeletePayLineEnabled() const { return !paid_ && !cdsPayModeMoney_.IsEmpty(); }
    void DeletePayLine();

    // --- "收款出票" ---
    TTakeOneResult TakeTickets();
    bool Busy() const { return busy_; }
    bool Printed() const { return printed_; }
    bool Accounted() const { return accounted_; }
    const std::optional<TTakeOneMemberInfo>& Member() const { return member_; }
    // "关闭" and the close box.
    bool CanClose() const { return !busy_; }

    // The account condition and the customer lines as the last accounting passed them.
    const platform::TSaleAccountCondition& Condition() const { return condition_; }
    std::vector<std::string> CustomerLines() const;

private:
    bool CheckPayMode(std::string& creditCompanyCode);
    bool CheckMemberCard();
    bool WXStep();
    bool AliPayStep();
    TTakeOneResult AccountAndPrint(const std::string& creditCompanyCode);
    void ApplyMemberRule();
    double ReadSubsidy() const;
    void ShowPaidLines();
    void AppendLine(const std::string& code, const std::string& name, double amount, const std::string& remark);

    TodrHOrderInfoRecord& order_;
    std::string connectMode_;
    ITakeOneMemberSteps& memberSteps_;
    ITakeOneScreens& screens_;
    CardSwipeDialogFactory cardSwipeDialogs_;

    TTakeOneLabels labels_;
    std::vector<TodrHSeatInfoRecord> seats_;
    std::vector<TPayModeItem> payModes_;
    int payModeIndex_ = -1;
    bool payModeEnabled_ = true, payButtonsEnabled_ = true;
    std::vector<TCreditCompanyItem> creditCompanies_;
    bool creditVisible_ = false;
    int creditIndex_ = -1;
    std::string realAmount_, remark_;
    platform::TClientDataSet cdsPayModeMoney_{"cdsPayModeMoney"};

    bool paid_ = false;
    bool busy_ = false, printed_ = false, accounted_ = false;
    std::optional<TTakeOneMemberInfo> member_;
    platform::TSaleAccountCondition condition_;
    // The online pay modes already collected for this order in this dialog.
    std::set<std::string> collected_;
};

// The reconcile dialog "纠错-打印出票" without Qt: the seats a run left
// unprinted and the reprint.
class TReconcilePrint {
public:
    TReconcilePrint(TodrHOrderInfoRecord& order, platform::TSeatInfoList& seats, std::string message,
                    ITakeOneScreens& screens);
    const std::string& Message() const { return message_; }
    // A copy of the order's seat for every unprinted item found among them.
    const std::vector<TodrHSeatInfoRecord>& Listed() const { return listed_; }
    // "继续打印".
    TTakeOneResult ContinuePrint();
    bool Busy() const { return busy_; }
    bool CanClose() const { return !busy_; }

private:
    void Rebuild();
    TodrHOrderInfoRecord& order_;
    platform::TSeatInfoList& seats_;
    std::string message_;
    ITakeOneScreens& screens_;
    std::vector<TodrHSeatInfoRecord> listed_;
    bool busy_ = false;
};

inline constexpr const char* kReconcileCaption = "纠错-打印出票";

// Binds the four print events of the core to the screens' progress.
void BindPrintEvents(platform::ISaleTicketCore& core, ITakeOneScreens& screens, int seatCount);

// After the print run of an accounted order stopped: shows why (the printer's
// message, or the missing face) and answers whether seats are left for the
// reconcile dialog. Never "未能计帐": the order is accounted.
bool ReportStoppedPrint(const platform::ISaleTicketCore& core, int result, const platform::TSeatInfoList& seats);

// What a stopped run left: a part, none or all of the seats printed.
std::string PrintedPartText(int result, const platform::TSeatInfoList& seats);
// What stopped a run: the printer's message, else what the seats say.
std::string StoppedPrintText(const platform::ISaleTicketCore& core, int result, const platform::TSeatInfoList& seats);

// The seat list of a taken order as the server holds it now (seats read
// again), for the reconcile dialog opened from the order list; true when a
// seat is still to print.
bool PrepareReconcileSeats(TodrHOrderInfoRecord& order, platform::TSeatInfoList& seats);

}  // namespace qor
