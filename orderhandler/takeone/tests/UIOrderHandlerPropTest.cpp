// The two take-one dialogs offscreen: every button pressed through Qt, the
// reconcile road after a partial print, closing refused while printing, and
// pictures of both dialogs.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <QTreeWidget>

#include "EmbeddedServer.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerTestSupport.h"
#include "QORTicketFace.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "SaleTicketCoreImpl.h"
#include "SpoolFolder.h"
#include "TestFiles.h"
#include "TakeOneTestSupport.h"
#include "TicketOfficeServer.h"
#include "UIOrderHandler.h"
#include "UIOrderHandlerProp.h"
#include "UIReconcilePrint.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;

// Each test runs with an application, a demo user's order-handler context, a recording dialog
// service and a recording sale-ticket core installed through the scoped members, a demo order and
// a recording member-steps object; TearDown calls FinalizeOrderHandler after every test.
class UIOrderHandlerPropTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application has to exist before any widget is built, here or in the tests.
        platform::testing::EnsureApplication();
        SetOrderHandlerContext(demo_.ContextOf("lina"));
    }
    void TearDown() override { FinalizeOrderHandler(); }

    // Opens the take-one dialog on order_ with an opener whose three callbacks append
    // "<action>:<order code>" to opener_, so a test can compare which buttons reached the opener
    // and in what order. canEdit feeds CanEditCustomer. The dialog is shown and pending events are
    // run before it is returned, because isVisible checks in the tests are false for a widget that
    // was never shown.
    std::unique_ptr<TUIOrderHandlerProp> Open(bool canEdit = true) {
        TOrderHandlerPropOpener opener;
        opener.CanEditCustomer = canEdit;
        opener.EditCustomer = [this](TodrHOrderInfoRecord& o) {
            opener_.push_back("EditCustomer:" + o.OrderCode);
            // Renaming the customer lets a test see the dialog refresh its name label from the
            // edited record.
            o.CustomerName = "测试甲改";
        };
        opener.PrintShippingList = [this](const TodrHOrderInfoRecord& o) {
            opener_.push_back("PrintShippingList:" + o.OrderCode);
        };
        opener.PrintStatement = [this](TodrHOrderInfoRecord& o) { opener_.push_back("PrintStatement:" + o.OrderCode); };
        auto d = std::make_unique<TUIOrderHandlerProp>(order_, "Y", member_, opener);
        d->show();
        QApplication::processEvents();
        return d;
    }
    // Picks a pay mode by its item data, not its text. setCurrentIndex alone does not emit
    // activated, which Qt sends only for a user's pick, so the signal is emitted by hand to run
    // the dialog's handlers. A missing code fails through ASSERT_GE, which returns from Choose
    // only, not from the calling test.
    static void Choose(TUIOrderHandlerProp& d, const char* code) {
        const int i = d.cbPayMode->findData(QString(code));
        ASSERT_GE(i, 0) << code;
        d.cbPayMode->setCurrentIndex(i);
        emit d.cbPayMode->activated(i);
    }
    // Adds one pay line in a user's order of steps. The amount is typed after Choose because
    // choosing a mode can refill edRealAmount with what is still open: with 60 of 100 paid it
    // shows "40".
    static void AddLine(TUIOrderHandlerProp& d, const char* code, const char* amount) {
        Choose(d, code);
        d.edRealAmount->setText(amount);
        QTest::mouseClick(d.btnAddPay, Qt::LeftButton);
    }
    // Saves a grab of the widget as <name>.png in takeone_pictures under the working directory,
    // creating the folder first, and returns the path. A failed save is only a non-fatal
    // expectation, so the test goes on.
    static std::string Picture(QWidget& w, const char* name) {
        const QString dir = QDir::currentPath() + "/takeone_pictures";
        QDir().mkpath(dir);
        const QString file = dir + "/" + name + ".png";
        EXPECT_TRUE(w.grab().save(file));
        return file.toStdString();
    }

    std::shared_ptr<platform::RecordingDialogService> rec_ = std::make_shared<platform::RecordingDialogService>();
    // Declared after rec_, so this guard is destroyed before rec_ is released; the same order
    // holds for scopedCore_ and core_.
    platform::ScopedDialogService scopedDialogs_{rec_};
    std::shared_ptr<testing::RecordingSaleTicketCore> core_ = std::make_shared<testing::RecordingSaleTicketCore>();
    testing::ScopedCore scopedCore_{core_};
    testing::OrderHandlerDemo demo_;
    // Tests change this order's status and pay mode before calling Open, since the dialog is built
    // from it.
    TodrHOrderInfoRecord order_ = testing::MakeOrder();
    testing::RecordingMemberSteps member_;
    // Filled by Open's callbacks, in call order.
    std::vector<std::string> opener_;
};

