// Member search, the member's policies and the three member checks of the
// collect-and-print chain.

#include <gtest/gtest.h>

#include "MemberTestSupport.h"
#include "SPOrderHandler.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::TClientDataSet;
using testing::CardDialogScript;
using testing::FillMemberList;
using testing::MemberControls;
using testing::ScriptedCardDialog;
using testing::StoredValueRow;

// The card dialog returns this value as the entered password. With StoredValueRow members it is
// accepted, and any other value is refused.
constexpr const char* kPassword = "e14fcd72fc01736928c70c08a0328de5";  // "123456"

// A module on a plain order row, with the member controls and a scripted card dialog.
class MemberCheckTest : public testing::OrderShowTest {
protected:
    // Each factory call builds a new ScriptedCardDialog over the shared `card_`, which counts the
    // dialogs made and still alive. The single order row has 2 seats, 300 receivable and pay mode
    // "X".
    MemberCheckTest() : module_(MakeModule()) {
        module_->SetControls(&controls_);
        module_->SetCardSwipeDialogFactory([this] { return std::make_unique<ScriptedCardDialog>(card_); });
        TClientDataSet& order = module_->cdsOrder;
        order.Append();
        order.FieldByName("ORDERCODE").SetAsString("O000000001");
        order.FieldByName("SEATCOUNT").SetAsInteger(2);
        order.FieldByName("RECEIVABLES").SetAsFloat(300);
        order.FieldByName("PayModeCode").SetAsString("X");
        order.Post();
    }
    // Clears the pay lines, then adds one line of 100 for each code, in order.
    void PayLines(const std::vector<std::string>& codes) {
        TClientDataSet& lines = module_->cdsPayModeMoney;
        lines.EmptyDataSet();
        for (const std::string& code : codes) {
            lines.Append();
            lines.FieldByName("PayModeCode").SetAsString(code);
            lines.FieldByName("PayMoney").SetAsFloat(100);
            lines.Post();
        }
    }
    // "收款出票" and the count-down were handed back exactly once.
    bool ReEnabled() const {
        // Both logs must hold exactly one `true`. A second hand-back, or none, fails the check,
        // which is why tests clear them between calls.
        return controls_.accountPrintLog == std::vector<bool>{true} && controls_.countDownLog == std::vector<bool>{true};
    }

    // The members are destroyed in reverse order of declaration, so `module_` goes first, while
    // the controls and script it points at still exist.
    MemberControls controls_;
    CardDialogScript card_;
    std::unique_ptr<TCDTicketOfficeOrderShow> module_;
};

// --- step 4: the member card alone -------------------------------------------------

TEST_F(MemberCheckTest, AMemberCardLineMustStandAloneAndThenMarksTheOrder) {
    // `orderPayMode` is the order's pay mode expected after the check.
    struct Case {
        std::vector<std::string> lines;
        bool passes;
        const char* orderPayMode;
    };
    // "M" alone passes and marks the order "M". "M" next to any other line is refused and leaves
    // "X". Lines without "M", and no lines at all, pass and leave "X".
    const Case cases[] = {
        {{"M"}, true, "M"}, {{"M", "X"}, false, "X"}, {{"X", "M", "G"}, false, "X"},
        {{"X", "G"}, true, "X"}, {{"X"}, true, "X"}, {{}, true, "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lines));
        dialogs_->Clear();
        TClientDataSet& order = module_->cdsOrder;
        // The order is reset to "X" before each case, because a passing "M" case changes it.
        order.Edit();
        order.FieldByName("PayModeCode").SetAsString("X");
        order.Post();
        PayLines(c.lines);
        EXPECT_EQ(module_->CheckMemberPayByBatch(), c.passes);
        EXPECT_EQ(order.FieldByName("PayModeCode").AsString(), c.orderPayMode);
        if (c.passes) {
            EXPECT_TRUE(dialogs_->Empty());
        } else {
            // The prompt reads: if paying by member card, several pay modes cannot be chosen.
            EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Prompt,
                                                                       "若使用会员卡支付，不能选择多支付方式！",
                                                                       "操作提示"}}));
        }
    }
}

// --- step 5: the stored-value card ---------------------------------------------------

