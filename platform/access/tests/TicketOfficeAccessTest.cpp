// The box office's access classes: each call reaches the process's connection
// with its arguments in the order of the call, and the embedded server answers them.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <functional>

#include "AppServer.h"
#include "CASaleSearchShow.h"
#include "CATicketFaceShow.h"
#include "CATicketOffice.h"
#include "CATicketPartitionShow.h"
#include "ClientDataSet.h"
#include "EmbeddedServer.h"
#include "GroupMaxSaleMoney.h"
#include "MaxSaleTicketNum.h"
#include "QORContext.h"
#include "TicketOfficeServer.h"

namespace qor::platform {
namespace {

// Records each call as its name and arguments joined by "|".
class RecordingTicketOffice : public IServerConnection, public ITicketOfficeServer {
public:
    // The pipe's own operations answer empty, 0 and no operator; they are not recorded, so calls
    // holds only box office operations.
    DataPacket GetData(const std::string&, const std::string&, const std::vector<Variant>&) override { return {}; }
    int ExecSQL(const std::string&, const std::string&, const std::vector<Variant>&) override { return 0; }
    std::optional<OperatorInfo> Login(const std::string&, const std::string&) override { return std::nullopt; }

    // Every recorded operation answers with its own call text through Record, so a test can
    // compare both what reached the server and what came back.
    DataPacket GetSeat(const std::string& c, const std::string& section, const std::string& product) override {
        return Record("GetSeat|" + c + "|" + section + "|" + product);
    }
    DataPacket GetSaleClass(const std::string& c, const std::string& product) override {
        return Record("GetSaleClass|" + c + "|" + product);
    }
    DataPacket GetProductPrivilege(const std::string& c, const std::string& product) override {
        return Record("GetProductPrivilege|" + c + "|" + product);
    }
    DataPacket GetPrice(const std::string& c, const std::string& product) override {
        return Record("GetPrice|" + c + "|" + product);
    }
    DataPacket GetSection(const std::string& c, const std::string& product, const std::string& section) override {
        return Record("GetSection|" + c + "|" + product + "|" + section);
    }
    DataPacket GetTicketFace(const std::string& c, const std::string& product) override {
        return Record("GetTicketFace|" + c + "|" + product);
    }
    DataPacket GetValidPlaceBrief(const std::string& c, bool validOnly) override {
        // The flag is recorded as true or false so the two GetValidPlaceBrief cases can be told
        // apart.
        return Record("GetValidPlaceBrief|" + c + "|" + (validOnly ? "true" : "false"));
    }
    DataPacket GetProductClassBrief(const std::string& c) override { return Record("GetProductClassBrief|" + c); }
    DataPacket SearchProduct(const std::string& c, const DataPacket& conditions) override {
        // Kept so the test can compare the conditions packet with the one it passed in.
        searched = conditions;
        return Record("SearchProduct|" + c);
    }

