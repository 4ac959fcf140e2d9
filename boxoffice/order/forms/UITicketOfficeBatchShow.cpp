/*
 * The batch sale dialog is a fixed-size form of four panels (order, sale, member, seats) over the
 * sale dialog's module, which it borrows when one exists and otherwise makes and owns. It
 * registers as the module's batch controls, so the module reads and sets policy, discount, print
 * options, member search and enabled flags through the methods at the end. Handlers call the
 * module's batch actions inside Guard, then RefreshOrder reloads the order labels. Every way of
 * closing passes through done, which releases the batch seats unless ReleaseClick already did;
 * finishing_ then stops any further refresh or close.
 */
#include "UITicketOfficeBatchShow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "CDTicketOfficeShow.h"
#include "ClientFieldBinder.h"
#include "DataSetTableModel.h"
#include "FormatUtils.h"
#include "OrderFormParts.h"
#include "QORError.h"
#include "StringUtils.h"
#include "TicketOfficeShowDM.h"
#include "TicketOfficeShowImpl.h"
#include "UIClientInfoShow.h"
#include "UITicketOfficeOrderShow.h"
#include "VirtualStringTreeView.h"
#include "swipecard.h"

namespace qor {

// Points at the last form made. Its destructor empties it only when it still points at that form.
TUITicketOfficeBatchShow* UITicketOfficeBatchShow = nullptr;

using namespace order_forms;
using platform::TClientDataSet;

namespace {

// The shared implementation object; it may be null, and each caller checks it.
TTicketOfficeShowImpl* Impl() { return TicketOfficeShowImpl; }

// The dialog's height with the member panel; without it, 100 pixels less.
constexpr int kFormHeight = 720;
// Without the member panel the form is 720 - 100 = 620 pixels high.
constexpr int kShorterWithoutClient = 100;

}  // namespace

// The module must be set before BuildLayout, since the member page is built over the module's
// member tree.
TUITicketOfficeBatchShow::TUITicketOfficeBatchShow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UITicketOfficeBatchShow"));
    setWindowTitle(QString::fromUtf8(kBatchSaleCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The sale dialog's module, made for this form unless one is there.
    if (!CDTicketOfficeOrderShow) {
        ownModule_ = std::make_unique<TCDTicketOfficeOrderShow>();
        CDTicketOfficeOrderShow = ownModule_.get();
    }
    module_ = CDTicketOfficeOrderShow;
    module_->SetBatchControls(this);
    module_->SetClientInfoDialogFactory(ClientInfoShowFactory(this));
    snapIn_.OnContextChange = [this](platform::TQORCSnapIn&) { SnapInContextChange(); };
    BuildLayout();
    UITicketOfficeBatchShow = this;
}

// The form unhooks from the module before an owned module is destroyed: the seat model lets go of
// the seat rows, and the module loses its batch controls and focus handler.
TUITicketOfficeBatchShow::~TUITicketOfficeBatchShow() {
    seatModel_->SetDataSet(nullptr);
    module_->SetBatchControls(nullptr);
    module_->VST_MemberInfo.OnFocusChanged = nullptr;
    // The member tree's view watches a tree of the module: it goes first.
    delete VST_MemberInfo;
    VST_MemberInfo = nullptr;
    if (ownModule_) {
        // The global is emptied only if it still names the owned module; a borrowed module stays
        // for its owner.
        if (CDTicketOfficeOrderShow == ownModule_.get()) CDTicketOfficeOrderShow = nullptr;
        ownModule_.reset();
    }
    if (UITicketOfficeBatchShow == this) UITicketOfficeBatchShow = nullptr;
}

// Builds the panels top to bottom, then the actions. Handlers are connected last, after every
// widget they reach exists.
void TUITicketOfficeBatchShow::BuildLayout() {
    // --- 订单信息
    pnlOrder = new TRollOutPanel(QStringLiteral("订单信息"), this);
    const TOrderInfoLabels info = BuildOrderInfo(pnlOrder->Body());
    lblOrderCode = info.orderCode;
    lblProductName = info.product;
    lblOrderTime = info.orderTime;
    lblSeatCount = info.seatCount;
    lbPrice = info.amount;
    // The sale panel's amount label uses the big font made from the order code's font.
    const QFont big = BigFont(lblOrderCode->font());

    // --- 销售信息
    pnlSale = new TRollOutPanel(QStringLiteral("销售信息"), this);
    QWidget* sale = pnlSale->Body();
    lblTime = new QLabel(sale);
    lblReceivables = new QLabel(sale);
    lblReceivables->setFont(big);
    lblReceivables->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblSaleClassCaption = Caption("销售政策：", sale);
    lcbSaleClass = new QComboBox(sale);
    lcbSaleClass->setMinimumWidth(250);
    lcbSaleClass->view()->setMinimumWidth(250);
    EdtDiscount = new QLineEdit(sale);
    EdtDiscount->setMaximumWidth(60);
    // The filter drops typed "-" and "+" in the discount edit; see eventFilter.
    EdtDiscount->installEventFilter(this);
    const TPrintOptions print = BuildPrintOptions(sale);
    QGroupBox* printGroup = print.group;
    rbDiscountPrice = print.discounted;
    rbFormerlyPrice = print.original;
    cbPrintPrice = print.printPrice;
    // Print options start disabled; the module enables them through SetPrintControlsEnabled.
    SetPrintControlsEnabled(false);
    auto* sg = new QGridLayout(sale);
    sg->addWidget(lblTime, 0, 0, 1, 2);
    sg->addWidget(Caption("应收金额：", sale), 0, 2);
    sg->addWidget(lblReceivables, 0, 3);
    sg->addWidget(lblSaleClassCaption, 1, 0);
    sg->addWidget(lcbSaleClass, 1, 1);
    sg->addWidget(Caption("自由折扣：", sale), 1, 2);
    auto* discount = new QHBoxLayout;
    discount->addWidget(EdtDiscount);
    discount->addWidget(Caption("%", sale));
    discount->addStretch();
    sg->addLayout(discount, 1, 3);
    sg->addWidget(printGroup, 2, 0, 1, 4);
    sg->setColumnStretch(3, 1);

    // --- 客户信息, page 会员售票
    pnlClient = new TRollOutPanel(QStringLiteral("客户信息"), this);
    auto* tabs = new QTabWidget(pnlClient->Body());
    auto* memberPage = new QWidget(tabs);
    const TMemberSearchPage members =
        BuildMemberSearchPage(memberPage, module_->VST_MemberInfo, "CERTIFICATETYPE");
    etSearchCondition = members.searchText;
    DBLCB_SearchIndex = members.criterion;
    DBLookupComboBox4 = members.identType;
    Button4 = members.readCard;
    btnSearch = members.search;
    LB_ValidMember = members.validMember;
    VST_MemberInfo = members.list;
    tabs->addTab(memberPage, QStringLiteral("会员售票"));
    auto* clientLayout = new QVBoxLayout(pnlClient->Body());
    clientLayout->addWidget(tabs);

    // --- 座位信息
    pnlSeat = new TRollOutPanel(QStringLiteral("座位信息"), this);
    seatModel_ = std::make_unique<platform::TDataSetTableModel>();
    grdSeat = MakeSeatGrid(pnlSeat->Body(), *seatModel_, "座号");
    grdSeat->setMinimumHeight(80);
    auto* seatLayout = new QVBoxLayout(pnlSeat->Body());
    seatLayout->addWidget(grdSeat);

    btnToShoppingCart = new QPushButton(QStringLiteral("放入购物车"), this);
    btnCloseClientInfo = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton* b : {btnToShoppingCart, btnCloseClientInfo}) b->setMinimumHeight(32);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnToShoppingCart);
    buttons->addWidget(btnCloseClientInfo);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(pnlOrder);
    layout->addWidget(pnlSale);
    layout->addWidget(pnlClient);
    // Only the seat panel takes spare height (stretch 1).
    layout->addWidget(pnlSeat, 1);
    layout->addLayout(buttons);
    // The size is fixed; InitializeParameters shortens the height when the member panel is hidden.
    setFixedSize(760, kFormHeight);

