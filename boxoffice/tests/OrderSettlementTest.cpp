// The business object's order steps over a recording connection: the
// tickets-per-sale ceiling, the venue-reserve rule, order creation, the sale
// point's money ceiling, settlement with its result texts, and tickets.

#include <gtest/gtest.h>

#include <optional>

#include "BoxOfficeTestSupport.h"
#include "RecordingDialogService.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::DialogKind;
using platform::DialogRecord;
using platform::FieldType;
using platform::Variant;
using testing::TextPacket;

// Fixture shared by every test: a business object bound to one context string, a recording server
// that answers named operations and logs each call, and a recording dialog service that stays
// installed while the fixture lives, so prompts are compared instead of shown.
class OrderStepsTest : public ::testing::Test {
protected:
    // SetContext runs before each test body, so most expected argument lists below can begin with
    // context_.
    void SetUp() override { impl_.SetContext(context_); }

    const std::string context_ = testing::MakeContext("zhangw", "BO001", "G", "TC001");
    testing::ScopedRecordingServer server_;
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    // Members initialise in declaration order, so dialogs_ already holds the recorder when scoped_
    // is built from it.
    platform::ScopedDialogService scoped_{dialogs_};
    TTicketOfficeShowImpl impl_;
};

// --- tickets-per-sale ceiling ----------------------------------------------------

TEST_F(OrderStepsTest, TheTicketsPerSaleCeilingRefusesAtZeroAndBelow) {
    // Each case pairs the server's answer with whether the sale must be refused and the prompt
    // expected; a null text means no dialog at all.
    struct Case {
        int answer;
        bool refused;
        const char* text;
    } cases[] = {
        {5, false, nullptr},
        {1, false, nullptr},
        {0, true, "每次票张销售数量不能超过0张！"},
        {-10, true, "每次票张销售数量不能超过10张！"},
        {-1, true, "每次票张销售数量不能超过1张！"},
    };
    // All cases share one fixture, so the dialog record and the call log are cleared at the top of
    // each pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        dialogs_->Clear();
        server_->ClearCalls();
        // Answers 5 and 1 allow the sale; 0 and any negative answer refuse it, and the prompt
        // shows the answer's magnitude: -10 gives the text with 10, -1 the text with 1, 0 the text
        // with 0.
        server_->AnswerValue("CheckSaleTicketNum", c.answer);
        EXPECT_EQ(impl_.MoreThanMaxSaleNum(4, "P0000001"), c.refused);
        // Each check makes exactly one call, whose arguments are the context, the ticket count 4
        // as text, and the product code.
        ASSERT_EQ(server_->Calls().size(), 1u);
        EXPECT_EQ(server_->Calls()[0].args, (std::vector<std::string>{context_, "4", "P0000001"}));
        if (c.text) {
            EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Prompt, c.text, "操作提示"}}));
        } else {
            EXPECT_TRUE(dialogs_->Empty());
        }
    }
}

// --- venue-reserve rule ---------------------------------------------------------------

DataPacket KindDelta(const std::vector<std::optional<std::string>>& kinds) {
    // Each row is marked Modified, SEATCODE counts up from 1, and a nullopt kind becomes an empty
    // Variant, so null kinds and empty-string kinds can both be tested.
    DataPacket p;
    p.fields = {{"SEATCODE", FieldType::Integer, 0, false, {}}, {"KIND", FieldType::String, 1, false, {}}};
    std::int64_t code = 1;
    for (const auto& k : kinds)
        p.rows.push_back({platform::RowKind::Modified, {Variant(code++), k ? Variant(*k) : Variant()}, {}});
    return p;
}

