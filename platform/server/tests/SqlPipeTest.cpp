// The SQL pipe: which statements pass, what a result packet looks like, and
// that the password hash never leaves the server.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cctype>
#include <filesystem>
#include <thread>

#include "PipeProxy.h"
#include "AppServer.h"
#include "Clock.h"
#include "Password.h"
#include "TestSupport.h"
#include "ColumnGuards.h"

namespace qor::platform {
namespace {

using testing::ContextOf;
using testing::CopyDemoDatabase;
using testing::TempDir;

// Each test gets the demo database from DemoServerTest, plus the rows this constructor adds. It
// then reaches the file two ways. One is server_, the pipe under test, called with ctx_. The other
// is short-lived SqliteDatabase connections on file_ that go past the pipe: Fingerprint and Direct
// read what really landed, and a few tests write rows the pipe would refuse.
class PipeTest : public testing::DemoServerTest {
protected:
    // A customer row of a web order of this node and one of another, a price item of a
    // performance of no node, and two drafts of the clerk's own (P00000Z1, P00000Z2),
    // whose subsidy link the clerk may change.
    PipeTest() {
        // A direct read-write connection, not the pipe, so the seed rows are written without any
        // of the pipe's statement rules.
        SqliteDatabase db(file_, SQLITE_OPEN_READWRITE);
        RegisterServerFunctions(db);  // the column guards call them
        // The two drafts are copies of P0000001 made through a TEMP table, so INSERT … SELECT *
        // needs no column list and they take every other column from the original. Only code,
        // status, creator and group differ. The second UPDATE reuses the same temp row for
        // P00000Z2 before the table is dropped.
        db.Exec("CREATE TEMP TABLE draft AS SELECT * FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000001';"
                "UPDATE draft SET PRODUCTCODE = 'P00000Z1', STATUS = '1', CREATEUSER = 'zhangw', CREATEGROUP = 'BO001';"
                "INSERT INTO QOR_PRODUCT SELECT * FROM draft;"
                "UPDATE draft SET PRODUCTCODE = 'P00000Z2';"
                "INSERT INTO QOR_PRODUCT SELECT * FROM draft; DROP TABLE draft;");
        // Orders 01TEST01 and 02TEST01 differ only in node, so later writes can be checked against
        // the node of the row they touch. The qor_xv_price row under Q0000001 belongs to none of
        // the products above; tests use it as a row no write may reach.
        db.Exec("INSERT INTO QOR_NODE (NodeCode, CName) VALUES ('02', '西城剧场');"
                "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS, ORDERFROM) "
                "VALUES ('01', '01TEST01', 'P0000001', 'H1', 'N', '3'), ('02', '02TEST01', 'P0000001', 'H1', 'N', '3');"
                "INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, CNAME) VALUES "
                "('01', '01TEST01', '王'), ('02', '02TEST01', '李');"
                "INSERT INTO qor_xv_price (PRODUCTCODE, SHOWPRICEID, ORIGINALPRICE) VALUES ('Q0000001', 'far', 1);");
    }

    // Every schema object and every row, to show that a refused statement changed nothing.
    std::string Fingerprint() {
        // Read-only, so taking a fingerprint can never itself change what it measures.
        SqliteDatabase db(file_, SQLITE_OPEN_READONLY);
        std::string out;
        std::vector<std::string> tables;
        // Sorting by name keeps the text the same between two calls. Including the sql column
        // means an index, view or trigger that was made or dropped shows up even if no row
        // changed.
        auto schema = db.Prepare("SELECT type, name, sql FROM sqlite_schema ORDER BY name");
        while (schema.Step()) {
            out += std::string(schema.ColumnText(0)) + " " + std::string(schema.ColumnText(2)) + "\n";
            // Only tables have their rows dumped; views and indexes count through their SQL text
            // alone.
            if (schema.ColumnText(0) == "table") tables.emplace_back(schema.ColumnText(1));
        }
        for (const auto& table : tables) {
            // The name is double-quoted so mixed-case table names work. Ordering by the first two
            // columns makes two dumps of unchanged rows come out in the same order.
            auto rows = db.Prepare("SELECT * FROM \"" + table + "\" ORDER BY 1, 2");
            while (rows.Step()) {
                for (int c = 0; c < rows.ColumnCount(); ++c) out += std::string(rows.ColumnText(c)) + "|";
                out += "\n";
            }
        }
        auto version = db.Prepare("PRAGMA user_version");
        version.Step();
        out += "version " + std::to_string(version.ColumnInt(0));
        return out;
    }

    // A value straight from the file, past the pipe.
    std::string Direct(const std::string& sql) {
        // A read that goes straight to the file, so it shows what was stored rather than what the
        // pipe would return.
        SqliteDatabase db(file_, SQLITE_OPEN_READONLY);
        auto stmt = db.Prepare(sql);
        // No row and a NULL value both give "<null>", so tests that compare against it cannot tell
        // the two apart.
        if (!stmt.Step() || stmt.ColumnIsNull(0)) return "<null>";
        return std::string(stmt.ColumnText(0));
    }

