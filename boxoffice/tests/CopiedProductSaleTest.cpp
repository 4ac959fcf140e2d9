// A performance copied in product management, taken through its lifecycle
// to published, and sold at the box office like its model: the search lets
// the clerk choose it, the map offers its seats, the sale is accounted and
// its tickets print on the copy's own faces.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>

#include "BoxOfficeTestSupport.h"
#include "CACopyProduct.h"
#include "CADBPipe.h"
#include "CDTicketOfficeSearchShow.h"
#include "Clock.h"
#include "ClientDataSet.h"
#include "FormatUtils.h"
#include "MemberSysSettings.h"
#include "ProductServer.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "SaleFormSteps.h"
#include "ScriptedScreens.h"
#include "UITicketOfficeOrderShow.h"
#include "UITicketOfficeShow.h"
#include "ValueConvert.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using platform::FieldType;
using platform::Variant;

// The fixture copies a demo performance, moves it to published and sells it at the box office.
// Ticket faces go to a temporary spool directory, and dialogs go to a recording service. SetUp
// points QOR_SPOOL_DIR at that directory before each test, and TearDown removes the variable. The
// scoped service sends every dialog to dialogs_ while the test lives. CopyLaTraviata gives the
// copy service a one-row delta, and Value reads the first column of a query's first row as text.
class CopiedProductSaleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    // The final argument 1 overwrites any QOR_SPOOL_DIR already set, so faces always land in this
    // test's directory.
    void SetUp() override { ::setenv("QOR_SPOOL_DIR", spool_.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("QOR_SPOOL_DIR"); }

    // The copy form's one call: a copy of La Traviata a day after it.
    std::string CopyLaTraviata(const std::string& name) {
        platform::TClientDataSet delta;
        delta.AddField("NAME", FieldType::String, 255);
        delta.AddField("HAPPENTIME", FieldType::DateTime);
        delta.AddField("SALEBEGINTIME", FieldType::DateTime);
        delta.CreateDataSet();
        delta.Append();
        delta.FieldByName("NAME").SetValue(name);
        // When the model row is missing, Value returns an empty string, the parse yields nothing
        // and the expectation fails. The copy then falls back on the current time plus one day, so
        // it still runs.
        const auto model = TryStrToDateTime(Value("SELECT HAPPENTIME FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000001'"));
        EXPECT_TRUE(model.has_value());
        delta.FieldByName("HAPPENTIME").SetValue(Variant(IncDay(model.value_or(Now()), 1)));
        // DateOf drops the time, so the copy's sale begins at today's midnight and it is already
        // on sale.
        delta.FieldByName("SALEBEGINTIME").SetValue(Variant(DateOf(Now())));
        delta.Post();
        platform::TCACopyProduct copy;
        EXPECT_TRUE(copy.CopyProduct(demo_.ContextOf("wangjg"), "P0000001", delta.Data()));
        // The code is found by the copy's name; it comes back empty if the copy made no row, which
        // the size check in the test catches.
        return Value("SELECT PRODUCTCODE FROM QOR_PRODUCT WHERE CNAME = ?", {Variant(name)});
    }
    std::string Value(const std::string& sql, const std::vector<Variant>& params = {}) {
        platform::TCADBPipe pipe;
        const platform::DataPacket p = pipe.GetData(demo_.ContextOf("wangjg"), sql, params);
        // Every value comes back as text, so counts are compared as strings such as "2".
        return p.rows.empty() ? std::string() : platform::VariantToText(p.rows[0].values[0]);
    }

    testing::TempDir spool_;
    testing::DemoServer demo_;
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    // Declared after dialogs_, so the recorder exists before it is installed and is still alive
    // when the scope is undone.
    platform::ScopedDialogService scoped_{dialogs_};
};

