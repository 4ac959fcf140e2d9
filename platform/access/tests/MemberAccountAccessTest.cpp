// The member back end's access class: each call reaches the process's
// connection with its arguments in order, and the embedded server answers it.

#include <gtest/gtest.h>

#include "AppServer.h"
#include "CAMemberAccount.h"
#include "EmbeddedServer.h"
#include "QORContext.h"
#include "TestFiles.h"

namespace qor::platform {
namespace {

// Records each call as its name and arguments joined by "|".
class RecordingMemberServer : public IServerConnection, public IMemberAccountServer {
public:
    // The pipe and login calls answer empty and are not recorded; only the member operations are.
    DataPacket GetData(const std::string&, const std::string&, const std::vector<Variant>&) override { return {}; }
    int ExecSQL(const std::string&, const std::string&, const std::vector<Variant>&) override { return 0; }
    std::optional<OperatorInfo> Login(const std::string&, const std::string&) override { return std::nullopt; }

    // Joins all nine arguments in order. It answers one MEMBER_ID row of 77, so the test can see
    // that the server's answer comes back unchanged.
    DataPacket GetUserInfo(const std::string& c, const std::string& id, const std::string& card,
                           const std::string& name, const std::string& type, const std::string& number,
                           const std::string& tel, const std::string& mobile, const std::string& subOwner) override {
        calls.push_back("GetUserInfo|" + c + "|" + id + "|" + card + "|" + name + "|" + type + "|" + number + "|" +
                        tel + "|" + mobile + "|" + subOwner);
        DataPacket answer;
        answer.fields.push_back(FieldDef{"MEMBER_ID", FieldType::Integer, 0, false, {}});
        answer.rows.push_back({RowKind::Unchanged, {Variant(std::int64_t{77})}, {}});
        return answer;
    }
    // Keeps the posted packet so the test can compare it with what the caller passed.
    int ComsumeInfoPost(const DataPacket& order, const std::string& text, const std::string& c) override {
        posted = order;
        calls.push_back("ComsumeInfoPost|" + text + "|" + c);
        return 1;
    }
    int ComsumeInfoPost_OrderHandle(const std::string& c, const std::string& order, const std::string& text) override {
        calls.push_back("ComsumeInfoPost_OrderHandle|" + c + "|" + order + "|" + text);
        // Answers 1 only for the order "stored", so the test sees that both 1 and 0 reach the
        // caller.
        return order == "stored" ? 1 : 0;
    }

    std::vector<std::string> calls;
    DataPacket posted;
};

// Implements only the plain connection, so the access class finds no member interface on it.
class PipeOnlyServer : public IServerConnection {
public:
    DataPacket GetData(const std::string&, const std::string&, const std::vector<Variant>&) override { return {}; }
    int ExecSQL(const std::string&, const std::string&, const std::vector<Variant>&) override { return 0; }
    std::optional<OperatorInfo> Login(const std::string&, const std::string&) override { return std::nullopt; }
};

class MemberAccountAccessTest : public ::testing::Test {
protected:
    void TearDown() override { SetServer(nullptr); }
};

TEST_F(MemberAccountAccessTest, EachCallForwardsItsArgumentsInOrderAndItsAnswer) {
    auto server = std::make_shared<RecordingMemberServer>();
    SetServer(server);
    TCAMemberAccount account;

    // The nine arguments of the search go out in the same order, ending with the sub-owner code.
    const DataPacket found = account.GetUserInfo("ctx", "1001", "80000001", "孙丽", "1", "110101", "010", "138", "TC001");
    EXPECT_EQ(server->calls.back(), "GetUserInfo|ctx|1001|80000001|孙丽|1|110101|010|138|TC001");
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0].values[0], Variant(std::int64_t{77}));

    DataPacket order;
    order.fields.push_back(FieldDef{"ORDERCODE", FieldType::String, 10, false, {}});
    order.rows.push_back({RowKind::Unchanged, {Variant("01000001")}, {}});
    // The box-office post takes the context last.
    EXPECT_EQ(account.ComsumeInfoPost(order, "MC_MemberID=1001\r\n", "ctx"), 1);
    EXPECT_EQ(server->calls.back(), "ComsumeInfoPost|MC_MemberID=1001\r\n|ctx");
    // The order packet reaches the server unchanged.
    EXPECT_EQ(server->posted, order);

    EXPECT_EQ(account.ComsumeInfoPost_OrderHandle("ctx", "stored", "MC_bPost=1\r\n"), 1);
    EXPECT_EQ(server->calls.back(), "ComsumeInfoPost_OrderHandle|ctx|stored|MC_bPost=1\r\n");
    // The server's 0 for an order it refused comes back as it was.
    EXPECT_EQ(account.ComsumeInfoPost_OrderHandle("ctx", "refused", ""), 0);
}

TEST_F(MemberAccountAccessTest, AConnectionWithoutMemberOperationsIsRefused) {
    // A connection without the member interface makes both calls raise ServerError.
    SetServer(std::make_shared<PipeOnlyServer>());
    EXPECT_THROW(TCAMemberAccount().GetUserInfo("ctx", "", "80000001", "", "", "", "", "", "TC001"), ServerError);
    EXPECT_THROW(TCAMemberAccount().ComsumeInfoPost_OrderHandle("ctx", "01000001", ""), ServerError);
    // With no connection at all, the access class raises ServerError as well.
    SetServer(nullptr);
    EXPECT_THROW(TCAMemberAccount().ComsumeInfoPost(DataPacket(), "", "ctx"), ServerError);
}

TEST_F(MemberAccountAccessTest, TheEmbeddedServerAnswersTheAccessClass) {
    testing::TempDir dir;
    const std::string file = dir.File("qor.db");
    // Works on a copy of the demo database inside a temporary directory, so the shared file stays
    // untouched.
    testing::CopyDemoDatabase(file);
    EmbeddedServer::Connect(file);
    // The test stops here if the login fails, because the later reads would be meaningless.
    ASSERT_TRUE(Server().Login("zhangw", testing::kDemoPassword).has_value());
    qor::TQORContext context;
    context.SetLoginNodeCode("01");
    context.SetLoginUserCode("zhangw");
    const std::string ctx = context.AsString();

    TCAMemberAccount account;
    // A search by telephone number alone within sub-owner TC001 finds three members.
    const DataPacket found = account.GetUserInfo(ctx, "", "", "", "", "", "01065550100", "", "TC001");
    ASSERT_EQ(found.rows.size(), 3u);
    EXPECT_EQ(found.rows[0].values[static_cast<std::size_t>(found.FieldIndex("FULL_NAME"))], Variant("孙丽"));
    // A card number no member holds gives no rows, not an error.
    EXPECT_TRUE(account.GetUserInfo(ctx, "", "80000005", "", "", "", "", "", "TC001").rows.empty());
    // No such order: nothing to store.
    EXPECT_EQ(account.ComsumeInfoPost_OrderHandle(ctx, "01ZZZZZZ", "MC_MemberID=1001\r\n"), 0);
}

}  // namespace
}  // namespace qor::platform
