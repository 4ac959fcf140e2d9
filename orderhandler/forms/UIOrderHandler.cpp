/*
 * The order-handling form: a toolbar and a context menu of actions, two search tabs (a detailed
 * one of filters and date ranges, a precise one by order code or password) and a sortable result
 * list whose rows point into the form's own result list. Searches gather the widgets into fields,
 * query the order data provider and move the found records into results_, keeping seat and money
 * totals, while take, cancel and reread steps remove or refresh single rows. Action handlers and
 * most widget signals end in ScheduleUpdate, which folds into one deferred UpdateActions that
 * enables each action from the selected order and cached permissions. Other screens are reached
 * through the installed IOrderHandlerDialogs, which the package functions at the end hold together
 * with the last form made.
 */
#include "UIOrderHandler.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

#include "ActionNeed.h"
#include "BusyCursor.h"
#include "Clock.h"
#include "CoreMemberSys_ZKQ.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerDialogs.h"
#include "OrderHandlerSetting.h"
#include "OrderTitleValues.h"
#include "QORDialog.h"
#include "SaleTicketCore.h"
#include "UIOrderHandlerSetting.h"
#include "UIOrderHandlerTitleSetting.h"
#include "swipecard.h"

namespace qor {
namespace {

using platform::_ResultSaleTicketCoreMsg;
using platform::_SaleTicketCoreIntf;

// kRangeCustom is item 0 and kRangeUnlimited item 1 of every range's kind combo, in the order
// MakeRange adds them; TRange::Unlimited and each setCurrentIndex(1) in this file rely on that
// order.
constexpr const char* kRangeCustom = "自定义";
constexpr const char* kRangeUnlimited = "无限制";
// Milliseconds a row's seat hint stays up, passed as the timeout to QToolTip::showText.
constexpr int kHintHidePause = 30000;
// An unlimited range's pickers sit on their least value, which shows the placeholder.
const QDate kNoDate(1899, 12, 30);

// Q and S convert between std::string and QString through fromStdString and toStdString, both
// UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// ToQDate keeps only the date part of the decoded value and ToQTime only the time part, to the
// second, so a range's date and time pickers each get their half.
QDate ToQDate(DateTime v) {
    const DateTimeParts p = DecodeDateTime(v);
    return QDate(p.year, p.month, p.day);
}
QTime ToQTime(DateTime v) {
    const DateTimeParts p = DecodeDateTime(v);
    return QTime(p.hour, p.minute, p.second);
}
// FromQDate encodes a date alone for ranges without time pickers; FromQDateTime joins a date
// picker and a time picker to the second, as GatherFields does for create and handler time.
DateTime FromQDate(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }
DateTime FromQDateTime(const QDate& d, const QTime& t) {
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

// A result row: its order stays owned by the form's result list. Its cells
// are read from the order when shown, so that a row holds no copy of them.
// Rows sort by the column's value kind, not by the cell text.
class TOrderItem final : public QTreeWidgetItem {
public:
    // Holds references, not copies: the record and the title list must outlive the item, which is
    // why the destructor, ClearResults and RemoveOrder delete rows before their records.
    TOrderItem(TodrHOrderInfoRecord& order, const TOrderTitleInfoList& titles) : order_(order), titles_(titles) {}
    TodrHOrderInfoRecord& Order() const { return order_; }
    // The order or the columns changed.
    void Refresh() { emitDataChanged(); }
    // For display and edit roles the text comes from the title list and the order's title values
    // at call time; other roles fall back to the base item. A column outside the tree's current
    // count, or an item not yet in a tree, gives an empty value.
    QVariant data(int column, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return QTreeWidgetItem::data(column, role);
        if (!treeWidget() || column < 0 || column >= treeWidget()->columnCount()) return QVariant();
        return Q(OrderTitleCellText(titles_, column, OrderTitleValues(order_)));
    }
    // Looks up the title record of the tree's current sort column and compares the two orders' raw
    // values with CompareOrderTitleValues by that column's Kind. With no tree the column is -1; if
    // no record is found the result is false both ways, so such rows count as equal.
    bool operator<(const QTreeWidgetItem& other) const override {
        const TOrderTitleInfoRecord* column =
            titles_.GetOrderTitleInfoRecord(treeWidget() ? treeWidget()->sortColumn() : -1);
        if (!column) return false;
        const TodrHOrderInfoRecord& theirs = static_cast<const TOrderItem&>(other).order_;
        return CompareOrderTitleValues(column->Kind, OrderTitleValues(order_)(column->Index).Value,
                                       OrderTitleValues(theirs)(column->Index).Value) < 0;
    }

private:
    TodrHOrderInfoRecord& order_;
    const TOrderTitleInfoList& titles_;
};

// Wraps a body in a checkable group box that starts checked; the toggled signal drives the body's
// visibility, so unchecking hides the body and rechecking shows it, making each section
// collapsible.
QGroupBox* RollOut(const char* caption, QWidget* body) {
    auto* box = new QGroupBox(QString::fromUtf8(caption));
    box->setCheckable(true);
    box->setChecked(true);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->addWidget(body);
    QObject::connect(box, &QGroupBox::toggled, body, &QWidget::setVisible);
    return box;
}

// Captions are given as UTF-8 literals, converted with fromUtf8.
QLabel* Caption(const char* text) { return new QLabel(QString::fromUtf8(text)); }

// Returns the code kept as the current item's user data, or an empty string when no item is
// current (index -1).
QString CodeOf(const QComboBox* box) { return box->currentIndex() < 0 ? QString() : box->currentData().toString(); }

}  // namespace

// True when the second kind item, the unlimited one, is current.
bool TUIOrderHandler::TRange::Unlimited() const { return kind->currentIndex() == 1; }

// The order matters: BuildLayout makes every widget before the default titles create columns and
// before UpdateActions reads the selection and text fields.
TUIOrderHandler::TUIOrderHandler(QWidget* parent) : TQORForm(parent) {
    setObjectName(QStringLiteral("UIOrderHandler"));
    setWindowTitle(QString::fromUtf8(kOrderHandlerCaption));
    // A context change of the snap-in reloads the form when it is visible; see
    // SnapInContextChange.
    SnapIn().OnContextChange = [this](platform::TQORCSnapIn&) { SnapInContextChange(); };
    BuildLayout();
    titles_ = DefaultOrderTitleInfoList();
    RebuildColumns();
    UpdateActions();
}

TUIOrderHandler::~TUIOrderHandler() {
    // Rows reference the records: they go first.
    lvOrderList->clear();
    // The global privileges pointer is cleared only while it still points at this form's
    // privileges, so a form shown later keeps its own setting.
    if (SPOrderHandler == &privileges_) SPOrderHandler = nullptr;
}

// --- layout ---------------------------------------------------------------------------

void TUIOrderHandler::BuildLayout() {
    // Makes an action that runs a member handler and then schedules an action update; the member
    // handlers guard themselves where they can fail.
    auto action = [this](const char* caption, void (TUIOrderHandler::*run)()) {
        auto* a = new QAction(QString::fromUtf8(caption), this);
        connect(a, &QAction::triggered, this, [this, run] {
            (this->*run)();
            ScheduleUpdate();
        });
        return a;
    };
    // Makes an action that calls into the installed dialogs inside Guard, so a thrown
    // std::exception shows as an error message, and then schedules an update; call is copied into
    // the slot.
    auto dialogs = [this](const char* caption, auto call) {
        auto* a = new QAction(QString::fromUtf8(caption), this);
        connect(a, &QAction::triggered, this, [this, call] {
            Guard([&] { call(OrderHandlerDialogs()); });
            ScheduleUpdate();
        });
        return a;
    };
    actOrderTakeTicket = action("订单取票", &TUIOrderHandler::TakeTicketClick);
    actUnprintedOrders = action("未打印订单", &TUIOrderHandler::UnprintedOrdersClick);
    actUnprintedOrders->setToolTip(
        QStringLiteral("列出本售票点已收款、票未打印完的售票订单，选中后用“纠错-打印出票”打印"));
    actCancelOrder = action("取消订单", &TUIOrderHandler::CancelOrderClick);
    // The reconcile, customer edit, shipping note and statement actions all act on the first
    // selected order and do nothing when none is selected.
    actReconcilePrint = dialogs("纠错-打印出票", [this](IOrderHandlerDialogs& d) {
        if (TodrHOrderInfoRecord* o = Selected()) d.ReconcileOrder(this, *o);
    });
    actSetting = action("设置", &TUIOrderHandler::SettingClick);
    actShippingListSet = dialogs("配送单设置", [this](IOrderHandlerDialogs& d) { d.ShippingListSetup(this); });
    actExportExcel = dialogs("导出EXCEL", [this](IOrderHandlerDialogs& d) { d.ExportExcel(this, ListedOrders()); });
    actSearchOrder = action("查询订单", &TUIOrderHandler::SearchOrderClick);
    actReprintReceipt = dialogs("重打小票", [this](IOrderHandlerDialogs& d) { d.ReprintReceipt(this); });
    actGetSeatInfo = action("获取座位信息", &TUIOrderHandler::GetSeatInfoClick);
    actEditCustomer = dialogs("修改订单顾客信息", [this](IOrderHandlerDialogs& d) {
        if (TodrHOrderInfoRecord* o = Selected()) {
            d.EditCustomer(this, *o);
            // The edit changes the record in place; the rows read their cells from the record, so
            // Refresh only makes the view redraw them.
            for (QTreeWidgetItem* item : lvOrderList->selectedItems()) static_cast<TOrderItem*>(item)->Refresh();
        }
    });
    actPrintShippingList = dialogs("打印配送单", [this](IOrderHandlerDialogs& d) {
        if (TodrHOrderInfoRecord* o = Selected()) d.PrintShippingList(this, *o);
    });
    actPrintStatement = dialogs("打印对帐单", [this](IOrderHandlerDialogs& d) {
        if (TodrHOrderInfoRecord* o = Selected()) d.PrintStatement(this, *o);
    });
    actTitleSetting = action("销售信息显示设置", &TUIOrderHandler::TitleSettingClick);

    // Text-only tool buttons; the toolbar takes a subset of the actions, the context menu below
    // another, and some actions are in both.
    tbMain = new QToolBar(this);
    tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : {actOrderTakeTicket, actReconcilePrint, actUnprintedOrders, actCancelOrder, actSetting,
                       actShippingListSet, actExportExcel, actSearchOrder, actReprintReceipt})
        tbMain->addAction(a);
    // The default button.
    if (auto* search = qobject_cast<QToolButton*>(tbMain->widgetForAction(actSearchOrder))) {
        QFont f = search->font();
        f.setBold(true);
        search->setFont(f);
    }

