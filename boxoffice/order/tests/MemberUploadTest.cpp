// The member sale reported to the member system in the form of each connection mode.

#include <gtest/gtest.h>

#include "CADBPipe.h"
#include "Clock.h"
#include "MemberTestSupport.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::TClientDataSet;
using Lines = std::vector<std::string>;

// One price-level row of the order: code, unit price, seat count as text, and total. The totals
// are chosen at the discount of 80 that Order writes, e.g. 180 × 2 × 0.8 = 288 and 80 × 1 × 0.8 =
// 64.
struct Level {
    const char* code;
    double price;
    const char* seats;  // as the row holds it; nullptr leaves it empty
    double total;
};

class MemberUploadTest : public testing::OrderShowTest {
protected:
    // Fixes the show, time, place, owner group, sale class and member id that appear in every
    // expected upload. It also sets pay mode "M", which the ByServer text turns into cost type
    // 会员卡, while "X" gives 现金.
    MemberUploadTest() : module_(MakeModule()) {
        module_->SetControls(&controls_);
        module_->SetProductName("茶花女");
        module_->SetHappenTime("2026-12-20 19:30");
        module_->SetPlaceName("歌剧院");
        module_->SetProductOwnerGroup("DF001");
        module_->SetSaleClassName("会员票");
        module_->SetMemberID(1001);
        controls_.payModeCode = "M";
    }

    // An order of the given level rows, with its creation time and invoice head.
    void Order(const std::vector<Level>& levels, double receivables = 352) {
        // Writes one order row and then one level row per entry into cdsDiscount, all under order
        // O000000042 and each at discount 80. Receivables default to 352 = 288 + 64, the amount
        // due on the two-level order most tests use.
        TClientDataSet& order = module_->cdsOrder;
        order.Append();
        order.FieldByName("NODECODE").SetAsString("01");
        order.FieldByName("ORDERCODE").SetAsString("O000000042");
        order.FieldByName("PRODUCTCODE").SetAsString("P0000001");
        order.FieldByName("CREATETIME").SetAsDateTime(EncodeDateTime(2026, 12, 15, 14, 5, 9));
        order.FieldByName("RECEIVABLES").SetAsFloat(receivables);
        order.FieldByName("InvoiceHead").SetAsString("东方公司");
        order.Post();
        TClientDataSet& rows = module_->cdsDiscount();
        for (const Level& l : levels) {
            rows.Append();
            rows.FieldByName("NODECODE").SetAsString("01");
            rows.FieldByName("ORDERCODE").SetAsString("O000000042");
            rows.FieldByName("PRICELEVEL").SetAsString(l.code);
            rows.FieldByName("PRICE").SetAsFloat(l.price);
            // A null seats pointer leaves SEATAMOUNT unset. The N-mode test uses this for level D,
            // which then yields no ticket line.
            if (l.seats) rows.FieldByName("SEATAMOUNT").SetAsString(l.seats);
            rows.FieldByName("TOTALPRICE").SetAsFloat(l.total);
            rows.FieldByName("DISCOUNT").SetAsInteger(80);
            rows.Post();
        }
        // The level rows stand on their last row, as after gathering.
        rows.Last();
    }
    // The creation time in the dataset's own text form, so expectations follow whatever format
    // AsString gives instead of a fixed literal.
    std::string CreateTimeText() { return module_->cdsOrder.FieldByName("CREATETIME").AsString(); }

    // Declared before the module, so the agent's scope begins before the module is built and ends
    // after it is destroyed, since members are destroyed in reverse order.
    testing::ScopedRecordingAgent agent_;
    testing::MemberControls controls_;
    std::unique_ptr<TCDTicketOfficeOrderShow> module_;
};

// Mode Y posts through the server in one call with posting and printing on. It sends the whole
// order packet and a CRLF-joined text of fourteen name=value lines, whose delivery fields stay
// empty.
TEST_F(MemberUploadTest, ModeYSendsTheOrderPacketAndFourteenLines) {
    module_->SetConnectJexByDB("Y");
    Order({{"A", 180, "2", 288}, {"C", 80, "1", 64}});
    EXPECT_TRUE(module_->SaveMemberSaleInfo());
    // print=1 here follows pay mode "M"; the second half shows that "X" turns printing off.
    ASSERT_EQ(agent_.record.calls, Lines{"ByServer post=1 print=1"});
    EXPECT_EQ(agent_.record.texts.at(0),
              "MC_MemberID=1001\r\nMC_Creater=zhangw\r\nMC_WareName=茶花女\r\nMC_WareTime=2026-12-20 19:30\r\n"
              "MC_PlaceName=歌剧院\r\nMC_OrderSource=O\r\nMC_SaleClassName=会员票\r\nMC_CostType=会员卡\r\n"
              "MC_bPost=\r\nMC_Address=\r\nMC_UserName=\r\nMC_PhoneNumber=\r\nMC_PostMemo=\r\n"
              "MC_ProductGroup=DF001\r\n");
    // The packet is the order dataset's data as it stands, compared whole.
    EXPECT_EQ(agent_.record.packets.at(0), module_->cdsOrder.Data());

    // Cash prints no note; a refused post is the answer.
    controls_.payModeCode = "X";
    // SaveMemberSaleInfo's result follows the agent's answer, so a refused post makes it return
    // false.
    agent_.record.postAnswer = false;
    EXPECT_FALSE(module_->SaveMemberSaleInfo());
    EXPECT_EQ(agent_.record.calls.back(), "ByServer post=1 print=0");
    EXPECT_NE(agent_.record.texts.back().find("MC_CostType=现金\r\n"), std::string::npos);
}

