/*
 * Builds the packets and texts that order tests send to the server, and reads or writes the SQLite
 * database file directly, bypassing the server. Seat deltas, buyer rows, pay lines and CR LF
 * settlement parameters are filled field by field. PricedAtList fills an order's qryDiscount with
 * one row per price level, using counts and prices read from the file, and sets RECEIVABLES to
 * their sum. OrderTest chains these steps: FreeSeats picks seats from the file, Lock creates the
 * order through Till() and keeps the answered packet in created_, PricedOrder prices that kept
 * packet, and SoldOrder settles it with one pay line of the list total.
 */
#include "OrderTestSupport.h"
#include "OrderPackets.h"
#include "PipeProxy.h"

#include <sqlite3.h>

#include <memory>

namespace qor::platform::testing {

namespace {

// Finds the column by name, so callers need not know the column order. An unknown field throws
// runtime_error. The row must already be sized to the fields, or values.at throws out_of_range.
void SetCell(DataPacket& p, PacketRow& row, const std::string& field, Variant value) {
    const int index = p.FieldIndex(field);
    if (index < 0) throw std::runtime_error("no field " + field);
    row.values.at(static_cast<std::size_t>(index)) = std::move(value);
}

}  // namespace

DataPacket SeatDelta(const std::vector<std::int64_t>& seatCodes) {
    DataPacket delta;
    // The five columns are in this order. The values and original lists below follow the same
    // order.
    delta.fields = {{"SEATCODE", FieldType::Integer, 0, true, {}},
                    {"KIND", FieldType::String, 1, false, {}},
                    {"ORDERCODE", FieldType::String, 16, false, {}},
                    {"STATUS", FieldType::String, 1, false, {}},
                    {"SELECTED", FieldType::String, 1, true, {}}};
    for (std::int64_t code : seatCodes) {
        PacketRow row;
        // Each seat becomes a Modified row. Its original holds the values before the change (no
        // order code, STATUS "F", SELECTED "N") and its values hold the new ones. The seat code
        // and KIND are the same on both sides.
        row.kind = RowKind::Modified;
        row.values = {Variant(code), Variant("N"), Variant("TempCode"), Variant("B"), Variant("Y")};
        row.original = {Variant(code), Variant("N"), Variant(), Variant("F"), Variant("N")};
        delta.rows.push_back(row);
    }
    return delta;
}

void AddBuyer(DataPacket& order, const std::string& name, int identTypeId, const std::string& idNumber,
              std::int64_t seatCode) {
    // Takes the packet held by the first row's qryOrderClientInfo cell. The new row is pushed onto
    // that packet, not onto a copy.
    DataPacket& buyers = *Cell(order, 0, "qryOrderClientInfo").GetDataSet();
    PacketRow row;
    row.kind = RowKind::Inserted;
    // The row is sized to the buyer layout first so that every SetCell index exists. Fields not
    // set below keep default Variants.
    row.values.resize(buyers.fields.size());
    SetCell(buyers, row, "NAME", name);
    SetCell(buyers, row, "IDENTTYPEID", identTypeId);
    SetCell(buyers, row, "IDNUM", idNumber);
    SetCell(buyers, row, "SEATCODE", seatCode);
    buyers.rows.push_back(row);
}

DataPacket PayLines(const std::vector<Pay>& lines) {
    DataPacket p;
    p.fields = {{"PayModeCode", FieldType::String, 20, false, {}},
                {"CName", FieldType::String, 20, false, {}},
                {"PayMoney", FieldType::Float, 0, false, {}},
                {"Remark", FieldType::String, 20, false, {}}};
    for (const Pay& line : lines) {
        PacketRow row;
        row.kind = RowKind::Inserted;
        // CName and Remark are always empty strings; only the mode and the money vary. For
        // example, {{"X", 300}} gives one Inserted row: "X", "", 300, "".
        row.values = {Variant(line.mode), Variant(""), Variant(line.money), Variant("")};
        p.rows.push_back(row);
    }
    return p;
}

// SaleSort is fixed at 01; every other value comes from SettleText. With only a code given, the
// defaults give Action=1, an empty CreditCompany, IsNeedCharge=False, ConnectJexByDB=Y, and empty
// CardNo and PassWord.
std::string SettleParams(const SettleText& t) {
    return "Action=" + t.action + "\r\nSaleSort=01\r\nOrderCode=" + t.orderCode + "\r\nCreditCompany=" +
           t.creditCompany + "\r\nIsNeedCharge=" + t.needCharge + "\r\nConnectJexByDB=" + t.connectMode + "\r\nCardNo=" + t.cardNo +
           "\r\nPassWord=" + t.password + "\r\n";
}

// Only ServerError is caught, so any other exception passes through to the test.
std::string Refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const ServerError& e) {
        return e.what();
    }
    return "<no refusal>";
}

