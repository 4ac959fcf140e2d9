#pragma once
// The rule every collection follows, whoever shows it: an order that already
// has its payment is not collected again, and a payment on file that does not
// match the one asked for is left to the clerk to settle by hand.

#include <optional>
#include <string>

#include "PayProvider.h"

namespace qor::platform {

// Before the payer's code is asked for. Refused for an empty order code or an
// amount <= 0; paid when the order's trade on file is of this channel and
// amount; refused when it is of another; nullopt when there is none and the
// payer's code is needed. Provider failures become refusals.
std::optional<TCollectResult> CheckOrderPayment(IPayProvider& provider, PayChannel channel,
                                                const std::string& orderCode, Currency amount);

// Checks the order again (another clerk may have collected meanwhile), then
// has the provider collect with the payer's code.
TCollectResult CollectOrderPayment(IPayProvider& provider, PayChannel channel, const std::string& orderCode,
                                   Currency amount, const std::string& payCode, const std::string& operatorCode);

// The refusal for an order whose trade on file differs from the payment asked for.
std::string MismatchedTradeText(const TPayTrade& trade);

}  // namespace qor::platform
