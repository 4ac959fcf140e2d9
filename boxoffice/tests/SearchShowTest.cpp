// The performance search's module: showing, settings files, switches, the
// condition, searching with its interval, the owner filter and row rule,
// the calculated and lookup fields, the rights and the choice.

#include "CDTicketOfficeSearchShow.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "BoxOfficeTestSupport.h"
#include "Clock.h"
#include "CoreMemberSys_ZKQ.h"
#include "MemberSysSettings.h"
#include "ProgramDir.h"
#include "QORError.h"
#include "RecordingDialogService.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::DialogKind;
using platform::Variant;
using testing::RecordedCall;
using testing::TextPacket;

// What the module told its form, in order.
class RecordingView : public ISearchShowView {
public:
    // The log is held by reference, so the vector must outlive the view. The fixture declares log_
    // before view_, so the vector already exists when view_ binds to it.
    explicit RecordingView(std::vector<std::string>& log) : log_(log) {}
    void PrepareShow() override { log_.push_back("PrepareShow"); }
    // Both states share the "Intro:" prefix, so the parameterized test can find the first
    // visibility event with a prefix match whichever way it went.
    void SetProductIntroVisible(bool visible) override { log_.push_back(visible ? "Intro:shown" : "Intro:hidden"); }
    void ListsChanged() override { log_.push_back("ListsChanged"); }
    void OwnerChoicesChanged() override { log_.push_back("OwnerChoicesChanged"); }
    void ConditionChanged() override { log_.push_back("ConditionChanged"); }
    void ClearPlaceEdit() override { log_.push_back("ClearPlaceEdit"); }
    // Busy on and off are logged as separate entries. The server-error test can then check that
    // the last entry is "Busy:off" even when the search threw.
    void SetBusy(bool busy) override { log_.push_back(busy ? "Busy:on" : "Busy:off"); }
    // Besides logging the event, the request itself is kept, so the introduction test can read
    // back the name and both URLs that the module sent.
    void ShowProductInfo(const TProductInfoRequest& request) override {
        log_.push_back("ProductInfo");
        lastInfo = request;
    }
    // This stays default-constructed until the first ShowProductInfo. A check made before any
    // showing therefore sees an empty ProductName, whether or not the view was called.
    TProductInfoRequest lastInfo;

private:
    std::vector<std::string>& log_;
};

// Replaces the global member-system settings for these tests. Each call is logged as "MemberSys"
// in the same log as the view events, so its position among them is checked. The context text is
// kept so tests can confirm that the module passes its own context. The fixed mode string comes
// back as ConnectJexByDB.
class FakeMemberSysSettings : public IMemberSysSettings {
public:
    FakeMemberSysSettings(std::vector<std::string>& log, std::string mode) : log_(log), mode_(std::move(mode)) {}
    // Returns the mode given at construction on every call, whatever the context, so the tests
    // control ConnectJexByDB through the constructor alone.
    std::string ConnectionMode(const std::string& contextText) override {
        log_.push_back("MemberSys");
        contexts.push_back(contextText);
        return mode_;
    }
    std::vector<std::string> contexts;

private:
    std::vector<std::string>& log_;
    std::string mode_;
};

// One search result; fields as the server names them.
struct Product {
    // Every field except code has a default, so a test names only what it varies. With these
    // defaults a row is created by DF001, owned by TC001, is not a regie show, and has a place and
    // class that the fixture's lookup lists resolve.
    std::string code, createGroup = "DF001", ownerGroup = "TC001", regie = "N";
    std::string happen = "2024-06-09 19:30:00", regType = "N", place = "DF001", productClass = "0001";
    std::string name = "演出", chineseUrl = "", englishUrl = "", intro = "";
};

// Each row's values are pushed in the same order as the column names passed to TextPacket, so the
// two lists must change together. PLACEGROUP is fixed at "DF001" for every row, which the choice
// test reads back as PlaceGroupCode.
DataPacket ProductPacket(const std::vector<Product>& products) {
    std::vector<std::vector<std::string>> rows;
    for (const Product& p : products)
        rows.push_back({p.code, p.place, p.happen, p.name, p.regie, "DF001", p.createGroup, p.productClass,
                        p.regType, p.ownerGroup, p.chineseUrl, p.englishUrl, p.intro});
    return TextPacket({"PRODUCTCODE", "PLACECODE", "HAPPENTIME", "CNAME", "ISREGIE", "PLACEGROUP", "CREATEGROUP",
                       "PRODUCTCLASSCODE", "USERREGTYPE", "PRODUCTOWNERGROUP", "CHINESEURL", "ENGLISHURL",
                       "PRODUCTINTRO"},
                      rows);
}

// Walks from First to Eof, so only the rows passing the dataset's current filter are collected.
// The codes are sorted so expectations do not depend on server row order or index. The cursor is
// left at Eof afterwards.
std::vector<std::string> ShownCodes(TQORClientDataSet& ds) {
    std::vector<std::string> codes;
    for (ds.First(); !ds.Eof(); ds.Next()) codes.push_back(ds.FieldByName("PRODUCTCODE").AsString());
    std::sort(codes.begin(), codes.end());
    return codes;
}

// A clerk of the Nanjing Road sale point, ticket centre TC001.
std::string Context() { return testing::MakeContext("liuy", "BO002", "G", "TC001"); }

