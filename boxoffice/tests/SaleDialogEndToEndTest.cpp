// Whole sales through the box office and the sale dialog, offscreen, on a
// fresh demo theatre: the clerk picks seats, presses 售票 and finishes the
// sale in the dialog; the server, the spool folder and the refreshed map
// are checked afterwards.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "BoxOfficeTestSupport.h"
#include "CADBPipe.h"
#include "CardSwipeDialog.h"
#include "DemoChoices.h"
#include "Digest.h"
#include "QORSeatMapCompositeShow.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "RecordingTicketFace.h"
#include "SaleFormSteps.h"
#include "ScriptedScreens.h"
#include "SubsidisedMatinee.h"
#include "SpoolFolder.h"
#include "TestFiles.h"
#include "UITicketOfficeOrderShow.h"
#include "UITicketOfficeShow.h"
#include "ValueConvert.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using platform::Variant;

// Answers the card step as the member typing the PIN would.
class PinDialog final : public ICardSwipeDialog {
public:
    // Stands in for the card dialog. ShowModal always reports OK, the card number stays empty, and
    // the password hash is the one given here.
    explicit PinDialog(std::string hash) : hash_(std::move(hash)) {}
    void SetCaption(const std::string&) override {}
    void SetWidth(int) override {}
    void SetReadButtonVisible(bool) override {}
    void SetCardNoText(const std::string&) override {}
    void SetCardNoVisible(bool) override {}
    void SetCardLabelVisible(bool) override {}
    void SetPasswordLabelTop(int) override {}
    void SetPasswordTop(int) override {}
    int ShowModal() override { return kCardDialogOk; }
    std::string CardNo() const override { return {}; }
    std::string PassWordMD5() const override { return hash_; }

private:
    std::string hash_;
};

class SaleDialogEndToEndTest : public ::testing::Test {
protected:
    // The Qt widgets need one application object; it is made once for the whole suite.
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    void SetUp() override {
        ::setenv("QOR_SPOOL_DIR", spool_.Path().c_str(), 1);
        MakeForm();
    }
    // The box office as the program opens it, logged in as zhangw unless told.
    void MakeForm(const std::string& user = "zhangw") {
        // form_ is a raw pointer owned by the fixture and deleted in TearDown. Turning off
        // WA_DeleteOnClose keeps a close from freeing it first.
        form_ = new TUITicketOfficeShow;
        form_->setAttribute(Qt::WA_DeleteOnClose, false);
        form_->resize(1400, 900);
        // The scripted screens answer the form's choice prompts. Only the order form is opened
        // through the real screens.
        screens_.form = &form_->Screens();
        screens_.onOrderForm = [this](const TCDTicketOfficeShow& m) { form_->Screens().ShowSaleOrderForm(m); };
        form_->Module().SetScreens(&screens_);
        // The context is kept, because Query reads the server with the same login as the form.
        context_ = demo_.ContextOf(user);
        form_->SnapIn().SetContext(context_);
        // Showing the main form loads them; the tests do not show it.
        form_->SalePrivileges().InitialGetPrivileges(context_, "2");
    }
    void TearDown() override {
        delete form_;
        ::unsetenv("QOR_SPOOL_DIR");
    }

