// The cart paid with a member's card and the cart-order edit dialog's work,
// on carts of the demo theatre: the card as the only pay line, the card
// dialog's three forms and its refusals, the balance against the cart, the
// per-order consumption posts, the cart's receipt, and editing one order.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>

#include "BatchOrderEdit.h"
#include "BoxOfficeTestSupport.h"
#include "CardSwipeDialog.h"
#include "CartTestSupport.h"
#include "CoreMemberSys_ZKQ.h"
#include "DemoChoices.h"
#include "FormatUtils.h"
#include "QORError.h"
#include "RawReceipt.h"
#include "RecordingDialogService.h"
#include "ScriptedSeatMap.h"
#include "SpoolFolder.h"
#include "TestFiles.h"
#include "ValueConvert.h"
#include "TicketOfficeShowDM.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::DialogKind;
using platform::DialogRecord;
using platform::TClientDataSet;
using platform::Variant;
using Records = std::vector<DialogRecord>;

// Answers as scripted; logs every preparation and counts the dialogs alive.
struct CardScript {
    // result is what ShowModal returns; cardNo and passwordMD5 are what the dialog hands back; log
    // keeps every preparation call and each showing in order; alive counts the scripted dialogs
    // not yet destroyed.
    int result = kCardDialogOk;
    std::string cardNo, passwordMD5;
    std::vector<std::string> log;
    int alive = 0;
};

// Each setter appends one log entry, so a test can compare the exact sequence in which the module
// prepares the dialog. It holds the script by reference, so the script must outlive every dialog.
class ScriptedCard final : public ICardSwipeDialog {
public:
    // Construction and destruction move the alive count, so a count of zero after a check means
    // every dialog it made was destroyed.
    explicit ScriptedCard(CardScript& s) : s_(s) { ++s_.alive; }
    ~ScriptedCard() override { --s_.alive; }
    void SetCaption(const std::string& c) override { s_.log.push_back("caption " + c); }
    void SetWidth(int w) override { s_.log.push_back("width " + std::to_string(w)); }
    void SetReadButtonVisible(bool v) override { s_.log.push_back(v ? "read shown" : "read hidden"); }
    void SetCardNoText(const std::string& t) override { s_.log.push_back("cardno '" + t + "'"); }
    void SetCardNoVisible(bool v) override { s_.log.push_back(v ? "cardno shown" : "cardno hidden"); }
    void SetCardLabelVisible(bool v) override { s_.log.push_back(v ? "label1 shown" : "label1 hidden"); }
    void SetPasswordLabelTop(int t) override { s_.log.push_back("label2 top " + std::to_string(t)); }
    void SetPasswordTop(int t) override { s_.log.push_back("edit1 top " + std::to_string(t)); }
    // Logging "shown" here lets a test count how often a dialog was actually shown, as against
    // merely prepared.
    int ShowModal() override {
        s_.log.push_back("shown");
        return s_.result;
    }
    std::string CardNo() const override { return s_.cardNo; }
    std::string PassWordMD5() const override { return s_.passwordMD5; }

private:
    CardScript& s_;
};

// Keeps the consumption posts through the application server; answers from a queue (true when empty).
struct PostRecord {
    std::vector<std::string> texts;
    // One entry per post, holding the ORDERCODE of every row of the packet sent with it.
    std::vector<std::vector<std::string>> orderCodes;  // the packet's orders at each post
    // Popped one per post; an empty queue answers true.
    std::deque<bool> answers;
};

// Only the by-server consumption post records anything; every other member answers empty, false or
// null, so a test sees exactly the posts that take that path.
class PostingAgent final : public IMemberSysAgent_ZKQ {
public:
    explicit PostingAgent(PostRecord& r) : r_(r) {}
    std::unique_ptr<TMemberUserInfoList_ZKQ> GetUserInfo(const TQueryUserInfoConditionRecord_ZKQ&,
                                                         const std::string&) override {
        return std::make_unique<TMemberUserInfoList_ZKQ>();
    }
    std::shared_ptr<IXMLDataType> GetSurplus(const std::string&) override { return nullptr; }
    std::shared_ptr<IXMLDataType> getSurplusByImage(const std::string&) override { return nullptr; }
    std::shared_ptr<IXMLDataType> getMemberInfo(const std::string&) override { return nullptr; }
    bool ComsumeInfoPost(TMemberInfoRecord_MXLW&, bool, bool) override { return false; }
    bool ComsumeInfoPost_ByServer_OrderHandle(const std::string&, const std::string&, bool, bool) override {
        return false;
    }
    // Records the post's text and the order codes of the packet's rows, then answers from the
    // queue.
    bool ComsumeInfoPost_ByServer(const DataPacket& orderData, const std::string& consumeText, bool,
                                  bool) override {
        r_.texts.push_back(consumeText);
        std::vector<std::string> codes;
        const int code = orderData.FieldIndex("ORDERCODE");
        for (const auto& row : orderData.rows) codes.push_back(platform::VariantToText(row.values[static_cast<std::size_t>(code)]));
        r_.orderCodes.push_back(codes);
        // With no scripted answer left, the post succeeds, so tests script only the refusals they
        // need.
        if (r_.answers.empty()) return true;
        const bool answer = r_.answers.front();
        r_.answers.pop_front();
        return answer;
    }
    std::string ComsumeInfoPost_ByKVR(std::vector<std::string>&, const std::string&, bool, bool) override {
        return {};
    }
    std::string Hello(const std::string&) override { return "Hello"; }
    bool CheckConsumeMoney(const std::string&, const std::string&, const std::string&, const std::string&) override {
        return false;
    }
    DataPacket getMemberBalanceReport(const std::string&, const std::string&, const std::string&,
                                      const std::string&) override {
        return {};
    }

private:
    PostRecord& r_;
};

