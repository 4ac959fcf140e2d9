/*
 * Checks and runs the statements a client sends through the pipe: GetData takes one SELECT and
 * ExecSQL one INSERT, UPDATE or DELETE. PipeAuthorizer stays installed on the connection; while a
 * Scope is active, SQLite asks it about each action as a statement is prepared. It turns reads of
 * secret or masked columns into NULL and lets a write touch only what PipeWriteRules names.
 * Prepared statements are lent from a small cache keyed by kind and text and handed back when
 * destroyed. During a write, a RowWatch sees each changed row through the pre-update hook, and its
 * Check must follow the step. PacketReader then turns the rows of a read into a DataPacket typed
 * by the columns' declared types.
 */
#include "SqlPipe.h"

// The row checks of the pipe's writes need the pre-update hook, which the
// system's SQLite is built with; the server refuses to write without it.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <cmath>
#include <unordered_set>

#include "ServerConnection.h"
#include "ServerText.h"

namespace qor::platform {

namespace {

// The six ASCII blanks that isspace knows in the C locale; used to trim values and to scan the
// text after a statement.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// ASCII only: bytes of multibyte UTF-8 text pass unchanged, so comparisons built on this fold case
// only for ASCII letters.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperText(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Upper(c);
    return out;
}

// Compares without regard to ASCII case, so "qor_xv_price" matches "QOR_XV_PRICE".
bool SameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// SQLite passes no table or column for some actions; such a call never matches a listed column.
template <std::size_t N>
bool Lists(const SecretColumn (&list)[N], const char* table, const char* column) {
    if (!table || !column) return false;
    for (const SecretColumn& secret : list)
        if (SameAscii(table, secret.table) && SameAscii(column, secret.column)) return true;
    return false;
}

// A table with no rule gets nullptr, and both the authorizer and the row hook treat that as not
// writable at all.
const PipeWriteRule* RuleOf(const char* table) {
    if (!table) return nullptr;
    for (const PipeWriteRule& rule : PipeWriteRules())
        if (SameAscii(table, rule.table)) return &rule;
    return nullptr;
}

// Whether a rule's column list names `column`, case aside; an empty list names nothing.
bool Names(const std::vector<std::string_view>& columns, std::string_view column) {
    for (std::string_view c : columns)
        if (SameAscii(c, column)) return true;
    return false;
}

// Names an authorizer action in refusals; the pre-update hook's INSERT, UPDATE and DELETE use the
// same codes, so RowChanged uses it too.
const char* ActionName(int action) {
    switch (action) {
    case SQLITE_INSERT: return "INSERT";
    case SQLITE_UPDATE: return "UPDATE";
    case SQLITE_DELETE: return "DELETE";
    case SQLITE_PRAGMA: return "PRAGMA";
    case SQLITE_ATTACH: return "ATTACH";
    case SQLITE_DETACH: return "DETACH";
    case SQLITE_TRANSACTION: return "transaction control";
    case SQLITE_SAVEPOINT: return "SAVEPOINT";
    case SQLITE_ALTER_TABLE: return "ALTER TABLE";
    case SQLITE_REINDEX: return "REINDEX";
    case SQLITE_ANALYZE: return "ANALYZE";
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE: return "CREATE";
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE: return "DROP";
    default: return "this kind of statement";
    }
}

// The start of every refusal, so the client learns which call it used and what that call takes.
const char* KindText(PipeKind kind) {
    return kind == PipeKind::Read ? "GetData takes one SELECT statement" : "ExecSQL takes one INSERT, UPDATE or DELETE statement";
}

// Every refusal is a ServerError worded for the call's kind; it never returns.
[[noreturn]] void Refuse(PipeKind kind, const std::string& why) {
    throw ServerError(std::string(KindText(kind)) + ": " + why);
}

}  // namespace

// --- what the screens write ---------------------------------------------------

// The subsidy link of a performance is changed, as product management offers
// it, by the operator who created the performance.
const char* const kSubsidyLinkRight =
    "SELECT 1 FROM QOR_PRODUCT WHERE NODECODE = ?1 AND PRODUCTCODE = ?2 AND trim(CREATEUSER) = trim(?3)";

