#pragma once
// Controls bound to the fields of a dataset's current row, as the property
// and introduction forms use them: what the operator changes goes into the
// row (put into edit first), the controls show the row again whenever the
// dataset moves or changes, and a control of a read-only field takes no input.

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "ClientDataSet.h"

class QAbstractButton;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace qor {

class TProductFieldBinder : public platform::IDataSetObserver {
public:
    explicit TProductFieldBinder(platform::TClientDataSet& ds);
    ~TProductFieldBinder() override;
    TProductFieldBinder(const TProductFieldBinder&) = delete;
    TProductFieldBinder& operator=(const TProductFieldBinder&) = delete;

    // `caption` names the field when a text past `limit` characters (0: the
    // field's size) is refused: the edit keeps what it held.
    void BindEdit(QLineEdit* edit, const std::string& field, const std::string& caption, int limit = 0);
    void BindMemo(QPlainTextEdit* memo, const std::string& field);
    // The box's items carry the key as their data.
    void BindList(QComboBox* box, const std::string& field);
    void BindDateTime(QDateTimeEdit* edit, const std::string& field);
    // A check box or radio button: `checked` reads the stored value; a click
    // stores `onValue` or `offValue`. Without `followReadOnly` the form
    // decides when the button takes input.
    void BindCheck(QAbstractButton* box, const std::string& field, std::function<bool(const std::string&)> checked,
                   std::string onValue, std::string offValue, bool followReadOnly = true);
    // True while a control can write the field.
    bool Writable(const std::string& field) const;

    // The controls show the current row and take input only for writable fields.
    void Refresh();
    // Called after a value was written by a control.
    std::function<void(const std::string& field)> OnWritten;

    void DataChanged(platform::TClientDataSet&) override { Refresh(); }
    void RecordChanged(platform::TClientDataSet&, int) override { Refresh(); }
    void Scrolled(platform::TClientDataSet&, int) override { Refresh(); }
    void LayoutChanged(platform::TClientDataSet&) override { Refresh(); }

private:
    struct Binding {
        QWidget* control;
        std::string field;
        std::function<void()> show;
    };
    void Write(const std::string& field, const platform::Variant& value);
    void Add(QWidget* control, const std::string& field, std::function<void()> show);

    platform::TClientDataSet& ds_;
    std::vector<Binding> bindings_;
    bool writing_ = false;
};

// Fills a list box from a dataset: the key field as the item's data, the
// name field as its text.
void FillProductList(QComboBox* box, platform::TClientDataSet& ds, const std::string& keyField,
                     const std::string& nameField);

}  // namespace qor
