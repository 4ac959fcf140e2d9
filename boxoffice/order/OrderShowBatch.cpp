// The sale dialog's steps as the batch sale form runs them: on that form's
// controls, without pay lines, ending in the seat-sale module's cart instead
// of an account on the server.

#include <string>

#include "CDTicketOfficeOrderShow.h"
#include "CDTicketOfficeShow.h"
#include "OrderShowInternal.h"
#include "TicketOfficeShowImpl.h"

namespace qor {

using namespace order_show;

// The search runs on the batch form's controls, and RunMemberSearch is handed SearchMemberByBatch
// as the member function that does the lookup.
void TCDTicketOfficeOrderShow::actSearchExecute() {
    RunMemberSearch(BatchControls(), &TCDTicketOfficeOrderShow::SearchMemberByBatch);
}

void TCDTicketOfficeOrderShow::SearchMemberByBatch(const std::string& searchText, const std::string& criterion) {
    IOrderShowControls& controls = BatchControls();
    std::string identType;
    // With no ident type settled for the criterion, the search stops before any flag changes, so
    // the cart keeps the member state it had.
    if (!IdentTypeChosen(controls, criterion, identType)) return;
    // The batch form's sale class is reset to member "0" and class "0" before the result is known;
    // SetMemberSaleClassByBatch ignores the trailing bool.
    SetMemberSaleClassByBatch("0", "0", true);
    TCDTicketOfficeShow& main = Main();
    // Both member flags are set before the server call and are taken back below when the result
    // tree comes back empty.
    MemberSaleTicket_ = true;
    main.CartMemberSearched = true;
    Impl().SearchMemberByBatch(QORContext_.LoginNodeCode(), searchText, criterion, identType, ConnectJexByDB_,
                               VST_MemberInfo, MemberID_);
    // An empty result blanks the valid-member text and clears both flags, so a failed search does
    // not leave a member sale marked.
    if (VST_MemberInfo.RootNodeCount() == 0) {
        controls.SetValidMemberText("");
        MemberSaleTicket_ = false;
        main.CartMemberSearched = false;
    }
    // This runs whether or not a member was found, so the main form gets whatever MemberID_ the
    // search left behind.
    main.CartMemberID = MemberID_;
}

void TCDTicketOfficeOrderShow::SetMemberSaleClassByBatch(const std::string& memberID,
                                                         const std::string& memberClassID, bool) {
    SetMemberSaleClassOn(BatchControls(), memberID, memberClassID);
}

bool TCDTicketOfficeOrderShow::SaleClassApplyByBatch(const std::string& saleClassCode) {
    return SaleClassApplyOn(BatchControls(), saleClassCode);
}

void TCDTicketOfficeOrderShow::SetOrderDiscountAndMoneyByBatch(const std::string& discountText) {
    // A cart order has no pay-mode box: its pay row is cash until the cart is paid.
    SetOrderDiscountAndMoneyWith(discountText, kCashPayMode);
}

bool TCDTicketOfficeOrderShow::SelectedSaleClassByBatch() { return SelectedSaleClassOn(BatchControls()); }

bool TCDTicketOfficeOrderShow::CheckMemberMaxNUMByBatch() {
    return CheckMemberLimitOn(BatchControls(), 2, "还可购买");
}

bool TCDTicketOfficeOrderShow::SetClientInfoByBatch() { return SetClientInfoOn(BatchControls()); }

bool TCDTicketOfficeOrderShow::SetOrderDataByBatch() { return SetOrderDataOn(BatchControls(), true); }

void TCDTicketOfficeOrderShow::actToShoppingCartExecute() {
    // A card number left from an earlier order's search is not this order's.
    if (VST_MemberInfo.RootNodeCount() == 0) Impl().SetMemberCardNo("");
    // This is recorded before any check runs, so the main form knows whether a member row had
    // focus even when the add fails.
    Main().CartMemberSelected = VST_MemberInfo.FocusedNode() != nullptr;
    IOrderShowControls& controls = BatchControls();
    controls.SetToShoppingCartEnabled(false);
    controls.SetReleaseSeatEnabled(false);
    // The guard's destructor turns both buttons back on at every exit of AddToShoppingCart,
    // including an early return or an exception, so a refused add never leaves the form locked.
    struct Enable {
        IOrderShowControls& c;
        ~Enable() {
            c.SetToShoppingCartEnabled(true);
            c.SetReleaseSeatEnabled(true);
        }
    } enable{controls};
    AddToShoppingCart();
}

// The checks run in order and the first one that fails ends the add: member limit, order state on
// the server, sale class, client info, then the order row. Only then does the order packet go to
// the main form's order list, with the discount text.
void TCDTicketOfficeOrderShow::AddToShoppingCart() {
    if (!CheckMemberMaxNUMByBatch()) return;
    if (!CanSaleAccount()) return;
    if (!SelectedSaleClassByBatch()) return;
    if (!SetClientInfoByBatch()) return;
    if (!SetOrderDataByBatch()) return;
    IOrderShowControls& controls = BatchControls();
    TCDTicketOfficeShow& main = Main();
    if (!main.AddToOrderList(cdsOrder.Data(), controls.DiscountText())) return;
    // The state is set only after the main form took the order. When the close reaches
    // ReleaseSeatOn, this state is neither unaccounted nor failed, so the seats are kept for the
    // cart.
    AccountState_ = OptAddShoppingCard;
    controls.CloseDialog();
    main.ShowCartAfterAdd();
}

// A batch release passes false, so it never tries to cancel a subsidy order.
void TCDTicketOfficeOrderShow::actReleaseBatchSeatExecute() { ReleaseSeatOn(BatchControls(), false); }

}  // namespace qor
