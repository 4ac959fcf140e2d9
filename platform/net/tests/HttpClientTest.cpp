/*
 * Tests THttpClient and its encoders against FakePeer, a local server that records each request
 * and replies as told. The encoding tests are tables of input and expected output. The
 * HttpClientTest fixture starts a plain http peer before each test and checks what arrived.
 * HttpsTest starts an https peer whose self-signed certificate goes into a temporary PEM file that
 * the client may be told to trust. The error tests check the HttpError kind and that messages
 * never carry request bodies or query values.
 */
#include "HttpClient.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "FakePeer.h"

namespace qor::platform {
namespace {

using testing::FakePeer;
using testing::FakeReply;
using testing::NameValues;

// One table row: the input bytes and the exact output expected for them.
struct EncodeCase {
    std::string bytes;
    std::string encoded;
};

// Bytes are encoded one by one, so GBK and UTF-8 text both come out as their raw bytes escaped.
TEST(FormEncodeTest, EncodesByTheFormRules) {
    const EncodeCase cases[] = {
        {"", ""},
        {"AZaz09", "AZaz09"},
        {"*-._", "*-._"},
        {" ", "+"},
        {"a b+c", "a+b%2Bc"},
        {"&=%?/#", "%26%3D%25%3F%2F%23"},
        {"~!'()", "%7E%21%27%28%29"},
        {std::string("\0\r\n", 3), "%00%0D%0A"},
        {"\xD6\xD0\xCE\xC4", "%D6%D0%CE%C4"},  // GBK bytes go as they are
        {"中", "%E4%B8%AD"},                   // and so do UTF-8 bytes
        {"\xFF", "%FF"},
    };
    for (const EncodeCase& c : cases) EXPECT_EQ(FormEncode(c.bytes), c.encoded) << c.bytes;
}

// Differs from form encoding in three places: '*' is escaped, '~' is kept, and a blank is %20, as
// the date-time row shows.
TEST(PercentEncodeTest, EncodesByTheAddressRules) {
    const EncodeCase cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {" ", "%20"},
        {"2026-12-01 00:00:00", "2026-12-01%2000%3A00%3A00"},
        {"a+b*c", "a%2Bb%2Ac"},
        {"&=%?/#", "%26%3D%25%3F%2F%23"},
        {std::string("\0\r\n", 3), "%00%0D%0A"},
        {"中", "%E4%B8%AD"},
    };
    for (const EncodeCase& c : cases) EXPECT_EQ(PercentEncode(c.bytes), c.encoded) << c.bytes;
}

TEST(FormEncodeTest, BodyKeepsOrderAndEmptyValues) {
    EXPECT_EQ(FormBody({}), "");
    EXPECT_EQ(FormBody({{"z", "1"}, {"a", ""}, {"m n", "x&y"}}), "z=1&a=&m+n=x%26y");
}

// Each test gets its own peer, started in SetUp; Url prefixes the peer's base address to a path.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { peer.Start(); }
    std::string Url(const std::string& path) const { return peer.BaseAddress() + path; }

    FakePeer peer;
};

// The peer decodes the body again, so a matching request.form shows every byte survives the round
// trip, while request.body pins the exact wire text.
TEST_F(HttpClientTest, FormPostSendsFieldsInOrderAsBytes) {
    peer.SetReply({200, "{\"status\":0}", "application/json"});
    THttpClient client;
    const HttpFields fields = {{"zeta", "1"},          {"alpha", "a b&c=d"}, {"empty", ""},
                               {"gbk", "\xD6\xD0\xCE\xC4"}, {"utf8", "中文"},  {"plus%", "+%"}};
    HttpResponse response = client.PostForm(Url("/dolvex/show/get_show_list"), fields);

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "{\"status\":0}");
    auto request = peer.LastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/dolvex/show/get_show_list");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    const NameValues expected = {{"zeta", "1"},          {"alpha", "a b&c=d"}, {"empty", ""},
                                 {"gbk", "\xD6\xD0\xCE\xC4"}, {"utf8", "中文"},  {"plus%", "+%"}};
    EXPECT_EQ(request.form, expected);
    EXPECT_EQ(request.body, "zeta=1&alpha=a+b%26c%3Dd&empty=&gbk=%D6%D0%CE%C4&utf8=%E4%B8%AD%E6%96%87&plus%25=%2B%25");
}

// The query goes out untouched, and the reply with its NUL and 0xFF bytes comes back whole.
TEST_F(HttpClientTest, GetSendsTheAddressAsItStands) {
    peer.SetReply({200, std::string("bytes\0\xFF", 7), "application/octet-stream"});
    THttpClient client;
    HttpResponse response = client.Get(Url("/view_invoice?sbs_id=7&card_no=A1&page=2"));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, std::string("bytes\0\xFF", 7));
    auto request = peer.LastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/view_invoice?sbs_id=7&card_no=A1&page=2");
    EXPECT_TRUE(request.body.empty());
}

