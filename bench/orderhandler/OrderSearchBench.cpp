// Order handling's searches over a database of 1,000,000 call-centre and web
// orders, each beside the bare SQLite query of the same rows on the same file
// in the same run: a precise search by code and by password, a detailed
// search by cellphone in a 30-day window, and the listing of the 5,000 newest
// web orders of a window (master-detail packet, records, every cell text of
// the result list).
//
// The database is generated once into the temporary folder and kept there
// (its name carries the generator's version); a first run takes a while.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AppServer.h"
#include "PipeProxy.h"
#include "Clock.h"
#include "OrderHandlerCommon.h"
#include "OrderTitleInfo.h"
#include "OrderTitleValues.h"
#include "QORContext.h"
#include "SPOrderHandler.h"
#include "ServerDatabase.h"
#include "TestFiles.h"

namespace qor {
namespace {

using platform::AppServer;
using platform::SqliteDatabase;
using platform::SqliteStatement;

constexpr int kOrders = 1000000;
constexpr int kSpanSeconds = 365 * 24 * 3600;
constexpr const char* kBenchFile = "qor-bench-orderhandler-v2.db";

// The n-th order: its code, its creation time (seconds before the newest),
// its source, status, customer cellphone and password.
std::string CodeOf(int n) {
    char code[16];
    std::snprintf(code, sizeof code, "01B%07d", n);
    return code;
}
int AgeOf(int n) { return int((long long)(kOrders - 1 - n) * kSpanSeconds / kOrders); }
const char* SourceOf(int n) { return n % 2 ? "3" : "2"; }
const char* StatusOf(int n) {
    static const char* const statuses[] = {"B", "N", "R", "A", "C", "U"};
    const char* s = statuses[(n / 2) % 6];
    if (n % 2 == 0 && (s[0] == 'N' || s[0] == 'U')) return "B";  // call-centre orders are never N or U
    return s;
}
std::string CellphoneOf(int n) { return "139" + std::to_string(10000000 + (n * 7919L) % 90000000); }
std::string PasswordOf(int n) { return std::to_string(100000 + (n * 104729L) % 900000); }

std::string TimeText(platform::DateTime t) {
    const auto p = DecodeDateTime(t);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return text;
}

void Generate(const std::string& file, platform::DateTime newest) {
    const std::string partial = file + ".part";
    std::filesystem::remove(partial);
    platform::testing::CopyDemoDatabase(partial);
    SqliteDatabase db = platform::OpenServerDatabase(partial, platform::OpenMode::Existing);
    db.Exec("BEGIN");
    auto order = db.Prepare(
        "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS, ORDERPASSWORD, "
        "RECEIVABLES, SEATCOUNT, SYSTEMBOOKING, CREATENODE, CREATEGROUP, CREATEUSER, CREATETIME, SALECLASSCODE, "
        "ORDERFROM, CLIENTTYPE, FETCHWAY, FAILTIME, PAYMODECODE) "
        "VALUES ('01', ?1, ?2, 'H1', ?3, ?4, ?5, ?6, 'Y', '01', ?7, ?8, ?9, 'SC000001', ?10, '3', '1', ?11, '')");
    auto client = db.Prepare(
        "INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, CNAME, TEL, CELLPHONE, IDENTTYPEID, "
        "IDENTCODE, EMAIL, CADDRESS) VALUES ('01', ?1, ?2, ?3, ?4, ?5, 1, ?6, ?7, '上海市浦东新区世纪大道1号')");
    auto level = db.Prepare(
        "INSERT INTO QOR_ORDER_DISCOUNT_SHOW (NODECODE, ORDERCODE, PRICELEVEL, SEATAMOUNT, DISCOUNT, PRICE, "
        "TICKETPRICE, TOTALPRICE) VALUES ('01', ?1, ?2, ?3, 100, ?4, ?4, ?5)");
    static const char* const groups[] = {"TC001", "BO001", "BO002"};
    static const char* const users[] = {"lina", "zhangw", "liuy"};
    static const char* const surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄"};
    for (int n = 0; n < kOrders; ++n) {
        const std::string code = CodeOf(n);
        const std::string product = "P000000" + std::to_string(1 + n % 8);
        const int seats = 1 + n % 4;
        const double price = 180.0 + 100.0 * (n % 3);
        const platform::DateTime created{newest.days - AgeOf(n) / 86400.0};
        order.Reset();
        order.BindAll({platform::Variant(code), platform::Variant(product), platform::Variant(StatusOf(n)),
                       platform::Variant(PasswordOf(n)), platform::Variant(price * seats),
                       platform::Variant(std::int64_t(seats)), platform::Variant(groups[n % 3]),
                       platform::Variant(users[n % 3]), platform::Variant(TimeText(created)),
                       platform::Variant(SourceOf(n)), platform::Variant(TimeText({created.days + 7}))});
        order.Run();
        client.Reset();
        client.BindAll({platform::Variant(code), platform::Variant(product),
                        platform::Variant(std::string(surnames[n % 8]) + "先生"),
                        platform::Variant("021-" + std::to_string(50000000 + n)), platform::Variant(CellphoneOf(n)),
                        platform::Variant("3101" + std::to_string(100000000000L + n)),
                        platform::Variant("c" + std::to_string(n) + "@example.com")});
        client.Run();
        level.Reset();
        level.BindAll({platform::Variant(code), platform::Variant(std::to_string(1 + n % 3)),
                       platform::Variant(std::int64_t(seats)), platform::Variant(price),
                       platform::Variant(price * seats)});
        level.Run();
    }
    db.Exec("COMMIT");
    db.Exec("ANALYZE");
    db = SqliteDatabase();
    std::filesystem::rename(partial, file);
}

struct Bench {
    Bench() {
        // The orders are aged from the start of today; the clock stands there.
        newest = Today();
        SetClock([t = newest] { return t; });
        file = (std::filesystem::temp_directory_path() / kBenchFile).string();
        if (!std::filesystem::exists(file)) Generate(file, newest);
        server = AppServer::Open(file);
        if (!server->Login("lina", platform::testing::kDemoPassword)) throw std::runtime_error("demo login refused");
        platform::SetServer(server);
        TQORContext ctx;
        ctx.SetLoginNodeCode("01");
        ctx.SetWorkingNodeCode("01");
        ctx.SetLoginUserCode("lina");
        ctx.SetLoginGroupCode("TC001");
        ctx.SetLoginUserLevel("C");
        SetOrderHandlerContext(ctx.AsString());
        privileges.InitialGetPrivileges(ctx.AsString(), "2");
        SPOrderHandler = &privileges;
        bare = SqliteDatabase(file, SQLITE_OPEN_READONLY);
        platform::RegisterServerFunctions(bare);
    }

