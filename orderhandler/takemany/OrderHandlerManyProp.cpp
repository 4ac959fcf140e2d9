/*
 * Handles several paid orders taken together: it builds display rows for the orders and their
 * seats, keeps the chosen pay mode and credit company, and checks the member and card. Run then
 * accounts and prints each paid order through the sale-ticket core. Show must come before Run,
 * because it loads the pay modes and points current_ at the selected order, which CheckPayMode
 * reads. Optional steps in Steps (member lookup, card dialog, member post, reconcile, member
 * receipt) are skipped or treated as failure when unset. Print progress reaches the view through
 * core callbacks that are bound per order and always unbound again.
 */
#include "OrderHandlerManyProp.h"

#include <cstdlib>

#include "FormatUtils.h"
#include "OrderHandlerCommon.h"
#include "OrderMember.h"
#include "OrderTakeOne.h"
#include "QORDialog.h"
#include "SameSecret.h"

namespace qor::takemany {

// A member check is needed only for a real member ID (not empty, not "-1") and a login node other
// than "21". For example, MemberID "1001" on node "10" is checked, while the same order on node
// "21" is not.
bool NeedsMemberCheck(const TodrHOrderInfoRecord& order, const std::string& loginNode) {
    return !order.MemberID.empty() && order.MemberID != "-1" && loginNode != "21";
}

TOrderHandlerManyProp::TOrderHandlerManyProp(TodrHOrderInfoRecord& selected, const TodrHOrderInfoList& orders,
                                             std::string memberConnectMode)
    : current_(&selected), selected_(selected), mode_(std::move(memberConnectMode)) {
    orders_.Assign(orders);
}

std::string TOrderHandlerManyProp::Caption() const {
    // The caption uses the selected order's product and its happen time down to the minute.
    return std::string(kCaptionMany) + " " + selected_.ProductName + " " +
           FormatDateTime("yyyy-mm-dd hh:nn", selected_.ProductHappenTime);
}

std::vector<TManyOrderRow> TOrderHandlerManyProp::OrderRows() const {
    std::vector<TManyOrderRow> rows;
    for (int i = 0; i < orders_.Count(); ++i) {
        const TodrHOrderInfoRecord& o = orders_[i];
        // One row per order: the amount with two decimals and the currency sign, the seat count
        // with its unit, and the order time as a date only.
        rows.push_back({o.OrderCode, o.OrderStatus.Name, o.OrderFrom.Name, FormatFloat("0.00", o.Receivables) + "元",
                        std::to_string(o.SeatCount) + "张", o.SaleClassName, o.ProductName,
                        FormatDateTime("yyyy-mm-dd", o.OrderTime)});
    }
    return rows;
}

namespace {

// One row per seat, each tagged with its order's code so rows from different orders can be told
// apart.
std::vector<TManySeatRow> SeatRows(TodrHOrderInfoRecord& order) {
    std::vector<TManySeatRow> rows;
    const TodrHSeatInfoList& seats = order.GetSeats();
    for (int i = 0; i < seats.Count(); ++i)
        rows.push_back({order.OrderCode, seats[i].SectionName, seats[i].FloorName, seats[i].RowName, seats[i].SeatNo});
    return rows;
}

}  // namespace

std::vector<TManySeatRow> TOrderHandlerManyProp::Show() {
    current_ = &selected_;
    std::vector<TManySeatRow> rows = SeatRows(selected_);
    // Pay modes come from the selected order's source, and the first one is chosen by default. For
    // a fee member a positive index from GetFeeMemberPayModes is chosen instead; 0 or a negative
    // index keeps the first.
    payModes_ = odrHDataProvider().GetPayModes(selected_.OrderFrom.Code);
    payModeIndex_ = payModes_.empty() ? -1 : 0;
    if (selected_.IsFeeMember == "Y") {
        const int m = TodrHDataProvider::GetFeeMemberPayModes(payModes_);
        if (m > 0) payModeIndex_ = m;
    }
    // Passing the index through SetPayModeIndex also loads the credit companies when they are
    // visible.
    SetPayModeIndex(payModeIndex_);
    return rows;
}

std::vector<TManySeatRow> TOrderHandlerManyProp::SeatsOf(int index) {
    // An index outside the orders, or a failure while loading seats, gives an empty list instead
    // of an error.
    if (index < 0 || index >= orders_.Count()) return {};
    try {
        return SeatRows(orders_[index]);
    } catch (const std::exception&) {
        return {};
    }
}

void TOrderHandlerManyProp::SetPayModeIndex(int index) {
    // Any index outside the loaded pay modes is stored as -1, and PayModeCode and PayModeName then
    // give empty text.
    payModeIndex_ = index >= 0 && index < int(payModes_.size()) ? index : -1;
    if (CreditVisible()) {
        // The credit list is fetched again on each change and its selection resets to the first
        // entry, or -1 when the list is empty.
        credits_ = odrHDataProvider().GetCreditCompanyList();
        creditIndex_ = credits_.empty() ? -1 : 0;
    }
}

std::string TOrderHandlerManyProp::PayModeCode() const {
    return payModeIndex_ < 0 ? std::string() : payModes_[payModeIndex_].Code;
}

std::string TOrderHandlerManyProp::PayModeName() const {
    return payModeIndex_ < 0 ? std::string() : payModes_[payModeIndex_].Name;
}

bool TOrderHandlerManyProp::CheckPayMode() {
    try {
        const std::string code = PayModeCode();
        // The credit code and the member are cleared on every call, so a failed or non-credit
        // check never keeps an earlier choice.
        creditCode_.clear();
        // Pay mode "G" needs a selected credit company; with none the operator is told and the
        // check fails.
        if (code == "G") {
            if (creditIndex_ < 0 || creditIndex_ >= int(credits_.size())) {
                platform::ShowPromptMessage(kNoCreditCompanyText, platform::kCaptionPrompt);
                return false;
            }
            creditCode_ = credits_[creditIndex_].Code;
        }
        member_.reset();
        const TodrHOrderInfoRecord& order = *current_;
        if (!NeedsMemberCheck(order, _odrHContext().LoginNodeCode())) return true;
        // Without a lookup step member_ stays empty and the check fails.
        if (Steps.LookUpMember) member_ = Steps.LookUpMember(order, mode_);
        if (!member_) return false;
        if (code != "M") return true;
        // For "M" the member must be a fee member with an ID that is not negative. strtol reads
        // non-numeric text as 0, which passes this test.
        if (std::strtol(order.MemberID.c_str(), nullptr, 10) < 0 || order.IsFeeMember != "Y") {
            platform::ShowWarningMessage(kNotStoredValueText, platform::kCaptionWarning);
            return false;
        }
        // Every connection mode asks, "H" too.
        return CardCheck();
    } catch (const std::exception&) {
        // Any exception fails the check instead of escaping to the caller.
        return false;
    }
}

bool TOrderHandlerManyProp::CardCheck() {
    // With no dialog factory, or a factory that gives nothing, the card check fails.
    std::unique_ptr<ICardSwipeDialog> dialog = Steps.CardDialogs ? Steps.CardDialogs() : nullptr;
    if (!dialog) return false;
    const bool oneCard = member_->IsOneCard == "true";
    // One-card members swipe their card; the others enter only a password, in a narrower dialog.
    PrepareCardSwipeDialog(*dialog, oneCard ? TCardAsk::SwipeCard : TCardAsk::PasswordOnly, "");
    if (!oneCard) dialog->SetWidth(274);
    if (dialog->ShowModal() != kCardDialogOk) return false;
    // An empty stored card number is refused even when the swipe matches it. Both card and
    // password are compared with SameSecret.
    if (oneCard && (member_->CardNo.empty() || !platform::SameSecret(dialog->CardNo(), member_->CardNo))) {
        platform::ShowErrorMessage(kWrongCardText, platform::kCaptionError);
        return false;
    }
    if (!platform::SameSecret(dialog->PassWordMD5(), member_->PayPassword)) {
        platform::ShowErrorMessage(kWrongPasswordText, platform::kCaptionError);
        return false;
    }
    return true;
}

bool TOrderHandlerManyProp::Run(IManyPrintView& view) {
    // The pay mode and member are checked once, against current_, before any order is touched.
    if (!CheckPayMode()) return false;
    // Only the accounted and printed lists are cleared per run. Each clone is moved into taken_
    // and stays there, so the order reference passed on keeps pointing at a live clone.
    accounted_.clear();
    printed_.clear();
    for (int i = 0; i < orders_.Count(); ++i) {
        std::unique_ptr<TodrHOrderInfoRecord> copy = orders_.GetCloneItems(i);
        // Orders not in the paid status are skipped.
        if (copy->OrderStatus.Name != kPaidStatusName) continue;
        TodrHOrderInfoRecord& order = *copy;
        taken_.push_back(std::move(copy));
        // An order that failed to print gets no member post; the loop goes on with the next order.
        if (!AccountAndPrint(order, view)) continue;
        try {
            if (odrHDataProvider().NeedPostPurchaInfo()) {
                // Order source "2" is sent as "02" and "3" as "03"; any other source is sent as
                // empty text.
                const bool note = odrHDataProvider().NeedPrintNote(order.MemberID, order.OrderFrom.Code == "2" ? "02"
                                                                   : order.OrderFrom.Code == "3"            ? "03"
                                                                                                           : "",
                                                                   PayModeCode());
                // A missing post step, a false result or an exception only warns; the run still
                // goes on.
                if (!Steps.PostMember || !Steps.PostMember(order, note, mode_, PayModeName()))
                    platform::ShowWarningMessage(kMemberPostFailedText, platform::kCaptionWarning);
            }
        } catch (const std::exception&) {
            platform::ShowWarningMessage(kMemberPostFailedText, platform::kCaptionWarning);
        }
    }
    // The closing prompt shows the last progress label set by the print callbacks or by a part
    // print.
    platform::ShowPromptMessage(label_, platform::kCaptionPrompt);
    return true;
}

bool TOrderHandlerManyProp::AccountAndPrint(TodrHOrderInfoRecord& order, IManyPrintView& view) {
    bool printed = false;
    try {
        // current_ follows the order being handled, so later steps see this order, not the
        // selected one.
        current_ = &order;
        const std::string context = _odrHContext().AsString();
        std::shared_ptr<platform::ISaleTicketCore> core = platform::_SaleTicketCoreIntf();
        if (!core) return false;
        platform::TSeatInfoList& seats = platform::pt_SeatInfoList();
        std::vector<std::string> codes;
        const TodrHSeatInfoList& own = order.GetSeats();
        for (int i = 0; i < own.Count(); ++i) codes.push_back(own[i].SeatCode);
        // The shared seat list is filled for this order's seat codes before accounting; the print
        // step below uses the same list.
        core->PrepareSeatInfoList(seats, codes, context, order.ProductCode, order.SaleClassCode, order.IsGift == "Y");
        // busy_ stays true for the account and print steps and is cleared on every way out: a
        // refused account, the normal end or an exception.
        busy_ = true;

        condition_ = {};
        condition_.OrderCode = order.OrderCode;
        // An order already paid by "M" keeps "M"; any other order uses the chosen pay mode.
        condition_.PayModeCode = order.PayModeCode == "M" ? "M" : PayModeCode();
        condition_.CreditCompanyCode = creditCode_;
        condition_.ProductOwnerGroup = order.ProductOwnerGroup;
        condition_.ProductCode = order.ProductCode;
        condition_.UserRegType = order.UserRegType;
        condition_.MemberID = order.MemberID;
        condition_.IsFeeMember = order.IsFeeMember;
        // The balance is sent only for a fee member whose record was looked up; otherwise "0" is
        // sent.
        condition_.MemberBalance = order.IsFeeMember == "Y" && member_ ? member_->Balance : "0";
        condition_.Receivables = order.Receivables;
        const int result =
            core->SaleAccount(_odrHContext().AsString(), condition_, order.ProductOwnerGroup, OrderCustomerLines(order));
        if (result != platform::kCoreOk) {
            platform::ShowErrorMessage(platform::_ResultSaleTicketCoreMsg(result), platform::kCaptionError);
            busy_ = false;
            return false;
        }
        // The order is counted as accounted before printing, so accounted_ also lists orders whose
        // print later fails.
        accounted_.push_back(order.OrderCode);

        const int ticketCount = seats.Count();
        // The handlers hold the view: unbound on every way out of this order.
        struct Unbind {
            platform::ISaleTicketCore& core;
            ~Unbind() {
                core.SetBeforePrintTickets(nullptr);
                core.SetBeforePrintATicket(nullptr);
                core.SetAfterPrintATicket(nullptr);
                core.SetAfterPrintTickets(nullptr);
            }
        } unbind{*core};
        // The lambdas capture view and this by reference. The Unbind object above clears them even
        // when an exception leaves the function.
        core->SetBeforePrintTickets([&view, ticketCount] { view.PrintStarted(ticketCount); });
        core->SetBeforePrintATicket([this, &view](const std::string& text) {
            label_ = kPrintingText + text;
            view.PrintLabel(label_);
        });
        core->SetAfterPrintATicket([&view](const std::string&) { view.TicketPrinted(); });
        core->SetAfterPrintTickets([this, &view] {
            label_ = kPrintedText;
            view.PrintLabel(label_);
        });
        std::string style;
        // GetTicketStyle is called with an empty style, and its result is passed on to
        // PrintTicket.
        style = core->GetTicketStyle(_odrHContext().AsString(), order.ProductCode, order.SectionCode, style);
        std::string printTime;
        const int print = core->PrintTicket(_odrHContext().AsString(), order.ProductCode, order.SectionCode, style,
                                            order.SaleClassCode, seats, Steps.Face, printTime);
        if (print == platform::kCoreOk) {
            // A print time that is missing or cannot be parsed leaves OrderHandlerTime unchanged.
            if (!printTime.empty())
                if (std::optional<DateTime> t = TryStrToDateTime(printTime)) order.OrderHandlerTime = *t;
            printed = true;
            printed_.push_back(order.OrderCode);
        } else {
            // Accounted, not all printed: the printer's message, then the seats
            // still missing (they stay "A" on the server for a later run).
            label_ = PrintedPartText(print, seats);
            view.PrintLabel(label_);
            if (ReportStoppedPrint(*core, print, seats)) {
                // Without the reconcile dialog the operator still learns of the part print.
                if (Steps.Reconcile)
                    Steps.Reconcile(order, seats, label_);
                else
                    platform::ShowErrorMessage(label_, platform::kCaptionError);
            }
            // If the report left no seat unprinted, the view is told printing finished, but this
            // order still counts as not printed.
            if (seats.Unprinted() == 0) {
                label_ = kPrintedText;
                view.PrintLabel(label_);
                view.PrintFinished();
            }
        }
        busy_ = false;

        // The member receipt is printed only for "M" with a looked-up one-card member and a
        // receipt step. Points are left off when the login's sub-owner code equals that fixed
        // code.
        if (PayModeCode() == "M" && member_ && member_->IsOneCard == "true" && Steps.PrintMemberReceipt) {
            const bool withoutPoints = _odrHContext().ContextEx().GetLoginSubOwnerCode() == "PLNQW";
            if (!Steps.PrintMemberReceipt(order, *member_, withoutPoints))
                platform::ShowErrorMessage(kReceiptPrinterFailedText, platform::kCaptionError);
        }
    } catch (const std::exception&) {
        // An exception is swallowed and the function returns the flag as it stood at that point.
        // For example, a failure in the receipt step after a good print still returns true.
        busy_ = false;
    }
    return printed;
}

}  // namespace qor::takemany
