// The several-orders dialog offscreen on a fresh demo database: the orders of
// one password search, the run over the paid ones with a recording core, a
// failing order that does not stop the run, the once-per-run member check and
// its card step, every button pressed through Qt, the picture and the fit.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrderHandlerCommon.h"
#include "OrderHandlerDialogs.h"
#include "OrderHandlerTestSupport.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "SaleTicketCoreImpl.h"
#include "UIOrderHandlerManyProp.h"
#include "UIReconcilePrint.h"

namespace qor::platform {
// Lets gtest print a DialogRecord in failure messages as the kind's number, the quoted text and
// the caption.
void PrintTo(const DialogRecord& r, std::ostream* os) { *os << int(r.kind) << " \"" << r.text << "\" " << r.caption; }
}  // namespace qor::platform

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::RecordingDialogService;
using platform::ScopedDialogService;

// Accounts and prints what it is told, per order code, and records the calls.
class RecordingCore final : public platform::ISaleTicketCore {
public:
    // Return codes by order code; an order that is not listed gets 0, which counts as success.
    std::map<std::string, int> AccountResult, PrintResult;
    std::string ThrowOnPrint;  // an order whose print raises
    // Accounted and PrintedOrders list only the successful calls, in call order. These lists are
    // what the tests compare with Paid().
    std::vector<std::string> Accounted, PrintedOrders;
    std::vector<platform::TSaleAccountCondition> Conditions;
    // Runs once per seat, between the module's before- and after-ticket handlers. It lets a test
    // act in the middle of printing.
    std::function<void()> WhilePrinting;
    // These are the handlers the module installs through the Set… methods; PrintTicket fires them
    // so the dialog's bar and label react.
    platform::TNotifyEvent beforeAll, afterAll;
    platform::TPrintATicketEvent beforeOne, afterOne;

    std::string GetTicketStyle(const std::string&, const std::string&, const std::string&, std::string& s) override {
        // The style is both stored in s and returned. PrintTicket then expects exactly this value,
        // which checks that the module passes it through.
        return s = "STYLE";
    }
    // Every condition is recorded, refused ones included. current_ remembers the order, because
    // the print that follows is credited to the last accounted order.
    int SaleAccount(const std::string&, platform::TSaleAccountCondition& c, const std::string&,
                    const std::vector<std::string>&) override {
        Conditions.push_back(c);
        const int r = AccountResult.count(c.OrderCode) ? AccountResult[c.OrderCode] : 0;
        if (r == 0) Accounted.push_back(c.OrderCode);
        current_ = c.OrderCode;
        return r;
    }
    int SaleAccountByPayModes(const std::string&, platform::TSaleAccountCondition&, const std::string&,
                              const std::vector<std::string>&, const platform::DataPacket&) override {
        // Any run that took the by-pay-modes path would fail the test with this exception.
        throw std::logic_error("the several-orders run accounts each order in its own pay mode");
    }
    int PrintTicket(const std::string&, const std::string&, const std::string&, const std::string& style,
                    const std::string&, platform::TSeatInfoList& seats, platform::ITicketFace*,
                    std::string& printTime) override {
        EXPECT_EQ(style, "STYLE");
        // The throw comes before any handler fires, so no seat of that order moves the bar.
        if (current_ == ThrowOnPrint) throw std::runtime_error("printer gone");
        // The handlers fire for every seat whatever PrintResult says. Only the returned code tells
        // the module how the print went.
        if (beforeAll) beforeAll();
        for (const platform::TSaleSeatInfo& s : seats.Items) {
            if (beforeOne) beforeOne(s.SeatNo);
            if (WhilePrinting) WhilePrinting();
            if (afterOne) afterOne(s.SeatNo);
        }
        if (afterAll) afterAll();
        const int r = PrintResult.count(current_) ? PrintResult[current_] : 0;
        // Only a zero result records the order as printed and fills printTime.
        if (r == 0) {
            PrintedOrders.push_back(current_);
            printTime = "2026-12-16 10:30:00";
        }
        return r;
    }
    bool CanHandleOrder(const std::string&, const std::string&) override { return true; }
    bool CanCancelOrder(const std::string&, const std::string&) override { return true; }
    // Builds one seat per code: SeatCode is the code parsed by std::stoll, and SeatNo is the code
    // text. A non-numeric code would make stoll throw.
    void PrepareSeatInfoList(platform::TSeatInfoList& seats, const std::vector<std::string>& codes,
                             const std::string&, const std::string&, const std::string&, bool) override {
        seats.Clear();
        for (const std::string& c : codes) {
            platform::TSaleSeatInfo seat;
            seat.SeatCode = std::stoll(c);
            seat.SeatNo = c;
            seats.Items.push_back(seat);
        }
    }
    int CancelForeBook(const std::string&, const std::string&) override { return 0; }
    int RePrintTicket(const std::string&, const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::string&, platform::TSeatInfoList&,
                      platform::ITicketFace*) override {
        return 0;
    }
    void SetAfterPrintATicket(platform::TPrintATicketEvent h) override { afterOne = std::move(h); }
    void SetAfterPrintTickets(platform::TNotifyEvent h) override { afterAll = std::move(h); }
    void SetBeforePrintATicket(platform::TPrintATicketEvent h) override { beforeOne = std::move(h); }
    void SetBeforePrintTickets(platform::TNotifyEvent h) override { beforeAll = std::move(h); }

private:
    // Order code of the most recent SaleAccount call.
    std::string current_;
};

