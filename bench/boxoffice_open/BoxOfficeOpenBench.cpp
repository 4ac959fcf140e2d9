// Opening the demo arena's 20,000-seat section on the main form (offscreen,
// not painted): the whole section choice of a newly chosen performance, and
// the section's own part of it (GetSection, UpdateSection, the filter,
// GetSeat, UpdateSeat).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <stdexcept>

#include "BoxOfficeTestSupport.h"
#include "QORSeatMapCompositeShow.h"
#include "ScriptedScreens.h"
#include "UITicketOfficeShow.h"

namespace {

// Set in main for the whole benchmark run; OpenForm reads it, so no form may be built before main
// sets it.
qor::testing::DemoServer* demo = nullptr;

// The performance the scripted screens hand to SelectProduct, with every right granted.
qor::TProductChoice Arena() {
    qor::TProductChoice c;
    c.ProductCode = "P0000009";
    c.FullProductName = "东方体育馆 - 2024巡回演唱会·杭州站";
    c.PlaceGroupCode = "DF001";
    c.OwnerGroupCode = "TC001";
    c.Rights = qor::TProductRights::All();
    return c;
}

struct OpenForm {
    // The screens are attached and the choice is queued before SelectProduct, which takes it from
    // them. It throws so a benchmark cannot time a form with no performance.
    OpenForm() {
        form = std::make_unique<qor::TUITicketOfficeShow>();
        form->resize(1600, 1000);
        screens.form = &form->Screens();
        form->Module().SetScreens(&screens);
        form->SnapIn().SetContext(demo->ContextOf("zhangw"));
        screens.choices.push_back(Arena());
        if (!form->Module().SelectProduct()) throw std::runtime_error("no performance");
    }
    void ChooseArena() {
        // Queued before actSelectSectionExecute, which reads the section from the scripted
        // screens.
        screens.sections.push_back("A1");
        form->Module().actSelectSectionExecute();
        // Anything other than the full 20,000 seats aborts the run rather than timing a partial
        // section.
        if (form->Module().cdsSeat.RecordCount() != 20000) throw std::runtime_error("arena not loaded");
    }
    qor::testing::ScriptedScreens screens;
    std::unique_ptr<qor::TUITicketOfficeShow> form;
};

void BM_OpenArena_NewPerformance(benchmark::State& state) {
    for (auto _ : state) {
        // Building and destroying the form are left out of the timing; only the section choice is
        // measured.
        state.PauseTiming();
        auto open = std::make_unique<OpenForm>();
        state.ResumeTiming();
        open->ChooseArena();
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenArena_NewPerformance)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenArena_SectionOnly(benchmark::State& state) {
    OpenForm open;
    open.ChooseArena();
    auto& module = open.form->Module();
    auto& map = *open.form->SeatMap();
    for (auto _ : state) {
        // Repeats the section part step by step on a form that already has the arena open.
        module.GetSection();
        map.ClearData();
        map.SetFloorSource(module.cdsFloor());
        map.SetRowSource(module.cdsRow());
        map.UpdateSection();
        module.FilterSeatMap();
        module.RefreshSeat();
        // Keeps the result from being optimised away.
        benchmark::DoNotOptimize(module.cdsSeat.RecordCount());
    }
}
BENCHMARK(BM_OpenArena_SectionOnly)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RefreshArenaSeats(benchmark::State& state) {
    OpenForm open;
    open.ChooseArena();
    for (auto _ : state) open.form->Module().RefreshSeat();
}
BENCHMARK(BM_RefreshArenaSeats)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is made, so Qt starts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The server outlives every benchmark; demo is cleared after it stops being used.
    qor::testing::DemoServer server;
    demo = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    demo = nullptr;
    return 0;
}
