/*
 * Runs the performance list module. It owns client datasets for the list, the search conditions,
 * the lookup tables and the export table, loads them through the access object, and writes edits
 * back. Initialize binds the product wrapper and the operation and snap-in services to cdsProduct,
 * builds the status, search and child tables, loads nine lookup packets, and then runs the
 * retrieve action. Execute is the one entry for actions. ActionEnabled decides through the
 * operation service, the snap-in service or the row rules; ActionNeed explains a refusal; and
 * failures become message boxes. cdsProduct's events give new rows their defaults, check rows
 * before a post, compute user names and filter rows by the login level.
 */
#include "CDProductShow.h"

#include <algorithm>

#include "CADBPipe.h"
#include "Clock.h"
#include "FormatUtils.h"
#include "QORDialog.h"
#include "QORError.h"
#include "StringUtils.h"

namespace qor {

using platform::DataPacket;
using platform::FieldType;
using platform::TClientDataSet;
using platform::TField;
using platform::Variant;
using platform::IDYES;
using platform::ShowConfirmMessage;
using platform::ShowErrorMessage;
using platform::ShowHelpWindow;
using platform::ShowPromptMessage;

// Points at the live module. The constructor sets it, and the destructor clears it only while it
// still points at the object being destroyed.
TCDProductShow* CDProductShow = nullptr;

namespace {

// The dialogs that provide nothing, for a module without a form layer.
IProductDialogs& NoDialogs() {
    // Built on first use, and used when neither the module nor the module-wide default supplies
    // dialogs.
    static IProductDialogs none;
    return none;
}

// Set through SetDefaultProductDialogs; this module does not own it.
IProductDialogs* defaultDialogs = nullptr;

// ProductActionInfo indexes this by the enum's value, so the entries must stay in the enum's
// order. The last field names the snap-in; an empty one means the action is not a snap-in.
const std::vector<TProductActionInfo> kActions = {
    {TProductAction::actAdd, "actAdd", "新建", "", ""},
    {TProductAction::actModifiy, "actModifiy", "编辑", "", ""},
    {TProductAction::actDel, "actDel", "删除", "", ""},
    {TProductAction::actRetrieve, "actRetrieve", "查询", "", ""},
    {TProductAction::actHelp, "actHelp", "帮助", "", ""},
    {TProductAction::actExportExcel, "actExportExcel", "导出", "", ""},
    {TProductAction::actReset, "actReset", "重置", "", ""},
    {TProductAction::actLookup, "actLookup", "查看", "", ""},
    {TProductAction::actProductIntro, "actProductIntro", "演出介绍", "", ""},
    {TProductAction::actCopy, "actCopy", "复制", "", ""},
    {TProductAction::actBatchModify, "actBatchModify", "批量修改", "", ""},
    {TProductAction::actSubsidy, "actSubsidy", "政府补贴", "", ""},
    {TProductAction::actSubmitToAudit, "actSubmitToAudit", "提交审核", "", ""},
    {TProductAction::actAudit, "actAudit", "提交发布", "", ""},
    {TProductAction::actIssue, "actIssue", "发布演出", "", ""},
    {TProductAction::actAllowModify, "actAllowModify", "修改许可", "", ""},
    {TProductAction::actOverModify, "actOverModify", "修改完成", "", ""},
    {TProductAction::actCancelProduct, "actCancelProduct", "取消演出", "", ""},
    {TProductAction::actTicketTemplit, "actTicketTemplit", "票版生成", "", "TicketTemplitShow"},
    {TProductAction::actSeatEdit, "actSeatEdit", "座位编辑", "", ""},
    {TProductAction::actTicketPrice, "actTicketPrice", "票价制定", "", "TicketPriceShow"},
    {TProductAction::actTicketPartition, "actTicketPartition", "票价划分", "", "TicketPartitionShow"},
    {TProductAction::actDivideReservePrivilege, "actDivideReservePrivilege", "划分设定", "", "DivideReservePrivilege"},
    {TProductAction::actReserveTicket, "actReserveTicket", "预留设定", "", "TicketReserveShow"},
    {TProductAction::actReservePrivilege, "actReservePrivilege", "预留权限", "", "ReservePrivilege"},
    {TProductAction::actPrivilegeShow, "actPrivilegeShow", "权限制定", "", "PrivilegeShow"},
    {TProductAction::actTicketFace, "actTicketFace", "票面制作", "", "TicketFaceShow"},
    {TProductAction::actMaxSaleTicketNum, "actMaxSaleTicketNum", "销售数量", "设置代理点一次销售的最高票张数量",
     "MaxSaleTicketNum"},
    {TProductAction::actSaleClassPrivilege, "actSaleClassPrivilege", "销售权限", "", "SaleClassPrivilege"},
    {TProductAction::actSaleClass, "actSaleClass", "销售政策", "", "SaleClassShow"},
    {TProductAction::actOrderTimeInfo, "actOrderTimeInfo", "查看订单", "", "OrderTimeInfoShow"},
    {TProductAction::actStatistics, "actStatistics", "统计信息", "", "StatisticsShow"},
};

// Only these actions go through the product operation service; every other action gives nullopt.
std::optional<platform::TProductOperationKind> OperationOf(TProductAction action) {
    using K = platform::TProductOperationKind;
    switch (action) {
        case TProductAction::actSubmitToAudit: return K::SubmitToAudit;
        case TProductAction::actAudit: return K::Audit;
        case TProductAction::actIssue: return K::Issue;
        case TProductAction::actAllowModify: return K::AllowModify;
        case TProductAction::actOverModify: return K::OverModify;
        case TProductAction::actCancelProduct: return K::Cancel;
        case TProductAction::actBatchModify: return K::BatchModify;
        default: return std::nullopt;
    }
}

bool StatusIn(int status, std::initializer_list<int> statuses) {
    return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}

// Labels of the stored fields; the list shows only kShownFields.
struct FieldLabel {
    const char* field;
    const char* label;
};
// GetProduct applies these labels; names missing from the loaded packet are skipped.
constexpr FieldLabel kLabels[] = {
    {"CNAME", "名称(中文)"},
    {"HAPPENTIME", "上演时间"},
    {"DOMAINCODE", "领域"},
    {"MAPCODE", "座位图"},
    {"PRODUCTCLASSCODE", "演出类别"},
    {"PRODUCTCODE", "编号"},
    {"ENAME", "名称(英文)"},
    {"SALEBEGINTIME", "售票开始时间"},
    {"SALEENDTIME", "售票截止时间"},
    {"SEATAMOUNT", "座位数量"},
    {"SALEDAMOUNT", "已售数量"},
    {"STATUS", "状态"},
    {"ISREGIE", "本场专卖"},
    {"ORDERNO", "场 次 号"},
    {"ENTREPRENEUR", "主 办 方"},
    {"UNDERTAKER", "承 办 方"},
    {"FOOTAGE", "片    长"},
    {"BOOKINGAMOUNT", "已订数量"},
    {"HOLDEDAMOUNT", "保留数量"},
    {"GIFTAMOUNT", "赠票数量"},
    {"URL", "网    址"},
    {"CHINESEURL", "演出介绍(中文)网址"},
    {"ENGLISHURL", "演出介绍(英文)网址"},
    {"PRODUCTINTRO", "演出介绍"},
    {"USERREGType", "售票时保存客户信息"},
    {"POINTEDENTREPRENEUR", "指定主办方"},
    {"ENTREPRENEURPROPERTYCODE", "经营性质"},
    {"PRODUCTSALECLASSCODE", "销售方式"},
    {"PRODUCTPROPERTYCODE", "演出性质"},
    {"CALCREATEUSERNAME", "创 建 人"},
    {"CALCHECKUSERNAME", "审 核 人"},
    {"CALISSUEUSERNAME", "发布人"},
    {"PLACENAME", "上演剧场"},
    {"SSTATUSNAME", "演出状态"},
    {"PRODUCTOWNERGROUPNAME", "所属票务中心"},
    {"PLACEGROUPNAME", "剧场所属组"},
    {"CREATEGROUPNAME", "创建人所属组"},
    {"PRODUCTCLASSNAME", "演出类别"},
    {"CREATEUSERNAME", "创 建 人"},
    {"CHECKUSERNAME", "审 核 人"},
    {"ISSUEUSERNAME", "发布人"},
};

// The checks before a row is stored, in their order.
constexpr const char* kRequiredOrder[] = {
    "CNAME",         "PLACENAME",   "HAPPENTIME", "NODECODE", "PRODUCTCLASSCODE",
    "PLACECODE",     "SALEBEGINTIME", "SALEENDTIME", "ISREGIE", "ENTREPRENEURPROPERTYCODE",
    "PRODUCTSALECLASSCODE", "PRODUCTPROPERTYCODE",
};
// A value of "-1" in these fields passes the required check and is then blanked by
// ProductBeforePost before the row is posted.
constexpr const char* kNoChoiceFields[] = {"ENTREPRENEURPROPERTYCODE", "PRODUCTSALECLASSCODE", "PRODUCTPROPERTYCODE"};

// table is a pointer to member, so the list can be constexpr and is resolved against the object in
// PrepareProductFields.
struct LookupDef {
    const char* name;
    const char* key;
    TQORClientDataSet TCDProductShow::*table;
    const char* tableKey;
    const char* result;
};

// Several lookups share cdsUserBrief or cdsGroupBrief, each with its own key field in the product
// row.
constexpr LookupDef kLookups[] = {
    {"PLACENAME", "PLACECODE", &TCDProductShow::cdsPlace, "PLACECODE", "CNAME"},
    {"SSTATUSNAME", "STATUS", &TCDProductShow::cdsStatus, "StatusCode", "Status"},
    {"CREATEUSERNAME", "CREATEUSER", &TCDProductShow::cdsUserBrief, "UserCode", "CNAME"},
    {"CHECKUSERNAME", "CHECKUSER", &TCDProductShow::cdsUserBrief, "UserCode", "CNAME"},
    {"ISSUEUSERNAME", "ISSUEUSER", &TCDProductShow::cdsUserBrief, "UserCode", "CNAME"},
    {"PRODUCTOWNERGROUPNAME", "PRODUCTOWNERGROUP", &TCDProductShow::cdsOwnerGroupBrief, "GROUPCODE", "CNAME"},
    {"PLACEGROUPNAME", "PLACEGROUP", &TCDProductShow::cdsGroupBrief, "GROUPCODE", "CNAME"},
    {"CREATEGROUPNAME", "CREATEGROUP", &TCDProductShow::cdsGroupBrief, "GROUPCODE", "CNAME"},
    {"PRODUCTCLASSNAME", "PRODUCTCLASSCODE", &TCDProductShow::cdsProductClass, "PRODUCTCLASSCODE", "CNAME"},
};

struct CalcName {
    const char* name;
    const char* code;
    const char* lookup;
};
// Each entry names the computed field, the stored code field and the lookup field whose text fills
// it.
constexpr CalcName kCalcNames[] = {
    {"CALCREATEUSERNAME", "CREATEUSER", "CREATEUSERNAME"},
    {"CALCHECKUSERNAME", "CHECKUSER", "CHECKUSERNAME"},
    {"CALISSUEUSERNAME", "ISSUEUSER", "ISSUEUSERNAME"},
};

// The list's columns, in their order.
constexpr const char* kShownFields[] = {"CNAME",         "PLACENAME",        "HAPPENTIME",       "SSTATUSNAME",
                                        "CALCREATEUSERNAME", "CALCHECKUSERNAME", "CALISSUEUSERNAME",
                                        "PRODUCTOWNERGROUPNAME", "PLACEGROUPNAME", "CHILDCODE"};

// The exportable columns first, in the chooser's order, then the rest.
constexpr const char* kExportOrder[] = {
    "CNAME",        "PLACENAME",     "CalHappenTime",   "SSTATUSNAME",    "CREATEUSERNAME",
    "CHECKUSERNAME", "ISSUEUSERNAME", "PRODUCTOWNERGROUPNAME", "PLACEGROUPNAME", "PRODUCTCLASSNAME",
    "ENAME",        "CalSaleBeginTime", "CalSaleEndTime", "CREATEGROUPNAME", "ORDERNO",
    "ENTREPRENEUR", "UNDERTAKER",    "FOOTAGE",         "URL",            "CHINESEURL",
    "ENGLISHURL",   "CalPointedEntrepreneur", "CalProductPro", "CalSaleClass", "CalEntrepreneurPro",
};
// Labels of the export-only computed columns, which have no field of the same name in cdsProduct.
constexpr FieldLabel kExportLabels[] = {
    {"CalHappenTime", "上演时间"},          {"CalSaleBeginTime", "售票开始时间"}, {"CalSaleEndTime", "售票截止时间"},
    {"CalPointedEntrepreneur", "指定主办方"}, {"CalProductPro", "演出性质"},      {"CalSaleClass", "销售方式"},
    {"CalEntrepreneurPro", "经营性质"},
};

std::string TimeText(const TField& field) {
    // A null field gives an empty text instead of a formatted zero time; seconds are left out.
    return field.IsNull() ? std::string() : FormatDateTime("yyyy-mm-dd hh:nn", field.AsDateTime());
}

std::string Format1(const char* pattern, const std::string& value) {
    // Only the first "%s" is replaced; a pattern without it comes back unchanged.
    std::string text = pattern;
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// The delta without the price levels, which are not stored from here.
DataPacket WithoutPrices(DataPacket delta) {
    // Removes the SQLPrice column from the field list and from each row's current and original
    // values at the same index; a row too short for that index keeps its values.
    const int index = delta.FieldIndex("SQLPrice");
    if (index < 0) return delta;
    delta.fields.erase(delta.fields.begin() + index);
    for (auto& row : delta.rows) {
        if (static_cast<std::size_t>(index) < row.values.size()) row.values.erase(row.values.begin() + index);
        if (static_cast<std::size_t>(index) < row.original.size()) row.original.erase(row.original.begin() + index);
    }
    return delta;
}

// Marks the screen busy for the life of a scope, so an exception still clears the flag; a null
// screen makes it do nothing.
class BusyScope {
public:
    explicit BusyScope(IProductScreen* screen) : screen_(screen) {
        if (screen_) screen_->SetBusy(true);
    }
    ~BusyScope() {
        if (screen_) screen_->SetBusy(false);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    IProductScreen* screen_;
};

}  // namespace

const std::vector<TProductActionInfo>& ProductActions() { return kActions; }

// Indexes kActions by the enum's value.
const TProductActionInfo& ProductActionInfo(TProductAction action) { return kActions[static_cast<std::size_t>(action)]; }

bool RowActionEnabled(TProductAction action, const TProductRowState& s) {
    switch (action) {
        case TProductAction::actModifiy:
        // Status codes are compared as plain numbers: an own row with status 2 allows editing, one
        // with status 3 does not.
        case TProductAction::actSubsidy: return s.rows && s.ownRow && StatusIn(s.status, {1, 2, 7});
        case TProductAction::actDel: return s.rows && s.ownRow && StatusIn(s.status, {1, 2});
        // Copying needs no own row and is refused only for statuses 0 and 1.
        case TProductAction::actCopy: return s.rows && !StatusIn(s.status, {0, 1});
        case TProductAction::actLookup:
        case TProductAction::actProductIntro: return s.rows;
        case TProductAction::actExportExcel: return s.rows && s.browsing;
        // Seat editing checks no row count, only the creator and the status.
        case TProductAction::actSeatEdit: return s.ownRow && StatusIn(s.status, {2, 7});
        default: return true;
    }
}

TCDProductShow::TCDProductShow(IProductScreen* screen, IProductDialogs* dialogs)
    : screen_(screen),
      dialogs_(dialogs),
      wrapper_(platform::GetProductWrapperIntf()),
      operation_(platform::CreateProductOperation()),
      ctrlCenter_(platform::CreateCtrlCenterSnapInService()) {
    // The lookup and computed fields are added before any packet arrives, so the first SetData
    // keeps them next to the stored fields.
    PrepareProductFields();
    cdsProduct.OnNewRecord = [this](TClientDataSet& ds) { ProductNewRecord(ds); };
    cdsProduct.BeforePost = [this](TClientDataSet& ds) { ProductBeforePost(ds); };
    cdsProduct.SetOnFilterRecord([this](TClientDataSet& ds) { return ProductRowVisible(ds); });
    cdsDesignatedSponsor.AddCalcField("CNAME", FieldType::String, 64);
    cdsDesignatedSponsor.OnCalcFields = [this](TClientDataSet& ds) { DesignatedSponsorCalc(ds); };
    CDProductShow = this;
}

TCDProductShow::~TCDProductShow() {
    // Detaches the wrapper only if it still works on this module's dataset, so it never keeps a
    // pointer to a destroyed table.
    if (wrapper_->GetDataSet() == &cdsProduct) wrapper_->SetDataSet(nullptr);
    if (CDProductShow == this) CDProductShow = nullptr;
}

void SetDefaultProductDialogs(IProductDialogs* dialogs) { defaultDialogs = dialogs; }

IProductDialogs* DefaultProductDialogs() { return defaultDialogs; }

// Order of choice: the module's own dialogs, then the module-wide default, then the empty set.
IProductDialogs& TCDProductShow::Dialogs() const {
    if (dialogs_) return *dialogs_;
    return defaultDialogs ? *defaultDialogs : NoDialogs();
}

void TCDProductShow::SetContext(const std::string& text) {
    // Writes only on a real change, so setting the same text again does not touch the context.
    if (text != context_.AsString()) context_.SetAsString(text);
}

std::string TCDProductShow::GetContext() const { return context_.AsString(); }

void TCDProductShow::PrepareProductFields() {
    // The lookups and computed names are the module's; the stored fields come with the first packet.
    for (const LookupDef& l : kLookups)
        cdsProduct.AddLookupField(l.name, FieldType::String, 80, this->*l.table, l.key, l.tableKey, l.result);
    for (const CalcName& c : kCalcNames) cdsProduct.AddCalcField(c.name, FieldType::String, 80);
    // "code|name"; a user not set yet shows nothing, one without a name his code.
    cdsProduct.OnCalcFields = [this](TClientDataSet& ds) {
        // A code "U1" with name "N" gives "U1|N"; a code with no name gives just "U1"; an empty
        // code gives the name alone.
        for (const CalcName& c : kCalcNames) {
            const std::string code = Trim(ds.FieldByName(c.code).AsString());
            const std::string name = UserNameOf(ds, c.code, c.lookup);
            ds.FieldByName(c.name).SetAsString(code.empty() || name.empty() ? code + name : code + "|" + name);
        }
    };
}

std::string TCDProductShow::UserNameOf(TClientDataSet& ds, const char* codeField, const char* lookupField) {
    // Codes of fixed-width columns come padded; the name is the trimmed code's.
    const std::string code = Trim(ds.FieldByName(codeField).AsString());
    std::string name = ds.FieldByName(lookupField).AsString();
    if (name.empty() && !code.empty() && cdsUserBrief.Active()) {
        const Variant found = cdsUserBrief.Lookup("UserCode", {Variant(code)}, "CNAME");
        if (found.IsString()) name = found.GetString();
    }
    return name;
}

std::map<std::string, std::vector<std::string>> TCDProductShow::DesignatedSponsorNames() {
    // Reads every sponsor row of the login node, ordered by product and group. Each group is named
    // through cdsGroupBrief, and groups without a name are left out of the map.
    platform::TCADBPipe pipe;
    TClientDataSet sponsors("cdsSponsors");
    sponsors.SetData(pipe.GetData(GetContext(),
                                  "SELECT PRODUCTCODE, GROUPCODE FROM QOR_PRODUCT_DESIGNATED_SPONSOR WHERE NODECODE = ? "
                                  "ORDER BY PRODUCTCODE, GROUPCODE",
                                  {Variant(context_.LoginNodeCode())}));
    std::map<std::string, std::vector<std::string>> names;
    for (sponsors.First(); !sponsors.Eof(); sponsors.Next()) {
        std::string name;
        GetLookUpFieldData(cdsGroupBrief, "GROUPCODE", name, "CNAME", sponsors.FieldByName("GROUPCODE").AsString());
        if (!name.empty()) names[Trim(sponsors.FieldByName("PRODUCTCODE").AsString())].push_back(name);
    }
    return names;
}

void TCDProductShow::Initialize() {
    // The wrapper gets the dataset before the operation and snap-in services are initialised with
    // that wrapper.
    wrapper_->SetDataSet(&cdsProduct);
    platform::InitialProductOperationIntf(*operation_, context_, *wrapper_);
    platform::InitialSnapInServiceIntf(*ctrlCenter_, context_, *wrapper_);
    InitializeDataSet();
}

void TCDProductShow::InitializeDataSet() {
    // The first run defines the fields; later runs only empty the table and refill it, so
    // Initialize can be called again.
    if (!cdsStatus.Active()) {
        cdsStatus.AddField("StatusCode", FieldType::String, 1);
        cdsStatus.AddField("Status", FieldType::String, 20);
        cdsStatus.CreateDataSet();
    } else {
        cdsStatus.EmptyDataSet();
    }
    for (int i = 0; i < platform::kProductStatusCount; ++i) {
        cdsStatus.Append();
        cdsStatus.FieldByName("StatusCode").SetAsString(platform::_ProductStatusValueArry[i]);
        cdsStatus.FieldByName("Status").SetAsString(platform::_ProductStatusNameArry[i]);
        cdsStatus.Post();
    }
    // Merging the change log makes the appended rows count as unchanged, so nothing here shows as
    // an edit.
    cdsStatus.MergeChangeLog();

    if (!cdsSearch.Active()) {
        cdsSearch.AddField("ProductName", FieldType::String, 64);
        cdsSearch.AddField("ProductClassCode", FieldType::String, 12);
        cdsSearch.AddField("PlaceCODE", FieldType::String, 8);
        cdsSearch.AddField("BHappenTime", FieldType::DateTime);
        cdsSearch.AddField("EHappenTime", FieldType::DateTime);
        cdsSearch.AddField("StatusCode", FieldType::String, 1);
        cdsSearch.AddField("CITYCODE", FieldType::String, 8);
        cdsSearch.CreateDataSet();
    } else {
        if (cdsSearch.State() != platform::dsBrowse) cdsSearch.Cancel();
        cdsSearch.EmptyDataSet();
    }
    // Exactly one search row, with the range from today to kDefaultQueryDays days ahead.
    cdsSearch.Append();
    cdsSearch.FieldByName("BHappenTime").SetAsDateTime(Today());
    cdsSearch.FieldByName("EHappenTime").SetAsDateTime(IncDay(Today(), kDefaultQueryDays));
    cdsSearch.Post();
    cdsSearch.MergeChangeLog();

    cdsAuditUser.SetData(operation_->GetAuditUsers());
    cdsIssueUser.SetData(operation_->GetIssueUsers());

    const std::vector<DataPacket> pre = access_.GetPreData(GetContext());
    // The packets are used by position, 0 to 8. A count other than nine throws before any of them
    // is loaded.
    if (pre.size() != 9) throw Error("the server answered " + std::to_string(pre.size()) + " lookup packets, not 9");
    cdsProductClass.SetData(pre[0]);
    cdsProductClass.SetIndexFieldNames("CNAME");
    cdsPlace.SetData(pre[1]);
    cdsPlace.SetIndexFieldNames("CNAME");
    cdsGroupBrief.SetData(pre[2]);
    cdsOwnerGroupBrief.SetData(pre[3]);
    cdsOwnerGroupBrief.SetIndexFieldNames("GROUPCODE");
    cdsUserBrief.SetData(pre[4]);
    cdsEntrepreneurProperty.SetData(pre[5]);
    cdsProSaleClass.SetData(pre[6]);
    cdsProductProperty.SetData(pre[7]);

    if (!cdsProductChild.Active()) {
        cdsProductChild.AddField("CHILDCODE", FieldType::String, 20);
        cdsProductChild.AddField("DESCRIPTION", FieldType::String, 255);
        cdsProductChild.AddField("OWNERCODE", FieldType::String, 5);
        cdsProductChild.CreateDataSet();
    } else {
        cdsProductChild.EmptyDataSet();
    }
    // A fixed first row with code "0" and empty texts comes before the server's rows.
    cdsProductChild.Append();
    cdsProductChild.FieldByName("CHILDCODE").SetAsString("0");
    cdsProductChild.FieldByName("DESCRIPTION").SetAsString("");
    cdsProductChild.FieldByName("OWNERCODE").SetAsString("");
    cdsProductChild.Post();
    {
        TQORClientDataSet scratch("cdsScratch");
        scratch.SetData(pre[8]);
        for (scratch.First(); !scratch.Eof(); scratch.Next()) {
            cdsProductChild.Append();
            for (const char* name : {"CHILDCODE", "DESCRIPTION", "OWNERCODE"})
                if (TField* from = scratch.FindField(name)) cdsProductChild.FieldByName(name).SetValue(from->Value());
            cdsProductChild.Post();
        }
    }
    cdsProductChild.MergeChangeLog();
    cdsProductChild.First();

    // Goes through Execute, so the load obeys ActionEnabled, and a failed query shows a prompt
    // instead of throwing.
    Execute(TProductAction::actRetrieve);
}

void TCDProductShow::QueryProduct() {
    // Posts a pending edit of the search row so that the values read next are the ones the
    // operator entered.
    cdsSearch.CheckBrowseMode();
    TField& begin = cdsSearch.FieldByName("BHappenTime");
    TField& end = cdsSearch.FieldByName("EHappenTime");
    // Compared only when both dates are set; an open end on either side is allowed.
    if (!begin.IsNull() && !end.IsNull() && end.AsDateTime() < begin.AsDateTime()) throw Error(kQueryDatesText);
    // The sponsor table must be loaded before GetProduct, because the row filter looks products up
    // in it.
    GetDesignatedSponsorByLoginGroup();
    GetProduct(cdsSearch.Data());
}

void TCDProductShow::GetDesignatedSponsorByLoginGroup() {
    // Fixed pieces per condition given; every value goes in as a parameter.
    std::string sql =
        "SELECT d.PRODUCTCODE AS PRODUCTCODE, d.GROUPCODE AS GROUPCODE FROM QOR_PRODUCT_DESIGNATED_SPONSOR d "
        "LEFT JOIN QOR_PRODUCT p ON d.NODECODE = p.NODECODE AND p.PRODUCTCODE = d.PRODUCTCODE WHERE d.GROUPCODE = ? "
        "AND d.NODECODE = ?";
    // The parameters are pushed in the same order as their "?" marks are appended to the
    // statement.
    std::vector<Variant> params{context_.LoginGroupCode(), context_.LoginNodeCode()};
    TField& begin = cdsSearch.FieldByName("BHappenTime");
    TField& end = cdsSearch.FieldByName("EHappenTime");
    if (!begin.IsNull()) {
        sql += " AND p.HAPPENTIME >= ?";
        params.emplace_back(FormatDateTime("yyyy-mm-dd hh:nn:ss", begin.AsDateTime()));
    }
    if (!end.IsNull()) {
        sql += " AND p.HAPPENTIME <= ?";
        params.emplace_back(FormatDateTime("yyyy-mm-dd hh:nn:ss", end.AsDateTime()));
    }
    // A blank or all-space condition adds neither a piece of SQL nor a parameter.
    const auto condition = [&](const char* field, const char* piece) {
        const std::string value = Trim(cdsSearch.FieldByName(field).AsString());
        if (value.empty()) return;
        sql += piece;
        params.emplace_back(value);
    };
    condition("PlaceCODE", " AND p.PLACECODE = ?");
    condition("ProductClassCode", " AND p.PRODUCTCLASSCODE = ?");
    condition("StatusCode", " AND p.STATUS = ?");
    if (const std::string name = cdsSearch.FieldByName("ProductName").AsString(); !name.empty()) {
        std::string escaped;
        // Escapes the LIKE wildcards and the escape character itself: "50%" becomes the pattern
        // "%50\%%".
        for (char c : name) {
            if (c == '%' || c == '_' || c == '\\') escaped += '\\';
            escaped += c;
        }
        sql += " AND p.CNAME LIKE ? ESCAPE '\\'";
        params.emplace_back("%" + escaped + "%");
    }
    platform::TCADBPipe pipe;
    cdsDesignatedSponsor_ByGroup.SetData(pipe.GetData(GetContext(), sql, params));
}

bool TCDProductShow::CanLocateDesignatedSponsor(const std::string& /*groupCode*/, const std::string& productCode) {
    // The table holds the login group's rows only.
    if (!cdsDesignatedSponsor_ByGroup.Active()) return false;
    return cdsDesignatedSponsor_ByGroup.Lookup("PRODUCTCODE", {Variant(productCode)}, "PRODUCTCODE").IsString();
}

bool TCDProductShow::ProductRowVisible(TClientDataSet& ds) {
    const std::string level = Trim(context_.LoginUserLevel());
    // Level A or C sees every row. Level G sees rows created by or owned by its group, or those
    // listed for it as designated sponsor. Any other level sees only rows where the user is the
    // creator, checker or issuer; an empty user code sees none.
    if (level == "A" || level == "C") return true;
    auto text = [&ds](const char* name) { return Trim(ds.FieldByName(name).AsString()); };
    if (level == "G") {
        const std::string group = Trim(context_.LoginGroupCode());
        return (!group.empty() && (text("CREATEGROUP") == group || text("PRODUCTOWNERGROUP") == group)) ||
               CanLocateDesignatedSponsor(group, text("PRODUCTCODE"));
    }
    const std::string user = Trim(context_.LoginUserCode());
    return !user.empty() && (text("ISSUEUSER") == user || text("CHECKUSER") == user || text("CREATEUSER") == user);
}

void TCDProductShow::GetProduct(const DataPacket& conditions) {
    DataPacket list = access_.GetProductEx(GetContext(), conditions);
    // Bound controls stay quiet while the whole list and its fields are replaced.
    platform::ScopedDisableControls quiet(cdsProduct);
    cdsProduct.SetData(std::move(list));
    // The checks before a store name the missing field in the system's own
    // words, and blank the no-choice codes of required fields afterwards:
    // the engine's own required check would refuse both.
    for (int i = 0; i < cdsProduct.FieldCount(); ++i) {
        TField& field = cdsProduct.Fields(i);
        if (field.FieldKind() == platform::fkData) field.SetRequired(false);
        field.Visible = false;
        // Only stored fields become read-only, so lookup and computed fields can still be filled.
        field.SetReadOnly(!canModify_ && field.FieldKind() == platform::fkData);
    }
    for (const FieldLabel& l : kLabels)
        if (TField* field = cdsProduct.FindField(l.field)) field->DisplayLabel = l.label;
    for (const char* name : kShownFields)
        if (TField* field = cdsProduct.FindField(name)) field->Visible = true;
    // The filter is switched on after the fields are set up, so ProductRowVisible runs on the new
    // rows.
    cdsProduct.SetFiltered(true);
    cdsProduct.First();
}

std::string TCDProductShow::PlaceGroupOf(const std::string& placeCode) const {
    // An empty code or an inactive place table gives an empty group without a lookup.
    if (!cdsPlace.Active() || placeCode.empty()) return {};
    const Variant group = cdsPlace.Lookup("PLACECODE", {Variant(placeCode)}, "GROUPCODE");
    return group.IsString() ? group.GetString() : std::string();
}

void TCDProductShow::ProductNewRecord(TClientDataSet& ds) {
    ds.FieldByName("CREATEUSER").SetAsString(context_.LoginUserCode());
    ds.FieldByName("CREATEGROUP").SetAsString(context_.LoginGroupCode());
    ds.FieldByName("PLACEGROUP").SetAsString(PlaceGroupOf(Trim(ds.FieldByName("PLACECODE").AsString())));
    ds.FieldByName("STATUS").SetAsString("1");
    ds.FieldByName("HASPRINTED").SetAsString("N");
    ds.FieldByName("ISSUEUSER").SetAsString("");
    ds.FieldByName("CHECKUSER").SetAsString("");
    for (const char* amount : {"SEATAMOUNT", "SALEDAMOUNT", "BOOKINGAMOUNT", "HOLDEDAMOUNT", "GIFTAMOUNT"})
        ds.FieldByName(amount).SetAsInteger(0);
    ds.FieldByName("NODECODE").SetAsString(context_.LoginNodeCode());
    // "-1" marks a row the server has not numbered yet; UpdateProduct tests for it.
    ds.FieldByName("PRODUCTCODE").SetAsString("-1");
    ds.FieldByName("DOMAINCODE").SetAsString(context_.WorkingDomainCode());
    ds.FieldByName("PRODUCTOWNERGROUP")
        .SetAsString(context_.ContextEx().GetLoginSubOwnerCode());
    ds.FieldByName("USERREGType").SetAsString("N");
    ds.FieldByName("ISREGIE").SetAsString("N");
    // Times a new performance can keep: the next evening at 19:30, on sale
    // from this minute until it begins.
    const DateTime now = Now();
    const DateTimeParts at = DecodeDateTime(now);
    DateTime evening = EncodeDateTime(at.year, at.month, at.day, 19, 30);
    // At 18:00 the show is set for 19:30 the same day; at 19:30 or later it moves to 19:30 the
    // next day.
    if (!(now < evening)) evening = IncDay(evening, 1);
    ds.FieldByName("HAPPENTIME").SetAsDateTime(evening);
    // Rebuilt from the parts so that seconds and milliseconds are dropped.
    ds.FieldByName("SALEBEGINTIME").SetAsDateTime(EncodeDateTime(at.year, at.month, at.day, at.hour, at.minute));
    ds.FieldByName("SALEENDTIME").SetAsDateTime(evening);
}

void TCDProductShow::ProductBeforePost(TClientDataSet& ds) {
    // The venue's group follows the row's own venue, whichever place row is current.
    const std::string placeGroup = PlaceGroupOf(Trim(ds.FieldByName("PLACECODE").AsString()));
    // Only an edit overwrites CREATEGROUP with the login group; a new row already got it in
    // ProductNewRecord.
    if (ds.State() == platform::dsEdit) ds.FieldByName("CREATEGROUP").SetAsString(context_.LoginGroupCode());
    ds.FieldByName("PLACEGROUP").SetAsString(placeGroup);

    for (const char* name : kRequiredOrder) {
        TField& field = ds.FieldByName(name);
        // Checked in kRequiredOrder order, and the first empty field throws with its label, or
        // with its field name when it has no label.
        if (field.IsNull() || field.AsString().empty())
            throw Error(Format1(kRequiredFieldText, field.DisplayLabel.empty() ? field.FieldName() : field.DisplayLabel));
    }
    const auto begin = ds.FieldByName("SALEBEGINTIME").AsDateTime();
    // Equal times pass both checks; only a strictly earlier end or show time is refused.
    if (ds.FieldByName("SALEENDTIME").AsDateTime() < begin) throw Error(kSaleEndBeforeBeginText);
    if (ds.FieldByName("HAPPENTIME").AsDateTime() < begin) throw Error(kHappenBeforeSaleText);
    for (const char* name : kNoChoiceFields)
        if (ds.FieldByName(name).AsString() == "-1") ds.FieldByName(name).SetAsString("");
}

void TCDProductShow::UpdateProduct() {
    try {
        const bool editing = cdsProduct.State() == platform::dsEdit || cdsProduct.State() == platform::dsInsert;
        // Nothing to post and no logged change means no server call.
        if (!editing && cdsProduct.ChangeCount() == 0) return;
        if (editing) cdsProduct.Post();
        // Read after the post, from the current row, which still carries the "-1" given to new
        // rows.
        const bool isNew = Trim(cdsProduct.FieldByName("PRODUCTCODE").AsString()) == "-1";
        const std::string answer = access_.SetProduct(GetContext(), WithoutPrices(cdsProduct.Delta()));
        // An empty answer counts as failure. Otherwise its first eight characters are the product
        // code and the rest the order number: "ABCDEFGH07" gives code "ABCDEFGH" and order "07".
        if (answer.empty()) throw Error(kUpdateProductFailedText);
        if (isNew) {
            // The row passed its checks when it was posted; checking it again
            // would find the no-choice codes emptied by that post.
            auto checks = std::move(cdsProduct.BeforePost);
            cdsProduct.BeforePost = nullptr;
            struct Restore {
                TQORClientDataSet& ds;
                TClientDataSet::TDataSetNotifyEvent& checks;
                ~Restore() { ds.BeforePost = std::move(checks); }
            } restore{cdsProduct, checks};
            cdsProduct.Edit();
            cdsProduct.FieldByName("PRODUCTCODE").SetAsString(answer.substr(0, 8));
            cdsProduct.FieldByName("ORDERNO").SetAsString(answer.size() > 8 ? answer.substr(8) : std::string());
            cdsProduct.Post();
        }
        // Merged after the local code edit, so that edit never goes to the server as a further
        // change.
        cdsProduct.MergeChangeLog();
    } catch (...) {
        // On any failure, a pending edit is cancelled and every unsaved change is undone before
        // the exception goes on, so the list falls back to its last merged state.
        if (cdsProduct.State() != platform::dsBrowse) cdsProduct.Cancel();
        cdsProduct.CancelUpdates();
        throw;
    }
}

std::string TCDProductShow::GetProductCode() const {
    if (!cdsProduct.Active() || cdsProduct.IsEmpty()) return {};
    return cdsProduct.FieldByName("PRODUCTCODE").AsString();
}

void TCDProductShow::GetDesignatedSponsor(const std::string& productCode) {
    cdsDesignatedSponsor.SetData(access_.GetDesignatedSponsor(GetContext(), productCode));
}

void TCDProductShow::DesignatedSponsorCalc(TClientDataSet& ds) {
    std::string name;
    if (cdsGroupBrief.Active()) {
        const Variant found = cdsGroupBrief.Lookup("GROUPCODE", {ds.FieldByName("GROUPCODE").Value()}, "CNAME");
        if (found.IsString()) name = found.GetString();
    }
    ds.FieldByName("CNAME").SetAsString(name);
}

void TCDProductShow::UpdateDesignatedSponsor() {
    try {
        const bool editing = cdsDesignatedSponsor.State() == platform::dsEdit ||
                             cdsDesignatedSponsor.State() == platform::dsInsert;
        if (!editing && cdsDesignatedSponsor.ChangeCount() == 0) return;
        if (editing) cdsDesignatedSponsor.Post();
        // A result above zero counts as a failure and takes the same rollback path as an
        // exception.
        if (access_.SetDesignatedSponsor(GetContext(), cdsDesignatedSponsor.Delta()) > 0)
            throw Error(kUpdateSponsorFailedText);
        cdsDesignatedSponsor.MergeChangeLog();
    } catch (...) {
        if (cdsDesignatedSponsor.State() != platform::dsBrowse) cdsDesignatedSponsor.Cancel();
        cdsDesignatedSponsor.CancelUpdates();
        throw;
    }
}

void TCDProductShow::GetLookUpFieldData(TClientDataSet& table, const std::string& keyField, std::string& result,
                                        const std::string& resultField, const std::string& keyValue) {
    result.clear();
    if (!table.Active() || table.IsEmpty()) return;
    // Locate moves the table's current record, so the position is saved and restored; a miss
    // leaves result empty.
    const int recNo = table.RecNo();
    if (table.Locate(keyField, Variant(keyValue))) result = table.FieldByName(resultField).AsString();
    table.SetRecNo(recNo);
}

void TCDProductShow::SetCanModify(bool canModify) {
    canModify_ = canModify;
    // With no data loaded, only the flag is kept, and GetProduct applies it to the next packet.
    if (!cdsProduct.Active()) return;
    for (int i = 0; i < cdsProduct.FieldCount(); ++i)
        if (cdsProduct.Fields(i).FieldKind() == platform::fkData) cdsProduct.Fields(i).SetReadOnly(!canModify);
}

void TCDProductShow::FillExportDataSet() {
    ExportDataSet.Close();
    ExportDataSet.FieldDefs().clear();
    // The columns are kExportOrder, then every other non-dataset field of cdsProduct, matched
    // without regard to case. Names that cdsProduct does not have become 128-character strings.
    std::vector<std::string> names(std::begin(kExportOrder), std::end(kExportOrder));
    for (int i = 0; i < cdsProduct.FieldCount(); ++i) {
        const TField& field = cdsProduct.Fields(i);
        if (field.DataType() == FieldType::DataSet) continue;
        if (std::find_if(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, field.FieldName()); }) ==
            names.end())
            names.push_back(field.FieldName());
    }
    for (const std::string& name : names) {
        const TField* from = cdsProduct.FindField(name);
        if (from && from->DataType() != FieldType::String)
            ExportDataSet.AddField(name, from->DataType());
        else
            ExportDataSet.AddField(name, FieldType::String, from && from->Size() > 0 ? from->Size() : 128);
    }
    ExportDataSet.CreateDataSet();
    for (const std::string& name : names) {
        TField& to = ExportDataSet.FieldByName(name);
        if (const TField* from = cdsProduct.FindField(name)) {
            to.DisplayLabel = from->DisplayLabel;
            to.DisplayWidth = from->DisplayWidth;
        }
    }
    for (const FieldLabel& l : kExportLabels) ExportDataSet.FieldByName(l.field).DisplayLabel = l.label;

