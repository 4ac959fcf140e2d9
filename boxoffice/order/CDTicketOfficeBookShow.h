#pragma once
// The booking dialog's data module: turns the order the seat-sale module
// locked into a booking. Gathering, the policy list, a policy or free
// discount, the member search and the member's policies are the sale
// dialog's (its module is held here as the twin and shares the order); what
// differs is the booking's own: the customer row, the fetch ways, the lapse
// time, the member limit and frozen balance, the store on the server, the
// subsidy amount kept for order handling and the release on every other way
// out. It reaches the dialog only through IBookShowControls.

#include <string>

#include "CDTicketOfficeOrderShow.h"
#include "Currency.h"
#include "QORClientDataSet.h"
#include "QORContext.h"

namespace qor {

enum TBookOption { OptBookFail = 0, OptBookSuccess = 1 };

inline constexpr const char* kBookedText = "订票完毕!";
inline constexpr const char* kBookFailedText = "订票未成功!";
inline constexpr const char* kClientEmptyText = "客户信息不能为空!";
inline constexpr const char* kDeliveryEmptyText = "配送地址不能为空!";
inline constexpr const char* kSubsidyStoreFailedText = "保存政府补贴金额出错！";
inline constexpr int kSubsidyStoreFailed = -999;
// The login group that also offers fetching with the order password.
inline constexpr const char* kPasswordFetchGroup = "RVJAX";
inline constexpr const char* kFetchOnSite = "1";
inline constexpr const char* kFetchByPassword = "D";
// What a delivery detail holds at most; the customer column holds more.
inline constexpr int kDeliveryAddressLimit = 100;

// What the booking module reads of the booking dialog besides what the sale
// dialog's module reads of its own.
// A booking has no pay lines; without a dialog nothing is shown.
class IBookShowControls : public TQuietOrderShowControls {
public:
    // Tab "预定".
    virtual std::string ClientName() const { return {}; }
    virtual std::string ClientTel() const { return {}; }
    virtual std::string ClientMobile() const { return {}; }
    // "M", "F" or "" as 男, 女 or neither is chosen.
    virtual std::string ClientSex() const { return {}; }
    // Keys of "证件类型：" and "级别："; "" while they show none.
    virtual std::string ClientIdentTypeKey() const { return {}; }
    virtual std::string ClientIdentCode() const { return {}; }
    virtual std::string ClientLevelKey() const { return {}; }
    // Below the tabs.
    virtual std::string FetchWayKey() const { return {}; }
    virtual std::string DeliveryText() const { return {}; }
    virtual std::string InvoiceHeadText() const { return {}; }
    virtual std::string CommentText() const { return {}; }
    // "截止时间：" ("yyyy-mm-dd 23:59:59"), kept also while it is hidden.
    virtual std::string FailTimeText() const { return {}; }
    // The tab "会员预定" is in use.
    virtual bool MemberBooking() const { return false; }
    virtual void SetMemberBooking(bool) {}
    virtual bool MemberTabActive() const { return false; }
    // The dialog's subsidy report was accepted by the platform.
    virtual void SetIsCallSubsidy(bool) {}
};

class TCDTicketOfficeBookShow {
public:
    TCDTicketOfficeBookShow();
    TCDTicketOfficeBookShow(const TCDTicketOfficeBookShow&) = delete;
    TCDTicketOfficeBookShow& operator=(const TCDTicketOfficeBookShow&) = delete;

    void SetControls(IBookShowControls* controls);
    // The sale dialog's module that does the shared part.
    TCDTicketOfficeOrderShow& Twin() { return twin_; }