// Mode N fills one TMemberInfoRecord_MXLW plus one ticket line per level with seats. Level B holds
// "0" and level D holds no seat text, so only A and C are sent.
TEST_F(MemberUploadTest, ModeNSendsARecordWithOneTicketLinePerLevelWithSeats) {
    module_->SetConnectJexByDB("N");
    Order({{"A", 180, "2", 288}, {"B", 120, "0", 0}, {"C", 80.5, "1", 64.4}, {"D", 60, nullptr, 0}});
    EXPECT_TRUE(module_->SaveMemberSaleInfo());
    ASSERT_EQ(agent_.record.calls, Lines{"ComsumeInfoPost post=1 print=1"});
    const TMemberInfoRecord_MXLW& r = agent_.record.records.at(0);
    EXPECT_EQ(r.MC_Time, CreateTimeText());
    EXPECT_FALSE(r.MC_Time.empty());
    // MC_PriceSum is the sum of price × seats over the level rows: 180 × 2 + 120 × 0 + 80.5 × 1 =
    // 440.5. MC_Cost is the order's receivables.
    EXPECT_EQ(r.MC_PriceSum, "440.5");  // the face value, not the 352 due
    EXPECT_EQ(r.MC_Cost, "352");
    EXPECT_EQ(r.MC_CostType, "会员卡");
    EXPECT_EQ(r.MC_MemberID, "1001");
    EXPECT_EQ(r.MC_Discount, "80");
    // MC_bPost is "0" in the record, while the mode-Y text leaves it empty.
    EXPECT_EQ(r.MC_bPost, "0");
    EXPECT_EQ(r.MC_Address + r.MC_UserName + r.MC_PhoneNumber + r.MC_PostMemo + r.MC_Isonecard + r.MC_Group, "");
    EXPECT_EQ(r.MC_Creater, "zhangw");
    EXPECT_EQ(r.MC_WareCode, "P0000001");
    EXPECT_EQ(r.MC_WareName, "茶花女");
    EXPECT_EQ(r.MC_WareTime, "2026-12-20 19:30");
    EXPECT_EQ(r.MC_PlaceName, "歌剧院");
    EXPECT_EQ(r.MC_OrderCode, "O000000042");
    EXPECT_EQ(r.MC_OrderSource, "O");
    EXPECT_EQ(r.MC_SaleClassName, "会员票");
    EXPECT_EQ(r.MC_InvoiceHead, "东方公司");
    EXPECT_EQ(r.MC_ProduceGroup, "DF001");

    const std::vector<TTicketInfoRecord_MXLW>& lines = agent_.record.ticketLines.at(0);
    // Two lines for four levels: the rows whose seats are "0" or unset give no line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].PriceLevel + " " + lines[0].WarePrice + " " + lines[0].WareNum + " " + lines[0].CostSum,
              "A 180 2 288");
    EXPECT_EQ(lines[1].PriceLevel + " " + lines[1].WarePrice + " " + lines[1].WareNum + " " + lines[1].CostSum,
              "C 80.5 1 64.4");
    // The level rows are back on their first row.
    EXPECT_EQ(module_->cdsDiscount().FieldByName("PRICELEVEL").AsString(), "A");
}

