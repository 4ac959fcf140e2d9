/*
 * A modal booking dialog that puts a new order's seats on hold until the booking is confirmed,
 * closed or timed out. The constructor makes and owns a TCDTicketOfficeBookShow module, hands it
 * this dialog as its controls and builds the layout. On first show, FormShow sets defaults,
 * applies a sale policy and starts a seat-hold countdown that runs the release when it elapses.
 * Every way out meets in done(), which still runs the module's seat release when the booking did
 * not succeed and no release has run. The member tab searches members, and the chosen member's id,
 * policies and address flow into the module and the delivery field.
 */
#include "UITicketOfficeBookShow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

#include "Clock.h"
#include "ClientFieldBinder.h"
#include "OrderFormParts.h"
#include "DataSetTableModel.h"
#include "FormatUtils.h"
#include "QORDialog.h"
#include "StringUtils.h"
#include "TicketOfficeShowDM.h"
#include "TicketOfficeShowImpl.h"
#include "UICardSwipeDialog.h"
#include "ValueConvert.h"
#include "UITicketOfficeOrderShow.h"
#include "VirtualStringTreeView.h"
#include "swipecard.h"

namespace qor {

// Set at the end of the constructor. The destructor clears it only while it still points at this
// dialog.
TUITicketOfficeBookShow* UITicketOfficeBookShow = nullptr;

using platform::TClientDataSet;
using platform::Variant;

using namespace order_forms;

namespace {

// May return null, so every caller checks Impl() before using it.
TTicketOfficeShowImpl* Impl() { return TicketOfficeShowImpl; }

// Compared with the search combo's visible text, not its key, to decide whether 读卡 may run.
constexpr const char* kCardSearchName = "会员卡号";
// Looked up by name in cdsIDTypeBrief, so the identity type box starts on the ID card entry when
// one exists.
constexpr const char* kIdCardName = "身份证";
// Key preselected in the client level box on first show.
constexpr const char* kOrdinaryClientLevel = "3";
// Index of the 会员预定 tab, the second tab added after 预定 at 0. MemberTabActive compares the current
// index with it.
constexpr int kMemberTab = 1;
// The booking's own limits; the server's columns hold as much or more.
constexpr int kInvoiceHeadLimit = 64;
// Handed to TellPastLimit for the remark field, as the value above is for the invoice head.
constexpr int kCommentLimit = 128;
constexpr int kOrderPasswordLimit = 12;

}  // namespace

// The object name is set before any child exists, and the module is created before BuildLayout,
// which fills boxes from the module's datasets and wraps its member tree.
TUITicketOfficeBookShow::TUITicketOfficeBookShow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UITicketOfficeBookShow"));
    setWindowTitle(QString::fromUtf8(kBookOrderCaption));
    // No border icons: the dialog ends through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    module_ = std::make_unique<TCDTicketOfficeBookShow>();
    // The module is published globally only when no other one is registered. The destructor clears
    // the global only when it is still this module.
    if (!CDTicketOfficeBookShow) CDTicketOfficeBookShow = module_.get();
    module_->SetControls(this);
    // The twin module opens its card swipe dialogs through this factory.
    module_->Twin().SetCardSwipeDialogFactory([] { return MakeCardSwipeDialog(); });
    snapIn_.OnContextChange = [this](platform::TQORCSnapIn&) { SnapInContextChange(); };

    BuildLayout();
    // Created after BuildLayout because it writes into lblCountDown.
    countDown_ = new TSeatHoldCountDown(lblCountDown, this);
    // The countdown ticks only while the dialog is not closing and the module still allows
    // execution, so it stops advancing once a booking can no longer be confirmed.
    countDown_->CanTick = [this] { return !finishing_ && module_->ExecuteEnabled(); };
    // When the hold time runs out, the seats are released and the dialog closes, the same as
    // pressing 关闭.
    countDown_->OnElapsed = [this] { RunRelease(); };
    UITicketOfficeBookShow = this;
}

TUITicketOfficeBookShow::~TUITicketOfficeBookShow() {
    // The countdown is stopped first so that no tick can start a release while the dialog is being
    // torn down.
    countDown_->SetRunning(false);
    // The seat grid's model is detached before module_ is reset, because it reads the module's
    // seat dataset.
    seatModel_->SetDataSet(nullptr);
    // After this call the module can no longer reach back into the dialog's controls.
    module_->SetControls(nullptr);
    // The member tree's view watches a tree of the module: it goes first.
    delete VST_MemberInfo;
    VST_MemberInfo = nullptr;
    // Only a global that points at this dialog's own module is cleared, so a module registered by
    // another owner stays published.
    if (CDTicketOfficeBookShow == module_.get()) CDTicketOfficeBookShow = nullptr;
    module_.reset();
    if (UITicketOfficeBookShow == this) UITicketOfficeBookShow = nullptr;
}