    pmOrderList = new QMenu(this);
    for (QAction* a : {actOrderTakeTicket, actReconcilePrint, actCancelOrder, actGetSeatInfo, actEditCustomer,
                       actPrintShippingList, actPrintStatement, actTitleSetting})
        pmOrderList->addAction(a);
    // The menu enables its actions just before opening, because a scheduled update may not have
    // run yet.
    connect(pmOrderList, &QMenu::aboutToShow, this, &TUIOrderHandler::UpdateActions);

    pcSearch = new QTabWidget;
    pcSearch->addTab(BuildDetailedTab(), QStringLiteral("订单详细查询"));
    pcSearch->addTab(BuildPreciseTab(), QStringLiteral("订单精确查询"));
    pcSearch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The tabs take the height of the page shown, so the precise tab leaves
    // the room to the result list.
    auto fitPages = [this] {
        QWidget* page = pcSearch->currentWidget();
        // The height is the tab bar's hint plus the current page's hint plus 8 pixels of margin;
        // the Maximum size policy keeps the tabs from growing past it.
        pcSearch->setMaximumHeight(pcSearch->tabBar()->sizeHint().height() + page->sizeHint().height() + 8);
    };
    fitPages();
    // Switching tabs refits the height, empties the result list and its totals, and refreshes the
    // actions, since the search action's enablement depends on which tab is current.
    connect(pcSearch, &QTabWidget::currentChanged, this, [this, fitPages] {
        fitPages();
        ClearResults();
        ScheduleUpdate();
    });

