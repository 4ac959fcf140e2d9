/*
 * Serves the tills' calls over gRPC. Each call is routed by its operation name through a static
 * table to a handler, which decodes the arguments, calls the member on the session's embedded
 * AppServer and encodes the result. Login opens or reuses a session keyed by a random token and
 * bound to the peer's host. Writing calls go through Remembered, which keeps each answer in memory
 * under its request id and marks the call done in the call's own commit through a thread-local and
 * the before-commit hook. It also queues the serialized reply for a keeper thread that writes the
 * queue to the answer table in batches.
 */
#include "RemoteService.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <unordered_map>

#include "Clock.h"
#include "Digest.h"
#include "RemoteOperations.h"
#include "WireCodec.h"

namespace qor::platform::remote {

namespace {

using Clock = std::chrono::steady_clock;
// Cap on a session's in-memory answers. Remembered evicts finished ones from the front past this
// but stops at an unfinished one, so the count can run over it.
constexpr std::size_t kAnswersKeptPerSession = 10000;
using Handler = void (*)(platform::AppServer&, const Call&, Reply*);

template <class Args, std::size_t... I>
Args GetArgs(const Call& call, std::index_sequence<I...>) {
    return Args{Codec<std::tuple_element_t<I, Args>>::Get(call.args(static_cast<int>(I)))...};
}

// Arguments must match exactly; a mismatch is a refusal that Answered turns into the reply's error
// text.
void CheckArgCount(const Call& call, std::size_t count) {
    if (call.args_size() != static_cast<int>(count))
        throw ServerError("operation " + call.operation() + " takes " + std::to_string(count) + " arguments");
}

// A part of a packet answered in parts: the till decodes one while the next is written.
constexpr std::size_t kPacketPartBytes = 64 * 1024;

// Checks the count and decodes the arguments into the member's argument tuple as MemberTraits
// describes it. It then casts the server to the member's interface, calls the member with them and
// returns its result.
template <auto Member>
typename MemberTraits<decltype(Member)>::Result Run(platform::AppServer& server, const Call& call) {
    using Traits = MemberTraits<decltype(Member)>;
    using Args = typename Traits::Args;
    constexpr std::size_t count = std::tuple_size_v<Args>;
    CheckArgCount(call, count);
    Args args = GetArgs<Args>(call, std::make_index_sequence<count>{});
    auto& target = static_cast<typename Traits::Interface&>(server);
    return std::apply([&](auto&... a) { return (target.*Member)(a...); }, args);
}

// Encodes the member's result into one new result of the reply.
template <auto Member>
void Handle(platform::AppServer& server, const Call& call, Reply* reply) {
    Codec<typename MemberTraits<decltype(Member)>::Result>::Put(Run<Member>(server, call), reply->add_results());
}

using PartsHandler = void (*)(platform::AppServer&, const Call&, grpc::ServerWriter<Reply>*);

// Runs the read in full, then hands the packet to PutPacketParts with parts of kPacketPartBytes;
// each callback writes the same Reply `part`, as it stands then, to the stream.
template <auto Member>
void HandleInParts(platform::AppServer& server, const Call& call, grpc::ServerWriter<Reply>* writer) {
    DataPacket packet = Run<Member>(server, call);
    Reply part;
    PutPacketParts(packet, kPacketPartBytes, part.add_results()->mutable_packet(), [&](bool last) {
        // The packet is let go before its last part is sent, while the till
        // still reads: the call ends (and the till has its answer) sooner.
        if (last) packet = DataPacket();
        // A failed write means the stream is gone. Throwing stops the remaining parts, and the
        // error reaches InvokeStream's failure reply.
        if (!writer->Write(part)) throw ServerError("the till left the answer");
    });
}

template <auto Member>
constexpr PartsHandler InParts() {
    // A null handler marks an operation that is not answered in parts; InvokeStream rejects those,
    // other than the batches listing.
    if constexpr (kAnswersInParts<Member>) return &HandleInParts<Member>;
    else return nullptr;
}

// One table entry: the unary handler, whether the call writes (and so goes through Remembered),
// and the streaming handler when there is one.
struct Operation {
    Handler handle;
    bool writes;
    PartsHandler inParts;  // a read answering a packet, over the stream
};

// Built once from QOR_REMOTE_OPERATIONS and keyed by "Interface.Member"; a function-local static
// is initialized once, even under concurrent first calls.
const std::unordered_map<std::string, Operation>& Operations() {
    static const std::unordered_map<std::string, Operation> operations = {
#define QOR_REMOTE_HANDLER(I, M, W) {#I "." #M, {&Handle<&I::M>, W, InParts<&I::M>()}},
        QOR_REMOTE_OPERATIONS(QOR_REMOTE_HANDLER)
#undef QOR_REMOTE_HANDLER
    };
    return operations;
}

// The token is 24 random bytes passed through LowerHex. A failed draw throws, so no session is
// opened.
std::string NewToken() {
    unsigned char bytes[24];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw ServerError("no random bytes for a session");
    return qor::LowerHex({reinterpret_cast<const char*>(bytes), sizeof bytes});
}

// What the file keeps of a session's token: its SHA-256, in hex.
std::string SessionKey(const std::string& token) {
    // Only this digest of the token goes into the answer table, so a kept row never holds the
    // token itself; after a restart, Invoke recomputes it from the till's token.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(token.data(), token.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw ServerError("no digest of a session");
    return qor::LowerHex({reinterpret_cast<const char*>(digest), size});
}

// The writing call this thread runs, for the row its transaction writes.
struct RunningCall {
    const std::string* sessionKey = nullptr;
    const Call* call = nullptr;
};
// Set by Remembered around the call's run and read by MarkDone on the same thread, since the
// commit hook receives only the database.
thread_local RunningCall running;

// Marks the running call done, in the transaction that does it.
void MarkDone(SqliteDatabase& db) {
    // Reads, logins and any commit outside Remembered leave `running` empty and mark nothing.
    if (!running.call) return;
    // The row is inserted without REPLY, which WriteKeptAnswers fills in later; an existing row is
    // left as it is.
    SqliteStatement& mark = db.Cached(
        "INSERT OR IGNORE INTO QOR_REMOTE_ANSWER (REQUESTID, SESSIONKEY, OPERATION, DONEAT) VALUES (?, ?, ?, ?)");
    StatementReset reset{mark};
    mark.BindAll({Variant(running.call->request_id()), Variant(*running.sessionKey), Variant(running.call->operation()),
                  Variant(qor::Now())});
    mark.Run();
}

// Runs `body`, turning a refusal or fault into the reply's error text.
void Answered(Reply* reply, const std::function<void()>& body) {
    // Catches only std::exception. The reply is cleared first, so no partial results go out with
    // the error.
    try {
        body();
    } catch (const std::exception& e) {
        reply->Clear();
        // An exception with an empty what() still yields a non-empty error, so the till can tell a
        // failure from a success.
        reply->set_error(e.what()[0] ? e.what() : "application server error");
    }
}

}  // namespace

// Compares the last colon with the first: when there is only one, as with a scheme prefix and no
// port, the whole peer is the host. "ipv6:[::1]:5000" gives "ipv6:[::1]".
std::string PeerHost(const std::string& peer) {
    const auto colon = peer.rfind(':');
    const auto kind = peer.find(':');
    return colon == std::string::npos || colon == kind ? peer : peer.substr(0, colon);
}

// Answers are kept by the server's clock, the one their rows in the file are dated by.
struct RemoteService::Answer {
    // False until Remembered stores the reply. Retries wait on the session's condition for it, and
    // both DropIdle and eviction keep unfinished answers.
    bool done = false;
    Reply reply;
    DateTime at = qor::Now();
};

// Shared by sessions_ and by each call in flight, so a session dropped by DropIdle lives until its
// last call returns.
struct RemoteService::Session {
    std::shared_ptr<platform::AppServer> server;
    std::string key;  // SessionKey of its token
    std::string peerHost;
    // Refreshed by each Find under mutex_; DropIdle compares it with sessionIdle.
    Clock::time_point lastUse = Clock::now();
    std::mutex mutex;  // guards what follows
    std::condition_variable answered;
    std::map<std::string, std::shared_ptr<Answer>> answers;
    // Request ids in arrival order, used to evict the oldest first; an id may outlive its map
    // entry and is then just popped.
    std::deque<std::string> answerOrder;
};

// Members start in declaration order, so settings_ is set before its databaseFile opens the
// connections and the answer database. The keeper thread starts last, once every member it uses
// exists.
RemoteService::RemoteService(ServiceSettings settings)
    : settings_(std::move(settings)),
      connections_(settings_.databaseFile),
      answersDb_(OpenServerDatabase(settings_.databaseFile, OpenMode::Existing)) {
    keeper_ = std::thread([this] { KeepAnswers(); });
}

// How long the keeper waits, after the first pending answer, for more answers to join its
// transaction.
constexpr auto kAnswersGathered = std::chrono::milliseconds(50);

// An answer on its way to the file, with the reply already serialized.
struct RemoteService::KeptReply {
    std::string requestId;
    std::string sessionKey;
    std::string operation;
    DateTime at;
    std::string bytes;
};

// Looks in pending_ first, then in the file. An entry leaves pending_ only after its row commits
// under answersMutex_, so an answer moving between the two is found in one of them. Matching on
// the session key keeps a session from reading another session's answer under the same request id.
bool RemoteService::KeptAnswer(const std::string& sessionKey, const Call& call, Reply* reply) {
    {
        std::lock_guard lock(pendingMutex_);
        for (const KeptReply& kept : pending_)
            if (kept.requestId == call.request_id() && kept.sessionKey == sessionKey) {
                if (!reply->ParseFromString(kept.bytes)) {
                    reply->Clear();
                    reply->set_error(kAnswerLostText);
                }
                return true;
            }
    }
    std::lock_guard lock(answersMutex_);
    SqliteStatement& find =
        answersDb_.Cached("SELECT REPLY FROM QOR_REMOTE_ANSWER WHERE REQUESTID = ? AND SESSIONKEY = ?");
    StatementReset reset{find};
    find.BindAll({Variant(call.request_id()), Variant(sessionKey)});
    if (!find.Step()) return false;
    const std::string_view kept = find.ColumnBlob(0);
    // A row without REPLY was marked done by MarkDone, but its reply never reached the file; the
    // till is told so instead of the call running a second time.
    if (find.ColumnIsNull(0) || !reply->ParseFromArray(kept.data(), static_cast<int>(kept.size()))) {
        reply->Clear();
        reply->set_error(kAnswerLostText);
    }
    std::fprintf(stderr, "<6>QORAppServer: %s answered again from the file (request %s)\n", call.operation().c_str(),
                 call.request_id().c_str());
    return true;
}

// Queues the answer and wakes the keeper, so the call itself never waits for the file.
void RemoteService::KeepAnswer(const std::string& sessionKey, const Call& call, const Reply& reply) {
    KeptReply kept{call.request_id(), sessionKey, call.operation(), qor::Now(), reply.SerializeAsString()};
    {
        std::lock_guard lock(pendingMutex_);
        pending_.push_back(std::move(kept));
    }
    pendingWake_.notify_one();
}

void RemoteService::WriteKeptAnswers() {
    // Held throughout, so the keeper, DropIdle and the destructor never write one batch twice or
    // remove each other's entries.
    std::lock_guard write(answersMutex_);
    std::vector<KeptReply> batch;
    {
        std::lock_guard lock(pendingMutex_);
        // A copy, so pending_ stays searchable by KeptAnswer while the batch is written.
        batch.assign(pending_.begin(), pending_.end());
    }
    if (batch.empty()) return;
    try {
        SqliteTransaction tx(answersDb_);
        // Fills REPLY into the row that MarkDone inserted in the call's transaction, or inserts
        // the row when there is none.
        SqliteStatement& keep = answersDb_.Cached(
            "INSERT INTO QOR_REMOTE_ANSWER (REQUESTID, SESSIONKEY, OPERATION, DONEAT, REPLY) "
            "VALUES (?, ?, ?, ?, ?) ON CONFLICT (REQUESTID) DO UPDATE SET REPLY = excluded.REPLY");
        for (const KeptReply& kept : batch) {
            StatementReset reset{keep};
            keep.Bind(1, Variant(kept.requestId));
            keep.Bind(2, Variant(kept.sessionKey));
            keep.Bind(3, Variant(kept.operation));
            keep.Bind(4, Variant(kept.at));
            // SQLITE_STATIC is enough here, because the bytes live in `batch` until after Run.
            answersDb_.Check(sqlite3_bind_blob(keep.Handle(), 5, kept.bytes.data(), static_cast<int>(kept.bytes.size()),
                                               SQLITE_STATIC));
            keep.Run();
        }
        tx.Commit();
    } catch (const std::exception& e) {
        // The answers went out and stay in memory; only a restart would lose them.
        std::fprintf(stderr, "<4>QORAppServer: the answers of %zu request(s) not kept: %s\n", batch.size(), e.what());
    }
    // Only ever added at the back: the batch is the front.
    std::lock_guard lock(pendingMutex_);
    // The batch is removed whether or not its commit succeeded.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(batch.size()));
}

// Sleeps until an answer is pending, gathers for up to kAnswersGathered, then writes. When
// stopping it returns without writing, and the destructor writes the rest.
void RemoteService::KeepAnswers() {
    for (;;) {
        {
            std::unique_lock lock(pendingMutex_);
            pendingWake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
            // The answers of a moment go in one transaction: a commit of its
            // own for each would hold the tills' writes up as long as their own.
            pendingWake_.wait_for(lock, kAnswersGathered, [&] { return stopping_; });
            if (stopping_) return;
        }
        WriteKeptAnswers();
    }
}

RemoteService::~RemoteService() {
    {
        std::lock_guard lock(pendingMutex_);
        // Set under pendingMutex_, so the keeper's wait predicate cannot miss it.
        stopping_ = true;
    }
    pendingWake_.notify_one();
    if (keeper_.joinable()) keeper_.join();
    // After the join this is the only writer left; it writes whatever the keeper had not.
    WriteKeptAnswers();
}

std::size_t RemoteService::SessionCount() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

// Looks up by the raw token; an unknown or empty token, or one heard from another host, gives
// null.
std::shared_ptr<RemoteService::Session> RemoteService::Find(const std::string& token, const std::string& peer) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(token);
    // A session is the till's that opened it: not heard from another host.
    if (it == sessions_.end() || it->second->peerHost != PeerHost(peer)) return nullptr;
    it->second->lastUse = Clock::now();
    return it->second;
}

