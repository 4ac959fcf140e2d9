/*
 * Binds Qt controls to named fields of one dataset's current row, in both directions. Each Bind
 * call connects the control's input signal to Write and registers a show step through Add. Every
 * dataset notification runs Refresh, which runs the show step of every binding. Write puts the row
 * into edit when needed, sets the field, refreshes the other controls and then calls OnWritten.
 * The shared writing_ flag blocks Refresh while a write is under way. Together with signals that
 * only user input raises, it keeps a refresh's own changes to the controls from being written
 * back.
 */
#include "ProductFieldBinder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>

#include "Clock.h"
#include "QORDialog.h"
#include "TextSizes.h"
#include "ValueConvert.h"

namespace qor {

using platform::TClientDataSet;
using platform::TField;
using platform::Variant;

namespace {

// The explicit length makes the conversion take every byte of the string, including any after an
// embedded zero.
QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A row counts as present when the dataset is open and either has records or is inserting one, so
// an empty table in insert mode still shows and takes input.
bool HasRow(const TClientDataSet& ds) { return ds.Active() && (!ds.IsEmpty() || ds.State() == platform::dsInsert); }

// Gives empty text when there is no row or no such field, so a control of a missing field shows
// blank instead of failing.
std::string Shown(const TClientDataSet& ds, const std::string& field) {
    if (!HasRow(ds)) return {};
    const TField* f = ds.FindField(field);
    return f ? f->AsString() : std::string();
}

// Converts through calendar parts in both directions, so a value that passes through a control
// keeps year down to second and nothing finer.
QDateTime ToQt(platform::DateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

platform::DateTime FromQt(const QDateTime& value) {
    return EncodeDateTime(value.date().year(), value.date().month(), value.date().day(), value.time().hour(),
                          value.time().minute(), value.time().second());
}

}  // namespace

// The binder observes the dataset for its whole life and the destructor unregisters it, so the
// dataset must outlive the binder.
TProductFieldBinder::TProductFieldBinder(TClientDataSet& ds) : ds_(ds) { ds_.AddObserver(this); }

TProductFieldBinder::~TProductFieldBinder() { ds_.RemoveObserver(this); }

// All three must hold: the field exists, a row is present, and the field is not read-only.
bool TProductFieldBinder::Writable(const std::string& field) const {
    const TField* f = ds_.FindField(field);
    return f && HasRow(ds_) && !f->ReadOnly();
}

// Refresh runs every binding, not only the new one, so the new control shows the current row at
// once.
void TProductFieldBinder::Add(QWidget* control, const std::string& field, std::function<void()> show) {
    bindings_.push_back({control, field, std::move(show)});
    Refresh();
}

void TProductFieldBinder::BindEdit(QLineEdit* edit, const std::string& field, const std::string& caption, int limit) {
    // A limit of zero or less falls back to the field's size. For example, the property form
    // passes 64 for CNAME, which wins; a missing field leaves the limit as passed.
    if (const TField* f = ds_.FindField(field); f && limit <= 0) limit = f->Size();
    // Not the edit's own length limit: that cuts a paste without a word.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this, edit, field, caption, limit](const QString& text) {
        const std::string typed = text.toStdString();
        // An empty answer means the text fits and goes into the row.
        const std::string tooLong = platform::TextTooLong(caption, limit, typed);
        if (tooLong.empty()) {
            Write(field, Variant(typed));
            return;
        }
        // Puts the stored text back before showing the message. textEdited fires only for user
        // edits, so this setText does not re-enter the handler.
        edit->setText(Q(Shown(ds_, field)));
        platform::ShowPromptMessage(tooLong, platform::kCaptionInfo);
    });
    Add(edit, field, [this, edit, field] {
        const QString value = Q(Shown(ds_, field));
        // Text is set only when it differs, so the refresh after the operator's own keystroke
        // leaves the cursor and selection alone.
        if (edit->text() != value) edit->setText(value);
        edit->setReadOnly(!Writable(field));
    });
}

void TProductFieldBinder::BindMemo(QPlainTextEdit* memo, const std::string& field) {
    // The text last typed: when the field took only what fits of it, the memo
    // keeps it as typed, for the form to refuse, never cut out of sight.
    auto typed = std::make_shared<std::string>();
    // The handler skips changes made by its own show step (writing_), text already equal to the
    // field, and fields that cannot be written.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this, memo, field, typed] {
        const std::string text = memo->toPlainText().toStdString();
        if (writing_ || Shown(ds_, field) == text || !Writable(field)) return;
        *typed = text;
        Write(field, Variant(text));
    });
    Add(memo, field, [this, memo, field, typed] {
        const std::string shown = Shown(ds_, field);
        const TField* f = ds_.FindField(field);
        if (f && f->Size() > 0 && memo->toPlainText().toStdString() == *typed &&
            shown == platform::TruncateUtf8(*typed, static_cast<std::size_t>(f->Size())))
            return;
        // Any other case forgets the remembered text, so the early return applies only to the
        // latest typing.
        typed->clear();
        const QString value = Q(shown);
        if (memo->toPlainText() != value) memo->setPlainText(value);
        memo->setReadOnly(!Writable(field));
    });
}

