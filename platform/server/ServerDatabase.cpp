#include "ServerDatabase.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "ColumnGuards.h"
#include "PipeProxy.h"
#include "ServerConnection.h"

namespace qor::platform {

namespace {

int QueryInt(SqliteDatabase& db, const char* sql) {
    auto stmt = db.Prepare(sql);
    return stmt.Step() ? static_cast<int>(stmt.ColumnInt(0)) : 0;
}

std::string QueryText(SqliteDatabase& db, const char* sql) {
    auto stmt = db.Prepare(sql);
    return stmt.Step() ? std::string(stmt.ColumnText(0)) : std::string();
}

// SQLite's own busy wait sleeps up to 100 ms between looks at the lock, so a
// terminal that waits loses the lock again and again to those that come back
// at once, and may run out of its wait on a busy desk. Looking every few
// milliseconds gives it its turn in the gaps between their transactions.
int WaitForTheLock(void*, int count) {
    thread_local std::chrono::steady_clock::time_point since;
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) since = now;
    if (now - since >= std::chrono::milliseconds(kBusyTimeoutMs)) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(count < 20 ? 500 : 2000));
    return 1;
}

void Migrate(SqliteDatabase& db, std::span<const SqlScript> migrations, const std::string& path, int version) {
    for (const SqlScript& script : migrations) {
        // An up-to-date file takes no write lock, so opening never waits behind another terminal's write.
        if (script.number <= version) continue;
        try {
            SqliteTransaction tx(db);
            // Another process may have migrated while this one waited for the lock.
            if (SchemaVersion(db) >= script.number) continue;
            db.Exec(std::string(script.sql));
            db.Exec("PRAGMA user_version = " + std::to_string(script.number));
            tx.Commit();
        } catch (const SqliteError& e) {
            throw ServerError(path + ": schema migration " + std::string(script.name) + " failed: " + e.what());
        }
    }
}

}  // namespace

int SchemaVersion(SqliteDatabase& db) { return QueryInt(db, "PRAGMA user_version"); }

namespace {

void CheckFileThere(const std::string& path, OpenMode mode) {
    std::error_code ec;
    if (mode == OpenMode::Existing && !std::filesystem::exists(path, ec))
        throw ServerError("database file " + path + " does not exist");
    // SQLite would take an empty file for a new database and give it a schema
    // without operators; a truncated or half-copied file is refused instead.
    if (mode == OpenMode::Existing && std::filesystem::is_regular_file(path, ec) &&
        std::filesystem::file_size(path, ec) == 0 && !ec)
        throw ServerError("database file " + path + " is empty (0 bytes): it is no database; restore it or remove it");
}

// The file's schema version, once it is known to be this program's and not newer.
int CheckedVersion(SqliteDatabase& db, const std::string& path, std::span<const SqlScript> migrations) {
    // Everything up to the version check only reads, so a refused file keeps its bytes.
    int version = 0;
    int objects = 0;
    try {
        version = SchemaVersion(db);
        objects = QueryInt(db, "SELECT count(*) FROM sqlite_schema");
    } catch (const SqliteError& e) {
        if (e.Code() == SQLITE_NOTADB)
            throw ServerError(path + " is not a database file");
        throw ServerError(path + ": " + e.what());
    }
    const int known = static_cast<int>(migrations.size());
    for (int i = 0; i < known; ++i)
        if (migrations[static_cast<std::size_t>(i)].number != i + 1)
            throw ServerError("schema migrations must be numbered 1, 2, 3, ... in order");
    if (version > known)
        throw ServerError(path + " has schema version " + std::to_string(version) +
                          ", newer than this program knows (" + std::to_string(known) + ")");
    if (version == 0 && objects > 0)
        throw ServerError(path + " is a database of another program (it has tables but no schema version)");
    return version;
}

void BringUpToDate(SqliteDatabase& db, const std::string& path, std::span<const SqlScript> migrations, int version) {
    Migrate(db, migrations, path, version);
    try {
        EnsureColumnGuards(db);
    } catch (const SqliteError& e) {
        throw ServerError(path + ": the column guards could not be built: " + e.what());
    }
}

}  // namespace

