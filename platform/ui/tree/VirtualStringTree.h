#pragma once
// A tree of rows whose cell texts are asked for when they are shown: header
// columns with caption and width, nodes that each carry one record of the
// owner's type, and a text event that turns (node, column) into the text of
// the cell. Plain C++: the Qt view in qor_ui reads it and follows its change
// notifications, and logic code fills it without a screen.

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor::platform {

struct TVirtualTreeColumn {
    std::string Text;  // caption
    int Width = 50;    // pixels
};

// What the text is asked for: the cell itself, or a static text beside it.
enum class TVSTTextType { ttNormal, ttStatic };

class TVirtualStringTree;

class TVirtualNode {
public:
    // nullptr for a top-level node.
    TVirtualNode* Parent() const { return parent_; }
    // Position among its siblings.
    int Index() const { return index_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    TVirtualNode* Child(int index) const;
    // Depth below the top level (0 for a top-level node).
    int Level() const;

private:
    friend class TVirtualStringTree;

    TVirtualNode* parent_ = nullptr;
    int index_ = 0;
    bool selected_ = false;
    bool expanded_ = false;
    std::any data_;
    std::vector<std::unique_ptr<TVirtualNode>> children_;
};

// Views of the tree; the tree does not own them.
class IVirtualTreeObserver {
public:
    virtual ~IVirtualTreeObserver() = default;
    // Before and after the nodes or the header change (once per update batch).
    virtual void TreeChanging(TVirtualStringTree& tree) = 0;
    virtual void TreeChanged(TVirtualStringTree& tree) = 0;
    // The focused node changed (nullptr: none).
    virtual void FocusChanged(TVirtualStringTree&, TVirtualNode*) {}
    // The set of selected nodes changed.
    virtual void SelectionChanged(TVirtualStringTree&) {}
    // A node was expanded or collapsed.
    virtual void ExpandedChanged(TVirtualStringTree&, TVirtualNode*) {}
};

using TVSTGetTextEvent = std::function<void(TVirtualStringTree& tree, TVirtualNode* node, int column,
                                            TVSTTextType textType, std::string& cellText)>;
using TVTFocusChangedEvent = std::function<void(TVirtualStringTree& tree, TVirtualNode* node)>;

class TVirtualStringTree {
public:
    TVirtualStringTree() = default;
    ~TVirtualStringTree();
    TVirtualStringTree(const TVirtualStringTree&) = delete;
    TVirtualStringTree& operator=(const TVirtualStringTree&) = delete;

    // --- header ----------------------------------------------------------------
    const std::vector<TVirtualTreeColumn>& HeaderColumns() const { return columns_; }
    void SetHeaderColumns(std::vector<TVirtualTreeColumn> columns);
    bool HeaderVisible() const { return headerVisible_; }
    void SetHeaderVisible(bool visible);

    // --- node records ----------------------------------------------------------
    // Every node added from now on holds a value-initialised T.
    template <class T>
    void SetNodeDataType() {
        nodeDataSize_ = sizeof(T);
        makeData_ = [] { return std::any(T{}); };
    }
    std::size_t NodeDataSize() const { return nodeDataSize_; }
    // The node's record, nullptr when it holds none of type T.
    template <class T>
    static T* GetNodeData(TVirtualNode* node) {
        return node ? std::any_cast<T>(&node->data_) : nullptr;
    }
    template <class T>
    static const T* GetNodeData(const TVirtualNode* node) {
        return node ? std::any_cast<T>(&node->data_) : nullptr;
    }

    // --- nodes -----------------------------------------------------------------
    // A new last child of `parent`; nullptr adds a top-level node.
    TVirtualNode* AddChild(TVirtualNode* parent = nullptr);
    // Removes the node with everything below it; the focus and the selection
    // lose what was removed.
    void DeleteNode(TVirtualNode* node);
    // Removes every child of `node` (every node for nullptr).
    void DeleteChildren(TVirtualNode* node);
    // Removes every node.
    void Clear();
    int RootNodeCount() const { return static_cast<int>(roots_.size()); }
    TVirtualNode* RootNode(int index) const;
    // Every node in display order (a node before its children).
    TVirtualNode* GetFirst() const;
    TVirtualNode* GetNext(const TVirtualNode* node) const;
    // Nodes of all levels.
    int TotalCount() const;

    // The node's record was changed in place: the views show it afresh.
    void InvalidateNode(TVirtualNode* node);

    // Changes between the two count as one for the views.
    void BeginUpdate();
    void EndUpdate();

    // --- focus -----------------------------------------------------------------
    TVirtualNode* FocusedNode() const { return focused_; }
    void SetFocusedNode(TVirtualNode* node);
    TVTFocusChangedEvent OnFocusChanged;

    // --- selection -------------------------------------------------------------
    // Off: at most one node is selected at a time.
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool multiSelect);
    static bool Selected(const TVirtualNode* node) { return node && node->selected_; }
    void SetSelected(TVirtualNode* node, bool selected);
    // Exactly these nodes selected (the first one only without multi-selection).
    void SetSelectedNodes(const std::vector<TVirtualNode*>& nodes);
    void ClearSelection();
    // The selected nodes in display order.
    std::vector<TVirtualNode*> GetSelectedNodes() const;
    int SelectedCount() const;

    // --- expansion -------------------------------------------------------------
    static bool Expanded(const TVirtualNode* node) { return node && node->expanded_; }
    void SetExpanded(TVirtualNode* node, bool expanded);
    void FullExpand();

    // --- texts -----------------------------------------------------------------
    TVSTGetTextEvent OnGetText;
    // The cell's text as the text event gives it; empty without an event.
    std::string GetText(TVirtualNode* node, int column, TVSTTextType textType = TVSTTextType::ttNormal);

    void AddObserver(IVirtualTreeObserver* observer);
    void RemoveObserver(IVirtualTreeObserver* observer);

private:
    void Changing();
    void Changed();
    void NotifyFocus();
    void NotifySelection();
    void NotifyExpanded(TVirtualNode* node);
    // Drops focus and selection inside the subtree of `node` before it goes.
    void Forget(TVirtualNode* node, bool& focusLost, bool& selectionLost);

    std::vector<TVirtualTreeColumn> columns_;
    bool headerVisible_ = false;
    std::size_t nodeDataSize_ = 0;
    std::function<std::any()> makeData_;
    std::vector<std::unique_ptr<TVirtualNode>> roots_;
    TVirtualNode* focused_ = nullptr;
    int updateCount_ = 0;
    bool changePending_ = false;
    bool focusPending_ = false;
    bool selectionPending_ = false;
    bool multiSelect_ = false;
    std::vector<IVirtualTreeObserver*> observers_;
};

// BeginUpdate for the life of a scope.
class TVirtualTreeUpdate {
public:
    explicit TVirtualTreeUpdate(TVirtualStringTree& tree) : tree_(tree) { tree_.BeginUpdate(); }
    ~TVirtualTreeUpdate() { tree_.EndUpdate(); }
    TVirtualTreeUpdate(const TVirtualTreeUpdate&) = delete;
    TVirtualTreeUpdate& operator=(const TVirtualTreeUpdate&) = delete;

private:
    TVirtualStringTree& tree_;
};

}  // namespace qor::platform
