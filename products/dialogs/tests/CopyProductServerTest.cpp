/*
 * Runs CopyProductOnServer on the demo database and checks with SQL that the copy of P0000001
 * reproduces the model's setup table by table. Before copying, it gives the model ceilings of its
 * own and marks five of its seats sold under an order. This shows that sold state is not carried
 * to the copy and that the model keeps it. The delta carries only what the operator sets: the
 * name, the performance time and the sale start.
 */
#include "CopyProductShow.h"

#include <gtest/gtest.h>

#include "Clock.h"
#include "DialogsTestSupport.h"

namespace qor {
namespace {

using platform::FieldType;
using platform::Variant;

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// A copy made on the demo database takes the model's prices, sections with
// their seats (all free again), sale classes, privileges, ticket faces,
// ceilings and member limits: all the box office needs to sell it.
TEST(CopyProductOnServer, TheCopyHasTheModelsSetupWithEverySeatFree) {
    // Takes a session context on the demo server, which every server call below uses.
    qor::testing::DialogsDemoServer server;
    const std::string context = server.ContextOf("wangjg");
    // Ceilings of the model alone, as a manager may set them.
    ASSERT_EQ(server.Exec("INSERT INTO QOR_MAXSALETICKETNUM (NodeCode, ProductCode, GroupCode, MaxTicketNum) "
                          "VALUES ('01', 'P0000001', 'BO002', 6)"),
              1);
    ASSERT_EQ(server.Exec("INSERT INTO QOR_GROUPMAXSALEMONY_PRODUCTSET (NodeCode, ProductCode, GroupCode, Style) "
                          "VALUES ('01', 'P0000001', 'BO001', '2')"),
              1);
    // Some seats of the model sold or held, as on a day of sales.
    ASSERT_EQ(server.Exec("INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS) "
                          "VALUES ('01', '01SOLD01', 'P0000001', 'H1', 'A')"),
              1);
    // Up to five of the model's seats are marked 'A' under order 01SOLD01. The final check expects
    // exactly five, so the model must have at least that many seats.
    ASSERT_GT(server.Exec("UPDATE QOR_SEAT_SHOW SET STATUS = 'A', ORDERCODE = '01SOLD01' WHERE PRODUCTCODE = 'P0000001' "
                          "AND SEATCODE IN (SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = 'P0000001' LIMIT 5)"),
              0);
    // The delta is a one-row dataset holding the new name, a performance 40 days after today and a
    // sale start of today.
    platform::TClientDataSet delta;
    delta.AddField("NAME", FieldType::String, 255);
    delta.AddField("HAPPENTIME", FieldType::DateTime);
    delta.AddField("SALEBEGINTIME", FieldType::DateTime);
    delta.CreateDataSet();
    delta.Append();
    delta.FieldByName("NAME").SetValue("歌剧《茶花女》加演");
    delta.FieldByName("HAPPENTIME").SetValue(Variant(IncDay(DateOf(Now()), 40)));
    delta.FieldByName("SALEBEGINTIME").SetValue(Variant(DateOf(Now())));
    delta.Post();
    ASSERT_TRUE(CopyProductOnServer(context, "P0000001", delta.Data()));
    // The copy is found by its new name. Its code must be 8 characters, the same length as
    // P0000001.
    const std::string code = server.Direct("SELECT PRODUCTCODE FROM QOR_PRODUCT WHERE CNAME = '歌剧《茶花女》加演'");
    ASSERT_EQ(code.size(), 8u);

    // Each query lists what the model has and the copy lacks, or the other way round.
    struct Part {
        const char* name;
        const char* columns;
        const char* table;
    };
    // The listed columns leave out PRODUCTCODE, so the model's rows and the copy's rows compare
    // equal only on content.
    const Part parts[] = {
        {"prices", "PRICELEVEL, PRICE, VIPMARK, PRICEMARK", "QOR_PRICE_SHOW"},
        {"sections", "SECTIONCODE, CNAME, CELLROWS, CELLCOLUMNS, BACKPIC", "QOR_SECTION_SHOW"},
        {"floors", "SECTIONCODE, FLOORNO, NAME", "QOR_FLOOR_SHOW"},
        {"rows", "SECTIONCODE, FLOORNO, ROWNO, NAME, ROWKIND", "QOR_ROW_SHOW"},
        {"seats", "SECTIONCODE, FLOORNO, ROWNO, SEATNO, ISADDITION, KIND, PRICELEVEL, X, Y", "QOR_SEAT_SHOW"},
        {"sale classes", "SALECLASSCODE, SORTCODE, CNAME, TICKETNUM, ISSUITE", "QOR_SALECLASS"},
        {"level terms", "SALECLASSCODE, PRICELEVEL, TOTALPRICES, GIFTNUM, DISCOUNT", "QOR_SALECLASSLEVEL"},
        {"privileges", "SALECLASSCODE, OBJECTTYPE, OBJECTCODE, GROUPCODE, SALECLASSLEVEL, ISVALID",
         "QOR_SALECLASSPRIVILEGES"},
        {"sale classes' opening", "SALECLASSCODE, APPLYTIME", "QOR_SALECLASS"},
        {"product privileges", "ObjectType, ObjectCode, ACTIONCODE, IsValid", "QOR_PRODUCT_PRIVILEGE"},
        {"reserve privileges", "ObjectCode, PrivilegeType, ReserveCode", "qor_reserve_privilege"},
        {"ticket faces",
         "TICKETSTYLE, CNAME, TICKETWIDTH, TICKETHEIGHT, SUBQUANTITY, SUBWIDTH, SUBATLEFT, PRINTNAME, PRINTORDER, BACKPIC",
         "QOR_TICKETFACE_SHOW"},
        {"face elements",
         "TICKETSTYLE, ELEMENTNO, ELEMENTTYPE, DATAFIELD, FONTNAME, FONTSIZE, FONTCOLOR, FONTSTYLE, ELEMENTLEFT, "
         "ELEMENTTOP, ELEMENTWIDTH, ELEMENTHEIGHT, ALIGNMENT, ROTATION, EXTRASTRING",
         "QOR_TICKETFACE_ELEMENT_SHOW"},
        {"faces' sections", "TICKETSTYLE, SectionType, SectionCode", "QOR_TICKETFACE_SECTION_SHOW"},
        {"tickets per sale", "GroupCode, MaxTicketNum", "QOR_MAXSALETICKETNUM"},
        {"money ceiling exceptions", "GroupCode, Style", "QOR_GROUPMAXSALEMONY_PRODUCTSET"},
        {"member limits", "saleclasscode, member_class_id, MAX_NUM", "qor_product_member_limit"},
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(p.name);
        // The query ends at "PRODUCTCODE = ", and appending either the literal model code or "?"
        // (bound to the copy's code) selects one side.
        const std::string model = std::string("SELECT ") + p.columns + " FROM " + p.table + " WHERE PRODUCTCODE = ";
        // The model must have rows in every table. Otherwise an empty copy would match an empty
        // model and the comparison would prove nothing.
        EXPECT_NE(server.Direct("SELECT count(*) FROM " + std::string(p.table) + " WHERE PRODUCTCODE = 'P0000001'"),
                  "0");
        // Both directions must be empty: model EXCEPT copy, then copy EXCEPT model. EXCEPT is a
        // set difference, so this proves the two sets of distinct rows are equal, not that
        // duplicate counts match.
        for (const auto& [a, b] : {std::pair{"'P0000001'", "?"}, std::pair{"?", "'P0000001'"}})
            EXPECT_EQ(server.Direct("SELECT count(*) FROM (" + model + a + " EXCEPT " + model + b + ")", {Variant(code)}),
                      "0");
    }
    // Every seat of the copy must be free ('F') with no order, even though five of the model's
    // seats are sold.
    EXPECT_EQ(server.Direct("SELECT count(*) FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = ? AND (STATUS <> 'F' OR "
                            "ORDERCODE IS NOT NULL)",
                            {Variant(code)}),
              "0");
    // ?1 puts the copy's code in both places. The row yields 1 only if SEATAMOUNT counts the seats
    // whose kind is not 'X' and SALEDAMOUNT is 0.
    EXPECT_EQ(server.Direct("SELECT SEATAMOUNT = (SELECT count(*) FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = ?1 AND KIND "
                            "<> 'X') AND SALEDAMOUNT = 0 FROM QOR_PRODUCT WHERE PRODUCTCODE = ?1",
                            {Variant(code)}),
              "1");
    // The face prints the copy's name where the model's printed its own; the
    // other captions are the model's.
    EXPECT_EQ(server.Direct("SELECT group_concat(DISTINCT CAPTION) FROM QOR_TICKETFACE_ELEMENT_SHOW WHERE PRODUCTCODE = ? "
                            "AND ELEMENTNO = 2",
                            {Variant(code)}),
              "歌剧《茶花女》加演");
    // Element 2 is left out here, since the assertion above checks that it carries the copy's
    // name. Every other caption of the model must appear on the copy.
    EXPECT_EQ(server.Direct("SELECT count(*) FROM (SELECT TICKETSTYLE, ELEMENTNO, CAPTION FROM QOR_TICKETFACE_ELEMENT_SHOW "
                            "WHERE PRODUCTCODE = 'P0000001' AND ELEMENTNO <> 2 EXCEPT SELECT TICKETSTYLE, ELEMENTNO, CAPTION "
                            "FROM QOR_TICKETFACE_ELEMENT_SHOW WHERE PRODUCTCODE = ?)",
                            {Variant(code)}),
              "0");
    // A policy that ran until the model's performance runs until the copy's;
    // one that closed earlier stays closed.
    EXPECT_EQ(server.Direct("SELECT group_concat(c.SALECLASSCODE) FROM QOR_SALECLASS c JOIN QOR_SALECLASS m ON "
                            "m.PRODUCTCODE = 'P0000001' AND m.SALECLASSCODE = c.SALECLASSCODE JOIN QOR_PRODUCT p ON "
                            "p.PRODUCTCODE = c.PRODUCTCODE WHERE c.PRODUCTCODE = ? AND c.ENDTIME <> "
                            "(CASE WHEN m.ENDTIME = (SELECT HAPPENTIME FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000001') "
                            "THEN p.HAPPENTIME ELSE m.ENDTIME END)",
                            {Variant(code)}),
              "<null>");
    // Eight of the copy's sale classes must end at the copy's own performance time. ?1 is the
    // copy's code.
    EXPECT_EQ(server.Direct("SELECT count(*) FROM QOR_SALECLASS WHERE PRODUCTCODE = ? AND ENDTIME = "
                            "(SELECT HAPPENTIME FROM QOR_PRODUCT WHERE PRODUCTCODE = ?1)",
                            {Variant(code)}),
              "8");
    // The model keeps its sales.
    EXPECT_EQ(server.Direct("SELECT count(*) FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = 'P0000001' AND STATUS = 'A' AND "
                            "ORDERCODE = '01SOLD01'"),
              "5");
}

}  // namespace
}  // namespace qor