    // The member flags switch on the member panel and the card pay mode in the sale dialog. Choice
    // and section are queued before the action fires, because the scripted screens hand them out
    // in order.
    void Open(bool memberSystem) {
        TProductChoice choice = testing::HallChoice("P0000001");
        if (memberSystem) {
            choice.MemberSysEnabled = "Y";
            choice.PostMemberPurchaInfo = "Y";
            choice.ConnectJexByDB = "Y";
        }
        screens_.choices.push_back(choice);
        screens_.sections.push_back("H1");
        form_->actSelectProduct()->trigger();
        ASSERT_TRUE(form_->Module().SectionLoaded());
    }
    std::vector<std::int64_t> PickSeats(int count) { return testing::PickFreeSeats(*form_, count); }
    void Sell(const std::function<void(TUITicketOfficeOrderShow&)>& body) { testing::SellOnForm(*form_, body); }
    // Opens a new pipe for each query, under the same context as the form.
    platform::DataPacket Query(const std::string& sql, const std::vector<Variant>& params = {}) {
        platform::TCADBPipe pipe;
        return pipe.GetData(context_, sql, params);
    }
    std::string Value(const std::string& sql, const std::vector<Variant>& params = {}) {
        const platform::DataPacket p = Query(sql, params);
        // The first column of the first row as text, or "" when the query returns no row.
        return p.rows.empty() ? std::string() : platform::VariantToText(p.rows[0].values[0]);
    }
    // Counts files with the given extension under the spool folder, or under a subfolder of it
    // such as the printer name "BOCA-2". Returns 0 when that folder was never created.
    int Files(const std::string& ext, const std::string& sub = "") {
        int n = 0;
        const fs::path root = sub.empty() ? fs::path(spool_.Path()) : fs::path(spool_.Path()) / sub;
        if (!fs::exists(root)) return 0;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file() && e.path().extension() == ext) ++n;
        return n;
    }
    std::string SeatStatus(std::int64_t seat) { return testing::MapSeatStatus(*form_, seat); }
    // Exact match against the text of every recorded dialog, in any order.
    bool Shown(const std::string& text) const {
        for (const auto& r : dialogs_->Records())
            if (r.text == text) return true;
        return false;
    }
    std::string Texts() const {
        std::string all;
        for (const auto& r : dialogs_->Records()) all += r.text + " | ";
        return all;
    }
    // Selects by item data, not by visible text. A missing key makes findData return -1, which
    // fails the assert and names the key.
    static void ChooseKey(QComboBox* box, const char* key) {
        box->setCurrentIndex(box->findData(QString::fromUtf8(key)));
        ASSERT_GE(box->currentIndex(), 0) << key;
    }
    // Selects the current text first, so the typed keys replace the amount rather than add to it.
    static void TypeAmount(TUITicketOfficeOrderShow& d, const char* text) {
        d.edtRealPrice->selectAll();
        QTest::keyClicks(d.edtRealPrice, QString::fromUtf8(text));
    }

    // Pays the dialog's order in cash to the amount due.
    static void PayInCash(TUITicketOfficeOrderShow& d) {
        // The due amount typed as the number's text, for example 1280 gives "1280". After Confirm,
        // the print button must be enabled.
        const double due = d.Module().cdsOrder.FieldByName("RECEIVABLES").AsFloat();
        TypeAmount(d, QString::number(due).toUtf8().constData());
        d.btnConfirm->click();
        d.UpdateActions();
        ASSERT_TRUE(d.btnAccountPrint->isEnabled());
    }
    // Pays in cash and presses 收款出票 with `printer` failing from ticket
    // `failFrom` on; the order's code and amount due.
    static void PressWithPrinterDown(TUITicketOfficeOrderShow& d, testing::FailingTicketFace& printer, int failFrom,
                                     std::string& orderCode, double& due) {
        // The code and due are read before paying. The failing face is set after payment and just
        // before the click, so only the print step meets the failure.
        orderCode = d.Module().OrderCode();
        due = d.Module().cdsOrder.FieldByName("RECEIVABLES").AsFloat();
        PayInCash(d);
        printer.failFrom = failFrom;
        d.Module().SetTicketFace(&printer);
        d.btnAccountPrint->click();
    }
    // Three seats of the hall sold in cash with the printer failing from
    // ticket `failFrom` on; `then` runs in the dialog after the failure.
    using AfterFailure = std::function<void(TUITicketOfficeOrderShow&, testing::FailingTicketFace&)>;
    // printer wraps the dialog's own face, so prints before failFrom, and after down is cleared,
    // reach the real control. It lives inside the lambda and goes away with the dialog.
    void SellThreeWithPrinterDown(int failFrom, std::string& orderCode, double& due, const AfterFailure& then) {
        Open(false);
        ASSERT_EQ(PickSeats(3).size(), 3u);
        Sell([&](TUITicketOfficeOrderShow& d) {
            testing::FailingTicketFace printer(*d.Module().TicketFace());
            PressWithPrinterDown(d, printer, failFrom, orderCode, due);
            then(d, printer);
        });
        ASSERT_FALSE(orderCode.empty());
    }
    // "status:count" of the order's seats on the server, e.g. "A:1 O:2".
    std::string SeatStates(const std::string& order) {
        // Grouped and ordered by status, so one printed and two waiting read "A:2 O:1".
        return Value("SELECT group_concat(STATUS || ':' || n, ' ') FROM (SELECT STATUS, COUNT(*) AS n "
                     "FROM QOR_SEAT_SHOW WHERE ORDERCODE = ? GROUP BY STATUS ORDER BY STATUS)",
                     {order});
    }
    std::string Tickets(const std::string& order) {
        // Total tickets over distinct seats. "3/3" means three tickets and no seat with two.
        return Value("SELECT COUNT(*) || '/' || COUNT(DISTINCT SEATCODE) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?",
                     {order});
    }
    double Paid(const std::string& order) {
        // Sums the order's account lines. std::stod throws if the order has no lines, because
        // Value then returns "".
        return std::stod(Value("SELECT SUM(RELACCEPTABLES) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ?", {order}));
    }

    // The order of the members matters. dialogs_ is declared before scoped_, which holds it. form_
    // is deleted in TearDown, before any member is destroyed.
    testing::TempDir spool_;
    testing::DemoServer demo_;
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped_{dialogs_};
    testing::ScriptedScreens screens_;
    TUITicketOfficeShow* form_ = nullptr;
    std::string context_;
};

