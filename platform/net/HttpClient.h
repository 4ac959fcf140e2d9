#pragma once
// One blocking HTTP client: form posts, GETs of a full address and raw posts
// (SOAP). Certificates and host names of https peers are always checked.
//
// Bodies are bytes: the caller decides which code page a value is in before
// it is handed over. A status of 400 or more and every transport failure
// raise HttpError; its message is fixed Chinese text for the clerk and never
// holds a request body.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::platform {

struct HttpSettings {
    // Milliseconds; 0 leaves the library's own limit (connect) or none (total).
    long connectTimeoutMs = 10'000;
    long totalTimeoutMs = 60'000;
    // A PEM file of certificates to trust in place of the system's store
    // (an installation's own authority); empty uses the system's store.
    std::string caFile;
};

struct HttpField {
    std::string name;
    std::string value;
};
using HttpFields = std::vector<HttpField>;
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
    long status = 0;
    std::string body;
};

class HttpError : public std::runtime_error {
public:
    enum class Kind { Transport, Timeout, Status };
    HttpError(Kind kind, const std::string& message, long status = 0, std::string body = {})
        : std::runtime_error(message), kind_(kind), status_(status), body_(std::move(body)) {}
    Kind GetKind() const { return kind_; }
    // The HTTP status for Kind::Status, else 0.
    long Status() const { return status_; }
    // The peer's reply body for Kind::Status (a SOAP fault travels in it).
    const std::string& Body() const { return body_; }

private:
    Kind kind_;
    long status_;
    std::string body_;
};

// application/x-www-form-urlencoded: unreserved bytes (A-Z a-z 0-9 * - . _)
// stay, a blank becomes "+", every other byte "%XX" (upper-case hex).
std::string FormEncode(std::string_view bytes);
// A query value in an address (RFC 3986): unreserved bytes (A-Z a-z 0-9
// - . _ ~) stay, every other byte "%XX" (upper-case hex); a blank is "%20",
// which strict decoders read back as a blank where they keep a "+".
std::string PercentEncode(std::string_view bytes);
// name=value pairs in the given order, joined with "&".
std::string FormBody(const HttpFields& fields);

// Not thread-safe: one object per thread. Connections are kept between calls.
class THttpClient {
public:
    explicit THttpClient(HttpSettings settings = {});
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    const HttpSettings& Settings() const { return settings_; }

    // POST of the fields as an application/x-www-form-urlencoded body.
    HttpResponse PostForm(const std::string& url, const HttpFields& fields);
    // GET of the address as it stands (query included).
    HttpResponse Get(const std::string& url);
    // POST of a body with its content type and extra headers (name, value).
    HttpResponse Post(const std::string& url, std::string_view body, const std::string& contentType,
                      const HttpHeaders& headers = {});

private:
    // No body means GET.
    HttpResponse Perform(const std::string& url, std::optional<std::string_view> body, const std::string& contentType,
                         const HttpHeaders& headers);

    HttpSettings settings_;
    void* curl_;  // CURL*, kept out of the header
};

}  // namespace qor::platform
