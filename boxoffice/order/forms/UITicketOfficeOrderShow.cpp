/*
 * Runs the ticket-office sale dialog for one held order: it builds five collapsible panels in two
 * columns, binds them to the datasets of a module it owns, and sends each user action to that
 * module inside Guard. Most action handlers end with ScheduleUpdate, which coalesces enable-state
 * refreshes into one deferred UpdateActions. Watch observers re-read datasets whenever they
 * change, so labels and edits follow the module's rows. A seat-hold countdown runs from the first
 * show; when it elapses, or when the dialog closes by any path, done() makes sure the module's
 * seat release has run. While the dialog lives, two package-wide pointers refer to it and to its
 * module.
 */
#include "UITicketOfficeOrderShow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <algorithm>
#include <functional>

#include "ClientFieldBinder.h"
#include "OrderFormParts.h"
#include "DataSetTableModel.h"
#include "FormatUtils.h"
#include "QORDialog.h"
#include "QORTicketFace.h"
#include "QtThirdPay.h"
#include "StringUtils.h"
#include "TicketOfficeShowDM.h"
#include "TicketOfficeShowImpl.h"
#include "ValueConvert.h"
#include "UICardSwipeDialog.h"
#include "UIClientInfoShow.h"
#include "UITicketOfficeClientInfo.h"
#include "VirtualStringTreeView.h"
#include "swipecard.h"

namespace qor {

// Set at the end of the constructor and cleared in the destructor only if it still points at this
// dialog, so a newer instance is never cleared by an older one.
TUITicketOfficeOrderShow* UITicketOfficeOrderShow = nullptr;

using platform::TClientDataSet;
using platform::Variant;

using namespace order_forms;

namespace {

// May return null; each call in this file checks the result before using it.
TTicketOfficeShowImpl* Impl() { return TicketOfficeShowImpl; }

// Pay-mode key chosen in MemberChosen when the focused member is valid and a fee member; other
// members get the cash key.
constexpr const char* kMemberCardPayMode = "M";
// Height in pixels taken off the dialog in FormShow when the customer panel is hidden.
constexpr int kShorterWithoutClient = 100;

}  // namespace

// Runs a callback on every change of a dataset.
class TUITicketOfficeOrderShow::Watch : public platform::IDataSetObserver {
public:
    // Registers itself in the constructor and unregisters in the destructor, so a Watch must be
    // destroyed before its dataset; the dialog's destructor resets every Watch before the module.
    Watch(TClientDataSet& ds, std::function<void()> changed) : ds_(ds), changed_(std::move(changed)) {
        ds_.AddObserver(this);
    }
    ~Watch() override { ds_.RemoveObserver(this); }
    // Copying is disallowed so that each registration belongs to exactly one object and is removed
    // exactly once.
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    TClientDataSet& DataSet() const { return ds_; }

