// The business object's member functions: the search and its criteria, the
// member list, the policy offer for the member, the member values of an
// order, the customer record of a booking, the purchase limit and booked
// amount on the server, and the consumption posts.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "BoxOfficeTestSupport.h"
#include "CoreMemberSys_ZKQ.h"
#include "QORError.h"
#include "RecordingDialogService.h"
#include "TicketOfficeShowDM.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::DialogKind;
using platform::DialogRecord;
using platform::TVirtualNode;
using platform::TVirtualStringTree;
using platform::Variant;
using testing::TextPacket;

using Members = std::vector<TMemberUserInfoRecord_ZKQ>;
using Texts = std::vector<std::string>;

// Builds a member record whose points, pay password, group code and address all carry the id, so a
// test can tell which member any copied value came from: id "1003" gives points "P1003", pay
// password "hash1003" and group "G1003". The balance is always "100" and the card status "2"
// unless a test overwrites them.
TMemberUserInfoRecord_ZKQ Member(const std::string& id, const std::string& card, const std::string& name,
                                 bool valid = true, const std::string& classId = "1",
                                 const std::string& className = "金卡会员") {
    TMemberUserInfoRecord_ZKQ m;
    m.memberID = id;
    m.memberNum = card;
    m.memberName = name;
    m.memberValid = valid;
    m.memberType = classId;
    m.memberTypeName = className;
    m.memberBalance = "100";
    m.points = "P" + id;
    m.payPassword = "hash" + id;
    m.groupCode = "G" + id;
    m.address = "地址" + id;
    m.cardStatus = "2";
    return m;
}

// What the agents of a test were asked, and what they answer.
struct AgentScript {
    // Returned by every GetUserInfo call, in this order; the first entry is the member a search
    // copies.
    Members members;
    // When set, GetUserInfo throws after it has recorded the call, so a failing search still shows
    // up in criteria and log.
    bool fail = false;
    // Each search appends its criteria, so back() is the latest search and size() counts the
    // searches that reached the agent.
    std::vector<TQueryUserInfoConditionRecord_ZKQ> criteria;
    Texts log;  // operation, mode or flags, and the member context's user at the call
    // Returned as is by ComsumeInfoPost and ComsumeInfoPost_ByServer, so a test can make a post
    // report failure.
    bool postResult = true;
    // Returned verbatim by ComsumeInfoPost_ByKVR, including an empty text.
    std::string reply = "OK";
};

// Holds a reference to the fixture's script rather than a copy, so a test can change members, fail
// or replies after the factory is installed and every agent made later sees the change; the script
// must outlive each agent.
class FakeAgent final : public IMemberSysAgent_ZKQ {
public:
    explicit FakeAgent(AgentScript& script) : s_(script) {}

    // Records the criteria and a log line of the form "GetUserInfo <mode> <user>" before anything
    // can fail, then returns fresh copies of the scripted members in script order.
    std::unique_ptr<TMemberUserInfoList_ZKQ> GetUserInfo(const TQueryUserInfoConditionRecord_ZKQ& criteria,
                                                         const std::string& mode) override {
        s_.criteria.push_back(criteria);
        s_.log.push_back("GetUserInfo " + mode + " " + User());
        if (s_.fail) throw std::runtime_error("member service down");
        auto list = std::make_unique<TMemberUserInfoList_ZKQ>();
        for (const auto& m : s_.members) list->Add(std::make_unique<TMemberUserInfoRecord_ZKQ>(m));
        return list;
    }
    std::shared_ptr<IXMLDataType> GetSurplus(const std::string&) override { return nullptr; }
    std::shared_ptr<IXMLDataType> getSurplusByImage(const std::string&) override { return nullptr; }
    std::shared_ptr<IXMLDataType> getMemberInfo(const std::string&) override { return nullptr; }
    // Logs the order code, both flags and the user that the shared context holds at the moment of
    // the call, which is how the posts test tells whose context each post ran under.
    bool ComsumeInfoPost(TMemberInfoRecord_MXLW& consume, bool DoPost, bool DoPrint) override {
        s_.log.push_back("ComsumeInfoPost " + consume.MC_OrderCode + Flags(DoPost, DoPrint) + User());
        return s_.postResult;
    }
    bool ComsumeInfoPost_ByServer_OrderHandle(const std::string&, const std::string&, bool, bool) override {
        s_.log.push_back("ByServer_OrderHandle");
        return false;
    }
    // Logs the number of rows in the order packet rather than their contents, then the consume
    // text, flags and current user.
    bool ComsumeInfoPost_ByServer(const DataPacket& orderData, const std::string& consumeText, bool DoPost,
                                  bool DoPrint) override {
        s_.log.push_back("ByServer " + std::to_string(orderData.rows.size()) + " " + consumeText +
                         Flags(DoPost, DoPrint) + User());
        return s_.postResult;
    }
    // Logs how many key-value lines were passed and the method name; the lines themselves are not
    // checked.
    std::string ComsumeInfoPost_ByKVR(std::vector<std::string>& lines, const std::string& methodName, bool DoPost,
                                      bool DoPrint) override {
        s_.log.push_back("ByKVR " + std::to_string(lines.size()) + " " + methodName + Flags(DoPost, DoPrint) +
                         User());
        return s_.reply;
    }
    std::string Hello(const std::string&) override { return "Hello"; }
    bool CheckConsumeMoney(const std::string&, const std::string&, const std::string&, const std::string&) override {
        return false;
    }
    DataPacket getMemberBalanceReport(const std::string&, const std::string&, const std::string&,
                                      const std::string&) override {
        return {};
    }

private:
    // Writes the two flags as 1 or 0 with a space before and after, so a log entry reads "...
    // post=1 print=0 " followed directly by the user code.
    static std::string Flags(bool post, bool print) {
        return std::string(" post=") + (post ? "1" : "0") + " print=" + (print ? "1" : "0") + " ";
    }
    // Reads the login user from the process-wide context at call time, not from the business
    // object, so the log shows whether the object had copied its own context before calling.
    static std::string User() { return _QORContext().LoginUserCode(); }

    // Refers to the script owned by the fixture; the agent never owns it.
    AgentScript& s_;
};

