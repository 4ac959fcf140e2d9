// Product management's operations. The screens check a performance before
// they store it, but the server is the one that cannot be fooled: it gives
// the product code, the creator, the venue's group and the status itself,
// lets only the creator change or delete a performance in a status that
// allows it, and takes the lifecycle steps by the one rule the screens show
// (ProductProtocol.h). Every write runs in one transaction, and a refusal
// changes nothing.

#include "ProductService.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

#include "OrderStore.h"
#include "PacketShape.h"
#include "ProductCopySetup.h"

namespace qor::platform {

namespace {

// Strips blanks, tabs and line ends from both sides; a text of nothing else becomes empty.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A refused row: the whole store answers its refusal and rolls back.
struct Refused {};

// Looks a column up by name and reads it from `values` when given (a modified row's original
// values), or else from the row itself. Answers null when the packet lacks the column or the row
// is shorter than its index.
const Variant* Cell(const DataPacket& packet, const PacketRow& row, const char* name,
                    const std::vector<Variant>* values = nullptr) {
    const int index = packet.FieldIndex(name);
    if (index < 0) return nullptr;
    const std::vector<Variant>& from = values ? *values : row.values;
    return static_cast<std::size_t>(index) < from.size() ? &from[static_cast<std::size_t>(index)] : nullptr;
}

// Absent and null give an empty text and strings are trimmed. Numbers, times and flags are spelled
// out (a float 2.5 as "2.500000"); any other kind of value refuses the whole store.
std::string TextOf(const Variant* v) {
    if (!v || v->IsNull()) return {};
    if (v->IsString()) return Trim(v->GetString());
    if (v->IsInt()) return std::to_string(v->GetInt());
    if (v->IsDateTime()) return DateTimeToServerText(v->GetDateTime());
    if (v->IsFloat()) return std::to_string(v->GetFloat());
    if (v->IsBool()) return v->GetBool() ? "1" : "0";
    throw Refused{};
}

// A date-time value or text as stored; nothing for null or blank.
std::optional<std::string> TimeOf(const Variant* v) {
    if (!v || v->IsNull()) return std::nullopt;
    if (v->IsDateTime()) return DateTimeToServerText(v->GetDateTime());
    // Text must parse as a server date-time and is written back in its canonical form, so every
    // stored time has one spelling whichever way it arrived.
    if (v->IsString()) {
        const std::string text = Trim(v->GetString());
        if (text.empty()) return std::nullopt;
        if (auto dt = ServerTextToDateTime(text)) return DateTimeToServerText(*dt);
    }
    throw Refused{};
}

// The columns a performance's author writes; the server sets the rest.
constexpr const char* kAuthorColumns[] = {
    "CNAME", "ENAME", "HAPPENTIME", "DOMAINCODE", "MAPCODE", "PRODUCTCLASSCODE", "PLACECODE", "PRODUCTOWNERGROUP",
    "SALEBEGINTIME", "SALEENDTIME", "ISREGIE", "ENTREPRENEUR", "UNDERTAKER", "FOOTAGE", "URL", "CHINESEURL",
    "ENGLISHURL", "PRODUCTINTRO", "USERREGTYPE", "POINTEDENTREPRENEUR", "ENTREPRENEURPROPERTYCODE",
    "PRODUCTSALECLASSCODE", "PRODUCTPROPERTYCODE", "CHILDCODE",
};
constexpr const char* kTimeColumns[] = {"HAPPENTIME", "SALEBEGINTIME", "SALEENDTIME"};
constexpr const char* kRequiredColumns[] = {"CNAME", "HAPPENTIME", "PRODUCTCLASSCODE", "PLACECODE",
                                            "SALEBEGINTIME", "SALEENDTIME", "ISREGIE"};

bool IsTimeColumn(const std::string& name) {
    for (const char* c : kTimeColumns)
        if (name == c) return true;
    return false;
}

using ProductValues = std::map<std::string, Variant>;

// Values of the author's columns from a delta row; the ones it lacks stay as they are.
void TakeAuthorValues(const DataPacket& delta, const PacketRow& row, ProductValues& values) {
    // Columns the delta lacks keep their values, while a column that is present but blank or null
    // becomes null, which clears it.
    for (const char* column : kAuthorColumns) {
        const Variant* v = Cell(delta, row, column);
        if (!v) continue;
        if (IsTimeColumn(column)) {
            auto time = TimeOf(v);
            values[column] = time ? Variant(*time) : Variant();
        } else {
            const std::string text = TextOf(v);
            values[column] = text.empty() ? Variant() : Variant(text);
        }
    }
}

std::string ValueText(const ProductValues& values, const char* column) {
    auto found = values.find(column);
    // Goes through TextOf, so a stored value comes back trimmed.
    return found == values.end() || found->second.IsNull() ? std::string() : TextOf(&found->second);
}

// The performance as it would be stored: required values there, the sale
// within its times, the venue and class of the node, the flags as the
// columns allow. Stored texts sort as their times do.
void CheckPerformance(SqliteDatabase& db, const std::string& nodeCode, const ProductValues& values) {
    // Each required column must hold a non-blank value.
    for (const char* column : kRequiredColumns)
        if (ValueText(values, column).empty()) throw Refused{};
    const std::string begin = ValueText(values, "SALEBEGINTIME");
    // The sale's end and the happening time may equal the sale's start but may not come before it.
    if (ValueText(values, "SALEENDTIME") < begin || ValueText(values, "HAPPENTIME") < begin) throw Refused{};
    const std::string regie = ValueText(values, "ISREGIE");
    // The regie flag must be exactly Y or N.
    if (regie != "Y" && regie != "N") throw Refused{};
    // Venue and product class must exist under the operator's node; codes of another node count as
    // unknown.
    if (QueryWhole(db, "SELECT count(*) FROM QOR_PLACE WHERE NODECODE = ? AND PLACECODE = ?",
                   {nodeCode, ValueText(values, "PLACECODE")}) == 0 ||
        QueryWhole(db, "SELECT count(*) FROM QOR_PRODUCTCLASS WHERE NODECODE = ? AND PRODUCTCLASSCODE = ?",
                   {nodeCode, ValueText(values, "PRODUCTCLASSCODE")}) == 0)
        throw Refused{};
}

// The fields of a stored product that the checks need, each trimmed, with CREATEUSER and ORDERNO
// read as empty text when null.
struct StoredProduct {
    std::string status, createUser, placeCode, orderNo;
};

std::optional<StoredProduct> ReadStored(SqliteDatabase& db, const std::string& nodeCode,
                                        const std::string& productCode) {
    const DataPacket row = QueryPacket(
        db,
        "SELECT STATUS, coalesce(CREATEUSER, ''), PLACECODE, coalesce(ORDERNO, '') FROM QOR_PRODUCT "
        "WHERE NODECODE = ? AND PRODUCTCODE = ?",
        {nodeCode, productCode});
    if (row.rows.empty()) return std::nullopt;
    const auto& v = row.rows.front().values;
    return StoredProduct{Trim(v[0].GetString()), Trim(v[1].GetString()), Trim(v[2].GetString()),
                         Trim(v[3].GetString())};
}

// Selects kAuthorColumns in their declared order, so the i-th value belongs to the i-th column.
// Callers reach it only after the row was found, which front() needs.
ProductValues ReadAuthorValues(SqliteDatabase& db, const std::string& nodeCode, const std::string& productCode) {
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < std::size(kAuthorColumns); ++i) sql += (i ? ", " : "") + std::string(kAuthorColumns[i]);
    const DataPacket row =
        QueryPacket(db, sql + " FROM QOR_PRODUCT WHERE NODECODE = ? AND PRODUCTCODE = ?", {nodeCode, productCode});
    ProductValues values;
    for (std::size_t i = 0; i < std::size(kAuthorColumns); ++i) values[kAuthorColumns[i]] = row.rows.front().values[i];
    return values;
}

// The venue's group as text, empty when the venue is unknown or has no group.
std::string PlaceGroup(SqliteDatabase& db, const std::string& nodeCode, const std::string& placeCode) {
    const DataPacket row = QueryPacket(db, "SELECT coalesce(GROUPCODE, '') FROM QOR_PLACE WHERE NODECODE = ? AND PLACECODE = ?",
                                       {nodeCode, placeCode});
    return row.rows.empty() ? std::string() : row.rows.front().values[0].GetString();
}

// A product code of the node not used yet: "P" and seven digits.
std::string NewProductCode(SqliteDatabase& db, const std::string& nodeCode) {
    // Takes sequence numbers until one gives an unused code: 42 gives "P0000042". A code that is
    // already present is skipped, and past 9999999 the store is refused.
    for (;;) {
        const std::int64_t number = NextSequence(db, "PRODUCT", nodeCode);
        if (number > 9999999) throw Refused{};
        std::string digits = std::to_string(number);
        const std::string code = "P" + std::string(7 - digits.size(), '0') + digits;
        if (!ReadStored(db, nodeCode, code)) return code;
    }
}

// The order number of a new performance: the last four digits of its code.
std::string OrderNoOf(const std::string& productCode) { return productCode.substr(productCode.size() - 4); }

void InsertProduct(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& code,
                   const ProductValues& values) {
    // The server's own columns come first. A new performance starts in status '1', unprinted, with
    // every seat count zero; its creator and group come from the operator and its place group from
    // the venue.
    std::string columns = "NODECODE, PRODUCTCODE, PLACEGROUP, CREATEUSER, CREATEGROUP, STATUS, HASPRINTED, ORDERNO, "
                          "SEATAMOUNT, SALEDAMOUNT, BOOKINGAMOUNT, HOLDEDAMOUNT, GIFTAMOUNT";
    std::string marks = "?, ?, ?, ?, ?, '1', 'N', ?, 0, 0, 0, 0, 0";
    std::vector<Variant> params{op.nodeCode, code, PlaceGroup(db, op.nodeCode, ValueText(values, "PLACECODE")),
                                op.userCode, op.groupCode, OrderNoOf(code)};
    // Author values follow in the map's key order, which is the order of both the column list and
    // the parameters. Column names come only from kAuthorColumns, never from the delta.
    for (const auto& [column, value] : values) {
        if (value.IsNull()) continue;  // the column's default, where it has one
        columns += ", " + column;
        marks += ", ?";
        params.push_back(value);
    }
    RunWrite(db, "INSERT INTO QOR_PRODUCT (" + columns + ") VALUES (" + marks + ")", params);
}

// Stores one delta row and answers its product code.
std::string StoreProductRow(SqliteDatabase& db, const BoxOfficeOperator& op, const DataPacket& delta,
                            const PacketRow& row) {
    // A new row is checked whole, then gets a code the server picks, whatever PRODUCTCODE the
    // delta carried.
    if (row.kind == RowKind::Inserted) {
        ProductValues values;
        TakeAuthorValues(delta, row, values);
        CheckPerformance(db, op.nodeCode, values);
        const std::string code = NewProductCode(db, op.nodeCode);
        InsertProduct(db, op, code, values);
        return code;
    }
    // A modified row is found by its original product code when that is sent, so changing the code
    // in the delta cannot point the row at another product.
    const std::vector<Variant>* key = row.kind == RowKind::Modified && !row.original.empty() ? &row.original : nullptr;
    const std::string code = TextOf(Cell(delta, row, "PRODUCTCODE", key));
    const auto stored = ReadStored(db, op.nodeCode, code);
    // Only the creator may change or delete, compared on trimmed codes; an unknown code is refused
    // the same way.
    if (!stored || stored->createUser != Trim(op.userCode)) throw Refused{};
    if (row.kind == RowKind::Deleted) {
        // Deletion is open in statuses 1 and 2 only; status 7 may be edited but not deleted.
        if (stored->status != "1" && stored->status != "2") throw Refused{};
        RunWrite(db, "DELETE FROM QOR_PRODUCT WHERE NODECODE = ? AND PRODUCTCODE = ?", {op.nodeCode, code});
        return code;
    }
    if (row.kind != RowKind::Modified) throw Refused{};
    if (stored->status != "1" && stored->status != "2" && stored->status != "7") throw Refused{};
    // Starts from the stored values and lays the delta over them, so the check sees the
    // performance as it would be stored.
    ProductValues values = ReadAuthorValues(db, op.nodeCode, code);
    TakeAuthorValues(delta, row, values);
    CheckPerformance(db, op.nodeCode, values);
    // A submitted or held performance keeps its venue (its seats are laid out).
    if ((stored->status == "2" || stored->status == "7") && ValueText(values, "PLACECODE") != stored->placeCode)
        throw Refused{};
    // CREATEGROUP follows the editing operator's group and PLACEGROUP the chosen venue. Every
    // author column is written, whether it changed or not.
    std::string sets = "CREATEGROUP = ?, PLACEGROUP = ?";
    std::vector<Variant> params{op.groupCode, PlaceGroup(db, op.nodeCode, ValueText(values, "PLACECODE"))};
    for (const auto& [column, value] : values) {
        sets += ", " + column + " = ?";
        params.push_back(value);
    }
    params.emplace_back(op.nodeCode);
    params.emplace_back(code);
    RunWrite(db, "UPDATE QOR_PRODUCT SET " + sets + " WHERE NODECODE = ? AND PRODUCTCODE = ?", params);
    return code;
}

// May the operator change the sponsors of this performance: its creator, while it may be edited.
bool OwnsEditable(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& productCode) {
    // Creator and an editable status (1, 2 or 7), the same terms a modification in StoreProductRow
    // must meet.
    const auto stored = ReadStored(db, op.nodeCode, productCode);
    return stored && stored->createUser == Trim(op.userCode) &&
           (stored->status == "1" || stored->status == "2" || stored->status == "7");
}

// Is the performance one of the operator's list in product management (the
// list a copy is started from): every one for levels A and C; for G those its
// group created, owns or sponsors; for others those the operator created,
// audited or issued.
bool ListedFor(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& productCode) {
    // Level and user code are trimmed for the query; the group code is bound as it stands and
    // compared with trimmed group columns.
    return QueryWhole(db,
                      "SELECT count(*) FROM QOR_PRODUCT p WHERE p.NODECODE = ?1 AND p.PRODUCTCODE = ?2 AND ("
                      "trim(?3) IN ('A', 'C') "
                      "OR (trim(?3) = 'G' AND (trim(p.CREATEGROUP) = ?4 OR trim(p.PRODUCTOWNERGROUP) = ?4 "
                      "OR EXISTS (SELECT 1 FROM QOR_PRODUCT_DESIGNATED_SPONSOR s WHERE s.NODECODE = p.NODECODE "
                      "AND s.PRODUCTCODE = p.PRODUCTCODE AND s.GROUPCODE = ?4))) "
                      "OR (trim(?3) NOT IN ('A', 'C', 'G') AND ?5 IN (trim(p.ISSUEUSER), trim(p.CHECKUSER), "
                      "trim(p.CREATEUSER))))",
                      {op.nodeCode, productCode, op.userLevel, op.groupCode, Trim(op.userCode)}) > 0;
}

// Any group of the node, valid or not.
bool KnownGroup(SqliteDatabase& db, const std::string& nodeCode, const std::string& groupCode) {
    return QueryWhole(db, "SELECT count(*) FROM QOR_GROUP WHERE NodeCode = ? AND GroupCode = ?",
                      {nodeCode, groupCode}) > 0;
}

constexpr const char* kProductListColumns =
    "SELECT p.CNAME, p.HAPPENTIME, p.NODECODE, p.DOMAINCODE, p.MAPCODE, p.PRODUCTCLASSCODE, p.PRODUCTCODE, p.ENAME, "
    "p.PLACECODE, p.PRODUCTOWNERGROUP, p.PLACEGROUP, p.SALEBEGINTIME, p.SALEENDTIME, p.SEATAMOUNT, p.SALEDAMOUNT, "
    "p.CREATEUSER, p.CREATEGROUP, p.CHECKUSER, p.ISSUEUSER, p.STATUS, p.ISREGIE, p.HASPRINTED, p.ORDERNO, "
    "p.ENTREPRENEUR, p.UNDERTAKER, p.FOOTAGE, p.BOOKINGAMOUNT, p.HOLDEDAMOUNT, p.GIFTAMOUNT, p.URL, p.CHINESEURL, "
    "p.ENGLISHURL, p.PRODUCTINTRO, p.USERREGTYPE AS USERREGType, p.POINTEDENTREPRENEUR, "
    "p.ENTREPRENEURPROPERTYCODE, p.PRODUCTSALECLASSCODE, p.PRODUCTPROPERTYCODE, p.CHILDCODE FROM QOR_PRODUCT p";
// Where the price levels go among the list's fields: after POINTEDENTREPRENEUR.
constexpr int kPricePosition = 35;

// Reads only the first row of the conditions; a null cell or an absent column gives no condition.
const Variant* ConditionValue(const DataPacket& conditions, const char* name) {
    const int index = conditions.FieldIndex(name);
    if (index < 0 || conditions.rows.empty()) return nullptr;
    const Variant& v = conditions.rows.front().values[static_cast<std::size_t>(index)];
    return v.IsNull() ? nullptr : &v;
}

// The typed text matched as it stands: LIKE's own wild cards are escaped.
std::string LikeContaining(const std::string& text) {
    // Each %, _ and backslash gets a backslash before it, matching the query's ESCAPE '\':
    // "50%_off" becomes "%50\%\_off%".
    std::string escaped;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return "%" + escaped + "%";
}

// The list's order: by time, then by code (unique within the node). The keys
// are sorted apart from the rows, so that comparing touches no row.
void SortByTimeAndCode(DataPacket& list) {
    const auto time = static_cast<std::size_t>(list.FieldIndex("HAPPENTIME"));
    const auto code = static_cast<std::size_t>(list.FieldIndex("PRODUCTCODE"));
    struct Key {
        double days;
        std::string_view code;
        std::size_t row;
    };
    std::vector<Key> keys;
    keys.reserve(list.rows.size());
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        const Variant& t = list.rows[r].values[time];
        const Variant& c = list.rows[r].values[code];
        // A time that is not a date sorts before every date, and a code that is not a string sorts
        // as empty text.
        keys.push_back({t.IsDateTime() ? t.GetDateTime().days : -1e300,
                        c.IsString() ? std::string_view(c.GetString()) : std::string_view(), r});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.days != b.days) return a.days < b.days;
        if (a.code != b.code) return a.code < b.code;
        // The row index breaks any remaining tie, so equal keys keep the order the query gave.
        return a.row < b.row;
    });
    std::vector<PacketRow> sorted;
    sorted.reserve(list.rows.size());
    // Rows are moved only after sorting, since the keys' string views point into them.
    for (const Key& k : keys) sorted.push_back(std::move(list.rows[k.row]));
    list.rows = std::move(sorted);
}

}  // namespace

