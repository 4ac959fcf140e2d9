// Both report screens offscreen on a copy of the demo database: every
// button clicked through Qt, the reports made from the demo's sales.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

#include "CreateReportBox.h"
#include "QORVTGroup.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "ReportDemo.h"
#include "ReportPreview.h"
#include "SearchProductBox.h"
#include "UIETicketNumReport.h"
#include "UIProductPaymentReport.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using platform::DialogKind;
using platform::DialogRecord;

// Collects the cell texts of one report row, in order.
std::vector<std::string> Texts(const reports::TReportRow& row) {
    std::vector<std::string> out;
    for (const auto& c : row) out.push_back(c.text);
    return out;
}

class ReportScreensTest : public ::testing::Test {
protected:
    // The application object must exist before any widget is made, and one is enough for the whole
    // suite.
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    // The whole demo: from its first sale to today.
    static void WholePeriod(reports::TCreateReportBox* box) {
        box->FromEdit()->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        box->ToEdit()->setDateTime(QDateTime(QDate(2100, 12, 31), QTime(23, 59, 59)));
    }

    reports::testing::ReportDemo demo;
    std::shared_ptr<platform::RecordingDialogService> rec = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService dialogs{rec};
};

TEST_F(ReportScreensTest, ThePaymentReportsButtonsOnTheDemoSales) {
    // Heap-allocated because the form deletes itself on close. The guard turns null if Qt deletes
    // it first.
    auto* form = new TUIProductPaymentReport;
    QPointer<TUIProductPaymentReport> guard(form);
    // The context is set before show, so the first show event can fill the tree, the performance
    // list and the pay modes.
    form->SnapIn().SetContext(demo.ContextOf("wangjg"));
    form->show();
    QApplication::processEvents();
    ASSERT_TRUE(rec->Empty()) << rec->Last().text;
    EXPECT_EQ(QApplication::focusWidget(), form->GroupTree()) << "the sale-point tree takes the focus";
    reports::TCreateReportBox* box = form->ReportBox();
    WholePeriod(box);

    // Nothing is ticked yet, so the click must end in the sale-point prompt with no preview.
    QTest::mouseClick(box->ActionButton(), Qt::LeftButton);
    EXPECT_EQ(rec->Records(), (std::vector<DialogRecord>{{DialogKind::Prompt, "请选择销售点！", "提示信息"}}));
    EXPECT_EQ(form->Preview(), nullptr);
    rec->Clear();

    // Ticking this one group is expected to bring in all five sale points named in the sale-point
    // line below.
    form->GroupTree()->FindGroup("DF001")->setCheckState(0, Qt::Checked);
    form->ProductBox()->TickAllButton()->click();
    // Ticking all and then none leaves the performance filter empty, which counts every
    // performance.
    form->ProductBox()->TickNoneButton()->click();  // none ticked: every performance
    // The box starts ticked, so this click unticks it.
    QTest::mouseClick(form->RepeatHeaderBox(), Qt::LeftButton);
    QTest::mouseClick(box->ActionButton(), Qt::LeftButton);
    ASSERT_TRUE(rec->Empty()) << rec->Last().text;
    ASSERT_NE(form->Preview(), nullptr);
    const reports::TReportTable& t = form->Preview()->Table();
    EXPECT_FALSE(t.repeatHeader) << "the box was unticked";
    EXPECT_EQ(t.lines[1], "销售点：东方大剧院,东方票务中心,大剧院售票处,南京路售票点,惠民票务服务站");
    // Demo sales: every pay mode, several performances.
    EXPECT_GE(t.body.size(), 6u);
    EXPECT_EQ(Texts(t.header[1]).size(), 3u + 9) << "eight pay modes and the total";
    for (const auto& cell : t.body.back()) EXPECT_NE(cell.text, "") << "each pay mode sold something";

    // Clicking both bound switches leaves the period open, so the line reads as unlimited.
    QTest::mouseClick(box->FromGiven(), Qt::LeftButton);
    QTest::mouseClick(box->ToGiven(), Qt::LeftButton);
    QTest::mouseClick(box->ActionButton(), Qt::LeftButton);
    ASSERT_NE(form->Preview(), nullptr);
    EXPECT_EQ(form->Preview()->Table().lines[0], "统计日期：无限制");
    // The global must not be left pointing at the deleted form.
    delete form;
    EXPECT_EQ(UIProductPaymentReport, nullptr);
}

TEST_F(ReportScreensTest, TheETicketReportsButtonsOnTheDemoOrders) {
    // The e-ticket screen reads this report file from the program folder, so it is copied there
    // before the form is made.
    fs::copy_file(fs::path(QOR_BIN_DIR) / "ETicketNumReport.rep", demo.ProgramFile("ETicketNumReport.rep"));
    TUIETicketNumReport form;
    form.SnapIn().SetContext(demo.ContextOf("wangjg"));
    form.show();
    QApplication::processEvents();
    ASSERT_TRUE(rec->Empty()) << rec->Last().text;
    reports::TCreateReportBox* box = form.ReportBox();
    WholePeriod(box);

    // With no performance ticked, the click must end in the performance prompt.
    QTest::mouseClick(box->ActionButton(), Qt::LeftButton);
    EXPECT_EQ(rec->Records(), (std::vector<DialogRecord>{{DialogKind::Prompt, "请选择赛事！", "提示信息"}}));
    rec->Clear();

    form.ProductBox()->TickAllButton()->click();
    QTest::mouseClick(box->ActionButton(), Qt::LeftButton);
    ASSERT_TRUE(rec->Empty()) << rec->Last().text;
    EXPECT_EQ(box->lbMessage()->text(), QStringLiteral("数据分析完成..."));
    ASSERT_NE(form.Preview(), nullptr);
    const reports::TReportTable& t = form.Preview()->Table();
    EXPECT_EQ(t.title, "电子票报表");
    // The table is expected to have one row per performance in the list, plus the total row.
    EXPECT_EQ(t.body.size(), std::size_t(form.ProductBox()->List()->topLevelItemCount()) + 1)
        << "a row per performance and the total";
    // Demo orders: each pay mode in both states.
    for (std::size_t i = 1; i < t.body.back().size(); ++i) {
        const std::string& cell = t.body.back()[i].text;
        EXPECT_TRUE(cell != "0" && cell != "0.00") << "total column " << i;
    }
}

}  // namespace
}  // namespace qor
