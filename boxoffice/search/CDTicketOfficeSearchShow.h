#pragma once
// The performance search's data module: the condition, the result narrowed to
// what the operator's ticket centre may see, the lists of venues, categories,
// cities and ticket centres, and the operator's rights on the chosen
// performance. The search form drives it and implements its view.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "ProductPrivilege.h"
#include "QORClientDataSet.h"
#include "QORContext.h"

namespace qor {

// The current row's introduction fields, for the introduction form.
struct TProductInfoRequest {
    std::string ProductName;  // CNAME
    std::string ChineseUrl;   // CHINESEURL
    std::string EnglishUrl;   // ENGLISHURL
};

// What the module asks of the form it serves. Every call happens on the
// user-interface thread while one of the module's operations runs.
class ISearchShowView {
public:
    virtual ~ISearchShowView() = default;
    // The venue is chosen in the lookup edit, not the drop-down; normal window state.
    virtual void PrepareShow() {}
    // The introduction button and the introduction tab.
    virtual void SetProductIntroVisible(bool) {}
    // The venue, category or city list was loaded or filtered anew.
    virtual void ListsChanged() {}
    virtual void OwnerChoicesChanged() {}
    // The condition row changed under the controls.
    virtual void ConditionChanged() {}
    virtual void ClearPlaceEdit() {}
    // Hourglass cursor on and off.
    virtual void SetBusy(bool) {}
    virtual void ShowProductInfo(const TProductInfoRequest&) {}
};

// One entry of the ticket-centre choice: the name shown and the code kept.
struct TOwnerChoice {
    std::string Code;
    std::string Name;
    friend bool operator==(const TOwnerChoice&, const TOwnerChoice&) = default;
};

// What the seat-sale module takes over after OK.
struct TProductChoice {
    std::string ProductCode;
    std::string FullProductName;  // venue - "yyyy-mm-dd hh:nn" - name
    std::string ProductName;
    std::string HappenTime;
    std::string PlaceName;
    std::string UserRegType;
    std::string PlaceGroupCode;     // PLACEGROUP
    std::string OwnerGroupCode;     // CREATEGROUP
    std::string ProductOwnerGroup;  // PRODUCTOWNERGROUP
    TProductRights Rights;
    std::string MemberSysEnabled;
    std::string PostMemberPurchaInfo;
    int PostTicketPrice_Sort = 0;
    std::string ConnectJexByDB;
};

// A column of the result grid.
struct TProductColumn {
    const char* FieldName;
    const char* Caption;
    int Width;  // pixels at the form's font
};
inline constexpr TProductColumn kProductColumns[] = {
    {"PLACENAME", "剧场名称", 170},       {"HAPPENTIME", "上演时间", 140},
    {"WEEK", "星期", 64},                {"CNAME", "名称(中文)", 320},
    {"PRODUCTCLASSNAME", "演出类别", 110}, {"calUSERREGTYPE", "是否保存客户信息", 130},
};

inline constexpr const char* kAllOwnerGroups = "所有票务中心";
inline constexpr const char* kResetQuestion = "您确定要重新选择查询条件吗？";

// Milliseconds of a monotonic tick counter.
using TickSource = std::function<std::int64_t()>;

class TCDTicketOfficeSearchShow {
public:
    TCDTicketOfficeSearchShow();
    ~TCDTicketOfficeSearchShow();
    TCDTicketOfficeSearchShow(const TCDTicketOfficeSearchShow&) = delete;
    TCDTicketOfficeSearchShow& operator=(const TCDTicketOfficeSearchShow&) = delete;

    // Keeps the text and fills QORContext from it.
    void SetContext(const std::string& text);
    const std::string& ContextText() const { return ContextText_; }
    const TQORContext& QORContext() const { return QORContext_; }

    // The form served; nullptr: nobody listens.
    void SetView(ISearchShowView* view);
    // The search interval is measured on this counter (a steady clock by default).
    void SetTickSource(TickSource source);

    // The name of what the caller will do with the performance ("售票和预定").
    const std::string& ActionName() const { return ActionName_; }
    void SetActionName(const std::string& name) { ActionName_ = name; }

    // --- datasets -----------------------------------------------------------
    TQORClientDataSet cdsCondition{"cdsCondition"};
    TQORClientDataSet cdsProduct{"cdsProduct"};
    TQORClientDataSet cdsPlaceBrief{"cdsPlaceBrief"};
    TQORClientDataSet cdsProductClassBrief{"cdsProductClassBrief"};
    TQORClientDataSet cdsCityBrief{"cdsCityBrief"};
    TQORClientDataSet cdsOwnerGroup{"cdsOwnerGroup"};
    TQORClientDataSet cdsSponsor{"cdsSponsor"};
    TQORClientDataSet cdsProductPrivilege{"cdsProductPrivilege"};

