// Whole cart sales offscreen through the main form, the batch sale form and
// the cart form on a fresh demo theatre: orders of two performances put into
// the cart, paid with the cart's pay lines and settled with "收款出票"; the
// server, the spool folder and the cart are checked afterwards, also when
// the printer, the ticket issue or the settlement fails half way.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "BoxOfficeTestSupport.h"
#include "CADBPipe.h"
#include "CATicketOffice.h"
#include "DemoChoices.h"
#include "QORSeatMapCompositeShow.h"
#include "QORTicketFace.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "RecordingTicketFace.h"
#include "ScriptedScreens.h"
#include "TestFiles.h"
#include "TicketOfficeShowImpl.h"
#include "UITicketOfficeBatchShow.h"
#include "UITicketOfficeShoppingCardShow.h"
#include "UITicketOfficeShow.h"
#include "ValueConvert.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using platform::Variant;

constexpr const char* kDone = "出票完毕!";
constexpr const char* kCancelled = "订单已被取消 ！";

class CartSaleEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    void SetUp() override {
        ::setenv("QOR_SPOOL_DIR", spool_.Path().c_str(), 1);
        form_ = new TUITicketOfficeShow;
        form_->setAttribute(Qt::WA_DeleteOnClose, false);
        form_->resize(1400, 900);
        screens_.form = &form_->Screens();
        // The batch sale form is the real one; the clerk puts the order into the cart.
        screens_.onBatchForm = [this](TCDTicketOfficeShow& m) {
            QTimer::singleShot(0, [] {
                ASSERT_NE(UITicketOfficeBatchShow, nullptr);
                UITicketOfficeBatchShow->btnToShoppingCart->click();
            });
            form_->Screens().ShowSaleBatchForm(m);
        };
        form_->Module().SetScreens(&screens_);
        context_ = demo_.ContextOf("zhangw");
        form_->SnapIn().SetContext(context_);
        form_->Module().GetRKSalePrivilege();
    }
    void TearDown() override {
        delete form_;
        ::unsetenv("QOR_SPOOL_DIR");
    }

    TCDTicketOfficeShow& Module() { return form_->Module(); }
    TUITicketOfficeShoppingCardShow& Cart() { return *form_->UITicketOfficeShoppingCardShow(); }

    // Free ordinary seats of `level`, from the first or from the last.
    static std::vector<std::int64_t> FreeSeats(platform::TClientDataSet& ds, const std::string& level, int count,
                                               bool fromTheEnd = false) {
        std::vector<std::int64_t> seats;
        auto take = [&] {
            if (ds.FieldByName("STATUS").AsString() == "F" && ds.FieldByName("KIND").AsString() == "N" &&
                ds.FieldByName("PRICELEVEL").AsString() == level)
                seats.push_back(ds.FieldByName("SEATCODE").AsLargeInt());
        };
        if (fromTheEnd)
            for (ds.Last(); !ds.Bof() && static_cast<int>(seats.size()) < count; ds.Prior()) take();
        else
            for (ds.First(); !ds.Eof() && static_cast<int>(seats.size()) < count; ds.Next()) take();
        return seats;
    }
    // Opens a performance's stalls, clicks the seats `pick` chooses on the map
    // and puts them into the cart; the new order's code.
    std::string AddOrder(const std::string& product,
                         const std::function<std::vector<std::int64_t>(platform::TClientDataSet&)>& pick) {
        screens_.choices.push_back(testing::HallChoice(product));
        screens_.sections.push_back("H1");
        form_->actSelectProduct()->trigger();
        EXPECT_TRUE(Module().SectionLoaded());
        const std::vector<std::int64_t> seats = pick(Module().cdsSeat);
        for (std::int64_t seat : seats)
            QTest::mouseClick(form_->SeatMap(), Qt::LeftButton, {}, form_->SeatMap()->SeatRect(seat).center().toPoint());
        EXPECT_EQ(form_->SeatMap()->GetSelectedCellCount(), static_cast<int>(seats.size()));
        form_->UpdateActions();
        EXPECT_TRUE(form_->actBatch()->isEnabled());
        form_->actBatch()->trigger();
        QApplication::processEvents();
        auto& list = Module().cdsOrderList;
        if (!list.Active()) return {};
        list.Last();
        return list.FieldByName("ORDERCODE").AsString();
    }
    std::string AddOrder(const std::string& product, int count, const std::string& level) {
        return AddOrder(product, [&](platform::TClientDataSet& ds) { return FreeSeats(ds, level, count); });
    }
    // The usual cart: 2 seats of La Traviata and 1 of the second performance.
    void TwoPerformances() {
        orders_ = {AddOrder("P0000001", 2, "A"), AddOrder("P0000002", 1, "A")};
        ASSERT_FALSE(orders_[0].empty());
        ASSERT_FALSE(orders_[1].empty());
        ASSERT_NE(orders_[0], orders_[1]);
        ASSERT_TRUE(Cart().isVisible());
    }
    // A pay line typed into the cart form.
    void Pay(const char* mode, const std::string& amount, const char* remark = "") {
        TUITicketOfficeShoppingCardShow& cart = Cart();
        cart.DBLCB_PayMode->setCurrentIndex(cart.DBLCB_PayMode->findData(QString::fromUtf8(mode)));
        ASSERT_GE(cart.DBLCB_PayMode->currentIndex(), 0) << mode;
        cart.DBLCB_PayModeClick();
        cart.edtRealPrice->setText(QString::fromStdString(amount));
        cart.PayRemark->setText(QString::fromUtf8(remark));
        cart.UpdateActions();
        ASSERT_TRUE(cart.btnPayOK->isEnabled());
        cart.btnPayOK->click();
    }
    // Cash 1000, the rest on CC001's account.
    void CashAndCredit(const char* company = "CC001") {
        Pay("X", "1000");
        Pay("G", platform::VariantToText(Variant(Module().BatchReceivables() - 1000)), company);
        ASSERT_EQ(Module().cdsPayModeMoney.RecordCount(), 2);
    }
    void Press() {
        dialogs_->Clear();
        Cart().UpdateActions();
        ASSERT_TRUE(Cart().btnBatchAccountPrint->isEnabled());
        Cart().btnBatchAccountPrint->click();
        QApplication::processEvents();
    }

    std::string Value(const std::string& sql, const std::vector<Variant>& params = {}) {
        const platform::DataPacket p = platform::TCADBPipe().GetData(context_, sql, params);
        return p.rows.empty() ? std::string() : platform::VariantToText(p.rows[0].values[0]);
    }
    std::string OrderStatus(const std::string& order) {
        return Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {order});
    }
    // "tickets/seats" of an order: every seat issued once reads "n/n".
    std::string Issued(const std::string& order) {
        return Value("SELECT COUNT(DISTINCT SEATCODE) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?", {order}) + "/" +
               Value("SELECT COUNT(*) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?", {order}) + "/" +
               Value("SELECT SEATCOUNT FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {order});
    }
    int Spooled(const std::string& queue) {
        const fs::path root = fs::path(spool_.Path()) / queue;
        int n = 0;
        if (!fs::is_directory(root)) return 0;
        for (const auto& e : fs::directory_iterator(root)) n += e.path().extension() == ".png";
        return n;
    }
    std::vector<std::string> Texts(platform::DialogKind kind) const {
        std::vector<std::string> out;
        for (const auto& r : dialogs_->RecordsOf(kind)) out.push_back(r.text);
        return out;
    }
    std::string All() const {
        std::string all;
        for (const auto& r : dialogs_->Records()) all += r.text + " | ";
        return all;
    }
    // The second performance's faces print on a printer of their own.
    void OwnPrinterForSecondPerformance() {
        ASSERT_GT(demo_.Exec("UPDATE QOR_TICKETFACE_SHOW SET PRINTNAME = 'BOCA-3' WHERE PRODUCTCODE = 'P0000002'"), 0);
    }
    // BOCA-3 is out: its spool folder cannot be made. The file to remove to mend it.
    fs::path StopSecondPrinter() {
        const fs::path blocker = fs::path(spool_.Path()) / "BOCA-3";
        std::ofstream(blocker) << "x";
        return blocker;
    }
    // Closed, and its list shows again what the next cart puts into it.
    bool CartClosed() {
        return !Module().CartOpen() && !Cart().isVisible() && TicketOfficeShowImpl->BatchCode().empty() &&
               !Module().cdsOrderList.ControlsDisabled();
    }

    testing::TempDir spool_;
    testing::DemoServer demo_;
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped_{dialogs_};
    testing::ScriptedScreens screens_;
    TUITicketOfficeShow* form_ = nullptr;
    std::string context_;
    std::vector<std::string> orders_;
};

