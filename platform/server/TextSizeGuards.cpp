#include "TextSizeGuards.h"

#include <sqlite3.h>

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

}  // namespace

void InstallTextSizeGuards(SqliteDatabase& db) {
    db.Check(sqlite3_create_function_v2(db.Handle(), "QOR_COLUMN_SIZE", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        &ColumnSize, nullptr, nullptr, nullptr));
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
        std::string when[2], body[2], updated;
        for (const SizedColumn& c : columns) {
            const std::string tooLong = "length(NEW." + Quoted(c.name) + ") > " + std::to_string(c.size);
            const std::string changed = tooLong + " AND NEW." + Quoted(c.name) + " IS NOT OLD." + Quoted(c.name);
            const std::string refuse = "SELECT RAISE(ABORT, " +
                                       Literal("text too long: " + table + "." + c.name + " holds at most " +
                                               std::to_string(c.size) + " characters") +
                                       ") WHERE ";
            for (int u = 0; u < 2; ++u) {
                const std::string& test = u ? changed : tooLong;
                when[u] += (when[u].empty() ? "" : " OR ") + ("(" + test + ")");
                body[u] += refuse + test + "; ";
            }
            updated += (updated.empty() ? "" : ", ") + Quoted(c.name);
        }
        db.Exec("CREATE TEMP TRIGGER IF NOT EXISTS " + Quoted(std::string(kTextSizeGuardPrefix) + "insert_" + table) + " BEFORE INSERT ON " +
                Quoted(table) + " WHEN " + when[0] + " BEGIN " + body[0] + "END");
        db.Exec("CREATE TEMP TRIGGER IF NOT EXISTS " + Quoted(std::string(kTextSizeGuardPrefix) + "update_" + table) + " BEFORE UPDATE OF " +
                updated + " ON " + Quoted(table) + " WHEN " + when[1] + " BEGIN " + body[1] + "END");
    }
}

}  // namespace qor::platform
