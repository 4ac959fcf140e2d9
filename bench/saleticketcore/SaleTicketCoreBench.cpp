// A paid 10-seat order of the arena taken through the take-tickets core:
// accounted, its tickets issued and printed by the real ticket-face control
// into the spool folder (again on a face that draws nothing, and the account
// alone, the server's part), beside
// the box office's settlement of a 10-seat order of the same section. The
// orders are made while the clock stands.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AppServer.h"
#include "OrderPackets.h"
#include "QORContext.h"
#include "QORTicketFace.h"
#include "SaleTicketCoreImpl.h"
#include "ServerConnection.h"
#include "ServerDatabase.h"
#include "TestFiles.h"

namespace qor::platform {
namespace {

// Every benchmark here sells from this one product and section. kSeats is both the size of each
// order and the item count added per timed iteration.
constexpr const char* kProduct = "P0000009";
constexpr const char* kSection = "A1";
constexpr int kSeats = 10;

// One free normal seat read from the demo file: its code, its price level and that level's price,
// which Total sums into receivables.
struct Seat {
    std::int64_t code;
    std::string level;
    double price;
};

struct Fixture {
    // The steps run in order. The spool folder is set first, then the demo file is copied and
    // opened, the day ceiling raised and free seats read. Next the server is opened on the same
    // file, a login is made and its context serialised. A refused login leaves context empty, and
    // Ready then skips each benchmark.
    Fixture() {
        ::setenv("QOR_SPOOL_DIR", spool.Path().c_str(), 1);
        file = dir.File("qor.db");
        testing::CopyDemoDatabase(file);
        // This connection is kept for the direct SQL edits that PaidWebOrder makes to the file
        // outside the server.
        db = std::make_unique<SqliteDatabase>(OpenServerDatabase(file, OpenMode::Existing));
        // The benchmark sells far more than a day's ceiling.
        db->Exec("UPDATE QOR_GROUPMAXSALEMONY SET MaxSaleMoney = 1.0e9");
        // Only KIND 'N', STATUS 'F' seats of the section are read, each joined to its level's
        // price. ORDER BY SEATCODE gives the fixed sequence that Next walks.
        auto stmt = db->Prepare(
            "SELECT s.SEATCODE, s.PRICELEVEL, p.PRICE FROM QOR_SEAT_SHOW s JOIN QOR_PRICE_SHOW p "
            "ON p.NODECODE = s.NODECODE AND p.PRODUCTCODE = s.PRODUCTCODE AND p.PRICELEVEL = s.PRICELEVEL "
            "WHERE s.PRODUCTCODE = ? AND s.SECTIONCODE = ? AND s.KIND = 'N' AND s.STATUS = 'F' ORDER BY s.SEATCODE");
        stmt.BindAll({kProduct, kSection});
        while (stmt.Step()) seats.push_back({stmt.ColumnInt(0), std::string(stmt.ColumnText(1)), stmt.ColumnDouble(2)});
        // The server opens on the same file as db, so rows written through either connection are
        // in the one file.
        server = AppServer::Open(file);
        SetServer(server);
        // On success, the login's node, group, user, level and sub-owner codes go into one context
        // string, which every server and core call here passes.
        if (const auto op = server->Login("lina", testing::kDemoPassword)) {
            qor::TQORContext ctx;
            ctx.SetLoginNodeCode(op->nodeCode);
            ctx.SetWorkingNodeCode(op->nodeCode);
            ctx.SetLoginGroupCode(op->groupCode);
            ctx.SetLoginUserCode(op->userCode);
            ctx.SetLoginUserLevel(op->userLevel);
            ctx.ContextEx().SetLoginSubOwnerCode(op->subOwnerCode);
            context = ctx.AsString();
        }
    }

    // Hands out the next kSeats seats and advances at. Near the end it returns fewer: with 25
    // seats the calls return 10, 10, 5, then an empty list.
    std::vector<Seat> Next() {
        std::vector<Seat> ten;
        for (int i = 0; i < kSeats && at < seats.size(); ++i) ten.push_back(seats[at++]);
        return ten;
    }

