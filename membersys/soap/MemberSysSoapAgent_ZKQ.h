#pragma once
// The member agent's hold on the SOAP service: made with the agent, pointed
// at the address the settings lookup loaded at that moment.

#include <memory>
#include <string>

#include "TicketManage_WSDL.h"

namespace qor {

class TMemberSysSoapAgent_ZKQ {
public:
    // Runs the member-service address lookup, then takes the proxy for
    // _MemberSysSoapURL_ZKQ.
    TMemberSysSoapAgent_ZKQ();
    TMemberSysSoapAgent_ZKQ(const TMemberSysSoapAgent_ZKQ&) = delete;
    TMemberSysSoapAgent_ZKQ& operator=(const TMemberSysSoapAgent_ZKQ&) = delete;

    TicketManage& Intf() const { return *intf_; }
    const std::string& Address() const { return address_; }

private:
    std::string address_;
    std::shared_ptr<TicketManage> intf_;
};

}  // namespace qor
