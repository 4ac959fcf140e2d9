// Rights on a performance from its product privileges, and the row rule of
// the performance search.

#include "ProductPrivilege.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

using Rows = std::vector<TProductPrivilegeRow>;

TProductPrivilegeRow Row(const char* type, const char* valid, const char* action, const char* status = "5") {
    return {type, valid, action, status};
}

TProductRights Rights(std::initializer_list<char> actions) {
    TProductRights rights;
    for (char a : actions) *rights.RightOf(a) = true;
    return rights;
}

struct RightsCase {
    const char* name;
    Rows rows;
    TProductRights expected;
};

class RightsFromPrivilegesTest : public ::testing::TestWithParam<RightsCase> {};

TEST_P(RightsFromPrivilegesTest, GivesTheExpectedRights) {
    EXPECT_EQ(RightsFromPrivileges(GetParam().rows), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RightsFromPrivilegesTest,
    ::testing::Values(
        RightsCase{"NoRows", {}, {}},
        RightsCase{"DefaultRowsGrant", {Row("D", "Y", "1"), Row("D", "Y", "2")}, Rights({'1', '2'})},
        // A user row exists, so the user type also decides what is withheld.
        RightsCase{"UserGrantBeatsGroupWithhold", {Row("U", "Y", "1"), Row("G", "N", "1")}, Rights({'1'})},
        // Only the most specific granting type grants.
        RightsCase{"UserGrantHidesGroupGrant", {Row("U", "Y", "1"), Row("G", "Y", "2")}, Rights({'1'})},
        RightsCase{"LevelGrantHidesDefaultGrant", {Row("L", "Y", "8"), Row("D", "Y", "1")}, Rights({'8'})},
        RightsCase{"WithholdOfTheGrantingType", {Row("U", "Y", "1"), Row("U", "Y", "2"), Row("U", "N", "2")},
                   Rights({'1'})},
        // The level row only withholds, the default rows grant.
        RightsCase{"MoreSpecificWithholdOverDefaultGrant",
                   {Row("D", "Y", "1"), Row("D", "Y", "2"), Row("L", "N", "1")}, Rights({'2'})},
        RightsCase{"GroupWithholdIgnoredBesideLevelRows",
                   {Row("L", "Y", "1"), Row("L", "Y", "2"), Row("G", "N", "1")}, Rights({'1', '2'})},
        // Without user, level or group rows every withholding row counts.
        RightsCase{"DefaultWithholdWhenOnlyDefaultRows", {Row("D", "Y", "2"), Row("D", "N", "1")}, Rights({'2'})},
        RightsCase{"OnlyWithholdingRows", {Row("G", "N", "1"), Row("D", "N", "2")}, {}},
        RightsCase{"FirstCharacterOfTheActionCounts", {Row("U", "Y", "1X"), Row("U", "Y", "CZ")}, Rights({'1', 'C'})},
        RightsCase{"UnknownAndEmptyActionsIgnored", {Row("U", "Y", "Z"), Row("U", "Y", ""), Row("U", "Y", "2")},
                   Rights({'2'})},
        RightsCase{"EveryActionCharacter",
                   {Row("G", "Y", "1"), Row("G", "Y", "2"), Row("G", "Y", "8"), Row("G", "Y", "C"),
                    Row("G", "Y", "G"), Row("G", "Y", "H"), Row("G", "Y", "J"), Row("G", "Y", "K")},
                   TProductRights::All()},
        RightsCase{"StatusSevenGrantsNothing", {Row("U", "Y", "1", "7"), Row("D", "Y", "2", "7")}, {}},
        RightsCase{"StatusEightGrantsNothing", {Row("U", "Y", "1", "8"), Row("D", "Y", "2", "8")}, {}},
        RightsCase{"StatusNineGrantsNothing", {Row("U", "Y", "1", "9"), Row("D", "Y", "2", "9")}, {}},
        RightsCase{"StatusSixGrants", {Row("U", "Y", "1", "6")}, Rights({'1'})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProductRightsTest, EachActionCarriesItsOwnRight) {
    const std::pair<char, bool TProductRights::*> map[] = {
        {'1', &TProductRights::CanSale},          {'2', &TProductRights::CanForeBook},
        {'8', &TProductRights::CanGift},          {'C', &TProductRights::CanChangeDiscount},
        {'G', &TProductRights::CanFreeDiscount},  {'H', &TProductRights::CanTicketPrice},
        {'J', &TProductRights::CanPrintOriginal}, {'K', &TProductRights::CanGiftPrice},
    };
    for (const auto& [action, member] : map) {
        TProductRights rights = RightsFromPrivileges({Row("U", "Y", std::string(1, action).c_str())});
        EXPECT_TRUE(rights.*member) << action;
        rights.*member = false;
        EXPECT_EQ(rights, TProductRights()) << action << " set another right too";
    }
    TProductRights none;
    EXPECT_EQ(none.RightOf('3'), nullptr);
}

// G is the operator's group BO002 in every case.
struct RowRuleCase {
    const char* name;
    const char* owner;     // O
    const char* property;  // P
    const char* regie;
    const char* createGroup;
    const char* ownerGroup;
    bool sponsor;
    bool shown;
};

class RowRuleTest : public ::testing::TestWithParam<RowRuleCase> {};

TEST_P(RowRuleTest, DecidesWhetherTheRowIsShown) {
    const RowRuleCase& c = GetParam();
    EXPECT_EQ(ProductRowShown({c.regie, c.createGroup, c.ownerGroup, c.sponsor}, c.owner, c.property, "BO002"),
              c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    EightRows, RowRuleTest,
    ::testing::Values(
        // O empty, P "1", not regie: own or sponsored.
        RowRuleCase{"NoOwnerPropOwn", "", "1", "N", "BO002", "TC001", false, true},
        RowRuleCase{"NoOwnerPropSponsored", "", "1", "N", "DF001", "TC001", true, true},
        RowRuleCase{"NoOwnerPropNeither", "", "1", "N", "DF001", "TC001", false, false},
        // O empty, P "1", regie: own only, sponsoring does not help.
        RowRuleCase{"NoOwnerPropRegieOwn", "", "1", "Y", "BO002", "TC001", false, true},
        RowRuleCase{"NoOwnerPropRegieSponsored", "", "1", "Y", "DF001", "TC001", true, false},
        // O empty, P other, not regie: always.
        RowRuleCase{"NoOwnerAnyone", "", "", "N", "DF001", "XX001", false, true},
        RowRuleCase{"NoOwnerEmptyRegie", "", "2", "", "DF001", "XX001", false, true},
        // O empty, P other, regie: own only.
        RowRuleCase{"NoOwnerRegieOwn", "", "", "Y", "BO002", "XX001", false, true},
        RowRuleCase{"NoOwnerRegieOther", "", "", "Y", "DF001", "XX001", true, false},
        // O set, P "1", not regie: (own or sponsored) and owner match.
        RowRuleCase{"OwnerPropSponsoredMatch", "TC001", "1", "N", "DF001", "TC001", true, true},
        RowRuleCase{"OwnerPropSponsoredNoMatch", "TC001", "1", "N", "DF001", "XX001", true, false},
        RowRuleCase{"OwnerPropOwnMatchByCreator", "BO002", "1", "N", "BO002", "XX001", false, true},
        RowRuleCase{"OwnerPropNeitherMatch", "TC001", "1", "N", "DF001", "TC001", false, false},
        // O set, P "1", regie: own and owner match.
        RowRuleCase{"OwnerPropRegieOwnMatch", "TC001", "1", "Y", "BO002", "TC001", false, true},
        RowRuleCase{"OwnerPropRegieOwnNoMatch", "TC001", "1", "Y", "BO002", "XX001", false, false},
        // O set, P other, not regie: owner match by either group.
        RowRuleCase{"OwnerByCreateGroup", "DF001", "", "N", "DF001", "XX001", false, true},
        RowRuleCase{"OwnerByProductOwnerGroup", "TC001", "", "N", "DF001", "TC001", false, true},
        RowRuleCase{"OwnerNoMatch", "TC002", "", "N", "DF001", "TC001", false, false},
        // O set, P other, regie: own and owner match.
        RowRuleCase{"OwnerRegieOwnMatch", "TC001", "", "Y", "BO002", "TC001", false, true},
        RowRuleCase{"OwnerRegieOtherMatch", "TC001", "", "Y", "DF001", "TC001", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OwnerFilterTextTest, NamesBothGroupsOrNothing) {
    EXPECT_EQ(OwnerFilterText(""), "");
    EXPECT_EQ(OwnerFilterText("TC001"), " CreateGroup = 'TC001' or ProductOwnerGroup = 'TC001'");
    // A quote in a code cannot end the literal early.
    EXPECT_EQ(OwnerFilterText("A'B"), " CreateGroup = 'A''B' or ProductOwnerGroup = 'A''B'");
}

}  // namespace
}  // namespace qor
