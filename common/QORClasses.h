#pragma once
// The section-group tree editor: a tree of three uses (check-ticket,
// ticket-template, web sale), each with a "组" node holding the named groups
// of sections and a "未分组" node holding the sections of no group. The
// editor adds, renames and deletes groups, moves sections between groups,
// copies a use's whole group structure onto another, saves and loads the
// tree as a "VSTDocument" and converts it to and from an "SGDocument".
//
// Plain C++ over the tree model: the name and move dialogs are interfaces the
// form layer implements and tests replace; messages go through the dialog
// service; the pop-up menu is a list of items the Qt menu shows.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QORTypes.h"
#include "QORXML.h"
#include "VirtualStringTree.h"

namespace qor {

using platform::TVirtualNode;
using platform::TVirtualStringTree;

enum class TQORsgtnKind {
    sgtn_CheckTicketClass,
    sgtn_TicketTemplitClass,
    sgtn_SectionWebSaleClass,
    sgtn_SecGroupName,
    sgtn_UnGroupSecName,
    sgtn_SecGroupValue,
    sgtn_UnGroupSecValue,
    sgtn_GroupSecValue,
};

// The captions of the class nodes and of the "组" and "未分组" nodes (values 0 to 4).
inline constexpr std::array<const char*, 5> sgtnKindName = {"检票", "票版制作", "网上售票", "组", "未分组"};

// The NodeKind text of a kind: the value's name.
const char* sgtnKindText(TQORsgtnKind kind);
// The kind a NodeKind text names; none for any other text.
std::optional<TQORsgtnKind> sgtnKindOf(const std::string& nodeKind);
// "1" to "4".
const char* sgtnKindLevel(TQORsgtnKind kind);
// A node record of that kind (level from the kind).
TreeNodeData MakeNodeData(TQORsgtnKind kind, std::string text, std::string code = {});

// --- the dialogs ------------------------------------------------------------------

// The name dialog's answer to one press: handled, or not (the dialog stays).
using THandleGetCaptionProc = std::function<void(const std::string& caption, bool& handled)>;

// What the name dialog does with its buttons, without a screen. "添加" and
// "确定" are enabled only while the name is not empty and differs from the
// starting name; "添加" empties the name on success, "确定" closes on success.
class TQORVSTEditorPropModel {
public:
    TQORVSTEditorPropModel(std::string startName, bool addShown, THandleGetCaptionProc handler);

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    bool AddShown() const { return addShown_; }
    bool CanPress() const;
    // True when the handler took the name (the box is then empty).
    bool PressAdd();
    // True when the handler took the name and the dialog closes.
    bool PressOK();

private:
    bool Press();

    std::string startName_;
    std::string name_;
    bool addShown_;
    THandleGetCaptionProc handler_;
};

class IQORVSTEditorPropDialog {
public:
    virtual ~IQORVSTEditorPropDialog() = default;
    // Runs the dialog (modal) until it is closed.
    virtual void Execute(const std::string& caption, TQORVSTEditorPropModel& model) = 0;
};

// What the move dialog shows: the sections being moved and the targets, each
// sorted; "确定" only with a target chosen.
class TQORMoveSectionPropModel {
public:
    TQORMoveSectionPropModel(std::vector<std::string> sections, std::vector<std::string> targets);

