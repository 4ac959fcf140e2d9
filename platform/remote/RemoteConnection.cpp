/*
 * Talks to the application server over gRPC through one RemoteConnection object that implements
 * every interface. Each method turns its arguments into a Call naming an operation, sends it, and
 * turns the single result back into its return type. Most methods go through Invoke, which looks
 * up the operation's name and whether it writes, then uses Send for one reply or InParts and
 * Stream for an answer split over a server stream. Every Call carries the session stored by Login
 * and read under mutex_; when the server reports an unknown session, SessionRenewed may run the
 * settings' login hook, and the call is resent once on the new session. Calls that meet no server,
 * or get no answer in time, are resent up to settings_.retries times, and Fail turns a final gRPC
 * status into ServerUnreachable or ServerError.
 */
#include "RemoteConnection.h"

#include <grpcpp/grpcpp.h>
#include <openssl/rand.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <utility>

#include "Digest.h"
#include "QORRemote.grpc.pb.h"
#include "RemoteOperations.h"
#include "WireCodec.h"

namespace qor::platform::remote {

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened throws ServerError naming the
// path, so OpenRemoteServer stops before any channel is made.
std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ServerError("无法读取应用服务器的证书文件：" + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the request id attached to writing calls from 16 bytes produced by OpenSSL's RAND_bytes
// and passed through qor::LowerHex. When RAND_bytes reports anything other than 1, it throws
// instead of sending an id.
std::string NewRequestId() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw ServerError("no random bytes for a request id");
    return qor::LowerHex({reinterpret_cast<const char*>(bytes), sizeof bytes});
}

template <class Args, std::size_t... I, class... A>
void PutArgs(Call& call, std::index_sequence<I...>, const A&... a) {
    (Codec<std::tuple_element_t<I, Args>>::Put(a, call.add_args()), ...);
}

// One object serves all six interfaces, so every method shares the same channel, stub, session and
// login-again flag. It is made only by OpenRemoteServer, which returns it as IServerConnection.
class RemoteConnection final : public IServerConnection,
                               public IPipeProxyServer,
                               public ITicketOfficeServer,
                               public IOrderHandlerServer,
                               public IProductServer,
                               public IMemberAccountServer {
public:
    // The stub is built on the same channel kept in channel_, so the readiness waits in Send and
    // Stream watch the connection the calls actually use.
    RemoteConnection(RemoteSettings settings, std::shared_ptr<grpc::Channel> channel)
        : settings_(std::move(settings)), channel_(channel), stub_(ServerContract::NewStub(channel)) {}

    // --- the pipe and the login ------------------------------------------------
    DataPacket GetData(const std::string& context, const std::string& sql,
                       const std::vector<Variant>& params) override {
        // Like every method here except Login and GetMasterDetailBatches, this forwards its
        // arguments unchanged to Invoke, keyed by the member it overrides. The operation name,
        // argument encoding and result decoding therefore come from that member rather than being
        // written out here.
        return Invoke<&IServerConnection::GetData>(context, sql, params);
    }
    int ExecSQL(const std::string& context, const std::string& sql, const std::vector<Variant>& params) override {
        return Invoke<&IServerConnection::ExecSQL>(context, sql, params);
    }
    std::optional<OperatorInfo> Login(const std::string& userCode, const std::string& password) override {
        // Built by hand and sent as a non-writing call without a request id. Its session field
        // carries whatever session_ holds, which is the default-constructed string until a login
        // succeeds.
        Call call;
        call.set_operation(kLoginOperation);
        call.set_session(Session());
        Codec<std::string>::Put(userCode, call.add_args());
        Codec<std::string>::Put(password, call.add_args());
        Reply reply = Send(call, false);
        auto op = Codec<std::optional<OperatorInfo>>::Get(Result(reply));
        // Only a login that returned operator information replaces the stored session, using the
        // session the reply carries. A refused login keeps the previous session.
        if (op) {
            std::lock_guard lock(mutex_);
            session_ = reply.session();
        }
        return op;
    }

    // --- the pipe proxy ----------------------------------------------------------
    DataPacket GetMasterDetailData(const std::string& context, const std::string& masterSql,
                                   const std::vector<Variant>& masterParams, const std::string& detailSql,
                                   const std::string& detailName) override {
        return Invoke<&IPipeProxyServer::GetMasterDetailData>(context, masterSql, masterParams, detailSql, detailName);
    }
    void GetMasterDetailBatches(const std::string& context, const std::string& masterSql,
                                const std::vector<Variant>& masterParams, const std::string& detailSql,
                                const std::string& detailName, std::size_t batchRows,
                                const std::function<void(DataPacket&)>& take) override {
        // Built by hand because the answer arrives as a stream of whole packets, each handed to
        // take as it arrives, rather than as one assembled result. No request id is set.
        Call call;
        call.set_operation(kBatchesOperation);
        call.set_session(Session());
        // The two strings before masterParams and the two after it share one Codec<std::string>
        // loop, which keeps the parameter order context, masterSql, masterParams, detailSql,
        // detailName, batchRows.
        for (const std::string* text : {&context, &masterSql}) Codec<std::string>::Put(*text, call.add_args());
        Codec<std::vector<Variant>>::Put(masterParams, call.add_args());
        for (const std::string* text : {&detailSql, &detailName}) Codec<std::string>::Put(*text, call.add_args());
        Codec<std::size_t>::Put(batchRows, call.add_args());
        // Uses settings_.listingTimeout as the deadline for the whole stream, not callTimeout.
        // Each part must hold exactly one result that decodes to a DataPacket. take gets a
        // non-const packet, and an exception it throws leaves Stream unhandled.
        Stream(call, settings_.listingTimeout, [&](const Reply& part) {
            DataPacket packet = Codec<DataPacket>::Get(Result(part));
            take(packet);
        });
    }

    // --- the member system -------------------------------------------------------
    DataPacket GetUserInfo(const std::string& context, const std::string& memberId, const std::string& cardNo,
                           const std::string& name, const std::string& certificateType,
                           const std::string& certificateNum, const std::string& tel, const std::string& mobile,
                           const std::string& subOwnerCode) override {
        return Invoke<&IMemberAccountServer::GetUserInfo>(context, memberId, cardNo, name, certificateType,
                                                          certificateNum, tel, mobile, subOwnerCode);
    }
    int ComsumeInfoPost(const DataPacket& orderData, const std::string& consumeText,
                        const std::string& context) override {
        return Invoke<&IMemberAccountServer::ComsumeInfoPost>(orderData, consumeText, context);
    }
    int ComsumeInfoPost_OrderHandle(const std::string& context, const std::string& orderCode,
                                    const std::string& consumeText) override {
        return Invoke<&IMemberAccountServer::ComsumeInfoPost_OrderHandle>(context, orderCode, consumeText);
    }

    // --- order handling ------------------------------------------------------------
    int AccountHandledOrder(const std::string& context, const std::string& orderCode, const std::string& creditCompany,
                            const std::string& memberPassword, const DataPacket& payLines) override {
        return Invoke<&IOrderHandlerServer::AccountHandledOrder>(context, orderCode, creditCompany, memberPassword,
                                                                 payLines);
    }
    int CancelHandledOrder(const std::string& context, const std::string& orderCode) override {
        return Invoke<&IOrderHandlerServer::CancelHandledOrder>(context, orderCode);
    }

    // --- the box office ------------------------------------------------------------
    DataPacket GetSeat(const std::string& context, const std::string& sectionCode,
                       const std::string& productCode) override {
        return Invoke<&ITicketOfficeServer::GetSeat>(context, sectionCode, productCode);
    }
    DataPacket GetSaleClass(const std::string& context, const std::string& productCode) override {
        return Invoke<&ITicketOfficeServer::GetSaleClass>(context, productCode);
    }
    DataPacket GetProductPrivilege(const std::string& context, const std::string& productCode) override {
        return Invoke<&ITicketOfficeServer::GetProductPrivilege>(context, productCode);
    }
    DataPacket GetPrice(const std::string& context, const std::string& productCode) override {
        return Invoke<&ITicketOfficeServer::GetPrice>(context, productCode);
    }
    DataPacket GetSection(const std::string& context, const std::string& productCode,
                          const std::string& sectionCode) override {
        return Invoke<&ITicketOfficeServer::GetSection>(context, productCode, sectionCode);
    }
    DataPacket GetTicketFace(const std::string& context, const std::string& productCode) override {
        return Invoke<&ITicketOfficeServer::GetTicketFace>(context, productCode);
    }
    DataPacket GetValidPlaceBrief(const std::string& context, bool validOnly) override {
        return Invoke<&ITicketOfficeServer::GetValidPlaceBrief>(context, validOnly);
    }
    DataPacket GetProductClassBrief(const std::string& context) override {
        return Invoke<&ITicketOfficeServer::GetProductClassBrief>(context);
    }
    DataPacket SearchProduct(const std::string& context, const DataPacket& conditions) override {
        return Invoke<&ITicketOfficeServer::SearchProduct>(context, conditions);
    }
    DataPacket CreateOrderAndBooking(bool isBook, const std::string& context, const std::string& productCode,
                                     const std::string& sectionCode, int seatCount,
                                     const DataPacket& seatDelta) override {
        return Invoke<&ITicketOfficeServer::CreateOrderAndBooking>(isBook, context, productCode, sectionCode, seatCount,
                                                                   seatDelta);
    }
    int SaleAccount(const std::string& context, const std::string& params, const DataPacket& orderData,
                    const DataPacket& groupMoneyData, const DataPacket& payModeMoneyData) override {
        return Invoke<&ITicketOfficeServer::SaleAccount>(context, params, orderData, groupMoneyData, payModeMoneyData);
    }
    bool SaveFreeBookInfo(const std::string& context, const std::string& action, const std::string& saleSort,
                          const std::string& orderCode, const DataPacket& orderData) override {
        return Invoke<&ITicketOfficeServer::SaveFreeBookInfo>(context, action, saleSort, orderCode, orderData);
    }
    bool ISAccountFail(const std::string& context, const std::string& orderCode) override {
        return Invoke<&ITicketOfficeServer::ISAccountFail>(context, orderCode);
    }
    bool ReleaseSeat(const std::string& context, const std::string& orderCode) override {
        return Invoke<&ITicketOfficeServer::ReleaseSeat>(context, orderCode);
    }
    DataPacket CreateOrderByBatch(const std::string& batchCode, const std::string& context,
                                  const std::string& productCode, const std::string& sectionCode, int seatCount,
                                  const DataPacket& seatDelta) override {
        return Invoke<&ITicketOfficeServer::CreateOrderByBatch>(batchCode, context, productCode, sectionCode, seatCount,
                                                                seatDelta);
    }
    bool ReleaseBatch(const std::string& context, const std::string& batchCode) override {
        return Invoke<&ITicketOfficeServer::ReleaseBatch>(context, batchCode);
    }
    int BatchAccount(const std::string& context, const std::string& params, const std::string& batchCode,
                     const DataPacket& cartList, const DataPacket& groupMoneyData,
                     const DataPacket& payLines) override {
        return Invoke<&ITicketOfficeServer::BatchAccount>(context, params, batchCode, cartList, groupMoneyData,
                                                          payLines);
    }
    DataPacket GetSaleClassByBatch(const std::string& context, const std::string& productCode,
                                   const std::string& saleClassCode) override {
        return Invoke<&ITicketOfficeServer::GetSaleClassByBatch>(context, productCode, saleClassCode);
    }
    DataPacket GetSeatByBatch(const std::string& context, const std::string& orderCode) override {
        return Invoke<&ITicketOfficeServer::GetSeatByBatch>(context, orderCode);
    }
    DataPacket OutputTicket(const std::string& context, std::int64_t seatCode, const std::string& kind,
                            const std::string& isGift, const std::string& saleClassCode,
                            const std::string& productCode) override {
        return Invoke<&ITicketOfficeServer::OutputTicket>(context, seatCode, kind, isGift, saleClassCode, productCode);
    }
    DataPacket GetTicketInfo(const std::string& context, const std::string& orderCode, std::int64_t seatCode) override {
        return Invoke<&ITicketOfficeServer::GetTicketInfo>(context, orderCode, seatCode);
    }
    bool TicketPrinted(const std::string& context, const std::string& orderCode, std::int64_t seatCode) override {
        return Invoke<&ITicketOfficeServer::TicketPrinted>(context, orderCode, seatCode);
    }
    bool TicketPrintFailed(const std::string& context, const std::string& orderCode, std::int64_t seatCode) override {
        return Invoke<&ITicketOfficeServer::TicketPrintFailed>(context, orderCode, seatCode);
    }
    bool RenewTicketPrintClaim(const std::string& context, const std::string& orderCode,
                               std::int64_t seatCode) override {
        return Invoke<&ITicketOfficeServer::RenewTicketPrintClaim>(context, orderCode, seatCode);
    }
    std::string TicketPrintingElsewhere(const std::string& context, std::int64_t seatCode,
                                        const std::string& productCode) override {
        return Invoke<&ITicketOfficeServer::TicketPrintingElsewhere>(context, seatCode, productCode);
    }
    int CheckSaleTicketNum(const std::string& context, int seatCount, const std::string& productCode) override {
        return Invoke<&ITicketOfficeServer::CheckSaleTicketNum>(context, seatCount, productCode);
    }
    DataPacket QueryGroupMaxSaleMoney(const std::string& context, const std::string& fieldNames,
                                      const std::string& conditions) override {
        return Invoke<&ITicketOfficeServer::QueryGroupMaxSaleMoney>(context, fieldNames, conditions);
    }
    bool CheckGroupSaleMoney(const std::string& nodeCode, const std::string& groupCode, const std::string& context,
                             double money) override {
        return Invoke<&ITicketOfficeServer::CheckGroupSaleMoney>(nodeCode, groupCode, context, money);
    }

    // --- product management ------------------------------------------------------------
    std::vector<DataPacket> GetPreData(const std::string& context) override {
        return Invoke<&IProductServer::GetPreData>(context);
    }
    DataPacket GetProductEx(const std::string& context, const DataPacket& conditions) override {
        return Invoke<&IProductServer::GetProductEx>(context, conditions);
    }
    std::string SetProduct(const std::string& context, const DataPacket& delta) override {
        return Invoke<&IProductServer::SetProduct>(context, delta);
    }
    DataPacket GetDesignatedSponsor(const std::string& context, const std::string& productCode) override {
        return Invoke<&IProductServer::GetDesignatedSponsor>(context, productCode);
    }
    int SetDesignatedSponsor(const std::string& context, const DataPacket& delta) override {
        return Invoke<&IProductServer::SetDesignatedSponsor>(context, delta);
    }
    bool CopyProduct(const std::string& context, const std::string& productCode, const DataPacket& copy) override {
        return Invoke<&IProductServer::CopyProduct>(context, productCode, copy);
    }
    int ChangeProductStatus(const std::string& context, TProductStatusStep step,
                            const std::string& productCode) override {
        return Invoke<&IProductServer::ChangeProductStatus>(context, step, productCode);
    }
    DataPacket GetProductOperators(const std::string& context, const std::string& role) override {
        return Invoke<&IProductServer::GetProductOperators>(context, role);
    }

private:
    // The member pointer settles everything at compile time: MemberTraits gives the parameter
    // tuple and the result type, kOperation gives the name and the writes flag, and
    // kAnswersInParts picks the streamed path. The static_asserts stop a method from compiling
    // when its argument count differs from its declaration or its operation is not listed.
    template <auto Member, class... A>
    typename MemberTraits<decltype(Member)>::Result Invoke(const A&... a) {
        using Traits = MemberTraits<decltype(Member)>;
        using Args = typename Traits::Args;
        static_assert(sizeof...(A) == std::tuple_size_v<Args>);
        constexpr OperationInfo info = kOperation<Member>;
        static_assert(info.name != nullptr, "an operation missing from QOR_REMOTE_OPERATIONS");
        Call call;
        call.set_operation(info.name);
        PutArgs<Args>(call, std::make_index_sequence<sizeof...(A)>{}, a...);
        // Only writing operations get a request id. It is made once here, so every resend by Send
        // carries the same id.
        if (info.writes) call.set_request_id(NewRequestId());
        // The session is read last, when the Call is otherwise complete. Send and Stream overwrite
        // it if the session is renewed.
        call.set_session(Session());
        // The streamed branch goes through Stream with callTimeout and never passes info.writes to
        // Fail, so a late answer there gets the plain timeout message.
        if constexpr (kAnswersInParts<Member>) {
            return InParts(call);
        } else {
            Reply reply = Send(call, info.writes);
            return Codec<typename Traits::Result>::Get(Result(reply));
        }
    }

    // A read's packet, part by part as the server writes them.
    DataPacket InParts(const Call& call) {
        // first tells GetPacketPart which part starts the packet and stays true until a part has
        // been merged.
        DataPacket packet;
        bool first = true;
        Stream(call, settings_.callTimeout, [&](const Reply& part) {
            const Value& value = Result(part);
            // Every part's single result must be a packet. Any other kind is reported through
            // WrongValue before anything is merged.
            if (value.v_case() != Value::kPacket) WrongValue("packet");
            GetPacketPart(value.packet(), &packet, first);
            first = false;
        });
        // A stream that ended with no parts at all still has first set, and is reported as a
        // missing packet rather than returned empty.
        if (first) WrongValue("packet");
        return packet;
    }

    // A call answered by a stream of replies, each handed to `take`; sent
    // again (it only reads) when it met no server, or no answer in time,
    // before anything came, and on the new session when it was refused for
    // a session the server had lost before any part came.
    void Stream(Call call, std::chrono::milliseconds timeout, const std::function<void(const Reply&)>& take) {
        // Allows at most one session renewal per call. After that, an unknown-session error is
        // thrown like any other.
        bool renewed = false;
        // attempt counts sends, and a lost-server retry happens only while attempt <
        // settings_.retries, so retries = 2 allows three sends. A resend after renewal also
        // advances attempt.
        for (int attempt = 0;; ++attempt) {
            // Each attempt first waits up to connectTimeout for the channel. A channel still not
            // connected fails as UNAVAILABLE, and Fail reports it as ServerUnreachable without
            // using the retry count.
            if (!channel_->WaitForConnected(std::chrono::system_clock::now() + settings_.connectTimeout))
                Fail(grpc::Status(grpc::StatusCode::UNAVAILABLE, "not connected"));
            // A new ClientContext is made for each attempt, since a gRPC context serves one call.
            // Its deadline covers the whole stream.
            grpc::ClientContext ctx;
            ctx.set_deadline(std::chrono::system_clock::now() + timeout);
            auto reader = stub_->InvokeStream(&ctx, call);
            Reply part;
            bool any = false;
            bool taken = false;
            bool again = false;
            // any notes that some reply arrived, error or not, and rules out the lost-server
            // retry. taken notes that a part reached take, and rules out renewal, since a resend
            // would hand those parts over again.
            while (!again && reader->Read(&part)) {
                any = true;
                // A reply with an error ends the stream. The call is cancelled and the reader
                // finished before deciding what to do, so no further parts are read.
                if (!part.error().empty()) {
                    ctx.TryCancel();
                    reader->Finish();
                    // Throws unless nothing was taken yet, no renewal happened in this call, and
                    // SessionRenewed opened a new session. Only then is the loop left so the call
                    // can be resent.
                    if (taken || renewed || !SessionRenewed(part.error())) throw ServerError(part.error());
                    again = true;
                    continue;
                }
                taken = true;
                take(part);
            }
            if (again) {
                renewed = true;
                // The resend carries the session the login hook stored, read under the mutex.
                call.set_session(Session());
                continue;
            }
            // Finish returns the stream's final status; ok means every part has already been
            // handed to take.
            const grpc::Status status = reader->Finish();
            if (status.ok()) return;
            // A lost server or a missed deadline is retried only when no reply at all arrived. A
            // stream that broke midway goes to Fail instead of being replayed from its first part.
            if (Lost(status) && !any && attempt < settings_.retries) continue;
            Fail(status);
        }
    }

    // These two statuses mean the call met no server or got no answer in time. Any other status
    // counts as a refusal and is never retried.
    static bool Lost(const grpc::Status& status) {
        return status.error_code() == grpc::StatusCode::UNAVAILABLE ||
               status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED;
    }

    // Returns a copy made under mutex_, so Login or the login-again hook can replace session_
    // while other threads read it.
    std::string Session() const {
        std::lock_guard lock(mutex_);
        return session_;
    }

    // Every reply used here must carry exactly one result. Zero or several are reported through
    // WrongValue as "one answer".
    static const Value& Result(const Reply& reply) {
        if (reply.results_size() != 1) WrongValue("one answer");
        return reply.results(0);
    }

    // One call; a call that met no server, or whose answer did not come in
    // time, is sent again with the same request id, and so is one whose
    // session was renewed after the server had lost it.
    Reply Send(Call& call, bool writes) {
        bool renewed = false;
        for (int attempt = 0;; ++attempt) {
            // A channel that lost its server fails at once until it is back:
            // it gets a moment to connect (again), and no server then is no server.
            if (!channel_->WaitForConnected(std::chrono::system_clock::now() + settings_.connectTimeout))
                Fail(grpc::Status(grpc::StatusCode::UNAVAILABLE, "not connected"), writes);
            // first_send is true only for attempt 0 before any renewal. Resends after a lost
            // server or a renewal are marked false, and a write keeps its request id.
            call.set_first_send(attempt == 0 && !renewed);
            grpc::ClientContext ctx;
            // Each attempt gets the full callTimeout again. With callTimeout 10 s and retries 2, a
            // call can wait up to three times 10 s for answers, plus the connect waits.
            ctx.set_deadline(std::chrono::system_clock::now() + settings_.callTimeout);
            Reply reply;
            const grpc::Status status = stub_->Invoke(&ctx, call, &reply);
            if (status.ok()) {
                // A transport success can still carry a server error in reply.error(). Only an
                // empty error returns the reply.
                if (reply.error().empty()) return reply;
                // Any server error other than an unknown session, or one arriving after a renewal,
                // is thrown as ServerError and not resent.
                if (renewed || !SessionRenewed(reply.error())) throw ServerError(reply.error());
                renewed = true;
                call.set_session(Session());
                continue;
            }
            // Only UNAVAILABLE and DEADLINE_EXCEEDED are retried. writes goes to Fail, so a write
            // that timed out tells the operator to check whether it took effect.
            if (Lost(status) && attempt < settings_.retries) continue;
            Fail(status, writes);
        }
    }

    // A call that met a session the server no longer knows: the settings'
    // hook lets the operator log in again, one at a time, and not for a call
    // made while it runs (the login window's own events). True when a new
    // session was opened.
    bool SessionRenewed(const std::string& error) {
        // Returns false without running the hook when the error text is not exactly
        // kUnknownSessionText or no hook is set. The caller then throws the error as it is.
        if (error != kUnknownSessionText || !settings_.loginAgain) return false;
        // exchange sets the flag and returns its old value. A call arriving while another
        // login-again runs gets false and fails with its own error instead of starting a second
        // login.
        if (loggingInAgain_.exchange(true)) return false;
        // The guard clears the flag whenever the function leaves, whether the hook returns or
        // throws, so a failed login does not block later renewals.
        struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag = false; }
        } done{loggingInAgain_};
        // The hook receives this connection, so it can call Login, which stores the new session
        // that the caller then reads through Session.
        return settings_.loginAgain(*this, error);
    }

    // Logs each failure to stderr with the address, the message and the numeric code, then throws.
    // An ok status returns without logging or throwing.
    void Fail(const grpc::Status& status, bool writes = false) {
        if (status.ok()) return;
        std::fprintf(stderr, "<4>QORClient2: application server %s: %s (%d)\n", settings_.address.c_str(),
                     status.error_message().c_str(), static_cast<int>(status.error_code()));
        // UNAVAILABLE, including the "not connected" status built by the readiness waits, becomes
        // ServerUnreachable with the UnreachableText message.
        if (status.error_code() == grpc::StatusCode::UNAVAILABLE)
            throw ServerUnreachable(UnreachableText(settings_.address));
        // A missed deadline becomes ServerError. For writes, the message adds that the outcome
        // should be checked before deciding.
        if (status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED)
            throw ServerError("应用服务器 " + settings_.address + " 没有及时应答" +
                              (writes ? "，该操作是否已完成请查询后再定" : ""));
        // Every other code is reported as a refusal that carries the server's message.
        throw ServerError("应用服务器 " + settings_.address + " 拒绝了请求：" + status.error_message());
    }

    // Copied at construction, so the address, timeouts, retries and hook stay fixed for the
    // connection's life.
    const RemoteSettings settings_;
    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<ServerContract::Stub> stub_;
    // Declared mutable so the const Session can lock it. It guards session_ only.
    mutable std::mutex mutex_;
    std::string session_;
    // Set while the login-again hook runs, and seen by every thread using this connection.
    std::atomic<bool> loggingInAgain_{false};
};

}  // namespace