// Each test gets a temporary program directory, a fixed clock, recorded dialogs, a recording
// server with canned answers and one shared event log. Members are destroyed in reverse order, so
// module_, declared last, goes first, before view_ and log_ that it refers to.
class SearchShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the program directory at the temporary one, so the QORCLIENT.INI and
        // CONFIGURE.CONF written by a test are the files the module reads.
        SetProgramDirForTesting(dir_.Path());
        member_ = std::make_shared<FakeMemberSysSettings>(log_, "H");
        SetMemberSysSettings(member_);
        // These switch rows are what SwitchesAndConnectionModeAreRead expects back: enable "Y",
        // post "Y" and rounding mode 2.
        server_->Answer("QOR_SYSINFO_SHOW", TextPacket({"NodeCode", "CUSTOMMODULE", "ISVALID"},
                                                       {{"01", "MEMBERSYSENABLE", "Y"},
                                                        {"01", "POSTMEMBERPURCHAINFO", "Y"},
                                                        {"01", "POSTTICKETPRICE_SORT", "2"},
                                                        {"01", "COUNT_DOWN", "5"}}));
        // One group of type A and one of type C, in this order. The owner-choice test expects them
        // after the all-centres entry, in the order the server answered.
        server_->Answer("QOR_GROUP", TextPacket({"GroupCode", "CName", "GroupType"},
                                                {{"DF001", "东方大剧院", "A"}, {"TC001", "东方票务中心", "C"}}));
        server_->Answer("QOR_PLACE_CITY", TextPacket({"NodeCode", "CityCode", "CName"},
                                                     {{"01", "310000", "上海"}, {"01", "330100", "杭州"}}));
        // Two venues in each city, so filtering on 310000 leaves two of the four. EN001 has the
        // same Chinese and English name, which lets the name search be tried with mixed case.
        server_->Answer("GetValidPlaceBrief",
                        TextPacket({"PLACECODE", "CNAME", "ENAME", "CITYCODE"},
                                   {{"DF001", "东方大剧院歌剧厅", "Orient Opera Hall", "310000"},
                                    {"DF002", "东方大剧院小剧场", "Orient Studio", "310000"},
                                    {"TY001", "东方体育馆", "Orient Arena", "330100"},
                                    {"EN001", "Grand Hall", "Grand Hall", "330100"}}));
        // A single class, 0001, matches Product's default productClass, so PRODUCTCLASSNAME
        // resolves for default rows and stays empty for the 9999 row.
        server_->Answer("GetProductClassBrief",
                        TextPacket({"PRODUCTCLASSCODE", "CNAME", "ENAME"}, {{"0001", "歌剧", "Opera"}}));
    }

    void TearDown() override {
        // Global settings and the program directory are process-wide, so they are cleared here;
        // otherwise the next test would start with this test's fake and directory.
        SetMemberSysSettings(nullptr);
        SetProgramDirForTesting("");
        // The module is detached from the view explicitly, so its last pointer to view_ is dropped
        // before the members are destroyed.
        if (module_) module_->SetView(nullptr);
    }

    // The module is created lazily, so a test can first write INI files or change server answers
    // and the constructor will read them. Later calls return the same module and ignore the
    // context argument. The tick lambda reads ticks_ on each call, so assigning ticks_ moves the
    // module's clock.
    TCDTicketOfficeSearchShow& Module(const std::string& context = Context()) {
        if (!module_) {
            module_ = std::make_unique<TCDTicketOfficeSearchShow>();
            module_->SetView(&view_);
            module_->SetTickSource([this] { return ticks_; });
            module_->SetContext(context);
            module_->SetActionName("售票和预定");
        }
        return *module_;
    }

    // Writes the bytes exactly as given, so tests supply the CRLF line ends themselves.
    void WriteClientIni(const std::string& text) { testing::WriteBytes(dir_.File("QORCLIENT.INI"), text); }
    void WriteConfigure(const std::string& text) { testing::WriteBytes(dir_.File("CONFIGURE.CONF"), text); }

    // Reduces the recorded calls to a sequence of names: a non-GetData call by its operation, a
    // GetData call by each listed table that its SQL text in args[1] mentions. A GetData on any
    // other table is dropped; one that names two listed tables appears twice, in this list's
    // order.
    std::vector<std::string> Ops() const {
        std::vector<std::string> ops;
        for (const RecordedCall& c : server_->Calls()) {
            if (c.op != "GetData") {
                ops.push_back(c.op);
                continue;
            }
            for (const char* table : {"QOR_SYSINFO_SHOW", "QOR_PLACE_CITY", "QOR_GROUP", "QOR_OBJECT_PROPERTY_SHOW",
                                      "QOR_PRODUCT_DESIGNATED_SPONSOR"})
                if (c.args[1].find(table) != std::string::npos) ops.push_back(table);
        }
        return ops;
    }

    testing::TempDir dir_;
    // Fixes the current time, so the default date range of the condition is known in advance:
    // FROMDATE is this day.
    ScopedClock clock_{EncodeDateTime(2024, 6, 5, 10, 30)};
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService dialogScope_{dialogs_};
    testing::ScopedRecordingServer server_;
    std::vector<std::string> log_;
    RecordingView view_{log_};
    std::shared_ptr<FakeMemberSysSettings> member_;
    // Starts far from zero, so the expectation in the creation test that LastSearchTicks is 0
    // shows that no search was timed yet, not that the clock read 0.
    std::int64_t ticks_ = 50'000'000;
    std::unique_ptr<TCDTicketOfficeSearchShow> module_;
};

// A new module holds one empty condition row and the built-in defaults. These are switches "N",
// rounding mode 0, sale period 1 and no query interval. It has not searched or made any server
// call, and OK is disabled.
TEST_F(SearchShowTest, CreationPreparesOneConditionRow) {
    TCDTicketOfficeSearchShow& m = Module();
    EXPECT_EQ(m.cdsCondition.RecordCount(), 1);
    EXPECT_EQ(m.LastSearchTicks(), 0);
    EXPECT_EQ(m.ProductQueryInterval(), 0);
    EXPECT_EQ(m.SalePeriod(), 1);
    EXPECT_EQ(m.MemberSysEnabled(), "N");
    EXPECT_EQ(m.PostMemberPurchaInfo(), "N");
    EXPECT_EQ(m.ConnectJexByDB(), "N");
    EXPECT_EQ(m.PostTicketPrice_Sort(), 0);
    EXPECT_FALSE(m.cdsProduct.Active());
    EXPECT_FALSE(m.actOkUpdate());
    EXPECT_TRUE(server_->Calls().empty());
}

TEST_F(SearchShowTest, ShowingRunsEveryStepInOrder) {
    // Sale period 2 is set so the showing runs past the INI step and reads the introduction
    // switch, which the log shows as "Intro:shown".
    WriteClientIni("[SALEPERIOD]\r\nSALEPERIOD=2\r\n");
    Module().FormShow();
    // The server order is switches, classes, venues, cities, groups, object property, sponsorships
    // and finally the search. The view log brackets the member-system call between the intro and
    // the lists, and the search between Busy:on and Busy:off.
    EXPECT_EQ(Ops(), (std::vector<std::string>{"QOR_SYSINFO_SHOW", "GetProductClassBrief", "GetValidPlaceBrief",
                                               "QOR_PLACE_CITY", "QOR_GROUP", "QOR_OBJECT_PROPERTY_SHOW",
                                               "QOR_PRODUCT_DESIGNATED_SPONSOR", "SearchProduct"}));
    EXPECT_EQ(log_, (std::vector<std::string>{"PrepareShow", "Intro:shown", "MemberSys", "ListsChanged",
                                              "OwnerChoicesChanged", "ConditionChanged", "ListsChanged", "Busy:on",
                                              "Busy:off"}));
    // Venues are asked for the valid ones; cities of the login node; the object property of the login group.
    EXPECT_EQ(server_->CallsOf("GetValidPlaceBrief")[0].args[1], "true");
    EXPECT_EQ(server_->QueriesOn("QOR_PLACE_CITY")[0].params, (std::vector<Variant>{"01"}));
    EXPECT_EQ(server_->QueriesOn("QOR_OBJECT_PROPERTY_SHOW")[0].params, (std::vector<Variant>{"BO002"}));
    EXPECT_EQ(server_->QueriesOn("QOR_PRODUCT_DESIGNATED_SPONSOR")[0].params, (std::vector<Variant>{"BO002"}));
    // Every server call carries the module's context string as its first argument.
    for (const RecordedCall& c : server_->Calls()) EXPECT_EQ(c.args[0], Context()) << c.op;
    EXPECT_EQ(member_->contexts, (std::vector<std::string>{Context()}));
    EXPECT_EQ(Module().LoginGroup(), "BO002");
    EXPECT_TRUE(Module().cdsProduct.Active());
}

