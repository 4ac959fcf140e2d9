// Who may change a chosen policy, and which policies the pay dialog offers
// and chooses from the eligibility list and the member's class.

#include <gtest/gtest.h>

#include "PolicyCalculate.h"
#include "PolicyOrderSets.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

using namespace testing;  // the dataset builders
using platform::Variant;

struct RightCase {
    const char* name;
    std::string userLevel, group, memberClass;
    bool discount, print;
};

TEST(SaleClassPrivilegeApplyTest, GroupAndLevelThenMemberClassThenSystemDecide) {
    const std::vector<PolicyRight> rights = {
        {"G1", "C", "L", "A", "Y", "N"},
        {"", "VIP1", "M", "A", "N", "Y"},
        {"", "(SYSTEM)", "L", "A", "Y", "Y"},
        {"G2", "D", "L", "A", "N", "N"},
    };
    const RightCase cases[] = {
        {"level A is read as C", "A", "G1", "", true, false},
        {"level C itself", "C", "G1", "VIP1", true, false},       // the group row goes before the member's
        {"member class", "B", "G1", "VIP1", false, true},
        {"system default", "B", "G1", "VIP2", true, true},
        {"group row that grants nothing", "D", "G2", "VIP1", false, false},
        {"level C of another group", "C", "G9", "", true, true},
    };
    TTicketOfficeShowImpl impl;
    for (const RightCase& c : cases) {
        SCOPED_TRACE(c.name);
        PolicySets p({{"P1", "01", "折扣票", 1, Percent("A"), rights}});
        bool discount = !c.discount, print = !c.print;
        impl.SaleClassPrivilegeApply(c.userLevel, c.group, "ANY", c.memberClass, discount, print, p.Rights());
        EXPECT_EQ(discount, c.discount);
        EXPECT_EQ(print, c.print);
    }
}

TEST(SaleClassPrivilegeApplyTest, NoMatchingRowGrantsNothing) {
    PolicySets p({{"P1", "01", "折扣票", 1, Percent("A"), {{"G1", "C", "L", "A", "Y", "Y"}}},
                  {"P2", "01", "无权限", 1, Percent("A")}});
    TTicketOfficeShowImpl impl;
    bool discount = true, print = true;
    impl.SaleClassPrivilegeApply("A", "G2", "P1", "VIP1", discount, print, p.Rights());
    EXPECT_FALSE(discount);
    EXPECT_FALSE(print);
    // Only the rows of the policy the dataset stands on count.
    ASSERT_TRUE(p.saleClass.Locate("SALECLASSCODE", Variant("P2")));
    discount = print = true;
    impl.SaleClassPrivilegeApply("A", "G1", "P1", "", discount, print, p.Rights());
    EXPECT_FALSE(discount);
    EXPECT_FALSE(print);
}

// The list: two unconditional policies, the second the ordinary ticket; a
// member-class policy of VIP1 on level B; one for VIP1 on a level it has no
// terms for; one not eligible at all.
class SaleClassListShowTest : public ::testing::Test {
protected:
    SaleClassListShowTest()
        : sets_({{"P1", "01", "特惠票", 1, Percent("A", 80)},
                 {"P2", "01", "普通票", 1, Percent("A", 100)},
                 {"P3", "01", "会员票", 1, Percent("AB", 70), {{"", "VIP1", "M", "B", "Y", "Y"}}},
                 {"P4", "01", "会员套票", 2, Package("A", 150), {{"", "VIP1", "M", "C", "Y", "Y"}}},
                 {"P5", "01", "内部票", 1, Percent("A", 10), {{"", "VIP1", "M", "A", "Y", "Y"}}}}) {
        impl_.SaleClassApplyList() = {"P1=0", "P2=0", "P3=3", "P4=3"};
    }

    std::string Show(bool isMember, const std::string& memberClass, std::string chosen = "") {
        impl_.SetSaleClassOfListShow(isMember, memberClass, chosen, sets_.saleClass, sets_.Levels(), sets_.Rights());
        return chosen;
    }
    std::string Offered() {
        std::string out;
        for (sets_.saleClass.First(); !sets_.saleClass.Eof(); sets_.saleClass.Next())
            out += sets_.saleClass.FieldByName("SALECLASSCODE").AsString() + " ";
        return out;
    }
    std::string Current() { return sets_.saleClass.FieldByName("SALECLASSCODE").AsString(); }

    TTicketOfficeShowImpl impl_;
    PolicySets sets_;
};

TEST_F(SaleClassListShowTest, WithoutAMemberTheOrdinaryTicketIsChosen) {
    EXPECT_EQ(Show(false, ""), "P2");
    EXPECT_EQ(Current(), "P2");
    EXPECT_EQ(sets_.saleClass.Filter(), " ISView = 'Y'");
    EXPECT_TRUE(sets_.saleClass.Filtered());
    EXPECT_EQ(Offered(), "P1 P2 ");
}

TEST_F(SaleClassListShowTest, AValidMemberGetsTheFirstPolicyOfItsClass) {
    EXPECT_EQ(Show(true, "VIP1"), "P3");
    EXPECT_EQ(Current(), "P3");
    EXPECT_EQ(Offered(), "P1 P2 P3 ");
}

TEST_F(SaleClassListShowTest, AMemberOfAnotherClassSeesTheUnconditionalOnes) {
    EXPECT_EQ(Show(true, "VIP2"), "P2");
    EXPECT_EQ(Offered(), "P1 P2 ");
    // The member class alone is not enough without the member flag.
    EXPECT_EQ(Show(false, "VIP1"), "P2");
    EXPECT_EQ(Offered(), "P1 P2 ");
}

TEST_F(SaleClassListShowTest, AChoiceMadeBeforeIsKeptUnlessAMemberPolicyIsFound) {
    EXPECT_EQ(Show(false, "", "P1"), "P1");
    EXPECT_EQ(Current(), "P1");
    EXPECT_EQ(Show(true, "VIP1", "P1"), "P3");
    EXPECT_EQ(Current(), "P3");
}

TEST_F(SaleClassListShowTest, FirstOfferedPolicyWhenNoneIsTheOrdinaryTicket) {
    impl_.SaleClassApplyList() = {"P5=0", "P1=0"};
    EXPECT_EQ(Show(false, ""), "P1");
    EXPECT_EQ(Offered(), "P1 P5 ");
    impl_.SaleClassApplyList().clear();
    EXPECT_EQ(Show(false, ""), "");
    EXPECT_TRUE(sets_.saleClass.IsEmpty());
}

}  // namespace
}  // namespace qor
