// The spreadsheet writer read back from the file: captions and their format,
// cell texts, widths, a dataset's view, and failures that leave no file.

#include <gtest/gtest.h>

#include <filesystem>

#include "SpreadsheetWriter.h"
#include "ValueConvert.h"
#include "XlsxReadBack.h"

namespace qor::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadXlsx;

class SpreadsheetWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qor_export_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string File(const char* name) const { return (dir / name).string(); }

    fs::path dir;
};

TEST_F(SpreadsheetWriterTest, CaptionsAreBoldCentredBorderedAndCellsKeepTheirText) {
    const std::string path = File("out.xlsx");
    {
        TSpreadsheetWriter w;
        w.Open(path, {{"订单编号", 12}, {"演出名称", 30}, {"备注", 0}});
        w.WriteRow({"00001234", "《雷雨》 & <茶馆>", "  前后有空格  "});
        w.WriteRow({"007", ""});  // a short row: the rest stays blank
        w.WriteRow({"0.10", "=1+1", "第一行\r\n第二行"});
        w.Close();
    }
    const auto sheet = ReadXlsx(path);
    ASSERT_EQ(sheet.RowCount(), 4);
    const std::vector<std::vector<std::string>> expected = {
        {"订单编号", "演出名称", "备注"},
        {"00001234", "《雷雨》 & <茶馆>", "  前后有空格  "},
        {"007", "", ""},
        {"0.10", "=1+1", "第一行\r\n第二行"},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            const auto& cell = sheet.Cell(r, c);
            SCOPED_TRACE("row " + std::to_string(r) + " col " + std::to_string(c));
            EXPECT_TRUE(cell.present);
            EXPECT_EQ(cell.text, expected[r][c]);
            EXPECT_TRUE(cell.bordered);
            EXPECT_EQ(cell.bold, r == 0);
            EXPECT_EQ(cell.centred, r == 0);
        }
    // Widths in characters, as stored with the sheet's padding; a zero width keeps the default.
    ASSERT_TRUE(sheet.widths.count(0) && sheet.widths.count(1));
    EXPECT_NEAR(sheet.widths.at(0), 12, 1);
    EXPECT_NEAR(sheet.widths.at(1), 30, 1);
    EXPECT_FALSE(sheet.widths.count(2));
}

TEST_F(SpreadsheetWriterTest, FailuresLeaveNoFile) {
    const std::string missingDir = File("no/such/dir/out.xlsx");
    EXPECT_THROW(
        {
            TSpreadsheetWriter w;
            w.Open(missingDir, {{"A", 10}});
            w.WriteRow({"x"});
            w.Close();
        },
        ExportError);
    EXPECT_FALSE(fs::exists(missingDir));

    // A writer dropped before Close (an exception on the way) claims nothing.
    const std::string abandoned = File("abandoned.xlsx");
    {
        TSpreadsheetWriter w;
        w.Open(abandoned, {{"A", 10}});
        w.WriteRow({"x"});
    }
    EXPECT_FALSE(fs::exists(abandoned));

    TSpreadsheetWriter unopened;
    EXPECT_THROW(unopened.WriteRow({"x"}), ExportError);
    EXPECT_THROW(unopened.Close(), ExportError);
}

TEST_F(SpreadsheetWriterTest, DataSetExportsItsViewAsDisplayText) {
    TClientDataSet ds("cdsOrders");
    ds.AddField("CODE", FieldType::String, 8);
    ds.AddField("PRICE", FieldType::Currency);
    ds.AddField("SEATS", FieldType::Integer);
    ds.AddField("TIME", FieldType::DateTime);
    ds.AddField("STATUS", FieldType::String, 1);
    ds.CreateDataSet();
    struct Row {
        const char* code;
        double price;
        int seats;
        bool nullSeats;
        const char* status;
    };
    const Row rows[] = {{"00000003", 80, 2, false, "B"}, {"00000001", 280.5, 0, true, "B"}, {"00000002", 10, 1, false, "C"}};
    for (const Row& r : rows) {
        ds.Append();
        ds.FieldByName("CODE").SetAsString(r.code);
        ds.FieldByName("PRICE").SetAsFloat(r.price);
        if (!r.nullSeats) ds.FieldByName("SEATS").SetAsInteger(r.seats);
        ds.FieldByName("TIME").SetAsDateTime(EncodeDateTime(2026, 12, 24, 19, 30));
        ds.FieldByName("STATUS").SetAsString(r.status);
        ds.Post();
    }
    ds.SetFilter("STATUS = 'B'");
    ds.SetFiltered(true);
    ds.SetIndexFieldNames("CODE");
    ds.FieldByName("CODE").DisplayLabel = "订单编号";
    ds.FieldByName("CODE").DisplayWidth = 30;
    ds.FieldByName("STATUS").Visible = false;

    const auto columns = VisibleFieldColumns(ds);
    std::vector<std::string> names;
    for (const auto& c : columns) names.push_back(c.fieldName);
    EXPECT_EQ(names, (std::vector<std::string>{"CODE", "PRICE", "SEATS", "TIME"}));
    EXPECT_EQ(columns[0].caption, "订单编号");
    EXPECT_EQ(columns[1].caption, "PRICE");

    auto withMissing = columns;
    withMissing.push_back({"NOSUCHFIELD", "无此列", 5});
    const std::string path = File("orders.xlsx");
    ExportDataSetToXlsx(ds, withMissing, path);
    const auto sheet = ReadXlsx(path);
    ASSERT_EQ(sheet.RowCount(), 3);
    EXPECT_EQ(sheet.RowTexts(0), (std::vector<std::string>{"订单编号", "PRICE", "SEATS", "TIME", "无此列"}));
    EXPECT_EQ(sheet.RowTexts(1), (std::vector<std::string>{"00000001", "280.50", "", "2026-12-24 19:30:00", ""}));
    EXPECT_EQ(sheet.RowTexts(2), (std::vector<std::string>{"00000003", "80.00", "2", "2026-12-24 19:30:00", ""}));
    EXPECT_NEAR(sheet.widths.at(0), 30, 1);
}

}  // namespace
}  // namespace qor::platform
