#include "CDProductPaymentReport.h"

#include "CADBPipe.h"
#include "CrossTab.h"
#include "FormatUtils.h"
#include "QORDialog.h"

namespace qor {

namespace {

constexpr const char* kTitle = "演出支付报表";

// The sold-ticket view: tickets and money per performance and pay mode,
// summed first and named after (a name follows from its code, so the
// grouping by code and name is the grouping by code). The sum walks its
// covering index in the grouping's order; without statistics SQLite would
// take the time index and sort a year's sales.
constexpr const char* kSingleSelect =
    "SELECT r.PRODUCTCODE, p.CNAME AS PRODUCTNAME, pl.CNAME AS PLACENAME, p.HAPPENTIME, r.PAYMODECODE, "
    "pm.CName AS PAYMODENAME, r.TICKETS, r.PRICE, pm.Display AS Display "
    "FROM (SELECT r.NODECODE, r.PRODUCTCODE, r.PAYMODECODE, sum(r.AMOUNT) AS TICKETS, sum(r.PRICE) AS PRICE "
    "FROM QOR_REPORT_SHOW r INDEXED BY QOR_REPORT_SHOW_SUM_IDX WHERE ";
constexpr const char* kSingleGroup =
    " GROUP BY r.NODECODE, r.PRODUCTCODE, r.PAYMODECODE) r "
    "LEFT JOIN QOR_PRODUCT p ON p.NODECODE = r.NODECODE AND p.PRODUCTCODE = r.PRODUCTCODE "
    "LEFT JOIN QOR_PLACE pl ON pl.NODECODE = p.NODECODE AND pl.PLACECODE = p.PLACECODE "
    "LEFT JOIN QOR_PAYMODE pm ON pm.PayModeCode = r.PAYMODECODE";

}  // namespace

// Says what the query counted: a start without an end bounds nothing.
std::string PaymentPeriodLine(const std::string& from, const std::string& to) {
    if (to.empty())
        return from.empty() ? "统计日期：无限制" : "统计日期：无限制（未填结束日期）";
    if (from.empty()) return "统计日期：截至 " + to;
    return "统计日期：" + from + " 至 " + to;
}

// The template's text "销售点：" keeps its prefix; the names follow it.
std::string SalePointLine(const std::vector<TSalePoint>& salePoints) {
    std::string names;
    for (const TSalePoint& s : salePoints) names += (names.empty() ? "" : ",") + s.name;
    return "销售点：" + names;
}

TCDProductPaymentReport::TCDProductPaymentReport() {
    cdsCondition.AddField("FromTime", platform::FieldType::DateTime);
    cdsCondition.AddField("ToTime", platform::FieldType::DateTime);
    cdsCondition.CreateDataSet();
    cdsCondition.Append();
    cdsCondition.Post();
}

void TCDProductPaymentReport::SetContext(const std::string& text) {
    contextText_ = text;
    QORContext_.SetAsString(text);
}

void TCDProductPaymentReport::LoadPayModes() {
    cdsPayModeBrief.SetData(
        platform::TCADBPipe().GetData(contextText_, "SELECT PayModeCode, CName, EName, Display FROM QOR_PAYMODE"));
    cdsPayModeBrief.SetIndexFieldNames("Display");
}

bool TCDProductPaymentReport::IsMultiplePayments() {
    cdsTemp.SetData(platform::TCADBPipe().GetData(
        contextText_, "SELECT DATEVALUE FROM QOR_SYSINFO_SHOW WHERE NODECODE = ? AND CUSTOMMODULE = ?",
        {QORContext_.LoginNodeCode(), "IsMultiplePayments"}));
    cdsTemp.First();
    return !cdsTemp.Eof() && cdsTemp.FieldByName("DATEVALUE").AsString() == "1";
}

reports::TPeriod TCDProductPaymentReport::Period() const {
    reports::TPeriod p;
    platform::TField& from = cdsCondition.FieldByName("FromTime");
    platform::TField& to = cdsCondition.FieldByName("ToTime");
    if (!from.IsNull()) p.from = from.AsDateTime();
    if (!to.IsNull()) p.to = to.AsDateTime();
    return p;
}

namespace {

// Only an end bounds the time; a start without an end bounds nothing. The
// times are stored and bound as text and compared as such: "+" drops the
// column's numeric affinity, which would try each row's time and the bound
// text as numbers before every comparison (a sixth of the sum's time). The
// sum walks its own index, so no time index is given up by it.
std::string TimeCondition(const std::string& column, const reports::TPeriod& period,
                          std::vector<platform::Variant>& params) {
    if (!period.to) return {};
    std::string sql;
    if (period.from) {
        sql += " AND +" + column + " >= ?";
        params.emplace_back(reports::QueryTime(*period.from));
    }
    sql += " AND +" + column + " <= ?";
    params.emplace_back(reports::QueryTime(*period.to));
    return sql;
}

}  // namespace

TPaymentStatement BuildPaymentStatement(bool multiPayments, const std::vector<std::string>& groups,
                                        const std::vector<std::string>& products, const reports::TPeriod& period) {
    // The product, sale-point and time conditions, on the sold-ticket rows
    // (alias r) or on the pay lines (alias RP), which carry their order's
    // product, sale point and time as written in the same settlement.
    TPaymentStatement st;
    auto conditions = [&](const std::string& alias) {
        std::string where;
        if (!products.empty()) {
            where += alias + ".PRODUCTCODE IN (" + reports::Placeholders(products.size()) + ") AND ";
            reports::BindCodes(st.params, products);
        }
        where += alias + ".AccountGroup IN (" + reports::Placeholders(groups.size()) + ")";
        reports::BindCodes(st.params, groups);
        return where + TimeCondition(alias + ".AccountTime", period, st.params);
    };
    if (!multiPayments) {
        st.sql = kSingleSelect + conditions("r") + kSingleGroup;
        return st;
    }
    // The per-order payment view: the pay lines of the chosen orders summed
    // per performance, pay mode and the order's seat count (TICKETS, the sum
    // of the order's sold-ticket rows; an order without them is not counted),
    // then named. The sum walks its covering index in the grouping's order.
    st.sql =
        "SELECT RP.PRODUCTCODE, p.CNAME AS PRODUCTNAME, pl.CNAME AS PLACENAME, p.HAPPENTIME, RP.PAYMODECODE, "
        "pm.CName AS PAYMODENAME, RP.TICKETS, sum(RP.PRICE) AS PRICE, pm.Display AS display "
        "FROM (SELECT RP.NODECODE, RP.PRODUCTCODE, RP.PAYMODECODE, RP.TICKETS, sum(RP.amount) AS PRICE "
        "FROM qor_report_paymode_show RP INDEXED BY QOR_REPORT_PAYMODE_SUM_IDX WHERE RP.TICKETS IS NOT NULL AND " +
        conditions("RP") +
        " GROUP BY RP.NODECODE, RP.PRODUCTCODE, RP.PAYMODECODE, RP.TICKETS) RP "
        "LEFT JOIN QOR_PRODUCT p ON p.NODECODE = RP.NODECODE AND p.PRODUCTCODE = RP.PRODUCTCODE "
        "LEFT JOIN QOR_PLACE pl ON pl.NODECODE = p.NODECODE AND pl.PLACECODE = p.PLACECODE "
        "LEFT JOIN QOR_PAYMODE pm ON pm.PayModeCode = RP.PAYMODECODE "
        "GROUP BY RP.PRODUCTCODE, p.CNAME, pl.CNAME, p.HAPPENTIME, RP.PAYMODECODE, RP.TICKETS, pm.CName, pm.Display";
    return st;
}

void TCDProductPaymentReport::FillMissingPayModes(platform::TClientDataSet& data, const std::string& displayField) {
    data.First();
    const platform::Variant code = data.FieldByName("PRODUCTCODE").Value();
    const platform::Variant name = data.FieldByName("PRODUCTNAME").Value();
    const platform::Variant place = data.FieldByName("PLACENAME").Value();
    const platform::Variant time = data.FieldByName("HAPPENTIME").Value();
    for (cdsPayModeBrief.First(); !cdsPayModeBrief.Eof(); cdsPayModeBrief.Next()) {
        const platform::Variant mode = cdsPayModeBrief.FieldByName("PayModeCode").Value();
        if (data.Locate("PRODUCTCODE;PLACENAME;HAPPENTIME;PAYMODECODE",
                        std::vector<platform::Variant>{code, place, time, mode}))
            continue;
        data.Append();
        data.FieldByName("PRODUCTCODE").SetValue(code);
        data.FieldByName("PRODUCTNAME").SetValue(name);
        data.FieldByName("PLACENAME").SetValue(place);
        data.FieldByName("HAPPENTIME").SetValue(time);
        data.FieldByName("PAYMODECODE").SetValue(mode);
        data.FieldByName("PAYMODENAME").SetValue(cdsPayModeBrief.FieldByName("CName").Value());
        data.FieldByName(displayField).SetValue(cdsPayModeBrief.FieldByName("Display").Value());
        data.FieldByName("TICKETS").SetAsInteger(0);
        data.FieldByName("PRICE").SetAsFloat(0);
        data.Post();
    }
    data.First();
}

bool TCDProductPaymentReport::CreateReport(const std::vector<TSalePoint>& salePoints,
                                           const std::vector<std::string>& productCodes) {
    using platform::ShowPromptMessage;
    multi_ = IsMultiplePayments();
    const reports::TPeriod period = Period();
    if (period.Reversed()) {
        ShowPromptMessage("起始时间不可以晚于结束时间!", platform::kCaptionInfo);
        return false;
    }
    periodFrom_ = period.from ? reports::TitleDate(*period.from) : "";
    periodTo_ = period.to ? reports::TitleDate(*period.to) : "";

    std::vector<std::string> groups;
    for (const TSalePoint& s : salePoints) groups.push_back(s.code);
    groups = reports::CodeList(groups);
    if (groups.empty()) {
        ShowPromptMessage("请选择销售点！", platform::kCaptionInfo);
        return false;
    }
    const std::vector<std::string> products = reports::CodeList(productCodes);

    platform::TClientDataSet& data = multi_ ? cdsMutiPaymentsReport : cdsReport;
    const std::string displayField = multi_ ? "display" : "Display";
    const TPaymentStatement statement = BuildPaymentStatement(multi_, groups, products, period);
    data.SetData(platform::TCADBPipe().GetData(contextText_, statement.sql, statement.params));
    data.SetIndexFieldNames("PRODUCTCODE;PLACENAME;HAPPENTIME;" + displayField);
    if (data.IsEmpty()) {
        ShowPromptMessage("无记录,请重新选择查询条件！ ", platform::kCaptionInfo);
        return false;
    }
    if (!cdsPayModeBrief.Active()) LoadPayModes();
    FillMissingPayModes(data, displayField);
    BuildTable(salePoints, period);
    if (view_) view_->ShowPreview(report_);
    return true;
}

void TCDProductPaymentReport::BuildTable(const std::vector<TSalePoint>& salePoints, const reports::TPeriod&) {
    reports::TCrossTabLayout layout;
    layout.rowFields = {"PRODUCTNAME", "PLACENAME", "HAPPENTIME"};
    layout.columnField = "PAYMODENAME";
    if (multi_) {
        layout.rowCaptions = {"演出项目", "剧院", "演出时间"};
        layout.columnCorner = "支付方式";
        layout.columnOrderField = "display";
        layout.figures = {{"PRICE", "金额", reports::TFigureKind::Money}};
        layout.grandTotalCaption = "合  计";
    } else {
        layout.rowCaptions = {"演出名称", "剧院", "上演时间"};
        layout.columnCorner = "支付情况 ";
        layout.columnOrderField = "Display";
        layout.figures = {{"TICKETS", "票张", reports::TFigureKind::Count},
                          {"PRICE", "金额", reports::TFigureKind::Money}};
    }
    reports::TCrossTab tab(layout);
    tab.AddDataSet(multi_ ? cdsMutiPaymentsReport : cdsReport);

    report_ = reports::TReportTable{};
    report_.title = kTitle;
    report_.lines = {PaymentPeriodLine(periodFrom_, periodTo_), SalePointLine(salePoints)};
    report_.repeatHeader = RepeatHeader;
    report_.footerLeft = "第 [Page#] 页";
    report_.footerCentre = "打印人：" + QORContext_.LoginUserName();
    report_.footerRight = "打印时间：" + FormatDateTime("yyyy-mm-dd hh:nn:ss", Now());
    tab.FillTable(report_);
}

}  // namespace qor
