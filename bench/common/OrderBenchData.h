#pragma once
// The order-handling benches' database: a year of a big ticketing service
// (1,000,000 call-centre and web orders, 100,000 box-office sales, 400,000
// customers with varied names), generated once into the temporary folder and
// kept there (its name carries the generator's version; a first run takes
// about 4 minutes), and what its orders are, so that a bench can look for
// them. It holds no statistics (no ANALYZE), as a file the server made holds none.

#include <string>

#include "DateTime.h"
#include "OrderHandlerTypes.h"

namespace qor::bench {

inline constexpr int kOrders = 1000000;
inline constexpr int kSales = 100000;  // the box office's own, after the orders
inline constexpr int kCustomers = 400000;
inline constexpr int kSpanSeconds = 365 * 24 * 3600;

// The file in the temporary folder, generated first if it is not there; its
// orders are aged from `newest` (the start of the day it is made).
std::string OrderBenchFile(DateTime newest);

// The n-th order: its code, its creation time (seconds before the newest),
// its source, status, customer cellphone and password.
std::string CodeOf(int n);
int AgeOf(int n);
const char* SourceOf(int n);
const char* StatusOf(int n);
// Orders share customers: the n-th order's customer, and the customer's keys.
int CustomerOf(int n);
std::string CustomerName(int k);
std::string CellphoneOf(int n);
std::string TelOf(int n);
std::string IdentOf(int n);
std::string EMailOf(int n);
// Half the call-centre orders' customers show a member card (a web order's
// customer, of an odd number, has none).
bool HasCard(int n);
std::string CardOf(int n);
std::string PasswordOf(int n);

// Web orders of one status (any with "") created in the `days` before
// `newest`, as the detailed tab asks for them, for an operator of level C
// of the ticket centre TC001 with the given group scope.
TOrderHandlerSearchCondition WebOrders(const char* status, double days, DateTime newest, int groupScope);

}  // namespace qor::bench