// The sale screen's greyed buttons say what they lack, step by step, and an
// enabled one shows its own tooltip again.
TEST_F(CartSaleEndToEndTest, GreyedSaleButtonsSayWhatTheyNeed) {
    auto tip = [](QAction* a) { return a->toolTip().toStdString(); };
    form_->UpdateActions();
    EXPECT_FALSE(form_->actSale()->isEnabled());
    EXPECT_EQ(tip(form_->actSale()), "请先选择演出和区域");
    EXPECT_EQ(tip(form_->actBook()), "请先选择演出和区域");

    screens_.choices.push_back(testing::HallChoice("P0000001"));
    screens_.sections.push_back("H1");
    form_->actSelectProduct()->trigger();
    ASSERT_TRUE(Module().SectionLoaded());
    form_->UpdateActions();
    EXPECT_EQ(tip(form_->actSale()), "请先在座位图上选择座位");
    EXPECT_EQ(tip(form_->actBatch()), "请先在座位图上选择座位");
    EXPECT_TRUE(form_->actrepSale()->isEnabled());

    orders_ = {AddOrder("P0000001", 1, "A")};
    ASSERT_FALSE(orders_[0].empty());
    const std::int64_t seat = FreeSeats(Module().cdsSeat, "A", 1)[0];
    QTest::mouseClick(form_->SeatMap(), Qt::LeftButton, {}, form_->SeatMap()->SeatRect(seat).center().toPoint());
    form_->UpdateActions();
    EXPECT_FALSE(form_->actSale()->isEnabled());
    EXPECT_EQ(tip(form_->actSale()), "购物车打开时不可用：请先结算或释放购物车");
    EXPECT_EQ(tip(form_->actrepSale()), "购物车打开时不可用：请先结算或释放购物车");
    EXPECT_TRUE(form_->actBatch()->isEnabled());
    EXPECT_EQ(tip(form_->actBatch()), "跨场售票") << "enabled, its own tooltip";
}

