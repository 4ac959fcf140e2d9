// The box office's operations on the embedded server: its reads, seat locks
// into a new order, the account state, release, the cart and ticket output;
// the settlements run in OrderSettlement.cpp, the ceilings in SaleCeilings.cpp.
#include "TicketOfficeService.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "BoxOfficeReads.h"
#include "Clock.h"
#include "HoldSweep.h"
#include "OrderPackets.h"
#include "OrderRules.h"
#include "OrderSettlement.h"
#include "OrderStore.h"
#include "PacketShape.h"
#include "QORBase32.h"

namespace qor::platform {

namespace {

// A claim on a print made before this is stale: its till died mid-print.
std::string StaleClaimBefore() { return DateTimeToServerText(qor::IncMinute(qor::Now(), -kTicketPrintClaimMinutes)); }

// Where a seat is, as a clerk reads it: "一楼A区1排5号".
std::string SeatPlace(SqliteDatabase& db, const std::string& nodeCode, std::int64_t seatCode) {
    const DataPacket seat = QueryPacket(
        db,
        "SELECT coalesce(sec.CNAME, '') || coalesce(r.NAME, '') || "
        "CASE WHEN s.ISADDITION = 'Y' THEN '加' ELSE '' END || s.SEATNO || '号' "
        "FROM QOR_SEAT_SHOW s "
        "LEFT JOIN QOR_SECTION_SHOW sec ON sec.NODECODE = s.NODECODE "
        "AND sec.PRODUCTCODE = s.PRODUCTCODE AND sec.SECTIONCODE = s.SECTIONCODE "
        "LEFT JOIN QOR_ROW_SHOW r ON r.NODECODE = s.NODECODE AND r.PRODUCTCODE = s.PRODUCTCODE "
        "AND r.SECTIONCODE = s.SECTIONCODE AND r.FLOORNO = s.FLOORNO AND r.ROWNO = s.ROWNO "
        "WHERE s.SEATCODE = ? AND s.NODECODE = ?",
        {seatCode, nodeCode});
    return seat.rows.empty() ? std::string() : seat.rows.front().values[0].GetString();
}

// Seat codes of the changed rows of a seat delta, distinct and in order.
std::vector<std::int64_t> DeltaSeatCodes(const DataPacket& delta) {
    std::vector<std::int64_t> codes;
    for (const PacketRow& row : delta.rows) {
        if (row.kind != RowKind::Modified && row.kind != RowKind::Inserted) continue;
        if (auto code = WholeOf(ValueOf(delta, row, "SEATCODE"))) codes.push_back(*code);
    }
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

// "?6, ?7, ..." for `count` values after the first five; one kept statement per count.
std::string SeatPlaceholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += (i ? ", ?" : "?") + std::to_string(i + 6);
    return text;
}

// The lock of `count` seats. Only seats still free are taken; any other seat
// makes the count fall short. The seats are found by their codes alone ("+"
// keeps the section index out). Each text is made once per thread and count.
const std::string& SeatLockSql(std::size_t count) {
    thread_local std::map<std::size_t, std::string> texts;  // its nodes stay put: the texts given out stay valid
    std::string& text = texts[count];
    if (text.empty())
        text = "UPDATE QOR_SEAT_SHOW SET STATUS = 'B', ORDERCODE = ?1 "
               "WHERE SEATCODE IN (" + SeatPlaceholders(count) + ") AND +NODECODE = ?2 AND +PRODUCTCODE = ?3 "
               "AND +SECTIONCODE = ?4 AND STATUS = 'F' AND coalesce(KIND, '') <> 'X' "
               "AND (?5 = 0 OR coalesce(KIND, '') <> 'C')";
    return text;
}

std::string OrderStatus(SqliteDatabase& db, const std::string& nodeCode, const std::string& orderCode) {
    const DataPacket order = QueryPacket(
        db, "SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE NODECODE = ? AND ORDERCODE = ?", {nodeCode, orderCode});
    return order.rows.empty() ? std::string() : order.rows.front().values[0].GetString();
}

bool Accounted(const std::string& status) { return status == "A" || status == "O"; }

// The order's columns as the box office reads them, in its layout's order.
// The pick-up password stays on the server: no screen of the box office reads it.
constexpr const char* kOrderColumns =
    "NODECODE, ORDERCODE, DOMAINCODE, PRODUCTCODE, BARCODE, SECTIONCODE, PRINTTICKET, ORDERSTATUS, "
    "ORDERPASSWORD, LASTTICKETCODE, ENDTIME, RECEIVABLES, SEATCOUNT, SYSTEMBOOKING, CREATENODE, CREATEGROUP, "
    "CREATEUSER, CREATETIME, TERMINALCODE, DISCOUNTMENDER, DISCOUNTCHANGETIME, PAYEENODE, PAYEEGROUP, PAYEE, "
    "GATHERINGTIME, GATHERINGPLACE, ISGIFT, ISPRINTPRICE, SALECLASSCODE, ISSUITE, ISPLACERESERVE, ORDERFROM, "
    "CLIENTTYPE, MEMBERID, INVOICEHEAD, PAYMODECODE, FETCHWAY, MEMBERCLASSID, ISFEEMEMBER, ISONECARD, MEMBERGROUP, "
    "MEMBERCARDNO, FAILTIME";

constexpr int ColumnCount(std::string_view columns) {
    int count = 1;
    for (char c : columns) count += c == ',' ? 1 : 0;
    return count;
}

// A new order in OrderLayout (LayoutRow), as the box office gets it.
DataPacket OrderPacket(DataPacket order) {
    // One customer row, so that the dialogs can edit it in place: in the
    // empty packet of its own that the row in OrderLayout came with.
    DataPacket& customer =
        *order.rows.front().values[static_cast<std::size_t>(order.FieldIndex("SQLForeBookClient"))].GetDataSet();
    PacketRow& row = customer.rows.emplace_back();
    row.values.resize(customer.fields.size());
    auto set = [&](const char* name, Variant value) {
        row.values[static_cast<std::size_t>(customer.FieldIndex(name))] = std::move(value);
    };
    const auto of = [&](const char* name) {
        return order.rows.front().values[static_cast<std::size_t>(order.FieldIndex(name))];
    };
    set("NODECODE", of("NODECODE"));
    set("PKID", 1);
    set("ORDERCODE", of("ORDERCODE"));
    set("PRODUCTCODE", of("PRODUCTCODE"));
    set("CLIENTLEVEL", "3");
    return order;
}

constexpr const char* kTicketSql =
    "SELECT t.BARCODE, t.PARVALUE, sec.CNAME AS SECTIONNAME, sec.ENAME AS SECTIONENAME, "
    "sec.DESCRIPTION AS SECTIONDES, sec.EDESCRIPTION AS SECTIONEDES, f.NAME AS FLOORNAME, f.ENAME AS FLOORENAME, "
    "r.NAME AS ROWNAME, CASE WHEN s.ISADDITION = 'Y' THEN '加' ELSE '' END || s.SEATNO || '号' AS SEATNAME, "
    "s.DESCRIPTION AS SEATDESC, p.HAPPENTIME, pr.VIPMARK, t.GIFTMARK, t.DISCOUNTMARK, NULL AS TICKETMARK, p.ORDERNO, "
    "ci.NAME AS CLIENTNAME, it.IDENTTYPENAME AS IDTYPENAME, ci.IDNUM, t.TICKETSERIAL, NULL AS SALETEL, "
    "o.ORDERHANDLERTIME, t.PRINTTIME, t.ORDERCODE, pr.PRICEMARK, NULL AS MEMBERMARK "
    "FROM QOR_TICKET_SHOW t "
    "JOIN QOR_SEAT_SHOW s ON s.SEATCODE = t.SEATCODE "
    "JOIN QOR_PRODUCT p ON p.NODECODE = t.NODECODE AND p.PRODUCTCODE = t.PRODUCTCODE "
    "LEFT JOIN QOR_SECTION_SHOW sec ON sec.NODECODE = s.NODECODE AND sec.PRODUCTCODE = s.PRODUCTCODE "
    "AND sec.SECTIONCODE = s.SECTIONCODE "
    "LEFT JOIN QOR_FLOOR_SHOW f ON f.NODECODE = s.NODECODE AND f.PRODUCTCODE = s.PRODUCTCODE "
    "AND f.SECTIONCODE = s.SECTIONCODE AND f.FLOORNO = s.FLOORNO "
    "LEFT JOIN QOR_ROW_SHOW r ON r.NODECODE = s.NODECODE AND r.PRODUCTCODE = s.PRODUCTCODE "
    "AND r.SECTIONCODE = s.SECTIONCODE AND r.FLOORNO = s.FLOORNO AND r.ROWNO = s.ROWNO "
    "LEFT JOIN QOR_PRICE_SHOW pr ON pr.NODECODE = s.NODECODE AND pr.PRODUCTCODE = s.PRODUCTCODE "
    "AND pr.PRICELEVEL = s.PRICELEVEL "
    "LEFT JOIN QOR_ORDER_SHOW o ON o.NODECODE = t.NODECODE AND o.ORDERCODE = t.ORDERCODE "
    "LEFT JOIN QOR_ORDER_CLIENTINFO_SHOW ci ON ci.rowid = (SELECT c.rowid FROM QOR_ORDER_CLIENTINFO_SHOW c "
    "WHERE c.NODECODE = t.NODECODE AND c.ORDERCODE = t.ORDERCODE AND c.SEATCODE = t.SEATCODE ORDER BY c.PKID LIMIT 1) "
    "LEFT JOIN QOR_MEMBER_IDENTTYPE it ON it.NODECODE = ci.NODECODE AND it.IDENTTYPEID = ci.IDENTTYPEID "
    "WHERE t.NODECODE = ? AND t.ORDERCODE = ? AND t.SEATCODE = ?";

DataPacket ReadTicket(SqliteDatabase& db, const std::string& nodeCode, const std::string& orderCode,
                      std::int64_t seatCode) {
    return QueryLayout(db, kTicketSql, {nodeCode, orderCode, seatCode}, TicketLayout());
}

// 24 characters: node, performance, serial, random digits. Node, performance
// and serial alone name the ticket; the digits make the code unguessable.
std::string TicketBarcode(const std::string& nodeCode, const std::string& productCode, std::int64_t serial) {
    std::string product = productCode.substr(0, 8);
    product.insert(0, 8 - product.size(), '0');
    std::string serialText = std::to_string(serial % 1000000);
    serialText.insert(0, 6 - serialText.size(), '0');
    return nodeCode.substr(0, 2) + product + serialText + RandomDigits(8);
}

}  // namespace

DataPacket TicketOfficeService::GetSeat(const std::string& context, const std::string& sectionCode,
                                        const std::string& productCode) {
    return session_->ReadAs(context, [&](const ContextOperator& op) {
        return ReadSeats(db_, op.nodeCode, sectionCode, productCode);
    });
}

DataPacket TicketOfficeService::GetSaleClass(const std::string& context, const std::string& productCode) {
    return session_->ReadAs(context,
                            [&](const ContextOperator& op) { return ReadSaleClasses(db_, op.nodeCode, productCode); });
}

DataPacket TicketOfficeService::GetProductPrivilege(const std::string& context, const std::string& productCode) {
    return session_->ReadAs(context, [&](const ContextOperator& op) {
        return ReadProductPrivileges(db_, session_->KnownOperator(op), productCode);
    });
}

DataPacket TicketOfficeService::GetPrice(const std::string& context, const std::string& productCode) {
    return session_->ReadAs(context,
                            [&](const ContextOperator& op) { return ReadPrices(db_, op.nodeCode, productCode); });
}

DataPacket TicketOfficeService::GetSection(const std::string& context, const std::string& productCode,
                                           const std::string& sectionCode) {
    return session_->ReadAs(context, [&](const ContextOperator& op) {
        return ReadSections(db_, op.nodeCode, productCode, sectionCode);
    });
}

DataPacket TicketOfficeService::GetTicketFace(const std::string& context, const std::string& productCode) {
    return session_->ReadAs(context,
                            [&](const ContextOperator& op) { return ReadTicketFaces(db_, op.nodeCode, productCode); });
}

DataPacket TicketOfficeService::GetValidPlaceBrief(const std::string& context, bool validOnly) {
    return session_->ReadAs(context,
                            [&](const ContextOperator& op) { return ReadPlaces(db_, op.nodeCode, validOnly); });
}

DataPacket TicketOfficeService::GetProductClassBrief(const std::string& context) {
    return session_->ReadAs(context, [&](const ContextOperator& op) { return ReadProductClasses(db_, op.nodeCode); });
}

DataPacket TicketOfficeService::SearchProduct(const std::string& context, const DataPacket& conditions) {
    return session_->ReadAs(context,
                            [&](const ContextOperator& op) { return SearchProducts(db_, op.nodeCode, conditions); });
}

std::optional<DataPacket> TicketOfficeService::LockNewOrder(const BoxOfficeOperator& op, bool isBook,
                                                            const std::string& productCode,
                                                            const std::string& sectionCode, int seatCount,
                                                            const std::vector<std::int64_t>& seats) {
    // The order lasts until the performance; its domain is the performance's.
    Variant domain, endTime;
    bool ownRegie = false;
    {
        static const std::string onSale =
            "SELECT DOMAINCODE, HAPPENTIME, ISREGIE = 'Y' AND CREATEGROUP = ?3 FROM QOR_PRODUCT "
            "WHERE NODECODE = ?1 AND PRODUCTCODE = ?2 AND STATUS IN ('5', '6')";
        SqliteStatement& product = db_.Cached(onSale);
        StatementReset reset{product};
        product.BindAll({op.nodeCode, productCode, op.groupCode});
        if (!product.Step())
            throw ServerError("the performance '" + productCode + "' is not on sale at node '" + op.nodeCode + "'");
        if (!product.ColumnIsNull(0)) domain = Variant(std::string(product.ColumnText(0)));
        endTime = Variant(std::string(product.ColumnText(1)));
        ownRegie = product.ColumnInt(2) != 0;
    }
    // The right the search offered the performance by: to sell, or to book.
    const ServerSession::SeatRights rights = session_->RightsOn(op, productCode, ownRegie);
    if (!(isBook ? rights.book : rights.sell))
        throw ServerError("the operator '" + op.userCode + "' may not " + (isBook ? "book" : "sell") +
                          " seats of the performance '" + productCode + "'");
    if (seats.empty() || seatCount != static_cast<int>(seats.size())) return std::nullopt;
    // Seats of clients that died are free again before this order looks for its own.
    // Holds last minutes: one sweep in kHoldSweepEverySeconds of a busy box office is enough.
    const DateTime now = qor::Now();
    if (op.nodeCode != sweptNode_ || now >= qor::IncSecond(sweptAt_, kHoldSweepEverySeconds) || now < sweptAt_) {
        platform::SweepStaleHolds(db_, op.nodeCode);
        sweptNode_ = op.nodeCode;
        sweptAt_ = now;
    }

    const std::string orderCode = session_->NewOrderCode(op.nodeCode);
    // The head goes in before its seats point at it: the seats' deferred
    // foreign key then finds it at once, and nothing is left to look up at
    // the commit. No pick-up password yet: a booking draws one or takes the
    // customer's. Every column the box office reads is written here, its
    // default included, so the answer is the row as it went in, with no read
    // back; a lock that falls short rolls it back with the rest.
    const Variant none;
    const std::vector<Variant> head{
        op.nodeCode, orderCode, domain, productCode, orderCode + RandomDigits(16), sectionCode,
        none,                              // PRINTTICKET
        "N", none, none,                   // ORDERSTATUS, ORDERPASSWORD, LASTTICKETCODE
        endTime, 0.0, seatCount, "N",      // ENDTIME, RECEIVABLES, SEATCOUNT, SYSTEMBOOKING
        op.nodeCode, op.groupCode, op.userCode, DateTimeToServerText(now),
        none, none, none, none, none, none, none, none,  // TERMINALCODE .. GATHERINGPLACE
        "N", "Y", none, "N", "N",          // ISGIFT, ISPRINTPRICE, SALECLASSCODE, ISSUITE, ISPLACERESERVE
        "1", none, -1,                     // ORDERFROM, CLIENTTYPE, MEMBERID
        none, none, none, none, none, none, none, none, none,  // INVOICEHEAD .. FAILTIME
    };
    static const std::string insertHead = [] {
        std::string sql = std::string("INSERT INTO QOR_ORDER_SHOW (") + kOrderColumns + ", ISBOOK, HOLDCONNECTION) VALUES (";
        for (int i = 1; i <= ColumnCount(kOrderColumns) + 2; ++i) sql += (i > 1 ? ", ?" : "?") + std::to_string(i);
        return sql + ")";
    }();
    std::vector<Variant> insert = head;
    insert.emplace_back(isBook ? "Y" : "N");
    insert.emplace_back(session_->ConnectionId());
    RunWrite(db_, insertHead, insert);
    DataPacket order = OrderPacket(LayoutRow(OrderLayout(), head));

    std::vector<Variant> params;
    params.reserve(5 + seats.size());
    params.insert(params.end(), {orderCode, op.nodeCode, productCode, sectionCode, Variant(isBook)});
    for (std::int64_t seat : seats) params.emplace_back(seat);
    const int locked = RunWrite(db_, SeatLockSql(seats.size()), params);
    if (locked != seatCount) return std::nullopt;
    return order;
}

void TicketOfficeService::OrderCreationEnded(bool committed) {
    session_->CodesEnded(committed);
    if (!committed) sweptNode_.clear();  // the sweep was rolled back with the order
}

DataPacket TicketOfficeService::CreateOrderAndBooking(bool isBook, const std::string& context,
                                                      const std::string& productCode, const std::string& sectionCode,
                                                      int seatCount, const DataPacket& seatDelta) {
    const std::vector<std::int64_t> seats = DeltaSeatCodes(seatDelta);
    std::optional<DataPacket> answer;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        answer = LockNewOrder(op, isBook, productCode, sectionCode, seatCount, seats);
        return answer.has_value();
    }, [this](bool committed) { OrderCreationEnded(committed); });
    return answer ? std::move(*answer) : EmptyPacket(OrderLayout());
}

