// The booking module's own steps over the demo theatre: the member's
// purchase limit (a limit of 1 counts) and the frozen balance of the
// member's other bookings, both before anything is stored; the subsidy
// report kept for order handling and its cancel by the one release.

#include <gtest/gtest.h>

#include "BookShowTestSupport.h"
#include "CADBPipe.h"
#include "MemberTestSupport.h"
#include "ValueConvert.h"
#include "ScriptedMemberPoint.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::Variant;

class BookShowTest : public testing::OrderShowTest {
protected:
    BookShowTest() {
        agent_.record.members = {testing::StoredValueMember("1001", "80000001", "孙丽")};  // 500 stored
        agent_.record.members[0].memberType = "2";
        Open("P0000001", "H1");
    }
    // Locks the seats through the booking road and runs `body` while the
    // booking dialog would be open, on a module made and gathered for it.
    bool WithBooking(const std::vector<std::int64_t>& seats, const std::string& mode,
                     const std::function<void(TCDTicketOfficeBookShow&)>& body) {
        bool reached = false;
        screens_.onOrderForm = [&](const TCDTicketOfficeShow&) {
            reached = true;
            TCDTicketOfficeBookShow m;
            m.SetControls(&controls_);
            m.QORContext().SetAsString(context_);
            m.SetContext(context_);
            m.SetProductCode(main_.ProductCode());
            m.SetSectionCode(main_.SectionCode());
            m.SetPostTicketPrice_Sort(main_.PostTicketPrice_Sort());
            m.SetConnectJexByDB(mode);
            m.OrderGather();
            m.GetSalePolicy();
            body(m);
        };
        map_.selected = {seats.begin(), seats.end()};
        main_.actBookExecute();
        screens_.onOrderForm = nullptr;
        if (!reached)
            for (const auto& r : dialogs_->Records()) ADD_FAILURE() << r.text;
        return reached;
    }

    // The first value of a query about one order, "" for none.
    std::string Value(const std::string& sql, const std::string& orderCode) {
        const platform::DataPacket p = platform::TCADBPipe().GetData(context_, sql, {Variant(orderCode)});
        return p.rows.empty() ? std::string() : platform::VariantToText(p.rows[0].values[0]);
    }

    testing::ScopedRecordingAgent agent_;
    testing::BookControls controls_;
};

