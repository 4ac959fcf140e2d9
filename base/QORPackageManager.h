#pragma once
// Runtime packages (shared libraries) loaded and unloaded by name.

#include <memory>
#include <string>
#include <vector>

namespace qor {

// The file a package name stands for. A name with a slash is used as given.
// A bare name is looked up in the program's folder only: "lib" + name + ".so"
// when the name has no extension and that file exists, else the name itself.
std::string ResolvePackagePath(const std::string& name);

class TQORPackage {
public:
    explicit TQORPackage(std::string name) : name_(std::move(name)) {}
    ~TQORPackage();
    TQORPackage(const TQORPackage&) = delete;
    TQORPackage& operator=(const TQORPackage&) = delete;

    const std::string& Name() const { return name_; }
    bool Loaded() const { return handle_ != nullptr; }
    // true loads the package (its initialisations run), false unloads it;
    // setting the current value does nothing. A failed load raises
    // PackageError "无法装载指定的包: " + name and leaves it unloaded.
    void SetLoaded(bool value);
    // The module handle of the loaded package (for dlsym), or nullptr.
    void* Handle() const { return handle_; }

private:
    std::string name_;
    void* handle_ = nullptr;
};

class TQORPackageManager {
public:
    TQORPackageManager() = default;
    // Unloads every package in list order.
    ~TQORPackageManager();
    TQORPackageManager(const TQORPackageManager&) = delete;
    TQORPackageManager& operator=(const TQORPackageManager&) = delete;

    // Loads a package at most once per manager (names compare without regard
    // to case); answers true. A failure leaves the list unchanged.
    bool LoadPackage(const std::string& name);
    // Raises PackageError "无法找到指定的包: " + name when it is not in the list.
    void UnloadPackage(const std::string& name);
    // In the order the packages were loaded.
    void UnLoadAllPackages();

    int Count() const { return static_cast<int>(packages_.size()); }
    const TQORPackage& Package(int index) const { return *packages_.at(static_cast<std::size_t>(index)); }
    // The package of that name, or nullptr.
    const TQORPackage* FindPackage(const std::string& name) const;

private:
    std::vector<std::unique_ptr<TQORPackage>> packages_;
};

}  // namespace qor
