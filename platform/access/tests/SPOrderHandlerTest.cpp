// Module privileges of the demo operators, read from a fresh demo database.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "AppServer.h"
#include "EmbeddedServer.h"
#include "QORContext.h"
#include "ServerConnection.h"
#include "SPOrderHandler.h"

namespace qor::platform {
namespace {

// One demo database serves the whole suite; each test connects the embedded server to it and logs
// the four demo operators in before checking their privileges.
class SPOrderHandlerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp rewrites the trailing XXXXXX of this buffer in place, which is why dir_ is
        // passed as a mutable data pointer; afterwards dir_ holds the created directory's name.
        dir_ = (std::filesystem::temp_directory_path() / "qor-privilege-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir_.data()), nullptr);
        // Created once per suite; the password given here is the one every login in SetUp uses.
        CreateDemoDatabase(dir_ + "/qor.db", "privilege-pass");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    void SetUp() override {
        // Reconnected for every test because TearDown, and the failed-load test, clear the server.
        EmbeddedServer::Connect(dir_ + "/qor.db");
        // A failed login stops SetUp, and the streamed name tells which operator was refused.
        for (const char* user : {"wangjg", "lina", "zhangw", "liuy"})
            ASSERT_TRUE(Server().Login(user, "privilege-pass").has_value()) << user;
    }
    void TearDown() override { SetServer(nullptr); }

    // Builds the serialized login context handed to InitialGetPrivileges; only the node code is
    // fixed, at "01".
    static std::string ContextOf(const std::string& user, const std::string& group, const std::string& level) {
        qor::TQORContext context;
        context.SetLoginNodeCode("01");
        context.SetLoginUserCode(user);
        context.SetLoginGroupCode(group);
        context.SetLoginUserLevel(level);
        return context.AsString();
    }

    static std::string dir_;
};
std::string SPOrderHandlerTest::dir_;

TEST_F(SPOrderHandlerTest, TheMostSpecificEntryDecidesPerModule) {
    struct Case {
        const char* user;
        const char* group;
        const char* level;
        bool selectMember;  // module "2"
        bool tempInfo;      // module "3"
    };
    // Expected answers per operator: selectMember is read after loading module "2", tempInfo after
    // loading module "3"; each privilege is expected false in the other module.
    const Case cases[] = {
        {"zhangw", "BO001", "G", true, true},   // by its group
        {"liuy", "BO002", "G", false, false},   // the user's own "N" outranks the group's grant
        {"wangjg", "DF001", "A", true, true},   // by the level
        {"lina", "TC001", "C", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        const std::string context = ContextOf(c.user, c.group, c.level);
        // A separate handler per module, so each expectation reads only what its own load granted.
        TSPOrderHandler sale;
        sale.InitialGetPrivileges(context, "2");
        EXPECT_EQ(sale.ModuleCode(), "2");
        EXPECT_EQ(sale.CanSelectMember(), c.selectMember);
        EXPECT_FALSE(sale.CanTempInfo());  // granted only in the cart's module

        TSPOrderHandler cart;
        cart.InitialGetPrivileges(context, "3");
        EXPECT_EQ(cart.CanTempInfo(), c.tempInfo);
        EXPECT_FALSE(cart.CanSelectMember());
    }
}

TEST_F(SPOrderHandlerTest, ALoadReplacesTheEarlierOneAndAFailedLoadGrantsNothing) {
    TSPOrderHandler privileges;
    privileges.InitialGetPrivileges(ContextOf("zhangw", "BO001", "G"), "2");
    ASSERT_TRUE(privileges.CanSelectMember());
    // Loading module "9" after a grant in "2" must leave nothing of the earlier load.
    privileges.InitialGetPrivileges(ContextOf("zhangw", "BO001", "G"), "9");
    EXPECT_FALSE(privileges.CanSelectMember());

    // Reloaded first so the grant is on again; the false after the failed load then shows that the
    // failure cleared it.
    privileges.InitialGetPrivileges(ContextOf("zhangw", "BO001", "G"), "2");
    SetServer(nullptr);
    // With no server the load must raise ServerError rather than return.
    EXPECT_THROW(privileges.InitialGetPrivileges(ContextOf("zhangw", "BO001", "G"), "2"), ServerError);
    EXPECT_FALSE(privileges.CanSelectMember());
}

TEST_F(SPOrderHandlerTest, EachOrderHandlingAnswerIsGivenToSomeDemoOperator) {
    struct Case {
        const char* user;
        const char* group;
        const char* level;
        bool callCentre, web, editOthers;
        int groupScope;
        bool mustName, mustPhone, mustId;
        const char* customerColumns;  // of the export, 1 to 4, "-" for none granted
        bool toExcel;
    };
    const Case cases[] = {
        {"wangjg", "DF001", "A", true, true, true, 1, false, false, false, "1234", true},
        {"lina", "TC001", "C", true, true, false, -1, false, true, false, "12", true},
        {"zhangw", "BO001", "G", true, false, false, 0, true, false, true, "-", false},
        {"liuy", "BO002", "G", false, true, false, 0, false, false, false, "34", false},  // his "N" outranks the group
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        TSPOrderHandler privileges;
        privileges.InitialGetPrivileges(ContextOf(c.user, c.group, c.level), "2");
        EXPECT_EQ(privileges.CanViewOrders(2), c.callCentre);
        EXPECT_EQ(privileges.CanViewOrders(3), c.web);
        EXPECT_FALSE(privileges.CanViewOrders(1));
        EXPECT_EQ(privileges.CanEditOtherUserOrdersInfo(), c.editOthers);
        // groupScope is an int; the table expects 1, -1 and 0 from the demo operators.
        EXPECT_EQ(privileges.CanSeachOtherGroupOrders(), c.groupScope);
        EXPECT_EQ(privileges.MustHaveNameInSearch(), c.mustName);
        EXPECT_EQ(privileges.MustHavePhoneOrCellPhoneInSearch(), c.mustPhone);
        EXPECT_EQ(privileges.MustHaveIDNumberInSearch(), c.mustId);
        std::string columns;
        // Fields 0 and 5 lie just outside the expected 1 to 4 and are probed too; lina's "12"
        // means only fields 1 and 2 answered true.
        for (int field = 0; field <= 5; ++field)
            if (privileges.CanCustomerToExcel(field)) columns += std::to_string(field);
        EXPECT_EQ(columns.empty() ? "-" : columns, c.customerColumns);
        EXPECT_EQ(privileges.CanToExcel(), c.toExcel);

        // The cart's module grants none of them.
        TSPOrderHandler cart;
        cart.InitialGetPrivileges(ContextOf(c.user, c.group, c.level), "3");
        // One combined check: any of the three being true fails it.
        EXPECT_FALSE(cart.CanViewOrders(2) || cart.CanViewOrders(3) || cart.CanToExcel());
        EXPECT_EQ(cart.CanSeachOtherGroupOrders(), 0);
    }
}

}  // namespace
}  // namespace qor::platform
