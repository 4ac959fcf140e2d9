#pragma once
// "订单处理-演出查询": the performances of the login node on sale in a window
// of happen times, checked in a list; OK answers the checked ones.

#include <QDialog>

#include <memory>
#include <vector>

#include "ClientDataSet.h"
#include "OrderHandlerTypes.h"
#include "OrderProductSearch.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace qor {

class TUIOrderHandlerSearchProduct : public QDialog {
    Q_OBJECT

public:
    explicit TUIOrderHandlerSearchProduct(QWidget* parent = nullptr);
    ~TUIOrderHandlerSearchProduct() override;

    // Runs the dialog; 1 on OK.
    int ShowCustomModal();
    TSelectedProducts GetSelectedProducts() const;

    // The rows in list order, with their check marks.
    std::vector<TProductItem> Items() const;

    QDateEdit *dtFrom, *dtTo;
    QComboBox *cbClass, *cbPlace;
    QLineEdit* edName;
    QPushButton *btnSearch, *btnAll, *btnNone, *btnReset, *btnOK, *btnCancel;
    QTreeWidget* lvProducts;

    void Search();
    void Reset();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void SetWindow(const TProductSearchWindow& window);
    void Fill(const std::vector<TProductItem>& items);
    void SetAllChecked(bool checked);
    void HeaderClicked(int column);
    void UpdateOK();

    std::vector<TProductClassItem> classes_;
    std::unique_ptr<platform::TClientDataSet> places_;
    TProductSort sort_;
    bool shown_ = false;
};

}  // namespace qor
