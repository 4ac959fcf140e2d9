#pragma once
// "演出售票 - 选择座位": the box office's main form. It owns the seat-sale
// module, the business object and the operator's sale privileges, shows the
// seat map of the chosen section and implements what the module asks of the
// screens. The kernel creates it, stores it in UITicketOfficeShow, hands it
// the context and shows it; it frees itself when closed.

#include <memory>
#include <string>

#include "CDTicketOfficeShow.h"
#include "QORForm.h"
#include "SPOrderHandler.h"

class QAction;
class QLabel;
class QPushButton;

namespace qor {

namespace platform {
class TQORSeatMapCompositeShow;
class TQORTicketFace;
}
class TTicketOfficeShowImpl;
class TUIProductChildPolicy;
class TUITicketOfficeShoppingCardShow;
class TUITicketOfficeSalePoliciesBySuite;
class TUITicketOfficeSectionPIC;

// The module's seat map over the seat-map widget.
class TSeatMapAdapter : public ISeatMap {
public:
    TSeatMapAdapter(platform::TQORSeatMapCompositeShow& map, TCDTicketOfficeShow& module);
    void ClearData() override;
    void UpdateSection() override;
    void SetFilter(const std::string& text) override;
    void UpdateSeat() override;
    int GetSelectedCellCount() const override;
    bool IsSelectSameFloor() const override;
    int GetSelectNumByPriceLevel(const std::string& level) const override;
    void GatherSelectedSeat() override;
    void ClearSelection() override;
    void LockSelectedCells() override;
    void SetPrompt(const std::string& text) override;

private:
    platform::TQORSeatMapCompositeShow& map_;
    TCDTicketOfficeShow& module_;
};

class TUITicketOfficeShow : public platform::TQORForm,
                            private ITicketOfficeScreens,
                            private IPolicyWindows,
                            private ISectionPictureWindow {
    Q_OBJECT
public:
    explicit TUITicketOfficeShow(QWidget* parent = nullptr);
    ~TUITicketOfficeShow() override;

    TCDTicketOfficeShow& Module() { return *module_; }
    TTicketOfficeShowImpl& Impl() { return *impl_; }
    platform::TSPOrderHandler& SalePrivileges() { return salePrivileges_; }
    const std::string& ContextText() const { return contextText_; }
    // The module's screens; tests put theirs in place of the form's.
    ITicketOfficeScreens& Screens() { return *this; }

    platform::TQORSeatMapCompositeShow* SeatMap() const { return seatMap_; }
    QLabel* ProductNameLabel() const { return lblProductName_; }
    // The three windows inside the form, hidden until the module shows them.
    TUITicketOfficeSectionPIC* UITicketOfficeSectionPIC() const { return sectionPIC_; }
    TUITicketOfficeSalePoliciesBySuite* UITicketOfficeSalePoliciesBySuite() const { return suitePolicies_; }
    TUIProductChildPolicy* UIProductChildPolicy() const { return childPolicy_; }
    // The module's policy windows; tests put theirs in place of the form's.
    IPolicyWindows& PolicyWindows() { return *this; }
    QAction* actSelectProduct() const { return actSelectProduct_; }
    QAction* actSelectSection() const { return actSelectSection_; }
    QAction* actRefreshSeat() const { return actRefreshSeat_; }
    QAction* actClearSelected() const { return actClearSelected_; }
    QAction* actSale() const { return actSale_; }
    QAction* actBook() const { return actBook_; }
    QAction* actShowSectionPIC() const { return actShowSectionPIC_; }
    QAction* actAgainPrintInfo() const { return actAgainPrintInfo_; }
    QAction* actrepSale() const { return actrepSale_; }
    QAction* actBatch() const { return actBatch_; }
    QAction* actBatchShow() const { return actBatchShow_; }
    // The cart form, created with the main form.
    TUITicketOfficeShoppingCardShow* UITicketOfficeShoppingCardShow() const { return cartForm_; }
    // The hidden ticket-face control of the repair road.
    platform::TQORTicketFace* tf() const { return tf_; }
    // The module's section-picture window; tests put theirs in place of the form's.
    ISectionPictureWindow& SectionPictureWindow() { return *this; }

    // Evaluates the enable rules now (the form also does it when idle).
    void UpdateActions();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // ITicketOfficeScreens
    std::optional<TProductChoice> ShowSearch(const std::string& contextText, const std::string& actionName) override;
    std::string SelectSection(const std::string& contextText, const std::string& productCode) override;
    void CloseMainForm() override;
    void SetBusy(bool busy) override;
    void SectionShown(const std::string& fullProductName) override;
    void ActionsChanged() override;
    void ShowSaleOrderForm(const TCDTicketOfficeShow& module) override;
    void ShowBookingOrderForm(const TCDTicketOfficeShow& module) override;
    void ShowSaleBatchForm(TCDTicketOfficeShow& module) override;
    void ShowEditBatchOrderForm(TCDTicketOfficeShow& module) override;
    std::string SectionBackPIC() override;

    // ISectionPictureWindow
    void ShowPicture() override;
    void ClosePicture() override;
    void LoadPictureFile(const std::string& path) override;
    void LoadEncryptedPicture(const std::string& plainBytes, const std::string& path) override;

    // IPolicyWindows
    int MainFormWidth() const override;
    void ShowSuitePolicies(const std::vector<std::string>& lines, int left, int top, int height) override;
    void HideSuitePolicies() override;
    void ShowChildPolicy(const std::string& text, int left, int top) override;
    void HideChildPolicy() override;

    void SnapInContextChange();
    // Keeps the policy windows at the form's right edge and the seat map's
    // legend and seats clear of them.
    void PlacePolicyWindows();
    void ReadSettings();
    QAction* MakeAction(const char* caption, void (TUITicketOfficeShow::*slot)());
    void ScheduleUpdate();

    void actSelectProductExecute();
    void actSelectSectionExecute();
    void actRefreshSeatExecute();
    void actClearSelectedExecute();
    void actSaleExecute();
    void actBookExecute();
    void actShowSectionPICExecute();
    void actAgainPrintInfoExecute();
    void actrepSaleExecute();
    void actBatchExecute();
    void actBatchShowExecute();

    std::unique_ptr<TCDTicketOfficeShow> module_;
    std::unique_ptr<TTicketOfficeShowImpl> impl_;
    platform::TSPOrderHandler salePrivileges_;
    std::string contextText_;
    platform::TQORSeatMapCompositeShow* seatMap_;
    std::unique_ptr<TSeatMapAdapter> mapAdapter_;
    QLabel* lblProductName_;
    TUITicketOfficeSectionPIC* sectionPIC_;
    TUITicketOfficeSalePoliciesBySuite* suitePolicies_;
    TUIProductChildPolicy* childPolicy_;
    QAction *actSelectProduct_, *actSelectSection_, *actRefreshSeat_, *actClearSelected_, *actSale_, *actBook_,
        *actShowSectionPIC_, *actAgainPrintInfo_, *actrepSale_, *actBatch_, *actBatchShow_;
    QPushButton *btnBatch_, *btnShoppingCar_;
    TUITicketOfficeShoppingCardShow* cartForm_;
    platform::TQORTicketFace* tf_;
    bool updateScheduled_ = false;
    bool shown_ = false;
};

// The open main form; cleared when it is destroyed.
extern TUITicketOfficeShow* UITicketOfficeShow;

}  // namespace qor
