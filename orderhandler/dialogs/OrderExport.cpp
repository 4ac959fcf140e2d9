#include "OrderExport.h"

#include <functional>
#include <unordered_map>

#include "FormatUtils.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerTypes.h"
#include "OrderTitleInfo.h"
#include "StringUtils.h"
#include "ValueConvert.h"

namespace qor {

using platform::FieldType;
using platform::Variant;

namespace {

struct ExportField {
    const char* name;
    const char* caption;  // nullptr: a hidden field
    FieldType type;
    int size;
    bool calculated = false;  // a name of the list's, not a column of the order table
    int customerRight = 0;  // CanCustomerToExcel(n); 0: always there
};

// Every column of the sheet is as wide.
constexpr int kExportColumnWidth = 30;

constexpr FieldType S = FieldType::String, I = FieldType::Integer, F = FieldType::Float, T = FieldType::DateTime;

const ExportField kFields[] = {
    {"NODECODE", nullptr, S, 2},
    {"ORDERCODE", "订单编号", S, 8},
    {"SALECLASSCODE", nullptr, S, 8},
    {"SECTIONCODE", nullptr, S, 8},
    {"ORDERFROM", nullptr, S, 1},
    {"PRODUCTCODE", nullptr, S, 8},
    {"INVOICEHEAD", "发票抬头", S, 64},
    {"PRODUCTNAME", "演出名称", S, 64},
    {"PRODUCTOWNERGROUP", nullptr, S, 5},
    {"ISGIFT", nullptr, S, 1},
    {"MEMBERID", nullptr, I, 0},
    {"PLACENAME", "演出剧场", S, 64},
    {"PRODUCTHAPPENTIME", "演出时间", T, 0},
    {"SALECLASSNAME", "销售政策", S, 64},
    {"SEATCOUNT", "座位数量", I, 0},
    {"RECEIVABLES", "应收金额", F, 0},
    {"CREATEGROUPNAME", "预定组", S, 64},
    {"CREATEUSER", nullptr, S, 8},
    {"USERNAME", "预定操作员", S, 30},
    {"ORDERTIME", "预定时间", T, 0},
    {"ContinuedTime", "订单持续时间", S, 20, true},
    {"CLIENTTYPE", nullptr, S, 1},
    {"CUSTOMERNAME", "顾客姓名", S, 20, false, 1},
    {"CUSTOMERCELLPHONE", "顾客手机", S, 24, false, 2},
    {"SHIPPINGCOMMENT", "配送备注", S, 128},
    {"CUSTOMERTEL", "顾客电话", S, 24, false, 4},
    {"FETCHWAY", nullptr, S, 1},
    {"ORDERSTATUS", nullptr, S, 1},
    {"ORDERHANDLERGROUP", "订单处理组", S, 64},
    {"ORDERHANDLERUSER", nullptr, S, 8},
    {"ORDERHANDLERUSERNAME", "订单处理人", S, 30},
    {"ORDERHANDLERTIME", "订单处理时间", T, 0},
    {"CERTIFICATETYPE", nullptr, S, 32},
    {"IDENTCODE", "证件号码", S, 32, false, 3},
    {"PAYMODECODE", nullptr, S, 1},
    {"ORDERFROMNAME", "订单来源", S, 20, true},
    {"CLIENTTYPENAME", "顾客类型", S, 20, true},
    {"FETCHWAYNAME", "配送方式", S, 20, true},
    {"PAYMODENAME", "支付方式", S, 20, true},
};

Variant TimeOrNull(DateTime t) { return t.days == 0 ? Variant() : Variant(t); }

using ExportValueFn = std::function<Variant(const TodrHOrderInfoRecord&, const TOrderExportNames&)>;

// How the order's value of an export field is made, as the result list shows
// it; nullptr for a field the order has no value of.
const ExportValueFn* ExportValueOf(const std::string& field) {
    static const std::unordered_map<std::string, ExportValueFn> values = {
            {"ORDERCODE", [](auto& o, auto&) { return Variant(o.OrderCode); }},
            {"SALECLASSCODE", [](auto& o, auto&) { return Variant(o.SaleClassCode); }},
            {"SECTIONCODE", [](auto& o, auto&) { return Variant(o.SectionCode); }},
            {"ORDERFROM", [](auto& o, auto&) { return Variant(o.OrderFrom.Code); }},
            {"PRODUCTCODE", [](auto& o, auto&) { return Variant(o.ProductCode); }},
            {"INVOICEHEAD", [](auto& o, auto&) { return Variant(o.InvoiceHead); }},
            {"PRODUCTNAME", [](auto& o, auto&) { return Variant(o.ProductName); }},
            {"PRODUCTOWNERGROUP", [](auto& o, auto&) { return Variant(o.ProductOwnerGroup); }},
            {"ISGIFT", [](auto& o, auto&) { return Variant(o.IsGift); }},
            {"MEMBERID",
             [](auto& o, auto&) {
                 const auto id = TryStrToInt(o.MemberID);
                 return id ? Variant(*id) : Variant();
             }},
            {"PLACENAME", [](auto& o, auto&) { return Variant(o.PlaceName); }},
            {"PRODUCTHAPPENTIME", [](auto& o, auto&) { return TimeOrNull(o.ProductHappenTime); }},
            {"SALECLASSNAME", [](auto& o, auto&) { return Variant(o.SaleClassName); }},
            {"SEATCOUNT", [](auto& o, auto&) { return Variant(o.SeatCount); }},
            // At most two decimals.
            {"RECEIVABLES", [](auto& o, auto&) { return Variant(std::stod(FormatFloat("0.##", o.Receivables))); }},
            {"CREATEGROUPNAME", [](auto& o, auto&) { return Variant(o.CreateGroupName); }},
            {"CREATEUSER", [](auto& o, auto&) { return Variant(o.CreateUser); }},
            {"USERNAME", [](auto& o, auto&) { return Variant(OrderUserCellText(o.CreateUser, o.CreateUserName)); }},
            {"ORDERTIME", [](auto& o, auto&) { return TimeOrNull(o.OrderTime); }},
            {"ContinuedTime", [](auto& o, auto&) { return Variant(o.ContinuedTime); }},
            {"CLIENTTYPE", [](auto& o, auto&) { return Variant(o.CustomerType.Code); }},
            {"CUSTOMERNAME", [](auto& o, auto&) { return Variant(o.CustomerName); }},
            {"CUSTOMERCELLPHONE", [](auto& o, auto&) { return Variant(o.CustomerCellPhone); }},
            {"SHIPPINGCOMMENT", [](auto& o, auto&) { return Variant(o.ShippingComment); }},
            {"CUSTOMERTEL", [](auto& o, auto&) { return Variant(o.CustomerTel); }},
            {"FETCHWAY", [](auto& o, auto&) { return Variant(o.ShippingWay.Code); }},
            {"ORDERSTATUS", [](auto& o, auto&) { return Variant(o.OrderStatus.Code); }},
            {"ORDERHANDLERGROUP", [](auto& o, auto&) { return Variant(o.OrderHandlerGroup); }},
            {"ORDERHANDLERUSER", [](auto& o, auto&) { return Variant(o.OrderHandlerUser); }},
            {"ORDERHANDLERUSERNAME",
             [](auto& o, auto&) { return Variant(OrderUserCellText(o.OrderHandlerUser, o.OrderHandlerUserName)); }},
            {"ORDERHANDLERTIME", [](auto& o, auto&) { return TimeOrNull(o.OrderHandlerTime); }},
            {"CERTIFICATETYPE", [](auto& o, auto&) { return Variant(o.CertificateType.Code); }},
            {"IDENTCODE", [](auto& o, auto&) { return Variant(o.CertificateNo); }},
            {"PAYMODECODE", [](auto& o, auto&) { return Variant(o.PayModeCode); }},
            {"ORDERFROMNAME", [](auto& o, auto&) { return Variant(o.OrderFrom.Name); }},
            {"CLIENTTYPENAME", [](auto& o, auto&) { return Variant(GetExportCustomerTypeName(o.CustomerType.Code)); }},
            {"FETCHWAYNAME", [](auto& o, auto&) { return Variant(o.ShippingWay.Name); }},
            {"PAYMODENAME", [](auto& o, auto& n) { return Variant(n.PayMode(o.PayModeCode)); }},
        };
    const auto it = values.find(field);
    return it == values.end() ? nullptr : &it->second;
}

}  // namespace

TOrderExportNames PackageOrderExportNames() {
    return {[](const std::string& payMode) { return odrHDataProvider().GetPayModeName(payMode); }};
}

void ExportOrdersToXlsx(const std::vector<const TodrHOrderInfoRecord*>& orders, const TCustomerFieldRight& mayExport,
                        const TOrderExportNames& names, const std::string& path) {
    // Each cell is made from the record as the row is written: no table of
    // the texts stands beside the listed orders.
    struct Column {
        platform::FieldDef def;
        const ExportValueFn* value;
    };
    std::vector<Column> columns;
    std::vector<platform::TSheetColumn> sheet;
    for (const ExportField& f : kFields) {
        if (!f.caption || (f.customerRight != 0 && !mayExport(f.customerRight))) continue;
        columns.push_back({{f.name, f.type, f.type == S ? f.size : 0, false, {}}, ExportValueOf(f.name)});
        sheet.push_back({f.caption, kExportColumnWidth});
    }
    platform::TSpreadsheetWriter writer;
    writer.Open(path, sheet);
    std::vector<std::string> cells(columns.size());
    for (const TodrHOrderInfoRecord* order : orders) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const Column& column = columns[c];
            if (!column.value) {
                cells[c].clear();
                continue;
            }
            // Held to the field's type and size, shown as a field of that type shows it.
            const Variant value = platform::NormalizeValue(column.def, (*column.value)(*order, names));
            if (value.IsString())
                cells[c].assign(value.GetString());
            else
                cells[c] = platform::FieldDisplayText(column.def.type, value);
        }
        writer.WriteRow(cells);
    }
    writer.Close();
}

}  // namespace qor
