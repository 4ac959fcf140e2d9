// Order handling's searches, records, seats, lookups and writes against a
// fresh demo database with orders of its own.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>

#include "Clock.h"
#include "EmbeddedServer.h"
#include "OperatorContext.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerSearch.h"
#include "PipeProxy.h"
#include "SPOrderHandler.h"
#include "Sqlite.h"
#include "TPDBPipe.h"
#include "TestFiles.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::Variant;
using platform::testing::TempDir;

// Every fixture test runs at this moment: the clock_ member makes Now and Today return it.
const DateTime kNow = EncodeDateTime(2026, 6, 15, 10, 0, 0);

// DateTime counts days, so 2.25 means two days and six hours before kNow.
DateTime DaysAgo(double days) { return DateTime{kNow.days - days}; }

// One fixture order. The fields after created default to a system-booked "SC01" order for customer
// 顾客 with two seats and no phone, e-mail or password.
struct Order {
    const char* code;
    const char* from;
    const char* status;
    const char* group;
    const char* user;
    DateTime created;
    const char* saleClass = "SC01";
    const char* booking = "Y";
    const char* name = "顾客";
    const char* tel = nullptr;
    const char* cell = nullptr;
    const char* email = nullptr;
    const char* password = nullptr;
    int seats = 2;
};

// A nullptr becomes a null Variant, so the column holds NULL rather than an empty text.
Variant Opt(const char* text) { return text ? Variant(text) : Variant(); }

// Codes are sorted and joined with spaces, so cases compare sets of codes whatever the listing
// order; an empty list gives "".
std::string Codes(const TodrHOrderInfoList& list) {
    std::vector<std::string> codes;
    for (int i = 0; i < list.Count(); ++i) codes.push_back(list[i].OrderCode);
    std::sort(codes.begin(), codes.end());
    std::string out;
    for (const std::string& c : codes) out += (out.empty() ? "" : " ") + c;
    return out;
}

// Throws instead of returning a reference into a list of the wrong size, and the message names
// what was found.
const TodrHOrderInfoRecord& Only(const TodrHOrderInfoList& list) {
    if (list.Count() != 1) throw std::runtime_error("expected one order, found: " + Codes(list));
    return list[0];
}

// Looks for the text in every string value, descending into nested data-set values such as detail
// packets.
bool PacketHolds(const DataPacket& packet, const std::string& part) {
    for (const auto& row : packet.rows)
        for (const Variant& v : row.values) {
            if (v.IsString() && v.GetString().find(part) != std::string::npos) return true;
            if (v.IsDataSet() && v.GetDataSet() && PacketHolds(*v.GetDataSet(), part)) return true;
        }
    return false;
}

// What the server answers to the last search's statement: every packet of the
// listing, its rows gathered into one.
DataPacket LastSearchPackets() {
    // Replays the provider's last master statement with its parameters and the discount detail
    // statement, so the test sees the rows the client actually received rather than the records
    // built from them.
    const TOrderSql& master = odrHOrderInfoDataProvider().LastMaster();
    DataPacket all;
    platform::TTPDBPipe(platform::ORB())
        .GetMasterDetailBatches(_odrHContext().AsString(), master.Sql, master.Params, OrderDiscountDetailSql(),
                                kOrderDiscountDetailName, 1, [&](DataPacket& part) {
                                    // Each part has the same fields; the rows of every part are
                                    // moved into the one packet.
                                    all.fields = part.fields;
                                    for (auto& row : part.rows) all.rows.push_back(std::move(row));
                                });
    return all;
}

