#pragma once
// The Qt face of a TVirtualStringTree: an item model that asks the tree's
// text event for every cell it shows, and a tree view that takes the
// header's captions, widths and visibility from the tree and keeps the
// tree's focused node, selected nodes and expanded nodes in step with its
// current row, selected rows and expanded rows, both ways. The tree must
// outlive both.

#include <QAbstractItemModel>
#include <QTreeView>

#include "VirtualStringTree.h"

namespace qor::platform {

class TVirtualStringTreeModel : public QAbstractItemModel, private IVirtualTreeObserver {
    Q_OBJECT

public:
    explicit TVirtualStringTreeModel(TVirtualStringTree& tree, QObject* parent = nullptr);
    ~TVirtualStringTreeModel() override;

    TVirtualStringTree& Tree() const { return tree_; }
    TVirtualNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(TVirtualNode* node, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // After the tree's nodes or header changed (the model has been reset).
    void treeChanged();
    void focusChanged(const QModelIndex& current);
    void selectionChanged();
    void expandedChanged(const QModelIndex& index, bool expanded);

private:
    void TreeChanging(TVirtualStringTree&) override;
    void TreeChanged(TVirtualStringTree&) override;
    void FocusChanged(TVirtualStringTree&, TVirtualNode* node) override;
    void SelectionChanged(TVirtualStringTree&) override;
    void ExpandedChanged(TVirtualStringTree&, TVirtualNode* node) override;

    TVirtualStringTree& tree_;
    bool resetting_ = false;
};

class TVirtualStringTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit TVirtualStringTreeView(TVirtualStringTree& tree, QWidget* parent = nullptr);

    TVirtualStringTreeModel& Model() const { return *model_; }

private:
    void ApplyHeader();
    void ApplyMode();
    void ShowFocus(const QModelIndex& current);
    void ShowSelection();
    void ShowExpansion();
    void TakeSelection();

    TVirtualStringTreeModel* model_;
    bool syncing_ = false;
    bool selecting_ = false;
};

}  // namespace qor::platform
