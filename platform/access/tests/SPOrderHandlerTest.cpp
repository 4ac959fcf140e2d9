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

class SPOrderHandlerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = (std::filesystem::temp_directory_path() / "qor-privilege-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir_.data()), nullptr);
        CreateDemoDatabase(dir_ + "/qor.db", "privilege-pass");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    void SetUp() override {
        EmbeddedServer::Connect(dir_ + "/qor.db");
        for (const char* user : {"wangjg", "lina", "zhangw", "liuy"})
            ASSERT_TRUE(Server().Login(user, "privilege-pass").has_value()) << user;
    }
    void TearDown() override { SetServer(nullptr); }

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
    const Case cases[] = {
        {"zhangw", "BO001", "G", true, true},   // by its group
        {"liuy", "BO002", "G", false, false},   // the user's own "N" outranks the group's grant
        {"wangjg", "DF001", "A", true, true},   // by the level
        {"lina", "TC001", "C", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        const std::string context = ContextOf(c.user, c.group, c.level);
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
    privileges.InitialGetPrivileges(ContextOf("zhangw", "BO001", "G"), "9");
    EXPECT_FALSE(privileges.CanSelectMember());

    privileges.InitialGetPrivileges(ContextOf("zhangw", "BO001", "G"), "2");
    SetServer(nullptr);
    EXPECT_THROW(privileges.InitialGetPrivileges(ContextOf("zhangw", "BO001", "G"), "2"), ServerError);
    EXPECT_FALSE(privileges.CanSelectMember());
}

}  // namespace
}  // namespace qor::platform