    const std::vector<std::string>& Sections() const { return sections_; }
    // Sorted target names; Choose takes a position in this list.
    const std::vector<std::string>& Targets() const { return shownTargets_; }
    void Choose(int shownIndex);
    bool CanOK() const { return chosen_ >= 0; }
    // The chosen target as a position in the list the model was given.
    std::optional<int> Chosen() const;

private:
    std::vector<std::string> sections_;
    std::vector<std::string> shownTargets_;
    std::vector<int> order_;
    int chosen_ = -1;
};

class IQORMoveSectionPropDialog {
public:
    virtual ~IQORMoveSectionPropDialog() = default;
    // True on "确定" (a target chosen in the model), false on "取消".
    virtual bool Execute(TQORMoveSectionPropModel& model) = 0;
};

// --- the editor -----------------------------------------------------------------

class IQORVSTPersistent {
public:
    virtual ~IQORVSTPersistent() = default;
    virtual void LoadTreeNodes(const TQORVSTXML& document) = 0;
    virtual std::unique_ptr<TQORVSTXML> SaveTreeNodes() = 0;
};

class IQORVSTEditor : public virtual IQORVSTPersistent {
public:
    virtual void Add() = 0;
    virtual bool CanAdd() = 0;
    virtual void Edit(const std::string& currentCaption) = 0;
    virtual bool CanEdit() = 0;
    virtual void Delete(const std::vector<TVirtualNode*>& nodes) = 0;
    virtual bool CanDelete() = 0;
};

class IQORSGVSTEditor : public virtual IQORVSTEditor {
public:
    virtual void CopyStructFrom(TVirtualNode* target, TVirtualNode* source) = 0;
    virtual bool CanCopyStructFrom() = 0;
    virtual void MoveSectionTo() = 0;
    virtual bool CanMoveSectionTo() = 0;
};

// Binds a tree: its nodes hold a TreeNodeData and their text is asked of this object.
class TQORVST {
public:
    explicit TQORVST(TVirtualStringTree& tree);
    virtual ~TQORVST();
    TQORVST(const TQORVST&) = delete;
    TQORVST& operator=(const TQORVST&) = delete;

    TVirtualStringTree& Tree() const { return tree_; }
    static TreeNodeData* NodeData(TVirtualNode* node) { return TVirtualStringTree::GetNodeData<TreeNodeData>(node); }

    virtual void GetTextProc(TVirtualStringTree& tree, TVirtualNode* node, int column,
                             platform::TVSTTextType textType, std::string& cellText);
    virtual void SetEventDelegate();
    virtual void SetOptions();

private:
    TVirtualStringTree& tree_;
};

class TQORVSTPersistent : public TQORVST, public virtual IQORVSTPersistent {
public:
    using TQORVST::TQORVST;
    // Appends the document's tree nodes, in order, in one tree update.
    void LoadTreeNodes(const TQORVSTXML& document) override;
    // Every node, depth first, into a new document.
    std::unique_ptr<TQORVSTXML> SaveTreeNodes() override;
};

class TQORVSTEditor : public TQORVSTPersistent, public virtual IQORVSTEditor {
public:
    using TQORVSTPersistent::TQORVSTPersistent;

    void Add() override;
    void Edit(const std::string& currentCaption) override;
    void Delete(const std::vector<TVirtualNode*>& nodes) override;

    virtual std::string GenerateDeleteConfirmMsg(const std::vector<TVirtualNode*>& nodes);
    virtual bool AddHandler(const std::string& caption) = 0;
    virtual bool EditHandler(const std::string& caption) = 0;
    virtual void DeleteHandler(const std::vector<TVirtualNode*>& nodes) = 0;

    virtual std::string AddDialogCaption() const = 0;
    virtual std::string EditDialogCaption() const = 0;

    void SetPropDialog(std::shared_ptr<IQORVSTEditorPropDialog> dialog) { propDialog_ = std::move(dialog); }

protected:
    std::shared_ptr<IQORVSTEditorPropDialog> propDialog_;
};

class TQORSGVSTEditor;
// Supplies the code of a new group; false when it cannot.
using TGetCodeProc = std::function<bool(TQORSGVSTEditor& sender, std::string& code)>;
using TNodeUpdateNotify = std::function<void(TQORSGVSTEditor& sender, TVirtualNode* node)>;

class TQORSGVSTEditor : public TQORVSTEditor, public virtual IQORSGVSTEditor {
public:
    explicit TQORSGVSTEditor(TVirtualStringTree& tree);

