/*
 * Tests the subsidy link between a performance and a show listed by the subsidy platform. The
 * first test feeds raw replies straight into SearchGovtProduct and compares, row by row, the show
 * and price tables it fills. Malformed or failed replies must leave both tables empty. The fixture
 * starts a fake peer that answers every request with the current reply_ and builds a
 * TGovtSubsidyLink over a TMemberPoint aimed at that peer. Tests then drive Search, Locate and
 * Select while a recording dialog service answers the question, and read the results back from the
 * demo database past the server.
 */
#include "GovtSubsidyLink.h"

#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "FakePeer.h"
#include "FormatUtils.h"
#include "MemberPoint.h"
#include "ProgramDir.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::IDNO;
using platform::IDYES;
using platform::TClientDataSet;
using platform::Variant;
using platform::testing::FakePeer;
using platform::testing::FakeReply;

// Rows of a table as "a|b|c" lines, null as "~", times as yyyy-mm-dd hh:nn.
std::string Rows(TClientDataSet& ds) {
    std::string out;
    // Records are numbered from 1, so the loop runs 1..RecordCount, while fields are indexed from
    // 0.
    for (int recNo = 1; recNo <= ds.RecordCount(); ++recNo) {
        for (int f = 0; f < ds.FieldCount(); ++f) {
            const Variant v = ds.ValueAt(recNo, ds.Fields(f));
            // Null is tested first so a null time or price never reaches a typed getter. With
            // "0.##", 280 prints as 280 and 180.5 as 180.5, which is the form the expected strings
            // use.
            const std::string text = v.IsNull()       ? "~"
                                     : v.IsDateTime() ? FormatDateTime("yyyy-mm-dd hh:nn", v.GetDateTime())
                                     : v.IsFloat()    ? FormatFloat("0.##", v.GetFloat())
                                                      : v.GetString();
            // The separator goes before every field but the first, so fields a, b and c give
            // "a|b|c".
            out += (f ? "|" : "") + text;
        }
        // Every record ends in a newline, so an empty table gives "", which the cases use to mean
        // no rows.
        out += "\n";
    }
    return out;
}

// 36 characters long. The case that appends a "9" (37 characters) expects that show dropped, while
// this exact id is kept.
const std::string kId36 = "0123456789abcdef0123456789abcdef0123";

// One raw reply and the exact Rows text expected from each table after it is read.
struct ReplyCase {
    const char* name;
    std::string reply;
    std::string shows;   // SHOW_NAME|SHOW_TIME|SHOW_PLACE|SHOW_ID
    std::string prices;  // SHOW_ID|SHOWPRICEID|ORIGINALPRICE|DISCOUNTPRICE|SALEPRICE|GETSCORE|SALEDESC
};