TEST_F(CartSaleEndToEndTest, CashAndCreditSettleTwoPerformancesOnceAndPrintEveryTicketOnce) {
    TwoPerformances();
    const std::string cart = TicketOfficeShowImpl->BatchCode();
    CashAndCredit();
    const std::string credit = Value("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'");
    Press();
    EXPECT_EQ(Texts(platform::DialogKind::Prompt), std::vector<std::string>{kDone}) << All();
    EXPECT_TRUE(CartClosed());
    EXPECT_EQ(Module().BatchAccountState, TBatchAccountOption::OptNotBatchAccount);
    EXPECT_TRUE(Module().PrintResumeOrderCode.empty());
    EXPECT_EQ(Value("SELECT BATCHSTATUS FROM QOR_ORDER_BATCH WHERE BATCHCODE = ?", {cart}), "A");
    for (const std::string& order : orders_) EXPECT_EQ(OrderStatus(order), "O") << order;
    EXPECT_EQ(Issued(orders_[0]), "2/2/2");
    EXPECT_EQ(Issued(orders_[1]), "1/1/1");
    EXPECT_EQ(Spooled("BOCA-2"), 3);
    EXPECT_NE(Value("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'"), credit);
    EXPECT_EQ(Value("SELECT COUNT(DISTINCT PAYMODECODE) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE IN (?, ?)",
                    {orders_[0], orders_[1]}),
              "2");
}

