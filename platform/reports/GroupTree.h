#pragma once
// The sale-point tree's shape without Qt: groups under the group that owns
// them, the venue group (owning itself) at the top; the head centre and the
// branch centres carry their captions after the name.

#include <string>
#include <vector>

#include "DataPacket.h"

namespace qor::reports {

struct TGroupNode {
    std::string code, name, caption;
    std::vector<TGroupNode> children;
};

struct TGroupTreeOptions {
    std::string headCaption = "(总中心)";
    std::string branchCaption = "(分中心)";
    bool showHead = true;      // the venue group as a node of its own
    bool showBranches = true;  // the ticket centres as nodes of their own
};

// From rows with GroupCode, CName, GroupType ("A" head, "C" branch, "S" sale
// point) and OwnerCode. A group whose owner is hidden or unknown hangs on the
// nearest shown owner, or at the top.
std::vector<TGroupNode> BuildGroupTree(const platform::DataPacket& groups, const TGroupTreeOptions& options);

}  // namespace qor::reports
