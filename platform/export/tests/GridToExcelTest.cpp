// A table view to Excel: the shown columns in visual order with the view's
// captions and widths, rows as the view shows them, the save-path seam.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableView>
#include <filesystem>

#include "ClientDataSet.h"
#include "DataSetTableModel.h"
#include "GridToExcel.h"
#include "QtTestApp.h"
#include "XlsxReadBack.h"

namespace qor::platform {
namespace {

namespace fs = std::filesystem;

class GridToExcelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::EnsureApplication(); }

    void SetUp() override {
        // The directory name carries the process id so concurrent test runs do not share files,
        // and remove_all first clears whatever an earlier run left there.
        dir = fs::temp_directory_path() / ("qor_grid_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ds.AddField("CODE", FieldType::String, 8);
        ds.AddField("NAME", FieldType::String, 20);
        ds.AddField("PRICE", FieldType::Currency);
        ds.CreateDataSet();
        for (const auto& [code, name, price] :
             {std::tuple{"A1", "甲", 100.0}, std::tuple{"A2", "乙", 80.5}}) {
            ds.Append();
            ds.FieldByName("CODE").SetAsString(code);
            ds.FieldByName("NAME").SetAsString(name);
            ds.FieldByName("PRICE").SetAsFloat(price);
            ds.Post();
        }
        model.SetDataSet(&ds);
        // Model column 0 is CODE, 1 is NAME and 2 is PRICE; the tests hide and move sections by
        // these logical indices.
        model.SetColumns({{"CODE", "编号", {}}, {"NAME", "名称", {}}, {"PRICE", "票价", {}}});
        view.setModel(&model);
    }
    void TearDown() override {
        // Resetting to an empty asker brings the file dialog back, so a lambda that captured a
        // test's locals by reference is not called after that test ends.
        SetSavePathAsker({});
        fs::remove_all(dir);
    }

    fs::path dir;
    // Members are destroyed in reverse order: the view goes first, then the model, then the
    // dataset the model points at.
    TClientDataSet ds{"cdsGrid"};
    TDataSetTableModel model;
    QTableView view;
};

TEST_F(GridToExcelTest, ShownColumnsInVisualOrderWithCaptionsAndWidths) {
    // Hidden sections keep their visual slot, so moving visual 2 to visual 1 gives visual order
    // CODE, PRICE, NAME; with CODE hidden, PRICE comes before NAME.
    view.setColumnHidden(0, true);               // 编号 not shown
    view.horizontalHeader()->moveSection(2, 1);  // 票价 before 名称
    // Widths are whole multiples of the header font's average character width, so converting them
    // back to characters gives exactly 20 for NAME (logical 1) and 8 for PRICE (logical 2).
    const int charWidth = QFontMetrics(view.horizontalHeader()->font()).averageCharWidth();
    view.setColumnWidth(1, 20 * charWidth);
    view.setColumnWidth(2, 8 * charWidth);

    const auto columns = ShownGridColumns(view);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].sheet.caption, "票价");
    EXPECT_EQ(columns[0].sheet.width, 8);
    EXPECT_EQ(columns[1].sheet.caption, "名称");
    EXPECT_EQ(columns[1].sheet.width, 20);

    QString asked;
    SetSavePathAsker([&](QWidget*, const QString& suggested) {
        asked = suggested;
        return QString::fromStdString((dir / "grid").string());  // no extension: one is added
    });
    const QString written = ExportGridToExcel(view, nullptr, QStringLiteral("订单.xlsx"));
    EXPECT_EQ(asked, QStringLiteral("订单.xlsx"));
    ASSERT_EQ(written.toStdString(), (dir / "grid.xlsx").string());
    const auto sheet = testing::ReadXlsx(written.toStdString());
    // The sheet has one header row plus the two dataset rows, and prices come back as the model
    // displays them, with two decimals.
    ASSERT_EQ(sheet.RowCount(), 3);
    EXPECT_EQ(sheet.RowTexts(0), (std::vector<std::string>{"票价", "名称"}));
    EXPECT_EQ(sheet.RowTexts(1), (std::vector<std::string>{"100.00", "甲"}));
    EXPECT_EQ(sheet.RowTexts(2), (std::vector<std::string>{"80.50", "乙"}));
    EXPECT_TRUE(sheet.Cell(0, 0).bold);
}

TEST_F(GridToExcelTest, CancelledPathWritesNothing) {
    SetSavePathAsker([](QWidget*, const QString&) { return QString(); });
    EXPECT_TRUE(ExportGridToExcel(view, nullptr).isEmpty());
    // A cancelled answer must leave the freshly emptied directory with no file in it.
    EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace qor::platform
