#include "RemoteService.h"

#include <openssl/rand.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <unordered_map>

#include "RemoteOperations.h"
#include "WireCodec.h"

namespace qor::platform::remote {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kAnswersKeptPerSession = 10000;
using Handler = void (*)(platform::AppServer&, const Call&, Reply*);

template <class Args, std::size_t... I>
Args GetArgs(const Call& call, std::index_sequence<I...>) {
    return Args{Codec<std::tuple_element_t<I, Args>>::Get(call.args(static_cast<int>(I)))...};
}

void CheckArgCount(const Call& call, std::size_t count) {
    if (call.args_size() != static_cast<int>(count))
        throw ServerError("operation " + call.operation() + " takes " + std::to_string(count) + " arguments");
}

template <auto Member>
void Handle(platform::AppServer& server, const Call& call, Reply* reply) {
    using Traits = MemberTraits<decltype(Member)>;
    using Args = typename Traits::Args;
    constexpr std::size_t count = std::tuple_size_v<Args>;
    CheckArgCount(call, count);
    Args args = GetArgs<Args>(call, std::make_index_sequence<count>{});
    auto& target = static_cast<typename Traits::Interface&>(server);
    auto result = std::apply([&](auto&... a) { return (target.*Member)(a...); }, args);
    Codec<typename Traits::Result>::Put(result, reply->add_results());
}

struct Operation {
    Handler handle;
    bool writes;
};

const std::unordered_map<std::string, Operation>& Operations() {
    static const std::unordered_map<std::string, Operation> operations = {
#define QOR_REMOTE_HANDLER(I, M, W) {#I "." #M, {&Handle<&I::M>, W}},
        QOR_REMOTE_OPERATIONS(QOR_REMOTE_HANDLER)
#undef QOR_REMOTE_HANDLER
    };
    return operations;
}

std::string NewToken() {
    unsigned char bytes[24];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw ServerError("no random bytes for a session");
    static const char* hex = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += hex[b >> 4];
        token += hex[b & 15];
    }
    return token;
}

// Runs `body`, turning a refusal or fault into the reply's error text.
void Answered(Reply* reply, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        reply->Clear();
        reply->set_error(e.what()[0] ? e.what() : "application server error");
    }
}

}  // namespace

std::string PeerHost(const std::string& peer) {
    const auto colon = peer.rfind(':');
    const auto kind = peer.find(':');
    return colon == std::string::npos || colon == kind ? peer : peer.substr(0, colon);
}

struct RemoteService::Answer {
    bool done = false;
    Reply reply;
    Clock::time_point at = Clock::now();
};

struct RemoteService::Session {
    std::shared_ptr<platform::AppServer> server;
    std::string peerHost;
    Clock::time_point lastUse = Clock::now();
    std::mutex mutex;  // guards what follows
    std::condition_variable answered;
    std::map<std::string, std::shared_ptr<Answer>> answers;
    std::deque<std::string> answerOrder;
};

RemoteService::RemoteService(ServiceSettings settings) : settings_(std::move(settings)) {}

RemoteService::~RemoteService() = default;

std::size_t RemoteService::SessionCount() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

std::shared_ptr<RemoteService::Session> RemoteService::Find(const std::string& token, const std::string& peer) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(token);
    // A session is the till's that opened it: not heard from another host.
    if (it == sessions_.end() || it->second->peerHost != PeerHost(peer)) return nullptr;
    it->second->lastUse = Clock::now();
    return it->second;
}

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
    for (const auto& session : live) {
        std::lock_guard lock(session->mutex);
        while (!session->answerOrder.empty()) {
            auto it = session->answers.find(session->answerOrder.front());
            if (it != session->answers.end() && (!it->second->done || now - it->second->at <= settings_.answersKept))
                break;
            if (it != session->answers.end()) session->answers.erase(it);
            session->answerOrder.pop_front();
        }
    }
    if (!ended.empty()) std::fprintf(stderr, "<6>QORAppServer: %zu idle session(s) ended\n", ended.size());
}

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
        if (SessionCount() >= settings_.maxSessions) throw ServerError(kSessionsFullText);
        session = std::make_shared<Session>();
        session->server = platform::AppServer::Open(settings_.databaseFile);
        PipeLimits limits;
        limits.statementTime = settings_.statementTimeLimit;
        session->server->SetPipeLimits(limits);
        session->peerHost = PeerHost(context.peer());
    }
    const std::optional<OperatorInfo> op = session->server->Login(user, password);
    Codec<std::optional<OperatorInfo>>::Put(op, reply->add_results());
    if (!op) return;
    if (fresh) {
        const std::string token = NewToken();
        std::lock_guard lock(mutex_);
        sessions_.emplace(token, session);
        reply->set_session(token);
    } else {
        reply->set_session(call.session());
    }
    std::fprintf(stderr, "<6>QORAppServer: %s logged in from %s\n", op->userCode.c_str(), context.peer().c_str());
}

void RemoteService::Remembered(Session& session, const Call& call, Reply* reply,
                               const std::function<void(Reply*)>& run) {
    if (call.request_id().empty()) throw ServerError("a writing call without a request id");
    std::shared_ptr<Answer> answer;
    {
        std::unique_lock lock(session.mutex);
        auto it = session.answers.find(call.request_id());
        if (it != session.answers.end()) {
            answer = it->second;
            session.answered.wait(lock, [&] { return answer->done; });
            *reply = answer->reply;
            std::fprintf(stderr, "<6>QORAppServer: %s answered again (request %s)\n", call.operation().c_str(),
                         call.request_id().c_str());
            return;
        }
        // A session keeps a bounded number of answers: the oldest finished go first.
        while (session.answerOrder.size() >= kAnswersKeptPerSession) {
            auto oldest = session.answers.find(session.answerOrder.front());
            if (oldest != session.answers.end() && !oldest->second->done) break;
            if (oldest != session.answers.end()) session.answers.erase(oldest);
            session.answerOrder.pop_front();
        }
        answer = std::make_shared<Answer>();
        session.answers.emplace(call.request_id(), answer);
        session.answerOrder.push_back(call.request_id());
    }
    run(reply);
    {
        std::lock_guard lock(session.mutex);
        answer->reply = *reply;
        answer->at = Clock::now();
        answer->done = true;
    }
    session.answered.notify_all();
}

grpc::Status RemoteService::Invoke(grpc::ServerContext* context, const Call* call, Reply* reply) {
    Answered(reply, [&] {
        if (call->operation() == kLoginOperation) return Login(*context, *call, reply);
        const auto it = Operations().find(call->operation());
        if (it == Operations().end()) throw ServerError("unknown operation " + call->operation());
        const std::shared_ptr<Session> session = Find(call->session(), context->peer());
        if (!session) throw ServerError(kUnknownSessionText);
        const Operation& op = it->second;
        auto run = [&](Reply* out) { Answered(out, [&] { op.handle(*session->server, *call, out); }); };
        if (op.writes) Remembered(*session, *call, reply, run);
        else run(reply);
    });
    return grpc::Status::OK;
}

grpc::Status RemoteService::InvokeStream(grpc::ServerContext* context, const Call* call,
                                         grpc::ServerWriter<Reply>* writer) {
    Reply failure;
    Answered(&failure, [&] {
        if (call->operation() != kBatchesOperation) throw ServerError("unknown listing " + call->operation());
        const std::shared_ptr<Session> session = Find(call->session(), context->peer());
        if (!session) throw ServerError(kUnknownSessionText);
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
    if (!failure.error().empty()) writer->Write(failure);
    return grpc::Status::OK;
}

}  // namespace qor::platform::remote
