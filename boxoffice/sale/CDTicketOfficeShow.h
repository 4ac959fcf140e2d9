#pragma once
// The seat-sale module: the chosen performance, its prices, sale classes,
// reserve privileges, sections, ticket faces and seats, and the road from
// choosing a performance to a filtered seat map. It reaches the seat map and
// the other screens only through the two interfaces below, which the main
// form implements and tests replace.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CardSwipeDialog.h"
#include "CDTicketOfficeSearchShow.h"
#include "QORClientDataSet.h"
#include "QORContext.h"
#include "SPOrderHandler.h"
#include "SectionChoice.h"

namespace qor {

namespace platform {
class ITicketFace;
}

// What the module asks of the seat map.
class ISeatMap {
public:
    virtual ~ISeatMap() = default;
    virtual void ClearData() = 0;
    virtual void UpdateSection() = 0;
    virtual void SetFilter(const std::string& text) = 0;
    virtual void UpdateSeat() = 0;
    virtual int GetSelectedCellCount() const = 0;
    virtual bool IsSelectSameFloor() const = 0;
    virtual int GetSelectNumByPriceLevel(const std::string& level) const = 0;
    // Writes SELECTED = "Y" into the selected seats' rows and posts them.
    virtual void GatherSelectedSeat() = 0;
    virtual void ClearSelection() = 0;
    virtual void LockSelectedCells() = 0;
    virtual void SetPrompt(const std::string& text) = 0;
};

class TCDTicketOfficeShow;

// The account state of the shopping cart; OptNotBatchAccount while no cart is open.
enum class TBatchAccountOption { OptNotBatchAccount = 0, OptBatchAccountFail = 1, OptBatchAccountSuccess = 2 };

// What the module asks of the shopping-cart form, which the main form owns.
class ICartForm {
public:
    virtual ~ICartForm() = default;
    virtual bool IsShowing() const = 0;
    // Shows it, not modally, on top of the main form.
    virtual void ShowCart() = 0;
    virtual void CloseCart() = 0;
    // The form's copy of the cart code.
    virtual void SetBatchCode(const std::string& code) = 0;
    virtual const std::string& CartCode() const = 0;
    // The amount edit of the next pay line.
    virtual void SetRealPrice(const std::string& text) = 0;
    // Progress row 1 or 2: position (a negative one leaves the bar) and
    // caption (an empty one leaves the label).
    virtual void SetProgress(int row, int position, const std::string& caption) = 0;
    virtual void SetProgressMax(int /*row*/, int /*maximum*/) {}
    // The code of the pay mode chosen in the pay-mode box ("M" the member card).
    virtual std::string PayModeChoice() const { return {}; }
    // The hidden memo that holds the lines of the cart's member receipt.
    virtual void SetReceiptLines(const std::vector<std::string>& /*lines*/) {}
};

// The other screens the module opens, and the main form it serves.
class ITicketOfficeScreens {
public:
    virtual ~ITicketOfficeScreens() = default;
    // The performance search, modal; nothing when it was not closed with OK.
    virtual std::optional<TProductChoice> ShowSearch(const std::string& contextText,
                                                     const std::string& actionName) = 0;
    // The section chooser, modal; "" when cancelled.
    virtual std::string SelectSection(const std::string& contextText, const std::string& productCode) = 0;
    virtual void CloseMainForm() = 0;
    // Hourglass cursor on and off.
    virtual void SetBusy(bool) {}
    // A section was loaded: the form shows the performance's full name.
    virtual void SectionShown(const std::string& /*fullProductName*/) {}
    // The sale and booking dialogs on the order just created, modal; the
    // module hands itself over for the performance's values.
    virtual void ShowSaleOrderForm(const TCDTicketOfficeShow& /*module*/) {}
    virtual void ShowBookingOrderForm(const TCDTicketOfficeShow& /*module*/) {}
    // The batch sale form on the cart order just created, modal. The form
    // writes the cart member fields and puts the order into the cart.
    virtual void ShowSaleBatchForm(TCDTicketOfficeShow& /*module*/) {}
    // The edit dialog on the cart list's current order, modal.
    virtual void ShowEditBatchOrderForm(TCDTicketOfficeShow& /*module*/) {}
    // The enable state of an action changed outside the idle rules.
    virtual void ActionsChanged() {}
    // The picture file name of the section last chosen in the section chooser.
    virtual std::string SectionBackPIC() { return {}; }
};

// The sections of a performance in their order, with their free seats, as the
// section chooser lists them.
std::vector<platform::TSectionChoice> ReadSectionsOfProduct(const std::string& contextText,
                                                            const std::string& productCode);

// The section-picture window inside the main form.
class ISectionPictureWindow {
public:
    virtual ~ISectionPictureWindow() = default;
    virtual void ShowPicture() = 0;
    // Closing by hand comes to the module through SetSectionPictureShown(false).
    virtual void ClosePicture() = 0;
    // The picture of a plain file; raises when it is no picture.
    virtual void LoadPictureFile(const std::string& path) = 0;
    // The deciphered bytes of an enciphered file; raises when they are no picture.
    virtual void LoadEncryptedPicture(const std::string& plainBytes, const std::string& path) = 0;
};

// The package-policy and child-policy windows of the main form, as the
// module fills and places them (coordinates in the main form).
class IPolicyWindows {
public:
    virtual ~IPolicyWindows() = default;
    virtual int MainFormWidth() const = 0;
    // `lines`: level=text, one per line to draw.
    virtual void ShowSuitePolicies(const std::vector<std::string>& lines, int left, int top, int height) = 0;
    virtual void HideSuitePolicies() = 0;
    virtual void ShowChildPolicy(const std::string& text, int left, int top) = 0;
    virtual void HideChildPolicy() = 0;
};

// The width of the policy windows, which the module keeps at the main form's right edge.
inline constexpr int kPolicyWindowWidth = 300;

inline constexpr const char* kSaleActionName = "售票和预定";
inline constexpr const char* kTempOrderCode = "TempCode";
inline constexpr const char* kSectionLoadError = "无法获取分区的数据，原因如下: ";
inline constexpr const char* kSeatDataStaleText = "座位信息不完整，请重新刷新座位或重新选择演出";
inline constexpr const char* kSeveralFloorsText = "您选择了处于不同楼层的位置，您确认要购买吗?";
inline constexpr const char* kVenueSeatsMixedText = "不能同时出场馆保留票和其它类别的票,重新选择座位！";
inline constexpr const char* kVenueSeatsBookedText = "不能预定场馆保留票,重新选择座位！";
inline constexpr const char* kSeatsTakenText = "您选择的座位已经被其他人订掉了,请刷新座位图，重新选择座位";
inline constexpr const char* kNoReceiptText = "没有小票信息，不能重打！";
inline constexpr const char* kNoRepairSeatsText = "没有需重新出票的记录！";
inline constexpr const char* kRepairConfirmText = "是否确定要将界面中所有正在打印的记录，重新出票?";
// The folder of the section pictures, beside the program.
inline constexpr const char* kSectionPictureFolder = "images/";
// The printer of the repair road's ticket-face control.
inline constexpr const char* kRepairTicketPrinter = "BOCA-2";

// The map's filter for the operator's group `loginGroup`, the performance's
// creating group `ownerGroup`, the venue's group `placeGroup` and the
// reserve kinds granted to the operator's group, in row order.
std::string SeatFilterText(const std::string& loginGroup, const std::string& ownerGroup,
                           const std::string& placeGroup, const std::vector<std::string>& reserveCodes);

// The path of a section picture in the folder beside the program; "" for a
// name that is empty or would lead out of the folder.
std::string SectionPicturePath(const std::string& name);

// A cart amount in whole cents, as the cart form shows it; 0 for no number.
std::int64_t CartCents(double value);

// The 22 name=value lines of the product-info list for a chosen performance.
std::vector<std::string> ProductInfoLines(const TProductChoice& choice);

// The road that prints the tickets of paid orders after their dialog or cart
// is gone: order handling's list of them, or its precise search by number,
// then 纠错-打印出票. `orderCodes` as the clerk reads them ("A、B").
std::string PaidUnprintedRoadText(const std::string& orderCodes);

class TCDTicketOfficeShow {
public:
    TCDTicketOfficeShow();
    ~TCDTicketOfficeShow();
    TCDTicketOfficeShow(const TCDTicketOfficeShow&) = delete;
    TCDTicketOfficeShow& operator=(const TCDTicketOfficeShow&) = delete;

