/*
 * Adapts a TVirtualStringTree to Qt's model/view. The model hands out indexes whose internal
 * pointer is the TVirtualNode and asks the tree for each cell's text. It turns the tree's observer
 * callbacks either into a model reset (TreeChanging, then TreeChanged) or into signals. The view
 * answers those signals by copying header, selection mode, expansion, focus and selection from the
 * tree, and it writes the user's current row, selection and expand/collapse back into the tree.
 * The syncing_ and selecting_ flags stop each direction from echoing the other.
 */
#include "VirtualStringTreeView.h"

#include <QHeaderView>

namespace qor::platform {

TVirtualStringTreeModel::TVirtualStringTreeModel(TVirtualStringTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree) {
    tree_.AddObserver(this);
}

// Unregistering keeps the tree from calling back into a destroyed model.
TVirtualStringTreeModel::~TVirtualStringTreeModel() { tree_.RemoveObserver(this); }

TVirtualNode* TVirtualStringTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TVirtualNode*>(index.internalPointer()) : nullptr;
}

// The row is the node's own Index, so it must equal the row that index() gives the node under its
// parent; otherwise the view would see two positions for one node.
QModelIndex TVirtualStringTreeModel::IndexOf(TVirtualNode* node, int column) const {
    return node ? createIndex(node->Index(), column, node) : QModelIndex();
}

QModelIndex TVirtualStringTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= columnCount()) return {};
    TVirtualNode* owner = NodeOf(parent);
    // Top-level rows come from the tree's root list; a row with no node gives an invalid index.
    TVirtualNode* node = owner ? owner->Child(row) : tree_.RootNode(row);
    return node ? createIndex(row, column, node) : QModelIndex();
}

QModelIndex TVirtualStringTreeModel::parent(const QModelIndex& child) const {
    TVirtualNode* node = NodeOf(child);
    // A node whose Parent is null maps to the invalid index, which is Qt's top level; a parent
    // index is always column 0.
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TVirtualStringTreeModel::rowCount(const QModelIndex& parent) const {
    // Between beginResetModel and endResetModel the tree may be half-changed, so the model reports
    // no rows at any level.
    if (resetting_) return 0;
    if (!parent.isValid()) return tree_.RootNodeCount();
    if (parent.column() != 0) return 0;
    return NodeOf(parent)->ChildCount();
}

int TVirtualStringTreeModel::columnCount(const QModelIndex&) const {
    // A tree without header columns still shows its nodes in one column.
    return std::max<int>(1, static_cast<int>(tree_.HeaderColumns().size()));
}

QVariant TVirtualStringTreeModel::data(const QModelIndex& index, int role) const {
    TVirtualNode* node = NodeOf(index);
    if (!node || role != Qt::DisplayRole) return {};
    // With no header columns, the text is asked for with column -1.
    return QString::fromStdString(tree_.GetText(node, tree_.HeaderColumns().empty() ? -1 : index.column()));
}

QVariant TVirtualStringTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const auto& columns = tree_.HeaderColumns();
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns.size())) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(columns[static_cast<std::size_t>(section)].Text);
    return {};
}

void TVirtualStringTreeModel::TreeChanging(TVirtualStringTree&) {
    beginResetModel();
    resetting_ = true;
}

void TVirtualStringTreeModel::TreeChanged(TVirtualStringTree&) {
    resetting_ = false;
    endResetModel();
    emit treeChanged();
}

void TVirtualStringTreeModel::FocusChanged(TVirtualStringTree&, TVirtualNode* node) { emit focusChanged(IndexOf(node)); }

void TVirtualStringTreeModel::SelectionChanged(TVirtualStringTree&) { emit selectionChanged(); }

void TVirtualStringTreeModel::ExpandedChanged(TVirtualStringTree&, TVirtualNode* node) {
    emit expandedChanged(IndexOf(node), TVirtualStringTree::Expanded(node));
}

TVirtualStringTreeView::TVirtualStringTreeView(TVirtualStringTree& tree, QWidget* parent)
    : QTreeView(parent), model_(new TVirtualStringTreeModel(tree, this)) {
    setModel(model_);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A reset drops the view's state, so it is reapplied in this order. The mode comes before the
    // selection so that a multi-selection can be shown. The focus comes before the selection
    // because in single mode ShowFocus selects the current row, which ShowSelection then replaces
    // with the tree's set.
    connect(model_, &TVirtualStringTreeModel::treeChanged, this, [this] {
        ApplyHeader();
        ApplyMode();
        ShowExpansion();
        ShowFocus(model_->IndexOf(model_->Tree().FocusedNode()));
        ShowSelection();
    });
    connect(model_, &TVirtualStringTreeModel::focusChanged, this, [this](const QModelIndex& i) { ShowFocus(i); });
    connect(model_, &TVirtualStringTreeModel::selectionChanged, this, [this] { ShowSelection(); });
    connect(model_, &TVirtualStringTreeModel::expandedChanged, this,
            [this](const QModelIndex& i, bool expanded) { setExpanded(i, expanded); });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) { model_->Tree().SetExpanded(model_->NodeOf(i), true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) { model_->Tree().SetExpanded(model_->NodeOf(i), false); });
    // syncing_ keeps a focus change that came from the tree (shown by ShowFocus) from being
    // written back as if the user had moved.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (syncing_) return;
        syncing_ = true;
        model_->Tree().SetFocusedNode(model_->NodeOf(current));
        syncing_ = false;
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { TakeSelection(); });
    ApplyHeader();
    ApplyMode();
}

void TVirtualStringTreeView::ApplyMode() {
    setSelectionMode(model_->Tree().MultiSelect() ? QAbstractItemView::ExtendedSelection
                                                  : QAbstractItemView::SingleSelection);
}

void TVirtualStringTreeView::ShowExpansion() {
    TVirtualStringTree& tree = model_->Tree();
    // Only expands: a model reset leaves every row collapsed, so collapsed nodes need nothing.
    for (TVirtualNode* n = tree.GetFirst(); n; n = tree.GetNext(n))
        if (TVirtualStringTree::Expanded(n)) setExpanded(model_->IndexOf(n), true);
}

void TVirtualStringTreeView::ShowSelection() {
    if (selecting_) return;
    selecting_ = true;
    QItemSelection selection;
    for (TVirtualNode* n : model_->Tree().GetSelectedNodes()) {
        const QModelIndex i = model_->IndexOf(n);
        selection.select(i, i);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selecting_ = false;
}

void TVirtualStringTreeView::TakeSelection() {
    if (selecting_) return;
    selecting_ = true;
    std::vector<TVirtualNode*> nodes;
    // selectedRows gives one column-0 index per fully selected row, so each node is passed once.
    for (const QModelIndex& i : selectionModel()->selectedRows()) nodes.push_back(model_->NodeOf(i));
    model_->Tree().SetSelectedNodes(nodes);
    selecting_ = false;
}

void TVirtualStringTreeView::ApplyHeader() {
    const auto& columns = model_->Tree().HeaderColumns();
    header()->setVisible(model_->Tree().HeaderVisible());
    for (std::size_t i = 0; i < columns.size(); ++i) setColumnWidth(static_cast<int>(i), columns[i].Width);
}

void TVirtualStringTreeView::ShowFocus(const QModelIndex& current) {
    if (syncing_) return;
    syncing_ = true;
    // With several nodes selected the focus moves without touching the selection.
    if (current.isValid())
        selectionModel()->setCurrentIndex(current, model_->Tree().MultiSelect()
                                                       ? QItemSelectionModel::NoUpdate
                                                       : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selectionModel()->clear();
    syncing_ = false;
}

}  // namespace qor::platform
