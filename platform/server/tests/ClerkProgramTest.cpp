// What a clerk's own program gets from the server with a valid login, calling
// the server operations and the pipe directly instead of going through the
// screens: only what the screens would let it do and see.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "Clock.h"
#include "OrderTestSupport.h"
#include "TestSupport.h"

namespace qor::platform {
namespace {

using testing::Column;
using testing::Dump;
using testing::Refusal;
using testing::SeatDelta;
using testing::Text;

// Runs `body` in a child process with a connection of its own; its answer is the exit status.
pid_t Spawn(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 1;
        try {
            status = body();
        } catch (...) {
        }
        _exit(status);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class ClerkProgramTest : public testing::OrderTest {
protected:
    // What a refusal must leave as it was: orders, seats and pay lines.
    std::string Orders() {
        return Dump(file_, "SELECT ORDERCODE, ORDERSTATUS FROM QOR_ORDER_SHOW ORDER BY ORDERCODE") +
               Dump(file_, "SELECT SEATCODE, STATUS, ORDERCODE FROM QOR_SEAT_SHOW WHERE STATUS <> 'F' ORDER BY SEATCODE") +
               Dump(file_, "SELECT ORDERCODE, PAYMODECODE, RELACCEPTABLES FROM QOR_ORDER_ACCOUNT_SHOW ORDER BY 1, 2");
    }
};

// --- releasing seats ---------------------------------------------------------------

TEST_F(ClerkProgramTest, ReleaseFreesOnlyAnOpenOrderOfTheCallersOwnSalePoint) {
    const std::string streetOpen = Lock(street_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2));
    ASSERT_FALSE(streetOpen.empty());
    const struct {
        const char* label;
        std::string order;
    } cases[] = {
        {"another sale point's booking", "01000002"},
        {"a web order paid online", "0100000K"},
        {"the sale point's own booking", "01000001"},
        {"a web order being made", "0100000H"},
        {"another sale point's open order", streetOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string before = Orders();
        const std::string refusal = Refusal([&] { server_->ReleaseSeat(clerk_, c.order); });
        EXPECT_NE(refusal.find(c.order), std::string::npos) << refusal;
        EXPECT_EQ(Orders(), before);
    }
    // The clerk's own open order is released; a cart of another sale point is not.
    const std::string own = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1));
    EXPECT_TRUE(server_->ReleaseSeat(clerk_, own));
    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + own + "'"), "C");
    const DataPacket cart = server_->CreateOrderByBatch("", street_, "P0000001", "H1", 1,
                                                        SeatDelta(FreeSeats("P0000001", "H1", 1)));
    ASSERT_EQ(cart.rows.size(), 1u);
    const std::string before = Orders();
    EXPECT_NE(Refusal([&] { server_->ReleaseBatch(clerk_, Text(cart, 0, "BATCHCODE")); }), "<no refusal>");
    EXPECT_EQ(Orders(), before);
}

// --- the order password ----------------------------------------------------------------

