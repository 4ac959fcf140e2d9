// The take-tickets core on a fresh demo theatre: accounting a booking in
// pay lines and once only, the refusals that change nothing, a print that
// stops partway and the reprint that finishes it without a second ticket,
// cancelling, and who may take and cancel.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "CATicketOffice.h"
#include "CoreTestSupport.h"
#include "Digest.h"
#include "EmbeddedServer.h"
#include "SaleTicketCoreImpl.h"
#include "TestFiles.h"
#include "TicketOfficeServer.h"

namespace qor::testing {
namespace {

using namespace platform;

// These demo order codes are used throughout. kCancelled and kTaken are orders whose state refuses
// both accounting and cancelling as taken, and kWebNew is a web order that cancelling leaves as U.
constexpr const char* kBooking = "01000001";        // box office, "B", four seats of the children's play
constexpr const char* kMemberBooking = "01000002";  // box office, "B", member 1001 with card 80000001
constexpr const char* kCancelled = "01000005";
constexpr const char* kTaken = "01000004";
constexpr const char* kWebNew = "0100000G";
constexpr const char* kWebPaid = "0100000K";  // paid online through WeChat ("W")

// Each test gets a fresh demo database and a new core. The helpers read straight from the database
// file, so every check sees what the core actually wrote.
class SaleTicketCoreTest : public ::testing::Test {
protected:
    // std::stod throws if the order has no row, because Text then returns an empty string.
    double Receivables(const std::string& order) {
        return std::stod(demo_.Text("SELECT RECEIVABLES FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {order}));
    }
    std::string Status(const std::string& order) {
        return demo_.Text("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {order});
    }
    // Returns the company's credit money as text. Tests compare it as a number wherever they do
    // arithmetic on it.
    std::string Credit(const char* company) {
        return demo_.Text("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = ?", {company});
    }
    // Returns one string of PAYMODE:amount pairs in PKID order, e.g. "X:80.0,G:10.0", so a whole
    // set of account lines can be compared in one assertion.
    std::string AccountLines(const std::string& order) {
        return demo_.Text(
            "SELECT group_concat(PAYMODECODE || ':' || RELACCEPTABLES, ',') FROM "
            "(SELECT PAYMODECODE, RELACCEPTABLES FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ? ORDER BY PKID)",
            {order});
    }
    // Returns one letter per seat in seat-code order, e.g. "AAAA" after accounting and "OOOO" once
    // all four seats are printed.
    std::string SeatStates(const std::string& order) {
        return demo_.Text(
            "SELECT group_concat(STATUS, '') FROM (SELECT STATUS FROM QOR_SEAT_SHOW WHERE ORDERCODE = ? "
            "ORDER BY SEATCODE)",
            {order});
    }
    // The condition is filled from the database as it stands now, so the core sees the order's
    // current receivables and status.
    TSaleAccountCondition Condition(const std::string& order) {
        TSaleAccountCondition condition;
        condition.OrderCode = order;
        condition.Receivables = Receivables(order);
        condition.OrderStatus = Status(order);
        return condition;
    }
    // Accounts `order` as `user` with `lines`; the core's answer.
    int Account(const std::string& user, const std::string& order, const std::vector<PayLineRow>& lines,
                const std::string& company = {}, const std::string& password = {}) {
        // Company and password default to blank. The refusal cases rely on that blank to trigger
        // the credit and member-password refusals.
        TSaleAccountCondition condition = Condition(order);
        condition.CreditCompanyCode = company;
        condition.MemberPassword = password;
        return core_->SaleAccountByPayModes(demo_.ContextOf(user), condition, "", {}, PayLines(lines));
    }
    // The pay password is sent as the MD5 hex of the demo card's PIN.
    std::string MemberPassword() { return Md5Hex(platform::testing::DemoCardPin("80000001")); }

    CoreDemo demo_;
    std::shared_ptr<ISaleTicketCore> core_ = NewSaleTicketCore();
};

TEST_F(SaleTicketCoreTest, AccountsABookingInTwoPayLinesOnce) {
    const double due = Receivables(kBooking);
    // due must exceed 10 so that the X line, due − 10, stays positive.
    ASSERT_GT(due, 10);
    const std::string creditBefore = Credit("CC001");
    // For example, with due 90, X carries 80 and G carries 10, which is charged to CC001.
    ASSERT_EQ(Account("wangjg", kBooking, {{"X", due - 10, ""}, {"G", 10, ""}}, "CC001"), kCoreOk);

    EXPECT_EQ(Status(kBooking), "A");
    EXPECT_EQ(demo_.Text("SELECT PAYMODECODE || '/' || ORDERHANDLERUSER || '/' || ORDERHANDLERGROUP "
                         "FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?",
                         {kBooking}),
              "X/wangjg/DF001");
    EXPECT_FALSE(demo_.Text("SELECT ORDERHANDLERTIME FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kBooking}).empty());
    const std::string lines = AccountLines(kBooking);
    // SQLite formats the expected X amount from due − 10.0, so its text matches how the stored
    // amount is rendered.
    EXPECT_EQ(lines, "X:" + demo_.Text("SELECT ? - 10.0", {due}) + ",G:10.0");
    // The G line raises the company's credit money by exactly its 10.
    EXPECT_EQ(std::stod(Credit("CC001")), std::stod(creditBefore) + 10);
    EXPECT_EQ(SeatStates(kBooking), "AAAA");

    // The same order again accounts nothing.
    EXPECT_EQ(Account("wangjg", kBooking, {{"X", due - 10, ""}, {"G", 10, ""}}, "CC001"), kCoreOrderState);
    EXPECT_EQ(std::stod(Credit("CC001")), std::stod(creditBefore) + 10);
    EXPECT_EQ(AccountLines(kBooking), lines);
}

TEST_F(SaleTicketCoreTest, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        const char* user;
        const char* order;
        double offset;  // what the first line lacks of the receivables
        std::vector<PayLineRow> more;
        const char* company;
        bool rightPassword;
        int expected;
    };
    // An offset of 1 leaves X one short of due, and -1 puts it one over. An offset of 10 plus a 10
    // line sums exactly, so those cases can only fail because of the second line.
    const Case cases[] = {
        {"pay lines short of the receivables", "wangjg", kBooking, 1, {}, "", false, kCorePaySum},
        {"pay lines beyond the receivables", "wangjg", kBooking, -1, {}, "", false, kCorePaySum},
        {"unknown credit company", "wangjg", kBooking, 10, {{"G", 10, ""}}, "CC999", false, kCoreCredit},
        {"credit company no longer valid", "wangjg", kBooking, 10, {{"G", 10, ""}}, "CC003", false, kCoreCredit},
        {"credit line without a company", "wangjg", kBooking, 10, {{"G", 10, ""}}, "", false, kCoreCredit},
        {"cancelled order", "wangjg", kCancelled, 0, {}, "", false, kCoreOrderState},
        {"order taken before", "wangjg", kTaken, 0, {}, "", false, kCoreOrderState},
        {"WeChat line the payment component never collected", "wangjg", kBooking, 10, {{"W", 10, ""}}, "", false,
         kCoreNotCollected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A snapshot is taken before each case, because a refusal must leave the status, account
        // lines, seat states and CC001's credit exactly as they were.
        const std::string status = Status(c.order), lines = AccountLines(c.order), seats = SeatStates(c.order);
        const std::string credit = Credit("CC001");
        // The first line is always cash X for the receivables minus the offset; the case's extra
        // lines follow it.
        std::vector<PayLineRow> pay{{"X", Receivables(c.order) - c.offset, ""}};
        pay.insert(pay.end(), c.more.begin(), c.more.end());
        // rightPassword is false in every case here, so no member password is ever sent.
        EXPECT_EQ(Account(c.user, c.order, pay, c.company, c.rightPassword ? MemberPassword() : ""), c.expected);
        EXPECT_EQ(Status(c.order), status);
        EXPECT_EQ(AccountLines(c.order), lines);
        EXPECT_EQ(SeatStates(c.order), seats);
        EXPECT_EQ(Credit("CC001"), credit);
    }
}

TEST_F(SaleTicketCoreTest, MemberCardPaysOnlyWithThePayPassword) {
    const double due = Receivables(kMemberBooking);
    const auto balance = [&] { return demo_.Text("SELECT balance FROM QOR_MEMBER WHERE MEMBER_ID = 1001"); };
    const std::string before = balance();
    struct Case {
        const char* name;
        std::vector<PayLineRow> lines;
        std::string password;
        int expected;
    };
    // The card beside cash is refused even with the right password, with kCoreMemberPay rather
    // than a password error.
    const Case cases[] = {
        {"wrong password", {{"M", due, ""}}, Md5Hex("000000"), kCoreMemberPassword},
        {"no password", {{"M", due, ""}}, "", kCoreMemberPassword},
        {"card beside cash", {{"M", due - 10, ""}, {"X", 10, ""}}, MemberPassword(), kCoreMemberPay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Account("lina", kMemberBooking, c.lines, "", c.password), c.expected);
        // After each refusal the order stays B and the card balance is unchanged.
        EXPECT_EQ(Status(kMemberBooking), "B");
        EXPECT_EQ(balance(), before);
    }
    // Only the full amount on the card, with the right password, is accounted.
    ASSERT_EQ(Account("lina", kMemberBooking, {{"M", due, ""}}, "", MemberPassword()), kCoreOk);
    EXPECT_EQ(Status(kMemberBooking), "A");
    // The balance is compared within 0.001 because it goes through a floating-point subtraction of
    // due.
    EXPECT_NEAR(std::stod(balance()), std::stod(before) - due, 0.001);
}

TEST_F(SaleTicketCoreTest, WebOrderPaidOnlineIsAccountedInItsOwnPayMode) {
    // The sale-point ceilings are joined into one string, so any change to any of them shows up.
    const std::string ceiling = demo_.Text("SELECT group_concat(ActualSaleMoney) FROM QOR_GROUPMAXSALEMONY");
    TSaleAccountCondition condition = Condition(kWebPaid);
    condition.PayModeCode = "W";
    // SaleAccount takes no pay lines; PayModeCode W on the condition accounts the whole order in
    // that mode.
    ASSERT_EQ(core_->SaleAccount(demo_.ContextOf("lina"), condition, "", {}), kCoreOk);
    EXPECT_EQ(Status(kWebPaid), "A");
    EXPECT_EQ(demo_.Text("SELECT PAYMODECODE FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kWebPaid}), "W");
    // The money was taken on the web, not at this sale point.
    EXPECT_EQ(demo_.Text("SELECT group_concat(ActualSaleMoney) FROM QOR_GROUPMAXSALEMONY"), ceiling);
    // The repeat is refused because the order is now A.
    EXPECT_EQ(core_->SaleAccount(demo_.ContextOf("lina"), condition, "", {}), kCoreOrderState);
}

// A paid order is taken, not paid again: its money stays in the rows of the
// payment (sale point, operator and day), whatever line the take brings.
TEST_F(SaleTicketCoreTest, TakingAPaidOrderKeepsTheRowsOfItsPayment) {
    // Joins the report rows, the report pay-mode rows and the account lines with '|'. Any change
    // to the payment's money, mode, group, operator or time then shows as a difference. ?1 binds
    // the same order code to both subqueries.
    auto money = [&](const std::string& order) {
        return demo_.Text(
            "SELECT (SELECT group_concat(PAYMODECODE || ':' || AMOUNT || ':' || PRICE || ':' || AccountGroup || ':' || "
            "coalesce(AccountUser, '') || ':' || AccountTime, ',') FROM QOR_REPORT_SHOW WHERE ORDERCODE = ?1) || '|' || "
            "(SELECT group_concat(PAYMODECODE || ':' || amount || ':' || AccountGroup || ':' || "
            "coalesce(AccountUser, '') || ':' || AccountTime, ',') FROM qor_report_paymode_show WHERE ORDERCODE = ?1)",
            {order}) +
               "|" + AccountLines(order);
    };
    const std::string ceiling = demo_.Text("SELECT group_concat(ActualSaleMoney) FROM QOR_GROUPMAXSALEMONY");
    const struct {
        const char* name;
        const char* order;
        const char* line;  // the pay mode the take brings
    } cases[] = {
        {"paid online through WeChat", kWebPaid, "W"},
        {"paid at a box office", "01000003", "X"},
        {"paid online, taken with a cash line", "0100000L", "X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = money(c.order);
        // A ':' appears only if some report or account row exists, so this checks that the demo
        // order came with its payment's rows.
        ASSERT_NE(before.find(':'), std::string::npos) << "the demo order has its payment's rows";
        // In the third case the take brings a cash line, which differs from how the order was
        // paid.
        ASSERT_EQ(Account("lina", c.order, {{c.line, Receivables(c.order), ""}}), kCoreOk);
        EXPECT_EQ(Status(c.order), "A");
        // Identical before and after: the take added or rewrote none of the payment's rows.
        EXPECT_EQ(money(c.order), before);
        EXPECT_EQ(demo_.Text("SELECT ORDERHANDLERUSER FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {c.order}), "lina");
    }
    EXPECT_EQ(demo_.Text("SELECT group_concat(ActualSaleMoney) FROM QOR_GROUPMAXSALEMONY"), ceiling);

    // A paid order that came without its rows gets them in the payment's name.
    const std::string order = "0100000S";
    // Removing both sets of report rows forces the account to recreate them.
    demo_.Exec("DELETE FROM QOR_REPORT_SHOW WHERE ORDERCODE = ?", {order});
    demo_.Exec("DELETE FROM qor_report_paymode_show WHERE ORDERCODE = ?", {order});
    // These are the group, payee and gathering time the payment recorded. The recreated rows must
    // carry these values rather than the taking operator's.
    const std::string payment = demo_.Text(
        "SELECT PAYEEGROUP || ':' || PAYEE || ':' || GATHERINGTIME FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {order});
    ASSERT_EQ(Account("wangjg", order, {{"X", Receivables(order), ""}}), kCoreOk);
    EXPECT_EQ(demo_.Text("SELECT AccountGroup || ':' || AccountUser || ':' || AccountTime FROM QOR_REPORT_SHOW "
                         "WHERE ORDERCODE = ?",
                         {order}),
              payment);
    EXPECT_EQ(demo_.Text("SELECT AccountGroup || ':' || AccountUser || ':' || AccountTime FROM "
                         "qor_report_paymode_show WHERE ORDERCODE = ?",
                         {order}),
              payment);
}

TEST_F(SaleTicketCoreTest, PartialPrintThenReprintIssuesEachSeatOnce) {
    const std::string context = demo_.ContextOf("wangjg");
    ASSERT_EQ(Account("wangjg", kBooking, {{"X", Receivables(kBooking), ""}}), kCoreOk);
    TSeatInfoList& seats = pt_SeatInfoList();
    core_->PrepareSeatInfoList(seats, demo_.SeatCodes(kBooking), context, "P0000006", "SC01", false);
    ASSERT_EQ(seats.Count(), 4);
    // Freshly prepared, all four accounted seats count as unprinted.
    EXPECT_EQ(seats.Unprinted(), 4);
    EXPECT_FALSE(seats.Items.front().SectionName.empty());
    EXPECT_GT(seats.Items.front().Price, 0);

    std::vector<std::string> events;
    // The four hooks record their order of calls. The per-ticket texts are checked below to start
    // with the section name.
    core_->SetBeforePrintTickets([&] { events.push_back("begin"); });
    core_->SetBeforePrintATicket([&](const std::string& text) { events.push_back("before " + text); });
    core_->SetAfterPrintATicket([&](const std::string& text) { events.push_back("after " + text); });
    core_->SetAfterPrintTickets([&] { events.push_back("end"); });

    RecordingFace face;
    // With failAt 2, tickets 0 and 1 print and the third throws, leaving two seats unprinted.
    face.failAt = 2;
    std::string style, printTime;
    core_->GetTicketStyle(context, "P0000006", "H1", style);
    EXPECT_FALSE(style.empty());
    EXPECT_EQ(core_->PrintTicket(context, "P0000006", "H1", style, "SC01", seats, &face, printTime),
              kCorePartlyPrinted);
    EXPECT_EQ(seats.Unprinted(), 2);
    EXPECT_EQ(face.printed.size(), 2u);
    const std::string place = "before " + seats.Items[0].SectionName;
    // "begin" plus a before and an after for each of the two printed tickets gives at least five
    // events.
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events.front(), "begin");
    // rfind(place, 0) == 0 checks that the first per-ticket event starts with "before " followed
    // by the first seat's section name.
    EXPECT_EQ(events[1].rfind(place, 0), 0u) << events[1];
    // A run that stopped never reports "all printed".
    EXPECT_EQ(std::count(events.begin(), events.end(), "end"), 0) << events.back();
    EXPECT_EQ(core_->PrintError(), "printer out of paper");
    EXPECT_EQ(printTime.size(), 19u) << printTime;  // yyyy-mm-dd hh:nn:ss
    EXPECT_EQ(printTime[4], '-');
    EXPECT_EQ(printTime[13], ':');

    // The printer fails again at once: still partly printed, nothing lost.
    face.failAt = 2;
    // printed already holds two barcodes, so failAt 2 makes the first print of this run throw, and
    // both remaining seats stay unprinted.
    EXPECT_EQ(core_->RePrintTicket(context, kBooking, "P0000006", "H1", style, "SC01", seats, &face),
              kCorePartlyPrinted);
    EXPECT_EQ(seats.Unprinted(), 2);

    face.failAt = -1;
    // With no failure set, the reprint prints the two remaining seats and printed reaches four.
    EXPECT_EQ(core_->RePrintTicket(context, kBooking, "P0000006", "H1", style, "SC01", seats, &face), kCoreOk);
    EXPECT_EQ(seats.Unprinted(), 0);
    // Four tickets printed, four distinct ones, and the server issued exactly those.
    const std::set<std::string> distinct(face.printed.begin(), face.printed.end());
    EXPECT_EQ(face.printed.size(), 4u);
    EXPECT_EQ(distinct.size(), 4u);
    // 4/4 means one ticket row per seat: none was issued twice across the three runs.
    EXPECT_EQ(demo_.Text("SELECT count(*) || '/' || count(DISTINCT SEATCODE) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?",
                         {kBooking}),
              "4/4");
    EXPECT_EQ(SeatStates(kBooking), "OOOO");
    // Taken in order handling, the order shows as taken.
    EXPECT_EQ(Status(kBooking), "A");

    // Nothing is left to print: a further reprint prints and issues nothing.
    EXPECT_EQ(core_->RePrintTicket(context, kBooking, "P0000006", "H1", style, "SC01", seats, &face), kCoreOk);
    // Still four: the reprint found no unprinted seat.
    EXPECT_EQ(face.printed.size(), 4u);
    // The list is cleared so these seats do not outlive the test in the list returned by
    // reference.
    seats.Clear();
}

TEST_F(SaleTicketCoreTest, PrintFailingAtTheFirstTicketIsAFailure) {
    const std::string context = demo_.ContextOf("wangjg");
    ASSERT_EQ(Account("wangjg", kBooking, {{"X", Receivables(kBooking), ""}}), kCoreOk);
    // A local list is used here, unlike the shared one in the test above.
    TSeatInfoList seats;
    core_->PrepareSeatInfoList(seats, demo_.SeatCodes(kBooking), context, "P0000006", "SC01", false);
    RecordingFace face;
    // failAt 0 throws on the very first print, so nothing is printed.
    face.failAt = 0;
    std::string printTime;
    const int result = core_->PrintTicket(context, "P0000006", "H1", "", "SC01", seats, &face, printTime);
    // A run that printed nothing is neither ok nor partly printed, and it leaves printTime empty.
    EXPECT_NE(result, kCoreOk);
    EXPECT_NE(result, kCorePartlyPrinted);
    EXPECT_TRUE(printTime.empty());
    EXPECT_EQ(seats.Unprinted(), 4);
}

// Another till (a second connection on the file) is printing the third seat
// of the booking right now: this till's run prints the two before it, stops
// at it with the clerk told where, and prints nothing of it; once the other
// till's print failed and was given back, the reprint here finishes with the
// ticket issued there, never a second one.
TEST_F(SaleTicketCoreTest, ASeatAnotherTillPrintsIsLeftToIt) {
    const std::string context = demo_.ContextOf("wangjg");
    ASSERT_EQ(Account("wangjg", kBooking, {{"X", Receivables(kBooking), ""}}), kCoreOk);
    TSeatInfoList seats;
    core_->PrepareSeatInfoList(seats, demo_.SeatCodes(kBooking), context, "P0000006", "SC01", false);
    ASSERT_EQ(seats.Count(), 4);
    // The third seat in seat-code order, which the other connection claims below.
    const std::int64_t claimed = seats.Items[2].SeatCode;

    const std::shared_ptr<IServerConnection> otherTill = EmbeddedServer::Open(demo_.demo.DatabaseFile());
    ASSERT_TRUE(otherTill->Login("wangjg", platform::testing::kDemoPassword));
    auto& other = dynamic_cast<ITicketOfficeServer&>(*otherTill);
    // This issues the seat's ticket on the other connection and reports neither a print nor a
    // failure, so the seat stays held there.
    const DataPacket issuedThere = other.OutputTicket(context, claimed, "1", "N", "SC01", "P0000006");
    ASSERT_EQ(issuedThere.rows.size(), 1u);
    // The issued row's first value is the barcode this till must not print in its first run.
    const std::string barcode = issuedThere.rows.front().values.front().GetString();

    RecordingFace face;
    std::string printTime;
    // Seats 0 and 1 print and the run stops at seat 2, so seat 3 is not printed either, leaving
    // two unprinted.
    EXPECT_EQ(core_->PrintTicket(context, "P0000006", "H1", "", "SC01", seats, &face, printTime),
              kCorePartlyPrinted);
    EXPECT_EQ(face.printed.size(), 2u);
    EXPECT_EQ(std::count(face.printed.begin(), face.printed.end(), barcode), 0);
    EXPECT_EQ(seats.Unprinted(), 2);
    // This is the place text for the claimed seat, which the error message embeds.
    const std::string place = TCATicketOffice().TicketPrintingElsewhere(context, claimed, "P0000006");
    EXPECT_FALSE(place.empty());
    // Said with when a dead till's claim lapses.
    EXPECT_EQ(core_->PrintError(), "座位" + place + "的票正在其他售票点打印，本次未打印；若该售票点已停止打印，2分钟后可重新打印");
    EXPECT_NE(core_->PrintError().find("正在其他售票点打印"), std::string::npos) << core_->PrintError();
    const std::string states = SeatStates(kBooking);
    EXPECT_EQ(std::count(states.begin(), states.end(), 'O'), 2) << states;
    // The claimed seat stays A: accounted but not out.
    EXPECT_EQ(demo_.Text("SELECT STATUS FROM QOR_SEAT_SHOW WHERE SEATCODE = ?", {claimed}), "A");

    // The other till reports its print failed, which gives the seat back.
    ASSERT_TRUE(other.TicketPrintFailed(context, std::string(kBooking), claimed));
    EXPECT_EQ(core_->RePrintTicket(context, kBooking, "P0000006", "H1", "", "SC01", seats, &face), kCoreOk);
    ASSERT_EQ(face.printed.size(), 4u);
    // The third print reuses the barcode issued on the other connection instead of issuing a new
    // one.
    EXPECT_EQ(face.printed[2], barcode);
    EXPECT_EQ(std::set<std::string>(face.printed.begin(), face.printed.end()).size(), 4u);
    EXPECT_EQ(SeatStates(kBooking), "OOOO");
    EXPECT_EQ(demo_.Text("SELECT count(*) || '/' || count(DISTINCT SEATCODE) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?",
                         {kBooking}),
              "4/4");
}

// This till's print of the second seat outlives its claim (the till hung):
// another till takes the print over. The late word of this till is refused
// and the clerk told that the ticket in hand is void; the other till's print
// counts, and the seat has one ticket.
TEST_F(SaleTicketCoreTest, ALateWordFromAClaimTakenOverIsRefusedAndSaid) {
    const std::string context = demo_.ContextOf("wangjg");
    ASSERT_EQ(Account("wangjg", kBooking, {{"X", Receivables(kBooking), ""}}), kCoreOk);
    TSeatInfoList seats;
    core_->PrepareSeatInfoList(seats, demo_.SeatCodes(kBooking), context, "P0000006", "SC01", false);
    ASSERT_EQ(seats.Count(), 4);
    // The second seat in seat-code order, whose print is made to hang.
    const std::int64_t hung = seats.Items[1].SeatCode;

    const std::shared_ptr<IServerConnection> otherTill = EmbeddedServer::Open(demo_.demo.DatabaseFile());
    ASSERT_TRUE(otherTill->Login("wangjg", platform::testing::kDemoPassword));
    auto& other = dynamic_cast<ITicketOfficeServer&>(*otherTill);
    DataPacket issuedThere;
    RecordingFace face;
    // With slowAt 1, the hook runs while the second ticket is mid-print.
    face.slowAt = 1;
    face.whileSlow = [&] {
        // The seat's claim is backdated by three minutes so it counts as lapsed when the other
        // till asks for it.
        demo_.Exec("UPDATE QOR_TICKET_SHOW SET PRINTCLAIMTIME = datetime(PRINTCLAIMTIME, '-3 minutes') "
                   "WHERE SEATCODE = ?",
                   {hung});
        // The other till takes over the lapsed claim and must receive the ticket already issued
        // here, as checked below.
        issuedThere = other.OutputTicket(context, hung, "1", "N", "SC01", "P0000006");
    };
    std::string printTime;
    EXPECT_EQ(core_->PrintTicket(context, "P0000006", "H1", "", "SC01", seats, &face, printTime),
              kCorePartlyPrinted);
    // An empty packet here would mean the other till could not take the print over.
    ASSERT_EQ(issuedThere.rows.size(), 1u) << "the lapsed claim was taken over";
    ASSERT_EQ(face.printed.size(), 2u);
    // Both tills hold the same ticket; the one printed here is void.
    EXPECT_EQ(face.printed[1], issuedThere.rows.front().values.front().GetString()) << "the same ticket";
    // Section name, row name and seat number are joined into the same place text the error message
    // names.
    const std::string place = demo_.Text(
        "SELECT sec.CNAME || r.NAME || s.SEATNO || '号' FROM QOR_SEAT_SHOW s JOIN QOR_SECTION_SHOW sec "
        "ON sec.PRODUCTCODE = s.PRODUCTCODE AND sec.SECTIONCODE = s.SECTIONCODE JOIN QOR_ROW_SHOW r "
        "ON r.PRODUCTCODE = s.PRODUCTCODE AND r.SECTIONCODE = s.SECTIONCODE AND r.FLOORNO = s.FLOORNO "
        "AND r.ROWNO = s.ROWNO WHERE s.SEATCODE = ?",
        {hung});
    ASSERT_FALSE(place.empty());
    EXPECT_EQ(core_->PrintError(), "座位" + place + "的票已由其他售票点接手打印，本次打出的票作废，请收回");
    // The hung seat is still only accounted: this till's print did not count.
    EXPECT_EQ(demo_.Text("SELECT STATUS FROM QOR_SEAT_SHOW WHERE SEATCODE = ?", {hung}), "A");
    // Three unprinted: the refused second seat and the two after it, since the run stopped there.
    EXPECT_EQ(seats.Unprinted(), 3);

    // The other till's report of the print is accepted, and the seat keeps a single ticket row.
    EXPECT_TRUE(other.TicketPrinted(context, kBooking, hung));
    EXPECT_EQ(demo_.Text("SELECT count(*) FROM QOR_TICKET_SHOW WHERE SEATCODE = ?", {hung}), "1");
}

// The printer fails at the first, a middle and the last ticket; the program
// is restarted; a new run prints exactly the seats the server still holds
// as not printed, with the ticket issued before the failure, never a second.
TEST_F(SaleTicketCoreTest, APrintFailureIsKnownToTheServerAndFinishedAfterARestart) {
    // The failure is placed at the first, third and fourth ticket. Each case builds its own fresh
    // demo but uses the fixture's core for the first run.
    for (const int failAt : {0, 2, 3}) {
        SCOPED_TRACE("printer fails at ticket " + std::to_string(failAt));
        CoreDemo demo;
        std::string context = demo.ContextOf("wangjg");
        const double due =
            std::stod(demo.Text("SELECT RECEIVABLES FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kBooking}));
        TSaleAccountCondition condition;
        condition.OrderCode = kBooking;
        condition.Receivables = due;
        ASSERT_EQ(core_->SaleAccountByPayModes(context, condition, "", {}, PayLines({{"X", due, ""}})), kCoreOk);
        TSeatInfoList seats;
        core_->PrepareSeatInfoList(seats, demo.SeatCodes(kBooking), context, "P0000006", "SC01", false);
        RecordingFace face;
        face.failAt = failAt;
        std::string printTime;
        // Not ok covers both outcomes: a failure when failAt is 0, and partly printed when it is 2
        // or 3.
        EXPECT_NE(core_->PrintTicket(context, "P0000006", "H1", "", "SC01", seats, &face, printTime), kCoreOk);
        EXPECT_EQ(core_->PrintError(), "printer out of paper");
        // For example, with failAt 2, two seats are printed and two remain.
        EXPECT_EQ(seats.Unprinted(), 4 - failAt);
        // The printed seats are out, the rest accounted but not printed; the
        // ticket of the seat at the failure is issued, its number kept.
        EXPECT_EQ(demo.Text("SELECT group_concat(STATUS, '') FROM (SELECT STATUS FROM QOR_SEAT_SHOW "
                            "WHERE ORDERCODE = ? ORDER BY STATUS DESC)",
                            {kBooking}),
                  std::string(failAt, 'O') + std::string(4 - failAt, 'A'));
        // Only the seat the failure interrupted has a ticket while still A, so this is its
        // barcode.
        const std::string issued = demo.Text(
            "SELECT t.BARCODE FROM QOR_TICKET_SHOW t JOIN QOR_SEAT_SHOW s ON s.SEATCODE = t.SEATCODE "
            "AND s.ORDERCODE = t.ORDERCODE WHERE t.ORDERCODE = ? AND s.STATUS = 'A'",
            {kBooking});
        EXPECT_FALSE(issued.empty());

        // After the restart a new context is fetched and a new core and seat list are built, so
        // only what the server kept can carry the state over.
        demo.demo.Restart();
        context = demo.ContextOf("wangjg");
        auto core = NewSaleTicketCore();
        TSeatInfoList again;
        core->PrepareSeatInfoList(again, demo.SeatCodes(kBooking), context, "P0000006", "SC01", false);
        // The rebuilt list finds the same unprinted count from the server alone.
        EXPECT_EQ(again.Unprinted(), 4 - failAt);
        RecordingFace back;
        EXPECT_EQ(core->RePrintTicket(context, kBooking, "P0000006", "H1", "", "SC01", again, &back), kCoreOk);
        ASSERT_EQ(back.printed.size(), std::size_t(4 - failAt));
        // The first ticket of the new run reuses the barcode issued before the failure.
        EXPECT_EQ(back.printed.front(), issued);
        std::set<std::string> all(face.printed.begin(), face.printed.end());
        all.insert(back.printed.begin(), back.printed.end());
        // Together, the two runs printed four distinct barcodes.
        EXPECT_EQ(all.size(), 4u);
        EXPECT_EQ(demo.Text("SELECT count(*) || '/' || count(DISTINCT SEATCODE) FROM QOR_TICKET_SHOW "
                            "WHERE ORDERCODE = ?",
                            {kBooking}),
                  "4/4");
        EXPECT_EQ(demo.Text("SELECT group_concat(STATUS, '') FROM QOR_SEAT_SHOW WHERE ORDERCODE = ?", {kBooking}),
                  "OOOO");
        // The money was taken once.
        EXPECT_EQ(std::stod(demo.Text("SELECT sum(RELACCEPTABLES) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ?",
                                      {kBooking})),
                  due);
        // Nothing is left: a further run prints nothing.
        core->PrepareSeatInfoList(again, demo.SeatCodes(kBooking), context, "P0000006", "SC01", false);
        // Prepared again after the reprint, the list has nothing left, so the next reprint leaves
        // back.printed unchanged.
        EXPECT_EQ(again.Unprinted(), 0);
        EXPECT_EQ(core->RePrintTicket(context, kBooking, "P0000006", "H1", "", "SC01", again, &back), kCoreOk);
        EXPECT_EQ(back.printed.size(), std::size_t(4 - failAt));
    }
}

TEST_F(SaleTicketCoreTest, CancelFreesTheSeats) {
    struct Case {
        const char* name;
        const char* user;
        const char* order;
        int expected;
        const char* status;  // afterwards
    };
    // The box-office booking ends C and the web order ends U. Refused cases keep their status and
    // their seats.
    const Case cases[] = {
        {"box-office booking", "wangjg", kBooking, kCoreOk, "C"},
        {"web order", "lina", kWebNew, kCoreOk, "U"},
        {"operator who may not cancel", "zhangw", kMemberBooking, kCoreNoRight, "B"},
        {"order taken before", "wangjg", kTaken, kCoreOrderState, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> seats = demo_.SeatCodes(c.order);
        ASSERT_FALSE(seats.empty());
        EXPECT_EQ(core_->CancelForeBook(demo_.ContextOf(c.user), c.order), c.expected);
        EXPECT_EQ(Status(c.order), c.status);
        const bool freed = c.expected == kCoreOk;
        // A freed seat reads F with no order code, so status plus '-' gives "F-". Seats of refused
        // cases must not read that way.
        for (const std::string& seat : seats)
            EXPECT_EQ(demo_.Text("SELECT STATUS || coalesce(ORDERCODE, '-') FROM QOR_SEAT_SHOW WHERE SEATCODE = ?",
                                 {Variant(std::int64_t(std::stoll(seat)))}) == "F-",
                      freed)
                << seat;
    }
}

TEST_F(SaleTicketCoreTest, PermissionsPerDemoOperator) {
    struct Case {
        const char* user;
        bool handle, cancel;
    };
    // Every demo operator here may take orders for the product; only the first two may cancel.
    const Case cases[] = {{"wangjg", true, true}, {"lina", true, true}, {"zhangw", true, false}, {"liuy", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        const std::string context = demo_.ContextOf(c.user);
        EXPECT_EQ(core_->CanHandleOrder(context, "P0000006"), c.handle);
        EXPECT_EQ(core_->CanCancelOrder(context, "P0000006"), c.cancel);
    }
}

TEST(SaleTicketCoreMessages, EveryCodeHasItsOwnText) {
    std::set<std::string> texts;
    // Walks every code from kCoreOk through kCoreServerFault, which relies on the codes being
    // contiguous.
    for (int code = kCoreOk; code <= kCoreServerFault; ++code) {
        const std::string text = _ResultSaleTicketCoreMsg(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_TRUE(texts.insert(text).second) << "code " << code << " shares its text: " << text;
    }
    // The text for an unknown code contains the number itself.
    EXPECT_NE(_ResultSaleTicketCoreMsg(99).find("99"), std::string::npos);
}

}  // namespace
}  // namespace qor::testing
