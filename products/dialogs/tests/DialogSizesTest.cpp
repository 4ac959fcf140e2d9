// The dialogs on a 1366 x 768 till (a screen of that size of its own): the
// whole window on the screen, centred on its owner, every button inside it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "DialogsTestSupport.h"
#include "FormFit.h"
#include "QtTestApp.h"
#include "UICopyProductShow.h"
#include "UIProductDesignatedSponsor.h"
#include "UIProductPropShow.h"
#include "UISelectExportColumn.h"
#include "frmSelectGovtSubsidy.h"

namespace qor {
namespace {

using platform::FieldType;
using platform::TClientDataSet;

class DialogSizesTest : public ::testing::Test {
protected:
    // Runs once for the suite. It writes an offscreen configuration for a single 1366 x 768 screen
    // at 96 dpi with a device pixel ratio of 1, and sets QT_QPA_PLATFORM to it before the
    // application is created, because the platform is read when the application starts. The
    // TempDir is static so the file outlives this function.
    static void SetUpTestSuite() {
        static platform::testing::TempDir dir;
        const std::string config = dir.File("till.json");
        std::ofstream(config) << R"({"screens": [{"name": "till", "x": 0, "y": 0, "width": 1366, "height": 768,
                                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
        platform::testing::EnsureApplication();
    }
    void SetUp() override {
        // Checks that the configured screen took effect and matches the till size the fit checks
        // use.
        ASSERT_EQ(QApplication::primaryScreen()->geometry(), QRect(0, 0, testing::kTillWidth, testing::kTillHeight));
    }
};

TEST_F(DialogSizesTest, EveryDialogFitsTheTillCentredOnItsOwner) {
    qor::testing::DialogsDemoServer server;
    const std::string context = server.ContextOf("wangjg");
    QWidget owner;
    // The owner covers the whole screen, so a dialog centred on it is centred on the till.
    owner.setGeometry(0, 0, testing::kTillWidth, testing::kTillHeight);
    owner.show();
    QApplication::processEvents();

    TClientDataSet products, groups, sponsors, exported;
    products.AddField("PRODUCTCODE", FieldType::String, 8);
    products.AddField("CNAME", FieldType::String, 128);
    products.AddField("HAPPENTIME", FieldType::DateTime);
    products.AddField("SALEBEGINTIME", FieldType::DateTime);
    products.CreateDataSet();
    groups.AddField("GROUPCODE", FieldType::String, 5);
    groups.AddField("CNAME", FieldType::String, 64);
    groups.CreateDataSet();
    sponsors.AddField("NODECODE", FieldType::String, 2);
    sponsors.AddField("PRODUCTCODE", FieldType::String, 8);
    sponsors.AddField("GROUPCODE", FieldType::String, 5);
    sponsors.AddField("CNAME", FieldType::String, 64);
    sponsors.CreateDataSet();
    // One string column for every exportable field, so the export form lists all of them at full
    // length.
    for (const TExportColumnItem& item : ExportableProductFields()) exported.AddField(item.FieldName, FieldType::String, 64);
    exported.CreateDataSet();
    auto none = [] { return std::string(); };
    // The module loads from the demo server through the login context. Locate must find P0000007
    // so the property dialog opens on a real product.
    TCDProductShow module;
    module.SetContext(context);
    module.Initialize();
    ASSERT_TRUE(module.cdsProduct.Locate("PRODUCTCODE", platform::Variant("P0000007")));
    // Every request to open a further form does nothing, so the property dialog cannot open nested
    // forms here.
    struct NoForms : IProductPropForms {
        bool RunPropForm(TProductPropDialog&) override { return false; }
        bool RunCopyForm(TProductPropDialog&) override { return false; }
        void RunSponsorForm(TProductPropDialog&) override {}
    } noForms;
    TProductPropDialog prop(module, module.Wrapper(), noForms);
    TProductIntroDialog intro(module, module.Wrapper(), module.Context());
    auto ctx = [context] { return context; };

    // Each case pairs the expected window title with a factory. The subsidy form gets no member
    // point because it is only shown, never searched.
    const std::pair<const char*, std::function<std::unique_ptr<QDialog>()>> cases[] = {
        {"查看演出计划", [&] { return std::make_unique<TUIProductPropShow>(prop, &owner); }},
        {"演出介绍", [&] { return std::make_unique<TUIProductIntroShow>(intro, &owner); }},
        {"复制演出",
         [&] {
             return std::make_unique<TUICopyProductShow>(
                 products, "", ctx, [](const std::string&, const std::string&, const platform::DataPacket&) { return true; },
                 &owner);
         }},
        {"指定主办方设置", [&] { return std::make_unique<TUIProductDesignatedSponsor>(sponsors, groups, none, none, &owner); }},
        {"导出数据字段选择", [&] { return std::make_unique<TUISelectExportColumn>(exported, &owner); }},
        {"政府补贴", [&] { return std::make_unique<TfrmSelectGovtSubsidy>(ctx, nullptr, &owner); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        // Each dialog is destroyed at the end of its iteration, before the next one is built.
        std::unique_ptr<QDialog> dialog = make();
        dialog->show();
        QApplication::processEvents();
        EXPECT_EQ(dialog->windowTitle().toStdString(), name);
        // FitsTheTill decides whether the whole window and every button lie on the screen, centred
        // on the owner.
        EXPECT_TRUE(testing::FitsTheTill(*dialog, &owner));
    }
}

}  // namespace
}  // namespace qor
