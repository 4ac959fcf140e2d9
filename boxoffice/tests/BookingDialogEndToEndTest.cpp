// Whole bookings through the box office and the booking dialog, offscreen,
// on a fresh demo theatre: the clerk picks seats, presses 预订 and books
// them in the dialog, or leaves it; the server and the refreshed map are
// checked afterwards.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include "BoxOfficeTestSupport.h"
#include "CADBPipe.h"
#include "Clock.h"
#include "DemoChoices.h"
#include "EditLimitSteps.h"
#include "FormatUtils.h"
#include "QORSeatMapCompositeShow.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "SaleFormSteps.h"
#include "ScriptedScreens.h"
#include "SubsidisedMatinee.h"
#include "TicketOfficeShowDM.h"
#include "UITicketOfficeBookShow.h"
#include "UITicketOfficeShow.h"
#include "ValueConvert.h"

namespace qor {
namespace {

using platform::Variant;

// Each test gets a fresh demo server, a recording dialog service scoped to the test, and a sale
// form on which a product and section are picked in SetUp.
class BookingDialogEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    void SetUp() override {
        form_ = new TUITicketOfficeShow;
        // Delete-on-close is switched off because TearDown deletes the form itself. A close during
        // a test would otherwise delete it first.
        form_->setAttribute(Qt::WA_DeleteOnClose, false);
        form_->resize(1400, 900);
        screens_.form = &form_->Screens();
        screens_.onOrderForm = [this](const TCDTicketOfficeShow& m) { form_->Screens().ShowBookingOrderForm(m); };
        form_->Module().SetScreens(&screens_);
        context_ = demo_.ContextOf("zhangw");
        form_->SnapIn().SetContext(context_);
        form_->SalePrivileges().InitialGetPrivileges(context_, "2");
        TProductChoice choice = testing::HallChoice("P0000001");
        // Read in SetUp, so a subclass must set memberSystem_ in its constructor, which runs
        // before SetUp; MemberBookingTest does this.
        if (memberSystem_) {
            choice.MemberSysEnabled = "Y";
            choice.ConnectJexByDB = "Y";
        }
        // The choice and the H1 section are queued on the scripted screens before actSelectProduct
        // is triggered.
        screens_.choices.push_back(choice);
        screens_.sections.push_back("H1");
        form_->actSelectProduct()->trigger();
    }
    void TearDown() override { delete form_; }

    std::vector<std::int64_t> PickSeats(int count) { return testing::PickFreeSeats(*form_, count); }
    // Presses 预订 and runs `body` on the dialog while it is open.
    void Book(const std::function<void(TUITicketOfficeBookShow&)>& body) {
        // orderCode_ is taken as soon as the dialog opens, before body runs, so Value can query
        // the order even when the body leaves without booking.
        testing::BookOnForm(*form_, [&](TUITicketOfficeBookShow& d) {
            orderCode_ = d.Module().OrderCode();
            body(d);
        });
    }
    std::string Value(const std::string& sql) {
        // The order code is the single bound parameter of every query. Only the first column of
        // the first row is read, and a query with no rows gives an empty string.
        const platform::DataPacket p = platform::TCADBPipe().GetData(context_, sql, {Variant(orderCode_)});
        return p.rows.empty() ? std::string() : platform::VariantToText(p.rows[0].values[0]);
    }
    std::string SeatStatus(std::int64_t seat) { return testing::MapSeatStatus(*form_, seat); }
    // Matches a record of any dialog kind whose text is exactly this one.
    bool Shown(const std::string& text) const {
        for (const auto& r : dialogs_->Records())
            if (r.text == text) return true;
        return false;
    }

