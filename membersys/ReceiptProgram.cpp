/*
 * Starts the outside receipt program from the member print folder beside the program, either
 * through a starter a test has set or by spawning it directly without waiting. Every direct start
 * first reaps the children that have ended, so the list of started ids holds only children still
 * running or not yet checked.
 */
#include "ReceiptProgram.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#include "MemberUserInfoXmlDM_ZKQ.h"
#include "ProgramDir.h"

extern char** environ;

namespace qor {

namespace {

ReceiptProgramStarter& Starter() {
    static ReceiptProgramStarter starter;
    return starter;
}

// Receipt programs not yet reaped; nothing waits for them, so each start
// collects the ones that have ended meanwhile.
std::vector<pid_t>& Started() {
    static std::vector<pid_t> started;
    return started;
}

void ReapEnded() {
    auto& started = Started();
    // With WNOHANG, waitpid returns 0 while the child still runs, its id once the child has ended
    // and been reaped, and -1 on error; any nonzero answer drops the id from the list.
    started.erase(std::remove_if(started.begin(), started.end(),
                                 [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
                  started.end());
}

}  // namespace

std::string ReceiptProgramPath() { return BesideProgram(std::string(kMemberPrintFolder) + "/Velmoprint"); }

pid_t StartDetachedProgram(const std::string& program, const std::vector<std::string>& args) {
    ReapEnded();
    std::vector<std::string> owned;
    owned.reserve(args.size() + 1);
    owned.push_back(program);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into `owned`, which lives until after posix_spawn; owned[0] is the program path,
    // given to the child as its own name.
    for (auto& arg : owned) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    Started().push_back(pid);
    return pid;
}

void StartReceiptProgram() {
    const std::string program = ReceiptProgramPath();
    const std::vector<std::string> args{"-h"};
    if (const auto& starter = Starter()) {
        starter(program, args);
        return;
    }
    StartDetachedProgram(program, args);
}

void SetReceiptProgramStarter(ReceiptProgramStarter starter) { Starter() = std::move(starter); }

}  // namespace qor
