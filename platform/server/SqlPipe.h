#pragma once
// The guards and the result form of the SQL pipe: exactly one statement of
// the allowed kind, checked by the statement's tail and by an authorizer that
// admits only that kind's actions; results as data packets.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DataPacket.h"
#include "Sqlite.h"

struct sqlite3;

namespace qor::platform {

enum class PipeKind {
    Read,   // one SELECT (WITH ... SELECT, VALUES)
    Write,  // one INSERT, UPDATE or DELETE
};

// What one pipe statement may cost: it is stopped once it has run for
// `statementTime`, and a result packet may hold about `resultBytes`. A write
// holds the database's write lock, which other terminals wait for only so
// long (kBusyTimeoutMs): it is stopped at `writeStatementTime`, well below.
// A listing handed over in parts holds each part to `statementTime` and
// `resultBytes`, and the whole to `listingRows` master rows, so that a long
// but legitimate search on a busy machine is not cut by its total time.
struct PipeLimits {
    std::chrono::milliseconds statementTime{10000};
    std::size_t resultBytes = std::size_t{64} << 20;
    std::chrono::milliseconds writeStatementTime{1000};
    std::size_t listingRows = 1000000;
};

// The tables that decide whether an operator is known and valid.
inline constexpr std::string_view kOperatorTables[] = {"QOR_USER", "QOR_GROUP", "QOR_NODE"};

// Columns the pipe reads as NULL wherever they are named: no screen reads
// them through it. The operators' password hashes; the members' payment
// passwords (checked by the settlement on the server) and their personal data
// (the member search answers it, for the operator's ticket centre); the
// orders' pick-up password (searches compare it on the server, QOR_ORDERS_WHERE).
// A secret a screen does read by design: the loyalty service's key PASSWORDKEY
// of QOR_SOAPSERVER_ADDRESS (the member-service settings).
struct SecretColumn {
    std::string_view table, column;
};
inline constexpr SecretColumn kSecretColumns[] = {
    {"QOR_USER", "PASSWORDHASH"},     {"QOR_MEMBER", "pay_password"},  {"QOR_MEMBER", "FULL_NAME"},
    {"QOR_MEMBER", "Certificate_Type"}, {"QOR_MEMBER", "id_no"},       {"QOR_MEMBER", "tel_no"},
    {"QOR_MEMBER", "mobile_no"},      {"QOR_MEMBER", "contact_address"}, {"QOR_MEMBER", "register_email"},
    {"QOR_ORDER_SHOW", "ORDERPASSWORD"},
    {"QOR_MASKED_SEARCH_LOG", "USERCODE"}, {"QOR_MASKED_SEARCH_PACE", "USERCODE"},  // the administrator's
    {"QOR_REMOTE_ANSWER", "SESSIONKEY"}, {"QOR_REMOTE_ANSWER", "REPLY"},            // the tills' own answers
};

// Customers' columns that screens read masked for web sales: through the pipe
// only by way of kMaskedCustomerView, which masks them; named anywhere else
// they read as NULL. Searches compare them on the server (QOR_ORDERS_WHERE).
inline constexpr SecretColumn kMaskedColumns[] = {{"QOR_ORDER_CLIENT_SHOW", "CNAME"},
                                                  {"QOR_ORDER_CLIENT_SHOW", "TEL"},
                                                  {"QOR_ORDER_CLIENT_SHOW", "CELLPHONE"},
                                                  {"QOR_ORDER_CLIENT_SHOW", "IDENTCODE"}};
inline constexpr std::string_view kMaskedCustomerView = "QOR_ORDER_CLIENT_MASKED";
// The schema's triggers that hold a written value to its column's type and
// size: they read the value only to judge it, so secrets and masked columns stay
// readable to them (a pipe statement cannot create a trigger).
inline constexpr std::string_view kColumnGuardPrefix = "qor_column_guard_";

// How a row written through the pipe is known to be of the operator's node.
enum class NodeOfRow {
    NodeColumn,  // its NODECODE column
    Order,       // its ORDERCODE names an order of the node
    Product,     // its PRODUCTCODE names a performance of the node that the operator may link (kSubsidyLinkRight)
};

// One table the screens write through ExecSQL, and what they write there.
// Everything else (operators, groups, privileges, ceilings, seat and order
// status, payments, member balances) changes only through the server's
// operations.
struct PipeWriteRule {
    std::string_view table;
    std::vector<std::string_view> insertColumns;  // empty: no INSERT; other columns keep their defaults
    std::vector<std::string_view> updateColumns;  // empty: no UPDATE
    bool deletes = false;
    NodeOfRow node = NodeOfRow::NodeColumn;
    std::string_view writtenBy;  // the screens that need it
    // Its rows are an order's customer lines: the order's rule book has the
    // last word on who may write them (OrderRoad::CustomerEdit).
    bool customerOfOrder = false;
};
const std::vector<PipeWriteRule>& PipeWriteRules();

// The fields a statement's rows come in (see ReadPacket), worked out from its
// columns: the same for every run of one prepared statement.
struct PacketLayout {
    std::vector<FieldDef> fields;
    std::vector<bool> declared;  // the column is a table's; else an expression, typed by its values
    bool allDeclared = true;
};
PacketLayout LayoutOf(SqliteStatement& stmt);

// The authorizer of a server connection. Installed once; it judges only while
// a pipe statement is prepared or run, and lets the server's own statements pass.
class PipeAuthorizer {
public:
    explicit PipeAuthorizer(SqliteDatabase& db);
    PipeAuthorizer(const PipeAuthorizer&) = delete;
    PipeAuthorizer& operator=(const PipeAuthorizer&) = delete;
    ~PipeAuthorizer();

