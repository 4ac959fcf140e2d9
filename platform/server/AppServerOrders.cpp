// The box office's writes of the embedded server.
#include "AppServer.h"

namespace qor::platform {
namespace {
// Every order operation below ends here, so each call throws ServerError whatever its arguments,
// before any context check or database access.
[[noreturn]] void NotYet() { throw ServerError("order operations are not available yet"); }
}  // namespace

// The parameters are left unnamed because none of them is read; only the service interface's
// signature is kept.
DataPacket AppServer::CreateOrderAndBooking(bool, const std::string&, const std::string&, const std::string&, int,
                                            const DataPacket&) { NotYet(); }
int AppServer::SaleAccount(const std::string&, const std::string&, const DataPacket&, const DataPacket&,
                           const DataPacket&) { NotYet(); }
// Because NotYet never returns, these bool and int results never reach a caller; the exception
// always does.
bool AppServer::ISAccountFail(const std::string&, const std::string&) { NotYet(); }
bool AppServer::ReleaseSeat(const std::string&, const std::string&) { NotYet(); }
DataPacket AppServer::OutputTicket(const std::string&, std::int64_t, const std::string&, const std::string&,
                                   const std::string&, const std::string&) { NotYet(); }
DataPacket AppServer::GetTicketInfo(const std::string&, const std::string&, std::int64_t) { NotYet(); }
int AppServer::CheckSaleTicketNum(const std::string&, int, const std::string&) { NotYet(); }
DataPacket AppServer::QueryGroupMaxSaleMoney(const std::string&, const std::string&, const std::string&) { NotYet(); }
bool AppServer::CheckGroupSaleMoney(const std::string&, const std::string&, const std::string&, double) { NotYet(); }

}  // namespace qor::platform