// Builds the text Fail puts into ServerUnreachable.
std::string UnreachableText(const std::string& address) { return "无法连接应用服务器 " + address; }

bool IsLoopbackAddress(const std::string& address) {
    std::string host = address;
    // Only the ipv4: and ipv6: prefixes are removed. An address with another prefix, such as dns:,
    // keeps it and is never found to be loopback.
    if (host.rfind("ipv4:", 0) == 0) host = host.substr(5);
    if (host.rfind("ipv6:", 0) == 0) host = host.substr(5);
    // A bracketed host keeps only the text between the brackets. An unclosed bracket leaves the
    // text unchanged, and it then fails every check below.
    if (!host.empty() && host.front() == '[') {
        const auto end = host.find(']');
        host = end == std::string::npos ? host : host.substr(1, end - 1);
    } else if (host.find(':') != host.rfind(':')) {
        // a bare IPv6 address without a port
    } else if (const auto colon = host.find(':'); colon != std::string::npos) {
        // Exactly one colon means host:port, so the port is cut off.
        host = host.substr(0, colon);
    }
    // The IPv6 loopback is accepted only in its short form "::1".
    if (host == "localhost" || host == "::1") return true;
    if (host.rfind("127.", 0) != 0) return false;
    int parts = 0;
    std::istringstream in(host);
    // Each dotted part must be one to three digits with a value of at most 255. The length test
    // comes first, so std::stoi never sees a number too large for int.
    for (std::string part; std::getline(in, part, '.');) {
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
        ++parts;
    }
    // Requires exactly four parts, so "127.0.0.1.5" is rejected.
    return parts == 4;
}

