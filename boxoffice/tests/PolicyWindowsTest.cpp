// The seat-sale module fills and places the package-policy and child-policy
// windows after a newly chosen performance.

#include <gtest/gtest.h>

#include "BoxOfficeTestSupport.h"
#include "CDTicketOfficeShow.h"
#include "DemoChoices.h"
#include "RecordingDialogService.h"
#include "ScriptedScreens.h"
#include "ScriptedSeatMap.h"
#include "ServerConnection.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

using platform::DataPacket;

// What the module made of the two windows.
class RecordedWindows : public IPolicyWindows {
public:
    // -1 marks a coordinate the module never set. The child window's height always stays -1,
    // because ShowChildPolicy takes no height.
    struct Window {
        bool shown = false;
        int left = -1, top = -1, height = -1;
    };

    // The module places both windows from this width. The tests expect left = width − 300: 1280
    // gives 980 and 1000 gives 700.
    int MainFormWidth() const override { return width; }
    // Each show or hide adds one to its counter, so a test can prove that a call touched neither
    // window.
    void ShowSuitePolicies(const std::vector<std::string>& l, int left, int top, int height) override {
        lines = l;
        suite = {true, left, top, height};
        ++suiteChanges;
    }
    void HideSuitePolicies() override {
        suite.shown = false;
        ++suiteChanges;
    }
    void ShowChildPolicy(const std::string& text, int left, int top) override {
        childText = text;
        child = {true, left, top, -1};
        ++childChanges;
    }
    void HideChildPolicy() override {
        child.shown = false;
        ++childChanges;
    }

    int width = 1280;
    std::vector<std::string> lines;
    std::string childText;
    Window suite, child;
    int suiteChanges = 0, childChanges = 0;
};

// Levels are taken from the eight letters, so rows may range from 0 to 8. Row i has TICKETNUM 3,
// PRICE 100·(i+1) and TOTALPRICES 240·(i+1); for example, i = 1 gives B, 3, 200, 480.
DataPacket Policies(int rows) {
    std::vector<std::vector<std::string>> values;
    const char* levels = "ABCDEFGH";
    for (int i = 0; i < rows; ++i)
        values.push_back({std::string(1, levels[i]), "3", std::to_string(100 * (i + 1)), std::to_string(240 * (i + 1))});
    return testing::TextPacket({"PRICELEVEL", "TICKETNUM", "PRICE", "TOTALPRICES"}, values);
}

// A single child row with code C01 and the given description.
DataPacket Child(const std::string& description) {
    return testing::TextPacket({"CHILDCODE", "DESCRIPTION"}, {{"C01", description}});
}

class PolicyWindowsTest : public ::testing::Test {
protected:
    // The module reaches the implementation through the global TicketOfficeShowImpl, and TearDown
    // clears it so no test keeps a pointer into a destroyed fixture.
    void SetUp() override {
        TicketOfficeShowImpl = &impl_;
        module_.SetSeatMap(&map_);
        module_.SetScreens(&screens_);
        module_.SetPolicyWindows(&windows_);
        impl_.SetContext(testing::MakeContext("zhangw", "BO001", "G", "TC001"));
    }
    void TearDown() override { TicketOfficeShowImpl = nullptr; }

    // dialogs_ is declared before scopedDialogs_, so the service exists when the scope installs it
    // and outlives the scope's destruction.
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scopedDialogs_{dialogs_};
    TTicketOfficeShowImpl impl_;
    TCDTicketOfficeShow module_;
    testing::ScriptedSeatMap map_{module_};
    testing::ScriptedScreens screens_;
    RecordedWindows windows_;
};

TEST_F(PolicyWindowsTest, RowsGiveTheHeightAndTheChildWindowGoesBelow) {
    const struct {
        int rows;
        int height;  // of the package window
        int childTop;
    } cases[] = {{1, 60, 90}, {2, 85, 115}, {5, 160, 190}, {8, 235, 265}};
    for (const auto& c : cases) {
        // Each case gets a fresh recording server, so answers from an earlier case cannot be
        // reused.
        testing::ScopedRecordingServer server;
        server->Answer("QOR_SALECLASSLEVEL", Policies(c.rows));
        server->Answer("QOR_PRODUCT_CHILD", Child("1.2米以下儿童谢绝入场"));
        module_.GetSalePoliciesBySuite();
        EXPECT_TRUE(windows_.suite.shown) << c.rows;
        EXPECT_EQ(windows_.suite.height, c.height) << c.rows;
        EXPECT_EQ(windows_.suite.top, 30) << c.rows;
        EXPECT_EQ(windows_.suite.left, 980) << c.rows;
        EXPECT_EQ(windows_.lines.size(), static_cast<std::size_t>(c.rows));
        EXPECT_TRUE(windows_.child.shown) << c.rows;
        EXPECT_EQ(windows_.child.top, c.childTop) << c.rows;
        EXPECT_EQ(windows_.child.left, 980) << c.rows;
        EXPECT_EQ(windows_.childText, "1.2米以下儿童谢绝入场");
        // The module's policy dataset keeps one row per level row answered.
        EXPECT_EQ(module_.cdsSalePoliciesBySuite.RecordCount(), c.rows);
    }
}