class OrderSearchDb : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = dir_.File("qor.db");
        // Each test starts from its own copy of the demo database, so no test's writes reach
        // another.
        platform::testing::CopyDemoDatabase(file_);
        server_ = platform::EmbeddedServer::Open(file_);
        platform::SetServer(server_);
        // Adds sale class WEBQJ for P0000001, which the web orders below use.
        Exec("INSERT INTO QOR_SALECLASS (NODECODE, PRODUCTCODE, SALECLASSCODE, SORTCODE, CNAME) "
             "VALUES ('01', 'P0000001', 'WEBQJ', '00', '网上全价')");
        // C0000001 is a call-centre order in "N"; Z0000001 has no seats; the two O orders lie 361
        // and 360 days back, around the password search's limit; C0000002 is 2.25 days old, and
        // every other order is one day old.
        const Order orders[] = {
            {"W0000001", "3", "N", "TC001", "web", DaysAgo(1), "WEBQJ", "N", "张三丰", "02161234567", "13812345678",
             "a_b@x.cn", "PW1"},
            {"W0000002", "3", "U", "TC001", "web", DaysAgo(1), "WEBQJ", "N", "Li Lei", nullptr, "139", "axb@x.cn"},
            {"W0000003", "3", "R", "TC001", "web", DaysAgo(1), "WEBQJ", "N", "欧阳明月光"},
            {"C0000001", "2", "N", "BO001", "zhangw", DaysAgo(1)},
            {"C0000002", "2", "B", "BO001", "zhangw", DaysAgo(2.25), "SC01", "Y", "王小明", "021-61234567",
             "13900001111", "100%sure@x.cn"},
            {"C0000003", "2", "B", "BO001", "zhangw", DaysAgo(1), "SC01", "N"},
            {"C0000004", "2", "B", "BO002", "liuy", DaysAgo(1), "SC01", "Y", "顾客", nullptr, nullptr, "100xsure@x.cn"},
            {"C0000005", "2", "B", "DF001", "wangjg", DaysAgo(1)},
            {"C0000006", "2", "R", "TC001", "lina", DaysAgo(1)},
            {"C0000007", "2", "B", "TC001", "lina", DaysAgo(1)},
            {"O0000001", "2", "B", "BO001", "zhangw", IncDay(Today(), -361), "SC01", "Y", "顾客", nullptr, nullptr,
             nullptr, "PW1"},
            {"O0000002", "2", "B", "BO001", "zhangw", IncDay(Today(), -360), "SC01", "Y", "顾客", nullptr, nullptr,
             nullptr, "PW1"},
            {"Z0000001", "2", "B", "BO001", "zhangw", DaysAgo(1), "SC01", "Y", "顾客", nullptr, nullptr, nullptr,
             nullptr, 0},
        };
        for (const Order& o : orders) Add(o);
        // C0000002: a member-card order handled by lina, with a customer in full.
        Exec("UPDATE QOR_ORDER_SHOW SET PAYMODECODE = 'M', FETCHWAY = '2', INVOICEHEAD = '东方公司', CLIENTTYPE = '3', "
             "ORDERHANDLERUSER = 'lina', ORDERHANDLERTIME = ?, FAILTIME = ?, MEMBERCARDNO = '-1' "
             "WHERE ORDERCODE = 'C0000002'",
             {DaysAgo(1), IncDay(kNow, 3)});
        Exec("UPDATE QOR_ORDER_CLIENT_SHOW SET IDENTTYPEID = 2, IDENTCODE = 'E1234567', CADDRESS = '世纪大道1号', "
             "COMMENT = '下午送', SEX = 'M', CLIENTLEVEL = '2' WHERE ORDERCODE = 'C0000002'");
        // C0000002's second discount row has no seats, and C0000005 has two priced rows; the label
        // and description checks rest on these.
        Exec("INSERT INTO QOR_ORDER_DISCOUNT_SHOW (NODECODE, ORDERCODE, PRICELEVEL, SEATAMOUNT, DISCOUNT, PRICE, "
             "TICKETPRICE, TOTALPRICE) VALUES ('01', 'C0000002', 'A', 2, 100, 180, 180, 360), "
             "('01', 'C0000002', 'C', 0, 80, 120, 96, 0), ('01', 'C0000005', 'B', 1, 90, 150, 135, 135), "
             "('01', 'C0000005', 'D', 1, 80, 100, 80, 80)");
        // Binds the first two seats of row 1, floor 1, section H1 to C0000002 with status "A" and
        // level "A", so SeatsOnDemand has seats to load.
        Exec("UPDATE QOR_SEAT_SHOW SET ORDERCODE = 'C0000002', STATUS = 'A', PRICELEVEL = 'A' WHERE SEATCODE IN "
             "(SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = 'P0000001' AND SECTIONCODE = 'H1' "
             "AND FLOORNO = 1 AND ROWNO = 1 ORDER BY SEATNO LIMIT 2)");
        // wangjg is the default operator; a test that needs someone else calls LoginAs again.
        LoginAs("wangjg");
    }

    void TearDown() override {
        // The global is cleared before privileges_ is destroyed with the fixture, so no pointer to
        // it outlives the test.
        SPOrderHandler = nullptr;
        FinalizeOrderHandler();
        platform::SetServer(nullptr);
    }

    int Exec(const std::string& sql, const std::vector<Variant>& params = {}) {
        // Writes through the database file rather than through the server connection, so the
        // fixture's data needs no operator privileges.
        return platform::testing::WriteDirect(file_, sql, params);
    }

    void Add(const Order& o) {
        Exec("INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS, ORDERPASSWORD, "
             "RECEIVABLES, SEATCOUNT, SYSTEMBOOKING, CREATEGROUP, CREATEUSER, CREATETIME, SALECLASSCODE, ORDERFROM, "
             "CLIENTTYPE, PAYMODECODE, FETCHWAY) VALUES ('01', ?, 'P0000001', 'H1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
             "'3', 'X', '1')",
             {o.code, o.status, Opt(o.password), 180.0 * o.seats, o.seats, o.booking, o.group, o.user, o.created,
              o.saleClass, o.from});
        Exec("INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, CNAME, TEL, CELLPHONE, EMAIL) "
             "VALUES ('01', ?, 'P0000001', ?, ?, ?, ?)",
             {o.code, o.name, Opt(o.tel), Opt(o.cell), Opt(o.email)});
    }

    void LoginAs(const std::string& user) {
        // Logs in with the demo password, then rebuilds the context, the provider's context, the
        // privileges and login_ from that operator, in that order.
        const auto op = server_->Login(user, platform::testing::kDemoPassword);
        ASSERT_TRUE(op) << user;
        context_ = platform::BuildOperatorContext(*op, {}).AsString();
        SetOrderHandlerContext(context_);
        privileges_.InitialGetPrivileges(context_, "2");
        SPOrderHandler = &privileges_;
        // login_ must match the operator, so that BuildOrderSearchCondition scopes the groups as
        // that operator would.
        login_ = {op->userLevel, op->groupCode, op->subOwnerCode};
    }

    // The condition of a detailed search of the last month's orders of one source and status.
    TOrderHandlerSearchCondition Condition(const std::string& source, const std::string& status,
                                           const std::function<void(TOrderSearchFields&)>& change = {}) {
        TOrderSearchFields f;
        // The shown text follows the code: 网上订单 for "3", 呼叫中心订单 for anything else.
        f.OrderFromText = source == "3" ? "网上订单" : "呼叫中心订单";
        f.OrderFromCode = source;
        f.HasOrderFromItems = true;
        f.OrderStatusCode = status;
        // By default the window is the 30 days up to kNow; change may narrow it, widen it or drop
        // it.
        f.CreateTime = {false, DaysAgo(30), kNow};
        if (change) change(f);
        return BuildOrderSearchCondition(f, privileges_, login_);
    }
    std::unique_ptr<TodrHOrderInfoList> Search(const std::string& source, const std::string& status,
                                               const std::function<void(TOrderSearchFields&)>& change = {}) {
        return odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(Condition(source, status, change));
    }

    // The plan SQLite makes for a statement, one line per step.
    std::string Plan(const std::string& sql) {
        // A separate read-only connection with the server's functions registered, so statements
        // that call them prepare as they would on the server.
        platform::SqliteDatabase db(file_, SQLITE_OPEN_READONLY);
        platform::RegisterServerFunctions(db);
        platform::SqliteStatement stmt = db.Prepare("EXPLAIN QUERY PLAN " + sql);
        std::string plan;
        while (stmt.Step()) plan += std::string(stmt.ColumnText(3)) + "\n";
        return plan;
    }

    // Constructed with the fixture, before SetUp runs, so every Today() in SetUp already reads
    // kNow.
    ScopedClock clock_{kNow};
    TempDir dir_;
    std::string file_, context_;
    std::shared_ptr<platform::IServerConnection> server_;
    // Lives as long as the fixture; SPOrderHandler points at it from LoginAs until TearDown.
    platform::TSPOrderHandler privileges_;
    TOrderSearchLogin login_;
};

