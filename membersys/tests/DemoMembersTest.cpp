// The member system over the embedded server's demo theatre: settings of
// node "01" and mode-"Y" searches as the demo operator zhangw.

#include <gtest/gtest.h>

#include "CoreMemberSys_ZKQ.h"
#include "EmbeddedServer.h"
#include "OperatorContext.h"
#include "ProgramDir.h"
#include "QORContext.h"
#include "TestFiles.h"

namespace qor {
namespace {

using platform::testing::TempDir;

// Each test starts from a fresh copy of the demo database in its own temporary program directory,
// with the demo operator logged in, so settings read by one test never carry over to the next.
class DemoMembersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears any member-system state cached by an earlier test before the directory and server
        // change under it; TearDown clears it again so the following fixture starts from nothing.
        FinalizeMemberSys_ZKQ();
        SetProgramDirForTesting(dir_.Path());
        const std::string db = dir_.File("qor.db");
        platform::testing::CopyDemoDatabase(db);
        auto server = platform::EmbeddedServer::Open(db);
        const auto op = server->Login("zhangw", platform::testing::kDemoPassword);
        // Without a login there is no operator to build the context from; ASSERT ends SetUp here
        // so no test runs against a half-set server.
        ASSERT_TRUE(op);
        platform::SetServer(server);
        // The operator context becomes the process-wide context, and the member settings and
        // searches below are read for this operator's node and ticket centre.
        _QORContext().SetAsString(platform::BuildOperatorContext(*op, {}).AsString());
    }
    void TearDown() override {
        FinalizeMemberSys_ZKQ();
        platform::SetServer(nullptr);
        SetProgramDirForTesting("");
    }

    // Criteria on the card number alone: every other field is flagged null so that only memberNum
    // takes part in the search.
    static TQueryUserInfoConditionRecord_ZKQ ByCard(const std::string& card) {
        TQueryUserInfoConditionRecord_ZKQ criteria;
        criteria.memberNum = card;
        criteria.memberIDNull = criteria.memberNameNull = criteria.certificateNull = criteria.certificateNumNull =
            criteria.phoneNumNull = criteria.mobileNumNull = criteria.passwordNull = true;
        return criteria;
    }

    TempDir dir_;
};

TEST_F(DemoMembersTest, TheDemoNodeUsesTheApplicationServer) {
    // Fills the global settings checked below from the database; for this node the commercial and
    // password-key settings come back empty.
    _GetMemberSysWSURL();
    EXPECT_EQ(_MemberConnectJexByDB_ZKQ, "Y");
    EXPECT_EQ(_MemberSysSoapURL_ZKQ, "http://127.0.0.1:8089/services/TicketManage");
    EXPECT_EQ(_MemberSysWSDLURL_ZKQ, "http://127.0.0.1:8089/services/TicketManage?wsdl");
    EXPECT_EQ(_MemberCommercial_ZKQ, "");
    EXPECT_EQ(_MemberPassWordKey_ZKQ, "");
}

TEST_F(DemoMembersTest, ModeYFindsTheMembersOfTheOperatorsTicketCentre) {
    auto agent = MemberSysAgentIntf();
    const auto found = agent->GetUserInfo(ByCard("80000001"), "Y");
    ASSERT_EQ(found->Count(), 1);
    const auto& m = found->GetItems(0);
    EXPECT_EQ(m.memberID, "1001");
    EXPECT_EQ(m.memberName, "孙丽");
    EXPECT_TRUE(m.memberValid);
    EXPECT_EQ(m.memberType, "1");
    EXPECT_EQ(m.memberTypeName, "金卡会员");
    EXPECT_EQ(m.cardTypeName, "储值卡");
    EXPECT_EQ(m.certificate.code, "01");
    EXPECT_EQ(m.certificate.displayName, "身份证");  // the identity types of the same node
    EXPECT_EQ(m.memberBalance, "5000");
    EXPECT_EQ(m.isFeesMember, "Y");
    EXPECT_EQ(m.points, "1200");
    EXPECT_EQ(m.groupCode, "TC001");
    // Only the length of the pay password is checked, so the test holds for any 32-character value
    // the demo row yields.
    EXPECT_EQ(m.payPassword.size(), 32u);
    EXPECT_FALSE(m.isOneCard);
    EXPECT_EQ(m.cardStatus, "2");

    const auto pointsCard = agent->GetUserInfo(ByCard("80000003"), "Y");
    ASSERT_EQ(pointsCard->Count(), 1);
    EXPECT_EQ(pointsCard->GetItems(0).isFeesMember, "N");
    EXPECT_EQ(pointsCard->GetItems(0).points, "0");

    // Unlike card 80000001 (status "2", valid), a status-"3" card is still returned as a row
    // rather than dropped, only flagged invalid.
    const auto lost = agent->GetUserInfo(ByCard("80000004"), "Y");
    ASSERT_EQ(lost->Count(), 1);
    EXPECT_FALSE(lost->GetItems(0).memberValid);
    EXPECT_EQ(lost->GetItems(0).cardStatus, "3");

    EXPECT_EQ(agent->GetUserInfo(ByCard("80000005"), "Y")->Count(), 0);  // another ticket centre
    // The mode letter is case-sensitive: lower-case "y" finds nothing, even for a card that mode
    // "Y" found above.
    EXPECT_EQ(agent->GetUserInfo(ByCard("80000001"), "y")->Count(), 0);
}

}  // namespace
}  // namespace qor