    // Judges statements of `kind` for the life of the scope.
    class Scope {
    public:
        Scope(PipeAuthorizer& auth, PipeKind kind);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

    private:
        PipeAuthorizer& auth_;
    };

    // Lets the server's own statements (BEGIN, COMMIT) pass within a Scope.
    class Pause {
    public:
        explicit Pause(PipeAuthorizer& auth);
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
        ~Pause();

    private:
        PipeAuthorizer& auth_;
        bool was_;
    };

    // A statement the guards passed, lent from the connection's cache: it
    // goes back there, reset and its bindings cleared, when the handle goes.
    class Statement {
    public:
        Statement(PipeAuthorizer& auth, PipeKind kind, std::string sql, SqliteStatement stmt, bool writesOperators,
                  std::int64_t schema);
        Statement(Statement&& other) noexcept;
        Statement& operator=(Statement&&) = delete;
        Statement(const Statement&) = delete;
        ~Statement();
        SqliteStatement& operator*() { return stmt_; }
        SqliteStatement* operator->() { return &stmt_; }
        // The fields of its rows, worked out once for as long as the connection keeps it.
        const std::shared_ptr<const PacketLayout>& Layout();

    private:
        friend class PipeAuthorizer;
        PipeAuthorizer* auth_;
        PipeKind kind_;
        std::string sql_;
        SqliteStatement stmt_;
        bool writesOperators_;
        std::int64_t schema_;
        std::shared_ptr<const PacketLayout> layout_;
    };

    // Prepares the one statement of `sql` under the guards and binds `params`.
    // Refused with ServerError, nothing run: a second statement, a statement
    // of another kind, an action outside the kind, a placeholder count that
    // does not match the values. A text prepared before on the connection is
    // taken from the cache: it passed the same guards, and its preparation
    // stays judged (every column read, every write, the schema's guards are
    // in its program); the cache is dropped when the schema changes.
    Statement Prepare(PipeKind kind, const std::string& sql, const std::vector<Variant>& params);
    // The same guards; the caller binds (a detail statement binds its named
    // parameters anew for every master row).
    Statement PrepareUnbound(PipeKind kind, const std::string& sql);
    // Statements the connection keeps at most, the least used let go first.
    static constexpr std::size_t kKeptStatements = 64;
    std::size_t KeptStatements() const { return kept_.size(); }

    // The statement last prepared writes (itself or through a trigger) one of
    // the tables that say who is a valid operator.
    bool WritesOperators() const { return writesOperators_; }
    // The orders whose customer lines the last watched write changed.
    const std::vector<std::string>& CustomerOrdersWritten() const { return customerOrders_; }