// A business object with the sale-class module open, fake agents behind the
// member system and the dialogs recorded.
class MemberFixture : public ::testing::Test {
protected:
    // Sets the shared data module pointer and the agent factory before giving the object its
    // context and setting up the tree, so every search in a test goes through the fake agent and
    // fills a tree that already has its columns.
    MemberFixture() {
        TicketOfficeShowDM = &dm_;
        // The factory captures this, so each agent it makes is bound to this fixture's agent_
        // script.
        SetMemberSysAgentFactory([this] { return std::make_shared<FakeAgent>(agent_); });
        impl_.SetContext(testing::MakeContext("zhangw", "BO001", "G", "TC001"));
        impl_.InitVST_MemberInfo(tree_);
    }
    // Clears the factory and the shared data module pointer so that no later test reaches this
    // fixture's agent or its destroyed data module.
    ~MemberFixture() override {
        SetMemberSysAgentFactory({});
        TicketOfficeShowDM = nullptr;
    }

    // Every search uses node "01" and mode "Y"; the id of the first member found, or -1, is
    // written into memberId_.
    bool Search(const std::string& text, const std::string& field, const std::string& identType = "",
                const std::string& password = "") {
        return impl_.SearchMember("01", text, field, identType, "Y", tree_, memberId_, password);
    }
    // Walks the root rows in order through GetFirst and GetNext and collects one column's text per
    // row; a column the list does not have gives an empty text.
    Texts Column(int column) {
        Texts texts;
        for (TVirtualNode* n = tree_.GetFirst(); n; n = tree_.GetNext(n)) texts.push_back(tree_.GetText(n, column));
        return texts;
    }
    // Criteria sent by the latest search: criterion=value for the given ones.
    Texts SentCriteria() const {
        // With no search recorded, a single "no search" entry makes any comparison fail with a
        // readable value instead of reading past an empty vector.
        if (agent_.criteria.empty()) return {"no search"};
        const TQueryUserInfoConditionRecord_ZKQ& c = agent_.criteria.back();
        Texts sent;
        // A criterion that is given appears as name=value; one flagged not given that still holds
        // text appears as "name not given but holds value", so leftover values cannot hide behind
        // the null flag.
        auto add = [&sent](const char* name, const std::string& value, bool notGiven) {
            if (!notGiven) sent.push_back(std::string(name) + "=" + value);
            else if (!value.empty()) sent.push_back(std::string(name) + " not given but holds " + value);
        };
        add("memberID", c.memberID, c.memberIDNull);
        add("memberNum", c.memberNum, c.memberNumNull);
        add("memberName", c.memberName, c.memberNameNull);
        // The certificate criterion is compared by its code only.
        add("certificate", c.certificate.code, c.certificateNull);
        add("certificateNum", c.certificateNum, c.certificateNumNull);
        add("phoneNum", c.phoneNum, c.phoneNumNull);
        add("mobileNum", c.mobileNum, c.mobileNumNull);
        add("password", c.password, c.passwordNull);
        return sent;
    }

    // Declared before dialogScope_ because members are built in declaration order and the scope
    // needs the service to exist.
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService dialogScope_{dialogs_};
    TTicketOfficeShowDM dm_;
    // Must be declared before the searches run; the agent factory reaches it through the fixture
    // pointer.
    AgentScript agent_;
    TTicketOfficeShowImpl impl_;
    TVirtualStringTree tree_;
    // Starts at 0 so that the -1 a failed search writes is distinguishable from an untouched
    // value.
    int memberId_ = 0;
};

// --- the search ------------------------------------------------------------------

using OfficeMemberSearchTest = MemberFixture;

// The first member in list order is "1003", not the smallest id, so the copied id and card show
// that the search takes list order rather than sorting.
TEST_F(OfficeMemberSearchTest, ThreeMembersFillThreeRowsInListOrderAndTheFirstIsCopied) {
    agent_.members = {Member("1003", "80000003", "周强"), Member("1001", "80000001", "孙丽"),
                      Member("1002", "80000002", "王芳")};
    // Only the first member is a one-card member, so MemberIsOneCard staying true after picking
    // row 1 proves the flag was copied at search time.
    agent_.members[0].isOneCard = true;
    ASSERT_TRUE(Search("01065550100", "Telephone"));
    EXPECT_EQ(memberId_, 1003);
    EXPECT_EQ(Column(0), (Texts{"周强", "孙丽", "王芳"}));
    EXPECT_TRUE(impl_.IsMemberFound());
    EXPECT_EQ(impl_.MemberIndex(), 0);
    EXPECT_EQ(impl_.MemberInfoList().Count(), 3);
    // The agent was asked in the given mode with the business object's context.
    EXPECT_EQ(agent_.log, (Texts{"GetUserInfo Y zhangw"}));
    // The shared context now holds exactly the object's context text, so the search copied it
    // before calling the agent.
    EXPECT_EQ(_QORContext().AsString(), impl_.ContextText());

    // The clerk picks the second row: the copies stay those of the first member.
    impl_.SetMemberIndex(1);
    EXPECT_EQ(impl_.MemberCardNo(), "80000003");
    EXPECT_EQ(impl_.MemberPoints(), "P1003");
    EXPECT_EQ(impl_.MemberPayPassword(), "hash1003");
    EXPECT_TRUE(impl_.MemberIsOneCard());
    EXPECT_EQ(impl_.MemberGroupCode(), "G1003");
    // Values that follow the current member do follow it.
    std::string address;
    // The address is read from the current row: row 1 is member "1001", unlike the copied values
    // above, which still come from "1003".
    impl_.GetMemberAddress(address);
    EXPECT_EQ(address, "地址1001");
    EXPECT_TRUE(dialogs_->Empty());

    // The next search starts again at the first row.
    agent_.members = {Member("1002", "80000002", "王芳")};
    // The new search puts the row index back to 0 and replaces the copied card number with that of
    // its own first member.
    ASSERT_TRUE(Search("13800000002", "Mobile"));
    EXPECT_EQ(impl_.MemberIndex(), 0);
    EXPECT_EQ(Column(0), (Texts{"王芳"}));
    EXPECT_EQ(impl_.MemberCardNo(), "80000002");
}