// Answers nine lookup lists in this fixed order: classes, venues, valid groups, ticket centres,
// users, entrepreneur properties, sale classes, product properties, then the child codes. All are
// limited to the operator's node except the last.
std::vector<DataPacket> ProductService::GetPreData(const std::string& context) {
    std::vector<DataPacket> packets;
    session_->ReadAsOperator(context, [&](const BoxOfficeOperator& op) {
        const std::vector<Variant> node{op.nodeCode};
        packets.push_back(QueryPacket(
            db_, "SELECT PRODUCTCLASSCODE, CNAME, ENAME FROM QOR_PRODUCTCLASS WHERE NODECODE = ? ORDER BY CNAME", node));
        packets.push_back(QueryPacket(db_,
                                      "SELECT OWNERCODE, PLACECODE, CNAME, ENAME, CITYCODE, ORDERNO, GROUPCODE "
                                      "FROM QOR_PLACE WHERE NODECODE = ? ORDER BY CNAME",
                                      node));
        packets.push_back(QueryPacket(db_,
                                      "SELECT GroupCode AS GROUPCODE, CName AS CNAME, EName AS ENAME FROM QOR_GROUP "
                                      "WHERE NodeCode = ? AND ISVALID = 'Y' ORDER BY GroupCode",
                                      node));
        // The ticket centres.
        packets.push_back(QueryPacket(db_,
                                      "SELECT GroupCode AS GROUPCODE, CName AS CNAME, EName AS ENAME FROM QOR_GROUP "
                                      "WHERE NodeCode = ? AND GroupType = 'C' AND ISVALID = 'Y' ORDER BY GroupCode",
                                      node));
        packets.push_back(QueryPacket(
            db_, "SELECT UserCode, CName AS CNAME, EName AS ENAME FROM QOR_USER WHERE NodeCode = ? ORDER BY UserCode",
            node));
        packets.push_back(QueryPacket(
            db_, "SELECT NODECODE, CODE, CNAME, ENAME FROM QOR_ENTREPRENEUR_PROPERTY WHERE NODECODE = ? ORDER BY CODE",
            node));
        packets.push_back(QueryPacket(
            db_, "SELECT NODECODE, CODE, CNAME, ENAME FROM QOR_PRODUCT_SALE_CLASS WHERE NODECODE = ? ORDER BY CODE",
            node));
        packets.push_back(QueryPacket(db_,
                                      "SELECT NODECODE, PRODUCTPROPERTYCODE, CNAME, ENAME FROM QOR_PRODUCT_PROPERTY "
                                      "WHERE NODECODE = ? ORDER BY PRODUCTPROPERTYCODE",
                                      node));
        packets.push_back(QueryPacket(
            db_, "SELECT CHILDCODE, DESCRIPTION, OWNERCODE FROM QOR_PRODUCT_CHILD ORDER BY CHILDCODE", {}));
    });
    return packets;
}