    auto* results = new QWidget;
    auto* rl = new QVBoxLayout(results);
    rl->setContentsMargins(0, 0, 0, 0);
    lblResult = new QLabel(QStringLiteral("查询结果："));
    lvOrderList = new QTreeWidget;
    lvOrderList->setRootIsDecorated(false);
    lvOrderList->setUniformRowHeights(true);
    lvOrderList->setAlternatingRowColors(true);
    // Single selection: Selected() takes the first selected item, and with this mode there is at
    // most one.
    lvOrderList->setSelectionMode(QAbstractItemView::SingleSelection);
    lvOrderList->setContextMenuPolicy(Qt::CustomContextMenu);
    lvOrderList->header()->setSectionsClickable(true);
    lvOrderList->header()->setSortIndicatorShown(false);
    lvOrderList->header()->setStretchLastSection(false);
    // The viewport's events go to eventFilter so that row tooltips can be built from the order
    // under the pointer.
    lvOrderList->viewport()->installEventFilter(this);
    lvOrderList->setMinimumHeight(160);
    // Sorting is never switched on in the view itself: header clicks go to HeaderClicked, which
    // keeps the sort state in sort_ and calls sortItems, as ListResult does after each listing.
    connect(lvOrderList->header(), &QHeaderView::sectionClicked, this, &TUIOrderHandler::HeaderClicked);
    connect(lvOrderList, &QTreeWidget::itemSelectionChanged, this, [this] {
        ShowSelectionCaption();
        ScheduleUpdate();
    });
    connect(lvOrderList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right click first makes the row under the pointer current, so the menu acts on it;
        // UpdateActions runs directly because the menu opens at once, before any scheduled update.
        if (QTreeWidgetItem* item = lvOrderList->itemAt(pos)) lvOrderList->setCurrentItem(item);
        UpdateActions();
        pmOrderList->popup(lvOrderList->viewport()->mapToGlobal(pos));
    });
    // The first caption is built with no selected order and zero totals.
    lblSelection = new QLabel(Q(OrderSelectionCaption(nullptr, 0, 0)));
    rl->addWidget(lblResult);
    rl->addWidget(lvOrderList, 1);
    rl->addWidget(lblSelection);
    gbSaleInfo = RollOut("销售信息", results);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(tbMain);
    layout->addWidget(pcSearch);
    layout->addWidget(gbSaleInfo, 1);
}

// Makes the widgets of one range without placing them; withTimes false leaves fromTime and toTime
// null, which SetRangeUnlimited, SetRangeValues, GatherFields and BuildDetailedTab test for. The
// widgets are parented when BuildDetailedTab lays them out.
TUIOrderHandler::TRange TUIOrderHandler::MakeRange(const char* caption, bool withTimes) {
    TRange r;
    r.label = Caption(caption);
    r.kind = new QComboBox;
    r.kind->addItems({QString::fromUtf8(kRangeCustom), QString::fromUtf8(kRangeUnlimited)});
    auto date = [] {
        auto* d = new QDateEdit;
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // The minimum date is kNoDate, and a picker at its minimum shows the special value text
        // instead of a date.
        d->setMinimumDate(kNoDate);
        d->setSpecialValueText(QStringLiteral("0000-00-00"));
        d->setCalendarPopup(true);
        return d;
    };
    auto time = [] {
        auto* t = new QTimeEdit;
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return t;
    };
    r.fromDate = date();
    r.toDate = date();
    if (withTimes) {
        r.fromTime = time();
        r.toTime = time();
    }
    return r;
}

QWidget* TUIOrderHandler::BuildDetailedTab() {
    auto* page = new QWidget;
    auto* pl = new QVBoxLayout(page);
    pl->setContentsMargins(4, 4, 4, 4);

    // 订单信息
    auto* order = new QWidget;
    auto* og = new QGridLayout(order);
    og->setContentsMargins(0, 0, 0, 0);
    cbOrderFrom = new QComboBox;
    cbOrderStatus = new QComboBox;
    for (QComboBox* box : {cbOrderFrom, cbOrderStatus}) {
        box->setMinimumWidth(130);
        // Both combos get the form's event filter, which drops typed keys on them.
        box->installEventFilter(this);
    }
    rgCreateTime = MakeRange("创建时间：", true);
    rgHandlerTime = MakeRange("处理时间：", true);
    rgExpiryDate = MakeRange("到期日期：", false);
    auto row = [](std::initializer_list<QWidget*> widgets) {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        for (QWidget* x : widgets) h->addWidget(x);
        h->addStretch(1);
        return w;
    };
    // A range with time pickers lays out date, time, the separator caption, date, time; a
    // date-only range leaves the times out.
    auto rangeRow = [&](TRange& r) {
        if (r.fromTime) return row({r.kind, r.fromDate, r.fromTime, Caption("至"), r.toDate, r.toTime});
        return row({r.kind, r.fromDate, Caption("至"), r.toDate});
    };
    og->addWidget(Caption("订单来源："), 0, 0);
    og->addWidget(row({cbOrderFrom, Caption("订单状态："), cbOrderStatus}), 0, 1);
    og->addWidget(rgCreateTime.label, 1, 0);
    og->addWidget(rangeRow(rgCreateTime), 1, 1);
    og->addWidget(rgHandlerTime.label, 2, 0);
    og->addWidget(rangeRow(rgHandlerTime), 2, 1);
    og->addWidget(rgExpiryDate.label, 3, 0);
    og->addWidget(rangeRow(rgExpiryDate), 3, 1);
    edProductNames = new QLineEdit;
    edProductNames->setReadOnly(true);
    edProductNames->setMinimumWidth(420);
    btnSearchProduct = new QPushButton(QStringLiteral("查询演出"));
    btnResetProduct = new QPushButton(QStringLiteral("重置演出"));
    og->addWidget(Caption("演出名称："), 4, 0);
    og->addWidget(row({edProductNames, btnSearchProduct, btnResetProduct}), 4, 1);
    og->setColumnStretch(1, 1);
    gbOrderInfo = RollOut("订单信息", order);

    // Connected before the index changes below, so those changes already go through RangeChanged.
    for (TRange* r : {&rgCreateTime, &rgHandlerTime, &rgExpiryDate})
        connect(r->kind, &QComboBox::currentIndexChanged, this, [this, r] { RangeChanged(*r); });
    // Handler time and expiry date start unlimited: moving their kind from item 0 to 1 fires
    // RangeChanged, which disables and clears their pickers. Create time stays custom here;
    // ShowForm later sets it from the saved period.
    rgHandlerTime.kind->setCurrentIndex(1);
    rgExpiryDate.kind->setCurrentIndex(1);
    connect(btnSearchProduct, &QPushButton::clicked, this, [this] {
        SearchProductClick();
        ScheduleUpdate();
    });
    connect(btnResetProduct, &QPushButton::clicked, this, [this] {
        ResetProductClick();
        ScheduleUpdate();
    });

    // 顾客信息
    auto* customer = new QWidget;
    auto* cg = new QGridLayout(customer);
    cg->setContentsMargins(0, 0, 0, 0);
    cbCustomerType = new QComboBox;
    cbCertificateType = new QComboBox;
    cbCustomerType->setMinimumWidth(110);
    cbCertificateType->setMinimumWidth(110);
    edCustomerName = new QLineEdit;
    edTelephone = new QLineEdit;
    edCellPhone = new QLineEdit;
    edCertificateNo = new QLineEdit;
    edEMail = new QLineEdit;
    edMemberCardNo = new QLineEdit;
    btnReadCard = new QPushButton(QStringLiteral("读卡"));
    auto* card = new QWidget;
    auto* ch = new QHBoxLayout(card);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(edMemberCardNo, 1);
    ch->addWidget(btnReadCard);
    cg->addWidget(Caption("顾客类别："), 0, 0);
    cg->addWidget(cbCustomerType, 0, 1);
    cg->addWidget(Caption("姓名："), 0, 2);
    cg->addWidget(edCustomerName, 0, 3);
    cg->addWidget(Caption("电话："), 0, 4);
    cg->addWidget(edTelephone, 0, 5);
    cg->addWidget(Caption("手机："), 0, 6);
    cg->addWidget(edCellPhone, 0, 7);
    cg->addWidget(Caption("证件类型："), 1, 0);
    cg->addWidget(cbCertificateType, 1, 1);
    cg->addWidget(Caption("证件号码："), 1, 2);
    cg->addWidget(edCertificateNo, 1, 3);
    cg->addWidget(Caption("邮箱："), 1, 4);
    cg->addWidget(edEMail, 1, 5);
    cg->addWidget(Caption("会员卡号："), 1, 6);
    cg->addWidget(card, 1, 7);
    for (int c : {3, 5, 7}) cg->setColumnStretch(c, 1);
    gbCustomerInfo = RollOut("顾客信息", customer);
    connect(btnReadCard, &QPushButton::clicked, this, [this] { ReadCardClick(); });
    // Enter in these five customer fields runs the detailed search; the member card number field
    // is not among them.
    for (QLineEdit* e : {edCustomerName, edTelephone, edCellPhone, edEMail, edCertificateNo})
        connect(e, &QLineEdit::returnPressed, this, [this] {
            DetailedSearch();
            ScheduleUpdate();
        });

    pl->addWidget(gbOrderInfo);
    pl->addWidget(gbCustomerInfo);
    return page;
}

