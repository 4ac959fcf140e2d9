// Settling a cart of 10 orders of 4 arena seats each in one server call,
// beside 10 single settlements of the same kind of orders. Only the
// settlements are timed; the orders are locked and priced while the clock
// stands.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AppServer.h"
#include "OrderPackets.h"
#include "ServerDatabase.h"
#include "TestFiles.h"

namespace qor::platform {
namespace {

constexpr const char* kProduct = "P0000009";
constexpr const char* kSection = "A1";
constexpr int kOrders = 10;
constexpr int kSeats = 4;

// Copies the demo database into a temporary directory and lifts the sale ceiling. It then reads
// every free normal seat of the section with its list price and opens an AppServer on the same
// file, logged in once.
struct Fixture {
    Fixture() {
        file = dir.File("qor.db");
        testing::CopyDemoDatabase(file);
        context = testing::ContextOf("zhangw");
        SqliteDatabase db = OpenServerDatabase(file, OpenMode::Existing);
        // The benchmark sells far more than a day's ceiling.
        db.Exec("UPDATE QOR_GROUPMAXSALEMONY SET MaxSaleMoney = 1.0e9 WHERE GroupCode = 'BO001'");
        // The inner join pairs each seat with its level's price at the same node and product. A
        // seat whose level has no price row is left out.
        auto stmt = db.Prepare(
            "SELECT s.SEATCODE, s.PRICELEVEL, p.PRICE FROM QOR_SEAT_SHOW s JOIN QOR_PRICE_SHOW p "
            "ON p.NODECODE = s.NODECODE AND p.PRODUCTCODE = s.PRODUCTCODE AND p.PRICELEVEL = s.PRICELEVEL "
            "WHERE s.PRODUCTCODE = ? AND s.SECTIONCODE = ? AND s.KIND = 'N' AND s.STATUS = 'F' ORDER BY s.SEATCODE");
        stmt.BindAll({kProduct, kSection});
        while (stmt.Step()) seats.push_back({stmt.ColumnInt(0), std::string(stmt.ColumnText(1)), stmt.ColumnDouble(2)});
        server = AppServer::Open(file);
        // A refused login is kept as a flag, which Ready turns into a skipped benchmark.
        loggedIn = server->Login("zhangw", testing::kDemoPassword).has_value();
    }

    // One free seat with its level and that level's list price.
    struct Seat {
        std::int64_t code;
        std::string level;
        double price;
    };

    // The next four free seats; each is sold once.
    std::vector<Seat> Next() {
        std::vector<Seat> four;
        // Hands out seats in SEATCODE order from the cursor at, which never rewinds. Once the list
        // is spent, it returns fewer than four seats, or none.
        for (int i = 0; i < kSeats && at < seats.size(); ++i) four.push_back(seats[at++]);
        return four;
    }

