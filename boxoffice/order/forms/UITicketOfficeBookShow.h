/*
 * Declares the booking dialog, which privately implements IBookShowControls itself, so the booking
 * module it owns reads and writes the widgets through that interface rather than through the
 * widgets directly. Most setters pass performance values straight into the module, while the sale
 * permissions, the member-booking flag and the mobile numbers stay on the dialog. The dialog also
 * holds the snap-in, a table model for the seat grid and a seat-hold count-down. The flags shown_,
 * finishing_ and releasing_, together with the busy_ count, are private state for the show, close
 * and release paths.
 */
#pragma once
// "演出售票-预订": the booking dialog. The seat-sale module makes it for one
// locked order, hands it the performance's values through the setters and
// shows it modally. Its data and the behaviour behind its buttons are the
// booking module's (TCDTicketOfficeBookShow, made and freed by the dialog);
// the dialog is the module's controls and runs the seat-hold count-down.

#include <QDialog>

#include <memory>
#include <string>

#include "CDTicketOfficeBookShow.h"
#include "QORCSnapIn.h"
#include "SeatHoldCountDown.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace qor {

namespace platform {
class TDataSetTableModel;
class TSPOrderHandler;
class TVirtualStringTreeView;
class TVirtualNode;
}  // namespace platform

class TRollOutPanel;

inline constexpr const char* kBookOrderCaption = "演出售票-预订";
// Message text, which reads that the order's valid days may only be an integer.
inline constexpr const char* kValidDaysNotIntegerText = "订单有效天数只能输入整数！";
inline constexpr int kDefaultValidDays = 10;

// The IBookShowControls base is private, so outside code reaches the dialog as that interface only
// through Controls(), which upcasts *this inside the class.
class TUITicketOfficeBookShow : public QDialog, private IBookShowControls {
    Q_OBJECT
public:
    explicit TUITicketOfficeBookShow(QWidget* parent = nullptr);
    ~TUITicketOfficeBookShow() override;

    // Dereferences module_, so the module must exist for the dialog's whole life; the returned
    // reference lives no longer than the dialog.
    TCDTicketOfficeBookShow& Module() { return *module_; }
    platform::TQORCSnapIn& SnapIn() { return snapIn_; }
    IBookShowControls& Controls() { return *this; }
    // countDown_ is a raw pointer, not held by a smart pointer here, and is dereferenced without a
    // check.
    TSeatHoldCountDown& CountDown() { return *countDown_; }

    // --- setters of the opener, in the order it calls them -------------------
    void SetProductCode(const std::string& value) { module_->SetProductCode(value); }
    void SetSectionCode(const std::string& value) { module_->SetSectionCode(value); }
    // Unlike its inline neighbours this setter is defined elsewhere, so it may do more than a
    // forward to the module.
    void SetFullProductName(const std::string& value);
    void SetProductName(const std::string& value) { module_->SetProductName(value); }
    void SetHappenTime(const std::string& value) { module_->SetHappenTime(value); }
    void SetPlaceName(const std::string& value) { module_->SetPlaceName(value); }
    // These four permission flags are kept on the dialog and never passed to the module; each
    // defaults to false until the opener sets it.
    void SetCanChangeDiscount(bool value) { CanChangeDiscount_ = value; }
    void SetCanFreeDiscount(bool value) { CanFreeDiscount_ = value; }
    void SetCanTicketPrice(bool value) { CanTicketPrice_ = value; }
    void SetCanPrintOriginal(bool value) { CanPrintOriginal_ = value; }
    // A public field holding the member-system switch as text, "N" by default, rather than a
    // setter like its neighbours.
    std::string MemberSysEnabled = "N";
    void SetPostTicketPrice_Sort(int value) { module_->SetPostTicketPrice_Sort(value); }
    void SetConnectJexByDB(const std::string& value);
    // Only the pointer is handed on; the dialog does not take ownership of the privileges object.
    void SetSalePrivileges(const platform::TSPOrderHandler* privileges) { module_->SetSalePrivileges(privileges); }

    // --- handlers (public for the tests' sake, as the controls run them) ------
    void SaleClassClick();
    void DiscountChange();
    void FetchWayClick();
    void PageChange();
    void SearchIndexClick();
    void MemberChosen(platform::TVirtualNode* node);
    void ReadCardClick();
    void DayChange();
    void SubsidyClick();
    void UpdateActions();