// No server call is made by any case; the rule is worked out from the delta alone.
TEST_F(OrderStepsTest, VenueReserveSeatsAreCountedOnlyAmongSeatsWithAKind) {
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> kinds;
        // The answer is 1 when some seat is C and every seat with a non-blank kind is C, 2 when C
        // seats sit beside other kinds, and 0 when no seat is C; null and empty kinds are skipped.
        int answer;
        bool venueOnly;
    } cases[] = {
        {"C and no kind", {"C", std::nullopt}, 1, true},
        {"C and an empty kind", {"C", ""}, 1, true},
        {"no kind first, then C", {std::nullopt, "C", "C"}, 1, true},
        {"C alone", {"C"}, 1, true},
        {"C, C, N", {"C", "C", "N"}, 2, false},
        {"N first, then C", {"N", "C"}, 2, false},
        {"ordinary and other venue seats", {"N", "Z", "E"}, 0, false},
        {"only seats without a kind", {std::nullopt, ""}, 0, false},
        {"no seat", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A lone C seat sets the venue-only flag first, so a case expecting false proves the next
        // call clears it.
        impl_.ComfirmPlaceReserve(KindDelta({"C"}));  // a flag left from before is cleared
        EXPECT_EQ(impl_.ComfirmPlaceReserve(KindDelta(c.kinds)), c.answer);
        EXPECT_EQ(impl_.VenueReserveOnly(), c.venueOnly);
    }
    // Confirms that none of the nine cases reached the server.
    EXPECT_TRUE(server_->Calls().empty());
}

// --- order creation ------------------------------------------------------------------------

DataPacket OrderPacket(const std::vector<std::string>& codes) {
    std::vector<std::vector<std::string>> rows;
    // Every row starts with a blank ISPlaceReserve and status B, so any mark read back later was
    // written by the business object.
    for (const auto& code : codes) rows.push_back({code, "", "B"});
    return TextPacket({"OrderCode", "ISPlaceReserve", "STATUS"}, rows);
}

TEST_F(OrderStepsTest, ACreatedOrderIsKeptWithItsVenueReserveMark) {
    const DataPacket delta = KindDelta({"C", "C"});
    // Two C seats return 1, which puts the object into the venue-reserve state that the order
    // creation then reads.
    ASSERT_EQ(impl_.ComfirmPlaceReserve(delta), 1);
    server_->Answer("CreateOrderAndBooking", OrderPacket({"O0000001", "O0000002"}));
    // The booking flag true goes out first as the text "true", and the seat delta travels
    // unchanged as the call's packet.
    EXPECT_TRUE(impl_.CreateOrderAndBooking(true, "P0000001", "H1", 2, delta));
    const auto calls = server_->CallsOf("CreateOrderAndBooking");
    ASSERT_EQ(calls.size(), 1u);
    // The booking flag before the context.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"true", context_, "P0000001", "H1", "2"}));
    EXPECT_EQ(calls[0].packet, delta);
    // With two answer rows, the order code is taken from the first one.
    EXPECT_EQ(impl_.OrderCode(), "O0000001");
    auto& order = impl_.OrderData();
    order.First();
    // After a venue-reserve result the first row is marked Y and posted, leaving the data set in
    // browse state.
    EXPECT_EQ(order.FieldByName("ISPlaceReserve").AsString(), "Y");
    EXPECT_EQ(order.State(), platform::dsBrowse);
    order.Next();
    EXPECT_EQ(order.FieldByName("ISPlaceReserve").AsString(), "");  // only the first row

    // An N seat returns 0, so the next order's first row is marked N instead of Y, and the booking
    // flag false is sent as "false".
    ASSERT_EQ(impl_.ComfirmPlaceReserve(KindDelta({"N"})), 0);
    server_->Answer("CreateOrderAndBooking", OrderPacket({"O0000003"}));
    EXPECT_TRUE(impl_.CreateOrderAndBooking(false, "P0000001", "H1", 1, delta));
    EXPECT_EQ(server_->CallsOf("CreateOrderAndBooking")[1].args[0], "false");
    EXPECT_EQ(impl_.OrderCode(), "O0000003");
    EXPECT_EQ(impl_.OrderData().FieldByName("ISPlaceReserve").AsString(), "N");
}