TEST_F(CartSaleEndToEndTest, APrinterThatFailsOnTheSecondOrderIsResumedThereWithoutASecondAccount) {
    OwnPrinterForSecondPerformance();
    orders_ = {AddOrder("P0000001", 2, "A"), AddOrder("P0000002", 2, "A")};
    ASSERT_FALSE(orders_[1].empty());
    CashAndCredit();
    const fs::path blocker = StopSecondPrinter();
    Press();
    EXPECT_EQ(Texts(platform::DialogKind::Error), std::vector<std::string>{"打开打印机BOCA-3失败！"}) << All();
    EXPECT_TRUE(Texts(platform::DialogKind::Prompt).empty()) << All();
    EXPECT_EQ(Module().BatchAccountState, TBatchAccountOption::OptBatchAccountSuccess);
    EXPECT_EQ(Module().PrintResumeOrderCode, orders_[1]);
    EXPECT_TRUE(Module().CartOpen());
    EXPECT_FALSE(Module().cdsOrderList.ControlsDisabled());
    EXPECT_TRUE(Cart().btnBatchAccountPrint->isEnabled());
    EXPECT_TRUE(Cart().btnReleaseBatch->isEnabled());
    EXPECT_EQ(Spooled("BOCA-2"), 2);
    EXPECT_EQ(OrderStatus(orders_[0]), "O");

    fs::remove(blocker);
    // The ceiling is not asked again for a cart already accounted.
    ASSERT_EQ(demo_.Exec("UPDATE QOR_GROUPMAXSALEMONY SET MaxSaleMoney = 1 WHERE GroupCode = 'BO001'"), 1);
    Press();
    EXPECT_EQ(Texts(platform::DialogKind::Prompt), std::vector<std::string>{kDone}) << All();
    EXPECT_TRUE(Texts(platform::DialogKind::Warning).empty()) << All();
    EXPECT_EQ(Spooled("BOCA-2"), 2) << "the first order is not printed again";
    EXPECT_EQ(Spooled("BOCA-3"), 2) << "the seat whose print failed is printed once, with the rest";
    EXPECT_EQ(Issued(orders_[0]), "2/2/2");
    EXPECT_EQ(Issued(orders_[1]), "2/2/2");
    EXPECT_TRUE(CartClosed());
}