// Built once and shared by the authorizer, which judges whole statements, and the row hook, which
// judges each row they change. An empty insert list refuses every INSERT and an empty update list
// every UPDATE; the subsidy tables are replaced by delete and insert rather than updated.
const std::vector<PipeWriteRule>& PipeWriteRules() {
    static const std::vector<PipeWriteRule> rules{
        {"QOR_ORDER_CLIENT_SHOW",
         {"NODECODE", "ORDERCODE", "PRODUCTCODE", "CNAME", "CADDRESS", "TEL", "CELLPHONE", "IDENTTYPEID", "IDENTCODE",
          "COMMENT"},
         {"CNAME", "CADDRESS", "TEL", "CELLPHONE", "IDENTTYPEID", "IDENTCODE", "COMMENT"},
         false,
         NodeOfRow::NodeColumn,
         "the sale dialog's customer form (顾客购票信息) inserts or updates the customer; order handling's customer "
         "edit updates it",
         true},
        {"QOR_ORDER_SHOW",
         {},
         {"INVOICEHEAD", "FETCHWAY", "CLIENTTYPE", "MEMBERID", "MEMBERCLASSID"},
         false,
         NodeOfRow::NodeColumn,
         "the customer form: invoice header, delivery way and the member; order handling's customer edit: invoice "
         "header and delivery way",
         true},
        {"qor_subsidy_booking",
         {"ORDERCODE", "SUBSIDYPRICE"},
         {},
         true,
         NodeOfRow::Order,
         "the booking module's government-subsidy report replaces the order's subsidy amount"},
        {"QOR_PRODUCT_XV",
         {"PRODUCTCODE", "SHOWID", "SHOWTIME", "SHOWPLACE", "SHOWNAME"},
         {},
         true,
         NodeOfRow::Product,
         "product management's government-subsidy link replaces a performance's show"},
        {"qor_xv_price",
         {"PRODUCTCODE", "SHOWPRICEID", "ORIGINALPRICE", "DISCOUNTPRICE", "SALEPRICE", "GETSCORE", "SALEDESC"},
         {},
         true,
         NodeOfRow::Product,
         "product management's government-subsidy link replaces the show's price items"},
    };
    return rules;
}

// --- authorizer --------------------------------------------------------------

PipeAuthorizer::PipeAuthorizer(SqliteDatabase& db) : db_(db) {
    // Stays installed for the object's whole life; outside a Scope, Judge lets every action pass,
    // so the server's own statements are not affected.
    sqlite3_set_authorizer(db_.Handle(), &PipeAuthorizer::Callback, this);
}

// Removed here so SQLite never calls into a destroyed object.
PipeAuthorizer::~PipeAuthorizer() { sqlite3_set_authorizer(db_.Handle(), nullptr, nullptr); }

// Judging starts here for statements prepared from now on, as the kind says; SQLite consults the
// authorizer while preparing, not while stepping.
PipeAuthorizer::Scope::Scope(PipeAuthorizer& auth, PipeKind kind) : auth_(auth) {
    auth_.active_ = true;
    auth_.kind_ = kind;
}

// Ends judging whatever it was before; Pause is the guard that puts the earlier state back.
PipeAuthorizer::Scope::~Scope() { auth_.active_ = false; }

// Lets the server run its own statements (schema version, table info, the checks of RowWatch)
// inside a Scope without being judged.
PipeAuthorizer::Pause::Pause(PipeAuthorizer& auth) : auth_(auth), was_(auth.active_) { auth_.active_ = false; }

PipeAuthorizer::Pause::~Pause() { auth_.active_ = was_; }

// The database name is not used; the last argument is the trigger or view the action comes from,
// null when it comes from the statement itself.
int PipeAuthorizer::Callback(void* self, int action, const char* a, const char* b, const char*,
                             const char* trigger) {
    return static_cast<PipeAuthorizer*>(self)->Judge(action, a, b, trigger);
}

// Answers SQLITE_OK, SQLITE_IGNORE (the column reads as NULL) or SQLITE_DENY (preparing fails with
// SQLITE_AUTH, and denied_ keeps the reason).
int PipeAuthorizer::Judge(int action, const char* a, const char* b, const char* source) {
    if (!active_) return SQLITE_OK;
    const bool inTrigger = source != nullptr;
    switch (action) {
    case SQLITE_SELECT:
        // Only a SELECT of the statement itself counts: a view or trigger that selects does not
        // make a read statement out of something else.
        if (!inTrigger) sawSelect_ = true;
        return SQLITE_OK;
    // Lets recursive common table expressions be used in a SELECT.
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        // Off in SQLite by default; refused here as well.
        if (b && (SameAscii(b, "load_extension") || SameAscii(b, "fts3_tokenizer"))) {
            denied_ = std::string(b) + "()";
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    case SQLITE_READ:
        // A secret reads as NULL wherever it is named, in either kind of call,
        // so it can be neither returned nor copied into another column; so
        // does a masked column, except in the view that masks it.
        if (source && std::string_view(source).starts_with(kColumnGuardPrefix)) return SQLITE_OK;
        if (Lists(kSecretColumns, a, b)) return SQLITE_IGNORE;
        // A masked column read through kMaskedCustomerView passes, and the view can mask it; the
        // same column named directly from its table reads as NULL.
        if (Lists(kMaskedColumns, a, b) && !(source && SameAscii(source, kMaskedCustomerView))) return SQLITE_IGNORE;
        return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
        // In a read call every write leaves the switch and is denied with its action's name.
        if (kind_ != PipeKind::Write) break;
        // Tables named with the sqlite_ prefix are never written, not even by a trigger, and this
        // is checked before any rule.
        if (a && std::string_view(a).size() >= 7 && SameAscii(std::string_view(a).substr(0, 7), "sqlite_")) {
            denied_ = std::string("writing ") + a;
            return SQLITE_DENY;
        }
        // The schema's own triggers write what they write; the statement itself only what a screen needs.
        if (!inTrigger) {
            const PipeWriteRule* rule = RuleOf(a);
            // SQLite asks once per column an UPDATE sets, so "UPDATE QOR_ORDER_SHOW SET FETCHWAY =
            // ..." passes while a second SET of NODECODE is denied as "UPDATE of
            // QOR_ORDER_SHOW.NODECODE". An INSERT only needs the rule to take inserts; which
            // columns it sets is checked row by row in RowChanged.
            const bool allowed = rule && (action == SQLITE_INSERT   ? !rule->insertColumns.empty()
                                          : action == SQLITE_DELETE ? rule->deletes
                                                                    : Names(rule->updateColumns, b ? b : ""));
            if (!allowed) {
                denied_ = std::string(ActionName(action)) + " of " + (a ? a : "?") +
                          (action == SQLITE_UPDATE && b ? std::string(".") + b : std::string());
                return SQLITE_DENY;
            }
        }
        // sawWrite_ marks a write by the statement itself; a trigger's write alone does not make
        // the text an ExecSQL statement.
        if (!inTrigger) sawWrite_ = true;
        // Triggers count here as well, so a statement that reaches an operator table through a
        // trigger is marked as writing operators.
        for (std::string_view table : kOperatorTables)
            if (a && SameAscii(a, table)) writesOperators_ = true;
        return SQLITE_OK;
    }
    default:
        break;
    }
    denied_ = ActionName(action);
    return SQLITE_DENY;
}