// An answer packet with no row makes creation return false, keeps the code set earlier, leaves the
// order data empty and shows no dialog.
TEST_F(OrderStepsTest, AnAnswerWithoutARowLeavesTheOrderCode) {
    impl_.SetOrderCode("O0000009");
    server_->Answer("CreateOrderAndBooking", OrderPacket({}));
    EXPECT_FALSE(impl_.CreateOrderAndBooking(false, "P0000001", "H1", 3, KindDelta({"N"})));
    EXPECT_EQ(impl_.OrderCode(), "O0000009");
    EXPECT_TRUE(impl_.OrderData().IsEmpty());
    EXPECT_TRUE(dialogs_->Empty());
}

// --- the sale point's money ceiling ---------------------------------------------------------

const char* const kCeilingFields =
    "NodeCode\r\nGroupCode\r\nGroupName\r\nMaxSaleMoney\r\nActualSaleMoney\r\nCreateUser\r\nCreateUserName\r\n"
    "CreateTime\r\nGroupOwnerCode\r\nCreateGroup\r\nCreateGroupName\r\n";

// One ceiling row: three text keys plus an ActualSaleMoney float holding the amount already
// counted against the ceiling.
DataPacket CeilingRows(double actual) {
    DataPacket p = TextPacket({"NodeCode", "GroupCode", "CreateGroup"}, {{"01", "BO001", "TC001"}});
    p.fields.push_back({"ActualSaleMoney", FieldType::Float, 0, false, {}});
    p.rows[0].values.emplace_back(actual);
    return p;
}

TEST_F(OrderStepsTest, TheCeilingIsAskedForTheSaleGroupThenForTheOwnerGroup) {
    // The first query gets an empty packet and the next the ceiling row, which is why two ceiling
    // queries are expected below.
    server_->AnswerNext("QueryGroupMaxSaleMoney", DataPacket{});
    server_->Answer("QueryGroupMaxSaleMoney", CeilingRows(100));
    server_->AnswerValue("CheckGroupSaleMoney", 1);
    TQORClientDataSet money("GroupMoneyData");
    bool needAdd = false;
    // The amount 250.5 is sent formatted with six decimals, "250.500000"; the check answer 1
    // allows the sale and sets needAdd.
    EXPECT_TRUE(impl_.CheckMaxSaleMoney(250.5, money, "TC001", "", "P0000001", needAdd));
    EXPECT_TRUE(needAdd);

    const auto queries = server_->CallsOf("QueryGroupMaxSaleMoney");
    ASSERT_EQ(queries.size(), 2u);
    // Both the field list and the filter are lines ending in CRLF; the first filter uses the empty
    // fourth argument as CreateGroup, the second the sale group TC001.
    EXPECT_EQ(queries[0].args,
              (std::vector<std::string>{context_, kCeilingFields,
                                        "NodeCode='01'\r\nGroupCode='BO001'\r\nCreateGroup=''\r\n"}));
    EXPECT_EQ(queries[1].args[2], "NodeCode='01'\r\nGroupCode='BO001'\r\nCreateGroup='TC001'\r\n");
    // Only the row from the second query is kept in the money data set.
    EXPECT_EQ(money.RecordCount(), 1);

    // The product-set lookup binds node, product and group as parameters, and the product code
    // never appears in the query text.
    const auto product = server_->QueriesOn("QOR_GROUPMAXSALEMONY_PRODUCTSET");
    ASSERT_EQ(product.size(), 1u);
    EXPECT_EQ(product[0].params, (std::vector<Variant>{"01", "P0000001", "BO001"}));
    EXPECT_EQ(product[0].args[1].find("P0000001"), std::string::npos);

    const auto checks = server_->CallsOf("CheckGroupSaleMoney");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].args, (std::vector<std::string>{"01", "TC001", context_, "250.500000"}));
    EXPECT_TRUE(dialogs_->Empty());
    // Server operations in order: both ceiling queries, the product-set fetch, then the money
    // check.
    EXPECT_EQ(server_->Ops(), (std::vector<std::string>{"QueryGroupMaxSaleMoney", "QueryGroupMaxSaleMoney", "GetData",
                                               "CheckGroupSaleMoney"}));
}

