#pragma once
// Edits, list boxes and radio buttons bound to the fields of a dataset's
// current row, as the customer dialogs use them: what the clerk types goes
// into the row (put into edit first), and the controls show the row again
// whenever the dataset moves or changes.

#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "ClientDataSet.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace qor {

class TClientFieldBinder : public platform::IDataSetObserver {
public:
    explicit TClientFieldBinder(platform::TClientDataSet& ds);
    ~TClientFieldBinder() override;
    TClientFieldBinder(const TClientFieldBinder&) = delete;
    TClientFieldBinder& operator=(const TClientFieldBinder&) = delete;

    // Read-only edits only show the field. In the others, a text past the
    // field's size is told at once under the field's label, the edit keeping
    // what it held.
    void BindEdit(QLineEdit* edit, const std::string& field);
    // The box's items carry the key as their data; no item for a null value.
    void BindList(QComboBox* box, const std::string& field);
    // Each button stands for one stored value.
    void BindRadios(std::vector<std::pair<QAbstractButton*, std::string>> buttons, const std::string& field);
    // The controls show the current row.
    void Refresh();

    void DataChanged(platform::TClientDataSet&) override { Refresh(); }
    void RecordChanged(platform::TClientDataSet&, int) override { Refresh(); }
    void Scrolled(platform::TClientDataSet&, int) override { Refresh(); }
    void LayoutChanged(platform::TClientDataSet&) override { Refresh(); }

private:
    void Write(const std::string& field, const QString& text);

    platform::TClientDataSet& ds_;
    std::vector<std::pair<QLineEdit*, std::string>> edits_;
    std::vector<std::pair<QComboBox*, std::string>> lists_;
    std::vector<std::pair<std::vector<std::pair<QAbstractButton*, std::string>>, std::string>> radios_;
    bool writing_ = false;
};

// Fills a list box from a dataset: the key field as the item's data, the
// name field as its text.
void FillList(QComboBox* box, platform::TClientDataSet& ds, const std::string& keyField,
              const std::string& nameField);

}  // namespace qor
