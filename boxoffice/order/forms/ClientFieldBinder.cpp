/*
 * Keeps Qt line edits, combo boxes and radio buttons in step with the fields of one dataset's
 * current row. Each Bind call records the control and connects its user signal to Write, which
 * puts the dataset into edit and stores the value. The dataset's observer callbacks call Refresh,
 * which rewrites every bound control from the row. The writing_ flag, shared by Write and Refresh,
 * stops a write from being pushed back into the control the clerk is typing in. The binder
 * registers with the dataset when built and unregisters when destroyed, so the dataset must
 * outlive it.
 */
#include "ClientFieldBinder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "OrderFormParts.h"
#include "ValueConvert.h"

namespace qor {

using platform::TClientDataSet;
using platform::TField;

namespace {

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A row counts while the dataset is active and has records or is inserting one; otherwise the
// controls show empty text.
bool HasRow(const TClientDataSet& ds) {
    return ds.Active() && (!ds.IsEmpty() || ds.State() == platform::dsInsert);
}

std::string Shown(const TClientDataSet& ds, const std::string& field) {
    if (!HasRow(ds)) return {};
    const TField* f = ds.FindField(field);
    return f ? f->AsString() : std::string();
}

bool IsWhole(platform::FieldType type) {
    return type == platform::FieldType::Integer || type == platform::FieldType::SmallInt;
}

}  // namespace

TClientFieldBinder::TClientFieldBinder(TClientDataSet& ds) : ds_(ds) { ds_.AddObserver(this); }

TClientFieldBinder::~TClientFieldBinder() { ds_.RemoveObserver(this); }

void TClientFieldBinder::BindEdit(QLineEdit* edit, const std::string& field) {
    edits_.emplace_back(edit, field);
    // Bound first, so that a refused text is put back before the field takes the edit's text.
    if (const TField* f = ds_.FindField(field); f && f->Size() > 0 && !edit->isReadOnly())
        order_forms::TellPastLimit(edit, (f->DisplayLabel.empty() ? field : f->DisplayLabel).c_str(), f->Size());
    // textEdited fires only for the clerk's typing, not for setText, so Refresh filling the edit
    // writes nothing back.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this, edit, field] { Write(field, edit->text()); });
    Refresh();
}

void TClientFieldBinder::BindList(QComboBox* box, const std::string& field) {
    lists_.emplace_back(box, field);
    QObject::connect(box, &QComboBox::activated, box,
                     [this, box, field](int index) { Write(field, box->itemData(index).toString()); });
    Refresh();
}

void TClientFieldBinder::BindRadios(std::vector<std::pair<QAbstractButton*, std::string>> buttons,
                                    const std::string& field) {
    for (const auto& [button, value] : buttons)
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this, field, value = value] { Write(field, Q(value)); });
    radios_.emplace_back(std::move(buttons), field);
    Refresh();
}

void TClientFieldBinder::Write(const std::string& field, const QString& text) {
    writing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{writing_};
    // Edit is called only when not already editing or inserting, so a pending insert stays an
    // insert.
    if (ds_.State() != platform::dsEdit && ds_.State() != platform::dsInsert) ds_.Edit();
    TField& f = ds_.FieldByName(field);
    // Empty text clears a non-string field to null, while a string field stores empty text.
    // Whole-number fields take toLongLong, which gives 0 for text such as "12a".
    if (text.isEmpty() && f.DataType() != platform::FieldType::String)
        f.Clear();
    else if (IsWhole(f.DataType()))
        f.SetAsInteger(text.toLongLong());
    else
        f.SetAsString(text.toStdString());
}

void TClientFieldBinder::Refresh() {
    // What the clerk is typing stays as it is.
    if (writing_) return;
    for (const auto& [edit, field] : edits_) {
        const QString value = Q(Shown(ds_, field));
        if (edit->text() != value) edit->setText(value);
    }
    // findData gives -1 for a null or unknown value, which leaves the box with no item selected.
    for (const auto& [box, field] : lists_) box->setCurrentIndex(box->findData(Q(Shown(ds_, field))));
    for (const auto& [buttons, field] : radios_) {
        const std::string value = Shown(ds_, field);
        for (const auto& [button, stored] : buttons) {
            // Exclusive groups keep one button on; none is on for an empty value.
            button->setAutoExclusive(false);
            button->setChecked(stored == value);
            button->setAutoExclusive(true);
        }
    }
}

void FillList(QComboBox* box, TClientDataSet& ds, const std::string& keyField, const std::string& nameField) {
    box->clear();
    if (!ds.Active()) return;
    const TField& key = ds.FieldByName(keyField);
    const TField& name = ds.FieldByName(nameField);
    // Reads each record by number from 1 to RecordCount through ValueAt. An inactive dataset
    // leaves the box empty.
    for (int recNo = 1; recNo <= ds.RecordCount(); ++recNo)
        box->addItem(Q(platform::VariantToText(ds.ValueAt(recNo, name))),
                     Q(platform::VariantToText(ds.ValueAt(recNo, key))));
}

}  // namespace qor
