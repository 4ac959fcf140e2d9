// The tree model: records per node, order of the nodes, the text event, the
// focus and how changes reach the views.

#include "VirtualStringTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::platform {
namespace {

// The std::string member lets the tests tell whether each node holds its own freshly built record.
struct Row {
    std::string name;
    double amount = 0;
    bool flag = false;
};

// Logs each observer call with counts taken at that moment. So "changing:N" gives the count before
// a change, and "changed:N" the count after it.
class Recorder : public IVirtualTreeObserver {
public:
    void TreeChanging(TVirtualStringTree& tree) override { log.push_back("changing:" + std::to_string(tree.TotalCount())); }
    void TreeChanged(TVirtualStringTree& tree) override { log.push_back("changed:" + std::to_string(tree.TotalCount())); }
    void FocusChanged(TVirtualStringTree&, TVirtualNode* node) override {
        log.push_back(node ? "focus:" + std::to_string(node->Index()) : "focus:none");
    }
    void SelectionChanged(TVirtualStringTree& tree) override {
        log.push_back("selected:" + std::to_string(tree.SelectedCount()));
    }
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST(VirtualStringTreeTest, EachNewNodeHoldsAFreshRecordOfTheChosenType) {
    TVirtualStringTree tree;
    // A node added before any record type has no record, and the record size is 0.
    TVirtualNode* bare = tree.AddChild();
    EXPECT_EQ(tree.GetNodeData<Row>(bare), nullptr);
    EXPECT_EQ(tree.NodeDataSize(), 0u);

    tree.SetNodeDataType<Row>();
    // Only nodes added after this call are checked for a record. The earlier node is still
    // counted, which makes three roots.
    EXPECT_EQ(tree.NodeDataSize(), sizeof(Row));
    TVirtualNode* first = tree.AddChild();
    TVirtualNode* second = tree.AddChild();
    Row* a = tree.GetNodeData<Row>(first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "");
    EXPECT_EQ(a->amount, 0);
    a->name = "first";
    // Records are per node, and asked for by another type there is none.
    EXPECT_EQ(tree.GetNodeData<Row>(second)->name, "");
    EXPECT_EQ(tree.GetNodeData<Row>(first)->name, "first");
    // Asking with a type other than the one set answers null, as does asking with a null node.
    EXPECT_EQ(tree.GetNodeData<int>(first), nullptr);
    EXPECT_EQ(tree.GetNodeData<Row>(static_cast<TVirtualNode*>(nullptr)), nullptr);
    EXPECT_EQ(tree.RootNodeCount(), 3);
}

TEST(VirtualStringTreeTest, NodesComeInDisplayOrderParentsBeforeChildren) {
    TVirtualStringTree tree;
    tree.SetNodeDataType<Row>();
    auto add = [&tree](TVirtualNode* parent, const char* name) {
        TVirtualNode* n = tree.AddChild(parent);
        tree.GetNodeData<Row>(n)->name = name;
        return n;
    };
    TVirtualNode* a = add(nullptr, "a");
    TVirtualNode* b = add(nullptr, "b");
    TVirtualNode* a1 = add(a, "a1");
    // Children are added out of order, with c before b1. The walk below is still depth first, each
    // parent before its children.
    add(a1, "a1x");
    add(a, "a2");
    add(nullptr, "c");
    add(b, "b1");
    std::string order;
    for (TVirtualNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) order += tree.GetNodeData<Row>(n)->name + " ";
    EXPECT_EQ(order, "a a1 a1x a2 b b1 c ");
    EXPECT_EQ(tree.TotalCount(), 7);
    EXPECT_EQ(tree.RootNodeCount(), 3);
    EXPECT_EQ(a1->Parent(), a);
    // Index is the position among siblings. Out-of-range positions, such as root 3 of 3 or child
    // -1, answer null.
    EXPECT_EQ(a1->Index(), 0);
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(a->ChildCount(), 2);
    EXPECT_EQ(tree.RootNode(3), nullptr);
    EXPECT_EQ(a->Child(-1), nullptr);

    tree.Clear();
    EXPECT_EQ(tree.GetFirst(), nullptr);
    EXPECT_EQ(tree.TotalCount(), 0);
}

TEST(VirtualStringTreeTest, TextsComeFromTheTextEvent) {
    TVirtualStringTree tree;
    tree.SetNodeDataType<Row>();
    TVirtualNode* node = tree.AddChild();
    tree.GetNodeData<Row>(node)->name = "孙丽";
    // With no OnGetText handler every text is empty.
    EXPECT_EQ(tree.GetText(node, 0), "");

    std::vector<TVSTTextType> kinds;
    tree.OnGetText = [&kinds](TVirtualStringTree& t, TVirtualNode* n, int column, TVSTTextType kind,
                              std::string& text) {
        kinds.push_back(kind);
        text = column == 0 ? t.GetNodeData<Row>(n)->name : "#" + std::to_string(column);
    };
    EXPECT_EQ(tree.GetText(node, 0), "孙丽");
    EXPECT_EQ(tree.GetText(node, 4, TVSTTextType::ttStatic), "#4");
    // The kind defaults to ttNormal when none is passed.
    EXPECT_EQ(kinds, (std::vector<TVSTTextType>{TVSTTextType::ttNormal, TVSTTextType::ttStatic}));
    // No node, no question.
    EXPECT_EQ(tree.GetText(nullptr, 0), "");
    // A null node never reaches the handler.
    EXPECT_EQ(kinds.size(), 2u);
}

TEST(VirtualStringTreeTest, ViewsHearOfEachChangeOrOnceForAnUpdateBatch) {
    TVirtualStringTree tree;
    Recorder views;
    tree.AddObserver(&views);
    // Registering the same observer twice still gives one call per event.
    tree.AddObserver(&views);  // once is enough
    tree.SetHeaderColumns({{"姓名", 100}, {"电话", 130}});
    tree.SetHeaderVisible(true);
    tree.SetHeaderVisible(true);  // no change, no news
    tree.AddChild();
    // Setting the columns and first showing the header each send changing and changed with 0
    // nodes. The repeated SetHeaderVisible sends nothing, and AddChild goes from 0 to 1.
    EXPECT_EQ(views.log, (Log{"changing:0", "changed:0", "changing:0", "changed:0", "changing:0", "changed:1"}));
    EXPECT_EQ(tree.HeaderColumns().size(), 2u);
    EXPECT_EQ(tree.HeaderColumns()[1].Text, "电话");
    EXPECT_EQ(tree.HeaderColumns()[1].Width, 130);
    EXPECT_TRUE(tree.HeaderVisible());

    views.log.clear();
    tree.BeginUpdate();
    // Inside the outer batch, the first change sends changing with the count before it, 1. changed
    // waits for the outermost EndUpdate and carries the final count, 3.
    tree.Clear();
    tree.BeginUpdate();
    for (int i = 0; i < 3; ++i) tree.AddChild();
    tree.EndUpdate();
    EXPECT_EQ(views.log, (Log{"changing:1"}));
    tree.EndUpdate();
    EXPECT_EQ(views.log, (Log{"changing:1", "changed:3"}));
    // A batch without changes tells nothing; an unmatched end does no harm.
    views.log.clear();
    // An empty batch sends nothing, and the extra EndUpdate is ignored.
    tree.BeginUpdate();
    tree.EndUpdate();
    tree.EndUpdate();
    EXPECT_TRUE(views.log.empty());

    tree.RemoveObserver(&views);
    // A removed observer hears nothing more.
    tree.AddChild();
    EXPECT_TRUE(views.log.empty());
}

TEST(VirtualStringTreeTest, FocusFollowsTheCallerAndGoesWithTheNodes) {
    TVirtualStringTree tree;
    Recorder views;
    tree.AddObserver(&views);
    TVirtualNode* first = tree.AddChild();
    TVirtualNode* second = tree.AddChild();
    std::vector<TVirtualNode*> told;
    tree.OnFocusChanged = [&told](TVirtualStringTree&, TVirtualNode* n) { told.push_back(n); };
    views.log.clear();

    // Focus news goes to both OnFocusChanged and the observers, once per real change.
    tree.SetFocusedNode(second);
    tree.SetFocusedNode(second);  // the same node again tells nothing
    tree.SetFocusedNode(first);
    EXPECT_EQ(tree.FocusedNode(), first);
    EXPECT_EQ(told, (std::vector<TVirtualNode*>{second, first}));
    EXPECT_EQ(views.log, (Log{"focus:1", "focus:0"}));

    views.log.clear();
    // Clearing drops the focus. The focus news comes after changing and changed, with a null node.
    tree.Clear();
    EXPECT_EQ(tree.FocusedNode(), nullptr);
    EXPECT_EQ(told.back(), nullptr);
    EXPECT_EQ(views.log, (Log{"changing:2", "changed:0", "focus:none"}));
    // Clearing a tree without focus says nothing about focus.
    told.clear();
    // A tree without focus says nothing about focus when cleared.
    tree.Clear();
    EXPECT_TRUE(told.empty());

    // Inside a batch the focus news waits until the views have the new nodes.
    tree.SetFocusedNode(tree.AddChild());
    // Focus is set on a fresh node first, so the batch below has a focus to lose.
    views.log.clear();
    told.clear();
    tree.BeginUpdate();
    tree.Clear();
    tree.AddChild();
    // Inside the batch the loss of focus is held back. At EndUpdate it comes after changed, so the
    // views already see the new node.
    EXPECT_TRUE(told.empty());
    tree.EndUpdate();
    EXPECT_EQ(told, (std::vector<TVirtualNode*>{nullptr}));
    EXPECT_EQ(views.log, (Log{"changing:1", "changed:1", "focus:none"}));
}

TEST(VirtualStringTreeTest, DeletingANodeTakesItsSubtreeFocusAndSelection) {
    TVirtualStringTree tree;
    tree.SetNodeDataType<Row>();
    tree.SetMultiSelect(true);
    auto add = [&tree](TVirtualNode* parent, const char* name) {
        TVirtualNode* n = tree.AddChild(parent);
        tree.GetNodeData<Row>(n)->name = name;
        return n;
    };
    TVirtualNode* a = add(nullptr, "a");
    TVirtualNode* a1 = add(a, "a1");
    TVirtualNode* a1x = add(a1, "a1x");
    TVirtualNode* a2 = add(a, "a2");
    TVirtualNode* b = add(nullptr, "b");
    EXPECT_EQ(a1x->Level(), 2);
    EXPECT_EQ(b->Level(), 0);
    tree.SetFocusedNode(a1x);
    tree.SetSelectedNodes({a1x, b});
    Recorder views;
    tree.AddObserver(&views);

    // Removing a1 takes a1x too, which was focused and selected. The log shows 5 nodes before and
    // 3 after, then the focus news, then the selection news.
    tree.DeleteNode(a1);
    EXPECT_EQ(tree.FocusedNode(), nullptr);
    EXPECT_EQ(tree.GetSelectedNodes(), (std::vector<TVirtualNode*>{b}));
    EXPECT_EQ(a->ChildCount(), 1);
    EXPECT_EQ(a->Child(0), a2);
    EXPECT_EQ(a2->Index(), 0);  // the siblings are numbered afresh
    EXPECT_EQ(views.log, (Log{"changing:5", "changed:3", "focus:none", "selected:1"}));

    // Deleting children keeps the parent; a node without children changes nothing.
    views.log.clear();
    // b has no children, so nothing changes and nothing is told.
    tree.DeleteChildren(b);
    EXPECT_TRUE(views.log.empty());
    tree.DeleteChildren(a);
    EXPECT_EQ(a->ChildCount(), 0);
    EXPECT_EQ(tree.TotalCount(), 2);
    EXPECT_TRUE(TVirtualStringTree::Selected(b));
    // A null node is ignored.
    tree.DeleteNode(nullptr);
    EXPECT_EQ(tree.TotalCount(), 2);
}

TEST(VirtualStringTreeTest, SelectionIsOneNodeUnlessMultiSelectIsOn) {
    TVirtualStringTree tree;
    TVirtualNode* a = tree.AddChild();
    TVirtualNode* b = tree.AddChild(a);
    TVirtualNode* c = tree.AddChild();
    Recorder views;
    tree.AddObserver(&views);

    // Without multi-select, each SetSelected replaces the single selected node.
    tree.SetSelected(c, true);
    tree.SetSelected(b, true);
    EXPECT_EQ(tree.GetSelectedNodes(), (std::vector<TVirtualNode*>{b}));
    // From a list, only its first node is kept.
    tree.SetSelectedNodes({c, a});
    EXPECT_EQ(tree.GetSelectedNodes(), (std::vector<TVirtualNode*>{c}));

    tree.SetMultiSelect(true);
    tree.SetSelected(a, true);
    tree.SetSelected(b, true);
    // Display order, whatever the order of choosing.
    EXPECT_EQ(tree.GetSelectedNodes(), (std::vector<TVirtualNode*>{a, b, c}));
    tree.SetSelected(b, false);
    EXPECT_EQ(tree.GetSelectedNodes(), (std::vector<TVirtualNode*>{a, c}));
    views.log.clear();
    // The log holds two entries: one when leaving multi-select drops c, and one for the clear.
    tree.SetSelectedNodes({a, c});  // the same set tells nothing
    EXPECT_TRUE(views.log.empty());
    // Going back to single selection keeps the first.
    tree.SetMultiSelect(false);
    // Of the selected a and c, the one first in display order is kept.
    EXPECT_EQ(tree.GetSelectedNodes(), (std::vector<TVirtualNode*>{a}));
    tree.ClearSelection();
    EXPECT_EQ(tree.SelectedCount(), 0);
    EXPECT_EQ(views.log, (Log{"selected:1", "selected:0"}));

    // Inside a batch the news waits for its end, as focus does.
    tree.BeginUpdate();
    // Selection news waits for the batch's end, as focus news does.
    tree.SetSelected(c, true);
    EXPECT_EQ(views.log.size(), 2u);
    tree.EndUpdate();
    EXPECT_EQ(views.log.back(), "selected:1");
}

TEST(VirtualStringTreeTest, ExpansionIsKeptPerNode) {
    TVirtualStringTree tree;
    TVirtualNode* a = tree.AddChild();
    TVirtualNode* a1 = tree.AddChild(a);
    TVirtualNode* b = tree.AddChild();
    // New nodes start collapsed.
    EXPECT_FALSE(TVirtualStringTree::Expanded(a));
    tree.SetExpanded(a, true);
    EXPECT_TRUE(TVirtualStringTree::Expanded(a));
    EXPECT_FALSE(TVirtualStringTree::Expanded(b));
    // FullExpand sets the flag on every node, leaf nodes and childless roots included.
    tree.FullExpand();
    EXPECT_TRUE(TVirtualStringTree::Expanded(a1));
    EXPECT_TRUE(TVirtualStringTree::Expanded(b));
    // Collapsing a parent leaves its children's flags as they were.
    tree.SetExpanded(a, false);
    EXPECT_FALSE(TVirtualStringTree::Expanded(a));
    EXPECT_TRUE(TVirtualStringTree::Expanded(a1));
}

}  // namespace
}  // namespace qor::platform
