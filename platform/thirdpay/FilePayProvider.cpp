/*
 * Keeps the simulated provider's trades in an SQLite file that several processes share. Collect
 * checks the request, creates the file if it is missing, and opens it with a busy timeout. Then,
 * in one immediate write transaction, it either refuses an order already on file or numbers,
 * builds and inserts a new trade row. Query and Trades read through Select, which treats a missing
 * file as empty and never creates it. Every open checks that the trades table exists, each public
 * call holds the provider's mutex throughout, and SQLite failures surface as an Error naming the
 * file.
 */
#include "FilePayProvider.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "Clock.h"
#include "FormatUtils.h"
#include "ProgramDir.h"
#include "QORError.h"
#include "Sqlite.h"

namespace qor::platform {

namespace {

std::string UnreadableText(const std::string& file) { return "在线支付记录无法读取: " + file; }
std::string UnwritableText(const std::string& file) { return "在线支付记录无法写入: " + file; }

// One row a trade; an order is paid once, whatever the processes do.
constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE trades ("
    " id INTEGER PRIMARY KEY,"
    " orderCode TEXT NOT NULL UNIQUE,"
    " channel TEXT NOT NULL,"
    " tradeNo TEXT NOT NULL,"
    " amount INTEGER NOT NULL,"  // Currency in ten-thousandths
    " payTime TEXT NOT NULL,"
    " answer TEXT NOT NULL,"
    " operator TEXT NOT NULL);";

// TradeOfRow reads the columns in this order by index, and the insert binds them in this order
// after the id, so all three must change together.
constexpr const char* kColumns = "channel, tradeNo, orderCode, amount, payTime, answer, operator";

// A collecting process waits for another's write rather than fail.
constexpr int kBusyMillis = 10000;

// Makes the file whole under a temporary name and links it into place, so
// nobody ever opens a half-made one; a file that appeared meanwhile wins.
void CreateOnDemand(const std::string& file) {
    // Only a file that is already present is skipped. This check and the later link are separate
    // steps, which is why an EEXIST from link is accepted below.
    if (std::filesystem::exists(file)) return;
    std::error_code ec;
    const auto folder = std::filesystem::path(file).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    static std::atomic<unsigned> counter{0};
    // The process id plus a per-process counter keeps the temporary names of concurrent threads
    // and processes apart. O_EXCL refuses a name that already exists.
    const std::string tmp = file + ".new" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw Error(UnwritableText(file));
    ::close(fd);
    try {
        // The connection closes at the end of this scope, before the file is linked into place.
        SqliteDatabase db(tmp, SQLITE_OPEN_READWRITE);
        db.Exec(kSchema);
    } catch (const SqliteError&) {
        ::unlink(tmp.c_str());
        throw Error(UnwritableText(file));
    }
    // Unlike rename, link fails with EEXIST instead of replacing a file that another process
    // placed first. That file is kept and this one is dropped.
    const bool placed = ::link(tmp.c_str(), file.c_str()) == 0;
    // errno is saved before the unlink calls below can change it.
    const int error = errno;
    // Removing the temporary name leaves the linked file intact under its final name. The side
    // files carrying the temporary name are removed as well.
    for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((tmp + suffix).c_str());
    if (!placed && error != EEXIST) throw Error(UnwritableText(file));
}

SqliteDatabase Open(const std::string& file) {
    SqliteDatabase db;
    try {
        db = SqliteDatabase(file, SQLITE_OPEN_READWRITE);
        // Waits up to ten seconds for another process's lock rather than failing at once with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(db.Handle(), kBusyMillis);
        // A file that opens but holds no trades table is refused, so a stray or empty file is
        // never read as holding no trades.
        SqliteStatement check = db.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'trades'");
        if (!check.Step()) throw Error(UnreadableText(file));
    } catch (const SqliteError&) {
        throw Error(UnreadableText(file));
    }
    return db;
}

TPayTrade TradeOfRow(SqliteStatement& row, const std::string& file) {
    // A pay-mode code other than the two known ones is reported as an unreadable file, not
    // guessed.
    const auto channel = PayChannelOfCode(row.ColumnText(0));
    if (!channel) throw Error(UnreadableText(file));
    TPayTrade t;
    t.Channel = *channel;
    t.Info.TradeNo = std::string(row.ColumnText(1));
    t.Info.OrderCode = std::string(row.ColumnText(2));
    // The amount is stored as the Currency's raw integer, so it reads back exactly.
    t.Info.Amount = Currency::FromRaw(row.ColumnInt(3));
    t.Info.PayTime = std::string(row.ColumnText(4));
    t.Info.ReturnMsg = std::string(row.ColumnText(5));
    t.OperatorCode = std::string(row.ColumnText(6));
    return t;
}

// `where` is appended right after the table name, so it must be empty or begin with a space.
// `values` fill its placeholders in order.
std::vector<TPayTrade> Select(const std::string& file, const std::string& where, const std::vector<Variant>& values) {
    // A missing file holds no trades and is not made by a mere look.
    if (!std::filesystem::exists(file)) return {};
    SqliteDatabase db = Open(file);
    std::vector<TPayTrade> trades;
    try {
        SqliteStatement q = db.Prepare(std::string("SELECT ") + kColumns + " FROM trades" + where + " ORDER BY id");
        q.BindAll(values);
        while (q.Step()) trades.push_back(TradeOfRow(q, file));
    } catch (const SqliteError&) {
        throw Error(UnreadableText(file));
    }
    return trades;
}

}  // namespace

FilePayProvider::FilePayProvider(std::string fileName) : fileName_(std::move(fileName)) {}

std::string FilePayProvider::FileName() const {
    return fileName_.empty() ? BesideProgram(kTradesFileName) : fileName_;
}

TCollectResult FilePayProvider::Collect(PayChannel channel, const std::string& orderCode, Currency amount,
                                        const std::string& payCode, const std::string& operatorCode) {
    // Request faults and a malformed payer code are refused before the lock is taken or the file
    // is touched.
    if (const char* fault = PaymentRequestFault(orderCode, amount)) return TCollectResult::Refusal(fault);
    if (!IsValidPayCode(channel, payCode)) return TCollectResult::Refusal(kInvalidPayCodeText);

    // The mutex orders this process's threads; the write transaction below orders separate
    // processes.
    std::lock_guard lock(mutex_);
    const std::string file = FileName();
    CreateOnDemand(file);
    SqliteDatabase db = Open(file);
    try {
        // The look for an earlier payment and the new row are one write
        // transaction: a second process waits and then sees this trade.
        SqliteTransaction tx(db);
        SqliteStatement paid = db.Prepare("SELECT 1 FROM trades WHERE orderCode = ?");
        paid.BindAll({Variant(orderCode)});
        // Returning here leaves the transaction uncommitted, so its destructor rolls it back.
        if (paid.Step()) return TCollectResult::Refusal(kDuplicateOrderText);
        // The next id is one above the largest, or 1 in an empty table. It is read inside the
        // write transaction, so no other writer can take the same number meanwhile.
        SqliteStatement last = db.Prepare("SELECT COALESCE(MAX(id), 0) + 1 FROM trades");
        last.Step();
        const std::int64_t id = last.ColumnInt(0);
        // Both reads are reset so that neither stays open while the insert writes.
        last.Reset();
        paid.Reset();

        const DateTime now = Now();
        TPayTrade trade;
        trade.Channel = channel;
        char sequence[24];
        // The id is zero-padded to six digits, so 42 gives "000042"; ids above 999999 simply get
        // longer.
        std::snprintf(sequence, sizeof sequence, "%06lld", static_cast<long long>(id));
        // The trade number joins the channel's pay-mode code, the time to the second and the
        // sequence. The sequence keeps two trades made in the same second apart.
        trade.Info.TradeNo = PayModeCode(channel) + FormatDateTime("yyyymmddhhnnss", now) + sequence;
        trade.Info.OrderCode = orderCode;
        trade.Info.Amount = amount;
        trade.Info.PayTime = FormatDateTime("yyyy-mm-dd hh:nn:ss", now);
        trade.Info.ReturnMsg = "支付成功，交易号：" + trade.Info.TradeNo;
        trade.OperatorCode = operatorCode;

        SqliteStatement insert = db.Prepare(std::string("INSERT INTO trades (id, ") + kColumns +
                                            ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        insert.BindAll({Variant(id), Variant(std::string(PayModeCode(channel))), Variant(trade.Info.TradeNo),
                        Variant(orderCode), Variant(amount.Raw()), Variant(trade.Info.PayTime),
                        Variant(trade.Info.ReturnMsg), Variant(operatorCode)});
        // The UNIQUE orderCode column would also refuse a second row for the order, surfacing as
        // SqliteError.
        insert.Run();
        tx.Commit();
        return TCollectResult::Payment(trade);
    } catch (const SqliteError&) {
        // Errors thrown by CreateOnDemand and Open pass through unchanged; only SQLite errors
        // inside the transaction are mapped here.
        throw Error(UnwritableText(file));
    }
}

std::optional<TPayTrade> FilePayProvider::Query(const std::string& orderCode) {
    std::lock_guard lock(mutex_);
    // orderCode is unique in the table, so at most one row matches.
    std::vector<TPayTrade> found = Select(FileName(), " WHERE orderCode = ?", {Variant(orderCode)});
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::vector<TPayTrade> FilePayProvider::Trades() const {
    std::lock_guard lock(mutex_);
    // An empty where clause reads every row, ordered by id.
    return Select(FileName(), "", {});
}

}  // namespace qor::platform
