#include "ServerSession.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "ColumnGuards.h"
#include "Clock.h"
#include "OrderPackets.h"
#include "PacketShape.h"
#include "OrderStore.h"
#include "ProductRights.h"
#include "QORBase32.h"
#include "ServerDatabase.h"

namespace qor::platform {

namespace {

// Both the user and its group must be marked 'Y', so disabling a group shuts out every user in it.
constexpr const char* kOperatorCheckSql =
    "SELECT 1 FROM QOR_USER u JOIN QOR_GROUP g ON g.NodeCode = u.NodeCode AND g.GroupCode = u.GroupCode "
    "WHERE u.UserCode = ? AND u.NodeCode = ? AND u.ISVALID = 'Y' AND g.ISVALID = 'Y'";

// Order numbers a connection reserves at a time.
constexpr int kOrderCodeBlock = 32;

// What QOR_ORDERS_WHERE compares, each through its own index.
struct SearchedColumn {
    const char* name;
    const char* sql;
};
// OrdersWhere compares its first argument with name exactly and case-sensitively; each query takes
// the pipe node as parameter 1 and the searched value as parameter 2.
constexpr SearchedColumn kSearchedColumns[] = {
    {"ORDERPASSWORD", "SELECT ORDERCODE FROM QOR_ORDER_SHOW WHERE NODECODE = ? AND ORDERPASSWORD = ?"},
    {"CNAME", "SELECT ORDERCODE FROM QOR_ORDER_CLIENT_SHOW WHERE NODECODE = ? AND CNAME = ?"},
    {"TEL", "SELECT ORDERCODE FROM QOR_ORDER_CLIENT_SHOW WHERE NODECODE = ? AND TEL = ?"},
    {"CELLPHONE", "SELECT ORDERCODE FROM QOR_ORDER_CLIENT_SHOW WHERE NODECODE = ? AND CELLPHONE = ?"},
    {"IDENTCODE", "SELECT ORDERCODE FROM QOR_ORDER_CLIENT_SHOW WHERE NODECODE = ? AND IDENTCODE = ?"},
};

// How many virtual-machine steps pass between two looks at the clock.
constexpr int kProgressSteps = 10000;

}  // namespace

// QOR_ORDERS_WHERE reaches this session through the function's user-data pointer, so it only works
// on statements of this db_.
ServerSession::ServerSession(SqliteDatabase db) : db_(std::move(db)), connectionId_(RandomDigits(16)), auth_(db_) {
    db_.Check(sqlite3_create_function_v2(db_.Handle(), "QOR_ORDERS_WHERE", 2, SQLITE_UTF8, this,
                                         &ServerSession::OrdersWhere, nullptr, nullptr, nullptr));
    // json_each, which the searches read QOR_ORDERS_WHERE's answer with, sets
    // itself up on first use by writing the schema table: done here, before
    // any pipe statement, whose guards would refuse that write.
    db_.Exec("SELECT value FROM json_each('[]')");
    RegisterColumnGuardFunctions(db_);
}

// The stop flag is set under timerMutex_ so the sweeper's wait predicate cannot miss it; the join
// finishes any running sweep before the members it uses are destroyed.
ServerSession::~ServerSession() {
    {
        std::lock_guard lock(timerMutex_);
        timerStop_ = true;
    }
    timerWake_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
}

// An empty context is read again on every call, because lastContext_ also starts empty and would
// otherwise match it without a read.
ContextOperator ServerSession::OperatorOf(const std::string& context) {
    // Callers send the same context text call after call; read it once.
    if (context != lastContext_ || lastContext_.empty()) {
        lastOperator_ = ReadContextOperator(context);
        lastContext_ = context;
    }
    return lastOperator_;
}

// Two gates: a login on this connection, then the tables. Only the second is cached, and only for
// one operator and one data_version.
void ServerSession::CheckOperator(const ContextOperator& op) {
    // A context proves nothing by itself: its operator must have logged in here.
    if (!loggedIn_.count({op.nodeCode, op.userCode}))
        throw ServerError("the operator '" + op.userCode + "' at node '" + op.nodeCode +
                          "' has not logged in on this connection");
    // A known operator stays known until the operator tables may have changed:
    // through this connection (the authorizer tells) or another one (data_version).
    SqliteStatement& version = db_.Cached("PRAGMA data_version");
    const std::int64_t dataVersion = version.Step() ? version.ColumnInt(0) : -1;
    version.Reset();
    if (knownValid_ && dataVersion == knownVersion_ && op.userCode == known_.userCode &&
        op.nodeCode == known_.nodeCode)
        return;
    // The caches are cleared before the check, so a refused operator leaves no detail or rights
    // behind for the next call.
    knownValid_ = false;
    knownDetail_.reset();
    knownRights_.clear();
    SqliteStatement& check = db_.Cached(kOperatorCheckSql);
    check.Bind(1, op.userCode);
    check.Bind(2, op.nodeCode);
    const bool found = check.Step();
    check.Reset();
    if (!found) throw ServerError("unknown or disabled operator '" + op.userCode + "' at node '" + op.nodeCode + "'");
    known_ = op;
    knownVersion_ = dataVersion;
    knownValid_ = true;
}

// The detail is read at most once per validation; CheckOperator clears it whenever it checks the
// tables again.
const BoxOfficeOperator& ServerSession::KnownOperator(const ContextOperator& op) {
    CheckOperator(op);
    if (!knownDetail_) knownDetail_ = ReadBoxOfficeOperator(db_, op.nodeCode, op.userCode);
    return *knownDetail_;
}

void ServerSession::LoggedIn(const OperatorInfo& op) { loggedIn_.insert({op.nodeCode, op.userCode}); }

// Rights are cached per product for the current operator. At 64 products the whole map is dropped;
// for example, the 65th product clears the other 64 and is stored alone.
ServerSession::SeatRights ServerSession::RightsOn(const BoxOfficeOperator& op, const std::string& productCode,
                                                  bool ownRegie) {
    // Kept with the operator's detail: read again whenever the database changed.
    auto found = knownRights_.find(productCode);
    if (found != knownRights_.end()) return found->second;
    if (knownRights_.size() >= 64) knownRights_.clear();
    TProductRights rights;
    // Own-regie products grant every right without reading privilege rows.
    if (ownRegie) {
        rights = TProductRights::All();
    } else {
        const DataPacket rows = ReadProductPrivileges(db_, op, productCode);
        std::vector<TProductPrivilegeRow> list;
        for (const PacketRow& row : rows.rows)
            list.push_back({TextOf(rows, row, "ObjectType"), TextOf(rows, row, "IsValid"),
                            TextOf(rows, row, "ACTIONCODE"), TextOf(rows, row, "STATUS")});
        rights = RightsFromPrivileges(list);
    }
    return knownRights_.emplace(productCode, SeatRights{rights.CanSale, rights.CanForeBook}).first->second;
}

// The mutex is held for the whole body. Only SqliteError becomes ServerError; other exceptions
// from body pass through unchanged.
DataPacket ServerSession::ReadAs(const std::string& context,
                                 const std::function<DataPacket(const ContextOperator&)>& body) {
    std::lock_guard lock(mutex_);
    const ContextOperator op = OperatorOf(context);
    try {
        // One read transaction: the operator and the rows from one snapshot.
        SqliteTransaction tx(db_, SqliteTransaction::Mode::Deferred);
        CheckOperator(op);
        DataPacket packet = body(op);
        tx.Commit();
        return packet;
    } catch (const SqliteError& e) {
        throw ServerError(e.what());
    }
}

// For bodies that need the full operator detail and return no rows; the packet it gives back is
// always empty.
void ServerSession::ReadAsOperator(const std::string& context,
                                   const std::function<void(const BoxOfficeOperator&)>& body) {
    ReadAs(context, [&](const ContextOperator& op) {
        body(KnownOperator(op));
        return DataPacket();
    });
}

// The body's result decides the commit. The guard lives outside the try, so ended runs after the
// transaction is over, on return or on throw, with true only after Commit has succeeded.
void ServerSession::WriteAs(const std::string& context, const std::function<bool(const BoxOfficeOperator&)>& body,
                            const std::function<void(bool committed)>& ended) {
    std::lock_guard lock(mutex_);
    const ContextOperator op = OperatorOf(context);
    struct OnEnd {
        const std::function<void(bool)>& call;
        bool committed = false;
        ~OnEnd() {
            if (call) call(committed);
        }
    } guard{ended};
    try {
        SqliteTransaction tx(db_);
        if (body(KnownOperator(op))) {
            tx.Commit();
            guard.committed = true;
        }
    } catch (const SqliteError& e) {
        throw ServerError(e.what());
    }
}

// Runs inside a statement, possibly once per row. The first call for a column queries that
// column's index with the authorizer paused and keeps the JSON answer; later calls with the same
// value return the kept answer.
void ServerSession::OrdersWhere(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto& self = *static_cast<ServerSession*>(sqlite3_user_data(ctx));
    const auto text = [](sqlite3_value* v) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        // The length comes from sqlite3_value_bytes after the text conversion, so it counts the
        // UTF-8 bytes, including any embedded NULs.
        return std::string(t ? t : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
    };
    const std::string column = text(argv[0]);
    const SearchedColumn* searched = nullptr;
    for (const SearchedColumn& c : kSearchedColumns)
        if (column == c.name) searched = &c;
    // An empty pipeNode_ means no PipeCall is active, so calls outside a pipe statement are
    // refused.
    if (!searched || self.pipeNode_.empty()) {
        sqlite3_result_error(ctx, "QOR_ORDERS_WHERE compares ORDERPASSWORD, CNAME, TEL, CELLPHONE or IDENTCODE", -1);
        return;
    }
    // Only PipeRead's counted path sets searchCounted_; an uncounted pipe read cannot search.
    if (!self.searchCounted_) {
        sqlite3_result_error(ctx, "QOR_ORDERS_WHERE answers only a statement that names it", -1);
        return;
    }
    // NULL is treated as an empty value, and the loop below never steps for an empty value, so the
    // answer is "[]" with found 0.
    const std::string value = sqlite3_value_type(argv[1]) == SQLITE_NULL ? std::string() : text(argv[1]);
    // One value per column and pipe statement, as a search asks: no statement tries many.
    const auto [it, first] = self.searched_.try_emplace(column, Searched{value, {}, 0});
    if (!first && it->second.value != value) {
        sqlite3_result_error(ctx, "QOR_ORDERS_WHERE takes one value per column in a statement", -1);
        return;
    }
    if (first) {
        std::string json = "[";
        try {
            PipeAuthorizer::Pause quiet(self.auth_);
            SqliteStatement& stmt = self.db_.Cached(searched->sql);
            StatementReset reset{stmt};
            stmt.Bind(1, self.pipeNode_);
            stmt.Bind(2, value);
            // For example, matches A1 and A2 build ["A1","A2"] and set found to 2. Quotes and
            // backslashes are escaped, so the text stays valid JSON.
            while (!value.empty() && stmt.Step()) {
                if (json.size() > 1) json += ',';
                json += '"';
                for (char c : stmt.ColumnText(0)) {
                    if (c == '"' || c == '\\') json += '\\';
                    json += c;
                }
                json += '"';
                ++it->second.found;
            }
        } catch (const SqliteError& e) {
            sqlite3_result_error(ctx, e.what(), -1);
            return;
        }
        it->second.answer = json + "]";
    }
    const std::string& json = it->second.answer;
    sqlite3_result_text(ctx, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
}

// At least one search at once and no negative step; a step of 0 removes the pacing.
void ServerSession::SetMaskedSearchPace(int atOnce, int stepSeconds) {
    const auto lock = Lock();
    searchesAtOnce_ = std::max(atOnce, 1);
    searchStepSeconds_ = std::max(stepSeconds, 0);
}

namespace {

// A function's name is never quoted apart: a statement names it in these letters, in any case.
bool NamesOrdersWhere(std::string_view sql) {
    constexpr std::string_view name = "QOR_ORDERS_WHERE";
    // Each 'Q' or 'q' is tried as a start, and the following letters are upper-cased against the
    // name. A match inside a longer identifier or a string literal also counts, so doubtful text
    // is treated as a search.
    const auto named = [&](char first) {
        for (std::size_t at = sql.find(first); at != std::string_view::npos; at = sql.find(first, at + 1)) {
            // Later starts leave even fewer characters, so none of them can match either.
            if (sql.size() - at < name.size()) return false;
            std::size_t i = 1;
            while (i < name.size() && std::toupper(static_cast<unsigned char>(sql[at + i])) == name[i]) ++i;
            if (i == name.size()) return true;
        }
        return false;
    };
    return named('Q') || named('q');
}

}  // namespace

DataPacket ServerSession::PipeRead(const std::string& context, std::initializer_list<std::string_view> sqls,
                                   const std::function<DataPacket(const ContextOperator&)>& body) {
    // Without the function, a plain read is enough; the uncounted PipeCall makes any call to it
    // refuse.
    if (std::none_of(sqls.begin(), sqls.end(), NamesOrdersWhere))
        return ReadAs(context, [&](const ContextOperator& op) {
            PipeCall call(*this, op.nodeCode);
            return body(op);
        });
    std::lock_guard lock(mutex_);
    const ContextOperator op = OperatorOf(context);
    try {
        // The count, the search and its log in one write: one commit a search.
        SqliteTransaction tx(db_);
        CheckOperator(op);
        // Runs with refuse set before body, so a search that comes too soon throws before it
        // compares anything.
        CountMaskedSearch(op, true);
        DataPacket packet;
        std::exception_ptr failed;
        std::vector<std::pair<std::string, std::int64_t>> found;  // field, orders found
        {
            PipeCall call(*this, op.nodeCode, true);
            try {
                packet = body(op);
            } catch (...) {
                failed = std::current_exception();
            }
            // Copied while PipeCall still lives, since its destructor clears searched_.
            for (const auto& [column, searched] : searched_) found.emplace_back(column, searched.found);
        }
        // A search that failed counts too (its failure may answer what it
        // compared), even when the failure ended the transaction.
        if (sqlite3_get_autocommit(db_.Handle())) {
            SqliteTransaction again(db_);
            CountMaskedSearch(op, false);
            LogMaskedSearch(op, found);
            again.Commit();
        } else {
            LogMaskedSearch(op, found);
            tx.Commit();
        }
        if (failed) std::rethrow_exception(failed);
        return packet;
    } catch (const SqliteError& e) {
        throw ServerError(e.what());
    }
}

// Times are in days. next is when this operator's following search is due, never before now;
// searchesAtOnce_ lets a burst run ahead of it.
void ServerSession::CountMaskedSearch(const ContextOperator& op, bool refuse) {
    const double step = searchStepSeconds_ / 86400.0;
    const double now = qor::Now().days;
    SqliteStatement& pace =
        db_.Cached("SELECT NEXTAT FROM QOR_MASKED_SEARCH_PACE WHERE NODECODE = ? AND USERCODE = ?");
    double next = now;
    {
        StatementReset reset{pace};
        pace.Bind(1, op.nodeCode);
        pace.Bind(2, op.userCode);
        if (pace.Step()) next = std::max(now, pace.ColumnDouble(0));
    }
    // For example, with a step of 60 s and 3 at once, three quick searches store now+60, now+120
    // and now+180; a fourth gives ahead 180−120 = 60 s and is refused.
    const double ahead = next - now - (searchesAtOnce_ - 1) * step;
    // Whole milliseconds first: a step's seconds come back from the days as they went in.
    const std::int64_t aheadMs = std::llround(ahead * 86400000.0);
    // Rounded up to whole seconds, so a wait of 1 ms reports 1 second.
    if (refuse && aheadMs > 0) throw ServerError(MaskedSearchTooSoonText((aheadMs + 999) / 1000));
    SqliteStatement& count = db_.Cached(
        "INSERT INTO QOR_MASKED_SEARCH_PACE (NODECODE, USERCODE, NEXTAT) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (NODECODE, USERCODE) DO UPDATE SET NEXTAT = excluded.NEXTAT");
    StatementReset reset{count};
    count.Bind(1, op.nodeCode);
    count.Bind(2, op.userCode);
    // Written even when refuse is false, so counted failures push the pace too.
    count.Bind(3, next + step);
    count.Run();
}

void ServerSession::LogMaskedSearch(const ContextOperator& op,
                                    const std::vector<std::pair<std::string, std::int64_t>>& found) {
    const std::string now = NowText();
    SqliteStatement& log = db_.Cached(
        "INSERT INTO QOR_MASKED_SEARCH_LOG (NODECODE, USERCODE, SEARCHTIME, FIELDNAME, ROWSFOUND) "
        "VALUES (?, ?, ?, ?, ?)");
    // One row per column the search compared, all with one timestamp; no row when nothing was
    // compared.
    for (const auto& [field, rows] : found) {
        log.Reset();
        log.BindAll({op.nodeCode, op.userCode, now, field, rows});
        log.Run();
    }
}

// Sets the state OrdersWhere reads. The destructor clears it whatever was set before, so pipe
// calls cannot nest.
ServerSession::PipeCall::PipeCall(ServerSession& session, const std::string& nodeCode, bool counted)
    : session_(session) {
    session_.pipeNode_ = nodeCode;
    session_.searched_.clear();
    session_.searchCounted_ = counted;
}

ServerSession::PipeCall::~PipeCall() {
    session_.pipeNode_.clear();
    session_.searched_.clear();
    session_.searchCounted_ = false;
}

// A nonzero return makes SQLite interrupt the statement with SQLITE_INTERRUPT.
int ServerSession::PastDeadline(void* self) {
    return std::chrono::steady_clock::now() > static_cast<ServerSession*>(self)->deadline_ ? 1 : 0;
}

void ServerSession::WithinTimeLimit(const std::function<void()>& body, std::chrono::milliseconds limit) {
    // A counted search holds the write lock, so it gets the shorter write limit.
    if (searchCounted_) limit = std::min(limit, limits_.writeStatementTime);
    deadline_ = std::chrono::steady_clock::now() + limit;
    sqlite3_progress_handler(db_.Handle(), kProgressSteps, &ServerSession::PastDeadline, this);
    struct Disarm {
        sqlite3* db;
        // Clears the handler on every exit, so no later statement is interrupted by a stale
        // deadline.
        ~Disarm() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
    } disarm{db_.Handle()};
    try {
        body();
    } catch (const SqliteError& e) {
        if (e.Code() != SQLITE_INTERRUPT) throw;
        throw ServerError("the statement was stopped at the time limit of " + std::to_string(limit.count()) +
                          " ms");
    }
}

// Gives the next part of a statement a fresh limit; a counted search keeps its first deadline.
void ServerSession::RestartTimeLimit(std::chrono::milliseconds limit) {
    if (searchCounted_) return;  // the write lock is held over every part
    deadline_ = std::chrono::steady_clock::now() + limit;
}

void ServerSession::SetPipeLimits(const PipeLimits& limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
    // A write holds the lock every other terminal waits for: it must end well within their wait.
    limits_.writeStatementTime =
        std::min({limits_.writeStatementTime, limits_.statementTime, std::chrono::milliseconds(kBusyTimeoutMs / 4)});
}

std::string ServerSession::LastExecError() const {
    std::lock_guard lock(mutex_);
    return lastExecError_;
}

// NextSequence's result is taken as the last number of a reserved block: for 64, the block is 33
// to 64 and end is 65. A change of node or a used-up block reserves a new block.
std::string ServerSession::NewOrderCode(const std::string& nodeCode) {
    if (codes_.nodeCode != nodeCode || codes_.next >= codes_.end) {
        const std::int64_t last = NextSequence(db_, "ORDER", nodeCode, kOrderCodeBlock);
        codes_ = {nodeCode, last - kOrderCodeBlock + 1, last + 1, false};
    }
    return nodeCode + qor::Int64ToBase32(codes_.next++, 6);
}

// A block that no committed transaction ever held is dropped, so the next code reserves a new
// block.
void ServerSession::CodesEnded(bool committed) {
    // Numbers of a committed block are never given again, even when their order was not made.
    if (committed) codes_.committed = true;
    else if (!codes_.committed) codes_ = CodeBlock();
}

// The node list is read to the end, and its statement closed, before any sweep writes; all nodes
// are swept in one transaction, with counts summed.
HoldSweep ServerSession::SweepStaleHolds() {
    std::lock_guard lock(mutex_);
    HoldSweep total;
    try {
        SqliteTransaction tx(db_);
        std::vector<std::string> nodes;
        {
            auto stmt = db_.Prepare("SELECT NodeCode FROM QOR_NODE ORDER BY NodeCode");
            while (stmt.Step()) nodes.push_back(ColumnString(stmt, 0));
        }
        for (const std::string& node : nodes) {
            const HoldSweep swept = platform::SweepStaleHolds(db_, node);
            total.released += swept.released;
            total.lapsed += swept.lapsed;
        }
        tx.Commit();
    } catch (const SqliteError& e) {
        throw ServerError(e.what());
    }
    return total;
}

// A second call does nothing while the thread exists. wait_for returns true only once timerStop_
// is set, which ends the loop.
void ServerSession::StartHoldSweepTimer(std::chrono::milliseconds every) {
    if (sweeper_.joinable()) return;
    sweeper_ = std::thread([this, every] {
        std::unique_lock lock(timerMutex_);
        while (!timerWake_.wait_for(lock, every, [this] { return timerStop_; })) {
            // Let go during the sweep so the destructor can set the stop flag without waiting; its
            // join then waits for the sweep to end.
            lock.unlock();
            try {
                SweepStaleHolds();
            } catch (const std::exception&) {
                // The file is busy or gone for now: the next tick tries again.
            }
            lock.lock();
        }
    });
}

}  // namespace qor::platform
