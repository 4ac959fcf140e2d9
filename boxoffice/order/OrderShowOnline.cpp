// Online payment before the account, and the order's report to the
// government-subsidy platform.

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "CADBPipe.h"
#include "CDTicketOfficeOrderShow.h"
#include "CDTicketOfficeShow.h"
#include "Currency.h"
#include "MemberPoint.h"
#include "OrderShowInternal.h"
#include "QORError.h"
#include "StringUtils.h"

namespace qor {

using namespace order_show;
using platform::TClientDataSet;
using platform::Variant;

namespace {

// Finds the subsidy price item for the product at one face price.
constexpr const char* kSubsidyPriceSql =
    "SELECT SHOWPRICEID FROM qor_xv_price WHERE PRODUCTCODE = ? AND ORIGINALPRICE = ?";
// Any row found means the product takes part in the subsidy.
constexpr const char* kSubsidyShowSql = "SELECT SHOWID FROM QOR_PRODUCT_XV WHERE PRODUCTCODE = ?";

// The defaults stand for a reply that could not be read: the no-subsidy status, the unreadable
// text and a zero amount.
struct SubsidyReply {
    int status = kNoSubsidyStatus;
    std::string message = kSubsidyReplyUnreadableText;
    Currency amount;
};

// Accepts a JSON integer or integer text. An integer outside int's range gives no value:
// 3000000000 gives none, while 200 or "200" gives 200.
std::optional<int> IntegerOf(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(n);
    }
    if (value.is_string()) return TryStrToInt(value.get<std::string>());
    return std::nullopt;
}

// The amount of a reply; anything that is no number counts as no subsidy.
Currency MoneyOf(const nlohmann::json& value) {
    std::optional<double> number;
    if (value.is_number()) number = value.get<double>();
    if (value.is_string()) number = TryStrToFloat(value.get<std::string>());
    try {
        // Currency::FromDouble may throw Error for the value; such a value falls back to zero,
        // like any non-number.
        return number ? Currency::FromDouble(*number) : Currency();
    } catch (const Error&) {
        return Currency();
    }
}

// The platform answers JSON; a reply without a readable status never counts as a success.
SubsidyReply ReadSubsidyReply(const std::string& text) {
    // Parsing without exceptions gives a discarded value for bad JSON. That value is not an
    // object, so the defaults are returned.
    const nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    SubsidyReply out;
    if (!reply.is_object()) return out;
    const auto status = reply.find("status");
    const std::optional<int> code = status == reply.end() ? std::nullopt : IntegerOf(*status);
    if (!code) return out;
    out.status = *code;
    // Once a status is read, the default text is dropped. A missing or null msg leaves the message
    // empty, and a non-string msg is kept as its JSON text.
    out.message.clear();
    if (const auto msg = reply.find("msg"); msg != reply.end() && !msg->is_null())
        out.message = msg->is_string() ? msg->get<std::string>() : msg->dump();
    if (const auto data = reply.find("data"); data != reply.end()) out.amount = MoneyOf(*data);
    return out;
}

}  // namespace

// Must run before any subsidy save or cancel, since SubsidyClient throws logic_error without a
// client.
void TCDTicketOfficeOrderShow::CreateSubsidyClient() { MemberPoint_ = CreateMemberPoint(); }

IMemberPoint& TCDTicketOfficeOrderShow::SubsidyClient() const {
    if (!MemberPoint_) throw std::logic_error("no subsidy client");
    return *MemberPoint_;
}

// There is an amount only while the dialog's pay mode is the given code. The text comes from the
// controls' real price, else the account row's RELACCEPTABLES, else empty, and then goes through
// Currency::FromString.
std::optional<Currency> TCDTicketOfficeOrderShow::OnlineAmount(const char* payModeCode) const {
    if (Controls().PayModeCode() != payModeCode) return std::nullopt;
    std::optional<std::string> text = Controls().RealPriceText();
    if (!text) {
        const TClientDataSet& account = cdsOrderAccount();
        text = account.IsEmpty() ? std::string() : account.FieldByName("RELACCEPTABLES").AsString();
    }
    return Currency::FromString(*text);
}

