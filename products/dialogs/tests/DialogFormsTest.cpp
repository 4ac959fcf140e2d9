// The copy, sponsor, export and subsidy forms through Qt, offscreen: keys
// typed and buttons clicked as the operator does. With QOR_SNAPSHOT_DIR set,
// each form is also saved there as a picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "Clock.h"
#include "DialogsQtSupport.h"
#include "DialogsTestSupport.h"
#include "FakePeer.h"
#include "FormatUtils.h"
#include "MemberPoint.h"
#include "ProgramDir.h"
#include "QtTestApp.h"
#include "UICopyProductShow.h"
#include "UIProductDesignatedSponsor.h"
#include "UISelectExportColumn.h"
#include "XlsxReadBack.h"
#include "frmSelectGovtSubsidy.h"

namespace qor {
namespace {

using qor::testing::Click;
using qor::testing::Snapshot;

using platform::DataPacket;
using platform::DialogKind;
using platform::FieldType;
using platform::TClientDataSet;
using platform::Variant;



// The owner the forms open over.
class FormsTest : public ::testing::Test {
protected:
    // EnsureApplication runs first because no widget can be built before the application object
    // exists. Each test then gets a fresh, visible 1000 x 700 owner for its forms to open over.
    void SetUp() override {
        platform::testing::EnsureApplication();
        owner_ = std::make_unique<QWidget>();
        owner_->setGeometry(0, 0, 1000, 700);
        owner_->show();
    }
    // processEvents lets the show, and any layout work it posts, run before the test reads the
    // widgets.
    void Show(QDialog& form) {
        form.show();
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> owner_;
    // Collects the message boxes the forms raise, which tests read back through service, and lets
    // a test script the answer to a confirm.
    qor::testing::RecordedDialogs dialogs_;
};

// --- 复制演出 ---

class CopyFormTest : public FormsTest {
protected:
    // One product with a name and performance time. SALEBEGINTIME is left unset, so the copy
    // form's sale start comes from elsewhere.
    CopyFormTest() {
        products_.AddField("PRODUCTCODE", FieldType::String, 8);
        products_.AddField("CNAME", FieldType::String, 128);
        products_.AddField("HAPPENTIME", FieldType::DateTime);
        products_.AddField("SALEBEGINTIME", FieldType::DateTime);
        products_.CreateDataSet();
        products_.Append();
        products_.FieldByName("PRODUCTCODE").SetValue("P0000001");
        products_.FieldByName("CNAME").SetValue("歌剧《茶花女》");
        products_.FieldByName("HAPPENTIME").SetValue(Variant(EncodeDateTime(2027, 5, 1, 19, 30)));
        products_.Post();
    }
    // Records each copy the form sends as one line: context, source product code, then the first
    // delta row's name, performance time and sale start, both times formatted to minutes. It
    // always reports success.
    TCopyProductCall Server() {
        return [this](const std::string& context, const std::string& code, const DataPacket& delta) {
            const auto& row = delta.rows.at(0).values;
            sent_.push_back(context + " " + code + " " + row.at(0).GetString() + " " +
                            FormatDateTime("yyyy-mm-dd hh:nn", row.at(1).GetDateTime()) + " " +
                            FormatDateTime("yyyy-mm-dd hh:nn", row.at(2).GetDateTime()));
            return true;
        };
    }

