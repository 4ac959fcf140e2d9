// The e-ticket number report's module on a copy of the demo database with
// orders of the tests' own, made in March 2025 (before any of the demo's):
// the six figures per performance, the raw statuses that add up, the period,
// the prompts and the report file.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "CDETicketNumReport.h"
#include "Clock.h"
#include "RecordingDialogService.h"
#include "ReportDemo.h"
#include "ValueConvert.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::EncodeDateTime;
using platform::Variant;

// One order row that SetUp writes into QOR_ORDER_SHOW; status is the raw ORDERSTATUS, which the
// module sorts into accounted or not accounted.
struct Order {
    const char *code, *product, *payMode, *status;
    double receivables;
    const char* created;
};
// Edge rows: E01 and E06 sit at the first and last second of March, and E07 falls just after it.
// E08 and E09 are F orders with statuses C and N, which count in neither F figure. E10 has pay
// mode X, outside the three, and E13 dates from 2024 for the open-start case.
constexpr Order kOrders[] = {
    {"E01", "P0000003", "W", "A", 100, "2025-03-01 00:00:00"},
    {"E02", "P0000003", "W", "A", 150, "2025-03-10 10:00:00"},
    {"E03", "P0000003", "W", "B", 80, "2025-03-10 11:00:00"},
    {"E04", "P0000003", "W", "O", 70, "2025-03-11 12:00:00"},
    {"E05", "P0000003", "W", "P", 50, "2025-03-12 13:00:00"},
    {"E06", "P0000003", "Q", "A", 200, "2025-03-31 23:59:59"},
    {"E07", "P0000003", "Q", "A", 999, "2025-04-01 00:00:00"},
    {"E08", "P0000003", "F", "C", 500, "2025-03-15 09:00:00"},
    {"E09", "P0000003", "F", "N", 400, "2025-03-15 09:00:00"},
    {"E10", "P0000003", "X", "A", 300, "2025-03-15 09:00:00"},
    {"E11", "P0000005", "W", "A", 120, "2025-03-20 09:00:00"},
    {"E12", "P0000005", "W", "A", 130, "2025-03-21 09:00:00"},
    {"E13", "P0000004", "F", "B", 77, "2024-01-01 09:00:00"},
};

// The twelve figures in the order W Y, W N, Q Y, Q N, F Y, F N (count, amount).
using Figures = std::vector<double>;

class ETicketNumReportTest : public ::testing::Test {
protected:
    // Every order is written under node '01' and section 'H1'. Messages and shown reports are
    // recorded so the tests can check them afterwards.
    void SetUp() override {
        for (const Order& o : kOrders)
            demo.Exec(
                "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS, RECEIVABLES, "
                "PAYMODECODE, CREATETIME) VALUES ('01', ?, ?, 'H1', ?, ?, ?, ?)",
                {o.code, o.product, o.status, o.receivables, o.payMode, o.created});
        module.SetContext(demo.ContextOf("lina"));
        module.OnMessage = [this](const std::string& m) { messages.push_back(m); };
        module.RpPerformList.SetViewer([this](const reports::TReportTable& t) {
            shown = t;
            ++shows;
        });
    }
    // Edits the condition's current row, so each call replaces both bounds; a null Variant leaves
    // that bound unset.
    void SetPeriod(Variant from, Variant to) {
        module.cdsCondition.Edit();
        module.cdsCondition.FieldByName("FromTime").SetValue(from);
        module.cdsCondition.FieldByName("ToTime").SetValue(to);
        module.cdsCondition.Post();
    }
    // Reads each report row as its product code and twelve figures, with counts read as integers
    // and amounts as floats. They come in the order W, Q, F and, within each, Y then N, matching
    // Figures.
    std::vector<std::pair<std::string, Figures>> Report() {
        std::vector<std::pair<std::string, Figures>> out;
        platform::TClientDataSet& r = module.cdsReport;
        for (r.First(); !r.Eof(); r.Next()) {
            Figures f;
            for (const char* mode : {"W", "Q", "F"})
                for (const char* state : {"Y", "N"}) {
                    f.push_back(r.FieldByName(std::string(mode) + "_NUM_" + state).AsInteger());
                    f.push_back(r.FieldByName(std::string(mode) + "_PRICE_" + state).AsFloat());
                }
            out.emplace_back(r.FieldByName("PRODUCTCODE").AsString(), f);
        }
        return out;
    }
    // Without this copy CreateReport still fills cdsReport but shows nothing.
    void InstallReportFile() { std::filesystem::copy_file(QOR_REPORT_FILE, demo.ProgramFile("ETicketNumReport.rep")); }

