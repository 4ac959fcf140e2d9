// The online collections before the account: which pay mode opens which
// collection, with what, and that an order is collected once however often
// the clerk presses "收款出票".

#include <gtest/gtest.h>

#include <optional>

#include "CountingPayProvider.h"
#include "OrderShowTestSupport.h"
#include "PayCollection.h"
#include "QORError.h"
#include "ThirdPay.h"

namespace qor {
namespace {

using platform::TClientDataSet;

using platform::TReturnInfoRec;

// The dialog's controls with the received-amount box.
class OnlineControls : public testing::RecordingControls {
public:
    std::optional<std::string> RealPriceText() const override { return realPrice; }
    std::optional<std::string> realPrice;
};

// Answers in place of the collection dialogs and logs what each was given.
class ScriptedThirdPay final : public platform::IThirdPay {
public:
    bool ExcuteWXPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                     TReturnInfoRec& returnInfo) override {
        calls.push_back("WX " + context.LoginUserCode() + " " + orderCode + " " + amount.ToString());
        returnInfo.TradeNo = paid ? "WX-TRADE" : "";
        return paid;
    }
    bool ExcuteAliPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                      std::string& returnText) override {
        calls.push_back("ALI " + context.LoginUserCode() + " " + orderCode + " " + amount.ToString());
        returnText = paid ? "ALI-PAID" : "ALI-CANCELLED";
        return paid;
    }
    bool paid = true;
    std::vector<std::string> calls;
};

// What the collection dialogs do once the payer's code is scanned, without a
// screen: the collection rule of the payment component over its provider.
class ScannedThirdPay final : public platform::IThirdPay {
public:
    bool ExcuteWXPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                     TReturnInfoRec& returnInfo) override {
        const auto result = Collect(platform::PayChannel::WeChat, context, orderCode, amount);
        returnInfo = result.Paid ? result.Trade.Info : platform::UnpaidReturnInfo(orderCode, amount, result.Reason);
        return result.Paid;
    }
    bool ExcuteAliPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                      std::string& returnText) override {
        const auto result = Collect(platform::PayChannel::Alipay, context, orderCode, amount);
        returnText = result.Paid ? result.Trade.Info.TradeNo : result.Reason;
        return result.Paid;
    }

private:
    static platform::TCollectResult Collect(platform::PayChannel channel, const TQORContext& context,
                                            const std::string& orderCode, Currency amount) {
        using namespace platform::testing;
        const char* code = channel == platform::PayChannel::WeChat ? kWeChatCode : kAlipayCode;
        return platform::CollectOrderPayment(*platform::PayProvider(), channel, orderCode, amount, code,
                                             context.LoginUserCode());
    }
};

class OnlinePayTest : public testing::OrderShowTest {
protected:
    // Runs `body` on a module of a locked order of two seats of La Traviata
    // (2560 due), with the online controls.
    void WithLockedOrder(const std::function<void(TCDTicketOfficeOrderShow&)>& body) {
        Open("P0000001", "H1");
        ASSERT_TRUE(WithOrder(FreeSeats("A", 2), [&](TCDTicketOfficeOrderShow& m) {
            m.SetControls(&online_);
            m.OrderGather();
            body(m);
        }));
    }

    OnlineControls online_;
    std::shared_ptr<ScriptedThirdPay> scripted_ = std::make_shared<ScriptedThirdPay>();
};

TEST_F(OnlinePayTest, OtherPayModesNeedNoCollection) {
    const platform::ScopedThirdPay pay(scripted_);
    auto m = MakeModule();
    m->SetControls(&online_);
    // Whatever the box holds, even no number: nothing is read, nothing opens.
    online_.realPrice = "not a number";
    for (const char* mode : {"X", "M", "G", "8", ""}) {
        online_.payModeCode = mode;
        EXPECT_TRUE(m->CheckAliPay()) << mode;
        EXPECT_TRUE(m->CheckWX()) << mode;
    }
    EXPECT_TRUE(scripted_->calls.empty());
    EXPECT_TRUE(dialogs_->Empty());
}