    testing::DemoServer demo_;
    // Declared before scoped_ so the service exists when ScopedDialogService is built from it,
    // since members are constructed in declaration order.
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped_{dialogs_};
    testing::ScriptedScreens screens_;
    TUITicketOfficeShow* form_ = nullptr;
    std::string context_, orderCode_;
    bool memberSystem_ = false;  // the performance's member system is on
};

class MemberBookingTest : public BookingDialogEndToEndTest {
protected:
    MemberBookingTest() { memberSystem_ = true; }
};

TEST_F(BookingDialogEndToEndTest, ABookingHoldsTheSeatsUntilItsLapseTime) {
    const std::vector<std::int64_t> seats = PickSeats(3);
    Book([&](TUITicketOfficeBookShow& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "演出售票-预订");
        EXPECT_EQ(d.lblSeatCount->text(), "3");
        EXPECT_EQ(d.CountDown().Seconds(), 300);  // the demo's COUNT_DOWN is 5 minutes
        // Twelve level rows, one per price level, most of them empty.
        EXPECT_EQ(d.Module().cdsDiscount().RecordCount(), 12);
        EXPECT_EQ(d.DBLookupComboBox1->count(), 2);  // not the password fetch of its one group
        EXPECT_FALSE(d.btnSubsidy->isVisibleTo(&d));
        d.edtName->setText(QStringLiteral("李华"));
        QTest::keyClicks(d.edtTel, QStringLiteral("010-66668888"));
        d.edtInvoiceHead->setText(QStringLiteral("东城文化公司"));
        // The booking is executed inside the open dialog, and the order is checked only after Book
        // returns.
        d.btnExecute->click();
    });
    ASSERT_FALSE(orderCode_.empty());
    EXPECT_TRUE(Shown("订票完毕!"));
    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?"), "B");
    // No days are entered, so the lapse time is kDefaultValidDays after today, at 23:59:59.
    EXPECT_EQ(Value("SELECT FAILTIME FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?"),
              FormatDateTime("yyyy-mm-dd", IncDay(Today(), kDefaultValidDays)) + " 23:59:59");
    EXPECT_EQ(Value("SELECT INVOICEHEAD FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?"), "东城文化公司");
    // The fetch-way box is never touched in this test, so the stored fetch way is the dialog's
    // default.
    EXPECT_EQ(Value("SELECT FETCHWAY FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?"), "1");
    EXPECT_EQ(Value("SELECT CNAME || '/' || TEL || '/' || CLIENTLEVEL FROM QOR_ORDER_CLIENT_MASKED WHERE ORDERCODE = ?"),
              "李华/010-66668888/3");
    // The seat amounts over all discount rows add up to the three picked seats.
    EXPECT_EQ(Value("SELECT sum(SEATAMOUNT) FROM QOR_ORDER_DISCOUNT_SHOW WHERE ORDERCODE = ?"), "3");
    // The refreshed map shows the seats held by the booked order, and says so.
    for (std::int64_t seat : seats) {
        EXPECT_EQ(SeatStatus(seat), "B") << seat;
        const std::string shown = form_->SeatMap()->SeatDescription(seat).toStdString();
        EXPECT_NE(shown.find("已预订"), std::string::npos) << shown;
    }
    // Booking leaves no seat selected on the map.
    EXPECT_EQ(form_->SeatMap()->GetSelectedCellCount(), 0);
}

