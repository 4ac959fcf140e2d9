/*
 * Exports what a QTableView shows to an .xlsx. ShownGridColumns turns the header's unhidden
 * sections, in on-screen order, into sheet columns with widths in characters. WriteGridToXlsx
 * writes each unhidden row's display texts through TSpreadsheetWriter. ExportGridToExcel first
 * gets the path from a replaceable asker or from a save dialog.
 */
#include "GridToExcel.h"

#include <QAbstractItemModel>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

#include <cmath>

namespace qor::platform {

namespace {

TSavePathAsker& Asker() {
    // Empty until SetSavePathAsker gives it a function. While it is empty, ExportGridToExcel shows
    // the file dialog instead.
    static TSavePathAsker asker;
    return asker;
}

QString AskWithDialog(QWidget* parent, const QString& suggestedName) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("导出到Excel"), suggestedName,
                                        QStringLiteral("Excel 文件 (*.xlsx)"));
}

}  // namespace

void SetSavePathAsker(TSavePathAsker asker) { Asker() = std::move(asker); }

std::vector<TGridColumn> ShownGridColumns(const QTableView& view) {
    std::vector<TGridColumn> columns;
    const QAbstractItemModel* model = view.model();
    if (!model) return columns;
    const QHeaderView* header = view.horizontalHeader();
    // The floor of 1 keeps the width division below from dividing by zero.
    const int charWidth = std::max(1, QFontMetrics(header->font()).averageCharWidth());
    // Sections are walked in visual order, so the sheet matches columns the user has moved. The
    // model is then read through the logical index.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || view.isColumnHidden(logical)) continue;
        const QString caption = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        // Pixels are converted to characters and rounded. For example, 100 px with a 7 px average
        // character gives 14, and the max keeps every width at least 1.
        const int width = static_cast<int>(std::lround(double(header->sectionSize(logical)) / charWidth));
        columns.push_back({logical, {caption.toStdString(), std::max(1, width)}});
    }
    return columns;
}

void WriteGridToXlsx(const QTableView& view, const QString& path) {
    const std::vector<TGridColumn> columns = ShownGridColumns(view);
    std::vector<TSheetColumn> sheet;
    for (const TGridColumn& c : columns) sheet.push_back(c.sheet);
    TSpreadsheetWriter writer;
    writer.Open(path.toStdString(), sheet);
    const QAbstractItemModel* model = view.model();
    std::vector<std::string> cells(columns.size());
    const int rows = model ? model->rowCount() : 0;
    for (int r = 0; r < rows; ++r) {
        // Rows the view hides are skipped, so the file holds only the rows shown.
        if (view.isRowHidden(r)) continue;
        for (std::size_t c = 0; c < columns.size(); ++c)
            cells[c] = model->data(model->index(r, columns[c].logicalIndex), Qt::DisplayRole).toString().toStdString();
        writer.WriteRow(cells);
    }
    writer.Close();
}

QString ExportGridToExcel(const QTableView& view, QWidget* parent, const QString& suggestedName) {
    QString path = Asker() ? Asker()(parent, suggestedName) : AskWithDialog(parent, suggestedName);
    // An empty path means the asker or dialog was cancelled: nothing is written and the caller
    // gets an empty string.
    if (path.isEmpty()) return {};
    // A missing extension is added: "orders" becomes "orders.xlsx", while "a.XLSX" is kept as it
    // is.
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
    // Any ExportError from the writer reaches the caller, and no file is left at the path.
    WriteGridToXlsx(view, path);
    return path;
}

}  // namespace qor::platform
