// A terminal doing random order operations, for the test of random terminals and kills:
//   random_terminal <database> <clerk> <seed> <steps>
// `steps` operations, each on one of its own orders or on any order of the
// performance, as the clerk (zhangw or liuy) or as order handling (lina);
// every answer is ignored, only the database after counts. The exit status is
// 0 once all steps ran. Its remote build is a till of a server process.
#include <cstdlib>
#include <iostream>
#include <random>

#include "Clock.h"
#include "OrderHandlerProtocol.h"
#include "OrderTestSupport.h"
#include "SeatLockRacer.h"

namespace qor::platform::testing {
namespace {

// What a server process says to a till it no longer knows, and to a call of
// an operator its session lacks (a login that met the restarted server opened
// a new session holding that one operator alone).
constexpr const char* kLogInAgain = "请重新登录";
constexpr const char* kNotLoggedIn = "has not logged in on this connection";

void LogIn(IServerConnection& connection, const std::vector<std::string>& users) {
    for (const std::string& user : users)
        if (!connection.Login(user, kDemoPassword)) throw std::runtime_error("demo login refused for " + user);
}

int RandomTerminal(const std::string& file, const std::string& clerk, unsigned seed, int steps) {
    std::mt19937 random(seed);
    const auto connection = ConnectContender(file, clerk);
    LogIn(*connection, {"lina"});
    auto& office = dynamic_cast<ITicketOfficeServer&>(*connection);
    auto& orders = dynamic_cast<IOrderHandlerServer&>(*connection);
    const std::string context = ContextOf(clerk);
    const std::string handler = ContextOf("lina");
    std::vector<DataPacket> mine;
    auto anyOrder = [&]() -> std::string {
        const std::string code = DirectValue(
            file, "SELECT ORDERCODE FROM QOR_ORDER_SHOW WHERE PRODUCTCODE = 'P0000001' ORDER BY random() LIMIT 1");
        return code == "<null>" ? std::string() : code;
    };
    for (int step = 0; step < steps; ++step) {
        try {
            const int op = static_cast<int>(random() % 8);
            std::string code = anyOrder();
            DataPacket packet;
            if (!mine.empty() && random() % 2) {
                packet = mine[random() % mine.size()];
                code = Text(packet, 0, "ORDERCODE");
            } else if (!code.empty()) {
                packet = PricedPacketOf(file, code, "P0000001");
            }
            switch (op) {
                case 0: {  // lock one or two free seats
                    const int count = 1 + static_cast<int>(random() % 2);
                    std::vector<std::int64_t> seats;
                    for (int i = 0; i < count; ++i)
                        seats.push_back(std::stoll(DirectValue(
                            file,
                            "SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = 'P0000001' AND SECTIONCODE = 'H1' "
                            "AND STATUS = 'F' AND KIND = 'N' ORDER BY random() LIMIT 1")));
                    DataPacket order =
                        office.CreateOrderAndBooking(false, context, "P0000001", "H1", count, SeatDelta(seats));
                    if (order.rows.size() == 1) mine.push_back(std::move(order));
                    break;
                }
                case 1:
                    if (!code.empty()) {
                        DataPacket priced = PricedAtList(file, packet);
                        office.SaleAccount(context, SettleParams({code}), priced, DataPacket(),
                                           PayLines({{"X", CellOf(priced, "RECEIVABLES").AsNumber()}}));
                    }
                    break;
                case 2:
                    if (!code.empty()) {
                        DataPacket priced = PricedAtList(file, packet);
                        CellOf(priced, "FAILTIME") = Variant(qor::IncDay(qor::Now(), 1));
                        office.SaveFreeBookInfo(context, "1", "01", code, priced);
                    }
                    break;
                case 3:
                    if (!code.empty()) office.ReleaseSeat(context, code);
                    break;
                case 4:
                    if (!code.empty()) {
                        // Sometimes what is due, sometimes nothing.
                        const std::string due = DirectValue(
                            file,
                            "SELECT coalesce(RECEIVABLES, 0) FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'");
                        orders.AccountHandledOrder(random() % 2 ? handler : context, code, "", "",
                                                   PayLines({{"X", random() % 2 ? std::stod(due) : 0.0}}));
                    }
                    break;
                case 5:
                    if (!code.empty()) orders.CancelHandledOrder(random() % 2 ? handler : context, code);
                    break;
                default: {  // issue a sold seat, mostly printed, sometimes failed
                    const std::string seat = DirectValue(
                        file,
                        "SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = 'P0000001' AND STATUS = 'A' "
                        "ORDER BY random() LIMIT 1");
                    if (seat == "<null>") break;
                    const DataPacket ticket = office.OutputTicket(context, std::stoll(seat), "", "N", "", "P0000001");
                    if (ticket.rows.size() != 1) break;
                    const std::string order = Text(ticket, 0, "ORDERCODE");
                    if (random() % 4) office.TicketPrinted(context, order, std::stoll(seat));
                    else office.TicketPrintFailed(context, order, std::stoll(seat));
                    break;
                }
            }
        } catch (const std::exception& e) {
            // A refusal or a busy file: the next step goes on. A server
            // process that was restarted knows the till no more: it logs in
            // again (a login that fails is tried again at the next refusal).
            const std::string why = e.what();
            if (why.find(kLogInAgain) != std::string::npos || why.find(kNotLoggedIn) != std::string::npos) {
                try {
                    LogIn(*connection, {clerk, "lina"});
                } catch (const std::exception&) {}
            }
        }
    }
    return 0;
}

}  // namespace
}  // namespace qor::platform::testing

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: random_terminal <database> <clerk> <seed> <steps>\n";
        return 2;
    }
    try {
        return qor::platform::testing::RandomTerminal(argv[1], argv[2], static_cast<unsigned>(std::atoi(argv[3])),
                                                      std::atoi(argv[4]));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