TEST_F(CopiedProductSaleTest, ACopyPublishedIsSoldAndItsTicketsPrinted) {
    const std::string code = CopyLaTraviata("歌剧《茶花女》加演");
    ASSERT_EQ(code.size(), 8u);

    // 提交审核, 提交发布 and 发布演出, each by whom the demo names for it.
    const std::string manager = demo_.ContextOf("wangjg");
    // The steps must run in this order; the assert inside the loop stops at the first step that
    // does not report kStatusChanged.
    for (platform::TProductStatusStep step : {platform::TProductStatusStep::SubmitToAudit,
                                              platform::TProductStatusStep::Audit,
                                              platform::TProductStatusStep::Issue})
        ASSERT_EQ(platform::SharedProductServer()->ChangeProductStatus(manager, step, code), platform::kStatusChanged);

    // The clerk finds it in the performance search and may sell it.
    const std::string clerk = demo_.ContextOf("zhangw");
    SetMemberSysSettings(nullptr);
    TCDTicketOfficeSearchShow search;
    search.SetContext(clerk);
    search.SetActionName("售票和预定");
    search.FormShow();
    // Clearing the filter lets Locate reach the copy even if the shown rows are filtered.
    search.cdsProduct.SetFiltered(false);
    ASSERT_TRUE(search.cdsProduct.Locate("PRODUCTCODE", Variant(code)));
    // On failure, the last dialog's text explains why the choice was refused.
    ASSERT_TRUE(search.actOkExecute()) << (dialogs_->Empty() ? std::string() : dialogs_->Last().text);
    const TProductChoice choice = search.Choice();
    EXPECT_TRUE(choice.Rights.CanSale);
    EXPECT_EQ(choice.ProductName, "歌剧《茶花女》加演");

    // The sale on the main form: two seats of A in the stalls, cash.
    auto* form = new TUITicketOfficeShow;
    // The form survives being closed and is freed by the explicit delete once the sale ends.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->resize(1400, 900);
    testing::ScriptedScreens screens;
    screens.form = &form->Screens();
    screens.onOrderForm = [form](const TCDTicketOfficeShow& m) { form->Screens().ShowSaleOrderForm(m); };
    form->Module().SetScreens(&screens);
    form->SnapIn().SetContext(clerk);
    form->SalePrivileges().InitialGetPrivileges(clerk, "2");
    // The queued choice and hall section H1 are taken in turn when the select-product action runs.
    screens.choices.push_back(choice);
    screens.sections.push_back("H1");
    form->actSelectProduct()->trigger();
    ASSERT_TRUE(form->Module().SectionLoaded());
    const std::vector<std::int64_t> seats = testing::PickFreeSeats(*form, 2);
    ASSERT_EQ(seats.size(), 2u);
    std::string orderCode;
    testing::SellOnForm(*form, [&](TUITicketOfficeOrderShow& d) {
        orderCode = d.Module().OrderCode();
        d.btnConfirm->click();
        // A change of "0" shows that the cash tendered matched the amount due.
        EXPECT_EQ(d.lblChange->text(), "0");
        d.UpdateActions();
        ASSERT_TRUE(d.btnAccountPrint->isEnabled());
        d.btnAccountPrint->click();
    });
    delete form;
    ASSERT_FALSE(orderCode.empty());
    // The query joins product code and status, so a stored copy code with status O reads as code +
    // "O".
    EXPECT_EQ(Value("SELECT PRODUCTCODE || ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {Variant(orderCode)}),
              code + "O");
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_TICKET_SHOW WHERE ORDERCODE = ?", {Variant(orderCode)}), "2");
    int faces = 0;
    // Faces are counted in every subdirectory of the spool: one PNG for each of the two seats
    // sold.
    for (const auto& e : fs::recursive_directory_iterator(spool_.Path()))
        if (e.is_regular_file() && e.path().extension() == ".png") ++faces;
    EXPECT_EQ(faces, 2);
    bool printed = false;
    for (const auto& r : dialogs_->Records()) printed = printed || r.text == "出票完毕!";
    EXPECT_TRUE(printed);
}

}  // namespace
}  // namespace qor
