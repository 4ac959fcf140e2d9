#pragma once
// Taking the tickets of every pre-paid order of one precise search in one run:
// the order list (copies of the search's orders), the seats of the order
// clicked, the pay mode with its credit companies, one pay-mode check for the
// whole run, then each "已支付" order accounted in its own pay mode and printed.
// A failing order shows its message and the run goes on with the next one.
// No Qt: the form shows what this module answers and sets its steps.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CardSwipeDialog.h"
#include "OrderHandlerTypes.h"
#include "OrderMember.h"
#include "SaleTicketCore.h"

namespace qor::takemany {

inline constexpr const char* kCaptionMany = "订单取票-多订单";
inline constexpr const char* kPaidStatusName = "已支付";
inline constexpr const char* kNoCreditCompanyText = "支付方式选择挂账，请选择挂账公司！";
inline constexpr const char* kNotStoredValueText = "不是有效的储值会员，请选择其它的支付方式！";
inline constexpr const char* kWrongCardText = "卡号不正确";
inline constexpr const char* kWrongPasswordText = "密码不正确";
inline constexpr const char* kMemberPostFailedText = "会员购票信息保存失败！";
inline constexpr const char* kReceiptPrinterFailedText = "打开打印机SP-POS76II失败！";
inline constexpr const char* kPrintingText = "正在打印：";
inline constexpr const char* kPrintedText = "打印完毕!";

// What the run reaches beyond the core; the form (or a test) sets them.
struct TTakeManySteps {
    // The several-orders member look-up: none when nobody is found.
    std::function<std::optional<TOrderMemberInfoItem>(const TodrHOrderInfoRecord& order, const std::string& mode)>
        LookUpMember;
    CardSwipeDialogFactory CardDialogs;
    // The consumption post by connection mode; true when it went through.
    std::function<bool(TodrHOrderInfoRecord& order, bool printNote, const std::string& mode,
                       const std::string& payModeName)>
        PostMember;
    // The member expense receipt; true when the receipt printer took it. Unset, none is printed.
    std::function<bool(TodrHOrderInfoRecord& order, const TOrderMemberInfoItem& member, bool withoutPoints)>
        PrintMemberReceipt;
    // The reconcile dialog after a partial print; unset, the print's message is shown.
    std::function<void(TodrHOrderInfoRecord& order, platform::TSeatInfoList& seats, const std::string& message)>
        Reconcile;
    platform::ITicketFace* Face = nullptr;
};

// The print progress as the form shows it.
class IManyPrintView {
public:
    virtual ~IManyPrintView() = default;
    virtual void PrintStarted(int ticketCount) = 0;  // bar from 0 to the count, at 0
    virtual void PrintLabel(const std::string& text) = 0;
    virtual void TicketPrinted() = 0;  // the bar one on
    virtual void PrintFinished() = 0;  // the bar at its end: every ticket is out
};

struct TManyOrderRow {
    std::string OrderCode, StatusName, SourceName, Money, Seats, SaleClass, ProductName, OrderDate;
};
struct TManySeatRow {
    std::string OrderCode, Section, Floor, Row, SeatNo;
};

// Whether the run's pay-mode check looks the order's member up: not without a
// member, nor at login node "21" (node "11" does).
bool NeedsMemberCheck(const TodrHOrderInfoRecord& order, const std::string& loginNode);

class TOrderHandlerManyProp {
public:
    // `selected` stays the opener's; the orders are copied.
    TOrderHandlerManyProp(TodrHOrderInfoRecord& selected, const TodrHOrderInfoList& orders,
                          std::string memberConnectMode);

    TTakeManySteps Steps;

    // caption + " " + product + " " + "YYYY-MM-DD hh:nn" of the selected order.
    std::string Caption() const;
    std::vector<TManyOrderRow> OrderRows() const;
    // Makes the selected order current, lists its seats and fills the pay modes.
    std::vector<TManySeatRow> Show();
    // The seats of the order at `index` of the list; the current order stays.
    std::vector<TManySeatRow> SeatsOf(int index);

    const std::vector<TPayModeItem>& PayModes() const { return payModes_; }
    int PayModeIndex() const { return payModeIndex_; }
    void SetPayModeIndex(int index);
    std::string PayModeCode() const;
    std::string PayModeName() const;
    bool CreditVisible() const { return PayModeCode() == "G"; }
    const std::vector<TCreditCompanyItem>& CreditCompanies() const { return credits_; }
    int CreditIndex() const { return creditIndex_; }
    void SetCreditIndex(int index) { creditIndex_ = index; }

    // Fails after its own message; the run's credit company and member are its output.
    bool CheckPayMode();
    // "收款出票": false when the check failed (the dialog stays); else every
    // paid order was tried, the closing prompt shown, and the dialog closes as OK.
    bool Run(IManyPrintView& view);

    bool Busy() const { return busy_; }
    TodrHOrderInfoRecord& Current() { return *current_; }
    const std::optional<TOrderMemberInfoItem>& Member() const { return member_; }
    const std::string& PrintLabelText() const { return label_; }
    // Codes of the orders the core accounted and of those whose tickets printed, in run order.
    const std::vector<std::string>& Accounted() const { return accounted_; }
    const std::vector<std::string>& Printed() const { return printed_; }

private:
    bool AccountAndPrint(TodrHOrderInfoRecord& order, IManyPrintView& view);
    bool CardCheck();

    TodrHOrderInfoRecord* current_;
    TodrHOrderInfoRecord& selected_;
    TodrHOrderInfoList orders_;
    std::vector<std::unique_ptr<TodrHOrderInfoRecord>> taken_;  // the run's copies
    std::string mode_;
    std::vector<TPayModeItem> payModes_;
    int payModeIndex_ = -1;
    std::vector<TCreditCompanyItem> credits_;
    int creditIndex_ = -1;
    std::string creditCode_;
    std::optional<TOrderMemberInfoItem> member_;
    platform::TSaleAccountCondition condition_;
    bool busy_ = false;
    std::string label_;
    std::vector<std::string> accounted_, printed_;
};

}  // namespace qor::takemany