TEST_F(OfficeMemberSearchTest, CriteriaAccumulateUntilTheDialogResetsThem) {
    // No members are scripted, so the search returns false, yet the identity type "01", the number
    // and the password are all sent and kept in the one criteria row.
    ASSERT_FALSE(Search("110101198001010011", "IdentTypeID", "01", "secret"));
    EXPECT_EQ(SentCriteria(), (Texts{"certificate=01", "certificateNum=110101198001010011", "password=secret"}));
    EXPECT_EQ(dm_.cdsSearchMemCondition.RecordCount(), 1);

    // A later search by mobile without a reset still sends the identity.
    Search("13800000001", "Mobile", "99", "");
    EXPECT_EQ(SentCriteria(),
              (Texts{"certificate=01", "certificateNum=110101198001010011", "mobileNum=13800000001"}));
    EXPECT_EQ(impl_.MemberPassword(), "");

    // The cart's search keeps the password of the latest SearchMember.
    Search("1001", "MemberID", "", "pin");
    // The batch search adds the card number under CarID and reuses the password "pin" from the
    // latest SearchMember, since it takes no password of its own.
    impl_.SearchMemberByBatch("01", "80000001", "CarID", "", "Y", tree_, memberId_);
    EXPECT_EQ(SentCriteria(), (Texts{"memberID=1001", "memberNum=80000001", "certificate=01",
                                     "certificateNum=110101198001010011", "mobileNum=13800000001", "password=pin"}));

    // Resetting keeps exactly one criteria row and nulls every field, so the following search by
    // name sends only the name.
    impl_.ResetSearchMemberCondition(true);
    EXPECT_EQ(dm_.cdsSearchMemCondition.RecordCount(), 1);
    for (int i = 0; i < dm_.cdsSearchMemCondition.FieldCount(); ++i)
        EXPECT_TRUE(dm_.cdsSearchMemCondition.Fields(i).IsNull()) << dm_.cdsSearchMemCondition.Fields(i).FieldName();
    Search("王芳", "MemberName");
    EXPECT_EQ(SentCriteria(), (Texts{"memberName=王芳"}));
}

TEST_F(OfficeMemberSearchTest, TheFieldsNotSentStayOutOfTheCriteria) {
    // A reset on a module that never searched makes the row.
    impl_.ResetSearchMemberCondition(false);
    ASSERT_EQ(dm_.cdsSearchMemCondition.RecordCount(), 1);
    // The fields NickName, IsMember and IsValid set no criterion, yet each of these searches still
    // calls the agent, which is why four criteria are recorded in all.
    for (const char* field : {"NickName", "IsMember", "IsValid"}) Search("x", field);
    Search("010", "Telephone");
    EXPECT_EQ(SentCriteria(), (Texts{"phoneNum=010"}));
    EXPECT_EQ(agent_.criteria.size(), 4u);
}

TEST_F(OfficeMemberSearchTest, AnEmptySearchTextIsPromptedAndNotSent) {
    agent_.members = {Member("1001", "80000001", "孙丽")};
    ASSERT_TRUE(Search("80000001", "CarID"));
    ASSERT_EQ(tree_.RootNodeCount(), 1);
    // Set to a sentinel so the test can see that an empty search text still writes -1.
    memberId_ = 77;

    // An empty text raises one prompt dialog with the message title, sends nothing (criteria stay
    // at one), marks no member as found, writes -1 and empties the tree left by the earlier
    // search.
    EXPECT_FALSE(Search("", "CarID"));
    EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Prompt, "请输入查询内容！", "操作提示"}}));
    EXPECT_EQ(agent_.criteria.size(), 1u);
    EXPECT_FALSE(impl_.IsMemberFound());
    EXPECT_EQ(memberId_, -1);
    EXPECT_EQ(tree_.RootNodeCount(), 0);
}

TEST_F(OfficeMemberSearchTest, AFailureOfTheMemberSystemIsPromptedAndFindsNobody) {
    const DialogRecord failed{DialogKind::Prompt, "无法查询会员，请与管理员联系！", "操作提示"};
    // Each case breaks the search in a different way; every one must end with the same single
    // prompt and leave nothing from the earlier search behind.
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"the agent fails", [this] { agent_.fail = true; }},
        {"a first member id that is not a whole number",
         [this] { agent_.members = {Member("10a1", "80000001", "孙丽"), Member("1002", "80000002", "王芳")}; }},
        {"no agent can be made",
         [] { SetMemberSysAgentFactory([]() -> std::shared_ptr<IMemberSysAgent_ZKQ> { throw std::runtime_error("x"); }); }},
        {"the context cannot be read", [this] { impl_.SetContext("no context\r\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the factory, the context and a fresh script on every pass, because the previous
        // case may have broken any one of them.
        SetMemberSysAgentFactory([this] { return std::make_shared<FakeAgent>(agent_); });
        impl_.SetContext(testing::MakeContext("zhangw", "BO001", "G", "TC001"));
        agent_ = AgentScript{};
        agent_.members = {Member("1001", "80000001", "孙丽")};
        // A successful search first, so the case shows that a failing search clears the found
        // state, memberId_ and tree rows of the earlier one.
        ASSERT_TRUE(Search("1", "CarID"));
        dialogs_->Clear();

        c.arrange();
        EXPECT_FALSE(Search("2", "CarID"));
        EXPECT_EQ(dialogs_->Records(), std::vector<DialogRecord>{failed});
        EXPECT_FALSE(impl_.IsMemberFound());
        EXPECT_EQ(memberId_, -1);
        EXPECT_EQ(tree_.RootNodeCount(), 0);
        // Members of the earlier search are gone with it.
        EXPECT_EQ(impl_.MemberInfoList().Find("1001"), -1);
    }
}

TEST_F(OfficeMemberSearchTest, NobodyFoundIsNoFailure) {
    // An empty member list makes the search return false without any dialog, after exactly one
    // agent call.
    EXPECT_FALSE(Search("13999999999", "Mobile"));
    EXPECT_TRUE(dialogs_->Empty());
    EXPECT_FALSE(impl_.IsMemberFound());
    EXPECT_EQ(memberId_, -1);
    EXPECT_EQ(tree_.RootNodeCount(), 0);
    EXPECT_EQ(agent_.log.size(), 1u);
}

// --- the member list --------------------------------------------------------------

TEST_F(OfficeMemberSearchTest, TheListHasThirteenColumnsUnderAVisibleHeader) {
    // Captions and widths of all thirteen columns, in their left-to-right order.
    const std::vector<std::pair<std::string, int>> expected = {
        {"姓名", 100}, {"证件类型", 100}, {"证件号码", 200}, {"卡状态", 80},    {"电话", 130},
        {"手机", 130}, {"地址", 250},     {"是否会员", 100}, {"会员类型", 100}, {"会员卡类型", 100},
        {"积分", 100}, {"卡中金额(元)", 150}, {"是否一卡通会员", 150},
    };
    TVirtualStringTree tree;
    // A stale column is set first, so the count check proves that set-up replaces the header
    // columns rather than appending to them.
    tree.SetHeaderColumns({{"旧", 10}});
    impl_.InitVST_MemberInfo(tree);
    ASSERT_EQ(tree.HeaderColumns().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(tree.HeaderColumns()[i].Text, expected[i].first) << i;
        EXPECT_EQ(tree.HeaderColumns()[i].Width, expected[i].second) << i;
    }
    EXPECT_TRUE(tree.HeaderVisible());
    // Each row's data block is sized for TMemberInfoNodeData, which the column texts and
    // GetNodeData read back.
    EXPECT_EQ(tree.NodeDataSize(), sizeof(TMemberInfoNodeData));
}

TEST_F(OfficeMemberSearchTest, EveryColumnShowsItsFieldOfTheMember) {
    TMemberUserInfoRecord_ZKQ m = Member("1001", "80000001", "孙丽", true, "1", "金卡会员");
    m.certificate = {"01", "身份证", 0};
    m.certificateNum = "110101198001010011";
    m.phoneNum = "01065550100";
    m.mobileNum = "13800000001";
    m.cardTypeName = "储值卡";
    m.points = "1200";
    m.memberBalance = "2000";
    m.isOneCard = false;
    // "Y" is read into the node data's IsFeesMember flag as true; no column shows it.
    m.isFeesMember = "Y";
    agent_.members = {m};
    ASSERT_TRUE(Search("80000001", "CarID"));
    Texts row;
    // Column 3 shows the card status "2" as text, column 7 the validity, and column 12 the
    // one-card flag, rather than the raw fields.
    for (int column = 0; column < 13; ++column) row.push_back(Column(column)[0]);
    EXPECT_EQ(row, (Texts{"孙丽", "身份证", "110101198001010011", "签发", "01065550100", "13800000001", "地址1001",
                          "有效", "金卡会员", "储值卡", "1200", "2000", "否"}));
    EXPECT_EQ(Column(13), Texts{""});
    EXPECT_EQ(Column(-1), Texts{""});

    // The row's data keeps the raw member values; the balance text "2000" is stored as the number
    // 2000.
    const TMemberInfoNodeData* d = TVirtualStringTree::GetNodeData<TMemberInfoNodeData>(tree_.GetFirst());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->MemberID, "1001");
    EXPECT_EQ(d->CardNo, "80000001");
    EXPECT_EQ(d->MemberClassID, "1");
    EXPECT_TRUE(d->IsFeesMember);
    EXPECT_EQ(d->PayPassword, "hash1001");
    EXPECT_EQ(d->Balance, 2000);
}

