/*
 * Builds the several-orders ticket-taking dialog around a TOrderHandlerManyProp module. The
 * constructor lays out the header buttons, the order list, the sale box (pay mode and credit
 * company), the ten customer labels, the seat list and the print bar, then fills them from the
 * module. User actions go to the module: the pay-mode index, the credit index and the clicked
 * order's seats. The dialog is also the module's IManyPrintView, so Run moves the label and the
 * bar. While the module reports Busy, Close and Take are disabled and both reject and closeEvent
 * are refused; a Run that returns true accepts the dialog.
 */
#include "UIOrderHandlerManyProp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "BusyCursor.h"
#include "FormatUtils.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerSearch.h"
#include "QORTicketFace.h"
#include "UICardSwipeDialog.h"

namespace qor {

namespace {

// QString::fromStdString reads the bytes as UTF-8, so the Chinese texts coming from the module
// display as written.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Shared by the order list and the seat list: a flat list with no expand decoration, alternating
// row colours and every column sized to its contents.
QTreeWidget* NewList(QWidget* parent, const QStringList& columns) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setAlternatingRowColors(true);
    list->setHeaderLabels(columns);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return list;
}

// The hourglass for the length of a run.
}  // namespace

// module_ is built in the initializer list, so Caption, OrderRows and Show can be called further
// down. seatTotal and moneyTotal are only shown in the two total labels; nothing here computes
// them.
TUIOrderHandlerManyProp::TUIOrderHandlerManyProp(QWidget* parent, TodrHOrderInfoRecord& selected,
                                                 const TodrHOrderInfoList& orders, int seatTotal, double moneyTotal,
                                                 const std::string& memberConnectMode)
    : QDialog(parent), module_(selected, orders, memberConnectMode) {
    setObjectName("TUIOrderHandlerManyProp");
    auto* root = new QVBoxLayout(this);

    auto* header = new QHBoxLayout;
    auto* notice = new QLabel(QStringLiteral("请操作员仔细确认以下信息，再出票！"), this);
    notice->setStyleSheet("color: #c00000; font-weight: bold;");
    btnEditCustomer = new QPushButton(QStringLiteral("修改顾客信息"), this);
    btnShippingList = new QPushButton(QStringLiteral("打印配送单"), this);
    header->addWidget(notice, 1);
    header->addWidget(btnEditCustomer);
    header->addWidget(btnShippingList);
    root->addLayout(header);

    auto* orderBox = new QGroupBox(QStringLiteral("订单信息"), this);
    auto* orderLayout = new QVBoxLayout(orderBox);
    lvOrders = NewList(orderBox, {QStringLiteral("订单编号"), QStringLiteral("订单状态"), QStringLiteral("订单来源"),
                                  QStringLiteral("金额"), QStringLiteral("张数"), QStringLiteral("销售政策"),
                                  QStringLiteral("演出名称"), QStringLiteral("预定时间")});
    orderLayout->addWidget(lvOrders);
    root->addWidget(orderBox, 3);

    auto* saleBox = new QGroupBox(QStringLiteral("销售信息"), this);
    auto* sale = new QGridLayout(saleBox);
    // FormatFloat with the "0.00" pattern gives two decimals, so the tests' 500.0 reads as
    // 总金额：500.00元.
    lblTotalMoney = new QLabel(QStringLiteral("总金额：") + QString::fromStdString(FormatFloat("0.00", moneyTotal)) +
                                   QStringLiteral("元"),
                               saleBox);
    lblTotalSeats = new QLabel(QStringLiteral("总张数：") + QString::number(seatTotal) + QStringLiteral("张"), saleBox);
    cbPayMode = new QComboBox(saleBox);
    cbPayMode->setMinimumWidth(160);
    lblCreditCompany = new QLabel(QStringLiteral("挂账单位："), saleBox);
    cbCreditCompany = new QComboBox(saleBox);
    cbCreditCompany->setMinimumWidth(200);
    sale->addWidget(lblTotalMoney, 0, 0);
    sale->addWidget(lblTotalSeats, 0, 1);
    sale->addWidget(new QLabel(QStringLiteral("支付方式："), saleBox), 0, 2);
    sale->addWidget(cbPayMode, 0, 3);
    sale->addWidget(lblCreditCompany, 0, 4);
    sale->addWidget(cbCreditCompany, 0, 5);
    sale->setColumnStretch(6, 1);
    root->addWidget(saleBox);

    auto* customerBox = new QGroupBox(QStringLiteral("顾客信息"), this);
    auto* customer = new QGridLayout(customerBox);
    // The array holds the addresses of the member pointers, so the loop assigns the members
    // themselves. The loop bound of 10 must match the array length. Labels sit three to a row:
    // index 7 (lblShippingWay) lands at row 2, column 1, and the last row holds only
    // lblShippingComment.
    QLabel** labels[] = {&lblCustomerType, &lblName,      &lblCertificateType, &lblCertificateNo, &lblTel,
                         &lblCellPhone,    &lblAddress,   &lblShippingWay,     &lblInvoiceHead,   &lblShippingComment};
    for (int i = 0; i < 10; ++i) {
        *labels[i] = new QLabel(customerBox);
        customer->addWidget(*labels[i], i / 3, i % 3);
    }
    for (int c = 0; c < 3; ++c) customer->setColumnStretch(c, 1);
    root->addWidget(customerBox);

    auto* seatBox = new QGroupBox(QStringLiteral("座位信息"), this);
    auto* seatLayout = new QVBoxLayout(seatBox);
    lvSeats = NewList(seatBox, {QStringLiteral("订单编号"), QStringLiteral("分区"), QStringLiteral("楼层"),
                                QStringLiteral("排"), QStringLiteral("座位号")});
    seatLayout->addWidget(lvSeats);
    root->addWidget(seatBox, 2);

    auto* bottom = new QHBoxLayout;
    lblPrint = new QLabel(this);
    lblPrint->setMinimumWidth(240);
    pbPrint = new QProgressBar(this);
    // A range of 0..1 keeps the bar empty but determinate until PrintStarted sets the real ticket
    // count.
    pbPrint->setRange(0, 1);
    pbPrint->setValue(0);
    btnTake = new QPushButton(QStringLiteral("收款出票"), this);
    btnTake->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    bottom->addWidget(lblPrint);
    bottom->addWidget(pbPrint, 1);
    bottom->addWidget(btnTake);
    bottom->addWidget(btnClose);
    root->addLayout(bottom);

    // Only handed to the core, which prints on it.
    face_ = new platform::TQORTicketFace(this);
    // The face is parented to the dialog, so it is destroyed with it, and hidden so it never
    // appears as a window of its own.
    face_->hide();
    module_.Steps.Face = face_;
    // This is the default card dialog factory; the tests replace it after construction through
    // Module().Steps.
    module_.Steps.CardDialogs = [] { return MakeCardSwipeDialog(); };

    setWindowTitle(Q(module_.Caption()));
    resize(960, 660);

    // The rows are added in the module's list order. The seat look-up at 277 relies on this,
    // because it passes the row index back to the module as a list index.
    for (const takemany::TManyOrderRow& r : module_.OrderRows())
        new QTreeWidgetItem(lvOrders, {Q(r.OrderCode), Q(r.StatusName), Q(r.SourceName), Q(r.Money), Q(r.Seats),
                                       Q(r.SaleClass), Q(r.ProductName), Q(r.OrderDate)});
    ShowCustomer();
    ListSeats(module_.Show());
    // The combo is filled before currentIndexChanged is connected at 273, so the adds do not reach
    // the module. PayModeChanged is then called once by hand to sync the module's index and the
    // credit widgets.
    for (const TPayModeItem& m : module_.PayModes()) cbPayMode->addItem(Q(m.Name), Q(m.Code));
    cbPayMode->setCurrentIndex(module_.PayModeIndex());
    PayModeChanged(module_.PayModeIndex());

    connect(cbPayMode, &QComboBox::currentIndexChanged, this, &TUIOrderHandlerManyProp::PayModeChanged);
    connect(cbCreditCompany, &QComboBox::currentIndexChanged, this,
            [this](int index) { module_.SetCreditIndex(index); });
    connect(lvOrders, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // Only the seat list changes; the module's current order, and so the customer labels, stay
        // on the order that was shown first.
        ListSeats(module_.SeatsOf(lvOrders->indexOfTopLevelItem(item)));
    });
    connect(btnTake, &QPushButton::clicked, this, &TUIOrderHandlerManyProp::TakeClick);
    connect(btnClose, &QPushButton::clicked, this, &TUIOrderHandlerManyProp::reject);
    connect(btnEditCustomer, &QPushButton::clicked, this, &TUIOrderHandlerManyProp::EditCustomerClick);
    connect(btnShippingList, &QPushButton::clicked, this,
            [this] {
                // Left unset, the button does nothing.
                if (PrintShippingList) PrintShippingList(this, module_.Current());
            });
    UpdateButtons();
}

