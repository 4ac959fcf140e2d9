// Storing a booking: what it writes, what it refuses without changing
// anything, and that the sweep of stale holds cancels it once it lapses.

#include <gtest/gtest.h>

#include <functional>

#include "Clock.h"
#include "OrderTestSupport.h"

namespace qor::platform {
namespace {

using namespace testing;

// Returns a writable reference, so tests change a packet's value in place by field name.
Variant& Cell(DataPacket& packet, std::size_t row, const std::string& field) {
    return packet.rows[row].values[static_cast<std::size_t>(packet.FieldIndex(field))];
}
// The nested data set sits in the first row's field of that name.
DataPacket& NestedPacket(DataPacket& order, const std::string& field) { return *Cell(order, 0, field).GetDataSet(); }
// Sets the field in every discount row of the given price level; if no row has that level, nothing
// changes.
void SetLevel(DataPacket& order, const std::string& level, const std::string& field, Variant value) {
    DataPacket& levels = NestedPacket(order, "qryDiscount");
    for (std::size_t i = 0; i < levels.rows.size(); ++i)
        if (Cell(levels, i, "PRICELEVEL").GetString() == level) Cell(levels, i, field) = value;
}

class BookingTest : public OrderTest {
protected:
    // A locked order filled in as the booking dialog fills it: list prices,
    // lapse time, fetch way, invoice head and a customer row.
    DataPacket Booked(const std::string& code, const DateTime& failTime) {
        // Starts from the priced order and overwrites only the booking fields, so each refusal
        // case differs from a valid booking in exactly one change.
        DataPacket order = PricedOrder(code);
        Cell(order, 0, "FAILTIME") = Variant(failTime);
        Cell(order, 0, "FetchWay") = Variant("D");
        Cell(order, 0, "ORDERPASSWORD") = Variant("246810");
        Cell(order, 0, "InvoiceHead") = Variant("东城文化公司");
        Cell(order, 0, "ClientType") = Variant("3");
        Cell(order, 0, "ISPRINTPRICE") = Variant("N");
        DataPacket& customer = NestedPacket(order, "SQLForeBookClient");
        Cell(customer, 0, "CNAME") = Variant("李华");
        Cell(customer, 0, "TEL") = Variant("010-66668888");
        Cell(customer, 0, "CLIENTLEVEL") = Variant("1");
        return order;
    }

    // Concatenates dumps of the order row, its seats, its price-level rows and its customer rows;
    // comparing snapshots taken before and after a call shows any write to these tables.
    std::string Snapshot(const std::string& code) {
        const std::string where = " WHERE ORDERCODE = '" + code + "'";
        return Dump(file_, "SELECT * FROM QOR_ORDER_SHOW" + where) +
               Dump(file_, "SELECT SEATCODE, STATUS, ORDERCODE FROM QOR_SEAT_SHOW" + where + " ORDER BY SEATCODE") +
               Dump(file_, "SELECT * FROM QOR_ORDER_DISCOUNT_SHOW" + where) +
               Dump(file_, "SELECT * FROM QOR_ORDER_CLIENT_SHOW" + where);
    }

    // Ten days ahead, well past any hold sweep that runs during these tests.
    const DateTime lapse_ = IncDay(qor::Now(), 10);
};

TEST_F(BookingTest, TheOrderIsBookedWithItsCustomerLevelsAndLapseTime) {
    const std::string code = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 3), true);
    ASSERT_FALSE(code.empty());
    const double total = ListTotal(code);
    // The action "1" and sale sort "01" are sent in every booking call of these tests.
    ASSERT_TRUE(server_->SaveFreeBookInfo(clerk_, "1", "01", code, Booked(code, lapse_)));

