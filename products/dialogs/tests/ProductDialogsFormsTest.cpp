// The dialogs through Qt on the demo database: opened by the module's
// actions the way the screen's buttons do, driven by clicks and keys.
// With QOR_SNAPSHOT_DIR set, every dialog is also saved there as a picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "Clock.h"
#include "FormatUtils.h"
#include "DialogsQtSupport.h"
#include "DialogsTestSupport.h"
#include "ProductDialogScreens.h"
#include "QtTestApp.h"
#include "UICopyProductShow.h"
#include "UIProductDesignatedSponsor.h"
#include "UIProductPropShow.h"
#include "UISelectExportColumn.h"
#include "XlsxReadBack.h"

namespace qor {
namespace {

using qor::testing::Choose;
using qor::testing::Click;
using qor::testing::OnNextDialog;
using qor::testing::Snapshot;

using platform::DialogKind;
using platform::TClientDataSet;
using platform::Variant;


// As typed: the test keyboard knows no Chinese, so such text is put in and
// announced as an edit.
void TypeInto(QLineEdit* edit, const QString& text) {
    // Any character of code 128 or more sends the text down the setText path.
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 128;
    if (ascii) {
        // Selecting all first makes the typed keys replace the text instead of appending to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        return;
    }
    // setText does not emit textEdited, so it is emitted here. Handlers that react to user edits,
    // such as the one enabling 确定, then run.
    edit->setText(text);
    emit edit->textEdited(text);
}

class ProductDialogsFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An application object must exist before any widget is built.
        platform::testing::EnsureApplication();
        // The operator's context is set before Initialize, which loads the lists.
        module_.SetContext(server_.ContextOf("wangjg"));
        module_.Initialize();
    }
    // The module's list of performances, which every action works on at its current row.
    TClientDataSet& Products() { return module_.cdsProduct; }
    // One value read past the server as text.
    std::string Row(const std::string& sql) { return server_.Direct(sql); }

    qor::testing::DialogsDemoServer server_;
    qor::testing::RecordedDialogs dialogs_;
    // Declared after server_ and dialogs_, so it is built after them and destroyed before them.
    TCDProductShow module_{nullptr, &ProductDialogScreens()};
};

