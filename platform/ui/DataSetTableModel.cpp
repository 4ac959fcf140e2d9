/*
 * Row count and column list change only inside model resets: setting the dataset or columns, and
 * the dataset's data and layout notifications. A single record change emits dataChanged for its
 * row alone. Cells are read from the dataset on demand by record number, which is the row plus
 * one. ShowCurrentRow carries the dataset's record to the selection model, and CurrentRowChanged
 * carries the view's row to the dataset. The syncing_ flag stops each from echoing the other.
 */
#include "DataSetTableModel.h"

#include <QItemSelectionModel>
#include <exception>

#include "ValueConvert.h"

namespace qor::platform {

namespace {

// Numeric types are right-aligned in cells; every other type, dates included, is left-aligned.
bool IsNumeric(FieldType type) {
    switch (type) {
        case FieldType::Integer:
        case FieldType::SmallInt:
        case FieldType::Float:
        case FieldType::Currency: return true;
        default: return false;
    }
}

}  // namespace

TDataSetTableModel::TDataSetTableModel(QObject* parent) : QAbstractTableModel(parent) {}

TDataSetTableModel::~TDataSetTableModel() {
    if (ds_) ds_->RemoveObserver(this);
}

void TDataSetTableModel::SetDataSet(TClientDataSet* ds) {
    // Setting the same dataset again does nothing: no reset and no second observer registration.
    if (ds == ds_) return;
    beginResetModel();
    // Leaves the old dataset's observers first, so it stops notifying this model.
    if (ds_) ds_->RemoveObserver(this);
    ds_ = ds;
    if (ds_) ds_->AddObserver(this);
    ResolveColumns();
    // A closed dataset gives zero rows.
    rows_ = ds_ && ds_->Active() ? ds_->RecordCount() : 0;
    endResetModel();
    // The reset drops the view's current index, so it is put back on the dataset's record
    // afterwards.
    ShowCurrentRow();
}

void TDataSetTableModel::SetColumns(std::vector<TDataSetColumn> columns) {
    beginResetModel();
    chosen_ = std::move(columns);
    ResolveColumns();
    endResetModel();
    ShowCurrentRow();
}

void TDataSetTableModel::ResolveColumns() {
    columns_.clear();
    if (!ds_) return;
    // With no chosen columns, each visible field that is not a nested dataset becomes a column.
    // Its spec carries only the field name.
    if (chosen_.empty()) {
        for (int i = 0; i < ds_->FieldCount(); ++i) {
            TField& f = ds_->Fields(i);
            if (f.Visible && f.DataType() != FieldType::DataSet) columns_.push_back({{f.FieldName(), {}, {}}, &f});
        }
        return;
    }
    // A chosen column is kept even when FindField finds nothing. Its cells are then empty and
    // left-aligned, and its title falls back to caption or name.
    for (const TDataSetColumn& c : chosen_) columns_.push_back({c, ds_->FindField(c.fieldName)});
}

TField* TDataSetTableModel::ColumnField(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return nullptr;
    return columns_[static_cast<std::size_t>(column)].field;
}

void TDataSetTableModel::SetSelectionModel(QItemSelectionModel* selection) {
    // Drops the old connection so a replaced selection model no longer moves the dataset.
    if (selectionConnection_) disconnect(selectionConnection_);
    selection_ = selection;
    if (selection_)
        selectionConnection_ = connect(selection_, &QItemSelectionModel::currentRowChanged, this,
                                       [this](const QModelIndex& current, const QModelIndex&) {
                                           CurrentRowChanged(current);
                                       });
    ShowCurrentRow();
}

int TDataSetTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TDataSetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString TDataSetTableModel::DisplayText(int row, int column) const {
    // Rows are zero-based and records one-based: row 0 reads record 1, and row equal to
    // RecordCount is out of range.
    if (!ds_ || !ds_->Active() || row < 0 || row >= ds_->RecordCount()) return {};
    if (column < 0 || column >= static_cast<int>(columns_.size())) return {};
    const Column& c = columns_[static_cast<std::size_t>(column)];
    if (!c.field) return {};
    const Variant value = ds_->ValueAt(row + 1, *c.field);
    // A column's own formatter takes precedence over the field type's default text.
    if (c.spec.format) return c.spec.format(value);
    return QString::fromStdString(FieldDisplayText(c.field->DataType(), value));
}

QVariant TDataSetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            try {
                return DisplayText(index.row(), index.column());
            } catch (const std::exception&) {
                return {};  // a calculated field that fails shows nothing rather than ending the paint
            }
        case Qt::TextAlignmentRole: {
            const TField* f = ColumnField(index.column());
            if (f && IsNumeric(f->DataType())) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
        default: return {};
    }
}

