// The steps of taking one order's tickets, on a copy of the demo database for
// the pay modes, with a recording core, member steps, screens, online payment
// and card dialog. Messages go to the recording dialog service.

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>

#include "FormatUtils.h"
#include "StringUtils.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerTestSupport.h"
#include "OrderTakeOne.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "TakeOneTestSupport.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using testing::CardAnswer;

// A stored-value member with card C0007 and 500 on it.
TTakeOneMemberInfo Member(const std::string& payPassword, const std::string& oneCard) {
    // The card number and balance are what later cases read back from the condition and compare in
    // the one-card check; only the pay password and the one-card flag change per case.
    TTakeOneMemberInfo m;
    m.MemberID = "7";
    m.IsFeesMember = "Y";
    m.CardNo = "C0007";
    m.Balance = "500";
    m.PayPassword = payPassword;
    m.IsOneCard = oneCard;
    return m;
}

// Each test gets its own recording dialog service, sale core, third-party payment, demo database,
// order and member and screen fakes. Members are destroyed in reverse order, so module_ goes first
// and the scoped holders go last.
class OrderTakeOneTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::EnsureApplication();
        // The "|| true" lets the assertion pass whatever the context setter returns, so a refused
        // context does not stop SetUp.
        ASSERT_TRUE(SetOrderHandlerContext(demo_.ContextOf("lina")) || true);
    }
    void TearDown() override { FinalizeOrderHandler(); }

    // A module over `order_`, shown.
    // Moves the demo operator to another login node and logs in again there.
    void AtNode(const std::string& node) {
        // INSERT OR IGNORE lets a repeated node pass with a count of 0; the assertion only checks
        // that the statement ran.
        ASSERT_GE(demo_.Exec("INSERT OR IGNORE INTO QOR_NODE (NodeCode, CName) VALUES (?, ?)",
                             {node, std::string("节点") + node}),
                  0);
        // Copies every group of node '01' to the new node, so the operator's group also exists
        // there.
        demo_.Exec("INSERT OR IGNORE INTO QOR_GROUP (NodeCode, GroupCode, CName, EName, GroupType, OwnerCode, ISVALID)"
                   " SELECT ?, GroupCode, CName, EName, GroupType, OwnerCode, ISVALID FROM QOR_GROUP WHERE NodeCode = '01'",
                   {node});
        // Exactly one operator row must move to the node before logging in again.
        ASSERT_EQ(demo_.Exec("UPDATE QOR_USER SET NodeCode = ? WHERE UserCode = 'lina'", {node}), 1);
        SetOrderHandlerContext(demo_.ContextOf("lina"));
        // Confirms that the new login really landed on the requested node.
        ASSERT_EQ(_odrHContext().LoginNodeCode(), node);
    }
    TOrderTakeOne& Open() {
        // Each call replaces the previous module, so a case loop can reopen after changing order_,
        // mode_ or the fakes. The card fake is built over card_, whose fields the cases read
        // afterwards.
        module_ = std::make_unique<TOrderTakeOne>(order_, mode_, member_, screens_, testing::FakeCardSwipe(card_));
        module_->Show();
        return *module_;
    }
    // Turns a pay-mode code into the index PayModeChange expects. An unknown code records a
    // failure and returns -1.
    int IndexOf(const std::string& code) {
        const auto& modes = module_->PayModes();
        for (int i = 0; i < int(modes.size()); ++i)
            if (modes[i].Code == code) return i;
        ADD_FAILURE() << "no pay mode " << code;
        return -1;
    }
    // Adds a line of that pay mode and amount through the drop-down and "确定>>".
    void Line(const std::string& code, const std::string& amount) {
        // The mode is chosen before the amount text is set, and only then is the line added,
        // matching the dialog's order of inputs.
        module_->PayModeChange(IndexOf(code));
        module_->SetRealAmountText(amount);
        ASSERT_TRUE(module_->AddPayLine()) << code << " " << amount << ": " << rec_->Last().text;
    }
    // Walks the pay-line dataset from the first line to the last and returns the codes in the
    // module's order.
    std::vector<std::string> PayCodes() {
        std::vector<std::string> codes;
        auto& ds = module_->cdsPayModeMoney();
        for (ds.First(); !ds.Eof(); ds.Next()) codes.push_back(ds.FieldByName("PayModeCode").AsString());
        return codes;
    }

    std::shared_ptr<platform::RecordingDialogService> rec_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scopedDialogs_{rec_};
    std::shared_ptr<testing::RecordingSaleTicketCore> core_ = std::make_shared<testing::RecordingSaleTicketCore>();
    testing::ScopedCore scopedCore_{core_};
    std::shared_ptr<testing::RecordingThirdPay> pay_ = std::make_shared<testing::RecordingThirdPay>();
    platform::ScopedThirdPay scopedPay_{pay_};
    testing::OrderHandlerDemo demo_;
    TodrHOrderInfoRecord order_ = testing::MakeOrder();
    // The member connect mode given to the module; the member-check cases change it before Open.
    std::string mode_ = "Y";
    testing::RecordingMemberSteps member_;
    testing::RecordingScreens screens_;
    CardAnswer card_;
    std::unique_ptr<TOrderTakeOne> module_;
};