DataPacket ProductService::GetProductEx(const std::string& context, const DataPacket& conditions) {
    DataPacket list;
    session_->ReadAsOperator(context, [&](const BoxOfficeOperator& op) {
        // Fixed pieces, one per condition given after the node; every value is bound.
        std::string join, where;
        // The node is the first parameter. Each condition below appends its clause and its value
        // together, so the clause marks and the parameters stay in step; the join adds no
        // parameter.
        std::vector<Variant> params{op.nodeCode};
        auto text = [&](const char* name) {
            try {
                // A condition of a kind TextOf cannot read is answered with a ServerError naming
                // it, instead of the store's silent refusal.
                return TextOf(ConditionValue(conditions, name));
            } catch (const Refused&) {
                throw ServerError(std::string("search condition ") + name + " is no text");
            }
        };
        auto time = [&](const char* name) {
            try {
                return TimeOf(ConditionValue(conditions, name));
            } catch (const Refused&) {
                throw ServerError(std::string("search condition ") + name + " is no date");
            }
        };
        // Both time bounds are inclusive and are compared as canonical texts.
        if (const auto from = time("BHappenTime")) {
            where += " AND p.HAPPENTIME >= ?";
            params.emplace_back(*from);
        }
        if (const auto to = time("EHappenTime")) {
            where += " AND p.HAPPENTIME <= ?";
            params.emplace_back(*to);
        }
        if (const std::string place = text("PlaceCODE"); !place.empty()) {
            where += " AND p.PLACECODE = ?";
            params.emplace_back(place);
        }
        if (const std::string cls = text("ProductClassCode"); !cls.empty()) {
            where += " AND p.PRODUCTCLASSCODE = ?";
            params.emplace_back(cls);
        }
        if (const std::string status = text("StatusCode"); !status.empty()) {
            where += " AND p.STATUS = ?";
            params.emplace_back(status);
        }
        if (const std::string name = text("ProductName"); !name.empty()) {
            where += " AND p.CNAME LIKE ? ESCAPE '\\'";
            params.emplace_back(LikeContaining(name));
        }
        if (const std::string city = text("CITYCODE"); !city.empty()) {
            // Only a city condition needs the venue table joined in.
            join = " JOIN QOR_PLACE pl ON pl.NODECODE = p.NODECODE AND pl.PLACECODE = p.PLACECODE";
            where += " AND pl.CITYCODE = ?";
            params.emplace_back(city);
        }
        // "+" keeps the node out of the list's index choice: with no narrower
        // condition the table is read in its own order and sorted here, which
        // is faster than walking an index and seeking every row. The prices
        // keep the plain term, which leads their key in the order wanted.
        list = QueryPacket(db_, kProductListColumns + join + " WHERE +p.NODECODE = ?" + where, params, 1);
        // The query has no ORDER BY; the list's order comes from here.
        SortByTimeAndCode(list);
        RequireFields(list, {"CNAME", "HAPPENTIME", "NODECODE", "PRODUCTCLASSCODE", "PLACECODE", "SALEBEGINTIME",
                             "SALEENDTIME", "ISREGIE", "ENTREPRENEURPROPERTYCODE", "PRODUCTSALECLASSCODE",
                             "PRODUCTPROPERTYCODE"});
        // With no narrower condition every price of the node is a listed
        // performance's (each price row has its performance): no join then.
        constexpr const char* kPriceColumns =
            "SELECT pr.NODECODE, pr.PRODUCTCODE, pr.PRICELEVEL, pr.PRICE, pr.VIPMARK, pr.PRICEMARK FROM QOR_PRICE_SHOW pr";
        // With conditions, the price query repeats the same join and WHERE clause, so the same
        // params bind in the same order and the prices belong exactly to the listed products.
        const std::string priceSql =
            where.empty() && join.empty()
                ? std::string(kPriceColumns) + " WHERE pr.NODECODE = ? ORDER BY pr.PRODUCTCODE, pr.PRICELEVEL"
                : kPriceColumns +
                      std::string(" JOIN QOR_PRODUCT p ON p.NODECODE = pr.NODECODE AND p.PRODUCTCODE = pr.PRODUCTCODE") +
                      join + " WHERE p.NODECODE = ?" + where + " ORDER BY pr.PRODUCTCODE, pr.PRICELEVEL";
        // Price rows are matched to the list by node and product code and nested as SQLPrice at
        // field position 35.
        NestDetail(list, {"NODECODE", "PRODUCTCODE"}, "SQLPrice", QueryPacket(db_, priceSql, params), {},
                   kPricePosition);
    });
    return list;
}