// What the card dialog was asked and what it answers.
struct CardScript {
    // shown is set by ShowModal and caption by SetCaption; answer, cardNo and password are what
    // the dialog gives back, as if typed.
    bool shown = false;
    std::string caption;
    int answer = kCardDialogOk;
    std::string cardNo, password;
};

// Holds a reference to the script, so the fixture's card_ must outlive each dialog. Reassigning
// card_ changes what later dialogs answer. The layout setters are ignored.
class ScriptedCard final : public ICardSwipeDialog {
public:
    explicit ScriptedCard(CardScript& s) : s_(s) {}
    void SetCaption(const std::string& c) override { s_.caption = c; }
    void SetWidth(int) override {}
    void SetReadButtonVisible(bool) override {}
    void SetCardNoText(const std::string&) override {}
    void SetCardNoVisible(bool) override {}
    void SetCardLabelVisible(bool) override {}
    void SetPasswordLabelTop(int) override {}
    void SetPasswordTop(int) override {}
    int ShowModal() override {
        s_.shown = true;
        return s_.answer;
    }
    std::string CardNo() const override { return s_.cardNo; }
    std::string PassWordMD5() const override { return s_.password; }

private:
    CardScript& s_;
};

class TakeManyDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::EnsureApplication();
        // The demo orders come first; the two updates below then arrange one password search that
        // returns at least three orders.
        demo_.AddTestOrders();
        // Two paid web orders and one still unpaid behind one password.
        demo_.Exec("UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'R' WHERE ORDERCODE IN ('09000005', '09000006')");
        demo_.Exec("UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'N', ORDERPASSWORD = 'pw-5566' WHERE ORDERCODE = '09000007'");
        // Sets the order-handler context to one of the demo's logins.
        SetOrderHandlerContext(demo_.ContextOf("lina"));
        // The run's order list is the result of this password search. The first test checks that
        // its two paid orders are 09000005 and 09000006.
        orders_ = odrHOrderInfoDataProvider().SearchOrderHandlerInfoExPS("pw-5566");
        ASSERT_TRUE(orders_);
        ASSERT_GE(orders_->Count(), 3);
        // The lambda reads core_ each time it is called. A test that replaces core_ before Open
        // (as at 740, 789 and 816) therefore has that dialog's run use the new core.
        platform::SetSaleTicketCoreFactory([this] { return std::static_pointer_cast<platform::ISaleTicketCore>(core_); });
        SetOrderHandlerDialogs(recorder_);
    }
    void TearDown() override {
        // Resetting the factory and the dialogs keeps later tests from reaching this fixture's
        // core or recorder.
        platform::SetSaleTicketCoreFactory({});
        SetOrderHandlerDialogs(nullptr);
    }

    // Runs `inReconcile` in each reconcile dialog that opens, in a loop of its own, while `run` runs.
    static void WhileReconciling(const std::function<void()>& run,
                                 const std::function<void(TUIReconcilePrint&)>& inReconcile) {
        // A zero-interval timer fires whenever the event loop is idle, including inside the nested
        // loop of a modal reconcile dialog that the run opens. inReconcile must close that dialog,
        // or it is called again on every tick.
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* r = qobject_cast<TUIReconcilePrint*>(QApplication::activeModalWidget());
            if (r && r->isVisible()) inReconcile(*r);
        });
        watch.start();
        run();
        watch.stop();
    }

    // The seat total of 7 and money of 500 only feed the total labels. The steps set here replace
    // the constructor's defaults, CardDialogs included, before any click.
    std::unique_ptr<TUIOrderHandlerManyProp> Open(const std::string& mode = "Y") {
        auto d = std::make_unique<TUIOrderHandlerManyProp>(nullptr, (*orders_)[0], *orders_, 7, 500.0, mode);
        d->EditCustomer = [this](QWidget* w, TodrHOrderInfoRecord& o) { recorder_->EditCustomer(w, o); };
        d->PrintShippingList = [this](QWidget* w, TodrHOrderInfoRecord& o) { recorder_->PrintShippingList(w, o); };
        d->Module().Steps.CardDialogs = [this] { return std::make_unique<ScriptedCard>(card_); };
        // Returns member_ as it is at call time, so a test can change it after Open; by default it
        // is empty, meaning nobody was found.
        d->Module().Steps.LookUpMember = [this](const TodrHOrderInfoRecord& o, const std::string&) {
            lookedUp_.push_back(o.OrderCode);
            return member_;
        };
        d->Module().Steps.Reconcile = [this](TodrHOrderInfoRecord& o, platform::TSeatInfoList&,
                                             const std::string& message) {
            reconciled_.push_back(o.OrderCode + ":" + message);
        };
        d->Module().Steps.PostMember = [this](TodrHOrderInfoRecord& o, bool, const std::string&, const std::string&) {
            posted_.push_back(o.OrderCode);
            // Only the order named in failPost_ fails; the empty default matches no order code.
            return o.OrderCode != failPost_;
        };
        d->Module().Steps.PrintMemberReceipt = [this](TodrHOrderInfoRecord& o, const TOrderMemberInfoItem&, bool) {
            receipts_.push_back(o.OrderCode);
            return receiptPrinterUp_;
        };
        // The dialog is shown so the tests can check visibility after a run.
        d->show();
        return d;
    }
    static void ChoosePayMode(TUIOrderHandlerManyProp& d, const char* code) {
        // The combo is searched by item data, the pay-mode code, not by the shown name.
        // setCurrentIndex then reaches PayModeChanged through the signal, as a user's choice
        // would. The ASSERT only returns from this helper.
        const int i = d.cbPayMode->findData(QString::fromLatin1(code));
        ASSERT_GE(i, 0) << code;
        d.cbPayMode->setCurrentIndex(i);
    }
    // The member paying by card for the selected order.
    void MakeMemberOrder(const std::string& oneCard) {
        // Every order gets member 77 and the fee flag "Y". The member below carries what the card
        // cases compare against: card C0077, password 0123abcd and balance 500. Its last field is
        // the one-card flag, given as "true" or "false".
        for (int i = 0; i < orders_->Count(); ++i) {
            (*orders_)[i].MemberID = "77";
            (*orders_)[i].IsFeeMember = "Y";
        }
        member_ = TOrderMemberInfoItem{"会员甲", "77", "Y", "500", "Y", "C0077", "TC001", "0123abcd", "12", oneCard};
    }
    std::vector<std::string> Paid() const {
        // Codes of the 已支付 orders in list order, which is the order the run is expected to take
        // them in.
        std::vector<std::string> codes;
        for (int i = 0; i < orders_->Count(); ++i)
            if ((*orders_)[i].OrderStatus.Name == "已支付") codes.push_back((*orders_)[i].OrderCode);
        return codes;
    }

    testing::OrderHandlerDemo demo_;
    std::unique_ptr<TodrHOrderInfoList> orders_;
    std::shared_ptr<RecordingCore> core_ = std::make_shared<RecordingCore>();
    std::shared_ptr<testing::RecordingOrderDialogs> recorder_ = std::make_shared<testing::RecordingOrderDialogs>();
    std::shared_ptr<RecordingDialogService> dialogs_ = std::make_shared<RecordingDialogService>();
    ScopedDialogService scoped_{dialogs_};
    CardScript card_;
    std::optional<TOrderMemberInfoItem> member_;
    std::vector<std::string> lookedUp_, reconciled_, receipts_, posted_;
    // Empty means no post fails.
    std::string failPost_;
    // The value the receipt step returns; false simulates an absent receipt printer.
    bool receiptPrinterUp_ = true;
};

