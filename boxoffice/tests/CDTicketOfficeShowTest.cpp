// The seat-sale module over the demo theatre, with a seat map and screens
// that record what the module asks of them.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "BoxOfficeTestSupport.h"
#include "CATicketOffice.h"
#include "CDTicketOfficeShow.h"
#include "Crypt.h"
#include "DemoChoices.h"
#include "ProgramDir.h"
#include "RecordingTicketFace.h"
#include "RecordingDialogService.h"
#include "ScriptedSeatMap.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::Variant;

using FakeSeatMap = testing::ScriptedSeatMap;
using testing::HallChoice;

// Stands in for the module's screens. Each chooser takes its answer from the front of a queue, and
// an empty queue means the user cancelled: the search returns nullopt and the section chooser
// returns "". It also records what the module asked of it.
class FakeScreens : public ITicketOfficeScreens {
public:
    std::optional<TProductChoice> ShowSearch(const std::string& context, const std::string& actionName) override {
        searchContexts.push_back(context);
        lastActionName = actionName;
        if (choices.empty()) return std::nullopt;
        auto choice = choices.front();
        choices.pop_front();
        return choice;
    }
    std::string SelectSection(const std::string&, const std::string& productCode) override {
        // Records the product each time the section chooser opens, so tests can count how often a
        // section was asked for.
        sectionAsks.push_back(productCode);
        if (sections.empty()) return "";
        auto section = sections.front();
        sections.pop_front();
        return section;
    }
    // Counts how often the module closed its main form, which it does when a cancel leaves nothing
    // loaded.
    void CloseMainForm() override { ++closed; }
    void SectionShown(const std::string& name) override { shownName = name; }
    // Hands the module the section's picture name; tests set it before each section load.
    std::string SectionBackPIC() override { return backPic; }

    std::deque<std::optional<TProductChoice>> choices;
    std::deque<std::string> sections;
    std::vector<std::string> searchContexts;
    std::vector<std::string> sectionAsks;
    std::string lastActionName;
    std::string shownName;
    std::string backPic;
    int closed = 0;
};


// Points the global TicketOfficeShowImpl at impl_, through which the module reaches its business
// object. TearDown clears it so no later test sees an object already destroyed. The tick source
// returns ticks_, so every timing reads 0 unless a test installs another source.
class ModuleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TicketOfficeShowImpl = &impl_;
        module_.SetSeatMap(&map_);
        module_.SetScreens(&screens_);
        module_.SetTickSource([this] { return ticks_; });
    }
    void TearDown() override { TicketOfficeShowImpl = nullptr; }

    // The module and the business object get the same context, so the module's own calls and
    // impl_'s queries go out under one operator.
    void Login(const std::string& context) {
        module_.SetContext(context);
        impl_.SetContext(context);
    }

    // Members are built in declaration order, so dialogs_ exists before scopedDialogs_ installs it
    // for the fixture's lifetime.
    std::shared_ptr<platform::RecordingDialogService> dialogs_ =
        std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scopedDialogs_{dialogs_};
    TTicketOfficeShowImpl impl_;
    TCDTicketOfficeShow module_;
    // The scripted map is built around module_, which is declared before it and so already exists.
    FakeSeatMap map_{module_};
    FakeScreens screens_;
    std::int64_t ticks_ = 0;
};

class CDTicketOfficeShowDemoTest : public ModuleFixture {
protected:
    void LoginAs(const std::string& user) { Login(demo_.ContextOf(user)); }
    // Chooses a performance and a section through the actions.
    void Open(const std::string& productCode, const std::string& section) {
        // The answers are queued before the action runs: the search yields the hall's choice and
        // the chooser yields `section`.
        screens_.choices.push_back(HallChoice(productCode));
        screens_.sections.push_back(section);
        module_.actSelectProductExecute();
    }

    testing::DemoServer demo_;
};

// --- the seat filter --------------------------------------------------------

struct FilterCase {
    const char* name;
    std::string group, owner, place;
    std::vector<std::string> reserve;
    std::string expected;
};

