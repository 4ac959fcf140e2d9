#pragma once
// What a printed report shows, without Qt: the title band, the text lines
// under it, a table of header rows and body rows, and the page footer. The
// cross-tab and the definition-file reports both come down to this; the
// renderer lays it out on pages, the preview finds text in it and the
// spreadsheet export writes its cells.

#include <string>
#include <vector>

namespace qor::reports {

enum class TAlign { Left, Centre, Right };

// What a figure cell's text shows, so that a spreadsheet can hold the number.
enum class TFigure { None, Money, Count };

struct TReportCell {
    std::string text;
    TAlign align = TAlign::Left;
    bool bold = false;
    int span = 1;  // columns the cell covers (header cells)
    TFigure figure = TFigure::None;
    double value = 0;  // the figure's number
};
using TReportRow = std::vector<TReportCell>;

struct TReportTable {
    std::string title;
    std::vector<std::string> lines;  // period, sale points ...
    std::vector<int> widths;         // per column, in 1/96 inch
    std::vector<TReportRow> header;  // repeated on every page when repeatHeader
    std::vector<TReportRow> body;
    bool repeatHeader = true;
    // Page footer: left, centre and right texts; "[Page#]" stands for the page number.
    std::string footerLeft, footerCentre, footerRight;

    int ColumnCount() const { return static_cast<int>(widths.size()); }
};

// The footer text of page `page` (1-based).
std::string FooterText(const std::string& pattern, int page);

// Money "#,##0.00", ticket counts as plain numbers; zero cells stay empty.
std::string MoneyText(double value);
std::string CountText(double value);
inline constexpr const char* kMoneyFormat = "#,##0.00";
inline constexpr const char* kCountFormat = "0";
// A figure cell: its text as above, right-aligned, with the number it shows.
TReportCell FigureCell(TFigure figure, double value, bool bold = false);

// Every cell text of the table, in reading order, for a search.
bool TableContains(const TReportTable& table, const std::string& text);

}  // namespace qor::reports
