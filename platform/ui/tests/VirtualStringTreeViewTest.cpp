// The Qt view of the tree model: header, rows and texts as the tree gives
// them, refilling, and the focused node and the current row in step.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QItemSelectionModel>

#include "QtTestApp.h"
#include "VirtualStringTreeView.h"

namespace qor::platform {
namespace {

struct Person {
    std::string name;
    std::string phone;
};

class VirtualStringTreeViewTest : public ::testing::Test {
protected:
    // The view is a Qt widget, so an application object must exist before the first fixture builds
    // one.
    static void SetUpTestSuite() { testing::EnsureApplication(); }

    void SetUp() override {
        // Must come before any AddChild, because each node takes its record from the type set when
        // it is added; otherwise GetNodeData<Person> gives nullptr.
        tree.SetNodeDataType<Person>();
        tree.SetHeaderColumns({{"姓名", 100}, {"电话", 130}});
        // Column 0 gives the name, and every other column gives the phone.
        tree.OnGetText = [](TVirtualStringTree& t, TVirtualNode* n, int column, TVSTTextType, std::string& text) {
            const Person* p = t.GetNodeData<Person>(n);
            text = column == 0 ? p->name : p->phone;
        };
    }

    void Fill(const std::vector<Person>& people) {
        // The batch turns the Clear and all the additions into one reset, which the view gets when
        // the batch object leaves the scope.
        TVirtualTreeUpdate batch(tree);
        tree.Clear();
        for (const Person& p : people) *tree.GetNodeData<Person>(tree.AddChild()) = p;
    }

    std::string Text(int row, int column) {
        // Reads through the Qt model, the same path the view takes, so the test checks what the
        // screen would show.
        const TVirtualStringTreeModel& m = view.Model();
        return m.data(m.index(row, column)).toString().toStdString();
    }

    TVirtualStringTree tree;
    // Members are built in declaration order, so the tree exists before the view is given it and
    // outlives it on destruction.
    TVirtualStringTreeView view{tree};
};

TEST_F(VirtualStringTreeViewTest, ShowsTheTreesHeaderRowsAndTexts) {
    Fill({{"孙丽", "01065550100"}, {"王芳", "01065550101"}});
    const TVirtualStringTreeModel& m = view.Model();
    ASSERT_EQ(m.rowCount(), 2);
    ASSERT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString().toStdString(), "姓名");
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString().toStdString(), "电话");
    // A column past the header count gives an invalid QVariant, not an empty caption.
    EXPECT_FALSE(m.headerData(2, Qt::Horizontal).isValid());
    EXPECT_EQ(Text(0, 0), "孙丽");
    EXPECT_EQ(Text(1, 1), "01065550101");
    // A node with no children reports zero rows under its index.
    EXPECT_EQ(m.rowCount(m.index(0, 0)), 0);
    EXPECT_EQ(view.columnWidth(0), 100);
    EXPECT_EQ(view.columnWidth(1), 130);
    // The tree starts with its header hidden, and the view copies that.
    EXPECT_TRUE(view.header()->isHidden());

    tree.SetHeaderVisible(true);
    // Replacing the columns reaches the view through Changing and Changed, which resize and
    // relabel it.
    tree.SetHeaderColumns({{"姓名", 80}, {"电话", 60}, {"地址", 250}});
    EXPECT_FALSE(view.header()->isHidden());
    EXPECT_EQ(m.columnCount(), 3);
    EXPECT_EQ(view.columnWidth(2), 250);
}

TEST_F(VirtualStringTreeViewTest, ARefillReplacesTheRowsAndTextsAreAskedForAfresh) {
    Fill({{"孙丽", "1"}, {"王芳", "2"}, {"周强", "3"}});
    ASSERT_EQ(view.Model().rowCount(), 3);
    Fill({{"吴敏", "4"}});
    ASSERT_EQ(view.Model().rowCount(), 1);
    EXPECT_EQ(Text(0, 0), "吴敏");
    // Records changed in place show on the next question.
    tree.GetNodeData<Person>(tree.GetFirst())->name = "赵磊";
    // No InvalidateNode call here: the model asks the text event on every read, so the changed
    // record shows at once.
    EXPECT_EQ(Text(0, 0), "赵磊");
}

