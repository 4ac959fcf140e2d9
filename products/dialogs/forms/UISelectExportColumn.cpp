/*
 * Shows the export chooser's fields as checkable rows and, on 导出, asks for a path and writes the
 * checked fields to a workbook. Row i of the list was built from item i of the chooser, and
 * TakeChecks copies check states back by that index before anything reads them. The path comes
 * from the replaceable asker when one is set, otherwise from the save-file dialog. An empty path
 * or a failed export leaves the dialog open.
 */
#include "UISelectExportColumn.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "QORDialog.h"

namespace qor {

namespace {

// This is a function-local static, so it lives for the whole program and starts empty. While it is
// empty, the file dialog is used.
TExportPathAsker& Asker() {
    static TExportPathAsker asker;
    return asker;
}

QString AskWithDialog(QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("导出"), QStringLiteral("演出.xlsx"),
                                        QStringLiteral("Excel (*.xlsx)"));
}

}  // namespace

// Moving an empty function in brings the file dialog back, because actExportProductExecute tests
// the asker for emptiness.
void SetProductExportPathAsker(TExportPathAsker asker) { Asker() = std::move(asker); }

TUISelectExportColumn::TUISelectExportColumn(platform::TClientDataSet& exportDataSet, QWidget* parent)
    : QDialog(parent), chooser_(exportDataSet) {
    setObjectName("UISelectExportColumn");
    setWindowTitle(QStringLiteral("导出数据字段选择"));
    lstFields = new QListWidget;
    lstFields->setObjectName("lstFields");
    btnExport = new QPushButton(QStringLiteral("导出"));
    btnExport->setObjectName("btnExport");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExport);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstFields, 1);
    layout->addLayout(buttons);
    resize(320, 560);

    // Initialize: one checked item per exportable field.
    chooser_.Initialize();
    // Rows are added in the chooser's item order, and TakeChecks relies on that order.
    for (const TExportColumnItem& item : chooser_.Items()) {
        auto* row = new QListWidgetItem(QString::fromStdString(item.Label), lstFields);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(item.Checked ? Qt::Checked : Qt::Unchecked);
    }
    // Each toggle is copied into the chooser at once, so 导出 stays enabled exactly while CanExport
    // holds.
    connect(lstFields, &QListWidget::itemChanged, this, [this] {
        TakeChecks();
        UpdateActions();
    });
    connect(btnExport, &QPushButton::clicked, this, &TUISelectExportColumn::actExportProductExecute);
    UpdateActions();
}

void TUISelectExportColumn::TakeChecks() {
    std::vector<TExportColumnItem>& items = chooser_.Items();
    for (int i = 0; i < lstFields->count() && i < static_cast<int>(items.size()); ++i)
        items[static_cast<std::size_t>(i)].Checked = lstFields->item(i)->checkState() == Qt::Checked;
}

void TUISelectExportColumn::UpdateActions() { btnExport->setEnabled(chooser_.CanExport()); }

void TUISelectExportColumn::actExportProductExecute() {
    TakeChecks();
    // The checks are retaken first, so this decision uses the list as it stands now.
    if (!chooser_.CanExport()) return;
    const QString path = Asker() ? Asker()(this) : AskWithDialog(this);
    if (path.isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        chooser_.ExportToXlsx(path.toStdString());
    } catch (const std::exception& e) {
        // The cursor is restored before the error box, and the dialog stays open so the operator
        // can try again.
        QApplication::restoreOverrideCursor();
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
        return;
    }
    QApplication::restoreOverrideCursor();
    // The dialog is accepted only after a write that succeeded.
    accept();
}

}  // namespace qor
