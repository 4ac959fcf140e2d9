// The 演出管理 screen offscreen on the demo theatre: every button and menu
// entry clicked as the operator clicks it, the search panel, the first
// sort, the control-centre toggle, closing; and its picture.

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFocusEvent>
#include <QHeaderView>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QAction>
#include <QToolButton>

#include "Clock.h"
#include "DialogsQtSupport.h"
#include "ProductTestSupport.h"
#include "QORDBGridEx.h"
#include "QORDBLookupListBoxEdit.h"
#include "QtTestApp.h"
#include "UICopyProductShow.h"
#include "UIMapSectionShow.h"
#include "UIProductPropShow.h"
#include "UIProductShow.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::IDYES;
using platform::Variant;
using testing::Choose;
using testing::Click;
using testing::OnNextDialog;

// Each test starts with a fresh copy of the demo database in demo_, and every dialog goes to rec_
// instead of the screen. form_ is a QPointer, so it turns null once the form is deleted, whether
// by 关闭 or by the test.
class UIProductShowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }

    // Logs the user in through the demo server and gives the resulting context to a new form. The
    // form is sized to 1366 x 768 and shown, and pending events are processed so its first query
    // has filled the grid before the test reads it. A failed ASSERT here ends only Show, not the
    // calling test.
    void Show(const std::string& user) {
        form_ = new TUIProductShow();
        form_->SnapIn().SetContext(demo_.ContextOf(user));
        form_->resize(1366, 768);
        form_->show();
        QApplication::processEvents();
        ASSERT_NE(form_->Grid(), nullptr);
    }
    // If 关闭 already freed the form, form_ is null here and deleting null does nothing.
    void TearDown() override { delete form_.data(); }

    // A missing button adds a non-fatal failure and comes back as null.
    QToolButton* Button(const char* name) {
        auto* b = form_->findChild<QToolButton*>(name);
        if (!b) ADD_FAILURE() << "no button " << name;
        return b;
    }
    // The product codes in the grid's order.
    std::vector<std::string> GridCodes() { return testing::ShownCodes(form_->Module().cdsProduct); }
    // Locate only moves the dataset's cursor. UpdateActions then recomputes every action's enabled
    // state and tooltip for the new current row, which the tests read straight after.
    void GoTo(const std::string& code) {
        ASSERT_TRUE(form_->Module().cdsProduct.Locate("PRODUCTCODE", Variant(code))) << code;
        form_->UpdateActions();
    }

    // Declared first, so the database and server outlive the dialog-service scope and the rec_
    // pointer when members are destroyed.
    testing::ProductDemo demo_;
    std::shared_ptr<platform::RecordingDialogService> rec_ = std::make_shared<platform::RecordingDialogService>();
    // Installs rec_ as the process's dialog service for as long as the fixture lives. It relies on
    // rec_ being declared, and so initialised, before it.
    platform::ScopedDialogService scoped_{rec_};
    // Becomes null when the form is deleted, which lets tests check that 关闭 freed it.
    QPointer<TUIProductShow> form_;
};

TEST_F(UIProductShowTest, TheFirstListIsTheOperatorsLatestPerformanceFirstWithTheArrowOnItsTime) {
    Show("zhangw");
    EXPECT_TRUE(rec_->Empty()) << rec_->Last().text;
    // zhangw's four performances come newest first. This is because the first list sorts
    // descending on HAPPENTIME, as the next two checks show.
    EXPECT_EQ(GridCodes(), (std::vector<std::string>{"P0000104", "P0000103", "P0000102", "P0000101"}));
    EXPECT_EQ(form_->Grid()->SortedColumn(), form_->Grid()->FindItemField("HAPPENTIME"));
    EXPECT_EQ(platform::GridSortState(), platform::gsDesc);
    // The module's current product follows the grid's first row.
    EXPECT_EQ(form_->Module().GetProductCode(), "P0000104");
    EXPECT_FALSE(form_->cbPlace()->isVisible()) << "the plain place drop-down stays hidden";
    // Collects every column header of the grid in model order.
    const QStringList titles = [&] {
        QStringList t;
        for (int c = 0; c < form_->Grid()->model()->columnCount(); ++c)
            t << form_->Grid()->model()->headerData(c, Qt::Horizontal).toString();
        return t;
    }();
    EXPECT_EQ(titles.join(","), QString::fromUtf8("名称(中文),上演剧场,上演时间,演出状态,创 建 人,审 核 人,发布人,"
                                                  "所属票务中心,剧场所属组,CHILDCODE"));
    // Column 4 is the creator, shown as code and name joined by "|".
    EXPECT_EQ(form_->Grid()->model()->data(form_->Grid()->model()->index(0, 4)).toString(),
              QString::fromUtf8("wangjg|王建国"));
    // The auditor column is expected to read exactly like the creator column, even though the
    // stored audit user carries trailing padding.
    EXPECT_EQ(form_->Grid()->model()->data(form_->Grid()->model()->index(0, 5)).toString(),
              QString::fromUtf8("wangjg|王建国"))
        << "checked by \"wangjg  \" in a fixed-width column";
}

