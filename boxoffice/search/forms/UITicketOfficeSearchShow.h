#pragma once
// "演出售票 - 选择演出": the performance search form over its module. Made
// once and kept for the process; its opener hands it the context through the
// snap-in component, sets the action name and shows it modally. OK closes it
// with QDialog::Accepted once the operator may sell or book the chosen row.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "CDTicketOfficeSearchShow.h"
#include "QORCSnapIn.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace qor {

namespace platform {
class TDataSetTableModel;
}

class TUITicketOfficeSearchShow : public QDialog, private ISearchShowView {
    Q_OBJECT
public:
    explicit TUITicketOfficeSearchShow(QWidget* parent = nullptr);
    ~TUITicketOfficeSearchShow() override;

    platform::TQORCSnapIn& SnapIn() { return snapIn_; }
    TCDTicketOfficeSearchShow& Module() { return *module_; }

    const std::string& ActionName() const { return module_->ActionName(); }
    void SetActionName(const std::string& name) { module_->SetActionName(name); }
    // What the opener takes over after OK.
    const TProductChoice& Choice() const { return module_->Choice(); }

    // The controls, for the opener's and the tests' eyes.
    QDateEdit* FromDateEdit() const { return dtpFromDate_; }
    QDateEdit* ToDateEdit() const { return dtpToDate_; }
    QComboBox* PlaceEdit() const { return edtPlace_; }
    QComboBox* PlaceDropDown() const { return DBComb_PlaceCode_; }
    QComboBox* ProductClassBox() const { return cbProductClass_; }
    QComboBox* CityBox() const { return cbCity_; }
    QComboBox* OwnerCodeBox() const { return cbOwnerCode_; }
    QPushButton* RetrieveButton() const { return btnRetrieve_; }
    QPushButton* ResetButton() const { return btnReset_; }
    QTabWidget* Pages() const { return pcMain_; }
    QTableView* ProductGrid() const { return grdProduct_; }
    QLineEdit* IntroNameEdit() const { return edtIntroName_; }
    QPlainTextEdit* IntroText() const { return memIntro_; }
    QPushButton* OkButton() const { return btnOk_; }
    QPushButton* CancelButton() const { return btnCancel_; }
    QPushButton* ProductIntroButton() const { return btn_ProductIntro_; }

    // Evaluates the enable rules (also done after every action).
    void UpdateActions();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // ISearchShowView
    void PrepareShow() override;
    void SetProductIntroVisible(bool visible) override;
    void ListsChanged() override;
    void OwnerChoicesChanged() override;
    void ConditionChanged() override;
    void ClearPlaceEdit() override;
    void SetBusy(bool busy) override;
    void ShowProductInfo(const TProductInfoRequest& request) override;

    void BuildLayout();
    void Connect();
    // Runs an action; its error is shown, the form stays usable.
    void Run(const std::function<void()>& action);
    void ChooseOk();
    void PlaceTyped();
    void RefreshIntroTab();

    platform::TQORCSnapIn snapIn_;
    std::unique_ptr<TCDTicketOfficeSearchShow> module_;
    platform::TDataSetTableModel* model_ = nullptr;
    bool filling_ = false;  // controls are being filled from the module

    QDateEdit* dtpFromDate_;
    QDateEdit* dtpToDate_;
    QComboBox* edtPlace_;
    QComboBox* DBComb_PlaceCode_;
    QComboBox* cbProductClass_;
    QComboBox* cbCity_;
    QComboBox* cbOwnerCode_;
    QPushButton* btnRetrieve_;
    QPushButton* btnReset_;
    QTabWidget* pcMain_;
    QTableView* grdProduct_;
    QLineEdit* edtIntroName_;
    QPlainTextEdit* memIntro_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
    QPushButton* btn_ProductIntro_;
};

// The one search form of the process, once it was made.
extern TUITicketOfficeSearchShow* UITicketOfficeSearchShow;

// The search form, made on the first call (without parent) and kept until
// the application quits or FreeTicketOfficeSearchShow.
TUITicketOfficeSearchShow& TicketOfficeSearchShow();
void FreeTicketOfficeSearchShow();

}  // namespace qor
