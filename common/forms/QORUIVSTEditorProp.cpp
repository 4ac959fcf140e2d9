/*
 * Builds the modal name dialog over a TQORVSTEditorPropModel. The edit box starts with the model's
 * name. Each edit is pushed to the model through SetName, after which UpdateButtons enables 添加 and
 * 确定 together according to CanPress. A press first checks the length with SGNameTooLong and, if
 * the name is too long, shows the warning without calling the model. Otherwise PressAdd or PressOK
 * decides: a successful 确定 closes the dialog, and a successful 添加 refills the box from the model
 * and stays open. TQtVSTEditorPropDialog::Execute returns nothing, so the model carries the
 * outcome.
 */
#include "QORUIVSTEditorProp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "QORDialog.h"
#include "SGNames.h"

namespace qor {

TQORUIVSTEditorProp::TQORUIVSTEditorProp(const std::string& caption, TQORVSTEditorPropModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setWindowTitle(QString::fromStdString(caption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    lblName = new QLabel("名称：", this);
    edtName = new QLineEdit(QString::fromStdString(model_.Name()), this);
    edtName->setMinimumWidth(240);
    lblName->setBuddy(edtName);
    btnAdd = new QPushButton("添加", this);
    btnOK = new QPushButton("确定", this);
    btnCancel = new QPushButton("取消", this);
    // Without these, a focused 添加 or 取消 would take Return as an auto-default button, and Return
    // would no longer mean 确定.
    btnAdd->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    btnOK->setDefault(true);
    // Whether 添加 exists at all is the model's choice. When it is hidden it still receives enabled
    // states, which does no harm.
    btnAdd->setVisible(model_.AddShown());

    auto* row = new QHBoxLayout;
    row->addWidget(lblName);
    row->addWidget(edtName, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(edtName, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_.SetName(text.toStdString());
        UpdateButtons();
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] { Pressed(true); });
    connect(btnOK, &QPushButton::clicked, this, [this] { Pressed(false); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged does not fire for the text given at construction, so the buttons are set once
    // here from the model's initial state.
    UpdateButtons();
    edtName->setFocus();
}

void TQORUIVSTEditorProp::UpdateButtons() {
    const bool can = model_.CanPress();
    btnAdd->setEnabled(can);
    btnOK->setEnabled(can);
}

void TQORUIVSTEditorProp::Pressed(bool add) {
    // The length is checked on the box's text before the model sees it, so a refused name never
    // reaches PressAdd or PressOK and stays in the box.
    if (const std::string tooLong = SGNameTooLong(edtName->text()); !tooLong.empty())
        platform::ShowWarningMessage(tooLong, platform::kCaptionWarning);
    else if (add ? model_.PressAdd() : model_.PressOK()) {
        if (!add) {
            accept();
            return;
        }
        // setText fires textChanged, so SetName and UpdateButtons run again for whatever name the
        // model holds after the add.
        edtName->setText(QString::fromStdString(model_.Name()));
    }
    // This is reached after a warning, after a refused press, or after 添加, so the user can keep
    // typing without clicking the box.
    edtName->setFocus();
}

void TQtVSTEditorPropDialog::Execute(const std::string& caption, TQORVSTEditorPropModel& model) {
    TQORUIVSTEditorProp dialog(caption, model, parent_);
    dialog.exec();
}

}  // namespace qor
