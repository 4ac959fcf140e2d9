#pragma once
// The rule book of an order's life: for each server operation that changes
// or ends an order (or its seats, tickets, pay lines, customer), which kinds
// of order it takes (source, cart, state), who may call it and the state it
// leaves. Every such operation asks here, inside its one write transaction,
// before it changes anything; a refusal names the rule and the operation
// then changes nothing. The table itself is in OrderRules.cpp.

#include <string>

#include "BoxOfficeReads.h"
#include "ServerConnection.h"
#include "Sqlite.h"

namespace qor::platform {

// The operations the book knows.
enum class OrderRoad {
    Settle,             // the box office's settlement of one order (SaleAccount)
    Book,               // the box office's booking (SaveFreeBookInfo)
    Release,            // the box office's release of an order in the making (ReleaseSeat)
    CartSettle,         // each order of a cart's settlement (BatchAccount)
    CartRelease,        // each order of a cart released (ReleaseBatch)
    Take,               // order handling's take (AccountHandledOrder)
    Cancel,             // order handling's cancel (CancelHandledOrder)
    TicketOutput,       // a ticket issued for a seat of the order (OutputTicket)
    TicketPrinted,      // the printer took a ticket of the order
    TicketPrintFailed,  // a print of the order's ticket failed
    CustomerEdit,       // the pipe's writes of the order's customer row and its head's customer fields
};

// Who calls: the operator of the context and the connection it came on.
struct OrderCaller {
    const BoxOfficeOperator& op;
    const std::string& connection;
};

// A refusal of the book: what() names the rule ("rule <name>: ...").
class OrderRuleRefused : public ServerError {
public:
    using ServerError::ServerError;
};

// Reads the order of the caller's node and throws OrderRuleRefused unless the
// book lets `caller` run `road` on it. The caller holds the write transaction.
void AskOrderRules(SqliteDatabase& db, OrderRoad road, const OrderCaller& caller, const std::string& orderCode);

// The same for operations that answer a refusal as "not done" instead of an error.
bool OrderRulesAllow(SqliteDatabase& db, OrderRoad road, const OrderCaller& caller, const std::string& orderCode);

// Whether the operator holds an order-handling privilege: an entry for the
// user outranks one for the group, which outranks one for the level; none
// withholds it.
bool HandlingGranted(SqliteDatabase& db, const BoxOfficeOperator& op, const char* privilege);

}  // namespace qor::platform
