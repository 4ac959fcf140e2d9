/*
 * Modal dialog that edits one cart order's sale policy, free discount and print options through a
 * TBatchOrderEdit built from the module. Each edit by the clerk runs the same cycle: TakeState
 * copies the widgets into edit_.Controls, the edit is called, and ShowState writes the controls,
 * the sale-class key and TempOrder's receivables back onto the widgets. The first show initializes
 * the edit's parameters and fills the policy box from TicketOfficeShowDM's sale-class list. Guard
 * reports any std::exception from the edit as an error message, and the handler carries on with
 * its next step. The global pointer names the most recently constructed dialog until that dialog
 * is destroyed.
 */
#include "UITicketOfficeBatchOrderShow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <exception>

#include "CDTicketOfficeShow.h"
#include "FormatUtils.h"
#include "QORDialog.h"
#include "TicketOfficeShowDM.h"

namespace qor {

using platform::TClientDataSet;

TUITicketOfficeBatchOrderShow* UITicketOfficeBatchOrderShow = nullptr;

TUITicketOfficeBatchOrderShow::TUITicketOfficeBatchOrderShow(TCDTicketOfficeShow& module, QWidget* parent)
    : QDialog(parent), edit_(module) {
    setObjectName("UITicketOfficeBatchOrderShow");
    setWindowTitle(QStringLiteral("修改订单销售政策"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setModal(true);

    lcbSaleClass = new QComboBox(this);
    lcbSaleClass->setObjectName("lcbSaleClass");
    lcbSaleClass->setMinimumWidth(250);
    // activated fires only on a choice made by the user, so ShowState setting the index never
    // starts a policy change.
    connect(lcbSaleClass, QOverload<int>::of(&QComboBox::activated), this, [this] { lcbSaleClassClick(); });
    EdtDiscount = new QLineEdit(this);
    EdtDiscount->setObjectName("EdtDiscount");
    // "-" and "+" never reach the edit.
    EdtDiscount->setValidator(new QRegularExpressionValidator(QRegularExpression("[^+-]*"), EdtDiscount));
    // textEdited is not raised by setText, so ShowState filling in the policy's discount does not
    // call back into EdtDiscountChange.
    connect(EdtDiscount, &QLineEdit::textEdited, this, [this] { EdtDiscountChange(); });
    lblReceivables = new QLabel(this);
    lblReceivables->setObjectName("lblReceivables");
    cbPrintPrice = new QCheckBox(QStringLiteral("打印票价"), this);
    cbPrintPrice->setObjectName("cbPrintPrice");
    rbDiscountPrice = new QRadioButton(QStringLiteral("折扣后票价"), this);
    rbDiscountPrice->setObjectName("rbDiscountPrice");
    rbFormerlyPrice = new QRadioButton(QStringLiteral("原价"), this);
    rbFormerlyPrice->setObjectName("rbFormerlyPrice");
    // The print controls stay disabled until ShowState applies printControlsEnabled.
    for (QWidget* w : std::initializer_list<QWidget*>{cbPrintPrice, rbDiscountPrice, rbFormerlyPrice})
        w->setEnabled(false);
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName("Button2");
    connect(Button1, &QPushButton::clicked, this, [this] { actOKExecute(); });
    connect(Button2, &QPushButton::clicked, this, [this] { actCancelExecute(); });

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("销售政策："), this), 0, 0);
    grid->addWidget(lcbSaleClass, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("自由折扣："), this), 1, 0);
    grid->addWidget(EdtDiscount, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), this), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("应收金额："), this), 2, 0);
    grid->addWidget(lblReceivables, 2, 1, 1, 2);
    auto* print = new QHBoxLayout;
    print->addWidget(cbPrintPrice);
    print->addWidget(rbDiscountPrice);
    print->addWidget(rbFormerlyPrice);
    print->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(print);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(420, 200);
    UITicketOfficeBatchOrderShow = this;
}

TUITicketOfficeBatchOrderShow::~TUITicketOfficeBatchOrderShow() {
    // Clearing only when the pointer still names this dialog leaves a newer dialog's registration
    // in place.
    if (UITicketOfficeBatchOrderShow == this) UITicketOfficeBatchOrderShow = nullptr;
}

template <typename Action>
void TUITicketOfficeBatchOrderShow::Guard(Action&& action) {
    // The exception is reported and swallowed, so the caller's following steps, such as ShowState
    // or accept, still run.
    try {
        action();
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
    }
}

