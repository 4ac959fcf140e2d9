#pragma once
// The product snap-in core that product management's screens run on: the ten
// performance statuses, the one process-wide wrapper over the product list,
// the lifecycle operations and the control-centre service. The screens reach
// the server's lifecycle only through these.

#include <memory>
#include <string>

#include "ClientDataSet.h"
#include "DataPacket.h"
#include "ProductServer.h"

namespace qor {
class TQORContext;
}

namespace qor::platform {

// The ten statuses, codes and names in their order (a status number is the
// code's digit).
inline constexpr int kProductStatusCount = 10;
extern const char* const _ProductStatusValueArry[kProductStatusCount];
extern const char* const _ProductStatusNameArry[kProductStatusCount];

// The product list as the dialogs and operations see it: the bound dataset
// and the values of its current row.
class IProductDSWrapper {
public:
    virtual ~IProductDSWrapper() = default;
    virtual void SetDataSet(TClientDataSet* dataSet) = 0;
    virtual TClientDataSet* GetDataSet() const = 0;
    // The dataset is open and has rows.
    virtual bool HasRows() const = 0;
    // Values of the current row (trimmed); empty without one.
    virtual std::string GetProductCode() const = 0;
    virtual std::string GetNodeCode() const = 0;
    virtual std::string GetMapCode() const = 0;
    virtual std::string GetCreateUser() const = 0;
    // The current row's status number; -1 without a row or a number.
    virtual int GetStatus() const = 0;
};

// The same object on every call, for the life of the process.
IProductDSWrapper* GetProductWrapperIntf();

enum class TProductOperationKind { SubmitToAudit, Audit, Issue, AllowModify, OverModify, Cancel, BatchModify };

class IProductOperationBase {
public:
    virtual ~IProductOperationBase() = default;
    virtual bool CanExecuteOperation(TProductOperationKind kind) const = 0;
    // Asks its confirm, runs the step on the server and brings the current
    // row up to date; true when the performance changed. Refusals are shown
    // through the message dialogs.
    virtual bool ExecuteOperation(TProductOperationKind kind) = 0;
    // USERCODE, CNAME, ENAME of the users that audit and that issue.
    virtual DataPacket GetAuditUsers() = 0;
    virtual DataPacket GetIssueUsers() = 0;
};

std::unique_ptr<IProductOperationBase> CreateProductOperation();
// The context and wrapper must outlive the operation object.
void InitialProductOperationIntf(IProductOperationBase& operation, const TQORContext& context,
                                 IProductDSWrapper& wrapper);

inline constexpr const char* kFunctionNotProvidedText = "功能未提供";

// The control-centre functions by name ("TicketPriceShow", ...). None of them
// lies inside this system: each answers "功能未提供" in an information box.
class IpsCtrlCenterSnapInExecute {
public:
    virtual ~IpsCtrlCenterSnapInExecute() = default;
    virtual bool CanExecuteSnapIn(const std::string& name) const = 0;
    // True when the function ran.
    virtual bool ExecuteSnapIn(const std::string& name) = 0;
};

std::unique_ptr<IpsCtrlCenterSnapInExecute> CreateCtrlCenterSnapInService();
void InitialSnapInServiceIntf(IpsCtrlCenterSnapInExecute& service, const TQORContext& context,
                              IProductDSWrapper& wrapper);

}  // namespace qor::platform