    if (!cdsProduct.Active()) return;
    const auto sponsors = DesignatedSponsorNames();
    // -1 stands for an empty list, which has no row to return to.
    const platform::TBookmark mark = cdsProduct.IsEmpty() ? -1 : cdsProduct.GetBookmark();
    // Moving through the list would otherwise redraw bound controls on every row.
    platform::ScopedDisableControls quiet(cdsProduct);
    // The list as the operator sees it: the visibility rule holds here too.
    for (cdsProduct.First(); !cdsProduct.Eof(); cdsProduct.Next()) {
        ExportDataSet.Append();
        for (const std::string& name : names)
            if (const TField* from = cdsProduct.FindField(name)) ExportDataSet.FieldByName(name).SetValue(from->Value());
        // The names the list shows beside the codes.
        for (const CalcName& c : kCalcNames)
            ExportDataSet.FieldByName(c.lookup).SetAsString(UserNameOf(cdsProduct, c.code, c.lookup));
        ExportDataSet.FieldByName("CalHappenTime").SetAsString(TimeText(cdsProduct.FieldByName("HAPPENTIME")));
        ExportDataSet.FieldByName("CalSaleBeginTime").SetAsString(TimeText(cdsProduct.FieldByName("SALEBEGINTIME")));
        ExportDataSet.FieldByName("CalSaleEndTime").SetAsString(TimeText(cdsProduct.FieldByName("SALEENDTIME")));
        std::string text;
        GetLookUpFieldData(cdsGroupBrief, "GROUPCODE", text, "CNAME",
                           Trim(cdsProduct.FieldByName("POINTEDENTREPRENEUR").AsString()));
        // The sponsors the property form lists, after the product's own one.
        if (const auto it = sponsors.find(Trim(cdsProduct.FieldByName("PRODUCTCODE").AsString())); it != sponsors.end())
            for (const std::string& name : it->second)
                if (name != text) text += (text.empty() ? "" : "、") + name;
        ExportDataSet.FieldByName("CalPointedEntrepreneur").SetAsString(text);
        // text is reused; GetLookUpFieldData clears it first, so a miss leaves the column empty.
        GetLookUpFieldData(cdsProductProperty, "PRODUCTPROPERTYCODE", text, "CNAME",
                           cdsProduct.FieldByName("PRODUCTPROPERTYCODE").AsString());
        ExportDataSet.FieldByName("CalProductPro").SetAsString(text);
        GetLookUpFieldData(cdsProSaleClass, "CODE", text, "CNAME",
                           cdsProduct.FieldByName("PRODUCTSALECLASSCODE").AsString());
        ExportDataSet.FieldByName("CalSaleClass").SetAsString(text);
        GetLookUpFieldData(cdsEntrepreneurProperty, "CODE", text, "CNAME",
                           cdsProduct.FieldByName("ENTREPRENEURPROPERTYCODE").AsString());
        ExportDataSet.FieldByName("CalEntrepreneurPro").SetAsString(text);
        ExportDataSet.Post();
    }
    ExportDataSet.MergeChangeLog();
    ExportDataSet.First();
    // Returns to the row the operator was on, if the bookmark still points at a row.
    if (mark >= 0 && cdsProduct.BookmarkValid(mark)) cdsProduct.GotoBookmark(mark);
}

TProductRowState TCDProductShow::RowState() const {
    TProductRowState state;
    state.rows = wrapper_->HasRows();
    state.status = wrapper_->GetStatus();
    const std::string user = Trim(context_.LoginUserCode());
    // The trimmed login code is compared with the creator code as the wrapper gives it.
    state.ownRow = !user.empty() && wrapper_->GetCreateUser() == user;
    TClientDataSet* ds = wrapper_->GetDataSet();
    state.browsing = ds && ds->State() == platform::dsBrowse;
    return state;
}

bool TCDProductShow::ActionEnabled(TProductAction action) {
    // Order of choice: the operation service for operation actions, then the snap-in service, then
    // the row rules.
    if (auto kind = OperationOf(action)) return operation_->CanExecuteOperation(*kind);
    const TProductActionInfo& info = ProductActionInfo(action);
    if (*info.snapInName) return ctrlCenter_->CanExecuteSnapIn(info.snapInName);
    return RowActionEnabled(action, RowState());
}

namespace {

constexpr const char* kNeedRow = "请先查询并选择一场演出";
constexpr const char* kNeedSaved = "请先保存或取消正在编辑的演出";

std::string StatusNeed(int status) {
    // A status outside the table gives an empty name in the message.
    const char* name = status >= 0 && status < platform::kProductStatusCount ? platform::_ProductStatusNameArry[status] : "";
    return std::string("演出状态为“") + name + "”时不可用";
}

std::optional<platform::TProductStatusStep> StepOf(TProductAction action) {
    using S = platform::TProductStatusStep;
    switch (action) {
        case TProductAction::actSubmitToAudit: return S::SubmitToAudit;
        case TProductAction::actAudit: return S::Audit;
        case TProductAction::actIssue: return S::Issue;
        case TProductAction::actAllowModify: return S::AllowModify;
        case TProductAction::actOverModify: return S::OverModify;
        case TProductAction::actCancelProduct: return S::Cancel;
        default: return std::nullopt;
    }
}

}  // namespace

std::string RowActionNeed(TProductAction action, const TProductRowState& s) {
    // An enabled action gives an empty text.
    if (RowActionEnabled(action, s)) return {};
    switch (action) {
        case TProductAction::actModifiy:
        case TProductAction::actSubsidy:
        case TProductAction::actDel:
        case TProductAction::actSeatEdit:
            // Seat editing skips the row check, matching RowActionEnabled, which does not test
            // rows for it.
            if (!s.rows && action != TProductAction::actSeatEdit) return kNeedRow;
            if (!s.ownRow) return "只有演出的创建人可以使用";
            return StatusNeed(s.status);
        case TProductAction::actCopy: return s.rows ? StatusNeed(s.status) : kNeedRow;
        case TProductAction::actExportExcel: return s.rows ? kNeedSaved : "请先查询出要导出的演出";
        default: return kNeedRow;
    }
}

std::string TCDProductShow::ActionNeed(TProductAction action) {
    if (ActionEnabled(action)) return {};
    const TProductRowState state = RowState();
    if (const auto step = StepOf(action)) {
        // Checks in this order: a row, the browse state, the status the step accepts, and then the
        // role the step needs.
        if (!state.rows) return kNeedRow;
        if (!state.browsing) return kNeedSaved;
        if (!platform::ProductStepAccepts(*step, std::to_string(state.status))) return StatusNeed(state.status);
        switch (platform::ProductStepRole(*step)) {
            case platform::TProductStepRole::Creator: return "只有演出的创建人可以使用";
            case platform::TProductStepRole::Auditor: return "需要演出审核人的权限";
            case platform::TProductStepRole::Issuer: return "需要演出发布人的权限";
        }
        // Reached only for a role the switch does not list; the text is then empty.
        return {};
    }
    // A refused snap-in is always explained as needing a selected row.
    if (*ProductActionInfo(action).snapInName) return kNeedRow;
    return RowActionNeed(action, state);
}

bool TCDProductShow::ActionVisible(TProductAction action) const {
    // Compared as given, without trimming either side.
    if (action == TProductAction::actSubsidy) return context_.LoginGroupCode() == kSubsidyGroupCode;
    return true;
}

void TCDProductShow::NotProvided() { ShowPromptMessage(platform::kFunctionNotProvidedText, "提示"); }

void TCDProductShow::ActReset() {
    if (screen_) screen_->ResetPlaceEdit();
    // Puts the search row into edit without posting, so QueryProduct's CheckBrowseMode posts the
    // reset values.
    if (cdsSearch.State() == platform::dsBrowse) cdsSearch.Edit();
    for (const char* name : {"ProductName", "ProductClassCode", "PlaceCODE", "StatusCode"})
        cdsSearch.FieldByName(name).SetAsString("");
    cdsSearch.FieldByName("BHappenTime").SetAsDateTime(Today());
    cdsSearch.FieldByName("EHappenTime").SetAsDateTime(IncDay(Today(), kDefaultQueryDays));
}

void TCDProductShow::ActDel() {
    // Deletes and stores only after a yes. A failed store undoes the delete through
    // UpdateProduct's rollback.
    if (ShowConfirmMessage(kDeleteProductText, kDeleteProductCaption) != IDYES) return;
    cdsProduct.Delete();
    UpdateProduct();
}

void TCDProductShow::ActRow(TProductAction action) {
    bool provided = true;
    switch (action) {
        case TProductAction::actAdd:
            provided = Dialogs().ShowPropDialog(TProductPropDialogType::ppNew, *this, *wrapper_);
            break;
        case TProductAction::actModifiy:
            provided = Dialogs().ShowPropDialog(TProductPropDialogType::ppEdit, *this, *wrapper_);
            break;
        case TProductAction::actCopy:
            provided = Dialogs().ShowPropDialog(TProductPropDialogType::ppCopy, *this, *wrapper_);
            break;
        case TProductAction::actLookup:
            provided = Dialogs().ShowPropDialog(TProductPropDialogType::ppLookup, *this, *wrapper_);
            break;
        case TProductAction::actProductIntro: provided = Dialogs().ShowProdcutIntroModal(*this, *wrapper_, context_); break;
        case TProductAction::actExportExcel:
            FillExportDataSet();
            provided = Dialogs().ShowExportProductModal(*this, *wrapper_);
            break;
        default: break;
    }
    // A false answer from the dialogs shows the "function not provided" prompt.
    if (!provided) NotProvided();
}

void TCDProductShow::Execute(TProductAction action) {
    // A disabled action returns silently; callers that need the reason ask ActionNeed.
    if (!ActionEnabled(action)) return;
    switch (action) {
        case TProductAction::actAdd:
        case TProductAction::actModifiy:
        case TProductAction::actCopy:
        case TProductAction::actLookup:
        case TProductAction::actProductIntro:
        case TProductAction::actExportExcel: {
            // Form actions show as busy, and their errors become an error box instead of an
            // exception.
            BusyScope busy(screen_);
            try {
                ActRow(action);
            } catch (const std::exception& e) {
                ShowErrorMessage(e.what(), kProductErrorCaption);
            }
            return;
        }
        case TProductAction::actDel:
            try {
                ActDel();
            } catch (const std::exception& e) {
                ShowErrorMessage(e.what(), kProductErrorCaption);
            }
            return;
        case TProductAction::actRetrieve: {
            BusyScope busy(screen_);
            try {
                QueryProduct();
            } catch (const std::exception& e) {
                ShowPromptMessage(e.what(), kProductQueryCaption);
            }
            return;
        }
        case TProductAction::actReset: ActReset(); return;
        case TProductAction::actHelp: ShowHelpWindow(kProductHelpName); return;
        case TProductAction::actSubsidy: {
            const std::string name = cdsProduct.FieldByName("CNAME").AsString();
            if (!Dialogs().ShowGovtSubsidy(*this, GetProductCode(), name)) NotProvided();
            return;
        }
        case TProductAction::actSeatEdit:
            try {
                if (screen_) screen_->ShowMapSectionEditor(GetContext(), wrapper_->GetProductCode(), wrapper_->GetMapCode());
            } catch (const std::exception& e) {
                ShowErrorMessage(e.what(), kProductErrorCaption);
            }
            return;
        default: break;
    }
    if (auto kind = OperationOf(action)) {
        try {
            operation_->ExecuteOperation(*kind);
        } catch (const std::exception& e) {
            ShowErrorMessage(e.what(), kProductErrorCaption);
        }
        // Batch changes reload the list even when the operation failed.
        if (action == TProductAction::actBatchModify) Execute(TProductAction::actRetrieve);
        return;
    }
    const TProductActionInfo& info = ProductActionInfo(action);
    if (!*info.snapInName) return;
    // The code is read before the snap-in runs, since the reload below moves the current row.
    const std::string code = wrapper_->GetProductCode();
    try {
        ctrlCenter_->ExecuteSnapIn(info.snapInName);
    } catch (const std::exception& e) {
        ShowErrorMessage(e.what(), kProductErrorCaption);
    }
    if (action == TProductAction::actTicketTemplit) {
        // The template may have changed the performance: read the list again, on the same row.
        Execute(TProductAction::actRetrieve);
        // Goes back to the same performance by code; if it is gone, the reload's first row stays
        // current.
        if (cdsProduct.Active() && !code.empty()) cdsProduct.Locate("PRODUCTCODE", Variant(code));
    }
}

}  // namespace qor
