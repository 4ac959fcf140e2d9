#include "FilePayProvider.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Clock.h"
#include "FormatUtils.h"
#include "ProgramDir.h"
#include "QORError.h"

namespace qor::platform {

namespace {

using nlohmann::json;

std::string UnreadableText(const std::string& file) { return "在线支付记录无法读取: " + file; }

json TradeToJson(const TPayTrade& t) {
    return {{"channel", PayModeCode(t.Channel)},     {"tradeNo", t.Info.TradeNo},
            {"orderCode", t.Info.OrderCode},         {"amount", t.Info.Amount.ToString()},
            {"payTime", t.Info.PayTime},             {"answer", t.Info.ReturnMsg},
            {"operator", t.OperatorCode}};
}

TPayTrade TradeFromJson(const json& j) {
    const auto channel = PayChannelOfCode(j.at("channel").get<std::string>());
    if (!channel) throw std::runtime_error("unknown pay channel");
    TPayTrade t;
    t.Channel = *channel;
    t.Info.TradeNo = j.at("tradeNo").get<std::string>();
    t.Info.OrderCode = j.at("orderCode").get<std::string>();
    t.Info.Amount = Currency::FromString(j.at("amount").get<std::string>());
    t.Info.PayTime = j.at("payTime").get<std::string>();
    t.Info.ReturnMsg = j.at("answer").get<std::string>();
    t.OperatorCode = j.value("operator", std::string());
    return t;
}

// A missing file holds no trades; one that cannot be read is an error, never
// taken for empty, or paid orders would be collected again.
std::vector<TPayTrade> Load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (!std::filesystem::exists(file)) return {};
        throw Error(UnreadableText(file));
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::vector<TPayTrade> trades;
    try {
        const json doc = json::parse(bytes.str());
        for (const json& j : doc.at("trades")) trades.push_back(TradeFromJson(j));
    } catch (const std::exception&) {
        throw Error(UnreadableText(file));
    }
    return trades;
}

// Replaces the file in one step and on disk before the payment counts.
void Save(const std::string& file, const std::vector<TPayTrade>& trades) {
    json list = json::array();
    for (const TPayTrade& t : trades) list.push_back(TradeToJson(t));
    const std::string bytes = json{{"trades", list}}.dump(2) + "\n";

    const std::string failed = "在线支付记录无法写入: " + file;
    std::error_code ec;
    const auto folder = std::filesystem::path(file).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    static std::atomic<unsigned> counter{0};
    const std::string tmp = file + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw Error(failed);
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) {
        unlink(tmp.c_str());
        throw Error(failed);
    }
}

}  // namespace

FilePayProvider::FilePayProvider(std::string fileName) : fileName_(std::move(fileName)) {}

std::string FilePayProvider::FileName() const {
    return fileName_.empty() ? BesideProgram(kTradesFileName) : fileName_;
}

TCollectResult FilePayProvider::Collect(PayChannel channel, const std::string& orderCode, Currency amount,
                                        const std::string& payCode, const std::string& operatorCode) {
    if (const char* fault = PaymentRequestFault(orderCode, amount)) return TCollectResult::Refusal(fault);
    if (!IsValidPayCode(channel, payCode)) return TCollectResult::Refusal(kInvalidPayCodeText);

    std::lock_guard lock(mutex_);
    const std::string file = FileName();
    std::vector<TPayTrade> trades = Load(file);
    for (const TPayTrade& t : trades)
        if (t.Info.OrderCode == orderCode) return TCollectResult::Refusal(kDuplicateOrderText);

    const DateTime now = Now();
    TPayTrade trade;
    trade.Channel = channel;
    char sequence[24];
    std::snprintf(sequence, sizeof sequence, "%06zu", trades.size() + 1);
    trade.Info.TradeNo = PayModeCode(channel) + FormatDateTime("yyyymmddhhnnss", now) + sequence;
    trade.Info.OrderCode = orderCode;
    trade.Info.Amount = amount;
    trade.Info.PayTime = FormatDateTime("yyyy-mm-dd hh:nn:ss", now);
    trade.Info.ReturnMsg = "支付成功，交易号：" + trade.Info.TradeNo;
    trade.OperatorCode = operatorCode;
    trades.push_back(trade);
    Save(file, trades);
    return TCollectResult::Payment(trade);
}

std::optional<TPayTrade> FilePayProvider::Query(const std::string& orderCode) {
    std::lock_guard lock(mutex_);
    for (TPayTrade& t : Load(FileName()))
        if (t.Info.OrderCode == orderCode) return std::move(t);
    return std::nullopt;
}

std::vector<TPayTrade> FilePayProvider::Trades() const {
    std::lock_guard lock(mutex_);
    return Load(FileName());
}

}  // namespace qor::platform
