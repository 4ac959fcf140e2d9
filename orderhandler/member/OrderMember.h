#pragma once
// Order handling's member steps: the member of the order being taken, the
// consumption post to the back end of the connection mode, the member expense
// receipt, the statement of an order and the reprint of the last receipt.
// The two take-tickets dialogs and the order-handling screen call these; no Qt.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrderHandlerTypes.h"

namespace qor {

namespace platform {
class IDialogService;
}

// The member of the order being taken, as the dialogs keep it (ten texts).
struct TOrderMemberInfoItem {
    std::string MemberName;
    std::string MemberID;
    std::string IsFeesMember;  // "Y" stored-value member
    std::string Balance;       // the card's money before this sale
    std::string ConnectMode;   // "Y" server, "N" SOAP, "H" loyalty service
    std::string CardNo;
    std::string GroupCode;
    std::string PayPassword;  // a hash as the back end delivers it: never shown or logged
    std::string Points;
    std::string IsOneCard;  // "true" / "false"
};

// One ticket line of an order: the first seat of each price level with seats.
struct TOrderTicketLine {
    std::string PriceLevel;
    double Price = 0;
    std::int32_t Count = 0;
    double CostSum = 0;
    std::int32_t Discount = 0;
};

// The order's ticket lines, its seats loaded when they are not yet.
std::vector<TOrderTicketLine> OrderTicketLines(TodrHOrderInfoRecord& order);

// The member of the order for the one-order dialog: none (after the prompt)
// when nobody is found outside mode "H" or the look-up fails; in mode "H" the
// item comes from the order itself.
std::optional<TOrderMemberInfoItem> GetOrderMemberInfo(const TodrHOrderInfoRecord& order, const std::string& mode,
                                                       platform::IDialogService& dialogs);
// The same for the several-orders dialog: none without a message when nobody
// is found; the prompt only when the look-up fails.
std::optional<TOrderMemberInfoItem> GetOrdersMemberInfo(const TodrHOrderInfoRecord& order, const std::string& mode,
                                                        platform::IDialogService& dialogs);

// Whether the chosen pay mode of the order's source prints a note.
bool OrderNeedPrintNote(const std::string& orderFrom, const std::string& payModeCode);

// The consumption post by connection mode ("Y" server, "N" SOAP, "H" loyalty
// service; any other mode fails). `handlingTime` is the handling time, or the
// print time after a successful print. The loyalty service's refusal is
// prompted through `dialogs`. True when the post went through.
bool PostOrderMember(TodrHOrderInfoRecord& order, bool printNote, const std::string& mode,
                     const std::string& payModeName, DateTime handlingTime, platform::IDialogService& dialogs);

// False for the login sub-owner whose receipts carry no points.
bool ReceiptWithPoints();

// The member expense receipt's lines (UTF-8).
std::vector<std::string> OrderMemberReceiptLines(TodrHOrderInfoRecord& order, const TOrderMemberInfoItem& member,
                                                 bool withPoints, DateTime now);
// Saves the receipt to the file of the last receipt and prints it on the
// receipt printer; true when the printer queue took it.
bool PrintOrderMemberReceipt(TodrHOrderInfoRecord& order, const TOrderMemberInfoItem& member, DateTime now);
// The standard receipt and the one without points, chosen by the caller.
bool printexpensedetail(TodrHOrderInfoRecord& order, const TOrderMemberInfoItem& member, DateTime now);
bool printexpensedetailPLNQW(TodrHOrderInfoRecord& order, const TOrderMemberInfoItem& member, DateTime now);

// The statement of the selected order (UTF-8 lines) and its print; true when
// the printer queue took it.
std::vector<std::string> OrderStatementLines(TodrHOrderInfoRecord& order);
bool PrintOrderStatement(TodrHOrderInfoRecord& order);

// Prints the last member receipt again; prompts and answers false when there
// is none. True when the printer queue took it.
bool ReprintMemberReceipt(platform::IDialogService& dialogs);

}  // namespace qor
