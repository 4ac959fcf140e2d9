#pragma once
// Order handling's steps of the roads, in a unit of their own: the order
// screen's headers and the box office's do not go in one unit.

#include <map>
#include <string>
#include <vector>

namespace qor::testing {

struct TakenOrder {
    int listed = 0;    // rows the precise search listed
    int seats = 0;     // seats the take dialog showed
    double paid = 0;   // the pay line added
    int dialogs = 0;   // take dialogs that opened
    int collections = 0;  // online collection dialogs that opened
    int rowsAfter = -1;  // rows left in the list after the take
};

// On the open order-handling screen: 订单精确查询 by the order's number, or
// with the number empty by the order's password, typed and 查询订单 pressed;
// the order codes listed.
std::vector<std::string> PreciseSearch(const std::string& orderCode, const std::string& password);

// 订单详细查询 at any creation time over the performance checked by its code
// in the 查询演出 dialog, for the customer's telephone, run in each order
// source the operator may view.
struct DetailedSearch {
    int dialogs = 0;          // 查询演出 dialogs that opened
    std::string products;     // the chosen performances as the screen shows them
    std::map<std::string, std::vector<std::string>> listed;  // order codes by source name
};
DetailedSearch SearchByTelephone(const std::string& productCode, const std::string& telephone);

// 订单取票 on the one row listed, one line of what is due in the pay mode,
// 收款出票; an online pay mode's collection dialog is given the payer's code
// as the scanner types it.
TakenOrder TakeListed(const std::string& payMode, const std::string& payerCode = "");

// 订单精确查询 by the order's number, then the take in cash.
TakenOrder FindAndTakeInCash(const std::string& orderCode);

// 取消订单 on the one row listed, confirmed as the confirmation is scripted;
// false when the action is not offered. `rowsAfter`: rows left in the list.
bool CancelListed(int& rowsAfter);

// The rows of the result list by the captions of its header.
std::vector<std::map<std::string, std::string>> ListedRows();

// 导出EXCEL into `path` (the save dialog answered with it); false when the
// action is not offered.
bool ExportListed(const std::string& path);

// The open screen's operator context.
std::string OrderHandlingContext();

// The screen's module state, ended as the program's end does.
void EndOrderHandling();

}  // namespace qor::testing
