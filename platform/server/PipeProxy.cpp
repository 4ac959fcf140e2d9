/*
 * Supplies the SQL functions registered on a server connection: QOR_MASKNAME, which applies
 * MaskedCustomerName to a text value, a QOR_ORDERS_WHERE that always ends in an error on this
 * connection, and the column guard functions. MaskedCustomerName walks the name one UTF-8 sequence
 * at a time, weighing each by its GBK width to decide what is kept and how many stars follow.
 */
#include "PipeProxy.h"

#include <sqlite3.h>

#include <algorithm>

#include "ColumnGuards.h"

namespace qor::platform {

namespace {

// GBK stores ASCII in one byte and every other character it holds in two.
int GbkWidth(unsigned char lead) { return lead < 0x80 ? 1 : 2; }

// The sequence length its lead byte announces: 0xE4 (1110xxxx) gives 3, 0xC3 gives 2; continuation
// bytes and invalid lead bytes count as one byte each.
std::size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;  // a stray byte counts as one character
}

void MaskName(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // sqlite3_value_text is called before sqlite3_value_bytes, so the byte count is that of the
    // UTF-8 text just fetched.
    const std::string_view name(text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    const std::optional<std::string> masked = MaskedCustomerName(name);
    // SQLITE_TRANSIENT has SQLite copy the bytes, since `masked` ends with this call.
    if (masked)
        sqlite3_result_text(ctx, masked->data(), int(masked->size()), SQLITE_TRANSIENT);
    else
        sqlite3_result_null(ctx);
}

// The application server answers it for the pipe statement it runs; elsewhere there is nothing to compare with.
void NoOrdersWhere(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_error(ctx, "QOR_ORDERS_WHERE is answered only in a statement of the pipe", -1);
}

}  // namespace

std::optional<std::string> MaskedCustomerName(std::string_view name) {
    int gbkLength = 0;
    std::size_t keptBytes = 0;
    int keptWidth = 0;
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // A sequence cut off at the end of the text is clamped to the bytes left.
        const std::size_t bytes = std::min(Utf8Length(lead), name.size() - i);
        const int width = GbkWidth(lead);
        // Only a run from the start is kept: once a character does not fit within width 2,
        // keptBytes stops matching i and nothing later is kept. For "a张" only "a" is kept.
        if (keptBytes == i && keptWidth + width <= 2) {
            keptBytes += bytes;
            keptWidth += width;
        }
        gbkLength += width;
        i += bytes;
    }
    // E.g. "张三丰" has GBK length 6, keeps "张" and gets (6-2)/2 = 2 stars, giving "张**". "Bob" has
    // length 3, which gives 0 stars and so no result. An odd leftover is dropped by the division.
    const int stars = (gbkLength - 2) / 2;
    if (stars < 1 || stars > 3) return std::nullopt;
    return std::string(name.substr(0, keptBytes)) + std::string(std::size_t(stars), '*');
}

void RegisterServerFunctions(SqliteDatabase& db) {
    db.Check(sqlite3_create_function_v2(db.Handle(), "QOR_MASKNAME", 1,
                                        SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, MaskName,
                                        nullptr, nullptr, nullptr));
    // Registered with two arguments so that statements naming it can be prepared, but any call on
    // this connection ends in NoOrdersWhere's error.
    db.Check(sqlite3_create_function_v2(db.Handle(), "QOR_ORDERS_WHERE", 2, SQLITE_UTF8, nullptr, NoOrdersWhere,
                                        nullptr, nullptr, nullptr));
    RegisterColumnGuardFunctions(db);
}

}  // namespace qor::platform
