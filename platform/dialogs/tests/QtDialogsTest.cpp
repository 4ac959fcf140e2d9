/*
 * Drives the Qt dialog service against real modal message boxes. Before each call, AnswerNextBox
 * queues a zero-delay timer. The timer fires inside the box's nested event loop, records the box's
 * caption, text, icon and button texts into seen, and then presses a button or rejects the box.
 * The tests compare that snapshot with the expected icon and caption, line-broken text, button
 * texts and the Confirm result.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <optional>

#include "QtDialogService.h"
#include "QtTestApp.h"

using namespace qor::platform;

namespace {

struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Reads the box that the next modal call opens and presses the button with the given text
// (or Escape when empty). The box is looked up once the nested loop runs.
std::optional<SeenBox> seen;
void AnswerNextBox(const QString& pressText) {
    // Resets seen first, so a snapshot left from an earlier box cannot satisfy this call's checks.
    seen.reset();
    // A zero-delay timer fires only when the event loop runs, and that happens inside the modal
    // box's own loop, after the box is open.
    QTimer::singleShot(0, [pressText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // An ASSERT inside the lambda returns only from the lambda, not from the test.
        ASSERT_NE(box, nullptr);
        SeenBox s{box->windowTitle(), box->text(), box->icon(), {}};
        QAbstractButton* press = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            s.buttons << b->text();
            if (b->text() == pressText) press = b;
        }
        seen = s;
        // A button is matched by its exact text, mnemonic included. When no button matches,
        // reject() stands in for Escape.
        if (press)
            press->click();
        else
            box->reject();
    });
}

class QtDialogsTest : public ::testing::Test {
protected:
    // One QApplication serves the whole binary, and it must exist before any box is built.
    static void SetUpTestSuite() { qor::platform::testing::EnsureApplication(); }
    QtDialogService service;
};

TEST_F(QtDialogsTest, BoxesShowKindCaptionAndLineBrokenText) {
    struct Case {
        std::function<void()> show;
        QMessageBox::Icon icon;
        QString caption;
    } cases[] = {
        {[&] { service.Prompt("订单已保存\r\n请打印", kCaptionPrompt); }, QMessageBox::Information, "操作提示"},
        {[&] { service.Warning("订单已保存\r\n请打印", kCaptionWarning); }, QMessageBox::Warning, "警告"},
        {[&] { service.Error("订单已保存\r\n请打印", kCaptionErrorInfo); }, QMessageBox::Critical, "错误信息"},
    };
    for (const auto& c : cases) {
        AnswerNextBox("确定");
        c.show();
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->caption, c.caption);
        // The CR LF of the passed text must arrive as a single newline.
        EXPECT_EQ(seen->text, QString("订单已保存\n请打印"));
        EXPECT_EQ(seen->icon, c.icon);
        EXPECT_EQ(seen->buttons, QStringList{"确定"});
    }
}

TEST_F(QtDialogsTest, ConfirmAnswersSixForYesAndSevenOtherwise) {
    // The texts include the mnemonic marker, because they are compared with the button's raw text.
    AnswerNextBox("是(&Y)");
    EXPECT_EQ(service.Confirm("确定取消订单吗？", kCaptionConfirm), IDYES);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->caption, QString("请确认"));
    EXPECT_EQ(seen->icon, QMessageBox::Question);
    EXPECT_EQ(seen->buttons.size(), 2);

    AnswerNextBox("否(&N)");
    EXPECT_EQ(service.Confirm("确定取消订单吗？", kCaptionConfirm), IDNO);

    // With an empty text no button matches, so the box is rejected, and that must count as No.
    AnswerNextBox("");  // closed with Escape
    EXPECT_EQ(service.Confirm("确定取消订单吗？", kCaptionConfirm), IDNO);
}

TEST_F(QtDialogsTest, HelpNamesTheScreenAndPlainBoxCarriesTheProgramName) {
    AnswerNextBox("确定");
    service.Help("UIProductShow");
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->text.contains("UIProductShow"));
    EXPECT_EQ(seen->caption, QString("帮助"));

    QApplication::setApplicationDisplayName("QOR 票务客户端");
    AnswerNextBox("确定");
    service.Message("数据保存成功！");
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->text, QString("数据保存成功！"));
    // Only the start of the caption is compared, so any text that follows the display name is
    // allowed.
    EXPECT_TRUE(seen->caption.startsWith("QOR 票务客户端"));
}

// The program names itself "QORClient2" and sets no display name (the window
// system would add it to every title): the clerk's plain box then says "信息".
TEST_F(QtDialogsTest, PlainBoxOfAProgramWithoutADisplayNameSaysInformation) {
    const QString name = QApplication::applicationName(), display = QApplication::applicationDisplayName();
    QApplication::setApplicationName("QORClient2");
    QApplication::setApplicationDisplayName("QORClient2");  // what Qt answers when none is set
    AnswerNextBox("确定");
    service.Message("已取消政府补贴订单");
    // Both names are restored before the assertions, so a failing ASSERT cannot leave them changed
    // for later tests.
    QApplication::setApplicationName(name);
    QApplication::setApplicationDisplayName(display);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->caption, QString("信息"));
    EXPECT_EQ(seen->text, QString("已取消政府补贴订单"));
}

TEST(DialogText, LineBreaksOfEveryKindBecomeNewlines) {
    // Covers all three line-break forms in one string, with CR LF checked before a lone CR and LF
    // left as it is.
    EXPECT_EQ(DialogText("a\r\nb\rc\nd"), QString("a\nb\nc\nd"));
    EXPECT_EQ(DialogText("座位"), QString::fromUtf8("座位"));
}

}  // namespace
