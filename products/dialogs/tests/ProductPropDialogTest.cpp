/*
 * Drives TProductPropDialog against the demo server, with RecordingForms answering for the
 * property, copy and sponsor forms. Each RunPropForm call records what the dialog showed: caption,
 * OK and sponsor buttons, dataset state and read-only fields. It then answers through the test's
 * act hook. The fixture sets the module's context, initializes it and parks the product list on
 * P0000001 before each test. The tests cover each mode's read-only rules, OK storing or reporting
 * refusals, the owner group taken from a chosen place, a refused introduction, and the free
 * reading functions.
 */
#include "ProductPropDialog.h"

#include <gtest/gtest.h>

#include <functional>

#include "Clock.h"
#include "DialogsTestSupport.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::TClientDataSet;
using platform::Variant;

// What the property form would have found when it opened, and its answer.
struct FormSeen {
    std::string caption;
    bool okVisible = false, sponsorEnabled = false;
    platform::TDataSetState state = platform::dsInactive;
    std::string readOnly;  // "all", "none" or the read-only field names
};

// Implements IProductPropForms by recording instead of showing: the property form snapshots the
// dialog, the copy form counts and accepts, and the sponsor form does nothing.
class RecordingForms : public IProductPropForms {
public:
    // Only fkData fields are counted, so calculated or lookup fields never show in readOnly. With
    // no read-only data field the text becomes "none", and with every one read-only it becomes
    // "all". Otherwise it joins the names, such as "PLACECODE". With no data fields at all both
    // counts are 0 and "all" wins, because it is assigned last.
    bool RunPropForm(TProductPropDialog& dialog) override {
        FormSeen seen;
        seen.caption = dialog.Caption();
        seen.okVisible = dialog.OkVisible();
        seen.sponsorEnabled = dialog.SponsorButtonEnabled();
        TClientDataSet& ds = dialog.Products();
        seen.state = ds.State();
        int readOnly = 0, data = 0;
        for (int i = 0; i < ds.FieldCount(); ++i) {
            if (ds.Fields(i).FieldKind() != platform::fkData) continue;
            ++data;
            if (ds.Fields(i).ReadOnly()) {
                ++readOnly;
                seen.readOnly += (seen.readOnly.empty() ? "" : " ") + ds.Fields(i).FieldName();
            }
        }
        if (readOnly == 0) seen.readOnly = "none";
        if (readOnly == data) seen.readOnly = "all";
        forms.push_back(seen);
        // With no act set, the form answers false, as a cancel would; the mode table relies on
        // this.
        return act ? act(dialog) : false;
    }
    bool RunCopyForm(TProductPropDialog&) override {
        ++copies;
        return true;
    }
    void RunSponsorForm(TProductPropDialog&) override {}

    std::vector<FormSeen> forms;
    int copies = 0;
    // Runs inside the open form with the dialog; its return value is the form's answer to Run.
    std::function<bool(TProductPropDialog&)> act;
};

class ProductPropDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The context must be set before Initialize loads the module's datasets for that operator.
        module_.SetContext(server_.ContextOf("wangjg"));
        module_.Initialize();
        ASSERT_TRUE(module_.cdsProduct.Locate("PRODUCTCODE", Variant("P0000001")));
    }
    TClientDataSet& Products() { return module_.cdsProduct; }
    // MergeChangeLog folds the posted status into the loaded data, so the dialog starts from a row
    // with no pending change.
    void SetStatus(const std::string& code, const std::string& status) {
        ASSERT_TRUE(Products().Locate("PRODUCTCODE", Variant(code)));
        Products().Edit();
        Products().FieldByName("STATUS").SetAsString(status);
        Products().Post();
        Products().MergeChangeLog();
    }
    // Only data fields are checked, matching how RecordingForms counts read-only fields.
    bool AllWritable() {
        for (int i = 0; i < Products().FieldCount(); ++i)
            if (Products().Fields(i).FieldKind() == platform::fkData && Products().Fields(i).ReadOnly()) return false;
        return true;
    }

    qor::testing::DialogsDemoServer server_;
    qor::testing::RecordedDialogs dialogs_;
    TCDProductShow module_;
    RecordingForms forms_;
    // Declared last so that module_ and forms_, which it takes by reference, are constructed
    // before it.
    TProductPropDialog dialog_{module_, module_.Wrapper(), forms_};
};