void TUITicketOfficeBookShow::BuildLayout() {
    // A bold font three points above the dialog's own size, used for seat count, amount and
    // countdown.
    QFont big = font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);

    // --- 订单信息
    pnlOrder = new TRollOutPanel(QStringLiteral("订单信息"), this);
    QWidget* order = pnlOrder->Body();
    lblOrderTime = new QLabel(order);
    lblOrderCode = new QLabel(order);
    lblProduct = new QLabel(order);
    lblProduct->setWordWrap(true);
    lblSeatCount = new QLabel(order);
    lblAmount = new QLabel(order);
    lblSeatCount->setFont(big);
    lblAmount->setFont(big);
    lblAmount->setStyleSheet(QStringLiteral("color: #b00000;"));
    auto* og = new QGridLayout(order);
    og->addWidget(Caption("订单时间", order), 0, 0);
    og->addWidget(lblOrderTime, 0, 1);
    og->addWidget(Caption("订 单 号", order), 0, 2);
    og->addWidget(lblOrderCode, 0, 3);
    og->addWidget(Caption("演    出", order), 1, 0);
    og->addWidget(lblProduct, 1, 1, 1, 3);
    og->addWidget(Caption("总  张  数", order), 2, 0);
    og->addWidget(lblSeatCount, 2, 1);
    og->addWidget(Caption("总  金  额", order), 2, 2);
    auto* amount = new QHBoxLayout;
    amount->addWidget(lblAmount);
    amount->addWidget(Caption("元", order));
    amount->addStretch();
    og->addLayout(amount, 2, 3);
    og->setColumnStretch(3, 1);

    // --- 客户信息
    pnlClient = new TRollOutPanel(QStringLiteral("客户信息"), this);
    QWidget* client = pnlClient->Body();
    PageControl1 = new QTabWidget(client);
    auto* bookPage = new QWidget(PageControl1);
    edtName = new QLineEdit(bookPage);
    edtTel = new QLineEdit(bookPage);
    rbMale = new QRadioButton(QStringLiteral("男"), bookPage);
    rbFemale = new QRadioButton(QStringLiteral("女"), bookPage);
    cbIdentType = new QComboBox(bookPage);
    // Without TicketOfficeShowDM, the box stays empty.
    if (TicketOfficeShowDM) FillList(cbIdentType, TicketOfficeShowDM->cdsIDTypeBrief, "IDENTTYPEID", "IDENTTYPENAME");
    edtIdentCode = new QLineEdit(bookPage);
    edtMobile = new QLineEdit(bookPage);
    cbClientLevel = new QComboBox(bookPage);
    // Client levels come from the module, not from TicketOfficeShowDM, so this box is filled even
    // when TicketOfficeShowDM is null.
    FillList(cbClientLevel, module_->cdsClientLevel(), "ClientLevel", "LevelName");
    auto* sex = new QHBoxLayout;
    sex->addWidget(rbMale);
    sex->addWidget(rbFemale);
    sex->addStretch();
    auto* bp = new QGridLayout(bookPage);
    bp->addWidget(Caption("姓名：", bookPage), 0, 0);
    bp->addWidget(edtName, 0, 1);
    bp->addWidget(Caption("固定电话：", bookPage), 0, 2);
    bp->addWidget(edtTel, 0, 3);
    bp->addWidget(Caption("性别：", bookPage), 1, 0);
    bp->addLayout(sex, 1, 1);
    bp->addWidget(Caption("手机：", bookPage), 1, 2);
    bp->addWidget(edtMobile, 1, 3);
    bp->addWidget(Caption("证件类型：", bookPage), 2, 0);
    bp->addWidget(cbIdentType, 2, 1);
    bp->addWidget(Caption("证件号码：", bookPage), 2, 2);
    bp->addWidget(edtIdentCode, 2, 3);
    bp->addWidget(Caption("级别：", bookPage), 3, 0);
    bp->addWidget(cbClientLevel, 3, 1);
    bp->setRowStretch(4, 1);
    for (QLineEdit* edit : {edtTel, edtMobile, edtIdentCode}) edit->setMinimumWidth(150);
    bp->setColumnStretch(1, 1);
    bp->setColumnStretch(3, 1);
    PageControl1->addTab(bookPage, QStringLiteral("预定"));

    auto* memberPage = new QWidget(PageControl1);
    cbSearchConditionType = new QComboBox(memberPage);
    if (TicketOfficeShowDM)
        FillList(cbSearchConditionType, TicketOfficeShowDM->cdsSearchMemIndex, "IndexNum", "IndexName");
    cbCertificateType = new QComboBox(memberPage);
    if (TicketOfficeShowDM)
        FillList(cbCertificateType, TicketOfficeShowDM->cdsIDTypeBrief, "CERTIFICATETYPE", "IDENTTYPENAME");
    // Shown by SearchIndexClick only while the search index is the identity type search.
    cbCertificateType->hide();
    etSearchCondition = new QLineEdit(memberPage);
    btnSearchMember = new QPushButton(QStringLiteral("查询"), memberPage);
    btnSearchMember->setDefault(true);
    Button3 = new QPushButton(QStringLiteral("读卡"), memberPage);
    lblPassword = Caption("密码：", memberPage);
    etPassWord = new QLineEdit(memberPage);
    etPassWord->setEchoMode(QLineEdit::Password);
    // The password row appears only for the loyalty connection (see SearchIndexClick).
    lblPassword->hide();
    etPassWord->hide();
    LB_ValidMember = new QLabel(QStringLiteral("无效的会员!"), memberPage);
    LB_ValidMember->setStyleSheet(QStringLiteral("color: red;"));
    // Hidden until the module calls SetValidMemberVisible.
    LB_ValidMember->hide();
    // The view shows the module's own tree, which is why the destructor deletes this view before
    // the module.
    VST_MemberInfo = new platform::TVirtualStringTreeView(module_->VST_MemberInfo(), memberPage);
    VST_MemberInfo->setMinimumHeight(90);
    auto* mp = new QGridLayout(memberPage);
    mp->addWidget(Caption("请选择查询条件：", memberPage), 0, 0);
    mp->addWidget(cbSearchConditionType, 0, 1);
    mp->addWidget(cbCertificateType, 0, 2);
    mp->addWidget(Caption("请输入查询内容：", memberPage), 1, 0);
    mp->addWidget(etSearchCondition, 1, 1, 1, 2);
    mp->addWidget(Button3, 1, 3);
    mp->addWidget(btnSearchMember, 1, 4);
    mp->addWidget(lblPassword, 2, 0);
    mp->addWidget(etPassWord, 2, 1);
    mp->addWidget(LB_ValidMember, 2, 2, 1, 3);
    mp->addWidget(VST_MemberInfo, 3, 0, 1, 5);
    mp->setColumnStretch(2, 1);
    PageControl1->addTab(memberPage, QStringLiteral("会员预定"));

    // The fetch way box is filled in SnapInContextChange, not here, since its list depends on the
    // snap-in context.
    DBLookupComboBox1 = new QComboBox(client);
    edtInvoiceHead = new QLineEdit(client);
    // The invoice head edit gets its caption and the 64-character booking limit through
    // TellPastLimit.
    TellPastLimit(edtInvoiceHead, "订单发票抬头", kInvoiceHeadLimit);
    lblDelivery = Caption("配送地址：", client);
    edtDelivery = new QLineEdit(client);
    lblDelivery->hide();
    // The delivery row stays hidden for on-site fetching. FetchWayClick shows it with a caption
    // and limit for the other fetch ways.
    edtDelivery->hide();
    edtComment = new QLineEdit(client);
    TellPastLimit(edtComment, "备注", kCommentLimit);
    auto* cl = new QGridLayout(client);
    cl->addWidget(PageControl1, 0, 0, 1, 4);
    cl->addWidget(Caption("配送方式：", client), 1, 0);
    cl->addWidget(DBLookupComboBox1, 1, 1);
    cl->addWidget(Caption("订单发票抬头：", client), 1, 2);
    cl->addWidget(edtInvoiceHead, 1, 3);
    cl->addWidget(lblDelivery, 2, 0);
    cl->addWidget(edtDelivery, 2, 1, 1, 3);
    cl->addWidget(Caption("备注：", client), 3, 0);
    cl->addWidget(edtComment, 3, 1, 1, 3);
    cl->setColumnStretch(3, 1);

    // --- 销售信息
    pnlSale = new TRollOutPanel(QStringLiteral("销售信息"), this);
    QWidget* sale = pnlSale->Body();
    lblSaleClassCaption = Caption("销售政策：", sale);
    lcbSaleClass = new QComboBox(sale);
    lcbSaleClass->view()->setMinimumWidth(250);
    EdtDiscount = new QLineEdit(sale);
    // "\d*" admits only digits and also admits an empty text. The event filter also swallows '-'
    // and '+' key presses on this edit.
    EdtDiscount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), EdtDiscount));
    EdtDiscount->installEventFilter(this);
    CheckBox1 = new QCheckBox(QStringLiteral("打印票价"), sale);
    CheckBox1->setChecked(true);
    // Print price starts checked with its controls disabled, until the module calls
    // SetPrintControlsEnabled.
    CheckBox1->setEnabled(false);
    rbOriginal = new QRadioButton(QStringLiteral("原价"), sale);
    rbDiscounted = new QRadioButton(QStringLiteral("折扣后票价"), sale);
    rbDiscounted->setChecked(true);
    rbOriginal->setEnabled(false);
    rbDiscounted->setEnabled(false);
    // FormShow shows this button only for the subsidy login group.
    btnSubsidy = new QPushButton(QStringLiteral("政府补贴"), sale);
    lblSubsidy = new QLabel(sale);
    auto* sg = new QGridLayout(sale);
    sg->addWidget(lblSaleClassCaption, 0, 0);
    sg->addWidget(lcbSaleClass, 0, 1, 1, 3);
    sg->addWidget(Caption("自由折扣：", sale), 1, 0);
    auto* discount = new QHBoxLayout;
    discount->addWidget(EdtDiscount);
    discount->addWidget(Caption("%", sale));
    sg->addLayout(discount, 1, 1);
    sg->addWidget(CheckBox1, 2, 0);
    sg->addWidget(rbOriginal, 2, 1);
    sg->addWidget(rbDiscounted, 2, 2);
    sg->addWidget(btnSubsidy, 3, 0);
    sg->addWidget(lblSubsidy, 3, 1, 1, 3);
    sg->setColumnStretch(3, 1);

    // --- 座位信息
    pnlSeat = new TRollOutPanel(QStringLiteral("座位信息"), this);
    seatModel_ = std::make_unique<platform::TDataSetTableModel>();
    grdSeat = MakeSeatGrid(pnlSeat->Body(), *seatModel_, "座位");
    // The grid shows the module's cdsSeatInfo directly. The panel starts collapsed.
    seatModel_->SetDataSet(&module_->cdsSeatInfo());
    auto* seatLayout = new QVBoxLayout(pnlSeat->Body());
    seatLayout->addWidget(grdSeat);
    pnlSeat->SetExpanded(false);

    // --- bottom
    lblDay = Caption("有效天数：", this);
    edtDay = new QLineEdit(this);
    edtDay->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edtDay));
    edtDay->setMaximumWidth(60);
    edtDay->installEventFilter(this);
    lblFailTime = Caption("截止时间：", this);
    edtFailTime = new QLineEdit(this);
    // The fail time is never typed. It is derived from the valid day count by SetFailTimeDays.
    edtFailTime->setEnabled(false);
    edtFailTime->setMinimumWidth(160);
    lblCountDown = new QLabel(this);
    lblCountDown->setFont(big);
    lblCountDown->setAutoFillBackground(true);
    lblCountDown->setMinimumWidth(160);
    // The release action is captioned 关闭: closing the dialog releases the held seats.
    btnReleaseSeat = new QPushButton(QStringLiteral("关闭"), this);
    btnExecute = new QPushButton(QStringLiteral("确定"), this);
    btnExecute->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblDay);
    bottom->addWidget(edtDay);
    bottom->addWidget(lblFailTime);
    bottom->addWidget(edtFailTime);
    bottom->addSpacing(12);
    bottom->addWidget(lblCountDown);
    bottom->addStretch();
    bottom->addWidget(btnExecute);
    bottom->addWidget(btnReleaseSeat);

    // Two columns above the bottom row, so that it fits a 1366 x 768 till.
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    for (TRollOutPanel* panel : {pnlOrder, pnlSale, pnlSeat}) left->addWidget(panel);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(pnlClient);
    right->addStretch();
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);

    // --- actions
    auto action = [this](const char* caption, void (TUITicketOfficeBookShow::*slot)(), QPushButton* button) {
        return ButtonAction(this, caption, button, [this, slot] {
            (this->*slot)();
            if (!finishing_) UpdateActions();
        });
    };
    actReleaseSeat = action("关闭", &TUITicketOfficeBookShow::RunRelease, btnReleaseSeat);
    actExecute = action("确定", &TUITicketOfficeBookShow::ExecuteClick, btnExecute);
    actSearchMember = action("查询", &TUITicketOfficeBookShow::SearchMemberClick, btnSearchMember);

    connect(Button3, &QPushButton::clicked, this, &TUITicketOfficeBookShow::ReadCardClick);
    connect(btnSubsidy, &QPushButton::clicked, this, &TUITicketOfficeBookShow::SubsidyClick);
    // QComboBox::activated fires on user choice only, so SelectKey in FormShow does not reach
    // SaleClassClick. That is why FormShow applies the policy itself.
    connect(lcbSaleClass, qOverload<int>(&QComboBox::activated), this, [this](int) { SaleClassClick(); });
    // textChanged also fires on programmatic text. SetDiscountText blocks signals so the module's
    // own writes do not loop back here.
    connect(EdtDiscount, &QLineEdit::textChanged, this, [this](const QString&) { DiscountChange(); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        rbOriginal->setEnabled(on);
        rbDiscounted->setEnabled(on);
    });
    connect(DBLookupComboBox1, qOverload<int>(&QComboBox::activated), this, [this](int) { FetchWayClick(); });
    // addTab emits currentChanged while the layout is built. The shown_ guard keeps PageChange
    // from running before FormShow.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (shown_) PageChange();
    });
    connect(cbSearchConditionType, qOverload<int>(&QComboBox::activated), this, [this](int) { SearchIndexClick(); });
    connect(edtDay, &QLineEdit::textChanged, this, [this](const QString&) { DayChange(); });
    // Focusing a node, including the first node focused by SearchMemberClick, runs MemberChosen.
    module_->VST_MemberInfo().OnFocusChanged = [this](platform::TVirtualStringTree&, platform::TVirtualNode* node) {
        MemberChosen(node);
    };
}

