// A till selling seats for the test of tills on two networks:
//   seat_seller <database> <context file> <product> <section> <seat>...
// a till of the server process named by QOR_TEST_SERVER_ADDRESS (trusting
// QOR_TEST_SERVER_CERT) tries each seat in an order of its own and settles
// the orders it got in cash. Prints one line a seat it sold: "<order code> <seat> <answer>".
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "OrderTestSupport.h"
#include "SeatLockRacer.h"
#include "ServerText.h"

using namespace qor::platform;
namespace T = qor::platform::testing;

int main(int argc, char** argv) {
    if (argc < 6) {
        std::cerr << "usage: seat_seller <database> <context file> <product> <section> <seat>...\n";
        return 2;
    }
    try {
        std::ifstream contextFile(argv[2], std::ios::binary);
        std::ostringstream read;
        read << contextFile.rdbuf();
        const std::string context = read.str();
        const auto connection = T::ConnectContender(argv[1], ReadContextOperator(context).userCode);
        auto& office = dynamic_cast<ITicketOfficeServer&>(*connection);
        for (int i = 5; i < argc; ++i) {
            const DataPacket created =
                office.CreateOrderAndBooking(false, context, argv[3], argv[4], 1, T::SeatDelta({std::atoll(argv[i])}));
            if (created.rows.empty()) continue;  // the other till has it
            const DataPacket order = T::PricedAtList(argv[1], created);
            const int answer =
                office.SaleAccount(context, T::SettleParams({T::Text(order, 0, "ORDERCODE")}), order, DataPacket(),
                                   T::PayLines({{"X", T::Cell(order, 0, "RECEIVABLES").AsNumber()}}));
            std::cout << T::Text(order, 0, "ORDERCODE") << ' ' << argv[i] << ' ' << answer << std::endl;
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