TUIOrderHandlerManyProp::~TUIOrderHandlerManyProp() = default;

void TUIOrderHandlerManyProp::ShowCustomer() {
    const TodrHOrderInfoRecord& o = module_.Current();
    lblCustomerType->setText(QStringLiteral("顾客类别：") + Q(o.CustomerType.Name));
    lblName->setText(QStringLiteral("姓名：") + Q(o.CustomerName));
    lblCertificateType->setText(QStringLiteral("证件类型：") + Q(o.CertificateType.Name));
    lblCertificateNo->setText(QStringLiteral("证件号码：") + Q(o.CertificateNo));
    lblTel->setText(QStringLiteral("电话：") + Q(o.CustomerTel));
    lblCellPhone->setText(QStringLiteral("手机：") + Q(o.CustomerCellPhone));
    lblAddress->setText(QStringLiteral("配送地址：") + Q(o.ShippingAddress));
    lblShippingWay->setText(QStringLiteral("配送方式：") + Q(o.ShippingWay.Name));
    lblInvoiceHead->setText(QStringLiteral("订单发票抬头：") + Q(o.InvoiceHead));
    lblShippingComment->setText(QStringLiteral("配送单备注：") + Q(o.ShippingComment));
}

void TUIOrderHandlerManyProp::ListSeats(const std::vector<takemany::TManySeatRow>& rows) {
    lvSeats->clear();
    for (const takemany::TManySeatRow& r : rows)
        new QTreeWidgetItem(lvSeats, {Q(r.OrderCode), Q(r.Section), Q(r.Floor), Q(r.Row), Q(r.SeatNo)});
}