    void SetSeatMap(ISeatMap* map) { map_ = map; }
    ISeatMap* SeatMap() const { return map_; }
    void SetScreens(ITicketOfficeScreens* screens) { screens_ = screens; }
    void SetPolicyWindows(IPolicyWindows* windows) { policyWindows_ = windows; }
    void SetSectionPictureWindow(ISectionPictureWindow* window) { pictureWindow_ = window; }
    // The hidden ticket-face control of the repair road: faces from cdsFace,
    // elements of the current face, ticket data from cdsTicket2.
    void SetTicketFace(platform::ITicketFace* face);
    platform::ITicketFace* TicketFace() const { return ticketFace_; }
    // Elapsed times are measured on this counter (a steady clock by default).
    void SetTickSource(TickSource source);

    // Keeps the text and fills QORContext from it.
    void SetContext(const std::string& text);
    const std::string& ContextText() const { return ContextText_; }
    const TQORContext& QORContext() const { return QORContext_; }

    // --- datasets -----------------------------------------------------------
    TQORClientDataSet cdsSection{"cdsSection"};
    TQORClientDataSet cdsSeat{"cdsSeat"};
    TQORClientDataSet cdsPrice{"cdsPrice"};
    TQORClientDataSet cdsFace{"cdsFace"};
    TQORClientDataSet cdsSaleClass{"cdsSaleClass"};
    TQORClientDataSet cdsSaleClassSecond{"cdsSaleClassSecond"};
    TQORClientDataSet cdsReservePrivilege{"cdsReservePrivilege"};
    TQORClientDataSet cdsSalePoliciesBySuite{"cdsSalePoliciesBySuite"};
    TQORClientDataSet cdsProductChild{"cdsProductChild"};
    // The ticket the repair road issued or read last.
    TQORClientDataSet cdsTicket2{"cdsTicket2"};
    // The elements of the current face; nullptr before the faces are loaded.
    platform::TClientDataSet* cdsElement() const;
    // The floors nested in the current section, the rows nested in the
    // current floor; nullptr before a section is loaded.
    platform::TClientDataSet* cdsFloor() const;
    platform::TClientDataSet* cdsRow() const;
    // The privileges and level terms nested in the current sale class; an
    // empty stand-in while the sale classes carry none.
    platform::TClientDataSet& cdsSaleClassPrivileges();
    platform::TClientDataSet& cdsSaleClassLevel();

