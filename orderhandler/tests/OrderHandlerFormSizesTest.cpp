// The order-handling screen and its dialogs on a 1366 x 768 till: the screen
// in the main window's work area with every button on it, the dialogs centred
// on it with their buttons shown.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "FormFit.h"
#include "KernelScreens.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerTestSupport.h"
#include "OrderTitleInfo.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "UIKernelMain.h"
#include "UIOrderHandler.h"
#include "UIOrderHandlerSetting.h"
#include "UIOrderHandlerTitleSetting.h"

namespace qor {
namespace {

// The suite starts once on the till screen; each test first checks that the primary screen has the
// till's size, then adds the test orders, and TearDown finalizes the order handler.
class OrderHandlerFormSizesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::StartOnTheTillScreen(); }
    void SetUp() override {
        ASSERT_EQ(QApplication::primaryScreen()->geometry(), QRect(0, 0, testing::kTillWidth, testing::kTillHeight));
        demo_.AddTestOrders();
    }
    void TearDown() override { FinalizeOrderHandler(); }

    std::shared_ptr<platform::RecordingDialogService> rec_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped_{rec_};
    testing::OrderHandlerDemo demo_;
};

TEST_F(OrderHandlerFormSizesTest, TheScreenFitsTheMainWindowsWorkAreaWithEveryButtonOnIt) {
    platform::TUIKernelMain main(platform::KernelScreens(), [](const platform::TScreenEntry&) { return true; });
    main.show();
    QApplication::processEvents();
    // The main window on its own must fit the till.
    EXPECT_TRUE(testing::FitsTheTill(main, nullptr)) << main.width() << "x" << main.height();
    // Maximised under its title bar.
    main.setGeometry(0, testing::kTitleBarHeight, testing::kTillWidth, testing::kTillHeight - testing::kTitleBarHeight);
    // Shown inside the main window and deleted by the test at its end.
    auto* form = new TUIOrderHandler;
    form->SnapIn().SetContext(demo_.ContextOf("wangjg"));
    main.ShowForm(form);
    QApplication::processEvents();
    // A listed result, as the screen mostly stands.
    form->pcSearch->setCurrentIndex(1);
    form->edOrderPassword->setText("pw-5566");
    // A search by password fills the list, as the screen usually looks.
    form->actSearchOrder->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(rec_->Empty()) << rec_->Last().text;
    // Showing a result must not make the main window taller than the work area.
    EXPECT_EQ(main.height(), testing::kTillHeight - testing::kTitleBarHeight) << "the screen makes it no higher";
    const QSize least = form->minimumSizeHint();
    EXPECT_LE(least.width(), form->width());
    EXPECT_LE(least.height(), form->height()) << "the work area is " << form->height() << " high";
    // On each tab, every button visible within the form, mapped into form coordinates, must lie
    // inside the form's rectangle.
    for (int tab : {0, 1}) {
        form->pcSearch->setCurrentIndex(tab);
        QApplication::processEvents();
        for (const QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(form)) continue;
            const QRect r(b->mapTo(form, QPoint(0, 0)), b->size());
            EXPECT_TRUE(form->rect().contains(r)) << "tab " << tab << ": \"" << b->text().toStdString() << "\"";
        }
    }
    delete form;
}

TEST_F(OrderHandlerFormSizesTest, ItsDialogsFitTheTillCentredOnTheScreen) {
    QWidget owner;
    owner.setGeometry(0, 0, testing::kTillWidth, testing::kTillHeight);
    owner.show();
    QApplication::processEvents();
    // Declared before the cases because the title-setting factory captures it by reference.
    TOrderTitleInfoList titles = DefaultOrderTitleInfoList();
    // Each case pairs the expected window title with a factory that builds the dialog over owner.
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> cases[] = {
        {"设置选项", [&] { return std::make_unique<TUIOrderHandlerSetting>(&owner); }},
        {"销售信息显示设置", [&] { return std::make_unique<TUIOrderHandlerTitleSetting>(titles, &owner); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> dialog = make();
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(name));
        dialog->show();
        QApplication::processEvents();
        // Each dialog must fit the till, centred on owner.
        EXPECT_TRUE(testing::FitsTheTill(*dialog, &owner)) << dialog->width() << "x" << dialog->height();
        dialog->close();
    }
    // No dialog may have been raised by either dialog.
    EXPECT_TRUE(rec_->Empty()) << rec_->Last().text;
}

}  // namespace
}  // namespace qor
