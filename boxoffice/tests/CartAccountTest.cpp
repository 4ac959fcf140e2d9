// The cart's settlement call and the first steps of "收款出票" against a
// recording server: the cart's own result texts, the account state a refusal
// leaves, and paid against due compared to the cent.

#include <gtest/gtest.h>

#include "BoxOfficeTestSupport.h"
#include "CDTicketOfficeShow.h"
#include "RecordingDialogService.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::DialogKind;
using platform::DialogRecord;
using platform::FieldDef;
using platform::FieldType;
using platform::Variant;

// The prompt expected once a run gets past the amounts check, when this recording server's order
// check refuses order C1; the passing cases of the last test expect it as their only dialog.
constexpr const char* kOrderHandled = "订单C1已经被处理过，无法收款出票，请与管理员联系！";

// Each test gets a recording server, a dialog service that records every message, and an
// implementation object registered in the global TicketOfficeShowImpl pointer, plus the module
// under test, with both given the same context text.
class CartAccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global pointer is set before any context is applied, and TearDown clears it so no
        // later test reaches this fixture's destroyed member.
        TicketOfficeShowImpl = &impl_;
        const std::string context = testing::MakeContext("zhangw", "BO001", "1", "TC001");
        impl_.SetContext(context);
        // The batch code set here is what the settlement call must send as its third argument.
        impl_.SetBatchCode("B0001");
        module_.SetContext(context);
    }
    void TearDown() override { TicketOfficeShowImpl = nullptr; }

    // A cart of one order C1 of `due`.
    void OpenCart(double due) {
        // Builds a one-row order packet of three fields, with the order code, the seat count and
        // the amount due, and hands it to the module as the cart's only order.
        DataPacket order;
        order.fields = {FieldDef{"ORDERCODE", FieldType::String, 20, false, {}},
                        FieldDef{"SEATCOUNT", FieldType::Integer, 0, false, {}},
                        FieldDef{"RECEIVABLES", FieldType::Float, 0, false, {}}};
        platform::PacketRow row;
        // The values follow the field order: code "C1", two seats, then `due` as RECEIVABLES.
        row.values = {Variant(std::string("C1")), Variant(std::int64_t{2}), Variant(due)};
        order.rows.push_back(row);
        ASSERT_TRUE(module_.AddToOrderList(order, ""));
    }

    // Member order matters: server_ and dialogs_ are constructed before impl_ and module_ and
    // destroyed after them, and scopedDialogs_ must follow dialogs_ because it is initialised from
    // it.
    testing::ScopedRecordingServer server_;
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scopedDialogs_{dialogs_};
    TTicketOfficeShowImpl impl_;
    TCDTicketOfficeShow module_;
};

TEST_F(CartAccountTest, EveryCodeButOneShowsTheCartsTextAndLeavesTheCartInDoubt) {
    // Indexed by the answer code, 0 to 17; an empty entry means that code's error dialog carries
    // an empty text.
    const char* texts[] = {
        "SaleAccount Failed.",
        "",
        "SaleAccount QORReport Update error.",
        "SaleAccount QORClient Update error.",
        "SaleAccount QOROrder Update error.",
        "SaleAccount QORAccount Update Error.",
        "SaleAccount QORDiscount Update Error.",
        "SaleAccount QORGroupMaxSaleMoney Update Error.",
        "SaleAccount QORCreditCompony Update Error.",
        "SaleAccount QORCreditLog Update Error.",
        "SaleAccount MemberPay Failed.",
        "SaleAccount MemberPay Communicate Timeout.",
        "",
        "",
        "",
        "",
        "SaleAccount QORReportPayMode Update Error.",
        "",
    };
    OpenCart(300);
    // The bound 17 matches the eighteen entries of texts, so texts[code] never reads past the
    // array.
    for (int code = 0; code <= 17; ++code) {
        SCOPED_TRACE(code);
        // Records and calls are cleared each round, so only this code's dialogs and this code's
        // single settlement call are compared.
        dialogs_->Clear();
        server_->ClearCalls();
        server_->AnswerValue("BatchAccount", code);
        // The state is reset before each call, so the state checked afterwards can only have come
        // from this call.
        module_.BatchAccountState = TBatchAccountOption::OptNotBatchAccount;
        platform::TClientDataSet groupMoney("groupMoney");
        const bool accounted = module_.SaleAccount(groupMoney);

        const auto calls = server_->CallsOf("BatchAccount");
        ASSERT_EQ(calls.size(), 1u);
        // The second argument is name=value lines joined by CRLF, expected exactly as this fixture
        // leaves the module: no charge and an empty connection mode.
        EXPECT_EQ(calls[0].args[1], "IsNeedCharge=False\r\nConnectJexByDB=");
        EXPECT_EQ(calls[0].args[2], "B0001");
        // Code 1 is the only answer that counts as accounted: no dialog, and the state becomes
        // success.
        if (code == 1) {
            EXPECT_TRUE(accounted);
            // Streaming the last record's text names the unexpected dialog when the check fails.
            EXPECT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
            EXPECT_EQ(module_.BatchAccountState, TBatchAccountOption::OptBatchAccountSuccess);
            continue;
        }
        EXPECT_FALSE(accounted);
        // Every other code gives exactly two dialogs in this order: an error with the code's own
        // text, then the warning that the order is cancelled.
        EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Error, texts[code], "错误"},
                                                                  {DialogKind::Warning, "订单已被取消 ！", "警告"}}));
        EXPECT_EQ(module_.BatchAccountState, TBatchAccountOption::OptBatchAccountFail);
    }
}