bool TCDTicketOfficeOrderShow::CheckAliPay() {
    const std::optional<Currency> amount = OnlineAmount(platform::_ALIPAY_TRADE_PAY_CODE);
    // Any other pay mode passes without an online charge.
    if (!amount) return true;
    return platform::ExcuteAliPay(QORContext_, Main().OrderCode(), *amount, AliPayReturnText_);
}

bool TCDTicketOfficeOrderShow::CheckWX() {
    const std::optional<Currency> amount = OnlineAmount(platform::_WX_PAY_CODE);
    if (!amount) return true;
    return platform::ExcuteWXPay(QORContext_, Main().OrderCode(), *amount, WXReturnInfo_);
}

// Each level row with seats and a matching price item adds its SHOW_PRICE_ID, seat count and cut.
// The cut is price minus ticket price, so 180 and 150 give discount_price 30. Rows with a count of
// zero or less are left out.
std::string TCDTicketOfficeOrderShow::SubsidyOrderList() {
    // Members in the platform's order.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    TClientDataSet& levels = cdsDiscount();
    const platform::TField& seats = levels.FieldByName("SEATAMOUNT");
    const platform::TField& price = levels.FieldByName("PRICE");
    const platform::TField& ticketPrice = levels.FieldByName("TICKETPRICE");
    platform::TCADBPipe pipe;
    // Controls stay off during the walk and come back on when the guard leaves scope, even if a
    // query throws.
    platform::ScopedDisableControls off(levels);
    for (levels.First(); !levels.Eof(); levels.Next()) {
        const int count = seats.AsInteger();
        if (count <= 0) continue;
        const Currency face = Currency::FromDouble(price.AsFloat());
        const Currency cut = face - Currency::FromDouble(ticketPrice.AsFloat());
        // cdsTemp is reused for each row, so afterwards it holds the last query's result.
        cdsTemp.SetData(
            pipe.GetData(ContextText_, kSubsidyPriceSql, {Variant(ProductCode_), Variant(face.ToDouble())}));
        // A face price without a subsidy item is not reported.
        if (cdsTemp.IsEmpty()) continue;
        nlohmann::ordered_json item;
        item["SHOW_PRICE_ID"] = cdsTemp.FieldByName("SHOWPRICEID").AsString();
        item["TOTAL_COUNT"] = count;
        item["discount_price"] = cut.ToDouble();
        list.push_back(std::move(item));
    }
    return list.dump();
}

// Returns the platform's status. The amount and message are written even when the reply was
// unreadable, in which case they get the defaults.
int TCDTicketOfficeOrderShow::SaveOrderWithSubsidy(const std::string& mobile, const std::string& orderCode,
                                                   Currency& amount, std::string& message) {
    const std::string list = SubsidyOrderList();
    const SubsidyReply reply = ReadSubsidyReply(SubsidyClient().SaveOrder(mobile, orderCode, list));
    amount = reply.amount;
    message = reply.message;
    return reply.status;
}

int TCDTicketOfficeOrderShow::CancelOrderWithSubsidy(const std::string& mobile, const std::string& orderCode,
                                                     std::string& message) {
    const SubsidyReply reply = ReadSubsidyReply(SubsidyClient().CancelOrder(mobile, orderCode));
    message = reply.message;
    return reply.status;
}

// True when the product has a subsidy show entry; the query result is left in cdsTemp.
bool TCDTicketOfficeOrderShow::CheckSubsidy() {
    cdsTemp.SetData(platform::TCADBPipe().GetData(ContextText_, kSubsidyShowSql, {Variant(ProductCode_)}));
    return !cdsTemp.IsEmpty();
}

}  // namespace qor
