// The performance search, the customer edit, the delivery note and the Excel
// export offscreen on a fresh demo database, opened from the order-handling
// screen and pressed through Qt. Pictures of both dialogs and of a note go to
// the test's output folder (QOR_PICTURE_DIR when set).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "Clock.h"
#include "FormatUtils.h"
#include "GridToExcel.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerTestSupport.h"
#include "OrderShippingList.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "ShippingList.h"
#include "SpoolFolder.h"
#include "TestFiles.h"
#include "TextSizes.h"
#include "UIModifyCustomerInfo.h"
#include "UIOrderHandler.h"
#include "UIOrderHandlerSearchProduct.h"
#include "XlsxReadBack.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using platform::DialogKind;
using platform::RecordingDialogService;
using platform::ScopedDialogService;
using testing::ModalHand;
using testing::OrderHandlerDemo;

// Q and S convert between UTF-8 literals or std::string and QString, so the test texts can be
// written in Chinese.
QString Q(const char* s) { return QString::fromUtf8(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Uses QOR_PICTURE_DIR when it is set, otherwise qor_pictures in the system temp folder. The
// folder is created on each call; create_directories leaves an existing folder alone.
fs::path PictureDir() {
    const char* dir = std::getenv("QOR_PICTURE_DIR");
    fs::path p = dir ? fs::path(dir) : fs::temp_directory_path() / "qor_pictures";
    fs::create_directories(p);
    return p;
}

// The image includes a title bar drawn by WithTitleBar. Because this function returns void, a
// failed save ends only this helper and the calling test keeps going.
void SavePicture(QWidget& w, const char* name) {
    const QImage image = platform::testing::WithTitleBar(w);
    ASSERT_TRUE(image.save(QString::fromStdString((PictureDir() / name).string())));
}

// Returns a set, so the comparisons ignore the listed order and any duplicate codes.
std::set<std::string> ListedCodes(const TUIOrderHandlerSearchProduct& d) {
    std::set<std::string> codes;
    for (const TProductItem& i : d.Items()) codes.insert(i.ProductCode);
    return codes;
}

class UIOrderDialogsTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    // Clears any dialogs that an earlier test installed before the screen is opened.
    void SetUp() override { SetOrderHandlerDialogs(nullptr); }  // the package's own dialogs
    // The screen is destroyed before FinalizeOrderHandler runs. The save-path asker is reset so no
    // later test writes to this test's path.
    void TearDown() override {
        form_.reset();
        platform::SetSavePathAsker({});
        FinalizeOrderHandler();
    }

    // Replacing form_ destroys any screen opened earlier. processEvents lets the shown screen lay
    // itself out, and UpdateActions then enables the actions for the chosen user.
    TUIOrderHandler& Open(const std::string& user) {
        form_ = std::make_unique<TUIOrderHandler>();
        form_->SnapIn().SetContext(demo_.ContextOf(user));
        form_->resize(1366, 720);
        form_->show();
        QApplication::processEvents();
        form_->UpdateActions();
        return *form_;
    }
    // The tests' orders listed by a detailed search over their performance.
    TUIOrderHandler& ListTestOrders(const std::string& user) {
        // The fixture is created anew for each test, so this flag adds the demo orders once per
        // test even when several helpers run.
        if (!ordersAdded_) demo_.AddTestOrders();
        ordersAdded_ = true;
        TUIOrderHandler& form = Open(user);
        {
            // Answers the modal that the search button opens. Only rows whose Items() entry is the
            // test product get checked, which requires Items() to follow the tree's row order. The
            // ASSERT leaves only this lambda.
            ModalHand hand([](QWidget& modal) {
                auto* d = qobject_cast<TUIOrderHandlerSearchProduct*>(&modal);
                ASSERT_NE(d, nullptr);
                for (int i = 0; i < d->lvProducts->topLevelItemCount(); ++i) {
                    QTreeWidgetItem* row = d->lvProducts->topLevelItem(i);
                    if (d->Items()[std::size_t(i)].ProductCode == testing::kTestProduct)
                        row->setCheckState(0, Qt::Checked);
                }
                d->btnOK->click();
            });
            form.btnSearchProduct->click();
            // Exactly one modal must have been shown and answered by the hand.
            EXPECT_EQ(hand.Handled(), 1);
        }
        form.rgCreateTime.kind->setCurrentIndex(1);  // no limit
        form.actSearchOrder->trigger();
        QApplication::processEvents();
        form.UpdateActions();
        return form;
    }

    // The precise search for one order code.
    TUIOrderHandler& SearchCode(const std::string& user, const char* code) {
        if (!ordersAdded_) demo_.AddTestOrders();
        ordersAdded_ = true;
        TUIOrderHandler& form = Open(user);
        // Page 1 of pcSearch is the precise search. UpdateActions runs after the code is typed so
        // the search action reflects the new text before it is triggered.
        form.pcSearch->setCurrentIndex(1);
        form.edOrderCode->setText(Q(code));
        form.UpdateActions();
        form.actSearchOrder->trigger();
        QApplication::processEvents();
        form.UpdateActions();
        return form;
    }

    OrderHandlerDemo demo_;
    std::shared_ptr<RecordingDialogService> rec_ = std::make_shared<RecordingDialogService>();
    ScopedDialogService scoped_{rec_};
    std::unique_ptr<TUIOrderHandler> form_;
    // Set by ListTestOrders, SearchCode and the tests that add the orders themselves.
    bool ordersAdded_ = false;
};

TEST_F(UIOrderDialogsTest, ProductSearchListsTheWindowAtOnceAndAnswersTheCheckedRows) {
    TUIOrderHandler& form = Open("wangjg");
    TUIOrderHandlerSearchProduct d(&form);
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.windowTitle(), Q("订单处理-演出查询"));
    // The default window runs from 15 days before today to 60 days after it. The expected dates
    // are computed at run time, so the test does not depend on the calendar.
    EXPECT_EQ(d.dtFrom->date(), QDate::currentDate().addDays(-15));
    EXPECT_EQ(d.dtTo->date(), QDate::currentDate().addDays(60));
    EXPECT_EQ(d.cbClass->currentIndex(), 0);
    // The selected first class entry is empty.
    EXPECT_EQ(d.cbClass->itemText(0), QString());
    // On sale ("5", "6") in the window, without pressing 查询: not the suspended
    // P0000007 nor the past, closed P0000010.
    EXPECT_EQ(ListedCodes(d), (std::set<std::string>{"P0000001", "P0000002", "P0000003", "P0000004", "P0000005",
                                                      "P0000006", "P0000008", "P0000009"}));
    // OK stays disabled until at least one row is checked.
    EXPECT_FALSE(d.btnOK->isEnabled());
    SavePicture(d, "order_product_search.png");

    // 全选 checks every item and enables OK. 全不选 unchecks them all and disables OK again.
    d.btnAll->click();
    EXPECT_TRUE(d.btnOK->isEnabled());
    for (const TProductItem& i : d.Items()) EXPECT_TRUE(i.Checked) << i.ProductCode;
    d.btnNone->click();
    EXPECT_FALSE(d.btnOK->isEnabled());

    // The name part narrows the search; the header sorts by name.
    d.edName->setText(Q(" 雷雨 "));
    d.btnSearch->click();
    ASSERT_EQ(ListedCodes(d), (std::set<std::string>{"P0000004", "P0000005"}));
    QHeaderView* header = d.lvProducts->header();
    // Clicks 5 px inside the header section of column 1. Items() follows the displayed order, so
    // each click changes which name comes first: the second click reverses the first.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(d.Items()[0].ProductName, "话剧《雷雨》");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(d.Items()[0].ProductName, "话剧《雷雨》（日场）");
    // Checks the rows through the tree rather than with 全选, so OK must also follow check-state
    // changes made directly on the items.
    for (int i = 0; i < d.lvProducts->topLevelItemCount(); ++i)
        d.lvProducts->topLevelItem(i)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(d.btnOK->isEnabled());
    // Names follow the list as currently sorted, with each name ending in ';', the last one
    // included.
    const TSelectedProducts chosen = d.GetSelectedProducts();
    EXPECT_EQ(chosen.Codes, (std::vector<std::string>{"P0000004", "P0000005"}));
    EXPECT_EQ(chosen.Names, "话剧《雷雨》（日场）;话剧《雷雨》;");

    // 重置 puts the conditions back; the list stays until the next 查询.
    d.dtFrom->setDate(QDate(2020, 1, 1));
    d.cbClass->setCurrentIndex(d.cbClass->count() - 1);
    d.cbPlace->setCurrentIndex(d.cbPlace->count() - 1);
    d.btnReset->click();
    EXPECT_EQ(d.dtFrom->date(), QDate::currentDate().addDays(-15));
    EXPECT_EQ(d.cbClass->currentIndex(), 0);
    EXPECT_EQ(d.cbPlace->currentText(), QString());
    EXPECT_EQ(d.edName->text(), QString());
    // The two rows from the last 查询 are still listed after 重置.
    EXPECT_EQ(d.lvProducts->topLevelItemCount(), 2);
    d.btnCancel->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

// ListTestOrders checks only the test product. The read-only field shows its name followed by ';',
// and every order found belongs to that performance.
TEST_F(UIOrderDialogsTest, ChosenPerformancesLimitTheDetailedSearch) {
    TUIOrderHandler& form = ListTestOrders("wangjg");
    EXPECT_EQ(form.edProductNames->text(), Q("话剧《雷雨》（日场）;"));
    EXPECT_EQ(form.ChosenProducts(), (std::vector<std::string>{testing::kTestProduct}));
    ASSERT_GT(form.Results().Count(), 0);
    for (int i = 0; i < form.Results().Count(); ++i)
        EXPECT_EQ(form.Results()[i].ProductCode, testing::kTestProduct) << form.Results()[i].OrderCode;
}

TEST_F(UIOrderDialogsTest, CustomerEditSavesOnlyAChangeAndTheServerKeepsIt) {
    demo_.AddTestOrders();
    Open("zhangw");  // the order's creator edits its customer
    auto orders = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("09000002");
    ASSERT_EQ(orders->Count(), 1);
    // A reference into the search result: the dialog writes the saved values into this record,
    // which is checked below.
    TodrHOrderInfoRecord& order = (*orders)[0];

    TUIModifyCustomerInfo d(order, form_.get());
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.windowTitle(), Q("修改顾客信息"));
    EXPECT_EQ(d.edName->text(), Q("测试乙"));
    EXPECT_EQ(d.cbCertificateType->itemText(0), QString());
    // The combo offers three shipping ways.
    EXPECT_EQ(d.cbShippingWay->count(), 3);
    SavePicture(d, "modify_customer_info.png");
    EXPECT_FALSE(d.btnSave->isEnabled()) << "an unchanged form cannot save";
    const QString tel = d.edTelephone->text();
    // keyClicks appends "9", which enables Save. Putting the old text back disables it again, so
    // Save depends on the fields differing from the order's values, not on whether anything was
    // typed.
    QTest::keyClicks(d.edTelephone, "9");
    EXPECT_TRUE(d.btnSave->isEnabled());
    d.edTelephone->setText(tel);
    EXPECT_FALSE(d.btnSave->isEnabled());

    // The empty certificate type clears the number.
    d.edCertificateNo->setText(Q("310101199001011234"));
    // The number is filled first so that choosing the empty type visibly clears it.
    d.cbCertificateType->setCurrentIndex(0);
    EXPECT_EQ(d.edCertificateNo->text(), QString());

    d.edName->setText(Q("测试乙改"));
    d.cbShippingWay->setCurrentIndex(1);
    d.edAddress->setText(Q("南京西路100号"));
    d.edComment->setText(Q("周末送"));
    ASSERT_TRUE(d.btnSave->isEnabled());
    // Pressed with a real mouse event rather than click(), so the button is also reached through
    // Qt's event handling.
    QTest::mouseClick(d.btnSave, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // A successful save shows no message at all.
    EXPECT_TRUE(rec_->Records().empty());
    EXPECT_EQ(order.CustomerName, "测试乙改");
    // Index 1 of the combo stands for code "2", named 送票上门.
    EXPECT_EQ(order.ShippingWay.Code, "2");
    EXPECT_EQ(order.ShippingWay.Name, "送票上门");

    // A fresh search reads the order back from the database, which shows that the server stored
    // the change and not just the local record.
    auto again = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("09000002");
    ASSERT_EQ(again->Count(), 1);
    EXPECT_EQ((*again)[0].CustomerName, "测试乙改");
    EXPECT_EQ((*again)[0].ShippingAddress, "南京西路100号");
    EXPECT_EQ((*again)[0].ShippingComment, "周末送");
    EXPECT_EQ((*again)[0].ShippingWay.Code, "2");
}

// Every way an order can be delivered is offered, and the order's own is shown:
// the demo's call-centre orders fetched at the box office, brought home and
// sent to a delivery point.
TEST_F(UIOrderDialogsTest, CustomerEditOffersEveryFetchWayAndShowsTheOrdersOwn) {
    Open("lina");  // the creator of the booking saved below
    const struct {
        const char* order;
        const char* way;
    } cases[] = {{"01000007", "现场取票"}, {"01000006", "送票上门"}, {"01000008", "配送至网点"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        auto orders = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx(c.order);
        ASSERT_EQ(orders->Count(), 1);
        TUIModifyCustomerInfo d((*orders)[0], form_.get());
        d.show();
        QApplication::processEvents();
        QStringList ways;
        for (int i = 0; i < d.cbShippingWay->count(); ++i) ways << d.cbShippingWay->itemText(i);
        // The offered ways are the same three, in the same order, whatever the order's own way is.
        EXPECT_EQ(ways, (QStringList{Q("现场取票"), Q("送票上门"), Q("配送至网点")}));
        EXPECT_EQ(d.cbShippingWay->currentText(), Q(c.way));
        EXPECT_FALSE(d.btnSave->isEnabled()) << "the order's own way is no change";
    }

    // A booking brought home goes to a delivery point instead: the server keeps it.
    auto orders = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("01000006");
    ASSERT_EQ(orders->Count(), 1);
    TodrHOrderInfoRecord& order = (*orders)[0];
    TUIModifyCustomerInfo d(order, form_.get());
    d.show();
    // Chooses the way by its name, so the test does not depend on the combo's index.
    d.cbShippingWay->setCurrentIndex(d.cbShippingWay->findText(Q("配送至网点")));
    SavePicture(d, "modify_customer_info_delivery_point.png");
    ASSERT_TRUE(d.btnSave->isEnabled());
    QTest::mouseClick(d.btnSave, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(rec_->Records().empty());
    // 配送至网点 is saved with code "3".
    EXPECT_EQ(order.ShippingWay.Code, "3");
    EXPECT_EQ(order.ShippingWay.Name, "配送至网点");
    auto again = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("01000006");
    ASSERT_EQ(again->Count(), 1);
    EXPECT_EQ((*again)[0].ShippingWay.Code, "3");
}

TEST_F(UIOrderDialogsTest, FailedCustomerSaveShowsTheErrorAndStaysOpen) {
    demo_.AddTestOrders();
    Open("zhangw");  // the order's creator edits its customer
    auto orders = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("09000002");
    ASSERT_EQ(orders->Count(), 1);
    // A copy of the record, so the check below sees only what the dialog itself wrote into it.
    TodrHOrderInfoRecord order = (*orders)[0];
    // The order head refuses the second write.
    demo_.Exec("CREATE TRIGGER refuse_head BEFORE UPDATE ON QOR_ORDER_SHOW BEGIN SELECT RAISE(ABORT, 'refused'); END");
    TUIModifyCustomerInfo d(order, form_.get());
    d.show();
    d.edName->setText(Q("无此人"));
    d.btnSave->click();
    // A failed save produces exactly one error message, with this text and caption.
    ASSERT_EQ(rec_->Records().size(), 1u);
    EXPECT_EQ(rec_->Records()[0].kind, DialogKind::Error);
    EXPECT_EQ(rec_->Records()[0].text, "保存失败，请联系管理员！");
    EXPECT_EQ(rec_->Records()[0].caption, "错误");
    // The dialog stays open and the record keeps its old name, so the user can retry.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(order.CustomerName, "测试乙");
}

// Texts longer than their columns are named at once and nothing is written.
TEST_F(UIOrderDialogsTest, CustomerEditRefusesTextsLongerThanTheirColumns) {
    demo_.AddTestOrders();
    Open("zhangw");  // the order's creator edits its customer
    auto orders = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("09000002");
    ASSERT_EQ(orders->Count(), 1);
    TodrHOrderInfoRecord order = (*orders)[0];
    // The sizes are the schema's.
    EXPECT_EQ(platform::ColumnSizes(_odrHContext().AsString(), "QOR_ORDER_CLIENT_SHOW", {"CNAME", "CADDRESS", "IDENTTYPEID"}),
              (std::vector<int>{64, 128, 0}));
    TUIModifyCustomerInfo d(order, form_.get());
    d.show();
    QApplication::processEvents();
    // The name has 10000 characters and the invoice head 65, while the limit is 64. The address is
    // exactly 128 characters, which its column takes even though each 路 is three bytes in UTF-8,
    // so the check counts characters.
    d.edName->setText(QString(10000, QChar(0x738B)));  // 王
    d.edInvoiceHead->setText(QString(65, QChar('x')));
    d.edAddress->setText(QString(128, QChar(0x8DEF)));  // as long as its column: fits
    QTest::mouseClick(d.btnSave, Qt::LeftButton);
    // One warning lists every text that is too long, one per line, each with its limit and its
    // actual count, and ends with a request to shorten them. The address that fits is not listed.
    EXPECT_EQ(rec_->Records(), (std::vector<platform::DialogRecord>{
                                   {DialogKind::Warning,
                                    "姓名最多64个字，现有10000个字\n订单发票抬头最多64个字，现有65个字\n请改短后再保存！",
                                    "警告"}}));
    EXPECT_TRUE(d.isVisible());
    // Neither the local record nor the database has changed.
    EXPECT_EQ(order.CustomerName, "测试乙");
    auto again = odrHOrderInfoDataProvider().SearchOrderHandlerInfoEx("09000002");
    ASSERT_EQ(again->Count(), 1);
    EXPECT_EQ((*again)[0].CustomerName, "测试乙");

    // Cut to size, it saves.
    rec_->Clear();
    // Exactly at the limit of 64, both texts are accepted.
    d.edName->setText(QString(64, QChar(0x738B)));
    d.edInvoiceHead->setText(QString(64, QChar('x')));
    QTest::mouseClick(d.btnSave, Qt::LeftButton);
    EXPECT_TRUE(rec_->Records().empty()) << rec_->Last().text;
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(UIOrderDialogsTest, ExportWritesTheLastSearchWithTheOperatorsCustomerColumns) {
    const fs::path dir = PictureDir();  // the workbooks stay beside the pictures, to be looked at
    // customerColumns holds the customer captions expected for that operator. The other captions
    // among the four must be absent from the sheet.
    struct Case {
        const char* user;
        bool detailed;  // else the precise search of one order
        std::vector<std::string> customerColumns;
    } cases[] = {
        {"wangjg", true, {"顾客姓名", "顾客手机", "顾客电话", "证件号码"}},
        {"lina", false, {"顾客姓名", "顾客手机"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // wangjg lists through the detailed search and lina through the precise search for one
        // code.
        TUIOrderHandler& form = c.detailed ? ListTestOrders(c.user) : SearchCode(c.user, "09000001");
        ASSERT_GT(form.Results().Count(), 0);
        ASSERT_TRUE(form.actExportExcel->isEnabled());
        const std::string path = (dir / ("order_export_" + std::string(c.user) + ".xlsx")).string();
        // Removes any workbook left by an earlier run, so ReadXlsx reads this export.
        fs::remove(path);
        // Answers the save dialog with the fixed path instead of asking. The lambda captures path
        // by reference, which is still valid while the export runs inside this iteration.
        platform::SetSavePathAsker([&](QWidget*, const QString&) { return QString::fromStdString(path); });
        form.actExportExcel->trigger();
        EXPECT_TRUE(rec_->Records().empty());
        const auto sheet = platform::testing::ReadXlsx(path);
        const std::vector<std::string> captions = sheet.RowTexts(0);
        // Each customer caption must appear once when it is wanted for this operator, and not at
        // all otherwise.
        for (const char* customer : {"顾客姓名", "顾客手机", "顾客电话", "证件号码"}) {
            const bool wanted = std::count(c.customerColumns.begin(), c.customerColumns.end(), customer) > 0;
            EXPECT_EQ(std::count(captions.begin(), captions.end(), customer), wanted ? 1 : 0) << customer;
        }
        // Every row of the last search, cell by cell against the listed orders.
        const auto col = [&](const char* caption) {
            return int(std::find(captions.begin(), captions.end(), caption) - captions.begin());
        };
        // The listed orders, in the list's order.
        ASSERT_EQ(sheet.RowCount() - 1, form.lvOrderList->topLevelItemCount());
        std::map<std::string, int> rowOf;
        // Maps each order code to its sheet row, so these cell checks do not depend on row order.
        for (int r = 1; r < sheet.RowCount(); ++r) rowOf[sheet.Text(r, col("订单编号"))] = r;
        for (int i = 0; i < form.Results().Count(); ++i) {
            const TodrHOrderInfoRecord& o = form.Results()[i];
            SCOPED_TRACE(o.OrderCode);
            ASSERT_TRUE(rowOf.count(o.OrderCode));
            const int r = rowOf[o.OrderCode];
            EXPECT_EQ(sheet.Text(r, col("演出名称")), o.ProductName);
            EXPECT_EQ(sheet.Text(r, col("销售政策")), o.SaleClassName);
            EXPECT_EQ(sheet.Text(r, col("座位数量")), std::to_string(o.SeatCount));
            // Receivables are compared as text formatted with the "0.##" pattern.
            EXPECT_EQ(sheet.Text(r, col("应收金额")), FormatFloat("0.##", o.Receivables));
            EXPECT_EQ(sheet.Text(r, col("顾客姓名")), o.CustomerName);
            EXPECT_EQ(sheet.Text(r, col("顾客手机")), o.CustomerCellPhone);
            EXPECT_EQ(sheet.Text(r, col("配送方式")), o.ShippingWay.Name);
            EXPECT_EQ(sheet.Text(r, col("订单来源")), o.OrderFrom.Name);
        }
        // Closes the screen and finalizes between operators so the second case starts from a new
        // screen. TearDown does the same after the last case.
        form_.reset();
        FinalizeOrderHandler();
    }
}

// The sheet is the list as the operator sees it: sorted by a header click,
// the handler column as the list shows it (nothing for an order nobody
// handled), and the name of every pay mode, those no module offers too.
TEST_F(UIOrderDialogsTest, ExportFollowsTheSortedListAndNamesEveryPayMode) {
    demo_.AddTestOrders();
    ordersAdded_ = true;
    // Writes five pay mode codes straight into the order head. Each UPDATE must change exactly one
    // row.
    const std::map<std::string, std::string> payModes = {
        {"09000001", "Z"}, {"09000002", "Q"}, {"09000003", "F"}, {"09000004", "8"}, {"09000005", "W"}};
    for (const auto& [code, mode] : payModes)
        ASSERT_EQ(demo_.Exec("UPDATE QOR_ORDER_SHOW SET PAYMODECODE = ? WHERE ORDERCODE = ?", {mode, code}), 1);
    TUIOrderHandler& form = ListTestOrders("wangjg");
    ASSERT_GE(form.lvOrderList->topLevelItemCount(), 2);
    // Finds a list column by its header caption, or returns -1 when no column has it.
    const auto column = [&](const char* caption) {
        for (int c = 0; c < form.lvOrderList->columnCount(); ++c)
            if (form.lvOrderList->headerItem()->text(c) == Q(caption)) return c;
        return -1;
    };
    // Receivables, ascending: a click on the header (the search found them the other way round).
    QHeaderView* header = form.lvOrderList->header();
    // The list's handler column is captioned 订单处理员, while the sheet column it is compared with is
    // 订单处理人.
    const int money = column("应收金额"), handler = column("订单处理员");
    ASSERT_GE(money, 0);
    ASSERT_GE(handler, 0);
    // Clicks the middle of the 应收金额 header section once, which reverses the order in which the
    // search listed the orders.
    const QPoint at(header->sectionViewportPosition(money) + header->sectionSize(money) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    const std::string path = (PictureDir() / "order_export_sorted.xlsx").string();
    fs::remove(path);
    platform::SetSavePathAsker([&](QWidget*, const QString&) { return QString::fromStdString(path); });
    form.actExportExcel->trigger();
    const auto sheet = platform::testing::ReadXlsx(path);
    const std::vector<std::string> captions = sheet.RowTexts(0);
    const auto col = [&](const char* caption) {
        return int(std::find(captions.begin(), captions.end(), caption) - captions.begin());
    };
    ASSERT_EQ(sheet.RowCount() - 1, form.lvOrderList->topLevelItemCount());
    const std::map<std::string, std::string> names = {
        {"Z", "支付宝"}, {"Q", "网上银行"}, {"F", "第三方平台"}, {"8", "政府补贴"}, {"W", "微信支付"}};
    bool unhandledSeen = false;
    // Sheet row r is compared with list row r - 1, so the sheet has to follow the sorted list row
    // by row.
    for (int r = 1; r < sheet.RowCount(); ++r) {
        const QTreeWidgetItem* item = form.lvOrderList->topLevelItem(r - 1);
        const std::string code = sheet.Text(r, col("订单编号"));
        SCOPED_TRACE(code);
        EXPECT_EQ(code, S(item->text(column("订单编号"))));
        EXPECT_EQ(sheet.Text(r, col("订单处理人")), S(item->text(handler)));
        if (item->text(handler).isEmpty()) unhandledSeen = true;
        // A handler cell that is filled contains '|', and an empty one stands for an order nobody
        // handled.
        EXPECT_EQ(item->text(handler).contains('|'), !item->text(handler).isEmpty());
        // Only the five orders changed above are checked for their pay mode names.
        if (payModes.count(code)) {
            EXPECT_EQ(sheet.Text(r, col("支付方式")), names.at(payModes.at(code)));
        }
        // Receivables must rise strictly from row to row, which also requires the listed amounts
        // to be distinct.
        if (r > 1) {
            EXPECT_LT(std::stod(sheet.Text(r - 1, col("应收金额"))), std::stod(sheet.Text(r, col("应收金额"))));
        }
    }
    EXPECT_TRUE(unhandledSeen);
}

TEST_F(UIOrderDialogsTest, ExportNeedsRowsAndTheExportRight) {
    demo_.AddTestOrders();
    ordersAdded_ = true;
    TUIOrderHandler& form = Open("wangjg");
    EXPECT_FALSE(form.actExportExcel->isEnabled()) << "no rows yet";
    // Closes wangjg's screen before liuy's opens, because SearchCode replaces form_.
    form_.reset();
    FinalizeOrderHandler();
    // liuy's group may export, his own "N" withholds it.
    TUIOrderHandler& liuy = SearchCode("liuy", "09000005");
    ASSERT_GT(liuy.Results().Count(), 0);
    EXPECT_FALSE(liuy.actExportExcel->isEnabled());
}

TEST_F(UIOrderDialogsTest, ShippingListPromptsWithoutAPrinterAndSpoolsTheNote) {
    const platform::testing::TempDir spool;
    ::setenv(platform::kSpoolDirVariable, spool.Path().c_str(), 1);
    TUIOrderHandler& form = ListTestOrders("wangjg");
    ASSERT_GT(form.lvOrderList->topLevelItemCount(), 0);
    form.lvOrderList->setCurrentItem(form.lvOrderList->topLevelItem(0));
    form.UpdateActions();
    ASSERT_TRUE(form.actPrintShippingList->isEnabled());
    // With no printer name configured, printing shows this prompt.
    form.actPrintShippingList->trigger();
    ASSERT_EQ(rec_->Records().size(), 1u);
    EXPECT_EQ(rec_->Records()[0].text, "请先设置配送单打印机名称！");
    EXPECT_EQ(rec_->Records()[0].caption, "操作提示");

    // Writes the printer name into the program's CONFIGURE.CONF with CRLF line endings, then
    // prints again.
    platform::testing::WriteBytes(demo_.ProgramFile("CONFIGURE.CONF"), "[OrderShippingList]\r\nPrinterName=DeliveryDesk\r\n");
    form.actPrintShippingList->trigger();
    EXPECT_EQ(rec_->Records().size(), 1u) << "no message the second time";
    std::vector<fs::path> pdfs;
    // Finds the note anywhere under the spool folder, accepting either case of the extension.
    for (const auto& e : fs::recursive_directory_iterator(spool.Path()))
        if (e.path().extension() == ".pdf" || e.path().extension() == ".PDF") pdfs.push_back(e.path());
    ::unsetenv(platform::kSpoolDirVariable);
    EXPECT_EQ(pdfs.size(), 1u);
    EXPECT_NE(pdfs.empty() ? std::string() : pdfs[0].parent_path().filename().string(), "");
}

TEST_F(UIOrderDialogsTest, ScreenActionsOpenTheRealDialogs) {
    TUIOrderHandler& form = SearchCode("wangjg", "09000005");
    ASSERT_GT(form.lvOrderList->topLevelItemCount(), 0);
    form.lvOrderList->setCurrentItem(form.lvOrderList->topLevelItem(0));
    form.UpdateActions();
    std::vector<std::string> opened;
    // Records the title of each modal that opens. For the customer edit it changes the name and
    // then cancels.
    ModalHand hand([&](QWidget& modal) {
        opened.push_back(modal.windowTitle().toStdString());
        if (auto* edit = qobject_cast<TUIModifyCustomerInfo*>(&modal)) {
            edit->edName->setText(Q("不存"));
            edit->btnCancel->click();  // closes without saving
        }
    });
    ASSERT_TRUE(form.actEditCustomer->isEnabled());
    form.actEditCustomer->trigger();
    form.actShippingListSet->trigger();
    EXPECT_EQ(hand.Handled(), 2);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "修改顾客信息");
    // After the cancel, the listed record still has its original customer name.
    EXPECT_EQ(form.Results()[0].CustomerName, "测试戊") << "cancelled: the record is unchanged";
    // The second modal, opened by 配送单设置, must at least have a title.
    EXPECT_NE(opened[1], "");
}

TEST_F(UIOrderDialogsTest, NoteOfAFiveLevelOrderRendered) {
    TodrHOrderInfoRecord order;
    order.OrderCode = "09000001";
    order.OrderTime = EncodeDateTime(2026, 3, 1, 10, 5);
    order.CustomerName = "测试甲";
    order.CustomerCellPhone = "13900990001";
    order.OrderFrom = {"2", "呼叫中心订单"};
    order.ShippingAddress = "南京西路100号";
    order.ProductName = "话剧《雷雨》";
    order.ProductHappenTime = EncodeDateTime(2026, 3, 7, 19, 30);
    order.PlaceName = "东方大剧院";
    auto seats = std::make_unique<TodrHSeatInfoList>();
    // Price levels are numbered 1 to 5 in this order. A level with amount n adds n seat records,
    // each with SeatAmount n and TotalPrice price × n; for example, 180 with amount 3 adds three
    // records of 540 each.
    const std::pair<double, int> levels[] = {{680, 1}, {480, 2}, {280, 1}, {180, 3}, {80, 1}};
    int level = 0;
    for (const auto& [price, amount] : levels) {
        ++level;
        for (int i = 0; i < amount; ++i) {
            auto s = std::make_unique<TodrHSeatInfoRecord>();
            s->PriceLevel = std::to_string(level);
            s->Price = price;
            s->SeatAmount = amount;
            s->TotalPrice = price * amount;
            seats->Add(std::move(s));
        }
    }
    // The third argument is the print time and the fourth the operator's name.
    const platform::DataPacket packet = ShippingListPacket(order, *seats, EncodeDateTime(2026, 3, 2, 9, 0), "王经理");
    const auto lines = platform::ShippingListLines(packet);
    std::string items;
    for (const auto& l : lines)
        if (l.value.find("×") != std::string::npos) items = l.value;
    // Each price level appears once as price×amount, even when it has several seat records. Two
    // levels share a line, each followed by a space.
    EXPECT_EQ(items, "03月07日《话剧《雷雨》》\r\n680×1 480×2 \r\n280×1 180×3 \r\n80×1 ");
    // 794 x 1123 pixels is an A4 page at 96 DPI.
    QImage image(794, 1123, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    platform::PaintShippingList(p, QRectF(0, 0, 794, 1123), lines);
    p.end();
    EXPECT_TRUE(image.save(QString::fromStdString((PictureDir() / "order_shipping_list.png").string())));
}

}  // namespace
}  // namespace qor
