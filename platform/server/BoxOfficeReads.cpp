/*
 * Reads box-office data from the server database into DataPackets, always scoped by node and with
 * every value bound. Detail queries are ordered by their master key and then nested under each
 * master row with NestDetail, so one packet carries a tree such as sections with their floors and
 * those floors' rows. ReadOperatorInfo also walks the QOR_GROUP owner links to find an operator's
 * top owner and the nearest ticket centre above it. Search conditions arrive as a one-row packet,
 * and any field that is null or blank there applies no filter.
 */
#include "BoxOfficeReads.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "OrderStore.h"
#include "PacketShape.h"
#include "ServerConnection.h"
#include "ServerText.h"

namespace qor::platform {

namespace {

// Empty or all-blank text gives an empty string; otherwise the text from the first to the last
// non-blank character is kept, e.g. "  A1 " becomes "A1".
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Only the first row of the conditions packet counts. A missing field, an empty packet and a null
// value all give nullptr, which callers treat as "no condition".
const Variant* ConditionValue(const DataPacket& conditions, const char* name) {
    const int index = conditions.FieldIndex(name);
    if (index < 0 || conditions.rows.empty()) return nullptr;
    const Variant& v = conditions.rows.front().values[static_cast<std::size_t>(index)];
    return v.IsNull() ? nullptr : &v;
}

// An integer becomes its decimal text, so 12 matches the code '12'. Any other type, such as a date
// or a float, is refused rather than converted.
std::string ConditionText(const DataPacket& conditions, const char* name) {
    const Variant* v = ConditionValue(conditions, name);
    if (!v) return {};
    if (v->IsString()) return Trim(v->GetString());
    if (v->IsInt()) return std::to_string(v->GetInt());
    throw ServerError(std::string("search condition ") + name + " is no text");
}

// The day of a date condition (time of day dropped).
std::optional<double> ConditionDay(const DataPacket& conditions, const char* name) {
    const Variant* v = ConditionValue(conditions, name);
    if (!v) return std::nullopt;
    // DateTime days are fractional, and floor drops the time of day, e.g. 45000.75 becomes day
    // 45000.
    if (v->IsDateTime()) return std::floor(v->GetDateTime().days);
    if (v->IsString()) {
        // Blank text counts as no condition. Text that cannot be parsed falls through to the error
        // below.
        if (Trim(v->GetString()).empty()) return std::nullopt;
        if (auto dt = ServerTextToDateTime(Trim(v->GetString()))) return std::floor(dt->days);
    }
    throw ServerError(std::string("search condition ") + name + " is no date");
}

// SELECTED is a constant 'N' in every row, for the client to mark the seats it picks.
constexpr const char* kSeatColumns =
    "SELECT NODECODE, SEATCODE, FLOORNO, ROWNO, SEATNO, ISADDITION, ORDERCODE, STATUS, KIND, PRICELEVEL, X, Y, "
    "'N' AS SELECTED, DESCRIPTION AS Description FROM QOR_SEAT_SHOW ";

DataPacket SeatPacket(SqliteDatabase& db, const std::string& where, const std::vector<Variant>& params) {
    // The caller's WHERE clause is appended after the fixed column list, and every seat packet
    // comes back ordered by SEATCODE.
    DataPacket seats = QueryPacket(db, kSeatColumns + where + " ORDER BY SEATCODE", params);
    // The constant SELECTED column has no declared type of its own, so it is given one here as
    // one-character text.
    DefineField(seats, "SELECTED", FieldType::String, 1, true);
    RequireFields(seats, {"SEATCODE"});
    return seats;
}

// A group as the operator's chain of owners reads it.
struct GroupRow {
    std::string name;
    std::string type;
    std::string owner;
    bool valid = false;
};

}  // namespace

// Throws ServerError when no operator has this code at this node; the code must match within the
// node.
BoxOfficeOperator ReadBoxOfficeOperator(SqliteDatabase& db, const std::string& nodeCode, const std::string& userCode) {
    const DataPacket user = QueryPacket(
        db, "SELECT GroupCode, UserLevel FROM QOR_USER WHERE UserCode = ? AND NodeCode = ?", {userCode, nodeCode});
    if (user.rows.empty()) throw ServerError("unknown operator '" + userCode + "' at node '" + nodeCode + "'");
    const auto& v = user.rows.front().values;
    return {nodeCode, userCode, v[0].GetString(), v[1].GetString()};
}

// Returns nullopt for an unknown user code. A missing node row only leaves domainCode empty.
std::optional<OperatorInfo> ReadOperatorInfo(SqliteDatabase& db, const std::string& userCode) {
    auto user = db.Prepare(
        "SELECT u.NodeCode, u.GroupCode, u.CName, u.UserLevel, u.UserId FROM QOR_USER u WHERE u.UserCode = ?");
    user.Bind(1, userCode);
    if (!user.Step()) return std::nullopt;
    OperatorInfo info;
    info.nodeCode = ColumnString(user, 0);
    info.groupCode = ColumnString(user, 1);
    info.userName = ColumnString(user, 2);
    info.userLevel = ColumnString(user, 3);
    info.userId = static_cast<int>(user.ColumnInt(4));
    info.userCode = userCode;
    auto node = db.Prepare("SELECT DOMAINCODE FROM QOR_NODE WHERE NodeCode = ?");
    node.Bind(1, info.nodeCode);
    if (node.Step()) info.domainCode = ColumnString(node, 0);

    // Only the groups of the operator's node are loaded. A std::map is iterated in code order,
    // which fixes the order of subOwnerCodes after the sub-owner.
    std::map<std::string, GroupRow> groups;
    auto rows = db.Prepare("SELECT GroupCode, CName, GroupType, OwnerCode, ISVALID FROM QOR_GROUP WHERE NodeCode = ?");
    rows.Bind(1, info.nodeCode);
    while (rows.Step())
        groups[ColumnString(rows, 0)] = {ColumnString(rows, 1), ColumnString(rows, 2), ColumnString(rows, 3),
                                         rows.ColumnText(4) == "Y"};

    // The chain of owners from the operator's group up to the group that owns itself.
    auto chain = [&groups](const std::string& start) {
        std::vector<std::string> codes;
        // The walk stops at a code that is not a group, at a group that owns itself, or after
        // groups.size() steps, which bounds a cycle. For example, with two groups A owned by B and
        // B owned by A, the chain is A, B and then stops.
        for (std::string code = start; groups.count(code) && codes.size() < groups.size();) {
            codes.push_back(code);
            const std::string& owner = groups[code].owner;
            // The self-owning top group is pushed before the loop breaks, so it ends the chain.
            if (owner == code) break;
            code = owner;
        }
        return codes;
    };
    auto isCentre = [&groups](const std::string& code) {
        const std::string& type = groups[code].type;
        return type == "C" || type == "A";
    };

    // If the operator's group is not among the node's groups, the chain is empty and groupName and
    // ownerCode stay empty.
    const std::vector<std::string> mine = chain(info.groupCode);
    if (!mine.empty()) {
        info.groupName = groups[info.groupCode].name;
        // The owner is the last code reached, which is normally the self-owning top group but is
        // the last group before a missing owner or a cut-off cycle.
        info.ownerCode = mine.back();
    }
    // The first group of type C or A from the operator's own group upward is the nearest one, and
    // it becomes the sub-owner.
    for (const std::string& code : mine) {
        if (isCentre(code)) {
            info.subOwnerCode = code;
            break;
        }
    }
    // The sub-owner first, then every valid ticket centre below it.
    if (!info.subOwnerCode.empty()) {
        info.subOwnerCodes.push_back(info.subOwnerCode);
        // A group is added when it is valid, of type C, and has the sub-owner somewhere on its own
        // chain. For example, a valid C group X owned by the sub-owner S gives subOwnerCodes S, X.
        // A groups below S are not added, even though they count as centres.
        for (const auto& [code, group] : groups) {
            if (code == info.subOwnerCode || group.type != "C" || !group.valid) continue;
            const auto up = chain(code);
            if (std::find(up.begin(), up.end(), info.subOwnerCode) != up.end()) info.subOwnerCodes.push_back(code);
        }
    }
    return info;
}

DataPacket ReadSeats(SqliteDatabase& db, const std::string& nodeCode, const std::string& sectionCode,
                     const std::string& productCode) {
    return SeatPacket(db, "WHERE PRODUCTCODE = ? AND SECTIONCODE = ? AND NODECODE = ?",
                      {productCode, sectionCode, nodeCode});
}

// An order's seats use the same columns and shape as a section's seats.
DataPacket ReadOrderSeats(SqliteDatabase& db, const std::string& nodeCode, const std::string& orderCode) {
    return SeatPacket(db, "WHERE ORDERCODE = ? AND NODECODE = ?", {orderCode, nodeCode});
}

DataPacket ReadSaleClasses(SqliteDatabase& db, const std::string& nodeCode, const std::string& productCode) {
    // The same node and product key is bound to all three queries.
    const std::vector<Variant> key{nodeCode, productCode};
    DataPacket classes = QueryPacket(
        db,
        "SELECT NODECODE, PRODUCTCODE, SALECLASSCODE, SORTCODE, CNAME, TICKETNUM, LABEL, APPLYTIME, ENDTIME, "
        "ISSUITE, ISPRINTED, ISPRINTORIGINALLY FROM QOR_SALECLASS WHERE NODECODE = ? AND PRODUCTCODE = ? "
        "ORDER BY SALECLASSCODE",
        key);
    RequireFields(classes, {"NODECODE", "PRODUCTCODE", "SALECLASSCODE", "CNAME"});
    DataPacket privileges = QueryPacket(
        db,
        "SELECT NODECODE, PRODUCTCODE, OBJECTCODE, GROUPCODE, SALECLASSCODE, SALECLASSLEVEL, CHANGEDISCOUNT, "
        "CHANGEPRINT, ISVALID, OBJECTTYPE FROM QOR_SALECLASSPRIVILEGES WHERE NODECODE = ? AND PRODUCTCODE = ? "
        "ORDER BY NODECODE, PRODUCTCODE, OBJECTCODE, SALECLASSCODE, SALECLASSLEVEL",
        key);
    DataPacket levels = QueryPacket(
        db,
        "SELECT NODECODE, PRODUCTCODE, SALECLASSCODE, PRICELEVEL, TOTALPRICES, GIFTNUM, DISCOUNT "
        "FROM QOR_SALECLASSLEVEL WHERE NODECODE = ? AND PRODUCTCODE = ? ORDER BY SALECLASSCODE, PRICELEVEL",
        key);
    // Privileges and price levels are nested under each sale class by SALECLASSCODE; both detail
    // queries are sorted by that code first.
    NestDetail(classes, {"SALECLASSCODE"}, "qrySaleClassPrivileges", privileges);
    NestDetail(classes, {"SALECLASSCODE"}, "qrySaleClassLevel", levels);
    // Marked by the pay dialog: which classes it offers.
    AppendTextField(classes, "ISView", 1, "N");
    return classes;
}

DataPacket ReadProductPrivileges(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& productCode) {
    // Keeps the privilege rows that apply to this operator: type D rows whatever their object
    // code, and U, L and G rows whose object code equals the operator's user code, level or group.
    // instr orders them U, L, G, D (positions 1 to 4), then by action. The join adds the product's
    // STATUS, and a product with no row yields no privileges.
    return QueryPacket(
        db,
        "SELECT p.NODECODE, p.PRODUCTCODE, p.ObjectType, p.ObjectCode, p.ACTIONCODE, p.IsValid, d.STATUS "
        "FROM QOR_PRODUCT_PRIVILEGE p "
        "JOIN QOR_PRODUCT d ON d.NODECODE = p.NODECODE AND d.PRODUCTCODE = p.PRODUCTCODE "
        "WHERE p.NODECODE = ? AND p.PRODUCTCODE = ? AND (p.ObjectType = 'D' "
        "OR (p.ObjectType = 'U' AND p.ObjectCode = ?) OR (p.ObjectType = 'L' AND p.ObjectCode = ?) "
        "OR (p.ObjectType = 'G' AND p.ObjectCode = ?)) "
        "ORDER BY instr('ULGD', p.ObjectType), p.ACTIONCODE",
        {op.nodeCode, productCode, op.userCode, op.userLevel, op.groupCode});
}

DataPacket ReadPrices(SqliteDatabase& db, const std::string& nodeCode, const std::string& productCode) {
    // TOTALSEATS counts each price level's seats except those of KIND 'X'; a null KIND is counted
    // because of coalesce. A level with no seats gets 0 through the LEFT JOIN and coalesce. The
    // numbered parameters ?1 and ?2 are reused in both halves of the query.
    DataPacket prices = QueryPacket(
        db,
        "SELECT p.PRICELEVEL, p.PRICE, coalesce(s.TOTAL, 0) AS TOTALSEATS, p.PRICEMARK FROM QOR_PRICE_SHOW p "
        "LEFT JOIN (SELECT PRICELEVEL, count(*) AS TOTAL FROM QOR_SEAT_SHOW "
        "WHERE PRODUCTCODE = ?2 AND NODECODE = ?1 AND coalesce(KIND, '') <> 'X' GROUP BY PRICELEVEL) s "
        "ON s.PRICELEVEL = p.PRICELEVEL "
        "WHERE p.NODECODE = ?1 AND p.PRODUCTCODE = ?2 ORDER BY p.PRICELEVEL",
        {nodeCode, productCode});
    // TOTALSEATS comes from an expression with no declared type, so it is typed here as an
    // integer.
    DefineField(prices, "TOTALSEATS", FieldType::Integer);
    RequireFields(prices, {"PRICELEVEL"});
    return prices;
}

DataPacket ReadSections(SqliteDatabase& db, const std::string& nodeCode, const std::string& productCode,
                        const std::string& sectionCode) {
    const std::vector<Variant> key{nodeCode, productCode, sectionCode};
    // An empty sectionCode makes ?3 = '' true, so every section of the product is read, together
    // with their floors and rows.
    DataPacket sections = QueryPacket(
        db,
        "SELECT SECTIONCODE, CNAME, DESCRIPTION, BACKPIC, EXTRASTRING, CELLROWS, CELLCOLUMNS, STYLE, "
        "TTC_SECTIONGROUPCODE, ARENAXY FROM QOR_SECTION_SHOW "
        "WHERE NODECODE = ?1 AND PRODUCTCODE = ?2 AND (?3 = '' OR SECTIONCODE = ?3) ORDER BY ORDERNO, SECTIONCODE",
        key);
    RequireFields(sections, {"SECTIONCODE"});
    DataPacket floors = QueryPacket(
        db,
        "SELECT SECTIONCODE, FLOORNO, NAME, EXTRASTRING FROM QOR_FLOOR_SHOW "
        "WHERE NODECODE = ?1 AND PRODUCTCODE = ?2 AND (?3 = '' OR SECTIONCODE = ?3) ORDER BY SECTIONCODE, FLOORNO",
        key);
    const DataPacket rows = QueryPacket(
        db,
        "SELECT SECTIONCODE, FLOORNO, ROWNO, NAME, ROWKIND FROM QOR_ROW_SHOW "
        "WHERE NODECODE = ?1 AND PRODUCTCODE = ?2 AND (?3 = '' OR SECTIONCODE = ?3) "
        "ORDER BY SECTIONCODE, FLOORNO, ROWNO",
        key);
    // Rows are nested into floors first, so each floor already holds its rows by the time the
    // floors are nested into sections.
    NestDetail(floors, {"SECTIONCODE", "FLOORNO"}, "qryRow", rows, {"SECTIONCODE"});
    NestDetail(sections, {"SECTIONCODE"}, "qryFloor", floors);
    return sections;
}

DataPacket ReadTicketFaces(SqliteDatabase& db, const std::string& nodeCode, const std::string& productCode) {
    const std::vector<Variant> key{nodeCode, productCode};
    DataPacket faces = QueryPacket(
        db,
        "SELECT NODECODE, PRODUCTCODE, TICKETSTYLE, CNAME, TICKETWIDTH, TICKETHEIGHT, SUBQUANTITY, SUBWIDTH, "
        "SUBATLEFT, PRINTNAME, PRINTORDER, BACKPIC FROM QOR_TICKETFACE_SHOW "
        "WHERE NODECODE = ? AND PRODUCTCODE = ? ORDER BY TICKETSTYLE",
        key);
    const DataPacket elements = QueryPacket(
        db,
        "SELECT TICKETSTYLE, ELEMENTNO, ELEMENTTYPE, CAPTION, DATAFIELD, FONTNAME, FONTSIZE, FONTCOLOR, FONTSTYLE, "
        "ELEMENTLEFT, ELEMENTTOP, ELEMENTWIDTH, ELEMENTHEIGHT, ALIGNMENT, ROTATION, EXTRASTRING "
        "FROM QOR_TICKETFACE_ELEMENT_SHOW WHERE NODECODE = ? AND PRODUCTCODE = ? ORDER BY TICKETSTYLE, ELEMENTNO",
        key);
    const DataPacket sections = QueryPacket(
        db,
        "SELECT TICKETSTYLE, SectionType, SectionCode FROM QOR_TICKETFACE_SECTION_SHOW "
        "WHERE NODECODE = ? AND PRODUCTCODE = ? ORDER BY TICKETSTYLE, SectionType, SectionCode",
        key);
    // Each face gets its elements and face sections nested by TICKETSTYLE; both detail queries are
    // sorted by that style first.
    NestDetail(faces, {"TICKETSTYLE"}, "qryElement", elements, {"TICKETSTYLE"});
    NestDetail(faces, {"TICKETSTYLE"}, "qryFaceSection", sections, {"TICKETSTYLE"});
    return faces;
}

DataPacket ReadPlaces(SqliteDatabase& db, const std::string& nodeCode, bool validOnly) {
    // When validOnly binds as 0, the ? = 0 test passes every row; otherwise only places with
    // ISVALID = 'Y' are listed.
    return QueryPacket(db,
                       "SELECT PLACECODE, CNAME, ENAME, CITYCODE FROM QOR_PLACE "
                       "WHERE NODECODE = ? AND (? = 0 OR ISVALID = 'Y') ORDER BY CNAME, PLACECODE",
                       {nodeCode, Variant(validOnly)});
}

DataPacket ReadProductClasses(SqliteDatabase& db, const std::string& nodeCode) {
    return QueryPacket(db,
                       "SELECT PRODUCTCLASSCODE, CNAME, ENAME FROM QOR_PRODUCTCLASS WHERE NODECODE = ? "
                       "ORDER BY CNAME, PRODUCTCLASSCODE",
                       {nodeCode});
}

DataPacket SearchProducts(SqliteDatabase& db, const std::string& nodeCode, const DataPacket& conditions) {
    // The statement is made of fixed pieces, one per condition given, so each
    // shape gets its own plan; every value is bound.
    std::string sql =
        "SELECT p.PRODUCTCODE, p.PLACECODE, p.HAPPENTIME, p.CNAME, p.ENAME, p.ISREGIE, p.PLACEGROUP, p.CREATEGROUP, "
        "p.PRODUCTCLASSCODE, p.CHINESEURL, p.ENGLISHURL, p.PRODUCTINTRO, p.USERREGTYPE, p.POINTEDENTREPRENEUR, "
        "p.PRODUCTOWNERGROUP FROM QOR_PRODUCT p";
    // Only the node's products with STATUS '5' to '9' can be found, whatever the conditions say.
    std::string where = " WHERE p.NODECODE = ? AND p.STATUS IN ('5', '6', '7', '8', '9')";
    std::vector<Variant> params{nodeCode};

    // FROMDATE is inclusive from the start of its day.
    if (const auto from = ConditionDay(conditions, "FROMDATE")) {
        where += " AND p.HAPPENTIME >= ?";
        params.emplace_back(DateTimeToServerText(DateTime{*from}));
    }
    if (const auto to = ConditionDay(conditions, "TODATE")) {
        where += " AND p.HAPPENTIME < ?";
        // TODATE includes its whole day by comparing against the start of the next day, e.g.
        // TODATE 45000.6 floors to 45000 and binds day 45001 with <.
        params.emplace_back(DateTimeToServerText(DateTime{*to + 1}));
    }
    if (const std::string place = ConditionText(conditions, "PLACECODE"); !place.empty()) {
        where += " AND p.PLACECODE = ?";
        params.emplace_back(place);
    }
    if (const std::string cls = ConditionText(conditions, "PRODUCTCLASSCODE"); !cls.empty()) {
        where += " AND p.PRODUCTCLASSCODE = ?";
        params.emplace_back(cls);
    }
    const std::string trade = ConditionText(conditions, "TRADESHOW");
    // Only 'Y' and 'N' filter; any other value leaves trade shows unfiltered. With 'N', products
    // whose ISREGIE is NULL are also dropped, because NULL <> 'Y' is not true in SQL.
    if (trade == "Y") where += " AND p.ISREGIE = 'Y'";
    else if (trade == "N") where += " AND p.ISREGIE <> 'Y'";
    if (const std::string city = ConditionText(conditions, "CITYCODE"); !city.empty()) {
        // The place join is added only when a city is given. It is an inner join, so products
        // without a matching place row are dropped. The city is bound last, matching its
        // placeholder, which comes last in the WHERE clause.
        sql += " JOIN QOR_PLACE pl ON pl.NODECODE = p.NODECODE AND pl.PLACECODE = p.PLACECODE";
        where += " AND pl.CITYCODE = ?";
        params.emplace_back(city);
    }
    return QueryPacket(db, sql + where + " ORDER BY p.HAPPENTIME, p.PRODUCTCODE", params);
}

}  // namespace qor::platform