PipeAuthorizer::Statement::Statement(PipeAuthorizer& auth, PipeKind kind, std::string sql, SqliteStatement stmt,
                                     bool writesOperators, std::int64_t schema)
    : auth_(&auth), kind_(kind), sql_(std::move(sql)), stmt_(std::move(stmt)), writesOperators_(writesOperators),
      schema_(schema) {}

// The moved-from statement loses its authorizer, so only the new one hands the prepared statement
// back.
PipeAuthorizer::Statement::Statement(Statement&& other) noexcept
    : auth_(other.auth_), kind_(other.kind_), sql_(std::move(other.sql_)), stmt_(std::move(other.stmt_)),
      writesOperators_(other.writesOperators_), schema_(other.schema_), layout_(std::move(other.layout_)) {
    other.auth_ = nullptr;
}

// Worked out on first use and carried with the statement through the cache, so a kept statement
// does not read its columns again.
const std::shared_ptr<const PacketLayout>& PipeAuthorizer::Statement::Layout() {
    if (!layout_) layout_ = std::make_shared<const PacketLayout>(LayoutOf(stmt_));
    return layout_;
}

// A moved-from statement, or one whose handle went to the cache, gives nothing back.
PipeAuthorizer::Statement::~Statement() {
    if (auth_ && stmt_) auth_->GiveBack(*this);
}

std::int64_t PipeAuthorizer::SchemaVersion() {
    Pause quiet(*this);
    SqliteStatement& version = db_.Cached("PRAGMA schema_version");
    StatementReset reset{version};
    return version.Step() ? version.ColumnInt(0) : -1;
}

// Reset before it is kept, so the next borrower finds no open row and no bound value.
void PipeAuthorizer::GiveBack(Statement& statement) {
    // Nothing of one call stays for the next: no row open, no value bound.
    statement.stmt_.Reset();
    // A statement prepared on an older schema is not kept; it is dropped with the Statement.
    if (statement.schema_ != keptSchema_) return;  // prepared on a schema since changed
    // The latest one returned goes to the front; beyond kKeptStatements the oldest at the back is
    // dropped.
    kept_.push_front({statement.kind_, std::move(statement.sql_), std::move(statement.stmt_), statement.writesOperators_,
                      std::move(statement.layout_)});
    if (kept_.size() > kKeptStatements) kept_.pop_back();
}

// A binding failure (a bad count or value) is answered as a refusal of the call rather than as a
// database error.
PipeAuthorizer::Statement PipeAuthorizer::Prepare(PipeKind kind, const std::string& sql,
                                                  const std::vector<Variant>& params) {
    Statement stmt = PrepareUnbound(kind, sql);
    try {
        stmt->BindAll(params);
    } catch (const SqliteError& e) {
        Refuse(kind, e.what());
    }
    return stmt;
}

