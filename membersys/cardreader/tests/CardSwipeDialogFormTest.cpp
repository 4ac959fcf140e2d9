// The card-swipe dialog as the member step drives it, offscreen.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "QtTestApp.h"
#include "UICardSwipeDialog.h"
#include "swipecard.h"

namespace qor {
namespace {

// The lower-case MD5 hex of "123456", which is what OK stores for that password.
constexpr const char* kMd5Of123456 = "e10adc3949ba59abbe56e057f20f883e";

class CardSwipeDialogFormTest : public ::testing::Test {
protected:
    // The widgets need one application object, made once for the whole suite.
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
};

TEST_F(CardSwipeDialogFormTest, TheDialogLivesInSwpcardForTheStepOnly) {
    // swpcard must be empty before the step; otherwise MakeCardSwipeDialog would drive the dialog
    // already held there instead of making a new one.
    ASSERT_EQ(swpcard, nullptr);
    {
        std::unique_ptr<ICardSwipeDialog> dialog = MakeCardSwipeDialog();
        ASSERT_NE(swpcard, nullptr);
        EXPECT_EQ(swpcard->parent(), nullptr);
        dialog->SetCaption("请刷卡");
        EXPECT_EQ(swpcard->windowTitle(), QStringLiteral("请刷卡"));
    }
    // Destroying the adapter deleted the dialog and emptied swpcard.
    EXPECT_EQ(swpcard, nullptr);
}

TEST_F(CardSwipeDialogFormTest, ThePasswordOnlyWayHidesTheCardRowAndTheTypedPasswordComesBackHashed) {
    std::unique_ptr<ICardSwipeDialog> dialog = MakeCardSwipeDialog();
    Tswpcard* shown = swpcard;
    dialog->SetCaption("请输入密码");
    dialog->SetCardLabelVisible(false);
    dialog->SetPasswordLabelTop(26);
    dialog->SetCardNoVisible(false);
    dialog->SetPasswordTop(23);
    dialog->SetReadButtonVisible(false);
    // The zero-delay timer fires only after ShowModal's event loop has started, so the checks see
    // the shown dialog and the click ends the modal run.
    QTimer::singleShot(0, shown, [shown] {
        EXPECT_FALSE(shown->Label1->isVisible());
        EXPECT_FALSE(shown->Edit2->isVisible());
        EXPECT_FALSE(shown->Button3->isVisible());
        EXPECT_TRUE(shown->Edit1->isVisible());
        shown->Edit1->setText("123456");
        shown->Button1->click();
    });
    EXPECT_EQ(dialog->ShowModal(), kCardDialogOk);
    EXPECT_EQ(dialog->PassWordMD5(), kMd5Of123456);
    // No card is read when only the password is asked for, so the number stays empty.
    EXPECT_EQ(dialog->CardNo(), "");
}

TEST_F(CardSwipeDialogFormTest, TheReadNumberIsShownAndCancelAnswersTwo) {
    std::unique_ptr<ICardSwipeDialog> dialog = MakeCardSwipeDialog();
    Tswpcard* shown = swpcard;
    dialog->SetWidth(265);
    dialog->SetCardNoText("80000001");
    EXPECT_EQ(shown->width(), 265);
    EXPECT_EQ(shown->Edit2->text(), QStringLiteral("80000001"));
    QTimer::singleShot(0, shown, [shown] { shown->Button2->click(); });
    EXPECT_EQ(dialog->ShowModal(), kCardDialogCancel);
}

}  // namespace
}  // namespace qor
