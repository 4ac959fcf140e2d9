#pragma once
// "演出售票 - 售票": the sale dialog. The main sale module makes it for one
// sale, hands it the performance's values through the setters and shows it
// modally. Its data and the behaviour behind its buttons are the module's
// (TCDTicketOfficeOrderShow, made and freed by the dialog); the dialog is the
// module's controls, ticket-face control and the maker of the dialogs the
// module opens, and it runs the seat-hold count-down.

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

#include "CDTicketOfficeOrderShow.h"
#include "QORCSnapIn.h"
#include "SeatHoldCountDown.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;

namespace qor {

namespace platform {
class TDataSetTableModel;
class TQORTicketFace;
class TSPOrderHandler;
class TVirtualStringTreeView;
class TVirtualNode;
}  // namespace platform

class TRollOutPanel;

inline constexpr const char* kSaleOrderCaption = "演出售票 - 售票";
inline constexpr const char* kNoSubsidyPayModeText = "没有定义政府补贴支付方式代码，请管理员设置后才能用此功能！";
inline constexpr const char* kSubsidyNeedMobileText = "请输入手机号后，再查询！";
inline constexpr const char* kSubsidyNeedMemberText = "请先查询会员或此会员的手机号为空，不能使用政府补贴功能!";
inline constexpr const char* kNoSubsidyText = "此演出项目不享受政府补贴！";
// The login group whose clerks report orders to the subsidy platform.
inline constexpr const char* kSubsidyLoginGroup = "TVRK";

class TUITicketOfficeOrderShow : public QDialog, private IOrderShowControls {
    Q_OBJECT
public:
    explicit TUITicketOfficeOrderShow(QWidget* parent = nullptr);
    ~TUITicketOfficeOrderShow() override;

    TCDTicketOfficeOrderShow& Module() { return *module_; }
    platform::TQORCSnapIn& SnapIn() { return snapIn_; }
    // The module's view of the dialog; tests drive the dialog through it too.
    IOrderShowControls& Controls() { return *this; }

    // --- setters of the opener, in the order it calls them -------------------
    void SetProductCode(const std::string& value);
    void SetSectionCode(const std::string& value);
    void SetFullProductName(const std::string& value);
    void SetProductName(const std::string& value);
    void SetHappenTime(const std::string& value);
    void SetPlaceName(const std::string& value);
    void SetCanGift(bool value) { CanGift_ = value; }
    void SetCanChangeDiscount(bool value) { CanChangeDiscount_ = value; }
    void SetCanFreeDiscount(bool value) { CanFreeDiscount_ = value; }
    void SetCanTicketPrice(bool value) { CanTicketPrice_ = value; }
    void SetCanPrintOriginal(bool value) { CanPrintOriginal_ = value; }
    void SetCanGiftPrice(bool value) { CanGiftPrice_ = value; }
    void SetUserRegType(const std::string& value);
    void SetSearchMobile(const std::string& value) { SearchMobile_ = value; }
    void SetMemberSysEnabled(const std::string& value) { MemberSysEnabled_ = value; }
    void SetConnectJexByDB(const std::string& value);
    void SetPostMemberPurchaInfo(const std::string& value);
    void SetPostTicketPrice_Sort(int value);
    void SetProductOwnerGroup(const std::string& value);
    // "耗时 " + seconds + "秒.".
    void ShowUsedTime(std::int64_t millis) override;
    void SetMemberMobileNo(const std::string& value) { MemberMobileNo_ = value; }
    void SetIsCallSubsidy(bool value) { IsCallSubsidy_ = value; }
    void SetMobileNo(const std::string& value) { MobileNo_ = value; }
    // The main form's sale privileges ("查询" needs them).
    void SetSalePrivileges(const platform::TSPOrderHandler* privileges);

