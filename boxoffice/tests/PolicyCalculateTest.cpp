// Pricing an order with a sale policy: the three kinds and their rounding,
// gift seats, the header stamp and pay line, the edit and cart-print
// families, and that a level which cannot be priced leaves the order as it was.

#include "PolicyCalculate.h"

#include <gtest/gtest.h>

#include <functional>

#include "PolicyOrderSets.h"
#include "RecordingDialogService.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

using namespace testing;  // the dataset builders
using platform::DataPacket;
using platform::DialogKind;
using platform::DialogRecord;
using platform::RecordingDialogService;

// Everything the calculation may write, to show that nothing was.
struct Snapshot {
    // Copies the data of all four order sets, so the defaulted equality compares every field of a
    // before and after state.
    explicit Snapshot(OrderSets& o)
        : order(o.order.Data()), discount(o.discount.Data()), account(o.account.Data()), seats(o.seats.Data()) {}
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
    DataPacket order, discount, account, seats;
};

// A case that must fail: the levels to build, the single policy, and the exact prompt expected.
struct FailureCase {
    const char* name;
    std::vector<OrderLevel> levels;
    PolicyDesc policy;
    std::string prompt;
};

class PolicyCalculateTest : public ::testing::Test {
protected:
    // Every output string starts as "-", so a test can tell an output the call never wrote from
    // one it set.
    struct Outputs {
        std::string saleSort = "-", action = "-", chosen = "-";
        bool isGift = false;
    };

    // The sale dialog's call through the business object.
    bool Price(OrderSets& o, PolicySets& p, const std::string& code, int mode, const std::string& payFlag = "N") {
        // Passes the four order sets, the policy code, the pay-line flag and the rounding mode,
        // and receives sale sort, action, chosen code and the gift flag through out_.
        return impl_.PolicyCalculate(o.order, o.discount, o.account, o.seats, code, payFlag, mode, out_.saleSort,
                                     out_.action, out_.chosen, out_.isGift, p.saleClass, p.Levels());
    }

    // A level that cannot be worked out: only the prompt, and the order as it was.
    void ExpectFailsLeavingOrder(const FailureCase& c, const std::function<bool(OrderSets&, PolicySets&)>& run) {
        // Cleared so only the prompt from this run is compared.
        dialogs_->Clear();
        OrderSets o(c.levels);
        PolicySets p({c.policy});
        const Snapshot before(o);
        EXPECT_FALSE(run(o, p));
        EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Prompt, c.prompt, "操作提示"}}));
        // Even after a failure the seats must be back under the level filter with controls enabled
        // again.
        EXPECT_TRUE(Snapshot(o) == before);
        EXPECT_EQ(o.seats.Filter(), "PRICELEVEL <> ''");
        EXPECT_FALSE(o.seats.ControlsDisabled());
    }

    std::shared_ptr<RecordingDialogService> dialogs_ = std::make_shared<RecordingDialogService>();
    platform::ScopedDialogService scoped_{dialogs_};
    TTicketOfficeShowImpl impl_;
    Outputs out_;
};

struct PercentCase {
    double price;
    int discount, seats, mode;
    double ticketPrice, total;
};

