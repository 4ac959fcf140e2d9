// Opening the database file: settings, schema migrations, files refused
// untouched, and the demo database.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "PipeProxy.h"
#include "AppServer.h"
#include "Clock.h"
#include "ColumnGuards.h"
#include "HoldSweep.h"
#include "Digest.h"
#include "OrderTestSupport.h"
#include "ServerDatabase.h"
#include "ServerDateText.h"
#include "TestSupport.h"

namespace qor::platform {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Version-1 script creating table A. The migration tests pass small arrays of such scripts to
// OpenServerDatabase in place of SchemaScripts(), and SchemaVersion then equals the number of
// scripts given, as the tests check.
const SqlScript kFirst{1, "0001_a.sql", "CREATE TABLE A (ID INTEGER PRIMARY KEY, NAME VARCHAR(10));"};
// Adds a column to A and a table B whose ID must name a row of A. This lets one test check both
// that A's rows survive the ALTER and that the foreign key holds after a migration.
const SqlScript kSecond{2, "0002_b.sql",
                        "ALTER TABLE A ADD COLUMN NOTE TEXT; CREATE TABLE B (ID INTEGER REFERENCES A (ID));"};
// Shares version 2 with kSecond. Its INSERT of ID 1 collides with the row the failed-migration
// test already put into A, so the script fails after C was created, and the test can check that C
// is gone.
const SqlScript kBroken{2, "0002_broken.sql", "CREATE TABLE C (X); INSERT INTO A (ID) VALUES (1);"};

// Reads only the first column of the first row. A query that returns no row and a NULL value both
// come back as "<null>", so callers cannot tell the two apart.
std::string QueryText(SqliteDatabase& db, const std::string& sql) {
    auto stmt = db.Prepare(sql);
    // Step() false means the statement produced no row.
    if (!stmt.Step() || stmt.ColumnIsNull(0)) return "<null>";
    return std::string(stmt.ColumnText(0));
}

// Why SQLite refused the statement; empty when it ran.
std::string Refused(SqliteDatabase& db, const std::string& sql) {
    try {
        db.Exec(sql);
    } catch (const SqliteError& e) {
        return e.what();
    }
    return {};
}

TEST(DatabaseTest, FreshDatabaseHasEveryMigrationAndTheSettings) {
    TempDir dir;
    const std::string file = dir.File("new.db");
    // Create mode on a missing file applies every script of SchemaScripts() in turn.
    SqliteDatabase db = OpenServerDatabase(file, OpenMode::Create);
    // The version must equal the script count, meaning each script ran once. The GE 1 check keeps
    // an empty script list from passing this test trivially.
    EXPECT_EQ(SchemaVersion(db), static_cast<int>(SchemaScripts().size()));
    EXPECT_GE(SchemaVersion(db), 1);
    // WAL is a mode stored in the file itself, so this reads what the open left behind.
    EXPECT_EQ(QueryText(db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(QueryText(db, "PRAGMA synchronous"), "1");  // NORMAL
    // foreign_keys is a setting of each connection, not of the file, so this shows that
    // OpenServerDatabase turns it on for the connection it returns.
    EXPECT_EQ(QueryText(db, "PRAGMA foreign_keys"), "1");
    // The names are distinct, so a count of 4 means every one of the four core objects exists.
    EXPECT_EQ(QueryText(db, "SELECT count(*) FROM sqlite_schema WHERE name IN "
                            "('QOR_NODE', 'QOR_GROUP', 'QOR_USER', 'QOR_SYSINFO_SHOW')"),
              "4");
}

// Date-times are bound and compared as this text: zero-padded, to the second.
TEST(DatabaseTest, DateTimesAreWrittenAsTheDatabaseStoresThem) {
    const struct {
        DateTimeParts at;
        const char* text;
    } cases[] = {
        {{2026, 12, 18, 0, 7, 46, 0}, "2026-12-18 00:07:46"},
        {{1899, 12, 30, 0, 0, 0, 0}, "1899-12-30 00:00:00"},
        {{999, 1, 2, 3, 4, 5, 0}, "0999-01-02 03:04:05"},
        {{9999, 12, 31, 23, 59, 59, 999}, "9999-12-31 23:59:59"},
    };
    // Each case runs out and back: parts to DateTime, DateTime to text, text back to DateTime,
    // then text again. The second comparison shows the text round trip is stable. Year 999 comes
    // out as "0999". In the last case the 999 milliseconds are dropped, not rounded, so 23:59:59
    // stays in year 9999.
    for (const auto& c : cases) {
        const DateTime value = EncodeDateTime(c.at);
        EXPECT_EQ(DateTimeToServerText(value), c.text);
        const auto back = ServerTextToDateTime(c.text);
        // ASSERT leaves the whole test here, not just this case, so the cases after a parse
        // failure go unchecked.
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(DateTimeToServerText(*back), c.text);
    }
}

TEST(DatabaseTest, ExistingModeNeedsTheFile) {
    TempDir dir;
    const std::string file = dir.File("missing.db");
    // Existing mode must refuse a missing file with a message saying it does not exist.
    EXPECT_NE(testing::Refusal([&] { OpenServerDatabase(file, OpenMode::Existing); }).find("does not exist"),
              std::string::npos);
    // The refusal must not leave behind an empty file created as a side effect of the failed open.
    EXPECT_FALSE(std::filesystem::exists(file));
    // AppServer::Open over the same missing path reports this as a ServerError.
    EXPECT_THROW(AppServer::Open(file), ServerError);
}

TEST(DatabaseTest, OpeningAnUpToDateDatabaseTakesNoWriteLock) {
    TempDir dir;
    const std::string file = dir.File("qor.db");
    OpenServerDatabase(file, OpenMode::Create);
    // A plain connection, opened without OpenServerDatabase, stands for a second server holding
    // the file.
    SqliteDatabase writer(file, SQLITE_OPEN_READWRITE);
    RegisterServerFunctions(writer);  // the column guards call them
    // BEGIN IMMEDIATE takes the write lock at once and keeps it until the COMMIT below. Any schema
    // or guard write during the open therefore could not get the lock, so the NO_THROW shows an
    // up-to-date open writes nothing.
    writer.Exec("BEGIN IMMEDIATE");
    // Declared outside the macro so the opened connection lives until the end of the test, while
    // the writer still holds its lock.
    SqliteDatabase opened;
    EXPECT_NO_THROW(opened = OpenServerDatabase(file, OpenMode::Existing));
    writer.Exec("COMMIT");
}

// The column guards are built into the file when its schema changed since
// they were built, at the next open, and only then; a program without the
// server's functions cannot write the file's tables past them.
TEST(DatabaseTest, ColumnGuardsFollowTheSchemaAtTheNextOpen) {
    TempDir dir;
    const std::string file = dir.File("qor.db");
    OpenServerDatabase(file, OpenMode::Create);
    auto schemaVersion = [&] {
        SqliteDatabase db(file, SQLITE_OPEN_READONLY);
        return QueryText(db, "PRAGMA schema_version");
    };
    // Recorded right after Create, when the guards were first built.
    const std::string built = schemaVersion();
    {
        // Scoped so this connection is closed before the version is read again.
        SqliteDatabase db = OpenServerDatabase(file, OpenMode::Existing);
        EXPECT_TRUE(ColumnGuardsCurrent(db));
    }
    EXPECT_EQ(schemaVersion(), built) << "an open of a current file built the guards again";

    {
        // A connection without the server's functions, standing for another program that changes
        // the schema.
        SqliteDatabase other(file, SQLITE_OPEN_READWRITE);
        // Adding a column changes the schema, so the stored guards no longer match it.
        other.Exec("ALTER TABLE QOR_NODE ADD COLUMN RANK INTEGER");
        EXPECT_FALSE(ColumnGuardsCurrent(other));
        // Refusal expects a ServerError, so the SqliteError is rethrown as one. The message shows
        // the existing guard calls QOR_COLUMNS_FIT, which this connection does not have, so the
        // insert fails instead of slipping past the guard.
        EXPECT_NE(testing::Refusal([&] {
                      try {
                          other.Exec("INSERT INTO QOR_NODE (NodeCode, CName) VALUES ('98', 'x')");
                      } catch (const SqliteError& e) {
                          throw ServerError(e.what());
                      }
                  }).find("no such function: QOR_COLUMNS_FIT"),
                  std::string::npos);
    }
    // The next server open rebuilds the guards. The new RANK column then gets a rule of its own:
    // 'first' is refused as not a whole number, while 1 is accepted.
    SqliteDatabase db = OpenServerDatabase(file, OpenMode::Existing);
    EXPECT_TRUE(ColumnGuardsCurrent(db));
    EXPECT_EQ(Refused(db, "INSERT INTO QOR_NODE (NodeCode, CName, RANK) VALUES ('99', 'x', 'first')"),
              "value does not fit: QOR_NODE.RANK holds a whole number");
    db.Exec("INSERT INTO QOR_NODE (NodeCode, CName, RANK) VALUES ('99', 'x', 1)");
}

// A connection reads each guard's list once and keeps it: every later run of
// a statement is judged again, each table by its own list.
TEST(DatabaseTest, ColumnGuardsJudgeEveryRunOfAKeptStatement) {
    TempDir dir;
    const std::string file = dir.File("qor.db");
    SqliteDatabase db = OpenServerDatabase(file, OpenMode::Create);
    // Resets and rebinds before each run so the same kept statement is used again. After a failure
    // it resets once more, so the next call starts from a clean statement. An empty string means
    // the run succeeded.
    const auto refusal = [&](SqliteStatement& stmt, const std::vector<Variant>& values) {
        stmt.Reset();
        stmt.BindAll(values);
        try {
            stmt.Run();
        } catch (const SqliteError& e) {
            stmt.Reset();
            return std::string(e.what());
        }
        return std::string();
    };
    // Cached hands back a statement the connection keeps. Both statements are reused across the
    // two rounds, without being prepared again.
    SqliteStatement& node = db.Cached("INSERT INTO QOR_NODE (NodeCode, CName) VALUES (?, ?)");
    SqliteStatement& counter = db.Cached("INSERT INTO QOR_SEQUENCE (SEQNAME, SEQKEY, SEQVALUE) VALUES ('T', ?, ?)");
    // Round 0 uses code "90": "90" fits, "909" has three characters against the limit of 2 and is
    // refused, SEQVALUE "many" is refused and 7 is accepted. Round 1 repeats this with "91". The
    // same refusals show each kept statement is judged on every run, each against its own table's
    // list.
    for (int round = 0; round < 2; ++round) {
        const std::string n = std::to_string(90 + round);
        EXPECT_EQ(refusal(node, {n, "x"}), "");
        EXPECT_EQ(refusal(node, {n + "9", "y"}), "text too long: QOR_NODE.NodeCode holds at most 2 characters");
        EXPECT_EQ(refusal(counter, {n, "many"}), "value does not fit: QOR_SEQUENCE.SEQVALUE holds a whole number");
        EXPECT_EQ(refusal(counter, {n, 7}), "");
    }
}

// The server process's sessions take their connections from the idle ones a
// session left, and find nothing of that session in them.
TEST(IdleConnectionsTest, ASessionsConnectionServesTheNextWithNothingOfTheFirstLeft) {
    TempDir dir;
    const std::string file = dir.File("qor.db");
    OpenServerDatabase(file, OpenMode::Create);
    // A pool with its default bound, holding connections to one file.
    IdleConnections connections(file);
    int hooks = 0;
    sqlite3* first = nullptr;
    {
        SqliteDatabase db = connections.Take();
        // The raw handle is kept so a later Take can be shown to hand back this very connection.
        first = db.Handle();
        // The hook counts commits. It belongs to the first session and must not fire for the next
        // one.
        db.SetBeforeCommit([&] { ++hooks; });
        // A session's own search function, as each session registers one.
        ASSERT_EQ(sqlite3_create_function_v2(
                      db.Handle(), "QOR_ORDERS_WHERE", 2, SQLITE_UTF8, &hooks,
                      [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_text(ctx, "mine", -1, nullptr); },
                      nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Committing an empty transaction runs the hook once.
        SqliteTransaction tx(db);
        tx.Commit();
        EXPECT_EQ(hooks, 1);
    }
    // Destroying the session's connection at the end of the block returns it to the pool instead
    // of closing it.
    EXPECT_EQ(connections.Idle(), 1u);
    SqliteDatabase db = connections.Take();
    // The same handle proves the connection was reused. The checks below therefore test what was
    // cleared from it between sessions.
    EXPECT_EQ(db.Handle(), first);
    EXPECT_EQ(connections.Idle(), 0u);
    SqliteTransaction tx(db);
    tx.Commit();
    // A second commit on the reused connection must leave the count at 1.
    EXPECT_EQ(hooks, 1) << "the first session's hook ran in the second's commit";
    try {
        // The first session's function would have answered "mine". The error shows it was replaced
        // by a version that only answers inside a pipe statement.
        db.Exec("SELECT QOR_ORDERS_WHERE('CELLPHONE', '1')");
        ADD_FAILURE() << "the first session's search function answered the second";
    } catch (const SqliteError& e) {
        EXPECT_STREQ(e.what(), "QOR_ORDERS_WHERE is answered only in a statement of the pipe");
    }
}

TEST(IdleConnectionsTest, AConnectionLeftWithSomethingOfItsSessionIsClosed) {
    TempDir dir;
    const std::string file = dir.File("qor.db");
    OpenServerDatabase(file, OpenMode::Create);
    IdleConnections connections(file);
    // Each entry leaves a different piece of session state behind on the connection it was given.
    const std::map<std::string, std::function<void(SqliteDatabase&)>> leftovers = {
        {"an open transaction", [](SqliteDatabase& db) { db.Exec("BEGIN; SELECT count(*) FROM QOR_NODE"); }},
        {"a temporary table", [](SqliteDatabase& db) { db.Exec("CREATE TEMP TABLE T (X)"); }},
        {"an attached database", [](SqliteDatabase& db) { db.Exec("ATTACH ':memory:' AS aux"); }},
        {"a statement half read", [](SqliteDatabase& db) {
             // The kept statement is stepped once and not reset, so it stays active when the
             // connection is given back.
             EXPECT_TRUE(db.Cached("SELECT name FROM sqlite_schema").Step());
         }},
    };
    // Every leftover must make the pool close the connection, so each round takes a fresh one and
    // Idle stays at 0.
    for (const auto& [what, leave] : leftovers) {
        {
            SqliteDatabase db = connections.Take();
            leave(db);
        }
        EXPECT_EQ(connections.Idle(), 0u) << what;
    }
}

// A connection taken is checked as a new one: the schema another program
// changed meanwhile gets its guards, and a file put in the path's place is
// read, not the one the idle connection had open.
TEST(IdleConnectionsTest, AConnectionTakenSeesTheFileAsItIsNow) {
    TempDir dir;
    const std::string file = dir.File("qor.db");
    OpenServerDatabase(file, OpenMode::Create);
    // The bound of 2 allows two idle connections. This test never has more than one.
    IdleConnections connections(file, 2);
    // The result is a temporary destroyed at the end of this statement. Its connection goes idle
    // before the schema changes below.
    connections.Take();
    {
        // A plain connection changes the schema while the pooled one sits idle.
        SqliteDatabase other(file, SQLITE_OPEN_READWRITE);
        other.Exec("ALTER TABLE QOR_NODE ADD COLUMN RANK INTEGER");
    }
    {
        // The connection taken back must have its guards rebuilt for the new RANK column, as a
        // fresh open would.
        SqliteDatabase db = connections.Take();
        EXPECT_TRUE(ColumnGuardsCurrent(db));
        EXPECT_EQ(Refused(db, "INSERT INTO QOR_NODE (NodeCode, CName, RANK) VALUES ('99', 'x', 'first')"),
                  "value does not fit: QOR_NODE.RANK holds a whole number");
    }
    // The connection went back to the pool after this checked use.
    ASSERT_EQ(connections.Idle(), 1u);

    const std::string replacement = dir.File("replacement.db");
    {
        // A complete server database with a row the original file lacks, used to tell the two
        // files apart.
        SqliteDatabase db = OpenServerDatabase(replacement, OpenMode::Create);
        db.Exec("INSERT INTO QOR_NODE (NodeCode, CName) VALUES ('42', 'restored')");
    }
    // The rename puts a different file at the path. A connection opened before it still refers to
    // the old file.
    std::filesystem::rename(replacement, file);
    SqliteDatabase db = connections.Take();
    // Finding the '42' row means Take read the file now at the path.
    EXPECT_EQ(QueryText(db, "SELECT CName FROM QOR_NODE WHERE NodeCode = '42'"), "restored");
    // The old idle connection was not kept alongside the new one.
    EXPECT_EQ(connections.Idle(), 0u);
}

TEST(IdleConnectionsTest, NoMoreWaitThanTheBoundAndNoneOutlivesItsPool) {
    TempDir dir;
    const std::string file = dir.File("qor.db");
    OpenServerDatabase(file, OpenMode::Create);
    IdleConnections connections(file, 2);
    {
        std::vector<SqliteDatabase> sessions;
        // Three sessions take connections at once, and all three are returned when the vector is
        // destroyed. With a bound of 2, only two stay idle.
        for (int i = 0; i < 3; ++i) sessions.push_back(connections.Take());
    }
    EXPECT_EQ(connections.Idle(), 2u);

    SqliteDatabase outliving;
    {
        // A pool destroyed while one of its connections is still out.
        IdleConnections gone(file);
        outliving = gone.Take();
    }
    // The connection still works after its pool is gone. A freshly created database has no nodes,
    // hence "0".
    EXPECT_EQ(QueryText(outliving, "SELECT count(*) FROM QOR_NODE"), "0");
    // Replacing it destroys the connection. There is no pool to return to, so it must be closed,
    // and the test passes if this runs cleanly.
    outliving = SqliteDatabase();  // closed, with no pool to go back to
}

TEST(DatabaseTest, LaterMigrationsKeepExistingRows) {
    TempDir dir;
    const std::string file = dir.File("m.db");
    const SqlScript one[] = {kFirst};
    const SqlScript two[] = {kFirst, kSecond};
    {
        // Only kFirst is applied, giving version 1.
        SqliteDatabase db = OpenServerDatabase(file, OpenMode::Create, one);
        EXPECT_EQ(SchemaVersion(db), 1);
        db.Exec("INSERT INTO A (ID, NAME) VALUES (1, '甲'), (2, '乙')");
    }
    {
        // With kFirst already recorded, only kSecond runs on this open.
        SqliteDatabase db = OpenServerDatabase(file, OpenMode::Existing, two);
        EXPECT_EQ(SchemaVersion(db), 2);
        EXPECT_EQ(QueryText(db, "SELECT group_concat(NAME, ',') FROM (SELECT NAME FROM A ORDER BY ID)"), "甲,乙");
        // The existing row gets NULL in the new column.
        EXPECT_EQ(QueryText(db, "SELECT NOTE FROM A WHERE ID = 2"), "<null>");
        // This row of B names A's row 1, which exists, so the insert succeeds.
        db.Exec("INSERT INTO B VALUES (1)");
        // Foreign keys are on after a migration too.
        EXPECT_THROW(db.Exec("INSERT INTO B VALUES (9)"), SqliteError);
    }
    // Opening again applies nothing twice.
    SqliteDatabase db = OpenServerDatabase(file, OpenMode::Existing, two);
    // The counts 2 and 1 show neither script ran again: rerunning kFirst's CREATE TABLE A would
    // fail, and rerunning kSecond would add its column a second time.
    EXPECT_EQ(QueryText(db, "SELECT count(*) FROM A"), "2");
    EXPECT_EQ(QueryText(db, "SELECT count(*) FROM B"), "1");
}

// A file as a server with its first `scripts` migrations, holding `rows`.
void MakeOlderDatabase(const std::string& file, std::size_t scripts, const std::string& rows) {
    // SchemaScripts().first(n) applies only the first n scripts, giving a file as an older server
    // left it. An ASSERT failure here returns from this helper only, not from the calling test.
    SqliteDatabase db = OpenServerDatabase(file, OpenMode::Create, SchemaScripts().first(scripts));
    ASSERT_EQ(SchemaVersion(db), static_cast<int>(scripts));
    db.Exec(rows);
}

// The order head was rebuilt with its key led by the order code, and web
// customers got their mask flag: a database made before keeps every value.
TEST(DatabaseTest, AnOlderDatabaseKeepsItsOrdersAndItsWebCustomersAreMasked) {
    TempDir dir;
    const std::string file = dir.File("old.db");
    const auto all = SchemaScripts();
    // W1 is a web order (sale class WEBQJ) and S1 a box-office order with NULL password and
    // handler group. Each has one customer row.
    MakeOlderDatabase(file, 20,
                      "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS, "
                      "SALECLASSCODE, ORDERFROM, CREATETIME, ORDERPASSWORD, ORDERHANDLERGROUP) VALUES "
                      "('01', 'W1', 'P1', 'A1', 'B', 'WEBQJ', '3', '2026-01-02 03:04:05', '123456', 'G1'), "
                      "('01', 'S1', 'P1', 'A1', 'A', 'SC01', '1', '2026-01-02 03:04:06', NULL, NULL);"
                      "INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, CNAME) VALUES ('01', 'W1', '欧阳娜'), "
                      "('01', 'S1', '陈晓明');");
    SqliteDatabase db = OpenServerDatabase(file, OpenMode::Existing);
    EXPECT_EQ(SchemaVersion(db), static_cast<int>(all.size()));
    // Every value is joined into one string per order, with NULL shown as '-'. For example S1
    // gives "S1ASC012026-01-02 03:04:06--".
    EXPECT_EQ(QueryText(db, "SELECT group_concat(ORDERCODE || ORDERSTATUS || SALECLASSCODE || CREATETIME || "
                            "coalesce(ORDERPASSWORD, '-') || coalesce(ORDERHANDLERGROUP, '-'), ',') "
                            "FROM (SELECT * FROM QOR_ORDER_SHOW ORDER BY ORDERCODE)"),
              "S1ASC012026-01-02 03:04:06--,W1BWEBQJ2026-01-02 03:04:05123456G1");
    // The migration sets MASKED to Y for the customer of the WEBQJ order and to N for the
    // box-office one.
    EXPECT_EQ(QueryText(db, "SELECT group_concat(ORDERCODE || CNAME || MASKED, ',') "
                            "FROM (SELECT * FROM QOR_ORDER_CLIENT_SHOW ORDER BY ORDERCODE)"),
              "S1陈晓明N,W1欧阳娜Y");
}

// The sweep finds the orders in the making by their holder: a database made
// before keeps every order, its open box-office orders get a holder no
// connection has (so the sweep still frees them), and the rest let theirs go.
TEST(DatabaseTest, AnOlderDatabasesOpenOrdersAreHeldForTheSweep) {
    TempDir dir;
    const std::string file = dir.File("old.db");
    // N1 is an open box-office order with no holder. N2 is open, with a holder and a NULL
    // ORDERFROM. A1 is in state A but has a holder. W1 is an open web order with no holder.
    MakeOlderDatabase(file, 29,
                      "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS, "
                      "ORDERFROM, CREATETIME, HOLDCONNECTION) VALUES "
                      "('01', 'N1', 'P1', 'A1', 'N', '1', '2026-01-02 03:04:05', NULL), "
                      "('01', 'N2', 'P1', 'A1', 'N', NULL, '2026-01-02 03:04:06', '1234567890123456'), "
                      "('01', 'A1', 'P1', 'A1', 'A', '1', '2026-01-02 03:04:07', '1234567890123456'), "
                      "('01', 'W1', 'P1', 'A1', 'N', '3', '2026-01-02 03:04:08', NULL)");
    SqliteDatabase db = OpenServerDatabase(file, OpenMode::Existing);
    const auto orders = [&] {
        return QueryText(db, "SELECT group_concat(ORDERCODE || ORDERSTATUS || coalesce(HOLDCONNECTION, '-'), ',') "
                             "FROM (SELECT * FROM QOR_ORDER_SHOW ORDER BY ORDERCODE)");
    };
    // After the migration, A1 has lost its holder, N1 has been given "0", N2 keeps its own and W1
    // still has none.
    EXPECT_EQ(orders(), "A1A-,N1N0,N2N1234567890123456,W1N-");
    SqliteTransaction tx(db);
    // Two orders are released, N1 and N2: both go to C and lose their holders. W1 is untouched
    // because it has no holder, and A1 because it is not open.
    EXPECT_EQ(SweepStaleHolds(db, "01").released, 2);
    EXPECT_EQ(orders(), "A1A-,N1C-,N2C-,W1N-");
}

// The order's rows hang on their order and the states are the server's:
// a database made before keeps every row it had, even one that breaks the
// rule, and from then on no write can break it.
TEST(DatabaseTest, TheSchemaHoldsTheOrdersIntegrityAndKeepsOlderRows) {
    TempDir dir;
    const std::string file = dir.File("old.db");
    // Written under an older schema: the customer and the pay line of order GONE have no order row
    // behind them.
    MakeOlderDatabase(file, 23,
                      "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS) "
                      "VALUES ('01', 'O1', 'P1', 'A1', 'B');"
                      "INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, CNAME) VALUES ('01', 'O1', '陈晓明'), "
                      "('01', 'GONE', '欧阳娜');"
                      "INSERT INTO QOR_ORDER_ACCOUNT_SHOW (NODECODE, PKID, ORDERCODE, PAYMODECODE, RELACCEPTABLES) "
                      "VALUES ('01', 1, 'GONE', 'X', 10);");
    SqliteDatabase db = OpenServerDatabase(file, OpenMode::Existing);
    EXPECT_EQ(QueryText(db, "SELECT group_concat(ORDERCODE || CNAME, ',') FROM "
                            "(SELECT * FROM QOR_ORDER_CLIENT_SHOW ORDER BY ORDERCODE)"),
              "GONE欧阳娜,O1陈晓明");
    EXPECT_EQ(QueryText(db, "SELECT count(*) FROM QOR_ORDER_ACCOUNT_SHOW"), "1");
    // The foreign-key check lists both tables. This shows the new keys exist and the orphan rows
    // were copied across as they were.
    EXPECT_EQ(QueryText(db, "SELECT group_concat(\"table\", ',') FROM (SELECT DISTINCT \"table\" FROM "
                            "pragma_foreign_key_check ORDER BY 1)"),
              "QOR_ORDER_ACCOUNT_SHOW,QOR_ORDER_CLIENT_SHOW")
        << "kept as they were";
    EXPECT_EQ(QueryText(db, "PRAGMA integrity_check"), "ok");

    // Each write breaks one rule. Each case runs against the state the earlier cases left, since
    // all of them must fail.
    const struct {
        const char* name;
        const char* write;
    } refused[] = {
        {"a customer of no order", "INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE) VALUES ('01', 'NONE')"},
        {"a customer moved to no order", "UPDATE QOR_ORDER_CLIENT_SHOW SET ORDERCODE = 'NONE' WHERE ORDERCODE = 'O1'"},
        {"a pay line of no order", "INSERT INTO QOR_ORDER_ACCOUNT_SHOW (NODECODE, PKID, ORDERCODE, PAYMODECODE, "
                                   "RELACCEPTABLES) VALUES ('01', 2, 'NONE', 'X', 1)"},
        {"a level row of no order", "INSERT INTO QOR_ORDER_DISCOUNT_SHOW (NODECODE, ORDERCODE, PRICELEVEL) "
                                    "VALUES ('01', 'NONE', 'A')"},
        {"a ticket of no order", "INSERT INTO QOR_TICKET_SHOW (NODECODE, ORDERCODE, SEATCODE, PRODUCTCODE, BARCODE, "
                                 "TICKETSERIAL, PARVALUE, PRINTTIME) VALUES ('01', 'NONE', 1, 'P1', 'B1', 1, 0, '')"},
        {"an order of another node", "INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE) VALUES ('02', 'O1')"},
        {"the order of a customer deleted", "DELETE FROM QOR_ORDER_SHOW WHERE ORDERCODE = 'O1'"},
        {"an order state the server does not know", "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'X'"},
        {"an order without state", "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, "
                                   "ORDERSTATUS) VALUES ('01', 'O2', 'P1', 'A1', '')"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        SqliteTransaction tx(db);
        bool failed = false;
        try {
            // The commit is inside the try because the key to the order is checked at commit: "a
            // customer of no order" inserts without error and only the commit throws. That follows
            // from the O3 case below, which writes rows before their order.
            db.Exec(c.write);
            tx.Commit();
        } catch (const SqliteError&) {
            failed = true;
        }
        EXPECT_TRUE(failed);
    }
    // The delete and the state change were both undone, so O1 stays in state B.
    EXPECT_EQ(QueryText(db, "SELECT ORDERCODE || ORDERSTATUS FROM QOR_ORDER_SHOW"), "O1B");
    // Every state the server knows is taken, and the rows of an order may be written before it.
    for (const char* state : {"N", "B", "P", "R", "A", "O", "C", "U"})
        EXPECT_NO_THROW(db.Exec(std::string("UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = '") + state + "'")) << state;
    // O3's level row is written before O3 itself. The order arrives within the same transaction,
    // so the commit succeeds.
    SqliteTransaction tx(db);
    db.Exec("INSERT INTO QOR_ORDER_DISCOUNT_SHOW (NODECODE, ORDERCODE, PRICELEVEL) VALUES ('01', 'O3', 'A');"
            "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE) VALUES ('01', 'O3', 'P1', 'A1')");
    EXPECT_NO_THROW(tx.Commit());
}

// The demo theatre keeps to it, and a seat keeps to its states and its order.
TEST(DatabaseTest, TheDemoSeatsKeepToTheirStatesAndOrders) {
    TempDir dir;
    const std::string file = dir.File("demo.db");
    testing::CopyDemoDatabase(file);
    SqliteDatabase db = OpenServerDatabase(file, OpenMode::Existing);
    // The demo file has no rows that break a foreign key.
    EXPECT_EQ(QueryText(db, "SELECT count(*) FROM pragma_foreign_key_check"), "0");
    // The lowest free seat code. It is put into the SQL unquoted, which relies on seat codes being
    // numbers.
    const std::string seat = QueryText(db, "SELECT min(SEATCODE) FROM QOR_SEAT_SHOW WHERE STATUS = 'F'");
    for (const std::string& write : {"UPDATE QOR_SEAT_SHOW SET STATUS = 'Z' WHERE SEATCODE = " + seat,
                                    "UPDATE QOR_SEAT_SHOW SET STATUS = 'B', ORDERCODE = 'NONE' WHERE SEATCODE = " + seat}) {
        SCOPED_TRACE(write);
        // Both the unknown state Z and a booking that names order NONE must be refused.
        EXPECT_THROW(db.Exec(write), SqliteError);
    }
    // The seat stays free, with no order.
    EXPECT_EQ(QueryText(db, "SELECT STATUS || coalesce(ORDERCODE, '-') FROM QOR_SEAT_SHOW WHERE SEATCODE = " + seat), "F-");
}

TEST(DatabaseTest, FailedMigrationLeavesTheDatabaseAtItsVersion) {
    TempDir dir;
    const std::string file = dir.File("m.db");
    const SqlScript one[] = {kFirst};
    const SqlScript broken[] = {kFirst, kBroken};
    {
        // Under version 1, A holds the row ID 1 that kBroken will collide with.
        SqliteDatabase db = OpenServerDatabase(file, OpenMode::Create, one);
        db.Exec("INSERT INTO A (ID, NAME) VALUES (1, 'x')");
    }
    // kBroken inserts a duplicate key after creating C: the whole file is undone.
    const std::string message = testing::Refusal([&] { OpenServerDatabase(file, OpenMode::Existing, broken); });
    // The refusal names the script that failed, so the message points at the failing file.
    EXPECT_NE(message.find("0002_broken.sql"), std::string::npos) << message;
    const SqlScript firstOnly[] = {kFirst};
    // The same file opens again with only kFirst. Version 1, no table C and the intact row show
    // the whole failed script was undone.
    SqliteDatabase db = OpenServerDatabase(file, OpenMode::Existing, firstOnly);
    EXPECT_EQ(SchemaVersion(db), 1);
    EXPECT_EQ(QueryText(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'C'"), "0");
    EXPECT_EQ(QueryText(db, "SELECT NAME FROM A WHERE ID = 1"), "x");
}

TEST(DatabaseTest, RefusedFilesKeepTheirBytes) {
    TempDir dir;
    struct Case {
        const char* label;
        std::function<void(const std::string&)> make;
        const char* message;
    } cases[] = {
        {"text file",
         [](const std::string& f) { WriteBytes(f, "This is not a database, only some text.\n" + std::string(5000, 'x')); },
         "not a database"},
        {"binary noise",
         [](const std::string& f) {
             // A fixed pattern, so every run writes the same 8192 bytes.
             std::string bytes(8192, '\0');
             for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 256);
             WriteBytes(f, bytes);
         },
         "not a database"},
        {"newer schema",
         [](const std::string& f) {
             SqliteDatabase db = OpenServerDatabase(f, OpenMode::Create);
             // Sets the stored version one past the number of scripts this build knows.
             db.Exec("PRAGMA user_version = " + std::to_string(SchemaScripts().size() + 1));
         },
         "newer"},
        {"another program's database",
         [](const std::string& f) {
             // A valid SQLite file holding only an unrelated table, never set up by the server.
             SqliteDatabase db(f, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
             db.Exec("CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('mine')");
         },
         "another program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = dir.File(std::string(c.label) + ".db");
        c.make(file);
        const std::string before = ReadBytes(file);
        // The file must hold bytes, or the byte comparison below would prove nothing.
        ASSERT_FALSE(before.empty());
        const std::string message = testing::Refusal([&] { AppServer::Open(file); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // The refusal must leave the file byte for byte as it was.
        EXPECT_EQ(ReadBytes(file), before);
    }
}

TEST(DatabaseTest, DemoDatabaseHoldsTheOrganisationAndTheSwitches) {
    TempDir dir;
    const std::string file = dir.File("qor.db");
    testing::CopyDemoDatabase(file);
    SqliteDatabase db = OpenServerDatabase(file, OpenMode::Existing);
    EXPECT_EQ(QueryText(db, "SELECT group_concat(GroupType, '') FROM (SELECT GroupType FROM QOR_GROUP "
                            "WHERE ISVALID = 'Y' ORDER BY GroupCode)"),
              "SSACS");  // BO001 BO002 DF001 TC001 TVRK
    // The distinct user levels, sorted and joined, must be exactly A, C and G.
    EXPECT_EQ(QueryText(db, "SELECT group_concat(UserLevel, '') FROM (SELECT DISTINCT UserLevel FROM QOR_USER "
                            "ORDER BY 1)"),
              "ACG");
    // Each switch exists once for node 01 and has a non-NULL ISVALID.
    for (const char* key : {"MEMBERSYSENABLE", "POSTMEMBERPURCHAINFO", "POSTTICKETPRICE_SORT", "COUNT_DOWN",
                            "ORDER_VALID_DAY", "CONTROLOUTPRINTKIND", "IsMultiplePayments"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(QueryText(db, std::string("SELECT count(*) FROM QOR_SYSINFO_SHOW WHERE NodeCode = '01' AND "
                                            "CUSTOMMODULE = '") + key + "' AND ISVALID IS NOT NULL"),
                  "1");
    }
    EXPECT_EQ(QueryText(db, "SELECT DATEVALUE FROM QOR_SYSINFO_SHOW WHERE CUSTOMMODULE = 'IsMultiplePayments'"), "1");
    // Every operator has a hash of its own (own salt).
    EXPECT_EQ(QueryText(db, "SELECT count(DISTINCT PASSWORDHASH) FROM QOR_USER WHERE PASSWORDHASH LIKE "
                            "'pbkdf2-sha256$%'"),
              "6");
}

TEST(DatabaseTest, DemoDatabaseIsForItsOwnerOnly) {
    TempDir dir;
    const std::string file = dir.File("qor.db");
    // The typed password becomes the demo operators' password, as the login below shows.
    CreateDemoDatabase(file, "demo-pass");
    const auto perms = std::filesystem::status(file).permissions();
    // No bits for group or others: only the owner may read or write the file.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    EXPECT_TRUE(AppServer::Open(file)->Login("zhangw", "demo-pass").has_value());
}

// The modes of a connection's database file and its WAL, as its own
// statements find them: the demo's scripts call probe_modes() while the
// database is being made.
std::map<std::string, unsigned> g_modes;

void ProbeModes(sqlite3_context* ctx, int, sqlite3_value**) {
    // Reads the path of the connection's main database and records the permission bits of that
    // file and of its WAL. A file that does not exist leaves no entry, so the map comparison
    // fails.
    const std::string file = sqlite3_db_filename(sqlite3_context_db_handle(ctx), "main");
    for (const char* suffix : {"", "-wal"}) {
        struct stat st {};
        if (::stat((file + suffix).c_str(), &st) == 0) g_modes[suffix] = st.st_mode & 0777;
    }
}

// Registered as an auto-extension, so this runs for every connection the process opens and gives
// each one probe_modes.
int RegisterProbe(sqlite3* db, char**, const void*) {
    return sqlite3_create_function(db, "probe_modes", 0, SQLITE_UTF8, nullptr, ProbeModes, nullptr, nullptr);
}

TEST(DatabaseTest, DemoDatabaseAndItsLogAreOwnerOnlyWhileBeingMade) {
    TempDir dir;
    // With umask 022 a new file would normally get 0644. Finding 0600 therefore shows the files
    // were restricted on purpose.
    const mode_t umaskBefore = ::umask(022);
    // The probe is cancelled right after creation, so no later test's connections get it.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&RegisterProbe));
    g_modes.clear();
    // The probe script replaces the demo scripts, so the modes are read while the database is
    // still being made.
    const SqlScript probe[] = {{1, "0001_probe.sql", "SELECT probe_modes();"}};
    EXPECT_NO_THROW(CreateDemoDatabase(dir.File("qor.db"), "probe-pass", probe));
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&RegisterProbe));
    ::umask(umaskBefore);
    EXPECT_EQ(g_modes, (std::map<std::string, unsigned>{{"", 0600u}, {"-wal", 0600u}}));
}

TEST(DatabaseTest, EmptyFileIsRefusedAndKept) {
    TempDir dir;
    const std::string file = dir.File("qor.db");
    WriteBytes(file, "");
    const std::string message = testing::Refusal([&] { AppServer::Open(file); });
    EXPECT_NE(message.find("is empty"), std::string::npos) << message;
    // The refused empty file is kept, still zero bytes long.
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST(DatabaseTest, DemoCardPinsAreDrawnForEachDatabaseAndWrittenForItsOwnerOnly) {
    TempDir dir;
    const std::string typed = dir.File("typed.db"), random = dir.File("random.db");
    // The secrets file name comes from the database name: "typed.db" gives
    // "typed-demo-secrets.txt".
    EXPECT_EQ(DemoSecretsFile(typed), dir.File("typed-demo-secrets.txt"));
    // A secrets file left from an older database, which making the new one must overwrite.
    WriteBytes(DemoSecretsFile(random), "secrets of an older database");
    const DemoSecrets first = CreateDemoDatabase(typed, "Typed-Pass-1");
    const DemoSecrets second = CreateDemoDatabase(random, "Random-Pass-2", DemoScripts(), true);

    std::vector<std::string> firstPins, secondPins;
    for (const DemoSecrets* made : {&first, &second}) {
        // Each database gets six cards with PINs.
        ASSERT_EQ(made->cardPins.size(), 6u);
        const std::string db = made == &first ? typed : random;
        EXPECT_EQ(made->file, DemoSecretsFile(db));
        const auto perms = std::filesystem::status(made->file).permissions();
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none);
        const std::string text = ReadBytes(made->file);
        SqliteDatabase check = OpenServerDatabase(db, OpenMode::Existing);
        for (std::size_t i = 0; i < made->cardPins.size(); ++i) {
            const DemoCardPin& card = made->cardPins[i];
            SCOPED_TRACE(db + " " + card.cardNo);
            // The card numbers run 80000001 to 80000006 in order.
            EXPECT_EQ(card.cardNo, "8000000" + std::to_string(i + 1));
            ASSERT_EQ(card.pin.size(), 6u);
            // Each PIN is exactly six digits.
            EXPECT_EQ(card.pin.find_first_not_of("0123456789"), std::string::npos);
            EXPECT_EQ(QueryText(check, "SELECT pay_password FROM QOR_MEMBER WHERE MEMBER_CARD_NO = '" + card.cardNo + "'"),
                      Md5Hex(card.pin));
            // The file lists each card number, two spaces, then its PIN.
            EXPECT_NE(text.find(card.cardNo + "  " + card.pin), std::string::npos) << text;
            (made == &first ? firstPins : secondPins).push_back(card.pin);
        }
    }
    // The two PIN lists must differ, since PINs are drawn anew for each database.
    EXPECT_NE(firstPins, secondPins) << "PINs are drawn anew for each database";
    // The typed password is the operator's to know; a random one is told in the file.
    EXPECT_EQ(ReadBytes(first.file).find("Typed-Pass-1"), std::string::npos);
    EXPECT_NE(ReadBytes(second.file).find("Random-Pass-2"), std::string::npos);
    // The older file's text is gone from the new secrets file.
    EXPECT_EQ(ReadBytes(second.file).find("older database"), std::string::npos);
}

TEST(DatabaseTest, DemoDatabaseIsNeverMadeOverAFile) {
    TempDir dir;
    const std::string file = dir.File("qor.db");
    WriteBytes(file, "keep me");
    // An existing file is refused with a message about it existing, and its bytes stay as they
    // were.
    EXPECT_NE(testing::Refusal([&] { CreateDemoDatabase(file, "demo-pass"); }).find("exists"), std::string::npos);
    EXPECT_EQ(ReadBytes(file), "keep me");
    // An empty password is refused before any file is created.
    EXPECT_THROW(CreateDemoDatabase(dir.File("other.db"), ""), ServerError);
    EXPECT_FALSE(std::filesystem::exists(dir.File("other.db")));

    // A demo file that fails leaves no database behind.
    const SqlScript bad[] = {{1, "0001_bad.sql", "INSERT INTO NO_SUCH_TABLE VALUES (1);"}};
    const std::string message = testing::Refusal([&] { CreateDemoDatabase(dir.File("bad.db"), "demo-pass", bad); });
    EXPECT_NE(message.find("0001_bad.sql"), std::string::npos) << message;
    // Counts every entry other than the kept qor.db, including any database or WAL files left by
    // the failed attempts. A count of 0 means nothing was left behind.
    std::size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        left += entry.path().filename() != "qor.db";
    EXPECT_EQ(left, 0u) << "a half-made file was left";
}

}  // namespace
}  // namespace qor::platform
