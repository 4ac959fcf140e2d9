#pragma once
// Order handling's records and lists: the order record as the search builds
// it, its seats (loaded on demand and owned by the record), the detailed
// search condition, the lookup items and the fixed code tables.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Variant.h"

namespace qor {

using platform::DateTime;

struct TodrHSeatInfoRecord {
    std::string SectionName, FloorName, RowName, SeatCode, SeatNo, Status, OrderCode, PriceLevel;
    std::int32_t Discount = 0;
    std::int32_t SeatAmount = 0;
    double Price = 0;
    double TotalPrice = 0;
};

// Owns its seats.
class TodrHSeatInfoList {
public:
    int Count() const { return int(items_.size()); }
    TodrHSeatInfoRecord& operator[](int i) { return *items_[i]; }
    const TodrHSeatInfoRecord& operator[](int i) const { return *items_[i]; }
    void Add(std::unique_ptr<TodrHSeatInfoRecord> seat) { items_.push_back(std::move(seat)); }
    void Delete(int i) { items_.erase(items_.begin() + i); }
    void Clear() { items_.clear(); }
    // Index of the first seat with that code, -1 if none.
    int Find(const std::string& seatCode) const;
    std::unique_ptr<TodrHSeatInfoRecord> GetCloneItems(int i) const;

private:
    std::vector<std::unique_ptr<TodrHSeatInfoRecord>> items_;
};

// A code with its display name.
struct TCodeName {
    std::string Code;
    std::string Name;
};

struct TCertificateTypeCodeName {
    std::string Code;
    std::string Name;
    std::int32_t ID = -1;
};

// One order as the search lists it. The order password is never read into
// it: the server compares it and answers only the orders that match.
struct TodrHOrderInfoRecord {
    std::string OrderCode, SectionCode, IsGift, ProductCode, UserRegType, ProductName, PlaceName, SaleClassCode;
    std::string SaleClassName;  // label: name + "(" + first discount + "%)"
    std::string GroupType, CreateGroup, CreateGroupName, OwnerCode;
    std::string CreateUser;  // for web orders "(" + group + ")网上售票"
    std::string MemberID, CustomerName, CustomerTel, CustomerCellPhone, ShippingAddress, ShippingComment;
    std::string InvoiceHead, EMail, Sex, ClientLevel, CertificateNo, OrderHandlerGroup, OrderHandlerUser;
    std::string PayModeCode, ProductOwnerGroup, Description, IsFeeMember;
    std::string MemberCardNo;  // "-1" is stored as empty
    std::string CreateUserName, OrderHandlerUserName;
    std::string OrderPassword;  // stays empty (see above)
    std::string ContinuedTime, IsPrint;
    bool IsPrintNote = false;
    TCodeName ShippingWay, OrderFrom, CustomerType;
    TCertificateTypeCodeName CertificateType;
    TCodeName OrderStatus;  // the stored code with the name of the table's code
    std::int32_t SeatCount = 0;
    std::int32_t IdentTypeID = 0;
    double Receivables = 0;
    DateTime ProductHappenTime{}, OrderHandlerTime{}, OrderTime{};

    TodrHOrderInfoRecord() = default;
    // Deep copy: a record with seats gets its own copies of them.
    TodrHOrderInfoRecord(const TodrHOrderInfoRecord& other);
    TodrHOrderInfoRecord& operator=(const TodrHOrderInfoRecord& other);

