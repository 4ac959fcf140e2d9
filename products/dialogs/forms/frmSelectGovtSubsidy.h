#pragma once
// "政府补贴": the search of the platform's shows and the link of the chosen
// one to the performance.

#include <QDialog>
#include <memory>

#include "DataSetTableModel.h"
#include "GovtSubsidyLink.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qor {

class TfrmSelectGovtSubsidy : public QDialog {
    Q_OBJECT

public:
    // `context` answers the product module's context text.
    TfrmSelectGovtSubsidy(std::function<std::string()> context, std::shared_ptr<IMemberPoint> memberPoint,
                          QWidget* parent = nullptr);
    ~TfrmSelectGovtSubsidy() override;

    void SetProductCode(const std::string& code) { link_.SetProductCode(code); }
    void SetProductName(const std::string& name) { link_.SetProductName(name); }
    TGovtSubsidyLink& Link() { return link_; }

    QLabel* lblProductName;
    QLabel* lblSubsidyName;
    QLineEdit* edtSearch;
    QPushButton* btnSearch;
    QTableView* grdShow;
    QPushButton* btnSelect;
    QPushButton* btnExit;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void SearchClick();
    void SelectClick();

    TGovtSubsidyLink link_;
    platform::TDataSetTableModel model_;
};

// The form of the open subsidy link, cleared when it goes.
extern TfrmSelectGovtSubsidy* frmSelectGovtSubsidy;

}  // namespace qor