    // --- product-info list and the fields read from it --------------------
    const std::vector<std::string>& ProductInfo() const { return ProductInfo_; }
    // The value of a key of the list; "" when absent.
    std::string ProductInfoValue(const std::string& key) const;

    const std::string& ProductCode() const { return ProductCode_; }
    const std::string& FullProductName() const { return FullProductName_; }
    const std::string& ProductName() const { return ProductName_; }
    const std::string& HappenTime() const { return HappenTime_; }
    const std::string& PlaceName() const { return PlaceName_; }
    const std::string& UserRegType() const { return UserRegType_; }
    const std::string& MapCode() const { return MapCode_; }
    const std::string& PlaceGroupCode() const { return PlaceGroupCode_; }
    const std::string& OwnerGroupCode() const { return OwnerGroupCode_; }
    const std::string& ProductOwnerGroup() const { return ProductOwnerGroup_; }
    const std::string& MemberSysEnabled() const { return MemberSysEnabled_; }
    const std::string& PostMemberPurchaInfo() const { return PostMemberPurchaInfo_; }
    const std::string& ConnectJexByDB() const { return ConnectJexByDB_; }
    int PostTicketPrice_Sort() const { return PostTicketPrice_Sort_; }
    bool CanGift() const { return CanGift_; }
    bool CanChangeDiscount() const { return CanChangeDiscount_; }
    bool CanFreeDiscount() const { return CanFreeDiscount_; }
    bool CanTicketPrice() const { return CanTicketPrice_; }
    bool CanPrintOriginal() const { return CanPrintOriginal_; }
    bool CanGiftPrice() const { return CanGiftPrice_; }
    bool CanSale() const { return CanSale_; }
    bool CanForeBook() const { return CanForeBook_; }

