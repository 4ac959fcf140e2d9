// Ticket output of accounted seats, the issued-ticket look-up, and the sale
// ceilings (tickets per sale, the sale points' money ceilings).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "Clock.h"
#include "OrderTestSupport.h"
#include "ServerText.h"

namespace qor::platform {
namespace {

using namespace testing;

class TicketTest : public OrderTest {
protected:
    // The order's seat codes in ascending order, parsed from Dump's text one line per seat.
    std::vector<std::int64_t> SeatsOf(const std::string& code) {
        std::vector<std::int64_t> seats;
        for (const std::string& line : Split(Dump(file_, "SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE ORDERCODE = '" +
                                                              code + "' ORDER BY SEATCODE")))
            seats.push_back(std::stoll(line));
        return seats;
    }
    static std::vector<std::string> Split(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Each newline found ends one line, and start moves just past it. For example, "12\n34\n"
        // gives {"12", "34"}; text after the last newline is not kept.
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
};

TEST_F(TicketTest, EachSeatIsIssuedOnceAndTheLastOneIssuesTheOrder) {
    const std::string code = SoldOrder(clerk_, "P0000001", "H1", 2);
    const auto seats = SeatsOf(code);
    ASSERT_EQ(seats.size(), 2u);
    // Before any output, the issued-ticket look-up finds nothing for the seat.
    EXPECT_TRUE(server_->GetTicketInfo(clerk_, code, seats[0]).rows.empty());

    // The fourth argument is the gift flag: "Y" makes a gift ticket in the face-value test below.
    const DataPacket first = server_->OutputTicket(clerk_, seats[0], "1", "N", "SC01", "P0000001");
    ASSERT_EQ(first.rows.size(), 1u);
    // Checks the column count, and the order, name, type, size and required flag of all 27
    // columns. Size is skipped only for DataSet columns.
    ExpectFields(first, {{"BARCODE", FieldType::String, 24},      {"PARVALUE", FieldType::Float, 0},
                         {"SECTIONNAME", FieldType::String, 16},  {"SECTIONENAME", FieldType::String, 16},
                         {"SECTIONDES", FieldType::String, 64},   {"SECTIONEDES", FieldType::String, 64},
                         {"FLOORNAME", FieldType::String, 16},    {"FLOORENAME", FieldType::String, 32},
                         {"ROWNAME", FieldType::String, 16},      {"SEATNAME", FieldType::String, 16},
                         {"SEATDESC", FieldType::String, 64},     {"HAPPENTIME", FieldType::DateTime, 0},
                         {"VIPMARK", FieldType::String, 64},      {"GIFTMARK", FieldType::String, 16},
                         {"DISCOUNTMARK", FieldType::String, 16}, {"TICKETMARK", FieldType::String, 64},
                         {"ORDERNO", FieldType::String, 8},       {"CLIENTNAME", FieldType::String, 20},
                         {"IDTYPENAME", FieldType::String, 64},   {"IDNUM", FieldType::String, 20},
                         {"TICKETSERIAL", FieldType::Integer, 0}, {"SALETEL", FieldType::String, 128},
                         {"ORDERHANDLERTIME", FieldType::DateTime, 0}, {"PRINTTIME", FieldType::DateTime, 0},
                         {"ORDERCODE", FieldType::String, 8},     {"PRICEMARK", FieldType::String, 16},
                         {"MEMBERMARK", FieldType::String, 16}});
    EXPECT_EQ(Text(first, 0, "ORDERCODE"), code);
    // The barcode fills the whole 24-character column.
    EXPECT_EQ(Text(first, 0, "BARCODE").size(), 24u);
    EXPECT_EQ(Cell(first, 0, "TICKETSERIAL").GetInt(), 1);
    const std::string seat = std::to_string(seats[0]);
    // Section, row and seat names come from the show's own rows, with the row suffix 排 and the
    // seat suffix 号 appended.
    EXPECT_EQ(Text(first, 0, "SECTIONNAME"), Value("SELECT CNAME FROM QOR_SECTION_SHOW WHERE PRODUCTCODE = 'P0000001' AND SECTIONCODE = 'H1'"));
    EXPECT_EQ(Text(first, 0, "FLOORNAME"), "一层");
    EXPECT_EQ(Text(first, 0, "ROWNAME"), Value("SELECT ROWNO FROM QOR_SEAT_SHOW WHERE SEATCODE = " + seat) + "排");
    EXPECT_EQ(Text(first, 0, "SEATNAME"), Value("SELECT SEATNO FROM QOR_SEAT_SHOW WHERE SEATCODE = " + seat) + "号");
    EXPECT_EQ(Text(first, 0, "ORDERNO"), "0001");
    EXPECT_EQ(Text(first, 0, "GIFTMARK"), "");
    // Here the face value is the list price of the seat's price level, read through its price row.
    EXPECT_DOUBLE_EQ(Cell(first, 0, "PARVALUE").AsNumber(),
                     std::stod(Value("SELECT p.PRICE FROM QOR_SEAT_SHOW s JOIN QOR_PRICE_SHOW p ON p.PRODUCTCODE = "
                                     "s.PRODUCTCODE AND p.PRICELEVEL = s.PRICELEVEL WHERE s.SEATCODE = " + seat)));
    // Issued, not yet printed: the seat stays accounted, and asked again (a
    // run whose printer failed) it answers the same ticket, issuing nothing.
    EXPECT_EQ(Value("SELECT STATUS FROM QOR_SEAT_SHOW WHERE SEATCODE = " + seat), "A");
    // The whole packet must match, barcode and serial included, so a retry reissues nothing.
    EXPECT_EQ(server_->OutputTicket(clerk_, seats[0], "1", "N", "SC01", "P0000001"), first);
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_TICKET_SHOW WHERE ORDERCODE = '" + code + "'"), "1");
    // The second seat has no ticket yet, so a report that it printed is refused and its status
    // stays A.
    EXPECT_FALSE(server_->TicketPrinted(clerk_, code, seats[1])) << "no ticket issued for it";
    EXPECT_EQ(Value("SELECT STATUS FROM QOR_SEAT_SHOW WHERE SEATCODE = " + std::to_string(seats[1])), "A");

    // The printer took it: the seat is out, the order waits for its last seat.
    EXPECT_TRUE(server_->TicketPrinted(clerk_, code, seats[0]));
    EXPECT_EQ(Value("SELECT STATUS FROM QOR_SEAT_SHOW WHERE SEATCODE = " + seat), "O");
    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'"), "A");
    // A repeated printed report still answers true and changes nothing.
    EXPECT_TRUE(server_->TicketPrinted(clerk_, code, seats[0])) << "told twice, still out";

    // The same seat again: no row, nothing written; the look-up finds the ticket.
    EXPECT_TRUE(server_->OutputTicket(clerk_, seats[0], "1", "N", "SC01", "P0000001").rows.empty());
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_TICKET_SHOW WHERE ORDERCODE = '" + code + "'"), "1");
    EXPECT_EQ(server_->GetTicketInfo(clerk_, code, seats[0]).rows.size(), 1u);

    const DataPacket second = server_->OutputTicket(clerk_, seats[1], "1", "N", "SC01", "P0000001");
    ASSERT_EQ(second.rows.size(), 1u);
    // The second seat of the same performance takes the next serial, 2, with a barcode of its own.
    EXPECT_EQ(Cell(second, 0, "TICKETSERIAL").GetInt(), 2);
    EXPECT_NE(Text(second, 0, "BARCODE"), Text(first, 0, "BARCODE"));
    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'"), "A");
    EXPECT_TRUE(server_->TicketPrinted(clerk_, code, seats[1]));
    // Only the printed report of the last seat moves the order from A to O.
    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'"), "O");
    // For the fully printed order, both checks answer false.
    EXPECT_FALSE(server_->ISAccountFail(clerk_, code));
    EXPECT_FALSE(server_->ReleaseSeat(clerk_, code));

    // Serials count per performance.
    const std::string other = SoldOrder(clerk_, "P0000002", "H1", 1);
    // A different product, so its first ticket is numbered 1 again.
    const DataPacket third = server_->OutputTicket(clerk_, SeatsOf(other)[0], "1", "N", "SC01", "P0000002");
    ASSERT_EQ(third.rows.size(), 1u);
    EXPECT_EQ(Cell(third, 0, "TICKETSERIAL").GetInt(), 1);
}

// Two tills are two connections on one file. The one answered an issued
// ticket claims its print: the other is answered nothing for the seat while
// the claim is fresh, and learns where the seat is being printed.
class TicketClaimTest : public TicketTest {
protected:
    // other_ is a second AppServer connection on the same file. Its calls still pass clerk_'s
    // context, so the two tills differ only by connection.
    TicketClaimTest() : other_(OpenLoggedIn(file_, {"zhangw"})) {}