TEST_F(MemberBookingTest, AMemberBookingIsTheMembersAfterTheFrozenBalanceIsConfirmed) {
    PickSeats(2);
    Book([&](TUITicketOfficeBookShow& d) {
        // Tab 1 is the member tab, shown here because the fixture switched the member system on.
        ASSERT_TRUE(d.PageControl1->isTabVisible(1));
        d.PageControl1->setCurrentIndex(1);
        d.etSearchCondition->setText(QStringLiteral("80000001"));
        // Called after setText so that the search action's enable state reflects the new condition
        // before it is checked.
        d.UpdateActions();
        ASSERT_TRUE(d.actSearchMember->isEnabled());
        d.actSearchMember->trigger();
        ASSERT_EQ(d.Module().VST_MemberInfo().RootNodeCount(), 1);
        // Cleared after the search so only the booking's dialogs are counted, and the single
        // confirm is scripted to answer yes.
        dialogs_->Clear();
        dialogs_->ScriptConfirm(platform::IDYES);
        d.btnExecute->click();
    });
    ASSERT_FALSE(orderCode_.empty());
    const auto confirms = dialogs_->RecordsOf(platform::DialogKind::Confirm);
    // On failure, the message shows the last recorded dialog text, or nothing when no dialog was
    // recorded.
    ASSERT_EQ(confirms.size(), 1u) << (dialogs_->Empty() ? std::string() : dialogs_->Last().text);
    EXPECT_EQ(confirms[0].text, "该会员卡内冻结:0元.余额为: 5000 元的可用款，确认预定吗?");
    EXPECT_TRUE(Shown("订票完毕!"));
    EXPECT_EQ(Value("SELECT ORDERSTATUS || '/' || CLIENTTYPE || '/' || MEMBERCARDNO || '/' || ISFEEMEMBER "
                    "FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?"),
              "B/1/80000001/Y");
    // The SQL comparison gives 1 when the order's member id is the id of the member holding that
    // card.
    EXPECT_EQ(Value("SELECT o.MEMBERID = m.MEMBER_ID FROM QOR_ORDER_SHOW o JOIN QOR_MEMBER m "
                    "ON m.MEMBER_CARD_NO = '80000001' WHERE o.ORDERCODE = ?"),
              "1");
    EXPECT_EQ(Value("SELECT CNAME FROM QOR_ORDER_CLIENT_MASKED WHERE ORDERCODE = ?"), "孙丽");
}

// A member's address that the dialog fills into the delivery detail past its
// 100 characters is told at once and the edit keeps what it held; a booking
// that would store it is refused with the same words, the dialog staying
// open. An address at the limit is filled and stored whole.
TEST_F(MemberBookingTest, AMembersAddressPastTheDeliveryLimitIsToldAndNotStored) {
    const auto repeated = [](int count) { return QStringLiteral("址").repeated(count); };
    // An ASSERT inside this lambda returns only from the lambda. Exactly one member row must be
    // updated.
    const auto setAddress = [&](int length) {
        ASSERT_EQ(demo_.Exec("UPDATE QOR_MEMBER SET contact_address = ? WHERE MEMBER_CARD_NO = ?",
                             {repeated(length).toStdString(), "80000001"}),
                  1);
    };
    const std::vector<platform::DialogRecord> told = {
        {platform::DialogKind::Prompt, "配送地址最多100个字，现有101个字", "提示信息"}};
    // 101 characters, one past the 100 the delivery edit allows.
    setAddress(101);
    PickSeats(1);
    Book([&](TUITicketOfficeBookShow& d) {
        d.PageControl1->setCurrentIndex(1);
        d.etSearchCondition->setText(QStringLiteral("80000001"));
        d.UpdateActions();
        d.actSearchMember->trigger();
        ASSERT_EQ(d.Module().VST_MemberInfo().RootNodeCount(), 1);
        dialogs_->Clear();
        const int delivery = d.DBLookupComboBox1->findData(QStringLiteral("2"));
        d.DBLookupComboBox1->setCurrentIndex(delivery);
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to run
        // the dialog's fetch-way handler as a user's choice would.
        emit d.DBLookupComboBox1->activated(delivery);
        EXPECT_EQ(dialogs_->Records(), told);
        EXPECT_EQ(d.edtDelivery->text(), QString());

        dialogs_->Clear();
        dialogs_->ScriptConfirm(platform::IDYES);
        d.btnExecute->click();
        // The refused booking must leave the dialog open, so the same dialog can be retried below.
        ASSERT_TRUE(d.isVisible());
        EXPECT_EQ(dialogs_->RecordsOf(platform::DialogKind::Prompt), told);

        // The address is cut to the limit on the server and the member is searched again, so the
        // dialog fills the delivery edit anew.
        setAddress(100);
        dialogs_->Clear();
        d.actSearchMember->trigger();
        // At the limit, the refill raises no dialog.
        EXPECT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
        EXPECT_EQ(d.edtDelivery->text(), repeated(100));
        dialogs_->ScriptConfirm(platform::IDYES);
        d.btnExecute->click();
    });
    ASSERT_FALSE(orderCode_.empty());
    EXPECT_TRUE(Shown("订票完毕!"));
    EXPECT_EQ(QString::fromStdString(Value("SELECT CADDRESS FROM QOR_ORDER_CLIENT_MASKED WHERE ORDERCODE = ?")),
              repeated(100));
}