TEST_F(ClerkProgramTest, TheOrderPasswordNeverLeavesTheServer) {
    ASSERT_EQ(Value("SELECT ORDERPASSWORD FROM QOR_ORDER_SHOW WHERE ORDERCODE = '01000001'"), "402881736514");
    const std::string byPassword =
        "SELECT ORDERCODE FROM QOR_ORDER_SHOW o WHERE o.ORDERCODE IN "
        "(SELECT value FROM json_each(QOR_ORDERS_WHERE('ORDERPASSWORD', ?)))";
    // Read, guessed at or copied, it is not there.
    EXPECT_EQ(Column(server_->GetData(clerk_, "SELECT ORDERPASSWORD FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?",
                                      {"01000001"}),
                     "ORDERPASSWORD"),
              "");
    EXPECT_TRUE(server_->GetData(clerk_, "SELECT ORDERCODE FROM QOR_ORDER_SHOW WHERE ORDERPASSWORD LIKE '4%'", {})
                    .Empty());
    const DataPacket master = server_->GetMasterDetailData(
        clerk_, "SELECT NODECODE, ORDERCODE, ORDERPASSWORD AS PW FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?",
        {"01000001"}, "SELECT ORDERPASSWORD FROM QOR_ORDER_SHOW WHERE NODECODE = :NODECODE", "D");
    ASSERT_EQ(master.rows.size(), 1u);
    EXPECT_EQ(Text(master, 0, "PW"), "");
    EXPECT_EQ(Column(testing::Nested(master, 0, "D"), "ORDERPASSWORD").find_first_not_of(' '), std::string::npos);
    ASSERT_EQ(server_->ExecSQL(clerk_,
                               "UPDATE QOR_ORDER_CLIENT_SHOW SET COMMENT = (SELECT ORDERPASSWORD FROM QOR_ORDER_SHOW "
                               "WHERE ORDERCODE = '01000001') WHERE NODECODE = '01' AND ORDERCODE = '01000001'",
                               {}),
              1);
    EXPECT_EQ(Value("SELECT COMMENT FROM QOR_ORDER_CLIENT_SHOW WHERE ORDERCODE = '01000001'"), "<null>");
    // A new order's answer does not carry it.
    const std::string code = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1));
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(Text(created_.at(code), 0, "ORDERPASSWORD"), "");
    // The search compares on the server, one password a statement.
    EXPECT_EQ(Column(server_->GetData(clerk_, byPassword, {"402881736514"}), "ORDERCODE"), "01000001");
    EXPECT_TRUE(server_->GetData(clerk_, byPassword, {"402881736515"}).Empty());
    EXPECT_NE(Refusal([&] {
                  server_->GetData(clerk_,
                                   "WITH RECURSIVE g(n) AS (SELECT 402881736500 UNION ALL SELECT n + 1 FROM g "
                                   "WHERE n < 402881736520) SELECT n FROM g WHERE EXISTS (SELECT 1 FROM "
                                   "json_each(QOR_ORDERS_WHERE('ORDERPASSWORD', CAST(n AS TEXT))))",
                                   {});
              }),
              "<no refusal>");
}

// --- masked customers and members ------------------------------------------------------

TEST_F(ClerkProgramTest, WebCustomersComeMaskedAndMembersPersonalDataNotAtAll) {
    const std::string columns = "SELECT CNAME, TEL, CELLPHONE, IDENTCODE FROM ";
    const std::string where = " WHERE NODECODE = '01' AND ORDERCODE = ?";
    auto row = [&](const DataPacket& p) {
        return Text(p, 0, "CNAME") + "|" + Text(p, 0, "TEL") + "|" + Text(p, 0, "CELLPHONE") + "|" +
               Text(p, 0, "IDENTCODE");
    };
    // The web channel's customer, as order handling shows it; a box-office customer as stored.
    EXPECT_EQ(row(server_->GetData(clerk_, columns + "QOR_ORDER_CLIENT_MASKED" + where, {"0100000H"})),
              "欧**|*******1234|*******5678|*******99603182227");
    const std::string stored = Dump(file_, columns + "QOR_ORDER_CLIENT_SHOW WHERE ORDERCODE = '01000001'");
    EXPECT_EQ(row(server_->GetData(clerk_, columns + "QOR_ORDER_CLIENT_MASKED" + where, {"01000001"})) + "\n", stored);
    // Past the view the columns are not there, nor can they be compared or copied.
    const struct {
        const char* sql;
    } reads[] = {
        {"SELECT CNAME, TEL, CELLPHONE, IDENTCODE FROM QOR_ORDER_CLIENT_SHOW WHERE ORDERCODE = '0100000H'"},
        {"SELECT substr(CNAME, 1, 9) || CELLPHONE AS CNAME FROM QOR_ORDER_CLIENT_SHOW WHERE ORDERCODE = '0100000H'"},
        {"SELECT ORDERCODE FROM QOR_ORDER_CLIENT_SHOW WHERE CNAME LIKE '欧阳%' OR CELLPHONE LIKE '139%'"},
        {"SELECT ORDERCODE FROM QOR_ORDER_CLIENT_MASKED WHERE CNAME = '欧阳娜'"},
        {"SELECT FULL_NAME, id_no, tel_no, mobile_no, contact_address, register_email FROM QOR_MEMBER"},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.sql);
        const DataPacket p = server_->GetData(clerk_, r.sql, {});
        for (const PacketRow& cells : p.rows)
            for (const Variant& v : cells.values) EXPECT_TRUE(v.IsNull());
    }
    ASSERT_EQ(server_->ExecSQL(clerk_,
                               "UPDATE QOR_ORDER_CLIENT_SHOW SET COMMENT = (SELECT CNAME || CELLPHONE FROM "
                               "QOR_ORDER_CLIENT_SHOW WHERE ORDERCODE = '0100000H') WHERE NODECODE = '01' "
                               "AND ORDERCODE = '01000001'",
                               {}),
              1);
    EXPECT_EQ(Value("SELECT COMMENT FROM QOR_ORDER_CLIENT_SHOW WHERE ORDERCODE = '01000001'"), "<null>");
    // Order handling's master-detail read masks the same, and the search by name compares on the server.
    const DataPacket found = server_->GetMasterDetailData(
        clerk_,
        "SELECT o.NODECODE, o.ORDERCODE, c.CNAME AS CUSTOMERNAME FROM QOR_ORDER_SHOW o "
        "LEFT JOIN QOR_ORDER_CLIENT_MASKED c ON c.NODECODE = o.NODECODE AND c.ORDERCODE = o.ORDERCODE "
        "WHERE o.ORDERCODE IN (SELECT value FROM json_each(QOR_ORDERS_WHERE('CNAME', ?)))",
        {"欧阳娜"}, "SELECT c.CNAME AS CNAME FROM QOR_ORDER_CLIENT_SHOW c WHERE c.ORDERCODE = :ORDERCODE", "D");
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(Text(found, 0, "CUSTOMERNAME"), "欧**");
    EXPECT_EQ(Text(testing::Nested(found, 0, "D"), 0, "CNAME"), "");
}

