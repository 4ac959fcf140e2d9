// The cart paid with a member's stored-value card: the card as the only pay
// line, the card and password of the cart's member against the cart's total,
// the member receipt of the whole cart and the per-order consumption posts.
#include <memory>
#include <stdexcept>
#include <vector>

#include "CDTicketOfficeShow.h"
#include "Clock.h"
#include "MemberReceipt.h"
#include "QORDialog.h"
#include "TicketOfficeShowDM.h"
#include "TicketOfficeShowImpl.h"
#include "SeatSaleModuleParts.h"

namespace qor {

using platform::TClientDataSet;
using platform::Variant;

using seat_sale::Impl;

// Decides from the number of pay lines. With two or more, a member card line among them stops the
// run with a prompt, because the card must pay alone. With exactly one line in the member card
// mode, that mode is written onto every order. No lines, or one line of another mode, pass
// unchanged.
bool TCDTicketOfficeShow::CheckMemberPayByBatch() {
    // An inactive pay list counts as zero lines, so neither branch touches it and the check
    // passes.
    const int lines = cdsPayModeMoney.Active() ? cdsPayModeMoney.RecordCount() : 0;
    if (lines >= 2) {
        if (cdsPayModeMoney.Locate("PayModeCode", Variant(member_pay::kMemberCardPayMode))) {
            platform::ShowPromptMessage(member_pay::kMemberCardAloneText, platform::kCaptionPrompt);
            return false;
        }
        return true;
    }
    if (lines == 1) {
        cdsPayModeMoney.First();
        if (cdsPayModeMoney.FieldByName("PayModeCode").AsString() != member_pay::kMemberCardPayMode || !cdsOrderList.Active())
            return true;
        // The guard spans the whole loop, so the list's controls stay disabled while each order
        // row is edited and posted.
        platform::ScopedDisableControls off(cdsOrderList);
        for (cdsOrderList.First(); !cdsOrderList.Eof(); cdsOrderList.Next()) {
            cdsOrderList.Edit();
            cdsOrderList.FieldByName("PayModeCode").SetAsString(member_pay::kMemberCardPayMode);
            cdsOrderList.Post();
        }
    }
    return true;
}

// Clears CartNeedCharge first, so a failed or skipped check never carries over an earlier run's
// charge. The checks run in order: stored-value member, card and password dialog, then balance
// against the cart total. On success it sets CartNeedCharge, which SaleAccount passes to
// BatchAccount, and CartChargedBalance, which PrintCartReceipt draws down.
bool TCDTicketOfficeShow::CheckFeesMemberByBatch() {
    CartNeedCharge = false;
    // With no cart form, or any pay mode other than the member card, the check passes and nothing
    // will be charged.
    if (!cartForm_ || cartForm_->PayModeChoice() != member_pay::kMemberCardPayMode) return true;
    if (CartMemberIDText.empty() || !CartMemberIsFeesMember) {
        platform::ShowWarningMessage(member_pay::kNotStoredValueText, platform::kCaptionWarning);
        return false;
    }

    {
        // Made for this check only and freed on every way out of it.
        std::unique_ptr<ICardSwipeDialog> dialog = cardSwipeDialogs_ ? cardSwipeDialogs_() : nullptr;
        // A missing dialog factory, or one that yields no dialog, fails the check without a
        // message.
        if (!dialog) return false;
        const TCardAsk ask = CardAskFor(CartMemberIsOneCard, CartCardNo, CartMemberCardNo);
        // Except when asking only the password of a card already read, the remembered card number
        // is cleared so the dialog starts empty.
        if (ask != TCardAsk::PasswordOfReadCard) CartCardNo.clear();
        PrepareCardSwipeDialog(*dialog, ask, CartCardNo);
        // Cancelling fails the check silently.
        if (dialog->ShowModal() == kCardDialogCancel) return false;
        // The card number is compared only when a swipe is asked for; an empty member card number
        // always counts as the wrong card.
        if (ask == TCardAsk::SwipeCard && (CartMemberCardNo.empty() || dialog->CardNo() != CartMemberCardNo)) {
            platform::ShowErrorMessage(member_pay::kWrongCardText, platform::kCaptionError);
            dialog->SetCardNoText("");
            return false;
        }
        // The dialog's PassWordMD5 value is compared as it stands with CartMemberPayPassword,
        // whatever the ask mode.
        if (dialog->PassWordMD5() != CartMemberPayPassword) {
            platform::ShowErrorMessage(member_pay::kWrongPasswordText, platform::kCaptionError);
            dialog->SetCardNoText("");
            return false;
        }
    }

    if (CartMemberSelected && CartMemberIsFeesMember) {
        // Compared in whole cents, not as doubles. A balance of 100.00 against a total of 100.004
        // gives 10000 against 10000 and passes; against 100.01 it gives 10000 against 10001 and is
        // refused.
        if (CartCents(CartMemberBalance) < CartCents(BatchReceivables())) {
            platform::ShowPromptMessage(member_pay::kLowBalanceText, platform::kCaptionPrompt);
            return false;
        }
        CartNeedCharge = true;
        // Holds the balance before this sale; each order's receivables are subtracted from it
        // while the receipt is built.
        CartChargedBalance = CartMemberBalance;
    }
    return true;
}

// --- the member post --------------------------------------------------------------

bool TCDTicketOfficeShow::SaveMemberSaleInfoByBatch() {
    // Only the application server takes the consumption of a cart.
    if (ConnectJexByDB_ == "Y") return SaveMemberSaleInfoByBatch_ByServer();
    // For any other ConnectJexByDB_ value nothing is posted and false comes back, which
    // BatchAccountPrint reports as a warning.
    return false;
}

// Posts one consumption per order through the server. cdsTempOrderList is a copy of the order list
// that loses its head row after each post, so every call gets the current order followed by those
// not yet posted. The first failed post returns false and leaves the later orders unposted.
bool TCDTicketOfficeShow::SaveMemberSaleInfoByBatch_ByServer() {
    if (!CartOpen()) return false;
    // The pay mode and the policy named are those of the cart form and the main screen.
    std::string costType, doPrint;
    // With no pay mode rows, costType and doPrint stay empty, so no note is asked to print.
    if (cdsPayModeBrief.Active() && !cdsPayModeBrief.IsEmpty()) {
        if (cartForm_) cdsPayModeBrief.Locate("PayModeCode", Variant(cartForm_->PayModeChoice()));
        costType = cdsPayModeBrief.FieldByName("CName").AsString();
        doPrint = cdsPayModeBrief.FieldByName("IsPrintNote").AsString();
    }
    const std::string saleClassName =
        cdsSaleClass.Active() && !cdsSaleClass.IsEmpty() ? cdsSaleClass.FieldByName("CName").AsString() : "";

    // The copy and the order list are walked in step, one row each per pass.
    cdsTempOrderList.SetData(cdsOrderList.Data());
    cdsTempOrderList.First();
    for (cdsOrderList.First(); !cdsOrderList.Eof(); cdsOrderList.Next()) {
        const std::string text = ServerConsumeText(
            {CartMemberID, QORContext_.LoginUserCode(), cdsOrderList.FieldByName("ProductName").AsString(),
             cdsOrderList.FieldByName("HappenTime").AsString(), cdsOrderList.FieldByName("PlaceName").AsString(),
             saleClassName, costType, ProductOwnerGroup_});
        // The print flag is true only for "Y".
        if (!Impl().SaveMemberSaleInfo_ByServer(cdsTempOrderList.Data(), text, doPrint == "Y")) return false;
        // The first row is always the order being posted.
        cdsTempOrderList.First();
        cdsTempOrderList.Delete();
    }
    return true;
}

// --- the cart's member receipt -------------------------------------------------------

void TCDTicketOfficeShow::printexpensedetail() { PrintCartReceipt(true); }

void TCDTicketOfficeShow::printexpensedetailPLNQW() { PrintCartReceipt(false); }

void TCDTicketOfficeShow::PrintCartReceipt(bool withPoints) {
    // Cleared first, so a run that throws below leaves no earlier receipt on the form.
    if (cartForm_) cartForm_->SetReceiptLines({});
    ReceiptMember member;
    member.groupName = QORContext_.LoginGroupName();
    member.name = CartMemberName;
    member.cardNo = CartMemberCardNo;
    member.points = CartMemberPoints;
    member.consumePoints = CartMemberConsumePoints;
    member.consumeMoney = CartMemberConsumeMoney;
    // Taken before the loop subtracts. The receipt shows the balance before the sale, while
    // CartChargedBalance ends lower: 500 with orders of 120 and 80 ends at 300.
    member.balance = CartChargedBalance;

    std::vector<ReceiptOrder> orders;
    if (cdsOrderList.Active()) {
        for (cdsOrderList.First(); !cdsOrderList.Eof(); cdsOrderList.Next()) {
            ReceiptOrder order;
            order.productName = cdsOrderList.FieldByName("ProductName").AsString();
            order.happenTime = cdsOrderList.FieldByName("HappenTime").AsString();
            order.placeName = cdsOrderList.FieldByName("PlaceName").AsString();
            // The order's own level rows; the ones without seats print nothing and add nothing.
            if (TClientDataSet* levels = cdsDiscount()) {
                int rows = 0;
                // At most 12 level rows go onto each order; any further ones are dropped.
                for (levels->First(); !levels->Eof() && rows < 12; levels->Next(), ++rows)
                    order.levels.push_back({levels->FieldByName("PRICE").AsFloat(),
                                            static_cast<int>(levels->FieldByName("SEATAMOUNT").AsInteger())});
            }
            order.seatCount = static_cast<int>(cdsOrderList.FieldByName("SEATCOUNT").AsInteger());
            order.discountText = cdsOrderList.FieldByName("DiscountName").AsString();
            order.receivables = cdsOrderList.FieldByName("RECEIVABLES").AsFloat();
            CartChargedBalance -= order.receivables;
            orders.push_back(std::move(order));
        }
    }

    // The same lines go to the form, the receipt file and the receipt printer, in that order.
    const std::vector<std::string> lines = MemberReceiptLines(member, orders, withPoints, true, Now());
    if (cartForm_) cartForm_->SetReceiptLines(lines);
    SaveMemberReceiptFile(lines);
    WriteRawStringToPrinter(kReceiptPrinter, MemberReceiptDocument(lines));
}

// --- the order edit dialog --------------------------------------------------------

void TCDTicketOfficeShow::ShowEditBatchOrderForm() {
    TClientDataSet* levels = cdsDiscount();
    // With no level rows there is nothing to edit and no dialog opens.
    if (!levels) return;
    // The dialog pairs its copy with the order's level rows one to one.
    levels->DisableControls();
    levels->SetFiltered(false);
    std::unique_ptr<TTicketOfficeShowDM> dm;
    // Runs on both the normal and the throwing way out. It frees the data module only if this call
    // made it, and clears the shared pointer only while that pointer still names it. Filtering is
    // switched on again whether or not it was on before.
    auto restore = [&] {
        if (dm && TicketOfficeShowDM == dm.get()) TicketOfficeShowDM = nullptr;
        dm.reset();
        levels->SetFiltered(true);
        levels->EnableControls();
    };
    try {
        // A data module that already exists is used as is and left in place.
        if (!TicketOfficeShowDM) {
            dm = std::make_unique<TTicketOfficeShowDM>();
            TicketOfficeShowDM = dm.get();
        }
        if (screens_) screens_->ShowEditBatchOrderForm(*this);
    } catch (...) {
        restore();
        // The rows are restored before the exception goes on to the caller.
        throw;
    }
    restore();
}

}  // namespace qor
