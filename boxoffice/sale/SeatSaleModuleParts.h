#pragma once
// What the seat-sale module's source files share: the business object and
// the hourglass for a scope.

#include <stdexcept>

#include "CDTicketOfficeShow.h"
#include "TicketOfficeShowImpl.h"

namespace qor::seat_sale {

inline TTicketOfficeShowImpl& Impl() {
    if (!TicketOfficeShowImpl) throw std::logic_error("no business object");
    return *TicketOfficeShowImpl;
}

class BusyCursor {
public:
    explicit BusyCursor(ITicketOfficeScreens* screens) : screens_(screens) {
        if (screens_) screens_->SetBusy(true);
    }
    ~BusyCursor() {
        if (screens_) screens_->SetBusy(false);
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    ITicketOfficeScreens* screens_;
};

}  // namespace qor::seat_sale
