// The product payment report's module on a copy of the demo database with
// sales of a sale point of the tests' own: the figures of both layouts, the
// time condition, the missing-pay-mode rows, the prompts and the texts.

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "CDProductPaymentReport.h"
#include "RecordingDialogService.h"
#include "ReportDemo.h"
#include "ValueConvert.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::EncodeDateTime;
using platform::Variant;

// Order, performance, pay mode, tickets, money, account time; pay lines of
// the multi-payment view: order, pay mode, amount.
struct Sale {
    // One sold-ticket row per order. tickets becomes AMOUNT and price becomes PRICE, which is the
    // order's money, not a unit price.
    const char *order, *product, *payMode;
    int tickets;
    double price;
    const char* time;
};
// Chosen around a 1 to 5 November period. T5 falls before it, T3 sits on its last second and T6
// falls just after it, so the cases below can test each end.
constexpr Sale kSales[] = {
    {"T1", "P0000003", "X", 2, 360, "2026-11-02 10:00:00"}, {"T2", "P0000003", "X", 1, 180, "2026-11-03 12:00:00"},
    {"T3", "P0000003", "W", 3, 540, "2026-11-05 23:59:59"}, {"T4", "P0000005", "M", 2, 300, "2026-11-04 09:00:00"},
    {"T5", "P0000005", "X", 1, 150, "2026-10-31 18:00:00"}, {"T6", "P0000005", "Z", 1, 120, "2026-11-06 00:00:00"},
};
// Pay lines for the multi-payment layout. T1 is split between X (200) and W (160), which sum to
// its 360.
struct PayLine {
    const char *order, *payMode;
    double amount;
};
// Every other order has a single pay line equal to its sold-ticket money.
constexpr PayLine kPayLines[] = {
    {"T1", "X", 200}, {"T1", "W", 160}, {"T2", "X", 180}, {"T3", "W", 540},
    {"T4", "M", 300}, {"T5", "X", 150}, {"T6", "Z", 120},
};

using Row = std::tuple<std::string, std::string, int, double>;  // product, pay mode, tickets, money

// Counts previews so each case can check that exactly one was shown, or none after a prompt.
class RecordingView : public IProductPaymentReportView {
public:
    int shown = 0;
    void ShowPreview(const reports::TReportTable&) override { ++shown; }
};

class ProductPaymentReportTest : public ::testing::Test {
protected:
    // Inserts the test's own sale point RT001 and attaches every sale to it, so the reports cover
    // only these six orders.
    void SetUp() override {
        demo.Exec(
            "INSERT INTO QOR_GROUP (NodeCode, GroupCode, CName, GroupType, OwnerCode, ISVALID) "
            "VALUES ('01', 'RT001', '测试售票点', 'S', 'TC001', 'Y')");
        for (const Sale& s : kSales)
            demo.Exec(
                "INSERT INTO QOR_REPORT_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, PAYMODECODE, AMOUNT, PRICE, "
                "AccountGroup, AccountUser, AccountTime) VALUES ('01', ?, ?, ?, ?, ?, 'RT001', 'lina', ?)",
                {s.order, s.product, s.payMode, s.tickets, s.price, s.time});
        int pkid = 0;
        // Each pay line copies its order's performance, sale point, user and account time through
        // INSERT ... SELECT, so it falls in the same period as its sold-ticket row. ++pkid numbers
        // them 1 to 7.
        for (const PayLine& l : kPayLines)
            demo.Exec(
                "INSERT INTO qor_report_paymode_show (NODECODE, ORDERCODE, PKID, PRODUCTCODE, PAYMODECODE, amount, "
                "AccountGroup, AccountUser, AccountTime) SELECT '01', ORDERCODE, ?, PRODUCTCODE, ?, ?, AccountGroup, "
                "AccountUser, AccountTime FROM QOR_REPORT_SHOW WHERE ORDERCODE = ?",
                {++pkid, l.payMode, l.amount, l.order});
        // Starts in the sold-ticket layout. Tests that need pay lines switch to "1".
        SetSwitch("0");
        module.SetContext(demo.ContextOf("lina"));
        module.SetView(&view);
    }
    // This only updates an existing switch row. If the row is missing, nothing changes.
    void SetSwitch(const char* value) {
        demo.Exec(
            "UPDATE QOR_SYSINFO_SHOW SET DATEVALUE = ? WHERE NodeCode = '01' AND CUSTOMMODULE = 'IsMultiplePayments'",
            {value});
    }
    // Wraps the two fields in Edit and Post so the module reads the posted period. A null Variant
    // leaves that end open.
    void SetPeriod(Variant from, Variant to) {
        module.cdsCondition.Edit();
        module.cdsCondition.FieldByName("FromTime").SetValue(from);
        module.cdsCondition.FieldByName("ToTime").SetValue(to);
        module.cdsCondition.Post();
    }
    // Reads every row as a (product, pay mode, tickets, money) tuple in the dataset's current
    // order.
    static std::vector<Row> Rows(platform::TClientDataSet& d) {
        std::vector<Row> out;
        for (d.First(); !d.Eof(); d.Next())
            out.emplace_back(d.FieldByName("PRODUCTCODE").AsString(), d.FieldByName("PAYMODECODE").AsString(),
                             d.FieldByName("TICKETS").AsInteger(), d.FieldByName("PRICE").AsFloat());
        return out;
    }