    DataPacket CreateOrderAndBooking(bool isBook, const std::string& c, const std::string& product,
                                     const std::string& section, int seatCount, const DataPacket& delta) override {
        // packets is replaced, not appended to, so after each call it holds only that call's
        // packets in their argument order.
        packets = {delta};
        return Record(std::string("CreateOrderAndBooking|") + (isBook ? "true" : "false") + "|" + c + "|" + product +
                      "|" + section + "|" + std::to_string(seatCount));
    }
    int SaleAccount(const std::string& c, const std::string& params, const DataPacket& order,
                    const DataPacket& groupMoney, const DataPacket& payModes) override {
        packets = {order, groupMoney, payModes};
        Record("SaleAccount|" + c + "|" + params);
        // A fixed result lets the test see that the integer answer is passed back unchanged;
        // BatchAccount does the same with 16.
        return 7;
    }
    bool SaveFreeBookInfo(const std::string& c, const std::string& action, const std::string& saleSort,
                          const std::string& order, const DataPacket& data) override {
        Record("SaveFreeBookInfo|" + c + "|" + action + "|" + saleSort + "|" + order);
        packets = {data};
        // True only for the order "books", so a test can see both a true and a false answer
        // forwarded; ISAccountFail, ReleaseSeat and ReleaseBatch follow the same rule with their
        // own codes.
        return order == "books";
    }
    bool ISAccountFail(const std::string& c, const std::string& order) override {
        Record("ISAccountFail|" + c + "|" + order);
        return order == "fails";
    }
    bool ReleaseSeat(const std::string& c, const std::string& order) override {
        Record("ReleaseSeat|" + c + "|" + order);
        return order == "releases";
    }
    DataPacket CreateOrderByBatch(const std::string& batch, const std::string& c, const std::string& product,
                                  const std::string& section, int seatCount, const DataPacket& delta) override {
        packets = {delta};
        return Record("CreateOrderByBatch|" + batch + "|" + c + "|" + product + "|" + section + "|" +
                      std::to_string(seatCount));
    }
    bool ReleaseBatch(const std::string& c, const std::string& batch) override {
        Record("ReleaseBatch|" + c + "|" + batch);
        return batch == "releases";
    }
    int BatchAccount(const std::string& c, const std::string& params, const std::string& batch,
                     const DataPacket& cartList, const DataPacket& groupMoney, const DataPacket& payLines) override {
        packets = {cartList, groupMoney, payLines};
        Record("BatchAccount|" + c + "|" + params + "|" + batch);
        return 16;
    }
    DataPacket GetSaleClassByBatch(const std::string& c, const std::string& product,
                                   const std::string& saleClass) override {
        return Record("GetSaleClassByBatch|" + c + "|" + product + "|" + saleClass);
    }
    DataPacket GetSeatByBatch(const std::string& c, const std::string& order) override {
        return Record("GetSeatByBatch|" + c + "|" + order);
    }
    DataPacket OutputTicket(const std::string& c, std::int64_t seat, const std::string& kind, const std::string& gift,
                            const std::string& saleClass, const std::string& product) override {
        // The seat is 64-bit; the test passes 4200000001, above the 32-bit signed range, so a
        // narrowing on the way would change the recorded text.
        return Record("OutputTicket|" + c + "|" + std::to_string(seat) + "|" + kind + "|" + gift + "|" + saleClass +
                      "|" + product);
    }
    DataPacket GetTicketInfo(const std::string& c, const std::string& order, std::int64_t seat) override {
        return Record("GetTicketInfo|" + c + "|" + order + "|" + std::to_string(seat));
    }
    bool TicketPrinted(const std::string& c, const std::string& order, std::int64_t seat) override {
        Record("TicketPrinted|" + c + "|" + order + "|" + std::to_string(seat));
        return true;
    }
    bool TicketPrintFailed(const std::string& c, const std::string& order, std::int64_t seat) override {
        Record("TicketPrintFailed|" + c + "|" + order + "|" + std::to_string(seat));
        return true;
    }
    // Called from the print's renewal thread: counted apart from the other calls.
    bool RenewTicketPrintClaim(const std::string& c, const std::string& order, std::int64_t seat) override {
        // Counts only the arguments the print tests use and never calls Record, so the calls
        // vector is not touched from the renewal thread and calls.empty() stays true.
        if (c == "ctx" && order == "O4" && seat == 12) ++renewals;
        return true;
    }
    std::string TicketPrintingElsewhere(const std::string& c, std::int64_t seat, const std::string& product) override {
        Record("TicketPrintingElsewhere|" + c + "|" + std::to_string(seat) + "|" + product);
        // A fixed answer the test compares as it stands.
        return "1排5号";
    }
    int CheckSaleTicketNum(const std::string& c, int seatCount, const std::string& product) override {
        Record("CheckSaleTicketNum|" + c + "|" + std::to_string(seatCount) + "|" + product);
        // The negated count shows that the count reached the server and the answer came back: 6
        // gives -6.
        return -seatCount;
    }
    DataPacket QueryGroupMaxSaleMoney(const std::string& c, const std::string& fields,
                                      const std::string& conditions) override {
        return Record("QueryGroupMaxSaleMoney|" + c + "|" + fields + "|" + conditions);
    }
    bool CheckGroupSaleMoney(const std::string& node, const std::string& group, const std::string& c,
                             double money) override {
        // std::to_string of a double writes six decimals, so 99.5 is recorded as 99.500000.
        Record("CheckGroupSaleMoney|" + node + "|" + group + "|" + c + "|" + std::to_string(money));
        // Below 100 passes: 99.5 gives true and 100 gives false.
        return money < 100;
    }

