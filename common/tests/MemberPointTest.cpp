/*
 * Tests the member-point client against a local HTTP peer. Each of the three operations posts form
 * fields to a path under the base address. It signs them with Md5Hex over the values joined by "&"
 * in sorted order, with the signing key included, and returns the reply body. The fixture points
 * the program directory at a temporary folder and freezes the clock. Its clients draw nonces from
 * a queue, so timestamps, nonces and signatures are predictable. Further tests cover per-day
 * logging of show lists, error paths, reading settings from the INI file beside the program, the
 * nonce format and replacing the client factory.
 */
#include "Digest.h"
#include "MemberPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>

#include "Clock.h"
#include "FakePeer.h"
#include "ProgramDir.h"
#include "QORError.h"
#include "TempFiles.h"
#include "TextCodec.h"

namespace qor {
namespace {

using platform::testing::FakePeer;
using platform::testing::FakeRequest;
using platform::testing::ReadBytes;
using platform::testing::TempDir;
using platform::testing::WriteBytes;
using Names = std::vector<std::string>;

// The signature expectations below depend on how these values sort against each other and against
// the timestamp, so changing their first characters changes the expected order.
const std::string kPlatformId = "ab0123456789abcdef0123456789abcdef";
const std::string kSigningKey = "cd00112233445566778899aabbccddeeff";
const std::string kNonce1 = "9e107d9d372bb6826bd81d3542a419d6";
const std::string kNonce2 = "0b7f2c1d9a4e4f6b8c3d2e1f0a9b8c7d";
// 2026-12-15 10:20:30 read as UTC.
const std::string kStamp = "1797330030";

// Accepts exactly 32 lower-case hex digits, so an upper-case or hyphenated nonce fails the check.
bool IsNonce(const std::string& text) {
    return text.size() == 32 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Puts "&" only between values, never at the ends, so an empty first value leaves a leading "&":
// {"", "a"} gives "&a". The caller must pass the values already in the order the operation is
// expected to sort them.
std::string Join(const Names& sortedValues) {
    std::string joined;
    for (std::size_t i = 0; i < sortedValues.size(); ++i) joined += (i ? "&" : "") + sortedValues[i];
    return joined;
}

class MemberPointTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings and log files are looked up under the program directory, so this sends them
        // into the temporary folder; TearDown resets it to empty.
        SetProgramDirForTesting(dir.Path());
        // This is the default reply for every request until a test calls SetReply; tests that
        // check the returned body compare against this text.
        peer.SetReply({200, "{\"status\":0,\"msg\":\"成功\",\"data\":[]}", "application/json; charset=utf-8"});
        peer.Start();
    }
    void TearDown() override { SetProgramDirForTesting(""); }

    MemberPointSettings Settings(std::string platformId = kPlatformId) const {
        MemberPointSettings settings;
        // The trailing slash lets operation names such as get_show_list be appended, giving the
        // request paths checked below.
        settings.baseAddress = peer.BaseAddress() + "/dolvex/show/";
        settings.platformId = std::move(platformId);
        settings.signingKey = kSigningKey;
        return settings;
    }
    // The nonces handed out one after the other.
    std::unique_ptr<TMemberPoint> Client(std::deque<std::string> nonces = {kNonce1},
                                         std::string platformId = kPlatformId) {
        // Held by a shared pointer, so the queue captured by the lambda lives as long as the nonce
        // function does.
        auto queue = std::make_shared<std::deque<std::string>>(std::move(nonces));
        return std::make_unique<TMemberPoint>(Settings(std::move(platformId)), [queue] {
            std::string next = queue->front();
            // The last nonce is never popped, so it repeats for every later request; with the
            // default single-element queue, every request uses kNonce1.
            if (queue->size() > 1) queue->pop_front();
            return next;
        });
    }
    // Log files are named by an eight-digit day string under the log folder of the temporary
    // directory.
    std::string LogFile(const std::string& day) const { return dir.Path() + "/log/log_" + day + ".txt"; }