TEST_F(PolicyWindowsTest, EachLineNamesItsLevelAndTellsCountPriceAndTotal) {
    testing::ScopedRecordingServer server;
    server->Answer("QOR_SALECLASSLEVEL", Policies(2));
    module_.GetSalePoliciesBySuite();
    EXPECT_EQ(windows_.lines, (std::vector<std::string>{"A=该颜色票购买3张（100元/张）总价240元",
                                                        "B=该颜色票购买3张（200元/张）总价480元"}));
}

TEST_F(PolicyWindowsTest, WithoutPoliciesThePackageWindowHidesAndTheChildWindowTakesItsTop) {
    testing::ScopedRecordingServer server;
    server->Answer("QOR_SALECLASSLEVEL", Policies(3));
    module_.GetSalePoliciesBySuite();
    ASSERT_TRUE(windows_.suite.shown);
    // At width 1000 the child window moves to left 700, and with the package window hidden it
    // takes the package window's top of 30.
    windows_.width = 1000;
    server->Answer("QOR_SALECLASSLEVEL", Policies(0));
    server->Answer("QOR_PRODUCT_CHILD", Child("儿童一人一票"));
    module_.GetSalePoliciesBySuite();
    EXPECT_FALSE(windows_.suite.shown);
    EXPECT_TRUE(windows_.child.shown);
    EXPECT_EQ(windows_.child.top, 30);
    EXPECT_EQ(windows_.child.left, 700);
}

TEST_F(PolicyWindowsTest, AnEmptyOrMissingDescriptionHidesTheChildWindow) {
    const DataPacket answers[] = {
        Child(""),                                                       // the left join found nothing
        testing::TextPacket({"CHILDCODE", "DESCRIPTION"}, {}),           // unknown performance
    };
    for (const DataPacket& answer : answers) {
        testing::ScopedRecordingServer server;
        // The child window is shown first, so that the hide caused by the second answer can be
        // observed.
        server->Answer("QOR_PRODUCT_CHILD", Child("先显示"));
        module_.GetSalePoliciesBySuite();
        ASSERT_TRUE(windows_.child.shown);
        server->Answer("QOR_PRODUCT_CHILD", answer);
        module_.GetSalePoliciesBySuite();
        EXPECT_FALSE(windows_.child.shown);
    }
}

// The failure surfaces as a ServerError, and both counters staying at zero show that neither
// window was shown or hidden.
TEST_F(PolicyWindowsTest, APipeErrorReachesTheModuleAndLeavesTheWindowsAlone) {
    testing::ScopedRecordingServer server;
    server->Fail("GetData");
    EXPECT_THROW(module_.GetSalePoliciesBySuite(), platform::ServerError);
    EXPECT_EQ(windows_.suiteChanges, 0);
    EXPECT_EQ(windows_.childChanges, 0);
}

// On the demo: a new performance fills the windows, the same one again does not.
TEST_F(PolicyWindowsTest, ChoosingAPerformanceOnTheDemoFillsTheWindowsOnce) {
    testing::DemoServer demo;
    const std::string context = demo.ContextOf("zhangw");
    module_.SetContext(context);
    impl_.SetContext(context);
    screens_.choices.push_back(testing::HallChoice("P0000001"));
    screens_.sections.push_back("H1");
    module_.actSelectProductExecute();
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;

    ASSERT_EQ(windows_.lines.size(), 6u);
    EXPECT_EQ(windows_.lines.front(), "A=该颜色票购买3张（1280元/张）总价3072元");
    EXPECT_EQ(windows_.lines.back(), "F=该颜色票购买3张（480元/张）总价1152元");
    // Six lines give a height of 35 + 25·6 = 185 and a child top of 185 + 30 = 215. Line A's total
    // of 3072 is for 3 tickets at 1280 each.
    EXPECT_EQ(windows_.suite.height, 185);
    EXPECT_EQ(windows_.childText, "1.2米以下儿童谢绝入场");
    EXPECT_EQ(windows_.child.top, 215);

    // Choosing the same performance again leaves each counter at 1, so the windows are not
    // refilled.
    screens_.choices.push_back(testing::HallChoice("P0000001"));
    module_.actSelectProductExecute();
    EXPECT_EQ(windows_.suiteChanges, 1);
    EXPECT_EQ(windows_.childChanges, 1);
}

}  // namespace
}  // namespace qor
