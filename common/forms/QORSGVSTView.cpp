#include "QORSGVSTView.h"

#include <QApplication>

#include "QORUIMoveSectionProp.h"
#include "QORUIVSTEditorProp.h"
#include "SGNames.h"

namespace qor {

namespace {

void AddItems(QMenu* menu, const std::vector<TQORSGMenuItem>& items) {
    for (const TQORSGMenuItem& item : items) {
        const QString caption = QString::fromStdString(item.Caption);
        if (!item.Items.empty() || !item.OnClick) {
            AddItems(menu->addMenu(caption), item.Items);
            continue;
        }
        // The item list is rebuilt at the next opening: the action keeps its own handler.
        std::function<void()> click = item.OnClick;
        QObject::connect(menu->addAction(caption), &QAction::triggered, menu, [click] { click(); });
    }
}

}  // namespace

std::string TQtSGVST::GenerateDeleteConfirmMsg(const std::vector<TVirtualNode*>& nodes) {
    // The question, then each name on a line of its own in its quotes; eliding
    // in the middle keeps both quotes.
    const QFontMetrics metrics(QApplication::font("QMessageBox"));
    QStringList lines = QString::fromStdString(TQORSGVST::GenerateDeleteConfirmMsg(nodes)).split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) lines[i] = SGShownName(lines[i], metrics);
    return lines.join(u'\n').toStdString();
}

TQORSGVSTView::TQORSGVSTView(TQORSGVST& editor, QWidget* parent)
    : TVirtualStringTreeView(editor.Tree(), parent), editor_(editor), menu_(new QMenu(this)) {
    setRootIsDecorated(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    editor_.SetPropDialog(std::make_shared<TQtVSTEditorPropDialog>(this));
    editor_.SetMoveDialog(std::make_shared<TQtMoveSectionPropDialog>(this));
    connect(menu_, &QMenu::aboutToShow, this, &TQORSGVSTView::FillMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { menu_->popup(viewport()->mapToGlobal(pos)); });
}

void TQORSGVSTView::FillMenu() {
    // Sub-menus are the menu's children and outlive clear().
    for (QMenu* sub : menu_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) sub->deleteLater();
    menu_->clear();
    editor_.PopupMenu().Popup();
    AddItems(menu_, editor_.PopupMenu().Items());
}

}  // namespace qor
