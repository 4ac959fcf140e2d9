// Order handling as the program opens it: the real kernel logs a demo
// operator in on a copy of the demo database, the main window's 订单处理 entry
// loads the package libcsiQOROrderHandler.so from the program's folder, whose
// snap-in shows the order-handling form; the form searches and lists orders
// of the demo database (the tests' own added), and the kernel's end frees it.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

#include "CIOrderHandler.h"
#include "ClientSnapIn.h"
#include "DemoLogin.h"
#include "KernelScreens.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerTestSupport.h"
#include "ProgramDir.h"
#include "QORClientKernel.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "TestFiles.h"
#include "UIKernelMain.h"
#include "UIOrderHandler.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using platform::testing::TempDir;

class OrderHandlerKernelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    void SetUp() override {
        fs::create_directories(dir_.File("data"));
        platform::testing::CopyDemoDatabase(dir_.File("data/qor.db"));
        testing::AddTestOrders(dir_.File("data/qor.db"));
        fs::copy_file(fs::path(QOR_BIN_DIR) / "libcsiQOROrderHandler.so", dir_.File("libcsiQOROrderHandler.so"));
        SetProgramDirForTesting(dir_.Path());
        kernel_.SetProgramFolder(dir_.Path());
        kernel_.SetKernelServer(platform::testing::EmbeddedKernelServer());
        kernel_.SetDialogRunner(platform::testing::DemoLogin("wangjg"));
    }
    void TearDown() override {
        kernel_.Finalize();
        SetProgramDirForTesting("");
        FinalizeOrderHandler();
    }

    TempDir dir_;
    std::shared_ptr<platform::RecordingDialogService> rec_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped_{rec_};
    platform::TQORClientKernel kernel_;
};

TEST_F(OrderHandlerKernelTest, TheMainWindowsEntryOpensTheScreenWhichSearchesAndListsOrders) {
    ASSERT_TRUE(kernel_.Initialize());
    const auto& screens = platform::KernelScreens();
    const auto entry = std::find_if(screens.begin(), screens.end(),
                                    [](const platform::TScreenEntry& e) { return e.caption == "订单处理"; });
    ASSERT_NE(entry, screens.end());
    const int index = int(entry - screens.begin());
    ASSERT_TRUE(kernel_.ScreenAvailable(*entry)) << "the package is found beside the program";

    kernel_.MainWindow()->ScreenActions()[index]->trigger();
    ASSERT_TRUE(rec_->Empty()) << rec_->Last().text;
    EXPECT_TRUE(platform::IsClientSnapInRegistered("CIOrderHandler"));
    QPointer<TUIOrderHandler> form = UIOrderHandlerForm();
    ASSERT_FALSE(form.isNull());
    QTabWidget* tabs = kernel_.MainWindow()->WorkArea();
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->widget(0), form.data());
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("订单处理"));
    QApplication::processEvents();
    EXPECT_EQ(_odrHContext().LoginUserCode(), "wangjg");
    EXPECT_GT(form->cbOrderFrom->count(), 0);

    // A precise search by the password of two web orders.
    form->pcSearch->setCurrentIndex(1);
    QTest::keyClicks(form->edOrderPassword, QStringLiteral("pw-5566"));
    QTest::keyClick(form->edOrderPassword, Qt::Key_Return);
    ASSERT_TRUE(rec_->Empty()) << rec_->Last().text;
    ASSERT_EQ(form->lvOrderList->topLevelItemCount(), 2);
    const QStringList names{form->lvOrderList->topLevelItem(0)->text(4), form->lvOrderList->topLevelItem(1)->text(4)};
    EXPECT_TRUE(names.contains(QStringLiteral("测试戊")) && names.contains(QStringLiteral("测试己"))) << names.join(",").toStdString();

    // A detailed search for the call-centre orders waiting on the matinee.
    auto chooser = std::make_shared<testing::RecordingOrderDialogs>();
    chooser->Choice = TOrderProductChoice{{testing::kTestProduct}, "话剧《雷雨》（日场）"};
    SetOrderHandlerDialogs(chooser);
    form->pcSearch->setCurrentIndex(0);
    form->btnSearchProduct->click();
    form->rgCreateTime.kind->setCurrentIndex(1);
    form->actSearchOrder->trigger();
    SetOrderHandlerDialogs(nullptr);
    ASSERT_TRUE(rec_->Empty()) << rec_->Last().text;
    ASSERT_EQ(form->lvOrderList->topLevelItemCount(), 2);
    EXPECT_EQ(form->Results()[0].OrderFrom.Name, "呼叫中心订单");

    // Opening it again shows the same form.
    kernel_.MainWindow()->ScreenActions()[index]->trigger();
    EXPECT_EQ(UIOrderHandlerForm(), form.data());

    kernel_.Finalize();
    EXPECT_TRUE(form.isNull()) << "the snap-in's Shutdown freed the form";
    EXPECT_EQ(UIOrderHandler(), nullptr);
    EXPECT_FALSE(platform::IsClientSnapInRegistered("CIOrderHandler")) << "unloading the package unregisters";
}

}  // namespace
}  // namespace qor
