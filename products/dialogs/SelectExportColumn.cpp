/*
 * Chooses and writes the export columns of the product list. A fixed table of 25 field names with
 * labels decides which dataset fields may be exported. Initialize builds one checked item for each
 * such field present, and the form toggles the items. ExportToXlsx then turns the checked set into
 * field visibility and labels, walks every row and writes each visible field's text. The three
 * computed time columns are written from their underlying time fields.
 */
#include "SelectExportColumn.h"

#include "FormatUtils.h"
#include "SpreadsheetWriter.h"
#include "StringUtils.h"

namespace qor {

using platform::FieldType;

const std::vector<TExportColumnItem>& ExportableProductFields() {
    // A function-local static, built on first use and returned by reference, so every caller
    // shares the one list.
    static const std::vector<TExportColumnItem> fields{
        {"CNAME", "名称(中文)"},
        {"PLACENAME", "上演剧场"},
        {"CalHappenTime", "上演时间"},
        {"SSTATUSNAME", "演出状态"},
        {"CREATEUSERNAME", "创 建 人"},
        {"CHECKUSERNAME", "审 核 人"},
        {"ISSUEUSERNAME", "发布人"},
        {"PRODUCTOWNERGROUPNAME", "所属票务中心"},
        {"PLACEGROUPNAME", "剧场所属组"},
        {"PRODUCTCLASSNAME", "演出类别"},
        {"ENAME", "名称(英文)"},
        {"CalSaleBeginTime", "售票开始时间"},
        {"CalSaleEndTime", "售票截止时间"},
        {"CREATEGROUPNAME", "创建人所属组"},
        {"ORDERNO", "场 次 号"},
        {"ENTREPRENEUR", "主 办 方"},
        {"UNDERTAKER", "承 办 方"},
        {"FOOTAGE", "片    长"},
        {"URL", "网    址"},
        {"CHINESEURL", "演出介绍(中文)网址"},
        {"ENGLISHURL", "演出介绍(英文)网址"},
        {"CalPointedEntrepreneur", "指定主办方"},
        {"CalProductPro", "演出性质"},
        {"CalSaleClass", "销售方式"},
        {"CalEntrepreneurPro", "经营性质"},
    };
    return fields;
}

namespace {

// A linear search matched with SameText. The first table entry with that name wins, and null means
// the field is not exportable.
const TExportColumnItem* Exportable(const std::string& fieldName) {
    for (const TExportColumnItem& item : ExportableProductFields())
        if (SameText(item.FieldName, fieldName)) return &item;
    return nullptr;
}

}  // namespace

TSelectExportColumn::TSelectExportColumn(platform::TClientDataSet& exportDataSet) : ds_(exportDataSet) {}

void TSelectExportColumn::Initialize() {
    // Rebuilt from scratch, so a second call drops any unchecking. Each item keeps the dataset's
    // own spelling of the field name.
    items_.clear();
    for (int i = 0; i < ds_.FieldCount(); ++i) {
        const platform::TField& field = ds_.Fields(i);
        if (const TExportColumnItem* item = Exportable(field.FieldName()))
            items_.push_back({field.FieldName(), item->Label, true});
    }
}

bool TSelectExportColumn::FieldToBeExport(const std::string& fieldName) const { return Exportable(fieldName); }

bool TSelectExportColumn::FieldSelectedToExport(const std::string& fieldName) const {
    for (const TExportColumnItem& item : items_)
        if (SameText(item.FieldName, fieldName)) return item.Checked;
    // A field without an item, whether exportable or not, counts as unchecked.
    return false;
}

bool TSelectExportColumn::CanExport() const {
    for (const TExportColumnItem& item : items_)
        if (item.Checked) return true;
    return false;
}

void TSelectExportColumn::GetExportFields() {
    for (int i = 0; i < ds_.FieldCount(); ++i) {
        platform::TField& field = ds_.Fields(i);
        // Every field is touched: unchecked and non-exportable ones are hidden, and exportable
        // ones get the table's label as their header.
        field.Visible = FieldSelectedToExport(field.FieldName());
        if (const TExportColumnItem* item = Exportable(field.FieldName())) field.DisplayLabel = item->Label;
    }
}

std::string TSelectExportColumn::GetExportFieldValue(const std::string& fieldName) const {
    // The computed time texts are written from their times, to the second.
    static const std::pair<const char*, const char*> kTimeTexts[] = {
        {"CalHappenTime", "HAPPENTIME"}, {"CalSaleBeginTime", "SALEBEGINTIME"}, {"CalSaleEndTime", "SALEENDTIME"}};
    // For "CalHappenTime" the HAPPENTIME value is formatted, so 19:30 on a given day is written
    // with "19:30:00" after the date. If that source is missing or not a time, the computed
    // field's own value is used below.
    for (const auto& [text, time] : kTimeTexts)
        if (SameText(fieldName, text))
            if (const platform::TField* source = ds_.FindField(time);
                source && source->DataType() == FieldType::DateTime)
                return source->IsNull() ? std::string()
                                        : FormatDateTime("yyyy-mm-dd hh:nn:ss", source->AsDateTime());
    const platform::TField& field = ds_.FieldByName(fieldName);
    if (field.IsNull()) return {};
    if (field.DataType() == FieldType::DateTime) return FormatDateTime("yyyy-mm-dd hh:nn:ss", field.AsDateTime());
    return field.AsString();
}

void TSelectExportColumn::ExportToXlsx(const std::string& path) {
    GetExportFields();
    std::vector<platform::TSheetColumn> columns;
    std::vector<const platform::TField*> fields;
    for (int i = 0; i < ds_.FieldCount(); ++i) {
        const platform::TField& field = ds_.Fields(i);
        if (!field.Visible) continue;
        fields.push_back(&field);
        // The header falls back to the field name when no label is set, and the column width is
        // the field's display width.
        columns.push_back({field.DisplayLabel.empty() ? field.FieldName() : field.DisplayLabel, field.DisplayWidth});
    }
    platform::TSpreadsheetWriter writer;
    writer.Open(path, columns);
    // Controls are disabled for the walk. The position is kept as a bookmark (-1 for an empty
    // list) and restored afterwards if it is still valid, so the form's current row is unchanged.
    platform::ScopedDisableControls quiet(ds_);
    const platform::TBookmark at = ds_.IsEmpty() ? -1 : ds_.GetBookmark();
    std::vector<std::string> cells;
    for (ds_.First(); !ds_.Eof(); ds_.Next()) {
        cells.clear();
        for (const platform::TField* field : fields) cells.push_back(GetExportFieldValue(field->FieldName()));
        writer.WriteRow(cells);
    }
    if (at >= 0 && ds_.BookmarkValid(at)) ds_.GotoBookmark(at);
    writer.Close();
}

}  // namespace qor
