/*
 * Tests FilePayProvider, which keeps trades in a file, both directly and as the default behind
 * PayProvider(). The tests fix which pay codes each channel takes and show that bad amounts and
 * empty orders are refused without creating the file. They also check that trades survive a fresh
 * provider on the same file and that a second collection of an order is refused. Finally, an
 * unreadable file must throw and stay unchanged, the default provider must keep its file beside
 * the program, and ScopedPayProvider must swap the default only for its lifetime.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "Clock.h"
#include "CountingPayProvider.h"
#include "FilePayProvider.h"
#include "ProgramDir.h"
#include "QORError.h"
#include "Sqlite.h"
#include "TempFiles.h"

using namespace qor;
using namespace qor::platform;
using qor::platform::testing::kAlipayCode;
using qor::platform::testing::kWeChatCode;

namespace {

// Members are built in declaration order, so dir exists before file is derived from it and the
// provider is opened on it. The thirdpay folder is not created here.
class FilePayProviderTest : public ::testing::Test {
protected:
    qor::platform::testing::TempDir dir;
    std::string file = dir.File("thirdpay/trades.db");
    FilePayProvider provider{file};
};

struct PayCodeCase {
    PayChannel channel;
    const char* code;
    bool valid;
};

// Read together, the boundaries accept 18 digits starting 10 to 15 for WeChat and 18 digits
// starting 25 to 30 for Alipay. Any other length, any non-digit, and the other channel's code are
// refused.
const PayCodeCase kPayCodeCases[] = {
    {PayChannel::WeChat, "100000000000000000", true},
    {PayChannel::WeChat, "134567890123456789", true},
    {PayChannel::WeChat, "159999999999999999", true},
    {PayChannel::WeChat, "099999999999999999", false},   // below "10"
    {PayChannel::WeChat, "160000000000000000", false},   // above "15"
    {PayChannel::WeChat, "13456789012345678", false},    // 17 digits
    {PayChannel::WeChat, "1345678901234567890", false},  // 19 digits
    {PayChannel::WeChat, "13456789012345678a", false},
    {PayChannel::WeChat, " 34567890123456789", false},
    {PayChannel::WeChat, "", false},
    {PayChannel::WeChat, "284567890123456789", false},   // an Alipay code
    {PayChannel::Alipay, "250000000000000000", true},
    {PayChannel::Alipay, "309999999999999999", true},
    {PayChannel::Alipay, "249999999999999999", false},
    {PayChannel::Alipay, "310000000000000000", false},
    {PayChannel::Alipay, "134567890123456789", false},   // a WeChat code
    {PayChannel::Alipay, "28456789012345678-", false},
};

TEST_F(FilePayProviderTest, PayCodeRulesDecideWhatTheProviderCollects) {
    int order = 0;
    for (const PayCodeCase& c : kPayCodeCases) {
        SCOPED_TRACE(std::string(PayChannelName(c.channel)) + " [" + c.code + "]");
        EXPECT_EQ(IsValidPayCode(c.channel, c.code), c.valid);
        // Each case collects a fresh order (T1, T2, ...), so a valid code is never refused as a
        // duplicate of an earlier case.
        const std::string orderCode = "T" + std::to_string(++order);
        const TCollectResult r = provider.Collect(c.channel, orderCode, Currency(10), c.code, "zhangw");
        EXPECT_EQ(r.Paid, c.valid);
        EXPECT_EQ(r.Reason, c.valid ? "" : kInvalidPayCodeText);
        // A refused code must store nothing for its order.
        EXPECT_EQ(provider.Query(orderCode).has_value(), c.valid);
    }
}

// FromRaw(-1) is the smallest step below zero, so the zero boundary is tested from both sides
// together with the FromRaw(1) collect at the end.
TEST_F(FilePayProviderTest, RefusesAmountsUpToZeroAndAnEmptyOrder) {
    const struct {
        std::string order;
        Currency amount;
        const char* reason;
    } cases[] = {
        {"A1", Currency(0), kInvalidAmountText},
        {"A2", Currency::FromRaw(-1), kInvalidAmountText},
        {"A3", Currency(-50), kInvalidAmountText},
        {"", Currency(10), kNoOrderCodeText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order + " " + c.amount.ToString());
        const TCollectResult r = provider.Collect(PayChannel::WeChat, c.order, c.amount, kWeChatCode, "zhangw");
        EXPECT_FALSE(r.Paid);
        EXPECT_EQ(r.Reason, c.reason);
    }
    // None of these refusals touched the disk: the file is only created by the first stored trade.
    EXPECT_FALSE(std::filesystem::exists(file));
    // The smallest amount there is still counts.
    EXPECT_TRUE(provider.Collect(PayChannel::Alipay, "A4", Currency::FromRaw(1), kAlipayCode, "zhangw").Paid);
}

TEST_F(FilePayProviderTest, TradesOnFileSurviveANewProvider) {
    // Fixes the clock so PayTime can be compared as text.
    const ScopedClock clock(EncodeDateTime(2026, 12, 15, 12, 34, 56));
    const TCollectResult wx = provider.Collect(PayChannel::WeChat, "ORD-1", Currency::FromString("120.5"), kWeChatCode, "zhangw");
    const TCollectResult ali = provider.Collect(PayChannel::Alipay, "ORD-2", Currency(88), kAlipayCode, "lisi");
    ASSERT_TRUE(wx.Paid);
    ASSERT_TRUE(ali.Paid);
    EXPECT_EQ(wx.Trade.Info.PayTime, "2026-12-15 12:34:56");
    // The trade number's first letter follows the channel: W for WeChat, Z for Alipay.
    EXPECT_EQ(wx.Trade.Info.TradeNo.front(), 'W');
    EXPECT_EQ(ali.Trade.Info.TradeNo.front(), 'Z');
    // Both trades fall in the same clock second, yet their numbers must still differ.
    EXPECT_NE(wx.Trade.Info.TradeNo.substr(1), ali.Trade.Info.TradeNo.substr(1));  // same second, other number
    EXPECT_NE(wx.Trade.Info.ReturnMsg.find(wx.Trade.Info.TradeNo), std::string::npos);

    // A new provider on the same file must read back equal trades, listed by Trades in the order
    // they were collected.
    FilePayProvider restarted(file);
    EXPECT_EQ(restarted.Query("ORD-1"), wx.Trade);
    EXPECT_EQ(restarted.Query("ORD-2"), ali.Trade);
    EXPECT_EQ(restarted.Query("ORD-3"), std::nullopt);
    EXPECT_EQ(restarted.Trades(), (std::vector<TPayTrade>{wx.Trade, ali.Trade}));
    // Owner-only, and nothing of its making is left beside it.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Only trades.db may sit in the folder, so writing leaves no side files behind.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.File("thirdpay"))) {
        EXPECT_EQ(e.path().filename(), "trades.db");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(FilePayProviderTest, AnOrderIsNeverCollectedTwice) {
    ASSERT_TRUE(provider.Collect(PayChannel::WeChat, "ORD-1", Currency(30), kWeChatCode, "zhangw").Paid);
    for (PayChannel channel : {PayChannel::WeChat, PayChannel::Alipay}) {
        // A fresh provider each round means the duplicate is found in the file, on either channel
        // and with a valid code.
        const TCollectResult again = FilePayProvider(file).Collect(
            channel, "ORD-1", Currency(30), channel == PayChannel::WeChat ? kWeChatCode : kAlipayCode, "zhangw");
        EXPECT_FALSE(again.Paid);
        EXPECT_EQ(again.Reason, kDuplicateOrderText);
    }
    EXPECT_EQ(provider.Trades().size(), 1u);
}

TEST_F(FilePayProviderTest, AnUnreadableFileIsAnErrorAndStaysAsItWas) {
    std::filesystem::create_directories(dir.File("thirdpay"));
    // Another program's database: a valid file without the trade table.
    const std::string other = dir.File("other.db");
    // Creates a well-formed database that lacks the trade table.
    SqliteDatabase(other, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).Exec("CREATE TABLE orders (code TEXT)");
    const std::string otherBytes = qor::platform::testing::ReadBytes(other);
    // Three contents are tried: a cut-off text, an empty file and the foreign database. Query and
    // Collect must each throw qor::Error, and the bytes must be untouched afterwards.
    for (const std::string& bytes : {std::string("{\"trades\": ["), std::string(), otherBytes}) {
        SCOPED_TRACE(bytes.size());
        qor::platform::testing::WriteBytes(file, bytes);
        EXPECT_THROW(provider.Query("ORD-1"), qor::Error);
        EXPECT_THROW(provider.Collect(PayChannel::WeChat, "ORD-1", Currency(1), kWeChatCode, "zhangw"), qor::Error);
        EXPECT_EQ(qor::platform::testing::ReadBytes(file), bytes);
    }
}

TEST(DefaultPayProviderTest, KeepsTradesBesideTheProgram) {
    qor::platform::testing::TempDir dir;
    SetProgramDirForTesting(dir.Path());
    const TCollectResult r = PayProvider()->Collect(PayChannel::Alipay, "ORD-9", Currency(5), kAlipayCode, "zhangw");
    // Reset before any ASSERT, so a failure cannot leave later tests with the temp folder as the
    // program folder.
    SetProgramDirForTesting("");
    ASSERT_TRUE(r.Paid);
    EXPECT_EQ(FilePayProvider(dir.File(kTradesFileName)).Query("ORD-9"), r.Trade);

    {
        const auto counting = std::make_shared<qor::platform::testing::CountingPayProvider>(dir.File("other.db"));
        // While the guard lives, PayProvider() returns the counting provider. Afterwards it is a
        // FilePayProvider again.
        const ScopedPayProvider scoped(counting);
        EXPECT_EQ(PayProvider(), counting);
    }
    EXPECT_NE(dynamic_cast<FilePayProvider*>(PayProvider().get()), nullptr);
}

}  // namespace