TEST_F(MemberCheckTest, AMemberWithoutOneCardIsAskedForThePasswordOnlyAndPassesWithEnoughBalance) {
    // Pay mode "M" in the controls is what makes the stored-value check apply here.
    controls_.payModeCode = "M";
    // A balance of 300 against 300 receivable passes, so a balance equal to the amount due is
    // enough.
    FillMemberList(*module_, {StoredValueRow("1001", "80000001", false, 300)});  // balance equal to the amount due
    card_.passwordMD5 = kPassword;

    EXPECT_TRUE(module_->CheckFeesMember());
    // For a member without a one-card, the dialog asks only for the password. The card-number
    // widgets are hidden, the password row is moved up, and the dialog is shown once.
    EXPECT_EQ(card_.log, (std::vector<std::string>{"caption 请输入密码", "label1 hidden", "label2 top 26",
                                                   "cardno hidden", "edit1 top 23", "read hidden", "shown"}));
    // A count of 0 alive means every dialog made was destroyed before the check returned.
    EXPECT_EQ(card_.alive, 0);
    EXPECT_TRUE(module_->IsNeedCharge());
    EXPECT_EQ(module_->MemberCardNo(), "80000001");
    EXPECT_EQ(module_->MemberPassword(), kPassword);
    EXPECT_EQ(module_->MemberGroup(), "TC001");
    EXPECT_TRUE(module_->CardIsFeesMember());
    EXPECT_FALSE(module_->IsOneCard());
    EXPECT_EQ(module_->CardPoints(), "1200");
    EXPECT_EQ(module_->CardConsumePoints(), "1.5");
    EXPECT_EQ(module_->CardConsumeMoney(), "100");
    EXPECT_TRUE(dialogs_->Empty());
    // On success, the print button and the count-down are not handed back.
    EXPECT_TRUE(controls_.accountPrintLog.empty());
}

TEST_F(MemberCheckTest, AOneCardMemberSwipesTheCardAndAWrongCardOrPasswordIsRefused) {
    controls_.payModeCode = "M";
    // The number read earlier belongs to another card, so the dialog asks for a swipe.
    controls_.readCardNo = "99999999";  // read before, but another card
    FillMemberList(*module_, {StoredValueRow("1001", "80000001", true, 1000)});

    card_.cardNo = "80000002";
    card_.passwordMD5 = kPassword;
    EXPECT_FALSE(module_->CheckFeesMember());
    // The card-number field is cleared before showing, and cleared again after the wrong swipe;
    // the stored read number is reset as well.
    EXPECT_EQ(card_.log, (std::vector<std::string>{"caption 请刷卡", "cardno ''", "shown", "cardno ''"}));
    EXPECT_EQ(controls_.readCardNo, "");
    EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Error, "卡号不正确", "错误"}}));
    EXPECT_TRUE(ReEnabled());
    EXPECT_FALSE(module_->IsNeedCharge());
    EXPECT_EQ(card_.alive, 0);

    // The logs are cleared because ReEnabled demands exactly one entry per refusal.
    dialogs_->Clear();
    controls_.accountPrintLog.clear();
    controls_.countDownLog.clear();
    card_.cardNo = "80000001";
    // The right card with a different password value is refused with "password incorrect".
    card_.passwordMD5 = "00000000000000000000000000000000";
    EXPECT_FALSE(module_->CheckFeesMember());
    EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Error, "密码不正确", "错误"}}));
    EXPECT_TRUE(ReEnabled());

    dialogs_->Clear();
    card_.passwordMD5 = kPassword;
    EXPECT_TRUE(module_->CheckFeesMember());
    EXPECT_TRUE(module_->IsNeedCharge());
    EXPECT_TRUE(dialogs_->Empty());
    // One dialog is made per call, giving 3 across the three checks.
    EXPECT_EQ(card_.made, 3);
    EXPECT_EQ(card_.alive, 0);
}

TEST_F(MemberCheckTest, AOneCardMemberWhoseCardWasReadIsAskedForThePasswordBesideTheNumber) {
    controls_.payModeCode = "M";
    controls_.readCardNo = "80000001";
    FillMemberList(*module_, {StoredValueRow("1001", "80000001", true, 1000)});
    // An empty swipe keeps the number put in the field beforehand, so the read card stands.
    card_.cardNo = "";  // no swipe in the dialog: the number read before counts
    card_.passwordMD5 = kPassword;
    EXPECT_TRUE(module_->CheckFeesMember());
    // With the card already read, the dialog is widened to 265, its read button is hidden, and the
    // number is filled in.
    EXPECT_EQ(card_.log, (std::vector<std::string>{"caption 请输入密码", "width 265", "read hidden",
                                                   "cardno '80000001'", "shown"}));
    EXPECT_EQ(controls_.readCardNo, "80000001");
}

