#include "OrderHandlerTypes.h"

#include <stdexcept>

namespace qor {

namespace {
[[noreturn]] void NotYet(const char* what) { throw std::logic_error(std::string(what) + ": not built yet"); }
}  // namespace

int TodrHSeatInfoList::Find(const std::string& seatCode) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i]->SeatCode == seatCode) return i;
    return -1;
}

std::unique_ptr<TodrHSeatInfoRecord> TodrHSeatInfoList::GetCloneItems(int i) const {
    return std::make_unique<TodrHSeatInfoRecord>(*items_.at(i));
}

TodrHOrderInfoRecord::TodrHOrderInfoRecord(const TodrHOrderInfoRecord&) { NotYet("TodrHOrderInfoRecord copy"); }
TodrHOrderInfoRecord& TodrHOrderInfoRecord::operator=(const TodrHOrderInfoRecord&) { NotYet("TodrHOrderInfoRecord copy"); }
TodrHSeatInfoList& TodrHOrderInfoRecord::GetSeats() { NotYet("GetSeats"); }
TodrHSeatInfoList& TodrHOrderInfoRecord::ReloadSeats() { NotYet("ReloadSeats"); }

int TodrHOrderInfoList::IndexOf(const TodrHOrderInfoRecord* order) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i].get() == order) return i;
    return -1;
}
std::unique_ptr<TodrHOrderInfoRecord> TodrHOrderInfoList::GetCloneItems(int) const { NotYet("GetCloneItems"); }
void TodrHOrderInfoList::Assign(const TodrHOrderInfoList&) { NotYet("Assign"); }

const std::vector<TCodeName>& _GetOrderStatusTypeInfoArr() { NotYet("_GetOrderStatusTypeInfoArr"); }
std::string GetOrderStatusDisplayname(const std::string&) { NotYet("GetOrderStatusDisplayname"); }
const std::vector<TCodeName>& _GetShippingWayTypeInfoArr() { NotYet("_GetShippingWayTypeInfoArr"); }
std::string GetShippingWayDisplayName(const std::string&) { NotYet("GetShippingWayDisplayName"); }
std::vector<TCodeName> _GetOrderFromTypeInfoArr() { NotYet("_GetOrderFromTypeInfoArr"); }
std::string GetOrderFromDisplayName(const std::string&) { NotYet("GetOrderFromDisplayName"); }
std::string GetExportCustomerTypeName(const std::string&) { NotYet("GetExportCustomerTypeName"); }

}  // namespace qor