// Ended sessions are collected and released only when this returns, outside mutex_, so their
// teardown does not hold up Find.
void RemoteService::DropIdle() {
    const auto now = Clock::now();
    std::vector<std::shared_ptr<Session>> ended;
    std::vector<std::shared_ptr<Session>> live;
    {
        std::lock_guard lock(mutex_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            if (now - it->second->lastUse > settings_.sessionIdle) {
                ended.push_back(it->second);
                it = sessions_.erase(it);
            } else {
                live.push_back(it->second);
                ++it;
            }
        }
    }
    WriteKeptAnswers();  // the file's answers are judged whole
    // With answersKept at 30 minutes and now at 12:00, keptSince is 11:30; answers finished before
    // then leave memory and the file alike.
    const DateTime keptSince = qor::IncMinute(qor::Now(), -settings_.answersKept.count());
    for (const auto& session : live) {
        std::lock_guard lock(session->mutex);
        // Trims from the front only and stops at the first answer that is unfinished or newer than
        // keptSince; older answers behind it wait for a later round.
        while (!session->answerOrder.empty()) {
            auto it = session->answers.find(session->answerOrder.front());
            if (it != session->answers.end() && (!it->second->done || it->second->at >= keptSince)) break;
            if (it != session->answers.end()) session->answers.erase(it);
            session->answerOrder.pop_front();
        }
    }
    if (!ended.empty()) std::fprintf(stderr, "<6>QORAppServer: %zu idle session(s) ended\n", ended.size());
    try {
        std::lock_guard lock(answersMutex_);
        // Rows of ended sessions expire the same way, by age alone.
        SqliteStatement& expire = answersDb_.Cached("DELETE FROM QOR_REMOTE_ANSWER WHERE DONEAT < ?");
        StatementReset reset{expire};
        expire.BindAll({Variant(keptSince)});
        expire.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "<4>QORAppServer: kept answers not expired: %s\n", e.what());
    }
}