    // --- actions
    auto action = [this](const char* caption, void (TUITicketOfficeBatchShow::*slot)(), QPushButton* button) {
        return ButtonAction(this, caption, button, [this, slot] {
            (this->*slot)();
            if (!finishing_) UpdateActions();
        });
    };
    actSearch = action("查询", &TUITicketOfficeBatchShow::SearchClick, btnSearch);
    actToShoppingCart = action("放入购物车", &TUITicketOfficeBatchShow::ToShoppingCartClick, btnToShoppingCart);
    actReleaseBatchSeat = action("关闭", &TUITicketOfficeBatchShow::ReleaseClick, btnCloseClientInfo);

    connect(Button4, &QPushButton::clicked, this, [this] { ReadCardClick(); });
    connect(lcbSaleClass, qOverload<int>(&QComboBox::activated), this, [this](int) { SaleClassClick(); });
    connect(EdtDiscount, &QLineEdit::textChanged, this, [this](const QString&) { DiscountChange(); });
    connect(DBLCB_SearchIndex, qOverload<int>(&QComboBox::activated), this, [this](int) { SearchIndexClick(); });
    connect(DBLookupComboBox4, qOverload<int>(&QComboBox::activated), this, [this](int) { IdentTypeClick(); });
    // Focusing a member row in the module's tree chooses that member; the destructor clears this
    // hook.
    module_->VST_MemberInfo.OnFocusChanged = [this](platform::TVirtualStringTree&, platform::TVirtualNode* node) {
        MemberChosen(node);
    };
}

