// The Excel export of the last search: 10,000 orders with every customer
// column. The whole export (the export dataset built from the search's rows,
// then written as .xlsx) beside libxlsxwriter writing the same cells
// directly; the writer alone beside the same cells written as CSV.
// The peak resident size after each run is reported as a counter (the
// writer streams rows, so it should not grow with the rows).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "BenchRatios.h"
#include "Clock.h"
#include "OrderExport.h"
#include "OrderHandlerCommon.h"
#include "SpreadsheetWriter.h"
#include "ValueConvert.h"

namespace {

using namespace qor;

constexpr int kOrders = 10000;

// The listed orders, as the search makes them.
const TodrHOrderInfoList& ListedOrders() {
    static const TodrHOrderInfoList orders = [] {
        TodrHOrderInfoList list;
        const DateTime base = EncodeDateTime(2026, 3, 1, 10, 0);
        for (int i = 0; i < kOrders; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "%08d", i + 1);
            auto o = std::make_unique<TodrHOrderInfoRecord>();
            o->OrderCode = code;
            o->SaleClassCode = "SC01";
            o->SectionCode = "S001";
            o->OrderFrom = i % 2 ? TCodeName{"2", "呼叫中心订单"} : TCodeName{"3", "网上订单"};
            o->ProductCode = "P0000004";
            o->InvoiceHead = "上海某某贸易有限公司";
            o->ProductName = "话剧《雷雨》（日场）";
            o->ProductOwnerGroup = "TC001";
            o->IsGift = "N";
            o->MemberID = "-1";
            o->PlaceName = "东方大剧院歌剧厅";
            o->ProductHappenTime = IncDay(base, 12);
            o->SaleClassName = "九折优惠(85%)";
            o->SeatCount = 1 + i % 6;
            o->Receivables = 180.0 * (1 + i % 6) * 0.85;
            o->CreateGroupName = "票务中心";
            o->CreateUser = "lina";
            o->CreateUserName = "李娜";
            o->OrderTime = IncMinute(base, i);
            o->ContinuedTime = "3天5时";
            o->CustomerType = {i % 3 ? "3" : "1", ""};
            o->CustomerName = "测试顾客";
            o->CustomerCellPhone = "13900990001";
            o->ShippingComment = "工作日下午送达";
            o->CustomerTel = "021-55556666";
            o->ShippingWay = i % 2 ? TCodeName{"1", "现场取票"} : TCodeName{"2", "送票上门"};
            o->OrderStatus = {"B", "未处理"};
            o->OrderHandlerGroup = "票务中心";
            o->OrderHandlerUser = "wangjg";
            o->OrderHandlerUserName = "王经理";
            o->OrderHandlerTime = IncMinute(base, i + 60);
            o->CertificateType = {"01", "身份证", 1};
            o->CertificateNo = "310101199001011234";
            o->PayModeCode = "X";
            list.Add(std::move(o));
        }
        return list;
    }();
    return orders;
}

std::vector<const TodrHOrderInfoRecord*> OrderPointers() {
    std::vector<const TodrHOrderInfoRecord*> orders;
    for (int i = 0; i < ListedOrders().Count(); ++i) orders.push_back(&ListedOrders()[i]);
    return orders;
}

TOrderExportNames Names() {
    return {[](const std::string&) { return std::string("现金"); }};
}

