/*
 * Writes a report table to an xlsx file. Each table column becomes a sheet column, captioned from
 * the header cells over it and sized from the table's width. Each body row is spread to one cell
 * per column: plain cells go out as text, figure cells as numbers with the count or money format,
 * and a row with nothing in it is not written.
 */
#include "ReportExport.h"

#include "SpreadsheetWriter.h"

namespace qor::reports {

namespace {

// The cells of a row spread out to one per column.
std::vector<const TReportCell*> Spread(const TReportRow& row, int columns) {
    // A cell spanning n columns fills its first column and leaves the next n - 1 null: spans {1,
    // 3, 1} over 5 columns put cells at 0, 1 and 4.
    std::vector<const TReportCell*> out(columns, nullptr);
    int at = 0;
    for (const TReportCell& cell : row) {
        if (at >= columns) break;
        out[at] = &cell;
        at += std::max(1, cell.span);
    }
    return out;
}

}  // namespace

std::string ColumnCaption(const TReportTable& table, int column) {
    std::string caption;
    for (const TReportRow& row : table.header) {
        int at = 0;
        for (const TReportCell& cell : row) {
            const int span = std::max(1, cell.span);
            // The texts of the cells covering the column in each header row are joined with
            // spaces; a cell spanning more than 4 columns, such as the corner over all the data,
            // is left out.
            if (column >= at && column < at + span) {
                if (span <= 4 && !cell.text.empty()) caption += (caption.empty() ? "" : " ") + cell.text;
                break;
            }
            at += span;
        }
    }
    return caption;
}

void ExportReportToXlsx(const TReportTable& table, const std::string& path) {
    const int columns = table.ColumnCount();
    std::vector<platform::TSheetColumn> sheet;
    // The table width is divided by 7 to give the sheet's width, at least 8: 90 gives 12.
    for (int c = 0; c < columns; ++c) sheet.push_back({ColumnCaption(table, c), std::max(8, table.widths[c] / 7)});
    platform::TSpreadsheetWriter writer;
    writer.Open(path, sheet);
    std::vector<platform::TSheetCell> cells;
    for (const TReportRow& row : table.body) {
        cells.assign(columns, {});
        bool empty = true;
        const auto spread = Spread(row, columns);
        for (int c = 0; c < columns; ++c) {
            const TReportCell* cell = spread[c];
            if (!cell || cell->text.empty()) continue;  // an empty figure stays blank, as printed
            empty = false;
            if (cell->figure == TFigure::None) {
                cells[c].text = cell->text;
            } else {
                cells[c].number = cell->value;
                cells[c].numberFormat = cell->figure == TFigure::Count ? kCountFormat : kMoneyFormat;
            }
        }
        // A row whose cells are all null or empty text is skipped.
        if (!empty) writer.WriteCells(cells);
    }
    writer.Close();
}

}  // namespace qor::reports
