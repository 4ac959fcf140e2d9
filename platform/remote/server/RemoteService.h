#pragma once
// The server process's side of the wire: the tills' sessions, each an
// embedded server's connection of its own over the one database file (its
// logins, its claims on prints), and the contract served over them. A writing
// call's answer is kept for a while under its request id: the same id is
// answered again, and a retry that comes while the first run is still going
// waits for it, so a call runs once at most. The answers are kept in the
// database too, marked in the call's own transaction, so a retry after the
// server was restarted is answered as well; the answer itself goes to the
// file from a thread of its own, many in one transaction, so that no call
// waits for a commit of its answer.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "AppServer.h"
#include "QORRemote.grpc.pb.h"
#include "RemoteOperations.h"

namespace qor::platform::remote {

struct ServiceSettings {
    std::string databaseFile;
    std::chrono::milliseconds statementTimeLimit = std::chrono::seconds(10);
    std::chrono::minutes sessionIdle = std::chrono::hours(12);  // a session unused this long is ended
    std::chrono::minutes answersKept = std::chrono::minutes(30);
    std::size_t maxSessions = 1000;
};

// Texts of the server's own refusals (and kUnknownSessionText, which the till knows).
inline constexpr const char* kSessionsFullText = "应用服务器的会话已满，请稍后再登录";
// A call that was done, whose answer the server could not keep (it stopped in between).
inline constexpr const char* kAnswerLostText = "该操作已在应用服务器上完成，但其应答已丢失，请查询后再定";

class RemoteService final : public ServerContract::Service {
public:
    explicit RemoteService(ServiceSettings settings);
    ~RemoteService() override;

    grpc::Status Invoke(grpc::ServerContext* context, const Call* call, Reply* reply) override;
    grpc::Status InvokeStream(grpc::ServerContext* context, const Call* call,
                              grpc::ServerWriter<Reply>* writer) override;

    // Ends the sessions unused for longer than the settings allow, and the
    // answers kept past their time; the process's timer calls it.
    void DropIdle();
    std::size_t SessionCount() const;

private:
    struct Answer;
    struct Session;
    std::shared_ptr<Session> Find(const std::string& token, const std::string& peer);
    void Login(const grpc::ServerContext& context, const Call& call, Reply* reply);
    void Remembered(Session& session, const Call& call, Reply* reply, const std::function<void(Reply*)>& run);
    // The answer kept in the file for the request of this session's token; false when none.
    bool KeptAnswer(const std::string& sessionKey, const Call& call, Reply* reply);
    void KeepAnswer(const std::string& sessionKey, const Call& call, const Reply& reply);
    // Writes the answers waiting for the file, in one transaction.
    void WriteKeptAnswers();
    void KeepAnswers();  // the writing thread

    struct KeptReply;

    const ServiceSettings settings_;
    // Sessions' connections between a logout and the next login.
    platform::IdleConnections connections_;
    std::mutex answersMutex_;  // guards answersDb_
    SqliteDatabase answersDb_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Session>> sessions_;
    // Answers on their way to the file; each stays here until its row is
    // committed, so that it is always found in one place or the other.
    std::mutex pendingMutex_;  // guards what follows
    std::condition_variable pendingWake_;
    std::deque<KeptReply> pending_;
    bool stopping_ = false;
    std::thread keeper_;
};

// The peer's host without its port, as gRPC names it ("ipv4:127.0.0.1:5000" -> "ipv4:127.0.0.1").
std::string PeerHost(const std::string& peer);

}  // namespace qor::platform::remote
