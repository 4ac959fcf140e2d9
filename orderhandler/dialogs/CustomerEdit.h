#pragma once
// The customer edit's rules without Qt: the values it edits, the lists it
// offers, when "保存" may save and what a save writes and copies back.

#include <functional>
#include <string>
#include <vector>

#include "OrderHandlerTypes.h"

namespace qor {

inline constexpr const char* kCustomerSaveFailed = "保存失败，请联系管理员！";
inline constexpr const char* kCustomerTooLongText = "请改短后再保存！";

struct TCustomerEditValues {
    std::string Name;
    std::int32_t IdentTypeID = 0;  // the empty entry's id
    std::string CertificateNo, Telephone, CellPhone;
    // Empty while no way is chosen (an order whose way the edit does not
    // offer): the order's own way is kept.
    std::string ShippingWayCode;
    std::string ShippingAddress, InvoiceHead, ShippingComment;
    friend bool operator==(const TCustomerEditValues&, const TCustomerEditValues&) = default;
};

// The empty entry, then the types read.
std::vector<TCertificateTypeCodeName> CustomerCertificateChoices(const std::vector<TCertificateTypeCodeName>& types);
// Index into the choices of the order's certificate type by code; 0 (the empty
// entry) when it is not there.
int CustomerCertificateIndex(const std::vector<TCertificateTypeCodeName>& choices, const std::string& code);
// Index of the order's way among the offered ways, -1 when it is none of them.
int CustomerShippingWayIndex(const std::vector<TCodeName>& ways, const std::string& code);

// The values as the edit opens on the order.
TCustomerEditValues CustomerEditValuesOf(const TodrHOrderInfoRecord& order,
                                         const std::vector<TCertificateTypeCodeName>& choices,
                                         const std::vector<TCodeName>& ways);

// "保存" is enabled while any value differs from what the edit opened with.
bool CanSaveCustomer(const TCustomerEditValues& opened, const TCustomerEditValues& edited);

// The texts a save would write that are longer than their columns hold,
// one line each (sizes from the server's schema); empty when all fit.
std::string CustomerEditTooLong(const TCustomerEditValues& values);

// The two writes of the customer update (answers true when both took).
using TCustomerUpdate = std::function<bool(const std::string& orderCode, const std::string& name,
                                           const std::string& address, const std::string& telephone,
                                           const std::string& cellphone, const std::string& certificateNo,
                                           const std::string& shippingComment, const std::string& invoiceHead,
                                           const std::string& shippingWay, int identTypeId)>;

// Saves; on success copies the values into the order (ways and certificate
// types looked up in the lists). A failed save leaves the order as it was.
bool SaveCustomerEdit(TodrHOrderInfoRecord& order, const TCustomerEditValues& values,
                      const std::vector<TCertificateTypeCodeName>& choices, const std::vector<TCodeName>& ways,
                      const TCustomerUpdate& update);

}  // namespace qor