    // Appends the call to calls and returns a packet of one String field CALL with one Unchanged
    // row holding the call text, which Answer and FieldByName("CALL") read back.
    DataPacket Record(const std::string& call) {
        calls.push_back(call);
        DataPacket answer;
        answer.fields.push_back(FieldDef{"CALL", FieldType::String, 0, false, {}});
        answer.rows.push_back({RowKind::Unchanged, {Variant(call)}, {}});
        return answer;
    }

    std::vector<std::string> calls;
    // Atomic because it is read by the test thread while RenewTicketPrintClaim may raise it from
    // another.
    std::atomic<int> renewals{0};
    DataPacket searched;
    // Packets of the last operation that takes any.
    std::vector<DataPacket> packets;
};

// A connection without the box office's operations.
class PipeOnlyServer : public IServerConnection {
public:
    // Implements only IServerConnection, so the access classes find no box office operations on it
    // and, as the refusal test expects, raise ServerError.
    DataPacket GetData(const std::string&, const std::string&, const std::vector<Variant>&) override { return {}; }
    int ExecSQL(const std::string&, const std::string&, const std::vector<Variant>&) override { return 0; }
    std::optional<OperatorInfo> Login(const std::string&, const std::string&) override { return std::nullopt; }
};

class TicketOfficeAccessTest : public ::testing::Test {
protected:
    // Clears the process's connection so a test's recording server never answers the next test.
    void TearDown() override { SetServer(nullptr); }
};

// The first value of the first row; at() throws on an empty packet, so an answer without rows
// fails the test instead of reading past the end.
std::string Answer(const DataPacket& p) { return p.rows.at(0).values.at(0).GetString(); }

TEST_F(TicketOfficeAccessTest, EachCallForwardsItsArgumentsInOrder) {
    // Installed as the process's connection, which every access object in the table reaches.
    auto server = std::make_shared<RecordingTicketOffice>();
    SetServer(server);
    DataPacket conditions;
    conditions.fields.push_back(FieldDef{"PLACECODE", FieldType::String, 16, false, {}});
    conditions.rows.push_back({RowKind::Unchanged, {Variant("TY001")}, {}});

    // Each lambda builds a fresh access object per call; only SearchProduct captures, by
    // reference, the conditions packet built above.
    const std::pair<std::function<DataPacket()>, const char*> cases[] = {
        {[] { return TCATicketOffice().GetSeat("ctx", "H1", "P0000001"); }, "GetSeat|ctx|H1|P0000001"},
        {[] { return TCATicketOffice().GetSaleClass("ctx", "P0000001"); }, "GetSaleClass|ctx|P0000001"},
        {[] { return TCATicketOffice().GetProductPrivilege("ctx", "P0000002"); }, "GetProductPrivilege|ctx|P0000002"},
        {[] { return TCATicketPartitionShow().GetPrice("ctx", "P0000003"); }, "GetPrice|ctx|P0000003"},
        {[] { return TCATicketPartitionShow().GetSection("ctx", "P0000004", "H2"); }, "GetSection|ctx|P0000004|H2"},
        {[] { return TCATicketFaceShow().GetTicketFace("ctx", "P0000005"); }, "GetTicketFace|ctx|P0000005"},
        {[] { return TCASaleSearchShow().GetValidPlaceBrief("ctx", true); }, "GetValidPlaceBrief|ctx|true"},
        {[] { return TCASaleSearchShow().GetValidPlaceBrief("ctx", false); }, "GetValidPlaceBrief|ctx|false"},
        {[] { return TCASaleSearchShow().GetProductClassBrief("ctx"); }, "GetProductClassBrief|ctx"},
        {[&] { return TCASaleSearchShow().SearchProduct("ctx", conditions); }, "SearchProduct|ctx"},
    };
    for (const auto& [call, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(Answer(call()), expected);  // the answer comes back unchanged
        EXPECT_EQ(server->calls.back(), expected);
    }
    // DataPacket equality: the conditions must reach the server as they were built.
    EXPECT_EQ(server->searched, conditions);
}

// A one-row packet of one String field, used as the delta, order, group money and pay mode
// packets.
DataPacket OneRow(const std::string& field, const std::string& value) {
    DataPacket p;
    p.fields.push_back(FieldDef{field, FieldType::String, 16, false, {}});
    p.rows.push_back({RowKind::Unchanged, {Variant(value)}, {}});
    return p;
}

TEST_F(TicketOfficeAccessTest, OrderCallsForwardArgumentsPacketsAndAnswers) {
    auto server = std::make_shared<RecordingTicketOffice>();
    SetServer(server);
    TCATicketOffice office;
    const DataPacket delta = OneRow("SEATCODE", "17");

    // The booking flag goes before the context.
    EXPECT_EQ(Answer(office.CreateOrderAndBooking(true, "ctx", "P0000001", "H1", 2, delta)),
              "CreateOrderAndBooking|true|ctx|P0000001|H1|2");
    // The delta is the only packet that creation passes on.
    EXPECT_EQ(server->packets, std::vector<DataPacket>{delta});
    EXPECT_EQ(Answer(office.CreateOrderAndBooking(false, "ctx", "P0000002", "H2", 1, delta)),
              "CreateOrderAndBooking|false|ctx|P0000002|H2|1");

    const DataPacket order = OneRow("ORDERCODE", "O1"), money = OneRow("GROUPCODE", "BO001"),
                     pay = OneRow("PAYMODECODE", "X");
    // Parameter text with its \r\n separators must pass through verbatim.
    EXPECT_EQ(office.SaleAccount("ctx", "Action=1\r\n", order, money, pay), 7);
    EXPECT_EQ(server->calls.back(), "SaleAccount|ctx|Action=1\r\n");
    // The three packets arrive in argument order.
    EXPECT_EQ(server->packets, (std::vector<DataPacket>{order, money, pay}));

    // "books" is the recording server's true case; "O5" gives false.
    EXPECT_TRUE(office.SaveFreeBookInfo("ctx", "1", "01", "books", order));
    EXPECT_FALSE(office.SaveFreeBookInfo("ctx", "8", "02", "O5", order));
    EXPECT_EQ(server->calls.back(), "SaveFreeBookInfo|ctx|8|02|O5");
    EXPECT_EQ(server->packets, std::vector<DataPacket>{order});

    EXPECT_TRUE(office.ISAccountFail("ctx", "fails"));
    EXPECT_FALSE(office.ISAccountFail("ctx", "O2"));
    EXPECT_EQ(server->calls.back(), "ISAccountFail|ctx|O2");
    EXPECT_TRUE(office.ReleaseSeat("ctx", "releases"));
    EXPECT_FALSE(office.ReleaseSeat("ctx", "O3"));
    EXPECT_EQ(server->calls.back(), "ReleaseSeat|ctx|O3");
    // The cart's calls: the cart code before the context in creation only.
    EXPECT_EQ(Answer(office.CreateOrderByBatch("B1", "ctx", "P0000001", "H1", 2, delta)),
              "CreateOrderByBatch|B1|ctx|P0000001|H1|2");
    EXPECT_EQ(server->packets, std::vector<DataPacket>{delta});
    EXPECT_TRUE(office.ReleaseBatch("ctx", "releases"));
    EXPECT_FALSE(office.ReleaseBatch("ctx", "B2"));
    EXPECT_EQ(server->calls.back(), "ReleaseBatch|ctx|B2");
    EXPECT_EQ(office.BatchAccount("ctx", "IsNeedCharge=False\r\nConnectJexByDB=Y", "B3", order, money, pay), 16);
    EXPECT_EQ(server->calls.back(), "BatchAccount|ctx|IsNeedCharge=False\r\nConnectJexByDB=Y|B3");
    EXPECT_EQ(server->packets, (std::vector<DataPacket>{order, money, pay}));
    EXPECT_EQ(Answer(office.GetSaleClassByBatch("ctx", "P0000001", "SC01")), "GetSaleClassByBatch|ctx|P0000001|SC01");
    EXPECT_EQ(Answer(office.GetSeatByBatch("ctx", "O5")), "GetSeatByBatch|ctx|O5");
    EXPECT_EQ(Answer(office.OutputTicket("ctx", 4200000001, "1", "N", "SC01", "P0000001")),
              "OutputTicket|ctx|4200000001|1|N|SC01|P0000001");
    EXPECT_EQ(Answer(office.GetTicketInfo("ctx", "O4", 12)), "GetTicketInfo|ctx|O4|12");
    // TicketPrinted and TicketPrintFailed answer true on the recording server whatever their
    // arguments, so only the recorded text tells them apart.
    EXPECT_TRUE(office.TicketPrinted("ctx", "O4", 12));
    EXPECT_EQ(server->calls.back(), "TicketPrinted|ctx|O4|12");
    EXPECT_TRUE(office.TicketPrintFailed("ctx", "O4", 12));
    EXPECT_EQ(server->calls.back(), "TicketPrintFailed|ctx|O4|12");
    EXPECT_EQ(office.TicketPrintingElsewhere("ctx", 12, "P0000001"), "1排5号");
    EXPECT_EQ(server->calls.back(), "TicketPrintingElsewhere|ctx|12|P0000001");
}

// A print that throws gives the seat's claim back and the printer's error
// goes on unchanged; a print that succeeds keeps the claim for TicketPrinted.
TEST_F(TicketOfficeAccessTest, AFailedPrintGivesItsClaimBack) {
    auto server = std::make_shared<RecordingTicketOffice>();
    SetServer(server);
    TCATicketOffice office;

    int printed = 0;
    // A print that succeeds runs the callback exactly once and gives nothing back to the server.
    office.PrintIssuedTicket("ctx", "O4", 12, [&] { ++printed; });
    EXPECT_EQ(printed, 1);
    // The streamed front() runs only when the expectation fails, that is when calls is not empty.
    EXPECT_TRUE(server->calls.empty()) << server->calls.front();

    try {
        // The callback's exception must leave PrintIssuedTicket as it was thrown; ADD_FAILURE
        // marks the case where it returned instead.
        office.PrintIssuedTicket("ctx", "O4", 12, [] { throw std::runtime_error("printer out of paper"); });
        ADD_FAILURE() << "the printer's error was swallowed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "printer out of paper");
    }
    ASSERT_FALSE(server->calls.empty());
    // The given-back claim is reported with the same context, order and seat as the print.
    EXPECT_EQ(server->calls.back(), "TicketPrintFailed|ctx|O4|12");
}

// A print that waits long for its printer renews the seat's claim while it
// runs, so that no other till takes the print over meanwhile; a short one
// renews nothing.
TEST_F(TicketOfficeAccessTest, APrintRenewsItsClaimWhileItRuns) {
    auto server = std::make_shared<RecordingTicketOffice>();
    SetServer(server);
    TCATicketOffice office;
    // A print that returns at once sees no renewal.
    office.PrintIssuedTicket("ctx", "O4", 12, [] {});
    EXPECT_EQ(server->renewals.load(), 0);

    // The print goes on until the claim was renewed twice (at most a minute of waiting).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The last argument is a 5 ms duration; the callback polls every millisecond until two
    // renewals are counted, keeping the print running until the second one.
    office.PrintIssuedTicket(
        "ctx", "O4", 12,
        [&] {
            while (server->renewals.load() < 2 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        std::chrono::milliseconds(5));
    EXPECT_GE(server->renewals.load(), 2);
    // Renewals are not recorded, so any recorded call here means the claim was given back.
    EXPECT_TRUE(server->calls.empty()) << "nothing given back: " << server->calls.front();
    // The default renewal interval must be below half the claim's lifetime of
    // kTicketPrintClaimMinutes minutes, so at least two renewals fall within one lifetime.
    EXPECT_LT(kTicketPrintClaimRenewal, std::chrono::minutes(kTicketPrintClaimMinutes) / 2);
}

TEST_F(TicketOfficeAccessTest, CeilingServicesTakeTheirOwnArgumentOrder) {
    auto server = std::make_shared<RecordingTicketOffice>();
    SetServer(server);

    TMaxSaleTicketNum seats;
    // Called through the interface so the check covers the interface's argument order, not only
    // the class's.
    IMaxSaleTicketNum& seatCeiling = seats;
    EXPECT_EQ(seatCeiling.CheckSaleTicketNum("ctx", 6, "P0000001"), -6);
    EXPECT_EQ(server->calls.back(), "CheckSaleTicketNum|ctx|6|P0000001");

    TGroupMaxSaleMoney money;
    IGroupMaxSaleMoney& moneyCeiling = money;
    // The query fills this data set with the server's answer packet.
    TClientDataSet rows("GroupMoneyData");
    // Fields and conditions come before the context here; the server takes the context first.
    moneyCeiling.QueryGroupMaxSaleMoney("NodeCode\r\nGroupCode\r\n", "NodeCode='01'\r\n", "ctx", rows);
    // Record's answer has exactly one row, so the data set holds one record.
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.FieldByName("CALL").AsString(),
              "QueryGroupMaxSaleMoney|ctx|NodeCode\r\nGroupCode\r\n|NodeCode='01'\r\n");
    // A second query replaces the rows.
    moneyCeiling.QueryGroupMaxSaleMoney("NodeCode\r\n", "GroupCode='BO001'\r\n", "ctx", rows);
    // Still one row: the earlier answer is gone, not kept beside the new one.
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.FieldByName("CALL").AsString(), "QueryGroupMaxSaleMoney|ctx|NodeCode\r\n|GroupCode='BO001'\r\n");

    EXPECT_TRUE(moneyCeiling.CheckGroupSaleMoney("01", "TC001", "ctx", 99.5));
    EXPECT_EQ(server->calls.back(), "CheckGroupSaleMoney|01|TC001|ctx|99.500000");
    EXPECT_FALSE(moneyCeiling.CheckGroupSaleMoney("01", "TC001", "ctx", 100));
}

TEST_F(TicketOfficeAccessTest, AConnectionWithoutBoxOfficeOperationsIsRefused) {
    // Every access class below must refuse a connection that lacks the box office operations.
    SetServer(std::make_shared<PipeOnlyServer>());
    EXPECT_THROW(TCATicketOffice().GetSeat("ctx", "H1", "P0000001"), ServerError);
    EXPECT_THROW(TCASaleSearchShow().GetProductClassBrief("ctx"), ServerError);
    EXPECT_THROW(TMaxSaleTicketNum().CheckSaleTicketNum("ctx", 1, "P0000001"), ServerError);
    EXPECT_THROW(TCATicketOffice().ReleaseSeat("ctx", "O1"), ServerError);
    // With no connection at all the calls fail with ServerError too.
    SetServer(nullptr);
    EXPECT_THROW(TCATicketPartitionShow().GetPrice("ctx", "P0000001"), ServerError);
}

TEST_F(TicketOfficeAccessTest, TheEmbeddedServerAnswersTheAccessClasses) {
    // mkdtemp fills in the XXXXXX in place, so the string's buffer holds the created directory's
    // name.
    std::string dir = (std::filesystem::temp_directory_path() / "qor-access-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string file = dir + "/qor.db";
    CreateDemoDatabase(file, "access-pass");
    // Points the process's connection at the new file; the login below must succeed with the
    // password the database was created with.
    EmbeddedServer::Connect(file);
    ASSERT_TRUE(Server().Login("lina", "access-pass").has_value());
    qor::TQORContext context;
    context.SetLoginNodeCode("01");
    context.SetLoginUserCode("lina");
    // A context with node and user only; unlike the privilege tests, no group or level is set.
    const std::string ctx = context.AsString();

    TClientDataSet cdsSeat("cdsSeat");
    cdsSeat.SetData(TCATicketOffice().GetSeat(ctx, "A1", "P0000009"));
    // Counts of the demo database's rows for product P0000009; a change to the demo data changes
    // these numbers.
    EXPECT_EQ(cdsSeat.RecordCount(), 20000);
    // GetSeat takes the section before the product; the swapped order finds no seats.
    EXPECT_EQ(TCATicketOffice().GetSeat(ctx, "P0000009", "A1").rows.size(), 0u);
    EXPECT_EQ(TCATicketPartitionShow().GetSection(ctx, "P0000009", "A1").rows.size(), 1u);
    EXPECT_EQ(TCATicketPartitionShow().GetPrice(ctx, "P0000009").rows.size(), 12u);
    EXPECT_EQ(TCATicketFaceShow().GetTicketFace(ctx, "P0000009").rows.size(), 2u);
    EXPECT_EQ(TCATicketOffice().GetSaleClass(ctx, "P0000009").rows.size(), 9u);
    EXPECT_FALSE(TCATicketOffice().GetProductPrivilege(ctx, "P0000009").rows.empty());
    EXPECT_EQ(TCASaleSearchShow().GetValidPlaceBrief(ctx, true).rows.size(), 3u);
    EXPECT_EQ(TCASaleSearchShow().GetProductClassBrief(ctx).rows.size(), 7u);
    EXPECT_EQ(TCASaleSearchShow().SearchProduct(ctx, DataPacket()).rows.size(), 11u);
    // The connection is dropped before the directory holding its database file is removed.
    SetServer(nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qor::platform
