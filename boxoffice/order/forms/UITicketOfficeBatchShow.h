#pragma once
// "跨场次售票 - 售票": the modal dialog in which a new cart order gets its
// policy, free discount and member before it goes into the shopping cart.
// All data work is the sale dialog module's cart variants; the dialog hands
// the performance's values on, runs the member search and list, and copies
// the chosen member into the seat-sale module's cart member fields. However
// it closes, the module's release runs, which frees an order that did not
// reach the cart.

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

#include "CDTicketOfficeOrderShow.h"
#include "QORCSnapIn.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace qor {

namespace platform {
class TDataSetTableModel;
class TVirtualStringTreeView;
class TVirtualNode;
class TSPOrderHandler;
}

class TRollOutPanel;
class Tswpcard;

inline constexpr const char* kBatchSaleCaption = "跨场次售票 - 售票";

class TUITicketOfficeBatchShow : public QDialog, private IOrderShowControls {
    Q_OBJECT
public:
    explicit TUITicketOfficeBatchShow(QWidget* parent = nullptr);
    ~TUITicketOfficeBatchShow() override;

    TCDTicketOfficeOrderShow& Module() { return *module_; }
    platform::TQORCSnapIn& SnapIn() { return snapIn_; }
    // The module's view of the dialog.
    IOrderShowControls& Controls() { return *this; }

    // --- setters of the seat-sale module, in the order it calls them ---------
    void SetProductCode(const std::string& value);
    void SetSectionCode(const std::string& value);
    void SetFullProductName(const std::string& value);
    void SetProductName(const std::string& value);
    void SetHappenTime(const std::string& value);
    void SetPlaceName(const std::string& value);
    void SetUserRegType(const std::string& value);
    void SetMemberSysEnabled(const std::string& value) { MemberSysEnabled_ = value; }
    void SetConnectJexByDB(const std::string& value);
    void SetPostMemberPurchaInfo(const std::string& value);
    void SetPostTicketPrice_Sort(int value);
    void SetProductOwnerGroup(const std::string& value);
    // "耗时 " + seconds + "秒.".
    void ShowUsedTime(std::int64_t millis) override;
    // The operator's sale privileges ("查询" needs them).
    void SetSalePrivileges(const platform::TSPOrderHandler* privileges);

    const std::string& ProductCode() const { return ProductCode_; }
    const std::string& SectionCode() const { return SectionCode_; }
    const std::string& FullProductName() const { return FullProductName_; }
    const std::string& MemberSysEnabled() const { return MemberSysEnabled_; }
    // Of the member row last selected: its id, class id and "Y"/"N" stored value.
    const std::string& MemberID() const { return MemberID_; }
    const std::string& MemberClassID() const { return MemberClassID_; }
    const std::string& FeesMember() const { return FeesMember_; }

    void UpdateActions();

    // --- handlers (public for the tests' sake, as the controls run them) -----
    void SearchIndexClick();
    void IdentTypeClick();
    void ReadCardClick();
    void SaleClassClick();
    void DiscountChange();
    void MemberChosen(platform::TVirtualNode* node);

    // --- controls ---------------------------------------------------------------
    TRollOutPanel *pnlOrder, *pnlSale, *pnlClient, *pnlSeat;
    QLabel *lblOrderCode, *lblProductName, *lblOrderTime, *lblSeatCount, *lbPrice;
    QLabel *lblTime, *lblReceivables, *lblSaleClassCaption;
    QComboBox* lcbSaleClass;
    QLineEdit* EdtDiscount;
    QRadioButton *rbDiscountPrice, *rbFormerlyPrice;
    QCheckBox* cbPrintPrice;
    QLineEdit* etSearchCondition;
    QComboBox *DBLCB_SearchIndex, *DBLookupComboBox4;
    QPushButton *btnSearch, *Button4;
    QLabel* LB_ValidMember;
    platform::TVirtualStringTreeView* VST_MemberInfo = nullptr;
    QTableView* grdSeat;
    QPushButton *btnToShoppingCart, *btnCloseClientInfo;
    QAction *actSearch, *actToShoppingCart, *actReleaseBatchSeat;
    // The card swipe dialog while a card is read.
    Tswpcard* swpcard = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void FormShow();
    void InitializeParameters();
    void SnapInContextChange();
    void RefreshOrder();
    void SelectFirstMember();
    void ReleaseClick();
    void SearchClick();
    void ToShoppingCartClick();

    // IOrderShowControls
    void SetDiscountText(const std::string& text) override;
    void SetDiscountEnabled(bool enabled) override;
    void SetPrintPriceChecked(bool checked) override;
    void SetPrintOriginalChecked(bool original) override;
    void SetPrintControlsEnabled(bool enabled) override;
    void SetReceivables(double amount) override;
    std::string PayModeCode() const override { return {}; }
    void ClearPayRemark() override {}
    void SetCreditCompanyVisible(bool) override {}
    void SetBusy(bool busy) override;
    std::string SaleClassText() const override;
    void SetSaleClassKey(const std::string& key) override;
    std::string MemberSearchText() const override;
    std::string MemberSearchIndex() const override;
    std::string IdentTypeKey() const override;
    void SetSearchMemberEnabled(bool enabled) override;
    void SetValidMemberText(const std::string& text) override;
    void SetValidMemberVisible(bool visible) override;
    void FocusMemberList() override;
    std::string DiscountText() const override;
    bool PrintPriceChecked() const override;
    bool PrintOriginalChecked() const override;
    bool PrintDiscountedChecked() const override;
    void SetReleaseSeatEnabled(bool enabled) override;
    void SetToShoppingCartEnabled(bool enabled) override;
    void CloseDialog() override;

    // The module this dialog made (and frees), or the package's one it found.
    std::unique_ptr<TCDTicketOfficeOrderShow> ownModule_;
    TCDTicketOfficeOrderShow* module_ = nullptr;
    platform::TQORCSnapIn snapIn_;
    std::unique_ptr<platform::TDataSetTableModel> seatModel_;
    std::string ProductCode_, SectionCode_, FullProductName_, MemberSysEnabled_;
    std::string MemberID_, MemberClassID_, FeesMember_;
    bool shown_ = false, finishing_ = false, releasing_ = false;
    bool searchFlag_ = true, cartFlag_ = true, releaseFlag_ = true;
    int busy_ = 0;
};

// The open batch sale form; set and cleared by the form.
extern TUITicketOfficeBatchShow* UITicketOfficeBatchShow;

}  // namespace qor
