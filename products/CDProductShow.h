#pragma once
// The product (performance, 演出) management module: the performance list
// and every lookup table the screen and its dialogs show, the query, the
// visibility rule per user level, new-row defaults and the checks before a
// row is stored, storing through the client-access class, the enabled state
// of every action and the actions themselves. It reaches the dialogs and the
// screen only through the two interfaces below, which the form layer
// implements and tests replace.

#include <memory>
#include <map>
#include <string>
#include <vector>

#include "CAProductShow.h"
#include "ProductSnapInCore.h"
#include "QORClientDataSet.h"
#include "QORContext.h"

namespace qor {

class TCDProductShow;

enum class TProductPropDialogType { ppNew, ppEdit, ppLookup, ppCopy };

// The product dialogs. Each answers false when it is not provided; the
// module then tells the operator "功能未提供". The defaults provide nothing.
class IProductDialogs {
public:
    virtual ~IProductDialogs() = default;
    // The property dialog in one of its modes (the copy mode opens the copy form).
    virtual bool ShowPropDialog(TProductPropDialogType /*mode*/, TCDProductShow& /*module*/,
                                platform::IProductDSWrapper& /*wrapper*/) {
        return false;
    }
    virtual bool ShowProdcutIntroModal(TCDProductShow& /*module*/, platform::IProductDSWrapper& /*wrapper*/,
                                       const TQORContext& /*context*/) {
        return false;
    }
    // The column chooser over the module's ExportDataSet, filled before the call.
    virtual bool ShowExportProductModal(TCDProductShow& /*module*/, platform::IProductDSWrapper& /*wrapper*/) {
        return false;
    }
    // The subsidy-link form for one performance.
    virtual bool ShowGovtSubsidy(TCDProductShow& /*module*/, const std::string& /*productCode*/,
                                 const std::string& /*productName*/) {
        return false;
    }
};

// The dialogs of a module that was given none: the form layer registers its
// implementation once (null: none, and the actions answer "功能未提供").
void SetDefaultProductDialogs(IProductDialogs* dialogs);
IProductDialogs* DefaultProductDialogs();

// What the module asks of the screen it serves.
class IProductScreen {
public:
    virtual ~IProductScreen() = default;
    // Hourglass cursor on and off.
    virtual void SetBusy(bool) {}
    // Clears the place list-box edit of the search panel.
    virtual void ResetPlaceEdit() {}
    // The seat-map section editor of a performance, maximised and modal.
    virtual void ShowMapSectionEditor(const std::string& /*contextText*/, const std::string& /*productCode*/,
                                      const std::string& /*mapCode*/) {}
};

enum class TProductAction {
    // tool bar and row actions
    actAdd, actModifiy, actDel, actRetrieve, actHelp, actExportExcel, actReset, actLookup, actProductIntro,
    actCopy, actBatchModify, actSubsidy,
    // lifecycle
    actSubmitToAudit, actAudit, actIssue, actAllowModify, actOverModify, actCancelProduct,
    // control centre
    actTicketTemplit, actSeatEdit, actTicketPrice, actTicketPartition, actDivideReservePrivilege,
    actReserveTicket, actReservePrivilege, actPrivilegeShow, actTicketFace, actMaxSaleTicketNum,
    actSaleClassPrivilege, actSaleClass, actOrderTimeInfo, actStatistics,
};

struct TProductActionInfo {
    TProductAction action;
    const char* name;      // "actAdd"
    const char* caption;   // "新建"
    const char* hint;      // empty: none
    const char* snapInName;  // control-centre actions: the function's name; else empty
};

// Every action in the order of the enum.
const std::vector<TProductActionInfo>& ProductActions();
const TProductActionInfo& ProductActionInfo(TProductAction action);

// What the enabled state of a row action depends on.
struct TProductRowState {
    bool rows = false;            // the list is open and has rows
    int status = -1;              // the current row's status number
    bool ownRow = false;          // its creator is the login user
    bool browsing = true;         // no pending insert or edit
};
// The enabled state of the tool-bar and row actions (not the lifecycle and
// control-centre ones, which their services answer).
bool RowActionEnabled(TProductAction action, const TProductRowState& state);
// What a greyed tool-bar or row action lacks first, for its tooltip ("" when nothing).
std::string RowActionNeed(TProductAction action, const TProductRowState& state);

inline constexpr const char* kProductQueryCaption = "操作提示";
inline constexpr const char* kProductErrorCaption = "错误";
inline constexpr const char* kQueryDatesText = "开始时间必须小于结束时间！";
inline constexpr const char* kRequiredFieldText = "\"%s\"不能为空!";
inline constexpr const char* kSaleEndBeforeBeginText = "售票开始时间必须小于售票截止时间！";
inline constexpr const char* kHappenBeforeSaleText = "售票开始时间必须小于演出时间！";
// The server answers no reason; the operator gets one in words of his own.
inline constexpr const char* kUpdateProductFailedText = "服务器未接受对演出计划的更改!";
inline constexpr const char* kUpdateSponsorFailedText = "更新指定主办方失败!";
inline constexpr const char* kDeleteProductText = "您确定要删除这个演出计划吗？";
inline constexpr const char* kDeleteProductCaption = "请确认";
inline constexpr const char* kSubsidyGroupCode = "TVRK";
inline constexpr const char* kProductHelpName = "UIProductShow";
// Days from the first to the last performance day of the default query.
inline constexpr int kDefaultQueryDays = 75;

class TCDProductShow {
public:
    explicit TCDProductShow(IProductScreen* screen = nullptr, IProductDialogs* dialogs = nullptr);
    ~TCDProductShow();
    TCDProductShow(const TCDProductShow&) = delete;
    TCDProductShow& operator=(const TCDProductShow&) = delete;