// The group's relation to the owner and the venue picks the shape. Owner and venue alike: every
// reserve kind not granted is excluded. Venue only: N, Z and C, plus the granted kinds in the
// order given. Owner only: Z, C and the ungranted kinds are excluded. Neither: N plus the granted
// kinds. Exclusions follow the fixed list order whatever order the grants come in, and the unknown
// code Q adds nothing. The strings, odd spacing included, must match exactly.
TEST(SeatFilterTextTest, FourCasesWithAndWithoutReservePrivileges) {
    const std::string base = "STATUS = 'F' and KIND <> 'X'";
    const std::string allExcluded = " and kind<> 'E' and kind<> 'F' and kind<> 'K' and kind<> 'H' and kind<> 'T'"
                                    " and kind<> '1' and kind<> '2' and kind<> '3' and kind<> '4' and kind<> '5'"
                                    " and kind<> 'W'";
    const FilterCase cases[] = {
        {"owner and venue, E granted", "G1", "G1", "G1", {"E"},
         base + " and kind<> 'F' and kind<> 'K' and kind<> 'H' and kind<> 'T' and kind<> '1' and kind<> '2'"
                " and kind<> '3' and kind<> '4' and kind<> '5' and kind<> 'W'"},
        {"owner and venue, nothing granted", "G1", "G1", "G1", {}, base + allExcluded},
        {"venue only, nothing granted", "G1", "G2", "G1", {},
         base + " and (KIND ='N' or KIND = 'Z' or KIND = 'C')"},
        {"venue only, T and 1 granted in row order", "G1", "G2", "G1", {"T", "1"},
         base + " and (KIND ='N' or KIND = 'Z' or KIND = 'C' or  kind ='T' or  kind ='1')"},
        {"owner only, nothing granted", "G1", "G1", "G2", {}, base + " and KIND <> 'Z' and KIND <> 'C'" + allExcluded},
        {"owner only, granted out of list order and an unknown code", "G1", "G1", "G2", {"W", "E", "Q", "3"},
         base + " and KIND <> 'Z' and KIND <> 'C' and kind<> 'F' and kind<> 'K' and kind<> 'H' and kind<> 'T'"
                " and kind<> '1' and kind<> '2' and kind<> '4' and kind<> '5'"},
        {"neither, nothing granted", "G3", "G1", "G2", {}, base + " and (KIND = 'N'" + ")"},
        {"neither, E and K granted", "G3", "G1", "G2", {"E", "K"}, base + " and (KIND = 'N' or  kind ='E' or  kind ='K')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeatFilterText(c.group, c.owner, c.place, c.reserve), c.expected);
    }
}

TEST_F(CDTicketOfficeShowDemoTest, FilterFollowsTheOperatorsGroupAndItsReservePrivileges) {
    // A box office of a performance the theatre created and hosts: ordinary
    // seats and its three reserve kinds.
    LoginAs("zhangw");
    Open("P0000001", "H1");
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    // For zhangw the filter takes the "neither" shape, with the three kinds the group holds, E, K
    // and W, in row order.
    EXPECT_EQ(map_.filter, "STATUS = 'F' and KIND <> 'X' and (KIND = 'N' or  kind ='E' or  kind ='K' or  kind ='W')");

    // The theatre itself: everything but the reserve kinds it was not granted.
    LoginAs("wangjg");
    // Switching the login doesn't refilter by itself. The reserve privileges must be read again
    // before FilterSeatMap builds the owner-and-venue shape, which excludes only kinds 1 to 5, the
    // ones wangjg's group lacks.
    module_.GetReservePrivilege();
    module_.FilterSeatMap();
    EXPECT_EQ(map_.filter,
              "STATUS = 'F' and KIND <> 'X' and kind<> '1' and kind<> '2' and kind<> '3' and kind<> '4' and kind<> '5'");
}

// --- the product-info list ----------------------------------------------------

TEST(ProductInfoLinesTest, TwentyTwoLinesInOrderAndReadBackByKey) {
    TProductChoice c = HallChoice("P0000001");
    // All rights are cleared first, so CanSale and CanGiftPrice are the only Y flags; every
    // boolean is written as Y or N.
    c.Rights = {};
    c.Rights.CanSale = true;
    c.Rights.CanGiftPrice = true;
    c.PostTicketPrice_Sort = 2;
    c.ConnectJexByDB = "H";
    const std::vector<std::string> expected = {
        "ProductCode=P0000001",
        "FullProductName=东方大剧院歌剧厅 - 2026-12-17 19:30 - 歌剧《茶花女》",
        "ProductName=歌剧《茶花女》",
        "HappenTime=2026-12-17 19:30:00",
        "PlaceName=东方大剧院歌剧厅",
        "UserRegType=N",
        "MapCode=",
        "PlaceGroupCode=DF001",
        "OwnerGroupCode=DF001",
        "ProductOwnerGroup=TC001",
        "CanGift=N",
        "CanChangeDiscount=N",
        "CanFreeDiscount=N",
        "CanTicketPrice=N",
        "CanPrintOriginal=N",
        "CanGiftPrice=Y",
        "MemberSysEnabled=N",
        "PostMemberPurchaInfo=N",
        "PostTicketPrice_Sort=2",
        "ConnectJexByDB=H",
        "CanSale=Y",
        "CanForeBook=N",
    };
    // Twenty-two key=value lines in a fixed order. The sort number is written as the digit 2.
    EXPECT_EQ(ProductInfoLines(c), expected);

    FakeScreens screens;
    screens.choices.push_back(c);
    // The module has no seat map or server here; SelectProduct only goes through the search
    // screen, which records the action name.
    TCDTicketOfficeShow module;
    module.SetScreens(&screens);
    ASSERT_TRUE(module.SelectProduct());
    EXPECT_EQ(screens.lastActionName, "售票和预定");
    EXPECT_EQ(module.ProductInfo(), expected);
    // GetProductDataInfo reads the lines back into typed values, parsing PostTicketPrice_Sort as
    // the int 2 and the Y/N flags as bools.
    module.GetProductDataInfo();
    EXPECT_EQ(module.ProductCode(), "P0000001");
    EXPECT_EQ(module.FullProductName(), c.FullProductName);
    EXPECT_EQ(module.OwnerGroupCode(), "DF001");
    EXPECT_EQ(module.ProductOwnerGroup(), "TC001");
    EXPECT_EQ(module.PostTicketPrice_Sort(), 2);
    EXPECT_EQ(module.ConnectJexByDB(), "H");
    EXPECT_TRUE(module.CanSale());
    EXPECT_TRUE(module.CanGiftPrice());
    EXPECT_FALSE(module.CanForeBook());
    EXPECT_FALSE(module.CanGift());

    // A cancelled search leaves the list as it was.
    EXPECT_FALSE(module.SelectProduct());
    EXPECT_EQ(module.ProductInfo(), expected);
}

// --- loading ------------------------------------------------------------------

TEST_F(CDTicketOfficeShowDemoTest, PriceListEndsWithTheFivePseudoLevels) {
    LoginAs("zhangw");
    // P0000001 has 12 real price rows and the unknown P9999999 none. Either way exactly five
    // pseudo levels, L, S, X, Y and Z, follow the real rows, with PRICE and TOTALSEATS null. That
    // gives 17 rows for P0000001.
    for (const std::string product : {"P0000001", "P9999999"}) {
        SCOPED_TRACE(product);
        screens_.choices.push_back(HallChoice(product));
        ASSERT_TRUE(module_.SelectProduct());
        module_.GetProductDataInfo();
        module_.GetPrice();
        auto& prices = module_.cdsPrice;
        const int real = product == "P0000001" ? 12 : 0;
        ASSERT_EQ(prices.RecordCount(), real + 5);
        prices.First();
        // Skips the real rows so the cursor lands on the first pseudo level.
        for (int i = 0; i < real; ++i) prices.Next();
        for (const char* level : {"L", "S", "X", "Y", "Z"}) {
            EXPECT_EQ(prices.FieldByName("PRICELEVEL").AsString(), level);
            EXPECT_TRUE(prices.FieldByName("PRICE").IsNull());
            EXPECT_TRUE(prices.FieldByName("TOTALSEATS").IsNull());
            prices.Next();
        }
    }
}

TEST_F(CDTicketOfficeShowDemoTest, ChoosingASectionLoadsInOrderAndShowsTheTime) {
    LoginAs("zhangw");
    int tick = 0;
    // Each read of the tick source advances it by 250 ms. The third and fourth reads give 500 and
    // 750.
    module_.SetTickSource([&tick] { return (tick++) * 250; });
    Open("P0000001", "H1");
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;

    EXPECT_EQ(screens_.sectionAsks, std::vector<std::string>{"P0000001"});
    EXPECT_TRUE(module_.SectionLoaded());
    EXPECT_EQ(module_.SectionCode(), "H1");
    EXPECT_EQ(module_.LoadedProductCode(), "P0000001");
    EXPECT_TRUE(module_.ExamData());
    EXPECT_EQ(screens_.shownName, HallChoice("P0000001").FullProductName);
    // The map is cleared, given the section, filtered and stripped of its selection before the
    // seats are pushed to it.
    const std::vector<std::string> mapCalls = {"ClearData", "UpdateSection", "SetFilter", "ClearSelection",
                                               "UpdateSeat"};
    EXPECT_EQ(map_.calls, mapCalls);
    ASSERT_NE(module_.cdsFloor(), nullptr);
    // Section H1 of the demo hall has two floors.
    EXPECT_EQ(module_.cdsFloor()->RecordCount(), 2);
    ASSERT_NE(module_.cdsRow(), nullptr);
    EXPECT_GT(module_.cdsRow()->RecordCount(), 0);
    EXPECT_GT(module_.cdsSeat.RecordCount(), 500);
    EXPECT_GT(module_.cdsSaleClass.RecordCount(), 0);
    // zhangw's group holds three reserve kinds for this performance.
    EXPECT_EQ(module_.cdsReservePrivilege.RecordCount(), 3);
    if (!module_.cdsFace.IsEmpty()) {
        EXPECT_EQ(module_.cdsFace.FieldByName("TICKETSTYLE").AsString(), "1");
    }
    // The section load reads ticks 0 and 3 (the seat refresh 1 and 2): 750 ms.
    EXPECT_EQ(map_.prompt, "共计耗时 0.75秒.");
}

// The last seat's IsEntrepreneur flag tells how the operator stands to the performance. It is Y
// when the operator's group created it or the operator is level A, P when the group only hosts the
// venue, and N otherwise.
TEST_F(CDTicketOfficeShowDemoTest, SeatsTellWhoIsAskingInIsEntrepreneur) {
    struct Case {
        const char* user;
        std::string owner, place;
        const char* expected;
    };
    const Case cases[] = {
        {"zhangw", "BO001", "DF001", "Y"},  // its group created the performance
        {"wangjg", "TC001", "BO001", "Y"},  // level A
        {"zhangw", "TC001", "BO001", "P"},  // the venue's group
        {"liuy", "TC001", "DF001", "N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        LoginAs(c.user);
        TProductChoice choice = HallChoice("P0000001");
        choice.OwnerGroupCode = c.owner;
        choice.PlaceGroupCode = c.place;
        screens_.choices = {choice};
        screens_.sections = {"H1"};
        // Without this, choosing the same performance again would load nothing, and the flag from
        // the previous user would remain.
        module_.ClearLoadedProductCode();  // as when the form is shown again
        module_.actSelectProductExecute();
        ASSERT_FALSE(module_.cdsSeat.IsEmpty());
        module_.cdsSeat.Last();
        EXPECT_EQ(module_.cdsSeat.FieldByName("IsEntrepreneur").AsString(), c.expected);
    }
}

// --- choosing again and cancelling ----------------------------------------------

TEST_F(CDTicketOfficeShowDemoTest, ChoosingThePerformanceOnScreenAgainChangesNothing) {
    LoginAs("zhangw");
    Open("P0000001", "H1");
    // One selected seat stands in for work the clerk would lose if choosing again reloaded
    // anything.
    map_.selected = {module_.cdsSeat.FieldByName("SEATCODE").AsLargeInt()};
    map_.calls.clear();
    const std::string prompt = map_.prompt;

    screens_.choices.push_back(HallChoice("P0000001"));
    module_.actSelectProductExecute();
    // The chooser was asked only once, by the first Open; choosing the same performance again
    // skips it. The map gets no call and keeps its selection and prompt.
    EXPECT_EQ(screens_.sectionAsks.size(), 1u);
    EXPECT_TRUE(map_.calls.empty());
    EXPECT_EQ(map_.selected.size(), 1u);
    EXPECT_EQ(map_.prompt, prompt);
    EXPECT_TRUE(module_.SectionLoaded());
    EXPECT_EQ(screens_.closed, 0);
}

TEST_F(CDTicketOfficeShowDemoTest, CancellingTheSectionChooserKeepsTheOldPerformance) {
    LoginAs("zhangw");
    Open("P0000001", "H1");
    const int seats = module_.cdsSeat.RecordCount();
    map_.calls.clear();

    // No section is queued, so the chooser returns "", which counts as cancelled.
    screens_.choices.push_back(HallChoice("P0000009"));  // the chooser is cancelled
    module_.actSelectProductExecute();
    EXPECT_EQ(screens_.sectionAsks.back(), "P0000009");
    EXPECT_EQ(screens_.closed, 0);
    EXPECT_EQ(module_.ProductInfoValue("ProductCode"), "P0000001");
    EXPECT_EQ(module_.ProductCode(), "P0000001");
    EXPECT_EQ(module_.SectionCode(), "H1");
    EXPECT_EQ(module_.LoadedProductCode(), "P0000001");
    EXPECT_EQ(module_.cdsSeat.RecordCount(), seats);
    // Still the old performance's 12 price rows plus the five pseudo levels.
    EXPECT_EQ(module_.cdsPrice.RecordCount(), 17);
    EXPECT_TRUE(module_.ExamData());
    EXPECT_TRUE(map_.calls.empty());
}

TEST_F(CDTicketOfficeShowDemoTest, CancellingBeforeAnythingWasLoadedClosesTheForm) {
    LoginAs("zhangw");
    // With nothing queued the search itself is cancelled. Since nothing is loaded yet, the form
    // closes.
    module_.actSelectProductExecute();  // search cancelled
    EXPECT_EQ(screens_.closed, 1);

    screens_.choices.push_back(HallChoice("P0000001"));  // section chooser cancelled
    module_.actSelectProductExecute();
    // A cancelled section chooser closes the form too, as long as no section has ever been loaded.
    EXPECT_EQ(screens_.closed, 2);
    EXPECT_TRUE(module_.SectionCode().empty());
}

TEST_F(CDTicketOfficeShowDemoTest, AnotherSectionReloadsSeatsButNotTheProductData) {
    LoginAs("zhangw");
    Open("P0000001", "H1");
    // A changed list entry would show if the product data were read again.
    module_.cdsPrice.Append();
    module_.cdsPrice.FieldByName("PRICELEVEL").SetAsString("Q");
    module_.cdsPrice.Post();
    screens_.sections.push_back("H2");
    module_.actSelectSectionExecute();
    EXPECT_EQ(module_.SectionCode(), "H2");
    // The appended Q row survives, giving 18 rows. A fresh read of the product data would have
    // brought the count back to 17. Section H2 has one floor.
    EXPECT_EQ(module_.cdsPrice.RecordCount(), 18);
    EXPECT_EQ(module_.cdsFloor()->RecordCount(), 1);

    // The same section again does nothing.
    map_.calls.clear();
    // Choosing the section already loaded makes no call on the map.
    screens_.sections.push_back("H2");
    module_.actSelectSectionExecute();
    EXPECT_TRUE(map_.calls.empty());
}

TEST_F(ModuleFixture, ASectionThatCannotBeLoadedIsReported) {
    testing::ScopedRecordingServer server;
    // Only GetPrice is scripted and GetSection fails. The server's refusal text is appended to the
    // error dialog's fixed prefix.
    server->Answer("GetPrice", testing::TextPacket({"PRICELEVEL", "PRICE"}, {{"A", "100"}}));
    server->Fail("GetSection");
    Login(testing::MakeContext("zhangw", "BO001", "G", "TC001"));
    screens_.choices.push_back(HallChoice("P0000001"));
    screens_.sections.push_back("H1");
    module_.actSelectProductExecute();
    ASSERT_EQ(dialogs_->Records().size(), 1u);
    EXPECT_EQ(dialogs_->Last().kind, DialogKind::Error);
    EXPECT_EQ(dialogs_->Last().text, "无法获取分区的数据，原因如下: refused: GetSection");
    EXPECT_EQ(dialogs_->Last().caption, "错误");
    EXPECT_FALSE(module_.SectionLoaded());
    // The product data read before the failure stays.
    EXPECT_EQ(module_.ProductCode(), "P0000001");
    // One scripted price row plus the five pseudo levels.
    EXPECT_EQ(module_.cdsPrice.RecordCount(), 6);
}

TEST_F(ModuleFixture, ANewPerformanceIsLoadedInOrderAndASectionAloneReloadsOnlyItsPart) {
    testing::ScopedRecordingServer server;
    server->Answer("GetPrice", testing::TextPacket({"PRICELEVEL", "PRICE"}, {{"A", "100"}}));
    server->Answer("qor_reserve_privilege", testing::TextPacket({"ReserveCode"}, {{"K"}, {"E"}}));
    // Style 2 is answered first, yet the module settles on the style 1 row, named "first".
    server->Answer("GetTicketFace", testing::TextPacket({"TICKETSTYLE", "NAME"}, {{"2", "second"}, {"1", "first"}}));
    server->Answer("GetSeat", testing::TextPacket({"SEATCODE", "ORDERCODE", "STATUS", "KIND", "SELECTED"},
                                                  {{"1", "", "F", "N", "N"}}));
    Login(testing::MakeContext("zhangw", "BO001", "G", "TC001"));
    screens_.choices.push_back(HallChoice("P0000001"));
    screens_.sections.push_back("H1");
    module_.actSelectProductExecute();
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;

    std::vector<std::string> ops;
    for (const auto& call : server->Calls()) ops.push_back(call.op);
    // After the seats: the package policies, then the child description.
    const std::vector<std::string> expected = {"GetPrice", "GetSaleClass", "GetData", "GetSection", "GetTicketFace",
                                               "GetSeat", "GetData", "GetData"};
    EXPECT_EQ(ops, expected);
    ASSERT_EQ(server->Calls().size(), expected.size());
    EXPECT_NE(server->Calls()[6].args[1].find("QOR_SALECLASSLEVEL"), std::string::npos);
    EXPECT_NE(server->Calls()[7].args[1].find("QOR_PRODUCT_CHILD"), std::string::npos);
    const auto reserve = server->QueriesOn("qor_reserve_privilege");
    ASSERT_EQ(reserve.size(), 1u);
    // The reserve query binds the product and then the operator's group, BO001, from the context.
    EXPECT_EQ(reserve[0].params, (std::vector<Variant>{Variant("P0000001"), Variant("BO001")}));
    // GetSeat receives the context text, the section and the product, in that order.
    EXPECT_EQ(server->CallsOf("GetSeat")[0].args, (std::vector<std::string>{module_.ContextText(), "H1", "P0000001"}));
    EXPECT_EQ(module_.cdsFace.FieldByName("NAME").AsString(), "first");
    // The reserve kinds in row order.
    EXPECT_EQ(map_.filter, "STATUS = 'F' and KIND <> 'X' and (KIND = 'N' or  kind ='K' or  kind ='E')");

    server->ClearCalls();
    screens_.sections.push_back("H2");
    module_.actSelectSectionExecute();
    ops.clear();
    for (const auto& call : server->Calls()) ops.push_back(call.op);
    // A section change alone repeats only the section, ticket face and seat reads; prices, sale
    // classes and privileges are kept.
    EXPECT_EQ(ops, (std::vector<std::string>{"GetSection", "GetTicketFace", "GetSeat"}));
}

// --- selection ---------------------------------------------------------------

TEST_F(CDTicketOfficeShowDemoTest, GatheredSeatsBecomeHeldChangeRows) {
    LoginAs("zhangw");
    Open("P0000001", "H1");
    auto& seats = module_.cdsSeat;
    std::vector<std::int64_t> picked;
    // The first three free seats become the map's selection.
    for (seats.First(); !seats.Eof() && picked.size() < 3; seats.Next())
        if (seats.FieldByName("STATUS").AsString() == "F") picked.push_back(seats.FieldByName("SEATCODE").AsLargeInt());
    ASSERT_EQ(picked.size(), 3u);
    map_.selected = {picked.begin(), picked.end()};

    // An edit of a seat that is not selected goes through unchanged.
    seats.Last();
    const auto other = seats.FieldByName("SEATCODE").AsLargeInt();
    const std::string otherStatus = seats.FieldByName("STATUS").AsString();
    seats.Edit();
    seats.FieldByName("Description").SetAsString("x");
    seats.Post();

    // Gathering marks each selected seat held in the data set: ORDERCODE TempCode, STATUS B,
    // SELECTED Y. The delta then holds one modified row per seat.
    map_.GatherSelectedSeat();
    const platform::DataPacket delta = seats.Delta();
    const int code = delta.FieldIndex("SEATCODE"), order = delta.FieldIndex("ORDERCODE"),
              status = delta.FieldIndex("STATUS"), selected = delta.FieldIndex("SELECTED");
    ASSERT_GE(code, 0);
    std::set<std::int64_t> held;
    for (const auto& row : delta.rows) {
        if (row.kind != platform::RowKind::Modified) continue;
        // The delta's columns are found by name, and each row's values are indexed by those
        // positions.
        const auto seat = row.values[static_cast<std::size_t>(code)].GetInt();
        // The unselected seat that was edited keeps its status and SELECTED N; gathering leaves it
        // as it was.
        if (seat == other) {
            EXPECT_EQ(row.values[static_cast<std::size_t>(status)].GetString(), otherStatus);
            EXPECT_EQ(row.values[static_cast<std::size_t>(selected)].GetString(), "N");
            continue;
        }
        EXPECT_EQ(row.values[static_cast<std::size_t>(order)].GetString(), "TempCode");
        EXPECT_EQ(row.values[static_cast<std::size_t>(status)].GetString(), "B");
        EXPECT_EQ(row.values[static_cast<std::size_t>(selected)].GetString(), "Y");
        held.insert(seat);
    }
    EXPECT_EQ(held, std::set<std::int64_t>(picked.begin(), picked.end()));

    // Refreshing drops the held rows and the selection.
    module_.actRefreshSeatExecute();
    EXPECT_EQ(seats.ChangeCount(), 0);
    EXPECT_TRUE(map_.selected.empty());
}

TEST_F(CDTicketOfficeShowDemoTest, SelectedSeatsPerLevelAndEnableRules) {
    LoginAs("zhangw");
    // Before anything is loaded, neither sale nor repair sale is enabled.
    EXPECT_FALSE(module_.actSaleUpdate(false));
    EXPECT_FALSE(module_.actrepSaleUpdate(false));
    TProductChoice choice = HallChoice("P0000001");
    choice.Rights.CanForeBook = false;
    screens_.choices.push_back(choice);
    screens_.sections.push_back("H1");
    module_.actSelectProductExecute();

    EXPECT_FALSE(module_.actSaleUpdate(false));  // nothing selected
    // Repair sale needs a loaded section but no selection. Passing true turns it off.
    EXPECT_TRUE(module_.actrepSaleUpdate(false));
    EXPECT_FALSE(module_.actrepSaleUpdate(true));

    auto& seats = module_.cdsSeat;
    std::map<std::string, int> perLevel;
    // The first five seats are selected, and their price levels are counted.
    for (seats.First(); !seats.Eof() && map_.selected.size() < 5; seats.Next()) {
        map_.selected.insert(seats.FieldByName("SEATCODE").AsLargeInt());
        ++perLevel[seats.FieldByName("PRICELEVEL").AsString()];
    }
    std::string expected;
    for (char level : std::string("ABCDEFGHJKMN")) {
        expected += std::string(1, level) + "=" + std::to_string(perLevel[std::string(1, level)]) + "\r\n";
    }
    EXPECT_EQ(module_.GetSelectSeatNumByPriceLevel(), expected);

    EXPECT_TRUE(module_.actSaleUpdate(false));
    EXPECT_FALSE(module_.actSaleUpdate(true));  // the cart's list is open
    // Booking needs CanForeBook, which this choice lacks.
    EXPECT_FALSE(module_.actBookUpdate(false));  // no booking right

    module_.actClearSelectedExecute();
    EXPECT_FALSE(module_.actSaleUpdate(false));
}

TEST_F(ModuleFixture, UsedTimeIsShownInSeconds) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "共计耗时 0秒."}, {1500, "共计耗时 1.5秒."}, {2000, "共计耗时 2秒."}, {37, "共计耗时 0.037秒."}};
    for (const auto& [ms, text] : cases) {
        module_.ShowUsedTime(ms);
        EXPECT_EQ(map_.prompt, text);
    }
}

