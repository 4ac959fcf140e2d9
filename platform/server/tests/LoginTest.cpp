// Login, passwords of operators, the administration program, and two
// processes sharing one database file.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <filesystem>

#include "PipeProxy.h"
#include "AppServer.h"
#include "Clock.h"
#include "QORContext.h"
#include "OrderTestSupport.h"
#include "TestSupport.h"

namespace qor::platform {
namespace {

using testing::ContextOf;
using testing::CopyDemoDatabase;
using testing::kDemoPassword;
using testing::TempDir;
using qor::ScopedClock;

// Checks the server's login and what depends on it: every demo operator's fields, refused
// passwords and users, the eight-character password rule, contexts honoured only on the connection
// that logged their user in, the growing delay after failed tries, and an operator list without
// hashes. The LoginTest fixture supplies server_, its database file file_ and a scratch directory
// dir_. Direct changes file_ over a separate connection, outside server_. Delay tests install a
// ScopedClock so that time moves only when the test moves it. The free tests fork two writers on
// one file and run the QORServerAdmin program through a shell, judging it by its exit status and
// output.
class LoginTest : public testing::DemoServerTest {
protected:
    void Direct(const std::string& sql) {
        SqliteDatabase db(file_, SQLITE_OPEN_READWRITE);
        RegisterServerFunctions(db);  // the column guards call them
        db.Exec(sql);
    }

};

// Each demo operator logs in with the shared demo password and every field is compared; only the
// level-A operator wangjg gets both DF001 and TC001 as sub-owner codes, the others get TC001
// alone.
TEST_F(LoginTest, RightPasswordGivesTheOperatorWithGroupAndOwners) {
    struct Expect {
        const char* user;
        OperatorInfo info;
    } cases[] = {
        {"zhangw", {"01", "BO001", "大剧院售票处", "zhangw", "张伟", "G", "DF001", "TC001", {"TC001"}, 1003, "1"}},
        {"liuy", {"01", "BO002", "南京路售票点", "liuy", "刘洋", "G", "DF001", "TC001", {"TC001"}, 1004, "1"}},
        {"lina", {"01", "TC001", "东方票务中心", "lina", "李娜", "C", "DF001", "TC001", {"TC001"}, 1002, "1"}},
        {"wangjg", {"01", "DF001", "东方大剧院", "wangjg", "王建国", "A", "DF001", "DF001", {"DF001", "TC001"}, 1001, "1"}},
    };
    for (const auto& c : cases) {
        // The trace names the user in any failure raised during this pass of the loop.
        SCOPED_TRACE(c.user);
        const auto op = server_->Login(c.user, kDemoPassword);
        // ASSERT rather than EXPECT, because op is dereferenced on the lines below.
        ASSERT_TRUE(op.has_value());
        EXPECT_EQ(op->nodeCode, c.info.nodeCode);
        EXPECT_EQ(op->groupCode, c.info.groupCode);
        EXPECT_EQ(op->groupName, c.info.groupName);
        EXPECT_EQ(op->userCode, c.info.userCode);
        EXPECT_EQ(op->userName, c.info.userName);
        EXPECT_EQ(op->userLevel, c.info.userLevel);
        EXPECT_EQ(op->ownerCode, c.info.ownerCode);
        EXPECT_EQ(op->subOwnerCode, c.info.subOwnerCode);
        EXPECT_EQ(op->subOwnerCodes, c.info.subOwnerCodes);
        EXPECT_EQ(op->userId, c.info.userId);
        EXPECT_EQ(op->domainCode, c.info.domainCode);
    }
}

// The trailing-space and missing-first-character cases show that the whole password must match
// exactly; the other cases cover an empty password, an unknown user, an empty user and the
// disabled chenj.
TEST_F(LoginTest, WrongPasswordUnknownOrDisabledUserGivesNothing) {
    struct Case {
        const char* user;
        std::string password;
    } cases[] = {
        {"zhangw", "wrong"},
        {"zhangw", ""},
        {"zhangw", std::string(kDemoPassword) + " "},
        {"zhangw", std::string(kDemoPassword).substr(1)},
        {"nobody", kDemoPassword},
        {"", kDemoPassword},
        {"chenj", kDemoPassword},  // disabled
    };
    // An hour between the tries, so that no failure delays the next.
    DateTime now = qor::Now();
    // The lambda captures now by reference, so each IncMinute below is what the server sees; the
    // clock stays in force to the end of the test, so the logins after the loop run an hour past
    // the last failure.
    ScopedClock clock([&now] { return now; });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " / " + c.password);
        EXPECT_FALSE(server_->Login(c.user, c.password).has_value());
        now = qor::IncMinute(now, 60);
    }
    // A disabled group, and a user without a password.
    Direct("UPDATE QOR_GROUP SET ISVALID = 'N' WHERE GroupCode = 'BO002';"
           "UPDATE QOR_USER SET PASSWORDHASH = NULL WHERE UserCode = 'lina'");
    // liuy is refused only because her group BO002 was just marked invalid.
    EXPECT_FALSE(server_->Login("liuy", kDemoPassword).has_value());
    // lina is refused because her password hash is now NULL, even though the right password is
    // given.
    EXPECT_FALSE(server_->Login("lina", kDemoPassword).has_value());
    // zhangw's group is untouched, and the four wrong tries for him in the loop lie more than an
    // hour back, so he is admitted.
    EXPECT_TRUE(server_->Login("zhangw", kDemoPassword).has_value());
}

