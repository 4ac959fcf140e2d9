// Locking four seats of the arena's 20,000-seat section into a new order and
// releasing it again, beside the bare SQLite work underneath: the same four
// rows updated in a write transaction and put back, on the same file; and
// beside the same rows written by hand with the order row too (inserted,
// then ended; numbered from the node's order counter as the server's are),
// which shows what the order table's indexes cost apart from
// the server's own work. Each side counts the pages it writes a round
// ("pages": the database pages its connection wrote to the journal).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AppServer.h"
#include "BenchRatios.h"
#include "HoldSweep.h"
#include "OrderStore.h"
#include "QORBase32.h"
#include "ServerDatabase.h"
#include "TestFiles.h"

namespace qor::platform {
namespace {

constexpr const char* kProduct = "P0000009";
constexpr const char* kSection = "A1";

struct Fixture {
    Fixture() {
        file = dir.File("qor.db");
        testing::CopyDemoDatabase(file);
        context = testing::ContextOf("zhangw");
        seats = testing::FreeSectionSeats(file, kProduct, kSection);
        SqliteDatabase db = OpenServerDatabase(file, OpenMode::Existing);
        // The order the bare update's seats point at, as a seat's order must exist.
        db.Exec(
            "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, BARCODE, SECTIONCODE, ORDERSTATUS, "
            "ORDERPASSWORD, SEATCOUNT, CREATENODE, CREATEGROUP, CREATEUSER, CREATETIME, ORDERFROM) "
            "VALUES ('01', '01BENCH0', 'P0000009', '01BENCH0100000000000', 'A1', 'C', '100000000000', 0, '01', "
            "'BO001', 'zhangw', datetime('now'), '1')");
    }
    // Four seats side by side, a different four each time round the section.
    std::vector<std::int64_t> Next() {
        if (at + 4 > seats.size()) at = 0;
        std::vector<std::int64_t> four(seats.begin() + static_cast<long>(at), seats.begin() + static_cast<long>(at + 4));
        at += 4;
        return four;
    }

