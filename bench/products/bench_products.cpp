// The product list of 10,000 performances with eight price levels each on a
// database of its own: the read into the module's list beside a bare read of
// the same rows written by hand, the visibility filter of a level-"G" user,
// and a title click's sort beside a plain std::sort of the same names.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <variant>

#include "BenchRatios.h"

#include "AppServer.h"
#include "CDProductShow.h"
#include "GridSort.h"
#include "QORContext.h"
#include "ServerDatabase.h"

namespace qor::platform {
namespace {

// These counts are what the inserted rows produce: the product CTE runs i from 0 to 9999 (10,000
// rows) and the levels table has A to H (8 prices each), and the checks below skip with an error
// if either stops matching.
constexpr int kProducts = 10000, kPriceLevels = 8;

// Built once through F(): it makes a temporary database, fills it in one transaction, logs both
// users in to keep their context strings, installs the server, and opens a bare read-only
// connection on the same file.
struct Fixture {
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qor-bench-products-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's writable buffer,
        // and dir is taken only after the name has been filled in.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        const std::string file = dir + "/qor.db";
        {
            // The inner block closes this writing connection and its transaction before
            // AppServer::Open reads the same file, so the server sees the committed rows.
            SqliteDatabase db = OpenServerDatabase(file, OpenMode::Create);
            SqliteTransaction tx(db);
            // Names use (i * 7919) % 10000; 7919 is prime to 10000, so every name is distinct and
            // out of code order (i = 1 gives 7919, i = 2 gives 5838), which leaves the sorts real
            // work.
            db.Exec(R"(
INSERT INTO QOR_NODE (NodeCode, CName) VALUES ('01', '基准');
INSERT INTO QOR_GROUP (NodeCode, GroupCode, CName, GroupType, OwnerCode) VALUES
    ('01', 'TC001', '票务中心', 'C', 'TC001'), ('01', 'BO001', '售票处', 'S', 'TC001');
INSERT INTO QOR_USER (UserCode, UserId, NodeCode, GroupCode, CName, UserLevel) VALUES
    ('chief', 1, '01', 'TC001', '主管', 'A'), ('clerk', 2, '01', 'BO001', '售票员', 'G');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20)
INSERT INTO QOR_PLACE (NODECODE, PLACECODE, CNAME, GROUPCODE) SELECT '01', printf('V%04d', i), '剧场' || i, 'TC001' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 7)
INSERT INTO QOR_PRODUCTCLASS (NODECODE, PRODUCTCLASSCODE, CNAME) SELECT '01', printf('%04d', i), '类' || i FROM n;
-- A tenth of them the sale point's own, another tenth sponsored by it.
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)
INSERT INTO QOR_PRODUCT (NODECODE, PRODUCTCODE, CNAME, HAPPENTIME, PRODUCTCLASSCODE, PLACECODE, PRODUCTOWNERGROUP,
                         PLACEGROUP, SALEBEGINTIME, SALEENDTIME, CREATEUSER, CREATEGROUP, STATUS, ISREGIE, USERREGTYPE,
                         PRODUCTINTRO)
SELECT '01', printf('P%07d', i), '演出第' || ((i * 7919) % 10000) || '场',
       datetime('2030-01-01', (i * 365 / 10000) || ' days', '+19:30'), printf('%04d', 1 + i % 7), printf('V%04d', 1 + i % 20),
       'TC001', 'TC001', '2029-12-01 00:00:00', datetime('2030-01-01', (i * 365 / 10000) || ' days', '+19:30'),
       CASE WHEN i % 10 = 0 THEN 'clerk' ELSE 'chief' END, CASE WHEN i % 10 = 0 THEN 'BO001' ELSE 'TC001' END,
       substr('123456789', 1 + i % 9, 1), 'N', 'N', substr(replace(hex(zeroblob(60)), '00', '演出介绍'), 1, 200)
FROM n;
INSERT INTO QOR_PRODUCT_DESIGNATED_SPONSOR (NODECODE, PRODUCTCODE, GROUPCODE)
SELECT '01', PRODUCTCODE, 'BO001' FROM QOR_PRODUCT WHERE CAST(substr(PRODUCTCODE, 2) AS INTEGER) % 10 = 5;
WITH levels(l, n) AS (VALUES ('A', 0), ('B', 1), ('C', 2), ('D', 3), ('E', 4), ('F', 5), ('G', 6), ('H', 7))
INSERT INTO QOR_PRICE_SHOW (NODECODE, PRODUCTCODE, PRICELEVEL, PRICE, VIPMARK, PRICEMARK)
SELECT '01', PRODUCTCODE, l, 880 - 100 * n, CASE WHEN n = 0 THEN 'VIP' END, l || '区' FROM QOR_PRODUCT, levels;
)");
            tx.Commit();
        }
        auto server = AppServer::Open(file);
        // Each user gets a known password, then logs in; a refused login throws, so no benchmark
        // runs without both contexts.
        for (const char* user : {"chief", "clerk"}) {
            server->SetPassword(user, "bench-pass");
            const auto op = server->Login(user, "bench-pass");
            if (!op) throw std::runtime_error("bench login refused");
            TQORContext context;
            context.SetLoginNodeCode(op->nodeCode);
            context.SetWorkingNodeCode(op->nodeCode);
            context.SetLoginUserCode(op->userCode);
            context.SetLoginGroupCode(op->groupCode);
            // The context carries the login's node, user, group and level, and its string form is
            // stored under the user's own name for Module().
            context.SetLoginUserLevel(op->userLevel);
            (std::string(user) == "chief" ? chief : clerk) = context.AsString();
        }
        // Modules built later reach the database through this installed server.
        SetServer(server);
        // Assigning a new connection to bare replaces the empty one it held since construction.
        bare = SqliteDatabase(file, SQLITE_OPEN_READONLY);
        bare.Exec("PRAGMA mmap_size = 268435456");  // as the server reads it
    }
    ~Fixture() {
        // Teardown goes in reverse: the bare connection closes and the server is unset before the
        // directory holding the file is removed.
        bare = SqliteDatabase();
        SetServer(nullptr);
        std::filesystem::remove_all(dir);
    }

    // A module of the operator, its search widened to the whole year.
    std::unique_ptr<TCDProductShow> Module(const std::string& context) {
        auto module = std::make_unique<TCDProductShow>();
        module->SetContext(context);
        module->Initialize();
        // The two bounds are cleared between Edit and Post, so QueryProduct runs with no time
        // limits on the search.
        module->cdsSearch.Edit();
        module->cdsSearch.FieldByName("BHappenTime").Clear();
        module->cdsSearch.FieldByName("EHappenTime").Clear();
        module->cdsSearch.Post();
        module->QueryProduct();
        return module;
    }

    std::string dir, chief, clerk;
    SqliteDatabase bare;
};

