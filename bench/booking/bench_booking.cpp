// One booking of 10 free seats of the arena's 20,000-seat section, as the
// booking dialog makes it: the seats locked into a new order, a booking
// module made, the order gathered and priced with the ordinary policy, the
// customer and order fields written and the booking stored on the server.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "BoxOfficeTestSupport.h"
#include "CDTicketOfficeBookShow.h"
#include "CDTicketOfficeShow.h"
#include "DemoChoices.h"
#include "TicketOfficeShowDM.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

// Book requires exactly this many seats in the stored order, so each iteration takes ten more free
// ordinary seats; 200 iterations need 2000.
constexpr int kSeats = 10;
constexpr const char* kProduct = "P0000009";
constexpr const char* kSection = "A1";
constexpr const char* kPolicy = "SC01";

// A seat map with no display: every call does nothing, reports no selection and the same floor, so
// the module runs without a form.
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

// Answers the search with the demo hall performance and the section A1, so the product selection
// runs without asking.
class OneChoice : public ITicketOfficeScreens {
public:
    std::optional<TProductChoice> ShowSearch(const std::string&, const std::string&) override {
        return testing::HallChoice(kProduct);
    }
    std::string SelectSection(const std::string&, const std::string&) override { return kSection; }
    void CloseMainForm() override {}
};

// The booking dialog's inputs: a customer by name, fetched on site.
class Inputs : public IBookShowControls {
public:
    std::string SaleClassText() const override { return "普通票"; }
    std::string ClientName() const override { return "李华"; }
    std::string FetchWayKey() const override { return kFetchOnSite; }
    bool PrintPriceChecked() const override { return true; }
    bool PrintDiscountedChecked() const override { return true; }
    std::string FailTimeText() const override { return "2099-12-31 23:59:59"; }
};

struct Fixture {
    // previous is captured first so the destructor can restore the working directory. The module
    // globals are pointed at this fixture's objects before actSelectProductExecute runs, and they
    // must outlive every use.
    Fixture() : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.Path());
        context = demo.ContextOf("zhangw");
        main.SetSeatMap(&map);
        main.SetScreens(&screens);
        main.SetContext(context);
        impl.SetContext(context);
        TicketOfficeShowImpl = &impl;
        CDTicketOfficeShow = &main;
        TicketOfficeShowDM = &dm;
        // Loads the chosen performance and section, so cdsSeat holds the seats before the first
        // Book.
        main.actSelectProductExecute();
    }
    ~Fixture() { std::filesystem::current_path(previous); }

    // Marks the next free ordinary seats as the clerk's selection.
    int Select() {
        // Takes rows with STATUS "F" and KIND "N", marking them selected and "B". It may return
        // fewer than kSeats once free seats run out, and then Book's seat count check fails.
        auto& seats = main.cdsSeat;
        int selected = 0;
        for (seats.First(); !seats.Eof() && selected < kSeats; seats.Next()) {
            if (seats.FieldByName("STATUS").AsString() != "F" || seats.FieldByName("KIND").AsString() != "N") continue;
            seats.Edit();
            seats.FieldByName("SELECTED").SetAsString("Y");
            seats.FieldByName("STATUS").SetAsString("B");
            seats.Post();
            ++selected;
        }
        return selected;
    }

    bool Book() {
        auto& seats = main.cdsSeat;
        const int selected = Select();
        // Delta hands the server only the rows Select edited; a false result counts as a failed
        // iteration.
        if (!impl.CreateOrderAndBooking(true, kProduct, kSection, selected, seats.Delta())) return false;
        // Stamps the new order code on the selected rows and clears SELECTED, so the next Book's
        // loop does not stamp them again.
        for (seats.First(); !seats.Eof(); seats.Next()) {
            if (seats.FieldByName("SELECTED").AsString() != "Y") continue;
            seats.Edit();
            seats.FieldByName("ORDERCODE").SetAsString(impl.OrderCode());
            seats.FieldByName("SELECTED").SetAsString("N");
            seats.Post();
        }
        // A fresh booking module for every booking, fed the shared context, product, section and
        // the main form's price sort.
        TCDTicketOfficeBookShow module;
        module.SetControls(&inputs);
        module.QORContext().SetAsString(context);
        module.SetContext(context);
        module.SetProductCode(kProduct);
        module.SetSectionCode(kSection);
        module.SetPostTicketPrice_Sort(main.PostTicketPrice_Sort());
        module.OrderGather();
        module.GetSalePolicy();
        // Clears any filter on the shared data module's sale classes before the policy is applied.
        dm.cdsSaleClass.SetFiltered(false);
        if (!module.SaleClassApply(kPolicy) || !module.SetForeBookClientInfo(false)) return false;
        module.SetOrderData(false);
        const bool stored = module.SaveForeBookInfo(module.Twin().Action(), module.Twin().SaleSort());
        // Folds this booking's edits into the data, so the next Delta holds only the next
        // booking's rows.
        seats.MergeChangeLog();
        // Success needs both the stored booking and a gathered order of exactly kSeats seats.
        return stored && module.cdsOrder().FieldByName("SEATCOUNT").AsInteger() == kSeats;
    }

    std::filesystem::path previous;
    testing::TempDir dir;
    testing::DemoServer demo;
    std::string context;
    TTicketOfficeShowImpl impl;
    TCDTicketOfficeShow main;
    TTicketOfficeShowDM dm;
    QuietMap map;
    OneChoice screens;
    Inputs inputs;
};

void BM_BookTenArenaSeats(benchmark::State& state) {
    // Static, so the demo server and the loaded section are built once and stay shared across
    // iterations; booked seats stay booked.
    static Fixture fixture;
    for (auto _ : state) {
        if (!fixture.Book()) {
            // Stops instead of timing iterations that no longer book.
            state.SkipWithError("the booking was not stored");
            break;
        }
    }
    state.counters["seats"] = kSeats;
}

// A fixed count, because each iteration uses up seats.
BENCHMARK(BM_BookTenArenaSeats)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