TEST_F(UIProductShowTest, TheSearchPanelQueriesAndResetRestoresItsDefaultsWithoutAQuery) {
    // Pins the program's clock to the moment the test starts, so date defaults taken from it
    // cannot drift while the test runs.
    ScopedClock clock(Now());
    Show("wangjg");
    // A name fragment alone finds the two 雷雨 performances.
    form_->edProductName()->setText(QString::fromUtf8("雷雨"));
    form_->btnRetrieve()->click();
    EXPECT_EQ(GridCodes(), (std::vector<std::string>{"P0000004", "P0000005"}));

    // A venue chosen in the list-box edit.
    form_->edProductName()->clear();
    // The list-box edit resolves a typed venue name only on Return. This puts the venue's code,
    // TY001, into the search dataset that Retrieve reads.
    form_->edPlace()->setFocus();
    form_->edPlace()->setText(QString::fromUtf8("东方体育馆"));
    QTest::keyClick(form_->edPlace(), Qt::Key_Return);
    EXPECT_EQ(form_->Module().cdsSearch.FieldByName("PlaceCODE").AsString(), "TY001");
    form_->btnRetrieve()->click();
    EXPECT_EQ(GridCodes(), (std::vector<std::string>{"P0000009"}));

    // Status and end date are moved away from their defaults, so the reset below has something to
    // restore.
    form_->cbStatus()->setCurrentIndex(form_->cbStatus()->findData("5"));
    form_->deEndTime()->setDate(QDate::currentDate().addDays(3));
    form_->btnReset()->click();
    EXPECT_EQ(form_->edPlace()->text(), "");
    EXPECT_EQ(form_->cbStatus()->currentData().toString(), "");
    EXPECT_EQ(form_->deBeginTime()->date(), QDate::currentDate());
    EXPECT_EQ(form_->deEndTime()->date(), QDate::currentDate().addDays(kDefaultQueryDays));
    EXPECT_EQ(form_->Module().cdsSearch.FieldByName("PlaceCODE").AsString(), "");
    // The grid still holds the last query's single row, which shows that Reset only restores the
    // panel.
    EXPECT_EQ(GridCodes(), (std::vector<std::string>{"P0000009"})) << "reset runs no query";

    // The product class "0004" under the restored defaults brings back five performances.
    form_->cbProductClass()->setCurrentIndex(form_->cbProductClass()->findData("0004"));
    form_->btnRetrieve()->click();
    EXPECT_EQ(GridCodes(), (std::vector<std::string>{"P0000004", "P0000005", "P0000103", "P0000105", "P0000106"}));

    // An end before the start is refused with its prompt.
    form_->deEndTime()->setDate(QDate::currentDate().addDays(-1));
    // An end of yesterday lies before a start of today, so Retrieve records the prompt and runs no
    // query.
    form_->btnRetrieve()->click();
    EXPECT_EQ(rec_->Last(), (DialogRecord{DialogKind::Prompt, "开始时间必须小于结束时间！", "操作提示"}));
}