    // Outputs a P0000001 ticket on the given till with the same fixed arguments every time.
    DataPacket Issue(AppServer& till, std::int64_t seat) {
        return till.OutputTicket(clerk_, seat, "1", "N", "SC01", "P0000001");
    }
    // Gives "rows/distinct serials"; "1/1" means exactly one ticket row was written for the order.
    std::string Tickets(const std::string& code) {
        return Value("SELECT count(*) || '/' || count(DISTINCT TICKETSERIAL) FROM QOR_TICKET_SHOW "
                     "WHERE ORDERCODE = '" + code + "'");
    }
    std::string SeatStatus(std::int64_t seat) {
        return Value("SELECT STATUS FROM QOR_SEAT_SHOW WHERE SEATCODE = " + std::to_string(seat));
    }
    // The claims on the order's tickets were given `seconds` ago.
    void ClaimedAgo(const std::string& code, int seconds) {
        // Rewrites PRINTCLAIMTIME behind the server to Now() minus `seconds`, in the server's text
        // format. For example, (kTicketPrintClaimMinutes + 1) * 60 puts the claim one minute past
        // its lapse.
        DirectExec(file_, "UPDATE QOR_TICKET_SHOW SET PRINTCLAIMTIME = '" +
                              DateTimeToServerText(IncSecond(Now(), -seconds)) + "' WHERE ORDERCODE = '" + code + "'");
    }