TEST_F(UIOrderHandlerPropTest, ShowsTheOrderAndTakesItThroughEveryButton) {
    auto d = Open();
    EXPECT_EQ(d->windowTitle(), QString("订单取票 周末午场 2026-12-20 14:30"));
    const std::pair<QLabel*, const char*> labels[] = {
        {d->lblOrderCode, "订单号：09000001"},   {d->lblTotal, "总金额：100.00元"},
        {d->lblSeatCount, "总张数：2张"},        {d->lblName, "姓名：测试甲"},
        {d->lblCellPhone, "手机：13900990001"},  {d->lblShippingWay, "配送方式：现场取票"},
        {d->lblInvoiceHead, "订单发票抬头：某公司"},
    };
    // Each label must show its caption and its value exactly.
    for (const auto& [label, text] : labels) EXPECT_EQ(label->text(), QString(text));
    ASSERT_EQ(d->lvSeats->rowCount(), 2);
    EXPECT_EQ(d->lvSeats->horizontalHeaderItem(3)->text(), QString("座位号"));
    EXPECT_EQ(d->lvSeats->item(1, 3)->text(), QString("102"));
    // The amount to collect starts at the order total of 100.00.
    EXPECT_EQ(d->edRealAmount->text(), QString("100.00"));
    // The credit company list stays hidden until the credit mode is chosen.
    EXPECT_FALSE(d->cbCreditCompany->isVisible());

    QTest::mouseClick(d->btnEditCustomer, Qt::LeftButton);
    EXPECT_EQ(d->lblName->text(), QString("姓名：测试甲改"));
    QTest::mouseClick(d->btnPrintShippingList, Qt::LeftButton);
    // Both clicks reached the opener, edit first, each carrying the order code.
    EXPECT_EQ(opener_, (std::vector<std::string>{"EditCustomer:09000001", "PrintShippingList:09000001"}));

    // Credit shows its companies; a line of 60 leaves 40 open for the next choice.
    Choose(*d, "G");
    EXPECT_TRUE(d->cbCreditCompany->isVisible());
    EXPECT_GT(d->cbCreditCompany->count(), 0);
    // Trace: the order totals 100 and this line pays 60 by "X", so choosing "G" next refills the
    // open amount with 100 - 60 = 40; adding it makes two lines summing to 100.
    AddLine(*d, "X", "60");
    Choose(*d, "G");
    EXPECT_EQ(d->edRealAmount->text(), QString("40"));
    QTest::mouseClick(d->btnAddPay, Qt::LeftButton);
    EXPECT_EQ(d->grdPay->model()->rowCount(), 2);
    EXPECT_EQ(d->grdPay->model()->headerData(0, Qt::Horizontal).toString(), QString("支付方式"));
    EXPECT_EQ(d->lblTotalPay->text(), QString("支付金额：100"));
    // "删除该支付" from the grid's pop-up, then the line again.
    d->grdPay->selectRow(1);
    // Emitting the signal pops the grid's menu without a real right-click. Row 1 is the 40 on "G",
    // which the delete action then removes.
    emit d->grdPay->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(d->pmPay->isVisible());
    d->actDeletePay->trigger();
    // The pop-up is hidden by hand so it does not stay open over the dialog for the picture.
    d->pmPay->hide();
    EXPECT_EQ(d->grdPay->model()->rowCount(), 1);
    // Choosing "G" again refills the 40 the deleted line left open, bringing the lines back to
    // 100.
    Choose(*d, "G");
    QTest::mouseClick(d->btnAddPay, Qt::LeftButton);
    // No dialog has been raised so far; on failure the last recorded text is printed.
    ASSERT_TRUE(rec_->Empty()) << rec_->Last().text;

    // Taken before btnTake, because a finished take hides the dialog.
    Picture(*d, "UIOrderHandlerProp");
    QTest::mouseClick(d->btnTake, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->isVisible());
    // The core's recorded condition carries "G", the mode chosen last.
    EXPECT_EQ(core_->Condition.PayModeCode, "G");
    EXPECT_EQ(d->lblProgress->text(), QString("打印完毕!"));
    // The bar ends at 2, the number of seat rows in lvSeats.
    EXPECT_EQ(d->pbPrint->value(), 2);
    EXPECT_EQ(rec_->Last(), (DialogRecord{DialogKind::Prompt, "打印完毕!", "操作提示"}));
    // The ticket face the core printed with must be the dialog's own child face.
    EXPECT_EQ(core_->Face, d->findChild<platform::TQORTicketFace*>()) << "the hidden face goes to the core";
}

