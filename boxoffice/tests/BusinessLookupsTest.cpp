// The business object's small reads through the SQL pipe: the package
// policies and child description behind the policy windows, whether an order
// may be settled, the credit companies and the two switches. Mostly on a copy
// of the demo database, which each test may change.

#include <gtest/gtest.h>

#include "BoxOfficeTestSupport.h"
#include "CATicketOffice.h"
#include "QORContext.h"
#include "ServerConnection.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::TClientDataSet;
using platform::Variant;

// Loads a packet into a scratch client data set and returns one field of every row as strings, in
// the packet's row order. An empty packet gives an empty vector. Tests compare whole columns with
// it, so both the order and the count of rows are checked at once.
std::vector<std::string> Column(const DataPacket& packet, const std::string& field) {
    TClientDataSet ds("rows");
    ds.SetData(packet);
    std::vector<std::string> values;
    for (ds.First(); !ds.Eof(); ds.Next()) values.push_back(ds.FieldByName(field).AsString());
    return values;
}

// Each test runs on its own demo server. SetUp logs in as "zhangw" by giving that operator's
// context text to the business object, so every lookup goes out under it.
class DemoLookupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The context has to reach impl_ before any read, because the lookups send it along with
        // their queries.
        context_ = demo_.ContextOf("zhangw");
        impl_.SetContext(context_);
    }
    // Writes straight to the demo database to build a case; the lookups then read whatever these
    // statements left behind.
    void Exec(const std::string& sql, const std::vector<Variant>& params = {}) {
        demo_.Exec(sql, params);
    }
    // Holds `count` free ordinary seats of the hall's stalls in a new order.
    std::string NewOrder(int count) {
        // Loads section H1 of P0000001 and marks the first `count` seats with STATUS F and KIND N
        // as selected, held (B) and tagged TempCode. The data set's change log then holds exactly
        // those edits.
        TClientDataSet seats("seats");
        seats.SetData(impl_.RefreshSeat("H1", "P0000001"));
        int taken = 0;
        for (seats.First(); !seats.Eof() && taken < count; seats.Next()) {
            if (seats.FieldByName("STATUS").AsString() != "F" || seats.FieldByName("KIND").AsString() != "N") continue;
            seats.Edit();
            seats.FieldByName("SELECTED").SetAsString("Y");
            seats.FieldByName("ORDERCODE").SetAsString("TempCode");
            seats.FieldByName("STATUS").SetAsString("B");
            seats.Post();
            ++taken;
        }
        // Only the delta, the edited seat rows, goes to the server. The new order's code is read
        // back from impl_ afterwards.
        EXPECT_TRUE(impl_.CreateOrderAndBooking(false, "P0000001", "H1", count, seats.Delta()));
        return impl_.OrderCode();
    }

    testing::DemoServer demo_;
    std::string context_;
    TTicketOfficeShowImpl impl_;
};

// --- package policies and child description ---------------------------------------

