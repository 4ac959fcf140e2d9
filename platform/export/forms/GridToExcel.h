#pragma once
// A grid to Excel: the columns a table view shows, in their visual order,
// with their captions and widths, and every row of its model as shown.

#include <QString>
#include <functional>
#include <vector>

#include "SpreadsheetWriter.h"

class QTableView;
class QWidget;

namespace qor::platform {

// Asks where to save; an empty answer cancels. Replaced by tests.
using TSavePathAsker = std::function<QString(QWidget* parent, const QString& suggestedName)>;
void SetSavePathAsker(TSavePathAsker asker);  // empty: the file dialog again

struct TGridColumn {
    int logicalIndex = 0;
    TSheetColumn sheet;
};

// The view's shown columns, left to right; widths in characters of the header font.
std::vector<TGridColumn> ShownGridColumns(const QTableView& view);

// Writes the view to the path; raises ExportError.
void WriteGridToXlsx(const QTableView& view, const QString& path);

// Asks for a path and writes the view there. Answers the path written, or
// an empty text when the operator cancelled; raises ExportError.
QString ExportGridToExcel(const QTableView& view, QWidget* parent, const QString& suggestedName = {});

}  // namespace qor::platform