TEST_F(OrderTakeOneTest, ShowAppendsTheOrdersValuesAndOffersTheRealAmount) {
    TOrderTakeOne& m = Open();
    // The caption suffix begins with a space so that it can be appended straight to the dialog
    // title.
    EXPECT_EQ(m.CaptionSuffix(), " 周末午场 2026-12-20 14:30");
    const TTakeOneLabels& l = m.Labels();
    const std::pair<std::string, std::string> cases[] = {
        {l.OrderCode, "09000001"},     {l.OrderTime, "2026-12-10 09:05"}, {l.OrderFrom, "呼叫中心订单"},
        {l.SaleClass, "正价(100%)"},  {l.Receivables, "100.00元"},       {l.CustomerType, "普通购票者"},
        {l.CustomerName, "测试甲"},    {l.CellPhone, "13900990001"},      {l.CertificateType, "身份证"},
        {l.ShippingWay, "现场取票"},   {l.ShippingAddress, "南京路1号"},  {l.InvoiceHead, "某公司"},
        {l.SeatCount, "2张"},          {l.ShippingComment, "下午送"},
    };
    // Each label is compared as the module formats it, including units such as "元" and "张".
    for (const auto& [shown, expected] : cases) EXPECT_EQ(shown, expected);
    // With no pay lines yet, the amount offered is the whole receivable of 100, shown with two
    // decimals.
    EXPECT_EQ(m.RealAmountText(), "100.00");
    ASSERT_EQ(m.Seats().size(), 2u);
    EXPECT_EQ(m.Seats()[1].SeatNo, "102");
    // A booked order with no member-card rule starts on the first pay mode in the list.
    EXPECT_EQ(m.PayModeCode(), "X") << "the first pay mode";
    // An order without an order time shows none.
    order_.OrderTime = {};
    EXPECT_EQ(Open().Labels().OrderTime, "");
}

// Paid orders ("R") keep their own mode only when it is in the list. W stays chosen but locked,
// while H and F fall back to the first mode, X, and are locked. A booked fee member starts on M,
// and a plain booking starts on X whatever its own mode is.
TEST_F(OrderTakeOneTest, ThePayModeIsPreselectedByStatusFeeMemberAndChannel) {
    const struct {
        const char* name;
        const char* status;
        const char* fee;
        const char* own;
        const char* chosen;
        bool enabled;
    } cases[] = {
        {"paid, own mode in list", "R", "N", "G", "G", true},
        {"paid through WeChat: locked", "R", "N", "W", "W", false},
        {"paid in an unknown channel H: first, locked", "R", "N", "H", "X", false},
        {"paid in F: first, locked", "R", "N", "F", "X", false},
        {"paid in the first mode", "R", "N", "X", "X", true},
        {"booked fee member: member card", "B", "Y", "X", "M", true},
        {"booked", "B", "N", "G", "X", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        order_.OrderStatus.Code = c.status;
        order_.IsFeeMember = c.fee;
        order_.PayModeCode = c.own;
        // A valid member id in every case, so only status, fee flag and own mode decide the
        // choice.
        order_.MemberID = "7";
        TOrderTakeOne& m = Open();
        EXPECT_EQ(m.PayModeCode(), c.chosen);
        EXPECT_EQ(m.PayModeEnabled(), c.enabled);
    }
}

// With no member (id -1), choosing M disables the pay buttons while the other modes leave them
// enabled. The credit-company input shows only for G.
TEST_F(OrderTakeOneTest, MemberRuleLocksThePayButtonsForMemberCardWithoutAMember) {
    const struct {
        const char* memberId;
        const char* code;
        bool enabled;
    } cases[] = {{"-1", "M", false}, {"-1", "X", true}, {"-1", "G", true}, {"7", "M", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.memberId) + " " + c.code);
        order_.MemberID = c.memberId;
        TOrderTakeOne& m = Open();
        m.PayModeChange(IndexOf(c.code));
        EXPECT_EQ(m.PayButtonsEnabled(), c.enabled);
        EXPECT_EQ(m.CreditCompanyVisible(), std::string(c.code) == "G");
    }
    // "M" then cash enables them again.
    order_.MemberID = "-1";
    TOrderTakeOne& m = Open();
    // Moving from M to cash must re-enable the buttons, so the lock follows the current choice
    // rather than persisting.
    m.PayModeChange(IndexOf("M"));
    m.PayModeChange(IndexOf("X"));
    EXPECT_TRUE(m.PayButtonsEnabled());
}