// Pays 100 in cash and the rest through credit company CC001 under pay mode "G". The order must
// end with two account lines and four tickets, four spooled images, and every seat sold.
TEST_F(SaleDialogEndToEndTest, CashAndCreditCompanyLinesSellFourSeats) {
    Open(false);
    const std::vector<std::int64_t> seats = PickSeats(4);
    ASSERT_EQ(form_->SeatMap()->GetSelectedCellCount(), 4);
    std::string orderCode;
    double due = 0;
    Sell([&](TUITicketOfficeOrderShow& d) {
        orderCode = d.Module().OrderCode();
        due = d.Module().cdsOrder.FieldByName("RECEIVABLES").AsFloat();
        EXPECT_EQ(d.windowTitle().toStdString(), "演出售票 - 售票");
        EXPECT_EQ(d.lblSeatCount->text(), "4");
        EXPECT_EQ(d.CountDownSeconds(), 300);  // the demo's COUNT_DOWN is 5 minutes
        EXPECT_FALSE(d.pnlClient->isVisible());
        ASSERT_GT(due, 100);
        // A partial amount. After Confirm, the rest is still due for the next pay line.
        TypeAmount(d, "100");
        d.btnConfirm->click();
        ChooseKey(d.DBLCB_PayMode, "G");
        // PayModeClick after choosing "G" shows the credit-company box that the next check looks
        // for.
        d.PayModeClick();
        EXPECT_TRUE(d.DBLCB_CreditCompany->isVisibleTo(&d));
        EXPECT_GT(d.Module().cdsCreditCompanyBrief.RecordCount(), 0) << d.Module().cdsCreditCompanyBrief.Active();
        ChooseKey(d.DBLCB_CreditCompany, "CC001");
        d.CreditCompanyClick();
        // Choosing the company fills in what is still due, for example due 1280 leaves 1180.
        EXPECT_EQ(d.edtRealPrice->text().toDouble(), due - 100);
        d.btnConfirm->click();
        EXPECT_EQ(d.lblChange->text(), "0");
        d.UpdateActions();
        ASSERT_TRUE(d.btnAccountPrint->isEnabled());
        d.btnAccountPrint->click();
    });
    ASSERT_FALSE(orderCode.empty());
    EXPECT_TRUE(Shown("出票完毕!")) << Texts();

    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {orderCode}), "O");
    const platform::DataPacket lines =
        Query("SELECT PAYMODECODE, RELACCEPTABLES FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ? ORDER BY PAYMODECODE",
              {orderCode});
    ASSERT_EQ(lines.rows.size(), 2u);
    // Lines are ordered by pay mode code, so "G" comes before the cash line "X".
    EXPECT_EQ(platform::VariantToText(lines.rows[0].values[0]), "G");
    EXPECT_DOUBLE_EQ(lines.rows[0].values[1].AsNumber(), due - 100);
    EXPECT_EQ(platform::VariantToText(lines.rows[1].values[0]), "X");
    EXPECT_DOUBLE_EQ(lines.rows[1].values[1].AsNumber(), 100);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?", {orderCode}), "4");
    EXPECT_EQ(Files(".png"), 4);
    for (std::int64_t seat : seats) EXPECT_EQ(SeatStatus(seat), "O") << seat;
}

