#include "RoadOrderSteps.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "OrderHandlerCommon.h"
#include "OrderHandlerTestSupport.h"
#include "UIOrderHandler.h"
#include "UIOrderHandlerProp.h"

namespace qor::testing {

TakenOrder FindAndTakeInCash(const std::string& orderCode) {
    TakenOrder taken;
    TUIOrderHandler* form = UIOrderHandlerForm();
    if (!form) {
        ADD_FAILURE() << "the order-handling screen is not open";
        return taken;
    }
    QApplication::processEvents();
    form->pcSearch->setCurrentIndex(1);
    form->edOrderCode->setText(QString::fromStdString(orderCode));
    form->UpdateActions();
    form->actSearchOrder->trigger();
    QApplication::processEvents();
    taken.listed = form->lvOrderList->topLevelItemCount();
    if (taken.listed != 1) return taken;
    form->lvOrderList->setCurrentItem(form->lvOrderList->topLevelItem(0));
    form->UpdateActions();
    if (!form->actOrderTakeTicket->isEnabled()) {
        ADD_FAILURE() << "订单取票 is not offered";
        return taken;
    }
    {
        ModalHand hand([&](QWidget& modal) {
            auto* d = qobject_cast<TUIOrderHandlerProp*>(&modal);
            ASSERT_NE(d, nullptr) << modal.objectName().toStdString();
            taken.seats = d->lvSeats->rowCount();
            const int cash = d->cbPayMode->findData(QString("X"));
            ASSERT_GE(cash, 0);
            d->cbPayMode->setCurrentIndex(cash);
            emit d->cbPayMode->activated(cash);
            taken.paid = d->edRealAmount->text().toDouble();
            QTest::mouseClick(d->btnAddPay, Qt::LeftButton);
            QTest::mouseClick(d->btnTake, Qt::LeftButton);
        });
        form->actOrderTakeTicket->trigger();
        taken.dialogs = hand.Handled();
    }
    taken.rowsAfter = form->lvOrderList->topLevelItemCount();
    return taken;
}

void EndOrderHandling() { FinalizeOrderHandler(); }

}  // namespace qor::testing
