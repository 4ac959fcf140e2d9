#pragma once
// Shaping the packets of the server's own reads: running a fixed statement
// into a packet, nesting detail rows into their master rows, and the field
// definitions a column's declared type cannot give.

#include <string>
#include <vector>

#include "DataPacket.h"
#include "Sqlite.h"

namespace qor::platform {

// Runs one of the server's fixed statements (prepared once) with `params`
// bound to its placeholders in order; ServerError for a value that does not
// fit its column's type. `spareCells` leaves room in each row for fields
// added afterwards (NestDetail), so that adding them copies nothing.
DataPacket QueryPacket(SqliteDatabase& db, const std::string& sql, const std::vector<Variant>& params,
                       std::size_t spareCells = 0);

// Gives every master row a nested dataset field `name` holding the detail
// rows whose `keys` equal the master row's (an empty packet where none do).
// `drop` names detail columns left out of the nested rows; `position` is the
// index of the new field among the master's fields (-1: the end).
void NestDetail(DataPacket& master, const std::vector<std::string>& keys, const std::string& name,
                const DataPacket& detail, const std::vector<std::string>& drop = {}, int position = -1);
// The same, moving the detail's values into the nested rows instead of copying them.
void NestDetail(DataPacket& master, const std::vector<std::string>& keys, const std::string& name,
                DataPacket&& detail, const std::vector<std::string>& drop = {}, int position = -1);

// Sets the definition of an existing field, for expression columns whose type
// comes from their values (and so is lost on an empty result).
void DefineField(DataPacket& packet, const std::string& name, FieldType type, int size = 0, bool required = false);
// Marks existing fields required.
void RequireFields(DataPacket& packet, const std::vector<std::string>& names);
// Appends a text field of `size` holding `value` in every row.
void AppendTextField(DataPacket& packet, const std::string& name, int size, const std::string& value);

}  // namespace qor::platform