// Case table: card statuses "", "1", "2" and "3" each have a text, while "4", "02" and a status
// already in words show empty. Balances that cannot be read ("abc", "", or "1e400", which
// overflows a double) show "0", and a long balance is shown with 15 significant digits, e.g.
// "123456789.123456789" becomes "123456789.123457".
TEST_F(OfficeMemberSearchTest, CardStatusValidityOneCardAndBalanceTexts) {
    struct Case {
        std::string status, balance;
        bool valid, oneCard;
        std::string statusText, balanceText, validText, oneCardText;
    } cases[] = {
        {"", "350.5", true, true, "未签发", "350.5", "有效", "是"},
        {"1", "0", false, false, "生成", "0", "无效", "否"},
        {"2", "-12.25", true, false, "签发", "-12.25", "有效", "否"},
        {"3", "abc", true, false, "挂失", "0", "有效", "否"},
        {"4", "", true, false, "", "0", "有效", "否"},
        {"02", "1e400", true, false, "", "0", "有效", "否"},
        {"挂失", "0.1", true, false, "", "0.1", "有效", "否"},
        {"2", "123456789.123456789", true, false, "签发", "123456789.123457", "有效", "否"},
    };
    for (const Case& c : cases) {
        // One member per case, all with id "1"; rows keep list order, so row i belongs to case i.
        agent_.members.push_back(Member("1", "", ""));
        agent_.members.back().cardStatus = c.status;
        agent_.members.back().memberBalance = c.balance;
        agent_.members.back().memberValid = c.valid;
        agent_.members.back().isOneCard = c.oneCard;
    }
    ASSERT_TRUE(Search("x", "CarID"));
    const Texts status = Column(3), valid = Column(7), balance = Column(11), oneCard = Column(12);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("status '" + cases[i].status + "', balance '" + cases[i].balance + "'");
        EXPECT_EQ(status[i], cases[i].statusText);
        EXPECT_EQ(balance[i], cases[i].balanceText);
        EXPECT_EQ(valid[i], cases[i].validText);
        EXPECT_EQ(oneCard[i], cases[i].oneCardText);
    }
    // A balance that cannot be written as a number shows a dash.
    TMemberInfoNodeData* d = TVirtualStringTree::GetNodeData<TMemberInfoNodeData>(tree_.GetFirst());
    // Writing NaN or infinity straight into the node data shows that the balance column prints "-"
    // for any value that is not finite.
    d->Balance = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(tree_.GetText(tree_.GetFirst(), 11), "-");
    d->Balance = std::numeric_limits<double>::infinity();
    EXPECT_EQ(tree_.GetText(tree_.GetFirst(), 11), "-");
}

TEST_F(OfficeMemberSearchTest, FillingATreeThatWasNotSetUpStillGivesRecords) {
    agent_.members = {Member("1001", "80000001", "孙丽"), Member("1002", "80000002", "王芳")};
    TVirtualStringTree bare;
    // A tree that never had its columns set up still gets one row per member with its node data.
    ASSERT_TRUE(impl_.SearchMember("01", "x", "CarID", "", "Y", bare, memberId_, ""));
    ASSERT_EQ(bare.RootNodeCount(), 2);
    EXPECT_EQ(TVirtualStringTree::GetNodeData<TMemberInfoNodeData>(bare.RootNode(1))->Name, "王芳");
    // Refilling replaces the rows.
    impl_.PopulateVST_MemberInfo(bare);
    EXPECT_EQ(bare.RootNodeCount(), 2);
}

// --- member values of the order ------------------------------------------------

