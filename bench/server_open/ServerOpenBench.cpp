// Opening the server's connection on the demo file, once the file has been
// opened before (its schema is current, its column guards built), beside a
// bare SQLite connection that does what any program must before its first
// read: open the file, set the same connection settings, read the schema.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "AppServer.h"
#include "BenchRatios.h"
#include "TestFiles.h"

namespace qor::platform {
namespace {

struct Fixture {
    Fixture() {
        file = dir.File("qor.db");
        testing::CopyDemoDatabase(file);
        AppServer::Open(file);  // the first open of the file
    }
    testing::TempDir dir;
    std::string file;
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

void BM_OpenBareConnection(benchmark::State& state) {
    const std::string& file = Shared().file;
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
BENCHMARK(BM_OpenBareConnection)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor::platform

int main(int argc, char** argv) {
    return qor::bench::RunWithRatios(
        argc, argv,
        {{"open the server's connection on a file opened before", "BM_OpenServerConnection", "BM_OpenBareConnection"}});
}
