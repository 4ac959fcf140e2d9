#pragma once
// What the order-handling screen decides without Qt: the detailed condition
// from the form's fields, its validation, the result and selection captions,
// the seat hint, the permission cache and the enable rules.

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrderHandlerTypes.h"

namespace qor {

namespace platform { class TSPOrderHandler; }

enum class EodrSearchConditionType { ECustomerNameRequired, EPhoneOrCellPhoneRequired, EIDRequired, EProductRequired,
                                     EOrderFromRequired, ERangeReversed };

inline constexpr const char* kRangeReversedText = "起始时间不可以晚于结束时间!";

class EodrSearchCondition : public std::runtime_error {
public:
    EodrSearchCondition(const std::string& message, EodrSearchConditionType type)
        : std::runtime_error(message), Type(type) {}
    EodrSearchConditionType Type;
};

// A range drop-down's state: "无限制" or "自定义" with its two date-times.
struct TOrderSearchRange {
    bool Unlimited = true;
    DateTime From{}, To{};
};

// The detailed tab's fields as the operator left them. A range's From and To
// are the date picker's date with the time picker's time (expiry: the dates).
struct TOrderSearchFields {
    std::string OrderFromText;   // the source drop-down's shown text
    std::string OrderFromCode;   // "" when the drop-down holds no items
    bool HasOrderFromItems = false;
    std::string OrderStatusCode;  // "B", "A", "C" or "R"
    std::string CustomerTypeCode, CertificateTypeCode;  // "" for the empty item
    std::string Name, Telephone, CellPhone, CertificateNo, MemberCardNo, EMail;
    std::vector<std::string> ProductCodes;  // from the performance search
    TOrderSearchRange CreateTime, HandlerTime, ExpiryDate;
};

// The login as the condition needs it.
struct TOrderSearchLogin {
    std::string UserLevel, GroupCode, SubOwnerCode;
};

// Raises EodrSearchCondition with the first failing rule's message and type;
// the rules the operator's privileges set (name, telephone, certificate) are
// told together, one line each, with the type of the first.
void ValidateOrderSearch(const TOrderSearchFields& fields, const platform::TSPOrderHandler& privileges);
TOrderHandlerSearchCondition BuildOrderSearchCondition(const TOrderSearchFields& fields,
                                                       const platform::TSPOrderHandler& privileges,
                                                       const TOrderSearchLogin& login);

// "查询结果：" with the not-found text or the count and totals.
std::string OrderResultCaption(int count, int seatTotal, double moneyTotal);
// "演出：" + product, venue and time of the selection (each when not empty), "-----" and the totals.
std::string OrderSelectionCaption(const TodrHOrderInfoRecord* selected, int seatTotal, double moneyTotal);
// The hint of a result row: its seats when loaded, else the advice to load them.
std::string OrderSeatHint(const TodrHOrderInfoRecord& order);

// What the take-tickets core answered for one performance, kept for the form's life.
struct TCanOrderHandlerRecord {
    std::string ProductCode;
    bool CanHandle = false;
    bool CanCancel = false;
};
class TCanOrderHandlerList {
public:
    // Asks `ask` (may-take, may-cancel) on a miss and keeps the answer.
    using Ask = std::function<TCanOrderHandlerRecord(const std::string& productCode)>;
    const TCanOrderHandlerRecord& Get(const std::string& productCode, const Ask& ask);
    void Clear() { items_.clear(); }
    int Count() const { return int(items_.size()); }

private:
    std::deque<TCanOrderHandlerRecord> items_;  // answers stay where they are
};
// Asks the take-tickets core, fetched afresh for each of the two questions,
// with the text of _odrHContext; without a core nothing is granted.
TCanOrderHandlerRecord AskSaleTicketCore(const std::string& productCode);

// The enable rules; `order` is the selection or nullptr.
bool CanTakeOrder(const TodrHOrderInfoRecord* order, const TCanOrderHandlerRecord& permissions);
bool CanCancelOrder(const TodrHOrderInfoRecord* order, const TCanOrderHandlerRecord& permissions);
bool CanEditOrderCustomer(const TodrHOrderInfoRecord* order, bool mayEditOthers, const std::string& loginUserCode,
                          const std::string& loginSubOwnerCode);
bool CanLoadOrderSeats(const TodrHOrderInfoRecord* order);
// "纠错-打印出票" from the list: a taken order (已提票) whose loaded seats hold
// one accounted but not printed ("A"), for an operator who may take it.
bool CanReconcileOrder(const TodrHOrderInfoRecord* order, const TCanOrderHandlerRecord& permissions);
// What each greyed action lacks first, for its tooltip ("" when nothing).
std::string TakeOrderNeed(const TodrHOrderInfoRecord* order, const TCanOrderHandlerRecord& permissions);
std::string CancelOrderNeed(const TodrHOrderInfoRecord* order, const TCanOrderHandlerRecord& permissions);
std::string EditOrderCustomerNeed(const TodrHOrderInfoRecord* order, bool mayEditOthers);
std::string LoadOrderSeatsNeed(const TodrHOrderInfoRecord* order);
inline constexpr const char* kNeedSelectedOrder = "请先在列表中选择一个订单";

}  // namespace qor