// The member's stored pay password and the value the scripted dialog returns by default. Because
// they are equal, the password check passes unless a case changes one of them.
constexpr const char* kPasswordMD5 = "e14fcd72fc01736928c70c08a0328de5";

class CartMemberTest : public ::testing::Test {
protected:
    // Wires the seat map, screens, cart form and card dialog factory into the module, and installs
    // a global member-agent factory whose agents write into posts_. The product is then chosen,
    // examined and its pay modes loaded, before any order is added.
    void SetUp() override {
        TicketOfficeShowImpl = &impl_;
        screens_.withPayRow = true;
        module_.SetSeatMap(&map_);
        module_.SetScreens(&screens_);
        module_.SetCartForm(&form_);
        module_.SetCardSwipeDialogFactory([this] { return std::make_unique<ScriptedCard>(card_); });
        // The factory is global, so TearDown resets it to empty; otherwise a later test could
        // reach this fixture's destroyed posts_.
        SetMemberSysAgentFactory([this] { return std::make_shared<PostingAgent>(posts_); });
        const std::string context = demo_.ContextOf("zhangw");
        module_.SetContext(context);
        impl_.SetContext(context);
        module_.GetRKSalePrivilege();
        TProductChoice choice = testing::HallChoice("P0000001");
        // Connection mode "Y" is the one under which the member posts go through the application
        // server; with "N" none are sent.
        choice.ConnectJexByDB = "Y";
        screens_.choices.push_back(choice);
        screens_.sections.push_back("H1");
        // The action takes the product choice and the section "H1" queued on the screens just
        // above.
        module_.actSelectProductExecute();
        ASSERT_TRUE(module_.ExamData());
        module_.LoadPayModeBrief();
    }
    void TearDown() override {
        SetMemberSysAgentFactory({});
        TicketOfficeShowImpl = nullptr;
    }

    // One cart order of `count` free ordinary seats of level A.
    void AddOrder(int count) {
        // Walks the seats from the first row and picks up to `count` seats that are free ("F"), of
        // kind "N" and of level A, then adds them as one cart order. With fewer such seats left,
        // fewer are picked.
        auto& seats = module_.cdsSeat;
        map_.selected.clear();
        for (seats.First(); !seats.Eof() && static_cast<int>(map_.selected.size()) < count; seats.Next())
            if (seats.FieldByName("STATUS").AsString() == "F" && seats.FieldByName("KIND").AsString() == "N" &&
                seats.FieldByName("PRICELEVEL").AsString() == "A")
                map_.selected.insert(seats.FieldByName("SEATCODE").AsLargeInt());
        module_.actBatchExecute();
        // The screens record whether each add succeeded; the last entry is this add.
        ASSERT_TRUE(screens_.added.back());
    }
    // Values of one field for every cart order, in list order.
    std::vector<std::string> Column(const char* field) {
        std::vector<std::string> out;
        auto& list = module_.cdsOrderList;
        for (list.First(); !list.Eof(); list.Next()) out.push_back(list.FieldByName(field).AsString());
        return out;
    }
    // A stored-value member selected in the batch sale form.
    void SelectMember(bool oneCard, double balance) {
        // Fills every cart-member field as the batch sale form would leave them for a stored-value
        // member whose pay password is kPasswordMD5, and sets the form's pay mode choice to "M".
        module_.CartMemberID = 1001;
        module_.CartMemberIDText = "1001";
        module_.CartMemberName = "李明";
        module_.CartMemberCardNo = "8800001";
        module_.CartMemberPoints = "120";
        module_.CartMemberConsumePoints = "1";
        module_.CartMemberConsumeMoney = "100";
        module_.CartMemberPayPassword = kPasswordMD5;
        module_.CartMemberIsOneCard = oneCard;
        module_.CartMemberIsFeesMember = true;
        module_.CartMemberBalance = balance;
        module_.CartMemberSelected = true;
        // Only a one-card member gets a known card number, equal to the member's card number.
        module_.CartCardNo = oneCard ? "8800001" : "";
        form_.payModeChoice = "M";
    }

    testing::DemoServer demo_;
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scopedDialogs_{dialogs_};
    TTicketOfficeShowImpl impl_;
    TCDTicketOfficeShow module_;
    // Built from module_, so it must be declared after module_.
    testing::ScriptedSeatMap map_{module_};
    testing::CartScreens screens_;
    testing::FakeCartForm form_;
    CardScript card_;
    PostRecord posts_;
};