QVariant TDataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    // The vertical header numbers rows from 1.
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= static_cast<int>(columns_.size())) return {};
    const Column& c = columns_[static_cast<std::size_t>(section)];
    // Title precedence: the column's caption, then the field's DisplayLabel, then the spec's field
    // name.
    if (!c.spec.caption.isEmpty()) return c.spec.caption;
    if (c.field && !c.field->DisplayLabel.empty()) return QString::fromStdString(c.field->DisplayLabel);
    return QString::fromStdString(c.spec.fieldName);
}

// ---------------------------------------------------------------------------
// the dataset's notifications

void TDataSetTableModel::Reset() {
    beginResetModel();
    // Same row count rule as SetDataSet. Columns are kept, since only the data changed.
    rows_ = ds_ && ds_->Active() ? ds_->RecordCount() : 0;
    endResetModel();
    ShowCurrentRow();
}

void TDataSetTableModel::DataChanged(TClientDataSet&) { Reset(); }

// The field list may have changed, so columns are resolved again and their TField pointers are
// fetched anew.
void TDataSetTableModel::LayoutChanged(TClientDataSet&) {
    beginResetModel();
    ResolveColumns();
    rows_ = ds_ && ds_->Active() ? ds_->RecordCount() : 0;
    endResetModel();
    ShowCurrentRow();
}

void TDataSetTableModel::RecordChanged(TClientDataSet&, int recNo) {
    if (recNo < 1 || recNo > rows_ || columns_.empty()) return;  // 0: a row being inserted, not in the view yet
    // Repaints the whole row. For example, recNo 3 with four columns covers model cells (2,0) to
    // (2,3).
    emit dataChanged(index(recNo - 1, 0), index(recNo - 1, static_cast<int>(columns_.size()) - 1));
}

void TDataSetTableModel::Scrolled(TClientDataSet&, int) { ShowCurrentRow(); }

// ---------------------------------------------------------------------------
// current row, both ways

void TDataSetTableModel::ShowCurrentRow() {
    // While syncing_ is set, this run is the echo of a change coming from the view, so it stops.
    if (!selection_ || !ds_ || syncing_) return;
    const int recNo = ds_->Active() ? ds_->RecNo() : 0;
    const int row = recNo - 1;
    const QModelIndex current = selection_->currentIndex();
    // A dataset with no current record (closed, or RecNo 0) or one past the rows clears the view's
    // current index instead.
    if (row < 0 || row >= rows_) {
        if (current.isValid()) {
            syncing_ = true;
            selection_->clearCurrentIndex();
            syncing_ = false;
        }
        return;
    }
    // Already on that row: skipping keeps the column and selection the user has.
    if (current.isValid() && current.row() == row) return;
    syncing_ = true;
    // Keeps the user's column when moving rows; with no current cell it starts at column 0.
    const int column = current.isValid() ? current.column() : 0;
    selection_->setCurrentIndex(index(row, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncing_ = false;
}

void TDataSetTableModel::CurrentRowChanged(const QModelIndex& current) {
    if (syncing_ || !ds_ || !ds_->Active() || !current.isValid()) return;
    const int recNo = current.row() + 1;
    // Staying on the same record or pointing past RecordCount does not move the cursor.
    if (recNo == ds_->RecNo() || recNo > ds_->RecordCount()) return;
    syncing_ = true;
    try {
        ds_->SetRecNo(recNo);
        syncing_ = false;
    } catch (const std::exception& e) {
        syncing_ = false;
        ShowCurrentRow();
        emit cursorError(QString::fromUtf8(e.what()));
    }
}

}  // namespace qor::platform