void TUITicketOfficeBookShow::SetFullProductName(const std::string& value) { lblProduct->setText(Q(value)); }

void TUITicketOfficeBookShow::SetConnectJexByDB(const std::string& value) { module_->SetConnectJexByDB(value); }

// The snap-in context is copied into both the module's context dataset and its context setting
// before the fetch ways are loaded. The box is then refilled from cdsFetchWay even if GetFetchWay
// fails.
void TUITicketOfficeBookShow::SnapInContextChange() {
    module_->QORContext().SetAsString(snapIn_.Context());
    module_->SetContext(snapIn_.Context());
    Guard([this] { module_->GetFetchWay(); });
    FillList(DBLookupComboBox1, module_->cdsFetchWay, "FetchType", "FetchName");
}

void TUITicketOfficeBookShow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Later show events, such as after a minimise, leave the dialog's state as it is. Only the
    // first one runs FormShow.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TUITicketOfficeBookShow::FormShow() {
    // Paired with SetBusy(false) at the end. Each call pushes or pops one override cursor.
    SetBusy(true);
    if (Impl()) Impl()->SetIsMemberFound(false);
    // The result starts as failure, so any close before a successful execute leads done() to
    // release the seats.
    module_->SetBookResult(OptBookFail);
    module_->SetIsCallSubsidy(false);
    SelectKey(cbSearchConditionType, kCardSearch);
    SelectKey(DBLookupComboBox1, kFetchOnSite);
    MemberBooking_ = false;
    lblSaleClassCaption->setText(QStringLiteral("销售政策"));
    lcbSaleClass->setVisible(true);

    FillSaleClassBox();
    const std::string policy = DefaultSaleClass();
    if (TicketOfficeShowDM) {
        const Variant idCard =
            TicketOfficeShowDM->cdsIDTypeBrief.Lookup("IDENTTYPENAME", {Variant(std::string(kIdCardName))}, "IDENTTYPEID");
        if (!idCard.IsNull()) SelectKey(cbIdentType, platform::VariantToText(idCard));
    }
    SelectKey(cbClientLevel, kOrdinaryClientLevel);
    // SelectKey does not fire activated, so the policy is applied to the module explicitly on the
    // next line.
    SelectKey(lcbSaleClass, policy);
    Guard([&] { module_->SaleClassApply(policy); });
    // The member tab is visible only when MemberSysEnabled is exactly "Y".
    PageControl1->setTabVisible(kMemberTab, MemberSysEnabled == "Y");
    edtDay->setText(QString::number(kDefaultValidDays));
    SetFailTimeDays(kDefaultValidDays);

    btnSubsidy->setVisible(module_->QORContext().LoginGroupCode() == kSubsidyLoginGroup);
    if (Impl()) Impl()->InitVST_MemberInfo(module_->VST_MemberInfo());

    // Stays empty when GetCountDown fails or cdsCountDown is inactive, and that empty packet goes
    // to Start.
    platform::DataPacket switches;
    Guard([&] {
        module_->GetCountDown();
        if (module_->cdsCountDown.Active()) switches = module_->cdsCountDown.Data();
    });
    countDown_->Start(switches);

    // Defaults to "N", so the valid day row stays hidden when GetOrderVaildDay fails.
    std::string validDay = "N";
    Guard([&] { validDay = module_->GetOrderVaildDay(); });
    for (QWidget* w : std::initializer_list<QWidget*>{lblDay, edtDay, lblFailTime, edtFailTime})
        w->setVisible(validDay == "Y");

    // Applies the search input settings for the card search index selected above.
    SearchIndexClick();
    RefreshOrder();
    UpdateActions();
    SetBusy(false);
}

