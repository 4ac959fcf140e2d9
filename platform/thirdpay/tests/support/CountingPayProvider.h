#pragma once
// A provider for tests: forwards to a file provider in a folder of the test,
// counts the calls it gets, and fails on demand as an unreachable one would.

#include <ostream>
#include <string>

#include "FilePayProvider.h"

namespace qor::platform::testing {

class CountingPayProvider final : public IPayProvider {
public:
    explicit CountingPayProvider(std::string fileName) : inner_(std::move(fileName)) {}

    TCollectResult Collect(PayChannel channel, const std::string& orderCode, Currency amount,
                           const std::string& payCode, const std::string& operatorCode) override;
    std::optional<TPayTrade> Query(const std::string& orderCode) override;

    FilePayProvider& Inner() { return inner_; }
    int collects = 0;
    int queries = 0;
    bool failQuery = false;    // Query raises qor::Error
    bool failCollect = false;  // Collect raises qor::Error

private:
    FilePayProvider inner_;
};

inline constexpr const char* kUnreachableText = "支付平台连接失败";

// Payer codes the provider accepts, one per channel.
inline constexpr const char* kWeChatCode = "134567890123456789";
inline constexpr const char* kAlipayCode = "284567890123456789";

}  // namespace qor::platform::testing

namespace qor::platform {

// Readable failures of the records' comparisons.
void PrintTo(const TReturnInfoRec& info, std::ostream* os);
void PrintTo(const TPayTrade& trade, std::ostream* os);

}  // namespace qor::platform