TEST_F(OrderStepsTest, TheCeilingDecidesOnlyWhenItHasRowsAndThePerformanceIsNotExempt) {
    struct Case {
        const char* name;
        std::optional<std::string> style;  // the product-set row, if any
        bool ceilingRows;
        int check;
        // Style 2 exempts the performance: allowed, no check, needAdd false. Another style or no
        // product-set row leads to the check, where 0 refuses and 1 allows; without ceiling rows
        // the sale is allowed unchecked, yet needAdd is still true.
        bool allowed, needAdd, checked;
    } cases[] = {
        {"exempt", "2", true, 0, true, false, false},
        {"another style", "1", true, 0, false, true, true},
        {"no product-set row, within", std::nullopt, true, 1, true, true, true},
        {"no product-set row, over", std::nullopt, true, 0, false, true, true},
        {"no ceiling rows", std::nullopt, false, 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->Clear();
        server_->ClearCalls();
        server_->Answer("QOR_GROUPMAXSALEMONY_PRODUCTSET",
                        c.style ? TextPacket({"NodeCode", "Style"}, {{"01", *c.style}}) : DataPacket{});
        server_->Answer("QueryGroupMaxSaleMoney", c.ceilingRows ? CeilingRows(100) : DataPacket{});
        server_->AnswerValue("CheckGroupSaleMoney", c.check);
        TQORClientDataSet money("GroupMoneyData");
        // needAdd starts opposite to the expected value, so every case proves the call writes it.
        bool needAdd = !c.needAdd;
        EXPECT_EQ(impl_.CheckMaxSaleMoney(80, money, "TC001", "", "P0000001", needAdd), c.allowed);
        EXPECT_EQ(needAdd, c.needAdd);
        EXPECT_EQ(server_->CallsOf("CheckGroupSaleMoney").size(), c.checked ? 1u : 0u);
        if (c.allowed) {
            EXPECT_TRUE(dialogs_->Empty());
        } else {
            EXPECT_EQ(dialogs_->Records(),
                      (std::vector<DialogRecord>{{DialogKind::Prompt,
                                                  "不能售票，原因如下：销售金额不能超过销售点最高售票金额！",
                                                  "操作提示"}}));
        }

        // The sale is added to the client's copy only where it counts.
        impl_.AccountGroupActualSaleMoney(80, money, needAdd);
        // With a ceiling row the 100 already counted becomes 180 when needAdd is true and stays
        // 100 otherwise, and the row ends posted.
        if (c.ceilingRows) {
            EXPECT_DOUBLE_EQ(money.FieldByName("ActualSaleMoney").AsFloat(), c.needAdd ? 180 : 100);
            EXPECT_EQ(money.State(), platform::dsBrowse);
        }
    }
}

TEST_F(OrderStepsTest, TheCeilingRowsReplaceWhatTheDataSetHeld) {
    server_->Answer("QueryGroupMaxSaleMoney", CeilingRows(10));
    TQORClientDataSet money("GroupMoneyData");
    // The data set starts with its own OTHER field and one posted row; fetching must replace both.
    money.AddField("OTHER", FieldType::String, 4);
    money.CreateDataSet();
    money.Append();
    money.Post();
    // The third argument becomes the CreateGroup filter value, while the row read back holds TC001
    // because that is what the answer packet carries.
    impl_.GetGroupMaxSaleMoney(money, "TC001", "BO002");
    EXPECT_EQ(money.FindField("OTHER"), nullptr);
    EXPECT_EQ(money.FieldByName("CreateGroup").AsString(), "TC001");
    ASSERT_EQ(server_->CallsOf("QueryGroupMaxSaleMoney").size(), 1u);
    EXPECT_EQ(server_->CallsOf("QueryGroupMaxSaleMoney")[0].args[2],
              "NodeCode='01'\r\nGroupCode='BO001'\r\nCreateGroup='BO002'\r\n");

    // Nothing to add to without rows.
    TQORClientDataSet empty("GroupMoneyData");
    // Adding to a data set that was never opened does nothing and leaves it inactive.
    impl_.AccountGroupActualSaleMoney(5, empty, true);
    EXPECT_FALSE(empty.Active());
}

// --- settlement -------------------------------------------------------------------------------

TEST_F(OrderStepsTest, TheSettlementTextHasEightLinesWithDefaults) {
    const DataPacket order = TextPacket({"OrderCode"}, {{"O0000001"}});
    const DataPacket money = CeilingRows(100);
    const DataPacket pay = TextPacket({"PAYMODECODE", "MONEY"}, {{"X", "380"}});
    // Blank arguments fall back to action 1 and sale sort 01, and the false charge flag is written
    // as False; the second call sends its own values and True.
    EXPECT_TRUE(impl_.Account(false, "", "", "O0000001", "", "N", "", "", order, money, pay));
    EXPECT_TRUE(impl_.Account(true, "8", "08", "O0000002", "CC01", "Y", "88001", "3f2a", order, money, pay));
    const auto calls = server_->CallsOf("SaleAccount");
    ASSERT_EQ(calls.size(), 2u);
    // The settlement text is eight key=value lines in fixed order, each ending in CRLF, with blank
    // arguments giving empty values.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{context_,
                                                       "Action=1\r\nSaleSort=01\r\nOrderCode=O0000001\r\n"
                                                       "CreditCompany=\r\nIsNeedCharge=False\r\nConnectJexByDB=N\r\n"
                                                       "CardNo=\r\nPassWord=\r\n"}));
    EXPECT_EQ(calls[1].args[1],
              "Action=8\r\nSaleSort=08\r\nOrderCode=O0000002\r\nCreditCompany=CC01\r\nIsNeedCharge=True\r\n"
              "ConnectJexByDB=Y\r\nCardNo=88001\r\nPassWord=3f2a\r\n");
    // The packets recorded for the settlement are the order, money and pay packets, in that
    // argument order.
    EXPECT_EQ(server_->AccountPackets(), (std::vector<DataPacket>{order, money, pay}));
    EXPECT_TRUE(dialogs_->Empty());
}

