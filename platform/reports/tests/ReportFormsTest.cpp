// The report components with Qt offscreen: the pages of the renderer read
// back from a PDF (pdftotext), the preview's actions, and the condition boxes
// on the demo database.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <memory>

#include "ClientDataSet.h"
#include "CreateReportBox.h"
#include "QORVTGroup.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "ReportDemo.h"
#include "ValueConvert.h"
#include "ReportPreview.h"
#include "ReportRenderer.h"
#include "SearchProductBox.h"
#include "TempFiles.h"
#include "XlsxReadBack.h"

namespace qor::reports {
namespace {

// The text of a PDF, one entry per page.
std::vector<std::string> PdfPages(const std::string& file) {
    // Each page's text ends with a form feed. The loop cuts at each one, so any text after the
    // last form feed is not returned.
    const std::string text = platform::testing::PdfText(file, true);
    std::vector<std::string> pages;
    std::size_t at = 0;
    for (std::size_t ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1)
        pages.push_back(text.substr(at, ff - at));
    return pages;
}

// The page text without blanks.
std::string Readable(const std::string& text) {
    // Removing spaces and newlines lets words that the PDF layout split across positions be
    // matched whole.
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n') out += c;
    return out;
}

// Counts whitespace-separated words equal to `token`. An amount like 1.00 therefore does not also
// match 11.00 or 121.00.
int Tokens(const std::string& text, const std::string& token) {
    std::istringstream in(text);
    int n = 0;
    for (std::string t; in >> t;) n += t == token;
    return n;
}

// Counts non-overlapping occurrences by resuming the search after each match.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Three columns (150 + 90 + 90 units) and two header rows. The first header row has a blank
// one-column cell and a cell spanning the two money columns. Body row i carries the amount i in
// both money columns.
TReportTable LongTable(int rows, bool repeat) {
    TReportTable t;
    t.title = "测试报表";
    t.lines = {"统计日期：无限制"};
    t.widths = {150, 90, 90};
    t.header = {{{"", TAlign::Left, false, 1}, {"支付方式", TAlign::Centre, true, 2}},
                {{"演出名称", TAlign::Centre, true}, {"现金", TAlign::Centre, true}, {"合计", TAlign::Centre, true}}};
    for (int i = 1; i <= rows; ++i)
        t.body.push_back({{"row" + std::to_string(i)}, {MoneyText(i), TAlign::Right}, {MoneyText(i), TAlign::Right}});
    t.repeatHeader = repeat;
    t.footerLeft = "第 [Page#] 页";
    t.footerCentre = "打印人：王建国";
    return t;
}

// Each test replaces the preview's file hooks. The file dialog answers with `nextFile` inside the
// temporary directory, and opening a file is only recorded. `TearDown` restores the saved hooks.
// Message dialogs go to the recording service.
class ReportFormsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    void SetUp() override {
        TReportPreview::Hooks& h = TReportPreview::DialogHooks();
        saved = h;
        h.askFile = [this](QWidget*, const QString&, bool) { return QString::fromStdString(dir.File(nextFile)); };
        h.openFile = [this](const QString& file) { opened.push_back(file.toStdString()); };
    }
    void TearDown() override { TReportPreview::DialogHooks() = saved; }

    platform::testing::TempDir dir;
    std::string nextFile = "out.pdf";
    std::vector<std::string> opened;
    TReportPreview::Hooks saved;
    std::shared_ptr<platform::RecordingDialogService> rec = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService dialogs{rec};
};

// Runs once with the header repeated and once without. Each page's header, title and page number
// are checked against which page it is.
TEST_F(ReportFormsTest, PagesRepeatTheHeaderOnlyWhenAskedAndNumberTheFooter) {
    for (bool repeat : {true, false}) {
        const TReportTable t = LongTable(120, repeat);
        const std::string file = dir.File(repeat ? "repeat.pdf" : "once.pdf");
        ASSERT_TRUE(WriteReportPdf(t, QString::fromStdString(file)));
        const std::vector<std::string> pages = PdfPages(file);
        ASSERT_GE(pages.size(), 3u);
        // The PDF is drawn at 300 dpi, while `ReportPageCount` defaults to 96 dpi. The test
        // expects both to break pages at the same rows.
        EXPECT_EQ(int(pages.size()), ReportPageCount(t)) << "the PDF has the pages the layout counts";
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const bool header = i == 0 || repeat;
            const std::string text = Readable(pages[i]);
            EXPECT_EQ(Count(text, "演出名称"), header ? 1 : 0) << "page " << i + 1 << (repeat ? " repeat" : " once");
            EXPECT_EQ(Count(text, "测试报表"), i == 0 ? 1 : 0) << "the title on the first page only";
            EXPECT_EQ(Count(text, "第" + std::to_string(i + 1) + "页"), 1) << "page " << i + 1;
            EXPECT_EQ(Count(text, "打印人：王建国"), 1);
        }
        std::string all;
        for (const auto& p : pages) all += p + "\n";
        // Every amount appears once in each money column, so two tokens mean its row was printed
        // once. Rows from the start, the middle and the end are checked, so none is lost or
        // doubled at a page break.
        for (const char* money : {"1.00", "60.00", "119.00", "120.00"}) EXPECT_EQ(Tokens(all, money), 2) << money;
    }
    // Three rows fit on the first page with the title and header.
    EXPECT_EQ(ReportPageCount(LongTable(3, true)), 1);
}

