#pragma once
// "跨场次售票－购物车": the orders of the open cart with their price levels,
// the cart's pay lines and its actions. Created by the main form, stays on
// top of it and is shown without blocking it.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "CDTicketOfficeShow.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace qor {

namespace platform {
class TDataSetTableModel;
class TQORTicketFace;
}  // namespace platform
class TTicketOfficeShowImpl;

class TUITicketOfficeShoppingCardShow : public QDialog, public ICartForm {
    Q_OBJECT
public:
    TUITicketOfficeShoppingCardShow(TCDTicketOfficeShow& module, TTicketOfficeShowImpl& impl, QWidget* parent);
    ~TUITicketOfficeShoppingCardShow() override;

    // ICartForm
    bool IsShowing() const override { return isVisible(); }
    void ShowCart() override;
    void CloseCart() override { close(); }
    void SetBatchCode(const std::string& code) override;
    const std::string& CartCode() const override { return CartCode_; }
    void SetRealPrice(const std::string& text) override;
    void SetProgress(int row, int position, const std::string& caption) override;
    void SetProgressMax(int row, int maximum) override;
    std::string PayModeChoice() const override { return ChosenPayMode(); }
    void SetReceiptLines(const std::vector<std::string>& lines) override;

    // Keeps the shown totals and the enable rules in step with the module.
    void UpdateActions();
    void FormShow();
    // Esc and the close box hide the cart; a paid cart says it stays and where the rest prints.
    void reject() override;
    void DBLCB_PayModeClick();
    void btnPayOKClick();
    void DBGrid1DblClick();

    QLabel* lblBatchCode;
    QLabel* lblBatchSeat;
    QLabel* lblBatchReceivables;
    QTableView* DBGrid1;
    QTableView* DBGrid3;
    QTableView* DBGrid2;
    QLabel* dtxtPayMoney;
    QComboBox* DBLCB_PayMode;
    QLineEdit* edtRealPrice;
    QLineEdit* PayRemark;
    QPushButton* btnPayOK;
    QLabel* lblTempInfo;
    QLineEdit* edtTempInfo;
    QPushButton* btnReleaseBatch;
    QPushButton* btnBatchAccountPrint;
    QProgressBar* pbProgress1;
    QLabel* lblProgress1;
    QProgressBar* pbProgress2;
    QLabel* lblProgress2;
    platform::TQORTicketFace* tf;
    QPlainTextEdit* mmo1;
    QAction* actDelOrderByBatch;
    QAction* actDelPayModeMoney;
    QAction* actReleaseBatch;
    QAction* actEditBatchOrder;
    QAction* actBatchAccountPrint;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The pay-mode code and name of the current choice; "" when none.
    std::string ChosenPayMode() const;
    void BindDetails();
    template <typename Action>
    void Run(Action&& action);

    // The first time it opens: at the lower right of the main form, at most
    // half its width, so that the map's left part and the buttons stay free.
    void PlaceBesideMap();

    TCDTicketOfficeShow& module_;
    TTicketOfficeShowImpl& impl_;
    std::string CartCode_;
    bool placed_ = false;  // afterwards it opens where the clerk left it
    std::unique_ptr<platform::TDataSetTableModel> orderModel_, levelModel_, payModel_;
};

}  // namespace qor