TEST_F(CDTicketOfficeShowDemoTest, RefreshWithoutALoadedSectionAsksForOne) {
    LoginAs("zhangw");
    screens_.choices.push_back(HallChoice("P0000001"));
    // A performance is chosen but no section is loaded.
    ASSERT_TRUE(module_.SelectProduct());
    screens_.sections.push_back("H1");
    // Refreshing with no section loaded opens the chooser first, once, and then loads what it
    // answers.
    module_.actRefreshSeatExecute();
    EXPECT_EQ(screens_.sectionAsks.size(), 1u);
    EXPECT_TRUE(module_.SectionLoaded());
}

// --- the section picture -------------------------------------------------------

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

// Records what the module asks of the picture window and keeps the plain bytes of any enciphered
// picture handed to it.
class RecordingPictureWindow : public ISectionPictureWindow {
public:
    void ShowPicture() override { calls.push_back("Show"); }
    void ClosePicture() override { calls.push_back("Close"); }
    void LoadPictureFile(const std::string& path) override { calls.push_back("File " + path); }
    void LoadEncryptedPicture(const std::string& plainBytes, const std::string& path) override {
        calls.push_back("Deciphered " + path);
        bytes = plainBytes;
    }
    std::vector<std::string> calls;
    std::string bytes;
};

