// The dialogs' data module: sale classes ordered by their caption, the member
// search lists, and where the package-policy window draws its lines.

#include "TicketOfficeShowDM.h"

#include <gtest/gtest.h>

#include "BoxOfficeTestSupport.h"
#include "CATicketOffice.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::FieldType;
using platform::TClientDataSet;

// Reads one field as text from every row, starting at the first row, and leaves the cursor past
// the last row.
std::vector<std::string> Column(TClientDataSet& ds, const std::string& field) {
    std::vector<std::string> values;
    for (ds.First(); !ds.Eof(); ds.Next()) values.push_back(ds.FieldByName(field).AsString());
    return values;
}

// Field names in the dataset's own field order.
std::vector<std::string> FieldNames(TClientDataSet& ds) {
    std::vector<std::string> names;
    for (int i = 0; i < ds.FieldCount(); ++i) names.push_back(ds.Fields(i).FieldName());
    return names;
}

TEST(SaleClassCaptionTest, EachSortHasItsPrefixWithALeadingBlank) {
    const struct {
        const char* sort;
        const char* expected;
    } cases[] = {
        {"05", " 提票 | 网络订单提票"}, {"08", " 赠票 | 网络订单提票"}, {"01", " 售票 | 网络订单提票"},
        {"00", " 售票 | 网络订单提票"}, {"", " 售票 | 网络订单提票"},     {"5", " 售票 | 网络订单提票"},
    };
    // Only sorts "05" and "08" get their own prefix; any other value, including empty and unpadded
    // "5", falls back to the sale prefix.
    for (const auto& c : cases) EXPECT_EQ(SaleClassCaption(c.sort, "网络订单提票"), c.expected) << c.sort;
}

TEST(TicketOfficeShowDMTest, SaleClassesComeSaleThenPickUpThenGiftEachByName) {
    TTicketOfficeShowDM dm;
    // Server order on purpose: by class code, none of it the caption's order.
    dm.SetSaleClassData(testing::TextPacket({"NODECODE", "PRODUCTCODE", "SALECLASSCODE", "SORTCODE", "CNAME"},
                                            {{"01", "P1", "S1", "08", "赠票"},
                                             {"01", "P1", "S2", "05", "网络订单提票"},
                                             {"01", "P1", "S3", "01", "普通票"},
                                             {"01", "P1", "S4", "03", "学生票"},
                                             {"01", "P1", "S5", "01", "三人套票"}}));
    // Rows are ordered by the index named kListSaleClassIndex, so they come out sorted by their
    // caption.
    EXPECT_EQ(dm.cdsSaleClass.IndexName(), kListSaleClassIndex);
    // The prefix puts sorts 01 and 03 first, then 05, then 08; captions sharing a prefix sort by
    // name, as the three sale rows show.
    EXPECT_EQ(Column(dm.cdsSaleClass, "LISTSALECLASS"),
              (std::vector<std::string>{" 售票 | 三人套票", " 售票 | 学生票", " 售票 | 普通票", " 提票 | 网络订单提票",
                                        " 赠票 | 赠票"}));
    // Class codes follow the caption order, which here is the reverse of the server's order.
    EXPECT_EQ(Column(dm.cdsSaleClass, "SALECLASSCODE"), (std::vector<std::string>{"S5", "S4", "S3", "S2", "S1"}));
}

TEST(TicketOfficeShowDMTest, AnEditedClassTakesItsNewCaptionAndPlace) {
    TTicketOfficeShowDM dm;
    dm.SetSaleClassData(testing::TextPacket({"NODECODE", "PRODUCTCODE", "SALECLASSCODE", "SORTCODE", "CNAME"},
                                            {{"01", "P1", "S1", "01", "普通票"}, {"01", "P1", "S2", "05", "提票"}}));
    ASSERT_TRUE(dm.cdsSaleClass.Locate("SALECLASSCODE", platform::Variant("S1")));
    dm.cdsSaleClass.Edit();
    // Changing SORTCODE to 08 recomputes the caption on Post and moves the row to the end.
    dm.cdsSaleClass.FieldByName("SORTCODE").SetAsString("08");
    dm.cdsSaleClass.Post();
    EXPECT_EQ(Column(dm.cdsSaleClass, "LISTSALECLASS"), (std::vector<std::string>{" 提票 | 提票", " 赠票 | 普通票"}));
}

