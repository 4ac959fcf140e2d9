// The member expense receipt of the sale dialog.

#include "MemberReceipt.h"

#include <string>

#include "CDTicketOfficeOrderShow.h"
#include "Clock.h"
#include "TicketOfficeShowImpl.h"

namespace qor {

// --- the sale dialog's receipt --------------------------------------------------

void TCDTicketOfficeOrderShow::printexpensedetail() { PrintMemberReceipt(true); }

// Builds the same receipt as printexpensedetail, but with the withPoints flag cleared when the
// receipt lines are made.
void TCDTicketOfficeOrderShow::printexpensedetailPLNQW() { PrintMemberReceipt(false); }

// Sends the finished text unchanged to the named printer through SendRawReceipt, with its last
// flag false.
void TCDTicketOfficeOrderShow::WriteRawStringToPrinter(const std::string& printerName, const std::string& document) {
    SendRawReceipt(printerName, document, false);
}

void TCDTicketOfficeOrderShow::PrintMemberReceipt(bool withPoints) {
    ReceiptMember member;
    member.groupName = QORContext_.LoginGroupName();
    // With no selected member, the name and balance keep ReceiptMember's defaults. The card number
    // and points still come from the dialog's own fields.
    if (const TMemberInfoNodeData* row = SelectedMember()) {
        member.name = row->Name;
        member.balance = row->Balance;
    }
    member.cardNo = MemberCardNo_;
    member.points = CardPoints_;
    member.consumePoints = CardConsumePoints_;
    member.consumeMoney = CardConsumeMoney_;

    ReceiptOrder order;
    order.productName = ProductName_;
    order.happenTime = HappenTime_;
    order.placeName = PlaceName_;
    // The twelve level rows as gathered.
    int rows = 0;
    // Only the first twelve price-level rows are taken; any later rows are dropped. The cursor is
    // not moved back to the first row afterwards.
    for (cdslevelprice.First(); !cdslevelprice.Eof() && rows < 12; cdslevelprice.Next(), ++rows)
        order.levels.push_back({cdslevelprice.FieldByName("PRICE").AsFloat(),
                                cdslevelprice.FieldByName("SEATAMOUNT").AsInteger()});
    order.seatCount = cdsOrder.FieldByName("SEATCOUNT").AsInteger();
    order.discountText = Controls().DiscountText();
    order.receivables = cdsOrder.FieldByName("RECEIVABLES").AsFloat();

    // The lines are kept in memo1_ and then both saved to file and printed, so the file and the
    // printout come from the same text.
    memo1_ = MemberReceiptLines(member, {order}, withPoints, false, Now());
    SaveMemberReceiptFile(memo1_);
    WriteRawStringToPrinter(kReceiptPrinter, MemberReceiptDocument(memo1_));
}

}  // namespace qor