TEST_F(PolicyCalculateTest, PercentageRoundsTicketAndTotalFromTheUnroundedUnitPrice) {
    // Mode 1 rounds to whole units with ties to even, mode 2 truncates, and mode 0 or any other
    // rounds to 0.01. Ticket price and total are each rounded from the unrounded unit price times
    // the seats: 55 at 85% is 46.75, times 3 is 140.25, so mode 1 gives 47 and 140, not 141.
    const PercentCase cases[] = {
        {55.00, 85, 3, 1, 47, 140},          // 46.75 and 140.25; the total is not 3 x 47
        {55.00, 85, 3, 2, 46, 140},          // truncated
        {55.00, 85, 3, 0, 46.75, 140.25},
        {55.00, 85, 3, 7, 46.75, 140.25},    // any other mode rounds to 0.01
        {93.00, 50, 3, 1, 46, 140},          // 46.5 and 139.5: ties to even
        {93.00, 50, 3, 2, 46, 139},
        {93.00, 50, 3, 0, 46.5, 139.5},
        {95.00, 50, 1, 1, 48, 48},           // 47.5 goes up to the even 48
        {33.33, 70, 3, 0, 23.33, 69.99},     // 23.331 and 69.993
        {80.00, 100, 2, 1, 80, 160},
        {80.00, 0, 2, 0, 0, 0},
    };
    for (const PercentCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.price << " x " << c.discount << "% x " << c.seats << " mode " << c.mode);
        OrderSets o({{"A", c.price, c.seats}});
        // A sale-sort 01 policy of ticket count 1 whose terms give level A a percentage.
        PolicySets p({{"P1", "01", "折扣票", 1, Percent("A", c.discount)}});
        ASSERT_TRUE(Price(o, p, "P1", c.mode));
        EXPECT_DOUBLE_EQ(o.Level("A", "TICKETPRICE"), c.ticketPrice);
        EXPECT_DOUBLE_EQ(o.Level("A", "TOTALPRICE"), c.total);
        // Percentage pricing writes no DISCOUNT, so the value set when the order was gathered
        // remains.
        EXPECT_EQ(o.Level("A", "DISCOUNT"), 100);  // left as the gathering put it
        EXPECT_DOUBLE_EQ(o.order.FieldByName("RECEIVABLES").AsFloat(), c.total);
        // Percentage pricing under sort 01 marks no seat as a gift.
        EXPECT_EQ(o.Statuses("A"), std::string(static_cast<std::size_t>(c.seats), 'B'));
    }
    EXPECT_TRUE(dialogs_->Empty());
}

struct PackageCase {
    double package, price;
    int n, seats, mode;
    double ticketPrice, total;
    int discount;
};

TEST_F(PolicyCalculateTest, PackagePricesOneTicketAsPackageOverNAndChargesWholePackages) {
    // Ticket price is the package over N, rounded by the mode; the total charges whole packages:
    // 100 for 3 with 6 seats gives 33.33 or 33 each and 200. DISCOUNT is that price over the list
    // price, ties to even: 33.33 over 40 gives 83.
    const PackageCase cases[] = {
        {100, 40, 3, 6, 0, 33.33, 200, 83},
        {100, 40, 3, 6, 1, 33, 200, 83},
        {100, 40, 3, 6, 2, 33, 200, 83},
        {75, 40, 2, 2, 1, 38, 75, 94},    // 37.5 to the even 38; 93.75 %
        {45, 40, 2, 4, 1, 22, 90, 56},    // 22.5 to the even 22; 56.25 %
        {45, 40, 2, 4, 0, 22.5, 90, 56},
        {50, 40, 2, 2, 0, 25, 50, 62},    // 62.5 % to the even 62
        {0, 40, 2, 2, 0, 0, 0, 0},        // a stored 0 is a package price
    };
    for (const PackageCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " for " << c.package << " at " << c.price << " mode " << c.mode);
        OrderSets o({{"A", c.price, c.seats}});
        // The trailing Y and N are written to the header's ISSUITE and ISPRINTPRICE.
        PolicySets p({{"P1", "01", "套票", c.n, Package("A", c.package), {}, "Y", "N"}});
        ASSERT_TRUE(Price(o, p, "P1", c.mode));
        EXPECT_DOUBLE_EQ(o.Level("A", "TICKETPRICE"), c.ticketPrice);
        EXPECT_DOUBLE_EQ(o.Level("A", "TOTALPRICE"), c.total);
        EXPECT_EQ(o.Level("A", "DISCOUNT"), c.discount);
        EXPECT_DOUBLE_EQ(o.order.FieldByName("RECEIVABLES").AsFloat(), c.total);
        EXPECT_EQ(o.Header("ISSUITE"), "Y");
        EXPECT_EQ(o.Header("ISPRINTPRICE"), "N");
        EXPECT_EQ(o.Statuses("A"), std::string(static_cast<std::size_t>(c.seats), 'B'));
    }
}

struct GiftCase {
    int n, m, seats;
    double total;
    int discount;
    std::string statuses;
};