TEST_F(ProductPropDialogTest, ModesAndTheirReadOnlyRules) {
    struct Case {
        const char* name;
        TProductPropDialogType mode;
        std::string status;  // of the current performance
        FormSeen seen;
    };
    using T = TProductPropDialogType;
    // Editing locks PLACECODE only at statuses 2 and 7. Lookup makes every data field read-only,
    // hides OK and stays in browse, while a new row opens in insert.
    const Case cases[] = {
        {"new", T::ppNew, "5", {"新建演出计划", true, false, platform::dsInsert, "none"}},
        {"edit at 1", T::ppEdit, "1", {"编辑演出计划", true, true, platform::dsEdit, "none"}},
        {"edit at 2", T::ppEdit, "2", {"编辑演出计划", true, true, platform::dsEdit, "PLACECODE"}},
        {"edit at 5", T::ppEdit, "5", {"编辑演出计划", true, true, platform::dsEdit, "none"}},
        {"edit at 7", T::ppEdit, "7", {"编辑演出计划", true, true, platform::dsEdit, "PLACECODE"}},
        {"lookup", T::ppLookup, "2", {"查看演出计划", false, false, platform::dsBrowse, "all"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetStatus("P0000001", c.status);
        // Kept so that a cancelled new row can be shown to leave the row count as it was.
        const int rows = Products().RecordCount();
        forms_.forms.clear();
        // The recorder has no act here, so every mode ends with a cancel and Run answers false.
        EXPECT_FALSE(dialog_.Run(c.mode));  // the form answers cancel
        ASSERT_EQ(forms_.forms.size(), 1u);
        const FormSeen& seen = forms_.forms[0];
        EXPECT_EQ(seen.caption, c.seen.caption);
        EXPECT_EQ(seen.okVisible, c.seen.okVisible);
        EXPECT_EQ(seen.sponsorEnabled, c.seen.sponsorEnabled);
        EXPECT_EQ(seen.state, c.seen.state);
        EXPECT_EQ(seen.readOnly, c.seen.readOnly);
        // Afterwards: nothing pending, no row left behind, every field writable.
        EXPECT_EQ(Products().State(), platform::dsBrowse);
        EXPECT_EQ(Products().RecordCount(), rows);
        EXPECT_TRUE(AllWritable());
    }
    // Copy goes through RunCopyForm rather than the property form, and the accepted answer makes
    // Run return true.
    EXPECT_TRUE(dialog_.Run(TProductPropDialogType::ppCopy));
    EXPECT_EQ(forms_.copies, 1);
    EXPECT_EQ(dialog_.Caption(), std::string("复制演出"));
}

TEST_F(ProductPropDialogTest, OkStoresAndReportsRefusals) {
    // 京剧《霸王别姬》, held for a change (status 7) by its creator wangjg.
    const std::string enameSql = "SELECT ENAME FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000007'";

    // A row the server refuses (this operator did not create it): caption + reason, form open.
    module_.SetContext(server_.ContextOf("lina"));
    // This pass runs under another operator's context, not the creator's.
    ASSERT_TRUE(Products().Locate("PRODUCTCODE", Variant("P0000007")));
    forms_.act = [](TProductPropDialog& d) {
        d.Products().FieldByName("ENAME").SetAsString("changed by another");
        // ExecuteOk answers false on a refusal, and the act returns false too, so EditDialog below
        // also answers false.
        EXPECT_FALSE(d.ExecuteOk());
        return false;
    };
    EXPECT_FALSE(dialog_.EditDialog());
    // Exactly one error message is expected: the edit caption followed by the server's reason.
    EXPECT_EQ(dialogs_.service->Records(),
              (std::vector<platform::DialogRecord>{
                  {DialogKind::Error, "编辑演出计划失败，原因如下：服务器未接受对演出计划的更改!", "错误信息"}}));
    // Both the stored row and the local field keep the old name, so the refused change is dropped
    // and not left pending.
    EXPECT_EQ(server_.Direct(enameSql), "Farewell My Concubine");
    EXPECT_EQ(Products().FieldByName("ENAME").AsString(), "Farewell My Concubine");

    // A check of the module: the row stays in editing with the input kept.
    module_.SetContext(server_.ContextOf("wangjg"));
    dialogs_.service->Clear();
    ASSERT_TRUE(Products().Locate("PRODUCTCODE", Variant("P0000007")));
    // An emptied CNAME makes ExecuteOk throw, yet the row stays in dsEdit with the new ENAME kept.
    // Once CNAME is refilled, the same press stores the row.
    forms_.act = [](TProductPropDialog& d) {
        d.Products().FieldByName("ENAME").SetAsString("Farewell My Concubine, revised");
        d.Products().FieldByName("CNAME").SetAsString("");
        EXPECT_TRUE(d.OkEnabled());
        EXPECT_THROW(d.ExecuteOk(), std::exception);
        EXPECT_EQ(d.Products().State(), platform::dsEdit);
        EXPECT_EQ(d.Products().FieldByName("ENAME").AsString(), "Farewell My Concubine, revised");
        // Put right, the row is stored.
        d.Products().FieldByName("CNAME").SetAsString("京剧《霸王别姬》");
        return d.ExecuteOk();
    };
    EXPECT_TRUE(dialog_.EditDialog());
    EXPECT_EQ(server_.Direct(enameSql), "Farewell My Concubine, revised");
    EXPECT_TRUE(dialogs_.service->Empty());

    // Nothing changed: OK is not offered; a press closes without a store.
    forms_.act = [](TProductPropDialog& d) {
        EXPECT_FALSE(d.OkEnabled());
        return d.ExecuteOk();
    };
    EXPECT_TRUE(dialog_.EditDialog());
    EXPECT_TRUE(dialogs_.service->Empty());
}

TEST_F(ProductPropDialogTest, APlaceOfATicketCentreSetsTheOwnerGroup) {
    // Every venue with its group; only groups among the owner groups are taken over.
    // The demo's venues belong to venue groups: one is given a ticket centre here.
    int owners = 0, others = 0;
    TClientDataSet& places = module_.cdsPlace;
    // Needed because the first place is given the first owner group, which guarantees at least one
    // owner case.
    ASSERT_FALSE(module_.cdsOwnerGroupBrief.IsEmpty());
    places.First();
    places.Edit();
    places.FieldByName("GROUPCODE").SetAsString(module_.cdsOwnerGroupBrief.FieldByName("GROUPCODE").AsString());
    places.Post();
    for (int r = 1; r <= places.RecordCount(); ++r) {
        const std::string place = places.ValueAt(r, places.FieldByName("PLACECODE")).GetString();
        const Variant group = places.ValueAt(r, places.FieldByName("GROUPCODE"));
        // A place counts as an owner only when its group is a string found in cdsOwnerGroupBrief.
        // Any other place must leave the group as it was.
        const bool owner = group.IsString() &&
                           !module_.cdsOwnerGroupBrief.Lookup("GROUPCODE", {group}, "GROUPCODE").IsNull();
        SCOPED_TRACE(place);
        Products().Edit();
        // A marker value, so an unchanged owner group can be told apart from one that was set.
        Products().FieldByName("PRODUCTOWNERGROUP").SetAsString("KEEP1");
        Products().FieldByName("PLACECODE").SetAsString(place);
        dialog_.PlaceChosen();
        EXPECT_EQ(Products().FieldByName("PRODUCTOWNERGROUP").AsString(), owner ? group.GetString() : "KEEP1");
        // Cancel discards the edit, so each place starts from the same product row.
        Products().Cancel();
        (owner ? owners : others)++;
    }
    EXPECT_GT(owners, 0) << "the demo has no venue of a ticket centre";
    EXPECT_GT(others, 0) << "the demo has no venue of another group";
}

// The creator edits the introduction, but the server refuses the store (it
// hears another operator): the reason is shown, the change dropped, and the
// form stays open (ExecuteOk answers false).
TEST_F(ProductPropDialogTest, ARefusedIntroductionIsReportedAndItsChangeDropped) {
    const std::string introSql = "SELECT PRODUCTINTRO FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000007'";
    const std::string stored = server_.Direct(introSql);
    // The creator's context goes to the intro dialog while the module speaks for another operator.
    // Writable therefore holds, but the server refuses the store.
    TQORContext creator;
    creator.SetAsString(server_.ContextOf("wangjg"));
    module_.SetContext(server_.ContextOf("lina"));
    ASSERT_TRUE(Products().Locate("PRODUCTCODE", Variant("P0000007")));
    TProductIntroDialog intro(module_, module_.Wrapper(), creator);
    intro.Prepare();
    ASSERT_TRUE(intro.Writable());
    intro.FormShow();
    Products().Edit();
    Products().FieldByName("PRODUCTINTRO").SetAsString("新的介绍");
    // After the refusal the dataset is back in browse with no pending change, and the field shows
    // the stored text again.
    EXPECT_FALSE(intro.ExecuteOk());
    EXPECT_EQ(dialogs_.service->Records(),
              (std::vector<platform::DialogRecord>{
                  {DialogKind::Error, "保存演出介绍失败，原因如下：服务器未接受对演出计划的更改!", "错误信息"}}));
    EXPECT_EQ(server_.Direct(introSql), stored);
    EXPECT_EQ(Products().State(), platform::dsBrowse);
    EXPECT_EQ(Products().ChangeCount(), 0);
    EXPECT_EQ(Products().FieldByName("PRODUCTINTRO").AsString(), stored);
}

// RegieChecked reads Y, T, -1 and 1 as checked, and is case-sensitive, so "y" is unchecked.
// UserRegChecked accepts S or O. In these cases IntroWritable is true only at statuses 1, 2 and 7,
// and only when the creator matches the operator; an empty creator gives false.
TEST(ProductPropReadings, CheckBoxesAndIntroRights) {
    for (const char* on : {"Y", "T", "-1", "1"}) EXPECT_TRUE(RegieChecked(on)) << on;
    for (const char* off : {"N", "F", "0", "", " ", "y"}) EXPECT_FALSE(RegieChecked(off)) << off;
    for (const char* on : {"S", "O"}) EXPECT_TRUE(UserRegChecked(on)) << on;
    for (const char* off : {"N", "", "s"}) EXPECT_FALSE(UserRegChecked(off)) << off;
    struct Case {
        int status;
        const char* creator;
        bool writable;
    };
    const Case cases[] = {{1, "wangjg", true}, {2, "wangjg", true},  {7, "wangjg", true}, {3, "wangjg", false},
                          {5, "wangjg", false}, {0, "wangjg", false}, {2, "lina", false},  {2, "", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IntroWritable(c.status, c.creator, "wangjg"), c.writable) << c.status << " " << c.creator;
}

}  // namespace
}  // namespace qor
