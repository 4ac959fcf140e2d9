#include "OrderMember.h"

#include <stdexcept>

namespace qor {

namespace {
[[noreturn]] void NotYet() { throw std::logic_error("order member: not built yet"); }
}  // namespace

std::vector<TOrderTicketLine> OrderTicketLines(TodrHOrderInfoRecord&) { NotYet(); }
std::optional<TOrderMemberInfoItem> GetOrderMemberInfo(const TodrHOrderInfoRecord&, const std::string&,
                                                       platform::IDialogService&) { NotYet(); }
std::optional<TOrderMemberInfoItem> GetOrdersMemberInfo(const TodrHOrderInfoRecord&, const std::string&,
                                                        platform::IDialogService&) { NotYet(); }
bool OrderNeedPrintNote(const std::string&, const std::string&) { NotYet(); }
bool PostOrderMember(TodrHOrderInfoRecord&, bool, const std::string&, const std::string&, DateTime,
                     platform::IDialogService&) { NotYet(); }
bool ReceiptWithPoints() { NotYet(); }
std::vector<std::string> OrderMemberReceiptLines(TodrHOrderInfoRecord&, const TOrderMemberInfoItem&, bool, DateTime) {
    NotYet();
}
bool PrintOrderMemberReceipt(TodrHOrderInfoRecord&, const TOrderMemberInfoItem&, DateTime) { NotYet(); }
bool printexpensedetail(TodrHOrderInfoRecord&, const TOrderMemberInfoItem&, DateTime) { NotYet(); }
bool printexpensedetailPLNQW(TodrHOrderInfoRecord&, const TOrderMemberInfoItem&, DateTime) { NotYet(); }
std::vector<std::string> OrderStatementLines(TodrHOrderInfoRecord&) { NotYet(); }
bool PrintOrderStatement(TodrHOrderInfoRecord&) { NotYet(); }
bool ReprintMemberReceipt(platform::IDialogService&) { NotYet(); }

}  // namespace qor