TEST_F(CartMemberTest, TheMemberCardMustBeTheOnlyPayLineAndStampsEveryOrder) {
    AddOrder(1);
    AddOrder(2);
    const Records alone = {{DialogKind::Prompt, "若使用会员卡支付，不能选择多支付方式！", "操作提示"}};
    // Worked cases: "M" alone passes and stamps both orders "M". "M" together with any other line
    // is refused with one prompt, and the orders keep "X". Lines without "M", or none at all, pass
    // and leave "X".
    const struct {
        std::vector<const char*> modes;
        bool answer;
        Records messages;
        std::vector<std::string> orderModes;
    } cases[] = {
        {{}, true, {}, {"X", "X"}},
        {{"X"}, true, {}, {"X", "X"}},
        {{"X", "C"}, true, {}, {"X", "X"}},
        {{"M", "X"}, false, alone, {"X", "X"}},
        {{"X", "M"}, false, alone, {"X", "X"}},
        {{"M"}, true, {}, {"M", "M"}},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const char* m : c.modes) name += m;
        SCOPED_TRACE("pay lines " + name);
        module_.ClearPayModeMoney();
        // Line amounts are 100, 101 and so on, and each line's name is its own code.
        for (std::size_t i = 0; i < c.modes.size(); ++i) module_.AddPayModeMoney(c.modes[i], c.modes[i], "", 100.0 + i);
        // Every order starts from cash.
        auto& list = module_.cdsOrderList;
        // Each case first resets both orders to cash, so a stamp left by an earlier case cannot
        // pass for this one.
        for (list.First(); !list.Eof(); list.Next()) {
            list.Edit();
            list.FieldByName("PayModeCode").SetAsString("X");
            list.Post();
        }
        dialogs_->Clear();
        EXPECT_EQ(module_.CheckMemberPayByBatch(), c.answer);
        EXPECT_EQ(dialogs_->Records(), c.messages);
        EXPECT_EQ(Column("PayModeCode"), c.orderModes);
    }
}

