#pragma once
// "订单取票": the modal dialog in which an operator takes payment for one
// booked or pre-paid order and prints its tickets. It shows what its module
// (TOrderTakeOne) holds and hands the clicks to it.

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "OrderTakeOne.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class QAction;

namespace qor {

namespace platform {
class TDataSetTableModel;
class TQORTicketFace;
}  // namespace platform

// What the opener lends the dialog.
struct TOrderHandlerPropOpener {
    bool CanEditCustomer = false;
    // The customer edit dialog; the labels are read again after it.
    std::function<void(TodrHOrderInfoRecord&)> EditCustomer;
    std::function<void(const TodrHOrderInfoRecord&)> PrintShippingList;
    // The screen's "打印对帐单" after a print at node "11".
    std::function<void(TodrHOrderInfoRecord&)> PrintStatement;
    // Empty: the box office's card-swipe dialog.
    CardSwipeDialogFactory CardSwipeDialogs;
};

class TUIOrderHandlerProp : public QDialog, private ITakeOneScreens {
    Q_OBJECT

public:
    TUIOrderHandlerProp(TodrHOrderInfoRecord& order, const std::string& memberConnectMode,
                        ITakeOneMemberSteps& member, TOrderHandlerPropOpener opener, QWidget* parent = nullptr);
    ~TUIOrderHandlerProp() override;

    TOrderTakeOne& Module() { return *module_; }

    QPushButton *btnEditCustomer, *btnPrintShippingList, *btnAddPay, *btnTake, *btnClose;
    QComboBox *cbPayMode, *cbCreditCompany;
    QLabel* lblCreditCompany;
    QLineEdit *edPayRemark, *edRealAmount;
    QTableView* grdPay;
    QAction* actDeletePay;
    QMenu* pmPay;
    QTableWidget* lvSeats;
    QLabel *lblProgress, *lblTotalPay;
    // The pay-line inputs' captions, and what a paid order shows instead.
    QLabel *lblPayRemark, *lblRealAmount, *lblPaid;
    QProgressBar* pbPrint;
    // The labels with the order's values appended (name -> label).
    QLabel *lblOrderCode, *lblOrderTime, *lblOrderFrom, *lblTotal, *lblSeatCount, *lblSaleClass, *lblCustomerType,
        *lblName, *lblCertificateType, *lblCertificateNo, *lblTel, *lblCellPhone, *lblAddress, *lblShippingWay,
        *lblInvoiceHead, *lblShippingComment;

public:
    // Refused while printing.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BeforePrintTickets(int seatCount) override;
    void BeforePrintATicket(const std::string& text) override;
    void AfterPrintATicket() override;
    void AfterPrintTickets() override;
    void PrintStopped(const std::string& text) override;
    platform::ITicketFace* TicketFace() override;
    bool Reconcile(TodrHOrderInfoRecord& order, platform::TSeatInfoList& seats, const std::string& message) override;
    void PrintStatement(TodrHOrderInfoRecord& order) override;

    void ShowValues();
    void ShowCustomer();
    void ShowPayState();
    void TakeTickets();

    TodrHOrderInfoRecord& order_;
    TOrderHandlerPropOpener opener_;
    std::unique_ptr<TOrderTakeOne> module_;
    platform::TDataSetTableModel* payModel_ = nullptr;
    platform::TQORTicketFace* face_ = nullptr;
    bool shown_ = false;
};

// Opens the dialog modally; true on OK (the order was accounted).
bool ShowOrderHandlerProp(QWidget* owner, TodrHOrderInfoRecord& order, const std::string& memberConnectMode,
                          ITakeOneMemberSteps& member, TOrderHandlerPropOpener opener);

}  // namespace qor