// A greyed button says what it lacks; enabled again, it shows its own tooltip.
TEST_F(UIProductShowTest, GreyedActionsSayWhatTheyNeed) {
    Show("zhangw");
    // The tooltip for actions refused because of a performance's status is built from the status
    // name at index 1.
    const QString status1 = QString::fromUtf8("演出状态为“") + QString::fromUtf8(platform::_ProductStatusNameArry[1]) +
                            QString::fromUtf8("”时不可用");
    // Each row checks one action on one product. The last row returns to P0000101, to show that a
    // tooltip swapped out while greyed comes back once the action is enabled again.
    const struct {
        const char* product;
        const char* action;
        bool enabled;
        QString tip;
    } cases[] = {
        {"P0000101", "actModifiy", true, QString::fromUtf8("编辑")},
        {"P0000101", "actAudit", false, status1},
        {"P0000101", "actCopy", false, status1},
        {"P0000103", "actModifiy", false, QString::fromUtf8("只有演出的创建人可以使用")},
        {"P0000103", "actIssue", false, QString::fromUtf8("需要演出发布人的权限")},
        {"P0000103", "actCopy", true, QString::fromUtf8("复制")},
        {"P0000101", "actModifiy", true, QString::fromUtf8("编辑")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + c.action);
        GoTo(c.product);
        QAction* action = form_->findChild<QAction*>(c.action);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->isEnabled(), c.enabled);
        EXPECT_EQ(action->toolTip(), c.tip);
    }
    // The tool button shows its action's tooltip.
    GoTo("P0000103");
    // The tool button copies its action's enabled state and greyed tooltip.
    EXPECT_FALSE(Button("tbnModify")->isEnabled());
    EXPECT_EQ(Button("tbnModify")->toolTip(), QString::fromUtf8("只有演出的创建人可以使用"));

    // An empty list: the row actions ask for a row.
    form_->Module().cdsProduct.EmptyDataSet();
    form_->UpdateActions();
    EXPECT_EQ(Button("tbnExport")->toolTip(), QString::fromUtf8("请先查询出要导出的演出"));
    EXPECT_EQ(Button("tbnDel")->toolTip(), QString::fromUtf8("请先查询并选择一场演出"));
}

TEST_F(UIProductShowTest, TheControlCentreToggleShowsAndHidesItsPanel) {
    Show("wangjg");
    // The panel starts visible, and each click of the toggle flips it.
    EXPECT_TRUE(form_->pnlCtlCenter()->isVisible());
    form_->tbnCtlCenter()->click();
    EXPECT_FALSE(form_->pnlCtlCenter()->isVisible());
    form_->tbnCtlCenter()->click();
    EXPECT_TRUE(form_->pnlCtlCenter()->isVisible());
}

