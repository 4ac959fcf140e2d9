/*
 * Implements the seat and order containers and the fixed code tables declared in the header. A
 * seat list owns its seats through unique pointers, and an order record owns at most one seat
 * list: GetSeats fills it on first use from the order provider, and copying a record duplicates it
 * seat by seat. An order list builds its records in place inside growing blocks and keeps a
 * separate vector of pointers that fixes the visible order, so deleting or moving records never
 * relocates one. The code tables are static vectors searched front to back, except the order
 * sources, which are rebuilt from SPOrderHandler at every call.
 */
#include "OrderHandlerTypes.h"

#include <algorithm>

#include "OrderHandlerCommon.h"

namespace qor {

// Scans from the front, so when two seats share a code the lower index wins; an empty list gives
// -1.
int TodrHSeatInfoList::Find(const std::string& seatCode) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i]->SeatCode == seatCode) return i;
    return -1;
}

std::unique_ptr<TodrHSeatInfoRecord> TodrHSeatInfoList::GetCloneItems(int i) const {
    // at() throws std::out_of_range for a bad index rather than reading past the vector; the
    // caller gets an independent copy of the seat.
    return std::make_unique<TodrHSeatInfoRecord>(*items_.at(std::size_t(i)));
}

// Delegates to the assignment; List starts null from its default initialiser, so the self check
// and the reset there do no harm.
TodrHOrderInfoRecord::OwnedSeats::OwnedSeats(const OwnedSeats& other) { *this = other; }

TodrHOrderInfoRecord::OwnedSeats& TodrHOrderInfoRecord::OwnedSeats::operator=(const OwnedSeats& other) {
    if (this == &other) return *this;
    // A source with no loaded seats makes the target unloaded too, dropping any seats it held, so
    // the copy's next GetSeats queries the provider.
    if (!other.List) {
        List.reset();
        return *this;
    }
    // The new list is built in full before it replaces List, so the old seats stay in place until
    // the copy exists.
    auto copy = std::make_unique<TodrHSeatInfoList>();
    for (int i = 0; i < other.List->Count(); ++i) copy->Add(other.List->GetCloneItems(i));
    List = std::move(copy);
    return *this;
}

// Defaulted, yet deep: OwnedSeats supplies its own copy operations, and every other member is
// copied by value.
TodrHOrderInfoRecord::TodrHOrderInfoRecord(const TodrHOrderInfoRecord& other) = default;
TodrHOrderInfoRecord& TodrHOrderInfoRecord::operator=(const TodrHOrderInfoRecord& other) = default;

TodrHSeatInfoList& TodrHOrderInfoRecord::GetSeats() {
    // Loading happens only while List is null; whatever list the provider returns is kept and
    // handed back by every later call until ReloadSeats.
    if (!seats_.List)
        seats_.List = odrHOrderInfoDataProvider().SearchOrderHandlerSeatInfo(_odrHContext().LoginNodeCode(), OrderCode);
    return *seats_.List;
}

TodrHSeatInfoList& TodrHOrderInfoRecord::ReloadSeats() {
    // Dropping the list sends GetSeats into its loading branch; references taken earlier to the
    // old list are no longer valid after this.
    seats_.List.reset();
    return GetSeats();
}

namespace {

// Blocks grow from one record (an exact search finds one, and a record of
// fifty texts costs to make and to free) to a size whose waste at a
// listing's end stays small.
constexpr std::size_t kFirstBlock = 1, kLargestBlock = 512;

}  // namespace

// Worked growth: blocks of 1, 2, 4 and so on up to 256 hold 511 records; the tenth block holds
// 512, and every later block stays at 512. So 700 records take ten allocations and leave 323 slots
// spare.
TodrHOrderInfoRecord& TodrHOrderInfoList::AddNew() {
    // A block is opened only when there is none or the last is full; earlier blocks are never
    // refilled, so a slot emptied by Delete is not reused.
    if (blocks_.empty() || blocks_.back().used == blocks_.back().size) {
        const std::size_t size =
            blocks_.empty() ? kFirstBlock : std::clamp(blocks_.back().size * 2, kFirstBlock, kLargestBlock);
        blocks_.push_back({std::make_unique<TodrHOrderInfoRecord[]>(size), size, 0});
    }
    Block& block = blocks_.back();
    // The address of the slot goes into items_; a block's array is never resized, so the address
    // holds until Clear or the list's destruction.
    TodrHOrderInfoRecord* record = &block.records[block.used++];
    items_.push_back(record);
    return *record;
}

