#pragma once
// The online payment component as the sale screens see it: the two pay-mode
// codes, the WeChat return record, and the collection calls behind one
// replaceable seam, so that data modules (plain C++) can ask for a collection
// and tests can answer in place of the dialogs.

#include <memory>
#include <string>

#include "Currency.h"
#include "QORContext.h"

namespace qor::platform {

// Pay-mode codes of the two online pay modes (the demo's "W" 微信支付 and "Z" 支付宝).
inline constexpr const char* _WX_PAY_CODE = "W";
inline constexpr const char* _ALIPAY_TRADE_PAY_CODE = "Z";

// What a WeChat collection answers; the sale dialog keeps it.
struct TReturnInfoRec {
    std::string TradeNo;    // the provider's trade number, empty when nothing was paid
    std::string OrderCode;
    Currency Amount;
    std::string PayTime;    // "yyyy-mm-dd hh:nn:ss"
    std::string ReturnMsg;  // the provider's answer, or why nothing was paid

    friend bool operator==(const TReturnInfoRec&, const TReturnInfoRec&) = default;
};

// The record of a collection that paid nothing.
TReturnInfoRec UnpaidReturnInfo(const std::string& orderCode, Currency amount, const std::string& reason);

// Both calls block until the amount is paid (true) or the clerk gives up (false).
class IThirdPay {
public:
    virtual ~IThirdPay() = default;
    virtual bool ExcuteWXPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                             TReturnInfoRec& returnInfo) = 0;
    virtual bool ExcuteAliPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                              std::string& returnText) = 0;
};

// Installs the process's implementation (the forms library installs its
// dialogs); nullptr goes back to the built-in one, which has no screen and
// answers false after an error box.
void SetThirdPay(std::shared_ptr<IThirdPay> thirdPay);
std::shared_ptr<IThirdPay> ThirdPay();

class ScopedThirdPay {
public:
    explicit ScopedThirdPay(std::shared_ptr<IThirdPay> thirdPay);
    ~ScopedThirdPay();
    ScopedThirdPay(const ScopedThirdPay&) = delete;
    ScopedThirdPay& operator=(const ScopedThirdPay&) = delete;

private:
    std::shared_ptr<IThirdPay> previous_;
};

// The installed implementation's calls.
bool ExcuteWXPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                 TReturnInfoRec& returnInfo);
bool ExcuteAliPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                  std::string& returnText);

inline constexpr const char* kNoThirdPayText = "未安装在线支付组件，不能在线收款！";

}  // namespace qor::platform
