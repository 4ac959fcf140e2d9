#pragma once
// The section-group editor's window on one SG document file: the tree with
// its menu, "保存" and "关闭". What the tree does not carry (the sections'
// ShowText and Description) is taken over from the document as it was
// opened, a new group gets a code no group of the document had, and closing
// with changes not saved asks whether to save them.

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "QORClasses.h"
#include "QORSGVSTView.h"

class QPushButton;

namespace qor {

inline constexpr const char* kSGSaveChangesText = "分区组已修改，是否保存？";

class TSGTreeEditorWindow : public QWidget {
    Q_OBJECT

public:
    explicit TSGTreeEditorWindow(std::string file, QWidget* parent = nullptr);
    ~TSGTreeEditorWindow() override;

    // Reads the file (a new document when there is none); errors pass.
    void Load();
    // Writes the groups back to the file; false (with the error shown) when it could not.
    bool Save();
    bool Modified() const { return modified_; }

    TVirtualStringTree& Tree() { return tree_; }
    TQORSGVST& Editor() { return editor_; }
    TQORSGVSTView& View() { return *view_; }

    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::string file_;
    TVirtualStringTree tree_;
    TQtSGVST editor_;
    TQORSGVSTView* view_ = nullptr;
    std::unique_ptr<TQORSgXml> opened_;
    std::vector<std::string> codesGiven_;  // of the opened document and of every group added since
    bool modified_ = false;
};

}  // namespace qor