TEST_F(MemberCheckTest, ACancelledDialogRefusesSilentlyAndHandsTheButtonBack) {
    controls_.payModeCode = "M";
    FillMemberList(*module_, {StoredValueRow("1001", "80000001", false, 1000)});
    // A cancelled dialog shows nothing, but still hands the button and the count-down back.
    card_.result = kCardDialogCancel;
    card_.passwordMD5 = kPassword;
    EXPECT_FALSE(module_->CheckFeesMember());
    EXPECT_TRUE(dialogs_->Empty());
    EXPECT_TRUE(ReEnabled());
    EXPECT_FALSE(module_->IsNeedCharge());
    EXPECT_EQ(card_.alive, 0);
}

TEST_F(MemberCheckTest, TooLittleBalanceIsRefusedAndLeavesTheButtonToTheChain) {
    controls_.payModeCode = "M";
    // A balance of 299.99 is below the 300 due, so the check is refused with the prompt "balance
    // insufficient, please top up".
    FillMemberList(*module_, {StoredValueRow("1001", "80000001", false, 299.99)});
    card_.passwordMD5 = kPassword;
    EXPECT_FALSE(module_->CheckFeesMember());
    EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Prompt,
                                                               "会员卡中余额不足本次扣款，会员请充值。", "操作提示"}}));
    // Unlike the other refusals, this one hands nothing back; the test's name leaves that to the
    // chain.
    EXPECT_TRUE(controls_.accountPrintLog.empty());
    EXPECT_TRUE(controls_.countDownLog.empty());
    EXPECT_FALSE(module_->IsNeedCharge());
}

TEST_F(MemberCheckTest, PayModeMNeedsAStoredValueMember) {
    controls_.payModeCode = "M";
    TMemberInfoNodeData notStored = StoredValueRow("1003", "80000003", false, 1000);
    notStored.IsFeesMember = false;
    TMemberInfoNodeData noId = StoredValueRow("", "80000009", false, 1000);
    // The three lists are: no member, a member who is not stored-value, and a member with an empty
    // id. Each gets the same warning.
    const std::vector<std::vector<TMemberInfoNodeData>> lists = {{}, {notStored}, {noId}};
    for (const auto& list : lists) {
        dialogs_->Clear();
        controls_.accountPrintLog.clear();
        controls_.countDownLog.clear();
        FillMemberList(*module_, list);
        EXPECT_FALSE(module_->CheckFeesMember());
        EXPECT_EQ(dialogs_->Records(),
                  (std::vector<DialogRecord>{
                      {DialogKind::Warning, "不是有效的储值会员，请选择其它的支付方式！", "警告"}}));
        EXPECT_TRUE(ReEnabled());
    }
    // No card dialog is made, because every case is refused before the dialog step.
    EXPECT_EQ(card_.made, 0);
}

TEST_F(MemberCheckTest, UnderTheLoyaltyConnectionAStoredValueMemberIsChargedWhateverThePayMode) {
    module_->SetConnectJexByDB("H");
    controls_.payModeCode = "X";
    FillMemberList(*module_, {StoredValueRow("1001", "80000001", false, 10)});
    // Under "H", a balance of 10 against 300 due still passes, and no card dialog is made.
    EXPECT_TRUE(module_->CheckFeesMember());
    EXPECT_TRUE(module_->IsNeedCharge());
    EXPECT_EQ(module_->MemberCardNo(), "80000001");
    EXPECT_TRUE(module_->CardIsFeesMember());
    EXPECT_EQ(card_.made, 0);

    // Pay mode "X" under another connection: nothing charged.
    module_->SetConnectJexByDB("Y");
    EXPECT_TRUE(module_->CheckFeesMember());
    EXPECT_FALSE(module_->IsNeedCharge());
}

TEST_F(MemberCheckTest, AnEmptyPasswordBoxPassesOnlyForAMemberWithoutPayPassword) {
    module_->SetConnectJexByDB("H");
    controls_.payModeCode = "M";
    // The dialog returns an empty password value.
    card_.passwordMD5 = "";  // the password box left empty
    TMemberInfoNodeData row = StoredValueRow("1001", "80000001", false, 1000);
    FillMemberList(*module_, {row});
    EXPECT_FALSE(module_->CheckFeesMember());
    // A member whose row carries a pay password is refused when the box is empty.
    EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Error, "密码不正确", "错误"}}));

    dialogs_->Clear();
    row.PayPassword = "";
    FillMemberList(*module_, {row});
    // Once the row's pay password is empty, the empty entry passes.
    EXPECT_TRUE(module_->CheckFeesMember());
    EXPECT_TRUE(dialogs_->Empty());
}