// A report's PDF can be searched: each ideograph the font draws with a
// radical's glyph reads back as itself, a code of digits and letters whole;
// and the file is the owner's only.
TEST_F(ReportFormsTest, ThePdfTextReadsBackAsWrittenAndTheFileIsTheOwnersOnly) {
    TReportTable t = LongTable(3, true);
    const std::string words = "支付日期至方大心人页见长门车风";
    t.lines.push_back("统计：" + words);
    t.body.push_back({{"支付宝"}, {"大剧院"}, {"心"}});
    // Codes of letters and digits: "0" and "1" beside a letter too.
    t.body.push_back({{"0100000A"}, {"P0000001"}, {"A1"}});
    t.header[1][0].bold = true;
    const std::string file = dir.File("words.pdf");
    {
        // A pre-existing file with mode 0644 checks that writing over it still leaves it readable
        // by the owner only.
        FILE* older = std::fopen(file.c_str(), "w");  // an older file the operator chose to replace
        ASSERT_NE(older, nullptr);
        std::fclose(older);
        ::chmod(file.c_str(), 0644);
    }
    ASSERT_TRUE(WriteReportPdf(t, QString::fromStdString(file)));
    const std::vector<std::string> pages = PdfPages(file);
    ASSERT_EQ(pages.size(), 1u);
    const std::string text = Readable(pages[0]);
    EXPECT_NE(text.find("统计：" + words), std::string::npos) << text;
    for (const char* word : {"支付宝", "大剧院", "0100000AP0000001A1", "演出名称", "第1页", "打印人：王建国"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    // No character of the radical blocks is left in the text layer.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]), b1 = static_cast<unsigned char>(text[i + 1]);
        EXPECT_FALSE(b0 == 0xE2 && (b1 == 0xBA || b1 == 0xBB || b1 == 0xBC || b1 == 0xBD || b1 == 0xBE || b1 == 0xBF))
            << "radical at byte " << i << " of " << text;
    }
    // Only the permission bits are compared; 0600 is owner read and write.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ReportFormsTest, PreviewActionsPrintExportFindZoomAndSetThePageUp) {
    TReportPreview preview(LongTable(120, true));
    preview.show();
    QApplication::processEvents();
    // 120 rows with the default layout span at least three pages.
    EXPECT_GE(preview.Pages()->pageCount(), 3);

    nextFile = "export.pdf";
    preview.PdfAction()->trigger();
    EXPECT_EQ(PdfPages(dir.File("export.pdf")).size(), std::size_t(preview.Pages()->pageCount()));

    nextFile = "export.xlsx";
    preview.ExcelAction()->trigger();
    // The workbook is opened exactly once, after it has been written.
    EXPECT_EQ(opened, (std::vector<std::string>{dir.File("export.xlsx")})) << "the workbook opens once written";
    const auto sheet = platform::testing::ReadXlsx(dir.File("export.xlsx"));
    // Header cells under a spanned cell carry the spanning caption followed by their own. 121 rows
    // are one header row plus the 120 body rows.
    EXPECT_EQ(sheet.RowTexts(0), (std::vector<std::string>{"演出名称", "支付方式 现金", "支付方式 合计"}));
    EXPECT_EQ(sheet.RowCount(), 121);
    EXPECT_EQ(sheet.RowTexts(120), (std::vector<std::string>{"row120", "120.00", "120.00"}));

    const std::string printed = dir.File("printed.pdf");
    // The printer dialog hook redirects printing to a PDF file instead of a device.
    TReportPreview::DialogHooks().askPrinter = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(printed));
        return true;
    };
    preview.PrintAction()->trigger();
    const std::vector<std::string> pages = PdfPages(printed);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(Count(Readable(pages[0]), "测试报表"), 1);
    // Printed to a file, the PDF is searchable (支 is no radical) and the owner's only.
    EXPECT_NE(Readable(pages[0]).find("支付方式"), std::string::npos) << pages[0];
    struct stat printedStat {};
    ASSERT_EQ(::stat(printed.c_str(), &printedStat), 0);
    EXPECT_EQ(printedStat.st_mode & 0777, 0600u);

    const double before = preview.Pages()->zoomFactor();
    // One zoom in and then two zoom outs should end below the starting factor.
    preview.ZoomInAction()->trigger();
    EXPECT_GT(preview.Pages()->zoomFactor(), before);
    preview.ZoomOutAction()->trigger();
    preview.ZoomOutAction()->trigger();
    EXPECT_LT(preview.Pages()->zoomFactor(), before);
    preview.FitAction()->trigger();

    QTest::keyClicks(preview.FindEdit(), QStringLiteral("row120"));
    preview.FindAction()->trigger();
    // `FoundPage` is 1-based, so the last row's page equals the page count. Text that is not found
    // gives 0 and a prompt dialog.
    EXPECT_EQ(preview.FoundPage(), preview.Pages()->pageCount()) << "the last row is on the last page";
    EXPECT_EQ(preview.Pages()->currentPage(), preview.FoundPage());
    preview.FindEdit()->setText(QStringLiteral("没有的内容"));
    preview.FindAction()->trigger();
    EXPECT_EQ(preview.FoundPage(), 0);
    EXPECT_EQ(rec->Last().kind, platform::DialogKind::Prompt);

    const int landscape = preview.Pages()->pageCount();
    // The page setup hook switches to portrait, and the preview is expected to repaint with fewer
    // pages.
    TReportPreview::DialogHooks().askPageSetup = [](QPrinter& printer, QWidget*) {
        printer.setPageOrientation(QPageLayout::Portrait);
        return true;
    };
    preview.PageSetupAction()->trigger();
    QApplication::processEvents();
    EXPECT_LT(preview.Pages()->pageCount(), landscape) << "a portrait page holds more rows";

    // Its own button closes it, as the tool bar shows it.
    QToolBar* bar = preview.findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    QWidget* button = bar->widgetForAction(preview.CloseAction());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(preview.CloseAction()->text(), QStringLiteral("关闭"));
    EXPECT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(preview.isVisible());
}

