/*
 * Builds the ticket-count report for a set of chosen performances. cdsCondition holds an optional
 * period. CreateReport checks the period and the chosen codes, then reads order counts and sums
 * grouped by product, pay mode and order status into cdsReportDetail. DoFillReportData folds these
 * into cdsReport as one row per chosen code, with a count and an amount column for each pay mode
 * and state. ShowReport then hands cdsReport to the report file. SetContext must come first,
 * because both queries pass its text and the name lookup reads its node code.
 */
#include "CDETicketNumReport.h"

#include <map>

#include "CADBPipe.h"
#include "FormatUtils.h"
#include "ProgramDir.h"
#include "QORDialog.h"
#include "ReportConditions.h"

namespace qor {

using platform::FieldType;

// The condition dataset gets one appended and posted row, so its fields exist and read as null
// until dates are entered.
TCDETicketNumReport::TCDETicketNumReport() {
    cdsCondition.AddField("FromTime", FieldType::DateTime);
    cdsCondition.AddField("ToTime", FieldType::DateTime);
    cdsCondition.CreateDataSet();
    cdsCondition.Append();
    cdsCondition.Post();

    cdsReport.AddField("PRODUCTCODE", FieldType::String, 8);
    cdsReport.AddField("PRODUCTNAME", FieldType::String, 128);
    cdsReport.AddField("PLACENAME", FieldType::String, 64);
    cdsReport.AddField("HAPPENTIME", FieldType::DateTime);
    // Each pay mode and state pair adds two columns. A mode M and a state S give M_NUM_S and
    // M_PRICE_S, which are the names DoFillReportData writes.
    for (const char* mode : FPAYMODECODE)
        for (const char* state : FOrderStatus) {
            cdsReport.AddField(std::string(mode) + "_NUM_" + state, FieldType::Integer);
            cdsReport.AddField(std::string(mode) + "_PRICE_" + state, FieldType::Float);
        }
    cdsReport.CreateDataSet();
}

// Keeps the raw text for the pipe calls and parses it into QORContext_ for the node code and user
// name.
void TCDETicketNumReport::SetContext(const std::string& text) {
    contextText_ = text;
    QORContext_.SetAsString(text);
}

bool TCDETicketNumReport::CreateReport(const std::vector<std::string>& selectedProductCodes) {
    using platform::ShowPromptMessage;
    reports::TPeriod period;
    // A null date leaves its bound of the period unset.
    if (!cdsCondition.FieldByName("FromTime").IsNull()) period.from = cdsCondition.FieldByName("FromTime").AsDateTime();
    if (!cdsCondition.FieldByName("ToTime").IsNull()) period.to = cdsCondition.FieldByName("ToTime").AsDateTime();
    if (period.Reversed()) {
        ShowPromptMessage("起始时间不可以晚于结束时间!", platform::kCaptionInfo);
        return false;
    }
    beginDate_ = period.from ? reports::TitleDate(*period.from) : "";
    endDate_ = period.to ? reports::TitleDate(*period.to) : "";

    // An empty selection is refused with a prompt before any query runs.
    const std::vector<std::string> products = reports::CodeList(selectedProductCodes);
    if (products.empty()) {
        ShowPromptMessage("请选择赛事！", platform::kCaptionInfo);
        return false;
    }

    std::vector<platform::Variant> params;
    reports::BindCodes(params, products);
    std::string time;
    // Only a start bounds the creation time; the end then closes it.
    if (period.from) {
        time = " AND O.CREATETIME >= ?";
        // Dates are widened to whole days: from 00:00:00 on the first day to 23:59:59 on the last,
        // so orders made on the end day are counted.
        params.emplace_back(beginDate_ + " 00:00:00");
        if (period.to) {
            time += " AND O.CREATETIME <= ?";
            params.emplace_back(endDate_ + " 23:59:59");
        }
    }
    Message("生成总票数...");
    // Order status 'A' becomes state 'Y', and B, P and O become 'N'. The raw status stays in the
    // GROUP BY, so a single product, mode and 'N' can arrive as several rows.
    cdsReportDetail.SetData(platform::TCADBPipe().GetData(
        contextText_,
        "SELECT O.PRODUCTCODE, P.CNAME AS PRODUCTNAME, PL.CNAME AS PLACENAME, "
        "CASE WHEN O.ORDERSTATUS = 'A' THEN 'Y' ELSE 'N' END AS ORDERSTATUS, O.ORDERSTATUS AS SOURCESTATUS, "
        "P.HAPPENTIME, O.PAYMODECODE, sum(O.RECEIVABLES) AS PRICE, count(*) AS NUM "
        "FROM QOR_ORDER_SHOW O "
        "JOIN QOR_PRODUCT P ON P.PRODUCTCODE = O.PRODUCTCODE AND P.NODECODE = O.NODECODE "
        "JOIN QOR_PLACE PL ON PL.NODECODE = P.NODECODE AND PL.PLACECODE = P.PLACECODE "
        "WHERE O.PAYMODECODE IN ('Q', 'W', 'F') AND O.ORDERSTATUS IN ('B', 'P', 'O', 'A') "
        "AND O.PRODUCTCODE IN (" +
            reports::Placeholders(products.size()) + ")" + time +
            " GROUP BY O.PRODUCTCODE, O.PAYMODECODE, PL.CNAME, P.CNAME, P.HAPPENTIME, O.ORDERSTATUS",
        params));
    // With no rows, the report is not shown and false is returned.
    if (cdsReportDetail.IsEmpty()) {
        ShowPromptMessage("无记录，请重新选择查询条件！", platform::kCaptionInfo);
        return false;
    }
    Message("数据分析...");
    DoFillReportData(selectedProductCodes);
    Message("数据分析完成...");
    ShowReport();
    return true;
}

void TCDETicketNumReport::DoFillReportData(const std::vector<std::string>& selectedProductCodes) {
    struct Figures {
        std::int64_t num = 0;
        double price = 0;
    };
    // Every detail row counts: one product, state and pay mode may come in
    // several rows (one per raw order status), and they add up.
    std::map<std::string, std::map<std::pair<std::string, std::string>, Figures>> figures;
    struct Names {
        platform::Variant name, place, time;
    };
    std::map<std::string, Names> names;
    for (cdsReportDetail.First(); !cdsReportDetail.Eof(); cdsReportDetail.Next()) {
        const std::string code = cdsReportDetail.FieldByName("PRODUCTCODE").AsString();
        // Keys are (state, mode) per product code, in the same order as the lookup that fills the
        // report.
        Figures& f = figures[code][{cdsReportDetail.FieldByName("ORDERSTATUS").AsString(),
                                    cdsReportDetail.FieldByName("PAYMODECODE").AsString()}];
        f.num += cdsReportDetail.FieldByName("NUM").AsInteger();
        f.price += cdsReportDetail.FieldByName("PRICE").AsFloat();
        // try_emplace keeps the names from the code's first row.
        names.try_emplace(code, Names{cdsReportDetail.FieldByName("PRODUCTNAME").Value(),
                                      cdsReportDetail.FieldByName("PLACENAME").Value(),
                                      cdsReportDetail.FieldByName("HAPPENTIME").Value()});
    }

    // A chosen performance without a counted order still names itself.
    std::vector<std::string> unnamed;
    for (const std::string& code : reports::CodeList(selectedProductCodes))
        if (!names.count(code)) unnamed.push_back(code);
    // A second query, limited to the login node, names the codes that had no counted order. The
    // LEFT JOIN keeps a performance whose place is missing.
    if (!unnamed.empty()) {
        std::vector<platform::Variant> params{QORContext_.LoginNodeCode()};
        reports::BindCodes(params, unnamed);
        platform::TClientDataSet found("found");
        found.SetData(platform::TCADBPipe().GetData(
            contextText_,
            "SELECT P.PRODUCTCODE, P.CNAME, PL.CNAME AS PLACENAME, P.HAPPENTIME FROM QOR_PRODUCT P "
            "LEFT JOIN QOR_PLACE PL ON PL.NODECODE = P.NODECODE AND PL.PLACECODE = P.PLACECODE "
            "WHERE P.NODECODE = ? AND P.PRODUCTCODE IN (" +
                reports::Placeholders(unnamed.size()) + ")",
            params));
        for (found.First(); !found.Eof(); found.Next())
            names.try_emplace(found.FieldByName("PRODUCTCODE").AsString(),
                              Names{found.FieldByName("CNAME").Value(), found.FieldByName("PLACENAME").Value(),
                                    found.FieldByName("HAPPENTIME").Value()});
    }

    // Report rows follow the caller's selection as given, one per code. A code that never found a
    // name keeps null name, place and time.
    cdsReport.EmptyDataSet();
    for (const std::string& code : selectedProductCodes) {
        cdsReport.Append();
        cdsReport.FieldByName("PRODUCTCODE").SetAsString(code);
        if (auto n = names.find(code); n != names.end()) {
            cdsReport.FieldByName("PRODUCTNAME").SetValue(n->second.name);
            cdsReport.FieldByName("PLACENAME").SetValue(n->second.place);
            cdsReport.FieldByName("HAPPENTIME").SetValue(n->second.time);
        }
        for (const char* state : FOrderStatus)
            for (const char* mode : FPAYMODECODE) {
                // A pair with no orders writes zero to both its count and its amount.
                Figures f;
                if (auto p = figures.find(code); p != figures.end())
                    if (auto s = p->second.find({state, mode}); s != p->second.end()) f = s->second;
                cdsReport.FieldByName(std::string(mode) + "_NUM_" + state).SetAsInteger(f.num);
                cdsReport.FieldByName(std::string(mode) + "_PRICE_" + state).SetAsFloat(f.price);
            }
        cdsReport.Post();
    }
    // Leaves the report's data on its first row.
    cdsReport.First();
}

namespace {

// What the figures cover, as the query bounds the creation time: only a start
// bounds it, and an end closes it only after a start.
std::string PeriodText(const std::string& from, const std::string& to) {
    // With dates A and B, the result is "A 至 B". With only A, it is "A 起". With only B, it says no
    // limit and that the start is missing, because the query ignores an end without a start.
    if (from.empty()) return to.empty() ? "无限制" : "无限制（未填开始日期）";
    if (to.empty()) return from + " 起";
    return from + " 至 " + to;
}

}  // namespace

void TCDETicketNumReport::ShowReport() {
    // The report file reads the dataset under the alias CDSREPORT, and the file is looked up
    // beside the program.
    RpPerformList.SetAlias("CDSREPORT", &cdsReport);
    RpPerformList.SetFileName(BesideProgram("ETicketNumReport.rep"));
    // If preparing fails, nothing is set and no report runs.
    if (!RpPerformList.PrepareReport()) return;
    RpPerformList.Param("USERPRINTNAME") = QORContext_.LoginUserName();
    RpPerformList.Param("BeginSaleTime") = beginDate_;
    RpPerformList.Param("EndSaleTime") = endDate_;
    RpPerformList.Param("PeriodText") = PeriodText(beginDate_, endDate_);
    RpPerformList.RunReport();
}

}  // namespace qor