// blocker is an ordinary file, so a spool directory under it cannot be created and printing fails.
// The variable points there only for the click and is restored right after.
TEST_F(SaleDialogEndToEndTest, PrintingThatBrokeOffIsRepairedFromTheMainFormWithoutASecondTicket) {
    Open(false);
    const std::vector<std::int64_t> seats = PickSeats(3);
    ASSERT_EQ(seats.size(), 3u);
    // The printer breaks down during the sale: the spool folder cannot be made.
    const fs::path blocker = fs::path(spool_.Path()) / "blocker";
    std::ofstream(blocker) << "x";
    std::string orderCode;
    Sell([&](TUITicketOfficeOrderShow& d) {
        orderCode = d.Module().OrderCode();
        const double due = d.Module().cdsOrder.FieldByName("RECEIVABLES").AsFloat();
        TypeAmount(d, QString::number(due).toUtf8().constData());
        d.btnConfirm->click();
        d.UpdateActions();
        ASSERT_TRUE(d.btnAccountPrint->isEnabled());
        ::setenv("QOR_SPOOL_DIR", (blocker / "spool").c_str(), 1);
        d.btnAccountPrint->click();
        ::setenv("QOR_SPOOL_DIR", spool_.Path().c_str(), 1);
    });
    ASSERT_FALSE(orderCode.empty());
    // A print failure leaves the order in "A" and does not complete it. Texts() shows what was
    // said if it did.
    ASSERT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {orderCode}), "A") << Texts();
    const std::string issued = Value("SELECT COUNT(*) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?", {orderCode});
    int inPrinting = 0;
    for (std::int64_t seat : seats) inPrinting += SeatStatus(seat) == "A";
    // The seat the printer failed at keeps the number issued for it.
    ASSERT_EQ(std::to_string(3 - inPrinting + 1), issued);
    ASSERT_GT(inPrinting, 0);
    // No image exists, because the spool folder was unusable for the whole print.
    EXPECT_EQ(Files(".png"), 0);

    // Answers yes to the repair's confirmation, which is checked for right after.
    dialogs_->SetDefaultConfirm(platform::IDYES);
    form_->UpdateActions();
    ASSERT_TRUE(form_->actrepSale()->isEnabled());
    form_->actrepSale()->trigger();
    EXPECT_TRUE(Shown("是否确定要将界面中所有正在打印的记录，重新出票?")) << Texts();
    // Every seat holds one ticket; the seats left in printing were printed on the repair's printer.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?", {orderCode}), "3");
    EXPECT_EQ(Value("SELECT COUNT(DISTINCT SEATCODE) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?", {orderCode}), "3");
    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {orderCode}), "O");
    // The repair prints only the seats left in printing, into the "BOCA-2" subfolder.
    EXPECT_EQ(Files(".png", "BOCA-2"), inPrinting);
    for (std::int64_t seat : seats) EXPECT_EQ(SeatStatus(seat), "O") << seat;
}

