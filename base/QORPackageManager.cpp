/*
 * Loads shared libraries by name through dlopen and keeps them in a list, with each entry owning
 * its handle. ResolvePackagePath picks the file and TQORPackage::SetLoaded opens or closes it. The
 * manager adds an entry only after a load succeeds, and removing an entry destroys it, which
 * closes the library.
 */
#include "QORPackageManager.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>

#include "ProgramDir.h"
#include "QORError.h"
#include "StringUtils.h"

namespace qor {

std::string ResolvePackagePath(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const std::string dir = ProgramDir();
    // Example: "report" becomes <dir>/libreport.so when that file exists, else <dir>/report;
    // "report.so" skips the lookup and becomes <dir>/report.so.
    if (name.find('.') == std::string::npos) {
        std::string platformName = dir + "/lib" + name + ".so";
        std::error_code ec;
        if (std::filesystem::is_regular_file(platformName, ec)) return platformName;
    }
    return dir + "/" + name;
}

TQORPackage::~TQORPackage() {
    if (handle_) dlclose(handle_);
}

void TQORPackage::SetLoaded(bool value) {
    if (value == Loaded()) return;
    if (!value) {
        void* handle = handle_;
        // The handle is cleared before dlclose, so Loaded() already answers false while the
        // library's finalisation runs.
        handle_ = nullptr;
        dlclose(handle);
        return;
    }
    // A path always holds a slash here, so the loader never searches the
    // working directory or the library path.
    void* handle = dlopen(ResolvePackagePath(name_).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        throw PackageError("无法装载指定的包: " + name_, why ? why : "");
    }
    handle_ = handle;
}

TQORPackageManager::~TQORPackageManager() { UnLoadAllPackages(); }

namespace {

// A template so one search serves both the const FindPackage and the mutating UnloadPackage; names
// match case-insensitively through SameText.
template <typename List>
auto FindByName(List& packages, const std::string& name) {
    return std::find_if(packages.begin(), packages.end(), [&](const auto& p) { return SameText(p->Name(), name); });
}

}  // namespace

const TQORPackage* TQORPackageManager::FindPackage(const std::string& name) const {
    auto it = FindByName(packages_, name);
    return it == packages_.end() ? nullptr : it->get();
}

bool TQORPackageManager::LoadPackage(const std::string& name) {
    if (FindPackage(name)) return true;
    auto package = std::make_unique<TQORPackage>(name);
    package->SetLoaded(true);
    packages_.push_back(std::move(package));
    return true;
}

void TQORPackageManager::UnloadPackage(const std::string& name) {
    auto it = FindByName(packages_, name);
    if (it == packages_.end()) throw PackageError("无法找到指定的包: " + name);
    // Take the entry out first, so the list is consistent if the package's
    // finalisation reaches back into the manager.
    std::unique_ptr<TQORPackage> package = std::move(*it);
    // The package is destroyed, and its library closed, when this local goes out of scope.
    packages_.erase(it);
}

void TQORPackageManager::UnLoadAllPackages() {
    while (!packages_.empty()) {
        // Taking the front each time makes unloading follow load order; each library closes at the
        // end of its pass.
        std::unique_ptr<TQORPackage> package = std::move(packages_.front());
        packages_.erase(packages_.begin());
    }
}

}  // namespace qor
