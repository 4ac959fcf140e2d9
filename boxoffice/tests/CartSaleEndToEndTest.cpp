// Whole cart sales offscreen through the main form, the batch sale form and
// the cart form on a fresh demo theatre: orders of two performances put into
// the cart, paid with the cart's pay lines and settled with "收款出票"; the
// server, the spool folder and the cart are checked afterwards, also when
// the printer, the ticket issue or the settlement fails half way.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "BoxOfficeTestSupport.h"
#include "CADBPipe.h"
#include "CATicketOffice.h"
#include "DemoChoices.h"
#include "QORSeatMapCompositeShow.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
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

    // Puts `count` free ordinary seats of `level` of a performance's stalls into the cart; its order code.
    std::string AddOrder(const std::string& product, int count, const std::string& level) {
        screens_.choices.push_back(testing::HallChoice(product));
        screens_.sections.push_back("H1");
        form_->actSelectProduct()->trigger();
        EXPECT_TRUE(Module().SectionLoaded());
        int picked = 0;
        auto& ds = Module().cdsSeat;
        std::vector<std::int64_t> seats;
        for (ds.First(); !ds.Eof() && static_cast<int>(seats.size()) < count; ds.Next())
            if (ds.FieldByName("STATUS").AsString() == "F" && ds.FieldByName("KIND").AsString() == "N" &&
                ds.FieldByName("PRICELEVEL").AsString() == level)
                seats.push_back(ds.FieldByName("SEATCODE").AsLargeInt());
        for (std::int64_t seat : seats) {
            QTest::mouseClick(form_->SeatMap(), Qt::LeftButton, {}, form_->SeatMap()->SeatRect(seat).center().toPoint());
            ++picked;
        }
        EXPECT_EQ(picked, count);
        form_->UpdateActions();
        EXPECT_TRUE(form_->actBatch()->isEnabled());
        form_->actBatch()->trigger();
        QApplication::processEvents();
        auto& list = Module().cdsOrderList;
        if (!list.Active()) return {};
        list.Last();
        return list.FieldByName("ORDERCODE").AsString();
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
    bool CartClosed() { return !Module().CartOpen() && !Cart().isVisible() && TicketOfficeShowImpl->BatchCode().empty(); }

    testing::TempDir spool_;
    testing::DemoServer demo_;
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped_{dialogs_};
    testing::ScriptedScreens screens_;
    TUITicketOfficeShow* form_ = nullptr;
    std::string context_;
    std::vector<std::string> orders_;
};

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
    // The second printer is out: its spool folder cannot be made.
    const fs::path blocker = fs::path(spool_.Path()) / "BOCA-3";
    std::ofstream(blocker) << "x";
    Press();
    EXPECT_EQ(Texts(platform::DialogKind::Error), std::vector<std::string>{"打开打印机BOCA-3失败！"}) << All();
    EXPECT_TRUE(Texts(platform::DialogKind::Prompt).empty()) << All();
    EXPECT_EQ(Module().BatchAccountState, TBatchAccountOption::OptBatchAccountSuccess);
    EXPECT_EQ(Module().PrintResumeOrderCode, orders_[1]);
    EXPECT_TRUE(Module().CartOpen());
    EXPECT_TRUE(Cart().btnBatchAccountPrint->isEnabled());
    EXPECT_EQ(Spooled("BOCA-2"), 2);
    EXPECT_EQ(OrderStatus(orders_[0]), "O");

    fs::remove(blocker);
    Press();
    EXPECT_EQ(Texts(platform::DialogKind::Prompt), std::vector<std::string>{kDone}) << All();
    EXPECT_TRUE(Texts(platform::DialogKind::Warning).empty()) << All();
    EXPECT_EQ(Spooled("BOCA-2"), 2) << "the first order is not printed again";
    EXPECT_EQ(Spooled("BOCA-3"), 2) << "the seat whose print failed is printed once, with the rest";
    EXPECT_EQ(Issued(orders_[0]), "2/2/2");
    EXPECT_EQ(Issued(orders_[1]), "2/2/2");
    EXPECT_TRUE(CartClosed());
}

TEST_F(CartSaleEndToEndTest, ASeatTheServerDidNotIssueIsNeitherPrintedNorSkippedAndIsRetried) {
    TwoPerformances();
    CashAndCredit();
    // The server issues no ticket of the second order for the time being.
    ASSERT_EQ(demo_.Exec("CREATE TRIGGER hold_issue BEFORE UPDATE OF STATUS ON QOR_SEAT_SHOW "
                         "WHEN NEW.STATUS = 'O' AND OLD.ORDERCODE = '" + orders_[1] +
                         "' BEGIN SELECT RAISE(IGNORE); END"),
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
}

}  // namespace
}  // namespace qor
