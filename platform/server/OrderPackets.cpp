/*
 * Describes the order, account, discount, client, customer and ticket packet layouts, and moves
 * values between SQLite rows, loose variants and those layouts. Each layout is built once in a
 * function-local static and returned by reference. LayoutRow and QueryLayout fill rows in layout
 * order and skip nested fields, which start as empty packets of their children's layout. Every
 * value is converted to its field's type or left null. The remaining helpers read a packet back:
 * its live rows, a field by name, and that field as text, whole number, cents or nested packet.
 */
#include "OrderPackets.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <memory>

#include "ServerConnection.h"
#include "ServerText.h"

namespace qor::platform {

namespace {

// Only text fields carry a size; the other kinds pass 0, and only Nested fills in children.
FieldDef Text(const char* name, int size, bool required = false) { return {name, FieldType::String, size, required, {}}; }
FieldDef Int(const char* name, bool required = false) { return {name, FieldType::Integer, 0, required, {}}; }
FieldDef Small(const char* name, bool required = false) { return {name, FieldType::SmallInt, 0, required, {}}; }
FieldDef Money(const char* name, bool required = false) { return {name, FieldType::Float, 0, required, {}}; }
FieldDef Time(const char* name) { return {name, FieldType::DateTime, 0, false, {}}; }
FieldDef Nested(const char* name, const std::vector<FieldDef>& children) {
    return {name, FieldType::DataSet, 0, false, children};
}

// Strips only spaces, tabs, CR and LF from both ends; any other whitespace stays.
std::string Trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r' || text[b] == '\n')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n')) --e;
    return std::string(text.substr(b, e - b));
}

std::string NumberText(double value) {
    char buffer[32];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string();
}

// Numbers pass through and booleans become 1 or 0. Text must be one finite decimal after trimming:
// " 12.5 " gives 12.5, "1e3" gives 1000, and "12x", "" or "inf" give nothing.
std::optional<double> NumberOf(const Variant& value) {
    if (value.IsNumber()) return value.AsNumber();
    if (value.IsBool()) return value.GetBool() ? 1.0 : 0.0;
    if (!value.IsString()) return std::nullopt;
    const std::string text = Trim(value.GetString());
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A value in the form of a field of `type`; null when it cannot take that form.
Variant ConvertTo(const Variant& value, FieldType type) {
    // A null value stays null whatever the field type.
    if (value.IsNull()) return value;
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        if (value.IsString()) return value;
        // Integers and floats become their text and dates become server text. Booleans and
        // datasets become null.
        if (value.IsInt()) return Variant(std::to_string(value.GetInt()));
        if (value.IsFloat()) return Variant(NumberText(value.GetFloat()));
        if (value.IsDateTime()) return Variant(DateTimeToServerText(value.GetDateTime()));
        return Variant();
    case FieldType::Integer:
    case FieldType::SmallInt:
        // Only whole values fit: 3.0 or " 3 " gives 3, and 3.5 gives null.
        if (auto whole = WholeOf(value)) return Variant(*whole);
        return Variant();
    case FieldType::Float:
    case FieldType::Currency:
        if (auto number = NumberOf(value)) return Variant(*number);
        return Variant();
    case FieldType::Boolean:
        // No conversion from text or numbers; any non-boolean becomes null.
        return value.IsBool() ? value : Variant();
    case FieldType::DateTime:
        if (value.IsDateTime()) return value;
        // Date text is read in the server text form after trimming; text that does not parse
        // leaves null.
        if (value.IsString())
            if (auto dt = ServerTextToDateTime(Trim(value.GetString()))) return Variant(*dt);
        return Variant();
    case FieldType::DataSet:
        return value.IsDataSet() ? value : Variant();
    }
    return Variant();
}

}  // namespace

// Each layout function builds its vector once, on first call. The language makes that
// initialisation happen once even under threads, and the returned reference lasts for the
// program's life.
const std::vector<FieldDef>& OrderAccountLayout() {
    static const std::vector<FieldDef> layout{
        Text("NODECODE", 2),        Int("PKID"),
        Text("ORDERCODE", 10),      Text("PAYMODECODE", 1, true),
        Text("CREDITCARDSTYLECODE", 18), Money("RELACCEPTABLES", true),
        Text("CREDITCARDCODE", 22),
    };
    return layout;
}

