/*
 * Runs one contender of the seat-lock races: connects and logs in, either in process on the
 * database file or through the remote hook, then asks the server again and again for a new order
 * holding one to four of the given seats and records each answer. One seeded generator picks the
 * seats, their count and whether a won order is released, so the same seed repeats the same run.
 * FormatAttempts and ParseAttempts carry the records as text between a racer program and the test.
 */
#include "SeatLockRacer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>

#include "AppServer.h"
#include "TestFiles.h"


namespace qor::platform::testing {

namespace {

// Builds one Modified row per seat, keyed by SEATCODE, each setting STATUS to "B".
DataPacket Delta(const std::vector<std::int64_t>& seats) {
    DataPacket delta;
    delta.fields = {{"SEATCODE", FieldType::Integer, 0, true, {}}, {"STATUS", FieldType::String, 1, false, {}}};
    for (std::int64_t seat : seats) delta.rows.push_back({RowKind::Modified, {Variant(seat), Variant("B")}, {}});
    return delta;
}

}  // namespace

std::shared_ptr<IServerConnection> ConnectContender(const std::string& databaseFile, const std::string& userCode) {
    std::shared_ptr<IServerConnection> server;
    const char* address = std::getenv("QOR_TEST_SERVER_ADDRESS");
    if (address && *address) {
        // The hook stays null unless the program sets it, so such a build throws rather than
        // ignore the address.
        if (!connectRemoteContender) throw std::runtime_error("this racer reaches no server process");
        const char* certificate = std::getenv("QOR_TEST_SERVER_CERT");
        server = connectRemoteContender(address, certificate ? certificate : "");
    } else {
        server = AppServer::Open(databaseFile);
    }
    if (!server->Login(userCode, kDemoPassword)) throw std::runtime_error("demo login refused for " + userCode);
    return server;
}

std::string ContenderProgram(const std::string& name, bool remote) {
    // Found through /proc/self/exe, so this works only on Linux; e.g. name "racer" in a remote run
    // gives racer_remote beside the test binary.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / (name + (remote ? "_remote" : "")))
        .string();
}

std::vector<LockAttempt> RaceForSeats(ITicketOfficeServer& server, const std::string& context,
                                      const std::string& product, const std::string& section,
                                      const std::vector<std::int64_t>& seats, int attempts, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<LockAttempt> results;
    for (int a = 0; a < attempts; ++a) {
        std::vector<std::int64_t> pool = seats;
        std::shuffle(pool.begin(), pool.end(), random);
        LockAttempt attempt;
        // 1 + random() % 4 keeps one to four of the shuffled seats, and they are distinct within
        // the attempt.
        attempt.seats.assign(pool.begin(), pool.begin() + 1 + static_cast<long>(random() % 4));
        DataPacket order;
        try {
            order = server.CreateOrderAndBooking(false, context, product, section,
                                                  static_cast<int>(attempt.seats.size()), Delta(attempt.seats));
        } catch (const std::exception&) {
            // Neither a lock nor a refusal: the checks report it as a refusal without a layout.
        }
        // An exception leaves order with no layout and no row, so this turns false and the attempt
        // prints as "?".
        attempt.answeredNoRow = order.rows.empty() && !order.fields.empty();
        if (!order.rows.empty()) {
            attempt.orderCode = order.rows[0].values[1].GetString();
            // About half the won orders are given back at once; released holds the server's
            // answer, not just the try.
            if (random() % 2) attempt.released = server.ReleaseSeat(context, attempt.orderCode);
        }
        results.push_back(std::move(attempt));
    }
    return results;
}

std::string FormatAttempts(const std::vector<LockAttempt>& attempts) {
    std::ostringstream out;
    for (const LockAttempt& a : attempts) {
        out << (a.orderCode.empty() ? (a.answeredNoRow ? "-" : "?") : a.orderCode) << (a.released ? " R" : " K");
        for (std::int64_t seat : a.seats) out << ' ' << seat;
        out << '\n';
    }
    return out.str();
}

std::vector<LockAttempt> ParseAttempts(const std::string& text) {
    std::vector<LockAttempt> attempts;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        LockAttempt a;
        std::string code;
        std::string kept;
        fields >> code >> kept;
        a.released = kept == "R";
        a.answeredNoRow = code == "-";
        // Both "-" and "?" parse to an empty code, and answeredNoRow tells them apart.
        if (code != "-" && code != "?") a.orderCode = code;
        for (std::int64_t seat; fields >> seat;) a.seats.push_back(seat);
        attempts.push_back(std::move(a));
    }
    return attempts;
}

}  // namespace qor::platform::testing