// "政府补贴" in the sale dialog, for the login group that sees it, on the
// subsidised matinee: the subsidy pay mode must exist, a mobile is needed on
// either page, and a granted amount becomes the pay line "8".
TEST_F(SaleDialogEndToEndTest, TheSubsidyButtonNeedsItsPayModeAndAMobileAndAddsTheGrantedLine) {
    // Sets up the subsidised matinee on this form; its scripted platform records each request and
    // returns the reply set in reply.
    const testing::SubsidisedMatinee matinee(*form_, screens_, context_, false);
    testing::ScriptedMemberPoint& subsidy = *matinee.platform;

    using platform::DialogKind;
    using platform::DialogRecord;
    // One press of the subsidy button. shown is the exact dialog list expected, sent says whether
    // a request reached the platform, and subsidyLine is the amount of pay line "8".
    struct Case {
        const char* name;
        int page;  // 0 "售票", 1 "会员售票"
        const char* mobile;
        const char* reply;
        std::vector<DialogRecord> shown;
        bool sent;
        double subsidyLine;  // 0: none
    };
    const Case cases[] = {
        {"no mobile", 0, " ", "", {{DialogKind::Message, "请输入手机号后，再查询！", ""}}, false, 0},
        {"no member", 1, "13800000001", "",
         {{DialogKind::Message, "请先查询会员或此会员的手机号为空，不能使用政府补贴功能!", ""}}, false, 0},
        {"nothing granted", 0, "13800000001", R"({"status":1,"msg":"ok","data":0})",
         {{DialogKind::Message, "此演出项目不享受政府补贴！", ""}}, true, 0},
        // Any other answer shows what the platform returned, or that it could not be read.
        {"refused", 0, "13800000001", R"({"status":0,"msg":"手机号未注册"})",
         {{DialogKind::Message, "手机号未注册", ""}}, true, 0},
        {"unreadable", 0, "13800000001", "<html>502 Bad Gateway</html>",
         {{DialogKind::Message, "政府补贴平台的应答无法识别！", ""}}, true, 0},
        {"thirty granted", 0, "13800000001", R"({"status":1,"msg":"ok","data":30})", {}, true, 30},
    };
    // All cases run in one dialog, so each case clears the dialogs and sets its own page, mobile
    // and reply.
    PickSeats(2);
    Sell([&](TUITicketOfficeOrderShow& d) {
        ASSERT_TRUE(d.btnSubsidy->isVisible());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            dialogs_->Clear();
            subsidy.reply = c.reply;
            // The number of calls before the press; a larger count afterwards means a request was
            // sent.
            const std::size_t calls = subsidy.calls.size();
            d.tabClient->setCurrentIndex(c.page);
            d.edtClientMobile->setText(QString::fromUtf8(c.mobile));
            d.btnSubsidy->click();
            EXPECT_EQ(dialogs_->Records(), c.shown);
            EXPECT_EQ(subsidy.calls.size() > calls, c.sent);
            platform::TClientDataSet& lines = d.Module().cdsPayModeMoney;
            // Locate moves the pay lines to "8" if it exists, so the amount read next is that
            // line's.
            const bool line = lines.Locate("PayModeCode", Variant("8"));
            EXPECT_EQ(line, c.subsidyLine > 0);
            if (line) {
                EXPECT_DOUBLE_EQ(lines.FieldByName("PayMoney").AsFloat(), c.subsidyLine);
            }
        }
    });

    // Without the subsidy pay mode nothing is reported.
    ASSERT_EQ(demo_.Exec("DELETE FROM QOR_PAYMODE_DISPLAY WHERE PayModeCode = '8' AND ACTIONMODULE = '01'"), 1);
    // Removing the display row of pay mode "8" for module 01 makes the button stop at a warning,
    // with no request and no line.
    PickSeats(1);
    Sell([&](TUITicketOfficeOrderShow& d) {
        dialogs_->Clear();
        const std::size_t calls = subsidy.calls.size();
        d.edtClientMobile->setText(QStringLiteral("13800000001"));
        d.btnSubsidy->click();
        EXPECT_EQ(dialogs_->Records(),
                  (std::vector<DialogRecord>{
                      {DialogKind::Warning, "没有定义政府补贴支付方式代码，请管理员设置后才能用此功能！", "警告"}}));
        EXPECT_EQ(subsidy.calls.size(), calls);
        EXPECT_FALSE(d.Module().cdsPayModeMoney.Locate("PayModeCode", Variant("8")));
    });
}

// Releasing before payment must leave no tickets, no images and every seat free.
TEST_F(SaleDialogEndToEndTest, ClosingTheDialogLeavesTheSeatsFree) {
    Open(false);
    const std::vector<std::int64_t> seats = PickSeats(2);
    std::string orderCode;
    Sell([&](TUITicketOfficeOrderShow& d) {
        orderCode = d.Module().OrderCode();
        for (std::int64_t seat : seats) EXPECT_NE(SeatStatus(seat), "F");
        d.btnReleaseSeat->click();
    });
    ASSERT_FALSE(orderCode.empty());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?", {orderCode}), "0");
    for (std::int64_t seat : seats) EXPECT_EQ(SeatStatus(seat), "F") << seat;
    EXPECT_EQ(Files(".png"), 0);
}

// COUNT_DOWN set to "2" gives 120 seconds in the dialog, so the value is read in minutes.
TEST_F(SaleDialogEndToEndTest, TheCountDownRunsOutAndReleasesTheSeats) {
    ASSERT_EQ(demo_.Exec("UPDATE QOR_SYSINFO_SHOW SET ISVALID = ? WHERE CUSTOMMODULE = ?", {"2", "COUNT_DOWN"}), 1);
    Open(false);
    const std::vector<std::int64_t> seats = PickSeats(3);
    Sell([&](TUITicketOfficeOrderShow& d) {
        EXPECT_EQ(d.CountDownSeconds(), 120);
        // While "收款出票" is disabled the count-down stands.
        d.Controls().SetAccountPrintEnabled(false);
        // A tick while the print button is disabled does not count down.
        d.CountDownTick();
        EXPECT_EQ(d.CountDownSeconds(), 120);
        d.Controls().SetAccountPrintEnabled(true);
        // 59 ticks take 120 to 61, still not red. The next tick reaches 60, which turns red and
        // shows the label.
        for (int i = 0; i < 59; ++i) d.CountDownTick();
        EXPECT_EQ(d.CountDownSeconds(), 61);
        EXPECT_FALSE(d.CountDownRed());
        d.CountDownTick();
        EXPECT_TRUE(d.CountDownRed());
        EXPECT_EQ(d.lblCountDown->text().toStdString(), "倒计时:60秒");
        // At most 60 more ticks; the dialog must close by itself and free the seats.
        for (int i = 0; i < 60 && d.isVisible(); ++i) d.CountDownTick();
        EXPECT_FALSE(d.isVisible());
    });
    for (std::int64_t seat : seats) EXPECT_EQ(SeatStatus(seat), "F") << seat;
}

