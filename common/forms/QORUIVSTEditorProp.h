#pragma once
// The name dialog of the tree editor: "名称：" with an edit box, "添加",
// "确定" and "取消", over the Qt-free dialog model that decides what the
// buttons may do. A name longer than a group name may be is refused with a
// warning before the model sees it.

#include <QDialog>
#include <QPointer>

#include "QORClasses.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qor {

class TQORUIVSTEditorProp : public QDialog {
    Q_OBJECT

public:
    TQORUIVSTEditorProp(const std::string& caption, TQORVSTEditorPropModel& model, QWidget* parent = nullptr);

    QLabel* lblName;
    QLineEdit* edtName;
    QPushButton* btnAdd;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void UpdateButtons();
    void Pressed(bool add);

    TQORVSTEditorPropModel& model_;
};

// The editor's name dialog on screen.
class TQtVSTEditorPropDialog : public IQORVSTEditorPropDialog {
public:
    explicit TQtVSTEditorPropDialog(QWidget* parent = nullptr) : parent_(parent) {}
    void Execute(const std::string& caption, TQORVSTEditorPropModel& model) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace qor