TEST_F(ProductDialogsFormsTest, APerformanceCreatedEditedCopiedAndLookedUp) {
    // --- 新建 ---
    OnNextDialog<TUIProductPropShow>([&](TUIProductPropShow& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("新建演出计划"));
        // In a new form, sponsors and the seat choice start disabled.
        EXPECT_FALSE(f.btnSponsor->isEnabled());
        EXPECT_FALSE(f.rbSeat->isEnabled());
        TypeInto(f.edtCName, QStringLiteral("话剧《日出》"));
        TypeInto(f.edtEName, QStringLiteral("Sunrise"));
        Choose(f.cbxProductClass, "0004");
        Choose(f.cbxPlace, "DF001");
        f.edtHappenTime->setDateTime(QDateTime(QDate::currentDate().addDays(30), QTime(19, 30)));
        f.edtSaleBeginTime->setDateTime(QDateTime(QDate::currentDate(), QTime(9, 0)));
        f.edtSaleEndTime->setDateTime(QDateTime(QDate::currentDate().addDays(30), QTime(19, 0)));
        // The last item of each list is taken, whatever the demo data holds there.
        Choose(f.cbxProductProperty, f.cbxProductProperty->itemData(f.cbxProductProperty->count() - 1).toString());
        Choose(f.cbxEntrepreneurProperty,
               f.cbxEntrepreneurProperty->itemData(f.cbxEntrepreneurProperty->count() - 1).toString());
        Choose(f.cbxSaleClass, f.cbxSaleClass->itemData(f.cbxSaleClass->count() - 1).toString());
        // Checking user registration enables the seat choice with seat checked by default.
        // Clicking order then makes USERREGTYPE "O".
        Click(f.chkUserReg);
        EXPECT_TRUE(f.rbSeat->isEnabled());
        EXPECT_TRUE(f.rbSeat->isChecked());
        Click(f.rbOrder);
        Click(f.chkRegie);
        Snapshot(f, "product-prop-new");
        Click(f.btnOK);
    });
    module_.Execute(TProductAction::actAdd);
    // Empty means no box was shown. Last().text is streamed so a failure names the box.
    EXPECT_TRUE(dialogs_.service->Empty()) << dialogs_.service->Last().text;
    const std::string code = module_.GetProductCode();
    // A stored performance has an 8-character code; "-1" is never a valid result.
    ASSERT_EQ(code.size(), 8u);
    ASSERT_NE(code, "-1");
    // A new performance is stored with STATUS 1 and the operator as CREATEUSER.
    EXPECT_EQ(Row("SELECT CNAME || '|' || ENAME || '|' || PLACECODE || '|' || USERREGTYPE || '|' || ISREGIE || '|' || "
                  "STATUS || '|' || CREATEUSER FROM QOR_PRODUCT WHERE PRODUCTCODE = '" + code + "'"),
              "话剧《日出》|Sunrise|DF001|O|Y|1|wangjg");

    // --- 编辑 ---
    OnNextDialog<TUIProductPropShow>([&](TUIProductPropShow& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("编辑演出计划"));
        EXPECT_EQ(f.edtCName->text(), QStringLiteral("话剧《日出》"));
        // 确定 stays disabled until something in the form changes.
        EXPECT_FALSE(f.btnOK->isEnabled());
        TypeInto(f.edtFootage, QStringLiteral("150分钟"));
        EXPECT_TRUE(f.btnOK->isEnabled());
        Click(f.btnOK);
    });
    module_.Execute(TProductAction::actModifiy);
    EXPECT_EQ(Row("SELECT FOOTAGE FROM QOR_PRODUCT WHERE PRODUCTCODE = '" + code + "'"), "150分钟");

    // --- 复制: a draft is no model, so the performance is submitted first (as the lifecycle would) ---
    ASSERT_EQ(server_.Exec("UPDATE QOR_PRODUCT SET STATUS = '2' WHERE PRODUCTCODE = ?", {Variant(code)}), 1);
    // Retrieved again so the list sees the new status; the row is then located for the copy.
    module_.Execute(TProductAction::actRetrieve);
    ASSERT_TRUE(Products().Locate("PRODUCTCODE", Variant(code)));
    OnNextDialog<TUICopyProductShow>([&](TUICopyProductShow& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("复制演出"));
        EXPECT_EQ(f.edtName->text(), QStringLiteral("话剧《日出》"));
        // Copy stays disabled with no count, and also with a count of 0.
        EXPECT_FALSE(f.btnCopy->isEnabled());
        QTest::keyClicks(f.edtCount, "0");
        EXPECT_FALSE(f.btnCopy->isEnabled());
        f.edtCount->clear();
        QTest::keyClicks(f.edtCount, "2x5");  // the letter is dropped, two digits at most
        EXPECT_EQ(f.edtCount->text(), "25");
        f.edtCount->clear();
        QTest::keyClicks(f.edtCount, "2");
        // Copy fills one grid row per copy, here 2.
        Click(f.btnCopy);
        EXPECT_EQ(f.grdCopy->model()->rowCount(), 2);
        Snapshot(f, "product-copy");
        Click(f.btnSave);
    });
    module_.Execute(TProductAction::actCopy);
    EXPECT_TRUE(dialogs_.service->Empty()) << dialogs_.service->Last().text;
    const QDate happen = QDate::currentDate().addDays(30);
    // Copies fall on the following days at the original's time. With the original at day D 19:30,
    // the copies are at D+1 and D+2 at 19:30, both with STATUS 1.
    EXPECT_EQ(Row("SELECT group_concat(CNAME || ' ' || HAPPENTIME || ' ' || STATUS, ', ') FROM (SELECT * FROM "
                  "QOR_PRODUCT WHERE CNAME = '话剧《日出》' AND PRODUCTCODE <> '" + code + "' ORDER BY HAPPENTIME)"),
              "话剧《日出》 " + happen.addDays(1).toString("yyyy-MM-dd").toStdString() + " 19:30:00 1, 话剧《日出》 " +
                  happen.addDays(2).toString("yyyy-MM-dd").toStdString() + " 19:30:00 1");
    // The list was queried again and holds the copies.
    int copies = 0;
    for (Products().First(); !Products().Eof(); Products().Next())
        copies += Products().FieldByName("CNAME").AsString() == "话剧《日出》";
    // Three means the original plus its 2 copies.
    EXPECT_EQ(copies, 3);

    // --- 查看 ---
    ASSERT_TRUE(Products().Locate("PRODUCTCODE", Variant(code)));
    OnNextDialog<TUIProductPropShow>([&](TUIProductPropShow& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("查看演出计划"));
        // In view mode, 确定 is hidden and the inputs are read-only or disabled.
        EXPECT_FALSE(f.btnOK->isVisible());
        EXPECT_FALSE(f.btnSponsor->isEnabled());
        EXPECT_TRUE(f.edtCName->isReadOnly());
        EXPECT_FALSE(f.cbxPlace->isEnabled());
        EXPECT_FALSE(f.chkRegie->isEnabled());
        EXPECT_EQ(f.edtFootage->text(), QStringLiteral("150分钟"));
        Snapshot(f, "product-prop-lookup");
        Click(f.btnClose);
    });
    module_.Execute(TProductAction::actLookup);
    // Viewing leaves no read-only field or open edit behind on the list.
    EXPECT_FALSE(Products().FieldByName("CNAME").ReadOnly());
    EXPECT_EQ(Products().State(), platform::dsBrowse);
}

