// The seat-sale module's shopping cart on a fresh demo database: orders
// locked under one cart code, the cart list with its totals and nested rows,
// pay lines, deleting and releasing, and what a refusal leaves behind.

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "BoxOfficeTestSupport.h"
#include "CartTestSupport.h"
#include "CDTicketOfficeShow.h"
#include "DemoChoices.h"
#include "RecordingDialogService.h"
#include "ScriptedScreens.h"
#include "ScriptedSeatMap.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::TClientDataSet;
using platform::Variant;
using testing::CartScreens;
using testing::FakeCartForm;

// Drives TCDTicketOfficeShow against a demo database, using scripted screens, a scripted seat map
// and a fake cart form, while a recording dialog service captures every prompt. SetUp makes impl_
// the global TicketOfficeShowImpl, gives the module and impl_ the same login context, loads sale
// privileges and opens P0000001 section H1. TearDown clears the global, so no later code reaches
// the destroyed impl_. Helpers pick free seats into the seat map and run the add action. They also
// read order and seat states straight from the database, to compare them with the module's cart
// list.
class ShoppingCartTest : public ::testing::Test {
protected:
    void SetUp() override {
        TicketOfficeShowImpl = &impl_;
        module_.SetSeatMap(&map_);
        module_.SetScreens(&screens_);
        module_.SetCartForm(&form_);
        const std::string context = demo_.ContextOf("zhangw");
        module_.SetContext(context);
        impl_.SetContext(context);
        module_.GetRKSalePrivilege();
        Open("P0000001", "H1");
    }
    void TearDown() override { TicketOfficeShowImpl = nullptr; }

    void Open(const std::string& product, const std::string& section) {
        // The scripted screens answer the next product and section prompts from these queues in
        // order, so both must be pushed before the select action consumes them; ExamData must then
        // accept the loaded data.
        screens_.choices.push_back(testing::HallChoice(product));
        screens_.sections.push_back(section);
        module_.actSelectProductExecute();
        ASSERT_TRUE(module_.ExamData());
    }
    // Selects `count` free ordinary seats of level A on the first floor.
    std::vector<std::int64_t> Select(int count) {
        auto& seats = module_.cdsSeat;
        std::vector<std::int64_t> picked;
        // Walks cdsSeat from its first row and stops once count seats match status F, kind N and
        // level A; if the section runs short, fewer seats are returned, so callers assert the size
        // where it matters.
        for (seats.First(); !seats.Eof() && static_cast<int>(picked.size()) < count; seats.Next())
            if (seats.FieldByName("STATUS").AsString() == "F" && seats.FieldByName("KIND").AsString() == "N" &&
                seats.FieldByName("PRICELEVEL").AsString() == "A")
                picked.push_back(seats.FieldByName("SEATCODE").AsLargeInt());
        // The seat map reports exactly these seats as the user's selection for the next batch
        // action.
        map_.selected = {picked.begin(), picked.end()};
        return picked;
    }
    // One order of `count` seats through the add action.
    std::vector<std::int64_t> AddOrder(int count) {
        const auto seats = Select(count);
        module_.actBatchExecute();
        return seats;
    }
    std::string One(const std::string& sql, const std::vector<Variant>& params = {}) {
        TClientDataSet rows("rows");
        rows.SetData(Query(sql, params));
        // Reads only the first field of the first row; no row gives an empty string.
        return rows.IsEmpty() ? "" : rows.Fields(0).AsString();
    }
    // "ORDERSTATUS:BATCHCODE" of an order, and the statuses of seats.
    std::string OrderState(const std::string& order) {
        // coalesce turns a missing cart code into an empty string, so an order outside any cart
        // reads as "N:".
        return One("SELECT ORDERSTATUS || ':' || coalesce(BATCHCODE, '') FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?",
                   {order});
    }
    std::string SeatStates(const std::vector<std::int64_t>& seats) {
        std::string out;
        for (std::int64_t seat : seats)
            out += (out.empty() ? "" : " ") + One("SELECT STATUS FROM QOR_SEAT_SHOW WHERE SEATCODE = ?", {Variant(seat)});
        return out;
    }
    platform::DataPacket Query(const std::string& sql, const std::vector<Variant>& params) {
        // Goes through the demo connection with impl_'s context, so results reflect the database
        // rather than the module's datasets.
        return demo_.Connection().GetData(impl_.ContextText(), sql, params);
    }
    std::vector<std::string> OrderCodes() {
        std::vector<std::string> codes;
        auto& list = module_.cdsOrderList;
        // An inactive list means no cart is open, and it reads as no orders.
        if (!list.Active()) return codes;
        for (list.First(); !list.Eof(); list.Next()) codes.push_back(list.FieldByName("ORDERCODE").AsString());
        return codes;
    }
    std::vector<std::string> Texts(DialogKind kind) const {
        std::vector<std::string> out;
        // Each record flattens to "text|caption", so a single string comparison checks both.
        for (const DialogRecord& r : dialogs_->RecordsOf(kind)) out.push_back(r.text + "|" + r.caption);
        return out;
    }

