#pragma once
// What the sale dialog module's source files share: the modules it works
// with (package-wide instances, set by their screens) and field builders.

#include "DataPacket.h"

namespace qor {

class TTicketOfficeShowImpl;
class TCDTicketOfficeShow;
class TTicketOfficeShowDM;

namespace order_show {

// Each raises std::logic_error when its instance is not there.
TTicketOfficeShowImpl& Impl();
TCDTicketOfficeShow& Main();
TTicketOfficeShowDM& SaleClassModule();

platform::FieldDef Text(const char* name, int size, bool required = false);
platform::FieldDef Typed(const char* name, platform::FieldType type, bool required = false);

}  // namespace order_show
}  // namespace qor
