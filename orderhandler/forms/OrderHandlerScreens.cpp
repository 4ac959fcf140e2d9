// The dialogs of order handling's other screens, as the package installs
// them behind the screen's one dialog interface, and the take-tickets core
// the package runs on.

#include "OrderHandlerDialogs.h"
#include "UIOrderHandlerManyProp.h"

namespace qor {

namespace {

class TOrderHandlerScreens final : public IOrderHandlerDialogs {
public:
    // --- taking the tickets of one order ---

    // --- taking the tickets of several orders ---
    bool TakeOrders(QWidget* owner, TodrHOrderInfoRecord& order, const TodrHOrderInfoList& orders, int seatTotal,
                    double moneyTotal, const std::string& memberConnectMode) override {
        TUIOrderHandlerManyProp dialog(owner, order, orders, seatTotal, moneyTotal, memberConnectMode);
        dialog.EditCustomer = [](QWidget* w, TodrHOrderInfoRecord& o) { OrderHandlerDialogs().EditCustomer(w, o); };
        dialog.PrintShippingList = [](QWidget* w, TodrHOrderInfoRecord& o) {
            OrderHandlerDialogs().PrintShippingList(w, o);
        };
        return dialog.exec() == QDialog::Accepted;
    }

    // --- statement and member receipts ---
};

}  // namespace

std::shared_ptr<IOrderHandlerDialogs> NewOrderHandlerScreens() { return std::make_shared<TOrderHandlerScreens>(); }

// --- the take-tickets core ---

}  // namespace qor
