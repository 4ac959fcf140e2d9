// The sale dialog module's cart variants over the demo theatre: they read and
// set the batch form's controls, pay cash, search the cart's member, refuse
// before the cart at the first failing step, and release by account state.

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "CADBPipe.h"
#include "ValueConvert.h"
#include "MemberTestSupport.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::Variant;
using Texts = std::vector<std::string>;

// Logs each enable or disable of the cart and release buttons in call order, so a test can require
// {false, true}: off while the action runs, back on afterwards. IsCallSubsidy answers true, so a
// release that did try to cancel a subsidy would show a dialog, which the closing test expects not
// to see.
class BatchControls : public testing::MemberControls {
public:
    void SetToShoppingCartEnabled(bool enabled) override { cartLog.push_back(enabled); }
    void SetReleaseSeatEnabled(bool enabled) override { releaseLog.push_back(enabled); }
    void CloseDialog() override { ++closed; }
    bool IsCallSubsidy() const override { return true; }  // the cart variant never cancels a subsidy
    bool PrintPriceChecked() const override { return true; }
    bool PrintDiscountedChecked() const override { return true; }
    std::vector<bool> cartLog, releaseLog;
    int closed = 0;
};

// Every test starts with one stored-value member in the recording agent, 孙丽 (ID 1001, card
// 80000001), which is what the batch search by mobile finds; tests that need an empty search clear
// the list.
class CartVariantsTest : public testing::OrderShowTest {
protected:
    CartVariantsTest() {
        agent_.record.members = {testing::StoredValueMember("1001", "80000001", "孙丽")};
        Open("P0000001", "H1");
    }
    // A locked order of two level-A seats, gathered and priced with 普通票
    // through the batch form's controls; the sale dialog's controls show the
    // member card, which a cart order must never take.
    void WithCartOrder(const std::function<void(TCDTicketOfficeOrderShow&)>& body) {
        seats_ = FreeSeats("A", 2);
        ASSERT_TRUE(WithOrder(seats_, [&](TCDTicketOfficeOrderShow& m) {
            // Reset for each order, so logs and texts from an earlier loop case never reach this
            // one.
            batch_ = BatchControls();
            // Pay mode M on the sale dialog's controls, which the cart order is expected to ignore
            // in favour of cash X.
            saleControls_.payModeCode = "M";
            m.SetControls(&saleControls_);
            m.SetBatchControls(&batch_);
            m.SetSeatMap(&map_);
            // The twin-comparison test switches this to H after the search, to show the cart
            // order's member group does not follow the connection.
            m.SetConnectJexByDB("Y");
            m.OrderGather();
            m.GetSalePolicy();
            // A failing ASSERT here returns from this lambda only, so body is skipped while
            // WithOrder still runs to its end.
            ASSERT_TRUE(m.SaleClassApplyByBatch("SC01"));
            body(m);
        }));
    }
    std::string Value(const std::string& sql, const std::string& key) {
        const platform::DataPacket p = platform::TCADBPipe().GetData(context_, sql, {Variant(key)});
        // No row, an empty row and an SQL NULL all give "<null>", which equals no real status, so
        // a missing order fails the comparison instead of matching an empty text.
        if (p.rows.empty() || p.rows[0].values.empty() || p.rows[0].values[0].IsNull()) return "<null>";
        return platform::VariantToText(p.rows[0].values[0]);
    }
    std::string OrderStatus(const std::string& code) {
        return Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", code);
    }
    Texts SeatStatuses() {
        Texts out;
        // One query per seat in seats_ order, so the result lines up element by element with an
        // expected vector such as {"F", "F"}.
        for (auto seat : seats_)
            out.push_back(Value("SELECT STATUS FROM QOR_SEAT_SHOW WHERE SEATCODE = ?", std::to_string(seat)));
        return out;
    }
    // "放入购物车"; what the seat-sale module's cart then does is its own.
    static void PutIntoCart(TCDTicketOfficeOrderShow& m) {
        // Any exception from the cart is swallowed: the tests check only what this module wrote
        // into the order and the buttons it re-enabled, which must hold even when the cart raised.
        try {
            m.actToShoppingCartExecute();
        } catch (const std::exception&) {
        }
    }

    testing::ScopedRecordingAgent agent_;
    testing::MemberControls saleControls_;
    BatchControls batch_;
    std::vector<std::int64_t> seats_;
};

TEST_F(CartVariantsTest, ThePolicyAndDiscountGoToTheBatchFormAndTheCartOrderPaysCash) {
    WithCartOrder([&](TCDTicketOfficeOrderShow& m) {
        // Two level-A seats at 1280 each give 2560 on the batch form, while the sale dialog's
        // controls are expected to stay at -1.
        EXPECT_DOUBLE_EQ(batch_.receivables, 2560);
        EXPECT_DOUBLE_EQ(saleControls_.receivables, -1) << "the sale dialog's controls were written";
        // A discount of 50 halves 2560 to 1280, and the cart order's account line is cash X for
        // that same 1280.
        m.SetOrderDiscountAndMoneyByBatch("50");
        EXPECT_DOUBLE_EQ(m.cdsOrder.FieldByName("RECEIVABLES").AsFloat(), 1280);
        EXPECT_EQ(m.cdsOrderAccount().FieldByName("PAYMODECODE").AsString(), "X");
        EXPECT_DOUBLE_EQ(m.cdsOrderAccount().FieldByName("RELACCEPTABLES").AsFloat(), 1280);
    });
}

