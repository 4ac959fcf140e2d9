// The box office's server reads on the demo theatre: argument orders, the
// fields of each packet, nested rows, whose privileges an operator gets, the
// search conditions, and refusal of unknown operators.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <set>

#include "PipeProxy.h"
#include "ClientDataSet.h"
#include "Field.h"
#include "QORContext.h"
#include "TestSupport.h"

namespace qor::platform {
namespace {

using testing::ContextOf;

using testing::Cell;
using testing::Column;
using testing::ExpectFields;
using testing::Nested;
using testing::Text;

class BoxOfficeTest : public testing::DemoServerTest {
protected:
    // One value straight from the file.
    std::string Direct(const std::string& sql) {
        // A separate read-only connection, so it sees what the server committed; it returns
        // "<null>" both when there is no row and when the value is NULL.
        SqliteDatabase db(file_, SQLITE_OPEN_READONLY);
        auto stmt = db.Prepare(sql);
        if (!stmt.Step() || stmt.ColumnIsNull(0)) return "<null>";
        return std::string(stmt.ColumnText(0));
    }
    // A change made past the server, as another program would.
    void Write(const std::string& sql) {
        SqliteDatabase db(file_, SQLITE_OPEN_READWRITE);
        RegisterServerFunctions(db);  // the column guards call them
        db.Exec(sql);
    }
    // Reads through the server's own GetData with a bound parameter, not through Direct.
    DateTime HappenTime(const std::string& product) {
        const DataPacket p =
            server_->GetData(ctx_, "select HAPPENTIME from QOR_PRODUCT where PRODUCTCODE = ?", {product});
        return p.rows.at(0).values[0].GetDateTime();
    }

