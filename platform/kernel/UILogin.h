#pragma once
// The kernel's login dialog: user code and masked password.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qor::platform {

class TUILogin : public QDialog {
    Q_OBJECT
public:
    explicit TUILogin(QWidget* parent = nullptr);

    // The code of the earlier attempt and the note above the fields (none when empty).
    void Prepare(const QString& userCode, const QString& message);
    void SetDatabaseText(const QString& text);
    // Logging in again for the operator whose screens are open: the code stays as prepared.
    void FixUserCode(bool fixed);

    QString UserCode() const;
    QString Password() const;

    QLineEdit* UserCodeEdit() const { return edtUserCode_; }
    QLineEdit* PasswordEdit() const { return edtPassword_; }
    QPushButton* LoginButton() const { return btnLogin_; }
    QPushButton* CancelButton() const { return btnCancel_; }
    QLabel* MessageLabel() const { return lblMessage_; }

private:
    void UpdateButtons();

    QLineEdit* edtUserCode_;
    QLineEdit* edtPassword_;
    QLabel* lblMessage_;
    QLabel* lblDatabase_;
    QPushButton* btnLogin_;
    QPushButton* btnCancel_;
};

}  // namespace qor::platform
