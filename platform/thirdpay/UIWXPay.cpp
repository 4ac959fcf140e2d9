/*
 * WeChat's entry to the shared collection flow: Run answers from the order on file or shows a
 * TUIWXPay dialog with the logged-in user as operator.
 */
#include "UIWXPay.h"

namespace qor::platform {

TUIWXPay::TUIWXPay(std::string orderCode, Currency amount, std::string operatorCode, QWidget* parent)
    : TUIThirdPayDialog(PayChannel::WeChat, std::move(orderCode), amount, std::move(operatorCode), parent) {}

bool TUIWXPay::ExcuteWXPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                           TReturnInfoRec& returnInfo) {
    std::string reason;
    const auto trade = Run(
        PayChannel::WeChat, orderCode, amount,
        [&](QWidget* parent) { return std::make_unique<TUIWXPay>(orderCode, amount, context.LoginUserCode(), parent); },
        reason);
    if (trade) {
        returnInfo = trade->Info;
        return true;
    }
    // Even unpaid, the whole record is assigned from the order, the amount and the reason, so
    // nothing from the caller's earlier value remains.
    returnInfo = UnpaidReturnInfo(orderCode, amount, reason);
    return false;
}

}  // namespace qor::platform