    // The bare query: prepare, bind, step every row, read every column; and
    // for each row its detail rows.
    std::size_t Bare(const TOrderSql& master, bool withDetail) {
        SqliteStatement stmt = bare.Prepare(master.Sql);
        stmt.BindAll(master.Params);
        SqliteStatement detail = bare.Prepare(OrderDiscountDetailSql());
        std::size_t cells = 0;
        const int node = withDetail ? ColumnIndex(stmt, "NODECODE") : -1;
        const int code = withDetail ? ColumnIndex(stmt, "ORDERCODE") : -1;
        while (stmt.Step()) {
            for (int c = 0; c < stmt.ColumnCount(); ++c) cells += stmt.ColumnText(c).size();
            if (!withDetail) continue;
            detail.Reset();
            detail.Bind(1, platform::Variant(std::string(stmt.ColumnText(node))));
            detail.Bind(2, platform::Variant(std::string(stmt.ColumnText(code))));
            while (detail.Step())
                for (int c = 0; c < detail.ColumnCount(); ++c) cells += detail.ColumnText(c).size();
        }
        return cells;
    }
    static int ColumnIndex(const SqliteStatement& stmt, const char* name) {
        for (int c = 0; c < stmt.ColumnCount(); ++c)
            if (platform::SameName(stmt.ColumnName(c), name)) return c;
        throw std::runtime_error(std::string("no column ") + name);
    }

