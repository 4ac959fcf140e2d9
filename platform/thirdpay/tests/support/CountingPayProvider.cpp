/*
 * Counts each call before anything else, so a call made to fail still counts. When the matching
 * fail flag is set, the call throws qor::Error with the unreachable text instead of reaching the
 * inner file provider. The PrintTo overloads let gtest print return records and trades in failed
 * comparisons.
 */
#include "CountingPayProvider.h"

#include "QORError.h"

namespace qor::platform::testing {

TCollectResult CountingPayProvider::Collect(PayChannel channel, const std::string& orderCode, Currency amount,
                                            const std::string& payCode, const std::string& operatorCode) {
    ++collects;
    if (failCollect) throw Error(kUnreachableText);
    return inner_.Collect(channel, orderCode, amount, payCode, operatorCode);
}

std::optional<TPayTrade> CountingPayProvider::Query(const std::string& orderCode) {
    ++queries;
    if (failQuery) throw Error(kUnreachableText);
    return inner_.Query(orderCode);
}

}  // namespace qor::platform::testing

namespace qor::platform {

void PrintTo(const TReturnInfoRec& info, std::ostream* os) {
    *os << "{" << info.TradeNo << ", " << info.OrderCode << ", " << info.Amount.ToString() << ", " << info.PayTime
        << ", " << info.ReturnMsg << "}";
}

void PrintTo(const TPayTrade& trade, std::ostream* os) {
    *os << PayModeCode(trade.Channel) << " ";
    PrintTo(trade.Info, os);
    *os << " by " << trade.OperatorCode;
}

}  // namespace qor::platform
