#pragma once
// The take-tickets core as order handling calls it: fetched afresh before
// each use. Its accounting and printing come with the take-tickets dialogs;
// until a core is installed, the fetch answers none.

#include <functional>
#include <memory>
#include <string>

namespace qor::platform {

class ISaleTicketCore {
public:
    virtual ~ISaleTicketCore() = default;
    virtual bool CanHandleOrder(const std::string& context, const std::string& productCode) = 0;
    virtual bool CanCancelOrder(const std::string& context, const std::string& productCode) = 0;
    // 0 when the order was cancelled and its seats freed.
    virtual int CancelForeBook(const std::string& context, const std::string& orderCode) = 0;
};

using SaleTicketCoreFactory = std::function<std::shared_ptr<ISaleTicketCore>()>;
void SetSaleTicketCoreFactory(SaleTicketCoreFactory factory);
// A new core from the installed factory, or nullptr.
std::shared_ptr<ISaleTicketCore> _SaleTicketCoreIntf();
// The message of a core's result code.
std::string _ResultSaleTicketCoreMsg(int result);

}  // namespace qor::platform