// The demo's pictures beside a program folder of the test's own.
class SectionPictureTest : public CDTicketOfficeShowDemoTest {
protected:
    // The program folder is pointed at a temporary folder holding copies of the demo pictures
    // under images/. The destructor clears it again so no other test resolves names against this
    // folder.
    SectionPictureTest() {
        SetProgramDirForTesting(program_.Path());
        testing::CopyDemoImages(program_.Path());
        module_.SetSectionPictureWindow(&window_);
        LoginAs("zhangw");
    }
    ~SectionPictureTest() override { SetProgramDirForTesting(""); }
    std::string Image(const std::string& name) const { return program_.Path() + "/images/" + name; }

    testing::TempDir program_;
    RecordingPictureWindow window_;
};

TEST_F(SectionPictureTest, EverySectionLoadClosesTheWindowAndLoadsThePictureShownOnlyUnderY) {
    // A real copy of the plan sits outside images/. That way "../outside.png" names an existing
    // file, and only the path rule keeps it out.
    std::ofstream(program_.File("outside.png"), std::ios::binary) << ReadFile(Image("hall_plan.png"));
    struct Case {
        const char* showMap;
        const char* picture;
        bool available;
        std::vector<std::string> calls;  // after the load's own "Close"
    };
    const std::string plain = Image("hall_plan.png"), enciphered = Image("hall_plan.pic");
    // Every load first closes the window. A .png is loaded as a file, while a .pic is deciphered
    // and handed over as bytes. Show follows only when the flag is exactly "Y" and the file is
    // available.
    const Case cases[] = {
        {"N", "hall_plan.png", true, {"File " + plain}},
        {"Y", "hall_plan.png", true, {"File " + plain, "Show"}},
        {"Y", "hall_plan.pic", true, {"Deciphered " + enciphered, "Show"}},
        {"y", "hall_plan.png", true, {"File " + plain}},  // only "Y" shows it
        {"Y", "arena.jpg", false, {}},                    // not shipped
        {"Y", "", false, {}},
        {"Y", "../outside.png", false, {}},  // a name may not lead out of the folder
        {"Y", "images", false, {}},          // no file
    };
    const char* sections[] = {"H1", "H2"};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.showMap) + " " + c.picture);
        window_.calls.clear();
        module_.SetShowMapPicture(c.showMap);
        screens_.backPic = c.picture;
        // Sections alternate between H1 and H2, because choosing the section already loaded would
        // load nothing.
        screens_.sections.push_back(sections[n++ % 2]);
        module_.actSelectSectionExecute();
        ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
        ASSERT_TRUE(module_.SectionLoaded());
        std::vector<std::string> expected{"Close"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(window_.calls, expected);
        EXPECT_EQ(module_.SectionPicture(), c.picture);
        EXPECT_EQ(module_.SectionPictureAvailable(), c.available);
        EXPECT_EQ(module_.actShowSectionPICUpdate(), c.available);
        // The picture is shown exactly when the expected calls end in Show, that is when there are
        // two of them.
        EXPECT_EQ(module_.SectionPictureShown(), c.calls.size() == 2);
    }
    // The enciphered file came out as the plain picture's very bytes.
    module_.SetShowMapPicture("N");
    screens_.backPic = "hall_plan.pic";
    screens_.sections.push_back("H1");
    module_.actSelectSectionExecute();
    // Deciphering the .pic yields the very bytes of the .png, and it happens even under "N", where
    // the picture isn't shown.
    EXPECT_EQ(window_.bytes, ReadFile(plain));
}

