// Locking seats into a new order, the order packet it answers, the account
// state, and giving the seats back.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <set>
#include <thread>

#include "Clock.h"
#include "HoldSweep.h"
#include "OrderPackets.h"
#include "OrderTestSupport.h"

namespace qor::platform {
namespace {

using namespace testing;

// Drives CreateOrderAndBooking against the demo database file. The tests cover which seats end up
// held by the new order, the packet and nested packets it answers, the cases where nothing may be
// locked, and giving the seats back through ReleaseSeat. Checks read the file directly with Value
// and Dump, comparing the server's answers with the stored rows. SweepTest replaces the clock with
// one that reads now_ and moves it with At. That lets the stale-hold sweep be driven by a new
// lock, by SweepStaleHolds or by the connection's timer without real waiting, apart from one
// bounded poll on the timer.
class OrderCreationTest : public OrderTest {};

TEST_F(OrderCreationTest, LockedSeatsBelongToANewOrderOfTheOperator) {
    const auto seats = FreeSeats("P0000001", "H1", 3);
    const DataPacket order =
        server_->CreateOrderAndBooking(false, clerk_, "P0000001", "H1", 3, SeatDelta(seats));
    ASSERT_EQ(order.rows.size(), 1u);
    const std::string code = Text(order, 0, "ORDERCODE");
    // Codes are eight characters and begin with the node, here '01', the same node CREATENODE
    // reports.
    ASSERT_EQ(code.size(), 8u);
    EXPECT_EQ(code.substr(0, 2), "01");
    EXPECT_EQ(Text(order, 0, "ORDERSTATUS"), "N");
    EXPECT_EQ(Cell(order, 0, "SEATCOUNT").GetInt(), 3);
    EXPECT_EQ(Text(order, 0, "CREATENODE"), "01");
    EXPECT_EQ(Text(order, 0, "CREATEGROUP"), "BO001");  // from the database, not the context
    EXPECT_EQ(Text(order, 0, "CREATEUSER"), "zhangw");
    EXPECT_EQ(Text(order, 0, "PRODUCTCODE"), "P0000001");
    EXPECT_EQ(Text(order, 0, "SECTIONCODE"), "H1");
    // An order locked without a member carries MemberID -1.
    EXPECT_EQ(Cell(order, 0, "MemberID").GetInt(), -1);
    EXPECT_EQ(Text(order, 0, "ISPLACERESERVE"), "N");
    EXPECT_TRUE(Cell(order, 0, "CREATETIME").IsDateTime());
    EXPECT_TRUE(Cell(order, 0, "ENDTIME").IsDateTime());
    // A sale being made has no pick-up password; a booking gets one (BookingTest).
    EXPECT_EQ(Text(order, 0, "ORDERPASSWORD"), "");
    // The packet shows an empty text while the stored column stays NULL.
    EXPECT_EQ(Value("SELECT ORDERPASSWORD IS NULL FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'"), "1");
    EXPECT_DOUBLE_EQ(Cell(order, 0, "RECEIVABLES").AsNumber(), 0.0);  // priced by the sale dialog
    EXPECT_EQ(Text(order, 0, "OrderFrom"), "1");
    // The barcode begins with the order code itself.
    EXPECT_EQ(Text(order, 0, "BARCODE").substr(0, 8), code);

    // All three seats, and no others, must be in status 'B' under the new code.
    EXPECT_EQ(Dump(file_, "SELECT SEATCODE, STATUS, ORDERCODE FROM QOR_SEAT_SHOW WHERE ORDERCODE = '" + code +
                              "' ORDER BY SEATCODE"),
              std::to_string(seats[0]) + "|B|" + code + "\n" + std::to_string(seats[1]) + "|B|" + code + "\n" +
                  std::to_string(seats[2]) + "|B|" + code + "\n");
    // A sale lock is stored with ISBOOK 'N'; a booking lock gets 'Y', as
    // VenueReserveSeatsMayBeSoldButNotBooked checks.
    EXPECT_EQ(Value("SELECT ISBOOK FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'"), "N");

    // The next order gets the next code.
    const std::string next = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1));
    ASSERT_FALSE(next.empty());
    EXPECT_NE(next, code);
    // Codes compare as strings, so the next code must sort after the first.
    EXPECT_GT(next, code);
}

