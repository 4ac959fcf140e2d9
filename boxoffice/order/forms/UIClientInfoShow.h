#pragma once
// "客户资料": the buyer-registration dialog. The seat being registered on
// top (read-only), the buyer's fields below, both bound to the sale dialog
// module's rows; its four buttons run the module's actions.

#include <QDialog>

#include <memory>

#include "CDTicketOfficeOrderShow.h"
#include "ClientFieldBinder.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qor {

class TUIClientInfoShow : public QDialog, public IClientInfoDialog {
    Q_OBJECT
public:
    explicit TUIClientInfoShow(TCDTicketOfficeOrderShow& module, QWidget* parent = nullptr);
    ~TUIClientInfoShow() override;

    void SetCaption(const std::string& caption) override;
    void FocusName() override;
    void SetPriorEnabled(bool enabled) override;
    void SetNextEnabled(bool enabled) override;
    bool ShowModal() override;
    void CloseDialog(bool ok) override;

    QGroupBox* grpSeat;
    QGroupBox* grpClient;
    QLineEdit *edtSectionName, *edtFloorName, *edtRowName, *edtSeatNo;
    QLineEdit *edtName, *edtTel, *edtAddress, *edtPost, *edtIdNum;
    QRadioButton *rbMale, *rbFemale;
    QComboBox *cbIdentType, *cbClientLevel;
    QPushButton *btnSave, *btnClose, *btnPrior, *btnNext;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    TCDTicketOfficeOrderShow& module_;
    std::unique_ptr<TClientFieldBinder> seat_, client_;
};

// The dialog the registration shows; empty otherwise.
extern TUIClientInfoShow* UIClientInfoShow;

// The factory the sale dialog hands to its module.
ClientInfoDialogFactory ClientInfoShowFactory(QWidget* parent = nullptr);

}  // namespace qor
