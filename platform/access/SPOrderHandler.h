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

    // Order handling (module "2"). Orders of source "2" (call centre) or
    // "3" (web): "CanViewOrders2", "CanViewOrders3".
    bool CanViewOrders(int orderFrom) const { return Granted("CanViewOrders" + std::to_string(orderFrom)); }
    bool CanEditOtherUserOrdersInfo() const { return Granted("CanEditOtherUserOrdersInfo"); }
    // The groups whose orders a detailed search reaches: above 0 every group
    // ("CanSeachOtherGroupOrders"), below 0 the groups of the login sub-owner
    // ("CanSeachSubOwnerGroupOrders"), 0 the login group only.
    int CanSeachOtherGroupOrders() const;
    bool MustHaveNameInSearch() const { return Granted("MustHaveNameInSearch"); }
    bool MustHavePhoneOrCellPhoneInSearch() const { return Granted("MustHavePhoneOrCellPhoneInSearch"); }
    bool MustHaveIDNumberInSearch() const { return Granted("MustHaveIDNumberInSearch"); }
    // Customer columns of the export: 1 name, 2 cellphone, 3 certificate number, 4 telephone.
    bool CanCustomerToExcel(int field) const { return Granted("CanCustomerToExcel" + std::to_string(field)); }
    bool CanToExcel() const { return Granted("CanToExcel"); }

private:
    std::string moduleCode_;
    std::map<std::string, bool> granted_;
};

}  // namespace qor::platform