// Stores every changed delta row in one write. The answer is the last stored row's code followed
// by its order number ("P0000042" and "0042" give "P00000420042"); it stays empty on any refusal
// or when no row changed.
std::string ProductService::SetProduct(const std::string& context, const DataPacket& delta) {
    std::string answer;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        try {
            std::string code;
            for (const PacketRow& row : delta.rows) {
                // Rows are stored in delta order, and the code of the last one is the one
                // answered.
                if (row.kind == RowKind::Unchanged) continue;
                code = StoreProductRow(db_, op, delta, row);
            }
            // No changed row: nothing is stored and nothing is answered.
            if (code.empty()) return false;
            const auto stored = ReadStored(db_, op.nodeCode, code);
            // A deleted row's order number is the one it had.
            std::string orderNo = stored ? stored->orderNo : std::string();
            // A deleted product is gone from the table, so its order number is taken from the
            // delta row of that code.
            if (!stored) {
                for (const PacketRow& row : delta.rows)
                    if (row.kind == RowKind::Deleted && TextOf(Cell(delta, row, "PRODUCTCODE")) == code)
                        orderNo = TextOf(Cell(delta, row, "ORDERNO"));
            }
            answer = code + orderNo;
            return true;
        } catch (const Refused&) {
            // A refusal of any row refuses the whole delta, including rows stored before it.
            return false;
        } catch (const SqliteError&) {
            // A constraint of the schema refused it: the same as a refusal of ours.
            return false;
        }
    });
    return answer;
}