// No member is found and pay mode X is used. Each condition must therefore carry X, a member
// balance of "0" and an empty password, card and order status. The run must end Accepted with the
// closing prompt alone.
TEST_F(TakeManyDialogTest, TakesThePaidOrdersOnlyAndClosesWithThePrintLabel) {
    std::vector<std::string> paid = Paid();
    std::sort(paid.begin(), paid.end());
    EXPECT_EQ(paid, (std::vector<std::string>{"09000005", "09000006"}));
    auto d = Open();
    ChoosePayMode(*d, "X");
    QTest::mouseClick(d->btnTake, Qt::LeftButton);

    EXPECT_EQ(core_->Accounted, Paid());
    EXPECT_EQ(core_->PrintedOrders, Paid());
    // The demo posts member purchases: each printed order once.
    EXPECT_EQ(posted_, Paid());
    for (const platform::TSaleAccountCondition& c : core_->Conditions) {
        EXPECT_EQ(c.PayModeCode, "X") << c.OrderCode;
        EXPECT_EQ(c.MemberBalance, "0") << c.OrderCode;
        EXPECT_TRUE(c.MemberPassword.empty() && c.MemberCardNo.empty() && c.OrderStatus.empty()) << c.OrderCode;
    }
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->lblPrint->text(), QStringLiteral("打印完毕!"));
    EXPECT_EQ(d->pbPrint->value(), d->pbPrint->maximum());
    // One closing prompt for the run, none per order.
    EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Prompt, "打印完毕!", "操作提示"}}));
}

