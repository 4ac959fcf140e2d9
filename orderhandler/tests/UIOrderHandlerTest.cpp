// The order-handling screen offscreen on a fresh demo database: what it shows
// when shown, its range drop-downs, the searches with their refusals and
// warnings, the result list, the enable rules and every action pressed
// through Qt. Message boxes go to the recording dialog service; the dialogs
// of the other order-handling screens to a recorder of their own.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CADBPipe.h"
#include "CardImage.h"
#include "Clock.h"
#include "CoreMemberSys_ZKQ.h"
#include "IniFile.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerTestSupport.h"
#include "OrderTitleInfo.h"
#include "QtTestApp.h"
#include "RawReceipt.h"
#include "RawSpooler.h"
#include "RecordingDialogService.h"
#include "ShippingList.h"
#include "SpoolFolder.h"
#include "TestFiles.h"
#include "TextCodec.h"
#include "QORTicketFace.h"
#include "SaleTicketCoreImpl.h"
#include "UIOrderHandler.h"
#include "UIOrderHandlerSetting.h"
#include "UIOrderHandlerTitleSetting.h"
#include "ValueConvert.h"
#include "OrderHandlerDialogs.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::RecordingDialogService;
using platform::ScopedDialogService;
using testing::FakeSaleTicketCore;
using testing::ModalHand;
using testing::OrderHandlerDemo;
using testing::RecordingOrderDialogs;
using testing::ScopedSaleTicketCore;

// Builds a QString from a UTF-8 literal, which is how the expected Chinese texts in these tests
// are written.
QString Q(const char* s) { return QString::fromUtf8(s); }

// Reads the form's result records rather than the tree rows and sorts the codes, so comparisons
// hold whatever order the list is sorted in.
std::vector<std::string> ListedCodes(const TUIOrderHandler& form) {
    std::vector<std::string> codes;
    for (int i = 0; i < form.Results().Count(); ++i) codes.push_back(form.Results()[i].OrderCode);
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Returns the first column of each tree row in display order. That column holds the order code
// only while the code column is shown first; the sorting test depends on this display order.
std::vector<std::string> RowCodes(const TUIOrderHandler& form) {
    std::vector<std::string> codes;
    for (int i = 0; i < form.lvOrderList->topLevelItemCount(); ++i)
        codes.push_back(form.lvOrderList->topLevelItem(i)->text(0).toStdString());
    return codes;
}

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// Members are built in declaration order. The demo database, server and program folder therefore
// exist before the dialog service and the order-dialog recorder, and they are destroyed after
// them.
class UIOrderHandlerTest : public ::testing::Test {
public:
    // One QApplication serves every test of the suite.
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    // Routes the form's order-handling dialogs to dialogs_ for every test; tests that need the
    // package's own dialogs replace or clear this hook themselves.
    void SetUp() override { SetOrderHandlerDialogs(dialogs_); }
    void TearDown() override {
        // The form goes first, while the order dialogs it was given and the demo's server are
        // still installed. Only then is the dialog hook cleared and FinalizeOrderHandler called.
        form_.reset();
        SetOrderHandlerDialogs(nullptr);
        FinalizeOrderHandler();
    }

    // The form as the snap-in shows it to the operator.
    TUIOrderHandler& Open(const std::string& user) {
        // Replacing form_ destroys any form an earlier Open created, so the reference returned by
        // a previous call must not be used afterwards.
        form_ = std::make_unique<TUIOrderHandler>();
        // The context is set before show, because what show fills in, such as the source
        // drop-down, follows the operator's privileges.
        form_->SnapIn().SetContext(demo_.ContextOf(user));
        form_->resize(1366, 720);
        form_->show();
        // Lets the work queued by show run; UpdateActions then applies the enable rules at once
        // instead of waiting for idle time.
        QApplication::processEvents();
        form_->UpdateActions();
        return *form_;
    }
    // Written into the demo's program folder. The form reads the creation window from it when
    // shown and again when a range kind is switched back to 自定义.
    void WriteConfig(const std::string& text) {
        platform::testing::WriteBytes(demo_.ProgramFile("CONFIGURE.CONF"), text);
    }
    // The tests' orders and a detailed search over their performance at any time.
    TUIOrderHandler& OpenWithTestOrders(const std::string& user) {
        // The test orders are created two hours before now, which the default creation window
        // (yesterday 00:00 to today 00:00) can miss, hence the unlimited window. The performance
        // is chosen first because an unlimited window without a performance is refused.
        demo_.AddTestOrders();
        TUIOrderHandler& form = Open(user);
        dialogs_->Choice = TOrderProductChoice{{testing::kTestProduct}, "话剧《雷雨》（日场）"};
        form.btnSearchProduct->click();
        SetUnlimited(form.rgCreateTime);
        return form;
    }
    // Index 1 is 无限制, which disables the range's pickers; index 0 is 自定义.
    void SetUnlimited(TUIOrderHandler::TRange& range) { range.kind->setCurrentIndex(1); }
    void ChooseSource(TUIOrderHandler& form, const char* code) {
        const int index = form.cbOrderFrom->findData(Q(code));
        // An ASSERT in a void helper ends only the helper; the test goes on with the previous
        // choice.
        ASSERT_GE(index, 0) << code;
        form.cbOrderFrom->setCurrentIndex(index);
    }
    void ChooseStatus(TUIOrderHandler& form, const char* code) {
        const int index = form.cbOrderStatus->findData(Q(code));
        ASSERT_GE(index, 0) << code;
        form.cbOrderStatus->setCurrentIndex(index);
    }
    // ADD_FAILURE records the missing row but lets the test continue.
    void Select(TUIOrderHandler& form, const std::string& orderCode) {
        for (int i = 0; i < form.lvOrderList->topLevelItemCount(); ++i)
            if (form.lvOrderList->topLevelItem(i)->text(0).toStdString() == orderCode) {
                form.lvOrderList->setCurrentItem(form.lvOrderList->topLevelItem(i));
                form.UpdateActions();
                return;
            }
        ADD_FAILURE() << orderCode << " is not listed";
    }
    // The precise tab with the code typed and "查询订单" pressed.
    void SearchCode(TUIOrderHandler& form, const std::string& code) {
        // The password is cleared because a code and a password together are refused with a
        // warning.
        form.pcSearch->setCurrentIndex(1);
        form.edOrderPassword->clear();
        form.edOrderCode->setText(QString::fromStdString(code));
        form.UpdateActions();
        form.actSearchOrder->trigger();
        QApplication::processEvents();  // the enable rules run when idle
    }

    // The first value of a read through the pipe, as wangjg ("" for none).
    std::string Text(const std::string& sql, const std::vector<platform::Variant>& params) {
        // Logs in again on each call. VariantToText renders numbers as text, which callers such as
        // the receivables read parse back with std::stod.
        const platform::DataPacket p = platform::TCADBPipe().GetData(demo_.ContextOf("wangjg"), sql, params);
        return p.rows.empty() ? std::string() : platform::VariantToText(p.rows[0].values[0]);
    }

    OrderHandlerDemo demo_;
    std::shared_ptr<RecordingDialogService> rec_ = std::make_shared<RecordingDialogService>();
    // Declared after rec_, so the recording service exists before it is installed for the
    // fixture's lifetime.
    ScopedDialogService scoped_{rec_};
    std::shared_ptr<RecordingOrderDialogs> dialogs_ = std::make_shared<RecordingOrderDialogs>();
    std::unique_ptr<TUIOrderHandler> form_;
};

TEST_F(UIOrderHandlerTest, ShowFillsTheDropDownsAndPresetsTheWindows) {
    // Now is fixed at 14:25 on 10 March 2026, so the preset window runs from 9 March to 10 March.
    const ScopedClock clock(EncodeDateTime(2026, 3, 10, 14, 25, 0));
    TUIOrderHandler& form = Open("wangjg");
    EXPECT_EQ(form.windowTitle(), Q("订单处理"));
    EXPECT_EQ(form.pcSearch->tabText(0), Q("订单详细查询"));
    EXPECT_EQ(form.pcSearch->tabText(1), Q("订单精确查询"));
    EXPECT_EQ(Items(form.cbOrderFrom), QStringList({Q("呼叫中心订单"), Q("网上订单")}));
    EXPECT_EQ(form.cbOrderFrom->currentIndex(), 0);
    EXPECT_EQ(Items(form.cbOrderStatus), QStringList({Q("未处理"), Q("已提票"), Q("已取消"), Q("已支付")}));
    EXPECT_EQ(form.cbOrderStatus->currentIndex(), 0);
    // Customer type and certificate type each start on an empty entry ahead of the real choices.
    for (QComboBox* box : {form.cbCustomerType, form.cbCertificateType}) {
        EXPECT_GT(box->count(), 1);
        EXPECT_EQ(box->itemText(0), QString());
        EXPECT_EQ(box->currentIndex(), 0);
    }
    // No CONFIGURE.CONF: yesterday 00:00:00 to today 00:00:00.
    EXPECT_EQ(form.rgCreateTime.kind->currentText(), Q("自定义"));
    EXPECT_TRUE(form.rgCreateTime.fromDate->isEnabled());
    EXPECT_EQ(form.rgCreateTime.fromDate->date(), QDate(2026, 3, 9));
    EXPECT_EQ(form.rgCreateTime.fromTime->time(), QTime(0, 0, 0));
    EXPECT_EQ(form.rgCreateTime.toDate->date(), QDate(2026, 3, 10));
    EXPECT_EQ(form.rgCreateTime.toTime->time(), QTime(0, 0, 0));
    // Handling time and expiry date: no limit, pickers off with the placeholders.
    for (TUIOrderHandler::TRange* r : {&form.rgHandlerTime, &form.rgExpiryDate}) {
        EXPECT_EQ(r->kind->currentText(), Q("无限制"));
        for (QDateEdit* d : {r->fromDate, r->toDate}) {
            EXPECT_FALSE(d->isEnabled());
            EXPECT_EQ(d->text(), Q("0000-00-00"));
        }
    }
    EXPECT_EQ(form.rgHandlerTime.fromTime->text(), Q("00:00:00"));
    EXPECT_TRUE(form.rgExpiryDate.kind->isEnabled()) << "the demo's ORDER_VALID_DAY is \"Y\"";
    EXPECT_EQ(form.lblResult->text(), Q("查询结果："));
    EXPECT_EQ(form.edOrderPassword->echoMode(), QLineEdit::Password);
    // One tree column per order title, with the order code first.
    EXPECT_EQ(form.lvOrderList->columnCount(), kOrderTitleCount);
    EXPECT_EQ(form.lvOrderList->headerItem()->text(0), Q("订单编号"));
    EXPECT_EQ(form.lvOrderList->columnWidth(25), 200);
    EXPECT_EQ(SPOrderHandler, &form.Privileges());
    EXPECT_EQ(_QORContext().LoginUserCode(), "wangjg") << "the member system works for the same operator";
    EXPECT_EQ(form.MemberConnectMode(), _MemberConnectJexByDB_ZKQ);
    // Nothing in the demo configures the shipping-list poster, so all five fields come back empty.
    EXPECT_EQ(form.GetShippingListReportPosterInfo(), (std::array<std::string, 5>{"", "", "", "", ""}));
    EXPECT_TRUE(dialogs_->Calls.empty()) << "a defined window opens no performance search";
    EXPECT_TRUE(rec_->Empty()) << rec_->Last().text;
}

TEST_F(UIOrderHandlerTest, WithoutTheExpirySwitchTheExpiryRangeCannotBeUsed) {
    // Switched off before Open because the form reads the switch when shown; the handling-time
    // range stays usable.
    demo_.Exec("UPDATE QOR_SYSINFO_SHOW SET ISVALID = 'N' WHERE CUSTOMMODULE = 'ORDER_VALID_DAY'");
    TUIOrderHandler& form = Open("wangjg");
    EXPECT_FALSE(form.rgExpiryDate.label->isEnabled());
    EXPECT_FALSE(form.rgExpiryDate.kind->isEnabled());
    EXPECT_EQ(form.rgExpiryDate.kind->currentText(), Q("无限制"));
    EXPECT_FALSE(form.rgExpiryDate.fromDate->isEnabled());
    EXPECT_TRUE(form.rgHandlerTime.kind->isEnabled());
}

TEST_F(UIOrderHandlerTest, AnUndefinedCreationWindowOpensThePerformanceSearchAtOnce) {
    // Both ends NoDefine leave the creation window undefined, so show asks for a performance at
    // once and gets the Choice set just below.
    WriteConfig("[OrderTimePeriodInOrderHandler]\nBeginOrderTimeKind=NoDefine\nBeginOrderDates=\nBeginOrderTime=\n"
                "EndOrderTimeKind=NoDefine\nEndOrderDates=\nEndOrderTime=\n");
    dialogs_->Choice = TOrderProductChoice{{"P0000001", "P0000002"}, "歌剧《茶花女》,芭蕾舞剧《天鹅湖》"};
    TUIOrderHandler& form = Open("wangjg");
    EXPECT_EQ(dialogs_->Calls, std::vector<std::string>{"SearchProducts"});
    EXPECT_EQ(form.rgCreateTime.kind->currentText(), Q("无限制"));
    EXPECT_FALSE(form.rgCreateTime.fromDate->isEnabled());
    EXPECT_EQ(form.edProductNames->text(), Q("歌剧《茶花女》,芭蕾舞剧《天鹅湖》"));
    EXPECT_EQ(form.ChosenProducts(), (std::vector<std::string>{"P0000001", "P0000002"}));
    EXPECT_TRUE(form.btnResetProduct->isEnabled());
    // UpdateActions runs the enable rules now; otherwise they run only when idle.
    form.btnResetProduct->click();
    form.UpdateActions();
    EXPECT_TRUE(form.ChosenProducts().empty());
    EXPECT_TRUE(form.edProductNames->text().isEmpty());
    EXPECT_FALSE(form.btnResetProduct->isEnabled());
    // A cancelled performance search keeps what was chosen before.
    dialogs_->Choice = TOrderProductChoice{{"P0000003"}, "音乐会"};
    // The first click chooses P0000003. The second, with Choice empty, plays a cancelled search
    // and must leave that choice in place.
    form.btnSearchProduct->click();
    dialogs_->Choice.reset();
    form.btnSearchProduct->click();
    EXPECT_EQ(form.ChosenProducts(), std::vector<std::string>{"P0000003"});
    // Shown again, the form drops the choice with its names, and asks anew.
    dialogs_->Calls.clear();
    // Hiding and showing runs the show handling again; Calls was cleared so the new search is seen
    // on its own.
    form.hide();
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(form.ChosenProducts().empty());
    EXPECT_TRUE(form.edProductNames->text().isEmpty());
    EXPECT_EQ(dialogs_->Calls, std::vector<std::string>{"SearchProducts"});
}

TEST_F(UIOrderHandlerTest, ChoosingARangeKindSetsItsPickers) {
    // Now is fixed at 14:25 on 10 March 2026 for the expected pickers.
    const ScopedClock clock(EncodeDateTime(2026, 3, 10, 14, 25, 0));
    TUIOrderHandler& form = Open("wangjg");
    struct Case {
        TUIOrderHandler::TRange* range;
        QDate from, to;
        QTime fromTime, toTime;
    } cases[] = {
        // From the settings' window.
        {&form.rgCreateTime, QDate(2026, 3, 9), QDate(2026, 3, 10), QTime(0, 0), QTime(0, 0)},
        // Yesterday now to today now.
        {&form.rgHandlerTime, QDate(2026, 3, 9), QDate(2026, 3, 10), QTime(14, 25), QTime(14, 25)},
        {&form.rgExpiryDate, QDate(2026, 3, 9), QDate(2026, 3, 10), QTime(), QTime()},
    };
    // Switching to 无限制 and back to 自定义 makes the form fill the pickers anew for each range.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range->label->text().toStdString());
        c.range->kind->setCurrentIndex(1);
        EXPECT_FALSE(c.range->fromDate->isEnabled());
        EXPECT_EQ(c.range->toDate->text(), Q("0000-00-00"));
        c.range->kind->setCurrentIndex(0);
        EXPECT_TRUE(c.range->fromDate->isEnabled());
        EXPECT_TRUE(c.range->toDate->isEnabled());
        EXPECT_EQ(c.range->fromDate->date(), c.from);
        EXPECT_EQ(c.range->toDate->date(), c.to);
        // The expiry range has no time pickers, so only ranges that have them are checked for
        // times.
        if (c.range->fromTime) {
            EXPECT_TRUE(c.range->fromTime->isEnabled());
            EXPECT_EQ(c.range->fromTime->time(), c.fromTime);
            EXPECT_EQ(c.range->toTime->time(), c.toTime);
        }
    }
    // With the settings' window undefined, 自定义 runs from yesterday now to today now.
    WriteConfig("[OrderTimePeriodInOrderHandler]\nBeginOrderTimeKind=NoDefine\nEndOrderTimeKind=NoDefine\n");
    // The configuration was written after the form opened; the switch back to 自定义 reads it again,
    // so the window becomes 9 March 14:25 to 10 March 14:25.
    form.rgCreateTime.kind->setCurrentIndex(1);
    form.rgCreateTime.kind->setCurrentIndex(0);
    EXPECT_EQ(form.rgCreateTime.fromDate->date(), QDate(2026, 3, 9));
    EXPECT_EQ(form.rgCreateTime.fromTime->time(), QTime(14, 25));
    EXPECT_EQ(form.rgCreateTime.toDate->date(), QDate(2026, 3, 10));
}

