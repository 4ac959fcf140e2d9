// Order handling's searches over a database of 1,000,000 call-centre and web
// orders (a year of a big ticketing service), each beside a statement written
// by hand on bare SQLite over the same file, with the same indexes, in the
// same run: a precise search by code and by password, a detailed search by
// cellphone in a 30-day window, the 5,000 newest waiting web orders, a month
// of web orders of one status and of every status, and a year of one status.
// A listing is timed to its records and the cell texts of the rows on screen.
// At the end the program prints each search's ratio to its statement (min
// and median over the repetitions, 5 unless told) and the listings' peak
// memory (C++ heap and SQLite's own, the memory-mapped file not counted).
//
// The database is generated once into the temporary folder and kept there
// (its name carries the generator's version); a first run takes a while.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AppServer.h"
#include "PipeProxy.h"
#include "Clock.h"
#include "OrderHandlerCommon.h"
#include "OrderTitleInfo.h"
#include "OrderTitleValues.h"
#include "QORBase32.h"
#include "QORContext.h"
#include "SPOrderHandler.h"
#include "ServerDatabase.h"
#include "TestFiles.h"

namespace qor {
namespace {

using platform::AppServer;
using platform::SqliteDatabase;
using platform::SqliteStatement;

constexpr int kOrders = 1000000;
constexpr int kSpanSeconds = 365 * 24 * 3600;
constexpr const char* kBenchFile = "qor-bench-orderhandler-v3b.db";

// The n-th order: its code, its creation time (seconds before the newest),
// its source, status, customer cellphone and password.
// Codes as the server draws them (the node, then base-32 digits), which
// every table holding an order code takes.
std::string CodeOf(int n) { return "01B" + Int64ToBase32(n, 5); }
int AgeOf(int n) { return int((long long)(kOrders - 1 - n) * kSpanSeconds / kOrders); }
const char* SourceOf(int n) { return n % 2 ? "3" : "2"; }
const char* StatusOf(int n) {
    static const char* const statuses[] = {"B", "N", "R", "A", "C", "U"};
    const char* s = statuses[(n / 2) % 6];
    if (n % 2 == 0 && (s[0] == 'N' || s[0] == 'U')) return "B";  // call-centre orders are never N or U
    return s;
}
std::string CellphoneOf(int n) { return "139" + std::to_string(10000000 + (n * 7919L) % 90000000); }
std::string PasswordOf(int n) { return std::to_string(100000 + (n * 104729L) % 900000); }

std::string TimeText(platform::DateTime t) {
    const auto p = DecodeDateTime(t);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return text;
}

void Generate(const std::string& file, platform::DateTime newest) {
    const std::string partial = file + ".part";
    std::filesystem::remove(partial);
    platform::testing::CopyDemoDatabase(partial);
    SqliteDatabase db = platform::OpenServerDatabase(partial, platform::OpenMode::Existing);
    db.Exec("BEGIN");
    auto order = db.Prepare(
        "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS, ORDERPASSWORD, "
        "RECEIVABLES, SEATCOUNT, SYSTEMBOOKING, CREATENODE, CREATEGROUP, CREATEUSER, CREATETIME, SALECLASSCODE, "
        "ORDERFROM, CLIENTTYPE, FETCHWAY, FAILTIME, PAYMODECODE) "
        "VALUES ('01', ?1, ?2, 'H1', ?3, ?4, ?5, ?6, 'Y', '01', ?7, ?8, ?9, 'SC000001', ?10, '3', '1', ?11, '')");
    auto client = db.Prepare(
        "INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, CNAME, TEL, CELLPHONE, IDENTTYPEID, "
        "IDENTCODE, EMAIL, CADDRESS) VALUES ('01', ?1, ?2, ?3, ?4, ?5, 1, ?6, ?7, '上海市浦东新区世纪大道1号')");
    auto level = db.Prepare(
        "INSERT INTO QOR_ORDER_DISCOUNT_SHOW (NODECODE, ORDERCODE, PRICELEVEL, SEATAMOUNT, DISCOUNT, PRICE, "
        "TICKETPRICE, TOTALPRICE) VALUES ('01', ?1, ?2, ?3, 100, ?4, ?4, ?5)");
    static const char* const groups[] = {"TC001", "BO001", "BO002"};
    static const char* const users[] = {"lina", "zhangw", "liuy"};
    static const char* const surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄"};
    for (int n = 0; n < kOrders; ++n) {
        const std::string code = CodeOf(n);
        const std::string product = "P000000" + std::to_string(1 + n % 8);
        const int seats = 1 + n % 4;
        const double price = 180.0 + 100.0 * (n % 3);
        const platform::DateTime created{newest.days - AgeOf(n) / 86400.0};
        order.Reset();
        order.BindAll({platform::Variant(code), platform::Variant(product), platform::Variant(StatusOf(n)),
                       platform::Variant(PasswordOf(n)), platform::Variant(price * seats),
                       platform::Variant(std::int64_t(seats)), platform::Variant(groups[n % 3]),
                       platform::Variant(users[n % 3]), platform::Variant(TimeText(created)),
                       platform::Variant(SourceOf(n)), platform::Variant(TimeText({created.days + 7}))});
        order.Run();
        client.Reset();
        client.BindAll({platform::Variant(code), platform::Variant(product),
                        platform::Variant(std::string(surnames[n % 8]) + "先生"),
                        platform::Variant("021-" + std::to_string(50000000 + n)), platform::Variant(CellphoneOf(n)),
                        platform::Variant("3101" + std::to_string(100000000000L + n)),
                        platform::Variant("c" + std::to_string(n) + "@example.com")});
        client.Run();
        level.Reset();
        level.BindAll({platform::Variant(code), platform::Variant(std::to_string(1 + n % 3)),
                       platform::Variant(std::int64_t(seats)), platform::Variant(price),
                       platform::Variant(price * seats)});
        level.Run();
    }
    db.Exec("COMMIT");
    db.Exec("ANALYZE");
    // The statistics into the file itself, not left in the write-ahead log.
    db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    db = SqliteDatabase();
    std::filesystem::rename(partial, file);
    for (const char* side : {"-wal", "-shm"}) std::filesystem::remove(partial + side);
}

struct Bench {
    Bench() {
        // The orders are aged from the start of today; the clock stands there.
        newest = Today();
        SetClock([t = newest] { return t; });
        file = (std::filesystem::temp_directory_path() / kBenchFile).string();
        if (!std::filesystem::exists(file)) Generate(file, newest);
        server = AppServer::Open(file);
        if (!server->Login("lina", platform::testing::kDemoPassword)) throw std::runtime_error("demo login refused");
        platform::SetServer(server);
        TQORContext ctx;
        ctx.SetLoginNodeCode("01");
        ctx.SetWorkingNodeCode("01");
        ctx.SetLoginUserCode("lina");
        ctx.SetLoginGroupCode("TC001");
        ctx.SetLoginUserLevel("C");
        SetOrderHandlerContext(ctx.AsString());
        privileges.InitialGetPrivileges(ctx.AsString(), "2");
        SPOrderHandler = &privileges;
        bare = SqliteDatabase(file, SQLITE_OPEN_READONLY);
        // Read as the server reads it.
        bare.Exec("PRAGMA mmap_size = 268435456");
        platform::RegisterServerFunctions(bare);
    }

