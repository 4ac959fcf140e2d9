#pragma once
// Alipay collection: caption "支付宝".

#include "QORContext.h"
#include "ThirdPay.h"
#include "UIThirdPayDialog.h"

namespace qor::platform {

class TUIAliPay final : public TUIThirdPayDialog {
    Q_OBJECT

public:
    TUIAliPay(std::string orderCode, Currency amount, std::string operatorCode, QWidget* parent = nullptr);

    // True when the amount was paid (now or before); returnText is then the
    // provider's answer, else why nothing was paid.
    static bool ExcuteAliPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                             std::string& returnText);
};

}  // namespace qor::platform