    // The context text for the clerk zhangw, built once and passed to nearly every pipe call.
    // Tests that need another operator or node build their own with ContextOf.
    const std::string ctx_ = ContextOf("zhangw");
};

// --- which statements pass -------------------------------------------------------

struct GuardCase {
    // Used both as the suffix of the generated test name and as what operator<< prints, so it must
    // stay unique after the non-alphanumeric characters are replaced.
    const char* label;
    // Read cases go to GetData and Write cases to ExecSQL.
    PipeKind kind;
    const char* sql;
    // For a write, accepted means ExecSQL returns 1. For a read, it means GetData does not throw.
    // Refused means either call throws ServerError.
    bool accepted;
};

// Lets gtest print a failing parameter by its label instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& os, const GuardCase& c) { return os << c.label; }

const GuardCase kGuardCases[] = {
    // GetData
    {"select", PipeKind::Read, "select GroupCode, CName from QOR_GROUP", true},
    {"select with a semicolon and blanks", PipeKind::Read, "  select count(*) from QOR_USER ;  \n\t", true},
    {"select and a line comment", PipeKind::Read, "select 1 -- the end", true},
    {"select and a block comment", PipeKind::Read, "select 1; /* one */ -- two\n/* three", true},
    {"with select", PipeKind::Read, "with g as (select GroupCode from QOR_GROUP) select * from g", true},
    {"with recursive", PipeKind::Read,
     "with recursive n(i) as (select 1 union all select i + 1 from n where i < 5) select i from n", true},
    {"second select", PipeKind::Read, "select 1; select 2", false},
    {"delete after select", PipeKind::Read, "select 1; delete from QOR_SYSINFO_SHOW", false},
    {"stray semicolon", PipeKind::Read, "select 1;;", false},
    {"insert via GetData", PipeKind::Read, "insert into QOR_NODE (NodeCode, CName) values ('99', 'x')", false},
    {"update via GetData", PipeKind::Read, "update QOR_USER set CName = 'x'", false},
    {"delete via GetData", PipeKind::Read, "delete from QOR_SYSINFO_SHOW", false},
    {"insert returning via GetData", PipeKind::Read,
     "insert into QOR_NODE (NodeCode, CName) values ('99', 'x') returning NodeCode", false},
    {"create table via GetData", PipeKind::Read, "create table t (a)", false},
    {"pragma via GetData", PipeKind::Read, "pragma table_info(QOR_USER)", false},
    {"pragma function via GetData", PipeKind::Read, "select * from pragma_table_info('QOR_USER')", false},
    {"explain", PipeKind::Read, "explain select 1", false},
    {"load extension", PipeKind::Read, "select load_extension('/nonexistent/lib.so')", false},
    {"begin via GetData", PipeKind::Read, "begin", false},
    {"empty text", PipeKind::Read, "", false},
    {"only a comment", PipeKind::Read, "-- nothing", false},
    // ExecSQL
    {"update", PipeKind::Write, "update QOR_ORDER_CLIENT_SHOW set TEL = '3' where ORDERCODE = '01TEST01'", true},
    {"insert and comment", PipeKind::Write,
     "insert into qor_xv_price (PRODUCTCODE, SHOWPRICEID) values ('P00000Z1', 'A') -- a price item", true},
    {"delete of no row", PipeKind::Write, "delete from qor_xv_price where PRODUCTCODE = 'NONE'", true},
    {"with update", PipeKind::Write,
     "with c as (select 'Y' v) update QOR_ORDER_CLIENT_SHOW set TEL = (select v from c) where ORDERCODE = '01TEST01'",
     true},
    {"select via ExecSQL", PipeKind::Write, "select * from QOR_USER", false},
    {"second statement", PipeKind::Write,
     "update QOR_USER set CName = 'x' where UserCode = 'zhangw'; delete from QOR_SYSINFO_SHOW", false},
    {"create table", PipeKind::Write, "create table t (a)", false},
    {"create index", PipeKind::Write, "create index i on QOR_USER (CName)", false},
    {"create view", PipeKind::Write, "create view v as select * from QOR_USER", false},
    {"create trigger", PipeKind::Write,
     "create trigger t after update on QOR_NODE begin delete from QOR_SYSINFO_SHOW; end", false},
    {"drop table", PipeKind::Write, "drop table QOR_SYSINFO_SHOW", false},
    {"alter table", PipeKind::Write, "alter table QOR_USER add column X text", false},
    {"pragma", PipeKind::Write, "pragma user_version = 7", false},
    {"pragma foreign keys", PipeKind::Write, "pragma foreign_keys = off", false},
    {"begin", PipeKind::Write, "begin immediate", false},
    {"commit", PipeKind::Write, "commit", false},
    {"savepoint", PipeKind::Write, "savepoint a", false},
    {"vacuum", PipeKind::Write, "vacuum", false},
    {"reindex", PipeKind::Write, "reindex", false},
    {"analyze", PipeKind::Write, "analyze", false},
    {"detach", PipeKind::Write, "detach database main", false},
    {"write the schema table", PipeKind::Write, "delete from sqlite_schema", false},
    {"write the password hash", PipeKind::Write, "update QOR_USER set PASSWORDHASH = NULL", false},
};

// Runs the PipeTest fixture once per entry of kGuardCases, so each case starts from a freshly
// seeded database.
class PipeGuardTest : public PipeTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(PipeGuardTest, AcceptsOneStatementOfItsKindOnly) {
    const GuardCase& c = GetParam();
    // Taken before the call, so any change the statement made, even one it rolled back wrongly,
    // shows up in the comparison at the end.
    const std::string before = Fingerprint();
    if (c.kind == PipeKind::Read) {
        if (c.accepted) {
            EXPECT_NO_THROW(server_->GetData(ctx_, c.sql, {}));
        } else {
            EXPECT_THROW(server_->GetData(ctx_, c.sql, {}), ServerError);
        }
    } else {
        if (c.accepted) {
            // Prints LastExecError when the count is not 1, so a write that ran but failed says
            // why.
            EXPECT_EQ(server_->ExecSQL(ctx_, c.sql, {}), 1) << server_->LastExecError();
        } else {
            EXPECT_THROW(server_->ExecSQL(ctx_, c.sql, {}), ServerError);
        }
    }
    // Accepted writes are meant to change rows, so only refused statements and reads are held to
    // an unchanged fingerprint. An accepted read must still change nothing.
    if (!c.accepted || c.kind == PipeKind::Read) {
        EXPECT_EQ(Fingerprint(), before) << "the statement changed the database";
    }
}

INSTANTIATE_TEST_SUITE_P(Statements, PipeGuardTest, ::testing::ValuesIn(kGuardCases),
                         [](const ::testing::TestParamInfo<GuardCase>& info) {
                             // For example, the read "select with a semicolon and blanks" becomes
                             // GetData_select_with_a_semicolon_and_blanks. The prefix keeps a read
                             // and a write with the same label apart.
                             std::string name = info.param.kind == PipeKind::Read ? "GetData_" : "ExecSQL_";
                             for (const char* c = info.param.label; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(PipeTest, RefusalSaysWhy) {
    // Returns the refusal text, or "<accepted>" when no ServerError was thrown. A statement that
    // wrongly passes then fails the find check below instead of ending the test.
    auto message = [&](PipeKind kind, const std::string& sql) -> std::string {
        try {
            if (kind == PipeKind::Read) server_->GetData(ctx_, sql, {});
            else server_->ExecSQL(ctx_, sql, {});
        } catch (const ServerError& e) {
            // The message of a refusal is part of what callers see, so each case below checks a
            // fragment of it.
            return e.what();
        }
        return "<accepted>";
    };
    struct Case {
        PipeKind kind;
        const char* sql;
        const char* says;
    } cases[] = {
        {PipeKind::Read, "select 1; select 2", "second statement"},
        {PipeKind::Read, "delete from QOR_NODE", "GetData takes one SELECT"},
        {PipeKind::Write, "pragma foreign_keys = off", "PRAGMA"},
        {PipeKind::Write, "select 1", "ExecSQL takes one INSERT, UPDATE or DELETE"},
        {PipeKind::Write, "update QOR_ORDER_CLIENT_SHOW set TEL = ?", "1 parameter(s), 0 given"},
        {PipeKind::Write, "update QOR_USER set UserLevel = 'A'", "UPDATE of QOR_USER.UserLevel is not allowed"},
        {PipeKind::Write, "update QOR_ORDER_CLIENT_SHOW set TEL = '1'", "a row of QOR_ORDER_CLIENT_SHOW of another node"},
    };
    // Each expected text only needs to appear somewhere in the message. The last case has no
    // WHERE, so it would also touch the node-02 customer row, and that row is what the message
    // names.
    for (const auto& c : cases) EXPECT_NE(message(c.kind, c.sql).find(c.says), std::string::npos) << c.sql;
}

// Statements that would make files: refused before anything runs.
TEST_F(PipeTest, AttachAndVacuumIntoMakeNoFile) {
    // The path sits in the test's temporary directory and is never created by the test, so its
    // existence afterwards can only come from one of the statements.
    const std::string other = dir_.File("other.db");
    for (PipeKind kind : {PipeKind::Read, PipeKind::Write}) {
        // The third text hides the ATTACH behind a valid first statement, to show the
        // second-statement check comes before anything runs.
        for (const std::string& sql : {"attach database '" + other + "' as x", "vacuum into '" + other + "'",
                                       "select 1; attach database '" + other + "' as x"}) {
            SCOPED_TRACE(sql);
            if (kind == PipeKind::Read) {
                EXPECT_THROW(server_->GetData(ctx_, sql, {}), ServerError);
            } else {
                EXPECT_THROW(server_->ExecSQL(ctx_, sql, {}), ServerError);
            }
            // Checked after every attempt, so the trace names the exact statement and kind that
            // made the file.
            EXPECT_FALSE(std::filesystem::exists(other));
        }
    }
}

// --- placeholders ------------------------------------------------------------------

TEST_F(PipeTest, ValuesBindToPlaceholdersInOrder) {
    // Values bind to the ? marks left to right: "01" to NodeCode and "S" to GroupType. That yields
    // exactly the three groups listed, in GroupCode order.
    const DataPacket p = server_->GetData(
        ctx_, "select GroupCode, GroupType from QOR_GROUP where NodeCode = ? and GroupType = ? order by GroupCode",
        {"01", "S"});
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[0].values[0].GetString(), "BO001");
    EXPECT_EQ(p.rows[1].values[0].GetString(), "BO002");
    EXPECT_EQ(p.rows[2].values[0].GetString(), "TVRK");

    // A quote in a value is data, not SQL.
    const std::string odd = "O'Brien'); delete from QOR_USER; --";
    // The quotes and semicolon in odd are bound as one text value. The UPDATE touches one row, and
    // the text stored is the same string byte for byte.
    ASSERT_EQ(server_->ExecSQL(ctx_, "update QOR_ORDER_CLIENT_SHOW set COMMENT = ? where ORDERCODE = ?",
                               {odd, "01TEST01"}),
              1);
    EXPECT_EQ(Direct("select COMMENT from QOR_ORDER_CLIENT_SHOW where ORDERCODE = '01TEST01'"), odd);
    // The user count is still 6, so the DELETE inside the text never ran as SQL.
    EXPECT_EQ(Direct("select count(*) from QOR_USER"), "6");
}

TEST_F(PipeTest, ValueKindsBind) {
    // Each kind of Variant binds to one ? mark, and the values come back through a query with no
    // declared column types.
    const DataPacket p = server_->GetData(
        ctx_, "select ? as n, ? as f, ? as s, ? as z, ? as b, ? as d",
        {Variant(42), Variant(2.5), Variant("文本"), Variant(), Variant(true),
         Variant(qor::EncodeDateTime(2024, 5, 1, 19, 30, 0))});
    ASSERT_EQ(p.rows.size(), 1u);
    const auto& v = p.rows[0].values;
    EXPECT_EQ(v[0], Variant(42));
    EXPECT_EQ(v[1], Variant(2.5));
    EXPECT_EQ(v[2], Variant("文本"));
    EXPECT_TRUE(v[3].IsNull());
    EXPECT_EQ(v[4], Variant(1));  // a truth value goes in as 1
    // The date-time value comes back as text in the form yyyy-mm-dd hh:nn:ss. A bare `?` column
    // has no declared type, so nothing turns it back into a date-time.
    EXPECT_EQ(v[5], Variant("2024-05-01 19:30:00"));
    // A Variant holding a nested DataPacket has no form SQLite can bind, so the call is refused
    // instead of binding something else.
    EXPECT_THROW(server_->GetData(ctx_, "select ?", {Variant(std::make_shared<DataPacket>())}), ServerError);
}

// Too few values and too many are both refused, as is any value for a statement with no marks, for
// reads and writes alike.
TEST_F(PipeTest, PlaceholderCountMustMatch) {
    const std::string before = Fingerprint();
    const char* update = "update QOR_ORDER_CLIENT_SHOW set TEL = ? where ORDERCODE = ?";
    EXPECT_THROW(server_->ExecSQL(ctx_, update, {"N"}), ServerError);
    EXPECT_THROW(server_->ExecSQL(ctx_, update, {"N", "01TEST01", "extra"}), ServerError);
    EXPECT_THROW(server_->ExecSQL(ctx_, "delete from qor_xv_price", {"x"}), ServerError);
    EXPECT_THROW(server_->GetData(ctx_, "select * from QOR_GROUP where GroupCode = ?", {}), ServerError);
    EXPECT_THROW(server_->GetData(ctx_, "select 1", {1}), ServerError);
    // One fingerprint over all five calls shows that none of them ran any part of its statement
    // before being refused.
    EXPECT_EQ(Fingerprint(), before);
}

// --- ExecSQL results ---------------------------------------------------------------

TEST_F(PipeTest, ExecSqlAnswersOneWhenItRanAndZeroWhenItFailed) {
    // Ran: one row, no row at all.
    EXPECT_EQ(server_->ExecSQL(ctx_, "update QOR_ORDER_CLIENT_SHOW set TEL = ? where ORDERCODE = ?", {"5", "01TEST01"}),
              1);
    // The bound "5" is what the file now holds.
    EXPECT_EQ(Direct("select TEL from QOR_ORDER_CLIENT_SHOW where ORDERCODE = '01TEST01'"), "5");
    // A DELETE that matches no row still ran, so it also answers 1. The result says whether the
    // statement ran, not how many rows it touched.
    EXPECT_EQ(server_->ExecSQL(ctx_, "delete from qor_xv_price where PRODUCTCODE = 'NONE'", {}), 1);
    // Its row with SHOWID 'S-1' is the one the "unique" case below collides with.
    ASSERT_EQ(server_->ExecSQL(ctx_, "insert into QOR_PRODUCT_XV (PRODUCTCODE, SHOWID) values ('P00000Z1', 'S-1')", {}),
              1);

    // Taken after the successful writes, so only the three failing inserts are held to it.
    const std::string before = Fingerprint();
    struct Failing {
        const char* label;
        const char* sql;
    } failing[] = {
        {"primary key", "insert into QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, CNAME) values ('01', '01TEST01', 'x')"},
        {"not null", "insert into qor_xv_price (PRODUCTCODE, SHOWPRICEID) values ('P00000Z1', NULL)"},
        {"unique", "insert into QOR_PRODUCT_XV (PRODUCTCODE, SHOWID) values ('P00000Z2', 'S-1')"},
    };
    for (const auto& f : failing) {
        SCOPED_TRACE(f.label);
        // A constraint failure is not thrown as a refusal. ExecSQL returns 0 and leaves the SQLite
        // message for LastExecError.
        EXPECT_EQ(server_->ExecSQL(ctx_, f.sql, {}), 0);
        EXPECT_FALSE(server_->LastExecError().empty());
    }
    // Shows each failing statement was rolled back as a whole.
    EXPECT_EQ(Fingerprint(), before) << "a failed statement left a change behind";

    // No transaction is left open: the next statement runs and stays.
    EXPECT_EQ(server_->ExecSQL(ctx_, "insert into qor_xv_price (PRODUCTCODE, SHOWPRICEID) values ('P00000Z1', 'B')", {}),
              1);
    // A successful statement clears the message the last failure left.
    EXPECT_TRUE(server_->LastExecError().empty());
    // The count is 1, not 2: the failed NOT NULL insert for P00000Z1 left nothing, and the new row
    // stayed.
    EXPECT_EQ(Direct("select count(*) from qor_xv_price where PRODUCTCODE = 'P00000Z1'"), "1");
}

// A text is held to its column's declared size, in characters; an old
// over-long value does not block the row's other columns.
TEST_F(PipeTest, TextsLongerThanTheirColumnAreRefused) {
    // Repeats a UTF-8 piece n times. chars(64, "王") is 64 characters but 192 bytes, so the first
    // case passes only because the limit is counted in characters.
    auto chars = [](int n, const char* c) {
        std::string s;
        for (int i = 0; i < n; ++i) s += c;
        return s;
    };
    const struct {
        const char* name;
        const char* sql;
        std::vector<Variant> params;
        int result;
    } cases[] = {
        {"a name of the column's 64 characters", "update QOR_ORDER_CLIENT_SHOW set CNAME = ? where ORDERCODE = ?",
         {chars(64, "王"), "01TEST01"}, 1},
        {"a name of 10,000 characters", "update QOR_ORDER_CLIENT_SHOW set CNAME = ? where ORDERCODE = ?",
         {chars(10000, "王"), "01TEST01"}, 0},
        {"a name one character too long", "update QOR_ORDER_CLIENT_SHOW set CNAME = ? where ORDERCODE = ?",
         {chars(65, "a"), "01TEST01"}, 0},
        {"an address too long in a new row",
         "insert into QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, CNAME, CADDRESS) values ('01', '01TEST02', ?, ?)",
         {"赵", chars(129, "路")}, 0},
        {"an invoice head too long", "update QOR_ORDER_SHOW set INVOICEHEAD = ? where ORDERCODE = ?",
         {chars(1000, "票"), "01TEST01"}, 0},
    };
    // Each case takes its own fingerprint, since the first case is meant to change the row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Fingerprint();
        EXPECT_EQ(server_->ExecSQL(ctx_, c.sql, c.params), c.result) << server_->LastExecError();
        // A refused text gives 0 with a "text too long: " message and leaves no change, just like
        // a constraint failure.
        if (c.result == 0) {
            EXPECT_NE(server_->LastExecError().find("text too long: "), std::string::npos) << server_->LastExecError();
            EXPECT_EQ(Fingerprint(), before);
        }
    }
    // SQLite's length() counts characters in a text, so 64 shows the first case's value is the one
    // stored and no longer value replaced it.
    EXPECT_EQ(Direct("select length(CNAME) from QOR_ORDER_CLIENT_SHOW where ORDERCODE = '01TEST01'"), "64");
    {
        // A value stored before the guards held it (by another program, past them).
        SqliteDatabase db(file_, SQLITE_OPEN_READWRITE);
        RegisterServerFunctions(db);  // the column guards call them
        // With that table's update guard trigger dropped, this direct UPDATE stores 100 characters
        // in a column limited to 64.
        db.Exec("DROP TRIGGER qor_column_guard_update_QOR_ORDER_CLIENT_SHOW;"
                "UPDATE QOR_ORDER_CLIENT_SHOW SET CNAME = '" + chars(100, "x") + "' WHERE ORDERCODE = '01TEST01'");
    }
    server_ = AppServer::Open(file_);  // builds the guards again: the schema changed
    // The new server instance is logged in again before ctx_ is used with it.
    ASSERT_TRUE(server_->Login("zhangw", testing::kDemoPassword));
    // The guards were rebuilt when the server reopened, so a 101-character value is refused again
    // with the column's limit in the message.
    EXPECT_EQ(server_->ExecSQL(ctx_, "update QOR_ORDER_CLIENT_SHOW set CNAME = ? where ORDERCODE = ?",
                               {chars(101, "x"), "01TEST01"}),
              0);
    EXPECT_EQ(server_->LastExecError(), "text too long: QOR_ORDER_CLIENT_SHOW.CNAME holds at most 64 characters");
    // CNAME = CNAME leaves the stored 100 characters as they are. The statement passes, so an
    // over-long value that is not being changed does not block a write to TEL.
    EXPECT_EQ(server_->ExecSQL(ctx_, "update QOR_ORDER_CLIENT_SHOW set TEL = ?, CNAME = CNAME where ORDERCODE = ?",
                               {"021-1", "01TEST01"}),
              1)
        << server_->LastExecError();
}

// Numbers and date-times are held to their column's type as texts are to
// their size: a value no read could take is refused on the write, so that
// every row, and the masked customers' view as a whole, stays readable.
TEST_F(PipeTest, ValuesThatDoNotFitTheirColumnsTypeAreRefused) {
    // 100001 nines form a number no 64-bit integer or finite double can hold. hugeText puts a
    // letter first so it is not a number at all.
    const std::string huge(100001, '9');
    const std::string hugeText = "x" + huge;
    const struct {
        const char* sql;
        Variant value;
        // The exact text LastExecError must hold after the call. An empty text means the write
        // must pass and leave LastExecError empty.
        const char* error;  // empty: taken
    } cases[] = {
        {"update QOR_ORDER_CLIENT_SHOW set IDENTTYPEID = ? where ORDERCODE = '01TEST01'", hugeText,
         "value does not fit: QOR_ORDER_CLIENT_SHOW.IDENTTYPEID holds a whole number"},
        {"update QOR_ORDER_CLIENT_SHOW set IDENTTYPEID = ? where ORDERCODE = '01TEST01'", huge,
         "value does not fit: QOR_ORDER_CLIENT_SHOW.IDENTTYPEID holds a whole number"},
        {"update QOR_ORDER_CLIENT_SHOW set IDENTTYPEID = ? where ORDERCODE = '01TEST01'", 1.5,
         "value does not fit: QOR_ORDER_CLIENT_SHOW.IDENTTYPEID holds a whole number"},
        {"update QOR_ORDER_CLIENT_SHOW set IDENTTYPEID = ? where ORDERCODE = '01TEST01'", "2", ""},
        {"update QOR_ORDER_SHOW set MEMBERID = ? where ORDERCODE = '01TEST01'", hugeText,
         "value does not fit: QOR_ORDER_SHOW.MEMBERID holds a whole number"},
        {"insert into qor_subsidy_booking (ORDERCODE, SUBSIDYPRICE) values ('01TEST01', ?)", hugeText,
         "value does not fit: qor_subsidy_booking.SUBSIDYPRICE holds a number"},
        {"insert into qor_xv_price (PRODUCTCODE, SHOWPRICEID, ORIGINALPRICE) values ('P00000Z1', 'A', ?)", hugeText,
         "value does not fit: qor_xv_price.ORIGINALPRICE holds a number"},
        {"insert into qor_xv_price (PRODUCTCODE, SHOWPRICEID, DISCOUNTPRICE) values ('P00000Z1', 'A', ?)", "",
         "value does not fit: qor_xv_price.DISCOUNTPRICE holds a number"},
        {"insert into qor_xv_price (PRODUCTCODE, SHOWPRICEID, SALEPRICE) values ('P00000Z1', 'A', ?)", hugeText,
         "value does not fit: qor_xv_price.SALEPRICE holds a number"},
        {"insert into qor_xv_price (PRODUCTCODE, SHOWPRICEID, GETSCORE) values ('P00000Z1', 'A', ?)", hugeText,
         "value does not fit: qor_xv_price.GETSCORE holds a number"},
        {"insert into QOR_PRODUCT_XV (PRODUCTCODE, SHOWID, SHOWTIME) values ('P00000Z1', 'S-1', ?)", hugeText,
         "value does not fit: QOR_PRODUCT_XV.SHOWTIME holds a date-time 'yyyy-mm-dd hh:nn:ss'"},
        {"insert into QOR_PRODUCT_XV (PRODUCTCODE, SHOWID, SHOWTIME) values ('P00000Z1', 'S-1', ?)", "2026-02-30",
         "value does not fit: QOR_PRODUCT_XV.SHOWTIME holds a date-time 'yyyy-mm-dd hh:nn:ss'"},
        {"insert into QOR_PRODUCT_XV (PRODUCTCODE, SHOWID, SHOWTIME) values ('P00000Z1', 'S-1', ?)", 20260101,
         "value does not fit: QOR_PRODUCT_XV.SHOWTIME holds a date-time 'yyyy-mm-dd hh:nn:ss'"},
        {"insert into QOR_PRODUCT_XV (PRODUCTCODE, SHOWID, SHOWTIME) values ('P00000Z1', 'S-1', ?)",
         "2026-01-01 24:00:00", "value does not fit: QOR_PRODUCT_XV.SHOWTIME holds a date-time 'yyyy-mm-dd hh:nn:ss'"},
        {"insert into QOR_PRODUCT_XV (PRODUCTCODE, SHOWID, SHOWTIME) values ('P00000Z1', 'S-1', ?)",
         "2026-03-01 19:30:00", ""},
        {"insert into QOR_PRODUCT_XV (PRODUCTCODE, SHOWID, SHOWTIME) values ('P00000Z2', 'S-2', ?)",
         qor::EncodeDateTime(2026, 3, 2, 19, 30, 0, 0), ""},
    };
    // Numbers the cases in the trace, since several share the same SQL text.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++) + ": " + c.sql);
        const std::string before = Fingerprint();
        // For example, the "2026-03-01 19:30:00" case has an empty error, so taken is true and
        // ExecSQL must return 1.
        const bool taken = !*c.error;
        EXPECT_EQ(server_->ExecSQL(ctx_, c.sql, {c.value}), taken ? 1 : 0) << server_->LastExecError();
        // Compared in full, so the column named and the type described are part of what is tested,
        // and a pass must leave no message at all.
        EXPECT_EQ(server_->LastExecError(), c.error);
        if (!taken) {
            EXPECT_EQ(Fingerprint(), before);
        }
    }
    // Every row stays readable, through the view that masks the customers too.
    EXPECT_NO_THROW(server_->GetData(ctx_, "select * from QOR_ORDER_CLIENT_MASKED", {}));
    EXPECT_NO_THROW(server_->GetData(ctx_, "select * from QOR_PRODUCT_XV", {}));
    // The Variant from EncodeDateTime was stored in the text form the column is held to.
    EXPECT_EQ(Direct("select SHOWTIME from QOR_PRODUCT_XV where PRODUCTCODE = 'P00000Z2'"), "2026-03-02 19:30:00");
}

// The columns whose updates run no size guard are the server's own: no pipe
// statement may write them, and they are what the schema calls them.
TEST_F(PipeTest, NoPipeStatementWritesTheColumnsTheGuardsLeaveToTheServer) {
    // Compares names ignoring ASCII case, as SQL does, so a rule that spells a column differently
    // still counts as that column.
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
               });
    };
    for (const ServerOwnedColumn& owned : kServerOwnedColumns) {
        SCOPED_TRACE(std::string(owned.table) + "." + std::string(owned.column));
        EXPECT_EQ(Direct("select count(*) from pragma_table_info('" + std::string(owned.table) + "') where name = '" +
                         std::string(owned.column) + "'"),
                  "1");
        // Only rules for the owned column's table matter. Neither their insert list nor their
        // update list may contain the column.
        for (const PipeWriteRule& rule : PipeWriteRules()) {
            if (!same(rule.table, owned.table)) continue;
            for (const auto* columns : {&rule.insertColumns, &rule.updateColumns})
                for (std::string_view column : *columns) EXPECT_FALSE(same(column, owned.column));
        }
    }
}

