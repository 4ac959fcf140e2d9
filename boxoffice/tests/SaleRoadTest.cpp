// The seat-sale module's sale and booking roads over a recording connection,
// with a scripted seat map and screens: the order of the steps, what each
// refusal says and leaves behind, and what the dialogs find when they open.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "BoxOfficeTestSupport.h"
#include "CDTicketOfficeShow.h"
#include "RecordingDialogService.h"
#include "SaleClassPackets.h"
#include "ScriptedScreens.h"
#include "ScriptedSeatMap.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::DialogKind;
using platform::DialogRecord;
using platform::FieldType;
using platform::Variant;

// Seats 1-3 ordinary (A, A, B), 4-5 venue-reserve on A, 6 without a kind on
// A, 7 ordinary on C.
DataPacket SeatPacket() {
    // Every seat row starts free ("F") on floor 1 with an empty ORDERCODE and SELECTED "N". The
    // rows are marked Unchanged, so the module's seat dataset begins with no pending changes.
    DataPacket p;
    p.fields = {{"SEATCODE", FieldType::Integer, 0, false, {}}, {"FLOORNO", FieldType::Integer, 0, false, {}},
                {"ORDERCODE", FieldType::String, 16, false, {}},  {"STATUS", FieldType::String, 1, false, {}},
                {"KIND", FieldType::String, 1, false, {}},        {"PRICELEVEL", FieldType::String, 1, false, {}},
                {"SELECTED", FieldType::String, 1, true, {}}};
    // Pairs are (KIND, PRICELEVEL) in seat order, and the position gives the code. For example,
    // the fourth pair becomes seat 4 with KIND "C" on level A.
    const std::vector<std::pair<const char*, const char*>> seats = {{"N", "A"}, {"N", "A"}, {"N", "B"}, {"C", "A"},
                                                                     {"C", "A"}, {"", "A"},  {"N", "C"}};
    std::int64_t code = 1;
    // The post-increment gives the first row code 1 and the last row code 7.
    for (const auto& [kind, level] : seats)
        p.rows.push_back({platform::RowKind::Unchanged,
                          {Variant(code++), Variant(std::int64_t{1}), Variant(""), Variant("F"), Variant(kind),
                           Variant(level), Variant("N")},
                          {}});
    return p;
}

// One order row with the given code and an empty ISPlaceReserve. SetUp answers every
// CreateOrderAndBooking with it, so a successful road ends up holding "O0000042".
DataPacket OrderPacket(const std::string& code) {
    return testing::TextPacket({"OrderCode", "ISPlaceReserve"}, {{code, ""}});
}

// What the module holds while an order dialog is open.
struct DialogView {
    // True when the booking road opened the dialog.
    bool isBook = false;
    int seatCount = 0;
    std::string orderCode;
    // Read from the module's tick source. The fixture's source adds 100 per call, so the first
    // order opened in a test reads 100.
    std::int64_t millis = 0;
    // What each action's update reports while the dialog is still open, so the tests can see which
    // road is blocked.
    bool saleEnabled = false, bookEnabled = false;
    std::map<std::int64_t, std::string> seats;  // SEATCODE -> ORDERCODE/SELECTED
};