    // A hand-written statement: prepared once, bound, every row stepped and
    // every column read, each order's discount rows read with a prepared
    // statement of their own. Answers the orders found.
    std::size_t Bare(const std::string& where, const std::vector<platform::Variant>& params) {
        SqliteStatement& stmt = bare.Cached(std::string(kBareListing) + where);
        stmt.Reset();
        stmt.BindAll(params);
        SqliteStatement& detail = bare.Cached(
            "SELECT SeatAmount, Price, TicketPrice, Discount FROM QOR_ORDER_DISCOUNT_SHOW "
            "WHERE NodeCode = ? AND OrderCode = ? AND SeatAmount > 0");
        std::size_t orders = 0, cells = 0;
        while (stmt.Step()) {
            ++orders;
            for (int c = 0; c < stmt.ColumnCount(); ++c) cells += stmt.ColumnText(c).size();
            detail.Reset();
            detail.Bind(1, platform::Variant(std::string(stmt.ColumnText(0))));
            detail.Bind(2, platform::Variant(std::string(stmt.ColumnText(1))));
            while (detail.Step())
                for (int c = 0; c < detail.ColumnCount(); ++c) cells += detail.ColumnText(c).size();
        }
        benchmark::DoNotOptimize(cells);
        return orders;
    }
    // Columns and joins of an order as the result list shows it.
    static constexpr const char* kBareListing =
        "SELECT o.NODECODE, o.ORDERCODE, o.SALECLASSCODE, o.SECTIONCODE, o.ORDERFROM, o.PRODUCTCODE, o.INVOICEHEAD, "
        "p.CNAME, p.PRODUCTOWNERGROUP, o.ISGIFT, o.MEMBERID, pl.CNAME, p.HAPPENTIME, p.USERREGTYPE, sc.CNAME, "
        "o.SEATCOUNT, o.RECEIVABLES, g.OwnerCode, g.GroupType, o.CREATEGROUP, g.CName, o.CREATEUSER, "
        "o.MEMBERCARDNO, cu.CName, hu.CName, o.CREATETIME, o.CLIENTTYPE, "
        "iif(o.SALECLASSCODE = 'WEBQJ', QOR_MASKNAME(c.CNAME), c.CNAME), "
        "iif(o.SALECLASSCODE = 'WEBQJ', '*******' || substr(c.CELLPHONE, 8), c.CELLPHONE), c.COMMENT, c.EMAIL, "
        "c.SEX, c.CLIENTLEVEL, c.IDENTTYPEID, iif(o.SALECLASSCODE = 'WEBQJ', '*******' || substr(c.TEL, 8), c.TEL), "
        "c.CADDRESS, o.FETCHWAY, o.ORDERSTATUS, o.ORDERHANDLERUSER, hg.CName, o.ORDERHANDLERTIME, "
        "it.IDENTTYPENAME, it.CERTIFICATETYPE, c.IDENTCODE, o.PAYMODECODE, o.ISFEEMEMBER, o.ISPRINT "
        "FROM QOR_ORDER_SHOW o "
        "LEFT JOIN QOR_PRODUCT p ON p.NODECODE = o.NODECODE AND p.PRODUCTCODE = o.PRODUCTCODE "
        "LEFT JOIN QOR_PLACE pl ON pl.NODECODE = p.NODECODE AND pl.PLACECODE = p.PLACECODE "
        "LEFT JOIN QOR_GROUP g ON g.NodeCode = o.NODECODE AND g.GroupCode = o.CREATEGROUP "
        "LEFT JOIN QOR_SALECLASS sc ON sc.NODECODE = o.NODECODE AND sc.PRODUCTCODE = o.PRODUCTCODE "
        "AND sc.SALECLASSCODE = o.SALECLASSCODE "
        "LEFT JOIN QOR_ORDER_CLIENT_SHOW c ON c.NODECODE = o.NODECODE AND c.ORDERCODE = o.ORDERCODE "
        "LEFT JOIN QOR_MEMBER_IDENTTYPE it ON it.NODECODE = o.NODECODE AND it.IDENTTYPEID = c.IDENTTYPEID "
        "LEFT JOIN QOR_USER cu ON cu.UserCode = o.CREATEUSER "
        "LEFT JOIN QOR_USER hu ON hu.UserCode = o.ORDERHANDLERUSER "
        "LEFT JOIN QOR_GROUP hg ON hg.NodeCode = hu.NodeCode AND hg.GroupCode = hu.GroupCode ";