TEST_F(TakeManyDialogTest, OneFailingOrderDoesNotStopTheRun) {
    // The first and second paid orders, in list order. Each case below breaks the first one in a
    // different way; the second must still go through.
    const std::string first = Paid().at(0), second = Paid().at(1);
    // The core's message for code 1, which the refused-accounting case expects to see.
    const std::string failedMsg = platform::_ResultSaleTicketCoreMsg(1);
    struct Case {
        const char* name;
        std::function<void(RecordingCore&)> arrange;
        std::vector<std::string> accounted, printed;
        std::vector<DialogRecord> shown;  // before the closing prompt
        std::vector<std::string> reconciled;
        std::string failPost;
    };
    const Case cases[] = {
        {"accounting refused", [&](RecordingCore& c) { c.AccountResult[first] = 1; }, {second}, {second},
         {{DialogKind::Error, failedMsg, "错误"}}, {}, ""},
        {"print raises", [&](RecordingCore& c) { c.ThrowOnPrint = first; }, {first, second}, {second}, {}, {}, ""},
        // Accounted but not printed: the failure's message, then the seats left to reconcile.
        {"print failed", [&](RecordingCore& c) { c.PrintResult[first] = 7; }, {first, second}, {second},
         {{DialogKind::Error, platform::_ResultSaleTicketCoreMsg(7), "错误"}},
         {first + ":订单的门票一张也未打印，请检查打印机后继续打印！"}, ""},
        {"partly printed", [&](RecordingCore& c) { c.PrintResult[first] = 2; }, {first, second}, {second}, {},
         {first + ":" + platform::_ResultSaleTicketCoreMsg(2)}, ""},
        {"member post fails", [](RecordingCore&) {}, {first, second}, {first, second},
         {{DialogKind::Warning, "会员购票信息保存失败！", "警告"}}, {}, first},
    };
    // Each case starts from a fresh core, empty recorders and a new dialog, so nothing carries
    // over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core_ = std::make_shared<RecordingCore>();
        c.arrange(*core_);
        dialogs_->Clear();
        reconciled_.clear();
        posted_.clear();
        failPost_ = c.failPost;
        auto d = Open();
        QTest::mouseClick(d->btnTake, Qt::LeftButton);
        EXPECT_EQ(core_->Accounted, c.accounted);
        EXPECT_EQ(core_->PrintedOrders, c.printed);
        EXPECT_EQ(reconciled_, c.reconciled);
        // A member post is attempted only after a successful print, never for an order that was
        // refused or failed to print.
        EXPECT_EQ(posted_, c.printed) << "only printed orders post";
        std::vector<DialogRecord> shown = dialogs_->Records();
        // The last record must be the closing prompt, shown whatever happened. It is removed
        // before the per-order messages are compared.
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().caption, "操作提示");
        shown.pop_back();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_FALSE(d->Module().Busy());
    }
}

TEST(TakeManyMemberRule, TheMemberCheckSkipsOnlyNode21AndOrdersWithoutMember) {
    struct Case {
        const char* memberId;
        const char* node;
        bool checks;
    };
    // A member id of "-1" or "" never checks. Member 77 checks at nodes 11 and 01, but not at node
    // 21.
    const Case cases[] = {
        {"77", "11", true}, {"77", "01", true}, {"77", "21", false}, {"-1", "11", false}, {"", "01", false},
    };
    for (const Case& c : cases) {
        TodrHOrderInfoRecord order;
        order.MemberID = c.memberId;
        EXPECT_EQ(takemany::NeedsMemberCheck(order, c.node), c.checks) << c.memberId << " at " << c.node;
    }
}

