// The process's connection and the pipe classes that forward to it.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "AppServer.h"
#include "CADBPipe.h"
#include "EmbeddedServer.h"
#include "ProgramDir.h"
#include "QORContext.h"

namespace qor::platform {
namespace {

// Records each call and answers what the test set.
class RecordingServer : public IServerConnection {
public:
    // One recorded call. For Login, sql holds the user code and context stays empty.
    struct Call {
        std::string op, context, sql;
        std::vector<Variant> params;
    };

    DataPacket GetData(const std::string& context, const std::string& sql,
                       const std::vector<Variant>& params) override {
        calls.push_back({"GetData", context, sql, params});
        return packet;
    }
    int ExecSQL(const std::string& context, const std::string& sql, const std::vector<Variant>& params) override {
        calls.push_back({"ExecSQL", context, sql, params});
        return execResult;
    }
    // Records the user code and answers no operator.
    std::optional<OperatorInfo> Login(const std::string& userCode, const std::string&) override {
        calls.push_back({"Login", "", userCode, {}});
        return std::nullopt;
    }

    std::vector<Call> calls;
    DataPacket packet;
    // Defaults to 1, so a fresh server's ExecSQL answer differs from the 0 set for the first
    // server below.
    int execResult = 1;
};

class AccessTest : public ::testing::Test {
protected:
    // Clears the process's connection so that one test's server never reaches the next test.
    void TearDown() override { SetServer(nullptr); }
};

// With no connection, Server() and both pipe classes raise ServerError rather than returning
// something empty.
TEST_F(AccessTest, WithoutAConnectionEveryCallFails) {
    SetServer(nullptr);
    EXPECT_FALSE(HasServer());
    EXPECT_THROW(Server(), ServerError);
    EXPECT_THROW(TCADBPipe().GetData("ctx", "select 1"), ServerError);
    EXPECT_THROW(TCADBPipe2().ExecSQL("ctx", "delete from T"), ServerError);
}

TEST_F(AccessTest, PipesForwardTheirArgumentsAndAnswers) {
    auto first = std::make_shared<RecordingServer>();
    FieldDef name;
    name.name = "CName";
    name.size = 20;
    first->packet.fields.push_back(name);
    first->packet.rows.push_back({RowKind::Unchanged, {Variant("东方")}, {}});
    // Set to 0 so the later ExecSQL on the second server, which answers its default 1, proves the
    // call went elsewhere.
    first->execResult = 0;
    SetServer(first);
    ASSERT_TRUE(HasServer());

    const DataPacket p = TCADBPipe().GetData("ctx-1", "select CName from QOR_GROUP where GroupCode = ?", {"BO001"});
    EXPECT_EQ(p, first->packet);
    EXPECT_EQ(TCADBPipe2().GetData("ctx-2", "select 1"), first->packet);
    EXPECT_EQ(TCADBPipe2().ExecSQL("ctx-3", "update T set A = ?", {1, Variant()}), 0);

    ASSERT_EQ(first->calls.size(), 3u);
    EXPECT_EQ(first->calls[0].op, "GetData");
    EXPECT_EQ(first->calls[0].context, "ctx-1");
    // The brace list turns "BO001" into a Variant, and it arrives as the only parameter.
    EXPECT_EQ(first->calls[0].params, std::vector<Variant>{Variant("BO001")});
    EXPECT_EQ(first->calls[1].context, "ctx-2");
    EXPECT_TRUE(first->calls[1].params.empty());
    EXPECT_EQ(first->calls[2].op, "ExecSQL");
    EXPECT_EQ(first->calls[2].sql, "update T set A = ?");
    // The null Variant survives as the second parameter, in order.
    EXPECT_EQ(first->calls[2].params, (std::vector<Variant>{Variant(1), Variant()}));

    // A new connection takes the place of the old one for later calls.
    auto second = std::make_shared<RecordingServer>();
    SetServer(second);
    // The answer 1 comes from the second server, and the first server's three calls stay
    // unchanged. A pipe made after SetServer reaches the new connection.
    EXPECT_EQ(TCADBPipe2().ExecSQL("ctx-4", "delete from T"), 1);
    EXPECT_EQ(first->calls.size(), 3u);
    ASSERT_EQ(second->calls.size(), 1u);
    EXPECT_EQ(second->calls[0].context, "ctx-4");
}

TEST_F(AccessTest, EmbeddedServerServesTheProcess) {
    std::string dir = (std::filesystem::temp_directory_path() / "qor-access-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in dir's own buffer, which creates a unique directory.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string file = dir + "/qor.db";
    // Opening a database file that does not exist yet throws, before the demo database is created.
    EXPECT_THROW(EmbeddedServer::Open(file), ServerError);
    CreateDemoDatabase(file, "access-pass");

    // Installs the embedded server as the process's connection, so Server() and both pipes reach
    // it.
    EmbeddedServer::Connect(file);
    const auto op = Server().Login("wangjg", "access-pass");  // P0000007 is one of his being changed
    ASSERT_TRUE(op.has_value());
    qor::TQORContext context;
    context.SetLoginNodeCode(op->nodeCode);
    context.SetLoginUserCode(op->userCode);
    const std::string ctx = context.AsString();

    const DataPacket p = TCADBPipe().GetData(ctx, "select ISVALID from QOR_SYSINFO_SHOW where CUSTOMMODULE = ?",
                                             {"COUNT_DOWN"});
    ASSERT_EQ(p.rows.size(), 1u);
    // The lowercase name finds the ISVALID column.
    EXPECT_EQ(p.rows[0].values[static_cast<std::size_t>(p.FieldIndex("isvalid"))], Variant("5"));
    // The insert reports one affected row, and the read below returns the stored price as the
    // double 8.0.
    EXPECT_EQ(TCADBPipe2().ExecSQL(ctx, "insert into qor_xv_price (PRODUCTCODE, SHOWPRICEID, SALEPRICE) values (?, ?, ?)",
                                   {"P0000007", "SP-1", 8.0}),
              1);
    EXPECT_EQ(TCADBPipe2().GetData(ctx, "select SALEPRICE from qor_xv_price where SHOWPRICEID = 'SP-1'").rows[0].values[0],
              Variant(8.0));
    // Drops the connection before its database file is removed.
    SetServer(nullptr);
    std::filesystem::remove_all(dir);
}

TEST_F(AccessTest, DefaultDatabaseLivesBesideTheProgram) {
    // The default file is the data subdirectory of the program's directory.
    EXPECT_EQ(EmbeddedServer::DefaultDatabaseFile(), qor::ProgramDir() + "/data/qor.db");
}

}  // namespace
}  // namespace qor::platform