PipeAuthorizer::Statement PipeAuthorizer::PrepareUnbound(PipeKind kind, const std::string& sql) {
    const std::int64_t schema = SchemaVersion();
    // A changed schema empties the cache, so no statement prepared before the change is lent
    // again.
    if (schema != keptSchema_) {
        kept_.clear();
        keptSchema_ = schema;
    }
    // Matched on kind and exact text: the same SQL with other spacing is prepared anew.
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->kind != kind || it->sql != sql) continue;
        // Lent out while in use: a statement run inside another gets its own.
        Statement lent(*this, kind, std::move(it->sql), std::move(it->stmt), it->writesOperators, schema);
        lent.layout_ = std::move(it->layout);
        kept_.erase(it);
        // The authorizer does not run for a kept statement, so the flag it set when the statement
        // was prepared comes back from the cache.
        writesOperators_ = lent.writesOperators_;
        return lent;
    }
    // Reset before preparing because Judge sets these flags while db_.Prepare runs.
    denied_.clear();
    sawSelect_ = sawWrite_ = writesOperators_ = false;
    std::string_view tail;
    SqliteStatement stmt;
    try {
        stmt = db_.Prepare(sql, &tail, true);
    } catch (const SqliteError& e) {
        // SQLITE_AUTH means Judge denied an action, and denied_ names which; other prepare errors
        // go out as plain ServerErrors.
        if (e.Code() == SQLITE_AUTH) Refuse(kind, denied_.empty() ? e.what() : denied_ + " is not allowed");
        throw ServerError(e.what());
    }
    // A text of only blanks or comments prepares to no statement.
    if (!stmt) Refuse(kind, "the text holds no statement");
    // "SELECT 1; DELETE FROM X" is refused, because the tail after the first statement holds more
    // than blanks and comments.
    if (!OnlyBlanksAndComments(tail)) Refuse(kind, "a second statement follows the first");
    if (sqlite3_stmt_isexplain(stmt.Handle())) Refuse(kind, "EXPLAIN is not allowed");
    const bool readOnly = sqlite3_stmt_readonly(stmt.Handle()) != 0;
    // Statements without an action code of their own (VACUUM, ...) show up here.
    if (kind == PipeKind::Read && (!readOnly || !sawSelect_ || stmt.ColumnCount() == 0))
        Refuse(kind, "the statement is no SELECT");
    // A write must change the database and must have had an INSERT, UPDATE or DELETE of its own,
    // not only one made by a trigger.
    if (kind == PipeKind::Write && (readOnly || !sawWrite_)) Refuse(kind, "the statement is no INSERT, UPDATE or DELETE");
    return Statement(*this, kind, sql, std::move(stmt), writesOperators_, schema);
}

// --- the rows a write changes ------------------------------------------------------

// A table's columns in storage order with their defaults, as an INSERT leaves them.
struct PipeAuthorizer::TableColumns {
    // Column names in storage order, matching the indices the pre-update hook uses.
    std::vector<std::string> names;
    std::vector<std::optional<std::string>> defaults;  // text of the default; nothing for NULL
    // Each is -1 when the table has no such column, which turns off the check that needs it.
    int nodeColumn = -1, orderColumn = -1, productColumn = -1;
};