// A second showing reloads the switches, groups, object property and sponsorships but not the
// class, venue and city lists. It does not reset the condition, yet it searches again.
TEST_F(SearchShowTest, ShowingAgainKeepsListsAndConditionButSearchesAgain) {
    TCDTicketOfficeSearchShow& m = Module();
    m.FormShow();
    m.SetConditionValue("PRODUCTCLASSCODE", Variant("0001"));
    server_->ClearCalls();
    log_.clear();
    m.FormShow();
    EXPECT_EQ(Ops(), (std::vector<std::string>{"QOR_SYSINFO_SHOW", "QOR_GROUP", "QOR_OBJECT_PROPERTY_SHOW",
                                               "QOR_PRODUCT_DESIGNATED_SPONSOR", "SearchProduct"}));
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "ConditionChanged"), 0);
    // The search sends the condition dataset as its packet: one row, still holding the class
    // chosen before the second showing.
    const DataPacket sent = server_->CallsOf("SearchProduct")[0].packet;
    ASSERT_EQ(sent.rows.size(), 1u);
    EXPECT_EQ(sent.rows[0].values[sent.FieldIndex("PRODUCTCLASSCODE")], Variant("0001"));
}

// The switches come from QOR_SYSINFO_SHOW through a SELECT * query. The connection mode comes from
// the member-system settings, which the fake answers with "H".
TEST_F(SearchShowTest, SwitchesAndConnectionModeAreRead) {
    TCDTicketOfficeSearchShow& m = Module();
    m.actGetMemberSearchPrivilegeExecute();
    EXPECT_EQ(m.MemberSysEnabled(), "Y");
    EXPECT_EQ(m.PostMemberPurchaInfo(), "Y");
    EXPECT_EQ(m.PostTicketPrice_Sort(), 2);
    EXPECT_EQ(m.ConnectJexByDB(), "H");
    EXPECT_NE(server_->QueriesOn("QOR_SYSINFO_SHOW")[0].args[1].find("SELECT * FROM QOR_SYSINFO_SHOW"),
              std::string::npos);

    // Read again without the rows: the text switches fall back to "N", the
    // rounding mode stays as it was, the member system still answers.
    testing::ScopedRecordingServer bare;
    m.actGetMemberSearchPrivilegeExecute();
    EXPECT_EQ(m.MemberSysEnabled(), "N");
    EXPECT_EQ(m.PostMemberPurchaInfo(), "N");
    EXPECT_EQ(m.PostTicketPrice_Sort(), 2);
    EXPECT_EQ(m.ConnectJexByDB(), "H");
}

// With the fake removed, the member-system settings are loaded from QOR_SOAPSERVER_ADDRESS. The
// global context is set to another login first, and afterwards holds the module's login. The mode
// " H " arrives trimmed as "H", and the settings query carries the module's context.
TEST_F(SearchShowTest, TheMemberSystemLoadsItsSettingsWithTheSearchsContext) {
    SetMemberSysSettings(nullptr);
    _QORContext().SetAsString(testing::MakeContext("zhangw", "BO001", "G", "TC001"));
    server_->Answer("QOR_SOAPSERVER_ADDRESS",
                    TextPacket({"WSDL_ADDR", "SOAP_ADDR", "COMMERCIAL", "PASSWORDKEY", "CONNECTJEXBYDB"},
                               {{"http://m/ws?wsdl", "http://m/ws", "", "", " H "}}));
    TCDTicketOfficeSearchShow& m = Module();
    m.actGetMemberSearchPrivilegeExecute();
    EXPECT_EQ(m.ConnectJexByDB(), "H");
    EXPECT_EQ(_QORContext().LoginUserCode(), "liuy");
    const std::vector<RecordedCall> asked = server_->QueriesOn("QOR_SOAPSERVER_ADDRESS");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].args[0], Context());

    // Without settings rows the mode is none of the three.
    server_->Answer("QOR_SOAPSERVER_ADDRESS",
                    TextPacket({"WSDL_ADDR", "SOAP_ADDR", "COMMERCIAL", "PASSWORDKEY", "CONNECTJEXBYDB"}, {}));
    m.actGetMemberSearchPrivilegeExecute();
    EXPECT_EQ(m.ConnectJexByDB(), "");
}

// A rounding mode that is not a whole number raises ConvertError naming both the key and the
// value. The error comes from the switch step, so the only call is the switch query. The member
// system is never consulted and no result list is opened.
TEST_F(SearchShowTest, ARoundingModeThatIsNotANumberStopsTheShowing) {
    testing::ScopedRecordingServer other;
    other->Answer("QOR_SYSINFO_SHOW", TextPacket({"CUSTOMMODULE", "ISVALID"}, {{"POSTTICKETPRICE_SORT", "1.5"}}));
    TCDTicketOfficeSearchShow& m = Module();
    try {
        m.FormShow();
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("POSTTICKETPRICE_SORT"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("1.5"), std::string::npos) << e.what();
    }
    EXPECT_EQ(other->Calls().size(), 1u);  // nothing after the switches ran
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "MemberSys"), 0);
    EXPECT_FALSE(m.cdsProduct.Active());
}

// One row of the INI table: file text, expected sale period, and the first intro event expected in
// the log.
struct IniCase {
    const char* name;
    const char* clientIni;  // nullptr: no file
    int salePeriod;
    const char* introEvent;  // nullptr: visibility left alone
};

class SearchShowIniTest : public SearchShowTest, public ::testing::WithParamInterface<IniCase> {};

TEST_P(SearchShowIniTest, SalePeriodAndIntroduction) {
    const IniCase& c = GetParam();
    // With clientIni null no file is written, so the module sees no QORCLIENT.INI at all.
    if (c.clientIni) WriteClientIni(c.clientIni);
    TCDTicketOfficeSearchShow& m = Module();
    m.FormShow();
    EXPECT_EQ(m.SalePeriod(), c.salePeriod);
    const auto intro = std::find_if(log_.begin(), log_.end(), [](const std::string& e) { return e.rfind("Intro:", 0) == 0; });
    if (c.introEvent) {
        ASSERT_NE(intro, log_.end());
        EXPECT_EQ(*intro, c.introEvent);
    } else {
        EXPECT_EQ(intro, log_.end()) << *intro;
    }
    // The default range covers the sale period in steps of 30 days.
    EXPECT_EQ(m.cdsCondition.FieldByName("FROMDATE").AsDateTime(), EncodeDate(2024, 6, 5));
    EXPECT_EQ(m.cdsCondition.FieldByName("TODATE").AsDateTime(), IncDay(EncodeDate(2024, 6, 5), 30 * c.salePeriod));
}

