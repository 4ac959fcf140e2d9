// The delivery note: its lines from the one-row packet, one PDF per note in
// the spool folder when no printer takes it, and the printer and paper the
// operator sets up.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <QComboBox>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ProgramDir.h"
#include "QtTestApp.h"
#include "ShippingList.h"
#include "TestFiles.h"

namespace qor::platform {
namespace {

using testing::TempDir;

// Builds fifteen columns and one row whose values follow the columns one for one, so a line's
// index in the result matches its column's index here.
DataPacket NotePacket(const std::string& orderCode, const std::string& items) {
    DataPacket packet;
    packet.fields = {{"Ordercode", FieldType::String, 8, false, {}},        {"OrderDate", FieldType::DateTime, 0, false, {}},
                     {"CustomerName", FieldType::String, 20, false, {}},    {"CustomerPhone", FieldType::String, 24, false, {}},
                     {"OrderFrom", FieldType::String, 20, false, {}},       {"ShippingAddress", FieldType::String, 100, false, {}},
                     {"ShippingTime", FieldType::DateTime, 0, false, {}},      {"InvoiceHeader", FieldType::String, 64, false, {}},
                     {"Comment", FieldType::String, 128, false, {}},        {"ProductName", FieldType::String, 64, false, {}},
                     {"ProductHappenTime", FieldType::DateTime, 0, false, {}}, {"PlaceName", FieldType::String, 64, false, {}},
                     {"TotalPrice", FieldType::Currency, 0, false, {}},        {"ItemsInfo", FieldType::String, 500, false, {}},
                     {"ShippingUser", FieldType::String, 20, false, {}}};
    // 2026-03-05 19:30 and 2026-03-01 10:15 as days since 1899-12-30.
    const DateTime show{46086 + 19.5 / 24}, ordered{46082 + 10.25 / 24};
    packet.rows.push_back({RowKind::Unchanged,
                           {Variant(orderCode), Variant(ordered), Variant("王小明"), Variant("010-6655"),
                            Variant("1"), Variant("北京市东城区"), Variant(ordered), Variant("某公司"), Variant(""),
                            Variant("天鹅湖"), Variant(show), Variant("大剧院"), Variant(459.5), Variant(items),
                            Variant("张伟")},
                           {}});
    return packet;
}

std::string ReadAll(const std::string& file) {
    // Binary mode keeps every byte, so the PDF check sees the file exactly as it was written.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ShippingListTest : public ::testing::Test {
protected:
    // Built once for the suite, because the painting and dialog tests need a running application.
    static void SetUpTestSuite() { testing::EnsureApplication(); }
    void SetUp() override {
        ::setenv(kSpoolDirVariable, spool_.Path().c_str(), 1);
        // The settings file is looked up in this folder, so each test starts with no saved set-up.
        SetProgramDirForTesting(program_.Path());
    }
    // Both settings are cleared so later tests do not inherit this test's folders.
    void TearDown() override {
        ::unsetenv(kSpoolDirVariable);
        SetProgramDirForTesting("");
    }

    TempDir spool_, program_;
};

TEST_F(ShippingListTest, LinesFollowThePacketWithLabelsAndPrintedValues) {
    const std::string items = "03月05日《天鹅湖》\r\n180×2 99.5×1 \r\n";
    const std::vector<ShippingListLine> lines = ShippingListLines(NotePacket("00001234", items));
    // One line per column: fifteen columns give fifteen lines, in column order.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0].label, "订单号");
    EXPECT_EQ(lines[0].value, "00001234");
    // The ordered value comes back formatted to the minute, with no seconds.
    EXPECT_EQ(lines[1].value, "2026-03-01 10:15");
    EXPECT_EQ(lines[10].label, "演出时间");
    EXPECT_EQ(lines[10].value, "2026-03-05 19:30");
    EXPECT_EQ(lines[12].label, "总计");
    // The currency 459.5 is printed with two decimals.
    EXPECT_EQ(lines[12].value, "459.50");
    EXPECT_EQ(lines[13].label, "物品名称");
    EXPECT_EQ(lines[13].value, items);
    // A packet without rows yields no lines at all.
    EXPECT_TRUE(ShippingListLines(DataPacket{}).empty());
}

TEST_F(ShippingListTest, WithoutPrinterOnePdfGoesToTheQueueFolder) {
    // An unknown printer name keeps its own folder; no name goes to "shipping".
    for (const std::string printer : {"DeliveryDesk", ""}) {
        // A named printer the system lacks is used as the queue folder's name; an empty name falls
        // back to kShippingQueue.
        const std::string queue = printer.empty() ? kShippingQueue : printer;
        const ShippingListJob job = PrintShippingList(NotePacket("00001234", "03月05日《天鹅湖》\r\n"), printer);
        EXPECT_FALSE(job.printed);
        EXPECT_EQ(job.printer, queue);
        const std::vector<SpooledJob> jobs = SpooledJobs(queue);
        ASSERT_EQ(jobs.size(), 1u) << queue;
        EXPECT_EQ(jobs[0].file, job.spooled.file);
        // The job's file sits in a folder named after the queue, directly inside the spool folder.
        EXPECT_EQ(std::filesystem::path(jobs[0].file).parent_path(), std::filesystem::path(spool_.Path()) / queue);
        EXPECT_EQ(jobs[0].dataType, "PDF");
        EXPECT_EQ(jobs[0].documentName, "配送单 00001234");
        const std::string bytes = ReadAll(jobs[0].file);
        // rfind starting at 0 matches only at the start, so this checks that the file opens with
        // the PDF header.
        EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
        // More than 1000 bytes shows the file holds a drawn page, not just a bare header.
        EXPECT_GT(bytes.size(), 1000u);
    }
}

// The note's PDF can be searched: its text layer holds the order code whole
// and each ideograph as itself, not the radical the font draws with its glyph.
TEST_F(ShippingListTest, ThePdfTextReadsBackAsPrinted) {
    const std::string items = "日人心山方大音月";
    const ShippingListJob job = PrintShippingList(NotePacket("0100000A", items), "");
    const std::string text = testing::PdfText(job.spooled.file, true);
    std::string words;
    // Spaces and line breaks are dropped, because extracted text may break between a label and its
    // value or inside the item list.
    for (char c : text)
        if (c != ' ' && c != '\n') words += c;
    for (const char* shown : {"订单号0100000A", "物品名称日人心山方大音月", "收件人王小明", "演出名称天鹅湖", "所属剧场大剧院"})
        EXPECT_NE(words.find(shown), std::string::npos) << shown << " in " << text;
}

TEST_F(ShippingListTest, EmptyPacketPrintsNothing) {
    // An empty packet is refused with PrintError before anything is spooled, as the next check
    // shows.
    EXPECT_THROW(PrintShippingList(DataPacket{}, ""), PrintError);
    EXPECT_TRUE(SpooledJobs(kShippingQueue).empty());
}

TEST_F(ShippingListTest, PaintedNoteIsInkOnWhiteWithinThePage) {
    const std::vector<ShippingListLine> lines = ShippingListLines(NotePacket("00001234", "x\r\ny\r\nz\r\n"));
    QImage page(600, 850, QImage::Format_RGB32);
    // Red fill: any pixel the painter leaves untouched would stay red and fail the white check.
    page.fill(Qt::red);
    QPainter painter(&page);
    PaintShippingList(painter, QRectF(0, 0, page.width(), page.height()), lines);
    painter.end();
    // The page is white with dark ink; the cells run down most of the page
    // and stop before its foot.
    auto darkInRow = [&](int y) {
        int n = 0;
        // Counts the pixels in a row whose grey level is below 100, that is, the ink.
        for (int x = 0; x < page.width(); ++x) n += qGray(page.pixel(x, y)) < 100;
        return n;
    };
    // A white corner shows the painter fills the page background before drawing.
    EXPECT_EQ(page.pixel(2, 2), qRgb(255, 255, 255));
    int lastInk = 0;
    for (int y = 0; y < page.height(); ++y)
        if (darkInRow(y) > 0) lastInk = y;
    // The last inked row lies below half the height, so the cells fill most of the page, yet at
    // least 10 pixels above the foot.
    EXPECT_GT(lastInk, page.height() / 2);
    EXPECT_LT(lastInk, page.height() - 10);
}

TEST_F(ShippingListTest, SetUpIsKeptBesideTheProgram) {
    // The settings file sits in the program folder under kPrintSetFileName.
    EXPECT_EQ(ShippingListSettingsFile(), program_.File(kPrintSetFileName));
    // With no file, reading gives the default settings.
    EXPECT_EQ(ReadShippingListSettings(), ShippingListSettings{});
    TShippingListPrintSetDialog dialog;
    dialog.PrinterBox()->setCurrentText("发货台");
    dialog.PaperBox()->setCurrentText("A4");
    // Saving writes the chosen printer and paper and closes the dialog as accepted.
    dialog.Save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ReadShippingListSettings(), (ShippingListSettings{"发货台", "A4"}));
    // The next dialog opens on what was saved; an unknown paper reads as the default.
    TShippingListPrintSetDialog again;
    EXPECT_EQ(again.Settings(), (ShippingListSettings{"发货台", "A4"}));
    WriteShippingListSettings({"x", "A3"});
    // A3 is not taken as a paper, so reading falls back to A5.
    EXPECT_EQ(ReadShippingListSettings().paper, "A5");
}

TEST_F(ShippingListTest, SavingTheSetUpKeepsTheSpoolSetting) {
    ::unsetenv(kSpoolDirVariable);
    // A Spool section is written before the dialog saves, so the check below shows that saving
    // rewrites only its own values.
    std::ofstream(program_.File(kPrintSetFileName)) << "[Spool]\r\nFolder=spool\r\n";
    TShippingListPrintSetDialog dialog;
    dialog.PaperBox()->setCurrentText("A4");
    dialog.Save();
    EXPECT_EQ(ReadShippingListSettings().paper, "A4");
    EXPECT_TRUE(SpoolOnly());
    // A relative folder is resolved against the program folder.
    EXPECT_EQ(SpoolFolder(), program_.File("spool"));
}

TEST_F(ShippingListTest, SetUpPrinterTakesTheNoteWhenTheCallerNamesNone) {
    WriteShippingListSettings({"发货台", "B5"});
    const ShippingListJob job = PrintShippingList(NotePacket("00000007", "t\r\n"), "");
    // With no printer named by the caller, the saved printer is used, and since the system lacks
    // it, its name is the queue.
    EXPECT_EQ(job.printer, "发货台");
    EXPECT_EQ(SpooledJobs("发货台").size(), 1u);
    EXPECT_TRUE(SpooledJobs(kShippingQueue).empty());
}

TEST_F(ShippingListTest, WithoutTheSpoolSettingAMissingPrinterRaisesAndWritesNothing) {
    ::unsetenv(kSpoolDirVariable);
    for (const std::string printer : {"qor-no-such-printer-7f3a", ""}) {
        try {
            PrintShippingList(NotePacket("00000009", "t\r\n"), printer);
            ADD_FAILURE() << "no error for " << printer;
        } catch (const PrintError& e) {
            // The message comes from OpenPrinterFailedMessage for the same name, including the
            // empty one.
            EXPECT_EQ(e.what(), OpenPrinterFailedMessage(printer));
        }
    }
    // A failed open creates no spool folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(program_.File("spool")));
}

}  // namespace
}  // namespace qor::platform