DataPacket TicketOfficeService::CreateOrderByBatch(const std::string& batchCode, const std::string& context,
                                                   const std::string& productCode, const std::string& sectionCode,
                                                   int seatCount, const DataPacket& seatDelta) {
    const std::vector<std::int64_t> seats = DeltaSeatCodes(seatDelta);
    std::optional<DataPacket> answer;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        std::string cart = batchCode;
        if (cart.empty()) {
            cart = op.nodeCode + "B" + qor::Int64ToBase32(NextSequence(db_, "BATCH", op.nodeCode), 7);
            RunWrite(db_,
                     "INSERT INTO QOR_ORDER_BATCH (NODECODE, BATCHCODE, BATCHSTATUS, CREATEGROUP, CREATEUSER, CREATETIME) "
                     "VALUES (?, ?, 'N', ?, ?, ?)",
                     {op.nodeCode, cart, op.groupCode, op.userCode, NowText()});
        } else if (!QueryWhole(db_,
                               "SELECT EXISTS (SELECT 1 FROM QOR_ORDER_BATCH b WHERE b.NODECODE = ?1 "
                               "AND b.BATCHCODE = ?2 AND b.BATCHSTATUS = 'N' AND b.CREATEUSER = ?3) "
                               "AND NOT EXISTS (SELECT 1 "
                               "FROM QOR_ORDER_SHOW WHERE NODECODE = ?1 AND BATCHCODE = ?2 "
                               "AND ORDERSTATUS IN ('A', 'O'))",
                               {op.nodeCode, cart, op.userCode})) {
            // Released, accounted (or settling), another operator's or no cart of this node.
            return false;
        }
        answer = LockNewOrder(op, false, productCode, sectionCode, seatCount, seats);
        if (!answer) return false;
        RunWrite(db_, "UPDATE QOR_ORDER_SHOW SET BATCHCODE = ? WHERE NODECODE = ? AND ORDERCODE = ?",
                 {cart, op.nodeCode, TextOf(*answer, answer->rows.front(), "ORDERCODE")});
        AppendTextField(*answer, "BATCHCODE", 16, cart);
        return true;
    }, [this](bool committed) { OrderCreationEnded(committed); });
    return answer ? std::move(*answer) : EmptyPacket(CartOrderLayout());
}