TEST_F(HttpClientTest, RawPostCarriesContentTypeHeadersAndBody) {
    peer.SetReply({200, "<ok/>", "text/xml; charset=utf-8"});
    THttpClient client;
    // Large enough that curl would otherwise ask for "100 Continue" first.
    std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Envelope>" + std::string(4000, 'x') + "中</Envelope>";
    // A trailing NUL checks that the body is sent by its size and not cut at the first NUL.
    body += '\0';
    HttpResponse response = client.Post(Url("/services/TicketManage"), body, "text/xml; charset=utf-8",
                                        {{"SOAPAction", "\"\""}, {"X-Extra", "one two"}});

    EXPECT_EQ(response.body, "<ok/>");
    auto request = peer.LastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.Header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(request.Header("SOAPAction"), "\"\"");
    EXPECT_EQ(request.Header("X-Extra"), "one two");
    // Header returns "" when a header is absent, so this shows no Expect header reached the peer.
    EXPECT_EQ(request.Header("Expect"), "");
    EXPECT_TRUE(request.form.empty());
}

// All three calls fail in the header checks before any connection, which a RequestCount of 0
// confirms.
TEST_F(HttpClientTest, HeaderWithLineBreakIsRefusedBeforeSending) {
    THttpClient client;
    EXPECT_THROW(client.Post(Url("/x"), "b", "text/plain", {{"SOAPAction", "a\r\nX-Injected: 1"}}),
                 std::invalid_argument);
    EXPECT_THROW(client.Post(Url("/x"), "b", "text/plain\r\nX-Injected: 1"), std::invalid_argument);
    EXPECT_THROW(client.Post(Url("/x"), "b", "text/plain", {{"Bad:Name", "v"}}), std::invalid_argument);
    EXPECT_EQ(peer.RequestCount(), 0u);
}

TEST_F(HttpClientTest, ErrorStatusRaisesWithoutTheRequestBody) {
    THttpClient client;
    for (int status : {400, 404, 500}) {
        peer.SetReply({status, "fault " + std::to_string(status), "text/plain"});
        try {
            // The field value is a marker: finding it in the message would mean the request body
            // leaked into it.
            client.PostForm(Url("/dolvex/show/save_order"), {{"signing", "secret-value-42"}});
            ADD_FAILURE() << "no error for " << status;
        } catch (const HttpError& e) {
            EXPECT_EQ(e.GetKind(), HttpError::Kind::Status);
            EXPECT_EQ(e.Status(), status);
            EXPECT_EQ(e.Body(), "fault " + std::to_string(status));
            std::string message = e.what();
            EXPECT_NE(message.find(std::to_string(status)), std::string::npos) << message;
            EXPECT_EQ(message.find("secret-value-42"), std::string::npos) << message;
        }
    }
    // Statuses below 400 are answers, and the client still works after errors.
    peer.SetReply({302, "moved", "text/plain"});
    EXPECT_EQ(client.Get(Url("/a")).status, 302);
    peer.SetReply({200, "fine", "text/plain"});
    EXPECT_EQ(client.Get(Url("/a")).body, "fine");
}

TEST_F(HttpClientTest, MessageLeavesOutTheQuery) {
    peer.SetReply({404, "", "text/plain"});
    THttpClient client;
    try {
        // The query holds a marker; the message must keep host, port and path and drop the query.
        client.Get(Url("/view_invoice?sign=abc123secret"));
        FAIL() << "no error";
    } catch (const HttpError& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("127.0.0.1:" + std::to_string(peer.Port()) + "/view_invoice"), std::string::npos)
            << message;
        EXPECT_EQ(message.find("abc123secret"), std::string::npos) << message;
    }
}

// With a 200 ms total limit the held reply must end in Kind::Timeout, and the peer must have seen
// the request exactly once.
TEST_F(HttpClientTest, HeldReplyRunsIntoTheTotalTimeOut) {
    peer.HoldReplies();  // answered only when the peer stops, long after the limit
    HttpSettings settings;
    settings.totalTimeoutMs = 200;
    THttpClient client(settings);
    try {
        client.PostForm(Url("/slow"), {{"a", "1"}});
        FAIL() << "no time-out";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.GetKind(), HttpError::Kind::Timeout);
        EXPECT_EQ(std::string(e.what()).find("a=1"), std::string::npos);
    }
    EXPECT_EQ(peer.RequestCount(), 1u);
}

// A peer is started and stopped to get an address whose port no longer listens.
TEST(HttpClientTransportTest, RefusedConnectionRaises) {
    std::string url;
    {
        FakePeer gone;
        gone.Start();
        url = gone.BaseAddress() + "/x";
    }  // stopped: nothing listens on that port any more
    THttpClient client;
    try {
        client.Get(url);
        FAIL() << "no error";
    } catch (const HttpError& e) {
        // The url already holds only scheme, host, port and path, so Where gives it back unchanged
        // in the expected text.
        EXPECT_EQ(e.GetKind(), HttpError::Kind::Transport);
        EXPECT_EQ(e.Status(), 0);
        // The clerk reads the reason in Chinese, not the network library's English.
        EXPECT_EQ(std::string(e.what()), "无法访问服务器 " + url + ": 无法连接服务器");
    }
}

