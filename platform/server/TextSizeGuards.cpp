#include "TextSizeGuards.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "SqlPipe.h"

namespace qor::platform {

namespace {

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

struct SizedColumn {
    std::string name;
    int size = 0;
};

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

// QOR_TEXT_TOO_LONG(value, size, value, size, ...): whether a value is longer
// than its size, counted as length() counts. One call tests a whole row, so
// that a guard costs a row one call and not a length() and a test per column.
void TextTooLong(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i + 1 < argc; i += 2) {
        sqlite3_value* value = argv[i];
        const int type = sqlite3_value_type(value);
        if (type == SQLITE_NULL) continue;
        const sqlite3_int64 size = sqlite3_value_int64(argv[i + 1]);
        sqlite3_int64 length = 0;
        if (type == SQLITE_BLOB) {
            length = sqlite3_value_bytes(value);
        } else {
            const auto* text = sqlite3_value_text(value);
            if (!text) {
                sqlite3_result_error_nomem(ctx);
                return;
            }
            const int bytes = sqlite3_value_bytes(value);
            if (bytes <= size) continue;  // no text has more characters than bytes
            for (int b = 0; b < bytes; ++b)
                if ((text[b] & 0xC0) != 0x80) ++length;
        }
        if (length > size) {
            sqlite3_result_int(ctx, 1);
            return;
        }
    }
    sqlite3_result_int(ctx, 0);
}

}  // namespace

void InstallTextSizeGuards(SqliteDatabase& db) {
    db.Check(sqlite3_create_function_v2(db.Handle(), "QOR_COLUMN_SIZE", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        &ColumnSize, nullptr, nullptr, nullptr));
    db.Check(sqlite3_create_function_v2(db.Handle(), "QOR_TEXT_TOO_LONG", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                        nullptr, &TextTooLong, nullptr, nullptr, nullptr));
    std::vector<std::string> tables;
    {
        auto list = db.Prepare("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        while (list.Step()) tables.emplace_back(list.ColumnText(0));
    }
    for (const std::string& table : tables) {
        std::vector<SizedColumn> columns;
        {
            auto info = db.Prepare("SELECT name, type FROM pragma_table_info(?)");
            info.Bind(1, table);
            while (info.Step()) {
                const std::string name(info.ColumnText(0));
                // The same reading of the declared type as the fields of every packet.
                const ColumnField field = FieldFromDeclType(name, std::string(info.ColumnText(1)));
                if (field.declared && field.field.type == FieldType::String && field.field.size > 0)
                    columns.push_back({name, field.field.size});
            }
        }
        if (columns.empty()) continue;
        // The guards' quick test: one call per row, in calls of at most 60
        // columns (a function takes 127 arguments). The body names the column.
        std::string quick, call, body[2], updated;
        int inCall = 0;
        for (const SizedColumn& c : columns) {
            const std::string column = "NEW." + Quoted(c.name);
            call += (call.empty() ? "" : ", ") + column + ", " + std::to_string(c.size);
            if (++inCall == 60) {
                quick += (quick.empty() ? "" : " OR ") + ("QOR_TEXT_TOO_LONG(" + call + ")");
                call.clear();
                inCall = 0;
            }
            const std::string tooLong = "length(" + column + ") > " + std::to_string(c.size);
            const std::string changed = tooLong + " AND " + column + " IS NOT OLD." + Quoted(c.name);
            const std::string refuse = "SELECT RAISE(ABORT, " +
                                       Literal("text too long: " + table + "." + c.name + " holds at most " +
                                               std::to_string(c.size) + " characters") +
                                       ") WHERE ";
            body[0] += refuse + tooLong + "; ";
            body[1] += refuse + changed + "; ";
            const bool serverOwned = std::any_of(std::begin(kServerOwnedColumns), std::end(kServerOwnedColumns),
                                                 [&](const ServerOwnedColumn& owned) {
                                                     return owned.table == table && owned.column == c.name;
                                                 });
            if (!serverOwned) updated += (updated.empty() ? "" : ", ") + Quoted(c.name);
        }
        if (!call.empty()) quick += (quick.empty() ? "" : " OR ") + ("QOR_TEXT_TOO_LONG(" + call + ")");
        // An update that keeps a value stored too long before passes the
        // quick test and is let through by the body, which looks at changes.
        db.Exec("CREATE TEMP TRIGGER IF NOT EXISTS " + Quoted(std::string(kTextSizeGuardPrefix) + "insert_" + table) + " BEFORE INSERT ON " +
                Quoted(table) + " WHEN " + quick + " BEGIN " + body[0] + "END");
        if (!updated.empty())
            db.Exec("CREATE TEMP TRIGGER IF NOT EXISTS " + Quoted(std::string(kTextSizeGuardPrefix) + "update_" + table) +
                    " BEFORE UPDATE OF " + updated + " ON " + Quoted(table) + " WHEN " + quick + " BEGIN " + body[1] +
                    "END");
    }
}

}  // namespace qor::platform
