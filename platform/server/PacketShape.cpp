#include "PacketShape.h"

#include <memory>
#include <unordered_map>

#include "ServerConnection.h"
#include "SqlPipe.h"

namespace qor::platform {

namespace {

int IndexOf(const DataPacket& packet, const std::string& name) {
    const int index = packet.FieldIndex(name);
    if (index < 0) throw ServerError("the packet has no field " + name);
    return index;
}

// Key values as one text; codes and numbers never hold the separator.
std::string KeyText(const PacketRow& row, const std::vector<int>& columns) {
    std::string key;
    for (int c : columns) {
        const Variant& v = row.values[static_cast<std::size_t>(c)];
        if (v.IsString()) key += v.GetString();
        else if (v.IsInt()) key += std::to_string(v.GetInt());
        else if (!v.IsNull()) key += std::to_string(v.AsNumber());
        key += '\x1f';
    }
    return key;
}

}  // namespace

DataPacket QueryPacket(SqliteDatabase& db, const std::string& sql, const std::vector<Variant>& params,
                       std::size_t spareCells) {
    SqliteStatement& stmt = db.Cached(sql);
    StatementReset reset{stmt};
    stmt.BindAll(params);
    return ReadPacket(stmt, SIZE_MAX, spareCells);
}

void NestDetail(DataPacket& master, const std::vector<std::string>& keys, const std::string& name,
                const DataPacket& detail, const std::vector<std::string>& drop, int position) {
    std::vector<int> masterKeys, detailKeys;
    for (const std::string& key : keys) {
        masterKeys.push_back(IndexOf(master, key));
        detailKeys.push_back(IndexOf(detail, key));
    }
    std::vector<std::size_t> kept;
    FieldDef field{name, FieldType::DataSet, 0, false, {}};
    for (std::size_t f = 0; f < detail.fields.size(); ++f) {
        bool dropped = false;
        for (const std::string& d : drop) dropped = dropped || SameName(d, detail.fields[f].name);
        if (dropped) continue;
        kept.push_back(f);
        field.children.push_back(detail.fields[f]);
    }

    std::unordered_map<std::string, std::vector<const PacketRow*>> groups;
    for (const PacketRow& row : detail.rows) groups[KeyText(row, detailKeys)].push_back(&row);

    const std::size_t at = position < 0 || static_cast<std::size_t>(position) > master.fields.size()
                               ? master.fields.size()
                               : static_cast<std::size_t>(position);
    master.fields.insert(master.fields.begin() + static_cast<std::ptrdiff_t>(at), field);
    for (PacketRow& row : master.rows) {
        auto child = std::make_shared<DataPacket>();
        child->fields = field.children;
        const auto found = groups.empty() ? groups.end() : groups.find(KeyText(row, masterKeys));
        if (found != groups.end()) {
            child->rows.reserve(found->second.size());
            for (const PacketRow* source : found->second) {
                PacketRow& copy = child->rows.emplace_back();
                copy.values.reserve(kept.size());
                for (std::size_t f : kept) copy.values.push_back(source->values[f]);
            }
        }
        row.values.insert(row.values.begin() + static_cast<std::ptrdiff_t>(at), Variant(std::move(child)));
    }
}

void DefineField(DataPacket& packet, const std::string& name, FieldType type, int size, bool required) {
    FieldDef& field = packet.fields[static_cast<std::size_t>(IndexOf(packet, name))];
    field.type = type;
    field.size = size;
    field.required = required;
}

void RequireFields(DataPacket& packet, const std::vector<std::string>& names) {
    for (const std::string& name : names) packet.fields[static_cast<std::size_t>(IndexOf(packet, name))].required = true;
}

void AppendTextField(DataPacket& packet, const std::string& name, int size, const std::string& value) {
    packet.fields.push_back(FieldDef{name, FieldType::String, size, false, {}});
    for (PacketRow& row : packet.rows) row.values.emplace_back(value);
}

}  // namespace qor::platform