// A paid cart whose printer stopped is neither released nor dropped in
// silence: the clerk is told which orders still print and where.
TEST_F(CartSaleEndToEndTest, APaidCartWhosePrintingStoppedSaysWhereToPrintTheRest) {
    struct Case {
        const char* stoppedProduct;
        std::vector<int> rest;  // indexes of orders_ still to print
    };
    for (const Case& c : {Case{"P0000002", {1}}, Case{"P0000001", {0, 1}}}) {
        SCOPED_TRACE(c.stoppedProduct);
        TearDown();
        SetUp();
        ASSERT_GT(demo_.Exec(std::string("UPDATE QOR_TICKETFACE_SHOW SET PRINTNAME = 'BOCA-3' WHERE PRODUCTCODE = '") +
                             c.stoppedProduct + "'"),
                  0);
        orders_ = {AddOrder("P0000001", 1, "A"), AddOrder("P0000002", 1, "A")};
        ASSERT_FALSE(orders_[1].empty());
        CashAndCredit();
        const fs::path blocker = StopSecondPrinter();
        Press();
        ASSERT_EQ(Module().BatchAccountState, TBatchAccountOption::OptBatchAccountSuccess) << All();
        const std::string cart = Cart().CartCode();
        ASSERT_FALSE(cart.empty());
        std::string rest;
        for (const int i : c.rest) rest += (rest.empty() ? "" : "、") + orders_[i];
        const std::string road =
            "在“订单处理”中点“未打印订单”，或在“订单精确查询”中按订单号，查出订单" + rest +
            "，用“纠错-打印出票”打印其余的票。";
        const std::string batchStatus = Value("SELECT BATCHSTATUS FROM QOR_ORDER_BATCH WHERE BATCHCODE = ?", {cart});
        const std::vector<std::string> orderStatus = {OrderStatus(orders_[0]), OrderStatus(orders_[1])};

        dialogs_->Clear();
        Cart().UpdateActions();
        ASSERT_TRUE(Cart().btnReleaseBatch->isEnabled());
        Cart().btnReleaseBatch->click();
        QApplication::processEvents();
        EXPECT_EQ(dialogs_->Records(),
                  (std::vector<platform::DialogRecord>{
                      {platform::DialogKind::Warning,
                       "购物车--" + cart + " 已收款，不能释放：请排除打印机故障后再按“收款出票”，或" + road, "警告"}}))
            << All();
        EXPECT_TRUE(Module().CartOpen());
        EXPECT_TRUE(Cart().isVisible());
        EXPECT_EQ(Cart().CartCode(), cart);

        // Esc hides the cart window; it keeps the paid cart and says so.
        dialogs_->Clear();
        QTest::keyClick(&Cart(), Qt::Key_Escape);
        EXPECT_EQ(dialogs_->Records(),
                  (std::vector<platform::DialogRecord>{
                      {platform::DialogKind::Warning,
                       "购物车--" + cart + " 已收款，票未打印完，已保留：按“购物车”打开它再按“收款出票”，或" + road,
                       "警告"}}))
            << All();
        EXPECT_FALSE(Cart().isVisible());
        EXPECT_EQ(Cart().CartCode(), cart);

        dialogs_->Clear();
        delete form_;
        form_ = nullptr;
        EXPECT_EQ(dialogs_->Records(),
                  (std::vector<platform::DialogRecord>{
                      {platform::DialogKind::Warning, "购物车--" + cart + " 已收款，票未打印完，已保留。请" + road,
                       "警告"}}))
            << All();
        EXPECT_EQ(Value("SELECT BATCHSTATUS FROM QOR_ORDER_BATCH WHERE BATCHCODE = ?", {cart}), batchStatus);
        EXPECT_EQ((std::vector<std::string>{OrderStatus(orders_[0]), OrderStatus(orders_[1])}), orderStatus);
        fs::remove(blocker);
    }
}

TEST_F(CartSaleEndToEndTest, ASeatTheServerDidNotIssueIsNeitherPrintedNorSkippedAndIsRetried) {
    TwoPerformances();
    CashAndCredit();
    // The server issues no ticket of the second order for the time being.
    ASSERT_EQ(demo_.Exec("CREATE TRIGGER hold_issue BEFORE INSERT ON QOR_TICKET_SHOW "
                         "WHEN NEW.ORDERCODE = '" + orders_[1] + "' BEGIN SELECT RAISE(IGNORE); END"),
              0);
    Press();
    EXPECT_EQ(Texts(platform::DialogKind::Warning),
              std::vector<std::string>{"订单" + orders_[1] + "出票错误，请与管理员联系！"})
        << All();
    EXPECT_TRUE(Texts(platform::DialogKind::Prompt).empty()) << All();
    EXPECT_EQ(Spooled("BOCA-2"), 2);
    EXPECT_EQ(Issued(orders_[1]), "0/0/1");
    EXPECT_EQ(Module().PrintResumeOrderCode, orders_[1]);
    EXPECT_TRUE(Module().CartOpen());

    demo_.Exec("DROP TRIGGER hold_issue");
    Press();
    EXPECT_EQ(Texts(platform::DialogKind::Prompt), std::vector<std::string>{kDone}) << All();
    EXPECT_EQ(Spooled("BOCA-2"), 3);
    EXPECT_EQ(Issued(orders_[0]), "2/2/2");
    EXPECT_EQ(Issued(orders_[1]), "1/1/1");
    EXPECT_TRUE(CartClosed());
}