bool TicketOfficeService::ReleaseBatch(const std::string& context, const std::string& batchCode) {
    bool released = false;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        const DataPacket cart = QueryPacket(
            db_, "SELECT BATCHSTATUS, CREATEGROUP FROM QOR_ORDER_BATCH WHERE NODECODE = ? AND BATCHCODE = ?",
            {op.nodeCode, batchCode});
        if (cart.rows.empty()) return false;
        if (TextOf(cart, cart.rows.front(), "CREATEGROUP") != op.groupCode)
            throw ServerError("the cart '" + batchCode + "' is not of the sale point '" + op.groupCode +
                              "': it is not released");
        const std::string status = cart.rows.front().values[0].GetString();
        if (status == "C") {
            released = true;  // nothing left to free
            return false;
        }
        // Paid seats are never freed: a cart with an accounted order stays as it is.
        if (status != "N" || QueryWhole(db_,
                                        "SELECT EXISTS (SELECT 1 FROM QOR_ORDER_SHOW WHERE NODECODE = ? "
                                        "AND BATCHCODE = ? AND ORDERSTATUS IN ('A', 'O'))",
                                        {op.nodeCode, batchCode}))
            return false;
        const std::string open =
            "SELECT ORDERCODE FROM QOR_ORDER_SHOW WHERE NODECODE = ?1 AND BATCHCODE = ?2 AND ORDERSTATUS = 'N'";
        for (const PacketRow& order : QueryPacket(db_, open, {op.nodeCode, batchCode}).rows)
            AskOrderRules(db_, OrderRoad::CartRelease, {op, session_->ConnectionId()}, order.values[0].GetString());
        RunWrite(db_,
                 "UPDATE QOR_SEAT_SHOW SET STATUS = 'F', ORDERCODE = NULL WHERE ORDERCODE IN (" + open +
                     ") AND NODECODE = ?1 AND STATUS = 'B'",
                 {op.nodeCode, batchCode});
        RunWrite(db_, "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'C' WHERE ORDERCODE IN (" + open + ") AND NODECODE = ?1",
                 {op.nodeCode, batchCode});
        RunWrite(db_, "UPDATE QOR_ORDER_BATCH SET BATCHSTATUS = 'C' WHERE NODECODE = ? AND BATCHCODE = ?",
                 {op.nodeCode, batchCode});
        released = true;
        return true;
    });
    return released;
}

