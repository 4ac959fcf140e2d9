/*
 * These tests check the order in which qor::RunLauncher calls the application loop and the kernel,
 * and which exit code it returns. Both fakes append to one shared Log, so each test can assert the
 * result and the exact call sequence. The tests expect app.Initialize before kernel.Initialize. A
 * kernel that is not ready ends with its StartupExitCode and never calls Run. A ready kernel gets
 * one Run, whose code is returned. An exception from the kernel reaches the caller.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Launcher.h"

namespace {

// This is the call record shared by both fakes through references, so each test declares it before
// the fakes that write to it.
struct Log {
    std::vector<std::string> calls;
};

class FakeApp : public qor::IApplicationLoop {
public:
    FakeApp(Log& log, int exitCode) : log_(log), exitCode_(exitCode) {}
    void Initialize() override { log_.calls.push_back("app.Initialize"); }
    int Run() override {
        log_.calls.push_back("app.Run");
        return exitCode_;
    }

private:
    Log& log_;
    int exitCode_;
};

class FakeKernel : public qor::IKernel {
public:
    // startupExitCode defaults to 0, so the first test's unready kernel expects RunLauncher to
    // return 0.
    FakeKernel(Log& log, bool ready, int startupExitCode = 0)
        : log_(log), ready_(ready), startupExitCode_(startupExitCode) {}
    bool Initialize() override {
        log_.calls.push_back("kernel.Initialize");
        return ready_;
    }
    int StartupExitCode() const override { return startupExitCode_; }

private:
    Log& log_;
    bool ready_;
    int startupExitCode_;
};

TEST(Launcher, AKernelThatIsNotReadyNeverRunsTheLoop) {
    Log log;
    FakeApp app(log, 5);
    FakeKernel kernel(log, false);
    EXPECT_EQ(qor::RunLauncher(app, kernel), 0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"app.Initialize", "kernel.Initialize"}));
}

TEST(Launcher, AFailedStartEndsWithTheKernelsNonZeroCode) {
    Log log;
    FakeApp app(log, 0);
    FakeKernel kernel(log, false, 1);
    EXPECT_EQ(qor::RunLauncher(app, kernel), 1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"app.Initialize", "kernel.Initialize"}));
}

TEST(Launcher, AReadyKernelRunsTheLoopOnceAndItsCodeEndsTheProcess) {
    Log log;
    FakeApp app(log, 3);
    FakeKernel kernel(log, true);
    EXPECT_EQ(qor::RunLauncher(app, kernel), 3);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"app.Initialize", "kernel.Initialize", "app.Run"}));
}

// ThrowingKernel logs nothing, so a log holding only app.Initialize shows that the app started,
// the kernel threw, and Run was never reached.
TEST(Launcher, CatchesNothing) {
    class ThrowingKernel : public qor::IKernel {
    public:
        bool Initialize() override { throw std::runtime_error("kernel failed"); }
    } kernel;
    Log log;
    FakeApp app(log, 0);
    EXPECT_THROW(qor::RunLauncher(app, kernel), std::runtime_error);
    EXPECT_EQ(log.calls, std::vector<std::string>{"app.Initialize"});
}

}  // namespace
