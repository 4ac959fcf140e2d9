// The business object's read wrappers: what each sends, in which order, and
// what comes back; once over a recording connection, once over the demo.

#include "TicketOfficeShowImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "BoxOfficeTestSupport.h"
#include "ServerConnection.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::Variant;
using testing::RecordedCall;
using testing::ScopedRecordingServer;
using testing::TextPacket;

// The context text every wrapper is expected to send; SetUp gives it to each fresh business
// object, so every test starts from this same value.
constexpr const char* kContext = "context text\r\n";

// Each test gets a new recording server and a new business object. Wrapper calls go to server_,
// which records them, and replies come only from what a test scripts on it before calling.
class TicketOfficeShowImplTest : public ::testing::Test {
protected:
    void SetUp() override { impl_.SetContext(kContext); }

    // The only call made, with its arguments.
    RecordedCall OnlyCall() {
        // Checks that exactly one call was made. With no calls it returns an empty RecordedCall,
        // so the caller's own checks fail instead of reading front() of an empty list; with
        // several calls it returns the first.
        EXPECT_EQ(server_->Calls().size(), 1u);
        return server_->Calls().empty() ? RecordedCall{} : server_->Calls().front();
    }

    ScopedRecordingServer server_;
    TTicketOfficeShowImpl impl_;
};

// The getters start empty, false or inactive. The closing check shows that none of the setters or
// getters reaches the server.
TEST_F(TicketOfficeShowImplTest, StartsEmptyAndStoresWhatItIsGiven) {
    EXPECT_EQ(impl_.ContextText(), kContext);
    EXPECT_EQ(impl_.OrderCode(), "");
    EXPECT_EQ(impl_.BatchCode(), "");
    EXPECT_FALSE(impl_.VenueReserveOnly());
    EXPECT_TRUE(impl_.SaleClassApplyList().empty());
    EXPECT_FALSE(impl_.OrderData().Active());
    EXPECT_FALSE(impl_.TicketInfoData().Active());
    impl_.SetOrderCode("O1");
    impl_.SetBatchCode("B1");
    impl_.SetSaleClassCodeStr("S1=2\r\n");
    EXPECT_EQ(impl_.OrderCode(), "O1");
    EXPECT_EQ(impl_.BatchCode(), "B1");
    EXPECT_EQ(impl_.SaleClassCodeStr(), "S1=2\r\n");
    EXPECT_TRUE(server_->Calls().empty());
}

// Each wrapper sends the context first, then its arguments in the server's order.
TEST_F(TicketOfficeShowImplTest, WrappersPassTheirArgumentsInTheServersOrder) {
    // Each case holds the operation name the server should see, the wrapper call, and the exact
    // argument list. The names differ from the wrapper names, as in RefreshSeat, which sends
    // GetSeat.
    struct Case {
        const char* op;
        std::function<void(TTicketOfficeShowImpl&)> call;
        std::vector<std::string> args;
    } cases[] = {
        {"GetSeat", [](auto& i) { i.RefreshSeat("H1", "P0000001"); }, {kContext, "H1", "P0000001"}},
        {"GetPrice", [](auto& i) { i.GetPrice("P0000002"); }, {kContext, "P0000002"}},
        {"GetSection", [](auto& i) { i.GetSection("P0000003", "H2"); }, {kContext, "P0000003", "H2"}},
        {"GetTicketFace", [](auto& i) { i.GetTicketFace("P0000004"); }, {kContext, "P0000004"}},
        {"ReleaseBatch", [](auto& i) { i.ReleaseBatch("01B0000007"); }, {kContext, "01B0000007"}},
        {"GetSaleClassByBatch",
         [](auto& i) {
             // The dataset is needed only to make the call; this test checks what is sent, not
             // what is filled in.
             platform::TClientDataSet classes;
             i.GetSaleClassAndPrivilegesByBatch("P0000005", "SC02", classes);
         },
         {kContext, "P0000005", "SC02"}},
        {"GetSeatByBatch", [](auto& i) { i.GetSeatByBatch("01000009"); }, {kContext, "01000009"}},
    };
    for (const Case& c : cases) {
        // Clearing before each case lets OnlyCall see this case's call alone, not the calls left
        // by earlier cases.
        server_->ClearCalls();
        c.call(impl_);
        const RecordedCall call = OnlyCall();
        EXPECT_EQ(call.op, c.op);
        // Streaming the operation name tells which case in the table failed.
        EXPECT_EQ(call.args, c.args) << c.op;
    }
}

