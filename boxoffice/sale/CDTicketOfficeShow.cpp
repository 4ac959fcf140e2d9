/*
 * Runs the data side of the seat-sale screen: choosing a product and section, loading prices,
 * sections, faces, policies, reserve rights and seats, filtering the seat map, and the sale and
 * booking roads that turn the map's selection into an order. ProductInfo_ holds the key=value
 * lines from the search screen, and GetProductDataInfo copies them into the loaded fields.
 * ExamData compares the listed and loaded products with ProductCode_ to decide whether the seats
 * on screen still belong to the listed product. Selected seats are posted under kTempOrderCode by
 * BeforeSeatPost and moved to the created order by TakeCreatedOrder. Map and Screens throw when
 * their collaborator is absent; the policy windows are used only when present.
 */
#include "CDTicketOfficeShow.h"

#include <chrono>
#include <exception>
#include <stdexcept>

#include "FormatUtils.h"
#include "QORDialog.h"
#include "StringUtils.h"
#include "TicketData.h"
#include "TicketFace.h"
#include "TicketOfficeShowImpl.h"
#include "SeatSaleModuleParts.h"

namespace qor {

// Global handle to the module; it stays null until something assigns it.
TCDTicketOfficeShow* CDTicketOfficeShow = nullptr;

using platform::TClientDataSet;
using platform::Variant;

namespace {
using seat_sale::Impl;
using seat_sale::BusyCursor;

std::int64_t SteadyTicks() {
    using namespace std::chrono;
    // Milliseconds from the steady clock, so elapsed times are not affected by changes to the wall
    // clock.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const char* YN(bool value) { return value ? "Y" : "N"; }

// The reserve kinds a reserve privilege can grant, in the order the filter names them.
constexpr const char* kReserveKinds[] = {"E", "F", "K", "H", "T", "1", "2", "3", "4", "5", "W"};

// Returns the nested set in the master's current row, or standIn when the master is closed, lacks
// the field, or the field is not a dataset.
TClientDataSet& NestedOrStandIn(TClientDataSet& master, const char* field, TClientDataSet& standIn) {
    platform::TField* f = master.Active() ? master.FindField(field) : nullptr;
    return f && f->DataType() == platform::FieldType::DataSet ? f->NestedDataSet() : standIn;
}

}  // namespace

std::string SeatFilterText(const std::string& loginGroup, const std::string& ownerGroup,
                           const std::string& placeGroup, const std::vector<std::string>& reserveCodes) {
    // Free seats of every kind except X are the starting point; each branch then narrows the
    // filter by KIND.
    std::string filter = "STATUS = 'F' and KIND <> 'X'";
    const bool isOwner = loginGroup == ownerGroup;
    const bool isPlace = loginGroup == placeGroup;
    // For the owner, every kind in kReserveKinds that no reserve code grants is excluded, so the
    // granted kinds stay visible; an owner that is also the place group keeps Z and C as well.
    if (isOwner) {
        if (!isPlace) filter += " and KIND <> 'Z' and KIND <> 'C'";
        // The creating group sees every reserve kind except those granted to it.
        for (const char* kind : kReserveKinds) {
            bool granted = false;
            for (const auto& code : reserveCodes) granted = granted || code == kind;
            if (!granted) filter += std::string(" and kind<> '") + kind + "'";
        }
    } else {
        // Other groups see N only, plus Z and C when they are the place group, plus each granted
        // reserve code. For example, the code "E" for a non-place group gives " and (KIND = 'N' or
        // kind ='E')".
        filter += isPlace ? " and (KIND ='N' or KIND = 'Z' or KIND = 'C'" : " and (KIND = 'N'";
        // The codes are pasted in as given, so a code outside kReserveKinds still widens the
        // filter.
        for (const auto& code : reserveCodes) filter += " or  kind ='" + code + "'";
        filter += ")";
    }
    return filter;
}

// The lines use the key=value form that ProductInfoValue reads back; MapCode is always written
// empty and each right becomes Y or N.
std::vector<std::string> ProductInfoLines(const TProductChoice& c) {
    const TProductRights& r = c.Rights;
    return {
        "ProductCode=" + c.ProductCode,
        "FullProductName=" + c.FullProductName,
        "ProductName=" + c.ProductName,
        "HappenTime=" + c.HappenTime,
        "PlaceName=" + c.PlaceName,
        "UserRegType=" + c.UserRegType,
        "MapCode=",
        "PlaceGroupCode=" + c.PlaceGroupCode,
        "OwnerGroupCode=" + c.OwnerGroupCode,
        "ProductOwnerGroup=" + c.ProductOwnerGroup,
        std::string("CanGift=") + YN(r.CanGift),
        std::string("CanChangeDiscount=") + YN(r.CanChangeDiscount),
        std::string("CanFreeDiscount=") + YN(r.CanFreeDiscount),
        std::string("CanTicketPrice=") + YN(r.CanTicketPrice),
        std::string("CanPrintOriginal=") + YN(r.CanPrintOriginal),
        std::string("CanGiftPrice=") + YN(r.CanGiftPrice),
        "MemberSysEnabled=" + c.MemberSysEnabled,
        "PostMemberPurchaInfo=" + c.PostMemberPurchaInfo,
        "PostTicketPrice_Sort=" + std::to_string(c.PostTicketPrice_Sort),
        "ConnectJexByDB=" + c.ConnectJexByDB,
        std::string("CanSale=") + YN(r.CanSale),
        std::string("CanForeBook=") + YN(r.CanForeBook),
    };
}

TCDTicketOfficeShow::TCDTicketOfficeShow() : ticks_(SteadyTicks) {
    // The calculated fields and the pre-post hook are wired before any data arrives, so every seat
    // load gets them.
    cdsSeat.OnCalcFields = [this](TClientDataSet& ds) { CalcSeatFields(ds); };
    cdsSeat.BeforePost = [this](TClientDataSet& ds) { BeforeSeatPost(ds); };
    // The repair road's ticket and the cart's are filled as the sale dialog's.
    CreateTicketData(cdsTicket2, {[this] { return QORContext_.LoginGroupName(); },
                                  [this] { return ticketFace_ ? ticketFace_->GetElementSource() : nullptr; }});
    CreateTicketData(cdsTicket, {[this] { return QORContext_.LoginGroupName(); },
                                 [this] { return cartFace_ ? cartFace_->GetElementSource() : nullptr; }});
    // The pay-mode set is defined, given its TotalPay sum and created here, once for the module's
    // life.
    cdsPayModeMoney.FieldDefs() = {{"PayModeCode", platform::FieldType::String, 20, false, {}},
                                   {"CName", platform::FieldType::String, 20, false, {}},
                                   {"PayMoney", platform::FieldType::Float, 0, false, {}},
                                   {"Remark", platform::FieldType::String, 20, false, {}}};
    cdsPayModeMoney.AddAggregate("TotalPay", "SUM(PayMoney)");
    cdsPayModeMoney.SetAggregatesActive(true);
    cdsPayModeMoney.CreateDataSet();
}

TCDTicketOfficeShow::~TCDTicketOfficeShow() = default;

// An empty source puts the steady clock back.
void TCDTicketOfficeShow::SetTickSource(TickSource source) { ticks_ = source ? std::move(source) : SteadyTicks; }

void TCDTicketOfficeShow::SetContext(const std::string& text) {
    ContextText_ = text;
    // The raw text is kept for the search and section screens, and the parsed context is used for
    // the login checks.
    QORContext_.SetAsString(text);
}

ISeatMap& TCDTicketOfficeShow::Map() const {
    if (!map_) throw std::logic_error("no seat map");
    return *map_;
}

ITicketOfficeScreens& TCDTicketOfficeShow::Screens() const {
    if (!screens_) throw std::logic_error("no screens");
    return *screens_;
}

std::int64_t TCDTicketOfficeShow::Ticks() const { return ticks_(); }

TClientDataSet* TCDTicketOfficeShow::cdsFloor() const {
    platform::TField* field = cdsSection.Active() ? cdsSection.FindField("qryFloor") : nullptr;
    // Null when the section set is closed or has no qryFloor field; cdsRow goes one level deeper
    // through the current floor in the same way.
    return field ? &field->NestedDataSet() : nullptr;
}

TClientDataSet* TCDTicketOfficeShow::cdsRow() const {
    TClientDataSet* floors = cdsFloor();
    platform::TField* field = floors && floors->Active() ? floors->FindField("qryRow") : nullptr;
    return field ? &field->NestedDataSet() : nullptr;
}

TClientDataSet& TCDTicketOfficeShow::cdsSaleClassPrivileges() {
    return NestedOrStandIn(cdsSaleClass, "qrySaleClassPrivileges", noSaleClassPrivileges_);
}

TClientDataSet& TCDTicketOfficeShow::cdsSaleClassLevel() {
    return NestedOrStandIn(cdsSaleClass, "qrySaleClassLevel", noSaleClassLevel_);
}

// --- product-info list ------------------------------------------------------

std::string TCDTicketOfficeShow::ProductInfoValue(const std::string& key) const {
    // Returns the value of the first line whose key matches by SameText. Lines without '=' are
    // ignored, and a missing key gives an empty string.
    for (const auto& line : ProductInfo_) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), key))
            return line.substr(eq + 1);
    }
    return {};
}

