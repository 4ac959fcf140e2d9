// The loyalty client over HTTP against a fake service on 127.0.0.1: the card
// cipher, the signed requests, the card list and history replies, and the
// agent in mode "H". Expected signatures are worked out here from the rules:
// MD5 of the values in the order sent, then the service key.

#include <filesystem>
#include <mutex>

#include "Clock.h"
#include "FakePeer.h"
#include "Digest.h"
#include "MemberServiceHttp.h"
#include "MemberSysAgentImpl_ZKQ.h"
#include "MemberSysTestSupport.h"
#include "TextCodec.h"
#include "ValueConvert.h"

namespace qor::testing {
namespace {

using platform::testing::DecodeForm;
using platform::testing::FakePeer;
using platform::testing::FakeReply;
using platform::testing::FakeRequest;
using platform::testing::NameValues;

// 2026-12-15 10:30:00 on the local clock, read as if it were UTC.
constexpr const char* kStamp = "1797330600";
// The service key set in SetUp: it is both the RC4 key for passwords and the last value of every
// signed string.
constexpr const char* kKey = "Key";
// RC4 of "Plaintext" under "Key".
constexpr const char* kCipheredPlaintext = "bbf316e8d940af0ad3";

// Values are run together with no separator, as the signature rule needs, e.g. {"M001", "S01"}
// gives "M001S01".
std::string Concat(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) joined += part;
    return joined;
}

// Status defaults to 200, so a test passes a status only for a failing reply such as 500.
FakeReply Json(std::string body, int status = 200) { return {status, std::move(body), "application/json"}; }

// The values of a query in the order sent, decoded here on their own.
NameValues QueryOf(const FakeRequest& request) {
    // No '?' gives an empty list; the query is decoded here rather than by the peer so checks see
    // each value with its order kept.
    const auto mark = request.target.find('?');
    return mark == std::string::npos ? NameValues{} : DecodeForm(request.target.substr(mark + 1));
}

// Names in the order sent, duplicates kept, so a field order can be compared whole.
std::vector<std::string> NamesOf(const NameValues& pairs) {
    std::vector<std::string> names;
    for (const auto& pair : pairs) names.push_back(pair.first);
    return names;
}

// at() makes a missing row throw instead of reading past the packet.
std::string TextAt(const DataPacket& packet, std::size_t row, const char* field) {
    return platform::VariantToText(packet.rows.at(row).values.at(static_cast<std::size_t>(packet.FieldIndex(field))));
}

class KalvimorHttpTest : public MemberSysTest {
protected:
    // The clock is fixed at construction, before SetUp, so the "t" of every request equals kStamp.
    KalvimorHttpTest() : clock_(EncodeDateTime(2026, 12, 15, 10, 30, 0)) {}

    void SetUp() override {
        MemberSysTest::SetUp();
        SetKalvimorFactory({});  // the real client
        peer_.Start();
        // Each request path is appended to this base, so requests arrive as "/kvr/get_card_list",
        // "/kvr/view_invoice" or "/kvr/ConsumeInfoPost".
        _MemberSysSoapURL_ZKQ = Base();
        _MemberPassWordKey_ZKQ = kKey;
        // The part before the bar is sent as sbs_id; the agent tests below also show the part
        // after it used as store_id.
        _MemberCommercial_ZKQ = "M001|S01";
    }

    std::string Base() const { return peer_.BaseAddress() + "/kvr/"; }

