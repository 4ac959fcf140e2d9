#include "ColumnGuards.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ServerDateText.h"
#include "SqlPipe.h"

namespace qor::platform {

namespace {

// Bumped whenever the triggers below are written differently, so that every
// file gets the new ones at its next open.
constexpr int kGuardVersion = 3;

std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string Literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// A column's kind in a guard's list: S<size> a text of at most that many
// characters, I a whole number, F a number, B a truth value, D a date-time.
bool KindOf(const FieldDef& field, std::string& kind) {
    switch (field.type) {
    case FieldType::String:
        if (field.size <= 0) return false;
        kind = "S" + std::to_string(field.size);
        return true;
    case FieldType::Integer:
    case FieldType::SmallInt: kind = "I"; return true;
    case FieldType::Float:
    case FieldType::Currency: kind = "F"; return true;
    case FieldType::Boolean: kind = "B"; return true;
    case FieldType::DateTime: kind = "D"; return true;
    case FieldType::Memo:
    case FieldType::DataSet: break;
    }
    return false;
}

std::string Trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    std::string out(text.substr(b, e - b));
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string_view TextOf(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string_view();
}

// Why a stored value does not fit its column's kind; nothing when it does.
// What passes is what every read of the column takes (the packets' typed
// fields): the column's affinity has made every well-formed number a number.
std::optional<std::string> Misfit(std::string_view kind, sqlite3_value* value, int type) {
    if (type == SQLITE_NULL) return std::nullopt;
    switch (kind.empty() ? ' ' : kind[0]) {
    case 'S': {
        std::int64_t size = 0;
        for (char c : kind.substr(1)) size = size * 10 + (c - '0');
        const int bytes = sqlite3_value_bytes(value);
        if (bytes <= size) return std::nullopt;  // no text has more characters than bytes
        std::int64_t length = bytes;
        if (type != SQLITE_BLOB) {
            length = 0;
            for (unsigned char c : TextOf(value))
                if ((c & 0xC0) != 0x80) ++length;
        }
        if (length <= size) return std::nullopt;
        return "text too long: %s holds at most " + std::to_string(size) + " characters";
    }
    case 'I':
        if (type == SQLITE_INTEGER) return std::nullopt;
        return std::string("value does not fit: %s holds a whole number");
    case 'F':
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return std::nullopt;
        return std::string("value does not fit: %s holds a number");
    case 'B': {
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return std::nullopt;
        static const char* const truth[] = {"Y", "N", "1", "0", "T", "F", "TRUE", "FALSE"};
        const std::string word = type == SQLITE_TEXT ? Trim(TextOf(value)) : std::string();
        if (type == SQLITE_TEXT && std::find(std::begin(truth), std::end(truth), word) != std::end(truth))
            return std::nullopt;
        return std::string("value does not fit: %s holds a truth value");
    }
    case 'D':
        if (type == SQLITE_TEXT && ServerTextToDateTime(TextOf(value))) return std::nullopt;
        return std::string("value does not fit: %s holds a date-time 'yyyy-mm-dd hh:nn:ss'");
    default:
        return std::nullopt;
    }
}

// A guard's list as the trigger gives it: "TABLE;COLUMN KIND;COLUMN KIND...".
struct GuardList {
    std::string table;
    std::vector<std::pair<std::string, std::string>> columns;  // name, kind
};

// The lists a connection's guards gave, parsed once: a list is a constant
// of its trigger, and SQLite drops a function's kept data at every reset of
// the statement, that is at every write. Bounded against lists made up by a
// caller; one past the bound is parsed for its statement alone.
struct GuardLists {
    static constexpr std::size_t kMost = 512;
    std::unordered_map<std::string, std::unique_ptr<GuardList>> byText;
};

std::unique_ptr<GuardList> ParseList(std::string_view text) {
    auto list = std::make_unique<GuardList>();
    std::size_t at = 0;
    for (bool first = true; at <= text.size(); first = false) {
        std::size_t end = text.find(';', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view item = text.substr(at, end - at);
        if (first) {
            list->table = std::string(item);
        } else {
            const std::size_t space = item.rfind(' ');
            list->columns.emplace_back(std::string(item.substr(0, space)),
                                       std::string(space == std::string_view::npos ? "" : item.substr(space + 1)));
        }
        at = end + 1;
    }
    return list;
}

const GuardList& ListOf(sqlite3_context* ctx, sqlite3_value* spec) {
    if (auto* kept = static_cast<GuardList*>(sqlite3_get_auxdata(ctx, 0))) return *kept;
    auto& lists = *static_cast<GuardLists*>(sqlite3_user_data(ctx));
    const std::string_view text = TextOf(spec);
    GuardList* list = nullptr;
    if (const auto found = lists.byText.find(std::string(text)); found != lists.byText.end()) {
        list = found->second.get();
        sqlite3_set_auxdata(ctx, 0, list, nullptr);  // the connection's lists outlive the statement
    } else if (lists.byText.size() < GuardLists::kMost) {
        list = lists.byText.emplace(std::string(text), ParseList(text)).first->second.get();
        sqlite3_set_auxdata(ctx, 0, list, nullptr);
    } else {
        sqlite3_set_auxdata(ctx, 0, ParseList(text).release(), [](void* p) { delete static_cast<GuardList*>(p); });
    }
    if (auto* kept = static_cast<GuardList*>(sqlite3_get_auxdata(ctx, 0))) return *kept;
    if (list) return *list;
    static const GuardList none;  // SQLite could not keep it (out of memory): it said so already
    return none;
}

// Whether an update leaves the value as it was.
bool Same(sqlite3_value* now, int type, sqlite3_value* before) {
    if (sqlite3_value_type(before) != type) return false;
    switch (type) {
    case SQLITE_NULL: return true;
    case SQLITE_INTEGER: return sqlite3_value_int64(now) == sqlite3_value_int64(before);
    case SQLITE_FLOAT: return sqlite3_value_double(now) == sqlite3_value_double(before);
    default: return TextOf(now) == TextOf(before);
    }
}

// QOR_COLUMNS_FIT(list, value, ...): the new row of an insert.
// QOR_CHANGES_FIT(list, new, old, ...): an update, of which only the values
// it changes are judged, so that a value stored before does not block the
// row's other columns. Each fails with the first misfit's reason.
void Fits(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool changes) {
    if (argc < 1) return sqlite3_result_error(ctx, "the column guard has no list", -1);
    const GuardList& list = ListOf(ctx, argv[0]);
    const int step = changes ? 2 : 1;
    for (int i = 1, c = 0; i < argc; i += step, ++c) {
        if (static_cast<std::size_t>(c) >= list.columns.size()) break;
        const int type = sqlite3_value_type(argv[i]);  // before any conversion below
        if (changes && i + 1 < argc && Same(argv[i], type, argv[i + 1])) continue;
        const auto& [name, kind] = list.columns[static_cast<std::size_t>(c)];
        if (const auto why = Misfit(kind, argv[i], type)) {
            std::string message = *why;
            message.replace(message.find("%s"), 2, list.table + "." + name);
            return sqlite3_result_error(ctx, message.c_str(), -1);
        }
    }
    sqlite3_result_null(ctx);
}

struct GuardedColumn {
    std::string name;
    std::string kind;
};

std::vector<std::string> GuardTriggers(SqliteDatabase& db) {
    std::vector<std::string> names;
    auto list = db.Prepare("SELECT name FROM sqlite_schema WHERE type = 'trigger' AND substr(name, 1, ?1) = ?2");
    list.BindAll({static_cast<std::int64_t>(kColumnGuardPrefix.size()), std::string(kColumnGuardPrefix)});
    while (list.Step()) names.emplace_back(list.ColumnText(0));
    return names;
}

// Calls of at most this many columns: a function takes 127 arguments.
constexpr std::size_t kColumnsPerCall = 60;

void BuildGuards(SqliteDatabase& db) {
    for (const std::string& old : GuardTriggers(db)) db.Exec("DROP TRIGGER " + Quoted(old));
    std::vector<std::string> tables;
    {
        auto list = db.Prepare(
            "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        while (list.Step()) tables.emplace_back(list.ColumnText(0));
    }
    for (const std::string& table : tables) {
        std::vector<GuardedColumn> columns;
        {
            auto info = db.Prepare("SELECT name, type FROM pragma_table_info(?)");
            info.Bind(1, table);
            while (info.Step()) {
                const std::string name(info.ColumnText(0));
                // The same reading of the declared type as the fields of every packet.
                const ColumnField field = FieldFromDeclType(name, std::string(info.ColumnText(1)));
                std::string kind;
                if (field.declared && KindOf(field.field, kind)) columns.push_back({name, kind});
            }
        }
        if (columns.empty()) continue;
        // The trigger's text is kept short (one call, the columns' list as one
        // text): every connection reads it whole when it first reads the schema.
        std::string inserted, changed, updated;
        for (std::size_t from = 0; from < columns.size(); from += kColumnsPerCall) {
            std::string list = table, newValues, pairs;
            for (std::size_t i = from; i < std::min(columns.size(), from + kColumnsPerCall); ++i) {
                const GuardedColumn& c = columns[i];
                list += ";" + c.name + " " + c.kind;
                newValues += ",NEW." + Quoted(c.name);
                pairs += ",NEW." + Quoted(c.name) + ",OLD." + Quoted(c.name);
            }
            inserted += std::string(inserted.empty() ? "" : ",") + "QOR_COLUMNS_FIT(" + Literal(list) + newValues + ")";
            changed += std::string(changed.empty() ? "" : ",") + "QOR_CHANGES_FIT(" + Literal(list) + pairs + ")";
        }
        for (const GuardedColumn& c : columns) {
            const bool serverOwned = std::any_of(std::begin(kServerOwnedColumns), std::end(kServerOwnedColumns),
                                                 [&](const ServerOwnedColumn& owned) {
                                                     return owned.table == table && owned.column == c.name;
                                                 });
            if (!serverOwned) updated += (updated.empty() ? "" : ",") + Quoted(c.name);
        }
        const std::string prefix(kColumnGuardPrefix);
        db.Exec("CREATE TRIGGER " + Quoted(prefix + "insert_" + table) + " BEFORE INSERT ON " + Quoted(table) +
                " BEGIN SELECT " + inserted + "; END");
        if (!updated.empty())
            db.Exec("CREATE TRIGGER " + Quoted(prefix + "update_" + table) + " BEFORE UPDATE OF " + updated + " ON " +
                    Quoted(table) + " BEGIN SELECT " + changed + "; END");
    }
    // Read after the triggers are made: making them changed the version.
    auto record = db.Prepare(
        "INSERT INTO QOR_COLUMN_GUARDS (SCHEMAVERSION, GUARDVERSION) "
        "SELECT schema_version, ?1 FROM pragma_schema_version");
    db.Exec("DELETE FROM QOR_COLUMN_GUARDS");
    record.Bind(1, Variant(static_cast<std::int64_t>(kGuardVersion)));
    record.Run();
}

bool HasGuardRecord(SqliteDatabase& db) {
    auto stmt = db.Prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'QOR_COLUMN_GUARDS'");
    return stmt.Step();
}

// QOR_COLUMN_SIZE(table, column): the characters a text column holds, 0 for
// any other column. Screens ask it before they write, also of columns the
// pipe masks, whose values they may not read.
void ColumnSize(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* table = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto* column = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const char* declType = nullptr;
    if (!table || !column ||
        sqlite3_table_column_metadata(sqlite3_context_db_handle(ctx), "main", table, column, &declType, nullptr,
                                      nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const ColumnField field = FieldFromDeclType(column, declType ? declType : "");
    sqlite3_result_int(ctx, field.declared && field.field.type == FieldType::String ? field.field.size : 0);
}

}  // namespace

bool ColumnGuardsCurrent(SqliteDatabase& db) {
    // One look, no write lock: an unchanged file opens at the cost of this statement.
    auto stmt = db.Prepare(
        "SELECT 1 FROM QOR_COLUMN_GUARDS, pragma_schema_version "
        "WHERE SCHEMAVERSION = schema_version AND GUARDVERSION = ?1");
    stmt.Bind(1, Variant(static_cast<std::int64_t>(kGuardVersion)));
    return stmt.Step();
}

void EnsureColumnGuards(SqliteDatabase& db) {
    if (!HasGuardRecord(db) || ColumnGuardsCurrent(db)) return;
    SqliteTransaction tx(db);
    // Another process may have built them while this one waited for the lock.
    if (ColumnGuardsCurrent(db)) return;
    BuildGuards(db);
    tx.Commit();
}

void RegisterColumnGuardFunctions(SqliteDatabase& db) {
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    db.Check(sqlite3_create_function_v2(db.Handle(), "QOR_COLUMN_SIZE", 2, flags, nullptr, &ColumnSize, nullptr,
                                        nullptr, nullptr));
    const auto drop = [](void* p) { delete static_cast<GuardLists*>(p); };
    db.Check(sqlite3_create_function_v2(
        db.Handle(), "QOR_COLUMNS_FIT", -1, flags, new GuardLists,
        [](sqlite3_context* ctx, int argc, sqlite3_value** argv) { Fits(ctx, argc, argv, false); }, nullptr, nullptr,
        drop));
    db.Check(sqlite3_create_function_v2(
        db.Handle(), "QOR_CHANGES_FIT", -1, flags, new GuardLists,
        [](sqlite3_context* ctx, int argc, sqlite3_value** argv) { Fits(ctx, argc, argv, true); }, nullptr, nullptr,
        drop));
}

}  // namespace qor::platform