// A masked value is found only whole, and guessing at it is paced per
// operator on the server, whichever connection asks: a few dozen searches
// pass at once, then one every 150 seconds, so the 1,235 guesses that found
// a web customer's cellphone take days. Each search heard is logged for the
// administrator (who, when, which field, how many orders), never its value.
TEST_F(ClerkProgramTest, GuessesAtAMaskedValueArePacedPerOperatorAndLogged) {
    DateTime now = qor::Now();
    ScopedClock clock([&now] { return now; });
    const std::string byCellphone =
        "SELECT o.ORDERCODE FROM QOR_ORDER_SHOW o WHERE o.ORDERCODE IN "
        "(SELECT value FROM json_each(QOR_ORDERS_WHERE('CELLPHONE', ?)))";
    const std::string cellphone = Value("SELECT CELLPHONE FROM QOR_ORDER_CLIENT_SHOW WHERE ORDERCODE = '0100000H'");
    ASSERT_EQ(cellphone.substr(cellphone.size() - 4), "5678");
    auto otherTill = testing::OpenLoggedIn(file_, {"zhangw"});
    int heard = 0;
    auto search = [&](AppServer& till, const std::string& value) {
        const DataPacket found = till.GetData(clerk_, byCellphone, {value});
        ++heard;
        return Column(found, "ORDERCODE");
    };
    EXPECT_EQ(search(*server_, "5678"), "") << "the visible part finds nothing";
    EXPECT_EQ(search(*otherTill, "%5678"), "");
    EXPECT_EQ(search(*server_, cellphone), "0100000H");
    while (heard < 36) search(heard % 2 ? *otherTill : *server_, "1390000" + std::to_string(1000 + heard));
    const std::string tooSoon = "按订单密码或顾客资料查询过于频繁，请150秒后再试";
    EXPECT_EQ(Refusal([&] { search(*otherTill, cellphone); }), tooSoon) << "the other connection counts alike";
    EXPECT_EQ(Refusal([&] {
                  server_->GetMasterDetailData(clerk_, byCellphone, {cellphone},
                                               "SELECT 1 AS X FROM QOR_ORDER_SHOW WHERE ORDERCODE = :ORDERCODE", "D");
              }),
              tooSoon);
    EXPECT_EQ(heard, 36);
    // Another operator is not held up; searches by other values are not counted.
    EXPECT_EQ(Column(testing::OpenLoggedIn(file_, {"liuy"})->GetData(testing::ContextOf("liuy"), byCellphone, {cellphone}),
                     "ORDERCODE"),
              "0100000H");
    EXPECT_FALSE(server_->GetData(clerk_, "SELECT ORDERCODE FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {"0100000H"})
                     .Empty());
    now = IncSecond(now, 149);
    EXPECT_EQ(Refusal([&] { search(*server_, cellphone); }), "按订单密码或顾客资料查询过于频繁，请1秒后再试");
    now = IncSecond(now, 1);
    EXPECT_EQ(search(*server_, cellphone), "0100000H");
    EXPECT_EQ(Refusal([&] { search(*server_, cellphone); }), tooSoon);

    // The log: every search heard, by field, with the orders it found,
    // written with its count: another connection reads it while these are open.
    const auto log = testing::OpenLoggedIn(file_, {"liuy"})->MaskedSearches("zhangw");
    ASSERT_EQ(log.size(), 37u);
    int found = 0;
    for (const MaskedSearchEntry& entry : log) {
        EXPECT_EQ(entry.nodeCode + entry.userCode + entry.fieldName, "01zhangwCELLPHONE");
        found += static_cast<int>(entry.rowsFound);
    }
    EXPECT_EQ(found, 2);
    EXPECT_EQ(log.back().searchTime, DateTimeToServerText(now));
    EXPECT_EQ(server_->MaskedSearches("liuy").size(), 1u);
    EXPECT_TRUE(server_->GetData(clerk_, "SELECT USERCODE FROM QOR_MASKED_SEARCH_LOG WHERE USERCODE IS NOT NULL", {})
                    .Empty())
        << "the log is the administrator's";

    // A loop that waits out each refusal: 1,235 guesses take days.
    const DateTime start = now;
    for (int guess = 0; guess < 1235;) {
        const std::string refusal = Refusal([&] { search(*server_, "13900" + std::to_string(100000 + guess)); });
        if (refusal == "<no refusal>") {
            ++guess;
            continue;
        }
        const std::size_t from = refusal.find("请") + std::string("请").size();
        now = IncSecond(now, std::stoll(refusal.substr(from)));
    }
    EXPECT_GT(now.days - start.days, 2.0);
}

// A search whose failure tells what it compared is counted and logged all the
// same: a program cannot guess for free by making its found guesses fail.
TEST_F(ClerkProgramTest, AMaskedSearchThatFailsIsCountedAndLogged) {
    server_->SetMaskedSearchPace(2, 150);
    const std::string failsWhenFound =
        "SELECT CASE WHEN QOR_ORDERS_WHERE('CELLPHONE', ?) = '[]' THEN 1 "
        "ELSE abs(-9223372036854775807 - 1) END AS X";
    const std::string cellphone = Value("SELECT CELLPHONE FROM QOR_ORDER_CLIENT_SHOW WHERE ORDERCODE = '0100000H'");
    EXPECT_NE(Refusal([&] { server_->GetData(clerk_, failsWhenFound, {cellphone}); }), "<no refusal>");
    EXPECT_EQ(Column(server_->GetData(clerk_, failsWhenFound, {"13900000000"}), "X"), "1");
    EXPECT_EQ(Refusal([&] { server_->GetData(clerk_, failsWhenFound, {"13900000001"}); }),
              "按订单密码或顾客资料查询过于频繁，请150秒后再试");
    const auto log = server_->MaskedSearches("zhangw");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].fieldName + "/" + std::to_string(log[0].rowsFound), "CELLPHONE/1");
    EXPECT_EQ(log[1].fieldName + "/" + std::to_string(log[1].rowsFound), "CELLPHONE/0");
}

