// The SQL pipe's cost over SQLite: a 20,000-row read into a data packet (and
// into a client dataset), and a one-row UPDATE, each against the same
// statement run on SQLite directly.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "AppServer.h"
#include "ClientDataSet.h"
#include "PipeProxy.h"
#include "QORContext.h"

namespace qor::platform {
namespace {

// The read benchmarks report this many items per iteration, because the constructor inserts
// exactly this many rows into T_SEAT.
constexpr int kSeats = 20000;
constexpr const char* kSelect =
    "select SEATCODE, STATUS, KIND, PRICELEVEL, FLOORNO, ROWNO, SEATNO, PRICE, ORDERCODE, LOCKTIME from T_SEAT";
// A write the customer form sends: the pipe takes only the screens' writes.
constexpr const char* kUpdate = "update QOR_ORDER_CLIENT_SHOW set TEL = ? where NODECODE = '01' and ORDERCODE = ?";

// One demo database with a seat table, shared by every benchmark of the run.
struct Fixture {
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qor-bench-pipe-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX inside the string's own buffer, so after this call
        // pattern holds the path of the directory it just created.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        file = dir + "/qor.db";
        CreateDemoDatabase(file, "bench-pass");
        {
            SqliteDatabase db = OpenServerDatabase(file, OpenMode::Existing);
            db.Exec(
                "CREATE TABLE T_SEAT (SEATCODE VARCHAR(16) PRIMARY KEY, STATUS CHAR(1), KIND CHAR(1), "
                "PRICELEVEL VARCHAR(2), FLOORNO INTEGER, ROWNO INTEGER, SEATNO INTEGER, PRICE REAL, "
                "ORDERCODE VARCHAR(16), LOCKTIME DATETIME)");
            // All 20,000 inserts share one transaction and a single commit, which keeps the setup
            // from paying a separate commit for every row.
            SqliteTransaction tx(db);
            auto insert = db.Prepare("INSERT INTO T_SEAT VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            for (int i = 0; i < kSeats; ++i) {
                // Resetting before each bind lets one prepared statement serve every row.
                insert.Reset();
                // Each row has ten values, one per column of kSelect. For i = 0 they are S100000,
                // A, E, level 1, floor 1, row 1, seat 1, price 180, order O0 and a lock time. For
                // i = 1 they are S100001, F, N, level 2, floor 1, row 1, seat 2, price 220 and two
                // nulls. So every seventh seat is taken, every row number holds 50 seats, and each
                // floor holds 10,000 seats.
                insert.BindAll({"S" + std::to_string(100000 + i), i % 7 ? "F" : "A", i % 11 ? "N" : "E",
                                std::to_string(1 + i % 12), 1 + i / 10000, 1 + (i / 50) % 200, 1 + i % 50,
                                180.0 + (i % 12) * 40.0, i % 7 ? Variant() : Variant("O" + std::to_string(i)),
                                i % 7 ? Variant() : Variant("2024-05-01 19:30:00")});
                insert.Run();
            }
            // Assigning an empty statement drops the prepared insert before the transaction
            // commits.
            insert = SqliteStatement();
            // A web order, whose customer any operator of the node may edit.
            db.Exec("INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERFROM) "
                    "VALUES ('01', '01BENCH1', 'P0000001', 'H1', '3');"
                    "INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, CNAME) VALUES ('01', '01BENCH1', 'x')");
            tx.Commit();
        }
        // The server opens the file only after the setup transaction has committed, so it sees the
        // seat table and the web order.
        server = AppServer::Open(file);
        if (!server->Login("zhangw", "bench-pass")) throw std::runtime_error("bench login refused");
        qor::TQORContext context;
        context.SetLoginNodeCode("01");
        context.SetWorkingNodeCode("01");
        context.SetLoginGroupCode("BO001");
        context.SetLoginUserCode("zhangw");
        context.SetLoginUserLevel("G");
        context.SetLoginOwnerCode("DF001");
        context.SetLoginUserName("张伟");
        context.SetLoginGroupName("大剧院售票处");
        context.SetLoginUserId(1003);
        // The server calls take the serialized context string, not the object.
        ctx = context.AsString();
        // This second connection reaches the same file beside the server's own. The busy timeout
        // lets one connection wait while the other holds a lock.
        direct = SqliteDatabase(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        RegisterServerFunctions(direct);  // the file's column guards call them
        sqlite3_busy_timeout(direct.Handle(), kBusyTimeoutMs);
        direct.Exec("PRAGMA synchronous = NORMAL");
    }
    // Both connections are closed before the directory is removed, so no open handle points into
    // the files being deleted.
    ~Fixture() {
        server.reset();
        direct = SqliteDatabase();
        std::filesystem::remove_all(dir);
    }

