// The pay modes offered, the pay lines and their checks, and the change label.

#include <gtest/gtest.h>

#include "OrderShowTestSupport.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::TClientDataSet;
using testing::Column;

// Each test gets one module made before any order exists. Due then fills its order and pay
// datasets directly instead of through the sale.
class PayModeMoneyTest : public testing::OrderShowTest {
protected:
    PayModeMoneyTest() : module_(MakeModule()) {}

    // An order of `due` with the cash pay row a policy leaves.
    void Due(double due) {
        // One order row owes `due`, and one cash pay row ("X") carries the same amount.
        TClientDataSet& order = module_->cdsOrder;
        order.Append();
        order.FieldByName("ORDERCODE").SetAsString("O000000001");
        order.FieldByName("RECEIVABLES").SetAsFloat(due);
        order.Post();
        TClientDataSet& pay = module_->cdsOrderAccount();
        pay.Append();
        pay.FieldByName("PAYMODECODE").SetAsString("X");
        pay.FieldByName("RELACCEPTABLES").SetAsFloat(due);
        pay.Post();
    }
    // Both Entered and Enter work on the pay dataset's current row. Enter edits that row in place
    // and appends nothing.
    double Entered() const { return module_->cdsOrderAccount().FieldByName("RELACCEPTABLES").AsFloat(); }
    void Enter(double amount) {
        TClientDataSet& pay = module_->cdsOrderAccount();
        pay.Edit();
        pay.FieldByName("RELACCEPTABLES").SetAsFloat(amount);
        pay.Post();
    }

    std::unique_ptr<TCDTicketOfficeOrderShow> module_;
};

// The filter hides the subsidy mode "8"; the other five come in display order, with cash first.
TEST_F(PayModeMoneyTest, TheBoxOffersTheBoxOfficesPayModesInDisplayOrderWithoutTheSubsidy) {
    TClientDataSet& modes = module_->cdsPayModeBrief;
    EXPECT_EQ(Column(modes, "PayModeCode"), (std::vector<std::string>{"X", "M", "G", "W", "Z"}));
    EXPECT_EQ(Column(modes, "CName").front(), "现金");
    ASSERT_TRUE(modes.Locate("PayModeCode", platform::Variant("M")));
    EXPECT_EQ(modes.FieldByName("IsPrintNote").AsString(), "Y");
    // The subsidy row is there, behind the filter.
    modes.SetFiltered(false);
    EXPECT_TRUE(modes.Locate("PayModeCode", platform::Variant("8")));
}

// Trace: 300 is due, so clicking cash proposes 300. Entering 100 and confirming leaves a change of
// 100 − 300 = −200. Clicking M then proposes the open 200. Two clicks have cleared the remark
// twice. G shows the credit company field and X hides it again.
TEST_F(PayModeMoneyTest, ChoosingAPayModeProposesTheOpenAmountAndClearsTheRemark) {
    Due(300);
    module_->PayModeClick("X");
    EXPECT_DOUBLE_EQ(Entered(), 300);
    Enter(100);
    module_->ConfirmPayModeMoney("X", "现金", "前台");
    EXPECT_EQ(module_->ChangeLabelText(), "-200");

    module_->PayModeClick("M");
    EXPECT_DOUBLE_EQ(Entered(), 200);
    EXPECT_EQ(controls_.remarkCleared, 2);
    EXPECT_FALSE(controls_.creditVisible);
    module_->PayModeClick("G");
    EXPECT_TRUE(controls_.creditVisible);
    module_->PayModeClick("X");
    EXPECT_FALSE(controls_.creditVisible);

    // Only the confirmed line carries the remark given at confirmation.
    EXPECT_EQ(Column(module_->cdsPayModeMoney, "Remark"), std::vector<std::string>{"前台"});
    EXPECT_TRUE(dialogs_->Empty());
}