TEST_F(UIProductShowTest, EveryButtonRunsItsAction) {
    Show("zhangw");
    GoTo("P0000101");
    // The prompt that functions outside the system record, with caption 提示.
    const DialogRecord notProvided{DialogKind::Prompt, platform::kFunctionNotProvidedText, "提示"};
    // The package's dialogs open modal: the title of the one a click opens, which is then closed.
    auto titleOpened = [](const std::function<void()>& click) {
        QString title;
        QTimer::singleShot(0, [&title] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                title = dialog->windowTitle();
                dialog->close();
            }
        });
        click();
        QApplication::processEvents();
        return title.toStdString();
    };
    const std::pair<const char*, const char*> buttons[] = {
        {"tbnAdd", "新建演出计划"}, {"tbnModify", "编辑演出计划"}, {"tbnLookup", "查看演出计划"},
        {"tbnExport", "导出数据字段选择"}};
    // Each of these buttons must open its dialog without recording any prompt.
    for (const auto& [name, title] : buttons) {
        SCOPED_TRACE(name);
        rec_->Clear();
        EXPECT_EQ(titleOpened([&] { Button(name)->click(); }), title);
        EXPECT_TRUE(rec_->Empty());
    }
    for (TProductAction a : {TProductAction::actCopy, TProductAction::actProductIntro}) {
        // Earlier dialogs may have moved the cursor, so each pass first goes back to P0000103, the
        // row on which both actions are enabled.
        GoTo("P0000103");
        SCOPED_TRACE(ProductActionInfo(a).name);
        rec_->Clear();
        // From the drop-down menus of 新建 and 查看.
        QMenu* menu = Button(a == TProductAction::actCopy ? "tbnAdd" : "tbnLookup")->menu();
        ASSERT_TRUE(menu->actions().contains(form_->Action(a)));
        // The titles are UTF-8, where each of these characters takes 3 bytes. The first 12 bytes
        // are therefore the first four characters, and whatever the title adds after them is
        // ignored.
        EXPECT_EQ(titleOpened([&] { form_->Action(a)->trigger(); }).substr(0, 12),
                  a == TProductAction::actCopy ? "复制演出" : "演出介绍");
        EXPECT_TRUE(rec_->Empty());
    }
    EXPECT_FALSE(Button("tbnSubsidy")->isVisible()) << "only the subsidy group sees it";

    Button("tbnHelp")->click();
    EXPECT_EQ(rec_->Last(), (DialogRecord{DialogKind::Help, kProductHelpName, ""}));

    // 批量修改 tells and reads the list again.
    rec_->Clear();
    // Only the first record is checked, because the click may record more after its notice.
    Button("tbnBatchModify")->click();
    EXPECT_EQ(rec_->Records().front(), notProvided);

    // 提交审核 on the operator's draft, from the control-centre panel.
    GoTo("P0000101");
    // Answers the next confirmation with yes. Submitting then moves the row to status "2", and
    // submitting again is greyed.
    rec_->ScriptConfirm(IDYES);
    Button("tbnSubmitToAudit")->click();
    EXPECT_EQ(form_->Module().cdsProduct.FieldByName("STATUS").AsString(), "2");
    EXPECT_FALSE(form_->Action(TProductAction::actSubmitToAudit)->isEnabled());
    // The audit and issue steps that follow belong to other operators, so none of them is open to
    // zhangw.
    for (const char* name : {"tbnAudit", "tbnIssue", "tbnCancelProduct", "tbnAllowModify", "tbnOverModify"})
        EXPECT_FALSE(Button(name)->isEnabled()) << name << ": not zhangw's to take";

    // The control-centre functions lie outside the system.
    for (const char* name : {"tbnTicketTemplit", "tbnTicketPrice", "tbnTicketPartition", "tbnDivideReservePrivilege",
                             "tbnReserveTicket", "tbnReservePrivilege", "tbnPrivilegeShow", "tbnTicketFace",
                             "tbnMaxSaleTicketNum", "tbnSaleClassPrivilege", "tbnSaleClass", "tbnOrderTimeInfo",
                             "tbnStatistics"}) {
        SCOPED_TRACE(name);
        rec_->Clear();
        Button(name)->click();
        EXPECT_EQ(rec_->Records().front(), notProvided);
    }
    EXPECT_EQ(Button("tbnMaxSaleTicketNum")->toolTip(), QString::fromUtf8("设置代理点一次销售的最高票张数量"));

    // 座位编辑 on the submitted performance opens the seat-map editor, modal.
    GoTo("P0000101");
    ASSERT_TRUE(Button("tbnSeatEdit")->isEnabled());
    std::string opened;
    // Runs inside the editor's modal loop. It reads which product the editor opened and the first
    // two characters of the context it received, then rejects the editor so the click returns.
    QTimer::singleShot(0, [&] {
        if (auto* editor = UIMapSectionShow) {
            opened = editor->ProductCode() + "/" + editor->SnapIn().Context().substr(0, 2);
            editor->reject();
        }
    });
    Button("tbnSeatEdit")->click();
    EXPECT_EQ(opened, "P0000101/01");
    // Once the modal editor has ended, the global editor pointer is null again.
    EXPECT_EQ(UIMapSectionShow, nullptr);

    // 删除 asks, then deletes the draft (P0000101 went on; P0000102 is the other).
    GoTo("P0000102");
    ASSERT_TRUE(Button("tbnDel")->isEnabled());
    // The scripted yes answers the delete confirmation, whose text is checked below.
    rec_->ScriptConfirm(IDYES);
    Button("tbnDel")->click();
    EXPECT_EQ(rec_->Last().text, "您确定要删除这个演出计划吗？");
    EXPECT_FALSE(form_->Module().cdsProduct.Locate("PRODUCTCODE", Variant("P0000102")));

    // A title click sorts; 关闭 closes and frees the screen.
    QHeaderView* header = form_->Grid()->horizontalHeader();
    // Clicks 10 pixels into the first header section, at half the header's height.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    EXPECT_EQ(form_->Grid()->SortedColumn(), 0);
    Button("tbnClose")->click();
    // Close frees the form through a deferred delete. Delivering the posted DeferredDelete events
    // carries it out now, and the QPointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form_.isNull());
}