    bool CanAdd() override;
    bool CanEdit() override;
    bool CanDelete() override;
    // Replaces the target class's groups and sections by a copy of the
    // source's. A class is never copied onto itself, and the web-sale class
    // is never a target.
    void CopyStructFrom(TVirtualNode* target, TVirtualNode* source) override;
    bool CanCopyStructFrom() override;
    void MoveSectionTo() override;
    // Sections only, and all of one class.
    bool CanMoveSectionTo() override;

    bool AddHandler(const std::string& caption) override;
    bool EditHandler(const std::string& caption) override;
    void DeleteHandler(const std::vector<TVirtualNode*>& nodes) override;
    std::string AddDialogCaption() const override { return "添加分区组"; }
    std::string EditDialogCaption() const override { return "编辑分区组"; }

    void SetMoveDialog(std::shared_ptr<IQORMoveSectionPropDialog> dialog) { moveDialog_ = std::move(dialog); }

    TGetCodeProc OnGetCode;
    TNodeUpdateNotify OnNodeAdded;
    TNodeUpdateNotify OnNodeEdited;
    TNodeUpdateNotify OnNodeDeleted;

    static std::optional<TQORsgtnKind> KindOf(const TVirtualNode* node);
    // The class node above (or at) a node.
    static TVirtualNode* ClassNodeOf(TVirtualNode* node);
    // The class's "组" or "未分组" node.
    static TVirtualNode* ContainerOf(TVirtualNode* classNode, TQORsgtnKind kind);

private:
    // Moves `section` under `target` ("未分组" or a group), with the events.
    void MoveSection(TVirtualNode* section, TVirtualNode* target);
    void CopyChildren(TVirtualNode* from, TVirtualNode* to);
    void DeleteDescendants(TVirtualNode* node);
    bool SelectedOnlyOf(int count, std::initializer_list<TQORsgtnKind> kinds);
    void Notify(const TNodeUpdateNotify& event, TVirtualNode* node);

    std::shared_ptr<IQORMoveSectionPropDialog> moveDialog_;
};

// --- the pop-up menu ------------------------------------------------------------

struct TQORSGMenuItem {
    std::string Caption;
    std::function<void()> OnClick;  // empty for an item with sub-items
    std::vector<TQORSGMenuItem> Items;
};

// Rebuilt from the editor's answers at every opening.
class TQORSGPopupMenu {
public:
    explicit TQORSGPopupMenu(TQORSGVSTEditor& editor);

    // The items for the tree's selection now; called as the menu opens.
    void Popup();
    const std::vector<TQORSGMenuItem>& Items() const { return items_; }

private:
    TQORSGVSTEditor& editor_;
    std::vector<TQORSGMenuItem> items_;
};

// The editor as a tree's owner places it: multi-selection, NodeText shown, the menu.
class TQORSGVST : public TQORSGVSTEditor {
public:
    explicit TQORSGVST(TVirtualStringTree& tree);

    void GetTextProc(TVirtualStringTree& tree, TVirtualNode* node, int column, platform::TVSTTextType textType,
                     std::string& cellText) override;
    void SetOptions() override;

    TQORSGPopupMenu& PopupMenu() { return menu_; }

private:
    TQORSGPopupMenu menu_;
};

// Conversions between "SGDocument" and "VSTDocument".
class TQORXMLConvert {
public:
    static std::unique_ptr<TQORVSTXML> Convert(const TQORSgXml& source);
    // The tree carries no ShowText and Description of the sections: they come
    // from `texts` (the document the tree was opened from), by class and
    // section code, else by section code alone; empty without it.
    static std::unique_ptr<TQORSgXml> Convert(const TQORVSTXML& source, const TQORSgXml* texts = nullptr);
};

// Every group code of a document, in all three classes.
std::vector<std::string> SectionGroupCodes(const TQORSgXml& document);
// Every group code in the editor's tree.
std::vector<std::string> SectionGroupCodes(TVirtualStringTree& tree);
// A code for a new group that none of `taken` has: "G" and the number after
// the highest "G<number>" among them, at least two digits ("G01", "G02", ...).
std::string NextSectionGroupCode(const std::vector<std::string>& taken);

}  // namespace qor
