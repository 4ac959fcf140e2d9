/*
 * These steps work on the open order-handling screen, fetched each time through UIOrderHandlerForm
 * and driven with QTest clicks and key presses. Modal dialogs are answered by ModalHand callbacks,
 * whose Handled() counts them. A missing screen, a wrong row count or a disabled action is
 * reported with ADD_FAILURE and returns an empty or default result, so the caller's own
 * expectations fail as well. A search fills the list first, TakeListed and CancelListed need
 * exactly one row, and ListedRows and ExportListed read whatever is listed.
 */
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
#include <QTimer>
#include <QTreeWidget>

#include "GridToExcel.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerTestSupport.h"
#include "UIOrderHandler.h"
#include "UIOrderHandlerProp.h"
#include "UIOrderHandlerSearchProduct.h"
#include "UIThirdPayDialog.h"

namespace qor::testing {

namespace {

// This returns nullptr, with a failure recorded, when the screen is not open.
TUIOrderHandler* OpenForm() {
    TUIOrderHandler* form = UIOrderHandlerForm();
    if (!form) ADD_FAILURE() << "the order-handling screen is not open";
    return form;
}

// The one row listed, selected as a click does; nullptr when not one.
TUIOrderHandler* SelectOnlyRow() {
    TUIOrderHandler* form = OpenForm();
    if (!form) return nullptr;
    if (form->lvOrderList->topLevelItemCount() != 1) {
        ADD_FAILURE() << form->lvOrderList->topLevelItemCount() << " rows listed, not one";
        return nullptr;
    }
    QTreeWidgetItem* row = form->lvOrderList->topLevelItem(0);
    // On its first cell: the row runs wider than the list shows.
    const QRect cell = form->lvOrderList->visualItemRect(row);
    // The click lands 5 px inside the row's left edge at its vertical centre, so it falls within
    // the first cell.
    QTest::mouseClick(form->lvOrderList->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 5, cell.center().y()));
    // UpdateActions runs after the click, so the actions' enabled state reflects the new
    // selection.
    form->UpdateActions();
    if (!row->isSelected()) {
        ADD_FAILURE() << "the click did not select the row";
        return nullptr;
    }
    return form;
}

// The 查询 button as a click runs it; the order codes it listed.
std::vector<std::string> RunSearch(TUIOrderHandler* form) {
    form->UpdateActions();
    form->actSearchOrder->trigger();
    QApplication::processEvents();
    std::vector<std::string> codes;
    // The codes come from the form's Results(), not from the tree's text.
    for (int i = 0; i < form->Results().Count(); ++i) codes.push_back(form->Results()[i].OrderCode);
    return codes;
}

}  // namespace

std::vector<std::string> PreciseSearch(const std::string& orderCode, const std::string& password) {
    TUIOrderHandler* form = OpenForm();
    if (!form) return {};
    QApplication::processEvents();
    // Page 1 of pcSearch holds the precise search. Both fields are cleared so that text from an
    // earlier search is not sent along.
    form->pcSearch->setCurrentIndex(1);
    for (QLineEdit* e : {form->edOrderCode, form->edOrderPassword}) e->clear();
    // An empty orderCode switches the typing to the password field, so PreciseSearch("", pw)
    // searches by password alone.
    QTest::keyClicks(orderCode.empty() ? form->edOrderPassword : form->edOrderCode,
                     QString::fromStdString(orderCode.empty() ? password : orderCode));
    return RunSearch(form);
}

DetailedSearch SearchByTelephone(const std::string& productCode, const std::string& telephone) {
    DetailedSearch search;
    TUIOrderHandler* form = OpenForm();
    if (!form) return search;
    QApplication::processEvents();
    form->pcSearch->setCurrentIndex(0);
    form->rgCreateTime.kind->setCurrentIndex(1);  // 无限制
    {
        // The callback checks every offered product whose code matches, assuming Items() is in the
        // same order as the tree's rows.
        ModalHand hand([&](QWidget& modal) {
            auto* d = qobject_cast<TUIOrderHandlerSearchProduct*>(&modal);
            ASSERT_NE(d, nullptr) << modal.objectName().toStdString();
            const std::vector<TProductItem> items = d->Items();
            for (std::size_t i = 0; i < items.size(); ++i)
                if (items[i].ProductCode == productCode)
                    d->lvProducts->topLevelItem(int(i))->setCheckState(0, Qt::Checked);
            ASSERT_TRUE(d->btnOK->isEnabled()) << productCode << " is not offered";
            d->btnOK->click();
        });
        QTest::mouseClick(form->btnSearchProduct, Qt::LeftButton);
        search.dialogs = hand.Handled();
    }
    // This is read after the ModalHand block ends, once the chosen products have been written back
    // to the screen.
    search.products = form->edProductNames->text().toStdString();
    form->edTelephone->clear();
    QTest::keyClicks(form->edTelephone, QString::fromStdString(telephone));
    // The search runs once per order source. Results are keyed by the source's text, so two
    // sources with the same text keep only the later list.
    for (int source = 0; source < form->cbOrderFrom->count(); ++source) {
        form->cbOrderFrom->setCurrentIndex(source);
        search.listed[form->cbOrderFrom->currentText().toStdString()] = RunSearch(form);
    }
    return search;
}

