#pragma once
// "修改订单销售政策": changes the policy, the free discount and the print
// options of one cart order after it entered the cart. Made for one modal
// use on the cart list's current order.

#include <QDialog>
#include <memory>

#include "BatchOrderEdit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qor {

class TCDTicketOfficeShow;

class TUITicketOfficeBatchOrderShow : public QDialog {
    Q_OBJECT
public:
    TUITicketOfficeBatchOrderShow(TCDTicketOfficeShow& module, QWidget* parent);
    ~TUITicketOfficeBatchOrderShow() override;

    TBatchOrderEdit& Edit() { return edit_; }

    void FormShow();
    void lcbSaleClassClick();
    void EdtDiscountChange();
    void actOKExecute();
    void actCancelExecute();

    QComboBox* lcbSaleClass;
    QLineEdit* EdtDiscount;
    QLabel* lblReceivables;
    QCheckBox* cbPrintPrice;
    QRadioButton* rbDiscountPrice;
    QRadioButton* rbFormerlyPrice;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The copy and the controls' state onto the widgets, and back.
    void ShowState();
    void TakeState();
    void FillSaleClassBox();
    template <typename Action>
    void Guard(Action&& action);

    TBatchOrderEdit edit_;
    bool shown_ = false;
};

// The dialog while it is open; nullptr otherwise.
extern TUITicketOfficeBatchOrderShow* UITicketOfficeBatchOrderShow;

}  // namespace qor
