// The take-one dialog and the reconcile dialog on a 1366 x 768 till: the whole
// window on the screen, centred on its owner, every button inside it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "FormFit.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerTestSupport.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "TakeOneTestSupport.h"
#include "UIOrderHandlerProp.h"
#include "UIReconcilePrint.h"

namespace qor {
namespace {

class TakeOneFormSizesTest : public ::testing::Test {
protected:
    // Runs once before any test, so the till screen is in place before each SetUp checks the
    // primary screen geometry.
    static void SetUpTestSuite() { testing::StartOnTheTillScreen(); }
    void SetUp() override {
        // The fit checks measure against the primary screen, so a screen of any other size or
        // origin would make them prove nothing about the till.
        ASSERT_EQ(QApplication::primaryScreen()->geometry(), QRect(0, 0, testing::kTillWidth, testing::kTillHeight));
        SetOrderHandlerContext(demo_.ContextOf("lina"));
    }
    void TearDown() override { FinalizeOrderHandler(); }

    // Declared before scoped_ so it is built first; scoped_ takes it as the dialog service for as
    // long as the fixture lives.
    std::shared_ptr<platform::RecordingDialogService> rec_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped_{rec_};
    testing::OrderHandlerDemo demo_;
};

TEST_F(TakeOneFormSizesTest, BothDialogsFitTheTillCentredOnTheScreen) {
    QWidget owner;
    owner.setGeometry(0, 0, testing::kTillWidth, testing::kTillHeight);
    owner.show();
    QApplication::processEvents();
    TodrHOrderInfoRecord order = testing::MakeOrder();
    testing::RecordingMemberSteps member;
    testing::RecordingSaleTicketCore core;
    platform::TSeatInfoList& seats = platform::pt_SeatInfoList();
    // Fills the platform seat list with two seats, 101 and 102, both in row "20", for the
    // reconcile dialog.
    core.PrepareSeatInfoList(seats, {"101", "102"}, "", "", "", false);
    // Each factory builds a fresh dialog, and the unique_ptr destroys it before the next case
    // starts.
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> cases[] = {
        {"订单取票", [&] { return std::make_unique<TUIOrderHandlerProp>(order, "Y", member, TOrderHandlerPropOpener{}, &owner); }},
        {"纠错-打印出票",
         [&] { return std::make_unique<TUIReconcilePrint>(order, seats, "部分打印", nullptr, &owner); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> dialog = make();
        // The case name doubles as the expected window title.
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(name));
        dialog->show();
        QApplication::processEvents();
        EXPECT_TRUE(testing::FitsTheTill(*dialog, &owner)) << dialog->width() << "x" << dialog->height();
        const QSize least = dialog->minimumSizeHint();
        // Even at its smallest size, the dialog plus its title bar must fit within the till
        // height.
        EXPECT_LE(least.height() + testing::kTitleBarHeight, testing::kTillHeight);
        dialog->hide();
    }
    // Neither dialog may raise a message through the dialog service; on failure the last recorded
    // text is printed.
    EXPECT_TRUE(rec_->Empty()) << rec_->Last().text;
}

}  // namespace
}  // namespace qor
