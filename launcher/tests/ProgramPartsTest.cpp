// ./run.sh builds the target qor_program only: whatever the program loads or
// runs from its folder must be one of that target's files, or a first start
// finds its folder short of it.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "KernelScreens.h"

namespace {

std::set<std::string> ProgramFiles() {
    std::set<std::string> files;
    std::stringstream list(QOR_PROGRAM_FILES);
    for (std::string file; std::getline(list, file, ',');) files.insert(file);
    return files;
}

TEST(ProgramParts, EveryScreenPackageIsBuiltWithTheProgram) {
    const std::set<std::string> files = ProgramFiles();
    for (const auto& screen : qor::platform::KernelScreens())
        EXPECT_TRUE(files.count("lib" + screen.package + ".so") || files.count(screen.package))
            << screen.caption << ": package " << screen.package << " is not built by qor_program";
}

std::string FileText(const char* path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ProgramParts, EveryToolRunShRunsIsBuiltWithTheProgram) {
    const std::string script = FileText(QOR_RUN_SCRIPT);
    ASSERT_FALSE(script.empty());
    // Programs of the folder: "$BIN/NAME" (a file name without a dot) and "exec ./NAME" there.
    const std::regex run(R"re(\$BIN/([A-Za-z0-9_]+)"|exec \./([A-Za-z0-9_]+))re");
    std::set<std::string> started;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), run); it != std::sregex_iterator(); ++it)
        started.insert((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    EXPECT_TRUE(started.count("QORClient2")) << "run.sh no longer starts the program the way this test reads it";
    const std::set<std::string> files = ProgramFiles();
    for (const std::string& program : started)
        EXPECT_TRUE(files.count(program)) << "run.sh runs " << program << ", which qor_program does not build";
}

// The README sends the user to build/bin/NAME after ./run.sh; a name with a
// dot (a settings file) or a slash after it (a folder) is no program.
TEST(ProgramParts, EveryProgramTheReadmeNamesIsBuiltWithTheProgram) {
    const std::string readme = FileText(QOR_README);
    ASSERT_FALSE(readme.empty());
    const std::regex named(R"re(build/bin/([A-Za-z0-9_]+)(?![A-Za-z0-9_./]))re");
    std::set<std::string> programs;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), named); it != std::sregex_iterator(); ++it)
        programs.insert((*it)[1].str());
    EXPECT_TRUE(programs.count("QORCardImage")) << "the README no longer names its programs the way this test reads it";
    const std::set<std::string> files = ProgramFiles();
    for (const std::string& program : programs)
        EXPECT_TRUE(files.count(program)) << "the README runs build/bin/" << program << ", which qor_program does not build";
}

}  // namespace
