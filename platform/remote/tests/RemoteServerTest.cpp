// The server process on 127.0.0.1 through the till's remote connection: the
// contract with a session per login, listings in parts, a retried writing
// call answered once, the refused tills (no TLS, a wrong certificate, a
// session or context not their own), a server down at start, killed and
// restarted.

#include <arpa/inet.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>

#include "Clock.h"
#include "OrderHandlerProtocol.h"
#include "PipeProxyProtocol.h"
#include "QORRemote.grpc.pb.h"
#include "RemoteConnection.h"
#include "ServerDateText.h"
#include "ServerProcess.h"
#include "Sqlite.h"
#include "TestFiles.h"
#include "TicketOfficeProtocol.h"
#include "WireCodec.h"

namespace qor::platform::testing {
namespace {

using remote::Call;
using remote::Codec;
using remote::Reply;

// The order every settlement here works on; the tests read its RECEIVABLES as the amount due and
// expect its ORDERSTATUS to go from "B" to "A" once it is settled.
constexpr const char* kBooking = "01000001";
// The server's text for a call on a session it does not hold, for instance one given before a
// restart; the tests compare whole error texts against it, so it must match the server's text
// exactly.
constexpr const char* kUnknownSession = "应用服务器上没有本机的会话（服务器可能已重新启动），请重新登录";  // box office, "B", four seats of the children's play

// Reads the whole file as bytes; it is used to load the server's PEM certificate as the only root
// a raw stub trusts.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds the pay packet of a settlement: one inserted row per pair, with the pair's mode as
// PayModeCode and its amount as PayMoney, CName and Remark left empty. The tests pass {{"X", due -
// 10}, {"G", 10}}, two rows that add up to the amount due, which is why a settled order shows
// exactly 2 account lines.
DataPacket PayLines(const std::vector<std::pair<std::string, double>>& lines) {
    DataPacket pay;
    pay.fields = {{"PayModeCode", FieldType::String, 20, false, {}},
                  {"CName", FieldType::String, 20, false, {}},
                  {"PayMoney", FieldType::Float, 0, false, {}},
                  {"Remark", FieldType::String, 20, false, {}}};
    for (const auto& [mode, money] : lines)
        pay.rows.push_back({RowKind::Inserted, {Variant(mode), Variant(""), Variant(money), Variant("")}, {}});
    return pay;
}

// A TCP proxy on 127.0.0.1 in front of the server. Swallow() makes the
// connections open at the time pass the till's bytes on but drop the
// server's; Cut() then closes them, as a network that lost an answer would.
// Connections made later pass both ways.
class AnswerDroppingProxy {
public:
    // Parses the server's port, opens a listener on a kernel-chosen loopback port and starts the
    // accepting thread only after address_ is set. Any failing socket call throws, so a test never
    // runs against a proxy that is not listening.
    explicit AnswerDroppingProxy(const std::string& serverAddress) {
        // The port is taken after the last colon, so a "host:port" text such as the server's
        // address yields its port number.
        const auto colon = serverAddress.rfind(':');
        serverPort_ = static_cast<std::uint16_t>(std::stoi(serverAddress.substr(colon + 1)));
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 leaves the choice to the kernel; getsockname below reads back the port it picked.
        sockaddr_in address = Loopback(0);
        socklen_t size = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("proxy cannot listen");
        // Tills are pointed at this address, so every byte between them and the server passes
        // through the pumps.
        address_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        acceptor_ = std::thread([this] { Accept(); });
    }
    // The order matters. Shutting the listener makes accept fail so Accept returns, and joining it
    // first means no link or pump is added afterwards. Cutting every link then ends the blocked
    // reads in the pumps so that they can be joined. The sockets themselves are closed by ~Link
    // once the last shared pointer is gone.
    ~AnswerDroppingProxy() {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        acceptor_.join();
        {
            std::lock_guard lock(mutex_);
            for (auto& link : links_) link->Cut();
        }
        for (auto& pump : pumps_) pump.join();
    }
    // The address a till should be given in place of the server's.
    const std::string& Address() const { return address_; }

    // Marks only the connections open now. Links accepted later start with swallow false, so the
    // till's reconnection after Cut carries answers again.
    void Swallow() {
        std::lock_guard lock(mutex_);
        for (auto& link : links_) link->swallow = true;
    }
    // Breaks only the swallowing links, both sides at once, so the till sees a broken connection
    // and not merely a slow one.
    void Cut() {
        std::lock_guard lock(mutex_);
        for (auto& link : links_)
            if (link->swallow) link->Cut();
    }

private:
    // One till connection paired with its own connection to the server. It is shared by links_ and
    // by both pump threads, so its sockets stay open until every holder is done. swallow is atomic
    // because the test thread sets it while the answer pump reads it.
    struct Link {
        int till = -1, server = -1;
        std::atomic<bool> swallow{false};
        // shutdown rather than close, so that the descriptors stay valid for pumps still inside
        // read or send; it can run more than once, from a pump and from the proxy, and its result
        // is not checked.
        void Cut() {
            shutdown(till, SHUT_RDWR);
            shutdown(server, SHUT_RDWR);
        }
        // The only place the two sockets are closed, once the last shared pointer lets go.
        ~Link() {
            close(till);
            close(server);
        }
    };