TEST_F(UIOrderHandlerTest, OnlyTheArrowKeysMoveTheSourceAndStatusDropDowns) {
    TUIOrderHandler& form = Open("wangjg");
    // End, PageDown and the typed characters, two of which begin later entries, must leave each
    // box on its first entry; only Down and Up move it, one entry at a time.
    for (QComboBox* box : {form.cbOrderFrom, form.cbOrderStatus}) {
        box->setFocus();
        box->setCurrentIndex(0);
        QTest::keyClick(box, Qt::Key_End);
        for (const QChar c : Q("网已x")) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
        QTest::keyClick(box, Qt::Key_PageDown);
        EXPECT_EQ(box->currentIndex(), 0);
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(box->currentIndex(), 1);
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(box->currentIndex(), 0);
    }
}

// Each case opens a fresh form as its operator, spoils one condition and expects a single error
// with no search run. The messages show that zhangw's detailed searches need customer name and
// certificate details and lina's need a phone number.
TEST_F(UIOrderHandlerTest, ARefusedConditionIsShownAsAnErrorAndNothingIsSearched) {
    struct Case {
        const char* name;
        const char* user;
        std::function<void(UIOrderHandlerTest&, TUIOrderHandler&)> fill;
        const char* message;
    } cases[] = {
        {"no source to view", "wangjg", [](UIOrderHandlerTest&, TUIOrderHandler& f) { f.cbOrderFrom->clear(); },
         "订单来源为空，无法查询相关的订单信息，请于管理员联系！"},
        {"no window and no performance", "wangjg",
         [](UIOrderHandlerTest& t, TUIOrderHandler& f) { t.SetUnlimited(f.rgCreateTime); },
         "演出信息为空，请选择演出！"},
        {"name and certificate required, told at once", "zhangw",
         [](UIOrderHandlerTest&, TUIOrderHandler& f) { f.edCustomerName->setText("  "); },
         "订单详细查询检索条件必须包含顾客姓名！\n订单详细查询检索条件必须包含顾客证件信息！"},
        {"certificate number given, its type not", "zhangw",
         [](UIOrderHandlerTest&, TUIOrderHandler& f) {
             // A name is given so that only the missing certificate type is reported.
             f.edCustomerName->setText(Q("测试甲"));
             f.edCertificateNo->setText("310101");
         },
         "订单详细查询检索条件必须包含顾客证件类型！"},
        {"certificate type chosen, its number not", "zhangw",
         [](UIOrderHandlerTest&, TUIOrderHandler& f) {
             // Index 1 is the first real certificate type, past the empty entry.
             f.edCustomerName->setText(Q("测试甲"));
             f.cbCertificateType->setCurrentIndex(1);
         },
         "订单详细查询检索条件必须包含顾客证件信息！"},
        {"telephone or cellphone required", "lina",
         [](UIOrderHandlerTest&, TUIOrderHandler& f) { f.edTelephone->setText(" "); },
         "订单详细查询检索条件必须包含顾客电话或手机！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUIOrderHandler& form = Open(c.user);
        // Each fresh form must have shown without any message of its own.
        ASSERT_TRUE(rec_->Empty()) << rec_->Last().text;
        c.fill(*this, form);
        form.actSearchOrder->trigger();
        // For zhangw both missing items arrive in one error joined by a newline, not as two
        // dialogs.
        EXPECT_EQ(rec_->Records(), (std::vector<DialogRecord>{{DialogKind::Error, c.message, "错误"}}));
        EXPECT_EQ(form.lblResult->text(), Q("查询结果：")) << "no search ran";
        // The wait cursor set for the search is removed also when the search is refused.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone";
        rec_->Clear();
    }
}

TEST_F(UIOrderHandlerTest, AnOperatorWhoMayViewNoSourceIsRefusedOnEveryDetailedSearch) {
    // Removing every CanViewOrders privilege leaves wangjg no source to view.
    demo_.Exec("DELETE FROM QOR_SYS_PRIVILEGE WHERE PrivilegeName LIKE 'CanViewOrders%'");
    TUIOrderHandler& form = Open("wangjg");
    EXPECT_EQ(form.cbOrderFrom->count(), 0);
    form.actSearchOrder->trigger();
    // Return in the customer-name field searches like the action, so both give the same refusal.
    QTest::keyClick(form.edCustomerName, Qt::Key_Return);
    const DialogRecord refused{DialogKind::Error, "订单来源为空，无法查询相关的订单信息，请于管理员联系！", "错误"};
    EXPECT_EQ(rec_->Records(), (std::vector<DialogRecord>{refused, refused}));
}

TEST_F(UIOrderHandlerTest, DetailedSearchListsTheOrdersOfTheChosenSourceAndStatus) {
    TUIOrderHandler& form = OpenWithTestOrders("wangjg");
    struct Case {
        const char* source;
        const char* status;
        std::vector<std::string> codes;
    } cases[] = {
        {"2", "B", {"09000001", "09000002"}},
        {"2", "C", {"09000003"}},
        {"2", "R", {"09000004"}},
        // Web orders store "N" for 未处理 and "U" for 已取消.
        {"3", "B", {"09000005", "09000006"}},
        {"3", "C", {"09000007"}},
        {"3", "A", {}},
    };
    // Source "2" is the call centre and "3" the web, as the list's source column shows. Each case
    // picks the drop-down's own status code.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + "/" + c.status);
        ChooseSource(form, c.source);
        ChooseStatus(form, c.status);
        form.actSearchOrder->trigger();
        ASSERT_TRUE(rec_->Empty()) << rec_->Last().text;
        EXPECT_EQ(ListedCodes(form), c.codes);
        EXPECT_EQ(form.lvOrderList->topLevelItemCount(), int(c.codes.size()));
    }
    // The last case found nothing, so the caption is the not-found text styled blue.
    EXPECT_EQ(form.lblResult->text(), Q("查询结果：未找到订单记录，请确认查询条件是否正确！"));
    EXPECT_TRUE(form.lblResult->styleSheet().contains("blue"));

    ChooseSource(form, "3");
    ChooseStatus(form, "B");
    // Narrowing by customer name leaves 09000006, whose seats 3 to 6 of row 21 make 4.
    form.edCustomerName->setText(Q("测试己"));
    QTest::keyClick(form.edCustomerName, Qt::Key_Return);
    ASSERT_EQ(ListedCodes(form), std::vector<std::string>{"09000006"});
    const TodrHOrderInfoRecord& order = form.Results()[0];
    EXPECT_EQ(form.SeatTotal(), 4);
    // The caption is built by OrderResultCaption from one order, its 4 seats and its receivables.
    EXPECT_EQ(form.lblResult->text().toStdString(), OrderResultCaption(1, 4, order.Receivables));
    EXPECT_FALSE(form.lblResult->styleSheet().contains("blue"));
    // Stored as web "N", the status still reads 未处理 in the list.
    EXPECT_EQ(form.lvOrderList->topLevelItem(0)->text(4), Q("测试己"));
    EXPECT_EQ(form.lvOrderList->topLevelItem(0)->text(1), Q("网上订单"));
    EXPECT_EQ(form.lvOrderList->topLevelItem(0)->text(2), Q("未处理"));
    form.lvOrderList->setCurrentItem(form.lvOrderList->topLevelItem(0));
    // Selecting the row fills the selection caption, which names the performance.
    EXPECT_EQ(form.lblSelection->text().toStdString(), OrderSelectionCaption(&order, 4, order.Receivables));
    EXPECT_NE(form.lblSelection->text().indexOf(Q("话剧《雷雨》（日场）")), -1);
}

