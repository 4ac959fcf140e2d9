#pragma once
// The product payment report's data module: per performance the tickets and
// the money per pay mode, for the sale points and the period chosen. The
// switch IsMultiplePayments picks the sold-ticket layout or the per-order
// payment layout; both come out as a cross-tab table for the preview.

#include <string>
#include <vector>

#include "ClientDataSet.h"
#include "QORContext.h"
#include "ReportConditions.h"
#include "ReportTable.h"

namespace qor {

struct TSalePoint {
    std::string code, name;
};

// Where the module shows the report it made.
class IProductPaymentReportView {
public:
    virtual ~IProductPaymentReportView() = default;
    virtual void ShowPreview(const reports::TReportTable& report) = 0;
};

class TCDProductPaymentReport {
public:
    TCDProductPaymentReport();

    void SetContext(const std::string& text);
    const std::string& ContextText() const { return contextText_; }
    const TQORContext& QORContext() const { return QORContext_; }
    void SetView(IProductPaymentReportView* view) { view_ = view; }

    // The report box's condition: FromTime, ToTime (null when not given).
    platform::TClientDataSet cdsCondition{"cdsCondition"};
    platform::TClientDataSet cdsPayModeBrief{"cdsPayModeBrief"};
    platform::TClientDataSet cdsReport{"cdsReport"};
    platform::TClientDataSet cdsMutiPaymentsReport{"cdsMutiPaymentsReport"};
    platform::TClientDataSet cdsTemp{"cdsTemp"};

    // Repeat the cross-tab's headers on every page.
    bool RepeatHeader = true;

    // Every pay mode, by Display.
    void LoadPayModes();
    // The switch of the login node: on when its DATEVALUE is "1".
    bool IsMultiplePayments();

    // Builds the report and shows its preview; false after a prompt.
    bool CreateReport(const std::vector<TSalePoint>& salePoints, const std::vector<std::string>& productCodes);

    // The report last built, its period texts and whether it was the multi-payment layout.
    const reports::TReportTable& Report() const { return report_; }
    const std::string& PeriodFrom() const { return periodFrom_; }
    const std::string& PeriodTo() const { return periodTo_; }
    bool MultiPayments() const { return multi_; }

private:
    reports::TPeriod Period() const;
    void FillMissingPayModes(platform::TClientDataSet& data, const std::string& displayField);
    void BuildTable(const std::vector<TSalePoint>& salePoints, const reports::TPeriod& period);

    std::string contextText_;
    TQORContext QORContext_;
    IProductPaymentReportView* view_ = nullptr;
    reports::TReportTable report_;
    std::string periodFrom_, periodTo_;
    bool multi_ = false;
};

// The statement of a layout with its bound values: the chosen sale points'
// sales of the chosen performances (all when none) in the period.
struct TPaymentStatement {
    std::string sql;
    std::vector<platform::Variant> params;
};
TPaymentStatement BuildPaymentStatement(bool multiPayments, const std::vector<std::string>& groups,
                                        const std::vector<std::string>& products, const reports::TPeriod& period);

// The texts of the report's title band and footer.
std::string PaymentPeriodLine(const std::string& from, const std::string& to);
std::string SalePointLine(const std::vector<TSalePoint>& salePoints);

}  // namespace qor
