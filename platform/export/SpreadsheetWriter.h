#pragma once
// The one spreadsheet writer: an .xlsx of one sheet, a caption row (bold,
// centred, bordered) over rows of bordered text cells. Rows are streamed to
// the file as they come (constant memory), so a large grid costs no more
// memory than one row. The file is the owner's only (it holds customers'
// data); a text that is no valid UTF-8 is written with '?' for each bad
// sequence, and a text longer than a cell holds is cut, the cell saying so.

#include <cstddef>
#include <memory>
#include <optional>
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

// The most a cell holds, in UTF-16 units, and what ends a text cut to fit.
inline constexpr std::size_t kMaxCellChars = 32767;
inline constexpr const char* kCellCutText = "…（内容超过单元格上限，以下已截去）";

// One cell of a row: a text, or a number shown with its format (e.g. "#,##0.00").
struct TSheetCell {
    std::string text;
    std::optional<double> number;
    std::string numberFormat;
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
    // The same from texts held elsewhere (nullptr: a blank cell), copying none.
    void WriteRowFrom(const std::vector<const std::string*>& cells);
    // The same with number cells among the texts.
    void WriteCells(const std::vector<TSheetCell>& cells);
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
