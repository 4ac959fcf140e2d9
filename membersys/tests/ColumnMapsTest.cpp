// How each back end's member rows become member records.

#include <pugixml.hpp>

#include "DataSetError.h"
#include "MemberSysTestSupport.h"
#include "MemberUserInfoXmlDM_ZKQ.h"
#include "StringUtils.h"

namespace qor::testing {
namespace {

// The server's column names in the order ServerRow fills them: index 8 is the certificate type and
// index 22 is cardstatus.
const std::vector<std::string> kServerColumns = {
    "MEMBER_ID",     "MEMBER_CARD_NO",  "STATUS",         "FULL_NAME",      "MEMBER_CLASS_ID",
    "MEMBER_CLASS_NAME", "MEMBER_CARD_CLASS_ID", "MEMBER_CARD_CLASS_NAME", "Certificate_Type", "id_no",
    "tel_no",        "mobile_no",       "contact_address", "register_email", "balance",
    "recharge_rate", "Points",          "group_code",     "pay_password",   "is_one_card",
    "pointsrewardrate", "consume_money", "cardstatus"};

// Every test here gets the identity type table filled in SetUp.
class ColumnMapsTest : public MemberSysTest {
protected:
    void SetUp() override {
        MemberSysTest::SetUp();
        // Two identity types under group "01"; a member's certificate code is looked up here for
        // its display name.
        server_->Exec("insert into QOR_MEMBER_IDENTTYPE values ('01', 1, '身份证', '1'), ('01', 2, '护照', '2')");
    }
};

// Demo members 1001 and 1003, with the server's own value kinds.
std::vector<Variant> ServerRow(Variant id, Variant status, Variant rechargeRate, Variant points, Variant oneCard) {
    // Variant parameters let each case choose a text or a numeric value for the columns under
    // test.
    return {id,         "80000001", status,        "孙丽",        "1",           "金卡会员",  "01",
            "储值卡",   "1",        "110101198001010011", "01065550100", "13800000001", "北京市东城区", "sl@example.cn",
            2000.0,     rechargeRate, points,      "TC001",       "0f2e8b...",   oneCard,     "0.5",
            "120.5",    "2"};
}

TEST_F(ColumnMapsTest, ServerRowsFillEveryFieldOfTheRecord) {
    const DataPacket packet = TextPacket(kServerColumns, {ServerRow(1001, 1, 1, 1200, "t")});
    // The packet's rows are read into a member list, one record per row.
    const auto list = MembersFromServerPacket(packet);
    ASSERT_EQ(list->Count(), 1);
    const auto& m = list->GetItems(0);
    EXPECT_EQ(m.memberID, "1001");
    // Server rows never fill the spare field.
    EXPECT_EQ(m.spare, "");
    EXPECT_EQ(m.memberNum, "80000001");
    EXPECT_TRUE(m.memberValid);
    EXPECT_EQ(m.memberName, "孙丽");
    EXPECT_EQ(m.memberType, "1");
    EXPECT_EQ(m.memberTypeName, "金卡会员");
    EXPECT_EQ(m.cardType, "01");
    EXPECT_EQ(m.cardTypeName, "储值卡");
    EXPECT_EQ(m.certificate.code, "1");
    EXPECT_EQ(m.certificate.displayName, "身份证");
    EXPECT_EQ(m.certificateNum, "110101198001010011");
    EXPECT_EQ(m.phoneNum, "01065550100");
    EXPECT_EQ(m.mobileNum, "13800000001");
    EXPECT_EQ(m.address, "北京市东城区");
    EXPECT_EQ(m.email, "sl@example.cn");
    // The numeric 2000.0 comes out as "2000", without decimals.
    EXPECT_EQ(m.memberBalance, "2000");
    // A recharge rate of 1 marks a fee-paying member.
    EXPECT_EQ(m.isFeesMember, "Y");
    EXPECT_EQ(m.points, "1200");
    EXPECT_EQ(m.groupCode, "TC001");
    EXPECT_EQ(m.payPassword, "0f2e8b...");
    EXPECT_TRUE(m.isOneCard);
    EXPECT_EQ(m.consumePoints, "0.5");
    EXPECT_EQ(m.consumeMoney, "120.5");
    EXPECT_EQ(m.cardStatus, "2");
}

TEST_F(ColumnMapsTest, ServerRowValueRules) {
    struct Case {
        Variant id, status, rechargeRate, points, oneCard;
        const char *memberID, *isFees, *pointsText;
        bool valid, oneCardFlag;
    };
    // memberID must parse as a whole 32-bit int, else it becomes "-1" ("abc", "2147483648", "",
    // "12.0"). Only status 1 or "1" is valid, not "01" or " 1". isFeesMember is "N" only for 0 or
    // "0", while "" and "0.0" give "Y". Empty, null or 0 points give "0". Only lowercase "t" sets
    // isOneCard.
    const Case cases[] = {
        {"1003", "1", "0", "", "f", "1003", "N", "0", true, false},
        {"abc", 0, "", Variant(), "T", "-1", "Y", "0", false, false},
        {"2147483647", "01", 0, "7", "true", "2147483647", "N", "7", false, false},
        {"2147483648", "1", "1.5", 0, "t", "-1", "Y", "0", true, true},
        {"-2147483648", " 1", "0.0", "3", "", "-2147483648", "Y", "3", false, false},
        {"", "1", "0", "3", "t", "-1", "N", "3", true, true},
        {"12.0", "1", "0", "3", "t", "-1", "N", "3", true, true},
    };
    for (const auto& c : cases) {
        const auto list =
            MembersFromServerPacket(TextPacket(kServerColumns, {ServerRow(c.id, c.status, c.rechargeRate, c.points, c.oneCard)}));
        ASSERT_EQ(list->Count(), 1);
        const auto& m = list->GetItems(0);
        SCOPED_TRACE(c.memberID);
        EXPECT_EQ(m.memberID, c.memberID);
        EXPECT_EQ(m.memberValid, c.valid);
        EXPECT_EQ(m.isFeesMember, c.isFees);
        EXPECT_EQ(m.points, c.pointsText);
        EXPECT_EQ(m.isOneCard, c.oneCardFlag);
    }
}

TEST_F(ColumnMapsTest, ServerColumnsAreFoundWithoutRegardToCaseAndRowsKeepTheirOrder) {
    std::vector<std::string> columns;
    for (const auto& name : kServerColumns) columns.push_back(LowerCase(name));
    auto second = ServerRow(1002, 1, 1, 300, "t");
    second[3] = "王芳";
    // A type code missing from the table keeps its code and gets an empty display name.
    second[8] = "9";  // a document type the table does not know
    // Lower-case column names are still found, and rows stay in their packet order.
    const auto list = MembersFromServerPacket(TextPacket(columns, {ServerRow(1001, 1, 1, 1200, "f"), second}));
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetItems(0).memberName, "孙丽");
    EXPECT_EQ(list->GetItems(1).memberName, "王芳");
    EXPECT_EQ(list->GetItems(1).certificate.code, "9");
    EXPECT_EQ(list->GetItems(1).certificate.displayName, "");