    // The expected row reads: status B, the lapse time as server text, fetch way D, the password,
    // invoice head, client type 3, MEMBERID -1, ISPRINTPRICE N, receivables equal to the list
    // total (the comparison yields 1), and ISBOOK Y.
    EXPECT_EQ(Dump(file_, "SELECT ORDERSTATUS, FAILTIME, FETCHWAY, ORDERPASSWORD, INVOICEHEAD, CLIENTTYPE, MEMBERID, "
                          "ISPRINTPRICE, RECEIVABLES = " + std::to_string(total) + ", ISBOOK "
                          "FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'"),
              "B|" + DateTimeToServerText(lapse_) + "|D|246810|东城文化公司|3|-1|N|1|Y\n");
    // The seats stay held by the order, for order handling to pay and print.
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_SEAT_SHOW WHERE ORDERCODE = '" + code + "' AND STATUS = 'B'"), "3");
    // The level rows together account for all three locked seats.
    EXPECT_EQ(Value("SELECT sum(SEATAMOUNT) FROM QOR_ORDER_DISCOUNT_SHOW WHERE ORDERCODE = '" + code + "'"), "3");
    EXPECT_EQ(Dump(file_, "SELECT CNAME, TEL, CLIENTLEVEL, SALESORT FROM QOR_ORDER_CLIENT_SHOW WHERE ORDERCODE = '" +
                              code + "'"),
              "李华|010-66668888|1|01\n");

    // A booking is stored once; it is no longer an open order.
    const std::string before = Snapshot(code);
    // Once stored, the order is no longer open, so the same booking sent again is refused and
    // leaves the snapshot unchanged.
    EXPECT_FALSE(server_->SaveFreeBookInfo(clerk_, "1", "01", code, Booked(code, lapse_)));
    EXPECT_EQ(Snapshot(code), before);
}

TEST_F(BookingTest, OtherFetchWaysGetAPasswordDrawnAtTheBooking) {
    // A seat held for a sale has none; the booking draws one for its customer.
    const auto password = [&](const std::string& code) {
        return Value("SELECT coalesce(ORDERPASSWORD, 'none') FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'");
    };
    // Two separate one-seat orders, so the two drawn passwords can be compared.
    const std::string code = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1), true);
    const std::string other = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1), true);
    EXPECT_EQ(password(code), "none");
    for (const std::string& c : {code, other}) {
        DataPacket order = Booked(c, lapse_);
        Cell(order, 0, "FetchWay") = Variant("2");
        ASSERT_TRUE(server_->SaveFreeBookInfo(clerk_, "1", "01", c, order));
    }
    // With fetch way "2", the stored password is twelve characters, all digits, and differs
    // between the two orders.
    EXPECT_EQ(password(code).size(), 12u);
    EXPECT_EQ(password(code).find_first_not_of("0123456789"), std::string::npos);
    EXPECT_NE(password(code), password(other));
}

// name also serves as the generated test name; otherNode sends the call as an operator of node 02
// instead of the clerk.
struct BookingRefusal {
    const char* name;
    // Changes the booking packet, the order code sent or the database before the call.
    std::function<void(DataPacket&, std::string& code, const std::string& file)> change;
    bool otherNode = false;
};

class BookingRefusalTest : public BookingTest, public ::testing::WithParamInterface<BookingRefusal> {};

TEST_P(BookingRefusalTest, ChangesNothing) {
    const BookingRefusal& c = GetParam();
    // Every case locks two free seats of level A, which the price-level cases below rely on.
    const std::string code = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2, "N", "A"), true);
    ASSERT_FALSE(code.empty());
    DataPacket order = Booked(code, lapse_);
    std::string sent = code;
    c.change(order, sent, file_);
    std::string context = clerk_;
    if (c.otherNode) {
        // The node, group and operator are written past the server, straight into the file.
        DirectExec(file_,
                   "INSERT INTO QOR_NODE (NodeCode, CName) VALUES ('02', 'x');"
                   "INSERT INTO QOR_GROUP (NodeCode, GroupCode, CName, GroupType, OwnerCode) "
                   "VALUES ('02', 'S2', 'x', 'S', 'S2');"
                   "INSERT INTO QOR_USER (UserCode, UserId, NodeCode, GroupCode, CName, UserLevel) "
                   "VALUES ('far', 9001, '02', 'S2', 'x', 'G');");
        // With its password set, the other node's operator is a known operator, so any refusal
        // comes from the node and not from a failed login.
        server_->SetPassword("far", kDemoPassword);
        context = ContextOf("far", "02");
    }
    // The snapshot is taken after the change, so only what SaveFreeBookInfo writes is compared.
    const std::string before = Snapshot(code);
    EXPECT_FALSE(server_->SaveFreeBookInfo(context, "1", "01", sent, order));
    EXPECT_EQ(Snapshot(code), before);
}

