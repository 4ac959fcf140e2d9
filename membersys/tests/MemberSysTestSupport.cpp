/*
 * Implements the shared test helpers and fakes. FakeMemberServer answers GetData by running the
 * SQL on its own in-memory SQLite database, which tests fill through Exec. It also records every
 * member operation and then returns the answer a test has set. FakeTicketManage and FakeKalvimor
 * log each call as a text line and answer from public fields; FakeKalvimor writes to a KalvimorLog
 * shared with the fixture. MemberSysTest::SetUp finalizes the package, points the program folder
 * at a per-test temporary directory and installs each fake through its setter. TearDown finalizes
 * again while the fakes are still installed, and only then clears them.
 */
#include "MemberSysTestSupport.h"

#include <sqlite3.h>

#include "MemberSysAgentImpl_ZKQ.h"
#include "ProgramDir.h"
#include "QORDialog.h"
#include "ReceiptProgram.h"

namespace qor::testing {

namespace {

// Puts a bar between arguments but not before the first, so {"a","b"} gives "a|b", one argument
// gives itself and none gives "". Empty arguments still get their bars: {"",""} gives "|".
std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (std::size_t i = 0; i < args.size(); ++i) text += (i ? "|" : "") + args[i];
    return text;
}

}  // namespace

DataPacket TextPacket(const std::vector<std::string>& columns, const std::vector<std::vector<Variant>>& rows) {
    DataPacket packet;
    for (const auto& name : columns) {
        platform::FieldDef def;
        def.name = name;
        // Every column gets size 64 and the default type, whatever the row values hold.
        def.size = 64;
        packet.fields.push_back(def);
    }
    // Rows are added as Unchanged, with the values exactly as given and an empty last member.
    for (const auto& values : rows) packet.rows.push_back({platform::RowKind::Unchanged, values, {}});
    return packet;
}

DataPacket ServerMemberPacket(const std::vector<std::vector<Variant>>& rows) {
    // The 23 names in the server's order; row values must follow this order.
    return TextPacket({"MEMBER_ID", "MEMBER_CARD_NO", "STATUS", "FULL_NAME", "MEMBER_CLASS_ID", "MEMBER_CLASS_NAME",
                       "MEMBER_CARD_CLASS_ID", "MEMBER_CARD_CLASS_NAME", "Certificate_Type", "id_no", "tel_no",
                       "mobile_no", "contact_address", "register_email", "balance", "recharge_rate", "Points",
                       "group_code", "pay_password", "is_one_card", "pointsrewardrate", "consume_money", "cardstatus"},
                      rows);
}

FakeMemberServer::FakeMemberServer()
    : db_(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX) {
    // Every column is text except IDENTTYPEID. Tests add rows through Exec, for example with
    // AddDefaultAddressRow.
    db_.Exec(R"(
        create table QOR_SOAPSERVER_ADDRESS (NODECODE text, ADDRESSTYPE text, GROUPCODE text, ISDEFAULT text,
            WSDL_ADDR text, SOAP_ADDR text, COMMERCIAL text, PASSWORDKEY text, CONNECTJEXBYDB text);
        create table QOR_MEMBER_IDENTTYPE (NODECODE text, IDENTTYPEID integer, IDENTTYPENAME text,
            CERTIFICATETYPE text);
    )");
}

void FakeMemberServer::Exec(const std::string& sql) { db_.Exec(sql); }

// Counts recorded queries whose text contains the name anywhere. A query naming the table twice
// counts once, and a longer name that contains this one also matches.
int FakeMemberServer::CallsTo(const std::string& table) const {
    int n = 0;
    for (const auto& call : sqlCalls)
        if (call.sql.find(table) != std::string::npos) ++n;
    return n;
}

