/*
 * Builders that give the kernel's dialogs a shared look. A caller makes the dialog's outer layout
 * with MakeDialogLayout, then adds a title, a fields form, a note label and a button row, and
 * later shows or hides the note with SetNote. Every widget is parented to the widget passed in.
 * The row and fields layouts have no parent until they are added to another layout.
 */
#include "KernelForms.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qor::platform {

QLabel* MakeTitleLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    // The title uses half again the inherited size, so a 9-point font becomes 13.5 points.
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* MakeNoteLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName("lblMessage");
    label->setStyleSheet("color: #b00020;");
    label->setWordWrap(true);
    // The label starts hidden, and SetNote shows it only for non-empty text.
    label->hide();
    return label;
}

void SetNote(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

QLineEdit* MakePasswordEdit(const QString& objectName, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(64);
    return edit;
}

QPushButton* MakeButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    return button;
}

QHBoxLayout* MakeButtonRow(QDialog* dialog, QPushButton* accept, QPushButton* cancel) {
    // Pressing Enter in the dialog then triggers accept.
    accept->setDefault(true);
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(accept);
    row->addWidget(cancel);
    return row;
}

QFormLayout* MakeFieldsLayout() {
    auto* fields = new QFormLayout;
    fields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return fields;
}

QVBoxLayout* MakeDialogLayout(QDialog* dialog) {
    dialog->setModal(true);
    // Passing the dialog to the constructor installs this layout on it.
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(28, 20, 28, 18);
    layout->setSpacing(10);
    return layout;
}

}  // namespace qor::platform