DataPacket TicketOfficeService::GetSaleClassByBatch(const std::string& context, const std::string& productCode,
                                                    const std::string& saleClassCode) {
    return session_->ReadAs(context, [&](const ContextOperator& op) {
        DataPacket classes = ReadSaleClasses(db_, op.nodeCode, productCode);
        const int code = classes.FieldIndex("SALECLASSCODE");
        std::erase_if(classes.rows, [&](const PacketRow& row) {
            return row.values[static_cast<std::size_t>(code)].GetString() != saleClassCode;
        });
        return classes;
    });
}

DataPacket TicketOfficeService::GetSeatByBatch(const std::string& context, const std::string& orderCode) {
    return session_->ReadAs(context,
                            [&](const ContextOperator& op) { return ReadOrderSeats(db_, op.nodeCode, orderCode); });
}

bool TicketOfficeService::ISAccountFail(const std::string& context, const std::string& orderCode) {
    bool failed = true;
    session_->ReadAsOperator(context, [&](const BoxOfficeOperator& op) {
        failed = !Accounted(OrderStatus(db_, op.nodeCode, orderCode));
    });
    return failed;
}

bool TicketOfficeService::ReleaseSeat(const std::string& context, const std::string& orderCode) {
    bool released = false;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        // Only an order held for a sale being made at the caller's own sale point;
        // a booking is cancelled in order handling, under its cancel right.
        try {
            AskOrderRules(db_, OrderRoad::Release, {op, session_->ConnectionId()}, orderCode);
        } catch (const OrderRuleRefused&) {
            // Refused: read why, which is rare, rather than before every release.
            const DataPacket order = QueryPacket(
                db_, "SELECT ORDERSTATUS, CREATEGROUP FROM QOR_ORDER_SHOW WHERE NODECODE = ? AND ORDERCODE = ?",
                {op.nodeCode, orderCode});
            if (order.rows.empty()) return false;  // unknown here
            const std::string status = TextOf(order, order.rows.front(), "ORDERSTATUS");
            if (TextOf(order, order.rows.front(), "CREATEGROUP") == op.groupCode) {
                if (status == "C") released = true;  // released before: nothing left to free
                // Told after its own settlement: the paid seats stay.
                if (status == "C" || Accounted(status)) return false;
            }
            throw;
        }
        static const std::string endOrder =
            "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'C' WHERE NODECODE = ? AND ORDERCODE = ?";
        static const std::string freeSeats =
            "UPDATE QOR_SEAT_SHOW SET STATUS = 'F', ORDERCODE = NULL WHERE ORDERCODE = ? AND NODECODE = ? "
            "AND STATUS = 'B'";
        RunWrite(db_, endOrder, {op.nodeCode, orderCode});
        RunWrite(db_, freeSeats, {orderCode, op.nodeCode});
        released = true;
        return true;
    });
    return released;
}