TEST_F(BookingDialogEndToEndTest, CustomerChecksKeepTheDialogOpen) {
    std::string longName;
    // 65 characters, one more than the 64 the message names.
    for (int i = 0; i < 65; ++i) longName += "李";
    const struct {
        const char* name;
        const char* tel;
        const char* fetchWay;
        const char* message;  // nullptr: booked
    } cases[] = {
        {"", "", "1", "客户信息不能为空!"},
        {"", "13800001111", "2", "配送地址不能为空!"},
        // Held to the customer column's size, which the server gives.
        {longName.c_str(), "13800001111", "1", "姓名最多64个字，现有65个字"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case clears the records and picks one new seat, which opens a fresh dialog on it.
        dialogs_->Clear();
        PickSeats(1);
        Book([&](TUITicketOfficeBookShow& d) {
            d.edtName->setText(QString::fromUtf8(c.name));
            d.edtTel->setText(QString::fromUtf8(c.tel));
            d.DBLookupComboBox1->setCurrentIndex(d.DBLookupComboBox1->findData(QString::fromUtf8(c.fetchWay)));
            // setCurrentIndex raises no activated signal, so the fetch-way handler is called
            // directly.
            d.FetchWayClick();
            d.btnExecute->click();
            // Every case is refused, so the dialog must still be open after the click.
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(Shown(c.message));
        });
        // Left without a booking: released.
        EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?"), "C");
    }
}

// A paste or key past an edit's limit is told at once, naming the field and
// its limit, and the edit keeps what it held; texts at the limit are taken
// and stored whole.
TEST_F(BookingDialogEndToEndTest, ATextPastAnEditsLimitIsToldAndTakesNothing) {
    const auto repeated = [](int count) { return QStringLiteral("字").repeated(count); };
    PickSeats(1);
    Book([&](TUITicketOfficeBookShow& d) {
        // Fetch way 2 is the one that asks for a delivery address (see the second customer case),
        // so the delivery edit takes text.
        d.DBLookupComboBox1->setCurrentIndex(d.DBLookupComboBox1->findData(QStringLiteral("2")));
        d.FetchWayClick();
        // Each entry names an edit, its limit, and the message expected for limit + 1 characters.
        for (const testing::TLimitedEdit& c : {
                 testing::TLimitedEdit{d.edtInvoiceHead, 64, "订单发票抬头最多64个字，现有65个字"},
                 testing::TLimitedEdit{d.edtComment, 128, "备注最多128个字，现有129个字"},
                 testing::TLimitedEdit{d.edtDelivery, 100, "配送地址最多100个字，现有101个字"},
             })
            testing::PasteAndTypePastTheLimit(*dialogs_, c);
        // Cleared so only the booking's dialogs remain. A name alone is enough for the booking to
        // pass.
        dialogs_->Clear();
        d.edtName->setText(QStringLiteral("李华"));
        d.btnExecute->click();
    });
    ASSERT_FALSE(orderCode_.empty());
    EXPECT_TRUE(Shown("订票完毕!"));
    // Each edit ends at exactly its limit after the over-limit attempts, and that full text is
    // stored.
    EXPECT_EQ(QString::fromStdString(Value("SELECT INVOICEHEAD FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?")), repeated(64));
    EXPECT_EQ(QString::fromStdString(Value("SELECT COMMENT FROM QOR_ORDER_CLIENT_MASKED WHERE ORDERCODE = ?")),
              repeated(128));
    EXPECT_EQ(QString::fromStdString(Value("SELECT CADDRESS FROM QOR_ORDER_CLIENT_MASKED WHERE ORDERCODE = ?")),
              repeated(100));
}

// A booking the server refuses (the prices were changed while the dialog was
// open) is reported, the dialog closes and its seats are released.
TEST_F(BookingDialogEndToEndTest, ABookingTheServerRefusesClosesTheDialogAndReleasesTheSeats) {
    const std::vector<std::int64_t> seats = PickSeats(2);
    bool closed = false;
    Book([&](TUITicketOfficeBookShow& d) {
        d.edtName->setText(QStringLiteral("李华"));
        d.edtTel->setText(QStringLiteral("010-66668888"));
        // The price is raised on the server after the dialog opened. ASSERT_GT needs at least one
        // price row to be changed.
        ASSERT_GT(demo_.Exec("UPDATE QOR_PRICE_SHOW SET PRICE = PRICE + 10 WHERE PRODUCTCODE = ?", {"P0000001"}), 0);
        d.btnExecute->click();
        // Visibility is read right after the click, inside the body, because the dialog is gone
        // once Book returns.
        closed = !d.isVisible();
    });
    ASSERT_FALSE(orderCode_.empty());
    EXPECT_TRUE(closed);
    // Exactly one prompt, the failure notice, and no other dialog.
    EXPECT_EQ(dialogs_->Records(), (std::vector<platform::DialogRecord>{
                                       {platform::DialogKind::Prompt, "订票未成功!", "操作提示"}}));
    EXPECT_FALSE(Shown("订票完毕!"));
    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?"), "C");
    // No seat row still carries the order code, and each seat shows as F on the refreshed map.
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_SEAT_SHOW WHERE ORDERCODE = ?"), "0");
    for (std::int64_t seat : seats) EXPECT_EQ(SeatStatus(seat), "F") << seat;
}

TEST_F(BookingDialogEndToEndTest, TheCountDownReleasesOnceAndWaitsForAnOpenBox) {
    // COUNT_DOWN set to 2 gives 120 seconds below, as 5 gives the 300 of the first test: 2 × 60 =
    // 120.
    ASSERT_EQ(demo_.Exec("UPDATE QOR_SYSINFO_SHOW SET ISVALID = ? WHERE CUSTOMMODULE = ?", {"2", "COUNT_DOWN"}), 1);
    const std::vector<std::int64_t> seats = PickSeats(2);
    Book([&](TUITicketOfficeBookShow& d) {
        EXPECT_EQ(d.CountDown().Seconds(), 120);
        // 60 of the 120 ticks leave 60 seconds, which the label shows, in red.
        for (int i = 0; i < 60; ++i) d.CountDown().Tick();
        EXPECT_TRUE(d.CountDown().Red());
        EXPECT_EQ(d.lblCountDown->text().toStdString(), "倒计时:60秒");
        // A box is open when the count runs out: the dialog stays until it returns.
        bool boxOpen = true;
        d.CountDown().Blocked = [&] { return boxOpen; };
        // 65 more ticks run past the remaining 60 seconds while Blocked returns true, so nothing
        // is released and the dialog stays.
        for (int i = 0; i < 65; ++i) d.CountDown().Tick();
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.Module().ReleaseDone());
        boxOpen = false;
        // A single tick after the box closes performs the release and closes the dialog.
        d.CountDown().Tick();
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(d.Module().ReleaseDone());
    });
    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?"), "C");
    for (std::int64_t seat : seats) EXPECT_EQ(SeatStatus(seat), "F") << seat;
}

