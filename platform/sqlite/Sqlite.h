#pragma once
// A thin RAII layer over the SQLite C API: one connection, prepared
// statements with Variant binding, and transactions that roll back unless
// committed.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Variant.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qor::platform {

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    // The primary SQLite result code (SQLITE_BUSY, SQLITE_CONSTRAINT, ...).
    int Code() const { return code_; }

private:
    int code_;
};

class SqliteStatement {
public:
    SqliteStatement() = default;
    explicit SqliteStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    SqliteStatement(SqliteStatement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* Handle() const { return stmt_; }

    int ParameterCount() const;
    // 1-based as in SQLite. A DateTime goes in as the text "yyyy-mm-dd hh:nn:ss",
    // a Bool as 1 or 0; a nested packet cannot be bound.
    void Bind(int index, const Variant& value);
    // Binds values to ?1..?n; the count must match the statement's placeholders.
    void BindAll(const std::vector<Variant>& values);

    // True while a row is there; false when done. Throws SqliteError on failure.
    bool Step();
    // Steps to the end; for statements without rows.
    void Run();
    void Reset();

    int ColumnCount() const;
    std::string ColumnName(int column) const;
    // The declared type of a table column, empty for an expression.
    std::string ColumnDeclType(int column) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int ColumnStorage(int column) const;
    // The storage class, and for a text cell its text (valid until the next step).
    int ColumnStorageAndText(int column, std::string_view& text) const;
    bool ColumnIsNull(int column) const;
    std::int64_t ColumnInt(int column) const;
    double ColumnDouble(int column) const;
    std::string_view ColumnText(int column) const;
    std::string_view ColumnBlob(int column) const;

private:
    void Check(int rc) const;

    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteDatabase {
public:
    SqliteDatabase() = default;
    // Opens with SQLITE_OPEN_* flags; the caller's own lock guards the handle.
    SqliteDatabase(const std::string& path, int flags);
    SqliteDatabase(SqliteDatabase&& other) noexcept
        : db_(other.db_),
          cache_(std::move(other.cache_)),
          beforeCommit_(std::move(other.beforeCommit_)),
          keeper_(std::move(other.keeper_)) {
        other.db_ = nullptr;
        other.keeper_ = nullptr;
    }
    SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    explicit operator bool() const { return db_ != nullptr; }
    sqlite3* Handle() const { return db_; }

    // Runs a script of any number of statements (schema and demo files).
    void Exec(const std::string& sql);
    // Prepares the first statement of `sql`; `tail` receives what follows it.
    // `persistent`: the statement is kept and used again (SQLite then keeps
    // it out of its short-lived memory).
    SqliteStatement Prepare(std::string_view sql, std::string_view* tail = nullptr, bool persistent = false);
    // The server's own fixed statements, prepared once and kept (reset, bindings cleared).
    SqliteStatement& Cached(const std::string& sql);

    std::int64_t LastInsertRowId() const;
    int Changes() const;
    std::string ErrorMessage() const;

    // Throws SqliteError with the connection's message when rc is not OK/ROW/DONE.
    void Check(int rc) const;

    // Runs in every SqliteTransaction's commit just before COMMIT, so that
    // what it writes is kept with the transaction or not at all.
    void SetBeforeCommit(std::function<void()> hook) { beforeCommit_ = std::move(hook); }
    void BeforeCommit() {
        if (beforeCommit_) beforeCommit_();
    }

    // When this object goes (or is assigned over), the open connection is
    // handed to `keeper` in place of being closed: how a pool gets its
    // connections back. The keeper must not throw.
    void SetKeeper(std::function<void(SqliteDatabase&&)> keeper) { keeper_ = std::move(keeper); }

private:
    void Release();
    void Close();

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, SqliteStatement> cache_;
    std::function<void()> beforeCommit_;
    std::function<void(SqliteDatabase&&)> keeper_;
};

// Pages the connection has written to the file (its journal) since it was opened.
std::int64_t SqlitePagesWritten(const SqliteDatabase& db);

// Resets a kept statement however its use ends, so that no read stays open.
struct StatementReset {
    SqliteStatement& stmt;
    ~StatementReset() { stmt.Reset(); }
};

// BEGIN IMMEDIATE (or DEFERRED) now; ROLLBACK on scope exit unless committed.
class SqliteTransaction {
public:
    enum class Mode { Deferred, Immediate };
    explicit SqliteTransaction(SqliteDatabase& db, Mode mode = Mode::Immediate);
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    ~SqliteTransaction();

    void Commit();
    void Rollback();

private:
    SqliteDatabase& db_;
    bool open_ = false;
};

}  // namespace qor::platform