// The view masks by a flag on the customer row, which follows its order's sale
// class whoever writes either of them, and which the pipe cannot write.
TEST_F(ClerkProgramTest, TheMaskFollowsTheOrdersSaleClassWhoeverWrites) {
    auto name = [&](const std::string& code) {
        const DataPacket p = server_->GetData(
            clerk_, "SELECT CNAME FROM QOR_ORDER_CLIENT_MASKED WHERE NODECODE = '01' AND ORDERCODE = ? ORDER BY PKID",
            {code});
        std::string names;
        for (std::size_t r = 0; r < p.rows.size(); ++r) names += (r ? "," : "") + Text(p, r, "CNAME");
        return names;
    };
    const std::string web = name("0100000H");
    const std::string stored = name("01000001");
    ASSERT_EQ(web, "欧**");
    ASSERT_FALSE(stored.empty());
    ASSERT_EQ(stored.find('*'), std::string::npos);

    // Another program clears the flag, or writes the customer anew with it clear.
    testing::DirectExec(file_, "UPDATE QOR_ORDER_CLIENT_SHOW SET MASKED = 'N' WHERE ORDERCODE = '0100000H'");
    EXPECT_EQ(name("0100000H"), web);
    testing::DirectExec(file_,
               "CREATE TEMP TABLE old AS SELECT * FROM QOR_ORDER_CLIENT_SHOW WHERE ORDERCODE = '0100000H';"
               "UPDATE old SET MASKED = 'N';"
               "DELETE FROM QOR_ORDER_CLIENT_SHOW WHERE ORDERCODE = '0100000H';"
               "INSERT INTO QOR_ORDER_CLIENT_SHOW SELECT * FROM old;");
    EXPECT_EQ(name("0100000H"), web);
    // Nor can the pipe name it.
    EXPECT_THROW(server_->ExecSQL(clerk_, "UPDATE QOR_ORDER_CLIENT_SHOW SET MASKED = 'N' WHERE NODECODE = '01' "
                                          "AND ORDERCODE = '0100000H'", {}),
                 ServerError);
    EXPECT_EQ(name("0100000H"), web);

    // A box-office order that becomes a web sale is masked, and unmasked again.
    const std::string saleClass = Value("SELECT SALECLASSCODE FROM QOR_ORDER_SHOW WHERE ORDERCODE = '01000001'");
    testing::DirectExec(file_, "UPDATE QOR_ORDER_SHOW SET SALECLASSCODE = 'WEBQJ' WHERE ORDERCODE = '01000001'");
    EXPECT_NE(name("01000001"), stored);
    EXPECT_NE(name("01000001").find('*'), std::string::npos);
    testing::DirectExec(file_, "UPDATE QOR_ORDER_SHOW SET SALECLASSCODE = " +
                          (saleClass == "<null>" ? std::string("NULL") : "'" + saleClass + "'") +
                          " WHERE ORDERCODE = '01000001'");
    EXPECT_EQ(name("01000001"), stored);
}