// No file keeps period 1 and sends no intro event. A missing intro key shows the intro; N hides it
// and Y shows it. An empty period keeps 1 and skips the intro switch. A period of 0 is accepted as
// is.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchShowIniTest,
    ::testing::Values(IniCase{"NoFile", nullptr, 1, nullptr},
                      IniCase{"IntroKeyMissing", "[SALEPERIOD]\r\nSALEPERIOD=3\r\n", 3, "Intro:shown"},
                      IniCase{"IntroHidden", "[SALEPERIOD]\r\nSALEPERIOD=2\r\n[setProductIntro]\r\nShowProductIntro=N\r\n",
                              2, "Intro:hidden"},
                      IniCase{"IntroShown", "[SALEPERIOD]\r\nSALEPERIOD=2\r\n[setProductIntro]\r\nShowProductIntro=Y\r\n",
                              2, "Intro:shown"},
                      // Without a sale period the step stops before the switch is read.
                      IniCase{"NoPeriodIntroNotRead", "[SALEPERIOD]\r\nSALEPERIOD=\r\n[setProductIntro]\r\nShowProductIntro=N\r\n",
                              1, nullptr},
                      IniCase{"PeriodZero", "[SALEPERIOD]\r\nSALEPERIOD=0\r\n", 0, "Intro:shown"}),
    [](const auto& info) { return std::string(info.param.name); });

// A sale period that is not a number raises ConvertError naming the file, the key and the value.
// Only PrepareShow reaches the view and the server is never called. The period keeps its default
// of 1, and a later search still runs.
TEST_F(SearchShowTest, ASalePeriodThatIsNotANumberStopsTheShowing) {
    WriteClientIni("[SALEPERIOD]\r\nSALEPERIOD=drei\r\n[setProductIntro]\r\nShowProductIntro=N\r\n");
    TCDTicketOfficeSearchShow& m = Module();
    try {
        m.FormShow();
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("QORCLIENT.INI"), std::string::npos) << message;
        EXPECT_NE(message.find("SALEPERIOD"), std::string::npos) << message;
        EXPECT_NE(message.find("drei"), std::string::npos) << message;
    }
    EXPECT_EQ(log_, (std::vector<std::string>{"PrepareShow"}));
    EXPECT_TRUE(server_->Calls().empty());
    // The module stays usable: a search works with the default period.
    EXPECT_EQ(m.SalePeriod(), 1);
    EXPECT_TRUE(m.actRetrieveExecute());
}

// After a fully set condition, "No" to the confirmation leaves the venue and the open result list
// untouched.
TEST_F(SearchShowTest, ResetAsksFirstAndStartsOver) {
    TCDTicketOfficeSearchShow& m = Module();
    m.FormShow();
    m.SetCityCode("310000");
    m.SetConditionValue("PRODUCTCLASSCODE", Variant("0001"));
    m.SetConditionValue("TRADESHOW", Variant("Y"));
    m.SetConditionValue("FROMDATE", Variant(EncodeDate(2024, 7, 1)));
    m.SelectPlaceByName("东方大剧院歌剧厅");
    ASSERT_EQ(m.cdsCondition.FieldByName("PLACECODE").AsString(), "DF001");

    dialogs_->ScriptConfirm(platform::IDNO);
    EXPECT_FALSE(m.actResetExecute());
    EXPECT_EQ(dialogs_->Last(), (platform::DialogRecord{DialogKind::Confirm, "您确定要重新选择查询条件吗？", "请确认"}));
    EXPECT_EQ(m.cdsCondition.FieldByName("PLACECODE").AsString(), "DF001");
    EXPECT_TRUE(m.cdsProduct.Active());

    log_.clear();
    // After "Yes", the condition is back in browse state with a default range of one sale period.
    // That range is 30 days, since no INI file was written. Venue, class, trade-show and city are
    // null, the venue list is unfiltered, the results are closed and the place edit is cleared.
    dialogs_->ScriptConfirm(platform::IDYES);
    EXPECT_TRUE(m.actResetExecute());
    EXPECT_EQ(m.cdsCondition.State(), platform::dsBrowse);
    EXPECT_EQ(m.cdsCondition.FieldByName("FROMDATE").AsDateTime(), EncodeDate(2024, 6, 5));
    EXPECT_EQ(m.cdsCondition.FieldByName("TODATE").AsDateTime(), EncodeDate(2024, 7, 5));
    for (const char* field : {"PLACECODE", "PRODUCTCLASSCODE", "TRADESHOW", "CITYCODE"})
        EXPECT_TRUE(m.cdsCondition.FieldByName(field).IsNull()) << field;
    EXPECT_FALSE(m.cdsPlaceBrief.Filtered());
    EXPECT_EQ(m.cdsPlaceBrief.RecordCount(), 4);
    EXPECT_FALSE(m.cdsProduct.Active());
    EXPECT_FALSE(m.actOkUpdate());
    EXPECT_NE(std::find(log_.begin(), log_.end(), "ClearPlaceEdit"), log_.end());

    // With the list closed the next showing resets without asking.
    dialogs_->Clear();
    m.FormShow();
    EXPECT_TRUE(dialogs_->Empty());
    EXPECT_TRUE(m.cdsProduct.Active());
}

// Choosing a city clears the venue and its edit, then filters the venues by the text " CityCode =
// '310000'", with its leading space. That leaves 2 of the 4 venues, so a venue of another city can
// no longer be found by name.
TEST_F(SearchShowTest, ACityNarrowsTheVenues) {
    TCDTicketOfficeSearchShow& m = Module();
    m.FormShow();
    m.SelectPlaceByName("东方体育馆");
    log_.clear();
    m.SetCityCode("310000");
    EXPECT_EQ(log_, (std::vector<std::string>{"ClearPlaceEdit", "ListsChanged"}));
    EXPECT_TRUE(m.cdsCondition.FieldByName("PLACECODE").IsNull());
    EXPECT_EQ(m.cdsPlaceBrief.Filter(), " CityCode = '310000'");
    EXPECT_EQ(m.cdsPlaceBrief.RecordCount(), 2);
    // A venue of another city is not found any more.
    EXPECT_EQ(m.SelectPlaceByName("东方体育馆"), "");

    log_.clear();
    m.SelectPlaceByName("东方大剧院小剧场");
    // Setting the city it already has sends no events and keeps the venue chosen within it.
    m.SetCityCode("310000");  // the same city again changes nothing
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(m.cdsCondition.FieldByName("PLACECODE").AsString(), "DF002");

    // An empty city removes the venue filter and nulls CITYCODE but keeps the chosen venue.
    m.SetCityCode("");
    EXPECT_FALSE(m.cdsPlaceBrief.Filtered());
    EXPECT_EQ(m.cdsPlaceBrief.RecordCount(), 4);
    EXPECT_TRUE(m.cdsCondition.FieldByName("CITYCODE").IsNull());
    EXPECT_EQ(m.cdsCondition.FieldByName("PLACECODE").AsString(), "DF002");
}

