// The owning member list, its copy rule and the ticket-line list.

#include <gtest/gtest.h>

#include "CoreMemberSys_ZKQ.h"

namespace qor {
namespace {

// Builds a heap record with only the ID and name set, so each list test can hand ownership to the
// list through Add, Insert or SetItems; the name defaults to empty.
std::unique_ptr<TMemberUserInfoRecord_ZKQ> Member(const std::string& id, const std::string& name = {}) {
    auto m = std::make_unique<TMemberUserInfoRecord_ZKQ>();
    m->memberID = id;
    m->memberName = name;
    return m;
}

// Find compares whole IDs exactly and returns the first hit: with "1002" stored at positions 1 and
// 2 it gives 1, while a leading blank, an unknown ID or an empty ID gives -1.
TEST(MemberListTest, FindGivesTheFirstExactMatchOrMinusOne) {
    TMemberUserInfoList_ZKQ list;
    // An empty list has nothing to find and no first or last record, so both ends come back null
    // instead of throwing.
    EXPECT_EQ(list.Find("1001"), -1);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    list.Add(Member("1001", "a"));
    list.Add(Member("1002", "b"));
    list.Add(Member("1002", "c"));
    EXPECT_EQ(list.Find("1002"), 1);
    EXPECT_EQ(list.Find("1003"), -1);
    EXPECT_EQ(list.Find(" 1001"), -1);
    EXPECT_EQ(list.Find(""), -1);
    // With records that carry only an ID and a name, GetAsString still renders as an empty string.
    EXPECT_EQ(list.GetAsString(), "");
}

TEST(MemberListTest, PositionsAndRemovalKeepTheOrder) {
    TMemberUserInfoList_ZKQ list;
    // Add appends and returns the new record's position, counting from 0.
    EXPECT_EQ(list.Add(Member("1")), 0);
    EXPECT_EQ(list.Add(Member("3")), 1);
    // Insert accepts any position from 0 to Count: 1 puts "2" between "1" and "3", and 3 appends
    // "4" at the end, while 5 on a four-record list throws out_of_range.
    list.Insert(1, Member("2"));
    list.Insert(3, Member("4"));
    EXPECT_THROW(list.Insert(5, Member("x")), std::out_of_range);
    ASSERT_EQ(list.Count(), 4);
    // The inserts leave the IDs "1" to "4" in order; GetItems rejects both 4, which equals Count,
    // and -1.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetItems(i).memberID, std::to_string(i + 1));
    EXPECT_THROW(list.GetItems(4), std::out_of_range);
    EXPECT_THROW(list.GetItems(-1), std::out_of_range);
    EXPECT_EQ(list.First()->memberID, "1");
    EXPECT_EQ(list.Last()->memberID, "4");

    // SetItems replaces the record at a position and leaves the count as it was.
    list.SetItems(0, Member("one"));
    EXPECT_EQ(list.GetItems(0).memberID, "one");

    // IndexOf and Remove match by address, not by ID, so a record object that was never added
    // gives -1 for both and leaves the list untouched.
    TMemberUserInfoRecord_ZKQ* second = &list.GetItems(1);
    EXPECT_EQ(list.IndexOf(second), 1);
    // Remove returns the position the record had before it was taken out, and the count drops from
    // 4 to 3.
    EXPECT_EQ(list.Remove(second), 1);
    EXPECT_EQ(list.Count(), 3);
    TMemberUserInfoRecord_ZKQ stranger;
    EXPECT_EQ(list.Remove(&stranger), -1);
    EXPECT_EQ(list.IndexOf(&stranger), -1);

    // Delete works by position: removing 0 makes "3" the first record, and with two records left,
    // position 2 is out of range.
    list.Delete(0);
    EXPECT_EQ(list.First()->memberID, "3");
    EXPECT_THROW(list.Delete(2), std::out_of_range);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// Extract gives ownership back to the caller instead of destroying the record, so the record
// outlives a later Clear.
TEST(MemberListTest, ExtractHandsTheRecordOverWithoutDisposingIt) {
    TMemberUserInfoList_ZKQ list;
    list.Add(Member("1001", "孙丽"));
    list.Add(Member("1002", "王芳"));
    TMemberUserInfoRecord_ZKQ* first = list.First();
    std::unique_ptr<TMemberUserInfoRecord_ZKQ> taken = list.Extract(first);
    // The handed-back pointer is the very record that was in the list, at the same address, and
    // not a copy.
    ASSERT_EQ(taken.get(), first);
    list.Clear();  // the extracted record stays alive
    EXPECT_EQ(taken->memberName, "孙丽");
    // A record that is no longer in the list extracts as null.
    EXPECT_EQ(list.Extract(taken.get()), nullptr);
}

// Source and target hold different values in every field, so the checks below show which fields
// the copy carries over.
TEST(MemberListTest, CopyListItemCopiesTheMemberFieldsOnly) {
    TMemberUserInfoRecord_ZKQ source;
    source.memberID = "1001";
    source.spare = "s-spare";
    source.memberNum = "80000001";
    source.memberValid = true;
    source.memberName = "孙丽";
    source.memberType = "1";
    source.memberTypeName = "金卡会员";
    source.cardType = "01";
    source.cardTypeName = "储值卡";
    source.certificate = {"1", "身份证", 7};
    source.certificateNum = "110101198001010011";
    source.phoneNum = "01065550100";
    source.mobileNum = "13800000001";
    source.address = "北京";
    source.email = "a@b.c";
    source.memberBalance = "2000";
    source.isFeesMember = "Y";
    source.points = "1200";
    source.groupCode = "TC001";
    source.payPassword = "hash-of-source";
    source.isOneCard = true;
    source.consumePoints = "5";
    source.consumeMoney = "6";
    source.cardStatus = "2";

    TMemberUserInfoRecord_ZKQ target;
    target.spare = "t-spare";
    target.groupCode = "TC002";
    target.payPassword = "hash-of-target";
    target.consumePoints = "t5";
    target.consumeMoney = "t6";

    // CopyListItem is static and copies field by field into an existing record: the member data
    // arrives, while spare, groupCode, payPassword, isOneCard, consumePoints and consumeMoney keep
    // the target's values.
    TMemberUserInfoList_ZKQ::CopyListItem(source, target);
    EXPECT_EQ(target.memberID, "1001");
    EXPECT_EQ(target.memberNum, "80000001");
    EXPECT_TRUE(target.memberValid);
    EXPECT_EQ(target.memberName, "孙丽");
    EXPECT_EQ(target.memberType, "1");
    EXPECT_EQ(target.memberTypeName, "金卡会员");
    EXPECT_EQ(target.cardType, "01");
    EXPECT_EQ(target.cardTypeName, "储值卡");
    EXPECT_EQ(target.certificate.code, "1");
    EXPECT_EQ(target.certificate.displayName, "身份证");
    EXPECT_EQ(target.certificateNum, "110101198001010011");
    EXPECT_EQ(target.phoneNum, "01065550100");
    EXPECT_EQ(target.mobileNum, "13800000001");
    EXPECT_EQ(target.address, "北京");
    EXPECT_EQ(target.email, "a@b.c");
    EXPECT_EQ(target.memberBalance, "2000");
    EXPECT_EQ(target.isFeesMember, "Y");
    EXPECT_EQ(target.points, "1200");
    EXPECT_EQ(target.cardStatus, "2");
    // Left as they were.
    EXPECT_EQ(target.spare, "t-spare");
    EXPECT_EQ(target.groupCode, "TC002");
    EXPECT_EQ(target.payPassword, "hash-of-target");
    EXPECT_FALSE(target.isOneCard);
    EXPECT_EQ(target.consumePoints, "t5");
    EXPECT_EQ(target.consumeMoney, "t6");
}

// The ticket-line list keeps the caller's records by address and neither copies nor owns them, so
// they must live as long as the list uses them.
TEST(TicketLineListTest, HoldsTheCallersLinesAndFindsTheFirstLevel) {
    TTicketInfoRecord_MXLW a{"A", "180", "2", "360"}, b{"B", "280", "1", "280"}, a2{"A", "180", "1", "180"};
    TTicketInfoRecordList_MXLW list;
    EXPECT_EQ(list.Find("A"), -1);
    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_EQ(list.Add(&b), 1);
    EXPECT_EQ(list.Add(&a2), 2);
    // Find matches the first field exactly and returns the first hit: "A" is at 0 and again at 2,
    // and the lowercase "a" matches nothing.
    EXPECT_EQ(list.Find("A"), 0);
    EXPECT_EQ(list.Find("B"), 1);
    EXPECT_EQ(list.Find("a"), -1);
    EXPECT_EQ(list.Items(1), &b);  // the caller's own line, not a copy
    // A change made through the caller's variable shows through Items because the list holds the
    // same object.
    b.WareNum = "3";
    EXPECT_EQ(list.Items(1)->WareNum, "3");
}

}  // namespace
}  // namespace qor
