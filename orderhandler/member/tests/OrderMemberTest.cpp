// Order handling's member steps against the member system's fake peers: the
// look-up, the posts of each connection mode, the member receipt and the
// statement as the receipt printer's spool holds them, and the reprint.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Clock.h"
#include "MemberSysTestSupport.h"
#include "OrderHandlerCommon.h"
#include "OrderMember.h"
#include "RawReceipt.h"
#include "RawSpooler.h"
#include "TextCodec.h"

namespace qor::testing {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using Lines = std::vector<std::string>;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Title, ESC M 1, the lines after the first, two line feeds and the cut, each closed by CR LF.
std::string Document(const std::string& title, const Lines& lines) {
    // The title replaces lines[0], so the loop starts at index 1.
    std::string bytes = Utf8ToGbk(title) + "\r\n\x1b\x4d\x31\r\n";
    for (std::size_t i = 1; i < lines.size(); ++i) bytes += Utf8ToGbk(lines[i]) + "\r\n";
    return bytes + "\x0a\r\n\x0a\r\n\x0a\x1d\x56\x31\r\n";
}

// The reprint title is padded differently, so an original print and a reprint of the same lines
// yield different bytes.
const std::string kOrderTitle = std::string(15, ' ') + "欢迎购票" + std::string(17, ' ');
const std::string kReprintTitle = std::string(14, ' ') + "欢迎购票" + std::string(15, ' ');

std::unique_ptr<TodrHSeatInfoRecord> Seat(const std::string& level, double price, int amount, double total,
                                          int discount) {
    auto seat = std::make_unique<TodrHSeatInfoRecord>();
    seat->PriceLevel = level;
    seat->Price = price;
    seat->SeatAmount = amount;
    seat->TotalPrice = total;
    seat->Discount = discount;
    return seat;
}

class OrderMemberTest : public MemberSysTest {
protected:
    void SetUp() override {
        MemberSysTest::SetUp();
        AddDefaultAddressRow("N");
        previous_ = std::filesystem::current_path();
        // Work happens inside a fresh temporary folder, so a relative file name such as the
        // receipt file resolves there and starts absent in each test.
        std::filesystem::current_path(work_.Path());
        ::setenv(platform::kSpoolDirVariable, spool_.Path().c_str(), 1);
        // Sub-owner TC001 is one whose receipts carry the points line; ReceiptBytesByLoginSubOwner
        // switches it per case.
        SetOrderHandlingOperator("TC001");
        // One member row for the server look-up: a stored-value member of centre TC001 with card
        // 80000001, balance 500 and 1200 points.
        server_->userInfoAnswer = ServerMemberPacket(
            {{"1001", "80000001", "1", "孙丽", "1", "金卡会员", "01", "储值卡", "1", "110101198001010011",
              "01065550100", "13800000001", "", "", 500.0, "1", "1200", "TC001", "h4sh", "t", "", "", "2"}});

        order_.OrderCode = "0100000A";
        order_.MemberID = "1001";
        order_.IsFeeMember = "Y";
        // The order's card differs from the member's card 80000001, so each test shows which of
        // the two a receipt prints; only the loyalty mode uses the order's.
        order_.MemberCardNo = "80000009";
        order_.ProductCode = "P0001";
        order_.ProductName = "天鹅湖";
        order_.PlaceName = "大剧院";
        order_.ProductHappenTime = EncodeDateTime(2026, 12, 20, 19, 30);
        order_.SaleClassName = "会员价(96%)";
        order_.CustomerName = "孙丽";
        order_.CustomerCellPhone = "13800000001";
        order_.ShippingWay.Code = "2";
        order_.ShippingAddress = "东城区1号";
        order_.ShippingComment = "下午送";
        order_.ProductOwnerGroup = "G01";
        order_.InvoiceHead = "某公司";
        order_.OrderStatus.Code = "R";
        order_.SeatCount = 3;
        // Receivables 120 is the discounted total: 125 at 96% gives 120, and the receipt balance
        // is 500 - 120 = 380.
        order_.Receivables = 120;
        // Three seats at two levels; a second row of level A and a row without seats add no line.
        auto seats = std::make_unique<TodrHSeatInfoList>();
        seats->Add(Seat("A", 50, 2, 96, 96));
        seats->Add(Seat("C", 30, 0, 0, 100));
        // This duplicate level A row adds nothing: only the first seat of a level is used, so the
        // count is 2 + 1 = 3 and the price sum 2×50 + 25 = 125.
        seats->Add(Seat("A", 50, 2, 96, 96));
        seats->Add(Seat("B", 25, 1, 24, 96));
        order_.SetSeats(std::move(seats));
    }
    // Restores the environment and the working folder so later tests in the binary see neither the
    // spool override nor the temporary folder.
    void TearDown() override {
        ::unsetenv(platform::kSpoolDirVariable);
        std::filesystem::current_path(previous_);
        MemberSysTest::TearDown();
    }

