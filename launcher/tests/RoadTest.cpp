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
#include <QTabWidget>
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
#include "FilePayProvider.h"
#include "KernelScreens.h"
#include "ProgramDir.h"
#include "QORClientKernel.h"
#include "QORDialog.h"
#include "QORVTGroup.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "ReportPreview.h"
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
#include "ValueConvert.h"
#include "XlsxReadBack.h"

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
    }
    ~ProgramFolder() { SetProgramDirForTesting(""); }
    std::string Path() const { return dir_.Path(); }
    std::string Database() const { return dir_.File("data/qor.db"); }

private:
    platform::testing::TempDir dir_;
};

// The kernel of one login, with the entries of its main window.
class Session {
public:
    Session(const ProgramFolder& folder, const char* user) {
        kernel_.SetProgramFolder(folder.Path());
        kernel_.SetDialogRunner(platform::testing::DemoLogin(user));
        started_ = kernel_.Initialize();
        if (started_) kernel_.MainWindow()->resize(1400, 900);
    }
    ~Session() {
        kernel_.Finalize();
        testing::EndOrderHandling();
    }
    bool Started() const { return started_; }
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

    platform::testing::TempDir spool_;
    ProgramFolder folder_;
    std::shared_ptr<platform::RecordingDialogService> rec_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped_{rec_};
};

// Picks the entry of a drop-down by its key, as a click on it does.
void Choose(QComboBox* box, const QString& key) {
    const int index = box->findData(key);
    ASSERT_GE(index, 0) << key.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void ChooseLast(QComboBox* box) { Choose(box, box->itemData(box->count() - 1).toString()); }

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
        bool filled = false;
        QTimer::singleShot(0, [&] {
            auto* f = qobject_cast<TUIProductPropShow*>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("新建演出计划"));
            f->edtCName->setText(name);
            emit f->edtCName->textEdited(name);
            f->edtEName->selectAll();
            QTest::keyClicks(f->edtEName, "Sunrise");
            ChooseLast(f->cbxProductClass);
            ChooseLast(f->cbxPlace);
            f->edtHappenTime->setDateTime(QDateTime(QDate::currentDate().addDays(30), QTime(19, 30)));
            f->edtSaleBeginTime->setDateTime(QDateTime(QDate::currentDate(), QTime(9, 0)));
            f->edtSaleEndTime->setDateTime(QDateTime(QDate::currentDate().addDays(30), QTime(19, 0)));
            ChooseLast(f->cbxProductProperty);
            ChooseLast(f->cbxEntrepreneurProperty);
            ChooseLast(f->cbxSaleClass);
            QTest::mouseClick(f->btnOK, Qt::LeftButton);
            filled = true;
            if (f->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open: " << Texts();
                f->reject();
            }
        });
        QToolButton* add = form->findChild<QToolButton*>("tbnAdd");
        ASSERT_NE(add, nullptr);
        add->click();
        ASSERT_TRUE(filled);
        ASSERT_TRUE(rec_->Empty()) << Texts();
        code = form->Module().GetProductCode();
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
// clicked on the map: the order's number and password as the booking dialog
// held them, and the seats.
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
        b.password = d.Module().cdsOrder().FieldByName("ORDERPASSWORD").AsString();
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
        for (const Booking* b : {&first, &second}) {
            ASSERT_FALSE(b->code.empty());
            ASSERT_FALSE(b->password.empty()) << "drawn at the booking";
            EXPECT_EQ(Value(context,
                            "SELECT ORDERSTATUS || '/' || ORDERPASSWORD FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?",
                            {b->code}),
                      "B/" + b->password);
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

}  // namespace
}  // namespace qor