// A second cash line is refused even at zero, and a new mode is refused at zero or below. Each
// refusal leaves the single 100 cash line and its total untouched.
TEST_F(PayModeMoneyTest, ALineIsRefusedWithItsWarningAndTheLinesStayAsTheyWere) {
    Due(300);
    ASSERT_TRUE(module_->AddPayModeMoney("X", "现金", "", 100));
    struct Case {
        const char* what;
        const char* code;
        const char* name;
        double amount;
        std::string message;
    };
    const Case cases[] = {
        {"a second cash line", "X", "现金", 50, "现金 支付重复，若要修改该支付金额请先删除！"},
        {"a duplicate of nothing is still a duplicate", "X", "现金", 0, "现金 支付重复，若要修改该支付金额请先删除！"},
        {"nothing", "M", "会员卡", 0, "请输入正确金额！"},
        {"less than nothing", "M", "会员卡", -5, "请输入正确金额！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing first lets each case expect exactly its own single warning.
        dialogs_->Clear();
        EXPECT_FALSE(module_->AddPayModeMoney(c.code, c.name, "", c.amount));
        EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Warning, c.message, "警告"}}));
        EXPECT_EQ(Column(module_->cdsPayModeMoney, "PayModeCode"), std::vector<std::string>{"X"});
        EXPECT_EQ(module_->TotalPayText(), "100");
    }

    // The subsidy is not taken from the box, whatever the amount.
    dialogs_->Clear();
    // Confirming code "8" is refused with its own warning even for 50, while AddPayModeMoney
    // accepts the same line.
    Enter(50);
    module_->ConfirmPayModeMoney("8", "政府补贴", "");
    EXPECT_EQ(dialogs_->Records(),
              (std::vector<DialogRecord>{{DialogKind::Warning, "请点击\"政府补贴\"按钮！", "警告"}}));
    EXPECT_EQ(module_->cdsPayModeMoney.RecordCount(), 1);
    // ... though its own button may add the line.
    EXPECT_TRUE(module_->AddPayModeMoney("8", "政府补贴", "", 50));
}

// Trace: with 300 due, 250 in cash leaves M proposing 300 − 250 = 50. Entering 100 for M makes a
// total of 350 and change of 50. Deleting M gives 250 − 300 = −50. Deleting cash empties the grid,
// so the change reads 0 and deletion is disabled.
TEST_F(PayModeMoneyTest, LinesAddUpUnderTheGridAndTheChangeFollowsThem) {
    Due(300);
    EXPECT_EQ(module_->TotalPayText(), "");
    EXPECT_EQ(module_->ChangeLabelText(), "0");
    EXPECT_FALSE(module_->actDelPayModeMoneyUpdate());

    Enter(250);
    module_->ConfirmPayModeMoney("X", "现金", "");
    EXPECT_TRUE(module_->actDelPayModeMoneyUpdate());
    module_->PayModeClick("M");
    EXPECT_DOUBLE_EQ(Entered(), 50);
    Enter(100);
    module_->ConfirmPayModeMoney("M", "会员卡", "");
    EXPECT_EQ(module_->TotalPayText(), "350");
    EXPECT_EQ(module_->ChangeLabelText(), "50");

    module_->cdsPayModeMoney.Locate("PayModeCode", platform::Variant("M"));
    module_->DelPayModeMoney();
    EXPECT_EQ(Column(module_->cdsPayModeMoney, "PayModeCode"), std::vector<std::string>{"X"});
    EXPECT_EQ(module_->ChangeLabelText(), "-50");
    module_->DelPayModeMoney();
    EXPECT_FALSE(module_->actDelPayModeMoneyUpdate());
    EXPECT_EQ(module_->ChangeLabelText(), "0");
    module_->DelPayModeMoney();  // nothing left to delete
    EXPECT_TRUE(module_->cdsPayModeMoney.IsEmpty());
}

// The total text is parsed as a number, with empty or unreadable text taken as 0, so "abc" against
// 300 gives −300. The result is shown to the cent without trailing zeros, e.g. 264.5 − 300 gives
// "-35.5".
TEST(ChangeTextTest, TheChangeIsTheTotalLessTheAmountDueToTheCent) {
    struct Case {
        const char* total;
        double due;
        const char* change;
    };
    const Case cases[] = {
        {"", 300, "0"},           {"320", 300, "20"},       {"264.5", 300, "-35.5"},
        {"300", 300, "0"},        {"100.1", 100, "0.1"},    {"99.99", 100, "-0.01"},
        {"abc", 300, "-300"},     {"", 0, "0"},
    };
    // Each case's inputs are streamed into the failure message.
    for (const Case& c : cases) EXPECT_EQ(ChangeText(c.total, c.due), c.change) << c.total << " against " << c.due;
}

}  // namespace
}  // namespace qor