    testing::TempDir dir, spool;
    std::string file, context;
    std::unique_ptr<SqliteDatabase> db;
    std::vector<Seat> seats;
    // The cursor is shared by every benchmark that uses Shared(), so a seat is handed out once per
    // process.
    std::size_t at = 0;
    std::shared_ptr<AppServer> server;
};

// A function-local static: the copy, the seat list and the login happen once, on the first
// benchmark that runs.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Builds the seat change for CreateOrderAndBooking: one Modified row per seat, holding its code
// and STATUS "B".
DataPacket Delta(const std::vector<Seat>& seats) {
    DataPacket delta;
    delta.fields = {{"SEATCODE", FieldType::Integer, 0, true, {}}, {"STATUS", FieldType::String, 1, false, {}}};
    for (const auto& seat : seats) delta.rows.push_back({RowKind::Modified, {Variant(seat.code), Variant("B")}, {}});
    return delta;
}

// Reads the first row only; at(0) throws on an empty packet, so callers check the row count first.
std::string TextOf(const DataPacket& packet, const char* field) {
    return packet.rows.at(0).values.at(static_cast<std::size_t>(packet.FieldIndex(field))).GetString();
}

// at() throws out_of_range instead of writing past the row when the index exceeds its values.
void Set(DataPacket& packet, PacketRow& row, const char* field, Variant value) {
    row.values.at(static_cast<std::size_t>(packet.FieldIndex(field))) = std::move(value);
}

// One inserted payment row carrying a pay mode and an amount, with empty name and remark.
DataPacket PayLine(const char* payMode, double money) {
    DataPacket pay;
    pay.fields = {{"PayModeCode", FieldType::String, 20, false, {}},
                  {"CName", FieldType::String, 20, false, {}},
                  {"PayMoney", FieldType::Float, 0, false, {}},
                  {"Remark", FieldType::String, 20, false, {}}};
    pay.rows.push_back({RowKind::Inserted, {Variant(payMode), Variant(""), Variant(money), Variant("")}, {}});
    return pay;
}

// Receivables for an order; seats priced 180, 180 and 280 give 640.
double Total(const std::vector<Seat>& seats) {
    double total = 0;
    for (const Seat& seat : seats) total += seat.price;
    return total;
}

// A web order paid online ("R", pay mode "W") holding ten accounted seats,
// as the web channel leaves it for order handling; its code.
std::string PaidWebOrder(Fixture& f, const std::vector<Seat>& seats) {
    // A single returned row means the seats were booked into an order. Anything else returns an
    // empty code, which callers report as unlocked seats.
    const DataPacket order = f.server->CreateOrderAndBooking(false, f.context, kProduct, kSection, kSeats, Delta(seats));
    if (order.rows.size() != 1) return {};
    const std::string code = TextOf(order, "ORDERCODE");
    // Both edits go through the fixture's own connection and run while timing is paused.
    auto update = f.db->Prepare(
        "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'R', ORDERFROM = '3', PAYMODECODE = 'W', RECEIVABLES = ?, "
        "SALECLASSCODE = 'SC01' WHERE ORDERCODE = ?");
    update.BindAll({Total(seats), code});
    update.Step();
    auto seatsPaid = f.db->Prepare("UPDATE QOR_SEAT_SHOW SET STATUS = 'A' WHERE ORDERCODE = ?");
    seatsPaid.BindAll({code});
    seatsPaid.Step();
    return code;
}

// An empty context means the login was refused; the benchmark is skipped with an error instead of
// running with no context.
bool Ready(benchmark::State& state, Fixture& f) {
    if (f.context.empty()) state.SkipWithError("demo login refused");
    return !f.context.empty();
}

// A face that takes each ticket and draws nothing: what the core and the
// server cost without the spool's pictures.
class BlankFace final : public ITicketFace {
public:
    // Only the element source is kept, so GetElementSource returns what was set; every drawing and
    // printing call does nothing.
    void SetFaceSource(TClientDataSet*) override {}
    void SetElementSource(TClientDataSet* elements) override { elements_ = elements; }
    void SetDataSource(TClientDataSet*) override {}
    TClientDataSet* GetElementSource() const override { return elements_; }
    void SetPrinterName(const std::string&) override {}
    std::string PrinterName() const override { return {}; }
    void UpdateFace() override {}
    void UpdateElements() override {}
    void Repaint() override {}
    void Print() override {}

private:
    TClientDataSet* elements_ = nullptr;
};

// Shared body of the two print benchmarks. While paused, it makes a paid order and its seat codes.
// Timed: obtaining a core, accounting, preparing seat info, reading the style and printing through
// the given face. Any failure skips the benchmark and ends its loop.
void TakePaidOrders(benchmark::State& state, ITicketFace& face) {
    Fixture& f = Shared();
    if (!Ready(state, f)) return;
    for (auto _ : state) {
        state.PauseTiming();
        const auto seats = f.Next();
        const std::string code = PaidWebOrder(f, seats);
        if (code.empty()) {
            state.SkipWithError("the seats were not locked");
            break;
        }
        std::vector<std::string> seatCodes;
        // Seat codes are passed to PrepareSeatInfoList as decimal text.
        for (const Seat& seat : seats) seatCodes.push_back(std::to_string(seat.code));
        state.ResumeTiming();
        // The core is obtained inside the timed span, so its cost counts in every iteration.
        auto core = _SaleTicketCoreIntf();
        TSaleAccountCondition condition;
        condition.OrderCode = code;
        condition.PayModeCode = "W";
        // The receivables match the value PaidWebOrder wrote to the order.
        condition.Receivables = Total(seats);
        if (core->SaleAccount(f.context, condition, "", {}) != kCoreOk) {
            state.SkipWithError("the order was not accounted");
            break;
        }
        TSeatInfoList& list = pt_SeatInfoList();
        core->PrepareSeatInfoList(list, seatCodes, f.context, kProduct, "SC01", false);
        std::string style, printTime;
        // The result is not checked; style stays empty if nothing is written to it.
        core->GetTicketStyle(f.context, kProduct, kSection, style);
        if (core->PrintTicket(f.context, kProduct, kSection, style, "SC01", list, &face, printTime) != kCoreOk) {
            state.SkipWithError("the tickets were not printed");
            break;
        }
    }
    // Items are seats: 20 iterations report 200.
    state.SetItemsProcessed(state.iterations() * kSeats);
}

void BM_Core_TakePaidOrderOf10_AccountIssuePrint(benchmark::State& state) {
    // The real face draws and prints each ticket into the spool folder.
    TQORTicketFace face;
    TakePaidOrders(state, face);
}
// Wall-clock time, so file and drawing waits count; a fixed 20 orders use 200 seats.
BENCHMARK(BM_Core_TakePaidOrderOf10_AccountIssuePrint)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_Core_TakePaidOrderOf10_BlankFace(benchmark::State& state) {
    BlankFace face;
    TakePaidOrders(state, face);
}
BENCHMARK(BM_Core_TakePaidOrderOf10_BlankFace)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// Runs the same untimed paid order as above, but times only the server's accounting of it with one
// "W" payment for the total; no core or tickets are involved.
void BM_Core_AccountPaidOrderOf10_ServerOnly(benchmark::State& state) {
    Fixture& f = Shared();
    if (!Ready(state, f)) return;
    for (auto _ : state) {
        state.PauseTiming();
        const auto seats = f.Next();
        const std::string code = PaidWebOrder(f, seats);
        if (code.empty()) {
            state.SkipWithError("the seats were not locked");
            break;
        }
        const DataPacket pay = PayLine("W", Total(seats));
        state.ResumeTiming();
        if (f.server->AccountHandledOrder(f.context, code, "", "", pay) != kCoreOk) {
            state.SkipWithError("the order was not accounted");
            break;
        }
    }
}
BENCHMARK(BM_Core_AccountPaidOrderOf10_ServerOnly)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

// The order is made while paused, and then the level rows and parameters are filled in as the sale
// dialog would. Only the server's SaleAccount is timed; success here is 1.
void BM_BoxOffice_SettleOrderOf10(benchmark::State& state) {
    Fixture& f = Shared();
    if (!Ready(state, f)) return;
    for (auto _ : state) {
        state.PauseTiming();
        const auto seats = f.Next();
        DataPacket order = f.server->CreateOrderAndBooking(false, f.context, kProduct, kSection, kSeats, Delta(seats));
        if (order.rows.size() != 1) {
            state.SkipWithError("the seats were not locked");
            break;
        }
        // One level row per level at list price, as the sale dialog gathers it.
        PacketRow& head = order.rows.at(0);
        // The nested discount dataset is copied into a new packet that receives the level rows.
        auto levels = std::make_shared<DataPacket>(
            *head.values.at(static_cast<std::size_t>(order.FieldIndex("qryDiscount"))).GetDataSet());
        // Count and price per level. Six seats at 180 and four at 280 give rows of 6 × 180 = 1080
        // and 4 × 280 = 1120.
        std::map<std::string, std::pair<int, double>> byLevel;
        for (const Seat& seat : seats) {
            byLevel[seat.level].first += 1;
            byLevel[seat.level].second = seat.price;
        }
        for (const auto& [level, countAndPrice] : byLevel) {
            PacketRow row;
            row.kind = RowKind::Inserted;
            row.values.resize(levels->fields.size());
            Set(*levels, row, "PRICELEVEL", level);
            Set(*levels, row, "SEATAMOUNT", countAndPrice.first);
            Set(*levels, row, "DISCOUNT", 100);
            Set(*levels, row, "PRICE", countAndPrice.second);
            Set(*levels, row, "TICKETPRICE", countAndPrice.second);
            Set(*levels, row, "TOTALPRICE", countAndPrice.first * countAndPrice.second);
            levels->rows.push_back(row);
        }
        Set(order, head, "qryDiscount", Variant(levels));
        Set(order, head, "RECEIVABLES", Total(seats));
        Set(order, head, "SALECLASSCODE", "SC01");
        // CRLF-separated key=value lines, with the new order's code filled in.
        const std::string params = "Action=1\r\nSaleSort=01\r\nOrderCode=" + TextOf(order, "ORDERCODE") +
                                   "\r\nCreditCompany=\r\nIsNeedCharge=False\r\nConnectJexByDB=Y\r\nCardNo=\r\n"
                                   "PassWord=\r\n";
        const DataPacket pay = PayLine("X", Total(seats));
        state.ResumeTiming();
        // The level packet was set into the head row above, so the order passed here carries the
        // levels and receivables.
        if (f.server->SaleAccount(f.context, params, order, DataPacket(), pay) != 1) {
            state.SkipWithError("the order was not accounted");
            break;
        }
    }
}
BENCHMARK(BM_BoxOffice_SettleOrderOf10)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace
}  // namespace qor::platform

// The offscreen platform is set only if none is set (overwrite 0). The QApplication must exist
// before the real ticket face is made. The core factory is registered before any benchmark obtains
// a core.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    qor::platform::SetSaleTicketCoreFactory([] { return qor::platform::NewSaleTicketCore(); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