    // Watches every row a write statement changes while the scope lives:
    // its columns against the table's rule, its node against `nodeCode`, the
    // performance it names against what `userCode` may change there.
    class RowWatch {
    public:
        RowWatch(PipeAuthorizer& auth, std::string nodeCode, std::string userCode);
        RowWatch(const RowWatch&) = delete;
        RowWatch& operator=(const RowWatch&) = delete;
        ~RowWatch();
        // ServerError naming the first row outside the rules; the caller rolls back.
        void Check();

    private:
        PipeAuthorizer& auth_;
    };

private:
    static int Callback(void* self, int action, const char* a, const char* b, const char* database,
                        const char* trigger);
    // `source`: the trigger or view the action comes from, null for the statement itself.
    int Judge(int action, const char* a, const char* b, const char* source);
    static void RowChanged(void* self, sqlite3* db, int op, const char* database, const char* table,
                           long long oldKey, long long newKey);
    struct TableColumns;
    const TableColumns& ColumnsOf(const PipeWriteRule& rule);

    // Prepared statements by kind and text, the latest used first.
    struct Kept {
        PipeKind kind;
        std::string sql;
        SqliteStatement stmt;
        bool writesOperators;
        std::shared_ptr<const PacketLayout> layout;
    };
    void GiveBack(Statement& statement);
    std::int64_t SchemaVersion();

    SqliteDatabase& db_;
    std::list<Kept> kept_;
    std::int64_t keptSchema_ = -1;  // the schema version the kept statements were prepared on
    bool active_ = false;
    PipeKind kind_ = PipeKind::Read;
    std::string denied_;     // what the last refused preparation asked for
    bool sawSelect_ = false;  // the statement itself (not a trigger) selects
    bool sawWrite_ = false;   // ... inserts, updates or deletes
    bool writesOperators_ = false;
    // While a RowWatch lives.
    bool watching_ = false;
    std::string watchNode_;
    std::string watchUser_;
    std::string violation_;                  // the first row outside the rules
    std::vector<std::string> ordersNamed_;   // ORDERCODE / PRODUCTCODE values of rows to check
    std::vector<std::string> productsNamed_;
    std::vector<std::string> customerOrders_;
    std::vector<std::pair<std::string, std::shared_ptr<TableColumns>>> columns_;
};

// True when `tail` holds only blanks and SQL comments.
bool OnlyBlanksAndComments(std::string_view tail);

// The field a column becomes from its declared type; `declared` false for an
// expression (no declared type), whose type comes from its values.
struct ColumnField {
    FieldDef field;
    bool declared = false;
};
ColumnField FieldFromDeclType(const std::string& name, const std::string& declType);

// Steps the statement to its end and gives its rows as a packet: fields with
// the statement's column names (duplicates get "_1", "_2", ...), values of
// the field types. A value that does not fit its declared type is an error,
// and so is a result of more than about `maxBytes`.
// `spareCells`: room kept in each row for values the caller adds after the columns.
// `maxRows`: stops after that many rows, the statement left where it stands,
// so that the next call goes on with the rows after them.
DataPacket ReadPacket(SqliteStatement& stmt, std::size_t maxBytes = SIZE_MAX, std::size_t spareCells = 0,
                      std::size_t maxRows = SIZE_MAX);

// ReadPacket for a statement read again and again (a detail statement run
// once per master row): the fields are worked out once, not on every read.
class PacketReader {
public:
    explicit PacketReader(SqliteStatement& stmt);
    // `layout`: the statement's own, worked out before (PacketLayout).
    PacketReader(SqliteStatement& stmt, std::shared_ptr<const PacketLayout> layout);
    explicit PacketReader(PipeAuthorizer::Statement& stmt) : PacketReader(*stmt, stmt.Layout()) {}
    DataPacket Read(std::size_t maxBytes = SIZE_MAX, std::size_t spareCells = 0, std::size_t maxRows = SIZE_MAX);
    // Every column is a table's: each read has the same fields.
    bool AllDeclared() const { return layout_->allDeclared; }

private:
    SqliteStatement& stmt_;
    std::shared_ptr<const PacketLayout> layout_;
};

}  // namespace qor::platform
