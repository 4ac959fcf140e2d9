#pragma once
// One connection of the embedded server, which each of its services holds:
// the database connection and the lock that serialises its calls, the
// operators logged in on it and the check of a context's operator, the read
// and write envelopes every operation runs in, the pipe's limits and time
// limit, the order-code blocks and the sweep timer.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "BoxOfficeReads.h"
#include "DataPacket.h"
#include "HoldSweep.h"
#include "ServerConnection.h"
#include "ServerText.h"
#include "SqlPipe.h"
#include "Sqlite.h"

struct sqlite3_context;
struct sqlite3_value;

namespace qor::platform {

// Searches by masked values an operator makes at once, and the pace after them.
inline constexpr int kFreeMaskedSearches = 36;
inline constexpr int kMaskedSearchStepSeconds = 150;
// What a search beyond that pace is answered.
inline std::string MaskedSearchTooSoonText(std::int64_t seconds) {
    return "按订单密码或顾客资料查询过于频繁，请" + std::to_string(seconds) + "秒后再试";
}

class ServerSession {
public:
    explicit ServerSession(SqliteDatabase db);
    // Stops the sweep timer first.
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    // --- the connection ------------------------------------------------------
    // One lock serialises the connection, so calls from several threads are
    // safe; whoever uses the database below holds it.
    [[nodiscard]] std::unique_lock<std::mutex> Lock() const { return std::unique_lock(mutex_); }
    SqliteDatabase& Db() { return db_; }
    PipeAuthorizer& Auth() { return auth_; }
    // This connection's claim on the prints it was answered (OutputTicket).
    const std::string& ConnectionId() const { return connectionId_; }

    // --- operators (under the lock) -------------------------------------------
    ContextOperator OperatorOf(const std::string& context);
    // A context proves nothing by itself: its operator must have logged in on
    // this connection and be known and valid now; ServerError otherwise.
    void CheckOperator(const ContextOperator& op);
    // CheckOperator, then the operator's group and level, read once while the operator stays known.
    const BoxOfficeOperator& KnownOperator(const ContextOperator& op);
    // From now on contexts of the operator are heard on this connection.
    void LoggedIn(const OperatorInfo& op);
    // A pipe write reached the operator tables: the next call checks its operator again.
    void OperatorTablesWritten() { knownValid_ = false; }
    // The operator's rights on a performance of its node, as the box office's
    // search resolves them; `ownRegie`: the operator's group's own regie show.
    // Kept with the operator's detail: read again whenever the database changed.
    struct SeatRights {
        bool sell = false, book = false;
    };
    SeatRights RightsOn(const BoxOfficeOperator& op, const std::string& productCode, bool ownRegie);

    // --- the envelopes (each takes the lock) ------------------------------------
    // Runs `body` for the context's operator in one read transaction, after
    // the operator was found known and valid in the same snapshot.
    DataPacket ReadAs(const std::string& context, const std::function<DataPacket(const ContextOperator&)>& body);
    // The same with the operator as the database knows it.
    void ReadAsOperator(const std::string& context, const std::function<void(const BoxOfficeOperator&)>& body);
    // Runs `body` for the context's operator (as the database knows it) in one
    // write transaction, committed when `body` answers true and rolled back
    // otherwise or on any failure; then, still under the lock, `ended` with
    // whether the transaction committed.
    void WriteAs(const std::string& context, const std::function<bool(const BoxOfficeOperator&)>& body,
                 const std::function<void(bool committed)>& ended = {});

