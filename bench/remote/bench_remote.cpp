// The server process on 127.0.0.1 beside the embedded server, on one copy of
// the demo database and the same calls: a single call's own cost (a one-row
// pipe read), the seat map's read of the arena's 20,000-seat section, and
// locking four seats into a new order and releasing it. Then order handling's
// own searches on the order benches' file of 1,100,000 orders (bench/common),
// through the process's connection, which is either: an order by its code,
// and a month of web orders (about 40,000) listed to their records.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AppServer.h"
#include "BenchRatios.h"
#include "Clock.h"
#include "OrderBenchData.h"
#include "OrderHandlerCommon.h"
#include "QORContext.h"
#include "RemoteConnection.h"
#include "ServerProcess.h"
#include "TestFiles.h"
#include "WireCodec.h"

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
        process = std::make_unique<testing::ServerProcess>(file);
        remote = remote::OpenRemoteServer(process->TillSettings());
        embedded = AppServer::Open(file);
        for (auto* server : {remote.get(), static_cast<IServerConnection*>(embedded.get())})
            if (!server->Login("zhangw", testing::kDemoPassword)) throw std::runtime_error("demo login refused");
    }
    std::vector<std::int64_t> Next() {
        if (at + 4 > seats.size()) at = 0;
        std::vector<std::int64_t> four(seats.begin() + static_cast<long>(at),
                                       seats.begin() + static_cast<long>(at + 4));
        at += 4;
        return four;
    }
    IServerConnection& Server(bool isRemote) { return isRemote ? *remote : *embedded; }

    testing::TempDir dir;
    std::string file;
    std::string context;
    std::vector<std::int64_t> seats;
    std::size_t at = 0;
    std::unique_ptr<testing::ServerProcess> process;
    std::shared_ptr<IServerConnection> remote;
    std::shared_ptr<AppServer> embedded;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

DataPacket Delta(const std::vector<std::int64_t>& seats) {
    DataPacket delta;
    delta.fields = {{"SEATCODE", FieldType::Integer, 0, true, {}}, {"STATUS", FieldType::String, 1, false, {}}};
    for (std::int64_t seat : seats) delta.rows.push_back({RowKind::Modified, {Variant(seat), Variant("B")}, {}});
    return delta;
}

