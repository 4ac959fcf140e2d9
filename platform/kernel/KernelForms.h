#pragma once
// Small pieces the kernel's dialogs share, so they look alike.

#include <QLabel>

class QDialog;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qor::platform {

QLabel* MakeTitleLabel(const QString& text, QWidget* parent);
// A red note line, hidden while empty.
QLabel* MakeNoteLabel(QWidget* parent);
void SetNote(QLabel* label, const QString& text);

QLineEdit* MakePasswordEdit(const QString& objectName, QWidget* parent);
QPushButton* MakeButton(const QString& text, const QString& objectName, QWidget* parent);
// The accept button (default) and Cancel at the right, wired to the dialog.
QHBoxLayout* MakeButtonRow(QDialog* dialog, QPushButton* accept, QPushButton* cancel);
QFormLayout* MakeFieldsLayout();
QVBoxLayout* MakeDialogLayout(QDialog* dialog);

}  // namespace qor::platform
