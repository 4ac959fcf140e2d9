/*
 * Maps pay channels to their codes and names and vets a request and payer code before collection.
 * It also holds the process's provider behind a ProcessSeam whose default is a FilePayProvider
 * with no file name. ScopedPayProvider installs a provider for its own lifetime, then puts back
 * whatever was installed before, nullptr included.
 */
#include "PayProvider.h"

#include "FilePayProvider.h"
#include "ProcessSeam.h"

namespace qor::platform {

const char* PayModeCode(PayChannel channel) {
    // Any channel other than WeChat gets the Alipay code.
    return channel == PayChannel::WeChat ? _WX_PAY_CODE : _ALIPAY_TRADE_PAY_CODE;
}

const char* PayChannelName(PayChannel channel) { return channel == PayChannel::WeChat ? "微信支付" : "支付宝"; }

std::optional<PayChannel> PayChannelOfCode(std::string_view payModeCode) {
    if (payModeCode == _WX_PAY_CODE) return PayChannel::WeChat;
    if (payModeCode == _ALIPAY_TRADE_PAY_CODE) return PayChannel::Alipay;
    return std::nullopt;
}

const char* PaymentRequestFault(const std::string& orderCode, Currency amount) {
    if (orderCode.empty()) return kNoOrderCodeText;
    // Zero is refused as well as negative amounts.
    if (amount <= Currency(0)) return kInvalidAmountText;
    return nullptr;
}

bool IsValidPayCode(PayChannel channel, std::string_view payCode) {
    if (payCode.size() != 18) return false;
    for (char c : payCode)
        if (c < '0' || c > '9') return false;
    // The first two digits form the prefix: "134…" gives 13, a WeChat code, and "28…" gives 28, an
    // Alipay one.
    const int head = (payCode[0] - '0') * 10 + (payCode[1] - '0');
    return channel == PayChannel::WeChat ? head >= 10 && head <= 15 : head >= 25 && head <= 30;
}

namespace {

ProcessSeam<IPayProvider>& Seam() {
    static ProcessSeam<IPayProvider> seam(std::make_shared<FilePayProvider>());
    return seam;
}

}  // namespace

// Passing nullptr makes PayProvider answer the default again.
void SetPayProvider(std::shared_ptr<IPayProvider> provider) { Seam().Exchange(std::move(provider)); }

std::shared_ptr<IPayProvider> PayProvider() { return Seam().Get(); }

ScopedPayProvider::ScopedPayProvider(std::shared_ptr<IPayProvider> provider)
    : previous_(Seam().Exchange(std::move(provider))) {}

ScopedPayProvider::~ScopedPayProvider() { Seam().Exchange(std::move(previous_)); }

}  // namespace qor::platform