// The cart code goes before the context: empty for a cart's first order, then
// the code the first reply carried; a refusal keeps both codes.
TEST_F(TicketOfficeShowImplTest, CartOrdersThreadTheCartCodeOfTheFirstReply) {
    // The three queued replies are used in order, one per CreateOrderByBatch call. The third reply
    // has fields but no rows, which the wrapper treats as a refusal.
    const std::vector<std::string> fields = {"OrderCode", "BatchCode", "ISPlaceReserve"};
    server_->AnswerNext("CreateOrderByBatch", TextPacket(fields, {{"01000001", "01B0000001", ""}}));
    server_->AnswerNext("CreateOrderByBatch", TextPacket(fields, {{"01000002", "01B0000001", ""}}));
    server_->AnswerNext("CreateOrderByBatch", TextPacket(fields, {}));
    const DataPacket delta = TextPacket({"SEATCODE"}, {{"7"}});
    // The first call has no batch code yet, so calls[0] starts with an empty string before the
    // context.
    ASSERT_TRUE(impl_.CreateOrderByBatch("P0000001", "H1", 1, delta));
    EXPECT_EQ(impl_.OrderCode(), "01000001");
    // The reply left ISPlaceReserve empty, and the order data reads it back as "N".
    EXPECT_EQ(impl_.OrderData().FieldByName("ISPlaceReserve").AsString(), "N");
    ASSERT_TRUE(impl_.CreateOrderByBatch("P0000002", "H2", 3, delta));
    // The empty third reply makes the wrapper return false and leaves the codes from the second
    // reply in place: order 01000002, batch 01B0000001.
    EXPECT_FALSE(impl_.CreateOrderByBatch("P0000002", "H2", 3, delta));
    EXPECT_EQ(impl_.OrderCode(), "01000002");
    EXPECT_EQ(impl_.BatchCode(), "01B0000001");
    const auto calls = server_->CallsOf("CreateOrderByBatch");
    ASSERT_EQ(calls.size(), 3u);
    // The seat count goes out as text, so 1 becomes "1" and 3 becomes "3".
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"", kContext, "P0000001", "H1", "1"}));
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"01B0000001", kContext, "P0000002", "H2", "3"}));
    // The delta packet travels as the call's packet, not among the text arguments.
    EXPECT_EQ(calls[0].packet, delta);
}

TEST_F(TicketOfficeShowImplTest, WrappersHandBackTheServersPacket) {
    const DataPacket seats = TextPacket({"SEATCODE", "STATUS"}, {{"1", "F"}, {"2", "O"}});
    server_->Answer("GetSeat", seats);
    // The wrapper returns the server's packet unchanged; equality is with the exact packet
    // answered.
    EXPECT_EQ(impl_.RefreshSeat("H1", "P1"), seats);
    const DataPacket prices = TextPacket({"PRICELEVEL", "PRICE"}, {{"A", "1280"}});
    server_->Answer("GetPrice", prices);
    EXPECT_EQ(impl_.GetPrice("P1"), prices);
}

TEST_F(TicketOfficeShowImplTest, SaleClassesGoIntoTheFirstDataSetOnly) {
    DataPacket levels = TextPacket({"PRICELEVEL", "DISCOUNT"}, {{"A", "80"}, {"B", "90"}});
    DataPacket classes = TextPacket({"SALECLASSCODE", "CNAME"}, {{"S01", "八折"}});
    // Adds a dataset-typed column to the class packet and puts the two level rows in its single
    // row, so the levels arrive nested in the class.
    classes.fields.push_back({"qrySaleClassLevel", platform::FieldType::DataSet, 0, false, levels.fields});
    classes.rows[0].values.emplace_back(std::make_shared<DataPacket>(levels));
    server_->Answer("GetSaleClass", classes);

    TQORClientDataSet first("cdsSaleClass"), second("cdsSaleClassLevel");
    second.AddField("MARK", platform::FieldType::String, 4);
    second.CreateDataSet();
    // The second set gets one row and one column of its own beforehand, which shows that the
    // wrapper leaves it untouched.
    second.Append();
    second.FieldByName("MARK").SetAsString("keep");
    second.Post();

    impl_.GetSaleClassAndPrivileges("P0000001", first, second);
    EXPECT_EQ(OnlyCall().args, (std::vector<std::string>{kContext, "P0000001"}));
    ASSERT_EQ(first.RecordCount(), 1);
    EXPECT_EQ(first.FieldByName("CNAME").AsString(), "八折");
    // The two price levels are reached through the nested field of the first set rather than
    // through the second set.
    EXPECT_EQ(first.FieldByName("qrySaleClassLevel").NestedDataSet().RecordCount(), 2);
    ASSERT_EQ(second.RecordCount(), 1);
    EXPECT_EQ(second.FieldByName("MARK").AsString(), "keep");
    // The second set still has only its MARK column, so no reply fields were added to it.
    EXPECT_EQ(second.FieldCount(), 1);
}

