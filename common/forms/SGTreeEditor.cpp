// Opens the section-group editor on an SG document file (a new one when the
// file is not there yet): right-click the tree for the editor's menu,
// "保存" writes the groups back to the file (TSGTreeEditorWindow).
//
//   QORSGTreeEditor <file> [--snapshot <prefix>]
//
// With --snapshot the editor is drawn offscreen with its menu open, once on
// a group and once on a class with the copy sub-menu, into <prefix>-group.png
// and <prefix>-class.png, and its name and move dialogs into <prefix>-name.png
// and <prefix>-move.png.

#include <QApplication>
#include <QPainter>

#include <cstdio>

#include "QORClasses.h"
#include "QORError.h"
#include "QORSGVSTView.h"
#include "QORUIMoveSectionProp.h"
#include "QORUIVSTEditorProp.h"
#include "SGTreeEditorWindow.h"
#include "QtDialogService.h"

namespace qor {
namespace {

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The window with its open menus painted where they stand.
QImage Picture(QWidget& window, const std::vector<QMenu*>& menus) {
    QRect area = window.geometry();
    for (QMenu* m : menus) area |= m->geometry();
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.drawPixmap(window.geometry().topLeft() - area.topLeft(), window.grab());
    for (QMenu* m : menus) p.drawPixmap(m->geometry().topLeft() - area.topLeft(), m->grab());
    return image;
}

TVirtualNode* NodeAt(TVirtualStringTree& tree, std::initializer_list<int> path) {
    TVirtualNode* node = nullptr;
    for (int i : path) node = node ? node->Child(i) : tree.RootNode(i);
    return node;
}

bool Snapshot(TSGTreeEditorWindow& window, const std::string& prefix) {
    window.move(0, 0);
    window.show();
    Settle();
    TQORSGVSTView& view = window.View();
    QMenu* menu = view.PopupMenu();
    struct Shot {
        const char* name;
        std::initializer_list<int> node;
        bool openSub;
    };
    const Shot shots[] = {{"group", {0, 0, 0}, false}, {"class", {1}, true}};
    for (const Shot& shot : shots) {
        TVirtualNode* node = NodeAt(window.Tree(), shot.node);
        if (!node) {
            std::fprintf(stderr, "the document has no node for the %s picture\n", shot.name);
            return false;
        }
        window.Tree().SetSelectedNodes({node});
        window.Tree().SetFocusedNode(node);
        const QRect row = view.visualRect(view.Model().IndexOf(node));
        menu->popup(view.viewport()->mapToGlobal(row.center()));
        Settle();
        std::vector<QMenu*> menus{menu};
        if (shot.openSub && !menu->actions().isEmpty() && menu->actions().front()->menu()) {
            menu->setActiveAction(menu->actions().front());
            QMenu* sub = menu->actions().front()->menu();
            sub->popup(menu->mapToGlobal(menu->actionGeometry(menu->actions().front()).topRight()));
            Settle();
            menus.push_back(sub);
        }
        const std::string file = prefix + "-" + shot.name + ".png";
        const bool saved = Picture(window, menus).save(QString::fromStdString(file));
        for (auto it = menus.rbegin(); it != menus.rend(); ++it) (*it)->hide();
        Settle();
        if (!saved) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return false;
        }
    }
    TQORVSTEditorPropModel name("", true, nullptr);
    TQORUIVSTEditorProp prop("添加分区组", name);
    TQORMoveSectionPropModel move({"池座一区", "池座二区"}, {"二层入口", "未分组"});
    TQORUIMoveSectionProp moveDialog(move);
    const std::pair<QDialog*, const char*> dialogs[] = {{&prop, "name"}, {&moveDialog, "move"}};
    for (const auto& [dialog, suffix] : dialogs) {
        dialog->show();
        Settle();
        const std::string file = prefix + "-" + suffix + ".png";
        if (!dialog->grab().save(QString::fromStdString(file))) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return false;
        }
        dialog->hide();
    }
    return true;
}

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--snapshot")) {
        std::fprintf(stderr, "usage: QORSGTreeEditor <SG document> [--snapshot <prefix>]\n");
        return 2;
    }
    qor::platform::InstallQtDialogService();
    qor::TSGTreeEditorWindow window(args[1].toStdString());
    try {
        window.Load();
    } catch (const qor::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (args.size() == 4) return qor::Snapshot(window, args[3].toStdString()) ? 0 : 1;
    window.show();
    return app.exec();
}
