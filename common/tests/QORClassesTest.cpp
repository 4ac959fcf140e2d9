// The section-group tree editor without a screen: enabling rules and the
// menu they give, add, rename, delete, move and copy structure with their
// messages and events, tree persistence and the two conversions.

#include "QORClasses.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "RecordingDialogService.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::RecordingDialogService;

// 检票: 甲 (一区 二区 三区), 乙 (四区), ungrouped 散座; 票版制作: 丙 (五区), ungrouped 包厢;
// 网上售票: ungrouped 楼座.
std::unique_ptr<TQORSgXml> SampleDocument() {
    // Classes are addressed by index 0, 1 and 2; class 2 gets no group, so its group list stays
    // empty.
    auto doc = std::make_unique<TQORSgXml>();
    // These helpers fetch the group list and the ungrouped list of a class by its index.
    auto groups = [&doc](int c) { return doc->GetsgnxmlNode(doc->GetClassElement(c)); };
    auto ungrouped = [&doc](int c) { return doc->GetugsnxmlNode(doc->GetClassElement(c)); };
    // Each section is a code, a name and two empty strings; SGConvertTest shows that those last
    // two do not survive conversion to the tree.
    groups(0)->AddBranchXmlNode({"G1", "甲", {{"S1", "一区", "", ""}, {"S2", "二区", "", ""}, {"S3", "三区", "", ""}}});
    groups(0)->AddBranchXmlNode({"G2", "乙", {{"S4", "四区", "", ""}}});
    ungrouped(0)->AddLeafXmlNode({"S5", "散座", "", ""});
    groups(1)->AddBranchXmlNode({"G3", "丙", {{"S6", "五区", "", ""}}});
    ungrouped(1)->AddLeafXmlNode({"S7", "包厢", "", ""});
    ungrouped(2)->AddLeafXmlNode({"S8", "楼座", "", ""});
    return doc;
}

// Runs the name dialog from a script of (name, button) steps; 'A' presses
// "添加", 'O' "确定"; the dialog is cancelled when the script ends.
class ScriptedPropDialog : public IQORVSTEditorPropDialog {
public:
    struct Step {
        std::string name;
        char button;
    };
    // Records the caption, the starting name and whether the add button is shown, then replays the
    // steps until OK closes the dialog or the steps run out, which counts as cancel.
    void Execute(const std::string& caption, TQORVSTEditorPropModel& model) override {
        captions.push_back(caption);
        startNames.push_back(model.Name());
        addShown.push_back(model.AddShown());
        while (!steps.empty()) {
            const Step step = steps.front();
            steps.pop_front();
            model.SetName(step.name);
            // CanPress is read after setting the name and before pressing, so the log shows
            // whether the name alone enables the buttons.
            std::string line = step.name + (model.CanPress() ? " enabled" : " disabled");
            if (step.button == 'A') {
                // After a successful add, the log records the box contents; the add test expects
                // the box to be empty.
                line += model.PressAdd() ? " added, box '" + model.Name() + "'" : " refused";
            } else if (step.button == 'O') {
                const bool closed = model.PressOK();
                line += closed ? " closed" : " refused";
                log.push_back(line);
                // A refused OK keeps the dialog open and goes on to the next step.
                if (closed) return;
                continue;
            }
            log.push_back(line);
        }
    }
    std::deque<Step> steps;
    std::vector<std::string> captions, startNames, log;
    std::vector<bool> addShown;
};

class ScriptedMoveDialog : public IQORMoveSectionPropDialog {
public:
    // Captures the sections, the targets and the OK state before any choice, then picks the target
    // whose caption equals choose and returns CanOK as the dialog's result.
    bool Execute(TQORMoveSectionPropModel& model) override {
        sections = model.Sections();
        targets = model.Targets();
        okBeforeChoice = model.CanOK();
        // An empty choice returns false, so the editor treats the move as cancelled.
        if (choose.empty()) return false;
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (targets[i] == choose) model.Choose(static_cast<int>(i));
        return model.CanOK();
    }
    std::string choose;  // empty: cancel
    std::vector<std::string> sections, targets;
    bool okBeforeChoice = true;
};

class SGEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sample document is first converted to the tree document form, which is what
        // LoadTreeNodes takes.
        editor.LoadTreeNodes(*TQORXMLConvert::Convert(*SampleDocument()));
        editor.SetPropDialog(prop);
        editor.SetMoveDialog(move);
        // Each event records the node's caption path at the moment the event fires, so a deleted
        // node still shows where it was.
        editor.OnNodeAdded = [this](TQORSGVSTEditor&, TVirtualNode* n) { events.push_back("added " + Path(n)); };
        editor.OnNodeEdited = [this](TQORSGVSTEditor&, TVirtualNode* n) { events.push_back("edited " + Path(n)); };
        editor.OnNodeDeleted = [this](TQORSGVSTEditor&, TVirtualNode* n) { events.push_back("deleted " + Path(n)); };
    }

    static std::string Path(TVirtualNode* node) {
        std::string path;
        // Walks the parent links up to the root, prefixing each caption and a "/".
        for (TVirtualNode* n = node; n; n = n->Parent())
            path = TQORVST::NodeData(n)->NodeText + (path.empty() ? "" : "/" + path);
        return path;
    }

    // The node at a path of captions ("检票/组/甲/一区").
    TVirtualNode* Node(const std::string& path) {
        // A linear search over the whole tree; a missing path adds a test failure and returns
        // nullptr.
        for (TVirtualNode* n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (Path(n) == path) return n;
        ADD_FAILURE() << "no node " << path;
        return nullptr;
    }

    void Select(const std::vector<std::string>& paths) {
        std::vector<TVirtualNode*> nodes;
        for (const std::string& p : paths) nodes.push_back(Node(p));
        tree.SetSelectedNodes(nodes);
    }

    // One line per node: depth, kind, level, caption, code.
    std::string Dump(TVirtualNode* under = nullptr) {
        std::ostringstream out;
        TVirtualStringTree& t = tree;
        // The recursive lambda receives itself as its first argument, because a lambda cannot name
        // itself.
        auto dump = [&out](auto& self, TVirtualNode* n, int depth) -> void {
            const TreeNodeData& d = *TQORVST::NodeData(n);
            out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << d.NodeKind << ' ' << d.NodeLevel << ' '
                << d.NodeText << ' ' << d.NodeExtraData << '\n';
            for (int i = 0; i < n->ChildCount(); ++i) self(self, n->Child(i), depth + 1);
        };
        // Given a node, only its children are dumped, starting at depth 0; otherwise every root is
        // dumped.
        if (under) {
            for (int i = 0; i < under->ChildCount(); ++i) dump(dump, under->Child(i), 0);
        } else {
            for (int i = 0; i < t.RootNodeCount(); ++i) dump(dump, t.RootNode(i), 0);
        }
        return out.str();
    }

    std::vector<std::string> MenuCaptions() {
        // Popup is called first, so the items read below reflect the current selection.
        editor.PopupMenu().Popup();
        std::vector<std::string> captions;
        for (const TQORSGMenuItem& item : editor.PopupMenu().Items()) {
            captions.push_back(item.Caption);
            // Submenu captions are indented by two spaces, which is why the copyFrom strings in
            // the menu test start with spaces.
            for (const TQORSGMenuItem& sub : item.Items) captions.push_back("  " + sub.Caption);
        }
        return captions;
    }

    std::shared_ptr<RecordingDialogService> dialogs = std::make_shared<RecordingDialogService>();
    // For the fixture's lifetime, messages go to the recording service, so tests can compare them
    // as DialogRecord values.
    platform::ScopedDialogService scoped{dialogs};
    TVirtualStringTree tree;
    // Members are initialised in declaration order, so tree exists before editor binds to it.
    TQORSGVST editor{tree};
    std::shared_ptr<ScriptedPropDialog> prop = std::make_shared<ScriptedPropDialog>();
    std::shared_ptr<ScriptedMoveDialog> move = std::make_shared<ScriptedMoveDialog>();
    std::vector<std::string> events;
};

