/*
 * A performance search dialog: the top rows hold the conditions, and the results appear as a
 * checkable list. On first show it loads the product classes and venues from odrHDataProvider and
 * runs a search. The list widget is the only store of results. Items() rebuilds each TProductItem
 * from the row texts, the check mark and the hidden values stored under kItemRole. Sorting, the OK
 * button's state and GetSelectedProducts all work from that rebuilt vector, so a re-sort never
 * loses a check mark.
 */
#include "UIOrderHandlerSearchProduct.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Clock.h"
#include "FormatUtils.h"
#include "OrderHandlerCommon.h"
#include "StringUtils.h"
#include "ValueConvert.h"

namespace qor {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Only the date part is kept, so any time of day in the window is dropped from the editors.
QDate ToQDate(DateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    return QDate(p.year, p.month, p.day);
}

// The result carries no time of day, because EncodeDate takes only year, month and day.
DateTime FromQDate(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

// This role holds two hidden values: the product code in column 0 and HappenTime's raw days value
// in column 2. Column 2 shows only minutes, so without the stored value a re-sort would lose the
// seconds and the code.
constexpr int kItemRole = Qt::UserRole + 1;

}  // namespace

TUIOrderHandlerSearchProduct::TUIOrderHandlerSearchProduct(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("订单处理-演出查询"));
    dtFrom = new QDateEdit;
    dtTo = new QDateEdit;
    for (QDateEdit* d : {dtFrom, dtTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    cbClass = new QComboBox;
    cbPlace = new QComboBox;
    cbPlace->setEditable(true);
    // With NoInsert, typed text is never added as an item. A venue name that is only partly typed
    // therefore matches no item in Search, and no venue is sent.
    cbPlace->setInsertPolicy(QComboBox::NoInsert);
    cbPlace->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // MatchContains pops up every venue whose name contains the typed text anywhere, not only at
    // the start.
    cbPlace->completer()->setFilterMode(Qt::MatchContains);
    edName = new QLineEdit;
    btnSearch = new QPushButton(QStringLiteral("查询"));
    // Enter runs the search; every other button below turns autoDefault off, so Enter never
    // confirms the dialog.
    btnSearch->setDefault(true);
    btnSearch->setAutoDefault(true);

    auto* conditions = new QGridLayout;
    conditions->addWidget(new QLabel(QStringLiteral("上演时间：")), 0, 0);
    auto* window = new QHBoxLayout;
    window->addWidget(dtFrom);
    window->addWidget(new QLabel(QStringLiteral("至")));
    window->addWidget(dtTo);
    conditions->addLayout(window, 0, 1);
    conditions->addWidget(new QLabel(QStringLiteral("演出类别：")), 0, 2);
    conditions->addWidget(cbClass, 0, 3);
    conditions->addWidget(new QLabel(QStringLiteral("上演剧场：")), 1, 0);
    conditions->addWidget(cbPlace, 1, 1);
    conditions->addWidget(new QLabel(QStringLiteral("演出名称：")), 1, 2);
    conditions->addWidget(edName, 1, 3);
    conditions->addWidget(btnSearch, 1, 4);

    lvProducts = new QTreeWidget;
    lvProducts->setRootIsDecorated(false);
    lvProducts->setHeaderLabels(
        {QStringLiteral("选择"), QStringLiteral("演出名称"), QStringLiteral("上演时间"), QStringLiteral("上演剧场")});
    // Header clicks drive HeaderClicked's own sort. The indicator stays hidden because the list
    // itself never sorts.
    lvProducts->header()->setSectionsClickable(true);
    lvProducts->header()->setSortIndicatorShown(false);
    lvProducts->setColumnWidth(0, 50);
    lvProducts->setColumnWidth(1, 300);
    lvProducts->setColumnWidth(2, 140);
    connect(lvProducts->header(), &QHeaderView::sectionClicked, this, &TUIOrderHandlerSearchProduct::HeaderClicked);
    // itemChanged fires for each check toggle, so the OK button follows the checks as the user
    // clicks them.
    connect(lvProducts, &QTreeWidget::itemChanged, this, [this] { UpdateOK(); });

    btnAll = new QPushButton(QStringLiteral("全选"));
    btnNone = new QPushButton(QStringLiteral("全不选"));
    btnReset = new QPushButton(QStringLiteral("重置"));
    btnOK = new QPushButton(QStringLiteral("确定(&O)"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"));
    for (QPushButton* b : {btnAll, btnNone, btnReset, btnOK, btnCancel}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAll);
    buttons->addWidget(btnNone);
    buttons->addWidget(btnReset);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(conditions);
    layout->addWidget(lvProducts, 1);
    layout->addLayout(buttons);
    resize(820, 520);

    connect(btnSearch, &QPushButton::clicked, this, &TUIOrderHandlerSearchProduct::Search);
    connect(btnAll, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
    connect(btnNone, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
    connect(btnReset, &QPushButton::clicked, this, &TUIOrderHandlerSearchProduct::Reset);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The list is still empty here, so OK starts disabled.
    UpdateOK();
}

TUIOrderHandlerSearchProduct::~TUIOrderHandlerSearchProduct() = default;

// The exec() result is mapped to 1 for OK and 0 for anything else, including closing the window.
int TUIOrderHandlerSearchProduct::ShowCustomModal() { return exec() == QDialog::Accepted ? 1 : 0; }

void TUIOrderHandlerSearchProduct::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The loading below runs only on the first show. Later shows keep the user's conditions and
    // results.
    if (shown_) return;
    shown_ = true;
    SetWindow(DefaultProductSearchWindow(Now()));
    classes_ = odrHDataProvider().GetProductClass();
    cbClass->clear();
    for (const TProductClassItem& c : classes_) cbClass->addItem(Q(c.Name));
    // Search sends no class code for index 0, so the first entry of GetProductClass acts as no
    // class filter.
    cbClass->setCurrentIndex(0);
    places_ = odrHDataProvider().GetPlaceDataSource();
    cbPlace->clear();
    // The empty first entry means "any venue". findText on empty text finds index 0, which Search
    // skips.
    cbPlace->addItem(QString());
    const platform::TField& code = places_->FieldByName("PLACECODE");
    const platform::TField& name = places_->FieldByName("CNAME");
    // Records are numbered from 1 to RecordCount. Each item shows CNAME and carries PLACECODE as
    // its data.
    for (int r = 1; r <= places_->RecordCount(); ++r)
        cbPlace->addItem(Q(platform::VariantToText(places_->ValueAt(r, name))),
                         Q(platform::VariantToText(places_->ValueAt(r, code))));
    cbPlace->setCurrentIndex(0);
    Search();
}

void TUIOrderHandlerSearchProduct::SetWindow(const TProductSearchWindow& window) {
    dtFrom->setDate(ToQDate(window.From));
    dtTo->setDate(ToQDate(window.To));
}

void TUIOrderHandlerSearchProduct::Search() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on every exit from Search, including an exception from
    // the provider.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The venue: the item whose name the edit shows, none when it matches none.
    std::string place;
    // MatchFixedString compares the whole text without regard to case. A venue name typed in other
    // letter case still finds its item; a fragment finds none.
    const int placeIndex = cbPlace->findText(cbPlace->currentText(), Qt::MatchFixedString);
    if (placeIndex > 0) place = cbPlace->itemData(placeIndex).toString().toStdString();
    const int classIndex = cbClass->currentIndex();
    // An index outside classes_ (such as -1 for an empty combo) sends no class.
    const std::string productClass = classIndex > 0 && classIndex < int(classes_.size())
                                         ? classes_[std::size_t(classIndex)].Code
                                         : std::string();
    // ProductSearchDays cuts both ends to whole days before they are sent.
    const TProductSearchWindow days = ProductSearchDays({FromQDate(dtFrom->date()), FromQDate(dtTo->date())});
    odrHDataProvider().SearchProduct(place, productClass, days.From, days.To, Trim(edName->text().toStdString()));
    // New results arrive in the provider's order, so the sort state starts over and the next
    // header click begins from its first step.
    sort_ = {};
    // ProductDataSet is read after SearchProduct, which fills it; reversing the two would show the
    // previous results.
    Fill(ProductItemsFrom(odrHDataProvider().ProductDataSet()));
}

// Only the conditions are reset. The list stays and no search runs until the user asks.
void TUIOrderHandlerSearchProduct::Reset() {
    SetWindow(DefaultProductSearchWindow(Now()));
    cbClass->setCurrentIndex(0);
    cbPlace->setCurrentIndex(0);
    // setCurrentIndex(0) changes nothing when index 0 is already current, so typed text would stay
    // without this.
    cbPlace->setEditText(QString());
    edName->clear();
}

void TUIOrderHandlerSearchProduct::Fill(const std::vector<TProductItem>& items) {
    // Blocking signals stops each new row's setCheckState from calling UpdateOK on a half-filled
    // list. UpdateOK then runs once at the end.
    const QSignalBlocker block(lvProducts);
    lvProducts->clear();
    for (const TProductItem& item : items) {
        auto* row = new QTreeWidgetItem(lvProducts);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, item.Checked ? Qt::Checked : Qt::Unchecked);
        row->setText(1, Q(item.ProductName));
        row->setText(2, Q(FormatDateTime("yyyy-mm-dd hh:nn", item.HappenTime)));
        row->setText(3, Q(item.PlaceName));
        row->setData(0, kItemRole, Q(item.ProductCode));
        row->setData(2, kItemRole, item.HappenTime.days);
    }
    UpdateOK();
}

std::vector<TProductItem> TUIOrderHandlerSearchProduct::Items() const {
    std::vector<TProductItem> items;
    for (int i = 0; i < lvProducts->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvProducts->topLevelItem(i);
        TProductItem item;
        item.ProductCode = row->data(0, kItemRole).toString().toStdString();
        item.ProductName = row->text(1).toStdString();
        item.PlaceName = row->text(3).toStdString();
        // The full time comes back from the stored days value, not from the minute-only text in
        // column 2.
        item.HappenTime = DateTime{row->data(2, kItemRole).toDouble()};
        item.Checked = row->checkState(0) == Qt::Checked;
        items.push_back(std::move(item));
    }
    return items;
}

void TUIOrderHandlerSearchProduct::SetAllChecked(bool checked) {
    for (int i = 0; i < lvProducts->topLevelItemCount(); ++i)
        lvProducts->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    UpdateOK();
}

void TUIOrderHandlerSearchProduct::HeaderClicked(int column) {
    // The rows are read back with their check marks, sorted and refilled. With the None key the
    // current order stays, so clearing the sort does not restore the search's original order.
    sort_ = NextProductSort(sort_, column);
    std::vector<TProductItem> items = Items();
    SortProducts(items, sort_);
    Fill(items);
}

void TUIOrderHandlerSearchProduct::UpdateOK() { btnOK->setEnabled(CanConfirmProducts(Items())); }

// The codes and names of the checked rows, in the order the list shows them.
TSelectedProducts TUIOrderHandlerSearchProduct::GetSelectedProducts() const { return SelectedProducts(Items()); }

}  // namespace qor