// --- setters ---------------------------------------------------------------------------

void TUITicketOfficeBatchShow::SetProductCode(const std::string& value) {
    // Each setter passes its value to the module. The product and section codes are also kept
    // here, and the full product name only fills the order label.
    ProductCode_ = value;
    module_->SetProductCode(value);
}
void TUITicketOfficeBatchShow::SetSectionCode(const std::string& value) {
    SectionCode_ = value;
    module_->SetSectionCode(value);
}
void TUITicketOfficeBatchShow::SetFullProductName(const std::string& value) {
    FullProductName_ = value;
    lblProductName->setText(Q(value));
}
void TUITicketOfficeBatchShow::SetProductName(const std::string& value) { module_->SetProductName(value); }
void TUITicketOfficeBatchShow::SetHappenTime(const std::string& value) { module_->SetHappenTime(value); }
void TUITicketOfficeBatchShow::SetPlaceName(const std::string& value) { module_->SetPlaceName(value); }
void TUITicketOfficeBatchShow::SetUserRegType(const std::string& value) { module_->SetUserRegType(value); }
void TUITicketOfficeBatchShow::SetConnectJexByDB(const std::string& value) { module_->SetConnectJexByDB(value); }
void TUITicketOfficeBatchShow::SetPostMemberPurchaInfo(const std::string& value) {
    module_->SetPostMemberPurchaInfo(value);
}
void TUITicketOfficeBatchShow::SetPostTicketPrice_Sort(int value) { module_->SetPostTicketPrice_Sort(value); }
void TUITicketOfficeBatchShow::SetProductOwnerGroup(const std::string& value) {
    module_->SetProductOwnerGroup(value);
}
void TUITicketOfficeBatchShow::SetSalePrivileges(const platform::TSPOrderHandler* privileges) {
    module_->SetSalePrivileges(privileges);
}

void TUITicketOfficeBatchShow::ShowUsedTime(std::int64_t millis) {
    // Milliseconds are shown as seconds: 1500 becomes 1.5 before FloatToStr formats it.
    lblTime->setText(Q("耗时 " + FloatToStr(static_cast<double>(millis) / 1000) + "秒."));
}

void TUITicketOfficeBatchShow::SnapInContextChange() {
    // The snap-in's context reaches the module both as the context's string and through
    // SetContext.
    module_->QORContext().SetAsString(snapIn_.Context());
    module_->SetContext(snapIn_.Context());
}

// --- show and close ----------------------------------------------------------------------

void TUITicketOfficeBatchShow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow runs once, on the first show the program makes; a show coming from the window
    // system is skipped.
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    FormShow();
    // Centred on the screen.
    if (QScreen* s = screen()) {
        // The frame size is used, so the window with its title bar is centred in the available
        // area.
        QRect placed(QPoint(0, 0), frameGeometry().size());
        placed.moveCenter(s->availableGeometry().center());
        move(placed.topLeft());
    }
}