    TempDir dir;
    FakePeer peer;
    // The client reads this frozen instant for its timestamp field, which kStamp holds as seconds,
    // and for the time text written at the start of each log line.
    ScopedClock clock{EncodeDateTime(2026, 12, 15, 10, 20, 30)};
};

TEST_F(MemberPointTest, ShowListPostsFieldsInOrderSignedWithoutTheShowName) {
    // The show name mixes non-ASCII text, a space and "&", so the field check shows that the form
    // encoding keeps the value whole.
    std::string reply = Client()->GetShowList("雷雨 A&B");

    FakeRequest request = peer.LastRequest();
    EXPECT_EQ(request.path, "/dolvex/show/get_show_list");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    // The field order is fixed: platform id first, then the operation's own fields, then
    // timestamp, nonce and signature last.
    EXPECT_EQ(request.FieldNames(), (Names{"platform_id", "show_name", "timestamp", "nonce", "signature"}));
    EXPECT_EQ(request.Field("platform_id"), kPlatformId);
    EXPECT_EQ(request.Field("show_name"), "雷雨 A&B");  // as UTF-8 bytes
    EXPECT_EQ(request.Field("timestamp"), kStamp);
    EXPECT_EQ(request.Field("nonce"), kNonce1);
    // Sorted: the timestamp's digit, the nonce's "9", then the id's and the key's letters.
    EXPECT_EQ(request.Field("signature"), Md5Hex(Join({kStamp, kNonce1, kPlatformId, kSigningKey})));
    EXPECT_EQ(reply, "{\"status\":0,\"msg\":\"成功\",\"data\":[]}");
}

TEST_F(MemberPointTest, ShowNameNeitherChangesTheSignatureNorIsSentWhenEmpty) {
    auto client = Client();
    client->GetShowList("茶馆");
    client->GetShowList("");
    auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // An empty show name is left out of the form entirely, not sent as an empty field.
    EXPECT_EQ(requests[1].FieldNames(), (Names{"platform_id", "timestamp", "nonce", "signature"}));
    // The signatures are equal because the show name is never signed, the clock is frozen and the
    // queue repeats kNonce1 for both calls.
    EXPECT_EQ(requests[0].Field("signature"), requests[1].Field("signature"));
}

TEST_F(MemberPointTest, SaveOrderSignsInOrdinalOrderAndSendsGbk) {
    const std::string list = "[{\"seat\":\"一楼1排\",\"price\":80}]";
    // The list text contains non-ASCII seat names, so the GBK conversion on the wire becomes
    // visible.
    Client()->SaveOrder("13800138000", "SO2026A1", list);

    FakeRequest request = peer.LastRequest();
    EXPECT_EQ(request.path, "/dolvex/show/save_order");
    EXPECT_EQ(request.FieldNames(), (Names{"platform_id", "mobile", "source_order_id", "source_order_list", "timestamp",
                                           "nonce", "signature"}));
    EXPECT_EQ(request.Field("mobile"), "13800138000");
    EXPECT_EQ(request.Field("source_order_id"), "SO2026A1");
    EXPECT_EQ(request.Field("source_order_list"), Utf8ToGbk(list));  // unconverted: the system code page
    // Bytes decide: digits, then upper case "S", then "[", then lower case.
    EXPECT_EQ(request.Field("signature"),
              Md5Hex(Join({"13800138000", kStamp, kNonce1, "SO2026A1", list, kPlatformId, kSigningKey})));
}

TEST_F(MemberPointTest, CancelOrderSignsWithoutRegardToCase) {
    // These are the same inputs as the save_order test minus the list; only the sorting rule
    // differs, and that moves the order id.
    Client()->CancelOrder("13800138000", "SO2026A1");

    FakeRequest request = peer.LastRequest();
    EXPECT_EQ(request.path, "/dolvex/show/cancel_order");
    EXPECT_EQ(request.FieldNames(),
              (Names{"platform_id", "mobile", "source_order_id", "timestamp", "nonce", "signature"}));
    // "SO2026A1" sorts as "so...": after the id and the key, unlike in save_order.
    EXPECT_EQ(request.Field("signature"),
              Md5Hex(Join({"13800138000", kStamp, kNonce1, kPlatformId, kSigningKey, "SO2026A1"})));
}

TEST_F(MemberPointTest, CaseDecidesOnlyTheOrdinalSort) {
    // An upper-case id sorts before the key byte by byte, after it without case.
    const std::string upperId = "ZZ0123456789abcdef0123456789abcdef";
    // The same nonce serves all three calls, so only the sorting rule changes between the three
    // signatures.
    auto client = Client({kNonce1}, upperId);
    client->GetShowList("x");
    client->SaveOrder("13800138000", "7", "[]");
    client->CancelOrder("13800138000", "7");
    auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The key precedes the upper-case id, so get_show_list sorts without regard to case, like
    // cancel_order.
    EXPECT_EQ(requests[0].Field("signature"), Md5Hex(Join({kStamp, kNonce1, kSigningKey, upperId})));
    // Byte order: the digit strings, then "7" before the nonce's "9", then "ZZ..." before "[" and
    // the lower-case key.
    EXPECT_EQ(requests[1].Field("signature"),
              Md5Hex(Join({"13800138000", kStamp, "7", kNonce1, upperId, "[]", kSigningKey})));
    // Ignoring case, "zz..." follows "cd...", so the id comes last.
    EXPECT_EQ(requests[2].Field("signature"),
              Md5Hex(Join({"13800138000", kStamp, "7", kNonce1, kSigningKey, upperId})));
}

TEST_F(MemberPointTest, EmptyMobileIsSignedButNotSent) {
    auto client = Client();
    // An empty mobile still takes part in signing as an empty value, even though the field is
    // dropped from the form.
    client->SaveOrder("", "SO2026A1", "[]");
    client->CancelOrder("", "订单1");
    auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);

