/*
 * Tests CheckOrderPayment and CollectOrderPayment against a CountingPayProvider, which counts
 * queries and collects and can be made to fail either one. CheckOrderPayment returns no value for
 * an open order that still needs a code, and a decided result otherwise. The tests pin four rules.
 * A matching payment on file answers paid without collecting again, and a payment differing in
 * channel or amount is refused with MismatchedTradeText. Bad amounts or orders are refused before
 * the provider is asked, and provider failures become refusals with kUnreachableText.
 */
#include <gtest/gtest.h>

#include "CountingPayProvider.h"
#include "PayCollection.h"
#include "TempFiles.h"

using namespace qor;
using namespace qor::platform;
using qor::platform::testing::CountingPayProvider;
using qor::platform::testing::kAlipayCode;
using qor::platform::testing::kUnreachableText;
using qor::platform::testing::kWeChatCode;

namespace {

class PayCollectionTest : public ::testing::Test {
protected:
    qor::platform::testing::TempDir dir;
    CountingPayProvider provider{dir.File("trades.db")};

    // Collects once with the valid code for the channel, and reports the reason if it is refused.
    TPayTrade PaidOnce(PayChannel channel, const std::string& order, Currency amount) {
        const TCollectResult r = CollectOrderPayment(provider, channel, order, amount,
                                                     channel == PayChannel::WeChat ? kWeChatCode : kAlipayCode, "zhangw");
        EXPECT_TRUE(r.Paid) << r.Reason;
        return r.Trade;
    }
};

TEST_F(PayCollectionTest, AnOpenOrderNeedsThePayersCode) {
    // An open order costs one query and no collect.
    EXPECT_EQ(CheckOrderPayment(provider, PayChannel::WeChat, "ORD-1", Currency(10)), std::nullopt);
    EXPECT_EQ(provider.queries, 1);
    EXPECT_EQ(provider.collects, 0);
}

TEST_F(PayCollectionTest, AnOrderPaidBeforeAnswersPaidWithoutCollectingAgain) {
    const TPayTrade first = PaidOnce(PayChannel::WeChat, "ORD-1", Currency::FromString("120.50"));
    ASSERT_EQ(provider.collects, 1);

    // After a restart of the program: a new provider on the same file.
    CountingPayProvider restarted(dir.File("trades.db"));
    // "120.50" and "120.5" are the same amount, so the stored trade matches.
    const auto check = CheckOrderPayment(restarted, PayChannel::WeChat, "ORD-1", Currency::FromString("120.5"));
    ASSERT_TRUE(check.has_value());
    EXPECT_TRUE(check->Paid);
    EXPECT_EQ(check->Trade, first);
    // Even a confirm with a stale or bad code finds the payment and collects nothing.
    const TCollectResult again =
        CollectOrderPayment(restarted, PayChannel::WeChat, "ORD-1", Currency::FromString("120.5"), "", "lisi");
    EXPECT_TRUE(again.Paid);
    EXPECT_EQ(again.Trade, first);
    EXPECT_EQ(restarted.collects, 0);
    EXPECT_EQ(restarted.Inner().Trades().size(), 1u);
}

TEST_F(PayCollectionTest, AMismatchingPaymentOnFileIsLeftToTheClerk) {
    const TPayTrade first = PaidOnce(PayChannel::WeChat, "ORD-1", Currency(120));
    const struct {
        PayChannel channel;
        Currency amount;
    } cases[] = {
        {PayChannel::WeChat, Currency(60)},
        {PayChannel::WeChat, Currency::FromString("120.0001")},
        {PayChannel::Alipay, Currency(120)},
    };
    // Half the amount, a difference of 0.0001 and the right amount on the other channel are all
    // mismatches, so a match must be exact.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(PayChannelName(c.channel)) + " " + c.amount.ToString());
        const auto check = CheckOrderPayment(provider, c.channel, "ORD-1", c.amount);
        ASSERT_TRUE(check.has_value());
        EXPECT_FALSE(check->Paid);
        EXPECT_EQ(check->Reason, MismatchedTradeText(first));
        const TCollectResult r = CollectOrderPayment(provider, c.channel, "ORD-1", c.amount,
                                                     c.channel == PayChannel::WeChat ? kWeChatCode : kAlipayCode, "zhangw");
        EXPECT_FALSE(r.Paid);
        EXPECT_EQ(r.Reason, MismatchedTradeText(first));
    }
    // Only PaidOnce collected; each mismatch was refused before collecting.
    EXPECT_EQ(provider.collects, 1);
    // The text names what the clerk has to look up.
    const std::string text = MismatchedTradeText(first);
    // The message must carry the order, the channel caption, the amount with two decimals and the
    // trade number.
    for (const std::string& part : {std::string("ORD-1"), std::string("微信支付"), std::string("120.00"), first.Info.TradeNo})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

TEST_F(PayCollectionTest, BadRequestsAreRefusedBeforeTheProviderIsAsked) {
    // Zero and negative amounts are refused by the check itself.
    for (const Currency amount : {Currency(0), Currency(-3)}) {
        const auto check = CheckOrderPayment(provider, PayChannel::Alipay, "ORD-1", amount);
        ASSERT_TRUE(check.has_value());
        EXPECT_FALSE(check->Paid);
        EXPECT_EQ(check->Reason, kInvalidAmountText);
    }
    const TCollectResult noOrder = CollectOrderPayment(provider, PayChannel::Alipay, "", Currency(3), kAlipayCode, "zhangw");
    EXPECT_EQ(noOrder.Reason, kNoOrderCodeText);
    // Neither refusal reached the provider.
    EXPECT_EQ(provider.queries, 0);
    EXPECT_EQ(provider.collects, 0);
}

TEST_F(PayCollectionTest, ProviderFailuresBecomeRefusals) {
    // With the query failing, the order's state is unknown, so both the check and the collect
    // refuse.
    provider.failQuery = true;
    const auto check = CheckOrderPayment(provider, PayChannel::WeChat, "ORD-1", Currency(10));
    ASSERT_TRUE(check.has_value());
    EXPECT_FALSE(check->Paid);
    EXPECT_EQ(check->Reason, kUnreachableText);
    EXPECT_EQ(CollectOrderPayment(provider, PayChannel::WeChat, "ORD-1", Currency(10), kWeChatCode, "zhangw").Reason,
              kUnreachableText);
    EXPECT_EQ(provider.collects, 0);  // an order whose state is unknown is not collected

    provider.failQuery = false;
    // A failing collect is refused the same way and leaves nothing stored.
    provider.failCollect = true;
    const TCollectResult r = CollectOrderPayment(provider, PayChannel::WeChat, "ORD-1", Currency(10), kWeChatCode, "zhangw");
    EXPECT_FALSE(r.Paid);
    EXPECT_EQ(r.Reason, kUnreachableText);
    EXPECT_EQ(provider.Inner().Query("ORD-1"), std::nullopt);
}

}  // namespace
