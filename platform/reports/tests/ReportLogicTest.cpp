// The report components without Qt: the cross-tab's cells, totals and
// subtotals against a hand-computed fixture, the sale-point tree's shape,
// the definition-file report and the shared texts.

#include <gtest/gtest.h>

#include <fstream>

#include "ClientDataSet.h"
#include "CrossTab.h"
#include "GroupTree.h"
#include "ReportConditions.h"
#include "ReportExport.h"
#include "TestFiles.h"
#include "ValueConvert.h"
#include "VReport.h"
#include "XlsxReadBack.h"

namespace qor::reports {
namespace {

using platform::DataPacket;
using platform::FieldType;
using platform::Variant;

// Collects each cell's text in row order, so a whole report row can be compared against one
// literal vector of strings.
std::vector<std::string> Texts(const TReportRow& row) {
    std::vector<std::string> out;
    for (const TReportCell& c : row) out.push_back(c.text);
    return out;
}

// Builds the layout most tests share. It has three row header fields and one column per pay mode.
// Each column carries two figures: a ticket count and a money amount. The corner caption keeps its
// trailing space, and the tests check it verbatim.
TCrossTabLayout TicketsAndMoney() {
    TCrossTabLayout l;
    l.rowFields = {"PRODUCTNAME", "PLACENAME", "HAPPENTIME"};
    l.rowCaptions = {"演出名称", "剧院", "上演时间"};
    l.columnField = "PAYMODENAME";
    l.columnCorner = "支付情况 ";
    l.figures = {{"TICKETS", "票张", TFigureKind::Count}, {"PRICE", "金额", TFigureKind::Money}};
    return l;
}

// The fixture is hand-summed. The two cash records for 甲/大剧院/11-01 add to 2+1=3 tickets and
// 200+100=300. 甲's subtotal is cash 3+3=6 and 600, and card 1 and 150. The grand total is 4+3+4=11
// tickets and 450+300+1000.5=1750.5. 乙's all-zero cash record prints as blank cells, not as zeros.
TEST(CrossTabTest, CellsTotalsAndSubtotalsOfASmallFixture) {
    TCrossTab tab(TicketsAndMoney());
    const TCrossTabRecord records[] = {
        {{"甲", "大剧院", "11-01"}, "现金", "01", {2, 200}},
        {{"甲", "大剧院", "11-01"}, "会员卡", "02", {1, 150}},
        {{"甲", "大剧院", "11-02"}, "现金", "01", {3, 300}},
        {{"乙", "音乐厅", "11-03"}, "会员卡", "02", {4, 1000.5}},
        {{"乙", "音乐厅", "11-03"}, "现金", "01", {0, 0}},
        {{"甲", "大剧院", "11-01"}, "现金", "01", {1, 100}},  // adds into the first cell
    };
    for (const auto& r : records) tab.Add(r);

    TReportTable t;
    tab.FillTable(t);
    // There are three header rows: the corner caption over the figure columns, the column names,
    // and the figure captions under each column.
    ASSERT_EQ(t.header.size(), 3u);
    EXPECT_EQ(Texts(t.header[0]), (std::vector<std::string>{"", "", "", "支付情况 "}));
    // The span of 6 is 3 columns (two pay modes plus the total) times 2 figures.
    EXPECT_EQ(t.header[0][3].span, 6);
    EXPECT_EQ(Texts(t.header[1]), (std::vector<std::string>{"演出名称", "剧院", "上演时间", "现金", "会员卡", "合计"}))
        << "columns by their order key, the total column last";
    EXPECT_EQ(Texts(t.header[2]),
              (std::vector<std::string>{"", "", "", "票张", "金额", "票张", "金额", "票张", "金额"}));
    // Each of the 3 row header columns is 150 wide and each of the 6 figure columns is 90, giving
    // 9 widths.
    EXPECT_EQ(t.widths, (std::vector<int>{150, 150, 150, 90, 90, 90, 90, 90, 90}));

    // Subtotal and total rows have fewer cells because their caption cell spans columns. 甲's 小计
    // covers venue and time, and 合计 covers all three row headers.
    const std::vector<std::vector<std::string>> expected = {
        {"甲", "大剧院", "11-01", "3", "300.00", "1", "150.00", "4", "450.00"},
        {"甲", "大剧院", "11-02", "3", "300.00", "", "", "3", "300.00"},
        {"甲", "小计", "6", "600.00", "1", "150.00", "7", "750.00"},
        {"乙", "音乐厅", "11-03", "", "", "4", "1,000.50", "4", "1,000.50"},
        {"乙", "小计", "", "", "4", "1,000.50", "4", "1,000.50"},
        {"合计", "6", "600.00", "5", "1,150.50", "11", "1,750.50"},
    };
    ASSERT_EQ(t.body.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Texts(t.body[i]), expected[i]) << "body row " << i;
    EXPECT_EQ(t.body[2][1].span, 2) << "小计 covers the venue and time columns";
    EXPECT_EQ(t.body[5][0].span, 3) << "合计 covers the three row headers";

    // The second argument picks the figure. ColumnTotal is 150+1000.5 of card money, RowTotal is
    // 3+1 tickets of the first body row, and GrandTotal is the overall money.
    EXPECT_DOUBLE_EQ(tab.ColumnTotal("会员卡", 1), 1150.5);
    EXPECT_DOUBLE_EQ(tab.RowTotal(0, 0), 4);
    EXPECT_DOUBLE_EQ(tab.GrandTotal(1), 1750.5);
}

// The export flattens the three header rows into one caption per column, formed as "column
// figure". It drops rows whose cells are all empty. Figures are written as numbers, so the text
// reader shows 200 rather than 200.00.
TEST(ReportExportTest, OneSheetWithAColumnCaptionEachAndNoEmptyRows) {
    TCrossTab tab(TicketsAndMoney());
    tab.Add({{"甲", "大剧院", "11-01"}, "现金", "01", {2, 200}});
    tab.Add({{"甲", "大剧院", "11-02"}, "会员卡", "02", {1, 1500}});
    TReportTable t;
    tab.FillTable(t);
    // Inserts a body row of two empty cells between the data rows to prove that empty rows are
    // left out of the sheet.
    t.body.insert(t.body.begin() + 1, TReportRow{{""}, {""}});
    platform::testing::TempDir dir;
    const std::string file = dir.File("r.xlsx");
    ExportReportToXlsx(t, file);
    const auto sheet = platform::testing::ReadXlsx(file);
    EXPECT_EQ(sheet.RowTexts(0), (std::vector<std::string>{"演出名称", "剧院", "上演时间", "现金 票张", "现金 金额",
                                                           "会员卡 票张", "会员卡 金额", "合计 票张", "合计 金额"}));
    // The sheet holds 1 header row, 2 data rows, 1 subtotal row and 1 total row.
    ASSERT_EQ(sheet.RowCount(), 1 + 4) << "two rows, their subtotal and the total; the empty row left out";
    EXPECT_EQ(sheet.RowTexts(1), (std::vector<std::string>{"甲", "大剧院", "11-01", "2", "200", "", "", "2", "200"}));
    // 小计 spans the venue and time columns, so it lands in column 1 and column 2 stays blank.
    EXPECT_EQ(sheet.RowTexts(3), (std::vector<std::string>{"甲", "小计", "", "2", "200", "1", "1500", "3", "1700"}))
        << "a spanning cell fills its first column";
    EXPECT_EQ(sheet.Text(4, 0), "合计");
    EXPECT_EQ(sheet.Text(4, 3), "2");

    // Figures are numbers a spreadsheet can add up, shown as printed; empty figures stay blank.
    const auto standard = platform::testing::ReadXlsxWithStandardReader(file);
    // The standard reader also sees 5 rows, so it reads no stray row from the inserted empty one.
    ASSERT_EQ(standard.size(), 5u);
    const struct {
        std::size_t row, col;
        double value;
        const char* format;
    } figures[] = {{1, 3, 2, "0"}, {1, 4, 200, "#,##0.00"}, {3, 6, 1500, "#,##0.00"}, {4, 8, 1700, "#,##0.00"}};
    for (const auto& f : figures) {
        SCOPED_TRACE("row " + std::to_string(f.row) + " col " + std::to_string(f.col));
        ASSERT_LT(f.col, standard[f.row].size());
        const auto& cell = standard[f.row][f.col];
        EXPECT_TRUE(cell.number);
        EXPECT_DOUBLE_EQ(cell.value, f.value);
        EXPECT_EQ(cell.format, f.format);
    }
    // The 11-01 row has no card record, so its card ticket cell is not written at all.
    EXPECT_FALSE(standard[1][5].present);
    // Row header texts such as the performance name are written as strings, not numbers.
    EXPECT_FALSE(standard[1][0].number);
    EXPECT_EQ(standard[1][2].text, "11-01") << "a text stays text";
}

// With a single figure, the figure caption row is dropped and the header has two rows. Columns
// follow the order key, so 现金 ("01") comes before 支付宝 ("05") even though 支付宝 was added first. The
// layout's grandTotalCaption replaces the default 合计.
TEST(CrossTabTest, OneFigureLeavesOutTheCaptionRow) {
    TCrossTabLayout l = TicketsAndMoney();
    l.figures = {{"PRICE", "金额", TFigureKind::Money}};
    l.grandTotalCaption = "合  计";
    TCrossTab tab(l);
    tab.Add({{"甲", "大剧院", "11-01"}, "支付宝", "05", {80}});
    tab.Add({{"甲", "大剧院", "11-01"}, "现金", "01", {20}});
    TReportTable t;
    tab.FillTable(t);
    ASSERT_EQ(t.header.size(), 2u);
    EXPECT_EQ(Texts(t.header[1]), (std::vector<std::string>{"演出名称", "剧院", "上演时间", "现金", "支付宝", "合计"}));
    EXPECT_EQ(Texts(t.body.back()), (std::vector<std::string>{"合  计", "20.00", "80.00", "100.00"}));
}

// Builds a dataset whose Display field carries the column order key and whose HAPPENTIME is a
// date-time. It sets an index, then checks three things: rows follow the dataset's index order,
// the date-time becomes "yyyy-mm-dd hh:nn" text, and columns sort by Display ("01" before "03").
TEST(CrossTabTest, ReadsADataSetInItsIndexOrder) {
    platform::TClientDataSet d("d");
    d.AddField("PRODUCTNAME", FieldType::String, 20);
    d.AddField("PLACENAME", FieldType::String, 20);
    d.AddField("HAPPENTIME", FieldType::DateTime);
    d.AddField("PAYMODENAME", FieldType::String, 20);
    d.AddField("Display", FieldType::String, 2);
    d.AddField("TICKETS", FieldType::Integer);
    d.AddField("PRICE", FieldType::Float);
    d.CreateDataSet();
    auto add = [&](const char* name, int day, const char* mode, const char* display, int tickets, double price) {
        d.Append();
        d.FieldByName("PRODUCTNAME").SetAsString(name);
        d.FieldByName("PLACENAME").SetAsString("大剧院");
        d.FieldByName("HAPPENTIME").SetAsDateTime(platform::EncodeDateTime(2026, 12, day, 19, 30));
        d.FieldByName("PAYMODENAME").SetAsString(mode);
        d.FieldByName("Display").SetAsString(display);
        d.FieldByName("TICKETS").SetAsInteger(tickets);
        d.FieldByName("PRICE").SetAsFloat(price);
        d.Post();
    };
    add("乙", 20, "现金", "01", 1, 10);
    add("甲", 19, "挂账", "03", 2, 20);
    d.SetIndexFieldNames("PRODUCTNAME");
    TCrossTabLayout l = TicketsAndMoney();
    l.columnOrderField = "Display";
    TCrossTab tab(l);
    tab.AddDataSet(d);
    ASSERT_EQ(tab.Rows().size(), 2u);
    EXPECT_EQ(tab.Rows()[0], (std::vector<std::string>{"乙", "大剧院", "2026-12-20 19:30"}));
    EXPECT_EQ(tab.Columns(), (std::vector<std::string>{"现金", "挂账"}));
}

// Makes a packet with four string fields of size 20, named as the group tree reads them. Each row
// is marked Unchanged and supplies one value per field in the same order.
DataPacket Groups(std::initializer_list<std::array<const char*, 4>> rows) {
    DataPacket p;
    for (const char* f : {"GroupCode", "CName", "GroupType", "OwnerCode"}) {
        platform::FieldDef def;
        def.name = f;
        def.size = 20;
        p.fields.push_back(def);
    }
    for (const auto& r : rows) p.rows.push_back({platform::RowKind::Unchanged, {r[0], r[1], r[2], r[3]}, {}});
    return p;
}

// DF001 owns itself, so it is a root. Type A gets "(总中心)", type C gets "(分中心)", and type S keeps
// its plain name. BO009's owner XX999 is absent, so it becomes a second root.
TEST(GroupTreeTest, GroupsHangUnderTheirOwnersWithTheCentreCaptions) {
    const DataPacket rows = Groups({{"DF001", "大剧院", "A", "DF001"},
                                    {"TC001", "票务中心", "C", "DF001"},
                                    {"BO001", "售票处", "S", "TC001"},
                                    {"BO002", "售票点", "S", "TC001"},
                                    {"BO009", "孤儿", "S", "XX999"}});
    const std::vector<TGroupNode> tree = BuildGroupTree(rows, {});
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].caption, "大剧院(总中心)");
    ASSERT_EQ(tree[0].children.size(), 1u);
    EXPECT_EQ(tree[0].children[0].caption, "票务中心(分中心)");
    ASSERT_EQ(tree[0].children[0].children.size(), 2u);
    EXPECT_EQ(tree[0].children[0].children[1].caption, "售票点");
    EXPECT_EQ(tree[1].code, "BO009") << "a group whose owner is unknown goes to the top";