    EXPECT_FALSE(requests[0].HasField("mobile"));
    EXPECT_EQ(requests[0].FieldNames(),
              (Names{"platform_id", "source_order_id", "source_order_list", "timestamp", "nonce", "signature"}));
    // The empty value sorts first, so the joined text begins with "&".
    const std::string joined = Join({"", kStamp, kNonce1, "SO2026A1", "[]", kPlatformId, kSigningKey});
    ASSERT_EQ(joined.front(), '&');
    EXPECT_EQ(requests[0].Field("signature"), Md5Hex(joined));

    EXPECT_EQ(requests[1].FieldNames(),
              (Names{"platform_id", "source_order_id", "timestamp", "nonce", "signature"}));
    // The order id travels in GBK, while the signature below is computed over its UTF-8 form.
    EXPECT_EQ(requests[1].Field("source_order_id"), Utf8ToGbk("订单1"));
    // Signed over UTF-8, whatever went on the wire.
    EXPECT_EQ(requests[1].Field("signature"), Md5Hex(Join({"", kStamp, kNonce1, kPlatformId, kSigningKey, "订单1"})));
}

TEST_F(MemberPointTest, ReplyKeepsWhatGbkCanHold) {
    auto client = Client();
    // Each pair is a reply body and what both operations must return: characters GBK cannot hold
    // and bytes that are not UTF-8 each become "?", and an empty body stays empty.
    const std::pair<std::string, std::string> cases[] = {
        {"{\"msg\":\"补贴成功\"}", "{\"msg\":\"补贴成功\"}"},
        {"{\"msg\":\"ok \xF0\x9F\x98\x80\"}", "{\"msg\":\"ok ?\"}"},  // no GBK form
        {"{\"msg\":\"\xFF\"}", "{\"msg\":\"?\"}"},                   // not UTF-8
        {"", ""},
    };
    for (const auto& [body, expected] : cases) {
        peer.SetReply({200, body, "application/json"});
        // Both operations are checked, so the reply conversion must apply to each of them.
        EXPECT_EQ(client->SaveOrder("1", "2", "[]"), expected) << body;
        EXPECT_EQ(client->GetShowList("x"), expected) << body;
    }
}

