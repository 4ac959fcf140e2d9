/*
 * Builds a nested tree of groups from a data packet. Every row's four fields are read as text and
 * indexed by code, so a repeated code points at its last row. `shown` decides by type and the
 * options; parentOf walks the owner chain up to the nearest shown group; childrenOf recurses from
 * "" and gathers, in row order, each shown row whose nearest shown owner is the given parent.
 */
#include "GroupTree.h"

#include <functional>
#include <map>
#include <set>

#include "ValueConvert.h"

namespace qor::reports {

namespace {
struct Row {
    std::string code, name, type, owner;
};
}  // namespace

std::vector<TGroupNode> BuildGroupTree(const platform::DataPacket& groups, const TGroupTreeOptions& options) {
    const int iCode = groups.FieldIndex("GroupCode"), iName = groups.FieldIndex("CName"),
              iType = groups.FieldIndex("GroupType"), iOwner = groups.FieldIndex("OwnerCode");
    std::vector<Row> rows;
    std::map<std::string, std::size_t> byCode;
    for (const auto& r : groups.rows) {
        Row row{platform::VariantToText(r.values[iCode]), platform::VariantToText(r.values[iName]),
                platform::VariantToText(r.values[iType]), platform::VariantToText(r.values[iOwner])};
        byCode[row.code] = rows.size();
        rows.push_back(row);
    }
    auto shown = [&](const Row& r) {
        if (r.type == "A") return options.showHead;
        if (r.type == "C") return options.showBranches;
        return true;
    };
    // The nearest shown owner, or "" for the top.
    auto parentOf = [&](const Row& r) {
        // The row's own code starts the seen set, so a group owning itself, or a loop of owners,
        // ends the walk at "" and the group goes to the top.
        std::set<std::string> seen{r.code};
        std::string owner = r.owner;
        while (!owner.empty() && !seen.count(owner)) {
            seen.insert(owner);
            auto it = byCode.find(owner);
            // An owner code with no row puts the group at the top.
            if (it == byCode.end()) return std::string();
            if (shown(rows[it->second])) return owner;
            owner = rows[it->second].owner;
        }
        return std::string();
    };
    // Each call scans all rows, so siblings keep the packet's row order.
    std::function<std::vector<TGroupNode>(const std::string&)> childrenOf = [&](const std::string& parent) {
        std::vector<TGroupNode> out;
        for (const Row& r : rows) {
            if (!shown(r) || parentOf(r) != parent) continue;
            TGroupNode node{r.code, r.name, r.name, {}};
            if (r.type == "A") node.caption += options.headCaption;
            if (r.type == "C") node.caption += options.branchCaption;
            node.children = childrenOf(r.code);
            out.push_back(std::move(node));
        }
        return out;
    };
    return childrenOf("");
}

}  // namespace qor::reports
