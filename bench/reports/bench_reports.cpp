// The reports' costs: the payment report's statement over 1,000,000 sales
// of 100 performances, through the pipe into the module's dataset beside a
// GROUP BY of the same figures written by hand on SQLite, in the same run; the cross-tab of the report's
// own rows (100 performances x the demo's 8 pay modes); a 10-page PDF of it.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QGuiApplication>

#include <filesystem>
#include <memory>
#include <numeric>

#include "BenchRatios.h"

#include "AppServer.h"
#include "CDProductPaymentReport.h"
#include "CrossTab.h"
#include "EmbeddedServer.h"
#include "KernelSettings.h"
#include "OperatorContext.h"
#include "PipeProxy.h"
#include "ReportRenderer.h"

namespace qor {
namespace {

using platform::Variant;

constexpr int kProducts = 100, kSales = 1000000;
const char* const kGroups[] = {"DF001", "TC001", "BO001", "BO002"};
const char* const kPayModes[] = {"X", "M", "G", "W", "Z", "8"};

struct Fixture {
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qor-bench-reports-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        file = dir + "/qor.db";
        platform::CreateDemoDatabase(file, "bench-pass");
        {
            platform::SqliteDatabase db = platform::OpenServerDatabase(file, platform::OpenMode::Existing);
            platform::SqliteTransaction tx(db);
            db.Exec("DELETE FROM QOR_REPORT_SHOW");
            // A hundred performances in the hall, one a day.
            db.Exec(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                "INSERT INTO QOR_PRODUCT (NODECODE, PRODUCTCODE, CNAME, HAPPENTIME, PRODUCTCLASSCODE, PLACECODE) "
                "SELECT '01', 'B' || substr('0000000' || i, -7), '基准演出 ' || i, "
                "datetime('2027-01-01 19:30:00', '+' || i || ' days'), '0003', 'DF001' FROM n");
            auto insert = db.Prepare(
                "INSERT INTO QOR_REPORT_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, PAYMODECODE, AMOUNT, PRICE, "
                "AccountGroup, AccountUser, AccountTime) VALUES ('01', ?, ?, ?, ?, ?, ?, 'zhangw', ?)");
            char product[16], when[32];
            for (int i = 0; i < kSales; ++i) {
                std::snprintf(product, sizeof product, "B%07d", 1 + i % kProducts);
                std::snprintf(when, sizeof when, "2026-%02d-%02d %02d:%02d:00", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
                insert.Reset();
                insert.BindAll({"R" + std::to_string(i), std::string(product), kPayModes[i % 6], 1 + i % 4,
                                180.0 * (1 + i % 4), kGroups[i % 4], std::string(when)});
                insert.Run();
            }
            insert = platform::SqliteStatement();
            // One pay line per sale for the per-order payment layout.
            db.Exec("DELETE FROM qor_report_paymode_show");
            db.Exec("INSERT INTO qor_report_paymode_show (NODECODE, ORDERCODE, PKID, PRODUCTCODE, PAYMODECODE, amount, "
                    "AccountGroup, AccountUser, AccountTime) SELECT NODECODE, ORDERCODE, 1, PRODUCTCODE, PAYMODECODE, "
                    "PRICE, AccountGroup, AccountUser, AccountTime FROM QOR_REPORT_SHOW");
            tx.Commit();
        }
        server = platform::EmbeddedServer::Open(file);
        platform::SetServer(server);
        const auto op = server->Login("wangjg", "bench-pass");
        if (!op) throw std::runtime_error("bench login refused");
        context = platform::BuildOperatorContext(*op, platform::TKernelSettings{}).AsString();
        direct = platform::SqliteDatabase(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        platform::RegisterServerFunctions(direct);  // the file's column guards call them
        direct.Exec("PRAGMA mmap_size = 268435456");  // read as the server reads it
    }
    ~Fixture() {
        platform::SetServer(nullptr);
        server.reset();
        direct = platform::SqliteDatabase();
        std::filesystem::remove_all(dir);
    }

    std::string dir, file, context;
    std::shared_ptr<platform::IServerConnection> server;
    platform::SqliteDatabase direct;
};

Fixture& F() {
    static Fixture fixture;
    return fixture;
}

reports::TPeriod Year() {
    return {qor::EncodeDateTime(2026, 1, 1), qor::EncodeDateTime(2026, 12, 31, 23, 59, 59)};
}

// The statement of a layout as the module sends it, stepped on SQLite directly.
void StepStatement(benchmark::State& state, bool multiPayments) {
    auto& f = F();
    const TPaymentStatement st =
        BuildPaymentStatement(multiPayments, {std::begin(kGroups), std::end(kGroups)}, {}, Year());
    for (auto _ : state) {
        auto stmt = f.direct.Prepare(st.sql);
        stmt.BindAll(st.params);
        int rows = 0;
        while (stmt.Step()) ++rows;
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kSales);
}

// The same figures by hand: the sold tickets of the four sale points in the
// year summed by one GROUP BY, then named by joins, every row kept. A year of
// every sale point is most of the table: "+" keeps the sale point's time
// index from leading, so the sum walks the table's own order.
void BM_PaymentGroupBy_ByHand(benchmark::State& state) {
    auto& f = F();
    struct Row {
        std::string product, place, time, payMode;
        std::int64_t tickets = 0;
        double price = 0;
    };
    platform::SqliteStatement& stmt = f.direct.Cached(
        "SELECT p.CNAME, pl.CNAME, p.HAPPENTIME, pm.CName, s.TICKETS, s.PRICE "
        "FROM (SELECT NODECODE, PRODUCTCODE, PAYMODECODE, sum(AMOUNT) AS TICKETS, sum(PRICE) AS PRICE "
        "FROM QOR_REPORT_SHOW WHERE +AccountGroup IN (?, ?, ?, ?) AND +AccountTime >= ? AND +AccountTime <= ? "
        "GROUP BY NODECODE, PRODUCTCODE, PAYMODECODE) s "
        "LEFT JOIN QOR_PRODUCT p ON p.NODECODE = s.NODECODE AND p.PRODUCTCODE = s.PRODUCTCODE "
        "LEFT JOIN QOR_PLACE pl ON pl.NODECODE = p.NODECODE AND pl.PLACECODE = p.PLACECODE "
        "LEFT JOIN QOR_PAYMODE pm ON pm.PayModeCode = s.PAYMODECODE");
    for (auto _ : state) {
        stmt.Reset();
        stmt.BindAll({kGroups[0], kGroups[1], kGroups[2], kGroups[3], reports::QueryTime(*Year().from),
                      reports::QueryTime(*Year().to)});
        std::vector<Row> rows;
        while (stmt.Step())
            rows.push_back({std::string(stmt.ColumnText(0)), std::string(stmt.ColumnText(1)),
                            std::string(stmt.ColumnText(2)), std::string(stmt.ColumnText(3)), stmt.ColumnInt(4),
                            stmt.ColumnDouble(5)});
        // Sale i is of performance i % 100 and pay mode i % 6: 300 pairs occur.
        if (rows.size() != std::size_t(std::lcm(kProducts, int(std::size(kPayModes)))))
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kSales);
}
// The per-order payment layout's statement.
void BM_MultiPaymentStatement_Direct(benchmark::State& state) { StepStatement(state, true); }

// The payment report's module over the year, one row per sale point and pay mode layout.
struct ReportModule {
    ReportModule() {
        auto& f = F();
        module.SetContext(f.context);
        module.cdsCondition.Edit();
        module.cdsCondition.FieldByName("FromTime").SetValue(Variant(*Year().from));
        module.cdsCondition.FieldByName("ToTime").SetValue(Variant(*Year().to));
        module.cdsCondition.Post();
        f.direct.Exec("UPDATE QOR_SYSINFO_SHOW SET DATEVALUE = '0' WHERE CUSTOMMODULE = 'IsMultiplePayments'");
        for (const char* g : kGroups) points.push_back({g, g});
    }
    bool Create() { return module.CreateReport(points, {}); }

