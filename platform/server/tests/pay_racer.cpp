// A contender of the cross-process payment race:
//   pay_racer <database> <trades file> <context file> <product> <section> <seat>...
// sells each seat in an order of its own, paid online: the payment provider
// collects the receivables, then the server settles the order against the
// provider's trade. Prints one line a seat: "<order code> <trade number> <answer>".
#include <fstream>
#include <iostream>
#include <sstream>

#include "CountingPayProvider.h"
#include "FilePayProvider.h"
#include "OrderTestSupport.h"
#include "SeatLockRacer.h"
#include "ServerText.h"
#include "TestSupport.h"

using namespace qor;
using namespace qor::platform;
namespace T = qor::platform::testing;

int main(int argc, char** argv) {
    if (argc < 7) {
        std::cerr << "usage: pay_racer <database> <trades file> <context file> <product> <section> <seat>...\n";
        return 2;
    }
    try {
        std::ifstream contextFile(argv[3], std::ios::binary);
        std::ostringstream read;
        read << contextFile.rdbuf();
        const std::string context = read.str();
        const ScopedPayProvider provider(std::make_shared<FilePayProvider>(argv[2]));
        // The context's operator logs in on this contender's own connection.
        const auto connection = T::ConnectContender(argv[1], ReadContextOperator(context).userCode);
        auto* server = dynamic_cast<ITicketOfficeServer*>(connection.get());
        for (int i = 6; i < argc; ++i) {
            const DataPacket created = server->CreateOrderAndBooking(false, context, argv[4], argv[5], 1,
                                                                     T::SeatDelta({std::atoll(argv[i])}));
            if (created.rows.empty()) throw std::runtime_error(std::string("seat not locked: ") + argv[i]);
            const DataPacket order = T::PricedAtList(argv[1], created);
            const std::string code = T::Text(order, 0, "ORDERCODE");
            const double due = T::Cell(order, 0, "RECEIVABLES").AsNumber();
            const TCollectResult paid = PayProvider()->Collect(PayChannel::WeChat, code, Currency::FromDouble(due),
                                                               T::kWeChatCode, "zhangw");
            if (!paid.Paid) throw std::runtime_error("not collected: " + paid.Reason);
            const int answer = server->SaleAccount(context, T::SettleParams({code}), order, DataPacket(),
                                                   T::PayLines({{_WX_PAY_CODE, due}}));
            std::cout << code << ' ' << paid.Trade.Info.TradeNo << ' ' << answer << '\n';
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