// range(0): 1 through the server process, 0 embedded.
void BM_OneCall(benchmark::State& state) {
    Fixture& f = Shared();
    IServerConnection& server = f.Server(state.range(0) == 1);
    for (auto _ : state) {
        const DataPacket p = server.GetData(f.context, "SELECT CUSTOMMODULE FROM QOR_SYSINFO_SHOW LIMIT 1", {});
        benchmark::DoNotOptimize(p.rows.size());
    }
}
BENCHMARK(BM_OneCall)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SectionSeats(benchmark::State& state) {
    Fixture& f = Shared();
    auto& server = dynamic_cast<ITicketOfficeServer&>(f.Server(state.range(0) == 1));
    for (auto _ : state) {
        const DataPacket seats = server.GetSeat(f.context, kSection, kProduct);
        if (seats.rows.size() < 10000) {
            state.SkipWithError("the section was not read");
            break;
        }
    }
}
BENCHMARK(BM_SectionSeats)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The section's packet into the wire's bytes and back, alone: what the
// remote read adds in encoding on the server and decoding on the till.
void BM_SectionPacketWire(benchmark::State& state) {
    Fixture& f = Shared();
    const DataPacket seats = f.embedded->GetSeat(f.context, kSection, kProduct);
    std::string bytes;
    for (auto _ : state) {
        remote::PutPacket(seats, &bytes);
        const DataPacket back = remote::GetPacket(bytes);
        benchmark::DoNotOptimize(back.rows.size());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SectionPacketWire)->Unit(benchmark::kMillisecond);

void BM_LockOrderAndRelease(benchmark::State& state) {
    Fixture& f = Shared();
    auto& server = dynamic_cast<ITicketOfficeServer&>(f.Server(state.range(0) == 1));
    for (auto _ : state) {
        const DataPacket order = server.CreateOrderAndBooking(false, f.context, kProduct, kSection, 4, Delta(f.Next()));
        if (order.rows.empty() || !server.ReleaseSeat(f.context, order.rows[0].values[1].GetString())) {
            state.SkipWithError("the seats were not locked and released");
            break;
        }
    }
}
BENCHMARK(BM_LockOrderAndRelease)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The order benches' file, served by a process of its own and embedded, the
// order-handling module's context and rights read once.
struct OrderFixture {
    OrderFixture() {
        file = bench::OrderBenchFile(newest);
        process = std::make_unique<testing::ServerProcess>(file);
        remote = remote::OpenRemoteServer(process->TillSettings());
        embedded = AppServer::Open(file);
        for (auto* server : {remote.get(), static_cast<IServerConnection*>(embedded.get())})
            if (!server->Login("lina", testing::kDemoPassword)) throw std::runtime_error("demo login refused");
        qor::TQORContext ctx;
        ctx.SetLoginNodeCode("01");
        ctx.SetWorkingNodeCode("01");
        ctx.SetLoginUserCode("lina");
        ctx.SetLoginGroupCode("TC001");
        ctx.SetLoginUserLevel("C");
        context = ctx.AsString();
        Use(false);
        privileges.InitialGetPrivileges(context, "2");
        qor::SPOrderHandler = &privileges;
        month = bench::WebOrders("", 30, newest, privileges.CanSeachOtherGroupOrders());
        monthOrders = qor::odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(month)->Count();
    }
    // Order handling reads through the process's connection, which it keeps
    // while it is loaded: the module is unloaded, the connection set, the module's context set again.
    void Use(bool isRemote) {
        qor::FinalizeOrderHandler();
        SetServer(isRemote ? remote : std::static_pointer_cast<IServerConnection>(embedded));
        SetOrderHandlerContext(context);
    }

    DateTime newest = qor::Today();
    std::string file;
    std::unique_ptr<testing::ServerProcess> process;
    std::shared_ptr<IServerConnection> remote;
    std::shared_ptr<AppServer> embedded;
    std::string context;
    TSPOrderHandler privileges;
    qor::TOrderHandlerSearchCondition month;
    int monthOrders = 0;
};

OrderFixture& SharedOrders() {
    static OrderFixture fixture;
    return fixture;
}

void BM_OrderByCode(benchmark::State& state) {
    OrderFixture& f = SharedOrders();
    f.Use(state.range(0) == 1);
    const std::string code = bench::CodeOf(777777);
    for (auto _ : state) {
        if (qor::odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(code)->Count() != 1) {
            state.SkipWithError("the order was not found");
            break;
        }
    }
}
BENCHMARK(BM_OrderByCode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MonthListing(benchmark::State& state) {
    OrderFixture& f = SharedOrders();
    f.Use(state.range(0) == 1);
    for (auto _ : state) {
        if (qor::odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(f.month)->Count() != f.monthOrders) {
            state.SkipWithError("the month was not listed whole");
            break;
        }
    }
    state.counters["orders"] = f.monthOrders;
}
BENCHMARK(BM_MonthListing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor::platform

int main(int argc, char** argv) {
    return qor::bench::RunWithRatios(
        argc, argv,
        {{"one pipe read, remote over embedded", "BM_OneCall/1", "BM_OneCall/0"},
         {"the arena section's 20,000 seats, remote over embedded", "BM_SectionSeats/1", "BM_SectionSeats/0"},
         {"lock 4 seats, create the order, release it, remote over embedded", "BM_LockOrderAndRelease/1",
          "BM_LockOrderAndRelease/0"},
         {"an order by its code, remote over embedded", "BM_OrderByCode/1", "BM_OrderByCode/0"},
         {"a month of web orders listed, remote over embedded", "BM_MonthListing/1", "BM_MonthListing/0"}});
}
