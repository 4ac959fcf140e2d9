#include "PipeService.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "Clock.h"
#include "OrderRules.h"
#include "OrderStore.h"
#include "PacketShape.h"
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
// A try within a delay of at most this many seconds waits for it, at most
// kLoginWaitLimit, looking again every kLoginLookAgain. Tills of one operator
// logging in at one moment count as tries too, and a busy machine may take
// seconds over the first of them: the short delays (1, 2, 4 s) are waited out.
constexpr double kLoginWaitSeconds = 4;
constexpr std::chrono::milliseconds kLoginWaitLimit{10000};
constexpr std::chrono::milliseconds kLoginLookAgain{50};

// A hash to compare against when the user is unknown, so that a wrong user
// code costs as long as a wrong password.
const std::string& DummyHash() {
    static const std::string hash = HashPassword("unknown operator");
    return hash;
}

// Failed logins of a user code as typed live in the database, so that
// every connection and process counts the same; the first ones are free,
// then each one delays the next try more. A try counts as a failure before
// its password is compared, in the one write transaction that also looks at
// the delay: guesses sent at one moment count one after another, and those
// past the free ones meet the delay before theirs is compared. The seconds
// still to wait when the try is within the delay; 0 when it was counted.
double CountLoginTry(SqliteDatabase& db, const std::string& userCode) {
    const std::string key = userCode.substr(0, kLoginCodeKept);
    SqliteTransaction tx(db);
    const DateTime now = qor::Now();
    const DataPacket row =
        QueryPacket(db, "SELECT FAILURES, RETRYAT FROM QOR_LOGIN_FAILURE WHERE USERCODE = ?", {key});
    const bool fresh = row.rows.empty();
    if (!fresh && now.days < row.rows.front().values[1].AsNumber())
        return (row.rows.front().values[1].AsNumber() - now.days) * 86400.0;
    // Codes nobody tries any more are forgotten, so that guessed codes cannot fill the table.
    if (fresh)
        RunWrite(db,
                 "DELETE FROM QOR_LOGIN_FAILURE WHERE RETRYAT <= ?1 "
                 "AND (SELECT count(*) FROM QOR_LOGIN_FAILURE) >= ?2",
                 {now.days, static_cast<std::int64_t>(kLoginFailuresKept)});
    const int failures = fresh ? 1 : static_cast<int>(row.rows.front().values[0].AsNumber()) + 1;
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
    return 0;
}

// A success forgets the failures, the one just counted for it too.
void ForgetLoginFailures(SqliteDatabase& db, const std::string& userCode) {
    SqliteTransaction tx(db);
    RunWrite(db, "DELETE FROM QOR_LOGIN_FAILURE WHERE USERCODE = ?", {userCode.substr(0, kLoginCodeKept)});
    tx.Commit();
}

}  // namespace

DataPacket PipeService::GetData(const std::string& context, const std::string& sql,
                                const std::vector<Variant>& params) {
    ServerSession& session = *session_;
    return session.PipeRead(context, {sql}, [&](const ContextOperator&) {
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
            // An order's customer lines are written only as its rule book lets this caller.
            if (!auth.CustomerOrdersWritten().empty()) {
                PipeAuthorizer::Pause quiet(auth);
                const BoxOfficeOperator& known = session.KnownOperator(op);
                for (const std::string& code : auth.CustomerOrdersWritten())
                    AskOrderRules(session.Db(), OrderRoad::CustomerEdit, {known, session.ConnectionId()}, code);
            }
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
        // Within the delay after failures, on whichever connection, the password
        // is not even tried. A short delay is waited out, looking again now and
        // then: tills of one operator logging in at one moment are heard once
        // the first of them got in, which forgets the count.
        const auto giveUp = std::chrono::steady_clock::now() + kLoginWaitLimit;
        for (double wait; (wait = CountLoginTry(db, userCode)) > 0;) {
            if (wait > kLoginWaitSeconds || std::chrono::steady_clock::now() + kLoginLookAgain > giveUp)
                return std::nullopt;
            lock.unlock();
            std::this_thread::sleep_for(kLoginLookAgain);
            lock.lock();
        }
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
        if (!usable || !match) return std::nullopt;  // counted already
        std::optional<OperatorInfo> info = ReadOperatorInfo(db, userCode);
        if (info) ForgetLoginFailures(db, userCode);
        if (info) session.LoggedIn(*info);
        return info;
    } catch (const SqliteError& e) {
        throw ServerError(e.what());
    }
}

}  // namespace qor::platform