TEST_F(BookShowTest, MemberLimitAndFrozenBalanceDecideBeforeTheBooking) {
    struct Case {
        const char* mode;  // member connection
        int limit, bought;
        double frozen;     // receivables of the member's other call-centre bookings
        int answer;        // to the frozen-balance question
        bool passes;
        std::vector<DialogRecord> shown;
    };
    const Case cases[] = {
        // A limit of exactly 1 with one bought refuses one more.
        {"Y", 1, 1, 0, platform::IDYES, false,
         {{DialogKind::Prompt, "该政策会员限购1张，已购买（或预订）1张，还可预订0张！", "操作提示"}}},
        // A limit of 0 never refuses; the frozen part is taken off the balance.
        {"Y", 0, 5, 120, platform::IDYES, true,
         {{DialogKind::Confirm, "该会员卡内冻结:120元.余额为: 380 元的可用款，确认预定吗?", "请确认"}}},
        {"Y", 2, 1, 120.456, platform::IDNO, false,
         {{DialogKind::Confirm, "该会员卡内冻结:120.46元.余额为: 379.54 元的可用款，确认预定吗?", "请确认"}}},
        // The loyalty connection's balance is already what is free.
        {"H", 0, 0, 120, platform::IDYES, true,
         {{DialogKind::Confirm, "该会员卡内冻结:120元.余额为: 500 元的可用款，确认预定吗?", "请确认"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.limit) + "/" + std::to_string(c.bought) + "/" +
                     std::to_string(c.frozen));
        ExecSQL("DELETE FROM qor_product_member_limit WHERE member_class_id = '2'");
        if (c.limit > 0)
            ExecSQL("INSERT INTO qor_product_member_limit (nodecode, productcode, saleclasscode, member_class_id, "
                    "MAX_NUM) VALUES ('01', 'P0000001', 'SC08', '2', ?)",
                    {Variant(c.limit)});
        ExecSQL("DELETE FROM QOR_ORDER_SHOW WHERE ORDERCODE LIKE 'T%'");
        if (c.bought > 0)
            ExecSQL("INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS, SEATCOUNT, "
                    "CREATEGROUP, MEMBERID, MEMBERCLASSID, SALECLASSCODE) VALUES ('01', 'T1', 'P0000001', 'H1', 'A', "
                    "?, 'BO001', 1001, '2', 'SC08')",
                    {Variant(c.bought)});
        if (c.frozen > 0)
            ExecSQL("INSERT INTO QOR_ORDER_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, SECTIONCODE, ORDERSTATUS, SEATCOUNT, "
                    "CREATEGROUP, MEMBERID, ORDERFROM, RECEIVABLES) VALUES ('01', 'T2', 'P0000001', 'H1', 'B', 1, "
                    "'BO001', 1001, '2', ?)",
                    {Variant(c.frozen)});
        EXPECT_TRUE(WithBooking(FreeSeats("A", 1), c.mode, [&](TCDTicketOfficeBookShow& m) {
            controls_.searchText = "13800000001";
            controls_.searchIndex = "Mobile";
            m.actSearchMemberExecute();
            ASSERT_EQ(m.VST_MemberInfo().RootNodeCount(), 1);
            EXPECT_TRUE(controls_.memberBooking);
            m.VST_MemberInfo().SetFocusedNode(m.VST_MemberInfo().RootNode(0));
            // The row chosen, as the dialog hands it on: the member's policies are offered.
            m.SetMember(1001, "2", "80000001", "Y");
            m.SetMemberSaleClass("1001", "2", true);
            ASSERT_TRUE(m.SaleClassApply("SC08"));
            dialogs_->Clear();
            dialogs_->ScriptConfirm(c.answer);
            EXPECT_EQ(m.CheckMemberMaxNUM() && m.MemberBalance_CanPay(), c.passes);
            EXPECT_EQ(dialogs_->Records(), c.shown);
        }));
    }
}

TEST_F(BookShowTest, ASubsidyReportIsKeptForOrderHandlingAndCancelledByTheOneRelease) {
    auto platform = std::make_shared<testing::ScriptedMemberPoint>();
    SetMemberPointFactory([platform] { return platform; });
    struct Unset {
        ~Unset() { SetMemberPointFactory({}); }
    } unset;
    Open("P0000004", "H1");  // the subsidised matinee
    struct Case {
        const char* name;
        const char* reply;
        bool foreignOrder;  // the amount cannot be kept: the order is not the node's
        int result;
        bool reported;      // a release cancels it at the platform
        std::string kept;   // SUBSIDYPRICE kept, "" for none
    };
    const Case cases[] = {
        {"granted", R"({"status":1,"msg":"ok","data":60})", false, 1, true, "60"},
        {"noSubsidy", R"({"status":1,"msg":"ok","data":0})", false, 1, true, ""},
        {"refused", R"({"status":0,"msg":"手机号未注册"})", false, 0, false, ""},
        // The platform holds it even though it could not be kept here.
        {"notKept", R"({"status":1,"msg":"ok","data":60})", true, kSubsidyStoreFailed, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform->calls.clear();
        platform->reply = c.reply;
        controls_.closed = 0;
        std::string code;
        EXPECT_TRUE(WithBooking(FreeSeats("H", 2), "Y", [&](TCDTicketOfficeBookShow& m) {
            code = m.OrderCode();
            const std::string reported = c.foreignOrder ? "02000001" : code;
            Currency amount;
            std::string message;
            EXPECT_EQ(m.SaveOrderWithSubsidy("13800000001", reported, amount, message), c.result);
            if (c.result == kSubsidyStoreFailed) {
                EXPECT_EQ(message, "保存政府补贴金额出错！");
            }
            EXPECT_EQ(m.IsCallSubsidy(), c.reported);
            EXPECT_EQ(Value("SELECT SUBSIDYPRICE FROM qor_subsidy_booking WHERE ORDERCODE = ?", code), c.kept);

            dialogs_->Clear();
            m.actReleaseSeatExecute();
            m.actReleaseSeatExecute();  // the close it causes comes back
            EXPECT_EQ(controls_.closed, 1);
            const std::vector<std::string> cancels =
                c.reported ? std::vector<std::string>{"cancel_order 13800000001 " + code} : std::vector<std::string>{};
            std::vector<std::string> sent(platform->calls.begin() + 1, platform->calls.end());
            EXPECT_EQ(sent, cancels);
            if (c.reported) {
                EXPECT_EQ(dialogs_->Records(),
                          (std::vector<DialogRecord>{{DialogKind::Message, "已取消政府补贴订单", ""}}));
            } else {
                EXPECT_TRUE(dialogs_->Empty());
            }
        }));
        EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", code), "C");
    }
}

}  // namespace
}  // namespace qor