QWidget* TUIOrderHandler::BuildPreciseTab() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->setContentsMargins(12, 12, 12, 12);
    edOrderCode = new QLineEdit;
    edOrderPassword = new QLineEdit;
    // Password echo keeps the order password hidden while typed.
    edOrderPassword->setEchoMode(QLineEdit::Password);
    for (QLineEdit* e : {edOrderCode, edOrderPassword}) {
        e->setMinimumWidth(260);
        connect(e, &QLineEdit::returnPressed, this, [this] {
            PreciseSearch();
            ScheduleUpdate();
        });
        // Text changes schedule an update because on the precise tab the search action is enabled
        // only while one of these two fields holds text.
        connect(e, &QLineEdit::textChanged, this, &TUIOrderHandler::ScheduleUpdate);
    }
    g->addWidget(Caption("请输入订单号："), 0, 0);
    g->addWidget(edOrderCode, 0, 1);
    g->addWidget(Caption("请输入订单密码："), 1, 0);
    g->addWidget(edOrderPassword, 1, 1);
    g->setColumnStretch(2, 1);
    g->setRowStretch(2, 1);
    return page;
}

// --- ranges ---------------------------------------------------------------------------

void TUIOrderHandler::SetRangeUnlimited(TRange& r, bool unlimited) {
    // Time pickers are null for date-only ranges, so the loop skips null entries.
    for (QWidget* w : std::initializer_list<QWidget*>{r.fromDate, r.fromTime, r.toDate, r.toTime})
        if (w) w->setEnabled(!unlimited);
    // Only the unlimited case resets the values, to kNoDate and midnight, so GatherFields reads
    // fixed values with Unlimited set; going back to custom keeps the pickers for RangeChanged to
    // fill.
    if (!unlimited) return;
    r.fromDate->setDate(kNoDate);
    r.toDate->setDate(kNoDate);
    if (r.fromTime) {
        r.fromTime->setTime(QTime(0, 0, 0));
        r.toTime->setTime(QTime(0, 0, 0));
    }
}

void TUIOrderHandler::SetRangeValues(TRange& r, DateTime from, DateTime to) {
    r.fromDate->setDate(ToQDate(from));
    r.toDate->setDate(ToQDate(to));
    if (r.fromTime) {
        r.fromTime->setTime(ToQTime(from));
        r.toTime->setTime(ToQTime(to));
    }
}

// Back to custom, the expiry range becomes yesterday to today by date; handler time becomes the
// last 24 hours, e.g. at 10:00 on the 5th it runs from 10:00 on the 4th to 10:00 on the 5th;
// create time takes the saved period when it is defined and extracts, otherwise the same 24 hours.
void TUIOrderHandler::RangeChanged(TRange& r) {
    if (r.Unlimited()) {
        SetRangeUnlimited(r, true);
        return;
    }
    SetRangeUnlimited(r, false);
    if (&r == &rgExpiryDate) {
        SetRangeValues(r, IncDay(Today(), -1), Today());
        return;
    }
    DateTime from = IncDay(Now(), -1), to = Now();
    if (&r == &rgCreateTime) {
        // Guard shows a failing read of the settings as an error and keeps the 24-hour default.
        Guard([&] {
            const TOrderTimePeriodSetting s = LoadOrderTimeSettingFromConfigFile();
            DateTime b, e;
            if (s.BeginKind != TOrderTimeKind::otkNoDefine && ExtractOrderTimeSetting(s, b, e)) from = b, to = e;
        });
    }
    SetRangeValues(r, from, to);
}

// Sets create time from the saved period: unlimited with cleared pickers when none is set or it
// cannot be extracted, otherwise custom with the period's two ends.
void TUIOrderHandler::PresetCreateTime() {
    const TOrderTimePeriodSetting s = LoadOrderTimeSettingFromConfigFile();
    DateTime from, to;
    // A window with one end open bounds nothing: it reads as no window.
    const bool unlimited = s.BeginKind == TOrderTimeKind::otkNoDefine || !ExtractOrderTimeSetting(s, from, to);
    {
        // The blocker keeps RangeChanged from running and putting its own defaults in; the pickers
        // are set directly below instead.
        const QSignalBlocker block(rgCreateTime.kind);
        rgCreateTime.kind->setCurrentIndex(unlimited ? 1 : 0);
    }
    SetRangeUnlimited(rgCreateTime, unlimited);
    if (!unlimited) SetRangeValues(rgCreateTime, from, to);
}