void TUITicketOfficeBatchShow::FormShow() {
    // Idle's destructor switches the busy cursor off when FormShow leaves, also when it leaves by
    // an exception.
    SetBusy(true);
    struct Idle {
        TUITicketOfficeBatchShow& f;
        ~Idle() { f.SetBusy(false); }
    } idle{*this};

    // From here on the seat grid shows the module's seat rows; the destructor detaches it.
    seatModel_->SetDataSet(&module_->cdsSeatInfo);
    InitializeParameters();
    // Guard keeps an error in the member tree's setup from stopping the show.
    if (Impl()) Guard([] { Impl()->InitVST_MemberInfo(CDTicketOfficeOrderShow->VST_MemberInfo); });
    // A later order of a cart finds the cart's member at once.
    if (CDTicketOfficeShow && CDTicketOfficeShow->CartMemberID != -1) {
        SelectKey(DBLCB_SearchIndex, kMemberIdSearch);
        ApplySearchInput(etSearchCondition, kMemberIdSearch);
        // For cart member 1024 the criterion becomes member id with digits-only input. The text
        // "1024" is searched, and SearchClick then focuses the first row found, which chooses that
        // member.
        etSearchCondition->setText(QString::number(CDTicketOfficeShow->CartMemberID));
        actSearch->trigger();
    }
    // The order labels are filled last, after any member search has changed the order.
    RefreshOrder();
    UpdateActions();
}

void TUITicketOfficeBatchShow::InitializeParameters() {
    // Resets the form: no member found, account state not-account, print list not ready; the
    // criterion goes back to card and its input rule is applied.
    if (Impl()) Impl()->SetIsMemberFound(false);
    module_->SetAccountState(OptNotAccount);
    module_->SetPrintListReady(false);
    SelectKey(DBLCB_SearchIndex, kCardSearch);
    SearchIndexClick();
    lblSaleClassCaption->setText(QStringLiteral("销售政策"));
    lcbSaleClass->setVisible(true);
    // The policy box is filled and the default policy both shown and applied to the batch; an
    // error in applying it is shown, but the form still opens.
    FillSaleClassBox(lcbSaleClass);
    const std::string policy = DefaultSaleClass();
    SelectKey(lcbSaleClass, policy);
    Guard([&] { module_->SaleClassApplyByBatch(policy); });
    // Any value other than "Y" hides the member panel and shortens the form by 100 pixels.
    if (MemberSysEnabled_ != "Y") {
        pnlClient->hide();
        setFixedHeight(kFormHeight - kShorterWithoutClient);
    }
}

void TUITicketOfficeBatchShow::ReleaseClick() {
    // releasing_ tells done that this release already ran, so closing does not release a second
    // time.
    releasing_ = true;
    Guard([this] { module_->actReleaseBatchSeatExecute(); });
    releasing_ = false;
    // The release closes the form; an error inside it must not keep it up.
    if (!finishing_) CloseDialog();
}

void TUITicketOfficeBatchShow::CloseDialog() {
    if (finishing_) return;
    // The result is Accepted only when the order went into the cart (account state
    // OptAddShoppingCard).
    done(module_->AccountState() == OptAddShoppingCard ? QDialog::Accepted : QDialog::Rejected);
}

// Escape and the close box run the release action, which releases and then closes.
void TUITicketOfficeBatchShow::reject() { actReleaseBatchSeat->trigger(); }

void TUITicketOfficeBatchShow::done(int result) {
    if (finishing_) return;
    // finishing_ stays set: it lets done run once, and it stops the action wrapper and
    // ToShoppingCartClick from touching the form afterwards.
    finishing_ = true;
    // However the form closes, the order is released unless it went into the cart.
    if (!releasing_) Guard([this] { module_->actReleaseBatchSeatExecute(); });
    QDialog::done(result);
}

void TUITicketOfficeBatchShow::UpdateActions() {
    // Search needs both the flag the module sets and the module's own update check; the other two
    // actions follow their flags alone.
    actSearch->setEnabled(searchFlag_ && module_->actSearchUpdate());
    actToShoppingCart->setEnabled(cartFlag_);
    actReleaseBatchSeat->setEnabled(releaseFlag_);
}

void TUITicketOfficeBatchShow::SearchClick() {
    Guard([this] { module_->actSearchExecute(); });
    // The first row found is focused, which chooses that member through the tree's focus hook.
    SelectFirstMember();
    RefreshOrder();
}

void TUITicketOfficeBatchShow::ToShoppingCartClick() {
    Guard([this] { module_->actToShoppingCartExecute(); });
    // Putting the order into the cart may close the form; the order labels are refreshed only when
    // it did not.
    if (!finishing_) RefreshOrder();
}

