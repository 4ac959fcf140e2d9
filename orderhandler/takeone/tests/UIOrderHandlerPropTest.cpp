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
#include <QTest>

#include "OrderHandlerCommon.h"
#include "OrderHandlerTestSupport.h"
#include "QORTicketFace.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "TakeOneTestSupport.h"
#include "UIOrderHandlerProp.h"
#include "UIReconcilePrint.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;

class UIOrderHandlerPropTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::EnsureApplication();
        SetOrderHandlerContext(demo_.ContextOf("lina"));
    }
    void TearDown() override { FinalizeOrderHandler(); }

    std::unique_ptr<TUIOrderHandlerProp> Open(bool canEdit = true) {
        TOrderHandlerPropOpener opener;
        opener.CanEditCustomer = canEdit;
        opener.EditCustomer = [this](TodrHOrderInfoRecord& o) {
            opener_.push_back("EditCustomer:" + o.OrderCode);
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
    static void Choose(TUIOrderHandlerProp& d, const char* code) {
        const int i = d.cbPayMode->findData(QString(code));
        ASSERT_GE(i, 0) << code;
        d.cbPayMode->setCurrentIndex(i);
        emit d.cbPayMode->activated(i);
    }
    static void AddLine(TUIOrderHandlerProp& d, const char* code, const char* amount) {
        Choose(d, code);
        d.edRealAmount->setText(amount);
        QTest::mouseClick(d.btnAddPay, Qt::LeftButton);
    }
    static std::string Picture(QWidget& w, const char* name) {
        const QString dir = QDir::currentPath() + "/takeone_pictures";
        QDir().mkpath(dir);
        const QString file = dir + "/" + name + ".png";
        EXPECT_TRUE(w.grab().save(file));
        return file.toStdString();
    }

    std::shared_ptr<platform::RecordingDialogService> rec_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scopedDialogs_{rec_};
    std::shared_ptr<testing::RecordingSaleTicketCore> core_ = std::make_shared<testing::RecordingSaleTicketCore>();
    testing::ScopedCore scopedCore_{core_};
    testing::OrderHandlerDemo demo_;
    TodrHOrderInfoRecord order_ = testing::MakeOrder();
    testing::RecordingMemberSteps member_;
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
    for (const auto& [label, text] : labels) EXPECT_EQ(label->text(), QString(text));
    ASSERT_EQ(d->lvSeats->rowCount(), 2);
    EXPECT_EQ(d->lvSeats->horizontalHeaderItem(3)->text(), QString("座位号"));
    EXPECT_EQ(d->lvSeats->item(1, 3)->text(), QString("102"));
    EXPECT_EQ(d->edRealAmount->text(), QString("100.00"));
    EXPECT_FALSE(d->cbCreditCompany->isVisible());

    QTest::mouseClick(d->btnEditCustomer, Qt::LeftButton);
    EXPECT_EQ(d->lblName->text(), QString("姓名：测试甲改"));
    QTest::mouseClick(d->btnPrintShippingList, Qt::LeftButton);
    EXPECT_EQ(opener_, (std::vector<std::string>{"EditCustomer:09000001", "PrintShippingList:09000001"}));

    // Credit shows its companies; a line of 60 leaves 40 open for the next choice.
    Choose(*d, "G");
    EXPECT_TRUE(d->cbCreditCompany->isVisible());
    EXPECT_GT(d->cbCreditCompany->count(), 0);
    AddLine(*d, "X", "60");
    Choose(*d, "G");
    EXPECT_EQ(d->edRealAmount->text(), QString("40"));
    QTest::mouseClick(d->btnAddPay, Qt::LeftButton);
    EXPECT_EQ(d->grdPay->model()->rowCount(), 2);
    EXPECT_EQ(d->grdPay->model()->headerData(0, Qt::Horizontal).toString(), QString("支付方式"));
    EXPECT_EQ(d->lblTotalPay->text(), QString("支付金额：100"));
    // "删除该支付" from the grid's pop-up, then the line again.
    d->grdPay->selectRow(1);
    emit d->grdPay->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(d->pmPay->isVisible());
    d->actDeletePay->trigger();
    d->pmPay->hide();
    EXPECT_EQ(d->grdPay->model()->rowCount(), 1);
    Choose(*d, "G");
    QTest::mouseClick(d->btnAddPay, Qt::LeftButton);
    ASSERT_TRUE(rec_->Empty()) << rec_->Last().text;

    Picture(*d, "UIOrderHandlerProp");
    QTest::mouseClick(d->btnTake, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(core_->Condition.PayModeCode, "G");
    EXPECT_EQ(d->lblProgress->text(), QString("打印完毕!"));
    EXPECT_EQ(d->pbPrint->value(), 2);
    EXPECT_EQ(rec_->Last(), (DialogRecord{DialogKind::Prompt, "打印完毕!", "操作提示"}));
    EXPECT_EQ(core_->Face, d->findChild<platform::TQORTicketFace*>()) << "the hidden face goes to the core";
}

TEST_F(UIOrderHandlerPropTest, CustomerEditFollowsTheOpenerAndCloseRejects) {
    auto d = Open(false);
    EXPECT_FALSE(d->btnEditCustomer->isEnabled());
    QTest::mouseClick(d->btnClose, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(core_->Calls.empty());
}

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
    core_->DuringPrint = [&] {
        closeEnabled = closeEnabled && d->btnClose->isEnabled();
        d->reject();
        d->close();
        stayed = stayed && d->isVisible();
    };
    QTest::mouseClick(d->btnTake, Qt::LeftButton);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(closeEnabled);
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(UIOrderHandlerPropTest, APartialPrintOpensTheReconcileDialogWhichFinishesIt) {
    core_->PrintResults = {2};
    core_->RePrintResults = {2, 0};
    auto d = Open();
    AddLine(*d, "X", "100");
    std::vector<int> listed;
    bool noCloseBox = false, stayedOpen = false;
    std::string picture;
    testing::ModalHand hand([&](QWidget& modal) {
        auto* r = qobject_cast<TUIReconcilePrint*>(&modal);
        ASSERT_NE(r, nullptr);
        noCloseBox = !(r->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(r->windowTitle(), QString("纠错-打印出票"));
        EXPECT_EQ(r->lblMessage->text().toStdString(), platform::_ResultSaleTicketCoreMsg(2));
        listed.push_back(r->lvSeats->rowCount());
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
    EXPECT_EQ(d->result(), QDialog::Accepted) << "the order leaves the list";
    EXPECT_EQ(core_->TicketsIssued, 2) << "no seat printed twice";
    EXPECT_EQ(platform::pt_SeatInfoList().Unprinted(), 0);
    const std::vector<DialogRecord> errors = rec_->RecordsOf(DialogKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, platform::_ResultSaleTicketCoreMsg(2));
}

TEST_F(UIOrderHandlerPropTest, ReconcileCancelIsRefusedWhileReprinting) {
    platform::TSeatInfoList& list = platform::pt_SeatInfoList();
    core_->PrepareSeatInfoList(list, {"101", "102"}, "", "", "", false);
    TUIReconcilePrint r(order_, list, "部分打印", nullptr);
    r.show();
    bool cancelEnabled = true, stayed = true;
    core_->DuringPrint = [&] {
        cancelEnabled = cancelEnabled && r.btnCancel->isEnabled();
        r.reject();
        r.close();
        stayed = stayed && r.isVisible();
    };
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

}  // namespace
}  // namespace qor
