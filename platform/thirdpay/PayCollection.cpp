/*
 * Applies the shared collection rule before any provider takes money. CheckOrderPayment looks up
 * the order's existing trade and decides paid, refused or still open. CollectOrderPayment runs
 * that check again and asks the provider to collect only when the order is still open. Provider
 * exceptions become refusals carrying their message text.
 */
#include "PayCollection.h"

namespace qor::platform {

std::string MismatchedTradeText(const TPayTrade& trade) {
    // The amount on file is shown with two decimals.
    return "订单" + trade.Info.OrderCode + "已由" + PayChannelName(trade.Channel) + "收款" +
           trade.Info.Amount.ToString(2) + "元（交易号：" + trade.Info.TradeNo + "），与本次收款不符，请人工处理！";
}

std::optional<TCollectResult> CheckOrderPayment(IPayProvider& provider, PayChannel channel,
                                                const std::string& orderCode, Currency amount) {
    if (const char* fault = PaymentRequestFault(orderCode, amount)) return TCollectResult::Refusal(fault);
    std::optional<TPayTrade> trade;
    try {
        trade = provider.Query(orderCode);
    } catch (const std::exception& e) {
        // Any std::exception, including an Error from the file provider, becomes a refusal, so
        // callers handle a single result type.
        return TCollectResult::Refusal(e.what());
    }
    if (!trade) return std::nullopt;
    // Paid before (the sale was interrupted after the collection): done, not collected twice.
    if (trade->Channel == channel && trade->Info.Amount == amount) return TCollectResult::Payment(*trade);
    return TCollectResult::Refusal(MismatchedTradeText(*trade));
}

TCollectResult CollectOrderPayment(IPayProvider& provider, PayChannel channel, const std::string& orderCode,
                                   Currency amount, const std::string& payCode, const std::string& operatorCode) {
    if (auto decided = CheckOrderPayment(provider, channel, orderCode, amount)) return *std::move(decided);
    try {
        return provider.Collect(channel, orderCode, amount, payCode, operatorCode);
    } catch (const std::exception& e) {
        return TCollectResult::Refusal(e.what());
    }
}

}  // namespace qor::platform