// A new password with spaces and non-ASCII characters works and the old one stops working; another
// user is untouched, and the refused calls for an unknown user or an empty password leave lina's
// new password in place.
TEST_F(LoginTest, SetPasswordReplacesTheOldOne) {
    server_->SetPassword("lina", "new secret 新");
    EXPECT_TRUE(server_->Login("lina", "new secret 新").has_value());
    EXPECT_FALSE(server_->Login("lina", kDemoPassword).has_value());
    EXPECT_TRUE(server_->Login("zhangw", kDemoPassword).has_value());
    EXPECT_THROW(server_->SetPassword("nobody", "long enough"), ServerError);
    EXPECT_THROW(server_->SetPassword("lina", ""), ServerError);
    EXPECT_TRUE(server_->Login("lina", "new secret 新").has_value());
}

// Length is counted in characters, not bytes: the seven Chinese characters take 7 × 3 = 21 bytes
// in UTF-8 and are still refused, while eight are taken. SetPassword and CreateDemoDatabase apply
// the same rule.
TEST_F(LoginTest, NewPasswordsHaveAtLeastEightCharacters) {
    const struct {
        const char* password;
        bool taken;
    } cases[] = {{"", false}, {"1234567", false}, {"密码密码密码密", false}, {"12345678", true}, {"密码密码密码密码", true}};
    // CreateDemoDatabase gets a single script whose SQL is only SELECT 1.
    const SqlScript noOperators[] = {{1, "0001_none.sql", "SELECT 1;"}};
    // n gives each case its own file name, so the existence check for a refused case cannot see a
    // file left by an earlier case.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        if (c.taken) {
            EXPECT_NO_THROW(server_->SetPassword("lina", c.password));
            EXPECT_NO_THROW(CreateDemoDatabase(dir_.File("demo" + std::to_string(++n) + ".db"), c.password, noOperators));
        } else {
            EXPECT_THROW(server_->SetPassword("lina", c.password), ServerError);
            const std::string file = dir_.File("demo" + std::to_string(++n) + ".db");
            EXPECT_THROW(CreateDemoDatabase(file, c.password, noOperators), ServerError);
            // A refused CreateDemoDatabase must leave no file behind, not even an empty one.
            EXPECT_FALSE(std::filesystem::exists(file));
        }
    }
    // The last accepted case is the eight-character one, so that is lina's password at the end.
    EXPECT_TRUE(server_->Login("lina", "密码密码密码密码").has_value());
}

