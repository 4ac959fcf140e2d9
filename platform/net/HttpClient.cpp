/*
 * Sends blocking HTTP requests through libcurl's easy interface and turns each outcome into a
 * response or an HttpError. PostForm, Get and Post each hand Perform an address, an optional body,
 * a content type and headers. Perform checks the header lines, resets and sets up the one handle
 * the object owns, runs the transfer and collects the reply through Collect. Where and FailureText
 * build the clerk's messages from the scheme, host, port, path and error code alone. The free
 * encoders turn bytes into form or address encoding without regard to code page.
 */
#include "HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

namespace qor::platform {

namespace {

// Runs the library's process-wide setup once and keeps the outcome, so after a failed setup every
// later client construction throws again instead of retrying.
void GlobalInit() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK) throw HttpError(HttpError::Kind::Transport, "网络库初始化失败");
}

// Shared by both encoders: letters, digits and * - . _ pass unchanged; PercentEncode drops '*'
// from this set and adds '~'.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_';
}

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Once the list is non-empty, curl_slist_append returns the head pointer that list already holds;
// releasing first keeps reset from freeing the list it is handed back. On failure list still owns
// the old entries and bad_alloc is thrown.
void Append(Slist& list, const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (!next) throw std::bad_alloc();
    list.release();
    list.reset(next);
}

// Scheme, host, port and path of the address for messages: no user, password
// or query, since a query may carry values of the request.
std::string Where(const std::string& url) {
    std::unique_ptr<CURLU, UrlFree> handle(curl_url());
    // Any address curl cannot parse yields the placeholder text instead of a partial address.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return "(无效的地址)";
    auto part = [&](CURLUPart which, unsigned flags) {
        char* text = nullptr;
        std::string result;
        if (curl_url_get(handle.get(), which, &text, flags) == CURLUE_OK && text) result = text;
        curl_free(text);
        return result;
    };
    return part(CURLUPART_SCHEME, 0) + "://" + part(CURLUPART_HOST, 0) + ":" + part(CURLUPART_PORT, CURLU_DEFAULT_PORT) +
           part(CURLUPART_PATH, 0);
}

// What the clerk reads of a transport failure; the library's own texts are
// English and say more than a till needs.
std::string FailureText(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT: return "无法连接服务器";
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return "无法解析服务器地址";
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT: return "地址无效或不受支持";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE: return "服务器证书校验失败";
        case CURLE_SSL_CONNECT_ERROR: return "无法建立安全连接";
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE: return "与服务器的连接中断";
        // Codes not named above still give a message, carrying the numeric code.
        default: return "网络通讯失败（错误码 " + std::to_string(static_cast<int>(code)) + "）";
    }
}

// The count 3 takes in the literal's terminating NUL, so a NUL byte is refused along with CR and
// LF.
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n", 0, 3) != std::string::npos; }

// Write callback: appends each chunk to the std::string given as WRITEDATA; returning the full
// size tells curl the data was taken, and any other count would end the transfer with an error.
size_t Collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

}  // namespace