    reports::testing::ReportDemo demo;
    std::shared_ptr<platform::RecordingDialogService> rec = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService dialogs{rec};
    TCDProductPaymentReport module;
    RecordingView view;
    // The one sale point the fixture's sales belong to.
    const std::vector<TSalePoint> point{{"RT001", "测试售票点"}};
};

// kNov3Noon is T2's exact account time. kNov3End and kNov5End are the last second of their days.
const Variant kNov1 = EncodeDateTime(2026, 11, 1), kNov3Noon = EncodeDateTime(2026, 11, 3, 12),
              kNov3End = EncodeDateTime(2026, 11, 3, 23, 59, 59), kNov5End = EncodeDateTime(2026, 11, 5, 23, 59, 59);

// For the first performance in the report, every pay mode gets a row, with zeros where nothing was
// sold. Later performances list only the modes they sold.
TEST_F(ProductPaymentReportTest, SoldTicketsPerPayModeWithTheMissingPayModesOfTheFirstPerformance) {
    struct Case {
        const char* name;
        Variant from, to;
        std::vector<std::string> products;
        std::vector<Row> expected;  // in the report's order: performance, venue, time, pay-mode display
    };
    // Case 1: X is T1 and T2 (3 tickets, 540), and W is T3 on the last second. T5 and T6 lie
    // outside. Case 2 expects all six orders, because a start alone filters nothing. Case 3
    // expects the end alone to cut off T3 and T4 but keep T5. Case 4 expects only T2, since both
    // ends are inclusive. Case 5 expects the repeated code to count once, with P0000005 now first
    // and filled with zeros.
    const Case cases[] = {
        {"the period, both ends inclusive",
         kNov1,
         kNov5End,
         {},
         {{"P0000003", "X", 3, 540},
          {"P0000003", "M", 0, 0},
          {"P0000003", "G", 0, 0},
          {"P0000003", "W", 3, 540},
          {"P0000003", "Z", 0, 0},
          {"P0000003", "8", 0, 0},
          {"P0000003", "Q", 0, 0},
          {"P0000003", "F", 0, 0},
          {"P0000005", "M", 2, 300}}},
        {"a start without an end bounds nothing",
         kNov1,
         Variant(),
         {},
         {{"P0000003", "X", 3, 540},
          {"P0000003", "M", 0, 0},
          {"P0000003", "G", 0, 0},
          {"P0000003", "W", 3, 540},
          {"P0000003", "Z", 0, 0},
          {"P0000003", "8", 0, 0},
          {"P0000003", "Q", 0, 0},
          {"P0000003", "F", 0, 0},
          {"P0000005", "X", 1, 150},
          {"P0000005", "M", 2, 300},
          {"P0000005", "Z", 1, 120}}},
        {"an end without a start",
         Variant(),
         kNov3End,
         {},
         {{"P0000003", "X", 3, 540},
          {"P0000003", "M", 0, 0},
          {"P0000003", "G", 0, 0},
          {"P0000003", "W", 0, 0},
          {"P0000003", "Z", 0, 0},
          {"P0000003", "8", 0, 0},
          {"P0000003", "Q", 0, 0},
          {"P0000003", "F", 0, 0},
          {"P0000005", "X", 1, 150}}},
        {"equal start and end",
         kNov3Noon,
         kNov3Noon,
         {},
         {{"P0000003", "X", 1, 180},
          {"P0000003", "M", 0, 0},
          {"P0000003", "G", 0, 0},
          {"P0000003", "W", 0, 0},
          {"P0000003", "Z", 0, 0},
          {"P0000003", "8", 0, 0},
          {"P0000003", "Q", 0, 0},
          {"P0000003", "F", 0, 0}}},
        {"one performance chosen, twice in a row",
         kNov1,
         kNov5End,
         {"P0000005", "P0000005"},
         {{"P0000005", "X", 0, 0},
          {"P0000005", "M", 2, 300},
          {"P0000005", "G", 0, 0},
          {"P0000005", "W", 0, 0},
          {"P0000005", "Z", 0, 0},
          {"P0000005", "8", 0, 0},
          {"P0000005", "Q", 0, 0},
          {"P0000005", "F", 0, 0}}},
    };
    // Each case reuses the same module, so the cases also check that a run leaves nothing behind
    // for the next.
    for (const Case& c : cases) {
        SetPeriod(c.from, c.to);
        view.shown = 0;
        ASSERT_TRUE(module.CreateReport(point, c.products)) << c.name;
        EXPECT_FALSE(module.MultiPayments());
        EXPECT_EQ(Rows(module.cdsReport), c.expected) << c.name;
        EXPECT_EQ(view.shown, 1) << c.name;
    }
    // No prompt or error was raised by any case.
    EXPECT_TRUE(rec->Empty());
}