// 新建 after each other mode opens empty, with the new row's defaults, and stores a new performance.
TEST_F(ProductDialogsFormsTest, NewAfterEachOtherModeOpensEmptyAndStores) {
    // Fixes the clock so the new form's defaults can be compared exactly. Happen time and sale end
    // take 19:30 of today; sale begin takes the clock's time to the minute, seconds dropped.
    ScopedClock clock(EncodeDateTime(2026, 12, 16, 10, 5, 30));
    struct Case {
        const char* name;
        const char* product;
        TProductAction action;
        std::function<void()> expectDialog;  // acts on the dialog the action opens
    };
    const Case cases[] = {
        {"编辑", "P0000007", TProductAction::actModifiy,
         [] {
             OnNextDialog<TUIProductPropShow>([](TUIProductPropShow& f) {
                 TypeInto(f.edtFootage, QStringLiteral("120分钟"));
                 Click(f.btnOK);
             });
         }},
        {"复制", "P0000001", TProductAction::actCopy,
         [] {
             OnNextDialog<TUICopyProductShow>([](TUICopyProductShow& f) {
                 QTest::keyClicks(f.edtCount, "1");
                 Click(f.btnCopy);
                 Click(f.btnSave);
             });
         }},
        {"演出介绍 shown", "P0000001", TProductAction::actProductIntro,
         [] { OnNextDialog<TUIProductIntroShow>([](TUIProductIntroShow& f) { Click(f.btnClose); }); }},
        {"演出介绍 stored", "P0000007", TProductAction::actProductIntro,
         [] {
             OnNextDialog<TUIProductIntroShow>([](TUIProductIntroShow& f) {
                 f.memIntro->selectAll();
                 f.memIntro->insertPlainText(QStringLiteral("改过的介绍"));
                 Click(f.btnOK);
             });
         }},
    };
    // Numbers the names, so each case stores a performance its query can find by name alone.
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so each check sees only its own boxes.
        dialogs_.service->Clear();
        ASSERT_TRUE(Products().Locate("PRODUCTCODE", Variant(c.product)));
        // Registers the handler for the dialog the action is about to open.
        c.expectDialog();
        module_.Execute(c.action);
        EXPECT_TRUE(dialogs_.service->Empty()) << dialogs_.service->Last().text;

        const std::string name = "新剧目" + std::to_string(++made);
        OnNextDialog<TUIProductPropShow>([&](TUIProductPropShow& f) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("新建演出计划"));
            // None of these may carry text or a place left over from the previous mode.
            EXPECT_EQ(f.edtCName->text(), QString());
            EXPECT_EQ(f.edtFootage->text(), QString());
            EXPECT_EQ(f.edtOrderNo->text(), QString());
            EXPECT_EQ(f.cbxPlace->currentIndex(), -1);
            EXPECT_EQ(f.edtHappenTime->dateTime(), QDateTime(QDate(2026, 12, 16), QTime(19, 30)));
            EXPECT_EQ(f.edtSaleBeginTime->dateTime(), QDateTime(QDate(2026, 12, 16), QTime(10, 5)));
            EXPECT_EQ(f.edtSaleEndTime->dateTime(), QDateTime(QDate(2026, 12, 16), QTime(19, 30)));
            TypeInto(f.edtCName, QString::fromStdString(name));
            Choose(f.cbxProductClass, "0004");
            Choose(f.cbxPlace, "DF001");
            for (QComboBox* box : {f.cbxProductProperty, f.cbxEntrepreneurProperty, f.cbxSaleClass})
                Choose(box, box->itemData(box->count() - 1).toString());
            Click(f.btnOK);
        });
        module_.Execute(TProductAction::actAdd);
        EXPECT_TRUE(dialogs_.service->Empty()) << dialogs_.service->Last().text;
        // The name is unique per case, so the query matches exactly one row.
        EXPECT_EQ(Row("SELECT CREATEUSER || '|' || STATUS || '|' || HAPPENTIME FROM QOR_PRODUCT WHERE CNAME = '" +
                      name + "'"),
                  "wangjg|1|2026-12-16 19:30:00");
        // The list is back in browse state with no pending changes once the new row is stored.
        EXPECT_EQ(Products().State(), platform::dsBrowse);
        EXPECT_EQ(Products().ChangeCount(), 0);
    }
}