    // --- state --------------------------------------------------------------
    int SalePeriod() const { return SalePeriod_; }
    std::int64_t LastSearchTicks() const { return LastSearchTicks_; }
    int ProductQueryInterval() const { return ProductQueryInterval_; }
    const std::string& ObjectProperty() const { return ObjectProperty_; }
    const std::string& LoginGroup() const { return LoginGroup_; }
    const std::string& MemberSysEnabled() const { return MemberSysEnabled_; }
    const std::string& PostMemberPurchaInfo() const { return PostMemberPurchaInfo_; }
    const std::string& ConnectJexByDB() const { return ConnectJexByDB_; }
    int PostTicketPrice_Sort() const { return PostTicketPrice_Sort_; }

    // --- showing ------------------------------------------------------------
    // Every step of showing the form, in order. A SALEPERIOD or switch value
    // that is not a whole number stops it with a ConvertError; server errors pass.
    void FormShow();
    // Switches and the member system's connection mode.
    void actGetMemberSearchPrivilegeExecute();

    // --- condition ----------------------------------------------------------
    // Asks first; true when the condition was reset.
    bool actResetExecute();
    // Today to today + SalePeriod x 30 days, nothing else set, all venues.
    void ResetCondition();
    // Writes one field of the condition row (left in edit until posted).
    void SetConditionValue(const std::string& fieldName, const platform::Variant& value);
    // A new city clears the venue and shows only that city's venues.
    void SetCityCode(const std::string& cityCode);
    // Finds a venue by name (exact, else the first that starts so, without
    // regard to case) and writes its code into the condition; an empty or
    // unknown name clears the venue. The found venue's name, or empty.
    std::string SelectPlaceByName(const std::string& name);

    // --- ticket centres -----------------------------------------------------
    const std::vector<TOwnerChoice>& OwnerChoices() const { return OwnerChoices_; }
    // -1 when no entry is chosen.
    int OwnerIndex() const { return OwnerIndex_; }
    // Choosing narrows the result list at once.
    void SetOwnerIndex(int index);
    // The chosen entry's code, or the operator's own ticket centre when none is chosen.
    std::string OwnerCode() const;

    // --- searching ----------------------------------------------------------
    // False when skipped because the previous search was too recent.
    bool actRetrieveExecute();
    // Narrows the open result list to what `ownerCode` and the row rule allow.
    void FilterByOwner(const std::string& ownerCode);

    // --- choosing -----------------------------------------------------------
    bool actOkUpdate() const;
    // Resolves the rights on the current row; true when the form may close
    // with OK (the choice is then filled), false after the refusal was shown.
    bool actOkExecute();
    // The operator's rights on the current row's performance, into Rights().
    void GetProductPrivilege();
    const TProductRights& Rights() const { return Rights_; }
    const TProductChoice& Choice() const { return Choice_; }

    // Shows the current row's introduction through the view.
    void actProductInfoExecute();

private:
    ISearchShowView& View();
    void ReadSalePeriod();
    void LoadLists();
    void LoadOwnerChoices();
    void ReadObjectProperty();
    void LoadProducts(const platform::DataPacket& packet);
    bool RowShown(platform::TClientDataSet& ds) const;
    void CalcProductFields(platform::TClientDataSet& ds) const;

    std::string ContextText_;
    TQORContext QORContext_;
    std::string ActionName_;
    int SalePeriod_ = 1;
    std::int64_t LastSearchTicks_ = 0;
    int ProductQueryInterval_ = 0;
    std::string ObjectProperty_;
    std::string LoginGroup_;
    std::string MemberSysEnabled_ = "N";
    std::string PostMemberPurchaInfo_ = "N";
    std::string ConnectJexByDB_ = "N";
    int PostTicketPrice_Sort_ = 0;

    std::vector<TOwnerChoice> OwnerChoices_;
    int OwnerIndex_ = -1;
    std::string FilterOwner_;  // owner code the result list is narrowed to
    std::unordered_set<std::string> Sponsored_;
    TProductRights Rights_;
    TProductChoice Choice_;

    ISearchShowView* view_ = nullptr;
    TickSource ticks_;
};

// The search form's module; set and cleared by the search form.
extern TCDTicketOfficeSearchShow* CDTicketOfficeSearchShow;

}  // namespace qor