// The sold-ticket table as a cross-tab: three label columns, one column per pay mode in Display
// order, then the total.
TEST_F(ProductPaymentReportTest, TheCrossTabOfTheSoldTicketLayout) {
    SetPeriod(kNov1, kNov5End);
    ASSERT_TRUE(module.CreateReport(point, {}));
    const reports::TReportTable& t = module.Report();
    ASSERT_EQ(t.header.size(), 3u);
    std::vector<std::string> columns;
    for (const auto& c : t.header[1]) columns.push_back(c.text);
    EXPECT_EQ(columns, (std::vector<std::string>{"演出名称", "剧院", "上演时间", "现金", "会员卡", "挂账", "微信支付",
                                                 "支付宝", "政府补贴", "网上银行", "第三方平台", "合计"}))
        << "every pay mode a column, by Display";
    const reports::TReportRow& total = t.body.back();
    // The total row has one label cell, then a tickets and money pair for each of the eight pay
    // modes and the total, 1 + 9 * 2 = 19 cells.
    ASSERT_EQ(total.size(), 1u + 9 * 2);
    EXPECT_EQ(total[0].text, "合计");
    // Cells 1 and 2 are X: T1 plus T2 gives 3 tickets and 540.00. Cell 3 is M's tickets (T4). Cell
    // 5 is G's tickets, and nothing was sold there.
    EXPECT_EQ(total[1].text, "3");
    EXPECT_EQ(total[2].text, "540.00");
    EXPECT_EQ(total[3].text, "2");
    EXPECT_EQ(total[5].text, "") << "no sales on account: the cell stays empty";
    // 3 + 3 + 2 = 8 tickets and 540 + 540 + 300 = 1,380.00. Money has two decimals and a thousands
    // separator.
    EXPECT_EQ(total[17].text, "8");
    EXPECT_EQ(total[18].text, "1,380.00");
}

