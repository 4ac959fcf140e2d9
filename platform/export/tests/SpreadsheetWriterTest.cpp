// The spreadsheet writer read back from the file: captions and their format,
// cell texts, widths, a dataset's view, and failures that leave no file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "SpreadsheetWriter.h"
#include "ValueConvert.h"
#include "XlsxReadBack.h"

namespace qor::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadXlsx;
using testing::ReadXlsxWithStandardReader;

// Characters as a spreadsheet counts them (UTF-16 units).
std::size_t Utf16Length(const std::string& s) {
    // A byte of the form 10xxxxxx continues a character and is not counted. A lead byte of 0xF0 or
    // above starts a character outside the BMP, which takes a surrogate pair, so it counts 2. For
    // example "票" (three bytes) counts 1 and "😀" (four bytes) counts 2.
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
    return n;
}

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i) s += piece;
    return s;
}

class SpreadsheetWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own directory, named after the process id and the test name.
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
        // The width 0 given to 备注 is checked below to write no stored width for that column.
        w.Open(path, {{"订单编号", 12}, {"演出名称", 30}, {"备注", 0}});
        // Leading zeros, XML-special characters and surrounding spaces must all come back
        // unchanged, so these cells have to be stored as text with their spaces kept.
        w.WriteRow({"00001234", "《雷雨》 & <茶馆>", "  前后有空格  "});
        w.WriteRow({"007", ""});  // a short row: the rest stays blank
        // "0.10" and "=1+1" must stay text rather than become a number or a formula. The CR LF
        // pair must survive too, which the reader recovers from its _x000D_ escape.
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
    // All 4×3 positions are checked, including the two cells the short row did not fill, so those
    // blanks must still be written as present and bordered.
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
    // The stored width includes the sheet's padding, so it is compared within one character.
    EXPECT_NEAR(sheet.widths.at(0), 12, 1);
    EXPECT_NEAR(sheet.widths.at(1), 30, 1);
    EXPECT_FALSE(sheet.widths.count(2));
}

TEST_F(SpreadsheetWriterTest, FailuresLeaveNoFile) {
    const std::string missingDir = File("no/such/dir/out.xlsx");
    // The target directory does not exist, so some step from Open to Close must raise ExportError.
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

    // A writer that was never opened refuses both writing and closing.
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
    // Rows go in out of code order (3, 1, 2), and the second row leaves SEATS unset, so that field
    // is null.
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
    // The filter keeps only the two 'B' rows, and the CODE index puts 00000001 before 00000003.
    // That is the order the sheet rows must follow.
    ds.SetFilter("STATUS = 'B'");
    ds.SetFiltered(true);
    ds.SetIndexFieldNames("CODE");
    // DisplayLabel becomes the caption and DisplayWidth the column width, checked at 30 below.
    // Setting Visible to false keeps STATUS out of VisibleFieldColumns.
    ds.FieldByName("CODE").DisplayLabel = "订单编号";
    ds.FieldByName("CODE").DisplayWidth = 30;
    ds.FieldByName("STATUS").Visible = false;

    const auto columns = VisibleFieldColumns(ds);
    std::vector<std::string> names;
    for (const auto& c : columns) names.push_back(c.fieldName);
    EXPECT_EQ(names, (std::vector<std::string>{"CODE", "PRICE", "SEATS", "TIME"}));
    EXPECT_EQ(columns[0].caption, "订单编号");
    // A field with no display label is captioned with its field name.
    EXPECT_EQ(columns[1].caption, "PRICE");

    auto withMissing = columns;
    // A column naming no field still gets its caption in the header, and its cells are left empty
    // instead of failing the export.
    withMissing.push_back({"NOSUCHFIELD", "无此列", 5});
    const std::string path = File("orders.xlsx");
    ExportDataSetToXlsx(ds, withMissing, path);
    const auto sheet = ReadXlsx(path);
    ASSERT_EQ(sheet.RowCount(), 3);
    EXPECT_EQ(sheet.RowTexts(0), (std::vector<std::string>{"订单编号", "PRICE", "SEATS", "TIME", "无此列"}));
    // Cells take each field's display text: currency with two decimals, the date-time in full, and
    // a null integer as an empty cell.
    EXPECT_EQ(sheet.RowTexts(1), (std::vector<std::string>{"00000001", "280.50", "", "2026-12-24 19:30:00", ""}));
    EXPECT_EQ(sheet.RowTexts(2), (std::vector<std::string>{"00000003", "80.00", "2", "2026-12-24 19:30:00", ""}));
    EXPECT_NEAR(sheet.widths.at(0), 30, 1);
}