void TCDTicketOfficeShow::SetProductInfoValue(const std::string& key, const std::string& value) {
    // Replaces the value of the first matching line in place, keeping that line's spelling of the
    // key; an absent key is appended as a new line.
    for (auto& line : ProductInfo_) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), key)) {
            line = line.substr(0, eq + 1) + value;
            return;
        }
    }
    ProductInfo_.push_back(key + "=" + value);
}

bool TCDTicketOfficeShow::SelectProduct() {
    auto choice = Screens().ShowSearch(ContextText_, kSaleActionName);
    // A cancelled search leaves ProductInfo_ and the loaded product unchanged.
    if (!choice) return false;
    ProductInfo_ = ProductInfoLines(*choice);
    return true;
}

void TCDTicketOfficeShow::GetProductDataInfo() {
    auto text = [this](const char* key) { return ProductInfoValue(key); };
    // A flag is true only for exactly Y.
    auto flag = [this](const char* key) { return ProductInfoValue(key) == "Y"; };
    ProductCode_ = text("ProductCode");
    FullProductName_ = text("FullProductName");
    ProductName_ = text("ProductName");
    HappenTime_ = text("HappenTime");
    PlaceName_ = text("PlaceName");
    UserRegType_ = text("UserRegType");
    MapCode_ = text("MapCode");
    PlaceGroupCode_ = text("PlaceGroupCode");
    OwnerGroupCode_ = text("OwnerGroupCode");
    ProductOwnerGroup_ = text("ProductOwnerGroup");
    CanGift_ = flag("CanGift");
    CanChangeDiscount_ = flag("CanChangeDiscount");
    CanFreeDiscount_ = flag("CanFreeDiscount");
    CanTicketPrice_ = flag("CanTicketPrice");
    CanPrintOriginal_ = flag("CanPrintOriginal");
    CanGiftPrice_ = flag("CanGiftPrice");
    MemberSysEnabled_ = text("MemberSysEnabled");
    PostMemberPurchaInfo_ = text("PostMemberPurchaInfo");
    // A missing or non-numeric rounding sort becomes 0.
    PostTicketPrice_Sort_ = TryStrToInt(text("PostTicketPrice_Sort")).value_or(0);
    ConnectJexByDB_ = text("ConnectJexByDB");
    CanSale_ = flag("CanSale");
    CanForeBook_ = flag("CanForeBook");
}

