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
// their seats (all free again) and sale classes.
TEST(CopyProductOnServer, TheCopyHasTheModelsSetupWithEverySeatFree) {
    qor::testing::DialogsDemoServer server;
    const std::string context = server.ContextOf("wangjg");
    // Some seats of the model sold or held, as on a day of sales.
    ASSERT_GT(server.Exec("UPDATE QOR_SEAT_SHOW SET STATUS = 'A', ORDERCODE = '01SOLD01' WHERE PRODUCTCODE = 'P0000001' "
                          "AND SEATCODE IN (SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = 'P0000001' LIMIT 5)"),
              0);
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
    const std::string code = server.Direct("SELECT PRODUCTCODE FROM QOR_PRODUCT WHERE CNAME = '歌剧《茶花女》加演'");
    ASSERT_EQ(code.size(), 8u);

    // Each query lists what the model has and the copy lacks, or the other way round.
    struct Part {
        const char* name;
        const char* columns;
        const char* table;
    };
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
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(p.name);
        const std::string model = std::string("SELECT ") + p.columns + " FROM " + p.table + " WHERE PRODUCTCODE = ";
        EXPECT_NE(server.Direct("SELECT count(*) FROM " + std::string(p.table) + " WHERE PRODUCTCODE = 'P0000001'"),
                  "0");
        for (const auto& [a, b] : {std::pair{"'P0000001'", "?"}, std::pair{"?", "'P0000001'"}})
            EXPECT_EQ(server.Direct("SELECT count(*) FROM (" + model + a + " EXCEPT " + model + b + ")", {Variant(code)}),
                      "0");
    }
    EXPECT_EQ(server.Direct("SELECT count(*) FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = ? AND (STATUS <> 'F' OR "
                            "ORDERCODE IS NOT NULL)",
                            {Variant(code)}),
              "0");
    EXPECT_EQ(server.Direct("SELECT SEATAMOUNT = (SELECT count(*) FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = ?1 AND KIND "
                            "<> 'X') AND SALEDAMOUNT = 0 FROM QOR_PRODUCT WHERE PRODUCTCODE = ?1",
                            {Variant(code)}),
              "1");
    // The model keeps its sales.
    EXPECT_EQ(server.Direct("SELECT count(*) FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = 'P0000001' AND STATUS = 'A' AND "
                            "ORDERCODE = '01SOLD01'"),
              "5");
}

}  // namespace
}  // namespace qor