void TProductFieldBinder::BindList(QComboBox* box, const std::string& field) {
    // activated fires only on a user choice, so setCurrentIndex in the show step never writes
    // back. The item data is the key that is stored.
    QObject::connect(box, &QComboBox::activated, box, [this, box, field](int index) {
        Write(field, Variant(box->itemData(index).toString().toStdString()));
    });
    Add(box, field, [this, box, field] {
        // findData gives -1 when the stored key is not among the items, which leaves the box with
        // no selection.
        box->setCurrentIndex(box->findData(Q(Shown(ds_, field))));
        box->setEnabled(Writable(field));
    });
}

void TProductFieldBinder::BindDateTime(QDateTimeEdit* edit, const std::string& field) {
    QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [this, field](const QDateTime& value) {
        // setDateTime in the show step also raises dateTimeChanged. writing_ is set at that
        // moment, so the change is not written back.
        if (writing_ || !Writable(field)) return;
        Write(field, Variant(FromQt(value)));
    });
    Add(edit, field, [this, edit, field] {
        const TField* f = ds_.FindField(field);
        const bool value = HasRow(ds_) && f && !f->IsNull();
        // A QDateTimeEdit cannot be empty, so a null field or a missing row shows the edit's
        // minimum date-time.
        const QDateTime shown = value ? ToQt(f->AsDateTime()) : edit->minimumDateTime();
        if (edit->dateTime() != shown) edit->setDateTime(shown);
        edit->setReadOnly(!Writable(field));
    });
}

void TProductFieldBinder::BindCheck(QAbstractButton* box, const std::string& field,
                                    std::function<bool(const std::string&)> checked, std::string onValue,
                                    std::string offValue, bool followReadOnly) {
    // A radio button bound with the same on and off value, such as rbSeat with "S", stores that
    // value on any click.
    QObject::connect(box, &QAbstractButton::clicked, box, [this, field, onValue, offValue](bool on) {
        Write(field, Variant(on ? onValue : offValue));
    });
    Add(box, field, [this, box, field, checked, followReadOnly] {
        // Exclusivity is turned off around setChecked because Qt refuses to uncheck the checked
        // button of an auto-exclusive group. Without this, a radio button could stay checked after
        // the stored value changed.
        const bool exclusive = box->autoExclusive();
        box->setAutoExclusive(false);
        box->setChecked(checked(Shown(ds_, field)));
        box->setAutoExclusive(exclusive);
        if (followReadOnly) box->setEnabled(Writable(field));
    });
}

void TProductFieldBinder::Write(const std::string& field, const Variant& value) {
    // A value for a field that cannot be written is dropped silently.
    if (!Writable(field)) return;
    {
        // While the flag is set, the notifications raised by Edit and SetValue reach Refresh and
        // return at once. The single Refresh after the block does the showing.
        writing_ = true;
        // The guard clears the flag even if Edit or SetValue throws, so a failed write does not
        // block later refreshes.
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{writing_};
        // A row already in edit or insert stays in that state.
        if (ds_.State() != platform::dsEdit && ds_.State() != platform::dsInsert) ds_.Edit();
        ds_.FieldByName(field).SetValue(value);
    }
    // Other controls of the same field follow (the one typing keeps its text, being equal).
    Refresh();
    // OnWritten runs after the refresh, so its handler sees the controls already showing the new
    // value.
    if (OnWritten) OnWritten(field);
}

void TProductFieldBinder::Refresh() {
    // What the operator is typing stays as it is.
    if (writing_) return;
    writing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{writing_};
    // Show steps run in the order the controls were bound.
    for (const Binding& b : bindings_) b.show();
}

// An inactive dataset leaves the box empty. Record numbers run from 1 to RecordCount.
void FillProductList(QComboBox* box, TClientDataSet& ds, const std::string& keyField, const std::string& nameField) {
    box->clear();
    if (!ds.Active()) return;
    const TField& key = ds.FieldByName(keyField);
    const TField& name = ds.FieldByName(nameField);
    for (int recNo = 1; recNo <= ds.RecordCount(); ++recNo)
        box->addItem(Q(platform::VariantToText(ds.ValueAt(recNo, name))),
                     Q(platform::VariantToText(ds.ValueAt(recNo, key))));
}

}  // namespace qor
