// The product module on the demo theatre: who sees which performances, the
// defaults and checks of a row before it is stored, storing and its
// cancellation on a failure, the enabled state of the actions, and the
// actions that run through the snap-in core.

#include <gtest/gtest.h>

#include "Clock.h"
#include "FormatUtils.h"
#include "ProductTestSupport.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::IDYES;
using platform::Variant;
using testing::ShownSet;

class CDProductShowTest : public ::testing::Test {
protected:
    // The module of an operator after the screen's start-up, listing every
    // performance (no date range).
    void Open(const std::string& user, const std::string& level = {}) {
        // A fresh module replaces any earlier one, so a test can call Open again to switch
        // operators. The context is always set before Initialize, and Initialize runs before any
        // query.
        module_ = std::make_unique<TCDProductShow>();
        module_->SetContext(demo_.ContextOf(user, level));
        module_->Initialize();
        // Initialize leaves a default date range in the conditions (see the start-up test).
        // ListAll clears it, so the list holds every performance the operator may see, whatever
        // its date.
        ListAll();
    }

    void ListAll() {
        // The search conditions are a one-row dataset. Retrieve reads only what has been posted,
        // so Edit and Post bracket the change.
        module_->cdsSearch.Edit();
        module_->cdsSearch.FieldByName("BHappenTime").Clear();
        module_->cdsSearch.FieldByName("EHappenTime").Clear();
        module_->cdsSearch.Post();
        // The recorder is cleared first, so the assertion checks that this query alone raised no
        // dialog. On failure it prints the last dialog's text.
        rec_->Clear();
        module_->Execute(TProductAction::actRetrieve);
        // A fatal assertion in a helper returns only from the helper. The calling test goes on, so
        // later checks may report follow-on failures.
        ASSERT_TRUE(rec_->Empty()) << rec_->Last().text;
    }

    TQORClientDataSet& List() { return module_->cdsProduct; }
    // Locate moves the list's cursor to the row. Asserting it keeps later field reads and edits
    // from landing on whatever row was current.
    void Go(const std::string& code) { ASSERT_TRUE(List().Locate("PRODUCTCODE", Variant(code))) << code; }
    // Reads the database through the demo with the module's own context, so a test sees what was
    // stored, not the dataset's cached values.
    std::string StoredValue(const std::string& sql) { return demo_.Value(module_->GetContext(), sql); }

    // A new row filled so that every check passes.
    void AppendValidRow() {
        // Append puts the list in insert state with the operator's defaults. Sale start 2029-12-01
        // 09:00 precedes both sale end and performance, 2030-01-01 19:30, so the time-order checks
        // pass. The sale class "-1" is the value that storing empties (see the checks test).
        List().Append();
        List().FieldByName("CNAME").SetAsString("新年音乐会");
        List().FieldByName("PLACECODE").SetAsString("DF002");
        List().FieldByName("PRODUCTCLASSCODE").SetAsString("0003");
        List().FieldByName("HAPPENTIME").SetAsDateTime(EncodeDateTime(2030, 1, 1, 19, 30));
        List().FieldByName("SALEBEGINTIME").SetAsDateTime(EncodeDateTime(2029, 12, 1, 9, 0));
        List().FieldByName("SALEENDTIME").SetAsDateTime(EncodeDateTime(2030, 1, 1, 19, 30));
        List().FieldByName("ENTREPRENEURPROPERTYCODE").SetAsString("01");
        List().FieldByName("PRODUCTSALECLASSCODE").SetAsString("-1");
        List().FieldByName("PRODUCTPROPERTYCODE").SetAsString("02");
    }

    // Members are built in declaration order, so rec_ exists before scoped_ installs it. On
    // teardown the order reverses: module_ goes first, then the dialog service is restored, then
    // the recorder and the demo are destroyed.
    testing::ProductDemo demo_;
    std::shared_ptr<platform::RecordingDialogService> rec_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped_{rec_};
    std::unique_ptr<TCDProductShow> module_;
};