SqliteDatabase OpenServerDatabase(const std::string& path, OpenMode mode, std::span<const SqlScript> migrations) {
    CheckFileThere(path, mode);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::Create) flags |= SQLITE_OPEN_CREATE;
    SqliteDatabase db;
    try {
        db = SqliteDatabase(path, flags);
    } catch (const SqliteError& e) {
        throw ServerError(e.what());
    }
    sqlite3_busy_handler(db.Handle(), &WaitForTheLock, nullptr);
    RegisterServerFunctions(db);
    const int version = CheckedVersion(db, path, migrations);
    try {
        if (QueryText(db, "PRAGMA journal_mode = WAL") != "wal")
            throw ServerError(path + ": the database cannot use write-ahead logging");
        db.Exec("PRAGMA synchronous = NORMAL");
        db.Exec("PRAGMA foreign_keys = ON");
        // Pages are read where they lie in the file, not copied in by a system call each.
        db.Exec("PRAGMA mmap_size = 268435456");
    } catch (const SqliteError& e) {
        throw ServerError(path + ": " + e.what());
    }
    BringUpToDate(db, path, migrations, version);
    return db;
}

// --- idle connections --------------------------------------------------------

namespace {

// Which file a path names: a file put in its place is another file.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
    bool operator==(const FileId&) const = default;
};

FileId IdOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, true};
}

// Whether a connection a session is done with holds nothing of it that the
// next session would meet.
bool LeftClean(SqliteDatabase& db) {
    sqlite3* handle = db.Handle();
    if (!sqlite3_get_autocommit(handle)) return false;
    for (sqlite3_stmt* stmt = sqlite3_next_stmt(handle, nullptr); stmt; stmt = sqlite3_next_stmt(handle, stmt))
        if (sqlite3_stmt_busy(stmt)) return false;
    if (sqlite3_db_name(handle, 2)) return false;  // an attached database
    try {
        auto temp = db.Prepare("SELECT 1 FROM temp.sqlite_schema");
        return !temp.Step();
    } catch (const SqliteError&) {
        return false;
    }
}

}  // namespace

struct IdleConnections::State {
    std::string path;
    std::size_t most = 0;
    std::span<const SqlScript> migrations;
    std::mutex mutex;  // guards what follows
    FileId file;
    std::vector<SqliteDatabase> idle;
};

IdleConnections::IdleConnections(std::string path, std::size_t most, std::span<const SqlScript> migrations)
    : state_(std::make_shared<State>()) {
    state_->path = std::move(path);
    state_->most = most;
    state_->migrations = migrations;
}

IdleConnections::~IdleConnections() = default;

std::size_t IdleConnections::Idle() const {
    std::lock_guard lock(state_->mutex);
    return state_->idle.size();
}

SqliteDatabase IdleConnections::Take() {
    State& state = *state_;
    const FileId now = IdOf(state.path);
    SqliteDatabase db;
    std::vector<SqliteDatabase> stale;  // closed once the lock is let go
    {
        std::lock_guard lock(state.mutex);
        if (!(now == state.file)) {
            stale.swap(state.idle);
            state.file = now;
        } else if (!state.idle.empty()) {
            db = std::move(state.idle.back());
            state.idle.pop_back();
        }
    }
    if (db) {
        // Checked as a new connection would be: another process may have
        // migrated the file, or changed its schema, since.
        CheckFileThere(state.path, OpenMode::Existing);
        BringUpToDate(db, state.path, state.migrations, CheckedVersion(db, state.path, state.migrations));
    } else {
        db = OpenServerDatabase(state.path, OpenMode::Existing, state.migrations);
    }
    db.SetKeeper([weak = std::weak_ptr<State>(state_)](SqliteDatabase&& done) noexcept {
        try {
            SqliteDatabase kept(std::move(done));
            const auto home = weak.lock();
            if (!home || !LeftClean(kept)) return;
            kept.SetBeforeCommit(nullptr);
            sqlite3_progress_handler(kept.Handle(), 0, nullptr, nullptr);
            sqlite3_set_authorizer(kept.Handle(), nullptr, nullptr);
            RegisterServerFunctions(kept);  // the session's own functions go with it
            sqlite3_db_release_memory(kept.Handle());
            std::lock_guard lock(home->mutex);
            if (home->idle.size() < home->most) home->idle.push_back(std::move(kept));
        } catch (...) {
            // closed as any connection is
        }
    });
    return db;
}

}  // namespace qor::platform