    void SetScreen(IProductScreen* screen) { screen_ = screen; }
    // Null: the registered default dialogs, or none.
    void SetDialogs(IProductDialogs* dialogs) { dialogs_ = dialogs; }
    IProductDialogs& Dialogs() const;

    // Takes the text only when it differs from the context's current text.
    void SetContext(const std::string& text);
    std::string GetContext() const;
    const TQORContext& Context() const { return context_; }

    // Once per show of the screen, after the context: binds the wrapper,
    // initialises the operation object and the control-centre service,
    // fills the tables and runs the first query.
    void Initialize();
    void InitializeDataSet();

    // The query of actRetrieve; raises on a refused condition or server error.
    void QueryProduct();
    void GetProduct(const platform::DataPacket& conditions);
    void GetDesignatedSponsorByLoginGroup();
    bool CanLocateDesignatedSponsor(const std::string& groupCode, const std::string& productCode);
    // The visibility rule of cdsProduct for the context's user level.
    bool ProductRowVisible(platform::TClientDataSet& ds);

    // Stores the pending changes of cdsProduct; any failure cancels them all and raises.
    void UpdateProduct();
    // The current row's ProductCode; empty when the table is closed or empty.
    std::string GetProductCode() const;

    void GetDesignatedSponsor(const std::string& productCode);
    // Stores the pending changes of cdsDesignatedSponsor; any failure cancels them all and raises.
    void UpdateDesignatedSponsor();

    // The resultField text of the row of `table` whose keyField equals
    // keyValue; empty when none. The table's cursor stays where it was.
    void GetLookUpFieldData(platform::TClientDataSet& table, const std::string& keyField, std::string& result,
                            const std::string& resultField, const std::string& keyValue);
    void SetCanModify(bool canModify);

    // Fills ExportDataSet with the rows the list shows and their computed texts.
    void FillExportDataSet();

    bool ActionEnabled(TProductAction action);
    // What a greyed action lacks first (a row, a saved performance, a status, a right).
    std::string ActionNeed(TProductAction action);
    bool ActionVisible(TProductAction action) const;
    // Runs the action as the screen's button does, showing its failure as the
    // action's rule says.
    void Execute(TProductAction action);

    platform::IProductDSWrapper& Wrapper() const { return *wrapper_; }
    platform::IProductOperationBase& Operation() const { return *operation_; }
    platform::IpsCtrlCenterSnapInExecute& CtrlCenter() const { return *ctrlCenter_; }

    TQORClientDataSet cdsProduct{"cdsProduct"};
    TQORClientDataSet cdsProductClass{"cdsProductClass"};
    TQORClientDataSet cdsPlace{"cdsPlace"};
    TQORClientDataSet cdsGroupBrief{"cdsGroupBrief"};
    TQORClientDataSet cdsOwnerGroupBrief{"cdsOwnerGroupBrief"};
    TQORClientDataSet cdsUserBrief{"cdsUserBrief"};
    TQORClientDataSet cdsEntrepreneurProperty{"cdsEntrepreneurProperty"};
    TQORClientDataSet cdsProSaleClass{"cdsProSaleClass"};
    TQORClientDataSet cdsProductProperty{"cdsProductProperty"};
    TQORClientDataSet cdsProductChild{"cdsProductChild"};
    TQORClientDataSet cdsStatus{"cdsStatus"};
    TQORClientDataSet cdsAuditUser{"cdsAuditUser"};
    TQORClientDataSet cdsIssueUser{"cdsIssueUser"};
    TQORClientDataSet cdsSearch{"cdsSearch"};
    TQORClientDataSet cdsDesignatedSponsor{"cdsDesignatedSponsor"};
    TQORClientDataSet cdsDesignatedSponsor_ByGroup{"cdsDesignatedSponsor_ByGroup"};
    TQORClientDataSet ExportDataSet{"ExportDataSet"};

private:
    void PrepareProductFields();
    void ProductNewRecord(platform::TClientDataSet& ds);
    void ProductBeforePost(platform::TClientDataSet& ds);
    void DesignatedSponsorCalc(platform::TClientDataSet& ds);
    // The user's name for a code field of the row (its lookup, else the trimmed code's).
    std::string UserNameOf(platform::TClientDataSet& ds, const char* codeField, const char* lookupField);
    // The node's designated sponsors' group names, by product code.
    std::map<std::string, std::vector<std::string>> DesignatedSponsorNames();
    std::string PlaceGroupOf(const std::string& placeCode) const;
    TProductRowState RowState() const;
    void ActReset();
    void ActDel();
    void ActRow(TProductAction action);
    void NotProvided();

    IProductScreen* screen_;
    IProductDialogs* dialogs_;
    TQORContext context_;
    platform::TCAProductShow access_;
    platform::IProductDSWrapper* wrapper_;
    std::unique_ptr<platform::IProductOperationBase> operation_;
    std::unique_ptr<platform::IpsCtrlCenterSnapInExecute> ctrlCenter_;
    bool canModify_ = true;
    bool fieldsReady_ = false;
};

// The module of the open product screen; set by its constructor and cleared
// by its destructor.
extern TCDProductShow* CDProductShow;

}  // namespace qor
