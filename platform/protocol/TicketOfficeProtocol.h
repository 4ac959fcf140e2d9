#pragma once
// The box office's server operations, ITicketOfficeServer. The process's
// connection implements this beside IServerConnection (the embedded server
// does; a networked server would), so the one connection set with SetServer
// serves both.

#include <cstdint>
#include <string>

#include "DataPacket.h"

namespace qor::platform {

// SaleAccount's and BatchAccount's answer when the order (the cart) is
// accounted, and when it failed without a code of its own; every other
// answer names what refused. Either way but the first, nothing changed.
inline constexpr int kSaleAccounted = 1;
inline constexpr int kSaleFailed = 0;

// How long a till's claim on printing an issued ticket keeps the seat from
// other tills: the time a print takes, with room to spare. A till that died
// mid-print lets its seat go after it.
inline constexpr int kTicketPrintClaimMinutes = 2;
// What a till is told when its claim lapsed (or was given back) and another
// till took the seat's print over: the ticket it printed meanwhile is void.
inline std::string TicketTakenOverText(const std::string& seat) {
    return "座位" + seat + "的票已由其他售票点接手打印，本次打出的票作废，请收回";
}

class ITicketOfficeServer {
public:
    virtual ~ITicketOfficeServer() = default;

    // Seats of one section of a performance (layout of cdsSeat); the section
    // comes before the product.
    virtual DataPacket GetSeat(const std::string& context, const std::string& sectionCode,
                               const std::string& productCode) = 0;
    // The performance's sale classes, each row with nested privilege and level rows.
    virtual DataPacket GetSaleClass(const std::string& context, const std::string& productCode) = 0;
    // The product privileges that apply to the operator of the context, each
    // with the performance's STATUS.
    virtual DataPacket GetProductPrivilege(const std::string& context, const std::string& productCode) = 0;

    // Price levels of the performance (PRICELEVEL, PRICE, TOTALSEATS, PRICEMARK).
    virtual DataPacket GetPrice(const std::string& context, const std::string& productCode) = 0;
    // The section row with nested floors with nested rows; an empty section
    // code gives every section of the performance.
    virtual DataPacket GetSection(const std::string& context, const std::string& productCode,
                                  const std::string& sectionCode) = 0;

    // The performance's ticket faces with nested elements and face sections.
    virtual DataPacket GetTicketFace(const std::string& context, const std::string& productCode) = 0;

    // Venues of the operator's node (PLACECODE, CNAME, ...); `validOnly` leaves out disabled ones.
    virtual DataPacket GetValidPlaceBrief(const std::string& context, bool validOnly) = 0;
    // Product classes (PRODUCTCLASSCODE, CNAME, ...).
    virtual DataPacket GetProductClassBrief(const std::string& context) = 0;
    // Performances matching one row of conditions (FROMDATE, TODATE, PLACECODE,
    // PRODUCTCLASSCODE, TRADESHOW, CITYCODE; an empty value matches any).
    virtual DataPacket SearchProduct(const std::string& context, const DataPacket& conditions) = 0;

    // --- orders --------------------------------------------------------------
    // Locks the seats of `seatDelta` (the changed rows of the seat dataset,
    // SEATCODE read from each) into a new order of the operator, in one
    // transaction and only when every one is still free in that product and
    // section. The answer is the order packet (the sale dialog's order layout
    // with its nested rows); with no row when any seat was gone, and then
    // nothing changed. The booking flag comes before the context.
    virtual DataPacket CreateOrderAndBooking(bool isBook, const std::string& context, const std::string& productCode,
                                             const std::string& sectionCode, int seatCount,
                                             const DataPacket& seatDelta) = 0;
    // Settles an open order: `params` the eight CR LF lines Action=, SaleSort=,
    // OrderCode=, CreditCompany=, IsNeedCharge=, ConnectJexByDB=, CardNo=,
    // PassWord=; then the order packet, the sale point's money-ceiling rows and
    // the pay lines. All or nothing; 1 = accounted, other codes say what refused.
    virtual int SaleAccount(const std::string& context, const std::string& params, const DataPacket& orderData,
                            const DataPacket& groupMoneyData, const DataPacket& payModeMoneyData) = 0;
    // Stores an open order of the operator as a booking ("B"): the order
    // packet's level rows (SQLForeBookDiscount) must count the seats it
    // holds at list price, its RECEIVABLES their totals, and FAILTIME says
    // when it lapses; with its customer row (SQLForeBookClient, SALESORT
    // `saleSort`). The seats stay held. False, and nothing changed, when any
    // of it does not hold. Action "8" books a gift.
    virtual bool SaveFreeBookInfo(const std::string& context, const std::string& action, const std::string& saleSort,
                                  const std::string& orderCode, const DataPacket& orderData) = 0;
    // True when the order's settlement did not take effect (it may be retried
    // or released); false once the order is accounted.
    virtual bool ISAccountFail(const std::string& context, const std::string& orderCode) = 0;
    // Frees the order's seats and cancels it; false for an accounted order.
    virtual bool ReleaseSeat(const std::string& context, const std::string& orderCode) = 0;

