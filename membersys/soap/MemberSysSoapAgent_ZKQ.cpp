/*
 * Runs the address lookup before reading _MemberSysSoapURL_ZKQ; a null proxy throws SoapError.
 */
#include "MemberSysSoapAgent_ZKQ.h"

#include "CoreMemberSys_ZKQ.h"

namespace qor {

TMemberSysSoapAgent_ZKQ::TMemberSysSoapAgent_ZKQ() {
    _GetMemberSysWSURL();
    address_ = _MemberSysSoapURL_ZKQ;
    intf_ = NewTicketManage(address_);
    if (!intf_) throw SoapError("no proxy for the member service");
}

}  // namespace qor