void TUITicketOfficeBookShow::SetFailTimeDays(int days) {
    // The deadline is the last second of the day: for 3 days it is the date three days after today
    // followed by " 23:59:59". For 0 it is the end of today.
    edtFailTime->setText(Q(FormatDateTime("yyyy-mm-dd", IncDay(Today(), days)) + " 23:59:59"));
}

void TUITicketOfficeBookShow::FillSaleClassBox() { order_forms::FillSaleClassBox(lcbSaleClass); }

void TUITicketOfficeBookShow::RefreshOrder() {
    TClientDataSet& order = module_->cdsOrder();
    // With no active, non-empty order, the labels keep their previous values.
    if (!order.Active() || order.IsEmpty()) return;
    lblOrderTime->setText(Q(order.FieldByName("CREATETIME").AsString()));
    lblOrderCode->setText(Q(order.FieldByName("ORDERCODE").AsString()));
    lblSeatCount->setText(Q(order.FieldByName("SEATCOUNT").AsString()));
    SetReceivables(order.FieldByName("RECEIVABLES").AsFloat());
}

void TUITicketOfficeBookShow::UpdateActions() {
    actExecute->setEnabled(module_->ExecuteEnabled());
    // Search needs both the flag the module sets through SetSearchMemberEnabled and the module's
    // own update check.
    actSearchMember->setEnabled(searchFlag_ && module_->actSearchMemberUpdate());
}