// A paid order opens with its paid line, nothing left to take and no way to add one.
TEST_F(UIOrderHandlerPropTest, APaidOrderOpensWithItsPaidLineAndTakesWithOnePress) {
    // The pay line belongs to the paid order on the server.
    demo_.Exec("INSERT OR IGNORE INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS) "
               "VALUES ('01', '09000001', 'P0000001', 'H1', 'R')");
    // The account row for the order's "W" payment of 100 must be inserted; Exec has to return 1.
    ASSERT_EQ(demo_.Exec("INSERT INTO QOR_ORDER_ACCOUNT_SHOW (NODECODE, PKID, ORDERCODE, PAYMODECODE, RELACCEPTABLES) "
                         "VALUES ('01', 1, '09000001', 'W', 100)"),
              1);
    // The local record is set to match the server rows, status R and mode W, before the dialog
    // opens.
    order_.OrderStatus.Code = "R";
    order_.PayModeCode = "W";
    auto d = Open();
    ASSERT_EQ(d->grdPay->model()->rowCount(), 1);
    EXPECT_EQ(d->grdPay->model()->index(0, 0).data().toString(), QString("微信支付"));
    EXPECT_EQ(d->lblTotalPay->text(), QString("支付金额：100"));
    // Paid 100 of 100 leaves 0 to collect, so adding a line is disabled while taking stays
    // enabled.
    EXPECT_EQ(d->edRealAmount->text().toDouble(), 0);
    EXPECT_FALSE(d->btnAddPay->isEnabled());
    EXPECT_TRUE(d->btnTake->isEnabled());
    d->grdPay->selectRow(0);
    emit d->grdPay->customContextMenuRequested(QPoint(5, 5));
    // The paid line loaded from the server cannot be deleted from the pop-up.
    EXPECT_FALSE(d->actDeletePay->isEnabled());
    d->pmPay->hide();
    Picture(*d, "UIOrderHandlerProp-paid");
    QTest::mouseClick(d->btnTake, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The one paid line is handed to the core with the take.
    EXPECT_EQ(core_->PayLines.rows.size(), 1u);
}

// A paid order asks for no money: no pay-line inputs, the line says so and the
// button only prints; an order to be paid keeps its inputs and 收款出票.
TEST_F(UIOrderHandlerPropTest, APaidOrderSaysNothingIsToCollectAndItsButtonOnlyPrints) {
    // Status R counts as paid and gets the print-only caption; B and N are still to be paid and
    // keep 收款出票 and the pay-line inputs.
    const struct {
        const char* status;
        bool paid;
        const char* button;
    } cases[] = {{"R", true, "出票"}, {"B", false, "收款出票"}, {"N", false, "收款出票"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        order_.OrderStatus.Code = c.status;
        // A fresh dialog for each case; the previous one is destroyed when its unique_ptr leaves
        // scope at the end of the iteration.
        auto d = Open();
        EXPECT_EQ(d->btnTake->text(), QString(c.button));
        EXPECT_EQ(d->lblPaid->isVisible(), c.paid);
        // The label text is set in every case; only its visibility follows the status.
        EXPECT_EQ(d->lblPaid->text(), QString("已支付，无需收款"));
        QWidget* const inputs[] = {d->edRealAmount, d->edPayRemark, d->btnAddPay};
        for (QWidget* input : inputs) EXPECT_EQ(input->isVisible(), !c.paid) << input->metaObject()->className();
        // Only the paid case is taken, to check that one press accepts it with no pay line added.
        if (c.paid) {
            Picture(*d, "UIOrderHandlerProp-paid-nothing-to-collect");
            QTest::mouseClick(d->btnTake, Qt::LeftButton);
            EXPECT_EQ(d->result(), QDialog::Accepted);
        }
    }
}

// With CanEditCustomer false the edit button is disabled; closing rejects the dialog and leaves
// the core without any recorded call.
TEST_F(UIOrderHandlerPropTest, CustomerEditFollowsTheOpenerAndCloseRejects) {
    auto d = Open(false);
    EXPECT_FALSE(d->btnEditCustomer->isEnabled());
    QTest::mouseClick(d->btnClose, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(core_->Calls.empty());
}

// With no member loaded, the member-card mode "M" disables both adding a line and taking. The
// buttons follow the current choice, so picking "X" afterwards enables them again.
TEST_F(UIOrderHandlerPropTest, MemberCardWithoutAMemberDisablesBothPayButtons) {
    auto d = Open();
    Choose(*d, "M");
    EXPECT_FALSE(d->btnAddPay->isEnabled());
    EXPECT_FALSE(d->btnTake->isEnabled());
    Choose(*d, "X");
    EXPECT_TRUE(d->btnAddPay->isEnabled());
    EXPECT_TRUE(d->btnTake->isEnabled());
}

TEST_F(UIOrderHandlerPropTest, ClosingIsRefusedWhilePrinting) {
    auto d = Open();
    AddLine(*d, "X", "100");
    bool stayed = true, closeEnabled = true;
    // The hook runs inside the core's print, so it sees the dialog mid-take; the flags are and-ed
    // so a hook run more than once keeps any failure.
    core_->DuringPrint = [&] {
        closeEnabled = closeEnabled && d->btnClose->isEnabled();
        // Both reject and close are tried while printing; the dialog must stay visible and its
        // close button disabled.
        d->reject();
        d->close();
        stayed = stayed && d->isVisible();
    };
    QTest::mouseClick(d->btnTake, Qt::LeftButton);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(closeEnabled);
    // Once the print ends the dialog is accepted as usual.
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

// Trace: the first print returns 2, which raises one error with that code's message and opens the
// reconcile dialog listing the one seat still unprinted. The first continue reprints with result
// 2, so the dialog stays with seat 102 listed; the second returns 0 and the dialog closes
// accepted.
TEST_F(UIOrderHandlerPropTest, APartialPrintOpensTheReconcileDialogWhichFinishesIt) {
    core_->PrintResults = {2};
    core_->RePrintResults = {2, 0};
    auto d = Open();
    AddLine(*d, "X", "100");
    std::vector<int> listed;
    // Both flags start false, so they can pass only if the hand actually runs.
    bool noCloseBox = false, stayedOpen = false;
    std::string picture;
    testing::ModalHand hand([&](QWidget& modal) {
        // A failed ASSERT here returns from the lambda only, leaving the flags false so the checks
        // after the take fail too.
        auto* r = qobject_cast<TUIReconcilePrint*>(&modal);
        ASSERT_NE(r, nullptr);
        noCloseBox = !(r->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(r->windowTitle(), QString("纠错-打印出票"));
        EXPECT_EQ(r->lblMessage->text().toStdString(), platform::_ResultSaleTicketCoreMsg(2));
        listed.push_back(r->lvSeats->rowCount());
        // Only the first visit takes the picture.
        if (picture.empty()) picture = Picture(*r, "UIReconcilePrint");
        // The first reprint leaves the seat unprinted: the dialog stays with it listed.
        QTest::mouseClick(r->btnContinue, Qt::LeftButton);
        stayedOpen = r->isVisible();
        listed.push_back(r->lvSeats->rowCount());
        EXPECT_EQ(r->lvSeats->item(0, 3)->text(), QString("102"));
        QTest::mouseClick(r->btnContinue, Qt::LeftButton);
        EXPECT_FALSE(r->isVisible());
        EXPECT_EQ(r->result(), QDialog::Accepted);
    });
    QTest::mouseClick(d->btnTake, Qt::LeftButton);
    EXPECT_EQ(hand.Handled(), 1);
    EXPECT_TRUE(noCloseBox);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(listed, (std::vector<int>{1, 1}));
    // The take dialog is accepted once the reconcile dialog finishes.
    EXPECT_EQ(d->result(), QDialog::Accepted) << "the order leaves the list";
    // Two tickets in total for the order's two seats, across the print and both reprints.
    EXPECT_EQ(core_->TicketsIssued, 2) << "no seat printed twice";
    // The shared seat list keeps no unprinted seat.
    EXPECT_EQ(platform::pt_SeatInfoList().Unprinted(), 0);
    const std::vector<DialogRecord> errors = rec_->RecordsOf(DialogKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, platform::_ResultSaleTicketCoreMsg(2));
}

TEST_F(UIOrderHandlerPropTest, ReconcileCancelIsRefusedWhileReprinting) {
    platform::TSeatInfoList& list = platform::pt_SeatInfoList();
    core_->PrepareSeatInfoList(list, {"101", "102"}, "", "", "", false);
    // Built directly on the shared seat list prepared with seats 101 and 102, without a take
    // dialog.
    TUIReconcilePrint r(order_, list, "部分打印", nullptr);
    r.show();
    bool cancelEnabled = true, stayed = true;
    // During the reprint, cancel must be disabled and reject and close refused, as for the take
    // dialog's close.
    core_->DuringPrint = [&] {
        cancelEnabled = cancelEnabled && r.btnCancel->isEnabled();
        r.reject();
        r.close();
        stayed = stayed && r.isVisible();
    };
    // One reprint returning 0 prints the rest and closes the dialog accepted.
    core_->RePrintResults = {0};
    QTest::mouseClick(r.btnContinue, Qt::LeftButton);
    EXPECT_FALSE(cancelEnabled);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(r.result(), QDialog::Accepted);
    EXPECT_FALSE(r.isVisible());
    // "取消" closes as cancelled when nothing runs.
    TUIReconcilePrint again(order_, list, "部分打印", nullptr);
    again.show();
    QTest::mouseClick(again.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(again.result(), QDialog::Rejected);
}

// The package's take-one dialog behind the screen; the screen's other dialogs recorded.
class ForwardingDialogs final : public IOrderHandlerDialogs {
public:
    // Created together with the object, from the package's screens.
    std::shared_ptr<IOrderHandlerDialogs> Package = NewOrderHandlerScreens();
    std::vector<std::string> Calls;
    bool TakeOrder(QWidget* owner, TodrHOrderInfoRecord& order, const std::string& mode) override {
        return Package->TakeOrder(owner, order, mode);
    }
    void EditCustomer(QWidget*, TodrHOrderInfoRecord& order) override { Calls.push_back("EditCustomer:" + order.OrderCode); }
    void PrintShippingList(QWidget*, const TodrHOrderInfoRecord& order) override {
        Calls.push_back("PrintShippingList:" + order.OrderCode);
    }
};

TEST_F(UIOrderHandlerPropTest, TheScreensTakeTicketsOpensTheDialogWithTheScreensCustomerEditAndShippingList) {
    auto dialogs = std::make_shared<ForwardingDialogs>();
    // Installed for this test; the Reset guard puts nullptr back on any exit, an early ASSERT
    // return included.
    SetOrderHandlerDialogs(dialogs);
    struct Reset {
        ~Reset() { SetOrderHandlerDialogs(nullptr); }
    } reset;
    demo_.AddTestOrders();
    TUIOrderHandler form;
    // A call-centre order's customer is edited by its creator.
    form.SnapIn().SetContext(demo_.ContextOf("zhangw"));
    form.show();
    QApplication::processEvents();
    const struct {
        const char* order;
        bool edit;
    } cases[] = {{"09000002", true}, {"09000001", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        dialogs->Calls.clear();
        // Tab 1 searches one order by its code; actions are refreshed after typing and again after
        // selecting, before each is checked or triggered.
        form.pcSearch->setCurrentIndex(1);
        form.edOrderCode->setText(c.order);
        form.UpdateActions();
        form.actSearchOrder->trigger();
        QApplication::processEvents();
        ASSERT_EQ(form.lvOrderList->topLevelItemCount(), 1);
        form.lvOrderList->setCurrentItem(form.lvOrderList->topLevelItem(0));
        form.UpdateActions();
        ASSERT_TRUE(form.actOrderTakeTicket->isEnabled());
        EXPECT_EQ(form.actEditCustomer->isEnabled(), c.edit);
        // Starts at the opposite of the expected value so the check after the take fails if the
        // hand never runs.
        bool editEnabled = !c.edit;
        testing::ModalHand hand([&](QWidget& modal) {
            auto* d = qobject_cast<TUIOrderHandlerProp*>(&modal);
            ASSERT_NE(d, nullptr);
            editEnabled = d->btnEditCustomer->isEnabled();
            // The dialog's edit button must mirror the screen's edit action. Edit is pressed only
            // when enabled, then shipping list, then the prefilled pay line, then take.
            if (editEnabled) QTest::mouseClick(d->btnEditCustomer, Qt::LeftButton);
            QTest::mouseClick(d->btnPrintShippingList, Qt::LeftButton);
            QTest::mouseClick(d->btnAddPay, Qt::LeftButton);
            QTest::mouseClick(d->btnTake, Qt::LeftButton);
        });
        // Trigger blocks while the modal dialog runs; the hand works it and takes the order.
        form.actOrderTakeTicket->trigger();
        EXPECT_EQ(hand.Handled(), 1);
        EXPECT_EQ(editEnabled, c.edit);
        std::vector<std::string> expected;
        if (c.edit) expected.push_back(std::string("EditCustomer:") + c.order);
        expected.push_back(std::string("PrintShippingList:") + c.order);
        // The screen's own dialogs get the edit, when allowed, and the shipping list, each with
        // the order code.
        EXPECT_EQ(dialogs->Calls, expected);
        EXPECT_EQ(core_->Condition.OrderCode, c.order);
        EXPECT_EQ(form.lvOrderList->topLevelItemCount(), 0) << "the taken order leaves the list";
    }
}

TEST_F(UIOrderHandlerPropTest, ADemoBookingIsFoundPaidInTwoLinesAccountedAndPrintedToTheSpool) {
    platform::testing::TempDir spool;
    ::setenv(platform::kSpoolDirVariable, spool.Path().c_str(), 1);
    // The package's real core prints ticket faces into a temporary spool folder named by the
    // environment variable.
    platform::SetSaleTicketCoreFactory([] { return platform::NewSaleTicketCore(); });
    auto dialogs = std::make_shared<ForwardingDialogs>();
    SetOrderHandlerDialogs(dialogs);
    struct Reset {
        // Clears the dialogs and the spool variable on any exit.
        ~Reset() {
            SetOrderHandlerDialogs(nullptr);
            ::unsetenv(platform::kSpoolDirVariable);
        }
    } reset;
    TUIOrderHandler form;
    form.SnapIn().SetContext(demo_.ContextOf("lina"));
    form.show();
    QApplication::processEvents();
    form.pcSearch->setCurrentIndex(1);
    form.edOrderCode->setText("01000006");  // a call-centre booking
    form.UpdateActions();
    form.actSearchOrder->trigger();
    QApplication::processEvents();
    ASSERT_EQ(form.lvOrderList->topLevelItemCount(), 1) << (rec_->Empty() ? "" : rec_->Last().text);
    form.lvOrderList->setCurrentItem(form.lvOrderList->topLevelItem(0));
    form.UpdateActions();
    ASSERT_TRUE(form.actOrderTakeTicket->isEnabled());
    int seats = 0, lines = 0;
    testing::ModalHand hand([&](QWidget& modal) {
        auto* d = qobject_cast<TUIOrderHandlerProp*>(&modal);
        ASSERT_NE(d, nullptr);
        seats = d->lvSeats->rowCount();
        // The amount due is the dialog's prefilled amount when no pay line exists yet, and 0
        // otherwise.
        const double due = d->Module().cdsPayModeMoney().IsEmpty() ? std::stod(d->edRealAmount->text().toStdString()) : 0;
        Choose(*d, "X");
        // Trace: a due of D is paid as D - 20 by "X", so choosing "G" refills the open 20, which
        // the second add books.
        d->edRealAmount->setText(QString::number(due - 20, 'f', 2));
        QTest::mouseClick(d->btnAddPay, Qt::LeftButton);
        Choose(*d, "G");  // the rest of 20 on account
        QTest::mouseClick(d->btnAddPay, Qt::LeftButton);
        lines = d->grdPay->model()->rowCount();
        QTest::mouseClick(d->btnTake, Qt::LeftButton);
    });
    form.actOrderTakeTicket->trigger();
    EXPECT_EQ(hand.Handled(), 1);
    EXPECT_EQ(lines, 2);
    EXPECT_GT(seats, 0);
    const std::vector<DialogRecord> errors = rec_->RecordsOf(DialogKind::Error);
    // The message is built only on failure, when at least one error exists.
    EXPECT_TRUE(errors.empty()) << errors.front().text;
    EXPECT_EQ(rec_->RecordsOf(DialogKind::Prompt).back(), (DialogRecord{DialogKind::Prompt, "打印完毕!", "操作提示"}));
    EXPECT_EQ(form.lvOrderList->topLevelItemCount(), 0) << "the taken order leaves the list";
    int faces = 0;
    // Counts PNG files anywhere under the spool; each bool adds 0 or 1.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(spool.Path()))
        faces += entry.is_regular_file() && entry.path().extension() == ".png";
    EXPECT_EQ(faces, seats) << "one ticket face a seat";
    // Taken: the same search finds it no more among the orders to take.
    EXPECT_EQ(platform::pt_SeatInfoList().Unprinted(), 0);
}

// A demo booking taken on the package's core while the printer (the spool
// folder) is broken from the first ticket: the progress ends on the printer's
// message, the reconcile dialog says nothing was printed, and once the
// printer is back "继续打印" prints the rest with the bar full. When another
// till printed the rest meanwhile, "继续打印" says every ticket is printed.
class BrokenPrinterTake : public UIOrderHandlerPropTest {
protected:
    // The base setup runs first so the context is set before the order is looked up.
    void SetUp() override {
        UIOrderHandlerPropTest::SetUp();
        ::setenv(platform::kSpoolDirVariable, broken_.c_str(), 1);
        std::ofstream(broken_) << "not a folder";
        platform::SetSaleTicketCoreFactory([] { return platform::NewSaleTicketCore(); });
        // The order is read from the data provider by its code and exactly one match is required;
        // its clone becomes order_.
        std::unique_ptr<TodrHOrderInfoList> found = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("01000006");
        ASSERT_TRUE(found && found->Count() == 1);
        order_ = *found->GetCloneItems(0);
    }
    void TearDown() override {
        ::unsetenv(platform::kSpoolDirVariable);
        UIOrderHandlerPropTest::TearDown();
    }
    // Takes the order; `inReconcile` runs in the reconcile dialog, once.
    void Take(const std::function<void(TUIOrderHandlerProp&, TUIReconcilePrint&)>& inReconcile) {
        // An empty opener: no customer edit or shipping list is used on this road.
        auto d = std::make_unique<TUIOrderHandlerProp>(order_, "Y", member_, TOrderHandlerPropOpener{});
        d->show();
        QApplication::processEvents();
        seats_ = d->lvSeats->rowCount();
        // More than one seat is required so a print can stop with seats left over.
        ASSERT_GT(seats_, 1);
        Choose(*d, "X");
        // "X" with the prefilled amount pays the whole order in one line.
        QTest::mouseClick(d->btnAddPay, Qt::LeftButton);
        // The reconcile dialog must open exactly once; inReconcile gets the take dialog and the
        // reconcile dialog together.
        testing::ModalHand hand([&](QWidget& modal) {
            auto* r = qobject_cast<TUIReconcilePrint*>(&modal);
            ASSERT_NE(r, nullptr);
            inReconcile(*d, *r);
        });
        QTest::mouseClick(d->btnTake, Qt::LeftButton);
        EXPECT_EQ(hand.Handled(), 1);
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    // A second till on the same demo database.
    platform::ITicketOfficeServer& OtherTill() {
        // A second connection on the demo database file, logged in as the same demo user. The
        // dynamic_cast on a reference throws std::bad_cast if the connection is not a
        // ticket-office server. Kept in otherTill_ so it lives as long as the fixture.
        otherTill_ = platform::EmbeddedServer::Open(demo_.DatabaseFile());
        EXPECT_TRUE(otherTill_->Login("lina", platform::testing::kDemoPassword));
        return dynamic_cast<platform::ITicketOfficeServer&>(*otherTill_);
    }
    platform::testing::TempDir spool_;
    // Declared after spool_, so spool_ already exists when this path is built from it.
    std::string broken_ = spool_.Path() + "/jammed";
    std::shared_ptr<platform::IServerConnection> otherTill_;
    int seats_ = 0;
};

TEST_F(BrokenPrinterTake, NothingPrintedIsSaidSoAndTheReprintFillsTheBar) {
    std::string jamLabel, message, doneLabel;
    int jamBar = -1, doneBar = -1, doneMax = 0;
    Take([&](TUIOrderHandlerProp& d, TUIReconcilePrint& r) {
        // Snapshot while the reconcile dialog is open, before the spool is repaired.
        jamLabel = d.lblProgress->text().toStdString();
        jamBar = d.pbPrint->value();
        message = r.lblMessage->text().toStdString();
        Picture(r, "UIReconcilePrint_NonePrinted");
        ::setenv(platform::kSpoolDirVariable, spool_.Path().c_str(), 1);
        QTest::mouseClick(r.btnContinue, Qt::LeftButton);
        doneLabel = r.lblProgress->text().toStdString();
        doneBar = r.pbPrint->value();
        doneMax = r.pbPrint->maximum();
        EXPECT_EQ(r.result(), QDialog::Accepted);
    });
    const std::vector<DialogRecord> errors = rec_->RecordsOf(DialogKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(jamLabel, errors[0].text) << "the progress ends on the printer's message";
    // rfind from position 0 can only find a prefix, so npos means the label does not start with
    // "正在打印：".
    EXPECT_EQ(jamLabel.rfind("正在打印：", 0), std::string::npos) << jamLabel;
    EXPECT_EQ(jamBar, 0);
    EXPECT_EQ(message, "订单的门票一张也未打印，请检查打印机后继续打印！");
    EXPECT_EQ(doneLabel, "打印完毕!");
    // Both the bar's maximum and its final value equal the order's seat count.
    EXPECT_EQ(doneMax, seats_);
    EXPECT_EQ(doneBar, seats_);
    EXPECT_EQ(platform::pt_SeatInfoList().Unprinted(), 0);
}

TEST_F(BrokenPrinterTake, ATillThatLostTheRaceIsToldEveryTicketIsPrinted) {
    std::string label;
    bool closed = false;
    Take([&](TUIOrderHandlerProp&, TUIReconcilePrint& r) {
        // Another till prints every seat of the order meanwhile.
        const std::string context = demo_.ContextOf("lina");
        platform::ITicketOfficeServer& other = OtherTill();
        // Each seat is output and marked printed on the other till; each output must return one
        // row.
        for (const platform::TSaleSeatInfo& seat : platform::pt_SeatInfoList().Items) {
            ASSERT_EQ(other.OutputTicket(context, seat.SeatCode, "1", "N", order_.SaleClassCode, order_.ProductCode)
                          .rows.size(),
                      1u);
            ASSERT_TRUE(other.TicketPrinted(context, order_.OrderCode, seat.SeatCode));
        }
        // The spool still names the plain file here.
        QTest::mouseClick(r.btnContinue, Qt::LeftButton);
        label = r.lblProgress->text().toStdString();
        closed = !r.isVisible() && r.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(label, "订单的门票已全部打印！");
    EXPECT_EQ(rec_->Last(), (DialogRecord{DialogKind::Prompt, "订单的门票已全部打印！", "操作提示"}));
    // No error may report a partial print.
    for (const DialogRecord& e : rec_->RecordsOf(DialogKind::Error))
        EXPECT_EQ(e.text.find("只打印了一部分"), std::string::npos) << e.text;
}

TEST_F(BrokenPrinterTake, ASeatAnotherTillPrintsSaysWhenItComesBack) {
    std::string label;
    int bar = -1;
    Take([&](TUIOrderHandlerProp&, TUIReconcilePrint& r) {
        // Another till claims the first seat and prints nothing more.
        const std::string context = demo_.ContextOf("lina");
        platform::ITicketOfficeServer& other = OtherTill();
        // The first seat is output on the other till but never marked printed.
        const std::int64_t claimed = platform::pt_SeatInfoList().Items.front().SeatCode;
        ASSERT_EQ(other.OutputTicket(context, claimed, "1", "N", order_.SaleClassCode, order_.ProductCode).rows.size(),
                  1u);
        ::setenv(platform::kSpoolDirVariable, spool_.Path().c_str(), 1);
        QTest::mouseClick(r.btnContinue, Qt::LeftButton);
        label = r.lblProgress->text().toStdString();
        bar = r.pbPrint->value();
        EXPECT_TRUE(r.isVisible()) << "the claimed seat stays listed";
        // The claimed seat keeps the dialog open, so it is closed with cancel.
        QTest::mouseClick(r.btnCancel, Qt::LeftButton);
    });
    const std::vector<DialogRecord> errors = rec_->RecordsOf(DialogKind::Error);
    // Two errors: the jam from the first print, then the claimed seat's message.
    ASSERT_EQ(errors.size(), 2u);
    const std::string elsewhere = errors[1].text;
    // rfind from 0 returning 0 means the text starts with "座位". The size guard below keeps
    // substr's start valid for the suffix check.
    EXPECT_EQ(elsewhere.rfind("座位", 0), 0u) << elsewhere;
    const std::string tail = "的票正在其他售票点打印，本次未打印；若该售票点已停止打印，2分钟后可重新打印";
    ASSERT_GT(elsewhere.size(), tail.size());
    EXPECT_EQ(elsewhere.substr(elsewhere.size() - tail.size()), tail);
    EXPECT_EQ(label, elsewhere);
    // Nothing new was printed.
    EXPECT_EQ(bar, 0);
}

}  // namespace
}  // namespace qor