// The window system hands the focus back to the list, as it does when a
// dialog closes: a list without a current row then takes its first one.
void FocusBackTo(QWidget* list) {
    QFocusEvent focusIn(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(list, &focusIn);
    QApplication::processEvents();
}

// 新建 opens empty and stores a new performance whatever the tab did before,
// each sequence in a freshly opened tab, clicked as the operator clicks, and
// with the focus coming back to the list while the new row is typed.
TEST_F(UIProductShowTest, NewOpensEmptyAndStoresAfterEveryOtherMode) {
    // With the clock at 10:05:30 on 2026-12-16, the new form is expected to default to 19:30 that
    // day for the performance and to 10:05 for the start of sales, with the seconds dropped.
    ScopedClock clock(EncodeDateTime(2026, 12, 16, 10, 5, 30));
    // Registers a handler that closes the next property form as soon as it opens.
    auto closeProp = [] { OnNextDialog<TUIProductPropShow>([](TUIProductPropShow& f) { Click(f.btnClose); }); };
    // A case opens one dialog in a fresh tab, lets act close or save it, and then checks that 新建
    // still starts empty and stores.
    const struct Case {
        const char* name;
        const char* product;  // the row chosen first; empty: the list's first
        const char* button;   // a tool button, else the action of `action`
        TProductAction action;
        std::function<void()> act;  // acts on the dialog the click opens
    } cases[] = {
        {"新建 first", "", "", TProductAction::actAdd, nullptr},
        {"新建 closed", "", "tbnAdd", TProductAction::actAdd, closeProp},
        {"新建 typed and closed", "", "tbnAdd", TProductAction::actAdd,
         [] {
             // setText does not emit textEdited, because Qt emits it only for user edits. The
             // signal is sent by hand so the form treats the name as typed.
             OnNextDialog<TUIProductPropShow>([](TUIProductPropShow& f) {
                 f.edtCName->setText(QStringLiteral("未存的剧目"));
                 emit f.edtCName->textEdited(f.edtCName->text());
                 Click(f.btnClose);
             });
         }},
        {"查看 closed", "", "tbnLookup", TProductAction::actLookup, closeProp},
        {"查看 of another row closed", "P0000005", "tbnLookup", TProductAction::actLookup, closeProp},
        {"编辑 closed", "P0000007", "tbnModify", TProductAction::actModifiy, closeProp},
        {"复制 closed", "P0000001", "", TProductAction::actCopy,
         [] { OnNextDialog<TUICopyProductShow>([](TUICopyProductShow& f) { Click(f.btnExit); }); }},
        {"演出介绍 closed", "", "", TProductAction::actProductIntro,
         [] { OnNextDialog<TUIProductIntroShow>([](TUIProductIntroShow& f) { Click(f.btnClose); }); }},
        {"演出介绍 saved", "P0000007", "", TProductAction::actProductIntro,
         [] {
             // Appends " (2)" after the introduction's existing text and saves it with OK.
             OnNextDialog<TUIProductIntroShow>([](TUIProductIntroShow& f) {
                 f.memIntro->moveCursor(QTextCursor::End);
                 QTest::keyClicks(f.memIntro, " (2)");
                 Click(f.btnOK);
             });
         }},
    };
    // Numbering each new name makes it unique, so the SELECT by CNAME below finds only this case's
    // row.
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new form, and the previous one was deleted at the end of the last pass.
        Show("wangjg");
        rec_->Clear();
        const int rows = form_->Module().cdsProduct.RecordCount();
        // An empty product string leaves the first row current.
        if (*c.product) GoTo(c.product);
        // The handler must be registered before the click, because a modal dialog does not let the
        // click return until it is closed. The first case has no act and goes straight to 新建.
        if (c.act) {
            c.act();
            if (*c.button)
                Click(Button(c.button));
            else
                form_->Action(c.action)->trigger();
            QApplication::processEvents();
            EXPECT_TRUE(rec_->Empty()) << rec_->Last().text;
        }

        const QString name = QStringLiteral("新剧目") + QString::number(++made);
        // Runs while the new property form is modal. Focus is first handed back to the grid, as it
        // would be while the operator types, and the form must still show empty fields.
        OnNextDialog<TUIProductPropShow>([&](TUIProductPropShow& f) {
            FocusBackTo(form_->Grid());
            EXPECT_EQ(f.windowTitle(), QStringLiteral("新建演出计划"));
            EXPECT_EQ(f.edtCName->text(), QString());
            EXPECT_EQ(f.edtEName->text(), QString());
            EXPECT_EQ(f.edtFootage->text(), QString());
            EXPECT_EQ(f.edtOrderNo->text(), QString());
            EXPECT_EQ(f.cbxPlace->currentIndex(), -1);
            EXPECT_EQ(f.lstSponsor->count(), 0);
            EXPECT_EQ(f.edtHappenTime->dateTime(), QDateTime(QDate(2026, 12, 16), QTime(19, 30)));
            EXPECT_EQ(f.edtSaleBeginTime->dateTime(), QDateTime(QDate(2026, 12, 16), QTime(10, 5)));
            f.edtCName->setText(name);
            emit f.edtCName->textEdited(name);
            Choose(f.cbxProductClass, "0004");
            Choose(f.cbxPlace, "DF001");
            // Each of these drop-downs gets its last item.
            for (QComboBox* box : {f.cbxProductProperty, f.cbxEntrepreneurProperty, f.cbxSaleClass})
                Choose(box, box->itemData(box->count() - 1).toString());
            Click(f.btnOK);
        });
        Click(Button("tbnAdd"));
        QApplication::processEvents();
        EXPECT_TRUE(rec_->Empty()) << rec_->Last().text;
        // Reads the stored row straight through the server. It must show the creator, status 1 and
        // the defaulted performance time.
        EXPECT_EQ(demo_.Value(demo_.ContextOf("wangjg"),
                              "SELECT CREATEUSER || '|' || STATUS || '|' || HAPPENTIME FROM QOR_PRODUCT WHERE CNAME = '" +
                                  name.toStdString() + "'"),
                  "wangjg|1|2026-12-16 19:30:00");
        EXPECT_EQ(form_->Module().cdsProduct.RecordCount(), rows + 1);
        auto& list = form_->Module().cdsProduct;
        EXPECT_EQ(list.State(), platform::dsBrowse);
        // The grid shows the new performance as the current row, and follows a click again.
        EXPECT_EQ(list.FieldByName("CNAME").AsString(), name.toStdString());
        // The grid's row is 0-based and the dataset's RecNo is 1-based.
        EXPECT_EQ(form_->Grid()->currentIndex().row() + 1, list.RecNo());
        // Picks a row other than the new one. For example, if the new row is record 1, other is 1,
        // and clicking grid row 1 must make RecNo 2.
        const int other = list.RecNo() == 1 ? 1 : 0;
        QTest::mouseClick(form_->Grid()->viewport(), Qt::LeftButton, {},
                          form_->Grid()->visualRect(form_->Grid()->model()->index(other, 0)).center());
        EXPECT_EQ(list.RecNo(), other + 1);
        // Frees this pass's form before the next Show replaces form_.
        delete form_.data();
    }
}

