#include "OrderExport.h"

#include <string>

#include "FormatUtils.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerTypes.h"
#include "OrderTitleInfo.h"
#include "StringUtils.h"
#include "ValueConvert.h"

namespace qor {

using platform::FieldType;

namespace {

// An order's value of an export field as text, as the result list shows it:
// the record's own text, or `made` filled and answered.
using ExportTextFn = const std::string& (*)(const TodrHOrderInfoRecord&, const TOrderExportNames&, std::string& made);

struct ExportField {
    const char* name;
    const char* caption;  // nullptr: a hidden field
    FieldType type;
    int size;
    ExportTextFn text = nullptr;  // nullptr for a hidden field
    int customerRight = 0;  // CanCustomerToExcel(n); 0: always there
};

// Every column of the sheet is as wide.
constexpr int kExportColumnWidth = 30;

constexpr FieldType S = FieldType::String, I = FieldType::Integer, F = FieldType::Float, T = FieldType::DateTime;

// A time the order has not got (zero) is a blank cell.
const std::string& TimeText(DateTime t, std::string& made) {
    if (t.days == 0)
        made.clear();
    else
        made = platform::DateTimeToText(t);
    return made;
}

const ExportField kFields[] = {
    {"NODECODE", nullptr, S, 2},
    {"ORDERCODE", "订单编号", S, 8, [](auto& o, auto&, auto&) -> const std::string& { return o.OrderCode; }},
    {"SALECLASSCODE", nullptr, S, 8},
    {"SECTIONCODE", nullptr, S, 8},
    {"ORDERFROM", nullptr, S, 1},
    {"PRODUCTCODE", nullptr, S, 8},
    {"INVOICEHEAD", "发票抬头", S, 64, [](auto& o, auto&, auto&) -> const std::string& { return o.InvoiceHead; }},
    {"PRODUCTNAME", "演出名称", S, 64, [](auto& o, auto&, auto&) -> const std::string& { return o.ProductName; }},
    {"PRODUCTOWNERGROUP", nullptr, S, 5},
    {"ISGIFT", nullptr, S, 1},
    {"MEMBERID", nullptr, I, 0},
    {"PLACENAME", "演出剧场", S, 64, [](auto& o, auto&, auto&) -> const std::string& { return o.PlaceName; }},
    {"PRODUCTHAPPENTIME", "演出时间", T, 0,
     [](auto& o, auto&, auto& made) -> const std::string& { return TimeText(o.ProductHappenTime, made); }},
    {"SALECLASSNAME", "销售政策", S, 64, [](auto& o, auto&, auto&) -> const std::string& { return o.SaleClassName; }},
    {"SEATCOUNT", "座位数量", I, 0,
     [](auto& o, auto&, auto& made) -> const std::string& { return made = std::to_string(o.SeatCount); }},
    // At most two decimals, no trailing zeros.
    {"RECEIVABLES", "应收金额", F, 0,
     [](auto& o, auto&, auto& made) -> const std::string& { return made = FormatFloat("0.##", o.Receivables); }},
    {"CREATEGROUPNAME", "预定组", S, 64, [](auto& o, auto&, auto&) -> const std::string& { return o.CreateGroupName; }},
    {"CREATEUSER", nullptr, S, 8},
    {"USERNAME", "预定操作员", S, 30,
     [](auto& o, auto&, auto& made) -> const std::string& {
         return made = OrderUserCellText(o.CreateUser, o.CreateUserName);
     }},
    {"ORDERTIME", "预定时间", T, 0,
     [](auto& o, auto&, auto& made) -> const std::string& { return TimeText(o.OrderTime, made); }},
    {"ContinuedTime", "订单持续时间", S, 20, [](auto& o, auto&, auto&) -> const std::string& { return o.ContinuedTime; }},
    {"CLIENTTYPE", nullptr, S, 1},
    {"CUSTOMERNAME", "顾客姓名", S, 20, [](auto& o, auto&, auto&) -> const std::string& { return o.CustomerName; }, 1},
    {"CUSTOMERCELLPHONE", "顾客手机", S, 24,
     [](auto& o, auto&, auto&) -> const std::string& { return o.CustomerCellPhone; }, 2},
    {"SHIPPINGCOMMENT", "配送备注", S, 128, [](auto& o, auto&, auto&) -> const std::string& { return o.ShippingComment; }},
    {"CUSTOMERTEL", "顾客电话", S, 24, [](auto& o, auto&, auto&) -> const std::string& { return o.CustomerTel; }, 4},
    {"FETCHWAY", nullptr, S, 1},
    {"ORDERSTATUS", nullptr, S, 1},
    {"ORDERHANDLERGROUP", "订单处理组", S, 64,
     [](auto& o, auto&, auto&) -> const std::string& { return o.OrderHandlerGroup; }},
    {"ORDERHANDLERUSER", nullptr, S, 8},
    {"ORDERHANDLERUSERNAME", "订单处理人", S, 30,
     [](auto& o, auto&, auto& made) -> const std::string& {
         return made = OrderUserCellText(o.OrderHandlerUser, o.OrderHandlerUserName);
     }},
    {"ORDERHANDLERTIME", "订单处理时间", T, 0,
     [](auto& o, auto&, auto& made) -> const std::string& { return TimeText(o.OrderHandlerTime, made); }},
    {"CERTIFICATETYPE", nullptr, S, 32},
    {"IDENTCODE", "证件号码", S, 32, [](auto& o, auto&, auto&) -> const std::string& { return o.CertificateNo; }, 3},
    {"PAYMODECODE", nullptr, S, 1},
    {"ORDERFROMNAME", "订单来源", S, 20, [](auto& o, auto&, auto&) -> const std::string& { return o.OrderFrom.Name; }},
    {"CLIENTTYPENAME", "顾客类型", S, 20,
     [](auto& o, auto&, auto& made) -> const std::string& {
         return made = GetExportCustomerTypeName(o.CustomerType.Code);
     }},
    {"FETCHWAYNAME", "配送方式", S, 20, [](auto& o, auto&, auto&) -> const std::string& { return o.ShippingWay.Name; }},
    {"PAYMODENAME", "支付方式", S, 20,
     [](auto& o, auto& n, auto& made) -> const std::string& { return made = n.PayMode(o.PayModeCode); }},
};

}  // namespace

TOrderExportNames PackageOrderExportNames() {
    return {[](const std::string& payMode) { return odrHDataProvider().GetPayModeName(payMode); }};
}

void ExportOrdersToXlsx(const std::vector<const TodrHOrderInfoRecord*>& orders, const TCustomerFieldRight& mayExport,
                        const TOrderExportNames& names, const std::string& path) {
    // Each cell is made from the record as the row is written: no table of
    // the texts stands beside the listed orders.
    std::vector<const ExportField*> columns;
    std::vector<platform::TSheetColumn> sheet;
    for (const ExportField& f : kFields) {
        if (!f.caption || (f.customerRight != 0 && !mayExport(f.customerRight))) continue;
        columns.push_back(&f);
        sheet.push_back({f.caption, kExportColumnWidth});
    }
    platform::TSpreadsheetWriter writer;
    writer.Open(path, sheet);
    // A cell shows the record's own text where it can, else one made in its column's buffer.
    std::vector<std::string> made(columns.size());
    std::vector<const std::string*> cells(columns.size());
    for (const TodrHOrderInfoRecord* order : orders) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const ExportField& f = *columns[c];
            const std::string* text = &f.text(*order, names, made[c]);
            // A text is held to its field's size in characters, as the field would hold it.
            if (f.type == S && f.size > 0 && text->size() > static_cast<std::size_t>(f.size)) {
                made[c] = platform::TruncateUtf8(*text, static_cast<std::size_t>(f.size));
                text = &made[c];
            }
            cells[c] = text;
        }
        writer.WriteRowFrom(cells);
    }
    writer.Close();
}

}  // namespace qor