    // All four notifications run the same callback, so each callback re-reads whatever it shows
    // rather than relying on which change happened.
    void DataChanged(TClientDataSet&) override { changed_(); }
    void RecordChanged(TClientDataSet&, int) override { changed_(); }
    void Scrolled(TClientDataSet&, int) override { changed_(); }
    void LayoutChanged(TClientDataSet&) override { changed_(); }

private:
    TClientDataSet& ds_;
    std::function<void()> changed_;
};

// --- roll-out panel ---------------------------------------------------------------

TRollOutPanel::TRollOutPanel(const QString& caption, QWidget* parent)
    : QWidget(parent), header_(new QToolButton(this)), body_(new QWidget(this)) {
    // The header's checked state is the panel's expanded state; the body is shown and hidden from
    // it.
    header_->setText(caption);
    header_->setCheckable(true);
    header_->setChecked(true);
    header_->setArrowType(Qt::DownArrow);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header_->setStyleSheet(QStringLiteral("QToolButton { background: #dfe6ee; border: 1px solid #a9b6c4; "
                                          "font-weight: bold; padding: 2px; text-align: left; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(body_);
    // SetExpanded calls setChecked again with the same value; Qt emits toggled only on a real
    // change, so this does not recurse.
    connect(header_, &QToolButton::toggled, this, [this](bool on) { SetExpanded(on); });
}

bool TRollOutPanel::Expanded() const { return header_->isChecked(); }

// Can be called directly as well as from the header; it keeps the check state, arrow and body
// visibility in step.
void TRollOutPanel::SetExpanded(bool expanded) {
    header_->setChecked(expanded);
    header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    body_->setVisible(expanded);
}

// --- the dialog ---------------------------------------------------------------------

TUITicketOfficeOrderShow::TUITicketOfficeOrderShow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UITicketOfficeOrderShow"));
    setWindowTitle(QString::fromUtf8(kSaleOrderCaption));
    // No border icons: the dialog ends through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The module lives as long as the dialog and is package-wide while it does.
    module_ = std::make_unique<TCDTicketOfficeOrderShow>();
    // Only claims the package-wide module pointer when no other instance holds it; the destructor
    // releases it under the same condition.
    if (!CDTicketOfficeOrderShow) CDTicketOfficeOrderShow = module_.get();
    // Hands this dialog to the module, which then drives the setters and getters in the section
    // for the module's controls.
    module_->SetControls(this);
    snapIn_.OnContextChange = [this](platform::TQORCSnapIn&) { SnapInContextChange(); };

    // Must run before the countdown is created, because the countdown draws into lblCountDown,
    // which BuildLayout creates.
    BuildLayout();
    countDown_ = new TSeatHoldCountDown(lblCountDown, this);
    // Stops ticking once the dialog is finishing; otherwise it refreshes the actions and ticks
    // only while 收款出票 is enabled, so the countdown pauses whenever payment cannot proceed.
    countDown_->CanTick = [this] {
        if (finishing_) return false;
        UpdateActions();
        return actAccountPrint->isEnabled();
    };
    // When the hold time runs out, the seats are released and the dialog closes through the same
    // path as the 关闭 button.
    countDown_->OnElapsed = [this] { RunRelease(); };

    // TicketFace is created hidden in BuildLayout and cleared from the module again in the
    // destructor.
    module_->SetTicketFace(TicketFace);
    module_->SetCardSwipeDialogFactory([] { return MakeCardSwipeDialog(); });
    module_->SetClientInfoDialogFactory(ClientInfoShowFactory(this));
    // Online payment asks through the installed component; these are its dialogs.
    if (!platform::ThirdPay()) platform::InstallQtThirdPay();

    // Order changes refresh the header labels, and pay-line changes refresh the totals and change
    // amount.
    orderWatch_ = std::make_unique<Watch>(module_->cdsOrder, [this] { RefreshOrder(); });
    payWatch_ = std::make_unique<Watch>(module_->cdsPayModeMoney, [this] { RefreshPayLines(); });
    // The sale-class list is watched only when the data module exists; otherwise the combo is
    // filled only on the explicit calls to FillSaleClassBox.
    if (TicketOfficeShowDM)
        saleClassWatch_ = std::make_unique<Watch>(TicketOfficeShowDM->cdsSaleClass, [this] { FillSaleClassBox(); });
    UITicketOfficeOrderShow = this;
}

TUITicketOfficeOrderShow::~TUITicketOfficeOrderShow() {
    // The countdown is stopped first so that no tick can call UpdateActions while members are
    // being torn down.
    countDown_->SetRunning(false);
    // Both table models are detached from the module's datasets before the module is destroyed.
    seatModel_->SetDataSet(nullptr);
    payModel_->SetDataSet(nullptr);
    // Every Watch unregisters from a dataset owned by the module or the data module, so all of
    // them go before module_.
    clientWatch_.reset();
    saleClassWatch_.reset();
    payWatch_.reset();
    orderWatch_.reset();
    // Clears the module's pointers back into this dialog, so nothing it does during its own
    // destruction reaches the dialog's widgets.
    module_->SetTicketFace(nullptr);
    module_->SetControls(nullptr);
    // The member tree's view watches a tree of the module: it goes first.
    delete vstMember;
    vstMember = nullptr;
    // Cleared only when it still refers to this module, matching the conditional claim in the
    // constructor.
    if (CDTicketOfficeOrderShow == module_.get()) CDTicketOfficeOrderShow = nullptr;
    module_.reset();
    if (UITicketOfficeOrderShow == this) UITicketOfficeOrderShow = nullptr;
}

void TUITicketOfficeOrderShow::BuildLayout() {
    // --- 订单信息
    pnlOrder = new TRollOutPanel(QStringLiteral("订单信息"), this);
    QWidget* order = pnlOrder->Body();
    // BuildOrderInfo creates the order labels in a grid; the button row is added below them in row
    // 3, spanning all four columns.
    const TOrderInfoLabels info = BuildOrderInfo(order);
    lblOrderCode = info.orderCode;
    lblProduct = info.product;
    lblOrderTime = info.orderTime;
    lblSeatCount = info.seatCount;
    lblAmount = info.amount;
    // One enlarged font is derived here and reused for the receivables, amount received, change
    // and countdown.
    const QFont big = BigFont(lblOrderCode->font());
    btnPrintDelivery = new QPushButton(QStringLiteral("打印配送单"), order);
    btnSubsidy = new QPushButton(QStringLiteral("政府补贴"), order);
    auto* orderButtons = new QHBoxLayout;
    orderButtons->addStretch();
    orderButtons->addWidget(btnPrintDelivery);
    orderButtons->addWidget(btnSubsidy);
    info.grid->addLayout(orderButtons, 3, 0, 1, 4);

    // --- 销售信息
    pnlSale = new TRollOutPanel(QStringLiteral("销售信息"), this);
    QWidget* sale = pnlSale->Body();
    lblUsedTime = new QLabel(sale);
    lblSaleClassCaption = Caption("销售政策：", sale);
    lcbSaleClass = new QComboBox(sale);
    lcbSaleClass->setMinimumWidth(250);
    lcbSaleClass->view()->setMinimumWidth(250);
    edtDiscount = new QLineEdit(sale);
    edtDiscount->setMaximumWidth(60);
    // The event filter below swallows '-' and '+' key presses in the discount field.
    edtDiscount->installEventFilter(this);
    lblReceivables = new QLabel(sale);
    lblReceivables->setFont(big);
    lblReceivables->setStyleSheet(QStringLiteral("color: #b00000;"));
    const TPrintOptions print = BuildPrintOptions(sale);
    QGroupBox* printGroup = print.group;
    rbDiscounted = print.discounted;
    rbOriginal = print.original;
    cbPrintPrice = print.printPrice;
    // The price-printing choices start disabled; the module enables them later through
    // SetPrintControlsEnabled.
    SetPrintControlsEnabled(false);
    auto* sg = new QGridLayout(sale);
    sg->addWidget(lblSaleClassCaption, 0, 0);
    sg->addWidget(lcbSaleClass, 0, 1);
    sg->addWidget(Caption("自由折扣：", sale), 0, 2);
    auto* discount = new QHBoxLayout;
    discount->addWidget(edtDiscount);
    discount->addWidget(Caption("%", sale));
    discount->addStretch();
    sg->addLayout(discount, 0, 3);
    sg->addWidget(Caption("应收金额：", sale), 1, 0);
    sg->addWidget(lblReceivables, 1, 1);
    sg->addWidget(printGroup, 1, 2, 1, 2);
    sg->addWidget(lblUsedTime, 2, 0, 1, 4);
    sg->setColumnStretch(3, 1);

    // --- 座位信息
    pnlSeat = new TRollOutPanel(QStringLiteral("座位信息"), this);
    // The seat model is created empty here and bound to the seat dataset only in FormShow, once
    // the opener has loaded the order.
    seatModel_ = std::make_unique<platform::TDataSetTableModel>();
    grdSeat = MakeSeatGrid(pnlSeat->Body(), *seatModel_, "座号");
    grdSeat->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSeat->setMinimumHeight(120);
    auto* seatLayout = new QVBoxLayout(pnlSeat->Body());
    seatLayout->addWidget(grdSeat);

    // --- 出票信息
    pnlPay = new TRollOutPanel(QStringLiteral("出票信息"), this);
    QWidget* pay = pnlPay->Body();
    edtRealPrice = new QLineEdit(pay);
    edtRealPrice->setFont(big);
    edtRealPrice->setMaximumWidth(140);
    lblChange = new QLabel(QStringLiteral("0"), pay);
    lblChange->setFont(big);
    lblProgress = new QLabel(pay);
    pbProgress = new QProgressBar(pay);
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    DBLCB_PayMode = new QComboBox(pay);
    // Pay modes are listed with PayModeCode as the key and CName as the shown text; PayModeCode()
    // reads the key back.
    FillList(DBLCB_PayMode, module_->cdsPayModeBrief, "PayModeCode", "CName");
    lblCreditCompany = Caption("挂账单位：", pay);
    DBLCB_CreditCompany = new QComboBox(pay);
    DBLCB_CreditCompany->setMinimumWidth(180);
    // The credit-company row stays hidden until the module calls SetCreditCompanyVisible, which
    // also fills the list the first time.
    lblCreditCompany->hide();
    DBLCB_CreditCompany->hide();
    lblCountDown = new QLabel(pay);
    lblCountDown->setFont(big);
    // Lets a palette background be painted behind the countdown text, not only the text itself.
    lblCountDown->setAutoFillBackground(true);
    edtPayRemark = new QLineEdit(pay);
    edtPayRemark->setMaxLength(10);
    grpPayInfo = new QGroupBox(QStringLiteral("支付信息"), pay);
    grdPayMode = new QTableView(grpPayInfo);
    grdPayMode->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPayMode->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPayMode->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPayMode->verticalHeader()->hide();
    grdPayMode->horizontalHeader()->setStretchLastSection(true);
    grdPayMode->setMinimumHeight(90);
    grdPayMode->setMinimumWidth(300);  // pay mode, amount and remark side by side
    // Right-clicking a pay line shows the widget's actions, which is the 删除该支付 action added below.
    grdPayMode->setContextMenuPolicy(Qt::ActionsContextMenu);
    payModel_ = std::make_unique<platform::TDataSetTableModel>();
    payModel_->SetDataSet(&module_->cdsPayModeMoney);
    grdPayMode->setModel(payModel_.get());
    // setModel creates the view's selection model, so it can only be passed to the dataset model
    // afterwards.
    payModel_->SetSelectionModel(grdPayMode->selectionModel());
    lblTotalPay = new QLabel(grpPayInfo);
    auto* pi = new QVBoxLayout(grpPayInfo);
    pi->addWidget(grdPayMode);
    auto* total = new QHBoxLayout;
    total->addStretch();
    total->addWidget(Caption("支付金额：", grpPayInfo));
    total->addWidget(lblTotalPay);
    pi->addLayout(total);
    btnConfirm = new QPushButton(QStringLiteral("确定>>"), pay);
    btnAccountPrint = new QPushButton(QStringLiteral("收款出票"), pay);
    btnReleaseSeat = new QPushButton(QStringLiteral("关闭"), pay);
    btnAccountPrint->setMinimumHeight(36);
    btnReleaseSeat->setMinimumHeight(36);
    // Kept hidden; the module receives it in the constructor.
    TicketFace = new platform::TQORTicketFace(pay);
    TicketFace->hide();

    auto* left = new QGridLayout;
    left->addWidget(Caption("支付方式：", pay), 0, 0);
    left->addWidget(DBLCB_PayMode, 0, 1);
    left->addWidget(lblCreditCompany, 1, 0);
    left->addWidget(DBLCB_CreditCompany, 1, 1);
    left->addWidget(Caption("实收金额：", pay), 2, 0);
    left->addWidget(edtRealPrice, 2, 1);
    left->addWidget(Caption("支付备注：", pay), 3, 0);
    left->addWidget(edtPayRemark, 3, 1);
    auto* change = new QHBoxLayout;
    change->addWidget(lblChange);
    change->addWidget(Caption("元", pay));
    change->addStretch();
    left->addWidget(Caption("应找零", pay), 4, 0);
    left->addLayout(change, 4, 1);
    left->addWidget(btnConfirm, 5, 1, Qt::AlignRight);
    left->addWidget(Caption("倒计时:", pay), 6, 0);
    left->addWidget(lblCountDown, 6, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(grpPayInfo, 1);
    right->addWidget(lblProgress);
    right->addWidget(pbProgress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAccountPrint);
    buttons->addWidget(btnReleaseSeat);
    right->addLayout(buttons);
    auto* payLayout = new QHBoxLayout(pay);
    payLayout->addLayout(left);
    payLayout->addLayout(right, 1);

    // --- 客户信息
    pnlClient = new TRollOutPanel(QStringLiteral("客户信息"), this);
    tabClient = new QTabWidget(pnlClient->Body());
    auto* salePage = new QWidget(tabClient);
    edtClientName = new QLineEdit(salePage);
    edtClientMobile = new QLineEdit(salePage);
    auto* sp = new QGridLayout(salePage);
    sp->addWidget(Caption("姓名：", salePage), 0, 0);
    sp->addWidget(edtClientName, 0, 1);
    sp->addWidget(Caption("手机：", salePage), 0, 2);
    sp->addWidget(edtClientMobile, 0, 3);
    sp->setRowStretch(1, 1);
    tabClient->addTab(salePage, QStringLiteral("售票"));
    auto* memberPage = new QWidget(tabClient);
    lblPassword = Caption("请输入密码：", memberPage);
    etPassWord = new QLineEdit(memberPage);
    etPassWord->setEchoMode(QLineEdit::Password);
    lblPassword->hide();
    etPassWord->hide();
    // The password label and edit are handed over so that the search page lays them out;
    // SearchIndexClick decides whether they are visible.
    const TMemberSearchPage members =
        BuildMemberSearchPage(memberPage, module_->VST_MemberInfo, "IDENTTYPEID", lblPassword, etPassWord);
    etSearchCondition = members.searchText;
    DBLCB_SearchIndex = members.criterion;
    DBLookupComboBox4 = members.identType;
    btnReadCard = members.readCard;
    btnSearchMember = members.search;
    LB_ValidMember = members.validMember;
    vstMember = members.list;
    tabClient->addTab(memberPage, QStringLiteral("会员售票"));
    auto* clientLayout = new QVBoxLayout(pnlClient->Body());
    clientLayout->addWidget(tabClient);

    // Two columns, so that the whole dialog with its totals and 收款出票 fits
    // a 1366 x 768 till: the order and its seats on the left, payment and
    // customer on the right, each column's panels from top to bottom.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(8);
    auto* leftColumn = new QVBoxLayout;
    leftColumn->setSpacing(4);
    for (TRollOutPanel* panel : {pnlOrder, pnlSale, pnlSeat}) leftColumn->addWidget(panel);
    leftColumn->addStretch();
    auto* rightColumn = new QVBoxLayout;
    rightColumn->setSpacing(4);
    for (TRollOutPanel* panel : {pnlPay, pnlClient}) rightColumn->addWidget(panel);
    rightColumn->addStretch();
    layout->addLayout(leftColumn, 1);
    layout->addLayout(rightColumn, 1);

    // --- actions
    auto action = [this](const char* caption, void (TUITicketOfficeOrderShow::*slot)(), QPushButton* button) {
        auto* a = new QAction(QString::fromUtf8(caption), this);
        connect(a, &QAction::triggered, this, [this, slot] {
            (this->*slot)();
            ScheduleUpdate();
        });
        if (button) {
            connect(button, &QPushButton::clicked, a, &QAction::trigger);
            connect(a, &QAction::changed, button, [button, a] { button->setEnabled(a->isEnabled()); });
        }
        return a;
    };
    actAccountPrint = action("收款出票", &TUITicketOfficeOrderShow::AccountPrintClick, btnAccountPrint);
    // The 关闭 button, Esc and the elapsed countdown all end in RunRelease.
    actReleaseSeat = action("关闭", &TUITicketOfficeOrderShow::RunRelease, btnReleaseSeat);
    actSearchMember = action("查询", &TUITicketOfficeOrderShow::SearchMemberClick, btnSearchMember);
    // This action has no button; it is reached only from the pay grid's context menu, and its
    // enabled state comes from the module.
    actDelPayModeMoney = new QAction(QStringLiteral("删除该支付"), this);
    connect(actDelPayModeMoney, &QAction::triggered, this, [this] {
        Guard([this] { module_->DelPayModeMoney(); });
        ScheduleUpdate();
    });
    grdPayMode->addAction(actDelPayModeMoney);

    // Buttons wired this way have no action behind them, so UpdateActions never disables them.
    auto clicked = [this](QPushButton* b, void (TUITicketOfficeOrderShow::*slot)()) {
        connect(b, &QPushButton::clicked, this, [this, slot] {
            (this->*slot)();
            ScheduleUpdate();
        });
    };
    clicked(btnConfirm, &TUITicketOfficeOrderShow::ConfirmClick);
    clicked(btnReadCard, &TUITicketOfficeOrderShow::ReadCardClick);
    clicked(btnPrintDelivery, &TUITicketOfficeOrderShow::PrintDeliveryClick);
    clicked(btnSubsidy, &TUITicketOfficeOrderShow::SubsidyClick);
    // activated fires only on user choices, so SelectKey in FormShow does not trigger these
    // handlers; FormShow applies the sale class itself.
    connect(lcbSaleClass, &QComboBox::activated, this, [this] { SaleClassClick(); });
    connect(DBLCB_PayMode, &QComboBox::activated, this, [this] { PayModeClick(); });
    connect(DBLCB_CreditCompany, &QComboBox::activated, this, [this] { CreditCompanyClick(); });
    connect(DBLCB_SearchIndex, &QComboBox::activated, this, [this] { SearchIndexClick(); });
    connect(DBLookupComboBox4, &QComboBox::activated, this, [this] { IdentTypeClick(); });
    // textChanged also fires on SetDiscountText from the module; DiscountTextReady decides whether
    // the text is passed on.
    connect(edtDiscount, &QLineEdit::textChanged, this, [this] { DiscountChange(); });
    // textEdited fires only on typing, so RefreshAmount's own setText does not write the amount
    // back.
    connect(edtRealPrice, &QLineEdit::textEdited, this, &TUITicketOfficeOrderShow::AmountEdited);
    // Focus moves in the member tree, including the one made by SelectFirstMember, load the chosen
    // member through MemberChosen.
    module_->VST_MemberInfo.OnFocusChanged = [this](platform::TVirtualStringTree&, platform::TVirtualNode* node) {
        MemberChosen(node);
    };
}

// --- setters ---------------------------------------------------------------------------

void TUITicketOfficeOrderShow::SetProductCode(const std::string& value) {
    // Kept locally as well as forwarded to the module.
    ProductCode_ = value;
    module_->SetProductCode(value);
}
void TUITicketOfficeOrderShow::SetSectionCode(const std::string& value) { module_->SetSectionCode(value); }
void TUITicketOfficeOrderShow::SetFullProductName(const std::string& value) {
    FullProductName_ = value;
    // Display only; the module is not told.
    lblProduct->setText(Q(value));
}
void TUITicketOfficeOrderShow::SetProductName(const std::string& value) { module_->SetProductName(value); }
void TUITicketOfficeOrderShow::SetHappenTime(const std::string& value) { module_->SetHappenTime(value); }
void TUITicketOfficeOrderShow::SetPlaceName(const std::string& value) { module_->SetPlaceName(value); }
void TUITicketOfficeOrderShow::SetUserRegType(const std::string& value) { module_->SetUserRegType(value); }
void TUITicketOfficeOrderShow::SetConnectJexByDB(const std::string& value) { module_->SetConnectJexByDB(value); }
void TUITicketOfficeOrderShow::SetPostMemberPurchaInfo(const std::string& value) {
    module_->SetPostMemberPurchaInfo(value);
}
void TUITicketOfficeOrderShow::SetPostTicketPrice_Sort(int value) { module_->SetPostTicketPrice_Sort(value); }
void TUITicketOfficeOrderShow::SetProductOwnerGroup(const std::string& value) {
    module_->SetProductOwnerGroup(value);
}
void TUITicketOfficeOrderShow::SetSalePrivileges(const platform::TSPOrderHandler* privileges) {
    module_->SetSalePrivileges(privileges);
}

void TUITicketOfficeOrderShow::ShowUsedTime(std::int64_t millis) {
    // Milliseconds become seconds, e.g. 1500 gives 1.5 before FloatToStr formats it into the
    // label.
    lblUsedTime->setText(Q("耗时 " + FloatToStr(static_cast<double>(millis) / 1000) + "秒."));
}

void TUITicketOfficeOrderShow::SnapInContextChange() {
    // The snap-in's context is copied both into the module's context string and into the module
    // itself.
    module_->QORContext().SetAsString(snapIn_.Context());
    module_->SetContext(snapIn_.Context());
}

// --- show and close ------------------------------------------------------------------------

void TUITicketOfficeOrderShow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first non-spontaneous show loads the form and places it; shows caused by the window
    // system, such as a restore, change nothing.
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    FormShow();
    // Centred on the main form (the screen when it has none), kept on the screen.
    const QRect around = parentWidget() ? parentWidget()->window()->frameGeometry()
                                        : (screen() ? screen()->availableGeometry() : QRect());
    if (around.isValid()) {
        QRect placed(QPoint(0, 0), frameGeometry().size());
        placed.moveCenter(around.center());
        if (QScreen* s = screen()) {
            const QRect avail = s->availableGeometry();
            // The upper bound is kept at least the lower one so that clamp stays valid: with an
            // available area from 0 to 1365 and a width of 1400, 1365 - 1400 + 1 = -34 gives 0,
            // and the dialog is pinned to the left edge.
            const int maxLeft = std::max(avail.left(), avail.right() - placed.width() + 1);
            const int maxTop = std::max(avail.top(), avail.bottom() - placed.height() + 1);
            placed.moveLeft(std::clamp(placed.left(), avail.left(), maxLeft));
            placed.moveTop(std::clamp(placed.top(), avail.top(), maxTop));
        }
        move(placed.topLeft());
    }
}

void TUITicketOfficeOrderShow::FormShow() {
    // The Idle guard turns the busy cursor off when FormShow leaves, including when an exception
    // passes through.
    SetBusy(true);
    struct Idle {
        TUITicketOfficeOrderShow& f;
        ~Idle() { f.SetBusy(false); }
    } idle{*this};

    // The order's rows were loaded by the opener; the controls follow them now.
    seatModel_->SetDataSet(&module_->cdsSeatInfo);
    // The client dataset is watched from here on, so edits show its current row.
    clientWatch_ = std::make_unique<Watch>(module_->cdsClient(), [this] { ShowClientRow(); });
    // These connections are made once because FormShow runs only on the first show; each keystroke
    // is written and posted only while the module reports the client row writable.
    connect(edtClientName, &QLineEdit::textEdited, this, [this](const QString& text) {
        Guard([&] {
            TClientDataSet& client = module_->cdsClient();
            if (!module_->ClientWritable()) return;
            client.Edit();
            client.FieldByName("CNAME").SetAsString(S(text));
            client.Post();
        });
    });
    connect(edtClientMobile, &QLineEdit::textEdited, this, [this](const QString& text) {
        Guard([&] {
            TClientDataSet& client = module_->cdsClient();
            if (!module_->ClientWritable()) return;
            client.Edit();
            client.FieldByName("CELLPHONE").SetAsString(S(text));
            client.Post();
        });
    });

    // Resets per-order state: sale tab, no subsidy call yet, no member found, change 0, not yet
    // accounted and no print list.
    tabClient->setCurrentIndex(0);
    IsCallSubsidy_ = false;
    if (Impl()) Impl()->SetIsMemberFound(false);
    lblChange->setText(QStringLiteral("0"));
    module_->SetAccountState(OptNotAccount);
    module_->SetPrintListReady(false);
    SelectKey(DBLCB_PayMode, kCashPayMode);
    SelectKey(DBLCB_SearchIndex, kCardSearch);
    lblSaleClassCaption->setText(QStringLiteral("销售政策："));
    lcbSaleClass->setVisible(true);

    // The list is filled and the default policy selected before it is applied, because SelectKey
    // does not fire SaleClassClick.
    FillSaleClassBox();
    const std::string policy = DefaultSaleClass();
    SelectKey(lcbSaleClass, policy);
    Guard([&] { module_->SaleClassApply(policy); });
    lcbSaleClass->setFocus();

    // When the member system is not enabled the customer panel is hidden and the dialog is
    // shortened by kShorterWithoutClient pixels.
    if (MemberSysEnabled_ != "Y") {
        pnlClient->hide();
        resize(width(), height() - kShorterWithoutClient);
    }
    btnSubsidy->setVisible(module_->QORContext().LoginGroupCode() == kSubsidyLoginGroup);
    SetClientEditsEnabled(true);
    if (Impl()) Impl()->InitVST_MemberInfo(module_->VST_MemberInfo);
    // A mobile number set before showing searches members at once and focuses the first hit, which
    // fills in that member.
    if (!SearchMobile_.empty()) {
        Guard([this] { module_->SearchMember(SearchMobile_, "Mobile"); });
        SelectFirstMember();
    }
    // The countdown starts before the first refreshes; SearchIndexClick then sets up the search
    // inputs for the preselected card criterion.
    StartCountDown();
    SearchIndexClick();
    RefreshOrder();
    RefreshPayLines();
    UpdateActions();
}

void TUITicketOfficeOrderShow::StartCountDown() {
    // Stays default-constructed when there is no implementation object or the call fails inside
    // Guard, and Start receives it as it is.
    platform::DataPacket switches;
    Guard([&] {
        if (Impl()) switches = Impl()->GetCountDown();
    });
    countDown_->Start(switches);
}

void TUITicketOfficeOrderShow::SetCountDownEnabled(bool enabled) { countDown_->SetRunning(enabled); }

void TUITicketOfficeOrderShow::RunRelease() {
    // Tells done() that the release is already running, so it does not run it a second time.
    releasing_ = true;
    Guard([this] { module_->actReleaseSeatExecute(); });
    releasing_ = false;
    // The release closes the dialog; an error inside it must not keep the dialog up.
    if (!finishing_ && module_->ReleaseDone()) CloseDialog();
}

void TUITicketOfficeOrderShow::CloseDialog() {
    // Does nothing once done() has started.
    if (finishing_) return;
    done(QDialog::Rejected);
}

// Esc goes through the release action; when that action is disabled, QAction::trigger does nothing
// and the dialog stays open.
void TUITicketOfficeOrderShow::reject() { actReleaseSeat->trigger(); }

void TUITicketOfficeOrderShow::done(int result) {
    // done() can be reached again from inside the release it runs; the flag makes every later call
    // a no-op.
    if (finishing_) return;
    finishing_ = true;
    SetCountDownEnabled(false);
    // Any path that closes the dialog without a finished release, such as a plain accept, releases
    // the seats here.
    if (!releasing_ && !module_->ReleaseDone()) Guard([this] { module_->actReleaseSeatExecute(); });
    QDialog::done(result);
}

// --- enable rules ------------------------------------------------------------------------------

void TUITicketOfficeOrderShow::ScheduleUpdate() {
    // Many calls within one pass of the event loop produce a single UpdateActions; the timer is
    // bound to this dialog, so it cannot fire after destruction.
    if (updateScheduled_) return;
    updateScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        updateScheduled_ = false;
        UpdateActions();
    });
}