const std::vector<FieldDef>& OrderDiscountLayout() {
    static const std::vector<FieldDef> layout{
        Text("NODECODE", 2, true), Text("ORDERCODE", 8, true), Text("PRICELEVEL", 1, true),
        Int("SEATAMOUNT"),         Small("DISCOUNT"),          Money("PRICE"),
        Money("TICKETPRICE"),      Money("TOTALPRICE"),        Text("PRINTORIGINAL", 1),
    };
    return layout;
}

const std::vector<FieldDef>& OrderClientInfoLayout() {
    static const std::vector<FieldDef> layout{
        Text("NAME", 20, true),        Small("IDENTTYPEID"),          Text("IDNUM", 20),
        Text("NODECODE", 2),           Int("PKID", true),             Text("CADDRESS", 100),
        Text("POST", 8),               Text("SEX", 1),                Text("TEL", 24),
        Text("CLIENTLEVEL", 1),        Text("PRODUCTCODE", 8, true),  Text("ORDERCODE", 10, true),
        Int("SEATCODE", true),         Text("USERREGTYPE", 1, true),
    };
    return layout;
}

const std::vector<FieldDef>& OrderCustomerLayout() {
    static const std::vector<FieldDef> layout{
        Text("NODECODE", 2),     Int("PKID"),            Text("ORDERCODE", 10),  Text("PRODUCTCODE", 10),
        Text("CNAME", 64),       Text("ENAME", 64),      Text("SEX", 1),         Text("CADDRESS", 128),
        Text("EADDRESS", 128),   Text("TEL", 24),        Text("CLIENTLEVEL", 1), Text("SALESORT", 2),
        Text("REMARK", 255),     Int("IDENTTYPEID"),     Text("IDENTCODE", 32),  Text("CELLPHONE", 24),
        Text("COMMENT", 255),    Text("EMAIL", 64),
    };
    return layout;
}

// The order of fields matters. LayoutRow and QueryLayout map values to the 43 non-nested fields of
// these 47 in order, so a field added here needs a matching column in every statement and value
// list that fills this layout.
const std::vector<FieldDef>& OrderLayout() {
    static const std::vector<FieldDef> layout{
        Text("NODECODE", 2),
        Text("ORDERCODE", 10),
        Text("DOMAINCODE", 1),
        Text("PRODUCTCODE", 10),
        Text("BARCODE", 26),
        Text("SECTIONCODE", 10),
        Text("PRINTTICKET", 1),
        Text("ORDERSTATUS", 1),
        Text("ORDERPASSWORD", 14),
        Text("LASTTICKETCODE", 8),
        Time("ENDTIME"),
        Money("RECEIVABLES"),
        Int("SEATCOUNT"),
        Text("SYSTEMBOOKING", 1),
        Text("CREATENODE", 2),
        Text("CREATEGROUP", 5),
        Text("CREATEUSER", 10),
        Time("CREATETIME"),
        Text("TERMINALCODE", 5),
        Text("DISCOUNTMENDER", 10),
        Time("DISCOUNTCHANGETIME"),
        Text("PAYEENODE", 2),
        Text("PAYEEGROUP", 5),
        Text("PAYEE", 10),
        Time("GATHERINGTIME"),
        Text("GATHERINGPLACE", 5),
        Text("ISGIFT", 1),
        Text("ISPRINTPRICE", 1),
        Nested("qryAccount", OrderAccountLayout()),
        Nested("qryDiscount", OrderDiscountLayout()),
        Text("SALECLASSCODE", 8),
        Text("ISSUITE", 1),
        Text("ISPLACERESERVE", 2),
        Nested("qryOrderClientInfo", OrderClientInfoLayout()),
        Text("OrderFrom", 1),
        Text("ClientType", 1),
        Int("MemberID"),
        Text("InvoiceHead", 64),
        Text("PayModeCode", 1),
        Text("FetchWay", 1),
        Text("MEMBERCLASSID", 16),
        Nested("SQLForeBookClient", OrderCustomerLayout()),
        Text("ISFeeMember", 5),
        Text("ISONECARD", 1),
        Text("MEMBERGROUP", 20),
        Text("MEMBERCARDNO", 32),
        // When a booking lapses.
        Time("FAILTIME"),
    };
    return layout;
}

