/*
 * Streams a one-sheet .xlsx through libxlsxwriter. Open creates the file for the owner only, adds
 * the sheet and its two formats, and writes the caption row. Each write call passes a per-cell
 * writer to Impl::Row, which fills every column of the next row and puts a bordered blank where a
 * cell is missing or empty. Close writes the zip. If anything fails after Open, the workbook is
 * abandoned and the file removed, and later writes throw until Open is called again.
 * ExportDataSetToXlsx feeds the display texts of a dataset through the same writer.
 */
#include "SpreadsheetWriter.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <limits>
#include <map>

#include "PrivateFile.h"
#include "TextCodec.h"
#include "ValueConvert.h"

namespace qor::platform {

// book is non-null exactly while a workbook is open. row is the next sheet row to write, and
// columns is fixed at Open. scratch is shared by every text cell, so a text returned by CellText
// is valid only until the next call.
struct TSpreadsheetWriter::Impl {
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* caption = nullptr;
    lxw_format* cell = nullptr;
    std::map<std::string, lxw_format*> numberFormats;  // bordered, by display format
    std::string path;
    lxw_row_t row = 0;
    std::size_t columns = 0;
    std::string scratch;

    // Frees the workbook without a usable file: libxlsxwriter writes the
    // zip only on close, so whatever it leaves behind is removed.
    void Abandon() {
        // The early return makes a second call, or a call after Close, do nothing.
        if (!book) return;
        // Closing is the only way to free the workbook, and it also writes the file, which is why
        // the file is removed right after.
        workbook_close(book);
        book = nullptr;
        std::remove(path.c_str());
    }