// --- display ----------------------------------------------------------------------------------

void TUITicketOfficeBatchShow::RefreshOrder() {
    TClientDataSet& order = module_->cdsOrder;
    // For an inactive or empty order nothing changes, and the labels keep their last text.
    if (!order.Active() || order.IsEmpty()) return;
    lblOrderCode->setText(Q(order.FieldByName("ORDERCODE").AsString()));
    lblOrderTime->setText(Q(order.FieldByName("CREATETIME").AsString()));
    lblSeatCount->setText(Q(order.FieldByName("SEATCOUNT").AsString()));
    // The receivables reach both amount labels through SetReceivables.
    SetReceivables(order.FieldByName("RECEIVABLES").AsFloat());
}

void TUITicketOfficeBatchShow::SelectFirstMember() {
    // The first member found becomes the selected member at once.
    platform::TVirtualStringTree& tree = module_->VST_MemberInfo;
    // An already focused row is left as it is; only an unfocused, non-empty tree gets its first
    // row focused.
    if (tree.RootNodeCount() > 0 && !tree.FocusedNode()) tree.SetFocusedNode(tree.RootNode(0));
}

// --- handlers -------------------------------------------------------------------------------------

bool TUITicketOfficeBatchShow::eventFilter(QObject* watched, QEvent* event) {
    // Only typed characters are checked here: a key whose text is "-" or "+" is swallowed, so the
    // sign cannot be typed into the discount.
    if (watched == EdtDiscount && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text == QLatin1String("-") || text == QLatin1String("+")) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TUITicketOfficeBatchShow::SearchIndexClick() {
    // The module's member search condition is reset first. Then the text and member label are
    // emptied, and the identity-type box is shown only for the identity-type criterion.
    Guard([] {
        if (Impl()) Impl()->ResetSearchMemberCondition(true);
    });
    etSearchCondition->clear();
    LB_ValidMember->setText(QString());
    const std::string index = Key(DBLCB_SearchIndex);
    DBLookupComboBox4->setVisible(index == kIdentTypeSearch);
    ApplySearchInput(etSearchCondition, index);
}

void TUITicketOfficeBatchShow::IdentTypeClick() { etSearchCondition->clear(); }

void TUITicketOfficeBatchShow::ReadCardClick() {
    // A card is read only while the criterion is card. A read that gives text runs the search at
    // once; an empty read leaves the edit empty.
    if (Key(DBLCB_SearchIndex) != kCardSearch) return;
    etSearchCondition->setText(Q(ReadCardHidden(this, swpcard)));
    if (!etSearchCondition->text().isEmpty()) actSearch->trigger();
}

void TUITicketOfficeBatchShow::SaleClassClick() {
    // The policy box's key is applied to the batch, then the amounts shown are reloaded.
    Guard([this] { module_->SaleClassApplyByBatch(Key(lcbSaleClass)); });
    RefreshOrder();
}

void TUITicketOfficeBatchShow::DiscountChange() {
    QString text;
    // DiscountTextReady may cut the text and write it back, which raises textChanged again and
    // comes back here; only a text it calls ready is applied.
    if (!DiscountTextReady(EdtDiscount, text)) return;
    Guard([&] { module_->SetOrderDiscountAndMoneyByBatch(S(text)); });
    RefreshOrder();
}

void TUITicketOfficeBatchShow::MemberChosen(platform::TVirtualNode* node) {
    Guard([&] {
        // With strictId true, a member id that is not a number raises ConvertError, which Guard
        // shows. The taken callback copies the member into this form and, when the cart module
        // exists, into the cart's member fields, which FormShow reads for later orders.
        ChooseMemberRow(
            *module_, node, LB_ValidMember, true,
            [this](const TMemberInfoNodeData& row, int id) {
                MemberID_ = row.MemberID;
                MemberClassID_ = row.MemberClassID;
                FeesMember_ = row.IsFeesMember ? "Y" : "N";
                if (!CDTicketOfficeShow) return;
                TCDTicketOfficeShow& cart = *CDTicketOfficeShow;
                cart.CartMemberID = id;
                cart.CartCardNo = row.CardNo;
                cart.CartMemberPoints = row.Points;
                cart.CartMemberConsumePoints = row.ConsumePoints;
                cart.CartMemberConsumeMoney = row.ConsumeMoney;
                cart.CartMemberCardNo = row.CardNo;
                cart.CartMemberPayPassword = row.PayPassword;
                cart.CartMemberGroupCode = row.GroupCode;
                cart.CartMemberIsOneCard = row.IsOneCard;
                cart.CartMemberIsFeesMember = row.IsFeesMember;
                cart.CartMemberName = row.Name;
                cart.CartMemberIDText = row.MemberID;
                cart.CartMemberBalance = row.Balance;
            },
            [this](const std::string& id, const std::string& classID) {
                module_->SetMemberSaleClassByBatch(id, classID, true);
            });
    });
    // The order is refreshed even when choosing the member failed.
    RefreshOrder();
}

// --- the module's controls ------------------------------------------------------------------------

void TUITicketOfficeBatchShow::SetDiscountText(const std::string& text) { EdtDiscount->setText(Q(text)); }
void TUITicketOfficeBatchShow::SetDiscountEnabled(bool enabled) { EdtDiscount->setEnabled(enabled); }
void TUITicketOfficeBatchShow::SetPrintPriceChecked(bool checked) { cbPrintPrice->setChecked(checked); }
void TUITicketOfficeBatchShow::SetPrintOriginalChecked(bool original) {
    (original ? rbFormerlyPrice : rbDiscountPrice)->setChecked(true);
}
void TUITicketOfficeBatchShow::SetPrintControlsEnabled(bool enabled) {
    rbDiscountPrice->setEnabled(enabled);
    rbFormerlyPrice->setEnabled(enabled);
    cbPrintPrice->setEnabled(enabled);
}
// The sale panel's receivables and the order panel's amount always show the same value.
void TUITicketOfficeBatchShow::SetReceivables(double amount) {
    lblReceivables->setText(Q(FloatToStr(amount)));
    lbPrice->setText(Q(FloatToStr(amount)));
}
// busy_ counts the nested on and off calls for SetBusyCursor.
void TUITicketOfficeBatchShow::SetBusy(bool busy) { SetBusyCursor(busy_, busy); }
std::string TUITicketOfficeBatchShow::SaleClassText() const {
    // With no entry selected the text is empty.
    return lcbSaleClass->currentIndex() < 0 ? std::string() : S(lcbSaleClass->currentText());
}
void TUITicketOfficeBatchShow::SetSaleClassKey(const std::string& key) {
    // The box is refilled before selecting, so a key that is now in the policy list can be shown.
    FillSaleClassBox(lcbSaleClass);
    SelectKey(lcbSaleClass, key);
}
std::string TUITicketOfficeBatchShow::MemberSearchText() const { return S(etSearchCondition->text()); }
std::string TUITicketOfficeBatchShow::MemberSearchIndex() const { return Key(DBLCB_SearchIndex); }
std::string TUITicketOfficeBatchShow::IdentTypeKey() const { return Key(DBLookupComboBox4); }
// Each flag is kept and combined by UpdateActions; setting one recomputes all three actions.
void TUITicketOfficeBatchShow::SetSearchMemberEnabled(bool enabled) {
    searchFlag_ = enabled;
    UpdateActions();
}
void TUITicketOfficeBatchShow::SetValidMemberText(const std::string& text) { LB_ValidMember->setText(Q(text)); }
void TUITicketOfficeBatchShow::SetValidMemberVisible(bool visible) { LB_ValidMember->setVisible(visible); }
void TUITicketOfficeBatchShow::FocusMemberList() { VST_MemberInfo->setFocus(); }
std::string TUITicketOfficeBatchShow::DiscountText() const { return S(EdtDiscount->text()); }
bool TUITicketOfficeBatchShow::PrintPriceChecked() const { return cbPrintPrice->isChecked(); }
bool TUITicketOfficeBatchShow::PrintOriginalChecked() const { return rbFormerlyPrice->isChecked(); }
bool TUITicketOfficeBatchShow::PrintDiscountedChecked() const { return rbDiscountPrice->isChecked(); }
void TUITicketOfficeBatchShow::SetReleaseSeatEnabled(bool enabled) {
    releaseFlag_ = enabled;
    UpdateActions();
}
void TUITicketOfficeBatchShow::SetToShoppingCartEnabled(bool enabled) {
    cartFlag_ = enabled;
    UpdateActions();
}

}  // namespace qor