    testing::DemoServer demo_;
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    // Routes dialogs to dialogs_ for the fixture's lifetime; being declared before impl_ and
    // module_, it is built before them and destroyed after them.
    platform::ScopedDialogService scopedDialogs_{dialogs_};
    TTicketOfficeShowImpl impl_;
    TCDTicketOfficeShow module_;
    // map_ takes module_ by reference, so it must be declared after module_.
    testing::ScriptedSeatMap map_{module_};
    CartScreens screens_;
    FakeCartForm form_;
};

TEST_F(ShoppingCartTest, OrdersOfOneSectionStayApartUnderTheCartCodeOfTheFirstReply) {
    // No cart code exists before the first order is added.
    ASSERT_TRUE(impl_.BatchCode().empty());
    const auto first = AddOrder(2);
    ASSERT_EQ(screens_.batchForms, 1);
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    // The cart code is read from impl_ after the first reply, and every later order must carry it.
    const std::string cart = impl_.BatchCode();
    ASSERT_FALSE(cart.empty());
    EXPECT_EQ(form_.shows, 1);

    // The single sale is not offered while the cart is open; the cart is.
    Select(1);
    EXPECT_FALSE(module_.actSaleUpdate(module_.CartOpen()));
    EXPECT_FALSE(module_.actBookUpdate(module_.CartOpen()));
    EXPECT_FALSE(module_.actrepSaleUpdate(module_.CartOpen()));
    EXPECT_TRUE(module_.actBatchUpdate());
    EXPECT_TRUE(module_.actBatchShowUpdate());

    const auto second = AddOrder(3);
    ASSERT_EQ(screens_.batchForms, 2);
    // Both batch forms saw the same cart code and marked 2 and then 3 seats.
    EXPECT_EQ(screens_.codesAtForm, (std::vector<std::string>{cart, cart}));
    EXPECT_EQ(screens_.markedSeats, (std::vector<int>{2, 3}));
    EXPECT_EQ(form_.shows, 1);
    // Five level-A seats totalling 500 means 100 each; the form was shown only for the first
    // order, and its price was updated afterwards.
    EXPECT_EQ(form_.realPrice, "500");

    const auto codes = OrderCodes();
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_NE(codes[0], codes[1]);
    EXPECT_EQ(OrderState(codes[0]), "N:" + cart);
    EXPECT_EQ(OrderState(codes[1]), "N:" + cart);
    // All five seats of both orders are now booked.
    EXPECT_EQ(SeatStates(first) + " " + SeatStates(second), "B B B B B");
    EXPECT_EQ(module_.BatchSeat(), 5);
    EXPECT_DOUBLE_EQ(module_.BatchReceivables(), 500);

    auto& list = module_.cdsOrderList;
    list.Last();
    EXPECT_EQ(list.FieldByName("ProductName").AsString(), "歌剧《茶花女》");
    EXPECT_EQ(list.FieldByName("DiscountName").AsString(), "无折扣");
    // The empty level stays in the order but is not shown.
    TClientDataSet* levels = module_.cdsDiscount();
    ASSERT_NE(levels, nullptr);
    // cdsDiscount follows the current (last) order; its filter hides a level with no seats, so one
    // of the two levels is visible, with 3 seats and 300.
    EXPECT_EQ(levels->RecordCount(), 1);
    EXPECT_EQ(levels->FieldByName("PRICELEVEL").AsString(), "A");
    EXPECT_EQ(levels->AggregateByName("TOTALSEAT").Value().AsNumber(), 3);
    EXPECT_DOUBLE_EQ(levels->AggregateByName("TOTALMONEY").Value().AsNumber(), 300);
    // Turning the filter off exposes the hidden level; it is switched back on afterwards.
    levels->SetFiltered(false);
    EXPECT_EQ(levels->RecordCount(), 2);
    levels->SetFiltered(true);
}

