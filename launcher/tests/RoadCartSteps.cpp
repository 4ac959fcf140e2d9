/*
 * These steps drive the box office form and its cart through their own actions and buttons,
 * answering the modal screens from ScriptedScreens. OpenPerformance loads a section, PutInCart
 * moves picked seats into the cart and reads back the newest order, PayIntoCart adds pay lines,
 * and SettleCart presses the settle button. OtherTill runs road_clerk as a child process and
 * speaks a line protocol over its stdin and stdout. The constructor reads "picked …", Sell writes
 * "sell" and reads until "end", and the destructor closes stdin so the clerk quits without
 * selling.
 */
#include "RoadCartSteps.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "QORSeatMapCompositeShow.h"
#include "SaleFormSteps.h"
#include "UITicketOfficeBatchShow.h"
#include "UITicketOfficeShoppingCardShow.h"

namespace qor::testing {

// This queues one hall choice and section "H1" so that the search and section chooser opened by
// actSelectProduct get scripted answers.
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
    // The batch form runs modally, so the click is queued with singleShot(0) before
    // ShowSaleBatchForm and fires inside the form's own event loop once it is shown.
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
    // The callback captures `pressed` and `form` by reference, so it is cleared here and a later
    // batch form cannot reach this call's dead locals.
    screens.onBatchForm = nullptr;
    EXPECT_TRUE(pressed);
    auto& list = form.Module().cdsOrderList;
    if (!list.Active() || list.IsEmpty()) {
        ADD_FAILURE() << "the cart lists no order";
        return order;
    }
    // The last row of cdsOrderList is taken as the order this call just added.
    list.Last();
    order.code = list.FieldByName("ORDERCODE").AsString();
    order.seatCount = static_cast<int>(list.FieldByName("SEATCOUNT").AsInteger());
    order.money = list.FieldByName("RECEIVABLES").AsFloat();
    return order;
}

void PayIntoCart(TUITicketOfficeShow& form, const char* payMode, double amount, const char* remark) {
    TUITicketOfficeShoppingCardShow& cart = *form.UITicketOfficeShoppingCardShow();
    // findData returns -1 for an unknown pay-mode code, and the ASSERT below then stops the step.
    // DBLCB_PayModeClick applies the choice as a user's click would.
    cart.DBLCB_PayMode->setCurrentIndex(cart.DBLCB_PayMode->findData(QString::fromUtf8(payMode)));
    ASSERT_GE(cart.DBLCB_PayMode->currentIndex(), 0) << payMode;
    cart.DBLCB_PayModeClick();
    // The amount is written with two decimals, for example 100 becomes "100.00".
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

OtherTill::OtherTill(const std::string& programFolder, const std::string& user, const std::string& product,
                     int count) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QOR_ROAD_CLERK, {QString::fromStdString(programFolder), QString::fromStdString(user),
                                    QString::fromStdString(product), QString::number(count)});
    if (!process_.waitForStarted(30000)) {
        ADD_FAILURE() << "road_clerk did not start";
        return;
    }
    const std::string line = ReadLine();
    // rfind at position 0 only matches at the start, so this is a prefix test for "picked ".
    if (line.rfind("picked ", 0) != 0) {
        ADD_FAILURE() << "the other till answered " << line;
        return;
    }
    // Worked example: "picked 12,15" leaves "12,15". The first end is 2, giving 12 and start 3.
    // find then returns npos, which min clamps to 5, giving 15. An empty rest adds no seats.
    std::string rest = line.substr(7);
    for (std::size_t start = 0; start < rest.size();) {
        const std::size_t end = std::min(rest.find(',', start), rest.size());
        picked_.push_back(std::stoll(rest.substr(start, end - start)));
        start = end + 1;
    }
}

OtherTill::~OtherTill() {
    if (process_.state() == QProcess::NotRunning) return;
    // Closing stdin makes the clerk's getline fail, so it returns without pressing 售票. It is
    // killed if it has not exited within 30 s.
    process_.closeWriteChannel();  // the clerk leaves without selling
    if (!process_.waitForFinished(30000)) process_.kill();
}

// Each wait lasts at most 60 s. A timeout yields an empty string, which callers treat as the end
// of output.
std::string OtherTill::ReadLine() {
    while (!process_.canReadLine())
        if (!process_.waitForReadyRead(60000)) return {};
    return process_.readLine().trimmed().toStdString();
}

OtherTill::Outcome OtherTill::Sell() {
    Outcome outcome;
    process_.write("sell\n");
    process_.waitForBytesWritten(30000);
    for (std::string line = ReadLine(); !line.empty(); line = ReadLine()) {
        if (line == "end") {
            outcome.ended = true;
            break;
        }
        // "order-form" must be tested before the "order" prefix, because it also starts with
        // "order".
        if (line == "order-form") {
            outcome.orderForm = true;
        } else if (line.rfind("dialog ", 0) == 0) {
            outcome.dialogs.push_back(line.substr(7));
        } else if (line.rfind("order", 0) == 0) {
            // An empty order code arrives as "order " trimmed to "order", which has size 5, so the
            // order stays empty.
            outcome.order = line.size() > 6 ? line.substr(6) : "";
        } else if (line.rfind("seat ", 0) == 0) {
            // For "seat 12 O", the space is at 7, so the key is "12" and the status is "O".
            const std::size_t space = line.find(' ', 5);
            outcome.seats[std::stoll(line.substr(5, space - 5))] = line.substr(space + 1);
        }
    }
    // The clerk writes "end" before finalizing its kernel, so this waits for it to exit and
    // expects code 0.
    process_.waitForFinished(30000);
    EXPECT_EQ(process_.exitCode(), 0);
    return outcome;
}

}  // namespace qor::testing