    testing::TempDir dir;
    std::string file;
    std::string context;
    std::vector<std::int64_t> seats;
    std::size_t at = 0;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// The pages a connection wrote since `before`, a round.
void CountPages(benchmark::State& state, std::int64_t written) {
    state.counters["pages"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kAvgIterations);
}

DataPacket Delta(const std::vector<std::int64_t>& seats) {
    DataPacket delta;
    delta.fields = {{"SEATCODE", FieldType::Integer, 0, true, {}}, {"STATUS", FieldType::String, 1, false, {}}};
    for (std::int64_t seat : seats) delta.rows.push_back({RowKind::Modified, {Variant(seat), Variant("B")}, {}});
    return delta;
}

void BM_LockOrderAndRelease(benchmark::State& state) {
    Fixture& f = Shared();
    auto server = AppServer::Open(f.file);
    if (!server->Login("zhangw", testing::kDemoPassword)) {
        state.SkipWithError("demo login refused");
        return;
    }
    const std::int64_t before = server->PagesWritten();
    for (auto _ : state) {
        const DataPacket order = server->CreateOrderAndBooking(false, f.context, kProduct, kSection, 4, Delta(f.Next()));
        if (order.rows.empty()) {
            state.SkipWithError("the seats were not locked");
            break;
        }
        if (!server->ReleaseSeat(f.context, order.rows[0].values[1].GetString())) {
            state.SkipWithError("the order was not released");
            break;
        }
    }
    CountPages(state, server->PagesWritten() - before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LockOrderAndRelease)->Unit(benchmark::kMicrosecond);

void BM_BareSeatUpdateAndUndo(benchmark::State& state) {
    Fixture& f = Shared();
    SqliteDatabase db = OpenServerDatabase(f.file, OpenMode::Existing);
    const std::string in = "SEATCODE IN (?2, ?3, ?4, ?5)";
    const std::int64_t before = SqlitePagesWritten(db);
    for (auto _ : state) {
        const std::vector<std::int64_t> four = f.Next();
        {
            SqliteTransaction tx(db);
            SqliteStatement& lock =
                db.Cached("UPDATE QOR_SEAT_SHOW SET STATUS = 'B', ORDERCODE = ?1 WHERE " + in + " AND STATUS = 'F'");
            lock.BindAll({"01BENCH0", four[0], four[1], four[2], four[3]});
            lock.Run();
            if (db.Changes() != 4) {
                state.SkipWithError("the seats were not free");
                break;
            }
            lock.Reset();
            tx.Commit();
        }
        {
            SqliteTransaction tx(db);
            SqliteStatement& undo =
                db.Cached("UPDATE QOR_SEAT_SHOW SET STATUS = 'F', ORDERCODE = NULL WHERE ORDERCODE = ?1 AND " + in);
            undo.BindAll({"01BENCH0", four[0], four[1], four[2], four[3]});
            undo.Run();
            undo.Reset();
            tx.Commit();
        }
    }
    CountPages(state, SqlitePagesWritten(db) - before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSeatUpdateAndUndo)->Unit(benchmark::kMicrosecond);

void BM_BareSeatsAndOrderRow(benchmark::State& state) {
    Fixture& f = Shared();
    SqliteDatabase db = OpenServerDatabase(f.file, OpenMode::Existing);
    const std::string in = "SEATCODE IN (?2, ?3, ?4, ?5)";
    static std::int64_t serial = 0;  // pick-up passwords stay new across the runs
    static std::int64_t next = 0, blockEnd = 0;  // the numbers reserved
    constexpr int kCodeBlock = 32;
    const std::int64_t before = SqlitePagesWritten(db);
    for (auto _ : state) {
        const std::vector<std::int64_t> four = f.Next();
        ++serial;
        std::string code;
        {
            SqliteTransaction tx(db);
            // Numbered as the server numbers every till's orders (the node's
            // counter, a block at a time), so that both sides append their
            // orders at the one end of the order table, as on a desk.
            if (next >= blockEnd) {
                blockEnd = NextSequence(db, "ORDER", "01", kCodeBlock) + 1;
                next = blockEnd - kCodeBlock;
            }
            code = "01" + qor::Int64ToBase32(next++, 6);
            SqliteStatement& lock =
                db.Cached("UPDATE QOR_SEAT_SHOW SET STATUS = 'B', ORDERCODE = ?1 WHERE " + in + " AND STATUS = 'F'");
            lock.BindAll({code, four[0], four[1], four[2], four[3]});
            lock.Run();
            if (db.Changes() != 4) {
                state.SkipWithError("the seats were not free");
                break;
            }
            lock.Reset();
            SqliteStatement& order = db.Cached(
                "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, BARCODE, SECTIONCODE, ORDERSTATUS, "
                "ORDERPASSWORD, SEATCOUNT, CREATENODE, CREATEGROUP, CREATEUSER, CREATETIME, ORDERFROM, HOLDCONNECTION) "
                "VALUES ('01', ?1, ?2, ?1 || ?3, ?4, 'N', ?3, 4, '01', 'BO001', 'zhangw', datetime('now'), '1', "
                "'1000000000000001')");
            order.BindAll({code, kProduct, std::to_string(100000000000 + serial * 7919 % 99991), kSection});
            order.Run();
            order.Reset();
            tx.Commit();
        }
        {
            SqliteTransaction tx(db);
            SqliteStatement& end = db.Cached("UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'C' WHERE NODECODE = '01' AND ORDERCODE = ?");
            end.BindAll({code});
            end.Run();
            end.Reset();
            SqliteStatement& undo =
                db.Cached("UPDATE QOR_SEAT_SHOW SET STATUS = 'F', ORDERCODE = NULL WHERE ORDERCODE = ?1 AND " + in);
            undo.BindAll({code, four[0], four[1], four[2], four[3]});
            undo.Run();
            undo.Reset();
            tx.Commit();
        }
    }
    CountPages(state, SqlitePagesWritten(db) - before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSeatsAndOrderRow)->Unit(benchmark::kMicrosecond);

// The sweep of stale holds as order creation runs it, on 100,000 orders of
// which 1,000 are open and stale (each holding one seat): the first sweep of
// a creation frees them, every later one finds nothing. Each iteration is
// rolled back, so "Releases1000" frees the same thousand every time.
struct SweepFixture {
    SweepFixture() {
        file = dir.File("qor.db");
        testing::CopyDemoDatabase(file);
        SqliteDatabase db = OpenServerDatabase(file, OpenMode::Existing);
        db.Exec(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
            "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS, CREATETIME, "
            "HOLDCONNECTION) "
            "SELECT '01', printf('01S%06d', i), 'P0000009', 'A1', CASE WHEN i % 100 = 0 THEN 'N' ELSE 'A' END, "
            "CASE WHEN i % 100 = 0 THEN '2000-01-01 00:00:00' ELSE datetime('now', 'localtime') END, "
            "'1000000000000001' FROM n;"
            "UPDATE QOR_SEAT_SHOW SET STATUS = 'B', ORDERCODE = printf('01S%06d', (SEATCODE % 1000) * 100) "
            "WHERE SEATCODE IN (SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = 'P0000009' AND STATUS = 'F' "
            "ORDER BY SEATCODE LIMIT 1000);");
    }
    testing::TempDir dir;
    std::string file;
};

SweepFixture& Sweeps() {
    static SweepFixture fixture;
    return fixture;
}

void BM_Sweep_Releases1000(benchmark::State& state) {
    SqliteDatabase db = OpenServerDatabase(Sweeps().file, OpenMode::Existing);
    for (auto _ : state) {
        SqliteTransaction tx(db);
        if (SweepStaleHolds(db, "01").released != 1000) {
            state.SkipWithError("the stale orders were not found");
            break;
        }
        tx.Rollback();
    }
}
BENCHMARK(BM_Sweep_Releases1000)->Unit(benchmark::kMicrosecond);

void BM_Sweep_NothingStale(benchmark::State& state) {
    SqliteDatabase db = OpenServerDatabase(Sweeps().file, OpenMode::Existing);
    SqliteTransaction tx(db);
    SweepStaleHolds(db, "01");  // frees the thousand, inside this transaction only
    for (auto _ : state) {
        if (SweepStaleHolds(db, "01").released != 0) {
            state.SkipWithError("a second sweep found stale orders");
            break;
        }
    }
    tx.Rollback();
}
BENCHMARK(BM_Sweep_NothingStale)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor::platform

int main(int argc, char** argv) {
    return qor::bench::RunWithRatios(
        argc, argv,
        {{"lock 4 seats, create the order, release it", "BM_LockOrderAndRelease", "BM_BareSeatUpdateAndUndo", true},
         {"the same with the order row written by hand", "BM_LockOrderAndRelease", "BM_BareSeatsAndOrderRow", true}});
}