// Valid days that are no whole number (pasted, or past an integer) are told
// and leave the lapse time as it was.
TEST_F(BookingDialogEndToEndTest, ValidDaysThatAreNoIntegerLeaveTheLapseTime) {
    PickSeats(1);
    Book([&](TUITicketOfficeBookShow& d) {
        // Three days put the lapse at the end of the day three days from today.
        d.edtDay->setText(QStringLiteral("3"));
        const QString lapse = d.edtFailTime->text();
        EXPECT_EQ(lapse.toStdString(), FormatDateTime("yyyy-mm-dd", IncDay(Today(), 3)) + " 23:59:59");
        // 99999999999 exceeds the int maximum of 2147483647, and the second text has a character
        // after the digits. Both are refused as not being integers.
        for (const char* text : {"99999999999", "3天"}) {
            SCOPED_TRACE(text);
            dialogs_->Clear();
            d.edtDay->setText(QString::fromUtf8(text));
            EXPECT_EQ(dialogs_->Records(), (std::vector<platform::DialogRecord>{
                                               {platform::DialogKind::Error, "订单有效天数只能输入整数！", "错误"}}));
            EXPECT_EQ(d.edtFailTime->text(), lapse);
        }
    });
}

// "政府补贴" for the login group that sees it, on the subsidised matinee:
// a mobile is needed on either tab; the platform's answer is the label, or
// its refusal in a message box with the label left empty.
TEST_F(MemberBookingTest, TheSubsidyButtonAsksForAMobileAndShowsTheGrantedAmount) {
    // The matinee's scripted member-point platform records each call in calls and answers each one
    // with reply.
    const testing::SubsidisedMatinee matinee(*form_, screens_, context_, true);
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    testing::ScriptedMemberPoint& subsidy = *matinee.platform;
    PickSeats(2);

    struct Case {
        const char* name;
        int tab;  // 0 the client, 1 the member
        const char* mobile;
        const char* reply;
        std::vector<platform::DialogRecord> shown;
        bool sent;
        std::string label;
        bool reported;
    };
    // A status 0 reply, whose msg is shown as the message when the request is sent.
    const char* refused = R"({"status":0,"msg":"手机号未注册"})";
    // Blank mobile and a member tab with no member found are refused before anything is sent. A
    // status 1 reply sets the label from data: 0 gives the no-subsidy text, and 30 gives the
    // amount with two decimals, 30.00. After a grant, a refusal clears the label but IsCallSubsidy
    // stays true.
    const Case cases[] = {
        {"no mobile", 0, "  ", refused, {{platform::DialogKind::Message, "请输入手机号后，再查询！", ""}}, false, "",
         false},
        {"no member", 1, "13800000001", refused,
         {{platform::DialogKind::Message, "请先查询会员或此会员的手机号为空，不能使用政府补贴功能!", ""}}, false, "",
         false},
        {"refused", 0, "13800000001", refused, {{platform::DialogKind::Message, "手机号未注册", ""}}, true, "", false},
        {"nothing granted", 0, "13800000001", R"({"status":1,"msg":"ok","data":0})", {}, true,
         "此演出项目不享受政府补贴！", true},
        {"thirty granted", 0, "13800000001", R"({"status":1,"msg":"ok","data":30})", {}, true,
         "此演出项目享受政府补贴: 30.00元", true},
        {"refused after a grant", 0, "13800000001", refused, {{platform::DialogKind::Message, "手机号未注册", ""}},
         true, "", true},
    };
    Book([&](TUITicketOfficeBookShow& d) {
        ASSERT_TRUE(d.btnSubsidy->isVisible());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            dialogs_->Clear();
            subsidy.reply = c.reply;
            // The call count is taken before the click, so sent compares growth, not the total.
            const std::size_t calls = subsidy.calls.size();
            d.PageControl1->setCurrentIndex(c.tab);
            d.edtMobile->setText(QString::fromUtf8(c.mobile));
            d.btnSubsidy->click();
            EXPECT_EQ(dialogs_->Records(), c.shown);
            EXPECT_EQ(subsidy.calls.size() > calls, c.sent);
            EXPECT_EQ(d.lblSubsidy->text().toStdString(), c.label);
            EXPECT_EQ(d.Module().IsCallSubsidy(), c.reported);
        }
    });
}