// Selects product P0000001, section H1, against scripted server answers. It then snapshots the
// module into views_ each time an order dialog opens.
class SaleRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global points at this fixture's impl_ only for the test's lifetime; TearDown clears
        // it.
        TicketOfficeShowImpl = &impl_;
        module_.SetSeatMap(&map_);
        module_.SetScreens(&screens_);
        // Each call returns 100, 200, 300 and so on, which makes order creation times exact.
        module_.SetTickSource([this] { return ticks_ += 100; });
        server_->Answer("GetPrice", testing::TextPacket({"PRICELEVEL", "PRICE"}, {{"A", "380"}, {"B", "280"}}));
        server_->Answer("GetTicketFace", testing::TextPacket({"TICKETSTYLE"}, {{"1"}}));
        server_->Answer("GetSeat", SeatPacket());
        // The only sale class names levels A and B, so a selection holding the level-C seat 7
        // finds no eligible class.
        server_->Answer("GetSaleClass",
                        testing::ClassesPacket({{"SC01", 1, testing::Percent("AB"),
                                                 {{"", "(SYSTEM)", "S", "A", "Y"}, {"", "(SYSTEM)", "S", "B", "Y"}}}}));
        server_->Answer("CreateOrderAndBooking", OrderPacket("O0000042"));
        // The module and impl_ share one context string, which is also the value expected as a
        // call argument.
        module_.SetContext(context_);
        impl_.SetContext(context_);
        // The scripted screens answer the product and section questions that
        // actSelectProductExecute asks, in queue order.
        TProductChoice choice;
        choice.ProductCode = "P0000001";
        choice.Rights = TProductRights::All();
        screens_.choices.push_back(choice);
        screens_.sections.push_back("H1");
        module_.actSelectProductExecute();
        ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
        ASSERT_TRUE(module_.ExamData());
        // The hook is installed after product selection, so views_ records only order dialogs
        // opened by the tests.
        screens_.onOrderForm = [this](const TCDTicketOfficeShow&) { views_.push_back(View()); };
        // This drops the calls, dialogs and map activity made while selecting the product, so each
        // test counts from zero.
        Reset();
    }
    void TearDown() override { TicketOfficeShowImpl = nullptr; }

    // Also run before each case in the table-driven tests, so one case's records never leak into
    // the next.
    void Reset() {
        server_->ClearCalls();
        dialogs_->Clear();
        map_.calls.clear();
        map_.changesAtClear.clear();
        views_.clear();
        screens_.saleForms = screens_.bookingForms = 0;
    }

    // Each seat row is keyed by SEATCODE with the value ORDERCODE + "/" + SELECTED. For example, a
    // seat locked into the new order reads "O0000042/N" and an untouched seat reads "/N".
    DialogView View() {
        DialogView v{module_.IsBook(), module_.SelectedSeatCount(), module_.OrderCode(), module_.OrderCreateMillis(),
                     module_.actSaleUpdate(false), module_.actBookUpdate(false), {}};
        auto& seats = module_.cdsSeat;
        for (seats.First(); !seats.Eof(); seats.Next())
            v.seats[seats.FieldByName("SEATCODE").AsLargeInt()] =
                seats.FieldByName("ORDERCODE").AsString() + "/" + seats.FieldByName("SELECTED").AsString();
        return v;
    }

    const std::string context_ = testing::MakeContext("zhangw", "BO001", "G", "TC001");
    ScopedClock clock_{testing::kNow};
    testing::ScopedRecordingServer server_;
    // Declared before module_, so the recording server and dialog scopes outlive the module during
    // destruction.
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scopedDialogs_{dialogs_};
    TTicketOfficeShowImpl impl_;
    TCDTicketOfficeShow module_;
    // Constructed from module_, which must therefore be declared above it.
    testing::ScriptedSeatMap map_{module_};
    testing::ScriptedScreens screens_;
    std::int64_t ticks_ = 0;
    std::vector<DialogView> views_;
};