// A ticket is issued in two steps, so that none is lost to a printer: the
// issue gives the ticket its number while the seat stays "A"; the seat turns
// "O" only once the printer took the face (TicketPrinted). Until then every
// run, on any till and after a restart, is answered the same ticket again.
DataPacket TicketOfficeService::OutputTicket(const std::string& context, std::int64_t seatCode, const std::string&,
                                             const std::string& isGift, const std::string& saleClassCode,
                                             const std::string& productCode) {
    DataPacket answer = EmptyPacket(TicketLayout());
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        const DataPacket seat = QueryPacket(
            db_,
            "SELECT s.ORDERCODE, o.ISGIFT, o.SALECLASSCODE, d.TICKETPRICE, d.PRICE, d.PRINTORIGINAL, pr.PRICE "
            "FROM QOR_SEAT_SHOW s "
            "JOIN QOR_ORDER_SHOW o ON o.NODECODE = s.NODECODE AND o.ORDERCODE = s.ORDERCODE "
            "LEFT JOIN QOR_ORDER_DISCOUNT_SHOW d ON d.NODECODE = s.NODECODE AND d.ORDERCODE = s.ORDERCODE "
            "AND d.PRICELEVEL = s.PRICELEVEL "
            "LEFT JOIN QOR_PRICE_SHOW pr ON pr.NODECODE = s.NODECODE AND pr.PRODUCTCODE = s.PRODUCTCODE "
            "AND pr.PRICELEVEL = s.PRICELEVEL "
            "WHERE s.SEATCODE = ? AND s.NODECODE = ? AND s.PRODUCTCODE = ? AND s.STATUS = 'A' AND o.ORDERSTATUS = 'A'",
            {seatCode, op.nodeCode, productCode});
        if (seat.rows.empty()) return false;
        const PacketRow& row = seat.rows.front();
        const std::string orderCode = row.values[0].GetString();
        if (!OrderRulesAllow(db_, OrderRoad::TicketOutput, {op, session_->ConnectionId()}, orderCode)) return false;
        const std::string now = NowText();
        // Issued by a run whose print failed: the same ticket, never a second
        // one, and only to one till at a time. Another connection's fresh
        // claim leaves the seat to it; this connection's own, one given back
        // or a stale one is taken anew.
        if (QueryWhole(db_,
                       "SELECT EXISTS (SELECT 1 FROM QOR_TICKET_SHOW WHERE NODECODE = ? AND ORDERCODE = ? "
                       "AND SEATCODE = ?)",
                       {op.nodeCode, orderCode, seatCode})) {
            if (RunWrite(db_,
                         "UPDATE QOR_TICKET_SHOW SET PRINTCLAIM = ?1, PRINTCLAIMTIME = ?2 "
                         "WHERE NODECODE = ?3 AND ORDERCODE = ?4 AND SEATCODE = ?5 "
                         "AND (PRINTCLAIM IS NULL OR PRINTCLAIM = ?1 OR PRINTCLAIMTIME IS NULL "
                         "OR PRINTCLAIMTIME <= ?6)",
                         {session_->ConnectionId(), now, op.nodeCode, orderCode, seatCode, StaleClaimBefore()}) == 0)
                return false;
            answer = ReadTicket(db_, op.nodeCode, orderCode, seatCode);
            return true;
        }
        const bool gift = isGift == "Y" || TextOf(seat, row, "ISGIFT") == "Y";
        const bool original = TextOf(seat, row, "PRINTORIGINAL") == "Y";
        // The level row's price after the policy; the list price when it asks
        // for the original, or when the order has no level row.
        const Variant& ticketPrice = row.values[3];
        const Variant& levelPrice = row.values[4];
        const Variant& listPrice = row.values[6];
        Variant parValue = original ? (levelPrice.IsNull() ? listPrice : levelPrice)
                           : gift   ? Variant(0.0)
                                    : (ticketPrice.IsNull() ? listPrice : ticketPrice);
        const std::int64_t cents = CentsOf(parValue).value_or(0);

        const std::int64_t serial = NextSequence(db_, "TICKET", op.nodeCode + productCode);
        const std::string saleClass = saleClassCode.empty() ? TextOf(seat, row, "SALECLASSCODE") : saleClassCode;
        RunWrite(db_,
                 "INSERT INTO QOR_TICKET_SHOW (NODECODE, ORDERCODE, SEATCODE, PRODUCTCODE, BARCODE, TICKETSERIAL, "
                 "PARVALUE, ISGIFT, SALECLASSCODE, GIFTMARK, PRINTNODE, PRINTGROUP, PRINTUSER, PRINTTIME, "
                 "PRINTCLAIM, PRINTCLAIMTIME) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?1, ?11, ?12, ?13, ?14, ?13)",
                 {op.nodeCode, orderCode, seatCode, productCode, TicketBarcode(op.nodeCode, productCode, serial),
                  serial, MoneyOfCents(cents), gift ? "Y" : "N", saleClass, gift ? Variant("赠票") : Variant(),
                  op.groupCode, op.userCode, now, session_->ConnectionId()});
        answer = ReadTicket(db_, op.nodeCode, orderCode, seatCode);
        return true;
    });
    return answer;
}

