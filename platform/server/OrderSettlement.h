#pragma once
// The settlements the box office and order handling share, and the booking:
// every check the client cannot be trusted with, then the writes, all in the
// caller's one write transaction (ServerSession::WriteAs), which the caller
// commits only when the answer says so and rolls back otherwise.

#include <string>

#include "BoxOfficeReads.h"
#include "DataPacket.h"
#include "OrderRules.h"
#include "Sqlite.h"

namespace qor::platform {

// The caller's connection counts where the rule book asks for the till that
// holds the order.

// One open order settled with the sale dialog's pay lines (SaleAccount's
// eight `params` lines): kSaleAccounted, or the code of the step that refused.
int SettleSale(SqliteDatabase& db, const OrderCaller& caller, const std::string& params,
               const DataPacket& orderData, const DataPacket& payLines);
// A whole cart settled with the cart's pay lines (BatchAccount): kSaleAccounted,
// or the code of the step that refused, from the cart's table.
int SettleCart(SqliteDatabase& db, const OrderCaller& caller, const std::string& params,
               const std::string& cartCode, const DataPacket& cartList, const DataPacket& payLines);
// An open order of the operator stored as a booking (SaveFreeBookInfo); true when stored.
bool StoreBooking(SqliteDatabase& db, const OrderCaller& caller, const std::string& action,
                  const std::string& saleSort, const std::string& orderCode, const DataPacket& orderData);
// An order of order handling accounted where its tickets are taken
// (AccountHandledOrder): kCoreOk, or the core's code of what refused.
int SettleHandledOrder(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& orderCode,
                       const std::string& creditCompany, const std::string& memberPassword,
                       const DataPacket& payLines);
// An order of order handling cancelled and its seats freed
// (CancelHandledOrder): kCoreOk, or the core's code of what refused.
int CancelOrderInHandling(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& orderCode);

}  // namespace qor::platform