TEST_F(SGEditorTest, TheConvertedTreeHasEveryClassWithItsGroupAndUngroupedNodes) {
    // Multi-select must be on for the multi-node selections used in later tests.
    EXPECT_TRUE(tree.MultiSelect());
    EXPECT_EQ(tree.GetText(Node("检票/组/甲"), 0), "甲");
    // Every class gets both level-2 nodes, 组 and 未分组, even when they are empty; group and section
    // nodes carry their code as extra data, while class and list nodes carry none.
    EXPECT_EQ(Dump(), "sgtn_CheckTicketClass 1 检票 \n"
                      "  sgtn_SecGroupName 2 组 \n"
                      "    sgtn_SecGroupValue 3 甲 G1\n"
                      "      sgtn_GroupSecValue 4 一区 S1\n"
                      "      sgtn_GroupSecValue 4 二区 S2\n"
                      "      sgtn_GroupSecValue 4 三区 S3\n"
                      "    sgtn_SecGroupValue 3 乙 G2\n"
                      "      sgtn_GroupSecValue 4 四区 S4\n"
                      "  sgtn_UnGroupSecName 2 未分组 \n"
                      "    sgtn_UnGroupSecValue 3 散座 S5\n"
                      "sgtn_TicketTemplitClass 1 票版制作 \n"
                      "  sgtn_SecGroupName 2 组 \n"
                      "    sgtn_SecGroupValue 3 丙 G3\n"
                      "      sgtn_GroupSecValue 4 五区 S6\n"
                      "  sgtn_UnGroupSecName 2 未分组 \n"
                      "    sgtn_UnGroupSecValue 3 包厢 S7\n"
                      "sgtn_SectionWebSaleClass 1 网上售票 \n"
                      "  sgtn_SecGroupName 2 组 \n"
                      "  sgtn_UnGroupSecName 2 未分组 \n"
                      "    sgtn_UnGroupSecValue 3 楼座 S8\n");
}

TEST_F(SGEditorTest, TheSelectionDecidesWhatIsAllowedAndWhatTheMenuOffers) {
    const std::string copyFromCheck = "  从“检票”中复制", copyFromTemplate = "  从“票版制作”中复制",
                      copyFromWeb = "  从“网上售票”中复制";
    struct Case {
        std::vector<std::string> selection;
        bool add, edit, del, copy, move;
        std::vector<std::string> menu;
    };
    // The table shows these rules: add needs a lone 组 node; edit needs exactly one group; delete
    // needs one or more groups; copy needs a single class other than 网上售票; move needs sections of
    // one class. Mixing levels disables everything.
    const Case cases[] = {
        {{}, false, false, false, false, false, {}},
        {{"检票/组"}, true, false, false, false, false, {"添加分区组"}},
        {{"检票/组", "票版制作/组"}, false, false, false, false, false, {}},
        {{"检票/未分组"}, false, false, false, false, false, {}},
        {{"检票/组/甲"}, false, true, true, false, false, {"编辑分区组", "删除分区组"}},
        {{"检票/组/甲", "检票/组/乙", "票版制作/组/丙"}, false, false, true, false, false, {"删除分区组"}},
        {{"检票/组/甲", "检票/组"}, false, false, false, false, false, {}},
        {{"检票"}, false, false, false, true, false, {"复制分区组结构", copyFromTemplate, copyFromWeb}},
        {{"票版制作"}, false, false, false, true, false, {"复制分区组结构", copyFromCheck, copyFromWeb}},
        {{"网上售票"}, false, false, false, false, false, {}},
        {{"检票", "票版制作"}, false, false, false, false, false, {}},
        {{"检票/组/甲/一区"}, false, false, false, false, true, {"移动到分区组"}},
        {{"检票/组/甲/一区", "检票/组/乙/四区", "检票/未分组/散座"}, false, false, false, false, true, {"移动到分区组"}},
        // Sections of two classes have no targets in common.
        {{"检票/组/甲/一区", "票版制作/组/丙/五区"}, false, false, false, false, false, {}},
        {{"检票/未分组/散座", "网上售票/未分组/楼座"}, false, false, false, false, false, {}},
        {{"检票/组/甲/一区", "检票/组/甲"}, false, false, false, false, false, {}},
    };
    for (const Case& c : cases) {
        Select(c.selection);
        std::string name;
        for (const std::string& s : c.selection) name += s + " ";
        EXPECT_EQ(editor.CanAdd(), c.add) << name;
        EXPECT_EQ(editor.CanEdit(), c.edit) << name;
        EXPECT_EQ(editor.CanDelete(), c.del) << name;
        EXPECT_EQ(editor.CanCopyStructFrom(), c.copy) << name;
        EXPECT_EQ(editor.CanMoveSectionTo(), c.move) << name;
        // The menu offers an item only when its action is allowed; the copy submenu lists every
        // other class, 网上售票 included.
        EXPECT_EQ(MenuCaptions(), c.menu) << name;
    }
}