TEST_F(OrderCreationTest, OrderPacketHasTheSaleDialogsLayout) {
    const std::string code = Lock(clerk_, "P0000002", "H2", FreeSeats("P0000002", "H2", 2));
    ASSERT_FALSE(code.empty());
    // created_ is looked up by order code; at() throws, failing the test, if Lock recorded no
    // packet for this code.
    const DataPacket& order = created_.at(code);
    // The layout is compared field by field in this exact order, by name, type and size, with size
    // 0 for types that have no length.
    ExpectFields(order, {{"NODECODE", FieldType::String, 2},       {"ORDERCODE", FieldType::String, 10},
                         {"DOMAINCODE", FieldType::String, 1},     {"PRODUCTCODE", FieldType::String, 10},
                         {"BARCODE", FieldType::String, 26},       {"SECTIONCODE", FieldType::String, 10},
                         {"PRINTTICKET", FieldType::String, 1},    {"ORDERSTATUS", FieldType::String, 1},
                         {"ORDERPASSWORD", FieldType::String, 14}, {"LASTTICKETCODE", FieldType::String, 8},
                         {"ENDTIME", FieldType::DateTime, 0},      {"RECEIVABLES", FieldType::Float, 0},
                         {"SEATCOUNT", FieldType::Integer, 0},     {"SYSTEMBOOKING", FieldType::String, 1},
                         {"CREATENODE", FieldType::String, 2},     {"CREATEGROUP", FieldType::String, 5},
                         {"CREATEUSER", FieldType::String, 10},    {"CREATETIME", FieldType::DateTime, 0},
                         {"TERMINALCODE", FieldType::String, 5},   {"DISCOUNTMENDER", FieldType::String, 10},
                         {"DISCOUNTCHANGETIME", FieldType::DateTime, 0}, {"PAYEENODE", FieldType::String, 2},
                         {"PAYEEGROUP", FieldType::String, 5},     {"PAYEE", FieldType::String, 10},
                         {"GATHERINGTIME", FieldType::DateTime, 0}, {"GATHERINGPLACE", FieldType::String, 5},
                         {"ISGIFT", FieldType::String, 1},         {"ISPRINTPRICE", FieldType::String, 1},
                         {"qryAccount", FieldType::DataSet, 0},    {"qryDiscount", FieldType::DataSet, 0},
                         {"SALECLASSCODE", FieldType::String, 8},  {"ISSUITE", FieldType::String, 1},
                         {"ISPLACERESERVE", FieldType::String, 2}, {"qryOrderClientInfo", FieldType::DataSet, 0},
                         {"OrderFrom", FieldType::String, 1},      {"ClientType", FieldType::String, 1},
                         {"MemberID", FieldType::Integer, 0},      {"InvoiceHead", FieldType::String, 64},
                         {"PayModeCode", FieldType::String, 1},    {"FetchWay", FieldType::String, 1},
                         {"MEMBERCLASSID", FieldType::String, 16}, {"SQLForeBookClient", FieldType::DataSet, 0},
                         {"ISFeeMember", FieldType::String, 5},    {"ISONECARD", FieldType::String, 1},
                         {"MEMBERGROUP", FieldType::String, 20},   {"MEMBERCARDNO", FieldType::String, 32},
                         {"FAILTIME", FieldType::DateTime, 0}});
    // Nested rows carry their children's layouts; only the customer row is there.
    const DataPacket& account = Nested(order, 0, "qryAccount");
    // The nested sets have no rows of their own, yet each must still carry its full layout.
    EXPECT_TRUE(account.rows.empty());
    ExpectFields(account, {{"NODECODE", FieldType::String, 2},          {"PKID", FieldType::Integer, 0},
                           {"ORDERCODE", FieldType::String, 10},        {"PAYMODECODE", FieldType::String, 1, true},
                           {"CREDITCARDSTYLECODE", FieldType::String, 18}, {"RELACCEPTABLES", FieldType::Float, 0, true},
                           {"CREDITCARDCODE", FieldType::String, 22}});
    const DataPacket& levels = Nested(order, 0, "qryDiscount");
    EXPECT_TRUE(levels.rows.empty());
    ExpectFields(levels, {{"NODECODE", FieldType::String, 2, true}, {"ORDERCODE", FieldType::String, 8, true},
                          {"PRICELEVEL", FieldType::String, 1, true}, {"SEATAMOUNT", FieldType::Integer, 0},
                          {"DISCOUNT", FieldType::SmallInt, 0},      {"PRICE", FieldType::Float, 0},
                          {"TICKETPRICE", FieldType::Float, 0},      {"TOTALPRICE", FieldType::Float, 0},
                          {"PRINTORIGINAL", FieldType::String, 1}});
    const DataPacket& buyers = Nested(order, 0, "qryOrderClientInfo");
    EXPECT_TRUE(buyers.rows.empty());
    ExpectFields(buyers, {{"NAME", FieldType::String, 20, true},       {"IDENTTYPEID", FieldType::SmallInt, 0},
                          {"IDNUM", FieldType::String, 20},             {"NODECODE", FieldType::String, 2},
                          {"PKID", FieldType::Integer, 0, true},        {"CADDRESS", FieldType::String, 100},
                          {"POST", FieldType::String, 8},               {"SEX", FieldType::String, 1},
                          {"TEL", FieldType::String, 24},               {"CLIENTLEVEL", FieldType::String, 1},
                          {"PRODUCTCODE", FieldType::String, 8, true},  {"ORDERCODE", FieldType::String, 10, true},
                          {"SEATCODE", FieldType::Integer, 0, true},    {"USERREGTYPE", FieldType::String, 1, true}});
    const DataPacket& customer = Nested(order, 0, "SQLForeBookClient");
    // SQLForeBookClient is the only nested set with a row, and that row ties the customer to node,
    // order and product.
    ASSERT_EQ(customer.rows.size(), 1u);
    EXPECT_EQ(Column(customer, "NODECODE") + "/" + Column(customer, "ORDERCODE") + "/" +
                  Column(customer, "PRODUCTCODE") + "/" + Column(customer, "CLIENTLEVEL"),
              "01/" + code + "/P0000002/3");
    // Only the last field is checked by name, so the earlier fields of this set are not pinned.
    EXPECT_EQ(customer.fields.back().name, "EMAIL");
}