DataPacket ProductService::GetDesignatedSponsor(const std::string& context, const std::string& productCode) {
    DataPacket sponsors;
    session_->ReadAsOperator(context, [&](const BoxOfficeOperator& op) {
        sponsors = QueryPacket(db_,
                               "SELECT NODECODE, PRODUCTCODE, GROUPCODE FROM QOR_PRODUCT_DESIGNATED_SPONSOR "
                               "WHERE NODECODE = ? AND PRODUCTCODE = ? ORDER BY GROUPCODE",
                               {op.nodeCode, productCode});
    });
    return sponsors;
}

// Answers 1 unless every changed row was stored, and then 0.
int ProductService::SetDesignatedSponsor(const std::string& context, const DataPacket& delta) {
    int answer = 1;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        try {
            for (const PacketRow& row : delta.rows) {
                if (row.kind == RowKind::Unchanged) continue;
                // A modified row names its old pair by its original values, when those are sent.
                const std::vector<Variant>* before =
                    row.kind == RowKind::Modified && !row.original.empty() ? &row.original : nullptr;
                const std::string product = TextOf(Cell(delta, row, "PRODUCTCODE", before));
                const std::string group = TextOf(Cell(delta, row, "GROUPCODE", before));
                if (!OwnsEditable(db_, op, product)) throw Refused{};
                const std::vector<Variant> key{op.nodeCode, product, group};
                // Every modified or deleted row must remove exactly one existing pair; a row
                // naming no stored pair refuses the whole delta.
                if (row.kind != RowKind::Inserted &&
                    RunWrite(db_,
                             "DELETE FROM QOR_PRODUCT_DESIGNATED_SPONSOR WHERE NODECODE = ? AND PRODUCTCODE = ? "
                             "AND GROUPCODE = ?",
                             key) != 1)
                    throw Refused{};
                if (row.kind == RowKind::Deleted) continue;
                const std::string newProduct = TextOf(Cell(delta, row, "PRODUCTCODE"));
                const std::string newGroup = TextOf(Cell(delta, row, "GROUPCODE"));
                // A modification that moves the pair to another product needs the operator to own
                // that product as well.
                if (newProduct != product && !OwnsEditable(db_, op, newProduct)) throw Refused{};
                // The new group must exist in the node.
                if (!KnownGroup(db_, op.nodeCode, newGroup)) throw Refused{};
                RunWrite(db_,
                         "INSERT INTO QOR_PRODUCT_DESIGNATED_SPONSOR (NODECODE, PRODUCTCODE, GROUPCODE) VALUES (?, ?, ?)",
                         {op.nodeCode, newProduct, newGroup});
            }
            answer = 0;
            return true;
        } catch (const Refused&) {
            return false;
        } catch (const SqliteError&) {
            return false;
        }
    });
    return answer;
}