TEST_F(UIOrderHandlerTest, PreciseSearchByCodeOrPasswordAndNeverBoth) {
    TUIOrderHandler& form = OpenWithTestOrders("wangjg");
    // On the precise tab, with neither code nor password typed, the search action is disabled.
    form.pcSearch->setCurrentIndex(1);
    form.UpdateActions();
    EXPECT_FALSE(form.actSearchOrder->isEnabled()) << "nothing typed";

    QTest::keyClicks(form.edOrderCode, Q("09000002"));
    // Return in the code field searches and leaves the code selected in the focused field, ready
    // to be typed over.
    QTest::keyClick(form.edOrderCode, Qt::Key_Return);
    EXPECT_EQ(ListedCodes(form), std::vector<std::string>{"09000002"});
    EXPECT_EQ(form.PreciseResults().Count(), 1);
    EXPECT_TRUE(form.edOrderCode->hasFocus());
    EXPECT_EQ(form.edOrderCode->selectedText(), Q("09000002"));

    form.edOrderCode->clear();
    // pw-5566 belongs to 09000005 (2 seats) and 09000006 (4 seats), so the seat total is 6.
    QTest::keyClicks(form.edOrderPassword, Q("pw-5566"));
    form.UpdateActions();
    ASSERT_TRUE(form.actSearchOrder->isEnabled());
    form.actSearchOrder->trigger();
    EXPECT_EQ(ListedCodes(form), (std::vector<std::string>{"09000005", "09000006"}));
    EXPECT_EQ(form.PreciseResults().Count(), 2);
    EXPECT_EQ(form.SeatTotal(), 6);
    EXPECT_TRUE(rec_->Empty());

    // With code and password both filled, the result is a warning, an emptied list and the
    // password selected. The precise results of the last accepted search remain.
    QTest::keyClicks(form.edOrderCode, Q("09000001"));
    form.actSearchOrder->trigger();
    EXPECT_EQ(rec_->Records(), (std::vector<DialogRecord>{
                                   {DialogKind::Warning, "订单精确查询时,订单号和订单密码不能同时输入!", "警告"}}));
    EXPECT_EQ(form.lvOrderList->topLevelItemCount(), 0);
    EXPECT_EQ(form.PreciseResults().Count(), 2) << "only a precise search replaces the precise list";
    EXPECT_EQ(form.edOrderPassword->selectedText(), Q("pw-5566"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A tab change clears the list.
    SearchCode(form, "09000001");
    // SearchCode cleared the password, so this search is accepted; a click on the first tab then
    // empties the list and its totals.
    ASSERT_EQ(form.lvOrderList->topLevelItemCount(), 1);
    QTabBar* tabs = form.pcSearch->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ASSERT_EQ(form.pcSearch->currentIndex(), 0);
    EXPECT_EQ(form.lvOrderList->topLevelItemCount(), 0);
    EXPECT_EQ(form.Results().Count(), 0);
    EXPECT_EQ(form.SeatTotal(), 0);

    // A call-centre order still being made is never found; the password finds only the cancelled web order.
    SearchCode(form, "09000008");
    // 09000008 is a call-centre order in status "N" and is not listed. pw-7788 is shared by it and
    // 09000007, and only 09000007 is found.
    EXPECT_EQ(form.lvOrderList->topLevelItemCount(), 0);
    EXPECT_EQ(form.lblResult->text(), Q("查询结果：未找到订单记录，请确认查询条件是否正确！"));
    form.edOrderCode->clear();
    form.edOrderPassword->setText("pw-7788");
    form.actSearchOrder->trigger();
    EXPECT_EQ(ListedCodes(form), std::vector<std::string>{"09000007"});
    // The empty result shows in the caption only; no dialog is added to the earlier warning.
    EXPECT_EQ(rec_->Records(), (std::vector<DialogRecord>{
                                   {DialogKind::Warning, "订单精确查询时,订单号和订单密码不能同时输入!", "警告"}}))
        << "nothing but the warning above";
}

TEST_F(UIOrderHandlerTest, AHeaderClickSortsByTheColumnsKindAndAgainReverses) {
    TUIOrderHandler& form = OpenWithTestOrders("wangjg");
    form.pcSearch->setCurrentIndex(1);
    QTest::keyClicks(form.edOrderPassword, Q("pw-5566"));
    form.actSearchOrder->trigger();
    ASSERT_EQ(form.lvOrderList->topLevelItemCount(), 2);
    // Column positions come from the titles, since which columns are shown, and where, can be
    // configured.
    const int seats = form.Titles().Find("SeatCount")->Position;
    const int code = form.Titles().Find("OrderCode")->Position;
    QHeaderView* header = form.lvOrderList->header();
    // Clicks 5 pixels inside the section's left edge at half the header's height.
    auto click = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    click(seats);
    EXPECT_EQ(RowCodes(form), (std::vector<std::string>{"09000005", "09000006"}));  // 2 seats, then 4
    click(seats);
    EXPECT_EQ(RowCodes(form), (std::vector<std::string>{"09000006", "09000005"}));
    EXPECT_FALSE(form.Sort().Ascending);
    // A different column starts ascending again.
    click(code);
    EXPECT_TRUE(form.Sort().Ascending);
    EXPECT_EQ(RowCodes(form), (std::vector<std::string>{"09000005", "09000006"}));
}

TEST_F(UIOrderHandlerTest, TheRowHintAdvisesLoadingTheSeatsUntilTheyAreLoaded) {
    TUIOrderHandler& form = OpenWithTestOrders("wangjg");
    SearchCode(form, "09000001");
    ASSERT_EQ(form.lvOrderList->topLevelItemCount(), 1);
    QTreeWidgetItem* row = form.lvOrderList->topLevelItem(0);
    const QPoint at = form.lvOrderList->visualItemRect(row).center();
    // A ToolTip help event sent to the viewport makes the list show its row hint.
    QHelpEvent hover(QEvent::ToolTip, at, form.lvOrderList->viewport()->mapToGlobal(at));
    QApplication::sendEvent(form.lvOrderList->viewport(), &hover);
    EXPECT_EQ(QToolTip::text(), form.RowHint(row));
    // Before the seats are loaded, the hint opens by saying the order has no seat information.
    EXPECT_TRUE(form.RowHint(row).startsWith(Q("当前订单没有座位信息")));

    form.lvOrderList->setCurrentItem(row);
    form.UpdateActions();
    ASSERT_TRUE(form.actGetSeatInfo->isEnabled());
    // After the load the action is disabled for this row.
    form.actGetSeatInfo->trigger();
    form.UpdateActions();
    EXPECT_FALSE(form.actGetSeatInfo->isEnabled()) << "the seats are loaded";
    const QStringList lines = form.RowHint(row).split('\n');
    // A header line, a rule of 17 wide characters and one line per seat: 09000001 holds seats 1 to
    // 3, so 2 + 3 lines. Each seat line ends with 级.
    ASSERT_EQ(lines.size(), 2 + 3);
    EXPECT_EQ(lines[0], Q("订单号'09000001', 座位信息如下："));
    EXPECT_EQ(lines[1], QString(17, QChar(0xFF0D)));
    EXPECT_TRUE(lines[2].endsWith(Q("级"))) << lines[2].toStdString();
    // The tooltip now shows the updated hint.
    QApplication::sendEvent(form.lvOrderList->viewport(), &hover);
    EXPECT_EQ(QToolTip::text(), form.RowHint(row));
}

TEST_F(UIOrderHandlerTest, TheActionsFollowTheOrderAndTheCoresPermissions) {
    // The fake core answers the two permission questions per case and records the context that
    // asked.
    auto core = std::make_shared<FakeSaleTicketCore>();
    ScopedSaleTicketCore installed(core);
    // A greyed action's tooltip says what it lacks.
    const char* const closed = "只有已预订、未完成或已支付的订单可以处理";
    struct Case {
        const char* order;
        bool canHandle, canCancel;
        bool take, cancel;
        const char *takeNeed, *cancelNeed;
    } cases[] = {
        {"09000001", true, true, true, true, "", ""},                                   // booked
        {"09000001", false, true, false, true, "您没有本场演出的取票权限", ""},         // the performance may not be taken
        {"09000001", true, false, true, false, "", "您没有本场演出的取消订单权限"},     // nor cancelled
        {"09000004", true, true, false, true, "本订单的票已打印", ""},                  // paid but already printed
        {"09000003", true, true, false, false, closed, closed},                         // cancelled
        {"09000005", true, true, true, true, "", ""},                                   // a new web order
        {"09000007", true, true, false, false, closed, closed},                         // a cancelled web order
    };
    demo_.AddTestOrders();
    TUIOrderHandler& form = Open("wangjg");
    const std::string wangjg = form.SnapIn().Context(), lina = demo_.ContextOf("lina");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.order) + (c.canHandle ? " handle" : "") + (c.canCancel ? " cancel" : ""));
        core->CanHandle = c.canHandle;
        core->CanCancel = c.canCancel;
        // Another operator empties the permission cache; the first comes back to it.
        form.SnapIn().SetContext(lina);
        // Switching to lina and back to wangjg empties the permission cache, so each case's
        // answers are asked anew.
        form.SnapIn().SetContext(wangjg);
        // Right after a search nothing is selected, so take is disabled and both tooltips ask for
        // a selection.
        SearchCode(form, c.order);
        ASSERT_EQ(form.lvOrderList->topLevelItemCount(), 1);
        EXPECT_FALSE(form.actOrderTakeTicket->isEnabled()) << "no selection";
        EXPECT_EQ(form.actOrderTakeTicket->toolTip(), Q("请先在列表中选择一个订单"));
        EXPECT_EQ(form.actPrintStatement->toolTip(), Q("请先在列表中选择一个订单"));
        Select(form, c.order);
        // 09000004 is paid with its tickets printed, so it cannot be taken but can be cancelled.
        // The cancelled orders 09000003 and 09000007 give the closed reason for both actions.
        EXPECT_EQ(form.actOrderTakeTicket->isEnabled(), c.take);
        EXPECT_EQ(form.actCancelOrder->isEnabled(), c.cancel);
        // A disabled action's tooltip is its reason; an enabled one's is its own text.
        EXPECT_EQ(form.actOrderTakeTicket->toolTip(), *c.takeNeed ? Q(c.takeNeed) : form.actOrderTakeTicket->text());
        EXPECT_EQ(form.actCancelOrder->toolTip(), *c.cancelNeed ? Q(c.cancelNeed) : form.actCancelOrder->text());
        EXPECT_TRUE(form.actPrintShippingList->isEnabled());
        EXPECT_TRUE(form.actPrintStatement->isEnabled());
    }
    // The questions were asked with wangjg's context, the form's current one.
    EXPECT_EQ(core->LastContext, form.SnapIn().Context());
    // The answers are kept per performance, also when the same operator's context comes again.
    const std::size_t asked = core->Asked.size();
    // Both UpdateActions passes must be answered from the cache; any new question would grow
    // Asked.
    form.SnapIn().SetContext(wangjg);
    form.UpdateActions();
    form.UpdateActions();
    EXPECT_EQ(core->Asked.size(), asked);

    // 修改订单顾客信息 of a call-centre order: its creator, or one who may edit others' orders.
    // Another operator into the form already shown takes over its privileges at once.
    form.SnapIn().SetContext(demo_.ContextOf("zhangw"));
    // After zhangw's context is set, the source drop-down holds only call-centre orders.
    EXPECT_EQ(Items(form.cbOrderFrom), QStringList{Q("呼叫中心订单")});
    // zhangw created 09000002 and may edit its customer; 09000001 is lina's and is refused.
    for (const auto& [order, edit] : {std::pair{"09000002", true}, std::pair{"09000001", false}}) {
        SearchCode(form, order);
        Select(form, order);
        EXPECT_EQ(form.actEditCustomer->isEnabled(), edit) << order;
    }
}

