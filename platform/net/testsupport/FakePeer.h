#pragma once
// A fake HTTP peer for tests: a server on 127.0.0.1 with an ephemeral port,
// answering from a background thread and keeping every request it received.

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qor::platform::testing {

using NameValues = std::vector<std::pair<std::string, std::string>>;

inline bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Fields of an application/x-www-form-urlencoded body in the order sent,
// "+" and "%XX" decoded to bytes. Decoded here on its own, not by the client.
inline NameValues DecodeForm(std::string_view body) {
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    auto decode = [&](std::string_view text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '+') {
                out += ' ';
            } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                       hexValue(text[i + 2]) >= 0) {
                out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    };
    NameValues fields;
    std::size_t start = 0;
    while (start <= body.size() && !body.empty()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view pair = body.substr(start, end - start);
        std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            fields.emplace_back(decode(pair), std::string());
        else
            fields.emplace_back(decode(pair.substr(0, eq)), decode(pair.substr(eq + 1)));
        start = end + 1;
    }
    return fields;
}

struct FakeRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::string path;    // without the query
    std::string body;    // raw bytes
    NameValues headers;
    NameValues form;  // filled for form bodies only

    // The first header of that name (any case); empty when there is none.
    std::string Header(std::string_view name) const {
        for (const auto& [key, value] : headers)
            if (SameTextIgnoringCase(key, name)) return value;
        return {};
    }
    bool HasField(std::string_view name) const {
        return std::any_of(form.begin(), form.end(), [&](const auto& field) { return field.first == name; });
    }
    std::string Field(std::string_view name) const {
        for (const auto& [key, value] : form)
            if (key == name) return value;
        return {};
    }
    std::vector<std::string> FieldNames() const {
        std::vector<std::string> names;
        for (const auto& field : form) names.push_back(field.first);
        return names;
    }
};

struct FakeReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
};

class FakePeer {
public:
    using Handler = std::function<FakeReply(const FakeRequest&)>;

    FakePeer() : FakePeer(std::make_unique<httplib::Server>(), "http") {}
    // Another server kind, such as an httplib::SSLServer with scheme "https".
    FakePeer(std::unique_ptr<httplib::Server> server, std::string scheme)
        : server_(std::move(server)), scheme_(std::move(scheme)) {
        // One request per connection, so that stopping never waits for an idle client.
        server_->set_keep_alive_max_count(1);
        auto serve = [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); };
        server_->Get(".*", serve);
        server_->Post(".*", serve);
        server_->Put(".*", serve);
        server_->Delete(".*", serve);
    }
    ~FakePeer() { Stop(); }
    FakePeer(const FakePeer&) = delete;
    FakePeer& operator=(const FakePeer&) = delete;

    void Start() {
        if (thread_.joinable()) return;
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("fake peer: no port on 127.0.0.1");
        {
            std::lock_guard lock(mutex_);
            released_ = false;
        }
        // The socket listens from the bind on: clients may connect at once.
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // stop() before the accept loop runs would be lost, so wait for it.
        while (!server_->is_running()) std::this_thread::yield();
    }

    void Stop() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        released_cv_.notify_all();
        server_->stop();
        thread_.join();
    }

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>", without a trailing slash.
    std::string BaseAddress() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }

    void SetReply(FakeReply reply) {
        SetHandler([reply = std::move(reply)](const FakeRequest&) { return reply; });
    }
    void SetHandler(Handler handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }
    // Requests are kept but not answered until Stop (for time-outs).
    void HoldReplies() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }

    std::vector<FakeRequest> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::size_t RequestCount() const {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }
    // The latest request; throws when none came.
    FakeRequest LastRequest() const {
        std::lock_guard lock(mutex_);
        if (requests_.empty()) throw std::runtime_error("fake peer: no request received");
        return requests_.back();
    }

private:
    void Serve(const httplib::Request& req, httplib::Response& res) {
        FakeRequest request;
        request.method = req.method;
        request.target = req.target;
        request.path = req.path;
        request.body = req.body;
        for (const auto& [key, value] : req.headers) request.headers.emplace_back(key, value);
        const std::string type = req.get_header_value("Content-Type");
        if (type.rfind("application/x-www-form-urlencoded", 0) == 0) request.form = DecodeForm(req.body);

        Handler handler;
        {
            std::unique_lock lock(mutex_);
            requests_.push_back(request);
            handler = handler_;
            if (hold_) {
                released_cv_.wait(lock, [this] { return released_; });
                res.status = 503;
                return;
            }
        }
        FakeReply reply = handler ? handler(request) : FakeReply{};
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType.c_str());
    }

    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable released_cv_;
    bool released_ = false;
    bool hold_ = false;
    Handler handler_;
    std::vector<FakeRequest> requests_;
};

}  // namespace qor::platform::testing
