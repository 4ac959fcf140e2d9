// The system's roads end to end, as the program runs them: the real kernel
// logs a demo operator in on a fresh demo database in a program folder of
// its own, the main window's entries load the packages beside the program,
// and the forms are driven through their own buttons and menu entries. The
// data flow from one screen to the next: what the box office sells and
// books, order handling finds, takes, cancels and exports, and the reports
// count.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "CADBPipe.h"
#include "CreateReportBox.h"
#include "DemoChoices.h"
#include "DemoLogin.h"
#include "FakePeer.h"
#include "FilePayProvider.h"
#include "KernelScreens.h"
#include "OperatorContext.h"
#include "ProgramDir.h"
#include "ProgramServer.h"
#include "QORClientKernel.h"
#include "QORDialog.h"
#include "QORVTGroup.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "ReportPreview.h"
#include "RoadCartSteps.h"
#include "RoadOrderSteps.h"
#include "SaleFormSteps.h"
#include "ScriptedScreens.h"
#include "SearchProductBox.h"
#include "SpoolFolder.h"
#include "TestFiles.h"
#include "UIETicketNumReport.h"
#include "UIKernelMain.h"
#include "UIProductPropShow.h"
#include "UIProductShow.h"
#include "UIProductPaymentReport.h"
#include "UITicketOfficeShoppingCardShow.h"
#include "ValueConvert.h"
#include "XlsxReadBack.h"
#include "frmSelectGovtSubsidy.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using platform::DialogKind;
using platform::Variant;

// The program's folder: the demo database under data/ and the packages
// linked in from the build's program folder, so that the kernel's load and
// this binary's own link are the same library.
class ProgramFolder {
public:
    ProgramFolder() {
        fs::create_directories(dir_.File("data"));
        platform::testing::CopyDemoDatabase(Database());
        for (const char* package : {"libQORUITicketOfficeShow.so", "libcsiQOROrderHandler.so",
                                    "libQORUIProductShow.so", "libQORUIProductPaymentReport.so",
                                    "libQORUIETicketNumReport.so", "ETicketNumReport.rep"})
            fs::create_symlink(fs::path(QOR_BIN_DIR) / package, dir_.File(package));
        SetProgramDirForTesting(dir_.Path());
        server_.emplace(dir_.Path(), Database());
    }
    ~ProgramFolder() { SetProgramDirForTesting(""); }
    std::string Path() const { return dir_.Path(); }
    std::string Database() const { return dir_.File("data/qor.db"); }

private:
    platform::testing::TempDir dir_;
    std::optional<platform::testing::ProgramServer> server_;
};

// The kernel of one login, with the entries of its main window.
class Session {
public:
    Session(const ProgramFolder& folder, const char* user) {
        kernel_.SetProgramFolder(folder.Path());
        kernel_.SetKernelServer(platform::testing::ProgramServer::KernelServer());
        kernel_.SetDialogRunner(platform::testing::DemoLogin(user));
        started_ = kernel_.Initialize();
        if (started_) kernel_.MainWindow()->resize(1400, 900);
    }
    ~Session() {
        kernel_.Finalize();
        testing::EndOrderHandling();
    }
    bool Started() const { return started_; }
    platform::TUIKernelMain* Window() const { return kernel_.MainWindow(); }
    // Clicks the main window's entry; the tab it shows.
    QWidget* Open(const char* caption) {
        const auto& screens = platform::KernelScreens();
        const auto entry = std::find_if(screens.begin(), screens.end(),
                                        [&](const platform::TScreenEntry& e) { return e.caption == caption; });
        if (entry == screens.end() || !kernel_.ScreenAvailable(*entry)) {
            ADD_FAILURE() << "no screen " << caption;
            return nullptr;
        }
        kernel_.MainWindow()->ScreenActions()[int(entry - screens.begin())]->trigger();
        QTabWidget* tabs = kernel_.MainWindow()->WorkArea();
        return tabs->currentWidget();
    }

private:
    platform::TQORClientKernel kernel_;
    bool started_ = false;
};

// The cells of a performance's row in a report by column: the captions of
// the header rows from `firstHeaderRow` (under the payment report's corner
// band), joined ("现金/票张"); no row, none.
std::map<std::string, std::string> ReportRow(const reports::TReportTable& t, const std::string& product,
                                             std::size_t firstHeaderRow = 1) {
    std::vector<std::string> keys;
    for (std::size_t row = firstHeaderRow; row < t.header.size(); ++row) {
        std::size_t column = 0;
        for (const auto& cell : t.header[row])
            for (int i = 0; i < cell.span; ++i, ++column) {
                if (keys.size() <= column) keys.resize(column + 1);
                if (cell.text.empty()) continue;
                keys[column] += (keys[column].empty() ? "" : "/") + cell.text;
            }
    }
    std::map<std::string, std::string> cells;
    for (const auto& row : t.body) {
        // The performance's own row, not its subtotal.
        if (row.size() != keys.size() || row[0].text != product) continue;
        for (std::size_t c = 0; c < row.size(); ++c) cells[keys[c]] = row[c].text;
    }
    return cells;
}

// A figure of a row; an empty cell or none counts nothing.
double Figure(const std::map<std::string, std::string>& row, const std::string& key) {
    const auto it = row.find(key);
    if (it == row.end() || it->second.empty()) return 0.0;
    std::string digits;
    for (char c : it->second)
        if (c != ',') digits += c;
    return std::stod(digits);
}

// Each figure of `after` against `before`: grown by `grown` where it names
// the column, the same everywhere else.
void ExpectGrowth(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after,
                  const std::map<std::string, double>& grown) {
    for (const auto& [key, growth] : grown) EXPECT_TRUE(after.count(key)) << "no column " << key;
    for (const auto& [key, text] : after) {
        if (key.find("演出") == 0 || key == "剧院" || key == "上演时间") continue;
        const auto g = grown.find(key);
        EXPECT_NEAR(Figure(after, key), Figure(before, key) + (g == grown.end() ? 0.0 : g->second), 0.005)
            << key << ": " << text;
    }
}

int SpoolFaces(const std::string& folder) {
    int n = 0;
    if (!fs::exists(folder)) return 0;
    for (const auto& e : fs::recursive_directory_iterator(folder)) n += e.is_regular_file() && e.path().extension() == ".png";
    return n;
}

