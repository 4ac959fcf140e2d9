#include "VirtualStringTree.h"

#include <algorithm>

namespace qor::platform {

TVirtualNode* TVirtualNode::Child(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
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
    auto& siblings = parent ? parent->children_ : roots_;
    auto node = std::make_unique<TVirtualNode>();
    node->parent_ = parent;
    node->index_ = static_cast<int>(siblings.size());
    if (makeData_) node->data_ = makeData_();
    Changing();
    siblings.push_back(std::move(node));
    Changed();
    return siblings.back().get();
}

void TVirtualStringTree::Clear() {
    const bool hadFocus = focused_ != nullptr;
    Changing();
    focused_ = nullptr;
    roots_.clear();
    Changed();
    if (hadFocus) NotifyFocus();
}

TVirtualNode* TVirtualStringTree::RootNode(int index) const {
    if (index < 0 || index >= RootNodeCount()) return nullptr;
    return roots_[static_cast<std::size_t>(index)].get();
}

TVirtualNode* TVirtualStringTree::GetFirst() const { return RootNode(0); }

TVirtualNode* TVirtualStringTree::GetNext(const TVirtualNode* node) const {
    if (!node) return nullptr;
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
    for (const TVirtualNode* n = GetFirst(); n; n = GetNext(n)) ++count;
    return count;
}

void TVirtualStringTree::BeginUpdate() { ++updateCount_; }

void TVirtualStringTree::EndUpdate() {
    if (updateCount_ == 0 || --updateCount_ > 0) return;
    if (changePending_) {
        changePending_ = false;
        for (IVirtualTreeObserver* o : observers_) o->TreeChanged(*this);
    }
    if (focusPending_) {
        focusPending_ = false;
        NotifyFocus();
    }
}

void TVirtualStringTree::SetFocusedNode(TVirtualNode* node) {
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
    if (OnFocusChanged) OnFocusChanged(*this, focused_);
    for (IVirtualTreeObserver* o : observers_) o->FocusChanged(*this, focused_);
}

std::string TVirtualStringTree::GetText(TVirtualNode* node, int column, TVSTTextType textType) {
    std::string text;
    if (OnGetText && node) OnGetText(*this, node, column, textType, text);
    return text;
}

void TVirtualStringTree::AddObserver(IVirtualTreeObserver* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void TVirtualStringTree::RemoveObserver(IVirtualTreeObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void TVirtualStringTree::Changing() {
    if (updateCount_ > 0) {
        if (changePending_) return;
        changePending_ = true;
    }
    for (IVirtualTreeObserver* o : observers_) o->TreeChanging(*this);
}

void TVirtualStringTree::Changed() {
    if (updateCount_ > 0) return;
    for (IVirtualTreeObserver* o : observers_) o->TreeChanged(*this);
}

}  // namespace qor::platform
