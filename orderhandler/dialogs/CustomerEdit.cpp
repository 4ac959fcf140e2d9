/*
 * Maps an order's customer data to and from the edit dialog's values. Certificate choices get a
 * blank first entry, and the index lookups turn stored codes into list positions, so
 * CustomerEditValuesOf can fill the values the dialog opens with. CustomerEditTooLong checks the
 * typed texts against the column sizes of the client and order tables. CanSaveCustomer compares
 * the opened values with the edited ones. SaveCustomerEdit calls the update and copies the values
 * into the order only after the update succeeds.
 */
#include "CustomerEdit.h"

#include "OrderHandlerCommon.h"
#include "TextSizes.h"

namespace qor {

std::vector<TCertificateTypeCodeName> CustomerCertificateChoices(const std::vector<TCertificateTypeCodeName>& types) {
    // Index 0 is the blank choice with ID 0, selected for an order with no certificate type.
    std::vector<TCertificateTypeCodeName> choices{{"", "", 0}};
    choices.insert(choices.end(), types.begin(), types.end());
    return choices;
}

int CustomerCertificateIndex(const std::vector<TCertificateTypeCodeName>& choices, const std::string& code) {
    // Empty and unknown codes both give 0, the blank choice; the search starts at 1 to skip it.
    if (code.empty()) return 0;
    for (std::size_t i = 1; i < choices.size(); ++i)
        if (choices[i].Code == code) return int(i);
    return 0;
}

int CustomerShippingWayIndex(const std::vector<TCodeName>& ways, const std::string& code) {
    for (std::size_t i = 0; i < ways.size(); ++i)
        if (ways[i].Code == code) return int(i);
    // Returns -1 for a code not in the list, unlike the certificate lookup, which falls back to 0.
    return -1;
}

TCustomerEditValues CustomerEditValuesOf(const TodrHOrderInfoRecord& order,
                                         const std::vector<TCertificateTypeCodeName>& choices,
                                         const std::vector<TCodeName>& ways) {
    TCustomerEditValues v;
    v.Name = order.CustomerName;
    const int cert = CustomerCertificateIndex(choices, order.CertificateType.Code);
    // The bound check covers an empty choice list, where index 0 has no entry and the ID stays 0.
    v.IdentTypeID = cert < int(choices.size()) ? choices[std::size_t(cert)].ID : 0;
    v.CertificateNo = order.CertificateNo;
    v.Telephone = order.CustomerTel;
    v.CellPhone = order.CustomerCellPhone;
    const int way = CustomerShippingWayIndex(ways, order.ShippingWay.Code);
    // An unknown way leaves the code empty; saving then keeps the order's current way.
    if (way >= 0) v.ShippingWayCode = ways[std::size_t(way)].Code;
    v.ShippingAddress = order.ShippingAddress;
    v.InvoiceHead = order.InvoiceHead;
    v.ShippingComment = order.ShippingComment;
    return v;
}

std::string CustomerEditTooLong(const TCustomerEditValues& v) {
    const std::string context = _odrHContext().AsString();
    // Client fields are checked against QOR_ORDER_CLIENT_SHOW and the invoice head against
    // QOR_ORDER_SHOW, the two tables the update writes. Messages from both are joined with a
    // newline.
    std::string lines = platform::TextsTooLong(context, "QOR_ORDER_CLIENT_SHOW",
                                               {{"姓名", "CNAME", v.Name},
                                                {"证件号码", "IDENTCODE", v.CertificateNo},
                                                {"电话", "TEL", v.Telephone},
                                                {"手机", "CELLPHONE", v.CellPhone},
                                                {"配送地址", "CADDRESS", v.ShippingAddress},
                                                {"配送单备注", "COMMENT", v.ShippingComment}});
    const std::string head =
        platform::TextsTooLong(context, "QOR_ORDER_SHOW", {{"订单发票抬头", "INVOICEHEAD", v.InvoiceHead}});
    if (!head.empty()) lines += (lines.empty() ? "" : "\n") + head;
    return lines;
}

bool CanSaveCustomer(const TCustomerEditValues& opened, const TCustomerEditValues& edited) { return opened != edited; }

bool SaveCustomerEdit(TodrHOrderInfoRecord& order, const TCustomerEditValues& values,
                      const std::vector<TCertificateTypeCodeName>& choices, const std::vector<TCodeName>& ways,
                      const TCustomerUpdate& update) {
    const std::string way = values.ShippingWayCode.empty() ? order.ShippingWay.Code : values.ShippingWayCode;
    // When the update fails, the order record is left untouched.
    if (!update(order.OrderCode, values.Name, values.ShippingAddress, values.Telephone, values.CellPhone,
                values.CertificateNo, values.ShippingComment, values.InvoiceHead, way, values.IdentTypeID))
        return false;
    const int wayIndex = CustomerShippingWayIndex(ways, way);
    if (wayIndex >= 0) order.ShippingWay = ways[std::size_t(wayIndex)];
    // The type is reset to blank first, so an ID not found among the choices leaves no stale type.
    order.CertificateType = TCertificateTypeCodeName{"", "", 0};
    for (const TCertificateTypeCodeName& c : choices)
        if (c.ID == values.IdentTypeID) {
            order.CertificateType = c;
            break;
        }
    order.IdentTypeID = values.IdentTypeID;
    order.CustomerName = values.Name;
    order.CertificateNo = values.CertificateNo;
    order.CustomerTel = values.Telephone;
    order.CustomerCellPhone = values.CellPhone;
    order.ShippingAddress = values.ShippingAddress;
    order.InvoiceHead = values.InvoiceHead;
    order.ShippingComment = values.ShippingComment;
    return true;
}

}  // namespace qor