TEST_F(DemoLookupsTest, ThePackagePolicyOnSaleComesPerLevelWithItsPrice) {
    // In the demo, P0000001 has one package class, SC02, priced on six levels A to F. The name,
    // ticket count, per-seat price and total are checked on the first row only.
    const DataPacket policies = impl_.GetSalePolicies("P0000001");
    EXPECT_EQ(Column(policies, "SaleClassCode"), std::vector<std::string>(6, "SC02"));
    EXPECT_EQ(Column(policies, "PRICELEVEL"), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(Column(policies, "SaleClassName").front(), "三人套票");
    EXPECT_EQ(Column(policies, "TICKETNUM").front(), "3");
    EXPECT_EQ(Column(policies, "PRICE").front(), "1280");
    EXPECT_EQ(Column(policies, "TOTALPRICES").front(), "3072");
    EXPECT_EQ(Column(policies, "IsSuite"), std::vector<std::string>(6, "Y"));
    // The arena has its own prices.
    EXPECT_EQ(Column(impl_.GetSalePolicies("P0000009"), "PRICE").front(), "1880");
}

TEST_F(DemoLookupsTest, APriceOfZeroOrAWindowNotOpenNowKeepsAPolicyOut) {
    // With level B priced at zero, SC02 drops to five rows: A, C, D, E, F.
    Exec("UPDATE QOR_PRICE_SHOW SET PRICE = 0 WHERE PRODUCTCODE = 'P0000001' AND PRICELEVEL = 'B'");
    // Three more package policies: one ended yesterday, one opens tomorrow, one open now.
    for (const char* row : {"('SC10', '-2 days', '-1 days')", "('SC11', '+1 days', '+2 days')",
                            "('SC12', '-1 days', '+1 days')"})
        Exec(std::string("INSERT INTO QOR_SALECLASS (NODECODE, PRODUCTCODE, SALECLASSCODE, SORTCODE, CNAME, TICKETNUM, "
                         "APPLYTIME, ENDTIME, ISSUITE) SELECT '01', 'P0000001', c, '01', '双人套票', 2, "
                         "datetime('now', 'localtime', a), datetime('now', 'localtime', e), 'Y' "
                         "FROM (SELECT column1 AS c, column2 AS a, column3 AS e FROM (VALUES ") +
             row + "))");
    // Each of the three new classes gets a level G total, so only its window decides whether it
    // shows. SC10 ended yesterday and SC11 opens tomorrow; only SC12 spans now and adds the one G
    // row.
    Exec("INSERT INTO QOR_SALECLASSLEVEL (NODECODE, PRODUCTCODE, SALECLASSCODE, PRICELEVEL, TOTALPRICES) "
         "SELECT '01', 'P0000001', SALECLASSCODE, 'G', 700 FROM QOR_SALECLASS "
         "WHERE PRODUCTCODE = 'P0000001' AND SALECLASSCODE IN ('SC10', 'SC11', 'SC12')");
    // A sale class that is no package though of sort "01" stays out as well.
    Exec("UPDATE QOR_SALECLASS SET ISSUITE = 'N' WHERE PRODUCTCODE = 'P0000009' AND SALECLASSCODE = 'SC02'");

    // The five surviving SC02 levels come first, then SC12's G row.
    const DataPacket policies = impl_.GetSalePolicies("P0000001");
    EXPECT_EQ(Column(policies, "SaleClassCode"),
              (std::vector<std::string>{"SC02", "SC02", "SC02", "SC02", "SC02", "SC12"}));
    EXPECT_EQ(Column(policies, "PRICELEVEL"), (std::vector<std::string>{"A", "C", "D", "E", "F", "G"}));
    // Once P0000009's only package class is marked ISSUITE N, its list is empty rather than an
    // error.
    EXPECT_TRUE(impl_.GetSalePolicies("P0000009").rows.empty());
}

TEST_F(DemoLookupsTest, PoliciesOfAnotherNodeAreNotOffered) {
    // The copy of the logged-in context differs only in its login node, "02".
    TQORContext other;
    other.SetAsString(context_);
    other.SetLoginNodeCode("02");
    // The recording server takes over the pipe for this scope. Only the recorded call is checked,
    // not its answer.
    testing::ScopedRecordingServer server;
    impl_.SetContext(other.AsString());
    impl_.GetSalePolicies("P0000001");
    const auto calls = server->QueriesOn("QOR_SALECLASSLEVEL");
    ASSERT_EQ(calls.size(), 1u);
    // The node comes from the context and is bound as the first parameter, ahead of the product
    // code. It is not written into the SQL text.
    EXPECT_EQ(calls[0].params, (std::vector<Variant>{Variant("02"), Variant("P0000001")}));
}

// P0000009 has no child code. The left join still keeps its product row, so it yields one row
// whose fields are empty.
TEST_F(DemoLookupsTest, TheChildDescriptionComesByTheLeftJoin) {
    const struct {
        const char* product;
        const char* child;
        const char* description;
    } cases[] = {
        {"P0000001", "C01", "1.2米以下儿童谢绝入场"},
        {"P0000006", "C02", "儿童一人一票，1.2米以下须有成人陪同"},
        {"P0000009", "", ""},  // no child code: one row all the same
    };
    for (const auto& c : cases) {
        const DataPacket child = impl_.GetProductChild(c.product);
        EXPECT_EQ(Column(child, "CHILDCODE"), std::vector<std::string>{c.child}) << c.product;
        EXPECT_EQ(Column(child, "DESCRIPTION"), std::vector<std::string>{c.description}) << c.product;
    }
    // A product the server doesn't know gives no row at all, unlike P0000009's one empty row.
    EXPECT_TRUE(impl_.GetProductChild("P9999999").rows.empty());
}

// --- may the order be settled ------------------------------------------------------

TEST_F(DemoLookupsTest, AnOrderMaySettleOnlyOpenAndWithTheSameSeatCount) {
    // Two separate orders, of 4 and 3 seats. The second is then cancelled by releasing its seats.
    const std::string open = NewOrder(4);
    const std::string cancelled = NewOrder(3);
    ASSERT_NE(open, cancelled);
    ASSERT_TRUE(impl_.ReleaseSeat(cancelled));
    const struct {
        std::string order;
        int seats;
        bool expected;
    } cases[] = {
        {open, 4, true},         {open, 3, false}, {open, 5, false},
        {cancelled, 3, false},   // equal counts, cancelled
        {"O9999999", 3, false},  // unknown to the server
    };
    // Only an open order asked with exactly its own seat count may settle. For the 4-seat order
    // both 3 and 5 fail, and the cancelled order fails even with its matching 3.
    for (const auto& c : cases)
        EXPECT_EQ(impl_.CanSaleAccount(c.order, c.seats), c.expected) << c.order << " " << c.seats;
}

// --- credit companies and switches --------------------------------------------------

TEST_F(DemoLookupsTest, OnlyValidCompaniesOfTheOwnerAtTheNodeByName) {
    // CC004 belongs to owner TC001 and CC005 to DF001, both at node 01. CC006 is DF001's but at
    // node 02, so it must stay out of the node 01 lists.
    Exec("INSERT INTO QOR_CREDIT_COMPONY (NodeCode, COMPONY_CODE, COMPONY_NAME, OwnerCode, ISVALID) VALUES "
         "('01', 'CC004', '西湖文旅', 'TC001', 'Y'), ('01', 'CC005', '北方演出公司', 'DF001', 'Y'), "
         "('02', 'CC006', '外地票务', 'DF001', 'Y')");
    // The expected order follows the companies' names, not their codes; CC005 therefore sits
    // between CC001 and CC002.
    EXPECT_EQ(Column(impl_.GetCreditCompanyInfo("01", "DF001"), "COMPONY_CODE"),
              (std::vector<std::string>{"CC001", "CC005", "CC002"}));
    EXPECT_EQ(Column(impl_.GetCreditCompanyInfo("01", "TC001"), "COMPONY_CODE"), std::vector<std::string>{"CC004"});
    const DataPacket all = impl_.GetCreditCompanyInfo("01", "DF001");
    // FieldIndex is negative for a missing field, so these checks only prove that the credit limit
    // and remark columns come along too.
    EXPECT_GE(all.FieldIndex("CREDIT_MAX_MONEY"), 0);
    EXPECT_GE(all.FieldIndex("REMARK"), 0);
}

TEST_F(DemoLookupsTest, TheSwitchesAreReadAsTheServerHoldsThem) {
    // The count-down switch comes back as a packet whose ISVALID holds "5" in the demo, while the
    // order-validity switch comes back as plain text.
    EXPECT_EQ(Column(impl_.GetCountDown(), "ISVALID"), std::vector<std::string>{"5"});
    EXPECT_EQ(impl_.GetOrderVaildDay(), "Y");
    Exec("UPDATE QOR_SYSINFO_SHOW SET ISVALID = 'N' WHERE CUSTOMMODULE = 'ORDER_VALID_DAY'");
    EXPECT_EQ(impl_.GetOrderVaildDay(), "N");
    // Any stored text is passed through unchanged, "7" included; nothing restricts it to Y or N.
    Exec("UPDATE QOR_SYSINFO_SHOW SET ISVALID = '7' WHERE CUSTOMMODULE = 'ORDER_VALID_DAY'");
    EXPECT_EQ(impl_.GetOrderVaildDay(), "7");
    Exec("DELETE FROM QOR_SYSINFO_SHOW WHERE CUSTOMMODULE IN ('ORDER_VALID_DAY', 'COUNT_DOWN')");
    // With its row gone, the order-validity switch answers "N", but the count-down lookup just
    // returns an empty packet.
    EXPECT_EQ(impl_.GetOrderVaildDay(), "N");
    EXPECT_TRUE(impl_.GetCountDown().rows.empty());
}

// Every GetData on the pipe fails here, and the context is built without a demo database. Only
// GetOrderVaildDay catches the error and falls back to "N"; each other lookup lets
// platform::ServerError reach the caller.
TEST(LookupFailureTest, PipeErrorsReachTheCallerButTheOrderValiditySwitchFallsBack) {
    testing::ScopedRecordingServer server;
    server->Fail("GetData");
    TTicketOfficeShowImpl impl;
    impl.SetContext(testing::MakeContext("zhangw", "BO001", "G", "TC001"));
    EXPECT_EQ(impl.GetOrderVaildDay(), "N");
    EXPECT_THROW(impl.GetSalePolicies("P1"), platform::ServerError);
    EXPECT_THROW(impl.GetProductChild("P1"), platform::ServerError);
    EXPECT_THROW(impl.CanSaleAccount("O1", 1), platform::ServerError);
    EXPECT_THROW(impl.GetCreditCompanyInfo("01", "TC001"), platform::ServerError);
    EXPECT_THROW(impl.GetCountDown(), platform::ServerError);
}

// No answers are scripted, so each lookup gets an empty reply; CanSaleAccount then returns false.
// The context text ends in CR LF.
TEST(LookupFailureTest, ValuesGoInAsParameters) {
    testing::ScopedRecordingServer server;
    TTicketOfficeShowImpl impl;
    impl.SetContext("context\r\n");
    const std::string quoted = "O1' OR '1'='1";
    EXPECT_FALSE(impl.CanSaleAccount(quoted, 1));
    impl.GetCreditCompanyInfo("01", quoted);
    impl.GetProductChild(quoted);
    // In every recorded call the quoted value must be absent from the SQL text (args[1]) but
    // present among the bound parameters. Exactly three calls are expected, one per lookup.
    for (const auto& call : server->Calls()) {
        EXPECT_EQ(call.args[1].find(quoted), std::string::npos) << call.args[1];
        EXPECT_NE(std::find(call.params.begin(), call.params.end(), Variant(quoted)), call.params.end()) << call.args[1];
    }
    EXPECT_EQ(server->Calls().size(), 3u);
}

}  // namespace
}  // namespace qor