void TUITicketOfficeOrderShow::UpdateActions() {
    // The module's rule for 收款出票 is asked only while the module has allowed the action through
    // SetAccountPrintEnabled.
    bool print = accountPrintFlag_;
    if (print) Guard([&] { print = module_->actAccountPrintUpdate(); });
    actAccountPrint->setEnabled(print);
    // Release and delete each depend on one source only: release on the module's flag, delete on
    // the module's rule; search needs both.
    actReleaseSeat->setEnabled(releaseFlag_);
    actSearchMember->setEnabled(searchFlag_ && module_->actSearchMemberUpdate());
    actDelPayModeMoney->setEnabled(module_->actDelPayModeMoneyUpdate());
}

void TUITicketOfficeOrderShow::SetAccountPrintEnabled(bool enabled) {
    // These three flags are set by the module; each applies at once instead of waiting for a
    // scheduled update.
    accountPrintFlag_ = enabled;
    UpdateActions();
}

void TUITicketOfficeOrderShow::SetReleaseSeatEnabled(bool enabled) {
    releaseFlag_ = enabled;
    UpdateActions();
}

void TUITicketOfficeOrderShow::SetSearchMemberEnabled(bool enabled) {
    searchFlag_ = enabled;
    UpdateActions();
}

void TUITicketOfficeOrderShow::AccountPrintClick() {
    Guard([this] { module_->actAccountPrintExecute(); });
}