// --- loads ------------------------------------------------------------------

void TCDTicketOfficeShow::GetPrice() {
    cdsPrice.SetData(Impl().GetPrice(ProductCode_));
    // Pseudo levels for the map's legend, after the real ones.
    for (const char* level : {"L", "S", "X", "Y", "Z"}) {
        cdsPrice.Append();
        cdsPrice.FieldByName("PRICELEVEL").SetAsString(level);
        cdsPrice.Post();
    }
}

void TCDTicketOfficeShow::GetSection() {
    cdsSection.SetData(Impl().GetSection(ProductCode_, SectionCode_));
    // The faces are reloaded with every section load.
    GetTicketFace();
}

void TCDTicketOfficeShow::GetTicketFace() {
    cdsFace.SetData(Impl().GetTicketFace(ProductCode_));
    // Style 1 becomes the current face when it is present; otherwise the cursor stays where
    // SetData left it.
    cdsFace.Locate("TICKETSTYLE", Variant("1"));
}

void TCDTicketOfficeShow::GetSaleClassAndPrivileges() {
    Impl().GetSaleClassAndPrivileges(ProductCode_, cdsSaleClass, cdsSaleClassSecond);
}

void TCDTicketOfficeShow::GetReservePrivilege() {
    cdsReservePrivilege.SetData(Impl().GetReservePrivilegeData(ProductCode_, QORContext_.LoginGroupCode()));
}

