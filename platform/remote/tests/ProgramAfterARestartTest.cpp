// The real program, a till of a server process on 127.0.0.1, under a virtual
// X display: the server restarts while the main window is open, a screen's
// call meets the lost session, and the login window comes back for the same
// clerk; her password typed, the screen opens. Needs xvfb-run, xdotool and
// xwininfo; skipped without.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "ServerProcess.h"
#include "TempFiles.h"
#include "TestFiles.h"

namespace qor::platform::testing {
namespace {

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Waits for the driving script to reach a step, or for it to end.
bool Reached(const std::string& marker, std::future<int>& script) {
    for (;;) {
        if (std::filesystem::exists(marker)) return true;
        if (script.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready) return false;
    }
}

TEST(ProgramAfterARestartTest, AScreensCallAfterTheServerRestartedBringsTheLoginWindowBackForTheSameClerk) {
    for (const char* tool : {"xvfb-run", "xdotool", "xwininfo"})
        if (!Shell(std::string("command -v ") + tool)) GTEST_SKIP() << "no " << tool << " here";
    const std::filesystem::path bin = QOR_BIN_DIR;
    if (!std::filesystem::exists(bin / "QORClient2")) GTEST_SKIP() << "QORClient2 not built";
    TempDir dir;
    CopyDemoDatabase(dir.File("qor.db"));
    ServerProcess server(dir.File("qor.db"));
    const std::string prog = dir.File("prog");
    MakeProgramFolder(bin.string(), prog,
                      "[Server]\r\nAddress=" + server.Address() +
                          "\r\nTrustedCertificate=" + ServerCertificate().certificate + "\r\n");

    // The clerk logs in; once the main window shows the script waits for the
    // restart, then opens 售票 from the keyboard, and types her password again
    // into the login window that comes back.
    const std::string script = dir.File("drive.sh"), up = dir.File("up"), restarted = dir.File("restarted");
    const std::string again = dir.File("again.txt"), after = dir.File("after.txt");
    WriteBytes(script, R"(export QT_QPA_PLATFORM=xcb
"$1" & program=$!
end() { kill $program; wait $program; exit $1; }
timeout 20 xdotool search --sync --onlyvisible --name '^用户登录$' >/dev/null || end 3
xdotool type --delay 20 zhangw; xdotool key Tab; xdotool type --delay 20 "$2"; xdotool key Return
main=$(timeout 20 xdotool search --sync --onlyvisible --name '^QOR 票务客户端' | head -1)
[ -n "$main" ] || end 4
touch "$3"
timeout 30 bash -c "until [ -e '$4' ]; do sleep 0.1; done" || end 5
xdotool windowfocus --sync $main; xdotool key alt+b; xdotool key Return
timeout 20 xdotool search --sync --onlyvisible --name '^用户登录$' >/dev/null; shown=$?
xwininfo -root -tree > "$5"
[ $shown = 0 ] || end 6
xdotool type --delay 20 "$2"; xdotool key Return
timeout 20 xdotool search --sync --onlyvisible --name '^演出售票 - 选择演出$' >/dev/null; found=$?
xwininfo -root -tree > "$6"
end $found
)");
    const std::string run = XvfbRun() + " bash " + script + " '" + prog + "/QORClient2' '" +
                            kDemoPassword + "' " + up + " " + restarted + " " + again + " " + after;
    std::future<int> driven =
        std::async(std::launch::async, [run] { return std::system((run + " >/dev/null 2>&1").c_str()); });
    ASSERT_TRUE(Reached(up, driven)) << "the main window never showed: " << driven.get();
    server.Kill();
    server.Start();
    WriteBytes(restarted, "");
    const int status = driven.get();

    const std::string shownAgain = ReadBytes(again), shownAfter = ReadBytes(after);
    EXPECT_NE(shownAgain.find("\"用户登录\""), std::string::npos) << shownAgain;
    EXPECT_NE(shownAgain.find("\"QOR 票务客户端 - 张伟 [大剧院售票处]\""), std::string::npos) << shownAgain;
    EXPECT_EQ(status, 0) << shownAfter;
    EXPECT_NE(shownAfter.find("\"演出售票 - 选择演出\""), std::string::npos) << shownAfter;
    EXPECT_EQ(shownAfter.find("\"用户登录\""), std::string::npos) << shownAfter;
    EXPECT_EQ(shownAfter.find("\"错误\""), std::string::npos) << shownAfter;
}

}  // namespace
}  // namespace qor::platform::testing