// The lock answers the order without reading it back: each of its fields
// must be what the file holds, as the box office would read it.
TEST_F(OrderCreationTest, TheOrderALockAnswersIsTheOrderAsStored) {
    // Runs once for a sale lock and once for a booking lock, and both must match the stored row.
    for (const bool isBook : {false, true}) {
        const DataPacket order = server_->CreateOrderAndBooking(isBook, clerk_, "P0000001", "H1", 2,
                                                                SeatDelta(FreeSeats("P0000001", "H1", 2)));
        ASSERT_EQ(order.rows.size(), 1u);
        const std::string code = Text(order, 0, "ORDERCODE");
        // A read-only connection, so these checks cannot change the file.
        SqliteDatabase db(file_, SQLITE_OPEN_READONLY);
        for (std::size_t f = 0; f < order.fields.size(); ++f) {
            const FieldDef& field = order.fields[f];
            // Nested sets are not columns of the order table, and ORDERPASSWORD reads empty in the
            // packet but NULL in the file (see the first test), so both are skipped.
            if (field.type == FieldType::DataSet || field.name == "ORDERPASSWORD") continue;
            // Read as the box office's reads read it: converted to the field's type.
            const DataPacket read = QueryLayout(
                db, "SELECT " + field.name + " FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {code}, {field});
            ASSERT_EQ(read.rows.size(), 1u);
            const Variant& stored = read.rows[0].values[0];
            // The failure message names the field and whether the packet came from a sale or a
            // booking.
            EXPECT_EQ(order.rows[0].values[f], stored) << field.name << (isBook ? " of a booking" : " of a sale");
        }
    }
}

TEST_F(OrderCreationTest, SeatCountAndDeltaRowsDecideWhichSeatsAreLocked) {
    const auto seats = FreeSeats("P0000001", "H1", 3);
    const int orders = std::stoi(Value("SELECT count(*) FROM QOR_ORDER_SHOW"));
    const int taken = std::stoi(Value("SELECT count(*) FROM QOR_SEAT_SHOW WHERE STATUS <> 'F'"));
    // A seat sent twice counts once; a deleted row does not count.
    DataPacket delta = SeatDelta({seats[0], seats[1], seats[1]});
    // The deleted row is copied from the first one so it has the same columns, then pointed at
    // seats[2].
    PacketRow deleted = delta.rows.front();
    deleted.kind = RowKind::Deleted;
    deleted.values[0] = Variant(seats[2]);
    delta.rows.push_back(deleted);
    const DataPacket order = server_->CreateOrderAndBooking(false, clerk_, "P0000001", "H1", 2, delta);
    ASSERT_EQ(order.rows.size(), 1u);
    // The seat named only by the deleted row must stay free.
    EXPECT_EQ(Value("SELECT STATUS FROM QOR_SEAT_SHOW WHERE SEATCODE = " + std::to_string(seats[2])), "F");

    // A count that differs from the seats sent, or no seat at all: no order.
    const auto more = FreeSeats("P0000001", "H1", 2);
    // 1 and 3 disagree with the two seats of more, and 0 sends no seat at all.
    for (int count : {1, 3, 0}) {
        SCOPED_TRACE(count);
        const DataPacket refused = server_->CreateOrderAndBooking(false, clerk_, "P0000001", "H1", count,
                                                                  count == 0 ? SeatDelta({}) : SeatDelta(more));
        EXPECT_TRUE(refused.rows.empty());
        // A refusal still answers the full field layout, just without rows.
        EXPECT_EQ(refused.fields, order.fields);
    }
    // Only the first order was made, and it holds two seats.
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_ORDER_SHOW"), std::to_string(orders + 1));
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_SEAT_SHOW WHERE STATUS <> 'F'"), std::to_string(taken + 2));
}

// Each case: one seat of the pair cannot be taken, so neither is.
struct RefusedSeat {
    // Used as the case's name, both in test names and in failure output through PrintTo.
    const char* name;
    const char* product;   // the product the order is asked for
    const char* section;
    const char* seatKind;  // the kind of the second seat
    const char* setup;     // run on the second seat (%s) before the attempt
    // When true, the attempt locks as a booking instead of a sale.
    bool isBook;
    friend void PrintTo(const RefusedSeat& c, std::ostream* os) { *os << c.name; }
};

class RefusedSeatTest : public OrderTest, public ::testing::WithParamInterface<RefusedSeat> {};

TEST_P(RefusedSeatTest, NoSeatIsLockedAndNoOrderMade) {
    const RefusedSeat& c = GetParam();
    const std::int64_t free = FreeSeats("P0000001", "H1", 1).front();
    const std::int64_t other = FreeSeats("P0000001", "H1", 2, c.seatKind).back();  // never `free` itself
    // Cases with an empty setup use the second seat exactly as FreeSeats chose it.
    if (*c.setup) {
        std::string sql = c.setup;
        // %s is replaced with the second seat's number before the statement runs directly against
        // the file.
        sql.replace(sql.find("%s"), 2, std::to_string(other));
        DirectExec(file_, sql);
    }
    // Both seats, every order code and the code counters are snapshotted, so any partial write by
    // the refused attempt shows up afterwards.
    const std::string before = Dump(file_, "SELECT SEATCODE, STATUS, ORDERCODE FROM QOR_SEAT_SHOW WHERE SEATCODE IN (" +
                                               std::to_string(free) + "," + std::to_string(other) + ")");
    const std::string orders = Dump(file_, "SELECT ORDERCODE FROM QOR_ORDER_SHOW ORDER BY ORDERCODE");
    const std::string counters = Dump(file_, "SELECT * FROM QOR_SEQUENCE ORDER BY SEQNAME, SEQKEY");
    const DataPacket order =
        server_->CreateOrderAndBooking(c.isBook, clerk_, c.product, c.section, 2, SeatDelta({free, other}));
    EXPECT_TRUE(order.rows.empty());
    // 47 is the number of fields listed in OrderPacketHasTheSaleDialogsLayout; a refusal answers
    // that whole layout even with no row.
    EXPECT_EQ(order.fields.size(), 47u);
    EXPECT_EQ(Dump(file_, "SELECT SEATCODE, STATUS, ORDERCODE FROM QOR_SEAT_SHOW WHERE SEATCODE IN (" +
                              std::to_string(free) + "," + std::to_string(other) + ")"),
              before);
    EXPECT_EQ(Dump(file_, "SELECT ORDERCODE FROM QOR_ORDER_SHOW ORDER BY ORDERCODE"), orders);
    EXPECT_EQ(Dump(file_, "SELECT * FROM QOR_SEQUENCE ORDER BY SEQNAME, SEQKEY"), counters);  // no code used up either
}

// Each case leaves the first seat free and makes the second unusable by status, kind, section or
// product; the lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSeatTest,
    ::testing::Values(
        RefusedSeat{"held", "P0000001", "H1", "N", "UPDATE QOR_SEAT_SHOW SET STATUS = 'B', ORDERCODE = 'x' WHERE SEATCODE = %s", false},
        RefusedSeat{"sold", "P0000001", "H1", "N", "UPDATE QOR_SEAT_SHOW SET STATUS = 'A', ORDERCODE = 'x' WHERE SEATCODE = %s", false},
        RefusedSeat{"issued", "P0000001", "H1", "N", "UPDATE QOR_SEAT_SHOW SET STATUS = 'O', ORDERCODE = 'x' WHERE SEATCODE = %s", false},
        RefusedSeat{"hidden", "P0000001", "H1", "X", "", false},
        RefusedSeat{"venueReserveBooked", "P0000001", "H1", "C", "", true},
        RefusedSeat{"otherSection", "P0000001", "H1", "N", "UPDATE QOR_SEAT_SHOW SET SECTIONCODE = 'H2' WHERE SEATCODE = %s", false},
        RefusedSeat{"wrongSection", "P0000001", "H2", "N", "", false},
        RefusedSeat{"otherProduct", "P0000002", "H1", "N", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrderCreationTest, VenueReserveSeatsMayBeSoldButNotBooked) {
    const auto reserve = FreeSeats("P0000001", "H1", 2, "C");
    // Lock answers an empty code when refused; a seat of kind 'C' cannot be booked.
    EXPECT_TRUE(Lock(clerk_, "P0000001", "H1", {reserve[0]}, true).empty());
    // The same venue-reserve seat can still be taken by a sale lock.
    const std::string sold = Lock(clerk_, "P0000001", "H1", {reserve[0]});
    EXPECT_FALSE(sold.empty());
    const std::string booked = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1), true);
    ASSERT_FALSE(booked.empty());
    EXPECT_EQ(Value("SELECT ISBOOK FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + booked + "'"), "Y");
}

TEST_F(OrderCreationTest, OnlyAPerformanceOnSaleAtTheNodeTakesOrders) {
    const DataPacket delta = SeatDelta(FreeSeats("P0000007", "H1", 1));
    // A snapshot of every taken seat, used to show that the refusals below changed none.
    const std::string taken = Dump(file_, "SELECT SEATCODE, STATUS FROM QOR_SEAT_SHOW WHERE STATUS <> 'F'");
    // Held for a change, finished, unknown.
    for (const char* product : {"P0000007", "P0000010", "P0009999"}) {
        SCOPED_TRACE(product);
        // These are refused by throwing ServerError, unlike the seat refusals above, which answer
        // an empty packet.
        EXPECT_THROW(server_->CreateOrderAndBooking(false, clerk_, product, "H1", 1, delta), ServerError);
    }
    // Even though each attempt threw, no seat changed.
    EXPECT_EQ(Dump(file_, "SELECT SEATCODE, STATUS FROM QOR_SEAT_SHOW WHERE STATUS <> 'F'"), taken);
    // Status "6" sells like "5".
    EXPECT_FALSE(Lock(clerk_, "P0000005", "H1", FreeSeats("P0000005", "H1", 1)).empty());
}

TEST_F(OrderCreationTest, UnknownOrDisabledOperatorsAreRefusedEverywhere) {
    const auto seats = FreeSeats("P0000001", "H1", 1);
    const std::string code = Lock(clerk_, "P0000001", "H1", seats);
    ASSERT_FALSE(code.empty());
    // An unknown user, the user chenj, and zhangw presenting node 02: each must be refused.
    for (const std::string& context : {ContextOf("nobody"), ContextOf("chenj"), ContextOf("zhangw", "02")}) {
        EXPECT_THROW(server_->CreateOrderAndBooking(false, context, "P0000001", "H1", 1,
                                                    SeatDelta(FreeSeats("P0000001", "H1", 1))),
                     ServerError);
        // Every entry point is tried, from locking through settlement to ceiling queries, and each
        // must throw.
        EXPECT_THROW(server_->SaleAccount(context, SettleParams({code}), PricedOrder(code), DataPacket(),
                                          PayLines({{"X", ListTotal(code)}})),
                     ServerError);
        EXPECT_THROW(server_->ISAccountFail(context, code), ServerError);
        EXPECT_THROW(server_->ReleaseSeat(context, code), ServerError);
        EXPECT_THROW(server_->OutputTicket(context, seats[0], "1", "N", "SC01", "P0000001"), ServerError);
        EXPECT_THROW(server_->GetTicketInfo(context, code, seats[0]), ServerError);
        EXPECT_THROW(server_->CheckSaleTicketNum(context, 1, "P0000001"), ServerError);
        EXPECT_THROW(server_->QueryGroupMaxSaleMoney(context, "NodeCode", ""), ServerError);
        EXPECT_THROW(server_->CheckGroupSaleMoney("01", "TC001", context, 1), ServerError);
    }
    // None of the refused calls touched the order, which stays open.
    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'"), "N");
}

TEST_F(OrderCreationTest, ReleaseFreesTheSeatsOnceAndCancelsTheOrder) {
    const auto seats = FreeSeats("P0000001", "H1", 2);
    const std::string code = Lock(clerk_, "P0000001", "H1", seats);
    ASSERT_FALSE(code.empty());
    // ISAccountFail answers true for an open order, and also for a cancelled or unknown one as
    // shown below; only an accounted order answers false.
    EXPECT_TRUE(server_->ISAccountFail(clerk_, code));
    EXPECT_TRUE(server_->ReleaseSeat(clerk_, code));
    // Both seats are free again and carry no order code.
    EXPECT_EQ(Dump(file_, "SELECT STATUS, ORDERCODE FROM QOR_SEAT_SHOW WHERE SEATCODE IN (" + std::to_string(seats[0]) +
                              "," + std::to_string(seats[1]) + ")"),
              "F|<null>\nF|<null>\n");
    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'"), "C");
    EXPECT_TRUE(server_->ISAccountFail(clerk_, code));

    // The seats go to a new order; a second release of the old one touches nothing.
    const std::string next = Lock(clerk_, "P0000001", "H1", seats);
    ASSERT_FALSE(next.empty());
    // Releasing the cancelled order again still answers true, but must not free the seats now held
    // by next.
    EXPECT_TRUE(server_->ReleaseSeat(clerk_, code));
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_SEAT_SHOW WHERE STATUS = 'B' AND ORDERCODE = '" + next + "'"), "2");

    // A cancelled order is settled never again.
    EXPECT_EQ(server_->SaleAccount(clerk_, SettleParams({code}), PricedOrder(code), DataPacket(),
                                   PayLines({{"X", 1}})),
              4);
}

TEST_F(OrderCreationTest, AccountedUnknownAndForeignOrdersAreNotReleased) {
    // SoldOrder leaves an accounted order with two seats in status 'A'.
    const std::string sold = SoldOrder(clerk_, "P0000001", "H1", 2);
    EXPECT_FALSE(server_->ISAccountFail(clerk_, sold));
    EXPECT_FALSE(server_->ReleaseSeat(clerk_, sold));
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_SEAT_SHOW WHERE STATUS = 'A' AND ORDERCODE = '" + sold + "'"), "2");
    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + sold + "'"), "A");

    // An unknown code is not released, yet ISAccountFail reports it as not accounted.
    EXPECT_FALSE(server_->ReleaseSeat(clerk_, "01ZZZZZZ"));
    EXPECT_TRUE(server_->ISAccountFail(clerk_, "01ZZZZZZ"));

    // An order of another node is not this node's to release.
    const std::string held = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1));
    // Node 02 is created with its own group and user far, so an operator who is valid for another
    // node attempts the release.
    DirectExec(file_,
               "INSERT INTO QOR_NODE (NodeCode, CName) VALUES ('02', 'x');"
               "INSERT INTO QOR_GROUP (NodeCode, GroupCode, CName, GroupType, OwnerCode) VALUES ('02', 'S2', 'x', 'S', 'S2');"
               "INSERT INTO QOR_USER (UserCode, UserId, NodeCode, GroupCode, CName, UserLevel) "
               "VALUES ('far', 9001, '02', 'S2', 'x', 'G');");
    server_->SetPassword("far", kDemoPassword);
    // far's release is refused and the order stays open.
    EXPECT_FALSE(server_->ReleaseSeat(ContextOf("far", "02"), held));
    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + held + "'"), "N");
}

