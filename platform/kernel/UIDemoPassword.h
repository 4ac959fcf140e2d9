#pragma once
// Asked when the database file is missing: the password of the demo
// operators, entered twice, before the demo database is made.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qor::platform {

inline constexpr int kMinDemoPasswordLength = 6;

class TUIDemoPassword : public QDialog {
    Q_OBJECT
public:
    explicit TUIDemoPassword(const QString& databasePath, QWidget* parent = nullptr);

    QString Password() const;

    QLineEdit* PasswordEdit() const { return edtPassword_; }
    QLineEdit* RepeatEdit() const { return edtRepeat_; }
    QPushButton* CreateButton() const { return btnCreate_; }
    QPushButton* CancelButton() const { return btnCancel_; }
    QLabel* MessageLabel() const { return lblMessage_; }

private:
    void UpdateState();

    QLineEdit* edtPassword_;
    QLineEdit* edtRepeat_;
    QLabel* lblMessage_;
    QPushButton* btnCreate_;
    QPushButton* btnCancel_;
};

}  // namespace qor::platform