    const std::string& SectionCode() const { return SectionCode_; }
    bool SectionLoaded() const { return SectionLoaded_; }
    // The performance whose seat map is on screen; the form clears it when shown.
    const std::string& LoadedProductCode() const { return LoadedProductCode_; }
    void ClearLoadedProductCode() { LoadedProductCode_.clear(); }
    // CONFIGURE.CONF [Sections] ShowMAPKPIC: "Y" shows the section picture with every section load.
    const std::string& ShowMapPicture() const { return ShowMapPicture_; }
    void SetShowMapPicture(const std::string& value) { ShowMapPicture_ = value; }
    const std::string& SectionPicture() const { return SectionPicture_; }
    bool SectionPictureAvailable() const { return SectionPictureAvailable_; }
    // The section-picture window is showing; its closing clears it.
    bool SectionPictureShown() const { return SectionPictureShown_; }
    void SetSectionPictureShown(bool shown) { SectionPictureShown_ = shown; }
    // The receipt reprint's working lines (GBK), as the last reprint loaded them.
    const std::vector<std::string>& meoAgainPri() const { return meoAgainPri_; }

    // --- the latest sale or booking ------------------------------------------
    int SelectedSeatCount() const { return SelectedSeatCount_; }
    bool IsBook() const { return IsBook_; }
    const std::string& OrderCode() const { return OrderCode_; }
    std::int64_t OrderCreateMillis() const { return OrderCreateMillis_; }

    // --- operations ---------------------------------------------------------
    // Shows the search; true when a performance was chosen and the list written.
    bool SelectProduct();
    void GetProductDataInfo();
    void GetPrice();
    void GetSection();
    void GetTicketFace();
    void GetSaleClassAndPrivileges();
    void GetReservePrivilege();
    void RefreshSeat();
    void FilterSeatMap();
    // The loaded map belongs to the list's performance.
    bool ExamData() const;
    // "A=n" ... "N=n" for the twelve levels, CR LF separated.
    std::string GetSelectSeatNumByPriceLevel() const;
    void ShowUsedTime(std::int64_t millis);
    // Fills the package policies and the child description of ProductCode
    // and shows, places or hides the two policy windows.
    void GetSalePoliciesBySuite();

    // --- section picture, receipt reprint, repair of interrupted printing ---
    // Run with every section load; a picture that cannot be read raises.
    void LoadAndShowSectionPIC();
    // Sends `text` raw to the printer; a printer that cannot be opened is
    // reported ("错误") and gets nothing.
    void WriteRawStringToPrinter(const std::string& printer, const std::string& text);
    // Selects the face of SectionCode and fits its pictures, then rebuilds the control.
    void LocateTicketFace();

    // --- the sale and booking roads --------------------------------------------
    // Each step answers true when the road goes on; a server failure passes
    // to the caller.
    bool SaleTickets();
    bool BookTickets();
    // True when the selection exceeds the tickets-per-sale ceiling.
    bool MoreThanMaxSaleNum();
    bool SaleClassApply();
    bool ComfirmPlaceReserve();
    bool CreateOrderAndBooking();
    void ShowSaleOrderForm();
    void ShowBookingOrderForm();