// A TQORContext filled from the login's fields is sent as text; the server accepts it, and the
// query, with its ? bound to the user code, returns the same userId that Login gave.
TEST_F(LoginTest, ContextBuiltFromTheLoginPassesTheOperatorCheck) {
    const auto op = server_->Login("liuy", kDemoPassword);
    ASSERT_TRUE(op.has_value());
    qor::TQORContext context;
    context.SetLoginNodeCode(op->nodeCode);
    context.SetLoginGroupCode(op->groupCode);
    context.SetLoginUserCode(op->userCode);
    context.SetLoginUserLevel(op->userLevel);
    context.SetLoginOwnerCode(op->ownerCode);
    context.ContextEx().SetLoginSubOwnerCode(op->subOwnerCode);
    context.ContextEx().SetSubOwnerCodes(op->subOwnerCodes);
    context.SetLoginUserName(op->userName);
    context.SetLoginGroupName(op->groupName);
    context.SetLoginUserId(op->userId);
    const DataPacket p = server_->GetData(context.AsString(), "select UserId from QOR_USER where UserCode = ?",
                                          {op->userCode});
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0].values[0], Variant(op->userId));
}

TEST_F(LoginTest, ContextsAreServedOnlyForOperatorsLoggedInOnTheConnection) {
    // ContextOf only builds the context text for zhangw; nobody has logged in on server_ yet.
    const std::string zhangw = testing::ContextOf("zhangw");  // the text alone, no login
    EXPECT_THROW(server_->GetData(zhangw, "select 1", {}), ServerError);
    EXPECT_THROW(server_->ExecSQL(zhangw, "delete from qor_xv_price where PRODUCTCODE = 'none'", {}), ServerError);
    // Order creation is refused as well, before any order data is looked at (the packet is empty).
    EXPECT_THROW(server_->CreateOrderAndBooking(false, zhangw, "P0000001", "H1", 0, DataPacket()), ServerError);
    ASSERT_TRUE(server_->Login("zhangw", kDemoPassword).has_value());
    // After the login, the same text is accepted on this connection.
    EXPECT_NO_THROW(server_->GetData(zhangw, "select 1", {}));
    // Another operator's context, and the same context on another connection, stay refused.
    EXPECT_THROW(server_->GetData(testing::ContextOf("liuy"), "select 1", {}), ServerError);
    // A fresh AppServer on the same file has logged nobody in, so it refuses the context that
    // server_ now accepts.
    EXPECT_THROW(AppServer::Open(file_)->GetData(zhangw, "select 1", {}), ServerError);
    // A failed login admits nobody.
    EXPECT_FALSE(server_->Login("liuy", "wrong password").has_value());
    // The failed try for liuy must not bind her context to the connection.
    EXPECT_THROW(server_->GetData(testing::ContextOf("liuy"), "select 1", {}), ServerError);
}

// The clock moves only through at, so the delays can be traced: three failures cost no comparison
// but leave a delay of at most one second, because the try one second later is compared as the
// 4th. The 4th leaves 2 s, so 1 s later even the right password is refused and 2 s later the 5th
// is compared. The 5th leaves 4 s: refused at 3 s, admitted at 4 s. Tries refused within a delay
// are not counted, or the try in the next-to-last pair would already be the 6th.
TEST_F(LoginTest, FailedLoginsDelayTheUsersNextTryMoreAndMore) {
    DateTime now = qor::Now();
    ScopedClock clock([&now] { return now; });
    // at moves the captured now forward; the clock lambda reads it by reference.
    auto at = [&](std::int64_t seconds) { now = qor::IncSecond(now, seconds); };
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(server_->Login("lina", "wrong password").has_value());
    // Within the delay even the right password is not heard; other users are not held up.
    EXPECT_FALSE(server_->Login("lina", kDemoPassword).has_value());
    // The count is kept per user, so zhangw is admitted while lina waits.
    EXPECT_TRUE(server_->Login("zhangw", kDemoPassword).has_value());
    at(1);
    EXPECT_FALSE(server_->Login("lina", "wrong password").has_value());  // the 4th: 2 s
    at(1);
    EXPECT_FALSE(server_->Login("lina", kDemoPassword).has_value());
    at(1);
    EXPECT_FALSE(server_->Login("lina", "wrong password").has_value());  // the 5th: 4 s
    at(3);
    EXPECT_FALSE(server_->Login("lina", kDemoPassword).has_value());
    at(1);
    EXPECT_TRUE(server_->Login("lina", kDemoPassword).has_value());
    // A success starts the count again.
    EXPECT_FALSE(server_->Login("lina", "wrong password").has_value());
    EXPECT_TRUE(server_->Login("lina", kDemoPassword).has_value());
}