// --- ways out --------------------------------------------------------------------------

void TUITicketOfficeBookShow::ExecuteClick() {
    // Disabled before the module runs, so a second click cannot start a second execute.
    // UpdateActions re-enables it afterwards unless the dialog is closing.
    actExecute->setEnabled(false);
    Guard([this] { module_->actExecuteExecute(); });
    if (!finishing_) UpdateActions();
}

void TUITicketOfficeBookShow::RunRelease() {
    // Marks the release in progress, so that a done() reached from inside it does not start
    // another release.
    releasing_ = true;
    Guard([this] { module_->actReleaseSeatExecute(); });
    releasing_ = false;
    // The release closes the dialog; an error inside it must not keep the dialog up.
    if (!finishing_ && module_->ReleaseDone()) CloseDialog();
}

void TUITicketOfficeBookShow::CloseDialog() {
    if (finishing_) return;
    // Accepted only when the module reports OptBookSuccess. Any other result closes as Rejected.
    done(module_->BookResult() == OptBookSuccess ? QDialog::Accepted : QDialog::Rejected);
}

// Escape and the window's reject path go through the release action, so the seats are freed
// instead of the dialog just closing.
void TUITicketOfficeBookShow::reject() { actReleaseSeat->trigger(); }

void TUITicketOfficeBookShow::done(int result) {
    // Re-entry guard. The release run below can itself call CloseDialog, which would come back
    // here.
    if (finishing_) return;
    finishing_ = true;
    countDown_->SetRunning(false);
    // The last safety net: a failed booking whose seats were not yet released and are not being
    // released now gets its release here, on every way out.
    if (!releasing_ && module_->BookResult() != OptBookSuccess && !module_->ReleaseDone())
        Guard([this] { module_->actReleaseSeatExecute(); });
    QDialog::done(result);
}

