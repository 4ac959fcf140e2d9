/*
 * Builds what the order-handling screen tests share. OrderHandlerDemo copies the demo database
 * into a temporary folder, opens a test server on the copy and installs it, with a second
 * temporary folder as the program folder, for the object's lifetime. AddTestOrders writes the test
 * orders straight into the same file. FakeSaleTicketCore and RecordingOrderDialogs keep each
 * question or call in public fields and answer with values the test sets beforehand, and
 * ScopedSaleTicketCore puts the fake core behind the process's core factory. ModalHand polls for
 * the active modal widget on a zero-interval timer and hands it to a step.
 */
#include "OrderHandlerTestSupport.h"

#include <QApplication>
#include <QDialog>

#include <stdexcept>

#include "KernelSettings.h"
#include "OperatorContext.h"
#include "ProgramDir.h"

namespace qor::testing {

// database_ can be built from dir_ here only because dir_ is declared before it in the class. The
// steps run in dependency order: the copy must be in place before OpenTestServer opens it, and
// SetServer needs the connection that call returns.
OrderHandlerDemo::OrderHandlerDemo() : database_(dir_.File("qor.db")) {
    platform::testing::CopyDemoDatabase(database_);
    server_ = platform::testing::OpenTestServer(database_, process_);
    platform::SetServer(server_);
    SetProgramDirForTesting(program_.Path());
}

// Clears the process-wide program folder and server this object set, so nothing later reaches its
// temporary folders or connection once its members are destroyed after this body.
OrderHandlerDemo::~OrderHandlerDemo() {
    SetProgramDirForTesting("");
    platform::SetServer(nullptr);
}

// Logs in with the demo password and turns the operator into context text with default kernel
// settings. A refused login throws, so a test stops at once instead of running with an empty
// context.
std::string OrderHandlerDemo::ContextOf(const std::string& userCode) {
    const auto op = server_->Login(userCode, platform::testing::kDemoPassword);
    if (!op) throw std::runtime_error("demo login refused for " + userCode);
    return platform::BuildOperatorContext(*op, platform::TKernelSettings{}).AsString();
}

// Goes through WriteDirect on the file rather than through server_; this is how tests change rows
// that the form then reads back through the server.
int OrderHandlerDemo::Exec(const std::string& sql, const std::vector<platform::Variant>& params) {
    return platform::testing::WriteDirect(database_, sql, params);
}

// Delegates to the free function on this object's own database copy.
void OrderHandlerDemo::AddTestOrders() { testing::AddTestOrders(database_); }

// For each entry of kTestOrders the steps run in a fixed sequence: insert the order with zero
// sums, derive one price-level row per price level of its seats, copy the sums of those rows back
// into the order, add one customer row, and, unless the order is cancelled, mark its seats as held
// by it. For 09000001 (floor 1, row 20, seats 1 to 3), SEATCOUNT becomes 3 and RECEIVABLES the sum
// of the three seats' prices.
void AddTestOrders(const std::string& databaseFile) {
    using platform::Variant;
    // Shadows the class method's name and writes to the given file; its row count is checked only
    // for the order insert.
    auto Exec = [&](const std::string& sql, const std::vector<Variant>& params) {
        return platform::testing::WriteDirect(databaseFile, sql, params);
    };
    // An empty C string becomes a null Variant, so call-centre orders with password "" store NULL
    // in ORDERPASSWORD and web orders with user "" store NULL in CREATEUSER.
    auto text = [](const char* s) { return *s ? Variant(std::string(s)) : Variant(); };
    for (const TestOrder& o : kTestOrders) {
        // The five values bound in the order of the seat placeholders: product, floor, row, first
        // and last seat number.
        const std::vector<Variant> seats{kTestProduct, o.floor, o.row, o.first, o.last};
        // Picks the order's seats in section H1 at node 01, leaving out additional seats. Only the
        // final seat update uses it; the price-level insert repeats the same conditions around its
        // price join.
        const std::string seatWhere =
            " FROM QOR_SEAT_SHOW s WHERE s.NODECODE = '01' AND s.PRODUCTCODE = ? AND s.SECTIONCODE = 'H1'"
            " AND s.FLOORNO = ? AND s.ROWNO = ? AND s.SEATNO BETWEEN ? AND ? AND s.ISADDITION = 'N'";
        // Source "3" marks a web order. It is stored with SYSTEMBOOKING 'N' and MEMBERCARDNO '-1';
        // every other source gets 'Y' and NULL.
        const bool web = std::string(o.source) == "3";
        // The order first: its rows hang on it. Its sums follow from its level rows.
        if (Exec("INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, DOMAINCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS,"
             " ORDERPASSWORD, RECEIVABLES, SEATCOUNT, SYSTEMBOOKING, CREATENODE, CREATEGROUP, CREATEUSER, CREATETIME,"
             " SALECLASSCODE, ORDERFROM, CLIENTTYPE, FETCHWAY, MEMBERCLASSID, MEMBERCARDNO, ISBOOK, ISPRINT)"
             " VALUES ('01', ?, '1', ?, 'H1', ?, ?, 0, 0, ?, '01', ?, ?,"
             " datetime('now', 'localtime', '-2 hours'), 'SC01', ?, '3', '1', '-1', ?, 'N', ?)",
             {o.code, kTestProduct, o.status, text(o.password), web ? "N" : "Y", o.group, text(o.user), o.source,
              web ? Variant("-1") : Variant(), o.printed}) != 1)
            throw std::runtime_error(std::string("test order not stored: ") + o.code);
        // Counts the order's seats per PRICELEVEL and joins that level's price, so each row holds
        // the count, the price and count times price, at DISCOUNT 100. Example: three seats at one
        // level priced p give SEATAMOUNT 3 and TOTALPRICE 3p. When no seat matches, no level row
        // is written.
        Exec(std::string("INSERT INTO QOR_ORDER_DISCOUNT_SHOW (NODECODE, ORDERCODE, PRICELEVEL, SEATAMOUNT, DISCOUNT,"
                         " PRICE, TICKETPRICE, TOTALPRICE, PRINTORIGINAL)"
                         " SELECT '01', ?, s.PRICELEVEL, count(*), 100, p.PRICE, p.PRICE, count(*) * p.PRICE, 'N'") +
                 " FROM QOR_SEAT_SHOW s JOIN QOR_PRICE_SHOW p ON p.NODECODE = s.NODECODE"
                 " AND p.PRODUCTCODE = s.PRODUCTCODE AND p.PRICELEVEL = s.PRICELEVEL"
                 " WHERE s.NODECODE = '01' AND s.PRODUCTCODE = ? AND s.SECTIONCODE = 'H1' AND s.FLOORNO = ?"
                 " AND s.ROWNO = ? AND s.SEATNO BETWEEN ? AND ? AND s.ISADDITION = 'N' GROUP BY s.PRICELEVEL",
             {o.code, seats[0], seats[1], seats[2], seats[3], seats[4]});
        // The numbered placeholder ?1 appears three times but binds one value, which is why only
        // the order code is passed.
        Exec("UPDATE QOR_ORDER_SHOW SET RECEIVABLES = (SELECT sum(TOTALPRICE) FROM QOR_ORDER_DISCOUNT_SHOW d"
             " WHERE d.NODECODE = '01' AND d.ORDERCODE = ?1), SEATCOUNT = (SELECT sum(SEATAMOUNT)"
             " FROM QOR_ORDER_DISCOUNT_SHOW d WHERE d.NODECODE = '01' AND d.ORDERCODE = ?1)"
             " WHERE NODECODE = '01' AND ORDERCODE = ?1",
             {o.code});
        // One customer row per order with PKID 1. CNAME and CELLPHONE come from the table, and
        // they are what the customer-name and cellphone searches match.
        Exec("INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, PKID, ORDERCODE, PRODUCTCODE, CNAME, SEX, TEL, CLIENTLEVEL,"
             " SALESORT, IDENTTYPEID, IDENTCODE, CELLPHONE) VALUES ('01', 1, ?, ?, ?, 'F', NULL, '3', '00', 1, NULL, ?)",
             {o.code, kTestProduct, o.name, o.cellphone});
        // Copied into a std::string so the comparisons below compare text rather than pointers.
        const std::string status = o.status;
        if (status == "C" || status == "U") continue;  // a cancelled order holds no seats
        // Seats of a paid order ('R') get STATUS 'A', and seats of every other held order get 'B';
        // all of them get the order's code. Reusing seatWhere keeps the marked seats the same as
        // those counted into the price-level rows. Example: 09000004 marks seats 7 and 8 of row 20
        // as 'A'.
        Exec(std::string("UPDATE QOR_SEAT_SHOW SET ORDERCODE = ?, STATUS = ? WHERE SEATCODE IN (SELECT s.SEATCODE") +
                 seatWhere + ")",
             {o.code, status == "R" ? "A" : "B", seats[0], seats[1], seats[2], seats[3], seats[4]});
    }
}

// Both permission questions append to the one Asked list, so its size counts questions of either
// kind; a test compares it before and after to see that the screen caches answers.
bool FakeSaleTicketCore::CanHandleOrder(const std::string& context, const std::string& productCode) {
    LastContext = context;
    Asked.push_back(productCode);
    return CanHandle;
}

// Same recording as CanHandleOrder; the answer comes from CanCancel.
bool FakeSaleTicketCore::CanCancelOrder(const std::string& context, const std::string& productCode) {
    LastContext = context;
    Asked.push_back(productCode);
    return CanCancel;
}

// Returns whatever the test put in CancelResult. The screen tests use 0 for an accepted cancel and
// 3 for one the screen reports as an error.
int FakeSaleTicketCore::CancelForeBook(const std::string& context, const std::string& orderCode) {
    LastContext = context;
    Cancelled.push_back(orderCode);
    return CancelResult;
}

// The factory captures its own shared_ptr copy, so the fake lives at least as long as the factory
// stays installed; a null core makes the factory hand out null.
ScopedSaleTicketCore::ScopedSaleTicketCore(std::shared_ptr<FakeSaleTicketCore> core) {
    platform::SetSaleTicketCoreFactory([core] { return std::static_pointer_cast<platform::ISaleTicketCore>(core); });
}

// An empty function removes the factory when the scope ends.
ScopedSaleTicketCore::~ScopedSaleTicketCore() { platform::SetSaleTicketCoreFactory({}); }

// An empty Choice plays a cancelled performance search.
std::optional<TOrderProductChoice> RecordingOrderDialogs::SearchProducts(QWidget*) {
    Calls.push_back("SearchProducts");
    return Choice;
}

// TakeAnswer true plays a confirmed take dialog; false plays a cancelled one.
bool RecordingOrderDialogs::TakeOrder(QWidget*, TodrHOrderInfoRecord& order, const std::string&) {
    Calls.push_back("TakeOrder:" + order.OrderCode);
    return TakeAnswer;
}

// Besides the call, keeps the codes of every order handed over and the two totals. ManyOrders is
// cleared first, so it holds only the latest call's orders.
bool RecordingOrderDialogs::TakeOrders(QWidget*, TodrHOrderInfoRecord& order, const TodrHOrderInfoList& orders,
                                       int seatTotal, double moneyTotal, const std::string&) {
    Calls.push_back("TakeOrders:" + order.OrderCode);
    ManyOrders.clear();
    for (int i = 0; i < orders.Count(); ++i) ManyOrders.push_back(orders[i].OrderCode);
    ManySeats = seatTotal;
    ManyMoney = moneyTotal;
    return TakeAnswer;
}

void RecordingOrderDialogs::ReconcileOrder(QWidget*, TodrHOrderInfoRecord& order) {
    Calls.push_back("ReconcileOrder:" + order.OrderCode);
}

void RecordingOrderDialogs::EditCustomer(QWidget*, TodrHOrderInfoRecord& order) {
    Calls.push_back("EditCustomer:" + order.OrderCode);
}
void RecordingOrderDialogs::PrintShippingList(QWidget*, const TodrHOrderInfoRecord& order) {
    Calls.push_back("PrintShippingList:" + order.OrderCode);
}
void RecordingOrderDialogs::ShippingListSetup(QWidget*) { Calls.push_back("ShippingListSetup"); }
void RecordingOrderDialogs::PrintStatement(QWidget*, const TodrHOrderInfoRecord& order) {
    Calls.push_back("PrintStatement:" + order.OrderCode);
}
void RecordingOrderDialogs::ReprintReceipt(QWidget*) { Calls.push_back("ReprintReceipt"); }
// Records only how many orders were exported, not which ones.
void RecordingOrderDialogs::ExportExcel(QWidget*, const std::vector<const TodrHOrderInfoRecord*>& orders) {
    Calls.push_back("ExportExcel:" + std::to_string(orders.size()));
}

// A zero-interval timer fires whenever the event loop is idle, including the nested loop of a
// dialog's exec(). The step therefore runs while the code that opened the dialog is still blocked
// in it.
ModalHand::ModalHand(Step step) : step_(std::move(step)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        // Ticks with no visible modal widget do nothing.
        if (!modal || !modal->isVisible()) return;
        // Counts every visible modal seen, also those the step ignores.
        ++handled_;
        step_(*modal);
        // A QDialog the step left open is rejected so its exec() returns; other modal widgets stay
        // as the step left them.
        if (auto* d = qobject_cast<QDialog*>(modal); d && d->isVisible()) d->reject();
    });
    timer_.start();
}

// Stopping first means no later tick runs the step, whose captures may end with the test's scope;
// the timer's lambda also captures this.
ModalHand::~ModalHand() { timer_.stop(); }

}  // namespace qor::testing
