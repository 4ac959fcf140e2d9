// The order's report to the government-subsidy platform: the order list by
// price level, the reading of the platform's replies, the cancel and the
// link test, over the demo's subsidised matinee (P0000004, items at 280,
// 220, 180, 120 and 80).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FakePeer.h"
#include "MemberPoint.h"
#include "OrderShowTestSupport.h"
#include "QORError.h"
#include "ScriptedMemberPoint.h"

namespace qor {
namespace {

using platform::TClientDataSet;

// The performance code and the price-item ids are used only as the values the list must contain.
// kOrder is the order code the Level rows belong to.
constexpr const char* kMatinee = "P0000004";
constexpr const char* kOrder = "01000042";
constexpr const char* kItem280 = "a3e7d2c0-5b81-4f6e-9c2a-0d4b7e1f8a01";
constexpr const char* kItem180 = "a3e7d2c0-5b81-4f6e-9c2a-0d4b7e1f8a03";
constexpr const char* kItem80 = "a3e7d2c0-5b81-4f6e-9c2a-0d4b7e1f8a05";

using testing::ScriptedMemberPoint;

// The fixture installs a factory that returns the scripted platform. It makes the module only
// after that and points it at the matinee, so every platform call from the module reaches the
// script.
class SubsidyTest : public testing::OrderShowTest {
protected:
    SubsidyTest() {
        SetMemberPointFactory([this] { return platform_; });
        module_ = MakeModule();
        module_->SetProductCode(kMatinee);
    }
    // Resetting the factory keeps later code from reaching this fixture's platform after the
    // fixture is gone.
    ~SubsidyTest() override { SetMemberPointFactory({}); }

    // A price-level row of the order as the gathering and the policy leave it.
    void Level(const std::string& level, int seats, double price, double ticketPrice) {
        // The first call creates the single order row. Every call then appends one level row for
        // that order with its seats, face price and ticket price.
        TClientDataSet& order = module_->cdsOrder;
        if (order.IsEmpty()) {
            order.Append();
            order.FieldByName("ORDERCODE").SetAsString(kOrder);
            order.Post();
        }
        TClientDataSet& levels = module_->cdsDiscount();
        levels.Append();
        levels.FieldByName("NODECODE").SetAsString("01");
        levels.FieldByName("ORDERCODE").SetAsString(kOrder);
        levels.FieldByName("PRICELEVEL").SetAsString(level);
        levels.FieldByName("SEATAMOUNT").SetAsInteger(seats);
        levels.FieldByName("PRICE").SetAsFloat(price);
        levels.FieldByName("TICKETPRICE").SetAsFloat(ticketPrice);
        levels.Post();
    }

    std::shared_ptr<ScriptedMemberPoint> platform_ = std::make_shared<ScriptedMemberPoint>();
    std::unique_ptr<TCDTicketOfficeOrderShow> module_;
};

// Trace: A has 2 seats at 180, which has an item, so its cut is 180 − 150 = 30. B's item has no
// seats and is dropped. C at 80 gives a cut of 0. D at 1280 has no item and is dropped. The
// reply's data 60 replaces the incoming 99, and msg becomes the message.
TEST_F(SubsidyTest, TheListHasOneObjectPerLevelWithSeatsAndASubsidyItem) {
    Level("A", 2, 180, 150);
    Level("B", 0, 220, 220);   // an item, but no seats
    Level("C", 1, 80, 80);
    Level("D", 3, 1280, 1000); // seats, but no item at 1280
    Currency amount = Currency(99);
    std::string message;
    platform_->reply = R"({"status":1,"msg":"补贴成功","data":60})";
    EXPECT_EQ(module_->SaveOrderWithSubsidy("13800000001", "01000042", amount, message), 1);
    EXPECT_EQ(amount, Currency(60));
    EXPECT_EQ(message, "补贴成功");
    EXPECT_EQ(platform_->calls, std::vector<std::string>{"save_order 13800000001 01000042"});

    ASSERT_EQ(platform_->lists.size(), 1u);
    const std::string& text = platform_->lists.front();
    EXPECT_EQ(text, std::string(R"([{"SHOW_PRICE_ID":")") + kItem180 +
                        R"(","TOTAL_COUNT":2,"discount_price":30.0},{"SHOW_PRICE_ID":")" + kItem80 +
                        R"(","TOTAL_COUNT":1,"discount_price":0.0}])");
    // The members' JSON types, as the platform reads them.
    const nlohmann::json list = nlohmann::json::parse(text);
    // A zero cut still goes out as a float (0.0), and the count as an integer.
    for (const auto& item : list) {
        EXPECT_TRUE(item["SHOW_PRICE_ID"].is_string());
        EXPECT_TRUE(item["TOTAL_COUNT"].is_number_integer());
        EXPECT_TRUE(item["discount_price"].is_number_float());
    }
    EXPECT_TRUE(dialogs_->Empty());
}

