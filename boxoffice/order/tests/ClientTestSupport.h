#pragma once
// What the customer tests share: the sale page's customer row as the clerk types it.

#include <string>

#include "CDTicketOfficeOrderShow.h"

namespace qor::testing {

// Name and mobile on the page "售票" (and a client level when given).
inline void TypeCustomer(TCDTicketOfficeOrderShow& m, const std::string& name, const std::string& mobile,
                         const std::string& level = {}) {
    platform::TClientDataSet& client = m.cdsClient();
    client.Edit();
    client.FieldByName("CNAME").SetAsString(name);
    client.FieldByName("CELLPHONE").SetAsString(mobile);
    if (!level.empty()) client.FieldByName("CLIENTLEVEL").SetAsString(level);
    client.Post();
}

}  // namespace qor::testing
