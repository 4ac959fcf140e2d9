// Both reports as the program opens them: the real kernel logs a demo
// operator in on a copy of the demo database, and the main window's entries
// load the report packages from the program's folder. This binary does not
// link the packages: it sees the screens only as the kernel made them (a
// package loaded twice into one process would hold its globals twice).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

#include "DemoLogin.h"
#include "ProgramServer.h"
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

TEST(ReportKernelTest, TheMainWindowsEntriesOpenBothReports) {
    platform::testing::EnsureApplication();
    auto rec = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService dialogs{rec};
    platform::testing::TempDir dir;
    fs::create_directories(dir.File("data"));
    platform::testing::CopyDemoDatabase(dir.File("data/qor.db"));
    for (const char* f : {"libQORUIProductPaymentReport.so", "libQORUIETicketNumReport.so", "ETicketNumReport.rep"})
        fs::copy_file(fs::path(QOR_BIN_DIR) / f, dir.File(f));
    SetProgramDirForTesting(dir.Path());
    const platform::testing::ProgramServer server(dir.Path(), dir.File("data/qor.db"));
    platform::TQORClientKernel kernel;
    kernel.SetProgramFolder(dir.Path());
    kernel.SetKernelServer(platform::testing::ProgramServer::KernelServer());
    kernel.SetDialogRunner(platform::testing::DemoLogin("wangjg"));
    ASSERT_TRUE(kernel.Initialize());
    const auto& screens = platform::KernelScreens();
    QTabWidget* tabs = kernel.MainWindow()->WorkArea();
    const struct {
        const char* caption;
        const char* form;
    } reports[] = {{"演出支付报表", "qor::TUIProductPaymentReport"}, {"电子票报表", "qor::TUIETicketNumReport"}};
    for (const auto& r : reports) {
        SCOPED_TRACE(r.caption);
        const auto entry = std::find_if(screens.begin(), screens.end(),
                                        [&](const platform::TScreenEntry& e) { return e.caption == r.caption; });
        ASSERT_NE(entry, screens.end());
        ASSERT_TRUE(kernel.ScreenAvailable(*entry));
        kernel.MainWindow()->ScreenActions()[int(entry - screens.begin())]->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(rec->Empty()) << rec->Last().text;
        QWidget* form = tabs->currentWidget();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(tabs->tabText(tabs->currentIndex()).startsWith(QString::fromUtf8(r.caption)))
            << tabs->tabText(tabs->currentIndex()).toStdString();
        EXPECT_STREQ(form->metaObject()->className(), r.form);
    }
    EXPECT_EQ(tabs->count(), 2);
    // The payment report's sale-point tree was read from the server with the operator's context.
    int groups = 0;
    for (QTreeWidget* tree : tabs->widget(0)->findChildren<QTreeWidget*>())
        if (std::string(tree->metaObject()->className()) == "qor::reports::TQORVTGroup") groups += tree->topLevelItemCount();
    EXPECT_GT(groups, 0);
    kernel.Finalize();
    SetProgramDirForTesting("");
}

}  // namespace
}  // namespace qor