TEST_F(ShoppingCartTest, ARefusedAddOpensNoFormAndLeavesNoCart) {
    enum class Fault { StaleMap, StoppedPerformance, LostSeat };
    const struct {
        const char* name;
        Fault fault;
        DialogRecord expected;
    } cases[] = {
        {"stale map", Fault::StaleMap,
         {DialogKind::Prompt, "座位信息不完整，请重新刷新座位或重新选择演出", "操作提示"}},
        {"performance stopped", Fault::StoppedPerformance, {DialogKind::Prompt, "该演出暂停售票，请稍后再试", "操作提示"}},
        {"seat lost", Fault::LostSeat,
         {DialogKind::Error, "您选择的座位已经被其他人订掉了,请刷新座位图，重新选择座位", "错误"}},
    };
    // Each case reopens the section, reselects two seats, and records the cart count and product
    // status. It then injects one fault and checks that the add action showed exactly the expected
    // dialog, opened no form, left no cart list or cart code, kept the cart count, and left the
    // first seat free.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->Clear();
        module_.ClearLoadedProductCode();
        Open("P0000001", "H1");
        const auto seats = Select(2);
        ASSERT_EQ(seats.size(), 2u);
        const std::string carts = One("SELECT count(*) FROM QOR_ORDER_BATCH");
        const std::string status = One("SELECT STATUS FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000001'");
        switch (c.fault) {
        // Forgetting the loaded product code leaves the module's seat map without the product it
        // belongs to.
        case Fault::StaleMap: module_.ClearLoadedProductCode(); break;
        case Fault::StoppedPerformance:
            // The product's status is changed in the database, behind the module's back.
            demo_.Exec("UPDATE QOR_PRODUCT SET STATUS = '1' WHERE PRODUCTCODE = 'P0000001'");
            break;
        case Fault::LostSeat:
            // Taken meanwhile by another order (a booking of the demo's).
            demo_.Exec("UPDATE QOR_SEAT_SHOW SET STATUS = 'B', ORDERCODE = '01000001' WHERE SEATCODE = ?",
                       {Variant(seats[1])});
            break;
        }
        module_.actBatchExecute();
        EXPECT_EQ(dialogs_->Records(), std::vector<DialogRecord>{c.expected});
        EXPECT_EQ(screens_.batchForms, 0);
        EXPECT_FALSE(module_.cdsOrderList.Active());
        EXPECT_TRUE(impl_.BatchCode().empty());
        EXPECT_EQ(One("SELECT count(*) FROM QOR_ORDER_BATCH"), carts);
        // Only seats[0] is checked, because in the lost-seat case the injected update booked
        // seats[1].
        EXPECT_EQ(SeatStates({seats[0]}), "F");
        // The saved status, and in the lost-seat case the seat, are restored so the next case
        // starts from the same data.
        demo_.Exec("UPDATE QOR_PRODUCT SET STATUS = ? WHERE PRODUCTCODE = 'P0000001'", {Variant(status)});
        if (c.fault == Fault::LostSeat)
            demo_.Exec("UPDATE QOR_SEAT_SHOW SET STATUS = 'F', ORDERCODE = NULL WHERE SEATCODE = ?", {Variant(seats[1])});
    }
}

TEST_F(ShoppingCartTest, AMergeThatFailsHalfWayLeavesTheCartAsItWas) {
    AddOrder(2);
    ASSERT_EQ(OrderCodes().size(), 1u);
    TClientDataSet* levels = module_.cdsDiscount();
    ASSERT_NE(levels, nullptr);
    // The second level row of the next order cannot be written.
    int posts = 0;
    // BeforePost runs before each post into the levels dataset; throwing on the second call fails
    // the second order's merge after its first level row was already posted.
    levels->BeforePost = [&posts](TClientDataSet&) {
        if (++posts == 2) throw std::runtime_error("no room");
    };
    AddOrder(3);
    levels->BeforePost = nullptr;
    // screens_.added records each merge result: the first order was added and the second refused.
    ASSERT_EQ(screens_.added, (std::vector<bool>{true, false}));
    // A packet without an order adds no row either.
    platform::DataPacket none = impl_.OrderData().Data();
    none.rows.clear();
    EXPECT_FALSE(module_.AddToOrderList(none, ""));
    EXPECT_EQ(OrderCodes().size(), 1u);
    // Totals still count only the first order's 2 seats and 200.
    EXPECT_EQ(module_.BatchSeat(), 2);
    EXPECT_DOUBLE_EQ(module_.BatchReceivables(), 200);
    module_.cdsOrderList.First();
    levels->SetFiltered(false);
    EXPECT_EQ(levels->RecordCount(), 2);  // the order already in the cart keeps its rows
    EXPECT_TRUE(dialogs_->Empty());
}