    // The context is serialised into the order-handling context, which the look-up then works
    // under; LookUpWorksAsTheOrderHandlingOperator checks this login user code.
    static void SetOrderHandlingOperator(const std::string& subOwner) {
        TQORContext context;
        context.SetLoginNodeCode("01");
        context.SetLoginGroupCode("TC001");
        context.SetLoginGroupName("东城票务中心");
        context.SetLoginUserCode("lina");
        context.ContextEx().SetLoginSubOwnerCode(subOwner);
        _odrHContext().SetAsString(context.AsString());
    }

    // Returns the bytes of each job spooled for the receipt printer, in the order SpooledJobs
    // lists them.
    std::vector<std::string> ReceiptJobs() const {
        std::vector<std::string> jobs;
        for (const auto& job : platform::SpooledJobs(kReceiptPrinter)) jobs.push_back(ReadFile(job.file));
        return jobs;
    }

    // A server-mode ("Y") member with balance 500, matching the looked-up row except IsOneCard.
    TOrderMemberInfoItem Member() const {
        return {"孙丽", "1001", "Y", "500", "Y", "80000001", "TC001", "h4sh", "1200", "false"};
    }

    // Builds the expected receipt lines. The points line follows the card line only when
    // withPoints is set, and the balance line is passed in because it depends on where the member
    // item came from.
    Lines ReceiptLines(bool withPoints, const std::string& card, const std::string& balanceLine) const {
        Lines lines = {"   欢迎购票", "购票院线：东城票务中心", "会员姓名: 孙丽", "会员卡号: " + card};
        if (withPoints) lines.push_back("会员积分: 1200");
        for (const char* line : {"本次消费详情:", "消费时间: 2026-12-15 14:05:09", "演出名称: ", "天鹅湖",
                                 "演出时间: 2026-12-20", "演出剧场: 大剧院", "票价(元)  数量", "50      2",
                                 "25      1", "总数量  总价(元)  折扣  折扣后总金额(元)",
                                 "3       125      96%     120.00"})
            lines.push_back(line);
        lines.push_back(balanceLine);
        lines.insert(lines.end(), {"", "客户签名: ______________________", ""});
        return lines;
    }