// Login takes a user and a password. A fresh session opens its AppServer from connections_, gets
// the statement time limit and MarkDone as its before-commit hook, and is bound to the peer's
// host.
void RemoteService::Login(const grpc::ServerContext& context, const Call& call, Reply* reply) {
    CheckArgCount(call, 2);
    const std::string user = Codec<std::string>::Get(call.args(0));
    const std::string password = Codec<std::string>::Get(call.args(1));
    // A login on the till's session adds its operator there, as on the
    // embedded connection; a session the server no longer knows (it was
    // restarted) gives way to a new one.
    std::shared_ptr<Session> session = call.session().empty() ? nullptr : Find(call.session(), context.peer());
    const bool fresh = !session;
    if (fresh) {
        // Checked before a server is opened; a till at the limit is refused.
        if (SessionCount() >= settings_.maxSessions) throw ServerError(kSessionsFullText);
        session = std::make_shared<Session>();
        session->server = platform::AppServer::Open(connections_);
        PipeLimits limits;
        limits.statementTime = settings_.statementTimeLimit;
        session->server->SetPipeLimits(limits);
        session->peerHost = PeerHost(context.peer());
        session->server->SetBeforeCommit(&MarkDone);
    }
    const std::optional<OperatorInfo> op = session->server->Login(user, password);
    // The result is written even when the login fails, as an empty optional.
    Codec<std::optional<OperatorInfo>>::Put(op, reply->add_results());
    // A failed fresh login is never registered; its session and server go away with `session`.
    if (!op) return;
    if (fresh) {
        // The token is made only on success, and the session's key is set before the session
        // becomes findable.
        const std::string token = NewToken();
        session->key = SessionKey(token);
        std::lock_guard lock(mutex_);
        sessions_.emplace(token, session);
        reply->set_session(token);
    } else {
        reply->set_session(call.session());
    }
    std::fprintf(stderr, "<6>QORAppServer: %s logged in from %s\n", op->userCode.c_str(), context.peer().c_str());
}