// The credit label and combo show only when the chosen mode's code is "G". Only then is the combo
// refilled from the module and set to the module's CreditIndex. For other modes it keeps whatever
// items it had.
void TUIOrderHandlerManyProp::PayModeChanged(int index) {
    module_.SetPayModeIndex(index);
    const bool credit = module_.CreditVisible();
    lblCreditCompany->setVisible(credit);
    cbCreditCompany->setVisible(credit);
    if (!credit) return;
    // While this blocker lives, clear() and addItem do not send a passing index to SetCreditIndex
    // through the lambda at 275. The module's own CreditIndex is therefore what ends up selected.
    const QSignalBlocker block(cbCreditCompany);
    cbCreditCompany->clear();
    for (const TCreditCompanyItem& c : module_.CreditCompanies()) cbCreditCompany->addItem(Q(c.Name), Q(c.Code));
    cbCreditCompany->setCurrentIndex(module_.CreditIndex());
}

// Recomputed from Busy whenever the state may have changed. Editing the customer also needs
// CanEditOrderCustomer's approval, given the current order, whether the screen allows editing
// other users' orders (false when SPOrderHandler is null), the login user and the sub-owner.
void TUIOrderHandlerManyProp::UpdateButtons() {
    const bool busy = module_.Busy();
    btnClose->setEnabled(!busy);
    btnTake->setEnabled(!busy);
    const TQORContext& ctx = _odrHContext();
    btnEditCustomer->setEnabled(!busy && CanEditOrderCustomer(&module_.Current(),
                                                              SPOrderHandler && SPOrderHandler->CanEditOtherUserOrdersInfo(),
                                                              ctx.LoginUserCode(), ctx.ContextEx().GetLoginSubOwnerCode()));
}

void TUIOrderHandlerManyProp::TakeClick() {
    bool done = false;
    {
        // The busy cursor lives only in this block, so it is restored before accept() closes the
        // dialog.
        platform::TBusyCursor busy;
        // Both buttons are disabled before Run, because the pay-mode check and the card dialog may
        // run before the module reports Busy.
        btnTake->setEnabled(false);
        btnClose->setEnabled(false);
        // The dialog passes itself as the IManyPrintView; it can do so because the private base is
        // accessible inside its own member.
        done = module_.Run(*this);
        // After Run the buttons follow Busy again, so a failed check leaves them usable.
        UpdateButtons();
    }
    // Only a Run that got past the pay-mode check closes the dialog as Accepted; false keeps it
    // open.
    if (done) accept();
}

void TUIOrderHandlerManyProp::EditCustomerClick() {
    if (EditCustomer) EditCustomer(this, module_.Current());
    // The labels are refreshed even when EditCustomer is unset, which leaves them unchanged.
    ShowCustomer();
}

void TUIOrderHandlerManyProp::PrintStarted(int ticketCount) {
    // A zero count still gives the range 0..1; in Qt a 0..0 range turns the bar into a busy
    // indicator.
    pbPrint->setRange(0, ticketCount > 0 ? ticketCount : 1);
    pbPrint->setValue(0);
    // The buttons are refreshed from Busy once printing has begun.
    UpdateButtons();
}

void TUIOrderHandlerManyProp::PrintLabel(const std::string& text) { lblPrint->setText(Q(text)); }

// One step per ticket the core reports.
void TUIOrderHandlerManyProp::TicketPrinted() { pbPrint->setValue(pbPrint->value() + 1); }

// Jumps to the maximum however many TicketPrinted calls came before.
void TUIOrderHandlerManyProp::PrintFinished() { pbPrint->setValue(pbPrint->maximum()); }

void TUIOrderHandlerManyProp::reject() {
    // This covers the Close button, the Escape key (QDialog routes it to reject) and direct calls
    // such as the test's call from inside printing.
    if (module_.Busy()) return;
    QDialog::reject();
}

void TUIOrderHandlerManyProp::closeEvent(QCloseEvent* event) {
    // The window's own close box is refused in the same way while a run is busy.
    if (module_.Busy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace qor
