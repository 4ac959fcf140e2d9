#include "SpreadsheetWriter.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <limits>

#include "ValueConvert.h"

namespace qor::platform {

struct TSpreadsheetWriter::Impl {
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* caption = nullptr;
    lxw_format* cell = nullptr;
    std::string path;
    lxw_row_t row = 0;
    std::size_t columns = 0;

    // Frees the workbook without a usable file: libxlsxwriter writes the
    // zip only on close, so whatever it leaves behind is removed.
    void Abandon() {
        if (!book) return;
        workbook_close(book);
        book = nullptr;
        std::remove(path.c_str());
    }
};

TSpreadsheetWriter::TSpreadsheetWriter() : impl_(std::make_unique<Impl>()) {}

TSpreadsheetWriter::~TSpreadsheetWriter() { impl_->Abandon(); }

bool TSpreadsheetWriter::IsOpen() const { return impl_->book != nullptr; }

namespace {

void Check(lxw_error err, const char* what) {
    if (err != LXW_NO_ERROR) throw ExportError(std::string(what) + ": " + lxw_strerror(err));
}

}  // namespace

void TSpreadsheetWriter::Open(const std::string& path, const std::vector<TSheetColumn>& columns) {
    if (impl_->book) throw ExportError("工作簿已打开");
    if (columns.size() > LXW_COL_MAX) throw ExportError("列数超过上限");
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    if (!book) throw ExportError("无法创建文件: " + path);
    impl_->book = book;
    impl_->path = path;
    impl_->row = 0;
    impl_->columns = columns.size();
    impl_->sheet = workbook_add_worksheet(book, nullptr);
    if (!impl_->sheet) {
        impl_->Abandon();
        throw ExportError("无法创建工作表");
    }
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
            if (columns[c].width > 0)
                Check(worksheet_set_column(impl_->sheet, col, col, columns[c].width, nullptr), "列宽");
        }
        for (std::size_t c = 0; c < columns.size(); ++c)
            Check(worksheet_write_string(impl_->sheet, 0, static_cast<lxw_col_t>(c), columns[c].caption.c_str(),
                                         impl_->caption),
                  "标题");
    } catch (...) {
        impl_->Abandon();
        throw;
    }
    impl_->row = 1;
}

void TSpreadsheetWriter::WriteRow(const std::vector<std::string>& cells) {
    if (!impl_->book) throw ExportError("工作簿未打开");
    if (impl_->row > LXW_ROW_MAX - 1) {
        impl_->Abandon();
        throw ExportError("行数超过上限");
    }
    try {
        for (std::size_t c = 0; c < impl_->columns; ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            // An empty cell still carries its border.
            if (c < cells.size() && !cells[c].empty())
                Check(worksheet_write_string(impl_->sheet, impl_->row, col, cells[c].c_str(), impl_->cell), "单元格");
            else
                Check(worksheet_write_blank(impl_->sheet, impl_->row, col, impl_->cell), "单元格");
        }
    } catch (...) {
        impl_->Abandon();
        throw;
    }
    ++impl_->row;
}

void TSpreadsheetWriter::Close() {
    if (!impl_->book) throw ExportError("工作簿未打开");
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
        fields.push_back(ds.FindField(c.fieldName));
        sheetColumns.push_back({c.caption, c.displayWidth});
    }
    TSpreadsheetWriter writer;
    writer.Open(path, sheetColumns);
    std::vector<std::string> cells(columns.size());
    const int rows = ds.Active() ? ds.RecordCount() : 0;
    for (int r = 1; r <= rows; ++r) {
        for (std::size_t c = 0; c < fields.size(); ++c)
            cells[c] = fields[c] ? FieldDisplayText(fields[c]->DataType(), ds.ValueAt(r, *fields[c])) : std::string();
        writer.WriteRow(cells);
    }
    writer.Close();
}

}  // namespace qor::platform
