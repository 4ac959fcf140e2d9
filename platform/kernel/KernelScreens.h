#pragma once
// The screens the main window offers and how one is opened.

#include <optional>
#include <string>
#include <vector>

#include "ClientSnapIn.h"

namespace qor::platform {

struct TScreenEntry {
    std::string caption;   // menu and tool bar text
    std::string menu;      // the menu that holds the entry
    std::string package;   // the package that holds the screen
    std::string snapIn;    // opened through this registered snap-in, or
    std::string formName;  // the form the package exports (its global variable)
};

inline constexpr const char* kMenuBusiness = "业务";
inline constexpr const char* kMenuReports = "报表";

// Box office, order handling, product management, the two reports.
const std::vector<TScreenEntry>& KernelScreens();

// The package's file in the program's folder ("lib" + name + ".so", else the
// bare name), or nothing when neither is there: the entry is then not offered.
std::optional<std::string> FindPackageFile(const std::string& programDir, const std::string& package);

// What opening a screen needs of the kernel's windows.
class IScreenHost {
public:
    virtual ~IScreenHost() = default;
    // Loads the package file once (its initialisations run, a snap-in registers).
    virtual void LoadPackage(const std::string& path) = 0;
    // Creates the package's exported form (or takes the one in its global
    // variable), stores it there, sets its context and shows it.
    virtual void OpenForm(const TScreenEntry& entry, const std::string& packagePath, const std::string& context) = 0;
};

// Loads the screen's package, then opens the snap-in (SetContext, Execute) or
// the form. Raises "无法找到指定的包: " + package when the file is not there;
// errors of loading and opening pass to the caller.
void OpenScreen(const TScreenEntry& entry, const std::string& programDir, const std::string& context,
                IScreenHost& host, TClientSnapInHost& snapIns);

}  // namespace qor::platform