// --- display of the order ------------------------------------------------------------------------

void TUITicketOfficeOrderShow::RefreshOrder() {
    TClientDataSet& order = module_->cdsOrder;
    // With no order row the labels keep whatever they showed last.
    if (!order.Active() || order.IsEmpty()) return;
    lblOrderCode->setText(Q(order.FieldByName("ORDERCODE").AsString()));
    lblOrderTime->setText(Q(order.FieldByName("CREATETIME").AsString()));
    lblSeatCount->setText(Q(order.FieldByName("SEATCOUNT").AsString()));
    // The total comes from an aggregate of the discount dataset; a value that is not a number,
    // such as a null on an empty dataset, shows as 0.
    const Variant total = module_->cdsDiscount().AggregateByName("TOTALMONEY").Value();
    lblAmount->setText(Q(FloatToStr(total.IsNumber() ? total.AsNumber() : 0)));
    lblReceivables->setText(Q(FloatToStr(order.FieldByName("RECEIVABLES").AsFloat())));
    lblChange->setText(Q(module_->ChangeLabelText()));
    RefreshAmount();
}

void TUITicketOfficeOrderShow::RefreshAmount() {
    // Skipped while AmountEdited posts the typed value, so text in progress is not replaced: "12."
    // would otherwise come back as "12".
    if (writingAmount_) return;
    const TClientDataSet& account = module_->cdsOrderAccount();
    const std::string shown =
        account.Active() && !account.IsEmpty() ? account.FieldByName("RELACCEPTABLES").AsString() : std::string();
    // Only replaced when different, so the cursor is not moved on every refresh.
    if (edtRealPrice->text() != Q(shown)) edtRealPrice->setText(Q(shown));
}