Fixture& F() {
    // A function-local static is built on the first call, so the setup's cost lands before the
    // first timed loop rather than inside it, and is destroyed at exit.
    static Fixture fixture;
    return fixture;
}

// The minor page faults of the process so far: a list whose memory goes back
// to the system after each read faults its pages in again on the next.
long MinorFaults() {
    // Zero-initialised so the fields are defined even where getrusage fills only some; ru_minflt
    // is the process's minor fault count.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Page faults per read, counted over the timed loop.
class FaultCount {
public:
    // The start is taken when the object is made, which each benchmark does just before its loop.
    explicit FaultCount(benchmark::State& state) : state_(state), start_(MinorFaults()) {}
    // The destructor runs after the loop, when iterations() is final; with 5,000 faults over 10
    // iterations the counter reads 500; a run with no iterations sets no counter rather than
    // dividing by zero.
    ~FaultCount() {
        if (state_.iterations() > 0)
            state_.counters["page_faults"] = double(MinorFaults() - start_) / double(state_.iterations());
    }

private:
    benchmark::State& state_;
    long start_;
};

// The server's answer alone, as it arrives.
void BM_GetProductExPacket(benchmark::State& state) {
    auto module = F().Module(F().chief);
    // The search conditions are copied once from the module, so each iteration sends the same
    // request.
    const DataPacket conditions = module->cdsSearch.Data();
    for (auto _ : state) {
        // A fresh TCAProductShow answers each time, bypassing the module's list, so only the
        // server's packet is measured.
        DataPacket p = TCAProductShow().GetProductEx(F().chief, conditions);
        if (p.rows.size() != kProducts) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_GetProductExPacket)->Unit(benchmark::kMillisecond);

void BM_GetProductExIntoTheList(benchmark::State& state) {
    auto module = F().Module(F().chief);
    const DataPacket conditions = module->cdsSearch.Data();
    FaultCount faults(state);
    for (auto _ : state) {
        // GetProduct refills the module's own cdsProduct, so the count check reads what this call
        // just loaded.
        module->GetProduct(conditions);
        if (module->cdsProduct.RecordCount() != kProducts) state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_GetProductExIntoTheList)->Unit(benchmark::kMillisecond);

// The same list read by hand: the performances in the list's order by their
// time index, every cell kept as what it is stored as (number or text), and
// each performance's price rows (read in one pass by the price table's key)
// hung under it.
using BareCell = std::variant<std::monostate, std::int64_t, double, std::string>;
struct BareProduct {
    // One cell per selected column, in the SELECT's order; prices holds one six-cell row per price
    // level.
    std::vector<BareCell> cells;
    std::vector<std::vector<BareCell>> prices;
};

BareCell CellOf(const SqliteStatement& stmt, int column) {
    std::string_view text;
    // SQLITE_TEXT and SQLITE_BLOB both fall to the default and are kept as strings of the column's
    // text.
    switch (stmt.ColumnStorageAndText(column, text)) {
    case SQLITE_INTEGER: return stmt.ColumnInt(column);
    case SQLITE_FLOAT: return stmt.ColumnDouble(column);
    case SQLITE_NULL: return {};
    default: return std::string(text);
    }
}

std::vector<BareProduct> BareProductList(SqliteDatabase& db) {
    std::vector<BareProduct> list;
    // Maps PRODUCTCODE to the product's index in list, for hanging price rows under their product.
    std::unordered_map<std::string, std::size_t> byCode;
    SqliteStatement& products = db.Cached(
        "SELECT CNAME, HAPPENTIME, NODECODE, DOMAINCODE, MAPCODE, PRODUCTCLASSCODE, PRODUCTCODE, ENAME, PLACECODE, "
        "PRODUCTOWNERGROUP, PLACEGROUP, SALEBEGINTIME, SALEENDTIME, SEATAMOUNT, SALEDAMOUNT, CREATEUSER, CREATEGROUP, "
        "CHECKUSER, ISSUEUSER, STATUS, ISREGIE, HASPRINTED, ORDERNO, ENTREPRENEUR, UNDERTAKER, FOOTAGE, "
        "BOOKINGAMOUNT, HOLDEDAMOUNT, GIFTAMOUNT, URL, CHINESEURL, ENGLISHURL, PRODUCTINTRO, USERREGTYPE, "
        "POINTEDENTREPRENEUR, ENTREPRENEURPROPERTYCODE, PRODUCTSALECLASSCODE, PRODUCTPROPERTYCODE, CHILDCODE "
        "FROM QOR_PRODUCT WHERE NODECODE = ? ORDER BY HAPPENTIME, PRODUCTCODE");
    products.Bind(1, Variant("01"));
    const int columns = products.ColumnCount();
    while (products.Step()) {
        BareProduct& row = list.emplace_back();
        row.cells.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) row.cells.push_back(CellOf(products, c));
        // Column 6 is PRODUCTCODE in the SELECT above; std::get throws if that code is not stored
        // as text, and an index rather than a pointer is kept because list may reallocate as it
        // grows.
        byCode.emplace(std::get<std::string>(row.cells[6]), list.size() - 1);
    }
    // The statement is cached on the connection, so it is reset for the next call to step it again
    // from the start.
    products.Reset();
    SqliteStatement& prices = db.Cached(
        "SELECT NODECODE, PRODUCTCODE, PRICELEVEL, PRICE, VIPMARK, PRICEMARK FROM QOR_PRICE_SHOW "
        "WHERE NODECODE = ? ORDER BY PRODUCTCODE, PRICELEVEL");
    prices.Bind(1, Variant("01"));
    BareProduct* owner = nullptr;
    std::string ownerCode;
    while (prices.Step()) {
        // Prices come ordered by PRODUCTCODE, so the map is searched only when the code changes:
        // 10,000 lookups for 80,000 price rows.
        if (prices.ColumnText(1) != ownerCode) {
            ownerCode = prices.ColumnText(1);
            const auto found = byCode.find(ownerCode);
            owner = found == byCode.end() ? nullptr : &list[found->second];
        }
        // Price rows of a product not in the list are dropped.
        if (!owner) continue;
        auto& price = owner->prices.emplace_back();
        // Six, for the six columns the price SELECT names.
        price.reserve(6);
        for (int c = 0; c < 6; ++c) price.push_back(CellOf(prices, c));
    }
    prices.Reset();
    return list;
}

void BM_ProductListBare(benchmark::State& state) {
    // The fixture is built before FaultCount starts, so its setup's faults stay out of the
    // per-read count.
    F();
    FaultCount faults(state);
    for (auto _ : state) {
        const std::vector<BareProduct> list = BareProductList(F().bare);
        // The first product must carry all eight price levels, as the fixture gives each product.
        if (list.size() != kProducts || list.front().prices.size() != kPriceLevels)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_ProductListBare)->Unit(benchmark::kMillisecond);

void BM_VisibilityFilterOfALevelGUser(benchmark::State& state) {
    auto module = F().Module(F().clerk);
    auto& list = module->cdsProduct;
    for (auto _ : state) {
        // Turning the filter off and on makes each iteration apply it afresh over the whole list.
        list.SetFiltered(false);
        list.SetFiltered(true);
        // The expected 2,000 equals the 1,000 rows created by clerk (i % 10 = 0) plus the 1,000
        // sponsored for BO001 (code % 10 = 5); no i is both, so the sets do not overlap.
        if (list.RecordCount() != kProducts / 5) state.SkipWithError("wrong visible count");
    }
}
BENCHMARK(BM_VisibilityFilterOfALevelGUser)->Unit(benchmark::kMillisecond);

// Two clicks on the name title: descending, then ascending.
void BM_TitleClickSortByName(benchmark::State& state) {
    auto module = F().Module(F().chief);
    auto& list = module->cdsProduct;
    // Alternating the direction means each sort starts from the other order, never from an already
    // sorted list.
    bool descending = true;
    for (auto _ : state) {
        if (descending)
            SortDesc("CNAME", list);
        else
            SortAsc("CNAME", list);
        descending = !descending;
        // Reading the first name after the sort keeps its result in use.
        list.First();
        benchmark::DoNotOptimize(list.FieldByName("CNAME").AsString());
    }
}
BENCHMARK(BM_TitleClickSortByName)->Unit(benchmark::kMillisecond);

void BM_StdSortOfTheSameNames(benchmark::State& state) {
    auto module = F().Module(F().chief);
    std::vector<std::string> names;
    auto& list = module->cdsProduct;
    // The names are read once, outside the timed loop, in the list's order after Module's query.
    for (list.First(); !list.Eof(); list.Next()) names.push_back(list.FieldByName("CNAME").AsString());
    bool descending = true;
    for (auto _ : state) {
        // Each iteration sorts a fresh copy so it does not start from the last sort's output, and
        // the copy is timed with the sort.
        std::vector<std::string> copy = names;
        if (descending)
            std::sort(copy.begin(), copy.end(), std::greater<>());
        else
            std::sort(copy.begin(), copy.end());
        descending = !descending;
        benchmark::DoNotOptimize(copy.front());
    }
}
BENCHMARK(BM_StdSortOfTheSameNames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor::platform

int main(int argc, char** argv) {
    // Each entry names a ratio: a label, the module's benchmark, then the hand-written counterpart
    // it is set beside.
    return qor::bench::RunWithRatios(
        argc, argv,
        {{"the product list with prices", "BM_GetProductExIntoTheList", "BM_ProductListBare"},
         {"the server's answer alone", "BM_GetProductExPacket", "BM_ProductListBare"},
         {"a title click's sort", "BM_TitleClickSortByName", "BM_StdSortOfTheSameNames"}});
}