    TCDProductPaymentReport module;
    std::vector<TSalePoint> points;
};

// The whole report through the pipe: statement, dataset, missing pay modes, cross-tab.
void BM_PaymentReport_Pipe(benchmark::State& state) {
    ReportModule report;
    for (auto _ : state) {
        if (!report.Create()) state.SkipWithError("no report");
        benchmark::DoNotOptimize(report.module.Report().body.size());
    }
    state.SetItemsProcessed(state.iterations() * kSales);
}

// The module's cross-tab layout of one pay line per sale.
reports::TCrossTabLayout Layout() {
    reports::TCrossTabLayout l;
    l.rowFields = {"PRODUCTNAME", "PLACENAME", "HAPPENTIME"};
    l.rowCaptions = {"演出名称", "剧院", "上演时间"};
    l.columnField = "PAYMODENAME";
    l.columnCorner = "支付情况 ";
    l.columnOrderField = "Display";
    l.figures = {{"TICKETS", "票张", reports::TFigureKind::Count}, {"PRICE", "金额", reports::TFigureKind::Money}};
    return l;
}

// The cross-tab of the rows the report read (its missing pay modes filled in).
void BM_CrossTab_ReportRows(benchmark::State& state) {
    ReportModule report;
    if (!report.Create()) {
        state.SkipWithError("no report");
        return;
    }
    std::size_t rows = 0, columns = 0;
    for (auto _ : state) {
        reports::TCrossTab tab(Layout());
        tab.AddDataSet(report.module.cdsReport);
        reports::TReportTable t;
        tab.FillTable(t);
        rows = tab.Rows().size();
        columns = tab.Columns().size();
        benchmark::DoNotOptimize(t.body.size());
    }
    state.counters["rows"] = double(rows);
    state.counters["columns"] = double(columns);
}

void BM_Pdf_10Pages(benchmark::State& state) {
    ReportModule report;
    if (!report.Create()) {
        state.SkipWithError("no report");
        return;
    }
    reports::TReportTable t = report.module.Report();
    t.body.resize(std::min<std::size_t>(t.body.size(), 1000));
    while (reports::ReportPageCount(t) > 10) t.body.pop_back();
    while (reports::ReportPageCount(t) < 10) t.body.push_back(t.body.front());
    const std::string file = (std::filesystem::temp_directory_path() / "qor-bench-report.pdf").string();
    for (auto _ : state) benchmark::DoNotOptimize(reports::WriteReportPdf(t, QString::fromStdString(file)));
    state.counters["pages"] = reports::ReportPageCount(t);
    std::filesystem::remove(file);
}

BENCHMARK(BM_PaymentGroupBy_ByHand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentReport_Pipe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiPaymentStatement_Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossTab_ReportRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf_10Pages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return qor::bench::RunWithRatios(
        argc, argv, {{"the payment report through the pipe", "BM_PaymentReport_Pipe", "BM_PaymentGroupBy_ByHand"}});
}
