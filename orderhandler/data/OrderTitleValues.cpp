/*
 * Supplies one order's cell values for the result list by column index, as a function that reads
 * the record only when it is asked. The closure holds a reference to the order, so each call sees
 * the record's current fields, and the record must outlive the closure. Each value comes paired
 * with a second text, which only the two operator columns fill, with the user's display name.
 */
#include "OrderTitleValues.h"

namespace qor {

OrderTitleValueSource OrderTitleValues(const TodrHOrderInfoRecord& order) {
    // Indexes 0 to 25 each map to one field; any other index gets a default-constructed value.
    return [&order](int column) -> TOrderTitleValue {
        const TodrHOrderInfoRecord& o = order;
        switch (column) {
        case 0: return {o.OrderCode, ""};
        case 1: return {o.OrderFrom.Name, ""};
        case 2: return {o.OrderStatus.Name, ""};
        case 3: return {o.CustomerType.Name, ""};
        case 4: return {o.CustomerName, ""};
        case 5: return {o.CustomerTel, ""};
        case 6: return {o.CustomerCellPhone, ""};
        case 7: return {o.SaleClassName, ""};
        case 8: return {o.Receivables, ""};
        case 9: return {Variant(o.SeatCount), ""};
        case 10: return {o.CreateGroupName, ""};
        // The user code travels with its display name; the records test expects the pair rendered
        // as "zhangw|张伟".
        case 11: return {o.CreateUser, o.CreateUserName};
        case 12: return {o.MemberCardNo, ""};
        case 13: return {o.OrderTime, ""};
        case 14: return {o.ContinuedTime, ""};
        case 15: return {o.OrderHandlerGroup, ""};
        case 16: return {o.OrderHandlerUser, o.OrderHandlerUserName};
        case 17: return {o.OrderHandlerTime, ""};
        case 18: return {o.CertificateType.Name, ""};
        case 19: return {o.CertificateNo, ""};
        case 20: return {o.EMail, ""};
        case 21: return {o.InvoiceHead, ""};
        case 22: return {o.ShippingWay.Name, ""};
        case 23: return {o.ShippingAddress, ""};
        case 24: return {o.Description, ""};
        case 25: return {o.ShippingComment, ""};
        default: return {};
        }
    };
}

}  // namespace qor