// Holds whose client died: an open order past its hold and a booking past
// its lapse time give their seats back; settled orders are never touched.
class SweepTest : public OrderTest {
protected:
    std::string Status(const std::string& code) {
        return Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'");
    }
    std::string HeldSeats(const std::string& code) {
        return Value("SELECT count(*) FROM QOR_SEAT_SHOW WHERE ORDERCODE = '" + code + "'");
    }
    // Moves the test's clock to the given number of minutes after start_; time moves only when a
    // test calls this.
    void At(std::int64_t minutes) { now_ = IncMinute(start_, minutes); }

    const DateTime start_ = qor::Now();
    DateTime now_ = start_;
    // The lambda returns now_, so setting now_ directly or through At is how each test moves time.
    ScopedClock clock_{[this] { return now_; }};
    // With the demo's 5 minutes, an order locked at start_ is swept only once more than 5 plus the
    // margin minutes have passed.
    const std::int64_t hold_ = 5 + kHoldSweepMarginMinutes;  // the demo's COUNT_DOWN is 5
};

TEST_F(SweepTest, OrderCreationReleasesOpenOrdersPastTheirHold) {
    const std::string open = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2));
    const std::string sold = SoldOrder(clerk_, "P0000001", "H1", 1);
    const std::string issued = SoldOrder(clerk_, "P0000001", "H1", 1);
    // Marks the second sold order as issued ('O') directly in the file.
    DirectExec(file_, "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'O' WHERE ORDERCODE = '" + issued + "'");

    // One minute before the hold ends, a new lock must leave the open order alone.
    At(hold_ - 1);
    ASSERT_FALSE(Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1)).empty());
    EXPECT_EQ(Status(open), "N");
    EXPECT_EQ(HeldSeats(open), "2");

    // One minute past the hold, the next lock sweeps the open order to 'C' and frees its seats.
    At(hold_ + 1);
    const std::string next = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1));
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(Status(open), "C");
    EXPECT_EQ(HeldSeats(open), "0");
    EXPECT_EQ(Status(next), "N");
    EXPECT_EQ(Status(sold), "A");
    EXPECT_EQ(Status(issued), "O");
    // The sold and issued orders' seats, one each, stay in status 'A'.
    EXPECT_EQ(Value("SELECT group_concat(STATUS) FROM QOR_SEAT_SHOW WHERE ORDERCODE IN ('" + sold + "', '" + issued + "')"),
              "A,A");
    // The sweep let go of the holders past the hold, ended or sold; the new order keeps its own.
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_ORDER_SHOW WHERE HOLDCONNECTION IS NOT NULL AND ORDERCODE IN ('" + open +
                    "', '" + sold + "', '" + issued + "')"),
              "0");
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_ORDER_SHOW WHERE HOLDCONNECTION IS NOT NULL AND ORDERCODE = '" + next + "'"),
              "1");
    // Released by the sweep, the order is settled never again.
    EXPECT_EQ(server_->SaleAccount(clerk_, SettleParams({open}), PricedOrder(open), DataPacket(),
                                   PayLines({{"X", 1}})),
              4);
}