namespace {

// SQL NULL gives nothing; any other value is compared as its text, so an integer 0 and a default
// written '0' compare equal.
std::optional<std::string> ValueText(sqlite3_value* value) {
    if (!value || sqlite3_value_type(value) == SQLITE_NULL) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

}  // namespace

// Read once per table and kept for the authorizer's life; the rule's table name is matched
// case-insensitively.
const PipeAuthorizer::TableColumns& PipeAuthorizer::ColumnsOf(const PipeWriteRule& rule) {
    for (const auto& [table, columns] : columns_)
        if (SameAscii(table, rule.table)) return *columns;
    // Read with the authorizer quiet: these are the server's own statements.
    Pause quiet(*this);
    auto columns = std::make_shared<TableColumns>();
    auto info = db_.Prepare("SELECT name, dflt_value FROM pragma_table_info(?)");
    info.Bind(1, std::string(rule.table));
    while (info.Step()) {
        const std::string name(info.ColumnText(0));
        std::optional<std::string> fallback;
        if (!info.ColumnIsNull(1)) {
            // The default's SQL text is evaluated, so a default written 'A' compares as A; a NULL
            // default stays nothing.
            auto value = db_.Prepare("SELECT " + std::string(info.ColumnText(1)));
            if (value.Step() && !value.ColumnIsNull(0)) fallback = std::string(value.ColumnText(0));
        }
        // The index a column gets is its storage position, the same one sqlite3_preupdate_old and
        // _new take.
        const int index = static_cast<int>(columns->names.size());
        if (SameAscii(name, "NODECODE")) columns->nodeColumn = index;
        if (SameAscii(name, "ORDERCODE")) columns->orderColumn = index;
        if (SameAscii(name, "PRODUCTCODE")) columns->productColumn = index;
        columns->names.push_back(name);
        columns->defaults.push_back(std::move(fallback));
    }
    columns_.emplace_back(std::string(rule.table), columns);
    return *columns;
}

// Clears what the previous write recorded and installs the pre-update hook; it must enclose the
// stepping of the write, and Check must follow it.
PipeAuthorizer::RowWatch::RowWatch(PipeAuthorizer& auth, std::string nodeCode, std::string userCode) : auth_(auth) {
    auth_.watching_ = true;
    auth_.watchNode_ = std::move(nodeCode);
    auth_.watchUser_ = std::move(userCode);
    auth_.violation_.clear();
    auth_.ordersNamed_.clear();
    auth_.productsNamed_.clear();
    auth_.customerOrders_.clear();
    sqlite3_preupdate_hook(auth_.db_.Handle(), &PipeAuthorizer::RowChanged, &auth_);
}

// Removed here, so later statements, the server's own among them, are no longer watched.
PipeAuthorizer::RowWatch::~RowWatch() {
    sqlite3_preupdate_hook(auth_.db_.Handle(), nullptr, nullptr);
    auth_.watching_ = false;
}

// SQLite calls this before each row the statement changes, with the operation and the row's table.
void PipeAuthorizer::RowChanged(void* self, sqlite3* db, int op, const char*, const char* table, long long,
                                long long) {
    auto& auth = *static_cast<PipeAuthorizer*>(self);
    // Rows the schema's triggers change are theirs; the first fault is enough.
    if (!auth.watching_ || sqlite3_preupdate_depth(db) > 0 || !auth.violation_.empty()) return;
    const PipeWriteRule* rule = RuleOf(table);
    const std::string name = table ? table : "?";
    // A row change the table's rule has no place for is a violation even when the authorizer let
    // the statement through, for example an UPDATE of a table whose update list is empty.
    if (!rule || (op == SQLITE_DELETE && !rule->deletes) || (op == SQLITE_INSERT && rule->insertColumns.empty()) ||
        (op == SQLITE_UPDATE && rule->updateColumns.empty())) {
        auth.violation_ = std::string(ActionName(op)) + " of a row of " + name + " is not allowed";
        return;
    }
    const TableColumns& columns = auth.ColumnsOf(*rule);
    const int count = sqlite3_preupdate_count(db);
    // A value that cannot be read counts as NULL.
    auto cell = [db](bool newRow, int i) {
        sqlite3_value* value = nullptr;
        const int rc = newRow ? sqlite3_preupdate_new(db, i, &value) : sqlite3_preupdate_old(db, i, &value);
        return rc == SQLITE_OK ? ValueText(value) : std::nullopt;
    };
    // The old row is seen first, then the new: a DELETE has only the old, an INSERT only the new,
    // and an UPDATE both, so a row must belong to the node before and after it is changed.
    for (const bool newRow : {false, true}) {
        if ((newRow && op == SQLITE_DELETE) || (!newRow && op == SQLITE_INSERT)) continue;
        // Each column outside the insert list must keep its default; setting a different value
        // stops the write with that column's name.
        if (newRow && op == SQLITE_INSERT) {
            // An INSERT sets only the screen's columns; the others keep their defaults.
            for (int i = 0; i < count && i < static_cast<int>(columns.names.size()); ++i) {
                const auto u = static_cast<std::size_t>(i);
                if (!Names(rule->insertColumns, columns.names[u]) && cell(true, i) != columns.defaults[u]) {
                    auth.violation_ = "INSERT into " + name + " sets " + columns.names[u];
                    return;
                }
            }
        }
        // For customer rows, every distinct order code seen, old or new, is recorded; a row with a
        // NULL order code records an empty one.
        if (rule->customerOfOrder && columns.orderColumn >= 0) {
            std::string code = cell(newRow, columns.orderColumn).value_or("");
            if (std::find(auth.customerOrders_.begin(), auth.customerOrders_.end(), code) == auth.customerOrders_.end())
                auth.customerOrders_.push_back(std::move(code));
        }
        // NodeColumn rows must carry the operator's node themselves; Order and Product rows record
        // their code for Check to look up.
        switch (rule->node) {
        case NodeOfRow::NodeColumn:
            if (columns.nodeColumn < 0 || cell(newRow, columns.nodeColumn) != auth.watchNode_) {
                auth.violation_ = "a row of " + name + " of another node";
                return;
            }
            break;
        case NodeOfRow::Order:
            // A table without an order column records nothing to look up.
            if (columns.orderColumn < 0) break;
            auth.ordersNamed_.push_back(cell(newRow, columns.orderColumn).value_or(""));
            break;
        case NodeOfRow::Product:
            if (columns.productColumn < 0) break;
            auth.productsNamed_.push_back(cell(newRow, columns.productColumn).value_or(""));
            break;
        }
    }
}

// Called after the statement has run: first the violation the hook recorded, then each order must
// be the node's and each product must be one the operator may change.
void PipeAuthorizer::RowWatch::Check() {
    if (!auth_.violation_.empty()) Refuse(PipeKind::Write, auth_.violation_);
    Pause quiet(auth_);
    // Binds node, code and user as ?1, ?2 and ?3 and refuses at the first code that finds no row;
    // a code recorded twice is looked up twice.
    auto belongs = [&](const char* sql, const std::vector<std::string>& codes, const std::string& refusal) {
        for (const std::string& code : codes) {
            auto stmt = auth_.db_.Prepare(sql);
            stmt.BindAll({Variant(auth_.watchNode_), Variant(code), Variant(auth_.watchUser_)});
            if (!stmt.Step()) Refuse(PipeKind::Write, "a row of '" + code + "': " + refusal);
        }
    };
    // The order must be one of the operator's node.
    belongs("SELECT 1 FROM QOR_ORDER_SHOW WHERE NODECODE = ?1 AND ORDERCODE = ?2 AND ?3 IS NOT NULL",
            auth_.ordersNamed_, "an order of another node");
    // The product must be one of the node's, created by this operator as kSubsidyLinkRight reads
    // it.
    belongs(kSubsidyLinkRight, auth_.productsNamed_, "no performance of this node whose subsidy link the operator may change");
}

// The tail begins after the first statement's semicolon: " -- end" is true, while a second
// statement or another ";" makes it false.
bool OnlyBlanksAndComments(std::string_view tail) {
    std::size_t i = 0;
    while (i < tail.size()) {
        if (Blank(tail[i])) {
            ++i;
        } else if (tail.substr(i, 2) == "--") {
            const auto end = tail.find('\n', i);
            i = end == std::string_view::npos ? tail.size() : end + 1;
        } else if (tail.substr(i, 2) == "/*") {
            // SQLite ends an unterminated comment at the end of the text.
            const auto end = tail.find("*/", i + 2);
            i = end == std::string_view::npos ? tail.size() : end + 2;
        } else {
            return false;
        }
    }
    return true;
}

// --- result packets ------------------------------------------------------------

ColumnField FieldFromDeclType(const std::string& name, const std::string& declType) {
    ColumnField out;
    out.field.name = name;
    // Only the leading run of letters and digits decides the family: "VARCHAR(20)" gives VARCHAR,
    // while an expression column, which has no declared type, gives an empty word and stays
    // undeclared.
    const std::string type = UpperText(declType);
    std::size_t end = 0;
    while (end < type.size() && ((type[end] >= 'A' && type[end] <= 'Z') || (type[end] >= '0' && type[end] <= '9')))
        ++end;
    const std::string word = type.substr(0, end);
    if (word.empty()) return out;

    out.declared = true;
    FieldDef& f = out.field;
    // The order matters: SMALLINT and TINYINT are tested before the search for INT, so "BIGINT" or
    // "UNSIGNED BIG INT" becomes Integer while "SMALLINT" stays SmallInt.
    if (word == "BOOLEAN" || word == "BOOL") {
        f.type = FieldType::Boolean;
    } else if (word == "DATETIME" || word == "DATE" || word == "TIMESTAMP" || word == "TIME") {
        f.type = FieldType::DateTime;
    } else if (word == "SMALLINT" || word == "TINYINT") {
        f.type = FieldType::SmallInt;
    } else if (type.find("INT") != std::string::npos) {
        f.type = FieldType::Integer;
    } else if (word == "REAL" || word == "FLOAT" || word == "DOUBLE" || word == "NUMERIC" || word == "DECIMAL" ||
               word == "MONEY" || word == "CURRENCY") {
        f.type = FieldType::Float;
    } else if (word == "MEMO" || word == "CLOB" || word == "BLOB" || word == "LONGTEXT") {
        f.type = FieldType::Memo;
    } else if (word == "VARCHAR" || word == "CHAR" || word == "NVARCHAR" || word == "NCHAR" || word == "VARCHAR2" ||
               word == "TEXT" || word == "STRING" || word == "CHARACTER") {
        f.type = FieldType::String;
        // The size follows the first '(' once spaces are skipped: "VARCHAR( 20)" gives 20, while
        // "CHAR(0)" or a text without a number leaves the size unset.
        const auto open = type.find('(');
        if (open != std::string::npos) {
            int size = 0;
            const char* first = type.data() + open + 1;
            while (*first == ' ') ++first;
            auto [ptr, ec] = std::from_chars(first, type.data() + type.size(), size);
            if (ec == std::errc() && size > 0) f.size = size;
        }
    } else {
        // A type such as "JSON" is read like an expression column, its field type settled from the
        // values.
        out.declared = false;  // a type name of no known family: judge by the values
    }
    return out;
}

namespace {

std::string DoubleText(double value) {
    char buffer[64];
    // 15 significant digits in SQLite's own formatting, used wherever a REAL becomes text in a
    // result.
    sqlite3_snprintf(sizeof buffer, buffer, "%!.15g", value);
    return buffer;
}

// Trims the ASCII blanks of Blank from both ends; the middle is left as it is.
std::string Trimmed(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && Blank(text[b])) ++b;
    while (e > b && Blank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

// Quotes at most 64 bytes of the value, so a huge cell does not fill the error message.
[[noreturn]] void BadValue(const FieldDef& field, std::string_view value, const char* what) {
    throw ServerError("column " + field.name + ": the value '" + std::string(value.substr(0, 64)) + "' is not " +
                      what);
}

// Cells are built where they lie in the row: a text is copied once.
Variant& AppendRawCell(const SqliteStatement& stmt, int col, std::vector<Variant>& out) {
    // The cell's storage class alone decides the Variant: integer, double, text, blob bytes, or
    // null.
    switch (stmt.ColumnStorage(col)) {
    case SQLITE_INTEGER: return out.emplace_back(stmt.ColumnInt(col));
    case SQLITE_FLOAT: return out.emplace_back(stmt.ColumnDouble(col));
    case SQLITE_TEXT: return out.emplace_back(std::string_view(stmt.ColumnText(col)));
    case SQLITE_BLOB: return out.emplace_back(std::string_view(stmt.ColumnBlob(col)));
    default: return out.emplace_back();
    }
}

// A value of a declared column in the form of its field.
Variant& AppendTypedCell(const SqliteStatement& stmt, int col, const FieldDef& field, std::vector<Variant>& out) {
    std::string_view text;  // of a text cell
    // Storage is read together with any text, so a TEXT cell is viewed only once.
    const int storage = stmt.ColumnStorageAndText(col, text);
    if (storage == SQLITE_NULL) return out.emplace_back();
    switch (field.type) {
    case FieldType::Integer:
    case FieldType::SmallInt: {
        // A REAL in an integer column passes only when it is whole and below 9e18 in size: 3.0
        // gives 3, while 3.5 is refused.
        if (storage == SQLITE_INTEGER) return out.emplace_back(stmt.ColumnInt(col));
        if (storage == SQLITE_FLOAT) {
            const double d = stmt.ColumnDouble(col);
            if (std::nearbyint(d) == d && std::fabs(d) < 9.0e18) return out.emplace_back(static_cast<std::int64_t>(d));
            BadValue(field, DoubleText(d), "a whole number");
        }
        // Text must be a whole number once trimmed: "  42 " gives 42, while "42abc" or an empty
        // text is refused.
        const std::string trimmed = Trimmed(stmt.ColumnText(col));
        std::int64_t v = 0;
        auto [ptr, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), v);
        if (ec != std::errc() || ptr != trimmed.data() + trimmed.size() || trimmed.empty())
            BadValue(field, trimmed, "a whole number");
        return out.emplace_back(v);
    }
    case FieldType::Float:
    case FieldType::Currency: {
        // An integer in a float column is widened to double.
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) return out.emplace_back(stmt.ColumnDouble(col));
        const std::string trimmed = Trimmed(stmt.ColumnText(col));
        double v = 0;
        // The whole trimmed text must parse, so "1.5" passes and "1.5x" is refused.
        auto [ptr, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), v);
        if (ec != std::errc() || ptr != trimmed.data() + trimmed.size() || trimmed.empty())
            BadValue(field, trimmed, "a number");
        return out.emplace_back(v);
    }
    case FieldType::Boolean: {
        // A number is true when it is nonzero.
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) return out.emplace_back(stmt.ColumnDouble(col) != 0.0);
        const std::string upper = UpperText(Trimmed(stmt.ColumnText(col)));
        // Text is trimmed and compared without case, so " yes " is refused while " t " is true.
        if (upper == "Y" || upper == "1" || upper == "TRUE" || upper == "T") return out.emplace_back(true);
        if (upper == "N" || upper == "0" || upper == "FALSE" || upper == "F") return out.emplace_back(false);
        BadValue(field, upper, "a truth value");
    }
    case FieldType::DateTime: {
        // Only stored text can be a date-time; an integer or real in such a column is refused with
        // its text.
        if (storage == SQLITE_TEXT) {
            if (auto dt = ServerTextToDateTime(text)) return out.emplace_back(*dt);
            BadValue(field, text, "a date-time 'yyyy-mm-dd hh:nn:ss'");
        }
        BadValue(field, std::string(stmt.ColumnText(col)), "a date-time 'yyyy-mm-dd hh:nn:ss'");
    }
    // These field types keep the cell as text, which the lines below build.
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::DataSet:
        break;
    }
    // A REAL in a text column becomes 15-digit text, and an integer becomes its decimal text.
    if (storage == SQLITE_FLOAT) return out.emplace_back(DoubleText(stmt.ColumnDouble(col)));
    if (storage == SQLITE_BLOB) return out.emplace_back(std::string_view(stmt.ColumnBlob(col)));
    if (storage == SQLITE_TEXT) return out.emplace_back(text);
    return out.emplace_back(std::string_view(stmt.ColumnText(col)));  // SQLite gives integers as decimal text
}