// A member sale paid with the demo card 80000001. The PIN dialog hands over the hash of the card's
// demo PIN, and the dialog should preselect pay mode "M".
TEST_F(SaleDialogEndToEndTest, AMemberCardPaysAndTheConsumptionIsStored) {
    Open(true);
    // The README's member sale: two top-price seats, 2560 of the card's 5000.
    const std::vector<std::int64_t> seats = PickSeats(2);
    const std::string before = Value("SELECT balance FROM QOR_MEMBER WHERE MEMBER_CARD_NO = '80000001'");
    std::string orderCode;
    double due = 0;
    Sell([&](TUITicketOfficeOrderShow& d) {
        orderCode = d.Module().OrderCode();
        d.Module().SetCardSwipeDialogFactory(
            [] { return std::make_unique<PinDialog>(Md5Hex(platform::testing::DemoCardPin("80000001"))); });
        EXPECT_TRUE(d.pnlClient->isVisible());
        d.tabClient->setCurrentIndex(1);
        d.etSearchCondition->setText(QStringLiteral("80000001"));
        d.UpdateActions();
        ASSERT_TRUE(d.actSearchMember->isEnabled());
        d.actSearchMember->trigger();
        // The search must find exactly one member; its mobile and name fill the client fields.
        ASSERT_EQ(d.Module().VST_MemberInfo.RootNodeCount(), 1) << Texts();
        EXPECT_EQ(d.MemberMobileNo(), "13800000001");
        EXPECT_EQ(d.edtClientName->text().toStdString(), "孙丽");
        ASSERT_EQ(d.DBLCB_PayMode->currentData().toString(), "M");
        d.PayModeClick();
        due = d.Module().cdsOrder.FieldByName("RECEIVABLES").AsFloat();
        d.btnConfirm->click();
        d.UpdateActions();
        ASSERT_TRUE(d.btnAccountPrint->isEnabled());
        d.btnAccountPrint->click();
    });
    ASSERT_FALSE(orderCode.empty());
    EXPECT_TRUE(Shown("出票完毕!")) << Texts();
    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {orderCode}), "O");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?", {orderCode}), "2");
    // One raw receipt job: the card's number in its text, the cut at its end.
    const auto jobs = platform::SpooledJobs("SP-POS76II");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].documentName, "Test Doc");
    EXPECT_EQ(jobs[0].dataType, "RAW");
    const std::string receipt = platform::testing::ReadBytes(jobs[0].file);
    EXPECT_NE(receipt.find("80000001"), std::string::npos);
    EXPECT_NE(receipt.find("\x1b" "M1"), std::string::npos);
    EXPECT_NE(receipt.rfind("\x1d" "V1"), std::string::npos);
    // The card balance drops by exactly the amount due, and one consumption row is stored.
    EXPECT_DOUBLE_EQ(std::stod(Value("SELECT balance FROM QOR_MEMBER WHERE MEMBER_CARD_NO = '80000001'")),
                     std::stod(before) - due);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QOR_MEMBER_CONSUME WHERE MEMBER_ID = 1001"), "1");
    for (std::int64_t seat : seats) EXPECT_EQ(SeatStatus(seat), "O") << seat;
}

// The printer fails at the first, the middle or the last of three seats:
// the clerk sees the printer's message, the seats not printed stay "A" on
// the server with nothing printed for them, and the next 收款出票 with the
// printer back prints exactly those, each seat once, the money taken once.
class SaleDialogPrinterFailureTest : public SaleDialogEndToEndTest, public ::testing::WithParamInterface<int> {};