// Only the connection that holds the seat's print claim says how the print
// went: a till whose claim lapsed and was taken over (or that gave it back)
// printed a ticket another till prints as well, and is told so. The claim
// stays on the ticket once printed, naming the till that printed it.
bool TicketOfficeService::TicketPrinted(const std::string& context, const std::string& orderCode,
                                        std::int64_t seatCode) {
    bool printed = false;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        if (!OrderRulesAllow(db_, OrderRoad::TicketPrinted, {op, session_->ConnectionId()}, orderCode)) return false;
        const DataPacket ticket = QueryPacket(
            db_,
            "SELECT t.PRINTCLAIM, s.STATUS FROM QOR_TICKET_SHOW t JOIN QOR_SEAT_SHOW s ON s.NODECODE = t.NODECODE "
            "AND s.ORDERCODE = t.ORDERCODE AND s.SEATCODE = t.SEATCODE "
            "WHERE t.NODECODE = ? AND t.ORDERCODE = ? AND t.SEATCODE = ? AND s.STATUS IN ('A', 'O')",
            {op.nodeCode, orderCode, seatCode});
        if (ticket.rows.empty()) return false;  // no ticket issued for it
        const Variant& claim = ticket.rows.front().values[0];
        if (claim.IsNull()) return false;  // given back after a failed print
        if (claim.GetString() != session_->ConnectionId())
            throw ServerError(TicketTakenOverText(SeatPlace(db_, op.nodeCode, seatCode)));
        if (ticket.rows.front().values[1].GetString() == "O") {
            printed = true;  // told before: the seat is out already
            return false;
        }
        RunWrite(db_, "UPDATE QOR_SEAT_SHOW SET STATUS = 'O' WHERE SEATCODE = ? AND NODECODE = ? AND ORDERCODE = ?",
                 {seatCode, op.nodeCode, orderCode});
        // The ticket names the till and the time it came out at.
        RunWrite(db_,
                 "UPDATE QOR_TICKET_SHOW SET PRINTGROUP = ?, PRINTUSER = ?, PRINTTIME = ?, PRINTCLAIMTIME = NULL "
                 "WHERE NODECODE = ? AND ORDERCODE = ? AND SEATCODE = ?",
                 {op.groupCode, op.userCode, NowText(), op.nodeCode, orderCode, seatCode});
        // The order is issued with its last seat; one taken in order handling
        // stays "A", which order handling shows as taken.
        RunWrite(db_,
                 "UPDATE QOR_ORDER_SHOW SET ISPRINT = 'Y', ORDERSTATUS = CASE WHEN ORDERHANDLERUSER IS NOT NULL "
                 "OR EXISTS (SELECT 1 FROM QOR_SEAT_SHOW "
                 "WHERE ORDERCODE = ?2 AND NODECODE = ?1 AND STATUS IN ('A', 'B')) THEN ORDERSTATUS ELSE 'O' END "
                 "WHERE NODECODE = ?1 AND ORDERCODE = ?2",
                 {op.nodeCode, orderCode});
        printed = true;
        return true;
    });
    return printed;
}