// 纠错-打印出票 is offered for a taken order (已提票) while one of its seats is
// accounted but not printed, to an operator who may take it.
TEST_F(UIOrderHandlerTest, TheReconcileActionOffersTakenOrdersWithSeatsNotPrinted) {
    auto core = std::make_shared<FakeSaleTicketCore>();
    ScopedSaleTicketCore installed(core);
    const struct {
        const char* name;
        const char* order;
        const char* orderStatus;
        const char* seatStatus;
        bool canHandle;
        bool offered;
    } cases[] = {
        {"taken, seats not printed", "09000004", "A", "A", true, true},
        {"taken, one seat not printed", "09000004", "A", "one", true, true},
        {"taken, every seat printed", "09000004", "A", "O", true, false},
        {"paid, not taken yet", "09000004", "R", "A", true, false},
        {"no right to take", "09000004", "A", "A", false, false},
        {"booked", "09000001", "B", "B", true, false},
    };
    demo_.AddTestOrders();
    TUIOrderHandler& form = Open("wangjg");
    // The action sits both on the toolbar and in the list's pop-up menu.
    EXPECT_NE(form.tbMain->widgetForAction(form.actReconcilePrint), nullptr);
    EXPECT_TRUE(form.pmOrderList->actions().contains(form.actReconcilePrint));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core->CanHandle = c.canHandle;
        // Switching operator and back empties the permission cache, so each case's CanHandle is
        // asked again.
        form.SnapIn().SetContext(demo_.ContextOf("lina"));
        form.SnapIn().SetContext(demo_.ContextOf("wangjg"));
        // Order and seat states are written straight into the file for each case.
        demo_.Exec("UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = ? WHERE ORDERCODE = ?", {c.orderStatus, c.order});
        const std::string seat = c.seatStatus;
        demo_.Exec("UPDATE QOR_SEAT_SHOW SET STATUS = ? WHERE ORDERCODE = ?", {seat == "one" ? "O" : seat, c.order});
        // "one" first marks every seat printed ('O'), then sets the highest SEATCODE back to 'A'.
        // 09000004 holds two seats, so exactly one stays unprinted.
        if (seat == "one")
            demo_.Exec("UPDATE QOR_SEAT_SHOW SET STATUS = 'A' WHERE SEATCODE = "
                       "(SELECT MAX(SEATCODE) FROM QOR_SEAT_SHOW WHERE ORDERCODE = ?)",
                       {c.order});
        SearchCode(form, c.order);
        Select(form, c.order);
        // Offered only for an 'A' order with at least one 'A' seat and the right to take, as the
        // cases check.
        EXPECT_EQ(form.actReconcilePrint->isEnabled(), c.offered);
        // Cleared so only this case's trigger is counted.
        dialogs_->Calls.clear();
        if (c.offered) {
            form.actReconcilePrint->trigger();
            EXPECT_EQ(dialogs_->Calls, std::vector<std::string>{std::string("ReconcileOrder:") + c.order});
        }
    }
}

