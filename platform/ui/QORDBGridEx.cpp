/*
 * Specialises a QTableView over a client dataset through three nested helpers. TableModel adds
 * editability and blue titles to TDataSetTableModel. Header paints the sort arrow and turns right
 * clicks into the title popup. Delegate's editors write straight into the dataset's fields. Title
 * clicks sort through the process-wide sort state and remember the clicked column for the arrow.
 * SetDataSet chains an AfterOpen handler that clears the sort, and restores the dataset's previous
 * handler when the dataset is replaced.
 */
#include "QORDBGridEx.h"

#include <QAction>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <cmath>

namespace qor::platform {

namespace {

// Date-times are stored as fractional days counted from this epoch. The function-local static is
// built once, on first use.
const QDateTime& Epoch() {
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch;
}

// Days are converted to milliseconds and rounded: 0.5 days gives 43200000 ms, noon of the epoch
// day.
QDateTime ToQt(DateTime value) {
    return Epoch().addMSecs(static_cast<qint64>(std::llround(value.days * 86400000.0)));
}

// The inverse of ToQt: 43200000 ms back from the epoch gives 0.5 days.
DateTime FromQt(const QDateTime& value) {
    return DateTime{static_cast<double>(Epoch().msecsTo(value)) / 86400000.0};
}

// Draws a 9 x 5 dark grey triangle on a transparent background. The up arrow's tip is at the top
// middle, the down arrow's at the bottom middle.
QPixmap Arrow(bool up) {
    QPixmap pixmap(9, 5);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(64, 64, 64));
    const QPolygon shape = up ? QPolygon({QPoint(4, 0), QPoint(8, 4), QPoint(0, 4)})
                              : QPolygon({QPoint(0, 0), QPoint(8, 0), QPoint(4, 4)});
    painter.drawPolygon(shape);
    return pixmap;
}

}  // namespace

// --- the model: editable cells and blue titles while editing is on -----------

class TQORDBGridEx::TableModel : public TDataSetTableModel {
public:
    explicit TableModel(TQORDBGridEx& grid) : TDataSetTableModel(&grid), grid_(grid) {}

    // A column is writable only while grid editing is on and it shows a field that is not
    // read-only. A column without a field never edits.
    bool Writable(int column) const {
        const TField* field = ColumnField(column);
        return grid_.editable_ && field && !field->ReadOnly();
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = TDataSetTableModel::flags(index);
        if (index.isValid() && Writable(index.column())) f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Asked on each header repaint, which is why SetEditable repaints the header viewport.
        if (orientation == Qt::Horizontal && role == Qt::ForegroundRole && Writable(section))
            return QColor(Qt::blue);
        // The row header is the grid's indicator column: no numbers.
        if (orientation == Qt::Vertical && role == Qt::DisplayRole) return QVariant();
        return TDataSetTableModel::headerData(section, orientation, role);
    }

private:
    TQORDBGridEx& grid_;
};

// --- the header: arrow, title clicks, the popup on a right click ---------------

class TQORDBGridEx::Header : public QHeaderView {
public:
    explicit Header(TQORDBGridEx& grid) : QHeaderView(Qt::Horizontal, &grid), grid_(grid) {
        setSectionsClickable(true);
        setHighlightSections(false);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        // Saving and restoring the painter state keeps the base painting's settings from changing
        // how the arrow is drawn.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        const TGridSortState state = GridSortState();
        // Only the column the grid last clicked gets an arrow, and only while the shared state
        // says something is sorted.
        if (state == gsNone || logicalIndex != grid_.sortedColumn_) return;
        const QPixmap& arrow = SortArrow(state);
        // The image's width in the vertical place too, as the grid has always drawn it.
        const int x = rect.right() - arrow.width() - 2;
        const int y = (rect.top() / 2 + rect.bottom() / 2) - arrow.width() / 2;
        painter->drawPixmap(x, y, arrow);
    }

    // A right release opens the popup and is accepted here. The base handler, which handles
    // section clicks, never sees it, so a right click does not sort.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) {
            grid_.TitleRightClick(event->globalPosition().toPoint());
            event->accept();
            return;
        }
        QHeaderView::mouseReleaseEvent(event);
    }

private:
    TQORDBGridEx& grid_;
};

// --- the delegate: the in-place editors write into the dataset ------------------