void TCDTicketOfficeShow::PrepareSeatFields() {
    // The calculated field is added only once, on the first load that lacks it.
    if (!cdsSeat.FindField("IsEntrepreneur")) cdsSeat.AddCalcField("IsEntrepreneur", platform::FieldType::String, 1);
}

void TCDTicketOfficeShow::RefreshSeat() {
    BusyCursor busy(screens_);
    const std::int64_t start = Ticks();
    // The selection is cleared before the rows are replaced, so the map keeps no seats from the
    // old data.
    Map().ClearSelection();
    cdsSeat.SetData(Impl().RefreshSeat(SectionCode_, ProductCode_));
    PrepareSeatFields();
    Map().UpdateSeat();
    // For example, a load of 1500 ticks is shown as 1.5 seconds.
    ShowUsedTime(Ticks() - start);
}

void TCDTicketOfficeShow::CalcSeatFields(TClientDataSet& ds) {
    platform::TField* field = ds.FindField("IsEntrepreneur");
    if (!field) return;
    const std::string& group = QORContext_.LoginGroupCode();
    std::string value = "N";
    // The owner group or user level A gives Y, and this is checked before the place group, so an
    // owner that is also the place group gets Y. The place group alone gets P, and everyone else
    // gets N.
    if (group == OwnerGroupCode_ || QORContext_.LoginUserLevel() == "A")
        value = "Y";
    else if (group == PlaceGroupCode_)
        value = "P";
    field->SetAsString(value);
}

void TCDTicketOfficeShow::BeforeSeatPost(TClientDataSet& ds) {
    // A seat taken into the selection reaches the server held for the new order.
    if (ds.FieldByName("SELECTED").AsString() != "Y") return;
    ds.FieldByName("ORDERCODE").SetAsString(kTempOrderCode);
    ds.FieldByName("STATUS").SetAsString("B");
}

void TCDTicketOfficeShow::FilterSeatMap() {
    std::vector<std::string> codes;
    if (cdsReservePrivilege.Active()) {
        // Without reserve privileges the code list stays empty, so the owner excludes every
        // reserve kind and other groups see N only.
        for (cdsReservePrivilege.First(); !cdsReservePrivilege.Eof(); cdsReservePrivilege.Next())
            codes.push_back(cdsReservePrivilege.FieldByName("ReserveCode").AsString());
    }
    Map().SetFilter(SeatFilterText(QORContext_.LoginGroupCode(), OwnerGroupCode_, PlaceGroupCode_, codes));
}

bool TCDTicketOfficeShow::ExamData() const {
    // True only when the listed product, the current product and the last loaded product all
    // agree; any difference means the seats on screen are stale.
    return ProductInfoValue("ProductCode") == ProductCode_ && LoadedProductCode_ == ProductCode_;
}

std::string TCDTicketOfficeShow::GetSelectSeatNumByPriceLevel() const {
    std::vector<std::string> lines;
    for (std::string_view level : FPriceLevel) {
        const std::string name(level);
        // One line per level in FPriceLevel, holding the map's selected count for it, such as A=2.
        lines.push_back(name + "=" + std::to_string(Map().GetSelectNumByPriceLevel(name)));
    }
    return JoinLines(lines);
}

void TCDTicketOfficeShow::ShowUsedTime(std::int64_t millis) {
    Map().SetPrompt("共计耗时 " + FloatToStr(static_cast<double>(millis) / 1000.0) + "秒.");
}

// --- policy windows ---------------------------------------------------------------

