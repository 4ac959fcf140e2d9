// The pipe proxy's master-detail reads, and the customer-name masking that
// order handling's statements ask of the server.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "AppServer.h"
#include "PipeProxy.h"
#include "TPDBPipe.h"
#include "TestSupport.h"

namespace qor::platform {
namespace {

using testing::Column;
using testing::Nested;
using testing::Text;

// The orders of node '01' whose code matches the pattern, ordered by code.
constexpr const char* kMaster =
    "SELECT NODECODE, ORDERCODE, RECEIVABLES FROM QOR_ORDER_SHOW WHERE NODECODE = '01' AND ORDERCODE LIKE ? "
    "ORDER BY ORDERCODE";
// :NodeCode and :ORDERCODE are filled from each master row's NODECODE and ORDERCODE. SEATAMOUNT >
// 0 drops levels without seats.
constexpr const char* kDetail =
    "SELECT OrderCode, PRICELEVEL, SEATAMOUNT FROM QOR_ORDER_DISCOUNT_SHOW "
    "WHERE NodeCode = :NodeCode AND OrderCode = :ORDERCODE AND SEATAMOUNT > 0 ORDER BY PRICELEVEL";

class PipeProxyTest : public testing::DemoServerTest {
protected:
    PipeProxyTest() {
        // Opens the copied demo database read-write to add the test orders.
        SqliteDatabase db(file_, SQLITE_OPEN_READWRITE);
        RegisterServerFunctions(db);  // the column guards call them
        // Two orders of the node with levels (one level without seats), one of another node with the same code.
        db.Exec("INSERT INTO QOR_NODE (NodeCode, CName) VALUES ('02', '西城剧场');"
                "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS) VALUES "
                "('01', 'PXTEST01', 'P0000001', 'H1', 'B'), ('01', 'PXTEST02', 'P0000001', 'H1', 'B'),"
                "('02', 'PXTEST01', 'P0000001', 'H1', 'B');"
                "INSERT INTO QOR_ORDER_DISCOUNT_SHOW (NODECODE, ORDERCODE, PRICELEVEL, SEATAMOUNT) VALUES "
                "('01', 'PXTEST01', '1', 2), ('01', 'PXTEST01', '2', 0), ('01', 'PXTEST01', '3', 1),"
                "('02', 'PXTEST01', '1', 9);");
    }
    // The context of a demo operator, shared by every call of the fixture.
    const std::string ctx_ = ContextOf("zhangw");
};

TEST_F(PipeProxyTest, EachMasterRowCarriesItsDetailRowsBoundFromItsOwnColumns) {
    const DataPacket packet =
        server_->GetMasterDetailData(ctx_, kMaster, {Variant("PXTEST%")}, kDetail, "OrderDiscountDataSet");
    ASSERT_EQ(packet.rows.size(), 2u);
    EXPECT_EQ(Column(packet, "ORDERCODE"), "PXTEST01 PXTEST02");
    const FieldDef& nested = packet.fields.back();
    EXPECT_EQ(nested.name, "OrderDiscountDataSet");
    EXPECT_EQ(nested.type, FieldType::DataSet);
    ASSERT_EQ(nested.children.size(), 3u);
    EXPECT_EQ(nested.children[1].name, "PRICELEVEL");
    // The other node's row of the same code is not the master row's.
    EXPECT_EQ(Column(Nested(packet, 0, "OrderDiscountDataSet"), "PRICELEVEL"), "1 3");
    EXPECT_EQ(Column(Nested(packet, 0, "OrderDiscountDataSet"), "SEATAMOUNT"), "2 1");
    // The second order has no discount rows, and its nested set is empty rather than missing.
    EXPECT_TRUE(Nested(packet, 1, "OrderDiscountDataSet").rows.empty());
}

TEST_F(PipeProxyTest, WithoutMasterRowsTheDetailFieldsAreStillThere) {
    const DataPacket packet =
        server_->GetMasterDetailData(ctx_, kMaster, {Variant("NOSUCH%")}, kDetail, "OrderDiscountDataSet");
    EXPECT_TRUE(packet.rows.empty());
    // With no master rows, the nested field still describes its three detail columns.
    ASSERT_EQ(packet.fields.back().children.size(), 3u);
    EXPECT_EQ(packet.fields.back().children[2].name, "SEATAMOUNT");
}

TEST_F(PipeProxyTest, TheClientProxyReachesTheServerOfTheProcess) {
    // Installs the fixture's server, so ORB() returns it to the client pipe.
    SetServer(server_);
    TTPDBPipe pipe(ORB());
    const DataPacket packet = pipe.GetMasterDetailData(ctx_, kMaster, {Variant("PXTEST01")}, kDetail, "D");
    ASSERT_EQ(packet.rows.size(), 1u);
    EXPECT_EQ(Column(Nested(packet, 0, "D"), "PRICELEVEL"), "1 3");
    // The count is 3 because this plain read has no node filter and so includes node '02''s order.
    EXPECT_EQ(Text(pipe.GetData(ctx_, "SELECT count(*) AS N FROM QOR_ORDER_SHOW WHERE ORDERCODE LIKE 'PXTEST%'"), 0,
                   "N"),
              "3");
    SetServer(nullptr);
}

TEST_F(PipeProxyTest, StatementsOutsideThePipesRulesAreRefused) {
    struct Case {
        const char* label;
        const char* master;
        const char* detail;
        const char* detailName;
    } cases[] = {
        {"a write as the master", "DELETE FROM QOR_ORDER_SHOW", kDetail, "D"},
        {"a write as the detail", kMaster,
         "UPDATE QOR_ORDER_SHOW SET RECEIVABLES = 0 WHERE NODECODE = :NODECODE AND ORDERCODE = :ORDERCODE", "D"},
        {"a detail with positional parameters", kMaster,
         "SELECT * FROM QOR_ORDER_DISCOUNT_SHOW WHERE NodeCode = ?", "D"},
        {"a detail parameter the master lacks", kMaster,
         "SELECT * FROM QOR_ORDER_DISCOUNT_SHOW WHERE NodeCode = :NODECODE AND PRICELEVEL = :LEVEL", "D"},
        {"a second statement", kMaster, "SELECT 1; DELETE FROM QOR_ORDER_SHOW", "D"},
        {"a detail name the master already has", kMaster, kDetail, "ORDERCODE"},
        {"no detail name", kMaster, kDetail, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case is refused as a whole with ServerError.
        EXPECT_THROW(server_->GetMasterDetailData(ctx_, c.master, {Variant("PXTEST%")}, c.detail, c.detailName),
                     ServerError);
    }
    // A context for an operator the server does not know is refused too.
    EXPECT_THROW(server_->GetMasterDetailData(testing::ContextOf("nobody"), kMaster, {Variant("PXTEST%")}, kDetail,
                                              "D"),
                 ServerError);
    // All three orders are still there, so no refused statement wrote anything.
    EXPECT_EQ(Text(server_->GetData(ctx_, "SELECT count(*) AS N FROM QOR_ORDER_SHOW WHERE ORDERCODE LIKE 'PXTEST%'",
                                    {}),
                   0, "N"),
              "3");
}

TEST_F(PipeProxyTest, TheSizeLimitCountsTheNestedRows) {
    // The smallest limit the master rows alone pass.
    std::size_t limit = 64;
    // Raises the size limit in steps of 16, from 64 upward, until the plain master read passes.
    // The limit then just fits the master rows.
    for (;; limit += 16) {
        server_->SetPipeLimits({std::chrono::milliseconds(10000), limit});
        try {
            server_->GetData(ctx_, kMaster, {Variant("PXTEST%")});
            break;
        } catch (const ServerError&) {
        }
    }
    // At that limit the same read with nested detail rows exceeds it, so nested rows count toward
    // the size.
    EXPECT_THROW(server_->GetMasterDetailData(ctx_, kMaster, {Variant("PXTEST%")}, kDetail, "D"), ServerError);
    // Four times the limit leaves room for the detail rows, with the same timeout of 10000 ms.
    server_->SetPipeLimits({std::chrono::milliseconds(10000), limit * 4});
    EXPECT_EQ(server_->GetMasterDetailData(ctx_, kMaster, {Variant("PXTEST%")}, kDetail, "D").rows.size(), 2u);
}

// The number of stars is (bytes − 2) / 2 rounded down. A name with 0 pairs, or with 4 or more,
// gets no mask. For example, 10 bytes give 4 pairs, so no mask.
TEST(MaskedCustomerName, KeepsTheFirstTwoGbkBytesAndStarsThePairsAfterThem) {
    struct Case {
        const char* name;
        const char* masked;  // nullptr: no name
    } cases[] = {
        {"张三丰", "张**"},        // 6 bytes in GBK: (6 - 2) / 2 = 2
        {"李四", "李*"},
        {"欧阳娜娜", "欧***"},
        {"欧阳娜娜美", nullptr},   // 4 pairs after the first character
        {"王", nullptr},
        {"", nullptr},
        {"Smith", "Sm*"},          // 5 bytes: one pair after "Sm"
        {"Li", nullptr},
        {"a中文", "a*"},           // never half of a character
        {"张a", nullptr},          // 3 bytes: (3 - 2) / 2 = 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto masked = MaskedCustomerName(c.name);
        if (c.masked)
            EXPECT_EQ(masked.value_or("<none>"), c.masked);
        else
            EXPECT_FALSE(masked.has_value()) << *masked;
    }
}

TEST_F(PipeProxyTest, TheMaskingFunctionRunsInsidePipeStatements) {
    // QOR_MASKNAME is callable from pipe SQL. A NULL argument and a name too short to mask both
    // give SQL NULL.
    const DataPacket packet = server_->GetData(
        ctx_, "SELECT QOR_MASKNAME('张三丰') AS A, QOR_MASKNAME(NULL) AS B, QOR_MASKNAME('王') AS C", {});
    EXPECT_EQ(Text(packet, 0, "A"), "张**");
    EXPECT_TRUE(testing::Cell(packet, 0, "B").IsNull());
    EXPECT_TRUE(testing::Cell(packet, 0, "C").IsNull());
}

}  // namespace
}  // namespace qor::platform
