#pragma once
// A report table into a workbook through the one spreadsheet writer: one
// sheet, one caption per column (the header texts over it), the body rows
// with spanned cells written into their first column, empty rows left out.

#include <string>

#include "ReportTable.h"

namespace qor::reports {

// The caption of column `column`: the texts of the header cells over it that
// cover at most four columns (a corner over the whole data area says nothing
// about one column), joined by blanks.
std::string ColumnCaption(const TReportTable& table, int column);

// Raises the writer's ExportError when the file cannot be written.
void ExportReportToXlsx(const TReportTable& table, const std::string& path);

}  // namespace qor::reports