// An expression column takes the type of its first value; numbers of both
// kinds make it Float, any other mix makes it String.
void SettleExpressionColumn(DataPacket& packet, std::size_t col) {
    // Examples: 1, 2.5, NULL gives Float with 1 made 1.0; 1 and "a" gives String with 1 made "1";
    // all NULL gives String.
    VariantKind kind = VariantKind::Null;
    bool mixedNumbers = false, mixed = false;
    for (const PacketRow& row : packet.rows) {
        const Variant& v = row.values[col];
        if (v.IsNull()) continue;
        if (kind == VariantKind::Null) {
            kind = v.Kind();
        } else if (v.Kind() != kind) {
            if (v.IsNumber() && (kind == VariantKind::Int || kind == VariantKind::Float))
                mixedNumbers = true;
            else
                mixed = true;
        }
    }
    FieldDef& field = packet.fields[col];
    // The width of a settled column is left to the values.
    field.size = 0;
    if (mixed || kind == VariantKind::Null || kind == VariantKind::String) {
        field.type = FieldType::String;
        // A column of only strings or nulls needs no cell changed.
        if (!mixed) return;
        for (PacketRow& row : packet.rows) {
            Variant& v = row.values[col];
            if (v.IsInt()) v = Variant(std::to_string(v.GetInt()));
            else if (v.IsFloat()) v = Variant(DoubleText(v.GetFloat()));
        }
    } else if (mixedNumbers || kind == VariantKind::Float) {
        field.type = FieldType::Float;
        for (PacketRow& row : packet.rows) {
            Variant& v = row.values[col];
            if (v.IsInt()) v = Variant(static_cast<double>(v.GetInt()));
        }
    } else {
        field.type = FieldType::Integer;
    }
}

}  // namespace