// The cart order against its twin: cash whatever the pay-mode box shows, the
// member's own group under every connection, the business object's card
// number, and the customer row's sale sort left alone.
TEST_F(CartVariantsTest, TheCartOrderDataDiffersFromTheSingleSaleOnlyWhereItMust) {
    struct Case {
        bool cart;
        const char* payMode;
        const char* group;
        const char* cardNo;
    };
    // The cart case expects cash plus the group and card found by the search; the single sale
    // takes M from the sale dialog's box and the group and card set by hand below.
    for (const Case c : {Case{true, "X", "TC001", "80000001"}, Case{false, "M", "VQ", "local"}}) {
        SCOPED_TRACE(c.cart ? "cart order" : "single sale");
        WithCartOrder([&](TCDTicketOfficeOrderShow& m) {
            batch_.searchText = "13800000001";
            batch_.searchIndex = "Mobile";
            m.actSearchExecute();  // the business object now holds 孙丽's card
            m.SetConnectJexByDB("H");
            m.SetMemberGroup("TC001");
            m.SetMemberCardNo("local");
            m.cdsClient().Edit();
            m.cdsClient().FieldByName("SALESORT").SetAsString("Z9");
            m.cdsClient().Post();
            ASSERT_TRUE(c.cart ? m.SetOrderDataByBatch() : m.SetOrderData());
            EXPECT_EQ(m.cdsOrder.FieldByName("PayModeCode").AsString(), c.payMode);
            EXPECT_EQ(m.cdsOrder.FieldByName("MEMBERGROUP").AsString(), c.group);
            EXPECT_EQ(m.cdsOrder.FieldByName("MEMBERCARDNO").AsString(), c.cardNo);
            EXPECT_EQ(m.cdsOrder.FieldByName("MemberID").AsInteger(), 1001);
            // Only the cart order leaves the customer row's Z9 in place; the single sale is
            // expected to overwrite it.
            EXPECT_EQ(m.cdsClient().FieldByName("SALESORT").AsString() == "Z9", c.cart);
        });
    }
}

TEST_F(CartVariantsTest, TheBatchSearchSetsTheCartMemberFromWhatItFinds) {
    struct Case {
        const char* name;
        bool members;
        bool searched;
        int cartMemberID;
    };
    for (const Case c : {Case{"found", true, true, 1001}, Case{"nothing found", false, false, -1}}) {
        SCOPED_TRACE(c.name);
        // Preset to values the search must replace, ID 7 and the opposite of the expected searched
        // flag, so each case proves both were written.
        main_.CartMemberID = 7;
        main_.CartMemberSearched = !c.searched;
        // With no members the search finds nothing, so the cart member becomes -1 and searched
        // stays false.
        if (!c.members) agent_.record.members.clear();
        WithCartOrder([&](TCDTicketOfficeOrderShow& m) {
            saleControls_.searchText = "99999999";  // the sale dialog's box is not the one searched
            // Padded with spaces; the condition row is expected to hold the trimmed number.
            batch_.searchText = " 13800000001 ";
            batch_.searchIndex = "Mobile";
            m.actSearchExecute();
            EXPECT_EQ(agent_.record.calls.back(), "GetUserInfo Y");
            EXPECT_EQ(dm_.cdsSearchMemCondition.FieldByName("Mobile").AsString(), "13800000001");
            EXPECT_EQ(main_.CartMemberSearched, c.searched);
            EXPECT_EQ(main_.CartMemberID, c.cartMemberID);
            EXPECT_EQ(m.MemberSaleTicket(), c.searched);
            EXPECT_FALSE(saleControls_.payModeEnabled) << "a cart order has no pay-mode box to enable";
            EXPECT_EQ(batch_.searchEnabledLog, (std::vector<bool>{false, true}));
            if (!c.searched) {
                EXPECT_EQ(batch_.validMemberText, "");
            }
        });
    }
}

TEST_F(CartVariantsTest, AnOrderPutInWithoutAMemberSearchIsACashOrderWithoutMember) {
    // A cart member set beforehand: putting an order in without a search must leave 1002 untouched
    // and the order itself without a member.
    main_.CartMemberID = 1002;  // whatever the cart holds stays
    WithCartOrder([&](TCDTicketOfficeOrderShow& m) {
        PutIntoCart(m);
        EXPECT_EQ(m.cdsOrder.FieldByName("MEMBERCARDNO").AsString(), "");
        EXPECT_EQ(m.cdsOrder.FieldByName("MemberID").AsInteger(), -1);
        EXPECT_EQ(m.cdsOrder.FieldByName("PayModeCode").AsString(), "X");
        EXPECT_EQ(m.cdsOrder.FieldByName("FetchWay").AsString(), "1");
        EXPECT_EQ(main_.CartMemberID, 1002);
        EXPECT_FALSE(main_.CartMemberSelected);
        // Both buttons come back, also when the cart raised.
        EXPECT_EQ(batch_.cartLog, (std::vector<bool>{false, true}));
        EXPECT_EQ(batch_.releaseLog, (std::vector<bool>{false, true}));
    });
}

