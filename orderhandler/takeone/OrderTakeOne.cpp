// Taking the tickets of one order. The chain stops at the first refused
// check, which shows its own message and leaves the pay lines as they are.
// An online payment is collected only for a pay line of its own code, for
// that line's amount, and at most once per dialog; once the order is
// accounted a further press collects and accounts nothing.

#include "OrderTakeOne.h"

#include <exception>

#include "CADBPipe.h"
#include "Clock.h"
#include "Currency.h"
#include "FormatUtils.h"
#include "OrderHandlerCommon.h"
#include "QORDialog.h"
#include "SameSecret.h"
#include "StringUtils.h"
#include "ThirdPay.h"

namespace qor {

using platform::FieldType;
using platform::Variant;

namespace {

// Formats to minute precision, so seconds never show; 2024-05-01 14:30:59 comes out as "2024-05-01
// 14:30".
std::string Minutes(DateTime t) { return FormatDateTime("yyyy-mm-dd hh:nn", t); }

// Rounds to two places before formatting, so 12.3 shows as "12.30" and a long fraction never
// reaches the label.
std::string TwoDecimals(double value) { return FormatFloat("0.00", RoundTo(value, -2)); }

}  // namespace

// The handlers capture the screens by reference, so the screens must outlive every print the core
// runs with them; the seat count is captured by value for the opening progress call.
void BindPrintEvents(platform::ISaleTicketCore& core, ITakeOneScreens& screens, int seatCount) {
    core.SetBeforePrintTickets([&screens, seatCount] { screens.BeforePrintTickets(seatCount); });
    core.SetBeforePrintATicket([&screens](const std::string& text) { screens.BeforePrintATicket(text); });
    core.SetAfterPrintATicket([&screens](const std::string&) { screens.AfterPrintATicket(); });
    core.SetAfterPrintTickets([&screens] { screens.AfterPrintTickets(); });
}

// Shows the core's print error when it has one; with no error text, only results other than failed
// and partly printed get the core's result message. The return value tells the caller whether any
// seat is still unprinted, which decides whether the reconcile dialog opens.
bool ReportStoppedPrint(const platform::ISaleTicketCore& core, int result, const platform::TSeatInfoList& seats) {
    std::string text = core.PrintError();
    if (text.empty() && result != platform::kCoreFailed && result != platform::kCorePartlyPrinted)
        text = platform::_ResultSaleTicketCoreMsg(result);
    if (!text.empty()) platform::ShowErrorMessage(text, platform::kCaptionError);
    return seats.Unprinted() > 0;
}

// A partly printed result keeps its own message; otherwise the unprinted count decides. With 3
// seats and 0 unprinted it is the all-printed text, with 3 unprinted the none-printed text, and
// with 1 unprinted the partly printed message.
std::string PrintedPartText(int result, const platform::TSeatInfoList& seats) {
    if (result == platform::kCorePartlyPrinted) return platform::_ResultSaleTicketCoreMsg(result);
    if (seats.Unprinted() == 0) return kAllPrintedText;
    if (seats.Unprinted() == seats.Count()) return kNonePrintedText;
    return platform::_ResultSaleTicketCoreMsg(platform::kCorePartlyPrinted);
}

// Follows the same precedence as ReportStoppedPrint but returns the text instead of showing it:
// printer error first, then the result message, then the printed-part summary for failed or partly
// printed results.
std::string StoppedPrintText(const platform::ISaleTicketCore& core, int result, const platform::TSeatInfoList& seats) {
    if (!core.PrintError().empty()) return core.PrintError();
    if (result != platform::kCoreFailed && result != platform::kCorePartlyPrinted)
        return platform::_ResultSaleTicketCoreMsg(result);
    return PrintedPartText(result, seats);
}

// Returns false both when there is no core and when nothing is unprinted; because the list is
// cleared first, a caller can tell these apart by the list being empty.
bool PrepareReconcileSeats(TodrHOrderInfoRecord& order, platform::TSeatInfoList& seats) {
    seats.Clear();
    std::shared_ptr<platform::ISaleTicketCore> core = platform::_SaleTicketCoreIntf();
    if (!core) return false;
    std::vector<std::string> codes;
    // Reloads the order's seats, so the codes reflect what the server holds now rather than what
    // the dialog opened with.
    const TodrHSeatInfoList& own = order.ReloadSeats();
    for (int i = 0; i < own.Count(); ++i) codes.push_back(own[i].SeatCode);
    core->PrepareSeatInfoList(seats, codes, _odrHContext().AsString(), order.ProductCode, order.SaleClassCode,
                              order.IsGift == "Y");
    return seats.Unprinted() > 0;
}

// Keeps references to the order, member steps and screens, so all three must outlive this object.
TOrderTakeOne::TOrderTakeOne(TodrHOrderInfoRecord& order, std::string memberConnectMode,
                             ITakeOneMemberSteps& member, ITakeOneScreens& screens,
                             CardSwipeDialogFactory cardSwipeDialogs)
    : order_(order),
      connectMode_(std::move(memberConnectMode)),
      memberSteps_(member),
      screens_(screens),
      cardSwipeDialogs_(std::move(cardSwipeDialogs)) {
    // Builds the in-memory pay lines that TakeTickets sends to the core; the pay mode code is kept
    // but hidden from the grid.
    cdsPayModeMoney_.AddField("PayModeCode", FieldType::String, 20);
    cdsPayModeMoney_.AddField("CName", FieldType::String, 20);
    cdsPayModeMoney_.AddField("PayMoney", FieldType::Float);
    cdsPayModeMoney_.AddField("Remark", FieldType::String, 20);
    cdsPayModeMoney_.CreateDataSet();
    cdsPayModeMoney_.FieldByName("PayModeCode").Visible = false;
    cdsPayModeMoney_.FieldByName("CName").DisplayLabel = "支付方式";
    cdsPayModeMoney_.FieldByName("PayMoney").DisplayLabel = "支付金额";
    cdsPayModeMoney_.FieldByName("Remark").DisplayLabel = "备注";
    // The aggregate sums PayMoney over every line and is read through TotalPay, so it follows each
    // Append, Post and Delete.
    cdsPayModeMoney_.AddAggregate("TotalPay", "SUM(PayMoney)");
    cdsPayModeMoney_.SetAggregatesActive(true);
}

// Starts with a space so it can be appended directly to a caption.
std::string TOrderTakeOne::CaptionSuffix() const {
    return " " + order_.ProductName + " " + Minutes(order_.ProductHappenTime);
}

void TOrderTakeOne::RefreshCustomerLabels() {
    labels_.CustomerName = order_.CustomerName;
    labels_.Telephone = order_.CustomerTel;
    labels_.CellPhone = order_.CustomerCellPhone;
    labels_.CertificateType = order_.CertificateType.Name;
    labels_.CertificateNo = order_.CertificateNo;
    labels_.ShippingWay = order_.ShippingWay.Name;
    labels_.ShippingAddress = order_.ShippingAddress;
    labels_.InvoiceHead = order_.InvoiceHead;
    labels_.ShippingComment = order_.ShippingComment;
}

// Fills the labels and seat list, picks a default pay mode, then either shows the lines an already
// paid order has or, for the login group "TVRK", adds its subsidy line.
void TOrderTakeOne::Show() {
    labels_.OrderCode = order_.OrderCode;
    // A default DateTime counts as no order time and shows as an empty label.
    labels_.OrderTime = order_.OrderTime == DateTime{} ? "" : Minutes(order_.OrderTime);
    labels_.OrderFrom = order_.OrderFrom.Name;
    labels_.SaleClass = order_.SaleClassName;
    labels_.Receivables = TwoDecimals(order_.Receivables) + "元";
    labels_.CustomerType = order_.CustomerType.Name;
    RefreshCustomerLabels();
    labels_.SeatCount = std::to_string(order_.SeatCount) + "张";
    // The amount box starts at the full receivable; PayModeClick later lowers it to what is left.
    realAmount_ = TwoDecimals(order_.Receivables);

    seats_.clear();
    const TodrHSeatInfoList& seats = order_.GetSeats();
    for (int i = 0; i < seats.Count(); ++i) seats_.push_back(seats[i]);

    payModeEnabled_ = true;
    // paid_ blocks adding lines and skips the credit and member card checks later on.
    paid_ = order_.OrderStatus.Code == "R";
    payModes_ = odrHDataProvider().GetPayModes(order_.OrderFrom.Code);
    payModeIndex_ = -1;
    if (!payModes_.empty()) {
        payModeIndex_ = 0;
        if (order_.OrderStatus.Code == "R") {
            // Only a positive index replaces the default of 0, so a match at index 0 leaves the
            // selection where it already is.
            const int own = TodrHDataProvider::GetCurrentPayModes(order_.PayModeCode, payModes_);
            if (own > 0) payModeIndex_ = own;
            // Paid through a channel of its own: the pay mode is the channel's.
            const std::string& pm = order_.PayModeCode;
            // For these three codes the pay mode cannot be changed.
            if (pm == "H" || pm == "F" || pm == "W") payModeEnabled_ = false;
        } else if (order_.IsFeeMember == "Y") {
            const int m = TodrHDataProvider::GetFeeMemberPayModes(payModes_);
            if (m > 0) payModeIndex_ = m;
        }
    }
    // Runs even with index -1, where PayModeCode is "", so the member rule and the credit controls
    // are still set.
    PayModeChange(payModeIndex_);

    if (paid_) {
        // The money came in when it was paid: the lines show it, nothing is asked again.
        ShowPaidLines();
        return;
    }
    // The subsidy becomes a line of its own; then PayModeClick leaves the rest, so a receivable of
    // 100 with a subsidy of 30 gives an amount of "70".
    if (_odrHContext().LoginGroupCode() == "TVRK") {
        const double subsidy = ReadSubsidy();
        if (subsidy > 0) {
            AppendLine(kSubsidyPayMode, gGovernmentSubsidyName, subsidy, "");
            PayModeClick();
        }
    }
}

// Reads the first column of the first row; no row, no field or a non-numeric value gives 0, which
// adds no subsidy line.
double TOrderTakeOne::ReadSubsidy() const {
    platform::TCADBPipe pipe;
    const platform::DataPacket p = pipe.GetData(_odrHContext().AsString(),
                                      "SELECT SUBSIDYPRICE FROM qor_subsidy_booking WHERE ORDERCODE = ?",
                                      {Variant(order_.OrderCode)});
    if (p.rows.empty() || p.fields.empty()) return 0;
    const Variant& v = p.rows.front().values.front();
    return v.IsNumber() ? Currency::FromDouble(v.AsNumber()).ToDouble() : 0;
}

// Loads the lines recorded for this order at the login node in PKID order; coalesce falls back to
// the code when the pay mode has no name.
void TOrderTakeOne::ShowPaidLines() {
    platform::TCADBPipe pipe;
    platform::TClientDataSet paid("cdsPaidLines");
    paid.SetData(pipe.GetData(
        _odrHContext().AsString(),
        "SELECT a.PAYMODECODE, coalesce(m.CNAME, a.PAYMODECODE) AS CNAME, a.RELACCEPTABLES, a.REMARK "
        "FROM QOR_ORDER_ACCOUNT_SHOW a LEFT JOIN QOR_PAYMODE m ON m.PAYMODECODE = a.PAYMODECODE "
        "WHERE a.NODECODE = ? AND a.ORDERCODE = ? ORDER BY a.PKID",
        {Variant(_odrHContext().LoginNodeCode()), Variant(order_.OrderCode)}));
    for (paid.First(); !paid.Eof(); paid.Next())
        AppendLine(paid.FieldByName("PAYMODECODE").AsString(), paid.FieldByName("CNAME").AsString(),
                   paid.FieldByName("RELACCEPTABLES").AsFloat(), paid.FieldByName("REMARK").AsString());
    // An order paid without lines of its own was paid in full in its pay mode.
    if (cdsPayModeMoney_.IsEmpty()) {
        // The name defaults to the code; the last pay mode in the list with that code supplies it.
        std::string name = order_.PayModeCode;
        for (const TPayModeItem& mode : payModes_)
            if (mode.Code == order_.PayModeCode) name = mode.Name;
        AppendLine(order_.PayModeCode, name, RoundTo(order_.Receivables, -2), "");
    }
    // Paid online: nothing is collected from the provider again.
    for (cdsPayModeMoney_.First(); !cdsPayModeMoney_.Eof(); cdsPayModeMoney_.Next())
        collected_.insert(cdsPayModeMoney_.FieldByName("PayModeCode").AsString());
    // The loop leaves the cursor at Eof; this puts it back on the first line.
    cdsPayModeMoney_.First();
    PayModeClick();
}

// Returns "" when nothing is selected or the index is out of range.
std::string TOrderTakeOne::PayModeCode() const {
    return payModeIndex_ >= 0 && payModeIndex_ < int(payModes_.size()) ? payModes_[payModeIndex_].Code : "";
}

// An empty set gives a non-numeric aggregate, read here as 0.
double TOrderTakeOne::TotalPay() const {
    const Variant total = cdsPayModeMoney_.AggregateByName("TotalPay").Value();
    return total.IsNumber() ? total.AsNumber() : 0;
}

// Receivable minus the lines: 100.00 with lines of 70 leaves "30". FloatToStr does not pad, so 30
// shows without decimals.
void TOrderTakeOne::PayModeClick() {
    realAmount_ = FloatToStr(RoundTo(order_.Receivables, -2) - TotalPay());
    remark_.clear();
}

// Only for MemberID "-1": the pay buttons are disabled while the member pay mode is selected; for
// other members the flag is left as it was.
void TOrderTakeOne::ApplyMemberRule() {
    if (order_.MemberID == "-1") payButtonsEnabled_ = PayModeCode() != kMemberPayMode;
}

// The credit company list is fetched again each time the credit mode is chosen, and the selection
// goes back to its first entry, or -1 when the list is empty.
void TOrderTakeOne::PayModeChange(int index) {
    payModeIndex_ = index;
    ApplyMemberRule();
    creditVisible_ = PayModeCode() == kCreditPayMode;
    if (creditVisible_) {
        creditCompanies_ = odrHDataProvider().GetCreditCompanyList();
        creditIndex_ = creditCompanies_.empty() ? -1 : 0;
    }
}

// Append, set and Post as one step, so the TotalPay aggregate includes the new line at once.
void TOrderTakeOne::AppendLine(const std::string& code, const std::string& name, double amount,
                               const std::string& remark) {
    cdsPayModeMoney_.Append();
    cdsPayModeMoney_.FieldByName("PayModeCode").SetAsString(code);
    cdsPayModeMoney_.FieldByName("CName").SetAsString(name);
    cdsPayModeMoney_.FieldByName("PayMoney").SetAsFloat(amount);
    cdsPayModeMoney_.FieldByName("Remark").SetAsString(remark);
    cdsPayModeMoney_.Post();
}

// Refused when the order is paid, when a line of this code exists, or when the amount is not above
// zero; the duplicate check runs before the amount check.
bool TOrderTakeOne::AddPayLine() {
    if (paid_) return false;
    ApplyMemberRule();
    // Text that fails to parse becomes 0 and is refused below.
    const double amount = TryStrToFloat(Trim(realAmount_)).value_or(0);
    const std::string code = PayModeCode();
    const std::string name = payModeIndex_ >= 0 && payModeIndex_ < int(payModes_.size())
                                 ? payModes_[payModeIndex_].Name
                                 : std::string();
    // One line per pay mode code; two presses with the same mode give a warning instead of a
    // second line.
    if (cdsPayModeMoney_.Locate("PayModeCode", Variant(code))) {
        platform::ShowWarningMessage(name + kPayRepeatedText, platform::kCaptionWarning);
        return false;
    }
    // Written as !(amount > 0) so zero, negatives and NaN are all refused.
    if (!(amount > 0)) {
        platform::ShowWarningMessage(kPayAmountText, platform::kCaptionWarning);
        return false;
    }
    AppendLine(code, name, amount, remark_);
    return true;
}

// The subsidy line is read from the current row and cannot be deleted; any other current line is
// removed and the total follows.
void TOrderTakeOne::DeletePayLine() {
    if (!DeletePayLineEnabled()) return;
    if (cdsPayModeMoney_.FieldByName("PayModeCode").AsString() == kSubsidyPayMode) {
        platform::DialogService().Message(kSubsidyDeleteText);
        return;
    }
    cdsPayModeMoney_.Delete();
}

std::vector<std::string> TOrderTakeOne::CustomerLines() const { return OrderCustomerLines(order_); }

// member_ is dereferenced before anything else, so it must already hold a looked-up member;
// CheckPayMode sets it before calling here.
bool TOrderTakeOne::CheckMemberCard() {
    const TTakeOneMemberInfo& m = *member_;
    if (!cardSwipeDialogs_) return false;
    std::unique_ptr<ICardSwipeDialog> dialog = cardSwipeDialogs_();
    // A member with IsOneCard "true" must swipe the card and give the password; any other member
    // gives the password only.
    const bool swipe = m.IsOneCard == "true";
    if (swipe) {
        PrepareCardSwipeDialog(*dialog, TCardAsk::SwipeCard, "");
    } else {
        PrepareCardSwipeDialog(*dialog, TCardAsk::PasswordOnly, "");
        dialog->SetWidth(274);
    }
    if (dialog->ShowModal() != kCardDialogOk) return false;
    // An empty stored card number refuses the swipe whatever the dialog read.
    if (swipe && (m.CardNo.empty() || !platform::SameSecret(dialog->CardNo(), m.CardNo))) {
        platform::ShowErrorMessage(kCardNoWrongText, platform::kCaptionError);
        return false;
    }
    // The dialog's PassWordMD5 is compared with the member's PayPassword through SameSecret.
    if (!platform::SameSecret(dialog->PassWordMD5(), m.PayPassword)) {
        platform::ShowErrorMessage(kPasswordWrongText, platform::kCaptionError);
        return false;
    }
    return true;
}

// The credit mode needs a chosen company unless the order is paid. A member order is looked up
// except at nodes "21" and "11", and the member pay mode then needs a fee member and a card check.
// Any exception gives false, which keeps the dialog open.
bool TOrderTakeOne::CheckPayMode(std::string& creditCompanyCode) {
    try {
        const std::string code = PayModeCode();
        if (code == kCreditPayMode && !paid_) {
            if (creditIndex_ < 0 || creditIndex_ >= int(creditCompanies_.size())) {
                platform::ShowPromptMessage(kCreditCompanyText, platform::kCaptionPrompt);
                return false;
            }
            creditCompanyCode = creditCompanies_[creditIndex_].Code;
        }
        const std::string& node = _odrHContext().LoginNodeCode();
        // An empty MemberID or "-1" skips the look-up and leaves member_ as it was.
        if (!order_.MemberID.empty() && order_.MemberID != "-1" && node != "21" && node != "11") {
            member_ = memberSteps_.LookUpMember(order_, connectMode_);
            if (!member_) return false;
            // A paid order's card was charged when it was paid.
            if (code == kMemberPayMode && !paid_) {
                const std::optional<double> id = TryStrToFloat(order_.MemberID);
                // An ID that parses as negative, or a member that is not a fee member, is refused;
                // an ID that does not parse passes the first test.
                if ((id && *id < 0) || order_.IsFeeMember != "Y") {
                    platform::ShowWarningMessage(kNotFeeMemberText, platform::kCaptionWarning);
                    return false;
                }
                // Connect mode "H" accepts without the card dialog.
                if (connectMode_ == "H") return true;
                return CheckMemberCard();
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Skipped when already collected or when there is no WeChat line. Locate puts the cursor on that
// line, so the amount read is its own. Only a charge that succeeds marks it collected, so a second
// press never charges twice.
bool TOrderTakeOne::WXStep() {
    if (collected_.count(platform::_WX_PAY_CODE)) return true;
    if (!cdsPayModeMoney_.Locate("PayModeCode", Variant(std::string(platform::_WX_PAY_CODE)))) return true;
    platform::TReturnInfoRec info;
    const double amount = cdsPayModeMoney_.FieldByName("PayMoney").AsFloat();
    if (!platform::ExcuteWXPay(_odrHContext(), order_.OrderCode, Currency::FromDouble(amount), info)) return false;
    collected_.insert(platform::_WX_PAY_CODE);
    return true;
}

// Same rule as WXStep for the Alipay line: charged once, for that line's amount, and a failure
// keeps the dialog open.
bool TOrderTakeOne::AliPayStep() {
    if (collected_.count(platform::_ALIPAY_TRADE_PAY_CODE)) return true;
    if (!cdsPayModeMoney_.Locate("PayModeCode", Variant(std::string(platform::_ALIPAY_TRADE_PAY_CODE))))
        return true;
    std::string text;
    const double amount = cdsPayModeMoney_.FieldByName("PayMoney").AsFloat();
    if (!platform::ExcuteAliPay(_odrHContext(), order_.OrderCode, Currency::FromDouble(amount), text)) return false;
    collected_.insert(platform::_ALIPAY_TRADE_PAY_CODE);
    return true;
}

TTakeOneResult TOrderTakeOne::TakeTickets() {
    // The order is accounted once; a further press finds nothing left to do.
    if (accounted_) return TTakeOneResult::Ok;
    // Rounded totals must match: a receivable of 100.00 with lines of 70 and 30 goes on, while 70
    // and 20 shows the mismatch prompt.
    if (RoundTo(TotalPay(), -2) != RoundTo(order_.Receivables, -2)) {
        platform::ShowPromptMessage(kPayMismatchText, platform::kCaptionPrompt);
        return TTakeOneResult::Stay;
    }
    std::string creditCompanyCode;
    if (!CheckPayMode(creditCompanyCode)) return TTakeOneResult::Stay;
    // With two or more lines, a member, WeChat or Alipay line is refused, checked in that order,
    // so these modes must be the order's only line.
    if (cdsPayModeMoney_.RecordCount() >= 2) {
        const char* refusal = nullptr;
        if (cdsPayModeMoney_.Locate("PayModeCode", Variant(std::string(kMemberPayMode))))
            refusal = kMultiMemberText;
        else if (cdsPayModeMoney_.Locate("PayModeCode", Variant(std::string(platform::_WX_PAY_CODE))))
            refusal = kMultiWXText;
        else if (cdsPayModeMoney_.Locate("PayModeCode", Variant(std::string(platform::_ALIPAY_TRADE_PAY_CODE))))
            refusal = kMultiAliText;
        if (refusal) {
            platform::ShowPromptMessage(refusal, platform::kCaptionPrompt);
            return TTakeOneResult::Stay;
        }
    }
    // After the refusal above at most one of the two finds a line; a failed charge stops before
    // any accounting.
    if (!WXStep() || !AliPayStep()) return TTakeOneResult::Stay;
    // Ok also covers a print that stopped after accounting; Cancel means accounting was refused or
    // broke off.
    const TTakeOneResult result = AccountAndPrint(creditCompanyCode);
    if (result != TTakeOneResult::Ok) return result;
    // printed_ is set only by a complete print, so a stopped print neither prints the statement
    // nor posts the purchase.
    if (_odrHContext().LoginNodeCode() == "11" && printed_) screens_.PrintStatement(order_);
    if (printed_ && odrHDataProvider().NeedPostPurchaInfo()) {
        const bool printNote = OrderNeedPrintNote(order_.OrderFrom.Code, PayModeCode());
        const std::string name = payModeIndex_ >= 0 ? payModes_[payModeIndex_].Name : std::string();
        bool posted = false;
        try {
            // An exception here is treated like a refused post, since the tickets have already
            // been printed.
            posted = memberSteps_.PostMemberPurchase(order_, member_ ? &*member_ : nullptr, printNote, connectMode_,
                                                     name);
        } catch (const std::exception&) {
            // The tickets are out; a post that broke off is a post that failed.
        }
        if (!posted) platform::ShowWarningMessage(kMemberPostFailedText, platform::kCaptionWarning);
    }
    return result;
}

// Prepares the shared seat list from the order's seats, accounts the pay lines, then prints; busy_
// stays true between the two steps.
TTakeOneResult TOrderTakeOne::AccountAndPrint(const std::string& creditCompanyCode) {
    std::vector<std::string> seatCodes;
    const TodrHSeatInfoList& seats = order_.GetSeats();
    for (int i = 0; i < seats.Count(); ++i) seatCodes.push_back(seats[i].SeatCode);
    std::shared_ptr<platform::ISaleTicketCore> core = platform::_SaleTicketCoreIntf();
    if (!core) return TTakeOneResult::Cancel;
    // This shared list is the one later handed to the reconcile dialog.
    platform::TSeatInfoList& list = platform::pt_SeatInfoList();
    core->PrepareSeatInfoList(list, seatCodes, _odrHContext().AsString(), order_.ProductCode, order_.SaleClassCode,
                              order_.IsGift == "Y");
    busy_ = true;
    try {
        condition_ = {};
        condition_.OrderCode = order_.OrderCode;
        // An order that already carries the member pay mode keeps it, whatever is selected now.
        condition_.PayModeCode = order_.PayModeCode == kMemberPayMode ? std::string(kMemberPayMode) : PayModeCode();
        condition_.CreditCompanyCode = creditCompanyCode;
        condition_.ProductOwnerGroup = order_.ProductOwnerGroup;
        condition_.ProductCode = order_.ProductCode;
        condition_.UserRegType = order_.UserRegType;
        condition_.MemberID = order_.MemberID;
        condition_.IsFeeMember = order_.IsFeeMember;
        // The balance is "0" unless the order is a fee member and a member was looked up.
        condition_.MemberBalance = order_.IsFeeMember == "Y" && member_ ? member_->Balance : "0";
        if (member_) condition_.MemberPassword = member_->PayPassword;
        condition_.MemberCardNo = order_.MemberCardNo;
        condition_.OrderStatus = order_.OrderStatus.Code;
        condition_.Receivables = order_.Receivables;

        core = platform::_SaleTicketCoreIntf();
        const int accountResult =
            core->SaleAccountByPayModes(_odrHContext().AsString(), condition_, order_.ProductOwnerGroup,
                                        CustomerLines(), cdsPayModeMoney_.Data());
        // On refusal accounted_ stays false, so a later press accounts again from the start.
        if (accountResult != platform::kCoreOk) {
            platform::ShowErrorMessage(platform::_ResultSaleTicketCoreMsg(accountResult), platform::kCaptionError);
            busy_ = false;
            return TTakeOneResult::Cancel;
        }
        // Set right after accounting succeeds, so any later press, even after an exception below,
        // returns Ok without accounting twice.
        accounted_ = true;

        core = platform::_SaleTicketCoreIntf();
        BindPrintEvents(*core, screens_, int(seatCodes.size()));
        std::string style;
        // The style is passed in empty and the core's answer replaces it.
        style = core->GetTicketStyle(_odrHContext().AsString(), order_.ProductCode, order_.SectionCode, style);
        std::string printTime;
        const int printResult =
            core->PrintTicket(_odrHContext().AsString(), order_.ProductCode, order_.SectionCode, style,
                              order_.SaleClassCode, list, screens_.TicketFace(), printTime);
        if (printResult == platform::kCoreOk) {
            // A print time that does not parse leaves OrderHandlerTime unchanged.
            if (!printTime.empty())
                if (std::optional<DateTime> t = TryStrToDateTime(printTime)) order_.OrderHandlerTime = *t;
            printed_ = true;
        } else {
            // The progress screen is told first; the reconcile dialog opens only when some seats
            // remain unprinted.
            screens_.PrintStopped(StoppedPrintText(*core, printResult, list));
            // The seats left stay "A" on the server: printed here now, or later from the list.
            if (ReportStoppedPrint(*core, printResult, list)) screens_.Reconcile(order_, list, PrintedPartText(printResult, list));
        }
        busy_ = false;
        // The member receipt is printed whether or not the tickets printed in full; it follows the
        // current selection, not the condition's pay mode.
        if (PayModeCode() == kMemberPayMode && order_.IsFeeMember == "Y")
            memberSteps_.PrintMemberReceipt(order_, member_ ? &*member_ : nullptr,
                                            _odrHContext().ContextEx().GetLoginSubOwnerCode() == "PLNQW");
        return TTakeOneResult::Ok;
    } catch (const std::exception&) {
        busy_ = false;
        return TTakeOneResult::Cancel;
    }
}

// --- the package's member steps ------------------------------------------------

namespace {

// Forwards each member step to the package functions, with DialogService for their messages.
class TTakeOneMemberSteps final : public ITakeOneMemberSteps {
public:
    std::optional<TTakeOneMemberInfo> LookUpMember(const TodrHOrderInfoRecord& order,
                                                   const std::string& connectMode) override {
        return GetOrderMemberInfo(order, connectMode, platform::DialogService());
    }
    // The member pointer is not used; the time passed is the one the print step read into
    // OrderHandlerTime.
    bool PostMemberPurchase(TodrHOrderInfoRecord& order, const TTakeOneMemberInfo*, bool printNote,
                            const std::string& connectMode, const std::string& payModeName) override {
        return PostOrderMember(order, printNote, connectMode, payModeName, order.OrderHandlerTime,
                               platform::DialogService());
    }
    void PrintMemberReceipt(TodrHOrderInfoRecord& order, const TTakeOneMemberInfo* member,
                            bool withoutPoints) override {
        // Nodes that skip the look-up have no member to print for.
        if (!member) return;
        // The login sub-owner "PLNQW" chooses printexpensedetailPLNQW; every other owner gets
        // printexpensedetail.
        if (withoutPoints)
            printexpensedetailPLNQW(order, *member, Now());
        else
            printexpensedetail(order, *member, Now());
    }
};

}  // namespace

// One function-local static, built on first call and shared by every caller.
ITakeOneMemberSteps& TakeOneMemberSteps() {
    static TTakeOneMemberSteps steps;
    return steps;
}

// --- the reconcile dialog ---------------------------------------------------

TReconcilePrint::TReconcilePrint(TodrHOrderInfoRecord& order, platform::TSeatInfoList& seats, std::string message,
                                 ITakeOneScreens& screens)
    : order_(order), seats_(seats), message_(std::move(message)), screens_(screens) {
    // Built at once, so the listed seats are ready before the first ContinuePrint.
    Rebuild();
}

// Lists the order's records for seats the shared list still marks unprinted; a seat code the order
// does not have is skipped.
void TReconcilePrint::Rebuild() {
    listed_.clear();
    const TodrHSeatInfoList& seats = order_.GetSeats();
    for (const platform::TSaleSeatInfo& item : seats_.Items) {
        if (item.Printed) continue;
        const int i = seats.Find(std::to_string(item.SeatCode));
        if (i >= 0) listed_.push_back(seats[i]);
    }
}

// Reprints the shared seat list on the same core; success ends the dialog. Otherwise it asks the
// server whether all seats are printed, and if not it reports and narrows the list to the seats
// still missing.
TTakeOneResult TReconcilePrint::ContinuePrint() {
    busy_ = true;
    try {
        std::shared_ptr<platform::ISaleTicketCore> core = platform::_SaleTicketCoreIntf();
        if (!core) {
            busy_ = false;
            return TTakeOneResult::Stay;
        }
        // Progress counts only the seats still listed.
        BindPrintEvents(*core, screens_, int(listed_.size()));
        std::string style;
        style = core->GetTicketStyle(_odrHContext().AsString(), order_.ProductCode, order_.SectionCode, style);
        // The same core: a fresh one would print without the bound progress.
        const int result = core->RePrintTicket(_odrHContext().AsString(), order_.OrderCode, order_.ProductCode,
                                               order_.SectionCode, style, order_.SaleClassCode, seats_,
                                               screens_.TicketFace());
        busy_ = false;
        if (result == platform::kCoreOk) return TTakeOneResult::Ok;
        // Another till may have printed the rest meanwhile: the server knows.
        if (core->PrintError().empty()) {
            // Read on a copy: the listed seats stay the order's own.
            TodrHOrderInfoRecord again = order_;
            platform::TSeatInfoList now;
            // Returns false with a non-empty list only when a core answered and every seat is
            // printed; an empty list means no core and falls through to the normal report.
            if (!PrepareReconcileSeats(again, now) && now.Count() > 0) {
                for (platform::TSaleSeatInfo& item : seats_.Items) item.Printed = true;
                screens_.PrintStopped(kAllPrintedText);
                platform::ShowPromptMessage(kAllPrintedText, platform::kCaptionPrompt);
                return TTakeOneResult::Ok;
            }
        }
        screens_.PrintStopped(StoppedPrintText(*core, result, seats_));
        // The printer's message, then the seats still missing; the next
        // "继续打印" prints only those.
        message_ = PrintedPartText(result, seats_);
        // With no printer error and a ticket face present the summary is shown; otherwise
        // ReportStoppedPrint chooses the message.
        if (core->PrintError().empty() && result != platform::kCoreNoTicketFace)
            platform::ShowErrorMessage(message_, platform::kCaptionError);
        else
            ReportStoppedPrint(*core, result, seats_);
        // Narrows the listed seats to those still unprinted, which is what the next press prints.
        Rebuild();
        return TTakeOneResult::Stay;
    } catch (const std::exception&) {
        busy_ = false;
        return TTakeOneResult::Stay;
    }
}

}  // namespace qor
