/*
 * Turns figures and footer patterns into the texts a report table shows, and searches a laid-out
 * table for text. A figure cell keeps both its formatted text and its number, so a cell shown
 * empty for a near-zero value still holds that number for the spreadsheet.
 */
#include "ReportTable.h"

#include <cmath>

#include "FormatUtils.h"

namespace qor::reports {

std::string FooterText(const std::string& pattern, int page) {
    static const std::string kPage = "[Page#]";
    std::string out = pattern;
    // The search resumes at the inserted page number, and digits cannot start "[Page#]", so each
    // placeholder is replaced once.
    for (std::size_t at = out.find(kPage); at != std::string::npos; at = out.find(kPage, at))
        out.replace(at, kPage.size(), std::to_string(page));
    return out;
}

std::string MoneyText(double value) {
    // Under half a cent the text stays empty: 0.004 gives "" rather than "0.00".
    if (std::fabs(value) < 0.005) return {};
    return FormatFloat(kMoneyFormat, value);
}

std::string CountText(double value) {
    if (std::fabs(value) < 0.5) return {};
    return FormatFloat(kCountFormat, value);
}

TReportCell FigureCell(TFigure figure, double value, bool bold) {
    TReportCell cell{figure == TFigure::Count ? CountText(value) : MoneyText(value), TAlign::Right, bold};
    cell.figure = figure;
    cell.value = value;
    return cell;
}

bool TableContains(const TReportTable& table, const std::string& text) {
    // An empty text matches nothing here, although find("") would match every string.
    if (text.empty()) return false;
    auto in = [&](const std::vector<TReportRow>& rows) {
        for (const TReportRow& row : rows)
            for (const TReportCell& cell : row)
                if (cell.text.find(text) != std::string::npos) return true;
        return false;
    };
    if (table.title.find(text) != std::string::npos) return true;
    for (const std::string& line : table.lines)
        if (line.find(text) != std::string::npos) return true;
    return in(table.header) || in(table.body);
}

}  // namespace qor::reports