TEST_F(SaleRoadTest, ASaleLocksTheSeatsIntoAnOrderAndOpensTheSaleDialog) {
    // Seats 1 (level A) and 3 (level B) are both covered by SC01.
    map_.selected = {1, 3};
    module_.actSaleExecute();
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    // The order is: count check, order creation, then a seat reread.
    EXPECT_EQ(server_->Ops(), (std::vector<std::string>{"CheckSaleTicketNum", "CreateOrderAndBooking", "GetSeat"}));
    // The "2" is the number of selected seats.
    EXPECT_EQ(server_->CallsOf("CheckSaleTicketNum")[0].args, (std::vector<std::string>{context_, "2", "P0000001"}));
    const auto create = server_->CallsOf("CreateOrderAndBooking")[0];
    // The first argument is "false" for a sale; the booking road sends "true".
    EXPECT_EQ(create.args, (std::vector<std::string>{"false", context_, "P0000001", "H1", "2"}));

    // The delta holds the two selected seats, held for the new order.
    TQORClientDataSet delta("delta");
    // The packet sent with the creation call is the seat delta.
    delta.SetData(create.packet);
    ASSERT_EQ(delta.RecordCount(), 2);
    for (delta.First(); !delta.Eof(); delta.Next()) {
        const auto seat = delta.FieldByName("SEATCODE").AsLargeInt();
        EXPECT_TRUE(seat == 1 || seat == 3) << seat;
        // Before the server names the order, the seats carry a placeholder code.
        EXPECT_EQ(delta.FieldByName("ORDERCODE").AsString(), "TempCode");
        EXPECT_EQ(delta.FieldByName("STATUS").AsString(), "B");
        EXPECT_EQ(delta.FieldByName("SELECTED").AsString(), "Y");
    }

    ASSERT_EQ(screens_.saleForms, 1);
    EXPECT_EQ(screens_.bookingForms, 0);
    ASSERT_EQ(views_.size(), 1u);
    const DialogView& v = views_[0];
    EXPECT_FALSE(v.isBook);
    EXPECT_EQ(v.seatCount, 2);
    EXPECT_EQ(v.orderCode, "O0000042");
    // 100 is the first tick taken after Reset.
    EXPECT_EQ(v.millis, 100);
    // Only the pressed action is off while its road runs.
    EXPECT_FALSE(v.saleEnabled);
    EXPECT_TRUE(v.bookEnabled);
    // The selected rows carry the new order; the others are untouched.
    EXPECT_EQ(v.seats.at(1), "O0000042/N");
    EXPECT_EQ(v.seats.at(3), "O0000042/N");
    EXPECT_EQ(v.seats.at(2), "/N");
    // SC01 is the only class, so it is the only entry in the string.
    EXPECT_EQ(impl_.SaleClassCodeStr(), "SC01=0\r\n");

    // Afterwards the seats are read again and the action is back.
    EXPECT_EQ(map_.calls.back(), "UpdateSeat");
    // The road clears the map selection and leaves no unsent seat edits behind.
    EXPECT_TRUE(map_.selected.empty());
    EXPECT_EQ(module_.cdsSeat.ChangeCount(), 0);
    // With a fresh selection, the sale action reports enabled again once the road has ended.
    map_.selected = {2};
    EXPECT_TRUE(module_.actSaleUpdate(false));
}

TEST_F(SaleRoadTest, ARoadCannotBeStartedAgainWhileItRuns) {
    // Runs while the sale dialog is open, so both calls re-enter the module in the middle of the
    // sale road.
    screens_.onOrderForm = [this](const TCDTicketOfficeShow&) {
        map_.selected = {2};
        module_.actSaleExecute();  // ignored: the sale road is running
        module_.actBookExecute();  // the other road may run
    };
    map_.selected = {1};
    module_.actSaleExecute();
    EXPECT_EQ(screens_.saleForms, 1);
    EXPECT_EQ(screens_.bookingForms, 1);
    // Two creations: the running sale, then the booking it allowed.
    const auto creates = server_->CallsOf("CreateOrderAndBooking");
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_EQ(creates[0].args[0], "false");
    EXPECT_EQ(creates[1].args[0], "true");
}