    // One row of cells, however they are held; `write` answers false for a blank.
    template <class Cells, class Write>
    void Row(const Cells& cells, Write write);
    // A text cell of the current row; false for an empty text, left blank.
    bool Text(lxw_col_t col, const std::string& text);
};

TSpreadsheetWriter::TSpreadsheetWriter() : impl_(std::make_unique<Impl>()) {}

TSpreadsheetWriter::~TSpreadsheetWriter() { impl_->Abandon(); }

bool TSpreadsheetWriter::IsOpen() const { return impl_->book != nullptr; }

namespace {

void Check(lxw_error err, const char* what) {
    // Turns any libxlsxwriter error into ExportError, with the step's name before the library's
    // message.
    if (err != LXW_NO_ERROR) throw ExportError(std::string(what) + ": " + lxw_strerror(err));
}

// UTF-16 units of the UTF-8 character that starts with `lead`.
std::size_t Utf16Units(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }

// The text as a cell can hold it: valid UTF-8, at most kMaxCellChars long
// with the cut told at its end. Answers `text` itself when it needs nothing.
const std::string& CellText(const std::string& text, std::string& scratch) {
    // A text that is valid and short enough is returned as it is, so the common case copies
    // nothing.
    const bool valid = IsValidUtf8(text);
    if (valid && text.size() <= kMaxCellChars) return text;  // bytes bound the units from above
    // An invalid text is replaced by the repaired copy from ValidUtf8 before anything is counted.
    scratch = valid ? text : ValidUtf8(text);
    std::size_t units = 0;
    // Only lead bytes are counted. Continuation bytes, which match 10xxxxxx, add nothing.
    for (unsigned char c : scratch)
        if ((c & 0xC0) != 0x80) units += Utf16Units(c);
    if (units <= kMaxCellChars) return scratch;
    const std::string cut(kCellCutText);
    // room is kMaxCellChars minus the UTF-16 units of the cut note, so the kept text plus the note
    // fits exactly.
    std::size_t room = kMaxCellChars;
    for (unsigned char c : cut)
        if ((c & 0xC0) != 0x80) room -= Utf16Units(c);
    std::size_t at = 0;
    units = 0;
    // The loop stops only at a lead byte, so a character is never split. For example, a 40000-byte
    // ASCII text keeps its first room bytes and then gets the note, for 32767 units in all.
    while (at < scratch.size()) {
        const auto c = static_cast<unsigned char>(scratch[at]);
        if ((c & 0xC0) != 0x80) {
            if (units + Utf16Units(c) > room) break;
            units += Utf16Units(c);
        }
        ++at;
    }
    scratch.resize(at);
    scratch += cut;
    return scratch;
}

}  // namespace

void TSpreadsheetWriter::Open(const std::string& path, const std::vector<TSheetColumn>& columns) {
    // Opening twice without Close is refused, so an open workbook is never leaked.
    if (impl_->book) throw ExportError("工作簿已打开");
    if (columns.size() > LXW_COL_MAX) throw ExportError("列数超过上限");
    // Created owner-only and empty: the workbook truncates it, keeping the mode.
    try {
        WriteOwnerOnlyFile(path, {});
    } catch (const Error& e) {
        // A failure to create the file is rethrown as ExportError, so callers catch one exception
        // type.
        throw ExportError(e.what());
    }
    lxw_workbook_options options{};
    // In constant-memory mode, libxlsxwriter flushes a row as soon as a later row is started, so
    // rows must be written in increasing order. The single row counter keeps that order.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    if (!book) {
        // The empty file created above is removed, so no file is left behind.
        std::remove(path.c_str());
        throw ExportError("无法创建文件: " + path);
    }
    impl_->book = book;
    impl_->path = path;
    impl_->row = 0;
    impl_->columns = columns.size();
    impl_->numberFormats.clear();
    impl_->sheet = workbook_add_worksheet(book, nullptr);
    if (!impl_->sheet) {
        impl_->Abandon();
        throw ExportError("无法创建工作表");
    }
    // Both formats belong to the workbook and are freed when it closes.
    impl_->caption = workbook_add_format(book);
    format_set_bold(impl_->caption);
    format_set_align(impl_->caption, LXW_ALIGN_CENTER);
    format_set_align(impl_->caption, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(impl_->caption, LXW_BORDER_THIN);
    impl_->cell = workbook_add_format(book);
    format_set_border(impl_->cell, LXW_BORDER_THIN);

    try {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            // A width of 0 or less leaves the sheet's default width for that column.
            if (columns[c].width > 0)
                Check(worksheet_set_column(impl_->sheet, col, col, columns[c].width, nullptr), "列宽");
        }
        for (std::size_t c = 0; c < columns.size(); ++c)
            Check(worksheet_write_string(impl_->sheet, 0, static_cast<lxw_col_t>(c),
                                         CellText(columns[c].caption, impl_->scratch).c_str(), impl_->caption),
                  "标题");
    } catch (...) {
        // Any failure while writing the caption row leaves no file and no open workbook.
        impl_->Abandon();
        throw;
    }
    impl_->row = 1;
}

template <class Cells, class Write>
void TSpreadsheetWriter::Impl::Row(const Cells& cells, Write write) {
    // This also catches calls after a failed row, because Abandon has cleared book.
    if (!book) throw ExportError("工作簿未打开");
    // Rows are numbered from zero, so LXW_ROW_MAX - 1 is the last one. Going past it abandons the
    // whole file rather than silently cutting the export short.
    if (row > LXW_ROW_MAX - 1) {
        Abandon();
        throw ExportError("行数超过上限");
    }
    try {
        // Exactly columns cells are written: extra cells are ignored, and missing ones become
        // blanks.
        for (std::size_t c = 0; c < columns; ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            // An empty cell still carries its border.
            if (c >= cells.size() || !write(col, cells[c])) Check(worksheet_write_blank(sheet, row, col, cell), "单元格");
        }
    } catch (...) {
        Abandon();
        throw;
    }
    // The row advances only after every column has been written.
    ++row;
}

bool TSpreadsheetWriter::Impl::Text(lxw_col_t col, const std::string& text) {
    // An empty text is left to the caller to write as a blank, so it still gets its border.
    if (text.empty()) return false;
    Check(worksheet_write_string(sheet, row, col, CellText(text, scratch).c_str(), cell), "单元格");
    return true;
}

