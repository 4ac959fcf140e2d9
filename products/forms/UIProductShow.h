#pragma once
// "演出管理": product staff list, filter and maintain performances here. The
// data and the actions are the module's; the screen binds its buttons and
// menus to them, shows the search panel over the module's conditions and
// the list in a sortable grid made when the screen is first shown. The
// kernel creates it, stores it in UIProductShow, hands it the context and
// shows it; it frees itself when closed.

#include <map>
#include <memory>

#include "CDProductShow.h"
#include "QORForm.h"

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class QVBoxLayout;

namespace qor {

namespace platform {
class TQORDBGridEx;
class TQORDBLooupComboBoxListBoxEdit;
}  // namespace platform

class TUIProductShow : public platform::TQORForm, private IProductScreen {
    Q_OBJECT
public:
    explicit TUIProductShow(QWidget* parent = nullptr);
    ~TUIProductShow() override;

    TCDProductShow& Module() { return *module_; }
    // Made when the screen is first shown.
    platform::TQORDBGridEx* Grid() const { return grid_; }
    QAction* Action(TProductAction action) const { return actions_.at(action); }
    QAction* actClose() const { return actClose_; }

    QWidget* pnlCtlCenter() const { return pnlCtlCenter_; }
    QToolButton* tbnCtlCenter() const { return tbnCtlCenter_; }
    QLineEdit* edProductName() const { return edProductName_; }
    QComboBox* cbProductClass() const { return cbProductClass_; }
    platform::TQORDBLooupComboBoxListBoxEdit* edPlace() const { return edPlace_; }
    QComboBox* cbPlace() const { return cbPlace_; }
    QDateEdit* deBeginTime() const { return deBegin_; }
    QDateEdit* deEndTime() const { return deEnd_; }
    QComboBox* cbStatus() const { return cbStatus_; }
    QPushButton* btnRetrieve() const { return btnRetrieve_; }
    QPushButton* btnReset() const { return btnReset_; }

    // Evaluates the enable rules now (the form also does it after every action).
    void UpdateActions();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // IProductScreen
    void SetBusy(bool busy) override;
    void ResetPlaceEdit() override;
    void ShowMapSectionEditor(const std::string& contextText, const std::string& productCode,
                              const std::string& mapCode) override;

    void SnapInContextChange();
    void FormShow();
    void RunAction(TProductAction action);
    void PlaceEnsureClick();
    // The search panel into the module's conditions, and back.
    void PushSearch();
    void PullSearch();
    void FillChoices();
    QWidget* MakeCtlCenter();
    QWidget* MakeToolBar();
    QWidget* MakeSearchPanel();

    std::unique_ptr<TCDProductShow> module_;
    std::map<TProductAction, QAction*> actions_;
    QAction* actClose_ = nullptr;
    bool shown_ = false;

    QWidget* pnlCtlCenter_ = nullptr;
    QToolButton* tbnCtlCenter_ = nullptr;
    QLineEdit* edProductName_ = nullptr;
    QComboBox* cbProductClass_ = nullptr;
    platform::TQORDBLooupComboBoxListBoxEdit* edPlace_ = nullptr;
    QComboBox* cbPlace_ = nullptr;
    QLabel* lblPlaceTo_ = nullptr;
    QDateEdit* deBegin_ = nullptr;
    QDateEdit* deEnd_ = nullptr;
    QComboBox* cbStatus_ = nullptr;
    QPushButton* btnRetrieve_ = nullptr;
    QPushButton* btnReset_ = nullptr;
    QVBoxLayout* rightLayout_ = nullptr;
    platform::TQORDBGridEx* grid_ = nullptr;
};

// The open screen; cleared when it goes.
extern TUIProductShow* UIProductShow;

}  // namespace qor