TEST_F(OfficeMemberSearchTest, OrderValuesTakeTheMembersOnlyWithAMemberSearchThatFound) {
    std::string type, id, classId, card;
    // The flag tells whether the order is a member sale; each getter writes either the member's
    // value or its default into its output.
    auto values = [&](bool flag) {
        impl_.GetClientType(flag, type);
        impl_.GetMemberID(flag, 1001, id);
        impl_.GetMemberClassID(flag, "1", classId);
        impl_.GetMemberCardNo(flag, "80000001", card);
        return Texts{type, id, classId, card};
    };
    // Client type "3" and "-1" for id, class and card are what an order gets without a member.
    const Texts defaults{"3", "-1", "-1", "-1"};
    EXPECT_EQ(values(true), defaults);  // nothing found yet

    agent_.members = {Member("1001", "80000001", "孙丽", true, "1"), Member("1002", "80000002", "王芳", true, ""),
                      Member("1004", "80000004", "吴敏", false, "1")};
    ASSERT_TRUE(Search("x", "CarID"));
    // Even with members found, flag false yields the defaults; flag true with a valid member in a
    // class yields client type "1" and the arguments passed.
    EXPECT_EQ(values(false), defaults);
    EXPECT_EQ(values(true), (Texts{"1", "1001", "1", "80000001"}));
    // A found member without a member class, or an invalid one, buys as an ordinary buyer.
    impl_.SetMemberIndex(1);
    EXPECT_EQ(values(true)[0], "3");
    impl_.SetMemberIndex(2);
    EXPECT_EQ(values(true)[0], "3");
    // Arguments that give nothing keep the defaults.
    impl_.GetMemberID(true, 0, id);
    impl_.GetMemberClassID(true, "", classId);
    impl_.GetMemberCardNo(true, "", card);
    EXPECT_EQ((Texts{id, classId, card}), (Texts{"-1", "-1", "-1"}));
    // A row index the list does not have names no member.
    impl_.SetMemberIndex(3);
    impl_.GetClientType(true, type);
    EXPECT_EQ(type, "3");
    std::string address = "old";
    impl_.GetMemberAddress(address);
    EXPECT_EQ(address, "");
}

// --- consumption posts -------------------------------------------------------------

TEST_F(OfficeMemberSearchTest, PostsGoToTheirSlotAndOnlyTheFirstCopiesTheContext) {
    // The member system's context holds another operator until a copy is made.
    _QORContext().SetAsString(testing::MakeContext("liuy", "BO002", "G", "TC001"));
    TMemberInfoRecord_MXLW consume;
    consume.MC_OrderCode = "O0000001";
    // The plain post is logged with post on, print off and the object's own operator, although the
    // shared context held another operator just before.
    EXPECT_TRUE(impl_.SaveMemberSaleInfo(consume, false));

    // The context is set to another operator again, and the server post logs that operator, so
    // this post ran without copying the object's context.
    _QORContext().SetAsString(testing::MakeContext("liuy", "BO002", "G", "TC001"));
    // A one-row order packet, logged as row count 1.
    const DataPacket order = TextPacket({"ORDERCODE"}, {{"O0000002"}});
    agent_.postResult = false;
    // The server post returns the agent's false as is; its log entry shows both post and print on.
    EXPECT_FALSE(impl_.SaveMemberSaleInfo_ByServer(order, "MC_OrderCode=O0000002", true));

    std::vector<std::string> lines = {"a=1", "b=2", "c=3"};
    agent_.reply = "{\"result\":\"ok\"}";
    // The key-value post passes both flags through in the order given and returns the agent's
    // reply verbatim, even when that reply is empty.
    EXPECT_EQ(impl_.SaveMemberSaleInfo_ByKVR(lines, "ConsumeInfoPost", false, true), "{\"result\":\"ok\"}");
    agent_.reply = "";
    EXPECT_EQ(impl_.SaveMemberSaleInfo_ByKVR(lines, "ConsumeInfoPost", true, false), "");

    EXPECT_EQ(agent_.log, (Texts{"ComsumeInfoPost O0000001 post=1 print=0 zhangw",
                                 "ByServer 1 MC_OrderCode=O0000002 post=1 print=1 liuy",
                                 "ByKVR 3 ConsumeInfoPost post=0 print=1 liuy",
                                 "ByKVR 3 ConsumeInfoPost post=1 print=0 liuy"}));
}

// --- the customer record of a booking ---------------------------------------------

class MemberClientInfoTest : public MemberFixture {
protected:
    // Seven string fields and one posted row whose name field holds a marker, so a test can check
    // the row stayed untouched.
    MemberClientInfoTest() {
        for (const char* f : {"CName", "CAddress", "Tel", "CellPhone", "IDentTypeID", "IDentCode", "Comment"})
            client_.AddField(f, platform::FieldType::String, 64);
        client_.CreateDataSet();
        client_.Append();
        client_.FieldByName("CName").SetAsString("旧");
        client_.Post();
    }
    // Reads every field of the current row as text in field order: name, address, telephone,
    // mobile, identity type, identity number, comment.
    Texts Row() const {
        Texts row;
        for (int i = 0; i < client_.FieldCount(); ++i) row.push_back(client_.Fields(i).AsString());
        return row;
    }

    // Records each query sent to the server and returns the answers the test scripts for it.
    testing::ScopedRecordingServer server_;
    TQORClientDataSet client_{"cdsClient"};
};

TEST_F(MemberClientInfoTest, TheCurrentMemberBecomesTheCustomer) {
    TMemberUserInfoRecord_ZKQ first = Member("1001", "80000001", "孙丽");
    TMemberUserInfoRecord_ZKQ second = Member("1002", "80000002", "王芳");
    second.certificate = {"02", "护照", 0};
    second.certificateNum = "E1";
    second.phoneNum = "010";
    second.mobileNum = "138";
    agent_.members = {first, second};
    ASSERT_TRUE(Search("x", "CarID"));
    impl_.SetMemberIndex(1);
    // The identity type answer has two rows; only the first row's "2" is written to the record.
    server_->Answer("QOR_MEMBER_IDENTTYPE", TextPacket({"IDENTTYPEID"}, {{"2"}, {"9"}}));

    // With an empty address argument the member's own address is written; the comment argument
    // goes straight into Comment.
    impl_.PostClientInfoByMemberInfo(client_, "", "请送到前台");
    EXPECT_EQ(Row(), (Texts{"王芳", "地址1002", "010", "138", "2", "E1", "请送到前台"}));
    const auto calls = server_->QueriesOn("QOR_MEMBER_IDENTTYPE");
    ASSERT_EQ(calls.size(), 1u);
    // The query carries the object's context text first, then SQL filtering on the certificate
    // type, with the current member's certificate code "02" as its only parameter.
    EXPECT_EQ(calls[0].args[0], impl_.ContextText());
    EXPECT_NE(calls[0].args[1].find("CERTIFICATETYPE = ?"), std::string::npos);
    EXPECT_EQ(calls[0].params, std::vector<Variant>{"02"});

    // The dialog's address goes before the member's; no type row leaves the type empty.
    server_->Answer("QOR_MEMBER_IDENTTYPE", TextPacket({"IDENTTYPEID"}, {}));
    impl_.PostClientInfoByMemberInfo(client_, "上海市南京路 1 号", "");
    EXPECT_EQ(Row(), (Texts{"王芳", "上海市南京路 1 号", "010", "138", "", "E1", ""}));
}

