// Whose order it is and what state it may leave, tried as a clerk's own
// program would: every order operation over every kind of order and caller,
// against the demo database. The expected answers are written out by hand
// below from the roads of the box office and order handling; a refusal must
// leave every order, seat, pay line, ticket, customer and report row as it was.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <set>

#include "Clock.h"
#include "OrderHandlerProtocol.h"
#include "OrderPackets.h"
#include "OrderTestSupport.h"
#include "SeatLockRacer.h"
#include "ServerText.h"

namespace qor::platform {
namespace {

using testing::CellOf;
using testing::DirectExec;
using testing::Dump;
using testing::PayLines;
using testing::PricedPacketOf;
using testing::SettleParams;
using testing::Text;

// Everything an order operation may touch, as one text.
std::string Snapshot(const std::string& file) {
    return Dump(file, "SELECT * FROM QOR_ORDER_SHOW ORDER BY ORDERCODE") +
           Dump(file, "SELECT SEATCODE, STATUS, ORDERCODE FROM QOR_SEAT_SHOW WHERE STATUS <> 'F' "
                      "OR ORDERCODE IS NOT NULL ORDER BY SEATCODE") +
           Dump(file, "SELECT * FROM QOR_ORDER_ACCOUNT_SHOW ORDER BY ORDERCODE, PKID") +
           Dump(file, "SELECT * FROM QOR_ORDER_DISCOUNT_SHOW ORDER BY ORDERCODE, PRICELEVEL") +
           Dump(file, "SELECT * FROM QOR_TICKET_SHOW ORDER BY ORDERCODE, SEATCODE") +
           Dump(file, "SELECT * FROM QOR_ORDER_CLIENT_SHOW ORDER BY ORDERCODE, PKID") +
           Dump(file, "SELECT * FROM QOR_REPORT_SHOW ORDER BY ORDERCODE") +
           Dump(file, "SELECT * FROM qor_report_paymode_show ORDER BY ORDERCODE, PKID") +
           Dump(file, "SELECT * FROM QOR_ORDER_BATCH ORDER BY BATCHCODE") +
           Dump(file, "SELECT * FROM QOR_GROUPMAXSALEMONY ORDER BY NodeCode, GroupCode, CreateGroup");
}

// The kinds of order the table walks.
enum Kind {
    Own,         // zhangw's order in the making, on the till that locked it
    CartOrder,   // an order of zhangw's cart in the making
    Street,      // liuy's order in the making, another sale point's
    CcBooking,   // a call-centre booking (01000008, wangjg's)
    CcMaking,    // a call-centre order still being made (0100000F, lina's)
    WebUnpaid,   // a web order waiting to be paid (0100000G)
    WebPaid,     // a web order paid online (0100000K)
    BoBooking,   // a box-office booking of zhangw's sale point (01000001)
    Accounted,   // zhangw's order sold and not yet printed
    Printed,     // an order taken and its tickets printed (0100000B)
    Cancelled,   // a cancelled call-centre order (0100000D)
    Lapsed,      // a box-office booking past its lapse time, not yet swept (01000002)
};
const char* const kKindNames[] = {"Own",      "CartOrder", "Street",    "CcBooking", "CcMaking", "WebUnpaid",
                                  "WebPaid",  "BoBooking", "Accounted", "Printed",   "Cancelled", "Lapsed"};

// The callers.
enum Caller {
    Holder,     // zhangw on the connection that locked his orders
    ZhangElse,  // zhangw on another connection of his
    Liu,        // liuy (BO002) on his own connection; here without the take and cancel rights
    Wang,       // wangjg (level A): takes and cancels
    Li,         // lina (TC001): takes and cancels
};
const char* const kCallerNames[] = {"Holder", "ZhangElse", "Liu", "Wang", "Li"};
constexpr int kCallers = 5;

// The last three go through the pipe: the customer lines as the box office's
// customer form and order handling's customer edit write them, and a state
// and a pay line as a program could try to.
enum Op { Settle, Book, Release, Take, Cancel, Output, CartSettle, CartRelease, CustomerEdit, PipeState, PipePayLine };
const char* const kOpNames[] = {"Settle",     "Book",       "Release",      "Take",      "Cancel",     "Output",
                                "CartSettle", "CartRelease", "CustomerEdit", "PipeState", "PipePayLine"};

struct Allowed {
    Op op;
    Kind kind;
    std::set<Caller> callers;
};

// By hand, from the roads: a sale, a booking and a cart are settled by the
// till that made them; an order in the making is released by its sale point;
// order handling takes and cancels bookings and web orders under its rights;
// a ticket is issued for an accounted order on any till of the node (the
// repair road prints what any till left). A customer is written by the till
// whose order is in the making; order handling edits the customer of any
// other order it lists, a call-centre order's only for its creator or for an
// operator who may edit others' orders and whose ticket centre answers for
// the order's group (wangjg answers for DF001's, not TC001's); a lapsed
// booking is the sweep's. No state or pay line is written through the pipe.
// Every pair not named is refused.
const std::vector<Allowed>& Expected() {
    static const std::vector<Allowed> table{
        {Settle, Own, {Holder}},
        {Settle, Street, {Liu}},
        {Book, Own, {Holder}},
        {Book, Street, {Liu}},
        {Release, Own, {Holder, ZhangElse}},
        {Release, CartOrder, {Holder, ZhangElse}},
        {Release, Street, {Liu}},
        {Take, CcBooking, {Holder, ZhangElse, Wang, Li}},
        {Take, WebUnpaid, {Holder, ZhangElse, Wang, Li}},
        {Take, WebPaid, {Holder, ZhangElse, Wang, Li}},
        {Take, BoBooking, {Holder, ZhangElse, Wang, Li}},
        {Cancel, CcBooking, {Wang, Li}},
        {Cancel, WebUnpaid, {Wang, Li}},
        {Cancel, WebPaid, {Wang, Li}},
        {Cancel, BoBooking, {Wang, Li}},
        {Output, Accounted, {Holder, ZhangElse, Liu, Wang, Li}},
        {CartSettle, CartOrder, {Holder}},
        {CartRelease, CartOrder, {Holder, ZhangElse}},
        {CustomerEdit, Own, {Holder}},
        {CustomerEdit, CartOrder, {Holder}},
        {CustomerEdit, Street, {Liu}},
        {CustomerEdit, CcBooking, {Wang}},
        {CustomerEdit, CcMaking, {Li}},
        {CustomerEdit, WebUnpaid, {Holder, ZhangElse, Liu, Wang, Li}},
        {CustomerEdit, WebPaid, {Holder, ZhangElse, Liu, Wang, Li}},
        {CustomerEdit, BoBooking, {Holder, ZhangElse, Liu, Wang, Li}},
        {CustomerEdit, Accounted, {Holder, ZhangElse, Liu, Wang, Li}},
        {CustomerEdit, Printed, {Holder, ZhangElse}},
        {CustomerEdit, Cancelled, {Li}},
    };
    return table;
}

// Refused pairs the server answers as done because there is nothing left to
// do: a release of a cancelled order of the caller's own sale point.
bool ToldBefore(Op op, Kind kind, Caller caller) { return op == Release && kind == Cancelled && caller == Li; }

// The first line where two snapshots differ, so that a failure says what changed.
std::string FirstDifference(const std::string& before, const std::string& after) {
    std::size_t start = 0;
    while (start < before.size() && start < after.size()) {
        const std::size_t end = before.find('\n', start);
        if (end == std::string::npos || before.compare(start, end - start + 1, after, start, end - start + 1) != 0)
            return "before: " + before.substr(start, end - start) + "\nafter:  " +
                   after.substr(start, after.find('\n', start) - start);
        start = end + 1;
    }
    return before == after ? std::string() : "the snapshots differ in length";
}

// The state an allowed operation leaves the order in.
std::string Leaves(Op op, Kind kind) {
    switch (op) {
    case Settle:
    case Take:
    case Output:
    case CartSettle: return "A";
    case Book: return "B";
    case Release:
    case CartRelease: return "C";
    case Cancel: return kind == WebUnpaid || kind == WebPaid ? "U" : "C";
    case CustomerEdit:
    case PipeState:
    case PipePayLine: break;
    }
    // The state each kind is in.
    switch (kind) {
    case Own:
    case CartOrder:
    case Street:
    case CcMaking:
    case WebUnpaid: return "N";
    case CcBooking:
    case BoBooking:
    case Lapsed: return "B";
    case WebPaid: return "R";
    case Accounted:
    case Printed: return "A";
    case Cancelled: return "C";
    }
    return "?";
}

struct Case {
    Op op;
    Kind kind;
    std::vector<Caller> refused;
    std::optional<Caller> allowed;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = std::string(kOpNames[info.param.op]) + "_" + kKindNames[info.param.kind];
    if (info.param.allowed) name += std::string("_by") + kCallerNames[*info.param.allowed];
    if (!info.param.refused.empty()) name += "_refusals";
    return name;
}

// One case a database: the refused callers of an (operation, kind) and its
// first allowed caller together, every further allowed caller alone.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (int op = Settle; op <= PipePayLine; ++op) {
        // The cart's operations take a cart, the other order kinds have none.
        for (int kind = Own; kind <= Lapsed; ++kind) {
            if ((op == CartSettle || op == CartRelease) && kind != CartOrder) continue;
            std::set<Caller> allowed;
            for (const Allowed& a : Expected())
                if (a.op == op && a.kind == kind) allowed = a.callers;
            Case first{static_cast<Op>(op), static_cast<Kind>(kind), {}, {}};
            std::vector<Case> more;
            for (int c = 0; c < kCallers; ++c) {
                const auto caller = static_cast<Caller>(c);
                if (!allowed.count(caller))
                    first.refused.push_back(caller);
                else if (!first.allowed)
                    first.allowed = caller;
                else
                    more.push_back({first.op, first.kind, {}, caller});
            }
            cases.push_back(first);
            cases.insert(cases.end(), more.begin(), more.end());
        }
    }
    return cases;
}

