// The performance search and the customer edit on a 1366 x 768 till, centred
// on the screen with their buttons shown.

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
#include "UIModifyCustomerInfo.h"
#include "UIOrderHandlerSearchProduct.h"

namespace qor {
namespace {

class OrderDialogsSizeTest : public ::testing::Test {
protected:
    // Writes an offscreen platform config with one 1366 x 768 screen at 96 DPI and a pixel ratio
    // of 1, then sets QT_QPA_PLATFORM to it before EnsureApplication runs. The static TempDir
    // keeps the config file for the whole suite.
    static void SetUpTestSuite() {
        static platform::testing::TempDir dir;
        const std::string config = dir.File("till.json");
        std::ofstream(config) << R"({"screens": [{"name": "till", "x": 0, "y": 0, "width": 1366, "height": 768,
                                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
        platform::testing::EnsureApplication();
    }
    void SetUp() override {
        // Fails the test when the application was not built on the till screen, for example when
        // it already existed before the variable was set.
        ASSERT_EQ(QApplication::primaryScreen()->geometry(), QRect(0, 0, testing::kTillWidth, testing::kTillHeight));
        demo_.AddTestOrders();
        SetOrderHandlerContext(demo_.ContextOf("wangjg"));
    }
    void TearDown() override { FinalizeOrderHandler(); }

    // scoped_ is built from rec_, so rec_ has to be declared first. Every dialog shown while the
    // test runs is recorded here instead of being displayed.
    std::shared_ptr<platform::RecordingDialogService> rec_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped_{rec_};
    testing::OrderHandlerDemo demo_;
};

TEST_F(OrderDialogsSizeTest, BothDialogsFitTheTill) {
    QWidget owner;
    owner.setGeometry(0, 0, testing::kTillWidth, testing::kTillHeight);
    owner.show();
    QApplication::processEvents();
    auto orders = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("09000001");
    ASSERT_EQ(orders->Count(), 1);
    // Each case pairs the expected window title with a factory. Both lambdas capture owner and
    // orders by reference, so they are only valid inside this test body.
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> cases[] = {
        {"订单处理-演出查询", [&] { return std::make_unique<TUIOrderHandlerSearchProduct>(&owner); }},
        {"修改顾客信息", [&] { return std::make_unique<TUIModifyCustomerInfo>((*orders)[0], &owner); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> dialog = make();
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(name));
        dialog->show();
        QApplication::processEvents();
        // On failure, the dialog's actual size is printed, for example 1400x800.
        EXPECT_TRUE(testing::FitsTheTill(*dialog, &owner)) << dialog->width() << "x" << dialog->height();
        dialog->close();
    }
    // Neither dialog may show a message while it is built or shown. On failure, the text of the
    // last message recorded is printed.
    EXPECT_TRUE(rec_->Empty()) << rec_->Last().text;
}

}  // namespace
}  // namespace qor