TEST_F(OrderSearchDb, ByCodeAndByPassword) {
    struct Case {
        bool byPassword;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {false, "C0000002", "C0000002"},
        {false, "W0000001", "W0000001"},    // a web order in "N" is listed
        {false, "C0000001", ""},            // a call-centre order in "N" never is
        {false, "Z0000001", ""},            // an order without seats
        {false, "C0000002' OR '1'='1", ""},
        {true, "PW1", "O0000002 W0000001"},  // created 360 days ago at the earliest
        {true, "PW1' OR '1'='1", ""},
        {true, "PW2", ""},
    };
    // Keys shaped like injections must match nothing, because both searches compare the key as a
    // value.
    for (const Case& c : cases) {
        auto& provider = odrHOrderInfoDataProvider();
        const auto found = c.byPassword ? provider.SearchOrderHandlerInfoExPS(c.key) : provider.SearchOrderHandlerInfoEx(c.key);
        EXPECT_EQ(Codes(*found), c.expected) << c.key;
    }
}

TEST_F(OrderSearchDb, NoPasswordReachesTheClient) {
    // Both PW1 orders inside the password window, O0000002 and W0000001, must come back with an
    // empty password.
    const auto found = odrHOrderInfoDataProvider().SearchOrderHandlerInfoExPS("PW1");
    ASSERT_EQ(found->Count(), 2);
    for (int i = 0; i < found->Count(); ++i) EXPECT_EQ((*found)[i].OrderPassword, "") << (*found)[i].OrderCode;
    const DataPacket packet = LastSearchPackets();
    ASSERT_EQ(packet.rows.size(), 2u);
    // The raw packet is checked as well, so a password dropped only while the records are built
    // would still fail here.
    EXPECT_FALSE(PacketHolds(packet, "PW1"));
    // The password is bound as a parameter, so it never appears in the statement text.
    EXPECT_EQ(odrHOrderInfoDataProvider().LastMasterSql().find("PW1"), std::string::npos);
}

// Every search the screen offers finds its orders through an index: none
// reads the orders or their customers from end to end.
TEST_F(OrderSearchDb, EverySearchUsesItsIndex) {
    // none keeps the default 30-day window; noWindow drops the window and picks two performances
    // instead.
    const auto none = [](TOrderSearchFields&) {};
    const auto noWindow = [](TOrderSearchFields& f) {
        f.CreateTime.Unlimited = true;
        f.ProductCodes = {"P0000001", "P0000002"};
    };
    // A password or a customer's key is compared on the server, which lists
    // the orders it found; the listing then reads them by their codes.
    const char* kByServersList = "SEARCH o USING PRIMARY KEY (ORDERCODE=?)";
    struct Case {
        const char* what;
        TOrderSql sql;
        const char* index;
    } cases[] = {
        {"by order code", OrderSearchByCodeSql("C0000002"), "SEARCH o USING PRIMARY KEY (ORDERCODE=?)"},
        {"by password", OrderSearchByPasswordSql("PW1"), kByServersList},
        {"a month of one source", OrderSearchByConditionSql(Condition("2", "", none)),
         "USING INDEX QOR_ORDER_SHOW_FROM_TIME_IDX"},
        {"a month of one source and status", OrderSearchByConditionSql(Condition("3", "N", none)),
         "USING INDEX QOR_ORDER_SHOW_SEARCH_IDX"},
        {"chosen performances", OrderSearchByConditionSql(Condition("2", "", noWindow)),
         "USING INDEX QOR_ORDER_SHOW_PRODUCT_FROM_IDX (PRODUCTCODE=? AND ORDERFROM=?)"},
        {"chosen performances with a status", OrderSearchByConditionSql(Condition("2", "B", noWindow)),
         "USING INDEX QOR_ORDER_SHOW_PRODUCT_FROM_IDX (PRODUCTCODE=? AND ORDERFROM=? AND ORDERSTATUS=?)"},
        {"chosen performances with a status in a month",
         OrderSearchByConditionSql(Condition("3", "A", [](TOrderSearchFields& f) { f.ProductCodes = {"P0000001"}; })),
         "USING INDEX QOR_ORDER_SHOW_PRODUCT_FROM_IDX (PRODUCTCODE=? AND ORDERFROM=? AND ORDERSTATUS=?)"},
        {"a week of handling time in a year of one status",
         OrderSearchByConditionSql(Condition("2", "A", [](TOrderSearchFields& f) {
             f.CreateTime = {false, DaysAgo(365), kNow};
             f.HandlerTime = {false, DaysAgo(7), kNow};
         })),
         "USING INDEX QOR_ORDER_SHOW_HANDLERTIME_IDX (ORDERHANDLERTIME>? AND ORDERHANDLERTIME<?)"},
        {"a week of handling time, no creation window",
         OrderSearchByConditionSql(Condition("3", "", [](TOrderSearchFields& f) {
             f.CreateTime.Unlimited = true;
             f.HandlerTime = {false, DaysAgo(7), kNow};
         })),
         "USING INDEX QOR_ORDER_SHOW_HANDLERTIME_IDX (ORDERHANDLERTIME>? AND ORDERHANDLERTIME<?)"},
        {"a year of handling time in a week of creation",
         OrderSearchByConditionSql(Condition("2", "A", [](TOrderSearchFields& f) {
             f.CreateTime = {false, DaysAgo(7), kNow};
             f.HandlerTime = {false, DaysAgo(365), kNow};
         })),
         "USING INDEX QOR_ORDER_SHOW_SEARCH_IDX (ORDERFROM=? AND ORDERSTATUS=? AND CREATETIME>? AND CREATETIME<?)"},
        {"a customer's name",
         OrderSearchByConditionSql(Condition("2", "B", [](TOrderSearchFields& f) { f.Name = "王小明"; })),
         kByServersList},
        {"a telephone",
         OrderSearchByConditionSql(Condition("2", "B", [](TOrderSearchFields& f) { f.Telephone = "021-61234567"; })),
         kByServersList},
        {"a cellphone",
         OrderSearchByConditionSql(Condition("3", "N", [](TOrderSearchFields& f) { f.CellPhone = "13812345678"; })),
         kByServersList},
        {"a certificate", OrderSearchByConditionSql(Condition("2", "B", [](TOrderSearchFields& f) {
             f.CertificateTypeCode = "02";
             f.CertificateNo = "E1234567";
         })),
         kByServersList},
        {"a member card", OrderSearchByConditionSql(Condition("2", "B", [&](TOrderSearchFields& f) {
             noWindow(f);
             f.MemberCardNo = "80000003";
         })),
         "USING INDEX QOR_ORDER_SHOW_MEMBERCARD_IDX"},
        {"an order's discount rows", {OrderDiscountDetailSql(), {}}, "USING "},
    };
    // The server's own look-ups behind that list, each through its index.
    const struct {
        const char* sql;
        const char* index;
    } lookups[] = {
        {"SELECT ORDERCODE FROM QOR_ORDER_SHOW WHERE NODECODE = ? AND ORDERPASSWORD = ?", "QOR_ORDER_SHOW_PASSWORD_IDX"},
        {"SELECT ORDERCODE FROM QOR_ORDER_CLIENT_SHOW WHERE NODECODE = ? AND CNAME = ?", "QOR_ORDER_CLIENT_SHOW_CNAME_IDX"},
        {"SELECT ORDERCODE FROM QOR_ORDER_CLIENT_SHOW WHERE NODECODE = ? AND TEL = ?", "QOR_ORDER_CLIENT_SHOW_TEL_IDX"},
        {"SELECT ORDERCODE FROM QOR_ORDER_CLIENT_SHOW WHERE NODECODE = ? AND CELLPHONE = ?",
         "QOR_ORDER_CLIENT_SHOW_CELLPHONE_IDX"},
        {"SELECT ORDERCODE FROM QOR_ORDER_CLIENT_SHOW WHERE NODECODE = ? AND IDENTCODE = ?",
         "QOR_ORDER_CLIENT_SHOW_IDENTCODE_IDX"},
    };
    // The server-side look-ups come first, each checked for its own index name in the plan.
    for (const auto& l : lookups) EXPECT_NE(Plan(l.sql).find(l.index), std::string::npos) << l.sql << ":\n" << Plan(l.sql);
    for (const Case& c : cases) {
        const std::string plan = Plan(c.sql.Sql);
        EXPECT_NE(plan.find(c.index), std::string::npos) << c.what << ":\n" << plan;
        // Besides naming its index, no plan may scan the order tables (aliases o and c) or any
        // QOR_ORDER table from end to end.
        for (const char* table : {"SCAN o", "SCAN c", "SCAN QOR_ORDER"})
            EXPECT_EQ(plan.find(table), std::string::npos) << c.what << ":\n" << plan;
    }
}

