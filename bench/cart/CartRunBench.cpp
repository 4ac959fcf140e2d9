// "收款出票" of a cart of 10 orders of 4 hall seats each, without a printer:
// the order checks, the ceiling test, the one settlement and the issue of
// all 40 tickets through the seat-sale module, and the closing refresh of
// the seat map. The orders are locked and priced while the clock stands.

#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "BoxOfficeTestSupport.h"
#include "CDTicketOfficeShow.h"
#include "DemoChoices.h"
#include "QORDialog.h"
#include "RecordingDialogService.h"
#include "ScriptedScreens.h"
#include "ScriptedSeatMap.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::FieldType;
using platform::RowKind;
using platform::TClientDataSet;
using platform::Variant;

// A hall product and section: AddOrder takes its seats from the module's own seat map after the
// product is selected, not from a query. Ten orders of four seats make 40 tickets per timed run.
constexpr const char* kProduct = "P0000001";
constexpr const char* kSection = "H1";
constexpr int kOrders = 10;
constexpr int kSeats = 4;

// Sets up one seat-sale module the way a till uses it. The seat map and screens are scripted, and
// the hall product is selected through the module's own action so that cdsSeat holds the hall's
// seats. It also records list prices by level, which AddOrder uses.
struct Run {
    Run() {
        const std::string context = demo.ContextOf("zhangw");
        // Raises the group's sale ceiling so that 40 tickets per run, repeated, never trip the
        // ceiling test inside the settlement.
        demo.Exec("UPDATE QOR_GROUPMAXSALEMONY SET MaxSaleMoney = 1.0e9 WHERE GroupCode = 'BO001'");
        // Publishes impl through the global TicketOfficeShowImpl; the destructor sets it back to
        // null.
        TicketOfficeShowImpl = &impl;
        impl.SetContext(context);
        module.SetContext(context);
        module.SetSeatMap(&map);
        module.SetScreens(&screens);
        module.GetRKSalePrivilege();
        // The product choice and the section are queued on the scripted screens before the select
        // action runs.
        screens.choices.push_back(testing::HallChoice(kProduct));
        screens.sections.push_back(kSection);
        module.actSelectProductExecute();
        TClientDataSet prices("prices");
        // Prices are keyed by PRICELEVEL. A level missing here reads as 0.0 through operator[] in
        // AddOrder.
        prices.SetData(impl.GetPrice(kProduct));
        for (prices.First(); !prices.Eof(); prices.Next())
            price[prices.FieldByName("PRICELEVEL").AsString()] = prices.FieldByName("PRICE").AsFloat();
    }
    ~Run() { TicketOfficeShowImpl = nullptr; }

