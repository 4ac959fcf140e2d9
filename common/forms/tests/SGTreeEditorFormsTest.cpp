// The section-group editor on screen, driven the way a clerk does it: rows
// clicked in the tree, the pop-up menu's entries clicked, the name and move
// dialogs filled in and their buttons pressed.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <stdlib.h>
#include <unistd.h>

#include "QORSGVSTView.h"
#include "QORUIMoveSectionProp.h"
#include "QORUIVSTEditorProp.h"
#include "SGTreeEditorWindow.h"
#include "QtDialogService.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::RecordingDialogService;

// Class 0 gets groups 甲 (sections 一区 and 二区) and 乙 (empty), plus the ungrouped 散座. Class 1 gets
// only the ungrouped 包厢. The tests reach these through paths such as 检票/组/甲, whose class and
// folder names are not set here.
std::unique_ptr<TQORSgXml> Sample() {
    auto doc = std::make_unique<TQORSgXml>();
    doc->GetsgnxmlNode(doc->GetClassElement(0))->AddBranchXmlNode({"G1", "甲", {{"S1", "一区", "", ""}, {"S2", "二区", "", ""}}});
    doc->GetsgnxmlNode(doc->GetClassElement(0))->AddBranchXmlNode({"G2", "乙", {}});
    doc->GetugsnxmlNode(doc->GetClassElement(0))->AddLeafXmlNode({"S3", "散座", "", ""});
    doc->GetugsnxmlNode(doc->GetClassElement(1))->AddLeafXmlNode({"S4", "包厢", "", ""});
    return doc;
}

// Runs `clerk` on the modal dialog of type D once it is shown.
template <class D>
void WhenShown(std::function<void(D&)> clerk) {
    // singleShot(0) queues the clerk before the menu click that opens the dialog. The dialog's
    // exec loop then runs it while the dialog is the active modal widget.
    QTimer::singleShot(0, [clerk] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        // An ASSERT inside the lambda returns only from the lambda. A missing dialog records a
        // failure, but the test itself carries on.
        ASSERT_NE(dialog, nullptr) << "no dialog shown";
        clerk(*dialog);
    });
}

