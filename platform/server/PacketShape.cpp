/*
 * Builds packets from the server's fixed SQLite statements and reshapes them afterwards.
 * QueryPacket runs a cached statement into a packet, with StatementReset guarding the statement
 * for the call. NestDetail then hangs each master row's matching detail rows under a new dataset
 * field at a chosen position. The field helpers adjust definitions in place. Every lookup by field
 * name goes through IndexOf, so an unknown name raises ServerError before any index is used.
 */
#include "PacketShape.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "ServerConnection.h"
#include "SqlPipe.h"

namespace qor::platform {

namespace {

// FieldIndex answers a negative index for an unknown name; turning that into ServerError lets
// callers index `fields` and row values directly.
int IndexOf(const DataPacket& packet, const std::string& name) {
    const int index = packet.FieldIndex(name);
    if (index < 0) throw ServerError("the packet has no field " + name);
    return index;
}

// Key values as one text; codes and numbers never hold the separator.
std::string KeyText(const PacketRow& row, const std::vector<int>& columns) {
    // Each value is followed by the separator, so keys ("1","23") and ("12","3") give different
    // texts; a null adds nothing but the separator.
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
    // Copies the detail once and hands the copy to the moving overload.
    NestDetail(master, keys, name, DataPacket(detail), drop, position);
}

void NestDetail(DataPacket& master, const std::vector<std::string>& keys, const std::string& name,
                DataPacket&& detail, const std::vector<std::string>& drop, int position) {
    std::vector<int> masterKeys, detailKeys;
    for (const std::string& key : keys) {
        masterKeys.push_back(IndexOf(master, key));
        detailKeys.push_back(IndexOf(detail, key));
    }
    std::vector<std::size_t> dropped;  // detail columns left out, last first
    FieldDef field{name, FieldType::DataSet, 0, false, {}};
    for (std::size_t f = 0; f < detail.fields.size(); ++f) {
        bool leftOut = false;
        for (const std::string& d : drop) leftOut = leftOut || SameName(d, detail.fields[f].name);
        // Inserting at the front orders `dropped` from highest index down, so erasing those cells
        // from a row later never shifts an index still to be erased.
        if (leftOut)
            dropped.insert(dropped.begin(), f);
        else
            field.children.push_back(detail.fields[f]);
    }

    // A negative or too large position appends: with 5 fields, position 7 gives at = 5.
    const std::size_t at = position < 0 || static_cast<std::size_t>(position) > master.fields.size()
                               ? master.fields.size()
                               : static_cast<std::size_t>(position);
    master.fields.insert(master.fields.begin() + static_cast<std::ptrdiff_t>(at), field);
    std::vector<std::shared_ptr<DataPacket>> children;
    children.reserve(master.rows.size());
    std::unordered_map<std::string, std::vector<DataPacket*>> byKey;
    byKey.reserve(master.rows.size());
    // One child packet per master row, in row order; masters sharing a key all register under it,
    // so each of them receives the detail rows.
    for (PacketRow& row : master.rows) {
        auto& child = children.emplace_back(std::make_shared<DataPacket>());
        child->fields = field.children;
        byKey[KeyText(row, masterKeys)].push_back(child.get());
    }

    // The detail rows move into their master rows' packets; a run of rows of
    // one key (the detail mostly comes sorted by it) looks its masters up once.
    const std::vector<DataPacket*>* owners = nullptr;
    std::vector<Variant> runKey;
    for (PacketRow& row : detail.rows) {
        // An empty runKey forces a lookup on the first detail row; later rows compare Variants
        // directly and look up only when the key changes.
        bool sameKey = !runKey.empty();
        for (std::size_t k = 0; sameKey && k < detailKeys.size(); ++k)
            sameKey = row.values[static_cast<std::size_t>(detailKeys[k])] == runKey[k];
        if (!sameKey) {
            runKey.clear();
            for (int c : detailKeys) runKey.push_back(row.values[static_cast<std::size_t>(c)]);
            const auto found = byKey.find(KeyText(row, detailKeys));
            owners = found == byKey.end() ? nullptr : &found->second;
        }
        // Detail rows whose key matches no master row are left out.
        if (!owners) continue;
        PacketRow nested;
        if (dropped.empty()) {
            nested.values = std::move(row.values);
        } else {
            for (std::size_t f : dropped) row.values.erase(row.values.begin() + static_cast<std::ptrdiff_t>(f));
            nested.values = std::move(row.values);
        }
        // Every owner but the last gets a copy, and the last takes the moved row, so a key with
        // one master copies nothing.
        for (std::size_t o = 0; o + 1 < owners->size(); ++o) (*owners)[o]->rows.push_back(nested);
        owners->back()->rows.push_back(std::move(nested));
    }
    // Each child goes in at the same index as the field inserted above, keeping values aligned
    // with `fields`; spare cells reserved by QueryPacket spare this insert a reallocation.
    for (std::size_t r = 0; r < master.rows.size(); ++r)
        master.rows[r].values.insert(master.rows[r].values.begin() + static_cast<std::ptrdiff_t>(at),
                                     Variant(std::move(children[r])));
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

// The new field goes at the end of `fields` and its value at the end of each row, so both stay
// aligned; it is never marked required.
void AppendTextField(DataPacket& packet, const std::string& name, int size, const std::string& value) {
    packet.fields.push_back(FieldDef{name, FieldType::String, size, false, {}});
    for (PacketRow& row : packet.rows) row.values.emplace_back(value);
}

}  // namespace qor::platform