TEST_F(TakeManyDialogTest, TheMemberIsLookedUpOnceForTheRun) {
    // The flag "false" means not one-card; with pay mode X no card step follows.
    MakeMemberOrder("false");
    auto d = Open();
    ChoosePayMode(*d, "X");
    QTest::mouseClick(d->btnTake, Qt::LeftButton);
    // Two paid orders, but only one look-up, made with the first (selected) order.
    EXPECT_EQ(lookedUp_, std::vector<std::string>{(*orders_)[0].OrderCode});
    EXPECT_EQ(core_->Accounted, Paid());
    EXPECT_FALSE(card_.shown) << "no card step outside pay mode M";

    // Nobody found: the run does not start and the dialog stays open.
    member_.reset();
    core_ = std::make_shared<RecordingCore>();
    auto again = Open();
    QTest::mouseClick(again->btnTake, Qt::LeftButton);
    // With member_ empty the pay-mode check fails: nothing is accounted and Run returns false.
    EXPECT_TRUE(core_->Accounted.empty());
    EXPECT_TRUE(again->isVisible());
}

TEST_F(TakeManyDialogTest, AMemberCardPaymentAsksTheCardInEveryConnectionMode) {
    struct Case {
        const char* mode;
        const char* oneCard;
        const char* cardNo;
        const char* password;
        const char* caption;                 // of the card dialog
        std::vector<DialogRecord> refused;   // empty: the run went through
    };
    // The one-card flag decides the card dialog's caption: 请刷卡 when the card number is compared,
    // 请输入密码 when only the password is. The connection mode (Y, N or H) does not skip the card
    // step. The last two cases fail on a card number off by one digit and on a password differing
    // only in letter case.
    const Case cases[] = {
        {"Y", "true", "C0077", "0123abcd", "请刷卡", {}},
        {"N", "false", "", "0123abcd", "请输入密码", {}},
        {"H", "false", "", "0123abcd", "请输入密码", {}},
        {"H", "true", "C0078", "0123abcd", "请刷卡", {{DialogKind::Error, "卡号不正确", "错误"}}},
        {"Y", "false", "", "0123abcD", "请输入密码", {{DialogKind::Error, "密码不正确", "错误"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + "/" + c.oneCard + "/" + c.cardNo);
        MakeMemberOrder(c.oneCard);
        // card_ is reassigned in place, so the ScriptedCard made for this case reads the new
        // answers.
        card_ = {false, "", kCardDialogOk, c.cardNo, c.password};
        core_ = std::make_shared<RecordingCore>();
        dialogs_->Clear();
        receipts_.clear();
        auto d = Open(c.mode);
        ChoosePayMode(*d, "M");
        QTest::mouseClick(d->btnTake, Qt::LeftButton);
        EXPECT_TRUE(card_.shown);
        EXPECT_EQ(card_.caption, c.caption);
        if (c.refused.empty()) {
            EXPECT_EQ(core_->Accounted, Paid());
            ASSERT_FALSE(core_->Conditions.empty());
            EXPECT_EQ(core_->Conditions[0].PayModeCode, "M");
            // Balance 500 is the member's, passed into the first order's condition.
            EXPECT_EQ(core_->Conditions[0].MemberBalance, "500");
            // The receipt follows only for a one-card member.
            EXPECT_EQ(receipts_, std::string(c.oneCard) == "true" ? Paid() : std::vector<std::string>{});
        } else {
            EXPECT_TRUE(core_->Accounted.empty());
            EXPECT_EQ(dialogs_->Records(), c.refused);
            EXPECT_TRUE(d->isVisible());
        }
    }
}

// Each of the two paid orders shows the printer error once, then the run goes on. Both orders
// still print, and the closing prompt comes last.
TEST_F(TakeManyDialogTest, AMissingReceiptPrinterIsToldForEachOrderAndTheRunGoesOn) {
    MakeMemberOrder("true");
    card_ = {false, "", kCardDialogOk, "C0077", "0123abcd"};
    receiptPrinterUp_ = false;
    auto d = Open();
    ChoosePayMode(*d, "M");
    QTest::mouseClick(d->btnTake, Qt::LeftButton);
    EXPECT_EQ(core_->PrintedOrders, Paid());
    EXPECT_EQ(receipts_, Paid());
    const DialogRecord printerFailed{DialogKind::Error, "打开打印机SP-POS76II失败！", "错误"};
    EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{printerFailed, printerFailed,
                                                              {DialogKind::Prompt, "打印完毕!", "操作提示"}}));
}

