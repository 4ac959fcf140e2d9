#pragma once
// The embedded application server: one SQLite database behind the process's
// server connection. Every call reads the operator from its context text and
// refuses an unknown or disabled one; one lock serialises the connection, so
// calls from several threads are safe, and SQLite's own locking (with a busy
// time-out) lets several processes share the file.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BoxOfficeReads.h"
#include "EmbeddedSql.h"
#include "HoldSweep.h"
#include "MemberAccountProtocol.h"
#include "OrderHandlerProtocol.h"
#include "PipeProxyProtocol.h"
#include "ProductProtocol.h"
#include "ServerConnection.h"
#include "ServerDatabase.h"
#include "ServerText.h"
#include "SqlPipe.h"
#include "Sqlite.h"
#include "TicketOfficeProtocol.h"

struct sqlite3_context;
struct sqlite3_value;

namespace qor::platform {

// An operator as the administration lists it; never with a password or hash.
struct OperatorEntry {
    std::string userCode;
    std::string userName;
    std::string userLevel;
    std::string groupCode;
    std::string groupName;
    int userId = 0;
    bool valid = false;
    bool hasPassword = false;
};

// How long a till's claim on printing an issued ticket keeps the seat from
// other tills: the time a print takes, with room to spare.
inline constexpr int kTicketPrintClaimMinutes = 2;

class AppServer : public IServerConnection,
                  public ITicketOfficeServer,
                  public IMemberAccountServer,
                  public IPipeProxyServer,
                  public IOrderHandlerServer,
                  public IProductServer {
public:
    // Opens an existing database file and brings its schema up to date.
    static std::shared_ptr<AppServer> Open(const std::string& path,
                                           std::span<const SqlScript> migrations = SchemaScripts());
    explicit AppServer(SqliteDatabase db);
    ~AppServer() override;

    DataPacket GetData(const std::string& context, const std::string& sql,
                       const std::vector<Variant>& params) override;
    int ExecSQL(const std::string& context, const std::string& sql, const std::vector<Variant>& params) override;
    std::optional<OperatorInfo> Login(const std::string& userCode, const std::string& password) override;

    // Order handling's master-detail reads (PipeProxy.cpp).
    DataPacket GetMasterDetailData(const std::string& context, const std::string& masterSql,
                                   const std::vector<Variant>& masterParams, const std::string& detailSql,
                                   const std::string& detailName) override;
    void GetMasterDetailBatches(const std::string& context, const std::string& masterSql,
                                const std::vector<Variant>& masterParams, const std::string& detailSql,
                                const std::string& detailName, std::size_t batchRows,
                                const std::function<void(DataPacket&)>& take) override;

    // The box office's reads.
    DataPacket GetSeat(const std::string& context, const std::string& sectionCode,
                       const std::string& productCode) override;
    DataPacket GetSaleClass(const std::string& context, const std::string& productCode) override;
    DataPacket GetProductPrivilege(const std::string& context, const std::string& productCode) override;
    DataPacket GetPrice(const std::string& context, const std::string& productCode) override;
    DataPacket GetSection(const std::string& context, const std::string& productCode,
                          const std::string& sectionCode) override;
    DataPacket GetTicketFace(const std::string& context, const std::string& productCode) override;
    DataPacket GetValidPlaceBrief(const std::string& context, bool validOnly) override;
    DataPacket GetProductClassBrief(const std::string& context) override;
    DataPacket SearchProduct(const std::string& context, const DataPacket& conditions) override;

    // The box office's writes and sale ceilings.
    DataPacket CreateOrderAndBooking(bool isBook, const std::string& context, const std::string& productCode,
                                     const std::string& sectionCode, int seatCount,
                                     const DataPacket& seatDelta) override;
    int SaleAccount(const std::string& context, const std::string& params, const DataPacket& orderData,
                    const DataPacket& groupMoneyData, const DataPacket& payModeMoneyData) override;
    bool SaveFreeBookInfo(const std::string& context, const std::string& action, const std::string& saleSort,
                          const std::string& orderCode, const DataPacket& orderData) override;
    bool ISAccountFail(const std::string& context, const std::string& orderCode) override;
    bool ReleaseSeat(const std::string& context, const std::string& orderCode) override;
    DataPacket CreateOrderByBatch(const std::string& batchCode, const std::string& context,
                                  const std::string& productCode, const std::string& sectionCode, int seatCount,
                                  const DataPacket& seatDelta) override;
    bool ReleaseBatch(const std::string& context, const std::string& batchCode) override;
    int BatchAccount(const std::string& context, const std::string& params, const std::string& batchCode,
                     const DataPacket& cartList, const DataPacket& groupMoneyData,
                     const DataPacket& payLines) override;
    DataPacket GetSaleClassByBatch(const std::string& context, const std::string& productCode,
                                   const std::string& saleClassCode) override;
    DataPacket GetSeatByBatch(const std::string& context, const std::string& orderCode) override;
    DataPacket OutputTicket(const std::string& context, std::int64_t seatCode, const std::string& kind,
                            const std::string& isGift, const std::string& saleClassCode,
                            const std::string& productCode) override;
    DataPacket GetTicketInfo(const std::string& context, const std::string& orderCode, std::int64_t seatCode) override;
    bool TicketPrinted(const std::string& context, const std::string& orderCode, std::int64_t seatCode) override;
    bool TicketPrintFailed(const std::string& context, const std::string& orderCode, std::int64_t seatCode) override;
    std::string TicketPrintingElsewhere(const std::string& context, std::int64_t seatCode,
                                        const std::string& productCode) override;
    int CheckSaleTicketNum(const std::string& context, int seatCount, const std::string& productCode) override;
    DataPacket QueryGroupMaxSaleMoney(const std::string& context, const std::string& fieldNames,
                                      const std::string& conditions) override;
    bool CheckGroupSaleMoney(const std::string& nodeCode, const std::string& groupCode, const std::string& context,
                             double money) override;

    // The take-tickets core's writes (OrderSettlement.cpp).
    int AccountHandledOrder(const std::string& context, const std::string& orderCode,
                            const std::string& creditCompany, const std::string& memberPassword,
                            const DataPacket& payLines) override;
    int CancelHandledOrder(const std::string& context, const std::string& orderCode) override;

    // Product management (ProductShow.cpp).
    std::vector<DataPacket> GetPreData(const std::string& context) override;
    DataPacket GetProductEx(const std::string& context, const DataPacket& conditions) override;
    std::string SetProduct(const std::string& context, const DataPacket& delta) override;
    DataPacket GetDesignatedSponsor(const std::string& context, const std::string& productCode) override;
    int SetDesignatedSponsor(const std::string& context, const DataPacket& delta) override;
    bool CopyProduct(const std::string& context, const std::string& productCode, const DataPacket& copy) override;
    int ChangeProductStatus(const std::string& context, TProductStatusStep step,
                            const std::string& productCode) override;
    DataPacket GetProductOperators(const std::string& context, const std::string& role) override;

    // The member back end: member search and consumption posts.
    DataPacket GetUserInfo(const std::string& context, const std::string& memberId, const std::string& cardNo,
                           const std::string& name, const std::string& certificateType,
                           const std::string& certificateNum, const std::string& tel, const std::string& mobile,
                           const std::string& subOwnerCode) override;
    int ComsumeInfoPost(const DataPacket& orderData, const std::string& consumeText,
                        const std::string& context) override;
    int ComsumeInfoPost_OrderHandle(const std::string& context, const std::string& orderCode,
                                    const std::string& consumeText) override;

    // Administration (no context: the caller holds the database file).
    // Stores a new hash for the user; ServerError when there is no such user.
    void SetPassword(const std::string& userCode, const std::string& password);
    std::vector<OperatorEntry> Operators();
    // Sweeps the stale holds of every node in one transaction (HoldSweep.h).
    HoldSweep SweepStaleHolds();
    // From now on SweepStaleHolds runs every `every` on a thread of its own
    // as well, until the server goes: a quiet desk gets the seats of a till
    // that died back without anybody making an order.
    void StartHoldSweepTimer(std::chrono::milliseconds every);

    // The time and size limits of every later pipe statement.
    void SetPipeLimits(const PipeLimits& limits);

    // Why the latest ExecSQL answered 0; empty after one that ran.
    std::string LastExecError() const;

private:
    struct GroupRow;
    ContextOperator OperatorOf(const std::string& context);
    // Runs `body` for the context's operator in one read transaction, after
    // the operator was found known and valid in the same snapshot.
    DataPacket ReadAs(const std::string& context, const std::function<DataPacket(const ContextOperator&)>& body);
    // Both master-detail reads: `take` gets packets of at most `batchRows` master rows.
    void ReadMasterDetail(const std::string& context, const std::string& masterSql,
                          const std::vector<Variant>& masterParams, const std::string& detailSql,
                          const std::string& detailName, std::size_t batchRows,
                          const std::function<void(DataPacket&)>& take);
    void CheckOperator(const ContextOperator& op);
    // CheckOperator, then the operator's group and level, read once while the operator stays known.
    const BoxOfficeOperator& KnownOperator(const ContextOperator& op);
    // Runs `body` for the context's operator (as the database knows it) in one
    // write transaction, committed when `body` answers true and rolled back
    // otherwise or on any failure; then, still under the lock, `ended` with
    // whether the transaction committed.
    void WriteAs(const std::string& context, const std::function<bool(const BoxOfficeOperator&)>& body,
                 const std::function<void(bool committed)>& ended = {});
    // A new order code of the node: node code and six base-32 digits. Numbers
    // are reserved in blocks, so that most orders write no counter; a block
    // reserved in a transaction that rolls back is dropped again (CodesEnded).
    std::string NewOrderCode(const std::string& nodeCode);
    void CodesEnded(bool committed);
    // Order creation inside the caller's write transaction: sweeps stale holds
    // now and then, locks `seats` (only when every one is free) into a new open
    // order and answers it as the box office reads it; nothing when a seat was
    // gone. The caller rolls back then, and ends the transaction with
    // OrderCreationEnded.
    std::optional<DataPacket> LockNewOrder(const BoxOfficeOperator& op, bool isBook, const std::string& productCode,
                                           const std::string& sectionCode, int seatCount,
                                           const std::vector<std::int64_t>& seats);
    void OrderCreationEnded(bool committed);
    // The operator's rights on a performance of its node, as the box office's
    // search resolves them; `ownRegie`: the operator's group's own regie show.
    struct SeatRights {
        bool sell = false, book = false;
    };
    SeatRights RightsOn(const BoxOfficeOperator& op, const std::string& productCode, bool ownRegie);
    // The same in a read transaction.
    void ReadAsOperator(const std::string& context, const std::function<void(const BoxOfficeOperator&)>& body);
    std::optional<OperatorInfo> BuildOperator(const std::string& userCode);
    // Stores the consumption of an accounted member order of the operator's node; 1 = stored.
    int PostConsumption(const std::string& context, const std::string& orderCode, const std::string& consumeText,
                        const char* source);

    // Runs `body` with the pipe's time limit armed: SQLite's progress
    // handler stops the statement once the limit has passed.
    template <class F>
    auto WithinTimeLimit(F&& body, std::chrono::milliseconds limit);
    // QOR_ORDERS_WHERE(column, value) in pipe statements: a JSON array of the
    // codes of the orders of the operator's node whose ORDERPASSWORD (or
    // customer CNAME, TEL, CELLPHONE, IDENTCODE) equals `value`, so that
    // searches compare secrets and masked data on the server. One value per
    // column in a statement.
    static void OrdersWhere(sqlite3_context* ctx, int argc, sqlite3_value** argv);
    // The node of the pipe statement being run, while it runs.
    class PipeCall {
    public:
        PipeCall(AppServer& server, const std::string& nodeCode);
        PipeCall(const PipeCall&) = delete;
        PipeCall& operator=(const PipeCall&) = delete;
        ~PipeCall();

    private:
        AppServer& server_;
    };
    // Waits until this connection's next pipe write may take the write lock.
    void AwaitPipeWriteTurn();
    static int PastDeadline(void* self);

    // Failed logins of a user code as typed live in the database, so that
    // every connection and process counts the same; the first ones are free,
    // then each one delays the next try more.
    enum class LoginTry { Fresh, AfterFailures, Delayed };
    LoginTry LoginAllowed(const std::string& userCode);
    // Counts a failure, or forgets the failures after a success.
    void RecordLogin(const std::string& userCode, bool succeeded, LoginTry before);

    mutable std::mutex mutex_;
    // The operators (node, user) that logged in on this connection; contexts of others are refused.
    std::set<std::pair<std::string, std::string>> loggedIn_;
    PipeLimits limits_;
    std::string sweptNode_;  // the latest sweep order creation ran, and when
    DateTime sweptAt_{};
    std::chrono::steady_clock::time_point deadline_{};
    std::chrono::steady_clock::time_point pipeWriteResume_{};
    std::string pipeNode_;  // while a pipe statement runs (PipeCall)
    std::map<std::string, std::pair<std::string, std::string>> searched_;  // column -> value, answer  // no pipe write takes the write lock before
    SqliteDatabase db_;
    // This connection's claim on the prints it was answered (OutputTicket).
    const std::string connectionId_;
    PipeAuthorizer auth_;
    std::string lastExecError_;
    std::string lastContext_;  // the latest context text read, and its operator
    ContextOperator lastOperator_;
    ContextOperator known_;  // the latest operator found valid, as of knownVersion_
    std::int64_t knownVersion_ = -1;
    bool knownValid_ = false;
    std::optional<BoxOfficeOperator> knownDetail_;  // of known_, cleared whenever it is checked again
    std::map<std::string, SeatRights> knownRights_;  // of knownDetail_ by performance, cleared with it
    struct CodeBlock {
        std::string nodeCode;
        std::int64_t next = 0, end = 0;  // numbers next .. end - 1 are this connection's
        bool committed = false;
    };
    CodeBlock codes_;
    // The sweep timer's thread and how it is told to stop.
    std::mutex timerMutex_;
    std::condition_variable timerWake_;
    bool timerStop_ = false;
    std::thread sweeper_;
};

struct DemoCardPin {
    std::string cardNo;
    std::string memberName;
    std::string pin;  // six digits
};

struct DemoSecrets {
    std::string file;  // DemoSecretsFile of the database
    std::vector<DemoCardPin> cardPins;
};

// The owner-only text file beside a demo database that tells the demo's
// secrets: "qor.db" -> "qor-demo-secrets.txt" in the same folder.
std::string DemoSecretsFile(const std::string& databasePath);

// Makes a new demo database at `path`: the schema, every demo file in order,
// `password` for every demo operator and a new random PIN for every member
// card. The PINs (and the password too when `passwordInSecrets`, for a random
// one nobody typed) are written to DemoSecretsFile(path), mode 0600, replacing
// an older file. Refused (ServerError) when the database exists; it appears
// only once it is complete.
DemoSecrets CreateDemoDatabase(const std::string& path, const std::string& password,
                               std::span<const SqlScript> demo = DemoScripts(), bool passwordInSecrets = false);

}  // namespace qor::platform