TEST_F(MemberClientInfoTest, WithoutACurrentMemberNothingIsAskedOrWritten) {
    agent_.members = {Member("1001", "80000001", "孙丽")};
    ASSERT_TRUE(Search("x", "CarID"));
    // Index 5 names no member, so neither the identity type query nor the write happens and
    // GetIDentTypeID clears its output to empty.
    impl_.SetMemberIndex(5);
    impl_.PostClientInfoByMemberInfo(client_, "地址", "备注");
    std::string type = "old";
    impl_.GetIDentTypeID(type);
    EXPECT_EQ(type, "");
    EXPECT_EQ(Row()[0], "旧");
    EXPECT_TRUE(server_->QueriesOn("QOR_MEMBER_IDENTTYPE").empty());
}

TEST_F(MemberClientInfoTest, APipeFailureReachesTheDialogAndLeavesTheRow) {
    agent_.members = {Member("1001", "80000001", "孙丽")};
    ASSERT_TRUE(Search("x", "CarID"));
    // Makes the server's GetData call fail, so the identity type lookup raises.
    server_->Fail("GetData");
    // The server error propagates out of the call, and the client row keeps its marker and is not
    // left modified.
    EXPECT_THROW(impl_.PostClientInfoByMemberInfo(client_, "", ""), platform::ServerError);
    EXPECT_EQ(Row()[0], "旧");
    EXPECT_FALSE(client_.Modified());
}

TEST_F(MemberClientInfoTest, ANonNumericBookedSumCountsNothing) {
    // An unreadable total, an empty total and an answer with no row each give a booked amount of
    // 0.0.
    for (const auto& answer : {TextPacket({"TotalMoney"}, {{"abc"}}), TextPacket({"TotalMoney"}, {{""}}),
                               TextPacket({"TotalMoney"}, {})}) {
        server_->Answer("RECEIVABLES", answer);
        EXPECT_EQ(impl_.GetMemberBalance_Booking("01", "TC001", "1001"), 0.0);
    }
    server_->Answer("RECEIVABLES", TextPacket({"TotalMoney"}, {{"380.5"}}));
    EXPECT_EQ(impl_.GetMemberBalance_Booking("01", "TC001", "1001"), 380.5);
    const auto calls = server_->QueriesOn("RECEIVABLES");
    // The booked-amount query takes node, member id, then the centre code twice.
    EXPECT_EQ(calls.back().params, (std::vector<Variant>{"01", "1001", "TC001", "TC001"}));
    server_->Fail("GetData");
    // A server failure is raised to the caller rather than counted as zero.
    EXPECT_THROW(impl_.GetMemberBalance_Booking("01", "TC001", "1001"), platform::ServerError);
}

// --- the policy offered to the member, over the demo's sale classes -------------

class MemberSaleClassTest : public MemberFixture {
protected:
    // Loads the sale classes of one performance from the demo server into the data module and
    // applies one seat, so a member policy is among the eligible classes before any member is
    // chosen.
    MemberSaleClassTest() {
        impl_.SetContext(demo_.ContextOf("zhangw"));
        TQORClientDataSet loaded("loaded"), unused("unused");
        impl_.GetSaleClassAndPrivileges("P0000001", loaded, unused);
        dm_.SetSaleClassData(loaded.Data());
        // One seat of level A: the everyday, pick-up and member classes are eligible.
        EXPECT_TRUE(impl_.SaleClassApply("A=1", dm_.cdsSaleClass, dm_.cdsSaleClassLevel(),
                                         dm_.cdsSaleClassPrivileges()));
        // A valid member of class "1", an invalid member of the same class, and a valid member of
        // class "3".
        agent_.members = {Member("1001", "80000001", "孙丽", true, "1", "金卡会员"),
                          Member("1004", "80000004", "吴敏", false, "1", "金卡会员"),
                          Member("1003", "80000003", "周强", true, "3", "普通会员")};
    }
    // Lists the sale class codes currently offered in the data module, in row order.
    Texts Offered() {
        Texts codes;
        for (dm_.cdsSaleClass.First(); !dm_.cdsSaleClass.Eof(); dm_.cdsSaleClass.Next())
            codes.push_back(dm_.cdsSaleClass.FieldByName("SALECLASSCODE").AsString());
        return codes;
    }
    // Clears the code and sets the message to "old" first, so each check sees only what
    // SetMemberSaleClass wrote.
    void Choose(const std::string& id, const std::string& classId) {
        code_.clear();
        message_ = "old";
        impl_.SetMemberSaleClass(id, classId, 0, code_, message_);
    }

    testing::DemoServer demo_;
    std::string code_, message_;
};

TEST_F(MemberSaleClassTest, AValidMemberIsOfferedTheClassPoliciesAnInvalidOneOnlyTheGeneral) {
    // In the module's order, by caption: " 售票 | 会员九折", " 售票 | 普通票", " 提票 | 网络订单提票".
    ASSERT_EQ(impl_.SaleClassApplyList(), (Texts{"SC08=3", "SC01=0", "SC06=0"}));
    ASSERT_TRUE(Search("01065550100", "Telephone"));

    // A valid member of class "1" gets its class's member policy "SC08" chosen, and the member
    // policy stays offered with the general ones.
    Choose("1001", "1");
    EXPECT_EQ(message_, "有效的金卡会员!");
    EXPECT_EQ(code_, "SC08");
    EXPECT_EQ(Offered(), (Texts{"SC08", "SC01", "SC06"}));

    // Choosing the invalid member gives the invalid-member message, falls back to the ordinary
    // ticket, drops the member policy, and moves the current row and the copied card number to
    // that member.
    Choose("1004", "1");
    EXPECT_EQ(message_, "无效的金卡会员!");
    EXPECT_EQ(code_, "SC01");  // the ordinary ticket
    EXPECT_EQ(Offered(), (Texts{"SC01", "SC06"}));
    EXPECT_EQ(impl_.MemberIndex(), 1);
    EXPECT_EQ(impl_.MemberCardNo(), "80000004");

    // A valid member of a class without member policies gets the general ones.
    Choose("1003", "3");
    EXPECT_EQ(message_, "有效的普通会员!");
    EXPECT_EQ(Offered(), (Texts{"SC01", "SC06"}));
    EXPECT_EQ(impl_.MemberCardNo(), "80000003");

    // Member id 0 keeps the current member.
    Choose("0", "1");
    EXPECT_EQ(message_, "有效的普通会员!");
    EXPECT_EQ(impl_.MemberIndex(), 2);
    EXPECT_TRUE(dialogs_->Empty());
}