    static sockaddr_in Loopback(std::uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    // Runs until accept fails, which happens when the destructor shuts the listener. Each accepted
    // till gets a fresh connection to the server and two pump threads, one for each direction.
    void Accept() {
        for (;;) {
            const int till = accept(listener_, nullptr, nullptr);
            if (till < 0) return;
            auto link = std::make_shared<Link>();
            link->till = till;
            link->server = socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in server = Loopback(serverPort_);
            // If the server cannot be reached, the new link is dropped here; its destructor closes
            // both sockets, so the till sees its connection closed.
            if (connect(link->server, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) continue;
            // The lock keeps this registration from interleaving with Swallow, Cut or the
            // destructor walking links_.
            std::lock_guard lock(mutex_);
            links_.push_back(link);
            // The till-to-server direction is never swallowed, so requests, and the retry in
            // particular, always reach the server.
            pumps_.emplace_back([link] { Pump(link->till, link->server, *link, false); });
            // The server-to-till direction is the one Swallow silences.
            pumps_.emplace_back([link] { Pump(link->server, link->till, *link, true); });
        }
    }

    // Copies bytes until the source reports end or an error. While the link swallows, answers are
    // still read and thrown away, so the server's writes go on and the till receives nothing. When
    // either direction ends, the whole link is cut so that its other pump stops as well.
    static void Pump(int from, int to, Link& link, bool answers) {
        char buffer[16384];
        for (ssize_t n; (n = read(from, buffer, sizeof buffer)) > 0;) {
            // Keeps reading rather than stopping, so the server sees its answer taken off the
            // wire.
            if (answers && link.swallow) continue;
            // A side that closed meanwhile ends the link, not the test (SIGPIPE).
            if (send(to, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
        }
        link.Cut();
    }

    // The real server's port; every pump connects there.
    std::uint16_t serverPort_ = 0;
    int listener_ = -1;
    std::string address_;
    std::thread acceptor_;
    // Guards links_ and pumps_, which the accepting thread extends while the test thread swallows,
    // cuts or tears down.
    std::mutex mutex_;
    std::vector<std::shared_ptr<Link>> links_;
    std::vector<std::thread> pumps_;
};

// Each test gets its own copy of the demo database in a temporary directory and a server process
// serving that file.
class RemoteServerTest : public ::testing::Test {
protected:
    RemoteServerTest() {
        CopyDemoDatabase(File());
        server_ = std::make_unique<ServerProcess>(File());
    }
    std::string File() const { return dir_.File("qor.db"); }
    // Reads the file directly, not through the server, and returns the first value as text, so
    // counts compare as strings such as "2".
    std::string Text(const std::string& sql, const std::vector<Variant>& params = {}) {
        return ReadDirect(File(), sql, params);
    }
    // A till of the server, logged in as `user`; its context.
    std::string LogIn(IServerConnection& till, const std::string& user) {
        // A refused login throws rather than returning an empty context, so a test stops at the
        // login instead of failing later on a bad context.
        const auto op = till.Login(user, kDemoPassword);
        if (!op) throw std::runtime_error("login refused for " + user);
        return ContextOfOperator(*op);
    }
    // Every call opens a separate till connection with the server's own settings; each one has to
    // log in for itself.
    std::shared_ptr<IServerConnection> Till() { return remote::OpenRemoteServer(server_->TillSettings()); }

    // The wire itself, as a till's program of its own would speak it.
    std::unique_ptr<remote::ServerContract::Stub> RawStub() {
        grpc::SslCredentialsOptions tls;
        tls.pem_root_certs = ReadAll(ServerCertificate().certificate);
        return remote::ServerContract::NewStub(grpc::CreateChannel(server_->Address(), grpc::SslCredentials(tls)));
    }
    // Allows 30 seconds per call. Only a transport failure throws; the server's refusals arrive in
    // reply.error(), which the tests check.
    static Reply Send(remote::ServerContract::Stub& stub, const Call& call) {
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
        Reply reply;
        const grpc::Status status = stub.Invoke(&ctx, call, &reply);
        if (!status.ok()) throw std::runtime_error("call failed: " + status.error_message());
        return reply;
    }
    // A login carries neither session nor request id. Its reply holds the new session, and
    // results(0) holds the operator the context is derived from.
    static Call RawLogin(const std::string& user) {
        Call call;
        call.set_operation("IServerConnection.Login");
        Codec<std::string>::Put(user, call.add_args());
        Codec<std::string>::Put(kDemoPassword, call.add_args());
        return call;
    }

    TempDir dir_;
    std::unique_ptr<ServerProcess> server_;
};

TEST_F(RemoteServerTest, ServesReadsListingsInPartsAndSettlements) {
    auto till = Till();
    const std::string ctx = LogIn(*till, "wangjg");

    // The parameter is bound, not spliced into the text, and the count the server returns must
    // match a direct read of the file.
    const DataPacket sys = till->GetData(ctx, "SELECT count(*) AS N FROM QOR_SYSINFO_SHOW WHERE NODECODE = ?",
                                         {Variant(std::string("01"))});
    ASSERT_EQ(sys.rows.size(), 1u);
    EXPECT_GT(sys.rows[0].values[0].GetInt(), 0);
    EXPECT_EQ(std::to_string(sys.rows[0].values[0].GetInt()),
              Text("SELECT count(*) FROM QOR_SYSINFO_SHOW WHERE NODECODE = '01'"));

    // A listing of 2,500 rows in parts of 1,000, each row with its nested detail.
    std::vector<std::size_t> parts;
    // Starts at 0 so that the first row must be 1: a recursive count from 1 to 2500 gives parts of
    // 1000, 1000 and 500.
    std::int64_t last = 0;
    bool inOrder = true;
    dynamic_cast<IPipeProxyServer&>(*till).GetMasterDetailBatches(
        ctx, "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2500) select i from n", {},
        "select :i as i, 'x' as mark", "D", 1000, [&](DataPacket& part) {
            parts.push_back(part.rows.size());
            for (const auto& row : part.rows) {
                // Each row must follow the one before it, and its nested detail, made by binding
                // the row's i into ":i", has exactly one row.
                inOrder &= row.values[0].GetInt() == last + 1 && row.values[1].GetDataSet()->rows.size() == 1u;
                last = row.values[0].GetInt();
            }
        });
    EXPECT_EQ(parts, (std::vector<std::size_t>{1000, 1000, 500}));
    EXPECT_TRUE(inOrder);

    // A refusal of the server reaches the till as its text.
    EXPECT_THROW(till->GetData(ctx, "DELETE FROM QOR_SYSINFO_SHOW", {}), ServerError);

    // Order handling settles the booking through the server's one settlement.
    const double due = std::stod(Text("SELECT RECEIVABLES FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kBooking}));
    // The remote till exposes the order-handler calls on the same object, so a dynamic_cast to the
    // reference is all that is needed; a failed cast would throw.
    auto& handler = dynamic_cast<IOrderHandlerServer&>(*till);
    // The credit company code "CC001" takes the "G" line of 10, which the other tests check as
    // credit rising by 10.
    EXPECT_EQ(handler.AccountHandledOrder(ctx, kBooking, "CC001", "", PayLines({{"X", due - 10}, {"G", 10}})), kCoreOk);
    EXPECT_EQ(Text("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kBooking}), "A");
}

TEST_F(RemoteServerTest, ASessionServesOnlyItsOwnLoginsAndTill) {
    auto tillA = Till();
    auto tillB = Till();
    // zhangw's context is given to tillA's session only.
    const std::string zhangw = LogIn(*tillA, "zhangw");
    LogIn(*tillB, "liuy");
    const std::string sql = "SELECT count(*) AS N FROM QOR_SYSINFO_SHOW";
    EXPECT_NO_THROW(tillA->GetData(zhangw, sql, {}));
    // Another till's operator is not heard on this session.
    EXPECT_THROW(tillB->GetData(zhangw, sql, {}), ServerError);

    // A session the server never gave, or none.
    auto stub = RawStub();
    // A well-formed session the server never issued, and an empty one: both must get the same
    // refusal and not be run.
    for (const std::string& session :
         {std::string("0123456789abcdef0123456789abcdef0123456789abcdef"), std::string()}) {
        Call call;
        call.set_operation("IServerConnection.GetData");
        call.set_session(session);
        Codec<std::string>::Put(zhangw, call.add_args());
        Codec<std::string>::Put(sql, call.add_args());
        Codec<std::vector<Variant>>::Put({}, call.add_args());
        // Sent on a raw stub, so the refusal is read from the reply and not from an exception.
        EXPECT_EQ(Send(*stub, call).error(), "应用服务器上没有本机的会话（服务器可能已重新启动），请重新登录");
    }
}

TEST_F(RemoteServerTest, ARetriedSettlementIsAnsweredAgainAndChargedOnce) {
    auto stub = RawStub();
    const Reply login = Send(*stub, RawLogin("wangjg"));
    ASSERT_FALSE(login.session().empty());
    const std::string ctx = ContextOfOperator(*Codec<std::optional<OperatorInfo>>::Get(login.results(0)));
    const std::string creditBefore = Text("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'");
    const double due = std::stod(Text("SELECT RECEIVABLES FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kBooking}));

    // The same call is built each time so that only the request id decides whether the server runs
    // it again.
    auto settle = [&](const std::string& requestId) {
        Call call;
        call.set_operation("IOrderHandlerServer.AccountHandledOrder");
        call.set_session(login.session());
        call.set_request_id(requestId);
        for (const std::string& text : {ctx, std::string(kBooking), std::string("CC001"), std::string()})
            Codec<std::string>::Put(text, call.add_args());
        Codec<DataPacket>::Put(PayLines({{"X", due - 10}, {"G", 10}}), call.add_args());
        const Reply reply = Send(*stub, call);
        EXPECT_EQ(reply.error(), "");
        return Codec<int>::Get(reply.results(0));
    };
    // The answer was lost: the till sends the same call again.
    EXPECT_EQ(settle("request-1"), kCoreOk);
    // Same request id: the server answers with the kept result and runs nothing, so the order
    // keeps exactly 2 account lines and the credit rises by 10 only once.
    EXPECT_EQ(settle("request-1"), kCoreOk);
    EXPECT_EQ(Text("SELECT count(*) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ?", {kBooking}), "2");
    EXPECT_DOUBLE_EQ(std::stod(Text("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'")),
                     std::stod(creditBefore) + 10);
    // A new settlement of the same order is a new call, and refused.
    EXPECT_EQ(settle("request-2"), kCoreOrderState);
    EXPECT_EQ(Text("SELECT count(*) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ?", {kBooking}), "2");

    // A writing call without a request id is not run.
    Call bare;
    bare.set_operation("IOrderHandlerServer.CancelHandledOrder");
    bare.set_session(login.session());
    Codec<std::string>::Put(ctx, bare.add_args());
    Codec<std::string>::Put("01000002", bare.add_args());
    // Without a request id the call gets an error, and order 01000002 keeps status "B".
    EXPECT_NE(Send(*stub, bare).error(), "");
    EXPECT_EQ(Text("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '01000002'"), "B");
}

TEST_F(RemoteServerTest, ARetryAfterARestartGetsTheFirstAnswerKeptInTheFile) {
    const Reply login = Send(*RawStub(), RawLogin("wangjg"));
    const std::string ctx = ContextOfOperator(*Codec<std::optional<OperatorInfo>>::Get(login.results(0)));
    const std::string creditBefore = Text("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'");
    const double due = std::stod(Text("SELECT RECEIVABLES FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kBooking}));
    // Each call opens a new raw stub, so a call made after a restart does not reuse a channel to
    // the killed process.
    auto settle = [&](const std::string& session, const std::string& requestId) {
        Call call;
        call.set_operation("IOrderHandlerServer.AccountHandledOrder");
        call.set_session(session);
        call.set_request_id(requestId);
        for (const std::string& text : {ctx, std::string(kBooking), std::string("CC001"), std::string()})
            Codec<std::string>::Put(text, call.add_args());
        Codec<DataPacket>::Put(PayLines({{"X", due - 10}, {"G", 10}}), call.add_args());
        return Send(*RawStub(), call);
    };
    // The first settlement; its answer is what the retries after the restarts must receive again.
    const Reply first = settle(login.session(), "request-1");
    ASSERT_EQ(first.error(), "");
    EXPECT_EQ(Codec<int>::Get(first.results(0)), kCoreOk);

    // The answer reaches the file a moment after the call (with the others
    // of that moment); once there, the server stops before the till heard
    // it, and the till's retry after the restart gets it, nothing run twice.
    for (int i = 0; i < 200 && Text("SELECT count(REPLY) FROM QOR_REMOTE_ANSWER WHERE REQUESTID = 'request-1'") != "1";
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // count(REPLY) counts only rows whose REPLY is not NULL, so "1" means the answer itself is in
    // the file. The loop above waits at most 200 × 10 ms, about 2 seconds.
    ASSERT_EQ(Text("SELECT count(REPLY) FROM QOR_REMOTE_ANSWER WHERE REQUESTID = 'request-1'"), "1");
    server_->Kill();
    server_->Start();
    // The old session and the same request id after a restart: the kept answer is returned and
    // nothing is charged again.
    const Reply again = settle(login.session(), "request-1");
    EXPECT_EQ(again.error(), "");
    ASSERT_EQ(again.results_size(), 1);
    EXPECT_EQ(Codec<int>::Get(again.results(0)), kCoreOk);
    EXPECT_EQ(Text("SELECT count(*) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ?", {kBooking}), "2");
    EXPECT_DOUBLE_EQ(std::stod(Text("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'")),
                     std::stod(creditBefore) + 10);
    // Only to that session's till, and only for that request: anything else
    // on a session of the server before is told to log in again.
    EXPECT_EQ(settle(std::string(48, 'a'), "request-1").error(), kUnknownSession);
    // The right old session but a new request id also gets the log-in-again text, since the
    // session itself did not survive the restart.
    EXPECT_EQ(settle(login.session(), "request-2").error(), kUnknownSession);

    // Done, but stopped before its answer was kept: the retry is told so, and nothing runs again.
    ASSERT_EQ(WriteDirect(File(), "UPDATE QOR_REMOTE_ANSWER SET REPLY = NULL WHERE REQUESTID = 'request-1'"), 1);
    server_->Kill();
    server_->Start();
    // This retry is refused with the server's text for that case, and the pay lines stay at 2.
    EXPECT_EQ(settle(login.session(), "request-1").error(), "该操作已在应用服务器上完成，但其应答已丢失，请查询后再定");
    EXPECT_EQ(Text("SELECT count(*) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ?", {kBooking}), "2");
}

TEST_F(RemoteServerTest, RefusesTillsWithoutTlsOrWithAWrongCertificate) {
    struct Case {
        const char* what;
        remote::RemoteSettings settings;
    };
    // The plain case keeps the server's address, drops the certificate and permits plain TCP, so
    // the TLS server is spoken to without TLS.
    remote::RemoteSettings plain = server_->TillSettings();
    plain.trustedCertificate.clear();
    plain.allowPlainLoopback = true;
    remote::RemoteSettings foreign = server_->TillSettings();
    // Trusting another certificate must fail the handshake with the real server.
    foreign.trustedCertificate = ForeignCertificate().certificate;
    for (const Case& c : {Case{"plain TCP to the TLS server", plain}, Case{"another certificate trusted", foreign}}) {
        SCOPED_TRACE(c.what);
        auto till = remote::OpenRemoteServer(c.settings);
        try {
            till->Login("wangjg", kDemoPassword);
            ADD_FAILURE() << "logged in";
        } catch (const ServerUnreachable& e) {
            // Both cases end as ServerUnreachable, whose text ends with the server's address.
            EXPECT_EQ(std::string(e.what()), "无法连接应用服务器 " + server_->Address());
        }
    }

    // Plain TCP is asked for only to a loopback address, and only where allowed.
    remote::RemoteSettings away = plain;
    // A non-loopback address with plain TCP is refused already at OpenRemoteServer, before any
    // call.
    away.address = "192.0.2.1:7443";
    EXPECT_THROW(remote::OpenRemoteServer(away), ServerError);
    remote::RemoteSettings notAllowed = plain;
    // A loopback address is refused as well when plain TCP is not explicitly allowed.
    notAllowed.allowPlainLoopback = false;
    EXPECT_THROW(remote::OpenRemoteServer(notAllowed), ServerError);

    // Nor does the server serve plain TCP beyond the loopback.
    std::string error;
    // The server program refuses to start with plain TCP on a wildcard address and exits with code
    // 2; its error output names the reason.
    EXPECT_EQ(RunServerProgram({"--db", File(), "--listen", "0.0.0.0:0", "--plain-loopback"}, &error), 2);
    EXPECT_NE(error.find("plain TCP only on a loopback address"), std::string::npos) << error;
}

TEST_F(RemoteServerTest, AServerDownSaysSoAndAfterARestartTillsLogInAgain) {
    auto till = Till();
    const std::string ctx = LogIn(*till, "zhangw");
    const std::string sql = "SELECT count(*) AS N FROM QOR_SYSINFO_SHOW";

    // With the process gone, the existing till gets ServerUnreachable, not a session error.
    server_->Kill();
    try {
        till->GetData(ctx, sql, {});
        ADD_FAILURE() << "answered with the server down";
    } catch (const ServerUnreachable& e) {
        EXPECT_EQ(std::string(e.what()), "无法连接应用服务器 " + server_->Address());
    }
    auto fresh = Till();
    // A new till cannot log in while the server is down.
    EXPECT_THROW(fresh->Login("zhangw", kDemoPassword), ServerUnreachable);

    server_->Start();
    try {
        // After the restart the old session is unknown to the server, so the old context is
        // refused with the log-in-again text until the till logs in again.
        till->GetData(ctx, sql, {});
        ADD_FAILURE() << "the old session was heard";
    } catch (const ServerError& e) {
        EXPECT_EQ(std::string(e.what()), "应用服务器上没有本机的会话（服务器可能已重新启动），请重新登录");
    }
    const std::string again = LogIn(*till, "zhangw");
    EXPECT_NO_THROW(till->GetData(again, sql, {}));
}

TEST_F(RemoteServerTest, ACallThatMeetsALostSessionAsksTheTillToLogInAgainAndIsSentOnceMore) {
    // The kernel's part, played here: what the clerk does in the login window.
    enum class Clerk { LogsIn, Cancels, ClaimsWithoutLoggingIn };
    // Chooses what the callback does when the till asks for a new login; the loops below change it
    // between rounds.
    Clerk clerk = Clerk::LogsIn;
    std::vector<std::string> reasons;
    std::vector<std::string> meanwhile;  // a call made while the window is open
    std::string ctx;
    const std::string sql = "SELECT count(*) AS N FROM QOR_SYSINFO_SHOW";
    remote::RemoteSettings settings = server_->TillSettings();
    // Called by the till when a call meets a lost session. It records the reason, then makes a
    // call on the same connection to check that this fails at once and does not open a second
    // login window. It returns whether the call should be sent once more.
    settings.loginAgain = [&](IServerConnection& connection, const std::string& reason) {
        reasons.push_back(reason);
        try {
            connection.GetData(ctx, sql, {});
            meanwhile.push_back("answered");
        } catch (const ServerError& e) {
            meanwhile.push_back(e.what());
        }
        if (clerk == Clerk::Cancels) return false;
        // Returns true without logging in: the resent call still meets the lost session and must
        // fail, not loop.
        if (clerk == Clerk::ClaimsWithoutLoggingIn) return true;
        // A successful login gives the same operator a new session; the old context stays usable,
        // as the later calls with ctx show.
        return connection.Login("wangjg", kDemoPassword).has_value();
    };
    auto till = remote::OpenRemoteServer(settings);
    ctx = LogIn(*till, "wangjg");
    auto& handler = dynamic_cast<IOrderHandlerServer&>(*till);
    const double due = std::stod(Text("SELECT RECEIVABLES FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kBooking}));
    const std::string creditBefore = Text("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'");
    // Exactly one login window, with the server's lost-session text as its reason.
    const std::vector<std::string> lostOnce = {kUnknownSession};

    // Logged in again, the settlement that met the lost session runs, once;
    // the call made meanwhile failed at once and asked no second login.
    server_->Kill();
    server_->Start();
    // The settlement meets the lost session, the callback logs in, and the call is resent once;
    // the order ends "A" with 2 lines and credit up by 10, which shows that it ran exactly once.
    EXPECT_EQ(handler.AccountHandledOrder(ctx, kBooking, "CC001", "", PayLines({{"X", due - 10}, {"G", 10}})), kCoreOk);
    EXPECT_EQ(reasons, lostOnce);
    // The call made inside the window failed with the lost-session text itself.
    EXPECT_EQ(meanwhile, lostOnce);
    EXPECT_EQ(Text("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kBooking}), "A");
    EXPECT_EQ(Text("SELECT count(*) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ?", {kBooking}), "2");
    EXPECT_DOUBLE_EQ(std::stod(Text("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'")),
                     std::stod(creditBefore) + 10);
    EXPECT_NO_THROW(till->GetData(ctx, sql, {}));

    // Cancelled, or a new session claimed but not opened: the call fails with
    // the server's text after one login window, and nothing ran.
    for (Clerk answer : {Clerk::Cancels, Clerk::ClaimsWithoutLoggingIn}) {
        SCOPED_TRACE(static_cast<int>(answer));
        clerk = answer;
        reasons.clear();
        // Each round restarts the server, so the session from the round before is lost again.
        server_->Kill();
        server_->Start();
        try {
            handler.CancelHandledOrder(ctx, "01000002");
            ADD_FAILURE() << "cancelled on a lost session";
        } catch (const ServerError& e) {
            EXPECT_EQ(std::string(e.what()), "应用服务器上没有本机的会话（服务器可能已重新启动），请重新登录");
        }
        // One window per call, whatever the clerk answers; the order keeps "B", so nothing ran.
        EXPECT_EQ(reasons, lostOnce);
        EXPECT_EQ(Text("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '01000002'"), "B");
    }

    // The session is still lost: a listing in parts refused at its start runs
    // whole on the new session.
    clerk = Clerk::LogsIn;
    reasons.clear();
    std::vector<std::size_t> parts;
    dynamic_cast<IPipeProxyServer&>(*till).GetMasterDetailBatches(
        ctx, "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1500) select i from n", {},
        "select :i as i", "D", 1000, [&](DataPacket& part) { parts.push_back(part.rows.size()); });
    EXPECT_EQ(reasons, lostOnce);
    EXPECT_EQ(parts, (std::vector<std::size_t>{1000, 500}));
}

TEST_F(RemoteServerTest, ATillLogsInAgainAfterARestartAndTheDeadSessionsHoldsAndClaimsLapseInTime) {
    auto till = Till();
    // Two operators on one till; both contexts belong to the same session.
    const std::string clerk = LogIn(*till, "zhangw");
    const std::string handlerCtx = LogIn(*till, "wangjg");
    auto& office = dynamic_cast<ITicketOfficeServer&>(*till);
    // A ticket of the settled booking issued and not yet printed: its print is this session's.
    const double due = std::stod(Text("SELECT RECEIVABLES FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kBooking}));
    // Settling the booking first, so that one of its seats can be issued as a ticket.
    ASSERT_EQ(dynamic_cast<IOrderHandlerServer&>(*till).AccountHandledOrder(handlerCtx, kBooking, "CC001", "",
                                                                            PayLines({{"X", due - 10}, {"G", 10}})),
              kCoreOk);
    const std::int64_t ticketSeat =
        std::stoll(Text("SELECT min(SEATCODE) FROM QOR_SEAT_SHOW WHERE ORDERCODE = ?", {kBooking}));
    // Every ticket call names the seat's product, read from the file.
    const std::string product = Text("SELECT PRODUCTCODE FROM QOR_SEAT_SHOW WHERE SEATCODE = ?", {Variant(ticketSeat)});
    auto issue = [&](ITicketOfficeServer& at) {
        // Returns the number of rows handed back: 1 when the ticket is given to this till to
        // print, 0 when another session holds the print claim.
        return at.OutputTicket(clerk, ticketSeat, "", "N", "", product).rows.size();
    };
    ASSERT_EQ(issue(office), 1u);
    // And four seats of the arena held in an order in the making.
    DataPacket delta;
    delta.fields = {{"SEATCODE", FieldType::Integer, 0, true, {}}, {"STATUS", FieldType::String, 1, false, {}}};
    for (int i = 0; i < 4; ++i) {
        // OFFSET i picks the i-th free normal seat of section A1 by seat code, so the four seats
        // are distinct and the same for each till.
        const std::int64_t seat =
            std::stoll(Text("SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = 'P0000009' "
                            "AND SECTIONCODE = 'A1' AND KIND = 'N' AND STATUS = 'F' ORDER BY "
                            "SEATCODE LIMIT 1 OFFSET ?",
                            {Variant(std::int64_t{i})}));
        delta.rows.push_back({RowKind::Modified, {Variant(seat), Variant("B")}, {}});
    }
    // Holds the four seats in a new order under zhangw; the one returned row carries the order
    // code.
    const DataPacket held = office.CreateOrderAndBooking(false, clerk, "P0000009", "A1", 4, delta);
    ASSERT_EQ(held.rows.size(), 1u);
    const std::string heldCode =
        held.rows[0].values[static_cast<std::size_t>(held.FieldIndex("ORDERCODE"))].GetString();

    server_->Kill();
    server_->Start();
    // The same till reaches the server again by itself; its session is gone, and a login opens a new one.
    EXPECT_THROW(office.ReleaseSeat(clerk, heldCode), ServerError);
    // Logging in again gives the same context text as before the restart.
    ASSERT_EQ(LogIn(*till, "zhangw"), clerk);
    auto other = Till();
    const std::string street = LogIn(*other, "liuy");
    auto& otherOffice = dynamic_cast<ITicketOfficeServer&>(*other);

    // The dead session's hold and print claim stand while they are fresh, as a dead till's do.
    EXPECT_TRUE(otherOffice.CreateOrderAndBooking(false, street, "P0000009", "A1", 4, delta).rows.empty());
    // The print claim of the dead session still stands, so the till that logged in again cannot
    // issue the ticket yet.
    EXPECT_EQ(issue(office), 0u);
    EXPECT_EQ(Text("SELECT count(*) FROM QOR_SEAT_SHOW WHERE ORDERCODE = ? AND STATUS = 'B'", {heldCode}), "4");

    // A day later both have lapsed: the seats are sold to the other till, and
    // the ticket, issued once, is printed by the till that logged in again.
    const Variant dayAgo(DateTimeToServerText(qor::IncDay(qor::Now(), -1)));
    ASSERT_EQ(WriteDirect(File(), "UPDATE QOR_ORDER_SHOW SET CREATETIME = ? WHERE ORDERCODE = ?",
                          {dayAgo, Variant(heldCode)}),
              1);
    ASSERT_EQ(WriteDirect(File(), "UPDATE QOR_TICKET_SHOW SET PRINTCLAIMTIME = ? WHERE SEATCODE = ?",
                          {dayAgo, Variant(ticketSeat)}),
              1);
    // Booking now succeeds for the other till, and the stale order is set to "C".
    const DataPacket taken = otherOffice.CreateOrderAndBooking(false, street, "P0000009", "A1", 4, delta);
    ASSERT_EQ(taken.rows.size(), 1u);
    EXPECT_EQ(Text("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {heldCode}), "C");
    ASSERT_EQ(issue(office), 1u);
    // The ticket is printed once: one ticket row, and the seat ends with status "O".
    EXPECT_TRUE(office.TicketPrinted(clerk, kBooking, ticketSeat));
    EXPECT_EQ(Text("SELECT count(*) FROM QOR_TICKET_SHOW WHERE SEATCODE = ?", {Variant(ticketSeat)}), "1");
    EXPECT_EQ(Text("SELECT STATUS FROM QOR_SEAT_SHOW WHERE SEATCODE = ?", {Variant(ticketSeat)}), "O");
}

TEST_F(RemoteServerTest, AServerKilledDuringASettlementLeavesItUntouchedAndTheRetrySaysWhy) {
    auto till = Till();
    const std::string ctx = LogIn(*till, "wangjg");
    const double due = std::stod(Text("SELECT RECEIVABLES FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kBooking}));
    auto& handler = dynamic_cast<IOrderHandlerServer&>(*till);
    auto settle = [&] {
        return handler.AccountHandledOrder(ctx, kBooking, "CC001", "", PayLines({{"X", due - 10}, {"G", 10}}));
    };

    // Another program holds the write lock, so the settlement waits inside
    // the server when the server dies.
    SqliteDatabase other(File(), SQLITE_OPEN_READWRITE);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the server's settlement blocks on it.
    ASSERT_EQ(sqlite3_exec(other.Handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto call = std::async(std::launch::async, settle);
    // 300 ms gives the call time to reach the server and wait on the lock before the kill.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    server_->Kill();
    // The till's call fails with a ServerError, not a hang.
    EXPECT_THROW(call.get(), ServerError);
    // The lock is released only after the kill, so the dead server's settlement never committed:
    // the order stays "B" with 0 lines.
    ASSERT_EQ(sqlite3_exec(other.Handle(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(Text("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kBooking}), "B");
    EXPECT_EQ(Text("SELECT count(*) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ?", {kBooking}), "0");

    server_->Start();
    try {
        // The old context on the old session is refused after the restart, since this till has no
        // callback for a new login.
        settle();
        ADD_FAILURE() << "settled on a session of the server before";
    } catch (const ServerError& e) {
        EXPECT_EQ(std::string(e.what()), "应用服务器上没有本机的会话（服务器可能已重新启动），请重新登录");
    }
    const std::string again = LogIn(*till, "wangjg");
    auto& office = dynamic_cast<ITicketOfficeServer&>(*till);
    // After logging in again, the server reports the booking as one that may have failed to
    // settle; a fresh settlement then succeeds and writes 2 lines.
    EXPECT_TRUE(office.ISAccountFail(again, kBooking));
    EXPECT_EQ(handler.AccountHandledOrder(again, kBooking, "CC001", "", PayLines({{"X", due - 10}, {"G", 10}})),
              kCoreOk);
    EXPECT_EQ(Text("SELECT count(*) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ?", {kBooking}), "2");
}

TEST_F(RemoteServerTest, ATillRetryingASettlementWhoseAnswerIsLateGetsTheFirstAnswer) {
    // Each try waits half a second; the retries carry the first one's request id.
    remote::RemoteSettings settings = server_->TillSettings();
    // Short tries with many retries, so that the call times out several times while the server is
    // still waiting.
    settings.callTimeout = std::chrono::milliseconds(500);
    settings.retries = 20;
    auto till = remote::OpenRemoteServer(settings);
    const std::string ctx = LogIn(*till, "wangjg");
    const double due = std::stod(Text("SELECT RECEIVABLES FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kBooking}));
    const std::string creditBefore = Text("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'");

    // The server's settlement waits for a lock past the first tries' time.
    SqliteDatabase other(File(), SQLITE_OPEN_READWRITE);
    ASSERT_EQ(sqlite3_exec(other.Handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto call = std::async(std::launch::async, [&] {
        return dynamic_cast<IOrderHandlerServer&>(*till).AccountHandledOrder(ctx, kBooking, "CC001", "",
                                                                             PayLines({{"X", due - 10}, {"G", 10}}));
    });
    // 1200 ms is more than two tries of 500 ms, so at least two retries carrying the same request
    // id go out while the first call still waits on the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ASSERT_EQ(sqlite3_exec(other.Handle(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    // The till gets kCoreOk and the credit rises by 10 only once, which shows that the retries did
    // not run the settlement again.
    EXPECT_EQ(call.get(), kCoreOk);
    EXPECT_EQ(Text("SELECT count(*) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ?", {kBooking}), "2");
    EXPECT_DOUBLE_EQ(std::stod(Text("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'")),
                     std::stod(creditBefore) + 10);
}

TEST_F(RemoteServerTest, ASettlementWhoseAnswerTheNetworkDroppedIsAnsweredAgainAndChargedOnce) {
    // Placed between the till and the server so that the settlement's answer can be lost.
    AnswerDroppingProxy proxy(server_->Address());
    remote::RemoteSettings settings = server_->TillSettings();
    settings.address = proxy.Address();
    auto till = remote::OpenRemoteServer(settings);
    const std::string ctx = LogIn(*till, "wangjg");
    const double due = std::stod(Text("SELECT RECEIVABLES FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kBooking}));
    const std::string creditBefore = Text("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'");

    // The server's answer to the settlement never reaches the till; once the
    // settlement is in the file, the connection breaks and the till tries again.
    proxy.Swallow();
    auto call = std::async(std::launch::async, [&] {
        return dynamic_cast<IOrderHandlerServer&>(*till).AccountHandledOrder(ctx, kBooking, "CC001", "",
                                                                             PayLines({{"X", due - 10}, {"G", 10}}));
    });
    // Polls the file for status "A" for at most 20 seconds, as the sign that the settlement has
    // committed.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Text("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kBooking}) != "A" &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(Text("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {kBooking}), "A");
    // 200 ms more with no result confirms that the answer really was swallowed.
    EXPECT_EQ(call.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "an answer got through";
    // Breaking the link makes the till reconnect through a new, non-swallowing link and retry with
    // the same request id.
    proxy.Cut();

    EXPECT_EQ(call.get(), kCoreOk);
    EXPECT_EQ(Text("SELECT count(*) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ?", {kBooking}), "2");
    // One report row and 2 lines show that the settlement ran once, even though it was sent twice.
    EXPECT_EQ(Text("SELECT count(*) FROM QOR_REPORT_SHOW WHERE ORDERCODE = ?", {kBooking}), "1");
    EXPECT_DOUBLE_EQ(std::stod(Text("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'")),
                     std::stod(creditBefore) + 10);
}

TEST_F(RemoteServerTest, TwoTillsRacingForTheSameSeatsNeverBothGetThem) {
    // Four seats of the arena, taken by two tills at once, round after round.
    std::vector<std::int64_t> four;
    // The first four free normal seats of section A1, so both tills ask for exactly the same
    // seats.
    for (int i = 0; i < 4; ++i)
        four.push_back(
            std::stoll(Text("SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = 'P0000009' AND "
                            "SECTIONCODE = 'A1' AND KIND = 'N' AND STATUS = 'F' ORDER BY SEATCODE "
                            "LIMIT 1 OFFSET ?",
                            {Variant(std::int64_t{i})})));
    DataPacket delta;
    delta.fields = {{"SEATCODE", FieldType::Integer, 0, true, {}}, {"STATUS", FieldType::String, 1, false, {}}};
    for (std::int64_t seat : four) delta.rows.push_back({RowKind::Modified, {Variant(seat), Variant("B")}, {}});

    auto tillA = Till();
    auto tillB = Till();
    const std::string ctxA = LogIn(*tillA, "zhangw");
    const std::string ctxB = LogIn(*tillB, "liuy");
    auto& officeA = dynamic_cast<ITicketOfficeServer&>(*tillA);
    auto& officeB = dynamic_cast<ITicketOfficeServer&>(*tillB);
    // Either till alone gets them.
    for (auto [office, ctx] : {std::pair{&officeA, ctxA}, std::pair{&officeB, ctxB}}) {
        const DataPacket order = office->CreateOrderAndBooking(false, ctx, "P0000009", "A1", 4, delta);
        ASSERT_EQ(order.rows.size(), 1u);
        ASSERT_TRUE(office->ReleaseSeat(
            ctx, order.rows[0].values[static_cast<std::size_t>(order.FieldIndex("ORDERCODE"))].GetString()));
    }
    for (int round = 0; round < 20; ++round) {
        auto lock = [&](ITicketOfficeServer& office, const std::string& ctx) {
            return office.CreateOrderAndBooking(false, ctx, "P0000009", "A1", 4, delta);
        };
        // Both bookings start together on their own threads; SQLite's locking decides which one
        // takes the seats.
        auto a = std::async(std::launch::async, lock, std::ref(officeA), ctxA);
        auto b = std::async(std::launch::async, lock, std::ref(officeB), ctxB);
        const DataPacket orderA = a.get(), orderB = b.get();
        // true counts as 1, so the sum is 1 only when exactly one of the two orders is empty: both
        // empty or both filled fails.
        ASSERT_EQ(orderA.rows.empty() + orderB.rows.empty(), 1) << "round " << round;
        auto& winner = orderA.rows.empty() ? officeB : officeA;
        const DataPacket& order = orderA.rows.empty() ? orderB : orderA;
        const std::string code =
            order.rows[0].values[static_cast<std::size_t>(order.FieldIndex("ORDERCODE"))].GetString();
        // The winning order holds all four seats, never some of them.
        EXPECT_EQ(Text("SELECT count(*) FROM QOR_SEAT_SHOW WHERE ORDERCODE = ?", {code}), "4");
        // The winner releases them so that each round starts with the seats free again.
        ASSERT_TRUE(winner.ReleaseSeat(orderA.rows.empty() ? ctxB : ctxA, code)) << "round " << round;
    }
}

TEST(RemoteAddressTest, TellsLoopbackAddresses) {
    // Loopback by number anywhere in the 127 range, by the name localhost, or by IPv6 ::1 counts;
    // a name that merely starts with a loopback number, a wildcard, a private address or any other
    // host does not.
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1:7443", true}, {"127.1.2.3:1", true},       {"localhost:7443", true}, {"[::1]:7443", true},
        {"10.0.0.1:7443", false}, {"127.0.0.1.evil:1", false}, {"server:7443", false},   {"0.0.0.0:0", false},
    };
    for (const auto& [address, loopback] : cases) EXPECT_EQ(remote::IsLoopbackAddress(address), loopback) << address;
}

}  // namespace
}  // namespace qor::platform::testing
