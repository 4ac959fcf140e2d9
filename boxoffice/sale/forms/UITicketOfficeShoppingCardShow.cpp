/*
 * Non-modal, always-on-top cart dialog for cross-performance sales. It shows the module's order
 * list, the current order's level details and the entered payments in three read-only grids backed
 * by TDataSetTableModel. Context-menu actions and buttons call into module_ through Run, which
 * reports exceptions and then refreshes the enabled states, going through the main form when that
 * form is the parent. Every show clears the payments, rebuilds the pay-mode box and resets the
 * amount. ShowCart places the window beside the owner once. The module receives the hidden ticket
 * face in the constructor and loses it in the destructor; setters let callers drive the two
 * progress rows and the hidden receipt text.
 */
#include "UITicketOfficeShoppingCardShow.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "DataSetTableModel.h"
#include "FormatUtils.h"
#include "QORDialog.h"
#include "QORTicketFace.h"
#include "StringUtils.h"
#include "TicketOfficeShowImpl.h"
#include "UITicketOfficeShow.h"

namespace qor {

namespace {

// Captions arrive as narrow UTF-8 literals, which is why fromUtf8 is used.
QLabel* Caption(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

// Grids are read-only with single whole-row selection, and their context menu lists the actions
// added to the view.
QTableView* Grid(QWidget* parent, const char* name) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    return grid;
}

QString Money(double value) { return QString::fromStdString(FloatToStr(value)); }

// A text read as a number; 0 when it is none.
double NumberOf(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

}  // namespace

TUITicketOfficeShoppingCardShow::TUITicketOfficeShoppingCardShow(TCDTicketOfficeShow& module,
                                                                 TTicketOfficeShowImpl& impl, QWidget* parent)
    : QDialog(parent), module_(module), impl_(impl) {
    setObjectName("UITicketOfficeShoppingCardShow");
    setWindowTitle(QStringLiteral("跨场次售票－购物车"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    setModal(false);

    auto* top = new QHBoxLayout;
    lblBatchCode = new QLabel(this);
    lblBatchCode->setObjectName("lblBatchCode");
    lblBatchSeat = new QLabel(this);
    lblBatchSeat->setObjectName("lblBatchSeat");
    top->addWidget(Caption("购物车编号：", this));
    top->addWidget(lblBatchCode);
    top->addSpacing(24);
    top->addWidget(Caption("总座位数：", this));
    top->addWidget(lblBatchSeat);
    top->addStretch();

    actDelOrderByBatch = new QAction(QStringLiteral("删除订单"), this);
    actDelPayModeMoney = new QAction(QStringLiteral("删除该支付"), this);
    actReleaseBatch = new QAction(QStringLiteral("释放购物车"), this);
    actEditBatchOrder = new QAction(QStringLiteral("更改订单政策"), this);
    // Each action goes through Run, so a failing module call becomes a message and the enabled
    // states are refreshed either way.
    connect(actDelOrderByBatch, &QAction::triggered, this, [this] { Run([this] { module_.actDelOrderByBatchExecute(); }); });
    connect(actDelPayModeMoney, &QAction::triggered, this, [this] { Run([this] { module_.actDelPayModeMoneyExecute(); }); });
    connect(actReleaseBatch, &QAction::triggered, this, [this] { Run([this] { module_.actReleaseBatchExecute(); }); });
    connect(actEditBatchOrder, &QAction::triggered, this, [this] { Run([this] { module_.actEditBatchOrderExecute(); }); });

    auto* orders = new QGroupBox(QStringLiteral("订单列表"), this);
    DBGrid1 = Grid(orders, "DBGrid1");
    DBGrid1->addAction(actDelOrderByBatch);
    DBGrid1->setMinimumHeight(130);
    (new QVBoxLayout(orders))->addWidget(DBGrid1);
    orderModel_ = std::make_unique<platform::TDataSetTableModel>();
    orderModel_->SetColumns({{"ORDERCODE", QStringLiteral("订单编号"), {}},
                             {"ProductName", QStringLiteral("演出名称"), {}},
                             {"HappenTime", QStringLiteral("演出时间"), {}},
                             {"PlaceName", QStringLiteral("演出场馆"), {}},
                             {"SEATCOUNT", QStringLiteral("座位数"), {}},
                             {"RECEIVABLES", QStringLiteral("应收金额"), {}},
                             {"DiscountName", QStringLiteral("折扣"), {}}});
    orderModel_->SetDataSet(&module_.cdsOrderList);
    DBGrid1->setModel(orderModel_.get());
    orderModel_->SetSelectionModel(DBGrid1->selectionModel());
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { DBGrid1DblClick(); });

    auto* details = new QGroupBox(QStringLiteral("订单明细"), this);
    DBGrid3 = Grid(details, "DBGrid3");
    DBGrid3->setMinimumHeight(100);
    (new QVBoxLayout(details))->addWidget(DBGrid3);
    // This model gets no dataset here; BindDetails attaches the module's cdsDiscount() on every
    // refresh.
    levelModel_ = std::make_unique<platform::TDataSetTableModel>();
    levelModel_->SetColumns({{"PRICELEVEL", QStringLiteral("票价等级"), {}},
                             {"SEATAMOUNT", QStringLiteral("座位数"), {}},
                             {"PRICE", QStringLiteral("票价"), {}},
                             {"DISCOUNT", QStringLiteral("折扣(%)"), {}},
                             {"TICKETPRICE", QStringLiteral("折后票价"), {}},
                             {"TOTALPRICE", QStringLiteral("金额"), {}}});
    DBGrid3->setModel(levelModel_.get());

    auto* pays = new QGroupBox(QStringLiteral("支付信息"), this);
    DBGrid2 = Grid(pays, "DBGrid2");
    DBGrid2->addAction(actDelPayModeMoney);
    DBGrid2->setMinimumHeight(80);
    payModel_ = std::make_unique<platform::TDataSetTableModel>();
    payModel_->SetColumns({{"CName", QStringLiteral("支付方式"), {}},
                           {"PayMoney", QStringLiteral("支付金额"), {}},
                           {"Remark", QStringLiteral("备注"), {}}});
    payModel_->SetDataSet(&module_.cdsPayModeMoney);
    DBGrid2->setModel(payModel_.get());
    payModel_->SetSelectionModel(DBGrid2->selectionModel());
    dtxtPayMoney = new QLabel(pays);
    dtxtPayMoney->setObjectName("dtxtPayMoney");
    auto* pl = new QVBoxLayout(pays);
    pl->addWidget(DBGrid2);
    auto* paid = new QHBoxLayout;
    paid->addStretch();
    paid->addWidget(Caption("支付金额：", pays));
    paid->addWidget(dtxtPayMoney);
    pl->addLayout(paid);

    lblBatchReceivables = new QLabel(this);
    lblBatchReceivables->setObjectName("lblBatchReceivables");
    QFont big = lblBatchReceivables->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    lblBatchReceivables->setFont(big);
    DBLCB_PayMode = new QComboBox(this);
    DBLCB_PayMode->setObjectName("DBLCB_PayMode");
    DBLCB_PayMode->setMinimumWidth(140);
    connect(DBLCB_PayMode, QOverload<int>::of(&QComboBox::activated), this, [this] { DBLCB_PayModeClick(); });
    edtRealPrice = new QLineEdit(this);
    edtRealPrice->setObjectName("edtRealPrice");
    PayRemark = new QLineEdit(this);
    PayRemark->setObjectName("PayRemark");
    PayRemark->setMaxLength(10);
    btnPayOK = new QPushButton(QStringLiteral("确定>>"), this);
    btnPayOK->setObjectName("btnPayOK");
    connect(btnPayOK, &QPushButton::clicked, this, [this] { btnPayOKClick(); });
    lblTempInfo = Caption("票面临时信息：", this);
    lblTempInfo->setObjectName("lblTempInfo");
    edtTempInfo = new QLineEdit(this);
    edtTempInfo->setObjectName("edtTempInfo");
    edtTempInfo->setMaxLength(10);
    btnReleaseBatch = new QPushButton(actReleaseBatch->text(), this);
    btnReleaseBatch->setObjectName("btnReleaseBatch");
    // The button only triggers the action, so the handler lives in the action; UpdateActions
    // copies the action's enabled state onto the button.
    connect(btnReleaseBatch, &QPushButton::clicked, actReleaseBatch, &QAction::trigger);
    actBatchAccountPrint = new QAction(QStringLiteral("收款出票"), this);
    actBatchAccountPrint->setObjectName("actBatchAccountPrint");
    connect(actBatchAccountPrint, &QAction::triggered, this,
            [this] { Run([this] { module_.actBatchAccountPrintExecute(); }); });
    btnBatchAccountPrint = new QPushButton(actBatchAccountPrint->text(), this);
    btnBatchAccountPrint->setObjectName("btnBatchAccountPrint");
    // The button stays disabled until UpdateActions asks the module whether payment and printing
    // are possible.
    btnBatchAccountPrint->setEnabled(false);
    connect(btnBatchAccountPrint, &QPushButton::clicked, actBatchAccountPrint, &QAction::trigger);
    for (QPushButton* b : {btnReleaseBatch, btnBatchAccountPrint}) b->setMinimumHeight(36);

    auto* entry = new QGridLayout;
    entry->addWidget(Caption("总金额：", this), 0, 0);
    entry->addWidget(lblBatchReceivables, 0, 1);
    entry->addWidget(Caption("支付方式：", this), 1, 0);
    entry->addWidget(DBLCB_PayMode, 1, 1);
    entry->addWidget(Caption("实收金额：", this), 2, 0);
    entry->addWidget(edtRealPrice, 2, 1);
    entry->addWidget(Caption("支付备注：", this), 3, 0);
    entry->addWidget(PayRemark, 3, 1);
    entry->addWidget(btnPayOK, 3, 2);
    entry->addWidget(lblTempInfo, 4, 0);
    entry->addWidget(edtTempInfo, 4, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnReleaseBatch);
    buttons->addWidget(btnBatchAccountPrint);

    pbProgress1 = new QProgressBar(this);
    pbProgress1->setObjectName("pbProgress1");
    lblProgress1 = new QLabel(QStringLiteral(" "), this);
    lblProgress1->setObjectName("lblProgress1");
    pbProgress2 = new QProgressBar(this);
    pbProgress2->setObjectName("pbProgress2");
    lblProgress2 = new QLabel(QStringLiteral(" "), this);
    lblProgress2->setObjectName("lblProgress2");
    auto* progress = new QGridLayout;
    progress->addWidget(lblProgress1, 0, 0);
    progress->addWidget(pbProgress1, 0, 1);
    progress->addWidget(lblProgress2, 1, 0);
    progress->addWidget(pbProgress2, 1, 1);
    progress->setColumnStretch(1, 1);

    tf = new platform::TQORTicketFace(this);
    tf->setObjectName("tf");
    tf->hide();
    // The module is given the hidden ticket face; the destructor withdraws it before the widget is
    // deleted.
    module_.SetCartTicketFace(tf);
    mmo1 = new QPlainTextEdit(this);
    mmo1->setObjectName("mmo1");
    mmo1->hide();

    auto* lower = new QHBoxLayout;
    lower->addLayout(entry);
    lower->addWidget(pays, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(orders, 2);
    layout->addWidget(details, 1);
    layout->addLayout(lower);
    layout->addLayout(buttons);
    layout->addLayout(progress);
    resize(860, 640);
}

TUITicketOfficeShoppingCardShow::~TUITicketOfficeShoppingCardShow() {
    module_.SetCartTicketFace(nullptr);
    // The models are detached from the module's datasets before the unique_ptrs delete them after
    // this body.
    orderModel_->SetDataSet(nullptr);
    levelModel_->SetDataSet(nullptr);
    payModel_->SetDataSet(nullptr);
}

template <typename Action>
void TUITicketOfficeShoppingCardShow::Run(Action&& action) {
    try {
        action();
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
    }
    // A deleted order or a released cart changes what the main form offers.
    if (auto* main = qobject_cast<TUITicketOfficeShow*>(parentWidget()))
        main->UpdateActions();
    else
        UpdateActions();
}

void TUITicketOfficeShoppingCardShow::BindDetails() {
    platform::TClientDataSet* levels = module_.cdsDiscount();
    // cdsDiscount() can return a different dataset over time; rebinding only when the pointer
    // changes avoids resetting the grid on every refresh.
    if (levelModel_->DataSet() != levels) levelModel_->SetDataSet(levels);
}

void TUITicketOfficeShoppingCardShow::ShowCart() {
    // An open cart is only raised. Placement happens just once, so later showings keep the
    // position the clerk chose.
    if (isVisible()) {
        raise();
        return;
    }
    show();
    // Placed once shown, when its frame is known.
    if (!placed_) {
        PlaceBesideMap();
        placed_ = true;
    }
}

void TUITicketOfficeShoppingCardShow::PlaceBesideMap() {
    QWidget* owner = parentWidget();
    if (!owner) return;
    // The owner's rectangle in global coordinates, the same space move() and the screen geometry
    // use.
    const QRect area(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    const QSize least = minimumSizeHint();
    // move() places the frame: its borders count.
    const QSize border = frameGeometry().size() - geometry().size();
    // Width is capped at half the owner's width and height at three quarters of it, net of
    // borders, but never below the minimum hint. With an owner of 1600×900, a 16×30 border and a
    // current size of 860×640, width is min(860, 784) = 784 and height is min(640, 645) = 640.
    const QSize size(std::max(least.width(), std::min(width(), area.width() / 2 - border.width())),
                     std::max(least.height(), std::min(height(), area.height() * 3 / 4 - border.height())));
    resize(size);
    const QSize frame = border + size;
    // The owner's button row (跨场售票 and 购物车 adding the next order) and
    // the map's left half stay free; a cart taller than the room below the
    // buttons reaches past the owner's bottom rather than over them.
    int below = area.top();
    // below becomes 2 pixels under the lowest visible direct-child button of the owner, or the
    // owner's top if there is none.
    for (const QAbstractButton* b : owner->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        if (b->isVisible()) below = std::max(below, b->mapToGlobal(QPoint(0, b->height())).y() + 2);
    // On the screen, or where an owner larger than the screen reaches.
    const QRect screen = owner->screen() ? owner->screen()->availableGeometry().united(area) : area;
    // The frame is aligned to the owner's right edge but never starts left of the owner's middle.
    // In the example the frame width is 800, so x is max(800, 1600 − 800) = 800.
    const int x = std::max(area.left() + area.width() / 2, area.right() + 1 - frame.width());
    // The frame is aligned to the owner's bottom but never above the buttons. A 670-high frame
    // under an owner whose bottom is 899 gives 230, which stays at 230 when below is 60.
    const int y = std::max(below, area.bottom() + 1 - frame.height());
    // The frame is clamped into the screen; when it is larger than the screen, the left and top
    // edges win.
    move(std::max(screen.left(), std::min(x, screen.right() + 1 - frame.width())),
         std::max(screen.top(), std::min(y, screen.bottom() + 1 - frame.height())));
}

void TUITicketOfficeShoppingCardShow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Unlike the batch dialog, every showing runs FormShow, so entered payments are cleared each
    // time the cart reappears.
    FormShow();
}

void TUITicketOfficeShoppingCardShow::SetBatchCode(const std::string& code) {
    CartCode_ = code;
    lblBatchCode->setText(QString::fromStdString(code));
}

void TUITicketOfficeShoppingCardShow::SetRealPrice(const std::string& text) {
    edtRealPrice->setText(QString::fromStdString(text));
}

void TUITicketOfficeShoppingCardShow::SetProgress(int row, int position, const std::string& caption) {
    // Any row other than 1 addresses the second progress row.
    QProgressBar* bar = row == 1 ? pbProgress1 : pbProgress2;
    QLabel* label = row == 1 ? lblProgress1 : lblProgress2;
    // An empty caption keeps the current label and a negative position keeps the bar. repaint()
    // draws at once instead of waiting for the event loop.
    if (!caption.empty()) {
        label->setText(QString::fromStdString(caption));
        label->repaint();
    }
    if (position >= 0) bar->setValue(position);
}

void TUITicketOfficeShoppingCardShow::SetProgressMax(int row, int maximum) {
    (row == 1 ? pbProgress1 : pbProgress2)->setMaximum(maximum);
}

void TUITicketOfficeShoppingCardShow::SetReceiptLines(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines) text << QString::fromStdString(line);
    mmo1->setPlainText(text.join('\n'));
}

void TUITicketOfficeShoppingCardShow::reject() {
    // The module empties the code before it closes a cart it is done with.
    if (!CartCode_.empty() && module_.CartPaid())
        platform::ShowWarningMessage("购物车--" + CartCode_ +
                                         " 已收款，票未打印完，已保留：按“购物车”打开它再按“收款出票”，或" +
                                         module_.PaidCartRestText(),
                                     platform::kCaptionWarning);
    // The dialog closes after the warning; the paid cart is only reported, not kept open.
    QDialog::reject();
}

void TUITicketOfficeShoppingCardShow::FormShow() {
    // Payments are cleared first so that each showing starts with nothing entered.
    module_.ClearPayModeMoney();
    // The cart code is taken from the impl only when none is set yet.
    if (CartCode_.empty()) SetBatchCode(impl_.BatchCode());
    try {
        // A failed load is reported, and the box is then filled from whatever the pay-mode list
        // holds if it is active.
        module_.LoadPayModeBrief();
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
    }
    DBLCB_PayMode->clear();
    platform::TClientDataSet& modes = module_.cdsPayModeBrief;
    if (modes.Active()) {
        for (modes.First(); !modes.Eof(); modes.Next())
            DBLCB_PayMode->addItem(QString::fromStdString(modes.FieldByName("CName").AsString()),
                                   QString::fromStdString(modes.FieldByName("PayModeCode").AsString()));
    }
    // "M" is preselected when a member is chosen and "X" otherwise; a code missing from the box
    // leaves no mode selected.
    DBLCB_PayMode->setCurrentIndex(DBLCB_PayMode->findData(module_.CartMemberSelected ? "M" : "X"));
    // The amount starts at the cart's full receivables.
    edtRealPrice->setText(Money(module_.BatchReceivables()));
    PayRemark->clear();
    edtTempInfo->clear();
    edtTempInfo->setVisible(module_.TempInfoAllowed);
    lblTempInfo->setVisible(module_.TempInfoAllowed);
    UpdateActions();
}

void TUITicketOfficeShoppingCardShow::UpdateActions() {
    BindDetails();
    lblBatchSeat->setText(QString::number(module_.BatchSeat()));
    lblBatchReceivables->setText(Money(module_.BatchReceivables()));
    dtxtPayMoney->setText(Money(module_.TotalPay()));
    actDelPayModeMoney->setEnabled(module_.actDelPayModeMoneyUpdate());
    actReleaseBatch->setEnabled(module_.actReleaseBatchUpdate());
    actEditBatchOrder->setEnabled(module_.actEditBatchOrderUpdate());
    btnReleaseBatch->setEnabled(actReleaseBatch->isEnabled());
    // With the member card chosen both wait for a member; the run disables itself.
    actBatchAccountPrint->setEnabled(module_.actBatchAccountPrintUpdate());
    btnBatchAccountPrint->setEnabled(actBatchAccountPrint->isEnabled());
    // Paying needs an open cart, and the "M" mode also needs a selected member.
    btnPayOK->setEnabled(module_.CartOpen() && (ChosenPayMode() != "M" || module_.CartMemberSelected));
}

std::string TUITicketOfficeShoppingCardShow::ChosenPayMode() const {
    return DBLCB_PayMode->currentData().toString().toStdString();
}

void TUITicketOfficeShoppingCardShow::DBLCB_PayModeClick() {
    // The amount due is read back from the labels: a total of 300 with 120 already paid fills in
    // 180. A label that does not parse counts as 0.
    const double due = NumberOf(lblBatchReceivables->text()) - NumberOf(dtxtPayMoney->text());
    edtRealPrice->setText(Money(due));
    PayRemark->clear();
    UpdateActions();
}

void TUITicketOfficeShoppingCardShow::btnPayOKClick() {
    // The mode code is read before Run so the payment uses the mode chosen when OK was pressed;
    // Run refreshes the totals afterwards.
    const std::string code = ChosenPayMode();
    Run([&] {
        module_.AddPayModeMoney(code, DBLCB_PayMode->currentText().toStdString(), PayRemark->text().toStdString(),
                                NumberOf(edtRealPrice->text()));
    });
}

// A double-click goes through the action, the same path as the context-menu entry.
void TUITicketOfficeShoppingCardShow::DBGrid1DblClick() { actEditBatchOrder->trigger(); }

}  // namespace qor