// A greyed 设置 or 确定 of the property form says why, and says nothing once enabled.
TEST_F(UIProductShowTest, GreyedButtonsOfThePropertyFormSayWhy) {
    Show("wangjg");
    const struct {
        const char* button;
        const char* product;
        // An empty sponsorTip means 设置 is expected enabled, and an empty okTip means 确定 is
        // expected hidden.
        QString sponsorTip;  // empty: 设置 enabled
        QString okTip;       // empty: 确定 hidden
    } cases[] = {
        {"tbnAdd", "P0000007", QStringLiteral("新建的演出计划保存后，在“编辑”中设置指定主办单位"),
         QStringLiteral("请先填写新演出计划的内容")},
        {"tbnModify", "P0000007", QString(), QStringLiteral("尚未修改任何内容")},
        {"tbnLookup", "P0000007", QStringLiteral("查看时不能修改指定主办单位"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        GoTo(c.product);
        OnNextDialog<TUIProductPropShow>([&](TUIProductPropShow& f) {
            // 设置 is greyed exactly when a reason is expected, and that reason is its tooltip.
            EXPECT_EQ(f.btnSponsor->isEnabled(), c.sponsorTip.isEmpty());
            EXPECT_EQ(f.btnSponsor->toolTip(), c.sponsorTip);
            EXPECT_EQ(f.btnOK->isVisible(), !c.okTip.isEmpty());
            // 查看 hides 确定. For 新建 and 编辑 it is shown greyed until something is typed.
            if (f.btnOK->isVisible()) {
                EXPECT_FALSE(f.btnOK->isEnabled());
                EXPECT_EQ(f.btnOK->toolTip(), c.okTip);
                if (std::string(c.button) == "tbnAdd") testing::Snapshot(f, "product-prop-new-greyed");
                // Something typed: 确定 is offered and its tooltip goes.
                QTest::keyClicks(f.edtFootage, "90");
                EXPECT_TRUE(f.btnOK->isEnabled());
                EXPECT_EQ(f.btnOK->toolTip(), QString());
            }
            Click(f.btnClose);
        });
        Click(Button(c.button));
        QApplication::processEvents();
        EXPECT_TRUE(rec_->Empty()) << rec_->Last().text;
    }
}

}  // namespace
}  // namespace qor