    // --- pipe statements (under the lock) ---------------------------------------
    const PipeLimits& Limits() const { return limits_; }
    // The time and size limits of every later pipe statement (takes the lock).
    void SetPipeLimits(const PipeLimits& limits);
    // Runs `body` with the pipe's time limit armed: SQLite's progress handler
    // stops the statement once `limit` has passed, and that is a ServerError.
    // A counted search (PipeRead) holds the write lock: it is held to the
    // write limit, over all its parts.
    void WithinTimeLimit(const std::function<void()>& body, std::chrono::milliseconds limit);
    // Within WithinTimeLimit: `limit` counts anew from now (each part of a listing).
    void RestartTimeLimit(std::chrono::milliseconds limit);
    // The pace of searches by masked values on this connection (the defaults
    // above unless the server's owner sets another; a bench lifts it).
    void SetMaskedSearchPace(int atOnce, int stepSeconds);
    // Runs the pipe read `body` (of the statements `sqls`) for the context's
    // operator, under a PipeCall of its node, in one read transaction, as
    // ReadAs does. A read that names QOR_ORDERS_WHERE searches by a value its
    // operator may see only masked: it runs in one write transaction instead,
    // which counts it for the operator before it runs, so that every
    // connection and process counts alike (kFreeMaskedSearches pass at once,
    // then one every kMaskedSearchStepSeconds; one beyond that is refused with
    // MaskedSearchTooSoonText and runs not), and logs the fields it searched
    // and the orders each found once it ran. A search that fails is counted
    // and logged as well (takes the lock).
    DataPacket PipeRead(const std::string& context, std::initializer_list<std::string_view> sqls,
                        const std::function<DataPacket(const ContextOperator&)>& body);
    // Within PipeRead: the read holds the write lock, being a counted search.
    bool CountedSearch() const { return searchCounted_; }
    // The node of the pipe statement being run, while it runs (QOR_ORDERS_WHERE
    // answers for it, and only in a read PipeRead counted).
    class PipeCall {
    public:
        PipeCall(ServerSession& session, const std::string& nodeCode, bool counted = false);
        PipeCall(const PipeCall&) = delete;
        PipeCall& operator=(const PipeCall&) = delete;
        ~PipeCall();

    private:
        ServerSession& session_;
    };
    // Why the latest ExecSQL answered 0; empty after one that ran.
    void SetExecError(std::string error) { lastExecError_ = std::move(error); }
    std::string LastExecError() const;  // takes the lock

    // --- order codes (inside a write) -------------------------------------------
    // A new order code of the node: node code and six base-32 digits. Numbers
    // are reserved in blocks, so that most orders write no counter; a block
    // reserved in a transaction that rolls back is dropped again (CodesEnded).
    std::string NewOrderCode(const std::string& nodeCode);
    void CodesEnded(bool committed);

    // --- stale holds -----------------------------------------------------------
    // Sweeps the stale holds of every node in one transaction (HoldSweep.h); takes the lock.
    HoldSweep SweepStaleHolds();
    // From now on SweepStaleHolds runs every `every` on a thread of its own
    // as well, until the session goes.
    void StartHoldSweepTimer(std::chrono::milliseconds every);

private:
    // QOR_ORDERS_WHERE(column, value) in pipe statements: a JSON array of the
    // codes of the orders of the operator's node whose ORDERPASSWORD (or
    // customer CNAME, TEL, CELLPHONE, IDENTCODE) equals `value`, so that
    // searches compare secrets and masked data on the server. One value per
    // column in a statement.
    static void OrdersWhere(sqlite3_context* ctx, int argc, sqlite3_value** argv);
    static int PastDeadline(void* self);

    mutable std::mutex mutex_;
    // The operators (node, user) that logged in on this connection; contexts of others are refused.
    std::set<std::pair<std::string, std::string>> loggedIn_;
    PipeLimits limits_;
    std::chrono::steady_clock::time_point deadline_{};
    std::string pipeNode_;  // while a pipe statement runs (PipeCall)
    struct Searched {
        std::string value, answer;
        std::int64_t found = 0;
    };
    std::map<std::string, Searched> searched_;  // by column
    bool searchCounted_ = false;                // the pipe statement running was counted
    // Counts a masked search of `op` inside the write transaction; beyond the
    // pace a ServerError unless `refuse` is false.
    void CountMaskedSearch(const ContextOperator& op, bool refuse);
    void LogMaskedSearch(const ContextOperator& op, const std::vector<std::pair<std::string, std::int64_t>>& found);
    int searchesAtOnce_ = kFreeMaskedSearches;
    int searchStepSeconds_ = kMaskedSearchStepSeconds;
    SqliteDatabase db_;
    const std::string connectionId_;
    PipeAuthorizer auth_;
    std::string lastExecError_;
    std::string lastContext_;  // the latest context text read, and its operator
    ContextOperator lastOperator_;
    ContextOperator known_;  // the latest operator found valid, as of knownVersion_
    std::int64_t knownVersion_ = -1;
    bool knownValid_ = false;
    std::optional<BoxOfficeOperator> knownDetail_;  // of known_, cleared whenever it is checked again
    std::map<std::string, SeatRights> knownRights_;  // of knownDetail_ by performance, cleared with it
    struct CodeBlock {
        std::string nodeCode;
        std::int64_t next = 0, end = 0;  // numbers next .. end - 1 are this connection's
        bool committed = false;
    };
    CodeBlock codes_;
    // The sweep timer's thread and how it is told to stop.
    std::mutex timerMutex_;
    std::condition_variable timerWake_;
    bool timerStop_ = false;
    std::thread sweeper_;
};

}  // namespace qor::platform