// failFrom is the first failing ticket. With failFrom 1, one seat is printed and two stay "A",
// giving "A:1" ... "A:2 O:1" and one image. With failFrom 0, the states read "A:3" and there is no
// image.
TEST_P(SaleDialogPrinterFailureTest, TheNextRunPrintsExactlyTheSeatsNotPrinted) {
    const int failFrom = GetParam();
    std::string orderCode;
    double due = 0;
    SellThreeWithPrinterDown(failFrom, orderCode, due, [&](TUITicketOfficeOrderShow& d,
                                                           testing::FailingTicketFace& printer) {
        EXPECT_TRUE(Shown(testing::FailingTicketFace::kPrinterDownText)) << Texts();
        EXPECT_FALSE(Shown("出票完毕!")) << Texts();
        EXPECT_EQ(SeatStates(orderCode), failFrom == 0 ? "A:3" : "A:" + std::to_string(3 - failFrom) + " O:" +
                                                                     std::to_string(failFrom));
        EXPECT_EQ(Files(".png"), failFrom);
        EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {orderCode}), "A");

        // The printer comes back. The second press must print only the seats still at "A", without
        // taking money again.
        printer.down = false;
        d.UpdateActions();
        ASSERT_TRUE(d.btnAccountPrint->isEnabled());
        d.btnAccountPrint->click();
    });
    ASSERT_FALSE(orderCode.empty());
    EXPECT_TRUE(Shown("出票完毕!")) << Texts();
    EXPECT_EQ(SeatStates(orderCode), "O:3");
    EXPECT_EQ(Tickets(orderCode), "3/3");
    EXPECT_EQ(Files(".png"), 3);
    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {orderCode}), "O");
    EXPECT_DOUBLE_EQ(Paid(orderCode), due);
}

// Runs the test with the failure at the first, second and third ticket.
INSTANTIATE_TEST_SUITE_P(FirstMiddleLast, SaleDialogPrinterFailureTest, ::testing::Values(0, 1, 2));

// liuy's sale point may sell 3,000.00 in all: a sale that would pass it is
// refused at 收款出票 before any money is taken, and the dialog keeps the
// seats until the clerk lets them go.
TEST_F(SaleDialogEndToEndTest, ASalePointsMoneyCeilingStopsTheSaleThatWouldPassIt) {
    // Rebuilds the form for liuy, whose sale point is group BO002.
    delete form_;
    MakeForm("liuy");
    Open(false);
    // Reads a column of BO002's row. MaxSaleMoney is the ceiling and ActualSaleMoney the running
    // total.
    auto ceiling = [&](const char* column) {
        return std::stod(Value(std::string("SELECT ") + column + " FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO002'"));
    };
    auto sold = [&] { return ceiling("ActualSaleMoney"); };
    ASSERT_DOUBLE_EQ(ceiling("MaxSaleMoney"), 3000);
    PickSeats(2);
    double first = 0;
    Sell([&](TUITicketOfficeOrderShow& d) {
        first = d.Module().cdsOrder.FieldByName("RECEIVABLES").AsFloat();
        PayInCash(d);
        d.btnAccountPrint->click();
    });
    ASSERT_TRUE(Shown("出票完毕!")) << Texts();
    // The first sale adds exactly its amount due to the running total.
    ASSERT_DOUBLE_EQ(sold(), first);

    const std::vector<std::int64_t> seats = PickSeats(1);
    std::string orderCode;
    Sell([&](TUITicketOfficeOrderShow& d) {
        orderCode = d.Module().OrderCode();
        // The second sale must push the total past 3000 for the refusal to apply.
        ASSERT_GT(first + d.Module().cdsOrder.FieldByName("RECEIVABLES").AsFloat(), 3000);
        PayInCash(d);
        dialogs_->Clear();
        d.btnAccountPrint->click();
        EXPECT_EQ(dialogs_->Records(),
                  (std::vector<platform::DialogRecord>{{platform::DialogKind::Prompt,
                                                        "不能售票，原因如下：销售金额不能超过销售点最高售票金额！",
                                                        "操作提示"}}));
        EXPECT_TRUE(d.isVisible());
        EXPECT_NE(SeatStatus(seats[0]), "F");
        // The refusal comes before any account line is written, so no money is recorded; the seats
        // stay held until released.
        EXPECT_EQ(Value("SELECT COUNT(*) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ?", {orderCode}), "0");
        d.btnReleaseSeat->click();
    });
    EXPECT_DOUBLE_EQ(sold(), first);
    EXPECT_EQ(SeatStatus(seats[0]), "F");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?", {orderCode}), "0");
}