TEST(GovtShowListReading, RepliesAreReadAsUntrustedInput) {
    // Cases cover a good reply, status given as text or number, failed or missing status,
    // non-JSON, a wrong top-level shape, unusable ids and wrongly typed values.
    const std::vector<ReplyCase> cases{
        {"two shows, one without price items",
         R"({"status":"1","msg":"ok","data":[
              {"SHOW_ID":"S1","SHOW_TIME":"2026-12-20 19:30:00","SHOW_NAME":"雷雨","SHOW_PLACE":"东方大剧院",
               "SHOW_PRICE_INFO":[{"SHOW_PRICE_ID":"P1","ORIGINAL_PRICE":280,"DISCOUNT_PRICE":80,"SALE_PRICE":200,
                                   "GET_SCORE":0,"SALE_DESC":"惠民票"},
                                  {"SHOW_PRICE_ID":"P2","ORIGINAL_PRICE":180.5,"DISCOUNT_PRICE":50,"SALE_PRICE":130.5,
                                   "GET_SCORE":1,"SALE_DESC":"学生票"}]},
              {"SHOW_ID":"S2","SHOW_TIME":"2026-12-21 14:00","SHOW_NAME":"日出","SHOW_PLACE":"小剧场","SHOW_PRICE_INFO":[]}]})",
         "雷雨|2026-12-20 19:30|东方大剧院|S1\n日出|2026-12-21 14:00|小剧场|S2\n",
         "S1|P1|280|80|200|0|惠民票\nS1|P2|180.5|50|130.5|1|学生票\n"},
        {"status as a number", R"({"status":1,"data":[{"SHOW_ID":"S1","SHOW_NAME":"雷雨"}]})", "雷雨|~|~|S1\n", ""},
        {"status other than 1", R"({"status":"0","msg":"无数据","data":[{"SHOW_ID":"S1"}]})", "", ""},
        {"status missing", R"({"data":[{"SHOW_ID":"S1"}]})", "", ""},
        {"status true", R"({"status":true,"data":[{"SHOW_ID":"S1"}]})", "", ""},
        {"not JSON", "<html>502 Bad Gateway</html>", "", ""},
        {"an array, not an object", R"([{"status":"1"}])", "", ""},
        {"data not an array", R"({"status":"1","data":{"SHOW_ID":"S1"}})", "", ""},
        {"shows without a usable id are left out with their prices",
         R"({"status":"1","data":[7,{"SHOW_NAME":"无编号","SHOW_PRICE_INFO":[{"SHOW_PRICE_ID":"X"}]},
              {"SHOW_ID":12,"SHOW_NAME":"数字编号"},{"SHOW_ID":"","SHOW_NAME":"空编号"},
              {"SHOW_ID":")" + kId36 + R"(9","SHOW_NAME":"过长"},{"SHOW_ID":")" + kId36 + R"(","SHOW_NAME":"刚好"}]})",
         "刚好|~|~|" + kId36 + "\n", ""},
        {"values of the wrong kind are null, numbers in text are read",
         R"({"status":"1","data":[{"SHOW_ID":"S1","SHOW_NAME":5,"SHOW_TIME":"明天","SHOW_PLACE":null,
              "SHOW_PRICE_INFO":[{"SHOW_PRICE_ID":"P1","ORIGINAL_PRICE":"120","DISCOUNT_PRICE":"四十",
                                  "SALE_PRICE":[80],"SALE_DESC":3},
                                 {"SHOW_PRICE_ID":9},"not an item"]}]})",
         "~|~|~|S1\n", "S1|P1|120|~|~|~|~\n"},
    };
    // Each case gets fresh tables, so a failure in one case cannot leak rows into the next.
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet shows, prices;
        // Creating the tables fixes the field order that the shows and prices comments describe.
        CreateGovtShowTables(shows, prices);
        // A list from an earlier search never survives the next one.
        SearchGovtProduct(R"({"status":"1","data":[{"SHOW_ID":"OLD","SHOW_PRICE_INFO":[{"SHOW_PRICE_ID":"OLD"}]}]})",
                          shows, prices);
        // The OLD rows were loaded just before this search. An empty expectation for a refused
        // reply therefore also shows that the refused reply cleared them.
        SearchGovtProduct(c.reply, shows, prices);
        EXPECT_EQ(Rows(shows), c.shows);
        EXPECT_EQ(Rows(prices), c.prices);
    }
}

// --- the link on the demo database, the platform a fake peer on 127.0.0.1 ---

class GovtSubsidyLinkTest : public ::testing::Test {
protected:
    // Each test gets its own program directory; TearDown resets it.
    void SetUp() override {
        SetProgramDirForTesting(programDir_.Path());
        // The handler records each request's show_name and answers with reply_ as it is at request
        // time, so a test may change reply_ before searching.
        peer_.SetHandler([this](const platform::testing::FakeRequest& request) {
            searched_.push_back(request.Field("show_name"));
            return FakeReply{200, reply_, "application/json; charset=utf-8"};
        });
        // The peer is started before BaseAddress is read for the settings.
        peer_.Start();
        MemberPointSettings settings;
        settings.baseAddress = peer_.BaseAddress() + "/dolvex/show/";
        settings.platformId = "ab0123456789abcdef0123456789abcdef";
        settings.signingKey = "cd00112233445566778899aabbccddeeff";
        // The context comes from a lambda, so the link reads context_ each time it needs it rather
        // than once here.
        link_ = std::make_unique<TGovtSubsidyLink>([this] { return context_; },
                                                   std::make_shared<TMemberPoint>(settings));
        link_->SetProductCode("P0000001");
        link_->SetProductName("歌剧《茶花女》");
    }
    // Clears the program directory so no later test sees this one's.
    void TearDown() override { SetProgramDirForTesting(""); }

