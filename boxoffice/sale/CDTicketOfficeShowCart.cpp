// The shopping cart of the seat-sale module.
#include "CDTicketOfficeShow.h"

#include <stdexcept>

namespace qor {

namespace {
[[noreturn]] void NotYet() { throw std::logic_error("the shopping cart is not built yet"); }
}  // namespace

platform::TClientDataSet* TCDTicketOfficeShow::cdsDiscount() const { return nullptr; }
platform::TClientDataSet* TCDTicketOfficeShow::cdsOrderAccount() const { return nullptr; }
platform::TClientDataSet* TCDTicketOfficeShow::cdsClientInfoBrief() const { return nullptr; }
bool TCDTicketOfficeShow::CartOpen() const { return false; }
bool TCDTicketOfficeShow::CheckProductStatus() { NotYet(); }
bool TCDTicketOfficeShow::BatchTickets() { NotYet(); }
bool TCDTicketOfficeShow::CreateOrderByBatch() { NotYet(); }
void TCDTicketOfficeShow::ShowSaleBatchForm() { NotYet(); }
bool TCDTicketOfficeShow::AddToOrderList(const platform::DataPacket&, const std::string&) { NotYet(); }
void TCDTicketOfficeShow::ShowCartAfterAdd() { NotYet(); }
void TCDTicketOfficeShow::AddPayModeMoney(const std::string&, const std::string&, const std::string&, double) {
    NotYet();
}
void TCDTicketOfficeShow::ClearPayModeMoney() { NotYet(); }
void TCDTicketOfficeShow::ReleaseShoppingCar() { NotYet(); }
void TCDTicketOfficeShow::GetRKSalePrivilege() {}
void TCDTicketOfficeShow::actBatchExecute() { NotYet(); }
void TCDTicketOfficeShow::actBatchShowExecute() { NotYet(); }
void TCDTicketOfficeShow::actDelOrderByBatchExecute() { NotYet(); }
void TCDTicketOfficeShow::actReleaseBatchExecute() { NotYet(); }
void TCDTicketOfficeShow::actDelPayModeMoneyExecute() { NotYet(); }
void TCDTicketOfficeShow::actEditBatchOrderExecute() { NotYet(); }
bool TCDTicketOfficeShow::actBatchUpdate() const { return false; }
bool TCDTicketOfficeShow::actBatchShowUpdate() const { return false; }
bool TCDTicketOfficeShow::actDelPayModeMoneyUpdate() const { return false; }

}  // namespace qor
