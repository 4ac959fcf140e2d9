/*
 * Shows the sale-point groups as a checkable tree and walks the ticked items. Each item keeps its
 * group code and name under two data roles of column 0, which GetGroupCode, GetGroupCName and
 * FindGroup read back. Ticks spread downward through an itemChanged handler. GetFirstSelected and
 * GetNextSelected visit ticked items in the iterator's pre-order, so a ticked parent comes before
 * its ticked children.
 */
#include "QORVTGroup.h"

#include <QHeaderView>
#include <QSignalBlocker>

#include <functional>

#include "ReportConditions.h"

namespace qor::reports {

namespace {
// Data roles holding the group's code and name beside the caption shown in column 0.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

void AddNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<TGroupNode>& nodes) {
    for (const TGroupNode& n : nodes) {
        // Roots go straight into the tree and others under their parent; the recursion builds
        // every level with all boxes unticked.
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, QString::fromStdString(n.caption));
        item->setData(0, kCodeRole, QString::fromStdString(n.code));
        item->setData(0, kNameRole, QString::fromStdString(n.name));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        AddNodes(item, tree, n.children);
    }
}
}  // namespace

TQORVTGroup::TQORVTGroup(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("QORVTGroup");
    setHeaderLabel(QStringLiteral("销售点"));
    header()->setStretchLastSection(true);
    // A tick goes down to the groups under it, never up: a group's own
    // sales count only when the group itself is ticked.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column != 0) return;
        const Qt::CheckState state = item->checkState(0);
        // Signals are blocked while the children change, so the handler does not re-enter for each
        // child it ticks.
        QSignalBlocker block(this);
        std::function<void(QTreeWidgetItem*)> down = [&](QTreeWidgetItem* node) {
            for (int i = 0; i < node->childCount(); ++i) {
                node->child(i)->setCheckState(0, state);
                down(node->child(i));
            }
        };
        down(item);
        viewport()->update();
    });
}

void TQORVTGroup::ShowGroups(const std::string& context, const std::string& nodeCode) {
    // Rebuilding the tree clears every tick the operator had set.
    SetGroups(BuildGroupTree(ReadGroups(context, nodeCode), options_));
}

void TQORVTGroup::SetGroups(const std::vector<TGroupNode>& roots) {
    clear();
    AddNodes(nullptr, this, roots);
    expandAll();
}

QTreeWidgetItem* TQORVTGroup::NextTicked(QTreeWidgetItem* from, bool includeFrom) {
    QTreeWidgetItemIterator it(from);
    // Excluding the start steps past it, so the walk from a found item goes on with the next item
    // in tree order, its own children first.
    if (!includeFrom && *it) ++it;
    for (; *it; ++it)
        if ((*it)->checkState(0) == Qt::Checked) return *it;
    return nullptr;
}

QTreeWidgetItem* TQORVTGroup::GetFirstSelected() {
    return topLevelItemCount() ? NextTicked(topLevelItem(0), true) : nullptr;
}

QTreeWidgetItem* TQORVTGroup::GetNextSelected(QTreeWidgetItem* after) {
    return after ? NextTicked(after, false) : nullptr;
}

std::string TQORVTGroup::GetGroupCode(const QTreeWidgetItem* node) {
    // A null item gives an empty code instead of failing.
    return node ? node->data(0, kCodeRole).toString().toStdString() : std::string();
}

std::string TQORVTGroup::GetGroupCName(const QTreeWidgetItem* node) {
    return node ? node->data(0, kNameRole).toString().toStdString() : std::string();
}

QTreeWidgetItem* TQORVTGroup::FindGroup(const std::string& code) const {
    // The first item in tree order with the code wins; the cast is needed because the iterator
    // takes a non-const tree.
    for (QTreeWidgetItemIterator it(const_cast<TQORVTGroup*>(this)); *it; ++it)
        if (GetGroupCode(*it) == code) return *it;
    return nullptr;
}

}  // namespace qor::reports