bool ProductService::CopyProduct(const std::string& context, const std::string& productCode, const DataPacket& copy) {
    bool copied = false;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        try {
            // Exactly one row must describe the copy.
            if (copy.rows.size() != 1) return false;
            const PacketRow& row = copy.rows.front();
            const std::string name = TextOf(Cell(copy, row, "NAME"));
            const auto happen = TimeOf(Cell(copy, row, "HAPPENTIME"));
            const auto saleBegin = TimeOf(Cell(copy, row, "SALEBEGINTIME"));
            // The happening time must come strictly after the sale's start, compared as canonical
            // texts.
            if (name.empty() || !happen || !saleBegin || *happen <= *saleBegin) return false;
            const auto source = ReadStored(db_, op.nodeCode, productCode);
            // A draft or a voided performance is no model for others, nor one the operator's list does not show.
            if (!source || source->status == "0" || source->status == "1" || !ListedFor(db_, op, productCode))
                return false;
            // The copy starts from the model's author values; its sale ends at its own happening
            // time.
            ProductValues values = ReadAuthorValues(db_, op.nodeCode, productCode);
            values["CNAME"] = name;
            values["HAPPENTIME"] = *happen;
            values["SALEBEGINTIME"] = *saleBegin;
            values["SALEENDTIME"] = *happen;
            CheckPerformance(db_, op.nodeCode, values);
            // The copy gets a new code and, through InsertProduct, status '1' with the operator as
            // its creator.
            const std::string code = NewProductCode(db_, op.nodeCode);
            InsertProduct(db_, op, code, values);
            // Prices and then designated sponsors are copied row for row under the new code,
            // before the seat setup.
            RunWrite(db_,
                     "INSERT INTO QOR_PRICE_SHOW (NODECODE, PRODUCTCODE, PRICELEVEL, PRICE, VIPMARK, PRICEMARK) "
                     "SELECT NODECODE, ?, PRICELEVEL, PRICE, VIPMARK, PRICEMARK FROM QOR_PRICE_SHOW "
                     "WHERE NODECODE = ? AND PRODUCTCODE = ?",
                     {code, op.nodeCode, productCode});
            RunWrite(db_,
                     "INSERT INTO QOR_PRODUCT_DESIGNATED_SPONSOR (NODECODE, PRODUCTCODE, GROUPCODE) "
                     "SELECT NODECODE, ?, GROUPCODE FROM QOR_PRODUCT_DESIGNATED_SPONSOR "
                     "WHERE NODECODE = ? AND PRODUCTCODE = ?",
                     {code, op.nodeCode, productCode});
            // --- the sections with their seats (free again) and the sale classes ---
            CopyProductSetup(db_, op.nodeCode, productCode, code);
            copied = true;
            return true;
        } catch (const Refused&) {
            return false;
        } catch (const SqliteError&) {
            return false;
        }
    });
    return copied;
}

