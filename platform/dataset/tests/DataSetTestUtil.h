#pragma once
// Small builders shared by the dataset tests.

#include <string>
#include <vector>

#include "ClientDataSet.h"
#include "ValueConvert.h"

namespace qor::platform::testing {

inline FieldDef Def(const std::string& name, FieldType type, int size = 0, bool required = false,
                    std::vector<FieldDef> children = {}) {
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.required = required;
    d.children = std::move(children);
    return d;
}

inline PacketRow Row(std::vector<Variant> values) {
    PacketRow r;
    r.values = std::move(values);
    return r;
}

// One column of the current view as text, in view order (the cursor stays).
inline std::vector<std::string> Column(TClientDataSet& ds, const std::string& field) {
    std::vector<std::string> out;
    for (int i = 1; i <= ds.RecordCount(); ++i)
        out.push_back(VariantToText(ds.ValueAt(i, ds.FieldByName(field))));
    return out;
}

}  // namespace qor::platform::testing
