#include "TicketManage_WSDL.h"

#include "MemberServiceHttp.h"
#include "TicketManageSoap.h"

namespace qor {

namespace {

TicketManageFactory& Factory() {
    static TicketManageFactory factory;
    return factory;
}

}  // namespace

void SetTicketManageFactory(TicketManageFactory factory) { Factory() = std::move(factory); }

std::shared_ptr<TicketManage> NewTicketManage(const std::string& address) {
    if (const auto& factory = Factory()) return factory(address);
    // The settings file is read for every proxy, as the address lookup is.
    return std::make_shared<TTicketManageSoap>(address, ReadTicketManageNamespace(),
                                               ReadMemberHttpSettings(kSoapSettingsSection));
}

}  // namespace qor
