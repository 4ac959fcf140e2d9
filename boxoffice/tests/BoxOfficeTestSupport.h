#pragma once
// What the box office's tests share: temporary folders, a copy of the demo
// database per test (DemoServer.h), and a server connection that records
// every call and answers with packets the test sets.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DataPacket.h"
#include "DemoServer.h"
#include "ServerConnection.h"
#include "TestFiles.h"
#include "TicketOfficeServer.h"

namespace qor::testing {

using platform::testing::TempDir;
using platform::testing::WriteBytes;

// Copies the demo's section pictures into the folder "images" of `programDir`.
void CopyDemoImages(const std::string& programDir);

// A packet of text fields, one row per vector of values.
platform::DataPacket TextPacket(const std::vector<std::string>& fields,
                                const std::vector<std::vector<std::string>>& rows);

struct RecordedCall {
    std::string op;                   // "GetData", "GetSeat", ...
    std::vector<std::string> args;    // the text arguments in order, the context first
    std::vector<platform::Variant> params;  // the pipe's values
    platform::DataPacket packet;      // a packet argument (SearchProduct)
};

// The process's connection while it lives.
class RecordingServer : public platform::IServerConnection, public platform::ITicketOfficeServer {
public:
    // Answer of an operation; for GetData the key is a part of the statement
    // ("QOR_SYSINFO_SHOW"), the first that the statement holds. A key answered
    // again takes the new packet.
    void Answer(const std::string& opOrSqlPart, platform::DataPacket packet);
    // An answer for the next call of the operation only; several queue up and
    // go before the standing answer.
    void AnswerNext(const std::string& op, platform::DataPacket packet);
    // The answer of an operation that answers a number or a flag (1 / true by default).
    void AnswerValue(const std::string& op, int value);
    // Every call of this operation fails with ServerError.
    void Fail(const std::string& op) { failing_.push_back(op); }

    const std::vector<RecordedCall>& Calls() const { return calls_; }
    // The order, money-ceiling and pay packets of the latest SaleAccount.
    const std::vector<platform::DataPacket>& AccountPackets() const { return accountPackets_; }
    std::vector<RecordedCall> CallsOf(const std::string& op) const;
    // The operations called, in order.
    std::vector<std::string> Ops() const;
    // The GetData calls whose statement holds `part`.
    std::vector<RecordedCall> QueriesOn(const std::string& part) const;
    void ClearCalls() { calls_.clear(); }

    platform::DataPacket GetData(const std::string& context, const std::string& sql,
                                 const std::vector<platform::Variant>& params) override;
    int ExecSQL(const std::string& context, const std::string& sql,
                const std::vector<platform::Variant>& params) override;
    std::optional<platform::OperatorInfo> Login(const std::string&, const std::string&) override { return {}; }

    platform::DataPacket GetSeat(const std::string& context, const std::string& sectionCode,
                                 const std::string& productCode) override;
    platform::DataPacket GetSaleClass(const std::string& context, const std::string& productCode) override;
    platform::DataPacket GetProductPrivilege(const std::string& context, const std::string& productCode) override;
    platform::DataPacket GetPrice(const std::string& context, const std::string& productCode) override;
    platform::DataPacket GetSection(const std::string& context, const std::string& productCode,
                                    const std::string& sectionCode) override;
    platform::DataPacket GetTicketFace(const std::string& context, const std::string& productCode) override;
    platform::DataPacket GetValidPlaceBrief(const std::string& context, bool validOnly) override;
    platform::DataPacket GetProductClassBrief(const std::string& context) override;
    platform::DataPacket SearchProduct(const std::string& context, const platform::DataPacket& conditions) override;
    platform::DataPacket CreateOrderAndBooking(bool isBook, const std::string& context,
                                               const std::string& productCode, const std::string& sectionCode,
                                               int seatCount, const platform::DataPacket& seatDelta) override;
    int SaleAccount(const std::string& context, const std::string& params, const platform::DataPacket& orderData,
                    const platform::DataPacket& groupMoneyData,
                    const platform::DataPacket& payModeMoneyData) override;
    bool SaveFreeBookInfo(const std::string& context, const std::string& action, const std::string& saleSort,
                          const std::string& orderCode, const platform::DataPacket& orderData) override;
    bool ISAccountFail(const std::string& context, const std::string& orderCode) override;
    bool ReleaseSeat(const std::string& context, const std::string& orderCode) override;
    platform::DataPacket CreateOrderByBatch(const std::string& batchCode, const std::string& context,
                                            const std::string& productCode, const std::string& sectionCode,
                                            int seatCount, const platform::DataPacket& seatDelta) override;
    bool ReleaseBatch(const std::string& context, const std::string& batchCode) override;
    int BatchAccount(const std::string& context, const std::string& params, const std::string& batchCode,
                     const platform::DataPacket& cartList, const platform::DataPacket& groupMoneyData,
                     const platform::DataPacket& payLines) override;
    platform::DataPacket GetSaleClassByBatch(const std::string& context, const std::string& productCode,
                                             const std::string& saleClassCode) override;
    platform::DataPacket GetSeatByBatch(const std::string& context, const std::string& orderCode) override;
    platform::DataPacket OutputTicket(const std::string& context, std::int64_t seatCode, const std::string& kind,
                                      const std::string& isGift, const std::string& saleClassCode,
                                      const std::string& productCode) override;
    platform::DataPacket GetTicketInfo(const std::string& context, const std::string& orderCode,
                                       std::int64_t seatCode) override;
    bool TicketPrinted(const std::string& context, const std::string& orderCode, std::int64_t seatCode) override;
    bool TicketPrintFailed(const std::string& context, const std::string& orderCode, std::int64_t seatCode) override;
    // Called from a print's renewal thread, so not recorded: the claim holds.
    bool RenewTicketPrintClaim(const std::string&, const std::string&, std::int64_t) override { return true; }
    // The first value of the packet answered for "TicketPrintingElsewhere"; empty without one.
    std::string TicketPrintingElsewhere(const std::string& context, std::int64_t seatCode,
                                        const std::string& productCode) override;
    int CheckSaleTicketNum(const std::string& context, int seatCount, const std::string& productCode) override;
    platform::DataPacket QueryGroupMaxSaleMoney(const std::string& context, const std::string& fieldNames,
                                                const std::string& conditions) override;
    bool CheckGroupSaleMoney(const std::string& nodeCode, const std::string& groupCode, const std::string& context,
                             double money) override;

private:
    platform::DataPacket Record(RecordedCall call, const std::string& key);
    int RecordValue(RecordedCall call);

    std::vector<RecordedCall> calls_;
    std::vector<std::pair<std::string, platform::DataPacket>> answers_;
    std::vector<std::pair<std::string, platform::DataPacket>> nextAnswers_;
    std::vector<platform::DataPacket> accountPackets_;
    std::vector<std::string> failing_;
    std::vector<std::pair<std::string, int>> values_;
};

// Installs a new recording server as the process's connection for a scope.
class ScopedRecordingServer {
public:
    ScopedRecordingServer();
    ~ScopedRecordingServer();
    RecordingServer& operator*() { return *server_; }
    RecordingServer* operator->() const { return server_.get(); }

private:
    std::shared_ptr<RecordingServer> server_;
};

// The context text of an operator given field by field (node "01").
std::string MakeContext(const std::string& userCode, const std::string& groupCode, const std::string& level,
                        const std::string& subOwnerCode);

}  // namespace qor::testing