// Each test gets a fresh tree, editor and view on the Sample document. A RecordingDialogService is
// installed for the fixture's lifetime, so warnings and confirmations are recorded and answered by
// script rather than shown.
class SGTreeEditorFormsTest : public ::testing::Test {
protected:
    // Widgets need a QApplication, and this runs before any fixture, and so any of its widget
    // members, is built.
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }

    void SetUp() override {
        // The view already watches the editor, so it follows the nodes as they are loaded. Full
        // expansion gives every node a visible row to click.
        editor.LoadTreeNodes(*TQORXMLConvert::Convert(*Sample()));
        tree.FullExpand();
        view.resize(400, 500);
        view.show();
        // Lets the view lay itself out, so visualRect returns real row positions for the clicks.
        QApplication::processEvents();
    }

    TVirtualNode* Node(const std::string& path) {
        // Builds each node's path from its ancestors' NodeText joined by '/'. For example, 一区
        // under 甲 under 组 under 检票 gives 检票/组/甲/一区. The first node in tree order with that path is
        // returned.
        for (TVirtualNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) {
            std::string p;
            for (TVirtualNode* a = n; a; a = a->Parent()) p = TQORVST::NodeData(a)->NodeText + (p.empty() ? "" : "/" + p);
            if (p == path) return n;
        }
        // The failure is recorded, and the null result lets EXPECT_NE checks report a node as
        // absent.
        ADD_FAILURE() << "no node " << path;
        return nullptr;
    }

    void ClickRow(const std::string& path, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QRect row = view.visualRect(view.Model().IndexOf(Node(path)));
        // A real mouse click at the row's centre goes through the view's own selection handling,
        // so Ctrl adds to the selection just as it does for a user.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, row.center());
    }

    // Opens the menu on the row as a right-click does and clicks the entry (a
    // sub-entry after a "/"); the entries the menu showed are kept.
    void ClickMenu(const std::string& row, const std::string& entry) {
        const QRect r = view.visualRect(view.Model().IndexOf(Node(row)));
        // The context-menu signal is emitted by hand at the same point, so the menu opens whether
        // or not the platform turns the right-click into such a request.
        QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::NoModifier, r.center());
        emit view.customContextMenuRequested(r.center());
        QMenu* menu = view.PopupMenu();
        // popup shows the menu through the event loop, so the state is polled. On timeout,
        // QTRY_VERIFY returns from ClickMenu with a failure.
        QTRY_VERIFY(menu->isVisible());
        shown.clear();
        // The entries are captured before any click, because the chosen action may close or
        // rebuild the menu.
        for (QAction* a : menu->actions()) shown.push_back(a->text().toStdString());
        const auto slash = entry.find('/');
        const QString first = QString::fromStdString(entry.substr(0, slash));
        for (QAction* a : menu->actions()) {
            if (a->text() != first) continue;
            if (slash == std::string::npos) {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
                return;
            }
            // Hovering opens the sub-menu the way a user does. QMenu shows it after a delay, hence
            // the polling below.
            QTest::mouseMove(menu, menu->actionGeometry(a).center());
            QMenu* sub = a->menu();
            QTRY_VERIFY(sub->isVisible());
            // The sub-menu's entries are kept for the same reason as the top level's, so tests can
            // compare what the user would have seen.
            subShown.clear();
            for (QAction* s : sub->actions()) subShown.push_back(s->text().toStdString());
            const QString second = QString::fromStdString(entry.substr(slash + 1));
            for (QAction* s : sub->actions())
                if (s->text() == second) {
                    QTest::mouseClick(sub, Qt::LeftButton, Qt::NoModifier, sub->actionGeometry(s).center());
                    return;
                }
        }
        // Reached when no entry matched. The menu is hidden so it is not left open for the checks
        // that follow.
        menu->hide();
        ADD_FAILURE() << "no menu entry " << entry;
    }

    // Declared before the tree, editor and view, so the recording service is in place while they
    // are built and outlives them.
    std::shared_ptr<RecordingDialogService> dialogs = std::make_shared<RecordingDialogService>();
    platform::ScopedDialogService scoped{dialogs};
    TVirtualStringTree tree;
    // The editor works on tree and the view on editor. Declaration order makes each one exist
    // before its user and be destroyed after it.
    TQtSGVST editor{tree};
    TQORSGVSTView view{editor};
    std::vector<std::string> shown, subShown;
};

TEST_F(SGTreeEditorFormsTest, AddingThroughTheMenuAndTheNameDialog) {
    std::vector<std::string> seen;
    WhenShown<TQORUIVSTEditorProp>([&seen](TQORUIVSTEditorProp& d) {
        seen.push_back(d.windowTitle().toStdString());
        // With an empty box, 添加 is visible but both buttons are off.
        seen.push_back(d.btnAdd->isVisible() && !d.btnAdd->isEnabled() && !d.btnOK->isEnabled() ? "both off" : "wrong");
        // insert fires textChanged, which runs SetName and UpdateButtons, so the buttons are
        // checked right after.
        d.edtName->insert(QString::fromUtf8("丙"));
        seen.push_back(d.btnAdd->isEnabled() && d.btnOK->isEnabled() ? "both on" : "wrong");
        d.btnAdd->click();
        // A successful 添加 keeps the dialog open and empties the box for the next name.
        seen.push_back("box '" + d.edtName->text().toStdString() + "'");
        d.edtName->insert(QString::fromUtf8("甲"));
        d.btnOK->click();  // a duplicate: the dialog stays
        seen.push_back(d.isVisible() ? "still open" : "closed");
        // Cleared first so that the name becomes 丁 rather than 甲丁.
        d.edtName->clear();
        d.edtName->insert(QString::fromUtf8("丁"));
        d.btnOK->click();
    });
    // The modal exec runs inside this call, so it returns only after the clerk's last 确定 has
    // closed the dialog.
    ClickMenu("检票/组", "添加分区组");
    EXPECT_EQ(shown, (std::vector<std::string>{"添加分区组"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"添加分区组", "both off", "both on", "box ''", "still open"}));
    // Only the duplicate is warned about. Adding 丙 and 丁 recorded nothing.
    EXPECT_EQ(dialogs->Records(), (std::vector<platform::DialogRecord>{{DialogKind::Warning, "分区组名称不能重复！", "警告"}}));
    EXPECT_NE(Node("检票/组/丙"), nullptr);
    EXPECT_NE(Node("检票/组/丁"), nullptr);
    // No modal dialog is left open once the clerk is done.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SGTreeEditorFormsTest, RenamingThroughTheMenu) {
    WhenShown<TQORUIVSTEditorProp>([](TQORUIVSTEditorProp& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "编辑分区组");
        EXPECT_FALSE(d.btnAdd->isVisible());
        EXPECT_EQ(d.edtName->text().toStdString(), "甲");
        // The unchanged name 甲 does not enable 确定.
        EXPECT_FALSE(d.btnOK->isEnabled());
        // setText fires textChanged just as typing does, so the model sees 甲组 and 确定 turns on.
        d.edtName->setText("甲组");
        QTest::keyClick(d.edtName, Qt::Key_Return);  // "确定" is the default button
    });
    ClickMenu("检票/组/甲", "编辑分区组");
    // A group row's menu offers editing and deleting but no adding.
    EXPECT_EQ(shown, (std::vector<std::string>{"编辑分区组", "删除分区组"}));
    EXPECT_NE(Node("检票/组/甲组"), nullptr);
    // The view's model reports the new text too, not only the tree node.
    EXPECT_EQ(view.Model().data(view.Model().IndexOf(Node("检票/组/甲组"))).toString().toStdString(), "甲组");

    // Cancelling changes nothing.
    WhenShown<TQORUIVSTEditorProp>([](TQORUIVSTEditorProp& d) {
        d.edtName->setText("别名");
        d.btnCancel->click();
    });
    ClickMenu("检票/组/乙", "编辑分区组");
    // After 取消, 乙 keeps its old name.
    EXPECT_NE(Node("检票/组/乙"), nullptr);
}

