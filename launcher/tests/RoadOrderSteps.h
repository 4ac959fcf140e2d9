#pragma once
// Order handling's steps of the roads, in a unit of their own: the order
// screen's headers and the box office's do not go in one unit.

#include <string>

namespace qor::testing {

struct TakenOrder {
    int listed = 0;    // rows the precise search listed
    int seats = 0;     // seats the take dialog showed
    double paid = 0;   // the cash line added
    int dialogs = 0;   // take dialogs that opened
    int rowsAfter = -1;  // rows left in the list after the take
};

// On the open order-handling screen: 订单精确查询 by the order's number, then
// 订单取票 on the row found, one cash line of what is due, 收款出票.
TakenOrder FindAndTakeInCash(const std::string& orderCode);

// The screen's module state, ended as the program's end does.
void EndOrderHandling();

}  // namespace qor::testing