    ScopedClock clock_;
    FakePeer peer_;
};

// --- the cipher ----------------------------------------------------------------

TEST_F(KalvimorHttpTest, PasswordsAreRc4EncipheredAsLowerCaseHex) {
    const TKalvimor_ZKQ client;
    const std::pair<const char*, const char*> keyAndText[] = {
        {"Key", "Plaintext"}, {"Wiki", "pedia"}, {"Secret", "Attack at dawn"}};
    // Lower-case hex gives two characters per byte: the 9 bytes of "Plaintext" become 18
    // characters.
    const char* expected[] = {kCipheredPlaintext, "1021bf0420", "45a01f645fc35b383552544b9bf5"};
    for (std::size_t i = 0; i < std::size(keyAndText); ++i)
        EXPECT_EQ(client.SetEncrypt(keyAndText[i].first, keyAndText[i].second), expected[i]) << keyAndText[i].first;
    // The key schedule reads the key repeated to 256 bytes: a key written
    // twice is the same key, and bytes beyond 256 change nothing.
    EXPECT_EQ(client.SetEncrypt("KeyKey", "Plaintext"), kCipheredPlaintext);
    std::string longKey;
    // 300 letters cycling a to z; only the first 256 reach the key schedule, so both calls must
    // agree.
    for (int i = 0; i < 300; ++i) longKey += static_cast<char>('a' + i % 26);
    EXPECT_EQ(client.SetEncrypt(longKey, "135790"), client.SetEncrypt(longKey.substr(0, 256), "135790"));
}

// --- card list -----------------------------------------------------------------

constexpr const char* kMember =
    R"("member":{"member_id":1003,"realname":"周强","username":"zhouq","password":"pw1","mobile":"13800000003",)"
    R"("email":"zq@example.cn","gender":1,"birthday":"1990-05-01","reg_date":"2020-01-02","tel":"01065550103"})";
// The first card sends numbers as JSON numbers, the second sends the same fields as text and an
// empty point, so both forms are read.
constexpr const char* kTwoCards =
    R"("data":[{"card_no":"8000000300","user_point":120,"user_status":"正常","user_balance":88.5,"user_rank":3,)"
    R"("user_rank_name":"普通会员","user_password":"cardpw"},)"
    R"({"card_no":"8000000301","user_point":"","user_status":"挂失","user_balance":"12.25","user_rank":"2",)"
    R"("user_rank_name":"银卡会员","user_password":"cardpw2"}])";

// total is spliced in raw, so a caller passes "2" for a number or "\"1\"" for text.
std::string CardReply(const std::string& total, const std::string& member = kMember,
                      const std::string& data = kTwoCards) {
    return R"({"code":"A00006","total":)" + total + "," + member + "," + data + "}";
}

TEST_F(KalvimorHttpTest, TheCardListRequestIsSignedAndEnciphered) {
    // A refusal is enough here: only what was sent is checked, not the result.
    peer_.SetReply(Json(R"({"code":"E00001"})"));
    TKalvimor_ZKQ client;
    // '+' and '@' in the key must be escaped in the form body, checked at the end of the test.
    client.GetCardInfo("a+b@x.cn", "Plaintext");
    const FakeRequest request = peer_.LastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/kvr/get_card_list");
    // Order matters because sign is taken over the values in the order sent; sign itself comes
    // last and is not part of its own input.
    EXPECT_EQ(request.FieldNames(), (std::vector<std::string>{"sbs_id", "mobile", "password", "t", "sign"}));
    EXPECT_EQ(request.Field("sbs_id"), "M001");
    EXPECT_EQ(request.Field("mobile"), "a+b@x.cn");
    EXPECT_EQ(request.Field("password"), kCipheredPlaintext);
    EXPECT_EQ(request.Field("t"), kStamp);
    // The signed value is the mobile as given, not its escaped form on the wire.
    EXPECT_EQ(request.Field("sign"), Md5Hex(Concat({"M001", "a+b@x.cn", kCipheredPlaintext, kStamp, kKey})));
    // Every value escaped on the wire.
    EXPECT_NE(request.body.find("mobile=a%2Bb%40x.cn&"), std::string::npos) << request.body;
}

TEST_F(KalvimorHttpTest, CardsOfAMemberFoundByMobileOrEmail) {
    peer_.SetReply(Json(CardReply("2")));
    for (const char* key : {"13800000003", "zq@example.cn"}) {
        SCOPED_TRACE(key);
        TKalvimor_ZKQ client;
        const DataPacket cards = client.GetCardInfo(key, "Plaintext");
        EXPECT_EQ(cards.fields, KalvimorCardPacket().fields);
        ASSERT_EQ(cards.rows.size(), 2u);
        for (std::size_t row = 0; row < 2; ++row) {
            EXPECT_EQ(TextAt(cards, row, "member_id"), "1003");
            EXPECT_EQ(TextAt(cards, row, "realname"), "周强");
            // Gender 1 in kMember becomes this text; each mapping is checked in the total-zero
            // test below.
            EXPECT_EQ(TextAt(cards, row, "gender"), "女");
            EXPECT_EQ(TextAt(cards, row, "tel"), "01065550103");
            // The member's password hash stands for every card.
            EXPECT_EQ(TextAt(cards, row, "password"), Md5Hex("pw1"));
        }
        EXPECT_EQ(TextAt(cards, 0, "card_no"), "8000000300");
        EXPECT_EQ(TextAt(cards, 0, "user_point"), "120");
        EXPECT_EQ(TextAt(cards, 0, "user_status"), "正常");
        // Compared as a Variant so the balance must be a number: 88.5 sent as a number and "12.25"
        // sent as text both arrive as doubles.
        EXPECT_EQ(cards.rows[0].values[11], Variant(88.5));
        EXPECT_EQ(TextAt(cards, 0, "memberType"), "3");
        EXPECT_EQ(TextAt(cards, 0, "MemberTypeName"), "普通会员");
        EXPECT_EQ(cards.rows[1].values[11], Variant(12.25));
        EXPECT_EQ(TextAt(cards, 1, "memberType"), "2");
        EXPECT_EQ(TextAt(cards, 1, "user_status"), "挂失");
    }
}

TEST_F(KalvimorHttpTest, CardsFoundByCardNumberCarryTheCardsPasswordHash) {
    peer_.SetReply(Json(CardReply("2")));
    // Both a 10-digit and a 12-digit key are read as card numbers, so each row carries the MD5 of
    // that card's own user_password instead of the member's.
    for (const char* key : {"8000000300", "800000030012"}) {
        SCOPED_TRACE(key);
        TKalvimor_ZKQ client;
        const DataPacket cards = client.GetCardInfo(key, "Plaintext");
        ASSERT_EQ(cards.rows.size(), 2u);
        EXPECT_EQ(TextAt(cards, 0, "password"), Md5Hex("cardpw"));
        EXPECT_EQ(TextAt(cards, 1, "password"), Md5Hex("cardpw2"));
    }
}

TEST_F(KalvimorHttpTest, CardListReplyShapes) {
    struct Case {
        const char* name;
        FakeReply reply;
        std::size_t rows;
    };
    // Outcomes: total as text is read; a total below the cards sent keeps that many rows (1 of 2);
    // a total beyond them, a negative total or any malformed card drops all rows; non-JSON, a JSON
    // list or HTTP 500 give none; a GBK body still gives both rows.
    const Case cases[] = {
        {"code other than A00006", Json(R"({"code":"E00002","total":2,)" + std::string(kMember) + "," + kTwoCards + "}"), 0},
        {"no total", Json(R"({"code":"A00006",)" + std::string(kMember) + "," + kTwoCards + "}"), 0},
        {"total as text", Json(CardReply("\"1\"")), 1},
        {"total below the cards sent", Json(CardReply("1")), 1},
        {"total beyond the cards sent", Json(CardReply("3")), 0},
        {"negative total", Json(CardReply("-1")), 0},
        {"data not a list", Json(CardReply("1", kMember, R"("data":{"card_no":"1"})")), 0},
        {"a card that is no object", Json(CardReply("1", kMember, R"("data":["8000000300"])")), 0},
        {"a balance that is no number", Json(CardReply("1", kMember, R"("data":[{"user_balance":"lots"}])")), 0},
        {"no JSON", Json("<html>busy</html>"), 0},
        {"a JSON list", Json("[]"), 0},
        {"HTTP 500", Json(CardReply("2"), 500), 0},
        {"reply in GBK", Json(Utf8ToGbk(CardReply("2"))), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer_.SetReply(c.reply);
        TKalvimor_ZKQ client;
        const DataPacket cards = client.GetCardInfo("13800000003", "Plaintext");
        // The fields are those of KalvimorCardPacket even with no rows, so callers can read
        // columns of an empty result.
        EXPECT_EQ(cards.fields, KalvimorCardPacket().fields);
        EXPECT_EQ(cards.rows.size(), c.rows);
        if (!cards.rows.empty()) {
            EXPECT_EQ(TextAt(cards, 0, "realname"), "周强");
        }
    }
}

TEST_F(KalvimorHttpTest, TotalZeroGivesTheMemberAloneAndGenderIsReadAsTheRuleSays) {
    struct Case {
        const char* gender;
        const char* shown;
    };
    // 1 gives one text and 0 another, whether sent as a number or as text; any other value, null
    // included, gives an empty text.
    const Case cases[] = {{"1", "女"}, {"0", "男"}, {"\"0\"", "男"}, {"2", ""}, {"null", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gender);
        peer_.SetReply(Json(R"({"code":"A00006","total":0,"member":{"member_id":"1004","realname":"李娜","gender":)" +
                            std::string(c.gender) + R"(,"password":"pw4"},"data":[]})"));
        TKalvimor_ZKQ client;
        const DataPacket cards = client.GetCardInfo("13800000004", "Plaintext");
        ASSERT_EQ(cards.rows.size(), 1u);
        EXPECT_EQ(TextAt(cards, 0, "member_id"), "1004");
        EXPECT_EQ(TextAt(cards, 0, "realname"), "李娜");
        EXPECT_EQ(TextAt(cards, 0, "gender"), c.shown);
        EXPECT_EQ(TextAt(cards, 0, "password"), Md5Hex("pw4"));
        // With total 0 the single row holds the member alone, and its card columns are null rather
        // than empty strings.
        for (const char* cardField : {"card_no", "user_balance", "user_point", "user_status", "memberType"})
            EXPECT_TRUE(cards.rows[0].values[static_cast<std::size_t>(cards.FieldIndex(cardField))].IsNull())
                << cardField;
    }
}

TEST_F(KalvimorHttpTest, AMissingPasswordGivesNoHash) {
    // A hash of nothing would match a card-swipe with no password entered.
    peer_.SetReply(Json(R"({"code":"A00006","total":0,"member":{"member_id":"1004"}})"));
    TKalvimor_ZKQ client;
    const DataPacket cards = client.GetCardInfo("13800000004", "Plaintext");
    ASSERT_EQ(cards.rows.size(), 1u);
    // The password column stays null rather than holding the hash of an empty string.
    EXPECT_TRUE(cards.rows[0].values[3].IsNull());
}

// With no base address the two lookups return their empty packets, MemberInterface throws, and the
// peer sees no request at all.
TEST_F(KalvimorHttpTest, WithoutABaseAddressNothingIsSent) {
    _MemberSysSoapURL_ZKQ.clear();
    TKalvimor_ZKQ client;
    EXPECT_EQ(client.GetCardInfo("13800000003", "Plaintext"), KalvimorCardPacket());
    EXPECT_EQ(client.GetStoredConsumeData("8000000300", "1", "2026-12-01", "2026-12-15", {}), KalvimorHistoryPacket());
    try {
        client.MemberInterface("sbs_id=M001", "ConsumeInfoPost");
        ADD_FAILURE() << "no error";
    } catch (const KalvimorError& error) {
        EXPECT_STREQ(error.what(), "未设置会员服务地址");
    }
    EXPECT_EQ(peer_.RequestCount(), 0u);
}

// --- consumption post ----------------------------------------------------------

TEST_F(KalvimorHttpTest, MemberInterfacePostsTheLinesSignedOverTheirValues) {
    peer_.SetReply(Json(R"({"code":"A00006","result":"已保存"})"));
    TKalvimor_ZKQ client;
    // Lines are split at the first "=", so "B=C" stays in the value; the trailing CRLF adds no
    // field.
    const std::string lines = "sbs_id=M001\r\nstore_id=S01\r\nt=1797330600\r\nMC_WareName=剧目 A&B=C\r\nMC_Cost=100.00\r\n";
    // The return is the code followed at once by the result text, with nothing between.
    EXPECT_EQ(client.MemberInterface(lines, "ConsumeInfoPost"), "A00006已保存");

    const FakeRequest request = peer_.LastRequest();
    EXPECT_EQ(request.path, "/kvr/ConsumeInfoPost");
    EXPECT_EQ(request.FieldNames(),
              (std::vector<std::string>{"sbs_id", "store_id", "t", "MC_WareName", "MC_Cost", "sign"}));
    // In the system code page; a value keeps its own "=".
    const std::string ware = Utf8ToGbk("剧目 A&B=C");
    EXPECT_EQ(request.Field("MC_WareName"), ware);
    // The signature is taken over the converted bytes, the same ones the service receives.
    EXPECT_EQ(request.Field("sign"), Md5Hex(Concat({"M001", "S01", "1797330600", ware, "100.00", kKey})));
    // '&' is escaped, since a raw one would cut the field in two on the wire.
    EXPECT_EQ(request.body.find("A&B"), std::string::npos);

    // Another t, another signature.
    const std::string later = "sbs_id=M001\r\nstore_id=S01\r\nt=1797330630\r\nMC_WareName=剧目 A&B=C\r\nMC_Cost=100.00";
    client.MemberInterface(later, "ConsumeInfoPost");
    EXPECT_NE(peer_.LastRequest().Field("sign"), request.Field("sign"));
    EXPECT_EQ(peer_.LastRequest().Field("sign"), Md5Hex(Concat({"M001", "S01", "1797330630", ware, "100.00", kKey})));
}

TEST_F(KalvimorHttpTest, MemberInterfaceFailuresPassWithFixedTexts) {
    // A distinctive key, with a card number and pin in each reply body, lets the exact-match
    // checks below show that the error message holds neither the body nor the key.
    _MemberPassWordKey_ZKQ = "s3cr3t-key";
    struct Case {
        const char* name;
        FakeReply reply;
        const char* error;
    };
    const Case cases[] = {
        {"HTTP 500", Json("card 8000000300 pin 135790", 500), "会员服务返回错误"},
        {"no JSON", Json("card 8000000300 pin 135790"), "会员服务的应答无法识别"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer_.SetReply(c.reply);
        TKalvimor_ZKQ client;
        try {
            client.MemberInterface("sbs_id=M001\r\npassword=135790", "ConsumeInfoPost");
            ADD_FAILURE() << "no error";
        } catch (const KalvimorError& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    // With the peer stopped the connection fails, and that too comes out as KalvimorError.
    peer_.Stop();
    TKalvimor_ZKQ client;
    EXPECT_THROW(client.MemberInterface("sbs_id=M001", "ConsumeInfoPost"), KalvimorError);
}

// --- history -------------------------------------------------------------------

// One history row per page, numbered by page; `count` as the service reports it.
std::string HistoryPage(const std::string& count, const std::string& page, const std::string& code = "A00006") {
    // The page number goes into bank_amount, so each row shows which page it came from.
    return R"({"code":")" + code + R"(","count":)" + count +
           R"(,"data":[{"card_no":"8000000300","type":"1","saving_add":"100.00","saving_sub":"0","saving_reward":"5",)"
           R"("point_add":"10","point_sub":"0","bank_amount":")" + page +
           R"(","time":"2026-12-01 10:20:30","emp_no":"zhangw"}]})";
}