// A group name holds at most the 16 characters of the document's section
// names; a longer one is refused with a warning and the dialog stays open.
TEST_F(SGTreeEditorFormsTest, AGroupNameOfMoreThanSixteenCharactersIsRefused) {
    const QString beyondTheBmp = QString::fromUcs4(U"\U00020000");  // one character, two UTF-16 units
    const struct Case {
        const char* what;
        QString name;
        std::string warning;  // empty: taken
    } cases[] = {
        {"16 characters", QString(16, u'名'), ""},
        {"16 characters, one beyond the BMP", QString(15, u'区') + beyondTheBmp, ""},
        {"17 characters", QString(17, u'名'), "分区组名称最多16个字，现有17个字"},
        {"10,000 characters", QString(10000, u'名'), "分区组名称最多16个字，现有10000个字"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no records, so Records compares only this case's warning.
        dialogs->Clear();
        // The group count before the press shows whether this case added a group or not.
        const int before = Node("检票/组")->ChildCount();
        bool stayed = false;
        WhenShown<TQORUIVSTEditorProp>([&c, &stayed](TQORUIVSTEditorProp& d) {
            d.edtName->setText(c.name);
            d.btnOK->click();
            // Read inside the clerk, before 取消 closes the dialog, because the dialog is gone once
            // ClickMenu returns.
            stayed = d.isVisible() && d.edtName->text() == c.name;
            if (stayed) d.btnCancel->click();
        });
        ClickMenu("检票/组", "添加分区组");
        // Sixteen characters are taken even when one of them lies beyond the BMP and the text is
        // 17 UTF-16 units long. Seventeen or more are refused.
        if (c.warning.empty()) {
            EXPECT_TRUE(dialogs->Empty()) << dialogs->Last().text;
            EXPECT_FALSE(stayed);
            EXPECT_EQ(Node("检票/组")->ChildCount(), before + 1);
        } else {
            EXPECT_EQ(dialogs->Records(), (std::vector<platform::DialogRecord>{{DialogKind::Warning, c.warning, "警告"}}));
            EXPECT_TRUE(stayed) << "the dialog closed or lost the name";
            EXPECT_EQ(Node("检票/组")->ChildCount(), before);
        }
    }

    // "添加" and a rename are held to the same length.
    dialogs->Clear();
    WhenShown<TQORUIVSTEditorProp>([](TQORUIVSTEditorProp& d) {
        d.edtName->setText(QString(10000, u'丙'));
        d.btnAdd->click();
        // Pressed only shows the warning and refocuses the box, so the refused text is still
        // there.
        EXPECT_EQ(d.edtName->text().size(), 10000) << "the refused name stays in the box";
        d.btnCancel->click();
    });
    ClickMenu("检票/组", "添加分区组");
    WhenShown<TQORUIVSTEditorProp>([](TQORUIVSTEditorProp& d) {
        d.edtName->setText(QString(20, u'甲'));
        d.btnOK->click();
        // The refused 确定 leaves the dialog open, so 取消 is still needed to close it.
        d.btnCancel->click();
    });
    ClickMenu("检票/组/甲", "编辑分区组");
    EXPECT_EQ(dialogs->Records(), (std::vector<platform::DialogRecord>{
                                      {DialogKind::Warning, "分区组名称最多16个字，现有10000个字", "警告"},
                                      {DialogKind::Warning, "分区组名称最多16个字，现有20个字", "警告"}}));
    // The two groups of Sample plus the two 16-character names taken above make four. The refused
    // names added none, and the refused rename left 甲 as it was.
    EXPECT_EQ(Node("检票/组")->ChildCount(), 4);
    EXPECT_NE(Node("检票/组/甲"), nullptr);
}

TEST_F(SGTreeEditorFormsTest, DeletingSeveralClickedGroupsThroughTheMenu) {
    ClickRow("检票/组/甲");
    ClickRow("检票/组/乙", Qt::ControlModifier);
    // Ctrl+click added 乙 to the selection instead of replacing 甲.
    ASSERT_EQ(tree.SelectedCount(), 2);
    // The delete confirmation is answered 是 from the script, without any box being shown.
    dialogs->ScriptConfirm(platform::IDYES);
    // The right-click lands on a selected row and keeps the selection.
    ClickMenu("检票/组/乙", "删除分区组");
    EXPECT_EQ(shown, (std::vector<std::string>{"删除分区组"}));
    // After a blank line, each selected group's name appears quoted on its own line.
    EXPECT_EQ(dialogs->Last().text, "请确认，以下所选分区组将被删除!\n\n\"甲\"\n\"乙\"\n");
    EXPECT_EQ(Node("检票/组")->ChildCount(), 0);
    // The deleted groups' sections land in 未分组: 散座 plus 甲's 一区 and 二区 make three.
    EXPECT_EQ(Node("检票/未分组")->ChildCount(), 3);
    // The view's model shows the same three rows, so it followed the change in the tree.
    EXPECT_EQ(view.Model().rowCount(view.Model().IndexOf(Node("检票/未分组"))), 3);
}

TEST_F(SGTreeEditorFormsTest, MovingThroughTheMenuAndTheMoveDialog) {
    ClickRow("检票/组/甲/二区");
    ClickRow("检票/组/甲/一区", Qt::ControlModifier);
    std::vector<std::string> listed, targets;
    WhenShown<TQORUIMoveSectionProp>([&](TQORUIMoveSectionProp& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "移动分区");
        for (int i = 0; i < d.lstSections->count(); ++i) listed.push_back(d.lstSections->item(i)->text().toStdString());
        for (int i = 0; i < d.cbxTarget->count(); ++i) targets.push_back(d.cbxTarget->itemText(i).toStdString());
        EXPECT_FALSE(d.btnOK->isEnabled());
        // Choosing a target calls Choose on the model and enables 确定 through CanOK.
        d.cbxTarget->setCurrentIndex(d.cbxTarget->findText("乙"));
        EXPECT_TRUE(d.btnOK->isEnabled());
        d.btnOK->click();
    });
    ClickMenu("检票/组/甲/一区", "移动到分区组");
    EXPECT_EQ(shown, (std::vector<std::string>{"移动到分区组"}));
    // The sections are listed in tree order, not in the order they were clicked.
    EXPECT_EQ(listed, (std::vector<std::string>{"一区", "二区"}));
    // The group the sections come from, 甲, is not offered as a target.
    EXPECT_EQ(targets, (std::vector<std::string>{"乙", "未分组"}));
    EXPECT_EQ(Node("检票/组/甲")->ChildCount(), 0);
    // A moved section takes the level of a section inside a group, held as the text "4".
    EXPECT_EQ(TQORVST::NodeData(Node("检票/组/乙/二区"))->NodeLevel, "4");
    // The target group is expanded, so the moved sections are visible.
    EXPECT_TRUE(view.isExpanded(view.Model().IndexOf(Node("检票/组/乙"))));

    // A section of another class added to the selection takes the entry away.
    ClickRow("检票/未分组/散座");
    ClickRow("票版制作/未分组/包厢", Qt::ControlModifier);
    // The menu is opened directly rather than through ClickMenu, because it is expected to have no
    // entry to click.
    view.PopupMenu()->popup(view.mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(view.PopupMenu()->isVisible());
    // With sections of two classes selected together, the menu has no entries at all.
    EXPECT_TRUE(view.PopupMenu()->actions().isEmpty());
    view.PopupMenu()->hide();
}

TEST_F(SGTreeEditorFormsTest, CopyingAStructureThroughTheSubMenu) {
    ClickMenu("票版制作", "复制分区组结构/从“检票”中复制");
    // On a class row, the menu holds only the copy entry. Its sub-menu lists the other classes.
    EXPECT_EQ(shown, (std::vector<std::string>{"复制分区组结构"}));
    EXPECT_EQ(subShown, (std::vector<std::string>{"从“检票”中复制", "从“网上售票”中复制"}));
    EXPECT_EQ(Node("票版制作/组")->ChildCount(), 2);
    EXPECT_NE(Node("票版制作/组/甲/二区"), nullptr);
    // Copying brings groups 甲 and 乙 along with 甲's sections. 包厢, which is in none of those groups,
    // stays ungrouped.
    EXPECT_EQ(Node("票版制作/未分组")->ChildCount(), 1);

    // Opened on the other class, the sub-menu is built for it.
    ClickMenu("检票", "复制分区组结构/从“网上售票”中复制");
    // The sub-menu is rebuilt for the class it was opened on, so it names the other two classes.
    EXPECT_EQ(subShown, (std::vector<std::string>{"从“票版制作”中复制", "从“网上售票”中复制"}));
    // 网上售票 has no groups in Sample, so copying from it leaves 检票 with none.
    EXPECT_EQ(Node("检票/组")->ChildCount(), 0);
}

// The editor's window on a file: "保存" keeps what the tree does not show
// (the sections' ShowText and Description) and gives a new group a code of
// its own; "关闭" with changes not saved asks whether to save them.
class SGTreeEditorWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    void SetUp() override {
        TQORSgXml doc;
        // The sections carry a ShowText and a Description that the tree does not hold, so Saved
        // can show whether a save kept them. A01 appears in both classes with different texts.
        doc.GetsgnxmlNode(doc.GetClassElement(0))
            ->AddBranchXmlNode({"G01", "一层入口", {{"A01", "池座一区", "池座一区（东）", "东侧入场"}}});
        doc.GetugsnxmlNode(doc.GetClassElement(0))->AddLeafXmlNode({"A02", "池座二区", "池座二区（西）", "西侧入场"});
        doc.GetugsnxmlNode(doc.GetClassElement(1))->AddLeafXmlNode({"A01", "池座一区", "票版池座", "票版说明"});
        doc.SaveToFile(file);
    }
    // Removes the temporary directory together with the file in it.
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Loads the file and shows the window, processing events so the view is laid out before menus
    // open on its rows.
    std::unique_ptr<TSGTreeEditorWindow> Open() {
        auto window = std::make_unique<TSGTreeEditorWindow>(file);
        window->Load();
        window->show();
        QApplication::processEvents();
        return window;
    }
    // Selects the nodes, opens the menu on the first and clicks its entry.
    void ClickMenu(TSGTreeEditorWindow& window, const std::vector<TVirtualNode*>& nodes, const std::string& entry) {
        // The selection and focus are set directly, and the menu is opened at the first node's
        // row, as a right-click there would.
        window.Tree().SetSelectedNodes(nodes);
        window.Tree().SetFocusedNode(nodes.front());
        TQORSGVSTView& view = window.View();
        QMenu* menu = view.PopupMenu();
        menu->popup(view.viewport()->mapToGlobal(view.visualRect(view.Model().IndexOf(nodes.front())).center()));
        // QTRY_VERIFY would only return from here, unseen by the test.
        for (int i = 0; i < 100 && !menu->isVisible(); ++i) QTest::qWait(50);
        // Stops the helper at once when the menu did not appear.
        ASSERT_TRUE(menu->isVisible()) << "the pop-up menu did not open";
        for (QAction* a : menu->actions())
            if (a->text().toStdString() == entry) {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
                // Lets the entry's action run to its end before the test goes on.
                QApplication::processEvents();
                return;
            }
        menu->hide();
        FAIL() << "no menu entry " << entry;
    }
    // Adds a group under the class's "组" through the menu and the name dialog.
    void AddGroup(TSGTreeEditorWindow& window, int cls, const char* name) {
        bool named = false;
        WhenShown<TQORUIVSTEditorProp>([name, &named](TQORUIVSTEditorProp& d) {
            d.edtName->setText(QString::fromUtf8(name));
            d.btnOK->click();
            named = true;
        });
        // Child 0 of a class is its 组 folder, where new groups go.
        ClickMenu(window, {window.Tree().RootNode(cls)->Child(0)}, "添加分区组");
        // The ASSERT stops only AddGroup, but it names the group whose dialog never appeared.
        ASSERT_TRUE(named) << "the name dialog of " << name << " was not shown";
    }
    // "class/name" -> code, ShowText, Description of every section and group of the saved file.
    std::vector<std::string> Saved() {
        TQORSgXml doc;
        doc.LoadFromFile(file);
        std::vector<std::string> out;
        // Only classes 0 and 1 are read, the two filled in SetUp.
        for (int c = 0; c < 2; ++c) {
            TsgnXmlNode* sgn = doc.GetsgnxmlNode(doc.GetClassElement(c));
            for (int g = 0; g < sgn->GetXmlNodeCount(); ++g) {
                // Groups come back as generic branch nodes and are cast to TsgvXmlNode to reach
                // their data.
                const auto group = dynamic_cast<TsgvXmlNode*>(sgn->GetBranchXmlNode(g))->GetBranchData();
                out.push_back(std::to_string(c) + " group " + group->Name + " " + group->Code);
                for (const SectionData& s : group->Sections)
                    out.push_back(std::to_string(c) + " " + s.Code + " " + s.ShowText + " " + s.Description);
            }
            TugsnXmlNode* ugsn = doc.GetugsnxmlNode(doc.GetClassElement(c));
            for (int i = 0; i < ugsn->GetXmlNodeCount(); ++i) {
                const SectionData s = dynamic_cast<TsecXmlNode*>(ugsn->GetLeafXmlNode(i))->GetData();
                out.push_back(std::to_string(c) + " " + s.Code + " " + s.ShowText + " " + s.Description);
            }
        }
        return out;
    }

    static std::string NewDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qor-sg-window-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so pattern becomes the path of the
        // directory it created.
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        return pattern;
    }
    // dir is initialised before file, which is built from it, because it is declared first.
    std::string dir = NewDir();
    std::string file = dir + "/sections.xml";
    std::shared_ptr<RecordingDialogService> dialogs = std::make_shared<RecordingDialogService>();
    platform::ScopedDialogService scoped{dialogs};
};