TEST_F(MemberPointTest, ShowListsAreLoggedPerDayInGbk) {
    auto client = Client();
    peer.SetReply({200, "{\"msg\":\"第一\"}", "application/json"});
    client->GetShowList("a");
    // A log line is the local time as text, a space, the reply in GBK, then CRLF.
    const std::string first = "2026-12-15 10:20:30 " + Utf8ToGbk("{\"msg\":\"第一\"}") + "\r\n";
    EXPECT_EQ(ReadBytes(LogFile("20261215")), first);

    peer.SetReply({200, "{\"msg\":\"第二\"}", "application/json"});
    {
        // A later time on the same day appends to the same file instead of replacing it.
        ScopedClock later(EncodeDateTime(2026, 12, 15, 23, 59, 59));
        client->GetShowList("b");
    }
    const std::string both = first + "2026-12-15 23:59:59 " + Utf8ToGbk("{\"msg\":\"第二\"}") + "\r\n";
    EXPECT_EQ(ReadBytes(LogFile("20261215")), both);

    // The other two operations log nothing.
    client->SaveOrder("1", "2", "[]");
    client->CancelOrder("1", "2");
    EXPECT_EQ(ReadBytes(LogFile("20261215")), both);

    {
        // A time just after midnight starts a new file, and the previous day's file is left as it
        // was.
        ScopedClock nextDay(EncodeDateTime(2026, 12, 16, 0, 0, 5));
        client->GetShowList("c");
    }
    EXPECT_EQ(ReadBytes(LogFile("20261216")), "2026-12-16 00:00:05 " + Utf8ToGbk("{\"msg\":\"第二\"}") + "\r\n");
    EXPECT_EQ(ReadBytes(LogFile("20261215")), both);
}

TEST_F(MemberPointTest, UnwritableLogRaisesAfterThePost) {
    // A plain file named "log" stops the log folder from being created.
    WriteBytes(dir.File("log"), "a file where the folder should be");
    EXPECT_THROW(Client()->GetShowList("a"), Error);
    // Exactly one request was sent: the post happens before logging, and the logging failure then
    // surfaces as Error.
    EXPECT_EQ(peer.RequestCount(), 1u);
}

TEST_F(MemberPointTest, HttpErrorsPassToTheCallerWithoutALog) {
    peer.SetReply({500, "down", "text/plain"});
    // A 500 status is raised as platform::HttpError rather than returned as a body.
    EXPECT_THROW(Client()->GetShowList("a"), platform::HttpError);
    // Because the post failed, no log file is created for the day.
    EXPECT_FALSE(std::filesystem::exists(LogFile("20261215")));
}

TEST_F(MemberPointTest, SigningKeyNeverTravels) {
    auto client = Client();
    client->GetShowList("a");
    client->SaveOrder("13800138000", "SO1", "[]");
    client->CancelOrder("13800138000", "SO1");
    auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const FakeRequest& request : requests) {
        // Every place the request could carry text is searched: the body, the target and each
        // header value.
        EXPECT_EQ(request.body.find(kSigningKey), std::string::npos) << request.body;
        EXPECT_EQ(request.target.find(kSigningKey), std::string::npos);
        for (const auto& [name, value] : request.headers) EXPECT_EQ(value.find(kSigningKey), std::string::npos) << name;
    }
}

TEST_F(MemberPointTest, RequestsInOneSecondGetTheirOwnNonces) {
    // Built without a nonce function, the client draws its own nonces; two calls within one frozen
    // second must still get different ones.
    TMemberPoint client(Settings());  // the real nonce source
    client.GetShowList("a");
    client.GetShowList("a");
    auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Field("timestamp"), requests[1].Field("timestamp"));
    EXPECT_TRUE(IsNonce(requests[0].Field("nonce"))) << requests[0].Field("nonce");
    EXPECT_TRUE(IsNonce(requests[1].Field("nonce"))) << requests[1].Field("nonce");
    EXPECT_NE(requests[0].Field("nonce"), requests[1].Field("nonce"));
    // The timestamps match, so the different nonces alone make the signatures differ.
    EXPECT_NE(requests[0].Field("signature"), requests[1].Field("signature"));
}

