#pragma once
// Order handling's package-wide objects and its two data providers. Every
// server call passes the text of _odrHContext, taken afresh at the call.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CADBPipe.h"
#include "ClientDataSet.h"
#include "OrderHandlerTypes.h"
#include "QORContext.h"
#include "SPOrderHandler.h"

namespace qor {

using platform::TClientDataSet;
using platform::TSPOrderHandler;
using platform::Variant;

// --- package-wide state -------------------------------------------------------
TQORContext& _odrHContext();
// The main form's privilege object, stored when the form is shown; not owned.
extern TSPOrderHandler* SPOrderHandler;
// The display name of pay mode "8", filled by GetPayModes.
extern std::string gGovernmentSubsidyName;

// A statement and the values of its `?` placeholders, in order.
struct TOrderSql {
    std::string Sql;
    std::vector<Variant> Params;
};

// --- the statements -----------------------------------------------------------
// The master statement with its joins, the masking of WEBQJ customers (done by
// the server), SEATCOUNT > 0, and no ORDER BY.
TOrderSql OrderMasterSql();
// The three searches: the master statement and its clauses in their fixed order.
TOrderSql OrderSearchByCodeSql(const std::string& orderCode);
// Created from 360 days before today up to tomorrow; the password is compared by the server.
TOrderSql OrderSearchByPasswordSql(const std::string& password);
// The sale point's own box-office sales that were paid and still hold a
// seat whose ticket never printed (the orders 纠错-打印出票 finishes).
TOrderSql OrderSearchUnprintedSql(const std::string& nodeCode, const std::string& saleGroupCode);
// Raises nothing; an empty product list with NoProducts clear matches no order.
TOrderSql OrderSearchByConditionSql(const TOrderHandlerSearchCondition& condition);
// The detail statement: named parameters :NODECODE and :ORDERCODE bound from the master row.
std::string OrderDiscountDetailSql();
inline constexpr const char* kOrderDiscountDetailName = "OrderDiscountDataSet";
// Master rows in one packet of a listing: few enough that a part's cells are
// still in the processor's cache when its records are built from them.
inline constexpr std::size_t kListingBatchRows = 256;
TOrderSql OrderSeatSql(const std::string& nodeCode, const std::string& orderCode);
// A "contains" pattern: % _ and the escape character \ escaped (used with ESCAPE '\').
std::string ContainsPattern(const std::string& text);

// "D天H时" of now minus the order time.
std::string GetOrderContinuedTime(DateTime orderTime);
// The same at a given now: a listing's orders are all aged from one moment.
std::string GetOrderContinuedTime(DateTime orderTime, DateTime now);

// --- the order provider -------------------------------------------------------
class TodrHOrderInfoDataProvider {
public:
    std::unique_ptr<TodrHOrderInfoList> SearchOrderHandlerInfoEx(const TOrderHandlerSearchCondition& condition);
    std::unique_ptr<TodrHOrderInfoList> SearchOrderHandlerInfoEx(const std::string& orderCode);
    std::unique_ptr<TodrHOrderInfoList> SearchOrderHandlerInfoExPS(const std::string& password);
    // "未打印订单": the login sale point's paid box-office orders with tickets not printed.
    std::unique_ptr<TodrHOrderInfoList> SearchUnprintedOrders();
    std::unique_ptr<TodrHSeatInfoList> SearchOrderHandlerSeatInfo(const std::string& nodeCode,
                                                                  const std::string& orderCode);
    // The switch ORDER_VALID_DAY's ISVALID, "N" without a row.
    std::string IsOrderVaildDay();
    // "Y" when CONTROLOUTPRINTKIND is "Y", else "N".
    std::string GetSysInfo();
    std::string GetOrderContinuedTime(DateTime orderTime) { return qor::GetOrderContinuedTime(orderTime); }