// Bytes from a GBK file or a cut-off text, and texts past what a cell holds,
// still give a workbook that opens everywhere, each cell saying what it lost.
TEST_F(SpreadsheetWriterTest, BadTextAndOverlongCellsStillGiveAWorkbookThatOpens) {
    // Each "票" is one UTF-16 unit, so this text is exactly kMaxCellChars long and must not be cut.
    const std::string fits = Repeat("票", kMaxCellChars);
    const struct {
        const char* name;
        std::string input;
        std::string expected;  // the whole text, or its start when cut
        bool cut;
    } cases[] = {
        {"GBK bytes", "\xD6\xD0\xCE\xC4张三", "????张三", false},
        {"cut-off character", "北京\xE5\xA4", "北京?", false},
        {"lone continuation", "a\x80" "b", "a?b", false},
        {"exactly full", fits, fits, false},
        {"one past full", fits + "x", Repeat("票", 100), true},
        {"100,000 characters", Repeat("演出", 50000), Repeat("演出", 50), true},
        {"past full with a bad byte", "\xFF" + Repeat("x", 40000), "?" + Repeat("x", 100), true},
        {"emoji past full", Repeat("😀", 20000), Repeat("😀", 50), true},
        {"formula-like text", "=HYPERLINK(\"http://x\",\"y\")", "=HYPERLINK(\"http://x\",\"y\")", false},
    };
    const std::string path = File("bad.xlsx");
    {
        TSpreadsheetWriter w;
        // The caption also carries an invalid byte, which must come back as '?' like the cell
        // texts.
        w.Open(path, {{"说明\xFF", 20}, {"内容", 40}});
        for (const auto& c : cases) w.WriteRow({c.name, c.input});
        w.Close();
    }
    const auto own = ReadXlsx(path);
    // The file is read twice, by this suite's own parser and by openpyxl, and the two must agree
    // on every cell.
    const auto standard = ReadXlsxWithStandardReader(path);
    ASSERT_EQ(own.RowCount(), 1 + static_cast<int>(std::size(cases)));
    ASSERT_EQ(standard.size(), std::size(cases) + 1);
    EXPECT_EQ(own.Text(0, 0), "说明?");
    EXPECT_EQ(standard[0][0].text, "说明?");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string read = own.Text(static_cast<int>(i) + 1, 1);
        ASSERT_EQ(standard[i + 1].size(), 2u);
        EXPECT_EQ(standard[i + 1][1].text, read) << "both readers see one text";
        // No case, not even the formula-like text, may be read back as a number.
        EXPECT_FALSE(standard[i + 1][1].number);
        if (!c.cut) {
            EXPECT_EQ(read, c.expected);
            continue;
        }
        // rfind with start position 0 is a starts-with check: the cut cell begins with the
        // expected prefix.
        EXPECT_EQ(read.rfind(c.expected, 0), 0u) << "the text keeps its start";
        const std::string tail(kCellCutText);
        ASSERT_GE(read.size(), tail.size());
        EXPECT_EQ(read.substr(read.size() - tail.size()), tail) << "the cell says it was cut";
        // The cut text plus kCellCutText fills the cell to at most the limit. It may fall one unit
        // short when the next character would be a surrogate pair that no longer fits, as with the
        // emoji case, so more than kMaxCellChars − 2 is required.
        EXPECT_LE(Utf16Length(read), kMaxCellChars);
        EXPECT_GT(Utf16Length(read), kMaxCellChars - 2);
    }
}

TEST_F(SpreadsheetWriterTest, NumberCellsKeepTheirValueAndFormat) {
    const std::string path = File("numbers.xlsx");
    {
        TSpreadsheetWriter w;
        w.Open(path, {{"项目", 10}, {"金额", 12}, {"张数", 8}});
        // Number cells must come back from openpyxl as numbers carrying their own format strings,
        // not as text.
        w.WriteCells({{"合计", {}, ""}, {"", 1234567.5, "#,##0.00"}, {"", 12, "0"}});
        w.WriteCells({{"空", {}, ""}, {"", {}, ""}, {"", -3, "0"}});
        w.Close();
    }
    const auto standard = ReadXlsxWithStandardReader(path);
    ASSERT_EQ(standard.size(), 3u);
    EXPECT_EQ(standard[1][0].text, "合计");
    EXPECT_TRUE(standard[1][1].number);
    EXPECT_DOUBLE_EQ(standard[1][1].value, 1234567.5);
    EXPECT_EQ(standard[1][1].format, "#,##0.00");
    EXPECT_TRUE(standard[1][2].number);
    EXPECT_DOUBLE_EQ(standard[1][2].value, 12);
    EXPECT_EQ(standard[1][2].format, "0");
    // A cell with neither text nor value is not present to openpyxl, yet the check at the end
    // shows it still carries the border style.
    EXPECT_FALSE(standard[2][1].present) << "an empty cell stays blank";
    EXPECT_DOUBLE_EQ(standard[2][2].value, -3);
    const auto own = ReadXlsx(path);
    EXPECT_TRUE(own.Cell(2, 1).bordered);
    EXPECT_TRUE(own.Cell(1, 1).bordered);
}

// Exports hold customers' data: the owner's only, also over an older, open file.
TEST_F(SpreadsheetWriterTest, TheWorkbookIsTheOwnersOnly) {
    const std::string fresh = File("fresh.xlsx");
    const std::string older = File("older.xlsx");
    {
        // The older file is created first and then widened to 0666 with chmod, because fopen's
        // mode is reduced by the umask. Writing over it must still leave 0600.
        FILE* f = std::fopen(older.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        ::chmod(older.c_str(), 0666);
    }
    for (const std::string& path : {fresh, older}) {
        SCOPED_TRACE(path);
        TSpreadsheetWriter w;
        w.Open(path, {{"客户", 10}});
        w.WriteRow({"张三 13800000000"});
        w.Close();
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(ReadXlsx(path).Text(1, 0), "张三 13800000000");
    }
}

}  // namespace
}  // namespace qor::platform
