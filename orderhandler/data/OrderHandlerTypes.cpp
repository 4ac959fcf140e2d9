#include "OrderHandlerTypes.h"

#include "OrderHandlerCommon.h"

namespace qor {

int TodrHSeatInfoList::Find(const std::string& seatCode) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i]->SeatCode == seatCode) return i;
    return -1;
}

std::unique_ptr<TodrHSeatInfoRecord> TodrHSeatInfoList::GetCloneItems(int i) const {
    return std::make_unique<TodrHSeatInfoRecord>(*items_.at(std::size_t(i)));
}

TodrHOrderInfoRecord::OwnedSeats::OwnedSeats(const OwnedSeats& other) { *this = other; }

TodrHOrderInfoRecord::OwnedSeats& TodrHOrderInfoRecord::OwnedSeats::operator=(const OwnedSeats& other) {
    if (this == &other) return *this;
    if (!other.List) {
        List.reset();
        return *this;
    }
    auto copy = std::make_unique<TodrHSeatInfoList>();
    for (int i = 0; i < other.List->Count(); ++i) copy->Add(other.List->GetCloneItems(i));
    List = std::move(copy);
    return *this;
}

TodrHOrderInfoRecord::TodrHOrderInfoRecord(const TodrHOrderInfoRecord& other) = default;
TodrHOrderInfoRecord& TodrHOrderInfoRecord::operator=(const TodrHOrderInfoRecord& other) = default;

TodrHSeatInfoList& TodrHOrderInfoRecord::GetSeats() {
    if (!seats_.List)
        seats_.List = odrHOrderInfoDataProvider().SearchOrderHandlerSeatInfo(_odrHContext().LoginNodeCode(), OrderCode);
    return *seats_.List;
}

TodrHSeatInfoList& TodrHOrderInfoRecord::ReloadSeats() {
    seats_.List.reset();
    return GetSeats();
}

int TodrHOrderInfoList::IndexOf(const TodrHOrderInfoRecord* order) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i].get() == order) return i;
    return -1;
}

std::unique_ptr<TodrHOrderInfoRecord> TodrHOrderInfoList::GetCloneItems(int i) const {
    return std::make_unique<TodrHOrderInfoRecord>(*items_.at(std::size_t(i)));
}

void TodrHOrderInfoList::Assign(const TodrHOrderInfoList& other) {
    if (this == &other) return;
    Clear();
    for (int i = 0; i < other.Count(); ++i) Add(other.GetCloneItems(i));
}

void TodrHOrderInfoList::MoveFrom(TodrHOrderInfoList& other) {
    items_.reserve(items_.size() + other.items_.size());
    for (auto& order : other.items_) items_.push_back(std::move(order));
    other.items_.clear();
}

// --- the code tables -----------------------------------------------------------

namespace {

std::string NameOf(const std::vector<TCodeName>& table, const std::string& code) {
    for (const TCodeName& item : table)
        if (item.Code == code) return item.Name;
    return "";
}

}  // namespace

const std::vector<TCodeName>& _GetOrderStatusTypeInfoArr() {
    static const std::vector<TCodeName> table{{"B", "未处理"}, {"A", "已提票"}, {"C", "已取消"}, {"R", "已支付"}};
    return table;
}

std::string GetOrderStatusDisplayname(const std::string& code) {
    // Web orders store "N" for an unhandled and "U" for a cancelled order.
    const std::string read = code == "N" ? "B" : code == "U" ? "C" : code;
    return NameOf(_GetOrderStatusTypeInfoArr(), read);
}

const std::vector<TCodeName>& _GetShippingWayTypeInfoArr() {
    static const std::vector<TCodeName> table{{"1", "现场取票"}, {"2", "送票上门"}, {"3", "配送至网点"}};
    return table;
}

std::string GetShippingWayDisplayName(const std::string& code) { return NameOf(_GetShippingWayTypeInfoArr(), code); }

std::vector<TCodeName> _GetOrderFromTypeInfoArr() {
    std::vector<TCodeName> table;
    if (!SPOrderHandler) return table;
    if (SPOrderHandler->CanViewOrders(2)) table.push_back({"2", "呼叫中心订单"});
    if (SPOrderHandler->CanViewOrders(3)) table.push_back({"3", "网上订单"});
    return table;
}

std::string GetOrderFromDisplayName(const std::string& code) { return NameOf(_GetOrderFromTypeInfoArr(), code); }

std::string GetExportCustomerTypeName(const std::string& code) {
    if (code == "1") return "会员";
    if (code == "3") return "普通购票者";
    return "未知购票者";
}

}  // namespace qor