TEST_F(PolicyCalculateTest, GiftChargesNOfEveryGroupAndFreesItsFirstMSeats) {
    // Seats fall into groups of N plus M; the first M of each full group are free and N are
    // charged, so DISCOUNT is N over N plus M. Buy 2 get 1 on 6 seats: two groups, GBBGBB, 2 times
    // 2 times 100 is 400, and 2/3 gives 67.
    const GiftCase cases[] = {
        {2, 1, 6, 400, 67, "GBBGBB"},
        {5, 3, 8, 500, 62, "GGGBBBBB"},     // 62.5 % to the even 62
        {2, 1, 7, 400, 67, "GBBGBBB"},      // the seat past the last group is neither charged nor free
        {1, 1, 4, 200, 50, "GBGB"},
        {0, 2, 2, 0, 0, "GG"},              // all free
    };
    for (const GiftCase& c : cases) {
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE(::testing::Message() << "buy " << c.n << " get " << c.m << ", " << c.seats << " seats, mode "
                                              << mode);
            OrderSets o({{"A", 100, c.seats}});
            PolicySets p({{"P1", "01", "买赠", c.n, Gift("A", c.m)}});
            ASSERT_TRUE(Price(o, p, "P1", mode));
            // The ticket price stays at the list price 100 in every mode.
            EXPECT_DOUBLE_EQ(o.Level("A", "TICKETPRICE"), 100);
            EXPECT_DOUBLE_EQ(o.Level("A", "TOTALPRICE"), c.total);
            EXPECT_EQ(o.Level("A", "DISCOUNT"), c.discount);
            EXPECT_EQ(o.Statuses("A"), c.statuses);
            // The seat without a level keeps status B.
            EXPECT_EQ(o.Statuses(""), "B");
        }
    }
}

TEST_F(PolicyCalculateTest, GiftSeatsFollowSeatOrderWithinEachLevel) {
    OrderSets o({{"A", 100, 3}, {"B", 50, 6}});
    // Buy 2 get 1 on both levels: A has 3 seats and B has 6.
    PolicySets p({{"P1", "01", "买赠", 2, {{"A", {}, 1, {}}, {"B", {}, 1, {}}}}});
    ASSERT_TRUE(Price(o, p, "P1", 1));
    // The seats were appended from the highest seat number down.
    EXPECT_EQ(o.Statuses("A"), "GBB");
    EXPECT_EQ(o.Statuses("B"), "GBBGBB");
    // Lifting the filter lets the seat be found directly: seat 4 opens B's second group, so it is
    // free.
    o.seats.SetFiltered(false);
    ASSERT_TRUE(o.seats.Locate("PRICELEVEL;SEATNO", {platform::Variant("B"), platform::Variant(4)}));
    EXPECT_EQ(o.seats.FieldByName("STATUS").AsString(), "G");
    // A charges 2 of 3 seats at 100 and B charges 4 of 6 at 50.
    EXPECT_DOUBLE_EQ(o.order.FieldByName("RECEIVABLES").AsFloat(), 200 + 200);
}

TEST_F(PolicyCalculateTest, LevelsWithoutSeatsAreLeftAndTheAmountDueSumsTheOthers) {
    // Level A has no seats, so it keeps its list price and DISCOUNT 100 with a total of 0; B gives
    // 140.25, and C and D add 0.1 and 0.2.
    OrderSets o({{"A", 80, 0}, {"B", 55, 3}, {"C", 0.1, 1}, {"D", 0.2, 1}});
    PolicySets p({{"P1", "01", "折扣票", 1, {{"A", {}, {}, 85}, {"B", {}, {}, 85}, {"C", {}, {}, 100}, {"D", {}, {}, 100}}}});
    ASSERT_TRUE(Price(o, p, "P1", 0));
    EXPECT_DOUBLE_EQ(o.Level("A", "TICKETPRICE"), 80);
    EXPECT_DOUBLE_EQ(o.Level("A", "TOTALPRICE"), 0);
    EXPECT_EQ(o.Level("A", "DISCOUNT"), 100);
    EXPECT_DOUBLE_EQ(o.Level("B", "TOTALPRICE"), 140.25);
    // Summed in fixed point: exactly the amount, where doubles would give 140.54999999999998.
    EXPECT_EQ(o.order.FieldByName("RECEIVABLES").AsFloat(), 140.55);
    // The pay line receives the same exactly summed amount.
    EXPECT_EQ(o.account.FieldByName("RELACCEPTABLES").AsFloat(), 140.55);
}

