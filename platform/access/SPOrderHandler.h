#pragma once
// The operator's privileges of one client module, read from the server's
// QOR_SYS_PRIVILEGE. An entry for the user outranks one for the user's group,
// which outranks one for the user level; a privilege without any entry is
// withheld.

#include <map>
#include <string>

namespace qor::platform {

class TSPOrderHandler {
public:
    TSPOrderHandler() = default;

    // Loads the privileges of `moduleCode` ("2" the seat sale, "3" the cart)
    // for the operator of the context text; replaces what was loaded before.
    // Server errors pass to the caller and leave nothing granted.
    void InitialGetPrivileges(const std::string& contextText, const std::string& moduleCode);

    const std::string& ModuleCode() const { return moduleCode_; }
    // Whether the loaded privileges grant `name` (case-sensitive).
    bool Granted(const std::string& name) const;

    bool CanSelectMember() const { return Granted("CanSelectMember"); }
    bool CanTempInfo() const { return Granted("CanTempInfo"); }

private:
    std::string moduleCode_;
    std::map<std::string, bool> granted_;
};

}  // namespace qor::platform
