#pragma once
// "移动分区": the sections being moved over a drop-down list of the groups
// they can go to; "确定" only once a target is chosen. A name too wide for
// the dialog is shown elided.

#include <QDialog>
#include <QPointer>

#include "QORClasses.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace qor {

class TQORUIMoveSectionProp : public QDialog {
    Q_OBJECT

public:
    explicit TQORUIMoveSectionProp(TQORMoveSectionPropModel& model, QWidget* parent = nullptr);

    QLabel* lblSections;
    QListWidget* lstSections;
    QLabel* lblTarget;
    QComboBox* cbxTarget;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    TQORMoveSectionPropModel& model_;
};

class TQtMoveSectionPropDialog : public IQORMoveSectionPropDialog {
public:
    explicit TQtMoveSectionPropDialog(QWidget* parent = nullptr) : parent_(parent) {}
    bool Execute(TQORMoveSectionPropModel& model) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace qor