// A month of a big theatre's web orders: every search the screen offers
// lists it whole, nothing refused for its size.
TEST_F(OrderSearchDb, AHundredThousandOrdersAreListed) {
#ifdef __SANITIZE_ADDRESS__
    // The instrumented build walks the same road, part after part, on fewer rows.
    constexpr int kOrders = 20000;
#else
    constexpr int kOrders = 100000;
#endif
    // The recursive CTE yields i = 1..kOrders, so each insert below writes kOrders rows in one
    // statement, with codes L0000001 upward.
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                std::to_string(kOrders) + ") ";
    // Each generated order is a web order ("3") in status "N" created two days back, so it lies
    // inside the 30-day window.
    ASSERT_EQ(Exec("INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS, "
                   "RECEIVABLES, SEATCOUNT, SYSTEMBOOKING, CREATEGROUP, CREATETIME, SALECLASSCODE, ORDERFROM, "
                   "CLIENTTYPE, PAYMODECODE, FETCHWAY) " +
                       numbers +
                       "SELECT '01', printf('L%07d', i), 'P0000001', 'H1', 'N', 360, 2, 'N', 'TC001', ?, 'SC01', "
                       "'3', '3', 'W', '1' FROM n",
                   {DaysAgo(2)}),
              kOrders);
    ASSERT_EQ(Exec("INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, CNAME, CELLPHONE, EMAIL, "
                   "CADDRESS) " +
                   numbers +
                   "SELECT '01', printf('L%07d', i), 'P0000001', '网上顾客', printf('139%08d', i), "
                   "printf('c%d@example.com', i), '上海市浦东新区世纪大道1号' FROM n"),
              kOrders);
    ASSERT_EQ(Exec("INSERT INTO QOR_ORDER_DISCOUNT_SHOW (NODECODE, ORDERCODE, PRICELEVEL, SEATAMOUNT, DISCOUNT, "
                   "PRICE, TICKETPRICE, TOTALPRICE) " +
                   numbers + "SELECT '01', printf('L%07d', i), 'A', 2, 100, 180, 180, 360 FROM n"),
              kOrders);
    struct Case {
        const char* status;  // "" for none
        int expected;        // with the fixture's own web orders of the month
    } cases[] = {{"B", kOrders + 1}, {"", kOrders + 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::unique_ptr<TodrHOrderInfoList> found;
        // No exception also means that no limit refused the listing for its size.
        ASSERT_NO_THROW(found = Search("3", c.status));
        ASSERT_EQ(found->Count(), c.expected);
        int generated = 0;
        for (int i = 0; i < found->Count(); ++i) {
            const TodrHOrderInfoRecord& o = (*found)[i];
            // Fixture orders are skipped by their first letter; each generated order has one
            // discount row of two seats at 180 with discount 100.
            if (o.OrderCode[0] != 'L') continue;
            ++generated;
            // One FAIL on the first bad order, instead of an expectation per field, keeps a broken
            // listing from reporting once per order.
            if (o.Description != "180X2;" || o.CustomerName != "网上顾客" || o.SaleClassName != "普通票(100%)")
                FAIL() << o.OrderCode << ": " << o.Description << " " << o.CustomerName << " " << o.SaleClassName;
        }
        // Both cases must count exactly kOrders generated orders.
        EXPECT_EQ(generated, kOrders);
    }
}

TEST_F(OrderSearchDb, DetailedSearches) {
    struct Case {
        const char* name;
        const char* source;
        const char* status;
        std::function<void(TOrderSearchFields&)> change;
        const char* expected;
    };
    // The first case leaves out C0000001 ("N"), C0000003 (not system-booked), C0000006 ("R") and
    // both O orders, which lie outside the window.
    const Case cases[] = {
        {"call-centre orders the system booked", "2", "B", {}, "C0000002 C0000004 C0000005 C0000007"},
        {"paid call-centre orders", "2", "R", {}, "C0000006"},
        {"web 未处理 finds N", "3", "B", {}, "W0000001"},
        {"web 已取消 finds U", "3", "C", {}, "W0000002"},
        {"by name", "2", "B", [](TOrderSearchFields& f) { f.Name = "王小明"; }, "C0000002"},
        {"by cellphone", "2", "B", [](TOrderSearchFields& f) { f.CellPhone = "13900001111"; }, "C0000002"},
        {"by telephone", "2", "B", [](TOrderSearchFields& f) { f.Telephone = "021-61234567"; }, "C0000002"},
        {"by certificate", "2", "B",
         [](TOrderSearchFields& f) { f.CertificateTypeCode = "02", f.CertificateNo = "E1234567"; }, "C0000002"},
        {"by certificate, wrong type", "2", "B",
         [](TOrderSearchFields& f) { f.CertificateTypeCode = "01", f.CertificateNo = "E1234567"; }, ""},
        {"by performance", "2", "B", [](TOrderSearchFields& f) { f.ProductCodes = {"P0000002", "P0000001"}; },
         "C0000002 C0000004 C0000005 C0000007"},
        {"by another performance", "2", "B", [](TOrderSearchFields& f) { f.ProductCodes = {"P0000002"}; }, ""},
        {"a performance code is a value", "2", "B",
         [](TOrderSearchFields& f) { f.ProductCodes = {"P0000002') OR ('1'='1"}; }, ""},
        {"created within a day", "2", "B", [](TOrderSearchFields& f) { f.CreateTime = {false, DaysAgo(1), kNow}; },
         "C0000004 C0000005 C0000007"},
        {"handled yesterday", "2", "B",
         [](TOrderSearchFields& f) {
             // From and To are the same moment and still find C0000002, handled at exactly
             // DaysAgo(1).
             f.HandlerTime = {false, DaysAgo(1), DaysAgo(1)};
         },
         "C0000002"},
        {"expiring on the third day, to its last second", "2", "B",
         [](TOrderSearchFields& f) {
             // Both ends name the date of C0000002's FAILTIME, which falls at ten o'clock on that
             // day, and the order is found.
             f.ExpiryDate = {false, IncDay(kNow, 3), IncDay(kNow, 3)};
         },
         "C0000002"},
        {"expiring tomorrow", "2", "B",
         [](TOrderSearchFields& f) {
             f.ExpiryDate = {false, IncDay(kNow, 1), IncDay(kNow, 1)};
         },
         ""},
        {"e-mail containing a literal %", "2", "B", [](TOrderSearchFields& f) { f.EMail = "100%"; }, "C0000002"},
        {"e-mail containing a literal _", "3", "", [](TOrderSearchFields& f) { f.EMail = "a_b"; }, "W0000001"},
        {"e-mail containing a plain part", "2", "B", [](TOrderSearchFields& f) { f.EMail = "sure@"; },
         "C0000002 C0000004"},
        {"customer type", "2", "B", [](TOrderSearchFields& f) { f.CustomerTypeCode = "1"; }, ""},
        {"no source to choose", "2", "B", [](TOrderSearchFields& f) { f.HasOrderFromItems = false; }, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Codes(*Search(c.source, c.status, c.change)), c.expected) << c.name;
}

TEST_F(OrderSearchDb, WebOrdersShowTheirStatusByName) {
    // Each expectation is the stored web code followed by the table name of the searched code,
    // such as "N" with 未处理.
    const std::pair<const char*, const char*> cases[] = {{"B", "N未处理"}, {"C", "U已取消"}, {"R", "R已支付"}};
    for (const auto& [status, expected] : cases) {
        const auto found = Search("3", status);
        // Only throws unless the search found exactly one order.
        EXPECT_EQ(Only(*found).OrderStatus.Code + Only(*found).OrderStatus.Name, expected) << status;
    }
}

TEST_F(OrderSearchDb, GroupScope) {
    // liuy may, for this test, search call-centre orders of every group.
    Exec("INSERT INTO QOR_SYS_PRIVILEGE (NodeCode, ModuleCode, ObjectType, ObjectCode, PrivilegeName, IsValid) "
         "VALUES ('01', '2', 'U', 'liuy', 'CanSeachOtherGroupOrders', 'Y'), ('01', '2', 'U', 'liuy', 'CanViewOrders2', 'Y')");
    struct Case {
        const char* user;
        const char* source;
        int scope;
        const char* expected;
    };
    const Case cases[] = {
        {"wangjg", "2", 1, "C0000002 C0000004 C0000005 C0000007"},  // level A
        {"lina", "2", -1, "C0000002 C0000004 C0000007"},            // the groups of ticket centre TC001
        {"zhangw", "2", 0, "C0000002"},                             // his own group
        {"liuy", "2", 1, "C0000002 C0000004 C0000005 C0000007"},    // every group
        {"zhangw", "3", 0, "W0000001"},                             // web orders are nobody's group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // Each case logs in afresh, so privileges_ and login_ belong to that user.
        LoginAs(c.user);
        // Only the sign of CanSeachOtherGroupOrders is compared, not its value.
        EXPECT_EQ(privileges_.CanSeachOtherGroupOrders() > 0, c.scope > 0);
        EXPECT_EQ(privileges_.CanSeachOtherGroupOrders() < 0, c.scope < 0);
        EXPECT_EQ(Codes(*Search(c.source, "B")), c.expected);
    }
}

TEST_F(OrderSearchDb, WebCustomersAreMaskedOnTheServer) {
    struct Case {
        const char* code;
        const char* name;
        const char* tel;
        const char* cell;
    };
    const Case cases[] = {
        {"W0000001", "张**", "*******4567", "*******5678"},
        {"W0000002", "Li**", "", "*******"},
        {"W0000003", "", "", ""},  // a name too long for the mask shows none
        {"C0000002", "王小明", "021-61234567", "13900001111"},
    };
    for (const Case& c : cases) {
        const auto found = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(c.code);
        const TodrHOrderInfoRecord& o = Only(*found);
        EXPECT_EQ(o.CustomerName, c.name) << c.code;
        EXPECT_EQ(o.CustomerTel, c.tel) << c.code;
        EXPECT_EQ(o.CustomerCellPhone, c.cell) << c.code;
    }
    // The search uses the real name, not the mask, so the server must compare the unmasked value.
    Search("3", "B", [](TOrderSearchFields& f) { f.Name = "张三丰"; });
    const DataPacket packet = LastSearchPackets();
    ASSERT_EQ(packet.rows.size(), 1u);  // found by the stored name ...
    // Neither the rest of the name nor the hidden digits of either phone appear anywhere in what
    // the client received.
    for (const char* stored : {"三丰", "1234567", "12345678"})
        EXPECT_FALSE(PacketHolds(packet, stored)) << stored;  // ... which never leaves the server
}

TEST_F(OrderSearchDb, RecordsCarryEveryDerivedField) {
    // A group code is unique within its node only.
    Exec("INSERT INTO QOR_NODE (NodeCode, CName) VALUES ('02', '别处剧院')");
    // A second group with code TC001 in node 02; the names checked below must still be those of
    // node 01.
    Exec("INSERT INTO QOR_GROUP (NodeCode, GroupCode, CName, GroupType, OwnerCode) "
         "VALUES ('02', 'TC001', '别处票务中心', 'C', 'TC001')");
    const auto found = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("C0000002");
    const TodrHOrderInfoRecord& o = Only(*found);
    EXPECT_EQ(o.ProductName, "歌剧《茶花女》");
    EXPECT_EQ(o.PlaceName, "东方大剧院歌剧厅");
    EXPECT_EQ(o.SectionCode, "H1");
    EXPECT_EQ(o.SaleClassName, "普通票(100%)");
    EXPECT_EQ(o.Description, "180X2;");  // the row without seats is left out
    EXPECT_EQ(o.CreateUser, "zhangw");
    EXPECT_EQ(o.CreateUserName, "张伟");
    EXPECT_EQ(o.CreateGroupName, "大剧院售票处");
    EXPECT_EQ(o.GroupType + o.OwnerCode, "STC001");
    EXPECT_EQ(o.MemberCardNo, "");
    EXPECT_EQ(o.ContinuedTime, "2天6时");
    EXPECT_TRUE(o.IsPrintNote);  // member card, module "03"
    EXPECT_EQ(o.OrderStatus.Code + o.OrderStatus.Name, "B未处理");
    EXPECT_EQ(o.OrderFrom.Name, "呼叫中心订单");
    EXPECT_EQ(o.ShippingWay.Name, "送票上门");
    EXPECT_EQ(o.CustomerType.Name, "普通购票者");
    EXPECT_EQ(o.CertificateType.Code + o.CertificateType.Name, "02护照");
    EXPECT_EQ(o.CertificateType.ID, 2);
    EXPECT_EQ(o.IdentTypeID, 2);
    EXPECT_EQ(o.CertificateNo, "E1234567");
    EXPECT_EQ(o.ShippingAddress + o.ShippingComment + o.InvoiceHead, "世纪大道1号下午送东方公司");
    EXPECT_EQ(o.OrderHandlerUser + o.OrderHandlerUserName + o.OrderHandlerGroup, "lina李娜东方票务中心");
    EXPECT_EQ(o.OrderHandlerTime, DaysAgo(1));
    EXPECT_EQ(o.OrderTime, DaysAgo(2.25));
    EXPECT_EQ(o.SeatCount, 2);
    EXPECT_EQ(o.Receivables, 360);
    EXPECT_EQ(o.Sex + o.ClientLevel + o.IsPrint + o.IsGift, "M2NN");
    EXPECT_EQ(o.ProductOwnerGroup, "TC001");
    EXPECT_FALSE(o.SeatsLoaded());

    const auto two = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("C0000005");
    // The label takes the percentage of the first discount row, 90 of the rows at 90 and 80; the
    // description lists each row's price and seat count.
    EXPECT_EQ(Only(*two).SaleClassName, "普通票(90%)");
    EXPECT_EQ(Only(*two).Description, "150X1;100X1;");
    const auto none = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("C0000004");
    // With no discount rows, the percentage and the description are both empty.
    EXPECT_EQ(Only(*none).SaleClassName, "普通票(%)");
    EXPECT_EQ(Only(*none).Description, "");
    EXPECT_FALSE(Only(*none).IsPrintNote);  // cash
    const auto web = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("W0000003");
    // A web order shows its creating group in brackets in place of a user.
    EXPECT_EQ(Only(*web).CreateUser, "(TC001)网上售票");
    EXPECT_EQ(Only(*web).OrderStatus.Name, "已支付");
    EXPECT_EQ(Only(*web).OrderFrom.Name, "网上订单");
}

TEST_F(OrderSearchDb, SeatsOnDemand) {
    // The expected lines come straight from the database, ordered by Y and then X, the order the
    // hint lists them in.
    const DataPacket expected = server_->GetData(
        context_,
        "SELECT f.NAME AS FloorName, r.NAME AS RowName, s.SEATNO FROM QOR_SEAT_SHOW s "
        "JOIN QOR_FLOOR_SHOW f ON f.PRODUCTCODE = s.PRODUCTCODE AND f.SECTIONCODE = s.SECTIONCODE AND f.FLOORNO = s.FLOORNO "
        "JOIN QOR_ROW_SHOW r ON r.PRODUCTCODE = s.PRODUCTCODE AND r.SECTIONCODE = s.SECTIONCODE "
        "AND r.FLOORNO = s.FLOORNO AND r.ROWNO = s.ROWNO WHERE s.ORDERCODE = 'C0000002' ORDER BY s.Y, s.X",
        {});
    ASSERT_EQ(expected.rows.size(), 2u);
    std::string lines;
    for (const auto& row : expected.rows)
        lines += "\r\n池座 " + row.values[0].GetString() + " " + row.values[1].GetString() + " " +
                 std::to_string(row.values[2].GetInt()) + " A级";

    auto found = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("C0000002");
    TodrHOrderInfoRecord& o = (*found)[0];
    // The search leaves the seats unloaded; the first GetSeats below queries them.
    ASSERT_FALSE(o.SeatsLoaded());
    const TodrHSeatInfoList& seats = o.GetSeats();
    ASSERT_EQ(seats.Count(), 2);
    EXPECT_EQ(seats[0].Price, 180);
    EXPECT_EQ(seats[0].Discount, 100);
    EXPECT_EQ(seats[0].TotalPrice, 360);
    EXPECT_EQ(seats[0].SeatAmount, 2);
    EXPECT_EQ(seats[0].Status + seats[0].OrderCode + seats[0].SectionName, "AC0000002池座");
    EXPECT_EQ(OrderSeatHint(o), "订单号'C0000002', 座位信息如下：\r\n－－－－－－－－－－－－－－－－－" + lines);

    // Kept until reloaded.
    const std::string kept = seats[0].SeatCode, freed = seats[1].SeatCode;
    // Frees one seat directly in the database; the cached list must not change until ReloadSeats.
    Exec("UPDATE QOR_SEAT_SHOW SET ORDERCODE = NULL, STATUS = 'F' WHERE SEATCODE = ?", {freed});
    EXPECT_EQ(o.GetSeats().Count(), 2);
    EXPECT_EQ(o.ReloadSeats().Count(), 1);
    // The kept seat is now first and the only one.
    EXPECT_EQ(o.GetSeats().Find(kept), 0);
    EXPECT_EQ(o.GetSeats().Find(freed), -1);
}

TEST_F(OrderSearchDb, CustomerUpdateWritesBoth) {
    LoginAs("zhangw");  // the order's creator: lina may not edit another's call-centre order
    // Arguments: order, name, address, telephone, cellphone, certificate number, comment, invoice
    // head, shipping way "1" and certificate type 1, as the read-back below confirms.
    EXPECT_TRUE(UpdateCustomerClientInfo("C0000002", "王大明", "中山路6号", "021-1", "13700000000", "G7654321",
                                         "上午送", "申城公司", "1", 1));
    // Reading the order back through the search proves that both its order row and its client row
    // were written.
    const auto found = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("C0000002");
    const TodrHOrderInfoRecord& o = Only(*found);
    EXPECT_EQ(o.CustomerName + "|" + o.ShippingAddress + "|" + o.CustomerTel + "|" + o.CustomerCellPhone + "|" +
                  o.CertificateNo + "|" + o.ShippingComment + "|" + o.InvoiceHead + "|" + o.ShippingWay.Code,
              "王大明|中山路6号|021-1|13700000000|G7654321|上午送|申城公司|1");
    EXPECT_EQ(o.CertificateType.Name, "身份证");
    EXPECT_EQ(o.IdentTypeID, 1);
}

TEST_F(OrderSearchDb, PayModesPerSource) {
    // Removes pay mode W from module "02" only, so source "2" loses it and source "3" keeps it.
    Exec("DELETE FROM QOR_PAYMODE_DISPLAY WHERE PayModeCode = 'W' AND ACTIONMODULE = '02'");
    const auto codes = [](const std::vector<TPayModeItem>& modes) {
        std::string out;
        for (const TPayModeItem& m : modes) out += m.Code;
        return out;
    };
    auto& provider = odrHDataProvider();
    EXPECT_EQ(codes(provider.GetPayModes("2")), "XMGZ");
    EXPECT_EQ(codes(provider.GetPayModes("3")), "XMGWZ");
    // Box-office bookings take the rows without an action module.
    EXPECT_EQ(codes(provider.GetPayModes("1")), "XMGWZ");
    EXPECT_EQ(codes(provider.GetPayModes("9")), "XMGWZ");
    EXPECT_EQ(gGovernmentSubsidyName, "政府补贴");
    EXPECT_EQ(GetPayModeDisplayName("3", "W"), "微信支付");
    EXPECT_EQ(GetPayModeDisplayName("2", "W"), "");
    const auto modes = provider.GetPayModes("3");
    EXPECT_EQ(TodrHDataProvider::GetFeeMemberPayModes(modes), 1);
    // Z sits at position 4 of "XMGWZ"; a code not in the list gives 0.
    EXPECT_EQ(TodrHDataProvider::GetCurrentPayModes("Z", modes), 4);
    EXPECT_EQ(TodrHDataProvider::GetCurrentPayModes("Q", modes), 0);
    // Only member card "M" under module "03" needs the note.
    EXPECT_TRUE(provider.NeedPrintNote("", "03", "M"));
    EXPECT_FALSE(provider.NeedPrintNote("", "03", "X"));
    EXPECT_FALSE(provider.NeedPrintNote("", "09", "M"));
}

TEST_F(OrderSearchDb, Lookups) {
    auto& provider = odrHDataProvider();
    std::string companies;
    for (const TCreditCompanyItem& c : provider.GetCreditCompanyList()) companies += c.Code + c.Name + ";";
    EXPECT_EQ(companies, "CC001东方文化传媒有限公司;CC002浦江旅行社;");  // valid ones of the login owner

    const auto& types = provider.GetCertificateTypes();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types[0].Code + types[0].Name, "01身份证");
    // An unknown certificate code gives -1.
    EXPECT_EQ(GetCertificateID("04"), 4);
    EXPECT_EQ(GetCertificateID("99"), -1);

    const auto places = provider.GetPlaceDataSource();
    EXPECT_TRUE(places->Locate("PLACECODE", Variant("TY001")));
    EXPECT_EQ(places->FieldByName("CNAME").AsString(), "东方体育馆");

    const auto classes = provider.GetProductClass();
    ASSERT_GE(classes.size(), 2u);
    // The product class list starts with an empty item.
    EXPECT_EQ(classes[0].Code + classes[0].Name, "");
    EXPECT_EQ(classes[1].Code + classes[1].Name, "0001歌剧");

    struct Case {
        const char *place, *productClass, *name, *expected;
    };
    const Case cases[] = {
        {"", "", "", "P0000001 P0000002 P0000003 P0000004 P0000005 P0000006 P0000008 P0000009"},  // on sale only
        {"TY001", "", "", "P0000009"},
        {"", "0004", "", "P0000004 P0000005"},
        {"", "", "雷雨", "P0000004 P0000005"},
        {"", "", "%", ""},
    };
    for (const Case& c : cases) {
        provider.SearchProduct(c.place, c.productClass, EncodeDateTime(2000, 1, 1), EncodeDateTime(2100, 1, 1), c.name);
        std::vector<std::string> codes;
        auto& ds = provider.ProductDataSet();
        for (ds.First(); !ds.Eof(); ds.Next()) codes.push_back(ds.FieldByName("PRODUCTCODE").AsString());
        std::sort(codes.begin(), codes.end());
        std::string out;
        for (const std::string& code : codes) out += (out.empty() ? "" : " ") + code;
        EXPECT_EQ(out, c.expected) << c.place << c.productClass << c.name;
    }
    provider.SearchProduct("", "", EncodeDateTime(2000, 1, 1), EncodeDateTime(2000, 1, 2), "");
    // A date range that holds no performance leaves the data set empty.
    EXPECT_TRUE(provider.ProductDataSet().IsEmpty());
}

TEST_F(OrderSearchDb, Switches) {
    auto& orders = odrHOrderInfoDataProvider();
    EXPECT_EQ(orders.IsOrderVaildDay(), "Y");
    EXPECT_EQ(orders.GetSysInfo(), "Y");
    EXPECT_TRUE(odrHDataProvider().NeedPostPurchaInfo());
    // Once the ORDER_VALID_DAY row is gone its switch reads "N", and a lower-case "y" also reads
    // as off.
    Exec("DELETE FROM QOR_SYSINFO_SHOW WHERE CUSTOMMODULE = 'ORDER_VALID_DAY'");
    Exec("UPDATE QOR_SYSINFO_SHOW SET ISVALID = 'y' WHERE CUSTOMMODULE IN ('CONTROLOUTPRINTKIND', 'POSTMEMBERPURCHAINFO')");
    EXPECT_EQ(orders.IsOrderVaildDay(), "N");
    EXPECT_EQ(orders.GetSysInfo(), "N");
    EXPECT_FALSE(odrHDataProvider().NeedPostPurchaInfo());
}

TEST_F(OrderSearchDb, AnotherOperatorReadsTheTablesAgain) {
    auto& provider = odrHDataProvider();
    ASSERT_EQ(provider.GetPayModes("2").size(), 5u);
    Exec("DELETE FROM QOR_PAYMODE_DISPLAY WHERE PayModeCode = 'G'");
    // Setting the same context returns false and keeps the cached pay modes: still five, although
    // a row was deleted.
    EXPECT_FALSE(SetOrderHandlerContext(context_));  // the same operator keeps them
    EXPECT_EQ(provider.GetPayModes("2").size(), 5u);
    LoginAs("lina");
    // A different operator's context makes the provider read the tables again, so the deletion
    // shows.
    EXPECT_EQ(provider.GetPayModes("2").size(), 4u);
}

// Without statistics (a real database has none) the plan must still start
// from the selective key: the customer's cellphone when one is given, else
// the source, status and creation window every detailed search names.
TEST_F(OrderSearchDb, SearchesStartFromTheirSelectiveIndex) {
    const auto firstStep = [&](const TOrderSql& search) {
        platform::SqliteDatabase db(file_, SQLITE_OPEN_READONLY);
        platform::RegisterServerFunctions(db);
        auto plan = db.Prepare("EXPLAIN QUERY PLAN " + search.Sql);
        // Unlike Plan, this binds the statement's parameters before asking for the plan, and it
        // reads only the first step.
        plan.BindAll(search.Params);
        return plan.Step() ? std::string(plan.ColumnText(3)) : std::string();
    };
    TOrderHandlerSearchCondition c;
    c.OrderFrom = "2", c.NoOrderFrom = false, c.OrderStatus = "B", c.NoStatus = false;
    c.CreateTimeFrom = DaysAgo(30), c.CreateTimeTo = kNow, c.NoCreateTime = false;
    c.LoginUserLevel = "A";
    EXPECT_NE(firstStep(OrderSearchByConditionSql(c)).find("QOR_ORDER_SHOW_SEARCH_IDX"), std::string::npos);
    // With a cellphone added, the first step must move to the orders' primary key.
    c.CellPhone = "13900001111", c.NoCellPhone = false;
    // The server finds the phone's orders (by the phone's index); the search starts from their codes.
    EXPECT_NE(firstStep(OrderSearchByConditionSql(c)).find("USING PRIMARY KEY (ORDERCODE=?)"), std::string::npos);
    EXPECT_NE(firstStep(OrderSearchByCodeSql("C0000002")).find("USING PRIMARY KEY (ORDERCODE=?)"), std::string::npos);
}

// The demo database's own orders, as a clerk finds them on the real clock.
TEST(OrderSearchDemo, TheDemoOrdersOfEverySourceAreFound) {
    // No ScopedClock here: the window is the 31 days before the real Now.
    TempDir dir;
    const std::string file = dir.File("qor.db");
    platform::testing::CopyDemoDatabase(file);
    auto server = platform::EmbeddedServer::Open(file);
    platform::SetServer(server);
    const auto op = server->Login("wangjg", platform::testing::kDemoPassword);
    ASSERT_TRUE(op);
    const std::string context = platform::BuildOperatorContext(*op, {}).AsString();
    SetOrderHandlerContext(context);
    platform::TSPOrderHandler privileges;
    privileges.InitialGetPrivileges(context, "2");
    SPOrderHandler = &privileges;
    const auto detailed = [&](const char* source, const char* status) {
        TOrderSearchFields f;
        f.OrderFromText = "x", f.OrderFromCode = source, f.HasOrderFromItems = true, f.OrderStatusCode = status;
        f.CreateTime = {false, IncDay(Now(), -31), Now()};
        return Codes(*odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(
            BuildOrderSearchCondition(f, privileges, {op->userLevel, op->groupCode, op->subOwnerCode})));
    };
    // The report sales add 01000016-18 and 01000010, 01000015.
    EXPECT_EQ(detailed("2", "B"), "01000006 01000007 01000008 01000009 01000016 01000017 01000018");
    EXPECT_EQ(detailed("2", "R"), "0100000A 0100000S 01000010 01000015");
    EXPECT_EQ(detailed("3", "B"), "0100000G 0100000H 0100000J 0100000T");  // stored as "N"
    EXPECT_EQ(detailed("3", "C"), "0100000P");                     // "U"; the other is older than the window
    // A box-office booking is found by its password.
    const auto booking = odrHOrderInfoDataProvider().SearchOrderHandlerInfoExPS("402881736514");
    EXPECT_EQ(Codes(*booking), "01000001");
    // The web channel's customer is masked before the row leaves the server.
    const auto web = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("0100000H");
    ASSERT_EQ(web->Count(), 1);
    EXPECT_EQ((*web)[0].CustomerName, "欧**");
    EXPECT_EQ((*web)[0].CustomerCellPhone, "*******5678");
    // The same cleanup as the fixture's TearDown, done by hand because this test has no fixture.
    SPOrderHandler = nullptr;
    FinalizeOrderHandler();
    platform::SetServer(nullptr);
}

}  // namespace
}  // namespace qor
