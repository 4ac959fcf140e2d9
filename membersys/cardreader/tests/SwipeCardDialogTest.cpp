/*
 * Drives Tswpcard directly against a simulated reader. The tests cover the controls and empty
 * results, the password hashing, the digit filter, the ways of closing, reads with and without
 * showing the number, and the clearing of both boxes. For each test the fixture points swpcard at
 * its own dialog, so OK and Cancel close that dialog unless a test holds another one there.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "QtTestApp.h"
#include "SimulatedReaderSetup.h"
#include "drv_unit.h"
#include "swipecard.h"

using namespace qor;
using platform::testing::SimulatedReaderSetup;

namespace {

constexpr const char* kMd5Of123456 = "e10adc3949ba59abbe56e057f20f883e";

class SwipeCardDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    // swpcard is emptied again in TearDown, which runs before the fixture's dialog is destroyed,
    // so the global never outlives the dialog it points at.
    void SetUp() override { swpcard = &dialog; }
    void TearDown() override { swpcard = nullptr; }

    // Top-level windows that are shown, besides the dialog.
    static int OtherWindowsShown(const QWidget* self) {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += w != self && w->isVisible();
        return n;
    }

    // Declared before the dialog, so the reader is set up first and torn down last.
    SimulatedReaderSetup reader;
    Tswpcard dialog;
};

}  // namespace

TEST_F(SwipeCardDialog, ControlsAndEmptyResults) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("请刷卡"));
    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("卡号："));
    EXPECT_EQ(dialog.Label2->text(), QStringLiteral("密码："));
    EXPECT_EQ(dialog.Edit1->echoMode(), QLineEdit::Password);
    // The style sheet's password character 42 comes back through the style hint as '*'.
    EXPECT_EQ(dialog.Edit1->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, dialog.Edit1), '*');
    EXPECT_TRUE(dialog.Edit2->isReadOnly());
    EXPECT_FALSE(dialog.Edit2->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(dialog.Button1->text(), QStringLiteral("确定"));
    EXPECT_TRUE(dialog.Button1->isDefault());
    EXPECT_EQ(dialog.Button2->text(), QStringLiteral("取消"));
    EXPECT_EQ(dialog.Button3->text(), QStringLiteral("读卡"));
    EXPECT_EQ(dialog.Button4->text(), QStringLiteral("read"));
    dialog.show();
    EXPECT_FALSE(dialog.Button4->isVisible());
    EXPECT_TRUE(dialog.CardSerial.empty() && dialog.SerialText.empty() && dialog.CardNo.empty() &&
                dialog.PassWordMD5.empty());
}

TEST_F(SwipeCardDialog, OkHashesTheTrimmedPasswordOrNothing) {
    const struct {
        QString typed;
        std::string md5;
    } cases[] = {{"", ""}, {"123456", kMd5Of123456}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The stale value shows that an empty box overwrites the hash with "" rather than leaving
        // it unchanged.
        dialog.PassWordMD5 = "stale";
        dialog.Edit1->setText(c.typed);
        dialog.show();
        dialog.Button1->click();
        EXPECT_EQ(dialog.PassWordMD5, c.md5);
        EXPECT_EQ(dialog.result(), mrOk);
        EXPECT_FALSE(dialog.isVisible());
    }
    // Blanks around the password are not part of it.
    dialog.Edit1->setText(" 123456 ");
    dialog.Button1Click();
    EXPECT_EQ(dialog.PassWordMD5, kMd5Of123456);
}

TEST_F(SwipeCardDialog, PasswordBoxTakesOnlyDigits) {
    dialog.show();
    // The filter drops the letters, the hyphen, the blank and the dot, leaving only the six
    // digits.
    QTest::keyClicks(dialog.Edit1, "12ab3-4 5.x6");
    EXPECT_EQ(dialog.Edit1->text(), "123456");
    QTest::keyClick(dialog.Edit1, Qt::Key_Backspace);
    EXPECT_EQ(dialog.Edit1->text(), "12345");
    QTest::keyClick(dialog.Edit1, Qt::Key_V, Qt::ControlModifier);  // no paste around the filter
    QTest::keyClick(dialog.Edit1, Qt::Key_Home);                    // keys without a character still work
    QTest::keyClicks(dialog.Edit1, "0");
    // Home moved the cursor to the start, so the new digit lands in front.
    EXPECT_EQ(dialog.Edit1->text(), "012345");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SwipeCardDialog, EnterInThePasswordBoxIsOk) {
    // The keys are sent once exec's loop is running; Return in the password box must end the loop
    // with OK.
    QTimer::singleShot(0, &dialog, [this] {
        QTest::keyClicks(dialog.Edit1, "123456");
        QTest::keyClick(dialog.Edit1, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), mrOk);
    EXPECT_EQ(dialog.PassWordMD5, kMd5Of123456);
}

TEST_F(SwipeCardDialog, CancelClosingAndEscape) {
    dialog.show();
    QTest::keyClick(dialog.Button3, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());  // no button answers Escape
    dialog.Button2->click();
    EXPECT_EQ(dialog.result(), mrCancel);
    EXPECT_FALSE(dialog.isVisible());

    // close() goes through reject, which the dialog turns into Cancel.
    QTimer::singleShot(0, &dialog, [this] { dialog.close(); });
    EXPECT_EQ(dialog.exec(), mrCancel);
}

TEST_F(SwipeCardDialog, OkAndCancelCloseTheDialogHeldInSwpcard) {
    // A second dialog held in swpcard stands for the one a caller shows: Cancel on the fixture's
    // dialog closes the held one and leaves the clicked one open.
    Tswpcard held;
    swpcard = &held;
    held.show();
    dialog.show();
    dialog.Button2Click();
    EXPECT_FALSE(held.isVisible());
    EXPECT_EQ(held.result(), mrCancel);
    EXPECT_TRUE(dialog.isVisible());
    dialog.hide();
}

TEST_F(SwipeCardDialog, ReadShowsTheNumberAndMovesToThePassword) {
    // The first argument is the card's serial number, which comes back in decimal as SerialText.
    reader.PutMemberCard(2739184641u, "80000001");
    dialog.show();
    // Focus starts on the read button, so the test can see it move to the password box.
    dialog.Button3->setFocus();
    dialog.Button3->click();
    EXPECT_EQ(dialog.CardNo, "80000001");
    EXPECT_EQ(dialog.Edit2->text(), "80000001");
    EXPECT_EQ(dialog.SerialText, "2739184641");
    EXPECT_EQ(dialog.CardSerial, "2739184641");
    EXPECT_EQ(dialog.focusWidget(), dialog.Edit1);
    // The reader was closed after the read, which leaves the handle at -1.
    EXPECT_EQ(DrvUnit().icdev, -1);
}

TEST_F(SwipeCardDialog, HiddenReadSetsTheNumberOnly) {
    reader.PutMemberCard(5, "80000003");
    dialog.show();
    // Focus is put on Cancel, where a hidden read must leave it.
    dialog.Button2->setFocus();
    dialog.Button4->click();
    EXPECT_EQ(dialog.CardNo, "80000003");
    EXPECT_EQ(dialog.SerialText, "5");
    EXPECT_TRUE(dialog.Edit2->text().isEmpty());
    EXPECT_EQ(dialog.focusWidget(), dialog.Button2);
}

TEST_F(SwipeCardDialog, FailedReadsSayNothingAndLeaveNoNumber) {
    dialog.show();
    dialog.Button3Click();  // no reader at all
    EXPECT_TRUE(dialog.CardNo.empty());
    EXPECT_TRUE(dialog.Edit2->text().isEmpty());
    EXPECT_EQ(OtherWindowsShown(&dialog), 0);

    reader.PutMemberCard(9, "80000002");
    dialog.Button4Click();
    ASSERT_EQ(dialog.CardNo, "80000002");
    reader.WriteSettings("");  // the card is taken off
    dialog.Button4Click();
    // The reader opened again, so the old number was cleared before the read failed.
    EXPECT_TRUE(dialog.CardNo.empty());
    EXPECT_EQ(dialog.SerialText, "9");  // only a card present sets it
    EXPECT_EQ(OtherWindowsShown(&dialog), 0);
    // Every failed read still closed the reader.
    EXPECT_EQ(platform::SimulatedReaderOpenHandles(), 0);
}

TEST_F(SwipeCardDialog, FormDestroyEmptiesBothBoxes) {
    reader.PutMemberCard(5, "80000003");
    dialog.Button3Click();
    dialog.Edit1->setText("1234");
    ASSERT_FALSE(dialog.Edit2->text().isEmpty());
    dialog.FormDestroy();
    EXPECT_TRUE(dialog.Edit1->text().isEmpty());
    EXPECT_TRUE(dialog.Edit2->text().isEmpty());
}