    // With branches hidden, the C-type group disappears and its two sale points attach directly
    // under DF001, in their original order.
    TGroupTreeOptions hide;
    hide.showBranches = false;
    const std::vector<TGroupNode> flat = BuildGroupTree(rows, hide);
    ASSERT_EQ(flat[0].children.size(), 2u) << "sale points move up to the nearest shown owner";
    EXPECT_EQ(flat[0].children[0].code, "BO001");
}

// CodeList drops a code only when it repeats the one just before it. Placeholders joins n question
// marks with ", ". FooterText replaces every [Page#]. MoneyText prints zero, and anything that
// rounds to 0.00 such as 0.004, as empty. Otherwise it uses thousands separators, two decimals and
// a leading minus.
TEST(ReportConditionsTest, OnlyAdjacentRepeatsAreSkipped) {
    EXPECT_EQ(CodeList({"A", "A", "B", "A", "C", "C"}), (std::vector<std::string>{"A", "B", "A", "C"}));
    EXPECT_EQ(Placeholders(3), "?, ?, ?");
    EXPECT_EQ(FooterText("第 [Page#] 页 / [Page#]", 12), "第 12 页 / 12");
    const std::pair<double, std::string> money[] = {{0, ""}, {0.004, ""}, {1234567.5, "1,234,567.50"}, {-12, "-12.00"}};
    for (const auto& [v, text] : money) EXPECT_EQ(MoneyText(v), text) << v;
    EXPECT_EQ(CountText(0), "");
    EXPECT_EQ(CountText(12), "12");
}

