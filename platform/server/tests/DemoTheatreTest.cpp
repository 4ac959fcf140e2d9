// What the demo theatre promises: every seat priced and on its section's
// grid, the hall and arena sizes, every seat kind and policy kind, the pay modes.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "TestSupport.h"

namespace qor::platform {
namespace {

class DemoTheatreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testing::TempDir;
        testing::CopyDemoDatabase(dir_->File("qor.db"));
        db_ = new SqliteDatabase(dir_->File("qor.db"), SQLITE_OPEN_READONLY);
    }
    static void TearDownTestSuite() {
        delete db_;
        delete dir_;
    }
    static std::string Query(const std::string& sql) {
        auto stmt = db_->Prepare(sql);
        std::string out;
        for (bool first = true; stmt.Step(); first = false) {
            if (!first) out += "\n";
            for (int c = 0; c < stmt.ColumnCount(); ++c)
                out += (c ? "|" : "") + (stmt.ColumnIsNull(c) ? std::string("<null>") : std::string(stmt.ColumnText(c)));
        }
        return out;
    }

    static testing::TempDir* dir_;
    static SqliteDatabase* db_;
};

testing::TempDir* DemoTheatreTest::dir_ = nullptr;
SqliteDatabase* DemoTheatreTest::db_ = nullptr;

TEST_F(DemoTheatreTest, EverySeatIsPricedAndLiesOnItsSectionsGrid) {
    // Seats whose level has no price of their performance.
    EXPECT_EQ(Query("SELECT count(*) FROM QOR_SEAT_SHOW s LEFT JOIN QOR_PRICE_SHOW p ON p.NODECODE = s.NODECODE "
                    "AND p.PRODUCTCODE = s.PRODUCTCODE AND p.PRICELEVEL = s.PRICELEVEL WHERE p.PRICE IS NULL"),
              "0");
    // Seats off the grid, cells holding two seats, seats without a row of their floor.
    EXPECT_EQ(Query("SELECT count(*) FROM QOR_SEAT_SHOW s JOIN QOR_SECTION_SHOW c ON c.NODECODE = s.NODECODE "
                    "AND c.PRODUCTCODE = s.PRODUCTCODE AND c.SECTIONCODE = s.SECTIONCODE "
                    "WHERE s.X < 1 OR s.X > c.CELLCOLUMNS OR s.Y < 1 OR s.Y > c.CELLROWS"),
              "0");
    EXPECT_EQ(Query("SELECT count(*) FROM (SELECT 1 FROM QOR_SEAT_SHOW "
                    "GROUP BY PRODUCTCODE, SECTIONCODE, X, Y HAVING count(*) > 1)"),
              "0");
    EXPECT_EQ(Query("SELECT count(*) FROM QOR_SEAT_SHOW s LEFT JOIN QOR_ROW_SHOW r ON r.NODECODE = s.NODECODE "
                    "AND r.PRODUCTCODE = s.PRODUCTCODE AND r.SECTIONCODE = s.SECTIONCODE AND r.FLOORNO = s.FLOORNO "
                    "AND r.ROWNO = s.ROWNO WHERE r.NAME IS NULL"),
              "0");
    // Every row has seats.
    EXPECT_EQ(Query("SELECT count(*) FROM QOR_ROW_SHOW r WHERE NOT EXISTS (SELECT 1 FROM QOR_SEAT_SHOW s "
                    "WHERE s.PRODUCTCODE = r.PRODUCTCODE AND s.SECTIONCODE = r.SECTIONCODE AND s.FLOORNO = r.FLOORNO "
                    "AND s.ROWNO = r.ROWNO)"),
              "0");
}

TEST_F(DemoTheatreTest, TheHallAndTheArenaHaveTheirSizes) {
    EXPECT_EQ(Query("SELECT p.PLACECODE, count(DISTINCT p.PRODUCTCODE), count(*) FROM QOR_SEAT_SHOW s "
                    "JOIN QOR_PRODUCT p ON p.NODECODE = s.NODECODE AND p.PRODUCTCODE = s.PRODUCTCODE "
                    "GROUP BY p.PLACECODE ORDER BY 1"),
              "DF001|8|14832\nTY001|1|20000");
    EXPECT_EQ(Query("SELECT SECTIONCODE, FLOORNO, count(*) FROM QOR_SEAT_SHOW WHERE PRODUCTCODE IN ('P0000001', "
                    "'P0000009') GROUP BY 1, 2 ORDER BY 1, 2"),
              "A1|1|5000\nA1|2|7500\nA1|3|7500\nH1|1|1048\nH1|2|510\nH2|3|296");
    // Every performance with seats has the twelve levels; seats are free until sold.
    EXPECT_EQ(Query("SELECT DISTINCT count(*) FROM QOR_PRICE_SHOW GROUP BY PRODUCTCODE"), "12");
    EXPECT_EQ(Query("SELECT DISTINCT STATUS FROM QOR_SEAT_SHOW"), "F");
    EXPECT_EQ(Query("SELECT count(*) FROM QOR_PRODUCT WHERE SEATAMOUNT <> (SELECT count(*) FROM QOR_SEAT_SHOW s "
                    "WHERE s.PRODUCTCODE = QOR_PRODUCT.PRODUCTCODE AND s.KIND <> 'X')"),
              "0");
}