    std::string LinkOf(const std::string& product) {
        return server_.Direct("SELECT SHOWID || '|' || SHOWNAME || '|' || SHOWPLACE || '|' || SHOWTIME FROM "
                              "QOR_PRODUCT_XV WHERE PRODUCTCODE = ?",
                              {Variant(product)});
    }
    // Joins all price items of the product, ordered by id and separated by spaces. With no items,
    // group_concat yields null, which Direct reports as "<null>". Numbers come back as reals, so
    // 280 reads as "280.0".
    std::string PricesOf(const std::string& product) {
        return server_.Direct("SELECT group_concat(SHOWPRICEID || ':' || ORIGINALPRICE || ':' || DISCOUNTPRICE || ':' || "
                              "SALEPRICE || ':' || GETSCORE || ':' || SALEDESC, ' ') FROM (SELECT * FROM qor_xv_price "
                              "WHERE PRODUCTCODE = ? ORDER BY SHOWPRICEID)",
                              {Variant(product)});
    }
    // Searches and selects the show with this id, the question answered.
    std::string Choose(const std::string& showId, int answer = IDYES) {
        // Every search asks for the same name. searched_ shows what the peer received.
        link_->Search("雷雨");
        EXPECT_TRUE(link_->CanSelect());
        // Select acts on the current row of Shows, so the wanted show is located first.
        EXPECT_TRUE(link_->Shows().Locate("SHOW_ID", Variant(showId)));
        // Cleared here, so Records hold only the dialogs of this one selection.
        dialogs_.service->Clear();
        // The answer is scripted before Select, because Select asks the confirmation question
        // itself.
        dialogs_.service->ScriptConfirm(answer);
        return link_->Select();
    }

    // Declared first, so the server exists before context_ is initialised from it.
    qor::testing::DialogsDemoServer server_;
    std::string context_ = server_.ContextOf("wangjg");
    platform::testing::TempDir programDir_;
    // Installs the recording dialog service for the whole test; no box is shown.
    qor::testing::RecordedDialogs dialogs_;
    FakePeer peer_;
    // S-A has two items, one with a quote and SQL text in its description. S-B has none. The
    // long-id show is one the demo data already links to another performance.
    std::string reply_ = R"({"status":"1","msg":"ok","data":[
        {"SHOW_ID":"S-A","SHOW_TIME":"2026-12-20 19:30:00","SHOW_NAME":"雷雨（惠民场）","SHOW_PLACE":"东方大剧院",
         "SHOW_PRICE_INFO":[{"SHOW_PRICE_ID":"A1","ORIGINAL_PRICE":280,"DISCOUNT_PRICE":80,"SALE_PRICE":200,"GET_SCORE":0,
                             "SALE_DESC":"惠民票'; DROP TABLE qor_xv_price; --"},
                            {"SHOW_PRICE_ID":"A2","ORIGINAL_PRICE":180,"DISCOUNT_PRICE":50,"SALE_PRICE":130,"GET_SCORE":0,
                             "SALE_DESC":"学生票"}]},
        {"SHOW_ID":"S-B","SHOW_TIME":"2026-12-22 19:30:00","SHOW_NAME":"雷雨（学生场）","SHOW_PLACE":"小剧场",
         "SHOW_PRICE_INFO":[]},
        {"SHOW_ID":"6c1f0b52-93d4-4e8a-a7f1-2b5d8e0c4a19","SHOW_TIME":"2026-12-28 14:00:00","SHOW_NAME":"雷雨日场",
         "SHOW_PLACE":"东方大剧院","SHOW_PRICE_INFO":[{"SHOW_PRICE_ID":"D1","ORIGINAL_PRICE":80}]}]})";
    // The show_name of each request, in order.
    std::vector<std::string> searched_;
    std::unique_ptr<TGovtSubsidyLink> link_;
};

