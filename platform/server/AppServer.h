#pragma once
// The embedded application server: one SQLite database behind the process's
// server connection. One session (ServerSession) holds the connection, and
// each interface is served over it by a service of its own; AppServer puts
// the six together as the one object the embedded opening installs and the
// tests call, and adds only the administration. Every call reads the
// operator from its context text and refuses an unknown or disabled one; the
// session's lock serialises the connection, so calls from several threads
// are safe, and SQLite's own locking (with a busy time-out) lets several
// processes share the file.

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "DemoDatabase.h"
#include "EmbeddedSql.h"
#include "HoldSweep.h"
#include "MemberAccountService.h"
#include "OrderHandlerService.h"
#include "PipeProxyService.h"
#include "PipeService.h"
#include "ProductService.h"
#include "ServerDatabase.h"
#include "ServerSession.h"
#include "SqlPipe.h"
#include "Sqlite.h"
#include "TicketOfficeService.h"

namespace qor::platform {

// An operator as the administration lists it; never with a password or hash.
struct OperatorEntry {
    std::string userCode;
    std::string userName;
    std::string userLevel;
    std::string groupCode;
    std::string groupName;
    int userId = 0;
    bool valid = false;
    bool hasPassword = false;
};

// One search by a value its operator may see only masked, as the server logged it.
struct MaskedSearchEntry {
    std::string searchTime, nodeCode, userCode, fieldName;
    std::int64_t rowsFound = 0;
};

class AppServer : public PipeService,
                  public PipeProxyService,
                  public TicketOfficeService,
                  public OrderHandlerService,
                  public ProductService,
                  public MemberAccountService {
public:
    // Opens an existing database file and brings its schema up to date.
    static std::shared_ptr<AppServer> Open(const std::string& path,
                                           std::span<const SqlScript> migrations = SchemaScripts());
    // A session's server over one of the process's connections to its file.
    static std::shared_ptr<AppServer> Open(IdleConnections& connections);
    explicit AppServer(SqliteDatabase db);
    AppServer(const AppServer&) = delete;
    AppServer& operator=(const AppServer&) = delete;

    // Administration (no context: the caller holds the database file).
    // Stores a new hash for the user; ServerError when there is no such user.
    void SetPassword(const std::string& userCode, const std::string& password);
    std::vector<OperatorEntry> Operators();
    // The log of searches by masked values, oldest first; of one operator when
    // `userCode` is given. Another connection's latest search is there once
    // that connection searched again or ended.
    std::vector<MaskedSearchEntry> MaskedSearches(const std::string& userCode = {});
    // Sweeps the stale holds of every node in one transaction (HoldSweep.h).
    HoldSweep SweepStaleHolds();
    // From now on SweepStaleHolds runs every `every` on a thread of its own
    // as well, until the server goes: a quiet desk gets the seats of a till
    // that died back without anybody making an order.
    void StartHoldSweepTimer(std::chrono::milliseconds every);

    // How many searches by masked values an operator makes at once, and the
    // seconds between them after that (ServerSession.h has the defaults).
    void SetMaskedSearchPace(int atOnce, int stepSeconds);
    // The time and size limits of every later pipe statement.
    void SetPipeLimits(const PipeLimits& limits);
    // Writes with every operation's transaction on this connection, just before its commit.
    void SetBeforeCommit(std::function<void(SqliteDatabase&)> hook);

    // Why the latest ExecSQL answered 0; empty after one that ran.
    std::string LastExecError() const;

    // Pages of the file the server's connection has written so far.
    std::int64_t PagesWritten() const;

private:
    explicit AppServer(const std::shared_ptr<ServerSession>& session);

    std::shared_ptr<ServerSession> session_;
};

}  // namespace qor::platform