TEST_F(SectionPictureTest, TheButtonShowsThenClosesAndClosingByHandLetsItShowAgain) {
    screens_.backPic = "hall_plan.png";
    Open("P0000001", "H1");
    window_.calls.clear();
    // The button toggles: the first press shows the picture and the second closes it.
    module_.actShowSectionPICExecute();
    EXPECT_TRUE(module_.SectionPictureShown());
    module_.actShowSectionPICExecute();
    EXPECT_FALSE(module_.SectionPictureShown());
    module_.actShowSectionPICExecute();
    // Telling the module the window was closed by hand makes the next press show the picture
    // instead of closing it; the recorded calls are Show, Close, Show, Show.
    module_.SetSectionPictureShown(false);  // the window's own close button
    module_.actShowSectionPICExecute();
    EXPECT_TRUE(module_.SectionPictureShown());
    EXPECT_EQ(window_.calls, (std::vector<std::string>{"Show", "Close", "Show", "Show"}));

    // A picture gone since the load: the button does nothing.
    std::filesystem::remove(Image("hall_plan.png"));
    window_.calls.clear();
    module_.actShowSectionPICExecute();
    EXPECT_TRUE(window_.calls.empty());
}

TEST_F(SectionPictureTest, AnEncipheredPictureThatCannotBeDecipheredFailsTheSectionLoad) {
    const std::string stream = ReadFile(Image("hall_plan.pic"));
    // Cutting the last 10 bytes makes deciphering fail, and that fails the whole section load. The
    // error dialog shows only the fixed prefix, since the cause text may vary.
    std::ofstream(Image("broken.pic"), std::ios::binary) << stream.substr(0, stream.size() - 10);
    screens_.backPic = "broken.pic";
    Open("P0000001", "H1");
    ASSERT_EQ(dialogs_->Records().size(), 1u);
    EXPECT_EQ(dialogs_->Last().kind, DialogKind::Error);
    EXPECT_EQ(dialogs_->Last().caption, "错误");
    EXPECT_EQ(dialogs_->Last().text.rfind("无法获取分区的数据，原因如下: ", 0), 0u) << dialogs_->Last().text;
    EXPECT_FALSE(module_.SectionLoaded());
    EXPECT_FALSE(module_.SectionPictureAvailable());
}