// --- statements kept per connection ---------------------------------------------

// A statement object that ran before: taken from the cache, not prepared again.
bool RanBefore(SqliteStatement& stmt) { return sqlite3_stmt_status(stmt.Handle(), SQLITE_STMTSTATUS_RUN, 0) > 0; }

// A text the pipe prepared is kept for the connection and taken again for
// the same text and kind, reset and with nothing bound; a schema change lets
// every kept one go, and the cache keeps only so many.
TEST_F(PipeTest, RepeatedStatementsAreTakenFromTheConnectionsCache) {
    // A server connection used without AppServer, so the authorizer's cache can be watched
    // directly.
    SqliteDatabase db = OpenServerDatabase(file_, OpenMode::Existing);
    PipeAuthorizer auth(db);
    // Every Prepare below runs inside this Read scope of the authorizer.
    PipeAuthorizer::Scope scope(auth, PipeKind::Read);
    // ?1 is a numbered mark, and PASSWORDHASH is the column the pipe hides. So each taken
    // statement shows both whether a binding survived and whether masking still holds.
    const std::string sql = "select ?1, PASSWORDHASH from QOR_USER where UserCode = 'zhangw'";
    {
        auto first = auth.Prepare(PipeKind::Read, sql, {"bound"});
        // A new text is prepared fresh: SQLite reports it has never run.
        EXPECT_FALSE(RanBefore(*first));
        ASSERT_TRUE(first->Step());
        EXPECT_EQ(first->ColumnText(0), "bound");
        // Even on its first run through the authorizer, the hash column reads as NULL.
        EXPECT_TRUE(first->ColumnIsNull(1));
    }  // given back with its row still open
    {
        // The same text and kind again: the statement handed back is the one run above, so SQLite
        // reports an earlier run.
        auto again = auth.PrepareUnbound(PipeKind::Read, sql);
        EXPECT_TRUE(RanBefore(*again));
        ASSERT_TRUE(again->Step());
        // The cached statement was reset and its bindings cleared, so ?1, now unbound, reads NULL
        // instead of "bound".
        EXPECT_TRUE(again->ColumnIsNull(0)) << "the value bound by the call before stayed";
        EXPECT_TRUE(again->ColumnIsNull(1)) << "the secret reads as NULL from the cache too";
        // The same text while it is in use (a detail inside its master): one of its own.
        auto inner = auth.PrepareUnbound(PipeKind::Read, sql);
        // While again is still checked out, the same text gets a newly prepared statement rather
        // than sharing the one in use.
        EXPECT_FALSE(RanBefore(*inner));
    }
    // The kind is part of what is kept: the same text as a write is judged anew.
    EXPECT_THROW(auth.PrepareUnbound(PipeKind::Write, sql), ServerError);
    ASSERT_GT(auth.KeptStatements(), 0u);

    {
        // The Pause lets this CREATE TABLE through the authorizer. It changes the schema, which
        // the next Prepare must notice.
        PipeAuthorizer::Pause quiet(auth);
        db.Exec("CREATE TABLE T_LATER (A INTEGER)");
    }
    {
        auto fresh = auth.PrepareUnbound(PipeKind::Read, sql);
        // After the schema change the statement is prepared anew rather than reused.
        EXPECT_FALSE(RanBefore(*fresh)) << "kept across a schema change";
        // Read while fresh is checked out, so 0 shows every kept statement was let go, not just
        // this text.
        EXPECT_EQ(auth.KeptStatements(), 0u);
        fresh->Run();
    }

    // Prepares kKeptStatements + 1 distinct texts, "select 0" through "select N", and runs each
    // once, so one more is offered than the cache keeps.
    for (std::size_t i = 0; i <= PipeAuthorizer::kKeptStatements; ++i)
        auth.Prepare(PipeKind::Read, "select " + std::to_string(i), {})->Run();
    EXPECT_EQ(auth.KeptStatements(), PipeAuthorizer::kKeptStatements);
    // "select 0", the oldest and least recently taken, was pushed out, so it comes back freshly
    // prepared.
    EXPECT_FALSE(RanBefore(*auth.PrepareUnbound(PipeKind::Read, "select 0"))) << "the least used one stayed";
    // The newest text, "select N", is still kept and comes back already run.
    EXPECT_TRUE(RanBefore(*auth.PrepareUnbound(PipeKind::Read, "select " + std::to_string(PipeAuthorizer::kKeptStatements))));
}

