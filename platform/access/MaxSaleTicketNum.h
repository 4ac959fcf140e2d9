#pragma once
// The tickets-per-sale ceiling service: how many tickets one sale may hold.

#include <string>

namespace qor::platform {

class IMaxSaleTicketNum {
public:
    virtual ~IMaxSaleTicketNum() = default;
    // Above 0 the count is allowed; 0 or below refused, the absolute value
    // being the ceiling to show.
    virtual int CheckSaleTicketNum(const std::string& Context, int SeatCount, const std::string& ProductCode) = 0;
};

// Asks the process's server connection.
class TMaxSaleTicketNum : public IMaxSaleTicketNum {
public:
    TMaxSaleTicketNum() = default;
    int CheckSaleTicketNum(const std::string& Context, int SeatCount, const std::string& ProductCode) override;
};

}  // namespace qor::platform