TEST_F(OnlinePayTest, EachOnlinePayModeOpensOnlyItsCollectionForTheMainOrderAndTheTypedAmount) {
    const platform::ScopedThirdPay pay(scripted_);
    WithLockedOrder([&](TCDTicketOfficeOrderShow& m) {
        const std::string order = main_.OrderCode();
        ASSERT_FALSE(order.empty());
        online_.realPrice = "1200.50";
        online_.payModeCode = platform::_ALIPAY_TRADE_PAY_CODE;
        EXPECT_TRUE(m.CheckAliPay());
        EXPECT_TRUE(m.CheckWX());
        EXPECT_EQ(m.AliPayReturnText(), "ALI-PAID");

        online_.payModeCode = platform::_WX_PAY_CODE;
        online_.realPrice = " 88 ";
        EXPECT_TRUE(m.CheckAliPay());
        EXPECT_TRUE(m.CheckWX());
        EXPECT_EQ(m.WXReturnInfo().TradeNo, "WX-TRADE");

        EXPECT_EQ(scripted_->calls,
                  (std::vector<std::string>{"ALI zhangw " + order + " 1200.5", "WX zhangw " + order + " 88"}));
    });
}

TEST_F(OnlinePayTest, WithoutATypedTextTheBoxShowsTheCurrentPayRow) {
    const platform::ScopedThirdPay pay(scripted_);
    WithLockedOrder([&](TCDTicketOfficeOrderShow& m) {
        // The cash row a policy leaves, then the WeChat choice proposes the 2560 still open.
        TClientDataSet& account = m.cdsOrderAccount();
        account.Append();
        account.FieldByName("PAYMODECODE").SetAsString("X");
        account.FieldByName("RELACCEPTABLES").SetAsFloat(1);
        account.Post();
        m.PayModeClick(platform::_WX_PAY_CODE);
        online_.payModeCode = platform::_WX_PAY_CODE;
        EXPECT_TRUE(m.CheckWX());
        EXPECT_EQ(scripted_->calls, std::vector<std::string>{"WX zhangw " + main_.OrderCode() + " 2560"});
    });
}

TEST_F(OnlinePayTest, AnAmountThatIsNoNumberRaisesBeforeAnyCollection) {
    const platform::ScopedThirdPay pay(scripted_);
    auto m = MakeModule();
    m->SetControls(&online_);
    for (const char* text : {"", "abc", "12,5", "1e3x"}) {
        online_.realPrice = text;
        online_.payModeCode = platform::_ALIPAY_TRADE_PAY_CODE;
        EXPECT_THROW(m->CheckAliPay(), ConvertError) << text;
        online_.payModeCode = platform::_WX_PAY_CODE;
        EXPECT_THROW(m->CheckWX(), ConvertError) << text;
    }
    EXPECT_TRUE(scripted_->calls.empty());
}

TEST_F(OnlinePayTest, ACollectionThatWasNotPaidStopsTheChain) {
    scripted_->paid = false;
    const platform::ScopedThirdPay pay(scripted_);
    WithLockedOrder([&](TCDTicketOfficeOrderShow& m) {
        online_.realPrice = "2560";
        online_.payModeCode = platform::_ALIPAY_TRADE_PAY_CODE;
        EXPECT_FALSE(m.CheckAliPay());
        EXPECT_EQ(m.AliPayReturnText(), "ALI-CANCELLED");
        online_.payModeCode = platform::_WX_PAY_CODE;
        EXPECT_FALSE(m.CheckWX());
        EXPECT_EQ(scripted_->calls.size(), 2u);
    });
}

TEST_F(OnlinePayTest, AnOrderIsCollectedOnceAcrossPresses) {
    const auto provider =
        std::make_shared<platform::testing::CountingPayProvider>(cwd_.Dir().File("trades.db"));
    const platform::ScopedPayProvider providerScope(provider);
    const platform::ScopedThirdPay pay(std::make_shared<ScannedThirdPay>());
    WithLockedOrder([&](TCDTicketOfficeOrderShow& m) {
        online_.payModeCode = platform::_WX_PAY_CODE;
        online_.realPrice = "2560";
        // The first press collects; the account then fails and the clerk presses again.
        ASSERT_TRUE(m.CheckWX());
        const TReturnInfoRec first = m.WXReturnInfo();
        EXPECT_FALSE(first.TradeNo.empty());
        EXPECT_EQ(first.OrderCode, main_.OrderCode());
        EXPECT_TRUE(m.CheckWX());
        EXPECT_EQ(m.WXReturnInfo(), first);
        EXPECT_EQ(provider->collects, 1);

        // Another amount or the other channel is not a second payment either:
        // refused, left to the clerk.
        online_.realPrice = "2000";
        EXPECT_FALSE(m.CheckWX());
        online_.realPrice = "2560";
        online_.payModeCode = platform::_ALIPAY_TRADE_PAY_CODE;
        EXPECT_FALSE(m.CheckAliPay());
        EXPECT_EQ(provider->collects, 1);
        EXPECT_EQ(provider->Inner().Trades().size(), 1u);
    });
}

}  // namespace
}  // namespace qor
