// A contender of the cross-process seat-lock race:
//   seat_lock_racer <database> <context file> <product> <section> <attempts> <seed> <seat>...
// prints one line per attempt (see FormatAttempts).
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "SeatLockRacer.h"
#include "ServerText.h"

// Exit status 2 means bad usage, 1 means any thrown error, 0 means every attempt ran; eight
// arguments at least, since one seat is required.
int main(int argc, char** argv) {
    if (argc < 8) {
        std::cerr << "usage: seat_lock_racer <database> <context file> <product> <section> <attempts> <seed> <seat>...\n";
        return 2;
    }
    try {
        // The context file is read whole and unchanged; its operator decides who logs in, and the
        // same text goes to every attempt.
        std::ifstream contextFile(argv[2], std::ios::binary);
        std::ostringstream context;
        context << contextFile.rdbuf();
        std::vector<std::int64_t> seats;
        // Seats start at argv[7]; text that is no number becomes seat 0 through atoll.
        for (int i = 7; i < argc; ++i) seats.push_back(std::atoll(argv[i]));
        // Each contender opens its own connection, so racers in separate processes meet only in
        // the database file.
        const auto server = qor::platform::testing::ConnectContender(argv[1], qor::platform::ReadContextOperator(context.str()).userCode);
        std::cout << qor::platform::testing::FormatAttempts(qor::platform::testing::RaceForSeats(
            dynamic_cast<qor::platform::ITicketOfficeServer&>(*server), context.str(), argv[3], argv[4], seats, std::atoi(argv[5]),
            static_cast<unsigned>(std::atoi(argv[6]))));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