class TQORDBGridEx::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TQORDBGridEx& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // DateTime fields get the grid's own editor, in the kind set for that field name. Every
        // other field gets the default editor.
        const TField* field = grid_.model_->ColumnField(index.column());
        if (field && field->DataType() == FieldType::DateTime)
            return new TInplaceDateTime(grid_, grid_.DateTimeKindOf(*field), parent);
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const TField* field = grid_.model_->ColumnField(index.column());
        if (!field) return;
        if (auto* edit = qobject_cast<TInplaceDateTime*>(editor)) {
            // A null date opens on the current date and time.
            edit->setDateTime(field->IsNull() ? QDateTime::currentDateTime() : ToQt(field->AsDateTime()));
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(QString::fromStdString(field->AsString()));
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        TClientDataSet* ds = grid_.ds_;
        TField* field = grid_.model_->ColumnField(index.column());
        if (!ds || !field || field->ReadOnly()) return;
        try {
            // Fields read and write the dataset's current record, so the dataset is moved to the
            // edited row first.
            if (ds->RecNo() != index.row() + 1) ds->SetRecNo(index.row() + 1);
            // The value is read first: going into edit makes the view refill its editors.
            if (auto* edit = qobject_cast<TInplaceDateTime*>(editor)) {
                const QDateTime value = edit->dateTime();
                if (!value.isValid()) return;  // not a date: ignored
                // Enters edit only from browse; a dataset already editing or inserting stays in
                // that state.
                if (ds->State() == dsBrowse) ds->Edit();
                field->SetAsDateTime(FromQt(value));
            } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
                const std::string value = line->text().toStdString();
                if (ds->State() == dsBrowse) ds->Edit();
                field->SetAsString(value);
            }
        } catch (const std::exception&) {
            // A value the field does not take leaves the cell as it was.
        }
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The editor covers exactly the cell.
        editor->setGeometry(option.rect);
    }

private:
    TQORDBGridEx& grid_;
};

// --- the popup menu and the date-time editor ---------------------------------

TQORDBGridTitlePopupMenu::TQORDBGridTitlePopupMenu(TQORDBGridEx& grid)
    : QMenu(&grid), grid_(grid), cancelSort_(addAction(QString::fromUtf8("取消排序"))) {
    // The object name lets the action be found by name, for example by tests.
    cancelSort_->setObjectName("actCancelSort");
    connect(cancelSort_, &QAction::triggered, this, [this] {
        // Removes the dataset's sort, then repaints the header so the arrow disappears.
        if (grid_.ds_ && grid_.ds_->Active()) SortNo(*grid_.ds_);
        grid_.horizontalHeader()->viewport()->update();
    });
    // The enabled state is checked again each time the menu opens, since the shared sort state can
    // change between openings.
    connect(this, &QMenu::aboutToShow, this, [this] { cancelSort_->setEnabled(GridSortState() != gsNone); });
}

TInplaceDateTime::TInplaceDateTime(TQORDBGridEx& grid, TDateTimeKind kind, QWidget* parent)
    : QDateTimeEdit(parent), grid_(grid), kind_(kind) {
    setObjectName("InplaceDateTime");
    setFrame(false);
    // Time shows only the time; Date also offers a calendar popup.
    switch (kind) {
        case TDateTimeKind::Time: setDisplayFormat("hh:mm:ss"); break;
        case TDateTimeKind::Date: setDisplayFormat("yyyy-MM-dd"); setCalendarPopup(true); break;
        case TDateTimeKind::DateTime: setDisplayFormat("yyyy-MM-dd hh:mm:ss"); break;
    }
}

void TInplaceDateTime::wheelEvent(QWheelEvent* event) {
    // The wheel moves the grid's record, not the editor's value.
    grid_.WheelStep(event->angleDelta().y());
    event->accept();
}

// --- the grid -----------------------------------------------------------------