bool TUITicketOfficeBookShow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (watched == EdtDiscount && (text == QLatin1String("-") || text == QLatin1String("+"))) return true;
    }
    if (watched == edtDay && event->type() == QEvent::MouseButtonRelease) {
        // Deferred with a zero-delay timer so that it runs after the line edit's own mouse
        // handling, which would otherwise place the cursor and clear the selection.
        QTimer::singleShot(0, edtDay, [this] { edtDay->selectAll(); });
    }
    return QDialog::eventFilter(watched, event);
}

// --- policy, discount, fetch way ----------------------------------------------------------

void TUITicketOfficeBookShow::SaleClassClick() {
    // RefreshOrder runs even if the apply fails, so the labels show whatever the order now holds.
    Guard([this] { module_->SaleClassApply(Key(lcbSaleClass)); });
    RefreshOrder();
}

void TUITicketOfficeBookShow::DiscountChange() {
    QString text;
    // Returns early when DiscountTextReady rejects the text, and the module is left untouched.
    if (!DiscountTextReady(EdtDiscount, text)) return;
    Guard([&] { module_->SetOrderDiscountAndMoney(S(text)); });
    RefreshOrder();
}

void TUITicketOfficeBookShow::FetchWayClick() {
    const std::string way = Key(DBLookupComboBox1);
    // For on-site fetching the delivery row is hidden, but its text is kept as it is.
    if (way == kFetchOnSite) {
        lblDelivery->hide();
        edtDelivery->hide();
        return;
    }
    edtDelivery->clear();
    if (way == kFetchByPassword) {
        lblDelivery->setText(QStringLiteral("订单密码："));
        TellPastLimit(edtDelivery, "订单密码", kOrderPasswordLimit);
    } else {
        lblDelivery->setText(QStringLiteral("配送地址："));
        TellPastLimit(edtDelivery, "配送地址", kDeliveryAddressLimit);
        // A member address is filled in only when the twin has a member id above 0 and the member
        // tab is active.
        if (module_->Twin().MemberID() > 0 && MemberTabActive() && Impl()) TakeMemberAddress();
    }
    lblDelivery->show();
    edtDelivery->show();
    edtDelivery->setFocus();
}

// --- members -----------------------------------------------------------------------------

void TUITicketOfficeBookShow::TakeMemberAddress() {
    // Filled by Impl(), whose member index MemberChosen sets.
    std::string address;
    Impl()->GetMemberAddress(address);
    // Fetched on site it is only the customer's address, held by its column.
    if (Key(DBLookupComboBox1) == kFetchOnSite) {
        edtDelivery->setText(Q(address));
        return;
    }
    // Too long, it is told and no other member's address stays in its place.
    edtDelivery->clear();
    FillWithinLimit(edtDelivery, Q(address));
}

void TUITicketOfficeBookShow::PageChange() {
    // MemberBooking_ follows the tab: true only on the member tab.
    MemberBooking_ = MemberTabActive();
    if (MemberBooking_ && module_->Twin().MemberID() > 0 && Impl()) TakeMemberAddress();
    Guard([this] {
        const TCDTicketOfficeOrderShow& twin = module_->Twin();
        // The twin's member id is passed as text, for example "0" when no member is chosen,
        // together with whether this is a member booking.
        module_->SetMemberSaleClass(std::to_string(twin.MemberID()), twin.MemberClassID(), MemberBooking_);
    });
    // Clears the message, while its visibility stays as the module last set it.
    if (MemberBooking_) LB_ValidMember->setText(QString());
    RefreshOrder();
}

void TUITicketOfficeBookShow::SearchIndexClick() {
    Guard([] {
        // Resets the impl's member search condition before the input is set up again for the new
        // index.
        if (Impl()) Impl()->ResetSearchMemberCondition(true);
    });
    etSearchCondition->clear();
    LB_ValidMember->setText(QString());
    // With the loyalty connection, the search is locked to the card index and the password row is
    // shown.
    const bool loyalty = module_->Twin().ConnectJexByDB() == kLoyaltyConnection;
    lblPassword->setVisible(loyalty);
    etPassWord->setVisible(loyalty);
    if (loyalty) {
        SelectKey(cbSearchConditionType, kCardSearch);
        cbSearchConditionType->setEnabled(false);
    } else {
        cbSearchConditionType->setEnabled(true);
    }
    const std::string index = Key(cbSearchConditionType);
    // The certificate type box is visible only for the identity type index. ApplySearchInput then
    // sets up the search edit for the chosen index.
    cbCertificateType->setVisible(index == kIdentTypeSearch);
    ApplySearchInput(etSearchCondition, index);
}