// The dataset has two rows, the second with all-zero figures. It is bound to the DATA alias. dir
// is declared before file, so dir is constructed before file's initializer calls dir.File.
class VReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        data.AddField("NAME", FieldType::String, 20);
        data.AddField("NUM", FieldType::Integer);
        data.AddField("PRICE", FieldType::Float);
        data.CreateDataSet();
        for (auto [n, num, price] : {std::tuple{"甲", 2, 1500.0}, std::tuple{"乙", 0, 0.0}}) {
            data.Append();
            data.FieldByName("NAME").SetAsString(n);
            data.FieldByName("NUM").SetAsInteger(num);
            data.FieldByName("PRICE").SetAsFloat(price);
            data.Post();
        }
        report.SetAlias("DATA", &data);
        report.SetFileName(file);
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before PrepareReport reads it.
    void Write(const std::string& text) { std::ofstream(file) << text; }

    platform::testing::TempDir dir;
    std::string file = dir.File("r.rep");
    platform::TClientDataSet data{"data"};
    TVReport report;
};

// Parameters fill {NAME} slots in the title, lines and footer. A column without a width gets 90.
// The integer and money formats show zero as "0" and "0.00", unlike the cross-tab's blank cells.
// The total row sums NUM and PRICE under a caption spanning one column.
TEST_F(VReportTest, LaysTheBoundDataSetOutWithItsParameters) {
    Write(R"({"title": "T {WHO}", "dataset": "DATA", "parameters": ["WHO", "FROM"],
              "lines": ["从 {FROM} 起"], "header": [[{"text": "名称"}, {"text": "数", "span": 2}]],
              "columns": [{"field": "NAME", "width": 100}, {"field": "NUM", "format": "integer"},
                          {"field": "PRICE", "format": "money"}],
              "total": {"caption": "合计", "span": 1},
              "footer": {"left": "第 [Page#] 页", "centre": "打印人：{WHO}"}})");
    ASSERT_TRUE(report.PrepareReport());
    EXPECT_EQ(report.ParamNames(), (std::vector<std::string>{"WHO", "FROM"}));
    // Param returns an assignable reference for a declared name and throws std::invalid_argument
    // for an undeclared one.
    report.Param("WHO") = "王建国";
    EXPECT_THROW(report.Param("NOBODY"), std::invalid_argument);
    TReportTable shown;
    // The viewer copies the finished table so the test can inspect it after RunReport returns.
    report.SetViewer([&](const TReportTable& t) { shown = t; });
    report.RunReport();
    EXPECT_EQ(shown.title, "T 王建国");
    // FROM is declared but never assigned, so its slot becomes empty and leaves two adjacent
    // spaces.
    EXPECT_EQ(shown.lines, (std::vector<std::string>{"从  起"})) << "an unset parameter is empty";
    EXPECT_EQ(shown.widths, (std::vector<int>{100, 90, 90}));
    EXPECT_EQ(shown.header[0][1].span, 2);
    ASSERT_EQ(shown.body.size(), 3u);
    EXPECT_EQ(Texts(shown.body[0]), (std::vector<std::string>{"甲", "2", "1,500.00"}));
    EXPECT_EQ(Texts(shown.body[1]), (std::vector<std::string>{"乙", "0", "0.00"}));
    EXPECT_EQ(Texts(shown.body[2]), (std::vector<std::string>{"合计", "2", "1,500.00"}));
    EXPECT_EQ(shown.footerCentre, "打印人：王建国");
}

// PrepareReport fails for each of these: a missing file, text that is not JSON, a dataset alias
// with nothing bound, and a definition without columns.
TEST_F(VReportTest, AMissingOrBrokenDefinitionIsNotPrepared) {
    EXPECT_FALSE(report.PrepareReport()) << "no file";
    const char* broken[] = {
        "{ not json",
        R"({"dataset": "OTHER", "columns": []})",  // an alias nothing is bound to
        R"({"dataset": "DATA"})",                  // no columns
    };
    for (const char* text : broken) {
        Write(text);
        EXPECT_FALSE(report.PrepareReport()) << text;
    }
}

}  // namespace
}  // namespace qor::reports
