/*
 * A line edit that offers the names in one field of a client dataset as completions and, when a
 * name is confirmed, positions the table on that row, stores that row's key and emits EnsureClick.
 * SetListSource stores the table and both field names and fills the completer's string model, and
 * each focus-in refills it. A pick from the popup and a press of Enter both go through Ensure.
 * SetKeyEdit goes the other way, from a key to the name shown.
 */
#include "QORDBLookupListBoxEdit.h"

#include <QCompleter>
#include <QStringListModel>

namespace qor::platform {

TQORDBLooupComboBoxListBoxEdit::TQORDBLooupComboBoxListBoxEdit(QWidget* parent)
    : QLineEdit(parent), completer_(new QCompleter(this)), names_(new QStringListModel(this)) {
    completer_->setModel(names_);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    // MatchContains: typing any part of a name, not only its start, offers that name.
    completer_->setFilterMode(Qt::MatchContains);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    setCompleter(completer_);
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& text) { Ensure(text); });
    connect(this, &QLineEdit::returnPressed, this, [this] { Ensure(text()); });
}

void TQORDBLooupComboBoxListBoxEdit::SetListSource(TClientDataSet* table, const std::string& keyField,
                                                   const std::string& listField) {
    table_ = table;
    keyField_ = keyField;
    listField_ = listField;
    RefreshList();
}

void TQORDBLooupComboBoxListBoxEdit::RefreshList() {
    QStringList names;
    if (table_ && table_->Active()) {
        const TField& field = table_->FieldByName(listField_);
        // Records are numbered from 1; cells that are not strings (null, numbers) are left out of
        // the list.
        for (int r = 1; r <= table_->RecordCount(); ++r) {
            const Variant v = table_->ValueAt(r, field);
            if (v.IsString()) names << QString::fromStdString(v.GetString());
        }
    }
    names_->setStringList(names);
}

void TQORDBLooupComboBoxListBoxEdit::focusInEvent(QFocusEvent* event) {
    // The table may have been read again since.
    RefreshList();
    QLineEdit::focusInEvent(event);
}

void TQORDBLooupComboBoxListBoxEdit::SetKeyEdit(const std::string& key) {
    key_.clear();
    if (key.empty() || !table_ || !table_->Active()) {
        clear();
        return;
    }
    const Variant name = table_->Lookup(keyField_, {Variant(key)}, listField_);
    // A key with no matching row, or a row whose name is not a string, leaves both the edit and
    // KeyValue empty.
    if (!name.IsString()) {
        clear();
        return;
    }
    key_ = key;
    setText(QString::fromStdString(name.GetString()));
}

bool TQORDBLooupComboBoxListBoxEdit::Ensure(const QString& text) {
    if (!table_ || !table_->Active() || text.isEmpty()) return false;
    // Locate positions the table on a row with that name, and the key is then read from the
    // current row, so these two calls must stay in this order.
    if (!table_->Locate(listField_, Variant(text.toStdString()))) return false;
    key_ = table_->FieldByName(keyField_).AsString();
    // Skips setText when the text already matches, as after Enter.
    if (this->text() != text) setText(text);
    emit EnsureClick();
    return true;
}

}  // namespace qor::platform
