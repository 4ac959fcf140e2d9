/*
 * Tests that package loading resolves names beside the program, keeps one entry per name
 * regardless of letter case, raises PackageError on failure, and unloads in the order packages
 * were loaded. The fixture libraries report their initialisation and finalisation through
 * QorTestPackageEvent, which appends to g_events. Each test compares that log against the exact
 * sequence it expects, so both counts and order are checked. SetUp empties the log before every
 * test.
 */
#include "QORPackageManager.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ProgramDir.h"
#include "QORError.h"
#include "TempFiles.h"

namespace {
// Cleared in SetUp, so each test sees only the events of its own loads and unloads.
std::vector<std::string> g_events;
}

// Called by the fixture packages from their initialisation and finalisation.
extern "C" __attribute__((visibility("default"))) void QorTestPackageEvent(const char* name, int loaded) {
    // The name comes from the library's own code, not its file name: the copy of library B under
    // the name QorTestPkgM still logs "load:B".
    g_events.push_back(std::string(loaded ? "load:" : "unload:") + name);
}

namespace qor {
namespace {

using Events = std::vector<std::string>;
namespace fs = std::filesystem;

// The fixtures are built beside the test program, where bare names resolve.
class PackageManagerTest : public ::testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
    void TearDown() override { SetProgramDirForTesting(""); }
};

// Names match without regard to case, so three spellings give one load event and one entry. The
// entry keeps the spelling of the first call.
TEST_F(PackageManagerTest, LoadsOncePerManagerWhateverTheCase) {
    TQORPackageManager manager;
    EXPECT_TRUE(manager.LoadPackage("QorTestPkgA"));
    EXPECT_TRUE(manager.LoadPackage("qortestpkga"));
    EXPECT_TRUE(manager.LoadPackage("QORTESTPKGA"));
    EXPECT_EQ(g_events, (Events{"load:A"}));
    ASSERT_EQ(manager.Count(), 1);
    EXPECT_EQ(manager.Package(0).Name(), "QorTestPkgA");
    EXPECT_TRUE(manager.Package(0).Loaded());

    // Unloading also matches by case, and runs the library's finalisation before the entry is
    // removed.
    manager.UnloadPackage("QORTestPkgA");
    EXPECT_EQ(g_events, (Events{"load:A", "unload:A"}));
    EXPECT_EQ(manager.Count(), 0);
}

TEST_F(PackageManagerTest, LoadedPackageGivesItsModule) {
    TQORPackageManager manager;
    manager.LoadPackage("QorTestPkgB");
    const TQORPackage* package = manager.FindPackage("qortestpkgb");
    ASSERT_NE(package, nullptr);
    // Handle is a handle that dlsym accepts, so a symbol exported by fixture B can be called
    // directly.
    auto name = reinterpret_cast<const char* (*)()>(dlsym(package->Handle(), "QorTestPackageName"));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name(), "B");
}

// An unknown name raises with the requested name in the message, and the package already loaded
// stays loaded.
TEST_F(PackageManagerTest, UnloadingAnUnknownNameRaises) {
    TQORPackageManager manager;
    manager.LoadPackage("QorTestPkgA");
    try {
        manager.UnloadPackage("QorTestPkgB");
        FAIL();
    } catch (const PackageError& e) {
        EXPECT_STREQ(e.what(), "无法找到指定的包: QorTestPkgB");
    }
    EXPECT_EQ(manager.Count(), 1);
    EXPECT_EQ(g_events, (Events{"load:A"}));
}

TEST_F(PackageManagerTest, FailedLoadRaisesAndLeavesTheListAlone) {
    TQORPackageManager manager;
    manager.LoadPackage("QorTestPkgA");
    // Three failing kinds: a bare name with no file, an absolute path that is missing, and
    // QorTestPkgC, whose bare form resolves to the lib-prefixed .so name rather than the .pkg file
    // that the other test loads.
    for (const std::string name : {"NoSuchPackage", "/nonexistent/libX.so", "QorTestPkgC"}) {
        try {
            manager.LoadPackage(name);
            FAIL() << name;
        } catch (const PackageError& e) {
            EXPECT_EQ(e.what(), "无法装载指定的包: " + name);
            // Besides the fixed message, Detail must carry a non-empty reason from the loader.
            EXPECT_FALSE(e.Detail().empty());
        }
    }
    EXPECT_EQ(manager.Count(), 1);
    EXPECT_EQ(manager.FindPackage("NoSuchPackage"), nullptr);
}