// Two seats of level A at list price.
INSTANTIATE_TEST_SUITE_P(
    Cases, BookingRefusalTest,
    ::testing::Values(
        BookingRefusal{"releasedOrder",
                       [](DataPacket&, std::string& code, const std::string& file) {
                           // An order already released, with status C, can no longer be booked.
                           DirectExec(file, "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'C' WHERE ORDERCODE = '" + code + "'");
                       }},
        BookingRefusal{"accountedOrder",
                       [](DataPacket&, std::string& code, const std::string& file) {
                           // An order already accounted, with status A, can no longer be booked.
                           DirectExec(file, "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'A' WHERE ORDERCODE = '" + code + "'");
                       }},
        BookingRefusal{"operatorOfAnotherNode", [](DataPacket&, std::string&, const std::string&) {}, true},
        BookingRefusal{"aSeatNoLongerHeld",
                       [](DataPacket&, std::string& code, const std::string& file) {
                           // Frees the order's lowest seat, so the order holds one seat fewer than
                           // its level rows claim.
                           DirectExec(file, "UPDATE QOR_SEAT_SHOW SET STATUS = 'F', ORDERCODE = NULL WHERE SEATCODE = "
                                            "(SELECT min(SEATCODE) FROM QOR_SEAT_SHOW WHERE ORDERCODE = '" + code + "')");
                       }},
        BookingRefusal{"levelSeatsDiffer",
                       [](DataPacket& o, std::string&, const std::string&) { SetLevel(o, "A", "SEATAMOUNT", 1); }},
        BookingRefusal{"seatsOnALevelNotHeld",
                       [](DataPacket& o, std::string&, const std::string&) { SetLevel(o, "B", "SEATAMOUNT", 1); }},
        BookingRefusal{"priceNotTheListPrice",
                       [](DataPacket& o, std::string&, const std::string&) { SetLevel(o, "A", "PRICE", 1000.0); }},
        BookingRefusal{"totalsDoNotMakeTheReceivables",
                       [](DataPacket& o, std::string&, const std::string&) { Cell(o, 0, "RECEIVABLES") = Variant(1.0); }},
        BookingRefusal{"noLevelRows",
                       [](DataPacket& o, std::string&, const std::string&) { NestedPacket(o, "qryDiscount").rows.clear(); }},
        BookingRefusal{"noLapseTime",
                       [](DataPacket& o, std::string&, const std::string&) { Cell(o, 0, "FAILTIME") = Variant(); }},
        BookingRefusal{"lapseTimeNoDate",
                       [](DataPacket& o, std::string&, const std::string&) { Cell(o, 0, "FAILTIME") = Variant("soon"); }},
        BookingRefusal{"packetOfAnotherOrder",
                       [](DataPacket& o, std::string&, const std::string&) { Cell(o, 0, "ORDERCODE") = Variant("01000999"); }},
        BookingRefusal{"emptyPacket", [](DataPacket& o, std::string&, const std::string&) { o.rows.clear(); }},
        BookingRefusal{"emptyOrderCode", [](DataPacket&, std::string& code, const std::string&) { code.clear(); }}),
    [](const auto& info) { return std::string(info.param.name); });