// Every rule of the pipe holds for a statement taken from the cache: the
// column guards, the rows a write may touch, the secrets.
TEST_F(PipeTest, RulesHoldForAStatementTakenFromTheCache) {
    // The same text is sent three times, so the second and third calls can be served from the
    // cache.
    const std::string update = "update QOR_ORDER_CLIENT_SHOW set CNAME = ? where ORDERCODE = ?";
    EXPECT_EQ(server_->ExecSQL(ctx_, update, {"王五", "01TEST01"}), 1) << server_->LastExecError();
    // The second call, likely from the cache, still runs the column guard, so 65 characters are
    // refused.
    EXPECT_EQ(server_->ExecSQL(ctx_, update, {std::string(65, 'a'), "01TEST01"}), 0);
    EXPECT_EQ(server_->LastExecError(), "text too long: QOR_ORDER_CLIENT_SHOW.CNAME holds at most 64 characters");
    // The third call names a row of node 02, so the rule on which rows a write may touch still
    // refuses it.
    EXPECT_THROW(server_->ExecSQL(ctx_, update, {"李四", "02TEST01"}), ServerError);
    // The node-02 row keeps its seeded name and the node-01 row holds the first call's value.
    EXPECT_EQ(Direct("select CNAME from QOR_ORDER_CLIENT_SHOW where ORDERCODE = '02TEST01'"), "李");
    EXPECT_EQ(Direct("select CNAME from QOR_ORDER_CLIENT_SHOW where ORDERCODE = '01TEST01'"), "王五");
    const std::string read = "select PASSWORDHASH, CName from QOR_USER where UserCode = ?";
    // Runs the read twice so the second run comes from the cache and must still return the hash as
    // NULL.
    for (int i = 0; i < 2; ++i) {
        const DataPacket p = server_->GetData(ctx_, read, {"zhangw"});
        ASSERT_EQ(p.rows.size(), 1u);
        EXPECT_TRUE(p.rows[0].values[0].IsNull());
    }
}