void TUITicketOfficeOrderShow::AmountEdited(const QString& text) {
    const std::optional<double> amount = TryStrToFloat(S(text));
    // Unparsable text such as "12a" is not written; the edit still holds it.
    if (!amount) return;  // RealPriceText hands the text over as it stands
    writingAmount_ = true;
    Guard([&] {
        TClientDataSet& account = module_->cdsOrderAccount();
        account.Edit();
        account.FieldByName("RELACCEPTABLES").SetAsFloat(*amount);
        account.Post();
    });
    writingAmount_ = false;
}

std::optional<std::string> TUITicketOfficeOrderShow::RealPriceText() const {
    const TClientDataSet& account = module_->cdsOrderAccount();
    const std::string shown =
        account.Active() && !account.IsEmpty() ? account.FieldByName("RELACCEPTABLES").AsString() : std::string();
    const std::string typed = S(edtRealPrice->text());
    const std::optional<double> a = TryStrToFloat(typed), b = TryStrToFloat(shown);
    // Returns nothing when the typed text matches the stored one, as text or as a number: "5"
    // against "5.00" gives nothing, "abc" against "5" gives "abc".
    if (typed == shown || (a && b && *a == *b)) return std::nullopt;
    return typed;
}

void TUITicketOfficeOrderShow::RefreshPayLines() {
    lblTotalPay->setText(Q(module_->TotalPayText()));
    // The change label is refreshed only while the order has a row.
    if (module_->cdsOrder.Active() && !module_->cdsOrder.IsEmpty()) lblChange->setText(Q(module_->ChangeLabelText()));
    ScheduleUpdate();
}