TEST_F(VirtualStringTreeViewTest, ChildNodesHangUnderTheirParentsRow) {
    Fill({{"a", ""}});
    TVirtualNode* child = tree.AddChild(tree.GetFirst());
    tree.GetNodeData<Person>(child)->name = "a1";
    const TVirtualStringTreeModel& m = view.Model();
    const QModelIndex parent = m.index(0, 0);
    ASSERT_EQ(m.rowCount(parent), 1);
    const QModelIndex c = m.index(0, 1, parent);
    // An index in column 1 still maps back to the node of its row.
    EXPECT_EQ(m.NodeOf(c), child);
    EXPECT_EQ(m.parent(c), parent);
    EXPECT_EQ(m.data(m.index(0, 0, parent)).toString().toStdString(), "a1");
}

TEST_F(VirtualStringTreeViewTest, TheCurrentRowAndTheFocusedNodeFollowEachOther) {
    Fill({{"孙丽", "1"}, {"王芳", "2"}, {"周强", "3"}});
    std::vector<int> focused;
    // Records the sibling index of each newly focused node, or -1 for none, to check the order and
    // number of notices.
    tree.OnFocusChanged = [&focused](TVirtualStringTree&, TVirtualNode* n) { focused.push_back(n ? n->Index() : -1); };

    // Making a row current in the view moves the tree's focus to that row's node.
    view.selectionModel()->setCurrentIndex(view.Model().index(1, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_NE(tree.FocusedNode(), nullptr);
    EXPECT_EQ(tree.FocusedNode()->Index(), 1);

    tree.SetFocusedNode(tree.RootNode(2));
    EXPECT_EQ(view.currentIndex().row(), 2);
    // One notice comes from the view-driven change and one from SetFocusedNode, giving {1, 2}.
    EXPECT_EQ(focused, (std::vector<int>{1, 2}));

    Fill({{"吴敏", "4"}});
    // Clear inside the batch drops the focus; the notice waits until the view has reset, and the
    // view then has no selection.
    EXPECT_EQ(tree.FocusedNode(), nullptr);
    EXPECT_FALSE(view.selectionModel()->hasSelection());
}

TEST_F(VirtualStringTreeViewTest, SelectedAndExpandedNodesFollowTheViewBothWays) {
    Fill({{"a", ""}, {"b", ""}, {"c", ""}});
    tree.SetMultiSelect(true);
    TVirtualNode* a = tree.RootNode(0);
    TVirtualNode* b = tree.RootNode(1);
    TVirtualNode* c = tree.RootNode(2);
    TVirtualNode* a1 = tree.AddChild(a);
    // Multi-select in the tree maps to ExtendedSelection in the view.
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection);
    const TVirtualStringTreeModel& m = view.Model();

    // View to tree.
    QItemSelection both;
    both.select(m.index(0, 0), m.index(0, 0));
    both.select(m.index(2, 0), m.index(2, 0));
    view.selectionModel()->select(both, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // GetSelectedNodes returns display order, whatever order the view selected in.
    EXPECT_EQ(tree.GetSelectedNodes(), (std::vector<TVirtualNode*>{a, c}));
    view.expand(m.index(0, 0));
    EXPECT_TRUE(TVirtualStringTree::Expanded(a));

    // Tree to view, also after the nodes changed.
    tree.SetSelectedNodes({b, a1});
    EXPECT_FALSE(view.selectionModel()->isRowSelected(0, QModelIndex()));
    EXPECT_TRUE(view.selectionModel()->isRowSelected(1, QModelIndex()));
    // a1 is a child of a, so its row is checked under a's index.
    EXPECT_TRUE(view.selectionModel()->isRowSelected(0, m.index(0, 0)));
    tree.AddChild(b);
    tree.SetExpanded(b, true);
    // Changing b's children keeps a expanded in the view, and b's new expansion shows as well.
    EXPECT_TRUE(view.isExpanded(m.index(0, 0)));
    EXPECT_TRUE(view.isExpanded(m.index(1, 0)));
    EXPECT_TRUE(view.selectionModel()->isRowSelected(1, QModelIndex()));
    // Moving the focus leaves the selection alone.
    tree.SetFocusedNode(c);
    EXPECT_EQ(view.currentIndex().row(), 2);
    // a1 comes before b because a's children precede the next root in display order.
    EXPECT_EQ(tree.GetSelectedNodes(), (std::vector<TVirtualNode*>{a1, b}));
    view.collapse(m.index(1, 0));
    EXPECT_FALSE(TVirtualStringTree::Expanded(b));
}

}  // namespace
}  // namespace qor::platform