DataPacket FakeMemberServer::GetData(const std::string& context, const std::string& sql,
                                     const std::vector<Variant>& params) {
    // The call is recorded before preparing, so queries that then fail are still counted.
    sqlCalls.push_back({context, sql, params});
    std::string_view tail;
    // Prepare compiles only the first statement and leaves the rest in tail. Anything but blanks
    // and semicolons after it is refused, so "select 1;" passes and "select 1; select 2" throws
    // ServerError.
    platform::SqliteStatement stmt = db_.Prepare(sql, &tail);
    if (tail.find_first_not_of(" \t\r\n;") != std::string_view::npos)
        throw platform::ServerError("one statement only");
    stmt.BindAll(params);
    DataPacket packet;
    // Field names come from the result columns, each with size 255.
    for (int c = 0; c < stmt.ColumnCount(); ++c) {
        platform::FieldDef def;
        def.name = stmt.ColumnName(c);
        def.size = 255;
        packet.fields.push_back(def);
    }
    while (stmt.Step()) {
        platform::PacketRow row;
        for (int c = 0; c < stmt.ColumnCount(); ++c) {
            // Each value's type follows the cell's storage class, not the column's declared type.
            // NULL gives an empty Variant, integer and real keep their types, and text or blob
            // becomes a string.
            switch (stmt.ColumnStorage(c)) {
                case SQLITE_NULL: row.values.emplace_back(); break;
                case SQLITE_INTEGER: row.values.emplace_back(stmt.ColumnInt(c)); break;
                case SQLITE_FLOAT: row.values.emplace_back(stmt.ColumnDouble(c)); break;
                default: row.values.emplace_back(std::string(stmt.ColumnText(c))); break;
            }
        }
        packet.rows.push_back(std::move(row));
    }
    return packet;
}

DataPacket FakeMemberServer::GetUserInfo(const std::string& context, const std::string& memberId,
                                         const std::string& cardNo, const std::string& name,
                                         const std::string& certificateType, const std::string& certificateNum,
                                         const std::string& tel, const std::string& mobile,
                                         const std::string& subOwnerCode) {
    // All nine arguments are stored in call order; the answer is whatever the test put in
    // userInfoAnswer.
    userInfoCalls.push_back(
        {context, memberId, cardNo, name, certificateType, certificateNum, tel, mobile, subOwnerCode});
    return userInfoAnswer;
}

int FakeMemberServer::ComsumeInfoPost(const DataPacket& orderData, const std::string& consumeText,
                                      const std::string& context) {
    // The plain post has no order code and keeps the order packet for inspection.
    postCalls.push_back({"ComsumeInfoPost", context, "", consumeText, orderData});
    // The call is recorded before the throw, so a test sees the failed attempt.
    if (postThrows) throw platform::ServerError("database is locked");
    return postAnswer;
}

int FakeMemberServer::ComsumeInfoPost_OrderHandle(const std::string& context, const std::string& orderCode,
                                                  const std::string& consumeText) {
    // The order-handle post carries no order packet.
    postCalls.push_back({"ComsumeInfoPost_OrderHandle", context, orderCode, consumeText, {}});
    if (postThrows) throw platform::ServerError("database is locked");
    return postAnswer;
}

void FakeTicketManage::Log(const std::string& op, const std::vector<std::string>& args) {
    // Logging comes before the throw, so with fail set each attempt still appears in calls.
    calls.push_back(op + "(" + Joined(args) + ")");
    if (fail) throw SoapError("connection refused");
}

std::string FakeTicketManage::getUserInfo(const std::string& a, const std::string& b, const std::string& c,
                                          const std::string& d, const std::string& e, const std::string& f,
                                          const std::string& g) {
    Log("getUserInfo", {a, b, c, d, e, f, g});
    // getUserInfo always answers an empty string.
    return {};
}

std::string FakeTicketManage::getUserInfo2(const std::string& a, const std::string& b, const std::string& c,
                                           const std::string& d, const std::string& e, const std::string& f,
                                           const std::string& g, const std::string& h) {
    Log("getUserInfo2", {a, b, c, d, e, f, g, h});
    return userInfo2Reply;
}

std::string FakeTicketManage::getSurplus(const std::string& memberNum) {
    Log("getSurplus", {memberNum});
    // getSurplus, getSurplusByImage and getMemberInfo all answer with the same surplusReply.
    return surplusReply;
}

std::string FakeTicketManage::ValidMember(const std::string& a, const std::string& b, const std::string& c,
                                          const std::string& d, const std::string& e, const std::string& f) {
    Log("ValidMember", {a, b, c, d, e, f});
    return {};
}

std::string FakeTicketManage::getTokenUserInfo(const std::string& token) {
    Log("getTokenUserInfo", {token});
    return {};
}

std::string FakeTicketManage::getSurplusByImage(const std::string& strMemberNum) {
    Log("getSurplusByImage", {strMemberNum});
    return surplusReply;
}

std::string FakeTicketManage::SyncOrderData(const std::string& MemberBook) {
    Log("SyncOrderData", {MemberBook});
    return {};
}

std::string FakeTicketManage::getMemberInfo(const std::string& strMemberNum) {
    Log("getMemberInfo", {strMemberNum});
    return surplusReply;
}

int FakeTicketManage::ComsumeInfoPost(const std::string& sConsumeInfo) {
    Log("ComsumeInfoPost", {sConsumeInfo});
    return postAnswer;
}

