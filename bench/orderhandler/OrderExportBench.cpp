// The Excel export of the last search: 10,000 orders with every customer
// column (every field the export shows). The whole export (each cell made
// from the listed order's record as its row is written) beside libxlsxwriter
// writing the same cells, made beforehand, with the same formats.
// The peak resident size after each run is reported as a counter (the
// writer streams rows, so it should not grow with the rows).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "BenchRatios.h"
#include "Clock.h"
#include "FormatUtils.h"
#include "OrderExport.h"
#include "OrderHandlerCommon.h"
#include "ValueConvert.h"

namespace {

using namespace qor;

constexpr int kOrders = 10000;

// The listed orders, as the search makes them.
const TodrHOrderInfoList& ListedOrders() {
    // Built once, on the first call, so the records are never timed.
    static const TodrHOrderInfoList orders = [] {
        TodrHOrderInfoList list;
        // Order i is made at base plus i minutes and handled an hour after that. Every performance
        // is 12 days after base.
        const DateTime base = EncodeDateTime(2026, 3, 1, 10, 0);
        for (int i = 0; i < kOrders; ++i) {
            char code[16];
            // "%08d" zero-pads: i = 0 gives "00000001" and i = 9999 gives "00010000", well within
            // 16 bytes.
            std::snprintf(code, sizeof code, "%08d", i + 1);
            auto o = std::make_unique<TodrHOrderInfoRecord>();
            o->OrderCode = code;
            o->SaleClassCode = "SC01";
            o->SectionCode = "S001";
            // The source code alternates by parity: odd i gives "2" and even i gives "3".
            // ShippingWay alternates the same way.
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
            // Seat counts cycle from 1 to 6, and the amount due is 180 × seats × 0.85. For
            // example, i = 5 gives 6 seats and 918.
            o->SeatCount = 1 + i % 6;
            o->Receivables = 180.0 * (1 + i % 6) * 0.85;
            o->CreateGroupName = "票务中心";
            o->CreateUser = "lina";
            o->CreateUserName = "李娜";
            o->OrderTime = IncMinute(base, i);
            o->ContinuedTime = "3天5时";
            // Code "1" goes to every third order (i divisible by 3) and "3" to the rest. The
            // baseline maps "1" to its first customer-type text.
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

// Points into the static list, so the pointers stay valid for the whole run. Callers build this
// vector outside the timed loop.
std::vector<const TodrHOrderInfoRecord*> OrderPointers() {
    std::vector<const TodrHOrderInfoRecord*> orders;
    for (int i = 0; i < ListedOrders().Count(); ++i) orders.push_back(&ListedOrders()[i]);
    return orders;
}

TOrderExportNames Names() {
    // Gives the same text for any pay-mode code, which matches the fixed last column of the
    // baseline's rows.
    return {[](const std::string&) { return std::string("现金"); }};
}

// The run's own folder, removed with its workbooks when the program ends.
std::string Dir() {
    struct Folder {
        // The folder name carries the process id, so concurrent runs get separate folders.
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("qor_export_bench_" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() {
            std::error_code ignored;
            // The error_code overload keeps remove_all from throwing during static destruction at
            // exit.
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path.string();
}

void PeakMemory(benchmark::State& state) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MB. It is the peak of the
    // whole process so far, so it never falls from one benchmark to the next.
    state.counters["peak_rss_MB"] = double(u.ru_maxrss) / 1024.0;
}

void FileCounters(benchmark::State& state, const std::string& path) {
    state.counters["file_KB"] = double(std::filesystem::file_size(path)) / 1024.0;
    PeakMemory(state);
}

// The whole export as the screen runs it, every customer right given.
void BM_WholeExport10000(benchmark::State& state) {
    const std::vector<const TodrHOrderInfoRecord*> orders = OrderPointers();
    const std::string path = Dir() + "/whole.xlsx";
    // The rights callback returns true for every column, so every field is exported.
    for (auto _ : state) ExportOrdersToXlsx(orders, [](int) { return true; }, Names(), path);
    FileCounters(state, path);
}
BENCHMARK(BM_WholeExport10000)->Unit(benchmark::kMillisecond);

// The sheet's captions and every row's cell texts, as the export shows them,
// made by hand from the records once (the baseline writes only).
struct SameCells {
    std::vector<std::string> captions;
    std::vector<std::vector<std::string>> rows;
};
const SameCells& Cells() {
    static const SameCells cells = [] {
        SameCells c;
        c.captions = {"订单编号", "发票抬头", "演出名称", "演出剧场", "演出时间", "销售政策", "座位数量",
                      "应收金额", "预定组", "预定操作员", "预定时间", "订单持续时间", "顾客姓名", "顾客手机",
                      "配送备注", "顾客电话", "订单处理组", "订单处理人", "订单处理时间", "证件号码",
                      "订单来源", "顾客类型", "配送方式", "支付方式"};
        // A zero day count becomes empty text, which the baseline writes as a blank cell.
        const auto time = [](DateTime t) { return t.days == 0 ? std::string() : platform::DateTimeToText(t); };
        const auto user = [](const std::string& code, const std::string& name) {
            // Joins code and name with "|", as in "lina|" followed by the name. An empty code
            // leaves the name alone.
            return code.empty() ? name : code + "|" + name;
        };
        for (const TodrHOrderInfoRecord* o : OrderPointers()) {
            // Twenty-four cells per row, in the same order as the 24 captions.
            c.rows.push_back({o->OrderCode, o->InvoiceHead, o->ProductName, o->PlaceName,
                              time(o->ProductHappenTime), o->SaleClassName, std::to_string(o->SeatCount),
                              FormatFloat("0.##", o->Receivables),
                              o->CreateGroupName, user(o->CreateUser, o->CreateUserName), time(o->OrderTime),
                              o->ContinuedTime, o->CustomerName, o->CustomerCellPhone, o->ShippingComment,
                              o->CustomerTel, o->OrderHandlerGroup, user(o->OrderHandlerUser, o->OrderHandlerUserName),
                              time(o->OrderHandlerTime), o->CertificateNo, o->OrderFrom.Name,
                              std::string(o->CustomerType.Code == "1" ? "会员" : "普通购票者"), o->ShippingWay.Name, "现金"});
        }
        return c;
    }();
    return cells;
}

// The same cells written with libxlsxwriter directly, as a hand-written
// export would: the writer's options and formats, captions, widths, cells.
void BM_LibXlsxWriterSameCells10000(benchmark::State& state) {
    const std::string path = Dir() + "/direct.xlsx";
    const SameCells& cells = Cells();
    for (auto _ : state) {
        lxw_workbook_options options{};
        // In constant-memory mode libxlsxwriter streams each row to disk and needs rows written in
        // ascending order, which the row-by-row loop below does.
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_format* caption = workbook_add_format(book);
        format_set_bold(caption);
        format_set_align(caption, LXW_ALIGN_CENTER);
        // Horizontal and vertical alignment are separate properties, so each needs its own call.
        format_set_align(caption, LXW_ALIGN_VERTICAL_CENTER);
        format_set_border(caption, LXW_BORDER_THIN);
        lxw_format* cell = workbook_add_format(book);
        format_set_border(cell, LXW_BORDER_THIN);
        for (std::size_t c = 0; c < cells.captions.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            // Every column gets width 30 and keeps the default column format.
            worksheet_set_column(sheet, col, col, 30, nullptr);
            worksheet_write_string(sheet, 0, col, cells.captions[c].c_str(), caption);
        }
        lxw_row_t r = 1;
        for (const auto& row : cells.rows) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                const auto col = static_cast<lxw_col_t>(c);
                // Empty texts are written as blank cells with the bordered format, so they keep
                // their borders.
                if (row[c].empty())
                    worksheet_write_blank(sheet, r, col, cell);
                else
                    worksheet_write_string(sheet, r, col, row[c].c_str(), cell);
            }
            ++r;
        }
        // Closing writes the file and frees the workbook. If the close fails, the benchmark is
        // marked skipped.
        if (workbook_close(book) != LXW_NO_ERROR) state.SkipWithError("the workbook was not written");
    }
    FileCounters(state, path);
}
BENCHMARK(BM_LibXlsxWriterSameCells10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Registers one labelled pair: the export benchmark and its libxlsxwriter baseline, each named
    // as registered above.
    return qor::bench::RunWithRatios(
        argc, argv,
        {{"the whole export, every field it shows", "BM_WholeExport10000", "BM_LibXlsxWriterSameCells10000"}});
}
