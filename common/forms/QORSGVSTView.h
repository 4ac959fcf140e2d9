#pragma once
// The section-group editor on screen: the tree view over the editor's tree,
// with multi-selection, and the pop-up menu filled from the editor's menu
// items each time it opens. The view puts the Qt name and move dialogs into
// the editor.

#include <QMenu>

#include "QORClasses.h"
#include "VirtualStringTreeView.h"

namespace qor {

// The editor as a Qt form places it: the delete confirmation shows a name too
// wide for the message box elided, keeping the box within the screen.
class TQtSGVST : public TQORSGVST {
public:
    using TQORSGVST::TQORSGVST;
    std::string GenerateDeleteConfirmMsg(const std::vector<TVirtualNode*>& nodes) override;
};

class TQORSGVSTView : public platform::TVirtualStringTreeView {
    Q_OBJECT

public:
    // The editor (and its tree) must outlive the view.
    explicit TQORSGVSTView(TQORSGVST& editor, QWidget* parent = nullptr);

    TQORSGVST& Editor() const { return editor_; }
    QMenu* PopupMenu() const { return menu_; }

private:
    void FillMenu();

    TQORSGVST& editor_;
    QMenu* menu_;
};

}  // namespace qor