TEST_F(SweepTest, ItsLooksReadTheIndexOfTheHeldOrders) {
    // Both sweep conditions must be answered through QOR_ORDER_SHOW_HELD_IDX on node and creation
    // time, as SQLite's query plan reports.
    for (const char* where : {kHeldBeforeWhere, kStaleHoldsWhere}) {
        SCOPED_TRACE(where);
        const std::string plan =
            Dump(file_, std::string("EXPLAIN QUERY PLAN SELECT EXISTS (SELECT 1 FROM QOR_ORDER_SHOW WHERE ") + where + ")");
        EXPECT_NE(plan.find("USING INDEX QOR_ORDER_SHOW_HELD_IDX (NODECODE=? AND CREATETIME<?)"), std::string::npos)
            << plan;
    }
}

TEST_F(SweepTest, OnAQuietDeskTheTimerFreesTheHoldOfATillThatDied) {
    const std::string open = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2));
    At(hold_ + 1);
    // Nobody makes another order: the connection's own timer sweeps.
    server_->StartHoldSweepTimer(std::chrono::milliseconds(5));
    // A bounded wait for the other thread, never a measure of speed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every 5 ms until the order is cancelled or 60 s have passed.
    while (Status(open) != "C" && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(Status(open), "C");
    EXPECT_EQ(HeldSeats(open), "0");
}

