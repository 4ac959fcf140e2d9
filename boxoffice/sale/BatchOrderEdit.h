#pragma once
// The cart-order edit dialog's work, without its widgets: a copy of the cart
// list's current order with its level and pay rows, the policies the order's
// seats are eligible for, repricing by a policy or a free discount, the
// print options, and writing the copy back into the cart row for row. The
// form shows `Controls` and hands the clerk's changes back through it.

#include <string>
#include <vector>

#include "QORClientDataSet.h"

namespace qor {

class TCDTicketOfficeShow;

inline constexpr const char* kEditOrderFailedText = "订单修改失败！";

// What the dialog's controls show and allow.
struct TBatchOrderEditControls {
    std::string discountText;     // EdtDiscount
    bool discountEnabled = true;
    bool printPrice = true;       // cbPrintPrice
    bool formerlyPrice = false;   // rbFormerlyPrice
    bool discountPrice = true;    // rbDiscountPrice
    bool printControlsEnabled = false;
};

class TBatchOrderEdit {
public:
    // Works on `module`'s cart list, whose current order is edited; the
    // level rows must be in view unfiltered while the edit lasts.
    explicit TBatchOrderEdit(TCDTicketOfficeShow& module);
    TBatchOrderEdit(const TBatchOrderEdit&) = delete;
    TBatchOrderEdit& operator=(const TBatchOrderEdit&) = delete;

    // The copy of the order and its nested level and pay rows.
    TQORClientDataSet TempOrder{"TempOrder"};
    platform::TClientDataSet& TempDiscount();
    platform::TClientDataSet& TempOrderAccount();
    // The policies of the order's performance with their terms and privileges.
    TQORClientDataSet cdsSaleClass{"cdsSaleClass"};
    // The eligibility lines of the order's seats (code=0, code=3).
    std::vector<std::string> SaleClassList;
    // POSTTICKETPRICE_SORT as the seat-sale module hands it over.
    int EditPriceRoundingMode = 0;
    TBatchOrderEditControls Controls;

    void InitializeParameters();
    void GetEditOrderInfo();
    // PRICELEVEL=SEATAMOUNT per level row, in level order, CR LF separated.
    std::string GetSelectSeatNumByPriceLevel();
    bool SaleClassApply();
    void GetSalePolicy();
    // Reprices the copy by the policy and applies its print options and the
    // operator's rights on it; nothing for an empty code.
    void ChangeSaleClass(const std::string& saleClassCode);
    // The policy list's key: the copy's SALECLASSCODE.
    std::string SaleClassKey() const;
    // The free discount edit changed: at most four characters are kept
    // (`text` is shortened in place), then the copy is repriced.
    void SetDiscount(std::string& text);
    // Raises a conversion error, before any change, for a text that is no integer.
    void SetOrderDiscountAndMoney(const std::string& text);
    void SetEditOrderPrintOption();
    // False, after the warning, when the cart's current order is no longer the copied one.
    bool SetEditOrderInfo();
    void actOKExecute();
    void actCancelExecute();

private:
    void ApplySaleClassRights(const std::string& saleClassCode);

    TCDTicketOfficeShow& module_;
    TQORClientDataSet noRows_{"none"};
};

}  // namespace qor