void TUITicketOfficeOrderShow::ShowClientRow() {
    TClientDataSet& client = module_->cdsClient();
    // With no client row both edits are cleared; they are set only when different, to keep the
    // cursor while typing.
    const bool row = client.Active() && !client.IsEmpty();
    const QString name = row ? Q(client.FieldByName("CNAME").AsString()) : QString();
    const QString mobile = row ? Q(client.FieldByName("CELLPHONE").AsString()) : QString();
    if (edtClientName->text() != name) edtClientName->setText(name);
    if (edtClientMobile->text() != mobile) edtClientMobile->setText(mobile);
}

void TUITicketOfficeOrderShow::FillSaleClassBox() {
    // Blocks re-entry, e.g. through the sale-class watch while the list is being filled.
    if (fillingSaleClass_) return;
    fillingSaleClass_ = true;
    order_forms::FillSaleClassBox(lcbSaleClass);
    fillingSaleClass_ = false;
}

// --- the module's controls ------------------------------------------------------------------------

void TUITicketOfficeOrderShow::SetDiscountText(const std::string& text) { edtDiscount->setText(Q(text)); }
void TUITicketOfficeOrderShow::SetDiscountEnabled(bool enabled) { edtDiscount->setEnabled(enabled); }
void TUITicketOfficeOrderShow::SetPrintPriceChecked(bool checked) { cbPrintPrice->setChecked(checked); }
// Checks one button of the price pair, either the original or the discounted price.
void TUITicketOfficeOrderShow::SetPrintOriginalChecked(bool original) {
    (original ? rbOriginal : rbDiscounted)->setChecked(true);
}
void TUITicketOfficeOrderShow::SetPrintControlsEnabled(bool enabled) {
    rbDiscounted->setEnabled(enabled);
    rbOriginal->setEnabled(enabled);
    cbPrintPrice->setEnabled(enabled);
}
void TUITicketOfficeOrderShow::SetReceivables(double amount) { lblReceivables->setText(Q(FloatToStr(amount))); }
std::string TUITicketOfficeOrderShow::PayModeCode() const { return Key(DBLCB_PayMode); }
void TUITicketOfficeOrderShow::ClearPayRemark() { edtPayRemark->clear(); }

