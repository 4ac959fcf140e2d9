/*
 * Ties one SG document file to the section-group editor. Load reads the file, or starts a blank
 * TQORSgXml when the file does not exist, converts it into tree nodes, and keeps both the document
 * and its group codes. Save converts the tree back, passing the opened document so that fields the
 * tree does not carry survive, and writes the file. The editor's callbacks hand out unused group
 * codes and set modified_ on every add, edit or delete. closeEvent reads modified_ before offering
 * to save. Until Load runs, the tree is empty and opened_ is a blank document.
 */
#include "SGTreeEditorWindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "QORDialog.h"
#include "QORError.h"
#include "QORSGVSTView.h"

namespace qor {

TSGTreeEditorWindow::TSGTreeEditorWindow(std::string file, QWidget* parent)
    : QWidget(parent), file_(std::move(file)), editor_(tree_), opened_(std::make_unique<TQORSgXml>()) {
    setWindowTitle("分区组编辑 - " + QFileInfo(QString::fromStdString(file_)).fileName());
    view_ = new TQORSGVSTView(editor_, this);
    btnSave = new QPushButton("保存", this);
    btnClose = new QPushButton("关闭", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    resize(420, 620);

    // A code once handed out (or read) is not handed out again, even after its group was deleted.
    editor_.OnGetCode = [this](TQORSGVSTEditor&, std::string& code) {
        // Excludes both every code handed out so far and every code now in the tree. A group that
        // was added and then deleted therefore keeps its code out of reuse.
        std::vector<std::string> taken = codesGiven_;
        for (std::string& c : SectionGroupCodes(tree_)) taken.push_back(std::move(c));
        code = NextSectionGroupCode(taken);
        // The new code is recorded even if the add is later cancelled or deleted, which keeps it
        // from ever being offered twice.
        codesGiven_.push_back(code);
        return true;
    };
    auto changed = [this](TQORSGVSTEditor&, TVirtualNode*) { modified_ = true; };
    editor_.OnNodeAdded = changed;
    editor_.OnNodeEdited = changed;
    editor_.OnNodeDeleted = changed;
}

// The view watches tree_, a member: it goes first, before the members and
// long before QWidget would delete its children.
TSGTreeEditorWindow::~TSGTreeEditorWindow() { delete view_; }

void TSGTreeEditorWindow::Load() {
    auto doc = std::make_unique<TQORSgXml>();
    // A missing file is not an error: the blank document stands for the new file, which Save will
    // create.
    if (QFileInfo::exists(QString::fromStdString(file_))) doc->LoadFromFile(file_);
    // The tree is cleared only after the file was read, so a read that throws leaves the current
    // tree and opened_ as they were.
    tree_.Clear();
    editor_.LoadTreeNodes(*TQORXMLConvert::Convert(*doc));
    tree_.FullExpand();
    // These are the codes read from the file, replacing those of any earlier load, so the codes
    // are always counted from this document.
    codesGiven_ = SectionGroupCodes(*doc);
    // The document is kept for Save, which reuses the sections' ShowText and Description from it.
    opened_ = std::move(doc);
    modified_ = false;
}

bool TSGTreeEditorWindow::Save() {
    try {
        // Passing opened_ lets the converter take over what the tree does not hold from the
        // document as it was opened.
        TQORXMLConvert::Convert(*editor_.SaveTreeNodes(), opened_.get())->SaveToFile(file_);
    } catch (const Error& e) {
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
        return false;
    }
    // Cleared only after a successful write, so a failed save still triggers the prompt on close.
    modified_ = false;
    return true;
}

void TSGTreeEditorWindow::closeEvent(QCloseEvent* event) {
    // Closing is refused only when the user answered IDYES and the save failed. Any other answer
    // closes without saving, and an unmodified window closes without asking.
    if (modified_ && platform::ShowConfirmMessage(kSGSaveChangesText, platform::kCaptionConfirm) == platform::IDYES &&
        !Save()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace qor