TEST_F(OrderStepsTest, EverySettlementRefusalShowsItsText) {
    // Result 1 is not listed; every value here, unknown ones included, makes Account return false
    // and shows one error dialog. Result 7 reuses the money-ceiling refusal text, and 12, 13, 16
    // and values outside the table show an empty text.
    const std::pair<int, const char*> cases[] = {
        {0, "SaleAccount Failed."},
        {2, "SaleAccount QORReport Update error."},
        {3, "SaleAccount QORClient Update error."},
        {4, "SaleAccount QOROrder Update error."},
        {5, "SaleAccount QORAccount Update Error."},
        {6, "SaleAccount QORDiscount Update Error."},
        {7, "不能售票，原因如下：销售金额不能超过销售点最高售票金额！"},
        {8, "SaleAccount QORCreditCompony Update Error."},
        {9, "SaleAccount QORCreditLog Update Error."},
        {10, "SaleAccount MemberPay Failed."},
        {11, "SaleAccount MemberPay Communicate Timeout."},
        {12, ""},
        {13, ""},
        {14, "密码错误."},
        {15, "服务器异常,请重新购买."},
        {16, ""},
        {99, ""},
        {-1, ""},
    };
    for (const auto& [result, text] : cases) {
        SCOPED_TRACE(result);
        dialogs_->Clear();
        server_->AnswerValue("SaleAccount", result);
        EXPECT_FALSE(impl_.Account(false, "", "", "O0000001", "", "N", "", "", {}, {}, {}));
        EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Error, text, "错误"}}));
    }
}

