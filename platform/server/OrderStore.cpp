#include "OrderStore.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include "Clock.h"
#include "ServerConnection.h"
#include "ServerText.h"

namespace qor::platform {

int RunWrite(SqliteDatabase& db, const std::string& sql, const std::vector<Variant>& params) {
    SqliteStatement& stmt = db.Cached(sql);
    StatementReset reset{stmt};
    stmt.BindAll(params);
    stmt.Run();
    return db.Changes();
}

std::string ColumnString(const SqliteStatement& stmt, int column) { return std::string(stmt.ColumnText(column)); }

std::int64_t QueryWhole(SqliteDatabase& db, const std::string& sql, const std::vector<Variant>& params,
                        std::int64_t fallback) {
    SqliteStatement& stmt = db.Cached(sql);
    StatementReset reset{stmt};
    stmt.BindAll(params);
    if (!stmt.Step() || stmt.ColumnIsNull(0)) return fallback;
    return stmt.ColumnInt(0);
}

std::int64_t NextSequence(SqliteDatabase& db, const std::string& name, const std::string& key, int step) {
    SqliteStatement& stmt = db.Cached(
        "INSERT INTO QOR_SEQUENCE (SEQNAME, SEQKEY, SEQVALUE) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (SEQNAME, SEQKEY) DO UPDATE SET SEQVALUE = SEQVALUE + ?3 RETURNING SEQVALUE");
    StatementReset reset{stmt};
    stmt.BindAll({name, key, step});
    if (!stmt.Step()) throw ServerError("the counter " + name + " gave no value");
    const std::int64_t value = stmt.ColumnInt(0);
    while (stmt.Step()) {
    }
    return value;
}

std::string NowText() { return DateTimeToServerText(qor::Now()); }

std::string RandomDigits(int count) {
    // Bytes are drawn from the generator a few hundred at a time, each used
    // once: one draw costs as much as many. A forked child draws its own.
    struct Pool {
        unsigned char bytes[512];
        std::size_t used = sizeof bytes;
        pid_t owner = 0;
    };
    thread_local Pool pool;
    const pid_t self = getpid();
    if (pool.owner != self) {
        pool.used = sizeof pool.bytes;
        pool.owner = self;
    }
    std::string digits;
    digits.reserve(static_cast<std::size_t>(count));
    std::size_t from = pool.used;  // the bytes taken since, wiped at once
    while (static_cast<int>(digits.size()) < count) {
        if (pool.used == sizeof pool.bytes) {
            OPENSSL_cleanse(&pool.bytes[from], pool.used - from);
            if (RAND_bytes(pool.bytes, sizeof pool.bytes) != 1) throw ServerError("the random source failed");
            pool.used = from = 0;
        }
        const unsigned char b = pool.bytes[pool.used++];
        // 250 is a multiple of 10: bytes above it are dropped so every digit is as likely.
        if (b < 250) digits += static_cast<char>('0' + b % 10);
    }
    OPENSSL_cleanse(&pool.bytes[from], pool.used - from);
    return digits;
}

}  // namespace qor::platform