TEST_F(MemberPointTest, MissingSettingsRaiseBeforeAnythingIsSent) {
    for (int missing = 0; missing < 3; ++missing) {
        MemberPointSettings settings = Settings();
        (missing == 0 ? settings.baseAddress : missing == 1 ? settings.platformId : settings.signingKey).clear();
        TMemberPoint client(settings);
        EXPECT_THROW(client.GetShowList("a"), Error) << missing;
        EXPECT_THROW(client.SaveOrder("1", "2", "[]"), Error) << missing;
        EXPECT_THROW(client.CancelOrder("1", "2"), Error) << missing;
    }
    // A missing setting raises in all three operations before any request is sent.
    EXPECT_EQ(peer.RequestCount(), 0u);
}

TEST(MemberPointSettingsTest, ReadFromTheFileBesideTheProgram) {
    TempDir dir;
    SetProgramDirForTesting(dir.Path());
    // With no settings file, the base address is empty, so every call throws, as the previous test
    // shows.
    EXPECT_TRUE(ReadMemberPointSettings().baseAddress.empty());  // no file, no default host

    // Spaces around the value are trimmed, and a missing trailing slash is added.
    WriteBytes(dir.File("QORSubsidy.ini"), "[Platform]\r\nBaseAddress = http://subsidy.test:8080/show \r\n"
                                           "PlatformId=" + kPlatformId + "\r\nSigningKey=" + kSigningKey + "\r\n");
    MemberPointSettings settings = ReadMemberPointSettings();
    EXPECT_EQ(settings.baseAddress, "http://subsidy.test:8080/show/");
    EXPECT_EQ(settings.platformId, kPlatformId);
    EXPECT_EQ(settings.signingKey, kSigningKey);

    // A file giving only Host produces a full base address with a fixed port and path around it.
    WriteBytes(dir.File("QORSubsidy.ini"), "[Platform]\nHost=10.1.2.3\n");
    EXPECT_EQ(ReadMemberPointSettings().baseAddress, "http://10.1.2.3:12764/dolvex/show/");
    SetProgramDirForTesting("");
}

TEST(NewNonceTest, RandomUuidDigits) {
    std::string a = NewNonce();
    std::string b = NewNonce();
    EXPECT_TRUE(IsNonce(a)) << a;
    EXPECT_TRUE(IsNonce(b)) << b;
    EXPECT_NE(a, b);
    // In a UUID written without hyphens, index 12 holds the version digit and index 16 the variant
    // digit.
    EXPECT_EQ(a[12], '4');  // version 4
    // The variant digit must be one of 8, 9, a or b.
    EXPECT_NE(std::string("89ab").find(a[16]), std::string::npos) << a;
}

TEST(MemberPointFactoryTest, TestsCanPutTheirOwnClientIn) {
    struct Fake : IMemberPoint {
        std::string GetShowList(const std::string& name) override { return "list " + name; }
        std::string SaveOrder(const std::string&, const std::string&, const std::string&) override { return {}; }
        std::string CancelOrder(const std::string&, const std::string&) override { return {}; }
    };
    // CreateMemberPoint returns whatever the installed factory builds, so this local
    // implementation's reply comes back.
    SetMemberPointFactory([] { return std::make_shared<Fake>(); });
    EXPECT_EQ(CreateMemberPoint()->GetShowList("x"), "list x");
    // An empty factory restores the default, which builds a TMemberPoint.
    SetMemberPointFactory({});
    EXPECT_NE(std::dynamic_pointer_cast<TMemberPoint>(CreateMemberPoint()), nullptr);
}

}  // namespace
}  // namespace qor
