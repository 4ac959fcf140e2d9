#include "CDTicketOfficeOrderShow.h"

#include <array>
#include <stdexcept>

#include "CDTicketOfficeShow.h"
#include "Currency.h"
#include "OrderShowInternal.h"
#include "PolicyPricing.h"
#include "QORError.h"
#include "StringUtils.h"
#include "TicketOfficeShowDM.h"
#include "TicketOfficeShowImpl.h"

namespace qor {

// Starts null; nothing in this file assigns it.
TCDTicketOfficeOrderShow* CDTicketOfficeOrderShow = nullptr;

using platform::FieldDef;
using platform::FieldType;
using platform::TClientDataSet;
using platform::TField;
using platform::Variant;

namespace order_show {

// Every use of the business object goes through here, so a missing global ends the call with
// std::logic_error rather than a null dereference.
TTicketOfficeShowImpl& Impl() {
    if (!TicketOfficeShowImpl) throw std::logic_error("no business object");
    return *TicketOfficeShowImpl;
}

// The seat map, price and section sets used by gathering and policy pricing live in this module;
// same throwing guard as Impl.
TCDTicketOfficeShow& Main() {
    if (!CDTicketOfficeShow) throw std::logic_error("no seat-sale module");
    return *CDTicketOfficeShow;
}

// Holds the policy list, its level terms and privileges, and the ID-type list; same throwing
// guard.
TTicketOfficeShowDM& SaleClassModule() {
    if (!TicketOfficeShowDM) throw std::logic_error("no sale-class module");
    return *TicketOfficeShowDM;
}

// Text is for string fields with a size; Typed is for everything else, with size 0. Only Nested
// fills the last member, the child layout.
FieldDef Text(const char* name, int size, bool required) { return {name, FieldType::String, size, required, {}}; }
FieldDef Typed(const char* name, FieldType type, bool required) { return {name, type, 0, required, {}}; }

}  // namespace order_show

using namespace order_show;

namespace {

// The key of the third client level DataModuleCreate lists.
constexpr const char* kOrdinaryLevel = "3";

// One row per payment of the order. PKID is numbered by the OnNewRecord handler in
// PrepareOrderDetails, and RELACCEPTABLES feeds the TOTALGATHER aggregate.
std::vector<FieldDef> AccountLayout() {
    return {Text("NODECODE", 2),           Typed("PKID", FieldType::Integer),
            Text("ORDERCODE", 10),         Text("PAYMODECODE", 1, true),
            Text("CREDITCARDSTYLECODE", 18), Typed("RELACCEPTABLES", FieldType::Float, true),
            Text("CREDITCARDCODE", 22)};
}

// One row per price level, shared by the nested qryDiscount set and the standalone cdslevelprice
// copy.
std::vector<FieldDef> DiscountLayout() {
    return {Text("NODECODE", 2, true),          Text("ORDERCODE", 8, true),
            Text("PRICELEVEL", 1, true),        Typed("SEATAMOUNT", FieldType::Integer),
            Typed("DISCOUNT", FieldType::SmallInt), Typed("PRICE", FieldType::Float),
            Typed("TICKETPRICE", FieldType::Float), Typed("TOTALPRICE", FieldType::Float),
            Text("PRINTORIGINAL", 1)};
}

// Layout of the nested qryOrderClientInfo set.
std::vector<FieldDef> ClientInfoLayout() {
    return {Text("NAME", 20, true),     Typed("IDENTTYPEID", FieldType::SmallInt), Text("IDNUM", 20),
            Text("NODECODE", 2),        Typed("PKID", FieldType::Integer, true),   Text("CADDRESS", 100),
            Text("POST", 8),            Text("SEX", 1),                            Text("TEL", 24),
            Text("CLIENTLEVEL", 1),     Text("PRODUCTCODE", 8, true),              Text("ORDERCODE", 10, true),
            Typed("SEATCODE", FieldType::Integer, true), Text("USERREGTYPE", 1, true)};
}

// The customer row nested as SQLForeBookClient; its CADDRESS takes 128 characters.
std::vector<FieldDef> ClientLayout() {
    return {Text("NODECODE", 2),    Typed("PKID", FieldType::Integer), Text("ORDERCODE", 10), Text("PRODUCTCODE", 10),
            Text("CNAME", 64),      Text("ENAME", 64),                 Text("SEX", 1),        Text("CADDRESS", 128),
            Text("EADDRESS", 128),  Text("TEL", 24),                   Text("CLIENTLEVEL", 1), Text("SALESORT", 2),
            Text("REMARK", 255),    Typed("IDENTTYPEID", FieldType::Integer), Text("IDENTCODE", 32),
            Text("CELLPHONE", 24),  Text("COMMENT", 255)};
}

// A DataSet-typed field whose children define the set later reached through NestedDataSet().
FieldDef Nested(const char* name, std::vector<FieldDef> children) {
    return {name, FieldType::DataSet, 0, false, std::move(children)};
}

// The order row itself; the payment, level, client-info and customer sets are nested inside it as
// fields.
std::vector<FieldDef> OrderLayout() {
    const FieldType time = FieldType::DateTime;
    return {Text("NODECODE", 2),        Text("ORDERCODE", 10),      Text("DOMAINCODE", 1),
            Text("PRODUCTCODE", 10),    Text("BARCODE", 26),        Text("SECTIONCODE", 10),
            Text("PRINTTICKET", 1),     Text("ORDERSTATUS", 1),     Text("ORDERPASSWORD", 14),
            Text("LASTTICKETCODE", 8),  Typed("ENDTIME", time),     Typed("RECEIVABLES", FieldType::Float),
            Typed("SEATCOUNT", FieldType::Integer), Text("SYSTEMBOOKING", 1), Text("CREATENODE", 2),
            Text("CREATEGROUP", 5),     Text("CREATEUSER", 10),     Typed("CREATETIME", time),
            Text("TERMINALCODE", 5),    Text("DISCOUNTMENDER", 10), Typed("DISCOUNTCHANGETIME", time),
            Text("PAYEENODE", 2),       Text("PAYEEGROUP", 5),      Text("PAYEE", 10),
            Typed("GATHERINGTIME", time), Text("GATHERINGPLACE", 5), Text("ISGIFT", 1),
            Text("ISPRINTPRICE", 1),    Nested("qryAccount", AccountLayout()), Nested("qryDiscount", DiscountLayout()),
            Text("SALECLASSCODE", 8),   Text("ISSUITE", 1),         Text("ISPLACERESERVE", 2),
            Nested("qryOrderClientInfo", ClientInfoLayout()), Text("OrderFrom", 1), Text("ClientType", 1),
            Typed("MemberID", FieldType::Integer), Text("InvoiceHead", 64), Text("PayModeCode", 1),
            Text("FetchWay", 1),        Text("MEMBERCLASSID", 16),  Nested("SQLForeBookClient", ClientLayout()),
            Text("ISFeeMember", 5),     Text("ISONECARD", 1),       Text("MEMBERGROUP", 20),
            Text("MEMBERCARDNO", 32),   Typed("FAILTIME", time)};
}

// The seats of the order (full rows of the main module's changed seats) and
// the print list share their fields; only the sizes differ.
std::vector<FieldDef> SeatLayout(int orderCodeSize, FieldType xy) {
    // cdsSeatInfo calls this with a 10-character order code and Integer coordinates; cdsSeat calls
    // it with 16 and SmallInt.
    const FieldType small = FieldType::SmallInt;
    return {Text("NODECODE", 2),   Typed("SEATCODE", FieldType::Integer), Typed("FLOORNO", small),
            Typed("ROWNO", small), Typed("SEATNO", small),               Text("ISADDITION", 1),
            Text("ORDERCODE", orderCodeSize), Text("STATUS", 1),         Text("KIND", 1),
            Text("PRICELEVEL", 1), Typed("X", xy),                       Typed("Y", xy),
            Text("SELECTED", 1)};
}

// cdsPayModeBrief sorts these rows by Display.
std::vector<FieldDef> PayModeLayout() {
    return {Text("PayModeCode", 20), Text("IsPrintNote", 1), Text("CName", 20), Text("EName", 16),
            Text("Display", 2)};
}

// A filter value in quotes, inner quotes doubled.
std::string Quoted(const std::string& value) {
    // Each quote is written twice, so AB'C becomes 'AB''C' and stays one literal inside the filter
    // text.
    std::string out = "'";
    for (char c : value) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// Fields are added in layout order and must all be present before the set's CreateDataSet.
void Declare(TClientDataSet& ds, const std::vector<FieldDef>& layout) {
    for (const FieldDef& def : layout) ds.AddField(def);
}

}  // namespace

// Feeds the STATUSNAME calculated field. A code that is not in the table, including an empty one,
// gives an empty name.
std::string OrderStatusName(const std::string& status) {
    static constexpr std::pair<const char*, const char*> kNames[] = {
        {"N", "(新订单)"}, {"B", "已定座"}, {"P", "收款中"}, {"A", "已记帐"}, {"O", "已出票"}};
    for (const auto& [code, name] : kNames)
        if (status == code) return name;
    return {};
}

// Layouts come first because DataModuleCreate writes into cdsClientLevel, which must already be
// created. DataModuleCreate also reaches the business object and the sale-class module, so
// construction throws if either global is missing.
TCDTicketOfficeOrderShow::TCDTicketOfficeOrderShow() {
    DeclareDataSets();
    DataModuleCreate();
}

TCDTicketOfficeOrderShow::~TCDTicketOfficeOrderShow() = default;

IOrderShowControls& TCDTicketOfficeOrderShow::Controls() const {
    // Without a dialog (batch runs, benchmarks) the control writes go nowhere.
    static TQuietOrderShowControls none;
    return controls_ ? *controls_ : none;
}

// Same fallback as Controls, for the batch controls pointer.
IOrderShowControls& TCDTicketOfficeOrderShow::BatchControls() const {
    static TQuietOrderShowControls none;
    return batchControls_ ? *batchControls_ : none;
}

void TCDTicketOfficeOrderShow::DeclareDataSets() {
    Declare(cdsOrder, OrderLayout());
    // STATUSNAME is recomputed from ORDERSTATUS through OrderStatusName whenever the row's
    // calculated fields are refreshed.
    cdsOrder.AddCalcField("STATUSNAME", FieldType::String, 16);
    cdsOrder.OnCalcFields = [](TClientDataSet& ds) {
        ds.FieldByName("STATUSNAME").SetAsString(OrderStatusName(ds.FieldByName("ORDERSTATUS").AsString()));
    };
    cdsOrder.CreateDataSet();
    // The nested sets are only reachable through cdsOrder's fields once it is created, so the
    // aggregates and handler go on after CreateDataSet.
    PrepareOrderDetails();

    Declare(cdsSeatInfo, SeatLayout(10, FieldType::Integer));
    cdsSeatInfo.AddCalcField("SectionName", FieldType::String, 64);
    cdsSeatInfo.AddCalcField("RowName", FieldType::String, 16);
    // The handler captures this; the dataset is a member, so it cannot outlive the module.
    cdsSeatInfo.OnCalcFields = [this](TClientDataSet& ds) { cdsSeatInfoCalcFields(ds); };
    // Index and filter are set before creation, so the set is filtered from its first row.
    cdsSeatInfo.SetIndexFieldNames(kSeatInfoIndex);
    cdsSeatInfo.SetFilter(kSeatInfoFilter);
    cdsSeatInfo.SetFiltered(true);
    cdsSeatInfo.CreateDataSet();

    Declare(cdsSeat, SeatLayout(16, FieldType::SmallInt));
    cdsSeat.SetFilter(kPrintSeatFilter);
    cdsSeat.SetFiltered(true);
    cdsSeat.CreateDataSet();

    DeclareTicket();

    Declare(cdslevelprice, DiscountLayout());
    cdslevelprice.CreateDataSet();

    // Filled with three fixed levels in DataModuleCreate.
    cdsClientLevel.AddField("ClientLevel", FieldType::String, 1);
    cdsClientLevel.AddField("LevelName", FieldType::String, 20);
    cdsClientLevel.CreateDataSet();

    Declare(cdsPayModeBrief, PayModeLayout());
    cdsPayModeBrief.SetIndexFieldNames("Display");
    cdsPayModeBrief.CreateDataSet();

    cdsPayModeMoney.AddField("PayModeCode", FieldType::String, 20);
    cdsPayModeMoney.AddField("CName", FieldType::String, 20);
    cdsPayModeMoney.AddField("PayMoney", FieldType::Float);
    cdsPayModeMoney.AddField("Remark", FieldType::String, 20);
    cdsPayModeMoney.CreateDataSet();
    // The pay-mode code stays in the row but is hidden from the grid, which shows the labelled
    // name, money and remark.
    cdsPayModeMoney.FieldByName("PayModeCode").Visible = false;
    cdsPayModeMoney.FieldByName("CName").DisplayLabel = "支付方式";
    cdsPayModeMoney.FieldByName("PayMoney").DisplayLabel = "支付金额";
    cdsPayModeMoney.FieldByName("Remark").DisplayLabel = "备注";
    // TotalPay is the sum of PayMoney over all pay lines.
    cdsPayModeMoney.AddAggregate("TotalPay", "SUM(PayMoney)");
    cdsPayModeMoney.SetAggregatesActive(true);
}

// Runs at construction and again after each GetOrderData replaces the order data. The
// FindAggregate guards keep a rerun from adding an aggregate twice. For example, rows 80×3 and
// 50×2 give TOTALSEAT 5 and TOTALMONEY 340.
void TCDTicketOfficeOrderShow::PrepareOrderDetails() {
    TClientDataSet& levels = cdsDiscount();
    levels.SetIndexFieldNames("PRICELEVEL");
    if (!levels.FindAggregate("TOTALSEAT")) levels.AddAggregate("TOTALSEAT", "SUM(SEATAMOUNT)");
    if (!levels.FindAggregate("TOTALMONEY")) levels.AddAggregate("TOTALMONEY", "SUM(TICKETPRICE*SEATAMOUNT)");
    levels.SetAggregatesActive(true);

    TClientDataSet& account = cdsOrderAccount();
    if (!account.FindAggregate("TOTALGATHER")) account.AddAggregate("TOTALGATHER", "SUM(RELACCEPTABLES)");
    account.SetAggregatesActive(true);
    // New payment rows take the module's node and order codes, and PKID is one more than the
    // current count, so the first row gets 1. The handler reads NodeCode_ and OrderCode_ at append
    // time, so SetContext and GetOrderData must run first.
    account.OnNewRecord = [this](TClientDataSet& ds) {
        ds.FieldByName("NODECODE").SetAsString(NodeCode_);
        ds.FieldByName("ORDERCODE").SetAsString(OrderCode_);
        ds.FieldByName("PKID").SetAsInteger(ds.RecordCount() + 1);
    };
}

// This accessor and the three below it reach the child sets through their nested fields in
// cdsOrder.
TClientDataSet& TCDTicketOfficeOrderShow::cdsOrderAccount() const {
    return cdsOrder.FieldByName("qryAccount").NestedDataSet();
}

TClientDataSet& TCDTicketOfficeOrderShow::cdsDiscount() const {
    return cdsOrder.FieldByName("qryDiscount").NestedDataSet();
}

TClientDataSet& TCDTicketOfficeOrderShow::cdsClientInfoBrief() const {
    return cdsOrder.FieldByName("qryOrderClientInfo").NestedDataSet();
}

TClientDataSet& TCDTicketOfficeOrderShow::cdsClient() const {
    return cdsOrder.FieldByName("SQLForeBookClient").NestedDataSet();
}

// Empties the client levels before refilling, so a second run does not duplicate them. The levels
// are appended as 1, 2 and then the ordinary level, and the cursor is left on the first. The
// eligible-policy list is cleared and the ID types and pay modes are loaded.
void TCDTicketOfficeOrderShow::DataModuleCreate() {
    CreateSubsidyClient();
    // The outside payment package's cash object is made here first once the module holds it.
    GroupMoneyData.Close();
    cdsClientLevel.EmptyDataSet();
    for (const auto& [level, name] : {std::pair{"1", "大客户"}, {"2", "重要"}, {kOrdinaryLevel, "普通"}}) {
        cdsClientLevel.Append();
        cdsClientLevel.FieldByName("ClientLevel").SetAsString(level);
        cdsClientLevel.FieldByName("LevelName").SetAsString(name);
        cdsClientLevel.Post();
    }
    cdsClientLevel.First();
    EligibleList_.clear();
    Impl().GetIDTypeBriefData(SaleClassModule().cdsIDTypeBrief);
    GetPayModeData();
}

// The text is parsed into a local context only to take the login node and user codes. The
// QORContext_ member used for privileges is not changed here.
void TCDTicketOfficeOrderShow::SetContext(const std::string& text) {
    ContextText_ = text;
    TQORContext context;
    context.SetAsString(text);
    NodeCode_ = context.LoginNodeCode();
    UserCode_ = context.LoginUserCode();
}

// --- the order ---------------------------------------------------------------------

void TCDTicketOfficeOrderShow::GetOrderData() {
    // Replaces the whole order, child sets included, with the business object's data, then
    // reapplies the aggregates and new-row handler, keeps a file copy, and takes the order code
    // from the first row.
    cdsOrder.SetData(Impl().OrderData().Data());
    PrepareOrderDetails();
    cdsOrder.SaveToFile(kOrderFileName);
    cdsOrder.First();
    OrderCode_ = cdsOrder.FieldByName("ORDERCODE").AsString();
}

// Writes one level row for every entry of FPriceLevel, even one with no seats. Each row gets the
// level's price and discount 100. For example, 3 seats at a level priced 80 and none at one priced
// 50 give rows with TOTALPRICE 240 and 0, so SEATCOUNT is 3 and RECEIVABLES is 240.
void TCDTicketOfficeOrderShow::OrderGather() {
    GetOrderData();
    TCDTicketOfficeShow& main = Main();
    TClientDataSet& seats = main.cdsSeat;
    TClientDataSet& prices = main.cdsPrice;
    TClientDataSet& levels = cdsDiscount();

    // The map stays as it is while its dataset is filtered to the order.
    platform::ScopedDisableControls off(seats);
    // Declared after the controls guard, so it is destroyed first: the filter comes off on any
    // exit, including a throw from Lookup or Post, before the map's controls are re-enabled.
    struct Unfilter {
        TClientDataSet& ds;
        ~Unfilter() { ds.SetFiltered(false); }
    } unfilter{seats};
    // One filter pass over the section, then the order's few rows per level.
    seats.SetFilter("ORDERCODE = " + Quoted(OrderCode_));
    seats.SetFiltered(true);
    // A seat whose PRICELEVEL matches no entry of FPriceLevel is not counted anywhere.
    std::array<int, FPriceLevel.size()> counts{};
    const TField& seatLevel = seats.FieldByName("PRICELEVEL");
    for (seats.First(); !seats.Eof(); seats.Next()) {
        const std::string level = seatLevel.AsString();
        for (std::size_t i = 0; i < FPriceLevel.size(); ++i)
            if (level == FPriceLevel[i]) ++counts[i];
    }

    int totalSeats = 0;
    Currency amount;
    for (std::size_t i = 0; i < FPriceLevel.size(); ++i) {
        const std::string level(FPriceLevel[i]);
        const int n = counts[i];
        totalSeats += n;
        Currency price;
        // The price stays zero when the price set is closed or the lookup finds no number.
        if (prices.Active()) {
            const Variant value = prices.Lookup("PRICELEVEL", {Variant(level)}, "PRICE");
            if (value.IsNumber()) price = Currency::FromDouble(value.AsNumber());
        }
        // The sum is kept in Currency and converted to double only when written.
        amount += price * n;
        levels.Append();
        levels.FieldByName("NODECODE").SetAsString(NodeCode_);
        levels.FieldByName("ORDERCODE").SetAsString(OrderCode_);
        levels.FieldByName("PRICELEVEL").SetAsString(level);
        levels.FieldByName("PRICE").SetAsFloat(price.ToDouble());
        levels.FieldByName("TOTALPRICE").SetAsFloat((price * n).ToDouble());
        levels.FieldByName("SEATAMOUNT").SetAsInteger(n);
        levels.FieldByName("TICKETPRICE").SetAsFloat(price.ToDouble());
        levels.FieldByName("DISCOUNT").SetAsInteger(100);
        levels.FieldByName("PRINTORIGINAL").SetAsString("N");
        levels.Post();
    }
    // The copy keeps the undiscounted level rows; a later free discount rewrites only cdsDiscount.
    cdslevelprice.SetData(levels.Data());

    cdsOrder.Edit();
    cdsOrder.FieldByName("SEATCOUNT").SetAsInteger(totalSeats);
    cdsOrder.FieldByName("RECEIVABLES").SetAsFloat(amount.ToDouble());
    // Gathering leaves the order without a policy, suite or gift flag; SaleClassApply sets them
    // again.
    cdsOrder.FieldByName("SALECLASSCODE").SetAsString("");
    cdsOrder.FieldByName("ISSUITE").SetAsString("N");
    cdsOrder.FieldByName("ISGIFT").SetAsString("N");
    cdsOrder.Post();
}

// Each list line has the form code=value. A policy is offered only when the value trims to 0 and
// the code is found, so a line like AB=0 marks AB, while AB=1 or a line with no = marks nothing.
void TCDTicketOfficeOrderShow::GetSalePolicy() {
    EligibleList_ = Impl().SaleClassApplyList();
    TTicketOfficeShowDM& dm = SaleClassModule();
    TClientDataSet& policies = dm.cdsSaleClass;
    // The filter comes off before the data is reloaded and located, so every policy can be found;
    // only rows marked Y are shown again afterwards.
    policies.SetFiltered(false);
    dm.SetSaleClassData(Main().cdsSaleClass.Data());
    // The first failure ends the whole loop, so lines after it stay unmarked as well.
    try {
        for (const std::string& line : EligibleList_) {
            const auto eq = line.find('=');
            if (eq == std::string::npos || Trim(line.substr(eq + 1)) != "0") continue;
            if (!policies.Locate("SALECLASSCODE", Variant(line.substr(0, eq)))) continue;
            policies.Edit();
            policies.FieldByName("ISView").SetAsString("Y");
            policies.Post();
        }
    } catch (const std::exception&) {
        // A policy that cannot be marked is simply not offered.
    }
    policies.SetFilter(" ISView = 'Y'");
    policies.SetFiltered(true);
    policies.First();
}

// Each lookup field is added only once. FloorName is skipped while the seat-sale module has no
// floor set.
void TCDTicketOfficeOrderShow::PrepareSeatInfoFields() {
    TCDTicketOfficeShow& main = Main();
    if (!cdsSeatInfo.FindField("Price"))
        cdsSeatInfo.AddLookupField("Price", FieldType::Float, 0, main.cdsPrice, "PRICELEVEL", "PRICELEVEL", "PRICE");
    if (!cdsSeatInfo.FindField("FloorName") && main.cdsFloor())
        cdsSeatInfo.AddLookupField("FloorName", FieldType::String, 16, *main.cdsFloor(), "FLOORNO", "FLOORNO", "NAME");
}

// SectionName comes from whatever row the section set's cursor is on. RowName comes from the first
// entry in the floor's nested qryRow rows whose ROWNO equals the seat's. A missing module, floor
// set or column leaves the fields unset.
void TCDTicketOfficeOrderShow::cdsSeatInfoCalcFields(TClientDataSet& ds) {
    TCDTicketOfficeShow* main = CDTicketOfficeShow;
    if (!main) return;
    TClientDataSet& sections = main->cdsSection;
    if (sections.Active() && !sections.IsEmpty())
        ds.FieldByName("SectionName").SetAsString(sections.FieldByName("CNAME").AsString());
    TClientDataSet* floors = main->cdsFloor();
    if (!floors || !floors->Active()) return;
    const Variant rows = floors->Lookup("FLOORNO", {ds.FieldByName("FLOORNO").Value()}, "qryRow");
    if (!rows.IsDataSet() || !rows.GetDataSet()) return;
    const platform::DataPacket& packet = *rows.GetDataSet();
    const int rowNo = packet.FieldIndex("ROWNO"), name = packet.FieldIndex("NAME");
    if (rowNo < 0 || name < 0) return;
    const Variant seatRow = ds.FieldByName("ROWNO").Value();
    for (const platform::PacketRow& row : packet.rows) {
        const Variant& value = row.values[static_cast<std::size_t>(rowNo)];
        // Both sides are compared as numbers, so row numbers held as different numeric kinds still
        // match.
        if (!value.IsNumber() || !seatRow.IsNumber() || value.AsNumber() != seatRow.AsNumber()) continue;
        const Variant& text = row.values[static_cast<std::size_t>(name)];
        if (text.IsString()) ds.FieldByName("RowName").SetAsString(text.GetString());
        return;
    }
}

bool TCDTicketOfficeOrderShow::SaleClassApply(const std::string& saleClassCode) {
    return SaleClassApplyOn(Controls(), saleClassCode);
}

// The seat info is rebuilt from the seat map's pending changes before any check. A blank code
// therefore still refreshes the seats and only then returns false. The call also returns false
// when the policy is not found or PolicyCalculate fails; only success touches the controls.
bool TCDTicketOfficeOrderShow::SaleClassApplyOn(IOrderShowControls& controls, const std::string& saleClassCode) {
    TClientDataSet& seats = Main().cdsSeat;
    PrepareSeatInfoFields();
    {
        platform::ScopedDisableControls off(cdsSeatInfo);
        cdsSeatInfo.EmptyDataSet();
        cdsSeatInfo.AppendData(seats.Delta());
        cdsSeatInfo.First();
    }
    // A code of only spaces counts as no policy.
    if (Trim(saleClassCode).empty()) return false;

    TTicketOfficeShowDM& dm = SaleClassModule();
    // The policy box stands on the policy it shows.
    if (!dm.cdsSaleClass.Locate("SALECLASSCODE", Variant(saleClassCode))) return false;
    // Reprices the order and its level and payment rows for the policy, and fills the sale sort,
    // action, policy code and gift flag members.
    if (!Impl().PolicyCalculate(cdsOrder, cdsDiscount(), cdsOrderAccount(), cdsSeatInfo, saleClassCode, "N",
                                PostTicketPrice_Sort_, SaleSort_, Action_, SaleClassCode_, IsGift_, dm.cdsSaleClass,
                                dm.cdsSaleClassLevel()))
        return false;

    TClientDataSet& terms = dm.cdsSaleClassLevel();
    // With no terms, or a null DISCOUNT, the discount box is emptied and disabled.
    const TField* discount = terms.Active() && !terms.IsEmpty() ? terms.FindField("DISCOUNT") : nullptr;
    if (!discount || discount->IsNull()) {
        controls.SetDiscountText("");
        controls.SetDiscountEnabled(false);
    } else {
        controls.SetDiscountEnabled(true);
        controls.SetDiscountText(discount->AsString());
    }
    if (!dm.cdsSaleClass.IsEmpty()) {
        controls.SetPrintPriceChecked(dm.cdsSaleClass.FieldByName("ISPRINTED").AsString() == "Y");
        controls.SetPrintOriginalChecked(dm.cdsSaleClass.FieldByName("ISPRINTORIGINALLY").AsString() == "Y");
    }
    bool canChangeDiscount = false, canChangePrint = false;
    Impl().SaleClassPrivilegeApply(QORContext_.LoginUserLevel(), QORContext_.LoginGroupCode(), saleClassCode,
                                   MemberClassID_, canChangeDiscount, canChangePrint, dm.cdsSaleClassPrivileges());
    // The privilege result overrides the enable state set above, so a policy with a discount still
    // leaves the box disabled when the user may not change it.
    controls.SetDiscountEnabled(canChangeDiscount);
    controls.SetPrintControlsEnabled(canChangePrint);
    // Shows the receivables as PolicyCalculate left them.
    controls.SetReceivables(cdsOrder.FieldByName("RECEIVABLES").AsFloat());
    return true;
}

void TCDTicketOfficeOrderShow::SetOrderDiscountAndMoney(const std::string& discountText) {
    std::string payMode = kCashPayMode;
    // Falls back to kCashPayMode whenever the dialog reports an empty pay-mode code.
    if (const std::string shown = Controls().PayModeCode(); !shown.empty()) payMode = shown;
    SetOrderDiscountAndMoneyWith(discountText, payMode);
}

void TCDTicketOfficeOrderShow::SetOrderDiscountAndMoneyWith(const std::string& discountText,
                                                            const std::string& payModeCode) {
    // Text that is not an integer throws ConvertError, and no level is changed. The value's range
    // is not checked here.
    const std::optional<std::int32_t> parsed = TryStrToInt(discountText);
    if (!parsed) throw ConvertError("'" + discountText + "' is not a valid integer value");
    const int d = *parsed;

    TClientDataSet& levels = cdsDiscount();
    TField& discount = levels.FieldByName("DISCOUNT");
    const TField& price = levels.FieldByName("PRICE");
    const TField& seats = levels.FieldByName("SEATAMOUNT");
    TField& ticketPrice = levels.FieldByName("TICKETPRICE");
    TField& totalPrice = levels.FieldByName("TOTALPRICE");
    double total = 0;
    {
        platform::ScopedDisableControls off(levels);
        for (levels.First(); !levels.Eof(); levels.Next()) {
            // Here the level total is the rounded ticket price times the seats.
            const double p = FreeDiscountTicketPrice(price.AsFloat(), d, PostTicketPrice_Sort_);
            const int n = seats.AsInteger();
            levels.Edit();
            discount.SetAsInteger(d);
            ticketPrice.SetAsFloat(p);
            totalPrice.SetAsFloat(n * p);
            levels.Post();
            total += n * p;
        }
    }
    // The receivables become the sum of the new level totals, replacing what gathering or a policy
    // set.
    cdsOrder.Edit();
    cdsOrder.FieldByName("RECEIVABLES").SetAsFloat(total);
    cdsOrder.Post();
    SetCurrentPayMoney(total, &payModeCode);
}

// Writes the amount into the payment set's current row only, so with several payment rows the
// others keep their values. A null code leaves that row's pay mode as it was.
void TCDTicketOfficeOrderShow::SetCurrentPayMoney(double amount, const std::string* payModeCode) {
    TClientDataSet& account = cdsOrderAccount();
    account.Edit();  // appends the row into an empty set
    account.FieldByName("RELACCEPTABLES").SetAsFloat(amount);
    if (payModeCode) account.FieldByName("PAYMODECODE").SetAsString(*payModeCode);
    account.Post();
}

}  // namespace qor