PacketLayout LayoutOf(SqliteStatement& stmt) {
    PacketLayout layout;
    const int columns = stmt.ColumnCount();
    layout.declared.resize(static_cast<std::size_t>(columns));
    std::unordered_set<std::string> taken;
    layout.fields.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        std::string name = stmt.ColumnName(c);
        // Fields are found by name, so a repeated column name gets a suffix.
        std::string unique = name;
        // The names "a", "A", "a" become a, A_1 and a_2, since names are compared in upper case.
        for (int n = 1; taken.count(UpperText(unique)); ++n) unique = name + "_" + std::to_string(n);
        taken.insert(UpperText(unique));
        // SQLite gives a declared type only to a column read straight from a table column; an
        // expression yields none and is left undeclared.
        ColumnField cf = FieldFromDeclType(unique, stmt.ColumnDeclType(c));
        layout.declared[static_cast<std::size_t>(c)] = cf.declared;
        layout.fields.push_back(std::move(cf.field));
    }
    // True only when every column has a declared type of a known family.
    layout.allDeclared = std::all_of(layout.declared.begin(), layout.declared.end(), [](bool d) { return d; });
    return layout;
}

// Works the layout out anew; the second constructor takes a shared one, such as a kept
// statement's.
PacketReader::PacketReader(SqliteStatement& stmt) : PacketReader(stmt, std::make_shared<const PacketLayout>(LayoutOf(stmt))) {}