void TUITicketOfficeBookShow::SearchMemberClick() {
    Guard([this] { module_->actSearchMemberExecute(); });
    platform::TVirtualStringTree& tree = module_->VST_MemberInfo();
    // The first member found is selected.
    if (tree.RootNodeCount() > 0 && !tree.FocusedNode()) tree.SetFocusedNode(tree.RootNode(0));
    RefreshOrder();
}

void TUITicketOfficeBookShow::MemberChosen(platform::TVirtualNode* node) {
    Guard([&] {
        // Cleared first, so a null node or a node without data leaves no mobile number behind for
        // SubsidyClick.
        MemberMobileNo_.clear();
        const auto* data = platform::TVirtualStringTree::GetNodeData<TMemberInfoNodeData>(node);
        if (!data) return;
        MemberMobileNo_ = data->Mobile;
        // A member id that does not parse becomes -1. The card number and "Y"/"N" fees flag go to
        // the module together with it.
        module_->SetMember(TryStrToInt(data->MemberID).value_or(-1), data->MemberClassID, data->CardNo,
                           data->IsFeesMember ? "Y" : "N");
        // Sale policies and address are applied only for a parsed id of 1 or more that the twin
        // also holds as a positive id.
        if (TryStrToInt(data->MemberID).value_or(0) < 1 || module_->Twin().MemberID() <= 0) return;
        // A member marked invalid is passed as "0", with its class id still passed.
        module_->SetMemberSaleClass(data->IsValid ? data->MemberID : "0", data->MemberClassID, true);
        if (Impl()) {
            // The node's index is recorded in Impl() before TakeMemberAddress, which reads the
            // member address through it.
            Impl()->SetMemberIndex(static_cast<int>(node->Index()));
            TakeMemberAddress();
        }
    });
    RefreshOrder();
}

void TUITicketOfficeBookShow::ReadCardClick() {
    // Card reading works only while the card number index is selected, and it is matched by
    // caption.
    if (cbSearchConditionType->currentText() != QString::fromUtf8(kCardSearchName)) return;
    etSearchCondition->setText(Q(ReadCardHidden(this, swpcard)));
    // An empty read starts no search.
    if (!etSearchCondition->text().isEmpty()) actSearchMember->trigger();
}

// --- valid days and subsidy ------------------------------------------------------------------

void TUITicketOfficeBookShow::DayChange() {
    if (edtDay->text().isEmpty()) {
        // Setting "0" fires textChanged again, so this method re-enters and sets the deadline to
        // today's 23:59:59. The selection lets the next digit typed replace the 0.
        edtDay->setText(QStringLiteral("0"));  // comes back here
        edtDay->selectAll();
        return;
    }
    const std::optional<int> days = TryStrToInt(S(edtDay->text()));
    // The validator admits digits only. A text that TryStrToInt cannot turn into an int shows the
    // error and keeps the previous deadline.
    if (!days) {
        platform::ShowErrorMessage(kValidDaysNotIntegerText, platform::kCaptionError);
        return;
    }
    SetFailTimeDays(*days);
}

void TUITicketOfficeBookShow::SubsidyClick() {
    lblSubsidy->clear();
    std::string mobile;
    // On the booking tab, the subsidy uses the trimmed mobile field. On the member tab, it uses
    // the chosen member's mobile. A missing number stops here with a message.
    if (!MemberTabActive()) {
        mobile = Trim(S(edtMobile->text()));
        if (mobile.empty()) {
            platform::ShowMessage(kSubsidyNeedMobileText);
            return;
        }
    } else {
        mobile = MemberMobileNo_;
        if (mobile.empty()) {
            platform::ShowMessage(kSubsidyNeedMemberText);
            return;
        }
    }
    // The mobile is stored and handed to the module before the call, so it stays set even when the
    // call reports failure.
    MobileNo_ = mobile;
    module_->SetSubsidyMobile(mobile);
    Guard([&] {
        Currency amount;
        std::string message;
        const int result =
            module_->SaveOrderWithSubsidy(mobile, module_->cdsOrder().FieldByName("OrderCode").AsString(), amount,
                                          message);
        // Only a result of 1 counts as success. Anything else shows the module's message, and
        // IsCallSubsidy stays false.
        if (result != 1) {
            platform::ShowMessage(message);
            return;
        }
        module_->SetIsCallSubsidy(true);
        // A positive amount is shown with two decimals, so 12.5 shows as "12.50元". Zero shows
        // kNoSubsidyText.
        lblSubsidy->setText(amount > Currency() ? Q("此演出项目享受政府补贴: " + FormatFloat("0.00", amount.ToDouble()) + "元")
                                                : QString::fromUtf8(kNoSubsidyText));
    });
}