void TUITicketOfficeOrderShow::SetCreditCompanyVisible(bool visible) {
    // The credit-company list is filled lazily on the first show, and only when its dataset is
    // open; index -1 leaves no company chosen, so CreditCompanyText stays empty until the user
    // picks one.
    if (visible && DBLCB_CreditCompany->count() == 0 && module_->cdsCreditCompanyBrief.Active()) {
        FillList(DBLCB_CreditCompany, module_->cdsCreditCompanyBrief, "COMPONY_CODE", "COMPONY_NAME");
        DBLCB_CreditCompany->setCurrentIndex(-1);
    }
    lblCreditCompany->setVisible(visible);
    DBLCB_CreditCompany->setVisible(visible);
}

void TUITicketOfficeOrderShow::SetBusy(bool busy) { SetBusyCursor(busy_, busy); }

void TUITicketOfficeOrderShow::SetClientEditsEnabled(bool enabled) {
    edtClientName->setEnabled(enabled);
    edtClientMobile->setEnabled(enabled);
}

void TUITicketOfficeOrderShow::SetProgressPosition(int position) { pbProgress->setValue(position); }
void TUITicketOfficeOrderShow::SetProgressLabel(const std::string& text) {
    lblProgress->setText(Q(text));
    // Repaints immediately so the label changes even while long synchronous work keeps the event
    // loop from running.
    lblProgress->repaint();
}
void TUITicketOfficeOrderShow::SetProgressMax(int max) { pbProgress->setMaximum(max); }
void TUITicketOfficeOrderShow::StepProgress() { pbProgress->setValue(pbProgress->value() + 1); }

std::string TUITicketOfficeOrderShow::SaleClassText() const {
    // Empty when no sale class is selected.
    return lcbSaleClass->currentIndex() < 0 ? std::string() : S(lcbSaleClass->currentText());
}
void TUITicketOfficeOrderShow::SetSaleClassKey(const std::string& key) {
    // Refills first so the key can be found in the current list.
    FillSaleClassBox();
    SelectKey(lcbSaleClass, key);
}
void TUITicketOfficeOrderShow::SetPayModeEnabled(bool enabled) { DBLCB_PayMode->setEnabled(enabled); }
std::string TUITicketOfficeOrderShow::MemberSearchText() const { return S(etSearchCondition->text()); }
std::string TUITicketOfficeOrderShow::MemberSearchIndex() const { return Key(DBLCB_SearchIndex); }
std::string TUITicketOfficeOrderShow::IdentTypeKey() const { return Key(DBLookupComboBox4); }
std::string TUITicketOfficeOrderShow::MemberPasswordText() const { return S(etPassWord->text()); }
void TUITicketOfficeOrderShow::SetValidMemberText(const std::string& text) { LB_ValidMember->setText(Q(text)); }
void TUITicketOfficeOrderShow::SetValidMemberVisible(bool visible) { LB_ValidMember->setVisible(visible); }
void TUITicketOfficeOrderShow::FocusMemberList() { vstMember->setFocus(); }
std::string TUITicketOfficeOrderShow::DiscountText() const { return S(edtDiscount->text()); }
bool TUITicketOfficeOrderShow::PrintPriceChecked() const { return cbPrintPrice->isChecked(); }
bool TUITicketOfficeOrderShow::PrintOriginalChecked() const { return rbOriginal->isChecked(); }
bool TUITicketOfficeOrderShow::PrintDiscountedChecked() const { return rbDiscounted->isChecked(); }
std::string TUITicketOfficeOrderShow::CreditCompanyText() const {
    return DBLCB_CreditCompany->currentIndex() < 0 ? std::string() : S(DBLCB_CreditCompany->currentText());
}
std::string TUITicketOfficeOrderShow::CreditCompanyKey() const { return Key(DBLCB_CreditCompany); }

// --- handlers -------------------------------------------------------------------------------------

