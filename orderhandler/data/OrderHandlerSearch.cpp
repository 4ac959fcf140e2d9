#include "OrderHandlerSearch.h"

#include "SPOrderHandler.h"

namespace qor {

namespace {
[[noreturn]] void NotYet(const char* what) { throw std::logic_error(std::string(what) + ": not built yet"); }
}  // namespace

void ValidateOrderSearch(const TOrderSearchFields&, const platform::TSPOrderHandler&) { NotYet("ValidateOrderSearch"); }
TOrderHandlerSearchCondition BuildOrderSearchCondition(const TOrderSearchFields&, const platform::TSPOrderHandler&,
                                                       const TOrderSearchLogin&) {
    NotYet("BuildOrderSearchCondition");
}
std::string OrderResultCaption(int, int, double) { NotYet("OrderResultCaption"); }
std::string OrderSelectionCaption(const TodrHOrderInfoRecord*, int, double) { NotYet("OrderSelectionCaption"); }
std::string OrderSeatHint(const TodrHOrderInfoRecord&) { NotYet("OrderSeatHint"); }

const TCanOrderHandlerRecord& TCanOrderHandlerList::Get(const std::string&, const Ask&) { NotYet("TCanOrderHandlerList::Get"); }

bool CanTakeOrder(const TodrHOrderInfoRecord*, const TCanOrderHandlerRecord&) { NotYet("CanTakeOrder"); }
bool CanCancelOrder(const TodrHOrderInfoRecord*, const TCanOrderHandlerRecord&) { NotYet("CanCancelOrder"); }
bool CanEditOrderCustomer(const TodrHOrderInfoRecord*, bool, const std::string&, const std::string&) {
    NotYet("CanEditOrderCustomer");
}
bool CanLoadOrderSeats(const TodrHOrderInfoRecord*) { NotYet("CanLoadOrderSeats"); }

}  // namespace qor