    std::shared_ptr<AppServer> other_;
};

TEST_F(TicketClaimTest, AnotherTillIsAnsweredNothingWhileTheFirstPrints) {
    const std::string code = SoldOrder(clerk_, "P0000001", "H1", 1);
    const std::int64_t seat = SeatsOf(code).at(0);
    const DataPacket first = Issue(*server_, seat);
    ASSERT_EQ(first.rows.size(), 1u);
    // The other till is told where the seat is being printed; the text carries the seat suffix 号.
    EXPECT_TRUE(other_->TicketPrintingElsewhere(clerk_, seat, "P0000001").find("号") != std::string::npos);
    EXPECT_EQ(server_->TicketPrintingElsewhere(clerk_, seat, "P0000001"), "") << "its own claim";

    // A snapshot of the ticket rows, to show that the refused output below writes nothing.
    const std::string tickets = Dump(file_, "SELECT * FROM QOR_TICKET_SHOW WHERE ORDERCODE = '" + code + "'");
    EXPECT_TRUE(Issue(*other_, seat).rows.empty());
    // A till holding no claim cannot give one back.
    EXPECT_FALSE(other_->TicketPrintFailed(clerk_, code, seat)) << "no claim of its own to give back";
    EXPECT_EQ(Dump(file_, "SELECT * FROM QOR_TICKET_SHOW WHERE ORDERCODE = '" + code + "'"), tickets)
        << "a refusal changes nothing";
    EXPECT_EQ(SeatStatus(seat), "A");

    // The first till's own retry after its printer failed: the same ticket.
    EXPECT_EQ(Issue(*server_, seat), first);
    EXPECT_TRUE(server_->TicketPrinted(clerk_, code, seat));
    EXPECT_EQ(SeatStatus(seat), "O");
    // After printing, neither till gets a row, and neither is told of a print in progress.
    for (AppServer* till : {server_.get(), other_.get()}) {
        EXPECT_TRUE(Issue(*till, seat).rows.empty());
        EXPECT_EQ(till->TicketPrintingElsewhere(clerk_, seat, "P0000001"), "") << "printed, not being printed";
    }
    EXPECT_EQ(Tickets(code), "1/1");
}

// A claim frees the seat for another till when its till gives it back after
// a failed print, or when it has gone stale (the till died mid-print); the
// next till then prints the ticket issued before, never a second one.
TEST_F(TicketClaimTest, AGivenBackOrStaleClaimLetsAnotherTillPrint) {
    // Each case is one way of freeing the first till's claim. The loop runs both cases against a
    // single expected outcome.
    struct Case {
        const char* name;
        std::function<void(const std::string&, std::int64_t)> free;
    };
    const Case cases[] = {
        {"given back after a failed print",
         [this](const std::string& code, std::int64_t seat) {
             EXPECT_TRUE(server_->TicketPrintFailed(clerk_, code, seat));
         }},
        {"claimed longer ago than the claim lasts",
         [this](const std::string& code, std::int64_t) { ClaimedAgo(code, (kTicketPrintClaimMinutes + 1) * 60); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sells a new order, so one case's printed seat does not carry into the next.
        const std::string code = SoldOrder(clerk_, "P0000001", "H1", 1);
        const std::int64_t seat = SeatsOf(code).at(0);
        const DataPacket first = Issue(*server_, seat);
        ASSERT_EQ(first.rows.size(), 1u);
        // Precondition: while the claim holds, the other till is kept off.
        ASSERT_TRUE(Issue(*other_, seat).rows.empty());

        c.free(code, seat);
        EXPECT_EQ(other_->TicketPrintingElsewhere(clerk_, seat, "P0000001"), "");
        // The packet issued before comes back unchanged, so no second ticket or serial is made.
        EXPECT_EQ(Issue(*other_, seat), first) << "the ticket issued before";
        // Now the second till's: the first one is kept off in turn.
        EXPECT_TRUE(Issue(*server_, seat).rows.empty());
        EXPECT_TRUE(other_->TicketPrinted(clerk_, code, seat));
        EXPECT_EQ(SeatStatus(seat), "O");
        EXPECT_EQ(Tickets(code), "1/1");
    }
}

// A claim that is still fresh is not stale a moment before it lapses, and a
// restarted program (a new connection) does not inherit the old one's claim.
TEST_F(TicketClaimTest, AFreshClaimHoldsUntilItLapses) {
    const std::string code = SoldOrder(clerk_, "P0000001", "H1", 1);
    const std::int64_t seat = SeatsOf(code).at(0);
    ASSERT_EQ(Issue(*server_, seat).rows.size(), 1u);
    // 30 seconds short of the lapse, the claim still counts as fresh.
    ClaimedAgo(code, kTicketPrintClaimMinutes * 60 - 30);
    EXPECT_TRUE(Issue(*other_, seat).rows.empty());
    auto restarted = OpenLoggedIn(file_, {"zhangw"});
    // Same operator as other_, yet still refused, so the claim belongs to the connection, not the
    // user.
    EXPECT_TRUE(Issue(*restarted, seat).rows.empty()) << "a new connection is another till";
    EXPECT_EQ(SeatStatus(seat), "A");
}

// Only the till that holds the claim says how the print went. Another
// till's word that the seat is printed is refused while the first still
// prints; the first till's failed print then gives the seat back, and the
// next run prints the ticket issued before.
TEST_F(TicketClaimTest, OnlyTheClaimingTillSaysHowThePrintWent) {
    const std::string code = SoldOrder(clerk_, "P0000001", "H1", 1);
    const std::int64_t seat = SeatsOf(code).at(0);
    const DataPacket first = Issue(*server_, seat);
    ASSERT_EQ(first.rows.size(), 1u);
    const std::string tickets = Dump(file_, "SELECT * FROM QOR_TICKET_SHOW WHERE ORDERCODE = '" + code + "'");
    // A report from a till that does not hold the claim throws, rather than answering false.
    EXPECT_THROW(other_->TicketPrinted(clerk_, code, seat), ServerError);
    // Renewing someone else's claim is refused as well.
    EXPECT_FALSE(other_->RenewTicketPrintClaim(clerk_, code, seat));
    EXPECT_EQ(SeatStatus(seat), "A") << "still being printed by the first till";
    EXPECT_EQ(Dump(file_, "SELECT * FROM QOR_TICKET_SHOW WHERE ORDERCODE = '" + code + "'"), tickets);

    EXPECT_TRUE(server_->TicketPrintFailed(clerk_, code, seat)) << "the first till's printer failed";
    EXPECT_EQ(Issue(*other_, seat), first) << "the repair prints the same ticket";
    EXPECT_TRUE(other_->TicketPrinted(clerk_, code, seat));
    EXPECT_EQ(SeatStatus(seat), "O");
    EXPECT_EQ(Tickets(code), "1/1");
}

// A claim that lapsed and was taken over: the first till's late word is
// refused with the message its clerk sees, changes nothing, and stays refused
// after the other till printed; that till's print counts, once.
TEST_F(TicketClaimTest, ALateWordFromALapsedClaimTakenOverIsRefused) {
    const std::string code = SoldOrder(clerk_, "P0000001", "H1", 1);
    const std::int64_t seat = SeatsOf(code).at(0);
    const DataPacket first = Issue(*server_, seat);
    ASSERT_EQ(first.rows.size(), 1u);
    // The claim is aged one minute past its lapse, so the next till may take it over.
    ClaimedAgo(code, (kTicketPrintClaimMinutes + 1) * 60);
    ASSERT_EQ(Issue(*other_, seat), first) << "taken over, the same ticket";
    // The seat's place as the message names it: section name, row name, seat number, then 号.
    const std::string place = Value(
        "SELECT sec.CNAME || r.NAME || s.SEATNO || '号' FROM QOR_SEAT_SHOW s JOIN QOR_SECTION_SHOW sec "
        "ON sec.PRODUCTCODE = s.PRODUCTCODE AND sec.SECTIONCODE = s.SECTIONCODE JOIN QOR_ROW_SHOW r "
        "ON r.PRODUCTCODE = s.PRODUCTCODE AND r.SECTIONCODE = s.SECTIONCODE AND r.FLOORNO = s.FLOORNO "
        "AND r.ROWNO = s.ROWNO WHERE s.SEATCODE = " + std::to_string(seat));
    ASSERT_FALSE(place.empty());
    // The exact message the clerk sees, compared whole.
    const std::string said = "座位" + place + "的票已由其他售票点接手打印，本次打出的票作废，请收回";
    // Answers "taken" if no error is thrown, so a missing refusal shows up as a mismatch with
    // `said`.
    const auto lateWord = [&] {
        try {
            server_->TicketPrinted(clerk_, code, seat);
            return std::string("taken");
        } catch (const ServerError& e) {
            return std::string(e.what());
        }
    };
    EXPECT_EQ(lateWord(), said);
    EXPECT_FALSE(server_->TicketPrintFailed(clerk_, code, seat)) << "not its claim to give back";
    EXPECT_FALSE(server_->RenewTicketPrintClaim(clerk_, code, seat));
    EXPECT_EQ(SeatStatus(seat), "A");
    // The takeover gave the other till a fresh claim, so the first till is now the one kept off.
    EXPECT_TRUE(Issue(*server_, seat).rows.empty()) << "the other till's claim is fresh";

    EXPECT_TRUE(other_->TicketPrinted(clerk_, code, seat));
    EXPECT_EQ(SeatStatus(seat), "O");
    // Even after the seat is out, the first till's report is refused with the same message.
    EXPECT_EQ(lateWord(), said) << "still not this till's print";
    EXPECT_TRUE(other_->TicketPrinted(clerk_, code, seat)) << "told twice by its printer, still out";
    EXPECT_EQ(Tickets(code), "1/1");
}

// A till that renews its claim keeps the seat past the time the claim was
// first given for; once printed there is nothing left to renew.
TEST_F(TicketClaimTest, ARenewedClaimHoldsPastItsFirstLapse) {
    const std::string code = SoldOrder(clerk_, "P0000001", "H1", 1);
    const std::int64_t seat = SeatsOf(code).at(0);
    ASSERT_EQ(Issue(*server_, seat).rows.size(), 1u);
    // The claim is set to 10 seconds before its lapse, then renewed.
    ClaimedAgo(code, kTicketPrintClaimMinutes * 60 - 10);
    EXPECT_TRUE(server_->RenewTicketPrintClaim(clerk_, code, seat));
    {
        ScopedClock later(IncMinute(Now(), 1));  // past the first claim's lapse
        // Without the renewal, the claim would now be 50 seconds past its lapse: (lapse - 10 s) +
        // 60 s.
        EXPECT_TRUE(Issue(*other_, seat).rows.empty());
        EXPECT_FALSE(other_->TicketPrintingElsewhere(clerk_, seat, "P0000001").empty());
        EXPECT_TRUE(server_->TicketPrinted(clerk_, code, seat));
    }
    // A printed seat has no claim left to renew.
    EXPECT_FALSE(server_->RenewTicketPrintClaim(clerk_, code, seat));
    EXPECT_EQ(SeatStatus(seat), "O");
}

TEST_F(TicketTest, SeatsNotAccountedOrAskedWronglyGetNoTicket) {
    // Snapshots of all tickets and all printed seats; none of the refused cases below may change
    // them.
    const std::string tickets = Dump(file_, "SELECT * FROM QOR_TICKET_SHOW ORDER BY NODECODE, ORDERCODE, SEATCODE");
    const std::string issued = Dump(file_, "SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE STATUS = 'O' ORDER BY SEATCODE");
    // Lock holds a seat without accounting it, so it has no ticket to print.
    const std::string held = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1));
    const std::int64_t heldSeat = SeatsOf(held)[0];
    const std::string sold = SoldOrder(clerk_, "P0000001", "H1", 1);
    const std::int64_t soldSeat = SeatsOf(sold)[0];
    // Drawn after the hold and the sale, from the seats still free.
    const std::int64_t freeSeat = FreeSeats("P0000001", "H1", 1)[0];
    struct Case {
        const char* name;
        std::int64_t seat;
        const char* product;
    };
    for (const Case& c : {Case{"held, not accounted", heldSeat, "P0000001"}, Case{"free", freeSeat, "P0000001"},
                          Case{"other product", soldSeat, "P0000002"}, Case{"no such seat", 99999999, "P0000001"}}) {
        SCOPED_TRACE(c.name);
        const DataPacket ticket = server_->OutputTicket(clerk_, c.seat, "1", "N", "SC01", c.product);
        EXPECT_TRUE(ticket.rows.empty());
        // Even an empty answer keeps all 27 columns.
        EXPECT_EQ(ticket.fields.size(), 27u);
    }
    // An accounted seat of an order that is no longer accounted.
    DirectExec(file_, "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'C' WHERE ORDERCODE = '" + sold + "'");
    // The seat is still accounted, but its order is not, so output is refused.
    EXPECT_TRUE(server_->OutputTicket(clerk_, soldSeat, "1", "N", "SC01", "P0000001").rows.empty());
    EXPECT_EQ(Dump(file_, "SELECT * FROM QOR_TICKET_SHOW ORDER BY NODECODE, ORDERCODE, SEATCODE"), tickets);
    EXPECT_EQ(Dump(file_, "SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE STATUS = 'O' ORDER BY SEATCODE"), issued);
}

TEST_F(TicketTest, FaceValueFollowsTheLevelRowAndTheGiftFlag) {
    // Level A at 1280 sold at a free discount of 80: 1024 a ticket.
    const std::string code = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 3, "N", "A"));
    DataPacket order = PricedOrder(code);
    // The order's nested discount rows, one per price level. The third column holds the level code
    // compared with "A".
    DataPacket& levels = *order.rows[0].values[static_cast<std::size_t>(order.FieldIndex("qryDiscount"))].GetDataSet();
    for (PacketRow& row : levels.rows) {
        if (row.values[2].GetString() != "A") continue;
        row.values[static_cast<std::size_t>(levels.FieldIndex("TICKETPRICE"))] = Variant(1024.0);
        // Three seats at 1024 come to 3 × 1024 = 3072 for the level.
        row.values[static_cast<std::size_t>(levels.FieldIndex("TOTALPRICE"))] = Variant(3072.0);
    }
    // The order's receivables must match the discounted total that is paid below.
    order.rows[0].values[static_cast<std::size_t>(order.FieldIndex("RECEIVABLES"))] = Variant(3072.0);
    ASSERT_EQ(server_->SaleAccount(clerk_, SettleParams({code}), order, DataPacket(), PayLines({{"X", 3072}})), 1);
    const auto seats = SeatsOf(code);

