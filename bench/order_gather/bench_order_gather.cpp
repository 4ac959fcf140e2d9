// The sale dialog's first steps on a 500-seat order of the arena's
// 20,000-seat section, 42 seats or so of each price level: gathering the
// order per level (with the order file written), then pricing it with the
// ordinary policy and with a percentage policy.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "BoxOfficeTestSupport.h"
#include "CDTicketOfficeOrderShow.h"
#include "CDTicketOfficeShow.h"
#include "DemoChoices.h"
#include "QORDialog.h"
#include "TicketOfficeShowDM.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

constexpr int kSeats = 500;
constexpr const char* kProduct = "P0000009";
constexpr const char* kSection = "A1";

// The main form's map and screens as far as opening a section needs them.
class QuietMap : public ISeatMap {
public:
    void ClearData() override {}
    void UpdateSection() override {}
    void SetFilter(const std::string&) override {}
    void UpdateSeat() override {}
    int GetSelectedCellCount() const override { return 0; }
    bool IsSelectSameFloor() const override { return true; }
    int GetSelectNumByPriceLevel(const std::string&) const override { return 0; }
    void GatherSelectedSeat() override {}
    void ClearSelection() override {}
    void LockSelectedCells() override {}
    void SetPrompt(const std::string&) override {}
};

class OneChoice : public ITicketOfficeScreens {
public:
    std::optional<TProductChoice> ShowSearch(const std::string&, const std::string&) override {
        return testing::HallChoice(kProduct);
    }
    std::string SelectSection(const std::string&, const std::string&) override { return kSection; }
    void CloseMainForm() override {}
};

// A locked order as the sale dialog finds it: the main module's seat rows
// of the order changed and not yet merged.
struct Fixture {
    Fixture() : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.Path());
        const std::string context = demo.ContextOf("zhangw");
        main.SetSeatMap(&map);
        main.SetScreens(&screens);
        main.SetContext(context);
        impl.SetContext(context);
        TicketOfficeShowImpl = &impl;
        CDTicketOfficeShow = &main;
        TicketOfficeShowDM = &dm;
        main.actSelectProductExecute();

        // About the same number of free ordinary seats of every level.
        std::map<std::string, int> taken;
        int selected = 0;
        auto& seats = main.cdsSeat;
        for (seats.First(); !seats.Eof() && selected < kSeats; seats.Next()) {
            const std::string level = seats.FieldByName("PRICELEVEL").AsString();
            if (seats.FieldByName("STATUS").AsString() != "F" || seats.FieldByName("KIND").AsString() != "N" ||
                taken[level] >= kSeats / 12 + 1)
                continue;
            seats.Edit();
            seats.FieldByName("SELECTED").SetAsString("Y");
            seats.Post();
            ++taken[level];
            ++selected;
        }
        if (!impl.CreateOrderAndBooking(false, kProduct, kSection, selected, seats.Delta()))
            throw std::runtime_error("the seats were not locked");
        for (seats.First(); !seats.Eof(); seats.Next()) {
            if (seats.FieldByName("SELECTED").AsString() != "Y") continue;
            seats.Edit();
            seats.FieldByName("ORDERCODE").SetAsString(impl.OrderCode());
            seats.FieldByName("SELECTED").SetAsString("N");
            seats.Post();
        }
        impl.SaleClassApply(main.GetSelectSeatNumByPriceLevel(), main.cdsSaleClass, main.cdsSaleClassLevel(),
                            main.cdsSaleClassPrivileges());

        module = std::make_unique<TCDTicketOfficeOrderShow>();
        module->QORContext().SetAsString(context);
        module->SetContext(context);
        module->SetProductCode(kProduct);
        module->SetSectionCode(kSection);
        module->SetPostTicketPrice_Sort(main.PostTicketPrice_Sort());
        CDTicketOfficeOrderShow = module.get();
        module->OrderGather();
        module->GetSalePolicy();
        // Every policy may be applied here, eligible or not.
        dm.cdsSaleClass.SetFiltered(false);
    }
    ~Fixture() { std::filesystem::current_path(previous); }

    std::filesystem::path previous;
    testing::TempDir dir;
    testing::DemoServer demo;
    TTicketOfficeShowImpl impl;
    TCDTicketOfficeShow main;
    TTicketOfficeShowDM dm;
    QuietMap map;
    OneChoice screens;
    std::unique_ptr<TCDTicketOfficeOrderShow> module;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void GatherAndPrice(benchmark::State& state, const char* policy) {
    Fixture& f = Shared();
    for (auto _ : state) {
        f.module->OrderGather();
        if (!f.module->SaleClassApply(policy)) {
            state.SkipWithError("the order was not priced");
            break;
        }
    }
    if (f.module->cdsOrder.FieldByName("SEATCOUNT").AsInteger() != kSeats) state.SkipWithError("not the whole order");
    state.counters["seats"] = kSeats;
    state.counters["due"] = f.module->cdsOrder.FieldByName("RECEIVABLES").AsFloat();
}

void BM_GatherOnly(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) f.module->OrderGather();
    state.counters["seats"] = f.module->cdsOrder.FieldByName("SEATCOUNT").AsInteger();
}

// The order file alone, which the gathering writes each time.
void BM_SaveOrderFile(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) f.module->cdsOrder.SaveToFile(kOrderFileName);
}

void BM_GatherAndOrdinaryPolicy(benchmark::State& state) { GatherAndPrice(state, "SC01"); }
void BM_GatherAndGroupDiscount(benchmark::State& state) { GatherAndPrice(state, "SC05"); }

void BM_FreeDiscount(benchmark::State& state) {
    Fixture& f = Shared();
    f.module->OrderGather();
    for (auto _ : state) f.module->SetOrderDiscountAndMoney("85");
}

BENCHMARK(BM_GatherOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOrderFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatherAndOrdinaryPolicy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatherAndGroupDiscount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeDiscount)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