// The set holds the eighteen performance codes of the demo. The cases run one after another in the
// same test, each Open building a new module for its operator.
TEST_F(CDProductShowTest, EachLevelSeesItsPerformances) {
    const std::set<std::string> all = {"P0000001", "P0000002", "P0000003", "P0000004", "P0000005", "P0000006",
                                       "P0000007", "P0000008", "P0000009", "P0000010", "P0000101", "P0000102",
                                       "P0000103", "P0000104", "P0000105", "P0000106", "P0000107", "P0000108"};
    struct Case {
        const char* name;
        const char* user;
        const char* level;  // empty: the stored one
        std::set<std::string> shown;
    };
    const Case cases[] = {
        {"A sees all", "wangjg", "", all},
        {"C sees all", "lina", "", all},
        // Its group created P101 and P102, owns P104 and sponsors P103.
        {"G: created, owned or sponsored by the group", "zhangw", "", {"P0000101", "P0000102", "P0000103", "P0000104"}},
        {"G of another group", "liuy", "", {"P0000004", "P0000005", "P0000009", "P0000105", "P0000106"}},
        // P107 was checked by "lina    " in a fixed-width column.
        {"another level: created, checked or issued by the user", "lina", "B", {"P0000009", "P0000103", "P0000107"}},
    };
    // SCOPED_TRACE adds the case's name to every failure raised inside this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.user, c.level);
        // Compares the codes ShownSet gathers from the list after the operator's start-up and the
        // full retrieve.
        EXPECT_EQ(ShownSet(List()), c.shown);
    }
}

// A group operator's query narrows the group-sponsored performances by the same conditions. The
// name condition leaves one listed row and one sponsored row.
TEST_F(CDProductShowTest, TheQueryOfAGroupTakesItsSponsoredPerformancesWithinTheConditionsOnly) {
    Open("zhangw");
    auto& search = module_->cdsSearch;
    search.Edit();
    search.FieldByName("ProductName").SetAsString("猫");
    search.Post();
    module_->Execute(TProductAction::actRetrieve);
    EXPECT_EQ(ShownSet(List()), (std::set<std::string>{"P0000103"}));
    EXPECT_EQ(module_->cdsDesignatedSponsor_ByGroup.RecordCount(), 1);

    // The typed text is a value, never a part of the statement.
    search.Edit();
    // The text holds a quote, an always-true clause and a comment marker. Retrieve must raise no
    // dialog and match nothing in either the list or the sponsored dataset, which holds only if
    // the text is bound as a value.
    search.FieldByName("ProductName").SetAsString("%' OR 1=1 --");
    search.Post();
    module_->Execute(TProductAction::actRetrieve);
    EXPECT_TRUE(rec_->Empty()) << rec_->Last().text;
    EXPECT_TRUE(List().IsEmpty());
    EXPECT_TRUE(module_->cdsDesignatedSponsor_ByGroup.IsEmpty());
}

// The begin date 2030-05-02 is after the end date 2030-05-01, so Retrieve stops with a prompt
// carrying this text and title.
TEST_F(CDProductShowTest, AQueryEndingBeforeItBeginsIsRefusedWithItsPrompt) {
    Open("wangjg");
    auto& search = module_->cdsSearch;
    search.Edit();
    search.FieldByName("BHappenTime").SetAsDateTime(EncodeDate(2030, 5, 2));
    search.FieldByName("EHappenTime").SetAsDateTime(EncodeDate(2030, 5, 1));
    search.Post();
    module_->Execute(TProductAction::actRetrieve);
    EXPECT_EQ(rec_->Last(), (DialogRecord{DialogKind::Prompt, "开始时间必须小于结束时间！", "操作提示"}));
}

TEST_F(CDProductShowTest, StartUpFillsTheListsAndTheDefaultConditions) {
    // The clock is fixed at 2030-03-01 15:00. The default range then begins at that day's midnight
    // and ends on 2030-05-15.
    ScopedClock clock(EncodeDateTime(2030, 3, 1, 15, 0));
    module_ = std::make_unique<TCDProductShow>();
    module_->SetContext(demo_.ContextOf("lina"));
    module_->Initialize();
    // After start-up the lookups are filled. There is one status row per product status, three
    // child rows with the no-policy code "0" current, and the demo's two auditors and one issuer.
    EXPECT_EQ(module_->cdsStatus.RecordCount(), platform::kProductStatusCount);
    EXPECT_EQ(module_->cdsProductChild.FieldByName("CHILDCODE").AsString(), "0") << "the no-policy row comes first";
    EXPECT_EQ(module_->cdsProductChild.RecordCount(), 3);
    EXPECT_EQ(module_->cdsSearch.FieldByName("BHappenTime").AsDateTime(), EncodeDate(2030, 3, 1));
    EXPECT_EQ(module_->cdsSearch.FieldByName("EHappenTime").AsDateTime(), EncodeDate(2030, 5, 15));
    EXPECT_EQ(module_->cdsAuditUser.RecordCount(), 2);
    EXPECT_EQ(module_->cdsIssueUser.RecordCount(), 1);
    // The module's wrapper is the one the platform hands out, and it wraps the product list.
    EXPECT_EQ(&module_->Wrapper(), platform::GetProductWrapperIntf());
    EXPECT_EQ(module_->Wrapper().GetDataSet(), &module_->cdsProduct);

    // Reset puts the conditions back without a query.
    auto& search = module_->cdsSearch;
    // The conditions are changed and the begin date cleared. Reset must restore the empty name and
    // status and the default begin date, and the unchanged row count shows that no query ran.
    search.Edit();
    search.FieldByName("ProductName").SetAsString("猫");
    search.FieldByName("StatusCode").SetAsString("3");
    search.FieldByName("BHappenTime").Clear();
    search.Post();
    const int rows = List().RecordCount();
    module_->Execute(TProductAction::actReset);
    EXPECT_EQ(search.FieldByName("ProductName").AsString(), "");
    EXPECT_EQ(search.FieldByName("StatusCode").AsString(), "");
    EXPECT_EQ(search.FieldByName("BHappenTime").AsDateTime(), EncodeDate(2030, 3, 1));
    EXPECT_EQ(List().RecordCount(), rows);
}

