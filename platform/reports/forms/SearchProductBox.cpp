/*
 * A widget that lists performances with tick boxes and up to four filter combos. `ShowSearchData`
 * fills the list and stores each row's four filter codes on its first-column item under the user
 * roles. It also refills each combo with the distinct codes seen. Any combo change calls
 * `ApplyFilters`, which hides rows whose stored code differs from that combo's selected code.
 * `TickShown` and `SelectedProductCodes` only look at rows left visible.
 */
#include "SearchProductBox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "FormatUtils.h"
#include "ReportConditions.h"
#include "ValueConvert.h"

namespace qor::reports {

namespace {
// Columns of the list; the filter values ride on the first column's item.
enum { kColCode, kColName, kColPlace, kColTime };
// Item data roles on the code column that hold the codes `ApplyFilters` compares against.
constexpr int kPlaceRole = Qt::UserRole, kPropertyRole = Qt::UserRole + 1, kEntrepreneurRole = Qt::UserRole + 2,
              kSaleClassRole = Qt::UserRole + 3;
// Item 0 of every combo, with empty data; `ApplyFilters` treats empty data as no condition.
const QString kAny = QStringLiteral("(全部)");
}  // namespace

// All four combos are always created, and the ones not asked for are hidden. A hidden combo stays
// on the all item and never filters, so `ApplyFilters` can treat all four alike.
TSearchProductBox::TSearchProductBox(TFilters filters, QWidget* parent) : QWidget(parent) {
    setObjectName("SearchProductBox");
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto combo = [&](const QString& caption, bool shown, const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->addItem(kAny, QString());
        c->setMinimumWidth(110);
        if (shown) {
            bar->addWidget(new QLabel(caption, this));
            bar->addWidget(c);
        } else {
            c->hide();
        }
        // Any selection change re-runs the filter over the whole list.
        connect(c, &QComboBox::currentIndexChanged, this, [this] { ApplyFilters(); });
        return c;
    };
    place_ = combo(QStringLiteral("剧院"), filters.place, "PlaceFilter");
    property_ = combo(QStringLiteral("演出性质"), filters.productProperty, "ProductPropertyFilter");
    entrepreneur_ = combo(QStringLiteral("主办性质"), filters.entrepreneurProperty, "EntrepreneurPropertyFilter");
    saleClass_ = combo(QStringLiteral("销售类别"), filters.saleClass, "SaleClassFilter");
    bar->addStretch();
    all_ = new QPushButton(QStringLiteral("全选"), this);
    none_ = new QPushButton(QStringLiteral("全不选"), this);
    bar->addWidget(all_);
    bar->addWidget(none_);
    outer->addLayout(bar);

    list_ = new QTreeWidget(this);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels(
        {QStringLiteral("演出编号"), QStringLiteral("演出名称"), QStringLiteral("剧院"), QStringLiteral("演出时间")});
    list_->header()->resizeSection(kColCode, 90);
    list_->header()->resizeSection(kColName, 220);
    list_->header()->resizeSection(kColPlace, 140);
    outer->addWidget(list_);

    // Both buttons change only rows the filters currently show.
    connect(all_, &QPushButton::clicked, this, [this] { TickShown(true); });
    connect(none_, &QPushButton::clicked, this, [this] { TickShown(false); });
}

void TSearchProductBox::ShowSearchData(const std::string& context, const std::string& nodeCode) {
    const platform::DataPacket rows = ReadProducts(context, nodeCode);
    // A field the packet lacks reads as an empty string rather than an error.
    auto at = [&](const platform::PacketRow& r, const char* name) {
        const int i = rows.FieldIndex(name);
        return i < 0 ? QString() : QString::fromStdString(platform::VariantToText(r.values[i]));
    };
    list_->clear();
    // Removes every item but the all item. Signals are blocked so each removal does not trigger a
    // filter pass over a half-built list.
    for (QComboBox* c : {place_, property_, entrepreneur_, saleClass_}) {
        QSignalBlocker block(c);
        while (c->count() > 1) c->removeItem(1);
    }
    // Adds a code once, checked with `findData`, and skips empty codes. Venues show the name with
    // the code as data, while the other three filters show the code itself.
    auto offer = [](QComboBox* c, const QString& value, const QString& caption) {
        if (!value.isEmpty() && c->findData(value) < 0) c->addItem(caption, value);
    };
    for (const platform::PacketRow& r : rows.rows) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(kColCode, at(r, "PRODUCTCODE"));
        item->setText(kColName, at(r, "CNAME"));
        item->setText(kColPlace, at(r, "PLACENAME"));
        QString time = at(r, "HAPPENTIME");
        // A time that parses is shown in the short date-time form; otherwise the raw text is kept.
        if (auto t = TryStrToDateTime(time.toStdString()))
            time = QString::fromStdString(FormatDateTime("yyyy-mm-dd hh:nn", *t));
        item->setText(kColTime, time);
        item->setData(kColCode, kPlaceRole, at(r, "PLACECODE"));
        item->setData(kColCode, kPropertyRole, at(r, "PRODUCTPROPERTYCODE"));
        item->setData(kColCode, kEntrepreneurRole, at(r, "ENTREPRENEURPROPERTYCODE"));
        item->setData(kColCode, kSaleClassRole, at(r, "PRODUCTSALECLASSCODE"));
        // Every refill starts all rows unticked, since the list was cleared above.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(kColCode, Qt::Unchecked);
        {
            // Blocking here stops combo signals while items are added, so filtering happens once,
            // at the end.
            QSignalBlocker b1(place_), b2(property_), b3(entrepreneur_), b4(saleClass_);
            offer(place_, at(r, "PLACECODE"), at(r, "PLACENAME"));
            offer(property_, at(r, "PRODUCTPROPERTYCODE"), at(r, "PRODUCTPROPERTYCODE"));
            offer(entrepreneur_, at(r, "ENTREPRENEURPROPERTYCODE"), at(r, "ENTREPRENEURPROPERTYCODE"));
            offer(saleClass_, at(r, "PRODUCTSALECLASSCODE"), at(r, "PRODUCTSALECLASSCODE"));
        }
    }
    // One pass so the new rows respect whatever the combos now show (the all item after the
    // refill).
    ApplyFilters();
}

// Conditions are combined: a row shows only if it matches every combo with a non-empty selection.
// Example: venue set to code P1 and the rest on the all item shows only rows whose venue role is
// P1.
void TSearchProductBox::ApplyFilters() {
    const std::pair<QComboBox*, int> filters[] = {{place_, kPlaceRole},
                                                  {property_, kPropertyRole},
                                                  {entrepreneur_, kEntrepreneurRole},
                                                  {saleClass_, kSaleClassRole}};
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        bool shown = true;
        for (const auto& [combo, role] : filters) {
            const QString want = combo->currentData().toString();
            if (!want.isEmpty() && item->data(kColCode, role).toString() != want) shown = false;
        }
        item->setHidden(!shown);
    }
}

void TSearchProductBox::TickShown(bool tick) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (!item->isHidden()) item->setCheckState(kColCode, tick ? Qt::Checked : Qt::Unchecked);
    }
}

// A row ticked and then hidden by a filter stays ticked but is not returned until it shows again.
std::vector<std::string> TSearchProductBox::SelectedProductCodes() const {
    std::vector<std::string> out;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (!list_->topLevelItem(i)->isHidden() && list_->topLevelItem(i)->checkState(kColCode) == Qt::Checked)
            out.push_back(list_->topLevelItem(i)->text(kColCode).toStdString());
    return out;
}

}  // namespace qor::reports