TEST_F(SGEditorTest, AddingRefusesADuplicateNameAndAddsSeveralGroupsInOneGo) {
    int next = 0;
    // Codes N1, N2 and so on are handed out in call order, so the dump shows which add happened
    // first.
    editor.OnGetCode = [&next](TQORSGVSTEditor&, std::string& code) {
        code = "N" + std::to_string(++next);
        return true;
    };
    Select({"检票/组"});
    // An empty name disables the buttons, the existing 甲 is refused, and 丁 is added with the box
    // cleared. OK with 丁 is then refused as a duplicate, and 戊 closes the dialog and is added.
    prop->steps = {{"", 'A'}, {"甲", 'A'}, {"丁", 'A'}, {"丁", 'O'}, {"戊", 'O'}};
    editor.Add();
    EXPECT_EQ(prop->captions, (std::vector<std::string>{"添加分区组"}));
    EXPECT_EQ(prop->startNames, (std::vector<std::string>{""}));
    EXPECT_EQ(prop->addShown, (std::vector<bool>{true}));
    EXPECT_EQ(prop->log, (std::vector<std::string>{" disabled refused", "甲 enabled refused", "丁 enabled added, box ''",
                                                   "丁 enabled refused", "戊 enabled closed"}));
    // One warning is shown per refused duplicate; the empty name is refused silently.
    EXPECT_EQ(dialogs->Records(), (std::vector<DialogRecord>{{DialogKind::Warning, "分区组名称不能重复！", "警告"},
                                                             {DialogKind::Warning, "分区组名称不能重复！", "警告"}}));
    EXPECT_EQ(Dump(Node("检票/组")), "sgtn_SecGroupValue 3 甲 G1\n"
                                     "  sgtn_GroupSecValue 4 一区 S1\n"
                                     "  sgtn_GroupSecValue 4 二区 S2\n"
                                     "  sgtn_GroupSecValue 4 三区 S3\n"
                                     "sgtn_SecGroupValue 3 乙 G2\n"
                                     "  sgtn_GroupSecValue 4 四区 S4\n"
                                     "sgtn_SecGroupValue 3 丁 N1\n"
                                     "sgtn_SecGroupValue 3 戊 N2\n");
    // Adding expands the parent 组 node.
    EXPECT_TRUE(TVirtualStringTree::Expanded(Node("检票/组")));
    EXPECT_EQ(events, (std::vector<std::string>{"added 检票/组/丁", "added 检票/组/戊"}));

    // The same name under another class is allowed; without a code source the code is empty.
    editor.OnGetCode = nullptr;
    Select({"票版制作/组"});
    prop->steps = {{"甲", 'O'}};
    editor.Add();
    EXPECT_EQ(Dump(Node("票版制作/组")), "sgtn_SecGroupValue 3 丙 G3\n"
                                         "  sgtn_GroupSecValue 4 五区 S6\n"
                                         "sgtn_SecGroupValue 3 甲 \n");
    // No new warning appears, because 甲 only clashes with groups of the same class.
    EXPECT_EQ(dialogs->Records().size(), 2u);
}