// Both UnLoadAllPackages and the destructor unload first-loaded first, not in reverse order. The
// manager stays usable after UnLoadAllPackages.
TEST_F(PackageManagerTest, UnloadAllAndDestructionGoInLoadOrder) {
    {
        TQORPackageManager manager;
        manager.LoadPackage("QorTestPkgB");
        manager.LoadPackage("QorTestPkgA");
        manager.UnLoadAllPackages();
        EXPECT_EQ(manager.Count(), 0);
        EXPECT_EQ(g_events, (Events{"load:B", "load:A", "unload:B", "unload:A"}));
        g_events.clear();
        manager.LoadPackage("QorTestPkgA");
        // A name with an extension other than .so is taken as the file name itself.
        manager.LoadPackage("QorTestPkgC.pkg");
        manager.LoadPackage("QorTestPkgB");
    }
    EXPECT_EQ(g_events, (Events{"load:A", "load:C", "load:B", "unload:A", "unload:C", "unload:B"}));
}

// Only real state changes reach the library. Setting false while unloaded and setting true twice
// each log nothing, and the package still loaded at scope end is unloaded by its destructor, which
// gives the fourth event.
TEST_F(PackageManagerTest, PackageLoadedPropertyLoadsAndUnloads) {
    {
        TQORPackage package("QorTestPkgA");
        EXPECT_FALSE(package.Loaded());
        package.SetLoaded(false);
        package.SetLoaded(true);
        package.SetLoaded(true);
        EXPECT_TRUE(package.Loaded());
        EXPECT_NE(package.Handle(), nullptr);
        package.SetLoaded(false);
        EXPECT_FALSE(package.Loaded());
        EXPECT_EQ(package.Handle(), nullptr);
        package.SetLoaded(true);
    }
    EXPECT_EQ(g_events, (Events{"load:A", "unload:A", "load:A", "unload:A"}));

    TQORPackage missing("NoSuchPackage");
    // A failed load raises and leaves Loaded false.
    EXPECT_THROW(missing.SetLoaded(true), PackageError);
    EXPECT_FALSE(missing.Loaded());
}

TEST_F(PackageManagerTest, BareNamesResolveBesideTheProgram) {
    const std::string dir = ProgramDir();
    // Names containing a slash come back unchanged. Bare names are placed in the program folder:
    // QorTestPkgA gains the lib prefix and .so suffix, while a name that already has them, the
    // .pkg name and NoSuchPackage are kept as written.
    EXPECT_EQ(ResolvePackagePath("QorTestPkgA"), dir + "/libQorTestPkgA.so");
    EXPECT_EQ(ResolvePackagePath("libQorTestPkgA.so"), dir + "/libQorTestPkgA.so");
    EXPECT_EQ(ResolvePackagePath("QorTestPkgC.pkg"), dir + "/QorTestPkgC.pkg");
    EXPECT_EQ(ResolvePackagePath("NoSuchPackage"), dir + "/NoSuchPackage");
    EXPECT_EQ(ResolvePackagePath("/opt/x/libY.so"), "/opt/x/libY.so");
    EXPECT_EQ(ResolvePackagePath("sub/libY.so"), "sub/libY.so");
}

TEST_F(PackageManagerTest, WorkingDirectoryIsNotSearched) {
    platform::testing::TempDir cwd;
    // Two copies, under both the bare and the lib-prefixed form, so a search of the working
    // directory would find either one.
    fs::copy_file(ProgramDir() + "/libQorTestPkgA.so", cwd.File("libQorTestPkgW.so"));
    fs::copy_file(ProgramDir() + "/libQorTestPkgA.so", cwd.File("QorTestPkgW"));
    const fs::path previous = fs::current_path();
    fs::current_path(cwd.Path());

    TQORPackageManager manager;
    EXPECT_THROW(manager.LoadPackage("QorTestPkgW"), PackageError);
    EXPECT_THROW(manager.LoadPackage("libQorTestPkgW.so"), PackageError);
    EXPECT_TRUE(g_events.empty());
    // A name with a path is used as given.
    EXPECT_TRUE(manager.LoadPackage("./libQorTestPkgW.so"));
    // The copy is library A, so it logs under A's name.
    EXPECT_EQ(g_events, (Events{"load:A"}));
    // Unloads before the working directory is restored and before TempDir deletes the copied file.
    manager.UnLoadAllPackages();
    fs::current_path(previous);
}

TEST_F(PackageManagerTest, ProgramFolderCanBeMovedForTests) {
    platform::testing::TempDir bin;
    fs::copy_file(ProgramDir() + "/libQorTestPkgB.so", bin.File("libQorTestPkgM.so"));
    // The trailing slash is dropped, as the next check shows.
    SetProgramDirForTesting(bin.Path() + "/");
    EXPECT_EQ(ProgramDir(), bin.Path());

    TQORPackageManager manager;
    manager.LoadPackage("QorTestPkgM");
    // Only the renamed copy of B is in the moved folder, so A fails even though it sits beside the
    // real program.
    EXPECT_THROW(manager.LoadPackage("QorTestPkgA"), PackageError);
    EXPECT_EQ(g_events, (Events{"load:B"}));
}

}  // namespace
}  // namespace qor