TEST_F(DemoTheatreTest, TheHallHasEverySeatKindAndLevel) {
    EXPECT_EQ(Query("SELECT group_concat(KIND, '') FROM (SELECT DISTINCT KIND FROM QOR_SEAT_SHOW "
                    "WHERE PRODUCTCODE = 'P0000001' ORDER BY KIND)"),
              "12345CEFHKNTWXZ");
    EXPECT_EQ(Query("SELECT group_concat(PRICELEVEL, '') FROM (SELECT DISTINCT PRICELEVEL FROM QOR_SEAT_SHOW "
                    "WHERE PRODUCTCODE = 'P0000001' ORDER BY PRICELEVEL)"),
              "ABCDEFGHJKMN");
    EXPECT_EQ(Query("SELECT group_concat(PRICELEVEL, '') FROM (SELECT DISTINCT PRICELEVEL FROM QOR_SEAT_SHOW "
                    "WHERE PRODUCTCODE = 'P0000009' ORDER BY PRICELEVEL)"),
              "ABCDEFGHJKMN");
    // The reserve kinds granted are kinds the hall has.
    EXPECT_EQ(Query("SELECT count(*) FROM qor_reserve_privilege r WHERE r.PrivilegeType = 'S' AND NOT EXISTS ("
                    "SELECT 1 FROM QOR_SEAT_SHOW s WHERE s.PRODUCTCODE = 'P0000001' AND s.KIND = r.ReserveCode)"),
              "0");
}

TEST_F(DemoTheatreTest, EveryPerformanceHasEveryKindOfPolicy) {
    // Package, buy N get M, percentage; pick-up, gift, member; one no longer open.
    EXPECT_EQ(Query("SELECT DISTINCT count(DISTINCT c.SORTCODE), sum(c.ISSUITE = 'Y'), "
                    "sum(EXISTS (SELECT 1 FROM QOR_SALECLASSLEVEL l WHERE l.PRODUCTCODE = c.PRODUCTCODE "
                    "AND l.SALECLASSCODE = c.SALECLASSCODE AND l.GIFTNUM IS NOT NULL)), "
                    "sum(EXISTS (SELECT 1 FROM QOR_SALECLASSPRIVILEGES v WHERE v.PRODUCTCODE = c.PRODUCTCODE "
                    "AND v.SALECLASSCODE = c.SALECLASSCODE AND v.OBJECTTYPE = 'M')), "
                    "sum(c.ENDTIME < c.APPLYTIME OR c.ENDTIME < datetime('now', 'localtime')) "
                    "FROM QOR_SALECLASS c GROUP BY c.PRODUCTCODE"),
              "8|1|1|1|1");
    EXPECT_EQ(Query("SELECT count(DISTINCT PRODUCTCODE) FROM QOR_SALECLASS WHERE SORTCODE IN ('01', '05', '08')"), "9");
    // A level row fills exactly one term.
    EXPECT_EQ(Query("SELECT count(*) FROM QOR_SALECLASSLEVEL WHERE (TOTALPRICES IS NOT NULL) + (GIFTNUM IS NOT NULL) "
                    "+ (DISCOUNT IS NOT NULL) <> 1"),
              "0");
}

TEST_F(DemoTheatreTest, PayModesAndLookups) {
    EXPECT_EQ(Query("SELECT group_concat(PayModeCode, '') FROM (SELECT d.PayModeCode FROM QOR_PAYMODE_DISPLAY d "
                    "JOIN QOR_PAYMODE p ON p.PayModeCode = d.PayModeCode WHERE d.ACTIONMODULE = '01' ORDER BY p.Display)"),
              "XMGWZ8");
    EXPECT_EQ(Query("SELECT PayModeCode FROM QOR_PAYMODE_DISPLAY WHERE IsPrintNote = 'Y' GROUP BY PayModeCode"), "M");
    EXPECT_EQ(Query("SELECT count(*) FROM QOR_MEMBER_IDENTTYPE WHERE NODECODE = '01'"), "6");
    // Face sections name a section or a section group of their performance.
    EXPECT_EQ(Query("SELECT count(*) FROM QOR_TICKETFACE_SECTION_SHOW f WHERE NOT EXISTS (SELECT 1 FROM "
                    "QOR_SECTION_SHOW s WHERE s.PRODUCTCODE = f.PRODUCTCODE AND ((f.SectionType = '2' AND "
                    "s.SECTIONCODE = f.SectionCode) OR (f.SectionType <> '2' AND s.TTC_SECTIONGROUPCODE = f.SectionCode)))"),
              "0");
    EXPECT_EQ(Query("SELECT count(*) FROM QOR_PRODUCT WHERE SEATAMOUNT > 0 AND PRODUCTCODE NOT IN "
                    "(SELECT PRODUCTCODE FROM QOR_TICKETFACE_SHOW WHERE TICKETSTYLE = '1')"),
              "0");
}

}  // namespace
}  // namespace qor::platform