// Mode H sends name=value lines as one KVR post named ConsumeInfoPost. Address, name and phone
// come from the selected member-list row, and the pipe-joined CL_ lines hold only the levels with
// seats. A final t= line carries the clock's Unix time.
TEST_F(MemberUploadTest, ModeHSendsItsLinesAndSucceedsOnA00006Only) {
    module_->SetConnectJexByDB("H");
    Order({{"A", 180, "2", 288}, {"B", 120, "0", 0}, {"C", 80, "1", 64}});
    TMemberInfoNodeData member;
    member.Name = "孙丽";
    member.Mobile = "13800000001";
    member.Address = "东四十条 12 号";
    testing::FillMemberList(*module_, {member});
    const DateTime now = EncodeDateTime(2026, 12, 15, 14, 5, 9);
    // Pins the clock so the t= line is known in advance.
    ScopedClock clock(now);
    // A reply of A00006 followed by further text still counts as success.
    agent_.record.kvrReply = "A00006 已受理";

    EXPECT_TRUE(module_->SaveMemberSaleInfo());
    ASSERT_EQ(agent_.record.calls, Lines{"ByKVR ConsumeInfoPost post=1 print=1"});
    // MC_PriceSum=440 = 180 × 2 + 80 × 1, with B adding nothing at 0 seats. MC_Isonecard reads N
    // for this member row.
    const Lines expected = {"sbs_id=",
                            "store_id=",
                            "order_number=O000000042",
                            "MC_Time=" + CreateTimeText(),
                            "MC_PriceSum=440",
                            "MC_Cost=352",
                            "MC_CostType=会员卡",
                            "MC_MemberID=1001",
                            "MC_Discount=80",
                            "MC_bPost=0",
                            "MC_Address=东四十条 12 号",
                            "MC_UserName=孙丽",
                            "MC_PhoneNumber=13800000001",
                            "MC_PostMemo=",
                            "MC_Creater=zhangw",
                            "MC_WareCode=P0000001",
                            "MC_WareName=茶花女",
                            "MC_WareTime=2026-12-20 19:30",
                            "MC_PlaceName=歌剧院",
                            "MC_OrderCode=O000000042",
                            "MC_OrderSource=O",
                            "MC_SaleClassName=会员票",
                            "MC_InvoiceHead=东方公司",
                            "MC_Isonecard=N",
                            "MC_Group=",
                            "MC_ProduceGroup=DF001",
                            "CL_PriceLevel=A|C",
                            "CL_WarePrice=180|80",
                            "CL_WareNum=2|1",
                            "CL_CostSum=288|64",
                            "t=" + std::to_string(UnixTimestamp(now))};
    EXPECT_EQ(agent_.record.kvrLines.at(0), expected);
    // Pins the literal as well, so a change in UnixTimestamp shows even though both sides of the
    // list comparison would move together.
    EXPECT_EQ(expected.back(), "t=1797343509");
    // A successful post shows no dialog.
    EXPECT_TRUE(dialogs_->Empty());

    // Any other non-empty reply fails and is shown to the clerk as a prompt carrying the reply
    // text, with caption 操作提示.
    agent_.record.kvrReply = "E10001 会员卡余额不足";
    EXPECT_FALSE(module_->SaveMemberSaleInfo());
    EXPECT_EQ(dialogs_->Records(),
              (std::vector<DialogRecord>{{DialogKind::Prompt, "E10001 会员卡余额不足", "操作提示"}}));
    dialogs_->Clear();
    // An empty reply fails without any prompt.
    agent_.record.kvrReply = "";
    EXPECT_FALSE(module_->SaveMemberSaleInfo());
    EXPECT_TRUE(dialogs_->Empty());
}

// With a single level carrying seats, each CL_ line holds one value with no separator. The list
// keeps the 31-line layout of the full mode-H list, with CL_ lines at indexes 26 to 29.
TEST_F(MemberUploadTest, ModeHWithOneLevelJoinsNothing) {
    module_->SetConnectJexByDB("H");
    Order({{"K", 99.5, "3", 298.5}, {"N", 10, "0", 0}}, 298.5);
    EXPECT_TRUE(module_->SaveMemberSaleInfo());
    const Lines& lines = agent_.record.kvrLines.at(0);
    ASSERT_EQ(lines.size(), 31u);
    // 298.5 = 99.5 × 3, with N adding nothing at 0 seats.
    EXPECT_EQ(lines[4], "MC_PriceSum=298.5");
    EXPECT_EQ(lines[26], "CL_PriceLevel=K");
    EXPECT_EQ(lines[27], "CL_WarePrice=99.5");
    EXPECT_EQ(lines[28], "CL_WareNum=3");
    EXPECT_EQ(lines[29], "CL_CostSum=298.5");
    // No member row: its three values go empty.
    EXPECT_EQ(lines[10] + lines[11] + lines[12], "MC_Address=MC_UserName=MC_PhoneNumber=");
}

// Only the exact texts Y, N and H select a mode. Lower case, empty, another letter or a
// combination each return false, reach the agent not at all and show no dialog.
TEST_F(MemberUploadTest, AnyOtherModeSendsNothing) {
    Order({{"A", 180, "2", 288}});
    for (const char* mode : {"y", "", "X", "YN"}) {
        module_->SetConnectJexByDB(mode);
        EXPECT_FALSE(module_->SaveMemberSaleInfo()) << mode;
    }
    EXPECT_TRUE(agent_.record.calls.empty());
    EXPECT_TRUE(dialogs_->Empty());
}