// A new row takes its creator, create group and owner group from the operator. Its status is "1",
// and its code is "-1" until the server assigns one on storing.
TEST_F(CDProductShowTest, ANewRowTakesTheOperatorsDefaults) {
    Open("zhangw");
    List().Append();
    const std::pair<const char*, const char*> expected[] = {
        {"CREATEUSER", "zhangw"}, {"CREATEGROUP", "BO001"}, {"STATUS", "1"},       {"HASPRINTED", "N"},
        {"ISSUEUSER", ""},        {"CHECKUSER", ""},        {"NODECODE", "01"},    {"PRODUCTCODE", "-1"},
        {"PRODUCTOWNERGROUP", "TC001"}, {"USERREGType", "N"}, {"ISREGIE", "N"},   {"SEATAMOUNT", "0"},
        {"GIFTAMOUNT", "0"},      {"DOMAINCODE", "1"},
    };
    // The field name is streamed into the failure, so a mismatch names its column.
    for (const auto& [field, value] : expected) EXPECT_EQ(List().FieldByName(field).AsString(), value) << field;
    // Cancel drops the inserted row, leaving the list as it was.
    List().Cancel();
}

// The performance time is today at 19:30 while now is earlier, otherwise tomorrow at 19:30, and
// the sale ends at the same moment. The sale start is now cut to the minute: 19:29:05 gives
// 19:29:00, and 2030-12-31 23:50 rolls the performance over to 2031-01-01.
TEST_F(CDProductShowTest, ANewRowStartsTonightAtHalfPastSevenOnSaleFromNow) {
    Open("zhangw");
    struct Case {
        const char* name;
        DateTime now;
        const char* happen;   // also the sale's end
        const char* saleBegin;
    };
    const Case cases[] = {
        {"morning", EncodeDateTime(2030, 3, 1, 9, 15, 42), "2030-03-01 19:30:00", "2030-03-01 09:15:00"},
        {"a minute before", EncodeDateTime(2030, 3, 1, 19, 29, 5), "2030-03-01 19:30:00", "2030-03-01 19:29:00"},
        {"at half past seven: tomorrow's", EncodeDateTime(2030, 3, 1, 19, 30), "2030-03-02 19:30:00",
         "2030-03-01 19:30:00"},
        {"late at night, at the year's end", EncodeDateTime(2030, 12, 31, 23, 50), "2031-01-01 19:30:00",
         "2030-12-31 23:50:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock lives inside the loop body, so each case restores it at the end of its
        // iteration. Append reads it when filling the defaults.
        ScopedClock clock(c.now);
        List().Append();
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", List().FieldByName("HAPPENTIME").AsDateTime()), c.happen);
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", List().FieldByName("SALEENDTIME").AsDateTime()), c.happen);
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", List().FieldByName("SALEBEGINTIME").AsDateTime()), c.saleBegin);
        List().Cancel();
    }
}

// Each case starts from a valid row and then breaks fields or times. The expected text is the
// message of the exception Post throws. The second case clears two fields and gets the name's
// message, showing the checks run in this order and stop at the first failure.
TEST_F(CDProductShowTest, TheChecksBeforeStoringStopAtTheFirstFailureInTheirOrder) {
    Open("zhangw");
    struct Case {
        const char* name;
        std::vector<const char*> cleared;
        const char* laterSaleEnd;    // SALEENDTIME instead
        const char* laterHappen;     // HAPPENTIME instead
        const char* message;         // nullptr: stored
    };
    const Case cases[] = {
        {"name", {"CNAME"}, nullptr, nullptr, "\"名称(中文)\"不能为空!"},
        {"name before time", {"HAPPENTIME", "CNAME"}, nullptr, nullptr, "\"名称(中文)\"不能为空!"},
        {"venue, by its name", {"PLACECODE"}, nullptr, nullptr, "\"上演剧场\"不能为空!"},
        {"time", {"HAPPENTIME"}, nullptr, nullptr, "\"上演时间\"不能为空!"},
        {"node has no label", {"NODECODE"}, nullptr, nullptr, "\"NODECODE\"不能为空!"},
        {"class", {"PRODUCTCLASSCODE"}, nullptr, nullptr, "\"演出类别\"不能为空!"},
        {"sale start", {"SALEBEGINTIME"}, nullptr, nullptr, "\"售票开始时间\"不能为空!"},
        {"sale end", {"SALEENDTIME"}, nullptr, nullptr, "\"售票截止时间\"不能为空!"},
        {"own sale flag", {"ISREGIE"}, nullptr, nullptr, "\"本场专卖\"不能为空!"},
        {"entrepreneur property", {"ENTREPRENEURPROPERTYCODE"}, nullptr, nullptr, "\"经营性质\"不能为空!"},
        {"sale class", {"PRODUCTSALECLASSCODE"}, nullptr, nullptr, "\"销售方式\"不能为空!"},
        {"performance property", {"PRODUCTPROPERTYCODE"}, nullptr, nullptr, "\"演出性质\"不能为空!"},
        {"sale ends before it starts", {}, "2029-11-30 09:00:00", nullptr, "售票开始时间必须小于售票截止时间！"},
        {"performance before the sale", {}, nullptr, "2029-11-30 19:30:00", "售票开始时间必须小于演出时间！"},
        {"both times wrong: the end first", {}, "2029-11-30 09:00:00", "2029-11-30 19:30:00",
         "售票开始时间必须小于售票截止时间！"},
        {"equal times pass", {}, "2029-12-01 09:00:00", "2029-12-01 09:00:00", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppendValidRow();
        // Fields are cleared first, then the replacement times are set as text.
        for (const char* field : c.cleared) List().FieldByName(field).Clear();
        if (c.laterSaleEnd) List().FieldByName("SALEENDTIME").SetAsString(c.laterSaleEnd);
        if (c.laterHappen) List().FieldByName("HAPPENTIME").SetAsString(c.laterHappen);
        std::string message;
        // Catching keeps the loop going. An empty message means Post threw nothing.
        try {
            List().Post();
        } catch (const std::exception& e) {
            message = e.what();
        }
        if (c.message) {
            EXPECT_EQ(message, c.message);
            // A refused row stays in insert state, so the operator can correct it instead of
            // losing the input.
            EXPECT_EQ(List().State(), platform::dsInsert) << "the row stays in editing";
        } else {
            EXPECT_EQ(message, "");
            // On success the sale class "-1" is emptied before the row is kept, while the property
            // code "02" stays.
            EXPECT_EQ(List().FieldByName("PRODUCTSALECLASSCODE").AsString(), "") << "the no-choice code is emptied";
            EXPECT_EQ(List().FieldByName("PRODUCTPROPERTYCODE").AsString(), "02");
        }
        // A successful Post leaves browse state with a pending insert, and a refused one leaves
        // insert state. Cancel and then CancelUpdates bring each case back to an empty change log.
        if (List().State() != platform::dsBrowse) List().Cancel();
        List().CancelUpdates();
    }
}

// Moving TY001 into group BO002 makes its group differ from DF002's. Placing the venue lookup's
// cursor on TY001 shows that PLACEGROUP comes from the row's PLACECODE, not from the lookup's
// current row.
TEST_F(CDProductShowTest, TheVenueGroupFollowsTheRowsVenueAndAnEditTakesTheEditorsGroup) {
    demo_.Exec("UPDATE QOR_PLACE SET GROUPCODE = 'BO002' WHERE PLACECODE = 'TY001'");
    Open("zhangw");
    ASSERT_TRUE(module_->cdsPlace.Locate("PLACECODE", Variant("TY001")));
    AppendValidRow();
    List().Post();
    EXPECT_EQ(List().FieldByName("PLACEGROUP").AsString(), "DF001") << "DF002's group, not the current place row's";

    // Editing an existing row overwrites the typed CREATEGROUP with the editor's group on Post.
    // The new venue TY001 brings BO002 as its group.
    Go("P0000102");
    List().Edit();
    List().FieldByName("CREATEGROUP").SetAsString("XX");
    List().FieldByName("PLACECODE").SetAsString("TY001");
    List().Post();
    EXPECT_EQ(List().FieldByName("CREATEGROUP").AsString(), "BO001");
    EXPECT_EQ(List().FieldByName("PLACEGROUP").AsString(), "BO002");
    // Drops both pending changes so nothing reaches the server.
    List().CancelUpdates();
}

// UpdateProduct stores the pending insert. The server's eight-character code replaces "-1", and
// the change log ends empty.
TEST_F(CDProductShowTest, StoringANewRowWritesTheServersCodeAndOrderNumberIntoIt) {
    Open("zhangw");
    AppendValidRow();
    module_->UpdateProduct();
    const std::string code = List().FieldByName("PRODUCTCODE").AsString();
    ASSERT_EQ(code.size(), 8u);
    EXPECT_NE(code, "-1");
    // ORDERNO is the code from its fifth character: a code "P0001234" gives "1234".
    EXPECT_EQ(List().FieldByName("ORDERNO").AsString(), code.substr(4));
    EXPECT_EQ(List().ChangeCount(), 0);
    // The stored sale class is null because the "-1" was emptied before storing.
    EXPECT_EQ(StoredValue("SELECT CNAME || '/' || coalesce(PRODUCTSALECLASSCODE, 'null') FROM QOR_PRODUCT "
                          "WHERE PRODUCTCODE = '" + code + "'"),
              "新年音乐会/null");
}

// One valid rename is posted first, then a second edit is left open. Whether the server or a check
// refuses, UpdateProduct must throw and cancel every change. The log ends at zero, the list is
// back in browse, and the first row's name is restored in both the list and the database.
TEST_F(CDProductShowTest, AFailedStoreCancelsEveryPendingChange) {
    struct Case {
        const char* name;
        const char* product;      // edited last
        const char* name2;        // its new name
        const char* message;
    };
    const Case cases[] = {
        // P0000103 is lina's: the server refuses zhangw's edit.
        {"the server refuses", "P0000103", "改名", "服务器未接受对演出计划的更改!"},
        {"a check refuses", "P0000102", "", "\"名称(中文)\"不能为空!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open("zhangw");
        Go("P0000101");
        const std::string before = List().FieldByName("CNAME").AsString();
        List().Edit();
        List().FieldByName("CNAME").SetAsString("先改的名字");
        List().Post();
        Go(c.product);
        // The second edit is left unposted. The check case's name message shows that UpdateProduct
        // posts an open edit itself before storing.
        List().Edit();
        List().FieldByName("CNAME").SetAsString(c.name2);
        std::string message;
        try {
            module_->UpdateProduct();
        } catch (const std::exception& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(List().ChangeCount(), 0);
        EXPECT_EQ(List().State(), platform::dsBrowse);
        Go("P0000101");
        EXPECT_EQ(List().FieldByName("CNAME").AsString(), before);
        EXPECT_EQ(StoredValue("SELECT CNAME FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000101'"), before);
    }
}

TEST_F(CDProductShowTest, DeleteAsksFirstAndStores) {
    Open("zhangw");
    Go("P0000101");
    // ScriptConfirm sets the answer to the next confirmation. IDNO leaves the row in the list.
    rec_->ScriptConfirm(platform::IDNO);
    module_->Execute(TProductAction::actDel);
    EXPECT_EQ(rec_->Last(), (DialogRecord{DialogKind::Confirm, "您确定要删除这个演出计划吗？", "请确认"}));
    EXPECT_TRUE(List().Locate("PRODUCTCODE", Variant("P0000101")));

    // With IDYES the row leaves the list and is stored at once, so the database count drops to
    // zero.
    rec_->ScriptConfirm(IDYES);
    module_->Execute(TProductAction::actDel);
    EXPECT_FALSE(List().Locate("PRODUCTCODE", Variant("P0000101")));
    EXPECT_EQ(StoredValue("SELECT count(*) FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000101'"), "0");
}

TEST_F(CDProductShowTest, SponsorsCarryTheirGroupsNamesAndAFailedStoreCancelsThem) {
    Open("lina");
    // The helper leaves the new sponsor in insert state. UpdateDesignatedSponsor stores it without
    // an explicit Post (see the second store below).
    const auto append = [&](const char* product, const char* group) {
        auto& sponsors = module_->cdsDesignatedSponsor;
        sponsors.Append();
        sponsors.FieldByName("NODECODE").SetAsString("01");
        sponsors.FieldByName("PRODUCTCODE").SetAsString(product);
        sponsors.FieldByName("GROUPCODE").SetAsString(group);
    };
    module_->GetDesignatedSponsor("P0000103");
    // This pointer refers to the first module's dataset. It is used only before the second Open
    // replaces the module, after which the test reads through module_ again.
    auto* sponsors = &module_->cdsDesignatedSponsor;
    ASSERT_EQ(sponsors->RecordCount(), 1);
    EXPECT_EQ(sponsors->FieldByName("CNAME").AsString(), "大剧院售票处");

    // An audited performance's sponsors are fixed: the server refuses.
    append("P0000103", "BO002");
    std::string message;
    try {
        module_->UpdateDesignatedSponsor();
    } catch (const std::exception& e) {
        message = e.what();
    }
    // The refusal throws this message and cancels the appended row, leaving the single loaded
    // sponsor and an empty change log.
    EXPECT_EQ(message, "更新指定主办方失败!");
    EXPECT_EQ(sponsors->RecordCount(), 1);
    EXPECT_EQ(sponsors->ChangeCount(), 0);

    Open("zhangw");
    module_->GetDesignatedSponsor("P0000101");
    append("P0000101", "BO002");
    module_->UpdateDesignatedSponsor();
    EXPECT_EQ(module_->cdsDesignatedSponsor.ChangeCount(), 0);
    // Reloading the sponsors shows the stored group with its name.
    module_->GetDesignatedSponsor("P0000101");
    EXPECT_EQ(module_->cdsDesignatedSponsor.FieldByName("CNAME").AsString(), "南京路售票点");
}

// RowActionEnabled is a free function of an action and a row state, so no module or database is
// needed. The state fields, by the trace below, are rows present, status, own row and browsing.
TEST(ProductRowActions, EnabledStateByRowsCreatorStatusAndEditing) {
    using A = TProductAction;
    struct Case {
        A action;
        TProductRowState state;
        bool enabled;
    };
    const TProductRowState own1{true, 1, true, true}, own2{true, 2, true, true}, own7{true, 7, true, true},
        own5{true, 5, true, true}, other2{true, 2, false, true}, none{false, -1, false, true},
        own0{true, 0, true, true}, editing{true, 5, true, false};
    // By the table: modify needs an own row in status 1 or 7, delete an own row in status 2, and
    // copy only another's row. Export needs rows and browsing, and seat editing an own row in
    // status 2 or 7. Batch modify, add and retrieve need no rows.
    const Case cases[] = {
        {A::actModifiy, own1, true},  {A::actModifiy, own7, true},   {A::actModifiy, own5, false},
        {A::actModifiy, other2, false}, {A::actModifiy, none, false},
        {A::actDel, own2, true},      {A::actDel, own7, false},      {A::actDel, other2, false},
        {A::actCopy, own1, false},    {A::actCopy, own0, false},     {A::actCopy, other2, true},
        {A::actCopy, none, false},
        {A::actLookup, other2, true}, {A::actLookup, none, false},   {A::actProductIntro, none, false},
        {A::actExportExcel, own5, true}, {A::actExportExcel, editing, false}, {A::actExportExcel, none, false},
        {A::actSubsidy, own7, true},  {A::actSubsidy, own5, false},
        {A::actSeatEdit, own2, true}, {A::actSeatEdit, own7, true},  {A::actSeatEdit, own1, false},
        {A::actSeatEdit, other2, false},
        {A::actBatchModify, none, true}, {A::actAdd, none, true},    {A::actRetrieve, none, true},
    };
    for (const Case& c : cases) {
        // The label reads, for example, "... status 2 other", so a failing case names its inputs.
        SCOPED_TRACE(std::string(ProductActionInfo(c.action).name) + " status " + std::to_string(c.state.status) +
                     (c.state.ownRow ? " own" : " other") + (c.state.rows ? "" : " no rows") +
                     (c.state.browsing ? "" : " editing"));
        EXPECT_EQ(RowActionEnabled(c.action, c.state), c.enabled);
    }
}

// The subsidy action is visible only to an operator of its group. For that operator it is enabled
// on the own draft P0000108.
TEST_F(CDProductShowTest, SubsidyIsOfferedToItsGroupOnly) {
    Open("zhangw");
    EXPECT_FALSE(module_->ActionVisible(TProductAction::actSubsidy));
    // The demo's subsidy desk, on his own draft.
    Open("zhaoxv");
    EXPECT_TRUE(module_->ActionVisible(TProductAction::actSubsidy));
    Go("P0000108");
    EXPECT_TRUE(module_->ActionEnabled(TProductAction::actSubsidy));
}

TEST_F(CDProductShowTest, LifecycleActionsAskRunOnTheServerAndBringTheRowUpToDate) {
    Open("zhangw");
    Go("P0000101");
    EXPECT_TRUE(module_->ActionEnabled(TProductAction::actSubmitToAudit));
    EXPECT_FALSE(module_->ActionEnabled(TProductAction::actAudit)) << "zhangw audits nothing";
    EXPECT_FALSE(module_->ActionEnabled(TProductAction::actCancelProduct));

    // With IDNO nothing is sent and the status stays "1".
    rec_->ScriptConfirm(platform::IDNO);
    module_->Execute(TProductAction::actSubmitToAudit);
    EXPECT_EQ(rec_->Last().kind, DialogKind::Confirm);
    EXPECT_EQ(List().FieldByName("STATUS").AsString(), "1");

    // With IDYES the step runs on the server. The row takes status "2" and the matching status
    // name, leaves no pending change, and submit is disabled again.
    rec_->ScriptConfirm(IDYES);
    module_->Execute(TProductAction::actSubmitToAudit);
    EXPECT_EQ(List().FieldByName("STATUS").AsString(), "2");
    EXPECT_EQ(List().FieldByName("SSTATUSNAME").AsString(), platform::_ProductStatusNameArry[2]);
    EXPECT_EQ(List().ChangeCount(), 0);
    EXPECT_EQ(StoredValue("SELECT STATUS FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000101'"), "2");
    EXPECT_FALSE(module_->ActionEnabled(TProductAction::actSubmitToAudit));

    // The auditor takes the next step.
    Open("wangjg");
    Go("P0000101");
    EXPECT_TRUE(module_->ActionEnabled(TProductAction::actAudit));
    rec_->ScriptConfirm(IDYES);
    module_->Execute(TProductAction::actAudit);
    // Status and check user are joined so one expectation checks both: status "3", checked by the
    // auditor.
    EXPECT_EQ(List().FieldByName("STATUS").AsString() + List().FieldByName("CHECKUSER").AsString(), "3wangjg");

    // A step the server refuses (the row changed meanwhile) is told and changes nothing.
    demo_.Exec("UPDATE QOR_PRODUCT SET STATUS = '5' WHERE PRODUCTCODE = 'P0000101'");
    rec_->ScriptConfirm(IDYES);
    module_->Execute(TProductAction::actIssue);
    EXPECT_EQ(rec_->Last().kind, DialogKind::Warning);
    EXPECT_EQ(List().FieldByName("STATUS").AsString(), "3");
}

TEST_F(CDProductShowTest, ControlCentreFunctionsLieOutsideTheSystem) {
    Open("wangjg");
    for (const TProductActionInfo& info : ProductActions()) {
        // snapInName is a C string; an empty one marks an action that does not run through the
        // snap-in core.
        if (!*info.snapInName) continue;
        SCOPED_TRACE(info.name);
        EXPECT_TRUE(module_->ActionEnabled(info.action));
        rec_->Clear();
        module_->Execute(info.action);
        // The first dialog is checked, since an action may raise more after the prompt.
        EXPECT_EQ(rec_->Records().front(), (DialogRecord{DialogKind::Prompt, platform::kFunctionNotProvidedText, "提示"}));
    }
    // The template function reads the list again and keeps the row.
    Go("P0000005");
    // The template action reads the list again and returns the cursor to the row it was on.
    module_->Execute(TProductAction::actTicketTemplit);
    EXPECT_EQ(module_->GetProductCode(), "P0000005");
}

TEST_F(CDProductShowTest, TheExportTakesTheShownRowsWithTheirNamedCodes) {
    // Sale class "99" has no name in its lookup, and the pointed entrepreneur is set to BO002, so
    // the export has to look both up.
    demo_.Exec("UPDATE QOR_PRODUCT SET PRODUCTSALECLASSCODE = '99', POINTEDENTREPRENEUR = 'BO002' "
               "WHERE PRODUCTCODE = 'P0000101'");
    Open("zhangw");
    Go("P0000102");
    module_->FillExportDataSet();
    auto& ex = module_->ExportDataSet;
    // The export holds the same rows as the list, and filling it leaves the list's cursor where it
    // was.
    EXPECT_EQ(ShownSet(ex), ShownSet(List()));
    EXPECT_EQ(module_->GetProductCode(), "P0000102") << "the list stays on its row";
    ASSERT_TRUE(ex.Locate("PRODUCTCODE", Variant("P0000101")));
    EXPECT_EQ(ex.FieldByName("CalSaleClass").AsString(), "") << "a code without a name";
    EXPECT_EQ(ex.FieldByName("CalPointedEntrepreneur").AsString(), "南京路售票点");
    EXPECT_EQ(ex.FieldByName("CalProductPro").AsString(), "商业演出");
    EXPECT_EQ(ex.FieldByName("CalEntrepreneurPro").AsString(), "国有院团");
    EXPECT_EQ(ex.FieldByName("PLACENAME").AsString(), "东方大剧院歌剧厅");
    // CalHappenTime is text of sixteen characters, the third export field, and carries the list
    // column's label.
    EXPECT_EQ(ex.FieldByName("CalHappenTime").AsString().size(), 16u);
    EXPECT_EQ(ex.Fields(2).FieldName(), "CalHappenTime");
    EXPECT_EQ(ex.Fields(2).DisplayLabel, "上演时间");
}

// The export shows what the screen shows: the names beside padded operator
// codes, and the sponsors the property form set.
TEST_F(CDProductShowTest, TheExportNamesPaddedOperatorsAndTheSetSponsors) {
    // Padded to the columns' eight characters, as a fixed-width column keeps them.
    demo_.Exec("UPDATE QOR_PRODUCT SET CREATEUSER = 'zhangw  ', CHECKUSER = 'wangjg  ', ISSUEUSER = 'lina    ' "
               "WHERE PRODUCTCODE = 'P0000102'");
    Open("zhangw");
    module_->GetDesignatedSponsor("P0000101");
    // Groups already among the sponsors are skipped, so the two groups end up stored once each.
    for (const char* group : {"BO002", "BO001"}) {
        auto& sponsors = module_->cdsDesignatedSponsor;
        if (sponsors.Locate("GROUPCODE", Variant(group))) continue;
        sponsors.Append();
        sponsors.FieldByName("NODECODE").SetAsString("01");
        sponsors.FieldByName("PRODUCTCODE").SetAsString("P0000101");
        sponsors.FieldByName("GROUPCODE").SetAsString(group);
        sponsors.Post();
    }
    module_->UpdateDesignatedSponsor();
    // Retrieving again makes the list and the export read the stored sponsors and the padded
    // codes.
    module_->Execute(TProductAction::actRetrieve);

    module_->FillExportDataSet();
    auto& ex = module_->ExportDataSet;
    ASSERT_TRUE(List().Locate("PRODUCTCODE", Variant("P0000102")));
    ASSERT_TRUE(ex.Locate("PRODUCTCODE", Variant("P0000102")));
    const struct {
        const char* exported;
        const char* shown;
        const char* name;
    } names[] = {{"CREATEUSERNAME", "CALCREATEUSERNAME", "张伟"},
                 {"CHECKUSERNAME", "CALCHECKUSERNAME", "王建国"},
                 {"ISSUEUSERNAME", "CALISSUEUSERNAME", "李娜"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.exported);
        EXPECT_EQ(ex.FieldByName(n.exported).AsString(), n.name);
        const std::string shown = List().FieldByName(n.shown).AsString();
        // If no '|' is found, find returns npos, npos + 1 wraps to 0, and the whole text is
        // compared.
        EXPECT_EQ(shown.substr(shown.find('|') + 1), n.name) << "the list shows the same name";
    }
    ASSERT_TRUE(ex.Locate("PRODUCTCODE", Variant("P0000101")));
    EXPECT_EQ(ex.FieldByName("CalPointedEntrepreneur").AsString(), "大剧院售票处、南京路售票点");
}

// Run on the module alone, each of these row actions answers with the function-not-provided prompt
// and its title.
TEST_F(CDProductShowTest, RowActionsWithoutTheirDialogsSaySo) {
    Open("zhangw");
    Go("P0000101");
    for (TProductAction action : {TProductAction::actAdd, TProductAction::actModifiy, TProductAction::actLookup,
                                  TProductAction::actProductIntro, TProductAction::actExportExcel}) {
        SCOPED_TRACE(ProductActionInfo(action).name);
        rec_->Clear();
        module_->Execute(action);
        EXPECT_EQ(rec_->Last(), (DialogRecord{DialogKind::Prompt, platform::kFunctionNotProvidedText, "提示"}));
    }
}

// The list's user columns: code and name joined, the one that is there alone,
// nothing for nobody.
TEST_F(CDProductShowTest, UserColumnsShowNoLoneSeparator) {
    // Exec returns the number of changed rows; asserting 1 confirms the row exists. "ghost"
    // matches no user, so only the code can be shown.
    ASSERT_EQ(demo_.Exec("UPDATE QOR_PRODUCT SET ISSUEUSER = 'ghost' WHERE PRODUCTCODE = 'P0000102'"), 1);
    Open("wangjg");
    const struct {
        const char* product;
        const char* field;
        const char* shown;
    } cases[] = {
        {"P0000101", "CALCHECKUSERNAME", ""},
        {"P0000101", "CALISSUEUSERNAME", ""},
        {"P0000101", "CALCREATEUSERNAME", "zhangw|张伟"},
        {"P0000103", "CALCHECKUSERNAME", "wangjg|王建国"},
        {"P0000103", "CALISSUEUSERNAME", ""},
        {"P0000102", "CALISSUEUSERNAME", "ghost"},
        {"P0000104", "CALCHECKUSERNAME", "wangjg|王建国"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + c.field);
        Go(c.product);
        // A known user shows as code and name joined by '|', an unknown code alone, and an empty
        // column as nothing.
        EXPECT_EQ(List().FieldByName(c.field).AsString(), c.shown);
    }
}

}  // namespace
}  // namespace qor