    // --- state -----------------------------------------------------------------
    TQORContext& QORContext() { return twin_.QORContext(); }
    void SetContext(const std::string& text) { twin_.SetContext(text); }
    const std::string& OrderCode() const { return twin_.OrderCode(); }
    void SetProductCode(const std::string& value) { twin_.SetProductCode(value); }
    void SetSectionCode(const std::string& value) { twin_.SetSectionCode(value); }
    void SetProductName(const std::string& value) { twin_.SetProductName(value); }
    void SetHappenTime(const std::string& value) { twin_.SetHappenTime(value); }
    void SetPlaceName(const std::string& value) { twin_.SetPlaceName(value); }
    void SetPostTicketPrice_Sort(int value) { twin_.SetPostTicketPrice_Sort(value); }
    void SetConnectJexByDB(const std::string& value) { twin_.SetConnectJexByDB(value); }
    void SetSalePrivileges(const platform::TSPOrderHandler* privileges) { twin_.SetSalePrivileges(privileges); }
    const std::string& SaleClassName() const { return twin_.SaleClassName(); }
    TBookOption BookResult() const { return BookResult_; }
    void SetBookResult(TBookOption value) { BookResult_ = value; }
    bool IsCallSubsidy() const { return IsCallSubsidy_; }
    void SetIsCallSubsidy(bool value) { IsCallSubsidy_ = value; }
    // The mobile number of the latest subsidy report, for the cancel.
    void SetSubsidyMobile(const std::string& value) { SubsidyMobile_ = value; }
    bool ReleaseDone() const { return ReleaseDone_; }
    bool ExecuteEnabled() const { return ExecuteEnabled_; }

    // --- datasets ----------------------------------------------------------------
    TQORClientDataSet& cdsOrder() { return twin_.cdsOrder; }
    platform::TClientDataSet& cdsDiscount() const { return twin_.cdsDiscount(); }
    platform::TClientDataSet& cdsClient() const { return twin_.cdsClient(); }
    TQORClientDataSet& cdsSeatInfo() { return twin_.cdsSeatInfo; }
    TQORClientDataSet& cdsClientLevel() { return twin_.cdsClientLevel; }
    platform::TVirtualStringTree& VST_MemberInfo() { return twin_.VST_MemberInfo; }
    TQORClientDataSet cdsFetchWay{"cdsFetchWay"};
    TQORClientDataSet cdsCountDown{"cdsCountDown"};

    // --- the shared part -----------------------------------------------------------
    void OrderGather() { twin_.OrderGather(); }
    void GetSalePolicy() { twin_.GetSalePolicy(); }
    bool SaleClassApply(const std::string& code) { return twin_.SaleClassApply(code); }
    void SetOrderDiscountAndMoney(const std::string& text) { twin_.SetOrderDiscountAndMoney(text); }
    bool actSearchMemberUpdate() const { return twin_.actSearchMemberUpdate(); }
    void actSearchMemberExecute();

    // --- the booking's own --------------------------------------------------------
    // Appended to, never emptied: filled once for the dialog's context.
    void GetFetchWay();
    void GetCountDown();
    std::string GetOrderVaildDay();
    void SetMemberSaleClass(const std::string& memberId, const std::string& memberClassId, bool isMember);
    // The member row the clerk chose.
    void SetMember(int memberId, const std::string& memberClassId, const std::string& cardNo,
                   const std::string& feeFlag);

    // "确定".
    void actExecuteExecute();
    void FreeBooking();
    bool CanSaleAccount() { return twin_.CanSaleAccount(); }
    bool SelectedSaleClass() { return twin_.SelectedSaleClass(); }
    bool CheckMemberMaxNUM();
    bool MemberBalance_CanPay();
    bool SetForeBookClientInfo(bool isMember);
    void SetOrderData(bool isMember);
    bool SaveForeBookInfo(const std::string& action, const std::string& saleSort);

    // "关闭", the count-down's end and the close of a dialog without a
    // booking: once for the dialog.
    void actReleaseSeatExecute();
    bool ReleaseSeat();

    // The subsidy report with its amount kept in qor_subsidy_booking: 1
    // reported and kept; kSubsidyStoreFailed when the platform took it but
    // the amount could not be kept; else the platform's status.
    int SaveOrderWithSubsidy(const std::string& mobile, const std::string& orderCode, Currency& amount,
                             std::string& message);
    int CancelOrderWithSubsidy(const std::string& mobile, const std::string& orderCode, std::string& message) {
        return twin_.CancelOrderWithSubsidy(mobile, orderCode, message);
    }

private:
    IBookShowControls& Controls() const;
    const TMemberInfoNodeData* SelectedMember() const { return twin_.SelectedMember(); }

    TCDTicketOfficeOrderShow twin_;
    IBookShowControls* controls_ = nullptr;
    TBookOption BookResult_ = OptBookFail;
    bool IsCallSubsidy_ = false, ReleaseDone_ = false, ExecuteEnabled_ = true;
    std::string SubsidyMobile_;
};

// The module of the open booking dialog; set and cleared by the dialog.
extern TCDTicketOfficeBookShow* CDTicketOfficeBookShow;

}  // namespace qor