// --- the module's controls ------------------------------------------------------------------

void TUITicketOfficeBookShow::SetDiscountText(const std::string& text) {
    // Signals are blocked so the module's own write does not run DiscountChange and apply the
    // discount a second time.
    EdtDiscount->blockSignals(true);
    EdtDiscount->setText(Q(text));
    EdtDiscount->blockSignals(false);
}
void TUITicketOfficeBookShow::SetDiscountEnabled(bool enabled) { EdtDiscount->setEnabled(enabled); }
void TUITicketOfficeBookShow::SetPrintPriceChecked(bool checked) { CheckBox1->setChecked(checked); }
void TUITicketOfficeBookShow::SetPrintOriginalChecked(bool original) {
    (original ? rbOriginal : rbDiscounted)->setChecked(true);
}
void TUITicketOfficeBookShow::SetPrintControlsEnabled(bool enabled) {
    CheckBox1->setEnabled(enabled);
    // The radio buttons follow both the module's switch and the print price box, matching the
    // toggled handler in BuildLayout.
    rbOriginal->setEnabled(enabled && CheckBox1->isChecked());
    rbDiscounted->setEnabled(enabled && CheckBox1->isChecked());
}
void TUITicketOfficeBookShow::SetReceivables(double amount) { lblAmount->setText(Q(FloatToStr(amount))); }
void TUITicketOfficeBookShow::SetBusy(bool busy) {
    // A count plus the application's override cursor stack: each true must be matched by a false,
    // or the wait cursor stays.
    busy_ += busy ? 1 : -1;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
std::string TUITicketOfficeBookShow::SaleClassText() const {
    // Returns an empty text when no item is selected (currentIndex is -1).
    return lcbSaleClass->currentIndex() < 0 ? std::string() : S(lcbSaleClass->currentText());
}
void TUITicketOfficeBookShow::SetSaleClassKey(const std::string& key) {
    // A member's policies have just been made visible: the box offers them first.
    FillSaleClassBox();
    SelectKey(lcbSaleClass, key);
}
std::string TUITicketOfficeBookShow::MemberSearchText() const { return S(etSearchCondition->text()); }
std::string TUITicketOfficeBookShow::MemberSearchIndex() const { return Key(cbSearchConditionType); }
std::string TUITicketOfficeBookShow::IdentTypeKey() const { return Key(cbCertificateType); }
std::string TUITicketOfficeBookShow::MemberPasswordText() const { return S(etPassWord->text()); }
void TUITicketOfficeBookShow::SetSearchMemberEnabled(bool enabled) {
    // The flag is kept and applied through UpdateActions, together with the module's own check.
    searchFlag_ = enabled;
    UpdateActions();
}
void TUITicketOfficeBookShow::SetValidMemberText(const std::string& text) { LB_ValidMember->setText(Q(text)); }
void TUITicketOfficeBookShow::SetValidMemberVisible(bool visible) { LB_ValidMember->setVisible(visible); }
void TUITicketOfficeBookShow::FocusMemberList() {
    // The focus moves only while the member tab is the current page.
    if (MemberTabActive()) VST_MemberInfo->setFocus();
}
bool TUITicketOfficeBookShow::PrintPriceChecked() const { return CheckBox1->isChecked(); }
bool TUITicketOfficeBookShow::PrintOriginalChecked() const { return rbOriginal->isChecked(); }
bool TUITicketOfficeBookShow::PrintDiscountedChecked() const { return rbDiscounted->isChecked(); }

std::string TUITicketOfficeBookShow::ClientName() const { return S(edtName->text()); }
std::string TUITicketOfficeBookShow::ClientTel() const { return S(edtTel->text()); }
std::string TUITicketOfficeBookShow::ClientMobile() const { return S(edtMobile->text()); }
std::string TUITicketOfficeBookShow::ClientSex() const {
    // Returns "M", "F", or an empty string when neither button is checked, since BuildLayout
    // checks neither.
    return rbMale->isChecked() ? "M" : rbFemale->isChecked() ? "F" : "";
}
std::string TUITicketOfficeBookShow::ClientIdentTypeKey() const { return Key(cbIdentType); }
std::string TUITicketOfficeBookShow::ClientIdentCode() const { return S(edtIdentCode->text()); }
std::string TUITicketOfficeBookShow::ClientLevelKey() const { return Key(cbClientLevel); }
std::string TUITicketOfficeBookShow::FetchWayKey() const { return Key(DBLookupComboBox1); }
std::string TUITicketOfficeBookShow::DeliveryText() const { return S(edtDelivery->text()); }
std::string TUITicketOfficeBookShow::InvoiceHeadText() const { return S(edtInvoiceHead->text()); }
std::string TUITicketOfficeBookShow::CommentText() const { return S(edtComment->text()); }
std::string TUITicketOfficeBookShow::FailTimeText() const { return S(edtFailTime->text()); }
// Tab index 1 is the 会员预定 page.
bool TUITicketOfficeBookShow::MemberTabActive() const { return PageControl1->currentIndex() == kMemberTab; }

}  // namespace qor
