#pragma once
// "修改顾客信息": an order's customer and delivery data, saved through the
// two-step customer update; the order record changes only after a save.

#include <QDialog>

#include <vector>

#include "CustomerEdit.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qor {

class TUIModifyCustomerInfo : public QDialog {
    Q_OBJECT

public:
    TUIModifyCustomerInfo(TodrHOrderInfoRecord& order, QWidget* parent = nullptr);

    TCustomerEditValues Values() const;

    QComboBox *cbCertificateType, *cbShippingWay;
    QLineEdit *edName, *edCertificateNo, *edTelephone, *edCellPhone, *edAddress, *edInvoiceHead, *edComment;
    QPushButton *btnSave, *btnCancel;

private:
    void UpdateSave();
    void Save();

    TodrHOrderInfoRecord& order_;
    std::vector<TCertificateTypeCodeName> certificates_;
    std::vector<TCodeName> ways_;
    TCustomerEditValues opened_;
};

// True when saved.
bool ShowModifyCustomerInfoDialog(TodrHOrderInfoRecord& order, QWidget* parent = nullptr);

}  // namespace qor
