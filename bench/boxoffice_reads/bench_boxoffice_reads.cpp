// The box office's reads through the access classes on a database of its
// own: the seats of a 20,000-seat section into a client dataset, and the
// performance search over 5,000 performances.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "AppServer.h"
#include "CASaleSearchShow.h"
#include "CATicketOffice.h"
#include "CATicketPartitionShow.h"
#include "ClientDataSet.h"
#include "Clock.h"
#include "QORContext.h"
#include "ServerDatabase.h"

namespace qor::platform {
namespace {

constexpr int kProducts = 5000;
constexpr int kPlaces = 20;

// Builds a seeded SQLite server database in a fresh temporary folder, opens an application server
// on it, logs in and keeps the serialised context for every call.
struct Fixture {
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qor-bench-boxoffice-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        const std::string file = dir + "/qor.db";
        {
            // Kept in its own scope so the database handle is closed before AppServer::Open reads
            // the file. The seed has 20 venues alternating between two cities and 7 classes.
            // Performance i falls i*365/5000 days from today at 19:30 (i = 4999 gives day 364);
            // every tenth has status '1' and every 17th is 'Y'.
            SqliteDatabase db = OpenServerDatabase(file, OpenMode::Create);
            // All inserts run in one transaction, committed after the script.
            SqliteTransaction tx(db);
            // P0000001 gets 12 price levels from 1850 down to 200 and section A1 of 200 by 100
            // cells. Its 20,000 seats span two floors of 100 rows by 100 seats. Every seventh seat
            // is 'O' and belongs to order i/7 (seat 7 to A0000001), giving 2858 orders, and every
            // 31st seat is kind 'E'.
            db.Exec(R"(
INSERT INTO QOR_NODE (NodeCode, CName) VALUES ('01', '基准');
INSERT INTO QOR_GROUP (NodeCode, GroupCode, CName, GroupType, OwnerCode) VALUES ('01', 'BO001', '售票处', 'S', 'BO001');
INSERT INTO QOR_USER (UserCode, UserId, NodeCode, GroupCode, CName, UserLevel) VALUES ('clerk', 1, '01', 'BO001', '售票员', 'G');
INSERT INTO QOR_PLACE_CITY (NODECODE, CITYCODE, CNAME) VALUES ('01', 'C1', '一城'), ('01', 'C2', '二城');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20)
INSERT INTO QOR_PLACE (NODECODE, PLACECODE, CNAME, CITYCODE) SELECT '01', printf('V%04d', i), '剧场' || i, 'C' || (1 + i % 2) FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 7)
INSERT INTO QOR_PRODUCTCLASS (NODECODE, PRODUCTCLASSCODE, CNAME) SELECT '01', printf('%04d', i), '类' || i FROM n;
-- 5,000 performances over a year from today, every venue and class.
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999)
INSERT INTO QOR_PRODUCT (NODECODE, PRODUCTCODE, CNAME, ENAME, HAPPENTIME, PRODUCTCLASSCODE, PLACECODE, PRODUCTOWNERGROUP,
                         PLACEGROUP, CREATEGROUP, STATUS, ISREGIE, CHINESEURL, PRODUCTINTRO, USERREGTYPE)
SELECT '01', printf('P%07d', i), '演出第' || i || '场', 'Performance ' || i,
       datetime('now', 'localtime', 'start of day', (i * 365 / 5000) || ' days', '+19:30'),
       printf('%04d', 1 + i % 7), printf('V%04d', 1 + i % 20), 'BO001', 'BO001', 'BO001',
       CASE WHEN i % 10 = 0 THEN '1' ELSE '5' END, CASE WHEN i % 17 = 0 THEN 'Y' ELSE 'N' END,
       'www.example.cn/p' || i, substr(replace(hex(zeroblob(120)), '00', '演出介绍'), 1, 300), 'N'
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12)
INSERT INTO QOR_PRICE_SHOW (NODECODE, PRODUCTCODE, PRICELEVEL, PRICE, PRICEMARK)
SELECT '01', 'P0000001', substr('ABCDEFGHJKMN', i, 1), 2000 - 150 * i, '' FROM n;
INSERT INTO QOR_SECTION_SHOW (NODECODE, PRODUCTCODE, SECTIONCODE, CNAME, CELLROWS, CELLCOLUMNS)
VALUES ('01', 'P0000001', 'A1', '场馆', 200, 100);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 7 FROM n WHERE i < 19993)
INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS)
SELECT '01', printf('A%07d', i / 7), 'P0000001', 'A1', 'A' FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999)
INSERT INTO QOR_SEAT_SHOW (NODECODE, PRODUCTCODE, SECTIONCODE, FLOORNO, ROWNO, SEATNO, STATUS, KIND, PRICELEVEL, X, Y,
                           ORDERCODE, DESCRIPTION)
