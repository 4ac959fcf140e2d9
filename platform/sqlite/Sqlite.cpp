/*
 * Wraps the SQLite C interface: a statement owns one prepared handle and finalizes it when
 * destroyed or overwritten, a database owns the connection and keeps persistent statements cached
 * by their SQL text, and a transaction begins on construction and rolls back in its destructor
 * unless committed. Every failure becomes a SqliteError carrying the primary result code. Cached
 * statements come back reset and cleared, so each use starts fresh. The cache is emptied before
 * the connection closes, because statements must be finalized first.
 */
#include "Sqlite.h"

#include <sqlite3.h>

#include "ServerDateText.h"

namespace qor::platform {

// --- statement -------------------------------------------------------------

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    // Without the self check, the statement would be finalized and then its dead pointer kept.
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::Check(int rc) const {
    // ROW and DONE are outcomes of stepping, not errors.
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    sqlite3* db = sqlite3_db_handle(stmt_);
    // Extended codes are switched on at open, so masking gives the primary one: 517, a busy
    // snapshot, becomes 5, plain busy.
    throw SqliteError(rc & 0xff, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

int SqliteStatement::ParameterCount() const { return sqlite3_bind_parameter_count(stmt_); }

void SqliteStatement::Bind(int index, const Variant& value) {
    int rc = SQLITE_OK;
    switch (value.Kind()) {
    case VariantKind::Null:
        rc = sqlite3_bind_null(stmt_, index);
        break;
    case VariantKind::Bool:
        rc = sqlite3_bind_int(stmt_, index, value.GetBool() ? 1 : 0);
        break;
    case VariantKind::Int:
        rc = sqlite3_bind_int64(stmt_, index, value.GetInt());
        break;
    case VariantKind::Float:
        rc = sqlite3_bind_double(stmt_, index, value.GetFloat());
        break;
    case VariantKind::String: {
        const std::string& s = value.GetString();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go right after.
        rc = sqlite3_bind_text64(stmt_, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case VariantKind::DateTime: {
        // The text is a local about to vanish, which is why it is copied like any string.
        const std::string text = DateTimeToServerText(value.GetDateTime());
        rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    // A data packet has no SQL value, so it fails before binding anything.
    case VariantKind::DataSet:
        throw SqliteError(SQLITE_MISMATCH, "a data packet cannot be bound to parameter " + std::to_string(index));
    }
    Check(rc);
}

void SqliteStatement::BindAll(const std::vector<Variant>& values) {
    const int expected = ParameterCount();
    // An exact count is demanded, since parameters left unbound would silently read as NULL.
    if (expected != static_cast<int>(values.size()))
        throw SqliteError(SQLITE_RANGE, "the statement takes " + std::to_string(expected) + " parameter(s), " +
                                            std::to_string(values.size()) + " given");
    // SQLite numbers parameters from 1.
    for (int i = 0; i < expected; ++i) Bind(i + 1, values[static_cast<std::size_t>(i)]);
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Check(rc);
    return false;
}

// Steps through and discards every row, for statements run only for their effect.
void SqliteStatement::Run() {
    while (Step()) {
    }
}

void SqliteStatement::Reset() {
    // Reset alone keeps the old bindings; clearing them makes every parameter NULL until bound
    // again.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(stmt_); }

std::string SqliteStatement::ColumnName(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? name : std::string();
}

std::string SqliteStatement::ColumnDeclType(int column) const {
    const char* type = sqlite3_column_decltype(stmt_, column);
    return type ? type : std::string();
}

int SqliteStatement::ColumnStorage(int column) const { return sqlite3_column_type(stmt_, column); }

int SqliteStatement::ColumnStorageAndText(int column, std::string_view& text) const {
    // One look at the cell: the separate calls each enter the statement again.
    sqlite3_value* value = sqlite3_column_value(stmt_, column);
    const int storage = sqlite3_value_type(value);
    if (storage == SQLITE_TEXT) {
        const auto* chars = reinterpret_cast<const char*>(sqlite3_value_text(value));
        // The view points into SQLite's memory and holds only until the next step or reset; for
        // storage other than text it is left as it was.
        text = chars ? std::string_view(chars, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string_view();
    }
    return storage;
}

bool SqliteStatement::ColumnIsNull(int column) const { return ColumnStorage(column) == SQLITE_NULL; }

std::int64_t SqliteStatement::ColumnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

double SqliteStatement::ColumnDouble(int column) const { return sqlite3_column_double(stmt_, column); }

std::string_view SqliteStatement::ColumnText(int column) const {
    // Same lifetime as above: the view dies at the next step, reset or conversion of this cell.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!text) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

std::string_view SqliteStatement::ColumnBlob(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    if (!data) return {};
    return {data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

// --- database --------------------------------------------------------------

SqliteDatabase::SqliteDatabase(const std::string& path, int flags) {
    // A failed open may still hand back a handle holding the message, so the message is read
    // before the handle is closed.
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(rc & 0xff, "cannot open " + path + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
    if (this != &other) {
        Release();
        db_ = other.db_;
        // The keeper moves along and is nulled in the source, so the emptied source never hands a
        // connection over.
        cache_ = std::move(other.cache_);
        beforeCommit_ = std::move(other.beforeCommit_);
        keeper_ = std::move(other.keeper_);
        other.db_ = nullptr;
        other.keeper_ = nullptr;
    }
    return *this;
}

SqliteDatabase::~SqliteDatabase() { Release(); }

void SqliteDatabase::Release() {
    // The keeper is taken out before being called, so the object it receives carries none and
    // cannot hand itself over again; Close then finds no connection.
    if (db_ && keeper_) {
        auto keeper = std::move(keeper_);
        keeper_ = nullptr;
        keeper(std::move(*this));  // leaves this object without a connection
    }
    Close();
}

void SqliteDatabase::Close() {
    cache_.clear();  // finalized before the connection goes
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

SqliteStatement& SqliteDatabase::Cached(const std::string& sql) {
    auto it = cache_.find(sql);
    // Each distinct SQL text is prepared once, as persistent, and reused afterwards.
    if (it == cache_.end()) it = cache_.emplace(sql, Prepare(sql, nullptr, true)).first;
    it->second.Reset();
    return it->second;
}

void SqliteDatabase::Check(int rc) const {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    throw SqliteError(rc & 0xff, sqlite3_errmsg(db_));
}

void SqliteDatabase::Exec(const std::string& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw SqliteError(rc & 0xff, message);
    }
}

SqliteStatement SqliteDatabase::Prepare(std::string_view sql, std::string_view* tail, bool persistent) {
    sqlite3_stmt* stmt = nullptr;
    const char* rest = nullptr;
    // Only the first statement in the text is prepared; rest points just past it.
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &rest);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        Check(rc);
    }
    // The tail is the unprepared rest of the text, measured up to its end, so a caller can prepare
    // statement after statement.
    if (tail) *tail = rest ? std::string_view(rest, static_cast<std::size_t>(sql.data() + sql.size() - rest))
                           : std::string_view();
    return SqliteStatement(stmt);
}

std::int64_t SqliteDatabase::LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

int SqliteDatabase::Changes() const { return sqlite3_changes(db_); }

std::string SqliteDatabase::ErrorMessage() const { return sqlite3_errmsg(db_); }

std::int64_t SqlitePagesWritten(const SqliteDatabase& db) {
    int current = 0, highest = 0;
    // Reads the connection's count of pages written out of the cache; the high-water mark is
    // ignored.
    sqlite3_db_status(db.Handle(), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 0);
    return current;
}

// --- transaction -----------------------------------------------------------

SqliteTransaction::SqliteTransaction(SqliteDatabase& db, Mode mode) : db_(db) {
    // IMMEDIATE takes the write lock at BEGIN instead of at the first write.
    db_.Cached(mode == Mode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN").Run();
    open_ = true;
}

SqliteTransaction::~SqliteTransaction() {
    // A failed statement may already have ended the transaction.
    if (open_ && !sqlite3_get_autocommit(db_.Handle()))
        sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit() {
    // Should the hook or COMMIT throw, open_ stays true and the destructor rolls back.
    db_.BeforeCommit();
    db_.Cached("COMMIT").Run();
    open_ = false;
}

void SqliteTransaction::Rollback() {
    // Cleared first, so that a failing ROLLBACK is not tried again by the destructor.
    open_ = false;
    if (!sqlite3_get_autocommit(db_.Handle())) db_.Exec("ROLLBACK");
}

}  // namespace qor::platform
