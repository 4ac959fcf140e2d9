/*
 * The Qt dialog for taking one order's tickets. It builds the widgets, copies what TOrderTakeOne
 * holds into labels, combo boxes and grids, and forwards clicks to the module's steps. It also
 * acts as the module's ITakeOneScreens: it drives the progress bar and label during a print run,
 * opens the reconcile dialog and passes the statement to the opener. The module is created in the
 * constructor but only filled on the first show, when ShowValues pushes everything once. After
 * each pay action, ShowPayState refreshes what is enabled or visible, and closing is refused while
 * the module is busy.
 */
#include "UIOrderHandlerProp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <initializer_list>

#include "BusyCursor.h"
#include "DataSetTableModel.h"
#include "FormatUtils.h"
#include "QORDialog.h"
#include "QORTicketFace.h"
#include "UICardSwipeDialog.h"
#include "UIReconcilePrint.h"

namespace qor {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A label that shows its caption with the value appended.
QLabel* Caption(QWidget* parent, const char* caption) {
    // The bare caption is kept as a property so SetValue can rebuild caption plus value each time:
    // "订单号：" with "A1" gives "订单号：A1", and a later "A2" gives "订单号：A2" rather than appending to
    // the old text.
    auto* l = new QLabel(caption, parent);
    l->setProperty("caption", QString(caption));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

void SetValue(QLabel* label, const std::string& value) {
    label->setText(label->property("caption").toString() + Q(value));
}

}  // namespace

TUIOrderHandlerProp::TUIOrderHandlerProp(TodrHOrderInfoRecord& order, const std::string& memberConnectMode,
                                         ITakeOneMemberSteps& member, TOrderHandlerPropOpener opener,
                                         QWidget* parent)
    : QDialog(parent), order_(order), opener_(std::move(opener)) {
    setWindowTitle(kTakeOneCaption);
    // Without a factory from the opener, the default card-swipe dialog is used, so the module
    // always gets a callable factory.
    if (!opener_.CardSwipeDialogs) opener_.CardSwipeDialogs = [] { return MakeCardSwipeDialog(); };
    // The dialog hands itself to the module as its screens, so the module's print steps call back
    // into this dialog; module_ must exist before payModel_ binds its data set below.
    module_ = std::make_unique<TOrderTakeOne>(order, memberConnectMode, member, static_cast<ITakeOneScreens&>(*this), opener_.CardSwipeDialogs);
    // Only handed to the core for printing.
    face_ = new platform::TQORTicketFace(this);
    face_->hide();

    auto* root = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* hint = new QLabel("请操作员仔细确认以下信息，再出票！", this);
    hint->setStyleSheet("color: red; font-weight: bold;");
    btnEditCustomer = new QPushButton("修改顾客信息", this);
    btnPrintShippingList = new QPushButton("打印配送单", this);
    head->addWidget(hint);
    head->addStretch();
    head->addWidget(btnEditCustomer);
    head->addWidget(btnPrintShippingList);
    root->addLayout(head);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    root->addLayout(columns, 1);

    auto* gbOrder = new QGroupBox("订单信息", this);
    auto* go = new QGridLayout(gbOrder);
    lblOrderCode = Caption(gbOrder, "订单号：");
    lblOrderTime = Caption(gbOrder, "预订时间：");
    lblOrderFrom = Caption(gbOrder, "订单来源：");
    go->addWidget(lblOrderCode, 0, 0);
    go->addWidget(lblOrderTime, 0, 1);
    go->addWidget(lblOrderFrom, 1, 0, 1, 2);
    left->addWidget(gbOrder);

    auto* gbSale = new QGroupBox("销售信息", this);
    auto* gs = new QGridLayout(gbSale);
    lblTotal = Caption(gbSale, "总金额：");
    lblSeatCount = Caption(gbSale, "总张数：");
    lblSaleClass = Caption(gbSale, "销售政策：");
    gs->addWidget(lblTotal, 0, 0);
    gs->addWidget(lblSeatCount, 0, 1, 1, 2);
    gs->addWidget(lblSaleClass, 1, 0, 1, 3);
    lblCreditCompany = new QLabel("挂账单位：", gbSale);
    cbCreditCompany = new QComboBox(gbSale);
    gs->addWidget(lblCreditCompany, 2, 0);
    gs->addWidget(cbCreditCompany, 2, 1, 1, 2);
    gs->addWidget(new QLabel("支付方式：", gbSale), 3, 0);
    cbPayMode = new QComboBox(gbSale);
    gs->addWidget(cbPayMode, 3, 1, 1, 2);
    lblPayRemark = new QLabel("支付备注：", gbSale);
    gs->addWidget(lblPayRemark, 4, 0);
    edPayRemark = new QLineEdit(gbSale);
    // The pay remark is capped at ten characters.
    edPayRemark->setMaxLength(10);
    gs->addWidget(edPayRemark, 4, 1, 1, 2);
    lblRealAmount = new QLabel("实收金额：", gbSale);
    gs->addWidget(lblRealAmount, 5, 0);
    edRealAmount = new QLineEdit(gbSale);
    // The validator allows 0 to 1e9 with two decimals, but the module still receives the amount as
    // text.
    edRealAmount->setValidator(new QDoubleValidator(0, 1e9, 2, edRealAmount));
    gs->addWidget(edRealAmount, 5, 1);
    btnAddPay = new QPushButton("确定>>", gbSale);
    gs->addWidget(btnAddPay, 5, 2);
    // In the amount's place for an order paid already.
    lblPaid = new QLabel("已支付，无需收款", gbSale);
    lblPaid->setStyleSheet("color: blue; font-weight: bold;");
    lblPaid->hide();
    // The paid notice spans the same row 5 as the amount widgets; ShowValues shows either the
    // notice or the amount entry, never both.
    gs->addWidget(lblPaid, 5, 0, 1, 3);
    auto* gbPay = new QGroupBox("支付信息", gbSale);
    auto* gp = new QVBoxLayout(gbPay);
    grdPay = new QTableView(gbPay);
    grdPay->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPay->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPay->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPay->verticalHeader()->hide();
    grdPay->horizontalHeader()->setStretchLastSection(true);
    grdPay->setContextMenuPolicy(Qt::CustomContextMenu);
    payModel_ = new platform::TDataSetTableModel(this);
    payModel_->SetDataSet(&module_->cdsPayModeMoney());
    grdPay->setModel(payModel_);
    // The grid's selection model only exists after setModel, so the model is given it afterwards.
    payModel_->SetSelectionModel(grdPay->selectionModel());
    lblTotalPay = Caption(gbPay, "支付金额：");
    gp->addWidget(grdPay);
    gp->addWidget(lblTotalPay);
    gs->addWidget(gbPay, 6, 0, 1, 3);
    gs->setRowStretch(6, 1);
    left->addWidget(gbSale, 1);
    pmPay = new QMenu(this);
    actDeletePay = pmPay->addAction("删除该支付");

    auto* gbCustomer = new QGroupBox("顾客信息", this);
    auto* gc = new QGridLayout(gbCustomer);
    lblCustomerType = Caption(gbCustomer, "顾客类别：");
    lblName = Caption(gbCustomer, "姓名：");
    lblCertificateType = Caption(gbCustomer, "证件类型：");
    lblCertificateNo = Caption(gbCustomer, "证件号码：");
    lblTel = Caption(gbCustomer, "电话：");
    lblCellPhone = Caption(gbCustomer, "手机：");
    lblAddress = Caption(gbCustomer, "配送地址：");
    lblShippingWay = Caption(gbCustomer, "配送方式：");
    lblInvoiceHead = Caption(gbCustomer, "订单发票抬头：");
    lblShippingComment = Caption(gbCustomer, "配送单备注：");
    gc->addWidget(lblCustomerType, 0, 0);
    gc->addWidget(lblName, 0, 1);
    gc->addWidget(lblCertificateType, 1, 0);
    gc->addWidget(lblCertificateNo, 1, 1);
    gc->addWidget(lblTel, 2, 0);
    gc->addWidget(lblCellPhone, 2, 1);
    gc->addWidget(lblShippingWay, 3, 0);
    gc->addWidget(lblInvoiceHead, 3, 1);
    gc->addWidget(lblAddress, 4, 0, 1, 2);
    gc->addWidget(lblShippingComment, 5, 0, 1, 2);
    lblAddress->setWordWrap(true);
    lblShippingComment->setWordWrap(true);
    right->addWidget(gbCustomer);

    auto* gbSeats = new QGroupBox("座位信息", this);
    auto* gt = new QVBoxLayout(gbSeats);
    lvSeats = new QTableWidget(gbSeats);
    lvSeats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvSeats->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvSeats->verticalHeader()->hide();
    lvSeats->horizontalHeader()->setStretchLastSection(true);
    gt->addWidget(lvSeats);
    right->addWidget(gbSeats, 1);

    auto* bottom = new QHBoxLayout;
    lblProgress = new QLabel(this);
    pbPrint = new QProgressBar(this);
    btnTake = new QPushButton("收款出票", this);
    btnTake->setDefault(true);
    btnClose = new QPushButton("关闭", this);
    bottom->addWidget(lblProgress);
    bottom->addWidget(pbPrint, 1);
    bottom->addWidget(btnTake);
    bottom->addWidget(btnClose);
    root->addLayout(bottom);
    resize(900, 620);

    btnEditCustomer->setEnabled(opener_.CanEditCustomer);
    // EditCustomer is optional; either way the module reads the customer labels again from the
    // order before they are shown.
    connect(btnEditCustomer, &QPushButton::clicked, this, [this] {
        if (opener_.EditCustomer) opener_.EditCustomer(order_);
        module_->RefreshCustomerLabels();
        ShowCustomer();
    });
    connect(btnPrintShippingList, &QPushButton::clicked, this, [this] {
        if (opener_.PrintShippingList) opener_.PrintShippingList(order_);
    });
    // A choice made again (or the same one) counts as a click on the box.
    connect(cbPayMode, qOverload<int>(&QComboBox::activated), this, [this](int) {
        // The module sets the real amount to what is still open; the edit box then shows it, and
        // the remark is cleared for the new line.
        module_->PayModeClick();
        edRealAmount->setText(Q(module_->RealAmountText()));
        edPayRemark->clear();
    });
    connect(cbPayMode, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        // ShowValues clears and refills this combo before shown_ is set, so the index changes it
        // causes are not treated as the user's choice.
        if (!shown_) return;
        module_->PayModeChange(index);
        ShowPayState();
    });
    connect(cbCreditCompany, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { module_->SetCreditCompanyIndex(index); });
    connect(btnAddPay, &QPushButton::clicked, this, [this] {
        // The module only sees the edit boxes' text through these setters, so both are copied
        // before AddPayLine. Its result is ignored because ShowPayState refreshes the state either
        // way.
        module_->SetRealAmountText(edRealAmount->text().toStdString());
        module_->SetRemarkText(edPayRemark->text().toStdString());
        module_->AddPayLine();
        ShowPayState();
    });
    connect(grdPay, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Whether deletion is allowed can change between popups (a paid order, or no lines left),
        // so it is checked each time the menu opens.
        actDeletePay->setEnabled(module_->DeletePayLineEnabled());
        pmPay->popup(grdPay->viewport()->mapToGlobal(at));
    });
    connect(actDeletePay, &QAction::triggered, this, [this] {
        // Checked again when triggered, since the module's state may have changed after the menu
        // was enabled.
        if (!module_->DeletePayLineEnabled()) return;
        module_->DeletePayLine();
        ShowPayState();
    });
    connect(btnTake, &QPushButton::clicked, this, [this] { TakeTickets(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
}

// Members such as module_ and its data set are destroyed before the QObject base deletes the child
// model, so the model is detached here first.
TUIOrderHandlerProp::~TUIOrderHandlerProp() { payModel_->SetDataSet(nullptr); }

void TUIOrderHandlerProp::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first show loads the module; later shows, such as after a minimise, keep what the
    // user has entered.
    if (shown_) return;
    module_->Show();
    ShowValues();
    // Set after ShowValues so the combo signals fired while filling are ignored.
    shown_ = true;
}

void TUIOrderHandlerProp::ShowValues() {
    // CaptionSuffix starts with a space, so the title reads as the caption, a space, the product
    // and the time.
    setWindowTitle(kTakeOneCaption + Q(module_->CaptionSuffix()));
    const TTakeOneLabels& l = module_->Labels();
    SetValue(lblOrderCode, l.OrderCode);
    SetValue(lblOrderTime, l.OrderTime);
    SetValue(lblOrderFrom, l.OrderFrom);
    SetValue(lblSaleClass, l.SaleClass);
    SetValue(lblTotal, l.Receivables);
    SetValue(lblCustomerType, l.CustomerType);
    SetValue(lblSeatCount, l.SeatCount);
    ShowCustomer();
    FillSeatList(*lvSeats, module_->Seats());
    cbPayMode->clear();
    for (const TPayModeItem& m : module_->PayModes()) cbPayMode->addItem(Q(m.Name), Q(m.Code));
    // An index of -1 leaves the combo with nothing selected.
    cbPayMode->setCurrentIndex(module_->PayModeIndex());
    edRealAmount->setText(Q(module_->RealAmountText()));
    // A paid order's money came in already: nothing to collect, only to print.
    const bool paid = module_->Paid();
    // These widgets are the ones that collect money, which a paid order does not need.
    for (QWidget* w : std::initializer_list<QWidget*>{lblPayRemark, edPayRemark, lblRealAmount, edRealAmount, btnAddPay})
        w->setVisible(!paid);
    lblPaid->setVisible(paid);
    btnTake->setText(paid ? "出票" : "收款出票");
    ShowPayState();
}

void TUIOrderHandlerProp::ShowCustomer() {
    const TTakeOneLabels& l = module_->Labels();
    SetValue(lblName, l.CustomerName);
    SetValue(lblTel, l.Telephone);
    SetValue(lblCellPhone, l.CellPhone);
    SetValue(lblCertificateType, l.CertificateType);
    SetValue(lblCertificateNo, l.CertificateNo);
    SetValue(lblShippingWay, l.ShippingWay);
    SetValue(lblAddress, l.ShippingAddress);
    SetValue(lblInvoiceHead, l.InvoiceHead);
    SetValue(lblShippingComment, l.ShippingComment);
}

void TUIOrderHandlerProp::ShowPayState() {
    cbPayMode->setEnabled(module_->PayModeEnabled());
    btnAddPay->setEnabled(module_->AddPayLineEnabled());
    btnTake->setEnabled(module_->PayButtonsEnabled());
    const bool credit = module_->CreditCompanyVisible();
    lblCreditCompany->setVisible(credit);
    cbCreditCompany->setVisible(credit);
    if (credit) {
        // Clearing the combo would emit currentIndexChanged with -1 and overwrite the module's
        // company index; blocking keeps the module's index as the one shown.
        const QSignalBlocker block(cbCreditCompany);
        cbCreditCompany->clear();
        for (const TCreditCompanyItem& c : module_->CreditCompanies()) cbCreditCompany->addItem(Q(c.Name), Q(c.Code));
        cbCreditCompany->setCurrentIndex(module_->CreditCompanyIndex());
    }
    const bool lines = !module_->cdsPayModeMoney().IsEmpty();
    // With no lines the total shows empty rather than 0.
    SetValue(lblTotalPay, lines ? FloatToStr(module_->TotalPay()) : "");
    actDeletePay->setEnabled(module_->DeletePayLineEnabled());
}

void TUIOrderHandlerProp::TakeTickets() {
    TTakeOneResult result;
    {
        // The busy cursor and the disabled close button last only for the module's step. Both are
        // restored before accept or done closes the dialog, and Stay leaves it open.
        platform::TBusyCursor busy;
        btnClose->setEnabled(false);
        result = module_->TakeTickets();
        btnClose->setEnabled(true);
    }
    if (result == TTakeOneResult::Ok)
        accept();
    else if (result == TTakeOneResult::Cancel)
        done(QDialog::Rejected);
}

void TUIOrderHandlerProp::BeforePrintTickets(int seatCount) {
    // The range is the seat count, and each AfterPrintATicket adds one; for example, 4 seats give
    // 0 to 4.
    pbPrint->setRange(0, seatCount);
    pbPrint->setValue(0);
}
void TUIOrderHandlerProp::BeforePrintATicket(const std::string& text) {
    lblProgress->setText(Q(kPrintingText + text));
    // The print run is synchronous, so events are pumped here to repaint the label and bar; user
    // input is excluded so no button can be clicked mid-run.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
void TUIOrderHandlerProp::AfterPrintATicket() { pbPrint->setValue(pbPrint->value() + 1); }
void TUIOrderHandlerProp::AfterPrintTickets() {
    // The run's end is both written to the label and confirmed in a prompt box.
    lblProgress->setText(kPrintedText);
    platform::ShowPromptMessage(kPrintedText, platform::kCaptionPrompt);
}
// The bar is left at the seats actually printed; only the label states what stopped the run.
void TUIOrderHandlerProp::PrintStopped(const std::string& text) { lblProgress->setText(Q(text)); }
platform::ITicketFace* TUIOrderHandlerProp::TicketFace() { return face_; }

bool TUIOrderHandlerProp::Reconcile(TodrHOrderInfoRecord& order, platform::TSeatInfoList& seats,
                                    const std::string& message) {
    // The reconcile dialog is given the same hidden ticket-face control used by the first run.
    TUIReconcilePrint dialog(order, seats, message, face_, this);
    return dialog.exec() == QDialog::Accepted;
}

void TUIOrderHandlerProp::PrintStatement(TodrHOrderInfoRecord& order) {
    if (opener_.PrintStatement) opener_.PrintStatement(order);
}

void TUIOrderHandlerProp::closeEvent(QCloseEvent* e) {
    // Ignoring the event keeps the window open while a run is in progress.
    if (!module_->CanClose())
        e->ignore();
    else
        QDialog::closeEvent(e);
}

// Escape and the "关闭" button both come through here, so both are refused while busy.
void TUIOrderHandlerProp::reject() {
    if (module_->CanClose()) QDialog::reject();
}

// The dialog is modal and lives on the stack; the result is true only when the module's step ended
// with Ok.
bool ShowOrderHandlerProp(QWidget* owner, TodrHOrderInfoRecord& order, const std::string& memberConnectMode,
                          ITakeOneMemberSteps& member, TOrderHandlerPropOpener opener) {
    TUIOrderHandlerProp dialog(order, memberConnectMode, member, std::move(opener), owner);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace qor