struct StampCase {
    const char* name;
    PolicyDesc policy;
    std::string gift, saleSort, action, statuses;
    bool isGift;
};

TEST_F(PolicyCalculateTest, TheHeaderIsStampedAndTheOutputsSet) {
    // Sort 08 gives action 8, other sorts action 1; the sort is trimmed, yet " 08 " still leaves
    // ISGIFT N and isGift false. A gift percentage marks every seat of its level G, while a gift
    // package marks none; level B has no seats.
    const StampCase cases[] = {
        {"sale", {"S01", "01", "折扣票", 1, Percent("A", 50), {}, "N", "Y"}, "N", "01", "1", "BBB", false},
        {"gift percentage marks every seat", {"S08", "08", "赠票", 1, Percent("A", 0), {}, "N", "N"}, "Y", "08", "8",
         "GGG", true},
        {"gift package marks none", {"S08", "08", "赠套票", 3, Package("A", 0), {}, "Y", "N"}, "Y", "08", "8", "BBB",
         true},
        {"pick-up", {"S05", "05", "取票", 1, Percent("A", 100), {}, "N", "Y"}, "N", "05", "1", "BBB", false},
        {"blanks around the sort", {"S08", " 08 ", "赠票", 1, Percent("A", 0)}, "N", "08", "8", "BBB", false},
    };
    for (const StampCase& c : cases) {
        SCOPED_TRACE(c.name);
        OrderSets o({{"A", 60, 3}, {"B", 40, 0}});
        PolicySets p({c.policy});
        // Reset so outputs left by an earlier case cannot satisfy the checks.
        out_ = {};
        ASSERT_TRUE(Price(o, p, c.policy.code, 1));
        EXPECT_EQ(o.Header("SALECLASSCODE"), c.policy.code);
        EXPECT_EQ(o.Header("ISSUITE"), c.policy.suite);
        EXPECT_EQ(o.Header("ISPRINTPRICE"), c.policy.printed);
        EXPECT_EQ(o.Header("ISGIFT"), c.gift);
        EXPECT_EQ(out_.chosen, c.policy.code);
        EXPECT_EQ(out_.saleSort, c.saleSort);
        EXPECT_EQ(out_.action, c.action);
        EXPECT_EQ(out_.isGift, c.isGift);
        EXPECT_EQ(o.Statuses("A"), c.statuses);
    }
}

TEST_F(PolicyCalculateTest, PayLineFlagDecidesWhetherTheCashLineIsRewritten) {
    {
        SCOPED_TRACE("booking: Y");
        OrderSets o({{"A", 55, 3}});
        PolicySets p({{"P1", "01", "折扣票", 1, Percent("A", 85)}});
        // Under Y the header takes the new amount 140, but the existing pay line keeps code C and
        // its earlier amount.
        ASSERT_TRUE(Price(o, p, "P1", 1, "Y"));
        EXPECT_DOUBLE_EQ(o.order.FieldByName("RECEIVABLES").AsFloat(), 140);
        EXPECT_EQ(o.account.FieldByName("PAYMODECODE").AsString(), "C");
        EXPECT_DOUBLE_EQ(o.account.FieldByName("RELACCEPTABLES").AsFloat(), OrderSets::kEarlierAmount);
    }
    {
        SCOPED_TRACE("sale: N");
        OrderSets o({{"A", 55, 3}});
        PolicySets p({{"P1", "01", "折扣票", 1, Percent("A", 85)}});
        // Under N the single pay line is rewritten with code X and the new amount.
        ASSERT_TRUE(Price(o, p, "P1", 1, "N"));
        ASSERT_EQ(o.account.RecordCount(), 1);
        EXPECT_EQ(o.account.FieldByName("PAYMODECODE").AsString(), "X");
        EXPECT_DOUBLE_EQ(o.account.FieldByName("RELACCEPTABLES").AsFloat(), 140);
    }
    {
        SCOPED_TRACE("sale without a pay line appends one");
        // false builds the order without a pay line, so one X line is appended holding 140.25 at
        // mode 0.
        OrderSets o({{"A", 55, 3}}, false);
        PolicySets p({{"P1", "01", "折扣票", 1, Percent("A", 85)}});
        ASSERT_TRUE(Price(o, p, "P1", 0, "N"));
        ASSERT_EQ(o.account.RecordCount(), 1);
        EXPECT_EQ(o.account.FieldByName("PAYMODECODE").AsString(), "X");
        EXPECT_DOUBLE_EQ(o.account.FieldByName("RELACCEPTABLES").AsFloat(), 140.25);
    }
}

