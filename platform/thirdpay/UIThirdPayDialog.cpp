/*
 * Builds and drives the modal collection dialog shared by both pay channels. The constructor lays
 * out a coloured banner, the order, the amount, a digits-only pay-code edit and two buttons.
 * Confirm sends the typed code through CollectOrderPayment to the current PayProvider. On success
 * it keeps the trade and accepts; on refusal it shows the reason in place and clears the edit for
 * another scan. Run is the entry point: CheckOrderPayment first decides orders that need no code,
 * and only an open order gets a dialog, built by the caller's factory, executed, and then read
 * through Trade or LastReason.
 */
#include "UIThirdPayDialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "PayCollection.h"
#include "QORDialog.h"

namespace qor::platform {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// WeChat gets the green banner, and any other channel, Alipay included, gets the blue one.
const char* ChannelColor(PayChannel channel) { return channel == PayChannel::WeChat ? "#1aad19" : "#1677ff"; }

}  // namespace

TUIThirdPayDialog::TUIThirdPayDialog(PayChannel channel, std::string orderCode, Currency amount,
                                     std::string operatorCode, QWidget* parent)
    : QDialog(parent),
      channel_(channel),
      orderCode_(std::move(orderCode)),
      amount_(amount),
      operatorCode_(std::move(operatorCode)) {
    setWindowTitle(QString::fromUtf8(PayChannelName(channel)));
    setModal(true);

    auto* banner = new QLabel(QStringLiteral("请扫描顾客的%1付款码").arg(QString::fromUtf8(PayChannelName(channel))));
    banner->setAlignment(Qt::AlignCenter);
    banner->setMinimumHeight(40);
    banner->setStyleSheet(QStringLiteral("background:%1; color:white; font-size:16px; font-weight:bold;")
                              .arg(QLatin1String(ChannelColor(channel))));

    auto* orderLabel = new QLabel(Q(orderCode_));
    orderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Two decimals, so an amount of 120.5 reads "120.50 元", as the dialog test expects.
    auto* amountLabel = new QLabel(Q(amount_.ToString(2)) + QStringLiteral(" 元"));
    amountLabel->setStyleSheet(QStringLiteral("color:#d9001b; font-size:22px; font-weight:bold;"));

    payCodeEdit_ = new QLineEdit;
    payCodeEdit_->setObjectName(QStringLiteral("edtPayCode"));
    payCodeEdit_->setPlaceholderText(QStringLiteral("扫描或输入付款码"));
    // Scanners type the code as digits and end it with Enter.
    payCodeEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), payCodeEdit_));
    // The validator only admits digits and this caps the length, but the exact pay-code rules are
    // checked at collection time. For example, 17 or 19 digits are refused there.
    payCodeEdit_->setMaxLength(32);
    payCodeEdit_->setMinimumWidth(260);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("订单号："), orderLabel);
    form->addRow(QStringLiteral("应收金额："), amountLabel);
    form->addRow(QStringLiteral("付款码："), payCodeEdit_);

    reasonLabel_ = new QLabel;
    reasonLabel_->setObjectName(QStringLiteral("lblReason"));
    reasonLabel_->setWordWrap(true);
    reasonLabel_->setStyleSheet(QStringLiteral("color:#d9001b;"));
    reasonLabel_->setVisible(false);

    confirmButton_ = new QPushButton(QStringLiteral("确认收款"));
    // As the default button, Confirm is triggered by Enter in the edit, which ends a scanner's
    // input. Cancel is kept off auto-default so that Enter never becomes a cancel.
    confirmButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("取消"));
    cancelButton_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(confirmButton_);
    buttons->addWidget(cancelButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(form);
    layout->addWidget(reasonLabel_);
    layout->addLayout(buttons);

    connect(confirmButton_, &QPushButton::clicked, this, &TUIThirdPayDialog::Confirm);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // The scanner types into whatever has focus, so the edit must have it from the start.
    payCodeEdit_->setFocus();
}

QString TUIThirdPayDialog::ReasonText() const { return reasonLabel_->text(); }

void TUIThirdPayDialog::Confirm() {
    // Once a trade is kept, a further Enter or click does nothing, so one dialog collects at most
    // once.
    if (trade_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TCollectResult result = CollectOrderPayment(*PayProvider(), channel_, orderCode_, amount_,
                                                      payCodeEdit_->text().toStdString(), operatorCode_);
    QApplication::restoreOverrideCursor();
    if (result.Paid) {
        trade_ = result.Trade;
        accept();
        return;
    }
    // Kept so Run can still report the latest refusal after the clerk cancels.
    lastReason_ = result.Reason;
    reasonLabel_->setText(Q(result.Reason));
    reasonLabel_->setVisible(true);
    // Cleared so the next scan does not append to the refused code.
    payCodeEdit_->clear();
    payCodeEdit_->setFocus();
}

std::optional<TPayTrade> TUIThirdPayDialog::Run(PayChannel channel, const std::string& orderCode, Currency amount,
                                                const DialogMaker& makeDialog, std::string& reason) {
    // Cleared first, so the caller sees an empty reason on a cancel without a refusal, never its
    // own earlier text.
    reason.clear();
    // A value means the order is decided without a code. It is either paid before with the same
    // channel and amount, or refused for a bad amount, an empty order, a mismatching trade on file
    // or an unreachable provider. Only the refusal is shown in a warning box.
    if (auto decided = CheckOrderPayment(*PayProvider(), channel, orderCode, amount)) {
        if (decided->Paid) return decided->Trade;
        reason = decided->Reason;
        ShowWarningMessage(reason, kCaptionWarning);
        return std::nullopt;
    }
    // Parented to the active window and owned here; exec blocks until Confirm accepts or the clerk
    // rejects.
    const std::unique_ptr<TUIThirdPayDialog> dialog = makeDialog(QApplication::activeWindow());
    dialog->exec();
    // Trade is set only by an accepting Confirm. Otherwise the reason is the last refusal shown,
    // or empty.
    if (dialog->Trade()) return dialog->Trade();
    reason = dialog->LastReason();
    return std::nullopt;
}

}  // namespace qor::platform