SELECT '01', 'P0000001', 'A1', 1 + i / 10000, 1 + (i / 100) % 100, 1 + i % 100,
       CASE WHEN i % 7 = 0 THEN 'O' ELSE 'F' END, CASE WHEN i % 31 = 0 THEN 'E' ELSE 'N' END,
       substr('ABCDEFGHJKMN', 1 + i % 12, 1), 1 + i % 100, 1 + i / 100,
       CASE WHEN i % 7 = 0 THEN printf('A%07d', i / 7) END, NULL
FROM n;
)");
            tx.Commit();
        }
        auto server = AppServer::Open(file);
        // The password is set before Login, which must accept it. SetServer installs the server
        // for the access classes, which each benchmark builds without a server argument.
        server->SetPassword("clerk", "bench-pass");
        if (!server->Login("clerk", "bench-pass")) throw std::runtime_error("bench login refused");
        SetServer(server);
        qor::TQORContext context;
        context.SetLoginNodeCode("01");
        context.SetLoginUserCode("clerk");
        ctx = context.AsString();
    }
    ~Fixture() {
        // The server is released before the folder and its database file are removed.
        SetServer(nullptr);
        std::filesystem::remove_all(dir);
    }

    // The search form's condition row.
    static DataPacket Conditions(double fromDays, double toDays, const std::string& place) {
        DataPacket p;
        p.fields = {{"FROMDATE", FieldType::DateTime, 0, false, {}}, {"TODATE", FieldType::DateTime, 0, false, {}},
                    {"PLACECODE", FieldType::String, 16, false, {}}, {"PRODUCTCLASSCODE", FieldType::String, 16, false, {}},
                    {"TRADESHOW", FieldType::String, 1, false, {}},  {"CITYCODE", FieldType::String, 8, false, {}}};
        const double today = qor::Today().days;
        p.rows.push_back({RowKind::Unchanged,
                          {Variant(DateTime{today + fromDays}), Variant(DateTime{today + toDays}), Variant(place),
                           Variant(""), Variant(""), Variant("")},
                          {}});
        return p;
    }

    std::string dir, ctx;
};

Fixture& F() {
    // Built on first use and shared by all benchmarks, so the seeding is not timed.
    static Fixture fixture;
    return fixture;
}

void BM_GetSeatPacket(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        // A new access object every iteration; a wrong row count marks the run as failed.
        DataPacket p = TCATicketOffice().GetSeat(f.ctx, "A1", "P0000001");
        if (p.rows.size() != 20000) state.SkipWithError("wrong seat count");
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_GetSeatPacket)->Unit(benchmark::kMillisecond);

void BM_GetSeatIntoClientDataSet(benchmark::State& state) {
    Fixture& f = F();
    TClientDataSet cdsSeat("cdsSeat");
    for (auto _ : state) {
        cdsSeat.SetData(TCATicketOffice().GetSeat(f.ctx, "A1", "P0000001"));
        if (cdsSeat.RecordCount() != 20000) state.SkipWithError("wrong seat count");
    }
}
BENCHMARK(BM_GetSeatIntoClientDataSet)->Unit(benchmark::kMillisecond);

// Counts the 20,000 seats per level.
void BM_GetPriceOfTheArena(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        DataPacket p = TCATicketPartitionShow().GetPrice(f.ctx, "P0000001");
        // One row per seeded price level.
        if (p.rows.size() != 12) state.SkipWithError("wrong level count");
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_GetPriceOfTheArena)->Unit(benchmark::kMillisecond);

// The default search: today and the next 30 days.
void BM_SearchProductMonth(benchmark::State& state) {
    Fixture& f = F();
    // About 14 performances fall on each day, so a month returns a few hundred rows; the counter
    // reports the actual number.
    const DataPacket conditions = Fixture::Conditions(0, 30, "");
    std::size_t rows = 0;
    for (auto _ : state) rows = TCASaleSearchShow().SearchProduct(f.ctx, conditions).rows.size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SearchProductMonth)->Unit(benchmark::kMillisecond);

void BM_SearchProductMonthOneVenue(benchmark::State& state) {
    Fixture& f = F();
    // V0007 holds every twentieth performance, the ones with i % 20 = 6.
    const DataPacket conditions = Fixture::Conditions(0, 30, "V0007");
    std::size_t rows = 0;
    for (auto _ : state) rows = TCASaleSearchShow().SearchProduct(f.ctx, conditions).rows.size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SearchProductMonthOneVenue)->Unit(benchmark::kMillisecond);

// Every performance of the year into the result dataset.
void BM_SearchProductYearIntoClientDataSet(benchmark::State& state) {
    Fixture& f = F();
    // 366 days covers the last performance, which falls on day 364.
    const DataPacket conditions = Fixture::Conditions(0, 366, "");
    TClientDataSet cdsProduct("cdsProduct");
    for (auto _ : state) cdsProduct.SetData(TCASaleSearchShow().SearchProduct(f.ctx, conditions));
    // The count from the final iteration, which is the same every time.
    state.counters["rows"] = cdsProduct.RecordCount();
}
BENCHMARK(BM_SearchProductYearIntoClientDataSet)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor::platform

BENCHMARK_MAIN();
