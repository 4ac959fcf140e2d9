#pragma once
// A table model over a client dataset: one row per row of the dataset's
// current view (filter and index applied), one column per field or per
// chosen field. Cells are read from the dataset when the view asks for them,
// so the model holds no copy of the rows; it follows the dataset's change
// notifications and keeps the dataset's current row and a selection model's
// current row in step, both ways.

#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "ClientDataSet.h"

class QItemSelectionModel;

namespace qor::platform {

struct TDataSetColumn {
    std::string fieldName;
    QString caption;  // empty: the field's DisplayLabel, else its name
    // Display text of a value; empty: the value's own text (two decimals for currency).
    std::function<QString(const Variant&)> format;
};

class TDataSetTableModel : public QAbstractTableModel, private IDataSetObserver {
    Q_OBJECT

public:
    explicit TDataSetTableModel(QObject* parent = nullptr);
    ~TDataSetTableModel() override;

    // The dataset must outlive the model or be unset first.
    void SetDataSet(TClientDataSet* ds);
    TClientDataSet* DataSet() const { return ds_; }

    // No columns: every visible field except nested datasets. A column whose
    // field is missing shows empty cells.
    void SetColumns(std::vector<TDataSetColumn> columns);
    TField* ColumnField(int column) const;

    // Keeps the selection model's current row and the dataset's cursor in
    // step. The selection model must belong to a view over this model.
    void SetSelectionModel(QItemSelectionModel* selection);

    // Display text of a cell as the model shows it.
    QString DisplayText(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // Moving the dataset to the row chosen in the view failed (a post of a
    // pending edit was refused, say); the view is put back on the dataset's row.
    void cursorError(const QString& message);

private:
    struct Column {
        TDataSetColumn spec;
        TField* field = nullptr;
    };

    void DataChanged(TClientDataSet&) override;
    void RecordChanged(TClientDataSet&, int recNo) override;
    void Scrolled(TClientDataSet&, int recNo) override;
    void LayoutChanged(TClientDataSet&) override;

    void ResolveColumns();
    void Reset();
    void ShowCurrentRow();
    void CurrentRowChanged(const QModelIndex& current);

    TClientDataSet* ds_ = nullptr;
    std::vector<TDataSetColumn> chosen_;
    std::vector<Column> columns_;
    int rows_ = 0;  // changes only inside a model reset, as views expect
    QPointer<QItemSelectionModel> selection_;
    QMetaObject::Connection selectionConnection_;
    bool syncing_ = false;
};

}  // namespace qor::platform