// Example: "a b+c" gives "a+b%2Bc": 'a' and 'b' stay, the blank becomes '+', and '+' (0x2B)
// becomes %2B, high nibble first.
std::string FormEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (IsUnreserved(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// Example: "a+b*c" gives "a%2Bb%2Ac", and a blank gives "%20", never "+".
std::string PercentEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if ((IsUnreserved(c) && c != '*') || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// An empty list gives an empty body; an empty value still writes its "name=", so {{"a", ""}} gives
// "a=".
std::string FormBody(const HttpFields& fields) {
    std::string body;
    for (const HttpField& field : fields) {
        if (!body.empty()) body += '&';
        body += FormEncode(field.name);
        body += '=';
        body += FormEncode(field.value);
    }
    return body;
}

// GlobalInit must run before curl_easy_init; a null handle throws here, so the destructor never
// sees one.
THttpClient::THttpClient(HttpSettings settings) : settings_(std::move(settings)), curl_(nullptr) {
    GlobalInit();
    curl_ = curl_easy_init();
    if (!curl_) throw HttpError(HttpError::Kind::Transport, "网络库初始化失败");
}

THttpClient::~THttpClient() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

HttpResponse THttpClient::PostForm(const std::string& url, const HttpFields& fields) {
    return Perform(url, FormBody(fields), "application/x-www-form-urlencoded", {});
}

// No body selects GET in Perform, and an empty content type adds no Content-Type line.
HttpResponse THttpClient::Get(const std::string& url) { return Perform(url, std::nullopt, {}, {}); }

HttpResponse THttpClient::Post(const std::string& url, std::string_view body, const std::string& contentType,
                               const HttpHeaders& headers) {
    return Perform(url, body, contentType, headers);
}

HttpResponse THttpClient::Perform(const std::string& url, std::optional<std::string_view> body,
                                  const std::string& contentType, const HttpHeaders& headers) {
    CURL* curl = static_cast<CURL*>(curl_);
    // Reset drops the last request's options but keeps open connections.
    curl_easy_reset(curl);

    // Built and checked before any option is set, so a bad header throws invalid_argument with
    // nothing sent; the list is freed on every way out of Perform.
    Slist list;
    if (!contentType.empty()) {
        if (HasLineBreak(contentType)) throw std::invalid_argument("HTTP content type holds a line break");
        Append(list, "Content-Type: " + contentType);
    }
    // Without this curl waits for "100 Continue" before larger bodies.
    Append(list, "Expect:");
    // Names that are empty or hold ':' or a line break, and values with a line break, are refused
    // because they would change which header lines the peer reads.
    for (const auto& [name, value] : headers) {
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos)
            throw std::invalid_argument("HTTP header name or value is not valid");
        Append(list, name + ": " + value);
    }

    HttpResponse response;
    // Each option's result folds into set; after the first failure the rest are skipped and one
    // Transport error is raised below.
    bool set = curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK;
    set = set && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    // Keeps the library from using signals, as is needed when clients run on several threads.
    set = set && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    // An empty proxy turns proxies off, including any named in the environment.
    set = set && curl_easy_setopt(curl, CURLOPT_PROXY, "") == CURLE_OK;
    // Redirects are not followed: a 302 comes back as the response itself.
    set = set && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    // Both the peer's certificate chain and its host name are checked; 2 requires the name to
    // match.
    set = set && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    set = set && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (!settings_.caFile.empty()) set = set && curl_easy_setopt(curl, CURLOPT_CAINFO, settings_.caFile.c_str()) == CURLE_OK;
    // A limit of 0 or less leaves the option at its reset default.
    if (settings_.connectTimeoutMs > 0)
        set = set && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings_.connectTimeoutMs) == CURLE_OK;
    if (settings_.totalTimeoutMs > 0)
        set = set && curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, settings_.totalTimeoutMs) == CURLE_OK;
    set = set && curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list.get()) == CURLE_OK;
    set = set && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect) == CURLE_OK;
    set = set && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body) == CURLE_OK;
    if (body) {
        set = set && curl_easy_setopt(curl, CURLOPT_POST, 1L) == CURLE_OK;
        // The size is set so curl sends exactly body->size() bytes, NUL bytes included, rather
        // than measuring a C string; curl reads from the caller's buffer during the blocking
        // transfer.
        set = set && curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size())) == CURLE_OK;
        set = set && curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data()) == CURLE_OK;
    } else {
        set = set && curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    }
    // The message names only Where(url), never the body or the query.
    if (!set) throw HttpError(HttpError::Kind::Transport, "无法访问服务器 " + Where(url) + ": 网络库不支持所需的设置");

    CURLcode code = curl_easy_perform(curl);
    // The header list must outlive the transfer only; forget it before it goes.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    // Only a time-out code gives Kind::Timeout; every other failing code is Transport.
    if (code == CURLE_OPERATION_TIMEDOUT) throw HttpError(HttpError::Kind::Timeout, "访问服务器 " + Where(url) + " 超时");
    if (code != CURLE_OK)
        throw HttpError(HttpError::Kind::Transport, "无法访问服务器 " + Where(url) + ": " + FailureText(code));

    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    // Statuses below 400, redirects included, are returned; from 400 up the reply body moves into
    // the error so the caller can read a SOAP fault.
    if (response.status >= 400)
        throw HttpError(HttpError::Kind::Status,
                        "服务器 " + Where(url) + " 返回错误: HTTP " + std::to_string(response.status), response.status,
                        std::move(response.body));
    return response;
}

}  // namespace qor::platform