TEST_F(CartMemberTest, TheCardDialogAsksInOneOfThreeForms) {
    AddOrder(2);
    // The three expected preparation sequences are compared in full, entry by entry.
    const std::vector<std::string> passwordOfReadCard = {"caption 请输入密码", "width 265", "read hidden",
                                                         "cardno '8800001'", "shown"};
    const std::vector<std::string> swipe = {"caption 请刷卡", "cardno ''", "shown"};
    const std::vector<std::string> passwordOnly = {"caption 请输入密码", "label1 hidden", "label2 top 26",
                                                   "cardno hidden", "edit1 top 23", "read hidden", "shown"};
    const struct {
        const char* name;
        bool oneCard;
        std::string knownCard;
        std::vector<std::string> log;
        std::string cardNoAfter;
    } cases[] = {
        {"one-card member, card known", true, "8800001", passwordOfReadCard, "8800001"},
        {"one-card member, another card known", true, "8800999", swipe, ""},
        {"one-card member, no card known", true, "", swipe, ""},
        {"other member", false, "8800001", passwordOnly, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectMember(c.oneCard, 1000);
        // Overrides the known card that SelectMember set, with this case's value.
        module_.CartCardNo = c.knownCard;
        // A fresh script per case, so the log and the alive count start empty.
        card_ = CardScript{};
        card_.cardNo = "8800001";
        card_.passwordMD5 = kPasswordMD5;
        dialogs_->Clear();
        EXPECT_TRUE(module_.CheckFeesMemberByBatch());
        EXPECT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
        EXPECT_EQ(card_.log, c.log);
        EXPECT_EQ(module_.CartCardNo, c.cardNoAfter);
        // The dialog must be destroyed before the check returns.
        EXPECT_EQ(card_.alive, 0);
        EXPECT_TRUE(module_.CartNeedCharge);
        // The charged balance recorded is the member's balance before charging, 1000, as set by
        // SelectMember.
        EXPECT_DOUBLE_EQ(module_.CartChargedBalance, 1000);
    }
}

TEST_F(CartMemberTest, TheStoredValueCheckRefusesAndPassesExactlyInCents) {
    AddOrder(2);
    AddOrder(1);  // 300.00 due
    // Each value names the single thing a case changes from a setup that would otherwise pass.
    enum class Change { None, OtherPayMode, NotFeesMember, NoMember, Cancel, WrongCard, WrongPassword };
    const Records none;
    const struct {
        const char* name;
        Change change;
        bool oneCard;
        double balance;
        bool answer;
        Records messages;
        bool charged;
        int dialogsShown;
    } cases[] = {
        {"balance exactly the total", Change::None, false, 300.00, true, none, true, 1},
        {"one cent short", Change::None, false, 299.99, false,
         {{DialogKind::Prompt, "会员卡中余额不足本次扣款，会员请充值。", "操作提示"}}, false, 1},
        {"another pay mode chosen", Change::OtherPayMode, false, 0, true, none, false, 0},
        {"not a stored-value member", Change::NotFeesMember, false, 1000, false,
         {{DialogKind::Warning, "不是有效的储值会员，请选择其它的支付方式！", "警告"}}, false, 0},
        {"no member", Change::NoMember, false, 1000, false,
         {{DialogKind::Warning, "不是有效的储值会员，请选择其它的支付方式！", "警告"}}, false, 0},
        {"cancelled", Change::Cancel, false, 1000, false, none, false, 1},
        {"another member's card", Change::WrongCard, true, 1000, false, {{DialogKind::Error, "卡号不正确", "错误"}},
         false, 1},
        {"wrong password", Change::WrongPassword, false, 1000, false, {{DialogKind::Error, "密码不正确", "错误"}},
         false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectMember(c.oneCard, c.balance);
        // With no known card, a one-card member is asked to swipe, so the card number is read from
        // the dialog.
        module_.CartCardNo.clear();  // a one-card member swipes
        // Set true before each case, so an expected false shows that the check cleared it.
        module_.CartNeedCharge = true;
        card_ = CardScript{};
        card_.cardNo = "8800001";
        card_.passwordMD5 = kPasswordMD5;
        switch (c.change) {
        case Change::None: break;
        case Change::OtherPayMode: form_.payModeChoice = "X"; break;
        case Change::NotFeesMember: module_.CartMemberIsFeesMember = false; break;
        case Change::NoMember: module_.CartMemberIDText.clear(); break;
        case Change::Cancel: card_.result = kCardDialogCancel; break;
        // A card number other than the member's; only the one-card case sets oneCard, which is
        // where the card is checked.
        case Change::WrongCard: card_.cardNo = "8800002"; break;
        // A hash that differs from the stored pay password.
        case Change::WrongPassword: card_.passwordMD5 = "d47674ac2c7e54972b55dccb0338e717"; break;
        }
        dialogs_->Clear();
        EXPECT_EQ(module_.CheckFeesMemberByBatch(), c.answer);
        EXPECT_EQ(dialogs_->Records(), c.messages);
        EXPECT_EQ(module_.CartNeedCharge, c.charged);
        EXPECT_EQ(std::count(card_.log.begin(), card_.log.end(), "shown"), c.dialogsShown);
        EXPECT_EQ(card_.alive, 0);
        if (c.change == Change::WrongCard || c.change == Change::WrongPassword) {
            // After a wrong card or password, the last thing done to the dialog is clearing its
            // card number field.
            EXPECT_EQ(card_.log.back(), "cardno ''");
        }
    }
}

TEST_F(CartMemberTest, TheBalanceIsComparedInCentsNotInBinaryFractions) {
    // Two one-seat orders at 0.1 and 0.2, whose double sum is not exactly 0.3, as the assertion
    // below makes sure.
    screens_.price = 0.1;
    AddOrder(1);
    screens_.price = 0.2;
    AddOrder(1);
    ASSERT_NE(module_.BatchReceivables(), 0.3);  // 0.1 + 0.2 as doubles
    const struct {
        double balance;
        bool answer;
    } cases[] = {{0.3, true}, {0.29, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.balance);
        SelectMember(false, c.balance);
        card_ = CardScript{};
        // This member is not one-card, so only the password is compared and no card number is
        // needed.
        card_.passwordMD5 = kPasswordMD5;
        EXPECT_EQ(module_.CheckFeesMemberByBatch(), c.answer);
        EXPECT_EQ(module_.CartNeedCharge, c.answer);
    }
}

TEST_F(CartMemberTest, EachOrderIsPostedInTurnAndARefusalStopsThePosts) {
    AddOrder(1);
    AddOrder(2);
    AddOrder(1);
    const std::vector<std::string> codes = Column("ORDERCODE");
    SelectMember(false, 1000);
    // The cost type expected in the post text is the name of pay mode "M" in the brief list.
    ASSERT_TRUE(module_.cdsPayModeBrief.Locate("PayModeCode", Variant("M")));
    const std::string costType = module_.cdsPayModeBrief.FieldByName("CName").AsString();
    module_.cdsPayModeBrief.First();  // the form's choice is what counts, not the list's row
    const std::string saleClass = module_.cdsSaleClass.FieldByName("CName").AsString();
    // The first post succeeds and the second is refused, so the third order is never posted.
    posts_.answers = {true, false};

    // The packet of each post holds the current order and the ones after it, so the first post
    // carries all three codes and the second the last two; after the refusal the method returns
    // false.
    EXPECT_TRUE(module_.SaveMemberSaleInfoByBatch_ByServer() == false);
    ASSERT_EQ(posts_.texts.size(), 2u);
    EXPECT_EQ(posts_.orderCodes[0], codes);
    EXPECT_EQ(posts_.orderCodes[1], (std::vector<std::string>{codes[1], codes[2]}));
    // The post text is CRLF-separated name=value lines: the member, the creator, the product, its
    // time and place, order source "O", the sale class and cost type names read above, empty
    // delivery fields, and the product group from the context.
    EXPECT_EQ(posts_.texts[0],
              "MC_MemberID=1001\r\nMC_Creater=zhangw\r\nMC_WareName=歌剧《茶花女》\r\n"
              "MC_WareTime=2026-12-17 19:30:00\r\nMC_PlaceName=东方大剧院歌剧厅\r\nMC_OrderSource=O\r\n"
              "MC_SaleClassName=" + saleClass + "\r\nMC_CostType=" + costType +
                  "\r\nMC_bPost=\r\nMC_Address=\r\nMC_UserName=\r\nMC_PhoneNumber=\r\nMC_PostMemo=\r\n"
                  "MC_ProductGroup=TC001\r\n");

    // All three when the server takes them; none by any other connection mode.
    posts_ = PostRecord{};
    // Under mode "Y" the batch save goes through the server and all three orders are posted.
    EXPECT_TRUE(module_.SaveMemberSaleInfoByBatch());
    EXPECT_EQ(posts_.texts.size(), 3u);
    // This choice leaves ConnectJexByDB unset, so reselecting the product switches the mode.
    screens_.choices.push_back(testing::HallChoice("P0000001"));  // mode "N"
    screens_.sections.push_back("H1");
    module_.ClearLoadedProductCode();
    module_.actSelectProductExecute();
    ASSERT_EQ(module_.ConnectJexByDB(), "N");
    posts_ = PostRecord{};
    // Under any other connection mode the save reports false and posts nothing.
    EXPECT_FALSE(module_.SaveMemberSaleInfoByBatch());
    EXPECT_TRUE(posts_.texts.empty());
}

// A member sale post that fails after the tickets are out is told, and the
// cart is closed all the same.
TEST_F(CartMemberTest, ARefusedMemberPostAfterPrintingIsToldAndTheCartStillCloses) {
    TProductChoice choice = testing::HallChoice("P0000001");
    choice.ConnectJexByDB = "Y";
    // Asks for the member purchase post after printing.
    choice.PostMemberPurchaInfo = "Y";
    screens_.choices.push_back(choice);
    screens_.sections.push_back("H1");
    module_.ClearLoadedProductCode();
    module_.actSelectProductExecute();
    screens_.price = 1280;  // the list price of level A
    AddOrder(2);
    module_.cdsOrderList.Edit();
    module_.cdsOrderList.FieldByName("SALECLASSCODE").SetAsString("SC01");  // the ordinary ticket
    module_.cdsOrderList.Post();
    const std::vector<std::string> codes = Column("ORDERCODE");
    module_.CartMemberID = 1001;
    module_.CartMemberIDText = "1001";
    // A member is searched, but the cart is paid in cash for its full receivables, so there is no
    // card charge and no member receipt.
    module_.CartMemberSearched = true;
    module_.AddPayModeMoney("X", "现金", "", module_.BatchReceivables());
    // The one post is refused.
    posts_.answers = {false};
    module_.actBatchAccountPrintExecute();
    // The print prompt comes first and the warning about the failed member save follows it; the
    // cart still closes and the form is hidden.
    EXPECT_EQ(dialogs_->Records(), (Records{{DialogKind::Prompt, "出票完毕!", "操作提示"},
                                            {DialogKind::Warning, "会员购票信息保存失败!，请与管理员联系", "警告"}}));
    ASSERT_EQ(posts_.orderCodes.size(), 1u);
    EXPECT_EQ(posts_.orderCodes[0], codes);
    EXPECT_TRUE(form_.receiptLines.empty()) << "no member receipt without the member card";
    EXPECT_FALSE(module_.CartOpen());
    EXPECT_FALSE(form_.showing);
}

// The member card pays the whole cart through "收款出票": the server charges
// the card once, the tickets come out, then the member receipt and the post.
TEST_F(CartMemberTest, AMemberCardCartIsChargedPrintedGivenItsReceiptAndPosted) {
    platform::testing::TempDir dir;
    ::setenv(platform::kSpoolDirVariable, (dir.Path() + "/spool").c_str(), 1);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    struct Restore {
        std::filesystem::path cwd;
        ~Restore() {
            std::filesystem::current_path(cwd);
            ::unsetenv(platform::kSpoolDirVariable);
        }
    } restore{before};

    TProductChoice choice = testing::HallChoice("P0000001");
    choice.ConnectJexByDB = "Y";
    choice.PostMemberPurchaInfo = "Y";
    screens_.choices.push_back(choice);
    screens_.sections.push_back("H1");
    module_.ClearLoadedProductCode();
    module_.actSelectProductExecute();
    screens_.price = 1280;
    AddOrder(2);
    // As the batch sale form leaves an order of the member's.
    module_.cdsOrderList.Edit();
    module_.cdsOrderList.FieldByName("SALECLASSCODE").SetAsString("SC01");
    // The order carries the member id and card number of the demo member.
    module_.cdsOrderList.FieldByName("MemberID").SetAsInteger(1001);
    module_.cdsOrderList.FieldByName("MEMBERCARDNO").SetAsString("80000001");
    module_.cdsOrderList.Post();
    // Card number and searched flag are overridden after SelectMember so they match the order's
    // card.
    SelectMember(false, 5000);
    module_.CartMemberCardNo = "80000001";  // the demo member's card
    module_.CartMemberSearched = true;
    card_.passwordMD5 = kPasswordMD5;
    // One "M" line for the full receivables: two seats at 1280 make 2560.
    module_.AddPayModeMoney("M", "会员卡", "", module_.BatchReceivables());
    module_.actBatchAccountPrintExecute();

    EXPECT_EQ(dialogs_->Records(), (Records{{DialogKind::Prompt, "出票完毕!", "操作提示"}}));
    EXPECT_FALSE(module_.CartOpen());
    TClientDataSet balance("balance");
    balance.SetData(demo_.Connection().GetData(impl_.ContextText(),
                                               "SELECT balance FROM QOR_MEMBER WHERE MEMBER_ID = 1001", {}));
    // The demo database balance, 5000 less 2560, equals 2440, so the card was charged for the cart
    // once.
    EXPECT_DOUBLE_EQ(balance.Fields(0).AsFloat(), 5000 - 2560);
    EXPECT_FALSE(form_.receiptLines.empty());
    EXPECT_EQ(posts_.texts.size(), 1u);
}

TEST_F(CartMemberTest, TheCartReceiptHasABlockPerOrderAndOneBalanceAfterBoth) {
    platform::testing::TempDir dir;
    ::setenv(platform::kSpoolDirVariable, (dir.Path() + "/spool").c_str(), 1);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    struct Restore {
        std::filesystem::path cwd;
        ~Restore() {
            std::filesystem::current_path(cwd);
            ::unsetenv(platform::kSpoolDirVariable);
        }
    } restore{before};

    // Two orders, 2 × 180 = 360 and 1 × 80 = 80, against a charged balance of 500.5, leaving 500.5
    // − 440 = 60.5.
    screens_.price = 180;
    AddOrder(2);  // 360
    screens_.price = 80;
    AddOrder(1);  // 80
    SelectMember(false, 500.5);
    module_.CartChargedBalance = 500.5;
    form_.receiptLines = {"an earlier receipt"};

    module_.printexpensedetail();
    const std::vector<std::string>& lines = form_.receiptLines;
    // Index of the first line equal to `text`, or the line count when there is none; comparing
    // against the size therefore tests presence.
    const auto at = [&lines](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) - lines.begin();
    };
    // One 32-dash separator and one show-name line per order block.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(32, '-')), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "演出名称: "), 2);
    // Blocks follow cart order: the 180 order's lines come before the 80 order's.
    EXPECT_LT(at("180      2"), at("80      1"));
    EXPECT_LT(at("2       360      无折扣%     360"), at("1       80      无折扣%     80"));
    // A single balance line, placed after the last order's block.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("本次消费后的卡内余额: ", 0) == 0; }),
              1);
    EXPECT_LT(at("1       80      无折扣%     80"), at("本次消费后的卡内余额: 60.5(元)"));
    EXPECT_NE(at("会员积分: 120"), static_cast<long>(lines.size()));
    EXPECT_NE(at("本次消费获得积分:3"), static_cast<long>(lines.size()));
    // Printing stores the balance left after the cart, so it is reset before the second print.
    EXPECT_DOUBLE_EQ(module_.CartChargedBalance, 60.5);
    EXPECT_TRUE(std::filesystem::exists(kReceiptFileName));
    EXPECT_FALSE(std::filesystem::is_empty(dir.Path() + "/spool"));

    module_.CartChargedBalance = 500.5;
    // The other receipt form keeps the balance line but has no points lines; `lines` refers to the
    // form's lines, so it sees this print's output.
    module_.printexpensedetailPLNQW();
    EXPECT_EQ(at("会员积分: 120"), static_cast<long>(lines.size()));
    EXPECT_EQ(at("本次消费获得积分:3"), static_cast<long>(lines.size()));
    EXPECT_NE(at("本次消费后的卡内余额: 60.5(元)"), static_cast<long>(lines.size()));
}