    platform::DateTime newest{};
    std::string file;
    std::shared_ptr<AppServer> server;
    platform::TSPOrderHandler privileges;
    SqliteDatabase bare;
};

Bench& B() {
    static Bench bench;
    return bench;
}

// A code and a password of orders some way back.
constexpr int kProbe = 777777;

TOrderHandlerSearchCondition CellphoneCondition() {
    TOrderHandlerSearchCondition c;
    const platform::DateTime created{B().newest.days - AgeOf(kProbe) / 86400.0};
    c.OrderFrom = SourceOf(kProbe);
    c.NoOrderFrom = false;
    c.CellPhone = CellphoneOf(kProbe);
    c.NoCellPhone = false;
    c.CreateTimeFrom = {created.days - 15};
    c.CreateTimeTo = {created.days + 15};
    c.NoCreateTime = false;
    c.GroupScope = B().privileges.CanSeachOtherGroupOrders();
    c.LoginUserLevel = "C";
    c.ScopeGroupCode = "TC001";
    return c;
}

// Web orders waiting ("N"), the 5,000 newest: the window reaches back to the
// 5,000th of them.
TOrderHandlerSearchCondition NewestCondition() {
    TOrderHandlerSearchCondition c;
    c.OrderFrom = "3";
    c.NoOrderFrom = false;
    c.OrderStatus = "N";
    c.NoStatus = false;
    int found = 0, n = kOrders - 1;
    for (; n >= 0 && found < 5000; --n)
        if (std::string(SourceOf(n)) == "3" && std::string(StatusOf(n)) == "N") ++found;
    c.CreateTimeFrom = {B().newest.days - AgeOf(n + 1) / 86400.0};
    c.CreateTimeTo = B().newest;
    c.NoCreateTime = false;
    c.GroupScope = B().privileges.CanSeachOtherGroupOrders();
    c.LoginUserLevel = "C";
    c.ScopeGroupCode = "TC001";
    return c;
}

void Check(benchmark::State& state, std::size_t found, std::size_t expected) {
    if (found != expected)
        state.SkipWithError(("found " + std::to_string(found) + " orders, expected " + std::to_string(expected)).c_str());
}

void BM_PreciseByCode(benchmark::State& state) {
    B();
    for (auto _ : state) {
        auto orders = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(CodeOf(kProbe));
        Check(state, orders->Count(), 1);
    }
}
BENCHMARK(BM_PreciseByCode)->Unit(benchmark::kMillisecond);

void BM_PreciseByCode_BareSqlite(benchmark::State& state) {
    B();
    for (auto _ : state) benchmark::DoNotOptimize(B().Bare(OrderSearchByCodeSql(CodeOf(kProbe)), true));
}
BENCHMARK(BM_PreciseByCode_BareSqlite)->Unit(benchmark::kMillisecond);

void BM_PreciseByPassword(benchmark::State& state) {
    B();
    for (auto _ : state) {
        auto orders = odrHOrderInfoDataProvider().SearchOrderHandlerInfoExPS(PasswordOf(kProbe));
        benchmark::DoNotOptimize(orders->Count());
    }
}
BENCHMARK(BM_PreciseByPassword)->Unit(benchmark::kMillisecond);

void BM_PreciseByPassword_BareSqlite(benchmark::State& state) {
    B();
    for (auto _ : state) benchmark::DoNotOptimize(B().Bare(OrderSearchByPasswordSql(PasswordOf(kProbe)), true));
}
BENCHMARK(BM_PreciseByPassword_BareSqlite)->Unit(benchmark::kMillisecond);

void BM_CellphoneIn30Days(benchmark::State& state) {
    B();
    const auto condition = CellphoneCondition();
    for (auto _ : state) {
        auto orders = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(condition);
        if (orders->Count() < 1) state.SkipWithError("the probe order was not found");
    }
}
BENCHMARK(BM_CellphoneIn30Days)->Unit(benchmark::kMillisecond);

void BM_CellphoneIn30Days_BareSqlite(benchmark::State& state) {
    B();
    const auto sql = OrderSearchByConditionSql(CellphoneCondition());
    for (auto _ : state) benchmark::DoNotOptimize(B().Bare(sql, true));
}
BENCHMARK(BM_CellphoneIn30Days_BareSqlite)->Unit(benchmark::kMillisecond);

// The packet, the records and every cell text of the shown columns.
void BM_Newest5000Listed(benchmark::State& state) {
    B();
    const auto condition = NewestCondition();
    const TOrderTitleInfoList columns = DefaultOrderTitleInfoList();
    for (auto _ : state) {
        auto orders = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(condition);
        Check(state, orders->Count(), 5000);
        std::size_t text = 0;
        for (int i = 0; i < orders->Count(); ++i) {
            const OrderTitleValueSource values = OrderTitleValues((*orders)[i]);
            for (int p = 0; p < kOrderTitleCount; ++p) text += OrderTitleCellText(columns, p, values).size();
        }
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_Newest5000Listed)->Unit(benchmark::kMillisecond);

void BM_Newest5000_BareSqlite(benchmark::State& state) {
    B();
    const auto sql = OrderSearchByConditionSql(NewestCondition());
    for (auto _ : state) benchmark::DoNotOptimize(B().Bare(sql, true));
}
BENCHMARK(BM_Newest5000_BareSqlite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor


namespace qor { namespace {
void BM_Newest5000_RecordsOnly(benchmark::State& state) {
    B();
    const auto condition = NewestCondition();
    for (auto _ : state) benchmark::DoNotOptimize(odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(condition));
}
BENCHMARK(BM_Newest5000_RecordsOnly)->Unit(benchmark::kMillisecond);
void BM_Newest5000_ServerPacketOnly(benchmark::State& state) {
    B();
    const auto sql = OrderSearchByConditionSql(NewestCondition());
    for (auto _ : state)
        benchmark::DoNotOptimize(B().server->GetMasterDetailData(_odrHContext().AsString(), sql.Sql, sql.Params,
                                                                 OrderDiscountDetailSql(), "D"));
}
BENCHMARK(BM_Newest5000_ServerPacketOnly)->Unit(benchmark::kMillisecond);
}}
BENCHMARK_MAIN();