TEST_F(TakeManyDialogTest, ANonStoredValueMemberCannotPayByCard) {
    MakeMemberOrder("true");
    (*orders_)[0].IsFeeMember = "N";
    auto d = Open();
    ChoosePayMode(*d, "M");
    QTest::mouseClick(d->btnTake, Qt::LeftButton);
    EXPECT_FALSE(card_.shown);
    EXPECT_TRUE(core_->Accounted.empty());
    EXPECT_EQ(dialogs_->Records(),
              (std::vector<DialogRecord>{{DialogKind::Warning, "不是有效的储值会员，请选择其它的支付方式！", "警告"}}));
}

TEST_F(TakeManyDialogTest, EveryButtonThroughQt) {
    auto d = Open();
    // The caption 订单取票-多订单 is eight characters long.
    EXPECT_EQ(d->windowTitle().left(8), QStringLiteral("订单取票-多订单"));
    EXPECT_EQ(d->lvOrders->topLevelItemCount(), orders_->Count());
    EXPECT_EQ(d->lvSeats->topLevelItem(0)->text(0), QString::fromStdString((*orders_)[0].OrderCode));

    // Clicking an order lists its seats; the current order stays.
    QTreeWidgetItem* second = d->lvOrders->topLevelItem(1);
    // The click lands in the centre of the second row inside the viewport, so itemClicked fires as
    // it would for a user.
    QTest::mouseClick(d->lvOrders->viewport(), Qt::LeftButton, {}, d->lvOrders->visualItemRect(second).center());
    ASSERT_GT(d->lvSeats->topLevelItemCount(), 0);
    EXPECT_EQ(d->lvSeats->topLevelItem(0)->text(0), second->text(0));
    EXPECT_EQ(d->Module().Current().OrderCode, (*orders_)[0].OrderCode);

    // The credit companies are there for pay mode G only, and G needs one.
    EXPECT_TRUE(d->cbCreditCompany->isHidden());
    ChoosePayMode(*d, "G");
    EXPECT_FALSE(d->cbCreditCompany->isHidden());
    EXPECT_GT(d->cbCreditCompany->count(), 0);
    // Through the signal this sets the module's credit index to -1, so no company is chosen and
    // the check must refuse with the prompt.
    d->cbCreditCompany->setCurrentIndex(-1);
    QTest::mouseClick(d->btnTake, Qt::LeftButton);
    EXPECT_EQ(dialogs_->Records(),
              (std::vector<DialogRecord>{{DialogKind::Prompt, "支付方式选择挂账，请选择挂账公司！", "操作提示"}}));
    EXPECT_TRUE(core_->Accounted.empty());
    ChoosePayMode(*d, "X");
    EXPECT_TRUE(d->cbCreditCompany->isHidden());

    QTest::mouseClick(d->btnShippingList, Qt::LeftButton);
    const std::string code = (*orders_)[0].OrderCode;
    EXPECT_EQ(recorder_->Calls.back(), "PrintShippingList:" + code);
    // The edit button may be disabled by the login's rights, so it is pressed only when enabled.
    if (d->btnEditCustomer->isEnabled()) {
        QTest::mouseClick(d->btnEditCustomer, Qt::LeftButton);
        EXPECT_EQ(recorder_->Calls.back(), "EditCustomer:" + code);
    }

    // While a run prints, closing is refused.
    bool closeEnabled = true, stillOpen = false;
    // Runs for every seat while the core prints. Close must already be disabled, and reject must
    // leave the dialog visible.
    core_->WhilePrinting = [&] {
        closeEnabled = closeEnabled && d->btnClose->isEnabled();
        d->reject();
        stillOpen = d->isVisible();
    };
    QTest::mouseClick(d->btnTake, Qt::LeftButton);
    EXPECT_FALSE(closeEnabled);
    EXPECT_TRUE(stillOpen);
    // A refused close does not spoil the run: it still ends Accepted.
    EXPECT_EQ(d->result(), QDialog::Accepted);

    auto again = Open();
    QTest::mouseClick(again->btnClose, Qt::LeftButton);
    // Idle, Close closes the dialog as Rejected.
    EXPECT_EQ(again->result(), QDialog::Rejected);
    EXPECT_FALSE(again->isVisible());
}

