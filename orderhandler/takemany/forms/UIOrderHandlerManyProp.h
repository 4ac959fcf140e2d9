#pragma once
// "订单取票-多订单": the dialog over the run's module. It shows the orders of
// the last precise search, the seats of the order clicked, the pay mode and
// the credit company, and refuses to close while a run is accounting or
// printing.

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "OrderHandlerManyProp.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace qor {

namespace platform {
class TQORTicketFace;
}

class TUIOrderHandlerManyProp final : public QDialog, private takemany::IManyPrintView {
    Q_OBJECT
public:
    TUIOrderHandlerManyProp(QWidget* parent, TodrHOrderInfoRecord& selected, const TodrHOrderInfoList& orders,
                            int seatTotal, double moneyTotal, const std::string& memberConnectMode);
    ~TUIOrderHandlerManyProp() override;

    takemany::TOrderHandlerManyProp& Module() { return module_; }
    // The order-handling screen's customer edit and shipping list, for the current order.
    std::function<void(QWidget* owner, TodrHOrderInfoRecord& order)> EditCustomer, PrintShippingList;

    QPushButton *btnEditCustomer, *btnShippingList, *btnTake, *btnClose;
    QTreeWidget *lvOrders, *lvSeats;
    QComboBox *cbPayMode, *cbCreditCompany;
    QLabel *lblCreditCompany, *lblPrint;
    QLabel *lblTotalMoney, *lblTotalSeats;
    QLabel *lblCustomerType, *lblName, *lblCertificateType, *lblCertificateNo, *lblTel, *lblCellPhone, *lblAddress,
        *lblShippingWay, *lblInvoiceHead, *lblShippingComment;
    QProgressBar* pbPrint;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void PrintStarted(int ticketCount) override;
    void PrintFinished() override;
    void PrintLabel(const std::string& text) override;
    void TicketPrinted() override;

    void ShowCustomer();
    void ListSeats(const std::vector<takemany::TManySeatRow>& rows);
    void PayModeChanged(int index);
    void TakeClick();
    void EditCustomerClick();
    void UpdateButtons();

    takemany::TOrderHandlerManyProp module_;
    platform::TQORTicketFace* face_;
};

}  // namespace qor