// A print run stopped at the first ticket on one till; another operator,
// later, finds the order as 已提票 and prints exactly its missing seats from
// the list, through the package's own dialog, core and printer.
TEST_F(UIOrderHandlerTest, ReconcileFromTheListPrintsTheMissingSeatsOnAnotherTill) {
    platform::testing::TempDir spool;
    // A plain file named blocker: a spool path below it cannot be created as a folder, so printing
    // there fails.
    const std::filesystem::path blocker = std::filesystem::path(spool.Path()) / "blocker";
    std::ofstream(blocker) << "x";
    // The real core and the package's own dialogs replace the fakes for this test.
    platform::SetSaleTicketCoreFactory([] { return platform::NewSaleTicketCore(); });
    SetOrderHandlerDialogs(nullptr);
    demo_.AddTestOrders();
    const char* order = "09000001";
    // The first till is wangjg's session; the screen later runs as lina.
    const std::string till1 = demo_.ContextOf("wangjg");
    {
        auto core = platform::NewSaleTicketCore();
        platform::TSaleAccountCondition condition;
        condition.OrderCode = order;
        // The receivables are read back as text and parsed, then paid in full by one payment row.
        condition.Receivables = std::stod(Text("SELECT RECEIVABLES FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {order}));
        platform::DataPacket pay;
        pay.fields = {{"PayModeCode", platform::FieldType::String, 20, false, {}},
                      {"CName", platform::FieldType::String, 20, false, {}},
                      {"PayMoney", platform::FieldType::Float, 0, false, {}},
                      {"Remark", platform::FieldType::String, 20, false, {}}};
        pay.rows.push_back({platform::RowKind::Inserted,
                            {platform::Variant("X"), platform::Variant(""), platform::Variant(condition.Receivables),
                             platform::Variant("")},
                            {}});
        // The accounting marks the order's seats 'A', as states() confirms below.
        ASSERT_EQ(core->SaleAccountByPayModes(till1, condition, "", {}, pay), platform::kCoreOk);
        platform::TSeatInfoList seats;
        std::vector<std::string> codes;
        const platform::DataPacket rows = platform::TCADBPipe().GetData(
            till1, "SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE ORDERCODE = ?", {platform::Variant(order)});
        for (const platform::PacketRow& row : rows.rows) codes.push_back(platform::VariantToText(row.values[0]));
        // The order's three seats (1 to 3 of row 20) become the list to print.
        core->PrepareSeatInfoList(seats, codes, till1, testing::kTestProduct, "", false);
        ASSERT_EQ(seats.Count(), 3);
        // The printer is out: its spool folder cannot be made.
        ::setenv(platform::kSpoolDirVariable, (blocker / "spool").c_str(), 1);
        platform::TQORTicketFace face;
        std::string printTime;
        // With the spool pointed below the blocker file, printing must fail and leave an error
        // text.
        EXPECT_NE(core->PrintTicket(till1, testing::kTestProduct, "H1", "", "", seats, &face, printTime),
                  platform::kCoreOk);
        EXPECT_FALSE(core->PrintError().empty());
    }
    auto states = [&] {
        // group_concat with an empty separator joins the seat statuses, so three accounted seats
        // read "AAA" and three printed ones "OOO".
        return Text("SELECT group_concat(STATUS, '') FROM QOR_SEAT_SHOW WHERE ORDERCODE = ?", {order});
    };
    ASSERT_EQ(states(), "AAA");

    ::setenv(platform::kSpoolDirVariable, spool.Path().c_str(), 1);
    // With a usable spool folder restored, lina opens the screen on another session.
    TUIOrderHandler& form = Open("lina");
    SearchCode(form, order);
    Select(form, order);
    // The accounted order shows as 已提票.
    ASSERT_EQ(form.Selected()->OrderStatus.Name, "已提票");
    ASSERT_TRUE(form.actReconcilePrint->isEnabled());
    int listed = -1;
    // The step acts only on the 纠错-打印出票 dialog: it notes how many seats the dialog lists and
    // presses 继续打印. ModalHand rejects any other dialog.
    ModalHand hand([&](QWidget& modal) {
        if (modal.windowTitle() != QStringLiteral("纠错-打印出票")) return;
        if (auto* seats = modal.findChild<QTableWidget*>()) listed = seats->rowCount();
        for (QPushButton* b : modal.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("继续打印")) b->click();
    });
    form.actReconcilePrint->trigger();
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(states(), "OOO");
    // Three tickets on three distinct seats, so no seat was printed twice.
    EXPECT_EQ(Text("SELECT COUNT(*) || '/' || COUNT(DISTINCT SEATCODE) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?",
                   {order}),
              "3/3");
    // One PNG per printed ticket lands in the spool folder.
    int pngs = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(spool.Path()))
        pngs += e.path().extension() == ".png";
    EXPECT_EQ(pngs, 3);
    // With every seat printed, the action is no longer offered.
    form.UpdateActions();
    EXPECT_FALSE(form.actReconcilePrint->isEnabled()) << "nothing is left to print";
    ::unsetenv(platform::kSpoolDirVariable);
    platform::SetSaleTicketCoreFactory({});
}

// A clerk who no longer has the order number finds the sale point's paid
// box-office sales whose tickets did not all print with one click, and
// finishes one with 纠错-打印出票 from that list.
TEST_F(UIOrderHandlerTest, UnprintedOrdersListsTheSalePointsPaidSalesWithTicketsNotPrinted) {
    auto core = std::make_shared<FakeSaleTicketCore>();
    ScopedSaleTicketCore installed(core);
    demo_.AddTestOrders();
    // 09000002 is zhangw's (BO001) as a box-office sale, paid, its tickets issued.
    const char* order = "09000002";
    const struct {
        const char* name;
        const char* source;
        const char* status;
        const char* group;
        int unprinted;  // of its two seats
        bool listed;
    } cases[] = {
        {"paid, one ticket not printed", "1", "A", "BO001", 1, true},
        {"paid, no ticket printed", "1", "A", "BO001", 2, true},
        {"every ticket printed", "1", "A", "BO001", 0, false},
        {"printed whole", "1", "O", "BO001", 0, false},
        {"another sale point's", "1", "A", "BO002", 1, false},
        {"a call-centre order", "2", "A", "BO001", 1, false},
    };
    TUIOrderHandler& form = Open("zhangw");
    ASSERT_NE(form.tbMain->widgetForAction(form.actUnprintedOrders), nullptr);
    auto* button = qobject_cast<QAbstractButton*>(form.tbMain->widgetForAction(form.actUnprintedOrders));
    ASSERT_NE(button, nullptr);
    // The demo's own unprinted orders are captured once, as the baseline each case adds to.
    const std::vector<std::string> before = [&] {
        button->click();
        return ListedCodes(form);
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites 09000002's source, status and creating group. It then sets every seat
        // to 'O' and the first `unprinted` seats by SEATCODE back to 'A'; LIMIT 0 sets none back.
        demo_.Exec("UPDATE QOR_ORDER_SHOW SET ORDERFROM = ?, ORDERSTATUS = ?, CREATEGROUP = ? WHERE ORDERCODE = ?",
                   {c.source, c.status, c.group, order});
        demo_.Exec("UPDATE QOR_SEAT_SHOW SET STATUS = 'O' WHERE ORDERCODE = ?", {order});
        demo_.Exec("UPDATE QOR_SEAT_SHOW SET STATUS = 'A' WHERE ORDERCODE = ? AND SEATCODE IN "
                   "(SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE ORDERCODE = ? ORDER BY SEATCODE LIMIT ?)",
                   {order, order, c.unprinted});
        // The list must be the same whichever search tab is current, and it leaves the precise
        // results empty.
        for (const int tab : {0, 1}) {
            form.pcSearch->setCurrentIndex(tab);
            button->click();
            QApplication::processEvents();
            std::vector<std::string> expected = before;
            if (c.listed) expected.push_back(order);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(ListedCodes(form), expected) << "tab " << tab;
            EXPECT_TRUE(form.PreciseResults().Count() == 0);
        }
        // Only a box-office sale (source "1") in status 'A', from zhangw's own group, with a seat
        // left unprinted is listed.
        if (!c.listed) continue;
        Select(form, order);
        EXPECT_EQ(form.Selected()->OrderStatus.Name, "已提票");
        ASSERT_TRUE(form.actReconcilePrint->isEnabled());
        dialogs_->Calls.clear();
        // Pressed through its toolbar button, as a clerk would press it.
        qobject_cast<QAbstractButton*>(form.tbMain->widgetForAction(form.actReconcilePrint))->click();
        EXPECT_EQ(dialogs_->Calls, std::vector<std::string>{std::string("ReconcileOrder:") + order});
    }
    EXPECT_EQ(form.actUnprintedOrders->toolTip().toStdString(),
              "列出本售票点已收款、票未打印完的售票订单，选中后用“纠错-打印出票”打印");
}

TEST_F(UIOrderHandlerTest, WithoutATakeTicketsCoreNothingMayBeTakenOrCancelled) {
    // The package installs the real core when it loads; here the fetch answers none.
    ScopedSaleTicketCore none(nullptr);
    // The null core is installed before the form opens and asks its questions.
    TUIOrderHandler& form = OpenWithTestOrders("wangjg");
    SearchCode(form, "09000001");
    Select(form, "09000001");
    // Without a core, take and cancel stay disabled, while loading seats is unaffected.
    EXPECT_FALSE(form.actOrderTakeTicket->isEnabled());
    EXPECT_FALSE(form.actCancelOrder->isEnabled());
    EXPECT_TRUE(form.actGetSeatInfo->isEnabled());
}

TEST_F(UIOrderHandlerTest, CancelAsksThenTheCoreCancelsAndTheRowGoes) {
    auto core = std::make_shared<FakeSaleTicketCore>();
    ScopedSaleTicketCore installed(core);
    TUIOrderHandler& form = OpenWithTestOrders("wangjg");
    SearchCode(form, "09000001");
    Select(form, "09000001");
    ASSERT_TRUE(form.actCancelOrder->isEnabled());
    const DialogRecord ask{DialogKind::Confirm, "确认取消当前所选订单？", "请确认"};

    // A No answer cancels nothing.
    rec_->ScriptConfirm(platform::IDNO);
    form.actCancelOrder->trigger();
    EXPECT_EQ(rec_->Records(), std::vector<DialogRecord>{ask});
    EXPECT_TRUE(core->Cancelled.empty());

    rec_->Clear();
    // A nonzero result is reported with the core's message for that code, and the row stays.
    core->CancelResult = 3;
    rec_->ScriptConfirm(platform::IDYES);
    form.actCancelOrder->trigger();
    EXPECT_EQ(rec_->Records(), (std::vector<DialogRecord>{
                                   ask, {DialogKind::Error, platform::_ResultSaleTicketCoreMsg(3), "错误"}}));
    EXPECT_EQ(form.lvOrderList->topLevelItemCount(), 1);

    rec_->Clear();
    core->CancelResult = 0;
    rec_->ScriptConfirm(platform::IDYES);
    // Result 0 removes the row and its record. Cancelled holds the order twice because both Yes
    // answers reached the core.
    form.actCancelOrder->trigger();
    EXPECT_EQ(rec_->Records(), std::vector<DialogRecord>{ask});
    EXPECT_EQ(core->Cancelled, (std::vector<std::string>{"09000001", "09000001"}));
    EXPECT_EQ(core->LastContext, form.SnapIn().Context());
    EXPECT_EQ(form.lvOrderList->topLevelItemCount(), 0);
    EXPECT_EQ(form.Results().Count(), 0);
}

// Another operator cancels a listed order behind this one's back: the take
// through the real dialog and core loses the race, and so does a cancel; after
// either refusal the row is read again and offers neither action any more.
TEST_F(UIOrderHandlerTest, AfterARefusedTakeOrCancelTheRowIsReadAgain) {
    // The real core and the package's own take dialog are used. Reset restores the factory even
    // when an ASSERT ends the test early.
    platform::SetSaleTicketCoreFactory([] { return platform::NewSaleTicketCore(); });
    SetOrderHandlerDialogs(nullptr);
    struct Reset {
        ~Reset() { platform::SetSaleTicketCoreFactory({}); }
    } reset;
    demo_.AddTestOrders();
    const std::string lina = demo_.ContextOf("lina");
    // Collects every column of the first row, so the status text is found wherever its column
    // sits.
    auto statusText = [](TUIOrderHandler& form) {
        QStringList texts;
        QTreeWidgetItem* row = form.lvOrderList->topLevelItem(0);
        for (int c = 0; c < form.lvOrderList->columnCount(); ++c) texts << row->text(c);
        return texts;
    };

    // The take: lina cancels while the dialog is open.
    TUIOrderHandler& form = Open("wangjg");
    // wangjg lists and selects 09000001 while it is still untaken.
    SearchCode(form, "09000001");
    Select(form, "09000001");
    ASSERT_TRUE(statusText(form).contains(Q("未处理")));
    ASSERT_TRUE(form.actOrderTakeTicket->isEnabled());
    int opened = 0;
    // On the open take dialog, the step cancels the order as lina through a second core, then
    // presses 确定>> and 收款出票. The take therefore reaches the core after the order has changed.
    ModalHand hand([&](QWidget& modal) {
        if (modal.windowTitle().startsWith(Q("订单取票"))) ++opened;
        ASSERT_EQ(platform::NewSaleTicketCore()->CancelForeBook(lina, "09000001"), platform::kCoreOk);
        for (QPushButton* b : modal.findChildren<QPushButton*>())
            if (b->text() == Q("确定>>")) QTest::mouseClick(b, Qt::LeftButton);
        for (QPushButton* b : modal.findChildren<QPushButton*>())
            if (b->text() == Q("收款出票")) QTest::mouseClick(b, Qt::LeftButton);
    });
    form.actOrderTakeTicket->trigger();
    EXPECT_EQ(opened, 1);
    // Only errors are compared; messages of other kinds may also have been shown.
    EXPECT_EQ(rec_->RecordsOf(DialogKind::Error),
              (std::vector<DialogRecord>{{DialogKind::Error, "订单状态已改变，不能取票或取消！", "错误"}}));
    ASSERT_EQ(form.lvOrderList->topLevelItemCount(), 1) << "the order is still there, as it is now";
    // The refused row is read again rather than removed, and now reads 已取消.
    EXPECT_EQ(form.Results()[0].OrderStatus.Name, "已取消");
    EXPECT_TRUE(statusText(form).contains(Q("已取消")));
    // Lets the idle enable rules run on the re-read row.
    QApplication::processEvents();
    EXPECT_FALSE(form.actOrderTakeTicket->isEnabled());
    EXPECT_FALSE(form.actCancelOrder->isEnabled());
    // The selection points at the refreshed record.
    EXPECT_EQ(form.Selected(), &form.Results()[0]) << "the row stays selected";

    // The cancel: listed, then cancelled by lina before wangjg confirms his.
    rec_->Clear();
    SearchCode(form, "09000006");
    Select(form, "09000006");
    ASSERT_TRUE(form.actCancelOrder->isEnabled());
    // lina's cancel lands between listing and wangjg's confirmation.
    ASSERT_EQ(platform::NewSaleTicketCore()->CancelForeBook(lina, "09000006"), platform::kCoreOk);
    rec_->ScriptConfirm(platform::IDYES);
    form.actCancelOrder->trigger();
    const std::vector<DialogRecord> errors = rec_->RecordsOf(DialogKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "订单状态已改变，不能取票或取消！");
    ASSERT_EQ(form.lvOrderList->topLevelItemCount(), 1);
    EXPECT_EQ(form.Results()[0].OrderStatus.Name, "已取消");
    EXPECT_TRUE(statusText(form).contains(Q("已取消")));
    QApplication::processEvents();
    EXPECT_FALSE(form.actOrderTakeTicket->isEnabled());
    EXPECT_FALSE(form.actCancelOrder->isEnabled());
}

// Enter in 手机 searches; a window that ends before it starts is refused; the
// result line tells what the list holds after a take, a cancel and a refused search.
TEST_F(UIOrderHandlerTest, TheResultLineFollowsTheListAndEnterInTheCellphoneSearches) {
    auto core = std::make_shared<FakeSaleTicketCore>();
    ScopedSaleTicketCore installed(core);
    // Switched off so that taking uses the one-order dialog.
    demo_.Exec("UPDATE QOR_SYSINFO_SHOW SET ISVALID = 'N' WHERE CUSTOMMODULE = 'CONTROLOUTPRINTKIND'");
    TUIOrderHandler& form = OpenWithTestOrders("wangjg");
    ChooseSource(form, "3");
    ChooseStatus(form, "B");
    form.edCellPhone->setText("13900990006");
    // Return in the cellphone field searches like the action.
    QTest::keyClick(form.edCellPhone, Qt::Key_Return);
    ASSERT_TRUE(rec_->Empty()) << rec_->Last().text;
    EXPECT_EQ(ListedCodes(form), std::vector<std::string>{"09000006"});
    form.edCellPhone->clear();

    auto caption = [&] { return form.lblResult->text().toStdString(); };
    // Triggers the search and lets the idle work run.
    auto listed = [&] {
        form.actSearchOrder->trigger();
        QApplication::processEvents();
    };
    // Two web orders behind one password; the one taken leaves the other's figures.
    form.pcSearch->setCurrentIndex(1);
    form.edOrderPassword->setText("pw-5566");
    listed();
    ASSERT_EQ(form.Results().Count(), 2);
    Select(form, "09000006");
    dialogs_->TakeAnswer = true;
    // With TakeAnswer true, the taken 09000006 leaves the list, and the caption and seat total are
    // recomputed from 09000005 alone.
    form.actOrderTakeTicket->trigger();
    ASSERT_EQ(RowCodes(form), std::vector<std::string>{"09000005"});
    const TodrHOrderInfoRecord& left = form.Results()[0];
    EXPECT_EQ(caption(), OrderResultCaption(1, left.SeatCount, left.Receivables));
    EXPECT_EQ(form.SeatTotal(), left.SeatCount);
    // The last one cancelled: nothing listed, no figures.
    Select(form, "09000005");
    // Cancelling the last row leaves the bare caption with no figures.
    rec_->ScriptConfirm(platform::IDYES);
    form.actCancelOrder->trigger();
    EXPECT_EQ(form.lvOrderList->topLevelItemCount(), 0);
    EXPECT_EQ(caption(), "查询结果：");
    // A refused precise search empties the list and its figures.
    form.edOrderPassword->clear();
    // SearchCode clears the password; setting it again with the code still typed makes the next
    // search a refused one.
    SearchCode(form, "09000001");
    ASSERT_EQ(form.lvOrderList->topLevelItemCount(), 1);
    form.edOrderPassword->setText("pw-5566");
    rec_->Clear();
    listed();
    ASSERT_FALSE(rec_->Empty());
    EXPECT_EQ(form.lvOrderList->topLevelItemCount(), 0);
    EXPECT_EQ(caption(), "查询结果：");

    // A creation window whose end lies before its start.
    form.pcSearch->setCurrentIndex(0);
    form.rgCreateTime.kind->setCurrentIndex(0);
    // A window from 10 December to 9 December ends before it starts and is refused with an error.
    form.rgCreateTime.fromDate->setDate(QDate(2026, 12, 10));
    form.rgCreateTime.toDate->setDate(QDate(2026, 12, 9));
    rec_->Clear();
    listed();
    EXPECT_EQ(rec_->Records(),
              (std::vector<DialogRecord>{{DialogKind::Error, "创建时间：起始时间不可以晚于结束时间!", "错误"}}));
}

TEST_F(UIOrderHandlerTest, TakeTicketsOpensTheOneOrderOrTheSeveralOrdersDialog) {
    auto core = std::make_shared<FakeSaleTicketCore>();
    ScopedSaleTicketCore installed(core);
    TUIOrderHandler& form = OpenWithTestOrders("wangjg");
    // Searches by pw-5566 afresh each time, so both web orders are listed before every take.
    auto takeByPassword = [&](bool answer) {
        form.pcSearch->setCurrentIndex(1);
        form.edOrderCode->clear();
        form.edOrderPassword->setText("pw-5566");
        form.actSearchOrder->trigger();
        Select(form, "09000006");
        dialogs_->Calls.clear();
        dialogs_->TakeAnswer = answer;
        EXPECT_TRUE(form.actOrderTakeTicket->isEnabled());
        form.actOrderTakeTicket->trigger();
    };
    // Without CONTROLOUTPRINTKIND one order at a time.
    demo_.Exec("UPDATE QOR_SYSINFO_SHOW SET ISVALID = 'N' WHERE CUSTOMMODULE = 'CONTROLOUTPRINTKIND'");
    // With the switch off, the one-order dialog opens. A declined dialog keeps both rows; an
    // accepted one removes 09000006.
    takeByPassword(false);
    EXPECT_EQ(dialogs_->Calls, std::vector<std::string>{"TakeOrder:09000006"});
    EXPECT_EQ(form.Results().Count(), 2) << "a cancelled dialog removes nothing";
    takeByPassword(true);
    EXPECT_EQ(RowCodes(form), std::vector<std::string>{"09000005"});

    // With it (as in the demo), the several-orders dialog over the precise search's orders.
    demo_.Exec("UPDATE QOR_SYSINFO_SHOW SET ISVALID = 'Y' WHERE CUSTOMMODULE = 'CONTROLOUTPRINTKIND'");
    // With the switch on, the several-orders dialog receives every order of the precise search:
    // 09000005 and 09000006 with 2 + 4 = 6 seats, and the form's money total.
    takeByPassword(false);
    EXPECT_EQ(dialogs_->Calls, std::vector<std::string>{"TakeOrders:09000006"});
    std::sort(dialogs_->ManyOrders.begin(), dialogs_->ManyOrders.end());
    EXPECT_EQ(dialogs_->ManyOrders, (std::vector<std::string>{"09000005", "09000006"}));
    EXPECT_EQ(dialogs_->ManySeats, 6);
    EXPECT_DOUBLE_EQ(dialogs_->ManyMoney, form.MoneyTotal());
    takeByPassword(true);
    // Confirming it clears the whole list.
    EXPECT_EQ(form.lvOrderList->topLevelItemCount(), 0) << "OK clears the list";

    // A precise search by code finds one order: the one-order dialog.
    SearchCode(form, "09000001");
    // A single order found by code gets the one-order dialog, even with the switch on.
    Select(form, "09000001");
    dialogs_->Calls.clear();
    form.actOrderTakeTicket->trigger();
    EXPECT_EQ(dialogs_->Calls, std::vector<std::string>{"TakeOrder:09000001"});
}

TEST_F(UIOrderHandlerTest, SettingsOkPresetsTheCreationWindowAgain) {
    TUIOrderHandler& form = Open("wangjg");
    ASSERT_EQ(form.rgCreateTime.kind->currentText(), Q("自定义"));
    // The settings dialog is driven directly: the creation window is set to 无限制, a printer entry
    // is added and picked, then OK is pressed.
    ModalHand hand([](QWidget& modal) {
        auto* dialog = qobject_cast<TUIOrderHandlerSetting*>(&modal);
        ASSERT_NE(dialog, nullptr);
        dialog->OrderTimeBox()->setCurrentIndex(1);  // 无限制
        dialog->PrinterBox()->addItem(Q("配送单打印机"));
        dialog->PrinterBox()->setCurrentIndex(dialog->PrinterBox()->count() - 1);
        dialog->OkButton()->click();
    });
    form.actSetting->trigger();
    // Exactly one modal opened.
    EXPECT_EQ(hand.Handled(), 1);
    EXPECT_TRUE(rec_->Empty()) << rec_->Last().text;
    // OK applies the window to the open form at once and writes NoDefine to CONFIGURE.CONF.
    EXPECT_EQ(form.rgCreateTime.kind->currentText(), Q("无限制"));
    EXPECT_FALSE(form.rgCreateTime.fromDate->isEnabled());
    EXPECT_EQ(TIniFile(demo_.ProgramFile("CONFIGURE.CONF")).ReadString("OrderTimePeriodInOrderHandler",
                                                                       "BeginOrderTimeKind", ""),
              "NoDefine");
}

// On a desk without printer queues: 设置 offers the spool folder, 配送单设置
// shows the same printer, and 打印配送单 writes the order's note as a PDF.
TEST_F(UIOrderHandlerTest, TheDeliveryNoteHasOnePrinterSettingAndPrintsToTheSpoolFolder) {
    platform::testing::TempDir spool;
    ::setenv(platform::kSpoolDirVariable, spool.Path().c_str(), 1);
    // The package's real screens replace the recorder for this test; Reset unsets the spool
    // variable however the test ends.
    SetOrderHandlerDialogs(NewOrderHandlerScreens());
    struct Reset {
        ~Reset() { ::unsetenv(platform::kSpoolDirVariable); }
    } reset;
    TUIOrderHandler& form = Open("lina");
    {
        ModalHand hand([](QWidget& modal) {
            auto* dialog = qobject_cast<TUIOrderHandlerSetting*>(&modal);
            ASSERT_NE(dialog, nullptr);
            // The spool queue must be offered after the first entry of the printer box.
            const int spooled = dialog->PrinterBox()->findText(Q(platform::kShippingQueue));
            ASSERT_GT(spooled, 0) << Items(dialog->PrinterBox()).join(",").toStdString();
            dialog->PrinterBox()->setCurrentIndex(spooled);
            dialog->OkButton()->click();
        });
        form.actSetting->trigger();
        EXPECT_EQ(hand.Handled(), 1);
    }
    EXPECT_TRUE(rec_->Empty()) << rec_->Last().text;
    {
        QString shown;
        ModalHand hand([&shown](QWidget& modal) {
            auto* dialog = qobject_cast<platform::TShippingListPrintSetDialog*>(&modal);
            ASSERT_NE(dialog, nullptr);
            // The shipping-list setup dialog must show the printer chosen in 设置; it is then
            // rejected unchanged.
            shown = dialog->PrinterBox()->currentText();
            dialog->reject();
        });
        form.actShippingListSet->trigger();
        EXPECT_EQ(hand.Handled(), 1);
        EXPECT_EQ(shown, Q(platform::kShippingQueue));
    }
    // 01000006 is one of the demo's own orders.
    SearchCode(form, "01000006");
    Select(form, "01000006");
    ASSERT_TRUE(form.actPrintShippingList->isEnabled());
    form.actPrintShippingList->trigger();
    EXPECT_TRUE(rec_->Empty()) << rec_->Last().text;
    // One spooled job, whose file must begin with the PDF signature.
    const std::vector<platform::SpooledJob> notes = platform::SpooledJobs(platform::kShippingQueue);
    ASSERT_EQ(notes.size(), 1u);
    std::ifstream pdf(notes.front().file, std::ios::binary);
    std::string head(4, '\0');
    pdf.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
}

// The demo's own orders reach the several-orders dialog: two paid orders behind one password.
TEST_F(UIOrderHandlerTest, TheDemosSharedPasswordOpensTheSeveralOrdersDialog) {
    // Each operator opens a fresh form. The shared password lists 0100000A and 0100000S, and
    // taking one passes both to the several-orders dialog.
    ScopedSaleTicketCore installed(std::make_shared<FakeSaleTicketCore>());
    for (const char* user : {"lina", "wangjg"}) {
        SCOPED_TRACE(user);
        TUIOrderHandler& form = Open(user);
        form.pcSearch->setCurrentIndex(1);
        form.edOrderCode->clear();
        form.edOrderPassword->setText("309175862241");
        form.UpdateActions();
        form.actSearchOrder->trigger();
        QApplication::processEvents();
        EXPECT_EQ(ListedCodes(form), (std::vector<std::string>{"0100000A", "0100000S"}));
        Select(form, "0100000A");
        dialogs_->Calls.clear();
        dialogs_->ManyOrders.clear();
        ASSERT_TRUE(form.actOrderTakeTicket->isEnabled());
        form.actOrderTakeTicket->trigger();
        EXPECT_EQ(dialogs_->Calls, std::vector<std::string>{"TakeOrders:0100000A"});
        std::sort(dialogs_->ManyOrders.begin(), dialogs_->ManyOrders.end());
        EXPECT_EQ(dialogs_->ManyOrders, (std::vector<std::string>{"0100000A", "0100000S"}));
    }
}

TEST_F(UIOrderHandlerTest, TheColumnDialogsOkRebuildsTheColumnsAndSavesThem) {
    TUIOrderHandler& form = OpenWithTestOrders("wangjg");
    SearchCode(form, "09000001");
    // Returns a step that unchecks the dialog entry labelled with the given title.
    auto hide = [](const char* key) {
        return [key](QWidget& modal) {
            auto* dialog = qobject_cast<TUIOrderHandlerTitleSetting*>(&modal);
            ASSERT_NE(dialog, nullptr);
            for (int i = 0; i < dialog->List()->count(); ++i)
                if (dialog->List()->item(i)->text() == Q(key)) dialog->List()->item(i)->setCheckState(Qt::Unchecked);
        };
    };
    {
        ModalHand hand(hide("订单编号"));  // closed with 关闭: nothing changes on the list's face
        form.actTitleSetting->trigger();
        EXPECT_EQ(hand.Handled(), 1);
    }
    // ModalHand rejected the dialog, so the columns stay and nothing is saved.
    EXPECT_EQ(form.lvOrderList->columnCount(), kOrderTitleCount);
    EXPECT_FALSE(std::filesystem::exists(demo_.ProgramFile("OptionsSet.xml")));
    {
        ModalHand hand([&](QWidget& modal) {
            // The second dialog unchecks 订单来源 and confirms. The columns lose both 订单来源 and the
            // 订单编号 unchecked in the rejected dialog, so that unchecked state stayed in the titles
            // until this OK applied it.
            hide("订单来源")(modal);
            static_cast<TUIOrderHandlerTitleSetting&>(modal).OkButton()->click();
        });
        form.actTitleSetting->trigger();
    }
    EXPECT_EQ(form.lvOrderList->columnCount(), kOrderTitleCount - 2);
    // With the code column gone, the status is first and the row reads 未处理.
    EXPECT_EQ(form.lvOrderList->headerItem()->text(0), Q("订单状态"));
    EXPECT_EQ(form.lvOrderList->topLevelItem(0)->text(0), Q("未处理"));
    // Saved to OptionsSet.xml in the program folder.
    const TOrderTitleInfoList saved = LoadOrderTitleInfoList(demo_.ProgramFile("OptionsSet.xml"));
    EXPECT_FALSE(saved.Find("OrderCode")->Shown);
    EXPECT_FALSE(saved.Find("OrderFrom")->Shown);
    EXPECT_TRUE(saved.Find("OrderStatus")->Shown);

    // The next form shows the saved columns.
    TUIOrderHandler& again = Open("wangjg");
    EXPECT_EQ(again.lvOrderList->columnCount(), kOrderTitleCount - 2);
    EXPECT_EQ(again.lvOrderList->headerItem()->text(0), Q("订单状态"));
}

TEST_F(UIOrderHandlerTest, ReadCardCopiesTheNumberOfTheCardOnTheReader) {
    // The simulated reader beside the program, with a member card on it.
    constexpr const char* kKey = "3A7F10C2B95E";
    // A simulated card image in the program folder holds a member card built with the given key
    // and card number.
    platform::WriteCardImage(demo_.ProgramFile("card.img"),
                             platform::MakeMemberCard(3052191745u, "80000001", *platform::ParseCardKey(kKey)));
    {
        // The reader settings name the image file and the sector key. UpdateFile writes them
        // because autoSave is off.
        TIniFile ini(demo_.ProgramFile(platform::kCardReaderSettingsFile), {.secret = true, .autoSave = false});
        ini.WriteString(platform::kReaderSection, platform::kCardImageKey, "card.img");
        ini.WriteString(platform::kCardSection, platform::kSectorKeyKey, kKey);
        ini.UpdateFile();
    }
    TUIOrderHandler& form = Open("wangjg");
    form.edMemberCardNo->setText("stale");
    // The read replaces whatever the field held.
    form.btnReadCard->click();
    EXPECT_EQ(form.edMemberCardNo->text(), Q("80000001"));
    EXPECT_TRUE(rec_->Empty()) << "the dialog reads without being shown";
    // No card on the reader: the field is emptied.
    std::filesystem::remove(demo_.ProgramFile("card.img"));
    // Without the image the read finds no card and empties the field.
    form.btnReadCard->click();
    EXPECT_EQ(form.edMemberCardNo->text(), QString());
}

// Every action, menu entry and button, pressed the way a clerk presses it, on
// a listed and selected order; each reaches its handler.
TEST_F(UIOrderHandlerTest, EveryActionAndButtonIsPressedThroughQt) {
    auto core = std::make_shared<FakeSaleTicketCore>();
    ScopedSaleTicketCore installed(core);
    TUIOrderHandler& form = OpenWithTestOrders("wangjg");
    // The step does nothing, so ModalHand rejects every dialog an action opens.
    ModalHand closeDialogs([](QWidget&) {});
    std::set<std::string> pressed;
    auto list = [&] {
        SearchCode(form, "09000005");
        Select(form, "09000005");
    };
    // Confirmations answer No, so 取消订单 only asks.
    rec_->SetDefaultConfirm(platform::IDNO);
    // A taken order with seats not printed offers 纠错-打印出票.
    demo_.Exec("UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'A' WHERE ORDERCODE = '09000004'");
    // 09000004's seats are 'A' from its paid test state; now set to 'A' itself, it is a taken
    // order with unprinted seats, which enables 纠错-打印出票. Each action gets a fresh search and
    // selection first, since an earlier action may have changed the list.
    for (QAction* a : form.findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        list();
        if (a == form.actReconcilePrint) {
            SearchCode(form, "09000004");
            Select(form, "09000004");
        }
        // Every direct-child action must be enabled here and sit on the toolbar or in the pop-up
        // menu.
        ASSERT_TRUE(a->isEnabled()) << a->text().toStdString();
        const bool inMenu = form.pmOrderList->actions().contains(a);
        const bool inBar = form.tbMain->widgetForAction(a) != nullptr;
        EXPECT_TRUE(inMenu || inBar) << a->text().toStdString();
        // A toolbar action is pressed through its button; the others are triggered.
        if (inBar)
            qobject_cast<QAbstractButton*>(form.tbMain->widgetForAction(a))->click();
        else
            a->trigger();
        pressed.insert(a->text().toStdString());
    }
    // Set equality proves the direct-child actions are exactly these fourteen, each enabled and
    // pressed.
    EXPECT_EQ(pressed, (std::set<std::string>{"订单取票", "纠错-打印出票", "未打印订单", "取消订单",
                                              "设置", "配送单设置", "导出EXCEL", "查询订单",
                                              "重打小票", "获取座位信息", "修改订单顾客信息", "打印配送单",
                                              "打印对帐单", "销售信息显示设置"}));
    // TakeAnswer stays false, so the take dialog is declined and 09000005 stays listed.
    // ExportExcel got the one listed order.
    for (const char* call : {"TakeOrder:09000005", "ReconcileOrder:09000004", "ShippingListSetup", "ExportExcel:1", "ReprintReceipt",
                                    "EditCustomer:09000005", "PrintShippingList:09000005",
                                    "PrintStatement:09000005"})
        EXPECT_NE(std::find(dialogs_->Calls.begin(), dialogs_->Calls.end(), call), dialogs_->Calls.end()) << call;
    EXPECT_EQ(rec_->RecordsOf(DialogKind::Confirm).size(), 1u) << "取消订单 asked";
    EXPECT_GE(closeDialogs.Handled(), 2) << "设置 and 销售信息显示设置 opened their dialogs";

    form.pcSearch->setCurrentIndex(0);
    // With Choice empty the performance search is cancelled, and no card image is set up for the
    // card read.
    for (QPushButton* b : {form.btnSearchProduct, form.btnReadCard}) b->click();
    dialogs_->Choice = TOrderProductChoice{{"P0000004"}, "话剧"};
    form.btnSearchProduct->click();
    form.UpdateActions();
    ASSERT_TRUE(form.btnResetProduct->isEnabled());
    form.btnResetProduct->click();
    EXPECT_TRUE(form.ChosenProducts().empty());

    // The pop-up menu opens on the list.
    list();
    const QPoint at = form.lvOrderList->visualItemRect(form.lvOrderList->topLevelItem(0)).center();
    // Emitting the signal at the row's centre opens the list's pop-up menu without a real
    // right-click.
    emit form.lvOrderList->customContextMenuRequested(at);
    EXPECT_TRUE(form.pmOrderList->isVisible());
    form.pmOrderList->close();
}


// The package's own statement and reprint go to the receipt printer.
TEST(OrderHandlerScreensTest, StatementAndReprintReachTheReceiptPrinter) {
    // No fixture is used: a temporary working folder and a spool folder, both restored or unset at
    // the end.
    platform::testing::TempDir work, spool;
    const std::filesystem::path previous = std::filesystem::current_path();
    // The empty working folder holds no receipt, so the reprint only prompts.
    std::filesystem::current_path(work.Path());
    ::setenv(platform::kSpoolDirVariable, spool.Path().c_str(), 1);
    auto rec = std::make_shared<RecordingDialogService>();
    {
        ScopedDialogService scoped(rec);
        const std::shared_ptr<IOrderHandlerDialogs> screens = NewOrderHandlerScreens();
        screens->ReprintReceipt(nullptr);
        EXPECT_EQ(rec->Records(),
                  (std::vector<DialogRecord>{{DialogKind::Prompt, "没有小票信息，不能重打！", "操作提示"}}));

        TodrHOrderInfoRecord order;
        order.OrderCode = "09000005";
        // An order with an empty seat list is enough for a statement.
        order.SetSeats(std::make_unique<TodrHSeatInfoList>());
        screens->PrintStatement(nullptr, order);
        const auto jobs = platform::SpooledJobs(kReceiptPrinter);
        ASSERT_EQ(jobs.size(), 1u);
        std::ifstream in(jobs[0].file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        // The receipt bytes are GBK with CRLF line ends, so the expected line is converted before
        // the search.
        EXPECT_NE(bytes.find(Utf8ToGbk("订单号: 09000005") + "\r\n"), std::string::npos);
    }
    ::unsetenv(platform::kSpoolDirVariable);
    std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace qor
