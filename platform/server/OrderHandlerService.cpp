/*
 * Runs each order-handling call as a write under the caller's context. It hands the session
 * database and operator to the settlement or cancel routine and answers that routine's result
 * code.
 */
#include "OrderHandlerService.h"

#include "OrderSettlement.h"

namespace qor::platform {

int OrderHandlerService::AccountHandledOrder(const std::string& context, const std::string& orderCode,
                                             const std::string& creditCompany, const std::string& memberPassword,
                                             const DataPacket& payLines) {
    // Starts as kCoreFailed so the caller sees failure if the callback never runs. The callback
    // answers true only when the routine returns kCoreOk.
    int result = kCoreFailed;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        result = SettleHandledOrder(session_->Db(), op, orderCode, creditCompany, memberPassword, payLines);
        return result == kCoreOk;
    });
    return result;
}

int OrderHandlerService::CancelHandledOrder(const std::string& context, const std::string& orderCode) {
    int result = kCoreFailed;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        result = CancelOrderInHandling(session_->Db(), op, orderCode);
        return result == kCoreOk;
    });
    return result;
}

}  // namespace qor::platform