// --- the cart-order edit dialog ------------------------------------------------

class BatchOrderEditTest : public CartMemberTest {
protected:
    // Runs the dialog through the module's edit action; `work` plays the clerk.
    void Edit(std::function<void(TBatchOrderEdit&)> work) {
        // The edit action calls this callback in place of showing the dialog. The sale-class
        // module must exist while it runs, and the dialog lives only inside the call.
        screens_.edit = [work](TCDTicketOfficeShow& module) {
            ASSERT_NE(TicketOfficeShowDM, nullptr);
            TBatchOrderEdit edit(module);
            edit.InitializeParameters();
            work(edit);
        };
        module_.actEditBatchOrderExecute();
        // Cleared so a later edit action does not rerun this test's clerk.
        screens_.edit = nullptr;
    }
    // "LEVEL:SEATS:DISCOUNT:TICKETPRICE:TOTALPRICE:PRINTORIGINAL" of every level row, in order.
    static std::vector<std::string> Levels(TClientDataSet& levels) {
        std::vector<std::string> out;
        for (levels.First(); !levels.Eof(); levels.Next())
            out.push_back(levels.FieldByName("PRICELEVEL").AsString() + ":" +
                          levels.FieldByName("SEATAMOUNT").AsString() + ":" +
                          levels.FieldByName("DISCOUNT").AsString() + ":" +
                          levels.FieldByName("TICKETPRICE").AsString() + ":" +
                          levels.FieldByName("TOTALPRICE").AsString() + ":" +
                          levels.FieldByName("PRINTORIGINAL").AsString());
        return out;
    }
    std::vector<std::string> CartLevels() {
        TClientDataSet& levels = *module_.cdsDiscount();
        // The view filters out levels without seats; dropping the filter shows every level, and
        // the filter is restored afterwards.
        levels.SetFiltered(false);
        auto out = Levels(levels);
        levels.SetFiltered(true);
        return out;
    }
};