// --- after the settlement ------------------------------------------------------------------------

TEST_F(OrderStepsTest, RetryReleaseAndTicketCallsPassTheirArguments) {
    // AccountFail reports a failed settlement on answer 1 and not on 0; ReleaseSeat answering 0
    // gives false.
    server_->AnswerValue("ISAccountFail", 0);
    EXPECT_FALSE(impl_.AccountFail("O0000001"));
    server_->AnswerValue("ISAccountFail", 1);
    EXPECT_TRUE(impl_.AccountFail("O0000001"));
    server_->AnswerValue("ReleaseSeat", 0);
    EXPECT_FALSE(impl_.ReleaseSeat("O0000002"));
    const DataPacket ticket = TextPacket({"ORDERCODE", "SEATCODE"}, {{"O0000001", "17"}});
    server_->Answer("OutputTicket", ticket);
    // OutputTicket returns the server's packet as it came, and the seat number 17 goes out as
    // text.
    EXPECT_EQ(impl_.OutputTicket(17, "1", "Y", "SC07", "P0000001"), ticket);

    EXPECT_EQ(server_->CallsOf("ISAccountFail")[0].args, (std::vector<std::string>{context_, "O0000001"}));
    EXPECT_EQ(server_->CallsOf("ReleaseSeat")[0].args, (std::vector<std::string>{context_, "O0000002"}));
    EXPECT_EQ(server_->CallsOf("OutputTicket")[0].args,
              (std::vector<std::string>{context_, "17", "1", "Y", "SC07", "P0000001"}));
}

TEST_F(OrderStepsTest, ASeatStillWantsItsTicketUntilTheServerHasOne) {
    // Before any GetTicketInfo answer is set, the seat is reported as still owed its ticket.
    EXPECT_TRUE(impl_.OutputTicketFail("O0000001", 17));
    EXPECT_EQ(server_->CallsOf("GetTicketInfo")[0].args, (std::vector<std::string>{context_, "O0000001", "17"}));
    server_->Answer("GetTicketInfo", TextPacket({"ORDERCODE", "SEATCODE", "TICKETNO"}, {{"O0000001", "17", "T1"}}));
    // Once the server returns a row for the seat, that row is kept in TicketInfoData and the seat
    // no longer counts as failed.
    EXPECT_FALSE(impl_.OutputTicketFail("O0000001", 17));
    ASSERT_EQ(impl_.TicketInfoData().RecordCount(), 1);
    EXPECT_EQ(impl_.TicketInfoData().FieldByName("TICKETNO").AsString(), "T1");
}

TEST_F(OrderStepsTest, AFailedCallPassesToTheCaller) {
    // Each named operation is made to throw, and the ServerError must pass out of the business
    // object without any dialog.
    for (const char* op : {"CheckSaleTicketNum", "CreateOrderAndBooking", "SaleAccount", "QueryGroupMaxSaleMoney"})
        server_->Fail(op);
    EXPECT_THROW(impl_.MoreThanMaxSaleNum(1, "P1"), platform::ServerError);
    EXPECT_THROW(impl_.CreateOrderAndBooking(false, "P1", "H1", 1, {}), platform::ServerError);
    EXPECT_THROW(impl_.Account(false, "", "", "O1", "", "N", "", "", {}, {}, {}), platform::ServerError);
    TQORClientDataSet money("GroupMoneyData");
    bool needAdd = false;
    // The ceiling query is CheckMaxSaleMoney's first server operation, so failing it is enough to
    // make the call throw.
    EXPECT_THROW(impl_.CheckMaxSaleMoney(1, money, "TC001", "", "P1", needAdd), platform::ServerError);
    EXPECT_TRUE(dialogs_->Empty());
}

}  // namespace
}  // namespace qor