// --- result packets ----------------------------------------------------------------

TEST_F(PipeTest, FieldsBearTheStatementsColumnNamesFoundWithoutCase) {
    // Mixes a plain column in odd case, an aliased column and an expression, to show how each is
    // named in the result.
    const DataPacket p =
        server_->GetData(ctx_, "select GroupCode, cname, g.OwnerCode as Owner, upper(GroupType) from QOR_GROUP g "
                               "order by GroupCode", {});
    ASSERT_EQ(p.fields.size(), 4u);
    EXPECT_EQ(p.fields[0].name, "GroupCode");
    EXPECT_EQ(p.fields[1].name, "CName");  // a plain column keeps its table's spelling
    EXPECT_EQ(p.fields[2].name, "Owner");
    // An expression without an alias is named by its own text.
    EXPECT_EQ(p.fields[3].name, "upper(GroupType)");
    // FieldIndex ignores case, and names that match nothing answer -1.
    EXPECT_EQ(p.FieldIndex("GROUPCODE"), 0);
    EXPECT_EQ(p.FieldIndex("groupcode"), 0);
    EXPECT_EQ(p.FieldIndex("CName"), 1);
    EXPECT_EQ(p.FieldIndex("owner"), 2);
    // An aliased column is found only by its alias; its table name OwnerCode is gone.
    EXPECT_EQ(p.FieldIndex("OwnerCode"), -1);
    ASSERT_EQ(p.rows.size(), 5u);
    // The index comes from a lookup in upper case, which the case-free matching above makes valid.
    EXPECT_EQ(p.rows[0].values[static_cast<std::size_t>(p.FieldIndex("CNAME"))].GetString(), "大剧院售票处");

    // Every column of a table under its declared name.
    const DataPacket all = server_->GetData(ctx_, "select * from QOR_SYSINFO_SHOW", {});
    // SELECT * names every column as the table declares it, in mixed and upper case alike.
    for (const char* name : {"NodeCode", "CUSTOMMODULE", "CName", "ISVALID", "DATEVALUE"})
        EXPECT_GE(all.FieldIndex(name), 0) << name;
}

// Three columns that would all be called CName: the first keeps the name and the later ones get _1
// and _2 in order. The lower-case u.cname still takes the table's spelling before the suffix is
// added.
TEST_F(PipeTest, RepeatedColumnNamesStayApart) {
    const DataPacket p = server_->GetData(
        ctx_,
        "select u.CName, g.CName, u.cname from QOR_USER u join QOR_GROUP g on g.GroupCode = u.GroupCode "
        "where u.UserCode = 'zhangw'",
        {});
    ASSERT_EQ(p.fields.size(), 3u);
    EXPECT_EQ(p.fields[0].name, "CName");
    EXPECT_EQ(p.fields[1].name, "CName_1");
    EXPECT_EQ(p.fields[2].name, "CName_2");
    ASSERT_EQ(p.rows.size(), 1u);
    // values[1] is g.CName, the group's name, under the field CName_1.
    EXPECT_EQ(p.rows[0].values[1].GetString(), "大剧院售票处");
}

// With no row to look at, fields still come from the statement's declared columns.
TEST_F(PipeTest, EmptyResultIsAPacketWithColumnsAndNoRows) {
    const DataPacket p =
        server_->GetData(ctx_, "select GroupCode, CName, GroupType from QOR_GROUP where GroupCode = ?", {"NONE"});
    EXPECT_TRUE(p.Empty());
    ASSERT_EQ(p.fields.size(), 3u);
    EXPECT_EQ(p.fields[1].name, "CName");
    EXPECT_EQ(p.fields[1].type, FieldType::String);
    // The size is the declared text size of QOR_GROUP.CName, 64 here, matching the 64-character
    // limit the guards hold the customer's CNAME to.
    EXPECT_EQ(p.fields[1].size, 64);
}

// A table with one column of each declared type, made past the pipe.
class PipeTypeTest : public PipeTest {
protected:
    // Runs DemoServerTest's setup first, then adds T_TYPES past the pipe. The pipe cannot create
    // tables, as the guard cases show.
    void SetUp() override {
        DemoServerTest::SetUp();
        SqliteDatabase db(file_, SQLITE_OPEN_READWRITE);
        RegisterServerFunctions(db);  // the column guards call them
        db.Exec(
            "CREATE TABLE T_TYPES (I INTEGER, BI BIGINT, SI SMALLINT, R REAL, F FLOAT, D DOUBLE, N NUMERIC(10,2), "
            "DE DECIMAL(12,4), M MONEY, V VARCHAR(20), C CHAR(1), NV NVARCHAR(8), T TEXT, DT DATETIME, DA DATE, "
            "TS TIMESTAMP, B BOOLEAN, ME MEMO, CL CLOB, BL BLOB);"
            "INSERT INTO T_TYPES VALUES (7, 9000000000, 3, 1.5, 2.25, 0.125, 12.5, 3, 99.9, '王五', 'Y', 'abc', "
            "'long text', '2024-05-01 19:30:00', '2024-05-02', '2024-05-03 08:00', 1, 'memo', 'clob', x'0102');"
            "INSERT INTO T_TYPES (I) VALUES (NULL);");
    }
};