    // --- the shopping cart ----------------------------------------------------
    // The cart list, one row per order with its level, pay and buyer rows
    // nested; closed while no cart is open.
    TQORClientDataSet cdsOrderList{"cdsOrderList"};
    // The scratch list an order packet is loaded into before it is merged.
    TQORClientDataSet TempOrderList{"TempOrderList"};
    // The cart list's layout, for the member sale post.
    TQORClientDataSet cdsTempOrderList{"cdsTempOrderList"};
    // The cart's pay lines, at most one per pay mode; open from creation.
    TQORClientDataSet cdsPayModeMoney{"cdsPayModeMoney"};
    // The pay modes offered in the cart form.
    TQORClientDataSet cdsPayModeBrief{"cdsPayModeBrief"};
    // Pay-mode codes and names (CODE, NAME) behind the pay rows' PAYMODENAME.
    TQORClientDataSet cdsPayMode{"cdsPayMode"};
    // The nested rows of the cart list's current order; nullptr while the
    // cart is closed.
    platform::TClientDataSet* cdsDiscount() const;
    platform::TClientDataSet* cdsOrderAccount() const;
    platform::TClientDataSet* cdsClientInfoBrief() const;
    // The cart list is open with at least one order.
    bool CartOpen() const;

    void SetCartForm(ICartForm* form) { cartForm_ = form; }
    ICartForm* CartForm() const { return cartForm_; }

    TBatchAccountOption BatchAccountState = TBatchAccountOption::OptNotBatchAccount;
    std::string PrintResumeOrderCode;
    // An accounted cart holds paid tickets: it is printed, never released.
    bool CartPaid() const { return BatchAccountState == TBatchAccountOption::OptBatchAccountSuccess; }
    // The orders of a paid cart still to print, from where printing stopped,
    // and the road that prints them after the cart is gone.
    std::string PaidCartRestText();
    bool PrintListReady = false;
    platform::TSPOrderHandler CartPrivileges;
    bool CartEnabled = false;
    bool TempInfoAllowed = false;
    // The cart's member, as the batch sale form last selected it; -1 none.
    int CartMemberID = -1;
    std::string CartMemberIDText, CartMemberCardNo, CartMemberName, CartMemberPoints, CartMemberConsumePoints,
        CartMemberConsumeMoney, CartMemberPayPassword, CartMemberGroupCode;
    bool CartMemberIsOneCard = false, CartMemberIsFeesMember = false;
    double CartMemberBalance = 0;
    std::string CartCardNo;
    bool CartMemberSearched = false;
    bool CartMemberSelected = false;
    bool CartNeedCharge = false;
    double CartChargedBalance = 0;
    // The cart's member payment, its member post and its member receipt.
    bool CheckMemberPayByBatch();
    bool CheckFeesMemberByBatch();
    bool SaveMemberSaleInfoByBatch();
    bool SaveMemberSaleInfoByBatch_ByServer();
    void printexpensedetail();
    void printexpensedetailPLNQW();
    void SetCardSwipeDialogFactory(CardSwipeDialogFactory factory) { cardSwipeDialogs_ = std::move(factory); }
    // Runs the edit dialog on the current order with every level row in view.
    void ShowEditBatchOrderForm();

    // The cart road: each step answers true when it goes on.
    bool CheckProductStatus();
    bool BatchTickets();
    bool CreateOrderByBatch();
    void ShowSaleBatchForm();
    // Puts the order packet into the cart; `discountName` is the text of the
    // batch form's discount edit. False when the packet could not be merged,
    // and then the cart is as it was.
    bool AddToOrderList(const platform::DataPacket& packet, const std::string& discountName);
    // After an order went into the cart: the map's selection cleared, the cart
    // form shown, or its amount edit updated when it is showing.
    void ShowCartAfterAdd();
    // Warns and adds nothing for a repeated pay mode or an amount not above 0.
    void AddPayModeMoney(const std::string& code, const std::string& name, const std::string& remark,
                         double amount);
    void ClearPayModeMoney();
    void ReleaseShoppingCar();
    // Loads the cart privileges (module "3") and offers the cart.
    void GetRKSalePrivilege();