class BookingLapseTest : public BookingTest {
protected:
    // Sets the fake clock to start_ plus the given number of minutes.
    void At(std::int64_t minutes) { now_ = IncMinute(start_, minutes); }
    std::string Status(const std::string& code) {
        return Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'");
    }

    const DateTime start_ = qor::Now();
    DateTime now_ = start_;
    // Declared after start_ and now_ so both exist before the clock is installed; the clock
    // answers now_, so At moves the time every later call sees.
    ScopedClock clock_{[this] { return now_; }};
};

TEST_F(BookingLapseTest, AStoredBookingHoldsItsSeatsUntilItsFailTimeThenTheSweepFreesThem) {
    const std::string code = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2), true);
    // Lapses a day from now, as a dialog's "yyyy-mm-dd 23:59:59" text gives it.
    const DateTime lapse = IncMinute(start_, 24 * 60);
    DataPacket order = Booked(code, lapse);
    // FAILTIME is sent as server text rather than as a date value, and it is still accepted.
    Cell(order, 0, "FAILTIME") = Variant(DateTimeToServerText(lapse));
    ASSERT_TRUE(server_->SaveFreeBookInfo(clerk_, "1", "01", code, order));

    // Long past the clerk's hold of an open order, the booking stands.
    At(5 + kHoldSweepMarginMinutes + 60);
    EXPECT_EQ(server_->SweepStaleHolds().released, 0);
    EXPECT_EQ(Status(code), "B");
    // One minute before the lapse time nothing lapses; one minute after, the booking is cancelled.
    At(24 * 60 - 1);
    EXPECT_EQ(server_->SweepStaleHolds().lapsed, 0);

    At(24 * 60 + 1);
    EXPECT_EQ(server_->SweepStaleHolds().lapsed, 1);
    EXPECT_EQ(Status(code), "C");
    // Cancelling also frees the seats: none still carries the order code.
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_SEAT_SHOW WHERE ORDERCODE = '" + code + "'"), "0");
}

TEST_F(BookingLapseTest, TheSweepReleasesOnlyTheBoxOfficesOwnOpenOrders) {
    // Six free seats make three orders of two adjacent seats each.
    const std::vector<std::int64_t> seats = FreeSeats("P0000001", "H1", 6);
    std::vector<std::string> codes;
    for (std::size_t i = 0; i < 3; ++i)
        codes.push_back(Lock(clerk_, "P0000001", "H1", {seats[2 * i], seats[2 * i + 1]}));
    // Call-centre and web orders come new from elsewhere and wait for order handling.
    DirectExec(file_, "UPDATE QOR_ORDER_SHOW SET ORDERFROM = '2' WHERE ORDERCODE = '" + codes[1] + "'");
    DirectExec(file_, "UPDATE QOR_ORDER_SHOW SET ORDERFROM = '3' WHERE ORDERCODE = '" + codes[2] + "'");
    At(5 + kHoldSweepMarginMinutes + 60);
    // Only the box office's own order (ORDERFROM unchanged) is released, giving the statuses C, N,
    // N.
    EXPECT_EQ(server_->SweepStaleHolds().released, 1);
    EXPECT_EQ(Status(codes[0]) + Status(codes[1]) + Status(codes[2]), "CNN");
    // Lists the seats still held per order; only the two outside orders remain, with two seats
    // each.
    EXPECT_EQ(Value("SELECT group_concat(ORDERCODE || ':' || n) FROM (SELECT ORDERCODE, count(*) AS n FROM "
                    "QOR_SEAT_SHOW WHERE STATUS = 'B' AND ORDERCODE IN ('" + codes[0] + "', '" + codes[1] + "', '" +
                    codes[2] + "') GROUP BY ORDERCODE ORDER BY ORDERCODE)"),
              codes[1] + ":2," + codes[2] + ":2");
}

}  // namespace
}  // namespace qor::platform