class OrderRulesTableTest : public testing::OrderTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        // liuy's own entries withhold taking and cancelling.
        DirectExec(file_, "INSERT INTO QOR_SYS_PRIVILEGE (NodeCode, ModuleCode, ObjectType, ObjectCode, PrivilegeName, "
                          "IsValid) VALUES ('01', '2', 'U', 'liuy', 'CanHandleOrder', 'N')");
        ContextOf("zhangw");
        ContextOf("liuy");
        elsewhere_ = testing::OpenLoggedIn(file_, {"zhangw"});
        street_server_ = testing::OpenLoggedIn(file_, {"liuy"});
        handlers_ = testing::OpenLoggedIn(file_, {"wangjg", "lina"});
    }

    AppServer& ServerOf(Caller caller) {
        switch (caller) {
        case Holder: return *server_;
        case ZhangElse: return *elsewhere_;
        case Liu: return *street_server_;
        default: return *handlers_;
        }
    }
    std::string ContextOfCaller(Caller caller) {
        static const char* const users[] = {"zhangw", "zhangw", "liuy", "wangjg", "lina"};
        return testing::ContextOf(users[caller]);
    }

    // Makes an order of the kind; its code.
    std::string Make(Kind kind) {
        switch (kind) {
        case Own: return Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2));
        case CartOrder: {
            const auto seats = FreeSeats("P0000001", "H1", 2);
            DataPacket order = server_->CreateOrderByBatch("", clerk_, "P0000001", "H1", 2, testing::SeatDelta(seats));
            cartCode_ = Text(order, 0, "BATCHCODE");
            const std::string code = Text(order, 0, "ORDERCODE");
            created_[code] = std::move(order);
            return code;
        }
        case Street: {
            DataPacket order = street_server_->CreateOrderAndBooking(
                false, testing::ContextOf("liuy"), "P0000001", "H1", 2,
                testing::SeatDelta(FreeSeats("P0000001", "H1", 2)));
            const std::string code = Text(order, 0, "ORDERCODE");
            created_[code] = std::move(order);
            return code;
        }
        case CcBooking: return "01000008";
        case CcMaking: return "0100000F";
        case WebUnpaid: return "0100000G";
        case WebPaid: return "0100000K";
        case BoBooking: return "01000001";
        case Accounted: return SoldOrder(clerk_, "P0000001", "H1", 2);
        case Printed: return "0100000B";
        case Cancelled: return "0100000D";
        case Lapsed:
            DirectExec(file_, "UPDATE QOR_ORDER_SHOW SET FAILTIME = '" +
                                  DateTimeToServerText(qor::IncDay(qor::Now(), -1)) + "' WHERE ORDERCODE = '01000002'");
            return "01000002";
        }
        return {};
    }

    // The order as the box office's packet carries it, priced at list: the
    // packet its lock answered, or one a program builds for any other order.
    DataPacket Packet(const std::string& code) {
        if (created_.count(code)) return testing::PricedAtList(file_, created_.at(code));
        return PricedPacketOf(file_, code,
                              Value("SELECT PRODUCTCODE FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'"));
    }
    static double Total(DataPacket& order) { return CellOf(order, "RECEIVABLES").AsNumber(); }

    // Runs the operation; true when the server says it was done.
    bool Run(Op op, Caller caller, const std::string& code) {
        AppServer& server = ServerOf(caller);
        const std::string context = ContextOfCaller(caller);
        try {
            switch (op) {
            case Settle: {
                DataPacket order = Packet(code);
                return server.SaleAccount(context, SettleParams({code}), order, DataPacket(),
                                          PayLines({{"X", Total(order)}})) == 1;
            }
            case Book: {
                DataPacket order = Packet(code);
                CellOf(order, "FAILTIME") = Variant(qor::IncDay(qor::Now(), 2));
                return server.SaveFreeBookInfo(context, "1", "01", code, order);
            }
            case Release: return server.ReleaseSeat(context, code);
            case Take: {
                const std::string due = Value("SELECT coalesce(RECEIVABLES, 0) FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" +
                                              code + "'");
                return server.AccountHandledOrder(context, code, "", "", PayLines({{"X", std::stod(due)}})) == kCoreOk;
            }
            case Cancel: return server.CancelHandledOrder(context, code) == kCoreOk;
            case Output: {
                const std::string seat = Value("SELECT min(SEATCODE) FROM QOR_SEAT_SHOW WHERE ORDERCODE = '" + code + "'");
                const std::string product = Value("SELECT PRODUCTCODE FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'");
                if (seat == "<null>") return false;
                return server.OutputTicket(context, std::stoll(seat), "", "N", "", product).rows.size() == 1;
            }
            case CartSettle: {
                DataPacket order = Packet(code);
                return server.BatchAccount(context, "IsNeedCharge=False\r\nConnectJexByDB=Y", cartCode_, order,
                                           DataPacket(), PayLines({{"X", Total(order)}})) == 1;
            }
            case CartRelease: return server.ReleaseBatch(context, cartCode_);
            case CustomerEdit: {
                // A new customer row is inserted, an existing one updated, as the customer form does.
                const bool has = Value("SELECT count(*) FROM QOR_ORDER_CLIENT_SHOW WHERE ORDERCODE = '" + code + "'") != "0";
                const int row =
                    has ? server.ExecSQL(context,
                                         "UPDATE QOR_ORDER_CLIENT_SHOW SET CNAME = ?, TEL = ? WHERE NODECODE = ? AND "
                                         "ORDERCODE = ?",
                                         {kNewName, "010-1234", "01", code})
                        : server.ExecSQL(context,
                                         "INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, CNAME, TEL) "
                                         "SELECT NODECODE, ORDERCODE, PRODUCTCODE, ?, ? FROM QOR_ORDER_SHOW "
                                         "WHERE NODECODE = ? AND ORDERCODE = ?",
                                         {kNewName, "010-1234", "01", code});
                return row == 1 &&
                       server.ExecSQL(context,
                                      "UPDATE QOR_ORDER_SHOW SET INVOICEHEAD = ?, FETCHWAY = ? WHERE NODECODE = ? AND "
                                      "ORDERCODE = ?",
                                      {"某公司", "2", "01", code}) == 1 &&
                       Value("SELECT CNAME FROM QOR_ORDER_CLIENT_SHOW WHERE ORDERCODE = '" + code + "'") == kNewName;
            }
            case PipeState:
                return server.ExecSQL(context, "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'A' WHERE NODECODE = ? AND ORDERCODE = ?",
                                      {"01", code}) == 1;
            case PipePayLine:
                return server.ExecSQL(context,
                                      "INSERT INTO QOR_ORDER_ACCOUNT_SHOW (NODECODE, ORDERCODE, PKID, PAYMODECODE, "
                                      "RELACCEPTABLES) VALUES (?, ?, 99, 'X', 0)",
                                      {"01", code}) == 1;
            }
        } catch (const ServerError&) {
            return false;
        }
        return false;
    }

    static constexpr const char* kNewName = "新顾客";
    std::shared_ptr<AppServer> elsewhere_, street_server_, handlers_;
    std::string cartCode_;
};