    auto missing = kServerColumns;
    missing.erase(missing.begin() + 22);  // no cardstatus
    auto row = ServerRow(1001, 1, 1, 1200, "f");
    row.pop_back();
    // A missing column throws only when a row must be read; the same columns with no rows give an
    // empty list.
    EXPECT_THROW(MembersFromServerPacket(TextPacket(missing, {row})), platform::DataSetError);
    EXPECT_EQ(MembersFromServerPacket(TextPacket(missing, {}))->Count(), 0);
}

// One card row of the loyalty client's dataset.
DataPacket CardRows(const std::vector<std::vector<Variant>>& rows) {
    // Appends unchanged rows to the card client's empty packet, so the column layout is the
    // client's own.
    DataPacket packet = KalvimorCardPacket();
    for (const auto& values : rows) packet.rows.push_back({platform::RowKind::Unchanged, values, {}});
    return packet;
}

// Only id, status and points vary; the card number is always 80000003 and the balance 12.5.
std::vector<Variant> CardRow(const std::string& id, const std::string& status, const std::string& points) {
    return {id,       "周强", "zhouq", "5f933566e6a228758725650790720349", "13800000003", "zq@example.cn", "男",
            "1990-01-01", "2020-05-06", "01065550100", "80000003", 12.5, points, status, "3", "普通会员"};
}

TEST_F(ColumnMapsTest, KalvimorRowsByStatus) {
    struct Case {
        const char* status;
        bool valid;
        const char *fees, *cardStatus;
    };
    // The first status is valid and fee-paying with card status "2"; the second gives card status
    // "3"; any other status, empty included, is invalid and is copied as the card status.
    const Case cases[] = {{"正常", true, "Y", "2"}, {"挂失", false, "N", "3"}, {"冻结", false, "N", "冻结"},
                          {"", false, "N", ""}};
    for (const auto& c : cases) {
        const auto list = MembersFromKalvimorPacket(CardRows({CardRow("1003", c.status, "15")}));
        ASSERT_EQ(list->Count(), 1);
        const auto& m = list->GetItems(0);
        SCOPED_TRACE(c.status);
        EXPECT_EQ(m.memberValid, c.valid);
        EXPECT_EQ(m.isFeesMember, c.fees);
        EXPECT_EQ(m.cardStatus, c.cardStatus);
    }
}

TEST_F(ColumnMapsTest, KalvimorRowsFillTheirFieldsAndLeaveTheRestEmpty) {
    const auto list =
        MembersFromKalvimorPacket(CardRows({CardRow("1003", "正常", ""), CardRow("99999999999", "正常", "8")}));
    ASSERT_EQ(list->Count(), 2);
    const auto& m = list->GetItems(0);
    EXPECT_EQ(m.memberID, "1003");
    EXPECT_EQ(m.memberNum, "80000003");
    EXPECT_EQ(m.memberName, "周强");
    // The map names "MemberType"; the dataset's field is "memberType".
    EXPECT_EQ(m.memberType, "3");
    EXPECT_EQ(m.memberTypeName, "普通会员");
    EXPECT_EQ(m.phoneNum, "01065550100");
    EXPECT_EQ(m.mobileNum, "13800000003");
    EXPECT_EQ(m.email, "zq@example.cn");
    EXPECT_EQ(m.memberBalance, "12.5");
    // Empty points read as "0".
    EXPECT_EQ(m.points, "0");
    EXPECT_EQ(m.payPassword, "5f933566e6a228758725650790720349");
    EXPECT_FALSE(m.isOneCard);
    // Card rows have no source for these fields, so they stay empty.
    for (const std::string* empty : {&m.cardType, &m.cardTypeName, &m.certificate.code, &m.certificate.displayName,
                                     &m.certificateNum, &m.address, &m.groupCode, &m.consumePoints, &m.consumeMoney})
        EXPECT_EQ(*empty, "");
    // An id beyond the 32-bit range becomes "-1", as with server rows.
    EXPECT_EQ(list->GetItems(1).memberID, "-1");
    EXPECT_EQ(list->GetItems(1).points, "8");
    // A packet without rows gives an empty list.
    EXPECT_EQ(MembersFromKalvimorPacket(KalvimorCardPacket())->Count(), 0);
}

TEST_F(ColumnMapsTest, DataitemAttributesFillTheRecord) {
    TMemberUserInfoXmlDM_ZKQ dm;
    // The first item carries every attribute. The second has a non-numeric id and an unknown
    // certificate type, and the third an id beyond 32 bits with word forms of the flags.
    const auto& list = dm.ReadMemberList(
        R"(<?xml version="1.0" encoding="GBK"?>
<data>
  <dataitem memberID="1002" memberNum="80000002" memberValid="1" memberName="王芳" memberType="2"
    memberTypeName="银卡会员" cardType="01" cardTypeName="储值卡" certificateType="1"
    certificateNum="110101198502020022" phoneNum="01065550100" mobileNum="13800000002" sAddress="北京"
    sEmail="wf@example.cn" memberBalance="350.5" isfeesmember="1" Points="300" memberGroupcode="TC001"
    PayPassword="e14fcd72fc01736928c70c08a0328de5" IsOneCard="1" ConsumePoints="1" ConsumeMoney="2"
    cardstatus="2" surplusCount="9"/>
  <dataitem memberID="x1" memberValid="0" isfeesmember="0" IsOneCard="0" certificateType="7"/>
  <dataitem memberID="4294967297" memberValid="true" isfeesmember="Y" IsOneCard="true"/>
</data>)");
    ASSERT_EQ(list.Count(), 3);
    const auto& m = list.GetItems(0);
    EXPECT_EQ(m.memberID, "1002");
    EXPECT_EQ(m.memberNum, "80000002");
    EXPECT_TRUE(m.memberValid);
    EXPECT_EQ(m.memberName, "王芳");
    EXPECT_EQ(m.memberType, "2");
    EXPECT_EQ(m.memberTypeName, "银卡会员");
    EXPECT_EQ(m.cardType, "01");
    EXPECT_EQ(m.cardTypeName, "储值卡");
    EXPECT_EQ(m.certificate.code, "1");
    // The display name comes from the identity table filled in SetUp.
    EXPECT_EQ(m.certificate.displayName, "身份证");
    EXPECT_EQ(m.certificateNum, "110101198502020022");
    EXPECT_EQ(m.phoneNum, "01065550100");
    EXPECT_EQ(m.mobileNum, "13800000002");
    EXPECT_EQ(m.address, "北京");
    EXPECT_EQ(m.email, "wf@example.cn");
    EXPECT_EQ(m.memberBalance, "350.5");
    EXPECT_EQ(m.isFeesMember, "Y");
    EXPECT_EQ(m.points, "300");
    EXPECT_EQ(m.groupCode, "TC001");
    EXPECT_EQ(m.payPassword, "e14fcd72fc01736928c70c08a0328de5");
    EXPECT_TRUE(m.isOneCard);
    EXPECT_EQ(m.consumePoints, "1");
    EXPECT_EQ(m.consumeMoney, "2");
    EXPECT_EQ(m.cardStatus, "2");

    for (int i : {1, 2}) {
        const auto& other = list.GetItems(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(other.memberID, "-1");
        // The flag attributes count as true only when they read "1": "0", "true" and "Y" all give
        // false or "N".
        EXPECT_FALSE(other.memberValid);
        EXPECT_EQ(other.isFeesMember, "N");
        EXPECT_FALSE(other.isOneCard);
        EXPECT_EQ(other.memberBalance, "");  // absent attributes leave their fields empty
        EXPECT_EQ(other.points, "");
        EXPECT_EQ(other.groupCode, "");
        EXPECT_EQ(other.payPassword, "");
    }
    // Certificate type 7 is missing from the table, so no display name is found.
    EXPECT_EQ(list.GetItems(1).certificate.displayName, "");
}

}  // namespace
}  // namespace qor::testing
