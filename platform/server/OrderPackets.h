#pragma once
// The fixed layouts of the order operations' packets (the sale dialog's order
// with its nested rows, the ticket row), shaping query results into them, and
// reading values and money out of the packets a client sends back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DataPacket.h"
#include "Sqlite.h"

namespace qor::platform {

// The order row: head fields with the nested qryAccount, qryDiscount,
// qryOrderClientInfo and SQLForeBookClient in their places.
const std::vector<FieldDef>& OrderLayout();
// The order layout with the cart code last (BATCHCODE).
const std::vector<FieldDef>& CartOrderLayout();
const std::vector<FieldDef>& OrderAccountLayout();
const std::vector<FieldDef>& OrderDiscountLayout();
const std::vector<FieldDef>& OrderClientInfoLayout();
const std::vector<FieldDef>& OrderCustomerLayout();
// The issued ticket's stored fields.
const std::vector<FieldDef>& TicketLayout();

// A packet in `layout` with no row.
DataPacket EmptyPacket(const std::vector<FieldDef>& layout);
// Runs one of the server's fixed statements whose columns are, in order, the
// fields of `layout` other than the nested ones; each value converted to its
// field's type (null where it cannot be), each nested field an empty packet of
// its children's layout.
DataPacket QueryLayout(SqliteDatabase& db, const std::string& sql, const std::vector<Variant>& params,
                       const std::vector<FieldDef>& layout);
// The one row QueryLayout would read where the columns hold `columns`, in the same order.
DataPacket LayoutRow(const std::vector<FieldDef>& layout, const std::vector<Variant>& columns);

// Reading a client's packet. Deleted rows do not count; a missing field reads
// as null.
std::vector<const PacketRow*> LiveRows(const DataPacket& packet);
const Variant& ValueOf(const DataPacket& packet, const PacketRow& row, const std::string& field);
// Text of a string or number; empty for null.
std::string TextOf(const DataPacket& packet, const PacketRow& row, const std::string& field);
// A whole number from an integer, a whole float or decimal text; nothing otherwise.
std::optional<std::int64_t> WholeOf(const Variant& value);
// The largest amount the server takes, in either sign.
inline constexpr double kMaxMoney = 1.0e10;
// The one check of every money value that enters the server: a finite number
// of at most kMaxMoney, as whole hundredths (ties away from zero). Nothing
// for anything else, which the caller refuses with its packet's code.
std::optional<std::int64_t> CentsOf(const Variant& value);
double MoneyOfCents(std::int64_t cents);
// The nested packet of a dataset field; an empty one when there is none.
DataPacket NestedOf(const DataPacket& packet, const PacketRow& row, const std::string& field);

}  // namespace qor::platform