// Printed through the print dialog to a PDF file, a report holds the same
// sales as an export and is written the same way: owner-only, also where it
// replaces an older file.
TEST_F(ReportFormsTest, AReportPrintedToAFileIsTheOwnersOnly) {
    TReportPreview preview(LongTable(3, true));
    const std::string printed = dir.File("printed.pdf");
    // The older file is given mode 0644 first, so the 0600 check proves that printing replaces its
    // permissions.
    platform::testing::WriteBytes(printed, "older");
    ASSERT_EQ(::chmod(printed.c_str(), 0644), 0);
    TReportPreview::DialogHooks().askPrinter = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(printed));
        return true;
    };
    preview.PrintAction()->trigger();
    const std::vector<std::string> pages = PdfPages(printed);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Count(Readable(pages[0]), "测试报表"), 1);
    struct stat st {};
    ASSERT_EQ(::stat(printed.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ReportFormsTest, TheSalePointTreeTicksWholeBranches) {
    testing::ReportDemo demo;
    TQORVTGroup tree;
    // Ticking one node ticks its branch. The walk with `GetFirstSelected` and `GetNextSelected`
    // returns four nodes, TC001 first.
    tree.ShowGroups(demo.ContextOf("lina"), "01");
    ASSERT_NE(tree.FindGroup("DF001"), nullptr);
    EXPECT_EQ(tree.FindGroup("DF001")->text(0), QStringLiteral("东方大剧院(总中心)"));
    EXPECT_EQ(tree.FindGroup("TC001")->text(0), QStringLiteral("东方票务中心(分中心)"));
    EXPECT_EQ(tree.GetFirstSelected(), nullptr);

    tree.FindGroup("TC001")->setCheckState(0, Qt::Checked);
    std::vector<std::string> ticked;
    for (QTreeWidgetItem* n = tree.GetFirstSelected(); n; n = tree.GetNextSelected(n))
        ticked.push_back(TQORVTGroup::GetGroupCode(n) + " " + TQORVTGroup::GetGroupCName(n));
    EXPECT_EQ(ticked, (std::vector<std::string>{"TC001 东方票务中心", "BO001 大剧院售票处", "BO002 南京路售票点", "TVRK 惠民票务服务站"}));
}

TEST_F(ReportFormsTest, TheProductBoxTicksWhatItsFiltersShow) {
    testing::ReportDemo demo;
    TSearchProductBox box({true, true, true, true});
    box.ShowSearchData(demo.ContextOf("lina"), "01");
    const int all = box.List()->topLevelItemCount();
    ASSERT_GT(all, 3);
    // Ticking all with no filter selects every row. Ticking none empties the selection.
    box.TickAllButton()->click();
    EXPECT_EQ(int(box.SelectedProductCodes().size()), all);
    box.TickNoneButton()->click();
    EXPECT_TRUE(box.SelectedProductCodes().empty());

    ASSERT_GT(box.PlaceFilter()->count(), 2) << "every venue and (全部)";
    // Index 1 is the first venue after the all item. It must hide some rows but not all, for the
    // later counts to mean anything.
    box.PlaceFilter()->setCurrentIndex(1);
    int shown = 0;
    for (int i = 0; i < all; ++i) shown += box.List()->topLevelItem(i)->isHidden() ? 0 : 1;
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, all);
    box.TickAllButton()->click();
    EXPECT_EQ(int(box.SelectedProductCodes().size()), shown);
    // Back on the all item, every row shows again. Only the rows that were visible at tick-all
    // time are ticked, so the count is unchanged.
    box.PlaceFilter()->setCurrentIndex(0);
    EXPECT_EQ(int(box.SelectedProductCodes().size()), shown) << "the others were not ticked";
}

