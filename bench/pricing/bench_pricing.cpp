// Pricing an order of 1,000 seats over the twelve price levels with each kind
// of policy: percentage (a sale, and a gift sale that marks every seat), buy
// N get M, and package. Each run starts from a freshly gathered order; the
// clock stands while an order is gathered and while the last one is dropped,
// so that only the pricing is timed.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "PolicyCalculate.h"
#include "PolicyOrderSets.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

using namespace testing;

constexpr int kSeats = 1000;

std::vector<OrderLevel> Levels() {
    std::vector<OrderLevel> out;
    const int per = kSeats / static_cast<int>(FPriceLevel.size());
    int rest = kSeats % static_cast<int>(FPriceLevel.size());
    double price = 880;
    for (std::string_view l : FPriceLevel) {
        out.push_back({std::string(l), price, per + (rest-- > 0 ? 1 : 0)});
        price -= 60;
    }
    return out;
}

std::vector<Terms> AllLevels(const std::vector<Terms>& one) {
    std::vector<Terms> out;
    for (std::string_view l : FPriceLevel)
        for (Terms t : one) {
            t.level = std::string(l);
            out.push_back(t);
        }
    return out;
}

void Run(benchmark::State& state, const PolicyDesc& policy) {
    const std::vector<OrderLevel> levels = Levels();
    PolicySets sets({policy});
    std::string saleSort, action, chosen;
    bool isGift = false;
    std::optional<OrderSets> order;
    for (auto _ : state) {
        state.PauseTiming();
        order.reset();
        order.emplace(levels);
        sets.Levels().First();
        state.ResumeTiming();
        const bool priced = PolicyCalculate(order->order, order->discount, order->account, order->seats, policy.code,
                                            "N", 0, saleSort, action, chosen, isGift, sets.saleClass, sets.Levels());
        if (!priced) state.SkipWithError("not priced");
        benchmark::DoNotOptimize(priced);
    }
    state.SetItemsProcessed(state.iterations() * kSeats);
}

void BM_Percentage(benchmark::State& state) {
    Run(state, {"D85", "01", "八五折", 1, AllLevels({{"", {}, {}, 85}})});
}
void BM_PercentageGiftSale(benchmark::State& state) {
    Run(state, {"D08", "08", "赠票", 1, AllLevels({{"", {}, {}, 0}})});
}
void BM_BuyNGetM(benchmark::State& state) {
    Run(state, {"G21", "01", "买二赠一", 2, AllLevels({{"", {}, 1, {}}})});
}
void BM_Package(benchmark::State& state) {
    Run(state, {"T4", "01", "四人套票", 4, AllLevels({{"", 1000.0, {}, {}}}), {}, "Y", "N"});
}

BENCHMARK(BM_Percentage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PercentageGiftSale)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuyNGetM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Package)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor

// No baseline of its own: three interleaved runs of each policy kind.
int main(int argc, char** argv) { return qor::bench::RunWithRatios(argc, argv, {}); }