void TUITicketOfficeBatchOrderShow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // shown_ limits FormShow to the first show, so hiding and showing the dialog again keeps the
    // edit's state.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TUITicketOfficeBatchOrderShow::FormShow() {
    // If initialization throws, the error is shown but the box is still filled and the state is
    // still shown.
    Guard([this] { edit_.InitializeParameters(); });
    FillSaleClassBox();
    ShowState();
}

void TUITicketOfficeBatchOrderShow::FillSaleClassBox() {
    const QSignalBlocker block(lcbSaleClass);
    lcbSaleClass->clear();
    // Without the data module, or with an inactive sale-class list, the box stays empty and
    // ShowState finds no item to select.
    if (!TicketOfficeShowDM) return;
    TClientDataSet& list = TicketOfficeShowDM->cdsSaleClass;
    if (!list.Active()) return;
    // The walk below moves the shared dataset's cursor, so the record that was current is restored
    // afterwards if its bookmark is still valid.
    const platform::TBookmark at = list.GetBookmark();
    // Each item's text comes from LISTSALECLASS and its data from SALECLASSCODE; ShowState and
    // lcbSaleClassClick use the code.
    for (list.First(); !list.Eof(); list.Next())
        lcbSaleClass->addItem(QString::fromStdString(list.FieldByName("LISTSALECLASS").AsString()),
                              QString::fromStdString(list.FieldByName("SALECLASSCODE").AsString()));
    if (at >= 0 && list.BookmarkValid(at)) list.GotoBookmark(at);
}

void TUITicketOfficeBatchOrderShow::ShowState() {
    const TBatchOrderEditControls& c = edit_.Controls;
    {
        // Showing the policy's discount is no edit of the clerk's.
        const QSignalBlocker block(EdtDiscount);
        EdtDiscount->setText(QString::fromStdString(c.discountText));
    }
    EdtDiscount->setEnabled(c.discountEnabled);
    cbPrintPrice->setChecked(c.printPrice);
    rbFormerlyPrice->setChecked(c.formerlyPrice);
    rbDiscountPrice->setChecked(c.discountPrice);
    for (QWidget* w : std::initializer_list<QWidget*>{cbPrintPrice, rbDiscountPrice, rbFormerlyPrice})
        w->setEnabled(c.printControlsEnabled);
    {
        const QSignalBlocker block(lcbSaleClass);
        // findData gives -1 for a key that is not in the box, and index -1 leaves no policy
        // selected.
        lcbSaleClass->setCurrentIndex(lcbSaleClass->findData(QString::fromStdString(edit_.SaleClassKey())));
    }
    const TClientDataSet& order = edit_.TempOrder;
    // The receivables label is blank when the temporary order is inactive or has no record.
    lblReceivables->setText(order.Active() && !order.IsEmpty()
                                ? QString::fromStdString(FloatToStr(order.FieldByName("RECEIVABLES").AsFloat()))
                                : QString());
}

// Only the values the clerk can change are copied; the enabled flags and the sale class stay as
// the edit set them.
void TUITicketOfficeBatchOrderShow::TakeState() {
    TBatchOrderEditControls& c = edit_.Controls;
    c.discountText = EdtDiscount->text().toStdString();
    c.printPrice = cbPrintPrice->isChecked();
    c.formerlyPrice = rbFormerlyPrice->isChecked();
    c.discountPrice = rbDiscountPrice->isChecked();
}

void TUITicketOfficeBatchOrderShow::lcbSaleClassClick() {
    // Taking the widgets' state first lets the policy change start from the clerk's current
    // discount and print choices.
    TakeState();
    const std::string code = lcbSaleClass->currentData().toString().toStdString();
    Guard([&] { edit_.ChangeSaleClass(code); });
    ShowState();
}

void TUITicketOfficeBatchOrderShow::EdtDiscountChange() {
    TakeState();
    std::string text = EdtDiscount->text().toStdString();
    Guard([&] { edit_.SetDiscount(text); });
    ShowState();
    // ShowState put the edit's discountText into the field; putting the typed text back keeps the
    // clerk's entry as it stood, with signals blocked.
    const QSignalBlocker block(EdtDiscount);
    EdtDiscount->setText(QString::fromStdString(text));
}

void TUITicketOfficeBatchOrderShow::actOKExecute() {
    TakeState();
    // accept() runs even when the edit's OK step throws; the failure is only reported.
    Guard([this] { edit_.actOKExecute(); });
    accept();
}

void TUITicketOfficeBatchOrderShow::actCancelExecute() {
    edit_.actCancelExecute();
    reject();
}

}  // namespace qor