// The name search matches a whole name or its start, ignores case and leading blanks, and returns
// the stored name rather than the typed text. No match, or empty input, returns "" and nulls
// PLACECODE.
TEST_F(SearchShowTest, AVenueIsFoundByItsName) {
    TCDTicketOfficeSearchShow& m = Module();
    m.FormShow();
    const struct {
        const char* typed;
        const char* found;
        const char* code;  // nullptr: no venue
    } cases[] = {
        {"东方体育馆", "东方体育馆", "TY001"},
        {"东方大剧院小", "东方大剧院小剧场", "DF002"},
        {"grand hall", "Grand Hall", "EN001"},
        {"  GRAND", "Grand Hall", "EN001"},
        {"不存在的剧场", "", nullptr},
        {"", "", nullptr},
    };
    for (const auto& c : cases) {
        // PLACECODE is set to "OLD" before each case, so a miss is shown to clear it rather than
        // leave the previous value.
        m.SetConditionValue("PLACECODE", Variant("OLD"));
        EXPECT_EQ(m.SelectPlaceByName(c.typed), c.found) << c.typed;
        if (c.code)
            EXPECT_EQ(m.cdsCondition.FieldByName("PLACECODE").AsString(), c.code) << c.typed;
        else
            EXPECT_TRUE(m.cdsCondition.FieldByName("PLACECODE").IsNull()) << c.typed;
    }
}

// With no CONFIGURE.CONF the interval is 0, so three searches in a row at the same tick all reach
// the server.
TEST_F(SearchShowTest, AQueryIntervalOfZeroSearchesEveryTime) {
    TCDTicketOfficeSearchShow& m = Module();
    EXPECT_TRUE(m.actRetrieveExecute());
    EXPECT_TRUE(m.actRetrieveExecute());
    EXPECT_TRUE(m.actRetrieveExecute());
    EXPECT_EQ(server_->CallsOf("SearchProduct").size(), 3u);
}