    reports::testing::ReportDemo demo;
    // rec must be declared before dialogs, which is initialised from it; the recorded prompts let
    // the tests compare kind, text and caption.
    std::shared_ptr<platform::RecordingDialogService> rec = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService dialogs{rec};
    TCDETicketNumReport module;
    std::vector<std::string> messages;
    reports::TReportTable shown;
    int shows = 0;
    // The hours 15 and 8 show that the bounds act on whole days: E01 at midnight of the first day
    // and E06 at 23:59:59 of the last still count.
    const Variant kMar1 = EncodeDateTime(2025, 3, 1, 15), kMar31 = EncodeDateTime(2025, 3, 31, 8);
};

TEST_F(ETicketNumReportTest, SixFiguresPerChosenPerformanceAddingUpEveryRawStatus) {
    InstallReportFile();
    SetPeriod(kMar1, kMar31);
    // Traced for P0000003: W Y is E01 100 + E02 150, giving 2 and 250. W N is E03 80 + E04 70 +
    // E05 50 (statuses B, O, P), giving 3 and 200. Q Y is E06 alone at 200, since E07 falls in
    // April. F stays zero because statuses C and N count nowhere, and E10's X is ignored. P0000006
    // has no orders yet still gets a row of zeros.
    ASSERT_TRUE(module.CreateReport({"P0000003", "P0000005", "P0000006"}));
    // W not accounted: the booked, collecting and issued orders together.
    const std::vector<std::pair<std::string, Figures>> expected = {
        {"P0000003", {2, 250, 3, 200, 1, 200, 0, 0, 0, 0, 0, 0}},
        {"P0000005", {2, 250, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"P0000006", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    EXPECT_EQ(Report(), expected);
    module.cdsReport.Last();
    EXPECT_FALSE(module.cdsReport.FieldByName("PRODUCTNAME").AsString().empty())
        << "a performance without orders still names itself";
    EXPECT_EQ(messages, (std::vector<std::string>{"生成总票数...", "数据分析...", "数据分析完成..."}));
    EXPECT_TRUE(rec->Empty());
    EXPECT_EQ(shows, 1);
}

TEST_F(ETicketNumReportTest, AnEndWithoutAStartLeavesTheCreationTimeOpen) {
    SetPeriod(Variant(), kMar31);
    // E13 of 2024 (F, status B) shows up as F N 1 and 77 although it lies long before the end,
    // because with no start the end bounds nothing. No report file is installed here, so nothing
    // is shown.
    ASSERT_TRUE(module.CreateReport({"P0000004"}));
    EXPECT_EQ(Report(),
              (std::vector<std::pair<std::string, Figures>>{{"P0000004", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 77}}}));
}

TEST_F(ETicketNumReportTest, PromptsStopTheReport) {
    struct Case {
        const char* name;
        Variant from, to;
        std::vector<std::string> products;
        std::string prompt;
    };
    const Case cases[] = {
        {"no performance", kMar1, kMar31, {}, "请选择赛事！"},
        {"end before start", kMar31, kMar1, {"P0000003"}, "起始时间不可以晚于结束时间!"},
        {"nothing in the period", kMar1, kMar31, {"P0000004"}, "无记录，请重新选择查询条件！"},
        {"a code is a value", kMar1, kMar31, {"P0000003') OR ('1'='1"}, "无记录，请重新选择查询条件！"},
    };
    // Each case clears the recorded dialogs first, so exactly one prompt is expected per case. The
    // last case passes SQL text as a code and finds no record, because the code is taken only as a
    // value.
    for (const Case& c : cases) {
        rec->Clear();
        SetPeriod(c.from, c.to);
        EXPECT_FALSE(module.CreateReport(c.products)) << c.name;
        EXPECT_EQ(rec->Records(), (std::vector<DialogRecord>{{DialogKind::Prompt, c.prompt, "提示信息"}})) << c.name;
    }
    EXPECT_EQ(shows, 0);
}

TEST_F(ETicketNumReportTest, TheReportFileLaysOutTheDataSetWithItsParameters) {
    SetPeriod(kMar1, kMar31);
    ASSERT_TRUE(module.CreateReport({"P0000003", "P0000005"}));
    EXPECT_EQ(shows, 0) << "no report file: nothing shown";
    EXPECT_TRUE(rec->Empty()) << "and no message";

    InstallReportFile();
    // The clock is pinned so the print time in the footer is known.
    qor::ScopedClock clock(EncodeDateTime(2026, 12, 16, 9, 0, 0));
    ASSERT_TRUE(module.CreateReport({"P0000003", "P0000005"}));
    ASSERT_EQ(shows, 1);
    EXPECT_EQ(shown.title, "电子票报表");
    EXPECT_EQ(shown.lines, (std::vector<std::string>{"统计日期：2025-03-01 至 2025-03-31"}));
    EXPECT_EQ(shown.footerCentre, "打印人：李娜");
    EXPECT_EQ(shown.footerRight, "打印时间：2026-12-16 09:00:00");
    ASSERT_EQ(shown.body.size(), 3u) << "two performances and the total";
    std::vector<std::string> total;
    for (const auto& c : shown.body.back()) total.push_back(c.text);
    // Total row: W Y is 2 + 2 orders and 250 + 250 = 500 from both performances, while W N and Q Y
    // come from P0000003 alone; amounts carry two decimals.
    EXPECT_EQ(total, (std::vector<std::string>{"合计", "4", "500.00", "3", "200.00", "1", "200.00", "0", "0.00", "0",
                                               "0.00", "0", "0.00"}));
}

// The period line says what the figures cover: the period given, from a start
// on (no end bounds the creation time then), or everything (no start).
TEST_F(ETicketNumReportTest, ThePeriodLineSaysWhatTheFiguresCover) {
    InstallReportFile();
    const struct {
        const char* name;
        Variant from, to;
        const char* line;
    } cases[] = {
        {"both", kMar1, kMar31, "统计日期：2025-03-01 至 2025-03-31"},
        {"one day", kMar1, kMar1, "统计日期：2025-03-01 至 2025-03-01"},
        {"neither", Variant(), Variant(), "统计日期：无限制"},
        {"a start only", kMar1, Variant(), "统计日期：2025-03-01 起"},
        {"an end only", Variant(), kMar31, "统计日期：无限制（未填开始日期）"},
    };
    // The line depends on which bounds are set. An end alone reads as unlimited because it bounds
    // nothing, matching the open creation time of the earlier test.
    for (const auto& c : cases) {
        SetPeriod(c.from, c.to);
        const int before = shows;
        ASSERT_TRUE(module.CreateReport({"P0000003"})) << c.name;
        ASSERT_EQ(shows, before + 1) << c.name;
        EXPECT_EQ(shown.lines, (std::vector<std::string>{c.line})) << c.name;
        // The report's own parameters stay as they were: the dates or nothing.
        EXPECT_EQ(module.RpPerformList.Param("BeginSaleTime"), c.from.IsNull() ? "" : "2025-03-01") << c.name;
    }
}

}  // namespace
}  // namespace qor