TEST(HttpClientTransportTest, OtherSchemesAreRefused) {
    const struct {
        const char* url;
        const char* message;
    } cases[] = {
        {"file:///etc/hostname", "无法访问服务器 file://:0/etc/hostname: 地址无效或不受支持"},
        {"not an address", "无法访问服务器 (无效的地址): 地址无效或不受支持"},
    };
    THttpClient client;
    for (const auto& c : cases) {
        try {
            client.Get(c.url);
            ADD_FAILURE() << c.url << ": no error";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.GetKind(), HttpError::Kind::Transport) << c.url;
            EXPECT_EQ(std::string(e.what()), c.message) << c.url;
        }
    }
}

// --- https: certificate and host checks -------------------------------------

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};

// Key and certificate owned together and freed through OpenSSL by the deleters.
struct TestIdentity {
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
    std::unique_ptr<X509, X509Free> cert;
};

// A self-signed certificate for the given subject alternative name.
TestIdentity MakeIdentity(const char* altName) {
    TestIdentity id;
    id.key.reset(EVP_EC_gen("prime256v1"));
    id.cert.reset(X509_new());
    X509* cert = id.cert.get();
    // Version value 2 marks an X.509 v3 certificate, which the extensions below need.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from one hour back to one day ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, id.key.get());
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("qor test peer"), -1,
                               -1, 0);
    // Issuer equals subject: the certificate is self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // The alternative name is what the host check compares; CA:TRUE lets the certificate serve as
    // its own authority in the trusted PEM file.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, altName}, std::pair{NID_basic_constraints, "CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(cert, id.key.get(), EVP_sha256());
    return id;
}

class HttpsTest : public ::testing::Test {
protected:
    // The handshake fails before any request, so the peer must count none, and the message pairs
    // the address with the certificate reason.
    static void ExpectCertificateRefused(THttpClient& client, const FakePeer& peer) {
        try {
            client.Get(peer.BaseAddress() + "/x");
            ADD_FAILURE() << "certificate accepted";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.GetKind(), HttpError::Kind::Transport);
            const std::string message = e.what();
            EXPECT_EQ(message, "无法访问服务器 " + peer.BaseAddress() + "/x: 服务器证书校验失败");
        }
        EXPECT_EQ(peer.RequestCount(), 0u);
    }

    // Removes the PEM file written by StartPeer, if one was written.
    void TearDown() override {
        if (!caFile.empty()) std::filesystem::remove(caFile);
    }

    // Starts an https peer with a certificate for altName; caFile trusts it.
    std::unique_ptr<FakePeer> StartPeer(const char* altName) {
        TestIdentity id = MakeIdentity(altName);
        // The process id too: ctest runs these tests side by side, and under the
        // sanitizers each process may place its fixture at the same address.
        caFile = (std::filesystem::temp_directory_path() /
                  ("qor-net-ca-" + std::to_string(::getpid()) + "-" +
                   std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".pem"))
                     .string();
        FILE* file = std::fopen(caFile.c_str(), "w");
        EXPECT_NE(file, nullptr);
        // Only the certificate goes into the trust file, never the key.
        PEM_write_X509(file, id.cert.get());
        std::fclose(file);
        // The peer serves over https with the same certificate and key.
        auto peer = std::make_unique<FakePeer>(std::make_unique<httplib::SSLServer>(id.cert.get(), id.key.get()), "https");
        peer->SetReply({200, "secure", "text/plain"});
        peer->Start();
        return peer;
    }

    std::string caFile;
};

TEST_F(HttpsTest, UntrustedCertificateIsRefused) {
    auto peer = StartPeer("IP:127.0.0.1");
    THttpClient client;  // the system's store does not know the test's certificate
    ExpectCertificateRefused(client, *peer);
}

TEST_F(HttpsTest, TrustedCertificateForTheHostIsAccepted) {
    auto peer = StartPeer("IP:127.0.0.1");
    HttpSettings settings;
    settings.caFile = caFile;
    THttpClient client(settings);
    EXPECT_EQ(client.Get(peer->BaseAddress() + "/x").body, "secure");
}

// Trusted through caFile but naming other.invalid, so the host-name check alone refuses it.
TEST_F(HttpsTest, TrustedCertificateForAnotherHostIsRefused) {
    auto peer = StartPeer("DNS:other.invalid");
    HttpSettings settings;
    settings.caFile = caFile;
    THttpClient client(settings);
    ExpectCertificateRefused(client, *peer);
}

}  // namespace
}  // namespace qor::platform
