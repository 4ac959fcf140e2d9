// What the demo theatre promises: every seat priced and on its section's
// grid, the hall and arena sizes, every seat kind and policy kind, the pay modes.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "QORBase32.h"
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
    // Every performance with seats has the twelve levels; seats of no order are free.
    EXPECT_EQ(Query("SELECT DISTINCT count(*) FROM QOR_PRICE_SHOW GROUP BY PRODUCTCODE"), "12");
    EXPECT_EQ(Query("SELECT DISTINCT STATUS FROM QOR_SEAT_SHOW WHERE ORDERCODE IS NULL"), "F");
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

// Order handling's roads start from the demo's orders: every source in each
// of its states, with customers, level rows and the seats each state holds.
TEST_F(DemoTheatreTest, OrdersOfEverySourceInEachOfItsStates) {
    // Box office "1" and call centre "2" book ("B"), are paid ("R"), taken
    // ("A") or cancelled ("C"); the call centre's "N" is still being made;
    // the web "3" stores "N" for a new order and "U" for a cancelled one.
    EXPECT_EQ(Query("SELECT group_concat(pair, ' ') FROM (SELECT DISTINCT ORDERFROM || ORDERSTATUS AS pair "
                    "FROM QOR_ORDER_SHOW ORDER BY 1)"),
              "1A 1B 1C 1R 2A 2B 2C 2N 2R 3A 3N 3R 3U");
    // Only call-centre orders are system bookings; only box-office ones came from the book button.
    EXPECT_EQ(Query("SELECT group_concat(kind, ' ') FROM (SELECT DISTINCT ORDERFROM || SYSTEMBOOKING || ISBOOK AS kind "
                    "FROM QOR_ORDER_SHOW ORDER BY 1)"),
              "1NY 2YN 3NN");
    // Call-centre orders of the login group, of the ticket centre's other
    // groups and of a group outside it, so that each group scope tells them apart.
    EXPECT_EQ(Query("SELECT group_concat(CREATEGROUP, ' ') FROM (SELECT DISTINCT CREATEGROUP FROM QOR_ORDER_SHOW "
                    "WHERE ORDERFROM = '2' ORDER BY 1)"),
              "BO001 BO002 DF001 TC001");
    EXPECT_EQ(Query("SELECT group_concat(u, ' ') FROM (SELECT DISTINCT CREATEUSER AS u FROM QOR_ORDER_SHOW "
                    "WHERE ORDERFROM <> '3' ORDER BY 1)"),
              "lina liuy wangjg zhangw");
    // Bookings lapse in the coming days, before their performance.
    EXPECT_EQ(Query("SELECT o.ORDERCODE FROM QOR_ORDER_SHOW o JOIN QOR_PRODUCT p ON p.PRODUCTCODE = o.PRODUCTCODE "
                    "WHERE o.ORDERSTATUS = 'B' AND NOT (o.FAILTIME > datetime('now', 'localtime') "
                    "AND o.FAILTIME < p.HAPPENTIME)"),
              "");
    // Made over the last 30 days, but for one web order of more than 360 days ago.
    EXPECT_EQ(Query("SELECT ORDERCODE FROM QOR_ORDER_SHOW WHERE CREATETIME > datetime('now', 'localtime') OR "
                    "CREATETIME < datetime('now', 'localtime', '-30 days')"),
              "0100000Q");
    EXPECT_EQ(Query("SELECT ORDERFROM || ORDERSTATUS, CREATETIME < datetime('now', 'localtime', '-360 days') "
                    "FROM QOR_ORDER_SHOW WHERE ORDERCODE = '0100000Q'"),
              "3U|1");
}