    const DataPacket paid = server_->OutputTicket(clerk_, seats[0], "1", "N", "SC03", "P0000001");
    EXPECT_DOUBLE_EQ(Cell(paid, 0, "PARVALUE").AsNumber(), 1024.0);
    const DataPacket gift = server_->OutputTicket(clerk_, seats[1], "1", "Y", "SC03", "P0000001");
    // The gift flag "Y" makes the face value zero, whatever was paid.
    EXPECT_DOUBLE_EQ(Cell(gift, 0, "PARVALUE").AsNumber(), 0.0);
    EXPECT_EQ(Text(gift, 0, "GIFTMARK"), "赠票");
    EXPECT_EQ(Text(gift, 0, "VIPMARK"), "贵宾席");
    // Printing the original price shows the list price, also on a gift.
    DirectExec(file_, "UPDATE QOR_ORDER_DISCOUNT_SHOW SET PRINTORIGINAL = 'Y' WHERE ORDERCODE = '" + code + "'");
    const DataPacket original = server_->OutputTicket(clerk_, seats[2], "1", "Y", "SC03", "P0000001");
    // Printing the original price on a gift shows the level's list price of 1280, not 0 and not
    // 1024.
    EXPECT_DOUBLE_EQ(Cell(original, 0, "PARVALUE").AsNumber(), 1280.0);
}

TEST_F(TicketTest, TicketNamesTheRegisteredBuyerOfItsSeat) {
    const std::string code = Lock(clerk_, "P0000003", "H1", FreeSeats("P0000003", "H1", 2));
    const auto seats = SeatsOf(code);
    DataPacket order = PricedOrder(code);
    // The buyer is registered for the second seat only, with ID type 2, which the ticket shows as
    // 护照.
    AddBuyer(order, "赵六", 2, "E12345678", seats[1]);
    ASSERT_EQ(server_->SaleAccount(clerk_, SettleParams({code}), order, DataPacket(), PayLines({{"X", ListTotal(code)}})), 1);
    const DataPacket named = server_->OutputTicket(clerk_, seats[1], "1", "N", "SC01", "P0000003");
    EXPECT_EQ(Text(named, 0, "CLIENTNAME") + "/" + Text(named, 0, "IDTYPENAME") + "/" + Text(named, 0, "IDNUM"),
              "赵六/护照/E12345678");
    const DataPacket unnamed = server_->OutputTicket(clerk_, seats[0], "1", "N", "SC01", "P0000003");
    // A seat with no registered buyer gets a null name, not an empty one.
    EXPECT_TRUE(Cell(unnamed, 0, "CLIENTNAME").IsNull());
}

// --- ceilings ----------------------------------------------------------------------

class CeilingTest : public OrderTest {};

TEST_F(CeilingTest, MostSpecificTicketCeilingDecides) {
    // expected is the applying ceiling when count fits, its negation when count exceeds it, and
    // INT_MAX when no row applies. For example, 11 against the node's 10 gives -10.
    struct Case {
        const char* setup;
        const char* product;
        int count;
        int expected;
    };
    const Case cases[] = {
        {"", "P0000001", 10, 10},   // the node's ten
        {"", "P0000001", 11, -10},
        {"", "P0000009", 20, 20},   // the arena's own
        {"", "P0000009", 21, -20},
        {"INSERT INTO QOR_MAXSALETICKETNUM VALUES ('01', '', 'BO001', 6)", "P0000001", 7, -6},   // the group's
        {"INSERT INTO QOR_MAXSALETICKETNUM VALUES ('01', 'P0000001', '', 8)", "P0000001", 7, 8},  // product over group
        {"INSERT INTO QOR_MAXSALETICKETNUM VALUES ('01', 'P0000001', 'BO001', 2)", "P0000001", 3, -2},
        {"INSERT INTO QOR_MAXSALETICKETNUM VALUES ('01', 'P0000002', 'BO001', 0)", "P0000002", 0, 0},  // 0 refuses
        {"DELETE FROM QOR_MAXSALETICKETNUM", "P0000001", 500, std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " " + c.product + " " + std::to_string(c.count));
        // Setup rows are never removed between cases, so later rows add to earlier ones. The
        // product-and-group row with 2 outranks both the product row with 8 and the group row with
        // 6.
        if (*c.setup) DirectExec(file_, c.setup);
        // A ceiling of 0 with a count of 0 answers 0: nothing may be sold, and nothing was asked.
        EXPECT_EQ(server_->CheckSaleTicketNum(clerk_, c.count, c.product), c.expected);
    }
    // Another group's row does not apply.
    EXPECT_EQ(server_->CheckSaleTicketNum(street_, 3, "P0000001"), std::numeric_limits<int>::max());
}

TEST_F(CeilingTest, MoneyCeilingQueryChecksNamesAndBindsValues) {
    // Fields and conditions are separate lines ended by CRLF. Each condition is a name=value pair.
    const DataPacket rows = server_->QueryGroupMaxSaleMoney(
        clerk_,
        "NodeCode\r\nGroupCode\r\nGroupName\r\nMaxSaleMoney\r\nActualSaleMoney\r\nCreateUser\r\nCreateUserName\r\n"
        "CreateTime\r\nGroupOwnerCode\r\nCreateGroup\r\nCreateGroupName\r\n",
        "NodeCode='01'\r\nGroupCode='BO002'\r\nCreateGroup=''\r\n");
    ASSERT_EQ(rows.rows.size(), 1u);
    ASSERT_EQ(rows.fields.size(), 11u);
    EXPECT_EQ(rows.fields[3].name, "MaxSaleMoney");
    // BO002's ceiling is 3000; the group-money test below relies on it.
    EXPECT_DOUBLE_EQ(Cell(rows, 0, "MaxSaleMoney").AsNumber(), 3000.0);
    EXPECT_EQ(Text(rows, 0, "GroupName"), "南京路售票点");

    // Names in any case; unquoted values; the operator's node whatever the conditions say.
    EXPECT_EQ(server_->QueryGroupMaxSaleMoney(clerk_, "groupcode", "").rows.size(), 2u);
    EXPECT_EQ(server_->QueryGroupMaxSaleMoney(clerk_, "GROUPCODE", "groupCode=BO001").rows.size(), 1u);
    // The operator's node always applies, so asking for node 02 finds nothing.
    EXPECT_TRUE(server_->QueryGroupMaxSaleMoney(clerk_, "GroupCode", "NodeCode='02'").rows.empty());
    // A quote inside a value is a value, not SQL.
    EXPECT_TRUE(server_->QueryGroupMaxSaleMoney(clerk_, "GroupCode", "GroupCode='x'' OR ''1''=''1'").rows.empty());
    // Everything after the = is one value, trailing SQL included, so it matches no group.
    EXPECT_TRUE(server_->QueryGroupMaxSaleMoney(clerk_, "GroupCode", "GroupCode='BO001' OR 1=1--").rows.empty());
    // A doubled quote inside a quoted value stands for one quote, giving O'Neil.
    DirectExec(file_, "UPDATE QOR_GROUPMAXSALEMONY SET GroupName = 'O''Neil' WHERE GroupCode = 'BO001'");
    EXPECT_EQ(server_->QueryGroupMaxSaleMoney(clerk_, "GroupCode", "GroupName='O''Neil'").rows.size(), 1u);

    // Each of these shapes is refused: a comma list, a column outside the table's set, and
    // conditions that are not one name=value pair.
    for (const auto& [fields, conditions] : std::vector<std::pair<std::string, std::string>>{
             {"GroupCode, MaxSaleMoney", ""},
             {"GroupCode\r\nPASSWORDHASH", ""},
             {"GroupCode", "1=1"},
             {"GroupCode", "GroupCode"},
             {"GroupCode", "GroupCode OR 1=1"}}) {
        SCOPED_TRACE(fields + " / " + conditions);
        EXPECT_THROW(server_->QueryGroupMaxSaleMoney(clerk_, fields, conditions), ServerError);
    }
}

TEST_F(CeilingTest, GroupSaleMoneyCheckUsesTheOperatorsSalePoint) {
    // BO002's ceiling is 3000 with 2999.5 already sold: 0.5 fits exactly, and 0.51 goes over.
    DirectExec(file_, "UPDATE QOR_GROUPMAXSALEMONY SET ActualSaleMoney = 2999.5 WHERE GroupCode = 'BO002'");
    EXPECT_TRUE(server_->CheckGroupSaleMoney("01", "TC001", street_, 0.5));
    EXPECT_FALSE(server_->CheckGroupSaleMoney("01", "TC001", street_, 0.51));
    // clerk_'s sale point is not held by BO002's row, so 400000 passes.
    EXPECT_TRUE(server_->CheckGroupSaleMoney("01", "TC001", clerk_, 400000));
    // The sale point's own row wins over one set for the named owner group;
    // that one serves only where the sale point has none.
    DirectExec(file_,
               "INSERT INTO QOR_GROUPMAXSALEMONY (NodeCode, GroupCode, MaxSaleMoney, ActualSaleMoney, CreateGroup) "
               "VALUES ('01', 'BO002', 100, 0, 'TC001')");
    // The new row for owner TC001 caps at 100, yet the sale point's own row still decides.
    EXPECT_TRUE(server_->CheckGroupSaleMoney("01", "TC001", street_, 0.5));
    EXPECT_FALSE(server_->CheckGroupSaleMoney("01", "TC001", street_, 0.51));
    DirectExec(file_, "DELETE FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO002' AND CreateGroup = ''");
    // With the sale point's own row gone, the TC001 row applies: 0 + 100.01 exceeds 100, while 100
    // fits.
    EXPECT_FALSE(server_->CheckGroupSaleMoney("01", "TC001", street_, 100.01));
    EXPECT_TRUE(server_->CheckGroupSaleMoney("01", "TC001", street_, 100));
    // No BO002 row is set for owner DF001, so no ceiling applies to it.
    EXPECT_TRUE(server_->CheckGroupSaleMoney("01", "DF001", street_, 1e6));
    // NaN, infinity and a hugely negative amount each throw instead of answering.
    for (double money : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300})
        EXPECT_THROW(server_->CheckGroupSaleMoney("01", "TC001", street_, money), ServerError) << money;
    // No row at all: no ceiling.
    DirectExec(file_, "DELETE FROM QOR_GROUPMAXSALEMONY");
    EXPECT_TRUE(server_->CheckGroupSaleMoney("01", "TC001", street_, 1e9));
}

}  // namespace
}  // namespace qor::platform