    // The clock is fixed at 2027-04-10 15:45:12. The copies' default sale start reads 2027-04-10
    // 00:00:00, which is this date at midnight.
    ScopedClock clock_{EncodeDateTime(2027, 4, 10, 15, 45, 12)};
    TClientDataSet products_;
    std::vector<std::string> sent_;
};

TEST_F(CopyFormTest, CountTypedCopiesListedEditedAndSent) {
    // The context lambda returns "CTX", which starts every line the server records.
    TUICopyProductShow form(products_, "P0000001", [] { return std::string("CTX"); }, Server(), owner_.get());
    Show(form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("复制演出"));
    EXPECT_EQ(form.edtName->text(), QStringLiteral("歌剧《茶花女》"));
    EXPECT_EQ(form.edtHappenTime->text(), "2027-05-01 19:30");
    EXPECT_TRUE(form.edtName->isReadOnly());
    // Copy and save stay disabled until a usable count is typed and copies are listed.
    EXPECT_FALSE(form.btnCopy->isEnabled());
    EXPECT_FALSE(form.btnSave->isEnabled());

    struct Keys {
        const char* typed;
        const char* shown;
        bool offered;
    };
    // Keys go through the count field's validation. "0" is shown but offers no copy, a letter and
    // a minus sign are refused, and "123" stops at "12". Any count from 1 upwards enables 复制.
    const Keys keys[] = {{"0", "0", false}, {"a-", "", false}, {"3", "3", true}, {"123", "12", true}};
    for (const Keys& k : keys) {
        form.edtCount->clear();
        QTest::keyClicks(form.edtCount, k.typed);
        EXPECT_EQ(form.edtCount->text().toStdString(), k.shown) << k.typed;
        EXPECT_EQ(form.btnCopy->isEnabled(), k.offered) << k.typed;
    }
    form.edtCount->clear();
    QTest::keyClicks(form.edtCount, "3");
    QTest::keyClick(form.edtCount, Qt::Key_Return);  // Enter runs 复制
    // Three copies are listed one day apart, starting the day after the 2027-05-01 performance
    // (05-02 first, 05-04 third), each keeping the 19:30 time.
    ASSERT_EQ(form.grdCopy->model()->rowCount(), 3);
    EXPECT_TRUE(form.btnSave->isEnabled());
    EXPECT_EQ(form.grdCopy->model()->index(0, 3).data().toString(), "2027-05-02");
    EXPECT_EQ(form.grdCopy->model()->index(2, 2).data().toString(), "19:30");
    EXPECT_EQ(form.grdCopy->model()->index(0, 4).data().toString(), "2027-04-10 00:00:00");
    // The row number is fixed; the date of the second copy is typed over.
    EXPECT_FALSE(form.grdCopy->model()->flags(form.grdCopy->model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(form.grdCopy->model()->setData(form.grdCopy->model()->index(1, 3), "2027-05-08"));
    // setData refuses a time that does not parse, so the second copy keeps 19:30, as the sent
    // lines confirm.
    EXPECT_FALSE(form.grdCopy->model()->setData(form.grdCopy->model()->index(1, 2), "late"));
    Snapshot(form, "product-copy");
    // Saving sends one call per listed copy, in grid order, then closes the form.
    Click(form.btnSave);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Copied());
    // The second line carries the edited 05-08, while the other copies keep their generated dates.
    EXPECT_EQ(sent_, (std::vector<std::string>{"CTX P0000001 歌剧《茶花女》 2027-05-02 19:30 2027-04-10 00:00",
                                               "CTX P0000001 歌剧《茶花女》 2027-05-08 19:30 2027-04-10 00:00",
                                               "CTX P0000001 歌剧《茶花女》 2027-05-04 19:30 2027-04-10 00:00"}));
}

TEST_F(CopyFormTest, ASaleStartAtThePerformanceIsRefusedAndTheFormStaysOpen) {
    TUICopyProductShow form(products_, "P0000001", [] { return std::string("CTX"); }, Server(), owner_.get());
    Show(form);
    // A sale start of 2027-05-02 19:30 equals the first copy's performance time, the day after
    // 2027-05-01, so the save must be refused.
    form.edtSaleBeginTime->setDateTime(QDateTime(QDate(2027, 5, 2), QTime(19, 30)));
    QTest::keyClicks(form.edtCount, "2");
    Click(form.btnCopy);
    // The refused save raises one error box, sends nothing and leaves the form open.
    Click(form.btnSave);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(dialogs_.service->Records(),
              (std::vector<platform::DialogRecord>{{DialogKind::Error, "售票开始时间不能超过演出时间！", "错误"}}));
    // Leaving through exit after a refused save reports that nothing was copied.
    Click(form.btnExit);
    EXPECT_FALSE(form.Copied());
}

// --- 指定主办方设置 ---

TEST_F(FormsTest, SponsorsMovedRightAndLeftThroughTheButtons) {
    // Same tables as the picker test, but with no stored sponsor, so every group starts on the
    // available side.
    TClientDataSet groups, sponsors;
    groups.AddField("GROUPCODE", FieldType::String, 5);
    groups.AddField("CNAME", FieldType::String, 64);
    groups.CreateDataSet();
    for (auto [code, name] : {std::pair{"BO001", "东方售票点一"}, {"BO002", "东方售票点二"}, {"TC001", "东方票务中心"}}) {
        groups.Append();
        groups.FieldByName("GROUPCODE").SetValue(code);
        groups.FieldByName("CNAME").SetValue(name);
        groups.Post();
    }
    sponsors.AddField("NODECODE", FieldType::String, 2);
    sponsors.AddField("PRODUCTCODE", FieldType::String, 8);
    sponsors.AddField("GROUPCODE", FieldType::String, 5);
    sponsors.AddLookupField("CNAME", FieldType::String, 64, groups, "GROUPCODE", "GROUPCODE", "CNAME");
    sponsors.CreateDataSet();

    TUIProductDesignatedSponsor form(sponsors, groups, [] { return std::string("01"); },
                                     [] { return std::string("P0000001"); }, owner_.get());
    Show(form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("指定主办方设置"));
    // The OK button is hidden, so the form is closed only through btnClose.
    EXPECT_FALSE(form.btnOK->isVisible());
    EXPECT_EQ(form.vtGroup->topLevelItemCount(), 3);
    form.edtFilter->setText(QStringLiteral("售票点"));
    // The filter is applied only when btnFilter is clicked, leaving the two 售票点 groups.
    Click(form.btnFilter);
    ASSERT_EQ(form.vtGroup->topLevelItemCount(), 2);
    // Item 1 of the filtered list is BO002 (东方售票点二).
    form.vtGroup->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // Adding writes the sponsor row at once, filled with the product code from the lambda, and
    // takes BO002 off the available side.
    Click(form.btnAdd);
    ASSERT_EQ(form.vtGroupSelected->topLevelItemCount(), 1);
    EXPECT_EQ(form.vtGroupSelected->topLevelItem(0)->text(1), QStringLiteral("东方售票点二"));
    EXPECT_EQ(form.vtGroup->topLevelItemCount(), 1);
    ASSERT_EQ(sponsors.RecordCount(), 1);
    // With one record, FieldByName reads that row.
    EXPECT_EQ(sponsors.FieldByName("GROUPCODE").AsString(), "BO002");
    EXPECT_EQ(sponsors.FieldByName("PRODUCTCODE").AsString(), "P0000001");
    Snapshot(form, "product-sponsors");

    form.vtGroupSelected->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // Removing the ticked group deletes its sponsor row, so the table is empty again.
    Click(form.btnRemove);
    EXPECT_EQ(form.vtGroupSelected->topLevelItemCount(), 0);
    EXPECT_TRUE(sponsors.IsEmpty());
    Click(form.btnClose);
    EXPECT_FALSE(form.isVisible());
}

// --- 导出数据字段选择 ---

TEST_F(FormsTest, ExportWritesTheCheckedColumnsCellByCell) {
    // Of these six columns, only CNAME, HAPPENTIME, ENAME and CalSaleClass are offered in the
    // list, under their own labels. PRODUCTCODE and CalHappenTime do not appear.
    TClientDataSet ds;
    ds.AddField("CNAME", FieldType::String, 128);
    ds.AddField("HAPPENTIME", FieldType::DateTime);
    ds.AddField("PRODUCTCODE", FieldType::String, 8);
    ds.AddField("CalHappenTime", FieldType::String, 20);
    ds.AddField("ENAME", FieldType::String, 128);
    ds.AddField("CalSaleClass", FieldType::String, 64);
    ds.CreateDataSet();
    struct Row {
        const char* name;
        DateTime happen;
        const char* saleClass;
    };
    // The second row has a time with seconds and an empty sale class, to show that the export
    // keeps seconds and writes empty text.
    const Row rows[] = {{"歌剧《茶花女》", EncodeDateTime(2027, 5, 1, 19, 30), "普通销售"},
                        {"芭蕾舞剧《天鹅湖》", EncodeDateTime(2027, 5, 4, 14, 0, 30), ""}};
    for (const Row& r : rows) {
        ds.Append();
        ds.FieldByName("CNAME").SetValue(r.name);
        ds.FieldByName("HAPPENTIME").SetValue(Variant(r.happen));
        ds.FieldByName("CalHappenTime").SetValue(FormatDateTime("yyyy-mm-dd hh:nn", r.happen));
        ds.FieldByName("ENAME").SetValue("x");
        ds.FieldByName("CalSaleClass").SetValue(r.saleClass);
        ds.Post();
    }
    platform::testing::TempDir dir;
    const QString path = QString::fromStdString(dir.File("products.xlsx"));
    // The path asker returns the temp file instead of asking the operator. It is reset after the
    // export so later tests do not inherit it.
    SetProductExportPathAsker([path](QWidget*) { return path; });

    TUISelectExportColumn form(ds, owner_.get());
    Show(form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("导出数据字段选择"));
    QStringList labels;
    for (int i = 0; i < form.lstFields->count(); ++i) labels << form.lstFields->item(i)->text();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("名称(中文)"), QStringLiteral("上演时间"),
                                   QStringLiteral("名称(英文)"), QStringLiteral("销售方式")}));
    // With every column unticked, export is disabled.
    for (int i = 0; i < form.lstFields->count(); ++i) form.lstFields->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(form.btnExport->isEnabled());
    // Checked in an order of their own: the sheet keeps the dataset's order.
    form.lstFields->item(3)->setCheckState(Qt::Checked);
    form.lstFields->item(0)->setCheckState(Qt::Checked);
    form.lstFields->item(1)->setCheckState(Qt::Checked);
    Snapshot(form, "product-export");
    // The form closes after writing, and no message box is raised.
    Click(form.btnExport);
    SetProductExportPathAsker({});
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(dialogs_.service->Empty());