    const std::string ctx_ = ContextOf("zhangw");
};

// --- seats -----------------------------------------------------------------------

TEST_F(BoxOfficeTest, GetSeatTakesTheSectionBeforeTheProduct) {
    // The section code comes first: H1 of P0000001 has 1558 seats.
    const DataPacket seats = server_->GetSeat(ctx_, "H1", "P0000001");
    EXPECT_EQ(seats.rows.size(), 1558u);
    const DataPacket swapped = server_->GetSeat(ctx_, "P0000001", "H1");
    EXPECT_TRUE(swapped.rows.empty());
    // Beyond checking the layout, this shows that the argument order matters: swapped codes find
    // no rows.
    EXPECT_EQ(swapped.fields, seats.fields);  // an empty answer keeps the layout
    EXPECT_EQ(server_->GetSeat(ctx_, "H2", "P0000001").rows.size(), 296u);
    // The arena performance has 20000 seats in section A1; A1 does not exist for P0000001.
    EXPECT_EQ(server_->GetSeat(ctx_, "A1", "P0000009").rows.size(), 20000u);
    EXPECT_TRUE(server_->GetSeat(ctx_, "A1", "P0000001").rows.empty());
}

TEST_F(BoxOfficeTest, SeatsComeInTheSeatLayoutInSeatCodeOrder) {
    const DataPacket seats = server_->GetSeat(ctx_, "H2", "P0000003");
    ExpectFields(seats, {{"NODECODE", FieldType::String, 2},
                         {"SEATCODE", FieldType::Integer, 0, true},
                         {"FLOORNO", FieldType::SmallInt, 0},
                         {"ROWNO", FieldType::SmallInt, 0},
                         {"SEATNO", FieldType::SmallInt, 0},
                         {"ISADDITION", FieldType::String, 1},
                         {"ORDERCODE", FieldType::String, 16},
                         {"STATUS", FieldType::String, 1},
                         {"KIND", FieldType::String, 1},
                         {"PRICELEVEL", FieldType::String, 1},
                         {"X", FieldType::SmallInt, 0},
                         {"Y", FieldType::SmallInt, 0},
                         {"SELECTED", FieldType::String, 1, true},
                         {"Description", FieldType::String, 64}});
    // Seat codes must rise strictly, so the answer is in seat-code order with no duplicate seats.
    std::int64_t last = 0;
    for (std::size_t r = 0; r < seats.rows.size(); ++r) {
        const std::int64_t code = Cell(seats, r, "SEATCODE").GetInt();
        EXPECT_GT(code, last);
        last = code;
        // SELECTED is always answered as N, and every seat belongs to node 01.
        EXPECT_EQ(Text(seats, r, "SELECTED"), "N");
        EXPECT_EQ(Text(seats, r, "NODECODE"), "01");
    }
    // A seat's state is the stored one.
    const std::string code = Text(seats, 5, "SEATCODE");
    // A change written past the server shows on the next read, and the neighbouring seat stays F.
    Write("UPDATE QOR_SEAT_SHOW SET STATUS = 'O', ORDERCODE = 'A000000123' WHERE SEATCODE = " + code);
    const DataPacket again = server_->GetSeat(ctx_, "H2", "P0000003");
    EXPECT_EQ(Text(again, 5, "STATUS"), "O");
    EXPECT_EQ(Text(again, 5, "ORDERCODE"), "A000000123");
    EXPECT_EQ(Text(again, 6, "STATUS"), "F");
}

TEST_F(BoxOfficeTest, SeatPacketLoadsIntoAClientDataSetAndFilters) {
    TClientDataSet cdsSeat("cdsSeat");
    cdsSeat.SetData(server_->GetSeat(ctx_, "H1", "P0000002"));
    EXPECT_EQ(cdsSeat.RecordCount(), 1558);
    cdsSeat.SetFilter("STATUS = 'F' and KIND <> 'X'");
    cdsSeat.SetFiltered(true);
    // The direct count has no status term, so this equality holds only while every non-X seat of
    // the section is free.
    EXPECT_EQ(std::to_string(cdsSeat.RecordCount()),
              Direct("SELECT count(*) FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = 'P0000002' AND SECTIONCODE = 'H1' "
                     "AND KIND <> 'X'"));
    // Editing one seat's SELECTED field and posting it leaves exactly one change in the client
    // data set.
    ASSERT_TRUE(cdsSeat.Locate("KIND", Variant("E")));
    cdsSeat.Edit();
    cdsSeat.FieldByName("SELECTED").SetAsString("Y");
    cdsSeat.Post();
    EXPECT_EQ(cdsSeat.ChangeCount(), 1);
}

// --- sections --------------------------------------------------------------------

TEST_F(BoxOfficeTest, GetSectionNestsFloorsAndRows) {
    const DataPacket one = server_->GetSection(ctx_, "P0000001", "H1");
    ExpectFields(one, {{"SECTIONCODE", FieldType::String, 8, true},
                       {"CNAME", FieldType::String, 16},
                       {"DESCRIPTION", FieldType::String, 64},
                       {"BACKPIC", FieldType::String, 128},
                       {"EXTRASTRING", FieldType::String, 255},
                       {"CELLROWS", FieldType::SmallInt, 0},
                       {"CELLCOLUMNS", FieldType::SmallInt, 0},
                       {"STYLE", FieldType::String, 1},
                       {"TTC_SECTIONGROUPCODE", FieldType::String, 8},
                       {"ARENAXY", FieldType::String, 32},
                       {"qryFloor", FieldType::DataSet, 0}});
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(Text(one, 0, "CNAME"), "池座");
    EXPECT_EQ(Text(one, 0, "TTC_SECTIONGROUPCODE"), "SG01");

    const DataPacket& floors = Nested(one, 0, "qryFloor");
    // The nested field's declared child fields match the fields of the floor rows it carries.
    EXPECT_EQ(one.fields.back().children, floors.fields);
    EXPECT_EQ(Column(floors, "FLOORNO"), "1 2");
    EXPECT_EQ(Column(floors, "NAME"), "一层 二层");
    EXPECT_EQ(Column(floors, "SECTIONCODE"), "H1 H1");
    // The second floor of H1 has ten rows and the first has 24.
    const DataPacket& rows = Nested(floors, 1, "qryRow");
    ExpectFields(rows, {{"FLOORNO", FieldType::SmallInt, 0},
                        {"ROWNO", FieldType::SmallInt, 0},
                        {"NAME", FieldType::String, 16},
                        {"ROWKIND", FieldType::String, 1}});
    EXPECT_EQ(Column(rows, "ROWNO"), "1 2 3 4 5 6 7 8 9 10");
    EXPECT_EQ(Text(rows, 0, "NAME"), "1排");
    EXPECT_EQ(Column(rows, "FLOORNO"), "2 2 2 2 2 2 2 2 2 2");
    EXPECT_EQ(Nested(floors, 0, "qryRow").rows.size(), 24u);
}

TEST_F(BoxOfficeTest, GetSectionWithoutACodeGivesEverySectionOfThePerformance) {
    // An empty section code gives every section of the performance, in code order.
    const DataPacket all = server_->GetSection(ctx_, "P0000004", "");
    EXPECT_EQ(Column(all, "SECTIONCODE"), "H1 H2");
    EXPECT_EQ(Column(Nested(all, 1, "qryFloor"), "FLOORNO"), "3");
    EXPECT_EQ(Nested(Nested(all, 1, "qryFloor"), 0, "qryRow").rows.size(), 8u);
    EXPECT_EQ(Column(server_->GetSection(ctx_, "P0000009", ""), "SECTIONCODE"), "A1");
    // The product comes first: swapped, nothing matches.
    EXPECT_TRUE(server_->GetSection(ctx_, "H1", "P0000004").rows.empty());
    EXPECT_TRUE(server_->GetSection(ctx_, "P0000004", "A1").rows.empty());
    EXPECT_TRUE(server_->GetSection(ctx_, "P0000010", "").rows.empty());
}

TEST_F(BoxOfficeTest, NestedSectionsLoadAsDetailDataSets) {
    TClientDataSet cdsSection("cdsSection");
    cdsSection.SetData(server_->GetSection(ctx_, "P0000001", ""));
    // Detail data sets follow the current master row: H2 shows its one floor, the first section
    // its two floors, and the last of those floors ten rows.
    TClientDataSet& cdsFloor = cdsSection.FieldByName("qryFloor").NestedDataSet();
    TClientDataSet& cdsRow = cdsFloor.FieldByName("qryRow").NestedDataSet();
    ASSERT_TRUE(cdsSection.Locate("SECTIONCODE", Variant("H2")));
    EXPECT_EQ(cdsFloor.RecordCount(), 1);
    EXPECT_EQ(cdsRow.RecordCount(), 8);
    cdsSection.First();
    EXPECT_EQ(cdsFloor.RecordCount(), 2);
    cdsFloor.Last();
    EXPECT_EQ(cdsRow.RecordCount(), 10);
}

// --- prices ----------------------------------------------------------------------

TEST_F(BoxOfficeTest, GetPriceGivesTheTwelveLevelsWithTheirSeatCounts) {
    const DataPacket prices = server_->GetPrice(ctx_, "P0000001");
    ExpectFields(prices, {{"PRICELEVEL", FieldType::String, 1, true},
                          {"PRICE", FieldType::Float, 0},
                          {"TOTALSEATS", FieldType::Integer, 0},
                          {"PRICEMARK", FieldType::String, 16}});
    // Twelve levels in answer order, from 1280 for A down to 80 for N.
    EXPECT_EQ(Column(prices, "PRICELEVEL"), "A B C D E F G H J K M N");
    EXPECT_EQ(Cell(prices, 0, "PRICE"), Variant(1280.0));
    EXPECT_EQ(Cell(prices, 11, "PRICE"), Variant(80.0));
    std::int64_t total = 0;
    for (std::size_t r = 0; r < prices.rows.size(); ++r) {
        const std::string level = Text(prices, r, "PRICELEVEL");
        // Each level's TOTALSEATS equals the count of its non-X seats, and the levels together add
        // up to the product's SEATAMOUNT.
        EXPECT_EQ(std::to_string(Cell(prices, r, "TOTALSEATS").GetInt()),
                  Direct("SELECT count(*) FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = 'P0000001' AND KIND <> 'X' "
                         "AND PRICELEVEL = '" + level + "'")) << level;
        total += Cell(prices, r, "TOTALSEATS").GetInt();
    }
    EXPECT_EQ(std::to_string(total), Direct("SELECT SEATAMOUNT FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000001'"));

    // The arena's list is its own; a performance without prices keeps the layout.
    EXPECT_EQ(Cell(server_->GetPrice(ctx_, "P0000009"), 0, "PRICE"), Variant(1880.0));
    // A performance without prices still answers the same fields.
    const DataPacket none = server_->GetPrice(ctx_, "P0000010");
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(none.fields, prices.fields);
}

// --- sale classes ----------------------------------------------------------------

TEST_F(BoxOfficeTest, GetSaleClassNestsEachClassesPrivilegesAndLevels) {
    const DataPacket classes = server_->GetSaleClass(ctx_, "P0000001");
    ExpectFields(classes, {{"NODECODE", FieldType::String, 2, true},
                           {"PRODUCTCODE", FieldType::String, 8, true},
                           {"SALECLASSCODE", FieldType::String, 8, true},
                           {"SORTCODE", FieldType::String, 2},
                           {"CNAME", FieldType::String, 64, true},
                           {"TICKETNUM", FieldType::SmallInt, 0},
                           {"LABEL", FieldType::String, 64},
                           {"APPLYTIME", FieldType::DateTime, 0},
                           {"ENDTIME", FieldType::DateTime, 0},
                           {"ISSUITE", FieldType::String, 1},
                           {"ISPRINTED", FieldType::String, 1},
                           {"ISPRINTORIGINALLY", FieldType::String, 1},
                           {"qrySaleClassPrivileges", FieldType::DataSet, 0},
                           {"qrySaleClassLevel", FieldType::DataSet, 0},
                           {"ISView", FieldType::String, 1}});
    EXPECT_EQ(Column(classes, "SALECLASSCODE"), "SC01 SC02 SC03 SC04 SC05 SC06 SC07 SC08 SC09");
    // SORTCODE is not the answer's order: the classes come in class-code order, with 03 twice and
    // 04 last.
    EXPECT_EQ(Column(classes, "SORTCODE"), "00 01 02 03 03 05 08 09 04");
    EXPECT_EQ(Column(classes, "ISView"), "N N N N N N N N N");

    // Every nested row carries its own class's code, every class has level rows, and the number of
    // privilege rows matches the stored count.
    for (std::size_t r = 0; r < classes.rows.size(); ++r) {
        const std::string code = Text(classes, r, "SALECLASSCODE");
        SCOPED_TRACE(code);
        const DataPacket& privileges = Nested(classes, r, "qrySaleClassPrivileges");
        const DataPacket& levels = Nested(classes, r, "qrySaleClassLevel");
        EXPECT_FALSE(levels.rows.empty());
        for (std::size_t i = 0; i < privileges.rows.size(); ++i) EXPECT_EQ(Text(privileges, i, "SALECLASSCODE"), code);
        for (std::size_t i = 0; i < levels.rows.size(); ++i) EXPECT_EQ(Text(levels, i, "SALECLASSCODE"), code);
        EXPECT_EQ(privileges.rows.size(),
                  std::stoul(Direct("SELECT count(*) FROM QOR_SALECLASSPRIVILEGES WHERE PRODUCTCODE = 'P0000001' "
                                    "AND SALECLASSCODE = '" + code + "'")));
    }
    // The levels of the second class, SC02.
    const DataPacket& levels = Nested(classes, 1, "qrySaleClassLevel");
    ExpectFields(levels, {{"NODECODE", FieldType::String, 2},
                          {"PRODUCTCODE", FieldType::String, 8},
                          {"SALECLASSCODE", FieldType::String, 8},
                          {"PRICELEVEL", FieldType::String, 1},
                          {"TOTALPRICES", FieldType::Float, 0},
                          {"GIFTNUM", FieldType::SmallInt, 0},
                          {"DISCOUNT", FieldType::SmallInt, 0}});
    // The package: three A tickets at 80 % of three list prices, no other term.
    EXPECT_EQ(Column(levels, "PRICELEVEL"), "A B C D E F");
    // 3 tickets at a list price of 1280 make 3840, and 80 % of that is 3072.
    EXPECT_EQ(Cell(levels, 0, "TOTALPRICES"), Variant(3072.0));
    EXPECT_TRUE(Cell(levels, 0, "GIFTNUM").IsNull());
    EXPECT_TRUE(Cell(levels, 0, "DISCOUNT").IsNull());
    // The third class's first level gives one free ticket.
    EXPECT_EQ(Cell(Nested(classes, 2, "qrySaleClassLevel"), 0, "GIFTNUM"), Variant(1));

    // The privileges of the eighth class include object types M and S.
    const DataPacket& member = Nested(classes, 7, "qrySaleClassPrivileges");
    ExpectFields(member, {{"NODECODE", FieldType::String, 2},
                          {"PRODUCTCODE", FieldType::String, 8},
                          {"OBJECTCODE", FieldType::String, 8},
                          {"GROUPCODE", FieldType::String, 5},
                          {"SALECLASSCODE", FieldType::String, 8},
                          {"SALECLASSLEVEL", FieldType::String, 1},
                          {"CHANGEDISCOUNT", FieldType::String, 1},
                          {"CHANGEPRINT", FieldType::String, 1},
                          {"ISVALID", FieldType::String, 1},
                          {"OBJECTTYPE", FieldType::String, 1}});
    std::set<std::string> types;
    for (std::size_t i = 0; i < member.rows.size(); ++i) types.insert(Text(member, i, "OBJECTTYPE"));
    EXPECT_EQ(types, (std::set<std::string>{"M", "S"}));

    // Neither an unknown product nor a sale-class code given in the product's place finds
    // anything.
    EXPECT_TRUE(server_->GetSaleClass(ctx_, "P0000010").rows.empty());
    EXPECT_TRUE(server_->GetSaleClass(ctx_, "SC01").rows.empty());
}

TEST_F(BoxOfficeTest, SaleClassesLoadWithTheirDetailsFollowingTheMaster) {
    TClientDataSet cdsSaleClass("cdsSaleClass");
    // Locating SC04 of the arena performance moves the level detail to its six rows, the first at
    // discount 50; editing the master's ISView field is kept after Post.
    cdsSaleClass.SetData(server_->GetSaleClass(ctx_, "P0000009"));
    TClientDataSet& cdsSaleClassLevel = cdsSaleClass.FieldByName("qrySaleClassLevel").NestedDataSet();
    ASSERT_TRUE(cdsSaleClass.Locate("SALECLASSCODE", Variant("SC04")));
    EXPECT_EQ(cdsSaleClassLevel.RecordCount(), 6);
    EXPECT_EQ(cdsSaleClassLevel.FieldByName("DISCOUNT").AsInteger(), 50);
    cdsSaleClass.Edit();
    cdsSaleClass.FieldByName("ISView").SetAsString("Y");
    cdsSaleClass.Post();
    EXPECT_EQ(cdsSaleClass.FieldByName("ISView").AsString(), "Y");
}

// --- product privileges ----------------------------------------------------------

struct PrivilegeCase {
    const char* user;
    const char* product;
    const char* rows;  // ObjectType + ObjectCode + ":" + actions granted(+) or withheld(-), in answer order
    const char* status;
};

// Consecutive rows with the same type and code form one group; for example, two valid rows of user
// "abc" with actions 1 and 2 give "Uabc:+1+2".
std::string PrivilegeRows(const DataPacket& p) {
    std::string out, group;
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        const std::string head = Text(p, r, "ObjectType") + Text(p, r, "ObjectCode") + ":";
        if (head != group) {
            out += (out.empty() ? "" : " ") + head;
            group = head;
        }
        out += (Text(p, r, "IsValid") == "Y" ? "+" : "-") + Text(p, r, "ACTIONCODE");
    }
    return out;
}

TEST_F(BoxOfficeTest, GetProductPrivilegeGivesOnlyTheOperatorsRows) {
    const PrivilegeCase cases[] = {
        // a user of his own: his rows, his group's, the defaults
        {"zhangw", "P0000001", "Uzhangw:+1+2+8+C+G+K GBO001:+1+2+8 D:+1+2", "5"},
        // a user level: the level's rows
        {"lina", "P0000001", "LC:+1+2+8+C+G+H+J+K D:+1+2", "5"},
        // level "A" has no rows of its own; the user rows do
        {"wangjg", "P0000001", "Uwangjg:+1+2+8+C+G+H+J+K D:+1+2", "5"},
        {"liuy", "P0000001", "GBO002:+1+2 D:+1+2", "5"},
        // withholding rows come with the grants
        {"zhangw", "P0000004", "Uzhangw:+1+2+8+C+G+K GBO001:-1+2+8 D:+1+2", "5"},
        {"liuy", "P0000005", "GBO002:+1-2 D:+1+2", "6"},
        // only bookable: no grant of "1" at all
        {"liuy", "P0000006", "GBO002:+2 D:+2", "5"},
        // rows with the status that takes every right
        {"lina", "P0000007", "LC:+1+2+8+C+G+H+J+K D:+1+2", "7"},
        {"zhangw", "P0000010", "", ""},
    };
    for (const PrivilegeCase& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.product);
        // Each case sends a context built from the case's user code.
        const DataPacket p = server_->GetProductPrivilege(ContextOf(c.user), c.product);
        EXPECT_EQ(PrivilegeRows(p), c.rows);
        for (std::size_t r = 0; r < p.rows.size(); ++r) {
            // Every row repeats the product's STATUS and echoes the product code asked for.
            EXPECT_EQ(Text(p, r, "STATUS"), c.status);
            EXPECT_EQ(Text(p, r, "PRODUCTCODE"), c.product);
        }
        // The fields are there even when no row is, as for P0000010.
        for (const char* name : {"ObjectType", "ObjectCode", "ACTIONCODE", "IsValid", "STATUS"})
            EXPECT_GE(p.FieldIndex(name), 0) << name;
    }
}