TEST_F(SGEditorTest, AFailingCodeSourceAddsNothingAndKeepsTheDialogOpen) {
    // A false return and an exception from the code source must behave the same.
    for (bool throws : {false, true}) {
        dialogs->Clear();
        events.clear();
        editor.OnGetCode = [throws](TQORSGVSTEditor&, std::string&) -> bool {
            if (throws) throw std::runtime_error("no code");
            return false;
        };
        Select({"网上售票/组"});
        prop->log.clear();
        prop->steps = {{"新组", 'O'}};
        editor.Add();
        // OK is refused, so the dialog stays open, and with no steps left it is cancelled.
        EXPECT_EQ(prop->log, (std::vector<std::string>{"新组 enabled refused"})) << throws;
        EXPECT_EQ(dialogs->Records(), (std::vector<DialogRecord>{{DialogKind::Error, "添加失败，系统错误", "错误"}}));
        EXPECT_EQ(Node("网上售票/组")->ChildCount(), 0);
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(SGEditorTest, RenamingRefusesANameOfASiblingAndKeepsItsOwn) {
    Select({"检票/组/甲"});
    // Keeping its own name leaves the buttons disabled, a sibling's name is refused with a
    // warning, and a new name closes the dialog.
    prop->steps = {{"甲", 'O'}, {"乙", 'O'}, {"甲二", 'O'}};
    editor.PopupMenu().Popup();
    ASSERT_EQ(editor.PopupMenu().Items().front().Caption, "编辑分区组");
    editor.PopupMenu().Items().front().OnClick();
    EXPECT_EQ(prop->captions, (std::vector<std::string>{"编辑分区组"}));
    EXPECT_EQ(prop->startNames, (std::vector<std::string>{"甲"}));
    EXPECT_EQ(prop->addShown, (std::vector<bool>{false}));
    EXPECT_EQ(prop->log, (std::vector<std::string>{"甲 disabled refused", "乙 enabled refused", "甲二 enabled closed"}));
    EXPECT_EQ(dialogs->Records(), (std::vector<DialogRecord>{{DialogKind::Warning, "分区组名称不能重复！", "警告"}}));
    // Renaming keeps the group's code.
    EXPECT_EQ(TQORVST::NodeData(Node("检票/组/甲二"))->NodeExtraData, "G1");
    EXPECT_EQ(events, (std::vector<std::string>{"edited 检票/组/甲二"}));

    // A name used by a group of another class is free here.
    Select({"检票/组/乙"});
    prop->steps = {{"丙", 'O'}};
    // 丙 belongs to 票版制作, so it does not clash inside 检票.
    editor.Edit("乙");
    EXPECT_EQ(tree.GetText(Node("检票/组/丙"), 0), "丙");
}

TEST_F(SGEditorTest, DeletingGroupsAsksFirstAndLeavesTheirSectionsUngrouped) {
    Select({"检票/组/甲", "检票/组/乙"});
    // The question lists each selected group name in quotes, one per line, after a blank line.
    const std::string question = "请确认，以下所选分区组将被删除!\n\n\"甲\"\n\"乙\"\n";
    const std::string before = Dump();
    // Answering no must leave the tree and the events untouched.
    dialogs->ScriptConfirm(platform::IDNO);
    editor.Delete(tree.GetSelectedNodes());
    EXPECT_EQ(dialogs->Records(), (std::vector<DialogRecord>{{DialogKind::Confirm, question, "请确认"}}));
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(events.empty());

    dialogs->ScriptConfirm(platform::IDYES);
    editor.Delete(tree.GetSelectedNodes());
    EXPECT_EQ(dialogs->Last(), (DialogRecord{DialogKind::Confirm, question, "请确认"}));
    // The sections of the deleted groups join 未分组 after its existing entry, in group order and
    // then section order.
    EXPECT_EQ(Dump(Node("检票")), "sgtn_SecGroupName 2 组 \n"
                                  "sgtn_UnGroupSecName 2 未分组 \n"
                                  "  sgtn_UnGroupSecValue 3 散座 S5\n"
                                  "  sgtn_UnGroupSecValue 3 一区 S1\n"
                                  "  sgtn_UnGroupSecValue 3 二区 S2\n"
                                  "  sgtn_UnGroupSecValue 3 三区 S3\n"
                                  "  sgtn_UnGroupSecValue 3 四区 S4\n");
    // Each section is added under 未分组 before it is deleted from its group, and each group is
    // deleted after its last section.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "added 检票/未分组/一区", "deleted 检票/组/甲/一区", "added 检票/未分组/二区",
                          "deleted 检票/组/甲/二区", "added 检票/未分组/三区", "deleted 检票/组/甲/三区",
                          "deleted 检票/组/甲", "added 检票/未分组/四区", "deleted 检票/组/乙/四区", "deleted 检票/组/乙"}));
    // Deleted nodes leave no selection behind.
    EXPECT_EQ(tree.SelectedCount(), 0);
    // The other class's group of the same level is untouched.
    EXPECT_EQ(Node("票版制作/组")->ChildCount(), 1);
}

