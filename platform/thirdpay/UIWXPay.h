#pragma once
// WeChat Pay collection: caption "微信支付".

#include "QORContext.h"
#include "ThirdPay.h"
#include "UIThirdPayDialog.h"

namespace qor::platform {

class TUIWXPay final : public TUIThirdPayDialog {
    Q_OBJECT

public:
    TUIWXPay(std::string orderCode, Currency amount, std::string operatorCode, QWidget* parent = nullptr);

    // True when the amount was paid (now or before); returnInfo then holds the
    // trade, else only the order, the amount and why nothing was paid.
    static bool ExcuteWXPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                            TReturnInfoRec& returnInfo);
};

}  // namespace qor::platform
