/*
 * Builds the demo-password dialog and keeps its Create button disabled until both entries match
 * and reach the minimum length. The constructor lays out the intro naming the database path, the
 * two masked fields, a note label and the button row. Both fields' textChanged signals rerun
 * UpdateState, which rewrites the note and the button's state. Password answers the first field
 * and is read by the caller once the dialog is accepted.
 */
#include "UIDemoPassword.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "KernelForms.h"

namespace qor::platform {

TUIDemoPassword::TUIDemoPassword(const QString& databasePath, QWidget* parent) : QDialog(parent) {
    setObjectName("UIDemoPassword");
    setWindowTitle(QStringLiteral("创建演示数据库"));

    auto* intro = new QLabel(QStringLiteral("未找到数据库文件：\n%1\n\n将新建一个演示数据库。请为演示操作员设置登录密码，"
                                            "所有演示操作员使用同一密码。")
                                 .arg(databasePath),
                             this);
    intro->setWordWrap(true);

    edtPassword_ = MakePasswordEdit("edtPassword", this);
    // The placeholder and the checks in UpdateState share kMinDemoPasswordLength, so changing the
    // constant changes both.
    edtPassword_->setPlaceholderText(QStringLiteral("至少%1位").arg(kMinDemoPasswordLength));
    edtRepeat_ = MakePasswordEdit("edtRepeat", this);
    edtRepeat_->setPlaceholderText(QStringLiteral("再输入一次"));
    auto* fields = MakeFieldsLayout();
    fields->addRow(QStringLiteral("密　　码："), edtPassword_);
    fields->addRow(QStringLiteral("确认密码："), edtRepeat_);

    lblMessage_ = MakeNoteLabel(this);
    btnCreate_ = MakeButton(QStringLiteral("创建"), "btnCreate", this);
    btnCancel_ = MakeButton(QStringLiteral("取消"), "btnCancel", this);

    QVBoxLayout* layout = MakeDialogLayout(this);
    layout->addWidget(MakeTitleLabel(QStringLiteral("创建演示数据库"), this));
    layout->addWidget(intro);
    layout->addLayout(fields);
    layout->addWidget(lblMessage_);
    layout->addLayout(MakeButtonRow(this, btnCreate_, btnCancel_));
    setMinimumWidth(440);

    connect(edtPassword_, &QLineEdit::textChanged, this, [this] { UpdateState(); });
    connect(edtRepeat_, &QLineEdit::textChanged, this, [this] { UpdateState(); });
    // Run once here so the dialog opens with Create disabled and no note, before anything is
    // typed.
    UpdateState();
}

QString TUIDemoPassword::Password() const { return edtPassword_->text(); }

void TUIDemoPassword::UpdateState() {
    const QString a = edtPassword_->text();
    const QString b = edtRepeat_->text();
    QString note;
    // The length note wins over the mismatch note. Neither shows while the first field is empty,
    // and the mismatch note waits until something is typed in the second field.
    if (!a.isEmpty() && a.size() < kMinDemoPasswordLength)
        note = QStringLiteral("密码至少%1位。").arg(kMinDemoPasswordLength);
    else if (!b.isEmpty() && a != b)
        note = QStringLiteral("两次输入的密码不一致。");
    // An empty note is what the shared helper receives when neither check applies.
    SetNote(lblMessage_, note);
    // Enabled only for equal entries of at least kMinDemoPasswordLength characters: "12345" in
    // both fields stays disabled, and "123456" in both enables it.
    btnCreate_->setEnabled(a.size() >= kMinDemoPasswordLength && a == b);
}

}  // namespace qor::platform