PacketReader::PacketReader(SqliteStatement& stmt, std::shared_ptr<const PacketLayout> layout)
    : stmt_(stmt), layout_(std::move(layout)) {}

// Reaching maxRows ends the read quietly, while passing maxBytes is an error.
DataPacket PacketReader::Read(std::size_t maxBytes, std::size_t spareCells, std::size_t maxRows) {
    DataPacket packet;
    // Room for the fields of the spare cells too: added, they move no field.
    packet.fields.reserve(layout_->fields.size() + spareCells);
    packet.fields.assign(layout_->fields.begin(), layout_->fields.end());
    const std::vector<bool>& declared = layout_->declared;
    const int columns = static_cast<int>(packet.fields.size());
    // Counted as the rows come, so that a huge result is refused before it fills the memory.
    std::size_t bytes = 0;
    try {
        while (packet.rows.size() < maxRows && stmt_.Step()) {
            PacketRow& row = packet.rows.emplace_back();
            row.values.reserve(static_cast<std::size_t>(columns) + spareCells);
            // Each row counts its own size and one Variant per column, and string cells add their
            // bytes: three columns with texts of 10 and 5 bytes add sizeof(PacketRow) + 3 ×
            // sizeof(Variant) + 15.
            bytes += sizeof(PacketRow) + static_cast<std::size_t>(columns) * sizeof(Variant);
            for (int c = 0; c < columns; ++c) {
                const auto i = static_cast<std::size_t>(c);
                const Variant& value = declared[i] ? AppendTypedCell(stmt_, c, packet.fields[i], row.values)
                                                    : AppendRawCell(stmt_, c, row.values);
                if (value.IsString()) bytes += value.GetString().size();
            }
            // Checked after each whole row, so one row can pass the limit before the read is
            // refused.
            if (bytes > maxBytes)
                throw ServerError("the result passes the size limit of " + std::to_string(maxBytes) + " bytes");
        }
    } catch (const SqliteError& e) {
        // An interrupt passes on as a SqliteError, which the time limit's caller turns into its
        // own message.
        if (e.Code() == SQLITE_INTERRUPT) throw;  // the caller's time limit tells why
        throw ServerError(e.what());
    }
    // Undeclared columns are typed only after every row has been read, since their type depends on
    // all their values.
    for (int c = 0; c < columns; ++c)
        if (!declared[static_cast<std::size_t>(c)]) SettleExpressionColumn(packet, static_cast<std::size_t>(c));
    return packet;
}

// A single read with a layout worked out for this statement alone.
DataPacket ReadPacket(SqliteStatement& stmt, std::size_t maxBytes, std::size_t spareCells, std::size_t maxRows) {
    return PacketReader(stmt).Read(maxBytes, spareCells, maxRows);
}

}  // namespace qor::platform
