/*
 * Runs the performance search behind the search form: it keeps a one-row condition dataset, loads
 * the venue, category, city and ticket-centre lists, fetches matching performances into
 * cdsProduct, and narrows them by ticket centre and a per-row visibility rule. It then resolves
 * the operator's rights on the chosen row and packs them into a TProductChoice. FormShow runs the
 * steps in a fixed order because later steps read state that earlier ones set: the sale period
 * feeds the date range, the owner index feeds the owner filter, and the object property feeds the
 * row rule. Every call to the form goes through View(), so the module also works with no form
 * attached.
 */
#include "CDTicketOfficeSearchShow.h"

#include <chrono>

#include "CADBPipe.h"
#include "CASaleSearchShow.h"
#include "CATicketOffice.h"
#include "Clock.h"
#include "FormatUtils.h"
#include "IniFile.h"
#include "MemberSysSettings.h"
#include "ProgramDir.h"
#include "QORDialog.h"
#include "QORError.h"
#include "StringUtils.h"

namespace qor {

using platform::DataPacket;
using platform::FieldType;
using platform::TClientDataSet;
using platform::Variant;

TCDTicketOfficeSearchShow* CDTicketOfficeSearchShow = nullptr;

namespace {

constexpr const char* kClientIni = "QORCLIENT.INI";
constexpr const char* kConfigureConf = "CONFIGURE.CONF";

// CalcProductFields indexes this with DayOfWeek minus one, so a day number of 1 picks the first
// entry and 7 picks the last.
const char* const kWeekDays[] = {"星期天", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};

// The steady clock never goes backwards, so search intervals stay correct when the wall clock is
// changed.
std::int64_t SteadyTicks() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Builds the ConvertError text used when a configured value is not a whole number.
std::string NotAnInteger(const std::string& what, const std::string& value) {
    return what + " 的值“" + value + "”不是整数";
}

// Shows the hourglass for the length of a scope.
class BusyScope {
public:
    // The hourglass is switched on here and off in the destructor, so it also ends when a search
    // throws; copying is deleted so it is switched off only once.
    explicit BusyScope(ISearchShowView& view) : view_(view) { view_.SetBusy(true); }
    ~BusyScope() { view_.SetBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    ISearchShowView& view_;
};

std::string Text(const TClientDataSet& ds, const char* field) { return ds.FieldByName(field).AsString(); }

}  // namespace

TCDTicketOfficeSearchShow::TCDTicketOfficeSearchShow() : ticks_(SteadyTicks) {
    LastSearchTicks_ = 0;
    // A value that is not a whole number leaves searches unthrottled.
    const std::string interval =
        Trim(TIniFile(BesideProgram(kConfigureConf)).ReadString("FreeSale", "ProductQueryInterval", "0"));
    // Surrounding blanks are trimmed and an empty value counts as 0; for example, " 5 " reads as
    // 5, so searches must then be at least five seconds apart.
    ProductQueryInterval_ = TryStrToInt(interval.empty() ? "0" : interval).value_or(0);

    cdsCondition.AddField("FROMDATE", FieldType::DateTime);
    cdsCondition.AddField("TODATE", FieldType::DateTime);
    cdsCondition.AddField("PLACECODE", FieldType::String, 16);
    cdsCondition.AddField("PRODUCTCLASSCODE", FieldType::String, 16);
    cdsCondition.AddField("TRADESHOW", FieldType::String, 1).DisplayLabel = "内部售票";
    cdsCondition.AddField("CITYCODE", FieldType::String, 8);
    cdsCondition.CreateDataSet();
    // A newly created dataset holds no rows, so one blank row is added and posted; every later
    // condition write edits that single record.
    if (cdsCondition.IsEmpty()) {
        cdsCondition.Append();
        cdsCondition.Post();
    }

    const std::pair<const char*, int> productFields[] = {
        {"PRODUCTCODE", 8},      {"PLACECODE", 5},   {"HAPPENTIME", 0},          {"CNAME", 128},
        {"ENAME", 128},          {"ISREGIE", 1},     {"PLACEGROUP", 5},          {"CREATEGROUP", 5},
        {"PRODUCTCLASSCODE", 16}, {"CHINESEURL", 256}, {"ENGLISHURL", 256},      {"PRODUCTINTRO", 1024},
        {"USERREGTYPE", 20},     {"POINTEDENTREPRENEUR", 5}, {"PRODUCTOWNERGROUP", 5},
    };
    // A size of 0 marks HAPPENTIME, the one date-time column; every other field is a string of the
    // given length.
    for (const auto& [name, size] : productFields)
        cdsProduct.FieldDefs().push_back(
            platform::FieldDef{name, size ? FieldType::String : FieldType::DateTime, size, false, {}});
    // The lookups show names taken from the brief lists by code, so names appear only once
    // LoadLists has filled those lists.
    cdsProduct.AddLookupField("PLACENAME", FieldType::String, 64, cdsPlaceBrief, "PLACECODE", "PLACECODE", "CNAME");
    cdsProduct.AddLookupField("PRODUCTCLASSNAME", FieldType::String, 64, cdsProductClassBrief, "PRODUCTCLASSCODE",
                              "PRODUCTCLASSCODE", "CNAME");
    cdsProduct.AddCalcField("WEEK", FieldType::String, 8);
    cdsProduct.AddCalcField("calUSERREGTYPE", FieldType::String, 4);
    cdsProduct.OnCalcFields = [this](TClientDataSet& ds) { CalcProductFields(ds); };
    cdsProduct.SetOnFilterRecord([this](TClientDataSet& ds) { return RowShown(ds); });
    cdsProduct.SetFiltered(true);
}

TCDTicketOfficeSearchShow::~TCDTicketOfficeSearchShow() = default;

void TCDTicketOfficeSearchShow::SetContext(const std::string& text) {
    ContextText_ = text;
    // ContextText_ is passed to every server call, while QORContext_ answers login group, node and
    // owner queries.
    QORContext_.SetAsString(text);
}

void TCDTicketOfficeSearchShow::SetView(ISearchShowView* view) { view_ = view; }

// An empty function falls back to the steady clock, so ticks_ always has something to call.
void TCDTicketOfficeSearchShow::SetTickSource(TickSource source) { ticks_ = source ? std::move(source) : SteadyTicks; }

ISearchShowView& TCDTicketOfficeSearchShow::View() {
    // The interface's methods have empty default bodies, so this shared instance turns every view
    // call into a no-op when no form is set.
    static ISearchShowView nobody;
    return view_ ? *view_ : nobody;
}

// --- showing -----------------------------------------------------------------

void TCDTicketOfficeSearchShow::FormShow() {
    View().PrepareShow();
    ReadSalePeriod();
    actGetMemberSearchPrivilegeExecute();
    LoadLists();
    LoadOwnerChoices();
    ReadObjectProperty();
    // The condition is reset only when no result is open, so showing the form again keeps the
    // previous condition and result.
    if (!cdsProduct.Active()) ResetCondition();
    actRetrieveExecute();
}

void TCDTicketOfficeSearchShow::ReadSalePeriod() {
    // One month is the default when the key is absent or empty.
    SalePeriod_ = 1;
    TIniFile ini(BesideProgram(kClientIni));
    const std::string period = ini.ReadString("SALEPERIOD", "SALEPERIOD", "");
    if (period.empty()) return;
    const auto months = TryStrToInt(period);
    // A non-integer value throws here and stops FormShow before any later step runs.
    if (!months) throw ConvertError(NotAnInteger(std::string(kClientIni) + " [SALEPERIOD] SALEPERIOD", period));
    SalePeriod_ = *months;
    // Any value other than "N", including an empty one, shows the introduction.
    View().SetProductIntroVisible(ini.ReadString("setProductIntro", "ShowProductIntro", "") != "N");
}

void TCDTicketOfficeSearchShow::actGetMemberSearchPrivilegeExecute() {
    // Each switch is reset to "N" so that one missing from the table reads as off;
    // PostTicketPrice_Sort_ is not reset and keeps its earlier value when its row is absent.
    MemberSysEnabled_ = "N";
    PostMemberPurchaInfo_ = "N";
    ConnectJexByDB_ = "N";
    TQORClientDataSet switches("cdsSysInfo");
    switches.SetData(platform::TCADBPipe().GetData(ContextText_, "SELECT * FROM QOR_SYSINFO_SHOW"));
    // If a module appears in more than one row, the last row read wins.
    for (switches.First(); !switches.Eof(); switches.Next()) {
        const std::string module = Text(switches, "CUSTOMMODULE");
        const std::string value = Text(switches, "ISVALID");
        if (module == "MEMBERSYSENABLE") {
            MemberSysEnabled_ = value;
        } else if (module == "POSTMEMBERPURCHAINFO") {
            PostMemberPurchaInfo_ = value;
        } else if (module == "POSTTICKETPRICE_SORT") {
            const auto sort = TryStrToInt(value);
            if (!sort) throw ConvertError(NotAnInteger("系统参数 POSTTICKETPRICE_SORT", value));
            PostTicketPrice_Sort_ = *sort;
        }
    }
    ConnectJexByDB_ = MemberSysSettings().ConnectionMode(ContextText_);
}

void TCDTicketOfficeSearchShow::LoadLists() {
    // Only lists that are not yet active are fetched, so they survive later showings; the view is
    // told once, however many lists were loaded.
    bool loaded = false;
    if (!cdsProductClassBrief.Active()) {
        cdsProductClassBrief.SetData(platform::TCASaleSearchShow().GetProductClassBrief(ContextText_));
        cdsProductClassBrief.SetIndexFieldNames("CNAME");
        loaded = true;
    }
    if (!cdsPlaceBrief.Active()) {
        cdsPlaceBrief.SetData(platform::TCASaleSearchShow().GetValidPlaceBrief(ContextText_, true));
        cdsPlaceBrief.SetIndexFieldNames("CNAME");
        loaded = true;
    }
    if (!cdsCityBrief.Active()) {
        // Cities are limited to the login node's own.
        cdsCityBrief.SetData(platform::TCADBPipe().GetData(
            ContextText_, "SELECT NodeCode, CityCode, CName FROM QOR_PLACE_CITY WHERE NodeCode = ?",
            {QORContext_.LoginNodeCode()}));
        loaded = true;
    }
    if (loaded) View().ListsChanged();
}

void TCDTicketOfficeSearchShow::LoadOwnerChoices() {
    cdsOwnerGroup.SetData(platform::TCADBPipe().GetData(
        ContextText_,
        "SELECT GroupCode, CName, GroupType FROM QOR_GROUP "
        "WHERE GroupType IN ('C', 'A') AND ISVALID = 'Y' ORDER BY CName"));
    // The first entry has an empty code, which OwnerFilterText and ProductRowShown treat as all
    // ticket centres.
    OwnerChoices_.assign(1, TOwnerChoice{"", kAllOwnerGroups});
    for (cdsOwnerGroup.First(); !cdsOwnerGroup.Eof(); cdsOwnerGroup.Next())
        OwnerChoices_.push_back({Text(cdsOwnerGroup, "GroupCode"), Text(cdsOwnerGroup, "CName")});
    OwnerIndex_ = -1;
    const std::string own = QORContext_.ContextEx().GetLoginSubOwnerCode();
    // If the login sub-owner code is empty, entry 0 matches it and all centres is chosen; if
    // nothing matches, the index stays -1 and OwnerCode falls back to the login code.
    for (std::size_t i = 0; i < OwnerChoices_.size(); ++i)
        if (OwnerChoices_[i].Code == own) {
            OwnerIndex_ = static_cast<int>(i);
            break;
        }
    View().OwnerChoicesChanged();
}

void TCDTicketOfficeSearchShow::ReadObjectProperty() {
    LoginGroup_ = QORContext_.LoginGroupCode();
    const DataPacket found = platform::TCADBPipe().GetData(
        ContextText_,
        "SELECT OBJECTCODE FROM QOR_OBJECT_PROPERTY_SHOW "
        "WHERE OBJECTTYPE = 'G' AND OBJECTCODE = ? AND ObjectProperty = '1'",
        {LoginGroup_});
    // "1" when any row exists for the login group, otherwise empty; RowShown passes it to
    // ProductRowShown.
    ObjectProperty_ = found.Empty() ? "" : "1";
}

// --- condition ---------------------------------------------------------------

bool TCDTicketOfficeSearchShow::actResetExecute() {
    // Any answer but yes leaves the condition and result untouched and returns false.
    if (platform::ShowConfirmMessage(kResetQuestion, platform::kCaptionConfirm) != platform::IDYES) return false;
    ResetCondition();
    View().ClearPlaceEdit();
    // Closing the result makes actOkUpdate false and makes the next FormShow reset the condition.
    cdsProduct.Close();
    return true;
}

void TCDTicketOfficeSearchShow::ResetCondition() {
    const DateTime today = Today();
    // Edit is entered only from browse, so a row already in edit keeps its pending changes.
    if (cdsCondition.State() == platform::dsBrowse) cdsCondition.Edit();
    cdsCondition.FieldByName("FROMDATE").SetAsDateTime(today);
    // The period is widened before multiplying; for example, a SalePeriod of 3 gives today plus 90
    // days.
    cdsCondition.FieldByName("TODATE").SetAsDateTime(IncDay(today, static_cast<std::int64_t>(SalePeriod_) * 30));
    for (const char* field : {"PLACECODE", "PRODUCTCLASSCODE", "TRADESHOW", "CITYCODE"})
        cdsCondition.FieldByName(field).Clear();
    cdsCondition.Post();
    // Dropping any city filter here shows all venues again.
    cdsPlaceBrief.SetFiltered(false);
    cdsPlaceBrief.SetFilter("");
    View().ConditionChanged();
    View().ListsChanged();
}

void TCDTicketOfficeSearchShow::SetConditionValue(const std::string& fieldName, const Variant& value) {
    // The row is left in edit; actRetrieveExecute's CheckBrowseMode posts it before the condition
    // is sent.
    if (cdsCondition.State() == platform::dsBrowse) cdsCondition.Edit();
    cdsCondition.FieldByName(fieldName).SetValue(value);
}

void TCDTicketOfficeSearchShow::SetCityCode(const std::string& cityCode) {
    // The old value is read before the write so a change can be detected.
    const std::string old = cdsCondition.FieldByName("CITYCODE").AsString();
    SetConditionValue("CITYCODE", cityCode.empty() ? Variant() : Variant(cityCode));
    // For the same city the value is rewritten but the venue and the lists are left alone.
    if (cityCode == old) return;
    if (!cityCode.empty()) {
        View().ClearPlaceEdit();
        SetConditionValue("PLACECODE", Variant());
        // FilterLiteral quotes the code, doubling any quote inside it.
        cdsPlaceBrief.SetFilter(" CityCode = " + FilterLiteral(cityCode));
        cdsPlaceBrief.SetFiltered(true);
    } else {
        cdsPlaceBrief.SetFiltered(false);
        cdsPlaceBrief.SetFilter("");
    }
    View().ListsChanged();
}

std::string TCDTicketOfficeSearchShow::SelectPlaceByName(const std::string& name) {
    const std::string wanted = Trim(name);
    std::string found;
    // The exact, case-insensitive match is tried before the prefix match, so an exact name wins
    // over a longer one that starts the same way; Locate moves the cursor to the match.
    if (!wanted.empty() && cdsPlaceBrief.Active() &&
        (cdsPlaceBrief.Locate("CNAME", Variant(wanted), platform::loCaseInsensitive) ||
         cdsPlaceBrief.Locate("CNAME", Variant(wanted), platform::loCaseInsensitive | platform::loPartialKey))) {
        found = Text(cdsPlaceBrief, "CNAME");
        SetConditionValue("PLACECODE", Variant(Text(cdsPlaceBrief, "PLACECODE")));
    } else {
        SetConditionValue("PLACECODE", Variant());
    }
    return found;
}

// --- ticket centres ------------------------------------------------------------

void TCDTicketOfficeSearchShow::SetOwnerIndex(int index) {
    // An out-of-range index becomes -1, so OwnerCode falls back to the operator's own centre.
    OwnerIndex_ = index >= 0 && index < static_cast<int>(OwnerChoices_.size()) ? index : -1;
    // With no result open, the choice takes effect at the next search.
    if (cdsProduct.Active()) FilterByOwner(OwnerCode());
}

std::string TCDTicketOfficeSearchShow::OwnerCode() const {
    if (OwnerIndex_ >= 0) return OwnerChoices_[static_cast<std::size_t>(OwnerIndex_)].Code;
    return QORContext_.ContextEx().GetLoginSubOwnerCode();
}

// --- searching -------------------------------------------------------------------

bool TCDTicketOfficeSearchShow::actRetrieveExecute() {
    QORContext_.SetAsString(ContextText_);
    const std::int64_t now = ticks_();
    // Whole seconds since the last accepted search are compared; with an interval of 5 and the
    // last search at 10000 ms, a call at 14999 gives 4 and is skipped, and one at 15000 gives 5
    // and runs.
    if ((now - LastSearchTicks_) / 1000 < ProductQueryInterval_) return false;
    // The time is stamped before the server calls, so a failed search still starts the interval.
    LastSearchTicks_ = now;
    BusyScope busy(View());
    // Posts any pending condition edits so that Data() carries them to the server.
    cdsCondition.CheckBrowseMode();
    const std::string owner = OwnerCode();

    cdsSponsor.SetData(platform::TCADBPipe().GetData(
        ContextText_,
        "SELECT s.NODECODE, s.PRODUCTCODE, s.GROUPCODE FROM QOR_PRODUCT_DESIGNATED_SPONSOR s WHERE s.GROUPCODE = ?",
        {QORContext_.LoginGroupCode()}));
    // The sponsor set is rebuilt on every search, and RowShown looks each product code up in it.
    Sponsored_.clear();
    for (cdsSponsor.First(); !cdsSponsor.Eof(); cdsSponsor.Next()) Sponsored_.insert(Text(cdsSponsor, "PRODUCTCODE"));

    LoadProducts(platform::TCASaleSearchShow().SearchProduct(ContextText_, cdsCondition.Data()));
    FilterByOwner(owner);
    return true;
}

void TCDTicketOfficeSearchShow::LoadProducts(const DataPacket& packet) {
    // The result keeps the module's own layout whatever the server's column types.
    if (!cdsProduct.Active()) cdsProduct.CreateDataSet();
    // Controls stay disabled during the reload; the catch block re-enables them before rethrowing,
    // so a failed load does not leave the grid frozen.
    cdsProduct.DisableControls();
    try {
        cdsProduct.EmptyDataSet();
        cdsProduct.AppendData(packet);
        cdsProduct.First();
    } catch (...) {
        cdsProduct.EnableControls();
        throw;
    }
    cdsProduct.EnableControls();
}

void TCDTicketOfficeSearchShow::FilterByOwner(const std::string& ownerCode) {
    // This is stored before the filter changes because the row rule reads it during filtering.
    FilterOwner_ = ownerCode;
    cdsProduct.SetFiltered(true);
    // An empty owner gives empty filter text, leaving the rows to the row rule alone.
    cdsProduct.SetFilter(OwnerFilterText(ownerCode));
    // The row rule reads FilterOwner_: apply it again.
    cdsProduct.SetOnFilterRecord([this](TClientDataSet& ds) { return RowShown(ds); });
}

bool TCDTicketOfficeSearchShow::RowShown(TClientDataSet& ds) const {
    TProductRowFacts row;
    row.IsRegie = Text(ds, "ISREGIE");
    row.CreateGroup = Text(ds, "CREATEGROUP");
    row.ProductOwnerGroup = Text(ds, "PRODUCTOWNERGROUP");
    row.IsSponsor = Sponsored_.count(Text(ds, "PRODUCTCODE")) > 0;
    return ProductRowShown(row, FilterOwner_, ObjectProperty_, QORContext_.LoginGroupCode());
}

void TCDTicketOfficeSearchShow::CalcProductFields(TClientDataSet& ds) const {
    const platform::TField& happen = ds.FieldByName("HAPPENTIME");
    // A null HAPPENTIME leaves the weekday empty.
    ds.FieldByName("WEEK").SetAsString(happen.IsNull() ? "" : kWeekDays[DayOfWeek(happen.AsDateTime()) - 1]);
    const std::string regType = Text(ds, "USERREGTYPE");
    // USERREGTYPE "O" or "S" gets the first label; any other value, including empty, gets the
    // second.
    ds.FieldByName("calUSERREGTYPE").SetAsString(regType == "O" || regType == "S" ? "是" : "否");
}

// --- choosing ----------------------------------------------------------------------

bool TCDTicketOfficeSearchShow::actOkUpdate() const { return cdsProduct.Active() && cdsProduct.RecordCount() > 0; }

bool TCDTicketOfficeSearchShow::actOkExecute() {
    if (!actOkUpdate()) return false;
    GetProductPrivilege();
    // Rights are resolved afresh for the current row on each OK; holding neither sale nor
    // advance-booking rights refuses the choice.
    if (!Rights_.CanSale && !Rights_.CanForeBook) {
        platform::ShowWarningMessage("您无权对本次演出进行“" + ActionName_ + "”操作!", platform::kCaptionWarning);
        return false;
    }
    TProductChoice choice;
    choice.ProductCode = Text(cdsProduct, "PRODUCTCODE");
    choice.ProductName = Text(cdsProduct, "CNAME");
    choice.HappenTime = Text(cdsProduct, "HAPPENTIME");
    choice.PlaceName = Text(cdsProduct, "PLACENAME");
    choice.UserRegType = Text(cdsProduct, "USERREGTYPE");
    choice.OwnerGroupCode = Text(cdsProduct, "CREATEGROUP");
    choice.PlaceGroupCode = Text(cdsProduct, "PLACEGROUP");
    // The form is venue, then the start time as "yyyy-mm-dd hh:nn", then the name, joined by " -
    // ".
    choice.FullProductName = choice.PlaceName + " - " +
                             FormatDateTime("yyyy-mm-dd hh:nn", cdsProduct.FieldByName("HAPPENTIME").AsDateTime()) +
                             " - " + choice.ProductName;
    choice.ProductOwnerGroup = Text(cdsProduct, "PRODUCTOWNERGROUP");
    // The rights and the system switches are copied in, so the seat-sale module receives them with
    // the choice.
    choice.Rights = Rights_;
    choice.MemberSysEnabled = MemberSysEnabled_;
    choice.PostMemberPurchaInfo = PostMemberPurchaInfo_;
    choice.PostTicketPrice_Sort = PostTicketPrice_Sort_;
    choice.ConnectJexByDB = ConnectJexByDB_;
    Choice_ = std::move(choice);
    return true;
}

void TCDTicketOfficeSearchShow::GetProductPrivilege() {
    if (!cdsProduct.Active()) return;
    // A regie show created by the operator's own group gets all rights with no server call.
    if (Text(cdsProduct, "ISREGIE") == "Y" && Text(cdsProduct, "CREATEGROUP") == QORContext_.LoginGroupCode()) {
        Rights_ = TProductRights::All();
        return;
    }
    // Rights are cleared before the fetch, so a throwing call never leaves the previous row's
    // rights in place.
    Rights_ = TProductRights();
    cdsProductPrivilege.SetData(
        platform::TCATicketOffice().GetProductPrivilege(ContextText_, Text(cdsProduct, "PRODUCTCODE")));
    std::vector<TProductPrivilegeRow> rows;
    for (cdsProductPrivilege.First(); !cdsProductPrivilege.Eof(); cdsProductPrivilege.Next())
        rows.push_back({Text(cdsProductPrivilege, "ObjectType"), Text(cdsProductPrivilege, "IsValid"),
                        Text(cdsProductPrivilege, "ACTIONCODE"), Text(cdsProductPrivilege, "STATUS")});
    Rights_ = RightsFromPrivileges(rows);
}

void TCDTicketOfficeSearchShow::actProductInfoExecute() {
    TProductInfoRequest request;
    // With no open or non-empty result, the request goes out with empty fields.
    if (cdsProduct.Active() && !cdsProduct.IsEmpty()) {
        request.ProductName = Text(cdsProduct, "CNAME");
        request.ChineseUrl = Text(cdsProduct, "CHINESEURL");
        request.EnglishUrl = Text(cdsProduct, "ENGLISHURL");
    }
    View().ShowProductInfo(request);
}

}  // namespace qor