// --- rights --------------------------------------------------------------------------

TEST_F(ClerkProgramTest, SeatsAreLockedOnlyUnderTheRightTheSearchOffers) {
    const struct {
        const char* label;
        std::string context;
        const char* product;
        bool book;
        bool allowed;
    } cases[] = {
        {"zhangw sells P0000006 (booking only)", clerk_, "P0000006", false, false},
        {"zhangw books P0000006", clerk_, "P0000006", true, true},
        {"liuy books P0000005 (booking withheld)", street_, "P0000005", true, false},
        {"liuy sells P0000005", street_, "P0000005", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string before = Orders();
        const auto seats = FreeSeats(c.product, "H1", 1);
        if (c.allowed) {
            EXPECT_FALSE(Lock(c.context, c.product, "H1", seats, c.book).empty());
            continue;
        }
        EXPECT_NE(Refusal([&] { Lock(c.context, c.product, "H1", seats, c.book); }).find(c.product),
                  std::string::npos);
        EXPECT_EQ(Orders(), before);
    }
    // The cart sells.
    const std::string before = Orders();
    EXPECT_NE(Refusal([&] {
                  server_->CreateOrderByBatch("", clerk_, "P0000006", "H1", 1, SeatDelta(FreeSeats("P0000006", "H1", 1)));
              }),
              "<no refusal>");
    EXPECT_EQ(Orders(), before);
}

TEST_F(ClerkProgramTest, ProductsAreCopiedAndLinkedOnlyUnderTheScreensRights) {
    DataPacket copy;
    copy.fields = {{"NAME", FieldType::String, 255, false, {}},
                   {"HAPPENTIME", FieldType::DateTime, 0, false, {}},
                   {"SALEBEGINTIME", FieldType::DateTime, 0, false, {}}};
    copy.rows.push_back({RowKind::Inserted,
                         {Variant("复制"), Variant(qor::IncDay(qor::Now(), 30)), Variant(qor::Now())},
                         {}});
    const std::string products = "SELECT count(*) FROM QOR_PRODUCT";
    const std::string count = Value(products);
    // liuy's list shows only what Nanjing Road created, owns or sponsors.
    EXPECT_FALSE(server_->CopyProduct(ContextOf("liuy"), "P0000001", copy));
    EXPECT_EQ(Value(products), count);
    EXPECT_TRUE(server_->CopyProduct(ContextOf("wangjg"), "P0000001", copy));

    // The subsidy link: its creator's.
    const std::string links = "SELECT count(*) FROM QOR_PRODUCT_XV WHERE PRODUCTCODE = 'P0000004'";
    ASSERT_EQ(Value(links), "1");
    for (const char* user : {"zhangw", "liuy"}) {
        SCOPED_TRACE(user);
        EXPECT_THROW(server_->ExecSQL(ContextOf(user), "DELETE FROM QOR_PRODUCT_XV WHERE PRODUCTCODE = 'P0000004'", {}),
                     ServerError);
        EXPECT_EQ(Value(links), "1");
    }
    EXPECT_EQ(server_->ExecSQL(ContextOf("wangjg"),
                               "INSERT INTO QOR_PRODUCT_XV (PRODUCTCODE, SHOWID) VALUES ('P0000007', 'S-7')", {}),
              1);
    EXPECT_THROW(server_->ExecSQL(clerk_, "DELETE FROM QOR_PRODUCT_XV WHERE PRODUCTCODE = 'P0000007'", {}), ServerError);
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_PRODUCT_XV WHERE PRODUCTCODE = 'P0000007'"), "1");
}

// --- one writer at a time ---------------------------------------------------------------

// Another program resends an endless write through the pipe; the clerk's seat
// locks still go through, each within the wait for the write lock.
TEST_F(ClerkProgramTest, SeatLocksSucceedWhileAnotherProgramSendsEndlessWrites) {
    const std::string started = dir_.File("started"), stop = dir_.File("stop");
    const pid_t writer = Spawn([&] {
        auto server = AppServer::Open(file_);
        server->SetPipeLimits(PipeLimits{});  // the program's limits
        if (!server->Login("liuy", testing::kDemoPassword)) return 2;
        const std::string context = testing::ContextOf("liuy");
        int stopped = 0;
        std::filesystem::create_directories(started);
        for (int i = 0; i < 120 && !std::filesystem::exists(stop); ++i) {
            try {
                server->ExecSQL(context,
                                "UPDATE QOR_ORDER_CLIENT_SHOW SET COMMENT = (WITH RECURSIVE n(i) AS (SELECT 1 "
                                "UNION ALL SELECT i + 1 FROM n) SELECT max(i) FROM n) "
                                "WHERE NODECODE = '01' AND ORDERCODE = '0100000R'",
                                {});
            } catch (const ServerError&) {
                ++stopped;  // at the time limit
            }
        }
        return stopped > 0 ? 0 : 3;
    });
    ASSERT_GT(writer, 0);
    for (int i = 0; i < 30000 && !std::filesystem::exists(started); ++i) usleep(1000);
    ASSERT_TRUE(std::filesystem::exists(started)) << "the writer did not start";
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::string code;
        EXPECT_NO_THROW(code = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1)));
        EXPECT_FALSE(code.empty());
        if (!code.empty()) {
            EXPECT_TRUE(server_->ReleaseSeat(clerk_, code));
        }
    }
    std::filesystem::create_directories(stop);
    EXPECT_EQ(Wait(writer), 0);
}