TEST_F(SGTreeEditorWindowTest, SaveKeepsTheSectionTextsAndCodesNewGroups) {
    auto window = Open();
    EXPECT_FALSE(window->Modified());
    AddGroup(*window, 0, "二层入口");
    AddGroup(*window, 1, "票版组");
    EXPECT_TRUE(window->Modified());
    window->btnSave->click();
    EXPECT_TRUE(dialogs->Empty()) << dialogs->Last().text;
    EXPECT_FALSE(window->Modified());
    // A01 and A02 keep their ShowText and Description. The new groups get G02 and G03 after the
    // file's G01, in a single sequence across both classes.
    EXPECT_EQ(Saved(), (std::vector<std::string>{
                           "0 group 一层入口 G01", "0 A01 池座一区（东） 东侧入场", "0 group 二层入口 G02",
                           "0 A02 池座二区（西） 西侧入场", "1 group 票版组 G03", "1 A01 票版池座 票版说明"}));

    // A deleted group's code is not handed out again.
    window->Tree().SetSelectedNodes({window->Tree().RootNode(1)->Child(0)->Child(0)});
    dialogs->ScriptConfirm(platform::IDYES);
    // Deletes 票版组 (G03) before the next add.
    window->Editor().Delete(window->Tree().GetSelectedNodes());
    AddGroup(*window, 1, "新票版组");
    window->btnSave->click();
    // G03 was handed out before, so the next group gets G04 even though no group holds G03 any
    // more.
    EXPECT_EQ(Saved()[4], "1 group 新票版组 G04");
}