TEST_F(MemberSaleClassTest, AMemberNotAmongThoseFoundIsNoCurrentMember) {
    ASSERT_TRUE(Search("01065550100", "Telephone"));
    // An id the search did not find leaves no current member: index -1, the not-found message and
    // the general classes with the ordinary ticket chosen.
    Choose("9999", "1");
    EXPECT_EQ(message_, "无该会员或者用户");
    EXPECT_EQ(code_, "SC01");
    EXPECT_EQ(Offered(), (Texts{"SC01", "SC06"}));
    EXPECT_EQ(impl_.MemberIndex(), -1);
    // Nothing reads a member through the lost index.
    std::string type, address = "old";
    // With index -1 the getters fall back to client type "3" and an empty address instead of
    // reading a row.
    impl_.GetClientType(true, type);
    impl_.GetMemberAddress(address);
    EXPECT_EQ(type, "3");
    EXPECT_EQ(address, "");
    // Id 0 keeps the missing current member and its message, while the copied card number still
    // belongs to the first member found.
    Choose("0", "1");
    EXPECT_EQ(message_, "无该会员或者用户");
    EXPECT_EQ(impl_.MemberCardNo(), "80000001");
    // Selecting a row or naming a member found gives one again.
    Choose("1001", "1");
    EXPECT_EQ(impl_.MemberIndex(), 0);
    EXPECT_EQ(code_, "SC08");
}

TEST_F(MemberSaleClassTest, WithoutAFoundMemberTheGeneralPoliciesAndNoMessage) {
    // Without a search that found anyone, the message stays empty and only the general classes are
    // offered.
    Choose("1001", "1");
    EXPECT_EQ(message_, "");
    EXPECT_EQ(code_, "SC01");
    EXPECT_EQ(Offered(), (Texts{"SC01", "SC06"}));
    // Not even a bad id is read then.
    EXPECT_NO_THROW(Choose("abc", "1"));

    // The dialog's call before each search; then a search that finds nobody.
    agent_.members.clear();
    EXPECT_FALSE(Search("x", "CarID"));
    // After a search that found nobody, choosing id 0 also writes an empty message.
    Choose("0", "0");
    EXPECT_EQ(message_, "");
}

TEST_F(MemberSaleClassTest, AMemberIdThatIsNotANumberRaises) {
    ASSERT_TRUE(Search("01065550100", "Telephone"));
    // Once a member is found, an id that is not a number, even an empty one, raises ConvertError
    // and leaves the current row at 0.
    EXPECT_THROW(Choose("abc", "1"), ConvertError);
    EXPECT_THROW(Choose("", "1"), ConvertError);
    EXPECT_EQ(impl_.MemberIndex(), 0);
}

// --- purchase limit and booked amount on the demo server ---------------------------

class MemberOrdersDemoTest : public ::testing::Test {
protected:
    MemberOrdersDemoTest() {
        context_ = demo_.ContextOf("zhangw");
        // The demo server's context for the operator, used by every query of these tests.
        impl_.SetContext(context_);
    }
    // An order of the member with the given creator, status and origin.
    void Order(const std::string& code, const std::string& product, const std::string& createGroup,
               const std::string& status, int seats, const std::string& memberId = "1001",
               const std::string& memberClass = "1", const std::string& saleClass = "SC08",
               const std::string& from = "1", double receivables = 0) {
        // Inserts one order row on node "01", section "H1"; the assertion requires exactly one row
        // inserted. The member id is passed through stoi, so it must be numeric.
        ASSERT_EQ(demo_.Exec(
                      "INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS, "
                      "SEATCOUNT, RECEIVABLES, CREATEGROUP, SALECLASSCODE, MEMBERID, MEMBERCLASSID, ORDERFROM) "
                      "VALUES ('01', ?, ?, 'H1', ?, ?, ?, ?, ?, ?, ?, ?)",
                      {code, product, status, seats, receivables, createGroup, saleClass, std::stoi(memberId),
                       memberClass, from}),
                  1)
            << code;
    }
    // Starts both outputs at -1 so an output the call never writes shows up; the sale class is
    // always "SC08".
    std::pair<int, int> SaleNum(const std::string& centre, const std::string& product = "P0000001",
                                const std::string& memberClass = "1", const std::string& memberId = "1001") {
        int bought = -1, limit = -1;
        impl_.GetMemberSaleNum("01", centre, product, "SC08", memberId, memberClass, bought, limit);
        return {bought, limit};
    }

    testing::DemoServer demo_;
    std::string context_;
    TTicketOfficeShowImpl impl_;
};

TEST_F(MemberOrdersDemoTest, TheLimitOfTheMemberClassAndNoLimitRowGivesZero) {
    // Class "1" has a limit of 4 and class "2" a limit of 2; class "3" and the second performance
    // have no limit row and give 0.
    EXPECT_EQ(SaleNum("TC001", "P0000001", "1"), std::make_pair(0, 4));
    EXPECT_EQ(SaleNum("TC001", "P0000001", "2"), std::make_pair(0, 2));
    EXPECT_EQ(SaleNum("TC001", "P0000001", "3"), std::make_pair(0, 0));
    EXPECT_EQ(SaleNum("TC001", "P0000002", "1"), std::make_pair(0, 0));
}