// --- show and context -----------------------------------------------------------------

void TUIOrderHandler::SnapInContextChange() {
    // Nothing changes when SetOrderHandlerContext returns false.
    if (!SetOrderHandlerContext(SnapIn().Context())) return;
    // Another operator: what the last one was allowed must not stay, also
    // when the form is already up and shows no more.
    permissions_.Clear();
    // Only a visible form reloads at once; a hidden one reloads in showEvent when it is next
    // shown.
    if (isVisible()) {
        ShowForm();
        ScheduleUpdate();
    }
}

void TUIOrderHandler::showEvent(QShowEvent* event) {
    TQORForm::showEvent(event);
    // ShowForm runs in Guard so that a failure while loading lists or privileges shows as an error
    // message instead of leaving showEvent by an exception.
    Guard([this] { ShowForm(); });
    ScheduleUpdate();
}

void TUIOrderHandler::ShowForm() {
    const std::string context = _odrHContext().AsString();
    _QORContext().SetAsString(context);
    // The privileges are read for the context string just copied into the shared context, with the
    // argument "2" passed as is.
    privileges_.InitialGetPrivileges(context, "2");
    _GetMemberSysWSURL();
    memberConnectMode_ = _MemberConnectJexByDB_ZKQ;
    // Publishes this form's privileges through the global SPOrderHandler; the destructor clears it
    // again.
    SPOrderHandler = &privileges_;

    // Order source and status have no blank item and start on their first entry; certificate and
    // customer type start on a leading empty item whose code is empty, so CodeOf reads an empty
    // code until the user chooses.
    cbOrderFrom->clear();
    for (const TCodeName& c : _GetOrderFromTypeInfoArr()) cbOrderFrom->addItem(Q(c.Name), Q(c.Code));
    if (cbOrderFrom->count() > 0) cbOrderFrom->setCurrentIndex(0);
    cbCertificateType->clear();
    cbCertificateType->addItem(QString(), QString());
    for (const auto& c : _GetCertificateTypeInfoArr_ZKQ()) cbCertificateType->addItem(Q(c.displayName), Q(c.code));
    cbCertificateType->setCurrentIndex(0);
    cbCustomerType->clear();
    cbCustomerType->addItem(QString(), QString());
    for (const auto& c : _GetCustomerTypeInfoArr_ZKQ()) cbCustomerType->addItem(Q(c.displayName), Q(c.code));
    cbCustomerType->setCurrentIndex(0);
    cbOrderStatus->clear();
    for (const TCodeName& c : _GetOrderStatusTypeInfoArr()) cbOrderStatus->addItem(Q(c.Name), Q(c.Code));
    cbOrderStatus->setCurrentIndex(0);

    PresetCreateTime();

    // The expiry filter can be used only when the provider answers "Y"; either way it starts
    // unlimited, with the signal blocked and the pickers cleared directly.
    const bool expiry = odrHOrderInfoDataProvider().IsOrderVaildDay() == "Y";
    rgExpiryDate.label->setEnabled(expiry);
    rgExpiryDate.kind->setEnabled(expiry);
    {
        const QSignalBlocker block(rgExpiryDate.kind);
        rgExpiryDate.kind->setCurrentIndex(1);
    }
    SetRangeUnlimited(rgExpiryDate, true);

    LoadTitles();

    // Clears the order code and the customer name, phone, cell phone and e-mail fields on each
    // show; the password, certificate number and member card fields keep their text.
    for (QLineEdit* e : {edOrderCode, edCustomerName, edTelephone, edCellPhone, edEMail}) e->clear();
    // The chosen performances go with their names: a search must not keep a
    // choice that the form no longer shows.
    ResetProductClick();
    lblResult->setText(QStringLiteral("查询结果："));
    lblResult->setStyleSheet(QString());

    // With no create-time window, the performance search dialog opens on its own; singleShot(0)
    // defers it to the event loop so it opens after the form has been shown.
    if (rgCreateTime.Unlimited())
        QTimer::singleShot(0, this, [this] {
            SearchProductClick();
            ScheduleUpdate();
        });
}

// --- searches -------------------------------------------------------------------------

TOrderSearchFields TUIOrderHandler::GatherFields() const {
    // Reads the widget state only; nothing is checked here, DetailedSearch passes the fields to
    // ValidateOrderSearch.
    TOrderSearchFields f;
    f.OrderFromText = S(cbOrderFrom->currentText());
    f.HasOrderFromItems = cbOrderFrom->count() > 0;
    f.OrderFromCode = S(CodeOf(cbOrderFrom));
    f.OrderStatusCode = S(CodeOf(cbOrderStatus));
    f.CustomerTypeCode = S(CodeOf(cbCustomerType));
    f.CertificateTypeCode = S(CodeOf(cbCertificateType));
    f.Name = S(edCustomerName->text());
    f.Telephone = S(edTelephone->text());
    f.CellPhone = S(edCellPhone->text());
    f.CertificateNo = S(edCertificateNo->text());
    f.MemberCardNo = S(edMemberCardNo->text());
    f.EMail = S(edEMail->text());
    f.ProductCodes = productCodes_;
    // Ranges with times join date and time pickers; date-only ranges use the dates alone. An
    // unlimited range still carries its picker values, kNoDate and midnight, next to the flag.
    auto range = [](const TRange& r) {
        TOrderSearchRange out;
        out.Unlimited = r.Unlimited();
        if (r.fromTime) {
            out.From = FromQDateTime(r.fromDate->date(), r.fromTime->time());
            out.To = FromQDateTime(r.toDate->date(), r.toTime->time());
        } else {
            out.From = FromQDate(r.fromDate->date());
            out.To = FromQDate(r.toDate->date());
        }
        return out;
    };
    f.CreateTime = range(rgCreateTime);
    f.HandlerTime = range(rgHandlerTime);
    f.ExpiryDate = range(rgExpiryDate);
    return f;
}

void TUIOrderHandler::SearchOrderClick() {
    if (PreciseTab())
        PreciseSearch();
    else
        DetailedSearch();
}