TEST_F(BookingDialogEndToEndTest, GroupConnectionAndSwitchesShapeTheDialog) {
    // A local data module is published through the global TicketOfficeShowDM for this test only.
    TTicketOfficeShowDM dm;
    TicketOfficeShowDM = &dm;
    // The guard clears the global when the test ends, including when an ASSERT returns early.
    struct Unset {
        ~Unset() { TicketOfficeShowDM = nullptr; }
    } unset;
    const struct {
        const char* group;
        const char* memberSystem;
        const char* connection;
        const char* validDaySwitch;
        int fetchWays;
        bool subsidy, memberTab, validDays, searchTypeFixed;
    } cases[] = {
        {"BO001", "N", "Y", "Y", 2, false, false, true, false},
        {"RVJAX", "Y", "Y", "N", 3, false, true, false, false},
        {"TVRK", "Y", "H", "Y", 2, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        // The ORDER_VALID_DAY switch is set per case, and the validDays column expects the day and
        // lapse edits to follow it.
        ASSERT_EQ(demo_.Exec("UPDATE QOR_SYSINFO_SHOW SET ISVALID = ? WHERE CUSTOMMODULE = 'ORDER_VALID_DAY'",
                             {c.validDaySwitch}),
                  1);
        TQORContext context;
        context.SetAsString(context_);
        context.SetLoginGroupCode(c.group);
        // Built directly on form_ rather than through 预订, so no seats are picked. Each case's
        // dialog is destroyed at the end of its iteration.
        TUITicketOfficeBookShow d(form_);
        d.SnapIn().SetContext(context.AsString());
        d.MemberSysEnabled = c.memberSystem;
        d.SetConnectJexByDB(c.connection);
        // With auto-ticking off, the count-down does not run during the checks.
        d.CountDown().SetAutoTick(false);
        d.show();
        // Events are processed so that work tied to showing the dialog is done before the checks.
        QApplication::processEvents();
        EXPECT_EQ(d.DBLookupComboBox1->count(), c.fetchWays);
        EXPECT_EQ(d.btnSubsidy->isVisible(), c.subsidy);
        EXPECT_EQ(d.PageControl1->isTabVisible(1), c.memberTab);
        EXPECT_EQ(d.edtDay->isVisible(), c.validDays);
        EXPECT_EQ(d.edtFailTime->isVisible(), c.validDays);
        EXPECT_EQ(!d.cbSearchConditionType->isEnabled(), c.searchTypeFixed);
        EXPECT_EQ(!d.etPassWord->isHidden(), c.searchTypeFixed);
        // Hidden or not, the booking lapses ten days from today at the day's end.
        const std::string lapse = FormatDateTime("yyyy-mm-dd", IncDay(Today(), kDefaultValidDays)) + " 23:59:59";
        EXPECT_EQ(d.edtFailTime->text().toStdString(), lapse);

        // An emptied day count is 0: today's end.
        d.edtDay->clear();
        EXPECT_EQ(d.edtDay->text(), "0");
        EXPECT_EQ(d.edtFailTime->text().toStdString(), FormatDateTime("yyyy-mm-dd", Today()) + " 23:59:59");
        // A fifth character of the discount is dropped before it is applied.
        d.EdtDiscount->setEnabled(true);
        d.EdtDiscount->setText(QStringLiteral("12345"));
        EXPECT_EQ(d.EdtDiscount->text(), "1234");
        // Releasing with no seats booked must raise no dialog.
        d.btnReleaseSeat->click();
        EXPECT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    }
}

}  // namespace
}  // namespace qor
