// The client dataset on a 20,000-seat section: loading, the seat-map filter,
// Locate by seat code, the price-level index, and selecting a seat.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "ClientDataSet.h"

namespace {

using namespace qor::platform;

// Two floors of 100 rows by 100 seats: a seat's index i gives floor i / 10000 + 1, row (i % 10000)
// / 100 + 1 and seat i % 100 + 1.
constexpr int kSeats = 20000;

// Size 0 is kept for the fields without a width, and only SELECTED is made required.
FieldDef Def(const char* name, FieldType type, int size = 0, bool required = false) {
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.required = required;
    return d;
}

// The seat rows of one section as the server sends them.
const DataPacket& SeatPacket() {
    // Built once, on the first call, and shared by every benchmark, so making the rows is never
    // timed and each benchmark reads the same rows.
    static const DataPacket packet = [] {
        DataPacket p;
        p.fields = {Def("NODECODE", FieldType::String, 2),   Def("SEATCODE", FieldType::Integer),
                    Def("FLOORNO", FieldType::SmallInt),     Def("ROWNO", FieldType::SmallInt),
                    Def("SEATNO", FieldType::SmallInt),      Def("ISADDITION", FieldType::String, 1),
                    Def("ORDERCODE", FieldType::String, 16), Def("STATUS", FieldType::String, 1),
                    Def("KIND", FieldType::String, 1),       Def("PRICELEVEL", FieldType::String, 1),
                    Def("X", FieldType::Integer),            Def("Y", FieldType::Integer),
                    Def("SELECTED", FieldType::String, 1, true), Def("Description", FieldType::String, 64)};
        std::mt19937 rng(20240601);
        // rng() % 9 picks from nine letters, six of them 'F', so about two thirds of the seats
        // come out free. A free seat gets no order code and draws no number for it, so the rest of
        // the sequence depends on each status.
        const char* statuses = "FFFFFFBAO";
        const char* kinds = "NNNNNNNNXEZCKH1W";
        // The level follows the row in blocks of nine: rows 1 to 9 give 'A', rows 10 to 18 give
        // 'B', and row 100 gives (99 / 9) % 12 = 11, the last letter.
        const char* levels = "ABCDEFGHJKMN";
        p.rows.reserve(kSeats);
        for (int i = 0; i < kSeats; ++i) {
            // For example, i = 12345 gives floor 2, row 2345 / 100 + 1 = 24 and seat 46.
            const int floor = i / 10000 + 1, row = (i % 10000) / 100 + 1, seat = i % 100 + 1;
            PacketRow r;
            const char status = statuses[rng() % 9];
            // The elements of a braced list are evaluated in order, so the random draws for order
            // code and kind happen in a fixed order. In the map, X = seat * 24 and Y = row * 24 +
            // floor * 3000, which puts seat 46 of row 24 on floor 2 at (1104, 6576).
            r.values = {Variant("01"),
                        Variant(100000 + i),
                        Variant(floor),
                        Variant(row),
                        Variant(seat),
                        Variant("N"),
                        status == 'F' ? Variant() : Variant("T" + std::to_string(rng() % 100000)),
                        Variant(std::string(1, status)),
                        Variant(std::string(1, kinds[rng() % 16])),
                        Variant(std::string(1, levels[(row - 1) / 9 % 12])),
                        Variant(seat * 24),
                        Variant(row * 24 + floor * 3000),
                        Variant("N"),
                        Variant(std::to_string(floor) + "层" + std::to_string(row) + "排" + std::to_string(seat) + "号")};
            p.rows.push_back(std::move(r));
        }
        return p;
    }();
    return packet;
}

// The filter keeps free seats whose kind is N or E; the `<> 'X'` clause adds no further limit.
const char* const kSeatFilter = "STATUS = 'F' and KIND <> 'X' and (KIND = 'N' or kind ='E')";

// Each pass loads the same packet over the previous load. Items processed are iterations times
// 20,000, so throughput is reported in seats.
void BM_LoadSeatPacket(benchmark::State& state) {
    const DataPacket& packet = SeatPacket();
    TClientDataSet ds;
    for (auto _ : state) {
        ds.SetData(packet);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kSeats);
}
BENCHMARK(BM_LoadSeatPacket)->Unit(benchmark::kMillisecond);

void BM_ApplySeatFilter(benchmark::State& state) {
    TClientDataSet ds;
    ds.SetData(SeatPacket());
    ds.SetFilter(kSeatFilter);
    for (auto _ : state) {
        // The filter is switched off outside the timing, so each timed step filters all 20,000
        // rows again.
        state.PauseTiming();
        ds.SetFiltered(false);
        state.ResumeTiming();
        ds.SetFiltered(true);  // parses the text and rebuilds the view
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    // Reports how many seats pass the filter.
    state.counters["shown"] = ds.RecordCount();
}
BENCHMARK(BM_ApplySeatFilter)->Unit(benchmark::kMillisecond);

void BM_LocateSeatCode(benchmark::State& state) {
    TClientDataSet ds;
    ds.SetData(SeatPacket());
    std::mt19937 rng(7);
    // Seat codes are 100000 + i, so every code drawn exists in the packet.
    std::uniform_int_distribution<int> pick(100000, 100000 + kSeats - 1);
    ds.Locate("SEATCODE", pick(rng));  // builds the hash once
    for (auto _ : state) {
        const bool found = ds.Locate("SEATCODE", pick(rng));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LocateSeatCode)->Unit(benchmark::kNanosecond);

// The first Locate after a load also builds the hash of the located field.
void BM_FirstLocateAfterLoad(benchmark::State& state) {
    TClientDataSet ds;
    for (auto _ : state) {
        // The reload is not timed. Only the Locate of the middle code, 110000, is timed.
        state.PauseTiming();
        ds.SetData(SeatPacket());
        state.ResumeTiming();
        benchmark::DoNotOptimize(ds.Locate("SEATCODE", 100000 + kSeats / 2));
    }
}
BENCHMARK(BM_FirstLocateAfterLoad)->Unit(benchmark::kMicrosecond);

void BM_IndexPriceLevelRowSeat(benchmark::State& state) {
    TClientDataSet ds;
    ds.SetData(SeatPacket());
    for (auto _ : state) {
        state.PauseTiming();
        // The index is cleared outside the timing, so each timed step builds the three-field order
        // from scratch.
        ds.SetIndexFieldNames("");
        state.ResumeTiming();
        ds.SetIndexFieldNames("PRICELEVEL;ROWNO;SEATNO");
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_IndexPriceLevelRowSeat)->Unit(benchmark::kMillisecond);

// A click on the map: find the seat, mark it, post; with the filter and the
// index on, so the post re-checks the filter and keeps the order.
void BM_SelectSeatFilteredAndIndexed(benchmark::State& state) {
    TClientDataSet ds;
    ds.SetData(SeatPacket());
    // Without the N-or-E clause, more seats pass than with kSeatFilter.
    ds.SetFilter("STATUS = 'F' and KIND <> 'X'");
    ds.SetFiltered(true);
    ds.SetIndexFieldNames("PRICELEVEL;ROWNO;SEATNO");
    std::mt19937 rng(11);
    for (auto _ : state) {
        // Draws a 1-based record number within the current filtered, indexed view.
        const int recNo = 1 + static_cast<int>(rng() % static_cast<unsigned>(ds.RecordCount()));
        ds.SetRecNo(recNo);
        const int code = ds.FieldByName("SEATCODE").AsInteger();
        // The code just read is located again, so the lookup is part of each simulated click.
        ds.Locate("SEATCODE", code);
        ds.Edit();
        // The value toggles between Y and N. SELECTED is not in the filter, so the record stays in
        // view.
        ds.FieldByName("SELECTED").SetAsString(ds.FieldByName("SELECTED").AsString() == "Y" ? "N" : "Y");
        ds.Post();
    }
}
BENCHMARK(BM_SelectSeatFilteredAndIndexed)->Unit(benchmark::kMicrosecond);

void BM_DeltaOfSelection(benchmark::State& state) {
    TClientDataSet ds;
    ds.SetData(SeatPacket());
    for (int i = 0; i < 200; ++i) {
        // Marks every 97th record, from 1 up to 1 + 199 * 97 = 19304, which is within the 20,000
        // rows.
        ds.SetRecNo(1 + i * 97);
        ds.Edit();
        ds.FieldByName("SELECTED").SetAsString("Y");
        ds.Post();
    }
    // Each pass builds the delta from the same 200 edits.
    for (auto _ : state) benchmark::DoNotOptimize(ds.Delta());
}
BENCHMARK(BM_DeltaOfSelection)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