// The record declares copy operations and no move assignment, so this assignment copies the
// record, seats included, into the new slot; the passed record is freed when order goes out of
// scope.
void TodrHOrderInfoList::Add(std::unique_ptr<TodrHOrderInfoRecord> order) { AddNew() = std::move(*order); }

void TodrHOrderInfoList::Delete(int i) {
    // Its slot stays in the block; what the record held is freed now.
    *items_.at(std::size_t(i)) = TodrHOrderInfoRecord();
    // Only the pointer leaves items_: later indexes shift down by one and every record keeps its
    // address. An index out of range throws from at() before anything changes.
    items_.erase(items_.begin() + i);
}

void TodrHOrderInfoList::Clear() {
    // items_ is cleared together with blocks_, so no pointer to a freed record stays behind.
    items_.clear();
    blocks_.clear();
}

// Compares addresses, not contents: a clone or an equal record held elsewhere gives -1, and so
// does nullptr.
int TodrHOrderInfoList::IndexOf(const TodrHOrderInfoRecord* order) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[std::size_t(i)] == order) return i;
    return -1;
}

std::unique_ptr<TodrHOrderInfoRecord> TodrHOrderInfoList::GetCloneItems(int i) const {
    return std::make_unique<TodrHOrderInfoRecord>(*items_.at(std::size_t(i)));
}

void TodrHOrderInfoList::Assign(const TodrHOrderInfoList& other) {
    // Self-assignment must return early, because Clear would free the very records about to be
    // copied.
    if (this == &other) return;
    Clear();
    // Each new slot receives a copy of the other's record, so the two lists never share seat
    // lists.
    for (int i = 0; i < other.Count(); ++i) AddNew() = other[i];
}

void TodrHOrderInfoList::MoveFrom(TodrHOrderInfoList& other) {
    if (this == &other) return;
    // The blocks change owner; the records stay where they are.
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    // Reserving first keeps the push_back loop from reallocating part way through; moving a Block
    // moves its unique_ptr, so the record arrays stay where they are.
    blocks_.reserve(blocks_.size() + other.blocks_.size());
    for (Block& block : other.blocks_) blocks_.push_back(std::move(block));
    // New records go to a fresh block, after the moved ones.
    if (!blocks_.empty()) blocks_.back().size = blocks_.back().used;
    // The source ends empty but usable: its next AddNew starts again with a one-record block.
    other.blocks_.clear();
    other.items_.clear();
}

// --- the code tables -----------------------------------------------------------

namespace {

// The first row with the code wins; an unknown code, or an empty table, gives "".
std::string NameOf(const std::vector<TCodeName>& table, const std::string& code) {
    for (const TCodeName& item : table)
        if (item.Code == code) return item.Name;
    return "";
}

}  // namespace

// A function-local static, built on the first call and shared by all later callers.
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

// Built fresh at each call and returned by value, so a source shows only while the operator may
// view it under the current SPOrderHandler.
std::vector<TCodeName> _GetOrderFromTypeInfoArr() {
    std::vector<TCodeName> table;
    if (!SPOrderHandler) return table;
    if (SPOrderHandler->CanViewOrders(2)) table.push_back({"2", "呼叫中心订单"});
    if (SPOrderHandler->CanViewOrders(3)) table.push_back({"3", "网上订单"});
    return table;
}

// The table is rebuilt here as well, so a source the operator may not view has no name, just like
// an unknown code.
std::string GetOrderFromDisplayName(const std::string& code) { return NameOf(_GetOrderFromTypeInfoArr(), code); }

// A fixed mapping with no table; any code other than "1" and "3", "" included, falls back to
// 未知购票者.
std::string GetExportCustomerTypeName(const std::string& code) {
    if (code == "1") return "会员";
    if (code == "3") return "普通购票者";
    return "未知购票者";
}

}  // namespace qor