std::string Dump(const std::string& file, const std::string& sql) {
    SqliteDatabase db(file, SQLITE_OPEN_READONLY);
    auto stmt = db.Prepare(sql);
    std::string out;
    // Each cell is its text or "<null>", joined by "|" with no trailing separator. Rows (1,'a')
    // and (2,NULL) give "1|a\n2|<null>\n"; an empty result gives "".
    while (stmt.Step()) {
        for (int c = 0; c < stmt.ColumnCount(); ++c)
            out += (c ? "|" : "") + (stmt.ColumnIsNull(c) ? std::string("<null>") : std::string(stmt.ColumnText(c)));
        out += "\n";
    }
    return out;
}

std::string DirectValue(const std::string& file, const std::string& sql) {
    SqliteDatabase db(file, SQLITE_OPEN_READONLY);
    auto stmt = db.Prepare(sql);
    // No row and a NULL first value both give "<null>". PricedAtList prices a level that has no
    // price row at 0 because of this.
    if (!stmt.Step() || stmt.ColumnIsNull(0)) return "<null>";
    return std::string(stmt.ColumnText(0));
}

void DirectExec(const std::string& file, const std::string& sql) {
    SqliteDatabase db(file, SQLITE_OPEN_READWRITE);
    RegisterServerFunctions(db);  // the column guards call them
    db.Exec(sql);
}

std::vector<std::int64_t> OrderTest::FreeSeats(const std::string& product, const std::string& section, int count,
                                               const std::string& kind, const std::string& level) {
    SqliteDatabase db(file_, SQLITE_OPEN_READONLY);
    // Only seats with STATUS 'F' and the given KIND are chosen. An empty level matches every price
    // level through the "? = ''" test, which is why level is bound twice. Ordering by SEATCODE
    // makes the pick repeatable.
    auto stmt = db.Prepare(
        "SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = ? AND SECTIONCODE = ? AND STATUS = 'F' AND KIND = ? "
        "AND (? = '' OR PRICELEVEL = ?) ORDER BY SEATCODE LIMIT ?");
    stmt.BindAll({product, section, kind, level, level, count});
    std::vector<std::int64_t> seats;
    while (stmt.Step()) seats.push_back(stmt.ColumnInt(0));
    // Too few free seats throws instead of returning a shorter list.
    if (static_cast<int>(seats.size()) != count) throw std::runtime_error("not enough free seats");
    return seats;
}

std::string OrderTest::Lock(const std::string& context, const std::string& product, const std::string& section,
                            const std::vector<std::int64_t>& seats, bool isBook) {
    // The seat count sent is the size of the vector, so it agrees with the number of delta rows.
    DataPacket order = Till().CreateOrderAndBooking(isBook, context, product, section,
                                                      static_cast<int>(seats.size()), SeatDelta(seats));
    // An answer with no rows counts as a refusal: an empty code is returned and nothing is stored.
    if (order.rows.empty()) return {};
    const std::string code = Text(order, 0, "ORDERCODE");
    // The packet is kept under its code so that PricedOrder prices exactly what the server
    // answered. A repeated code replaces the earlier packet.
    created_[code] = std::move(order);
    return code;
}

// created_.at throws out_of_range for a code that Lock did not store.
DataPacket OrderTest::PricedOrder(const std::string& orderCode) { return PricedAtList(file_, created_.at(orderCode)); }

Variant& CellOf(DataPacket& packet, const std::string& field) {
    // An unknown field gives index -1, which becomes a huge size_t, so at() throws. A packet with
    // no rows throws as well.
    return packet.rows.at(0).values.at(static_cast<std::size_t>(packet.FieldIndex(field)));
}

DataPacket PricedPacketOf(const std::string& file, const std::string& code, const std::string& product) {
    DataPacket order = EmptyPacket(OrderLayout());
    PacketRow& row = order.rows.emplace_back();
    row.values.resize(order.fields.size());
    // Every DataSet field gets its own empty nested packet with that field's child layout. This
    // lets PricedAtList read qryDiscount as a packet.
    for (std::size_t f = 0; f < order.fields.size(); ++f)
        if (order.fields[f].type == FieldType::DataSet)
            row.values[f] = Variant(std::make_shared<DataPacket>(EmptyPacket(order.fields[f].children)));
    CellOf(order, "NODECODE") = Variant("01");
    CellOf(order, "ORDERCODE") = Variant(code);
    CellOf(order, "PRODUCTCODE") = Variant(product);
    return PricedAtList(file, std::move(order));
}