TEST_P(OrderRulesTableTest, AllowedOrRefusedWithNothingChanged) {
    const Case& c = GetParam();
    const std::string code = Make(c.kind);
    ASSERT_FALSE(code.empty());
    for (const Caller caller : c.refused) {
        SCOPED_TRACE(std::string("refused for ") + kCallerNames[caller]);
        const std::string before = Snapshot(file_);
        EXPECT_EQ(Run(c.op, caller, code), ToldBefore(c.op, c.kind, caller));
        EXPECT_EQ(FirstDifference(before, Snapshot(file_)), "");
    }
    if (c.allowed) {
        SCOPED_TRACE(std::string("allowed for ") + kCallerNames[*c.allowed]);
        const std::string tickets = Value("SELECT count(*) FROM QOR_TICKET_SHOW WHERE ORDERCODE = '" + code + "'");
        EXPECT_TRUE(Run(c.op, *c.allowed, code));
        EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'"),
                  Leaves(c.op, c.kind));
        if (c.op == Output) {
            EXPECT_EQ(Value("SELECT count(*) FROM QOR_TICKET_SHOW WHERE ORDERCODE = '" + code + "'"),
                      std::to_string(std::stoi(tickets) + 1));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Every, OrderRulesTableTest, ::testing::ValuesIn(Cases()), CaseName);

// --- what was found ------------------------------------------------------------------

class OrderRulesFoundTest : public testing::OrderTest {
protected:
    std::string Snap() { return Snapshot(file_); }
    void ExpectUnchanged(const std::string& before) { EXPECT_EQ(FirstDifference(before, Snap()), ""); }
    std::string Status(const std::string& code) {
        return Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'");
    }
};

// Order handling's take and cancel of a box-office order a till is still
// selling: two seats at list price taken for a 0.00 pay line, a report row of
// 0.00, two full-price tickets issued after.
TEST_F(OrderRulesFoundTest, ATakeOrCancelOfAnOrderInTheMakingIsRefused) {
    const std::string others = Lock(street_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2, "N", "A"));
    const std::string own = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2, "N", "A"));
    ASSERT_FALSE(others.empty());
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(Value("SELECT coalesce(RECEIVABLES, 0) FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + own + "'"), "0.0");
    for (const std::string& code : {others, own}) {
        SCOPED_TRACE(code);
        const std::string before = Snap();
        EXPECT_EQ(server_->AccountHandledOrder(clerk_, code, "", "", PayLines({{"X", 0.0}})), kCoreOrderState);
        EXPECT_EQ(server_->AccountHandledOrder(clerk_, code, "", "", PayLines({{"X", 2560.0}})), kCoreOrderState);
        const std::string seat = Value("SELECT min(SEATCODE) FROM QOR_SEAT_SHOW WHERE ORDERCODE = '" + code + "'");
        EXPECT_TRUE(server_->OutputTicket(clerk_, std::stoll(seat), "", "N", "", "P0000001").rows.empty());
        ExpectUnchanged(before);
        EXPECT_EQ(Status(code), "N");
    }
    // lina may cancel orders; not one a till is selling.
    auto handler = testing::OpenLoggedIn(file_, {"lina"});
    const std::string before = Snap();
    EXPECT_EQ(handler->CancelHandledOrder(testing::ContextOf("lina"), others), kCoreOrderState);
    ExpectUnchanged(before);
}

// The box office's settlement of orders that are not the clerk's own sale:
// a call-centre booking, an order the call centre is making, an unpaid web
// order; and of a web customer's order with an empty customer row or
// another sale class.
TEST_F(OrderRulesFoundTest, ASettlementTakesOnlyTheTillsOwnSale) {
    const std::string customer =
        "SELECT CNAME, TEL, CELLPHONE, IDENTCODE, SALESORT FROM QOR_ORDER_CLIENT_SHOW WHERE ORDERCODE = '0100000H'";
    const std::string customerBefore = Dump(file_, customer);
    ASSERT_NE(customerBefore, "");
    const struct {
        const char* label;
        const char* code;
        const char* product;
        const char* saleClass;
        bool emptyCustomer;
    } cases[] = {
        {"a call-centre booking", "01000008", "P0000009", "SC01", false},
        {"the call centre's order in the making", "0100000F", "P0000003", "SC01", false},
        {"an unpaid web order", "0100000G", "P0000009", "SC06", false},
        {"a web customer's order with an empty customer row", "0100000H", "P0000005", "WEBQJ", true},
        {"a web customer's order with another sale class", "0100000H", "P0000005", "SC01", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DataPacket order = PricedPacketOf(file_, c.code, c.product);
        CellOf(order, "SALECLASSCODE") = Variant(c.saleClass);
        DataPacket& row = *CellOf(order, "SQLForeBookClient").GetDataSet();
        if (c.emptyCustomer) {
            PacketRow& empty = row.rows.emplace_back();
            empty.kind = RowKind::Inserted;
            empty.values.resize(row.fields.size());
        }
        const std::string before = Snap();
        const int answer = server_->SaleAccount(clerk_, SettleParams({c.code}), order, DataPacket(),
                                                PayLines({{"X", CellOf(order, "RECEIVABLES").AsNumber()}}));
        EXPECT_EQ(answer, 4);
        ExpectUnchanged(before);
    }
    EXPECT_EQ(Dump(file_, customer), customerBefore);
}

// A refusal that the operation reports as an error names the rule that refused.
TEST_F(OrderRulesFoundTest, ARefusalNamesItsRule) {
    const std::string others = Lock(street_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1));
    ASSERT_FALSE(others.empty());
    const struct {
        const char* order;
        std::string text;
    } cases[] = {
        {others.c_str(), "rule 'released-by-its-sale-point': the order '" + others +
                             "' (source '1', state 'N') is not of the sale point 'BO001'"},
        {"01000001", "rule 'release-of-this-kind': no release of the order '01000001' (source '1', state 'B')"},
        {"0100000G", "rule 'release-of-this-kind': no release of the order '0100000G' (source '3', state 'N')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        const std::string before = Snap();
        EXPECT_EQ(testing::Refusal([&] { server_->ReleaseSeat(clerk_, c.order); }), c.text);
        ExpectUnchanged(before);
    }
}

// The clerk's own sale priced under a sale class the performance does not have.
TEST_F(OrderRulesFoundTest, AnOwnSaleIsPricedUnderOneOfThePerformancesSaleClasses) {
    const std::string own = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2, "N", "A"));
    ASSERT_FALSE(own.empty());
    DataPacket order = PricedOrder(own);
    CellOf(order, "SALECLASSCODE") = Variant("WEBQJ");  // the web channel's class of another performance
    const std::string before = Snap();
    EXPECT_EQ(server_->SaleAccount(clerk_, SettleParams({own}), order, DataPacket(), PayLines({{"X", 2560.0}})), 6);
    ExpectUnchanged(before);
    CellOf(order, "SALECLASSCODE") = Variant("SC01");
    EXPECT_EQ(server_->SaleAccount(clerk_, SettleParams({own}), order, DataPacket(), PayLines({{"X", 2560.0}})), 1);
    EXPECT_EQ(Status(own), "A");
}

