#include "RoadCartSteps.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "DemoChoices.h"
#include "QORSeatMapCompositeShow.h"
#include "SaleFormSteps.h"
#include "ScriptedScreens.h"
#include "UITicketOfficeBatchShow.h"
#include "UITicketOfficeShoppingCardShow.h"
#include "UITicketOfficeShow.h"

namespace qor::testing {

void OpenPerformance(TUITicketOfficeShow& form, ScriptedScreens& screens, const std::string& product) {
    screens.choices.push_back(HallChoice(product));
    screens.sections.push_back("H1");
    form.UpdateActions();
    ASSERT_TRUE(form.actSelectProduct()->isEnabled());
    form.actSelectProduct()->trigger();
    ASSERT_TRUE(form.Module().SectionLoaded());
    ASSERT_EQ(form.Module().ProductCode(), product);
}

CartOrder PutInCart(TUITicketOfficeShow& form, ScriptedScreens& screens, int count) {
    CartOrder order;
    order.seats = PickFreeSeats(form, count);
    EXPECT_EQ(form.SeatMap()->GetSelectedCellCount(), static_cast<int>(order.seats.size()));
    bool pressed = false;
    screens.onBatchForm = [&](TCDTicketOfficeShow& module) {
        QTimer::singleShot(0, [&] {
            ASSERT_NE(UITicketOfficeBatchShow, nullptr);
            pressed = true;
            UITicketOfficeBatchShow->btnToShoppingCart->click();
        });
        form.Screens().ShowSaleBatchForm(module);
    };
    form.UpdateActions();
    EXPECT_TRUE(form.actBatch()->isEnabled());
    form.actBatch()->trigger();
    QApplication::processEvents();
    screens.onBatchForm = nullptr;
    EXPECT_TRUE(pressed);
    auto& list = form.Module().cdsOrderList;
    if (!list.Active() || list.IsEmpty()) {
        ADD_FAILURE() << "the cart lists no order";
        return order;
    }
    list.Last();
    order.code = list.FieldByName("ORDERCODE").AsString();
    order.seatCount = static_cast<int>(list.FieldByName("SEATCOUNT").AsInteger());
    order.money = list.FieldByName("RECEIVABLES").AsFloat();
    return order;
}

void PayIntoCart(TUITicketOfficeShow& form, const char* payMode, double amount, const char* remark) {
    TUITicketOfficeShoppingCardShow& cart = *form.UITicketOfficeShoppingCardShow();
    cart.DBLCB_PayMode->setCurrentIndex(cart.DBLCB_PayMode->findData(QString::fromUtf8(payMode)));
    ASSERT_GE(cart.DBLCB_PayMode->currentIndex(), 0) << payMode;
    cart.DBLCB_PayModeClick();
    cart.edtRealPrice->setText(QString::number(amount, 'f', 2));
    cart.PayRemark->setText(QString::fromUtf8(remark));
    cart.UpdateActions();
    ASSERT_TRUE(cart.btnPayOK->isEnabled());
    cart.btnPayOK->click();
}

double CartDue(TUITicketOfficeShow& form) {
    return form.UITicketOfficeShoppingCardShow()->lblBatchReceivables->text().toDouble();
}

void SettleCart(TUITicketOfficeShow& form) {
    TUITicketOfficeShoppingCardShow& cart = *form.UITicketOfficeShoppingCardShow();
    cart.UpdateActions();
    ASSERT_TRUE(cart.btnBatchAccountPrint->isEnabled());
    cart.btnBatchAccountPrint->click();
    QApplication::processEvents();
}

}  // namespace qor::testing