TEST_F(SGEditorTest, MovingOffersTheTargetsOfTheSectionsClassAndMovesBothWays) {
    // Grouped: the other groups and "未分组", never its own group. Ungrouped: every group.
    struct Case {
        std::vector<std::string> selection;
        std::vector<std::string> sections, targets;
    };
    const Case cases[] = {
        {{"检票/组/甲/一区", "检票/组/甲/三区"}, {"一区", "三区"}, {"乙", "未分组"}},
        {{"检票/组/乙/四区"}, {"四区"}, {"未分组", "甲"}},
        {{"检票/未分组/散座"}, {"散座"}, {"乙", "甲"}},
        {{"网上售票/未分组/楼座"}, {"楼座"}, {}},
    };
    const std::string before = Dump();
    for (const Case& c : cases) {
        Select(c.selection);
        move->choose.clear();
        editor.MoveSectionTo();
        // Both lists are compared sorted, so the order in which targets are offered is not part of
        // the check.
        auto sorted = [](std::vector<std::string> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(move->sections, sorted(c.sections)) << c.selection.front();
        EXPECT_EQ(move->targets, sorted(c.targets)) << c.selection.front();
        // OK stays disabled until a target is chosen.
        EXPECT_FALSE(move->okBeforeChoice);
    }
    EXPECT_EQ(Dump(), before);  // cancelled every time
    EXPECT_TRUE(events.empty());

    Select({"检票/组/甲/一区", "检票/组/甲/三区"});
    move->choose = "乙";
    editor.MoveSectionTo();
    Select({"检票/未分组/散座"});
    move->choose = "甲";
    editor.MoveSectionTo();
    Select({"检票/组/乙/四区"});
    move->choose = "未分组";
    editor.MoveSectionTo();
    // Moved sections go to the end of their target; a section entering a group becomes a group
    // section, one entering 未分组 becomes an ungrouped section, and each keeps its code.
    EXPECT_EQ(Dump(Node("检票")), "sgtn_SecGroupName 2 组 \n"
                                  "  sgtn_SecGroupValue 3 甲 G1\n"
                                  "    sgtn_GroupSecValue 4 二区 S2\n"
                                  "    sgtn_GroupSecValue 4 散座 S5\n"
                                  "  sgtn_SecGroupValue 3 乙 G2\n"
                                  "    sgtn_GroupSecValue 4 一区 S1\n"
                                  "    sgtn_GroupSecValue 4 三区 S3\n"
                                  "sgtn_UnGroupSecName 2 未分组 \n"
                                  "  sgtn_UnGroupSecValue 3 四区 S4\n");
    // Each move adds the new node before deleting the old one, section by section.
    EXPECT_EQ(events, (std::vector<std::string>{"added 检票/组/乙/一区", "deleted 检票/组/甲/一区",
                                                "added 检票/组/乙/三区", "deleted 检票/组/甲/三区",
                                                "added 检票/组/甲/散座", "deleted 检票/未分组/散座",
                                                "added 检票/未分组/四区", "deleted 检票/组/乙/四区"}));
    // Each target that receives sections is expanded.
    EXPECT_TRUE(TVirtualStringTree::Expanded(Node("检票/组/乙")));
    EXPECT_TRUE(TVirtualStringTree::Expanded(Node("检票/未分组")));

    // Sections of two classes are refused as a whole: nothing leaves its class.
    const std::string now = Dump();
    Select({"检票/组/甲/二区", "票版制作/组/丙/五区"});
    move->choose = "乙";
    move->sections.clear();
    // Sections from two classes are refused before the dialog opens, which is why the cleared
    // sections list stays empty.
    editor.MoveSectionTo();
    EXPECT_TRUE(move->sections.empty());
    EXPECT_EQ(Dump(), now);
}

TEST_F(SGEditorTest, CopyingAStructureReplacesTheTargetsGroupsButNeverItself) {
    Select({"票版制作"});
    editor.PopupMenu().Popup();
    // The first item is the copy menu, and its two sub-items name the other classes.
    const TQORSGMenuItem& copy = editor.PopupMenu().Items().at(0);
    ASSERT_EQ(copy.Items.size(), 2u);
    ASSERT_EQ(copy.Items[0].Caption, "从“检票”中复制");
    copy.Items[0].OnClick();
    // After the copy, the target's subtree equals the source's, codes included.
    EXPECT_EQ(Dump(Node("票版制作")), Dump(Node("检票")));
    // The old nodes are reported deleted last child first, each after its children; the copies are
    // reported added child before parent, in source order.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "deleted 票版制作/未分组/包厢", "deleted 票版制作/未分组", "deleted 票版制作/组/丙/五区",
                          "deleted 票版制作/组/丙", "deleted 票版制作/组", "added 票版制作/组/甲/一区",
                          "added 票版制作/组/甲/二区", "added 票版制作/组/甲/三区", "added 票版制作/组/甲",
                          "added 票版制作/组/乙/四区", "added 票版制作/组/乙", "added 票版制作/组",
                          "added 票版制作/未分组/散座", "added 票版制作/未分组"}));

    // The menu opened on another class offers every class but that one.
    Select({"检票"});
    editor.PopupMenu().Popup();
    std::vector<std::string> subs;
    for (const TQORSGMenuItem& item : editor.PopupMenu().Items().at(0).Items) subs.push_back(item.Caption);
    EXPECT_EQ(subs, (std::vector<std::string>{"从“票版制作”中复制", "从“网上售票”中复制"}));

    // Onto itself, or onto the web-sale class, nothing happens.
    events.clear();
    const std::string before = Dump();
    // The same node as source and target, the web-sale class as target, and nodes that are not
    // classes all do nothing.
    editor.CopyStructFrom(Node("检票"), Node("检票"));
    editor.CopyStructFrom(Node("网上售票"), Node("检票"));
    editor.CopyStructFrom(Node("检票/组"), Node("票版制作/组"));
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(events.empty());

    // The web-sale class can be a source.
    editor.CopyStructFrom(Node("检票"), Node("网上售票"));
    EXPECT_EQ(Dump(Node("检票")), Dump(Node("网上售票")));
}