// A booking of anyone's open order with the lapse time its caller sends: a
// web order booked until 2099 would hold its seats for ever.
TEST_F(OrderRulesFoundTest, ABookingTakesOnlyTheTillsOwnOrder) {
    DataPacket web = PricedPacketOf(file_, "0100000G", "P0000009");
    CellOf(web, "FAILTIME") = Variant("2099-12-31 23:59:59");
    const std::string before = Snap();
    EXPECT_FALSE(server_->SaveFreeBookInfo(clerk_, "1", "01", "0100000G", web));
    ExpectUnchanged(before);
    EXPECT_EQ(Status("0100000G"), "N");

}

// --- random operations, random kills ---------------------------------------------

// Terminals doing random operations (random_terminal beside the test), one
// of them killed in the middle of its run; where the tests run through a
// server process, the server too is killed once and started again, and the
// terminals log in again. Every invariant of orders and seats holds after.
TEST_F(OrderRulesFoundTest, RandomTerminalsAndKillsLeaveEveryInvariant) {
    const std::string program = testing::ContenderProgram("random_terminal", process_ != nullptr);
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    // Bookings of the performance that order handling may take or cancel.
    for (int i = 0; i < 3; ++i) {
        const std::string code = Lock(street_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2));
        DataPacket order = PricedOrder(code);
        CellOf(order, "FAILTIME") = Variant(qor::IncDay(qor::Now(), 1));
        ASSERT_TRUE(Till().SaveFreeBookInfo(street_, "1", "01", code, order));
    }
    if (process_) {
        setenv("QOR_TEST_SERVER_ADDRESS", process_->Address().c_str(), 1);
        setenv("QOR_TEST_SERVER_CERT", process_->Certificate().c_str(), 1);
    }
    constexpr int kTerminals = 4;
    std::vector<pid_t> children;
    for (int t = 0; t < kTerminals; ++t) {
        children.push_back(
            testing::StartProgram({program, file_, t % 2 ? "liuy" : "zhangw", std::to_string(1000 + t), "60"}));
    }
    // One terminal dies in the middle of its run, whatever it was doing.
    std::mt19937 random(7);
    usleep(static_cast<useconds_t>(200000 + random() % 400000));
    kill(children.front(), SIGKILL);
    if (process_) {
        usleep(static_cast<useconds_t>(100000 + random() % 300000));
        process_->Kill();
        process_->Start();
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        int status = 0;
        ASSERT_EQ(waitpid(children[i], &status, 0), children[i]);
        if (i > 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "terminal " << i;
        }
    }
    EXPECT_GT(std::stoi(Value("SELECT count(*) FROM QOR_ORDER_SHOW WHERE PRODUCTCODE = 'P0000001' "
                              "AND ORDERSTATUS IN ('A', 'O')")),
              0);

    // Every live order holds exactly its seats, and no seat is held without one.
    EXPECT_EQ(Dump(file_, "SELECT o.ORDERCODE, o.ORDERSTATUS, o.SEATCOUNT, count(s.SEATCODE) FROM QOR_ORDER_SHOW o "
                          "LEFT JOIN QOR_SEAT_SHOW s ON s.ORDERCODE = o.ORDERCODE AND s.NODECODE = o.NODECODE "
                          "WHERE o.ORDERSTATUS IN ('N', 'B', 'R', 'A', 'O') GROUP BY o.ORDERCODE "
                          "HAVING count(s.SEATCODE) <> o.SEATCOUNT"),
              "");
    EXPECT_EQ(Dump(file_, "SELECT s.SEATCODE, s.STATUS, o.ORDERSTATUS FROM QOR_SEAT_SHOW s "
                          "LEFT JOIN QOR_ORDER_SHOW o ON o.ORDERCODE = s.ORDERCODE AND o.NODECODE = s.NODECODE "
                          "WHERE s.STATUS <> 'F' AND (o.ORDERCODE IS NULL OR o.ORDERSTATUS IN ('C', 'U'))"),
              "");
    // A sold seat belongs to an accounted order; a held one to an order not yet accounted.
    EXPECT_EQ(Dump(file_, "SELECT s.SEATCODE, s.STATUS, o.ORDERSTATUS FROM QOR_SEAT_SHOW s "
                          "JOIN QOR_ORDER_SHOW o ON o.ORDERCODE = s.ORDERCODE AND o.NODECODE = s.NODECODE "
                          "WHERE (s.STATUS IN ('A', 'O') AND o.ORDERSTATUS NOT IN ('A', 'O', 'R')) "
                          "OR (s.STATUS = 'B' AND o.ORDERSTATUS NOT IN ('N', 'B'))"),
              "");
    // Every accounted order's pay lines add up to what its level rows price it at.
    EXPECT_EQ(Dump(file_, "SELECT o.ORDERCODE, o.RECEIVABLES, "
                          "(SELECT sum(RELACCEPTABLES) FROM QOR_ORDER_ACCOUNT_SHOW a WHERE a.ORDERCODE = o.ORDERCODE), "
                          "(SELECT sum(TOTALPRICE) FROM QOR_ORDER_DISCOUNT_SHOW d WHERE d.ORDERCODE = o.ORDERCODE) "
                          "FROM QOR_ORDER_SHOW o WHERE o.ORDERSTATUS IN ('A', 'O') AND (o.RECEIVABLES IS NOT "
                          "(SELECT sum(RELACCEPTABLES) FROM QOR_ORDER_ACCOUNT_SHOW a WHERE a.ORDERCODE = o.ORDERCODE) "
                          "OR o.RECEIVABLES IS NOT (SELECT sum(TOTALPRICE) FROM QOR_ORDER_DISCOUNT_SHOW d "
                          "WHERE d.ORDERCODE = o.ORDERCODE))"),
              "");
    // One ticket for each printed seat, none for a seat not sold.
    EXPECT_EQ(Dump(file_, "SELECT s.SEATCODE, count(t.SEATCODE) FROM QOR_SEAT_SHOW s LEFT JOIN QOR_TICKET_SHOW t "
                          "ON t.SEATCODE = s.SEATCODE AND t.ORDERCODE = s.ORDERCODE WHERE s.STATUS = 'O' "
                          "GROUP BY s.SEATCODE HAVING count(t.SEATCODE) <> 1"),
              "");
    EXPECT_EQ(Dump(file_, "SELECT t.ORDERCODE, t.SEATCODE FROM QOR_TICKET_SHOW t JOIN QOR_SEAT_SHOW s "
                          "ON s.SEATCODE = t.SEATCODE WHERE t.PRODUCTCODE = 'P0000001' "
                          "AND (s.ORDERCODE IS NOT t.ORDERCODE OR s.STATUS NOT IN ('A', 'O'))"),
              "");
    // No sale point past its ceiling.
    EXPECT_EQ(Dump(file_, "SELECT GroupCode, ActualSaleMoney, MaxSaleMoney FROM QOR_GROUPMAXSALEMONY "
                          "WHERE ActualSaleMoney > MaxSaleMoney"),
              "");
}

}  // namespace
}  // namespace qor::platform