// Each declared type maps to a FieldType. Text types keep the number in their parentheses as size:
// VARCHAR(20) gives 20, TEXT gives 0. DATE, DATETIME and TIMESTAMP all become DateTime values.
TEST_F(PipeTypeTest, FieldTypesFollowTheDeclaredTypes) {
    struct Expect {
        const char* name;
        FieldType type;
        int size;
        Variant value;
    } expected[] = {
        {"I", FieldType::Integer, 0, Variant(7)},
        {"BI", FieldType::Integer, 0, Variant(std::int64_t{9000000000})},
        {"SI", FieldType::SmallInt, 0, Variant(3)},
        {"R", FieldType::Float, 0, Variant(1.5)},
        {"F", FieldType::Float, 0, Variant(2.25)},
        {"D", FieldType::Float, 0, Variant(0.125)},
        {"N", FieldType::Float, 0, Variant(12.5)},
        {"DE", FieldType::Float, 0, Variant(3.0)},
        {"M", FieldType::Float, 0, Variant(99.9)},
        {"V", FieldType::String, 20, Variant("王五")},
        {"C", FieldType::String, 1, Variant("Y")},
        {"NV", FieldType::String, 8, Variant("abc")},
        {"T", FieldType::String, 0, Variant("long text")},
        {"DT", FieldType::DateTime, 0, Variant(qor::EncodeDateTime(2024, 5, 1, 19, 30, 0))},
        {"DA", FieldType::DateTime, 0, Variant(qor::EncodeDate(2024, 5, 2))},
        {"TS", FieldType::DateTime, 0, Variant(qor::EncodeDateTime(2024, 5, 3, 8, 0, 0))},
        {"B", FieldType::Boolean, 0, Variant(true)},
        {"ME", FieldType::Memo, 0, Variant("memo")},
        {"CL", FieldType::Memo, 0, Variant("clob")},
        {"BL", FieldType::Memo, 0, Variant(std::string("\x01\x02"))},
    };
    // SQLite sorts NULL below every number, so ORDER BY I DESC puts the row with 7 first and the
    // all-NULL row second.
    const DataPacket p = server_->GetData(ctx_, "select * from T_TYPES order by I desc", {});
    ASSERT_EQ(p.rows.size(), 2u);
    // One field per declared column, in table order, so index i in expected matches field i.
    ASSERT_EQ(p.fields.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(p.fields[i].name, expected[i].name);
        EXPECT_EQ(p.fields[i].type, expected[i].type);
        EXPECT_EQ(p.fields[i].size, expected[i].size);
        EXPECT_EQ(p.rows[0].values[i], expected[i].value);
        // NULL in any column stays NULL whatever the field type.
        EXPECT_TRUE(p.rows[1].values[i].IsNull());
    }
}

// With no declared type, a column takes its type from the values it returns.
TEST_F(PipeTypeTest, ExpressionsTakeTheTypeOfTheirValues) {
    struct Expect {
        const char* sql;
        FieldType type;
        // NULL alone gives String, and NULL with 4 gives Integer. 1 with 2.5 gives Float, and the
        // 1 comes back as 1.0. 1 with 'x' gives String, and the 1 comes back as "1". max(DT) is
        // only text, because an expression loses DT's declared type.
        std::vector<Variant> values;
    } cases[] = {
        {"select 1 + 1", FieldType::Integer, {Variant(2)}},
        {"select count(*) from QOR_USER where 0", FieldType::Integer, {Variant(0)}},
        {"select 1.5 * 2", FieldType::Float, {Variant(3.0)}},
        {"select 'a' || 'b'", FieldType::String, {Variant("ab")}},
        {"select NULL", FieldType::String, {Variant()}},
        {"select NULL union all select 4", FieldType::Integer, {Variant(), Variant(4)}},
        {"select 1 union all select 2.5", FieldType::Float, {Variant(1.0), Variant(2.5)}},
        {"select 1 union all select 'x'", FieldType::String, {Variant("1"), Variant("x")}},
        {"select sum(I) from T_TYPES", FieldType::Integer, {Variant(7)}},
        {"select max(DT) from T_TYPES", FieldType::String, {Variant("2024-05-01 19:30:00")}},
        {"select 1 where 0", FieldType::String, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const DataPacket p = server_->GetData(ctx_, c.sql, {});
        ASSERT_EQ(p.fields.size(), 1u);
        EXPECT_EQ(p.fields[0].type, c.type);
        // For "select 1 where 0" the expected list is empty: no rows, but still one field, typed
        // String.
        ASSERT_EQ(p.rows.size(), c.values.size());
        for (std::size_t r = 0; r < c.values.size(); ++r) EXPECT_EQ(p.rows[r].values[0], c.values[r]);
    }
}

TEST_F(PipeTypeTest, AValueThatDoesNotFitItsTypeIsAnError) {
    {
        SqliteDatabase db(file_, SQLITE_OPEN_READWRITE);
        RegisterServerFunctions(db);  // the column guards call them
        // Written past the pipe: words stored in an integer, a date-time and a truth-value column.
        // The write guards would refuse them through ExecSQL.
        db.Exec("INSERT INTO T_TYPES (I, DT, B) VALUES ('seven', 'soon', 'maybe')");
    }
    for (const char* column : {"I", "DT", "B"}) {
        SCOPED_TRACE(column);
        try {
            // Each column is read alone, so the error must come from that column's value, and its
            // message must name the column.
            server_->GetData(ctx_, std::string("select ") + column + " from T_TYPES", {});
            ADD_FAILURE() << "no error";
        } catch (const ServerError& e) {
            EXPECT_NE(std::string(e.what()).find(column), std::string::npos) << e.what();
        }
    }
}

// --- the password hash ---------------------------------------------------------------

TEST_F(PipeTest, PasswordHashReadsAsNull) {
    // Makes sure the file holds a hash, so NULLs read through the pipe show masking rather than an
    // empty column.
    ASSERT_NE(Direct("select PASSWORDHASH from QOR_USER where UserCode = 'zhangw'"), "<null>");
    const char* reads[] = {
        "select PASSWORDHASH from QOR_USER",
        "select * from QOR_USER",
        "select u.passwordhash from qor_user u",
        "select length(PasswordHash) from QOR_USER",
        "select substr(PASSWORDHASH, 1, 20) from QOR_USER",
        "with x as (select PASSWORDHASH h from QOR_USER) select h from x",
        "select (select max(PASSWORDHASH) from QOR_USER)",
    };
    for (const char* sql : reads) {
        SCOPED_TRACE(sql);
        const DataPacket p = server_->GetData(ctx_, sql, {});
        // Where the hash keeps its own name, as in SELECT *, that field is checked. Functions, CTE
        // aliases and subqueries rename it, and each of those statements returns it as column 0.
        const int column = p.FieldIndex("PASSWORDHASH") >= 0 ? p.FieldIndex("PASSWORDHASH") : 0;
        // Guards against a check that passes only because no row came back.
        ASSERT_FALSE(p.rows.empty());
        for (const auto& row : p.rows) EXPECT_TRUE(row.values[static_cast<std::size_t>(column)].IsNull());
    }
    // Not even a condition on it sees the value.
    EXPECT_TRUE(server_->GetData(ctx_, "select UserCode from QOR_USER where PASSWORDHASH like 'pbkdf2%'", {}).Empty());
}

TEST_F(PipeTest, PasswordHashCannotBeCopiedOrWrittenThroughExecSql) {
    const std::string hash = Direct("select PASSWORDHASH from QOR_USER where UserCode = 'zhangw'");
    // The insert runs and answers 1, but the column copied from the hash arrives as NULL.
    ASSERT_EQ(server_->ExecSQL(ctx_,
                               "insert into qor_xv_price (PRODUCTCODE, SHOWPRICEID, SALEDESC) "
                               "select 'P00000Z1', 'LEAK', PASSWORDHASH from QOR_USER where UserCode = 'zhangw'",
                               {}),
              1);
    EXPECT_EQ(Direct("select SALEDESC from qor_xv_price where SHOWPRICEID = 'LEAK'"), "<null>");
    // A subquery inside an UPDATE is masked the same way, so COMMENT ends up NULL.
    ASSERT_EQ(server_->ExecSQL(ctx_,
                               "update QOR_ORDER_CLIENT_SHOW set COMMENT = (select PASSWORDHASH from QOR_USER "
                               "where UserCode = 'zhangw') where ORDERCODE = '01TEST01'",
                               {}),
              1);
    EXPECT_EQ(Direct("select COMMENT from QOR_ORDER_CLIENT_SHOW where ORDERCODE = '01TEST01'"), "<null>");
    // Writing the hash column itself is refused outright, even with a well-formed hash bound as
    // the value.
    EXPECT_THROW(server_->ExecSQL(ctx_, "update QOR_USER set PASSWORDHASH = ? where UserCode = 'zhangw'",
                                  {HashPassword("mine")}),
                 ServerError);
    EXPECT_EQ(Direct("select PASSWORDHASH from QOR_USER where UserCode = 'zhangw'"), hash);
    // The stored hash still matches the demo password, so the refused write changed nothing a
    // login depends on.
    EXPECT_TRUE(server_->Login("zhangw", testing::kDemoPassword).has_value());
}

// --- what ExecSQL may write ------------------------------------------------------------

// The rows PipeTest seeds are all these tests need.
class PipeWriteTest : public PipeTest {};

// Runs in order, each step depending on the one before. The upsert first meets the seeded 01TEST01
// row and updates it. The DELETEs clear P00000Z1's subsidy link before the INSERTs add it again,
// so SHOWID S-1 meets no earlier row.
TEST_F(PipeWriteTest, TheScreensWritesPass) {
    const struct {
        const char* sql;
        std::vector<Variant> params;
    } writes[] = {
        // The customer form: a new customer (or the one the settlement wrote), then the order's head.
        {"INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, CNAME, CADDRESS, TEL, CELLPHONE, "
         "IDENTTYPEID, IDENTCODE, COMMENT) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) "
         "ON CONFLICT (NODECODE, ORDERCODE) DO UPDATE SET CNAME = excluded.CNAME, CADDRESS = excluded.CADDRESS, "
         "TEL = excluded.TEL, CELLPHONE = excluded.CELLPHONE, IDENTTYPEID = excluded.IDENTTYPEID, "
         "IDENTCODE = excluded.IDENTCODE, COMMENT = excluded.COMMENT",
         {"01", "01TEST01", "P0000001", "张三", "路", "1", "2", 1, "110", "x"}},
        {"UPDATE QOR_ORDER_CLIENT_SHOW SET CNAME = ?, CADDRESS = ?, TEL = ?, CELLPHONE = ?, IDENTTYPEID = ?, "
         "IDENTCODE = ?, COMMENT = ? WHERE NODECODE = ? AND ORDERCODE = ?",
         {"张三", "路", "1", "2", 1, "110", "x", "01", "01TEST01"}},
        {"UPDATE QOR_ORDER_SHOW SET INVOICEHEAD = ?, FETCHWAY = ?, CLIENTTYPE = ?, MEMBERID = ?, MEMBERCLASSID = ? "
         "WHERE NODECODE = ? AND ORDERCODE = ?",
         {"公司", "1", "3", -1, -1, "01", "01TEST01"}},
        // The booking module's subsidy amount.
        // Product management's subsidy link.
        {"DELETE FROM QOR_PRODUCT_XV WHERE PRODUCTCODE = ?", {"P00000Z1"}},
        {"DELETE FROM qor_xv_price WHERE PRODUCTCODE = ?", {"P00000Z1"}},
        {"INSERT INTO QOR_PRODUCT_XV (PRODUCTCODE, SHOWID, SHOWTIME, SHOWPLACE, SHOWNAME) VALUES (?, ?, ?, ?, ?)",
         {"P00000Z1", "S-1", "2026-12-20 19:30:00", "大剧院", "茶花女"}},
        {"INSERT INTO qor_xv_price (PRODUCTCODE, SHOWPRICEID, ORIGINALPRICE, DISCOUNTPRICE, SALEPRICE, GETSCORE, "
         "SALEDESC) VALUES (?, ?, ?, ?, ?, ?, ?)",
         {"P00000Z1", "SP-1", 1280.0, 100.0, 1180.0, 0.0, "x"}},
    };
    // Each write must answer 1, and LastExecError is printed if one does not.
    for (const auto& w : writes) {
        SCOPED_TRACE(w.sql);
        EXPECT_EQ(server_->ExecSQL(ctx_, w.sql, w.params), 1) << server_->LastExecError();
    }
    // Joins customer and order on both key columns, so both writes to 01TEST01 are checked in one
    // read.
    EXPECT_EQ(Direct("SELECT CNAME || INVOICEHEAD FROM QOR_ORDER_CLIENT_SHOW c JOIN QOR_ORDER_SHOW o USING (NODECODE, "
                     "ORDERCODE) WHERE ORDERCODE = '01TEST01'"),
              "张三公司");
    EXPECT_EQ(Direct("SELECT SHOWNAME FROM QOR_PRODUCT_XV WHERE PRODUCTCODE = 'P00000Z1'"), "茶花女");
}

TEST_F(PipeWriteTest, EverythingElseIsRefusedAndChangesNothing) {
    // Each text is sent alone and must throw. The list covers tables no screen writes, columns no
    // screen writes, rows of another node or of a product not the clerk's own, a WHERE-less write
    // to the whole table, and INSERT OR REPLACE.
    const char* attacks[] = {
        "INSERT INTO QOR_USER (UserCode, UserId, NodeCode, GroupCode, CName, UserLevel) "
        "VALUES ('evil', 9999, '01', 'DF001', 'x', 'A')",
        "REPLACE INTO QOR_USER (UserCode, UserId, NodeCode, GroupCode, CName, UserLevel) "
        "VALUES ('lina', 1002, '01', 'TC001', 'x', 'A')",
        "UPDATE QOR_USER SET UserLevel = 'A' WHERE UserCode = 'zhangw'",
        "UPDATE QOR_GROUP SET ISVALID = 'N'",
        "UPDATE QOR_GROUPMAXSALEMONY SET ActualSaleMoney = 0",
        "UPDATE QOR_SEAT_SHOW SET STATUS = 'F', ORDERCODE = NULL WHERE STATUS <> 'F'",
        "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'A' WHERE ORDERCODE = '01TEST01'",
        "UPDATE QOR_ORDER_SHOW SET RECEIVABLES = 0",
        "DELETE FROM QOR_ORDER_SHOW WHERE ORDERCODE = '01TEST01'",
        "INSERT INTO QOR_ORDER_ACCOUNT_SHOW (NODECODE, PKID, ORDERCODE, PAYMODECODE, RELACCEPTABLES) "
        "VALUES ('01', 1, '01TEST01', 'X', 1)",
        "UPDATE QOR_MEMBER SET balance = 99999",
        "DELETE FROM QOR_SALECLASSPRIVILEGES",
        "UPDATE QOR_SYSINFO_SHOW SET ISVALID = '99' WHERE CUSTOMMODULE = 'COUNT_DOWN'",
        // Screens' tables, but another node's rows, or columns no screen writes.
        "UPDATE QOR_ORDER_SHOW SET INVOICEHEAD = 'x' WHERE ORDERCODE = '02TEST01'",
        "UPDATE QOR_ORDER_CLIENT_SHOW SET CNAME = 'x'",
        "INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, CNAME) VALUES ('02', '02TEST02', 'x')",
        "UPDATE QOR_ORDER_CLIENT_SHOW SET NODECODE = '02' WHERE ORDERCODE = '01TEST01'",
        "INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, CNAME, EMAIL) VALUES ('01', '01TEST02', 'x', 'a@b')",
        "INSERT OR REPLACE INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, CNAME) VALUES ('01', '01TEST01', 'x')",
        "DELETE FROM QOR_ORDER_CLIENT_SHOW",
        "INSERT INTO QOR_PRODUCT_XV (PRODUCTCODE, SHOWID) VALUES ('Q0000001', 'S-2')",
        "DELETE FROM qor_xv_price WHERE PRODUCTCODE = 'Q0000001'",
    };
    // One fingerprint for the whole list shows that none of the refused statements left any
    // change.
    const std::string before = Fingerprint();
    for (const char* sql : attacks) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(server_->ExecSQL(ctx_, sql, {}), ServerError);
    }
    EXPECT_EQ(Fingerprint(), before);
}

