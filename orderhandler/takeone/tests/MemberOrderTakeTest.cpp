// Member orders of the demo taken from the order-handling screen through
// the package's take-one dialog, the member looked up on the demo's server:
// each operator takes the orders of his ticket centre's members, and is told
// whose member it is when the order's member is another centre's.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>

#include "CADBPipe.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerDialogs.h"
#include "OrderHandlerTestSupport.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "SaleTicketCoreImpl.h"
#include "SpoolFolder.h"
#include "TestFiles.h"
#include "UIOrderHandler.h"
#include "UIOrderHandlerProp.h"
#include "ValueConvert.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;

class MemberOrderTakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::EnsureApplication();
        ::setenv(platform::kSpoolDirVariable, spool_.Path().c_str(), 1);
        platform::SetSaleTicketCoreFactory([] { return platform::NewSaleTicketCore(); });
        SetOrderHandlerDialogs(NewOrderHandlerScreens());
    }
    void TearDown() override {
        SetOrderHandlerDialogs(nullptr);
        platform::SetSaleTicketCoreFactory({});
        ::unsetenv(platform::kSpoolDirVariable);
        FinalizeOrderHandler();
    }

    // 订单取票 on the order found by its code, paid in cash; the dialog's
    // messages are in rec_, and a dialog the take leaves open is closed.
    void Take(const std::string& user, const std::string& order) {
        TUIOrderHandler form;
        form.SnapIn().SetContext(demo_.ContextOf(user));
        form.show();
        QApplication::processEvents();
        form.pcSearch->setCurrentIndex(1);
        form.edOrderCode->setText(QString::fromStdString(order));
        form.UpdateActions();
        form.actSearchOrder->trigger();
        QApplication::processEvents();
        ASSERT_EQ(form.lvOrderList->topLevelItemCount(), 1) << (rec_->Empty() ? "" : rec_->Last().text);
        form.lvOrderList->setCurrentItem(form.lvOrderList->topLevelItem(0));
        form.UpdateActions();
        ASSERT_TRUE(form.actOrderTakeTicket->isEnabled());
        testing::ModalHand hand([](QWidget& modal) {
            auto* d = qobject_cast<TUIOrderHandlerProp*>(&modal);
            ASSERT_NE(d, nullptr);
            const int cash = d->cbPayMode->findData(QStringLiteral("X"));
            ASSERT_GE(cash, 0);
            d->cbPayMode->setCurrentIndex(cash);
            emit d->cbPayMode->activated(cash);
            QTest::mouseClick(d->btnAddPay, Qt::LeftButton);
            QTest::mouseClick(d->btnTake, Qt::LeftButton);
            if (d->isVisible()) d->reject();
        });
        form.actOrderTakeTicket->trigger();
        EXPECT_EQ(hand.Handled(), 1);
    }
    std::string StatusOf(const std::string& order) {
        platform::TCADBPipe pipe;
        const platform::DataPacket p = pipe.GetData(demo_.ContextOf("wangjg"),
                                                    "SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?",
                                                    {platform::Variant(order)});
        return p.rows.empty() ? std::string() : platform::VariantToText(p.rows[0].values[0]);
    }

    platform::testing::TempDir spool_;
    testing::OrderHandlerDemo demo_;
    std::shared_ptr<platform::RecordingDialogService> rec_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scopedDialogs_{rec_};
};

TEST_F(MemberOrderTakeTest, EachOperatorTakesTheMemberOrdersOfHisTicketCentre) {
    const struct {
        const char* user;
        const char* order;  // a booking for a member of the user's ticket centre
    } cases[] = {
        {"wangjg", "01000008"},  // the theatre's own member 方云帆
        {"lina", "01000009"},    // 王芳 of the Orient ticket centre
        {"zhangw", "01000007"},  // 周强 of the Orient ticket centre
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        rec_->Clear();
        ASSERT_EQ(StatusOf(c.order), "B");
        Take(c.user, c.order);
        for (const DialogRecord& r : rec_->Records()) EXPECT_NE(r.kind, DialogKind::Error) << r.text;
        ASSERT_FALSE(rec_->Empty());
        EXPECT_EQ(rec_->Last(), (DialogRecord{DialogKind::Prompt, "打印完毕!", "操作提示"}));
        EXPECT_EQ(StatusOf(c.order), "A");
    }
}

TEST_F(MemberOrderTakeTest, AMemberOfAnotherTicketCentreIsNamedAndTheOrderStaysAsItWas) {
    Take("wangjg", "01000009");
    ASSERT_FALSE(rec_->Empty());
    EXPECT_EQ(rec_->Records().front(),
              (DialogRecord{DialogKind::Prompt,
                            "没有查到会员信息，请与管理员联系！\n订单的会员（会员号 1002，卡号 80000002）不是本票务中心 "
                            "DF001 的会员，请由该会员所属票务中心的操作员取票。",
                            "操作提示"}));
    EXPECT_EQ(StatusOf("01000009"), "B");
}

}  // namespace
}  // namespace qor
