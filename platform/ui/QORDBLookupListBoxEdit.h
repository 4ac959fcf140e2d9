#pragma once
// The list-box edit over a lookup table: the operator types part of a name
// and picks it from the list that drops down (or types it whole and presses
// Enter); the edit then positions the table on that row and raises
// EnsureClick. Its key is the chosen row's key field.

#include <QLineEdit>
#include <string>

#include "ClientDataSet.h"

class QCompleter;
class QStringListModel;

namespace qor::platform {

class TQORDBLooupComboBoxListBoxEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TQORDBLooupComboBoxListBoxEdit(QWidget* parent = nullptr);

    // The table must outlive the edit or be unset first.
    void SetListSource(TClientDataSet* table, const std::string& keyField, const std::string& listField);
    // Shows the name of the row whose key is `key`; empty text clears the edit.
    void SetKeyEdit(const std::string& key);
    // The key of the row chosen last; empty when none or after clearing.
    const std::string& KeyValue() const { return key_; }
    // Takes the text as a choice: raises EnsureClick when it is a name of the list.
    bool Ensure(const QString& text);

signals:
    // The operator confirmed a row; the table stands on it.
    void EnsureClick();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void RefreshList();

    TClientDataSet* table_ = nullptr;
    std::string keyField_, listField_, key_;
    QCompleter* completer_;
    QStringListModel* names_;
};

}  // namespace qor::platform
