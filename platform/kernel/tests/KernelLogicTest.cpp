/*
 * Exercises the ticketing client's kernel logic with GoogleTest: the snap-in registry that ignores
 * case and the host that drives snap-ins through SetContext, Execute and Shutdown, the snap-in
 * component's context event, settings read from an INI file in the program folder, the operator
 * context text, opening a local or remote server, the login loop and its limits, and the screen
 * list with package lookup. Scripted test doubles implement the server, prompt and screen-host
 * interfaces and record every call, so each test compares a recorded sequence with the expected
 * one. Dialogs go to a RecordingDialogService that ScopedDialogService installs for a fixture's
 * lifetime, so messages are checked as records of kind, text and caption. Snap-in tests share the
 * global callLog pointer, which SnapInTest aims at its own vector for the duration of each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "ClientSnapIn.h"
#include "IniFile.h"
#include "KernelSamples.h"
#include "KernelScreens.h"
#include "KernelSettings.h"
#include "KernelStartup.h"
#include "OperatorContext.h"
#include "QORCSnapIn.h"
#include "QORError.h"
#include "RecordingDialogService.h"
#include "StringUtils.h"
#include "TestFiles.h"

namespace fs = std::filesystem;
using namespace qor;
using namespace qor::platform;

namespace {

using platform::testing::TempDir;

// Writes one character so the file exists and is not empty; the temporary stream closes at the end
// of the statement.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// ---- snap-in registry and host ----

std::vector<std::string>* callLog = nullptr;

// Records each lifecycle call as "tag.event" into callLog, so tests can assert the exact order of
// creation, context, execution, shutdown and destruction across several snap-ins.
class LoggingSnapIn : public IClientSnapIn {
public:
    explicit LoggingSnapIn(std::string tag = "default") : tag_(std::move(tag)) { Log("create"); }
    ~LoggingSnapIn() override { Log("destroy"); }
    void SetContext(const std::string& context) override { Log("SetContext:" + context); }
    void Execute() override { Log("Execute"); }
    void Shutdown() override { Log("Shutdown"); }

private:
    void Log(const std::string& what) {
        // Logging is skipped while no fixture has set callLog, so a snap-in created or destroyed
        // outside SnapInTest writes nothing.
        if (callLog) callLog->push_back(tag_ + "." + what);
    }
    std::string tag_;
};

class SnapInTest : public ::testing::Test {
protected:
    // Points the shared log at this fixture's vector before the test registers anything.
    void SetUp() override { callLog = &log; }
    // The registry is global, so every name a test here may register is removed again; otherwise a
    // factory from one test would still be found in the next. Removing a name that is absent does
    // nothing.
    void TearDown() override {
        for (const char* name : {"CIOrderHandler", "CIOther", "CIFailing"}) UnRegisterClientSnapIn(name);
        callLog = nullptr;
    }
    std::vector<std::string> log;
};

// Lookup and creation must succeed for all three spellings, a name one letter short must give
// null, and removal by any spelling must make the name unknown again.
TEST_F(SnapInTest, RegistryFindsNamesWithoutRegardToCaseAndForgetsUnregistered) {
    RegisterClientSnapIn("CIOrderHandler", [] { return std::make_unique<LoggingSnapIn>("oh"); });
    for (const char* name : {"CIOrderHandler", "ciorderhandler", "CIORDERHANDLER"}) {
        EXPECT_TRUE(IsClientSnapInRegistered(name)) << name;
        EXPECT_NE(CreateClientSnapIn(name), nullptr) << name;
    }
    EXPECT_EQ(CreateClientSnapIn("CIOrderHandle"), nullptr);

    UnRegisterClientSnapIn("ciORDERhandler");
    EXPECT_FALSE(IsClientSnapInRegistered("CIOrderHandler"));
    EXPECT_EQ(CreateClientSnapIn("CIOrderHandler"), nullptr);
    UnRegisterClientSnapIn("CIOrderHandler");  // a name not there: nothing happens
}

// The second registration uses other letter case yet replaces the first factory, and the listing
// then reports the latest spelling. The created object is dropped at once, so the log shows its
// create directly followed by its destroy.
TEST_F(SnapInTest, RegisteringAgainReplacesTheClass) {
    RegisterClientSnapIn("CIOrderHandler", [] { return std::make_unique<LoggingSnapIn>("first"); });
    RegisterClientSnapIn("CIORDERHANDLER", [] { return std::make_unique<LoggingSnapIn>("second"); });
    log.clear();
    CreateClientSnapIn("CIOrderHandler");
    EXPECT_EQ(log, (std::vector<std::string>{"second.create", "second.destroy"}));
    EXPECT_EQ(RegisteredClientSnapIns(), std::vector<std::string>{"CIORDERHANDLER"});
}

// A second Open under any spelling reuses the open object: Count stays 1 and only SetContext and
// Execute repeat, with no new create. Leaving the block destroys the host, which must call
// Shutdown before freeing the snap-in.
TEST_F(SnapInTest, HostCallsSetContextExecuteThenShutdownBeforeFreeing) {
    RegisterClientSnapIn<LoggingSnapIn>("CIOther");  // the template form needs a default constructor
    RegisterClientSnapIn("CIOrderHandler", [] { return std::make_unique<LoggingSnapIn>("oh"); });
    {
        TClientSnapInHost host;
        host.Open("CIOrderHandler", "ctx1");
        host.Open("ciorderhandler", "ctx2");  // the same object, context sent again
        EXPECT_EQ(host.Count(), 1u);
        EXPECT_NE(host.Find("CIORDERHANDLER"), nullptr);
        EXPECT_EQ(log, (std::vector<std::string>{"oh.create", "oh.SetContext:ctx1", "oh.Execute",
                                                 "oh.SetContext:ctx2", "oh.Execute"}));
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"oh.Shutdown", "oh.destroy"}));
}

// ShutdownAll must visit snap-ins in reverse order of opening, collect each exception's message
// instead of stopping, still free the one that threw, and leave the host empty so a second call
// finds nothing to do.
TEST_F(SnapInTest, ShutdownAllGoesLatestFirstAndSurvivesAFailingSnapIn) {
    // Shutdown throws before any logging, so the only log entry of this snap-in during shutdown is
    // its destroy.
    struct Failing : LoggingSnapIn {
        Failing() : LoggingSnapIn("bad") {}
        void Shutdown() override { throw std::runtime_error("cannot shut down"); }
    };
    RegisterClientSnapIn("CIOrderHandler", [] { return std::make_unique<LoggingSnapIn>("a"); });
    RegisterClientSnapIn("CIFailing", [] { return std::make_unique<Failing>(); });
    RegisterClientSnapIn("CIOther", [] { return std::make_unique<LoggingSnapIn>("c"); });
    TClientSnapInHost host;
    host.Open("CIOrderHandler", "x");
    host.Open("CIFailing", "x");
    host.Open("CIOther", "x");
    log.clear();
    EXPECT_EQ(host.ShutdownAll(), std::vector<std::string>{"cannot shut down"});
    EXPECT_EQ(log, (std::vector<std::string>{"c.Shutdown", "c.destroy", "bad.destroy", "a.Shutdown", "a.destroy"}));
    EXPECT_EQ(host.Count(), 0u);
    log.clear();
    EXPECT_TRUE(host.ShutdownAll().empty());
    EXPECT_TRUE(log.empty()) << "a second shutdown has nothing left to do";
}

// Opening an unknown name must throw SnapInError whose text ends with the name, and the host must
// keep no entry for it.
TEST_F(SnapInTest, OpeningAnUnregisteredNameIsRefusedAndKeepsNothing) {
    TClientSnapInHost host;
    try {
        host.Open("CIOrderHandler", "x");
        FAIL() << "no error";
    } catch (const SnapInError& e) {
        EXPECT_STREQ(e.what(), "找不到客户端插件: CIOrderHandler");
    }
    EXPECT_EQ(host.Count(), 0u);
}

// ---- the snap-in component ----

TEST(QORCSnapIn, SetContextStoresTheTextThenRaisesOnContextChangeEveryTime) {
    // Without a handler SetContext only stores the text.
    TQORCSnapIn snapIn;
    snapIn.SetContext("no handler yet");
    EXPECT_EQ(snapIn.Context(), "no handler yet");

    std::vector<std::string> seen;
    // The handler receives the snap-in itself and reads the new context from it, so storing must
    // happen before the event is raised.
    snapIn.OnContextChange = [&](TQORCSnapIn& sender) {
        EXPECT_EQ(&sender, &snapIn);
        seen.push_back(sender.Context());  // already stored when the handler runs
    };
    // Setting "a" twice raises the event twice: no comparison with the previous value is made.
    snapIn.SetContext("a");
    snapIn.SetContext("a");
    snapIn.SetContext("b");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "a", "b"}));

    // An exception from the handler leaves SetContext, yet the new text "c" stays stored because
    // storing came first.
    snapIn.OnContextChange = [](TQORCSnapIn&) { throw ContextError("错误的操作上下文!"); };
    EXPECT_THROW(snapIn.SetContext("c"), ContextError);
    EXPECT_EQ(snapIn.Context(), "c");
}

// ---- settings ----

TEST(KernelSettings, DefaultsWithoutAFile) {
    // With no settings file the database defaults to data/qor.db in the given folder, the terminal
    // code to the host name, the number to 1, the identity to the machine identity, the statement
    // limit to 10 seconds, and the remote fields stay empty.
    TempDir dir;
    const TKernelSettings s = LoadKernelSettings(dir.Path());
    EXPECT_EQ(s.database, dir.File("data/qor.db"));
    EXPECT_EQ(s.terminalCode, HostName());
    EXPECT_FALSE(s.terminalCode.empty());
    EXPECT_EQ(s.terminalNumber, 1);
    EXPECT_EQ(s.terminalIdentify, MachineIdentity());
    EXPECT_FALSE(s.terminalIdentify.empty());
    EXPECT_EQ(s.workingDomain, "");
    EXPECT_EQ(s.statementTimeLimitSeconds, 10);
    EXPECT_EQ(s.serverAddress, "");
    EXPECT_EQ(s.trustedCertificate, "");
    EXPECT_FALSE(s.allowPlainLoopback);
}

// The inner block ends the TIniFile's lifetime before LoadKernelSettings reads the file.
// Surrounding spaces of the address are trimmed, and a relative certificate path is resolved
// against the folder.
TEST(KernelSettings, AServerAddressAndTheCertificateToTrust) {
    TempDir dir;
    {
        TIniFile ini(dir.File(kKernelSettingsFile));
        ini.WriteString("Server", "Address", " qor-server.local:7443 ");
        ini.WriteString("Server", "TrustedCertificate", "certs/server.pem");
        ini.WriteString("Server", "CallTimeout", "12");
    }
    const TKernelSettings s = LoadKernelSettings(dir.Path());
    EXPECT_EQ(s.serverAddress, "qor-server.local:7443");
    EXPECT_EQ(s.trustedCertificate, dir.File("certs/server.pem"));
    EXPECT_EQ(s.callTimeoutSeconds, 12);
    EXPECT_FALSE(s.allowPlainLoopback);
}

// Covers database paths that are plain, that hold "..", that are absolute, and that are blank; for
// example "data/../db/x.db" comes out as "db/x.db" under the folder, and "  " falls back to the
// default.
TEST(KernelSettings, ValuesOfTheFileAndRelativeDatabaseBesideTheProgram) {
    struct Case {
        std::string database;
        std::string expected;  // relative to the folder unless absolute
    } cases[] = {
        {"other.db", "other.db"},
        {"data/../db/x.db", "db/x.db"},
        {"/var/lib/qor/qor.db", "/var/lib/qor/qor.db"},
        {"  ", "data/qor.db"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh folder so one case's file cannot leak into the next.
        TempDir dir;
        {
            TIniFile ini(dir.File(kKernelSettingsFile));
            ini.WriteString("Server", "Database", c.database);
            ini.WriteString("Terminal", "Code", "售票窗口3");
            ini.WriteString("Terminal", "Number", "7");
            ini.WriteString("Terminal", "Identify", "BOX-03");
            ini.WriteString("Terminal", "Domain", "D01");
            ini.WriteString("Server", "StatementTimeLimit", "30");
        }
        const TKernelSettings s = LoadKernelSettings(dir.Path());
        // Expected values starting with '/' are absolute and compared unchanged; all others are
        // joined to the case's folder first.
        const std::string expected = c.expected.front() == '/' ? c.expected : dir.File(c.expected);
        EXPECT_EQ(s.database, expected) << c.database;
        EXPECT_EQ(s.terminalCode, "售票窗口3");
        EXPECT_EQ(s.terminalNumber, 7);
        EXPECT_EQ(s.terminalIdentify, "BOX-03");
        EXPECT_EQ(s.workingDomain, "D01");
        EXPECT_EQ(s.statementTimeLimitSeconds, 30);
    }
}

// A Number that does not parse, here "three", falls back to 1 rather than failing the load.
TEST(KernelSettings, ANumberThatIsNoNumberFallsBackToOne) {
    TempDir dir;
    {
        TIniFile ini(dir.File(kKernelSettingsFile));
        ini.WriteString("Terminal", "Number", "three");
    }
    EXPECT_EQ(LoadKernelSettings(dir.Path()).terminalNumber, 1);
}

// ---- the operator context ----

using kernel_samples::SampleOperator;

// Fills every settings field the operator context reads, with values distinct enough to spot each
// one in the built text.
TKernelSettings SampleSettings() {
    TKernelSettings s;
    s.database = "/tmp/x.db";
    s.terminalCode = "T03";
    s.terminalNumber = 3;
    s.terminalIdentify = "BOX-03";
    s.workingDomain = "D01";
    return s;
}

// The context text must be exactly 17 non-empty lines in a fixed order, taken from the sample
// operator and the settings, with the client version last. Reading it back through SetAsString
// must give the login sub-owner, the '|'-separated list split into codes, and user id 1003.
TEST(OperatorContext, EveryLineOfTheTextIsFilledFromLoginAndSettings) {
    const TQORContext c = BuildOperatorContext(SampleOperator(), SampleSettings());
    const std::vector<std::string> lines = SplitLines(c.AsString());
    const std::vector<std::string> expected = {
        "01", "BO001", "zhangw", "G", "DF001", "TC001", "TC001|TC002", "0", "01", "D01",
        "T03", "BOX-03", "张伟", "大剧院售票处", "1003", "3", ClientVersion(),
    };
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines, expected);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_FALSE(lines[i].empty()) << "line " << i;
    EXPECT_TRUE(c.InLocalModel());

    // What the screens read back from the text is what the kernel built.
    TQORContext read;
    read.SetAsString(c.AsString());
    EXPECT_EQ(read.ContextEx().GetLoginSubOwnerCode(), "TC001");
    EXPECT_EQ(read.ContextEx().GetSubOwnerCodes(), (std::vector<std::string>{"TC001", "TC002"}));
    EXPECT_EQ(read.LoginUserId(), 1003);
}

TEST(OperatorContext, DomainDefaultsToTheLoginNodesDomainAndTheListToTheSubOwner) {
    OperatorInfo op = SampleOperator();
    op.subOwnerCodes.clear();
    op.domainCode = "1";
    TKernelSettings s = SampleSettings();
    s.workingDomain.clear();
    const std::vector<std::string> lines = SplitLines(BuildOperatorContext(op, s).AsString());
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[6], "TC001");
    EXPECT_EQ(lines[9], "1");
}

// A value holding CR LF must throw ContextError rather than add a line that would shift every
// later field.
TEST(OperatorContext, AValueWithALineBreakIsRefusedNotWritten) {
    OperatorInfo op = SampleOperator();
    op.userName = "张\r\n伟";
    EXPECT_THROW(BuildOperatorContext(op, SampleSettings()), ContextError);
}

// The title combines operator name and group; the status text must contain the name, user code,
// group and terminal code in some form.
TEST(OperatorContext, TitleAndStatusNameOperatorAndGroup) {
    const TQORContext c = BuildOperatorContext(SampleOperator(), SampleSettings());
    EXPECT_EQ(MainWindowTitle(c), "QOR 票务客户端 - 张伟 [大剧院售票处]");
    const std::string status = OperatorStatusText(c);
    for (const char* part : {"张伟", "zhangw", "大剧院售票处", "T03"}) EXPECT_NE(status.find(part), std::string::npos) << part;
}

// ---- opening the server ----

class FakeServer : public IServerConnection {
public:
    std::map<std::string, std::string> passwords;  // user code -> password
    bool failLogin = false;
    int unreachable = 0;  // the first logins that find no server
    std::vector<std::string> tried;

    DataPacket GetData(const std::string&, const std::string&, const std::vector<Variant>&) override { return {}; }
    int ExecSQL(const std::string&, const std::string&, const std::vector<Variant>&) override { return 0; }
    // Records the code before anything else, so failing attempts are counted too. failLogin makes
    // every call throw ServerError; otherwise the first `unreachable` calls throw
    // ServerUnreachable, a missing user or wrong password returns nullopt, and success returns the
    // sample operator carrying the requested code.
    std::optional<OperatorInfo> Login(const std::string& userCode, const std::string& password) override {
        tried.push_back(userCode);
        if (failLogin) throw ServerError("数据库已损坏");
        if (unreachable > 0) {
            --unreachable;
            throw ServerUnreachable("无法连接应用服务器 qor-server.local:7443");
        }
        auto it = passwords.find(userCode);
        if (it == passwords.end() || it->second != password) return std::nullopt;
        OperatorInfo op = SampleOperator();
        op.userCode = userCode;
        return op;
    }
};

// Returns the same answer on every call, nullopt by default, which OpenKernelServer takes as
// cancel; every asked path is kept.
class ScriptedDemoPrompt : public IDemoPasswordPrompt {
public:
    std::optional<std::string> answer;
    std::vector<std::string> asked;
    std::optional<std::string> Ask(const std::string& path) override {
        asked.push_back(path);
        return answer;
    }
};

class OpenServerTest : public ::testing::Test {
protected:
    // open records the path and throws the set openError, else returns a new FakeServer;
    // createDemo records path and password, throws the set createError, else creates the file and
    // returns path plus ".secrets" as the location reported to the user.
    OpenServerTest() {
        settings.database = dir.File("data/qor.db");
        server.open = [this](const std::string& path, std::chrono::milliseconds) -> std::shared_ptr<IServerConnection> {
            opened.push_back(path);
            if (!openError.empty()) throw ServerError(openError);
            return std::make_shared<FakeServer>();
        };
        server.createDemo = [this](const std::string& path, const std::string& password) {
            created.emplace_back(path, password);
            if (!createError.empty()) throw ServerError(createError);
            Touch(path);
            return path + ".secrets";
        };
    }
    TempDir dir;
    TKernelSettings settings;
    TKernelServer server;
    ScriptedDemoPrompt prompt;
    std::string openError, createError;
    std::vector<std::string> opened;
    std::vector<std::pair<std::string, std::string>> created;
    std::shared_ptr<RecordingDialogService> rec = std::make_shared<RecordingDialogService>();
    // Declared after rec so rec exists when the scope installs it; members are destroyed in
    // reverse, so the scope ends before rec.
    ScopedDialogService scope{rec};
};

// For a missing database the prompt is asked once with its path, the demo is created with the
// entered password after the data folder exists, and only then opened. No dialog may contain the
// password, and exactly one Prompt dialog names the secrets file.
TEST_F(OpenServerTest, AMissingDatabaseIsMadeWithTheEnteredPasswordThenOpened) {
    prompt.answer = "s3cret-demo";
    EXPECT_NE(OpenKernelServer(settings, server, prompt), nullptr);
    EXPECT_EQ(prompt.asked, std::vector<std::string>{settings.database});
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], std::make_pair(settings.database, std::string("s3cret-demo")));
    EXPECT_TRUE(fs::is_directory(dir.File("data"))) << "the data folder is made first";
    EXPECT_EQ(opened, std::vector<std::string>{settings.database});
    for (const auto& r : rec->Records()) EXPECT_EQ(r.text.find("s3cret-demo"), std::string::npos);
    // The clerk is told where the demo cards' PINs are.
    ASSERT_EQ(rec->RecordsOf(DialogKind::Prompt).size(), 1u);
    EXPECT_NE(rec->RecordsOf(DialogKind::Prompt)[0].text.find(settings.database + ".secrets"), std::string::npos);
}

// An existing file is opened directly: no prompt, no creation and no dialog.
TEST_F(OpenServerTest, AnExistingDatabaseIsOpenedWithoutAsking) {
    fs::create_directories(dir.File("data"));
    Touch(settings.database);
    EXPECT_NE(OpenKernelServer(settings, server, prompt), nullptr);
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(rec->Empty());
}

// The prompt's default answer is a cancel, so OpenKernelServer returns null, creates and opens
// nothing, and shows nothing.
TEST_F(OpenServerTest, CancelMakesNothingAndSaysNothing) {
    EXPECT_EQ(OpenKernelServer(settings, server, prompt), nullptr);
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(rec->Empty());
}

// When opening throws, the server's message is shown unchanged as an Error; after removing the
// file, a failing create shows its own message and open is never reached.
TEST_F(OpenServerTest, TheServersMessageIsShownAsAnErrorWhenOpenOrCreateFails) {
    fs::create_directories(dir.File("data"));
    Touch(settings.database);
    openError = "数据库版本比本程序新，无法打开";
    EXPECT_EQ(OpenKernelServer(settings, server, prompt), nullptr);
    EXPECT_EQ(rec->Records(), (std::vector<DialogRecord>{{DialogKind::Error, openError, "错误"}}));

    rec->Clear();
    fs::remove(settings.database);
    openError.clear();
    createError = "无法创建数据库文件";
    prompt.answer = "s3cret-demo";
    opened.clear();
    EXPECT_EQ(OpenKernelServer(settings, server, prompt), nullptr);
    EXPECT_EQ(rec->Records(), (std::vector<DialogRecord>{{DialogKind::Error, createError, "错误"}}));
    EXPECT_TRUE(opened.empty());
}

// A non-empty address routes through openRemote with the settings, so no local path is opened,
// created or asked for.
TEST_F(OpenServerTest, AServerAddressOpensTheRemoteConnectionAndNoFile) {
    settings.serverAddress = "qor-server.local:7443";
    std::vector<std::string> remote;
    server.openRemote = [&](const TKernelSettings& s, const TLoginAgain&) -> std::shared_ptr<IServerConnection> {
        remote.push_back(s.serverAddress);
        return std::make_shared<FakeServer>();
    };
    EXPECT_NE(OpenKernelServer(settings, server, prompt), nullptr);
    EXPECT_EQ(remote, std::vector<std::string>{"qor-server.local:7443"});
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(prompt.asked.empty());

    // A program that cannot reach a server says so.
    server.openRemote = nullptr;
    // With openRemote empty and an address set, the result is null and one Error names the
    // address.
    EXPECT_EQ(OpenKernelServer(settings, server, prompt), nullptr);
    EXPECT_EQ(rec->Records(),
              (std::vector<DialogRecord>{{DialogKind::Error, "本程序不能连接应用服务器 qor-server.local:7443", "错误"}}));
}

// ---- login ----

class ScriptedLogin : public ILoginPrompt {
public:
    std::vector<std::optional<TLoginCredentials>> answers;
    std::vector<std::pair<std::string, std::string>> asked;  // (last user code, message)
    // Returns the scripted answers in order; asking past the script fails the test and answers as
    // a cancel.
    std::optional<TLoginCredentials> Ask(const std::string& lastUserCode, const std::string& message) override {
        asked.emplace_back(lastUserCode, message);
        if (asked.size() > answers.size()) {
            ADD_FAILURE() << "asked more often than scripted";
            return std::nullopt;
        }
        return answers[asked.size() - 1];
    }
};

class LoginTest : public ::testing::Test {
protected:
    // Only this one account exists, so any other code or password is refused.
    LoginTest() { server.passwords["zhangw"] = "right"; }
    FakeServer server;
    ScriptedLogin prompt;
    std::shared_ptr<RecordingDialogService> rec = std::make_shared<RecordingDialogService>();
    ScopedDialogService scope{rec};
};

TEST_F(LoginTest, ARightPasswordLogsInAtOnce) {
    prompt.answers = {TLoginCredentials{"zhangw", "right"}};
    const auto op = RunLogin(prompt, server);
    ASSERT_TRUE(op.has_value());
    EXPECT_EQ(op->userCode, "zhangw");
    EXPECT_TRUE(rec->Empty());
}

// The first prompt gets an empty last code and message; after a wrong password a warning is shown
// and the prompt is offered the code again with a non-empty message.
TEST_F(LoginTest, AWrongPasswordIsToldAndTheCodeOfferedAgain) {
    prompt.answers = {TLoginCredentials{"zhangw", "wrong"}, TLoginCredentials{"zhangw", "right"}};
    ASSERT_TRUE(RunLogin(prompt, server).has_value());
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[0], std::make_pair(std::string(), std::string()));
    EXPECT_EQ(prompt.asked[1].first, "zhangw");
    EXPECT_FALSE(prompt.asked[1].second.empty());
    EXPECT_EQ(rec->Records(), (std::vector<DialogRecord>{{DialogKind::Warning, kLoginFailedMessage, "警告"}}));
}

// Every attempt reaches the server, even the empty password; the first two refusals warn, and the
// third shows an error instead and sets failed.
TEST_F(LoginTest, ThreeRefusalsEndTheLogin) {
    prompt.answers = {TLoginCredentials{"zhangw", "a"}, TLoginCredentials{"nobody", "right"},
                      TLoginCredentials{"zhangw", ""}};
    bool failed = false;
    EXPECT_FALSE(RunLogin(prompt, server, &failed).has_value());
    EXPECT_TRUE(failed);
    EXPECT_EQ(server.tried, (std::vector<std::string>{"zhangw", "nobody", "zhangw"}));
    EXPECT_EQ(rec->Records(), (std::vector<DialogRecord>{{DialogKind::Warning, kLoginFailedMessage, "警告"},
                                                          {DialogKind::Warning, kLoginFailedMessage, "警告"},
                                                          {DialogKind::Error, kLoginRefusedMessage, "错误"}}));
}

// Cancelling at attempt 0, 1 or 2 returns no operator and clears failed although it starts true,
// after exactly cancelAt + 1 prompts; warnings from wrong tries may appear, errors may not.
TEST_F(LoginTest, CancelEndsWithoutAMessageAtAnyAttempt) {
    for (std::size_t cancelAt = 0; cancelAt < 3; ++cancelAt) {
        ScriptedLogin p;
        for (std::size_t i = 0; i < cancelAt; ++i) p.answers.push_back(TLoginCredentials{"zhangw", "wrong"});
        p.answers.push_back(std::nullopt);
        rec->Clear();
        bool failed = true;
        EXPECT_FALSE(RunLogin(p, server, &failed).has_value());
        EXPECT_FALSE(failed) << "cancel at " << cancelAt;
        EXPECT_EQ(p.asked.size(), cancelAt + 1);
        EXPECT_EQ(rec->RecordsOf(DialogKind::Error).size(), 0u) << "cancel at " << cancelAt;
    }
}

// A ServerError from Login ends the login after one attempt, shows the server's text as an Error
// and sets failed.
TEST_F(LoginTest, AServerErrorIsShownAndEndsTheLogin) {
    server.failLogin = true;
    prompt.answers = {TLoginCredentials{"zhangw", "right"}};
    bool failed = false;
    EXPECT_FALSE(RunLogin(prompt, server, &failed).has_value());
    EXPECT_TRUE(failed);
    EXPECT_EQ(rec->Records(), (std::vector<DialogRecord>{{DialogKind::Error, "数据库已损坏", "错误"}}));
}

// Each unreachable server shows an Error and asks again with that message and the last code; these
// tries do not count toward the three refusals, so the fourth succeeds with failed cleared.
TEST_F(LoginTest, AServerNotReachedIsToldAndTheLoginWindowStays) {
    server.unreachable = 3;
    prompt.answers = {TLoginCredentials{"zhangw", "right"}, TLoginCredentials{"zhangw", "right"},
                      TLoginCredentials{"zhangw", "right"}, TLoginCredentials{"zhangw", "right"}};
    bool failed = true;
    const auto op = RunLogin(prompt, server, &failed);
    ASSERT_TRUE(op.has_value()) << "three tries without a server count as no attempt";
    EXPECT_FALSE(failed);
    ASSERT_EQ(prompt.asked.size(), 4u);
    EXPECT_EQ(prompt.asked[1], std::make_pair(std::string("zhangw"), std::string("无法连接应用服务器 qor-server.local:7443")));
    const DialogRecord told{DialogKind::Error, "无法连接应用服务器 qor-server.local:7443", "错误"};
    EXPECT_EQ(rec->Records(), (std::vector<DialogRecord>{told, told, told}));
}

// ---- screens ----

class RecordingHost : public IScreenHost {
public:
    // Keeps each host call as one string so tests compare the exact sequence of loads and form
    // openings.
    std::vector<std::string> calls;
    void LoadPackage(const std::string& path) override { calls.push_back("load " + path); }
    void OpenForm(const TScreenEntry& entry, const std::string& path, const std::string& context) override {
        calls.push_back("form " + entry.formName + " " + path + " " + context);
    }
};

// The main window offers five entries in this order; each names either a snap-in or a form, never
// both, and the second opens snap-in CIOrderHandler.
TEST(KernelScreens, TheMainWindowOffersTheFiveScreens) {
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& e : KernelScreens()) {
        seen.emplace_back(e.caption, e.package);
        EXPECT_NE(e.snapIn.empty(), e.formName.empty()) << e.caption << ": a snap-in or a form, not both";
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"售票", "QORUITicketOfficeShow"},        {"订单处理", "csiQOROrderHandler"},
        {"演出管理", "QORUIProductShow"},         {"演出支付报表", "QORUIProductPaymentReport"},
        {"电子票报表", "QORUIETicketNumReport"},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(KernelScreens()[1].snapIn, "CIOrderHandler");
}

// A package counts when lib<name>.so or the bare name exists as a regular file; <name>.so alone
// does not, the lib form wins when both exist, and a folder with the lib name is ignored.
TEST(KernelScreens, APackageIsPresentAsLibFileOrUnderItsBareName) {
    TempDir dir;
    EXPECT_FALSE(FindPackageFile(dir.Path(), "QORUIProductShow"));
    Touch(dir.File("QORUIProductShow.so"));  // neither of the two forms
    EXPECT_FALSE(FindPackageFile(dir.Path(), "QORUIProductShow"));
    Touch(dir.File("csiQOROrderHandler"));
    EXPECT_EQ(FindPackageFile(dir.Path(), "csiQOROrderHandler"), dir.File("csiQOROrderHandler"));
    Touch(dir.File("libcsiQOROrderHandler.so"));
    EXPECT_EQ(FindPackageFile(dir.Path(), "csiQOROrderHandler"), dir.File("libcsiQOROrderHandler.so"));
    fs::create_directory(dir.File("libQORUIProductShow.so"));
    EXPECT_FALSE(FindPackageFile(dir.Path(), "QORUIProductShow")) << "a folder is no package";
}

// A snap-in entry loads its package and then opens the snap-in through the snap-in host; a form
// entry loads and then calls OpenForm with the form name, the package path and the context.
TEST_F(SnapInTest, OpenScreenLoadsThePackageThenOpensSnapInOrForm) {
    TempDir dir;
    Touch(dir.File("libcsiQOROrderHandler.so"));
    Touch(dir.File("libQORUIProductShow.so"));
    RecordingHost host;
    TClientSnapInHost snapIns;
    const TScreenEntry& orders = KernelScreens()[1];
    const TScreenEntry& products = KernelScreens()[2];

    // The package registers its snap-in while it loads.
    struct RegisteringHost : RecordingHost {
        // Registration happens during the load, so OpenScreen must look up the snap-in only after
        // LoadPackage returns.
        void LoadPackage(const std::string& path) override {
            RecordingHost::LoadPackage(path);
            RegisterClientSnapIn("CIOrderHandler", [] { return std::make_unique<LoggingSnapIn>("oh"); });
        }
    } registering;
    OpenScreen(orders, dir.Path(), "CTX", registering, snapIns);
    EXPECT_EQ(registering.calls, std::vector<std::string>{"load " + (dir.File("libcsiQOROrderHandler.so"))});
    EXPECT_EQ(log, (std::vector<std::string>{"oh.create", "oh.SetContext:CTX", "oh.Execute"}));

    OpenScreen(products, dir.Path(), "CTX", host, snapIns);
    const std::string path = dir.File("libQORUIProductShow.so");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"load " + path, "form UIProductShow " + path + " CTX"}));
}

// A missing package throws PackageError naming it before any host call; a package whose load
// registers nothing throws SnapInError after exactly one load call.
TEST_F(SnapInTest, OpenScreenRefusesAMissingPackageAndASnapInThatNeverRegistered) {
    TempDir dir;
    RecordingHost host;
    TClientSnapInHost snapIns;
    try {
        OpenScreen(KernelScreens()[2], dir.Path(), "CTX", host, snapIns);
        FAIL() << "no error";
    } catch (const PackageError& e) {
        EXPECT_STREQ(e.what(), "无法找到指定的包: QORUIProductShow");
    }
    EXPECT_TRUE(host.calls.empty());

    Touch(dir.File("libcsiQOROrderHandler.so"));
    EXPECT_THROW(OpenScreen(KernelScreens()[1], dir.Path(), "CTX", host, snapIns), SnapInError);
    EXPECT_EQ(host.calls.size(), 1u);
}

}  // namespace
