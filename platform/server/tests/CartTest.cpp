// The shopping cart on the server: orders of several performances under one
// cart code, all-or-nothing seat locks, release of the whole cart, and the
// rule that paid seats are never freed.

#include <gtest/gtest.h>

#include "Clock.h"
#include "HoldSweep.h"
#include "OrderPackets.h"
#include "OrderTestSupport.h"

namespace qor::platform {
namespace {

using namespace testing;

// Test fixture whose helpers place orders through the server and read their results back with
// plain SQL on the order, cart and seat tables, so each test can check the stored state directly.
class CartTest : public OrderTest {
protected:
    // An empty cart code asks the server to open a new cart, as the first test shows. The seat
    // count passed is the length of the seat list, so the two can never disagree.
    DataPacket AddOrder(const std::string& cart, const std::string& product, const std::string& section,
                        const std::vector<std::int64_t>& seats) {
        return server_->CreateOrderByBatch(cart, clerk_, product, section, static_cast<int>(seats.size()),
                                           SeatDelta(seats));
    }
    std::string Status(const std::string& order) {
        // Returns the order's status letter. The tests read N for a held order, C for a released
        // one, A for an accounted one and O for one whose tickets are issued.
        return Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + order + "'");
    }
    std::string CartStatus(const std::string& cart) {
        return Value("SELECT BATCHSTATUS FROM QOR_ORDER_BATCH WHERE BATCHCODE = '" + cart + "'");
    }
    // Seat statuses of the seats, in order, e.g. "B B F".
    std::string SeatStates(const std::vector<std::int64_t>& seats) {
        // Seats are joined with single spaces and no leading space, so an empty list gives an
        // empty string and three seats give e.g. "B F F".
        std::string out;
        for (std::int64_t seat : seats)
            out += (out.empty() ? "" : " ") +
                   Value("SELECT STATUS FROM QOR_SEAT_SHOW WHERE SEATCODE = " + std::to_string(seat));
        return out;
    }
    // Puts a settled single order into the cart, as a settled cart order would be.
    void JoinCart(const std::string& order, const std::string& cart) {
        // Writes the cart code straight into the order row without going through the server,
        // because the server only places new held orders into a cart.
        DirectExec(file_, "UPDATE QOR_ORDER_SHOW SET BATCHCODE = '" + cart + "' WHERE ORDERCODE = '" + order + "'");
    }
};

// The first order, sent without a cart code, gets a new cart code back in its single result row.
// The second order, sent with that code, joins the same cart even though it is for another
// performance.
TEST_F(CartTest, OneCartCodeThreadsOrdersOfTwoPerformances) {
    const auto stalls = FreeSeats("P0000001", "H1", 2);
    const DataPacket first = AddOrder("", "P0000001", "H1", stalls);
    ASSERT_EQ(first.rows.size(), 1u);
    const std::string cart = Text(first, 0, "BATCHCODE");
    const std::string firstOrder = Text(first, 0, "ORDERCODE");
    ASSERT_FALSE(cart.empty());
    EXPECT_EQ(Text(first, 0, "ORDERSTATUS"), "N");
    EXPECT_EQ(Text(first, 0, "PRODUCTCODE"), "P0000001");

    const auto other = FreeSeats("P0000002", "H2", 3);
    const DataPacket second = AddOrder(cart, "P0000002", "H2", other);
    ASSERT_EQ(second.rows.size(), 1u);
    EXPECT_EQ(Text(second, 0, "BATCHCODE"), cart);
    EXPECT_NE(Text(second, 0, "ORDERCODE"), firstOrder);

    // A third order without the code opens another cart.
    const DataPacket another = AddOrder("", "P0000001", "H1", FreeSeats("P0000001", "H1", 1));
    ASSERT_EQ(another.rows.size(), 1u);
    EXPECT_NE(Text(another, 0, "BATCHCODE"), cart);

    // Rows come back as pipe-separated fields, one line per order, ordered by product so the
    // expected text does not depend on insertion order.
    EXPECT_EQ(Dump(file_, "SELECT PRODUCTCODE, SEATCOUNT, ORDERSTATUS FROM QOR_ORDER_SHOW WHERE BATCHCODE = '" + cart +
                              "' ORDER BY PRODUCTCODE"),
              "P0000001|2|N\nP0000002|3|N\n");
    EXPECT_EQ(CartStatus(cart), "N");
    EXPECT_EQ(SeatStates(stalls), "B B");
    EXPECT_EQ(SeatStates(other), "B B B");

    // Asked by order code, this returns that order's seats in the order they were taken, each
    // still held (B).
    const DataPacket held = server_->GetSeatByBatch(clerk_, Text(second, 0, "ORDERCODE"));
    ASSERT_EQ(held.rows.size(), 3u);
    EXPECT_EQ(Column(held, "STATUS"), "B B B");
    EXPECT_EQ(Column(held, "SEATCODE"),
              std::to_string(other[0]) + " " + std::to_string(other[1]) + " " + std::to_string(other[2]));
}

// The middle seat of three is marked held by another order, so the request for all three must fail
// as a whole.
TEST_F(CartTest, ALostSeatLocksNothingAndOpensNoCart) {
    const std::string cart = Text(AddOrder("", "P0000001", "H1", FreeSeats("P0000001", "H1", 1)), 0, "BATCHCODE");
    const auto seats = FreeSeats("P0000002", "H2", 3);
    DirectExec(file_, "UPDATE QOR_SEAT_SHOW SET STATUS = 'B', ORDERCODE = 'x' WHERE SEATCODE = " +
                          std::to_string(seats[1]));
    // The row counts are taken beforehand to prove that a refused request adds neither a cart nor
    // an order.
    const std::string carts = Value("SELECT count(*) FROM QOR_ORDER_BATCH");
    const std::string orders = Value("SELECT count(*) FROM QOR_ORDER_SHOW");
    // The same refusal is checked twice: once when the request would open a new cart, and once
    // when it would join an already open one.
    for (const std::string& code : {std::string(), cart}) {
        SCOPED_TRACE(code.empty() ? "new cart" : "open cart");
        const DataPacket refused = AddOrder(code, "P0000002", "H2", seats);
        EXPECT_TRUE(refused.rows.empty());
        // Even with no rows, the refused packet keeps its BATCHCODE field, so clients can read the
        // result the same way whether it succeeds or fails.
        EXPECT_GE(refused.FieldIndex("BATCHCODE"), 0);
        // "F B F" shows that the two free seats were not left locked and that the foreign hold was
        // not touched.
        EXPECT_EQ(SeatStates(seats), "F B F");
        EXPECT_EQ(Value("SELECT count(*) FROM QOR_ORDER_BATCH"), carts);
        EXPECT_EQ(Value("SELECT count(*) FROM QOR_ORDER_SHOW"), orders);
    }
}

TEST_F(CartTest, ReleaseFreesEveryOpenOrderAndCancelsTheCart) {
    const auto stalls = FreeSeats("P0000001", "H1", 2);
    const DataPacket first = AddOrder("", "P0000001", "H1", stalls);
    const std::string cart = Text(first, 0, "BATCHCODE");
    const auto other = FreeSeats("P0000002", "H2", 2);
    const DataPacket second = AddOrder(cart, "P0000002", "H2", other);
    // An order of another cart stays held.
    const auto elsewhere = FreeSeats("P0000001", "H1", 1);
    const std::string otherCart = Text(AddOrder("", "P0000001", "H1", elsewhere), 0, "BATCHCODE");

    // Release cancels both open orders of the cart and the cart itself. It leaves alone the order
    // held under the second cart.
    EXPECT_TRUE(server_->ReleaseBatch(clerk_, cart));
    EXPECT_EQ(SeatStates(stalls) + " " + SeatStates(other), "F F F F");
    EXPECT_EQ(Status(Text(first, 0, "ORDERCODE")), "C");
    EXPECT_EQ(Status(Text(second, 0, "ORDERCODE")), "C");
    EXPECT_EQ(CartStatus(cart), "C");
    EXPECT_EQ(SeatStates(elsewhere), "B");
    EXPECT_EQ(CartStatus(otherCart), "N");

    // Releasing an already cancelled cart still succeeds. Unknown and empty cart codes fail
    // instead.
    EXPECT_TRUE(server_->ReleaseBatch(clerk_, cart));  // nothing left to free
    EXPECT_FALSE(server_->ReleaseBatch(clerk_, "01B9999999"));
    EXPECT_FALSE(server_->ReleaseBatch(clerk_, ""));
}

// Each case opens a fresh one-seat cart, closes it in a different way, and then checks that a new
// order into it is refused.
TEST_F(CartTest, OnlyAnOpenCartTakesOrders) {
    enum class Close { Released, Accounted, HoldsASettledOrder, Unknown };
    const struct {
        const char* name;
        Close close;
    } cases[] = {{"released", Close::Released},
                 {"accounted", Close::Accounted},
                 {"holdsASettledOrder", Close::HoldsASettledOrder},
                 {"unknown", Close::Unknown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cart = Text(AddOrder("", "P0000001", "H1", FreeSeats("P0000001", "H1", 1)), 0, "BATCHCODE");
        switch (c.close) {
        case Close::Released: ASSERT_TRUE(server_->ReleaseBatch(clerk_, cart)); break;
        case Close::Accounted:
            DirectExec(file_, "UPDATE QOR_ORDER_BATCH SET BATCHSTATUS = 'A' WHERE BATCHCODE = '" + cart + "'");
            break;
        case Close::HoldsASettledOrder: JoinCart(SoldOrder(clerk_, "P0000002", "H2", 1), cart); break;
        // Deleting the cart row leaves the code pointing at no cart, so the server cannot find it.
        case Close::Unknown: DirectExec(file_, "DELETE FROM QOR_ORDER_BATCH WHERE BATCHCODE = '" + cart + "'"); break;
        }
        const auto seats = FreeSeats("P0000001", "H1", 2);
        EXPECT_TRUE(AddOrder(cart, "P0000001", "H1", seats).rows.empty());
        // The refused seats stay free, so a refusal locks nothing.
        EXPECT_EQ(SeatStates(seats), "F F");
    }
}

// A cart holding one accounted order and one open order refuses release as a whole, so the open
// order is not freed either.
TEST_F(CartTest, AccountedOrdersAreNeverReleased) {
    const auto held = FreeSeats("P0000001", "H1", 2);
    const DataPacket open = AddOrder("", "P0000001", "H1", held);
    const std::string cart = Text(open, 0, "BATCHCODE");
    const std::string sold = SoldOrder(clerk_, "P0000002", "H2", 2);
    JoinCart(sold, cart);

    EXPECT_FALSE(server_->ReleaseBatch(clerk_, cart));
    EXPECT_FALSE(server_->ReleaseSeat(clerk_, sold));
    // Nothing changed, the open order of the cart included.
    EXPECT_EQ(SeatStates(held), "B B");
    EXPECT_EQ(Status(Text(open, 0, "ORDERCODE")), "N");
    EXPECT_EQ(Status(sold), "A");
    // group_concat joins the seat statuses with commas, so two accounted seats read "A,A".
    EXPECT_EQ(Value("SELECT group_concat(STATUS) FROM QOR_SEAT_SHOW WHERE ORDERCODE = '" + sold + "'"), "A,A");
    EXPECT_EQ(CartStatus(cart), "N");

    // A cart marked accounted is not released either, even with only open orders.
    const auto more = FreeSeats("P0000001", "H1", 1);
    const std::string paid = Text(AddOrder("", "P0000001", "H1", more), 0, "BATCHCODE");
    DirectExec(file_, "UPDATE QOR_ORDER_BATCH SET BATCHSTATUS = 'A' WHERE BATCHCODE = '" + paid + "'");
    EXPECT_FALSE(server_->ReleaseBatch(clerk_, paid));
    EXPECT_EQ(SeatStates(more), "B");

    // Nor an order whose tickets are issued, alone or in a cart.
    const std::string issued = SoldOrder(clerk_, "P0000002", "H2", 1);
    // Order and seat rows are set to O directly, to stand for tickets already issued.
    DirectExec(file_, "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'O' WHERE ORDERCODE = '" + issued + "'");
    DirectExec(file_, "UPDATE QOR_SEAT_SHOW SET STATUS = 'O' WHERE ORDERCODE = '" + issued + "'");
    EXPECT_FALSE(server_->ReleaseSeat(clerk_, issued));
    JoinCart(issued, paid);
    // The cart now holds an issued order, so its release is refused as well.
    EXPECT_FALSE(server_->ReleaseBatch(clerk_, paid));
    EXPECT_EQ(Status(issued), "O");
    EXPECT_EQ(Value("SELECT group_concat(STATUS) FROM QOR_SEAT_SHOW WHERE ORDERCODE = '" + issued + "'"), "O");
}

TEST_F(CartTest, TheCartsReadsAnswerOneSaleClassAndIssuedSeats) {
    const DataPacket classes = server_->GetSaleClass(clerk_, "P0000001");
    ASSERT_GE(classes.rows.size(), 2u);
    // Index 1 is used rather than the first class, so that a filter which simply returns the first
    // row would fail.
    const std::string wanted = Text(classes, 1, "SALECLASSCODE");
    const DataPacket one = server_->GetSaleClassByBatch(clerk_, "P0000001", wanted);
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(Text(one, 0, "SALECLASSCODE"), wanted);
    EXPECT_EQ(one.fields.size(), classes.fields.size());
    // The single class carries the same nested level rows as in the full listing.
    EXPECT_EQ(Nested(one, 0, "qrySaleClassLevel").rows.size(), Nested(classes, 1, "qrySaleClassLevel").rows.size());
    EXPECT_TRUE(server_->GetSaleClassByBatch(clerk_, "P0000001", "NONE").rows.empty());

    const std::string sold = SoldOrder(clerk_, "P0000001", "H1", 2);
    const DataPacket before = server_->GetSeatByBatch(clerk_, sold);
    ASSERT_EQ(before.rows.size(), 2u);
    EXPECT_EQ(Column(before, "STATUS"), "A A");
    const std::int64_t first = Cell(before, 0, "SEATCODE").GetInt();
    ASSERT_EQ(server_->OutputTicket(clerk_, first, "1", "N", "", "P0000001").rows.size(), 1u);
    // OutputTicket alone leaves the seat accounted (A). Only TicketPrinted moves that one seat to
    // O, which gives "O A".
    EXPECT_EQ(Column(server_->GetSeatByBatch(clerk_, sold), "STATUS"), "A A") << "issued, not yet printed";
    ASSERT_TRUE(server_->TicketPrinted(clerk_, sold, first));
    EXPECT_EQ(Column(server_->GetSeatByBatch(clerk_, sold), "STATUS"), "O A");
}

TEST_F(CartTest, TheSweepFreesACartsStaleOpenOrdersOnly) {
    const DateTime start = qor::Now();
    DateTime now = start;
    // The clock reads now by reference, so each later assignment to now moves server time for the
    // sweep.
    ScopedClock clock{[&now] { return now; }};
    const auto held = FreeSeats("P0000001", "H1", 2);
    const DataPacket open = AddOrder("", "P0000001", "H1", held);
    const std::string cart = Text(open, 0, "BATCHCODE");
    const std::string sold = SoldOrder(clerk_, "P0000002", "H2", 1);
    JoinCart(sold, cart);

    // One minute short of the hold time plus the sweep margin, nothing is freed yet.
    now = IncMinute(start, 5 + kHoldSweepMarginMinutes - 1);  // the demo's COUNT_DOWN is 5
    EXPECT_EQ(server_->SweepStaleHolds().released, 0);
    EXPECT_EQ(SeatStates(held), "B B");
    now = IncMinute(start, 5 + kHoldSweepMarginMinutes + 1);
    // Two minutes later the open order's hold is stale, so exactly one order is released. The
    // accounted order in the same cart keeps its A status.
    EXPECT_EQ(server_->SweepStaleHolds().released, 1);
    EXPECT_EQ(SeatStates(held), "F F");
    EXPECT_EQ(Status(Text(open, 0, "ORDERCODE")), "C");
    EXPECT_EQ(Status(sold), "A");
}

}  // namespace
}  // namespace qor::platform