TEST_F(TicketOfficeShowImplTest, PipeReadsBindTheirValues) {
    impl_.GetReservePrivilegeData("P0000001", "BO001");
    RecordedCall call = OnlyCall();
    EXPECT_EQ(call.args[0], kContext);
    // The query text names the table and carries the fixed filter. Product and box-office code are
    // sent as bound parameters, in that order.
    EXPECT_NE(call.args[1].find("qor_reserve_privilege"), std::string::npos);
    EXPECT_NE(call.args[1].find("PrivilegeType = 'S'"), std::string::npos);
    EXPECT_EQ(call.params, (std::vector<Variant>{"P0000001", "BO001"}));
    // No value is spliced into the text.
    EXPECT_EQ(call.args[1].find("P0000001"), std::string::npos);
    EXPECT_EQ(call.args[1].find("BO001"), std::string::npos);

    server_->ClearCalls();
    server_->Answer("QOR_MEMBER_IDENTTYPE", TextPacket({"IDENTTYPEID", "IDENTTYPENAME", "CERTIFICATETYPE"},
                                                       {{"1", "身份证", "01"}, {"2", "护照", "02"}}));
    TQORClientDataSet idTypes("cdsIDTypeBrief");
    // GetIDTypeBriefData fills the dataset it is given, with the two scripted rows.
    impl_.GetIDTypeBriefData(idTypes);
    EXPECT_EQ(OnlyCall().args[0], kContext);
    EXPECT_EQ(idTypes.RecordCount(), 2);

    server_->ClearCalls();
    impl_.GetPayModeData();
    call = OnlyCall();
    // The pay-mode filter is literal text in the query, so the call binds no parameters.
    EXPECT_NE(call.args[1].find("d.ACTIONMODULE = '01'"), std::string::npos);
    EXPECT_TRUE(call.params.empty());
}

TEST_F(TicketOfficeShowImplTest, AFailedCallPassesToTheCaller) {
    // Each named operation is scripted to fail. The assertions show that the wrappers let
    // ServerError through to the caller.
    server_->Fail("GetSeat");
    server_->Fail("GetData");
    server_->Fail("GetSaleClass");
    EXPECT_THROW(impl_.RefreshSeat("H1", "P1"), platform::ServerError);
    EXPECT_THROW(impl_.GetPayModeData(), platform::ServerError);
    TQORClientDataSet first("a"), second("b");
    EXPECT_THROW(impl_.GetSaleClassAndPrivileges("P1", first, second), platform::ServerError);
    // After the failed call the first dataset is still inactive, so nothing was opened from a
    // partial reply.
    EXPECT_FALSE(first.Active());
}

TEST(TicketOfficeShowImplGlobalTest, NoBusinessObjectUntilTheMainFormMakesOne) {
    // The global pointer stays null in this binary, because nothing here builds the main form.
    EXPECT_EQ(TicketOfficeShowImpl, nullptr);
}

class TicketOfficeShowImplDemoTest : public ::testing::Test {
protected:
    // Each demo test gets its own demo server, and its users supply the context text.
    testing::DemoServer demo_;
};

TEST_F(TicketOfficeShowImplDemoTest, ReadsTheDemoTheatre) {
    TTicketOfficeShowImpl impl;
    impl.SetContext(demo_.ContextOf("zhangw"));

    TQORClientDataSet seats("cdsSeat");
    seats.SetData(impl.RefreshSeat("H1", "P0000001"));
    // The demo hall has more than 500 seats, and SEATCODE comes back as an integer field.
    EXPECT_GT(seats.RecordCount(), 500);
    ASSERT_NE(seats.FindField("SEATCODE"), nullptr);
    EXPECT_EQ(seats.FieldByName("SEATCODE").DataType(), platform::FieldType::Integer);
    // Product and section the other way round name nothing.
    EXPECT_TRUE(impl.RefreshSeat("P0000001", "H1").Empty());

    TQORClientDataSet reserve("cdsReservePrivilege");
    reserve.SetData(impl.GetReservePrivilegeData("P0000001", "BO001"));
    std::string codes;
    for (reserve.First(); !reserve.Eof(); reserve.Next()) codes += reserve.FieldByName("ReserveCode").AsString();
    // Sorting the joined codes makes the check independent of the order the rows come back in.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, "EKW");

    TQORClientDataSet payModes("cdsPayMode");
    payModes.SetData(impl.GetPayModeData());
    // Locate moves the cursor to the pay mode "X", so the next line reads that row's CName.
    EXPECT_TRUE(payModes.Locate("PayModeCode", Variant("X")));
    EXPECT_EQ(payModes.FieldByName("CName").AsString(), "现金");

    TQORClientDataSet idTypes("cdsIDTypeBrief");
    impl.GetIDTypeBriefData(idTypes);
    EXPECT_TRUE(idTypes.Locate("IDENTTYPENAME", Variant("身份证")));

    TQORClientDataSet prices("cdsPrice");
    prices.SetData(impl.GetPrice("P0000001"));
    // The demo product has 12 price rows.
    EXPECT_EQ(prices.RecordCount(), 12);
}

}  // namespace
}  // namespace qor