TEST_F(TakeManyDialogTest, ThePackageOpensItForThePreciseResults) {
    SetOrderHandlerDialogs(NewOrderHandlerScreens());
    QString shown;
    // ModalHand acts on the modal dialog the package opens. Closing it makes TakeOrders return
    // false, as the dialog was rejected.
    testing::ModalHand hand([&](QWidget& modal) {
        if (auto* d = qobject_cast<TUIOrderHandlerManyProp*>(&modal)) {
            shown = d->windowTitle();
            QTest::mouseClick(d->btnClose, Qt::LeftButton);
        }
    });
    EXPECT_FALSE(OrderHandlerDialogs().TakeOrders(nullptr, (*orders_)[0], *orders_, 7, 500, "Y"));
    // Caption() puts a space after the caption, before the product name.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("订单取票-多订单 ")));
}

TEST_F(TakeManyDialogTest, ThePackageReconcilesAPartPrintAndTheRunGoesOn) {
    SetOrderHandlerDialogs(NewOrderHandlerScreens());
    const std::vector<std::string> paid = Paid();
    // Code 2 on the first paid order sends it to the package's real reconcile dialog, which is
    // then cancelled. The run must still take the second order, and TakeOrders returns true.
    core_->PrintResult[paid.at(0)] = 2;
    QString reconcileTitle;
    testing::ModalHand hand([&](QWidget& modal) {
        auto* d = qobject_cast<TUIOrderHandlerManyProp*>(&modal);
        if (!d) return;
        WhileReconciling(
            [&] {
                ChoosePayMode(*d, "X");
                QTest::mouseClick(d->btnTake, Qt::LeftButton);
            },
            [&](TUIReconcilePrint& r) {
                reconcileTitle = r.windowTitle();
                QTest::mouseClick(r.btnCancel, Qt::LeftButton);
            });
    });
    EXPECT_TRUE(OrderHandlerDialogs().TakeOrders(nullptr, (*orders_)[0], *orders_, 7, 500, "Y"));
    EXPECT_EQ(reconcileTitle, QStringLiteral("纠错-打印出票"));
    EXPECT_EQ(core_->Accounted, paid);
    EXPECT_EQ(core_->PrintedOrders, std::vector<std::string>{paid.at(1)});
}

// Through the package's own core on the demo database: the two paid orders
// are accounted and printed (into a spool folder of the test's), the unpaid
// one stays as it was.
TEST_F(TakeManyDialogTest, TheCoreTakesThePaidOrdersAndLeavesTheUnpaidOne) {
    // Two of the demo's pre-paid orders and an unpaid booking.
    TodrHOrderInfoList orders;
    // Each order is found by its code and cloned into a list of the test's own. Two are pre-paid,
    // one is an unpaid booking.
    for (const char* code : {"0100000A", "0100000S", "09000001"}) {
        std::unique_ptr<TodrHOrderInfoList> found = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(code);
        ASSERT_TRUE(found && found->Count() == 1) << code;
        orders.Add(found->GetCloneItems(0));
    }
    platform::testing::TempDir spool;
    ::setenv("QOR_SPOOL_DIR", spool.Path().c_str(), 1);
    SetOrderHandlerDialogs(NewOrderHandlerScreens());
    platform::SetSaleTicketCoreFactory([] { return platform::NewSaleTicketCore(); });
    testing::ModalHand hand([&](QWidget& modal) {
        if (auto* d = qobject_cast<TUIOrderHandlerManyProp*>(&modal)) {
            ChoosePayMode(*d, "X");
            QTest::mouseClick(d->btnTake, Qt::LeftButton);
        }
    });
    EXPECT_TRUE(OrderHandlerDialogs().TakeOrders(nullptr, orders[0], orders, 7, 500, "Y"));
    // The real core must show no error dialog during the run.
    for (const DialogRecord& r : dialogs_->Records())
        EXPECT_NE(r.kind, DialogKind::Error) << r.text;
    ASSERT_FALSE(dialogs_->Empty());
    EXPECT_EQ(dialogs_->Last(), (DialogRecord{DialogKind::Prompt, "打印完毕!", "操作提示"}));
    auto statusOf = [](const std::string& code) {
        std::unique_ptr<TodrHOrderInfoList> found = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(code);
        return found && found->Count() == 1 ? (*found)[0].OrderStatus.Code : std::string("?");
    };
    // After the run both paid orders read status "A", while the unpaid booking keeps "B".
    EXPECT_EQ(statusOf("0100000S"), "A");
    EXPECT_EQ(statusOf("0100000A"), "A");
    EXPECT_EQ(statusOf("09000001"), "B");
    ::unsetenv("QOR_SPOOL_DIR");
}