    // --- the shopping cart -----------------------------------------------------
    // CreateOrderAndBooking for a sale order tied to the cart `batchCode` (it
    // comes before the context); an empty code opens a new cart. The reply row
    // carries ORDERCODE and BATCHCODE; no row, and nothing changed, when a seat
    // was gone or the cart is released, accounted or unknown.
    virtual DataPacket CreateOrderByBatch(const std::string& batchCode, const std::string& context,
                                          const std::string& productCode, const std::string& sectionCode,
                                          int seatCount, const DataPacket& seatDelta) = 0;
    // Frees the seats of every open order of the cart, cancels them and the
    // cart, all at once; false, and nothing changed, when the cart is unknown,
    // accounted or holds an accounted order. True for a cart released before.
    virtual bool ReleaseBatch(const std::string& context, const std::string& batchCode) = 0;
    // Settles every order of the cart in one go, all or nothing: `params` is
    // "IsNeedCharge=True|False" CR LF "ConnectJexByDB=<mode>", `cartList` one
    // row per order of the cart (as SaleAccount's order packet), `payLines`
    // the cart's pay lines against the cart's total. 1 = accounted (the cart
    // becomes "A"); other codes name the table that refused, and nothing changed.
    virtual int BatchAccount(const std::string& context, const std::string& params, const std::string& batchCode,
                             const DataPacket& cartList, const DataPacket& groupMoneyData,
                             const DataPacket& payLines) = 0;
    // The one sale class of GetSaleClass, with its nested rows.
    virtual DataPacket GetSaleClassByBatch(const std::string& context, const std::string& productCode,
                                           const std::string& saleClassCode) = 0;
    // The seats of one order in the layout of GetSeat; issued seats have STATUS "O".
    virtual DataPacket GetSeatByBatch(const std::string& context, const std::string& orderCode) = 0;
    // Issues the ticket of one seat of an accounted order, once: one row in the
    // ticket layout. The seat stays "A" until TicketPrinted; until then every
    // call answers the same ticket again, and the answer claims the seat's
    // print for this connection. No row when the seat is not accounted,
    // printed already, or while another connection's claim on its print is
    // fresh (TicketPrintingElsewhere); a claim lapses after a few minutes.
    virtual DataPacket OutputTicket(const std::string& context, std::int64_t seatCode, const std::string& kind,
                                    const std::string& isGift, const std::string& saleClassCode,
                                    const std::string& productCode) = 0;
    // The issued ticket of a seat of an order; no row while none was issued.
    virtual DataPacket GetTicketInfo(const std::string& context, const std::string& orderCode,
                                     std::int64_t seatCode) = 0;
    // The printer took the face of the seat's issued ticket: the seat turns "O"
    // (the order too with its last seat). True when the seat is out now.
    // Heard only from the connection that holds the seat's print claim: one
    // whose claim lapsed and was taken over by another connection is refused
    // with a ServerError of TicketTakenOverText; false with no ticket or no claim.
    virtual bool TicketPrinted(const std::string& context, const std::string& orderCode, std::int64_t seatCode) = 0;
    // The print of the seat's issued ticket failed: this connection's claim on
    // it is given back, so another till or a restarted program prints it at
    // once. True when there was such a claim.
    virtual bool TicketPrintFailed(const std::string& context, const std::string& orderCode,
                                   std::int64_t seatCode) = 0;
    // The till still prints the seat's issued ticket: its claim counts anew
    // from now. False when this connection holds no claim on it any more.
    virtual bool RenewTicketPrintClaim(const std::string& context, const std::string& orderCode,
                                       std::int64_t seatCode) = 0;
    // The seat's place ("一楼A区1排5号") while another connection's claim on
    // the print of its issued ticket is fresh; empty otherwise.
    virtual std::string TicketPrintingElsewhere(const std::string& context, std::int64_t seatCode,
                                                const std::string& productCode) = 0;

    // --- sale ceilings -------------------------------------------------------
    // Tickets-per-sale ceiling for the operator: above 0 the count is allowed;
    // 0 or below refused, the absolute value being the ceiling.
    virtual int CheckSaleTicketNum(const std::string& context, int seatCount, const std::string& productCode) = 0;
    // Rows of the sale points' money ceilings: `fieldNames` CR LF lines of
    // column names, `conditions` CR LF lines name=value (the value may stand
    // in single quotes). Names are checked against the table's columns and
    // values are bound; ServerError for an unknown name.
    virtual DataPacket QueryGroupMaxSaleMoney(const std::string& context, const std::string& fieldNames,
                                              const std::string& conditions) = 0;
    // True when a sale of `money` keeps the operator's sale point within its
    // ceiling of the group `groupCode` at node `nodeCode`.
    virtual bool CheckGroupSaleMoney(const std::string& nodeCode, const std::string& groupCode,
                                     const std::string& context, double money) = 0;
};

}  // namespace qor::platform
