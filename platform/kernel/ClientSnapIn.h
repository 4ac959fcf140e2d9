#pragma once
// The client snap-in contract: screens that open through a plug-in register a
// snap-in class by name; the kernel creates it by that name, hands it the
// operator context text and asks it to execute.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor::platform {

// Called in this order: SetContext (the 17-line context text), Execute (create
// the screen once and show it), and Shutdown when the kernel ends. The kernel
// owns the object; it is destroyed after Shutdown, before its package unloads.
class IClientSnapIn {
public:
    static constexpr const char* IID = "{418EDDC2-735C-4B21-8664-B83909078364}";

    virtual ~IClientSnapIn() = default;
    virtual void SetContext(const std::string& context) = 0;
    virtual void Execute() = 0;
    virtual void Shutdown() = 0;
};

// Stands for the class reference: creates a new snap-in object.
using ClientSnapInFactory = std::function<std::unique_ptr<IClientSnapIn>()>;

// Names compare without regard to case. Registering a name again replaces the
// earlier class, as a package loaded later takes the name over.
void RegisterClientSnapIn(const std::string& name, ClientSnapInFactory factory);
void UnRegisterClientSnapIn(const std::string& name);
bool IsClientSnapInRegistered(const std::string& name);
// A new object of the class registered under that name, or nullptr.
std::unique_ptr<IClientSnapIn> CreateClientSnapIn(const std::string& name);
std::vector<std::string> RegisteredClientSnapIns();

template <class T>
void RegisterClientSnapIn(const std::string& name) {
    RegisterClientSnapIn(name, [] { return std::unique_ptr<IClientSnapIn>(std::make_unique<T>()); });
}

// A snap-in name nobody registered, or a snap-in that failed.
class SnapInError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The snap-ins the kernel has opened, one object per name, kept until Shutdown.
class TClientSnapInHost {
public:
    TClientSnapInHost() = default;
    ~TClientSnapInHost();  // runs ShutdownAll
    TClientSnapInHost(const TClientSnapInHost&) = delete;
    TClientSnapInHost& operator=(const TClientSnapInHost&) = delete;

    // Creates the snap-in on first use, then SetContext and Execute, every time.
    // Raises SnapInError "找不到客户端插件: " + name when none is registered;
    // errors of the snap-in itself pass to the caller.
    IClientSnapIn& Open(const std::string& name, const std::string& context);
    // The object opened under that name, or nullptr.
    IClientSnapIn* Find(const std::string& name) const;
    // Shutdown of every snap-in, the latest opened first, then frees them. A
    // snap-in that fails does not keep the others from shutting down; the
    // messages of the failures are the answer.
    std::vector<std::string> ShutdownAll();
    std::size_t Count() const { return opened_.size(); }

private:
    struct Opened {
        std::string key;
        std::unique_ptr<IClientSnapIn> snapIn;
    };
    std::vector<Opened> opened_;
};

}  // namespace qor::platform