void TCDTicketOfficeShow::GetSalePoliciesBySuite() {
    cdsSalePoliciesBySuite.SetData(Impl().GetSalePolicies(ProductCode_));
    // The windows sit kPolicyWindowWidth in from the main form's right edge; with no policy
    // windows, left is 0 and nothing is shown.
    const int left = policyWindows_ ? policyWindows_->MainFormWidth() - kPolicyWindowWidth : 0;
    int childTop = 30;
    if (!cdsSalePoliciesBySuite.IsEmpty()) {
        std::vector<std::string> lines;
        auto text = [this](const char* field) { return cdsSalePoliciesBySuite.FieldByName(field).AsString(); };
        for (cdsSalePoliciesBySuite.First(); !cdsSalePoliciesBySuite.Eof(); cdsSalePoliciesBySuite.Next())
            lines.push_back(text("PRICELEVEL") + "=" + "该颜色票购买" + text("TICKETNUM") + "张（" + text("PRICE") +
                            "元/张）总价" + text("TOTALPRICES") + "元");
        // Each line takes 25 pixels, plus 35 for the frame. Two lines give 85, and the child
        // window then starts at 115 instead of 30.
        const int height = 25 * static_cast<int>(lines.size()) + 35;
        childTop = height + 30;
        if (policyWindows_) policyWindows_->ShowSuitePolicies(lines, left, 30, height);
    } else if (policyWindows_) {
        policyWindows_->HideSuitePolicies();
    }
    cdsProductChild.SetData(Impl().GetProductChild(ProductCode_));
    cdsProductChild.First();
    const platform::TField* description = cdsProductChild.FindField("DESCRIPTION");
    // The child description is read from the first row; an empty set or a missing field means no
    // child window.
    const std::string child = description && !cdsProductChild.IsEmpty() ? description->AsString() : std::string();
    if (!policyWindows_) return;
    if (!child.empty())
        policyWindows_->ShowChildPolicy(child, left, childTop);
    else
        policyWindows_->HideChildPolicy();
}

// --- the sale and booking roads ----------------------------------------------------

bool TCDTicketOfficeShow::MoreThanMaxSaleNum() { return Impl().MoreThanMaxSaleNum(SelectedSeatCount_, ProductCode_); }

bool TCDTicketOfficeShow::SaleClassApply() {
    return Impl().SaleClassApply(GetSelectSeatNumByPriceLevel(), cdsSaleClass, cdsSaleClassLevel(),
                                 cdsSaleClassPrivileges());
}

void TCDTicketOfficeShow::DropSelection() {
    Map().ClearSelection();
    cdsSeat.CancelUpdates();
}

bool TCDTicketOfficeShow::ComfirmPlaceReserve() {
    Map().GatherSelectedSeat();
    const int answer = Impl().ComfirmPlaceReserve(cdsSeat.Delta());
    const char* refusal = nullptr;
    // An answer of 2 is always refused and an answer of 1 only when booking; any other answer
    // accepts the selection.
    if (answer == 2)
        refusal = kVenueSeatsMixedText;
    else if (answer == 1 && IsBook_)
        refusal = kVenueSeatsBookedText;
    if (!refusal) return true;
    platform::ShowPromptMessage(refusal, platform::kCaptionPrompt);
    // A refusal also drops the selection and the pending seat edits.
    DropSelection();
    return false;
}

void TCDTicketOfficeShow::TakeCreatedOrder() {
    // The new code is taken from the business object after a successful create.
    OrderCode_ = Impl().OrderCode();
    // The held rows now belong to the new order.
    cdsSeat.DisableControls();
    try {
        platform::TField& order = cdsSeat.FieldByName("ORDERCODE");
        platform::TField& selected = cdsSeat.FieldByName("SELECTED");
        for (cdsSeat.First(); !cdsSeat.Eof(); cdsSeat.Next()) {
            // Only rows still held under kTempOrderCode and still selected move to the new order.
            if (order.AsString() != kTempOrderCode || selected.AsString() != "Y") continue;
            cdsSeat.Edit();
            order.SetAsString(OrderCode_);
            // SELECTED is set to N before Post so that BeforeSeatPost leaves the new order code in
            // place.
            selected.SetAsString("N");
            cdsSeat.Post();
        }
    } catch (const std::exception&) {
        // The order stands; the rows are read again after the order's form.
    }
    // The controls are enabled again whether or not the loop threw.
    cdsSeat.EnableControls();
}

bool TCDTicketOfficeShow::CreateOrderAndBooking() {
    return CreateOrderThrough([this] {
        return Impl().CreateOrderAndBooking(IsBook_, ProductCode_, SectionCode_, SelectedSeatCount_, cdsSeat.Delta());
    });
}