    TodrHOrderInfoRecord order_;
    platform::testing::TempDir work_, spool_;
    std::filesystem::path previous_;
    ScopedClock clock_{EncodeDateTime(2026, 12, 15, 14, 5, 9)};
};

// The saved receipt file holds every line in GBK, each ended by CR LF, without the title and
// printer codes that Document adds.
std::string FileBytes(const Lines& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += Utf8ToGbk(line) + "\r\n";
    return bytes;
}

TEST_F(OrderMemberTest, ReceiptBytesByLoginSubOwner) {
    struct Case {
        const char* subOwner;
        bool withPoints;
    };
    for (const Case& c : {Case{"TC001", true}, Case{kNoPointsSubOwner, false}}) {
        SCOPED_TRACE(c.subOwner);
        // Emptying the receipt printer's spool folder makes ReceiptJobs see only this case's job.
        std::filesystem::remove_all(spool_.Path() + "/" + kReceiptPrinter);
        SetOrderHandlingOperator(c.subOwner);
        EXPECT_TRUE(PrintOrderMemberReceipt(order_, Member(), Now()));
        const Lines lines = ReceiptLines(c.withPoints, "80000001", "本次消费后卡内余额:380(元)");
        EXPECT_EQ(ReceiptJobs(), std::vector<std::string>{Document(kOrderTitle, lines)});
        EXPECT_EQ(ReadFile(kReceiptFileName), FileBytes(lines));
    }
}

TEST_F(OrderMemberTest, BothVariantsOnRequestAndNoPointsEarnedLine) {
    const Lines standard = OrderMemberReceiptLines(order_, Member(), true, Now());
    EXPECT_EQ(standard, ReceiptLines(true, "80000001", "本次消费后卡内余额:380(元)"));
    // The points-less variant is checked through the file it saves, not through the printer.
    EXPECT_TRUE(printexpensedetailPLNQW(order_, Member(), Now()));
    EXPECT_EQ(ReadFile(kReceiptFileName), FileBytes(ReceiptLines(false, "80000001", "本次消费后卡内余额:380(元)")));
    // Neither receipt has a points-earned line.
    for (const std::string& line : standard) EXPECT_EQ(line.find("获得积分"), std::string::npos) << line;
}

TEST_F(OrderMemberTest, LoyaltyModeReceiptShowsTheOrdersCardAndTheBigBalance) {
    // In mode "H" the item comes from the order, with card 80000009 and balance 10000000, so the
    // receipt shows 10000000 - 120 = 9999880.
    const auto item = GetOrderMemberInfo(order_, "H", *dialogs_);
    ASSERT_TRUE(item);
    EXPECT_EQ(OrderMemberReceiptLines(order_, *item, false, Now()),
              ReceiptLines(false, "80000009", "本次消费后卡内余额:9999880(元)"));
}

TEST_F(OrderMemberTest, WithoutThePrinterTheReceiptIsStillSaved) {
    // A file where the spool folder should be: the queue cannot take the job.
    const std::string blocked = work_.File("blocked");
    // A regular file where the spool folder should be makes the queue refuse the job, yet the
    // receipt file is still written and no dialog appears.
    std::ofstream(blocked) << "x";
    ::setenv(platform::kSpoolDirVariable, blocked.c_str(), 1);
    EXPECT_FALSE(printexpensedetail(order_, Member(), Now()));
    EXPECT_EQ(ReadFile(kReceiptFileName), FileBytes(ReceiptLines(true, "80000001", "本次消费后卡内余额:380(元)")));
    EXPECT_TRUE(dialogs_->Empty());
}

TEST_F(OrderMemberTest, StatementBytesByOrderStatus) {
    struct Case {
        const char* status;
        const char* text;
    };
    // Each status code maps to its payment text; "P" has none, so the line ends after the label.
    const Case cases[] = {{"R", "已支付"}, {"A", "已提票"}, {"B", "未处理"}, {"C", "已取消"}, {"P", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::filesystem::remove_all(spool_.Path() + "/" + kReceiptPrinter);
        order_.OrderStatus.Code = c.status;
        EXPECT_TRUE(PrintOrderStatement(order_));
        // The first line is dropped by Document in favour of the order title.
        const Lines lines = {std::string(20, ' '),
                             "演出名称:天鹅湖",
                             "演出时间: 2026-12-20 19:30",
                             "订单号: 0100000A",
                             std::string("支付状态: ") + c.text,
                             "票价(元):50 数量:2",
                             "票价(元):25 数量:1",
                             "总数量: 3",
                             "总价(元): 125 折扣: 96%",
                             "折扣后总金额(元):120.00",
                             "顾客姓名: 孙丽",
                             "手机: 13800000001"};
        EXPECT_EQ(ReceiptJobs(), std::vector<std::string>{Document(kOrderTitle, lines)});
    }
    // Printing a statement leaves no receipt file behind, so a later reprint cannot pick up a
    // statement.
    EXPECT_FALSE(std::filesystem::exists(kReceiptFileName)) << "the statement is not kept";
}

TEST_F(OrderMemberTest, ReprintWithAndWithoutTheFile) {
    // With no saved receipt the reprint prompts once and spools nothing.
    EXPECT_FALSE(ReprintMemberReceipt(*dialogs_));
    const std::vector<DialogRecord> noReceipt = {{DialogKind::Prompt, "没有小票信息，不能重打！", "操作提示"}};
    EXPECT_EQ(dialogs_->Records(), noReceipt);
    EXPECT_TRUE(ReceiptJobs().empty());

    ASSERT_TRUE(printexpensedetail(order_, Member(), Now()));
    EXPECT_TRUE(ReprintMemberReceipt(*dialogs_));
    const Lines lines = ReceiptLines(true, "80000001", "本次消费后卡内余额:380(元)");
    // The reprint spools the saved lines again under the reprint title, after the original job.
    EXPECT_EQ(ReceiptJobs(), (std::vector<std::string>{Document(kOrderTitle, lines), Document(kReprintTitle, lines)}));
    EXPECT_EQ(dialogs_->Records().size(), 1u) << "no further message";
}

TEST_F(OrderMemberTest, LookUpByDialogModeAndAnswer) {
    const DialogRecord noMember{DialogKind::Prompt, "没有查到会员信息，请与管理员联系！", "操作提示"};
    const DialogRecord notOfTheCentre{DialogKind::Prompt,
                                      "没有查到会员信息，请与管理员联系！\n订单的会员（会员号 1001，卡号 80000009）"
                                      "不是本票务中心 TC001 的会员，请由该会员所属票务中心的操作员取票。",
                                      "操作提示"};
    const DialogRecord failed{DialogKind::Prompt, "网络故障，无法查询到会员卡里的金额，请与管理员联系！", "操作提示"};
    const TOrderMemberInfoItem found{"孙丽", "1001", "Y", "500", "Y", "80000001", "TC001", "h4sh", "1200", "true"};
    // In mode "H" the item is built from the order even when the server finds nobody: card
    // 80000009, connection mode "H", and no name, password or points.
    const TOrderMemberInfoItem fromOrder{"", "1001", "Y", "10000000", "H", "80000009", "TC001", "", "", "false"};
    struct Case {
        const char* name;
        bool several;
        const char* mode;
        bool answer;  // the server finds the member
        bool throws;  // the agent cannot be reached
        std::optional<TOrderMemberInfoItem> item;
        std::vector<DialogRecord> shown;
    };
    const std::vector<Case> cases = {
        {"one, found", false, "Y", true, false, found, {}},
        {"one, nobody", false, "Y", false, false, std::nullopt, {notOfTheCentre}},
        {"one, unknown mode", false, "X", true, false, std::nullopt, {noMember}},
        {"one, loyalty mode from the order", false, "H", false, false, fromOrder, {}},
        {"one, failure", false, "Y", true, true, std::nullopt, {failed}},
        {"several, found", true, "Y", true, false, found, {}},
        {"several, nobody", true, "Y", false, false, std::nullopt, {}},
        {"several, failure", true, "Y", true, true, std::nullopt, {failed}},
    };
    const DataPacket answer = server_->userInfoAnswer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->Clear();
        server_->userInfoCalls.clear();
        // An empty packet stands for "member not found".
        server_->userInfoAnswer = c.answer ? answer : DataPacket();
        if (c.throws)
            SetMemberSysAgentFactory([]() -> std::shared_ptr<IMemberSysAgent_ZKQ> {
                throw std::runtime_error("no route to host");
            });
        else
            SetMemberSysAgentFactory({});
        const auto item = c.several ? GetOrdersMemberInfo(order_, c.mode, *dialogs_)
                                    : GetOrderMemberInfo(order_, c.mode, *dialogs_);
        EXPECT_EQ(item.has_value(), c.item.has_value());
        if (item && c.item) {
            const TOrderMemberInfoItem& a = *item;
            const TOrderMemberInfoItem& e = *c.item;
            EXPECT_EQ((Lines{a.MemberName, a.MemberID, a.IsFeesMember, a.Balance, a.ConnectMode, a.CardNo,
                             a.GroupCode, a.PayPassword, a.Points, a.IsOneCard}),
                      (Lines{e.MemberName, e.MemberID, e.IsFeesMember, e.Balance, e.ConnectMode, e.CardNo,
                             e.GroupCode, e.PayPassword, e.Points, e.IsOneCard}));
        }
        EXPECT_EQ(dialogs_->Records(), c.shown);
        // The server is asked only in mode "Y" and when reachable, once per look-up, with the
        // member id as the only criterion.
        if (std::string(c.mode) == "Y" && !c.throws) {
            ASSERT_EQ(server_->userInfoCalls.size(), 1u);
            EXPECT_EQ(server_->userInfoCalls[0][1], "1001") << "the member id is the only criterion";
            EXPECT_EQ(server_->userInfoCalls[0][2], "");
        }
    }
    SetMemberSysAgentFactory({});
}

TEST_F(OrderMemberTest, LookUpWorksAsTheOrderHandlingOperator) {
    ASSERT_TRUE(GetOrdersMemberInfo(order_, "Y", *dialogs_));
    EXPECT_EQ(_QORContext().LoginUserCode(), "lina");
}

TEST_F(OrderMemberTest, ServerPostCarriesTheOrdersLines) {
    EXPECT_TRUE(PostOrderMember(order_, false, "Y", "会员卡", Now(), *dialogs_));
    ASSERT_EQ(server_->postCalls.size(), 1u);
    EXPECT_EQ(server_->postCalls[0].op, "ComsumeInfoPost_OrderHandle");
    EXPECT_EQ(server_->postCalls[0].orderCode, "0100000A");
    EXPECT_EQ(server_->postCalls[0].consumeText,
              "MC_MemberID=1001\r\nMC_Creater=lina\r\nMC_WareName=天鹅湖\r\nMC_WareTime=2026-12-20 19:30:00\r\n"
              "MC_PlaceName=大剧院\r\nMC_OrderSource=O\r\nMC_SaleClassName=会员价(96%)\r\nMC_CostType=会员卡\r\n"
              "MC_bPost=2\r\nMC_Address=东城区1号\r\nMC_UserName=孙丽\r\nMC_PhoneNumber=13800000001\r\n"
              "MC_PostMemo=下午送\r\nMC_ProductGroup=G01");

    // A zero answer from the server turns the post into a failure.
    server_->postAnswer = 0;
    EXPECT_FALSE(PostOrderMember(order_, false, "Y", "会员卡", Now(), *dialogs_));
}

TEST_F(OrderMemberTest, SoapPostCarriesTwoTicketLines) {
    std::filesystem::create_directory(PrintFolder());
    // The handling time given here, not the test clock, appears as MC_Time in the post.
    EXPECT_TRUE(PostOrderMember(order_, false, "N", "会员卡", EncodeDateTime(2026, 12, 15, 14, 6), *dialogs_));
    ASSERT_FALSE(soap_->calls.empty());
    const std::string& call = soap_->calls.back();
    ASSERT_EQ(call.rfind("ComsumeInfoPost(", 0), 0u) << call;
    // MC_PriceSum is the 125 before discount, MC_Cost the 120 after, and CostSum 24 is level B's
    // single seat.
    for (const char* part : {"MC_Time=\"2026-12-15 14:06:00\"", "MC_PriceSum=\"125\"", "MC_Cost=\"120\"",
                             "MC_Discount=\"96\"", "MC_bPost=\"2\"", "MC_OrderCode=\"0100000A\"",
                             "MC_WareCode=\"P0001\"", "MC_InvoiceHead=\"某公司\"", "MC_ProduceGroup=\"G01\"",
                             "PriceLevel=\"A\"", "PriceLevel=\"B\"", "WareNum=\"2\"", "CostSum=\"24\""})
        EXPECT_NE(call.find(part), std::string::npos) << part;
    EXPECT_EQ(call.find("PriceLevel=\"C\""), std::string::npos) << "a level without seats adds no line";
}

TEST_F(OrderMemberTest, LoyaltyPostByReply) {
    // The agent answers a refusal with empty text; the prompt shows what the agent answered.
    struct Case {
        const char* reply;
        bool ok;
    };
    // Only the first reply counts as success; a refusal and an empty reply both fail and each
    // raise a prompt.
    for (const Case& c : {Case{"A00006成功", true}, Case{"E00001卡号不存在", false}, Case{"", false}}) {
        SCOPED_TRACE(c.reply);
        dialogs_->Clear();
        kalvimor_->postedLines.clear();
        kalvimor_->replyAnswer = c.reply;
        EXPECT_EQ(PostOrderMember(order_, false, "H", "会员卡", Now(), *dialogs_), c.ok);
        ASSERT_EQ(kalvimor_->postedLines.size(), 1u);
        // The ticket lines travel as "|"-joined lists in level order A then B, e.g.
        // CL_WareNum=2|1.
        for (const char* part : {"order_number=0100000A", "MC_PriceSum=125", "MC_Discount=96", "MC_Isonecard=N",
                                 "CL_PriceLevel=A|B", "CL_WarePrice=50|25", "CL_WareNum=2|1", "CL_CostSum=96|24",
                                 "MC_UserName=孙丽", "MC_OrderSource=O"})
            EXPECT_NE(kalvimor_->postedLines[0].find(part), std::string::npos) << part;
        if (c.ok)
            EXPECT_TRUE(dialogs_->Empty());
        else
            EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Prompt, "", "操作提示"}}));
    }
}