bool TicketOfficeService::RenewTicketPrintClaim(const std::string& context, const std::string& orderCode,
                                                std::int64_t seatCode) {
    bool renewed = false;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        renewed = RunWrite(db_,
                           "UPDATE QOR_TICKET_SHOW SET PRINTCLAIMTIME = ?1 WHERE NODECODE = ?2 AND ORDERCODE = ?3 "
                           "AND SEATCODE = ?4 AND PRINTCLAIM = ?5 AND EXISTS (SELECT 1 FROM QOR_SEAT_SHOW s "
                           "WHERE s.NODECODE = ?2 AND s.ORDERCODE = ?3 AND s.SEATCODE = ?4 AND s.STATUS = 'A')",
                           {NowText(), op.nodeCode, orderCode, seatCode, session_->ConnectionId()}) == 1;
        return renewed;
    });
    return renewed;
}

bool TicketOfficeService::TicketPrintFailed(const std::string& context, const std::string& orderCode,
                                            std::int64_t seatCode) {
    bool givenBack = false;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        if (!OrderRulesAllow(db_, OrderRoad::TicketPrintFailed, {op, session_->ConnectionId()}, orderCode)) return false;
        givenBack = RunWrite(db_,
                             "UPDATE QOR_TICKET_SHOW SET PRINTCLAIM = NULL, PRINTCLAIMTIME = NULL "
                             "WHERE NODECODE = ?1 AND ORDERCODE = ?2 AND SEATCODE = ?3 AND PRINTCLAIM = ?4 "
                             "AND EXISTS (SELECT 1 FROM QOR_SEAT_SHOW s WHERE s.NODECODE = ?1 "
                             "AND s.ORDERCODE = ?2 AND s.SEATCODE = ?3 AND s.STATUS = 'A')",
                             {op.nodeCode, orderCode, seatCode, session_->ConnectionId()}) == 1;
        return givenBack;
    });
    return givenBack;
}

