/*
 * Gives the program's folder. A test override is used when one is set; otherwise the
 * /proc/self/exe link is read once and cached, and a failed read gives ".".
 */
#include "ProgramDir.h"

#include <filesystem>
#include <mutex>

namespace qor {

namespace {

std::mutex& OverrideMutex() {
    static std::mutex m;
    return m;
}

std::string& Override() {
    static std::string dir;
    return dir;
}

std::string ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

}  // namespace

std::string ProgramDir() {
    {
        std::lock_guard lock(OverrideMutex());
        if (!Override().empty()) return Override();
    }
    // A function-local static is initialized on the first call only, so later calls reuse that
    // result.
    static const std::string dir = ExecutableDir();
    return dir;
}

std::string BesideProgram(const std::string& name) { return ProgramDir() + "/" + name; }

void SetProgramDirForTesting(const std::string& dir) {
    std::lock_guard lock(OverrideMutex());
    Override() = dir;
    while (Override().size() > 1 && Override().back() == '/') Override().pop_back();
}

}  // namespace qor