TQORDBGridEx::TQORDBGridEx(QWidget* parent) : QTableView(parent) {
    ResetGridSortState();
    model_ = new TableModel(*this);
    header_ = new Header(*this);
    setHorizontalHeader(header_);
    setModel(model_);
    // The view creates its selection model in setModel, so it can only be handed to the model
    // after that call.
    model_->SetSelectionModel(selectionModel());
    setItemDelegate(new Delegate(*this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing stays off until SetEditable turns it on.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setShowGrid(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The row header becomes a narrow indicator column; its numbers are blanked by TableModel.
    verticalHeader()->setFixedWidth(14);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    connect(header_, &QHeaderView::sectionClicked, this, &TQORDBGridEx::TitleClick);
}

// Unsetting the dataset restores its previous AfterOpen, so the dataset does not keep calling into
// a destroyed grid.
TQORDBGridEx::~TQORDBGridEx() { SetDataSet(nullptr); }

void TQORDBGridEx::SetDataSet(TClientDataSet* dataSet) {
    // Gives the old dataset back the handler this grid replaced, before switching.
    if (ds_) ds_->AfterOpen = std::move(previousAfterOpen_);
    previousAfterOpen_ = nullptr;
    ds_ = dataSet;
    model_->SetDataSet(dataSet);
    if (!ds_) return;
    previousAfterOpen_ = ds_->AfterOpen;
    // Data read again comes unsorted.
    ds_->AfterOpen = [this, previous = previousAfterOpen_](TClientDataSet& ds) {
        if (previous) previous(ds);
        SortNo(ds);
        horizontalHeader()->viewport()->update();
    };
}

TDataSetTableModel& TQORDBGridEx::Model() const { return *model_; }

void TQORDBGridEx::SetColumns(std::vector<TDataSetColumn> columns) { model_->SetColumns(std::move(columns)); }

void TQORDBGridEx::SetEditable(bool editable) {
    editable_ = editable;
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                             : QAbstractItemView::NoEditTriggers);
    // While editing, single cells are selected; otherwise whole rows are.
    setSelectionBehavior(editable ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    header_->viewport()->update();
}

void TQORDBGridEx::SetDateTimeKind(const std::string& fieldName, TDateTimeKind kind) {
    // Setting a kind for the same name again replaces it.
    kinds_[fieldName] = kind;
}

TDateTimeKind TQORDBGridEx::DateTimeKindOf(const TField& field) const {
    // Names are compared with SameName. A field without an entry is edited as a full date and
    // time.
    for (const auto& [name, kind] : kinds_)
        if (SameName(name, field.FieldName())) return kind;
    return TDateTimeKind::DateTime;
}

int TQORDBGridEx::FindItemField(const std::string& fieldName) const {
    for (int c = 0; c < model_->columnCount(); ++c)
        if (const TField* field = model_->ColumnField(c); field && SameName(field->FieldName(), fieldName)) return c;
    return -1;
}

int TQORDBGridEx::GetCol() const { return currentIndex().isValid() ? currentIndex().column() : -1; }

int TQORDBGridEx::GetRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

void TQORDBGridEx::SetSortedColumn(int column) {
    sortedColumn_ = column;
    header_->viewport()->update();
}

QMenu* TQORDBGridEx::TitlePopupMenu() {
    // An installed menu takes precedence. The default menu is created once, on demand, with the
    // grid as its Qt parent.
    if (popup_) return popup_;
    if (!defaultPopup_) defaultPopup_ = new TQORDBGridTitlePopupMenu(*this);
    return defaultPopup_;
}

// popup_ is a QPointer, so if the installed menu is destroyed it reads null and the default menu
// is used again.
void TQORDBGridEx::SetTitlePopupMenu(QMenu* menu) { popup_ = menu; }

void TQORDBGridEx::TitleClick(int column) {
    if (!ds_ || !ds_->Active()) return;
    try {
        const int previous = sortedColumn_;
        sortedColumn_ = column;
        TField* field = model_->ColumnField(column);
        if (!field) return;
        // Lookup columns sort on their key fields rather than the lookup's own name.
        const std::string key = field->FieldKind() == fkLookup ? field->KeyFields() : field->FieldName();
        // For example, the first click on column 2 (previous -1) sorts descending. A second click
        // on column 2 while descending sorts ascending, and a third sorts descending again. A
        // click on another column always starts descending.
        if (column == previous && GridSortState() == gsDesc)
            SortAsc(key, *ds_);
        else
            SortDesc(key, *ds_);
    } catch (const std::exception&) {
        // A column that cannot be sorted stays as it is.
    }
    header_->viewport()->update();
}

const QPixmap& TQORDBGridEx::SortArrow(TGridSortState state) {
    // Both pixmaps are built once, on the first call. Any state other than ascending gets the down
    // arrow.
    static const QPixmap up = Arrow(true), down = Arrow(false);
    return state == gsAsc ? up : down;
}

void TQORDBGridEx::TitleRightClick(const QPoint& globalPos) {
    QMenu* menu = TitlePopupMenu();
    // Only the default menu's action is refreshed here; an installed menu is shown as given.
    if (defaultPopup_ && menu == defaultPopup_)
        defaultPopup_->CancelSortAction()->setEnabled(GridSortState() != gsNone);
    menu->popup(globalPos);
    emit titlePopupShown(menu);
}

void TQORDBGridEx::WheelStep(int delta) {
    // A negative delta (wheel down) moves to the next record, and a positive one to the prior
    // record.
    if (!ds_ || !ds_->Active() || delta == 0) return;
    try {
        if (delta < 0)
            ds_->Next();
        else
            ds_->Prior();
    } catch (const std::exception&) {
        // A pending edit that cannot be posted keeps the record.
    }
    viewport()->update();
}

void TQORDBGridEx::wheelEvent(QWheelEvent* event) {
    // The view scrolls as usual, and the same wheel step also moves the dataset's record.
    QTableView::wheelEvent(event);
    WheelStep(event->angleDelta().y());
}

void TQORDBGridEx::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!editable_ || !current.isValid()) return;
    const TField* field = model_->ColumnField(current.column());
    // A focused date or time cell is edited in place at once.
    if (field && field->DataType() == FieldType::DateTime && !field->ReadOnly())
        QMetaObject::invokeMethod(this, [this, current] { if (currentIndex() == current) edit(current); },
                                  Qt::QueuedConnection);
}

}  // namespace qor::platform