TEST_F(MemberCheckTest, StepsThreeAndFiveNeedAPolicyShown) {
    // An empty sale-class text means no policy is shown. Both checks then prompt "no suitable sale
    // policy".
    controls_.saleClassText = "";
    module_->SetIsNeedCharge(true);
    EXPECT_FALSE(module_->CheckMemberMaxNUM());
    EXPECT_FALSE(module_->CheckFeesMember());
    // The refused fee check also resets the charge flag that was set to true beforehand.
    EXPECT_FALSE(module_->IsNeedCharge());
    const DialogRecord noPolicy{DialogKind::Prompt, "没有合适的销售政策！", "操作提示"};
    EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{noPolicy, noPolicy}));
    EXPECT_TRUE(controls_.accountPrintLog.empty());
}

TEST_F(MemberCheckTest, WithoutAMemberSearchTheLimitPassesAndAMemberSaleNeedsASelectedRow) {
    // With no member sale the limit check passes. A member sale with no member row selected is
    // refused without any prompt.
    EXPECT_TRUE(module_->CheckMemberMaxNUM());
    module_->SetMemberSaleTicket(true);
    EXPECT_FALSE(module_->CheckMemberMaxNUM());
    EXPECT_TRUE(dialogs_->Empty());
}

// --- the search and its action ----------------------------------------------------

TEST_F(MemberCheckTest, TheSearchActionNeedsThePrivilegeOfTheMainForm) {
    // Without a privileges object, and with one whose privileges are not yet loaded, the action
    // stays disabled.
    EXPECT_FALSE(module_->actSearchMemberUpdate());
    platform::TSPOrderHandler privileges;
    module_->SetSalePrivileges(&privileges);
    EXPECT_FALSE(module_->actSearchMemberUpdate());
    privileges.InitialGetPrivileges(context_, "2");
    EXPECT_TRUE(module_->actSearchMemberUpdate());  // zhangw may choose members
}

TEST_F(MemberCheckTest, TheIdentityCriterionWantsATypeBeforeAnySearch) {
    // The recording agent replaces the member service for this test, so its `calls` list shows
    // whether a search went out.
    testing::ScopedRecordingAgent agent;
    controls_.searchText = " 110101198001010011 ";
    controls_.searchIndex = "IdentTypeID";
    module_->actSearchMemberExecute();
    // The prompt asks for an ID type, and no service call is made.
    EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Prompt, "请选择证件类型！", "操作提示"}}));
    EXPECT_TRUE(agent.record.calls.empty());
    EXPECT_FALSE(module_->MemberSaleTicket());
    // The search control is disabled while the action runs and enabled again afterwards, even
    // though the action was refused.
    EXPECT_EQ(controls_.searchEnabledLog, (std::vector<bool>{false, true}));
}

class MemberSearchTest : public testing::OrderShowTest {
protected:
    MemberSearchTest() {
        // Two stored-value members are returned, and the second is made a type "2" silver-card
        // member, so a class-2 policy can be chosen.
        agent_.record.members = {testing::StoredValueMember("1001", "80000001", "孙丽"),
                                 testing::StoredValueMember("1002", "80000002", "王芳")};
        agent_.record.members[1].memberType = "2";
        agent_.record.members[1].memberTypeName = "银卡会员";
        Open("P0000001", "H1");
    }
    // The dialog's first steps on its order, under the application-server connection.
    void Prepare(TCDTicketOfficeOrderShow& m) {
        m.SetControls(&controls_);
        // Under "Y", the service call is recorded as "GetUserInfo Y".
        m.SetConnectJexByDB("Y");
        m.OrderGather();
        m.GetSalePolicy();
    }
    testing::ScopedRecordingAgent agent_;
    MemberControls controls_;
};

TEST_F(MemberSearchTest, ASearchFillsTheMemberListAndMakesAMemberSaleWhichAnEmptySearchUndoes) {
    EXPECT_TRUE(WithOrder(FreeSeats("A", 1), [&](TCDTicketOfficeOrderShow& m) {
        Prepare(m);
        controls_.searchText = "  13800000001 ";
        controls_.searchIndex = "Mobile";
        m.actSearchMemberExecute();
        EXPECT_EQ(agent_.record.calls, std::vector<std::string>{"GetUserInfo Y"});
        EXPECT_EQ(m.VST_MemberInfo.RootNodeCount(), 2);
        // The first member returned becomes the current one.
        EXPECT_EQ(m.MemberID(), 1001);
        EXPECT_TRUE(m.MemberSaleTicket());
        EXPECT_TRUE(controls_.payModeEnabled);
        EXPECT_TRUE(controls_.validMemberVisible);
        EXPECT_EQ(controls_.searchEnabledLog, (std::vector<bool>{false, true}));
        // The stored search condition holds the number with its surrounding spaces trimmed.
        EXPECT_EQ(dm_.cdsSearchMemCondition.FieldByName("Mobile").AsString(), "13800000001");

        // Picking the silver member offers the member policy of that class.
        m.VST_MemberInfo.SetFocusedNode(m.VST_MemberInfo.RootNode(1));
        m.SetMemberID(1002);
        m.SetMemberClassID("2");
        m.SetMemberSaleClass("1002", "2", false);
        // The text reads "valid silver-card member!".
        EXPECT_EQ(controls_.validMemberText, "有效的银卡会员!");
        EXPECT_GE(controls_.memberListFocused, 1);

        // An empty result clears the member sale and the member text.
        agent_.record.members.clear();
        m.SearchMember("13900000000", "Mobile");
        EXPECT_EQ(m.VST_MemberInfo.RootNodeCount(), 0);
        EXPECT_FALSE(m.MemberSaleTicket());
        EXPECT_EQ(controls_.validMemberText, "");
    }));
}

