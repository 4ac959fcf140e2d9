// Which sale classes a selection may use: the rule of each class kind, the
// operator's privileges, the time window, and the walk over the classes.

#include "SaleClassApply.h"

#include <gtest/gtest.h>

#include <optional>

#include "BoxOfficeTestSupport.h"
#include "Clock.h"
#include "RecordingDialogService.h"
#include "SaleClassPackets.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

using namespace testing;  // the class builders
using platform::DialogKind;

// The sale classes as the seat-sale module holds them.
struct ClassSets {
    // Loads the described classes into the master set and moves to its first row. The nested level
    // and privilege sets are read through fields of the current row, so after First() they belong
    // to the first class.
    explicit ClassSets(const std::vector<ClassSpec>& classes) {
        saleClass.SetData(ClassesPacket(classes));
        saleClass.First();
    }
    // The nested set of level terms for the class row that saleClass stands on. It changes when
    // the master row moves.
    platform::TClientDataSet& Levels() { return saleClass.FieldByName("qrySaleClassLevel").NestedDataSet(); }
    platform::TClientDataSet& Rights() { return saleClass.FieldByName("qrySaleClassPrivileges").NestedDataSet(); }
    // The master set is named "cdsSaleClass", the name the walk and the demo load use for it.
    TQORClientDataSet saleClass{"cdsSaleClass"};
};

// One judgement. counts holds "letter=number" lines joined by CRLF, as ParseLevelCounts reads
// them. userLevel is the operator's level letter. expected is the sca code SaleClassApplyCode must
// return.
struct CodeCase {
    const char* name;
    ClassSpec spec;
    std::string counts;
    std::string userLevel;
    int expected;
};

