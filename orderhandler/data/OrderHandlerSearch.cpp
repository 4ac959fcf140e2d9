/*
 * Checks and builds order searches, writes the captions and seat hints the result list shows, and
 * decides which actions a selected order allows. ValidateOrderSearch raises the form's errors;
 * BuildOrderSearchCondition checks nothing and only copies fields, sets the No* flags and adds the
 * privilege scope. Per-product take and cancel rights are asked once from the sale-ticket core
 * through AskSaleTicketCore and kept in TCanOrderHandlerList. Each Can* test has a matching *Need
 * text that names the first unmet condition, and an empty text means the action is allowed.
 */
#include "OrderHandlerSearch.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "Clock.h"
#include "FormatUtils.h"
#include "OrderHandlerCommon.h"
#include "SPOrderHandler.h"
#include "SaleTicketCore.h"
#include "StringUtils.h"

namespace qor {

// Order source, product and reversed ranges each throw at once, in that order. The
// privilege-required fields are then gathered, so one exception lists every missing field.
void ValidateOrderSearch(const TOrderSearchFields& f, const platform::TSPOrderHandler& privileges) {
    using T = EodrSearchConditionType;
    if (f.OrderFromText.empty())
        throw EodrSearchCondition("订单来源为空，无法查询相关的订单信息，请于管理员联系！", T::EOrderFromRequired);
    // The expiry range does not count: with creation and handling times both unlimited, a product
    // is still required.
    if (f.CreateTime.Unlimited && f.HandlerTime.Unlimited && f.ProductCodes.empty())
        throw EodrSearchCondition("演出信息为空，请选择演出！", T::EProductRequired);
    const std::pair<const char*, const TOrderSearchRange*> ranges[] = {
        {"创建时间：", &f.CreateTime}, {"处理时间：", &f.HandlerTime}, {"到期日期：", &f.ExpiryDate}};
    // Only To < From is reversed; equal bounds pass, and an unlimited range is never checked.
    for (const auto& [caption, range] : ranges)
        if (!range->Unlimited && range->To < range->From)
            throw EodrSearchCondition(std::string(caption) + kRangeReversedText, T::ERangeReversed);
    std::string missing;
    std::optional<T> first;
    // Appends each failed message on its own line and keeps the first failed type. For example,
    // name and phone both missing give two lines and ECustomerNameRequired.
    auto need = [&](bool failed, const char* message, T type) {
        if (!failed) return;
        missing += (missing.empty() ? "" : "\n") + std::string(message);
        if (!first) first = type;
    };
    need(privileges.MustHaveNameInSearch() && Trim(f.Name).empty(), "订单详细查询检索条件必须包含顾客姓名！",
         T::ECustomerNameRequired);
    need(privileges.MustHavePhoneOrCellPhoneInSearch() && Trim(f.Telephone).empty() && Trim(f.CellPhone).empty(),
         "订单详细查询检索条件必须包含顾客电话或手机！", T::EPhoneOrCellPhoneRequired);
    // A number typed without its type: the type is what is missing.
    const bool typeOnlyMissing = f.CertificateTypeCode.empty() && !f.CertificateNo.empty();
    // A type with no number, or both empty, gives the "information" text. A number typed with no
    // type gives the "type" text.
    need(privileges.MustHaveIDNumberInSearch() && (f.CertificateTypeCode.empty() || f.CertificateNo.empty()),
         typeOnlyMissing ? "订单详细查询检索条件必须包含顾客证件类型！" : "订单详细查询检索条件必须包含顾客证件信息！",
         T::EIDRequired);
    if (first) throw EodrSearchCondition(missing, *first);
}

TOrderHandlerSearchCondition BuildOrderSearchCondition(const TOrderSearchFields& f,
                                                       const platform::TSPOrderHandler& privileges,
                                                       const TOrderSearchLogin& login) {
    TOrderHandlerSearchCondition c;
    c.ProductCodes = f.ProductCodes;
    c.CustomerType = f.CustomerTypeCode;
    c.CertificateType = f.CertificateTypeCode;
    c.OrderStatus = f.OrderStatusCode;
    // Without order-source items the source is "-1", which is not empty, so NoOrderFrom stays
    // false.
    c.OrderFrom = f.HasOrderFromItems ? f.OrderFromCode : "-1";
    // Web orders store their own letters for unhandled and cancelled.
    if (c.OrderFrom == "3") {
        // The mapping runs before NoStatus is set, so only the mapped letter reaches the
        // condition.
        if (c.OrderStatus == "B") c.OrderStatus = "N";
        else if (c.OrderStatus == "C") c.OrderStatus = "U";
    }
    c.CustomerName = f.Name;
    c.Telephone = f.Telephone;
    c.CellPhone = f.CellPhone;
    c.CertificateNo = f.CertificateNo;
    c.MemberCardNo = f.MemberCardNo;
    c.EMail = f.EMail;

    c.NoProducts = c.ProductCodes.empty();
    c.NoCustomerType = c.CustomerType.empty();
    c.NoStatus = c.OrderStatus.empty();
    c.NoOrderFrom = c.OrderFrom.empty();
    c.NoName = c.CustomerName.empty();
    c.NoTelephone = c.Telephone.empty();
    c.NoCellPhone = c.CellPhone.empty();
    // A certificate counts as given when either its type or its number is filled.
    c.NoCertificate = c.CertificateType.empty() && c.CertificateNo.empty();
    c.NoEMail = c.EMail.empty();
    // "-1" is treated like an empty member card.
    c.NoMemberCard = c.MemberCardNo.empty() || c.MemberCardNo == "-1";
    c.NoCreateTime = f.CreateTime.Unlimited;
    c.NoHandlerTime = f.HandlerTime.Unlimited;
    c.NoExpiryDate = f.ExpiryDate.Unlimited;

    c.CreateTimeFrom = f.CreateTime.From;
    c.CreateTimeTo = f.CreateTime.To;
    c.HandlerTimeFrom = f.HandlerTime.From;
    c.HandlerTimeTo = f.HandlerTime.To;
    // Only the expiry bounds are cut to their date; the creation and handling bounds keep their
    // time of day.
    c.ExpiryDateFrom = DateOf(f.ExpiryDate.From);
    c.ExpiryDateTo = DateOf(f.ExpiryDate.To);

    c.MayEditOthers = privileges.CanEditOtherUserOrdersInfo();
    c.GroupScope = privileges.CanSeachOtherGroupOrders();
    c.LoginUserLevel = login.UserLevel;
    // A negative group scope limits the search to the login sub-owner instead of the login group.
    c.ScopeGroupCode = c.GroupScope < 0 ? login.SubOwnerCode : login.GroupCode;
    return c;
}

namespace {

// snprintf cuts the text to 127 characters; the pattern's conversion must match the type of value.
std::string Printf(const char* pattern, auto value) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string Totals(int seatTotal, double moneyTotal) {
    return Printf("查询的订单座位总数  %d  个！", seatTotal) + "," + Printf("查询的订单总金额  %.2f  元！", moneyTotal);
}

}  // namespace

std::string OrderResultCaption(int count, int seatTotal, double moneyTotal) {
    // With no orders the totals are left out.
    if (count == 0) return "查询结果：未找到订单记录，请确认查询条件是否正确！";
    return "查询结果：" + Printf("共找到%d条订单记录！", count) + "-----" + Totals(seatTotal, moneyTotal);
}

std::string OrderSelectionCaption(const TodrHOrderInfoRecord* selected, int seatTotal, double moneyTotal) {
    std::string show;
    if (selected) {
        // A happen time with days == 0 is taken as unset and shows no time.
        const std::string time =
            selected->ProductHappenTime.days == 0 ? "" : FormatDateTime("yyyy-mm-dd hh:nn", selected->ProductHappenTime);
        // Joins the non-empty parts with single spaces, so product "A" with no place and no time
        // gives "A".
        for (const std::string& part : {selected->ProductName, selected->PlaceName, time})
            if (!part.empty()) show += (show.empty() ? "" : " ") + part;
    }
    return "演出：" + show + "-----" + Totals(seatTotal, moneyTotal);
}

std::string OrderSeatHint(const TodrHOrderInfoRecord& order) {
    if (!order.SeatsLoaded())
        return "当前订单没有座位信息，如果您想要查看当前订单的座位信息，但又不想通过订单取票窗口查看的话，"
               "请单击舅标右键“获取座位信息”！";
    std::string hint = "订单号'" + order.OrderCode + "', 座位信息如下：\r\n";
    for (int i = 0; i < 17; ++i) hint += "－";
    hint += "\r\n";
    // A loaded order is dereferenced here, so SeatsLoaded() must imply a non-null LoadedSeats().
    const TodrHSeatInfoList& seats = *order.LoadedSeats();
    for (int i = 0; i < seats.Count(); ++i) {
        const TodrHSeatInfoRecord& s = seats[i];
        hint += s.SectionName + " " + s.FloorName + " " + s.RowName + " " + s.SeatNo + " " + s.PriceLevel + "级\r\n";
    }
    // The dash line always ends in "\r\n", so the cut is safe even when there are no seats.
    hint.resize(hint.size() - 2);  // the last line break
    return hint;
}

// Linear search. The first query for a product calls ask once and appends the answer, with
// ProductCode forced to the code asked for, whatever ask returned.
const TCanOrderHandlerRecord& TCanOrderHandlerList::Get(const std::string& productCode, const Ask& ask) {
    for (const TCanOrderHandlerRecord& item : items_)
        if (item.ProductCode == productCode) return item;
    TCanOrderHandlerRecord answer = ask(productCode);
    answer.ProductCode = productCode;
    items_.push_back(std::move(answer));
    return items_.back();
}

TCanOrderHandlerRecord AskSaleTicketCore(const std::string& productCode) {
    TCanOrderHandlerRecord answer;
    answer.ProductCode = productCode;
    // The core is fetched again for each question; when none is given, that right stays as
    // constructed.
    if (auto core = platform::_SaleTicketCoreIntf())
        answer.CanHandle = core->CanHandleOrder(_odrHContext().AsString(), productCode);
    if (auto core = platform::_SaleTicketCoreIntf())
        answer.CanCancel = core->CanCancelOrder(_odrHContext().AsString(), productCode);
    return answer;
}

namespace {

bool OpenStatus(const TodrHOrderInfoRecord& order) {
    const std::string& s = order.OrderStatus.Code;
    // Open means B, N or R; TakeOrderNeed and CancelOrderNeed use the same test.
    return s == "B" || s == "N" || s == "R";
}

}  // namespace

bool CanTakeOrder(const TodrHOrderInfoRecord* order, const TCanOrderHandlerRecord& permissions) {
    // Taking also needs IsPrint to be exactly "N", so any other value blocks it.
    return order && OpenStatus(*order) && permissions.CanHandle && order->IsPrint == "N";
}

bool CanCancelOrder(const TodrHOrderInfoRecord* order, const TCanOrderHandlerRecord& permissions) {
    return order && OpenStatus(*order) && permissions.CanCancel;
}

bool CanEditOrderCustomer(const TodrHOrderInfoRecord* order, bool mayEditOthers, const std::string& loginUserCode,
                          const std::string& loginSubOwnerCode) {
    if (!order) return false;
    // Only orders from source "2" are restricted: the creator may always edit, and others need the
    // right and a matching group.
    if (order->OrderFrom.Code != "2") return true;
    if (order->CreateUser == loginUserCode) return true;
    // Groups of type "C" and "A" answer for their own orders; any other for its owner's.
    const std::string group =
        order->GroupType == "C" || order->GroupType == "A" ? order->CreateGroup : order->OwnerCode;
    return mayEditOthers && group == loginSubOwnerCode;
}

bool CanLoadOrderSeats(const TodrHOrderInfoRecord* order) { return order && !order->SeatsLoaded(); }

// Reconciling needs status "A", the handle right, loaded seats and at least one seat with status
// "A". Orders whose seats are not loaded never qualify.
bool CanReconcileOrder(const TodrHOrderInfoRecord* order, const TCanOrderHandlerRecord& permissions) {
    if (!order || order->OrderStatus.Code != "A" || !permissions.CanHandle) return false;
    const TodrHSeatInfoList* seats = order->LoadedSeats();
    if (!seats) return false;
    for (int i = 0; i < seats->Count(); ++i)
        if ((*seats)[i].Status == "A") return true;
    return false;
}

namespace {

const char* OpenStatusNeed(const TodrHOrderInfoRecord& order) {
    return OpenStatus(order) ? "" : "只有已预订、未完成或已支付的订单可以处理";
}

}  // namespace

std::string TakeOrderNeed(const TodrHOrderInfoRecord* order, const TCanOrderHandlerRecord& permissions) {
    if (!order) return kNeedSelectedOrder;
    // These checks follow CanTakeOrder's order, so the message names the first condition that
    // fails.
    if (*OpenStatusNeed(*order)) return OpenStatusNeed(*order);
    if (!permissions.CanHandle) return "您没有本场演出的取票权限";
    if (order->IsPrint != "N") return "本订单的票已打印";
    return {};
}

std::string CancelOrderNeed(const TodrHOrderInfoRecord* order, const TCanOrderHandlerRecord& permissions) {
    if (!order) return kNeedSelectedOrder;
    if (*OpenStatusNeed(*order)) return OpenStatusNeed(*order);
    if (!permissions.CanCancel) return "您没有本场演出的取消订单权限";
    return {};
}

std::string EditOrderCustomerNeed(const TodrHOrderInfoRecord* order, bool mayEditOthers) {
    if (!order) return kNeedSelectedOrder;
    // For a selected order this always gives a text without checking the rules. The text depends
    // only on mayEditOthers.
    return mayEditOthers ? "只能修改本组的网上订单的顾客信息" : "您没有修改他人网上订单顾客信息的权限";
}

std::string LoadOrderSeatsNeed(const TodrHOrderInfoRecord* order) {
    if (!order) return kNeedSelectedOrder;
    // Empty exactly when CanLoadOrderSeats is true for a selected order.
    return order->SeatsLoaded() ? "本订单的座位已显示" : "";
}

}  // namespace qor
