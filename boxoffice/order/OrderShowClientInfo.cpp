// Customer info and the delivery note of the sale dialog's order.

#include "OrderShowClientInfo.h"

#include "CDTicketOfficeOrderShow.h"
#include "Currency.h"
#include "FormatUtils.h"
#include "OrderShowInternal.h"
#include "QORDialog.h"
#include "StringUtils.h"
#include "TicketOfficeShowImpl.h"

namespace qor {

using order_show::Text;
using order_show::Typed;
using platform::FieldType;
using platform::TClientDataSet;
using platform::Variant;

namespace {

// The items text of the delivery note ends each line with CR LF.
constexpr const char* kLineEnd = "\r\n";

// Labels are set only after CreateDataSet, once the fields exist and can be looked up by name.
void Declare(TClientDataSet& ds, std::initializer_list<std::pair<platform::FieldDef, const char*>> fields) {
    for (const auto& [def, label] : fields) ds.AddField(def);
    ds.CreateDataSet();
    for (const auto& [def, label] : fields) ds.FieldByName(def.name).DisplayLabel = label;
}

// A number as the server stores it: the integer of the text, else -1.
Variant NumberOr(const std::string& text, int fallback) {
    // Spaces are trimmed first. Example: " 12 " gives 12, while "" or "A1" gives the fallback.
    const auto value = TryStrToInt(Trim(text));
    return value ? Variant(*value) : Variant(fallback);
}

}  // namespace

// A header of date and product name comes first, then price×count pairs, two per line. Example:
// rows 80×2, 0×5, 120×1 and 180×3 give "80×2 120×1 " and then "180×3 "; the zero-price row is
// dropped.
std::string ShippingItemsText(TClientDataSet& levels, DateTime happenTime, const std::string& productName) {
    std::string text = FormatDateTime("mm月dd日", happenTime) + "《" + productName + "》" + kLineEnd;
    // Read by position: the level rows' cursor stays where it is.
    const platform::TField& price = levels.FieldByName("PRICE");
    const platform::TField& seats = levels.FieldByName("SEATAMOUNT");
    std::string line;
    int onLine = 0;
    for (int recNo = 1; recNo <= levels.RecordCount(); ++recNo) {
        // Rows are read by record number through ValueAt, so the loop never moves the set's
        // cursor.
        const Variant p = levels.ValueAt(recNo, price), n = levels.ValueAt(recNo, seats);
        const double priceValue = p.IsNumber() ? p.AsNumber() : 0;
        // A value that is not a number counts as 0 and its row is skipped; the seat count is cut
        // to an integer.
        const long long count = n.IsNumber() ? static_cast<long long>(n.AsNumber()) : 0;
        if (priceValue == 0 || count == 0) continue;
        line += FormatFloat("0.##", priceValue) + "×" + std::to_string(count) + " ";
        if (++onLine == 2) {
            text += line + kLineEnd;
            line.clear();
            onLine = 0;
        }
    }
    // A last line holding a single pair still gets its line end.
    if (onLine > 0) text += line + kLineEnd;
    return text;
}

// --- the sale dialog's side ------------------------------------------------------

std::string TCDTicketOfficeOrderShow::ShippingItemsText() const {
    // HappenTime_ is parsed from its text on every call.
    return qor::ShippingItemsText(cdsDiscount(), StrToDateTime(HappenTime_), ProductName_);
}

void TCDTicketOfficeOrderShow::OrderClientRead(bool enabled) { Controls().SetClientEditsEnabled(enabled); }

// The row counts as writable only when the set is active and both CNAME and CELLPHONE exist and
// are not read-only. SaveAndPrint checks this before copying name and mobile back.
bool TCDTicketOfficeOrderShow::ClientWritable() const {
    TClientDataSet& client = cdsClient();
    if (!client.Active()) return false;
    const platform::TField* name = client.FindField("CNAME");
    const platform::TField* mobile = client.FindField("CELLPHONE");
    return name && mobile && !name->ReadOnly() && !mobile->ReadOnly();
}

// --- the form's data ----------------------------------------------------------------

TTicketOfficeClientInfoData::TTicketOfficeClientInfoData() {
    // CNAME is the one field the clerk must fill; DataValid checks it, so
    // that the row for an order without a name can still be posted.
    Declare(cdsClientInfo, {{Text("CNAME", 20), "姓名"},
                            {Typed("IDENTTYPEID", FieldType::SmallInt), "证件类型"},
                            {Text("IDENTCODE", 32), "证件号码"},
                            {Text("TEL", 24), "电话"},
                            {Text("CELLPHONE", 24), "手机"},
                            {Text("FETCHWAY", 1), "配送方式"},
                            {Text("CADDRESS", 100), "配送地址"},
                            {Text("INVOICEHEAD", 64), "发票抬头"},
                            {Text("COMMENT", 128), "配送备注"},
                            {Text("PRODUCTCODE", 8), ""}});
    // PRODUCTCODE stays in the row as read from the server but is hidden from the form.
    cdsClientInfo.FieldByName("PRODUCTCODE").Visible = false;
    Declare(cdsIdentType, {{Typed("IDENTTYPEID", FieldType::SmallInt), "证件类型"}, {Text("IDENTTYPENAME", 32), "名称"}});
    const FieldType stamp = FieldType::DateTime;
    Declare(cdsShipping, {{Text("Ordercode", 8), "订单号"},
                          {Typed("OrderDate", stamp), "订购日期"},
                          {Text("CustomerName", 20), "收件人"},
                          {Text("CustomerPhone", 24), "联系电话"},
                          {Text("OrderFrom", 20), "订单来源"},
                          {Text("ShippingAddress", 100), "收件人地址"},
                          {Typed("ShippingTime", stamp), "收寄时间"},
                          {Text("InvoiceHeader", 64), "发票抬头"},
                          {Text("Comment", 128), "备注说明"},
                          {Text("ProductName", 64), "演出名称"},
                          {Typed("ProductHappenTime", stamp), "演出时间"},
                          {Text("PlaceName", 64), "所属剧场"},
                          {Typed("TotalPrice", FieldType::Currency), "总计"},
                          {Text("ItemsInfo", 500), "物品名称"},
                          {Text("ShippingUser", 20), "交寄人"}});
}

TTicketOfficeClientInfoData::~TTicketOfficeClientInfoData() = default;

// The lookup lists are filled first, then the customer row that refers to them. ProductCode is
// taken from the sale dialog only when one is attached; UpdateClientInfo reads it at save time.
void TTicketOfficeClientInfoData::FormShow() {
    PrepareClientInfoData();
    IniCdsClientInfo();
    if (CDTicketOfficeOrderShow) ProductCode = CDTicketOfficeOrderShow->ProductCode();
}

void TTicketOfficeClientInfoData::PrepareClientInfoData() {
    // A failed query shows the error and leaves the ident types as they were; the fetch ways are
    // still built.
    try {
        const platform::DataPacket types = pipe_.GetData(
            getContext(), "SELECT IDENTTYPEID, IDENTTYPENAME FROM QOR_MEMBER_IDENTTYPE WHERE NODECODE = ? "
                          "ORDER BY IDENTTYPEID",
            {NodeCode()});
        cdsIdentType.EmptyDataSet();
        cdsIdentType.AppendData(types);
        cdsIdentType.First();
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
    }
    // The fields are created on the first show only. The rows are refilled on every show, so a
    // repeated FormShow does not double the three entries.
    if (!cdsFetchWay.Active()) {
        cdsFetchWay.AddField(Text("ID", 1, true));
        cdsFetchWay.AddField(Text("NAME", 50));
        cdsFetchWay.CreateDataSet();
    }
    cdsFetchWay.EmptyDataSet();
    for (const auto& [id, name] : {std::pair{"1", "现场取票"}, {"2", "送票上门"}, {"3", "配送至网点"}}) {
        cdsFetchWay.Append();
        cdsFetchWay.FieldByName("ID").SetAsString(id);
        cdsFetchWay.FieldByName("NAME").SetAsString(name);
        cdsFetchWay.Post();
    }
    cdsFetchWay.First();
}

void TTicketOfficeClientInfoData::IniCdsClientInfo() {
    // Customer row first: an order without one has no saved customer info.
    try {
        // The WHERE clause tests O's columns, so only customer rows that have a matching order row
        // come back.
        const platform::DataPacket saved = pipe_.GetData(
            getContext(),
            "SELECT C.CNAME, C.IDENTTYPEID, C.IDENTCODE, C.TEL, C.CELLPHONE, O.FETCHWAY, C.CADDRESS, O.INVOICEHEAD, "
            "C.COMMENT, C.PRODUCTCODE FROM QOR_ORDER_CLIENT_MASKED C LEFT JOIN QOR_ORDER_SHOW O "
            "ON O.NODECODE = C.NODECODE AND O.ORDERCODE = C.ORDERCODE WHERE O.NODECODE = ? AND O.ORDERCODE = ?",
            {NodeCode(), OrderCode});
        cdsClientInfo.EmptyDataSet();
        cdsClientInfo.AppendData(saved);
        cdsClientInfo.First();
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
    }
    // A saved row is left in edit mode for the form, and IsNewClientInfo false makes the save an
    // UPDATE.
    if (!cdsClientInfo.IsEmpty()) {
        IsNewClientInfo = false;
        cdsClientInfo.Edit();
        return;
    }
    cdsClientInfo.Append();
    auto set = [&](const char* field, const Variant& value) { cdsClientInfo.FieldByName(field).SetValue(value); };
    // A member node prefills the member's details. Otherwise the name and mobile come from the
    // sale dialog's client row, when it has one, and the other fields start blank.
    if (MemberNode) {
        set("CNAME", MemberNode->Name);
        set("IDENTTYPEID", GetMemberIdentTypeId(MemberNode->CertificateTypeName));
        set("IDENTCODE", MemberNode->CertificateNum);
        set("TEL", MemberNode->Phone);
        set("CELLPHONE", MemberNode->Mobile);
        set("CADDRESS", MemberNode->Address);
    } else {
        TClientDataSet* client = CDTicketOfficeOrderShow ? &CDTicketOfficeOrderShow->cdsClient() : nullptr;
        const bool hasRow = client && client->Active() && !client->IsEmpty();
        set("CNAME", hasRow ? client->FieldByName("CNAME").AsString() : std::string());
        set("CELLPHONE", hasRow ? client->FieldByName("CELLPHONE").AsString() : std::string());
        set("IDENTTYPEID", Variant());
        // IDENTTYPEID above and FETCHWAY below are set to an empty Variant, so no ident type or
        // fetch way is preselected.
        for (const char* field : {"IDENTCODE", "TEL", "CADDRESS"}) set(field, std::string());
    }
    set("FETCHWAY", Variant());
    set("INVOICEHEAD", std::string());
    set("COMMENT", std::string());
    cdsClientInfo.Post();
}

// The first matching row wins. The result is -1 when no row matches, when the id is not a number,
// or when the query throws.
int TTicketOfficeClientInfoData::GetMemberIdentTypeId(const std::string& typeName) {
    try {
        const platform::DataPacket rows = pipe_.GetData(
            getContext(), "SELECT IDENTTYPEID FROM QOR_MEMBER_IDENTTYPE WHERE IDENTTYPENAME = ?", {typeName});
        if (rows.Empty() || rows.fields.empty()) return -1;
        const Variant& id = rows.rows.front().values.front();
        return id.IsNumber() ? static_cast<int>(id.AsNumber()) : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

// Only the name is required; every other field may stay blank.
bool TTicketOfficeClientInfoData::DataValid() const { return !cdsClientInfo.FieldByName("CNAME").AsString().empty(); }

bool TTicketOfficeClientInfoData::UpdateClientInfo(const std::string& orderCode, const std::string& name,
                                                   const std::string& identCode, const std::string& tel,
                                                   const std::string& cellPhone, const std::string& fetchWay,
                                                   const std::string& address, const std::string& invoiceHead,
                                                   const std::string& comment, int identTypeId) {
    const std::string context = getContext();
    const std::string node = NodeCode();
    int written;
    if (IsNewClientInfo) {
        // A customer row that reached the server meanwhile (the settlement
        // writes one) is updated, never doubled.
        written = pipe_.ExecSQL(
            context,
            "INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, CNAME, CADDRESS, TEL, CELLPHONE, "
            "IDENTTYPEID, IDENTCODE, COMMENT) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) "
            "ON CONFLICT (NODECODE, ORDERCODE) DO UPDATE SET CNAME = excluded.CNAME, CADDRESS = excluded.CADDRESS, "
            "TEL = excluded.TEL, CELLPHONE = excluded.CELLPHONE, IDENTTYPEID = excluded.IDENTTYPEID, "
            "IDENTCODE = excluded.IDENTCODE, COMMENT = excluded.COMMENT",
            {node, orderCode, ProductCode, name, address, tel, cellPhone, identTypeId, identCode, comment});
        // From here on the row is on the server: a second save updates it.
        if (written == 1) IsNewClientInfo = false;
    } else {
        written = pipe_.ExecSQL(context,
                                "UPDATE QOR_ORDER_CLIENT_SHOW SET CNAME = ?, CADDRESS = ?, TEL = ?, CELLPHONE = ?, "
                                "IDENTTYPEID = ?, IDENTCODE = ?, COMMENT = ? WHERE NODECODE = ? AND ORDERCODE = ?",
                                {name, address, tel, cellPhone, identTypeId, identCode, comment, node, orderCode});
    }
    // Unless exactly one customer row was written, the save fails before the order row is touched.
    if (written != 1) return false;

    // Without a member node the client is ordinary and both IDs are -1; member IDs that are not
    // integers also become -1.
    Variant clientType(kOrdinaryClientType), memberId(-1), memberClassId(-1);
    if (MemberNode) {
        clientType = Variant(kMemberClientType);
        memberId = NumberOr(MemberNode->MemberID, -1);
        memberClassId = NumberOr(MemberNode->MemberClassID, -1);
    }
    // The save counts as done only when this statement also touches exactly one row. If it fails,
    // the customer row written above stays.
    return pipe_.ExecSQL(context,
                         "UPDATE QOR_ORDER_SHOW SET INVOICEHEAD = ?, FETCHWAY = ?, CLIENTTYPE = ?, MEMBERID = ?, "
                         "MEMBERCLASSID = ? WHERE NODECODE = ? AND ORDERCODE = ?",
                         {invoiceHead, fetchWay, clientType, memberId, memberClassId, node, orderCode}) == 1;
}

bool TTicketOfficeClientInfoData::SaveAndPrint() {
    // A pending edit is posted first, so the check and the reads below see what the clerk typed.
    if (cdsClientInfo.State() == platform::dsEdit || cdsClientInfo.State() == platform::dsInsert) cdsClientInfo.Post();
    if (!DataValid()) {
        platform::ShowPromptMessage(kClientInfoRequiredText, platform::kCaptionPrompt);
        return false;
    }
    auto text = [&](const char* field) { return cdsClientInfo.FieldByName(field).AsString(); };
    const std::string name = text("CNAME"), cellPhone = text("CELLPHONE");
    const int identTypeId = cdsClientInfo.FieldByName("IDENTTYPEID").AsInteger();

    // Name and mobile go back to the sale dialog's client row only when that row is writable, so
    // the sale order carries the same buyer.
    if (CDTicketOfficeOrderShow && CDTicketOfficeOrderShow->ClientWritable()) {
        TClientDataSet& client = CDTicketOfficeOrderShow->cdsClient();
        client.Edit();
        client.FieldByName("CNAME").SetAsString(name);
        client.FieldByName("CELLPHONE").SetAsString(cellPhone);
        client.Post();
    }
    if (!UpdateClientInfo(OrderCode, name, text("IDENTCODE"), text("TEL"), cellPhone, text("FETCHWAY"),
                          text("CADDRESS"), text("INVOICEHEAD"), text("COMMENT"), identTypeId)) {
        platform::ShowErrorMessage(kClientInfoSaveFailedText, platform::kCaptionError);
        return false;
    }
    // After a successful save the sale dialog's client edits are switched off. If no printer is
    // chosen, nothing prints, but the save still returns true.
    if (CDTicketOfficeOrderShow) CDTicketOfficeOrderShow->OrderClientRead(false);
    PrintDoc();
    return true;
}

void TTicketOfficeClientInfoData::PrintDoc() {
    const std::optional<std::string> printer = ChoosePrinter();
    if (!printer) return;
    auto text = [&](const char* field) { return cdsClientInfo.FieldByName(field).AsString(); };
    // The shipping set holds one row per print and is emptied each time.
    cdsShipping.EmptyDataSet();
    cdsShipping.Append();
    auto set = [&](const char* field, const Variant& value) { cdsShipping.FieldByName(field).SetValue(value); };
    set("Ordercode", OrderCode);
    set("OrderDate", OrderCreateTime);
    set("CustomerName", text("CNAME"));
    set("CustomerPhone", text("TEL"));
    set("OrderFrom", OrderFrom);
    set("ShippingAddress", text("CADDRESS"));
    set("ShippingTime", Now());
    set("InvoiceHeader", text("INVOICEHEAD"));
    set("Comment", text("COMMENT"));
    set("ProductName", ProductName);
    set("ProductHappenTime", ProductHappenTime);
    set("PlaceName", PlaceName);
    set("TotalPrice", Currency::FromDouble(Receivables).ToDouble());
    set("ItemsInfo", ItemsInfo);
    set("ShippingUser", QORContext_.LoginUserName());
    cdsShipping.Post();
    PrintShippingList(cdsShipping.Data(), *printer);
}

void TTicketOfficeClientInfoData::OpenShippingListSetup() {
    SetBusy(true);
    struct Idle {
        TTicketOfficeClientInfoData& self;
        ~Idle() { self.SetBusy(false); }
    } idle{*this};
    // The Idle guard above clears the busy state however this call returns.
    ShippingListReportPrintSet(nullptr, {});
}

}  // namespace qor
