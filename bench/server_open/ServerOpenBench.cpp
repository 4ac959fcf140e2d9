// Opening the server's connection on the demo file, once the file has been
// opened before (its schema is current, its column guards built), beside a
// bare SQLite connection that does what any program must before its first
// read: open the file, set the same connection settings, read the schema.
// Another connection stays open throughout, as the other tills' sessions of a
// running server do, so that no close is the file's last (which would
// checkpoint the write-ahead log and remove it). A third side opens a copy
// of the file without the column guards' triggers: what reading them costs.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "AppServer.h"
#include "BenchRatios.h"
#include "TestFiles.h"

namespace qor::platform {
namespace {

struct Fixture {
    Fixture() {
        file = dir.File("qor.db");
        testing::CopyDemoDatabase(file);
        held = AppServer::Open(file);  // the first open of the file
        unguarded = dir.File("unguarded.db");
        testing::CopyDemoDatabase(unguarded);
        SqliteDatabase db(unguarded, SQLITE_OPEN_READWRITE);
        std::vector<std::string> guards;
        auto list = db.Prepare("SELECT name FROM sqlite_schema WHERE type = 'trigger' AND name LIKE 'qor_column_guard_%'");
        while (list.Step()) guards.emplace_back(list.ColumnText(0));
        list = SqliteStatement();
        for (const std::string& name : guards) db.Exec("DROP TRIGGER \"" + name + "\"");
        heldUnguarded = std::move(db);
    }
    testing::TempDir dir;
    std::string file, unguarded;
    std::shared_ptr<AppServer> held;
    SqliteDatabase heldUnguarded;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_OpenServerConnection(benchmark::State& state) {
    const std::string& file = Shared().file;
    for (auto _ : state) {
        auto server = AppServer::Open(file);
        benchmark::DoNotOptimize(server.get());
    }
}
BENCHMARK(BM_OpenServerConnection)->Unit(benchmark::kMicrosecond);

void BM_OpenSessionConnection(benchmark::State& state) {
    IdleConnections connections(Shared().file);
    AppServer::Open(connections);  // the server process's first session
    for (auto _ : state) {
        auto server = AppServer::Open(connections);
        benchmark::DoNotOptimize(server.get());
    }
}
BENCHMARK(BM_OpenSessionConnection)->Unit(benchmark::kMicrosecond);

void OpenBare(benchmark::State& state, const std::string& file) {
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            state.SkipWithError("the file did not open");
            sqlite3_close_v2(db);
            break;
        }
        sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON; "
                     "PRAGMA mmap_size = 268435456; SELECT count(*) FROM sqlite_schema",
                     nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
}

void BM_OpenBareConnection(benchmark::State& state) { OpenBare(state, Shared().file); }
BENCHMARK(BM_OpenBareConnection)->Unit(benchmark::kMicrosecond);

void BM_OpenBareConnectionWithoutGuards(benchmark::State& state) { OpenBare(state, Shared().unguarded); }
BENCHMARK(BM_OpenBareConnectionWithoutGuards)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor::platform

int main(int argc, char** argv) {
    return qor::bench::RunWithRatios(
        argc, argv,
        {{"open the server's connection on a file opened before", "BM_OpenServerConnection", "BM_OpenBareConnection"},
         {"the same beside a file without the column guards", "BM_OpenServerConnection",
          "BM_OpenBareConnectionWithoutGuards"},
         {"a session's connection in the server process, after its first", "BM_OpenSessionConnection",
          "BM_OpenBareConnection"}});
}
