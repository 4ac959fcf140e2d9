#pragma once
// One contender of the seat-lock races: tries to lock random sets of one to
// four seats out of `seats` into new orders, `attempts` times, on its own
// connection (its operator logged in); every other order won is released
// again at once, so seats keep coming free. Used by threads of the test and by the racer program.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ServerConnection.h"
#include "TicketOfficeProtocol.h"

namespace qor::platform::testing {

struct LockAttempt {
    std::vector<std::int64_t> seats;  // asked for, distinct
    std::string orderCode;            // empty when the server refused
    bool answeredNoRow = true;        // a refusal came as the order layout with no row
    bool released = false;            // the won order was given back (and the server said so)
};

// A contender program's own connection, its operator logged in: to the
// database file, or, with QOR_TEST_SERVER_ADDRESS and QOR_TEST_SERVER_CERT
// set, a till of that server process (the racers built with the remote tests
// set connectRemoteContender).
std::shared_ptr<IServerConnection> ConnectContender(const std::string& databaseFile, const std::string& userCode);
inline std::shared_ptr<IServerConnection> (*connectRemoteContender)(const std::string& address,
                                                                    const std::string& certificate) = nullptr;
// The racer program of that name beside the test's binary, its remote build where the test runs remote.
std::string ContenderProgram(const std::string& name, bool remote);

std::vector<LockAttempt> RaceForSeats(ITicketOfficeServer& server, const std::string& context,
                                      const std::string& product, const std::string& section,
                                      const std::vector<std::int64_t>& seats, int attempts, unsigned seed);

// One attempt a line: the order code or "-", "R" released or "K" kept, then the seat codes.
std::string FormatAttempts(const std::vector<LockAttempt>& attempts);
std::vector<LockAttempt> ParseAttempts(const std::string& text);

}  // namespace qor::platform::testing
