// A contender of the cross-process seat-lock race:
//   seat_lock_racer <database> <context file> <product> <section> <attempts> <seed> <seat>...
// prints one line per attempt (see FormatAttempts). With QOR_TEST_SERVER_ADDRESS
// and QOR_TEST_SERVER_CERT set it is a till of that server process instead.
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <fstream>
#include <iostream>
#include <sstream>

#include "AppServer.h"
#include "RemoteConnection.h"
#include "SeatLockRacer.h"
#include "ServerText.h"
#include "TestFiles.h"

namespace {

// The context's operator logs in on this contender's own connection.
std::shared_ptr<qor::platform::IServerConnection> Connect(const std::string& database, const std::string& user) {
    using namespace qor::platform;
    std::shared_ptr<IServerConnection> server;
    const char* address = std::getenv("QOR_TEST_SERVER_ADDRESS");
    if (address && *address) {
        remote::RemoteSettings settings;
        settings.address = address;
        settings.trustedCertificate = std::getenv("QOR_TEST_SERVER_CERT");
        server = remote::OpenRemoteServer(settings);
    } else {
        server = AppServer::Open(database);
    }
    if (!server->Login(user, testing::kDemoPassword)) throw std::runtime_error("demo login refused for " + user);
    return server;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 8) {
        std::cerr << "usage: seat_lock_racer <database> <context file> <product> <section> <attempts> <seed> <seat>...\n";
        return 2;
    }
    try {
        std::ifstream contextFile(argv[2], std::ios::binary);
        std::ostringstream context;
        context << contextFile.rdbuf();
        std::vector<std::int64_t> seats;
        for (int i = 7; i < argc; ++i) seats.push_back(std::atoll(argv[i]));
        const auto server = Connect(argv[1], qor::platform::ReadContextOperator(context.str()).userCode);
        std::cout << qor::platform::testing::FormatAttempts(qor::platform::testing::RaceForSeats(
            dynamic_cast<qor::platform::ITicketOfficeServer&>(*server), context.str(), argv[3], argv[4], seats, std::atoi(argv[5]),
            static_cast<unsigned>(std::atoi(argv[6]))));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