TEST_F(DemoTheatreTest, EachOrderHoldsTheSeatsItsStateHolds) {
    struct Case {
        const char* orderStatus;
        const char* seatStatus;  // empty: the order holds no seat
    };
    for (const Case& c : {Case{"N", "B"}, Case{"B", "B"}, Case{"R", "A"}, Case{"A", "O"}, Case{"C", ""},
                          Case{"U", ""}}) {
        SCOPED_TRACE(c.orderStatus);
        const std::string status = std::string("'") + c.orderStatus + "'";
        // Orders whose seats in that state fall short of SEATCOUNT (or, cancelled, hold any seat).
        EXPECT_EQ(Query("SELECT o.ORDERCODE FROM QOR_ORDER_SHOW o WHERE o.ORDERSTATUS = " + status +
                        " AND (SELECT count(*) FROM QOR_SEAT_SHOW s WHERE s.ORDERCODE = o.ORDERCODE "
                        "AND s.PRODUCTCODE = o.PRODUCTCODE AND s.SECTIONCODE = o.SECTIONCODE AND s.STATUS = '" +
                        c.seatStatus + "') <> " + (*c.seatStatus ? "o.SEATCOUNT" : "0")),
                  "");
        EXPECT_EQ(Query("SELECT count(*) FROM QOR_SEAT_SHOW s JOIN QOR_ORDER_SHOW o ON o.ORDERCODE = s.ORDERCODE "
                        "WHERE o.ORDERSTATUS = " + status + " AND s.STATUS <> '" + c.seatStatus + "'"),
                  "0");
    }
    // No seat names an order that does not exist, and no taken seat is without an order.
    EXPECT_EQ(Query("SELECT count(*) FROM QOR_SEAT_SHOW s WHERE (s.ORDERCODE IS NULL) <> (s.STATUS = 'F') OR "
                    "(s.ORDERCODE IS NOT NULL AND NOT EXISTS (SELECT 1 FROM QOR_ORDER_SHOW o "
                    "WHERE o.ORDERCODE = s.ORDERCODE))"),
              "0");
    // Every order has seats; the orders spread over several performances.
    EXPECT_EQ(Query("SELECT count(*) FROM QOR_ORDER_SHOW WHERE SEATCOUNT < 1"), "0");
    EXPECT_EQ(Query("SELECT count(DISTINCT PRODUCTCODE) > 3 FROM QOR_ORDER_SHOW"), "1");
    // La Traviata and the arena's field, where the box office's demos sell first, stay wholly free.
    EXPECT_EQ(Query("SELECT count(*) FROM QOR_SEAT_SHOW WHERE (PRODUCTCODE = 'P0000001' OR (PRODUCTCODE = 'P0000009' "
                    "AND FLOORNO = 1)) AND (STATUS <> 'F' OR ORDERCODE IS NOT NULL)"),
              "0");
}