    std::string dir, file, ctx;
    std::shared_ptr<AppServer> server;
    SqliteDatabase direct;
};

// The static is built on the first call, so every benchmark in the run shares one setup.
Fixture& F() {
    static Fixture fixture;
    return fixture;
}

// The direct read: the same statement stepped, fields typed by their declared
// types, every value copied by its storage class without checks.
DataPacket DirectPacket(SqliteDatabase& db) {
    auto stmt = db.Prepare(kSelect);
    DataPacket packet;
    const int columns = stmt.ColumnCount();
    for (int c = 0; c < columns; ++c)
        packet.fields.push_back(FieldFromDeclType(stmt.ColumnName(c), stmt.ColumnDeclType(c)).field);
    while (stmt.Step()) {
        PacketRow& row = packet.rows.emplace_back();
        row.values.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            switch (stmt.ColumnStorage(c)) {
            case SQLITE_INTEGER: row.values.emplace_back(stmt.ColumnInt(c)); break;
            case SQLITE_FLOAT: row.values.emplace_back(stmt.ColumnDouble(c)); break;
            case SQLITE_NULL: row.values.emplace_back(); break;
            // Text and any other storage class not listed above are copied as strings.
            default: row.values.emplace_back(std::string(stmt.ColumnText(c))); break;
            }
        }
    }
    return packet;
}

void BM_Read_Direct(benchmark::State& state) {
    auto& f = F();
    for (auto _ : state) {
        DataPacket p = DirectPacket(f.direct);
        benchmark::DoNotOptimize(p.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kSeats);
}

// This sets a floor for the read: it only steps the statement and touches each value, and builds
// no packet.
void BM_Read_DirectStepOnly(benchmark::State& state) {
    auto& f = F();
    for (auto _ : state) {
        auto stmt = f.direct.Prepare(kSelect);
        double sum = 0;
        while (stmt.Step()) {
            for (int c = 0; c < stmt.ColumnCount(); ++c) {
                switch (stmt.ColumnStorage(c)) {
                // The values are summed so the reads have a use and are not skipped.
                case SQLITE_INTEGER: sum += static_cast<double>(stmt.ColumnInt(c)); break;
                case SQLITE_FLOAT: sum += stmt.ColumnDouble(c); break;
                case SQLITE_NULL: break;
                default: sum += static_cast<double>(stmt.ColumnText(c).size()); break;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSeats);
}

void BM_Read_Pipe(benchmark::State& state) {
    auto& f = F();
    for (auto _ : state) {
        // The pipe runs the same statement with no parameters, using the fixture's context.
        DataPacket p = f.server->GetData(f.ctx, kSelect, {});
        benchmark::DoNotOptimize(p.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kSeats);
}

void BM_Read_DirectIntoDataSet(benchmark::State& state) {
    auto& f = F();
    for (auto _ : state) {
        TClientDataSet ds;
        // The packet is moved into a fresh dataset on every iteration, so the dataset's load is
        // timed together with the read.
        ds.SetData(DirectPacket(f.direct));
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kSeats);
}

void BM_Read_PipeIntoDataSet(benchmark::State& state) {
    auto& f = F();
    for (auto _ : state) {
        TClientDataSet ds;
        ds.SetData(f.server->GetData(f.ctx, kSelect, {}));
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kSeats);
}

// The same UPDATE, prepared, bound and run once per iteration (autocommit).
void BM_Update_Direct(benchmark::State& state) {
    auto& f = F();
    int i = 0;
    for (auto _ : state) {
        auto stmt = f.direct.Prepare(kUpdate);
        // Because i alternates, TEL is written as B and then F, so every update stores a value
        // different from the one before it.
        stmt.Bind(1, ++i % 2 ? "B" : "F");
        stmt.Bind(2, "01BENCH1");
        stmt.Run();
    }
}

void BM_Update_Pipe(benchmark::State& state) {
    auto& f = F();
    int i = 0;
    for (auto _ : state) {
        // A result other than 1 means the single order row was not updated, and the run stops.
        if (f.server->ExecSQL(f.ctx, kUpdate, {++i % 2 ? "B" : "F", "01BENCH1"}) != 1) {
            state.SkipWithError("ExecSQL failed");
            break;
        }
    }
}

// Reads are reported in milliseconds and the one-row updates in microseconds.
BENCHMARK(BM_Read_DirectStepOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Pipe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_DirectIntoDataSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_PipeIntoDataSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Update_Direct)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Update_Pipe)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor::platform

// The library's standard main runs every benchmark registered above.
BENCHMARK_MAIN();
