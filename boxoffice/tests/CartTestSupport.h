#pragma once
// Stand-ins for the cart form and the batch sale form in tests of the cart.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CDTicketOfficeShow.h"
#include "ScriptedScreens.h"
#include "TicketOfficeShowImpl.h"

namespace qor::testing {

using platform::TClientDataSet;

class FakeCartForm : public ICartForm {
public:
    bool IsShowing() const override { return showing; }
    // Takes the business object's cart code when it has none, as the form does when shown.
    void ShowCart() override {
        showing = true;
        ++shows;
        if (cartCode.empty()) cartCode = TicketOfficeShowImpl->BatchCode();
    }
    void CloseCart() override { showing = false; }
    void SetBatchCode(const std::string& code) override { cartCode = code; }
    const std::string& CartCode() const override { return cartCode; }
    void SetRealPrice(const std::string& text) override { realPrice = text; }
    void SetProgress(int row, int position, const std::string& caption) override {
        progress[row - 1] = std::to_string(position) + caption;
    }
    std::string PayModeChoice() const override { return payModeChoice; }
    void SetReceiptLines(const std::vector<std::string>& lines) override { receiptLines = lines; }

    bool showing = false;
    int shows = 0;
    std::string cartCode, realPrice;
    std::string progress[2] = {"x", "x"};
    std::string payModeChoice = "X";
    std::vector<std::string> receiptLines;
};

// Stands in for the batch sale form: prices the new order at `price` a seat
// with an empty level C beside it, and puts it into the cart as the form
// would. The edit dialog runs `edit` on the module.
class CartScreens : public ScriptedScreens {
public:
    void ShowSaleBatchForm(TCDTicketOfficeShow& module) override {
        ++batchForms;
        TTicketOfficeShowImpl& impl = *TicketOfficeShowImpl;
        codesAtForm.push_back(impl.BatchCode());
        int marked = 0;
        for (module.cdsSeat.First(); !module.cdsSeat.Eof(); module.cdsSeat.Next())
            marked += module.cdsSeat.FieldByName("ORDERCODE").AsString() == module.OrderCode() &&
                      module.cdsSeat.FieldByName("SELECTED").AsString() == "N";
        markedSeats.push_back(marked);
        if (!putIntoCart) return;
        TClientDataSet& order = impl.OrderData();
        const int seats = static_cast<int>(order.FieldByName("SEATCOUNT").AsInteger());
        order.Edit();
        order.FieldByName("RECEIVABLES").SetAsFloat(price * seats);
        order.Post();
        TClientDataSet& levels = order.FieldByName("qryDiscount").NestedDataSet();
        for (const auto& [level, count] : {std::pair{"A", seats}, std::pair{"C", 0}}) {
            levels.Append();
            levels.FieldByName("NODECODE").SetAsString(order.FieldByName("NODECODE").AsString());
            levels.FieldByName("ORDERCODE").SetAsString(module.OrderCode().substr(0, 8));
            levels.FieldByName("PRICELEVEL").SetAsString(level);
            levels.FieldByName("SEATAMOUNT").SetAsInteger(count);
            levels.FieldByName("PRICE").SetAsFloat(price);
            levels.FieldByName("TICKETPRICE").SetAsFloat(price);
            levels.FieldByName("TOTALPRICE").SetAsFloat(price * count);
            levels.Post();
        }
        if (withPayRow) {
            TClientDataSet& pays = order.FieldByName("qryAccount").NestedDataSet();
            pays.Append();
            pays.FieldByName("NODECODE").SetAsString(order.FieldByName("NODECODE").AsString());
            pays.FieldByName("ORDERCODE").SetAsString(module.OrderCode());
            pays.FieldByName("PAYMODECODE").SetAsString("C");
            pays.FieldByName("RELACCEPTABLES").SetAsFloat(price * seats);
            pays.Post();
        }
        added.push_back(module.AddToOrderList(order.Data(), "无折扣"));
        if (added.back()) module.ShowCartAfterAdd();
    }

    void ShowEditBatchOrderForm(TCDTicketOfficeShow& module) override {
        if (edit) edit(module);
    }

    double price = 100;
    bool withPayRow = false;  // one credit-card pay row of the order's amount
    std::function<void(TCDTicketOfficeShow&)> edit;
    bool putIntoCart = true;
    int batchForms = 0;
    std::vector<std::string> codesAtForm;
    std::vector<int> markedSeats;
    std::vector<bool> added;
};

}  // namespace qor::testing
