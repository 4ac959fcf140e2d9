// 演出管理 as the program opens it: the real kernel logs a demo operator in
// on a copy of the demo database, and the main window's entry loads
// libQORUIProductShow.so from the program's folder and shows its form, which
// lists the operator's performances. This binary does not link the package:
// it sees the screen only as the kernel made it.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>

#include <filesystem>

#include "DemoLogin.h"
#include "KernelScreens.h"
#include "ProgramDir.h"
#include "QORClientKernel.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "TestFiles.h"
#include "UIKernelMain.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

class ProductKernelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    void SetUp() override {
        fs::create_directories(dir_.File("data"));
        platform::testing::CopyDemoDatabase(dir_.File("data/qor.db"));
        fs::copy_file(fs::path(QOR_BIN_DIR) / "libQORUIProductShow.so", dir_.File("libQORUIProductShow.so"));
        SetProgramDirForTesting(dir_.Path());
        kernel_.SetProgramFolder(dir_.Path());
        kernel_.SetKernelServer(platform::testing::EmbeddedKernelServer());
        kernel_.SetDialogRunner(platform::testing::DemoLogin("liuy"));
    }
    void TearDown() override {
        kernel_.Finalize();
        SetProgramDirForTesting("");
    }

    platform::testing::TempDir dir_;
    std::shared_ptr<platform::RecordingDialogService> rec_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped_{rec_};
    platform::TQORClientKernel kernel_;
};

TEST_F(ProductKernelTest, TheMainWindowsEntryOpensTheScreenListingTheOperatorsPerformances) {
    ASSERT_TRUE(kernel_.Initialize());
    const auto& screens = platform::KernelScreens();
    const auto entry = std::find_if(screens.begin(), screens.end(),
                                    [](const platform::TScreenEntry& e) { return e.caption == "演出管理"; });
    ASSERT_NE(entry, screens.end());
    ASSERT_TRUE(kernel_.ScreenAvailable(*entry)) << "the package is found beside the program";
    const int index = int(entry - screens.begin());

    kernel_.MainWindow()->ScreenActions()[index]->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(rec_->Empty()) << rec_->Last().text;
    QTabWidget* tabs = kernel_.MainWindow()->WorkArea();
    ASSERT_EQ(tabs->count(), 1);
    QPointer<QWidget> form = tabs->widget(0);
    EXPECT_EQ(form->objectName(), "UIProductShow");
    auto* grid = form->findChild<QTableView*>("dbgProduct");
    ASSERT_NE(grid, nullptr);
    // liuy's group created P105 and P106 and sponsors P4, P5 and P9; the
    // voided P105 and the rest lie within the first query's 75 days.
    QStringList names;
    for (int r = 0; r < grid->model()->rowCount(); ++r) names << grid->model()->index(r, 0).data().toString();
    EXPECT_EQ(names.join("|"), QString::fromUtf8("南京路读书会朗诵专场|相声专场（已作废）|2024巡回演唱会·杭州站|"
                                                 "话剧《雷雨》|话剧《雷雨》（日场）"));

    // Opening it again shows the same form; the kernel's end frees it.
    kernel_.MainWindow()->ScreenActions()[index]->trigger();
    EXPECT_EQ(tabs->widget(0), form.data());
    kernel_.Finalize();
    EXPECT_TRUE(form.isNull());
}

}  // namespace
}  // namespace qor
