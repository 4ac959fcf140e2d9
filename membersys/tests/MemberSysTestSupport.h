#pragma once
// What the member-system tests share: a fake application server (SQL over an
// in-memory SQLite database, member operations recorded), fakes of the SOAP
// service and the loyalty client, and a fixture that gives each test a fresh
// package, its own program folder and a recording dialog service.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CAMemberAccount.h"
#include "CoreMemberSys_ZKQ.h"
#include "Kalvimor_ZKQ.h"
#include "RecordingDialogService.h"
#include "ServerConnection.h"
#include "Sqlite.h"
#include "TestFiles.h"
#include "TicketManage_WSDL.h"

namespace qor::testing {

using platform::DataPacket;
using platform::Variant;

// A packet of text columns and rows, written as tables in the tests.
DataPacket TextPacket(const std::vector<std::string>& columns, const std::vector<std::vector<Variant>>& rows);
// The server's member search answer: rows of its 23 columns, in the server's order.
DataPacket ServerMemberPacket(const std::vector<std::vector<Variant>>& rows);

class FakeMemberServer final : public platform::IServerConnection, public platform::IMemberAccountServer {
public:
    FakeMemberServer();

    // Runs a script on the database behind GetData.
    void Exec(const std::string& sql);

    struct SqlCall {
        std::string context, sql;
        std::vector<Variant> params;
    };
    std::vector<SqlCall> sqlCalls;
    int CallsTo(const std::string& table) const;

    DataPacket GetData(const std::string& context, const std::string& sql,
                       const std::vector<Variant>& params) override;
    int ExecSQL(const std::string&, const std::string&, const std::vector<Variant>&) override { return 0; }
    std::optional<platform::OperatorInfo> Login(const std::string&, const std::string&) override { return {}; }

    // Member operations: what they were called with and what they answer.
    std::vector<std::vector<std::string>> userInfoCalls;  // the nine arguments
    DataPacket userInfoAnswer;
    struct PostCall {
        std::string op, context, orderCode, consumeText;
        DataPacket orderData;
    };
    std::vector<PostCall> postCalls;
    int postAnswer = 1;
    bool postThrows = false;

    DataPacket GetUserInfo(const std::string& context, const std::string& memberId, const std::string& cardNo,
                           const std::string& name, const std::string& certificateType,
                           const std::string& certificateNum, const std::string& tel, const std::string& mobile,
                           const std::string& subOwnerCode) override;
    int ComsumeInfoPost(const DataPacket& orderData, const std::string& consumeText,
                        const std::string& context) override;
    int ComsumeInfoPost_OrderHandle(const std::string& context, const std::string& orderCode,
                                    const std::string& consumeText) override;

private:
    platform::SqliteDatabase db_;
};

// A connection that offers SQL only, no member operations.
class FakeMemberServerWithoutMembers final : public platform::IServerConnection {
public:
    DataPacket GetData(const std::string&, const std::string&, const std::vector<Variant>&) override { return {}; }
    int ExecSQL(const std::string&, const std::string&, const std::vector<Variant>&) override { return 0; }
    std::optional<platform::OperatorInfo> Login(const std::string&, const std::string&) override { return {}; }
};

// The SOAP service: every call is logged as "op(arg1|arg2|...)" and answered
// from the fields below; `fail` makes every call a transport error.
class FakeTicketManage final : public TicketManage {
public:
    std::vector<std::string> calls;
    bool fail = false;
    std::string userInfo2Reply = "<data/>";
    std::string surplusReply = "<data/>";
    std::string balanceReply = "<data/>";
    int postAnswer = 1;
    int checkAnswer = 1;

    std::string getUserInfo(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                            const std::string& e, const std::string& f, const std::string& g) override;
    std::string getUserInfo2(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                             const std::string& e, const std::string& f, const std::string& g,
                             const std::string& h) override;
    std::string getSurplus(const std::string& memberNum) override;
    std::string ValidMember(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                            const std::string& e, const std::string& f) override;
    std::string getTokenUserInfo(const std::string& token) override;
    std::string getSurplusByImage(const std::string& strMemberNum) override;
    std::string SyncOrderData(const std::string& MemberBook) override;
    std::string getMemberInfo(const std::string& strMemberNum) override;
    int ComsumeInfoPost(const std::string& sConsumeInfo) override;
    int CheckConsumeMoney(const std::string& a, const std::string& b, const std::string& c,
                          const std::string& d) override;
    std::string getBalancerReport(const std::string& a, const std::string& b, const std::string& c,
                                  const std::string& d) override;

private:
    void Log(const std::string& op, const std::vector<std::string>& args);
};

// The loyalty client; shared state so a test sees what every client made did.
struct KalvimorLog {
    std::vector<std::string> calls;  // "GetCardInfo(key|password)", "MemberInterface(method)"
    std::vector<std::string> postedLines;
    DataPacket cardAnswer;
    std::string replyAnswer = "A00006ok";
    bool fail = false;
    int made = 0;
};

class FakeKalvimor final : public TKalvimor_ZKQ {
public:
    explicit FakeKalvimor(std::shared_ptr<KalvimorLog> log) : log_(std::move(log)) { ++log_->made; }
    platform::DataPacket GetCardInfo(const std::string& key, const std::string& password) override;
    std::string MemberInterface(const std::string& lines, const std::string& method) override;

private:
    std::shared_ptr<KalvimorLog> log_;
};

// Node "01", sub-owner TC001; a fresh package and program folder per test.
class MemberSysTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts the context of an operator of node `node` and ticket centre `subOwner` into _QORContext.
    static void SetOperator(const std::string& node, const std::string& subOwner);
    void WriteSettingsFile(const std::string& gbkBytes) const;
    // The member-service rows of the demo node "01" with the given mode.
    void AddDefaultAddressRow(const std::string& mode);
    std::string PrintFolder() const;

    std::shared_ptr<FakeMemberServer> server_;
    std::shared_ptr<platform::RecordingDialogService> dialogs_;
    std::shared_ptr<FakeTicketManage> soap_;
    std::vector<std::string> soapAddresses_;  // one per proxy made
    std::shared_ptr<KalvimorLog> kalvimor_;
    std::vector<std::string> receiptStarts_;  // "program arg..."
    platform::testing::TempDir dir_;
};

}  // namespace qor::testing
