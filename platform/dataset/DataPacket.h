#pragma once
// A data packet: what travels between the server and a client dataset.
// Fields with their types, rows of values, nested packets in dataset fields,
// and for a delta the kind of change of each row with its original values.

#include <string>
#include <vector>

#include "Variant.h"

namespace qor::platform {

enum class FieldType { String, Integer, SmallInt, Float, Currency, Boolean, DateTime, Memo, DataSet };

struct FieldDef {
    std::string name;
    FieldType type = FieldType::String;
    int size = 0;            // strings: the declared length; 0 for other types
    bool required = false;
    std::vector<FieldDef> children;  // the fields of a nested dataset field

    friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

enum class RowKind {
    Unchanged,  // a row as read
    Inserted,   // appended or inserted since the last merge
    Modified,   // changed since the last merge; `original` holds the values before
    Deleted,    // deleted since the last merge; `values` holds the row as it was
};

struct PacketRow {
    RowKind kind = RowKind::Unchanged;
    std::vector<Variant> values;    // one per field, in field order; a DataSet field holds a packet
    std::vector<Variant> original;  // Modified rows only

    friend bool operator==(const PacketRow&, const PacketRow&) = default;
};

struct DataPacket {
    std::vector<FieldDef> fields;
    std::vector<PacketRow> rows;

    // Index of a field by name without regard to ASCII case, or -1.
    int FieldIndex(const std::string& name) const;
    bool Empty() const { return rows.empty(); }

    friend bool operator==(const DataPacket&, const DataPacket&) = default;
};

// Case-insensitive (ASCII) name comparison used for every field lookup.
bool SameName(const std::string& a, const std::string& b);

}  // namespace qor::platform