int FakeTicketManage::CheckConsumeMoney(const std::string& a, const std::string& b, const std::string& c,
                                        const std::string& d) {
    Log("CheckConsumeMoney", {a, b, c, d});
    return checkAnswer;
}

std::string FakeTicketManage::getBalancerReport(const std::string& a, const std::string& b, const std::string& c,
                                                const std::string& d) {
    Log("getBalancerReport", {a, b, c, d});
    return balanceReply;
}

platform::DataPacket FakeKalvimor::GetCardInfo(const std::string& key, const std::string& password) {
    // The password is written into the shared call log so tests can check what was sent.
    log_->calls.push_back("GetCardInfo(" + key + "|" + password + ")");
    return log_->cardAnswer;
}

std::string FakeKalvimor::MemberInterface(const std::string& lines, const std::string& method) {
    log_->calls.push_back("MemberInterface(" + method + ")");
    // The posted lines are kept before the possible throw, so a failed post still shows its text.
    log_->postedLines.push_back(lines);
    if (log_->fail) throw KalvimorError("connection refused");
    return log_->replyAnswer;
}

void MemberSysTest::SetUp() {
    // Finalizing first drops any package state left behind by an earlier test.
    FinalizeMemberSys_ZKQ();
    SetProgramDirForTesting(dir_.Path());
    server_ = std::make_shared<FakeMemberServer>();
    platform::SetServer(server_);
    dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::SetDialogService(dialogs_);
    soap_ = std::make_shared<FakeTicketManage>();
    // Every proxy the package makes records its address and gets the same soap_, so one log holds
    // all SOAP calls however many proxies are made.
    SetTicketManageFactory([this](const std::string& address) {
        soapAddresses_.push_back(address);
        return soap_;
    });
    kalvimor_ = std::make_shared<KalvimorLog>();
    // By default the card lookup answers an empty packet with the card layout.
    kalvimor_->cardAnswer = KalvimorCardPacket();
    // Each client made is a new FakeKalvimor on the shared log, which counts it in made.
    SetKalvimorFactory([log = kalvimor_] { return std::make_unique<FakeKalvimor>(log); });
    // Nothing is started; each start is recorded as the program followed by its arguments,
    // separated by spaces.
    SetReceiptProgramStarter([this](const std::string& program, const std::vector<std::string>& args) {
        std::string line = program;
        for (const auto& arg : args) line += " " + arg;
        receiptStarts_.push_back(line);
    });
    // Every test begins as an operator of node 01 with sub-owner TC001.
    SetOperator("01", "TC001");
}

void MemberSysTest::TearDown() {
    // Finalizing before clearing the factories, server and dialog service lets shutdown run while
    // the fakes are still installed.
    FinalizeMemberSys_ZKQ();
    SetMemberSysAgentFactory({});
    SetTicketManageFactory({});
    SetKalvimorFactory({});
    SetReceiptProgramStarter({});
    platform::SetDialogService(nullptr);
    platform::SetServer(nullptr);
    SetProgramDirForTesting("");
}

void MemberSysTest::SetOperator(const std::string& node, const std::string& subOwner) {
    // The login and working nodes are both set to `node`; the group and user codes are fixed.
    TQORContext context;
    context.SetLoginNodeCode(node);
    context.SetLoginGroupCode("BO001");
    context.SetLoginUserCode("zhangw");
    context.SetWorkingNodeCode(node);
    context.ContextEx().SetLoginSubOwnerCode(subOwner);
    // The context reaches the package only as its serialized string in the global _QORContext.
    _QORContext().SetAsString(context.AsString());
}

void MemberSysTest::WriteSettingsFile(const std::string& gbkBytes) const {
    // The bytes are written unchanged, so callers must pass the file's GBK encoding themselves.
    platform::testing::WriteBytes(dir_.File(kMemberSysSettingsFile), gbkBytes);
}

void MemberSysTest::AddDefaultAddressRow(const std::string& mode) {
    // One default row for node 01, with commercial setting "M001|S01". The mode is pasted between
    // quotes into the SQL text, so it must not contain a quote.
    server_->Exec("insert into QOR_SOAPSERVER_ADDRESS values ('01', 'G', '', 'Y', "
                  "'http://127.0.0.1:8089/services/TicketManage?wsdl', "
                  "'http://127.0.0.1:8089/services/TicketManage', 'M001|S01', 'k3y', '" +
                  mode + "')");
}

// Only the path is returned; tests that need the folder create it themselves.
std::string MemberSysTest::PrintFolder() const { return dir_.File("MemberPrint_mxlw"); }

}  // namespace qor::testing
