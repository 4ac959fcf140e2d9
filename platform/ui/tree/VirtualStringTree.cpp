/*
 * Holds the nodes as vectors of owned children, and keeps in each node its position among its
 * siblings, renumbering the siblings whenever one is deleted. Every change to the nodes or the
 * header is wrapped in Changing and Changed, so observers can drop their old rows before the tree
 * mutates and rebuild afterwards. BeginUpdate and EndUpdate nest a counter. While the counter is
 * above zero, only the first Changing reaches observers, and Changed, focus and selection notices
 * are kept as pending flags. The outermost EndUpdate sends the held notices in that order.
 * GetFirst and GetNext give a depth-first walk, which TotalCount and every selection query rely
 * on.
 */
#include "VirtualStringTree.h"

#include <algorithm>

namespace qor::platform {

// A negative index or one past the last child gives nullptr instead of failing.
TVirtualNode* TVirtualNode::Child(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

// Counts the ancestors, so a top-level node gives 0 and a grandchild of a top-level node gives 2.
int TVirtualNode::Level() const {
    int level = 0;
    for (const TVirtualNode* n = parent_; n; n = n->parent_) ++level;
    return level;
}

TVirtualStringTree::~TVirtualStringTree() = default;

void TVirtualStringTree::SetHeaderColumns(std::vector<TVirtualTreeColumn> columns) {
    Changing();
    columns_ = std::move(columns);
    Changed();
}

void TVirtualStringTree::SetHeaderVisible(bool visible) {
    if (visible == headerVisible_) return;
    Changing();
    headerVisible_ = visible;
    Changed();
}

TVirtualNode* TVirtualStringTree::AddChild(TVirtualNode* parent) {
    // The new node's index is the sibling count before the push; a parent that already has two
    // children gives the new one index 2.
    auto& siblings = parent ? parent->children_ : roots_;
    auto node = std::make_unique<TVirtualNode>();
    node->parent_ = parent;
    node->index_ = static_cast<int>(siblings.size());
    // Without SetNodeDataType the record stays an empty std::any, and GetNodeData then returns
    // nullptr for every type.
    if (makeData_) node->data_ = makeData_();
    // Changing runs before the push, so observers still see the old structure when they are told a
    // change is coming.
    Changing();
    siblings.push_back(std::move(node));
    Changed();
    return siblings.back().get();
}

// Clears the focus if it lies anywhere in the subtree. It only reports whether a selected node was
// inside; those flags go away with the erased nodes.
void TVirtualStringTree::Forget(TVirtualNode* node, bool& focusLost, bool& selectionLost) {
    if (node == focused_) {
        focused_ = nullptr;
        focusLost = true;
    }
    if (node->selected_) selectionLost = true;
    for (auto& child : node->children_) Forget(child.get(), focusLost, selectionLost);
}

void TVirtualStringTree::DeleteNode(TVirtualNode* node) {
    if (!node) return;
    bool focusLost = false, selectionLost = false;
    // Must run before the erase, which destroys the whole subtree through the unique_ptrs.
    Forget(node, focusLost, selectionLost);
    auto& siblings = node->parent_ ? node->parent_->children_ : roots_;
    const auto at = siblings.begin() + node->index_;
    Changing();
    siblings.erase(at);
    // Renumbers every sibling so Index stays equal to the position; deleting index 1 of three
    // moves the old index 2 to 1.
    for (std::size_t i = 0; i < siblings.size(); ++i) siblings[i]->index_ = static_cast<int>(i);
    Changed();
    // Sent after Changed, so observers have already rebuilt their rows when they hear of the lost
    // focus or selection.
    if (focusLost) NotifyFocus();
    if (selectionLost) NotifySelection();
}

void TVirtualStringTree::DeleteChildren(TVirtualNode* node) {
    // A null node means the top level, so every node goes.
    if (!node) {
        Clear();
        return;
    }
    if (node->children_.empty()) return;
    bool focusLost = false, selectionLost = false;
    for (auto& child : node->children_) Forget(child.get(), focusLost, selectionLost);
    Changing();
    node->children_.clear();
    Changed();
    if (focusLost) NotifyFocus();
    if (selectionLost) NotifySelection();
}

void TVirtualStringTree::Clear() {
    // Both are read before the clear, since afterwards the focus is null and SelectedCount is
    // zero.
    const bool hadFocus = focused_ != nullptr;
    const bool hadSelection = SelectedCount() > 0;
    Changing();
    focused_ = nullptr;
    roots_.clear();
    Changed();
    if (hadFocus) NotifyFocus();
    if (hadSelection) NotifySelection();
}

TVirtualNode* TVirtualStringTree::RootNode(int index) const {
    if (index < 0 || index >= RootNodeCount()) return nullptr;
    return roots_[static_cast<std::size_t>(index)].get();
}

TVirtualNode* TVirtualStringTree::GetFirst() const { return RootNode(0); }

TVirtualNode* TVirtualStringTree::GetNext(const TVirtualNode* node) const {
    if (!node) return nullptr;
    // Pre-order step. A node with children goes to its first child; otherwise it climbs to the
    // nearest ancestor that has a next sibling. After the last descendant of root 0 it returns
    // root 1, and after the last node it returns nullptr.
    if (node->ChildCount() > 0) return node->Child(0);
    for (const TVirtualNode* n = node; n; n = n->parent_) {
        const int next = n->index_ + 1;
        if (n->parent_) {
            if (next < n->parent_->ChildCount()) return n->parent_->Child(next);
        } else if (next < RootNodeCount()) {
            return RootNode(next);
        }
    }
    return nullptr;
}

int TVirtualStringTree::TotalCount() const {
    int count = 0;
    // Walks every node of every level, so the cost grows with the whole tree.
    for (const TVirtualNode* n = GetFirst(); n; n = GetNext(n)) ++count;
    return count;
}

// The tree keeps no record of what changed inside a node. An empty Changing/Changed pair makes
// observers reread everything.
void TVirtualStringTree::InvalidateNode(TVirtualNode* node) {
    if (!node) return;
    Changing();
    Changed();
}

void TVirtualStringTree::BeginUpdate() { ++updateCount_; }

void TVirtualStringTree::EndUpdate() {
    // An EndUpdate at count zero is ignored. Only the outermost one flushes: Begin, Begin, End
    // leaves the count at 1 and sends nothing.
    if (updateCount_ == 0 || --updateCount_ > 0) return;
    // The structural change goes first, so views have the new nodes before focus or selection
    // notices refer to them.
    if (changePending_) {
        changePending_ = false;
        for (IVirtualTreeObserver* o : observers_) o->TreeChanged(*this);
    }
    if (focusPending_) {
        focusPending_ = false;
        NotifyFocus();
    }
    if (selectionPending_) {
        selectionPending_ = false;
        NotifySelection();
    }
}

void TVirtualStringTree::SetFocusedNode(TVirtualNode* node) {
    // Setting the node that already has the focus sends no notice.
    if (node == focused_) return;
    focused_ = node;
    NotifyFocus();
}

void TVirtualStringTree::NotifyFocus() {
    // Views still hold the old nodes until the batch ends.
    if (updateCount_ > 0) {
        focusPending_ = true;
        return;
    }
    // The owner's event runs before the observers; inside a batch both wait for EndUpdate.
    if (OnFocusChanged) OnFocusChanged(*this, focused_);
    for (IVirtualTreeObserver* o : observers_) o->FocusChanged(*this, focused_);
}

void TVirtualStringTree::SetMultiSelect(bool multiSelect) {
    multiSelect_ = multiSelect;
    // Switching multi-select off keeps only the first selected node in display order.
    if (!multiSelect_ && SelectedCount() > 1) {
        auto selected = GetSelectedNodes();
        SetSelectedNodes({selected.front()});
    }
}

void TVirtualStringTree::SetSelected(TVirtualNode* node, bool selected) {
    if (!node || node->selected_ == selected) return;
    // In single selection, selecting goes through SetSelectedNodes, so the previously selected
    // node is cleared in the same pass.
    if (selected && !multiSelect_) {
        SetSelectedNodes({node});
        return;
    }
    node->selected_ = selected;
    NotifySelection();
}

void TVirtualStringTree::SetSelectedNodes(const std::vector<TVirtualNode*>& nodes) {
    std::vector<TVirtualNode*> wanted;
    for (TVirtualNode* n : nodes) {
        if (!n) continue;
        wanted.push_back(n);
        // Without multi-select the first non-null node ends the list, so {nullptr, b, c} selects
        // only b.
        if (!multiSelect_) break;
    }
    bool changed = false;
    // Visits every node so that any node missing from the list is deselected. All the changes lead
    // to at most one notification.
    for (TVirtualNode* n = GetFirst(); n; n = GetNext(n)) {
        const bool want = std::find(wanted.begin(), wanted.end(), n) != wanted.end();
        if (n->selected_ != want) {
            n->selected_ = want;
            changed = true;
        }
    }
    if (changed) NotifySelection();
}

void TVirtualStringTree::ClearSelection() { SetSelectedNodes({}); }

std::vector<TVirtualNode*> TVirtualStringTree::GetSelectedNodes() const {
    std::vector<TVirtualNode*> nodes;
    for (TVirtualNode* n = GetFirst(); n; n = GetNext(n))
        if (n->selected_) nodes.push_back(n);
    return nodes;
}

// Builds the full list just to count it.
int TVirtualStringTree::SelectedCount() const { return static_cast<int>(GetSelectedNodes().size()); }

void TVirtualStringTree::SetExpanded(TVirtualNode* node, bool expanded) {
    if (!node || node->expanded_ == expanded) return;
    node->expanded_ = expanded;
    NotifyExpanded(node);
}

void TVirtualStringTree::FullExpand() {
    // The batch turns the many expand notices into a single reset at the end of the scope.
    TVirtualTreeUpdate batch(*this);
    for (TVirtualNode* n = GetFirst(); n; n = GetNext(n)) SetExpanded(n, true);
}

void TVirtualStringTree::NotifySelection() {
    if (updateCount_ > 0) {
        selectionPending_ = true;
        return;
    }
    for (IVirtualTreeObserver* o : observers_) o->SelectionChanged(*this);
}

void TVirtualStringTree::NotifyExpanded(TVirtualNode* node) {
    // A batch ends with a reset, after which the views read every node's state.
    if (updateCount_ > 0) {
        // Inside a batch, Changing marks a pending change, so the closing TreeChanged makes the
        // views read every node's expansion again.
        Changing();
        return;
    }
    for (IVirtualTreeObserver* o : observers_) o->ExpandedChanged(*this, node);
}

std::string TVirtualStringTree::GetText(TVirtualNode* node, int column, TVSTTextType textType) {
    std::string text;
    if (OnGetText && node) OnGetText(*this, node, column, textType, text);
    return text;
}

void TVirtualStringTree::AddObserver(IVirtualTreeObserver* observer) {
    // Adding an observer that is already present does nothing, so an observer is never notified
    // twice.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void TVirtualStringTree::RemoveObserver(IVirtualTreeObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void TVirtualStringTree::Changing() {
    if (updateCount_ > 0) {
        // Inside a batch only the first Changing reaches observers; the matching TreeChanged comes
        // from EndUpdate.
        if (changePending_) return;
        changePending_ = true;
    }
    for (IVirtualTreeObserver* o : observers_) o->TreeChanging(*this);
}

void TVirtualStringTree::Changed() {
    // Inside a batch the call is dropped; EndUpdate sends TreeChanged once the pending flag is
    // set.
    if (updateCount_ > 0) return;
    for (IVirtualTreeObserver* o : observers_) o->TreeChanged(*this);
}

}  // namespace qor::platform