TEST_F(ProductPaymentReportTest, TheMultiPaymentLayoutSumsThePayLinesPerPayMode) {
    // Only "1" turns the multi-payment layout on. "0" and an empty value do not, and the test
    // below expects a missing row to count as off.
    const std::pair<const char*, bool> switches[] = {{"1", true}, {"0", false}, {"", false}};
    for (const auto& [value, multi] : switches) {
        SetSwitch(value);
        EXPECT_EQ(module.IsMultiplePayments(), multi) << "DATEVALUE '" << value << "'";
    }
    demo.Exec("DELETE FROM QOR_SYSINFO_SHOW WHERE CUSTOMMODULE = 'IsMultiplePayments'");
    EXPECT_FALSE(module.IsMultiplePayments()) << "no switch row";

    // The switch row was just deleted, so this update matches nothing. The insert below brings the
    // row back with "1".
    SetSwitch("1");
    demo.Exec(
        "INSERT INTO QOR_SYSINFO_SHOW (NodeCode, CUSTOMMODULE, CName, ISVALID, DATEVALUE) "
        "VALUES ('01', 'IsMultiplePayments', '多种支付方式报表', 'Y', '1')");
    SetPeriod(kNov1, kNov5End);
    ASSERT_TRUE(module.CreateReport(point, {}));
    ASSERT_TRUE(module.MultiPayments());
    // Grouped by the order's ticket count too: T1 (2 tickets) and T2 (1) stay apart.
    const std::vector<Row> expected = {
        {"P0000003", "X", 1, 180}, {"P0000003", "X", 2, 200}, {"P0000003", "M", 0, 0},   {"P0000003", "G", 0, 0},
        {"P0000003", "W", 2, 160}, {"P0000003", "W", 3, 540}, {"P0000003", "Z", 0, 0},   {"P0000003", "8", 0, 0},
        {"P0000003", "Q", 0, 0},   {"P0000003", "F", 0, 0},   {"P0000005", "M", 2, 300},
    };
    // Sorts by performance, pay-mode display and tickets, so the comparison does not depend on the
    // query's row order.
    module.cdsMutiPaymentsReport.SetIndexFieldNames("PRODUCTCODE;display;TICKETS");
    EXPECT_EQ(Rows(module.cdsMutiPaymentsReport), expected);

    const reports::TReportTable& t = module.Report();
    ASSERT_EQ(t.header.size(), 2u) << "money only: no caption row";
    EXPECT_EQ(t.header[0][3].text, "支付方式");
    EXPECT_EQ(t.header[1][0].text, "演出项目");
    EXPECT_EQ(t.header[1][2].text, "演出时间");
    std::vector<std::string> total;
    for (const auto& c : t.body.back()) total.push_back(c.text);
    // Per pay mode in Display order: X 180 + 200 = 380, M 300, W 160 + 540 = 700, the rest empty,
    // and 1,380.00 in total.
    EXPECT_EQ(total,
              (std::vector<std::string>{"合  计", "380.00", "300.00", "", "700.00", "", "", "", "", "1,380.00"}));
}

// The pay lines follow their order's sold-ticket rows whichever is written
// first: a pay line before its order's row, a rewritten row, pay lines of an
// order without one.
TEST_F(ProductPaymentReportTest, TheMultiPaymentLayoutFollowsTheOrdersSoldTicketRows) {
    // Writes a pay line straight into the table with its own PKID, with no sold-ticket row behind
    // it.
    auto payLine = [&](const char* order, const char* mode, double amount) {
        demo.Exec(
            "INSERT INTO qor_report_paymode_show (NODECODE, ORDERCODE, PKID, PRODUCTCODE, PAYMODECODE, amount, "
            "AccountGroup, AccountUser, AccountTime) VALUES ('01', ?, 1, 'P0000005', ?, ?, 'RT001', 'lina', "
            "'2026-11-02 10:00:00')",
            {order, mode, amount});
    };
    payLine("T7", "X", 99);  // never gets a sold-ticket row
    payLine("T8", "W", 50);
    demo.Exec(
        "INSERT INTO QOR_REPORT_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, PAYMODECODE, AMOUNT, PRICE, AccountGroup, "
        "AccountUser, AccountTime) VALUES ('01', 'T8', 'P0000005', 'W', 5, 50, 'RT001', 'lina', '2026-11-02 10:00:00')");
    // T4's sold tickets change after its pay line was written. The expected M row takes the new
    // count (4) and keeps the pay line's 300.
    demo.Exec("UPDATE QOR_REPORT_SHOW SET AMOUNT = 4 WHERE ORDERCODE = 'T4'");
    SetSwitch("1");
    SetPeriod(kNov1, kNov5End);
    ASSERT_TRUE(module.CreateReport(point, {"P0000005"}));
    module.cdsMutiPaymentsReport.SetIndexFieldNames("PRODUCTCODE;display;TICKETS");
    // T7's 99 never appears, so X stays zero. T8's pay line, written before its sold-ticket row,
    // shows as W with 5 tickets and 50.
    const std::vector<Row> expected = {
        {"P0000005", "X", 0, 0}, {"P0000005", "M", 4, 300}, {"P0000005", "G", 0, 0}, {"P0000005", "W", 5, 50},
        {"P0000005", "Z", 0, 0}, {"P0000005", "8", 0, 0},   {"P0000005", "Q", 0, 0}, {"P0000005", "F", 0, 0},
    };
    EXPECT_EQ(Rows(module.cdsMutiPaymentsReport), expected);

    // The order's row gone, its pay lines count no more.
    demo.Exec("DELETE FROM QOR_REPORT_SHOW WHERE ORDERCODE = 'T8'");
    ASSERT_TRUE(module.CreateReport(point, {"P0000005"}));
    module.cdsMutiPaymentsReport.SetIndexFieldNames("PRODUCTCODE;display;TICKETS");
    // Index 3 is W in the sorted order X, M, G, W. Once T8's row is gone, W drops to zero.
    EXPECT_EQ(Rows(module.cdsMutiPaymentsReport)[3], Row("P0000005", "W", 0, 0));
}