    // One order of the cart: four free seats locked and priced at list.
    void AddOrder() {
        // Scans cdsSeat from the top and keeps the first four seats that are free ('F'), of kind
        // 'N' and have a price level. Each pair keeps the seat's level for pricing.
        std::vector<std::pair<std::int64_t, std::string>> four;
        TClientDataSet& seats = module.cdsSeat;
        for (seats.First(); !seats.Eof() && four.size() < kSeats; seats.Next())
            if (seats.FieldByName("STATUS").AsString() == "F" && seats.FieldByName("KIND").AsString() == "N" &&
                !seats.FieldByName("PRICELEVEL").AsString().empty())
                four.emplace_back(seats.FieldByName("SEATCODE").AsLargeInt(), seats.FieldByName("PRICELEVEL").AsString());
        if (four.size() < kSeats) throw std::runtime_error("the hall is sold out");
        DataPacket delta;
        delta.fields = {{"SEATCODE", FieldType::Integer, 0, true, {}}, {"STATUS", FieldType::String, 1, false, {}}};
        for (const auto& seat : four) delta.rows.push_back({RowKind::Modified, {Variant(seat.first), Variant("B")}, {}});
        if (!impl.CreateOrderByBatch(kProduct, kSection, kSeats, delta)) throw std::runtime_error("not locked");
        // Marks the locked seats 'B' in the local seat map too. Without this, the next AddOrder
        // scan would pick the same four 'F' seats again.
        for (const auto& seat : four)
            if (seats.Locate("SEATCODE", Variant(seat.first))) {
                seats.Edit();
                seats.FieldByName("STATUS").SetAsString("B");
                seats.Post();
            }

        TClientDataSet& order = impl.OrderData();
        TClientDataSet& levels = order.FieldByName("qryDiscount").NestedDataSet();
        // Builds one level row per distinct level. For example, levels 1,1,2,1 give a row for
        // level 1 with 3 seats and a row for level 2 with 1 seat. The total is then 3×price[1] +
        // 1×price[2], all at discount 100.
        std::map<std::string, int> counts;
        for (const auto& seat : four) ++counts[seat.second];
        double total = 0;
        for (const auto& [level, n] : counts) {
            levels.Append();
            levels.FieldByName("NODECODE").SetAsString(order.FieldByName("NODECODE").AsString());
            levels.FieldByName("ORDERCODE").SetAsString(impl.OrderCode());
            levels.FieldByName("PRICELEVEL").SetAsString(level);
            levels.FieldByName("SEATAMOUNT").SetAsInteger(n);
            levels.FieldByName("DISCOUNT").SetAsInteger(100);
            levels.FieldByName("PRICE").SetAsFloat(price[level]);
            levels.FieldByName("TICKETPRICE").SetAsFloat(price[level]);
            levels.FieldByName("TOTALPRICE").SetAsFloat(n * price[level]);
            levels.FieldByName("PRINTORIGINAL").SetAsString("N");
            levels.Post();
            total += n * price[level];
        }
        order.Edit();
        // RECEIVABLES is the sum of the level rows. The order is finished before it is merged,
        // because the merge copies order.Data() as it stands.
        order.FieldByName("RECEIVABLES").SetAsFloat(total);
        order.FieldByName("PayModeCode").SetAsString("X");
        order.FieldByName("FetchWay").SetAsString("1");
        order.FieldByName("PRINTTICKET").SetAsString("1");
        order.FieldByName("SALECLASSCODE").SetAsString("SC01");
        order.Post();
        if (!module.AddToOrderList(order.Data(), "")) throw std::runtime_error("not merged");
    }

    testing::DemoServer demo;
    // Declared before scopedDialogs, which installs it for the Run's lifetime so that dialogs are
    // recorded rather than shown.
    std::shared_ptr<platform::RecordingDialogService> dialogs = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scopedDialogs{dialogs};
    TTicketOfficeShowImpl impl;
    TCDTicketOfficeShow module;
    // Takes module by reference, so module must be declared above it.
    testing::ScriptedSeatMap map{module};
    testing::ScriptedScreens screens;
    std::map<std::string, double> price;
};

// Per iteration, building and pricing the ten orders and entering the cash are untimed. Only
// actBatchAccountPrintExecute and nothing after it is timed.
void BM_CartOfTenOrdersCollectedAndIssued(benchmark::State& state) {
    Run run;
    for (auto _ : state) {
        state.PauseTiming();
        run.dialogs->Clear();
        for (int i = 0; i < kOrders; ++i) run.AddOrder();
        // Clears earlier pay lines and enters one cash line of exactly BatchReceivables, the sum
        // over the cart list just built.
        run.module.ClearPayModeMoney();
        run.module.AddPayModeMoney("X", "现金", "", run.module.BatchReceivables());
        state.ResumeTiming();
        run.module.actBatchAccountPrintExecute();
        state.PauseTiming();
        // A run counts as complete only if the cart is closed and exactly one prompt was recorded,
        // carrying the closing text. Otherwise the last dialog's text goes into the error.
        const auto prompts = run.dialogs->RecordsOf(platform::DialogKind::Prompt);
        if (run.module.CartOpen() || prompts.size() != 1 || prompts[0].text != "出票完毕!")
            throw std::runtime_error("the run did not complete: " +
                                     (run.dialogs->Empty() ? std::string() : run.dialogs->Last().text));
        state.ResumeTiming();
    }
}
// The hall holds about 1,800 seats: 40 a run.
BENCHMARK(BM_CartOfTenOrdersCollectedAndIssued)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