TEST_F(ShoppingCartTest, PayLinesRefuseARepeatedModeAndAmountsNotAboveZero) {
    const struct {
        const char* code;
        const char* name;
        double amount;
        std::string warning;  // "" when the line is added
    } cases[] = {
        {"X", "现金", 100, ""},
        {"X", "现金", 50, "现金 支付重复，若要修改该支付金额请先删除！"},
        {"C", "信用卡", 0, "请输入正确金额！"},
        {"C", "信用卡", -5, "请输入正确金额！"},
        {"C", "信用卡", 80.5, ""},
    };
    // total grows only for accepted lines, so each rejection must leave TotalPay unchanged.
    double total = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.amount));
        dialogs_->Clear();
        module_.AddPayModeMoney(c.code, c.name, "r", c.amount);
        if (c.warning.empty()) {
            EXPECT_TRUE(dialogs_->Empty());
            total += c.amount;
        } else {
            // Each rejection shows exactly one warning, with its own text.
            EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Warning, c.warning, "警告"}}));
        }
        EXPECT_DOUBLE_EQ(module_.TotalPay(), total);
    }
    // The first cash line of 100 is kept; the repeated 50 was neither added nor merged into it.
    ASSERT_TRUE(module_.cdsPayModeMoney.Locate("PayModeCode", Variant("X")));
    EXPECT_DOUBLE_EQ(module_.cdsPayModeMoney.FieldByName("PayMoney").AsFloat(), 100);
    EXPECT_TRUE(module_.actDelPayModeMoneyUpdate());
    // Deletes the located cash line, leaving only the card's 80.5.
    module_.actDelPayModeMoneyExecute();
    EXPECT_DOUBLE_EQ(module_.TotalPay(), 80.5);
    module_.ClearPayModeMoney();
    // After clearing, no line is left, so the delete action is disabled.
    EXPECT_FALSE(module_.actDelPayModeMoneyUpdate());
}

TEST_F(ShoppingCartTest, DeletingTheOnlyOrderAsksToReleaseTheWholeCart) {
    AddOrder(2);
    dialogs_->Clear();
    module_.actDelOrderByBatchExecute();  // answered no
    // With a single order, the question asked is the one for releasing the whole cart, not for
    // deleting an order.
    EXPECT_EQ(Texts(DialogKind::Confirm), std::vector<std::string>{"确认要释放购物车里的所有订单吗？|请确认"});
    // Declining leaves the order in place.
    EXPECT_EQ(OrderCodes().size(), 1u);
}

TEST_F(ShoppingCartTest, DeletingOneOfTwoOrdersFreesItsSeatsOnly) {
    const auto first = AddOrder(2);
    const auto second = AddOrder(3);
    const auto codes = OrderCodes();
    ASSERT_EQ(codes.size(), 2u);
    dialogs_->Clear();
    // Only the next confirmation is answered yes.
    dialogs_->ScriptConfirm(platform::IDYES);
    // Moves to the second order, which is the one deleted.
    module_.cdsOrderList.Last();
    module_.actDelOrderByBatchExecute();
    EXPECT_EQ(Texts(DialogKind::Confirm), std::vector<std::string>{"确认要删除该订单吗？|请确认"});
    EXPECT_EQ(OrderCodes(), std::vector<std::string>{codes[0]});
    // Only the deleted order's three seats are freed, and its status starts with C.
    EXPECT_EQ(SeatStates(first) + " / " + SeatStates(second), "B B / F F F");
    EXPECT_EQ(OrderState(codes[1]).substr(0, 1), "C");
    EXPECT_EQ(module_.BatchSeat(), 2);
    // The form's price follows the remaining 2 seats, 200.
    EXPECT_EQ(form_.realPrice, "200");
}

TEST_F(ShoppingCartTest, AnAccountedOrderIsNeitherDeletedNorReleased) {
    AddOrder(2);
    AddOrder(1);
    const auto codes = OrderCodes();
    ASSERT_EQ(codes.size(), 2u);
    // Marks the second order 'A' directly in the database.
    demo_.Exec("UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'A' WHERE ORDERCODE = ?", {Variant(codes[1])});
    // Every confirmation is answered yes, so only the module's own checks can stop the delete and
    // the release.
    dialogs_->SetDefaultConfirm(platform::IDYES);
    dialogs_->Clear();
    module_.cdsOrderList.Last();
    module_.actDelOrderByBatchExecute();
    module_.actReleaseBatchExecute();
    EXPECT_EQ(OrderCodes(), codes);
    EXPECT_EQ(OrderState(codes[0]).substr(0, 1), "N");
    EXPECT_TRUE(form_.showing);
    EXPECT_FALSE(impl_.BatchCode().empty());
    EXPECT_TRUE(dialogs_->RecordsOf(DialogKind::Error).empty());
    // Both actions left the orders, cart code and form as they were, without raising an error or
    // warning.
    EXPECT_TRUE(dialogs_->RecordsOf(DialogKind::Warning).empty());
}

