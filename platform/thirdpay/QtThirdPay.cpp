#include "QtThirdPay.h"

#include <memory>

#include "UIAliPay.h"
#include "UIWXPay.h"

namespace qor::platform {

bool QtThirdPay::ExcuteWXPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                             TReturnInfoRec& returnInfo) {
    return TUIWXPay::ExcuteWXPay(context, orderCode, amount, returnInfo);
}

bool QtThirdPay::ExcuteAliPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                              std::string& returnText) {
    return TUIAliPay::ExcuteAliPay(context, orderCode, amount, returnText);
}

void InstallQtThirdPay() { SetThirdPay(std::make_shared<QtThirdPay>()); }

namespace {

// The package registers its dialogs when it is loaded, as the sale screens expect.
struct Registration {
    Registration() { InstallQtThirdPay(); }
} registration;

}  // namespace

}  // namespace qor::platform