TEST(SectionPicturePathTest, OnlyNamesInsideThePictureFolder) {
    // Names resolve to <program dir>/images/<name>, with subfolders allowed. An empty or absolute
    // name, or one whose ".." steps lead out of images, gives "".
    SetProgramDirForTesting("/opt/qor");
    const std::pair<const char*, const char*> cases[] = {
        {"hall_plan.png", "/opt/qor/images/hall_plan.png"},
        {"halls/stalls.png", "/opt/qor/images/halls/stalls.png"},
        {"", ""},
        {"/etc/passwd", ""},
        {"../CONFIGURE.CONF", ""},
        {"halls/../../x.png", ""},
    };
    for (const auto& [name, path] : cases) EXPECT_EQ(SectionPicturePath(name), path) << name;
    SetProgramDirForTesting("");
}

// --- the ticket face of the repair road ------------------------------------------

TEST_F(CDTicketOfficeShowDemoTest, TheRepairsFaceTakesTheSectionsPictureInItsPictureElements) {
    LoginAs("zhangw");
    Open("P0000001", "H1");  // only the general face lists the stalls
    // SetTicketFace hands the recorder the module's face list and its cdsTicket2 set.
    testing::RecordingTicketFace face;
    module_.SetTicketFace(&face);
    EXPECT_EQ(face.faces, &module_.cdsFace);
    EXPECT_EQ(face.ticket, &module_.cdsTicket2);
    struct Case {
        const char* extra;
        const char* backPic;
        const char* fitted;
    };
    // In an image element's bar-separated EXTRASTRING, the last field is replaced by the section's
    // BACKPIC with blanks trimmed, so "  " leaves it empty. A string without bars is replaced
    // whole.
    const Case cases[] = {
        {"pic|frame|old.bmp", "hall_plan.png", "pic|frame|hall_plan.png"},
        {"pic|frame|old.bmp", "  ", "pic|frame|"},
        {"old.bmp", "hall_plan.png", "hall_plan.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra + std::string(" + ") + c.backPic);
        module_.cdsSection.Edit();
        module_.cdsSection.FieldByName("BACKPIC").SetAsString(c.backPic);
        module_.cdsSection.Post();
        ASSERT_TRUE(module_.cdsFace.Locate("TICKETSTYLE", Variant("1")));
        platform::TClientDataSet& elements = *module_.cdsElement();
        ASSERT_TRUE(elements.Locate("ELEMENTTYPE", Variant("TSImage")));
        elements.Edit();
        elements.FieldByName("EXTRASTRING").SetAsString(c.extra);
        elements.Post();
        // The cursor is moved off the first element so the check below shows LocateTicketFace
        // rewinding it.
        elements.Last();
        face.calls.clear();
        module_.LocateTicketFace();
        EXPECT_EQ(module_.cdsFace.FieldByName("TICKETSTYLE").AsString(), "1");
        EXPECT_EQ(face.elements, module_.cdsElement());
        EXPECT_EQ(elements.RecNo(), 1);
        ASSERT_TRUE(elements.Locate("ELEMENTTYPE", Variant("TSImage")));
        EXPECT_EQ(elements.FieldByName("EXTRASTRING").AsString(), c.fitted);
        EXPECT_EQ(face.calls, (std::vector<std::string>{"UpdateFace", "UpdateElements", "Repaint"}));
    }
    // Detaches the local recorder before it goes out of scope.
    module_.SetTicketFace(nullptr);
}

// --- the repair's server calls ------------------------------------------------------

TEST_F(ModuleFixture, TheRepairReadsTheSeatsOrderWithTheSeatCodeBoundAndAsksTheServerForItsTicket) {
    // Seat 1234567 is sold (STATUS A) under order O1 and seat 7 is free. The seat read is scripted
    // under the query text "QOR_SEAT_SHOW A".
    testing::ScopedRecordingServer server;
    server->Answer("GetPrice", testing::TextPacket({"PRICELEVEL", "PRICE"}, {{"A", "100"}}));
    server->Answer("GetSeat", testing::TextPacket({"SEATCODE", "ORDERCODE", "STATUS", "KIND", "SELECTED"},
                                                  {{"1234567", "O1", "A", "N", "N"}, {"7", "", "F", "N", "N"}}));
    server->Answer("GetTicketFace", testing::TextPacket({"TICKETSTYLE"}, {{"1"}}));
    server->Answer("QOR_SEAT_SHOW A", testing::TextPacket({"IsGift", "SaleClassCode", "PRODUCTCODE", "OrderCode"},
                                                          {{"N", "SC01", "P0000001", "O1"}}));
    Login(testing::MakeContext("zhangw", "BO001", "G", "TC001"));
    screens_.choices.push_back(HallChoice("P0000001"));
    screens_.sections.push_back("H1");
    module_.actSelectProductExecute();
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    // Every confirmation is answered yes, so the repair goes ahead.
    dialogs_->SetDefaultConfirm(platform::IDYES);
    server->ClearCalls();

    // The order lookup binds the seat code as one numeric parameter; neither the code nor a quote
    // appears in the SQL text.
    module_.actrepSaleExecute();
    const auto reads = server->QueriesOn("QOR_SEAT_SHOW A");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].params.size(), 1u);
    EXPECT_EQ(reads[0].params.at(0).AsNumber(), 1234567);
    EXPECT_EQ(reads[0].args[1].find("1234567"), std::string::npos);
    EXPECT_EQ(reads[0].args[1].find('\''), std::string::npos);
    // No ticket answered (the server answers a stored one itself), and no
    // other till printing it: skipped without a word, nothing printed or
    // confirmed; then the seats are read again.
    EXPECT_EQ(server->Ops(),
              (std::vector<std::string>{"GetData", "OutputTicket", "TicketPrintingElsewhere", "GetSeat"}));
    // OutputTicket gets the context, the seat, face style "1", the gift flag, the sale class and
    // the product, taken from the seat's order row.
    EXPECT_EQ(server->CallsOf("OutputTicket")[0].args,
              (std::vector<std::string>{module_.ContextText(), "1234567", "1", "N", "SC01", "P0000001"}));
    EXPECT_EQ(server->CallsOf("TicketPrintingElsewhere")[0].args,
              (std::vector<std::string>{module_.ContextText(), "1234567", "P0000001"}));
    EXPECT_EQ(dialogs_->Records().size(), 1u);  // the confirmation only
    EXPECT_FALSE(module_.cdsSeat.Filtered());
    // After the repair the seat filter is off and both scripted seats are read back.
    EXPECT_EQ(module_.cdsSeat.RecordCount(), 2);

    // Another till prints it now: still nothing printed, and the clerk is told where.
    server->Answer("TicketPrintingElsewhere", testing::TextPacket({"PLACE"}, {{"池座1排5号"}}));
    server->ClearCalls();
    module_.actrepSaleExecute();
    EXPECT_EQ(server->CallsOf("TicketPrinted").size(), 0u);
    EXPECT_EQ(dialogs_->Last().text, platform::TicketPrintingElsewhereText("池座1排5号"));
}

}  // namespace
}  // namespace qor
