/*
 * Builds the SQL for order-handler searches, runs it on the data server through a pipe, and turns
 * the returned packets into order and seat records; it also keeps a provider of lookup tables
 * (certificate types, pay modes, credit companies, products) that loads each table on first use. A
 * search function assembles a TOrderSql with SqlBuilder, ReadOrders streams the master rows with
 * their nested discount rows in batches, and BuildOrder copies each row into a record. BuildOrder
 * reads the fields in the same sequence for every row, so TPacketFields can find positions by
 * matching that sequence. The context, both providers and the pipe are module-level objects made
 * on first access; SetOrderHandlerContext empties the data provider's caches when the login
 * changes, and FinalizeOrderHandler releases all of them.
 */
#include "OrderHandlerCommon.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Clock.h"
#include "CoreMemberSys_ZKQ.h"
#include "FormatUtils.h"
#include "StringUtils.h"
#include "TPDBPipe.h"
#include "ValueConvert.h"

namespace qor {

using platform::DataPacket;
using platform::PacketRow;

TSPOrderHandler* SPOrderHandler = nullptr;
// Set by GetPayModes to the name of pay mode "8" whenever that row is listed, and cleared by
// FinalizeOrderHandler; it stays empty until GetPayModes has seen the row.
std::string gGovernmentSubsidyName;

namespace {

// Each of these is made on first use by its accessor and destroyed by FinalizeOrderHandler; after
// that, the next accessor call makes a fresh one.
std::unique_ptr<TQORContext> gContext;
std::unique_ptr<TodrHDataProvider> gDataProvider;
std::unique_ptr<TodrHOrderInfoDataProvider> gOrderProvider;
std::unique_ptr<platform::TTPDBPipe> gPipeProxy;

// Creates the pipe on first call, over platform::ORB(), and reuses it for every later server call.
platform::TTPDBPipe& PipeProxy() {
    if (!gPipeProxy) gPipeProxy = std::make_unique<platform::TTPDBPipe>(platform::ORB());
    return *gPipeProxy;
}

// The serialized login context goes with every server call, so each statement runs under the
// current node and user.
std::string ContextText() { return _odrHContext().AsString(); }

// --- reading packet rows ---------------------------------------------------------

// The field's position, remembered by the literal that names it: the rows of
// one search share their packet's shape, so a lookup is one name comparison.
int FieldPosition(const DataPacket& packet, const char* field) {
    // Keyed by the literal's address, not its text: two different literals that spell the same
    // name get separate entries. The map is thread_local, so threads never share it.
    thread_local std::unordered_map<const char*, int> known;
    auto [it, added] = known.try_emplace(field, -1);
    const int cached = it->second;
    // A remembered position is checked against the packet's own field name before use, because
    // another packet may lay out its fields differently. A stale position, or -1, falls through to
    // a fresh lookup.
    if (cached >= 0 && std::size_t(cached) < packet.fields.size() &&
        platform::SameName(packet.fields[std::size_t(cached)].name, field))
        return cached;
    // An absent field is stored as -1, which fails the check above, so it is looked up again on
    // every call.
    return it->second = packet.FieldIndex(field);
}

// The positions of a packet's fields, each name looked up once per layout:
// every row reads the same fifty fields in the same order, so the n-th name a
// row asks for is first compared with the previous row's n-th. The positions
// serve the next packet too while its fields are named as this one's, so a
// search of one order looks no name up.
class TPacketFields {
public:
    // Must be called once per packet, before its rows are read. When the field names match the
    // previous packet's, known_ and order_ are kept, so a second batch of the same query looks no
    // name up.
    void Use(const DataPacket& packet) {
        packet_ = &packet;
        next_ = 0;
        if (SameLayout(packet)) return;
        names_.clear();
        for (const platform::FieldDef& f : packet.fields) names_.push_back(f.name);
        known_.clear();
        order_.clear();
    }
    // Rewinds the sequence cursor. Call it before a row's first Of, or the row is matched against
    // the wrong slots.
    void NextRow() { next_ = 0; }
    // Fast path: the pair at next_ holds the same literal pointer. Otherwise the position comes
    // from known_ and overwrites the slot, so the next row matches again. For example, if row 1
    // asks ORDERFROM, ORDERSTATUS, ORDERCODE, those fill slots 0 to 2, and row 2 asking the same
    // three hits all three.
    int Of(const char* field) {
        if (next_ < order_.size() && order_[next_].first == field) return order_[next_++].second;
        auto [it, added] = known_.try_emplace(field, -1);
        // A missing field is stored as -1 in known_, so it is not searched for again under this
        // layout; Cell turns the -1 into an exception.
        if (added) it->second = packet_->FieldIndex(field);
        if (next_ < order_.size())
            order_[next_] = {field, it->second};
        else
            order_.emplace_back(field, it->second);
        ++next_;
        return it->second;
    }

private:
    // Compares the count and then each name in position order; the same names in a different order
    // count as a new layout.
    bool SameLayout(const DataPacket& packet) const {
        if (packet.fields.size() != names_.size()) return false;
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (packet.fields[i].name != names_[i]) return false;
        return true;
    }
    const DataPacket* packet_ = nullptr;
    std::vector<std::string> names_;  // of the packet the positions were found in
    // Positions found under the current layout, keyed by literal address.
    std::unordered_map<const char*, int> known_;
    // The literal asked for at each step of the last row, paired with its position.
    std::vector<std::pair<const char*, int>> order_;
    // How many of the current row's lookups have been made; this is the slot the next Of compares
    // against.
    std::size_t next_ = 0;
};

// Lets the Cell family below take either a bare DataPacket, found by name through the cache above,
// or a TPacketFields.
int FieldPosition(TPacketFields& fields, const char* field) { return fields.Of(field); }

template <class Fields>
const Variant& Cell(Fields& fields, const PacketRow& row, const char* field) {
    const int index = FieldPosition(fields, field);
    if (index < 0) throw std::runtime_error(std::string("Field '") + field + "' not found");
    return row.values[std::size_t(index)];
}

template <class Fields>
std::string Text(Fields& fields, const PacketRow& row, const char* field) {
    return platform::VariantToText(Cell(fields, row, field));
}

template <class Fields>
std::int32_t Int(Fields& fields, const PacketRow& row, const char* field) {
    const Variant& v = Cell(fields, row, field);
    if (v.IsNumber()) return std::int32_t(std::llround(v.AsNumber()));
    if (v.IsString()) return TryStrToInt(Trim(v.GetString())).value_or(0);
    return 0;
}

template <class Fields>
double Float(Fields& fields, const PacketRow& row, const char* field) {
    const Variant& v = Cell(fields, row, field);
    if (v.IsNumber()) return v.AsNumber();
    if (v.IsString()) return TryStrToFloat(Trim(v.GetString())).value_or(0);
    return 0;
}

template <class Fields>
DateTime Time(Fields& fields, const PacketRow& row, const char* field) {
    const Variant& v = Cell(fields, row, field);
    if (v.IsDateTime()) return v.GetDateTime();
    if (v.IsString()) return TryStrToDateTime(v.GetString()).value_or(DateTime{});
    return DateTime{};
}

// The text of a master value, moved out of the row (which is read once)
// into the record's empty field: swapped, so that neither side frees or copies.
void Take(TPacketFields& fields, PacketRow& row, const char* field, std::string& out) {
    // After the swap the row's cell holds whatever out held before, the empty string for a new
    // record. The field must therefore not be read from that row again.
    const int index = fields.Of(field);
    if (index < 0) throw std::runtime_error(std::string("Field '") + field + "' not found");
    Variant& v = row.values[std::size_t(index)];
    if (v.IsString())
        out.swap(const_cast<std::string&>(v.GetString()));
    else if (v.IsNull())
        out.clear();
    else
        out = platform::VariantToText(v);
}

// The names a listing looks up for every order, asked once per code.
class TOrderLookups {
public:
    // Fixes the listing's reference time and warms the provider caches that BuildOrder relies on:
    // certificate types for GetCertificateID, pay modes and credit companies for NeedPrintNote.
    TOrderLookups() : now_(Now()) {
        TodrHDataProvider& data = odrHDataProvider();
        data.GetCertificateTypes();
        data.GetPayModeData();
        data.GetCreditCompanyData();
    }
    // The moment the listing's orders are aged from.
    DateTime ListedAt() const { return now_; }
    // The first request for a code calls GetOrderFromDisplayName; later requests return the cached
    // name.
    const std::string& OrderFromName(const std::string& code) {
        auto [it, added] = fromNames_.try_emplace(code);
        if (added) it->second = GetOrderFromDisplayName(code);
        return it->second;
    }
    // Cached per pay mode and asked with action module "03". NeedPrintNote answers from the
    // provider's (module, pay mode) table and does not use the member id.
    bool PrintNote(const std::string& memberId, const std::string& payMode) {
        auto [it, added] = printNotes_.try_emplace(payMode);
        if (added) it->second = odrHDataProvider().NeedPrintNote(memberId, "03", payMode);
        return it->second;
    }
    // Orders come in a handful of prices: their texts are kept from one
    // listing to the next (a search of one order makes none).
    const std::string& PriceText(double price) {
        thread_local std::unordered_map<std::uint64_t, std::string> texts;
        // The whole cache is dropped at 4096 entries, so a run of many distinct prices cannot grow
        // it without limit.
        if (texts.size() >= 4096) texts.clear();
        std::uint64_t bits;  // by the bits: -0 and 0 keep their own texts
        std::memcpy(&bits, &price, sizeof bits);
        auto [it, added] = texts.try_emplace(bits);
        // Worked case: 0.0 and -0.0 differ in their sign bit, so each is formatted once and gets
        // its own entry, while every later 180.0 reuses the text of the first 180.0.
        if (added) it->second = FloatToStr(price);
        return it->second;
    }

private:
    // Read once at construction: every order in one listing is aged from the same instant.
    DateTime now_;
    // Display names of order sources, keyed by source code.
    std::unordered_map<std::string, std::string> fromNames_;
    // Print-note answers, keyed by pay mode code.
    std::unordered_map<std::string, bool> printNotes_;
};

// --- building the statements -----------------------------------------------------

// The customer comes masked where the sale class is WEBQJ: the server's view
// QOR_ORDER_CLIENT_MASKED cuts the name and stars the phones, so the stored
// ones never leave it.
constexpr const char* kMasterSql =
    "SELECT o.NODECODE, o.ORDERCODE, o.SALECLASSCODE AS SaleClassCode, o.SECTIONCODE AS SectionCode, o.ORDERFROM, "
    "o.PRODUCTCODE AS ProductCode, o.INVOICEHEAD, p.CNAME AS PRODUCTNAME, p.PRODUCTOWNERGROUP, o.ISGIFT AS IsGift, "
    "o.MEMBERID, pl.CNAME AS PLACENAME, p.HAPPENTIME AS PRODUCTHAPPENTIME, p.USERREGTYPE, "
    "sc.CNAME AS SALECLASSNAME, o.SEATCOUNT, o.RECEIVABLES, g.OwnerCode AS OWNERCODE, g.GroupType AS GROUPTYPE, "
    "o.CREATEGROUP, g.CName AS CREATEGROUPNAME, o.CREATEUSER, o.MEMBERCARDNO, cu.CName AS USERNAME, "
    "substr(hu.CName, 1, 100) AS ORDERHANDLERUSERNAME, o.CREATETIME AS ORDERTIME, o.CLIENTTYPE, "
    "c.CNAME AS CUSTOMERNAME, c.CELLPHONE AS CUSTOMERCELLPHONE, "
    "c.COMMENT AS ShippingComment, c.EMAIL, c.SEX, c.CLIENTLEVEL, c.IDENTTYPEID, "
    "c.TEL AS CUSTOMERTEL, "
    "c.CADDRESS AS FETCHADDRESS, o.FETCHWAY, o.ORDERSTATUS, o.ORDERHANDLERUSER, hg.CName AS ORDERHANDLERGROUP, "
    "o.ORDERHANDLERTIME, '' AS ORDERPASSWORD, it.IDENTTYPENAME, it.CERTIFICATETYPE, c.IDENTCODE, o.PAYMODECODE, "
    "o.ISFEEMEMBER AS ISFeeMember, o.ISPRINT "
    "FROM QOR_ORDER_SHOW o "
    "LEFT JOIN QOR_PRODUCT p ON p.NODECODE = o.NODECODE AND p.PRODUCTCODE = o.PRODUCTCODE "
    "LEFT JOIN QOR_PLACE pl ON pl.NODECODE = p.NODECODE AND pl.PLACECODE = p.PLACECODE "
    "LEFT JOIN QOR_GROUP g ON g.NodeCode = o.NODECODE AND g.GroupCode = o.CREATEGROUP "
    "LEFT JOIN QOR_SALECLASS sc ON sc.NODECODE = o.NODECODE AND sc.PRODUCTCODE = o.PRODUCTCODE "
    "AND sc.SALECLASSCODE = o.SALECLASSCODE "
    "LEFT JOIN QOR_ORDER_CLIENT_MASKED c ON c.NODECODE = o.NODECODE AND c.ORDERCODE = o.ORDERCODE "
    "LEFT JOIN QOR_MEMBER_IDENTTYPE it ON it.NODECODE = o.NODECODE AND it.IDENTTYPEID = c.IDENTTYPEID "
    "LEFT JOIN QOR_USER cu ON cu.UserCode = o.CREATEUSER "
    "LEFT JOIN QOR_USER hu ON hu.UserCode = o.ORDERHANDLERUSER "
    // A group code is unique within its node only: the handler's own node.
    "LEFT JOIN QOR_GROUP hg ON hg.NodeCode = hu.NodeCode AND hg.GroupCode = hu.GroupCode "
    "WHERE o.SEATCOUNT > 0";

// The password and the customer's masked fields are compared by the server:
// QOR_ORDERS_WHERE answers the codes of the orders whose column equals the value.
std::string OrdersWhereClause(const char* column) {
    // The column is spliced into the SQL text and only the value is bound, so callers pass literal
    // column names. For example, "TEL" yields o.ORDERCODE IN (SELECT value FROM
    // json_each(QOR_ORDERS_WHERE('TEL', ?))), which means the server function returns a JSON array
    // of codes.
    return std::string("o.ORDERCODE IN (SELECT value FROM json_each(QOR_ORDERS_WHERE('") + column + "', ?)))";
}

// Every builder starts from the master statement, whose WHERE clause already holds o.SEATCOUNT >
// 0, so each clause can be joined with AND.
class SqlBuilder {
public:
    // The master statement and its clauses grow in one buffer.
    SqlBuilder() {
        constexpr std::string_view master = kMasterSql;
        // Reserves room for the typical clauses up front, so adding them rarely reallocates the
        // buffer.
        sql_.Sql.reserve(master.size() + 1024);
        sql_.Sql.assign(master);
    }
    // One clause and the values of its placeholders, in order.
    void And(const std::string& clause, std::vector<Variant> values = {}) {
        sql_.Sql.append(" AND ").append(clause);
        // Values are appended in call order and must match the order in which their ? placeholders
        // appear in the accumulated text.
        for (Variant& v : values) sql_.Params.push_back(std::move(v));
    }
    // Moves the statement out; the builder is empty after this and is not reused.
    TOrderSql Done() { return std::move(sql_); }

private:
    TOrderSql sql_;
};

// Date-times compare at second precision: the part of a second is dropped.
DateTime Seconds(DateTime value) {
    // Example: 10:15:30.750 becomes 10:15:30.000. This applies to both ends of a BETWEEN range.
    DateTimeParts parts = DecodeDateTime(value);
    parts.msec = 0;
    return EncodeDateTime(parts);
}

DateTime AtTime(DateTime date, int hour, int minute, int second) {
    // Keeps the date part and replaces the time of day; AtTime(d, 23, 59, 59) is one second before
    // the next midnight.
    return DateTime{DateOf(date).days + EncodeTime(hour, minute, second).days};
}

}  // namespace

TQORContext& _odrHContext() {
    // Made on first call and shared by every caller until FinalizeOrderHandler releases it.
    if (!gContext) gContext = std::make_unique<TQORContext>();
    return *gContext;
}

// The bare master statement with no parameters.
TOrderSql OrderMasterSql() { return {kMasterSql, {}}; }

TOrderSql OrderSearchByCodeSql(const std::string& orderCode) {
    SqlBuilder b;
    // The code is bound as a parameter rather than spliced into the text.
    b.And("o.ORDERCODE = ?", {orderCode});
    return b.Done();
}

TOrderSql OrderSearchByPasswordSql(const std::string& password) {
    SqlBuilder b;
    b.And(OrdersWhereClause("ORDERPASSWORD"), {password});
    // Only orders created from 360 days before today up to one day after today match the password.
    b.And("o.CREATETIME BETWEEN ? AND ?", {IncDay(Today(), -360), IncDay(Today(), 1)});
    return b.Done();
}

// Box-office orders (source "1") in status "A", created by the given group, that still have at
// least one seat in status "A".
TOrderSql OrderSearchUnprintedSql(const std::string& nodeCode, const std::string& saleGroupCode) {
    SqlBuilder b;
    b.And("o.NODECODE = ?", {nodeCode});
    b.And("o.ORDERFROM = '1'");
    b.And("o.ORDERSTATUS = 'A'");
    b.And("o.CREATEGROUP = ?", {saleGroupCode});
    b.And("EXISTS (SELECT 1 FROM QOR_SEAT_SHOW s WHERE s.NODECODE = o.NODECODE AND s.ORDERCODE = o.ORDERCODE "
          "AND s.STATUS = 'A')");
    return b.Done();
}

TOrderSql OrderSearchByConditionSql(const TOrderHandlerSearchCondition& c) {
    // A prefix of "+o." turns the column into an expression, which in SQLite keeps the planner
    // from using that term's index. Example: with a 30-day creation window and a 7-day handling
    // window, 7 <= 30, so the handling-time index leads and the status, products and source terms
    // get the "+" prefix.
    SqlBuilder b;
    // A customer's name, phone, certificate or member card finds a handful
    // of orders through its own index; the order's source, status, window
    // and performances (which every detailed search names) must not lead the
    // plan then.
    const bool byCustomer =
        !c.NoName || !c.NoTelephone || !c.NoCellPhone || !c.NoCertificate || !c.NoMemberCard;
    // A handling-time window no wider than the creation window finds fewer
    // orders through its own index than the source's status does in the
    // creation window (handled orders are spread over the year).
    const bool byHandlerTime =
        !byCustomer && !c.NoHandlerTime &&
        (c.NoCreateTime || c.HandlerTimeTo.days - c.HandlerTimeFrom.days <= c.CreateTimeTo.days - c.CreateTimeFrom.days);
    // Applies to status, products and source. The creation time has its own choice below, and a
    // handling-time search with no creation window always takes the handling-time path.
    const std::string o = byCustomer || byHandlerTime ? "+o." : "o.";
    // Chosen performances lead: their index holds the source and the status,
    // the creation window is read from the order.
    const bool byProducts = !c.NoProducts && !c.ProductCodes.empty();
    // Each optional clause is added only when its "No" flag is false, so an empty condition leaves
    // just the master statement and the group scope.
    if (!c.NoCustomerType) b.And("o.CLIENTTYPE = ?", {c.CustomerType});
    if (!c.NoStatus) b.And(o + "ORDERSTATUS = ?", {c.OrderStatus});
    if (!c.NoProducts) {
        if (c.ProductCodes.empty()) {
            b.And("1 = 0");  // products asked for, none chosen
        } else {
            std::string in;
            std::vector<Variant> codes;
            for (const std::string& code : c.ProductCodes) {
                in += in.empty() ? "?" : ", ?";
                codes.emplace_back(code);
            }
            b.And(o + "PRODUCTCODE IN (" + in + ")", std::move(codes));
        }
    }
    if (!c.NoOrderFrom) {
        // Example: source "2" adds ORDERFROM = ?, ORDERFROM <> '1' and SYSTEMBOOKING = 'Y'; source
        // "1" adds only the first of these.
        b.And(o + "ORDERFROM = ?", {c.OrderFrom});
        // Said apart, so that the indexes of these orders, which leave the
        // box office's own sales out, serve the search.
        if (c.OrderFrom != "1") b.And("o.ORDERFROM <> '1'");
        if (c.OrderFrom == "2") b.And("o.SYSTEMBOOKING = 'Y'");
    }
    if (!c.NoName) b.And(OrdersWhereClause("CNAME"), {c.CustomerName});
    if (!c.NoTelephone) b.And(OrdersWhereClause("TEL"), {c.Telephone});
    if (!c.NoCellPhone) b.And(OrdersWhereClause("CELLPHONE"), {c.CellPhone});
    if (!c.NoCertificate)
        b.And("it.CERTIFICATETYPE = ? AND " + OrdersWhereClause("IDENTCODE"), {c.CertificateType, c.CertificateNo});
    if (!c.NoCreateTime)
        b.And((byProducts ? "+o." : o) + "CREATETIME BETWEEN ? AND ?",
              {Seconds(c.CreateTimeFrom), Seconds(c.CreateTimeTo)});
    if (!c.NoHandlerTime)
        b.And("o.ORDERHANDLERTIME BETWEEN ? AND ?", {Seconds(c.HandlerTimeFrom), Seconds(c.HandlerTimeTo)});
    if (!c.NoExpiryDate)
        b.And("o.FAILTIME BETWEEN ? AND ?", {AtTime(c.ExpiryDateFrom, 0, 0, 0), AtTime(c.ExpiryDateTo, 23, 59, 59)});
    if (!c.NoMemberCard) b.And("o.MEMBERCARDNO = ?", {c.MemberCardNo});
    // Web orders and operators of level "A" reach every group.
    if (c.LoginUserLevel != "A" && c.OrderFrom != "3") {
        // A negative scope accepts orders whose creating group is the scope group or is owned by
        // it; zero accepts only the scope group itself; a positive scope adds no clause.
        if (c.GroupScope < 0)
            b.And("(g.OwnerCode = ? OR g.GroupCode = ?)", {c.ScopeGroupCode, c.ScopeGroupCode});
        else if (c.GroupScope == 0)
            b.And("o.CREATEGROUP = ?", {c.ScopeGroupCode});
    }
    // A substring match: the wildcards in the address are escaped by ContainsPattern to suit the
    // ESCAPE '\' clause.
    if (!c.NoEMail) b.And("c.EMAIL LIKE ? ESCAPE '\\'", {ContainsPattern(c.EMail)});
    return b.Done();
}

std::string OrderDiscountDetailSql() {
    // Uses named parameters that match the master columns NODECODE and ORDERCODE. ReadOrders
    // passes this statement with kOrderDiscountDetailName, and each master row's discount rows
    // arrive as a nested data set under that name.
    return "SELECT NodeCode, OrderCode, SeatAmount, Price, TicketPrice, Discount FROM QOR_ORDER_DISCOUNT_SHOW "
           "WHERE NodeCode = :NODECODE AND OrderCode = :ORDERCODE AND SeatAmount > 0";
}

TOrderSql OrderSeatSql(const std::string& nodeCode, const std::string& orderCode) {
    // Sections, floors and rows are numbered per performance: joined on it too.
    return {"SELECT s.ORDERCODE AS OrderCode, sec.CNAME AS SectionName, f.NAME AS FloorName, r.NAME AS RowName, "
            "s.SEATCODE AS SeatCode, s.SEATNO AS SeatNo, s.STATUS AS Status, s.PRICELEVEL AS PriceLevel, "
            "d.PRICE AS Price, d.DISCOUNT AS Discount, d.TOTALPRICE AS TOTALPRICE, d.SEATAMOUNT AS SeatAmount "
            "FROM QOR_SEAT_SHOW s "
            "LEFT JOIN QOR_ORDER_DISCOUNT_SHOW d ON d.NODECODE = s.NODECODE AND d.ORDERCODE = s.ORDERCODE "
            "AND d.PRICELEVEL = s.PRICELEVEL "
            "LEFT JOIN QOR_SECTION_SHOW sec ON sec.NODECODE = s.NODECODE AND sec.PRODUCTCODE = s.PRODUCTCODE "
            "AND sec.SECTIONCODE = s.SECTIONCODE "
            "LEFT JOIN QOR_FLOOR_SHOW f ON f.NODECODE = s.NODECODE AND f.PRODUCTCODE = s.PRODUCTCODE "
            "AND f.SECTIONCODE = s.SECTIONCODE AND f.FLOORNO = s.FLOORNO "
            "LEFT JOIN QOR_ROW_SHOW r ON r.NODECODE = s.NODECODE AND r.PRODUCTCODE = s.PRODUCTCODE "
            "AND r.SECTIONCODE = s.SECTIONCODE AND r.FLOORNO = s.FLOORNO AND r.ROWNO = s.ROWNO "
            "WHERE s.NODECODE = ? AND s.ORDERCODE = ? "
            "ORDER BY s.PRICELEVEL, s.ROWNO, s.Y, s.X",
            {nodeCode, orderCode}};
}

std::string ContainsPattern(const std::string& text) {
    // Example: "50%_a" gives "%50\%\_a%". An empty text gives "%%", which matches anything that is
    // not null.
    std::string pattern = "%";
    for (char ch : text) {
        if (ch == '%' || ch == '_' || ch == '\\') pattern += '\\';
        pattern += ch;
    }
    return pattern + "%";
}

// Ages the order from the current time.
std::string GetOrderContinuedTime(DateTime orderTime) { return GetOrderContinuedTime(orderTime, Now()); }

std::string GetOrderContinuedTime(DateTime orderTime, DateTime now) {
    // The elapsed days as "%.2f" shows them: the whole part, then the hundredths as hours.
    // to_chars rounds as printf does, at a fraction of its cost (a listing ages every order).
    char text[400];
    // Example: 1.5 days gives "1.50", so the hundredths are 50, 50*24/100 is 12, and the result is
    // "1天12时". A span of 0.99 days gives lround(23.76) = 24, so "0天24时".
    const auto [end, ec] = std::to_chars(text, text + sizeof text, now.days - orderTime.days, std::chars_format::fixed, 2);
    // If the conversion fails, the view is empty and the result becomes "天0时".
    const std::string_view shown(text, ec == std::errc() ? std::size_t(end - text) : 0);
    const std::size_t point = shown.find('.');
    const int hundredths = point == shown.npos ? 0 : (shown[point + 1] - '0') * 10 + (shown[point + 2] - '0');
    // With no point found, substr takes the whole text.
    std::string out(shown.substr(0, point));
    out += "天";
    out += std::to_string(std::lround(hundredths * 24 / 100.0));
    out += "时";
    return out;
}

// --- the order provider ---------------------------------------------------------

namespace {

// The fields must be read in the same sequence for every row, since TPacketFields matches
// positions by sequence. Reading a field on only some rows would break the fast path for every
// read after it.
void BuildOrder(TPacketFields& m, PacketRow& row, TOrderLookups& lookups, TodrHOrderInfoRecord& r) {
    // Each master value is read once: its text moves into the record.
    const auto T = [&](const char* field, std::string& out) { Take(m, row, field, out); };
    T("ORDERCODE", r.OrderCode);
    T("SECTIONCODE", r.SectionCode);
    T("ISGIFT", r.IsGift);
    T("PRODUCTCODE", r.ProductCode);
    T("USERREGTYPE", r.UserRegType);
    T("PRODUCTNAME", r.ProductName);
    T("PLACENAME", r.PlaceName);
    T("SALECLASSCODE", r.SaleClassCode);
    T("GROUPTYPE", r.GroupType);
    T("CREATEGROUP", r.CreateGroup);
    T("CREATEGROUPNAME", r.CreateGroupName);
    T("OWNERCODE", r.OwnerCode);
    T("ORDERFROM", r.OrderFrom.Code);
    r.OrderFrom.Name = lookups.OrderFromName(r.OrderFrom.Code);
    T("CREATEUSER", r.CreateUser);  // read either way: every row asks for its fields in one order
    // Web orders (source "3") show their creating group in place of the user.
    if (r.OrderFrom.Code == "3") r.CreateUser.assign("(").append(r.CreateGroup).append(")网上售票");
    T("MEMBERID", r.MemberID);
    T("CUSTOMERNAME", r.CustomerName);
    T("CUSTOMERTEL", r.CustomerTel);
    T("CUSTOMERCELLPHONE", r.CustomerCellPhone);
    T("FETCHADDRESS", r.ShippingAddress);
    T("ShippingComment", r.ShippingComment);
    T("INVOICEHEAD", r.InvoiceHead);
    T("EMAIL", r.EMail);
    T("SEX", r.Sex);
    T("CLIENTLEVEL", r.ClientLevel);
    T("IDENTCODE", r.CertificateNo);
    T("ORDERHANDLERGROUP", r.OrderHandlerGroup);
    T("ORDERHANDLERUSER", r.OrderHandlerUser);
    T("PAYMODECODE", r.PayModeCode);
    T("PRODUCTOWNERGROUP", r.ProductOwnerGroup);
    T("ISFeeMember", r.IsFeeMember);
    T("MEMBERCARDNO", r.MemberCardNo);
    // "-1" is stored for an order without a card and is shown as empty.
    if (r.MemberCardNo == "-1") r.MemberCardNo.clear();
    T("USERNAME", r.CreateUserName);
    T("ORDERHANDLERUSERNAME", r.OrderHandlerUserName);
    r.OrderTime = Time(m, row, "ORDERTIME");
    r.ContinuedTime = GetOrderContinuedTime(r.OrderTime, lookups.ListedAt());
    T("ISPRINT", r.IsPrint);
    r.IsPrintNote = lookups.PrintNote(r.MemberID, r.PayModeCode);
    T("FETCHWAY", r.ShippingWay.Code);
    r.ShippingWay.Name = GetShippingWayDisplayName(r.ShippingWay.Code);
    T("CLIENTTYPE", r.CustomerType.Code);
    r.CustomerType.Name = GetCustomerTypeDisplayName(r.CustomerType.Code);
    T("CERTIFICATETYPE", r.CertificateType.Code);
    T("IDENTTYPENAME", r.CertificateType.Name);
    // Looks the code up in the provider's certificate types, which the lookups' constructor has
    // already loaded; an unknown code gives -1.
    r.CertificateType.ID = GetCertificateID(r.CertificateType.Code);
    T("ORDERSTATUS", r.OrderStatus.Code);
    r.OrderStatus.Name = GetOrderStatusDisplayname(r.OrderStatus.Code);
    r.SeatCount = Int(m, row, "SEATCOUNT");
    r.IdentTypeID = Int(m, row, "IDENTTYPEID");
    r.Receivables = Float(m, row, "RECEIVABLES");
    r.ProductHappenTime = Time(m, row, "PRODUCTHAPPENTIME");
    r.OrderHandlerTime = Time(m, row, "ORDERHANDLERTIME");

    // The discount rows: the first one's discount labels the sale class, each
    // adds "price X amount;" to the description.
    const Variant& nested = Cell(m, row, kOrderDiscountDetailName);
    std::string discount;
    if (nested.IsDataSet() && nested.GetDataSet()) {
        const DataPacket& d = *nested.GetDataSet();
        for (std::size_t i = 0; i < d.rows.size(); ++i) {
            // The discount rows are read through the bare-packet path, whose cache is keyed by the
            // literal.
            if (i == 0) discount = Text(d, d.rows[i], "Discount");
            r.Description += lookups.PriceText(Float(d, d.rows[i], "Price"));
            r.Description += 'X';
            r.Description += Text(d, d.rows[i], "SeatAmount");
            r.Description += ';';
        }
    }
    T("SALECLASSNAME", r.SaleClassName);
    // The class name is read after the discount rows so that the discount can be appended to it.
    r.SaleClassName.append("(").append(discount).append("%)");
}

}  // namespace

std::unique_ptr<TodrHOrderInfoList> TodrHOrderInfoDataProvider::ReadOrders(const TOrderSql& master) {
    // The statement is kept on the provider along with its parameters.
    lastMaster_ = master;
    // The tables a record looks names up in are read first: nothing may call
    // the server while the orders come.
    TOrderLookups lookups;
    auto orders = std::make_unique<TodrHOrderInfoList>();
    // thread_local, so positions persist across searches on one thread, and a repeated search on
    // the same layout looks no names up.
    thread_local TPacketFields fields;
    // In parts, each made into records and dropped before the next: a long
    // listing never stands in memory twice.
    PipeProxy().GetMasterDetailBatches(
        ContextText(), master.Sql, master.Params, OrderDiscountDetailSql(), kOrderDiscountDetailName,
        kListingBatchRows, [&](DataPacket& packet) {
            // Checks each batch's layout before its rows are read.
            fields.Use(packet);
            for (PacketRow& row : packet.rows) {
                fields.NextRow();
                // A call-centre order still being made is no order to handle yet.
                if (Text(fields, row, "ORDERFROM") != "3" && Text(fields, row, "ORDERSTATUS") == "N") continue;
                BuildOrder(fields, row, lookups, orders->AddNew());
            }
        });
    return orders;
}

std::unique_ptr<TodrHOrderInfoList> TodrHOrderInfoDataProvider::SearchOrderHandlerInfoEx(
    const TOrderHandlerSearchCondition& condition) {
    // Each search only builds its statement; the reading is shared through ReadOrders.
    return ReadOrders(OrderSearchByConditionSql(condition));
}

std::unique_ptr<TodrHOrderInfoList> TodrHOrderInfoDataProvider::SearchOrderHandlerInfoEx(const std::string& orderCode) {
    return ReadOrders(OrderSearchByCodeSql(orderCode));
}

std::unique_ptr<TodrHOrderInfoList> TodrHOrderInfoDataProvider::SearchOrderHandlerInfoExPS(const std::string& password) {
    return ReadOrders(OrderSearchByPasswordSql(password));
}

std::unique_ptr<TodrHOrderInfoList> TodrHOrderInfoDataProvider::SearchUnprintedOrders() {
    // Unprinted orders are those of the login node and group.
    const TQORContext& context = _odrHContext();
    return ReadOrders(OrderSearchUnprintedSql(context.LoginNodeCode(), context.LoginGroupCode()));
}

std::unique_ptr<TodrHSeatInfoList> TodrHOrderInfoDataProvider::SearchOrderHandlerSeatInfo(const std::string& nodeCode,
                                                                                          const std::string& orderCode) {
    // The statement's text is kept on the provider; the rows are read in one call, not in batches.
    const TOrderSql sql = OrderSeatSql(nodeCode, orderCode);
    lastSeatSql_ = sql.Sql;
    const DataPacket p = PipeProxy().GetData(ContextText(), sql.Sql, sql.Params);
    auto seats = std::make_unique<TodrHSeatInfoList>();
    for (const PacketRow& row : p.rows) {
        auto s = std::make_unique<TodrHSeatInfoRecord>();
        // A missing column throws from Cell; a null name reads as whatever VariantToText makes of
        // it.
        s->SectionName = Text(p, row, "SectionName");
        s->FloorName = Text(p, row, "FloorName");
        s->RowName = Text(p, row, "RowName");
        s->SeatCode = Text(p, row, "SeatCode");
        s->SeatNo = Text(p, row, "SeatNo");
        s->Status = Text(p, row, "Status");
        s->OrderCode = Text(p, row, "OrderCode");
        s->PriceLevel = Text(p, row, "PriceLevel");
        s->Discount = Int(p, row, "Discount");
        s->SeatAmount = Int(p, row, "SeatAmount");
        s->Price = Float(p, row, "Price");
        s->TotalPrice = Float(p, row, "TOTALPRICE");
        seats->Add(std::move(s));
    }
    return seats;
}

namespace {

// ISVALID of a switch, or nothing without its row.
std::optional<std::string> SwitchValue(const std::string& key) {
    // Only the first row counts when a key has several.
    const DataPacket p =
        PipeProxy().GetData(ContextText(), "SELECT ISVALID FROM QOR_SYSINFO_SHOW WHERE CUSTOMMODULE = ?", {key});
    if (p.rows.empty()) return std::nullopt;
    return Text(p, p.rows.front(), "ISVALID");
}

}  // namespace

// An absent switch reads as "N"; otherwise the stored value is returned unchanged.
std::string TodrHOrderInfoDataProvider::IsOrderVaildDay() { return SwitchValue("ORDER_VALID_DAY").value_or("N"); }

std::string TodrHOrderInfoDataProvider::GetSysInfo() {
    // Only a stored "Y" gives "Y"; an absent row or any other value gives "N".
    return SwitchValue("CONTROLOUTPRINTKIND").value_or("") == "Y" ? "Y" : "N";
}

TodrHOrderInfoDataProvider& odrHOrderInfoDataProvider() {
    // Made on first call; FinalizeOrderHandler releases it.
    if (!gOrderProvider) gOrderProvider = std::make_unique<TodrHOrderInfoDataProvider>();
    return *gOrderProvider;
}

// --- the data provider ----------------------------------------------------------

const std::vector<TCertificateTypeCodeName>& TodrHDataProvider::GetCertificateTypes() {
    // Loaded once and kept until ClearCache, in IDENTTYPEID order.
    if (!certificatesLoaded_) {
        const DataPacket p = read_.GetData(
            ContextText(), "SELECT IDENTTYPEID, IDENTTYPENAME, CERTIFICATETYPE FROM QOR_MEMBER_IDENTTYPE ORDER BY IDENTTYPEID");
        certificates_.clear();
        for (const PacketRow& row : p.rows)
            certificates_.push_back(
                {Text(p, row, "CERTIFICATETYPE"), Text(p, row, "IDENTTYPENAME"), Int(p, row, "IDENTTYPEID")});
        certificatesLoaded_ = true;
    }
    return certificates_;
}

// An order sent to a delivery point opens with its own way chosen.
const std::vector<TCodeName>& TodrHDataProvider::GetShippingWays() { return _GetShippingWayTypeInfoArr(); }

void TodrHDataProvider::GetPayModeData() {
    // The rows stay in payModes_ in display order for GetPayModes to walk; they are loaded once
    // until ClearCache.
    if (payModesLoaded_) return;
    payModes_.SetData(read_.GetData(ContextText(),
                                    "SELECT d.PAYMODECODE, d.ACTIONMODULE, p.CNAME, d.IsPrintNote "
                                    "FROM QOR_PAYMODE_DISPLAY d JOIN QOR_PAYMODE p ON p.PAYMODECODE = d.PAYMODECODE "
                                    "ORDER BY p.Display"));
    // Asked of every listing: looked up once per module and pay mode, the first row's word.
    printNotes_.clear();
    // Keyed by (action module, pay mode). try_emplace keeps the first row for a repeated pair.
    for (payModes_.First(); !payModes_.Eof(); payModes_.Next())
        printNotes_.try_emplace({payModes_.FieldByName("ACTIONMODULE").AsString(),
                                 payModes_.FieldByName("PAYMODECODE").AsString()},
                                payModes_.FieldByName("IsPrintNote").AsString() == "Y");
    // Rewinds so that the next walk over payModes_ starts at the first row.
    payModes_.First();
    payModesLoaded_ = true;
}

std::string TodrHDataProvider::GetPayModeName(const std::string& payModeCode) {
    // A separate table of every pay mode, not split by module; loaded once until ClearCache. An
    // unknown code gives "".
    if (!payModeNamesLoaded_) {
        const DataPacket p = read_.GetData(ContextText(), "SELECT PAYMODECODE, CNAME FROM QOR_PAYMODE");
        payModeNames_.clear();
        for (const PacketRow& row : p.rows) payModeNames_.push_back({Text(p, row, "PAYMODECODE"), Text(p, row, "CNAME")});
        payModeNamesLoaded_ = true;
    }
    for (const TPayModeItem& mode : payModeNames_)
        if (mode.Code == payModeCode) return mode.Name;
    return "";
}

std::vector<TPayModeItem> TodrHDataProvider::GetPayModes(const std::string& orderFrom) {
    GetPayModeData();
    // Example: source "2" takes rows of module "02", source "3" rows of "03", and source "1" the
    // rows whose module is empty.
    const std::string module = orderFrom == "2" ? "02" : orderFrom == "3" ? "03" : "";
    // Any other source takes the rows without an action module.
    std::vector<TPayModeItem> modes;
    for (payModes_.First(); !payModes_.Eof(); payModes_.Next()) {
        if (payModes_.FieldByName("ACTIONMODULE").AsString() != module) continue;
        const std::string code = payModes_.FieldByName("PAYMODECODE").AsString();
        const std::string name = payModes_.FieldByName("CNAME").AsString();
        // The government subsidy is never chosen by hand.
        if (code == "8")
            gGovernmentSubsidyName = name;
        else
            modes.push_back({code, name});
    }
    return modes;
}

bool TodrHDataProvider::NeedPrintNote(const std::string&, const std::string& actionModule,
                                      const std::string& payModeCode) {
    GetPayModeData();
    GetCreditCompanyData();
    const auto found = printNotes_.find({actionModule, payModeCode});
    return found != printNotes_.end() && found->second;
}

void TodrHDataProvider::GetCreditCompanyData() {
    // Filtered by the login node and owner, and loaded once until ClearCache; a login change
    // clears it through SetOrderHandlerContext.
    if (creditLoaded_) return;
    const TQORContext& context = _odrHContext();
    creditCompanies_.SetData(read_.GetData(
        ContextText(),
        "SELECT * FROM QOR_CREDIT_COMPONY WHERE NodeCode = ? AND ISValid = 'Y' AND OwnerCode = ? ORDER BY COMPONY_NAME",
        {context.LoginNodeCode(), context.LoginOwnerCode()}));
    creditLoaded_ = true;
}

std::vector<TCreditCompanyItem> TodrHDataProvider::GetCreditCompanyList() {
    GetCreditCompanyData();
    std::vector<TCreditCompanyItem> list;
    // In company-name order, as the statement sorts them.
    for (creditCompanies_.First(); !creditCompanies_.Eof(); creditCompanies_.Next())
        list.push_back({creditCompanies_.FieldByName("COMPONY_CODE").AsString(),
                        creditCompanies_.FieldByName("COMPONY_NAME").AsString()});
    return list;
}

int TodrHDataProvider::GetFeeMemberPayModes(const std::vector<TPayModeItem>& modes) {
    // The position of pay mode "M" in the given list.
    return GetCurrentPayModes("M", modes);
}

int TodrHDataProvider::GetCurrentPayModes(const std::string& code, const std::vector<TPayModeItem>& modes) {
    // Gives 0 both when no entry matches and when the first entry is the match.
    for (std::size_t i = 0; i < modes.size(); ++i)
        if (modes[i].Code == code) return int(i);
    return 0;
}

bool TodrHDataProvider::NeedPostPurchaInfo() {
    // Reads every switch on each call, uncached; the first POSTMEMBERPURCHAINFO row decides, and
    // no such row gives false.
    const DataPacket p = read_.GetData(ContextText(), "SELECT * FROM QOR_SYSINFO_SHOW");
    for (const PacketRow& row : p.rows)
        if (Text(p, row, "CUSTOMMODULE") == "POSTMEMBERPURCHAINFO") return Text(p, row, "ISVALID") == "Y";
    return false;
}

std::unique_ptr<TClientDataSet> TodrHDataProvider::GetPlaceDataSource() {
    // A new data set for each call, owned by the caller.
    auto places = std::make_unique<TClientDataSet>("cdsPlace");
    places->SetData(read_.GetData(ContextText(), "SELECT PLACECODE, CNAME FROM QOR_PLACE WHERE NODECODE = ?",
                                  {_odrHContext().LoginNodeCode()}));
    return places;
}

std::vector<TProductClassItem> TodrHDataProvider::GetProductClass() {
    const DataPacket p = read_.GetData(
        ContextText(), "SELECT PRODUCTCLASSCODE, CNAME FROM QOR_PRODUCTCLASS WHERE NODECODE = ?",
        {_odrHContext().LoginNodeCode()});
    // The list starts with an empty code and name, so the first choice means no class.
    std::vector<TProductClassItem> classes{{"", ""}};
    for (const PacketRow& row : p.rows) classes.push_back({Text(p, row, "PRODUCTCLASSCODE"), Text(p, row, "CNAME")});
    return classes;
}

void TodrHDataProvider::SearchProduct(const std::string& placeCode, const std::string& productClassCode, DateTime from,
                                      DateTime to, const std::string& namePart) {
    // Only products in status 5 or 6 whose time lies in the window are found; each optional filter
    // is added only when its text is non-empty.
    std::string sql =
        "SELECT p.NODECODE, p.PRODUCTCODE, p.CNAME, p.HAPPENTIME, p.PRODUCTOWNERGROUP, pl.CNAME AS PLACENAME "
        "FROM QOR_PRODUCT p JOIN QOR_PLACE pl ON pl.NODECODE = p.NODECODE AND pl.PLACECODE = p.PLACECODE "
        "WHERE p.NODECODE = ? AND p.STATUS IN ('5', '6') AND p.HAPPENTIME BETWEEN ? AND ?";
    std::vector<Variant> params{_odrHContext().LoginNodeCode(), Seconds(from), Seconds(to)};
    if (!placeCode.empty()) {
        sql += " AND p.PLACECODE = ?";
        params.emplace_back(placeCode);
    }
    if (!productClassCode.empty()) {
        sql += " AND p.PRODUCTCLASSCODE = ?";
        params.emplace_back(productClassCode);
    }
    if (!namePart.empty()) {
        sql += " AND p.CNAME LIKE ? ESCAPE '\\'";
        params.emplace_back(ContainsPattern(namePart));
    }
    // Replaces the previous results held in products_.
    products_.SetData(read_.GetData(ContextText(), sql, params));
}

bool TodrHDataProvider::UpdateCustomerClientInfo(const std::string& orderCode, const std::string& name,
                                                 const std::string& address, const std::string& telephone,
                                                 const std::string& cellphone, const std::string& certificateNo,
                                                 const std::string& shippingComment, const std::string& invoiceHead,
                                                 const std::string& shippingWay, int identTypeId) {
    const std::string node = _odrHContext().LoginNodeCode();
    // The client row must be updated exactly once. Otherwise false is returned and the order row
    // is not touched.
    if (write_.ExecSQL(ContextText(),
                       "UPDATE QOR_ORDER_CLIENT_SHOW SET CNAME = ?, CADDRESS = ?, TEL = ?, CELLPHONE = ?, "
                       "IDENTTYPEID = ?, IDENTCODE = ?, COMMENT = ? WHERE NODECODE = ? AND ORDERCODE = ?",
                       {name, address, telephone, cellphone, identTypeId, certificateNo, shippingComment, node,
                        orderCode}) != 1)
        return false;
    // True only if the order row's update also counts exactly one row.
    return write_.ExecSQL(ContextText(),
                          "UPDATE QOR_ORDER_SHOW SET INVOICEHEAD = ?, FETCHWAY = ? WHERE NODECODE = ? AND ORDERCODE = ?",
                          {invoiceHead, shippingWay, node, orderCode}) == 1;
}

void TodrHDataProvider::ClearCache() {
    // Each table reloads lazily on its next request.
    certificatesLoaded_ = payModesLoaded_ = creditLoaded_ = payModeNamesLoaded_ = false;
    certificates_.clear();
    payModeNames_.clear();
    printNotes_.clear();
    payModes_.Close();
    creditCompanies_.Close();
    products_.Close();
}

TodrHDataProvider& odrHDataProvider() {
    // Made on first call; SetOrderHandlerContext clears its caches, and FinalizeOrderHandler
    // releases it.
    if (!gDataProvider) gDataProvider = std::make_unique<TodrHDataProvider>();
    return *gDataProvider;
}

std::string GetPayModeDisplayName(const std::string& orderFrom, const std::string& payModeCode) {
    // Builds the module's list on each call, which also updates gGovernmentSubsidyName; code "8"
    // is left out of that list, so it gives "".
    for (const TPayModeItem& mode : odrHDataProvider().GetPayModes(orderFrom))
        if (mode.Code == payModeCode) return mode.Name;
    return "";
}

int GetCertificateID(const std::string& code) {
    // Loads the certificate types if needed; an unknown code gives -1.
    for (const TCertificateTypeCodeName& type : odrHDataProvider().GetCertificateTypes())
        if (type.Code == code) return type.ID;
    return -1;
}

std::vector<std::string> OrderCustomerLines(const TodrHOrderInfoRecord& order) {
    // One key=value line each; the telephone falls back to the cell phone when it is empty, and
    // the certificate type is the numeric id.
    return {"CustomerName=" + order.CustomerName,
            "CertificateType=" + std::to_string(order.IdentTypeID),
            "CertificateNo=" + order.CertificateNo,
            "ShippingAddress=" + order.ShippingAddress,
            "Sex=" + order.Sex,
            "CustomerTelNo=" + (order.CustomerTel.empty() ? order.CustomerCellPhone : order.CustomerTel),
            "ClientLevel=" + order.ClientLevel};
}

bool UpdateCustomerClientInfo(const std::string& orderCode, const std::string& name, const std::string& address,
                              const std::string& telephone, const std::string& cellphone,
                              const std::string& certificateNo, const std::string& shippingComment,
                              const std::string& invoiceHead, const std::string& shippingWay, int identTypeId) {
    // Uses the shared data provider, made on first use.
    return odrHDataProvider().UpdateCustomerClientInfo(orderCode, name, address, telephone, cellphone, certificateNo,
                                                       shippingComment, invoiceHead, shippingWay, identTypeId);
}

bool SetOrderHandlerContext(const std::string& contextText) {
    TQORContext& context = _odrHContext();
    // Copies are taken before the context is replaced, so the old node and user can be compared
    // with the new ones.
    const std::string node = context.LoginNodeCode(), user = context.LoginUserCode();
    context.SetAsString(contextText);
    const bool changed = context.LoginNodeCode() != node || context.LoginUserCode() != user;
    // Example: the same node with another user counts as a change, so the caches are cleared and
    // true is returned. The order provider is left as it is.
    if (changed && gDataProvider) gDataProvider->ClearCache();
    return changed;
}

void FinalizeOrderHandler() {
    // Every later accessor call makes a fresh object.
    gContext.reset();
    gDataProvider.reset();
    gOrderProvider.reset();
    gPipeProxy.reset();
    gGovernmentSubsidyName.clear();
}

}  // namespace qor