TEST_F(DemoTheatreTest, OrderLevelRowsAddUpToTheOrder) {
    // SEATCOUNT is the level rows' seats, RECEIVABLES their totals (in hundredths).
    EXPECT_EQ(Query("SELECT o.ORDERCODE FROM QOR_ORDER_SHOW o WHERE o.SEATCOUNT <> (SELECT sum(d.SEATAMOUNT) FROM "
                    "QOR_ORDER_DISCOUNT_SHOW d WHERE d.ORDERCODE = o.ORDERCODE) OR round(o.RECEIVABLES * 100) <> "
                    "(SELECT round(sum(d.TOTALPRICE) * 100) FROM QOR_ORDER_DISCOUNT_SHOW d WHERE d.ORDERCODE = o.ORDERCODE)"),
              "");
    // A level row counts the order's seats of that level at the performance's list price.
    EXPECT_EQ(Query("SELECT d.ORDERCODE || d.PRICELEVEL FROM QOR_ORDER_DISCOUNT_SHOW d "
                    "JOIN QOR_ORDER_SHOW o ON o.ORDERCODE = d.ORDERCODE "
                    "JOIN QOR_PRICE_SHOW p ON p.PRODUCTCODE = o.PRODUCTCODE AND p.PRICELEVEL = d.PRICELEVEL "
                    "WHERE d.SEATAMOUNT < 1 OR d.PRICE <> p.PRICE OR d.TOTALPRICE <> d.TICKETPRICE * d.SEATAMOUNT "
                    "OR (o.ORDERSTATUS NOT IN ('C', 'U') AND d.SEATAMOUNT <> (SELECT count(*) FROM QOR_SEAT_SHOW s "
                    "WHERE s.ORDERCODE = d.ORDERCODE AND s.PRICELEVEL = d.PRICELEVEL))"),
              "");
    EXPECT_EQ(Query("SELECT count(*) FROM QOR_ORDER_DISCOUNT_SHOW d WHERE NOT EXISTS (SELECT 1 FROM QOR_ORDER_SHOW o "
                    "WHERE o.ORDERCODE = d.ORDERCODE)"),
              "0");
    // Paid and taken orders have their pay line and report rows; no other order has any.
    EXPECT_EQ(Query("SELECT o.ORDERCODE FROM QOR_ORDER_SHOW o WHERE (o.ORDERSTATUS IN ('R', 'A')) <> "
                    "(o.PAYMODECODE IS NOT NULL AND EXISTS (SELECT 1 FROM QOR_ORDER_ACCOUNT_SHOW a WHERE "
                    "a.ORDERCODE = o.ORDERCODE AND a.PAYMODECODE = o.PAYMODECODE AND a.RELACCEPTABLES = o.RECEIVABLES) "
                    "AND EXISTS (SELECT 1 FROM QOR_REPORT_SHOW r WHERE r.ORDERCODE = o.ORDERCODE AND r.AMOUNT = "
                    "o.SEATCOUNT AND r.PRICE = o.RECEIVABLES) AND EXISTS (SELECT 1 FROM qor_report_paymode_show m "
                    "WHERE m.ORDERCODE = o.ORDERCODE AND m.amount = o.RECEIVABLES))"),
              "");
}

TEST_F(DemoTheatreTest, TakenOrdersHaveOneTicketPerSeat) {
    EXPECT_EQ(Query("SELECT o.ORDERCODE FROM QOR_ORDER_SHOW o WHERE (o.ORDERSTATUS = 'A') <> (o.ISPRINT = 'Y') OR "
                    "(SELECT count(*) FROM QOR_TICKET_SHOW t WHERE t.ORDERCODE = o.ORDERCODE) <> "
                    "CASE o.ORDERSTATUS WHEN 'A' THEN o.SEATCOUNT ELSE 0 END"),
              "");
    // The ticket is of its order's seat, priced as its level row, printed by whoever took the order.
    EXPECT_EQ(Query("SELECT count(*) FROM QOR_TICKET_SHOW t JOIN QOR_ORDER_SHOW o ON o.ORDERCODE = t.ORDERCODE "
                    "LEFT JOIN QOR_SEAT_SHOW s ON s.SEATCODE = t.SEATCODE AND s.ORDERCODE = t.ORDERCODE AND s.STATUS = 'O' "
                    "LEFT JOIN QOR_ORDER_DISCOUNT_SHOW d ON d.ORDERCODE = t.ORDERCODE AND d.PRICELEVEL = s.PRICELEVEL "
                    "WHERE s.SEATCODE IS NULL OR t.PARVALUE <> d.TICKETPRICE OR t.PRODUCTCODE <> o.PRODUCTCODE "
                    "OR t.PRINTUSER <> o.ORDERHANDLERUSER OR length(t.BARCODE) <> 24"),
              "0");
}

