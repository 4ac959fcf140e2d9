/*
 * A dialog that copies one performance. The upper part shows the source row's name and time
 * read-only and posts sale-start edits straight into the module's source table. A count typed in
 * edtCount and btnCopy make module_ build that many copies, which an editable grid shows through
 * TCopyGridModel. btnSave sends the copies with the context text and accepts when the result is
 * Copied or Broken, setting copied_. UpdateActions ties btnCopy to the typed count and btnSave to
 * whether the grid is open.
 */
#include "UICopyProductShow.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "Clock.h"
#include "DataSetTableModel.h"
#include "FormatUtils.h"

namespace qor {

TUICopyProductShow* UICopyProductShow = nullptr;

using platform::TClientDataSet;
using platform::Variant;

namespace {

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

QDateTime ToQt(platform::DateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

platform::DateTime FromQt(const QDateTime& value) {
    return EncodeDateTime(value.date().year(), value.date().month(), value.date().day(), value.time().hour(),
                          value.time().minute(), value.time().second());
}

// HAPPENTIME shows only a time, HAPPENDATE only a date, and every other field both.
const char* PatternOf(const std::string& field) {
    if (field == "HAPPENTIME") return "hh:nn";
    if (field == "HAPPENDATE") return "yyyy-mm-dd";
    return "yyyy-mm-dd hh:nn:ss";
}

// The copies' grid: every column but the row number edited in place, the
// times typed in the form they are shown.
class TCopyGridModel final : public platform::TDataSetTableModel {
public:
    using TDataSetTableModel::TDataSetTableModel;

    // A column with no field or with a read-only field stays read-only; every other column can be
    // edited in place.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = TDataSetTableModel::flags(index);
        if (const platform::TField* field = ColumnField(index.column()); field && !field->ReadOnly())
            f |= Qt::ItemIsEditable;
        return f;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // The editor starts from the displayed text, so a time is typed in the same pattern it is
        // shown in, and setData parses that text.
        if (role == Qt::EditRole) return TDataSetTableModel::data(index, Qt::DisplayRole);
        return TDataSetTableModel::data(index, role);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        platform::TField* field = ColumnField(index.column());
        if (role != Qt::EditRole || !field || field->ReadOnly()) return false;
        TClientDataSet& ds = *DataSet();
        const std::string text = value.toString().trimmed().toStdString();
        Variant stored;
        if (field->DataType() == platform::FieldType::DateTime) {
            const std::string name = field->FieldName();
            std::optional<platform::DateTime> read =
                name == "HAPPENTIME" ? TryStrToDateTime("1899-12-30 " + text) : TryStrToDateTime(text);
            if (!read) return false;
            stored = Variant(*read);
        } else {
            stored = Variant(text);
        }
        // Grid rows count from 0 and record numbers from 1, so row 0 is record 1. Each accepted
        // cell is put into edit and posted on its own.
        ds.SetRecNo(index.row() + 1);
        ds.Edit();
        field->SetValue(stored);
        ds.Post();
        return true;
    }
};

}  // namespace

TUICopyProductShow::TUICopyProductShow(const TClientDataSet& products, const std::string& productCode,
                                       std::function<std::string()> context, TCopyProductCall copy, QWidget* parent)
    : QDialog(parent), module_(products, productCode, std::move(copy)), context_(std::move(context)) {
    setObjectName("UICopyProductShow");
    setWindowTitle(QStringLiteral("复制演出"));
    // Registered as the open copy form until the destructor clears it.
    UICopyProductShow = this;
    TClientDataSet& source = module_.Source();

    auto* upper = new QGroupBox(QStringLiteral(" 需要复制的演出信息"));
    auto* form = new QFormLayout(upper);
    // With an empty source the name and time stay blank and the sale-start edit keeps its default.
    edtName = new QLineEdit(Q(source.IsEmpty() ? std::string() : source.FieldByName("CNAME").AsString()));
    edtName->setObjectName("edtName");
    edtName->setReadOnly(true);
    form->addRow(QStringLiteral("演出名称："), edtName);
    edtHappenTime = new QLineEdit(
        source.IsEmpty() ? QString()
                         : Q(FormatDateTime("yyyy-mm-dd hh:nn", source.FieldByName("HAPPENTIME").AsDateTime())));
    edtHappenTime->setObjectName("edtHappenTime");
    edtHappenTime->setReadOnly(true);
    form->addRow(QStringLiteral("演出时间："), edtHappenTime);
    edtSaleBeginTime = new QDateTimeEdit;
    edtSaleBeginTime->setObjectName("edtSaleBeginTime");
    edtSaleBeginTime->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    edtSaleBeginTime->setCalendarPopup(true);
    if (!source.IsEmpty()) edtSaleBeginTime->setDateTime(ToQt(source.FieldByName("SALEBEGINTIME").AsDateTime()));
    form->addRow(QStringLiteral("开始售票："), edtSaleBeginTime);
    auto* countRow = new QHBoxLayout;
    edtCount = new QLineEdit;
    edtCount->setObjectName("edtCount");
    // At most two characters, so the largest count that can be typed is 99. eventFilter further
    // limits which keys get in.
    edtCount->setMaxLength(2);
    edtCount->setFixedWidth(60);
    // The count cannot be typed at all when the module does not allow copying.
    edtCount->setEnabled(module_.CopyAllowed());
    edtCount->installEventFilter(this);
    btnCopy = new QPushButton(QStringLiteral("复制"));
    btnCopy->setObjectName("btnCopy");
    countRow->addWidget(edtCount);
    countRow->addWidget(btnCopy);
    countRow->addStretch();
    form->addRow(QStringLiteral("复制场数"), countRow);

    auto* lower = new QGroupBox(QStringLiteral(" 复制的演出信息"));
    auto* lowerLayout = new QVBoxLayout(lower);
    model_ = std::make_unique<TCopyGridModel>();
    model_->SetDataSet(&module_.Copies());
    // Each time column shows date-time values in its field's pattern and anything else, such as
    // null, as empty text.
    auto timeColumn = [](const char* field) {
        return platform::TDataSetColumn{field, {}, [field](const Variant& v) {
                                            return v.IsDateTime() ? Q(FormatDateTime(PatternOf(field), v.GetDateTime()))
                                                                  : QString();
                                        }};
    };
    // This order fixes the column indices 0 to 4 used below. For example, column 1 is NAME at 240
    // pixels and the last column, SALEBEGINTIME, stretches.
    model_->SetColumns({{"RecNo", {}, {}},
                        {"NAME", {}, {}},
                        timeColumn("HAPPENTIME"),
                        timeColumn("HAPPENDATE"),
                        timeColumn("SALEBEGINTIME")});
    grdCopy = new QTableView;
    grdCopy->setObjectName("grdCopy");
    grdCopy->setModel(model_.get());
    model_->SetSelectionModel(grdCopy->selectionModel());
    grdCopy->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdCopy->verticalHeader()->hide();
    grdCopy->setColumnWidth(0, 50);
    grdCopy->setColumnWidth(1, 240);
    grdCopy->setColumnWidth(2, 80);
    grdCopy->setColumnWidth(3, 100);
    grdCopy->horizontalHeader()->setStretchLastSection(true);
    // The grid stays disabled until the first copy is made.
    grdCopy->setEnabled(false);
    lowerLayout->addWidget(grdCopy);

    btnSave = new QPushButton(QStringLiteral("确定"));
    btnSave->setObjectName("btnSave");
    btnExit = new QPushButton(QStringLiteral("关闭"));
    btnExit->setObjectName("btnExit");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(upper);
    layout->addWidget(lower, 1);
    layout->addLayout(buttons);
    resize(660, 520);

    // Every change of the sale start is posted to the source row at once. With an empty source the
    // change is ignored.
    connect(edtSaleBeginTime, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) {
        TClientDataSet& src = module_.Source();
        if (src.IsEmpty()) return;
        src.Edit();
        src.FieldByName("SALEBEGINTIME").SetValue(Variant(FromQt(value)));
        src.Post();
    });
    connect(edtCount, &QLineEdit::textChanged, this, &TUICopyProductShow::UpdateActions);
    connect(btnCopy, &QPushButton::clicked, this, &TUICopyProductShow::actCopyExecute);
    connect(btnSave, &QPushButton::clicked, this, &TUICopyProductShow::actSaveExecute);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the buttons' first state before the dialog is shown.
    UpdateActions();
}

