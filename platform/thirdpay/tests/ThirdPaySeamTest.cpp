/*
 * Tests the seam through which the free ExcuteWXPay and ExcuteAliPay calls reach a payment
 * implementation. The fixture installs a RecordingDialogService for each test, so dialogs raised
 * by the calls are recorded rather than shown, and it gives the context a login code. With nothing
 * installed, each call reports failure, fills an unpaid record or the no-third-pay text, and
 * raises an error dialog. A ScopedThirdPay routes the calls to a scripted implementation only
 * while the scope object lives.
 */
#include <gtest/gtest.h>

#include "PayProvider.h"
#include "RecordingDialogService.h"
#include "ThirdPay.h"

using namespace qor;
using namespace qor::platform;

namespace {

// Each channel's code maps back to that channel. Every other string tried, including case
// variants, digits and a longer string, maps to nullopt.
TEST(PayModeCodesTest, NameTheTwoOnlinePayModes) {
    EXPECT_STREQ(_WX_PAY_CODE, "W");
    EXPECT_STREQ(_ALIPAY_TRADE_PAY_CODE, "Z");
    for (PayChannel channel : {PayChannel::WeChat, PayChannel::Alipay})
        EXPECT_EQ(PayChannelOfCode(PayModeCode(channel)), channel);
    for (const char* other : {"w", "z", "M", "8", "", "WZ"}) EXPECT_EQ(PayChannelOfCode(other), std::nullopt) << other;
}

// Answers every collection the way a test of another folder would.
class ScriptedThirdPay final : public IThirdPay {
public:
    // Records each call as channel, login code, order and amount text, so the test can check what
    // reached it and in which order. It always succeeds with fixed outputs.
    bool ExcuteWXPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                     TReturnInfoRec& returnInfo) override {
        calls.push_back("WX " + context.LoginUserCode() + " " + orderCode + " " + amount.ToString());
        returnInfo.TradeNo = "W1";
        return true;
    }
    bool ExcuteAliPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                      std::string& returnText) override {
        calls.push_back("ALI " + context.LoginUserCode() + " " + orderCode + " " + amount.ToString());
        returnText = "paid";
        return true;
    }
    std::vector<std::string> calls;
};

// Members are built in declaration order, so the recorder exists before ScopedDialogService
// receives it. The scope lives as long as the fixture.
class ThirdPaySeamTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingDialogService> dialogs = std::make_shared<RecordingDialogService>();
    ScopedDialogService scopedDialogs{dialogs};
    TQORContext context;
    void SetUp() override { context.SetLoginUserCode("zhangw"); }
};

TEST_F(ThirdPaySeamTest, WithoutTheDialogsNothingIsCollected) {
    TReturnInfoRec info;
    // The stale value shows that a failed call still overwrites its output.
    info.TradeNo = "stale";
    EXPECT_FALSE(ExcuteWXPay(context, "ORD-1", Currency(20), info));
    EXPECT_EQ(info, UnpaidReturnInfo("ORD-1", Currency(20), kNoThirdPayText));
    std::string text = "stale";
    EXPECT_FALSE(ExcuteAliPay(context, "ORD-1", Currency(20), text));
    EXPECT_EQ(text, kNoThirdPayText);
    const DialogRecord error{DialogKind::Error, kNoThirdPayText, kCaptionError};
    // Each failed call raises its own error dialog, with the same text and the error caption.
    EXPECT_EQ(dialogs->Records(), (std::vector<DialogRecord>{error, error}));
}

TEST_F(ThirdPaySeamTest, AnInstalledImplementationTakesTheCallsForItsScope) {
    const auto scripted = std::make_shared<ScriptedThirdPay>();
    {
        // The installation lasts only until this object is destroyed at the closing brace.
        const ScopedThirdPay scope(scripted);
        TReturnInfoRec info;
        std::string text;
        EXPECT_TRUE(ExcuteWXPay(context, "ORD-1", Currency::FromString("12.5"), info));
        EXPECT_TRUE(ExcuteAliPay(context, "ORD-2", Currency(7), text));
        EXPECT_EQ(info.TradeNo, "W1");
        EXPECT_EQ(text, "paid");
    }
    // The amount text comes from Currency::ToString: the value from "12.5" prints as 12.5, and
    // Currency(7) prints as 7.
    EXPECT_EQ(scripted->calls, (std::vector<std::string>{"WX zhangw ORD-1 12.5", "ALI zhangw ORD-2 7"}));
    TReturnInfoRec info;
    EXPECT_FALSE(ExcuteWXPay(context, "ORD-3", Currency(1), info));  // the built-in one again
    // The count stays at two, so the call after the scope never reached the scripted object.
    EXPECT_EQ(scripted->calls.size(), 2u);
}

}  // namespace
