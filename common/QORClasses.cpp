/*
 * Works with a virtual string tree of section groups, where every node carries a TreeNodeData with
 * a kind text, level, caption and code. In the document that Convert builds, each top-level node
 * is one of three classes, each class holds a groups container and an ungrouped container, and the
 * groups hold sections. TQORVST feeds the tree's text callback from the node data, and
 * TQORVSTPersistent saves the tree as nested TreeNode XML elements and loads it back.
 * TQORSGVSTEditor first checks the selection's kinds, then adds, renames, deletes, moves or copies
 * nodes and raises OnNodeAdded, OnNodeEdited and OnNodeDeleted for each change. The free functions
 * convert documents and work out group codes.
 */
#include "QORClasses.h"

#include <algorithm>
#include <array>

#include "QORDialog.h"

namespace qor {

using platform::TVirtualTreeUpdate;

namespace {

// Both tables are indexed by the enum's integer value, and sgtnKindOf maps a text back to its
// index, so their order must follow the enumeration's.
constexpr std::array<const char*, 8> kKindTexts = {
    "sgtn_CheckTicketClass", "sgtn_TicketTemplitClass", "sgtn_SectionWebSaleClass", "sgtn_SecGroupName",
    "sgtn_UnGroupSecName",   "sgtn_SecGroupValue",      "sgtn_UnGroupSecValue",     "sgtn_GroupSecValue"};
// Classes are level 1, the two containers level 2, group values and ungrouped sections level 3,
// and grouped sections level 4.
constexpr std::array<const char*, 8> kKindLevels = {"1", "1", "1", "2", "2", "3", "3", "4"};
constexpr TQORsgtnKind kClassKinds[] = {TQORsgtnKind::sgtn_CheckTicketClass, TQORsgtnKind::sgtn_TicketTemplitClass,
                                        TQORsgtnKind::sgtn_SectionWebSaleClass};

constexpr const char* kNameTaken = "分区组名称不能重复！";

// This relies on the three class kinds having the lowest enum values; no kind at all is not a
// class.
bool IsClass(std::optional<TQORsgtnKind> kind) {
    return kind && static_cast<int>(*kind) <= static_cast<int>(TQORsgtnKind::sgtn_SectionWebSaleClass);
}

// A child of `parent` other than `except` with exactly this caption.
bool CaptionTaken(TVirtualNode* parent, const std::string& caption, const TVirtualNode* except = nullptr) {
    // The caption comparison is exact and case-sensitive. `except` lets a rename keep its own
    // caption without counting as a clash.
    for (int i = 0; i < parent->ChildCount(); ++i) {
        TVirtualNode* child = parent->Child(i);
        if (child != except && TQORVST::NodeData(child)->NodeText == caption) return true;
    }
    return false;
}

}  // namespace

const char* sgtnKindText(TQORsgtnKind kind) { return kKindTexts[static_cast<std::size_t>(kind)]; }

// This is a linear search; an unknown text gives nullopt, which the editor's kind checks never
// accept.
std::optional<TQORsgtnKind> sgtnKindOf(const std::string& nodeKind) {
    for (std::size_t i = 0; i < kKindTexts.size(); ++i)
        if (nodeKind == kKindTexts[i]) return static_cast<TQORsgtnKind>(i);
    return std::nullopt;
}

const char* sgtnKindLevel(TQORsgtnKind kind) { return kKindLevels[static_cast<std::size_t>(kind)]; }

TreeNodeData MakeNodeData(TQORsgtnKind kind, std::string text, std::string code) {
    return {sgtnKindText(kind), sgtnKindLevel(kind), std::move(text), std::move(code)};
}

// --- the dialogs' models --------------------------------------------------------

TQORVSTEditorPropModel::TQORVSTEditorPropModel(std::string startName, bool addShown, THandleGetCaptionProc handler)
    : startName_(startName), name_(std::move(startName)), addShown_(addShown), handler_(std::move(handler)) {}

// For Add the start name is empty, so any typed name enables the button. For Edit the name must
// differ from the current caption.
bool TQORVSTEditorPropModel::CanPress() const { return !name_.empty() && name_ != startName_; }

// The handler reports through `handled`; without a handler a press always fails.
bool TQORVSTEditorPropModel::Press() {
    if (!CanPress()) return false;
    bool handled = false;
    if (handler_) handler_(name_, handled);
    return handled;
}

// On success the name is cleared, which disables the button again until a new name is typed, so
// the dialog can take several additions in a row.
bool TQORVSTEditorPropModel::PressAdd() {
    if (!addShown_ || !Press()) return false;
    name_.clear();
    return true;
}

bool TQORVSTEditorPropModel::PressOK() { return Press(); }

// order_ maps each shown row to its index in the caller's list. Targets {"B","A","C"} are shown as
// {"A","B","C"} with order_ {1,0,2}, so choosing row 0 yields 1. The stable sort keeps duplicate
// captions in their given order.
TQORMoveSectionPropModel::TQORMoveSectionPropModel(std::vector<std::string> sections, std::vector<std::string> targets)
    : sections_(std::move(sections)), shownTargets_(std::move(targets)) {
    std::sort(sections_.begin(), sections_.end());
    order_.resize(shownTargets_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
    std::stable_sort(order_.begin(), order_.end(),
                     [this](int a, int b) { return shownTargets_[static_cast<std::size_t>(a)] < shownTargets_[static_cast<std::size_t>(b)]; });
    std::vector<std::string> sorted;
    for (int i : order_) sorted.push_back(shownTargets_[static_cast<std::size_t>(i)]);
    shownTargets_ = std::move(sorted);
}

// An out-of-range row clears the choice instead of keeping the previous one.
void TQORMoveSectionPropModel::Choose(int shownIndex) {
    chosen_ = shownIndex >= 0 && shownIndex < static_cast<int>(order_.size()) ? shownIndex : -1;
}

// Returns the caller's index, which MoveSectionTo uses to index its own targets vector.
std::optional<int> TQORMoveSectionPropModel::Chosen() const {
    if (chosen_ < 0) return std::nullopt;
    return order_[static_cast<std::size_t>(chosen_)];
}

// --- TQORVST, TQORVSTPersistent -------------------------------------------------

TQORVST::TQORVST(TVirtualStringTree& tree) : tree_(tree) {
    tree_.SetNodeDataType<TreeNodeData>();
    SetEventDelegate();
}

// The text handler captures this, so it is removed before the object goes away.
TQORVST::~TQORVST() { tree_.OnGetText = nullptr; }

void TQORVST::GetTextProc(TVirtualStringTree&, TVirtualNode* node, int, platform::TVSTTextType, std::string& cellText) {
    if (const TreeNodeData* data = NodeData(node)) cellText = data->NodeText;
}

void TQORVST::SetEventDelegate() {
    tree_.OnGetText = [this](TVirtualStringTree& tree, TVirtualNode* node, int column, platform::TVSTTextType type,
                             std::string& text) { GetTextProc(tree, node, column, type, text); };
}

void TQORVST::SetOptions() {}

namespace {

// Walks depth-first and keeps element order, so siblings appear in the tree as they appear in the
// XML.
void LoadChildren(const TQORVSTXML& document, pugi::xml_node element, TVirtualStringTree& tree, TVirtualNode* parent) {
    for (pugi::xml_node child : element.children("TreeNode")) {
        TVirtualNode* node = tree.AddChild(parent);
        *TQORVST::NodeData(node) = document.GetData(child);
        LoadChildren(document, child, tree, node);
    }
}

void SaveChildren(TQORVSTXML& document, TVirtualNode* first, int count, TVirtualStringTree& tree,
                  pugi::xml_node parent) {
    for (int i = 0; i < count; ++i) {
        // A null `first` stands for the root level, whose nodes are reached through RootNode(i);
        // otherwise the children of `first` are read.
        TVirtualNode* node = first ? first->Child(i) : tree.RootNode(i);
        pugi::xml_node element = document.Add(*TQORVST::NodeData(node), parent);
        SaveChildren(document, node, node->ChildCount(), tree, element);
    }
}

}  // namespace

void TQORVSTPersistent::LoadTreeNodes(const TQORVSTXML& document) {
    // Nodes are added after any already in the tree; nothing is cleared, and an empty document
    // changes nothing.
    if (document.GetCount() == 0) return;
    TVirtualTreeUpdate batch(Tree());
    LoadChildren(document, document.DocumentElement(), Tree(), nullptr);
}

std::unique_ptr<TQORVSTXML> TQORVSTPersistent::SaveTreeNodes() {
    auto document = std::make_unique<TQORVSTXML>();
    SaveChildren(*document, nullptr, Tree().RootNodeCount(), Tree(), document->DocumentElement());
    return document;
}

// --- TQORVSTEditor ----------------------------------------------------------------

void TQORVSTEditor::Add() {
    if (!propDialog_) return;
    // The model starts with an empty name and the Add button shown; the dialog's presses reach
    // AddHandler.
    TQORVSTEditorPropModel model("", true, [this](const std::string& caption, bool& handled) { handled = AddHandler(caption); });
    propDialog_->Execute(AddDialogCaption(), model);
}

void TQORVSTEditor::Edit(const std::string& currentCaption) {
    if (!propDialog_) return;
    TQORVSTEditorPropModel model(currentCaption, false,
                                 [this](const std::string& caption, bool& handled) { handled = EditHandler(caption); });
    propDialog_->Execute(EditDialogCaption(), model);
}

std::string TQORVSTEditor::GenerateDeleteConfirmMsg(const std::vector<TVirtualNode*>& nodes) {
    std::string text = "请确认，以下所选分区组将被删除!\n\n";
    for (TVirtualNode* node : nodes) text += "\"" + NodeData(node)->NodeText + "\"\n";
    return text;
}

void TQORVSTEditor::Delete(const std::vector<TVirtualNode*>& nodes) {
    if (nodes.empty()) return;
    // Only an explicit yes goes on; any other answer deletes nothing.
    if (platform::ShowConfirmMessage(GenerateDeleteConfirmMsg(nodes), platform::kCaptionConfirm) != platform::IDYES)
        return;
    DeleteHandler(nodes);
}

// --- TQORSGVSTEditor --------------------------------------------------------------

TQORSGVSTEditor::TQORSGVSTEditor(TVirtualStringTree& tree) : TQORVSTEditor(tree) {}

// This reads the data straight from the tree's static accessor, so it works without an editor
// instance; a node without data gives nullopt.
std::optional<TQORsgtnKind> TQORSGVSTEditor::KindOf(const TVirtualNode* node) {
    const TreeNodeData* data = TVirtualStringTree::GetNodeData<TreeNodeData>(node);
    return data ? sgtnKindOf(data->NodeKind) : std::nullopt;
}

// The walk starts at the node itself, so a class node is its own class; it returns null when no
// ancestor is a class.
TVirtualNode* TQORSGVSTEditor::ClassNodeOf(TVirtualNode* node) {
    for (TVirtualNode* n = node; n; n = n->Parent())
        if (IsClass(KindOf(n))) return n;
    return nullptr;
}

TVirtualNode* TQORSGVSTEditor::ContainerOf(TVirtualNode* classNode, TQORsgtnKind kind) {
    if (!classNode) return nullptr;
    for (int i = 0; i < classNode->ChildCount(); ++i)
        if (KindOf(classNode->Child(i)) == kind) return classNode->Child(i);
    return nullptr;
}

// A count of 0 accepts any non-empty selection. CanDelete passes with two selected groups, while
// CanEdit fails with them.
bool TQORSGVSTEditor::SelectedOnlyOf(int count, std::initializer_list<TQORsgtnKind> kinds) {
    const std::vector<TVirtualNode*> selected = Tree().GetSelectedNodes();
    if (selected.empty() || (count > 0 && static_cast<int>(selected.size()) != count)) return false;
    return std::all_of(selected.begin(), selected.end(), [&kinds](TVirtualNode* n) {
        const auto kind = KindOf(n);
        return kind && std::find(kinds.begin(), kinds.end(), *kind) != kinds.end();
    });
}

bool TQORSGVSTEditor::CanAdd() { return SelectedOnlyOf(1, {TQORsgtnKind::sgtn_SecGroupName}); }
bool TQORSGVSTEditor::CanEdit() { return SelectedOnlyOf(1, {TQORsgtnKind::sgtn_SecGroupValue}); }
bool TQORSGVSTEditor::CanDelete() { return SelectedOnlyOf(0, {TQORsgtnKind::sgtn_SecGroupValue}); }

bool TQORSGVSTEditor::CanCopyStructFrom() {
    return SelectedOnlyOf(1, {TQORsgtnKind::sgtn_CheckTicketClass, TQORsgtnKind::sgtn_TicketTemplitClass});
}

bool TQORSGVSTEditor::CanMoveSectionTo() {
    if (!SelectedOnlyOf(0, {TQORsgtnKind::sgtn_UnGroupSecValue, TQORsgtnKind::sgtn_GroupSecValue})) return false;
    // Targets are those of one class: sections of another would leave their own.
    const std::vector<TVirtualNode*> selected = Tree().GetSelectedNodes();
    TVirtualNode* cls = ClassNodeOf(selected.front());
    return std::all_of(selected.begin(), selected.end(), [cls](TVirtualNode* n) { return ClassNodeOf(n) == cls; });
}

void TQORSGVSTEditor::Notify(const TNodeUpdateNotify& event, TVirtualNode* node) {
    if (event) event(*this, node);
}

// The selection is checked again here, and a false return adds nothing. When OnGetCode is unset
// the new group gets an empty code; when it fails or throws, an error is shown and nothing is
// added.
bool TQORSGVSTEditor::AddHandler(const std::string& caption) {
    const std::vector<TVirtualNode*> selected = Tree().GetSelectedNodes();
    if (selected.size() != 1 || KindOf(selected.front()) != TQORsgtnKind::sgtn_SecGroupName) return false;
    TVirtualNode* groups = selected.front();
    if (CaptionTaken(groups, caption)) {
        platform::ShowWarningMessage(kNameTaken, platform::kCaptionWarning);
        return false;
    }
    std::string code;
    if (OnGetCode) {
        bool ok = false;
        try {
            ok = OnGetCode(*this, code);
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok) {
            platform::ShowErrorMessage("添加失败，系统错误", platform::kCaptionError);
            return false;
        }
    }
    TVirtualNode* node = Tree().AddChild(groups);
    *NodeData(node) = MakeNodeData(TQORsgtnKind::sgtn_SecGroupValue, caption, code);
    // The parent is expanded so the new group is visible, and listeners are told only after the
    // node's data is set.
    Tree().SetExpanded(groups, true);
    Notify(OnNodeAdded, node);
    return true;
}

// Only the caption changes; the group's code stays. Sibling captions must stay distinct, but the
// group's own old caption does not count.
bool TQORSGVSTEditor::EditHandler(const std::string& caption) {
    const std::vector<TVirtualNode*> selected = Tree().GetSelectedNodes();
    if (selected.size() != 1 || KindOf(selected.front()) != TQORsgtnKind::sgtn_SecGroupValue) return false;
    TVirtualNode* group = selected.front();
    if (CaptionTaken(group->Parent(), caption, group)) {
        platform::ShowWarningMessage(kNameTaken, platform::kCaptionWarning);
        return false;
    }
    NodeData(group)->NodeText = caption;
    Tree().InvalidateNode(group);
    Notify(OnNodeEdited, group);
    return true;
}

// A section is moved by making a copy under the target and deleting the original, not by
// re-parenting it. The copy's kind follows the target: the ungrouped container gives
// UnGroupSecValue, anything else GroupSecValue. Caption and code are kept, and the original data
// is copied out before its node is deleted.
void TQORSGVSTEditor::MoveSection(TVirtualNode* section, TVirtualNode* target) {
    const bool toUngrouped = KindOf(target) == TQORsgtnKind::sgtn_UnGroupSecName;
    const TreeNodeData old = *NodeData(section);
    TVirtualNode* copy = Tree().AddChild(target);
    *NodeData(copy) = MakeNodeData(toUngrouped ? TQORsgtnKind::sgtn_UnGroupSecValue : TQORsgtnKind::sgtn_GroupSecValue,
                                   old.NodeText, old.NodeExtraData);
    Tree().SetExpanded(target, true);
    Notify(OnNodeAdded, copy);
    // The deletion is announced before DeleteNode so handlers can still read the node.
    Notify(OnNodeDeleted, section);
    Tree().DeleteNode(section);
}

void TQORSGVSTEditor::DeleteHandler(const std::vector<TVirtualNode*>& nodes) {
    TVirtualTreeUpdate batch(Tree());
    for (TVirtualNode* group : nodes) {
        // Only group nodes are removed; other selected nodes are skipped.
        if (KindOf(group) != TQORsgtnKind::sgtn_SecGroupValue) continue;
        TVirtualNode* ungrouped = ContainerOf(ClassNodeOf(group), TQORsgtnKind::sgtn_UnGroupSecName);
        // Child(0) is taken each time because MoveSection deletes it. When the class has no
        // ungrouped container, the sections stay under the group and get no OnNodeDeleted of their
        // own.
        if (ungrouped)
            while (group->ChildCount() > 0) MoveSection(group->Child(0), ungrouped);
        Notify(OnNodeDeleted, group);
        Tree().DeleteNode(group);
    }
}

void TQORSGVSTEditor::MoveSectionTo() {
    if (!moveDialog_ || !CanMoveSectionTo()) return;
    const std::vector<TVirtualNode*> sections = Tree().GetSelectedNodes();
    TVirtualNode* first = sections.front();
    TVirtualNode* cls = ClassNodeOf(first);
    TVirtualNode* groups = ContainerOf(cls, TQORsgtnKind::sgtn_SecGroupName);
    // Targets are every group of the class except the first section's current parent, plus the
    // ungrouped container only when the first section is grouped. The other selected sections are
    // not consulted.
    std::vector<TVirtualNode*> targets;
    if (groups)
        for (int i = 0; i < groups->ChildCount(); ++i)
            if (groups->Child(i) != first->Parent()) targets.push_back(groups->Child(i));
    if (KindOf(first) == TQORsgtnKind::sgtn_GroupSecValue)
        if (TVirtualNode* ungrouped = ContainerOf(cls, TQORsgtnKind::sgtn_UnGroupSecName)) targets.push_back(ungrouped);

    std::vector<std::string> sectionNames, targetNames;
    for (TVirtualNode* s : sections) sectionNames.push_back(NodeData(s)->NodeText);
    for (TVirtualNode* t : targets) targetNames.push_back(NodeData(t)->NodeText);
    TQORMoveSectionPropModel model(sectionNames, targetNames);
    // Cancelling the dialog, or leaving no row chosen, moves nothing.
    if (!moveDialog_->Execute(model)) return;
    const std::optional<int> chosen = model.Chosen();
    if (!chosen) return;
    TVirtualNode* target = targets[static_cast<std::size_t>(*chosen)];

    TVirtualTreeUpdate batch(Tree());
    for (TVirtualNode* section : sections)
        // One already under the target stays where it is.
        if (section->Parent() != target) MoveSection(section, target);
}

// Removes children from the last one down, bottom-up, announcing each before it is deleted; the
// node itself stays.
void TQORSGVSTEditor::DeleteDescendants(TVirtualNode* node) {
    while (node->ChildCount() > 0) {
        TVirtualNode* last = node->Child(node->ChildCount() - 1);
        DeleteDescendants(last);
        Notify(OnNodeDeleted, last);
        Tree().DeleteNode(last);
    }
}

// Copies keep the source's codes as well as its captions. Each copy is announced only after its
// own subtree has been copied, so children are reported before their parent.
void TQORSGVSTEditor::CopyChildren(TVirtualNode* from, TVirtualNode* to) {
    for (int i = 0; i < from->ChildCount(); ++i) {
        TVirtualNode* source = from->Child(i);
        TVirtualNode* copy = Tree().AddChild(to);
        *NodeData(copy) = *NodeData(source);
        CopyChildren(source, copy);
        Notify(OnNodeAdded, copy);
    }
}

void TQORSGVSTEditor::CopyStructFrom(TVirtualNode* target, TVirtualNode* source) {
    // Copying a class onto itself would delete what it is to copy.
    if (!target || !source || target == source) return;
    const auto targetKind = KindOf(target);
    // Only check-ticket and template classes can receive a structure; any class can be its source.
    if (targetKind != TQORsgtnKind::sgtn_CheckTicketClass && targetKind != TQORsgtnKind::sgtn_TicketTemplitClass) return;
    if (!IsClass(KindOf(source))) return;
    TVirtualTreeUpdate batch(Tree());
    DeleteDescendants(target);
    CopyChildren(source, target);
}

// --- the pop-up menu --------------------------------------------------------------

TQORSGPopupMenu::TQORSGPopupMenu(TQORSGVSTEditor& editor) : editor_(editor) {}

// The items are rebuilt on every popup from the editor's current checks. Their actions capture the
// editor by reference, so the items must not outlive it.
void TQORSGPopupMenu::Popup() {
    items_.clear();
    TQORSGVSTEditor& e = editor_;
    if (e.CanAdd()) items_.push_back({"添加分区组", [&e] { e.Add(); }, {}});
    if (e.CanEdit())
        items_.push_back({"编辑分区组", [&e] {
                              const auto selected = e.Tree().GetSelectedNodes();
                              if (!selected.empty()) e.Edit(TQORVST::NodeData(selected.front())->NodeText);
                          }, {}});
    if (e.CanDelete()) items_.push_back({"删除分区组", [&e] { e.Delete(e.Tree().GetSelectedNodes()); }, {}});
    if (e.CanCopyStructFrom()) {
        // Every other class is a source; the one selected is the target.
        TVirtualNode* target = e.Tree().GetSelectedNodes().front();
        TQORSGMenuItem copy{"复制分区组结构", {}, {}};
        // Sources are sought only among root nodes, so a class node nested deeper is never
        // offered.
        for (int i = 0; i < e.Tree().RootNodeCount(); ++i) {
            TVirtualNode* source = e.Tree().RootNode(i);
            if (source == target || !IsClass(TQORSGVSTEditor::KindOf(source))) continue;
            copy.Items.push_back({"从“" + TQORVST::NodeData(source)->NodeText + "”中复制",
                                  [&e, target, source] { e.CopyStructFrom(target, source); }, {}});
        }
        items_.push_back(std::move(copy));
    }
    if (e.CanMoveSectionTo()) items_.push_back({"移动到分区组", [&e] { e.MoveSectionTo(); }, {}});
}

// --- TQORSGVST --------------------------------------------------------------------

TQORSGVST::TQORSGVST(TVirtualStringTree& tree) : TQORSGVSTEditor(tree), menu_(*this) {
    SetEventDelegate();
    SetOptions();
}

void TQORSGVST::GetTextProc(TVirtualStringTree&, TVirtualNode* node, int, platform::TVSTTextType, std::string& cellText) {
    if (const TreeNodeData* data = NodeData(node)) cellText = data->NodeText;
}

void TQORSGVST::SetOptions() { Tree().SetMultiSelect(true); }

// --- TQORXMLConvert ---------------------------------------------------------------

std::unique_ptr<TQORVSTXML> TQORXMLConvert::Convert(const TQORSgXml& source) {
    // Every class gets its groups and ungrouped containers even when the source holds none, named
    // through sgtnKindName by kind index.
    auto target = std::make_unique<TQORVSTXML>();
    for (int c = 0; c < 3; ++c) {
        const TQORsgtnKind kind = kClassKinds[c];
        pugi::xml_node cls = target->Add(MakeNodeData(kind, sgtnKindName[static_cast<std::size_t>(kind)]));
        pugi::xml_node groups = target->Add(MakeNodeData(TQORsgtnKind::sgtn_SecGroupName, sgtnKindName[3]), cls);
        pugi::xml_node ungrouped = target->Add(MakeNodeData(TQORsgtnKind::sgtn_UnGroupSecName, sgtnKindName[4]), cls);
        const pugi::xml_node classElement = source.GetClassElement(c);
        if (TsgnXmlNode* sgn = source.GetsgnxmlNode(classElement)) {
            for (int g = 0; g < sgn->GetXmlNodeCount(); ++g) {
                auto* group = dynamic_cast<TsgvXmlNode*>(sgn->GetBranchXmlNode(g));
                // Branches that are not group nodes are skipped.
                if (!group) continue;
                const std::unique_ptr<SectionGroupData> data = group->GetBranchData();
                pugi::xml_node groupNode =
                    target->Add(MakeNodeData(TQORsgtnKind::sgtn_SecGroupValue, data->Name, data->Code), groups);
                for (const SectionData& s : data->Sections)
                    target->Add(MakeNodeData(TQORsgtnKind::sgtn_GroupSecValue, s.Name, s.Code), groupNode);
            }
        }
        if (TugsnXmlNode* ugsn = source.GetugsnxmlNode(classElement)) {
            for (int i = 0; i < ugsn->GetXmlNodeCount(); ++i)
                if (auto* section = dynamic_cast<TsecXmlNode*>(ugsn->GetLeafXmlNode(i))) {
                    const SectionData s = section->GetData();
                    target->Add(MakeNodeData(TQORsgtnKind::sgtn_UnGroupSecValue, s.Name, s.Code), ungrouped);
                }
        }
    }
    return target;
}

namespace {

// The sections of each class of a document, in order (groups first).
std::array<std::vector<SectionData>, 3> SectionsByClass(const TQORSgXml& document) {
    // Sections inside groups come before the ungrouped ones of the same class.
    std::array<std::vector<SectionData>, 3> sections;
    for (int c = 0; c < 3; ++c) {
        const pugi::xml_node classElement = document.GetClassElement(c);
        if (TsgnXmlNode* sgn = document.GetsgnxmlNode(classElement))
            for (int g = 0; g < sgn->GetXmlNodeCount(); ++g)
                if (auto* group = dynamic_cast<TsgvXmlNode*>(sgn->GetBranchXmlNode(g))) {
                    const std::unique_ptr<SectionGroupData> data = group->GetBranchData();
                    for (const SectionData& s : data->Sections) sections[std::size_t(c)].push_back(s);
                }
        if (TugsnXmlNode* ugsn = document.GetugsnxmlNode(classElement))
            for (int i = 0; i < ugsn->GetXmlNodeCount(); ++i)
                if (auto* section = dynamic_cast<TsecXmlNode*>(ugsn->GetLeafXmlNode(i)))
                    sections[std::size_t(c)].push_back(section->GetData());
    }
    return sections;
}

}  // namespace

std::unique_ptr<TQORSgXml> TQORXMLConvert::Convert(const TQORVSTXML& source, const TQORSgXml* texts) {
    std::array<std::vector<SectionData>, 3> known;
    if (texts) known = SectionsByClass(*texts);
    // The display text and description are taken from `texts` by code. The node's own class is
    // searched first, and there the last match wins. Then every class is searched in order, and
    // there the first match wins. Without a match, both texts stay empty.
    auto section = [&known](int cls, const TreeNodeData& node) {
        SectionData s{node.NodeExtraData, node.NodeText, "", ""};
        const SectionData* found = nullptr;
        for (const SectionData& k : known[std::size_t(cls)])
            if (k.Code == s.Code) found = &k;
        for (std::size_t c = 0; !found && c < known.size(); ++c)
            for (const SectionData& k : known[c])
                if (!found && k.Code == s.Code) found = &k;
        if (found) {
            s.ShowText = found->ShowText;
            s.Description = found->Description;
        }
        return s;
    };
    auto target = std::make_unique<TQORSgXml>();
    for (pugi::xml_node top : source.DocumentElement().children("TreeNode")) {
        const auto kind = sgtnKindOf(source.GetData(top).NodeKind);
        // Top-level nodes that are not classes are dropped, and the class kind's value picks class
        // element 0, 1 or 2.
        if (!IsClass(kind)) continue;
        const pugi::xml_node classElement = target->GetClassElement(static_cast<int>(*kind));
        TsgnXmlNode* sgn = target->GetsgnxmlNode(classElement);
        TugsnXmlNode* ugsn = target->GetugsnxmlNode(classElement);
        for (pugi::xml_node child : top.children("TreeNode")) {
            const auto childKind = sgtnKindOf(source.GetData(child).NodeKind);
            // Children of any other kind under a class are ignored.
            if (childKind == TQORsgtnKind::sgtn_SecGroupName) {
                for (pugi::xml_node g : child.children("TreeNode")) {
                    const TreeNodeData groupData = source.GetData(g);
                    SectionGroupData group{groupData.NodeExtraData, groupData.NodeText, {}};
                    for (pugi::xml_node s : g.children("TreeNode"))
                        group.Sections.push_back(section(static_cast<int>(*kind), source.GetData(s)));
                    sgn->AddBranchXmlNode(group);
                }
            } else if (childKind == TQORsgtnKind::sgtn_UnGroupSecName) {
                for (pugi::xml_node s : child.children("TreeNode"))
                    ugsn->AddLeafXmlNode(section(static_cast<int>(*kind), source.GetData(s)));
            }
        }
    }
    return target;
}

std::vector<std::string> SectionGroupCodes(const TQORSgXml& document) {
    std::vector<std::string> codes;
    // Codes are listed class by class, in group order, and may repeat across classes.
    for (int c = 0; c < 3; ++c)
        if (TsgnXmlNode* sgn = document.GetsgnxmlNode(document.GetClassElement(c)))
            for (int g = 0; g < sgn->GetXmlNodeCount(); ++g)
                if (auto* group = dynamic_cast<TsgvXmlNode*>(sgn->GetBranchXmlNode(g)))
                    codes.push_back(group->GetBranchData()->Code);
    return codes;
}

std::vector<std::string> SectionGroupCodes(TVirtualStringTree& tree) {
    std::vector<std::string> codes;
    // Every node of the tree is visited in GetFirst/GetNext order, so a copied structure
    // contributes its groups' codes again.
    for (TVirtualNode* n = tree.GetFirst(); n; n = tree.GetNext(n))
        if (TQORSGVSTEditor::KindOf(n) == TQORsgtnKind::sgtn_SecGroupValue) codes.push_back(TQORVST::NodeData(n)->NodeExtraData);
    return codes;
}

std::string NextSectionGroupCode(const std::vector<std::string>& taken) {
    long long highest = 0;
    for (const std::string& code : taken) {
        // Only "G" followed by 1 to 11 digits counts, which keeps stoll within range. For
        // {"G07","G12","X3"} the highest is 12 and the result is "G13"; with no valid code it is
        // "G01".
        if (code.size() < 2 || code.size() > 12 || code[0] != 'G') continue;
        if (!std::all_of(code.begin() + 1, code.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        highest = std::max(highest, std::stoll(code.substr(1)));
    }
    std::string number = std::to_string(highest + 1);
    // Numbers are padded to at least two digits, and larger ones keep their full width, so 100
    // gives "G100".
    if (number.size() < 2) number.insert(0, 2 - number.size(), '0');
    return "G" + number;
}

}  // namespace qor