// A copy of OrderLayout with BATCHCODE added last, so a cart order row has 44 non-nested values
// with the batch code at the end.
const std::vector<FieldDef>& CartOrderLayout() {
    static const std::vector<FieldDef> layout = [] {
        std::vector<FieldDef> fields = OrderLayout();
        fields.push_back(Text("BATCHCODE", 16));
        return fields;
    }();
    return layout;
}

const std::vector<FieldDef>& TicketLayout() {
    static const std::vector<FieldDef> layout{
        Text("BARCODE", 24),      Money("PARVALUE"),        Text("SECTIONNAME", 16),  Text("SECTIONENAME", 16),
        Text("SECTIONDES", 64),   Text("SECTIONEDES", 64),  Text("FLOORNAME", 16),    Text("FLOORENAME", 32),
        Text("ROWNAME", 16),      Text("SEATNAME", 16),     Text("SEATDESC", 64),     Time("HAPPENTIME"),
        Text("VIPMARK", 64),      Text("GIFTMARK", 16),     Text("DISCOUNTMARK", 16), Text("TICKETMARK", 64),
        Text("ORDERNO", 8),       Text("CLIENTNAME", 20),   Text("IDTYPENAME", 64),   Text("IDNUM", 20),
        Int("TICKETSERIAL"),      Text("SALETEL", 128),     Time("ORDERHANDLERTIME"), Time("PRINTTIME"),
        Text("ORDERCODE", 8),     Text("PRICEMARK", 16),    Text("MEMBERMARK", 16),
    };
    return layout;
}

// A packet with the layout's fields and no rows.
DataPacket EmptyPacket(const std::vector<FieldDef>& layout) {
    DataPacket packet;
    packet.fields = layout;
    return packet;
}

namespace {

// A row of the packet's layout, each nested field an empty packet of its children's layout.
PacketRow& AddLayoutRow(DataPacket& packet) {
    const std::vector<FieldDef>& layout = packet.fields;
    PacketRow& row = packet.rows.emplace_back();
    // Every value starts null except the nested fields filled below.
    row.values.resize(layout.size());
    for (std::size_t f = 0; f < layout.size(); ++f)
        if (layout[f].type == FieldType::DataSet)
            row.values[f] = Variant(std::make_shared<DataPacket>(EmptyPacket(layout[f].children)));
    return row;
}

}  // namespace

// Builds a one-row packet whose values go in order to the non-nested fields. OrderAccountLayout,
// for example, takes seven values, from NODECODE to CREDITCARDCODE. Too few or too many values
// throw ServerError.
DataPacket LayoutRow(const std::vector<FieldDef>& layout, const std::vector<Variant>& columns) {
    DataPacket packet = EmptyPacket(layout);
    PacketRow& row = AddLayoutRow(packet);
    std::size_t c = 0;
    for (std::size_t f = 0; f < layout.size(); ++f) {
        if (layout[f].type == FieldType::DataSet) continue;
        if (c >= columns.size()) throw ServerError("the values do not match the layout");
        // A null value leaves the field null, and a value that cannot take the field's type also
        // ends up null, without an error.
        if (!columns[c].IsNull()) row.values[f] = ConvertTo(columns[c], layout[f].type);
        ++c;
    }
    if (c != columns.size()) throw ServerError("the values do not match the layout");
    return packet;
}

