// The shopping cart of the seat-sale module: orders of several performances
// locked under one cart code, gathered one row per order with their level,
// pay and buyer rows, paid once with the cart's own pay lines.
#include <exception>
#include <stdexcept>

#include "CADBPipe.h"
#include "CDTicketOfficeShow.h"
#include "FormatUtils.h"
#include "QORDialog.h"
#include "StringUtils.h"
#include "TicketOfficeShowImpl.h"
#include "SeatSaleModuleParts.h"

namespace qor {

using platform::DataPacket;
using platform::FieldDef;
using platform::FieldType;
using platform::TClientDataSet;
using platform::TField;
using platform::Variant;

namespace {
using seat_sale::Impl;
using seat_sale::BusyCursor;

constexpr const char* kProductStoppedText = "该演出暂停售票，请稍后再试";
constexpr const char* kPayRepeatedText = " 支付重复，若要修改该支付金额请先删除！";
constexpr const char* kPayAmountText = "请输入正确金额！";
constexpr const char* kDeleteOrderText = "确认要删除该订单吗？";
constexpr const char* kReleaseCartText = "确认要释放购物车里的所有订单吗？";
constexpr const char* kPaidCartText = " 已收款，不能释放：请排除打印机故障后再按“收款出票”，或";

// Order fields copied into the cart, in this order; SQLForeBookClient stays behind.
constexpr const char* kOrderFields[] = {
    "NODECODE",       "ORDERCODE",    "DOMAINCODE",    "PRODUCTCODE",   "BARCODE",          "SECTIONCODE",
    "PRINTTICKET",    "ORDERSTATUS",  "ORDERPASSWORD", "LASTTICKETCODE", "ENDTIME",         "RECEIVABLES",
    "SEATCOUNT",      "SYSTEMBOOKING", "CREATENODE",   "CREATEGROUP",   "CREATEUSER",       "CREATETIME",
    "TERMINALCODE",   "DISCOUNTMENDER", "DISCOUNTCHANGETIME", "PAYEENODE", "PAYEEGROUP",    "PAYEE",
    "GATHERINGTIME",  "GATHERINGPLACE", "ISGIFT",      "ISPRINTPRICE",  "STATUSNAME",       "SALECLASSCODE",
    "ISSUITE",        "ISPLACERESERVE", "OrderFrom",   "ClientType",    "MemberID",         "InvoiceHead",
    "FetchWay",       "PayModeCode",  "MEMBERCLASSID", "ISFeeMember",   "ISONECARD",        "MEMBERGROUP",
    "MEMBERCARDNO"};
constexpr const char* kDiscountFields[] = {"NODECODE", "ORDERCODE",   "PRICELEVEL", "SEATAMOUNT",   "DISCOUNT",
                                           "PRICE",    "TICKETPRICE", "TOTALPRICE", "PRINTORIGINAL"};
constexpr const char* kAccountFields[] = {"NODECODE",            "PKID",           "ORDERCODE",      "PAYMODECODE",
                                          "PAYMODENAME",         "CREDITCARDSTYLECODE", "RELACCEPTABLES",
                                          "CREDITCARDCODE"};
constexpr const char* kClientInfoFields[] = {"NAME",     "IDENTTYPEID", "IDNUM",   "NODECODE", "PKID",
                                             "CADDRESS", "POST",        "SEX",     "TEL",      "CLIENTLEVEL",
                                             "PRODUCTCODE", "ORDERCODE", "SEATCODE", "USERREGTYPE"};

// Kept by the client only, written when the order is added.
const FieldDef kClientOnlyFields[] = {{"HappenTime", FieldType::String, 30, false, {}},
                                      {"ProductName", FieldType::String, 128, false, {}},
                                      {"PlaceName", FieldType::String, 64, false, {}},
                                      {"DiscountName", FieldType::String, 64, false, {}}};

// Returns the nested dataset held in the master's named field, but only when the master is active
// and that field really is of DataSet type; otherwise null, so every caller must check the pointer
// before using it.
TClientDataSet* Nested(const TClientDataSet& master, const char* field) {
    TField* f = master.Active() ? master.FindField(field) : nullptr;
    return f && f->DataType() == FieldType::DataSet ? &f->NestedDataSet() : nullptr;
}

// Appends one row to `to` and copies the listed fields both sides have, as they are.
template <std::size_t N>
void CopyRow(TClientDataSet& from, TClientDataSet& to, const char* const (&fields)[N]) {
    // The row is appended and posted even when no listed field matches on both sides. Fields
    // missing from either dataset are skipped, and so are non-data targets such as lookups, which
    // get their values elsewhere.
    to.Append();
    for (const char* name : fields) {
        TField* source = from.FindField(name);
        TField* target = to.FindField(name);
        if (!source || !target || target->FieldKind() != platform::fkData) continue;
        target->SetValue(source->Value());
    }
    to.Post();
}

// Copies every detail row nested under the master's current row, in the detail's own order, and
// does nothing when the nested field is absent. The source detail is left at Eof.
template <std::size_t N>
void CopyDetails(TClientDataSet& master, const char* nested, TClientDataSet& to, const char* const (&fields)[N]) {
    TClientDataSet* from = Nested(master, nested);
    if (!from) return;
    for (from->First(); !from->Eof(); from->Next()) CopyRow(*from, to, fields);
}

// Yields 0 when the dataset is inactive, the aggregate is not defined, or its value is not
// numeric, so the cart totals read 0 before the cart is opened.
double AggregateNumber(const TClientDataSet& ds, const char* name) {
    if (!ds.Active()) return 0;
    const platform::TAggregate* aggregate = ds.FindAggregate(name);
    if (!aggregate) return 0;
    const Variant value = aggregate->Value();
    return value.IsNumber() ? value.AsNumber() : 0;
}

// The packet with the client-only fields added to its order rows.
DataPacket WithClientOnlyFields(DataPacket packet) {
    // Each client-only field is added only if the packet lacks it, and each existing row gets one
    // empty value, so rows keep exactly as many values as there are fields. The packet is taken by
    // value, so the caller's packet is unchanged.
    for (const FieldDef& def : kClientOnlyFields) {
        if (packet.FieldIndex(def.name) >= 0) continue;
        packet.fields.push_back(def);
        for (auto& row : packet.rows) row.values.emplace_back();
    }
    return packet;
}

}  // namespace

// --- the cart's datasets ----------------------------------------------------------

TClientDataSet* TCDTicketOfficeShow::cdsDiscount() const { return Nested(cdsOrderList, "qryDiscount"); }
TClientDataSet* TCDTicketOfficeShow::cdsOrderAccount() const { return Nested(cdsOrderList, "qryAccount"); }
TClientDataSet* TCDTicketOfficeShow::cdsClientInfoBrief() const { return Nested(cdsOrderList, "qryOrderClientInfo"); }

// True only when the order list is active and holds at least one order; it gates both editing and
// showing the cart.
bool TCDTicketOfficeShow::CartOpen() const { return cdsOrderList.Active() && !cdsOrderList.IsEmpty(); }

// These totals read the aggregates that PrepareCartViews defines. BatchSeat truncates the summed
// value to an int.
double TCDTicketOfficeShow::BatchReceivables() const { return AggregateNumber(cdsOrderList, "BATCHRECEIVABLES"); }
int TCDTicketOfficeShow::BatchSeat() const { return static_cast<int>(AggregateNumber(cdsOrderList, "BATCHSEAT")); }
double TCDTicketOfficeShow::TotalPay() const { return AggregateNumber(cdsPayModeMoney, "TotalPay"); }

// Every aggregate and the lookup field is added only when missing, so running this again on a
// reopened cart adds no duplicates. It must run after cdsOrderList has data, because before that
// the nested detail sets are null and their part is skipped.
void TCDTicketOfficeShow::PrepareCartViews() {
    if (!cdsOrderList.FindAggregate("BATCHSEAT")) cdsOrderList.AddAggregate("BATCHSEAT", "SUM(SEATCOUNT)");
    if (!cdsOrderList.FindAggregate("BATCHRECEIVABLES"))
        cdsOrderList.AddAggregate("BATCHRECEIVABLES", "SUM(RECEIVABLES)");
    cdsOrderList.SetAggregatesActive(true);
    if (TClientDataSet* levels = cdsDiscount()) {
        if (!levels->FindAggregate("TOTALSEAT")) levels->AddAggregate("TOTALSEAT", "SUM(SEATAMOUNT)");
        if (!levels->FindAggregate("TOTALMONEY")) levels->AddAggregate("TOTALMONEY", "SUM(TICKETPRICE*SEATAMOUNT)");
        levels->SetAggregatesActive(true);
        // An index that is already set is kept; PRICELEVEL ordering is only the default.
        if (levels->IndexFieldNames().empty()) levels->SetIndexFieldNames("PRICELEVEL");
        // Levels without seats stay in the order but are not shown.
        levels->SetFilter("SEATAMOUNT>0");
        levels->SetFiltered(true);
    }
    if (TClientDataSet* pays = cdsOrderAccount()) {
        if (!pays->FindAggregate("TOTALGATHER")) pays->AddAggregate("TOTALGATHER", "SUM(RELACCEPTABLES)");
        pays->SetAggregatesActive(true);
        // kAccountFields lists PAYMODENAME, but CopyRow skips non-data targets. Once this lookup
        // exists, the name always comes from cdsPayMode by PAYMODECODE and is never copied.
        if (!pays->FindField("PAYMODENAME")) {
            // cdsPayMode is built once, mapping PayModeCode to CName from the pay-mode data; later
            // calls reuse it as it is.
            if (!cdsPayMode.Active()) {
                cdsPayMode.FieldDefs() = {{"CODE", FieldType::String, 20, false, {}},
                                          {"NAME", FieldType::String, 20, false, {}}};
                cdsPayMode.CreateDataSet();
                TClientDataSet modes("PayModes");
                modes.SetData(Impl().GetPayModeData());
                for (modes.First(); !modes.Eof(); modes.Next()) {
                    cdsPayMode.Append();
                    cdsPayMode.FieldByName("CODE").SetValue(modes.FieldByName("PayModeCode").Value());
                    cdsPayMode.FieldByName("NAME").SetValue(modes.FieldByName("CName").Value());
                    cdsPayMode.Post();
                }
            }
            pays->AddLookupField("PAYMODENAME", FieldType::String, 20, cdsPayMode, "PAYMODECODE", "CODE", "NAME");
        }
    }
}

// Reloads the brief pay-mode list each call, sorted by its Display field, and leaves it on the
// first entry.
void TCDTicketOfficeShow::LoadPayModeBrief() {
    cdsPayModeBrief.SetData(Impl().GetPayModeData());
    cdsPayModeBrief.SetIndexFieldNames("Display");
    cdsPayModeBrief.First();
}

// --- adding seats to the cart ------------------------------------------------------

bool TCDTicketOfficeShow::CheckProductStatus() {
    // Looks for this product at the login node with status 5 or 6. The check passes only when
    // exactly one row comes back, so zero rows or duplicate rows both count as stopped.
    platform::TCADBPipe pipe;
    TClientDataSet rows("ProductStatus");
    rows.SetData(pipe.GetData(ContextText_,
                              "SELECT ProductCode FROM QOR_PRODUCT WHERE NodeCode = ? AND Status IN ('5', '6') "
                              "AND ProductCode = ?",
                              {QORContext_.LoginNodeCode(), ProductCode_}));
    return rows.RecordCount() == 1;
}

bool TCDTicketOfficeShow::BatchTickets() {
    // The checks run in order and stop at the first failure. The sale batch form opens only after
    // an order has been created.
    if (MoreThanMaxSaleNum() || !SaleClassApply() || !ComfirmPlaceReserve() || !CreateOrderByBatch()) return false;
    ShowSaleBatchForm();
    return true;
}

bool TCDTicketOfficeShow::CreateOrderByBatch() {
    // The result is whatever CreateOrderThrough returns for this lambda. The lambda sends the
    // product, section, selected seat count and the seat dataset's pending delta.
    return CreateOrderThrough([this] {
        return Impl().CreateOrderByBatch(ProductCode_, SectionCode_, SelectedSeatCount_, cdsSeat.Delta());
    });
}

void TCDTicketOfficeShow::ShowSaleBatchForm() {
    if (screens_) screens_->ShowSaleBatchForm(*this);
}

void TCDTicketOfficeShow::actBatchExecute() {
    // Re-entry is refused while a batch is running. The stale-data, product-status and floor
    // checks below all run before the running flag is set.
    if (batchRunning_) return;
    if (!ExamData()) {
        platform::ShowPromptMessage(kSeatDataStaleText, platform::kCaptionPrompt);
        return;
    }
    if (!CheckProductStatus()) {
        platform::ShowPromptMessage(kProductStoppedText, platform::kCaptionPrompt);
        return;
    }
    if (!Map().IsSelectSameFloor() &&
        platform::ShowConfirmMessage(kSeveralFloorsText, platform::kCaptionConfirm) != platform::IDYES)
        return;

    // The flag is set, and action states refreshed, before any work, so actBatchUpdate disables
    // the action for the whole run.
    batchRunning_ = true;
    if (screens_) screens_->ActionsChanged();
    const std::int64_t start = Ticks();
    // finish runs on both the normal and the exceptional path. It reports the elapsed ticks,
    // clears the flag, refreshes action states and reloads the seat map.
    auto finish = [this, start] {
        ShowUsedTime(Ticks() - start);
        batchRunning_ = false;
        if (screens_) screens_->ActionsChanged();
        actRefreshSeatExecute();
    };
    try {
        // The busy cursor lives inside the try, so it ends before finish runs. The result of
        // BatchTickets is not looked at; finish runs either way.
        BusyCursor busy(screens_);
        SelectedSeatCount_ = Map().GetSelectedCellCount();
        IsBook_ = false;
        BatchTickets();
    } catch (...) {
        // Errors thrown by finish itself are swallowed, so the original exception is the one
        // rethrown.
        try {
            finish();
        } catch (...) {
        }
        throw;
    }
    finish();
}

// --- putting an order into the cart ---------------------------------------------

void TCDTicketOfficeShow::MergeIntoOrderList(bool& appended) {
    CopyRow(TempOrderList, cdsOrderList, kOrderFields);
    // appended is set only after CopyRow has posted the order row. If the copy throws, it stays
    // false and AddToOrderList's rollback deletes nothing.
    appended = true;
    // The detail rows belong to the row just appended, the cart's current one.
    if (TClientDataSet* levels = cdsDiscount()) {
        // Rows without seats are copied too; the view hides them.
        CopyDetails(TempOrderList, "qryDiscount", *levels, kDiscountFields);
    }
    if (TClientDataSet* pays = cdsOrderAccount()) CopyDetails(TempOrderList, "qryAccount", *pays, kAccountFields);
    if (TClientDataSet* buyers = cdsClientInfoBrief())
        CopyDetails(TempOrderList, "qryOrderClientInfo", *buyers, kClientInfoFields);
}

bool TCDTicketOfficeShow::AddToOrderList(const DataPacket& packet, const std::string& discountName) {
    // An empty packet leaves the cart untouched and reports failure.
    if (packet.rows.empty()) return false;  // no order to put into the cart
    const bool wasOpen = cdsOrderList.Active();
    bool appended = false;
    // -1 means no bookmark was taken, which the rollback below checks before moving to it.
    platform::TBookmark added = -1;
    try {
        if (!wasOpen) {
            // The first order's packet becomes the cart itself, widened with the client-only
            // columns. Later packets go through TempOrderList and are merged field by field, which
            // those columns never take part in.
            cdsOrderList.SetData(WithClientOnlyFields(packet));
            PrepareCartViews();
            cdsOrderList.First();
        } else {
            TempOrderList.SetData(packet);
            TempOrderList.First();
            MergeIntoOrderList(appended);
        }
        // The bookmark marks the row that gets the product and discount names: the first row on
        // first open, or the row just appended otherwise.
        added = cdsOrderList.GetBookmark();
        cdsOrderList.Edit();
        cdsOrderList.FieldByName("ProductName").SetAsString(ProductInfoValue("ProductName"));
        cdsOrderList.FieldByName("HappenTime").SetAsString(ProductInfoValue("HappenTime"));
        cdsOrderList.FieldByName("PlaceName").SetAsString(ProductInfoValue("PlaceName"));
        cdsOrderList.FieldByName("DiscountName").SetAsString(discountName);
        cdsOrderList.Post();
        if (TClientDataSet* levels = cdsDiscount()) levels->First();
        return true;
    } catch (const std::exception&) {
        // An order half in the cart would be counted without being whole:
        // the cart goes back to what it was before the call.
        try {
            // Pending edits are cancelled on the detail sets first and then on the order list, so
            // nothing half-posted remains before the row is removed.
            for (TClientDataSet* detail : {cdsDiscount(), cdsOrderAccount(), cdsClientInfoBrief()})
                if (detail && (detail->State() == platform::dsInsert || detail->State() == platform::dsEdit))
                    detail->Cancel();
            if (cdsOrderList.Active() &&
                (cdsOrderList.State() == platform::dsInsert || cdsOrderList.State() == platform::dsEdit))
                cdsOrderList.Cancel();
            // A cart opened by this call is closed whole. Otherwise only the appended row is
            // deleted, found by bookmark or, failing that, by Last, where Append put it.
            if (!wasOpen) {
                cdsOrderList.Close();
            } else if (appended) {
                if (added >= 0 && cdsOrderList.BookmarkValid(added))
                    cdsOrderList.GotoBookmark(added);
                else
                    cdsOrderList.Last();
                cdsOrderList.Delete();
            }
        } catch (const std::exception&) {
        }
        // Errors during the rollback itself are swallowed; the caller only ever sees false.
        return false;
    }
}

void TCDTicketOfficeShow::ShowCartAfterAdd() {
    if (map_) map_->ClearSelection();
    if (!cartForm_) return;
    // A hidden cart is shown in full. A cart already showing only gets its real price refreshed
    // from the batch receivables.
    if (!cartForm_->IsShowing())
        cartForm_->ShowCart();
    else
        cartForm_->SetRealPrice(FloatToStr(BatchReceivables()));
}

// --- pay lines -------------------------------------------------------------------

void TCDTicketOfficeShow::AddPayModeMoney(const std::string& code, const std::string& name, const std::string& remark,
                                          double amount) {
    // One pay line per pay-mode code: a repeated code is refused with a warning built from the
    // mode's name.
    if (cdsPayModeMoney.Locate("PayModeCode", Variant(code))) {
        platform::ShowWarningMessage(name + kPayRepeatedText, platform::kCaptionWarning);
        return;
    }
    // Written as !(amount > 0), so zero, negatives and NaN are all refused.
    if (!(amount > 0)) {
        platform::ShowWarningMessage(kPayAmountText, platform::kCaptionWarning);
        return;
    }
    cdsPayModeMoney.Append();
    cdsPayModeMoney.FieldByName("PayModeCode").SetAsString(code);
    cdsPayModeMoney.FieldByName("CName").SetAsString(name);
    cdsPayModeMoney.FieldByName("PayMoney").SetValue(Variant(amount));
    cdsPayModeMoney.FieldByName("Remark").SetAsString(remark);
    cdsPayModeMoney.Post();
}

void TCDTicketOfficeShow::ClearPayModeMoney() {
    if (!cdsPayModeMoney.IsEmpty()) cdsPayModeMoney.EmptyDataSet();
}

void TCDTicketOfficeShow::actDelPayModeMoneyExecute() {
    // Only the current pay line is removed; the update handler below disables the action on an
    // empty set.
    if (!cdsPayModeMoney.IsEmpty()) cdsPayModeMoney.Delete();
}

bool TCDTicketOfficeShow::actDelPayModeMoneyUpdate() const { return !cdsPayModeMoney.IsEmpty(); }

// --- deleting, releasing, editing ---------------------------------------------------

void TCDTicketOfficeShow::actDelOrderByBatchExecute() {
    // With fewer than two orders, deleting one means releasing the whole cart, and the release
    // path asks its own confirmation.
    if (!cdsOrderList.Active() || cdsOrderList.RecordCount() < 2) {
        actReleaseBatchExecute();
        return;
    }
    if (platform::ShowConfirmMessage(kDeleteOrderText, platform::kCaptionConfirm) != platform::IDYES) return;
    {
        BusyCursor busy(screens_);
        // Seats are released on the server first. If that fails, nothing is removed locally.
        if (!Impl().ReleaseSeat(cdsOrderList.FieldByName("ORDERCODE").AsString())) return;
        TClientDataSet* buyers = cdsClientInfoBrief();
        // The current buyer row of this order is deleted only when it carries a seat code.
        if (buyers && !buyers->IsEmpty() && !buyers->FieldByName("SEATCODE").IsNull()) buyers->Delete();
        cdsOrderList.Delete();
    }
    actRefreshSeatExecute();
    // After a delete, the seat map is reloaded and the cart price recomputed from the remaining
    // orders.
    if (cartForm_) cartForm_->SetRealPrice(FloatToStr(BatchReceivables()));
}

void TCDTicketOfficeShow::actReleaseBatchExecute() {
    // A paid cart is never released here. The warning names the form's cart code when it is
    // non-empty, else the batch code.
    if (CartPaid()) {
        const std::string code = cartForm_ && !cartForm_->CartCode().empty() ? cartForm_->CartCode() : Impl().BatchCode();
        platform::ShowWarningMessage("购物车--" + code + kPaidCartText + PaidCartRestText(), platform::kCaptionWarning);
        return;
    }
    if (platform::ShowConfirmMessage(kReleaseCartText, platform::kCaptionConfirm) != platform::IDYES) return;
    bool released = false;
    {
        BusyCursor busy(screens_);
        const std::string code = cartForm_ ? cartForm_->CartCode() : Impl().BatchCode();
        // An empty form code falls back to the batch code.
        released = Impl().ReleaseBatch(code.empty() ? Impl().BatchCode() : code);
    }
    // The local cart is cleared only when the server reports the release succeeded.
    if (released) ReleaseShoppingCar();
}

std::string TCDTicketOfficeShow::PaidCartRestText() {
    std::string orders;
    if (cdsOrderList.Active() && !cdsOrderList.IsEmpty()) {
        // Lists order codes from the print-resume order to the end, joined by "、". For example,
        // orders A, B and C with resume code B give "B、C". An empty or unknown resume code lists
        // every order. The record position is restored afterwards.
        const int current = cdsOrderList.RecNo();
        // Orders before the one where printing stopped are printed whole.
        if (PrintResumeOrderCode.empty() || !cdsOrderList.Locate("ORDERCODE", Variant(PrintResumeOrderCode)))
            cdsOrderList.First();
        for (; !cdsOrderList.Eof(); cdsOrderList.Next())
            orders += (orders.empty() ? "" : "、") + cdsOrderList.FieldByName("ORDERCODE").AsString();
        cdsOrderList.SetRecNo(current);
    }
    return PaidUnprintedRoadText(orders);
}

std::string PaidUnprintedRoadText(const std::string& orderCodes) {
    return "在“订单处理”中点“未打印订单”，或在“订单精确查询”中按订单号，查出订单" + orderCodes +
           "，用“纠错-打印出票”打印其余的票。";
}

void TCDTicketOfficeShow::ReleaseShoppingCar() {
    // The batch code is cleared both in Impl and on the form, the form is closed, and both
    // progress bars are zeroed. The cart member and card are reset to -1 and empty.
    Impl().SetBatchCode("");
    if (cartForm_) {
        cartForm_->SetBatchCode("");
        cartForm_->CloseCart();
    }
    BatchAccountState = TBatchAccountOption::OptNotBatchAccount;
    PrintResumeOrderCode.clear();
    if (cartForm_) {
        cartForm_->SetProgress(1, 0, " ");
        cartForm_->SetProgress(2, 0, " ");
    }
    // Closing the order list empties the cart, so CartOpen and actBatchShowUpdate turn false.
    cdsOrderList.Close();
    actRefreshSeatExecute();
    CartMemberID = -1;
    CartCardNo.clear();
}

void TCDTicketOfficeShow::actEditBatchOrderExecute() {
    if (CartOpen()) ShowEditBatchOrderForm();
}

void TCDTicketOfficeShow::actBatchShowExecute() {
    if (cartForm_ && !cartForm_->IsShowing()) cartForm_->ShowCart();
}

// --- privileges and enable rules -----------------------------------------------------

void TCDTicketOfficeShow::GetRKSalePrivilege() {
    // Loads the cart privileges for this context. CartEnabled is set unconditionally, and
    // temporary buyer info follows the loaded privilege.
    CartPrivileges.InitialGetPrivileges(ContextText_, "3");
    CartEnabled = true;
    TempInfoAllowed = CartPrivileges.CanTempInfo();
}

bool TCDTicketOfficeShow::actBatchUpdate() const {
    // Batch sale needs a section, a map with at least one selected cell, permission to sell, the
    // cart enabled, and no batch already running.
    return !SectionCode_.empty() && map_ && map_->GetSelectedCellCount() > 0 && CanSale_ && CartEnabled &&
           !batchRunning_;
}

bool TCDTicketOfficeShow::actBatchShowUpdate() const { return CartOpen() && CartEnabled; }

}  // namespace qor
