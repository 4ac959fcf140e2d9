#pragma once
// What the order tests share: seat deltas as the seat map sends them, order
// packets priced at list price as the sale dialog gathers them, pay lines,
// settlement parameter texts, and direct looks at the database file.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace qor::platform::testing {

// The changed rows of the seat dataset for these seats (KIND, ORDERCODE
// "TempCode", STATUS "B", SELECTED "Y").
DataPacket SeatDelta(const std::vector<std::int64_t>& seatCodes);

// Registers a buyer for one seat in the order packet's qryOrderClientInfo.
void AddBuyer(DataPacket& order, const std::string& name, int identTypeId, const std::string& idNumber,
              std::int64_t seatCode);

// Pay lines in the sale dialog's layout (PayModeCode, CName, PayMoney, Remark).
struct Pay {
    std::string mode;
    double money;
};
DataPacket PayLines(const std::vector<Pay>& lines);

struct SettleText {
    SettleText(std::string code, std::string act = "1", std::string credit = "", std::string charge = "False")
        : orderCode(std::move(code)), action(std::move(act)), creditCompany(std::move(credit)),
          needCharge(std::move(charge)) {}
    std::string orderCode;
    std::string action;
    std::string creditCompany;
    std::string needCharge;
    std::string cardNo;    // a stored-value card's number
    std::string password;  // ... and its password hash
    std::string connectMode = "Y";  // the demo node's member connection
};
// The eight CR LF lines of a settlement.
std::string SettleParams(const SettleText& text);

// The order packet the server answered at creation, with its level rows
// gathered at list price and RECEIVABLES their sum (looked up in the file).
DataPacket PricedAtList(const std::string& file, DataPacket order);

// The first row's cell of the field, to change.
Variant& CellOf(DataPacket& packet, const std::string& field);
// An order packet as a program builds it for any order of the node: its code
// and performance, each nested dataset empty; priced at list.
DataPacket PricedPacketOf(const std::string& file, const std::string& code, const std::string& product);

// What the server's refusal of `call` said; "<no refusal>" when it ran.
std::string Refusal(const std::function<void()>& call);

// Rows of a query on the file as one text: columns split by '|', rows by '\n'.
std::string Dump(const std::string& file, const std::string& sql);
// The first value of a query on the file, "<null>" for none.
std::string DirectValue(const std::string& file, const std::string& sql);
// Runs statements on the file past the server, as another program would.
void DirectExec(const std::string& file, const std::string& sql);

class OrderTest : public DemoServerTest {
protected:
    // The first `count` free seats of a section of kind `kind`, by seat code.
    std::vector<std::int64_t> FreeSeats(const std::string& product, const std::string& section, int count,
                                        const std::string& kind = "N", const std::string& level = "");
    // Locks the seats into a new order; the order code, empty when refused.
    std::string Lock(const std::string& context, const std::string& product, const std::string& section,
                     const std::vector<std::int64_t>& seats, bool isBook = false);
    // The order packet as the server returned it at creation, with its level
    // rows gathered at list price and RECEIVABLES their sum.
    DataPacket PricedOrder(const std::string& orderCode);
    // Sum of the list prices of the order's seats.
    double ListTotal(const std::string& orderCode);
    // Creates and settles an order paid in cash; the order code.
    std::string SoldOrder(const std::string& context, const std::string& product, const std::string& section,
                          int seats);

    std::string Value(const std::string& sql) { return DirectValue(file_, sql); }

    const std::string clerk_ = ContextOf("zhangw");   // BO001, high ceiling
    const std::string street_ = ContextOf("liuy");    // BO002, ceiling 3000
    std::map<std::string, DataPacket> created_;       // order packets by code
};

}  // namespace qor::platform::testing
