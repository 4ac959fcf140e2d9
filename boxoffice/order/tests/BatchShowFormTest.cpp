// The batch sale form offscreen over a demo order, run the way the seat-sale
// module runs it: its default policy, the discount edit's rules, the member
// panel by the member-system switch, the cart member's re-search and the
// member row copied into the cart, and the release of an order that is
// closed without going into the cart. The form is also saved as a picture
// for a look (/tmp/qor-batchshow.png).

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "BatchSaleFormRunner.h"
#include "CADBPipe.h"
#include "DemoChoices.h"
#include "MemberTestSupport.h"
#include "OrderFormParts.h"
#include "QtTestApp.h"
#include "UITicketOfficeBatchShow.h"
#include "UITicketOfficeOrderShow.h"
#include "ValueConvert.h"

namespace qor {
namespace {

using platform::Variant;
using Texts = std::vector<std::string>;

void Type(QWidget* w, const QString& text) {
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

std::string Key(const QComboBox* box) { return box->currentData().toString().toStdString(); }

class BatchShowFormTest : public testing::OrderShowTest {
protected:
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    BatchShowFormTest() { agent_.record.members = {testing::StoredValueMember("1001", "80000001", "孙丽")}; }

    // A performance's stalls (La Traviata's by default) with the member system switched as asked.
    void OpenWithMemberSystem(const std::string& memberSys, const std::string& product = "P0000001") {
        TProductChoice choice = testing::HallChoice(product);
        choice.MemberSysEnabled = memberSys;
        screens_.choices.push_back(choice);
        screens_.sections.push_back("H1");
        main_.actSelectProductExecute();
    }
    // Locks two level-A seats and runs the batch form on them as the seat-sale
    // module does; `clerk` works on it while it is open, then it is closed
    // with Esc unless the clerk closed it.
    void RunForm(const std::function<void(TUITicketOfficeBatchShow&)>& clerk) {
        seats_ = FreeSeats("A", 2);
        ASSERT_EQ(seats_.size(), 2U);
        bool reached = false;
        screens_.onOrderForm = [&](const TCDTicketOfficeShow&) {
            QTimer::singleShot(0, [&] {
                ASSERT_NE(UITicketOfficeBatchShow, nullptr);
                reached = true;
                TUITicketOfficeBatchShow& f = *UITicketOfficeBatchShow;
                orderCode_ = f.Module().OrderCode();
                clerk(f);
                if (UITicketOfficeBatchShow && UITicketOfficeBatchShow->isVisible())
                    QTest::keyClick(UITicketOfficeBatchShow, Qt::Key_Escape);
            });
            RunBatchSaleForm(nullptr, context_, main_);
        };
        map_.selected = {seats_.begin(), seats_.end()};
        main_.actSaleExecute();
        screens_.onOrderForm = nullptr;
        EXPECT_TRUE(reached) << (dialogs_->Empty() ? std::string() : dialogs_->Last().text);
        EXPECT_EQ(UITicketOfficeBatchShow, nullptr);
        EXPECT_EQ(CDTicketOfficeOrderShow, nullptr) << "the form frees the module it made";
    }
    std::string Value(const std::string& sql, const std::string& key) {
        const platform::DataPacket p = platform::TCADBPipe().GetData(context_, sql, {Variant(key)});
        return p.rows.empty() ? "<none>" : platform::VariantToText(p.rows[0].values[0]);
    }
    Texts SeatStatuses() {
        Texts out;
        for (auto seat : seats_)
            out.push_back(Value("SELECT STATUS FROM QOR_SEAT_SHOW WHERE SEATCODE = ?", std::to_string(seat)));
        return out;
    }

    testing::ScopedRecordingAgent agent_;
    std::vector<std::int64_t> seats_;
    std::string orderCode_;
};

// The default the order forms open with, over the list the form was opened on.
TEST_F(BatchShowFormTest, WithoutAnOrdinaryTicketThePolicyCurrentInTheListIsTheDefault) {
    OpenWithMemberSystem("Y");
    RunForm([&](TUITicketOfficeBatchShow&) {
        platform::TClientDataSet& list = dm_.cdsSaleClass;
        list.Last();
        EXPECT_EQ(order_forms::DefaultSaleClass(), "SC01");
        ASSERT_TRUE(list.Locate("SALECLASSCODE", Variant(std::string("SC01"))));
        list.Edit();
        list.FieldByName("CNAME").SetAsString("团体票");
        list.Post();
        list.Last();
        const std::string current = list.FieldByName("SALECLASSCODE").AsString();
        ASSERT_NE(current, "SC01");
        EXPECT_EQ(order_forms::DefaultSaleClass(), current);
    });
}

TEST_F(BatchShowFormTest, TheOrdinaryTicketIsPreselectedAndPricesTheOrder) {
    OpenWithMemberSystem("Y");
    RunForm([&](TUITicketOfficeBatchShow& f) {
        EXPECT_EQ(Key(f.lcbSaleClass), "SC01");
        EXPECT_EQ(f.Module().SaleClassCode(), "SC01");
        EXPECT_EQ(f.lblReceivables->text(), QStringLiteral("2560"));
        EXPECT_EQ(f.lbPrice->text(), QStringLiteral("2560"));
        EXPECT_TRUE(f.lblTime->text().startsWith(QStringLiteral("耗时 ")));
        EXPECT_EQ(f.DBLCB_SearchIndex->currentData().toString(), QStringLiteral("CarID"));
        EXPECT_TRUE(agent_.record.calls.empty()) << "the first order of a cart searches nothing";
        QApplication::processEvents();
        ASSERT_TRUE(platform::testing::WithTitleBar(f).save(QStringLiteral("/tmp/qor-batchshow.png")));
    });
}

TEST_F(BatchShowFormTest, TheDiscountEditDropsSignsAndKeepsFourCharacters) {
    OpenWithMemberSystem("Y");
    RunForm([&](TUITicketOfficeBatchShow& f) {
        f.EdtDiscount->setEnabled(true);  // as for a clerk who may change the discount
        f.EdtDiscount->clear();
        Type(f.EdtDiscount, QStringLiteral("-+12345"));
        EXPECT_EQ(f.EdtDiscount->text(), QStringLiteral("1234"));
        platform::TClientDataSet& levels = f.Module().cdsDiscount();
        levels.First();
        EXPECT_EQ(levels.FieldByName("DISCOUNT").AsInteger(), 1234);
        EXPECT_EQ(f.Module().cdsOrderAccount().FieldByName("PAYMODECODE").AsString(), "X");
    });
}

TEST_F(BatchShowFormTest, WithoutTheMemberSystemTheMemberPanelIsHiddenAndTheForm100PixelsShorter) {
    struct Case {
        const char* product;
        const char* memberSys;
        int height = 0;
        bool panel = false;
    };
    // Two performances, since a performance's switches are read when it is loaded.
    Case cases[] = {{"P0000001", "Y"}, {"P0000002", "N"}};
    for (Case& c : cases) {
        OpenWithMemberSystem(c.memberSys, c.product);
        RunForm([&](TUITicketOfficeBatchShow& f) {
            c.height = f.height();
            c.panel = f.etSearchCondition->isVisibleTo(&f);
        });
    }
    EXPECT_TRUE(cases[0].panel);
    EXPECT_FALSE(cases[1].panel);
    EXPECT_EQ(cases[0].height - cases[1].height, 100);
}

// However the form is closed without "放入购物车", the order goes back.
TEST_F(BatchShowFormTest, ClosingBeforeTheCartReleasesTheOrderOnTheServer) {
    OpenWithMemberSystem("Y");
    struct Case {
        const char* name;
        std::function<void(TUITicketOfficeBatchShow&)> close;
    };
    const Case cases[] = {
        {"关闭", [](TUITicketOfficeBatchShow& f) { f.btnCloseClientInfo->click(); }},
        {"Esc", [](TUITicketOfficeBatchShow& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunForm([&](TUITicketOfficeBatchShow& f) {
            EXPECT_EQ(SeatStatuses(), (Texts{"B", "B"}));
            c.close(f);
            EXPECT_FALSE(f.isVisible());
        });
        EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", orderCode_), "C");
        EXPECT_EQ(SeatStatuses(), (Texts{"F", "F"}));
    }
}

TEST_F(BatchShowFormTest, ALaterOrderOfACartFindsTheCartMemberByMemberIdAndSelectsIt) {
    OpenWithMemberSystem("Y");
    main_.CartMemberID = 1001;
    RunForm([&](TUITicketOfficeBatchShow& f) {
        EXPECT_EQ(f.DBLCB_SearchIndex->currentData().toString(), QStringLiteral("MemberID"));
        EXPECT_EQ(f.etSearchCondition->text(), QStringLiteral("1001"));
        EXPECT_EQ(dm_.cdsSearchMemCondition.FieldByName("MemberID").AsString(), "1001");
        ASSERT_NE(f.Module().VST_MemberInfo.FocusedNode(), nullptr);
        EXPECT_EQ(f.MemberID(), "1001");
        EXPECT_EQ(main_.CartMemberName, "孙丽");
        EXPECT_EQ(main_.CartMemberCardNo, "80000001");
        EXPECT_TRUE(main_.CartMemberIsFeesMember);
        EXPECT_TRUE(main_.CartMemberSearched);
        EXPECT_EQ(f.Module().cdsClient().FieldByName("CNAME").AsString(), "孙丽");
        EXPECT_EQ(f.LB_ValidMember->text(), QStringLiteral("有效的金卡会员!"));
    });
}

TEST_F(BatchShowFormTest, AnInvalidMemberRowStillBecomesTheCartMemberButGetsNoMemberPolicy) {
    agent_.record.members[0].memberValid = false;
    OpenWithMemberSystem("Y");
    RunForm([&](TUITicketOfficeBatchShow& f) {
        f.etSearchCondition->setText(QStringLiteral("80000001"));
        f.btnSearch->click();
        ASSERT_NE(f.Module().VST_MemberInfo.FocusedNode(), nullptr);
        EXPECT_EQ(main_.CartMemberID, 1001);
        EXPECT_EQ(main_.CartMemberName, "孙丽");
        EXPECT_EQ(f.LB_ValidMember->text(), QStringLiteral("无效的金卡会员!"));
        EXPECT_EQ(Key(f.lcbSaleClass), "SC01");
    });
}

}  // namespace
}  // namespace qor
