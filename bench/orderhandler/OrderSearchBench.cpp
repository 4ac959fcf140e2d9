// Order handling's searches over a database of 1,100,000 orders (a year of a
// big ticketing service: 1,000,000 call-centre and web orders, 100,000
// box-office sales, 400,000 customers with varied names), each beside the
// same orders selected by a statement written by hand on bare SQLite over the
// same file, which keeps every row it reads (one buffer per order), in the
// same run: every search of the order-handling form (the exact searches, the
// call-centre month in the operator's group, a week of handling time, chosen
// performances of one status) and the listings of a month and a year.
// A listing is timed to its records and the cell texts of the rows on screen.
// A search by a value the screen masks is counted for its operator on the
// server, in a write of its own: such a search is also set beside the same
// statement with that count written by hand ("+count").
// At the end the program prints each search's ratio to its statement (min
// and median over the repetitions, 3 unless told) and the listings' peak
// memory (C++ heap and SQLite's own, the memory-mapped file not counted).
//
// The database is bench/common's OrderBenchData, generated once into the
// temporary folder (a first run takes a while).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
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
#include "OrderBenchData.h"
#include "TestFiles.h"

namespace qor {
namespace {

using platform::AppServer;
using platform::SqliteDatabase;
using platform::SqliteStatement;

using namespace bench;

struct Bench {
    Bench() {
        // The orders are aged from the start of today; the clock stands there.
        newest = Today();
        SetClock([t = newest] { return t; });
        file = OrderBenchFile(newest);
        server = AppServer::Open(file);
        if (!server->Login("lina", platform::testing::kDemoPassword)) throw std::runtime_error("demo login refused");
        // Each search by password or cellphone is counted and logged as ever,
        // the pace moved on by a second each; only the refusal, which would
        // stop the clerk's loop, is lifted.
        server->SetMaskedSearchPace(1 << 30, 1);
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
        counting = SqliteDatabase(file, SQLITE_OPEN_READWRITE);
        counting.Exec("PRAGMA mmap_size = 268435456");
        counting.Exec("PRAGMA synchronous = NORMAL");
        counting.Exec("PRAGMA busy_timeout = 5000");
        platform::RegisterServerFunctions(counting);
    }

