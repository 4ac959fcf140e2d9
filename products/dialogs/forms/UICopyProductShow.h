#pragma once
// "复制演出": the copies of the current performance, one a day after it,
// edited in a list and made on the server one call each.

#include <QDialog>
#include <functional>
#include <memory>

#include "CopyProductShow.h"

class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qor {

namespace platform {
class TDataSetTableModel;
}

class TUICopyProductShow : public QDialog {
    Q_OBJECT

public:
    // `products` the product list on the performance to copy; `context`
    // answers the product module's context text.
    TUICopyProductShow(const platform::TClientDataSet& products, const std::string& productCode,
                       std::function<std::string()> context, TCopyProductCall copy,
                       QWidget* parent = nullptr);
    ~TUICopyProductShow() override;

    TCopyProductShow& Module() { return module_; }
    // The copies were sent (all or some): the product list is to be queried again.
    bool Copied() const { return copied_; }

    QLineEdit* edtName;
    QLineEdit* edtHappenTime;
    QDateTimeEdit* edtSaleBeginTime;
    QLineEdit* edtCount;
    QPushButton* btnCopy;
    QTableView* grdCopy;
    QPushButton* btnSave;
    QPushButton* btnExit;

    void UpdateActions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void actCopyExecute();
    void actSaveExecute();

    TCopyProductShow module_;
    std::function<std::string()> context_;
    std::unique_ptr<platform::TDataSetTableModel> model_;
    bool copied_ = false;
};

// The open copy form, cleared when it goes.
extern TUICopyProductShow* UICopyProductShow;

}  // namespace qor