TEST_F(SGTreeEditorWindowTest, ClosingWithChangesAsksWhetherToSave) {
    // The file as SetUp wrote it, used to check that a declined save leaves it unchanged.
    const std::vector<std::string> before = Saved();
    {
        auto window = Open();
        // With nothing changed, closing asks nothing and simply hides the window.
        window->btnClose->click();
        EXPECT_TRUE(dialogs->Empty()) << "nothing changed, nothing asked";
        EXPECT_FALSE(window->isVisible());
    }
    {
        auto window = Open();
        AddGroup(*window, 0, "不要的组");
        // Answering 否 closes without writing anything.
        dialogs->ScriptConfirm(platform::IDNO);
        window->btnClose->click();
        EXPECT_EQ(dialogs->Records(), (std::vector<platform::DialogRecord>{
                                          {DialogKind::Confirm, kSGSaveChangesText, "请确认"}}));
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(Saved(), before);
    }
    {
        auto window = Open();
        AddGroup(*window, 0, "要的组");
        dialogs->ScriptConfirm(platform::IDYES);
        // Answering 是 saves first and then closes.
        window->btnClose->click();
        EXPECT_FALSE(window->isVisible());
        // The saved group follows 一层入口 and its section A01, with the next code G02.
        EXPECT_EQ(Saved()[2], "0 group 要的组 G02");
    }
}