DataPacket Users() {
    // The code "zhangw" appears twice so the name lookup must pick the first match.
    return TextPacket({"UserCode", "CNAME"}, {{"lis", "李四"}, {"zhangw", "张伟"}, {"zhangw", "张伟二"}});
}

TEST_F(KalvimorHttpTest, HistoryFetchesTheCountsPages) {
    struct Case {
        const char* count;
        int pages;
    };
    // The page count is the count divided by 25, rounded up, and at least 1: 30 gives 2, 25 gives
    // 1, 0 still fetches page 1, 26 gives 2, 51 gives 3, and "50" as text gives 2.
    const Case cases[] = {{"30", 2}, {"25", 1}, {"0", 1}, {"26", 2}, {"51", 3}, {"\"50\"", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        FakePeer peer;
        // Answers by the page parameter; a request without one gets HTTP 400, which would show as
        // a missing row.
        peer.SetHandler([&](const FakeRequest& request) {
            for (const auto& [name, value] : QueryOf(request))
                if (name == "page") return Json(HistoryPage(c.count, value));
            return Json("{}", 400);
        });
        peer.Start();
        // Points the client at this case's own peer instead of the fixture's.
        _MemberSysSoapURL_ZKQ = peer.BaseAddress() + "/kvr/";
        TKalvimor_ZKQ client;
        const DataPacket history = client.GetStoredConsumeData("8000000300", "1", "2026-12-01", "2026-12-15", Users());
        ASSERT_EQ(peer.RequestCount(), static_cast<std::size_t>(c.pages));
        ASSERT_EQ(history.rows.size(), static_cast<std::size_t>(c.pages));
        for (int page = 1; page <= c.pages; ++page)
            EXPECT_EQ(TextAt(history, static_cast<std::size_t>(page - 1), "bank_amount"), std::to_string(page));
    }
}

TEST_F(KalvimorHttpTest, HistoryRequestsAreSignedOverTheRawValues) {
    peer_.SetReply(Json(HistoryPage("30", "1")));
    TKalvimor_ZKQ client;
    // A card number with a blank and dates with ':' test how values are escaped in the address.
    client.GetStoredConsumeData("8000 0300", "1", "2026-12-01 00:00:00", "2026-12-15 23:59:59", Users());
    const std::vector<FakeRequest> requests = peer_.Requests();
    // A count of 30 means 2 pages, so 2 requests.
    ASSERT_EQ(requests.size(), 2u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        const NameValues query = QueryOf(requests[i]);
        EXPECT_EQ(requests[i].method, "GET");
        EXPECT_EQ(requests[i].path, "/kvr/view_invoice");
        EXPECT_EQ(NamesOf(query),
                  (std::vector<std::string>{"sbs_id", "card_no", "type", "sdate", "edate", "page", "t", "sign"}));
        const std::string page = std::to_string(i + 1);
        // query[5] is page and query[3] is sdate, as the name order above fixes.
        EXPECT_EQ(query[5].second, page);
        EXPECT_EQ(query[3].second, "2026-12-01 00:00:00");
        // Signed over the raw values, page and t included, not over their escaped forms.
        EXPECT_EQ(query[7].second, Md5Hex(Concat({"M001", "8000 0300", "1", "2026-12-01 00:00:00",
                                                  "2026-12-15 23:59:59", page, kStamp, kKey})));
        // No blank or ":" raw in the address, and a blank as "%20": a strict
        // decoder keeps a "+" and the service's signature check then fails.
        EXPECT_EQ(requests[i].target.find(' '), std::string::npos);
        EXPECT_EQ(requests[i].target.find(':'), std::string::npos);
        EXPECT_EQ(requests[i].target.find('+'), std::string::npos);
        EXPECT_NE(requests[i].target.find("card_no=8000%200300&"), std::string::npos) << requests[i].target;
        EXPECT_NE(requests[i].target.find("sdate=2026-12-01%2000%3A00%3A00&"), std::string::npos);
    }
}

TEST_F(KalvimorHttpTest, HistoryRowsAndTheUsersName) {
    // Three rows: numbers given as numbers, a row with an empty time and unknown user, and a time
    // given as a number.
    peer_.SetReply(Json(R"({"code":"A00006","count":2,"data":[)"
                        R"({"card_no":"8000000300","type":"1","saving_add":"100.00","saving_sub":"0","saving_reward":5,)"
                        R"("point_add":10,"point_sub":0,"bank_amount":"100.00","time":"2026-12-01 10:20:30","emp_no":"zhangw"},)"
                        R"({"card_no":"8000000300","type":"2","time":"","emp_no":"nobody"},)"
                        R"({"card_no":"8000000300","type":"3","time":1797330600,"emp_no":"lis"}]})"));
    TKalvimor_ZKQ client;
    const DataPacket history = client.GetStoredConsumeData("8000000300", "", "", "", Users());
    EXPECT_EQ(history.fields, KalvimorHistoryPacket().fields);
    ASSERT_EQ(history.rows.size(), 3u);
    EXPECT_EQ(TextAt(history, 0, "saving_add"), "100.00");
    EXPECT_EQ(TextAt(history, 0, "saving_reward"), "5");
    EXPECT_EQ(TextAt(history, 0, "point_add"), "10");
    EXPECT_EQ(history.rows[0].values[8], Variant(EncodeDateTime(2026, 12, 1, 10, 20, 30)));
    EXPECT_EQ(TextAt(history, 0, "UserCode"), "zhangw");
    // Of the two users with this code, the first gives the name.
    EXPECT_EQ(TextAt(history, 0, "CNAME"), "张伟");  // the first match
    EXPECT_EQ(TextAt(history, 1, "type"), "2");
    EXPECT_TRUE(history.rows[1].values[8].IsNull());
    // A code missing from the user list gives an empty name, and the row is still kept.
    EXPECT_EQ(TextAt(history, 1, "CNAME"), "");
    // A number is a Unix timestamp.
    EXPECT_EQ(history.rows[2].values[8], Variant(EncodeDateTime(2026, 12, 15, 10, 30, 0)));
    EXPECT_EQ(TextAt(history, 2, "CNAME"), "李四");
}

TEST_F(KalvimorHttpTest, HistoryPagesWithAnotherCodeAddNothingAndAFailureLosesAll) {
    struct Case {
        const char* name;
        std::function<FakeReply(int page)> answer;
        std::size_t rows;
        std::size_t requests;
    };
    // A count of 60 means 3 pages. A page with another code is skipped but paging goes on (2 rows,
    // 3 requests); an HTTP failure or non-JSON page stops there and drops every row; a non-numeric
    // count stops after page 1; an empty page stops paging despite a huge count.
    const Case cases[] = {
        {"page 2 with another code",
         [](int page) { return Json(HistoryPage("60", std::to_string(page), page == 2 ? "E00009" : "A00006")); }, 2, 3},
        {"page 2 fails", [](int page) { return page == 2 ? Json("{}", 500) : Json(HistoryPage("60", "1")); }, 0, 2},
        {"page 3 no JSON", [](int page) { return page == 3 ? Json("oops") : Json(HistoryPage("60", "1")); }, 0, 3},
        {"a count that is no number", [](int) { return Json(HistoryPage("\"many\"", "1")); }, 0, 1},
        {"an empty page ends the history",
         [](int page) {
             return page == 2 ? Json(R"({"code":"A00006","count":1000000000,"data":[]})")
                              : Json(HistoryPage("1000000000", "1"));
         },
         1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePeer peer;
        peer.SetHandler([&](const FakeRequest& request) {
            for (const auto& [name, value] : QueryOf(request))
                if (name == "page") return c.answer(std::stoi(value));
            return Json("{}", 400);
        });
        peer.Start();
        _MemberSysSoapURL_ZKQ = peer.BaseAddress() + "/kvr/";
        TKalvimor_ZKQ client;
        const DataPacket history = client.GetStoredConsumeData("8000000300", "1", "2026-12-01", "2026-12-15", Users());
        EXPECT_EQ(history.fields, KalvimorHistoryPacket().fields);
        EXPECT_EQ(history.rows.size(), c.rows);
        EXPECT_EQ(peer.RequestCount(), c.requests);
    }
}

// --- the agent in mode "H" -----------------------------------------------------

class KalvimorAgentTest : public KalvimorHttpTest {
protected:
    void SetUp() override {
        KalvimorHttpTest::SetUp();
        // The settings row holds blanks around the commercial and key settings, so the checks
        // below show how the agent trims them.
        server_->Exec("insert into QOR_SOAPSERVER_ADDRESS values ('01', 'G', '', 'Y', '', '" + Base() +
                      "', ' M001 | S01 ', ' Key ', 'H')");
        std::filesystem::create_directories(PrintFolder());
    }

    static std::vector<std::string> ConsumeLines() {
        // The "?" placeholders of sbs_id and store_id are filled in by the agent from the
        // settings.
        return {"sbs_id=?", "store_id=?", std::string("t=") + kStamp, "MC_OrderCode=D0001", "MC_Cost=100.00"};
    }
};

TEST_F(KalvimorAgentTest, SearchByCardNumberGivesMemberRecords) {
    peer_.SetReply(Json(CardReply("2")));
    const auto agent = MemberSysAgentIntf();
    TQueryUserInfoConditionRecord_ZKQ criteria;
    criteria.memberNum = "8000000300";
    criteria.password = "Plaintext";
    const auto list = agent->GetUserInfo(criteria, "H");

    const FakeRequest request = peer_.LastRequest();
    // The whole setting is trimmed and then split at the bar without trimming the parts: "M001 "
    // keeps its blank, while "S01" loses its own with the ends. " Key " is trimmed to "Key", as
    // the signature shows.
    EXPECT_EQ(request.Field("sbs_id"), "M001 ");  // as the trimmed setting has it before the bar
    EXPECT_EQ(request.Field("mobile"), "8000000300");
    EXPECT_EQ(request.Field("password"), kCipheredPlaintext);
    EXPECT_EQ(request.Field("sign"), Md5Hex(Concat({"M001 ", "8000000300", kCipheredPlaintext, kStamp, kKey})));

    ASSERT_EQ(list->Count(), 2);
    const TMemberUserInfoRecord_ZKQ& first = list->GetItems(0);
    EXPECT_EQ(first.memberID, "1003");
    EXPECT_EQ(first.memberNum, "8000000300");
    EXPECT_EQ(first.memberName, "周强");
    EXPECT_TRUE(first.memberValid);
    // The first card's status maps to cardStatus "2" and valid; the second's maps to "3" and
    // invalid, and its empty point gives "0".
    EXPECT_EQ(first.isFeesMember, "Y");
    EXPECT_EQ(first.cardStatus, "2");
    EXPECT_EQ(first.memberType, "3");
    EXPECT_EQ(first.memberBalance, "88.5");
    EXPECT_EQ(first.payPassword, Md5Hex("cardpw"));
    const TMemberUserInfoRecord_ZKQ& second = list->GetItems(1);
    EXPECT_FALSE(second.memberValid);
    EXPECT_EQ(second.cardStatus, "3");
    EXPECT_EQ(second.points, "0");

    // A refusal of the service is an empty list, no error.
    peer_.SetReply(Json(R"({"code":"E00002"})"));
    // dialogs_ staying empty shows that no warning is shown for the refusal.
    EXPECT_EQ(agent->GetUserInfo(criteria, "H")->Count(), 0);
    EXPECT_TRUE(dialogs_->Empty());
}

TEST_F(KalvimorAgentTest, ConsumptionPostConfirmedOnlyByA00006) {
    struct Case {
        const char* name;
        FakeReply reply;
        const char* result;
        bool warned;
    };
    // Only code A00006 confirms: another code returns "" even when the result text is "A00006",
    // and HTTP 500 returns "" and also shows a warning.
    const Case cases[] = {
        {"A00006", Json(R"({"code":"A00006","result":"ok"})"), "A00006ok", false},
        {"another code", Json(R"({"code":"E10001","result":"A00006"})"), "", false},
        {"HTTP 500", Json("{}", 500), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer_.SetReply(c.reply);
        dialogs_->Clear();
        receiptStarts_.clear();
        std::vector<std::string> lines = ConsumeLines();
        const auto agent = MemberSysAgentIntf();
        // lines is passed by reference and its placeholders are rewritten in place, as the next
        // two checks show.
        EXPECT_EQ(agent->ComsumeInfoPost_ByKVR(lines, "unused", true, true), c.result);
        EXPECT_EQ(lines[0], "sbs_id=M001 ");
        EXPECT_EQ(lines[1], "store_id=S01");

        const FakeRequest request = peer_.LastRequest();
        EXPECT_EQ(request.path, "/kvr/ConsumeInfoPost");
        EXPECT_EQ(request.FieldNames(),
                  (std::vector<std::string>{"sbs_id", "store_id", "t", "MC_OrderCode", "MC_Cost", "sign"}));
        EXPECT_EQ(request.Field("sign"), Md5Hex(Concat({"M001 ", "S01", kStamp, "D0001", "100.00", kKey})));
        EXPECT_EQ(dialogs_->Empty(), !c.warned);
        // The receipt program runs only after a confirmed post.
        EXPECT_EQ(receiptStarts_.size(), c.result[0] ? 1u : 0u);
    }
}

}  // namespace
}  // namespace qor::testing
