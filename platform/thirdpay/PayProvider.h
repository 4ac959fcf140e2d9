#pragma once
// The payment provider behind the collection dialogs: it takes the payer's
// code for an amount and remembers which order each trade paid.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Currency.h"
#include "ThirdPay.h"

namespace qor::platform {

enum class PayChannel { WeChat, Alipay };

// _WX_PAY_CODE or _ALIPAY_TRADE_PAY_CODE.
const char* PayModeCode(PayChannel channel);
// "微信支付" or "支付宝", also the dialogs' captions.
const char* PayChannelName(PayChannel channel);
std::optional<PayChannel> PayChannelOfCode(std::string_view payModeCode);

inline constexpr const char* kInvalidPayCodeText = "付款码无效";
inline constexpr const char* kInvalidAmountText = "收款金额必须大于0";
inline constexpr const char* kNoOrderCodeText = "订单号为空，不能收款";
inline constexpr const char* kDuplicateOrderText = "该订单已支付，不能重复收款";

// Why a payment of this amount for this order cannot be asked for at all
// (an empty order code, an amount <= 0), or nullptr.
const char* PaymentRequestFault(const std::string& orderCode, Currency amount);

// A payer's code as a scanner reads it from the customer's phone: 18 digits,
// beginning "10" to "15" for WeChat and "25" to "30" for Alipay.
bool IsValidPayCode(PayChannel channel, std::string_view payCode);

struct TPayTrade {
    PayChannel Channel = PayChannel::WeChat;
    TReturnInfoRec Info;
    std::string OperatorCode;  // the clerk who collected

    friend bool operator==(const TPayTrade&, const TPayTrade&) = default;
};

struct TCollectResult {
    bool Paid = false;
    TPayTrade Trade;     // when paid
    std::string Reason;  // when refused

    static TCollectResult Payment(TPayTrade trade) { return {true, std::move(trade), {}}; }
    static TCollectResult Refusal(std::string reason) { return {false, {}, std::move(reason)}; }
};

// Failures to reach the provider or its records raise qor::Error; a payment
// the provider declines is a result, not an exception.
class IPayProvider {
public:
    virtual ~IPayProvider() = default;
    virtual TCollectResult Collect(PayChannel channel, const std::string& orderCode, Currency amount,
                                   const std::string& payCode, const std::string& operatorCode) = 0;
    // The trade that paid the order, in either channel.
    virtual std::optional<TPayTrade> Query(const std::string& orderCode) = 0;
};

// Installs the provider of the process; nullptr goes back to the default, a
// FilePayProvider beside the program.
void SetPayProvider(std::shared_ptr<IPayProvider> provider);
std::shared_ptr<IPayProvider> PayProvider();

class ScopedPayProvider {
public:
    explicit ScopedPayProvider(std::shared_ptr<IPayProvider> provider);
    ~ScopedPayProvider();
    ScopedPayProvider(const ScopedPayProvider&) = delete;
    ScopedPayProvider& operator=(const ScopedPayProvider&) = delete;

private:
    std::shared_ptr<IPayProvider> previous_;
};

}  // namespace qor::platform
