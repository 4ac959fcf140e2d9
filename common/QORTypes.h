#pragma once
// Plain records carried between the system's XML documents and the trees
// that show them.

#include <string>
#include <vector>

namespace qor {

// What one node of a persisted tree holds.
struct TreeNodeData {
    std::string NodeKind;
    std::string NodeLevel;
    std::string NodeText;
    std::string NodeExtraData;

    friend bool operator==(const TreeNodeData&, const TreeNodeData&) = default;
};

struct SectionData {
    std::string Code;
    std::string Name;
    std::string ShowText;
    std::string Description;

    friend bool operator==(const SectionData&, const SectionData&) = default;
};

// A section group owns its sections.
struct SectionGroupData {
    std::string Code;
    std::string Name;
    std::vector<SectionData> Sections;

    friend bool operator==(const SectionGroupData&, const SectionGroupData&) = default;
};

// One database connection entry. Password is a secret: never logged or shown.
struct DBXCfgData {
    std::string NodeCode;
    std::string DBFilePath;
    std::string UserName;
    std::string Password;
};

}  // namespace qor
