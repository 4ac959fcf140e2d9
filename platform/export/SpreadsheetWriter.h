#pragma once
// The one spreadsheet writer: an .xlsx of one sheet, a caption row (bold,
// centred, bordered) over rows of bordered text cells. Rows are streamed to
// the file as they come (constant memory), so a large grid costs no more
// memory than one row.

#include <memory>
#include <string>
#include <vector>

#include "ClientDataSet.h"
#include "QORError.h"

namespace qor::platform {

// The workbook could not be written; no file is left at the path.
class ExportError : public qor::Error {
public:
    using qor::Error::Error;
};

struct TSheetColumn {
    std::string caption;
    int width = 0;  // in characters; 0 keeps the sheet's default
};

class TSpreadsheetWriter {
public:
    TSpreadsheetWriter();
    ~TSpreadsheetWriter();  // an unclosed workbook is abandoned and its file removed
    TSpreadsheetWriter(const TSpreadsheetWriter&) = delete;
    TSpreadsheetWriter& operator=(const TSpreadsheetWriter&) = delete;

    // Starts the workbook and writes the caption row.
    void Open(const std::string& path, const std::vector<TSheetColumn>& columns);
    // One row of text cells, left to right; missing cells stay blank.
    void WriteRow(const std::vector<std::string>& cells);
    // Writes the file; raises ExportError (and removes the file) when that fails.
    void Close();

    bool IsOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

struct TExportColumn {
    std::string fieldName;
    std::string caption;
    int displayWidth = 0;
};

// The visible fields of the dataset in field order, with their labels (the
// name when there is none) and display widths; nested datasets are left out.
std::vector<TExportColumn> VisibleFieldColumns(const TClientDataSet& ds);

// Every row of the dataset's current view (filter and index applied), each
// cell the field's display text. A column naming no field exports blank cells.
void ExportDataSetToXlsx(const TClientDataSet& ds, const std::vector<TExportColumn>& columns,
                         const std::string& path);

}  // namespace qor::platform