bool TCDTicketOfficeShow::CreateOrderThrough(const std::function<bool()>& create) {
    BusyCursor busy(screens_);
    const std::int64_t start = Ticks();
    // The create step is passed in, so the timing, the busy cursor and the failure handling are
    // the same for every road.
    const bool created = create();
    if (created) {
        TakeCreatedOrder();
    } else {
        // A failed create shows the error and drops the selection; a thrown exception skips both,
        // and also skips the time record.
        platform::ShowErrorMessage(kSeatsTakenText, platform::kCaptionError);
        DropSelection();
    }
    // The time covers the create and the row update, and is kept in OrderCreateMillis_.
    OrderCreateMillis_ = Ticks() - start;
    return created;
}

void TCDTicketOfficeShow::ShowSaleOrderForm() {
    if (screens_) screens_->ShowSaleOrderForm(*this);
}

void TCDTicketOfficeShow::ShowBookingOrderForm() {
    if (screens_) screens_->ShowBookingOrderForm(*this);
}

bool TCDTicketOfficeShow::PrepareOrder() {
    // The checks run in order and stop at the first failure: the sale limit, class eligibility,
    // the venue reserve, then the create; only the last step creates anything.
    return !MoreThanMaxSaleNum() && SaleClassApply() && ComfirmPlaceReserve() && CreateOrderAndBooking();
}

bool TCDTicketOfficeShow::SaleTickets() {
    if (!PrepareOrder()) return false;
    ShowSaleOrderForm();
    return true;
}

bool TCDTicketOfficeShow::BookTickets() {
    if (!PrepareOrder()) return false;
    ShowBookingOrderForm();
    return true;
}

void TCDTicketOfficeShow::RunRoad(bool isBook) {
    // Each road has its own flag, and the flag blocks a second entry into that same road only.
    bool& running = isBook ? bookRunning_ : saleRunning_;
    if (running) return;  // pressed again from inside its own road
    if (!ExamData()) {
        platform::ShowPromptMessage(kSeatDataStaleText, platform::kCaptionPrompt);
        return;
    }
    // Seats on several floors go ahead only after the clerk confirms.
    if (!Map().IsSelectSameFloor() &&
        platform::ShowConfirmMessage(kSeveralFloorsText, platform::kCaptionConfirm) != platform::IDYES)
        return;

    running = true;
    // ActionsChanged lets the screens re-evaluate actSaleUpdate and actBookUpdate, which read the
    // running flags.
    if (screens_) screens_->ActionsChanged();
    const std::int64_t start = Ticks();
    // finish reports the time, clears the flag, refreshes the actions and reloads the seats, so
    // the map shows the result of the sale or its failure.
    auto finish = [this, &running, start] {
        ShowUsedTime(Ticks() - start);
        running = false;
        if (screens_) screens_->ActionsChanged();
        actRefreshSeatExecute();
    };
    {
        BusyCursor busy(screens_);
        // The selected count is taken before the road runs; MoreThanMaxSaleNum and the create both
        // use this count.
        SelectedSeatCount_ = Map().GetSelectedCellCount();
        IsBook_ = isBook;
        try {
            if (isBook)
                BookTickets();
            else
                SaleTickets();
        } catch (...) {
            // The refresh still runs; the road's own failure is what the caller hears.
            try {
                // On an exception finish still runs; any failure of its own is swallowed and the
                // original exception is rethrown.
                finish();
            } catch (...) {
            }
            throw;
        }
    }
    // On the normal path finish runs after the busy cursor is released, and it may throw to the
    // caller.
    finish();
}

void TCDTicketOfficeShow::actSaleExecute() { RunRoad(false); }

void TCDTicketOfficeShow::actBookExecute() { RunRoad(true); }

// --- actions ----------------------------------------------------------------

void TCDTicketOfficeShow::actSelectProductExecute() {
    if (SelectProduct()) {
        // A product different from the loaded one forces a full section choice and a reload of the
        // suite policy windows.
        if (ProductInfoValue("ProductCode") != LoadedProductCode_) {
            SectionLoaded_ = false;
            actSelectSectionExecute();
            GetSalePoliciesBySuite();
        }
    } else if (ProductCode_.empty()) {
        // Cancelling the search when no product was ever loaded closes the main form.
        Screens().CloseMainForm();
    }
}

