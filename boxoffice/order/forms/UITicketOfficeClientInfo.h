#pragma once
// "顾客购票信息": the customer info and delivery note of the sale dialog's
// order. The data and the save are TTicketOfficeClientInfoData's; the form
// adds the controls, the printer dialog and the printing package.

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ClientFieldBinder.h"
#include "OrderShowClientInfo.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qor {

class TCDTicketOfficeOrderShow;

class TUITicketOfficeClientInfo : public QDialog, public TTicketOfficeClientInfoData {
    Q_OBJECT
public:
    explicit TUITicketOfficeClientInfo(QWidget* parent = nullptr);
    ~TUITicketOfficeClientInfo() override;

    // The platform's printer dialog unless a caller puts another chooser.
    std::function<std::optional<std::string>()> PrinterChooser;

    QLabel* lblNote;
    QLabel *lblName, *lblIdentType, *lblIdentCode, *lblTel, *lblCellPhone, *lblFetchWay, *lblAddress,
        *lblInvoiceHead, *lblComment;
    QLineEdit *edtName, *edtIdentCode, *edtTel, *edtCellPhone, *edtAddress, *edtInvoiceHead, *edtComment;
    QComboBox *cbIdentType, *cbFetchWay;
    QPushButton *btnSetUp, *btnSaveAndPrint, *btnCancel;

    void btnSaveAndPrintClick();
    void btnSetUpClick();

protected:
    void showEvent(QShowEvent* event) override;
    std::optional<std::string> ChoosePrinter() override;
    void PrintShippingList(const platform::DataPacket& packet, const std::string& printerName) override;
    void ShippingListReportPrintSet(const platform::DataPacket* packet, const std::string& printerName) override;
    void SetBusy(bool on) override;

private:
    std::unique_ptr<TClientFieldBinder> binder_;
    bool shown_ = false;
};

// The form while it is open; empty otherwise.
extern TUITicketOfficeClientInfo* UITicketOfficeClientInfo;

// "打印配送单" of the sale dialog: the form on the module's order, with the
// member chosen in the member list (or none), shown modally and freed.
void ShowTicketOfficeClientInfo(TCDTicketOfficeOrderShow& module, const TMemberInfoNodeData* member);

}  // namespace qor
