// The dialogs of order handling's other screens, as the package installs
// them behind the screen's one dialog interface, and the take-tickets core
// the package runs on.

#include "OrderHandlerDialogs.h"

#include <QAction>

#include "Clock.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerSearch.h"
#include "OrderHandlerOutput.h"
#include "OrderMember.h"
#include "QORDialog.h"
#include "QORTicketFace.h"
#include "SaleTicketCoreImpl.h"
#include "OrderHandlerSetting.h"
#include "ShippingList.h"
#include "UIModifyCustomerInfo.h"
#include "UIOrderHandler.h"
#include "UIOrderHandlerManyProp.h"
#include "UIOrderHandlerProp.h"
#include "UIOrderHandlerSearchProduct.h"
#include "UIReconcilePrint.h"

namespace qor {

namespace {

constexpr const char* kNothingToReprintText = "没有需重新出票的记录！";

class TOrderHandlerScreens final : public IOrderHandlerDialogs {
public:
    // --- the performance search ---
    std::optional<TOrderProductChoice> SearchProducts(QWidget* owner) override {
        TUIOrderHandlerSearchProduct dialog(owner);
        if (dialog.ShowCustomModal() != 1) return std::nullopt;
        TSelectedProducts chosen = dialog.GetSelectedProducts();
        return TOrderProductChoice{std::move(chosen.Codes), std::move(chosen.Names)};
    }

    // --- the customer edit ---
    void EditCustomer(QWidget* owner, TodrHOrderInfoRecord& order) override {
        ShowModifyCustomerInfoDialog(order, owner);
    }

    // --- the delivery note ---
    void PrintShippingList(QWidget*, const TodrHOrderInfoRecord& order) override {
        // A copy of its own: the note may load the order's seats.
        TodrHOrderInfoRecord selected = order;
        PrintOrderShippingList(selected, LoadPrinterNameFromConfigFile(), defaultPrinter_,
                               PackageShippingListPrinting());
    }
    void ShippingListSetup(QWidget*) override { platform::ShippingListReportPrintSet(nullptr, ""); }

    // --- the Excel export ---
    void ExportExcel(QWidget* owner, const std::vector<const TodrHOrderInfoRecord*>& orders) override {
        ExportOrdersToExcel(owner, orders);
    }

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
    bool TakeOrders(QWidget* owner, TodrHOrderInfoRecord& order, const TodrHOrderInfoList& orders, int seatTotal,
                    double moneyTotal, const std::string& memberConnectMode) override {
        TUIOrderHandlerManyProp dialog(owner, order, orders, seatTotal, moneyTotal, memberConnectMode);
        dialog.EditCustomer = [](QWidget* w, TodrHOrderInfoRecord& o) { OrderHandlerDialogs().EditCustomer(w, o); };
        dialog.PrintShippingList = [](QWidget* w, TodrHOrderInfoRecord& o) {
            OrderHandlerDialogs().PrintShippingList(w, o);
        };
        takemany::TTakeManySteps& steps = dialog.Module().Steps;
        steps.LookUpMember = [](const TodrHOrderInfoRecord& o, const std::string& mode) {
            return GetOrdersMemberInfo(o, mode, platform::DialogService());
        };
        steps.PostMember = [](TodrHOrderInfoRecord& o, bool printNote, const std::string& mode,
                              const std::string& payModeName) {
            return PostOrderMember(o, printNote, mode, payModeName, o.OrderHandlerTime, platform::DialogService());
        };
        steps.PrintMemberReceipt = [](TodrHOrderInfoRecord& o, const TOrderMemberInfoItem& m, bool withoutPoints) {
            return withoutPoints ? printexpensedetailPLNQW(o, m, Now()) : printexpensedetail(o, m, Now());
        };
        platform::ITicketFace* face = steps.Face;
        steps.Reconcile = [&dialog, face](TodrHOrderInfoRecord& o, platform::TSeatInfoList& seats,
                                          const std::string& message) {
            TUIReconcilePrint reconcile(o, seats, message, face, &dialog);
            reconcile.exec();
        };
        return dialog.exec() == QDialog::Accepted;
    }

    // --- printing what a stopped run left ---
    void ReconcileOrder(QWidget* owner, TodrHOrderInfoRecord& order) override {
        platform::TSeatInfoList& seats = platform::pt_SeatInfoList();
        if (!PrepareReconcileSeats(order, seats)) {
            platform::ShowMessage(kNothingToReprintText);
            return;
        }
        // The face control stays hidden: it only prints.
        platform::TQORTicketFace face;
        TUIReconcilePrint dialog(order, seats, platform::_ResultSaleTicketCoreMsg(platform::kCorePartlyPrinted),
                                 &face, owner);
        dialog.exec();
        order.ReloadSeats();
    }

    // --- statement and member receipts ---
    void PrintStatement(QWidget*, const TodrHOrderInfoRecord& order) override {
        // A copy of its own: the statement may load the order's seats.
        TodrHOrderInfoRecord selected = order;
        PrintOrderStatement(selected);
    }
    void ReprintReceipt(QWidget*) override { ReprintMemberReceipt(platform::DialogService()); }

private:
    // The default printer as it was when the screens were made, put back after a note.
    std::string defaultPrinter_ = CupsDefaultPrinter();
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
