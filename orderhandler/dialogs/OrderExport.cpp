#include "OrderExport.h"

#include "FormatUtils.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerTypes.h"
#include "ValueConvert.h"

namespace qor {

using platform::DataPacket;
using platform::FieldType;
using platform::TClientDataSet;
using platform::TField;
using platform::Variant;

namespace {

struct ExportField {
    const char* name;
    const char* caption;  // nullptr: a hidden field
    FieldType type;
    int size;
    bool calculated = false;
    int customerRight = 0;  // CanCustomerToExcel(n); 0: always there
};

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

std::string Text(const DataPacket& p, const platform::PacketRow& row, const char* name) {
    const int i = p.FieldIndex(name);
    return i < 0 ? std::string() : platform::VariantToText(row.values[std::size_t(i)]);
}

// A value of the master as the export field stores it; empty text of a
// number or time field is no value.
Variant ExportValue(const Variant& v, FieldType type) {
    if (type != FieldType::String && v.IsString() && v.GetString().empty()) return {};
    if (type == FieldType::DateTime && v.IsString()) {
        if (auto t = TryStrToDateTime(v.GetString())) return Variant(*t);
        return {};
    }
    return v;
}

}  // namespace

TOrderExportNames PackageOrderExportNames() {
    return {GetOrderFromDisplayName, GetShippingWayDisplayName, GetPayModeDisplayName,
            [](DateTime t) { return GetOrderContinuedTime(t); }};
}

void BuildOrderExportDataSet(TClientDataSet& out, const DataPacket& master, const TCustomerFieldRight& mayExport,
                             const TOrderExportNames& names) {
    out.Close();
    out.FieldDefs().clear();
    out.OnCalcFields = nullptr;
    std::vector<const ExportField*> calculated;
    for (const ExportField& f : kFields)
        if (!f.calculated && (f.customerRight == 0 || mayExport(f.customerRight))) out.AddField(f.name, f.type, f.size);
    out.CreateDataSet();
    // Calculated fields after opening (the engine adds them at any time), then
    // every field put in the table's order for the views.
    for (const ExportField& f : kFields)
        if (f.calculated) out.AddCalcField(f.name, f.type, f.size);
    for (const ExportField& f : kFields) {
        TField* field = out.FindField(f.name);
        if (!field) continue;
        field->Visible = f.caption != nullptr;
        if (f.caption) field->DisplayLabel = f.caption;
        field->DisplayWidth = 30;
    }

    out.OnCalcFields = [names](TClientDataSet& ds) {
        const std::string from = ds.FieldByName("ORDERFROM").AsString();
        ds.FieldByName("ORDERFROMNAME").SetAsString(names.OrderFrom(from));
        ds.FieldByName("CLIENTTYPENAME").SetAsString(GetExportCustomerTypeName(ds.FieldByName("CLIENTTYPE").AsString()));
        ds.FieldByName("FETCHWAYNAME").SetAsString(names.ShippingWay(ds.FieldByName("FETCHWAY").AsString()));
        ds.FieldByName("PAYMODENAME").SetAsString(names.PayMode(from, ds.FieldByName("PAYMODECODE").AsString()));
        TField& time = ds.FieldByName("ORDERTIME");
        ds.FieldByName("ContinuedTime").SetAsString(time.IsNull() ? std::string() : names.ContinuedTime(time.AsDateTime()));
    };

    const int discounts = master.FieldIndex(kOrderDiscountDetailName);
    for (const platform::PacketRow& row : master.rows) {
        out.Append();
        for (int i = 0; i < out.FieldCount(); ++i) {
            TField& f = out.Fields(i);
            if (f.FieldKind() != platform::fkData) continue;
            const int m = master.FieldIndex(f.FieldName());
            if (m >= 0) f.SetValue(ExportValue(row.values[std::size_t(m)], f.DataType()));
        }
        // The order's discount rows travel nested in its master row.
        std::string discount;
        if (discounts >= 0 && row.values[std::size_t(discounts)].IsDataSet()) {
            const auto& d = row.values[std::size_t(discounts)].GetDataSet();
            if (d && !d->rows.empty()) discount = Text(*d, d->rows.front(), "Discount");
        }
        TField& receivables = out.FieldByName("RECEIVABLES");
        if (!receivables.IsNull())
            receivables.SetAsFloat(std::stod(FormatFloat("0.##", receivables.AsFloat())));
        TField& user = out.FieldByName("USERNAME");
        user.SetAsString(out.FieldByName("CREATEUSER").AsString() + "|" + user.AsString());
        TField& handler = out.FieldByName("ORDERHANDLERUSERNAME");
        handler.SetAsString(out.FieldByName("ORDERHANDLERUSER").AsString() + "|" + handler.AsString());
        TField& saleClass = out.FieldByName("SALECLASSNAME");
        saleClass.SetAsString(saleClass.AsString() + "(" + discount + "%)");
        out.Post();
    }
    out.First();
}

std::vector<platform::TExportColumn> OrderExportColumns(const TClientDataSet& ds) {
    std::vector<platform::TExportColumn> columns;
    for (const ExportField& f : kFields) {
        const TField* field = ds.FindField(f.name);
        if (field && field->Visible) columns.push_back({f.name, field->DisplayLabel, field->DisplayWidth});
    }
    return columns;
}

}  // namespace qor