// Worked rules from the table. A package with N=3 takes a multiple of 3: 6 passes, 4 fails. A gift
// with N=2 and M=1 takes groups of 3: 3, 6 and 9 pass, 2 and 4 fail. A percentage with N=2 takes
// at least 2 seats. A null end time closes the class, while a null apply time opens it from the
// start. A rule failure is reported before any privilege check.
TEST(SaleClassApplyCodeTest, EachRuleDecidesTheClassCode) {
    const CodeCase cases[] = {
        {"package N=3, 4 seats", {"S", 3, Package("A"), GroupRights("A")}, "A=4", "G", scaSeatCount},
        {"package N=3, 6 seats", {"S", 3, Package("A"), GroupRights("A")}, "A=6", "G", scaEligible},
        {"package N=3 on two levels, 3 and 6", {"S", 3, Package("AB"), GroupRights("AB")}, "A=3\r\nB=6", "G",
         scaEligible},
        {"package N=3, second level breaks it", {"S", 3, Package("AB"), GroupRights("AB")}, "A=3\r\nB=2", "G",
         scaSeatCount},
        {"a stored 0 package price is still a package", {"S", 3, Package("A", 0), GroupRights("A")}, "A=4", "G",
         scaSeatCount},
        {"gift N=2 M=1, 3 seats", {"S", 2, Gift("A", 1), GroupRights("A")}, "A=3", "G", scaEligible},
        {"gift N=2 M=1, 6 seats", {"S", 2, Gift("A", 1), GroupRights("A")}, "A=6", "G", scaEligible},
        {"gift N=2 M=1, 9 seats", {"S", 2, Gift("A", 1), GroupRights("A")}, "A=9", "G", scaEligible},
        {"gift N=2 M=1, 2 seats", {"S", 2, Gift("A", 1), GroupRights("A")}, "A=2", "G", scaSeatCount},
        {"gift N=2 M=1, 4 seats", {"S", 2, Gift("A", 1), GroupRights("A")}, "A=4", "G", scaSeatCount},
        {"percentage N=2, 1 seat", {"S", 2, Percent("A"), GroupRights("A")}, "A=1", "G", scaSeatCount},
        {"percentage N=2, 2 seats", {"S", 2, Percent("A"), GroupRights("A")}, "A=2", "G", scaEligible},
        {"percentage N=2, 5 seats", {"S", 2, Percent("A"), GroupRights("A")}, "A=5", "G", scaEligible},
        {"no terms for a level of the selection", {"S", 1, Percent("A"), GroupRights("AB")}, "A=1\r\nB=1", "G",
         scaNoLevelTerms},
        {"levels without seats are not tested", {"S", 1, Percent("A"), GroupRights("A")}, "A=1\r\nB=0\r\nC=-2",
         "G", scaEligible},
        {"no terms at all", {"S", 1, {}, GroupRights("A")}, "A=1", "G", scaNotOpen},
        {"first level row without any term", {"S", 1, {{"A", {}, {}, {}}}, GroupRights("A")}, "A=1", "G",
         scaNotOpen},
        {"empty end time", {"S", 1, Percent("A"), GroupRights("A"), IncDay(kNow, -30), std::nullopt}, "A=1", "G",
         scaNotOpen},
        {"not open yet", {"S", 1, Percent("A"), GroupRights("A"), IncMinute(kNow, 1), IncDay(kNow, 2)}, "A=1", "G",
         scaNotOpen},
        {"past its end", {"S", 1, Percent("A"), GroupRights("A"), IncDay(kNow, -3), IncMinute(kNow, -1)}, "A=1",
         "G", scaNotOpen},
        {"open from the start of the calendar", {"S", 1, Percent("A"), GroupRights("A"), std::nullopt,
                                                 IncDay(kNow, 1)},
         "A=1", "G", scaEligible},
        {"privilege switched off", {"S", 1, Percent("A"), GroupRights("A", "G", "N")}, "A=1", "G", scaSwitchedOff},
        {"group privilege and a member class on the level",
         {"S", 1, Percent("A"), GroupRights("A") + std::vector<Right>{{"", "1", "M", "A", "Y"}}}, "A=1", "G",
         scaMemberOnly},
        {"member class on another level only",
         {"S", 1, Percent("AB"), GroupRights("A") + std::vector<Right>{{"", "1", "M", "B", "Y"}}}, "A=1", "G",
         scaEligible},
        {"system default", {"S", 1, Percent("A"), {{"", "(SYSTEM)", "S", "A", "Y"}}}, "A=1", "G", scaEligible},
        {"system default switched off still counts", {"S", 1, Percent("A"), {{"", "(SYSTEM)", "S", "A", "N"}}},
         "A=1", "G", scaEligible},
        {"system default and a member class",
         {"S", 1, Percent("A"), {{"", "(SYSTEM)", "S", "A", "Y"}, {"", "2", "M", "A", "Y"}}}, "A=1", "G",
         scaMemberOnly},
        {"another group's privilege only", {"S", 1, Percent("A"), {{"G2", "G", "L", "A", "Y"}}}, "A=1", "G",
         scaNoPrivilege},
        {"privilege on another level only", {"S", 1, Percent("AB"), GroupRights("B")}, "A=1", "G", scaNoPrivilege},
        {"user level A is looked up as C", {"S", 1, Percent("A"), GroupRights("A", "C")}, "A=1", "A", scaEligible},
        {"user level A finds no row of its own letter", {"S", 1, Percent("A"), GroupRights("A", "A")}, "A=1", "A",
         scaNoPrivilege},
        {"user level C", {"S", 1, Percent("A"), GroupRights("A", "C")}, "A=1", "C", scaEligible},
        {"the rule fails before the privilege", {"S", 2, Percent("A"), {}}, "A=1", "G", scaSeatCount},
        {"nothing selected", {"S", 1, Percent("A"), {}}, "", "G", scaEligible},
    };
    // SCOPED_TRACE puts the case name on any failure, because every case runs inside this single
    // test.
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh ClassSets for each case, so no row position or nested data carries over from the
        // case before.
        ClassSets sets({c.spec});
        // "G1" is the operator's group; the GroupRights rows are written for that group. kNow is
        // passed in, so the time-window cases depend only on the dates in each spec.
        EXPECT_EQ(SaleClassApplyCode(ParseLevelCounts(c.counts), sets.saleClass, sets.Levels(), sets.Rights(), "G1",
                                     c.userLevel, kNow),
                  c.expected);
    }
}

// Each spec here makes the rule divide by zero, so the call throws instead of returning a code.
// The package specs have N = 0 or a null N. The gift specs have N + M = 0 + 0 or 1 + (-1).
TEST(SaleClassApplyCodeTest, ARuleThatDividesByNothingCannotBeJudged) {
    const ClassSpec specs[] = {
        {"P0", 0, Package("A"), GroupRights("A")},
        {"Pnull", std::nullopt, Package("A"), GroupRights("A")},
        {"G0", 0, Gift("A", 0), GroupRights("A")},
        {"Gneg", 1, Gift("A", -1), GroupRights("A")},
    };
    for (const ClassSpec& spec : specs) {
        SCOPED_TRACE(spec.code);
        ClassSets sets({spec});
        EXPECT_THROW(SaleClassApplyCode(ParseLevelCounts("A=2"), sets.saleClass, sets.Levels(), sets.Rights(),
                                        "G1", "G", kNow),
                     TSaleClassRuleError);
    }
    // A percentage class has no division: N = 0 lets any count through.
    ClassSets percent({{"D0", 0, Percent("A"), GroupRights("A")}});
    // The same zero N on a percentage class returns scaEligible for one seat, because that rule
    // only compares the count with N.
    EXPECT_EQ(SaleClassApplyCode(ParseLevelCounts("A=1"), percent.saleClass, percent.Levels(), percent.Rights(),
                                 "G1", "G", kNow),
              scaEligible);
}