TEST_F(ShoppingCartTest, ReleaseFreesEveryOrderAndResetsTheCart) {
    const auto first = AddOrder(2);
    const std::string cart = impl_.BatchCode();
    const auto second = AddOrder(1);
    const auto codes = OrderCodes();
    // Cart-wide fields are set away from their defaults, so the release can be seen resetting each
    // one.
    module_.CartMemberID = 7;
    module_.CartCardNo = "8800";
    module_.BatchAccountState = TBatchAccountOption::OptBatchAccountFail;
    module_.PrintResumeOrderCode = codes[0];

    dialogs_->ScriptConfirm(platform::IDYES);
    module_.actReleaseBatchExecute();
    EXPECT_EQ(SeatStates(first) + " " + SeatStates(second), "F F F");
    // Released orders keep their cart code, with status C.
    for (const auto& code : codes) EXPECT_EQ(OrderState(code), "C:" + cart);
    TClientDataSet batch("batch");
    batch.SetData(Query("SELECT BATCHSTATUS FROM QOR_ORDER_BATCH WHERE BATCHCODE = ?", {cart}));
    EXPECT_EQ(batch.FieldByName("BATCHSTATUS").AsString(), "C");

    EXPECT_FALSE(module_.cdsOrderList.Active());
    EXPECT_FALSE(module_.CartOpen());
    EXPECT_TRUE(impl_.BatchCode().empty());
    EXPECT_TRUE(form_.cartCode.empty());
    EXPECT_FALSE(form_.showing);
    // Both progress fields of the form read "0 ".
    EXPECT_EQ(form_.progress[0], "0 ");
    EXPECT_EQ(form_.progress[1], "0 ");
    EXPECT_EQ(module_.BatchAccountState, TBatchAccountOption::OptNotBatchAccount);
    EXPECT_TRUE(module_.PrintResumeOrderCode.empty());
    EXPECT_EQ(module_.CartMemberID, -1);
    EXPECT_TRUE(module_.CartCardNo.empty());
    // The single sale is offered again, and the next order opens a new cart.
    Select(1);
    EXPECT_TRUE(module_.actSaleUpdate(module_.CartOpen()));
    AddOrder(1);
    // The next order gets a new, non-empty cart code different from the released one.
    EXPECT_NE(impl_.BatchCode(), cart);
    EXPECT_FALSE(impl_.BatchCode().empty());
}

// The sale status is read through the pipe with the node and performance as
// bound values; exactly one row means on sale.
TEST(CartProductStatusTest, OneBoundReadOfThePerformanceAtTheLoginNode) {
    // The recording server answers queries by table name and logs each query with its bound
    // values.
    testing::ScopedRecordingServer server;
    TTicketOfficeShowImpl impl;
    TicketOfficeShowImpl = &impl;
    TCDTicketOfficeShow module;
    testing::ScriptedScreens screens;
    module.SetScreens(&screens);
    module.SetContext(testing::MakeContext("zhangw", "DF001", "B", ""));
    TProductChoice choice;
    // The code contains quotes, so any copy of it inside the SQL text would show; it must reach
    // the server only as a bound value.
    choice.ProductCode = "P0000001' OR '1'='1";
    screens.choices.push_back(choice);
    ASSERT_TRUE(module.SelectProduct());
    module.GetProductDataInfo();
    const struct {
        std::vector<std::vector<std::string>> rows;
        bool onSale;
    } cases[] = {{{{"P0000001"}}, true}, {{}, false}, {{{"P0000001"}, {"P0000001"}}, false}};
    for (const auto& c : cases) {
        server->ClearCalls();
        server->Answer("QOR_PRODUCT", testing::TextPacket({"ProductCode"}, c.rows));
        EXPECT_EQ(module.CheckProductStatus(), c.onSale) << c.rows.size() << " rows";
        const auto queries = server->QueriesOn("QOR_PRODUCT");
        ASSERT_EQ(queries.size(), 1u);
        // The bound values are the login node "01" and the product code, in that order.
        EXPECT_EQ(queries[0].params, (std::vector<Variant>{Variant("01"), Variant(choice.ProductCode)}));
        // The query text argument must not contain the product code.
        EXPECT_EQ(queries[0].args.at(1).find("P0000001"), std::string::npos);
    }
    TicketOfficeShowImpl = nullptr;
}

}  // namespace
}  // namespace qor