int ProductService::ChangeProductStatus(const std::string& context, TProductStatusStep step,
                                        const std::string& productCode) {
    // Stays kStatusUnknownProduct when the product is missing, and also when the guarded update
    // below changes no row.
    int answer = kStatusUnknownProduct;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        const auto stored = ReadStored(db_, op.nodeCode, productCode);
        if (!stored) return false;
        // ProductStepAccepts decides whether the step may start from the stored status, before
        // anyone's role is looked at.
        if (!ProductStepAccepts(step, stored->status)) {
            answer = kStatusNotAccepted;
            return false;
        }
        bool allowed = false;
        switch (ProductStepRole(step)) {
            // The creator step compares the stored creator with the trimmed operator code, as the
            // stores do.
            case TProductStepRole::Creator: allowed = stored->createUser == Trim(op.userCode); break;
            case TProductStepRole::Auditor:
            case TProductStepRole::Issuer:
                // Auditor and issuer steps need a QOR_PRODUCT_OPERATOR row of role "A" or "I" for
                // the operator; here the user code is bound untrimmed.
                allowed = QueryWhole(db_,
                                     "SELECT count(*) FROM QOR_PRODUCT_OPERATOR WHERE NODECODE = ? AND USERCODE = ? "
                                     "AND ROLE = ?",
                                     {op.nodeCode, op.userCode,
                                      ProductStepRole(step) == TProductStepRole::Auditor ? "A" : "I"}) > 0;
                break;
        }
        if (!allowed) {
            answer = kStatusNotAllowed;
            return false;
        }
        // An audit also records CHECKUSER and an issue records ISSUEUSER; other steps change only
        // the status.
        const char* who = step == TProductStatusStep::Audit   ? ", CHECKUSER = ?"
                          : step == TProductStatusStep::Issue ? ", ISSUEUSER = ?"
                                                              : "";
        // Parameters in clause order: the new status, the user when one is recorded, the node, the
        // code, and the status read above.
        std::vector<Variant> params{ProductStepTarget(step)};
        if (*who) params.emplace_back(op.userCode);
        params.emplace_back(op.nodeCode);
        params.emplace_back(productCode);
        params.emplace_back(stored->status);
        // The status read above still holds, or nothing is written.
        if (RunWrite(db_,
                     std::string("UPDATE QOR_PRODUCT SET STATUS = ?") + who +
                         " WHERE NODECODE = ? AND PRODUCTCODE = ? AND STATUS = ?",
                     params) != 1)
            return false;
        answer = kStatusChanged;
        return true;
    });
    return answer;
}

DataPacket ProductService::GetProductOperators(const std::string& context, const std::string& role) {
    DataPacket users;
    session_->ReadAsOperator(context, [&](const BoxOfficeOperator& op) {
        // Only valid users of the given role are listed, with users joined by code alone.
        users = QueryPacket(db_,
                            "SELECT u.UserCode AS USERCODE, u.CName AS CNAME, u.EName AS ENAME "
                            "FROM QOR_PRODUCT_OPERATOR o JOIN QOR_USER u ON u.UserCode = o.USERCODE "
                            "WHERE o.NODECODE = ? AND o.ROLE = ? AND u.ISVALID = 'Y' ORDER BY u.UserCode",
                            {op.nodeCode, role});
    });
    return users;
}

}  // namespace qor::platform