void TUIOrderHandler::DetailedSearch() {
    Guard([this] {
        platform::TBusyCursor busy;
        const TOrderSearchFields fields = GatherFields();
        // Validation runs before ClearResults, so when it throws, Guard shows the message and the
        // previous results stay listed.
        ValidateOrderSearch(fields, privileges_);
        ClearResults();
        const TQORContext& ctx = _odrHContext();
        const TOrderSearchLogin login{ctx.LoginUserLevel(), ctx.LoginGroupCode(), ctx.ContextEx().GetLoginSubOwnerCode()};
        const TOrderHandlerSearchCondition condition = BuildOrderSearchCondition(fields, privileges_, login);
        // The returned list is owned here; ListResult moves its records into results_ and the
        // emptied list is freed at the end of the block.
        std::unique_ptr<TodrHOrderInfoList> found = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(condition);
        ListResult(*found);
    });
}

void TUIOrderHandler::PreciseSearch() {
    // Read outside Guard because the focus step after the search uses the fields again.
    const std::string code = S(edOrderCode->text()), password = S(edOrderPassword->text());
    Guard([&] {
        platform::TBusyCursor busy;
        ClearResults();
        // Both fields filled is refused with a warning after the list was cleared; neither filled
        // leaves found null, so the search ends with an empty list.
        if (!code.empty() && !password.empty()) {
            platform::ShowWarningMessage(kPreciseBothWarning, platform::kCaptionWarning);
            return;
        }
        std::unique_ptr<TodrHOrderInfoList> found;
        if (!code.empty())
            found = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(code);
        else if (!password.empty())
            found = odrHOrderInfoDataProvider().SearchOrderHandlerInfoExPS(password);
        if (!found) return;
        // The copy for the several-orders take must be made before ListResult, which moves the
        // records out of found.
        preciseResults_.Assign(*found);
        ListResult(*found);
    });
    // After the search each field that holds text has its text selected and gets focus, so the
    // next code or password can be typed over it.
    for (QLineEdit* e : {edOrderCode, edOrderPassword})
        if (!e->text().isEmpty()) {
            e->selectAll();
            e->setFocus();
        }
}

void TUIOrderHandler::UnprintedOrdersClick() {
    Guard([this] {
        platform::TBusyCursor busy;
        ClearResults();
        // Not a password's orders: the several-orders take must not see the last ones.
        preciseResults_.Clear();
        std::unique_ptr<TodrHOrderInfoList> found = odrHOrderInfoDataProvider().SearchUnprintedOrders();
        ListResult(*found);
        // The first row is made current so that the actions have an order to act on right after
        // the listing.
        if (lvOrderList->topLevelItemCount() > 0) lvOrderList->setCurrentItem(lvOrderList->topLevelItem(0));
    });
}

// --- the result list ------------------------------------------------------------------

void TUIOrderHandler::ClearResults() {
    // The tree is cleared before results_ because each row holds a reference into it.
    lvOrderList->clear();
    results_.Clear();
    seatTotal_ = 0;
    moneyTotal_ = 0;
    ShowResultCaption(false);
    ShowSelectionCaption();
}

void TUIOrderHandler::ShowResultCaption(bool searched) {
    const int count = results_.Count();
    // Before any search the plain label shows; after a search the caption gives count and totals,
    // and a search that found nothing turns it blue.
    lblResult->setText(count == 0 && !searched ? QStringLiteral("查询结果：")
                                               : Q(OrderResultCaption(count, seatTotal_, moneyTotal_)));
    lblResult->setStyleSheet(count == 0 && searched ? QStringLiteral("color: blue;") : QString());
}

void TUIOrderHandler::AddRow(TodrHOrderInfoRecord& order) {
    auto* item = new TOrderItem(order, titles_);
    lvOrderList->addTopLevelItem(item);
    item->Refresh();
}

void TUIOrderHandler::ListResult(TodrHOrderInfoList& found) {
    // Appends: first is the count before the move, so only the new records get rows and add to the
    // totals. E.g. with 3 listed and 2 found, rows are made for records 3 and 4; after
    // ClearResults first is 0.
    const int first = results_.Count();
    results_.MoveFrom(found);  // a long listing is not held twice
    for (int i = first; i < results_.Count(); ++i) {
        TodrHOrderInfoRecord& order = results_[i];
        seatTotal_ += order.SeatCount;
        moneyTotal_ += order.Receivables;
        AddRow(order);
    }
    ShowResultCaption(true);
    // The last sort is applied again to the new rows while its column still exists.
    if (sort_.Column >= 0 && sort_.Column < lvOrderList->columnCount())
        lvOrderList->sortItems(sort_.Column, sort_.Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    ShowSelectionCaption();
}

// Deletes the row that references the record first, then the record from results_, then sums the
// totals afresh; a record not found is skipped in either step.
void TUIOrderHandler::RemoveOrder(TodrHOrderInfoRecord* order) {
    for (int i = 0; i < lvOrderList->topLevelItemCount(); ++i) {
        auto* item = static_cast<TOrderItem*>(lvOrderList->topLevelItem(i));
        if (&item->Order() == order) {
            delete item;
            break;
        }
    }
    const int index = results_.IndexOf(order);
    if (index >= 0) results_.Delete(index);
    RecountTotals();
}

void TUIOrderHandler::ReadOrderAgain(TodrHOrderInfoRecord* order) {
    // Rereads the order by its code; when it no longer comes back the row and record go, otherwise
    // the record is overwritten in place so the row's reference stays valid.
    std::unique_ptr<TodrHOrderInfoList> found = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(order->OrderCode);
    if (found->Count() == 0) {
        RemoveOrder(order);
        return;
    }
    *order = (*found)[0];
    // The several-orders dialog takes its orders from the precise list's copies.
    for (int i = 0; i < preciseResults_.Count(); ++i)
        if (preciseResults_[i].OrderCode == order->OrderCode) preciseResults_[i] = *order;
    // Only rows that reference this record redraw; the others keep their cells.
    for (int i = 0; i < lvOrderList->topLevelItemCount(); ++i) {
        auto* item = static_cast<TOrderItem*>(lvOrderList->topLevelItem(i));
        if (&item->Order() == order) item->Refresh();
    }
    RecountTotals();
    ScheduleUpdate();
}

// Calls ShowResultCaption with searched false, so a list emptied by removals shows the plain label
// rather than the blue count.
void TUIOrderHandler::RecountTotals() {
    // The totals of what is listed, summed afresh so that no rounding is carried over.
    seatTotal_ = 0;
    moneyTotal_ = 0;
    for (int i = 0; i < results_.Count(); ++i) {
        seatTotal_ += results_[i].SeatCount;
        moneyTotal_ += results_[i].Receivables;
    }
    ShowResultCaption(false);
    ShowSelectionCaption();
}

// Pointers in the view's current order, so sorting shows in the export; they point into results_
// and are valid until the list is cleared.
std::vector<const TodrHOrderInfoRecord*> TUIOrderHandler::ListedOrders() const {
    std::vector<const TodrHOrderInfoRecord*> orders;
    orders.reserve(std::size_t(lvOrderList->topLevelItemCount()));
    for (int i = 0; i < lvOrderList->topLevelItemCount(); ++i)
        orders.push_back(&static_cast<const TOrderItem*>(lvOrderList->topLevelItem(i))->Order());
    return orders;
}

TodrHOrderInfoRecord* TUIOrderHandler::Selected() const {
    const QList<QTreeWidgetItem*> selected = lvOrderList->selectedItems();
    return selected.isEmpty() ? nullptr : &static_cast<TOrderItem*>(selected.first())->Order();
}

// The precise search is the second tab.
bool TUIOrderHandler::PreciseTab() const { return pcSearch->currentIndex() == 1; }

void TUIOrderHandler::ShowSelectionCaption() {
    lblSelection->setText(Q(OrderSelectionCaption(Selected(), seatTotal_, moneyTotal_)));
}

QString TUIOrderHandler::RowHint(const QTreeWidgetItem* item) const {
    if (!item) return {};
    // The seat hint's CRLF line breaks become LF for the tooltip.
    return Q(OrderSeatHint(static_cast<const TOrderItem*>(item)->Order())).replace(QStringLiteral("\r\n"), "\n");
}

bool TUIOrderHandler::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the two filtered combos are handled here; their other events go on to
    // the base filter.
    if ((watched == cbOrderFrom || watched == cbOrderStatus) && event->type() == QEvent::KeyPress) {
        // Only the arrows move these; a typed key would jump to another item.
        const int key = static_cast<QKeyEvent*>(event)->key();
        return !(key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Tab || key == Qt::Key_Backtab);
    }
    // Over a row the seat hint shows with the row's rectangle, so it hides when the pointer leaves
    // that row or after kHintHidePause; over empty space any tooltip hides. The event is consumed
    // in both cases.
    if (lvOrderList && watched == lvOrderList->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QTreeWidgetItem* item = lvOrderList->itemAt(help->pos());
        if (!item) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(help->globalPos(), RowHint(item), lvOrderList->viewport(),
                           lvOrderList->visualItemRect(item), kHintHidePause);
        return true;
    }
    return TQORForm::eventFilter(watched, event);
}