TEST_F(BoxOfficeTest, ProductPrivilegesFollowTheStoredOperatorNotTheContextsClaims) {
    // The context claims another group and level; the server knows better.
    qor::TQORContext claim;
    claim.SetAsString(ContextOf("liuy"));
    claim.SetLoginGroupCode("BO001");
    claim.SetLoginUserLevel("C");
    // The context claims a different group and level, but the answer still shows the stored
    // group's rows.
    EXPECT_EQ(PrivilegeRows(server_->GetProductPrivilege(claim.AsString(), "P0000001")), "GBO002:+1+2 D:+1+2");

    // A move to another group is seen at once.
    Write("UPDATE QOR_USER SET GroupCode = 'BO001' WHERE UserCode = 'liuy'");
    // A group change written straight to the file is seen by the very next call.
    EXPECT_EQ(PrivilegeRows(server_->GetProductPrivilege(ContextOf("liuy"), "P0000001")), "GBO001:+1+2+8 D:+1+2");
}

// The rights a clerk's screen takes from the answer: the first granting type
// grants, the first type present withholds, statuses 7 to 9 take every right.
std::string SaleAndBook(const DataPacket& p) {
    // With no rows, neither sale nor booking is allowed.
    if (p.rows.empty()) return "--";
    // Tells whether a row of the given object type exists; with valid set, it must also be a
    // granting row.
    auto has = [&](const std::string& type, bool valid) {
        for (std::size_t r = 0; r < p.rows.size(); ++r)
            if (Text(p, r, "ObjectType") == type && (!valid || Text(p, r, "IsValid") == "Y")) return true;
        return false;
    };
    std::string grant, withhold;
    // The granting type is the first of U, L, G and D that has at least one granting row.
    for (const char* t : {"U", "L", "G", "D"})
        if (grant.empty() && has(t, true)) grant = t;
    const std::string status = Text(p, 0, "STATUS");
    // For statuses 7, 8 and 9 the function returns "--" before any right is weighed.
    if (status == "7" || status == "8" || status == "9") return "--";
    // The withholding type is the first of U, L and G with any row at all; D rows never withhold.
    for (const char* t : {"U", "L", "G"})
        if (withhold.empty() && has(t, false)) withhold = t;
    // Actions match on the first character of ACTIONCODE; for P0000004 and the first operator, U
    // is both granting and withholding type, so the group's "-1" row is ignored and the answer is
    // "SB".
    auto right = [&](const std::string& action) {
        bool granted = false, withheld = false;
        for (std::size_t r = 0; r < p.rows.size(); ++r) {
            if (Text(p, r, "ACTIONCODE").substr(0, 1) != action) continue;
            const std::string type = Text(p, r, "ObjectType");
            if (Text(p, r, "IsValid") == "N" && type == withhold) withheld = true;
            if (Text(p, r, "IsValid") == "Y" && (grant.empty() || type == grant)) granted = true;
        }
        return granted && !withheld;
    };
    return std::string(right("1") ? "S" : "-") + (right("2") ? "B" : "-");
}

