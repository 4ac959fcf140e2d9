#pragma once
// The collection dialog both online pay modes share: the order and the amount
// due, an edit the scanner types the payer's code into (Enter confirms), and
// the provider's refusal shown in place so the clerk can scan again.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PayProvider.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qor::platform {

class TUIThirdPayDialog : public QDialog {
    Q_OBJECT

public:
    TUIThirdPayDialog(PayChannel channel, std::string orderCode, Currency amount, std::string operatorCode,
                      QWidget* parent = nullptr);

    PayChannel Channel() const { return channel_; }
    QLineEdit* PayCodeEdit() const { return payCodeEdit_; }
    QPushButton* ConfirmButton() const { return confirmButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }
    // The refusal now shown, empty before the first one.
    QString ReasonText() const;

    // Set once the provider has paid; the dialog is then accepted.
    const std::optional<TPayTrade>& Trade() const { return trade_; }
    const std::string& LastReason() const { return lastReason_; }

protected:
    using DialogMaker = std::function<std::unique_ptr<TUIThirdPayDialog>(QWidget* parent)>;
    // The whole collection of an order: a payment already on file answers at
    // once (a mismatching one is shown in a warning box and refused), else the
    // dialog is shown modally. The trade when paid; else reason says why not
    // (empty when the clerk cancelled before any refusal).
    static std::optional<TPayTrade> Run(PayChannel channel, const std::string& orderCode, Currency amount,
                                        const DialogMaker& makeDialog, std::string& reason);

private:
    void Confirm();

    PayChannel channel_;
    std::string orderCode_;
    Currency amount_;
    std::string operatorCode_;
    QLineEdit* payCodeEdit_ = nullptr;
    QLabel* reasonLabel_ = nullptr;
    QPushButton* confirmButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    std::optional<TPayTrade> trade_;
    std::string lastReason_;
};

}  // namespace qor::platform