    // The seats on demand: loaded on the first GetSeats (through the order
    // provider, with the login node) and kept; ReloadSeats loads them again.
    bool SeatsLoaded() const { return seats_.List != nullptr; }
    // The loaded seats, or nullptr; loads nothing.
    const TodrHSeatInfoList* LoadedSeats() const { return seats_.List.get(); }
    TodrHSeatInfoList& GetSeats();
    TodrHSeatInfoList& ReloadSeats();
    // Tests and the order provider hand a record its seats.
    void SetSeats(std::unique_ptr<TodrHSeatInfoList> seats) { seats_.List = std::move(seats); }

private:
    // Copies as a new list of copied seats, so that every record owns its own.
    struct OwnedSeats {
        std::unique_ptr<TodrHSeatInfoList> List;
        OwnedSeats() = default;
        OwnedSeats(const OwnedSeats& other);
        OwnedSeats& operator=(const OwnedSeats& other);
    };
    OwnedSeats seats_;
};

// Owns its orders. A listing's records are built in place in blocks (a few
// allocations for tens of thousands of orders, not one each); a record keeps
// its address for the list's life, whatever is added or deleted.
class TodrHOrderInfoList {
public:
    int Count() const { return int(items_.size()); }
    TodrHOrderInfoRecord& operator[](int i) { return *items_[std::size_t(i)]; }
    const TodrHOrderInfoRecord& operator[](int i) const { return *items_[std::size_t(i)]; }
    // A new empty record at the end, in the list's own blocks.
    TodrHOrderInfoRecord& AddNew();
    void Add(std::unique_ptr<TodrHOrderInfoRecord> order);
    void Delete(int i);
    void Clear();
    int IndexOf(const TodrHOrderInfoRecord* order) const;
    std::unique_ptr<TodrHOrderInfoRecord> GetCloneItems(int i) const;
    // Clears, then adds a clone of each of the other's orders.
    void Assign(const TodrHOrderInfoList& other);
    // Moves the other's orders to the end of this list; the other is left empty.
    void MoveFrom(TodrHOrderInfoList& other);

private:
    struct Block {
        std::unique_ptr<TodrHOrderInfoRecord[]> records;
        std::size_t size = 0, used = 0;
    };
    std::vector<Block> blocks_;
    std::vector<TodrHOrderInfoRecord*> items_;
};

// The detailed search, as the search form fills it. Products travel as a
// list of codes (bound one parameter each), never as a quoted text.
struct TOrderHandlerSearchCondition {
    std::vector<std::string> ProductCodes;
    std::string CustomerType, OrderStatus, OrderFrom, CustomerName, Telephone, CellPhone, CertificateNo,
        CertificateType, LoginUserLevel, ScopeGroupCode;
    DateTime CreateTimeFrom{}, CreateTimeTo{}, ExpiryDateFrom{}, ExpiryDateTo{}, HandlerTimeFrom{}, HandlerTimeTo{};
    std::string MemberCardNo, EMail;
    // Not-given flags: a clause is added only when its flag is clear.
    bool NoProducts = true, NoCustomerType = true, NoStatus = true, NoOrderFrom = true, NoName = true,
         NoTelephone = true, NoCellPhone = true, NoCertificate = true, NoCreateTime = true, NoEMail = true,
         NoHandlerTime = true, NoExpiryDate = true, NoMemberCard = true;
    std::int32_t GroupScope = 0;  // CanSeachOtherGroupOrders: >0 all, 0 own group, <0 the sub-owner's groups
    bool MayEditOthers = false;
};

enum class TFieldType { ftStr, ftInt, ftFlo, ftTime, ftFMTBCD };

struct TPayModeItem { std::string Code, Name; };
struct TCreditCompanyItem { std::string Code, Name; };
struct TPlaceItem { std::string Code, Name; };
struct TProductClassItem { std::string Code, Name; };
struct TSectionItem { std::string Code, Name; };

// --- the code tables -----------------------------------------------------------
// Order status: "B" 未处理, "A" 已提票, "C" 已取消, "R" 已支付; "N" reads as "B",
// "U" as "C"; any other code has an empty name.
const std::vector<TCodeName>& _GetOrderStatusTypeInfoArr();
std::string GetOrderStatusDisplayname(const std::string& code);
// Shipping way "1" 现场取票, "2" 送票上门, "3" 配送至网点.
const std::vector<TCodeName>& _GetShippingWayTypeInfoArr();
std::string GetShippingWayDisplayName(const std::string& code);
// The sources the operator may view ("2" 呼叫中心订单, "3" 网上订单), rebuilt at
// each call from SPOrderHandler; empty while it is not set.
std::vector<TCodeName> _GetOrderFromTypeInfoArr();
std::string GetOrderFromDisplayName(const std::string& code);
// The export's customer type: "1" 会员, "3" 普通购票者, else 未知购票者.
std::string GetExportCustomerTypeName(const std::string& code);

}  // namespace qor
