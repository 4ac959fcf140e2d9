/*
 * Holds the fixed list of screens and opens one of them. The package file is found in the program
 * folder and loaded through the host, and the screen then opens either as a registered snap-in or
 * as the package's exported form.
 */
#include "KernelScreens.h"

#include <filesystem>

#include "QORError.h"

namespace qor::platform {

namespace fs = std::filesystem;

const std::vector<TScreenEntry>& KernelScreens() {
    // The list is built once on the first call, and the main window reports requests back as
    // indices into it.
    static const std::vector<TScreenEntry> screens = {
        {"售票", kMenuBusiness, "QORUITicketOfficeShow", "", "UITicketOfficeShow"},
        {"订单处理", kMenuBusiness, "csiQOROrderHandler", "CIOrderHandler", ""},
        {"演出管理", kMenuBusiness, "QORUIProductShow", "", "UIProductShow"},
        {"演出支付报表", kMenuReports, "QORUIProductPaymentReport", "", "UIProductPaymentReport"},
        {"电子票报表", kMenuReports, "QORUIETicketNumReport", "", "UIETicketNumReport"},
    };
    return screens;
}

std::optional<std::string> FindPackageFile(const std::string& programDir, const std::string& package) {
    // The error_code overload makes an unreadable path count as absent instead of throwing.
    std::error_code ec;
    for (const fs::path& candidate : {fs::path(programDir) / ("lib" + package + ".so"), fs::path(programDir) / package}) {
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return std::nullopt;
}

void OpenScreen(const TScreenEntry& entry, const std::string& programDir, const std::string& context,
                IScreenHost& host, TClientSnapInHost& snapIns) {
    const std::optional<std::string> path = FindPackageFile(programDir, entry.package);
    if (!path) throw PackageError("无法找到指定的包: " + entry.package);
    // The package is loaded before either branch, since loading is what registers a snap-in.
    host.LoadPackage(*path);
    if (!entry.snapIn.empty())
        snapIns.Open(entry.snapIn, context);
    else
        host.OpenForm(entry, *path, context);
}

}  // namespace qor::platform