TEST_F(SweepTest, HoldFollowsTheNodesCountDown) {
    const struct {
        const char* countDown;  // ISVALID of COUNT_DOWN; null: no row
        std::int64_t minutes;   // the hold, before the margin
    } cases[] = {{"10", 10}, {"1", 1}, {nullptr, 5}, {"soon", 5}, {"0", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.countDown ? c.countDown : "no row");
        // INSERT OR REPLACE overwrites the node's COUNT_DOWN row for each case, and the null case
        // deletes it.
        DirectExec(file_, c.countDown ? "INSERT OR REPLACE INTO QOR_SYSINFO_SHOW (NodeCode, CUSTOMMODULE, ISVALID) "
                                        "VALUES ('01', 'COUNT_DOWN', '" + std::string(c.countDown) + "')"
                                      : "DELETE FROM QOR_SYSINFO_SHOW WHERE CUSTOMMODULE = 'COUNT_DOWN'");
        // Each case locks at start_, so the hold is always measured from the same creation time.
        now_ = start_;
        const std::string code = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1));
        At(c.minutes + kHoldSweepMarginMinutes - 1);
        EXPECT_EQ(server_->SweepStaleHolds().released, 0);
        EXPECT_EQ(Status(code), "N");
        At(c.minutes + kHoldSweepMarginMinutes + 1);
        EXPECT_EQ(server_->SweepStaleHolds().released, 1);
        EXPECT_EQ(Status(code), "C");
    }
}