// On a 1366x768 till the cart opens at the main form's lower right, on top,
// leaving the buttons and the map's left part free for the next order; once
// the clerk moved it, it opens there again.
TEST_F(CartSaleEndToEndTest, TheCartOpensBesideTheMapAndThenWhereTheClerkLeftIt) {
    form_->resize(1366, 768);
    TwoPerformances();
    // The main form's right half, below its button bar.
    const QRect area(form_->mapToGlobal(QPoint(0, 0)), form_->size());
    const QRect cart = Cart().frameGeometry();
    EXPECT_GE(cart.left(), area.left() + area.width() / 2) << "the map's left half stays free";
    EXPECT_LE(cart.right(), area.right());
    EXPECT_GE(cart.top(), area.top() + 40) << "the row of buttons stays free";
    EXPECT_LE(cart.bottom(), area.bottom());
    EXPECT_TRUE(Cart().windowFlags() & Qt::WindowStaysOnTopHint);

    Cart().hide();
    Cart().move(40, 60);
    const QPoint left = Cart().pos();
    Module().actBatchShowExecute();
    EXPECT_TRUE(Cart().isVisible());
    EXPECT_EQ(Cart().pos(), left);
}

// The printer fails at the first, the middle or the last seat of the cart
// (two seats of one order, one of another): the clerk sees the printer's
// message, the server holds the seats not printed as "A", and the next
// 收款出票 with the printer back prints exactly those, without a second account.
class CartPrinterFailureTest : public CartSaleEndToEndTest, public ::testing::WithParamInterface<int> {};

// Records what the cart's ticket label says while each prompt is up, and
// hands every dialog on to the test's recorder.
class LabelAtPrompt final : public platform::IDialogService {
public:
    LabelAtPrompt(QLabel* label, std::shared_ptr<platform::RecordingDialogService> next)
        : label_(label), next_(std::move(next)) {}
    void Prompt(const std::string& text, const std::string& caption) override {
        labels.push_back(label_->text().toStdString());
        next_->Prompt(text, caption);
    }
    void Warning(const std::string& text, const std::string& caption) override { next_->Warning(text, caption); }
    void Error(const std::string& text, const std::string& caption) override { next_->Error(text, caption); }
    int Confirm(const std::string& text, const std::string& caption) override { return next_->Confirm(text, caption); }
    void Help(const std::string& screen) override { next_->Help(screen); }
    void Message(const std::string& text) override { next_->Message(text); }
    std::vector<std::string> labels;

private:
    QLabel* label_;
    std::shared_ptr<platform::RecordingDialogService> next_;
};

