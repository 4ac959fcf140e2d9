/*
 * Lets a cart order be edited away from the cart. GetEditOrderInfo copies the cart's current order
 * row into TempOrder and appends the module's level and pay rows into TempOrder's nested
 * qryDiscount and qryAccount sets. InitializeParameters drives the load in this order: the
 * product's sale classes, the copy, the eligibility check through SaleClassApply and
 * GetSalePolicy, then repricing by the order's own class. Repricing by a policy goes through
 * ChangeSaleClass and ApplySaleClassRights, and a free discount goes through
 * SetOrderDiscountAndMoney; both write into the copy and into Controls. actOKExecute writes the
 * print options into the copy, then SetEditOrderInfo copies the named fields back into the cart
 * row for row and empties the copy.
 */
#include "BatchOrderEdit.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "CDTicketOfficeShow.h"
#include "Currency.h"
#include "FormatUtils.h"
#include "PolicyCalculate.h"
#include "PolicyPricing.h"
#include "QORDialog.h"
#include "QORError.h"
#include "StringUtils.h"
#include "TicketOfficeShowDM.h"
#include "TicketOfficeShowImpl.h"

namespace qor {

using platform::DataPacket;
using platform::FieldType;
using platform::TClientDataSet;
using platform::TField;
using platform::Variant;

namespace {

// Fields taken from each of the module's level rows into the copy; CopyFields skips any field that
// either side lacks.
constexpr const char* kDiscountFields[] = {"NODECODE", "ORDERCODE",   "PRICELEVEL", "SEATAMOUNT",   "DISCOUNT",
                                           "PRICE",    "TICKETPRICE", "TOTALPRICE", "PRINTORIGINAL"};
constexpr const char* kAccountFields[] = {"NODECODE",       "PKID",           "ORDERCODE", "PAYMODECODE",
                                          "CREDITCARDSTYLECODE", "RELACCEPTABLES", "CREDITCARDCODE"};
// What goes back into the cart.
constexpr const char* kOrderBackFields[] = {"PRINTTICKET", "SYSTEMBOOKING", "RECEIVABLES", "SALECLASSCODE",
                                            "ISSUITE",     "ISPRINTPRICE",  "ISGIFT"};
// The keys NODECODE, ORDERCODE and PKID are not in the write-back lists, so level and pay rows are
// matched to the cart's by position only.
constexpr const char* kDiscountBackFields[] = {"PRICELEVEL", "SEATAMOUNT", "DISCOUNT",     "PRICE",
                                               "TICKETPRICE", "TOTALPRICE", "PRINTORIGINAL"};
constexpr const char* kAccountBackFields[] = {"PAYMODECODE", "CREDITCARDSTYLECODE", "RELACCEPTABLES",
                                              "CREDITCARDCODE"};
// Cart fields the copy leaves out.
constexpr const char* kNotCopied[] = {"SQLForeBookClient", "MEMBERCARDNO"};

// Every call into the business object goes through here, so a missing TicketOfficeShowImpl
// surfaces as a logic_error instead of a null dereference.
TTicketOfficeShowImpl& Impl() {
    if (!TicketOfficeShowImpl) throw std::logic_error("no business object");
    return *TicketOfficeShowImpl;
}

// Only the four spellings Y, y, T and t count as true; anything else, the empty text included, is
// false.
bool IsTrue(const std::string& text) { return text == "Y" || text == "y" || text == "T" || text == "t"; }

// Copies the named fields both rows have; `to` is in edit or insert.
template <std::size_t N>
void CopyFields(const TClientDataSet& from, TClientDataSet& to, const char* const (&fields)[N]) {
    for (const char* name : fields) {
        const TField* source = from.FindField(name);
        TField* target = to.FindField(name);
        // Only data fields are written, so a calculated or lookup field on the target with a
        // matching name keeps its own value.
        if (source && target && target->FieldKind() == platform::fkData) target->SetValue(source->Value());
    }
}

template <std::size_t N>
void AppendCopies(TClientDataSet& from, TClientDataSet& to, const char* const (&fields)[N]) {
    // Appends one row per source row, walking the source from its first row; the source cursor
    // ends past its last row.
    for (from.First(); !from.Eof(); from.Next()) {
        to.Append();
        CopyFields(from, to, fields);
        to.Post();
    }
}

// Row i of `from` into row i of `to`, as far as both go.
template <std::size_t N>
void CopyRowForRow(TClientDataSet& from, TClientDataSet& to, const char* const (&fields)[N]) {
    from.First();
    to.First();
    // Rows are paired by position: with three copy rows and two target rows, only the first two
    // target rows change and the third copy row is dropped.
    for (; !from.Eof() && !to.Eof(); from.Next(), to.Next()) {
        to.Edit();
        CopyFields(from, to, fields);
        to.Post();
    }
}

TClientDataSet* Nested(TClientDataSet& master, const char* name) {
    // Null when the master is closed, lacks the field, or the field is not a nested dataset, so
    // callers can fall back to noRows_.
    TField* field = master.Active() ? master.FindField(name) : nullptr;
    return field && field->DataType() == FieldType::DataSet ? &field->NestedDataSet() : nullptr;
}

}  // namespace

TBatchOrderEdit::TBatchOrderEdit(TCDTicketOfficeShow& module) : module_(module) {
    // The rounding mode is read once here; later changes on the module do not reach this edit.
    EditPriceRoundingMode = module.PostTicketPrice_Sort();
}

TClientDataSet& TBatchOrderEdit::TempDiscount() {
    TClientDataSet* levels = Nested(TempOrder, "qryDiscount");
    return levels ? *levels : noRows_;
}

TClientDataSet& TBatchOrderEdit::TempOrderAccount() {
    TClientDataSet* pays = Nested(TempOrder, "qryAccount");
    return pays ? *pays : noRows_;
}

void TBatchOrderEdit::InitializeParameters() {
    // With the cart closed nothing is loaded and Controls keep their defaults.
    if (!module_.CartOpen()) return;
    TClientDataSet& cart = module_.cdsOrderList;
    const std::string productCode = cart.FieldByName("PRODUCTCODE").AsString();
    const std::string saleClassCode = cart.FieldByName("SALECLASSCODE").AsString();

    // The same cdsSaleClass receives both outputs of GetSaleClassAndPrivileges.
    Impl().GetSaleClassAndPrivileges(productCode, cdsSaleClass, cdsSaleClass);
    GetEditOrderInfo();

    // The print flags are read from the copy before repricing and written after ChangeSaleClass,
    // so the order's own flags override those ApplySaleClassRights took from the policy.
    const bool printPrice = IsTrue(TempOrder.FieldByName("ISPRINTPRICE").AsString());
    TClientDataSet& levels = TempDiscount();
    // PRINTORIGINAL is read from the level set's current row; with no level rows it counts as
    // false.
    const bool printOriginal = !levels.IsEmpty() && IsTrue(levels.FieldByName("PRINTORIGINAL").AsString());

    // The offered policy list is built only when the seats pass SaleClassApply; repricing by the
    // order's own class is tried either way.
    if (SaleClassApply()) GetSalePolicy();
    ChangeSaleClass(saleClassCode);

    Controls.printPrice = printPrice;
    Controls.formerlyPrice = printOriginal;
    Controls.discountPrice = !printOriginal;
}

void TBatchOrderEdit::GetEditOrderInfo() {
    TClientDataSet& cart = module_.cdsOrderList;
    DataPacket layout = cart.Data();
    // The layout keeps the cart's fields, nested ones included, but none of its rows, and it drops
    // the kNotCopied fields where they are present.
    layout.rows.clear();
    for (const char* name : kNotCopied) {
        const int index = layout.FieldIndex(name);
        if (index >= 0) layout.fields.erase(layout.fields.begin() + index);
    }
    TempOrder.SetData(layout);

    TempOrder.Append();
    for (int i = 0; i < TempOrder.FieldCount(); ++i) {
        TField& target = TempOrder.Fields(i);
        // Nested dataset fields are skipped here; their rows arrive from the module's level and
        // pay sets below.
        if (target.FieldKind() != platform::fkData || target.DataType() == FieldType::DataSet) continue;
        if (const TField* source = cart.FindField(target.FieldName())) target.SetValue(source->Value());
    }
    TempOrder.Post();

    TClientDataSet& levels = TempDiscount();
    // Level rows are kept in PRICELEVEL order unless an index is already set; this order also sets
    // the order of GetSelectSeatNumByPriceLevel's lines.
    if (levels.IndexFieldNames().empty()) levels.SetIndexFieldNames("PRICELEVEL");
    // Each aggregate is added once per set. For example, a level with 2 seats at 100 and one with
    // 3 seats at 80 give TOTALSEAT 5 and TOTALMONEY 440.
    if (!levels.FindAggregate("TOTALSEAT")) levels.AddAggregate("TOTALSEAT", "SUM(SEATAMOUNT)");
    if (!levels.FindAggregate("TOTALMONEY")) levels.AddAggregate("TOTALMONEY", "SUM(TICKETPRICE*SEATAMOUNT)");
    levels.SetAggregatesActive(true);
    if (TClientDataSet* from = module_.cdsDiscount()) AppendCopies(*from, levels, kDiscountFields);
    if (TClientDataSet* from = module_.cdsOrderAccount()) AppendCopies(*from, TempOrderAccount(), kAccountFields);
}

std::string TBatchOrderEdit::GetSelectSeatNumByPriceLevel() {
    std::vector<std::string> lines;
    TClientDataSet& levels = TempDiscount();
    // For example, level A with 2 seats and level B with 3 give the lines A=2 and B=3.
    for (levels.First(); !levels.Eof(); levels.Next())
        lines.push_back(levels.FieldByName("PRICELEVEL").AsString() + "=" +
                        levels.FieldByName("SEATAMOUNT").AsString());
    return JoinLines(lines);
}

bool TBatchOrderEdit::SaleClassApply() {
    TClientDataSet* levels = Nested(cdsSaleClass, "qrySaleClassLevel");
    TClientDataSet* privileges = Nested(cdsSaleClass, "qrySaleClassPrivileges");
    // A missing nested level or privilege set falls back to noRows_, so Impl always receives a
    // dataset.
    return Impl().SaleClassApply(GetSelectSeatNumByPriceLevel(), cdsSaleClass, levels ? *levels : noRows_,
                                 privileges ? *privileges : noRows_);
}

void TBatchOrderEdit::GetSalePolicy() {
    // The eligibility list is filled even when there is no data module.
    SaleClassList = Impl().SaleClassApplyList();
    if (!TicketOfficeShowDM) return;
    TTicketOfficeShowDM& dm = *TicketOfficeShowDM;
    dm.SetSaleClassData(cdsSaleClass.Data());
    // The filter is cleared before the index is set, so the list shows every loaded class.
    dm.cdsSaleClass.SetFiltered(false);
    dm.cdsSaleClass.SetFilter("");
    dm.cdsSaleClass.SetIndexName(kListSaleClassIndex);
    std::string chosen;
    try {
        // Member-class policies are not offered here.
        SetSaleClassOfListShow(dm.cdsSaleClass, dm.cdsSaleClassLevel(), dm.cdsSaleClassPrivileges(), SaleClassList,
                               false, "", chosen);
    } catch (const std::exception&) {
        // Any failure while the list is built is swallowed; the list is then filtered down to the
        // classes whose ISView is 'Y'.
        dm.cdsSaleClass.SetFilter(" ISView = 'Y'");
        dm.cdsSaleClass.SetFiltered(true);
    }
}

std::string TBatchOrderEdit::SaleClassKey() const {
    // Empty when the copy is closed or has no row, as after OK or Cancel empties it.
    if (!TempOrder.Active() || TempOrder.IsEmpty()) return {};
    return TempOrder.FieldByName("SALECLASSCODE").AsString();
}

void TBatchOrderEdit::ChangeSaleClass(const std::string& saleClassCode) {
    if (saleClassCode.empty()) return;
    // The offered list stands on the policy; an order whose own policy is not
    // offered is priced by the performance's row of it.
    TClientDataSet* policy = nullptr;
    TClientDataSet* policyLevels = nullptr;
    // The data module's list is tried first; cdsSaleClassLevel is read only after Locate, so it
    // belongs to the located class.
    if (TicketOfficeShowDM && TicketOfficeShowDM->cdsSaleClass.Active() &&
        TicketOfficeShowDM->cdsSaleClass.Locate("SALECLASSCODE", Variant(saleClassCode))) {
        policy = &TicketOfficeShowDM->cdsSaleClass;
        policyLevels = &TicketOfficeShowDM->cdsSaleClassLevel();
    } else if (cdsSaleClass.Active() && cdsSaleClass.Locate("SALECLASSCODE", Variant(saleClassCode))) {
        policy = &cdsSaleClass;
        policyLevels = Nested(cdsSaleClass, "qrySaleClassLevel");
    }
    // When neither list has the class, or the fallback row has no level set, the copy stays
    // unpriced and Controls are untouched.
    if (!policy || !policyLevels) return;
    // When the calculation reports failure, the class's rights and print options are not applied.
    if (!Impl().PolicyCalculateByEdit(TempOrder, TempDiscount(), TempOrderAccount(), saleClassCode,
                                      EditPriceRoundingMode, *policy, *policyLevels))
        return;
    ApplySaleClassRights(saleClassCode);
}

void TBatchOrderEdit::ApplySaleClassRights(const std::string& saleClassCode) {
    TClientDataSet* policy = TicketOfficeShowDM ? &TicketOfficeShowDM->cdsSaleClass : nullptr;
    // Falls back to cdsSaleClass when the data module's list is missing, closed or lacks the
    // class; cdsSaleClass stays on the row ChangeSaleClass located.
    if (!policy || !policy->Active() || !policy->Locate("SALECLASSCODE", Variant(saleClassCode))) policy = &cdsSaleClass;
    TClientDataSet* levels = Nested(*policy, "qrySaleClassLevel");
    TClientDataSet* privileges = Nested(*policy, "qrySaleClassPrivileges");

    // The discount comes from the policy's current level row; a missing, null or empty value
    // clears the edit text.
    const TField* discount = levels && !levels->IsEmpty() ? levels->FindField("DISCOUNT") : nullptr;
    if (!discount || discount->IsNull() || discount->AsString().empty()) {
        Controls.discountText.clear();
        Controls.discountEnabled = false;
    } else {
        Controls.discountEnabled = true;
        Controls.discountText = discount->AsString();
    }
    // The print options follow the policy's IsPrinted and ISPRINTORIGINALLY, and the two radios
    // are kept opposite.
    if (policy->Active() && !policy->IsEmpty()) {
        Controls.printPrice = IsTrue(policy->FieldByName("IsPrinted").AsString());
        Controls.formerlyPrice = IsTrue(policy->FieldByName("ISPRINTORIGINALLY").AsString());
        Controls.discountPrice = !Controls.formerlyPrice;
    }
    bool canChangeDiscount = false, canChangePrint = false;
    Impl().SaleClassPrivilegeApply(module_.QORContext().LoginUserLevel(), module_.QORContext().LoginGroupCode(),
                                   saleClassCode, "", canChangeDiscount, canChangePrint,
                                   privileges ? *privileges : noRows_);
    // The privilege check decides the final enabled state of the discount edit, replacing the
    // value set above; discountText keeps the policy's discount.
    Controls.discountEnabled = canChangeDiscount;
    Controls.printControlsEnabled = canChangePrint;
}

void TBatchOrderEdit::SetDiscount(std::string& text) {
    // An empty edit changes nothing. A text longer than four characters loses only its last
    // character, so five characters become four.
    if (text.empty()) return;
    if (text.size() > 4) text.pop_back();
    Controls.discountText = text;
    SetOrderDiscountAndMoney(text);
}

void TBatchOrderEdit::SetOrderDiscountAndMoney(const std::string& text) {
    // The text is parsed before anything is edited, so a bad text leaves the copy as it was.
    const std::optional<std::int32_t> parsed = TryStrToInt(text);
    if (!parsed) throw ConvertError("'" + text + "' is not a valid integer value");
    const int d = *parsed;

    TClientDataSet& levels = TempDiscount();
    double total = 0;
    {
        // Updates to the bound controls are held off during the loop and resumed when the scope
        // closes, even on an exception.
        platform::ScopedDisableControls off(levels);
        for (levels.First(); !levels.Eof(); levels.Next()) {
            // Each level's ticket price comes from its list PRICE, the discount and the rounding
            // mode. TOTALPRICE is the seat count times that price, so 3 seats at 72 give 216.
            const double p = FreeDiscountTicketPrice(levels.FieldByName("PRICE").AsFloat(), d, EditPriceRoundingMode);
            const auto n = levels.FieldByName("SEATAMOUNT").AsInteger();
            levels.Edit();
            levels.FieldByName("DISCOUNT").SetAsInteger(d);
            levels.FieldByName("TICKETPRICE").SetAsFloat(p);
            levels.FieldByName("TOTALPRICE").SetAsFloat(n * p);
            levels.Post();
            total += n * p;
        }
    }
    TempOrder.Edit();
    // RECEIVABLES becomes the sum of the totals of all levels.
    TempOrder.FieldByName("RECEIVABLES").SetAsFloat(total);
    TempOrder.Post();

    TClientDataSet& pays = TempOrderAccount();
    // Only the current pay row is edited: its acceptable amount becomes the whole total and its
    // pay mode becomes X.
    pays.Edit();
    pays.FieldByName("RELACCEPTABLES").SetAsFloat(total);
    pays.FieldByName("PAYMODECODE").SetAsString("X");
    pays.Post();
}

void TBatchOrderEdit::SetEditOrderPrintOption() {
    TempOrder.Edit();
    TempOrder.FieldByName("ISPRINTPRICE").SetAsString(Controls.printPrice ? "Y" : "N");
    // Every OK sets printing on and system booking off, whatever the copy held before.
    TempOrder.FieldByName("PRINTTICKET").SetAsString("1");
    TempOrder.FieldByName("SYSTEMBOOKING").SetAsString("N");
    TempOrder.Post();
    if (!Controls.printPrice) return;  // the levels keep what they print
    TClientDataSet& levels = TempDiscount();
    for (levels.First(); !levels.Eof(); levels.Next()) {
        // The condition does not depend on the row, so either every level row is rewritten or none
        // is; PRINTORIGINAL is Y for the original-price choice and N otherwise.
        if (!Controls.formerlyPrice && !Controls.discountPrice) continue;
        levels.Edit();
        levels.FieldByName("PRINTORIGINAL").SetAsString(Controls.formerlyPrice ? "Y" : "N");
        levels.Post();
    }
}

bool TBatchOrderEdit::SetEditOrderInfo() {
    TClientDataSet& cart = module_.cdsOrderList;
    // The cart may have moved or closed while the dialog was open; matching ORDERCODE keeps the
    // copy from being written onto another order.
    if (!cart.Active() || cart.IsEmpty() ||
        TempOrder.FieldByName("ORDERCODE").AsString() != cart.FieldByName("ORDERCODE").AsString()) {
        platform::ShowWarningMessage(kEditOrderFailedText, platform::kCaptionWarning);
        // The copy is discarded on failure as well.
        TempOrder.EmptyDataSet();
        return false;
    }
    cart.Edit();
    // Only kOrderBackFields go back to the cart; RECEIVABLES carries the repriced total.
    CopyFields(TempOrder, cart, kOrderBackFields);
    // The cart's list shows the discount as the dialog left it.
    if (!Controls.discountText.empty()) cart.FieldByName("DiscountName").SetAsString(Controls.discountText);
    cart.Post();
    if (TClientDataSet* levels = module_.cdsDiscount()) CopyRowForRow(TempDiscount(), *levels, kDiscountBackFields);
    if (TClientDataSet* pays = module_.cdsOrderAccount()) CopyRowForRow(TempOrderAccount(), *pays, kAccountBackFields);
    TempOrder.EmptyDataSet();
    // The cart form's price shows the module's batch receivables after the write-back, not the
    // copy's own total.
    if (ICartForm* form = module_.CartForm()) form->SetRealPrice(FloatToStr(module_.BatchReceivables()));
    return true;
}

void TBatchOrderEdit::actOKExecute() {
    // The print options go into the copy first because SetEditOrderInfo copies the copy back and
    // then empties it; its result is not used here.
    SetEditOrderPrintOption();
    SetEditOrderInfo();
}

void TBatchOrderEdit::actCancelExecute() {
    // Cancelling discards the copy and leaves the cart rows as they were.
    if (TempOrder.Active()) TempOrder.EmptyDataSet();
}

}  // namespace qor