// Through the real agent: the application server keeps the consumption of
// the accounted member order.
class MemberUploadServerTest : public testing::OrderShowTest {};

// Through the real agent, mode Y stores a consumption row only after the order has been accounted.
// Before that, SaveMemberSaleInfo returns false and the table holds no row for the order.
TEST_F(MemberUploadServerTest, ModeYReachesTheConsumptionTableOnceTheMemberOrderIsAccounted) {
    Open("P0000001", "H1");
    testing::MemberControls controls;
    const bool reached = WithOrder(FreeSeats("A", 2), [&](TCDTicketOfficeOrderShow& m) {
        m.SetControls(&controls);
        m.SetConnectJexByDB("Y");
        m.SetProductName("茶花女");
        m.SetSaleClassName("普通票");
        m.SetProductOwnerGroup(main_.ProductOwnerGroup());
        m.SetMemberID(1001);
        controls.payModeCode = "X";  // no note: the receipt program stays out of it
        m.OrderGather();
        m.GetSalePolicy();
        ASSERT_TRUE(m.SaleClassApply("SC01"));
        // The member id and class are written on the order row itself, which is the dataset handed
        // to Account below.
        m.cdsOrder.Edit();
        m.cdsOrder.FieldByName("MemberID").SetAsInteger(1001);
        m.cdsOrder.FieldByName("MEMBERCLASSID").SetAsString("1");
        m.cdsOrder.Post();
        // Puts the test's context text into the shared _QORContext before the uploads run.
        _QORContext().SetAsString(context_);

        // Reads this order's consumption row as MEMBER_ID|CONSUMESOURCE|POSTUSER|CONSUMEINFO, or
        // an empty string when there is none, so one comparison checks all four columns.
        auto stored = [&] {
            platform::TCADBPipe pipe;
            TClientDataSet rows;
            rows.SetData(pipe.GetData(context_,
                                      "SELECT MEMBER_ID, CONSUMESOURCE, POSTUSER, CONSUMEINFO FROM QOR_MEMBER_CONSUME "
                                      "WHERE ORDERCODE = ?",
                                      {platform::Variant(m.OrderCode())}));
            return rows.IsEmpty() ? std::string()
                                  : rows.FieldByName("MEMBER_ID").AsString() + "|" +
                                        rows.FieldByName("CONSUMESOURCE").AsString() + "|" +
                                        rows.FieldByName("POSTUSER").AsString() + "|" +
                                        rows.FieldByName("CONSUMEINFO").AsString();
        };
        // Not accounted yet: the server takes nothing.
        EXPECT_FALSE(m.SaveMemberSaleInfo());
        EXPECT_EQ(stored(), "");

        // Pays the full receivables in one inserted cash row of mode X.
        const double total = m.cdsOrder.FieldByName("RECEIVABLES").AsFloat();
        platform::DataPacket pay;
        pay.fields = {{"PAYMODECODE", platform::FieldType::String, 1, true, {}},
                      {"RELACCEPTABLES", platform::FieldType::Float, 0, true, {}}};
        pay.rows.push_back({platform::RowKind::Inserted, {platform::Variant("X"), platform::Variant(total)}, {}});
        // If accounting fails, the last dialog's text is printed to explain why.
        ASSERT_TRUE(impl_.Account(false, m.Action(), m.SaleSort(), m.OrderCode(), "", "Y", "", "",
                                  m.cdsOrder.Data(), m.GroupMoneyData.Data(), pay))
            << dialogs_->Last().text;

        EXPECT_TRUE(m.SaveMemberSaleInfo());
        const std::string text = "MC_MemberID=1001\r\nMC_Creater=zhangw\r\nMC_WareName=茶花女\r\nMC_WareTime=\r\n"
                                 "MC_PlaceName=\r\nMC_OrderSource=O\r\nMC_SaleClassName=普通票\r\nMC_CostType=现金\r\n"
                                 "MC_bPost=\r\nMC_Address=\r\nMC_UserName=\r\nMC_PhoneNumber=\r\nMC_PostMemo=\r\n"
                                 "MC_ProductGroup=" + main_.ProductOwnerGroup() + "\r\n";
        // The stored row holds member 1001, source B, the posting user and exactly the text sent.
        // WareTime and PlaceName are empty because this module was given neither.
        EXPECT_EQ(stored(), "1001|B|zhangw|" + text);
    });
    EXPECT_TRUE(reached);
}

}  // namespace
}  // namespace qor