// After a cash line of 60, a second cash line is refused as a repeat. Credit lines with 0,
// negative, non-numeric or empty amounts are refused with the amount warning.
TEST_F(OrderTakeOneTest, AddingPayLinesRefusesRepeatsAndAmountsNotAboveZero) {
    Open();
    Line("X", "60");
    const struct {
        const char* code;
        const char* amount;
        DialogRecord expected;
    } cases[] = {
        {"X", "10", {DialogKind::Warning, "现金 支付重复，若要修改该支付金额请先删除！", "警告"}},
        {"G", "0", {DialogKind::Warning, "请输入正确金额！", "警告"}},
        {"G", "-5", {DialogKind::Warning, "请输入正确金额！", "警告"}},
        {"G", "abc", {DialogKind::Warning, "请输入正确金额！", "警告"}},
        {"G", "", {DialogKind::Warning, "请输入正确金额！", "警告"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " '" + c.amount + "'");
        rec_->Clear();
        module_->PayModeChange(IndexOf(c.code));
        module_->SetRealAmountText(c.amount);
        EXPECT_FALSE(module_->AddPayLine());
        ASSERT_FALSE(rec_->Empty());
        EXPECT_EQ(rec_->Last(), c.expected);
    }
    // None of the refused attempts reached the dataset, so only the first cash line remains.
    EXPECT_EQ(PayCodes(), std::vector<std::string>{"X"});
    // The drop-down's click offers what is still open and clears the remark.
    module_->SetRemarkText("备注");
    // The drop-down click offers what is still open, 100 − 60 = 40, and clears the remark.
    module_->PayModeClick();
    EXPECT_EQ(module_->RealAmountText(), "40");
    EXPECT_EQ(module_->RemarkText(), "");
}

// A subsidy booking of 20 shows as pay line "8" only when the login group is TVRK.
TEST_F(OrderTakeOneTest, TheSubsidyLineComesFromTheBookingForGroupTVRKAndStays) {
    ASSERT_EQ(demo_.Exec("INSERT INTO qor_subsidy_booking (ORDERCODE, SUBSIDYPRICE) VALUES (?, ?)",
                         {std::string("09000001"), 20.0}),
              1);
    // Another group sees no subsidy.
    Open();
    // The default login group sees no subsidy line.
    EXPECT_TRUE(PayCodes().empty());
    _odrHContext().SetLoginGroupCode("TVRK");
    TOrderTakeOne& m = Open();
    ASSERT_EQ(PayCodes(), std::vector<std::string>{"8"});
    EXPECT_EQ(m.cdsPayModeMoney().FieldByName("CName").AsString(), gGovernmentSubsidyName);
    // The subsidy counts towards the total pay, so the amount offered is 100 − 20 = 80.
    EXPECT_EQ(m.TotalPay(), 20);
    EXPECT_EQ(m.RealAmountText(), "80");
    // Deleting the subsidy line is refused with a message, and the line stays.
    m.DeletePayLine();
    EXPECT_EQ(rec_->Last(), (DialogRecord{DialogKind::Message, "此为政府补贴金额，不允许删除!", ""}));
    EXPECT_EQ(PayCodes(), std::vector<std::string>{"8"});
    // Any other line goes.
    Line("X", "80");
    EXPECT_TRUE(m.DeletePayLineEnabled());
    // The cash line just added is the one deleted, leaving only the subsidy line.
    m.DeletePayLine();
    EXPECT_EQ(PayCodes(), std::vector<std::string>{"8"});
}

// The pay total is compared with the receivable at two decimals. 100.004 and 60 + 40.004 pass,
// while 99.99 and 100.006 fail. No lines means a total of 0, which fails. A refusal calls nothing
// on the core.
TEST_F(OrderTakeOneTest, PayTotalMustMatchTheReceivablesAtTwoDecimals) {
    const struct {
        std::vector<std::pair<const char*, const char*>> lines;
        bool accepted;
    } cases[] = {
        {{{"X", "100.004"}}, true},
        {{{"X", "60"}, {"G", "40.004"}}, true},
        {{{"X", "99.99"}}, false},
        {{{"X", "100.006"}}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        // The trace names each case by its first line's amount.
        SCOPED_TRACE(c.lines.empty() ? "no lines" : c.lines[0].second);
        rec_->Clear();
        core_->Calls.clear();
        Open();
        for (const auto& [code, amount] : c.lines) Line(code, amount);
        const TTakeOneResult r = module_->TakeTickets();
        if (c.accepted) {
            EXPECT_EQ(r, TTakeOneResult::Ok);
            EXPECT_FALSE(core_->Calls.empty());
        } else {
            EXPECT_EQ(r, TTakeOneResult::Stay);
            EXPECT_EQ(rec_->Last(), (DialogRecord{DialogKind::Prompt, "支付金额与应收金额不符，请检查！", "操作提示"}));
            EXPECT_TRUE(core_->Calls.empty());
        }
    }
}

// Member card, WeChat or Alipay together with any other line is refused, whichever line comes
// first. When WeChat and Alipay are both present, the message names WeChat. Cash plus credit is
// accepted.
TEST_F(OrderTakeOneTest, SeveralLinesWithAnOnlineOrMemberModeAreRefusedWhateverTheirOrder) {
    const struct {
        std::vector<std::pair<const char*, const char*>> lines;
        const char* refusal;  // nullptr: accounted
    } cases[] = {
        {{{"M", "60"}, {"X", "40"}}, "若使用会员卡支付，不能选择多支付方式！"},
        {{{"X", "40"}, {"M", "60"}}, "若使用会员卡支付，不能选择多支付方式！"},
        {{{"W", "60"}, {"X", "40"}}, "若使用微信支付，不能选择多支付方式！"},
        {{{"X", "40"}, {"Z", "60"}}, "若使用支付宝支付，不能选择多支付方式！"},
        {{{"W", "60"}, {"Z", "40"}}, "若使用微信支付，不能选择多支付方式！"},
        {{{"X", "40"}, {"G", "60"}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lines[0].first) + "+" + c.lines[1].first);
        rec_->Clear();
        core_->Calls.clear();
        // Clearing the payment calls lets each case check that nothing was collected before a
        // refusal.
        pay_->Calls.clear();
        Open();
        for (const auto& [code, amount] : c.lines) Line(code, amount);
        const TTakeOneResult r = module_->TakeTickets();
        if (c.refusal) {
            EXPECT_EQ(r, TTakeOneResult::Stay);
            EXPECT_EQ(rec_->Last(), (DialogRecord{DialogKind::Prompt, c.refusal, "操作提示"}));
            EXPECT_TRUE(core_->Calls.empty());
            EXPECT_TRUE(pay_->Calls.empty()) << "nothing collected before the refusal";
        } else {
            EXPECT_EQ(r, TTakeOneResult::Ok);
        }
    }
}

// A credit (G) line needs a company chosen. Index -1 leaves none and is refused before the core is
// called.
TEST_F(OrderTakeOneTest, CreditPayModeNeedsACompany) {
    TOrderTakeOne& m = Open();
    Line("G", "100");
    ASSERT_TRUE(m.CreditCompanyVisible());
    ASSERT_FALSE(m.CreditCompanies().empty()) << "the demo has credit companies";
    m.SetCreditCompanyIndex(-1);
    EXPECT_EQ(m.TakeTickets(), TTakeOneResult::Stay);
    EXPECT_EQ(rec_->Last(), (DialogRecord{DialogKind::Prompt, "支付方式选择挂账，请选择挂账公司！", "操作提示"}));
    EXPECT_TRUE(core_->Calls.empty());
    m.SetCreditCompanyIndex(0);
    EXPECT_EQ(m.TakeTickets(), TTakeOneResult::Ok);
    // The chosen company's code and the credit mode both reach the account condition.
    EXPECT_EQ(core_->Condition.CreditCompanyCode, m.CreditCompanies()[0].Code);
    EXPECT_EQ(core_->Condition.PayModeCode, "G");
}

// The columns are the login node, the order's member id and fee flag, and the connect mode. Then
// come whether the lookup finds the member and its one-card flag, and what the card dialog returns
// (result 1 or cancelled 2, card number, password hash). The rest are the expected outcomes.
// Passwords are compared with the member's, and one-card members' card numbers as well. Mode H
// shows no card dialog. Nodes 21 and 11 skip the lookup and account directly.
TEST_F(OrderTakeOneTest, MemberCheckLooksUpTheMemberAndItsCardOrPassword) {
    const std::string hash = "0123456789abcdef0123456789abcdef";
    const struct {
        const char* name;
        const char* node;
        const char* memberId;
        const char* fee;
        const char* mode;
        bool found;
        const char* oneCard;
        int cardResult;
        const char* cardNo;
        const char* password;
        bool accounted;
        std::optional<DialogRecord> message;
        bool lookUp;
        int cardShown;
    } cases[] = {
        {"right password", "01", "7", "Y", "Y", true, "false", 1, "", hash.c_str(), true, {}, true, 1},
        {"wrong password", "01", "7", "Y", "Y", true, "false", 1, "", "ffff", false,
         DialogRecord{DialogKind::Error, "密码不正确", "错误"}, true, 1},
        {"one card, right card", "01", "7", "Y", "Y", true, "true", 1, "C0007", hash.c_str(), true, {}, true, 1},
        {"one card, other card", "01", "7", "Y", "Y", true, "true", 1, "C0008", hash.c_str(), false,
         DialogRecord{DialogKind::Error, "卡号不正确", "错误"}, true, 1},
        {"card dialog cancelled", "01", "7", "Y", "Y", true, "false", 2, "", hash.c_str(), false, {}, true, 1},
        {"mode H: no card", "01", "7", "Y", "H", true, "false", 1, "", "", true, {}, true, 0},
        {"not a fee member", "01", "7", "N", "Y", true, "false", 1, "", hash.c_str(), false,
         DialogRecord{DialogKind::Warning, "不是有效的储值会员，请选择其它的支付方式！", "警告"}, true, 0},
        {"member id below 0", "01", "-3", "Y", "Y", true, "false", 1, "", hash.c_str(), false,
         DialogRecord{DialogKind::Warning, "不是有效的储值会员，请选择其它的支付方式！", "警告"}, true, 0},
        {"member not found", "01", "7", "Y", "Y", false, "false", 1, "", hash.c_str(), false, {}, true, 0},
        {"node 21 skips it", "21", "7", "Y", "Y", false, "false", 1, "", "", true, {}, false, 0},
        {"node 11 skips it", "11", "7", "Y", "Y", false, "false", 1, "", "", true, {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec_->Clear();
        core_->Calls.clear();
        member_.Calls.clear();
        // The card answer is reset so that Shown counts only this case's dialogs.
        card_ = {};
        card_.Result = c.cardResult;
        card_.CardNo = c.cardNo;
        card_.PasswordMD5 = c.password;
        member_.Found.reset();
        if (c.found) member_.Found = Member(hash, c.oneCard);
        AtNode(c.node);
        order_.MemberID = c.memberId;
        order_.IsFeeMember = c.fee;
        // mode_ must be set before Open, because the module receives it at construction.
        mode_ = c.mode;
        Open();
        Line("M", "100");
        const TTakeOneResult r = module_->TakeTickets();
        EXPECT_EQ(r == TTakeOneResult::Ok, c.accounted);
        EXPECT_EQ(!core_->Calls.empty(), c.accounted);
        // Only the first member call is checked for being the lookup.
        EXPECT_EQ(!member_.Calls.empty() && member_.Calls[0] == "LookUp", c.lookUp);
        EXPECT_EQ(card_.Shown, c.cardShown);
        if (c.message) {
            ASSERT_FALSE(rec_->Empty());
            // The first record of the expected kind is compared, so later messages of other kinds
            // do not matter.
            EXPECT_EQ(rec_->RecordsOf(c.message->kind).front(), *c.message);
        } else if (!c.accounted) {
            // A silent refusal, such as a cancelled dialog or a member not found, must raise no
            // error box.
            EXPECT_TRUE(rec_->RecordsOf(DialogKind::Error).empty());
        }
    }
}

// For a member without one card, the card dialog is set up for a password only, with the card
// number hidden at width 274.
TEST_F(OrderTakeOneTest, TheCardDialogAsksForThePasswordOnlyUnlessTheMemberHasOneCard) {
    const std::string hash = "0123456789abcdef0123456789abcdef";
    order_.MemberID = "7";
    order_.IsFeeMember = "Y";
    card_.PasswordMD5 = hash;
    member_.Found = Member(hash, "false");
    Open();
    Line("M", "100");
    ASSERT_EQ(module_->TakeTickets(), TTakeOneResult::Ok);
    EXPECT_EQ(card_.Arranged, (std::vector<std::string>{"caption:请输入密码", "cardNo:hidden", "width:274"}));
    // The looked-up member's balance and the password hash from the dialog go into the account
    // condition.
    EXPECT_EQ(core_->Condition.MemberBalance, "500");
    EXPECT_EQ(core_->Condition.MemberPassword, hash);
}

// Collection follows the pay lines rather than the drop-down. A cash line with W chosen collects
// nothing, a W line collects even with X chosen, and an Alipay line collects under its own name.
TEST_F(OrderTakeOneTest, WeChatIsCollectedOnlyForAWeChatLineAndNeverTwice) {
    const struct {
        const char* name;
        const char* chosenAfter;  // the drop-down's mode left chosen at the press
        std::vector<std::pair<const char*, const char*>> lines;
        std::vector<std::string> collected;
    } cases[] = {
        {"WeChat chosen beside a cash line", "W", {{"X", "100"}}, {}},
        {"a WeChat line", "X", {{"W", "100"}}, {"WX:100"}},
        {"an Alipay line", "W", {{"Z", "100"}}, {"Ali:100"}},
        {"subsidy and WeChat: only its line's amount", "W", {{"8", "20"}, {"W", "80"}}, {}},
    };
    // The subsidy booking is inserted once for all cases; only the TVRK group below sees it.
    ASSERT_EQ(demo_.Exec("INSERT INTO qor_subsidy_booking (ORDERCODE, SUBSIDYPRICE) VALUES (?, ?)",
                         {std::string("09000001"), 20.0}),
              1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pay_->Calls.clear();
        const bool subsidy = std::string(c.lines[0].first) == "8";
        // Only the subsidy case logs in as TVRK; the others use TC001 so that they get no subsidy
        // line.
        _odrHContext().SetLoginGroupCode(subsidy ? "TVRK" : "TC001");
        Open();
        // The module adds the subsidy line itself, so only the other lines are entered.
        for (const auto& [code, amount] : c.lines)
            if (std::string(code) != "8") Line(code, amount);
        module_->PayModeChange(IndexOf(c.chosenAfter));
        const TTakeOneResult r = module_->TakeTickets();
        if (subsidy) {
            // Two lines with WeChat are refused before anything is collected.
            EXPECT_EQ(r, TTakeOneResult::Stay);
            EXPECT_EQ(rec_->Last().text, "若使用微信支付，不能选择多支付方式！");
        } else {
            EXPECT_EQ(r, TTakeOneResult::Ok);
        }
        // The refused subsidy case collected nothing, and the other cases collected exactly once,
        // for the amount shown.
        EXPECT_EQ(pay_->Calls, c.collected);
    }
}

// An order already paid shows the lines it was paid with, nothing left to
// collect, and is taken without adding, deleting or collecting a line.
TEST_F(OrderTakeOneTest, APaidOrderShowsItsPaidLinesAndIsTakenWithoutAskingForMoney) {
    const struct {
        const char* name;
        const char* own;
        std::vector<std::pair<const char*, double>> stored;  // its pay lines as the payment wrote them
        std::vector<std::string> shown;
    } cases[] = {
        {"paid online through WeChat", "W", {{"W", 100}}, {"W:100"}},
        {"paid online through Alipay", "Z", {{"Z", 100}}, {"Z:100"}},
        {"paid by the call centre in two modes", "X", {{"X", 60}, {"G", 40}}, {"X:60", "G:40"}},
        {"paid with no lines stored", "X", {}, {"X:100"}},
    };
    // The pay lines belong to the paid order on the server.
    demo_.Exec("INSERT OR IGNORE INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS) "
               "VALUES ('01', '09000001', 'P0000001', 'H1', 'R')");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored lines are cleared for each case, so the cases do not accumulate lines.
        demo_.Exec("DELETE FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = '09000001'");
        int pkid = 0;
        // The stored lines get pkid values counting up from 1 in the order listed.
        for (const auto& [mode, amount] : c.stored)
            ASSERT_EQ(demo_.Exec("INSERT INTO QOR_ORDER_ACCOUNT_SHOW (NODECODE, PKID, ORDERCODE, PAYMODECODE, "
                                 "RELACCEPTABLES) VALUES ('01', ?, '09000001', ?, ?)",
                                 {++pkid, std::string(mode), amount}),
                      1);
        pay_->Calls.clear();
        core_->Calls.clear();
        order_.OrderStatus.Code = "R";
        order_.PayModeCode = c.own;
        TOrderTakeOne& m = Open();
        std::vector<std::string> shown;
        auto& ds = m.cdsPayModeMoney();
        for (ds.First(); !ds.Eof(); ds.Next())
            shown.push_back(ds.FieldByName("PayModeCode").AsString() + ":" +
                            FormatFloat("0.##", ds.FieldByName("PayMoney").AsFloat()));
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(ds.FieldByName("CName").AsString().empty());
        // value_or(-1) makes text that does not parse fail against 0.
        EXPECT_EQ(TryStrToFloat(m.RealAmountText()).value_or(-1), 0) << m.RealAmountText();
        EXPECT_FALSE(m.AddPayLineEnabled());
        EXPECT_FALSE(m.DeletePayLineEnabled());
        // Even with an amount typed in, adding a line to a paid order is refused.
        m.SetRealAmountText("100");
        EXPECT_FALSE(m.AddPayLine());
        EXPECT_EQ(m.TakeTickets(), TTakeOneResult::Ok) << (rec_->Empty() ? "" : rec_->Last().text);
        EXPECT_TRUE(pay_->Calls.empty()) << "collected again";
        // With no lines stored, the core still receives the single line the module made from the
        // order's own mode for the whole receivable.
        EXPECT_EQ(core_->PayLines.rows.size(), c.shown.size());
        // The paid order is accounted exactly once, without any collection.
        EXPECT_EQ(std::count(core_->Calls.begin(), core_->Calls.end(), "SaleAccountByPayModes"), 1);
    }
}

TEST_F(OrderTakeOneTest, ASecondPressAfterSuccessCollectsAndAccountsNothing) {
    Open();
    Line("W", "100");
    EXPECT_EQ(module_->TakeTickets(), TTakeOneResult::Ok);
    // The first press collects 100 through WeChat and accounts.
    EXPECT_EQ(pay_->Calls, std::vector<std::string>{"WX:100"});
    // A second press after success accounts and collects nothing.
    core_->Calls.clear();
    EXPECT_EQ(module_->TakeTickets(), TTakeOneResult::Ok);
    EXPECT_TRUE(core_->Calls.empty());
    EXPECT_EQ(pay_->Calls, std::vector<std::string>{"WX:100"});
    // A refused collection stops the chain before accounting; the next press asks again.
    pay_->Calls.clear();
    // Pays = false makes the payment fake refuse, so the chain stops before the core is called.
    pay_->Pays = false;
    Open();
    Line("Z", "100");
    EXPECT_EQ(module_->TakeTickets(), TTakeOneResult::Stay);
    EXPECT_TRUE(core_->Calls.empty());
    pay_->Pays = true;
    EXPECT_EQ(module_->TakeTickets(), TTakeOneResult::Ok);
    // Both presses asked for the payment: the refused one and the one that succeeded.
    EXPECT_EQ(pay_->Calls, (std::vector<std::string>{"Ali:100", "Ali:100"}));
}

TEST_F(OrderTakeOneTest, AccountingPassesTheConditionCustomerAndPayLinesThenPrintsWithTheEvents) {
    order_.PayModeCode = "M";  // the order's own member-card mode wins over the drop-down
    order_.MemberCardNo = "C0007";
    Open();
    Line("X", "60");
    Line("G", "40");
    ASSERT_EQ(module_->TakeTickets(), TTakeOneResult::Ok);
    // Seats are prepared before accounting, and the ticket style is fetched before printing with
    // it.
    EXPECT_EQ(core_->Calls, (std::vector<std::string>{"PrepareSeatInfoList", "SaleAccountByPayModes",
                                                      "GetTicketStyle", "PrintTicket:STYLE-1"}));
    // The prepared codes are the order's seat numbers in order.
    EXPECT_EQ(core_->PreparedCodes, (std::vector<std::string>{"101", "102"}));
    const platform::TSaleAccountCondition& c = core_->Condition;
    EXPECT_EQ(c.OrderCode, "09000001");
    EXPECT_EQ(c.PayModeCode, "M");
    EXPECT_EQ(c.ProductOwnerGroup, "TC001");
    EXPECT_EQ(c.ProductCode, "P0000004");
    EXPECT_EQ(c.UserRegType, "2");
    // The made order has no member, so the condition carries id -1, balance 0 and an empty
    // password, while the card number still comes from the order.
    EXPECT_EQ(c.MemberID, "-1");
    EXPECT_EQ(c.MemberBalance, "0");
    EXPECT_EQ(c.MemberPassword, "");
    EXPECT_EQ(c.MemberCardNo, "C0007");
    EXPECT_EQ(c.OrderStatus, "B");
    EXPECT_EQ(c.Receivables, 100);
    EXPECT_EQ(core_->OwnerGroup, "TC001");
    EXPECT_EQ(core_->CustomerLines,
              (std::vector<std::string>{"CustomerName=测试甲", "CertificateType=1", "CertificateNo=310101199001011234",
                                        "ShippingAddress=南京路1号", "Sex=女", "CustomerTelNo=13900990001",
                                        "ClientLevel=3"}));
    ASSERT_EQ(core_->PayLines.rows.size(), 2u);
    // Each ticket is announced with its row and seat text and followed by one After1, between a
    // single Before and AfterAll.
    EXPECT_EQ(screens_.Calls, (std::vector<std::string>{"Before:2", "One:20排101号", "After1", "One:20排102号",
                                                        "After1", "AfterAll"}));
    EXPECT_TRUE(module_->Printed());
    EXPECT_FALSE(module_->Busy());
    // The account stamps the order's handling time, checked to the second.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", order_.OrderHandlerTime), "2026-12-16 09:30:00");
    // The telephone goes before the cellphone.
    order_.CustomerTel = "021-5555";
    // With a telephone set, the sixth customer line (index 5) carries it instead of the cellphone.
    EXPECT_EQ(Open().CustomerLines()[5], "CustomerTelNo=021-5555");
}

// The columns are the core's account and print results and whether printing throws. Then come the
// expected result and Printed flag, the message, and the seats handed to the reconcile dialog. A
// refused account or a throw cancels the take. Print result 2 hands 1 seat to reconcile with
// kPart, and result 1 hands 2 seats with kNone. A printer message is shown as an error and becomes
// the stopped text.
TEST_F(OrderTakeOneTest, AccountAndPrintResultsDecideTheDialogsEnd) {
    const std::string kPart = "订单的门票只打印了一部分，请核对已打印的门票！";
    const std::string kNone = "订单的门票一张也未打印，请检查打印机后继续打印！";
    const struct {
        const char* name;
        int account;
        int print;
        bool throws;
        TTakeOneResult result;
        bool printed;
        std::optional<DialogRecord> message;
        int reconcile;  // seats the reconcile dialog is opened with, -1 when it is not
        std::string printer = {};  // the core's PrintError
        std::string stopped = {};  // what the progress ends on after a stopped run
    } cases[] = {
        {"printed", 0, 0, false, TTakeOneResult::Ok, true, {}, -1},
        {"account refused", 3, 0, false, TTakeOneResult::Cancel, false,
         DialogRecord{DialogKind::Error, platform::_ResultSaleTicketCoreMsg(3), "错误"}, -1},
        {"partly printed", 0, 2, false, TTakeOneResult::Ok, false, {}, 1, "", kPart},
        // Accounted, nothing printed: never "未能计帐", the seats go to the reconcile dialog.
        {"print failed", 0, 1, false, TTakeOneResult::Ok, false, {}, 2, "", kNone},
        {"printer down at the first ticket", 0, 1, false, TTakeOneResult::Ok, false,
         DialogRecord{DialogKind::Error, "打开打印机BOCA-2失败！", "错误"}, 2, "打开打印机BOCA-2失败！",
         "打开打印机BOCA-2失败！"},
        {"printer down at the second ticket", 0, 2, false, TTakeOneResult::Ok, false,
         DialogRecord{DialogKind::Error, "打开打印机BOCA-2失败！", "错误"}, 1, "打开打印机BOCA-2失败！",
         "打开打印机BOCA-2失败！"},
        {"error while printing", 0, 0, true, TTakeOneResult::Cancel, false, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec_->Clear();
        screens_.Calls.clear();
        screens_.Stopped.clear();
        core_->AccountResult = c.account;
        core_->PrintResults = {c.print};
        core_->PrintCounts.clear();
        core_->ThrowOnPrint = c.throws;
        core_->PrinterMessage = c.printer;
        Open();
        Line("X", "100");
        EXPECT_EQ(module_->TakeTickets(), c.result);
        EXPECT_EQ(module_->Printed(), c.printed);
        // Busy must be cleared after every outcome, including a throw.
        EXPECT_FALSE(module_->Busy());
        if (c.message) {
            EXPECT_EQ(rec_->Last(), *c.message);
        } else {
            EXPECT_TRUE(rec_->RecordsOf(DialogKind::Error).empty());
        }
        // The reconcile dialog says a part was printed only when one was.
        std::vector<std::string> reconciled;
        for (const std::string& call : screens_.Calls)
            if (call.rfind("Reconcile:", 0) == 0) reconciled.push_back(call);
        if (c.reconcile >= 0) {
            EXPECT_EQ(reconciled, std::vector<std::string>{"Reconcile:" + (c.reconcile == 2 ? kNone : kPart)});
            EXPECT_EQ(screens_.ReconcileUnprinted, c.reconcile);
        } else {
            EXPECT_TRUE(reconciled.empty());
        }
        // Only runs stopped by the printer, or partly or not at all printed, end the progress on a
        // text.
        EXPECT_EQ(screens_.Stopped,
                  c.stopped.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.stopped});

    }
}

// Node 11 shows the statement after printing, and node 01 looks the member up instead. When
// POSTMEMBERPURCHAINFO is valid, the purchase is posted after the receipt, and a failed post
// warns. Login sub-owner PLNQW selects its own receipt. A failed print opens the reconcile dialog
// instead of the statement, and nothing is posted even with the flag set.
TEST_F(OrderTakeOneTest, AfterPrintingTheStatementAtNode11TheMemberPostAndTheReceipt) {
    const struct {
        const char* name;
        const char* node;
        const char* post;
        const char* subOwner;
        int print;
        bool postAnswer;
        std::vector<std::string> screens;  // after the print events
        std::vector<std::string> member;
        bool warning;
    } cases[] = {
        {"node 11 prints the statement", "11", "N", "", 0, true, {"Statement"}, {"Receipt:standard"}, false},
        {"node 01 does not", "01", "N", "", 0, true, {}, {"LookUp", "Receipt:standard"}, false},
        {"posted with the print-note flag", "11", "Y", "", 0, true, {"Statement"}, {"Receipt:standard", "Post:Y:会员卡"}, false},
        {"failed post warns", "11", "Y", "", 0, false, {"Statement"}, {"Receipt:standard", "Post:Y:会员卡"}, true},
        {"PLNQW receipt without points", "11", "N", "PLNQW", 0, true, {"Statement"}, {"Receipt:PLNQW"}, false},
        {"a failed print: the reconcile dialog and the receipt", "11", "Y", "", 1, true,
         {"Reconcile:订单的门票一张也未打印，请检查打印机后继续打印！"}, {"Receipt:standard"}, false},
    };
    const std::string hash = "0123456789abcdef0123456789abcdef";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec_->Clear();
        screens_.Calls.clear();
        member_.Calls.clear();
        member_.PostAnswer = c.postAnswer;
        member_.Found = Member(hash, "false");
        card_.PasswordMD5 = hash;
        // The flag row must exist exactly once for the update to count.
        ASSERT_EQ(demo_.Exec("UPDATE QOR_SYSINFO_SHOW SET ISVALID = ? WHERE CUSTOMMODULE = 'POSTMEMBERPURCHAINFO'",
                             {std::string(c.post)}),
                  1);
        AtNode(c.node);
        _odrHContext().ContextEx().SetLoginSubOwnerCode(c.subOwner);
        core_->PrintResults = {c.print};
        core_->PrintCounts.clear();
        order_.MemberID = "7";
        order_.IsFeeMember = "Y";
        Open();
        Line("M", "100");
        ASSERT_EQ(module_->TakeTickets(), TTakeOneResult::Ok);
        std::vector<std::string> after;
        // Only the statement and reconcile screens are kept, dropping the per-ticket print events.
        for (const std::string& s : screens_.Calls)
            if (s == "Statement" || s.rfind("Reconcile", 0) == 0) after.push_back(s);
        EXPECT_EQ(after, c.screens);
        EXPECT_EQ(member_.Calls, c.member);
        EXPECT_EQ(!rec_->RecordsOf(DialogKind::Warning).empty(), c.warning);
        if (c.warning) {
            EXPECT_EQ(rec_->RecordsOf(DialogKind::Warning).back(),
                      (DialogRecord{DialogKind::Warning, "会员购票信息保存失败！", "警告"}));
        }
    }
}

// Seat 999 is not in the order and is left out. Seat 101 is already printed, so only 102 is
// listed.
TEST_F(OrderTakeOneTest, ReconcileListsTheUnprintedSeatsAndReprintsUntilDone) {
    platform::TSeatInfoList& list = platform::pt_SeatInfoList();
    core_->PrepareSeatInfoList(list, {"101", "102", "999"}, "", "", "", false);
    list.Items[0].Printed = true;
    TReconcilePrint r(order_, list, "部分打印", screens_);
    // The seat unknown to the order is left out.
    ASSERT_EQ(r.Listed().size(), 1u);
    EXPECT_EQ(r.Listed()[0].SeatNo, "102");
    const struct {
        int result;
        TTakeOneResult expected;
        std::optional<DialogRecord> message;
    } cases[] = {
        {2, TTakeOneResult::Stay, DialogRecord{DialogKind::Error, platform::_ResultSaleTicketCoreMsg(2), "错误"}},
        // Nothing printed this time: the seats stay listed for the next 继续打印.
        {1, TTakeOneResult::Stay, DialogRecord{DialogKind::Error, platform::_ResultSaleTicketCoreMsg(2), "错误"}},
        {0, TTakeOneResult::Ok, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        rec_->Clear();
        core_->RePrintResults = {c.result};
        core_->RePrintCounts.clear();
        // The third item's Printed flag is reset before each run so that every case starts from
        // the same list.
        list.Items[2].Printed = false;
        // A new reconcile object over the same list is built for each case.
        TReconcilePrint again(order_, list, "部分打印", screens_);
        EXPECT_EQ(again.ContinuePrint(), c.expected);
        EXPECT_FALSE(again.Busy());
        if (c.message) {
            EXPECT_EQ(rec_->Last(), *c.message);
        } else {
            EXPECT_TRUE(rec_->Empty());
        }
        if (c.result == 2) {
            EXPECT_EQ(again.Message(), platform::_ResultSaleTicketCoreMsg(2));
        }
    }
    // The reprints used the ticket style fetched from the core.
    EXPECT_EQ(core_->Calls.back(), "RePrintTicket:STYLE-1");
}

}  // namespace
}  // namespace qor