void TSpreadsheetWriter::WriteRow(const std::vector<std::string>& cells) {
    Impl& w = *impl_;
    w.Row(cells, [&w](lxw_col_t col, const std::string& text) { return w.Text(col, text); });
}

void TSpreadsheetWriter::WriteRowFrom(const std::vector<const std::string*>& cells) {
    Impl& w = *impl_;
    // A null pointer writes nothing and returns false, so the cell is written as a blank.
    w.Row(cells, [&w](lxw_col_t col, const std::string* text) { return text && w.Text(col, *text); });
}

void TSpreadsheetWriter::WriteCells(const std::vector<TSheetCell>& cells) {
    Impl& w = *impl_;
    w.Row(cells, [&w](lxw_col_t col, const TSheetCell& cell) {
        if (cell.number) {
            // Formats are cached by their format string. The reference creates a null map entry on
            // first use, which is filled in below, so two cells using "#,##0.00" share one
            // workbook format.
            lxw_format*& format = w.numberFormats[cell.numberFormat];
            if (!format) {
                format = workbook_add_format(w.book);
                format_set_border(format, LXW_BORDER_THIN);
                // An empty format string gives a bordered cell with the General number format.
                if (!cell.numberFormat.empty()) format_set_num_format(format, cell.numberFormat.c_str());
            }
            Check(worksheet_write_number(w.sheet, w.row, col, *cell.number, format), "单元格");
            return true;
        }
        return w.Text(col, cell.text);
    });
}

void TSpreadsheetWriter::Close() {
    if (!impl_->book) throw ExportError("工作簿未打开");
    // book is cleared before closing, so the destructor will not close the workbook again and
    // IsOpen answers false even when the close fails.
    lxw_workbook* book = impl_->book;
    impl_->book = nullptr;
    const lxw_error err = workbook_close(book);
    if (err != LXW_NO_ERROR) {
        std::remove(impl_->path.c_str());
        throw ExportError("无法写入文件 " + impl_->path + ": " + lxw_strerror(err));
    }
}

std::vector<TExportColumn> VisibleFieldColumns(const TClientDataSet& ds) {
    std::vector<TExportColumn> columns;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField& f = ds.Fields(i);
        // Hidden fields and nested-dataset fields are skipped.
        if (!f.Visible || f.DataType() == FieldType::DataSet) continue;
        columns.push_back({f.FieldName(), f.DisplayLabel.empty() ? f.FieldName() : f.DisplayLabel, f.DisplayWidth});
    }
    return columns;
}

void ExportDataSetToXlsx(const TClientDataSet& ds, const std::vector<TExportColumn>& columns,
                         const std::string& path) {
    std::vector<const TField*> fields;
    std::vector<TSheetColumn> sheetColumns;
    for (const TExportColumn& c : columns) {
        // When a name has no field, FindField's null result makes the cell below an empty text, so
        // that column is blank in every row.
        fields.push_back(ds.FindField(c.fieldName));
        sheetColumns.push_back({c.caption, c.displayWidth});
    }
    TSpreadsheetWriter writer;
    writer.Open(path, sheetColumns);
    // The vector is reused from row to row, and each row overwrites every slot.
    std::vector<std::string> cells(columns.size());
    // An inactive dataset gives a file with the caption row only.
    const int rows = ds.Active() ? ds.RecordCount() : 0;
    // Records are read as ValueAt(r, ...) for r from 1 to RecordCount.
    for (int r = 1; r <= rows; ++r) {
        for (std::size_t c = 0; c < fields.size(); ++c)
            cells[c] = fields[c] ? FieldDisplayText(fields[c]->DataType(), ds.ValueAt(r, *fields[c])) : std::string();
        writer.WriteRow(cells);
    }
    // If anything throws before this line, the writer's destructor abandons the workbook and
    // removes the file.
    writer.Close();
}

}  // namespace qor::platform
