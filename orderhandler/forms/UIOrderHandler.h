#pragma once
// "订单处理": the order-handling screen. Detailed and precise order searches,
// the result list with its columns, and the order actions. What the searches
// send and refuse, the captions, the seat hint and the enable rules are the
// logic's (OrderHandlerSearch.h); the form gathers its controls into them and
// shows the answers. Dialogs of the other order-handling screens go through
// OrderHandlerDialogs().

#include <QString>

#include <array>
#include <string>

#include "OrderHandlerSearch.h"
#include "OrderHandlerTypes.h"
#include "OrderTitleInfo.h"
#include "QORForm.h"
#include "SPOrderHandler.h"

class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace qor {

inline constexpr const char* kOrderHandlerCaption = "订单处理";
inline constexpr const char* kPreciseBothWarning = "订单精确查询时,订单号和订单密码不能同时输入!";
inline constexpr const char* kCancelOrderConfirm = "确认取消当前所选订单？";

class TUIOrderHandler : public platform::TQORForm {
    Q_OBJECT
public:
    explicit TUIOrderHandler(QWidget* parent = nullptr);
    ~TUIOrderHandler() override;

    // One range drop-down ("自定义"/"无限制") with its pickers; the expiry
    // range has no time pickers.
    struct TRange {
        QLabel* label = nullptr;
        QComboBox* kind = nullptr;
        QDateEdit* fromDate = nullptr;
        QTimeEdit* fromTime = nullptr;
        QDateEdit* toDate = nullptr;
        QTimeEdit* toTime = nullptr;
        bool Unlimited() const;
    };

    // --- actions: the tool bar and the result list's pop-up menu ------------
    QAction *actOrderTakeTicket, *actReconcilePrint, *actUnprintedOrders, *actCancelOrder, *actSetting,
        *actShippingListSet, *actExportExcel, *actSearchOrder, *actReprintReceipt, *actGetSeatInfo, *actEditCustomer,
        *actPrintShippingList, *actPrintStatement, *actTitleSetting;
    QToolBar* tbMain;
    QMenu* pmOrderList;

    // --- controls ---------------------------------------------------------------
    QTabWidget* pcSearch;
    QGroupBox *gbOrderInfo, *gbCustomerInfo, *gbSaleInfo;
    QComboBox *cbOrderFrom, *cbOrderStatus, *cbCustomerType, *cbCertificateType;
    TRange rgCreateTime, rgHandlerTime, rgExpiryDate;
    QLineEdit *edProductNames, *edCustomerName, *edTelephone, *edCellPhone, *edCertificateNo, *edEMail,
        *edMemberCardNo;
    QPushButton *btnSearchProduct, *btnResetProduct, *btnReadCard;
    QLineEdit *edOrderCode, *edOrderPassword;
    QLabel *lblResult, *lblSelection;
    QTreeWidget* lvOrderList = nullptr;

    // --- state ------------------------------------------------------------------
    const TodrHOrderInfoList& Results() const { return results_; }
    const TodrHOrderInfoList& PreciseResults() const { return preciseResults_; }
    const TOrderTitleInfoList& Titles() const { return titles_; }
    const std::vector<std::string>& ChosenProducts() const { return productCodes_; }
    const std::string& MemberConnectMode() const { return memberConnectMode_; }
    int SeatTotal() const { return seatTotal_; }
    double MoneyTotal() const { return moneyTotal_; }
    const TOrderTitleSort& Sort() const { return sort_; }
    platform::TSPOrderHandler& Privileges() { return privileges_; }
    // The selected order (owned by the result list), or nullptr.
    TodrHOrderInfoRecord* Selected() const;
    // The listed orders in the list's order, as sorted on screen.
    std::vector<const TodrHOrderInfoRecord*> ListedOrders() const;
    // The hint of a row as its tool tip shows it.
    QString RowHint(const QTreeWidgetItem* item) const;
    // The precise tab is the current one.
    bool PreciseTab() const;

    // Evaluates the enable rules now (the form also does it when idle).
    void UpdateActions();

    // The five poster lines of the delivery-note report: nothing fills them.
    std::array<std::string, 5> GetShippingListReportPosterInfo() const { return {}; }

    // --- handlers (run by the actions, buttons and keys) ----------------------
    void SearchOrderClick();
    void DetailedSearch();
    void PreciseSearch();
    // Lists the sale point's paid box-office orders whose tickets did not all print.
    void UnprintedOrdersClick();
    void TakeTicketClick();
    void CancelOrderClick();
    void SettingClick();
    void SearchProductClick();
    void ResetProductClick();
    void ReadCardClick();
    void GetSeatInfoClick();
    void TitleSettingClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    QWidget* BuildDetailedTab();
    QWidget* BuildPreciseTab();
    TRange MakeRange(const char* caption, bool withTimes);
    void RangeChanged(TRange& range);
    void SetRangeUnlimited(TRange& range, bool unlimited);
    void SetRangeValues(TRange& range, DateTime from, DateTime to);
    void PresetCreateTime();
    void ShowForm();
    void SnapInContextChange();

    TOrderSearchFields GatherFields() const;
    void ClearResults();
    // Takes the found orders over (`found` is left empty).
    void ListResult(TodrHOrderInfoList& found);
    void AddRow(TodrHOrderInfoRecord& order);
    void RemoveOrder(TodrHOrderInfoRecord* order);
    // The order's row as the server holds it now (gone when it is found no more).
    void ReadOrderAgain(TodrHOrderInfoRecord* order);
    void RecountTotals();
    void LoadTitles();
    void RebuildColumns();
    void RefreshRows();
    void HeaderClicked(int section);
    void ShowSelectionCaption();
    // The result line for the list as it stands; `searched` when a search just filled it.
    void ShowResultCaption(bool searched);
    const TCanOrderHandlerRecord& Permissions(const TodrHOrderInfoRecord& order);
    void ScheduleUpdate();
    // Runs an action; an error ends it and is shown with caption "错误".
    template <class F>
    void Guard(F&& run);

    platform::TSPOrderHandler privileges_;
    TCanOrderHandlerList permissions_;
    TOrderTitleInfoList titles_;
    TOrderTitleSort sort_;
    TodrHOrderInfoList results_;
    TodrHOrderInfoList preciseResults_;
    std::vector<std::string> productCodes_;
    std::string memberConnectMode_;
    int seatTotal_ = 0;
    double moneyTotal_ = 0;
    bool updateScheduled_ = false;
};

// Makes the order-handling form: the snap-in's package installs it as the
// form the snap-in creates, one at a time.
platform::TQORForm* NewOrderHandlerForm();
// The form NewOrderHandlerForm made last while it lives (the one the snap-in
// shows), or nullptr.
TUIOrderHandler* UIOrderHandlerForm();

}  // namespace qor