    const std::string& ProductCode() const { return ProductCode_; }
    const std::string& FullProductName() const { return FullProductName_; }
    const std::string& MemberSysEnabled() const { return MemberSysEnabled_; }
    const std::string& SearchMobile() const { return SearchMobile_; }
    const std::string& MemberMobileNo() const { return MemberMobileNo_; }
    std::string MobileNo() const override { return MobileNo_; }
    bool IsCallSubsidy() const override { return IsCallSubsidy_; }
    bool CanGift() const { return CanGift_; }
    bool CanChangeDiscount() const { return CanChangeDiscount_; }
    bool CanFreeDiscount() const { return CanFreeDiscount_; }
    bool CanTicketPrice() const { return CanTicketPrice_; }
    bool CanPrintOriginal() const { return CanPrintOriginal_; }
    bool CanGiftPrice() const { return CanGiftPrice_; }

    // --- count-down -----------------------------------------------------------
    int CountDownSeconds() const { return countDown_->Seconds(); }
    // The timer is on (it still stands while "收款出票" is disabled).
    bool CountDownRunning() const { return countDown_->Running(); }
    // One timer event; tests call it in place of waiting a second.
    void CountDownTick() { countDown_->Tick(); }
    // Off: the timer is never started and only CountDownTick moves the count-down.
    void SetAutoTick(bool on) { countDown_->SetAutoTick(on); }
    // Red from 60 seconds on.
    bool CountDownRed() const { return countDown_->Red(); }
    TSeatHoldCountDown& CountDown() { return *countDown_; }

    // Evaluates the enable rules now (the dialog also does it when idle).
    void UpdateActions();

    // --- handlers (public for the tests' sake, as the buttons run them) -------
    void SaleClassClick();
    void DiscountChange();
    void PayModeClick();
    void ConfirmClick();
    void SearchIndexClick();
    void IdentTypeClick();
    void MemberChosen(platform::TVirtualNode* node);
    void ReadCardClick();
    void PrintDeliveryClick();
    void SubsidyClick();
    void SearchMemberClick();
    void CreditCompanyClick();

    // --- controls ---------------------------------------------------------------
    TRollOutPanel *pnlOrder, *pnlSale, *pnlSeat, *pnlPay, *pnlClient;
    QLabel *lblOrderCode, *lblProduct, *lblOrderTime, *lblSeatCount, *lblAmount;
    QPushButton *btnPrintDelivery, *btnSubsidy;
    QLabel *lblUsedTime, *lblSaleClassCaption, *lblReceivables;
    QComboBox* lcbSaleClass;
    QLineEdit* edtDiscount;
    QRadioButton *rbDiscounted, *rbOriginal;
    QCheckBox* cbPrintPrice;
    QTableView* grdSeat;
    QLineEdit* edtRealPrice;
    QLabel *lblChange, *lblProgress, *lblCreditCompany, *lblCountDown, *lblTotalPay;
    QProgressBar* pbProgress;
    QComboBox *DBLCB_PayMode, *DBLCB_CreditCompany;
    QLineEdit* edtPayRemark;
    QGroupBox* grpPayInfo;
    QTableView* grdPayMode;
    QPushButton *btnConfirm, *btnAccountPrint, *btnReleaseSeat;
    platform::TQORTicketFace* TicketFace;
    QTabWidget* tabClient;
    QLineEdit *edtClientName, *edtClientMobile;
    QLineEdit* etSearchCondition;
    QComboBox *DBLCB_SearchIndex, *DBLookupComboBox4;
    QPushButton *btnReadCard, *btnSearchMember;
    QLabel* lblPassword;
    QLineEdit* etPassWord;
    QLabel* LB_ValidMember;
    platform::TVirtualStringTreeView* vstMember;
    QAction *actAccountPrint, *actReleaseSeat, *actSearchMember, *actDelPayModeMoney;

protected:
    void showEvent(QShowEvent* event) override;
    // "-" and "+" never reach the discount box.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Every way the dialog ends runs the release step once.
    void done(int result) override;
    void reject() override;

private:
    // IOrderShowControls
    void SetDiscountText(const std::string& text) override;
    void SetDiscountEnabled(bool enabled) override;
    void SetPrintPriceChecked(bool checked) override;
    void SetPrintOriginalChecked(bool original) override;
    void SetPrintControlsEnabled(bool enabled) override;
    void SetReceivables(double amount) override;
    std::string PayModeCode() const override;
    void ClearPayRemark() override;
    void SetCreditCompanyVisible(bool visible) override;
    void SetBusy(bool busy) override;
    void SetClientEditsEnabled(bool enabled) override;
    void SetProgressPosition(int position) override;
    std::string SaleClassText() const override;
    void SetSaleClassKey(const std::string& key) override;
    void SetPayModeEnabled(bool enabled) override;
    std::string MemberSearchText() const override;
    std::string MemberSearchIndex() const override;
    std::string IdentTypeKey() const override;
    std::string MemberPasswordText() const override;
    void SetSearchMemberEnabled(bool enabled) override;
    void SetValidMemberText(const std::string& text) override;
    void SetValidMemberVisible(bool visible) override;
    void FocusMemberList() override;
    void SetAccountPrintEnabled(bool enabled) override;
    void SetCountDownEnabled(bool enabled) override;
    std::string ReadCardNo() const override { return ReadCardNo_; }
    void SetReadCardNo(const std::string& no) override { ReadCardNo_ = no; }
    std::string DiscountText() const override;
    std::optional<std::string> RealPriceText() const override;
    bool PrintPriceChecked() const override;
    bool PrintOriginalChecked() const override;
    bool PrintDiscountedChecked() const override;
    void SetReleaseSeatEnabled(bool enabled) override;
    void CloseDialog() override;
    void SetProgressLabel(const std::string& text) override;
    void SetProgressMax(int max) override;
    void StepProgress() override;
    std::string CreditCompanyText() const override;
    std::string CreditCompanyKey() const override;

