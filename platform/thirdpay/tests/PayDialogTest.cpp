/*
 * Drives the collection dialogs through ExcuteWXPay, ExcuteAliPay and the library's free
 * ExcuteAliPay, with a CountingPayProvider and a RecordingDialogService installed for each test.
 * Since exec blocks, OnNextDialog queues a zero-delay timer that fires inside the dialog's event
 * loop and plays the clerk's part. NoDialogGuard instead polls to fail any dialog that should not
 * appear. The tests cover what the dialog shows, confirming by click or Enter, a refused code
 * keeping the dialog open, the ways of cancelling, digits-only input, and orders already on file
 * that answer without a dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "CountingPayProvider.h"
#include "PayCollection.h"
#include "QtTestApp.h"
#include "QtThirdPay.h"
#include "RecordingDialogService.h"
#include "TempFiles.h"
#include "UIAliPay.h"
#include "UIWXPay.h"

using namespace qor;
using namespace qor::platform;
using qor::platform::testing::CountingPayProvider;
using qor::platform::testing::kAlipayCode;
using qor::platform::testing::kWeChatCode;

namespace {

// Acts on the collection dialog the next modal call opens. The act must close
// it; one left open is failed and closed, so a broken test cannot hang.
int dialogsSeen = 0;
// singleShot(0) runs once control reaches an event loop, which here is the one exec starts, so the
// dialog is already the active modal widget. act is copied into the timer's lambda.
void OnNextDialog(std::function<void(TUIThirdPayDialog&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<TUIThirdPayDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no collection dialog open";
            return;
        }
        // Counted so tests can assert how many dialogs actually opened.
        ++dialogsSeen;
        act(*dialog);
        // A dialog left open would block exec forever, so it is failed and rejected here.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            dialog->reject();
        }
    });
}

// While it lives, any modal window that opens is failed and closed, so a call
// that should answer at once cannot hang the test when it does not.
class NoDialogGuard {
public:
    NoDialogGuard() {
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a dialog opened: " << w->windowTitle().toStdString();
                w->close();
            }
        });
        // Polls every 5 ms for as long as the guard lives; the timer stops with it.
        timer_.start(5);
    }

private:
    QTimer timer_;
};

// Clears first, then types one key at a time the way a scanner does, so the validator filters what
// arrives.
void Scan(TUIThirdPayDialog& d, const char* code) {
    d.PayCodeEdit()->clear();
    QTest::keyClicks(d.PayCodeEdit(), QString::fromLatin1(code));
}

QStringList LabelTexts(const QWidget& w) {
    QStringList texts;
    for (const QLabel* l : w.findChildren<QLabel*>()) texts << l->text();
    return texts;
}

class PayDialogTest : public ::testing::Test {
protected:
    // One QApplication serves the whole suite.
    static void SetUpTestSuite() { qor::platform::testing::EnsureApplication(); }

    void SetUp() override {
        context.SetLoginUserCode("zhangw");
        // dialogsSeen is a global, so each test starts it from zero.
        dialogsSeen = 0;
    }
    // Runs still-pending timers now, so a leftover OnNextDialog fails in this test and not in the
    // next one.
    void TearDown() override { QApplication::processEvents(); }

    qor::platform::testing::TempDir dir;
    std::shared_ptr<CountingPayProvider> provider = std::make_shared<CountingPayProvider>(dir.File("trades.db"));
    // Declared after the provider it installs. The scoped guards are destroyed before their
    // objects, which restores the defaults at the end of each test.
    ScopedPayProvider scopedProvider{provider};
    std::shared_ptr<RecordingDialogService> boxes = std::make_shared<RecordingDialogService>();
    ScopedDialogService scopedBoxes{boxes};
    TQORContext context;
};

TEST_F(PayDialogTest, WeChatShowsTheOrderAndCollectsOnConfirm) {
    OnNextDialog([](TUIThirdPayDialog& d) {
        EXPECT_EQ(d.windowTitle(), "微信支付");
        EXPECT_NE(qobject_cast<TUIWXPay*>(&d), nullptr);
        // The amount label shows 120.5 as "120.50 元".
        const QStringList labels = LabelTexts(d);
        for (const char* text : {"ORD-1", "120.50 元", "应收金额："})
            EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
        EXPECT_EQ(d.ConfirmButton()->text(), "确认收款");
        EXPECT_EQ(d.CancelButton()->text(), "取消");
        Scan(d, kWeChatCode);
        d.ConfirmButton()->click();
    });
    TReturnInfoRec info;
    EXPECT_TRUE(TUIWXPay::ExcuteWXPay(context, "ORD-1", Currency::FromString("120.5"), info));
    EXPECT_EQ(dialogsSeen, 1);

    const auto trade = provider->Inner().Query("ORD-1");
    ASSERT_TRUE(trade.has_value());
    // The returned record is the stored trade's, with the login user as operator.
    EXPECT_EQ(info, trade->Info);
    EXPECT_FALSE(info.TradeNo.empty());
    EXPECT_EQ(info.Amount, Currency::FromString("120.5"));
    EXPECT_EQ(trade->Channel, PayChannel::WeChat);
    EXPECT_EQ(trade->OperatorCode, "zhangw");
    EXPECT_TRUE(boxes->Empty());
}

TEST_F(PayDialogTest, AlipayConfirmsOnEnterFromTheScanner) {
    OnNextDialog([](TUIThirdPayDialog& d) {
        EXPECT_EQ(d.windowTitle(), "支付宝");
        Scan(d, kAlipayCode);
        // Return on the edit triggers the default Confirm button.
        QTest::keyClick(d.PayCodeEdit(), Qt::Key_Return);
    });
    std::string text;
    EXPECT_TRUE(TUIAliPay::ExcuteAliPay(context, "ORD-2", Currency(66), text));
    const auto trade = provider->Inner().Query("ORD-2");
    ASSERT_TRUE(trade.has_value());
    EXPECT_EQ(trade->Channel, PayChannel::Alipay);
    // For Alipay the text is the provider's ReturnMsg.
    EXPECT_EQ(text, trade->Info.ReturnMsg);
}

TEST_F(PayDialogTest, ARefusedCodeKeepsTheDialogOpenToScanAgain) {
    OnNextDialog([](TUIThirdPayDialog& d) {
        Scan(d, "284567890123456789");  // an Alipay code in the WeChat dialog
        d.ConfirmButton()->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.ReasonText(), kInvalidPayCodeText);
        EXPECT_TRUE(d.PayCodeEdit()->text().isEmpty());  // ready for the next scan
        Scan(d, kWeChatCode);
        // Keypad Enter confirms as well as Return does.
        QTest::keyClick(d.PayCodeEdit(), Qt::Key_Enter);
    });
    TReturnInfoRec info;
    EXPECT_TRUE(TUIWXPay::ExcuteWXPay(context, "ORD-3", Currency(10), info));
    // The refused code reached the provider too, so there are two collects but only one trade.
    EXPECT_EQ(provider->collects, 2);
    EXPECT_EQ(provider->Inner().Trades().size(), 1u);
    EXPECT_TRUE(boxes->Empty());  // the refusal was shown in the dialog, not in a box
}

TEST_F(PayDialogTest, CancelCollectsNothing) {
    const struct {
        const char* name;
        const char* firstScan;  // nullptr: no scan before giving up
        std::function<void(TUIThirdPayDialog&)> giveUp;
        const char* reason;
    } cases[] = {
        {"cancel", nullptr, [](TUIThirdPayDialog& d) { d.CancelButton()->click(); }, ""},
        {"escape", nullptr, [](TUIThirdPayDialog& d) { QTest::keyClick(d.PayCodeEdit(), Qt::Key_Escape); }, ""},
        {"cancel after a refusal", "123", [](TUIThirdPayDialog& d) { d.CancelButton()->click(); }, kInvalidPayCodeText},
    };
    int order = 0;
    // Three ways to give up. The reason is empty unless a refusal was shown first; "123" is
    // refused as an invalid code.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string orderCode = "ORD-C" + std::to_string(++order);
        // c is captured by reference, which holds because the act runs inside ExcuteWXPay within
        // this iteration.
        OnNextDialog([&c](TUIThirdPayDialog& d) {
            if (c.firstScan) {
                Scan(d, c.firstScan);
                d.ConfirmButton()->click();
            }
            c.giveUp(d);
        });
        TReturnInfoRec info;
        EXPECT_FALSE(TUIWXPay::ExcuteWXPay(context, orderCode, Currency(10), info));
        EXPECT_EQ(info, UnpaidReturnInfo(orderCode, Currency(10), c.reason));
        // Nothing was collected, so the same order opens an Alipay dialog too.
        OnNextDialog([&c](TUIThirdPayDialog& d) { c.giveUp(d); });
        // Preset so the test proves the text is overwritten with the empty reason.
        std::string text = "stale";
        EXPECT_FALSE(TUIAliPay::ExcuteAliPay(context, orderCode, Currency(10), text));
        EXPECT_EQ(text, "");
        QApplication::processEvents();
    }
    // Three cases with two dialogs each.
    EXPECT_EQ(dialogsSeen, 6);
    EXPECT_EQ(provider->Inner().Trades().size(), 0u);
}

TEST_F(PayDialogTest, ThePayCodeEditTakesDigitsOnly) {
    OnNextDialog([](TUIThirdPayDialog& d) {
        QTest::keyClicks(d.PayCodeEdit(), "13a4-5 6");
        // The validator drops the letter, the dash and the space.
        EXPECT_EQ(d.PayCodeEdit()->text(), "13456");
        d.CancelButton()->click();
    });
    std::string text;
    EXPECT_FALSE(TUIAliPay::ExcuteAliPay(context, "ORD-4", Currency(1), text));
}

TEST_F(PayDialogTest, AnOrderPaidBeforeIsNotCollectedAgain) {
    OnNextDialog([](TUIThirdPayDialog& d) {
        Scan(d, kWeChatCode);
        d.ConfirmButton()->click();
    });
    TReturnInfoRec first;
    ASSERT_TRUE(TUIWXPay::ExcuteWXPay(context, "ORD-5", Currency(200), first));
    ASSERT_EQ(provider->collects, 1);

    // The sale was interrupted after the collection; the clerk presses collect again.
    NoDialogGuard guard;
    TReturnInfoRec again;
    // Answered from the file: no dialog, no collect and no box.
    EXPECT_TRUE(TUIWXPay::ExcuteWXPay(context, "ORD-5", Currency(200), again));
    QApplication::processEvents();
    EXPECT_EQ(again, first);
    EXPECT_EQ(provider->collects, 1);
    EXPECT_TRUE(boxes->Empty());

    // Another amount, or the other pay mode, is refused in a box without a dialog.
    TReturnInfoRec other;
    EXPECT_FALSE(TUIWXPay::ExcuteWXPay(context, "ORD-5", Currency(180), other));
    std::string text;
    EXPECT_FALSE(TUIAliPay::ExcuteAliPay(context, "ORD-5", Currency(200), text));
    QApplication::processEvents();
    const auto trade = provider->Inner().Query("ORD-5");
    ASSERT_TRUE(trade.has_value());
    const std::string mismatch = MismatchedTradeText(*trade);
    EXPECT_EQ(other.ReturnMsg, mismatch);
    EXPECT_EQ(text, mismatch);
    const DialogRecord warning{DialogKind::Warning, mismatch, kCaptionWarning};
    // One warning box per refused call, both with the warning caption.
    EXPECT_EQ(boxes->Records(), (std::vector<DialogRecord>{warning, warning}));
    EXPECT_EQ(provider->collects, 1);
    // Only the first call ever showed a dialog.
    EXPECT_EQ(dialogsSeen, 1);
}

TEST_F(PayDialogTest, TheLibraryServesTheSeamOfTheSaleScreens) {
    // ThirdPay() serves the Qt implementation, and the free ExcuteAliPay opens the TUIAliPay
    // dialog.
    EXPECT_NE(dynamic_cast<QtThirdPay*>(ThirdPay().get()), nullptr);
    OnNextDialog([](TUIThirdPayDialog& d) {
        EXPECT_NE(qobject_cast<TUIAliPay*>(&d), nullptr);
        Scan(d, kAlipayCode);
        d.ConfirmButton()->click();
    });
    std::string text;
    EXPECT_TRUE(ExcuteAliPay(context, "ORD-6", Currency(15), text));
    // The operator comes from the context's login user.
    EXPECT_EQ(provider->Inner().Query("ORD-6")->OperatorCode, "zhangw");
}

}  // namespace