TEST_F(DemoTheatreTest, OrderCustomersAreComplete) {
    // One customer row per order, of a known certificate type; members are demo members with their cards.
    EXPECT_EQ(Query("SELECT o.ORDERCODE FROM QOR_ORDER_SHOW o LEFT JOIN QOR_ORDER_CLIENT_SHOW c "
                    "ON c.NODECODE = o.NODECODE AND c.ORDERCODE = o.ORDERCODE LEFT JOIN QOR_MEMBER_IDENTTYPE i "
                    "ON i.NODECODE = c.NODECODE AND i.IDENTTYPEID = c.IDENTTYPEID "
                    "WHERE c.CNAME IS NULL OR c.CELLPHONE IS NULL OR c.IDENTCODE IS NULL OR i.IDENTTYPENAME IS NULL "
                    "OR c.PRODUCTCODE <> o.PRODUCTCODE"),
              "");
    EXPECT_EQ(Query("SELECT group_concat(t, ' ') FROM (SELECT DISTINCT CLIENTTYPE AS t FROM QOR_ORDER_SHOW ORDER BY 1)"),
              "1 3");
    EXPECT_EQ(Query("SELECT o.ORDERCODE FROM QOR_ORDER_SHOW o LEFT JOIN QOR_MEMBER m ON m.MEMBER_ID = o.MEMBERID "
                    "WHERE (o.CLIENTTYPE = '1') <> (m.MEMBER_CARD_NO IS NOT NULL AND m.MEMBER_CARD_NO = o.MEMBERCARDNO "
                    "AND m.MEMBER_CLASS_ID = o.MEMBERCLASSID) OR (o.CLIENTTYPE = '3' AND (o.MEMBERID <> -1 "
                    "OR o.MEMBERCLASSID <> '-1'))"),
              "");
    // A card number "-1" stands for no member.
    EXPECT_EQ(Query("SELECT count(*) > 0 FROM QOR_ORDER_SHOW WHERE MEMBERCARDNO = '-1'"), "1");
    // Order passwords are twelve digits and name one order, but for the two
    // paid orders taken together; some orders have none.
    EXPECT_EQ(Query("SELECT count(*) FROM QOR_ORDER_SHOW WHERE ORDERPASSWORD IS NOT NULL AND "
                    "(length(ORDERPASSWORD) <> 12 OR ORDERPASSWORD GLOB '*[^0-9]*')"),
              "0");
    EXPECT_EQ(Query("SELECT group_concat(codes, ' ') FROM (SELECT group_concat(ORDERCODE || ORDERSTATUS, ',') AS codes "
                    "FROM (SELECT * FROM QOR_ORDER_SHOW ORDER BY ORDERCODE) WHERE ORDERPASSWORD IS NOT NULL "
                    "GROUP BY ORDERPASSWORD HAVING count(*) > 1)"),
              "0100000AR,0100000SR");
    EXPECT_EQ(Query("SELECT count(*) > 0 FROM QOR_ORDER_SHOW WHERE ORDERPASSWORD IS NULL"), "1");
    // The web channel WEBQJ, on one performance, with a customer of a three-character Chinese name.
    EXPECT_EQ(Query("SELECT DISTINCT o.PRODUCTCODE, c.CNAME FROM QOR_ORDER_SHOW o JOIN QOR_ORDER_CLIENT_SHOW c "
                    "ON c.ORDERCODE = o.ORDERCODE JOIN QOR_SALECLASS s ON s.PRODUCTCODE = o.PRODUCTCODE "
                    "AND s.SALECLASSCODE = o.SALECLASSCODE WHERE o.SALECLASSCODE = 'WEBQJ' AND o.ORDERFROM = '3' "
                    "AND length(c.CNAME) = 3 AND length(CAST(c.CNAME AS BLOB)) = 9"),
              "P0000005|欧阳娜");
    EXPECT_EQ(Query("SELECT group_concat(PRODUCTCODE) FROM QOR_SALECLASS WHERE SALECLASSCODE = 'WEBQJ'"), "P0000005");
}