// --- login ---------------------------------------------------------------------------

TEST_F(ClerkProgramTest, FailedLoginsCountForTheOperatorAcrossConnectionsAndProcesses) {
    const DateTime start = qor::Now();
    const pid_t guesser = Spawn([&] {
        auto server = AppServer::Open(file_);
        for (int i = 0; i < 3; ++i)
            if (server->Login("lina", "guess " + std::to_string(i))) return 2;
        return 0;
    });
    ASSERT_EQ(Wait(guesser), 0);
    // Right after the guesses, by the clock: neither this connection nor a new one hears lina.
    DateTime now = start;
    qor::ScopedClock clock([&now] { return now; });
    EXPECT_FALSE(server_->Login("lina", testing::kDemoPassword).has_value());
    EXPECT_FALSE(AppServer::Open(file_)->Login("lina", testing::kDemoPassword).has_value());
    EXPECT_TRUE(server_->Login("zhangw", testing::kDemoPassword).has_value());
    now = qor::IncMinute(start, 10);
    EXPECT_TRUE(AppServer::Open(file_)->Login("lina", testing::kDemoPassword).has_value());
}

// --- the context --------------------------------------------------------------------

TEST_F(ClerkProgramTest, AnOversizedContextIsRefusedUnread) {
    const std::string huge(10 << 20, '\n');
    const struct {
        const char* label;
        std::function<void()> call;
    } calls[] = {
        {"GetData", [&] { server_->GetData(huge, "SELECT 1", {}); }},
        {"ExecSQL", [&] { server_->ExecSQL(huge, "DELETE FROM qor_xv_price WHERE PRODUCTCODE = 'NONE'", {}); }},
        {"ReleaseSeat", [&] { server_->ReleaseSeat(huge, "01000001"); }},
        {"CreateOrderAndBooking",
         [&] { server_->CreateOrderAndBooking(false, huge, "P0000001", "H1", 1, SeatDelta(FreeSeats("P0000001", "H1", 1))); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.label);
        const std::string refusal = Refusal(c.call);
        EXPECT_NE(refusal, "<no refusal>");
        EXPECT_LT(refusal.size(), 200u) << "the refusal repeats the context";
    }
}

}  // namespace
}  // namespace qor::platform