// Within a 1366x768 screen with every shown button inside it.
void ExpectFitsTheScreen(QWidget& w) {
    EXPECT_LE(w.frameGeometry().width(), 1366);
    EXPECT_LE(w.frameGeometry().height(), 768);
    // A button's geometry is relative to its parent, so the check is exact for buttons placed
    // directly on w.
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->isVisible()) {
            EXPECT_TRUE(w.rect().contains(b->geometry())) << b->text().toStdString();
        }
}

// A document brings names of any length, longer than one can type in the
// editor: its dialogs show such a name elided in the middle, the whole name
// as the tooltip, and stay within the screen.
TEST_F(SGTreeEditorWindowTest, LongNamesOfTheDocumentKeepTheDialogsOnTheScreen) {
    std::string longGroup, longSection;
    // Each name is 10,000 characters long, far beyond what can be typed, and ends in a distinct
    // last character so an elided text can be checked for keeping both ends.
    for (int i = 0; i < 10000; ++i) longGroup += "组", longSection += "区";
    longGroup += "东", longSection += "西";
    // Exactly kSGNameMaxLength characters, expected to be shown whole.
    const std::string sixteen = "十六个字的组名十六个字的组名十六";
    {
        TQORSgXml doc;
        doc.GetsgnxmlNode(doc.GetClassElement(0))->AddBranchXmlNode({"G01", longGroup, {{"A01", longSection, "", ""}}});
        doc.GetsgnxmlNode(doc.GetClassElement(0))->AddBranchXmlNode({"G02", sixteen, {}});
        doc.GetugsnxmlNode(doc.GetClassElement(0))->AddLeafXmlNode({"A02", longSection + "二", "", ""});
        doc.SaveToFile(file);
    }
    auto window = Open();
    TVirtualNode* groups = window->Tree().RootNode(0)->Child(0);
    TVirtualNode* ungrouped = window->Tree().RootNode(0)->Child(1);

    // How a name is shown: whole, or elided with both its ends kept.
    auto shown = [](const QString& text, const std::string& name) {
        if (text.toStdString() == name) return std::string("whole");
        const QString whole = QString::fromStdString(name);
        // A text counts as elided when it holds the ellipsis, is short, and keeps the name's first
        // and last characters. Anything else is described in the failure message.
        return text.contains(u'…') && text.size() < 100 && text.front() == whole.front() && text.back() == whole.back()
                   ? std::string("elided")
                   : "shown as '" + text.left(20).toStdString() + "' (" + std::to_string(text.size()) + " long)";
    };
    bool moved = false;
    WhenShown<TQORUIMoveSectionProp>([&](TQORUIMoveSectionProp& d) {
        ExpectFitsTheScreen(d);
        // The only ungrouped section is the long one.
        ASSERT_EQ(d.lstSections->count(), 1);
        EXPECT_EQ(shown(d.lstSections->item(0)->text(), longSection + "二"), "elided");
        EXPECT_TRUE(d.lstSections->item(0)->toolTip().toStdString() == longSection + "二") << "the tooltip";
        // Both groups are offered. 未分组, where the section already is, is not.
        ASSERT_EQ(d.cbxTarget->count(), 2);
        EXPECT_EQ(shown(d.cbxTarget->itemText(0), sixteen), "whole");
        EXPECT_EQ(shown(d.cbxTarget->itemText(1), longGroup), "elided");
        EXPECT_TRUE(d.cbxTarget->itemData(1, Qt::ToolTipRole).toString().toStdString() == longGroup) << "the tooltip";
        // Index 1 holds the long group, so the section moves under G01, next to A01.
        d.cbxTarget->setCurrentIndex(1);
        d.btnOK->click();
        moved = true;
    });
    ClickMenu(*window, {ungrouped->Child(0)}, "移动到分区组");
    ASSERT_TRUE(moved) << "the move dialog was not shown";
    EXPECT_EQ(ungrouped->ChildCount(), 0);
    // The moved section follows A01 as the group's second child, under its whole name.
    EXPECT_EQ(TQORVST::NodeData(groups->Child(0)->Child(1))->NodeText, longSection + "二");

    bool renamed = false;
    WhenShown<TQORUIVSTEditorProp>([&](TQORUIVSTEditorProp& d) {
        ExpectFitsTheScreen(d);
        // The edit box holds the whole name, even though the lists elide it.
        EXPECT_TRUE(d.edtName->text().toStdString() == longGroup) << "the name in the box";
        d.btnCancel->click();
        renamed = true;
    });
    ClickMenu(*window, {groups->Child(0)}, "编辑分区组");
    EXPECT_TRUE(renamed) << "the name dialog was not shown";

    // The confirmation as the program shows it, answered 否.
    platform::ScopedDialogService onScreen{std::make_shared<platform::QtDialogService>()};
    QStringList lines;
    QTimer::singleShot(0, [&lines] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "no confirmation shown";
        ExpectFitsTheScreen(*box);
        lines = box->text().split(u'\n');
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "否(&N)") b->click();
    });
    ClickMenu(*window, {groups->Child(0), groups->Child(1)}, "删除分区组");
    // The header, a blank line, one quoted line per group, and the empty piece after the final
    // newline make five lines.
    ASSERT_EQ(lines.size(), 5) << lines.join(u'|').left(200).toStdString();
    EXPECT_EQ(lines[0].toStdString(), "请确认，以下所选分区组将被删除!");
    // The long group's line is shown elided, with its quotes as the first and last characters.
    EXPECT_EQ(shown(lines[2], "\"" + longGroup + "\""), "elided");
    EXPECT_EQ(lines[3].toStdString(), "\"" + sixteen + "\"");
    // Answering 否 deletes nothing.
    EXPECT_EQ(groups->ChildCount(), 2) << "否 deletes nothing";
}

TEST_F(SGTreeEditorFormsTest, TheDialogsFitTheScreenWithTheirButtonsShown) {
    // An empty name, as for adding a group.
    TQORVSTEditorPropModel name("", true, nullptr);
    TQORUIVSTEditorProp prop("添加分区组", name);
    TQORMoveSectionPropModel targets({"一区", "二区"}, {"乙", "未分组"});
    TQORUIMoveSectionProp move(targets);
    // Both dialogs are shown without exec, so they are measured as laid out, with no modal loop.
    for (QDialog* d : {static_cast<QDialog*>(&prop), static_cast<QDialog*>(&move)}) {
        d->show();
        QApplication::processEvents();
        ExpectFitsTheScreen(*d);
        d->hide();
    }
}

}  // namespace
}  // namespace qor