    // A hand-written statement: prepared once, bound, every row stepped and
    // kept: each order's cells (its discount rows' too, read with a prepared
    // statement of their own) in one buffer, with where each cell ends.
    // Answers the orders found; they stay until the next call.
    struct BareOrder {
        std::string cells;
        std::vector<std::uint32_t> ends;
    };
    std::size_t Bare(const std::string& where, const std::vector<platform::Variant>& params) {
        return Bare(bare, where, params);
    }
    std::size_t Bare(SqliteDatabase& db, const std::string& where, const std::vector<platform::Variant>& params) {
        kept.clear();
        SqliteStatement& stmt = db.Cached(std::string(kBareListing) + where);
        stmt.Reset();
        stmt.BindAll(params);
        SqliteStatement& detail = db.Cached(
            "SELECT SeatAmount, Price, TicketPrice, Discount FROM QOR_ORDER_DISCOUNT_SHOW "
            "WHERE NodeCode = ?1 AND OrderCode = ?2 AND SeatAmount > 0");
        sqlite3_stmt* const m = stmt.Handle();
        sqlite3_stmt* const d = detail.Handle();
        const int columns = sqlite3_column_count(m), detailColumns = sqlite3_column_count(d);
        const auto append = [](BareOrder& order, sqlite3_stmt* s, int c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
            order.cells.append(text ? text : "", std::size_t(sqlite3_column_bytes(s, c)));
            order.ends.push_back(std::uint32_t(order.cells.size()));
        };
        while (sqlite3_step(m) == SQLITE_ROW) {
            BareOrder& order = kept.emplace_back();
            order.ends.reserve(std::size_t(columns) + 8);
            for (int c = 0; c < columns; ++c) append(order, m, c);
            sqlite3_reset(d);
            sqlite3_bind_text(d, 1, order.cells.data(), int(order.ends[0]), SQLITE_TRANSIENT);
            sqlite3_bind_text(d, 2, order.cells.data() + order.ends[0], int(order.ends[1] - order.ends[0]),
                              SQLITE_TRANSIENT);
            while (sqlite3_step(d) == SQLITE_ROW)
                for (int c = 0; c < detailColumns; ++c) append(order, d, c);
        }
        return kept.size();
    }
    std::vector<BareOrder> kept;
    // The same statement with the count a search by a masked value writes,
    // written by hand: in one write transaction on a connection that writes,
    // the operator's pace read and moved on, the statement, one log row.
    std::size_t BareCounted(const std::string& where, const std::vector<platform::Variant>& params,
                            const char* field) {
        counting.Cached("BEGIN IMMEDIATE").Run();
        SqliteStatement& pace =
            counting.Cached("SELECT NEXTAT FROM QOR_MASKED_SEARCH_PACE WHERE NODECODE = '01' AND USERCODE = 'lina'");
        const double next = pace.Step() ? pace.ColumnDouble(0) : 0;
        pace.Reset();
        SqliteStatement& count = counting.Cached(
            "INSERT INTO QOR_MASKED_SEARCH_PACE (NODECODE, USERCODE, NEXTAT) VALUES ('01', 'lina', ?1) "
            "ON CONFLICT (NODECODE, USERCODE) DO UPDATE SET NEXTAT = excluded.NEXTAT");
        count.Bind(1, next + 1 / 86400.0);  // a second on, as the server's lifted pace moves it
        count.Run();
        const std::size_t found = Bare(counting, where, params);
        SqliteStatement& log = counting.Cached(
            "INSERT INTO QOR_MASKED_SEARCH_LOG (NODECODE, USERCODE, SEARCHTIME, FIELDNAME, ROWSFOUND) "
            "VALUES ('01', 'lina', ?1, ?2, ?3)");
        log.BindAll({platform::Variant("2026-12-17 00:00:00"), platform::Variant(field),
                     platform::Variant(std::int64_t(found))});
        log.Run();
        counting.Cached("COMMIT").Run();
        return found;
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
    SqliteDatabase bare, counting;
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

// An order some way back: its code, password and customer are searched for.
constexpr int kProbe = 777777;

TOrderHandlerSearchCondition WebCondition(const char* status, double days) {
    return WebOrders(status, days, B().newest, B().privileges.CanSeachOtherGroupOrders());
}

// The probe's source and a 30-day window around it, as the exact searches of
// the detailed tab give them.
TOrderHandlerSearchCondition AroundProbe(int probe = kProbe) {
    const platform::DateTime created{B().newest.days - AgeOf(probe) / 86400.0};
    TOrderHandlerSearchCondition c = WebCondition("", 0);
    c.OrderFrom = SourceOf(probe);
    c.CreateTimeFrom = {created.days - 15};
    c.CreateTimeTo = {created.days + 15};
    return c;
}

// A call-centre order near the probe whose customer shows a card.
int CardProbe() {
    int n = kProbe + 1;
    while (!HasCard(n)) n += 2;
    return n;
}

// One search of the screen and the hand-written statement of the same orders.
struct Search {
    std::string name;
    std::function<std::unique_ptr<TodrHOrderInfoList>()> screen;
    std::string where;  // after the hand-written statement's joins
    std::vector<platform::Variant> params;
    bool listing = false;  // many orders: cells made, memory metered
    const char* masked = nullptr;  // the field of a search by a masked value, which the server counts
};

// The hand-written statement's clauses, each as one would write it on the
// tables (the customer as stored: these orders are not masked). A customer's
// key finds its few orders through its own index; "+" keeps the order's
// source and window from leading then (a file without statistics would).
std::string Where(const TOrderHandlerSearchCondition& c, std::vector<platform::Variant>& params) {
    const bool byCustomer = !c.NoName || !c.NoTelephone || !c.NoCellPhone || !c.NoCertificate || !c.NoMemberCard;
    // So does a week of handling time, through the handling time's index.
    const std::string o = byCustomer || !c.NoHandlerTime ? "+o." : "o.";
    std::string where = "WHERE o.SEATCOUNT > 0";
    const auto add = [&](const std::string& clause, std::vector<platform::Variant> values) {
        where += " AND " + clause;
        params.insert(params.end(), values.begin(), values.end());
    };
    // "<> '1'" as the indexes of these orders ask it (they leave the box office's own sales out).
    add(o + "ORDERFROM = ? AND o.ORDERFROM <> '1'", {c.OrderFrom});
    if (c.OrderFrom == "2") add("o.ORDERSTATUS <> 'N'", {});
    if (!c.NoStatus) add(o + "ORDERSTATUS = ?", {c.OrderStatus});
    if (!c.NoProducts) {
        std::string in;
        for (const std::string& code : c.ProductCodes) {
            in += in.empty() ? "?" : ", ?";
            params.emplace_back(code);
        }
        add("o.PRODUCTCODE IN (" + in + ")", {});
    }
    if (!c.NoCreateTime) add(o + "CREATETIME BETWEEN ? AND ?", {c.CreateTimeFrom, c.CreateTimeTo});
    if (!c.NoHandlerTime) add("o.ORDERHANDLERTIME BETWEEN ? AND ?", {c.HandlerTimeFrom, c.HandlerTimeTo});
    if (!c.NoName) add("c.CNAME = ?", {c.CustomerName});
    if (!c.NoTelephone) add("c.TEL = ?", {c.Telephone});
    if (!c.NoCellPhone) add("c.CELLPHONE = ?", {c.CellPhone});
    if (!c.NoCertificate) add("c.IDENTCODE = ? AND it.CERTIFICATETYPE = ?", {c.CertificateNo, c.CertificateType});
    if (!c.NoMemberCard) add("o.MEMBERCARDNO = ?", {c.MemberCardNo});
    if (c.GroupScope == 0 && c.OrderFrom != "3") add("o.CREATEGROUP = ?", {c.ScopeGroupCode});
    if (!c.NoEMail) add("c.EMAIL LIKE ?", {"%" + c.EMail + "%"});
    return where;
}

Search Detailed(const std::string& name, const TOrderHandlerSearchCondition& c, bool listing) {
    Search s{name, [c] { return odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(c); }, "", {}, listing};
    s.where = Where(c, s.params);
    s.masked = !c.NoName          ? "CNAME"
               : !c.NoTelephone   ? "TEL"
               : !c.NoCellPhone   ? "CELLPHONE"
               : !c.NoCertificate ? "IDENTCODE"
                                  : nullptr;
    return s;
}

std::vector<Search> Searches() {
    const std::string code = CodeOf(kProbe), password = PasswordOf(kProbe);
    const auto around = [](const std::function<void(TOrderHandlerSearchCondition&)>& change, int probe = kProbe) {
        TOrderHandlerSearchCondition c = AroundProbe(probe);
        change(c);
        return c;
    };
    // The call-centre orders of a month the operator's own group made.
    TOrderHandlerSearchCondition group = WebCondition("", 30);
    group.OrderFrom = "2";
    group.GroupScope = 0;
    group.ScopeGroupCode = "BO001";
    // Call-centre orders taken in the last week, of the year's.
    TOrderHandlerSearchCondition handled = WebCondition("A", 365);
    handled.OrderFrom = "2";
    handled.NoHandlerTime = false;
    handled.HandlerTimeFrom = {B().newest.days - 7};
    handled.HandlerTimeTo = B().newest;
    // Two chosen performances, the web orders paid for, any time.
    TOrderHandlerSearchCondition chosen = WebCondition("R", 0);
    chosen.NoCreateTime = true;
    chosen.NoProducts = false;
    chosen.ProductCodes = {"P0000003", "P0000006"};
    return {
        {"PreciseByCode", [code] { return odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(code); },
         "WHERE o.ORDERCODE = ? AND o.SEATCOUNT > 0", {code}},
        {"PreciseByPassword", [password] { return odrHOrderInfoDataProvider().SearchOrderHandlerInfoExPS(password); },
         "WHERE o.ORDERPASSWORD = ? AND o.CREATETIME BETWEEN ? AND ? AND o.SEATCOUNT > 0",
         {password, IncDay(Today(), -360), IncDay(Today(), 1)}, false, "ORDERPASSWORD"},
        Detailed("Cellphone", around([](auto& c) { c.CellPhone = CellphoneOf(kProbe), c.NoCellPhone = false; }), false),
        Detailed("Name", around([](auto& c) { c.CustomerName = CustomerName(CustomerOf(kProbe)), c.NoName = false; }),
                 false),
        Detailed("Telephone", around([](auto& c) { c.Telephone = TelOf(kProbe), c.NoTelephone = false; }), false),
        Detailed("Certificate", around([](auto& c) {
                     c.CertificateNo = IdentOf(kProbe), c.CertificateType = "01", c.NoCertificate = false;
                 }), false),
        Detailed("MemberCard",
                 around([](auto& c) { c.MemberCardNo = CardOf(CardProbe()), c.NoMemberCard = false; }, CardProbe()),
                 false),
        Detailed("EMailPart", around([](auto& c) { c.EMail = EMailOf(kProbe).substr(0, 7), c.NoEMail = false; }),
                 false),
        Detailed("MonthOfOneStatusListed", WebCondition("N", 30), true),
        Detailed("CallCentreMonthOfGroupListed", group, true),
        Detailed("MonthOfOneSourceListed", WebCondition("", 30), true),
        Detailed("YearOfOneSourceAndStatusListed", WebCondition("N", 365), true),
        Detailed("WeekOfHandlingTimeListed", handled, true),
        Detailed("ChosenPerformancesOfStatusListed", chosen, true),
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

void RunBareCounted(benchmark::State& state, const Search& search) {
    for (auto _ : state) benchmark::DoNotOptimize(B().BareCounted(search.where, search.params, search.masked));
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
            Line(s, s.name, "_BareSqlite");
            // Beside the same statement with the count written by hand.
            if (s.masked) Line(s, s.name + "+count", "_BareSqliteCounted");
        }
    }

private:
    void Line(const Search& s, const std::string& label, const std::string& baseline) {
        const auto screen = times_.find(s.name), bare = times_.find(s.name + baseline);
        if (screen == times_.end() || bare == times_.end() || screen->second.ms.empty() || bare->second.ms.empty())
            return;
        const double min = Min(screen->second.ms), med = Median(screen->second.ms);
        const double bmin = Min(bare->second.ms), bmed = Median(bare->second.ms);
        std::printf("%-26s %10.3f %10.3f %10.3f %10.3f %8.2f %8.2f", label.c_str(), min, med, bmin, bmed, min / bmin,
                    med / bmed);
        if (s.listing)
            std::printf(" %8.1f\n", screen->second.peakMB);
        else
            std::printf(" %8s\n", "");
    }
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
    // Three runs of each, all interleaved at random, unless told otherwise.
    static char repetitions[] = "--benchmark_repetitions=3";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    for (char* option : {repetitions, interleaving}) {
        const std::string name(option, std::strchr(option, '='));
        if (std::none_of(args.begin(), args.end(), [&](const char* a) { return std::string(a).rfind(name, 0) == 0; }))
            args.push_back(option);
    }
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
        if (s.masked)
            benchmark::RegisterBenchmark((s.name + "_BareSqliteCounted").c_str(), [&s](benchmark::State& st) {
                qor::RunBareCounted(st, s);
            })->Unit(benchmark::kMillisecond);
    }
    qor::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(searches);
    benchmark::Shutdown();
    return 0;
}
