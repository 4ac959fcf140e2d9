#pragma once
// "导出数据字段选择": the fields of the product list's export, all checked at
// first; "导出" writes the checked ones to a workbook the operator names.

#include <QDialog>
#include <QString>
#include <functional>

#include "SelectExportColumn.h"

class QListWidget;
class QPushButton;

namespace qor {

// Asks where to save the workbook; an empty answer cancels. Tests replace it.
using TExportPathAsker = std::function<QString(QWidget* parent)>;
void SetProductExportPathAsker(TExportPathAsker asker);  // empty: the file dialog again

class TUISelectExportColumn : public QDialog {
    Q_OBJECT

public:
    explicit TUISelectExportColumn(platform::TClientDataSet& exportDataSet, QWidget* parent = nullptr);

    TSelectExportColumn& Chooser() { return chooser_; }

    QListWidget* lstFields;
    QPushButton* btnExport;

    void UpdateActions();

private:
    void TakeChecks();
    void actExportProductExecute();

    TSelectExportColumn chooser_;
};

}  // namespace qor