TEST(TicketOfficeShowDMTest, TheDemoSaleClassesKeepTheirNestedTermsInTheModulesLayout) {
    testing::DemoServer demo;
    platform::TCATicketOffice office;
    TTicketOfficeShowDM dm;
    // Loads the demo product's sale classes through TCATicketOffice.
    dm.SetSaleClassData(office.GetSaleClass(demo.ContextOf("zhangw"), "P0000001"));

    // The nested terms and privileges arrive as fields inside each class row, followed by
    // LISTSALECLASS and ISView.
    EXPECT_EQ(FieldNames(dm.cdsSaleClass),
              (std::vector<std::string>{"NODECODE", "PRODUCTCODE", "SALECLASSCODE", "SORTCODE", "CNAME", "TICKETNUM",
                                        "LABEL", "APPLYTIME", "ENDTIME", "ISSUITE", "ISPRINTED", "ISPRINTORIGINALLY",
                                        "qrySaleClassPrivileges", "qrySaleClassLevel", "LISTSALECLASS", "ISView"}));
    EXPECT_EQ(dm.cdsSaleClass.FieldByName("APPLYTIME").DataType(), FieldType::DateTime);
    EXPECT_EQ(dm.cdsSaleClass.FieldByName("TICKETNUM").DataType(), FieldType::SmallInt);
    // ISView is hidden while CNAME stays visible.
    EXPECT_FALSE(dm.cdsSaleClass.FieldByName("ISView").Visible);
    EXPECT_TRUE(dm.cdsSaleClass.FieldByName("CNAME").Visible);
    EXPECT_EQ(dm.cdsSaleClass.RecordCount(), 9);
    // The gift class comes last, the pick-up class just before it.
    dm.cdsSaleClass.Last();
    EXPECT_EQ(dm.cdsSaleClass.FieldByName("LISTSALECLASS").AsString(), " 赠票 | 赠票");
    dm.cdsSaleClass.Prior();
    EXPECT_EQ(dm.cdsSaleClass.FieldByName("LISTSALECLASS").AsString(), " 提票 | 网络订单提票");

    ASSERT_TRUE(dm.cdsSaleClass.Locate("SALECLASSCODE", platform::Variant("SC02")));
    // The nested level rows follow the current class; SC02 has the six levels A to F.
    EXPECT_EQ(Column(dm.cdsSaleClassLevel(), "PRICELEVEL"), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(FieldNames(dm.cdsSaleClassLevel()),
              (std::vector<std::string>{"NODECODE", "PRODUCTCODE", "SALECLASSCODE", "PRICELEVEL", "TOTALPRICES",
                                        "GIFTNUM", "DISCOUNT"}));
    dm.cdsSaleClassLevel().First();
    // In the demo data, the first level's TOTALPRICES is 3072.
    EXPECT_DOUBLE_EQ(dm.cdsSaleClassLevel().FieldByName("TOTALPRICES").AsFloat(), 3072);
    ASSERT_TRUE(dm.cdsSaleClass.Locate("SALECLASSCODE", platform::Variant("SC08")));
    // The system row and the two member classes, for each of the twelve levels.
    auto& privileges = dm.cdsSaleClassPrivileges();
    EXPECT_EQ(privileges.RecordCount(), 36);
    ASSERT_TRUE(privileges.Locate("OBJECTCODE", platform::Variant("1")));
    EXPECT_EQ(privileges.FieldByName("OBJECTTYPE").AsString(), "M");
    // Each privilege row has ten fields.
    EXPECT_EQ(dm.cdsSaleClassPrivileges().FieldCount(), 10);
}

TEST(TicketOfficeShowDMTest, AClassWithoutNestedRowsStillHasEmptyTermsAndPrivileges) {
    TTicketOfficeShowDM dm;
    // The class dataset is open and empty from construction, before any data is set.
    EXPECT_TRUE(dm.cdsSaleClass.Active());
    EXPECT_TRUE(dm.cdsSaleClass.IsEmpty());
    // A packet with only four columns and no nested fields still leaves the level and privilege
    // datasets open and empty.
    dm.SetSaleClassData(testing::TextPacket({"SALECLASSCODE", "CNAME", "NODECODE", "PRODUCTCODE"},
                                            {{"S1", "普通票", "01", "P1"}}));
    EXPECT_TRUE(dm.cdsSaleClassLevel().Active());
    EXPECT_TRUE(dm.cdsSaleClassLevel().IsEmpty());
    EXPECT_TRUE(dm.cdsSaleClassPrivileges().IsEmpty());
    // ISView stays null when the packet lacks that column, and the caption still falls back to the
    // sale prefix.
    EXPECT_TRUE(dm.cdsSaleClass.FieldByName("ISView").IsNull());
    EXPECT_EQ(dm.cdsSaleClass.FieldByName("LISTSALECLASS").AsString(), " 售票 | 普通票");
}

TEST(TicketOfficeShowDMTest, SearchCriteriaStartOpenAndEmptyWithTheirLabels) {
    TTicketOfficeShowDM dm;
    auto& c = dm.cdsSearchMemCondition;
    ASSERT_TRUE(c.Active());
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(FieldNames(c), (std::vector<std::string>{"MemberID", "MemberName", "IdentTypeID", "IdentCode", "Telephone",
                                                         "Mobile", "NickName", "IsMember", "IsValid", "BeginValidity",
                                                         "EndValidity", "CarID"}));
    // DisplayLabel is read field by field; CarID has an empty label.
    std::vector<std::string> labels;
    for (int i = 0; i < c.FieldCount(); ++i) labels.push_back(c.Fields(i).DisplayLabel);
    EXPECT_EQ(labels, (std::vector<std::string>{"会员编号", "会员名称", "证件类型", "证件号码", "电话", "手机", "昵称",
                                                "是否会员", "是否有效", "适用开始时间", "适用结束时间", ""}));
    EXPECT_EQ(c.FieldByName("MemberID").DataType(), FieldType::Integer);
    EXPECT_EQ(c.FieldByName("EndValidity").DataType(), FieldType::DateTime);
    EXPECT_EQ(c.FieldByName("NickName").Size(), 255);
    // The first edit inserts the one row.
    c.Append();
    c.FieldByName("Mobile").SetAsString("13800000000");
    c.Post();
    EXPECT_EQ(c.RecordCount(), 1);
}

TEST(TicketOfficeShowDMTest, TheSearchIndexHasSixCriteriaInOrderAndIsBuiltAfresh) {
    TTicketOfficeShowDM dm;
    const std::vector<std::string> fields = {"CarID", "MemberID", "MemberName", "IdentTypeID", "Telephone", "Mobile"};
    const std::vector<std::string> captions = {"会员卡号", "会员编号", "会员名称", "证件类型", "电话", "手机"};
    // Six index rows name the criteria fields, CarID first, with captions in the same order.
    EXPECT_EQ(Column(dm.cdsSearchMemIndex, "IndexNum"), fields);
    EXPECT_EQ(Column(dm.cdsSearchMemIndex, "IndexName"), captions);
    // Every criterion names a field of the criteria dataset.
    for (const std::string& f : fields) EXPECT_NE(dm.cdsSearchMemCondition.FindField(f), nullptr) << f;

    dm.cdsSearchMemIndex.First();
    dm.cdsSearchMemIndex.Delete();
    dm.cdsSearchMemIndex.Append();
    dm.cdsSearchMemIndex.FieldByName("IndexNum").SetAsString("NickName");
    dm.cdsSearchMemIndex.Post();
    // Deleting a row and appending an unknown field before calling DataModuleCreate again shows
    // that it rebuilds the index from scratch rather than keeping the edits.
    dm.DataModuleCreate();
    EXPECT_EQ(Column(dm.cdsSearchMemIndex, "IndexNum"), fields);
}

// --- the package-policy window's drawing ----------------------------------------

TEST(LevelColorTest, TwelveLevelsInOrderWithThePlatformsColourNumbers) {
    // Entries have the form "level=$colour", and LevelColorOf returns the same number as a value;
    // for example, A gives 0x003D68F5.
    ASSERT_EQ(LevelColors().size(), 12u);
    EXPECT_EQ(LevelColors().front(), "A=$003D68F5");
    EXPECT_EQ(LevelColors().back(), "N=$00999999");
    const struct {
        const char* level;
        std::optional<std::uint32_t> color;
    } cases[] = {
        {"A", 0x003D68F5u}, {"D", 0x00007800u}, {"H", 0x00001C79u}, {"J", 0x00C6C15Fu},
        {"N", 0x00999999u}, {"I", std::nullopt}, {"L", std::nullopt}, {"", std::nullopt}, {"AB", std::nullopt},
    };
    // Levels absent from the list (I, L, the empty string and the two-letter AB) give no colour.
    for (const auto& c : cases) EXPECT_EQ(LevelColorOf(c.level), c.color) << c.level;
}

TEST(PolicyLinePlacesTest, LinesAreTwentyFivePixelsApartWithTheirLevelsColour) {
    // Two package policies, levels A and B, then A again.
    const auto places = PolicyLinePlaces({"A=第一行", "B=第二行", "A=第三行"});
    ASSERT_EQ(places.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const TPolicyLinePlace& p = places[static_cast<std::size_t>(i)];
        EXPECT_EQ(p.boxLeft, 5);
        EXPECT_EQ(p.boxRight, 45);
        // Row i's box runs from top 10+25i to bottom 25+25i, so the third line (i=2) spans 60 to
        // 75; across, the box always spans 5 to 45, and the text starts at 60 on the box's top.
        EXPECT_EQ(p.boxTop, 10 + 25 * i);
        EXPECT_EQ(p.boxBottom, 25 + 25 * i);
        EXPECT_EQ(p.textLeft, 60);
        EXPECT_EQ(p.textTop, p.boxTop);
    }
    EXPECT_EQ(places[0].text, "第一行");
    EXPECT_EQ(places[2].text, "第三行");
    EXPECT_EQ(places[0].color, LevelColorOf("A"));
    EXPECT_EQ(places[1].color, LevelColorOf("B"));
    EXPECT_EQ(places[2].color, places[0].color);
}

TEST(PolicyLinePlacesTest, ALineOutsideTheColourListHasNoBoxAndKeepsItsRow) {
    const auto places = PolicyLinePlaces({"L=限购", "C=x=y"});
    ASSERT_EQ(places.size(), 2u);
    // L is absent from the colour list, so the first line has no colour but still takes row 0.
    EXPECT_FALSE(places[0].color);
    EXPECT_EQ(places[0].text, "限购");
    // Only the first "=" separates the level from the text.
    EXPECT_EQ(places[1].level, "C");
    EXPECT_EQ(places[1].text, "x=y");
    // The second line sits on row 1, top 10+25 = 35, whether or not the line above has a box.
    EXPECT_EQ(places[1].boxTop, 35);
    // No lines give no places.
    EXPECT_TRUE(PolicyLinePlaces({}).empty());
}

}  // namespace
}  // namespace qor