// --- columns --------------------------------------------------------------------------

void TUIOrderHandler::LoadTitles() {
    // Loads the saved titles, computes their positions, then rebuilds the columns from them.
    titles_ = LoadOrderTitleInfoList();
    ComputeOrderTitlePositions(titles_);
    RebuildColumns();
}

// Only shown titles become columns, in list order, with widths paired by index; the rows refresh
// afterwards because their column mapping changed.
void TUIOrderHandler::RebuildColumns() {
    QStringList captions;
    std::vector<int> widths;
    for (const TOrderTitleInfoRecord& t : titles_.Items)
        if (t.Shown) {
            captions << Q(t.Caption);
            widths.push_back(t.Width);
        }
    lvOrderList->setColumnCount(int(captions.size()));
    lvOrderList->setHeaderLabels(captions);
    for (int i = 0; i < int(widths.size()); ++i) lvOrderList->setColumnWidth(i, widths[std::size_t(i)]);
    RefreshRows();
}

void TUIOrderHandler::RefreshRows() {
    for (int i = 0; i < lvOrderList->topLevelItemCount(); ++i)
        static_cast<TOrderItem*>(lvOrderList->topLevelItem(i))->Refresh();
}

// sort_.HeaderClick decides the new column and direction; a column outside the view hides the
// indicator and leaves the rows in place.
void TUIOrderHandler::HeaderClicked(int section) {
    sort_.HeaderClick(section);
    QHeaderView* header = lvOrderList->header();
    if (sort_.Column < 0 || sort_.Column >= lvOrderList->columnCount()) {
        header->setSortIndicatorShown(false);
        return;
    }
    const Qt::SortOrder order = sort_.Ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    lvOrderList->sortItems(sort_.Column, order);
    header->setSortIndicator(sort_.Column, order);
    header->setSortIndicatorShown(true);
}

void TUIOrderHandler::TitleSettingClick() {
    Guard([this] {
        // Only an accepted dialog counts: positions are recomputed before saving, then the columns
        // are rebuilt.
        if (TUIOrderHandlerTitleSetting::ShowCustomModal(titles_, this) != QDialog::Accepted) return;
        ComputeOrderTitlePositions(titles_);
        SaveOrderTitleInfoList(titles_);
        RebuildColumns();
    });
}

// --- the actions ----------------------------------------------------------------------

const TCanOrderHandlerRecord& TUIOrderHandler::Permissions(const TodrHOrderInfoRecord& order) {
    // Permissions are cached in permissions_ by product code and asked from the ticket core on a
    // miss; the cache is cleared when the context changes.
    return permissions_.Get(order.ProductCode, AskSaleTicketCore);
}

// Folds many signals of one event cycle into a single UpdateActions on the next turn of the event
// loop; the flag is cleared before the update runs.
void TUIOrderHandler::ScheduleUpdate() {
    if (updateScheduled_) return;
    updateScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        updateScheduled_ = false;
        UpdateActions();
    });
}