TEST_F(OrderMemberTest, PrintNoteFlagBySourceAndPayMode) {
    server_->Exec(
        "create table QOR_PAYMODE (PAYMODECODE text, CNAME text, Display int);"
        "create table QOR_PAYMODE_DISPLAY (PAYMODECODE text, ACTIONMODULE text, IsPrintNote text);"
        "create table QOR_CREDIT_COMPONY (NodeCode text, ISValid text, OwnerCode text, COMPONY_CODE text,"
        " COMPONY_NAME text);"
        "insert into QOR_PAYMODE values ('1', '现金', 1), ('M', '会员卡', 2);"
        "insert into QOR_PAYMODE_DISPLAY values ('1', '02', 'N'), ('M', '02', 'Y'), ('1', '03', 'Y'),"
        " ('M', '03', 'N'), ('M', '', 'Y');");
    struct Case {
        const char* from;
        const char* payMode;
        bool printNote;
    };
    const Case cases[] = {{"2", "M", true}, {"2", "1", false}, {"3", "1", true}, {"3", "M", false},
                          {"3", "9", false}, {"1", "M", true}, {"1", "1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "/" + c.payMode);
        EXPECT_EQ(OrderNeedPrintNote(c.from, c.payMode), c.printNote);
    }
}

TEST_F(OrderMemberTest, PostWithoutMemberOrMode) {
    // A member id of -1 means the order has no member: the post succeeds without contacting
    // anything.
    order_.MemberID = "-1";
    EXPECT_TRUE(PostOrderMember(order_, false, "H", "现金", Now(), *dialogs_)) << "no member: nothing to post";
    EXPECT_TRUE(kalvimor_->postedLines.empty());
    order_.MemberID = "1001";
    // Any mode other than "Y", "N" or "H" fails, and the check is case-sensitive, so "y" fails
    // too; nothing reaches either back end.
    for (const char* mode : {"", "X", "y"}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(PostOrderMember(order_, false, mode, "会员卡", Now(), *dialogs_));
    }
    EXPECT_TRUE(server_->postCalls.empty());
    EXPECT_TRUE(kalvimor_->postedLines.empty());
}

}  // namespace
}  // namespace qor::testing