// A paid order whose printer failed is never dropped without a word: however
// the dialog closes (关闭, Esc, the count-down running out), the clerk is told
// the order, how many tickets wait and where they print; seats and money stay.
TEST_F(SaleDialogEndToEndTest, ClosingAPaidOrderNotAllPrintedNamesTheOrderAndTheRoad) {
    // Each way of closing runs on a fresh form, server and spool folder, reset through TearDown
    // and SetUp.
    enum class Way { Close, Escape, CountDown };
    for (const Way way : {Way::Close, Way::Escape, Way::CountDown}) {
        SCOPED_TRACE(static_cast<int>(way));
        TearDown();
        SetUp();
        std::string orderCode;
        double due = 0;
        // The failure starts at the second ticket, so one is printed and two wait; the warning's
        // count is 2.
        SellThreeWithPrinterDown(1, orderCode, due, [&](TUITicketOfficeOrderShow& d, testing::FailingTicketFace&) {
            ASSERT_TRUE(d.isVisible());
            dialogs_->Clear();
            if (way == Way::Close) d.btnReleaseSeat->click();
            if (way == Way::Escape) QTest::keyClick(&d, Qt::Key_Escape);
            // Up to 400 ticks is more than the demo's 300-second count-down, and the loop stops
            // once the dialog hides.
            for (int i = 0; way == Way::CountDown && i < 400 && d.isVisible(); ++i) d.CountDownTick();
            EXPECT_FALSE(d.isVisible());
        });
        ASSERT_FALSE(orderCode.empty());
        EXPECT_EQ(dialogs_->Records(),
                  (std::vector<platform::DialogRecord>{
                      {platform::DialogKind::Warning,
                       "订单" + orderCode +
                           " 已收款，还有2张票未打印，座位和款项已保留。请在“订单处理”中点“未打印订单”，"
                           "或在“订单精确查询”中按订单号，查出订单" +
                           orderCode + "，用“纠错-打印出票”打印其余的票。",
                       "警告"}}))
            << Texts();
        // Closing keeps the two waiting seats at "A" and the full payment.
        EXPECT_EQ(SeatStates(orderCode), "A:2 O:1");
        EXPECT_DOUBLE_EQ(Paid(orderCode), due);
    }
    // A sale that printed whole closes on 出票完毕! alone.
    TearDown();
    // A clean sale on a fresh fixture, to show the warning appears only when tickets are left
    // unprinted.
    SetUp();
    Open(false);
    PickSeats(2);
    Sell([&](TUITicketOfficeOrderShow& d) {
        PayInCash(d);
        dialogs_->Clear();
        d.btnAccountPrint->click();
    });
    EXPECT_EQ(dialogs_->Records(),
              (std::vector<platform::DialogRecord>{{platform::DialogKind::Prompt, "出票完毕!", "操作提示"}}));
}

// The clerk closes the dialog after the printer failed and the program is
// restarted: the map shows the seats not printed as 正在打印, and the repair
// prints exactly those with the tickets issued before.
TEST_F(SaleDialogEndToEndTest, SeatsNotPrintedSurviveARestartAndAreRepairedOnce) {
    Open(false);
    const std::vector<std::int64_t> seats = PickSeats(3);
    ASSERT_EQ(seats.size(), 3u);
    std::string orderCode;
    double due = 0;
    Sell([&](TUITicketOfficeOrderShow& d) {
        testing::FailingTicketFace printer(*d.Module().TicketFace());
        PressWithPrinterDown(d, printer, 1, orderCode, due);
        // The dialog is closed with two seats unprinted and the order paid.
        d.btnReleaseSeat->click();
    });
    ASSERT_EQ(SeatStates(orderCode), "A:2 O:1");
    ASSERT_EQ(Files(".png"), 1);

    delete form_;
    // Reset to null, so a failure before MakeForm does not let TearDown delete the same form
    // twice.
    form_ = nullptr;
    demo_.Restart();
    MakeForm();
    Open(false);
    int inPrinting = 0;
    for (std::int64_t seat : seats) inPrinting += SeatStatus(seat) == "A";
    // After the restart and reload, the map still shows the two unprinted seats as printing.
    EXPECT_EQ(inPrinting, 2);
    dialogs_->SetDefaultConfirm(platform::IDYES);
    form_->UpdateActions();
    ASSERT_TRUE(form_->actrepSale()->isEnabled());
    form_->actrepSale()->trigger();
    EXPECT_EQ(SeatStates(orderCode), "O:3");
    EXPECT_EQ(Tickets(orderCode), "3/3");
    EXPECT_EQ(Files(".png"), 3);
    EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {orderCode}), "O");
    EXPECT_DOUBLE_EQ(Paid(orderCode), due);
    for (std::int64_t seat : seats) EXPECT_EQ(SeatStatus(seat), "O") << seat;
    // Nothing is left to repair.
    form_->actrepSale()->trigger();
    // The second repair finds nothing left, so no further image is spooled.
    EXPECT_EQ(Files(".png"), 3);
}

}  // namespace
}  // namespace qor