// A new performance the server refuses stays a new one in its form, with
// what was typed: it never turns into the list's current performance, and
// the next 确定 stores it as new.
TEST_F(ProductDialogsFormsTest, ANewPerformanceTheServerRefusesStaysNewWithItsInput) {
    // The trigger aborts any insert with that name. Exec reports 0 rows for the CREATE itself.
    ASSERT_EQ(server_.Exec("CREATE TRIGGER refuse_name BEFORE INSERT ON QOR_PRODUCT WHEN NEW.CNAME = '拒收' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    ASSERT_TRUE(Products().Locate("PRODUCTCODE", Variant("P0000001")));
    // Kept to prove the refused new row is never written into the current performance.
    const std::string before = Row("SELECT CNAME || '|' || coalesce(FOOTAGE, '') FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000001'");
    OnNextDialog<TUIProductPropShow>([&](TUIProductPropShow& f) {
        TypeInto(f.edtCName, QStringLiteral("拒收"));
        TypeInto(f.edtFootage, QStringLiteral("90分钟"));
        Choose(f.cbxProductClass, "0004");
        Choose(f.cbxPlace, "DF001");
        for (QComboBox* box : {f.cbxProductProperty, f.cbxEntrepreneurProperty, f.cbxSaleClass})
            Choose(box, box->itemData(box->count() - 1).toString());
        Click(f.btnOK);
        // After the refused 确定, the form stays open with the typed input kept.
        ASSERT_TRUE(f.isVisible());
        EXPECT_EQ(f.edtCName->text(), QStringLiteral("拒收"));
        EXPECT_EQ(f.edtFootage->text(), QStringLiteral("90分钟"));
        EXPECT_EQ(f.edtOrderNo->text(), QString());
        // The list stays in insert state, so the next 确定 inserts instead of updating.
        EXPECT_EQ(Products().State(), platform::dsInsert);
        // A name the trigger accepts; this 确定 stores the performance.
        TypeInto(f.edtCName, QStringLiteral("话剧《原野》"));
        Click(f.btnOK);
    });
    module_.Execute(TProductAction::actAdd);
    // Only the refused attempt produced a box.
    EXPECT_EQ(dialogs_.service->Records(),
              (std::vector<platform::DialogRecord>{
                  {DialogKind::Error, "新建演出计划失败，原因如下：服务器未接受对演出计划的更改!", "错误信息"}}));
    // The footage typed before the refusal was stored with the new row.
    EXPECT_EQ(Row("SELECT FOOTAGE || '|' || CREATEUSER || '|' || STATUS FROM QOR_PRODUCT WHERE CNAME = '话剧《原野》'"),
              "90分钟|wangjg|1");
    // The performance that was current before the action is unchanged.
    EXPECT_EQ(Row("SELECT CNAME || '|' || coalesce(FOOTAGE, '') FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000001'"),
              before);
}

TEST_F(ProductDialogsFormsTest, ANewPerformanceClosedLeavesNoRowAndAFailedCheckKeepsTheInput) {
    // Row count before the action, compared once the form is closed.
    const int rows = Products().RecordCount();
    OnNextDialog<TUIProductPropShow>([&](TUIProductPropShow& f) {
        TypeInto(f.edtEName, QStringLiteral("Nameless"));
        // The empty-name check fails before anything reaches the server.
        Click(f.btnOK);  // 名称(中文) is empty
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.edtEName->text(), QStringLiteral("Nameless"));
        Click(f.btnClose);
    });
    module_.Execute(TProductAction::actAdd);
    // One error box, from the failed check.
    EXPECT_EQ(dialogs_.service->Records(),
              (std::vector<platform::DialogRecord>{{DialogKind::Error, "\"名称(中文)\"不能为空!", "错误"}}));
    // Closing the new form left no row behind and ended the insert.
    EXPECT_EQ(Products().RecordCount(), rows);
    EXPECT_EQ(Products().State(), platform::dsBrowse);
}

TEST_F(ProductDialogsFormsTest, SponsorsChosenInTheFormAreStoredWithTheProperty) {
    // P0000007 is the performance whose form can be edited in these tests.
    ASSERT_TRUE(Products().Locate("PRODUCTCODE", Variant("P0000007")));
    const std::string sponsorsSql =
        "SELECT group_concat(GROUPCODE, ' ') FROM (SELECT GROUPCODE FROM QOR_PRODUCT_DESIGNATED_SPONSOR "
        "WHERE PRODUCTCODE = 'P0000007' ORDER BY GROUPCODE)";
    const std::string before = Row(sponsorsSql);
    OnNextDialog<TUIProductPropShow>([&](TUIProductPropShow& f) {
        // Registered inside the property form's handler, because the sponsor dialog opens from
        // that form.
        OnNextDialog<TUIProductDesignatedSponsor>([&](TUIProductDesignatedSponsor& s) {
            EXPECT_EQ(s.windowTitle(), QStringLiteral("指定主办方设置"));
            EXPECT_FALSE(s.btnOK->isVisible());
            s.edtFilter->setText(QStringLiteral("售票"));
            // Every listed group must contain the filter text in its second column.
            Click(s.btnFilter);
            ASSERT_GT(s.vtGroup->topLevelItemCount(), 0);
            for (int i = 0; i < s.vtGroup->topLevelItemCount(); ++i)
                EXPECT_TRUE(s.vtGroup->topLevelItem(i)->text(1).contains(QStringLiteral("售票")));
            // Checks the first filtered group and adds it.
            s.vtGroup->topLevelItem(0)->setCheckState(0, Qt::Checked);
            Click(s.btnAdd);
            Snapshot(s, "product-sponsors");
            Click(s.btnClose);
        });
        Click(f.btnSponsor);
        // A sponsor change counts as a change, so 确定 becomes enabled.
        EXPECT_TRUE(f.btnOK->isEnabled());
        Click(f.btnOK);
    });
    module_.Execute(TProductAction::actModifiy);
    EXPECT_TRUE(dialogs_.service->Empty()) << dialogs_.service->Last().text;
    const std::string after = Row(sponsorsSql);
    // The stored sponsor list changed.
    EXPECT_NE(after, before);
    // Read back through the module as the next property form does.
    module_.GetDesignatedSponsor("P0000007");
    std::string read;
    // Joined with spaces, in the module's order, to compare with the sorted SQL list.
    for (int r = 1; r <= module_.cdsDesignatedSponsor.RecordCount(); ++r)
        read += (read.empty() ? "" : " ") +
                module_.cdsDesignatedSponsor.ValueAt(r, module_.cdsDesignatedSponsor.FieldByName("GROUPCODE")).GetString();
    EXPECT_EQ(read, after);
}

TEST_F(ProductDialogsFormsTest, IntroductionOfAnotherCreatorIsOnlyShown) {
    // 歌剧《茶花女》 is on sale (status 5): its introduction is shown only.
    ASSERT_TRUE(Products().Locate("PRODUCTCODE", Variant("P0000001")));
    OnNextDialog<TUIProductIntroShow>([&](TUIProductIntroShow& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("演出介绍 - 查看"));
        // View mode hides 确定 and makes the text read-only.
        EXPECT_FALSE(f.btnOK->isVisible());
        EXPECT_TRUE(f.memIntro->isReadOnly());
        EXPECT_TRUE(f.memIntro->toPlainText().startsWith(QStringLiteral("威尔第")));
        Click(f.btnClose);
    });
    module_.Execute(TProductAction::actProductIntro);

    // Held for a change by its creator: edited and stored; a change closed away is dropped.
    ASSERT_TRUE(Products().Locate("PRODUCTCODE", Variant("P0000007")));
    OnNextDialog<TUIProductIntroShow>([&](TUIProductIntroShow& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("演出介绍"));
        // 确定 stays disabled until the text changes.
        EXPECT_FALSE(f.btnOK->isEnabled());
        f.memIntro->selectAll();
        f.memIntro->insertPlainText(QStringLiteral("新的介绍"));
        EXPECT_TRUE(f.btnOK->isEnabled());
        Snapshot(f, "product-intro");
        Click(f.btnOK);
    });
    module_.Execute(TProductAction::actProductIntro);
    // The edited introduction was stored.
    EXPECT_EQ(Row("SELECT PRODUCTINTRO FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000007'"), "新的介绍");
    OnNextDialog<TUIProductIntroShow>([&](TUIProductIntroShow& f) {
        // Appends text and closes without 确定.
        f.memIntro->moveCursor(QTextCursor::End);
        f.memIntro->insertPlainText(QStringLiteral("，未保存"));
        Click(f.btnClose);
    });
    module_.Execute(TProductAction::actProductIntro);
    // The unsaved change was dropped: browse state, no pending change, and the stored text still
    // in the field.
    EXPECT_EQ(Products().State(), platform::dsBrowse);
    EXPECT_EQ(Products().ChangeCount(), 0);
    EXPECT_EQ(Products().FieldByName("PRODUCTINTRO").AsString(), "新的介绍");
}

