/*
 * A process-wide, mutex-guarded map links each upper-cased snap-in name to its registered spelling
 * and factory, and the free functions register, remove, test, create and list entries in that map.
 * TClientSnapInHost keeps its own list of opened snap-ins. Open looks there first, creates through
 * CreateClientSnapIn only on a miss, and appends the new object. ShutdownAll pops from the back,
 * so snap-ins shut down in reverse opening order, and the destructor calls it.
 */
#include "ClientSnapIn.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "StringUtils.h"

namespace qor::platform {

namespace {

struct Registry {
    std::mutex mutex;
    // The value keeps the name as it was spelled at registration, for listing. Assigning through
    // operator[] means a later registration replaces both the spelling and the factory.
    std::map<std::string, std::pair<std::string, ClientSnapInFactory>> entries;  // key: upper-case name
};

// One registry per process: plug-ins loaded later register into this library's copy.
Registry& TheRegistry() {
    // A function-local static is built on first use, and C++ makes that first initialization
    // thread-safe.
    static Registry r;
    return r;
}

}  // namespace

void RegisterClientSnapIn(const std::string& name, ClientSnapInFactory factory) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.entries[UpperCase(name)] = {name, std::move(factory)};
}

void UnRegisterClientSnapIn(const std::string& name) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.entries.erase(UpperCase(name));
}

bool IsClientSnapInRegistered(const std::string& name) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.entries.count(UpperCase(name)) != 0;
}

std::unique_ptr<IClientSnapIn> CreateClientSnapIn(const std::string& name) {
    ClientSnapInFactory factory;
    {
        auto& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.entries.find(UpperCase(name));
        if (it == r.entries.end()) return nullptr;
        // The factory is copied out so the lock can be released before it runs.
        factory = it->second.second;
    }
    // Outside the lock: a snap-in's constructor may look at the registry.
    return factory ? factory() : nullptr;
}

std::vector<std::string> RegisteredClientSnapIns() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    // Names come out ordered by their upper-cased keys, spelled as last registered.
    for (const auto& [key, entry] : r.entries) names.push_back(entry.first);
    return names;
}

TClientSnapInHost::~TClientSnapInHost() { ShutdownAll(); }

IClientSnapIn* TClientSnapInHost::Find(const std::string& name) const {
    const std::string key = UpperCase(name);
    // The search is linear and compares upper-cased keys, so any casing of a name finds the same
    // object.
    auto it = std::find_if(opened_.begin(), opened_.end(), [&](const Opened& o) { return o.key == key; });
    return it == opened_.end() ? nullptr : it->snapIn.get();
}

IClientSnapIn& TClientSnapInHost::Open(const std::string& name, const std::string& context) {
    IClientSnapIn* snapIn = Find(name);
    if (!snapIn) {
        auto created = CreateClientSnapIn(name);
        if (!created) throw SnapInError("找不到客户端插件: " + name);
        snapIn = created.get();
        // The object joins the list before SetContext and Execute run, so if either throws, it
        // stays opened and still gets Shutdown later.
        opened_.push_back({UpperCase(name), std::move(created)});
    }
    snapIn->SetContext(context);
    snapIn->Execute();
    return *snapIn;
}

std::vector<std::string> TClientSnapInHost::ShutdownAll() {
    std::vector<std::string> failures;
    // Later snap-ins may use what earlier ones opened: undo in reverse order.
    while (!opened_.empty()) {
        // The entry is moved out and popped before Shutdown, so it leaves the list and is freed
        // when the iteration ends, even if Shutdown throws. Only failures derived from
        // std::exception are collected.
        Opened last = std::move(opened_.back());
        opened_.pop_back();
        try {
            last.snapIn->Shutdown();
        } catch (const std::exception& e) {
            failures.push_back(e.what());
        }
    }
    return failures;
}

}  // namespace qor::platform
