#pragma once
// The simulated provider: it stands for an outside service, so its trades
// are kept in a small SQLite file of its own (never the server's database),
// found again after a restart and shared safely by every process collecting
// at the same time.

#include <mutex>
#include <string>
#include <vector>

#include "PayProvider.h"

namespace qor::platform {

inline constexpr const char* kTradesFileName = "thirdpay/trades.db";

class FilePayProvider final : public IPayProvider {
public:
    // Without a file name the trades live in "thirdpay/trades.db" beside the
    // program, wherever that is at the time of each call. The file is made
    // on first use (owner-only); a file that is there but holds no trade
    // table is an error, never taken for an empty one.
    FilePayProvider() = default;
    explicit FilePayProvider(std::string fileName);

    std::string FileName() const;

    // Declines a bad amount or payer code and a second payment of one order;
    // else records the trade in one write transaction and answers it.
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