// The interval is read from [FreeSale] in CONFIGURE.CONF when the module is constructed, which
// Module() does after the file is written. Worked example: interval 5 with the last search at tick
// 100,000 skips the search at 104,999 but runs the one at 105,000. So the wait is 5,000 ticks.
TEST_F(SearchShowTest, AQueryIntervalSkipsSearchesThatComeTooSoon) {
    WriteConfigure("[FreeSale]\r\nProductQueryInterval=5\r\n");
    TCDTicketOfficeSearchShow& m = Module();
    EXPECT_EQ(m.ProductQueryInterval(), 5);
    ticks_ = 100'000;
    EXPECT_TRUE(m.actRetrieveExecute());
    EXPECT_EQ(m.LastSearchTicks(), 100'000);
    ticks_ = 104'999;
    EXPECT_FALSE(m.actRetrieveExecute());
    EXPECT_EQ(m.LastSearchTicks(), 100'000);  // a skipped search does not restart the wait
    ticks_ = 105'000;
    EXPECT_TRUE(m.actRetrieveExecute());
    EXPECT_EQ(server_->CallsOf("SearchProduct").size(), 2u);
    // Only performed searches count here: each of the two reloaded the sponsorships, while the
    // skipped one did not.
    EXPECT_EQ(server_->QueriesOn("QOR_PRODUCT_DESIGNATED_SPONSOR").size(), 2u);
}

// An empty value, letters, or a number followed by letters all leave the interval at 0. A module
// is built directly in each pass so that it reads the file just written.
TEST_F(SearchShowTest, AQueryIntervalThatIsEmptyOrNotANumberCountsAsZero) {
    for (const char* value : {"", "abc", "2x"}) {
        WriteConfigure(std::string("[FreeSale]\r\nProductQueryInterval=") + value + "\r\n");
        TCDTicketOfficeSearchShow m;
        EXPECT_EQ(m.ProductQueryInterval(), 0) << value;
    }
}

// The owner choices start with an entry of empty code for all centres, followed by the groups in
// the server's order. The query keeps only groups of type C and A. Index 2 is chosen because TC001
// is the ticket centre in the context.
TEST_F(SearchShowTest, TicketCentreChoiceStartsWithAllAndPicksTheOperatorsOwn) {
    TCDTicketOfficeSearchShow& m = Module();
    m.FormShow();
    EXPECT_EQ(m.OwnerChoices(), (std::vector<TOwnerChoice>{
                                    {"", "所有票务中心"}, {"DF001", "东方大剧院"}, {"TC001", "东方票务中心"}}));
    EXPECT_EQ(m.OwnerIndex(), 2);
    EXPECT_EQ(m.OwnerCode(), "TC001");
    EXPECT_NE(server_->QueriesOn("QOR_GROUP")[0].args[1].find("GroupType IN ('C', 'A')"), std::string::npos);
}

// A context ticket centre that is absent from the choices gives index -1. OwnerCode and the result
// filter still use that centre's code.
TEST_F(SearchShowTest, WithNoTicketCentreChosenTheOperatorsOwnCounts) {
    TCDTicketOfficeSearchShow& m = Module(testing::MakeContext("x", "BO009", "G", "TC777"));
    m.FormShow();
    EXPECT_EQ(m.OwnerIndex(), -1);
    EXPECT_EQ(m.OwnerCode(), "TC777");
    EXPECT_EQ(m.cdsProduct.Filter(), " CreateGroup = 'TC777' or ProductOwnerGroup = 'TC777'");
}

// Six products that differ in creator, owner and regie flag. P3 and P5 are sponsored to BO002, the
// login group of the default context. Two ticket centres are offered as owners.
class SearchShowFilterTest : public SearchShowTest {
protected:
    void SetUp() override {
        SearchShowTest::SetUp();
        server_->Answer("SearchProduct", ProductPacket({
                                             {.code = "P1", .createGroup = "DF001", .ownerGroup = "TC001"},
                                             {.code = "P2", .createGroup = "BO002", .ownerGroup = "TC001"},
                                             {.code = "P3", .createGroup = "DF001", .ownerGroup = "TC002"},
                                             {.code = "P4", .createGroup = "TC002", .ownerGroup = "TC002"},
                                             {.code = "P5", .createGroup = "DF001", .ownerGroup = "TC001", .regie = "Y"},
                                             {.code = "P6", .createGroup = "BO002", .ownerGroup = "TC002", .regie = "Y"},
                                         }));
        server_->Answer("QOR_PRODUCT_DESIGNATED_SPONSOR",
                        TextPacket({"NODECODE", "PRODUCTCODE", "GROUPCODE"}, {{"01", "P3", "BO002"}, {"01", "P5", "BO002"}}));
        server_->Answer("QOR_GROUP", TextPacket({"GroupCode", "CName", "GroupType"},
                                                {{"TC001", "东方票务中心", "C"}, {"TC002", "西区票务中心", "C"}}));
    }
    // Chooses the index whose code matches. An unknown code changes nothing; if several matched,
    // the last one would win.
    void ChooseOwner(const std::string& code) {
        const auto& choices = Module().OwnerChoices();
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (choices[i].Code == code) Module().SetOwnerIndex(static_cast<int>(i));
    }
    using Codes = std::vector<std::string>;
};

// For TC001 the filter keeps P1 and P2. P5 belongs to TC001 but is a regie show created by another
// group, so a row rule beyond the filter text hides it. P6 is a regie show created by the login
// group BO002 and passes that rule.
TEST_F(SearchShowFilterTest, OwnerFilterWithoutObjectProperty) {
    TCDTicketOfficeSearchShow& m = Module();
    m.FormShow();
    // Own ticket centre TC001: P5 is a regie show of another group.
    EXPECT_EQ(m.cdsProduct.Filter(), " CreateGroup = 'TC001' or ProductOwnerGroup = 'TC001'");
    EXPECT_EQ(ShownCodes(m.cdsProduct), (Codes{"P1", "P2"}));
    ChooseOwner("TC002");
    EXPECT_EQ(m.cdsProduct.Filter(), " CreateGroup = 'TC002' or ProductOwnerGroup = 'TC002'");
    EXPECT_EQ(ShownCodes(m.cdsProduct), (Codes{"P3", "P4", "P6"}));
    // For all centres the filter text is empty but filtering stays on, so the regie rule still
    // hides P5.
    ChooseOwner("");  // 所有票务中心
    EXPECT_EQ(m.cdsProduct.Filter(), "");
    EXPECT_TRUE(m.cdsProduct.Filtered());
    EXPECT_EQ(ShownCodes(m.cdsProduct), (Codes{"P1", "P2", "P3", "P4", "P6"}));
}

// An object-property row for the login group gives ObjectProperty "1". The list then keeps only
// rows created by that group or sponsored to it. Under TC001 that is just P2; P1 is neither own
// nor sponsored.
TEST_F(SearchShowFilterTest, ObjectPropertyLimitsToOwnAndSponsored) {
    server_->Answer("QOR_OBJECT_PROPERTY_SHOW", TextPacket({"OBJECTCODE"}, {{"BO002"}}));
    TCDTicketOfficeSearchShow& m = Module();
    m.FormShow();
    EXPECT_EQ(m.ObjectProperty(), "1");
    EXPECT_EQ(ShownCodes(m.cdsProduct), (Codes{"P2"}));
    ChooseOwner("");
    // P3 sponsored; P5 sponsored but a regie show of another group.
    EXPECT_EQ(ShownCodes(m.cdsProduct), (Codes{"P2", "P3", "P6"}));
    ChooseOwner("TC002");
    EXPECT_EQ(ShownCodes(m.cdsProduct), (Codes{"P3", "P6"}));
}

// The new scoped server answers only the search, so the sponsorship query returns no rows. P3
// disappears, which shows the sponsorships are reloaded at each search rather than kept from the
// showing.
TEST_F(SearchShowFilterTest, SponsorshipsAreReadAgainAtEachSearch) {
    server_->Answer("QOR_OBJECT_PROPERTY_SHOW", TextPacket({"OBJECTCODE"}, {{"BO002"}}));
    TCDTicketOfficeSearchShow& m = Module();
    m.FormShow();
    ChooseOwner("");
    EXPECT_EQ(ShownCodes(m.cdsProduct), (Codes{"P2", "P3", "P6"}));
    // The sponsorship of P3 has ended by the next search.
    testing::ScopedRecordingServer other;
    other->Answer("SearchProduct",
                  ProductPacket({{.code = "P2", .createGroup = "BO002"}, {.code = "P3", .createGroup = "DF001"}}));
    EXPECT_TRUE(m.actRetrieveExecute());
    EXPECT_EQ(ShownCodes(m.cdsProduct), (Codes{"P2"}));
}

// The seven performances fall on consecutive days, so in code order they walk through the week in
// the order of weeks. Reg types O and S give the first label of regs; N, empty and the default
// give the second. Unknown venue XX999 and class 9999 leave their lookup names empty.
TEST_F(SearchShowTest, CalculatedAndLookupFieldsOfTheResult) {
    server_->Answer("SearchProduct",
                    ProductPacket({
                        {.code = "D1", .happen = "2024-06-02 19:30:00", .regType = "O"},
                        {.code = "D2", .happen = "2024-06-03 19:30:00", .regType = "S", .place = "TY001"},
                        {.code = "D3", .happen = "2024-06-04 14:00:00", .regType = "N", .place = "XX999"},
                        {.code = "D4", .happen = "2024-06-05 19:30:00", .regType = "", .productClass = "9999"},
                        {.code = "D5", .happen = "2024-06-06 19:30:00"},
                        {.code = "D6", .happen = "2024-06-07 19:30:00"},
                        {.code = "D7", .happen = "2024-06-08 10:00:00"},
                    }));
    TCDTicketOfficeSearchShow& m = Module();
    m.FormShow();
    const char* weeks[] = {"星期天", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    const char* regs[] = {"是", "是", "否", "否", "否", "否", "否"};
    const char* places[] = {"东方大剧院歌剧厅", "东方体育馆", "", "东方大剧院歌剧厅", "东方大剧院歌剧厅",
                            "东方大剧院歌剧厅", "东方大剧院歌剧厅"};
    // All seven rows keep the default creator and owner, so the TC001 filter hides none and
    // indexing by code fixes the walk order.
    m.cdsProduct.SetIndexFieldNames("PRODUCTCODE");
    ASSERT_EQ(m.cdsProduct.RecordCount(), 7);
    int i = 0;
    for (m.cdsProduct.First(); !m.cdsProduct.Eof(); m.cdsProduct.Next(), ++i) {
        EXPECT_EQ(m.cdsProduct.FieldByName("WEEK").AsString(), weeks[i]) << i;
        EXPECT_EQ(m.cdsProduct.FieldByName("calUSERREGTYPE").AsString(), regs[i]) << i;
        EXPECT_EQ(m.cdsProduct.FieldByName("PLACENAME").AsString(), places[i]) << i;
        EXPECT_EQ(m.cdsProduct.FieldByName("PRODUCTCLASSNAME").AsString(), i == 3 ? "" : "歌剧") << i;
    }
    // The server's text times arrive as times.
    EXPECT_EQ(m.cdsProduct.FieldByName("HAPPENTIME").DataType(), platform::FieldType::DateTime);
}

class SearchShowChoiceTest : public SearchShowTest {
protected:
    // A single TC001-owned performance with reg type S and both URLs, used by the tests of the
    // choice, the rights and the introduction.
    void SetUp() override {
        SearchShowTest::SetUp();
        server_->Answer("SearchProduct",
                        ProductPacket({{.code = "P0000001", .createGroup = "DF001", .ownerGroup = "TC001",
                                        .happen = "2024-06-09 19:30:00", .regType = "S", .name = "歌剧《茶花女》",
                                        .chineseUrl = "www.x.cn/cn", .englishUrl = "www.x.cn/en"}}));
    }
};

// The rights rows name action codes 8 and C for object type G. Neither permits sale or booking, so
// OK is refused with a warning naming the action. The rights are still filled, one of them giving
// CanGift, but the choice stays empty. The rights query is sent once, with the context and the
// product code.
TEST_F(SearchShowChoiceTest, NoRightToSellOrBookIsRefused) {
    server_->Answer("GetProductPrivilege",
                    TextPacket({"ObjectType", "IsValid", "ACTIONCODE", "STATUS"},
                               {{"G", "Y", "8", "5"}, {"G", "Y", "C", "5"}}));
    TCDTicketOfficeSearchShow& m = Module();
    m.FormShow();
    ASSERT_TRUE(m.actOkUpdate());
    EXPECT_FALSE(m.actOkExecute());
    EXPECT_EQ(dialogs_->Last(),
              (platform::DialogRecord{DialogKind::Warning, "您无权对本次演出进行“售票和预定”操作!", "警告"}));
    EXPECT_TRUE(m.Rights().CanGift);
    EXPECT_TRUE(m.Choice().ProductCode.empty());
    const auto calls = server_->CallsOf("GetProductPrivilege");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{Context(), "P0000001"}));
}

// With no rights rows at all the refusal text names the action set after construction, not the
// default one.
TEST_F(SearchShowChoiceTest, TheRefusalNamesTheCallersAction) {
    TCDTicketOfficeSearchShow& m = Module();
    m.SetActionName("跨场售票");
    m.FormShow();
    EXPECT_FALSE(m.actOkExecute());  // no privilege rows at all
    EXPECT_EQ(dialogs_->Last().text, "您无权对本次演出进行“跨场售票”操作!");
}

// Action 2 alone gives only CanForeBook, which is enough to choose the row. The choice joins
// place, happen time without seconds and name with " - ". It takes OwnerGroupCode from CREATEGROUP
// and ProductOwnerGroup from PRODUCTOWNERGROUP, and copies the four switches.
TEST_F(SearchShowChoiceTest, ChoosingHandsOverTheRowRightsAndSwitches) {
    server_->Answer("GetProductPrivilege", TextPacket({"ObjectType", "IsValid", "ACTIONCODE", "STATUS"},
                                                      {{"D", "Y", "2", "5"}}));
    TCDTicketOfficeSearchShow& m = Module();
    m.FormShow();
    ASSERT_TRUE(m.actOkExecute());
    EXPECT_TRUE(dialogs_->Empty());
    const TProductChoice& c = m.Choice();
    EXPECT_EQ(c.ProductCode, "P0000001");
    EXPECT_EQ(c.ProductName, "歌剧《茶花女》");
    EXPECT_EQ(c.HappenTime, "2024-06-09 19:30:00");
    EXPECT_EQ(c.PlaceName, "东方大剧院歌剧厅");
    EXPECT_EQ(c.FullProductName, "东方大剧院歌剧厅 - 2024-06-09 19:30 - 歌剧《茶花女》");
    EXPECT_EQ(c.UserRegType, "S");
    EXPECT_EQ(c.OwnerGroupCode, "DF001");
    EXPECT_EQ(c.PlaceGroupCode, "DF001");
    EXPECT_EQ(c.ProductOwnerGroup, "TC001");
    TProductRights bookOnly;
    bookOnly.CanForeBook = true;
    EXPECT_EQ(c.Rights, bookOnly);
    EXPECT_EQ(c.MemberSysEnabled, "Y");
    EXPECT_EQ(c.PostMemberPurchaInfo, "Y");
    EXPECT_EQ(c.PostTicketPrice_Sort, 2);
    EXPECT_EQ(c.ConnectJexByDB, "H");
}

// The context names BO002 as both login group and ticket centre. R1 is a regie show created by
// BO002, so it gets every right without asking the server. R2 is only owned by BO002, so the
// server is asked, and without rows it gets no rights.
TEST_F(SearchShowTest, ARegieShowOfTheOperatorsGroupGivesEveryRightUnasked) {
    server_->Answer("SearchProduct", ProductPacket({{.code = "R1", .createGroup = "BO002", .regie = "Y"},
                                                    {.code = "R2", .createGroup = "DF001", .ownerGroup = "BO002",
                                                     .regie = "Y"}}));
    TCDTicketOfficeSearchShow& m = Module(testing::MakeContext("liuy", "BO002", "G", "BO002"));
    m.FormShow();
    ASSERT_TRUE(m.cdsProduct.Locate("PRODUCTCODE", Variant("R1")));
    m.GetProductPrivilege();
    EXPECT_EQ(m.Rights(), TProductRights::All());
    EXPECT_TRUE(server_->CallsOf("GetProductPrivilege").empty());
    // Not shown to this group, so choose it through a list without the filter.
    m.cdsProduct.SetFiltered(false);
    ASSERT_TRUE(m.cdsProduct.Locate("PRODUCTCODE", Variant("R2")));
    m.GetProductPrivilege();
    EXPECT_EQ(m.Rights(), TProductRights());
    EXPECT_EQ(server_->CallsOf("GetProductPrivilege").size(), 1u);
}

// Without a result list the rights stay empty, the server is not called, and OK fails without any
// dialog.
TEST_F(SearchShowTest, RightsStayAsTheyAreWithoutAResultList) {
    TCDTicketOfficeSearchShow& m = Module();
    m.GetProductPrivilege();
    EXPECT_EQ(m.Rights(), TProductRights());
    EXPECT_TRUE(server_->Calls().empty());
    EXPECT_FALSE(m.actOkExecute());
    EXPECT_TRUE(dialogs_->Empty());
}

// Filtering on a centre the only row does not belong to leaves no current row, so OK is disabled.
TEST_F(SearchShowChoiceTest, OkNeedsAResultRow) {
    TCDTicketOfficeSearchShow& m = Module();
    m.FormShow();
    EXPECT_TRUE(m.actOkUpdate());
    m.FilterByOwner("TC009");  // a ticket centre the row does not belong to
    EXPECT_EQ(m.cdsProduct.RecordCount(), 0);
    EXPECT_FALSE(m.actOkUpdate());
}

// Asking for the introduction before any showing gives an empty name. After the search it carries
// the current row's name and both URLs.
TEST_F(SearchShowChoiceTest, TheIntroductionOfTheCurrentRow) {
    TCDTicketOfficeSearchShow& m = Module();
    m.actProductInfoExecute();
    EXPECT_EQ(view_.lastInfo.ProductName, "");
    m.FormShow();
    m.actProductInfoExecute();
    EXPECT_EQ(view_.lastInfo.ProductName, "歌剧《茶花女》");
    EXPECT_EQ(view_.lastInfo.ChineseUrl, "www.x.cn/cn");
    EXPECT_EQ(view_.lastInfo.EnglishUrl, "www.x.cn/en");
}

// A failing search passes the ServerError out of FormShow, but the busy state is still ended
// first.
TEST_F(SearchShowTest, ServerErrorsPassToTheAction) {
    server_->Fail("SearchProduct");
    TCDTicketOfficeSearchShow& m = Module();
    EXPECT_THROW(m.FormShow(), platform::ServerError);
    // The hourglass went off all the same.
    EXPECT_EQ(log_.back(), "Busy:off");
}

// Over the demo theatre, as its operators see it.
class SearchShowDemoTest : public ::testing::Test {
protected:
    // Without the fake, each demo module loads its member-system settings from the demo server.
    void SetUp() override { SetMemberSysSettings(nullptr); }

    // The module is shown without a view or tick source, so these tests see only its datasets and
    // results.
    std::unique_ptr<TCDTicketOfficeSearchShow> Shown(const std::string& user) {
        auto m = std::make_unique<TCDTicketOfficeSearchShow>();
        m->SetContext(demo_.ContextOf(user));
        m->SetActionName("售票和预定");
        m->FormShow();
        return m;
    }
    // The filter is switched off so products hidden from this operator can still be located. If
    // Locate fails the test goes on and reads the rights of whatever row is current.
    TProductRights RightsOn(TCDTicketOfficeSearchShow& m, const std::string& product) {
        m.cdsProduct.SetFiltered(false);
        EXPECT_TRUE(m.cdsProduct.Locate("PRODUCTCODE", Variant(product))) << product;
        m.GetProductPrivilege();
        return m.Rights();
    }
    // Builds the expected rights by setting the flag for each action code through RightOf.
    static TProductRights Of(std::initializer_list<char> actions) {
        TProductRights rights;
        for (char a : actions) *rights.RightOf(a) = true;
        return rights;
    }

    testing::DemoServer demo_;
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService dialogScope_{dialogs_};
    using Codes = std::vector<std::string>;
};

// The demo's first operator gets ticket centre TC001, switches on and rounding mode 1. The second
// operator's object property limits the list to own and sponsored rows. The third sees the
// theatre's own regie show P0000008 and resolves venue names.
TEST_F(SearchShowDemoTest, EachOperatorSeesWhatTheirGroupMay) {
    auto clerk = Shown("zhangw");  // theatre box office, ticket centre TC001
    EXPECT_EQ(clerk->OwnerCode(), "TC001");
    EXPECT_EQ(clerk->MemberSysEnabled(), "Y");
    EXPECT_EQ(clerk->PostTicketPrice_Sort(), 1);
    // The demo's member back end is the application server.
    EXPECT_EQ(clerk->ConnectJexByDB(), "Y");
    EXPECT_EQ(ShownCodes(clerk->cdsProduct), (Codes{"P0000001", "P0000002", "P0000003", "P0000004", "P0000005",
                                                    "P0000006", "P0000007", "P0000009"}));
    auto sponsor = Shown("liuy");  // Nanjing Road: own and sponsored only
    EXPECT_EQ(sponsor->ObjectProperty(), "1");
    EXPECT_EQ(ShownCodes(sponsor->cdsProduct), (Codes{"P0000004", "P0000005", "P0000009"}));
    auto manager = Shown("wangjg");  // the theatre, its own regie show included
    EXPECT_EQ(ShownCodes(manager->cdsProduct), (Codes{"P0000001", "P0000002", "P0000003", "P0000004", "P0000005",
                                                      "P0000006", "P0000007", "P0000008"}));
    EXPECT_EQ(manager->cdsProduct.FieldByName("PLACENAME").AsString().empty(), false);
}

// For the first operator, P0000006 lacks action 1 and P0000007 gives nothing. The second gets only
// action 1 on P0000005, and actions 1 and 2 on P0000004. The theatre's own regie show gives every
// right.
TEST_F(SearchShowDemoTest, RightsOfTheDemoOperators) {
    auto clerk = Shown("zhangw");
    // His own user rows decide; the group's withholding of sale does not count.
    EXPECT_EQ(RightsOn(*clerk, "P0000004"), Of({'1', '2', '8', 'C', 'G', 'K'}));
    EXPECT_EQ(RightsOn(*clerk, "P0000006"), Of({'2', '8', 'C', 'G', 'K'}));
    EXPECT_EQ(RightsOn(*clerk, "P0000007"), TProductRights());
    auto sponsor = Shown("liuy");
    EXPECT_EQ(RightsOn(*sponsor, "P0000005"), Of({'1'}));
    EXPECT_EQ(RightsOn(*sponsor, "P0000004"), Of({'1', '2'}));
    auto manager = Shown("wangjg");
    EXPECT_EQ(RightsOn(*manager, "P0000008"), TProductRights::All());
}

// A performance without rights is refused with the warning, and the operator can go on and choose
// another. The chosen row's full name begins with its venue and the separator, and its rights
// include sale.
TEST_F(SearchShowDemoTest, AHeldPerformanceIsRefusedAndAnotherChosen) {
    auto clerk = Shown("zhangw");
    ASSERT_TRUE(clerk->cdsProduct.Locate("PRODUCTCODE", Variant("P0000007")));
    EXPECT_FALSE(clerk->actOkExecute());
    EXPECT_EQ(dialogs_->Last().text, "您无权对本次演出进行“售票和预定”操作!");
    ASSERT_TRUE(clerk->cdsProduct.Locate("PRODUCTCODE", Variant("P0000001")));
    ASSERT_TRUE(clerk->actOkExecute());
    EXPECT_EQ(clerk->Choice().ProductName, "歌剧《茶花女》");
    EXPECT_EQ(clerk->Choice().PlaceName, "东方大剧院歌剧厅");
    EXPECT_EQ(clerk->Choice().FullProductName.rfind("东方大剧院歌剧厅 - ", 0), 0u);
    EXPECT_TRUE(clerk->Choice().Rights.CanSale);
}

}  // namespace
}  // namespace qor