TEST_F(ProductDialogsFormsTest, ExportWritesTheCheckedColumnsCellByCell) {
    platform::testing::TempDir dir;
    const QString path = QString::fromStdString(dir.File("products.xlsx"));
    // Returns the temporary path instead of asking; reset to empty after the action.
    SetProductExportPathAsker([path](QWidget*) { return path; });
    OnNextDialog<TUISelectExportColumn>([&](TUISelectExportColumn& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("导出数据字段选择"));
        // The picker offers 25 columns.
        ASSERT_EQ(f.lstFields->count(), 25);
        // Clicked in an order of their own; all but three unchecked.
        for (int i = 0; i < f.lstFields->count(); ++i) f.lstFields->item(i)->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(f.btnExport->isEnabled());
        // Checked in an order different from the list's own order.
        for (const char* label : {"上演时间", "名称(中文)", "销售方式"})
            f.lstFields->findItems(QString::fromUtf8(label), Qt::MatchExactly).front()->setCheckState(Qt::Checked);
        Snapshot(f, "product-export");
        Click(f.btnExport);
    });
    module_.Execute(TProductAction::actExportExcel);
    SetProductExportPathAsker({});
    EXPECT_TRUE(dialogs_.service->Empty()) << dialogs_.service->Last().text;

    const platform::testing::TXlsxSheet sheet = platform::testing::ReadXlsx(path.toStdString());
    // The header follows the list's column order, not the order of the clicks, and is bold.
    EXPECT_EQ(sheet.RowTexts(0), (std::vector<std::string>{"名称(中文)", "上演时间", "销售方式"}));
    EXPECT_TRUE(sheet.Cell(0, 0).bold);
    TClientDataSet& ex = module_.ExportDataSet;
    ASSERT_GT(ex.RecordCount(), 0);
    // One header row plus one row per exported record.
    ASSERT_EQ(sheet.RowCount(), ex.RecordCount() + 1);
    for (int r = 1; r <= ex.RecordCount(); ++r) {
        SCOPED_TRACE(r);
        std::vector<std::string> cells;
        // Sheet row r holds record r, because row 0 is the header and records count from 1.
        for (int c = 0; c < 3; ++c) cells.push_back(sheet.Text(r, c));
        EXPECT_EQ(cells[0], ex.ValueAt(r, ex.FieldByName("CNAME")).GetString());
        EXPECT_EQ(cells[1], FormatDateTime("yyyy-mm-dd hh:nn:ss",
                                           ex.ValueAt(r, ex.FieldByName("HAPPENTIME")).GetDateTime()));
        const Variant saleClass = ex.ValueAt(r, ex.FieldByName("CalSaleClass"));
        // A sale class that is not a string gives an empty cell.
        EXPECT_EQ(cells[2], saleClass.IsString() ? saleClass.GetString() : std::string());
    }
}



}  // namespace
}  // namespace qor

