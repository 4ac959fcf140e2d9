/*
 * Alipay's entry to the shared collection flow: Run answers from an order already on file, or
 * shows a TUIAliPay dialog with the logged-in user as operator, and the result becomes a bool and
 * a text.
 */
#include "UIAliPay.h"

namespace qor::platform {

TUIAliPay::TUIAliPay(std::string orderCode, Currency amount, std::string operatorCode, QWidget* parent)
    : TUIThirdPayDialog(PayChannel::Alipay, std::move(orderCode), amount, std::move(operatorCode), parent) {}

bool TUIAliPay::ExcuteAliPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                             std::string& returnText) {
    std::string reason;
    const auto trade = Run(
        PayChannel::Alipay, orderCode, amount,
        [&](QWidget* parent) { return std::make_unique<TUIAliPay>(orderCode, amount, context.LoginUserCode(), parent); },
        reason);
    // A paid trade gives the provider's ReturnMsg; otherwise it is Run's reason, which is empty
    // when the clerk cancelled before any refusal.
    returnText = trade ? trade->Info.ReturnMsg : reason;
    return trade.has_value();
}

}  // namespace qor::platform