// The package's core with the printer (the spool folder) broken: the first
// order prints nothing and its reconcile dialog is cancelled, so the run's
// label says so with the bar where it stopped; the printer back, the second
// order's reconcile prints the rest and the run ends with the bar full.
TEST_F(TakeManyDialogTest, TheLabelAndBarEndOnWhatThePrinterDid) {
    TodrHOrderInfoList orders;
    for (const char* code : {"0100000A", "0100000S"}) {
        std::unique_ptr<TodrHOrderInfoList> found = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(code);
        ASSERT_TRUE(found && found->Count() == 1) << code;
        orders.Add(found->GetCloneItems(0));
    }
    platform::testing::TempDir spool;
    const std::string jammed = spool.Path() + "/jammed";
    // A plain file where the spool folder should be, so the first prints have nowhere to go.
    std::ofstream(jammed) << "not a folder";
    ::setenv("QOR_SPOOL_DIR", jammed.c_str(), 1);
    SetOrderHandlerDialogs(NewOrderHandlerScreens());
    platform::SetSaleTicketCoreFactory([] { return platform::NewSaleTicketCore(); });
    std::vector<std::string> messages, labels;
    std::vector<int> bars;
    std::string endLabel;
    int endBar = -1, endMax = 0;
    testing::ModalHand hand([&](QWidget& modal) {
        auto* d = qobject_cast<TUIOrderHandlerManyProp*>(&modal);
        if (!d) return;
        WhileReconciling(
            [&] {
                ChoosePayMode(*d, "X");
                QTest::mouseClick(d->btnTake, Qt::LeftButton);
            },
            [&](TUIReconcilePrint& r) {
                messages.push_back(r.lblMessage->text().toStdString());
                labels.push_back(d->lblPrint->text().toStdString());
                bars.push_back(d->pbPrint->value());
                // The first reconcile dialog is cancelled. For the second, the spool is pointed
                // back at a real folder before Continue, so that order's remaining tickets print.
                if (messages.size() == 1) {
                    QTest::mouseClick(r.btnCancel, Qt::LeftButton);
                } else {
                    ::setenv("QOR_SPOOL_DIR", spool.Path().c_str(), 1);
                    QTest::mouseClick(r.btnContinue, Qt::LeftButton);
                }
            });
        // Read after the run, while the dialog is still open: the label and bar must end on what
        // was finally printed.
        endLabel = d->lblPrint->text().toStdString();
        endBar = d->pbPrint->value();
        endMax = d->pbPrint->maximum();
    });
    OrderHandlerDialogs().TakeOrders(nullptr, orders[0], orders, 7, 500, "Y");
    ::unsetenv("QOR_SPOOL_DIR");
    const std::string none = "订单的门票一张也未打印，请检查打印机后继续打印！";
    EXPECT_EQ(messages, (std::vector<std::string>{none, none}));
    EXPECT_EQ(labels, (std::vector<std::string>{none, none}));
    // The bar stays at 0 while each reconcile dialog is open, because nothing of either order has
    // printed yet.
    EXPECT_EQ(bars, (std::vector<int>{0, 0}));
    EXPECT_EQ(endLabel, "打印完毕!");
    EXPECT_GT(endMax, 1);
    EXPECT_EQ(endBar, endMax);
    ASSERT_FALSE(dialogs_->Empty());
    EXPECT_EQ(dialogs_->Last(), (DialogRecord{DialogKind::Prompt, "打印完毕!", "操作提示"}));
}

TEST_F(TakeManyDialogTest, FitsTheTillAndIsDrawn) {
    auto d = Open();
    // A 1366×768 screen. The height allowance of 40 below leaves room under the dialog's frame.
    const QSize till(1366, 768);
    EXPECT_LE(d->frameGeometry().width(), till.width());
    EXPECT_LE(d->frameGeometry().height(), till.height() - 40);
    // Each button's rectangle, mapped into the dialog, must lie wholly inside it.
    for (QWidget* w : std::initializer_list<QWidget*>{d->btnTake, d->btnClose, d->btnEditCustomer, d->btnShippingList})
        EXPECT_TRUE(d->rect().contains(QRect(w->mapTo(d.get(), QPoint(0, 0)), w->size())))
            << w->metaObject()->className();
    // The picture is saved next to the parent folder of QOR_BIN_DIR, with the title bar drawn in.
    const std::string out = std::filesystem::path(QOR_BIN_DIR).parent_path() / "TUIOrderHandlerManyProp.png";
    EXPECT_TRUE(platform::testing::WithTitleBar(*d).save(QString::fromStdString(out)));
}

}  // namespace
}  // namespace qor