TEST(ParseLevelCountsTest, CountsFollowTheTwelveLevels) {
    const TLevelCounts counts = ParseLevelCounts("A=2\r\nN=7\r\nI=5\r\nc=3\r\nB=x\r\nnot a line\r\n");
    const TLevelCounts expected = {2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    EXPECT_EQ(counts, expected);
    std::string letters;
    for (auto l : FPriceLevel) letters += l;
    EXPECT_EQ(letters, "ABCDEFGHJKMN");
}

// --- the walk over the classes ----------------------------------------------------

class SaleClassWalkTest : public ::testing::Test {
protected:
    // Every walk test runs as zhangw in group G1 at level G, the group and level the GroupRights
    // builder writes rows for.
    void SetUp() override { impl_.SetContext(testing::MakeContext("zhangw", "G1", "G", "TC001")); }

    // The result is true when at least one class was listed. The walk leaves its findings in
    // SaleClassApplyList and SaleClassCodeStr.
    bool Apply(ClassSets& sets, const std::string& counts) {
        return impl_.SaleClassApply(counts, sets.saleClass, sets.Levels(), sets.Rights());
    }

    // Declared before impl_, so the clock is fixed at kNow for the whole test and the default
    // class windows are open.
    ScopedClock clock_{kNow};
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    // Installs the recording service for the test's lifetime, so prompts are captured and not
    // shown. It is declared after dialogs_, which it holds.
    platform::ScopedDialogService scoped_{dialogs_};
    TTicketOfficeShowImpl impl_;
};

// SC02 fails its N=3 package with two seats. SC04's only privilege is switched off. SC03 has a
// member-class row on B, so it is listed with 3. SC05 passes on system defaults alone. The other
// passing classes are listed with 0.
TEST_F(SaleClassWalkTest, ListsEligibleAndMemberClassesInDataSetOrder) {
    ClassSets sets({
        {"SC01", 1, Percent("AB"), GroupRights("AB")},
        {"SC02", 3, Package("AB"), GroupRights("AB")},  // 2 seats: no
        {"SC03", 1, Percent("AB"), GroupRights("AB") + std::vector<Right>{{"", "1", "M", "B", "Y"}}},
        {"SC04", 1, Percent("AB"), GroupRights("AB", "G", "N")},
        {"SC05", 1, Percent("AB"), {{"", "(SYSTEM)", "S", "A", "Y"}, {"", "(SYSTEM)", "S", "B", "Y"}}},
    });
    // A stale entry shows that the walk replaces the list rather than appending to it.
    impl_.SaleClassApplyList() = {"OLD=0"};
    EXPECT_TRUE(Apply(sets, "A=1\r\nB=1"));
    EXPECT_EQ(impl_.SaleClassApplyList(), (std::vector<std::string>{"SC01=0", "SC03=3", "SC05=0"}));
    // The code string is the list with CRLF after every entry, including the last.
    EXPECT_EQ(impl_.SaleClassCodeStr(), "SC01=0\r\nSC03=3\r\nSC05=0\r\n");
    EXPECT_TRUE(dialogs_->Empty());
    // The walk must leave the master set's controls enabled whichever way it ends.
    EXPECT_FALSE(sets.saleClass.ControlsDisabled());
}

// A class that throws stops the walk where it stands. SC01, before it, stays listed, and SC03,
// after it, is never judged. The walk still returns true with no message, because one class was
// found.
TEST_F(SaleClassWalkTest, AClassThatCannotBeJudgedEndsTheWalkWithoutAMessage) {
    for (const ClassSpec& broken : {ClassSpec{"BAD", 0, Package("A"), GroupRights("A")},
                                    ClassSpec{"BAD", 0, Gift("A", 0), GroupRights("A")}}) {
        // Only the package builder sets total, so a set total on the first terms row tells the two
        // broken specs apart.
        SCOPED_TRACE(broken.levels[0].total ? "package N = 0" : "gift N + M = 0");
        dialogs_->Clear();
        ClassSets sets({
            {"SC01", 1, Percent("A"), GroupRights("A")},
            broken,
            {"SC03", 1, Percent("A"), GroupRights("A")},
        });
        EXPECT_TRUE(Apply(sets, "A=2"));
        EXPECT_EQ(impl_.SaleClassApplyList(), std::vector<std::string>{"SC01=0"});
        EXPECT_EQ(impl_.SaleClassCodeStr(), "SC01=0\r\n");
        EXPECT_TRUE(dialogs_->Empty());
        EXPECT_FALSE(sets.saleClass.ControlsDisabled());
    }
}

// Three ways to end with nothing. In the first, SC01 needs 3 seats and SC02 has no terms for level
// A. In the second, a broken first class stops the walk before SC02 is judged. In the third, there
// are no classes. Each must clear the stale "SC09" code string, empty the list and prompt exactly
// once.
TEST_F(SaleClassWalkTest, NothingEligibleIsRefusedWithAPrompt) {
    const std::vector<std::vector<ClassSpec>> cases = {
        {{"SC01", 3, Package("A"), GroupRights("A")}, {"SC02", 1, Percent("B"), GroupRights("B")}},
        {{"BAD", 0, Package("A"), GroupRights("A")}, {"SC02", 1, Percent("A"), GroupRights("A")}},
        {},
    };
    for (const auto& classes : cases) {
        dialogs_->Clear();
        impl_.SetSaleClassCodeStr("SC09=0\r\n");
        ClassSets sets(classes);
        EXPECT_FALSE(Apply(sets, "A=1"));
        EXPECT_TRUE(impl_.SaleClassApplyList().empty());
        EXPECT_EQ(impl_.SaleClassCodeStr(), "");
        ASSERT_EQ(dialogs_->Records().size(), 1u);
        EXPECT_EQ(dialogs_->Last(), (platform::DialogRecord{DialogKind::Prompt, "没有合适的销售政策出票！", "操作提示"}));
    }
    // No sale classes loaded at all.
    dialogs_->Clear();
    // A master set that was never given data, with unrelated level and privilege sets. It still
    // produces the one prompt.
    TQORClientDataSet none("cdsSaleClass"), levels("l"), rights("r");
    EXPECT_FALSE(impl_.SaleClassApply("A=1", none, levels, rights));
    EXPECT_EQ(dialogs_->Records().size(), 1u);
}

// The demo's nine classes of every kind, on a hall performance.
TEST(SaleClassDemoTest, TheDemoClassesForABoxOfficeAndForTheTheatre) {
    // A fresh demo server holding the nine demo classes. The impl in each case reads them through
    // the context of the case's user.
    testing::DemoServer demo;
    auto dialogs = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped(dialogs);
    struct Case {
        const char* user;
        const char* counts;
        std::vector<std::string> expected;
    } cases[] = {
        // The box office: everyday, pick-up and member classes; the gift class is not its own.
        {"zhangw", "A=1", {"SC01=0", "SC06=0", "SC08=3"}},
        // Three seats fit the three-seat package too.
        {"zhangw", "A=3", {"SC01=0", "SC02=0", "SC06=0", "SC08=3"}},
        // The gift class has no terms on A but does on C, where two plus one free fit.
        {"zhangw", "C=3", {"SC01=0", "SC02=0", "SC03=0", "SC06=0", "SC08=3"}},
        // The theatre's level A operator is looked up as C and may give tickets away.
        {"wangjg", "A=1", {"SC01=0", "SC06=0", "SC07=0", "SC08=3"}},
    };
    // A new impl for each case, so the list and code string of one user cannot leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.counts);
        TTicketOfficeShowImpl impl;
        impl.SetContext(demo.ContextOf(c.user));
        TQORClientDataSet classes("cdsSaleClass"), second("cdsSaleClassSecond");
        // Loads the classes of performance P0000001 into classes. Only that set is checked; second
        // is passed because the call takes it.
        impl.GetSaleClassAndPrivileges("P0000001", classes, second);
        ASSERT_EQ(classes.RecordCount(), 9);
        // The nested sets passed here are those of whichever class row the set stands on at the
        // call, as in ClassSets.
        EXPECT_TRUE(impl.SaleClassApply(c.counts, classes, classes.FieldByName("qrySaleClassLevel").NestedDataSet(),
                                        classes.FieldByName("qrySaleClassPrivileges").NestedDataSet()));
        EXPECT_EQ(impl.SaleClassApplyList(), c.expected);
    }
    EXPECT_TRUE(dialogs->Empty());
}

}  // namespace
}  // namespace qor