DataPacket PricedAtList(const std::string& file, DataPacket order) {
    auto Value = [&file](const std::string& sql) { return DirectValue(file, sql); };
    const std::string orderCode = Text(order, 0, "ORDERCODE");
    PacketRow& head = order.rows.at(0);
    const std::string product = Text(order, 0, "PRODUCTCODE");
    // Level rows go into a new shared packet copied from the current qryDiscount. That packet
    // replaces the cell only after every level has been added.
    auto levels = std::make_shared<DataPacket>(Nested(order, 0, "qryDiscount"));
    double total = 0;
    // Twelve levels each get a row, even when the order has no seat of that level; such a row has
    // SEATAMOUNT 0 and TOTALPRICE 0.
    for (char level : std::string("ABCDEFGHJKMN")) {
        const std::string l(1, level);
        const int n = std::stoi(Value("SELECT count(*) FROM QOR_SEAT_SHOW WHERE ORDERCODE = '" + orderCode +
                                      "' AND PRICELEVEL = '" + l + "'"));
        const std::string priceText =
            Value("SELECT PRICE FROM QOR_PRICE_SHOW WHERE PRODUCTCODE = '" + product + "' AND PRICELEVEL = '" + l + "'");
        // A level with no price row gets price 0. For example, 2 seats at a level priced 180 give
        // TOTALPRICE 360 and add 360 to RECEIVABLES.
        const double price = priceText == "<null>" ? 0.0 : std::stod(priceText);
        PacketRow row;
        row.kind = RowKind::Inserted;
        row.values.resize(levels->fields.size());
        SetCell(*levels, row, "NODECODE", "01");
        SetCell(*levels, row, "ORDERCODE", orderCode);
        SetCell(*levels, row, "PRICELEVEL", l);
        SetCell(*levels, row, "SEATAMOUNT", n);
        SetCell(*levels, row, "DISCOUNT", 100);
        SetCell(*levels, row, "PRICE", price);
        SetCell(*levels, row, "TICKETPRICE", price);
        SetCell(*levels, row, "TOTALPRICE", n * price);
        SetCell(*levels, row, "PRINTORIGINAL", "N");
        levels->rows.push_back(row);
        total += n * price;
    }
    // RECEIVABLES is the sum of every level's TOTALPRICE. PayModeCode "X" is the same mode
    // SoldOrder uses for its single pay line.
    SetCell(order, head, "qryDiscount", Variant(levels));
    SetCell(order, head, "RECEIVABLES", total);
    SetCell(order, head, "PayModeCode", "X");
    SetCell(order, head, "FetchWay", "1");
    SetCell(order, head, "PRINTTICKET", "1");
    SetCell(order, head, "SALECLASSCODE", "SC01");
    return order;
}

double OrderTest::ListTotal(const std::string& orderCode) {
    // Sums each of the order's seats' level price, matched on node, performance and level. An
    // order with no matching seats sums to NULL, Value answers "<null>", and std::stod throws.
    return std::stod(Value(
        "SELECT sum(p.PRICE) FROM QOR_SEAT_SHOW s JOIN QOR_PRICE_SHOW p ON p.NODECODE = s.NODECODE AND "
        "p.PRODUCTCODE = s.PRODUCTCODE AND p.PRICELEVEL = s.PRICELEVEL WHERE s.ORDERCODE = '" + orderCode + "'"));
}

std::string OrderTest::SoldOrder(const std::string& context, const std::string& product, const std::string& section,
                                 int seats) {
    const std::string code = Lock(context, product, section, FreeSeats(product, section, seats));
    if (code.empty()) throw std::runtime_error("the seats could not be locked");
    // The settlement uses SettleText defaults apart from the code, and is paid by one "X" line of
    // the list total. Only an answer of 1 counts as settled; any other answer throws with the
    // number.
    const int result = Till().SaleAccount(context, SettleParams({code}), PricedOrder(code), DataPacket(),
                                            PayLines({{"X", ListTotal(code)}}));
    if (result != 1) throw std::runtime_error("settlement answered " + std::to_string(result));
    return code;
}

}  // namespace qor::platform::testing
