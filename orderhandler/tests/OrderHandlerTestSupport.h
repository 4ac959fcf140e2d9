#pragma once
// What the order-handling form tests share: a fresh demo database with a
// program folder of its own, demo operators' contexts, a take-tickets core
// and order-handling dialogs that record what they are asked, and a hand for
// the next modal dialog.

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrderHandlerDialogs.h"
#include "PermissionOnlyCore.h"
#include "SaleTicketCore.h"
#include "ServerConnection.h"
#include "ServerProcess.h"
#include "TestFiles.h"

class QWidget;

namespace qor::testing {

// A copy of the demo database as the process's connection, and "beside the
// program" pointed at a folder of its own, until the object goes; served by a
// server process where the tests run remote (OpenTestServer).
class OrderHandlerDemo {
public:
    OrderHandlerDemo();
    ~OrderHandlerDemo();
    OrderHandlerDemo(const OrderHandlerDemo&) = delete;
    OrderHandlerDemo& operator=(const OrderHandlerDemo&) = delete;

    // The context text of a demo operator after a login.
    std::string ContextOf(const std::string& userCode);
    // Writes the database past the server; the rows changed.
    int Exec(const std::string& sql, const std::vector<platform::Variant>& params = {});
    std::string ProgramFile(const std::string& name) const { return program_.File(name); }
    // The tests' own orders (AddTestOrders).
    void AddTestOrders();
    const std::string& DatabaseFile() const { return database_; }

private:
    platform::testing::TempDir dir_, program_;
    std::string database_;
    std::unique_ptr<platform::testing::ServerProcess> process_;
    std::shared_ptr<platform::IServerConnection> server_;
};

// The tests' own orders: code, source, status, creating group and user,
// password, customer name and cellphone, printed flag, and the seats (floor,
// row, first and last seat number of the matinee's stalls).
struct TestOrder {
    const char* code;
    const char* source;
    const char* status;
    const char* group;
    const char* user;
    const char* password;
    const char* name;
    const char* cellphone;
    const char* printed;
    int floor, row, first, last;
};
inline constexpr TestOrder kTestOrders[] = {
    {"09000001", "2", "B", "TC001", "lina", "", "测试甲", "13900990001", "N", 1, 20, 1, 3},
    {"09000002", "2", "B", "BO001", "zhangw", "", "测试乙", "13900990002", "N", 1, 20, 4, 5},
    {"09000003", "2", "C", "TC001", "lina", "", "测试丙", "13900990003", "N", 1, 20, 6, 6},
    {"09000004", "2", "R", "TC001", "lina", "", "测试丁", "13900990004", "Y", 1, 20, 7, 8},
    {"09000005", "3", "N", "TC001", "", "pw-5566", "测试戊", "13900990005", "N", 1, 21, 1, 2},
    {"09000006", "3", "N", "TC001", "", "pw-5566", "测试己", "13900990006", "N", 1, 21, 3, 6},
    {"09000007", "3", "U", "TC001", "", "pw-7788", "测试庚", "13900990007", "N", 1, 21, 7, 7},
    // A call-centre order still being made: never listed.
    {"09000008", "2", "N", "TC001", "lina", "pw-7788", "测试辛", "13900990008", "N", 1, 21, 8, 9},
};
inline constexpr const char* kTestProduct = "P0000004";

// Writes kTestOrders into a database file past the server: all of the
// matinee P0000004 (which the demo's orders leave alone), each with its
// customer, its price-level rows and its held seats.
void AddTestOrders(const std::string& databaseFile);

// Answers the permissions it is given and records the cancels it is asked.
class FakeSaleTicketCore final : public TPermissionOnlyCore {
public:
    bool CanHandle = true, CanCancel = true;
    int CancelResult = 0;
    std::vector<std::string> Asked;      // product codes of both questions
    std::vector<std::string> Cancelled;  // order codes
    std::string LastContext;

    bool CanHandleOrder(const std::string& context, const std::string& productCode) override;
    bool CanCancelOrder(const std::string& context, const std::string& productCode) override;
    int CancelForeBook(const std::string& context, const std::string& orderCode) override;
};

// Installs the core for a scope.
class ScopedSaleTicketCore {
public:
    explicit ScopedSaleTicketCore(std::shared_ptr<FakeSaleTicketCore> core);
    ~ScopedSaleTicketCore();
};

// Records every call with the order code it was given ("TakeOrder:Z001");
// answers what the test set.
class RecordingOrderDialogs final : public IOrderHandlerDialogs {
public:
    std::optional<TOrderProductChoice> Choice;
    bool TakeAnswer = false;
    std::vector<std::string> Calls;
    std::vector<std::string> ManyOrders;  // order codes handed to the several-orders dialog
    int ManySeats = 0;
    double ManyMoney = 0;

    std::optional<TOrderProductChoice> SearchProducts(QWidget* owner) override;
    bool TakeOrder(QWidget* owner, TodrHOrderInfoRecord& order, const std::string& memberConnectMode) override;
    bool TakeOrders(QWidget* owner, TodrHOrderInfoRecord& order, const TodrHOrderInfoList& orders, int seatTotal,
                    double moneyTotal, const std::string& memberConnectMode) override;
    void ReconcileOrder(QWidget* owner, TodrHOrderInfoRecord& order) override;
    void EditCustomer(QWidget* owner, TodrHOrderInfoRecord& order) override;
    void PrintShippingList(QWidget* owner, const TodrHOrderInfoRecord& order) override;
    void ShippingListSetup(QWidget* owner) override;
    void PrintStatement(QWidget* owner, const TodrHOrderInfoRecord& order) override;
    void ReprintReceipt(QWidget* owner) override;
    void ExportExcel(QWidget* owner, const std::vector<const TodrHOrderInfoRecord*>& orders) override;
};

// Runs `step` on each modal dialog that opens while the object lives (the
// dialog is rejected when the step leaves it open), then on none.
class ModalHand {
public:
    using Step = std::function<void(QWidget& modal)>;
    explicit ModalHand(Step step);
    ~ModalHand();
    int Handled() const { return handled_; }

private:
    Step step_;
    QTimer timer_;
    int handled_ = 0;
};

}  // namespace qor::testing