TEST_F(ReportFormsTest, TheConditionBoxWritesThePeriodBeforeItsAction) {
    // A condition dataset with one posted record holding the two period fields that the box writes
    // into.
    platform::TClientDataSet condition("c");
    condition.AddField("FromTime", platform::FieldType::DateTime);
    condition.AddField("ToTime", platform::FieldType::DateTime);
    condition.CreateDataSet();
    condition.Append();
    condition.Post();
    TCreateReportBox box(true);
    EXPECT_EQ(box.GetQORContext(), nullptr);
    // The action button stays disabled until `InitCreateReportComponentUI` wires it.
    EXPECT_FALSE(box.ActionButton()->isEnabled());
    int runs = 0;
    std::vector<platform::Variant> seen;
    box.InitCreateReportComponentUI(
        "生成报表",
        [&] {
            ++runs;
            seen = {condition.FieldByName("FromTime").Value(), condition.FieldByName("ToTime").Value()};
        },
        &condition);
    EXPECT_EQ(box.ActionButton()->text(), QStringLiteral("生成报表"));
    box.FromEdit()->setDateTime(QDateTime(QDate(2026, 11, 1), QTime(8, 0, 0)));
    box.ToEdit()->setDateTime(QDateTime(QDate(2026, 11, 5), QTime(23, 59, 59)));
    // The click writes the chosen period into the dataset before the callback runs, so the
    // callback sees both times.
    QTest::mouseClick(box.ActionButton(), Qt::LeftButton);
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(seen[0], platform::Variant(platform::EncodeDateTime(2026, 11, 1, 8)));
    EXPECT_EQ(seen[1], platform::Variant(platform::EncodeDateTime(2026, 11, 5, 23, 59, 59)));
    // With the start unticked, the next click leaves the start field null.
    box.FromGiven()->setChecked(false);
    QTest::mouseClick(box.ActionButton(), Qt::LeftButton);
    EXPECT_TRUE(seen[0].IsNull()) << "a start left out";
    box.FreeCreateReportComponentUI();
    EXPECT_FALSE(box.ActionButton()->isEnabled());
}

}  // namespace
}  // namespace qor::reports