TEST_F(SaleRoadTest, ABookingGoesToTheBookingDialog) {
    map_.selected = {2};
    module_.actBookExecute();
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    EXPECT_EQ(server_->CallsOf("CreateOrderAndBooking")[0].args[0], "true");
    EXPECT_EQ(screens_.saleForms, 0);
    ASSERT_EQ(screens_.bookingForms, 1);
    ASSERT_EQ(views_.size(), 1u);
    EXPECT_TRUE(views_[0].isBook);
    // This is the mirror of the sale case: only the booking action is off.
    EXPECT_TRUE(views_[0].saleEnabled);
    EXPECT_FALSE(views_[0].bookEnabled);
    EXPECT_EQ(views_[0].seats.at(2), "O0000042/N");
    map_.selected = {2};
    EXPECT_TRUE(module_.actBookUpdate(false));
}

TEST_F(SaleRoadTest, VenueSeatsAloneMayBeSoldAndSeatsWithoutAKindDoNotCount) {
    // {4,5} are both KIND "C". In {4,6}, seat 6 has an empty KIND and is not counted, which leaves
    // only venue seats.
    for (const std::set<std::int64_t>& seats : {std::set<std::int64_t>{4, 5}, std::set<std::int64_t>{4, 6}}) {
        Reset();
        map_.selected = seats;
        module_.actSaleExecute();
        ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
        EXPECT_EQ(screens_.saleForms, 1);
        EXPECT_TRUE(impl_.VenueReserveOnly());
        // The server answered an empty ISPlaceReserve, so this "Y" is not an echo of the server's
        // answer.
        EXPECT_EQ(impl_.OrderData().FieldByName("ISPlaceReserve").AsString(), "Y");
    }
}

TEST_F(SaleRoadTest, EachRefusedStepSaysWhyAndTheSeatsAreReadAgain) {
    struct Case {
        const char* name;
        bool book;
        std::set<std::int64_t> seats;
        std::function<void(testing::RecordingServer&)> script;
        DialogRecord message;
        std::vector<std::string> ops;
        // Seat changes standing at each ClearSelection: the step's own (when it
        // drops the selection) and the refresh's.
        std::vector<int> changesAtClear;
    };
    // For cases that need no extra server script.
    const auto none = [](testing::RecordingServer&) {};
    const Case cases[] = {
        {"tickets-per-sale ceiling", false, {1, 2},
         [](auto& s) { s.AnswerValue("CheckSaleTicketNum", 0); },
         {DialogKind::Prompt, "每次票张销售数量不能超过0张！", "操作提示"},
         {"CheckSaleTicketNum", "GetSeat"}, {0}},
        {"no eligible sale class", false, {1, 7}, none,
         {DialogKind::Prompt, "没有合适的销售政策出票！", "操作提示"},
         {"CheckSaleTicketNum", "GetSeat"}, {0}},
        {"venue seats mixed, sale", false, {1, 4}, none,
         {DialogKind::Prompt, "不能同时出场馆保留票和其它类别的票,重新选择座位！", "操作提示"},
         {"CheckSaleTicketNum", "GetSeat"}, {2, 0}},
        {"venue seats mixed, booking", true, {4, 5, 3}, none,
         {DialogKind::Prompt, "不能同时出场馆保留票和其它类别的票,重新选择座位！", "操作提示"},
         {"CheckSaleTicketNum", "GetSeat"}, {3, 0}},
        {"venue seats booked", true, {4, 5}, none,
         {DialogKind::Prompt, "不能预定场馆保留票,重新选择座位！", "操作提示"},
         {"CheckSaleTicketNum", "GetSeat"}, {2, 0}},
        {"seats taken meanwhile", false, {1, 2},
         [](auto& s) { s.AnswerNext("CreateOrderAndBooking", DataPacket{}); },
         {DialogKind::Error, "您选择的座位已经被其他人订掉了,请刷新座位图，重新选择座位", "错误"},
         {"CheckSaleTicketNum", "CreateOrderAndBooking", "GetSeat"}, {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Every case starts from this answer to the count check, and its script may override it.
        server_->AnswerValue("CheckSaleTicketNum", 1);
        c.script(*server_);
        map_.selected = c.seats;
        if (c.book)
            module_.actBookExecute();
        else
            module_.actSaleExecute();
        // Exactly one dialog per refusal, with the expected kind, text and caption.
        EXPECT_EQ(dialogs_->Records(), std::vector<DialogRecord>{c.message});
        EXPECT_EQ(server_->Ops(), c.ops);
        EXPECT_EQ(map_.changesAtClear, c.changesAtClear);
        EXPECT_EQ(screens_.saleForms + screens_.bookingForms, 0);
        // A refused road creates no order. The module still remembers which road ran and how many
        // seats were picked.
        EXPECT_EQ(module_.OrderCode(), "");
        EXPECT_EQ(module_.IsBook(), c.book);
        EXPECT_EQ(module_.SelectedSeatCount(), static_cast<int>(c.seats.size()));
        EXPECT_EQ(map_.calls.back(), "UpdateSeat");
        map_.selected = {1};
        // After a refusal, the same action can be started again.
        EXPECT_TRUE(c.book ? module_.actBookUpdate(false) : module_.actSaleUpdate(false));
    }
}

TEST_F(SaleRoadTest, AMapOfAnotherPerformanceStopsBeforeAnything) {
    TProductChoice other;
    other.ProductCode = "P0000002";
    screens_.choices.push_back(other);
    // Switching products without reloading seats leaves the map belonging to another performance.
    ASSERT_TRUE(module_.SelectProduct());
    map_.selected = {1};
    for (bool book : {false, true}) {
        dialogs_->Clear();
        book ? module_.actBookExecute() : module_.actSaleExecute();
        EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{
                                           {DialogKind::Prompt, "座位信息不完整，请重新刷新座位或重新选择演出", "操作提示"}}));
    }
    // Both roads stop before any server call or map call, and the selection is kept.
    EXPECT_TRUE(server_->Calls().empty());
    EXPECT_TRUE(map_.calls.empty());
    EXPECT_EQ(map_.selected.size(), 1u);
}