std::shared_ptr<IServerConnection> OpenRemoteServer(const RemoteSettings& settings) {
    // An empty address throws at once rather than building a channel to nowhere.
    if (settings.address.empty()) throw ServerError("没有设置应用服务器的地址 (QORKernel.ini [Server] Address)");
    KeepHeapForPackets();
    std::shared_ptr<grpc::ChannelCredentials> credentials;
    // Without a trusted certificate, only a plain channel to this machine is allowed, and only
    // when allowPlainLoopback is set. Every other combination throws before a channel exists.
    if (settings.trustedCertificate.empty()) {
        if (!settings.allowPlainLoopback || !IsLoopbackAddress(settings.address))
            throw ServerError("与应用服务器 " + settings.address +
                              " 的连接必须加密：请在 QORKernel.ini [Server] TrustedCertificate 中指定服务器的证书");
        credentials = grpc::InsecureChannelCredentials();
    } else {
        grpc::SslCredentialsOptions options;
        // The file's text becomes the channel's only root certificates, so the server's
        // certificate must chain to it.
        options.pem_root_certs = ReadFileText(settings.trustedCertificate);
        credentials = grpc::SslCredentials(options);
    }
    grpc::ChannelArguments args;
    // -1 removes gRPC's message size limits in both directions, so a large packet is not rejected
    // by the default receive limit.
    args.SetMaxReceiveMessageSize(-1);
    args.SetMaxSendMessageSize(-1);
    // A listing of megabytes arrives without waiting for window updates.
    args.SetInt(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES, 16 * 1024 * 1024);
    // A server lost while the till is idle is noticed before the next call.
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 30000);
    // Keepalive pings go out every 30 s, and a ping with no answer within 10 s marks the
    // connection as broken.
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 10000);
    // Reconnect quickly once the server is back.
    args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 2000);
    // Reconnect attempts start 200 ms apart and back off to at most 2 s.
    args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 200);
    args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, 200);
    // The settings are copied into the connection, which is returned as IServerConnection.
    return std::make_shared<RemoteConnection>(settings, grpc::CreateCustomChannel(settings.address, credentials, args));
}

}  // namespace qor::platform::remote
