// Credit companies (pay mode "G"): the list behind the company box, the
// chosen-company check and the credit-ceiling check of the chain.

#include <string>

#include "CDTicketOfficeOrderShow.h"
#include "OrderShowInternal.h"
#include "QORDialog.h"
#include "TicketOfficeShowImpl.h"

namespace qor {

using namespace order_show;

namespace {

constexpr const char* kChooseCompanyText = "支付方式选择挂账，请选择挂账公司！";
constexpr const char* kCreditExceededText = "该单位挂账金额已经超出设定的挂账金额上限，无法挂账，请与管理员联系！";

}  // namespace

// Loads once: an already active list is kept as it is, so later calls do not reread the companies
// or their used amounts.
void TCDTicketOfficeOrderShow::GetCreditCompanyInfo() {
    if (cdsCreditCompanyBrief.Active()) return;
    cdsCreditCompanyBrief.SetData(
        Impl().GetCreditCompanyInfo(QORContext_.LoginNodeCode(), QORContext_.LoginOwnerCode()));
}

bool TCDTicketOfficeOrderShow::SelectedCreditCompany() {
    IOrderShowControls& controls = Controls();
    // Only the credit pay mode needs a company, and an empty company box blocks the chain with a
    // prompt.
    if (controls.PayModeCode() == kCreditPayMode && controls.CreditCompanyText().empty()) {
        platform::ShowPromptMessage(kChooseCompanyText, platform::kCaptionPrompt);
        return false;
    }
    return true;
}

bool TCDTicketOfficeOrderShow::CheckCompanyCreditMaxMoney() {
    if (Controls().PayModeCode() != kCreditPayMode) return true;
    // The box moved the list onto the chosen company.
    TQORClientDataSet& list = cdsCreditCompanyBrief;
    const bool row = list.Active() && !list.IsEmpty();
    // With no current row both amounts are 0, so any positive receivable is refused.
    const double ceiling = row ? list.FieldByName("CREDIT_MAX_MONEY").AsFloat() : 0;
    const double used = row ? list.FieldByName("CREDIT_MONEY").AsFloat() : 0;
    // With a ceiling of 10000, 9500 used and a receivable of 600, the total is 10100 and the order
    // is refused. A total exactly equal to the ceiling passes.
    if (used + Receivables_ > ceiling) {
        platform::ShowWarningMessage(kCreditExceededText, platform::kCaptionWarning);
        return false;
    }
    return true;
}

std::string TCDTicketOfficeOrderShow::ChosenCreditCompany() const {
    const IOrderShowControls& controls = Controls();
    // Returns an empty string when the pay mode is not credit or no company is chosen, otherwise
    // the key of the box's selected company.
    if (controls.PayModeCode() != kCreditPayMode || controls.CreditCompanyText().empty()) return {};
    return controls.CreditCompanyKey();
}

}  // namespace qor