std::string TicketOfficeService::TicketPrintingElsewhere(const std::string& context, std::int64_t seatCode,
                                                         const std::string& productCode) {
    std::string place;
    session_->ReadAs(context, [&](const ContextOperator& op) {
        if (QueryWhole(db_,
                       "SELECT EXISTS (SELECT 1 FROM QOR_SEAT_SHOW s JOIN QOR_TICKET_SHOW t "
                       "ON t.NODECODE = s.NODECODE AND t.ORDERCODE = s.ORDERCODE AND t.SEATCODE = s.SEATCODE "
                       "WHERE s.SEATCODE = ? AND s.NODECODE = ? AND s.PRODUCTCODE = ? AND s.STATUS = 'A' "
                       "AND t.PRINTCLAIM IS NOT NULL AND t.PRINTCLAIM <> ? AND t.PRINTCLAIMTIME > ?)",
                       {seatCode, op.nodeCode, productCode, session_->ConnectionId(), StaleClaimBefore()}))
            place = SeatPlace(db_, op.nodeCode, seatCode);
        return DataPacket();
    });
    return place;
}

DataPacket TicketOfficeService::GetTicketInfo(const std::string& context, const std::string& orderCode,
                                              std::int64_t seatCode) {
    return session_->ReadAs(
        context, [&](const ContextOperator& op) { return ReadTicket(db_, op.nodeCode, orderCode, seatCode); });
}

// --- settlements -----------------------------------------------------------------

int TicketOfficeService::SaleAccount(const std::string& context, const std::string& params,
                                     const DataPacket& orderData, const DataPacket&,
                                     const DataPacket& payModeMoneyData) {
    // The client's copy of the money-ceiling rows is never written: the server adds the sale itself.
    int result = kSaleFailed;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        result = SettleSale(db_, {op, session_->ConnectionId()}, params, orderData, payModeMoneyData);
        return result == kSaleAccounted;
    });
    return result;
}

int TicketOfficeService::BatchAccount(const std::string& context, const std::string& params,
                                      const std::string& batchCode, const DataPacket& cartList, const DataPacket&,
                                      const DataPacket& payLines) {
    // As with a single settlement, the client's ceiling rows are never written.
    int result = kSaleFailed;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        result = SettleCart(db_, {op, session_->ConnectionId()}, params, batchCode, cartList, payLines);
        return result == kSaleAccounted;
    });
    return result;
}

bool TicketOfficeService::SaveFreeBookInfo(const std::string& context, const std::string& action,
                                           const std::string& saleSort, const std::string& orderCode,
                                           const DataPacket& orderData) {
    bool stored = false;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        stored = StoreBooking(db_, {op, session_->ConnectionId()}, action, saleSort, orderCode, orderData);
        return stored;
    });
    return stored;
}

}  // namespace qor::platform
