#pragma once
// The dialogs the order-handling screen opens that belong to its other
// screens: the performance search, the take-tickets dialogs, the customer
// edit, the shipping list, the statement and member receipts and the export.
// The screen calls them through this one interface; the screens that bring
// them install theirs, tests install recording ones. The installed default
// answers no choice and shows nothing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrderHandlerTypes.h"

class QWidget;

namespace qor {

// What the performance search answered on OK.
struct TOrderProductChoice {
    std::vector<std::string> Codes;
    std::string Names;  // shown in the read-only performance field
};

class IOrderHandlerDialogs {
public:
    virtual ~IOrderHandlerDialogs() = default;
    // "查询演出": the chosen performances, or nothing when cancelled.
    virtual std::optional<TOrderProductChoice> SearchProducts(QWidget* owner) {
        (void)owner;
        return std::nullopt;
    }
    // The one-order dialog; true on OK (the order was taken).
    virtual bool TakeOrder(QWidget* owner, TodrHOrderInfoRecord& order, const std::string& memberConnectMode) {
        (void)owner, (void)order, (void)memberConnectMode;
        return false;
    }
    // The several-orders dialog over the last precise search's orders; the
    // totals are the listed orders' seats and receivables. True on OK.
    virtual bool TakeOrders(QWidget* owner, TodrHOrderInfoRecord& order, const TodrHOrderInfoList& orders,
                            int seatTotal, double moneyTotal, const std::string& memberConnectMode) {
        (void)owner, (void)order, (void)orders, (void)seatTotal, (void)moneyTotal, (void)memberConnectMode;
        return false;
    }
    // "纠错-打印出票" for a taken order: prints the seats still missing.
    virtual void ReconcileOrder(QWidget* owner, TodrHOrderInfoRecord& order) { (void)owner, (void)order; }
    virtual void EditCustomer(QWidget* owner, TodrHOrderInfoRecord& order) { (void)owner, (void)order; }
    virtual void PrintShippingList(QWidget* owner, const TodrHOrderInfoRecord& order) { (void)owner, (void)order; }
    virtual void ShippingListSetup(QWidget* owner) { (void)owner; }
    virtual void PrintStatement(QWidget* owner, const TodrHOrderInfoRecord& order) { (void)owner, (void)order; }
    virtual void ReprintReceipt(QWidget* owner) { (void)owner; }
    // The listed orders in the list's order.
    virtual void ExportExcel(QWidget* owner, const std::vector<const TodrHOrderInfoRecord*>& orders) {
        (void)owner, (void)orders;
    }
};

// nullptr puts the package's own back (NewOrderHandlerScreens).
void SetOrderHandlerDialogs(std::shared_ptr<IOrderHandlerDialogs> dialogs);
// The dialogs the package brings.
std::shared_ptr<IOrderHandlerDialogs> NewOrderHandlerScreens();
IOrderHandlerDialogs& OrderHandlerDialogs();

}  // namespace qor