bool TUITicketOfficeOrderShow::eventFilter(QObject* watched, QEvent* event) {
    // Consumes '-' and '+' key presses in the discount field, so a sign cannot be typed there;
    // every other event goes on to QDialog.
    if (watched == edtDiscount && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text == QLatin1String("-") || text == QLatin1String("+")) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TUITicketOfficeOrderShow::SaleClassClick() {
    Guard([this] { module_->SaleClassApply(Key(lcbSaleClass)); });
}

void TUITicketOfficeOrderShow::DiscountChange() {
    QString text;
    // Text that DiscountTextReady does not accept is not passed to the module.
    if (!DiscountTextReady(edtDiscount, text)) return;
    Guard([&] { module_->SetOrderDiscountAndMoney(S(text)); });
}

void TUITicketOfficeOrderShow::PayModeClick() {
    Guard([this] { module_->PayModeClick(PayModeCode()); });
    // The amount field is refreshed because the chosen pay mode can change the account's
    // acceptable amount.
    RefreshAmount();
}

void TUITicketOfficeOrderShow::CreditCompanyClick() {
    const std::string key = Key(DBLCB_CreditCompany);
    // Moves the company dataset to the chosen row so the module reads that company; with no choice
    // the dataset position stays as it is.
    if (!key.empty()) module_->cdsCreditCompanyBrief.Locate("COMPONY_CODE", Variant(key));
}

void TUITicketOfficeOrderShow::ConfirmClick() {
    Guard([this] {
        // The module receives the pay-mode key, its shown name and the remark for the new pay
        // line.
        module_->ConfirmPayModeMoney(PayModeCode(), S(DBLCB_PayMode->currentText()), S(edtPayRemark->text()));
    });
}

void TUITicketOfficeOrderShow::SearchIndexClick() {
    // Clears the member search state, then the inputs, and hides the password until the branch
    // below decides.
    Guard([] {
        if (Impl()) Impl()->ResetSearchMemberCondition(true);
    });
    etSearchCondition->clear();
    LB_ValidMember->setText(QString());
    etPassWord->hide();
    lblPassword->hide();
    // On the loyalty connection the criterion is locked and a password is asked; otherwise the
    // identity-type combo appears only for the identity search, and ApplySearchInput sets the
    // input format for the criterion.
    if (module_->ConnectJexByDB() == kLoyaltyConnection) {
        DBLCB_SearchIndex->setEnabled(false);
        etPassWord->show();
        lblPassword->show();
    } else {
        const std::string index = Key(DBLCB_SearchIndex);
        DBLookupComboBox4->setVisible(index == kIdentTypeSearch);
        ApplySearchInput(etSearchCondition, index);
    }
    etSearchCondition->setAlignment(Qt::AlignLeft);
}

void TUITicketOfficeOrderShow::IdentTypeClick() { etSearchCondition->clear(); }

void TUITicketOfficeOrderShow::SearchMemberClick() {
    Guard([this] { module_->actSearchMemberExecute(); });
    // Focusing the first hit fires MemberChosen, so the first member is loaded without a click.
    SelectFirstMember();
}

void TUITicketOfficeOrderShow::SelectFirstMember() {
    platform::TVirtualStringTree& tree = module_->VST_MemberInfo;
    // Does nothing when there are no results or a member is already focused, so an existing choice
    // is kept.
    if (tree.RootNodeCount() > 0 && !tree.FocusedNode()) tree.SetFocusedNode(tree.RootNode(0));
}

void TUITicketOfficeOrderShow::MemberChosen(platform::TVirtualNode* node) {
    Guard([&] {
        // Cleared first so a failed choice leaves no stale mobile number for the subsidy.
        MemberMobileNo_.clear();
        const TMemberInfoNodeData* data = ChooseMemberRow(
            *module_, node, LB_ValidMember, false,
            [this](const TMemberInfoNodeData& row, int) { MemberMobileNo_ = row.Mobile; },
            [this](const std::string& id, const std::string& classID) {
                module_->SetMemberSaleClass(id, classID, true);
            });
        // Rows without data or without a member ID of at least 1 leave the pay mode unchanged.
        if (!data || module_->MemberID() < 1) return;
        const bool storedValue = data->IsValid && data->IsFeesMember;
        SelectKey(DBLCB_PayMode, storedValue ? kMemberCardPayMode : kCashPayMode);
    });
    ScheduleUpdate();
}

void TUITicketOfficeOrderShow::ReadCardClick() {
    // Only the card criterion reads a card; for other criteria the button does nothing.
    if (Key(DBLCB_SearchIndex) != kCardSearch) return;
    const std::string cardNo = ReadCardHidden(this, swpcard);
    etSearchCondition->setText(Q(cardNo));
    ReadCardNo_ = cardNo;
    // The search runs only when a number was read, and through the action, so it obeys the
    // action's enabled state.
    if (!etSearchCondition->text().isEmpty()) actSearchMember->trigger();
}

void TUITicketOfficeOrderShow::PrintDeliveryClick() {
    Guard([this] {
        // The focused node may be none; its data pointer is passed on as it is.
        const auto* member = platform::TVirtualStringTree::GetNodeData<TMemberInfoNodeData>(
            module_->VST_MemberInfo.FocusedNode());
        ShowTicketOfficeClientInfo(*module_, member);
    });
}

void TUITicketOfficeOrderShow::SubsidyClick() {
    Guard([this] {
        TClientDataSet& modes = module_->cdsPayModeBrief;
        // The lookup runs unfiltered so the subsidy mode is found even when the filter hides it;
        // the filter is switched back on right after.
        modes.SetFiltered(false);
        const Variant name = modes.Lookup("PayModeCode", {Variant(std::string(kSubsidyPayMode))}, "CName");
        modes.SetFiltered(true);
        if (name.IsNull()) {
            platform::ShowWarningMessage(kNoSubsidyPayModeText, platform::kCaptionWarning);
            return;
        }
        std::string mobile;
        // The sale tab uses the typed mobile and the member tab the chosen member's mobile; either
        // one must be non-blank.
        if (tabClient->currentIndex() == 0) {
            mobile = S(edtClientMobile->text());
            if (Trim(mobile).empty()) {
                platform::ShowMessage(kSubsidyNeedMobileText);
                return;
            }
        } else {
            mobile = MemberMobileNo_;
            if (Trim(mobile).empty()) {
                platform::ShowMessage(kSubsidyNeedMemberText);
                return;
            }
        }
        MobileNo_ = mobile;
        Currency amount;
        std::string message;
        const int answer = module_->SaveOrderWithSubsidy(mobile, module_->OrderCode(), amount, message);
        // Any answer other than 1 shows the module's message and adds nothing.
        if (answer != 1) {
            platform::ShowMessage(message);
            return;
        }
        // Set once the save succeeds, even when no subsidy money comes back.
        IsCallSubsidy_ = true;
        // Only a positive amount becomes a pay line under the subsidy pay mode, with its looked-up
        // name and an empty remark.
        if (amount > Currency())
            module_->AddPayModeMoney(kSubsidyPayMode, platform::VariantToText(name), "", amount.ToDouble());
        else
            platform::ShowMessage(kNoSubsidyText);
    });
}

}  // namespace qor
