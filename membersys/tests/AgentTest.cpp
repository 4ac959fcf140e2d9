// The member agent: search dispatch by mode, the posts of the three back
// ends, the SOAP-only operations and the package's agent function.

#include <filesystem>

#include "MemberCardCheckTicket_WQEH.h"
#include "MemberSysAgentImpl_ZKQ.h"
#include "MemberSysTestSupport.h"
#include "ReceiptProgram.h"
#include "StringUtils.h"

namespace qor::testing {
namespace {

using platform::DialogKind;
using platform::DialogRecord;

// The warning dialog that each failed consumption post is expected to show, compared record by
// record.
const DialogRecord kPostWarning{DialogKind::Warning, "会员购票信息保存失败!，请与管理员联系", "警告"};

class AgentTest : public MemberSysTest {
protected:
    void SetUp() override {
        MemberSysTest::SetUp();
        AddDefaultAddressRow("N");
        // The single card row that mode "H" searches return.
        kalvimor_->cardAnswer.rows.push_back(
            {platform::RowKind::Unchanged,
             {"1003", "周强", "zhouq", "hash", "13800000003", "", "男", "", "", "", "80000003", 0.0, "", "正常", "3",
              "普通会员"},
             {}});
        // A one-member list document that mode "N" searches parse.
        soap_->userInfo2Reply = "<data><dataitem memberID=\"1002\" memberName=\"王芳\"/></data>";
        // A one-member server packet for mode "Y"; its group code TC001 is the value each back end
        // receives last.
        server_->userInfoAnswer = ServerMemberPacket(
            {{"1001", "80000001", "1", "孙丽", "1", "金卡会员", "01", "储值卡", "1", "110101198001010011",
              "01065550100", "13800000001", "", "", 2000.0, "1", "1200", "TC001", "h", "f", "", "", "2"}});
        // Built last, after every back end has its canned answer.
        agent_ = MemberSysAgentIntf();
    }

    // Every criterion given. The password reaches only mode "H", and the spare field is sent by
    // none of the back ends.
    static TQueryUserInfoConditionRecord_ZKQ FullCriteria() {
        TQueryUserInfoConditionRecord_ZKQ c;
        c.memberID = "1001";
        c.memberNum = "80000001";
        c.memberName = "孙丽";
        c.certificate.code = "1";
        c.certificate.displayName = "身份证";
        c.certificateNum = "110101198001010011";
        c.phoneNum = "01065550100";
        c.mobileNum = "13800000001";
        c.password = "135790";
        c.spare = "unused";
        return c;
    }

    // Counts recorded SOAP calls that start with op and "("; the parenthesis stops "getSurplus"
    // from also counting "getSurplusByImage".
    int SoapCallsOf(const std::string& op) const {
        int n = 0;
        for (const auto& call : soap_->calls)
            if (call.rfind(op + "(", 0) == 0) ++n;
        return n;
    }

