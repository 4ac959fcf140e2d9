/*
 * Tests the designated-sponsor picker without widgets. GroupNameMatches is first checked alone
 * against a table of names and filters. A fixture then builds a groups table and a sponsors table
 * whose CNAME looks up groups, and merges one stored sponsor (TC001) into the base data. The
 * picker works over both tables with fixed node and product codes: FormShow fills the lists before
 * Available and Chosen are read, and Filter, AddChecked and RemoveChecked change both lists and
 * the sponsor rows. The last test reads the sponsors' Delta to see what would be sent to the
 * store.
 */
#include "DesignatedSponsorPicker.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

using platform::FieldType;
using platform::TClientDataSet;
using platform::Variant;

// The cases show that the filter is trimmed before matching, so blank filters keep every non-empty
// name. Matching is a case-sensitive substring test ("office" drops "Box Office"), and an empty
// name fails a non-blank filter.
TEST(GroupNameFilter, KeepsNamesHoldingTheTrimmedText) {
    struct Case {
        const char* name;
        const char* filter;
        bool kept;
    };
    const Case cases[] = {
        {"东方票务中心", "", true},       {"东方票务中心", "   ", true},     {"东方票务中心", "票务", true},
        {"东方票务中心", " 票务 ", true}, {"东方票务中心", "东方票务中心", true}, {"东方票务中心", "售票", false},
        {"Box Office", "office", false},  {"Box Office", "Office", true},   {"", "票", false},
    };
    for (const Case& c : cases) EXPECT_EQ(GroupNameMatches(c.name, c.filter), c.kept) << c.name << " / " << c.filter;
}

// The module's two tables as the property form loads them.
class SponsorPickerTest : public ::testing::Test {
protected:
    SponsorPickerTest() {
        groups_.AddField("GROUPCODE", FieldType::String, 5);
        groups_.AddField("CNAME", FieldType::String, 64);
        groups_.AddField("ENAME", FieldType::String, 64);
        groups_.CreateDataSet();
        for (auto [code, name] : {std::pair{"BO001", "东方售票点一"}, {"BO002", "东方售票点二"},
                                  {"TC001", "东方票务中心"}, {"DF001", "东方大剧院"}}) {
            groups_.Append();
            groups_.FieldByName("GROUPCODE").SetValue(code);
            groups_.FieldByName("CNAME").SetValue(name);
            groups_.Post();
        }
        sponsors_.AddField("NODECODE", FieldType::String, 2);
        sponsors_.AddField("PRODUCTCODE", FieldType::String, 8);
        sponsors_.AddField("GROUPCODE", FieldType::String, 5);
        // Each sponsor row's CNAME is the CNAME of the groups row with the same GROUPCODE, which
        // is how a chosen node gets its GroupName (TC001 gives 东方票务中心).
        sponsors_.AddLookupField("CNAME", FieldType::String, 64, groups_, "GROUPCODE", "GROUPCODE", "CNAME");
        sponsors_.CreateDataSet();
        sponsors_.Append();
        sponsors_.FieldByName("NODECODE").SetValue("01");
        sponsors_.FieldByName("PRODUCTCODE").SetValue("P0000001");
        sponsors_.FieldByName("GROUPCODE").SetValue("TC001");
        sponsors_.Post();
        // Merging the change log turns the TC001 row into stored data, so a later removal shows in
        // Delta as a Deleted row and does not just cancel an insert.
        sponsors_.MergeChangeLog();
    }

    static std::string Codes(const std::vector<TGroupNode>& nodes) {
        std::string out;
        // Codes are joined with single spaces in list order, so an expected string pins both which
        // groups are listed and their order.
        for (const TGroupNode& node : nodes) out += (out.empty() ? "" : " ") + node.Data.GroupCode;
        return out;
    }
    // Ticks every node with the given code, as the operator's checkbox would, before AddChecked or
    // RemoveChecked acts on the ticked nodes.
    static void Check(std::vector<TGroupNode>& nodes, const std::string& code) {
        for (TGroupNode& node : nodes)
            if (node.Data.GroupCode == code) node.Checked = true;
    }
    // Rows are read by record number from 1 to RecordCount, each as
    // NODECODE/PRODUCTCODE/GROUPCODE, for example "01/P0000001/TC001".
    std::string SponsorRows() {
        std::string out;
        for (int r = 1; r <= sponsors_.RecordCount(); ++r)
            out += (out.empty() ? "" : " ") + sponsors_.ValueAt(r, sponsors_.FieldByName("NODECODE")).GetString() + "/" +
                   sponsors_.ValueAt(r, sponsors_.FieldByName("PRODUCTCODE")).GetString() + "/" +
                   sponsors_.ValueAt(r, sponsors_.FieldByName("GROUPCODE")).GetString();
        return out;
    }

