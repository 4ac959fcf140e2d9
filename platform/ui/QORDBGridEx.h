#pragma once
// The sortable data grid over a client dataset: a title click sorts the list
// (first descending, then ascending, then descending again; a lookup column
// by its key fields), the sorted title shows an arrow, a right click in the
// title row offers "取消排序", the wheel moves the current record, and an
// editable grid edits date and time cells in a date-time editor. The sort
// state is one for every grid of the process (GridSort.h).

#include <QDateTimeEdit>
#include <QHeaderView>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTableView>
#include <map>
#include <string>
#include <vector>

#include "DataSetTableModel.h"
#include "GridSort.h"

class QAction;

namespace qor::platform {

class TQORDBGridEx;

// The title popup menu: one item, "取消排序", enabled while something is sorted.
class TQORDBGridTitlePopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TQORDBGridTitlePopupMenu(TQORDBGridEx& grid);
    QAction* CancelSortAction() const { return cancelSort_; }

private:
    TQORDBGridEx& grid_;
    QAction* cancelSort_;
};

// How a date-time column is edited in place.
enum class TDateTimeKind { DateTime, Date, Time };

// The in-place editor of a date or time cell.
class TInplaceDateTime : public QDateTimeEdit {
    Q_OBJECT
public:
    TInplaceDateTime(TQORDBGridEx& grid, TDateTimeKind kind, QWidget* parent);
    TDateTimeKind Kind() const { return kind_; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    TQORDBGridEx& grid_;
    TDateTimeKind kind_;
};

class TQORDBGridEx : public QTableView {
    Q_OBJECT
public:
    // Resets the shared sort state: a new grid starts unsorted.
    explicit TQORDBGridEx(QWidget* parent = nullptr);
    ~TQORDBGridEx() override;

    // The dataset shown; re-opening it clears its sort. It must outlive the
    // grid or be unset first.
    void SetDataSet(TClientDataSet* dataSet);
    TClientDataSet* DataSet() const { return ds_; }
    // No columns: every visible field.
    void SetColumns(std::vector<TDataSetColumn> columns);
    TDataSetTableModel& Model() const;

    // Editing on: cells of fields that are not read-only can be edited, date
    // and time ones in a TInplaceDateTime; titles of those columns are blue.
    void SetEditable(bool editable);
    bool Editable() const { return editable_; }
    void SetDateTimeKind(const std::string& fieldName, TDateTimeKind kind);
    TDateTimeKind DateTimeKindOf(const TField& field) const;

    // Index of the first column showing the field, -1 when none.
    int FindItemField(const std::string& fieldName) const;
    int GetCol() const;
    int GetRow() const;
    int GetTitleOffset() const { return 1; }
    void Print() {}

    int SortedColumn() const { return sortedColumn_; }
    void SetSortedColumn(int column);

    QMenu* TitlePopupMenu();
    void SetTitlePopupMenu(QMenu* menu);

    // A title click as the operator makes it (tests call it through the header).
    void TitleClick(int column);

    // The two arrows of the sorted title, 9 x 5 each: up (ascending), down.
    static const QPixmap& SortArrow(TGridSortState state);

signals:
    // A title popup menu was opened at this global position.
    void titlePopupShown(QMenu* menu);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class TQORDBGridTitlePopupMenu;
    class Header;
    class TableModel;
    class Delegate;

    friend class TInplaceDateTime;
    void TitleRightClick(const QPoint& globalPos);
    // Wheel down: the next record; up: the prior one.
    void WheelStep(int delta);
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

    TableModel* model_;
    Header* header_;
    TClientDataSet* ds_ = nullptr;
    TClientDataSet::TDataSetNotifyEvent previousAfterOpen_;
    int sortedColumn_ = -1;
    bool editable_ = false;
    std::map<std::string, TDateTimeKind> kinds_;
    QPointer<QMenu> popup_;
    TQORDBGridTitlePopupMenu* defaultPopup_ = nullptr;
};

}  // namespace qor::platform
