/*
 * Wraps a TReconcilePrint module in a dialog and passes itself to the module as the
 * ITakeOneScreens that receives the print events. The constructor lays out the message, the seat
 * list, a progress label and bar, and the two buttons, then fills them from the module. "继续打印"
 * hands the reprint to the module, and the result either closes the dialog or refills it with the
 * seats still listed. Both the close box path and "取消" first ask the module's CanClose. The print
 * callbacks advance the bar one step per ticket and repaint without letting user input through.
 */
#include "UIReconcilePrint.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "QORDialog.h"

namespace qor {

// clear() drops the old headers and cells before refilling, so a shorter list leaves no stale rows
// behind; with no seats only the header remains.
void FillSeatList(QTableWidget& list, const std::vector<TodrHSeatInfoRecord>& seats) {
    list.clear();
    list.setColumnCount(4);
    list.setHorizontalHeaderLabels({"分区", "楼层", "排", "座位号"});
    list.setRowCount(int(seats.size()));
    for (int r = 0; r < int(seats.size()); ++r) {
        const TodrHSeatInfoRecord& s = seats[r];
        int c = 0;
        // The four texts of each record go left to right in header order, with c running from 0 to
        // 3 for each row.
        for (const std::string* text : {&s.SectionName, &s.FloorName, &s.RowName, &s.SeatNo})
            list.setItem(r, c++, new QTableWidgetItem(QString::fromStdString(*text)));
    }
}

TUIReconcilePrint::TUIReconcilePrint(TodrHOrderInfoRecord& order, platform::TSeatInfoList& seats,
                                     const std::string& message, platform::ITicketFace* face, QWidget* parent)
    : QDialog(parent), face_(face) {
    setWindowTitle(kReconcileCaption);
    // No close box: the run is finished or given up with the two buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The module calls back into this object through the privately inherited screens interface, so
    // the cast selects that base; ShowSeats at the end of the constructor reads the module's
    // message and list.
    module_ = std::make_unique<TReconcilePrint>(order, seats, message, static_cast<ITakeOneScreens&>(*this));

    auto* layout = new QVBoxLayout(this);
    lblMessage = new QLabel(this);
    lblMessage->setStyleSheet("color: blue;");
    lblMessage->setWordWrap(true);
    lblTitle = new QLabel("以下座位未打印成功：", this);
    lvSeats = new QTableWidget(this);
    lvSeats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvSeats->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvSeats->verticalHeader()->hide();
    lvSeats->horizontalHeader()->setStretchLastSection(true);
    lblProgress = new QLabel(this);
    pbPrint = new QProgressBar(this);
    btnContinue = new QPushButton("继续打印", this);
    btnContinue->setDefault(true);
    btnCancel = new QPushButton("取消", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnContinue);
    buttons->addWidget(btnCancel);
    for (QWidget* w : std::initializer_list<QWidget*>{lblMessage, lblTitle, lvSeats, lblProgress, pbPrint})
        layout->addWidget(w);
    layout->addLayout(buttons);
    resize(460, 360);

    connect(btnContinue, &QPushButton::clicked, this, [this] { ContinuePrint(); });
    // Goes through the overridden reject, so the button does nothing while the module refuses to
    // close.
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    ShowSeats();
}

TUIReconcilePrint::~TUIReconcilePrint() = default;

void TUIReconcilePrint::ShowSeats() {
    lblMessage->setText(QString::fromStdString(module_->Message()));
    FillSeatList(*lvSeats, module_->Listed());
}

void TUIReconcilePrint::ContinuePrint() {
    // The wait cursor is set and "取消" disabled only for the length of the module's run; both are
    // restored before the result is acted on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    btnCancel->setEnabled(false);
    const TTakeOneResult result = module_->ContinuePrint();
    btnCancel->setEnabled(true);
    QApplication::restoreOverrideCursor();
    // Ok accepts; Cancel ends through done() and so bypasses the CanClose check in reject; any
    // other result keeps the dialog open with the module's refreshed message and remaining seats.
    if (result == TTakeOneResult::Ok)
        accept();
    else if (result == TTakeOneResult::Cancel)
        done(QDialog::Rejected);
    else
        ShowSeats();
}

void TUIReconcilePrint::BeforePrintTickets(int seatCount) {
    // The bar runs from 0 to the run's seat count, advanced by one in each AfterPrintATicket.
    pbPrint->setRange(0, seatCount);
    pbPrint->setValue(0);
}
void TUIReconcilePrint::BeforePrintATicket(const std::string& text) {
    lblProgress->setText(QString::fromStdString(kPrintingText + text));
    // Lets the label repaint during a blocking print while keeping clicks and keys from reaching
    // the dialog.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
void TUIReconcilePrint::AfterPrintATicket() { pbPrint->setValue(pbPrint->value() + 1); }
void TUIReconcilePrint::AfterPrintTickets() {
    lblProgress->setText(kPrintedText);
    // Besides the label, the operator also gets a prompt box when the run has finished.
    platform::ShowPromptMessage(kPrintedText, platform::kCaptionPrompt);
}

void TUIReconcilePrint::PrintStopped(const std::string& text) { lblProgress->setText(QString::fromStdString(text)); }

void TUIReconcilePrint::closeEvent(QCloseEvent* e) {
    // Ignoring the event keeps the dialog open while the module reports it cannot close.
    if (!module_->CanClose())
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void TUIReconcilePrint::reject() {
    if (module_->CanClose()) QDialog::reject();
}

}  // namespace qor
