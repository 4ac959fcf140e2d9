/*
 * Opens the embedded server over one SQLite connection wrapped in a shared ServerSession, which
 * all six services receive. The administration methods take the session's lock, prepare their
 * statement, and turn any SqliteError into a ServerError. The remaining members hand straight
 * through to the session.
 */
#include "AppServer.h"

#include "OrderStore.h"
#include "Password.h"

namespace qor::platform {

std::shared_ptr<AppServer> AppServer::Open(const std::string& path, std::span<const SqlScript> migrations) {
    return std::make_shared<AppServer>(OpenServerDatabase(path, OpenMode::Existing, migrations));
}

std::shared_ptr<AppServer> AppServer::Open(IdleConnections& connections) {
    return std::make_shared<AppServer>(connections.Take());
}

// The database is moved into a single session, and the private constructor then gives that same
// session to every base service and keeps its own reference.
AppServer::AppServer(SqliteDatabase db) : AppServer(std::make_shared<ServerSession>(std::move(db))) {}

AppServer::AppServer(const std::shared_ptr<ServerSession>& session)
    : PipeService(session),
      PipeProxyService(session),
      TicketOfficeService(session),
      OrderHandlerService(session),
      ProductService(session),
      MemberAccountService(session),
      session_(session) {}

void AppServer::SetPassword(const std::string& userCode, const std::string& password) {
    // The password is checked and hashed before the lock is taken, so the hashing never holds up
    // other calls on the connection.
    CheckNewPassword(password);
    const std::string hash = HashPassword(password);
    const auto lock = session_->Lock();
    SqliteDatabase& db = session_->Db();
    try {
        SqliteTransaction tx(db);
        auto stmt = db.Prepare("UPDATE QOR_USER SET PASSWORDHASH = ? WHERE UserCode = ?");
        stmt.Bind(1, hash);
        stmt.Bind(2, userCode);
        stmt.Run();
        // Exactly one row must change. If the code matches nobody, the throw leaves the
        // transaction uncommitted.
        if (db.Changes() != 1) throw ServerError("no operator with the code '" + userCode + "'");
        // The update statement is replaced by an empty one so that it no longer sits open on the
        // connection when the transaction commits.
        stmt = SqliteStatement();
        tx.Commit();
    } catch (const SqliteError& e) {
        throw ServerError(e.what());
    }
}

std::vector<OperatorEntry> AppServer::Operators() {
    const auto lock = session_->Lock();
    SqliteDatabase& db = session_->Db();
    std::vector<OperatorEntry> list;
    try {
        auto stmt = db.Prepare(
            "SELECT u.UserCode, u.CName, u.UserLevel, u.GroupCode, g.CName, u.UserId, u.ISVALID, "
            "u.PASSWORDHASH IS NOT NULL FROM QOR_USER u "
            "LEFT JOIN QOR_GROUP g ON g.NodeCode = u.NodeCode AND g.GroupCode = u.GroupCode ORDER BY u.UserId");
        while (stmt.Step()) {
            list.push_back({ColumnString(stmt, 0), ColumnString(stmt, 1), ColumnString(stmt, 2), ColumnString(stmt, 3),
                            ColumnString(stmt, 4), static_cast<int>(stmt.ColumnInt(5)), stmt.ColumnText(6) == "Y",
                            stmt.ColumnInt(7) != 0});
        }
    } catch (const SqliteError& e) {
        throw ServerError(e.what());
    }
    return list;
}

std::vector<MaskedSearchEntry> AppServer::MaskedSearches(const std::string& userCode) {
    const auto lock = session_->Lock();
    std::vector<MaskedSearchEntry> list;
    try {
        auto stmt = session_->Db().Prepare(
            "SELECT SEARCHTIME, NODECODE, USERCODE, FIELDNAME, ROWSFOUND FROM QOR_MASKED_SEARCH_LOG "
            "WHERE ?1 = '' OR USERCODE = ?1 ORDER BY PKID");
        stmt.Bind(1, userCode);
        while (stmt.Step())
            list.push_back({ColumnString(stmt, 0), ColumnString(stmt, 1), ColumnString(stmt, 2), ColumnString(stmt, 3),
                            stmt.ColumnInt(4)});
    } catch (const SqliteError& e) {
        throw ServerError(e.what());
    }
    return list;
}

HoldSweep AppServer::SweepStaleHolds() { return session_->SweepStaleHolds(); }

void AppServer::StartHoldSweepTimer(std::chrono::milliseconds every) { session_->StartHoldSweepTimer(every); }

void AppServer::SetPipeLimits(const PipeLimits& limits) { session_->SetPipeLimits(limits); }

void AppServer::SetBeforeCommit(std::function<void(SqliteDatabase&)> hook) {
    SqliteDatabase& db = session_->Db();
    // The hook is wrapped so that it receives the connection it runs on. A null hook clears any
    // earlier one.
    db.SetBeforeCommit(hook ? std::function<void()>([&db, hook = std::move(hook)] { hook(db); }) : nullptr);
}

void AppServer::SetMaskedSearchPace(int atOnce, int stepSeconds) { session_->SetMaskedSearchPace(atOnce, stepSeconds); }

std::string AppServer::LastExecError() const { return session_->LastExecError(); }

std::int64_t AppServer::PagesWritten() const {
    // The lock is needed even though this only reads, because the page count comes from the shared
    // connection.
    const auto lock = session_->Lock();
    return SqlitePagesWritten(session_->Db());
}

}  // namespace qor::platform