// Each case must end with exactly one prompt, always with the same caption, and return false
// before the view is reached.
TEST_F(ProductPaymentReportTest, PromptsStopTheReportBeforeAnyPreview) {
    struct Case {
        const char* name;
        std::vector<TSalePoint> points;
        Variant from, to;
        std::vector<std::string> products;
        std::string prompt;
    };
    // The last case passes a code holding quote and OR text. It is expected to match no
    // performance and get the no-record prompt, not the whole table.
    const Case cases[] = {
        {"no sale point", {}, kNov1, kNov5End, {}, "请选择销售点！"},
        {"end before start", point, kNov5End, kNov1, {}, "起始时间不可以晚于结束时间!"},
        {"nothing sold",
         point,
         EncodeDateTime(2025, 1, 1),
         EncodeDateTime(2025, 1, 2),
         {},
         "无记录,请重新选择查询条件！ "},
        {"a code is a value, never a statement",
         point,
         kNov1,
         kNov5End,
         {"P0000003') OR ('1'='1"},
         "无记录,请重新选择查询条件！ "},
    };
    // The recorder is cleared per case, so each case's prompt is checked alone.
    for (const Case& c : cases) {
        rec->Clear();
        SetPeriod(c.from, c.to);
        EXPECT_FALSE(module.CreateReport(c.points, c.products)) << c.name;
        EXPECT_EQ(rec->Records(), (std::vector<DialogRecord>{{DialogKind::Prompt, c.prompt, "提示信息"}})) << c.name;
    }
    // Across all four cases, the view never received a preview.
    EXPECT_EQ(view.shown, 0);
}

TEST_F(ProductPaymentReportTest, TitlePeriodSalePointAndFooterTexts) {
    // Fixes the clock so the footer's print time can be compared exactly.
    ScopedClock clock(EncodeDateTime(2026, 12, 16, 9, 30, 5));
    SetPeriod(kNov1, kNov5End);
    const std::vector<TSalePoint> two{{"RT001", "测试售票点"}, {"BO001", "大剧院售票处"}};
    // The sale-point line lists the points in the order passed, comma-separated. The period line
    // shows dates without times.
    ASSERT_TRUE(module.CreateReport(two, {}));
    const reports::TReportTable& t = module.Report();
    EXPECT_EQ(t.title, "演出支付报表");
    EXPECT_EQ(t.lines,
              (std::vector<std::string>{"统计日期：2026-11-01 至 2026-11-05", "销售点：测试售票点,大剧院售票处"}));
    EXPECT_EQ(t.footerLeft, "第 [Page#] 页");
    EXPECT_EQ(t.footerCentre, "打印人：李娜");
    EXPECT_EQ(t.footerRight, "打印时间：2026-12-16 09:30:05");

    // With both ends open, the period line becomes the no-limit text.
    SetPeriod(Variant(), Variant());
    // The flag set on the module is carried into the built table's repeatHeader.
    module.RepeatHeader = false;
    ASSERT_TRUE(module.CreateReport(point, {}));
    EXPECT_EQ(module.Report().lines[0], "统计日期：无限制");
    EXPECT_FALSE(module.Report().repeatHeader);
    // The line says what was counted: a start alone bounds nothing.
    EXPECT_EQ(PaymentPeriodLine("2026-11-01", ""), "统计日期：无限制（未填结束日期）");
    EXPECT_EQ(PaymentPeriodLine("", "2026-11-05"), "统计日期：截至 2026-11-05");
}

}  // namespace
}  // namespace qor