TakenOrder TakeListed(const std::string& payMode, const std::string& payerCode) {
    TakenOrder taken;
    TUIOrderHandler* form = OpenForm();
    if (!form) return taken;
    // listed counts rows before the selection, and rowsAfter counts them after the take.
    taken.listed = form->lvOrderList->topLevelItemCount();
    if (!SelectOnlyRow()) return taken;
    if (!form->actOrderTakeTicket->isEnabled()) {
        ADD_FAILURE() << "订单取票 is not offered";
        return taken;
    }
    {
        ModalHand hand([&](QWidget& modal) {
            auto* d = qobject_cast<TUIOrderHandlerProp*>(&modal);
            ASSERT_NE(d, nullptr) << modal.objectName().toStdString();
            taken.seats = d->lvSeats->rowCount();
            const int mode = d->cbPayMode->findData(QString::fromStdString(payMode));
            ASSERT_GE(mode, 0) << payMode;
            d->cbPayMode->setCurrentIndex(mode);
            // activated is emitted by hand because setCurrentIndex alone does not run the slot a
            // user's pick runs. edRealAmount is read only afterwards.
            emit d->cbPayMode->activated(mode);
            taken.paid = d->edRealAmount->text().toDouble();
            QTest::mouseClick(d->btnAddPay, Qt::LeftButton);
            // The collection opens over the take dialog, in a loop of its
            // own; the hand of the take dialog is busy in this very step.
            QTimer collect;
            // Interval 0 polls on every event-loop pass. The timer lives in this callback's scope,
            // so it stops when btnTake's click returns.
            collect.setInterval(0);
            QObject::connect(&collect, &QTimer::timeout, [&] {
                auto* pay = qobject_cast<platform::TUIThirdPayDialog*>(QApplication::activeModalWidget());
                if (!pay || !pay->isVisible()) return;
                ++taken.collections;
                QTest::keyClicks(pay->PayCodeEdit(), QString::fromStdString(payerCode));
                QTest::mouseClick(pay->ConfirmButton(), Qt::LeftButton);
                // The dialog is rejected if confirming left it open, so its loop cannot block the
                // take.
                if (pay->isVisible()) pay->reject();
            });
            collect.start();
            QTest::mouseClick(d->btnTake, Qt::LeftButton);
        });
        form->actOrderTakeTicket->trigger();
        taken.dialogs = hand.Handled();
    }
    taken.rowsAfter = form->lvOrderList->topLevelItemCount();
    return taken;
}

TakenOrder FindAndTakeInCash(const std::string& orderCode) {
    TakenOrder taken;
    taken.listed = int(PreciseSearch(orderCode, "").size());
    // When the search lists anything but one row, only listed is set. Otherwise TakeListed sets
    // listed again from the row count.
    if (taken.listed != 1) return taken;
    return TakeListed("X");
}

bool CancelListed(int& rowsAfter) {
    TUIOrderHandler* form = SelectOnlyRow();
    if (!form) return false;
    if (!form->actCancelOrder->isEnabled()) {
        ADD_FAILURE() << "取消订单 is not offered";
        return false;
    }
    form->actCancelOrder->trigger();
    // rowsAfter is left untouched when the function returns false.
    rowsAfter = form->lvOrderList->topLevelItemCount();
    return true;
}

std::vector<std::map<std::string, std::string>> ListedRows() {
    std::vector<std::map<std::string, std::string>> rows;
    TUIOrderHandler* form = OpenForm();
    if (!form) return rows;
    const QTreeWidget* list = form->lvOrderList;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        // Cells are keyed by header caption, so columns with the same caption keep the rightmost
        // cell.
        std::map<std::string, std::string>& row = rows.emplace_back();
        for (int c = 0; c < list->columnCount(); ++c)
            row[list->headerItem()->text(c).toStdString()] = list->topLevelItem(r)->text(c).toStdString();
    }
    return rows;
}

bool ExportListed(const std::string& path) {
    TUIOrderHandler* form = OpenForm();
    if (!form) return false;
    form->UpdateActions();
    if (!form->actExportExcel->isEnabled()) {
        ADD_FAILURE() << "导出EXCEL is not offered";
        return false;
    }
    // The save dialog's asker is replaced so that it returns `path`, then reset with {} so later
    // saves are not redirected. The return value does not confirm that a file was written.
    platform::SetSavePathAsker([path](QWidget*, const QString&) { return QString::fromStdString(path); });
    form->actExportExcel->trigger();
    platform::SetSavePathAsker({});
    return true;
}

std::string OrderHandlingContext() {
    TUIOrderHandler* form = OpenForm();
    // This returns an empty string when the screen is not open.
    return form ? form->SnapIn().Context() : std::string();
}

void EndOrderHandling() { FinalizeOrderHandler(); }

}  // namespace qor::testing