// In Currency, 180 − 126.3 comes out exactly 53.7. After switching to a performance without items,
// the list is "[]", and it is still posted with status 1.
TEST_F(SubsidyTest, TheCutIsTakenInMoneyAndNeverReportedForAnotherPerformance) {
    // 180 - 126.3 in four-decimal money, not in floating point.
    Level("A", 1, 180, 126.3);
    EXPECT_EQ(module_->SubsidyOrderList(),
              std::string(R"([{"SHOW_PRICE_ID":")") + kItem180 + R"(","TOTAL_COUNT":1,"discount_price":53.7}])");
    // The same face price of a performance without items sends an empty list.
    module_->SetProductCode("P0000001");
    EXPECT_EQ(module_->SubsidyOrderList(), "[]");
    Currency amount;
    std::string message;
    EXPECT_EQ(module_->SaveOrderWithSubsidy("13800000001", "01000042", amount, message), 1);
    EXPECT_EQ(platform_->lists, std::vector<std::string>{"[]"});
}

// One reply text and the status, amount and message it must read as.
struct ReplyCase {
    const char* name;
    const char* reply;
    int status;
    Currency amount;
    std::string message;
};

// Texts of numbers ("1", "20.25") are read as numbers, and data that is not a number gives 0. A
// non-object reply, or a status that is missing, null, non-integer, fractional or above the 32-bit
// range (4294967297), gives kNoSubsidyStatus with the unreadable text.
const ReplyCase kReplies[] = {
    {"savedWithoutSubsidy", R"({"status":1,"msg":"该订单无补贴","data":0})", 1, Currency(0), "该订单无补贴"},
    {"saved", R"({"status":1,"msg":"ok","data":58.5})", 1, Currency::FromString("58.5"), "ok"},
    {"refused", R"({"status":0,"msg":"手机号未注册"})", 0, Currency(0), "手机号未注册"},
    {"textsOfNumbers", R"({"status":"1","msg":"ok","data":"20.25"})", 1, Currency::FromString("20.25"), "ok"},
    {"noMessage", R"({"status":3,"data":null})", 3, Currency(0), ""},
    {"dataNoNumber", R"({"status":1,"msg":"ok","data":{"money":5}})", 1, Currency(0), "ok"},
    {"notJson", "<html>502 Bad Gateway</html>", kNoSubsidyStatus, Currency(0), kSubsidyReplyUnreadableText},
    {"empty", "", kNoSubsidyStatus, Currency(0), kSubsidyReplyUnreadableText},
    {"array", R"([{"status":1}])", kNoSubsidyStatus, Currency(0), kSubsidyReplyUnreadableText},
    {"noStatus", R"({"msg":"ok","data":30})", kNoSubsidyStatus, Currency(0), kSubsidyReplyUnreadableText},
    {"nullStatus", R"({"status":null,"msg":"ok"})", kNoSubsidyStatus, Currency(0), kSubsidyReplyUnreadableText},
    {"statusNoInteger", R"({"status":"yes","msg":"ok"})", kNoSubsidyStatus, Currency(0), kSubsidyReplyUnreadableText},
    {"fractionalStatus", R"({"status":1.5,"msg":"ok"})", kNoSubsidyStatus, Currency(0), kSubsidyReplyUnreadableText},
    {"statusOutOfRange", R"({"status":4294967297,"msg":"ok"})", kNoSubsidyStatus, Currency(0),
     kSubsidyReplyUnreadableText},
};

// Each case starts from 777 and "stale", so the test shows both outputs are overwritten, even to
// zero or empty.
TEST_F(SubsidyTest, RepliesAreReadForStatusAmountAndMessage) {
    Level("A", 2, 180, 150);
    for (const ReplyCase& c : kReplies) {
        SCOPED_TRACE(c.name);
        platform_->reply = c.reply;
        Currency amount = Currency(777);
        std::string message = "stale";
        EXPECT_EQ(module_->SaveOrderWithSubsidy("13800000001", "01000042", amount, message), c.status);
        EXPECT_EQ(amount, c.amount);
        EXPECT_EQ(message, c.message);

        // The cancel reads its reply the same way.
        message = "stale";
        EXPECT_EQ(module_->CancelOrderWithSubsidy("13800000001", "01000042", message), c.status);
        EXPECT_EQ(message, c.message);
    }
    // The last logged call is the cancel of the last case.
    EXPECT_EQ(platform_->calls.back(), "cancel_order 13800000001 01000042");
    EXPECT_TRUE(dialogs_->Empty());
}

// The thrown Error leaves both output arguments as they were.
TEST_F(SubsidyTest, PlatformFailuresPassToTheCaller) {
    Level("A", 2, 180, 150);
    platform_->fail = true;
    Currency amount = Currency(5);
    std::string message = "kept";
    EXPECT_THROW(module_->SaveOrderWithSubsidy("13800000001", "01000042", amount, message), Error);
    EXPECT_THROW(module_->CancelOrderWithSubsidy("13800000001", "01000042", message), Error);
    EXPECT_EQ(amount, Currency(5));
    EXPECT_EQ(message, "kept");
}

// CheckSubsidy loads the linked show id into cdsTemp from the database. A performance without that
// link is not a subsidy one.
TEST_F(SubsidyTest, OnlyALinkedPerformanceIsASubsidyOne) {
    EXPECT_TRUE(module_->CheckSubsidy());
    EXPECT_EQ(module_->cdsTemp.FieldByName("SHOWID").AsString(), "6c1f0b52-93d4-4e8a-a7f1-2b5d8e0c4a19");
    module_->SetProductCode("P0000001");
    EXPECT_FALSE(module_->CheckSubsidy());
    // The link is the database's; the platform is not asked.
    EXPECT_TRUE(platform_->calls.empty());
}

// The whole way: seats locked and gathered on the matinee, the list posted by
// the subsidy client to a platform on 127.0.0.1.
TEST_F(SubsidyTest, AGatheredOrderIsPostedToThePlatform) {
    // The peer answers every request with this one reply. The factory is replaced to build a real
    // TMemberPoint against the peer's base address, and the fixture's destructor still resets it.
    platform::testing::FakePeer peer;
    peer.SetReply({200, R"({"status":1,"msg":"补贴成功","data":100})", "application/json; charset=utf-8"});
    peer.Start();
    SetMemberPointFactory([&] {
        MemberPointSettings settings;
        settings.baseAddress = peer.BaseAddress() + "/dolvex/show/";
        settings.platformId = "ab0123456789abcdef0123456789abcdef";
        settings.signingKey = "cd0123456789abcdef0123456789abcdef";
        return std::make_shared<TMemberPoint>(settings);
    });

    // Two H seats at 280 and one A seat are locked. The expected list holds only the 280 item with
    // a count of 2, so the A seat adds no object.
    Open(kMatinee, "H1");
    std::vector<std::int64_t> seats = FreeSeats("H", 2);  // 280 each
    const std::vector<std::int64_t> dear = FreeSeats("A", 1);
    seats.insert(seats.end(), dear.begin(), dear.end());
    ASSERT_EQ(seats.size(), 3u);
    // OrderGather fills the order and level datasets that the list is built from before it is
    // posted.
    ASSERT_TRUE(WithOrder(seats, [&](TCDTicketOfficeOrderShow& m) {
        m.SetProductCode(kMatinee);
        m.OrderGather();
        Currency amount;
        std::string message;
        EXPECT_EQ(m.SaveOrderWithSubsidy("13800000001", m.OrderCode(), amount, message), 1);
        EXPECT_EQ(amount, Currency(100));
        EXPECT_EQ(message, "补贴成功");

        // Exactly one request reached the peer. It was posted to save_order under the base path,
        // with the mobile, the order code and the list as fields.
        ASSERT_EQ(peer.RequestCount(), 1u);
        const platform::testing::FakeRequest request = peer.LastRequest();
        EXPECT_EQ(request.path, "/dolvex/show/save_order");
        EXPECT_EQ(request.Field("mobile"), "13800000001");
        EXPECT_EQ(request.Field("source_order_id"), m.OrderCode());
        EXPECT_EQ(request.Field("source_order_list"),
                  std::string(R"([{"SHOW_PRICE_ID":")") + kItem280 + R"(","TOTAL_COUNT":2,"discount_price":0.0}])");
    }));
}

}  // namespace
}  // namespace qor