TEST_F(SGEditorTest, TheTreeAndTheSectionGroupDocumentGoThroughTheTreeDocumentUnchanged) {
    // Saves the tree, rereads the XML text, loads it into a second editor and saves again; both
    // texts must match.
    const std::unique_ptr<TQORVSTXML> saved = editor.SaveTreeNodes();
    TQORVSTXML reread;
    reread.SetXMLString(saved->GetXMLString());

    TVirtualStringTree other;
    TQORSGVST second(other);
    second.LoadTreeNodes(reread);
    EXPECT_EQ(second.SaveTreeNodes()->GetXMLString(), saved->GetXMLString());
    EXPECT_EQ(other.TotalCount(), tree.TotalCount());
    // Saving the editor's tree gives the same text as converting the sample directly.
    EXPECT_EQ(saved->GetXMLString(), TQORXMLConvert::Convert(*SampleDocument())->GetXMLString());

    // Converting the reread tree document back gives the original section-group XML.
    EXPECT_EQ(TQORXMLConvert::Convert(reread)->GetXMLString(), SampleDocument()->GetXMLString());

    // An empty tree document adds nothing.
    second.LoadTreeNodes(TQORVSTXML());
    // The counts still match, so loading an empty document leaves the earlier nodes in place.
    EXPECT_EQ(other.TotalCount(), tree.TotalCount());
}

TEST(SGConvertTest, ShowTextAndDescriptionStayOutOfTheTree) {
    TQORSgXml doc;
    // Both sections are given show text and a description, which the tree has no place for.
    doc.GetugsnxmlNode(doc.GetClassElement(2))->AddLeafXmlNode({"S1", "楼座", "楼上", "二层"});
    doc.GetsgnxmlNode(doc.GetClassElement(2))->AddBranchXmlNode({"G", "组一", {{"S2", "池座", "池", "一层"}}});
    // A round trip from the section-group document to the tree document and back.
    const std::unique_ptr<TQORSgXml> back = TQORXMLConvert::Convert(*TQORXMLConvert::Convert(doc));
    const pugi::xml_node web = back->GetClassElement(2);
    auto* section = dynamic_cast<TsecXmlNode*>(back->GetugsnxmlNode(web)->GetLeafXmlNode(0));
    // The last two fields come back empty.
    EXPECT_EQ(section->GetData(), (SectionData{"S1", "楼座", "", ""}));
    auto* group = dynamic_cast<TsgvXmlNode*>(back->GetsgnxmlNode(web)->GetBranchXmlNode(0));
    EXPECT_EQ(*group->GetBranchData(), (SectionGroupData{"G", "组一", {{"S2", "池座", "", ""}}}));

    // Top-level nodes that are not classes are passed over.
    TQORVSTXML tree;
    // A level-2 group node placed at the top level, not under a class.
    const pugi::xml_node stray = tree.Add({"sgtn_SecGroupName", "2", "组", ""});
    tree.Add({"sgtn_SecGroupValue", "3", "孤组", "X"}, stray);
    // The stray group is dropped, so the result equals an empty section-group document.
    EXPECT_EQ(TQORXMLConvert::Convert(tree)->GetXMLString(), TQORSgXml().GetXMLString());
}

}  // namespace
}  // namespace qor