    // The last search's master statement and its values. Its rows are kept
    // only as the records the search answered (the export is made from them).
    const TOrderSql& LastMaster() const { return lastMaster_; }
    const std::string& LastMasterSql() const { return lastMaster_.Sql; }
    const std::string& LastSeatSql() const { return lastSeatSql_; }

private:
    std::unique_ptr<TodrHOrderInfoList> ReadOrders(const TOrderSql& master);
    TOrderSql lastMaster_;
    std::string lastSeatSql_;
};
TodrHOrderInfoDataProvider& odrHOrderInfoDataProvider();

// --- the data provider --------------------------------------------------------
class TodrHDataProvider {
public:
    // Read once and kept.
    const std::vector<TCertificateTypeCodeName>& GetCertificateTypes();
    // The ways the customer edit offers: every way of the code table.
    const std::vector<TCodeName>& GetShippingWays();
    // Pay modes of the source's action module ("2" -> "02", "3" -> "03", else
    // none), in display order, without "8" (whose name goes to gGovernmentSubsidyName).
    std::vector<TPayModeItem> GetPayModes(const std::string& orderFrom);
    void GetPayModeData();
    // The name of a stored pay-mode code (QOR_PAYMODE), whichever module
    // offers it or none; empty for an unknown code. Read once.
    std::string GetPayModeName(const std::string& payModeCode);
    bool NeedPrintNote(const std::string& memberId, const std::string& actionModule, const std::string& payModeCode);
    void GetCreditCompanyData();
    std::vector<TCreditCompanyItem> GetCreditCompanyList();
    // Index of the item with code "M" (or `code`), 0 when there is none.
    static int GetFeeMemberPayModes(const std::vector<TPayModeItem>& modes);
    static int GetCurrentPayModes(const std::string& code, const std::vector<TPayModeItem>& modes);
    bool NeedPostPurchaInfo();
    // The login node's venues (PLACECODE, CNAME).
    std::unique_ptr<TClientDataSet> GetPlaceDataSource();
    // The login node's product classes, first item empty.
    std::vector<TProductClassItem> GetProductClass();
    // Fills ProductDataSet(): performances on sale ("5", "6") of the login node in the window.
    void SearchProduct(const std::string& placeCode, const std::string& productClassCode, DateTime from, DateTime to,
                       const std::string& namePart);
    TClientDataSet& ProductDataSet() { return products_; }
    // Two writes; true only when both answered 1.
    bool UpdateCustomerClientInfo(const std::string& orderCode, const std::string& name, const std::string& address,
                                  const std::string& telephone, const std::string& cellphone,
                                  const std::string& certificateNo, const std::string& shippingComment,
                                  const std::string& invoiceHead, const std::string& shippingWay, int identTypeId);
    // A new operator context: the cached tables are read again.
    void ClearCache();

private:
    platform::TCADBPipe read_;
    platform::TCADBPipe2 write_;
    bool certificatesLoaded_ = false;
    std::vector<TCertificateTypeCodeName> certificates_;
    TClientDataSet payModes_, creditCompanies_, products_;
    bool payModesLoaded_ = false, creditLoaded_ = false, payModeNamesLoaded_ = false;
    std::map<std::pair<std::string, std::string>, bool> printNotes_;  // of payModes_: module, pay mode
    std::vector<TPayModeItem> payModeNames_;
};
TodrHDataProvider& odrHDataProvider();

std::string GetPayModeDisplayName(const std::string& orderFrom, const std::string& payModeCode);
// Numeric id of the certificate type, -1 when the code is not in the list.
int GetCertificateID(const std::string& code);
bool UpdateCustomerClientInfo(const std::string& orderCode, const std::string& name, const std::string& address,
                              const std::string& telephone, const std::string& cellphone,
                              const std::string& certificateNo, const std::string& shippingComment,
                              const std::string& invoiceHead, const std::string& shippingWay, int identTypeId);
// The order's customer as the take-tickets core's account takes it ("Name=value" lines).
std::vector<std::string> OrderCustomerLines(const TodrHOrderInfoRecord& order);

// Sets the context text; when the operator (login node or user) changed, the
// data provider's cached tables are cleared and the answer is true, so that
// the form clears its permission cache too (the snap-in context change calls it).
bool SetOrderHandlerContext(const std::string& contextText);
// Package end: frees the context, both providers and the pipe proxy.
void FinalizeOrderHandler();

}  // namespace qor