    // --- controls ---------------------------------------------------------------
    TRollOutPanel *pnlOrder, *pnlClient, *pnlSale, *pnlSeat;
    QLabel *lblOrderTime, *lblOrderCode, *lblProduct, *lblSeatCount, *lblAmount;
    QTabWidget* PageControl1;
    QLineEdit *edtName, *edtTel, *edtIdentCode, *edtMobile;
    QRadioButton *rbMale, *rbFemale;
    QComboBox *cbIdentType, *cbClientLevel;
    QComboBox *cbSearchConditionType, *cbCertificateType;
    QLineEdit *etSearchCondition, *etPassWord;
    QPushButton *btnSearchMember, *Button3;
    QLabel *lblPassword, *LB_ValidMember;
    platform::TVirtualStringTreeView* VST_MemberInfo;
    QComboBox* DBLookupComboBox1;
    QLineEdit *edtInvoiceHead, *edtDelivery, *edtComment;
    QLabel* lblDelivery;
    QLabel* lblSaleClassCaption;
    QComboBox* lcbSaleClass;
    QLineEdit* EdtDiscount;
    QCheckBox* CheckBox1;
    QRadioButton *rbOriginal, *rbDiscounted;
    QPushButton* btnSubsidy;
    QLabel* lblSubsidy;
    QTableView* grdSeat;
    QLabel *lblDay, *lblFailTime, *lblCountDown;
    QLineEdit *edtDay, *edtFailTime;
    QPushButton *btnReleaseSeat, *btnExecute;
    QAction *actReleaseSeat, *actExecute, *actSearchMember;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Every way the dialog ends without a booking releases the order once.
    void done(int result) override;
    void reject() override;

private:
    // The delivery detail takes the current member's address.
    void TakeMemberAddress();
    // IOrderShowControls
    void SetDiscountText(const std::string& text) override;
    void SetDiscountEnabled(bool enabled) override;
    void SetPrintPriceChecked(bool checked) override;
    void SetPrintOriginalChecked(bool original) override;
    void SetPrintControlsEnabled(bool enabled) override;
    void SetReceivables(double amount) override;
    void SetBusy(bool busy) override;
    std::string SaleClassText() const override;
    void SetSaleClassKey(const std::string& key) override;
    std::string MemberSearchText() const override;
    std::string MemberSearchIndex() const override;
    std::string IdentTypeKey() const override;
    std::string MemberPasswordText() const override;
    void SetSearchMemberEnabled(bool enabled) override;
    void SetValidMemberText(const std::string& text) override;
    void SetValidMemberVisible(bool visible) override;
    void FocusMemberList() override;
    bool PrintPriceChecked() const override;
    bool PrintOriginalChecked() const override;
    bool PrintDiscountedChecked() const override;
    void CloseDialog() override;
    // The subsidy flag lives in the module, not the dialog: this getter and SetIsCallSubsidy both
    // go to module_.
    bool IsCallSubsidy() const override { return module_->IsCallSubsidy(); }
    // Returns MobileNo_, not MemberMobileNo_; the two numbers are kept apart.
    std::string MobileNo() const override { return MobileNo_; }
    // IBookShowControls
    std::string ClientName() const override;
    std::string ClientTel() const override;
    std::string ClientMobile() const override;
    std::string ClientSex() const override;
    std::string ClientIdentTypeKey() const override;
    std::string ClientIdentCode() const override;
    std::string ClientLevelKey() const override;
    std::string FetchWayKey() const override;
    std::string DeliveryText() const override;
    std::string InvoiceHeadText() const override;
    std::string CommentText() const override;
    std::string FailTimeText() const override;
    // The member-booking flag is the one piece of IBookShowControls state stored on the dialog
    // itself.
    bool MemberBooking() const override { return MemberBooking_; }
    void SetMemberBooking(bool on) override { MemberBooking_ = on; }
    bool MemberTabActive() const override;
    void SetIsCallSubsidy(bool on) override { module_->SetIsCallSubsidy(on); }

    void BuildLayout();
    void FormShow();
    void SnapInContextChange();
    void FillSaleClassBox();
    void RefreshOrder();
    void RunRelease();
    void ExecuteClick();
    void SearchMemberClick();
    void SetFailTimeDays(int days);

    // Owned by the dialog and freed with it; the inline setters above dereference it, so it must
    // be made before any setter is called.
    std::unique_ptr<TCDTicketOfficeBookShow> module_;
    platform::TQORCSnapIn snapIn_;
    std::unique_ptr<platform::TDataSetTableModel> seatModel_;
    TSeatHoldCountDown* countDown_;

    std::string MemberMobileNo_, MobileNo_;
    bool CanChangeDiscount_ = false, CanFreeDiscount_ = false, CanTicketPrice_ = false, CanPrintOriginal_ = false;
    // searchFlag_ starts true while every other flag starts false.
    bool MemberBooking_ = false, searchFlag_ = true;
    bool shown_ = false, finishing_ = false, releasing_ = false;
    // A count rather than a bool, starting at zero.
    int busy_ = 0;
};

// The open booking dialog; empty otherwise.
extern TUITicketOfficeBookShow* UITicketOfficeBookShow;

}  // namespace qor
