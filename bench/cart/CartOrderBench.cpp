// The tenth order of a shopping cart: four seats of the demo arena locked
// under the cart's code through the business object, the reply put into a
// cart list of nine orders, and the cart's totals read after the merge.
// Alone beside it: the merge and the totals without the server.

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "BoxOfficeTestSupport.h"
#include "CDTicketOfficeShow.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::FieldType;
using platform::RowKind;
using platform::Variant;

constexpr const char* kProduct = "P0000009";
constexpr const char* kSection = "A1";

struct Cart {
    Cart() {
        const std::string context = demo.ContextOf("zhangw");
        impl.SetContext(context);
        module.SetContext(context);
        TicketOfficeShowImpl = &impl;
        platform::TClientDataSet rows("seats");
        rows.SetData(demo.Connection().GetData(
            context,
            "SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = ? AND SECTIONCODE = ? AND KIND = 'N' "
            "AND STATUS = 'F' ORDER BY SEATCODE LIMIT 4000",
            {kProduct, kSection}));
        for (rows.First(); !rows.Eof(); rows.Next()) seats.push_back(rows.FieldByName("SEATCODE").AsLargeInt());
        if (seats.size() < 400) throw std::runtime_error("the arena has too few free seats");
    }
    ~Cart() { TicketOfficeShowImpl = nullptr; }

    DataPacket NextFour() {
        if (at + 4 > seats.size()) at = 0;
        DataPacket delta;
        delta.fields = {{"SEATCODE", FieldType::Integer, 0, true, {}}, {"STATUS", FieldType::String, 1, false, {}}};
        for (std::size_t i = at; i < at + 4; ++i) delta.rows.push_back({RowKind::Modified, {Variant(seats[i]), Variant("B")}, {}});
        at += 4;
        return delta;
    }
    // Locks four seats into a new order of the cart and puts it into the list.
    void AddOrder() {
        if (!impl.CreateOrderByBatch(kProduct, kSection, 4, NextFour())) throw std::runtime_error("not locked");
        if (!module.AddToOrderList(impl.OrderData().Data(), "")) throw std::runtime_error("not merged");
    }
    void Release() {
        if (!impl.BatchCode().empty() && !impl.ReleaseBatch(impl.BatchCode())) throw std::runtime_error("not released");
        impl.SetBatchCode("");
        module.cdsOrderList.Close();
    }

    testing::DemoServer demo;
    TTicketOfficeShowImpl impl;
    TCDTicketOfficeShow module;
    std::vector<std::int64_t> seats;
    std::size_t at = 0;
};

Cart& Shared() {
    static Cart cart;
    return cart;
}

void BM_TenthOrderIntoTheCart(benchmark::State& state) {
    Cart& cart = Shared();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cart.Release();
        for (int i = 0; i < 9; ++i) cart.AddOrder();
        cart.module.BatchSeat();
        state.ResumeTiming();
        cart.AddOrder();
        total = cart.module.BatchReceivables() + cart.module.BatchSeat();
    }
    cart.Release();
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_TenthOrderIntoTheCart)->Unit(benchmark::kMillisecond)->UseRealTime();

// The merge of one order packet into a list of `range(0)` orders and the totals after it.
void BM_MergeIntoTheCartList(benchmark::State& state) {
    Cart& cart = Shared();
    cart.Release();
    cart.AddOrder();
    const DataPacket order = cart.impl.OrderData().Data();
    cart.Release();
    const int orders = static_cast<int>(state.range(0));
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cart.module.cdsOrderList.Close();
        for (int i = 0; i < orders; ++i) cart.module.AddToOrderList(order, "");
        cart.module.BatchSeat();
        state.ResumeTiming();
        cart.module.AddToOrderList(order, "");
        total = cart.module.BatchReceivables() + cart.module.BatchSeat();
    }
    cart.module.cdsOrderList.Close();
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_MergeIntoTheCartList)->Arg(9)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