    // --- the cart's collect-and-print run --------------------------------------
    // One order's face, elements, section, sale class and seats while it prints.
    TQORClientDataSet cdsFaceByBatch{"cdsFaceByBatch"};
    TQORClientDataSet cdsSectionByBatch{"cdsSectionByBatch"};
    TQORClientDataSet cdsSaleClassByBatch{"cdsSaleClassByBatch"};
    TQORClientDataSet cdsSeatByBatch{"cdsSeatByBatch"};
    // The seats of the order still to print.
    TQORClientDataSet cdsSeatInfo{"cdsSeatInfo"};
    // The ticket of the seat being printed.
    TQORClientDataSet cdsTicket{"cdsTicket"};
    platform::TClientDataSet* cdsElementByBatch() const;
    platform::TClientDataSet& cdsSaleClassLevelByBatch();
    // The cart form's hidden face control: faces from cdsFaceByBatch, ticket data from cdsTicket.
    void SetCartTicketFace(platform::ITicketFace* face);
    // Output of the ceiling test, input of the ceiling booking.
    bool CartAddGroupMoney = false;

    void actBatchAccountPrintExecute();
    // Also the rule of the cart form's "确定>>".
    bool actBatchAccountPrintUpdate() const;
    // The steps of one run; each answers true when the run goes on.
    void BatchAccountPrint(platform::TClientDataSet& groupMoney);
    bool CheckCanSaleAccount();
    bool CheckMaxSaleMoney(platform::TClientDataSet& groupMoney);
    bool SaleAccount(platform::TClientDataSet& groupMoney);
    bool BatchGetTicketFaceAndPrint();
    void LocateTicketFaceByBatch(const std::string& sectionCode);
    bool PrintTickets(const std::string& productCode, const std::string& saleClassCode, const std::string& orderCode);
    // Empty texts leave the bar or the caption as it is.
    void SetProgressOption1(const std::string& position, const std::string& caption);
    void SetProgressOption2(const std::string& position, const std::string& caption);

    // Fills cdsPayModeBrief from the business object's pay modes, by Display.
    void LoadPayModeBrief();
    // The cart list's totals; 0 while no cart is open.
    double BatchReceivables() const;
    int BatchSeat() const;
    double TotalPay() const;

    void actBatchExecute();
    void actBatchShowExecute();
    void actDelOrderByBatchExecute();
    void actReleaseBatchExecute();
    void actDelPayModeMoneyExecute();
    void actEditBatchOrderExecute();
    bool actBatchUpdate() const;
    bool actBatchShowUpdate() const;
    bool actEditBatchOrderUpdate() const { return CartOpen(); }
    bool actReleaseBatchUpdate() const { return CartOpen() && !accountRunning_; }
    bool actDelPayModeMoneyUpdate() const;

    // --- actions ------------------------------------------------------------
    void actSelectProductExecute();
    void actSelectSectionExecute();
    void actRefreshSeatExecute();
    void actClearSelectedExecute();
    // The roads; the pressed action stays disabled while its road runs, and
    // the seats are refreshed after every attempt.
    void actSaleExecute();
    void actBookExecute();
    void actShowSectionPICExecute();
    void actAgainPrintInfoExecute();
    // Issues and prints again the map's seats in status "A"; server errors
    // pass to the caller, the seat filter is removed all the same.
    void actrepSaleExecute();