TEST_P(CartPrinterFailureTest, TheNextRunPrintsExactlyTheSeatsNotPrinted) {
    const int failFrom = GetParam();
    TwoPerformances();
    CashAndCredit();
    const double due = Module().BatchReceivables();
    testing::FailingTicketFace printer(*Cart().tf);
    printer.failFrom = failFrom;
    Module().SetCartTicketFace(&printer);
    struct Restore {
        TCDTicketOfficeShow& m;
        platform::ITicketFace* face;
        ~Restore() { m.SetCartTicketFace(face); }
    } restore{Module(), Cart().tf};
    Press();
    EXPECT_EQ(Texts(platform::DialogKind::Error), std::vector<std::string>{testing::FailingTicketFace::kPrinterDownText})
        << All();
    EXPECT_TRUE(Texts(platform::DialogKind::Prompt).empty()) << All();
    EXPECT_EQ(Spooled("BOCA-2"), failFrom);
    const std::string seats =
        "SELECT group_concat(STATUS, '') FROM (SELECT STATUS FROM QOR_SEAT_SHOW WHERE ORDERCODE IN (?, ?) "
        "ORDER BY STATUS DESC)";
    EXPECT_EQ(Value(seats, {orders_[0], orders_[1]}), std::string(failFrom, 'O') + std::string(3 - failFrom, 'A'));

    printer.down = false;
    auto watch = std::make_shared<LabelAtPrompt>(Cart().lblProgress2, dialogs_);
    {
        platform::ScopedDialogService watching(watch);
        Press();
    }
    EXPECT_EQ(Texts(platform::DialogKind::Prompt), std::vector<std::string>{kDone}) << All();
    EXPECT_EQ(watch->labels, std::vector<std::string>{kDone}) << "the label names no ticket once all are out";
    EXPECT_EQ(Spooled("BOCA-2"), 3);
    EXPECT_EQ(Value(seats, {orders_[0], orders_[1]}), "OOO");
    EXPECT_EQ(Issued(orders_[0]), "2/2/2");
    EXPECT_EQ(Issued(orders_[1]), "1/1/1");
    EXPECT_DOUBLE_EQ(std::stod(Value("SELECT SUM(RELACCEPTABLES) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE IN (?, ?)",
                                     {orders_[0], orders_[1]})),
                     due);
    for (const std::string& order : orders_) EXPECT_EQ(OrderStatus(order), "O") << order;
}

INSTANTIATE_TEST_SUITE_P(FirstMiddleLast, CartPrinterFailureTest, ::testing::Values(0, 1, 2));

// The account took effect but its answer never reached the clerk: the next
// press finds the cart accounted, tests no ceiling and sends nothing again.
TEST_F(CartSaleEndToEndTest, ALateSuccessPrintsWithoutASecondAccountOrCeilingTest) {
    TwoPerformances();
    CashAndCredit();
    TCDTicketOfficeShow& m = Module();
    ASSERT_EQ(platform::TCATicketOffice().BatchAccount(context_, "IsNeedCharge=False\r\nConnectJexByDB=",
                                                       TicketOfficeShowImpl->BatchCode(), m.cdsOrderList.Data(),
                                                       platform::DataPacket(), m.cdsPayModeMoney.Data()),
              1);
    m.BatchAccountState = TBatchAccountOption::OptBatchAccountFail;
    // A ceiling test now would refuse.
    ASSERT_EQ(demo_.Exec("UPDATE QOR_GROUPMAXSALEMONY SET MaxSaleMoney = 1 WHERE GroupCode = 'BO001'"), 1);
    const std::string lines = Value("SELECT COUNT(*) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE IN (?, ?)",
                                    {orders_[0], orders_[1]});
    Press();
    EXPECT_EQ(Texts(platform::DialogKind::Prompt), std::vector<std::string>{kDone}) << All();
    EXPECT_TRUE(dialogs_->RecordsOf(platform::DialogKind::Error).empty()) << All();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE IN (?, ?)", {orders_[0], orders_[1]}),
              lines);
    EXPECT_EQ(Issued(orders_[0]), "2/2/2");
    EXPECT_EQ(Issued(orders_[1]), "1/1/1");
    EXPECT_TRUE(CartClosed());
}