struct Fixture {
    platform::TClientDataSet ds{"cdsExport"};
    std::vector<platform::TExportColumn> columns;  // the shown ones (24 with every right)
    std::vector<platform::TExportColumn> all;      // every field, hidden ones too (39)
    std::string dir;
    Fixture() {
        BuildOrderExportDataSet(ds, OrderPointers(), [](int) { return true; }, Names());
        columns = OrderExportColumns(ds);
        for (int i = 0; i < ds.FieldCount(); ++i)
            all.push_back({ds.Fields(i).FieldName(), ds.Fields(i).FieldName(), 30});
        dir = (std::filesystem::temp_directory_path() / ("qor_export_bench_" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

void PeakMemory(benchmark::State& state) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_rss_MB"] = double(u.ru_maxrss) / 1024.0;
}

void BM_BuildExportDataSet(benchmark::State& state) {
    const std::vector<const TodrHOrderInfoRecord*> orders = OrderPointers();
    for (auto _ : state) {
        platform::TClientDataSet ds("cdsExport");
        BuildOrderExportDataSet(ds, orders, [](int) { return true; }, Names());
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    PeakMemory(state);
}
BENCHMARK(BM_BuildExportDataSet)->Unit(benchmark::kMillisecond);

// Arg 0: the shown columns; arg 1: all 39 fields.
const std::vector<platform::TExportColumn>& Columns(const Fixture& f, std::int64_t arg) {
    return arg ? f.all : f.columns;
}

void BM_Xlsx10000(benchmark::State& state) {
    Fixture& f = Data();
    const std::string path = f.dir + "/orders.xlsx";
    const auto& columns = Columns(f, state.range(0));
    for (auto _ : state) platform::ExportDataSetToXlsx(f.ds, columns, path);
    state.counters["columns"] = double(columns.size());
    state.counters["file_KB"] = double(std::filesystem::file_size(path)) / 1024.0;
    PeakMemory(state);
}
BENCHMARK(BM_Xlsx10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole export as the screen runs it: the export dataset built from the
// listed orders, its columns chosen, the workbook written.
void BM_WholeExport10000(benchmark::State& state) {
    Fixture& f = Data();
    const std::vector<const TodrHOrderInfoRecord*> master = OrderPointers();
    const std::string path = f.dir + "/whole.xlsx";
    std::size_t columns = 0;
    for (auto _ : state) {
        platform::TClientDataSet ds("cdsExport");
        BuildOrderExportDataSet(ds, master, [](int) { return true; }, Names());
        std::vector<platform::TExportColumn> chosen = OrderExportColumns(ds);
        if (state.range(0)) {
            chosen.clear();
            for (int i = 0; i < ds.FieldCount(); ++i)
                chosen.push_back({ds.Fields(i).FieldName(), ds.Fields(i).FieldName(), 30});
        }
        platform::ExportDataSetToXlsx(ds, chosen, path);
        columns = chosen.size();
    }
    state.counters["columns"] = double(columns);
    state.counters["file_KB"] = double(std::filesystem::file_size(path)) / 1024.0;
    PeakMemory(state);
}
BENCHMARK(BM_WholeExport10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every cell's display text of the export, row by row, as the writer gets it.
std::vector<std::vector<std::string>> CellTexts(const Fixture& f, const std::vector<platform::TExportColumn>& columns) {
    std::vector<const platform::TField*> fields;
    for (const auto& c : columns) fields.push_back(f.ds.FindField(c.fieldName));
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= f.ds.RecordCount(); ++r) {
        auto& row = rows.emplace_back();
        for (const platform::TField* field : fields)
            row.push_back(platform::FieldDisplayText(field->DataType(), f.ds.ValueAt(r, *field)));
    }
    return rows;
}

// The same cells written with libxlsxwriter directly, as a hand-written
// export would: the writer's options and formats, captions, widths, cells.
void BM_LibXlsxWriterSameCells10000(benchmark::State& state) {
    Fixture& f = Data();
    const std::string path = f.dir + "/direct.xlsx";
    const auto& columns = Columns(f, state.range(0));
    const std::vector<std::vector<std::string>> rows = CellTexts(f, columns);
    for (auto _ : state) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_format* caption = workbook_add_format(book);
        format_set_bold(caption);
        format_set_align(caption, LXW_ALIGN_CENTER);
        format_set_align(caption, LXW_ALIGN_VERTICAL_CENTER);
        format_set_border(caption, LXW_BORDER_THIN);
        lxw_format* cell = workbook_add_format(book);
        format_set_border(cell, LXW_BORDER_THIN);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            if (columns[c].displayWidth > 0) worksheet_set_column(sheet, col, col, columns[c].displayWidth, nullptr);
            worksheet_write_string(sheet, 0, col, columns[c].caption.c_str(), caption);
        }
        lxw_row_t r = 1;
        for (const auto& row : rows) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                const auto col = static_cast<lxw_col_t>(c);
                if (row[c].empty())
                    worksheet_write_blank(sheet, r, col, cell);
                else
                    worksheet_write_string(sheet, r, col, row[c].c_str(), cell);
            }
            ++r;
        }
        if (workbook_close(book) != LXW_NO_ERROR) state.SkipWithError("the workbook was not written");
    }
    state.counters["columns"] = double(columns.size());
    state.counters["file_KB"] = double(std::filesystem::file_size(path)) / 1024.0;
    PeakMemory(state);
}
BENCHMARK(BM_LibXlsxWriterSameCells10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same cells (every field's display text, the shown columns) as CSV.
void BM_Csv10000(benchmark::State& state) {
    Fixture& f = Data();
    const std::string path = f.dir + "/orders.csv";
    const auto& columns = Columns(f, state.range(0));
    std::vector<const platform::TField*> fields;
    for (const auto& c : columns) fields.push_back(f.ds.FindField(c.fieldName));
    for (auto _ : state) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (std::size_t c = 0; c < columns.size(); ++c) out << (c ? "," : "") << columns[c].caption;
        out << "\r\n";
        for (int r = 1; r <= f.ds.RecordCount(); ++r) {
            for (std::size_t c = 0; c < fields.size(); ++c) {
                std::string cell = platform::FieldDisplayText(fields[c]->DataType(), f.ds.ValueAt(r, *fields[c]));
                out << (c ? "," : "") << '"';
                for (char ch : cell) out << (ch == '"' ? "\"\"" : std::string(1, ch));
                out << '"';
            }
            out << "\r\n";
        }
    }
    state.counters["columns"] = double(columns.size());
    state.counters["file_KB"] = double(std::filesystem::file_size(path)) / 1024.0;
    PeakMemory(state);
}
BENCHMARK(BM_Csv10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return qor::bench::RunWithRatios(
        argc, argv,
        {{"the whole export, shown columns", "BM_WholeExport10000/0", "BM_LibXlsxWriterSameCells10000/0"},
         {"the whole export, all fields", "BM_WholeExport10000/1", "BM_LibXlsxWriterSameCells10000/1"},
         {"the writer alone, shown columns", "BM_Xlsx10000/0", "BM_LibXlsxWriterSameCells10000/0"}});
}
