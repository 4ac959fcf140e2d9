// The pay modes offered in the sale dialog and the pay lines of the order.

#include "CDTicketOfficeOrderShow.h"
#include "Currency.h"
#include "FormatUtils.h"
#include "OrderShowInternal.h"
#include "QORDialog.h"
#include "StringUtils.h"
#include "TicketOfficeShowImpl.h"

namespace qor {

using namespace order_show;
using platform::TClientDataSet;
using platform::Variant;

namespace {

// A total that cannot be read counts as nothing paid.
double NumberOr0(const std::string& text) { return TryStrToFloat(text).value_or(0); }

}  // namespace

// The change is the total paid minus receivables, rounded to two places. "200" against 188.5 gives
// 11.5. An empty total gives "0", and an unreadable total counts as 0 paid.
std::string ChangeText(const std::string& totalText, double receivables) {
    if (totalText.empty()) return "0";
    return FloatToStr(RoundTo(NumberOr0(totalText) - receivables, -2));
}

// The filter is switched off before emptying so that every row is removed. The new rows are then
// appended, and the filter goes back on with the cursor on the first row.
void TCDTicketOfficeOrderShow::GetPayModeData() {
    cdsPayModeBrief.SetFiltered(false);
    cdsPayModeBrief.EmptyDataSet();
    cdsPayModeBrief.AppendData(Impl().GetPayModeData());
    // The subsidy line is made by its own button, never chosen in the box.
    cdsPayModeBrief.SetFilter(kPayModeFilter);
    cdsPayModeBrief.SetFiltered(true);
    cdsPayModeBrief.First();
}

// Refuses a second line for a pay mode already present, and any amount not greater than zero, NaN
// included, with a warning and false.
bool TCDTicketOfficeOrderShow::AddPayModeMoney(const std::string& payModeCode, const std::string& payModeName,
                                               const std::string& remark, double amount) {
    // A line is changed by deleting it and adding it again.
    if (cdsPayModeMoney.Locate("PayModeCode", Variant(payModeCode))) {
        platform::ShowWarningMessage(payModeName + kPayRepeatedText, platform::kCaptionWarning);
        return false;
    }
    if (!(amount > 0)) {
        platform::ShowWarningMessage(kPayAmountText, platform::kCaptionWarning);
        return false;
    }
    cdsPayModeMoney.Append();
    cdsPayModeMoney.FieldByName("PayModeCode").SetAsString(payModeCode);
    cdsPayModeMoney.FieldByName("CName").SetAsString(payModeName);
    cdsPayModeMoney.FieldByName("PayMoney").SetAsFloat(amount);
    cdsPayModeMoney.FieldByName("Remark").SetAsString(remark);
    cdsPayModeMoney.Post();
    return true;
}

void TCDTicketOfficeOrderShow::DelPayModeMoney() {
    // Removes only the current line; with no lines nothing happens.
    if (!cdsPayModeMoney.IsEmpty()) cdsPayModeMoney.Delete();
}

// The delete action is enabled only while there is at least one pay line.
bool TCDTicketOfficeOrderShow::actDelPayModeMoneyUpdate() const { return !cdsPayModeMoney.IsEmpty(); }

// Reads the TotalPay aggregate, and gives empty text when it is not a number, for example when
// there are no lines.
std::string TCDTicketOfficeOrderShow::TotalPayText() const {
    const Variant total = cdsPayModeMoney.AggregateByName("TotalPay").Value();
    return total.IsNumber() ? FloatToStr(total.AsNumber()) : std::string();
}

std::string TCDTicketOfficeOrderShow::ChangeLabelText() const {
    return ChangeText(TotalPayText(), cdsOrder.FieldByName("RECEIVABLES").AsFloat());
}

void TCDTicketOfficeOrderShow::PayModeClick(const std::string& payModeCode) {
    // Offers the amount still open: receivables of 300 with 200 already paid gives 100.
    const double open = cdsOrder.FieldByName("RECEIVABLES").AsFloat() - NumberOr0(TotalPayText());
    SetCurrentPayMoney(open, nullptr);
    IOrderShowControls& controls = Controls();
    controls.ClearPayRemark();
    controls.SetCreditCompanyVisible(false);
    // The credit company choice is loaded and shown only for the credit pay mode, and hidden for
    // the others.
    if (payModeCode == kCreditPayMode) {
        GetCreditCompanyInfo();
        controls.SetCreditCompanyVisible(true);
    }
}

void TCDTicketOfficeOrderShow::ConfirmPayModeMoney(const std::string& payModeCode, const std::string& payModeName,
                                                   const std::string& remark) {
    if (payModeCode == kSubsidyPayMode) {
        platform::ShowWarningMessage(kSubsidyButtonText, platform::kCaptionWarning);
        return;
    }
    const TClientDataSet& account = cdsOrderAccount();
    // The line's amount is the account row's RELACCEPTABLES, not the open amount. An empty account
    // gives 0, which AddPayModeMoney refuses with a warning.
    const double amount = account.IsEmpty() ? 0 : account.FieldByName("RELACCEPTABLES").AsFloat();
    AddPayModeMoney(payModeCode, payModeName, remark, amount);
}

}  // namespace qor
