/*
 * Sale point money-ceiling checks, forwarded to the shared ticket office server. The query fills
 * the caller's dataset with the server's packet, and the check returns the server's verdict.
 */
#include "GroupMaxSaleMoney.h"

#include "TicketOfficeServer.h"

namespace qor::platform {

void TGroupMaxSaleMoney::QueryGroupMaxSaleMoney(const std::string& FieldNames, const std::string& Conditions,
                                                const std::string& Context, TClientDataSet& DataSet) {
    // The arguments are reordered here: the server takes Context first, then FieldNames and
    // Conditions.
    DataSet.SetData(SharedTicketOfficeServer()->QueryGroupMaxSaleMoney(Context, FieldNames, Conditions));
}

bool TGroupMaxSaleMoney::CheckGroupSaleMoney(const std::string& NodeCode, const std::string& GroupCode,
                                             const std::string& Context, double Money) {
    return SharedTicketOfficeServer()->CheckGroupSaleMoney(NodeCode, GroupCode, Context, Money);
}

}  // namespace qor::platform
