#pragma once
// The simulated provider: every trade it collects is kept in a small JSON
// file, so a payment taken for an order is found again after a restart.

#include <mutex>
#include <string>
#include <vector>

#include "PayProvider.h"

namespace qor::platform {

inline constexpr const char* kTradesFileName = "thirdpay/trades.json";

class FilePayProvider final : public IPayProvider {
public:
    // Without a file name the trades live in "thirdpay/trades.json" beside the
    // program, wherever that is at the time of each call.
    FilePayProvider() = default;
    explicit FilePayProvider(std::string fileName);

    std::string FileName() const;

    // Declines a bad amount or payer code and a second payment of one order;
    // else records the trade (the file is replaced in one step) and answers it.
    TCollectResult Collect(PayChannel channel, const std::string& orderCode, Currency amount,
                           const std::string& payCode, const std::string& operatorCode) override;
    std::optional<TPayTrade> Query(const std::string& orderCode) override;

    // Every trade on file, oldest first.
    std::vector<TPayTrade> Trades() const;

private:
    std::string fileName_;
    mutable std::mutex mutex_;
};

}  // namespace qor::platform