TEST_F(CartAccountTest, ACallThatRaisesKeepsTheCartInDoubt) {
    OpenCart(300);
    // The server raises on this call instead of answering a code.
    server_->Fail("BatchAccount");
    platform::TClientDataSet groupMoney("groupMoney");
    EXPECT_ANY_THROW(module_.SaleAccount(groupMoney));
    // The exception leaves SaleAccount, yet the state read afterwards must already be fail.
    EXPECT_EQ(module_.BatchAccountState, TBatchAccountOption::OptBatchAccountFail);
}

// The run goes past the amounts check exactly when paid and due agree to the
// cent; past it, the order check of this recording server refuses the order.
TEST_F(CartAccountTest, PaidAndDueAgreeToTheCentOrNothingIsSent) {
    // Worked cases: 299.99 and 300.01 against 300 differ by one cent and are refused. 0.10 plus
    // 0.20 as doubles is not exactly 0.30, and 100.10 plus 199.90 need not be exactly 300, yet
    // both must pass. So paid and due are compared in whole cents.
    const struct {
        const char* name;
        double due;
        std::vector<double> lines;
        bool passes;
    } cases[] = {
        {"300.00 against 300.00", 300.00, {300.00}, true},
        {"299.99 against 300.00", 300.00, {299.99}, false},
        {"no line against 0", 0, {}, true},
        {"no line against 0.01", 0.01, {}, false},
        {"100.10 and 199.90 against 300", 300, {100.10, 199.90}, true},
        {"0.10 and 0.20 against 0.30", 0.30, {0.10, 0.20}, true},
        {"300.01 against 300", 300, {300.01}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing the order list drops the previous case's order, so each case's cart holds only
        // C1 with the case's due.
        module_.cdsOrderList.Close();
        OpenCart(c.due);
        module_.ClearPayModeMoney();
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            module_.AddPayModeMoney(i == 0 ? "X" : "G", "", "", c.lines[i]);
        dialogs_->Clear();
        server_->ClearCalls();
        // Runs the whole action. Whether it stops at the amounts check or at the server's order
        // check, no settlement call goes out.
        module_.actBatchAccountPrintExecute();
        const DialogRecord expected = c.passes ? DialogRecord{DialogKind::Prompt, kOrderHandled, "操作提示"}
                                               : DialogRecord{DialogKind::Prompt, "支付金额与购物车应收金额不符，请检查！",
                                                              "操作提示"};
        // Exactly one prompt in either outcome: the mismatch text when refused, the order-handled
        // text when the amounts agreed.
        EXPECT_EQ(dialogs_->Records(), std::vector<DialogRecord>{expected});
        EXPECT_TRUE(server_->CallsOf("BatchAccount").empty());
        // Whatever the outcome, the action's update check must report it enabled again.
        EXPECT_TRUE(module_.actBatchAccountPrintUpdate()) << "the button is offered again after the run";
    }
}

}  // namespace
}  // namespace qor