void TCDTicketOfficeShow::actSelectSectionExecute() {
    try {
        const std::string listProduct = ProductInfoValue("ProductCode");
        const std::string section = Screens().SelectSection(ContextText_, listProduct);
        if (section.empty()) {
            // A cancelled section choice points the product list back at the current product, or
            // closes the form when no section was ever loaded.
            if (!SectionCode_.empty())
                SetProductInfoValue("ProductCode", ProductCode_);
            else
                Screens().CloseMainForm();
            return;
        }
        // Choosing the already loaded section again does nothing.
        if (section == SectionCode_ && SectionLoaded_) return;
        const std::int64_t start = Ticks();
        // The product data is reloaded only for a new or unloaded product, and only while no
        // section is loaded.
        if ((listProduct != ProductCode_ || LoadedProductCode_ != ProductCode_) && !SectionLoaded_) {
            GetProductDataInfo();
            GetPrice();
            GetSaleClassAndPrivileges();
            GetReservePrivilege();
        }
        SectionCode_ = section;
        // The order matters: first the section and its faces, then the map's section layout, the
        // filter, and the seats that fill it.
        GetSection();
        Map().ClearData();
        Map().UpdateSection();
        FilterSeatMap();
        RefreshSeat();
        Screens().SectionShown(FullProductName_);
        // LoadedProductCode_ is set only after the seats load, so a failure before this point
        // leaves ExamData false and the next refresh asks for a section again.
        LoadedProductCode_ = ProductCode_;
        LoadAndShowSectionPIC();
        SectionLoaded_ = true;
        ShowUsedTime(Ticks() - start);
    } catch (const std::exception& e) {
        // Any load failure is shown with the caught message, and SectionLoaded_ keeps its earlier
        // value.
        platform::ShowErrorMessage(std::string(kSectionLoadError) + e.what(), "错误");
    }
}

void TCDTicketOfficeShow::actRefreshSeatExecute() {
    // Stale data, or no loaded section, turns a refresh into a new section choice.
    if (ExamData() && SectionLoaded_)
        RefreshSeat();
    else
        actSelectSectionExecute();
}

void TCDTicketOfficeShow::actClearSelectedExecute() { Map().ClearSelection(); }

bool TCDTicketOfficeShow::actSaleUpdate(bool cartOpen) const {
    // A sale needs a section, a map with selected seats, the sale right, a closed cart and no sale
    // road running; the booking check mirrors it with the booking right.
    return !SectionCode_.empty() && map_ && map_->GetSelectedCellCount() > 0 && CanSale_ && !cartOpen &&
           !saleRunning_;
}

bool TCDTicketOfficeShow::actBookUpdate(bool cartOpen) const {
    return !SectionCode_.empty() && map_ && map_->GetSelectedCellCount() > 0 && CanForeBook_ && !cartOpen &&
           !bookRunning_;
}

bool TCDTicketOfficeShow::actrepSaleUpdate(bool cartOpen) const {
    // A repeat sale needs no selected seats.
    return !SectionCode_.empty() && CanSale_ && !cartOpen;
}

std::string TCDTicketOfficeShow::ActionNeed(TSaleAction action, bool cartOpen) const {
    using A = TSaleAction;
    // Returns an empty string when the action can run and otherwise the first reason it cannot;
    // the section-picture and cart-view actions are checked on their own.
    if (action == A::SectionPicture) return SectionPictureAvailable_ ? "" : "本区域没有区域图";
    if (action == A::BatchShow) {
        if (!CartEnabled) return "本售票点未启用购物车";
        return CartOpen() ? "" : "购物车中还没有座位：请先选座并点“放入购物车”";
    }
    if (SectionCode_.empty()) return "请先选择演出和区域";
    // Booking is checked against the booking right, and every other action against the sale right.
    if (action == A::Book ? !CanForeBook_ : !CanSale_)
        return action == A::Book ? "您没有本场演出的预订权限" : "您没有本场演出的售票权限";
    if (action == A::Batch && !CartEnabled) return "本售票点未启用购物车";
    if (action != A::Batch && cartOpen) return "购物车打开时不可用：请先结算或释放购物车";
    // Every action except RepSale needs selected seats on the map, and Batch is the only action
    // allowed with the cart open.
    if (action != A::RepSale && !(map_ && map_->GetSelectedCellCount() > 0)) return "请先在座位图上选择座位";
    return {};
}

}  // namespace qor
