#include "OrderHandlerCommon.h"

#include <stdexcept>

namespace qor {

namespace {
[[noreturn]] void NotYet(const char* what) { throw std::logic_error(std::string(what) + ": not built yet"); }
}  // namespace

TSPOrderHandler* SPOrderHandler = nullptr;
std::string gGovernmentSubsidyName;

TQORContext& _odrHContext() {
    static TQORContext context;
    return context;
}

TOrderSql OrderMasterSql() { NotYet("OrderMasterSql"); }
TOrderSql OrderSearchByCodeSql(const std::string&) { NotYet("OrderSearchByCodeSql"); }
TOrderSql OrderSearchByPasswordSql(const std::string&) { NotYet("OrderSearchByPasswordSql"); }
TOrderSql OrderSearchByConditionSql(const TOrderHandlerSearchCondition&) { NotYet("OrderSearchByConditionSql"); }
std::string OrderDiscountDetailSql() { NotYet("OrderDiscountDetailSql"); }
TOrderSql OrderSeatSql(const std::string&, const std::string&) { NotYet("OrderSeatSql"); }
std::string ContainsPattern(const std::string&) { NotYet("ContainsPattern"); }
std::string GetOrderContinuedTime(DateTime) { NotYet("GetOrderContinuedTime"); }

std::unique_ptr<TodrHOrderInfoList> TodrHOrderInfoDataProvider::SearchOrderHandlerInfoEx(
    const TOrderHandlerSearchCondition&) { NotYet("SearchOrderHandlerInfoEx"); }
std::unique_ptr<TodrHOrderInfoList> TodrHOrderInfoDataProvider::SearchOrderHandlerInfoEx(const std::string&) {
    NotYet("SearchOrderHandlerInfoEx");
}
std::unique_ptr<TodrHOrderInfoList> TodrHOrderInfoDataProvider::SearchOrderHandlerInfoExPS(const std::string&) {
    NotYet("SearchOrderHandlerInfoExPS");
}
std::unique_ptr<TodrHSeatInfoList> TodrHOrderInfoDataProvider::SearchOrderHandlerSeatInfo(const std::string&,
                                                                                          const std::string&) {
    NotYet("SearchOrderHandlerSeatInfo");
}
std::string TodrHOrderInfoDataProvider::IsOrderVaildDay() { NotYet("IsOrderVaildDay"); }
std::string TodrHOrderInfoDataProvider::GetSysInfo() { NotYet("GetSysInfo"); }
std::unique_ptr<TodrHOrderInfoList> TodrHOrderInfoDataProvider::ReadOrders(const TOrderSql&) { NotYet("ReadOrders"); }
TodrHOrderInfoDataProvider& odrHOrderInfoDataProvider() { NotYet("odrHOrderInfoDataProvider"); }

const std::vector<TCertificateTypeCodeName>& TodrHDataProvider::GetCertificateTypes() { NotYet("GetCertificateTypes"); }
const std::vector<TCodeName>& TodrHDataProvider::GetShippingWays() { NotYet("GetShippingWays"); }
std::vector<TPayModeItem> TodrHDataProvider::GetPayModes(const std::string&) { NotYet("GetPayModes"); }
void TodrHDataProvider::GetPayModeData() { NotYet("GetPayModeData"); }
bool TodrHDataProvider::NeedPrintNote(const std::string&, const std::string&, const std::string&) {
    NotYet("NeedPrintNote");
}
void TodrHDataProvider::GetCreditCompanyData() { NotYet("GetCreditCompanyData"); }
std::vector<TCreditCompanyItem> TodrHDataProvider::GetCreditCompanyList() { NotYet("GetCreditCompanyList"); }
int TodrHDataProvider::GetFeeMemberPayModes(const std::vector<TPayModeItem>&) { NotYet("GetFeeMemberPayModes"); }
int TodrHDataProvider::GetCurrentPayModes(const std::string&, const std::vector<TPayModeItem>&) {
    NotYet("GetCurrentPayModes");
}
bool TodrHDataProvider::NeedPostPurchaInfo() { NotYet("NeedPostPurchaInfo"); }
std::unique_ptr<TClientDataSet> TodrHDataProvider::GetPlaceDataSource() { NotYet("GetPlaceDataSource"); }
std::vector<TProductClassItem> TodrHDataProvider::GetProductClass() { NotYet("GetProductClass"); }
void TodrHDataProvider::SearchProduct(const std::string&, const std::string&, DateTime, DateTime, const std::string&) {
    NotYet("SearchProduct");
}
bool TodrHDataProvider::UpdateCustomerClientInfo(const std::string&, const std::string&, const std::string&,
                                                 const std::string&, const std::string&, const std::string&,
                                                 const std::string&, const std::string&, const std::string&, int) {
    NotYet("UpdateCustomerClientInfo");
}
void TodrHDataProvider::ClearCache() { NotYet("ClearCache"); }
TodrHDataProvider& odrHDataProvider() { NotYet("odrHDataProvider"); }

std::string GetPayModeDisplayName(const std::string&, const std::string&) { NotYet("GetPayModeDisplayName"); }
int GetCertificateID(const std::string&) { NotYet("GetCertificateID"); }
bool UpdateCustomerClientInfo(const std::string&, const std::string&, const std::string&, const std::string&,
                              const std::string&, const std::string&, const std::string&, const std::string&,
                              const std::string&, int) {
    NotYet("UpdateCustomerClientInfo");
}

void SetOrderHandlerContext(const std::string&) { NotYet("SetOrderHandlerContext"); }
void FinalizeOrderHandler() { NotYet("FinalizeOrderHandler"); }

}  // namespace qor