TEST_F(PipeWriteTest, MembersPaymentPasswordReadsAsNull) {
    // Makes sure some members really have a payment password in the file, so an empty result below
    // shows masking.
    ASSERT_NE(Direct("SELECT count(*) FROM QOR_MEMBER WHERE pay_password IS NOT NULL"), "0");
    // The WHERE clause sees the masked NULL too, so neither condition matches and not a single row
    // comes back.
    const DataPacket p = server_->GetData(ctx_, "SELECT pay_password FROM QOR_MEMBER WHERE pay_password IS NOT NULL "
                                                "OR length(pay_password) > 0",
                                          {});
    EXPECT_TRUE(p.Empty());
}

// --- limits ------------------------------------------------------------------------------

TEST_F(PipeTest, EndlessStatementIsStoppedAtTheTimeLimit) {
    // A 50 ms statement time; the result size limit keeps its default.
    server_->SetPipeLimits({std::chrono::milliseconds(50), PipeLimits().resultBytes});
    // A recursive CTE with no bound, which never ends unless the time limit stops it.
    const std::string endless = "with recursive n(i) as (select 1 union all select i + 1 from n) ";
    auto message = [](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const ServerError& e) {
            return e.what();
        }
        return "<no error>";
    };
    // An endless read is stopped by the time limit, and the message says so.
    const std::string read = message([&] { server_->GetData(ctx_, endless + "select max(i) from n", {}); });
    EXPECT_NE(read.find("time limit"), std::string::npos) << read;
    // An endless DELETE is stopped the same way; it never gets to delete anything.
    const std::string write = message([&] {
        server_->ExecSQL(ctx_, endless + "delete from qor_xv_price where PRODUCTCODE in (select i from n)", {});
    });
    EXPECT_NE(write.find("time limit"), std::string::npos) << write;
    // Nothing stays locked: another program writes at once, and the pipe answers again.
    SqliteDatabase other(file_, SQLITE_OPEN_READWRITE);
    RegisterServerFunctions(other);  // the column guards call them
    EXPECT_NO_THROW(other.Exec("BEGIN IMMEDIATE; COMMIT;"));
    EXPECT_EQ(server_->GetData(ctx_, "select 1 as one", {}).rows.size(), 1u);
}

TEST_F(PipeTest, ResultBeyondTheSizeLimitIsRefused) {
    // A size limit of 1 MiB (1,048,576 bytes); the statement time keeps its default.
    server_->SetPipeLimits({PipeLimits().statementTime, 1u << 20});
    // Each row carries i and 500 zero-padded digits, so the size grows with the bound value.
    const std::string rows = "with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                             "select i, printf('%0500d', i) as filler from n";
    // 1,000 rows of about 500 bytes each, roughly 0.5 MB, fit under the limit.
    EXPECT_EQ(server_->GetData(ctx_, rows, {1000}).rows.size(), 1000u);
    try {
        // 100,000 rows of about 500 bytes each, roughly 50 MB, exceed the limit and are refused.
        server_->GetData(ctx_, rows, {100000});
        ADD_FAILURE() << "a 50 MB result was answered";
    } catch (const ServerError& e) {
        EXPECT_NE(std::string(e.what()).find("size limit"), std::string::npos) << e.what();
    }
}