TEST_F(MemberOrdersDemoTest, BoughtCountsTheLiveOrdersOfTheMemberThroughTheTicketCentre) {
    Order("M0000001", "P0000001", "BO001", "A", 1);
    Order("M0000002", "P0000001", "BO002", "B", 2);
    Order("M0000003", "P0000001", "TC001", "O", 1);  // the ticket centre itself
    Order("M0000004", "P0000001", "BO001", "N", 1);
    Order("M0000005", "P0000001", "BO001", "R", 1);
    Order("M0000006", "P0000001", "BO001", "C", 5);  // cancelled: never counted
    Order("M0000007", "P0000001", "BO001", "P", 5);  // a status not counted
    Order("M0000008", "P0000001", "BO001", "A", 5, "1002");          // another member
    Order("M0000009", "P0000001", "BO001", "A", 5, "1001", "2");     // another class
    Order("M0000010", "P0000001", "BO001", "A", 5, "1001", "1", "SC01");  // another policy
    Order("M0000011", "P0000002", "BO001", "A", 5);                   // another performance
    Order("M0000012", "P0000001", "DF001", "A", 5);                   // the theatre's own group
    // For the ticket centre, the counted statuses A, B, O, N and R of the matching member, class,
    // policy and performance add up to 1 + 2 + 1 + 1 + 1 = 6 seats; every other order differs in
    // exactly one of these and is left out.
    EXPECT_EQ(SaleNum("TC001"), std::make_pair(6, 4));
    // For the theatre its own group's order counts, and the ticket centre's, which the theatre owns.
    EXPECT_EQ(SaleNum("DF001").first, 6);
}

TEST_F(MemberOrdersDemoTest, PartnerOrdersCountOnlyForPerformancesOfTheTicketCentre) {
    // La Traviata is placed and created by the theatre, the concert tour by the ticket centre.
    // The demo's own orders of the member for the tour count as they stand.
    const int demo = SaleNum("TC001", "P0000009").first;
    // Partner orders for the theatre's performance count for the theatre (3) but not for the
    // ticket centre (0), while for the tour they count for the ticket centre; the cancelled one
    // adds nothing.
    Order("R0000001", "P0000001", "RVJAX", "A", 3);
    Order("R0000002", "P0000009", "RVJAX", "A", 2);
    Order("R0000003", "P0000009", "RVJAX", "C", 4);
    EXPECT_EQ(SaleNum("TC001", "P0000001").first, 0);
    EXPECT_EQ(SaleNum("DF001", "P0000001").first, 3);
    EXPECT_EQ(SaleNum("TC001", "P0000009").first, demo + 2);
    // Sale points count through the ticket centre and partners through their place, together.
    Order("M0000001", "P0000009", "BO001", "A", 1);
    EXPECT_EQ(SaleNum("TC001", "P0000009"), std::make_pair(demo + 3, 0));
}

TEST_F(MemberOrdersDemoTest, BookedAmountCountsOnlyUnpaidCallCentreBookings) {
    // With no orders the booked amount is 0.
    EXPECT_EQ(impl_.GetMemberBalance_Booking("01", "TC001", "1001"), 0.0);
    Order("B0000001", "P0000001", "BO001", "B", 2, "1001", "1", "SC08", "2", 380);
    Order("B0000002", "P0000002", "BO002", "B", 1, "1001", "1", "SC01", "2", 120.5);
    Order("B0000003", "P0000001", "BO001", "B", 1, "1001", "1", "SC08", "1", 1000);  // box-office booking
    Order("B0000004", "P0000001", "BO001", "A", 1, "1001", "1", "SC08", "2", 2000);  // paid
    Order("B0000005", "P0000001", "BO001", "B", 1, "1002", "1", "SC08", "2", 4000);  // another member
    Order("B0000006", "P0000001", "XX001", "B", 1, "1001", "1", "SC08", "2", 8000);  // no such group
    // Only unpaid bookings (status B) taken from origin "2", for this member and a known group,
    // count: 380 + 120.5 = 500.5, regardless of performance or policy.
    EXPECT_DOUBLE_EQ(impl_.GetMemberBalance_Booking("01", "TC001", "1001"), 500.5);
    // The theatre and node "02" see none of these bookings.
    EXPECT_EQ(impl_.GetMemberBalance_Booking("01", "DF001", "1001"), 0.0);
    EXPECT_EQ(impl_.GetMemberBalance_Booking("02", "TC001", "1001"), 0.0);
}

// --- the real member system over the demo server (mode "Y") ------------------------

TEST(OfficeMemberSearchDemoTest, TheTicketCentresMembersByTelephone) {
    testing::DemoServer demo;
    auto dialogs = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scope(dialogs);
    // Clears the agent factory so that no fake agent made for other tests answers this search.
    SetMemberSysAgentFactory({});
    TTicketOfficeShowDM dm;
    // The shared pointer is set only around the search and cleared before any assertion, so an
    // early-returning assertion cannot leave it pointing at the local data module.
    TicketOfficeShowDM = &dm;
    TTicketOfficeShowImpl impl;
    impl.SetContext(demo.ContextOf("zhangw"));
    TVirtualStringTree tree;
    impl.InitVST_MemberInfo(tree);
    int memberId = 0;

    const bool found = impl.SearchMember("01", "01065550100", "Telephone", "", "Y", tree, memberId, "");
    TicketOfficeShowDM = nullptr;
    // On failure, the text of the last dialog shown is printed next to the assertion.
    ASSERT_TRUE(found) << (dialogs->Empty() ? "" : dialogs->Last().text);
    EXPECT_EQ(memberId, 1001);
    Texts names, cards, balances, valid;
    for (TVirtualNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) {
        names.push_back(tree.GetText(n, 0));
        balances.push_back(tree.GetText(n, 11));
        // The card number is read from the node data because no column shows it.
        cards.push_back(TVirtualStringTree::GetNodeData<TMemberInfoNodeData>(n)->CardNo);
    }
    EXPECT_EQ(names, (Texts{"孙丽", "王芳", "周强"}));
    EXPECT_EQ(cards, (Texts{"80000001", "80000002", "80000003"}));
    // Balances are shown as their shortest number text, e.g. "350.5" and "0".
    EXPECT_EQ(balances, (Texts{"5000", "350.5", "0"}));
    EXPECT_EQ(impl.MemberCardNo(), "80000001");
    EXPECT_EQ(impl.MemberPoints(), "1200");
    // The first member's values are copied: card, points and a group code equal to the ticket
    // centre's code.
    EXPECT_EQ(impl.MemberGroupCode(), "TC001");
    EXPECT_FALSE(impl.MemberIsOneCard());
    EXPECT_TRUE(dialogs->Empty());
}

}  // namespace
}  // namespace qor
