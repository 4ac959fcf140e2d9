// The dialogs of order handling's other screens, as the package installs
// them behind the screen's one dialog interface, and the take-tickets core
// the package runs on.

#include "OrderHandlerDialogs.h"

#include <QAction>

#include "OrderHandlerCommon.h"
#include "OrderHandlerSearch.h"
#include "OrderMember.h"
#include "QORDialog.h"
#include "SaleTicketCoreImpl.h"
#include "UIOrderHandler.h"
#include "UIOrderHandlerProp.h"

namespace qor {

namespace {

class TOrderHandlerScreens final : public IOrderHandlerDialogs {
public:
    // --- taking the tickets of one order ---
    bool TakeOrder(QWidget* owner, TodrHOrderInfoRecord& order, const std::string& memberConnectMode) override {
        auto* screen = qobject_cast<TUIOrderHandler*>(owner);
        TOrderHandlerPropOpener opener;
        const TQORContext& ctx = _odrHContext();
        opener.CanEditCustomer =
            screen && CanEditOrderCustomer(&order, screen->Privileges().CanEditOtherUserOrdersInfo(),
                                           ctx.LoginUserCode(), ctx.ContextEx().GetLoginSubOwnerCode());
        opener.EditCustomer = [owner](TodrHOrderInfoRecord& o) { OrderHandlerDialogs().EditCustomer(owner, o); };
        opener.PrintShippingList = [owner](const TodrHOrderInfoRecord& o) {
            OrderHandlerDialogs().PrintShippingList(owner, o);
        };
        // The screen's own action: it prints for the order selected there.
        opener.PrintStatement = [screen](TodrHOrderInfoRecord&) {
            if (screen) screen->actPrintStatement->trigger();
        };
        return ShowOrderHandlerProp(owner, order, memberConnectMode, TakeOneMemberSteps(), std::move(opener));
    }

    // --- taking the tickets of several orders ---

    // --- statement and member receipts ---
    void PrintStatement(QWidget*, const TodrHOrderInfoRecord& order) override {
        // A copy of its own: the statement may load the order's seats.
        TodrHOrderInfoRecord selected = order;
        PrintOrderStatement(selected);
    }
    void ReprintReceipt(QWidget*) override { ReprintMemberReceipt(platform::DialogService()); }
};

}  // namespace

std::shared_ptr<IOrderHandlerDialogs> NewOrderHandlerScreens() { return std::make_shared<TOrderHandlerScreens>(); }

// --- the take-tickets core ---

namespace {

// The package runs on the take-tickets core from the moment it is loaded.
const bool kCoreInstalled = [] {
    platform::SetSaleTicketCoreFactory([] { return platform::NewSaleTicketCore(); });
    return true;
}();

}  // namespace

}  // namespace qor