    TClientDataSet groups_, sponsors_;
    // The lambdas supply the node and product codes that each new sponsor row is filled with.
    // picker_ is declared after the two tables, so they are constructed before it.
    TDesignatedSponsorPicker picker_{sponsors_, groups_, [] { return std::string("01"); },
                                     [] { return std::string("P0000001"); }};
};

TEST_F(SponsorPickerTest, AChosenGroupIsNeverOfferedWhateverTheFilter) {
    picker_.FormShow();
    // TC001 is already a sponsor, so only the other three groups are offered, in the groups
    // table's order.
    EXPECT_EQ(Codes(picker_.Available()), "BO001 BO002 DF001");
    EXPECT_EQ(Codes(picker_.Chosen()), "TC001");
    EXPECT_EQ(picker_.Chosen().front().Data.GroupName, "东方票务中心");
    // For every filter, including one that matches nothing, each offered node must pass the same
    // name test and must never be the chosen TC001.
    for (const char* filter : {"", "东方", "票务", "售票点", "剧院", "nothing"}) {
        picker_.Filter(filter);
        for (const TGroupNode& node : picker_.Available()) {
            EXPECT_NE(node.Data.GroupCode, "TC001") << filter;
            EXPECT_TRUE(GroupNameMatches(node.Data.GroupName, filter)) << filter;
        }
    }
    picker_.Filter("售票点");
    EXPECT_EQ(Codes(picker_.Available()), "BO001 BO002");
    picker_.Filter("  ");
    EXPECT_EQ(Codes(picker_.Available()), "BO001 BO002 DF001");
}

TEST_F(SponsorPickerTest, MovingRightAndBackLeavesNoRowForTheGroup) {
    picker_.FormShow();
    picker_.Filter("售票点");
    Check(picker_.Available(), "BO002");
    // AddChecked is given the current filter text, and the lists below show the filter still
    // applied after the move.
    picker_.AddChecked("售票点");
    EXPECT_EQ(SponsorRows(), "01/P0000001/TC001 01/P0000001/BO002");
    // The filter still holds after the move.
    EXPECT_EQ(Codes(picker_.Available()), "BO001");
    EXPECT_EQ(Codes(picker_.Chosen()), "TC001 BO002");
    // A node moved to the chosen side arrives unticked, so a later RemoveChecked does not take it
    // back by accident.
    EXPECT_FALSE(picker_.Chosen().back().Checked);

    Check(picker_.Chosen(), "BO002");
    Check(picker_.Chosen(), "TC001");
    // Both chosen groups are ticked, so both of their sponsor rows are deleted and the chosen list
    // empties.
    picker_.RemoveChecked();
    EXPECT_EQ(SponsorRows(), "");
    EXPECT_EQ(Codes(picker_.Chosen()), "");
    picker_.Filter("");
    // With an empty filter, all four groups are offered again in the groups table's order, with
    // TC001 back in third place.
    EXPECT_EQ(Codes(picker_.Available()), "BO001 BO002 TC001 DF001");
    // What the store will send: the stored sponsor deleted; the group added and removed again is in no change.
    const platform::DataPacket delta = sponsors_.Delta();
    // There is only one row because BO002 was appended and deleted within the same change log and
    // nets to nothing. TC001, merged earlier, shows as Deleted.
    ASSERT_EQ(delta.rows.size(), 1u);
    EXPECT_EQ(delta.rows[0].kind, platform::RowKind::Deleted);
    EXPECT_EQ(delta.rows[0].values[static_cast<std::size_t>(delta.FieldIndex("GROUPCODE"))], Variant("TC001"));
}

}  // namespace
}  // namespace qor
