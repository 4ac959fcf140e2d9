#pragma once
// The column chooser of the product list's export (导出数据字段选择): the 25
// exportable fields of the export dataset in the dataset's field order, all
// checked at first; the export writes the checked ones.

#include <string>
#include <vector>

#include "ClientDataSet.h"

namespace qor {

struct TExportColumnItem {
    std::string FieldName;
    std::string Label;
    bool Checked = true;
};

// The exportable fields with their labels, in the order the chooser lists them.
const std::vector<TExportColumnItem>& ExportableProductFields();

class TSelectExportColumn {
public:
    explicit TSelectExportColumn(platform::TClientDataSet& exportDataSet);

    // Showing: one checked item per exportable field present in the dataset,
    // in the dataset's field order.
    void Initialize();
    std::vector<TExportColumnItem>& Items() { return items_; }

    bool FieldToBeExport(const std::string& fieldName) const;
    bool FieldSelectedToExport(const std::string& fieldName) const;
    // "导出" is offered while at least one item is checked.
    bool CanExport() const;
    // Every field of the dataset made visible exactly when it is a checked item.
    void GetExportFields();
    // The cell text of the current row: date and time values, and the
    // computed texts of the three times, as "YYYY-MM-DD hh:nn:ss";
    // everything else as its text.
    std::string GetExportFieldValue(const std::string& fieldName) const;

    // "导出": the checked fields made visible, then every row of the dataset
    // written to the workbook at `path`, one column per visible field in the
    // dataset's order; raises the writer's error (no file is left then).
    void ExportToXlsx(const std::string& path);

    platform::TClientDataSet& DataSet() { return ds_; }

private:
    platform::TClientDataSet& ds_;
    std::vector<TExportColumnItem> items_;
};

}  // namespace qor