// Runs a writing call at most once per request id.
void RemoteService::Remembered(Session& session, const Call& call, Reply* reply,
                               const std::function<void(Reply*)>& run) {
    if (call.request_id().empty()) throw ServerError("a writing call without a request id");
    std::shared_ptr<Answer> answer;
    {
        std::unique_lock lock(session.mutex);
        auto it = session.answers.find(call.request_id());
        if (it != session.answers.end()) {
            answer = it->second;
            // A retry of a call that is still running waits here for that call's answer instead of
            // running it again.
            session.answered.wait(lock, [&] { return answer->done; });
            *reply = answer->reply;
            std::fprintf(stderr, "<6>QORAppServer: %s answered again (request %s)\n", call.operation().c_str(),
                         call.request_id().c_str());
            return;
        }
        // Only a call sent again may have run before the server restarted.
        if (!call.first_send() && KeptAnswer(session.key, call, reply)) return;
        // A session keeps a bounded number of answers: the oldest finished go first.
        while (session.answerOrder.size() >= kAnswersKeptPerSession) {
            auto oldest = session.answers.find(session.answerOrder.front());
            // An unfinished answer at the front stops eviction, since a retry may still be waiting
            // on it.
            if (oldest != session.answers.end() && !oldest->second->done) break;
            if (oldest != session.answers.end()) session.answers.erase(oldest);
            session.answerOrder.pop_front();
        }
        // Registered under the lock before the run, so a concurrent retry finds it and waits.
        answer = std::make_shared<Answer>();
        session.answers.emplace(call.request_id(), answer);
        session.answerOrder.push_back(call.request_id());
    }
    // The run happens outside session.mutex, so the session's other requests are not held up by
    // it.
    running = {&session.key, &call};
    run(reply);
    running = {};
    // Queued before the answer is marked done, so once a retry sees done, the answer is already
    // pending or in the file.
    KeepAnswer(session.key, call, *reply);
    {
        std::lock_guard lock(session.mutex);
        answer->reply = *reply;
        answer->at = qor::Now();
        answer->done = true;
    }
    // Wakes every retry waiting on this session; each one rechecks its own answer.
    session.answered.notify_all();
}