// Picks the entry of a drop-down by its key, as a click on it does.
void Choose(QComboBox* box, const QString& key) {
    const int index = box->findData(key);
    ASSERT_GE(index, 0) << key.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void ChooseLast(QComboBox* box) { Choose(box, box->itemData(box->count() - 1).toString()); }

class RoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    void SetUp() override { ::setenv(platform::kSpoolDirVariable, spool_.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv(platform::kSpoolDirVariable); }

    std::string Value(const std::string& context, const std::string& sql, const std::vector<Variant>& params) {
        const platform::DataPacket p = platform::TCADBPipe().GetData(context, sql, params);
        return p.rows.empty() ? std::string() : platform::VariantToText(p.rows[0].values[0]);
    }
    bool Shown(const std::string& text) const {
        for (const auto& r : rec_->Records())
            if (r.text == text) return true;
        return false;
    }
    std::string Texts() const {
        std::string all;
        for (const auto& r : rec_->Records()) all += r.text + " | ";
        return all;
    }

    // 新建 on the product form, the property dialog filled in as product
    // staff do (a month ahead, on sale from today, the last entry of each
    // list) and OK pressed; the code of the new performance.
    std::string CreatePerformance(TUIProductShow& form, const QString& name, const QString& english) {
        bool filled = false;
        QTimer::singleShot(0, [&] {
            auto* f = qobject_cast<TUIProductPropShow*>(QApplication::activeModalWidget());
            if (!f) return;
            filled = true;
            EXPECT_EQ(f->windowTitle(), QStringLiteral("新建演出计划"));
            f->edtCName->setText(name);
            emit f->edtCName->textEdited(name);
            f->edtEName->selectAll();
            QTest::keyClicks(f->edtEName, english);
            ChooseLast(f->cbxProductClass);
            ChooseLast(f->cbxPlace);
            f->edtHappenTime->setDateTime(QDateTime(QDate::currentDate().addDays(30), QTime(19, 30)));
            f->edtSaleBeginTime->setDateTime(QDateTime(QDate::currentDate(), QTime(9, 0)));
            f->edtSaleEndTime->setDateTime(QDateTime(QDate::currentDate().addDays(30), QTime(19, 0)));
            ChooseLast(f->cbxProductProperty);
            ChooseLast(f->cbxEntrepreneurProperty);
            ChooseLast(f->cbxSaleClass);
            QTest::mouseClick(f->btnOK, Qt::LeftButton);
            if (f->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open: " << Texts();
                f->reject();
            }
        });
        QToolButton* add = form.findChild<QToolButton*>("tbnAdd");
        if (!add) {
            ADD_FAILURE() << "no tbnAdd";
            return {};
        }
        add->click();
        EXPECT_TRUE(filled) << "no property dialog";
        EXPECT_TRUE(rec_->Empty()) << Texts();
        return form.Module().GetProductCode();
    }

    platform::testing::TempDir spool_;
    ProgramFolder folder_;
    std::shared_ptr<platform::RecordingDialogService> rec_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped_{rec_};
};

// Product staff create a performance in the property dialog and take it,
// each operator with the right for the step, from draft to on sale.
TEST_F(RoadTest, APerformanceIsCreatedAndTakenThroughItsLifecycleToOnSale) {
    const QString name = QStringLiteral("话剧《日出》");
    std::string code;
    std::string status;
    auto statusOf = [&](const std::string& context) {
        return Value(context, "SELECT STATUS FROM QOR_PRODUCT WHERE PRODUCTCODE = ?", {code});
    };
    {
        Session creator(folder_, "liuy");
        ASSERT_TRUE(creator.Started());
        auto* form = qobject_cast<TUIProductShow*>(creator.Open("演出管理"));
        ASSERT_NE(form, nullptr);
        QApplication::processEvents();
        ASSERT_TRUE(rec_->Empty()) << Texts();
        code = CreatePerformance(*form, name, "Sunrise");
        ASSERT_EQ(code.size(), 8u) << code;
        const std::string context = form->SnapIn().Context();
        EXPECT_EQ(Value(context, "SELECT CNAME || '|' || CREATEUSER FROM QOR_PRODUCT WHERE PRODUCTCODE = ?", {code}),
                  name.toStdString() + "|liuy");
        EXPECT_EQ(statusOf(context), "1");
    }
    // Each step by the operator who holds it; the row and the server follow.
    const struct {
        const char* user;
        TProductAction action;
        const char* status;
    } steps[] = {{"liuy", TProductAction::actSubmitToAudit, "2"},
                 {"lina", TProductAction::actAudit, "3"},
                 {"wangjg", TProductAction::actIssue, "5"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.user);
        Session session(folder_, step.user);
        ASSERT_TRUE(session.Started());
        auto* form = qobject_cast<TUIProductShow*>(session.Open("演出管理"));
        ASSERT_NE(form, nullptr);
        QApplication::processEvents();
        ASSERT_TRUE(form->Module().cdsProduct.Locate("PRODUCTCODE", Variant(code))) << "listed for " << step.user;
        form->UpdateActions();
        for (TProductAction other : {TProductAction::actSubmitToAudit, TProductAction::actAudit, TProductAction::actIssue})
            if (other != step.action) {
                EXPECT_FALSE(form->Action(other)->isEnabled()) << ProductActionInfo(other).name;
            }
        ASSERT_TRUE(form->Action(step.action)->isEnabled());
        rec_->Clear();
        rec_->ScriptConfirm(platform::IDYES);
        form->Action(step.action)->trigger();
        EXPECT_EQ(rec_->RecordsOf(DialogKind::Confirm).size(), 1u) << Texts();
        EXPECT_TRUE(rec_->RecordsOf(DialogKind::Warning).empty()) << Texts();
        EXPECT_EQ(form->Module().cdsProduct.FieldByName("STATUS").AsString(), step.status);
        EXPECT_EQ(statusOf(form->SnapIn().Context()), step.status);
    }
}

// The cash of the box-office sale; the rest goes on account.
constexpr double kSaleCash = 100;

struct Sold {
    std::string saleOrder, bookOrder;
    int saleSeats = 0, bookSeats = 0;
    double saleMoney = 0, bookMoney = 0;
};

void SetWholePeriod(reports::TCreateReportBox& box) {
    box.FromEdit()->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    box.ToEdit()->setDateTime(QDateTime(QDate(2100, 12, 31), QTime(23, 59, 59)));
}

// The payment report over the whole period, every performance, the box
// office's sale point ticked: the row of the performance.
std::map<std::string, std::string> PaymentReportRow(TUIProductPaymentReport& form, const std::string& product) {
    reports::TCreateReportBox* box = form.ReportBox();
    SetWholePeriod(*box);
    QTreeWidgetItem* point = form.GroupTree()->FindGroup("BO001");
    if (!point) {
        ADD_FAILURE() << "the sale point BO001 is not in the tree";
        return {};
    }
    point->setCheckState(0, Qt::Checked);
    QTest::mouseClick(box->ActionButton(), Qt::LeftButton);
    if (!form.Preview()) {
        ADD_FAILURE() << "no preview";
        return {};
    }
    return ReportRow(form.Preview()->Table(), product);
}

// A booking for the customer 李华 on the box office's form, its seats
// clicked on the map: the order's number as the booking dialog held it, and
// the seats (the password stays on the server; the caller reads it past it).
struct Booking {
    std::string code, password;
    std::vector<std::int64_t> seats;
};
Booking BookForCustomer(TUITicketOfficeShow& box, testing::ScriptedScreens& screens, int seats) {
    Booking b;
    screens.onOrderForm = [&box](const TCDTicketOfficeShow& m) { box.Screens().ShowBookingOrderForm(m); };
    b.seats = testing::PickFreeSeats(box, seats);
    EXPECT_EQ(int(b.seats.size()), seats);
    testing::BookOnForm(box, [&](TUITicketOfficeBookShow& d) {
        b.code = d.Module().OrderCode();
        d.edtName->setText(QStringLiteral("李华"));
        QTest::keyClicks(d.edtTel, QStringLiteral("010-66668888"));
        d.btnExecute->click();
    });
    return b;
}

// The report's row in both of its forms: per pay mode tickets and money
// (the node's switch IsMultiplePayments off), then the money of the orders'
// pay lines per pay mode (on, as in the demo).
struct PaymentFigures {
    std::map<std::string, std::string> perPayMode, perPayLine;
};

TEST_F(RoadTest, TheBoxOfficeSellsAndBooksOrderHandlingTakesTheBookingAndTheReportCountsBoth) {
    Session session(folder_, "zhangw");
    ASSERT_TRUE(session.Started());
    const std::string product = "P0000001";
    const std::string productName = "歌剧《茶花女》";

    // What the payment report counted before the clerk's day.
    auto* report = qobject_cast<TUIProductPaymentReport*>(session.Open("演出支付报表"));
    ASSERT_NE(report, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(rec_->Empty()) << Texts();
    auto figures = [&] {
        PaymentFigures f;
        const std::string sw = "UPDATE QOR_SYSINFO_SHOW SET DATEVALUE = ? WHERE CUSTOMMODULE = 'IsMultiplePayments'";
        EXPECT_EQ(platform::testing::WriteDirect(folder_.Database(), sw, {Variant("0")}), 1);
        f.perPayMode = PaymentReportRow(*report, productName);
        EXPECT_EQ(platform::testing::WriteDirect(folder_.Database(), sw, {Variant("1")}), 1);
        f.perPayLine = PaymentReportRow(*report, productName);
        return f;
    };
    const PaymentFigures before = figures();
    ASSERT_TRUE(rec_->Empty()) << Texts();

    // The box office: the search hands back the demo's opera, stalls.
    auto* box = qobject_cast<TUITicketOfficeShow*>(session.Open("售票"));
    ASSERT_NE(box, nullptr);
    testing::ScriptedScreens screens;
    screens.form = &box->Screens();
    screens.choices.push_back(testing::HallChoice(product));
    screens.sections.push_back("H1");
    box->Module().SetScreens(&screens);
    QApplication::processEvents();  // the form opens its search once it stands
    ASSERT_EQ(screens.searches, 1);
    ASSERT_TRUE(box->Module().SectionLoaded()) << Texts();
    const std::string context = box->SnapIn().Context();
    Sold sold;

    // A sale of two seats, part in cash, the rest on account.
    screens.onOrderForm = [&](const TCDTicketOfficeShow& m) { box->Screens().ShowSaleOrderForm(m); };
    const std::vector<std::int64_t> saleSeats = testing::PickFreeSeats(*box, 2);
    ASSERT_EQ(saleSeats.size(), 2u);
    testing::SellOnForm(*box, [&](TUITicketOfficeOrderShow& d) {
        sold.saleOrder = d.Module().OrderCode();
        sold.saleMoney = d.Module().cdsOrder.FieldByName("RECEIVABLES").AsFloat();
        ASSERT_GT(sold.saleMoney, kSaleCash);
        d.edtRealPrice->selectAll();
        QTest::keyClicks(d.edtRealPrice, QString::number(kSaleCash, 'f', 2));
        d.btnConfirm->click();
        // The rest on account of a credit company.
        d.DBLCB_PayMode->setCurrentIndex(d.DBLCB_PayMode->findData(QStringLiteral("G")));
        d.PayModeClick();
        d.DBLCB_CreditCompany->setCurrentIndex(d.DBLCB_CreditCompany->findData(QStringLiteral("CC001")));
        ASSERT_GE(d.DBLCB_CreditCompany->currentIndex(), 0);
        d.CreditCompanyClick();
        EXPECT_DOUBLE_EQ(d.edtRealPrice->text().toDouble(), sold.saleMoney - kSaleCash);
        d.btnConfirm->click();
        EXPECT_EQ(d.lblChange->text(), "0");
        d.UpdateActions();
        ASSERT_TRUE(d.btnAccountPrint->isEnabled());
        d.btnAccountPrint->click();
    });
    ASSERT_FALSE(sold.saleOrder.empty());
    sold.saleSeats = int(saleSeats.size());
    EXPECT_TRUE(Shown("出票完毕!")) << Texts();
    EXPECT_EQ(Value(context, "SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {sold.saleOrder}), "O");
    EXPECT_EQ(Value(context, "SELECT COUNT(*) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?", {sold.saleOrder}),
              std::to_string(sold.saleSeats));
    EXPECT_EQ(Value(context, "SELECT group_concat(line) FROM (SELECT PAYMODECODE || '/' || printf('%.2f', RELACCEPTABLES) "
                             "AS line FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ? ORDER BY PAYMODECODE)",
                    {sold.saleOrder}),
              "G/" + QString::number(sold.saleMoney - kSaleCash, 'f', 2).toStdString() + ",X/" +
                  QString::number(kSaleCash, 'f', 2).toStdString());
    EXPECT_EQ(SpoolFaces(spool_.Path()), sold.saleSeats);
    for (std::int64_t seat : saleSeats) EXPECT_EQ(testing::MapSeatStatus(*box, seat), "O") << seat;

    // A booking of three seats for a customer.
    const Booking booking = BookForCustomer(*box, screens, 3);
    const std::vector<std::int64_t>& bookSeats = booking.seats;
    ASSERT_EQ(bookSeats.size(), 3u);
    sold.bookOrder = booking.code;
    ASSERT_FALSE(sold.bookOrder.empty());
    sold.bookSeats = int(bookSeats.size());
    EXPECT_EQ(Value(context, "SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {sold.bookOrder}), "B");
    for (std::int64_t seat : bookSeats) EXPECT_EQ(testing::MapSeatStatus(*box, seat), "B") << seat;

    // Order handling finds the booking by its number and takes it in cash.
    ASSERT_NE(session.Open("订单处理"), nullptr);
    const testing::TakenOrder taken = testing::FindAndTakeInCash(sold.bookOrder);
    ASSERT_EQ(taken.listed, 1) << Texts();
    EXPECT_EQ(taken.dialogs, 1);
    EXPECT_EQ(taken.rowsAfter, 0) << "the taken order leaves the list";
    const int takenSeats = taken.seats;
    sold.bookMoney = taken.paid;
    EXPECT_EQ(takenSeats, sold.bookSeats);
    EXPECT_GT(sold.bookMoney, 0);
    EXPECT_TRUE(rec_->RecordsOf(DialogKind::Error).empty()) << Texts();
    EXPECT_TRUE(Shown("打印完毕!")) << Texts();
    // Taken in order handling: accounted, printed, and its handler kept.
    EXPECT_EQ(Value(context, "SELECT ORDERSTATUS || '/' || ISPRINT || '/' || ORDERHANDLERUSER FROM QOR_ORDER_SHOW "
                             "WHERE ORDERCODE = ?", {sold.bookOrder}),
              "A/Y/zhangw");
    for (std::int64_t seat : bookSeats)
        EXPECT_EQ(Value(context, "SELECT STATUS FROM QOR_SEAT_SHOW WHERE SEATCODE = ?", {Variant(seat)}), "O") << seat;
    EXPECT_EQ(Value(context, "SELECT COUNT(*) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?", {sold.bookOrder}),
              std::to_string(sold.bookSeats));
    EXPECT_EQ(Value(context, "SELECT group_concat(PAYMODECODE || '/' || printf('%.2f', RELACCEPTABLES)) FROM QOR_ORDER_ACCOUNT_SHOW "
                             "WHERE ORDERCODE = ?", {sold.bookOrder}),
              "X/" + QString::number(sold.bookMoney, 'f', 2).toStdString()) << "one cash line";
    EXPECT_EQ(SpoolFaces(spool_.Path()), sold.saleSeats + sold.bookSeats);

    // The payment report counts exactly the day's two orders more, in their
    // pay modes, and nothing more in any other.
    rec_->Clear();
    ASSERT_EQ(qobject_cast<TUIProductPaymentReport*>(session.Open("演出支付报表")), report);
    const PaymentFigures after = figures();
    ASSERT_TRUE(rec_->Empty()) << Texts();
    ASSERT_FALSE(after.perPayMode.empty() || after.perPayLine.empty()) << "the opera's row";
    const double tickets = sold.saleSeats + sold.bookSeats, money = sold.saleMoney + sold.bookMoney;
    // Per pay mode, a sold ticket counts under the one pay mode its order
    // was accounted with: the two-line sale under 挂账.
    EXPECT_EQ(Value(context, "SELECT group_concat(DISTINCT PAYMODECODE) FROM QOR_REPORT_SHOW WHERE ORDERCODE = ?",
                    {sold.saleOrder}),
              "G");
    ExpectGrowth(before.perPayMode, after.perPayMode,
                 {{"现金/票张", sold.bookSeats},
                  {"现金/金额", sold.bookMoney},
                  {"挂账/票张", sold.saleSeats},
                  {"挂账/金额", sold.saleMoney},
                  {"合计/票张", tickets},
                  {"合计/金额", money}});
    // Per pay line, each order's lines in their own pay modes.
    ExpectGrowth(before.perPayLine, after.perPayLine,
                 {{"现金", kSaleCash + sold.bookMoney}, {"挂账", sold.saleMoney - kSaleCash}, {"合计", money}});
}

// The e-ticket report over the whole period with the performances ticked:
// the row of one, keyed by all three header rows ("微信支付 W/已记帐/订单数").
std::map<std::string, std::string> ETicketReportRow(TUIETicketNumReport& form, const std::vector<std::string>& ticked,
                                                    const std::string& productName) {
    SetWholePeriod(*form.ReportBox());
    QTreeWidget* list = form.ProductBox()->List();
    for (const std::string& product : ticked) {
        const QList<QTreeWidgetItem*> found = list->findItems(QString::fromStdString(product), Qt::MatchExactly, 0);
        if (found.size() != 1) {
            ADD_FAILURE() << product << " is not listed once";
            return {};
        }
        found.first()->setCheckState(0, Qt::Checked);
    }
    QTest::mouseClick(form.ReportBox()->ActionButton(), Qt::LeftButton);
    if (!form.Preview()) {
        ADD_FAILURE() << "no preview";
        return {};
    }
    return ReportRow(form.Preview()->Table(), productName, 0);
}

// A cell of the workbook as the result list shows it: the list shows money
// as " 2560.00元" and times to the minute.
bool SameAsListed(const std::string& exported, const std::string& listed) {
    if (exported == listed) return true;
    const QString cell = QString::fromStdString(exported);
    QString shown = QString::fromStdString(listed).trimmed();
    if (shown.endsWith(QStringLiteral("元"))) {
        shown.chop(1);
        bool cellIsMoney = false, shownIsMoney = false;
        const double a = cell.toDouble(&cellIsMoney), b = shown.toDouble(&shownIsMoney);
        return cellIsMoney && shownIsMoney && std::abs(a - b) < 0.005;
    }
    const QDateTime time = QDateTime::fromString(cell, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return time.isValid() && shown == time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Two bookings of one customer: order handling finds the first by its number
// and by its password, takes it on WeChat Pay and prints it, cancels the
// second, exports its list; the seats and the e-ticket report follow.
TEST_F(RoadTest, OrderHandlingTakesOneOfTwoBookingsCancelsTheOtherExportsItsListAndTheETicketReportCounts) {
    const std::string product = "P0000001";
    const std::string productName = "歌剧《茶花女》";
    // Order handling by the operator who may also export.
    const char* handler = "wangjg";
    auto eTicketRow = [&](Session& session) {
        auto* report = qobject_cast<TUIETicketNumReport*>(session.Open("电子票报表"));
        if (!report) {
            ADD_FAILURE() << "no e-ticket report";
            return std::map<std::string, std::string>{};
        }
        QApplication::processEvents();
        // With the concert, which has web orders paid on WeChat Pay: a report
        // of performances without any such order is refused as empty.
        return ETicketReportRow(*report, {product, "P0000003"}, productName);
    };
    std::map<std::string, std::string> before;
    {
        Session session(folder_, handler);
        ASSERT_TRUE(session.Started());
        before = eTicketRow(session);
        ASSERT_FALSE(before.empty()) << "the opera's row " << Texts();
        ASSERT_TRUE(rec_->Empty()) << Texts();
    }

    // The box office's form, its search answered with the opera's stalls.
    std::optional<testing::ScriptedScreens> screens;
    auto openBoxOffice = [&](Session& session) {
        auto* box = qobject_cast<TUITicketOfficeShow*>(session.Open("售票"));
        if (!box) return box;
        screens.emplace();
        screens->form = &box->Screens();
        screens->choices.push_back(testing::HallChoice(product));
        screens->sections.push_back("H1");
        box->Module().SetScreens(&*screens);
        QApplication::processEvents();
        EXPECT_TRUE(box->Module().SectionLoaded()) << Texts();
        return box;
    };

    // The box office books two orders for 李华.
    Booking first, second;
    {
        Session session(folder_, "zhangw");
        ASSERT_TRUE(session.Started());
        auto* box = openBoxOffice(session);
        ASSERT_NE(box, nullptr);
        const std::string context = box->SnapIn().Context();
        first = BookForCustomer(*box, *screens, 2);
        second = BookForCustomer(*box, *screens, 3);
        for (Booking* b : {&first, &second}) {
            ASSERT_FALSE(b->code.empty());
            EXPECT_EQ(Value(context, "SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {b->code}), "B");
            // The customer's password, as the receipt tells it: never through the pipe.
            EXPECT_EQ(Value(context, "SELECT ORDERPASSWORD FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {b->code}), "");
            b->password = platform::testing::ReadDirect(
                folder_.Database(), "SELECT ORDERPASSWORD FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {b->code});
            ASSERT_FALSE(b->password.empty()) << "drawn at the booking";
        }
        ASSERT_NE(first.password, second.password);
        ASSERT_TRUE(rec_->RecordsOf(DialogKind::Error).empty()) << Texts();
    }

    {
        Session session(folder_, handler);
        ASSERT_TRUE(session.Started());
        ASSERT_NE(session.Open("订单处理"), nullptr);
        const std::string context = testing::OrderHandlingContext();
        rec_->Clear();

        // By the customer's telephone the detailed search, which covers the
        // call-centre and web orders, lists no booking of the box office.
        const testing::DetailedSearch byTelephone = testing::SearchByTelephone(product, "010-66668888");
        EXPECT_EQ(byTelephone.dialogs, 1);
        EXPECT_EQ(byTelephone.products, productName + ";");
        EXPECT_EQ(byTelephone.listed,
                  (std::map<std::string, std::vector<std::string>>{{"呼叫中心订单", {}}, {"网上订单", {}}}));
        ASSERT_TRUE(rec_->Empty()) << Texts();

        // The first booking by its number, then by its password alone.
        EXPECT_EQ(testing::PreciseSearch(first.code, ""), std::vector<std::string>{first.code});
        const auto listed = testing::ListedRows();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(testing::PreciseSearch("", first.password), std::vector<std::string>{first.code});
        ASSERT_TRUE(rec_->Empty()) << Texts();
        EXPECT_EQ(testing::ListedRows(), listed) << "the same row either way";

        // Paid on WeChat Pay, the payer's code scanned, and printed.
        const testing::TakenOrder taken = testing::TakeListed("W", "134567890123456789");
        EXPECT_EQ(taken.dialogs, 1);
        EXPECT_EQ(taken.collections, 1);
        EXPECT_EQ(taken.rowsAfter, 0) << "the taken order leaves the list";
        EXPECT_EQ(taken.seats, int(first.seats.size()));
        EXPECT_GT(taken.paid, 0);
        EXPECT_TRUE(rec_->RecordsOf(DialogKind::Error).empty()) << Texts();
        EXPECT_TRUE(Shown("打印完毕!")) << Texts();
        // Collected once, for the order and what it was due.
        const std::vector<platform::TPayTrade> trades =
            platform::FilePayProvider(folder_.Path() + "/" + platform::kTradesFileName).Trades();
        ASSERT_EQ(trades.size(), 1u);
        EXPECT_EQ(trades[0].Info.OrderCode, first.code);
        EXPECT_NEAR(trades[0].Info.Amount.ToDouble(), taken.paid, 0.005);
        EXPECT_EQ(Value(context, "SELECT ORDERSTATUS || '/' || ISPRINT || '/' || PAYMODECODE || '/' || "
                                 "ORDERHANDLERUSER || '/' || printf('%.2f', RECEIVABLES) FROM QOR_ORDER_SHOW "
                                 "WHERE ORDERCODE = ?",
                        {first.code}),
                  "A/Y/W/" + std::string(handler) + "/" + QString::number(taken.paid, 'f', 2).toStdString());
        EXPECT_EQ(Value(context, "SELECT group_concat(PAYMODECODE || '/' || printf('%.2f', RELACCEPTABLES)) FROM "
                                 "QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ?", {first.code}),
                  "W/" + QString::number(taken.paid, 'f', 2).toStdString());
        for (std::int64_t seat : first.seats)
            EXPECT_EQ(Value(context, "SELECT STATUS || '/' || ORDERCODE FROM QOR_SEAT_SHOW WHERE SEATCODE = ?",
                            {Variant(seat)}),
                      "O/" + first.code) << seat;
        EXPECT_EQ(Value(context, "SELECT COUNT(DISTINCT SEATCODE) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?",
                        {first.code}),
                  std::to_string(first.seats.size()));
        EXPECT_EQ(SpoolFaces(spool_.Path()), int(first.seats.size()));

        // The second cancelled from the screen, the confirmation answered yes.
        ASSERT_EQ(testing::PreciseSearch(second.code, ""), std::vector<std::string>{second.code});
        rec_->Clear();
        rec_->ScriptConfirm(platform::IDYES);
        int rowsAfterCancel = -1;
        ASSERT_TRUE(testing::CancelListed(rowsAfterCancel));
        EXPECT_EQ(rec_->Records(), (std::vector<platform::DialogRecord>{
                                       {DialogKind::Confirm, "确认取消当前所选订单？", platform::kCaptionConfirm}}));
        EXPECT_EQ(rowsAfterCancel, 0);
        EXPECT_EQ(Value(context, "SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {second.code}), "C");
        for (std::int64_t seat : second.seats)
            EXPECT_EQ(Value(context,
                            "SELECT STATUS || '/' || coalesce(ORDERCODE, '') FROM QOR_SEAT_SHOW WHERE SEATCODE = ?",
                            {Variant(seat)}),
                      "F/") << seat;
        EXPECT_EQ(Value(context, "SELECT COUNT(*) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?", {second.code}), "0");
        EXPECT_EQ(SpoolFaces(spool_.Path()), int(first.seats.size())) << "nothing printed for the cancel";

        // The taken order listed again and exported; the workbook read back
        // holds the screen's rows.
        rec_->Clear();
        ASSERT_EQ(testing::PreciseSearch(first.code, ""), std::vector<std::string>{first.code});
        const auto rows = testing::ListedRows();
        const platform::testing::TempDir exports;
        const std::string workbook = exports.File("orders.xlsx");
        ASSERT_TRUE(testing::ExportListed(workbook));
        EXPECT_TRUE(rec_->Empty()) << Texts();
        const platform::testing::TXlsxSheet sheet = platform::testing::ReadXlsx(workbook);
        ASSERT_EQ(sheet.RowCount(), int(rows.size()) + 1);
        const std::vector<std::string> captions = sheet.RowTexts(0);
        // The workbook's columns and the list's, where their captions differ.
        const std::pair<const char*, const char*> columns[] = {
            {"订单编号", "订单编号"},     {"销售政策", "销售政策"},         {"座位数量", "座位数量"},
            {"应收金额", "应收金额"},     {"预定组", "预定组"},             {"预定操作员", "预订操作员"},
            {"预定时间", "预订时间"},     {"顾客姓名", "姓名"},             {"顾客电话", "电话"},
            {"顾客手机", "手机号码"},     {"订单处理组", "订单处理组"},     {"订单处理人", "订单处理员"},
            {"订单处理时间", "订单处理时间"}, {"顾客类型", "顾客类别"},     {"配送方式", "配送方式"},
        };
        for (int r = 1; r < sheet.RowCount(); ++r) {
            const std::map<std::string, std::string>& listedRow = rows[std::size_t(r - 1)];
            for (const auto& [exported, shown] : columns) {
                const auto c = std::find(captions.begin(), captions.end(), exported);
                ASSERT_NE(c, captions.end()) << exported;
                ASSERT_TRUE(listedRow.count(shown)) << shown;
                const std::string cell = sheet.Text(r, int(c - captions.begin()));
                EXPECT_TRUE(SameAsListed(cell, listedRow.at(shown)))
                    << exported << ": " << cell << " listed as " << listedRow.at(shown);
            }
        }
        EXPECT_EQ(rows[0].at("订单编号"), first.code);
        EXPECT_EQ(rows[0].at("座位数量"), std::to_string(first.seats.size()));

        // The e-ticket report counts the one order taken on WeChat Pay, and the
        // cancelled one nowhere.
        const std::map<std::string, std::string> after = eTicketRow(session);
        ASSERT_FALSE(after.empty());
        ExpectGrowth(before, after, {{"微信支付 W/已记帐/订单数", 1}, {"微信支付 W/已记帐/金额", taken.paid}});
    }

    // The box office's map: the cancelled seats free again, the taken ones sold.
    Session clerk(folder_, "zhangw");
    ASSERT_TRUE(clerk.Started());
    auto* box = openBoxOffice(clerk);
    ASSERT_NE(box, nullptr);
    for (std::int64_t seat : second.seats) EXPECT_EQ(testing::MapSeatStatus(*box, seat), "F") << seat;
    for (std::int64_t seat : first.seats) EXPECT_EQ(testing::MapSeatStatus(*box, seat), "O") << seat;
}

// The subsidy platform's operator creates a performance and links it to one
// of the platform's shows in 政府补贴; the link and its price items are stored on
// the server as the dialog showed them.
TEST_F(RoadTest, TheSubsidyOperatorLinksAPerformanceToAShowOfThePlatform) {
    // The platform, a fake peer on 127.0.0.1 the program's settings point to.
    platform::testing::FakePeer platform;
    std::vector<std::string> searched;
    const std::string shows = R"({"status":"1","msg":"ok","data":[
        {"SHOW_ID":"S-E","SHOW_TIME":"2026-12-20 19:30:00","SHOW_NAME":"歌剧惠民场（晚场）","SHOW_PLACE":"东方大剧院",
         "SHOW_PRICE_INFO":[{"SHOW_PRICE_ID":"E1","ORIGINAL_PRICE":280,"DISCOUNT_PRICE":80,"SALE_PRICE":200,"GET_SCORE":0,
                             "SALE_DESC":"惠民票"}]},
        {"SHOW_ID":"S-M","SHOW_TIME":"2026-12-21 14:00:00","SHOW_NAME":"歌剧惠民场（日场）","SHOW_PLACE":"东方大剧院歌剧厅",
         "SHOW_PRICE_INFO":[{"SHOW_PRICE_ID":"M1","ORIGINAL_PRICE":380,"DISCOUNT_PRICE":100,"SALE_PRICE":280,"GET_SCORE":0,
                             "SALE_DESC":"惠民票"},
                            {"SHOW_PRICE_ID":"M2","ORIGINAL_PRICE":180,"DISCOUNT_PRICE":50,"SALE_PRICE":130,"GET_SCORE":0,
                             "SALE_DESC":"学生票"}]}]})";
    platform.SetHandler([&](const platform::testing::FakeRequest& request) {
        searched.push_back(request.Field("show_name"));
        return platform::testing::FakeReply{200, shows, "application/json; charset=utf-8"};
    });
    platform.Start();
    platform::testing::WriteBytes(folder_.Path() + "/QORSubsidy.ini",
                                  "[Platform]\nBaseAddress=" + platform.BaseAddress() +
                                      "/dolvex/show/\nPlatformId=ab0123456789abcdef0123456789abcdef\n"
                                      "SigningKey=cd00112233445566778899aabbccddeeff\n");
    // lina works in the demo's subsidy group for this road.
    ASSERT_EQ(platform::testing::WriteDirect(folder_.Database(), "UPDATE QOR_USER SET GroupCode = 'TVRK' WHERE UserCode = 'lina'"),
              1);

    Session session(folder_, "lina");
    ASSERT_TRUE(session.Started());
    auto* form = qobject_cast<TUIProductShow*>(session.Open("演出管理"));
    ASSERT_NE(form, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(rec_->Empty()) << Texts();
    // The operator's own new performance, still a draft: the link is made before it goes to audit.
    const QString name = QStringLiteral("歌剧《卡门》");
    const std::string product = CreatePerformance(*form, name, "Carmen");
    ASSERT_EQ(product.size(), 8u) << product;
    ASSERT_TRUE(form->Module().cdsProduct.Locate("PRODUCTCODE", Variant(product)));
    EXPECT_EQ(form->Module().cdsProduct.FieldByName("STATUS").AsString(), "1");
    const QString listed = QString::fromStdString(form->Module().cdsProduct.FieldByName("CNAME").AsString());
    EXPECT_EQ(listed, name);
    form->UpdateActions();
    auto* subsidy = form->findChild<QToolButton*>("tbnSubsidy");
    ASSERT_NE(subsidy, nullptr);
    ASSERT_TRUE(subsidy->isVisible() && subsidy->isEnabled());

    struct Seen {
        QString product, before, after;
        int rows = 0;
        std::string chosenId;
    } seen;
    rec_->Clear();
    rec_->ScriptConfirm(platform::IDYES);
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TfrmSelectGovtSubsidy*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        seen.product = d->lblProductName->text();
        seen.before = d->lblSubsidyName->text();
        EXPECT_FALSE(d->btnSelect->isEnabled());
        d->edtSearch->insert(QStringLiteral("歌剧"));  // typed through the input method
        d->btnSearch->click();
        seen.rows = d->grdShow->model()->rowCount();
        if (seen.rows == 2) {
            // The operator clicks the second show of the list.
            const QModelIndex second = d->grdShow->model()->index(1, 0);
            QTest::mouseClick(d->grdShow->viewport(), Qt::LeftButton, {}, d->grdShow->visualRect(second).center());
            seen.chosenId = d->Link().Shows().FieldByName("SHOW_ID").AsString();
            d->btnSelect->click();
        }
        seen.after = d->lblSubsidyName->text();
        d->btnExit->click();
    });
    subsidy->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    EXPECT_EQ(seen.product, listed);
    EXPECT_EQ(seen.before, QStringLiteral("无"));
    ASSERT_EQ(seen.rows, 2);
    EXPECT_EQ(searched, std::vector<std::string>{"歌剧"});
    EXPECT_EQ(seen.chosenId, "S-M");
    EXPECT_EQ(seen.after, QStringLiteral("歌剧惠民场（日场）"));
    EXPECT_EQ(Texts(), "是否选择补贴项目:歌剧惠民场（日场） | 数据保存成功！ | ");
    const std::string context = form->SnapIn().Context();
    EXPECT_EQ(Value(context, "SELECT SHOWID || '|' || SHOWNAME || '|' || SHOWPLACE || '|' || SHOWTIME FROM QOR_PRODUCT_XV "
                             "WHERE PRODUCTCODE = ?", {product}),
              "S-M|歌剧惠民场（日场）|东方大剧院歌剧厅|2026-12-21 14:00:00");
    EXPECT_EQ(Value(context, "SELECT group_concat(line, ' ') FROM (SELECT SHOWPRICEID || ':' || ORIGINALPRICE || ':' || "
                             "DISCOUNTPRICE || ':' || SALEPRICE || ':' || SALEDESC AS line FROM qor_xv_price "
                             "WHERE PRODUCTCODE = ? ORDER BY SHOWPRICEID)", {product}),
              "M1:380.0:100.0:280.0:惠民票 M2:180.0:50.0:130.0:学生票");
}

// The report's rows of these performances in both of its forms.
std::map<std::string, PaymentFigures> PaymentFiguresOf(TUIProductPaymentReport& report, const std::string& database,
                                                      const std::vector<std::string>& products) {
    std::map<std::string, PaymentFigures> figures;
    const std::string sw = "UPDATE QOR_SYSINFO_SHOW SET DATEVALUE = ? WHERE CUSTOMMODULE = 'IsMultiplePayments'";
    for (const char* value : {"0", "1"}) {
        EXPECT_EQ(platform::testing::WriteDirect(database, sw, {Variant(value)}), 1);
        for (const std::string& product : products)
            (value[0] == '0' ? figures[product].perPayMode : figures[product].perPayLine) =
                PaymentReportRow(report, product);
    }
    return figures;
}

// The report's column of a pay mode.
std::string PayModeColumn(const std::string& code) {
    static const std::map<std::string, std::string> columns = {{"X", "现金"}, {"G", "挂账"}};
    const auto it = columns.find(code);
    return it == columns.end() ? "pay mode " + code : it->second;
}

// A clerk puts seats of two performances into the cart and sells the cart
// in one settlement, part in cash, the rest on a credit company's account.
TEST_F(RoadTest, TheCartSellsSeatsOfTwoPerformancesInOneSettlement) {
    Session session(folder_, "zhangw");
    ASSERT_TRUE(session.Started());
    const struct {
        std::string code, name;
        int seats;
    } shows[] = {{"P0000001", "歌剧《茶花女》", 2}, {"P0000002", "芭蕾舞剧《天鹅湖》", 3}};

    auto* report = qobject_cast<TUIProductPaymentReport*>(session.Open("演出支付报表"));
    ASSERT_NE(report, nullptr);
    QApplication::processEvents();
    const auto before = PaymentFiguresOf(*report, folder_.Database(), {shows[0].name, shows[1].name});
    ASSERT_TRUE(rec_->Empty()) << Texts();

    auto* box = qobject_cast<TUITicketOfficeShow*>(session.Open("售票"));
    ASSERT_NE(box, nullptr);
    testing::ScriptedScreens screens;
    testing::ScriptBoxOffice(*box, screens);  // the form's own search, answered with nothing
    ASSERT_TRUE(rec_->Empty()) << Texts();
    const std::string context = box->SnapIn().Context();

    std::vector<testing::CartOrder> orders;
    for (const auto& show : shows) {
        SCOPED_TRACE(show.code);
        testing::OpenPerformance(*box, screens, show.code);
        orders.push_back(testing::PutInCart(*box, screens, show.seats));
        ASSERT_FALSE(orders.back().code.empty());
        EXPECT_EQ(int(orders.back().seats.size()), show.seats);
        EXPECT_EQ(orders.back().seatCount, show.seats) << "the cart's list";
        EXPECT_GT(orders.back().money, 0);
    }
    ASSERT_NE(orders[0].code, orders[1].code);
    TUITicketOfficeShoppingCardShow& cart = *box->UITicketOfficeShoppingCardShow();
    ASSERT_TRUE(cart.isVisible());
    const double due = testing::CartDue(*box);
    EXPECT_NEAR(due, orders[0].money + orders[1].money, 0.005);
    EXPECT_EQ(cart.lblBatchSeat->text().toInt(), orders[0].seatCount + orders[1].seatCount);
    for (const auto& order : orders)
        EXPECT_EQ(Value(context, "SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {order.code}), "N");

    rec_->Clear();
    testing::PayIntoCart(*box, "X", kSaleCash);
    testing::PayIntoCart(*box, "G", due - kSaleCash, "CC001");
    testing::SettleCart(*box);
    EXPECT_EQ(Texts(), "出票完毕! | ");
    EXPECT_FALSE(cart.isVisible());

    int seats = 0;
    std::map<std::string, double> lines;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const auto& order = orders[i];
        SCOPED_TRACE(order.code);
        seats += int(order.seats.size());
        EXPECT_EQ(Value(context, "SELECT ORDERSTATUS || '/' || SEATCOUNT || '/' || printf('%.2f', RECEIVABLES) "
                                 "FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {order.code}),
                  "O/" + std::to_string(order.seats.size()) + "/" + QString::number(order.money, 'f', 2).toStdString());
        EXPECT_EQ(Value(context, "SELECT COUNT(*) || '/' || COUNT(DISTINCT SEATCODE) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?",
                        {order.code}),
                  std::to_string(order.seats.size()) + "/" + std::to_string(order.seats.size()));
        for (std::int64_t seat : order.seats)
            EXPECT_EQ(Value(context, "SELECT STATUS || '/' || ORDERCODE FROM QOR_SEAT_SHOW WHERE SEATCODE = ?", {Variant(seat)}),
                      "O/" + order.code) << seat;
        // The order's pay lines, and the one pay mode the report counts its tickets under.
        const platform::DataPacket paid = platform::TCADBPipe().GetData(
            context, "SELECT PAYMODECODE, SUM(RELACCEPTABLES) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = ? GROUP BY PAYMODECODE",
            {order.code});
        std::map<std::string, double> grownLines;
        double orderPaid = 0;
        for (const auto& row : paid.rows) {
            const double amount = row.values[1].AsNumber();
            grownLines[PayModeColumn(platform::VariantToText(row.values[0]))] += amount;
            lines[platform::VariantToText(row.values[0])] += amount;
            orderPaid += amount;
        }
        EXPECT_NEAR(orderPaid, order.money, 0.005) << "the order is paid in full";
        grownLines["合计"] = order.money;
        const std::string mode = Value(context, "SELECT group_concat(DISTINCT PAYMODECODE) FROM QOR_REPORT_SHOW WHERE ORDERCODE = ?",
                                       {order.code});
        ASSERT_EQ(mode.size(), 1u) << mode;
        const std::string column = PayModeColumn(mode);
        const double tickets = double(order.seats.size());
        rec_->Clear();
        ASSERT_EQ(qobject_cast<TUIProductPaymentReport*>(session.Open("演出支付报表")), report);
        const auto after = PaymentFiguresOf(*report, folder_.Database(), {shows[i].name});
        ASSERT_TRUE(rec_->Empty()) << Texts();
        ExpectGrowth(before.at(shows[i].name).perPayMode, after.at(shows[i].name).perPayMode,
                     {{column + "/票张", tickets}, {column + "/金额", order.money},
                      {"合计/票张", tickets}, {"合计/金额", order.money}});
        ExpectGrowth(before.at(shows[i].name).perPayLine, after.at(shows[i].name).perPayLine, grownLines);
    }
    // The cart's pay lines as typed, spread over its orders.
    EXPECT_NEAR(lines["X"], kSaleCash, 0.005);
    EXPECT_NEAR(lines["G"], due - kSaleCash, 0.005);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(SpoolFaces(spool_.Path()), seats);
}

// Two clerks at two tills of the same database pick the same free seats;
// the first sells them, the second's sale is refused by the server with the
// system's message and leaves no order, ticket or money behind.
TEST_F(RoadTest, ASecondClerkRacingForTheSameSeatsIsRefusedAndTheSeatsStayWithTheFirstSale) {
    const std::string product = "P0000001";
    Session first(folder_, "zhangw");
    ASSERT_TRUE(first.Started());
    auto* box = qobject_cast<TUITicketOfficeShow*>(first.Open("售票"));
    ASSERT_NE(box, nullptr);
    testing::ScriptedScreens screens;
    testing::ScriptBoxOffice(*box, screens, product);
    ASSERT_TRUE(box->Module().SectionLoaded()) << Texts();
    const std::string context = box->SnapIn().Context();
    auto count = [&](const char* table) { return Value(context, std::string("SELECT COUNT(*) FROM ") + table, {}); };
    const std::string orders = count("QOR_ORDER_SHOW"), tickets = count("QOR_TICKET_SHOW"),
                      lines = count("QOR_ORDER_ACCOUNT_SHOW");

    const std::vector<std::int64_t> seats = testing::PickFreeSeats(*box, 2);
    ASSERT_EQ(seats.size(), 2u);
    // The other till, a clerk of 南京路售票点, has the same seats free on her map and clicks them too.
    testing::OtherTill other(folder_.Path(), "liuy", product, 2);
    ASSERT_EQ(other.Picked(), seats);

    // The first clerk sells them in cash.
    std::string sold;
    screens.onOrderForm = [&](const TCDTicketOfficeShow& m) { box->Screens().ShowSaleOrderForm(m); };
    testing::SellOnForm(*box, [&](TUITicketOfficeOrderShow& d) {
        sold = d.Module().OrderCode();
        const double due = d.Module().cdsOrder.FieldByName("RECEIVABLES").AsFloat();
        d.edtRealPrice->selectAll();
        QTest::keyClicks(d.edtRealPrice, QString::number(due, 'f', 2));
        d.btnConfirm->click();
        d.UpdateActions();
        ASSERT_TRUE(d.btnAccountPrint->isEnabled());
        d.btnAccountPrint->click();
    });
    ASSERT_FALSE(sold.empty());
    EXPECT_TRUE(Shown("出票完毕!")) << Texts();

    // The second presses 售票 on what her map still shows free.
    const testing::OtherTill::Outcome late = other.Sell();
    ASSERT_TRUE(late.ended);
    EXPECT_FALSE(late.orderForm) << "no pay dialog for seats already sold";
    EXPECT_EQ(late.dialogs, std::vector<std::string>{"Error|您选择的座位已经被其他人订掉了,请刷新座位图，重新选择座位"});
    EXPECT_EQ(late.order, "");
    for (std::int64_t seat : seats) {
        EXPECT_EQ(late.seats.count(seat) ? late.seats.at(seat) : "none", "O") << "her refreshed map, seat " << seat;
        EXPECT_EQ(Value(context, "SELECT STATUS || '/' || ORDERCODE FROM QOR_SEAT_SHOW WHERE SEATCODE = ?", {Variant(seat)}),
                  "O/" + sold) << seat;
        EXPECT_EQ(Value(context, "SELECT group_concat(ORDERCODE) FROM QOR_TICKET_SHOW WHERE SEATCODE = ?", {Variant(seat)}),
                  sold) << "one ticket, of the first sale";
    }
    // One order, its tickets and its one cash line more; nothing of the second clerk.
    EXPECT_EQ(std::stoi(count("QOR_ORDER_SHOW")), std::stoi(orders) + 1);
    EXPECT_EQ(std::stoi(count("QOR_TICKET_SHOW")), std::stoi(tickets) + int(seats.size()));
    EXPECT_EQ(std::stoi(count("QOR_ORDER_ACCOUNT_SHOW")), std::stoi(lines) + 1);
    EXPECT_EQ(Value(context, "SELECT COUNT(*) FROM QOR_ORDER_SHOW WHERE CREATEUSER = 'liuy' AND ORDERCODE > ?", {sold}), "0");
    EXPECT_EQ(SpoolFaces(spool_.Path()), int(seats.size()));
}

// Every entry of the main window's menus, clicked as a new user clicks them:
// each screen opens in a tab under its own caption without an error, help
// names the screen on top, 关于 tells the program and its version, and 退出
// closes the window.
TEST_F(RoadTest, EveryEntryOfTheMainWindowOpensItsScreen) {
    Session session(folder_, "wangjg");
    ASSERT_TRUE(session.Started());
    platform::TUIKernelMain* window = session.Window();
    window->show();
    QTabWidget* tabs = window->WorkArea();
    std::vector<std::string> opened;
    for (QAction* menu : window->menuBar()->actions()) {
        for (QAction* entry : menu->menu()->actions()) {
            const std::string caption = entry->text().toStdString();
            if (entry->isSeparator() || caption.rfind("退出", 0) == 0) continue;
            SCOPED_TRACE(caption);
            ASSERT_TRUE(entry->isEnabled());
            QTest::qWait(50);  // what the last entry left to do, done
            rec_->Clear();
            const int before = tabs->count();
            // A screen that asks first (the box office's performance search)
            // is answered by closing its dialog, as a user who changes their mind.
            std::string asked;
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    asked = modal->windowTitle().toStdString();
                    modal->reject();
                }
            });
            closer.start(50);
            entry->trigger();
            QCoreApplication::processEvents();
            closer.stop();
            // Only the box office asks first; without a performance it closes again.
            EXPECT_EQ(asked, caption == "售票" ? "演出售票 - 选择演出" : "");
            EXPECT_TRUE(rec_->RecordsOf(DialogKind::Error).empty()) << Texts();
            if (caption == "帮助主题") {
                ASSERT_FALSE(rec_->Empty());
                EXPECT_EQ(rec_->Last().kind, DialogKind::Help);
                EXPECT_EQ(rec_->Last().text, tabs->tabText(tabs->currentIndex()).toStdString()) << Texts();
            } else if (caption == "关于") {
                ASSERT_FALSE(rec_->Empty());
                EXPECT_NE(rec_->Last().text.find(platform::ClientVersion()), std::string::npos) << Texts();
            } else {
                ASSERT_EQ(tabs->count(), before + 1) << "a tab of its own";
                EXPECT_FALSE(tabs->tabText(tabs->currentIndex()).isEmpty());
                opened.push_back(caption);
            }
        }
    }
    std::vector<std::string> screens;
    for (const auto& e : platform::KernelScreens()) screens.push_back(e.caption);
    EXPECT_EQ(opened, screens);
    QTest::qWait(50);
    std::vector<std::string> open;
    for (int i = 0; i < tabs->count(); ++i) open.push_back(tabs->tabText(i).toStdString());
    EXPECT_EQ(open.size(), screens.size() - 1) << "every screen but the box office, closed without a performance";
    for (const std::string& title : open) EXPECT_EQ(title.find("演出售票"), std::string::npos) << title;

    QAction* quit = nullptr;
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text().startsWith(QStringLiteral("退出"))) quit = a;
    ASSERT_NE(quit, nullptr);
    // 退出 asks first: no keeps the window, yes closes it.
    rec_->Clear();
    quit->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Shown("确定要退出系统吗？")) << Texts();
    EXPECT_TRUE(window->isVisible());
    rec_->ScriptConfirm(platform::IDYES);
    quit->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible()) << Texts();
}

}  // namespace
}  // namespace qor
