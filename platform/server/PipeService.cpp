#include "PipeService.h"

#include <algorithm>
#include <thread>

#include "Clock.h"
#include "OrderStore.h"
#include "Password.h"
#include "SqlPipe.h"

namespace qor::platform {

namespace {

// Failed logins of one user code: the first ones are free, then each one
// doubles the wait before the next try is heard (1 s, 2 s, 4 s, ...).
constexpr int kFreeLoginFailures = 3;
constexpr std::int64_t kMaxLoginDelaySeconds = 15 * 60;
constexpr std::size_t kLoginFailuresKept = 10000;
constexpr std::size_t kLoginCodeKept = 64;  // of a typed user code; operators' codes are shorter

// A hash to compare against when the user is unknown, so that a wrong user
// code costs as long as a wrong password.
const std::string& DummyHash() {
    static const std::string hash = HashPassword("unknown operator");
    return hash;
}

// Failed logins of a user code as typed live in the database, so that
// every connection and process counts the same; the first ones are free,
// then each one delays the next try more.
enum class LoginTry { Fresh, AfterFailures, Delayed };

LoginTry LoginAllowed(SqliteDatabase& db, const std::string& userCode) {
    SqliteStatement& stmt = db.Cached("SELECT RETRYAT FROM QOR_LOGIN_FAILURE WHERE USERCODE = ?");
    StatementReset reset{stmt};
    stmt.Bind(1, userCode.substr(0, kLoginCodeKept));
    if (!stmt.Step()) return LoginTry::Fresh;
    return qor::Now().days < stmt.ColumnDouble(0) ? LoginTry::Delayed : LoginTry::AfterFailures;
}

// Counts a failure, or forgets the failures after a success.
void RecordLogin(SqliteDatabase& db, const std::string& userCode, bool succeeded, LoginTry before) {
    const std::string key = userCode.substr(0, kLoginCodeKept);
    // A login with no failures to clear writes nothing, so it takes no write lock.
    if (succeeded && before == LoginTry::Fresh) return;
    SqliteTransaction tx(db);
    if (succeeded) {
        RunWrite(db, "DELETE FROM QOR_LOGIN_FAILURE WHERE USERCODE = ?", {key});
        tx.Commit();
        return;
    }
    const DateTime now = qor::Now();
    // Codes nobody tries any more are forgotten, so that guessed codes cannot fill the table.
    if (before == LoginTry::Fresh)
        RunWrite(db,
                 "DELETE FROM QOR_LOGIN_FAILURE WHERE RETRYAT <= ?1 "
                 "AND (SELECT count(*) FROM QOR_LOGIN_FAILURE) >= ?2",
                 {now.days, static_cast<std::int64_t>(kLoginFailuresKept)});
    // Counted in the one write transaction: failures of other connections meanwhile add up.
    const int failures = static_cast<int>(
        QueryWhole(db, "SELECT coalesce((SELECT FAILURES FROM QOR_LOGIN_FAILURE WHERE USERCODE = ?), 0) + 1", {key}));
    std::int64_t delay = 0;
    if (failures >= kFreeLoginFailures) {
        const int doublings = std::min(failures - kFreeLoginFailures, 16);
        delay = std::min<std::int64_t>(std::int64_t{1} << doublings, kMaxLoginDelaySeconds);
    }
    RunWrite(db,
             "INSERT INTO QOR_LOGIN_FAILURE (USERCODE, FAILURES, RETRYAT) VALUES (?1, ?2, ?3) "
             "ON CONFLICT (USERCODE) DO UPDATE SET FAILURES = excluded.FAILURES, RETRYAT = excluded.RETRYAT",
             {key, failures, qor::IncSecond(now, delay).days});
    tx.Commit();
}

}  // namespace

DataPacket PipeService::GetData(const std::string& context, const std::string& sql,
                                const std::vector<Variant>& params) {
    ServerSession& session = *session_;
    return session.ReadAs(context, [&](const ContextOperator& op) {
        ServerSession::PipeCall call(session, op.nodeCode);
        PipeAuthorizer& auth = session.Auth();
        PipeAuthorizer::Scope scope(auth, PipeKind::Read);
        PipeAuthorizer::Statement stmt = auth.Prepare(PipeKind::Read, sql, params);
        DataPacket packet;
        session.WithinTimeLimit([&] { packet = PacketReader(stmt).Read(session.Limits().resultBytes); },
                                session.Limits().statementTime);
        return packet;
    });
}

void PipeService::AwaitPipeWriteTurn() {
    std::chrono::steady_clock::time_point resume;
    {
        const auto lock = session_->Lock();
        resume = pipeWriteResume_;
    }
    // Outside the lock: the connection's other calls go on meanwhile.
    std::this_thread::sleep_until(resume);
}

int PipeService::ExecSQL(const std::string& context, const std::string& sql, const std::vector<Variant>& params) {
    // A writer that held the write lock for a while lets go of it for as long
    // again, so that the other terminals, which poll for it, get their turn
    // even when one program sends long writes back to back.
    AwaitPipeWriteTurn();
    ServerSession& session = *session_;
    const auto lock = session.Lock();
    const ContextOperator op = session.OperatorOf(context);
    struct HeldFor {
        PipeService& pipe;
        std::optional<std::chrono::steady_clock::time_point> since;
        ~HeldFor() {
            if (!since) return;
            const auto now = std::chrono::steady_clock::now();
            pipe.pipeWriteResume_ = now + (now - *since);
        }
    } held{*this, std::nullopt};  // ended after the transaction below
    std::optional<SqliteTransaction> tx;
    try {
        tx.emplace(session.Db());
        held.since = std::chrono::steady_clock::now();
    } catch (const SqliteError& e) {
        session.SetExecError(e.what());  // the write lock stayed taken past the time-out
        return 0;
    }
    ServerSession::PipeCall call(session, op.nodeCode);
    PipeAuthorizer& auth = session.Auth();
    std::optional<PipeAuthorizer::Statement> stmt;
    try {
        session.CheckOperator(op);
        PipeAuthorizer::Scope scope(auth, PipeKind::Write);
        stmt.emplace(auth.Prepare(PipeKind::Write, sql, params));
    } catch (const SqliteError& e) {
        throw ServerError(e.what());
    }
    try {
        {
            // Kept on while the statement runs: a re-preparation after a schema
            // change is judged again, and every row it changes is looked at.
            PipeAuthorizer::Scope scope(auth, PipeKind::Write);
            if (auth.WritesOperators()) session.OperatorTablesWritten();
            PipeAuthorizer::RowWatch watch(auth, op.nodeCode, op.userCode);
            session.WithinTimeLimit([&] { (*stmt)->Run(); }, session.Limits().writeStatementTime);
            stmt.reset();
            watch.Check();  // a refusal rolls the transaction back
        }
        tx->Commit();
        session.SetExecError({});
        return 1;
    } catch (const SqliteError& e) {
        session.SetExecError(e.what());
        return 0;
    }
}

std::optional<OperatorInfo> PipeService::Login(const std::string& userCode, const std::string& password) {
    ServerSession& session = *session_;
    SqliteDatabase& db = session.Db();
    auto lock = session.Lock();
    try {
        // Within the delay after failures, on whichever connection, the password is not even tried.
        const LoginTry before = LoginAllowed(db, userCode);
        if (before == LoginTry::Delayed) return std::nullopt;
        bool usable = false;
        std::string hash;
        {
            SqliteStatement& stmt = db.Cached(
                "SELECT u.ISVALID, g.ISVALID, u.PASSWORDHASH FROM QOR_USER u "
                "LEFT JOIN QOR_GROUP g ON g.NodeCode = u.NodeCode AND g.GroupCode = u.GroupCode WHERE u.UserCode = ?");
            stmt.Bind(1, userCode);
            usable = stmt.Step() && stmt.ColumnText(0) == "Y" && stmt.ColumnText(1) == "Y" && !stmt.ColumnIsNull(2);
            if (usable) hash = ColumnString(stmt, 2);
            stmt.Reset();
        }
        // The slow comparison runs without the lock, so other calls go on meanwhile.
        lock.unlock();
        const bool match = VerifyPassword(password, usable ? hash : DummyHash());
        lock.lock();
        if (!usable || !match) {
            RecordLogin(db, userCode, false, before);
            return std::nullopt;
        }
        std::optional<OperatorInfo> info = ReadOperatorInfo(db, userCode);
        RecordLogin(db, userCode, info.has_value(), before);
        if (info) session.LoggedIn(*info);
        return info;
    } catch (const SqliteError& e) {
        throw ServerError(e.what());
    }
}

}  // namespace qor::platform