// Every outcome returns status OK, and a refusal travels as the reply's error.
grpc::Status RemoteService::Invoke(grpc::ServerContext* context, const Call* call, Reply* reply) {
    Answered(reply, [&] {
        // Login is matched before the table is consulted and needs no session.
        if (call->operation() == kLoginOperation) return Login(*context, *call, reply);
        const auto it = Operations().find(call->operation());
        if (it == Operations().end()) throw ServerError("unknown operation " + call->operation());
        const std::shared_ptr<Session> session = Find(call->session(), context->peer());
        const Operation& op = it->second;
        // A retry of a call that was done before the server restarted gets its first answer.
        if (!session && op.writes && !call->request_id().empty() && !call->session().empty() &&
            KeptAnswer(SessionKey(call->session()), *call, reply))
            return;
        if (!session) throw ServerError(kUnknownSessionText);
        // The inner Answered turns a handler's failure into a reply, so a writing call's error is
        // remembered and repeated like any other answer.
        auto run = [&](Reply* out) { Answered(out, [&] { op.handle(*session->server, *call, out); }); };
        if (op.writes) Remembered(*session, *call, reply, run);
        else run(reply);
    });
    return grpc::Status::OK;
}

// Streams either an operation answered in parts or the master-detail batches listing. A failure
// goes out as one last Reply carrying the error, after any parts already written.
grpc::Status RemoteService::InvokeStream(grpc::ServerContext* context, const Call* call,
                                         grpc::ServerWriter<Reply>* writer) {
    Reply failure;
    Answered(&failure, [&] {
        const auto it = Operations().find(call->operation());
        const bool inParts = it != Operations().end() && it->second.inParts;
        if (!inParts && call->operation() != kBatchesOperation)
            throw ServerError("unknown listing " + call->operation());
        const std::shared_ptr<Session> session = Find(call->session(), context->peer());
        if (!session) throw ServerError(kUnknownSessionText);
        if (inParts) return it->second.inParts(*session->server, *call, writer);
        // The listing takes six arguments: texts at 0, 1, 3 and 4, the parameters at 2 and the
        // batch row count at 5.
        CheckArgCount(*call, 6);
        const auto text = [&](int i) { return Codec<std::string>::Get(call->args(i)); };
        const auto params = Codec<std::vector<Variant>>::Get(call->args(2));
        const auto batchRows = Codec<std::size_t>::Get(call->args(5));
        session->server->GetMasterDetailBatches(text(0), text(1), params, text(3), text(4), batchRows,
                                                [&](DataPacket& part) {
                                                    Reply reply;
                                                    PutPacket(part, reply.add_results()->mutable_packet());
                                                    if (!writer->Write(reply))
                                                        throw ServerError("the till left the listing");
                                                });
    });
    // Written only on failure, and its own result is not checked.
    if (!failure.error().empty()) writer->Write(failure);
    return grpc::Status::OK;
}

}  // namespace qor::platform::remote