void TUIOrderHandler::UpdateActions() {
    TodrHOrderInfoRecord* o = Selected();
    // A default-constructed record is used when nothing is selected or when reading the
    // permissions throws.
    TCanOrderHandlerRecord allowed;
    if (o) {
        try {
            allowed = Permissions(*o);
        } catch (const std::exception&) {
            // Asked again at the next update; until then nothing is allowed.
        }
    }
    using platform::SetEnabledWithNeed;
    SetEnabledWithNeed(actOrderTakeTicket, CanTakeOrder(o, allowed), TakeOrderNeed(o, allowed));
    SetEnabledWithNeed(actCancelOrder, CanCancelOrder(o, allowed), CancelOrderNeed(o, allowed));
    // A taken order's seats tell whether a print is missing: read once per order.
    if (o && o->OrderStatus.Code == "A" && allowed.CanHandle && !o->SeatsLoaded()) {
        try {
            o->GetSeats();
        } catch (const std::exception&) {
            // Read again at the next update.
        }
    }
    SetEnabledWithNeed(actReconcilePrint, CanReconcileOrder(o, allowed),
                       o ? "只有已提票且有座位未打印的订单可以纠错打印" : kNeedSelectedOrder);
    const TQORContext& ctx = _odrHContext();
    const bool mayEditOthers = privileges_.CanEditOtherUserOrdersInfo();
    SetEnabledWithNeed(actEditCustomer,
                       CanEditOrderCustomer(o, mayEditOthers, ctx.LoginUserCode(), ctx.ContextEx().GetLoginSubOwnerCode()),
                       EditOrderCustomerNeed(o, mayEditOthers));
    SetEnabledWithNeed(actPrintShippingList, o != nullptr, kNeedSelectedOrder);
    // Export needs listed rows and the export privilege; the hint names the missing privilege
    // first, else asks for a search.
    SetEnabledWithNeed(actExportExcel, results_.Count() > 0 && privileges_.CanToExcel(),
                       !privileges_.CanToExcel() ? "您没有导出Excel的权限" : "请先查询出要导出的订单");
    SetEnabledWithNeed(actPrintStatement, o != nullptr, kNeedSelectedOrder);
    SetEnabledWithNeed(actGetSeatInfo, CanLoadOrderSeats(o), LoadOrderSeatsNeed(o));
    SetEnabledWithNeed(btnResetProduct, !edProductNames->text().isEmpty(), "还没有选择演出");
    // On the detailed tab search is always enabled; on the precise tab it needs an order code or a
    // password.
    SetEnabledWithNeed(actSearchOrder, !PreciseTab() || !edOrderCode->text().isEmpty() || !edOrderPassword->text().isEmpty(),
                       "请输入订单编号或订单密码");
}

// Runs a step and shows any std::exception's message as an error; exceptions of other types pass
// on to the caller.
template <class F>
void TUIOrderHandler::Guard(F&& run) {
    try {
        run();
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
    }
}

void TUIOrderHandler::TakeTicketClick() {
    Guard([this] {
        platform::TBusyCursor busy;
        TodrHOrderInfoRecord* order = Selected();
        if (!order) return;
        // The several-orders dialog is used only when GetSysInfo answers "Y", the precise tab is
        // current and that search kept more than one order; success clears the whole list because
        // several orders may have been taken.
        if (odrHOrderInfoDataProvider().GetSysInfo() == "Y" && PreciseTab() && preciseResults_.Count() > 1) {
            if (OrderHandlerDialogs().TakeOrders(this, *order, preciseResults_, seatTotal_, moneyTotal_,
                                                 memberConnectMode_))
                ClearResults();
        } else if (OrderHandlerDialogs().TakeOrder(this, *order, memberConnectMode_)) {
            // A single order that was taken leaves the list.
            RemoveOrder(order);
        } else {
            // Not taken: perhaps because another till changed the order meanwhile.
            ReadOrderAgain(order);
        }
    });
}

void TUIOrderHandler::CancelOrderClick() {
    Guard([this] {
        TodrHOrderInfoRecord* order = Selected();
        if (!order) return;
        // Nothing happens unless the user confirms with yes.
        if (platform::ShowConfirmMessage(kCancelOrderConfirm, platform::kCaptionConfirm) != platform::IDYES) return;
        auto core = _SaleTicketCoreIntf();
        // Without a ticket core the cancel is dropped silently.
        if (!core) return;
        // A result of 0 removes the order; any other result is shown as the core's message and the
        // order is reread, so its row shows its current state.
        const int result = core->CancelForeBook(_odrHContext().AsString(), order->OrderCode);
        if (result == 0) {
            RemoveOrder(order);
            return;
        }
        platform::ShowErrorMessage(_ResultSaleTicketCoreMsg(result), platform::kCaptionError);
        ReadOrderAgain(order);
    });
}

void TUIOrderHandler::SettingClick() {
    Guard([this] {
        TUIOrderHandlerSetting dialog(this);
        // After an accepted settings dialog the create-time range is set again from the saved
        // period.
        if (dialog.exec() == QDialog::Accepted) PresetCreateTime();
    });
}

void TUIOrderHandler::SearchProductClick() {
    Guard([this] {
        std::optional<TOrderProductChoice> choice = OrderHandlerDialogs().SearchProducts(this);
        if (!choice) return;
        // The codes go to GatherFields and the names to the read-only field; a cancelled dialog
        // keeps the previous choice.
        productCodes_ = choice->Codes;
        edProductNames->setText(Q(choice->Names));
    });
}

void TUIOrderHandler::ResetProductClick() {
    productCodes_.clear();
    edProductNames->clear();
}

// The card dialog is made with the form as parent and deleted right after its number is copied
// into the card field.
void TUIOrderHandler::ReadCardClick() {
    // The dialog reads the card without being shown.
    auto* card = new Tswpcard(this);
    card->Button4Click();
    edMemberCardNo->setText(Q(card->CardNo));
    delete card;
}

void TUIOrderHandler::GetSeatInfoClick() {
    Guard([this] {
        // Loads the selected order's seats; a failure shows through Guard.
        if (TodrHOrderInfoRecord* order = Selected()) order->GetSeats();
    });
}

// --- the package ----------------------------------------------------------------------

namespace {

// Made on first use with the default screens and kept for the life of the program.
std::shared_ptr<IOrderHandlerDialogs>& InstalledDialogs() {
    static std::shared_ptr<IOrderHandlerDialogs> dialogs = NewOrderHandlerScreens();
    return dialogs;
}

// The form made last; guarded, so a form freed by anyone reads as none.
QPointer<TUIOrderHandler>& MadeForm() {
    // A QPointer, so a destroyed form reads as null instead of a dangling pointer.
    static QPointer<TUIOrderHandler> form;
    return form;
}

}  // namespace

platform::TQORForm* NewOrderHandlerForm() {
    auto* form = new TUIOrderHandler;
    // Each new form replaces the one remembered before.
    MadeForm() = form;
    return form;
}

void SetOrderHandlerDialogs(std::shared_ptr<IOrderHandlerDialogs> dialogs) {
    // Passing null installs the default screens again, so OrderHandlerDialogs always has an object
    // to dereference.
    InstalledDialogs() = dialogs ? std::move(dialogs) : NewOrderHandlerScreens();
}

// The reference stays valid until SetOrderHandlerDialogs replaces the installed object.
IOrderHandlerDialogs& OrderHandlerDialogs() { return *InstalledDialogs(); }

// Null when no form has been made yet or the last one made was destroyed.
TUIOrderHandler* UIOrderHandlerForm() { return MadeForm().data(); }

}  // namespace qor