TEST_F(PolicyCalculateTest, SeatsAreWalkedWithControlsOffAndLeftUnderTheLevelFilter) {
    OrderSets o({{"A", 100, 3}});
    PolicySets p({{"P1", "08", "赠票", 1, Percent("A", 0)}});
    // A filter set beforehand is replaced by the level filter, not kept.
    o.seats.SetFilter("STATUS = 'B'");
    int posted = 0;
    // Counts each seat post and requires controls to be disabled while it happens.
    o.seats.AfterPost = [&](platform::TClientDataSet& ds) {
        ++posted;
        EXPECT_TRUE(ds.ControlsDisabled());
    };
    ASSERT_TRUE(Price(o, p, "P1", 0));
    // All three seats are posted because a sort 08 policy at 0% marks each of them G.
    EXPECT_EQ(posted, 3);
    EXPECT_FALSE(o.seats.ControlsDisabled());
    EXPECT_EQ(o.seats.Filter(), "PRICELEVEL <> ''");
    EXPECT_TRUE(o.seats.Filtered());
    EXPECT_EQ(o.seats.RecordCount(), 3);
}

// A level that cannot be priced fails the whole order: nothing of it changes.
TEST_F(PolicyCalculateTest, AFailedLevelLeavesTheWholeOrderAsItWas) {
    // The prompt names the level that failed; a failure on a later level still undoes what was
    // done on earlier ones.
    const FailureCase cases[] = {
        {"package of TICKETNUM 0", {{"A", 40, 6}}, {"P1", "01", "套票", 0, Package("A", 100)}, " A 级票计算失败"},
        {"package without TICKETNUM", {{"A", 40, 6}}, {"P1", "01", "套票", {}, Package("A", 100)}, " A 级票计算失败"},
        {"package at list price 0 on a later level", {{"A", 40, 3}, {"B", 0, 3}},
         {"P1", "01", "套票", 3, Package("AB", 100)}, " B 级票计算失败"},
        {"gift group of no tickets", {{"A", 100, 3}, {"C", 100, 3}},
         {"P1", "01", "买赠", 0, {{"A", {}, 0, {}}, {"C", {}, 0, {}}}}, " A 级票计算失败"},
        {"gift without terms for a later level", {{"A", 100, 3}, {"B", 100, 3}}, {"P1", "01", "买赠", 2, Gift("A", 1)},
         " B 级票计算失败"},
        {"gift sale without terms for a later level", {{"A", 100, 3}, {"B", 100, 3}},
         {"P1", "08", "赠票", 1, Percent("A", 0)}, " B 级票计算失败"},
        {"terms of another kind on a later level", {{"A", 100, 2}, {"B", 100, 2}},
         {"P1", "01", "折扣票", 1, {{"A", {}, {}, 80}, {"B", 50.0, {}, {}}}}, " B 级票计算失败"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        out_ = {};
        ExpectFailsLeavingOrder(c, [&](OrderSets& o, PolicySets& p) { return Price(o, p, "P1", 0); });
        // Failed pricing writes none of the outputs.
        EXPECT_EQ(out_.chosen, "-");
        EXPECT_EQ(out_.action, "-");
    }
}

TEST_F(PolicyCalculateTest, APolicyWithoutTermsIsRefusedWithAWarning) {
    // Both an empty terms list and terms with no price, count or discount count as bad policy
    // data.
    for (const std::vector<Terms>& terms : {std::vector<Terms>{}, std::vector<Terms>{{"A", {}, {}, {}}}}) {
        dialogs_->Clear();
        OrderSets o({{"A", 40, 2}});
        PolicySets p({{"P1", "01", "坏政策", 1, terms}});
        const Snapshot before(o);
        EXPECT_FALSE(Price(o, p, "P1", 0));
        EXPECT_EQ(dialogs_->Records(),
                  (std::vector<DialogRecord>{{DialogKind::Warning, "销售政策数据有误 ！", "警告"}}));
        EXPECT_TRUE(Snapshot(o) == before);
        // The edit and cart-print families refuse the same policy with the same warning, three
        // warnings in all, and still change nothing.
        EXPECT_FALSE(impl_.PolicyCalculateByEdit(o.order, o.discount, o.account, "P1", 0, p.saleClass, p.Levels()));
        EXPECT_FALSE(impl_.PolicyCalculateByBatch(o.discount, o.account, o.seats, p.saleClass, p.Levels()));
        EXPECT_EQ(dialogs_->RecordsOf(DialogKind::Warning).size(), 3u);
        EXPECT_TRUE(Snapshot(o) == before);
    }
}

// The kind is read from the level row the policy stands on, whichever it is.
TEST_F(PolicyCalculateTest, TheCurrentLevelRowDecidesTheKind) {
    OrderSets o({{"A", 100, 3}});
    PolicySets p({{"P1", "01", "混合", 2, {{"A", {}, 1, {}}, {"B", {}, {}, 50}}}});
    // With the cursor on B the kind reads as percentage, so level A, which has no DISCOUNT, cannot
    // be priced.
    ASSERT_TRUE(p.Levels().Locate("PRICELEVEL", platform::Variant("B")));
    EXPECT_EQ(PolicyKindOf(p.Levels()), TPolicyKind::Percentage);
    // Read as a percentage, level A has no DISCOUNT to charge.
    EXPECT_FALSE(Price(o, p, "P1", 0));
    EXPECT_EQ(dialogs_->Last().text, " A 级票计算失败");
    // Back on the first row, A's gift terms make the kind gift and pricing succeeds.
    p.Levels().First();
    EXPECT_EQ(PolicyKindOf(p.Levels()), TPolicyKind::Gift);
    EXPECT_TRUE(Price(o, p, "P1", 0));
    EXPECT_EQ(o.Statuses("A"), "GBB");
}

// --- the edit family ---------------------------------------------------------------

TEST_F(PolicyCalculateTest, EditFamilyPricesAndAlwaysRewritesThePayLineButMarksNoSeat) {
    struct EditCase {
        const char* name;
        PolicyDesc policy;
        double ticketPrice, total;
        std::string gift;
    };
    // The edit family prices as the sale call does and always writes code X and the total to the
    // pay line, but never marks a seat: buy 2 get 1 on 3 seats at 55 charges 110, and a package of
    // 100 for 3 gives 33 and 100 in mode 1.
    const EditCase cases[] = {
        {"percentage", {"E1", "01", "折扣票", 1, Percent("A", 85)}, 47, 140, "N"},
        {"gift percentage", {"E8", "08", "赠票", 1, Percent("A", 0)}, 0, 0, "Y"},
        {"gift policy", {"E2", "01", "买赠", 2, Gift("A", 1)}, 55, 110, "N"},
        {"package", {"E3", "01", "套票", 3, Package("A", 100), {}, "Y", "N"}, 33, 100, "N"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        OrderSets o({{"A", 55, 3}});
        PolicySets p({c.policy});
        ASSERT_TRUE(impl_.PolicyCalculateByEdit(o.order, o.discount, o.account, c.policy.code, 1, p.saleClass,
                                                p.Levels()));
        EXPECT_DOUBLE_EQ(o.Level("A", "TICKETPRICE"), c.ticketPrice);
        EXPECT_DOUBLE_EQ(o.Level("A", "TOTALPRICE"), c.total);
        EXPECT_DOUBLE_EQ(o.order.FieldByName("RECEIVABLES").AsFloat(), c.total);
        EXPECT_EQ(o.account.FieldByName("PAYMODECODE").AsString(), "X");
        EXPECT_DOUBLE_EQ(o.account.FieldByName("RELACCEPTABLES").AsFloat(), c.total);
        EXPECT_EQ(o.Header("SALECLASSCODE"), c.policy.code);
        EXPECT_EQ(o.Header("ISSUITE"), c.policy.suite);
        // ISGIFT is Y only for the sort 08 policy.
        EXPECT_EQ(o.Header("ISGIFT"), c.gift);
        EXPECT_EQ(o.Statuses("A"), "BBB");
    }
}

TEST_F(PolicyCalculateTest, EditFamilyFailureChangesNothing) {
    // The package terms cover only A, so B fails and the order stays as it was.
    ExpectFailsLeavingOrder({"package without terms for a later level", {{"A", 40, 3}, {"B", 40, 3}},
                             {"P1", "01", "套票", 3, Package("A", 100)}, " B 级票计算失败"},
                            [&](OrderSets& o, PolicySets& p) {
                                return impl_.PolicyCalculateByEdit(o.order, o.discount, o.account, "P1", 0,
                                                                   p.saleClass, p.Levels());
                            });
}

// --- the cart print pass ---------------------------------------------------------

TEST_F(PolicyCalculateTest, CartPrintPassMarksGiftSeatsOnlyAndWritesNoPrice) {
    struct BatchCase {
        const char* name;
        PolicyDesc policy;
        std::string a, b;
    };
    // The batch pass only sets seat statuses: gift groups by pattern, a gift percentage marks all
    // seats, and a sale percentage or a gift package marks none. Level C has no seats.
    const BatchCase cases[] = {
        {"buy 2 get 1", {"C1", "01", "买赠", 2, Gift("AB", 1)}, "GBBGBB", "GBB"},
        {"gift percentage", {"C8", "08", "赠票", 1, Percent("AB", 0)}, "GGGGGG", "GGG"},
        {"sale percentage", {"C2", "01", "折扣票", 1, Percent("AB", 50)}, "BBBBBB", "BBB"},
        {"gift package", {"C3", "08", "赠套票", 3, Package("AB", 0)}, "BBBBBB", "BBB"},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        OrderSets o({{"A", 100, 6}, {"B", 50, 3}, {"C", 30, 0}});
        PolicySets p({c.policy});
        // Copied before the call so prices, header and pay line can be shown unchanged afterwards.
        const DataPacket prices = o.discount.Data();
        const DataPacket header = o.order.Data();
        const DataPacket pay = o.account.Data();
        ASSERT_TRUE(impl_.PolicyCalculateByBatch(o.discount, o.account, o.seats, p.saleClass, p.Levels()));
        EXPECT_EQ(o.Statuses("A"), c.a);
        EXPECT_EQ(o.Statuses("B"), c.b);
        EXPECT_TRUE(o.discount.Data() == prices);
        EXPECT_TRUE(o.order.Data() == header);
        EXPECT_TRUE(o.account.Data() == pay);
        EXPECT_EQ(o.seats.Filter(), "PRICELEVEL <> ''");
        EXPECT_TRUE(o.seats.Filtered());
    }
    EXPECT_TRUE(dialogs_->Empty());
}

TEST_F(PolicyCalculateTest, CartPrintPassFailureMarksNoSeat) {
    // Batch failures use their own prompt for seat handling but are checked against the same
    // unchanged snapshot.
    const FailureCase cases[] = {
        {"gift without terms for a later level", {{"A", 100, 3}, {"B", 100, 3}}, {"P1", "01", "买赠", 2, Gift("A", 1)},
         " B 级票座位处理失败"},
        {"gift group of no tickets", {{"A", 100, 3}}, {"P1", "01", "买赠", 0, Gift("A", 0)}, " A 级票座位处理失败"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFailsLeavingOrder(c, [&](OrderSets& o, PolicySets& p) {
            return impl_.PolicyCalculateByBatch(o.discount, o.account, o.seats, p.saleClass, p.Levels());
        });
    }
}

}  // namespace
}  // namespace qor