TEST_F(SweepTest, BookingsLapseAtTheirFailTime) {
    // Both orders are locked as bookings.
    const std::string booked = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2), true);
    const std::string open = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1), true);
    // 24 * 60 minutes puts the fail time one day after start_.
    const std::string failTime = DateTimeToServerText(IncMinute(start_, 24 * 60));
    // Only the first booking is moved to 'B' with a fail time; the second stays as locked.
    DirectExec(file_, "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'B', FAILTIME = '" + failTime + "' WHERE ORDERCODE = '" +
                          booked + "'");
    At(hold_ + 1);
    EXPECT_EQ(server_->SweepStaleHolds().released, 1);  // the booking not yet saved is an open order
    EXPECT_EQ(Status(open), "C");
    EXPECT_EQ(Status(booked), "B");
    EXPECT_EQ(HeldSeats(booked), "2");

    // Past the fail time, the saved booking is counted as lapsed rather than released.
    At(24 * 60 + 1);
    const HoldSweep swept = server_->SweepStaleHolds();
    EXPECT_EQ(swept.released, 0);
    EXPECT_EQ(swept.lapsed, 1);
    EXPECT_EQ(Status(booked), "C");
    EXPECT_EQ(HeldSeats(booked), "0");
    // A second sweep finds nothing more to lapse.
    EXPECT_EQ(server_->SweepStaleHolds().lapsed, 0);
}

}  // namespace
}  // namespace qor::platform