TUICopyProductShow::~TUICopyProductShow() {
    // Detaches the model from the copies table before the members are destroyed.
    model_->SetDataSet(nullptr);
    if (UICopyProductShow == this) UICopyProductShow = nullptr;
}

void TUICopyProductShow::UpdateActions() {
    // CanCopy decides from the typed text and the module's permission.
    btnCopy->setEnabled(CanCopy(edtCount->text().toStdString(), module_.CopyAllowed()));
    btnSave->setEnabled(module_.GridOpen());
}

bool TUICopyProductShow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtCount && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter runs the copy when it is allowed and is always consumed, so it never reaches the
        // dialog, where it would press a button.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (btnCopy->isEnabled()) actCopyExecute();
            return true;
        }
        const QString text = key->text();
        // Editing keys and keys with no text, such as modifiers, pass through unchanged.
        const bool editing = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
                             key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || text.isEmpty();
        // Any other key must be a single character that CopyCountKeyAccepted takes, or it is
        // swallowed. toLatin1 gives 0 for a character outside Latin-1.
        if (!editing && (text.size() != 1 || !CopyCountKeyAccepted(text.at(0).toLatin1()))) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TUICopyProductShow::actCopyExecute() {
    // The check is repeated here because this method is reached both from the button and from
    // Enter.
    if (!CanCopy(edtCount->text().toStdString(), module_.CopyAllowed())) return;
    module_.actCopy(edtCount->text().toInt());
    // Once copies exist the grid stays enabled and takes focus for editing.
    grdCopy->setEnabled(true);
    grdCopy->setFocus();
    UpdateActions();
}

void TUICopyProductShow::actSaveExecute() {
    if (!module_.GridOpen()) return;
    // The wait cursor covers the whole blocking save and is restored before the result is
    // examined.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TCopyProductShow::SaveResult result = module_.actSave(context_ ? context_() : std::string());
    QApplication::restoreOverrideCursor();
    // Broken also accepts because some copies were sent, so the caller has to query the product
    // list again. Any other result leaves the dialog open.
    if (result == TCopyProductShow::SaveResult::Copied || result == TCopyProductShow::SaveResult::Broken) {
        copied_ = true;
        accept();
    }
}

}  // namespace qor