    std::shared_ptr<IMemberSysAgent_ZKQ> agent_;
};

TEST_F(AgentTest, SearchesDispatchOnTheExactMode) {
    struct Case {
        const char* mode;
        int server, soap, kalvimor;
        const char* firstName;
    };
    // Only the exact upper-case modes reach a back end; lower case, empty, a leading space or an
    // unknown letter calls nothing and still returns a list, just an empty one.
    const Case cases[] = {{"Y", 1, 0, 0, "孙丽"}, {"N", 0, 1, 0, "王芳"}, {"H", 0, 0, 1, "周强"},
                          {"y", 0, 0, 0, nullptr}, {"", 0, 0, 0, nullptr}, {" Y", 0, 0, 0, nullptr},
                          {"h", 0, 0, 0, nullptr}, {"X", 0, 0, 0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        server_->userInfoCalls.clear();
        soap_->calls.clear();
        kalvimor_->calls.clear();
        const auto list = agent_->GetUserInfo(FullCriteria(), c.mode);
        ASSERT_TRUE(list);
        EXPECT_EQ(static_cast<int>(server_->userInfoCalls.size()), c.server);
        EXPECT_EQ(static_cast<int>(soap_->calls.size()), c.soap);
        EXPECT_EQ(static_cast<int>(kalvimor_->calls.size()), c.kalvimor);
        if (c.firstName) {
            ASSERT_EQ(list->Count(), 1);
            EXPECT_EQ(list->GetItems(0).memberName, c.firstName);
        } else {
            EXPECT_EQ(list->Count(), 0);
        }
    }
    EXPECT_TRUE(dialogs_->Empty());
}

TEST_F(AgentTest, EachBackEndGetsTheCriteriaInItsOrder) {
    agent_->GetUserInfo(FullCriteria(), "Y");
    // The server gets the context string first, then the seven criteria, then TC001.
    ASSERT_EQ(server_->userInfoCalls.size(), 1u);
    EXPECT_EQ(server_->userInfoCalls[0],
              (std::vector<std::string>{_QORContext().AsString(), "1001", "80000001", "孙丽", "1",
                                        "110101198001010011", "01065550100", "13800000001", "TC001"}));
    agent_->GetUserInfo(FullCriteria(), "N");
    // The SOAP search gets the same seven values, with TC001 as its member group.
    EXPECT_EQ(soap_->calls.back(),
              "getUserInfo2(1001|80000001|孙丽|1|110101198001010011|01065550100|13800000001|TC001)");
    agent_->GetUserInfo(FullCriteria(), "H");
    // The card client gets only the card number and the password.
    EXPECT_EQ(kalvimor_->calls.back(), "GetCardInfo(80000001|135790)");
}

TEST_F(AgentTest, ANotGivenCriterionIsSentEmptyWhateverItsFieldHolds) {
    using Flag = bool TQueryUserInfoConditionRecord_ZKQ::*;
    // The not-given flags, in the order that the criteria are sent, so flags[i] lines up with
    // full[i].
    const Flag flags[] = {&TQueryUserInfoConditionRecord_ZKQ::memberIDNull,
                          &TQueryUserInfoConditionRecord_ZKQ::memberNumNull,
                          &TQueryUserInfoConditionRecord_ZKQ::memberNameNull,
                          &TQueryUserInfoConditionRecord_ZKQ::certificateNull,
                          &TQueryUserInfoConditionRecord_ZKQ::certificateNumNull,
                          &TQueryUserInfoConditionRecord_ZKQ::phoneNumNull,
                          &TQueryUserInfoConditionRecord_ZKQ::mobileNumNull};
    const std::vector<std::string> full = {"1001", "80000001", "孙丽", "1", "110101198001010011", "01065550100",
                                           "13800000001"};
    for (std::size_t i = 0; i < std::size(flags); ++i) {
        SCOPED_TRACE(i);
        auto criteria = FullCriteria();
        // Only the flag is set; the field keeps its value, and the test expects that value not to
        // be sent.
        criteria.*flags[i] = true;
        server_->userInfoCalls.clear();
        agent_->GetUserInfo(criteria, "Y");
        ASSERT_EQ(server_->userInfoCalls.size(), 1u);
        std::vector<std::string> expected = full;
        expected[i].clear();
        // Drops the context at the front and TC001 at the end before comparing; for i = 2 only the
        // name is expected empty.
        EXPECT_EQ(std::vector<std::string>(server_->userInfoCalls[0].begin() + 1, server_->userInfoCalls[0].end() - 1),
                  expected);
    }

    // Every flag set, the password's too, so each back end receives only empty criteria apart from
    // the group.
    auto none = FullCriteria();
    for (Flag flag : flags) none.*flag = true;
    none.passwordNull = true;
    server_->userInfoCalls.clear();
    agent_->GetUserInfo(none, "Y");
    EXPECT_EQ(server_->userInfoCalls.at(0),
              (std::vector<std::string>{_QORContext().AsString(), "", "", "", "", "", "", "", "TC001"}));
    agent_->GetUserInfo(none, "N");
    EXPECT_EQ(soap_->calls.back(), "getUserInfo2(|||||||TC001)");
    agent_->GetUserInfo(none, "H");
    EXPECT_EQ(kalvimor_->calls.back(), "GetCardInfo(|)");
}

// A mode "N" list is the caller's own: editing it does not change the next search's list, and it
// outlives both the agent and the package's finalization.
TEST_F(AgentTest, ModeNListsBelongToTheCaller) {
    auto first = agent_->GetUserInfo(FullCriteria(), "N");
    ASSERT_EQ(first->Count(), 1);
    first->GetItems(0).memberName = "changed by the caller";
    first.reset();
    auto second = agent_->GetUserInfo(FullCriteria(), "N");  // the same reply again
    ASSERT_EQ(second->Count(), 1);
    EXPECT_EQ(second->GetItems(0).memberName, "王芳");

    agent_.reset();
    FinalizeMemberSys_ZKQ();  // releases the agent the package kept
    EXPECT_EQ(second->GetItems(0).memberID, "1002");
}

// Parse, SOAP and server failures all reach the caller as exceptions and show no dialog;
// GetSurplus throws because the SOAP fake is still failing.
TEST_F(AgentTest, SearchFailuresPassToTheCaller) {
    soap_->userInfo2Reply = "<result/>";
    EXPECT_THROW(agent_->GetUserInfo(FullCriteria(), "N"), XmlFormatError);
    soap_->fail = true;
    EXPECT_THROW(agent_->GetUserInfo(FullCriteria(), "N"), SoapError);
    platform::SetServer(std::make_shared<FakeMemberServerWithoutMembers>());
    EXPECT_THROW(agent_->GetUserInfo(FullCriteria(), "Y"), platform::ServerError);
    EXPECT_THROW(agent_->GetSurplus("80000001"), SoapError);
    EXPECT_TRUE(dialogs_->Empty());
}

// With both factories reset, a fresh agent gets no usable back end: mode "N" throws, mode "H"
// returns an empty list, and both posts fail, which shows two dialogs, the first being the post
// warning.
TEST_F(AgentTest, TheStandInBackEndsAreUnreachable) {
    SetTicketManageFactory({});
    SetKalvimorFactory({});
    auto agent = MemberSysAgentIntf();
    EXPECT_THROW(agent->GetUserInfo(FullCriteria(), "N"), SoapError);
    EXPECT_EQ(agent->GetUserInfo(FullCriteria(), "H")->Count(), 0);
    std::vector<std::string> lines = {"sbs_id=", "store_id=", "card_no=80000003"};
    EXPECT_EQ(agent->ComsumeInfoPost_ByKVR(lines, "ConsumeInfoPost", true, false), "");
    EXPECT_FALSE(agent->CheckConsumeMoney("O1", "1001", "zhangw", "T1"));
    ASSERT_EQ(dialogs_->Records().size(), 2u);
    EXPECT_EQ(dialogs_->Records()[0], kPostWarning);
}

TEST_F(AgentTest, SlotSevenWritesTheDocumentThenPostsAndPrints) {
    // The consumption document is written into this folder, so it must exist before posting.
    std::filesystem::create_directory(PrintFolder());
    TMemberInfoRecord_MXLW consume;
    consume.MC_OrderCode = "O2026121500001";
    consume.MC_WareName = "天鹅湖";

    // Sending and printing: the document goes out with the record's attributes, Print.xml is
    // written, and the receipt program starts with "-h".
    EXPECT_TRUE(agent_->ComsumeInfoPost(consume, true, true));
    ASSERT_EQ(SoapCallsOf("ComsumeInfoPost"), 1);
    EXPECT_NE(soap_->calls.back().find("MC_WareName=\"天鹅湖\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(PrintFolder() + "/Print.xml"));
    EXPECT_EQ(receiptStarts_, std::vector<std::string>{ReceiptProgramPath() + " -h"});

    // A reply other than 1 counts as a failed post but is not an error, so no warning is shown.
    soap_->postAnswer = 0;  // not confirmed: no print, no message
    EXPECT_FALSE(agent_->ComsumeInfoPost(consume, true, true));
    EXPECT_EQ(receiptStarts_.size(), 1u);
    EXPECT_TRUE(dialogs_->Empty());

    std::filesystem::remove(PrintFolder() + "/Print.xml");
    // With sending off, no new SOAP call is made (the count of 2 includes the call at 395), yet
    // the file is rewritten and printed, and the result is true.
    EXPECT_TRUE(agent_->ComsumeInfoPost(consume, false, true));  // nothing sent, still printed
    EXPECT_EQ(SoapCallsOf("ComsumeInfoPost"), 2);
    EXPECT_EQ(receiptStarts_.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(PrintFolder() + "/Print.xml"));

    // A SOAP failure gives false and the post warning, and prints nothing.
    soap_->fail = true;
    EXPECT_FALSE(agent_->ComsumeInfoPost(consume, true, true));
    EXPECT_EQ(dialogs_->Records(), std::vector<DialogRecord>{kPostWarning});
    EXPECT_EQ(receiptStarts_.size(), 2u);
}

TEST_F(AgentTest, SlotSevenLeavesADocumentFailureToTheCaller) {
    // Without the folder the document cannot be written; the Error propagates before any SOAP call
    // and without a dialog.
    TMemberInfoRecord_MXLW consume;  // no print folder
    EXPECT_THROW(agent_->ComsumeInfoPost(consume, true, true), Error);
    EXPECT_EQ(SoapCallsOf("ComsumeInfoPost"), 0);
    EXPECT_TRUE(dialogs_->Empty());
}

TEST_F(AgentTest, ServerPostsSendTheContextAndConfirmOnOne) {
    const std::string text = "MC_OrderCode=O1\r\nMC_MemberID=1001";
    DataPacket order = TextPacket({"ORDERCODE"}, {{"O1"}});

    // Both server posts carry the context string; only the printing call at 423 starts the receipt
    // program.
    EXPECT_TRUE(agent_->ComsumeInfoPost_ByServer_OrderHandle("O1", text, true, false));
    EXPECT_TRUE(agent_->ComsumeInfoPost_ByServer(order, text, true, true));
    ASSERT_EQ(server_->postCalls.size(), 2u);
    EXPECT_EQ(server_->postCalls[0].op, "ComsumeInfoPost_OrderHandle");
    EXPECT_EQ(server_->postCalls[0].orderCode, "O1");
    EXPECT_EQ(server_->postCalls[0].consumeText, text);
    EXPECT_EQ(server_->postCalls[0].context, _QORContext().AsString());
    EXPECT_EQ(server_->postCalls[1].op, "ComsumeInfoPost");
    EXPECT_EQ(server_->postCalls[1].orderData, order);
    EXPECT_EQ(server_->postCalls[1].context, _QORContext().AsString());
    EXPECT_EQ(receiptStarts_.size(), 1u);

    // An answer other than 1 gives false, no receipt and no dialog.
    server_->postAnswer = 0;
    EXPECT_FALSE(agent_->ComsumeInfoPost_ByServer_OrderHandle("O1", text, true, true));
    EXPECT_FALSE(agent_->ComsumeInfoPost_ByServer(order, text, true, true));
    EXPECT_TRUE(dialogs_->Empty());
    EXPECT_EQ(receiptStarts_.size(), 1u);

    // Sending off skips the server, so postCalls stays at 4, while the print flag alone decides
    // the receipt.
    EXPECT_TRUE(agent_->ComsumeInfoPost_ByServer(order, text, false, true));
    EXPECT_TRUE(agent_->ComsumeInfoPost_ByServer_OrderHandle("O1", text, false, false));
    EXPECT_EQ(server_->postCalls.size(), 4u);
    EXPECT_EQ(receiptStarts_.size(), 2u);

    // A throwing server post gives false and one post warning per call.
    server_->postThrows = true;
    EXPECT_FALSE(agent_->ComsumeInfoPost_ByServer_OrderHandle("O1", text, true, false));
    EXPECT_FALSE(agent_->ComsumeInfoPost_ByServer(order, text, true, false));
    EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{kPostWarning, kPostWarning}));
}

TEST_F(AgentTest, AFailedStartOfTheReceiptProgramFailsThePost) {
    // A receipt program that fails to start fails the post and shows the post warning even though
    // nothing was sent.
    SetReceiptProgramStarter([](const std::string&, const std::vector<std::string>&) {
        throw Error("cannot start");
    });
    EXPECT_FALSE(agent_->ComsumeInfoPost_ByServer({}, "x", false, true));
    EXPECT_EQ(dialogs_->Records(), std::vector<DialogRecord>{kPostWarning});
}

TEST_F(AgentTest, SlotTenPutsTheIdsInAndConfirmsOnA00006) {
    // The commercial setting is split at '|' and trimmed, giving "M001" and "S01", which replace
    // the first two lines.
    _MemberCommercial_ZKQ = "M001| S01 ";
    std::vector<std::string> lines = {"first", "second", "card_no=80000003", "money=100"};
    kalvimor_->replyAnswer = "A00006消费成功";
    const int made = kalvimor_->made;

    // The operation argument is ignored: the client always gets "ConsumeInfoPost". Each call
    // builds a new client, and a reply starting with A00006 is returned and printed.
    EXPECT_EQ(agent_->ComsumeInfoPost_ByKVR(lines, "ignored", true, true), "A00006消费成功");
    EXPECT_EQ(kalvimor_->made, made + 1);  // a client of its own
    EXPECT_EQ(lines, (std::vector<std::string>{"sbs_id=M001", "store_id=S01", "card_no=80000003", "money=100"}));
    EXPECT_EQ(kalvimor_->calls.back(), "MemberInterface(ConsumeInfoPost)");
    EXPECT_EQ(SplitLines(kalvimor_->postedLines.back()), lines);
    EXPECT_EQ(receiptStarts_.size(), 1u);

    // A00006 must open the reply; found only later in the text, the result is "" with no receipt
    // and no dialog.
    kalvimor_->replyAnswer = "A00007A00006";
    EXPECT_EQ(agent_->ComsumeInfoPost_ByKVR(lines, "", true, true), "");
    EXPECT_EQ(receiptStarts_.size(), 1u);
    EXPECT_TRUE(dialogs_->Empty());

    const std::size_t posted = kalvimor_->postedLines.size();
    // With sending off nothing is posted and "" is returned, but the receipt still prints.
    EXPECT_EQ(agent_->ComsumeInfoPost_ByKVR(lines, "", false, true), "");
    EXPECT_EQ(kalvimor_->postedLines.size(), posted);
    EXPECT_EQ(receiptStarts_.size(), 2u);
    EXPECT_TRUE(dialogs_->Empty());
}

TEST_F(AgentTest, SlotTenFailuresShowThePostWarning) {
    // A single line leaves no room for both ids, so nothing is posted and the post warning shows.
    std::vector<std::string> one = {"only"};
    EXPECT_EQ(agent_->ComsumeInfoPost_ByKVR(one, "", true, true), "");
    EXPECT_EQ(dialogs_->Records(), std::vector<DialogRecord>{kPostWarning});
    EXPECT_TRUE(kalvimor_->postedLines.empty());

    std::vector<std::string> lines = {"a", "b"};
    // A client failure adds a second warning and starts no receipt.
    kalvimor_->fail = true;
    EXPECT_EQ(agent_->ComsumeInfoPost_ByKVR(lines, "", true, true), "");
    EXPECT_EQ(dialogs_->Records().size(), 2u);
    EXPECT_TRUE(receiptStarts_.empty());
}

TEST_F(AgentTest, CheckConsumeMoneyAndTheBalanceReport) {
    // Confirmed only on 1: an answer of 2 gives false without a dialog.
    EXPECT_TRUE(agent_->CheckConsumeMoney("O1", "1001", "zhangw", "T9"));
    EXPECT_EQ(soap_->calls.back(), "CheckConsumeMoney(O1|1001|zhangw|T9)");
    soap_->checkAnswer = 2;
    EXPECT_FALSE(agent_->CheckConsumeMoney("O1", "1001", "zhangw", "T9"));
    EXPECT_TRUE(dialogs_->Empty());

    soap_->balanceReply = "<data><dataitem opearatedID=\"7\" userCode=\"zhangw\" pamount=\"50\"/></data>";
    const DataPacket report = agent_->getMemberBalanceReport("BO001", "zhangw", "2026-12-01", "2026-12-15");
    EXPECT_EQ(soap_->calls.back(), "getBalancerReport(BO001|zhangw|2026-12-01|2026-12-15)");
    ASSERT_EQ(report.rows.size(), 1u);
    // Field 6 comes from pamount, read as a number.
    EXPECT_EQ(report.rows[0].values[6], Variant(50.0));

    const DialogRecord reportWarning{DialogKind::Warning, "会员储入信息查询失败!，请与管理员联系", "警告"};
    // A reply that is not a data document, or an item with a non-numeric opearatedID, gives an
    // empty packet and the report warning.
    for (const char* bad : {"<result/>", "<data><dataitem opearatedID=\"x\"/></data>"}) {
        dialogs_->Clear();
        soap_->balanceReply = bad;
        const DataPacket none = agent_->getMemberBalanceReport("", "", "", "");
        EXPECT_TRUE(none.fields.empty() && none.rows.empty()) << bad;
        EXPECT_EQ(dialogs_->Records(), std::vector<DialogRecord>{reportWarning}) << bad;
    }

    dialogs_->Clear();
    // On SOAP failure each operation shows its own warning, the check first and then the report.
    soap_->fail = true;
    EXPECT_FALSE(agent_->CheckConsumeMoney("O1", "1001", "zhangw", "T9"));
    EXPECT_TRUE(agent_->getMemberBalanceReport("", "", "", "").fields.empty());
    EXPECT_EQ(dialogs_->Records(),
              (std::vector<DialogRecord>{{DialogKind::Warning, "会员校验失败，请与管理员联系", "警告"}, reportWarning}));
}

TEST_F(AgentTest, BalanceQueriesReadTheReplyDocument) {
    // The fake answers all three queries with this reply, so each query returns member 80000001
    // while the recorded calls keep the numbers sent.
    soap_->surplusReply = "<data><dataitem memberNum=\"80000001\" memberBalance=\"2000\"/></data>";
    EXPECT_EQ(agent_->GetSurplus("80000001")->Get_dataitem()->Get_memberBalance(), "2000");
    EXPECT_EQ(agent_->getSurplusByImage("80000002")->Get_dataitem()->Get_memberNum(), "80000001");
    EXPECT_EQ(agent_->getMemberInfo("80000003")->Get_dataitem()->Get_memberNum(), "80000001");
    EXPECT_EQ(soap_->calls, (std::vector<std::string>{"getSurplus(80000001)", "getSurplusByImage(80000002)",
                                                      "getMemberInfo(80000003)"}));
    soap_->surplusReply = "<result/>";
    EXPECT_THROW(agent_->GetSurplus("80000001"), XmlFormatError);
    // Hello returns "Hello" whatever it is given.
    EXPECT_EQ(agent_->Hello("anything"), "Hello");
}

TEST_F(AgentTest, EveryAgentIsNewAndRunsTheLookup) {
    // Each new agent reads QOR_SOAPSERVER_ADDRESS; perAgent measures how many reads one agent
    // costs.
    const int lookups = server_->CallsTo("QOR_SOAPSERVER_ADDRESS");
    std::weak_ptr<IMemberSysAgent_ZKQ> first = agent_;
    agent_.reset();
    // The package keeps the last agent it built until the next one replaces it.
    ASSERT_FALSE(first.expired());  // kept by the package

    server_->Exec("update QOR_SOAPSERVER_ADDRESS set SOAP_ADDR = 'http://other/services/TicketManage'");
    auto second = MemberSysAgentIntf();
    EXPECT_TRUE(first.expired());  // the kept one was replaced
    const int perAgent = server_->CallsTo("QOR_SOAPSERVER_ADDRESS") - lookups;
    EXPECT_GT(perAgent, 0);
    auto third = MemberSysAgentIntf();
    EXPECT_NE(second, third);
    EXPECT_EQ(server_->CallsTo("QOR_SOAPSERVER_ADDRESS"), lookups + 2 * perAgent);
    // One address per agent built: the default row's address for the fixture's agent, then the
    // updated one twice.
    EXPECT_EQ(soapAddresses_, (std::vector<std::string>{"http://127.0.0.1:8089/services/TicketManage",
                                                        "http://other/services/TicketManage",
                                                        "http://other/services/TicketManage"}));
    EXPECT_EQ(dynamic_cast<TMemberSysAgentImpl_ZKQ&>(*second).SoapAddress(), "http://other/services/TicketManage");
}

TEST_F(AgentTest, TestsCanPutTheirOwnAgentBehindThePackageFunction) {
    auto own = std::make_shared<TMemberSysAgentImpl_ZKQ>();
    // A set factory's result is returned as it is; an empty factory goes back to building new
    // agents.
    SetMemberSysAgentFactory([own] { return own; });
    EXPECT_EQ(MemberSysAgentIntf(), own);
    SetMemberSysAgentFactory({});
    EXPECT_NE(MemberSysAgentIntf(), own);
}

}  // namespace
}  // namespace qor::testing