    class Watch;
    void BuildLayout();
    void FormShow();
    void SnapInContextChange();
    void StartCountDown();
    void FillSaleClassBox();
    void RefreshOrder();
    void RefreshAmount();
    void RefreshPayLines();
    void AmountEdited(const QString& text);
    void SelectFirstMember();
    void ShowClientRow();
    void ScheduleUpdate();
    void RunRelease();
    void AccountPrintClick();
    // Runs a handler; an error reaches the clerk as the application's error box.

    std::unique_ptr<TCDTicketOfficeOrderShow> module_;
    platform::TQORCSnapIn snapIn_;
    std::unique_ptr<platform::TDataSetTableModel> seatModel_, payModel_;
    std::unique_ptr<Watch> orderWatch_, payWatch_, saleClassWatch_, clientWatch_;
    TSeatHoldCountDown* countDown_;

    std::string ProductCode_, FullProductName_, MemberSysEnabled_ = "N", SearchMobile_, MemberMobileNo_,
        ReadCardNo_, MobileNo_;
    bool CanGift_ = false, CanChangeDiscount_ = false, CanFreeDiscount_ = false, CanTicketPrice_ = false,
         CanPrintOriginal_ = false, CanGiftPrice_ = false;
    bool IsCallSubsidy_ = false;
    bool accountPrintFlag_ = true, releaseFlag_ = true, searchFlag_ = true;
    bool shown_ = false, finishing_ = false, releasing_ = false, updateScheduled_ = false;
    bool fillingSaleClass_ = false, writingAmount_ = false;
    int busy_ = 0;
};

// The open sale dialog; empty otherwise.
extern TUITicketOfficeOrderShow* UITicketOfficeOrderShow;

// The roll-out panel: a caption bar that folds its body in and out.
class TRollOutPanel : public QWidget {
    Q_OBJECT
public:
    TRollOutPanel(const QString& caption, QWidget* parent = nullptr);
    QWidget* Body() const { return body_; }
    bool Expanded() const;
    void SetExpanded(bool expanded);

private:
    QToolButton* header_;
    QWidget* body_;
};

}  // namespace qor