TEST_F(SaleRoadTest, SeatsOnSeveralFloorsGoOnOnlyWhenConfirmed) {
    // Seats on different floors make both roads ask for confirmation first.
    map_.sameFloor = false;
    map_.selected = {1, 2};
    const DialogRecord question{DialogKind::Confirm, "您选择了处于不同楼层的位置，您确认要购买吗?", "请确认"};
    for (bool book : {false, true}) {
        dialogs_->Clear();
        // The recording service answers No unless it is scripted otherwise.
        book ? module_.actBookExecute() : module_.actSaleExecute();  // answered No
        EXPECT_EQ(dialogs_->Records(), std::vector<DialogRecord>{question});
    }
    EXPECT_TRUE(server_->Calls().empty());
    EXPECT_TRUE(map_.calls.empty());
    EXPECT_EQ(map_.selected.size(), 2u);

    dialogs_->Clear();
    // With Yes scripted, the sale goes on to its dialog.
    dialogs_->ScriptConfirm(platform::IDYES);
    module_.actSaleExecute();
    EXPECT_EQ(dialogs_->Records(), std::vector<DialogRecord>{question});
    EXPECT_EQ(screens_.saleForms, 1);
}

TEST_F(SaleRoadTest, AServerFailurePassesOnAfterTheRefresh) {
    server_->Fail("CreateOrderAndBooking");
    map_.selected = {1};
    // The server error escapes the action, but only after the seats are reread.
    EXPECT_THROW(module_.actSaleExecute(), platform::ServerError);
    EXPECT_EQ(server_->Ops(), (std::vector<std::string>{"CheckSaleTicketNum", "CreateOrderAndBooking", "GetSeat"}));
    EXPECT_EQ(screens_.saleForms, 0);
    map_.selected = {1};
    // The failure does not leave the sale action blocked.
    EXPECT_TRUE(module_.actSaleUpdate(false));
}

}  // namespace
}  // namespace qor