// --- step 3: the member limit -------------------------------------------------------

TEST_F(MemberSearchTest, TheMemberLimitCountsFromTwoUpwardsAndItsMessageMayOfferLessThanNothing) {
    EXPECT_TRUE(WithOrder(FreeSeats("A", 1), [&](TCDTicketOfficeOrderShow& m) {
        Prepare(m);
        m.SearchMember("13800000002", "Mobile");
        m.VST_MemberInfo.SetFocusedNode(m.VST_MemberInfo.RootNode(1));
        m.SetMemberID(1002);
        m.SetMemberClassID("2");
        m.SetMemberSaleClass("1002", "2", false);
        ASSERT_TRUE(m.SaleClassApply("SC08"));
        ASSERT_EQ(m.SaleClassCode(), "SC08");

        struct Case {
            int limit, bought, seats;
            const char* message;  // nullptr: passes
        };
        // Limits 1 and 0 always pass, and 0 inserts no limit row. With limit 2, bought 1 and 2
        // seats, 3 exceeds 2, leaving 1. With 1 seat the total is 2, which passes. With limit 3
        // and 5 bought, 6 exceeds 3, and 3−5 = −2 is shown as it is. With limit 4, 0 bought and 4
        // seats, the total is 4, which passes.
        const Case cases[] = {
            {1, 5, 3, nullptr},
            {0, 5, 3, nullptr},
            {2, 1, 2, "该政策会员限购2张，已购买（或预订）1张，还可购买1张！"},
            {2, 1, 1, nullptr},
            {3, 5, 1, "该政策会员限购3张，已购买（或预订）5张，还可购买-2张！"},
            {4, 0, 4, nullptr},
        };
        int orderNo = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.limit) + "/" + std::to_string(c.bought) + "/" + std::to_string(c.seats));
            dialogs_->Clear();
            // Each case starts with no limit row for class 2, and adds one only for a positive
            // limit.
            ExecSQL("DELETE FROM qor_product_member_limit WHERE member_class_id = '2'");
            if (c.limit > 0)
                ExecSQL("INSERT INTO qor_product_member_limit (nodecode, productcode, saleclasscode, member_class_id, "
                        "MAX_NUM) VALUES ('01', 'P0000001', 'SC08', '2', ?)",
                        {platform::Variant(c.limit)});
            // Earlier purchases are one order per case, coded T1, T2 and so on, for member 1002,
            // class 2 and SC08, with SEATCOUNT set to the number bought.
            ExecSQL("DELETE FROM QOR_ORDER_SHOW WHERE ORDERCODE LIKE 'T%'");
            if (c.bought > 0)
                ExecSQL("INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS, "
                        "SEATCOUNT, CREATEGROUP, MEMBERID, MEMBERCLASSID, SALECLASSCODE) VALUES ('01', ?, "
                        "'P0000001', 'H1', 'A', ?, 'BO001', 1002, '2', 'SC08')",
                        {platform::Variant("T" + std::to_string(++orderNo)), platform::Variant(c.bought)});
            // The current order's seat count is the number of tickets about to be bought.
            m.cdsOrder.Edit();
            m.cdsOrder.FieldByName("SEATCOUNT").SetAsInteger(c.seats);
            m.cdsOrder.Post();
            EXPECT_EQ(m.CheckMemberMaxNUM(), c.message == nullptr);
            if (c.message)
                EXPECT_EQ(dialogs_->Records(),
                          (std::vector<DialogRecord>{{DialogKind::Prompt, c.message, "操作提示"}}));
            else
                EXPECT_TRUE(dialogs_->Empty());
        }
    }));
}

}  // namespace
}  // namespace qor