// Guesses sent at one moment from many connections count one after another:
// each is counted before its password is compared, so those past the free
// ones meet the delay and are never compared.
TEST_F(LoginTest, SimultaneousGuessesCountAsManyAsTheyAre) {
    const DateTime now = qor::Now();
    // The clock never moves, so once the delay begins it lasts for every later guess.
    ScopedClock clock([now] { return now; });  // the delay never runs out during the test
    constexpr int kGuesses = 24;
    std::vector<std::shared_ptr<AppServer>> tills;
    // Each guess gets its own AppServer connection on the same file.
    for (int i = 0; i < kGuesses; ++i) tills.push_back(AppServer::Open(file_));
    std::atomic<int> ready{0};
    std::atomic<int> admitted{0};
    std::vector<std::thread> guesses;
    for (int i = 0; i < kGuesses; ++i)
        guesses.emplace_back([&, i] {
            // ready is a start barrier: each thread spins until all 24 have started, so the logins
            // arrive together.
            ++ready;
            while (ready.load() < kGuesses) std::this_thread::yield();
            // Every guess is a different wrong password; admitted would count any success.
            if (tills[static_cast<std::size_t>(i)]->Login("lina", "guess " + std::to_string(i))) ++admitted;
        });
    for (std::thread& t : guesses) t.join();
    EXPECT_EQ(admitted.load(), 0);
    // Exactly three failures are stored, so the other 21 guesses met the delay even though they
    // all arrived at the same moment.
    EXPECT_EQ(testing::ReadDirect(file_, "SELECT FAILURES FROM QOR_LOGIN_FAILURE WHERE USERCODE = 'lina'"), "3")
        << "only the free tries were compared";
    // The right password is not heard within the delay either.
    EXPECT_FALSE(server_->Login("lina", kDemoPassword).has_value());
}

// The demo has six operators and wangjg comes first; each has a password and only chenj is
// disabled. The test takes any text containing pbkdf2 as a leaked hash.
TEST_F(LoginTest, OperatorListCarriesNoHash) {
    const auto list = server_->Operators();
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].userCode, "wangjg");
    EXPECT_EQ(list[0].userLevel, "A");
    EXPECT_EQ(list[0].groupName, "东方大剧院");
    for (const auto& op : list) {
        EXPECT_TRUE(op.hasPassword) << op.userCode;
        EXPECT_EQ(op.valid, op.userCode != "chenj") << op.userCode;
        for (const std::string* text : {&op.userCode, &op.userName, &op.userLevel, &op.groupCode, &op.groupName})
            EXPECT_EQ(text->find("pbkdf2"), std::string::npos);
    }
}

// --- two processes ------------------------------------------------------------------