    // Enable rules. `cartOpen`: the cart's order list is open.
    bool actSaleUpdate(bool cartOpen) const;
    bool actBookUpdate(bool cartOpen) const;
    bool actrepSaleUpdate(bool cartOpen) const;
    bool actShowSectionPICUpdate() const { return SectionPictureAvailable_; }
    // What a greyed action of the sale screen lacks first, for its tooltip;
    // "" when it lacks nothing lasting (a step of its own is running).
    enum class TSaleAction { Sale, Book, RepSale, Batch, BatchShow, SectionPicture };
    std::string ActionNeed(TSaleAction action, bool cartOpen) const;

private:
    ISeatMap& Map() const;
    ITicketOfficeScreens& Screens() const;
    std::int64_t Ticks() const;
    void PrepareSeatFields();
    void CalcSeatFields(platform::TClientDataSet& ds);
    void BeforeSeatPost(platform::TClientDataSet& ds);
    void SetProductInfoValue(const std::string& key, const std::string& value);
    void RunRoad(bool isBook);
    // The order just created takes the map's held rows.
    void TakeCreatedOrder();
    // Runs the server's order creation: the held rows taken, or the lost
    // race told and the selection dropped; the time it took kept.
    bool CreateOrderThrough(const std::function<bool()>& create);
    // The steps both roads share, up to the created order.
    bool PrepareOrder();
    void DropSelection();
    ISectionPictureWindow* PictureWindow() const { return pictureWindow_; }
    void CloseSectionPicture();
    void ShowSectionPicture();
    // Prints cdsTicket2's ticket of one seat of the repair; false when there is none.
    bool RepairSeat(std::int64_t seatCode);
    // The cart: nested views of a newly opened cart list, and the append of
    // the scratch order (`appended` is set once its row is posted).
    void PrepareCartViews();
    void MergeIntoOrderList(bool& appended);
    void PrintCartReceipt(bool withPoints);

    ISeatMap* map_ = nullptr;
    ITicketOfficeScreens* screens_ = nullptr;
    TickSource ticks_;

    std::string ContextText_;
    TQORContext QORContext_;
    std::vector<std::string> ProductInfo_;

    std::string ProductCode_, FullProductName_, ProductName_, HappenTime_, PlaceName_, UserRegType_, MapCode_,
        PlaceGroupCode_, OwnerGroupCode_, ProductOwnerGroup_, MemberSysEnabled_, PostMemberPurchaInfo_,
        ConnectJexByDB_;
    int PostTicketPrice_Sort_ = 0;
    bool CanGift_ = false, CanChangeDiscount_ = false, CanFreeDiscount_ = false, CanTicketPrice_ = false,
         CanPrintOriginal_ = false, CanGiftPrice_ = false, CanSale_ = false, CanForeBook_ = false;

    std::string SectionCode_;
    bool SectionLoaded_ = false;
    std::string LoadedProductCode_;
    std::string ShowMapPicture_ = "N";
    std::string SectionPicture_;
    bool SectionPictureAvailable_ = false;
    bool SectionPictureShown_ = false;
    std::vector<std::string> meoAgainPri_;
    IPolicyWindows* policyWindows_ = nullptr;
    ISectionPictureWindow* pictureWindow_ = nullptr;
    platform::ITicketFace* ticketFace_ = nullptr;
    ICartForm* cartForm_ = nullptr;
    bool batchRunning_ = false;
    bool accountRunning_ = false;
    // The cart list's display updates are suspended while a run walks it.
    bool orderListSuspended_ = false;
    void SuspendOrderList(bool suspend);
    platform::ITicketFace* cartFace_ = nullptr;
    int seatsToPrint_ = 0;
    TQORClientDataSet noSaleClassLevelByBatch_{"cdsSaleClassLevelByBatch"};
    CardSwipeDialogFactory cardSwipeDialogs_;

    int SelectedSeatCount_ = 0;
    bool IsBook_ = false;
    std::string OrderCode_;
    std::int64_t OrderCreateMillis_ = 0;
    bool saleRunning_ = false, bookRunning_ = false;
    TQORClientDataSet noSaleClassPrivileges_{"cdsSaleClassPrivileges"};
    TQORClientDataSet noSaleClassLevel_{"cdsSaleClassLevel"};
};

// The module of the open main form; set and cleared by the main form.
extern TCDTicketOfficeShow* CDTicketOfficeShow;

}  // namespace qor