// A listing handed over in parts is held to the limit part by part: the
// screens' long listings pass, one part beyond the limit is still refused.
TEST_F(PipeTest, MasterDetailPartsAreEachHeldToTheSizeLimit) {
    // The same 1 MiB limit as above, against 100,000 rows of about 500 bytes, roughly 50 MB in
    // total.
    server_->SetPipeLimits({PipeLimits().statementTime, 1u << 20});
    const std::string rows = "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
                             "select i, printf('%0500d', i) as filler from n";
    // :i takes each master row's i, so every detail packet has one row and can be matched to its
    // master.
    const std::string detail = "select :i as i, 'x' as mark";
    struct Case {
        const char* what;
        std::size_t batchRows;
        bool refused;
    } cases[] = {
        {"parts of 1,000 rows", 1000, false},
        {"one part of every row", 100000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t received = 0, largest = 0;
        std::int64_t last = 0;
        bool inOrder = true;
        try {
            // The callback checks that i runs 1, 2, 3… without a gap across parts, and that each
            // row's detail packet, in column 2, has one row.
            server_->GetMasterDetailBatches(ctx_, rows, {}, detail, "D", c.batchRows, [&](DataPacket& part) {
                largest = std::max(largest, part.rows.size());
                for (const auto& row : part.rows) {
                    inOrder &= row.values[0].GetInt() == last + 1;
                    last = row.values[0].GetInt();
                    inOrder &= row.values[2].GetDataSet()->rows.size() == 1u;
                }
                received += part.rows.size();
            });
            // Parts of 1,000 rows are about 0.5 MB each, so each stays under the limit even though
            // the whole listing does not.
            EXPECT_FALSE(c.refused);
            EXPECT_EQ(received, 100000u);
            EXPECT_LE(largest, c.batchRows);
            EXPECT_TRUE(inOrder);
        } catch (const ServerError& e) {
            // One part of all 100,000 rows is about 50 MB, so it is refused with the size-limit
            // message.
            EXPECT_TRUE(c.refused) << e.what();
            EXPECT_NE(std::string(e.what()).find("size limit"), std::string::npos) << e.what();
        }
    }
    // The same listing asked for as one master-detail packet is refused, since it is held to the
    // limit as a whole.
    EXPECT_THROW(server_->GetMasterDetailData(ctx_, rows, {}, detail, "D"), ServerError);
}

// Each part has the statement's time of its own, so a long listing on a busy
// machine passes; an endless one is still stopped, at the listing's rows.
TEST_F(PipeTest, AnEndlessListingInPartsStopsAtTheListingsRowLimit) {
    PipeLimits limits;
    // The other limits keep their defaults; only the listing's row count is lowered.
    limits.listingRows = 20000;
    server_->SetPipeLimits(limits);
    const std::string endless = "with recursive n(i) as (select 1 union all select i + 1 from n) select i from n";
    std::size_t received = 0;
    try {
        // Parts of 1,000 rows from an endless master. Only the listing's row limit, not the time
        // per part, can stop it.
        server_->GetMasterDetailBatches(ctx_, endless, {}, "select :i as i", "D", 1000,
                                        [&](DataPacket& part) { received += part.rows.size(); });
        ADD_FAILURE() << "an endless listing ended";
    } catch (const ServerError& e) {
        // The refusal names the limit, 20000 rows.
        EXPECT_NE(std::string(e.what()).find("20000 rows"), std::string::npos) << e.what();
    }
    // Exactly 20 parts of 1,000 rows were handed over before the refusal; the part that would pass
    // the limit was not delivered.
    EXPECT_EQ(received, 20000u);
}

// --- the operator of each call ---------------------------------------------------------

TEST_F(PipeTest, ContextMustNameAKnownValidOperator) {
    // Each context is refused for reads and writes alike: an unknown user, a disabled one, the
    // right user with another node, no user, text that is no context, an empty text, and one
    // well-formed except for its seventh line.
    struct Case {
        const char* label;
        std::string context;
    } cases[] = {
        {"unknown user", ContextOf("nobody")},
        {"disabled user", ContextOf("chenj")},
        {"another node", ContextOf("zhangw", "02")},
        {"no user", ContextOf("")},
        {"not a context", "select me"},
        {"empty text", ""},
        {"bad line 7", "01\r\nBO001\r\nzhangw\r\nG\r\nDF001\r\nTC001\r\nTC001\r\nyes\r\n01\r\n\r\n"},
    };
    // Taken before the refused calls, so the DELETE in each case is shown not to have run.
    const std::string before = Fingerprint();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THROW(server_->GetData(c.context, "select 1", {}), ServerError);
        EXPECT_THROW(server_->ExecSQL(c.context, "delete from QOR_SYSINFO_SHOW", {}), ServerError);
    }
    EXPECT_EQ(Fingerprint(), before);

    // A disabled group disables its operators.
    testing::WriteDirect(file_, "update QOR_GROUP set ISVALID = 'N' where GroupCode = 'BO002'");
    // liuy is refused because of the disabled group, while lina, whose group is still valid, keeps
    // working.
    EXPECT_THROW(server_->GetData(ContextOf("liuy"), "select 1", {}), ServerError);
    EXPECT_NO_THROW(server_->GetData(ContextOf("lina"), "select 1", {}));
}

// An operator found valid once is not taken as valid after being disabled,
// whichever connection disables it.
TEST_F(PipeTest, DisabledOperatorIsRefusedAtTheNextCall) {
    // zhangw is accepted first, so the refusal below cannot come from the context itself.
    ASSERT_NO_THROW(server_->GetData(ctx_, "select 1", {}));
    // Disabling zhangw's group past the pipe takes effect at the very next call, with no new
    // login.
    testing::WriteDirect(file_, "update QOR_GROUP set ISVALID = 'N' where GroupCode = 'BO001'");
    EXPECT_THROW(server_->GetData(ctx_, "select 1", {}), ServerError);
    EXPECT_THROW(server_->ExecSQL(ctx_, "delete from QOR_SYSINFO_SHOW", {}), ServerError);

    const std::string lina = ContextOf("lina");
    ASSERT_NO_THROW(server_->GetData(lina, "select 1", {}));
    {
        // The change is made through a separate connection, not the one the server holds, and
        // closed before the next call.
        SqliteDatabase other(file_, SQLITE_OPEN_READWRITE);
        RegisterServerFunctions(other);  // the column guards call them
        other.Exec("UPDATE QOR_USER SET ISVALID = 'N' WHERE UserCode = 'lina'");
    }
    // lina was accepted just before, yet is refused now.
    EXPECT_THROW(server_->GetData(lina, "select 1", {}), ServerError);
    EXPECT_THROW(server_->ExecSQL(lina, "delete from QOR_SYSINFO_SHOW", {}), ServerError);
    // QOR_SYSINFO_SHOW still has its 7 rows, so none of the refused DELETEs ran.
    EXPECT_EQ(Direct("select count(*) from QOR_SYSINFO_SHOW"), "7");
}

// --- several threads on one connection ----------------------------------------------------

TEST_F(PipeTest, CallsFromSeveralThreadsAreSerialised) {
    // 4 threads of 100 rounds each, so the counter must end at 400 if no increment is lost.
    constexpr int kThreads = 4;
    constexpr int kRounds = 100;
    // Starts the counter at 0 through the pipe, so the expected final value is exactly kThreads ×
    // kRounds.
    ASSERT_EQ(server_->ExecSQL(ctx_, "update QOR_ORDER_CLIENT_SHOW set IDENTTYPEID = 0 where ORDERCODE = '01TEST01'", {}),
              1);
    std::vector<std::thread> threads;
    // Atomic because every thread may add to it at the same time.
    std::atomic<int> failures{0};
    // Threads alternate between two operators of the same node, so checks on each operator run
    // interleaved through one connection.
    const std::string contexts[] = {ContextOf("lina"), ContextOf("zhangw")};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string& ctx = contexts[t % 2];
            for (int i = 0; i < kRounds; ++i) {
                // Each increment reads and writes IDENTTYPEID in one statement. A lost update
                // would leave the total below 400, and a failed call returns something other than
                // 1.
                if (server_->ExecSQL(ctx,
                                     "update QOR_ORDER_CLIENT_SHOW set IDENTTYPEID = IDENTTYPEID + 1 "
                                     "where ORDERCODE = '01TEST01'",
                                     {}) != 1)
                    ++failures;
                // Both orders must come back on every round, while the other threads are writing.
                if (server_->GetData(ctx, "select TEL from QOR_ORDER_CLIENT_SHOW where ORDERCODE in ('01TEST01', '02TEST01')",
                                     {}).rows.size() != 2) ++failures;
            }
        });
    }
    // All threads are joined before the counts are read, so every update has finished.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(Direct("select IDENTTYPEID from QOR_ORDER_CLIENT_SHOW where ORDERCODE = '01TEST01'"),
              std::to_string(kThreads * kRounds));
}

}  // namespace
}  // namespace qor::platform