DataPacket QueryLayout(SqliteDatabase& db, const std::string& sql, const std::vector<Variant>& params,
                       const std::vector<FieldDef>& layout) {
    SqliteStatement& stmt = db.Cached(sql);
    StatementReset reset{stmt};
    stmt.BindAll(params);
    std::vector<std::size_t> columnField;
    for (std::size_t f = 0; f < layout.size(); ++f)
        if (layout[f].type != FieldType::DataSet) columnField.push_back(f);
    // The column count is checked before any row is read: an OrderLayout query must select exactly
    // 43 columns.
    if (static_cast<std::size_t>(stmt.ColumnCount()) != columnField.size())
        throw ServerError("the statement's columns do not match the layout");

    DataPacket packet = EmptyPacket(layout);
    try {
        while (stmt.Step()) {
            PacketRow& row = AddLayoutRow(packet);
            for (std::size_t c = 0; c < columnField.size(); ++c) {
                const int col = static_cast<int>(c);
                const FieldType type = layout[columnField[c]].type;
                Variant& value = row.values[columnField[c]];
                std::string_view text;
                // Each value is converted by its SQLite storage class in that row, not by the
                // declared column type. An integer 7 goes into a Float field as 7.0 and into a
                // String field as "7".
                switch (stmt.ColumnStorageAndText(col, text)) {
                case SQLITE_NULL: break;
                case SQLITE_TEXT:
                    // Text into a text field as it is; other fields convert it.
                    if (type == FieldType::String || type == FieldType::Memo) value = Variant(std::string(text));
                    else value = ConvertTo(Variant(std::string(text)), type);
                    break;
                case SQLITE_INTEGER: value = ConvertTo(Variant(stmt.ColumnInt(col)), type); break;
                case SQLITE_FLOAT: value = ConvertTo(Variant(stmt.ColumnDouble(col)), type); break;
                // Blobs are read as their text and converted like text.
                default: value = ConvertTo(Variant(std::string(stmt.ColumnText(col))), type); break;
                }
            }
        }
    } catch (const SqliteError& e) {
        // SQLite failures while stepping reach the caller as ServerError carrying SQLite's
        // message.
        throw ServerError(e.what());
    }
    return packet;
}

// Pointers into packet.rows; they stay valid only while the packet lives and no rows are added or
// removed.
std::vector<const PacketRow*> LiveRows(const DataPacket& packet) {
    std::vector<const PacketRow*> rows;
    for (const PacketRow& row : packet.rows)
        if (row.kind != RowKind::Deleted) rows.push_back(&row);
    return rows;
}

// An unknown field name, or a row shorter than the layout, reads as a shared null value instead of
// throwing.
const Variant& ValueOf(const DataPacket& packet, const PacketRow& row, const std::string& field) {
    static const Variant none;
    const int index = packet.FieldIndex(field);
    if (index < 0 || static_cast<std::size_t>(index) >= row.values.size()) return none;
    return row.values[static_cast<std::size_t>(index)];
}

// Text, integers and floats come back as text, e.g. 2.5 gives "2.5". Null, dates, booleans and
// datasets give empty text.
std::string TextOf(const DataPacket& packet, const PacketRow& row, const std::string& field) {
    const Variant& v = ValueOf(packet, row, field);
    if (v.IsString()) return v.GetString();
    if (v.IsInt()) return std::to_string(v.GetInt());
    if (v.IsFloat()) return NumberText(v.GetFloat());
    return {};
}

// Integers pass unchanged. Other numbers must be whole and no larger in size than 9e15, which lies
// inside the range where a double holds integers exactly. "42" gives 42 and 42.5 gives nothing.
std::optional<std::int64_t> WholeOf(const Variant& value) {
    if (value.IsInt()) return value.GetInt();
    const auto number = NumberOf(value);
    if (!number || std::nearbyint(*number) != *number || std::fabs(*number) > 9.0e15) return std::nullopt;
    return static_cast<std::int64_t>(*number);
}

// Rounds half away from zero: 12.345 becomes 123450 ten-thousandths, then (123450 + 50) / 100 =
// 1235 cents. -0.005 becomes -50, then (-50 - 50) / 100 = -1. Amounts larger in size than
// kMaxMoney give nothing.
std::optional<std::int64_t> CentsOf(const Variant& value) {
    const auto number = NumberOf(value);
    // A NaN fails every comparison, so the range test is written to let only finite amounts pass.
    if (!number || !std::isfinite(*number) || !(std::fabs(*number) <= kMaxMoney)) return std::nullopt;
    // Through ten-thousandths first, so that 0.285 stored as 0.28499.. counts as 0.29.
    const std::int64_t tenThousandths = std::llround(*number * 10000.0);
    return (tenThousandths + (tenThousandths < 0 ? -50 : 50)) / 100;
}

// Turns cents back into a money amount, e.g. 1235 gives 12.35 as closely as a double allows.
double MoneyOfCents(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

// A copy of the nested packet. A missing field, a non-dataset value or an empty pointer gives an
// empty packet with no fields.
DataPacket NestedOf(const DataPacket& packet, const PacketRow& row, const std::string& field) {
    const Variant& v = ValueOf(packet, row, field);
    if (v.IsDataSet() && v.GetDataSet()) return *v.GetDataSet();
    return {};
}

}  // namespace qor::platform