TEST(ServerProcessTest, TwoProcessesWriteTheSameDatabase) {
    TempDir dir;
    const std::string file = dir.File("qor.db");
    CopyDemoDatabase(file);
    {
        // The braces end db's lifetime before fork, so no child inherits the setup connection.
        SqliteDatabase db(file, SQLITE_OPEN_READWRITE);
        RegisterServerFunctions(db);  // the column guards call them
        // A customer row counts, and each write leaves a price item on a draft of the writer's own.
        db.Exec("INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERFROM) "
                "VALUES ('01', '01TEST01', 'P0000001', 'H1', '3');"
                "INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, IDENTTYPEID) VALUES ('01', '01TEST01', 0);"
                "CREATE TEMP TABLE draft AS SELECT * FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000001';"
                "UPDATE draft SET PRODUCTCODE = 'P00000L0', STATUS = '1', CREATEUSER = 'liuy';"
                "INSERT INTO QOR_PRODUCT SELECT * FROM draft;"
                "UPDATE draft SET PRODUCTCODE = 'P00000L1', CREATEUSER = 'zhangw';"
                "INSERT INTO QOR_PRODUCT SELECT * FROM draft;");
    }
    // Each child does 300 rounds with two writes each.
    constexpr int kRounds = 300;
    std::vector<pid_t> children;
    for (int who = 0; who < 2; ++who) {
        const pid_t pid = fork();
        // fork returns -1 on failure, and then the parent stops here.
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child opens its own connection and reports by its exit status.
            int failed = 0;
            try {
                // who 0 writes as liuy to the draft P00000L0, who 1 as zhangw to P00000L1,
                // matching the CREATEUSER each draft got above.
                const std::string user = who ? "zhangw" : "liuy";
                auto server = testing::OpenLoggedIn(file, {user});
                const std::string ctx = ContextOf(user);
                for (int i = 0; i < kRounds; ++i) {
                    // Each increment must touch exactly one row; a lost update would show in the
                    // final total.
                    if (server->ExecSQL(ctx, "update QOR_ORDER_CLIENT_SHOW set IDENTTYPEID = IDENTTYPEID + 1 "
                                                 "where ORDERCODE = '01TEST01'", {}) != 1)
                        ++failed;
                    // SHOWPRICEID is "who-i", unique per child and round, and GETSCORE holds who,
                    // so the two writers' items can be told apart.
                    if (server->ExecSQL(ctx, "insert into qor_xv_price (PRODUCTCODE, SHOWPRICEID, GETSCORE) values (?, ?, ?)",
                                        {"P00000L" + std::to_string(who), std::to_string(who) + "-" + std::to_string(i), who}) != 1)
                        ++failed;
                }
            } catch (...) {
                // Any exception, including a failed open or login, makes the child fail.
                failed = 1;
            }
            // _exit skips atexit handlers and stdio flushing, so the child does not run the test
            // runner's teardown copied from the parent.
            _exit(failed ? 1 : 0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        // Each child is reaped; a child killed by a signal fails WIFEXITED.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    auto server = testing::OpenLoggedIn(file, {"zhangw"});
    const DataPacket p = server->GetData(
        ContextOf("zhangw"),
        "select (select IDENTTYPEID from QOR_ORDER_CLIENT_SHOW where ORDERCODE = '01TEST01'), (select count(*) from qor_xv_price where SHOWPRICEID "
        "glob '[01]-*'), (select count(distinct GETSCORE) from qor_xv_price where SHOWPRICEID glob '[01]-*')",
        {});
    ASSERT_EQ(p.rows.size(), 1u);
    // The identity type starts at 0, and 2 × 300 increments give 600.
    EXPECT_EQ(p.rows[0].values[0], Variant(2 * kRounds));
    // The glob '[01]-*' matches exactly the "who-i" ids: 2 × 300 = 600 items.
    EXPECT_EQ(p.rows[0].values[1], Variant(2 * kRounds));
    // GETSCORE holds only 0 and 1, so two distinct values show that both children wrote.
    EXPECT_EQ(p.rows[0].values[2], Variant(2));
}

// --- the administration program ---------------------------------------------------------

struct Outcome {
    int status = -1;
    std::string output;
};

// The shell runs command with stderr merged into stdout, and all of its output is collected;
// status stays -1 if popen fails or the command did not exit normally.
Outcome RunCommand(const std::string& command) {
    Outcome out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out.output += buffer;
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// The exit codes follow one pattern: 2 for usage errors (no password source, unknown command, no
// --db) and 1 for refused work (a short password, an existing database, an unknown user).
TEST(ServerAdminTest, MakesTheDemoDatabaseSetsPasswordsAndListsOperators) {
    TempDir dir;
    const std::string admin = std::string(QOR_BIN_DIR) + "/QORServerAdmin";
    const std::string db = dir.File("demo.db");

    // No terminal and no --password-stdin: refused, nothing made.
    Outcome noPassword = RunCommand(admin + " init-demo --db " + db + " < /dev/null");
    // With stdin at /dev/null and no --password-stdin, the program has no password source.
    EXPECT_EQ(noPassword.status, 2) << noPassword.output;
    EXPECT_FALSE(std::filesystem::exists(db));

    Outcome tooShort = RunCommand("printf 'short\\n' | " + admin + " init-demo --db " + db + " --password-stdin");
    // "short" has five characters, under the eight required, so it is refused and no file is made.
    EXPECT_EQ(tooShort.status, 1) << tooShort.output;
    EXPECT_FALSE(std::filesystem::exists(db));

    Outcome made = RunCommand("printf 'first-pass\\n' | " + admin + " init-demo --db " + db + " --password-stdin");
    ASSERT_EQ(made.status, 0) << made.output;
    // The output lists the demo operators by code and name, but neither the password given nor any
    // hash.
    for (const char* code : {"wangjg", "lina", "zhangw", "liuy", "chenj", "张伟", "BO001"})
        EXPECT_NE(made.output.find(code), std::string::npos) << code;
    EXPECT_EQ(made.output.find("pbkdf2"), std::string::npos);
    EXPECT_EQ(made.output.find("first-pass"), std::string::npos);

    // The snapshot shows that a second init-demo on an existing file leaves every byte unchanged.
    const std::string bytes = testing::ReadBytes(db);
    Outcome again = RunCommand("printf 'other-pass\\n' | " + admin + " init-demo --db " + db + " --password-stdin");
    EXPECT_EQ(again.status, 1) << again.output;
    EXPECT_EQ(testing::ReadBytes(db), bytes);

    Outcome set = RunCommand("printf 'second-pass\\n' | " + admin + " set-password --db " + db + " --user lina --password-stdin");
    EXPECT_EQ(set.status, 0) << set.output;
    Outcome unknown =
        RunCommand("printf 'long enough\\n' | " + admin + " set-password --db " + db + " --user nobody --password-stdin");
    EXPECT_EQ(unknown.status, 1) << unknown.output;

    Outcome shortSet =
        RunCommand("printf '1234567\\n' | " + admin + " set-password --db " + db + " --user lina --password-stdin");
    // set-password applies the same eight-character rule: seven digits are refused.
    EXPECT_EQ(shortSet.status, 1) << shortSet.output;

    Outcome list = RunCommand(admin + " operators --db " + db);
    EXPECT_EQ(list.status, 0) << list.output;
    EXPECT_NE(list.output.find("刘洋"), std::string::npos);
    EXPECT_NE(list.output.find("disabled"), std::string::npos);
    EXPECT_EQ(list.output.find("pbkdf2"), std::string::npos);

    // The file is checked directly: zhangw still has the init password, and lina only the one set
    // afterwards.
    auto server = AppServer::Open(db);
    EXPECT_TRUE(server->Login("zhangw", "first-pass").has_value());
    EXPECT_TRUE(server->Login("lina", "second-pass").has_value());
    EXPECT_FALSE(server->Login("lina", "first-pass").has_value());

    // An open order whose client died long ago, held by that client's connection as every lock is:
    // the sweep frees its seat, and a second finds nothing.
    testing::DirectExec(db,
                        "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS, "
                        "CREATETIME, HOLDCONNECTION) VALUES ('01', '01DEAD01', 'P0000001', 'H1', 'N', "
                        "'2000-01-01 00:00:00', '1000000000000001');"
                        "UPDATE QOR_SEAT_SHOW SET STATUS = 'B', ORDERCODE = '01DEAD01' WHERE SEATCODE = "
                        "(SELECT min(SEATCODE) FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = 'P0000001' AND STATUS = 'F');");
    // The first sweep reports one released order and the seat no longer carries its code; the
    // second finds nothing left to release.
    Outcome swept = RunCommand(admin + " sweep --db " + db);
    EXPECT_EQ(swept.status, 0) << swept.output;
    EXPECT_NE(swept.output.find("Open orders released: 1"), std::string::npos) << swept.output;
    EXPECT_EQ(testing::DirectValue(db, "SELECT count(*) FROM QOR_SEAT_SHOW WHERE ORDERCODE = '01DEAD01'"), "0");
    EXPECT_NE(RunCommand(admin + " sweep --db " + db).output.find("Open orders released: 0"), std::string::npos);

    // An unknown command and a missing --db are both usage errors.
    EXPECT_EQ(RunCommand(admin + " frobnicate --db " + db).status, 2);
    EXPECT_EQ(RunCommand(admin + " operators").status, 2);
}

TEST(ServerAdminTest, ARandomPasswordAndTheCardPinsGoToTheSecretsFileNotToTheOutput) {
    TempDir dir;
    const std::string admin = std::string(QOR_BIN_DIR) + "/QORServerAdmin";
    const std::string db = dir.File("demo.db");
    // --random-password together with --password-stdin is refused as a usage error, and no file is
    // made.
    EXPECT_EQ(RunCommand("printf 'x\\n' | " + admin + " init-demo --db " + db + " --random-password --password-stdin").status,
              2);
    EXPECT_FALSE(std::filesystem::exists(db));

    // With --random-password no stdin is needed; the output names the secrets file but must not
    // contain the password.
    Outcome made = RunCommand(admin + " init-demo --db " + db + " --random-password < /dev/null");
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string file = DemoSecretsFile(db);
    EXPECT_NE(made.output.find(file), std::string::npos) << made.output;
    const std::string secrets = testing::ReadBytes(file);
    const std::string marker = "Password of every demo operator: ";
    const std::size_t at = secrets.find(marker);
    ASSERT_NE(at, std::string::npos) << secrets;
    // The password runs from just after the marker up to the newline: its length is the newline's
    // position − at − the marker's size. Without a newline, find gives npos and substr takes the
    // rest.
    const std::string password = secrets.substr(at + marker.size(), secrets.find('\n', at) - at - marker.size());
    // The generated password has 16 characters.
    EXPECT_EQ(password.size(), 16u);
    EXPECT_EQ(made.output.find(password), std::string::npos) << "the password is in the file only";
    // The password read from the file logs zhangw in, so it is the one actually stored.
    EXPECT_TRUE(AppServer::Open(db)->Login("zhangw", password).has_value());
}

// The administrator reads who searched by a masked value, when, by which
// field and how many orders it found; the value searched is not there.
TEST(ServerAdminTest, ListsTheSearchesByMaskedValues) {
    TempDir dir;
    const std::string db = dir.File("demo.db");
    CopyDemoDatabase(db);
    // One search by telephone number as zhangw, through QOR_ORDERS_WHERE inside json_each, leaves
    // an entry in the search log.
    testing::OpenLoggedIn(db, {"zhangw"})
        ->GetData(ContextOf("zhangw"),
                  "SELECT ORDERCODE FROM QOR_ORDER_SHOW WHERE ORDERCODE IN "
                  "(SELECT value FROM json_each(QOR_ORDERS_WHERE('TEL', ?)))",
                  {"02188886666"});
    const std::string admin = std::string(QOR_BIN_DIR) + "/QORServerAdmin";
    // zhangw's listing shows the column header, the user and the field TEL, but never the number
    // searched.
    Outcome listed = RunCommand(admin + " searches --db " + db + " --user zhangw");
    ASSERT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find("orders found"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("zhangw"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("TEL"), std::string::npos) << listed.output;
    EXPECT_EQ(listed.output.find("02188886666"), std::string::npos) << listed.output;
    Outcome other = RunCommand(admin + " searches --db " + db + " --user lina");
    // lina's listing has no TEL entry, so the listing is filtered by user.
    EXPECT_EQ(other.output.find("TEL"), std::string::npos) << other.output;
}

// The tests' demo template keeps the member cards' PINs between processes
// in a file of its own, as secret as the demo's secrets file.
TEST(DemoTemplateTest, TheCardPinsFileIsTheOwnersOnly) {
    // The PIN for card 80000001 must be available whether or not the build keeps a file.
    EXPECT_FALSE(testing::DemoCardPin("80000001").empty());
    const std::string pins = testing::DemoPinsFile();
    // An empty path means the PINs are kept only in this process, so there is no file to check.
    if (pins.empty()) GTEST_SKIP() << "this build keeps no template between processes";
    struct stat st {};
    ASSERT_EQ(::stat(pins.c_str(), &st), 0) << pins;
    // Only the permission bits are compared: 0600 means read and write for the owner, nothing for
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << pins;
}

}  // namespace
}  // namespace qor::platform