    const platform::testing::TXlsxSheet sheet = platform::testing::ReadXlsx(path.toStdString());
    // One header row plus one row per dataset record.
    ASSERT_EQ(sheet.RowCount(), 3);
    const std::vector<std::vector<std::string>> expected{
        {"名称(中文)", "上演时间", "销售方式"},
        {"歌剧《茶花女》", "2027-05-01 19:30:00", "普通销售"},
        {"芭蕾舞剧《天鹅湖》", "2027-05-04 14:00:30", ""}};
    // The time column holds full seconds, taken from HAPPENTIME rather than the minutes-only
    // CalHappenTime.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(sheet.Text(r, c), expected[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
                << r << "," << c;
    // Headers are bold and data cells bordered. Column 3 is absent because only three columns were
    // ticked.
    EXPECT_TRUE(sheet.Cell(0, 0).bold);
    EXPECT_TRUE(sheet.Cell(1, 0).bordered);
    EXPECT_FALSE(sheet.Cell(1, 3).present);
}

// --- 政府补贴 ---

TEST_F(FormsTest, SubsidyLinkThroughTheForm) {
    // A private copy of the demo database is served for this test, and context is the login
    // context the form passes on.
    qor::testing::DialogsDemoServer server;
    const std::string context = server.ContextOf("wangjg");
    platform::testing::TempDir programDir;
    // The program directory points at a temp folder while the form runs and is cleared before the
    // database is checked.
    SetProgramDirForTesting(programDir.Path());
    platform::testing::FakePeer peer;
    // The peer answers every request with status 200 and one show, which has one price entry.
    peer.SetReply({200,
                   R"({"status":"1","data":[{"SHOW_ID":"S-9","SHOW_TIME":"2026-12-20 19:30:00","SHOW_NAME":"京剧惠民场",
                       "SHOW_PLACE":"东方京剧院","SHOW_PRICE_INFO":[{"SHOW_PRICE_ID":"Q1","ORIGINAL_PRICE":380,
                       "DISCOUNT_PRICE":100,"SALE_PRICE":280,"GET_SCORE":0,"SALE_DESC":"惠民票"}]}]})",
                   "application/json"});
    peer.Start();
    MemberPointSettings settings;
    // Requests go to the peer's address under the show path.
    settings.baseAddress = peer.BaseAddress() + "/dolvex/show/";
    settings.platformId = "ab0123456789abcdef0123456789abcdef";
    settings.signingKey = "cd00112233445566778899aabbccddeeff";

    // The form gets the login context and a member point built from these settings.
    TfrmSelectGovtSubsidy form([context] { return context; }, std::make_shared<TMemberPoint>(settings), owner_.get());
    form.SetProductCode("P0000007");
    form.SetProductName("京剧《霸王别姬》");
    Show(form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("政府补贴"));
    EXPECT_EQ(form.lblProductName->text(), QStringLiteral("京剧《霸王别姬》"));
    // "无" means no subsidy is linked yet. Select stays disabled until a search lists a show.
    EXPECT_EQ(form.lblSubsidyName->text(), QStringLiteral("无"));
    EXPECT_FALSE(form.btnSelect->isEnabled());
    form.edtSearch->setText(QStringLiteral("京剧"));
    Click(form.btnSearch);
    ASSERT_EQ(form.grdShow->model()->rowCount(), 1);
    // The show time from the reply is shown to the minute.
    EXPECT_EQ(form.grdShow->model()->index(0, 1).data().toString(), "2026-12-20 19:30");
    // The scripted yes answers the confirm that btnSelect raises.
    dialogs_.service->ScriptConfirm(platform::IDYES);
    Click(form.btnSelect);
    EXPECT_EQ(form.lblSubsidyName->text(), QStringLiteral("京剧惠民场"));
    Snapshot(form, "product-subsidy");
    Click(form.btnExit);
    EXPECT_FALSE(form.isVisible());
    SetProgramDirForTesting("");
    // The last message recorded is the save notice, with no caption.
    EXPECT_EQ(dialogs_.service->Last(), (platform::DialogRecord{DialogKind::Message, "数据保存成功！", ""}));
    // The link is stored with the show id and name, and the price row with its id and original
    // price. 380 reads back as "380.0", a real value.
    EXPECT_EQ(server.Direct("SELECT SHOWID || ':' || SHOWNAME FROM QOR_PRODUCT_XV WHERE PRODUCTCODE = 'P0000007'"),
              "S-9:京剧惠民场");
    EXPECT_EQ(server.Direct("SELECT SHOWPRICEID || ':' || ORIGINALPRICE FROM qor_xv_price WHERE PRODUCTCODE = 'P0000007'"),
              "Q1:380.0");
    // A second performance cannot take the same show.
    TfrmSelectGovtSubsidy other([context] { return context; }, std::make_shared<TMemberPoint>(settings), owner_.get());
    other.SetProductCode("P0000006");
    Show(other);
    Click(other.btnSearch);
    dialogs_.service->ScriptConfirm(platform::IDYES);
    Click(other.btnSelect);
    // The refusal names the product that already holds the show, and nothing is written for
    // P0000006.
    EXPECT_EQ(dialogs_.service->Last().text, "此补贴项目已被 \"京剧《霸王别姬》\" 所选择，请另先一个！");
    EXPECT_EQ(other.lblSubsidyName->text(), QStringLiteral("无"));
    EXPECT_EQ(server.Direct("SELECT count(*) FROM QOR_PRODUCT_XV WHERE PRODUCTCODE = 'P0000006'"), "0");
    Click(other.btnExit);
}

}  // namespace
}  // namespace qor
