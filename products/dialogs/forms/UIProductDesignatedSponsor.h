#pragma once
// "指定主办方设置": the groups not chosen yet on the left, the chosen ones on
// the right, moved with ">>" and "<<". The choices stay in the product
// module's sponsor table until the property form stores or cancels them.

#include <QDialog>
#include <functional>
#include <memory>

#include "DesignatedSponsorPicker.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace qor {

class TUIProductDesignatedSponsor : public QDialog {
    Q_OBJECT

public:
    // The product module's sponsor and group tables; `nodeCode` and
    // `productCode` answer the product list's current values.
    TUIProductDesignatedSponsor(platform::TClientDataSet& sponsors, const platform::TClientDataSet& groups,
                                std::function<std::string()> nodeCode, std::function<std::string()> productCode,
                                QWidget* parent = nullptr);
    ~TUIProductDesignatedSponsor() override;

    TDesignatedSponsorPicker& Picker() { return *picker_; }

    QLineEdit* edtFilter;
    QPushButton* btnFilter;
    QTreeWidget* vtGroup;
    QTreeWidget* vtGroupSelected;
    QPushButton* btnAdd;
    QPushButton* btnRemove;
    QPushButton* btnOK;
    QPushButton* btnClose;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowLists();
    void TakeChecks();

    std::unique_ptr<TDesignatedSponsorPicker> picker_;
    bool filling_ = false;
};

// The open sponsor form, cleared when it goes.
extern TUIProductDesignatedSponsor* UIProductDesignatedSponsor;

}  // namespace qor