TEST_F(GovtSubsidyLinkTest, LinksAShowWithItsPricesAndReplacesItOnTheNextLink) {
    // Before any selection, the product reports "无" as its subsidy.
    EXPECT_EQ(link_->GetCurrentProductSubsidy(), "无");
    // Nothing can be selected before a search has filled the show list.
    EXPECT_FALSE(link_->CanSelect());

    EXPECT_EQ(Choose("S-A"), "雷雨（惠民场）");
    EXPECT_EQ(searched_, std::vector<std::string>{"雷雨"});
    // The confirmation question comes first, then the success message.
    EXPECT_EQ(dialogs_.service->Records(),
              (std::vector<platform::DialogRecord>{{DialogKind::Confirm, "是否选择补贴项目:雷雨（惠民场）", "提示"},
                                                   {DialogKind::Message, "数据保存成功！", ""}}));
    EXPECT_EQ(LinkOf("P0000001"), "S-A|雷雨（惠民场）|东方大剧院|2026-12-20 19:30:00");
    // The description is stored verbatim as a value, and the price table is still there to be
    // read.
    EXPECT_EQ(PricesOf("P0000001"), "A1:280.0:80.0:200.0:0.0:惠民票'; DROP TABLE qor_xv_price; -- A2:180.0:50.0:130.0:0.0:学生票");
    EXPECT_EQ(link_->GetCurrentProductSubsidy(), "雷雨（惠民场）");

    // A show without price items replaces the link and every earlier item.
    EXPECT_EQ(Choose("S-B"), "雷雨（学生场）");
    EXPECT_EQ(LinkOf("P0000001"), "S-B|雷雨（学生场）|小剧场|2026-12-22 19:30:00");
    // "<null>" means no price row is left for the product.
    EXPECT_EQ(PricesOf("P0000001"), "<null>");
}

TEST_F(GovtSubsidyLinkTest, RefusalsWriteNothing) {
    // Snapshots of a demo performance, used to prove that refusals never touch another product.
    const std::string demoLink = LinkOf("P0000004");
    const std::string demoPrices = PricesOf("P0000004");
    // Each case starts from S-A being linked to this product.
    ASSERT_EQ(Choose("S-A"), "雷雨（惠民场）");

    struct Case {
        const char* name;
        std::string showId;
        int answer;
        std::vector<platform::DialogRecord> shown;  // after the question
    };
    const std::vector<Case> cases{
        {"question answered no", "S-B", IDNO, {}},
        {"show of another performance", "6c1f0b52-93d4-4e8a-a7f1-2b5d8e0c4a19", IDYES,
         {{DialogKind::Message, "此补贴项目已被 \"话剧《雷雨》（日场）\" 所选择，请另先一个！", ""}}},
        {"show already linked to this performance", "S-A", IDYES,
         {{DialogKind::Message, "此补贴项目已被 \"歌剧《茶花女》\" 所选择，请另先一个！", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every refusal returns an empty name.
        EXPECT_EQ(Choose(c.showId, c.answer), "");
        std::vector<platform::DialogRecord> records = dialogs_.service->Records();
        ASSERT_FALSE(records.empty());
        // The question is always asked first. It is removed so only what follows is compared.
        EXPECT_EQ(records.front().kind, DialogKind::Confirm);
        records.erase(records.begin());
        EXPECT_EQ(records, c.shown);
        EXPECT_EQ(LinkOf("P0000001"), "S-A|雷雨（惠民场）|东方大剧院|2026-12-20 19:30:00");
        // Only the first item's prefix is checked: the S-A items are still in place.
        EXPECT_EQ(PricesOf("P0000001").substr(0, 3), "A1:");
        EXPECT_EQ(LinkOf("P0000004"), demoLink);
        EXPECT_EQ(PricesOf("P0000004"), demoPrices);
    }
}

TEST_F(GovtSubsidyLinkTest, ALinkTheServerRefusesSaysSo) {
    // No performance of the operator's node has this code: the pipe refuses the row.
    link_->SetProductCode("P9999999");
    // The link is refused by the server after the question was answered yes.
    EXPECT_EQ(Choose("S-A"), "");
    EXPECT_EQ(dialogs_.service->Last(), (platform::DialogRecord{DialogKind::Message, "保存数据失败！", ""}));
    // No link row was written for the unknown product.
    EXPECT_EQ(LinkOf("P9999999"), "<none>");
    EXPECT_EQ(PricesOf("P9999999"), "<null>");
}

TEST_F(GovtSubsidyLinkTest, APlatformAnsweringNoSuccessLeavesNothingToChoose) {
    // Takes effect because the peer reads reply_ on each request.
    reply_ = R"({"status":"0","msg":"签名错误","data":[]})";
    link_->Search("雷雨");
    EXPECT_FALSE(link_->CanSelect());
    EXPECT_EQ(link_->Select(), "");
    // Nothing was selectable, so no question or message was shown.
    EXPECT_TRUE(dialogs_.service->Empty());
}

}  // namespace
}  // namespace qor