TEST_F(CartSaleEndToEndTest, ASettlementTheServerRefusesLeavesTheCartOpenInDoubt) {
    TwoPerformances();
    CashAndCredit("CC999");
    Press();
    EXPECT_EQ(Texts(platform::DialogKind::Error), std::vector<std::string>{"SaleAccount QORCreditCompony Update Error."})
        << All();
    EXPECT_EQ(Texts(platform::DialogKind::Warning), std::vector<std::string>{kCancelled}) << All();
    EXPECT_EQ(Module().BatchAccountState, TBatchAccountOption::OptBatchAccountFail);
    EXPECT_TRUE(Module().CartOpen());
    EXPECT_TRUE(Cart().isVisible());
    EXPECT_EQ(Module().cdsOrderList.RecordCount(), 2);
    EXPECT_EQ(Module().cdsPayModeMoney.RecordCount(), 2);
    EXPECT_TRUE(Module().PrintResumeOrderCode.empty());
    for (const std::string& order : orders_) {
        EXPECT_EQ(OrderStatus(order), "N") << order;
        EXPECT_EQ(Issued(order).substr(0, 4), "0/0/");
    }
    EXPECT_EQ(Spooled("BOCA-2"), 0);

    // The clerk mends the pay lines: the server says the cart was not
    // accounted, so the next press settles it and prints it.
    Module().ClearPayModeMoney();
    CashAndCredit();
    Press();
    EXPECT_EQ(Texts(platform::DialogKind::Prompt), std::vector<std::string>{kDone}) << All();
    EXPECT_EQ(Issued(orders_[0]), "2/2/2");
    EXPECT_EQ(Issued(orders_[1]), "1/1/1");
    EXPECT_TRUE(CartClosed());
}

// Seats of one order come out by price level, then row, then Y, then X,
// whatever order they were picked in.
TEST_F(CartSaleEndToEndTest, AnOrdersSeatsPrintByLevelRowYAndX) {
    orders_ = {AddOrder("P0000001", [](platform::TClientDataSet& ds) {
        std::vector<std::int64_t> seats = FreeSeats(ds, "B", 2, true);
        for (std::int64_t seat : FreeSeats(ds, "A", 2, true)) seats.push_back(seat);
        seats.push_back(FreeSeats(ds, "A", 1).front());
        return seats;
    })};
    ASSERT_FALSE(orders_[0].empty());
    Pay("X", platform::VariantToText(Variant(Module().BatchReceivables())));
    Press();
    ASSERT_EQ(Texts(platform::DialogKind::Prompt), std::vector<std::string>{kDone}) << All();
    const platform::DataPacket issued = platform::TCADBPipe().GetData(
        context_,
        "SELECT s.PRICELEVEL, s.ROWNO, s.Y, s.X FROM QOR_TICKET_SHOW t JOIN QOR_SEAT_SHOW s ON s.SEATCODE = t.SEATCODE "
        "WHERE t.ORDERCODE = ? ORDER BY t.TICKETSERIAL",
        {orders_[0]});
    ASSERT_EQ(issued.rows.size(), 5u);
    std::vector<std::tuple<std::string, double, double, double>> order;
    for (const auto& row : issued.rows)
        order.emplace_back(platform::VariantToText(row.values[0]), row.values[1].AsNumber(), row.values[2].AsNumber(),
                           row.values[3].AsNumber());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_NE(std::get<1>(order.front()), std::get<1>(order[1])) << "the picked seats span rows";
    EXPECT_EQ(Spooled("BOCA-2"), 5);
}

// With the member card chosen, "收款出票" and "确定>>" wait for a cart member.
TEST_F(CartSaleEndToEndTest, TheMemberCardWaitsForTheCartsMember) {
    TwoPerformances();
    TUITicketOfficeShoppingCardShow& cart = Cart();
    const struct {
        const char* mode;
        bool member;
        bool enabled;
    } cases[] = {{"M", false, false}, {"M", true, true}, {"X", false, true}, {"G", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.member ? " with member" : " without member"));
        Module().CartMemberSelected = c.member;
        cart.DBLCB_PayMode->setCurrentIndex(cart.DBLCB_PayMode->findData(QString::fromUtf8(c.mode)));
        cart.DBLCB_PayModeClick();
        EXPECT_EQ(cart.btnBatchAccountPrint->isEnabled(), c.enabled);
        EXPECT_EQ(cart.btnPayOK->isEnabled(), c.enabled);
    }
}

}  // namespace
}  // namespace qor
