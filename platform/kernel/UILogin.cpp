/*
 * Builds the login dialog and gives the kernel the calls for reusing it between attempts. Prepare
 * refills the code, clears the password, sets the note, moves the focus and resets the result
 * before each run. FixUserCode locks the code for a login again. UserCode and Password are read
 * once the dialog is accepted, and the Login button stays disabled while the trimmed code is
 * empty.
 */
#include "UILogin.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "KernelForms.h"
#include "OperatorContext.h"

namespace qor::platform {

TUILogin::TUILogin(QWidget* parent) : QDialog(parent) {
    setObjectName("UILogin");
    setWindowTitle(QStringLiteral("用户登录"));

    auto* subtitle = new QLabel(QStringLiteral("请输入用户编号和密码"), this);
    subtitle->setAlignment(Qt::AlignCenter);

    edtUserCode_ = new QLineEdit(this);
    edtUserCode_->setObjectName("edtUserCode");
    // Codes longer than 32 characters cannot be typed.
    edtUserCode_->setMaxLength(32);
    edtPassword_ = MakePasswordEdit("edtPassword", this);
    auto* fields = MakeFieldsLayout();
    fields->addRow(QStringLiteral("用户编号："), edtUserCode_);
    fields->addRow(QStringLiteral("密　　码："), edtPassword_);

    lblMessage_ = MakeNoteLabel(this);
    lblDatabase_ = new QLabel(this);
    lblDatabase_->setObjectName("lblDatabase");
    lblDatabase_->setStyleSheet("color: gray;");
    lblDatabase_->setWordWrap(true);
    // Hidden until SetDatabaseText gives it text; an empty text hides it again.
    lblDatabase_->hide();

    btnLogin_ = MakeButton(QStringLiteral("登录"), "btnLogin", this);
    btnCancel_ = MakeButton(QStringLiteral("取消"), "btnCancel", this);

    QVBoxLayout* layout = MakeDialogLayout(this);
    layout->addWidget(MakeTitleLabel(QString::fromUtf8(kClientTitle), this));
    layout->addWidget(subtitle);
    layout->addSpacing(6);
    layout->addLayout(fields);
    layout->addWidget(lblMessage_);
    layout->addWidget(lblDatabase_);
    layout->addSpacing(4);
    layout->addLayout(MakeButtonRow(this, btnLogin_, btnCancel_));
    setMinimumWidth(380);

    // Only the code drives the button, so an empty password can still be submitted.
    connect(edtUserCode_, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    UpdateButtons();
}

void TUILogin::Prepare(const QString& userCode, const QString& message) {
    edtUserCode_->setText(userCode);
    edtPassword_->clear();
    SetNote(lblMessage_, message);
    // After a refusal the code stays; the clerk retypes only the password.
    (userCode.isEmpty() ? edtUserCode_ : edtPassword_)->setFocus();
    // Sets the result to 0 (Rejected), so a reused dialog does not keep the previous attempt's
    // result.
    setResult(0);
}

void TUILogin::SetDatabaseText(const QString& text) {
    lblDatabase_->setText(text);
    lblDatabase_->setVisible(!text.isEmpty());
}

void TUILogin::FixUserCode(bool fixed) {
    // Shown greyed, so the clerk sees it is not to be typed.
    edtUserCode_->setEnabled(!fixed);
}

// Trimmed, so spaces around the code are dropped and a code made only of spaces counts as empty
// for the button. The password is taken exactly as typed.
QString TUILogin::UserCode() const { return edtUserCode_->text().trimmed(); }
QString TUILogin::Password() const { return edtPassword_->text(); }

void TUILogin::UpdateButtons() { btnLogin_->setEnabled(!UserCode().isEmpty()); }

}  // namespace qor::platform
