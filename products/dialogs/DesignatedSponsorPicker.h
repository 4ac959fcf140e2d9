#pragma once
// The choice of a performance's designated sponsor groups (指定主办方设置):
// the groups not chosen yet on the left, filtered by name, the chosen ones on
// the right. Choices go into the product module's sponsor table, which the
// property form stores or cancels later.

#include <functional>
#include <string>
#include <vector>

#include "ClientDataSet.h"

namespace qor {

// A group of either list: code first, name third.
struct TGroupData {
    std::string GroupCode;
    std::string Reserved;
    std::string GroupName;
};

struct TGroupNode {
    TGroupData Data;
    bool Checked = false;
};

// Keeps a group whose name contains the trimmed filter text; an empty filter keeps all.
bool GroupNameMatches(const std::string& groupName, const std::string& filterText);

class TDesignatedSponsorPicker {
public:
    // `sponsors`: the module's table (NODECODE, PRODUCTCODE, GROUPCODE, CNAME);
    // `groups`: the module's group table (GROUPCODE, CNAME, ENAME), copied when shown.
    // `nodeCode` and `productCode` answer the wrapper's current values.
    TDesignatedSponsorPicker(platform::TClientDataSet& sponsors, const platform::TClientDataSet& groups,
                             std::function<std::string()> nodeCode, std::function<std::string()> productCode);

    // Showing: the groups copied, both lists built.
    void FormShow();

    std::vector<TGroupNode>& Available() { return left_; }
    std::vector<TGroupNode>& Chosen() { return right_; }

    // "过滤" with the edit's text.
    void Filter(const std::string& text);
    // ">>": the checked groups of the left list into the sponsor table, then
    // "过滤" with the edit's text.
    void AddChecked(const std::string& filterText);
    // "<<": the checked groups of the right list out of it.
    void RemoveChecked();
    bool HasSelected(const TGroupData& group) const;

    void IniVTGroup();
    void IniVTGroupSelected();

private:
    void AddSelectedGroup(const TGroupData& group);

    platform::TClientDataSet& sponsors_;
    const platform::TClientDataSet& groups_;
    platform::TClientDataSet cdsGroup_{"cdsGroup"};
    std::function<std::string()> nodeCode_, productCode_;
    std::string filter_;
    std::vector<TGroupNode> left_, right_;
};

}  // namespace qor
