/*
 * Builds a benchmark database once per temporary directory: a copy of the demo database with
 * kOrders customer orders and kSales till sales appended. Every value of a row is derived from its
 * index n, so the rows come out the same on every generation. The per-n helpers have external
 * linkage, which lets callers recompute any row's code, status, customer or contact fields without
 * reading the file. OrderBenchFile decides whether to generate, and WebOrders builds a search
 * condition over the web-source orders created before a given newest time.
 */
#include "OrderBenchData.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "Clock.h"
#include "ServerDatabase.h"
#include "TestFiles.h"

namespace qor::bench {

namespace {

using platform::SqliteDatabase;

// A file of this name in the temp directory is reused without checking its rows, so changing the
// generator needs a new name.
constexpr const char* kBenchFile = "qor-bench-orderhandler-v5.db";

// A handled order (paid, taken, cancelled) was handled within days of its creation.
bool Handled(const char* status) { return *status != 'B' && *status != 'N'; }
// The handling lag cycles through 0.2, 1.2, 2.2, 3.2 and 4.2 days with n; for example, n=7 gives
// 2.2.
double HandledAfterDays(int n) { return 0.2 + n % 5; }

std::string TimeText(platform::DateTime t) {
    const auto p = DecodeDateTime(t);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return text;
}

// Writes into file + ".part" in one transaction and renames only after a checkpoint. An
// interrupted run therefore never leaves a file that OrderBenchFile would take as finished.
void Generate(const std::string& file, platform::DateTime newest) {
    const std::string partial = file + ".part";
    std::filesystem::remove(partial);
    platform::testing::CopyDemoDatabase(partial);
    SqliteDatabase db = platform::OpenServerDatabase(partial, platform::OpenMode::Existing);
    db.Exec("BEGIN");
    auto order = db.Prepare(
        "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS, ORDERPASSWORD, "
        "RECEIVABLES, SEATCOUNT, SYSTEMBOOKING, CREATENODE, CREATEGROUP, CREATEUSER, CREATETIME, SALECLASSCODE, "
        "ORDERFROM, CLIENTTYPE, FETCHWAY, FAILTIME, PAYMODECODE, MEMBERCARDNO, ORDERHANDLERUSER, ORDERHANDLERTIME) "
        "VALUES ('01', ?1, ?2, 'H1', ?3, ?4, ?5, ?6, ?12, '01', ?7, ?8, ?9, 'SC000001', ?10, '3', '1', ?11, '', ?13, "
        "?14, ?15)");
    auto client = db.Prepare(
        "INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, CNAME, TEL, CELLPHONE, IDENTTYPEID, "
        "IDENTCODE, EMAIL, CADDRESS) VALUES ('01', ?1, ?2, ?3, ?4, ?5, 1, ?6, ?7, ?8)");
    auto level = db.Prepare(
        "INSERT INTO QOR_ORDER_DISCOUNT_SHOW (NODECODE, ORDERCODE, PRICELEVEL, SEATAMOUNT, DISCOUNT, PRICE, "
        "TICKETPRICE, TOTALPRICE) VALUES ('01', ?1, ?2, ?3, 100, ?4, ?4, ?5)");
    static const char* const groups[] = {"TC001", "BO001", "BO002"};
    static const char* const users[] = {"lina", "zhangw", "liuy"};
    static const char* const streets[] = {"世纪大道", "南京西路", "淮海中路", "中山北路", "漕溪北路", "人民路"};
    const platform::Variant none;
    for (int n = 0; n < kOrders + kSales; ++n) {
        const bool sale = n >= kOrders;  // a till's sale: source "1", no customer
        const std::string code = CodeOf(n);
        // Product, seats and price cycle with n. For example, n=5 gives P0000006, 2 seats, price
        // 380 and receivables 760.
        const std::string product = "P000000" + std::to_string(1 + n % 8);
        const int seats = 1 + n % 4;
        const double price = 180.0 + 100.0 * (n % 3);
        // Sales are spread evenly over kSpanSeconds by their position among kSales, ending at age
        // 0 for the last one. Customer orders take AgeOf instead.
        const int age = sale ? int((long long)(kOrders + kSales - 1 - n) * kSpanSeconds / kSales) : AgeOf(n);
        const platform::DateTime created{newest.days - age / 86400.0};
        const char* status = sale ? "A" : StatusOf(n);
        const bool handled = !sale && Handled(status);
        // The handling time is capped at newest, so no order is handled after it.
        const double handledAt = std::min(created.days + HandledAfterDays(n), newest.days);
        order.Reset();
        // Values follow the ?1..?15 numbering, not the column order. The twelfth value, 'N' for a
        // sale and 'Y' otherwise, fills SYSTEMBOOKING, and FAILTIME is the creation time plus
        // seven days.
        order.BindAll({platform::Variant(code), platform::Variant(product), platform::Variant(status),
                       sale ? none : platform::Variant(PasswordOf(n)), platform::Variant(price * seats),
                       platform::Variant(std::int64_t(seats)), platform::Variant(groups[n % 3]),
                       platform::Variant(users[n % 3]), platform::Variant(TimeText(created)),
                       platform::Variant(sale ? "1" : SourceOf(n)), platform::Variant(TimeText({created.days + 7})),
                       platform::Variant(sale ? "N" : "Y"), !sale && HasCard(n) ? platform::Variant(CardOf(n)) : none,
                       handled ? platform::Variant("lina") : none,
                       handled ? platform::Variant(TimeText({handledAt})) : none});
        order.Run();
        if (!sale) {
            // Contact details come from CustomerOf(n), so orders of the same customer share name,
            // phones, ID and address.
            const int k = CustomerOf(n);
            client.Reset();
            client.BindAll({platform::Variant(code), platform::Variant(product), platform::Variant(CustomerName(k)),
                            platform::Variant(TelOf(n)), platform::Variant(CellphoneOf(n)),
                            platform::Variant(IdentOf(n)), platform::Variant(EMailOf(n)),
                            platform::Variant("上海市" + std::string(streets[k % 6]) + std::to_string(1 + k % 900) +
                                              "号")});
            client.Run();
        }
        level.Reset();
        // One level row per order: level '1' to '3' from n % 3, at list price.
        level.BindAll({platform::Variant(code), platform::Variant(std::to_string(1 + n % 3)),
                       platform::Variant(std::int64_t(seats)), platform::Variant(price),
                       platform::Variant(price * seats)});
        level.Run();
    }
    db.Exec("COMMIT");
    // TRUNCATE folds the WAL into the main file. Resetting db closes it before the rename, and any
    // leftover -wal or -shm files of the .part name are removed.
    db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    db = SqliteDatabase();
    std::filesystem::rename(partial, file);
    for (const char* side : {"-wal", "-shm"}) std::filesystem::remove(partial + side);
}

}  // namespace

std::string CodeOf(int n) {
    char code[16];
    // For example, n=42 gives 90000042.
    std::snprintf(code, sizeof code, "9%07d", n);  // eight characters, as the server draws them, apart from the demo's
    return code;
}
// Order 0 is the oldest at nearly kSpanSeconds; order kOrders-1 is 0 seconds old. The long long
// product keeps the multiplication from overflowing int.
int AgeOf(int n) { return int((long long)(kOrders - 1 - n) * kSpanSeconds / kOrders); }
// Odd n are source 3, the source WebOrders searches; even n are source 2.
const char* SourceOf(int n) { return n % 2 ? "3" : "2"; }
const char* StatusOf(int n) {
    static const char* const statuses[] = {"B", "N", "R", "A", "C", "U"};
    // The status cycles every 12 n, each value held for two consecutive n. For example, n=2 picks
    // 'N' but is even and so becomes 'B', while n=3 keeps 'N'.
    const char* s = statuses[(n / 2) % 6];
    if (n % 2 == 0 && (s[0] == 'N' || s[0] == 'U')) return "B";  // call-centre orders are never N or U
    return s;
}
// The result lies in 0..kCustomers-1; the long product keeps the multiplication from overflowing
// int.
int CustomerOf(int n) { return int((n * 7919L) % kCustomers); }
std::string CustomerName(int k) {
    static const char* const surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴",
                                           "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗"};
    static const char* const given[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                        "勇", "艳", "杰", "娟", "涛", "明", "超", "秀", "霞", "平",
                                        "刚", "桂", "英", "华", "玉", "萍", "红", "鹏", "辉", "玲"};
    std::string name = surnames[k % 20];
    // For example, k=21 takes surname 1 and given 1; since 21 % 3 == 0, no second given character
    // is added.
    name += given[(k / 20) % 30];
    if (k % 3) name += given[(k / 600) % 30];  // one in three has a one-character given name
    return name;
}
// 10000000 + (customer×211 mod 90000000) always has eight digits, so every number is 139 followed
// by eight digits.
std::string CellphoneOf(int n) { return "139" + std::to_string(10000000 + CustomerOf(n) * 211L % 90000000); }
std::string TelOf(int n) { return "021-" + std::to_string(50000000 + CustomerOf(n)); }
std::string IdentOf(int n) { return "3101" + std::to_string(100000000000L + CustomerOf(n)); }
std::string EMailOf(int n) { return "c" + std::to_string(CustomerOf(n)) + "@example.com"; }
bool HasCard(int n) { return CustomerOf(n) % 4 == 0; }
std::string CardOf(int n) { return "8" + std::to_string(10000000 + CustomerOf(n)); }
// 100000 + (n×104729 mod 900000) always lies in 100000..999999: six digits.
std::string PasswordOf(int n) { return std::to_string(100000 + (n * 104729L) % 900000); }

// Generates only when the file is missing, so newest matters only on that first call.
std::string OrderBenchFile(DateTime newest) {
    const std::string file = (std::filesystem::temp_directory_path() / kBenchFile).string();
    if (!std::filesystem::exists(file)) Generate(file, newest);
    return file;
}

// Source-3 orders created from newest minus days up to newest; for example, days=7 starts the
// window seven days before newest. An empty status turns the status filter off through NoStatus.
TOrderHandlerSearchCondition WebOrders(const char* status, double days, DateTime newest, int groupScope) {
    TOrderHandlerSearchCondition c;
    c.OrderFrom = "3";
    c.NoOrderFrom = false;
    c.OrderStatus = status;
    c.NoStatus = !*status;
    c.CreateTimeFrom = {newest.days - days};
    c.CreateTimeTo = newest;
    c.NoCreateTime = false;
    c.GroupScope = groupScope;
    c.LoginUserLevel = "C";
    c.ScopeGroupCode = "TC001";
    return c;
}

}  // namespace qor::bench
