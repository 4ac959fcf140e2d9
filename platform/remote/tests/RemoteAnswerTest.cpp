// The answers the server keeps of writing calls, by the server's clock: a
// retry within their time is answered again and runs nothing, past it the
// answer is gone from memory and file alike, and the file holds no more than
// the answers of that time. The service runs in this process, so the test
// moves its clock.

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "AppServer.h"
#include "Clock.h"
#include "OrderHandlerProtocol.h"
#include "RemoteService.h"
#include "ServerProcess.h"
#include "TestFiles.h"
#include "TicketOfficeProtocol.h"
#include "WireCodec.h"

namespace qor::platform::testing {
namespace {

using remote::Call;
using remote::Codec;
using remote::Reply;

constexpr const char* kBooking = "01000001";  // box office, "B", four seats of the children's play

class RemoteAnswerTest : public ::testing::Test {
protected:
    RemoteAnswerTest() : clock_([this] { return qor::IncMinute(start_, minutes_); }) {
        CopyDemoDatabase(File());
        AppServer::Open(File());  // the schema up to date, as the process does first
        remote::ServiceSettings settings;
        settings.databaseFile = File();
        service_ = std::make_unique<remote::RemoteService>(settings);
        grpc::ServerBuilder builder;
        int port = 0;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(service_.get());
        server_ = builder.BuildAndStart();
        if (!server_ || port == 0) throw std::runtime_error("no port for the service");
        stub_ = remote::ServerContract::NewStub(
            grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
        Call login;
        login.set_operation("IServerConnection.Login");
        Codec<std::string>::Put("wangjg", login.add_args());
        Codec<std::string>::Put(kDemoPassword, login.add_args());
        const Reply reply = Send(login);
        session_ = reply.session();
        context_ = ContextOfOperator(*Codec<std::optional<OperatorInfo>>::Get(reply.results(0)));
    }
    ~RemoteAnswerTest() override { server_->Shutdown(); }

    std::string File() const { return dir_.File("qor.db"); }
    std::string Text(const std::string& sql) { return ReadDirect(File(), sql, {}); }
    int KeptRows() { return std::stoi(Text("SELECT count(*) FROM QOR_REMOTE_ANSWER")); }

    Reply Send(const Call& call) {
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
        Reply reply;
        const grpc::Status status = stub_->Invoke(&ctx, call, &reply);
        if (!status.ok()) throw std::runtime_error("call failed: " + status.error_message());
        return reply;
    }
    Call Writing(const std::string& operation, const std::string& requestId) {
        Call call;
        call.set_operation(operation);
        call.set_session(session_);
        call.set_request_id(requestId);
        Codec<std::string>::Put(context_, call.add_args());
        return call;
    }
    // The booking settled on account of the credit company, 10 of it charged to its credit.
    int Settle(const std::string& requestId, double due) {
        Call call = Writing("IOrderHandlerServer.AccountHandledOrder", requestId);
        for (const std::string& text : {std::string(kBooking), std::string("CC001"), std::string()})
            Codec<std::string>::Put(text, call.add_args());
        DataPacket pay;
        pay.fields = {{"PayModeCode", FieldType::String, 20, false, {}},
                      {"CName", FieldType::String, 20, false, {}},
                      {"PayMoney", FieldType::Float, 0, false, {}},
                      {"Remark", FieldType::String, 20, false, {}}};
        for (const auto& [mode, money] : {std::pair{"X", due - 10}, std::pair{"G", 10.0}})
            pay.rows.push_back({RowKind::Inserted, {Variant(mode), Variant(""), Variant(money), Variant("")}, {}});
        Codec<DataPacket>::Put(pay, call.add_args());
        const Reply reply = Send(call);
        EXPECT_EQ(reply.error(), "");
        return reply.results_size() == 1 ? Codec<int>::Get(reply.results(0)) : -1;
    }

    TempDir dir_;
    const DateTime start_ = qor::Now();
    std::int64_t minutes_ = 0;  // how far the server's clock has moved
    ScopedClock clock_;
    std::unique_ptr<remote::RemoteService> service_;
    std::unique_ptr<grpc::Server> server_;
    std::unique_ptr<remote::ServerContract::Stub> stub_;
    std::string session_;
    std::string context_;
};

TEST_F(RemoteAnswerTest, ARetryWithinTheTimeGetsTheFirstAnswerAndPastItTheAnswerIsGone) {
    const double due =
        std::stod(Text(std::string("SELECT RECEIVABLES FROM QOR_ORDER_SHOW WHERE ORDERCODE = '") + kBooking + "'"));
    const std::string credit = "SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'";
    const std::string payLines =
        std::string("SELECT count(*) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = '") + kBooking + "'";
    const double creditBefore = std::stod(Text(credit));

    EXPECT_EQ(Settle("request-1", due), kCoreOk);
    EXPECT_EQ(KeptRows(), 1);
    // 29 minutes on, the sweep of the kept answers has run: the retry is still answered as the first time.
    minutes_ = 29;
    service_->DropIdle();
    EXPECT_EQ(KeptRows(), 1);
    EXPECT_EQ(Settle("request-1", due), kCoreOk);
    EXPECT_EQ(Text(payLines), "2");
    EXPECT_DOUBLE_EQ(std::stod(Text(credit)), creditBefore + 10);

    // Past the 30 minutes the answer is gone, in memory and in the file: the
    // same request runs as a new one, and the settled order refuses it.
    minutes_ = 31;
    service_->DropIdle();
    EXPECT_EQ(KeptRows(), 0);
    EXPECT_EQ(Settle("request-1", due), kCoreOrderState);
    EXPECT_EQ(Text(payLines), "2");
    EXPECT_DOUBLE_EQ(std::stod(Text(credit)), creditBefore + 10);
}

TEST_F(RemoteAnswerTest, TheFileKeepsOnlyTheAnswersOfTheLastHalfHour) {
    // Three writing calls a minute for 90 minutes, the sweep once a minute as the process runs it.
    constexpr int kPerMinute = 3;
    int request = 0;
    for (minutes_ = 0; minutes_ < 90; ++minutes_) {
        for (int i = 0; i < kPerMinute; ++i) {
            Call call = Writing("ITicketOfficeServer.ReleaseSeat", "release-" + std::to_string(request++));
            Codec<std::string>::Put("0100ZZZZ", call.add_args());
            Send(call);
        }
        service_->DropIdle();
        // Each minute from 30 before to this one.
        const int kept = kPerMinute * static_cast<int>(std::min<std::int64_t>(minutes_ + 1, 31));
        ASSERT_EQ(KeptRows(), kept) << "minute " << minutes_;
    }
    minutes_ += 31;
    service_->DropIdle();
    EXPECT_EQ(KeptRows(), 0);
}

}  // namespace
}  // namespace qor::platform::testing
