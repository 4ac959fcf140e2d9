// Gathering a locked demo order per price level, the policy list, applying a
// policy and the free discount.

#include <gtest/gtest.h>

#include <filesystem>

#include "OrderShowTestSupport.h"
#include "QORError.h"

namespace qor {
namespace {

using platform::TClientDataSet;
using platform::Variant;
using testing::Column;

// Adds nothing to OrderShowTest; the tests use its Open, FreeSeats and WithOrder helpers and its
// shared datasets.
class OrderGatherTest : public testing::OrderShowTest {};

// The twelve price levels, in the order the gathered level rows list them, whether or not a level
// has seats.
const std::vector<std::string> kLevels = {"A", "B", "C", "D", "E", "F", "G", "H", "J", "K", "M", "N"};

// A fresh module before any order has its client levels loaded with the cursor on the first row,
// and its identity types and pay modes present. GroupMoneyData is not yet open, node and user come
// from the context text, and the account state is OptNotAccount.
TEST_F(OrderGatherTest, CreationFillsTheClientLevelsAndIdentityTypesAndTheContextGivesNodeAndUser) {
    auto m = MakeModule();
    EXPECT_EQ(m->cdsClientLevel.RecNo(), 1);
    EXPECT_EQ(Column(m->cdsClientLevel, "ClientLevel"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Column(m->cdsClientLevel, "LevelName"), (std::vector<std::string>{"大客户", "重要", "普通"}));
    EXPECT_FALSE(dm_.cdsIDTypeBrief.IsEmpty());
    EXPECT_FALSE(m->cdsPayModeBrief.IsEmpty());
    EXPECT_FALSE(m->GroupMoneyData.Active());
    EXPECT_EQ(m->NodeCode(), "01");
    EXPECT_EQ(m->UserCode(), "zhangw");
    EXPECT_EQ(m->ContextText(), context_);
    EXPECT_EQ(m->AccountState(), OptNotAccount);
}

TEST_F(OrderGatherTest, AnOrderOfTwoLevelsGivesTwelveLevelRowsAtListPriceAndItsAmountDue) {
    Open("P0000009", "A1");  // the arena holds levels B and K in one section
    // Two B seats and three K seats make one order of five seats.
    std::vector<std::int64_t> seats = FreeSeats("B", 2);
    const std::vector<std::int64_t> k = FreeSeats("K", 3);
    seats.insert(seats.end(), k.begin(), k.end());
    ASSERT_EQ(seats.size(), 5u);

    const bool reached = WithOrder(seats, [&](TCDTicketOfficeOrderShow& m) {
        // A filter left on the map's dataset is not what the gathering counts by.
        main_.cdsSeat.SetFilter("PRICELEVEL = 'B'");
        main_.cdsSeat.SetFiltered(true);
        m.OrderGather();
        EXPECT_EQ(m.OrderCode(), impl_.OrderCode());
        TClientDataSet& levels = m.cdsDiscount();
        // Each of the twelve levels gets a row even with zero seats; only B (2) and K (3) have
        // any.
        EXPECT_EQ(Column(levels, "PRICELEVEL"), kLevels);
        EXPECT_EQ(Column(levels, "SEATAMOUNT"),
                  (std::vector<std::string>{"0", "2", "0", "0", "0", "0", "0", "0", "0", "3", "0", "0"}));
        // Every level at its list price, also those without seats.
        EXPECT_EQ(Column(levels, "PRICE"), (std::vector<std::string>{"1880", "1580", "1280", "980", "880", "780",
                                                                       "680", "580", "480", "380", "280", "180"}));
        EXPECT_EQ(Column(levels, "TICKETPRICE"), Column(levels, "PRICE"));
        EXPECT_EQ(Column(levels, "DISCOUNT"), std::vector<std::string>(12, "100"));
        EXPECT_EQ(Column(levels, "PRINTORIGINAL"), std::vector<std::string>(12, "N"));
        ASSERT_TRUE(levels.Locate("PRICELEVEL", Variant("K")));
        // 1140 = 3 × 380, K's list price.
        EXPECT_DOUBLE_EQ(levels.FieldByName("TOTALPRICE").AsFloat(), 1140);
        // The level rows carry only the first eight characters of the order code.
        EXPECT_EQ(levels.FieldByName("ORDERCODE").AsString(), m.OrderCode().substr(0, 8));
        EXPECT_EQ(levels.FieldByName("NODECODE").AsString(), "01");
        EXPECT_EQ(levels.AggregateByName("TOTALSEAT").Value().AsNumber(), 5);
        // The aggregates over the level rows give 5 seats and 2 × 1580 + 3 × 380 = 4300.
        EXPECT_DOUBLE_EQ(levels.AggregateByName("TOTALMONEY").Value().AsNumber(), 2 * 1580 + 3 * 380);

        // Receivables equal the level total, since the discount of 100 leaves list prices.
        EXPECT_DOUBLE_EQ(m.cdsOrder.FieldByName("RECEIVABLES").AsFloat(), 2 * 1580 + 3 * 380);
        EXPECT_EQ(m.cdsOrder.FieldByName("SEATCOUNT").AsInteger(), 5);
        EXPECT_EQ(m.cdsOrder.FieldByName("SALECLASSCODE").AsString(), "");
        EXPECT_EQ(m.cdsOrder.FieldByName("ISSUITE").AsString(), "N");
        EXPECT_EQ(m.cdsOrder.FieldByName("ISGIFT").AsString(), "N");
        EXPECT_EQ(m.cdsOrder.FieldByName("ORDERSTATUS").AsString(), "N");  // a sale, not a booking
        EXPECT_EQ(m.cdsOrder.FieldByName("STATUSNAME").AsString(), "(新订单)");
        // The receipt's copy of the list prices.
        EXPECT_EQ(Column(m.cdslevelprice, "SEATAMOUNT"), Column(levels, "SEATAMOUNT"));
        // The map's dataset is left unfiltered.
        EXPECT_FALSE(main_.cdsSeat.Filtered());
        EXPECT_FALSE(main_.cdsSeat.ControlsDisabled());
    });
    EXPECT_TRUE(reached);
}

// Deleting C's price row leaves its two seats counted at price 0. The receivables therefore come
// from the one B seat alone: 980.
TEST_F(OrderGatherTest, ALevelWithoutAPriceIsGatheredAtNothing) {
    ASSERT_EQ(ExecSQL("DELETE FROM QOR_PRICE_SHOW WHERE PRODUCTCODE = 'P0000001' AND PRICELEVEL = 'C'"), 1);
    Open("P0000001", "H1");
    std::vector<std::int64_t> seats = FreeSeats("C", 2);
    seats.push_back(FreeSeats("B", 1).at(0));
    ASSERT_EQ(seats.size(), 3u);
    EXPECT_TRUE(WithOrder(seats, [&](TCDTicketOfficeOrderShow& m) {
        m.OrderGather();
        TClientDataSet& levels = m.cdsDiscount();
        ASSERT_TRUE(levels.Locate("PRICELEVEL", Variant("C")));
        EXPECT_EQ(levels.FieldByName("SEATAMOUNT").AsInteger(), 2);
        // The missing price reads as 0 rather than failing, and so does the total.
        EXPECT_EQ(levels.FieldByName("PRICE").AsFloat(), 0);
        EXPECT_EQ(levels.FieldByName("TOTALPRICE").AsFloat(), 0);
        EXPECT_DOUBLE_EQ(m.cdsOrder.FieldByName("RECEIVABLES").AsFloat(), 980);
        EXPECT_EQ(m.cdsOrder.FieldByName("SEATCOUNT").AsInteger(), 3);
    }));
}

// An earlier file is written and opened to group and others first, so the check shows that the
// rewrite narrows those rights again.
TEST_F(OrderGatherTest, TheOrderIsWrittenToTheWorkingDirectoryOverAnEarlierFile) {
    testing::WriteBytes(cwd_.Dir().File(kOrderFileName), "an earlier order");
    std::filesystem::permissions(cwd_.Dir().File(kOrderFileName), std::filesystem::perms(0644));
    Open("P0000001", "H1");
    EXPECT_TRUE(WithOrder(FreeSeats("A", 2), [&](TCDTicketOfficeOrderShow& m) {
        // Called without a prior OrderGather, GetOrderData still writes the order row to the file
        // and sets the module's order code.
        m.GetOrderData();
        ASSERT_TRUE(std::filesystem::exists(kOrderFileName));
        // The order names the customer: the owner's only, also over an older file.
        EXPECT_EQ(std::filesystem::status(kOrderFileName).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        // Loading the file back gives one order row carrying the order's code and two seats.
        TQORClientDataSet saved("saved");
        saved.LoadFromFile(kOrderFileName);
        ASSERT_EQ(saved.RecordCount(), 1);
        EXPECT_EQ(saved.FieldByName("ORDERCODE").AsString(), impl_.OrderCode());
        EXPECT_EQ(saved.FieldByName("SEATCOUNT").AsInteger(), 2);
        EXPECT_EQ(m.OrderCode(), impl_.OrderCode());
    }));
}

// EligibleList matches impl_.SaleClassApplyList line for line. The codes whose line ends in "=0"
// must be exactly the policies left visible, in any order.
TEST_F(OrderGatherTest, ThePolicyListOffersTheEligiblePoliciesOnly) {
    Open("P0000001", "H1");
    EXPECT_TRUE(WithOrder(FreeSeats("B", 2), [&](TCDTicketOfficeOrderShow& m) {
        m.OrderGather();
        m.GetSalePolicy();
        EXPECT_EQ(m.EligibleList(), impl_.SaleClassApplyList());
        std::vector<std::string> eligible;
        for (const std::string& line : m.EligibleList())
            if (line.size() > 2 && line.substr(line.size() - 2) == "=0") eligible.push_back(line.substr(0, line.size() - 2));
        ASSERT_FALSE(eligible.empty());
        std::vector<std::string> offered = Column(dm_.cdsSaleClass, "SALECLASSCODE");
        std::sort(offered.begin(), offered.end());
        std::sort(eligible.begin(), eligible.end());
        EXPECT_EQ(offered, eligible);
        // Every policy of the main form came over; the rest are only hidden.
        dm_.cdsSaleClass.SetFiltered(false);
        EXPECT_EQ(dm_.cdsSaleClass.RecordCount(), main_.cdsSaleClass.RecordCount());
    }));
}

// Applies SC01 and then SC05 to three B seats priced at 980 each.
TEST_F(OrderGatherTest, APolicyPricesTheOrderAndSetsTheDialogsPolicyControls) {
    Open("P0000001", "H1");
    const std::vector<std::int64_t> seats = FreeSeats("B", 3);
    EXPECT_TRUE(WithOrder(seats, [&](TCDTicketOfficeOrderShow& m) {
        m.OrderGather();
        m.GetSalePolicy();

        // 普通票: the clerk's group and level may change discount and printing.
        ASSERT_TRUE(m.SaleClassApply("SC01"));
        EXPECT_EQ(controls_.discountText, "100");
        EXPECT_TRUE(controls_.discountEnabled);
        EXPECT_TRUE(controls_.printEnabled);
        EXPECT_TRUE(controls_.printPriceChecked);
        EXPECT_FALSE(controls_.printOriginal);
        // 3 × 980: SC01's discount of 100 leaves the list price.
        EXPECT_DOUBLE_EQ(controls_.receivables, 3 * 980);
        EXPECT_EQ(m.SaleClassCode(), "SC01");
        EXPECT_EQ(m.Action(), "1");

        // 团体票(十张): 85 %, list price printed, only the system default applies.
        dm_.cdsSaleClass.SetFiltered(false);
        // Lifts the policy filter first so that SC05 can be applied even if it is hidden.
        ASSERT_TRUE(m.SaleClassApply("SC05"));
        EXPECT_EQ(controls_.discountText, "85");
        EXPECT_FALSE(controls_.discountEnabled);
        EXPECT_FALSE(controls_.printEnabled);
        EXPECT_TRUE(controls_.printOriginal);
        // 833 per seat is 85 % of 980.
        EXPECT_DOUBLE_EQ(controls_.receivables, 3 * 833);
        EXPECT_DOUBLE_EQ(m.cdsOrder.FieldByName("RECEIVABLES").AsFloat(), 3 * 833);
        EXPECT_EQ(m.cdsOrder.FieldByName("SALECLASSCODE").AsString(), "SC05");
        TClientDataSet& pay = m.cdsOrderAccount();
        // Applying the policy leaves a single pay row of mode X with PKID 1 for the whole amount
        // due.
        ASSERT_EQ(pay.RecordCount(), 1);
        EXPECT_DOUBLE_EQ(pay.FieldByName("RELACCEPTABLES").AsFloat(), 3 * 833);
        EXPECT_EQ(pay.FieldByName("PAYMODECODE").AsString(), "X");
        EXPECT_EQ(pay.FieldByName("PKID").AsInteger(), 1);
        EXPECT_EQ(pay.FieldByName("ORDERCODE").AsString(), m.OrderCode());

        // The seats of the order, with their looked-up and calculated names.
        ASSERT_EQ(m.cdsSeatInfo.RecordCount(), 3);
        for (m.cdsSeatInfo.First(); !m.cdsSeatInfo.Eof(); m.cdsSeatInfo.Next()) {
            EXPECT_EQ(m.cdsSeatInfo.FieldByName("PRICELEVEL").AsString(), "B");
            EXPECT_EQ(m.cdsSeatInfo.FieldByName("ORDERCODE").AsString(), m.OrderCode());
            EXPECT_DOUBLE_EQ(m.cdsSeatInfo.FieldByName("Price").AsFloat(), 980);
            EXPECT_EQ(m.cdsSeatInfo.FieldByName("FloorName").AsString(), "一层");
            EXPECT_EQ(m.cdsSeatInfo.FieldByName("SectionName").AsString(), "池座");
            // RowName is ROWNO with 排 appended.
            EXPECT_EQ(m.cdsSeatInfo.FieldByName("RowName").AsString(),
                      m.cdsSeatInfo.FieldByName("ROWNO").AsString() + "排");
        }
    }));
}

// An empty key makes SaleClassApply return false after it has filled the seat rows. No pay row and
// no discount text result, and receivables stay 2 × 1280 = 2560.
TEST_F(OrderGatherTest, AnEmptyPolicyKeyFillsTheSeatsAndPricesNothing) {
    Open("P0000001", "H1");
    EXPECT_TRUE(WithOrder(FreeSeats("A", 2), [&](TCDTicketOfficeOrderShow& m) {
        m.OrderGather();
        m.GetSalePolicy();
        EXPECT_FALSE(m.SaleClassApply(""));
        EXPECT_EQ(m.cdsSeatInfo.RecordCount(), 2);
        EXPECT_EQ(m.cdsOrderAccount().RecordCount(), 0);
        EXPECT_EQ(controls_.discountText, "unset");
        EXPECT_DOUBLE_EQ(m.cdsOrder.FieldByName("RECEIVABLES").AsFloat(), 2 * 1280);
    }));
}

// Each appended pay row takes node 01, the order code and the next PKID. TOTALGATHER sums
// RELACCEPTABLES: 1 + 1 = 2.
TEST_F(OrderGatherTest, ANewPayRowTakesTheNodeTheOrderAndTheNextNumber) {
    Open("P0000001", "H1");
    EXPECT_TRUE(WithOrder(FreeSeats("A", 1), [&](TCDTicketOfficeOrderShow& m) {
        m.OrderGather();
        TClientDataSet& pay = m.cdsOrderAccount();
        for (const char* mode : {"X", "M"}) {
            pay.Append();
            pay.FieldByName("PAYMODECODE").SetAsString(mode);
            pay.FieldByName("RELACCEPTABLES").SetAsFloat(1);
            pay.Post();
        }
        EXPECT_EQ(Column(pay, "PKID"), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(Column(pay, "NODECODE"), (std::vector<std::string>{"01", "01"}));
        EXPECT_EQ(Column(pay, "ORDERCODE"), (std::vector<std::string>{m.OrderCode(), m.OrderCode()}));
        EXPECT_DOUBLE_EQ(pay.AggregateByName("TOTALGATHER").Value().AsNumber(), 2);
    }));
}

// --- the free discount ----------------------------------------------------------------

struct FreeDiscountCase {
    // The switch passed to SetPostTicketPrice_Sort before each repricing.
    int rounding;
    const char* payMode;  // the pay-mode box; "" shows none
    double j;             // 85 % of 110.00 after rounding
};

class FreeDiscountTest : public OrderGatherTest {};

// For K, 85 % of 180 is exactly 153, and 3 seats give 459 under every switch. For J, 85 % of 110
// is 93.5: switch 1 rounds the tie to even (94), switch 2 truncates (93), and 0 or any other value
// keeps 93.5.
TEST_F(FreeDiscountTest, EveryLevelIsRepricedByThePercentageWithTheSwitchsRounding) {
    // Level J costs 110.00 here, so that 85 % of it falls on a half.
    ASSERT_EQ(ExecSQL("UPDATE QOR_PRICE_SHOW SET PRICE = 110 WHERE PRODUCTCODE = 'P0000001' AND PRICELEVEL = 'J'"), 1);
    Open("P0000001", "H2");
    std::vector<std::int64_t> seats = FreeSeats("K", 3);  // 180.00
    seats.push_back(FreeSeats("J", 1).at(0));
    ASSERT_EQ(seats.size(), 4u);

    const FreeDiscountCase cases[] = {
        {1, "", 94},      // the tie goes to the even neighbour
        {2, "", 93},      // truncated
        {0, "", 93.5},    // to the cent
        {3, "M", 93.5},   // any other switch value: to the cent
    };
    EXPECT_TRUE(WithOrder(seats, [&](TCDTicketOfficeOrderShow& m) {
        m.OrderGather();
        TClientDataSet& levels = m.cdsDiscount();
        for (const FreeDiscountCase& c : cases) {
            SCOPED_TRACE("rounding " + std::to_string(c.rounding));
            m.SetPostTicketPrice_Sort(c.rounding);
            // An empty pay-mode box makes the pay row fall back to X; a shown mode is used as it
            // is.
            controls_.payModeCode = c.payMode;
            // Each call reprices from list prices, not from the previous result, since every case
            // expects the same 153 for K.
            m.SetOrderDiscountAndMoney("85");
            ASSERT_TRUE(levels.Locate("PRICELEVEL", Variant("K")));
            EXPECT_DOUBLE_EQ(levels.FieldByName("TICKETPRICE").AsFloat(), 153);
            EXPECT_DOUBLE_EQ(levels.FieldByName("TOTALPRICE").AsFloat(), 459);
            ASSERT_TRUE(levels.Locate("PRICELEVEL", Variant("J")));
            EXPECT_DOUBLE_EQ(levels.FieldByName("TICKETPRICE").AsFloat(), c.j);
            EXPECT_DOUBLE_EQ(levels.FieldByName("TOTALPRICE").AsFloat(), c.j);
            EXPECT_EQ(Column(levels, "DISCOUNT"), std::vector<std::string>(12, "85"));
            EXPECT_DOUBLE_EQ(m.cdsOrder.FieldByName("RECEIVABLES").AsFloat(), 459 + c.j);
            TClientDataSet& pay = m.cdsOrderAccount();
            // There is still one pay row after four repricings, so each call replaces its amount
            // instead of adding a row.
            ASSERT_EQ(pay.RecordCount(), 1);
            EXPECT_DOUBLE_EQ(pay.FieldByName("RELACCEPTABLES").AsFloat(), 459 + c.j);
            EXPECT_EQ(pay.FieldByName("PAYMODECODE").AsString(), *c.payMode ? c.payMode : "X");
        }
        // No upper bound on the percentage.
        m.SetPostTicketPrice_Sort(0);
        // 150 % of each list price: 3 × 270 + 165 = 975.
        m.SetOrderDiscountAndMoney("150");
        EXPECT_DOUBLE_EQ(m.cdsOrder.FieldByName("RECEIVABLES").AsFloat(), 3 * 270 + 165);
    }));
}

// A text that is not a whole number throws ConvertError. It leaves the 50 % pricing of two K seats
// (2 × 90 = 180) unchanged in the levels, the order and the pay row.
TEST_F(FreeDiscountTest, ATextThatIsNoIntegerChangesNothing) {
    Open("P0000001", "H2");
    EXPECT_TRUE(WithOrder(FreeSeats("K", 2), [&](TCDTicketOfficeOrderShow& m) {
        m.OrderGather();
        // Sets a known state to compare against after each failing call.
        m.SetOrderDiscountAndMoney("50");
        for (const char* text : {"8.5", "abc", "", "85%"}) {
            SCOPED_TRACE(text);
            EXPECT_THROW(m.SetOrderDiscountAndMoney(text), ConvertError);
            EXPECT_EQ(Column(m.cdsDiscount(), "DISCOUNT"), std::vector<std::string>(12, "50"));
            EXPECT_DOUBLE_EQ(m.cdsOrder.FieldByName("RECEIVABLES").AsFloat(), 180);
            EXPECT_DOUBLE_EQ(m.cdsOrderAccount().FieldByName("RELACCEPTABLES").AsFloat(), 180);
        }
    }));
}

}  // namespace
}  // namespace qor