namespace qor {
namespace {

// Repeats a UTF-8 piece: ("介", 3) gives three characters.
QString Repeated(const char* piece, int count) { return QString::fromUtf8(piece).repeated(count); }

// An introduction over its column's 1024 characters is refused on 确定,
// named with its limit; the text and the form stay for the operator to shorten.
TEST_F(ProductDialogsFormsTest, AnIntroductionOverItsSizeIsRefusedAndKept) {
    struct Case {
        int length;
        const char* refusal;  // "" when stored
    };
    const std::string introSql = "SELECT PRODUCTINTRO FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000007'";
    // 1025 is one over the limit and is refused; 1024 is exactly at the limit and is stored.
    for (const Case& c : {Case{1025, "演出介绍最多1024个字，现有1025个字"}, Case{1024, ""}}) {
        SCOPED_TRACE(c.length);
        dialogs_.service->Clear();
        const std::string before = Row(introSql);
        ASSERT_TRUE(Products().Locate("PRODUCTCODE", Variant("P0000007")));
        const QString text = Repeated("介", c.length);
        // Read inside the handler, because the form may be closed once it returns.
        bool openAfterOk = false;
        QString keptText;
        OnNextDialog<TUIProductIntroShow>([&](TUIProductIntroShow& f) {
            f.memIntro->selectAll();
            f.memIntro->insertPlainText(text);
            Click(f.btnOK);
            openAfterOk = f.isVisible();
            keptText = f.memIntro->toPlainText();
            // Closed only if the refusal left the form open.
            if (openAfterOk) Click(f.btnClose);
        });
        module_.Execute(TProductAction::actProductIntro);
        const std::string stored = Row(introSql);
        // A non-empty refusal means the text must be refused and kept.
        if (*c.refusal) {
            ASSERT_EQ(dialogs_.service->Records().size(), 1u);
            EXPECT_EQ(dialogs_.service->Last().text, c.refusal);
            EXPECT_TRUE(openAfterOk);
            EXPECT_EQ(keptText, text);
            EXPECT_EQ(stored, before);
        } else {
            EXPECT_TRUE(dialogs_.service->Empty()) << dialogs_.service->Last().text;
            EXPECT_FALSE(openAfterOk);
            EXPECT_EQ(QString::fromStdString(stored), text);
        }
    }
}

// A paste into a line edit of the property form that goes past the field's
// limit is told at once, naming the field and its limit, and takes nothing;
// one that fits is taken whole.
TEST_F(ProductDialogsFormsTest, APasteOverALineEditsLimitIsToldAndTakesNothing) {
    struct Case {
        const char* edit;
        const char* field;
        int limit;
        const char* told;
    };
    const Case cases[] = {
        {"edtCName", "CNAME", 64, "名称(中文)最多64个字，现有65个字"},
        {"edtEName", "ENAME", 128, "(英文)最多128个字，现有129个字"},
        {"edtFootage", "FOOTAGE", 32, "片长最多32个字，现有33个字"},
        {"edtEntrepreneur", "ENTREPRENEUR", 64, "主办单位最多64个字，现有65个字"},
        {"edtUndertaker", "UNDERTAKER", 64, "承办单位最多64个字，现有65个字"},
        {"edtChineseUrl", "CHINESEURL", 256, "演出介绍(中文)网址最多256个字，现有257个字"},
        {"edtEnglishUrl", "ENGLISHURL", 256, "演出介绍(英文)网址最多256个字，现有257个字"},
    };
    ASSERT_TRUE(Products().Locate("PRODUCTCODE", Variant("P0000007")));
    OnNextDialog<TUIProductPropShow>([&](TUIProductPropShow& f) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.edit);
            auto* edit = f.findChild<QLineEdit*>(c.edit);
            ASSERT_NE(edit, nullptr);
            const QString before = edit->text();
            // One over the limit first, so the refused paste is checked against the edit's
            // original text; the length at the limit follows.
            for (int length : {c.limit + 1, c.limit}) {
                dialogs_.service->Clear();
                const QString text = Repeated("字", length);
                // The text goes through the clipboard and Ctrl+V, the way an operator pastes.
                QApplication::clipboard()->setText(text);
                edit->setFocus();
                // Selecting all makes the paste replace the text, so its length is the paste's
                // own.
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                if (length > c.limit) {
                    ASSERT_EQ(dialogs_.service->Records().size(), 1u);
                    EXPECT_EQ(dialogs_.service->Last().text, c.told);
                    EXPECT_EQ(edit->text(), before);
                    // The bound field keeps the old value too: the refused paste reached neither
                    // the edit nor the list.
                    EXPECT_EQ(QString::fromStdString(Products().FieldByName(c.field).AsString()), before);
                } else {
                    EXPECT_TRUE(dialogs_.service->Empty()) << dialogs_.service->Last().text;
                    EXPECT_EQ(edit->text(), text);
                    // A paste that fits is taken whole, by both the edit and the field.
                    EXPECT_EQ(QString::fromStdString(Products().FieldByName(c.field).AsString()), text);
                }
            }
        }
        // Typed past the limit: the one key too many is told too.
        dialogs_.service->Clear();
        f.edtCName->setFocus();
        // Moves the cursor to the end without selecting. edtCName now holds 64 characters, so
        // typing "x" would make 65.
        f.edtCName->end(false);
        QTest::keyClicks(f.edtCName, "x");
        ASSERT_EQ(dialogs_.service->Records().size(), 1u);
        EXPECT_EQ(dialogs_.service->Last().text, "名称(中文)最多64个字，现有65个字");
        // The extra key was not taken; the 64 characters stay.
        EXPECT_EQ(f.edtCName->text(), Repeated("字", 64));
        Click(f.btnClose);
    });
    // Opens the form for editing, which runs the handler above.
    module_.Execute(TProductAction::actModifiy);
}

}  // namespace
}  // namespace qor
