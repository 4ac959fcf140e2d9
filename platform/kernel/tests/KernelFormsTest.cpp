/*
 * Drives the client kernel end to end through its dialogs, with a temporary program folder, an
 * embedded server and a recording message service. Each test queues Steps, and the kernel's dialog
 * runner pops one per modal dialog, failing the test on a dialog nobody expected. TearDown
 * finalizes the kernel and checks that every queued step was used. The tests cover login and its
 * retries, making the demo database, which menu entries are enabled, form and snap-in packages
 * opened as tabs, closing the main window, and the login window returning after the server
 * restarted.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>

#include "AppServer.h"
#include "BusyCursor.h"
#include "CADBPipe.h"
#include "ClientSnapIn.h"
#include "DemoLogin.h"
#include "ProgramServer.h"
#include "QORClientKernel.h"
#include "QORForm.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "UIDemoPassword.h"
#include "UIKernelMain.h"
#include "UILogin.h"

namespace fs = std::filesystem;
using namespace qor;
using namespace qor::platform;

namespace {

// The demo database is made with this password, so every successful login types it. Its eleven
// characters pass the demo dialog's six-character minimum.
constexpr const char* kDemoPassword = "demo-pass-1";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

// Plays the clerk: each step answers one modal dialog of the kernel.
using Step = std::function<int(QDialog&)>;

// Checks that the password field is masked and empty and records the prefilled code when asked. It
// then types the code and password and clicks Login. It answers the dialog's result after the
// click, which the kernel takes as exec's return. Any other dialog fails the test and answers
// Rejected.
Step LoginWith(const QString& code, const QString& password, QString* shownCode = nullptr) {
    return [=](QDialog& d) {
        auto* login = qobject_cast<TUILogin*>(&d);
        if (!login) {
            ADD_FAILURE() << "expected the login dialog, got " << d.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        EXPECT_EQ(login->PasswordEdit()->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(login->PasswordEdit()->text().isEmpty()) << "no password is kept between attempts";
        if (shownCode) *shownCode = login->UserCodeEdit()->text();
        // Clearing first makes the typed code the whole field, whatever Prepare filled in.
        login->UserCodeEdit()->clear();
        QTest::keyClicks(login->UserCodeEdit(), code);
        QTest::keyClicks(login->PasswordEdit(), password);
        EXPECT_TRUE(login->LoginButton()->isEnabled());
        QTest::mouseClick(login->LoginButton(), Qt::LeftButton);
        return login->result();
    };
}

// Serves any dialog with a button named btnCancel, so it answers both the login and the
// demo-password dialogs.
Step CancelDialog() {
    return [](QDialog& d) {
        auto* cancel = d.findChild<QPushButton*>("btnCancel");
        EXPECT_NE(cancel, nullptr);
        if (cancel) QTest::mouseClick(cancel, Qt::LeftButton);
        return d.result();
    };
}

class KernelFormsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qor::platform::testing::EnsureApplication(); }

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "qor-kernel-forms-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside the buffer itself, which is why it gets the string's
        // writable data; each test gets a fresh folder.
        dir = mkdtemp(tmpl.data());
        // Tests that need a database create it here. The others leave it missing, so the kernel
        // asks for the demo password.
        database = dir + "/data/qor.db";
        kernel.SetProgramFolder(dir);
        kernel.SetKernelServer(qor::platform::testing::EmbeddedKernelServer());
        // Counts every dialog and answers it with the next queued step. With no step left the
        // dialog is reported and rejected, which the kernel reads as a cancel.
        kernel.SetDialogRunner([this](QDialog& d) {
            ++dialogsShown;
            if (steps.empty()) {
                ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
                return int(QDialog::Rejected);
            }
            Step step = std::move(steps.front());
            steps.pop_front();
            return step(d);
        });
    }

    void TearDown() override {
        // Runs even when Initialize failed or was never reached. Steps left over mean the kernel
        // showed fewer dialogs than the test queued.
        kernel.Finalize();
        EXPECT_TRUE(steps.empty()) << steps.size() << " dialog steps left unused";
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void MakeDatabase() {
        fs::create_directories(dir + "/data");
        CreateDemoDatabase(database, kDemoPassword);
        // The first valid operator with a password becomes the user to log in as. Without one the
        // test fails.
        for (const OperatorEntry& op : AppServer::Open(database)->Operators())
            if (op.valid && op.hasPassword) {
                user = op;
                return;
            }
        FAIL() << "the demo database has no operator who can log in";
    }

    void InstallFixture(const std::string& file) {
        // copy_file throws if the source is missing or the target already exists.
        fs::copy_file(fs::path(QOR_KERNEL_FIXTURE_DIR) / file, fs::path(dir) / file);
    }

    QString Code() const { return QString::fromStdString(user.userCode); }

    std::string dir;
    std::string database;
    OperatorEntry user;
    std::deque<Step> steps;
    int dialogsShown = 0;
    std::shared_ptr<RecordingDialogService> rec = std::make_shared<RecordingDialogService>();
    // Declared before the kernel, so the recording service is installed before the kernel is built
    // and removed only after it is destroyed.
    ScopedDialogService scope{rec};
    TQORClientKernel kernel;
};

TEST_F(KernelFormsTest, ARightPasswordShowsTheMainWindowWithOperatorAndGroup) {
    MakeDatabase();
    steps.push_back(LoginWith(Code(), kDemoPassword));
    // A single queued step means exactly one login dialog. With the right password nothing is
    // recorded.
    ASSERT_TRUE(kernel.Initialize());

    TUIKernelMain* main = kernel.MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    const QString title = main->windowTitle();
    EXPECT_TRUE(title.contains(QString::fromStdString(user.userName))) << title.toStdString();
    EXPECT_TRUE(title.contains(QString::fromStdString(user.groupName))) << title.toStdString();
    EXPECT_EQ(kernel.Context().LoginUserCode(), user.userCode);
    EXPECT_EQ(kernel.Context().LoginGroupCode(), user.groupCode);
    EXPECT_EQ(kernel.Context().LoginUserId(), user.userId);
    EXPECT_TRUE(HasServer()) << "the screens reach the server through the process's connection";
    EXPECT_TRUE(rec->Empty());
}

TEST_F(KernelFormsTest, AWrongPasswordLetsTheOperatorTryAgainWithTheCodeKept) {
    MakeDatabase();
    QString shownSecondTime;
    steps.push_back(LoginWith(Code(), "not-the-password"));
    // The second step records the code the dialog shows after the refusal.
    steps.push_back(LoginWith(Code(), kDemoPassword, &shownSecondTime));
    ASSERT_TRUE(kernel.Initialize());
    EXPECT_EQ(shownSecondTime, Code());
    // The refused first attempt leaves exactly one warning.
    EXPECT_EQ(rec->Records(), (std::vector<DialogRecord>{{DialogKind::Warning, kLoginFailedMessage, "警告"}}));
}

TEST_F(KernelFormsTest, ThreeWrongPasswordsEndInitializeWithFalse) {
    MakeDatabase();
    // Three refused attempts: three dialogs and three records, the last an error, then exit code 1
    // and no server connection left.
    for (int i = 0; i < 3; ++i) steps.push_back(LoginWith(Code(), "wrong-" + QString::number(i)));
    EXPECT_FALSE(kernel.Initialize());
    EXPECT_EQ(kernel.StartupExitCode(), 1);
    EXPECT_EQ(dialogsShown, 3);
    EXPECT_EQ(kernel.MainWindow(), nullptr);
    ASSERT_EQ(rec->Records().size(), 3u);
    EXPECT_EQ(rec->Last(), (DialogRecord{DialogKind::Error, kLoginRefusedMessage, "错误"}));
    EXPECT_FALSE(HasServer());
}

TEST_F(KernelFormsTest, CancelAtLoginAnswersFalse) {
    MakeDatabase();
    // Cancel at the login is exit code 0, with nothing recorded.
    steps.push_back(CancelDialog());
    EXPECT_FALSE(kernel.Initialize());
    EXPECT_EQ(kernel.StartupExitCode(), 0);
    EXPECT_EQ(kernel.MainWindow(), nullptr);
    EXPECT_TRUE(rec->Empty());
}

TEST_F(KernelFormsTest, AMissingDatabaseIsMadeWithThePasswordEnteredTwice) {
    // No MakeDatabase here: the missing file makes the kernel ask for the demo password before the
    // login.
    steps.push_back([](QDialog& d) {
        auto* ask = qobject_cast<TUIDemoPassword*>(&d);
        if (!ask) {
            ADD_FAILURE() << "expected the demo password dialog";
            return int(QDialog::Rejected);
        }
        EXPECT_EQ(ask->PasswordEdit()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(ask->RepeatEdit()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(ask->PasswordEdit(), kDemoPassword);
        // A different second entry must disable Create and show the note. Retyping it to match
        // then enables Create.
        QTest::keyClicks(ask->RepeatEdit(), "demo-pass-2");
        EXPECT_FALSE(ask->CreateButton()->isEnabled()) << "the two entries differ";
        EXPECT_TRUE(ask->MessageLabel()->isVisibleTo(ask));
        ask->RepeatEdit()->clear();
        QTest::keyClicks(ask->RepeatEdit(), kDemoPassword);
        EXPECT_TRUE(ask->CreateButton()->isEnabled());
        QTest::mouseClick(ask->CreateButton(), Qt::LeftButton);
        return ask->result();
    });
    // The operators exist only after the first step made the database, so the user is chosen
    // inside the second step.
    steps.push_back([this](QDialog& d) {
        // The operators exist now; log in as the first one that may.
        for (const OperatorEntry& op : AppServer::Open(database)->Operators())
            if (op.valid && op.hasPassword) {
                user = op;
                break;
            }
        return LoginWith(Code(), kDemoPassword)(d);
    });
    ASSERT_TRUE(kernel.Initialize());
    EXPECT_TRUE(fs::exists(database));
    EXPECT_EQ(kernel.Context().LoginUserCode(), user.userCode);
    ASSERT_EQ(rec->Records().size(), 1u);
    // Making the database leaves exactly one prompt message.
    EXPECT_EQ(rec->Last().kind, DialogKind::Prompt);
}

TEST_F(KernelFormsTest, ShortPasswordsAreNotAccepted) {
    // The dialog alone, without the kernel: five characters in both fields keep Create disabled,
    // and the sixth enables it.
    TUIDemoPassword ask("x.db");
    QTest::keyClicks(ask.PasswordEdit(), "12345");
    QTest::keyClicks(ask.RepeatEdit(), "12345");
    EXPECT_FALSE(ask.CreateButton()->isEnabled());
    QTest::keyClicks(ask.PasswordEdit(), "6");
    QTest::keyClicks(ask.RepeatEdit(), "6");
    EXPECT_TRUE(ask.CreateButton()->isEnabled());
}

TEST_F(KernelFormsTest, CancellingTheDemoPasswordMakesNoDatabase) {
    // Here the cancelled dialog is the demo-password dialog, so no database file appears.
    steps.push_back(CancelDialog());
    EXPECT_FALSE(kernel.Initialize());
    EXPECT_FALSE(fs::exists(database));
    EXPECT_TRUE(rec->Empty());
}

TEST_F(KernelFormsTest, AFileThatIsNoDatabaseIsReportedAndLeftAlone) {
    fs::create_directories(dir + "/data");
    // A file that is not a database must make the kernel fail before any dialog, record one error
    // and leave the file's bytes unchanged.
    std::ofstream(database, std::ios::binary) << "these are the minutes of the box-office meeting\n";
    const std::string before = ReadFile(database);
    EXPECT_FALSE(kernel.Initialize());
    EXPECT_EQ(dialogsShown, 0) << "no login for a server that cannot open";
    ASSERT_EQ(rec->Records().size(), 1u);
    EXPECT_EQ(rec->Last().kind, DialogKind::Error);
    EXPECT_EQ(rec->Last().caption, "错误");
    EXPECT_FALSE(rec->Last().text.empty());
    EXPECT_EQ(ReadFile(database), before);
}

TEST_F(KernelFormsTest, MenuEntriesAreEnabledOnlyForPackagesPresent) {
    MakeDatabase();
    // Placeholder files: their presence alone enables an entry, even though neither is a loadable
    // library.
    std::ofstream(dir + "/libQORUIProductShow.so") << "x";
    std::ofstream(dir + "/QORUIETicketNumReport") << "x";
    steps.push_back(LoginWith(Code(), kDemoPassword));
    ASSERT_TRUE(kernel.Initialize());
    std::vector<std::pair<std::string, bool>> entries;
    for (QAction* a : kernel.MainWindow()->ScreenActions()) entries.emplace_back(a->text().toStdString(), a->isEnabled());
    // In screen order; only the third and fifth entries match the files created above.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"售票", false}, {"订单处理", false}, {"演出管理", true}, {"演出支付报表", false}, {"电子票报表", true},
    };
    EXPECT_EQ(entries, expected);
}

TEST_F(KernelFormsTest, AFormPackageOpensItsFormOnceInATabWithTheOperatorsContext) {
    MakeDatabase();
    InstallFixture("libQORUIProductShow.so");
    steps.push_back(LoginWith(Code(), kDemoPassword));
    ASSERT_TRUE(kernel.Initialize());
    QTabWidget* tabs = kernel.MainWindow()->WorkArea();
    // The third screen is the one the installed library serves.
    QAction* products = kernel.MainWindow()->ScreenActions()[2];
    ASSERT_TRUE(products->isEnabled());

    products->trigger();
    ASSERT_EQ(tabs->count(), 1);
    const QString caption = QStringLiteral("演出管理 - %1").arg(QString::fromStdString(user.userName));
    // The tab's caption is the form's window title, which includes the operator's name from the
    // context.
    EXPECT_EQ(tabs->tabText(0), caption) << "the form's title, set from the context it was given";
    QPointer<QWidget> first = tabs->widget(0);
    EXPECT_NE(qobject_cast<TQORForm*>(first.data()), nullptr);

    // 帮助主题 names the screen on top by its caption, not by its class.
    QAction* help = nullptr;
    for (QAction* a : kernel.MainWindow()->findChildren<QAction*>())
        if (a->text() == QStringLiteral("帮助主题")) help = a;
    ASSERT_NE(help, nullptr);
    help->trigger();
    EXPECT_EQ(rec->Last(), (DialogRecord{DialogKind::Help, caption.toStdString(), ""}));
    rec->Clear();

    // The package's global variable still holds the form, so it is shown again instead of being
    // created.
    products->trigger();
    EXPECT_EQ(tabs->count(), 1) << "the package's variable holds the form: no second one";
    EXPECT_EQ(tabs->widget(0), first.data());

    // The form frees itself when closed; the next opening makes a new one.
    emit tabs->tabCloseRequested(0);
    // The form freed itself with a deferred delete; processing deferred deletes completes it, and
    // its tab goes with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(tabs->count(), 0);
    products->trigger();
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), caption);
    EXPECT_TRUE(rec->Empty());

    QPointer<QWidget> second = tabs->widget(0);
    kernel.Finalize();
    // Finalize frees the form the kernel created for the package.
    EXPECT_TRUE(second.isNull()) << "the kernel frees the forms it made";
}

TEST_F(KernelFormsTest, ASnapInPackageRegistersAtLoadAndIsShutDownAtTheEnd) {
    MakeDatabase();
    InstallFixture("libcsiQOROrderHandler.so");
    steps.push_back(LoginWith(Code(), kDemoPassword));
    ASSERT_TRUE(kernel.Initialize());
    QTabWidget* tabs = kernel.MainWindow()->WorkArea();

    // The second screen is the snap-in's, and opening it loads the library, which registers the
    // snap-in.
    kernel.MainWindow()->ScreenActions()[1]->trigger();
    EXPECT_TRUE(IsClientSnapInRegistered("CIOrderHandler"));
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("订单处理 - %1").arg(Code()));
    QPointer<QWidget> form = tabs->widget(0);

    // Its form does not free itself: closing the tab only takes it away.
    emit tabs->tabCloseRequested(0);
    EXPECT_EQ(tabs->count(), 0);
    ASSERT_FALSE(form.isNull());
    kernel.MainWindow()->ScreenActions()[1]->trigger();
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->widget(0), form.data());

    kernel.Finalize();
    EXPECT_TRUE(form.isNull()) << "Shutdown freed the snap-in's form";
    EXPECT_TRUE(rec->Empty());
}

TEST_F(KernelFormsTest, OpeningAScreenThatFailsShowsTheErrorAndKeepsTheWindow) {
    MakeDatabase();
    std::ofstream(dir + "/libQORUIProductShow.so") << "not a shared library";
    steps.push_back(LoginWith(Code(), kDemoPassword));
    ASSERT_TRUE(kernel.Initialize());
    // The file is not a shared library, so opening fails. The error names the package, and the
    // window stays with no tab.
    EXPECT_FALSE(kernel.OpenScreen(KernelScreens()[2]));
    ASSERT_EQ(rec->Records().size(), 1u);
    EXPECT_EQ(rec->Last().kind, DialogKind::Error);
    EXPECT_NE(rec->Last().text.find("QORUIProductShow"), std::string::npos) << rec->Last().text;
    EXPECT_TRUE(kernel.MainWindow()->isVisible());
    EXPECT_EQ(kernel.MainWindow()->WorkArea()->count(), 0);
}

TEST_F(KernelFormsTest, ClosingTheMainWindowAsksFirst) {
    MakeDatabase();
    steps.push_back(LoginWith(Code(), kDemoPassword));
    ASSERT_TRUE(kernel.Initialize());
    TUIKernelMain* main = kernel.MainWindow();
    // The first confirmation answers no, so close() is refused; the second answers yes.
    rec->ScriptConfirms({IDNO, IDYES});
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->close());
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(rec->RecordsOf(DialogKind::Confirm).size(), 2u);
    EXPECT_EQ(rec->Last().caption, "请确认");
}

// A till of a server process that was restarted: a screen's call meets the
// lost session, and the kernel's login window comes back for the operator of
// the open screens; logged in again, the call gets its answer.
TEST_F(KernelFormsTest, AfterTheServerRestartedAScreensCallBringsTheLoginWindowBackForTheSameOperator) {
    MakeDatabase();
    // A separate server process holds the database. The settings file gets its address and trusted
    // certificate, and the kernel's server is swapped for one that connects there.
    qor::platform::testing::ServerProcess server(database);
    std::ofstream(dir + "/QORKernel.ini", std::ios::app)
        << "[Server]\nAddress=" << server.Address()
        << "\nTrustedCertificate=" << qor::platform::testing::ServerCertificate().certificate << "\n";
    kernel.SetKernelServer(qor::platform::testing::ProgramServer::KernelServer());
    steps.push_back(LoginWith(Code(), kDemoPassword));
    ASSERT_TRUE(kernel.Initialize());
    const std::string ctx = kernel.Context().AsString();
    const std::string sql = "SELECT count(*) AS N FROM QOR_SYSINFO_SHOW";
    TCADBPipe pipe;
    // The first call succeeds on the session opened at login.
    ASSERT_EQ(pipe.GetData(ctx, sql).rows.size(), 1u);
    const std::string lost = "应用服务器上没有本机的会话（服务器可能已重新启动），请重新登录";
    // Fails the test if the call answers; otherwise the server's error must be the lost-session
    // text.
    auto fails = [&](const std::string& why) {
        try {
            pipe.GetData(ctx, sql);
            ADD_FAILURE() << "answered: " << why;
        } catch (const ServerError& e) {
            EXPECT_EQ(std::string(e.what()), lost) << why;
        }
    };

    // What the clerk finds: the operator's code filled in and fixed, why, over
    // the main window; a call made while it is open fails at once.
    auto again = [&](const QString& password) -> Step {
        // Checks what the kernel shows: the dialog over the main window, the code prefilled and
        // locked, the lost-session note, an empty password, no override cursor, and a call made
        // meanwhile failing at once. An empty password means Cancel; otherwise it logs in.
        return [&, password](QDialog& d) {
            auto* login = qobject_cast<TUILogin*>(&d);
            if (!login) {
                ADD_FAILURE() << "expected the login dialog, got " << d.objectName().toStdString();
                return int(QDialog::Rejected);
            }
            EXPECT_EQ(login->parentWidget(), kernel.MainWindow());
            EXPECT_EQ(login->UserCodeEdit()->text(), Code());
            // Typing into the disabled field is ignored, which is how the test proves the code
            // cannot change.
            QTest::keyClicks(login->UserCodeEdit(), "x");
            EXPECT_EQ(login->UserCodeEdit()->text(), Code()) << "the code cannot be changed";
            EXPECT_EQ(login->MessageLabel()->text().toStdString(), lost);
            EXPECT_TRUE(login->PasswordEdit()->text().isEmpty());
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the clerk types without an hourglass";
            fails("a call while the window is open");
            if (password.isEmpty()) {
                QTest::mouseClick(login->CancelButton(), Qt::LeftButton);
            } else {
                QTest::keyClicks(login->PasswordEdit(), password);
                QTest::mouseClick(login->LoginButton(), Qt::LeftButton);
            }
            return login->result();
        };
    };
    const int shownBefore = dialogsShown;
    // Killing and restarting the server drops the session the till holds.
    server.Kill();
    server.Start();
    steps.push_back(again(kDemoPassword));
    {
        // The kernel lifts the busy cursor while the login window is open and restores it once the
        // call has its answer.
        TBusyCursor busy;  // as the screens wait for a call
        EXPECT_EQ(pipe.GetData(ctx, sql).rows.size(), 1u);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // Exactly one login dialog came for the call that met the lost session.
    EXPECT_EQ(dialogsShown, shownBefore + 1);
    EXPECT_TRUE(rec->Empty());

    // Cancelled, or refused: the call fails with the server's text.
    server.Kill();
    server.Start();
    // A cancelled login again leaves the call failing, with nothing recorded.
    steps.push_back(again(""));
    fails("cancelled");
    EXPECT_TRUE(rec->Empty());
    // A refused login records the warning, and the call still fails.
    steps.push_back(again("not-the-password"));
    fails("refused");
    EXPECT_EQ(rec->Records(),
              (std::vector<DialogRecord>{{DialogKind::Warning, "用户编号或密码错误，请重新输入！", "警告"}}));
    // A call of another thread (a print's claim renewed) shows no window.
    EXPECT_THROW(std::async(std::launch::async, [&] { pipe.GetData(ctx, sql); }).get(), ServerError);
    EXPECT_EQ(dialogsShown, shownBefore + 3);

    // The window comes again at the next call, and the screens run on.
    steps.push_back(again(kDemoPassword));
    // The next call on the main thread brings the window back; once logged in, the call answers.
    EXPECT_EQ(pipe.GetData(ctx, sql).rows.size(), 1u);
    EXPECT_EQ(dialogsShown, shownBefore + 4);
}

}  // namespace