    testing::TempDir dir;
    std::string file;
    std::string context;
    std::vector<Seat> seats;
    std::size_t at = 0;
    std::shared_ptr<AppServer> server;
    bool loggedIn = false;
};

// One fixture per process, built on first use and shared by both benchmarks, so a seat handed to
// one is never handed to the other.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Marks each given seat STATUS 'B' as a modified row: the request to lock it.
DataPacket Delta(const std::vector<Fixture::Seat>& seats) {
    DataPacket delta;
    delta.fields = {{"SEATCODE", FieldType::Integer, 0, true, {}}, {"STATUS", FieldType::String, 1, false, {}}};
    for (const auto& seat : seats) delta.rows.push_back({RowKind::Modified, {Variant(seat.code), Variant("B")}, {}});
    return delta;
}

void Set(DataPacket& packet, PacketRow& row, const char* field, Variant value) {
    // at() throws std::out_of_range if the field's index falls outside the row's values.
    row.values.at(static_cast<std::size_t>(packet.FieldIndex(field))) = std::move(value);
}

// The order packet the server answered, with a level row per level at list
// price and RECEIVABLES their sum, as the sale dialog gathers it; its total.
double PriceAtList(DataPacket& order, const std::vector<Fixture::Seat>& seats) {
    // Works on a copy of the first row's nested qryDiscount packet, then stores the copy back into
    // that row.
    PacketRow& head = order.rows.at(0);
    auto levels = std::make_shared<DataPacket>(
        *head.values.at(static_cast<std::size_t>(order.FieldIndex("qryDiscount"))).GetDataSet());
    // Holds a count and the last price seen per level. For example, seats at levels 1,1,2,2 priced
    // 180,180,280,280 give rows 1: 2×180 and 2: 2×280, for a total of 920.
    std::map<std::string, std::pair<int, double>> byLevel;
    for (const auto& seat : seats) {
        byLevel[seat.level].first += 1;
        byLevel[seat.level].second = seat.price;
    }
    double total = 0;
    for (const auto& [level, countAndPrice] : byLevel) {
        const auto [count, price] = countAndPrice;
        PacketRow row;
        row.kind = RowKind::Inserted;
        // Each new row is sized to the nested packet's fields; columns not set keep default
        // Variants.
        row.values.resize(levels->fields.size());
        Set(*levels, row, "PRICELEVEL", level);
        Set(*levels, row, "SEATAMOUNT", count);
        Set(*levels, row, "DISCOUNT", 100);
        Set(*levels, row, "PRICE", price);
        Set(*levels, row, "TICKETPRICE", price);
        Set(*levels, row, "TOTALPRICE", count * price);
        levels->rows.push_back(row);
        total += count * price;
    }
    Set(order, head, "qryDiscount", Variant(levels));
    Set(order, head, "RECEIVABLES", total);
    Set(order, head, "SALECLASSCODE", "SC01");
    return total;
}

// One cash line of pay mode 'X' for money, in the pay-packet layout both settlement calls take.
DataPacket Cash(double money) {
    DataPacket pay;
    pay.fields = {{"PayModeCode", FieldType::String, 20, false, {}},
                  {"CName", FieldType::String, 20, false, {}},
                  {"PayMoney", FieldType::Float, 0, false, {}},
                  {"Remark", FieldType::String, 20, false, {}}};
    pay.rows.push_back({RowKind::Inserted, {Variant("X"), Variant(""), Variant(money), Variant("")}, {}});
    return pay;
}

// Skips the benchmark with an error when the fixture's login was refused.
bool Ready(benchmark::State& state, Fixture& f) {
    if (!f.loggedIn) state.SkipWithError("demo login refused");
    return f.loggedIn;
}

// Locks ten orders into one cart and gathers their rows into a single list. Only the one
// BatchAccount call over that list is timed.
void BM_CartOf10x4_OneCall(benchmark::State& state) {
    Fixture& f = Shared();
    if (!Ready(state, f)) return;
    for (auto _ : state) {
        state.PauseTiming();
        std::string cart;
        DataPacket list;
        double total = 0;
        for (int i = 0; i < kOrders; ++i) {
            const auto seats = f.Next();
            // cart is empty for the first order. After that it is the BATCHCODE of the previous
            // reply, so all ten orders join the same cart.
            DataPacket order = f.server->CreateOrderByBatch(cart, f.context, kProduct, kSection, kSeats, Delta(seats));
            if (order.rows.size() != 1) break;
            cart = order.rows[0].values[static_cast<std::size_t>(order.FieldIndex("BATCHCODE"))].GetString();
            total += PriceAtList(order, seats);
            // The first reply supplies the list's fields; each later reply adds only its single
            // row.
            if (list.fields.empty())
                list = std::move(order);
            else
                list.rows.push_back(order.rows[0]);
        }
        if (list.rows.size() != kOrders) {
            state.SkipWithError("the cart's seats were not locked");
            break;
        }
        // Pays the summed list price of all ten orders in one cash line.
        const DataPacket pay = Cash(total);
        state.ResumeTiming();
        // Any return other than 1 counts as a failed settlement.
        if (f.server->BatchAccount(f.context, "IsNeedCharge=False\r\nConnectJexByDB=Y", cart, list, DataPacket(),
                                   pay) != 1) {
            state.SkipWithError("the cart was not accounted");
            break;
        }
    }
    // Counts orders as items: ten per iteration.
    state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_CartOf10x4_OneCall)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

// The baseline creates ten independent orders and books each one. Only the ten SaleAccount calls,
// one per order, are timed.
void BM_Orders10x4_TenSingleSettlements(benchmark::State& state) {
    Fixture& f = Shared();
    if (!Ready(state, f)) return;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::pair<DataPacket, double>> orders;
        for (int i = 0; i < kOrders; ++i) {
            const auto seats = f.Next();
            DataPacket order = f.server->CreateOrderAndBooking(false, f.context, kProduct, kSection, kSeats, Delta(seats));
            if (order.rows.size() != 1) break;
            const double total = PriceAtList(order, seats);
            orders.emplace_back(std::move(order), total);
        }
        if (orders.size() != kOrders) {
            state.SkipWithError("the seats were not locked");
            break;
        }
        std::vector<DataPacket> pays;
        for (const auto& [order, total] : orders) pays.push_back(Cash(total));
        state.ResumeTiming();
        for (std::size_t i = 0; i < orders.size(); ++i) {
            const DataPacket& order = orders[i].first;
            // Each call names its order by the ORDERCODE the server returned when creating it.
            const std::string code =
                order.rows[0].values[static_cast<std::size_t>(order.FieldIndex("ORDERCODE"))].GetString();
            const std::string params = "Action=1\r\nSaleSort=01\r\nOrderCode=" + code +
                                       "\r\nCreditCompany=\r\nIsNeedCharge=False\r\nConnectJexByDB=Y\r\nCardNo=\r\n"
                                       "PassWord=\r\n";
            // The break leaves only the settlement loop; the loop over state then stops because
            // the state is marked skipped.
            if (f.server->SaleAccount(f.context, params, order, DataPacket(), pays[i]) != 1) {
                state.SkipWithError("an order was not accounted");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_Orders10x4_TenSingleSettlements)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

}  // namespace
}  // namespace qor::platform

BENCHMARK_MAIN();