TEST_F(BatchOrderEditTest, EveryLevelIsCopiedAndWrittenBackRowForRow) {
    AddOrder(2);
    std::vector<std::string> copied;
    std::string seatText;
    Edit([&](TBatchOrderEdit& edit) {
        copied = Levels(edit.TempDiscount());
        seatText = edit.GetSelectSeatNumByPriceLevel();
        std::string text = "85";
        edit.SetDiscount(text);
        edit.actOKExecute();
    });
    // Both levels are copied, including empty level C. A discount of 85 on 100 gives 85 a seat and
    // 170 for two, written back to both levels with PRINTORIGINAL "N", and a single cash pay line
    // of 170.
    EXPECT_EQ(copied, (std::vector<std::string>{"A:2::100:200:", "C:0::100:0:"}));
    EXPECT_EQ(seatText, "A=2\r\nC=0\r\n");
    EXPECT_EQ(CartLevels(), (std::vector<std::string>{"A:2:85:85:170:N", "C:0:85:85:0:N"}));
    EXPECT_DOUBLE_EQ(module_.BatchReceivables(), 170);
    EXPECT_EQ(form_.realPrice, "170");
    TClientDataSet& pays = *module_.cdsOrderAccount();
    ASSERT_EQ(pays.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(pays.FieldByName("RELACCEPTABLES").AsFloat(), 170);
    EXPECT_EQ(pays.FieldByName("PAYMODECODE").AsString(), "X");
    // The view hides the empty level again, and the sale-class module went with the dialog.
    EXPECT_EQ(module_.cdsDiscount()->RecordCount(), 1);
    // The sale-class module created for the dialog is gone again after it closes.
    EXPECT_EQ(TicketOfficeShowDM, nullptr);
    EXPECT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
}

TEST_F(BatchOrderEditTest, CancelAndAFailingDialogLeaveTheCartAsItWas) {
    AddOrder(2);
    AddOrder(1);
    const std::vector<std::string> levels = CartLevels();
    Edit([](TBatchOrderEdit& edit) {
        std::string text = "50";
        edit.SetDiscount(text);
        edit.actCancelExecute();
    });
    // Cancel leaves the receivables at 300 and every level as it was.
    EXPECT_DOUBLE_EQ(module_.BatchReceivables(), 300);
    EXPECT_EQ(CartLevels(), levels);

    // A discount that is no integer changes nothing; the filter comes back after the error.
    screens_.edit = [](TCDTicketOfficeShow& module) {
        TBatchOrderEdit edit(module);
        edit.InitializeParameters();
        std::string text = "8x";
        edit.SetDiscount(text);
    };
    // A discount text that is not an integer raises ConvertError out of the edit action.
    EXPECT_THROW(module_.actEditBatchOrderExecute(), ConvertError);
    EXPECT_EQ(CartLevels(), levels);
    EXPECT_EQ(module_.cdsDiscount()->RecordCount(), 1);
    EXPECT_EQ(TicketOfficeShowDM, nullptr);
}

TEST_F(BatchOrderEditTest, PrintOptionsGoIntoTheOrderAndItsLevels) {
    AddOrder(2);
    const struct {
        const char* name;
        bool printPrice, formerly;
        std::string isPrintPrice, levelsPrintOriginal;
    } cases[] = {
        {"print price off keeps the levels", false, true, "N", "K"},
        {"face price", true, true, "Y", "Y"},
        {"discounted price", true, false, "Y", "N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Marks the levels so that one left alone shows.
        TClientDataSet& levels = *module_.cdsDiscount();
        levels.SetFiltered(false);
        for (levels.First(); !levels.Eof(); levels.Next()) {
            levels.Edit();
            // "K" is a marker, so a level the dialog does not write back still shows it.
            levels.FieldByName("PRINTORIGINAL").SetAsString("K");
            levels.Post();
        }
        levels.SetFiltered(true);
        Edit([&](TBatchOrderEdit& edit) {
            edit.Controls.printPrice = c.printPrice;
            edit.Controls.formerlyPrice = c.formerly;
            edit.Controls.discountPrice = !c.formerly;
            edit.actOKExecute();
        });
        EXPECT_EQ(module_.cdsOrderList.FieldByName("ISPRINTPRICE").AsString(), c.isPrintPrice);
        EXPECT_EQ(module_.cdsOrderList.FieldByName("PRINTTICKET").AsString(), "1");
        EXPECT_EQ(module_.cdsOrderList.FieldByName("SYSTEMBOOKING").AsString(), "N");
        for (const std::string& level : CartLevels())
            EXPECT_EQ(level.substr(level.rfind(':') + 1), c.levelsPrintOriginal) << level;
    }
}

TEST_F(BatchOrderEditTest, TheFreeDiscountRoundsByTheSwitch) {
    screens_.price = 110;
    AddOrder(2);
    const struct {
        int mode;
        const char* ticketPrice;
        double receivables;
    } cases[] = {{1, "94", 188}, {2, "93", 186}, {0, "93.5", 187}, {3, "93.5", 187}};
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        std::vector<std::string> levels;
        double receivables = 0;
        std::string payMode, longText = "85";
        Edit([&](TBatchOrderEdit& edit) {
            edit.EditPriceRoundingMode = c.mode;
            edit.SetDiscount(longText);
            levels = Levels(edit.TempDiscount());
            receivables = edit.TempOrder.FieldByName("RECEIVABLES").AsFloat();
            edit.TempOrderAccount().First();
            payMode = edit.TempOrderAccount().FieldByName("PAYMODECODE").AsString();
            EXPECT_DOUBLE_EQ(edit.TempOrderAccount().FieldByName("RELACCEPTABLES").AsFloat(), c.receivables);
            edit.actCancelExecute();
        });
        ASSERT_EQ(levels.size(), 2u);
        EXPECT_EQ(levels[0], std::string("A:2:85:") + c.ticketPrice + ":" +
                                 FloatToStr(c.receivables) + ":");
        EXPECT_DOUBLE_EQ(receivables, c.receivables);
        EXPECT_EQ(payMode, "X");
    }
    // Only four characters are kept.
    Edit([](TBatchOrderEdit& edit) {
        std::string text = "85000";
        edit.SetDiscount(text);
        // SetDiscount cuts the text in place to its first four characters.
        EXPECT_EQ(text, "8500");
        edit.actCancelExecute();
    });
}

// Offered policies, the repricing a choice causes, and the controls the choice sets.
TEST_F(BatchOrderEditTest, OnlyPoliciesTheSeatsMayHaveAreOfferedAndAChoiceReprices) {
    AddOrder(2);
    std::vector<std::string> offered;
    std::vector<std::string> before, after;
    TBatchOrderEditControls controls;
    std::string key;
    Edit([&](TBatchOrderEdit& edit) {
        TClientDataSet& list = TicketOfficeShowDM->cdsSaleClass;
        for (list.First(); !list.Eof(); list.Next()) offered.push_back(list.FieldByName("SALECLASSCODE").AsString());
        std::string text = "50";
        edit.SetDiscount(text);
        before = Levels(edit.TempDiscount());
        // An empty choice must leave the levels exactly as the 50 discount left them.
        edit.ChangeSaleClass("");  // no choice changes nothing
        EXPECT_EQ(Levels(edit.TempDiscount()), before);
        edit.ChangeSaleClass("SC01");
        after = Levels(edit.TempDiscount());
        controls = edit.Controls;
        key = edit.SaleClassKey();
        edit.actCancelExecute();
    });
    // The member-class policy (eligible "3") is not offered here.
    EXPECT_EQ(offered, (std::vector<std::string>{"SC01", "SC06"}));
    EXPECT_EQ(before[0], "A:2:50:50:100:");
    // A percentage policy leaves the levels' DISCOUNT as it was.
    EXPECT_EQ(after[0], "A:2:50:100:200:");
    EXPECT_EQ(key, "SC01");
    // The choice also resets the discount text to "100" and selects printing the discounted price.
    EXPECT_EQ(controls.discountText, "100");
    EXPECT_TRUE(controls.printPrice);
    EXPECT_FALSE(controls.formerlyPrice);
    EXPECT_TRUE(controls.discountPrice);
    EXPECT_TRUE(controls.discountEnabled);
    EXPECT_TRUE(controls.printControlsEnabled);
    EXPECT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
}

TEST_F(BatchOrderEditTest, AChangedCurrentOrderIsNotOverwritten) {
    AddOrder(2);
    AddOrder(1);
    const std::vector<std::string> levels = CartLevels();
    bool written = true;
    Edit([&](TBatchOrderEdit& edit) {
        std::string text = "50";
        edit.SetDiscount(text);
        // Another order is made current while the dialog is open, so the write-back must refuse.
        module_.cdsOrderList.First();  // another order became current meanwhile
        written = edit.SetEditOrderInfo();
        // The refused write-back leaves the dialog's order copy empty.
        EXPECT_TRUE(edit.TempOrder.IsEmpty());
        // Moves back to the last order, the one the dialog was opened on, before the dialog
        // closes.
        module_.cdsOrderList.Last();
    });
    EXPECT_FALSE(written);
    // The refusal gives one warning; the receivables stay 300 and the levels are unchanged.
    EXPECT_EQ(dialogs_->Records(), (Records{{DialogKind::Warning, "订单修改失败！", "警告"}}));
    EXPECT_DOUBLE_EQ(module_.BatchReceivables(), 300);
    EXPECT_EQ(CartLevels(), levels);
}

}  // namespace
}  // namespace qor