TEST_F(DemoTheatreTest, CountersGoOnAfterTheDemosOrdersAndTickets) {
    // Order codes are the node and six base-32 digits of the node's order counter.
    auto stmt = db_->Prepare("SELECT ORDERCODE FROM QOR_ORDER_SHOW");
    std::int64_t highest = 0;
    while (stmt.Step()) {
        const std::string code(stmt.ColumnText(0));
        ASSERT_EQ(code.size(), 8u) << code;
        EXPECT_EQ(code.substr(0, 2), "01") << code;
        EXPECT_EQ(qor::Int64ToBase32(qor::Base32ToInt64(code.substr(2)), 6), code.substr(2)) << code;
        highest = std::max(highest, qor::Base32ToInt64(code.substr(2)));
    }
    EXPECT_GT(highest, 0);
    EXPECT_GE(std::stoll("0" + Query("SELECT SEQVALUE FROM QOR_SEQUENCE WHERE SEQNAME = 'ORDER' AND SEQKEY = '01'")),
              highest);
    EXPECT_EQ(Query("SELECT t.PRODUCTCODE FROM QOR_TICKET_SHOW t LEFT JOIN QOR_SEQUENCE q ON q.SEQNAME = 'TICKET' "
                    "AND q.SEQKEY = t.NODECODE || t.PRODUCTCODE GROUP BY t.PRODUCTCODE "
                    "HAVING coalesce(max(q.SEQVALUE), 0) < max(t.TICKETSERIAL)"),
              "");
}

// A till opens what the demo's rows name (introduction pages, the member
// service): every web address in any text of the demo must stay on this
// machine or name a host that never resolves.
bool StaysOnTheTill(std::string scheme, std::string host) {
    for (std::string* t : {&scheme, &host})
        for (char& c : *t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "file") return host.empty() || host == "localhost";
    auto endsWith = [&](const std::string& tail) {
        return host.size() >= tail.size() && host.compare(host.size() - tail.size(), tail.size(), tail) == 0;
    };
    return host == "localhost" || host.rfind("127.", 0) == 0 || host == "[::1]" || host == "invalid" ||
           endsWith(".invalid");
}

TEST_F(DemoTheatreTest, NoTextOfTheDemoPointsATillAtAnOutsideHost) {
    // scheme://host, www.host, or host.name followed by a path or a port.
    const std::regex address(R"(([A-Za-z][A-Za-z0-9+.-]*)://([^/\s:?#]*)|)"
                             R"(\b(www\.[A-Za-z0-9.-]+)|)"
                             R"(\b([A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z][A-Za-z0-9-]*)(?=/|:[0-9]))");
    std::vector<std::string> outside, seen;
    auto tables = db_->Prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    while (tables.Step()) {
        const std::string table(tables.ColumnText(0));
        auto columns = db_->Prepare("SELECT name FROM pragma_table_info(?1)");
        columns.BindAll({Variant(table)});
        while (columns.Step()) {
            const std::string column(columns.ColumnText(0));
            const std::string q = "\"" + column + "\"";
            auto values =
                db_->Prepare("SELECT DISTINCT " + q + " FROM \"" + table + "\" WHERE typeof(" + q + ") = 'text' AND (" +
                             q + " LIKE '%://%' OR " + q + " LIKE '%www.%' OR " + q + " GLOB '*.[A-Za-z]*[/:]*')");
            while (values.Step()) {
                const std::string value(values.ColumnText(0));
                for (std::sregex_iterator m(value.begin(), value.end(), address), end; m != end; ++m) {
                    const std::string scheme = (*m)[1].matched ? (*m)[1].str() : "http";
                    const std::string host = (*m)[1].matched   ? (*m)[2].str()
                                             : (*m)[3].matched ? (*m)[3].str()
                                                               : (*m)[4].str();
                    const std::string where = table + "." + column + ": " + value;
                    seen.push_back(where);
                    if (!StaysOnTheTill(scheme, host)) outside.push_back(where);
                }
            }
        }
    }
    EXPECT_EQ(outside, std::vector<std::string>{});
    // The scan reads the addresses there are: the member service and the introductions.
    auto has = [&](const std::string& where) { return std::find(seen.begin(), seen.end(), where) != seen.end(); };
    EXPECT_TRUE(has("QOR_SOAPSERVER_ADDRESS.SOAP_ADDR: http://127.0.0.1:8089/services/TicketManage"));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                            [](const std::string& w) { return w.rfind("QOR_PRODUCT.CHINESEURL: ", 0) == 0; }));
}

}  // namespace
}  // namespace qor::platform
