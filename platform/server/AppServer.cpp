#include "AppServer.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "Digest.h"
#include "OrderStore.h"
#include "Clock.h"
#include "Password.h"
#include "ServerText.h"
#include "TextSizeGuards.h"

namespace qor::platform {

namespace {

constexpr const char* kOperatorCheckSql =
    "SELECT 1 FROM QOR_USER u JOIN QOR_GROUP g ON g.NodeCode = u.NodeCode AND g.GroupCode = u.GroupCode "
    "WHERE u.UserCode = ? AND u.NodeCode = ? AND u.ISVALID = 'Y' AND g.ISVALID = 'Y'";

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

std::string Text(const SqliteStatement& stmt, int col) { return std::string(stmt.ColumnText(col)); }

}  // namespace

struct AppServer::GroupRow {
    std::string name;
    std::string type;
    std::string owner;
    bool valid = false;
};

std::shared_ptr<AppServer> AppServer::Open(const std::string& path, std::span<const SqlScript> migrations) {
    return std::make_shared<AppServer>(OpenServerDatabase(path, OpenMode::Existing, migrations));
}

AppServer::AppServer(SqliteDatabase db) : db_(std::move(db)), connectionId_(RandomDigits(16)), auth_(db_) {
    db_.Check(sqlite3_create_function_v2(db_.Handle(), "QOR_ORDERS_WHERE", 2, SQLITE_UTF8, this,
                                         &AppServer::OrdersWhere, nullptr, nullptr, nullptr));
    // json_each, which the searches read QOR_ORDERS_WHERE's answer with, sets
    // itself up on first use by writing the schema table: done here, before
    // any pipe statement, whose guards would refuse that write.
    db_.Exec("SELECT value FROM json_each('[]')");
    InstallTextSizeGuards(db_);
}

namespace {

// What QOR_ORDERS_WHERE compares, each through its own index.
struct SearchedColumn {
    const char* name;
    const char* sql;
};
constexpr SearchedColumn kSearchedColumns[] = {
    {"ORDERPASSWORD", "SELECT ORDERCODE FROM QOR_ORDER_SHOW WHERE NODECODE = ? AND ORDERPASSWORD = ?"},
    {"CNAME", "SELECT ORDERCODE FROM QOR_ORDER_CLIENT_SHOW WHERE NODECODE = ? AND CNAME = ?"},
    {"TEL", "SELECT ORDERCODE FROM QOR_ORDER_CLIENT_SHOW WHERE NODECODE = ? AND TEL = ?"},
    {"CELLPHONE", "SELECT ORDERCODE FROM QOR_ORDER_CLIENT_SHOW WHERE NODECODE = ? AND CELLPHONE = ?"},
    {"IDENTCODE", "SELECT ORDERCODE FROM QOR_ORDER_CLIENT_SHOW WHERE NODECODE = ? AND IDENTCODE = ?"},
};

}  // namespace

void AppServer::OrdersWhere(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto& self = *static_cast<AppServer*>(sqlite3_user_data(ctx));
    const auto text = [](sqlite3_value* v) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return std::string(t ? t : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
    };
    const std::string column = text(argv[0]);
    const SearchedColumn* searched = nullptr;
    for (const SearchedColumn& c : kSearchedColumns)
        if (column == c.name) searched = &c;
    if (!searched || self.pipeNode_.empty()) {
        sqlite3_result_error(ctx, "QOR_ORDERS_WHERE compares ORDERPASSWORD, CNAME, TEL, CELLPHONE or IDENTCODE", -1);
        return;
    }
    const std::string value = sqlite3_value_type(argv[1]) == SQLITE_NULL ? std::string() : text(argv[1]);
    // One value per column and pipe statement, as a search asks: no statement tries many.
    const auto [it, first] = self.searched_.try_emplace(column, value, std::string());
    if (!first && it->second.first != value) {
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
            while (!value.empty() && stmt.Step()) {
                if (json.size() > 1) json += ',';
                json += '"';
                for (char c : stmt.ColumnText(0)) {
                    if (c == '"' || c == '\\') json += '\\';
                    json += c;
                }
                json += '"';
            }
        } catch (const SqliteError& e) {
            sqlite3_result_error(ctx, e.what(), -1);
            return;
        }
        it->second.second = json + "]";
    }
    const std::string& json = it->second.second;
    sqlite3_result_text(ctx, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
}

AppServer::PipeCall::PipeCall(AppServer& server, const std::string& nodeCode) : server_(server) {
    server_.pipeNode_ = nodeCode;
    server_.searched_.clear();
}

AppServer::PipeCall::~PipeCall() {
    server_.pipeNode_.clear();
    server_.searched_.clear();
}

AppServer::~AppServer() {
    {
        std::lock_guard lock(timerMutex_);
        timerStop_ = true;
    }
    timerWake_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
}

void AppServer::StartHoldSweepTimer(std::chrono::milliseconds every) {
    if (sweeper_.joinable()) return;
    sweeper_ = std::thread([this, every] {
        std::unique_lock lock(timerMutex_);
        while (!timerWake_.wait_for(lock, every, [this] { return timerStop_; })) {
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

void AppServer::CheckOperator(const ContextOperator& op) {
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

ContextOperator AppServer::OperatorOf(const std::string& context) {
    // Callers send the same context text call after call; read it once.
    if (context != lastContext_ || lastContext_.empty()) {
        lastOperator_ = ReadContextOperator(context);
        lastContext_ = context;
    }
    return lastOperator_;
}

DataPacket AppServer::ReadAs(const std::string& context,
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

// How many virtual-machine steps pass between two looks at the clock.
constexpr int kProgressSteps = 10000;

int AppServer::PastDeadline(void* self) {
    return std::chrono::steady_clock::now() > static_cast<AppServer*>(self)->deadline_ ? 1 : 0;
}

template <class F>
auto AppServer::WithinTimeLimit(F&& body, std::chrono::milliseconds limit) {
    deadline_ = std::chrono::steady_clock::now() + limit;
    sqlite3_progress_handler(db_.Handle(), kProgressSteps, &AppServer::PastDeadline, this);
    struct Disarm {
        sqlite3* db;
        ~Disarm() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
    } disarm{db_.Handle()};
    try {
        return body();
    } catch (const SqliteError& e) {
        if (e.Code() != SQLITE_INTERRUPT) throw;
        throw ServerError("the statement was stopped at the time limit of " + std::to_string(limit.count()) +
                          " ms");
    }
}

void AppServer::SetPipeLimits(const PipeLimits& limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
    // A write holds the lock every other terminal waits for: it must end well within their wait.
    limits_.writeStatementTime =
        std::min({limits_.writeStatementTime, limits_.statementTime, std::chrono::milliseconds(kBusyTimeoutMs / 4)});
}

DataPacket AppServer::GetData(const std::string& context, const std::string& sql, const std::vector<Variant>& params) {
    return ReadAs(context, [&](const ContextOperator& op) {
        PipeCall call(*this, op.nodeCode);
        PipeAuthorizer::Scope scope(auth_, PipeKind::Read);
        SqliteStatement stmt = auth_.Prepare(PipeKind::Read, sql, params);
        return WithinTimeLimit([&] { return ReadPacket(stmt, limits_.resultBytes); }, limits_.statementTime);
    });
}

namespace {

// The master's column for a detail parameter named ":NAME", "@NAME" or "$NAME"; -1 if none.
int MasterField(const DataPacket& master, const char* parameter) {
    if (!parameter || !*parameter || parameter[0] == '?') return -1;
    return master.FieldIndex(parameter + 1);
}

std::size_t PacketBytes(const DataPacket& packet) {
    std::size_t bytes = 0;
    for (const PacketRow& row : packet.rows) {
        bytes += sizeof(PacketRow) + row.values.size() * sizeof(Variant);
        for (const Variant& value : row.values)
            if (value.IsString()) bytes += value.GetString().size();
    }
    return bytes;
}

}  // namespace

DataPacket AppServer::GetMasterDetailData(const std::string& context, const std::string& masterSql,
                                          const std::vector<Variant>& masterParams, const std::string& detailSql,
                                          const std::string& detailName) {
    DataPacket whole;
    ReadMasterDetail(context, masterSql, masterParams, detailSql, detailName, SIZE_MAX,
                     [&whole](DataPacket& packet) { whole = std::move(packet); });
    return whole;
}

void AppServer::GetMasterDetailBatches(const std::string& context, const std::string& masterSql,
                                       const std::vector<Variant>& masterParams, const std::string& detailSql,
                                       const std::string& detailName, std::size_t batchRows,
                                       const std::function<void(DataPacket&)>& take) {
    ReadMasterDetail(context, masterSql, masterParams, detailSql, detailName, std::max<std::size_t>(batchRows, 1),
                     take);
}

void AppServer::ReadMasterDetail(const std::string& context, const std::string& masterSql,
                                 const std::vector<Variant>& masterParams, const std::string& detailSql,
                                 const std::string& detailName, std::size_t batchRows,
                                 const std::function<void(DataPacket&)>& take) {
    if (detailName.empty()) throw ServerError("the detail dataset has no name");
    ReadAs(context, [&](const ContextOperator& op) {
        PipeCall call(*this, op.nodeCode);
        PipeAuthorizer::Scope scope(auth_, PipeKind::Read);
        SqliteStatement master = auth_.Prepare(PipeKind::Read, masterSql, masterParams);
        SqliteStatement detail = auth_.PrepareUnbound(PipeKind::Read, detailSql);
        for (int p = 1; p <= detail.ParameterCount(); ++p) {
            const char* name = sqlite3_bind_parameter_name(detail.Handle(), p);
            if (!name || name[0] == '?')
                throw ServerError("a detail statement names its parameters after the master's columns");
        }
        PacketReader masterReader(master), detailReader(detail);
        WithinTimeLimit([&] {
            FieldDef nested{detailName, FieldType::DataSet, 0, false, {}};
            bool shaped = false;
            // Each packet is held to the size limit on its own: a listing
            // handed over in parts never stands in memory whole.
            std::size_t listed = 0;
            for (bool more = true; more;) {
                deadline_ = std::chrono::steady_clock::now() + limits_.statementTime;
                DataPacket packet = masterReader.Read(limits_.resultBytes, 1, batchRows);
                more = packet.rows.size() == batchRows;
                listed += packet.rows.size();
                if (listed > limits_.listingRows)
                    throw ServerError("the listing passes the limit of " + std::to_string(limits_.listingRows) +
                                      " rows");
                if (packet.FieldIndex(detailName) >= 0)
                    throw ServerError("the master statement has a column named " + detailName);
                std::size_t bytes = PacketBytes(packet);
                // The master column of each detail parameter, found once per part.
                std::vector<std::size_t> sources;
                for (int p = 1; !packet.rows.empty() && p <= detail.ParameterCount(); ++p) {
                    const char* name = sqlite3_bind_parameter_name(detail.Handle(), p);
                    const int field = MasterField(packet, name);
                    if (field < 0) throw ServerError(std::string("the master statement has no column for ") + name);
                    sources.push_back(std::size_t(field));
                }
                for (PacketRow& row : packet.rows) {
                    detail.Reset();
                    for (std::size_t p = 0; p < sources.size(); ++p)
                        detail.Bind(int(p) + 1, row.values[sources[p]]);
                    auto rows = std::make_shared<DataPacket>(
                        detailReader.Read(limits_.resultBytes - std::min(bytes, limits_.resultBytes)));
                    bytes += PacketBytes(*rows);
                    if (bytes > limits_.resultBytes)
                        throw ServerError("the result passes the size limit of " +
                                          std::to_string(limits_.resultBytes) + " bytes");
                    if (!shaped) {
                        nested.children = rows->fields;
                        shaped = true;
                    } else if (!detailReader.AllDeclared()) {
                        rows->fields = nested.children;  // an expression column keeps the first part's type
                    }
                    row.values.emplace_back(std::move(rows));
                }
                if (!shaped) {
                    // No master row: the detail's fields still come from its statement.
                    detail.Reset();
                    nested.children = detailReader.Read(limits_.resultBytes).fields;
                    shaped = true;
                }
                packet.fields.push_back(nested);
                take(packet);
            }
        }, limits_.statementTime);
        return DataPacket{};
    });
}

void AppServer::AwaitPipeWriteTurn() {
    std::chrono::steady_clock::time_point resume;
    {
        std::lock_guard lock(mutex_);
        resume = pipeWriteResume_;
    }
    // Outside the lock: the connection's other calls go on meanwhile.
    std::this_thread::sleep_until(resume);
}

int AppServer::ExecSQL(const std::string& context, const std::string& sql, const std::vector<Variant>& params) {
    // A writer that held the write lock for a while lets go of it for as long
    // again, so that the other terminals, which poll for it, get their turn
    // even when one program sends long writes back to back.
    AwaitPipeWriteTurn();
    std::lock_guard lock(mutex_);
    const ContextOperator op = OperatorOf(context);
    struct HeldFor {
        AppServer& server;
        std::optional<std::chrono::steady_clock::time_point> since;
        ~HeldFor() {
            if (!since) return;
            const auto now = std::chrono::steady_clock::now();
            server.pipeWriteResume_ = now + (now - *since);
        }
    } held{*this, std::nullopt};  // ended after the transaction below
    std::optional<SqliteTransaction> tx;
    try {
        tx.emplace(db_);
        held.since = std::chrono::steady_clock::now();
    } catch (const SqliteError& e) {
        lastExecError_ = e.what();  // the write lock stayed taken past the time-out
        return 0;
    }
    PipeCall call(*this, op.nodeCode);
    SqliteStatement stmt;
    try {
        CheckOperator(op);
        PipeAuthorizer::Scope scope(auth_, PipeKind::Write);
        stmt = auth_.Prepare(PipeKind::Write, sql, params);
    } catch (const SqliteError& e) {
        throw ServerError(e.what());
    }
    try {
        {
            // Kept on while the statement runs: a re-preparation after a schema
            // change is judged again, and every row it changes is looked at.
            PipeAuthorizer::Scope scope(auth_, PipeKind::Write);
            if (auth_.WritesOperators()) knownValid_ = false;
            PipeAuthorizer::RowWatch watch(auth_, op.nodeCode, op.userCode);
            WithinTimeLimit([&] { stmt.Run(); }, limits_.writeStatementTime);
            stmt = SqliteStatement();
            watch.Check();  // a refusal rolls the transaction back
        }
        stmt = SqliteStatement();
        tx->Commit();
        lastExecError_.clear();
        return 1;
    } catch (const SqliteError& e) {
        lastExecError_ = e.what();
        return 0;
    }
}

std::string AppServer::LastExecError() const {
    std::lock_guard lock(mutex_);
    return lastExecError_;
}

AppServer::LoginTry AppServer::LoginAllowed(const std::string& userCode) {
    SqliteStatement& stmt = db_.Cached("SELECT RETRYAT FROM QOR_LOGIN_FAILURE WHERE USERCODE = ?");
    StatementReset reset{stmt};
    stmt.Bind(1, userCode.substr(0, kLoginCodeKept));
    if (!stmt.Step()) return LoginTry::Fresh;
    return qor::Now().days < stmt.ColumnDouble(0) ? LoginTry::Delayed : LoginTry::AfterFailures;
}

void AppServer::RecordLogin(const std::string& userCode, bool succeeded, LoginTry before) {
    const std::string key = userCode.substr(0, kLoginCodeKept);
    // A login with no failures to clear writes nothing, so it takes no write lock.
    if (succeeded && before == LoginTry::Fresh) return;
    SqliteTransaction tx(db_);
    if (succeeded) {
        RunWrite(db_, "DELETE FROM QOR_LOGIN_FAILURE WHERE USERCODE = ?", {key});
        tx.Commit();
        return;
    }
    const DateTime now = qor::Now();
    // Codes nobody tries any more are forgotten, so that guessed codes cannot fill the table.
    if (before == LoginTry::Fresh)
        RunWrite(db_,
                 "DELETE FROM QOR_LOGIN_FAILURE WHERE RETRYAT <= ?1 "
                 "AND (SELECT count(*) FROM QOR_LOGIN_FAILURE) >= ?2",
                 {now.days, static_cast<std::int64_t>(kLoginFailuresKept)});
    // Counted in the one write transaction: failures of other connections meanwhile add up.
    const int failures = static_cast<int>(
        QueryWhole(db_, "SELECT coalesce((SELECT FAILURES FROM QOR_LOGIN_FAILURE WHERE USERCODE = ?), 0) + 1", {key}));
    std::int64_t delay = 0;
    if (failures >= kFreeLoginFailures) {
        const int doublings = std::min(failures - kFreeLoginFailures, 16);
        delay = std::min<std::int64_t>(std::int64_t{1} << doublings, kMaxLoginDelaySeconds);
    }
    RunWrite(db_,
             "INSERT INTO QOR_LOGIN_FAILURE (USERCODE, FAILURES, RETRYAT) VALUES (?1, ?2, ?3) "
             "ON CONFLICT (USERCODE) DO UPDATE SET FAILURES = excluded.FAILURES, RETRYAT = excluded.RETRYAT",
             {key, failures, qor::IncSecond(now, delay).days});
    tx.Commit();
}

std::optional<OperatorInfo> AppServer::Login(const std::string& userCode, const std::string& password) {
    std::unique_lock lock(mutex_);
    try {
        // Within the delay after failures, on whichever connection, the password is not even tried.
        const LoginTry before = LoginAllowed(userCode);
        if (before == LoginTry::Delayed) return std::nullopt;
        bool usable = false;
        std::string hash;
        {
            SqliteStatement& stmt = db_.Cached(
                "SELECT u.ISVALID, g.ISVALID, u.PASSWORDHASH FROM QOR_USER u "
                "LEFT JOIN QOR_GROUP g ON g.NodeCode = u.NodeCode AND g.GroupCode = u.GroupCode WHERE u.UserCode = ?");
            stmt.Bind(1, userCode);
            usable = stmt.Step() && stmt.ColumnText(0) == "Y" && stmt.ColumnText(1) == "Y" && !stmt.ColumnIsNull(2);
            if (usable) hash = Text(stmt, 2);
            stmt.Reset();
        }
        // The slow comparison runs without the lock, so other calls go on meanwhile.
        lock.unlock();
        const bool match = VerifyPassword(password, usable ? hash : DummyHash());
        lock.lock();
        if (!usable || !match) {
            RecordLogin(userCode, false, before);
            return std::nullopt;
        }
        std::optional<OperatorInfo> info = BuildOperator(userCode);
        RecordLogin(userCode, info.has_value(), before);
        if (info) loggedIn_.insert({info->nodeCode, info->userCode});
        return info;
    } catch (const SqliteError& e) {
        throw ServerError(e.what());
    }
}

std::optional<OperatorInfo> AppServer::BuildOperator(const std::string& userCode) {
    auto user = db_.Prepare(
        "SELECT u.NodeCode, u.GroupCode, u.CName, u.UserLevel, u.UserId FROM QOR_USER u WHERE u.UserCode = ?");
    user.Bind(1, userCode);
    if (!user.Step()) return std::nullopt;
    OperatorInfo info;
    info.nodeCode = Text(user, 0);
    info.groupCode = Text(user, 1);
    info.userName = Text(user, 2);
    info.userLevel = Text(user, 3);
    info.userId = static_cast<int>(user.ColumnInt(4));
    info.userCode = userCode;
    auto node = db_.Prepare("SELECT DOMAINCODE FROM QOR_NODE WHERE NodeCode = ?");
    node.Bind(1, info.nodeCode);
    if (node.Step()) info.domainCode = Text(node, 0);

    std::map<std::string, GroupRow> groups;
    auto rows = db_.Prepare("SELECT GroupCode, CName, GroupType, OwnerCode, ISVALID FROM QOR_GROUP WHERE NodeCode = ?");
    rows.Bind(1, info.nodeCode);
    while (rows.Step()) groups[Text(rows, 0)] = {Text(rows, 1), Text(rows, 2), Text(rows, 3), rows.ColumnText(4) == "Y"};

    // The chain of owners from the operator's group up to the group that owns itself.
    auto chain = [&groups](const std::string& start) {
        std::vector<std::string> codes;
        for (std::string code = start; groups.count(code) && codes.size() < groups.size();) {
            codes.push_back(code);
            const std::string& owner = groups[code].owner;
            if (owner == code) break;
            code = owner;
        }
        return codes;
    };
    auto isCentre = [&groups](const std::string& code) {
        const std::string& type = groups[code].type;
        return type == "C" || type == "A";
    };

    const std::vector<std::string> mine = chain(info.groupCode);
    if (!mine.empty()) {
        info.groupName = groups[info.groupCode].name;
        info.ownerCode = mine.back();
    }
    for (const std::string& code : mine) {
        if (isCentre(code)) {
            info.subOwnerCode = code;
            break;
        }
    }
    // The sub-owner first, then every valid ticket centre below it.
    if (!info.subOwnerCode.empty()) {
        info.subOwnerCodes.push_back(info.subOwnerCode);
        for (const auto& [code, group] : groups) {
            if (code == info.subOwnerCode || group.type != "C" || !group.valid) continue;
            const auto up = chain(code);
            if (std::find(up.begin(), up.end(), info.subOwnerCode) != up.end()) info.subOwnerCodes.push_back(code);
        }
    }
    return info;
}

void AppServer::SetPassword(const std::string& userCode, const std::string& password) {
    CheckNewPassword(password);
    const std::string hash = HashPassword(password);
    std::lock_guard lock(mutex_);
    try {
        SqliteTransaction tx(db_);
        auto stmt = db_.Prepare("UPDATE QOR_USER SET PASSWORDHASH = ? WHERE UserCode = ?");
        stmt.Bind(1, hash);
        stmt.Bind(2, userCode);
        stmt.Run();
        if (db_.Changes() != 1) throw ServerError("no operator with the code '" + userCode + "'");
        stmt = SqliteStatement();
        tx.Commit();
    } catch (const SqliteError& e) {
        throw ServerError(e.what());
    }
}

std::vector<OperatorEntry> AppServer::Operators() {
    std::lock_guard lock(mutex_);
    std::vector<OperatorEntry> list;
    try {
        auto stmt = db_.Prepare(
            "SELECT u.UserCode, u.CName, u.UserLevel, u.GroupCode, g.CName, u.UserId, u.ISVALID, "
            "u.PASSWORDHASH IS NOT NULL FROM QOR_USER u "
            "LEFT JOIN QOR_GROUP g ON g.NodeCode = u.NodeCode AND g.GroupCode = u.GroupCode ORDER BY u.UserId");
        while (stmt.Step()) {
            list.push_back({Text(stmt, 0), Text(stmt, 1), Text(stmt, 2), Text(stmt, 3), Text(stmt, 4),
                            static_cast<int>(stmt.ColumnInt(5)), stmt.ColumnText(6) == "Y", stmt.ColumnInt(7) != 0});
        }
    } catch (const SqliteError& e) {
        throw ServerError(e.what());
    }
    return list;
}

HoldSweep AppServer::SweepStaleHolds() {
    std::lock_guard lock(mutex_);
    HoldSweep total;
    try {
        SqliteTransaction tx(db_);
        std::vector<std::string> nodes;
        {
            auto stmt = db_.Prepare("SELECT NodeCode FROM QOR_NODE ORDER BY NodeCode");
            while (stmt.Step()) nodes.push_back(Text(stmt, 0));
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

// --- demo database -------------------------------------------------------------

namespace {

// Six random digits; draws that would favour the low numbers are thrown away.
std::string RandomPin() {
    constexpr std::uint32_t kLimit = 4294000000u;  // a multiple of 10^6
    std::uint32_t v = kLimit;
    while (v >= kLimit)
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1)
            throw ServerError("no random bytes for a card PIN");
    const std::string digits = std::to_string(v % 1000000u);
    return std::string(6 - digits.size(), '0') + digits;
}

// Written under a temporary name made for the owner only, then renamed over
// any older file: no moment where the secrets can be read by others.
void WriteSecretsFile(const std::string& file, const std::string& text) {
    const std::string temp = file + ".new-" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw ServerError(file + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            throw ServerError(file + ": " + std::strerror(error));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || ::rename(temp.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw ServerError(file + ": " + std::strerror(error));
    }
}

std::string SecretsText(const std::string& database, const DemoSecrets& secrets, const std::string* password) {
    std::string text = "# Secrets of the demo database " + database + ", for its owner only.\n";
    if (password) text += "\nPassword of every demo operator: " + *password + "\n";
    text += "\nMember card PINs (asked by the card dialog of a member-card sale):\n";
    for (const DemoCardPin& c : secrets.cardPins) text += c.cardNo + "  " + c.pin + "  " + c.memberName + "\n";
    return text;
}

}  // namespace

std::string DemoSecretsFile(const std::string& databasePath) {
    const std::filesystem::path db(databasePath);
    return (db.parent_path() / (db.stem().string() + "-demo-secrets.txt")).string();
}

DemoSecrets CreateDemoDatabase(const std::string& path, const std::string& password, std::span<const SqlScript> demo,
                               bool passwordInSecrets) {
    CheckNewPassword(password);
    DemoSecrets secrets;
    secrets.file = DemoSecretsFile(path);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) throw ServerError(path + " exists already; it is not overwritten");

    const std::string temp = path + ".new-" + std::to_string(::getpid());
    auto removeTemp = [&temp] {
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(temp + suffix, ignored);
    };
    removeTemp();
    // The file holds the operators' hashes: made for its owner only before
    // SQLite writes a byte, whatever the umask; SQLite gives its WAL and
    // shared-memory files the database file's mode.
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw ServerError(temp + ": " + std::strerror(errno));
    ::fchmod(fd, 0600);
    ::close(fd);
    try {
        SqliteDatabase db = OpenServerDatabase(temp, OpenMode::Create);
        SqliteTransaction tx(db);
        for (const SqlScript& script : demo) {
            try {
                db.Exec(std::string(script.sql));
            } catch (const SqliteError& e) {
                throw ServerError("demo data " + std::string(script.name) + " failed: " + e.what());
            }
        }
        std::vector<std::string> users;
        {
            auto stmt = db.Prepare("SELECT UserCode FROM QOR_USER ORDER BY UserId");
            while (stmt.Step()) users.push_back(Text(stmt, 0));
        }
        auto update = db.Prepare("UPDATE QOR_USER SET PASSWORDHASH = ? WHERE UserCode = ?");
        for (const std::string& user : users) {
            update.Reset();
            update.Bind(1, HashPassword(password));  // a salt of its own for each operator
            update.Bind(2, user);
            update.Run();
        }
        update = SqliteStatement();
        // Each card a PIN of its own, stored as the card dialog hands it over.
        {
            auto stmt = db.Prepare(
                "SELECT MEMBER_CARD_NO, FULL_NAME FROM QOR_MEMBER WHERE coalesce(MEMBER_CARD_NO, '') <> '' "
                "ORDER BY MEMBER_CARD_NO");
            while (stmt.Step()) secrets.cardPins.push_back({Text(stmt, 0), Text(stmt, 1), ""});
        }
        auto pinUpdate = db.Prepare("UPDATE QOR_MEMBER SET pay_password = ? WHERE MEMBER_CARD_NO = ?");
        for (DemoCardPin& card : secrets.cardPins) {
            card.pin = RandomPin();
            pinUpdate.Reset();
            pinUpdate.Bind(1, Md5Hex(card.pin));
            pinUpdate.Bind(2, card.cardNo);
            pinUpdate.Run();
        }
        pinUpdate = SqliteStatement();
        tx.Commit();
    } catch (const SqliteError& e) {
        removeTemp();
        throw ServerError(path + ": " + e.what());
    } catch (...) {
        removeTemp();
        throw;
    }
    // link() refuses an existing name, so a file made meanwhile is not replaced.
    if (::link(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        removeTemp();
        throw ServerError(path + ": " + (error == EEXIST ? "exists already; it is not overwritten" : std::strerror(error)));
    }
    removeTemp();
    WriteSecretsFile(secrets.file, SecretsText(path, secrets, passwordInSecrets ? &password : nullptr));
    return secrets;
}

}  // namespace qor::platform