    platform::DateTime newest{};
    std::string file;
    std::shared_ptr<AppServer> server;
    platform::TSPOrderHandler privileges;
    SqliteDatabase bare;
};

Bench& B() {
    static Bench bench;
    return bench;
}

// --- peak memory of a listing -----------------------------------------------------

std::atomic<std::size_t> gHeapLive{0}, gHeapPeak{0};

struct PeakMeter {
    std::size_t heapBase = gHeapLive.load();
    sqlite3_int64 sqliteBase = sqlite3_memory_used();
    PeakMeter() {
        gHeapPeak = heapBase;
        sqlite3_memory_highwater(1);
    }
    double MB() const {
        const double heap = double(gHeapPeak.load() - heapBase);
        const double sqlite = double(std::max<sqlite3_int64>(0, sqlite3_memory_highwater(0) - sqliteBase));
        return (heap + sqlite) / (1024.0 * 1024.0);
    }
};

// --- the searches ----------------------------------------------------------------

// A code and a password of orders some way back.
constexpr int kProbe = 777777;

TOrderHandlerSearchCondition WebCondition(const char* status, double days, double fromDays = 0) {
    TOrderHandlerSearchCondition c;
    c.OrderFrom = "3";
    c.NoOrderFrom = false;
    c.OrderStatus = status;
    c.NoStatus = !*status;
    c.CreateTimeFrom = {B().newest.days - (fromDays ? fromDays : days)};
    c.CreateTimeTo = B().newest;
    c.NoCreateTime = false;
    c.GroupScope = B().privileges.CanSeachOtherGroupOrders();
    c.LoginUserLevel = "C";
    c.ScopeGroupCode = "TC001";
    return c;
}

TOrderHandlerSearchCondition CellphoneCondition() {
    const platform::DateTime created{B().newest.days - AgeOf(kProbe) / 86400.0};
    TOrderHandlerSearchCondition c = WebCondition("", 0);
    c.OrderFrom = SourceOf(kProbe);
    c.CellPhone = CellphoneOf(kProbe);
    c.NoCellPhone = false;
    c.CreateTimeFrom = {created.days - 15};
    c.CreateTimeTo = {created.days + 15};
    return c;
}

// Web orders waiting ("N"): the window reaches back to the 5,000th newest
// generated one (the demo's own web orders in it are found too).
TOrderHandlerSearchCondition NewestCondition() {
    int found = 0, n = kOrders - 1;
    for (; n >= 0 && found < 5000; --n)
        if (std::string(SourceOf(n)) == "3" && std::string(StatusOf(n)) == "N") ++found;
    return WebCondition("N", 0, AgeOf(n + 1) / 86400.0);
}

// One search of the screen and the hand-written statement of the same orders.
struct Search {
    std::string name;
    std::function<std::unique_ptr<TodrHOrderInfoList>()> screen;
    std::string where;  // after the hand-written statement's joins
    std::vector<platform::Variant> params;
    bool listing = false;  // many orders: counted against the statement, cells made, memory metered
};

std::string Where(const TOrderHandlerSearchCondition& c, std::vector<platform::Variant>& params) {
    // "<> '1'" as the indexes of these orders ask it (they leave the box office's own sales out).
    std::string where = "WHERE o.ORDERFROM = ? AND o.ORDERFROM <> '1' AND o.CREATETIME BETWEEN ? AND ?";
    params = {c.OrderFrom, c.CreateTimeFrom, c.CreateTimeTo};
    if (!c.NoStatus) {
        where += " AND o.ORDERSTATUS = ?";
        params.emplace_back(c.OrderStatus);
    }
    if (!c.NoCellPhone) {
        where += " AND c.CELLPHONE = ?";
        params.emplace_back(c.CellPhone);
    }
    return where + " AND o.SEATCOUNT > 0";
}

Search Detailed(const std::string& name, const TOrderHandlerSearchCondition& c, bool listing) {
    Search s{name, [c] { return odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(c); }, "", {}, listing};
    s.where = Where(c, s.params);
    return s;
}

std::vector<Search> Searches() {
    const std::string code = CodeOf(kProbe), password = PasswordOf(kProbe);
    return {
        {"PreciseByCode", [code] { return odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(code); },
         "WHERE o.ORDERCODE = ? AND o.SEATCOUNT > 0", {code}},
        {"PreciseByPassword", [password] { return odrHOrderInfoDataProvider().SearchOrderHandlerInfoExPS(password); },
         "WHERE o.ORDERPASSWORD = ? AND o.CREATETIME BETWEEN ? AND ? AND o.SEATCOUNT > 0",
         {password, IncDay(Today(), -360), IncDay(Today(), 1)}},
        Detailed("CellphoneIn30Days", CellphoneCondition(), false),
        Detailed("Newest5000Listed", NewestCondition(), true),
        Detailed("MonthOfOneStatusListed", WebCondition("N", 30), true),
        Detailed("MonthOfEveryStatusListed", WebCondition("", 30), true),
        Detailed("YearOfOneStatusListed", WebCondition("N", 365), true),
    };
}

// The rows of a screenful (1366 x 768 shows about 15).
constexpr int kShownRows = 40;

// The records and every cell text of the rows on screen.
void RunScreen(benchmark::State& state, const Search& search, std::size_t expected) {
    const TOrderTitleInfoList columns = DefaultOrderTitleInfoList();
    double peak = 0;
    for (auto _ : state) {
        PeakMeter meter;
        auto orders = search.screen();
        if (search.listing) {
            // The rows a screen shows: the list makes a row's cells when it is painted.
            std::size_t text = 0;
            for (int i = 0; i < std::min(orders->Count(), kShownRows); ++i) {
                const OrderTitleValueSource values = OrderTitleValues((*orders)[i]);
                for (int p = 0; p < kOrderTitleCount; ++p) text += OrderTitleCellText(columns, p, values).size();
            }
            benchmark::DoNotOptimize(text);
        }
        if (std::size_t(orders->Count()) != expected) {
            state.SkipWithError(("found " + std::to_string(orders->Count()) + " orders, the statement " +
                                 std::to_string(expected)).c_str());
            break;
        }
        orders.reset();
        peak = std::max(peak, meter.MB());
    }
    state.counters["orders"] = double(expected);
    if (search.listing) state.counters["peak_MB"] = peak;
}

void RunBare(benchmark::State& state, const Search& search) {
    for (auto _ : state) benchmark::DoNotOptimize(B().Bare(search.where, search.params));
}

// Console output as usual; each search's times kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            Times& t = times_[run.run_name.function_name];
            t.ms.push_back(run.GetAdjustedRealTime());
            const auto peak = run.counters.find("peak_MB");
            if (peak != run.counters.end()) t.peakMB = std::max(t.peakMB, double(peak->second));
        }
    }
    void PrintRatios(const std::vector<Search>& searches) {
        std::printf("\n%-26s %10s %10s %10s %10s %8s %8s %8s\n", "search (ms)", "min", "median", "bare min",
                    "bare med", "x min", "x median", "peak MB");
        for (const Search& s : searches) {
            const auto screen = times_.find(s.name), bare = times_.find(s.name + "_BareSqlite");
            if (screen == times_.end() || bare == times_.end() || screen->second.ms.empty() || bare->second.ms.empty())
                continue;
            const double min = Min(screen->second.ms), med = Median(screen->second.ms);
            const double bmin = Min(bare->second.ms), bmed = Median(bare->second.ms);
            std::printf("%-26s %10.3f %10.3f %10.3f %10.3f %8.2f %8.2f", s.name.c_str(), min, med, bmin, bmed,
                        min / bmin, med / bmed);
            if (s.listing)
                std::printf(" %8.1f\n", screen->second.peakMB);
            else
                std::printf(" %8s\n", "");
        }
    }

private:
    struct Times {
        std::vector<double> ms;
        double peakMB = 0;
    };
    static double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    std::map<std::string, Times> times_;
};

}  // namespace
}  // namespace qor

// Every allocation of the program counted, for the listings' peak.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    const std::size_t live = qor::gHeapLive.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    if (live > qor::gHeapPeak.load(std::memory_order_relaxed)) qor::gHeapPeak.store(live, std::memory_order_relaxed);
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    qor::gHeapLive.fetch_sub(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    if (std::none_of(args.begin(), args.end(),
                     [](const char* a) { return std::string(a).rfind("--benchmark_repetitions", 0) == 0; }))
        args.push_back(repetitions.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    const std::vector<qor::Search> searches = qor::Searches();
    for (const qor::Search& s : searches) {
        const std::size_t expected = qor::B().Bare(s.where, s.params);
        benchmark::RegisterBenchmark(s.name.c_str(), [&s, expected](benchmark::State& st) {
            qor::RunScreen(st, s, expected);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((s.name + "_BareSqlite").c_str(), [&s](benchmark::State& st) {
            qor::RunBare(st, s);
        })->Unit(benchmark::kMillisecond);
    }
    qor::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(searches);
    benchmark::Shutdown();
    return 0;
}