TEST_F(BoxOfficeTest, DemoOperatorsMaySellWhatTheirRoleAllows) {
    struct Case {
        const char* product;
        const char* zhangw;
        const char* liuy;
        const char* lina;
        const char* wangjg;
    };
    // Each row gives, for one product, the answer expected for each of the four demo operators, in
    // the order of the fields.
    const Case cases[] = {
        {"P0000001", "SB", "SB", "SB", "SB"},
        {"P0000004", "SB", "SB", "SB", "SB"},  // the group withholds sale; zhangw's own rows decide
        {"P0000005", "SB", "S-", "SB", "SB"},  // Nanjing Road may not book
        {"P0000006", "-B", "-B", "-B", "-B"},  // booking only
        {"P0000007", "--", "--", "--", "--"},  // held for a change
        {"P0000009", "SB", "SB", "SB", "SB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        EXPECT_EQ(SaleAndBook(server_->GetProductPrivilege(ContextOf("zhangw"), c.product)), c.zhangw);
        EXPECT_EQ(SaleAndBook(server_->GetProductPrivilege(ContextOf("liuy"), c.product)), c.liuy);
        EXPECT_EQ(SaleAndBook(server_->GetProductPrivilege(ContextOf("lina"), c.product)), c.lina);
        EXPECT_EQ(SaleAndBook(server_->GetProductPrivilege(ContextOf("wangjg"), c.product)), c.wangjg);
    }
}

// --- ticket faces ----------------------------------------------------------------

TEST_F(BoxOfficeTest, GetTicketFaceNestsElementsAndFaceSections) {
    const DataPacket faces = server_->GetTicketFace(ctx_, "P0000001");
    EXPECT_EQ(Column(faces, "TICKETSTYLE"), "1 2");
    for (const char* name : {"TICKETWIDTH", "TICKETHEIGHT", "SUBQUANTITY", "SUBWIDTH", "SUBATLEFT", "PRINTNAME",
                             "PRINTORDER", "BACKPIC"})
        EXPECT_GE(faces.FieldIndex(name), 0) << name;
    // The first face is 800 wide.
    EXPECT_EQ(Cell(faces, 0, "TICKETWIDTH"), Variant(800));
    EXPECT_EQ(faces.fields[static_cast<std::size_t>(faces.FieldIndex("qryElement"))].type, FieldType::DataSet);

    // The second face is for section H2, with section type 2.
    const DataPacket& sections = Nested(faces, 1, "qryFaceSection");
    ExpectFields(sections, {{"SectionType", FieldType::String, 1}, {"SectionCode", FieldType::String, 8}});
    EXPECT_EQ(Column(sections, "SectionType") + "|" + Column(sections, "SectionCode"), "2|H2");

    const DataPacket& elements = Nested(faces, 0, "qryElement");
    // The faces have 16 and 17 elements.
    EXPECT_EQ(elements.rows.size(), 16u);
    EXPECT_EQ(Nested(faces, 1, "qryElement").rows.size(), 17u);
    // Element rows do not repeat the master's TICKETSTYLE.
    EXPECT_EQ(elements.FieldIndex("TICKETSTYLE"), -1);
    for (const char* name : {"ELEMENTNO", "ELEMENTTYPE", "CAPTION", "FONTNAME", "FONTSIZE", "ELEMENTLEFT",
                             "ELEMENTTOP", "ELEMENTWIDTH", "ELEMENTHEIGHT", "EXTRASTRING"})
        EXPECT_GE(elements.FieldIndex(name), 0) << name;
    EXPECT_EQ(Text(elements, 0, "ELEMENTTYPE"), "TSImage");
    EXPECT_EQ(Text(elements, 1, "CAPTION"), "歌剧《茶花女》");
    // Elements come in rising ELEMENTNO order.
    for (std::size_t r = 1; r < elements.rows.size(); ++r)
        EXPECT_LT(Cell(elements, r - 1, "ELEMENTNO").GetInt(), Cell(elements, r, "ELEMENTNO").GetInt());

    // The arena face names the section's group, and carries the validity days.
    const DataPacket arena = server_->GetTicketFace(ctx_, "P0000009");
    EXPECT_EQ(Column(arena, "TICKETSTYLE"), "1 3");
    const DataPacket& arenaSections = Nested(arena, 1, "qryFaceSection");
    EXPECT_EQ(Text(arenaSections, 0, "SectionType"), "1");
    // The arena face names the section's group code, the same value GetSection gives for A1.
    EXPECT_EQ(Text(arenaSections, 0, "SectionCode"),
              Text(server_->GetSection(ctx_, "P0000009", "A1"), 0, "TTC_SECTIONGROUPCODE"));
    // The validity days are carried as "duenum|30" in one element's EXTRASTRING.
    EXPECT_NE(Column(Nested(arena, 1, "qryElement"), "EXTRASTRING").find("duenum|30"), std::string::npos);

    EXPECT_TRUE(server_->GetTicketFace(ctx_, "P0000010").rows.empty());
}

// --- search ----------------------------------------------------------------------

DataPacket Conditions() {
    // Builds one row of six NULL values, which together mean no condition at all.
    DataPacket p;
    p.fields = {{"FROMDATE", FieldType::DateTime, 0, false, {}},   {"TODATE", FieldType::DateTime, 0, false, {}},
                {"PLACECODE", FieldType::String, 16, false, {}},   {"PRODUCTCLASSCODE", FieldType::String, 16, false, {}},
                {"TRADESHOW", FieldType::String, 1, false, {}},    {"CITYCODE", FieldType::String, 8, false, {}}};
    p.rows.push_back({RowKind::Unchanged, std::vector<Variant>(6), {}});
    return p;
}

// Replaces a value in the first row, looked up by field name.
void Set(DataPacket& p, const std::string& field, Variant value) {
    p.rows[0].values[static_cast<std::size_t>(p.FieldIndex(field))] = std::move(value);
}

TEST_F(BoxOfficeTest, SearchProductAnswersInTheProductLayout) {
    const DataPacket all = server_->SearchProduct(ctx_, Conditions());
    ExpectFields(all, {{"PRODUCTCODE", FieldType::String, 8},
                       {"PLACECODE", FieldType::String, 5},
                       {"HAPPENTIME", FieldType::DateTime, 0},
                       {"CNAME", FieldType::String, 128},
                       {"ENAME", FieldType::String, 128},
                       {"ISREGIE", FieldType::String, 1},
                       {"PLACEGROUP", FieldType::String, 5},
                       {"CREATEGROUP", FieldType::String, 5},
                       {"PRODUCTCLASSCODE", FieldType::String, 4},
                       {"CHINESEURL", FieldType::String, 256},
                       {"ENGLISHURL", FieldType::String, 256},
                       {"PRODUCTINTRO", FieldType::String, 1024},
                       {"USERREGTYPE", FieldType::String, 20},
                       {"POINTEDENTREPRENEUR", FieldType::String, 5},
                       {"PRODUCTOWNERGROUP", FieldType::String, 5}});
    // Empty conditions match every issued performance, in time order.
    ASSERT_EQ(all.rows.size(), 11u);
    // Times never decrease, and the earliest performance, P0000010, comes first.
    for (std::size_t r = 1; r < all.rows.size(); ++r)
        EXPECT_LE(Cell(all, r - 1, "HAPPENTIME").GetDateTime(), Cell(all, r, "HAPPENTIME").GetDateTime());
    EXPECT_EQ(Text(all, 0, "PRODUCTCODE"), "P0000010");

    // A performance not issued yet, or of another node, is never found.
    Write("UPDATE QOR_PRODUCT SET STATUS = '3' WHERE PRODUCTCODE = 'P0000002';"
          "INSERT INTO QOR_NODE (NodeCode, CName) VALUES ('02', '西城剧场');"
          "INSERT INTO QOR_PLACE (NODECODE, PLACECODE, CNAME, CITYCODE) VALUES ('02', 'DF001', '西城剧场', '310000');"
          "INSERT INTO QOR_PRODUCTCLASS (NODECODE, PRODUCTCLASSCODE, CNAME) VALUES ('02', '0001', '歌剧');"
          "INSERT INTO QOR_PRODUCT (NODECODE, PRODUCTCODE, CNAME, HAPPENTIME, PRODUCTCLASSCODE, PLACECODE, STATUS) "
          "SELECT '02', 'P0000001', 'x', HAPPENTIME, '0001', 'DF001', '5' FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000001';");
    const DataPacket after = server_->SearchProduct(ctx_, Conditions());
    // Eleven becomes ten: P0000002 drops out and the other node's row is not added.
    EXPECT_EQ(after.rows.size(), 10u);
    EXPECT_EQ(Column(after, "PRODUCTCODE").find("P0000002"), std::string::npos);
}

TEST_F(BoxOfficeTest, SearchProductNarrowsByEachConditionGiven) {
    const DateTime first = HappenTime("P0000001");
    const DateTime matinee = HappenTime("P0000004");  // the matinee and the evening of one day
    const DateTime third = HappenTime("P0000003");
    // The matinee's day at 20:00: the whole-day part of days plus 20/24.
    const DateTime evening = DateTime{std::floor(matinee.days) + 20.0 / 24};

    struct Case {
        const char* label;
        std::function<void(DataPacket&)> set;
        const char* expected;
    };
    const Case cases[] = {
        {"a range of days", [&](DataPacket& c) { Set(c, "FROMDATE", first); Set(c, "TODATE", third); },
         "P0000001 P0000002 P0000003"},
        {"whole days: the time of day is dropped",
         [&](DataPacket& c) { Set(c, "FROMDATE", evening); Set(c, "TODATE", evening); }, "P0000004 P0000005"},
        {"only an end", [&](DataPacket& c) { Set(c, "TODATE", first); }, "P0000010 P0000001"},
        {"dates as text", [&](DataPacket& c) { Set(c, "FROMDATE", DateTimeToServerText(matinee).substr(0, 10)); Set(c, "TODATE", ""); },
         "P0000004 P0000005 P0000006 P0000009 P0000007 P0000008 P0000107"},
        {"an end before the start", [&](DataPacket& c) { Set(c, "FROMDATE", third); Set(c, "TODATE", first); }, ""},
        {"venue", [&](DataPacket& c) { Set(c, "PLACECODE", "TY001"); }, "P0000009"},
        {"class", [&](DataPacket& c) { Set(c, "PRODUCTCLASSCODE", "0004"); }, "P0000004 P0000005"},
        {"city", [&](DataPacket& c) { Set(c, "CITYCODE", "330100"); }, "P0000009"},
        {"a city without venues", [&](DataPacket& c) { Set(c, "CITYCODE", "320100"); }, ""},
        {"own sale only", [&](DataPacket& c) { Set(c, "TRADESHOW", "Y"); }, "P0000008"},
        {"blanks match any", [&](DataPacket& c) { Set(c, "PLACECODE", "  "); Set(c, "CITYCODE", ""); Set(c, "TRADESHOW", " "); },
         "P0000010 P0000001 P0000002 P0000003 P0000004 P0000005 P0000006 P0000009 P0000007 P0000008 P0000107"},
        {"everything at once",
         [&](DataPacket& c) {
             // Every condition at once narrows the result to P0000003.
             Set(c, "FROMDATE", first); Set(c, "TODATE", HappenTime("P0000008"));
             Set(c, "PLACECODE", "DF001"); Set(c, "PRODUCTCLASSCODE", "0003"); Set(c, "TRADESHOW", "N");
             Set(c, "CITYCODE", "310000");
         },
         "P0000003"},
        {"a value that is data, not SQL", [&](DataPacket& c) { Set(c, "PLACECODE", "DF001' OR '1' = '1"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from fresh empty conditions, so no case affects the next.
        DataPacket conditions = Conditions();
        c.set(conditions);
        EXPECT_EQ(Column(server_->SearchProduct(ctx_, conditions), "PRODUCTCODE"), c.expected);
    }

    // Conditions missing altogether match any; a date that is no date is refused.
    EXPECT_EQ(server_->SearchProduct(ctx_, DataPacket()).rows.size(), 11u);
    DataPacket bad = Conditions();
    // Text that is no date throws a ServerError instead of matching nothing.
    Set(bad, "FROMDATE", "next week");
    EXPECT_THROW(server_->SearchProduct(ctx_, bad), ServerError);
}

TEST_F(BoxOfficeTest, VenueAndClassListsOfTheNode) {
    // With validOnly set, NJ001 is left out, giving 3 venues instead of 4.
    const DataPacket valid = server_->GetValidPlaceBrief(ctx_, true);
    ExpectFields(valid, {{"PLACECODE", FieldType::String, 5},
                         {"CNAME", FieldType::String, 64},
                         {"ENAME", FieldType::String, 64},
                         {"CITYCODE", FieldType::String, 8}});
    EXPECT_EQ(valid.rows.size(), 3u);
    EXPECT_EQ(Column(valid, "PLACECODE").find("NJ001"), std::string::npos);
    const DataPacket every = server_->GetValidPlaceBrief(ctx_, false);
    EXPECT_EQ(every.rows.size(), 4u);
    EXPECT_NE(Column(every, "PLACECODE").find("NJ001"), std::string::npos);

    const DataPacket classes = server_->GetProductClassBrief(ctx_);
    ExpectFields(classes, {{"PRODUCTCLASSCODE", FieldType::String, 4},
                           {"CNAME", FieldType::String, 64},
                           {"ENAME", FieldType::String, 64}});
    // The node has seven product classes.
    EXPECT_EQ(classes.rows.size(), 7u);
}

// --- refusals --------------------------------------------------------------------

TEST_F(BoxOfficeTest, EveryOperationRefusesAnUnknownOrDisabledOperator) {
    const std::pair<const char*, std::function<void(const std::string&)>> operations[] = {
        {"GetSeat", [&](const std::string& c) { server_->GetSeat(c, "H1", "P0000001"); }},
        {"GetSaleClass", [&](const std::string& c) { server_->GetSaleClass(c, "P0000001"); }},
        {"GetProductPrivilege", [&](const std::string& c) { server_->GetProductPrivilege(c, "P0000001"); }},
        {"GetPrice", [&](const std::string& c) { server_->GetPrice(c, "P0000001"); }},
        {"GetSection", [&](const std::string& c) { server_->GetSection(c, "P0000001", ""); }},
        {"GetTicketFace", [&](const std::string& c) { server_->GetTicketFace(c, "P0000001"); }},
        {"GetValidPlaceBrief", [&](const std::string& c) { server_->GetValidPlaceBrief(c, true); }},
        {"GetProductClassBrief", [&](const std::string& c) { server_->GetProductClassBrief(c); }},
        {"SearchProduct", [&](const std::string& c) { server_->SearchProduct(c, Conditions()); }},
    };
    // Four contexts the server must refuse: an unknown code, a second demo code, a known code sent
    // with node 02, and text that is no context at all.
    const std::string refused[] = {ContextOf("nobody"), ContextOf("chenj"), ContextOf("zhangw", "02"), "not a context"};
    for (const auto& [name, call] : operations) {
        SCOPED_TRACE(name);
        // The valid context is tried first, so the throws that follow come from the context and
        // not from the arguments.
        EXPECT_NO_THROW(call(ctx_));
        for (const std::string& context : refused) EXPECT_THROW(call(context), ServerError);
    }
    // A group switched off takes its operators with it.
    Write("UPDATE QOR_GROUP SET ISVALID = 'N' WHERE GroupCode = 'BO001'");
    EXPECT_THROW(server_->GetSeat(ctx_, "H1", "P0000001"), ServerError);
}

}  // namespace
}  // namespace qor::platform