TEST_F(CartVariantsTest, AStaleCardNumberDoesNotReachAnOrderPutInWithAnEmptyMemberList) {
    WithCartOrder([&](TCDTicketOfficeOrderShow& m) {
        batch_.searchText = "13800000001";
        batch_.searchIndex = "Mobile";
        m.actSearchExecute();
        // After the first search the business object holds 80000001; the second search, against an
        // empty list, leaves no row in the tree, and the order put in afterwards must carry an
        // empty card.
        ASSERT_EQ(impl_.MemberCardNo(), "80000001");
        agent_.record.members.clear();
        m.actSearchExecute();
        ASSERT_EQ(m.VST_MemberInfo.RootNodeCount(), 0);
        PutIntoCart(m);
        EXPECT_EQ(m.cdsOrder.FieldByName("MEMBERCARDNO").AsString(), "");
    });
}

// Each refusal ends the chain with its twin's message, before anything is
// written into the order, and leaves the form open with the order locked.
TEST_F(CartVariantsTest, TheFirstRefusalEndsTheCartChain) {
    struct Case {
        const char* name;
        std::function<void(TCDTicketOfficeOrderShow&)> arrange;
        Texts prompts;
    };
    // Each case makes a different step refuse: an empty policy text, a member sale with no member
    // row selected (refused without a prompt), and an order released behind the module's back.
    const Case cases[] = {
        {"no policy shown", [this](TCDTicketOfficeOrderShow&) { batch_.saleClassText = ""; },
         {"没有合适的销售政策！"}},
        {"a member sale without a selected row",
         [](TCDTicketOfficeOrderShow& m) { m.SetMemberSaleTicket(true); }, {}},
        {"order no longer open",
         [this](TCDTicketOfficeOrderShow& m) { ASSERT_TRUE(impl_.ReleaseSeat(m.OrderCode())); },
         {"该订单已经被处理过，无法收款出票，请与管理员联系！"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WithCartOrder([&](TCDTicketOfficeOrderShow& m) {
            // Reset after WithCartOrder's gathering and pricing, so the logs hold only what this
            // put-in does; the first case then blanks the policy text.
            batch_ = BatchControls();
            dialogs_->Clear();
            c.arrange(m);
            // Read before the action, so the check below shows the refusal wrote no pay mode into
            // the order.
            const std::string payMode = m.cdsOrder.FieldByName("PayModeCode").AsString();
            m.actToShoppingCartExecute();
            Texts prompts;
            for (const DialogRecord& r : dialogs_->RecordsOf(DialogKind::Prompt)) prompts.push_back(r.text);
            EXPECT_EQ(prompts, c.prompts);
            EXPECT_EQ(m.cdsOrder.FieldByName("PayModeCode").AsString(), payMode);
            // A refusal keeps the account state, keeps the form open and still re-enables the cart
            // button.
            EXPECT_EQ(m.AccountState(), OptNotAccount);
            EXPECT_EQ(batch_.closed, 0);
            EXPECT_EQ(batch_.cartLog, (std::vector<bool>{false, true}));
        });
    }
}

TEST_F(CartVariantsTest, ClosingReleasesTheOrderUnlessItWentIntoTheCart) {
    struct Case {
        TAccountOption state;
        bool released;
    };
    // OptNotAccount releases, giving order C and seats F; OptAddShoppingCard means the order went
    // into the cart, so order and seats keep whatever they held.
    for (const Case c : {Case{OptNotAccount, true}, Case{OptAddShoppingCard, false}}) {
        SCOPED_TRACE(c.state);
        WithCartOrder([&](TCDTicketOfficeOrderShow& m) {
            dialogs_->Clear();
            const std::string held = OrderStatus(m.OrderCode());
            const Texts heldSeats = SeatStatuses();
            m.SetAccountState(c.state);
            m.actReleaseBatchSeatExecute();
            EXPECT_EQ(OrderStatus(m.OrderCode()), c.released ? "C" : held);
            const Texts freed{"F", "F"};
            EXPECT_EQ(SeatStatuses(), c.released ? freed : heldSeats);
            EXPECT_EQ(batch_.closed, 1);
            // BatchControls answers true to IsCallSubsidy, yet no dialog may appear; when one
            // does, the message prints its text.
            EXPECT_TRUE(dialogs_->Empty()) << "no subsidy cancel: " << dialogs_->Last().text;
        });
    }
}

}  // namespace
}  // namespace qor
