#pragma once
// The e-ticket number report's data module: per chosen performance the
// orders paid through W, Q and F, accounted (Y) and not yet accounted (N),
// with their number and receivables; laid out by the report file
// "ETicketNumReport.rep" beside the program.

#include <functional>
#include <string>
#include <vector>

#include "ClientDataSet.h"
#include "QORContext.h"
#include "VReport.h"

namespace qor {

inline constexpr const char* FOrderStatus[] = {"Y", "N"};
inline constexpr const char* FPAYMODECODE[] = {"W", "Q", "F"};

class TCDETicketNumReport {
public:
    TCDETicketNumReport();

    void SetContext(const std::string& text);
    const std::string& ContextText() const { return contextText_; }
    const TQORContext& QORContext() const { return QORContext_; }

    // The report box's condition: FromTime, ToTime (null when not given).
    platform::TClientDataSet cdsCondition{"cdsCondition"};
    platform::TClientDataSet cdsReportDetail{"cdsReportDetail"};
    platform::TClientDataSet cdsReport{"cdsReport"};
    reports::TVReport RpPerformList;

    // The progress texts of the report box's label.
    std::function<void(const std::string&)> OnMessage;

    // Builds the report and shows it; false after a prompt.
    bool CreateReport(const std::vector<std::string>& selectedProductCodes);
    // One row per entry of the list: the six figures of every state and pay mode.
    void DoFillReportData(const std::vector<std::string>& selectedProductCodes);
    void ShowReport();

private:
    void Message(const std::string& text) {
        if (OnMessage) OnMessage(text);
    }

    std::string contextText_;
    TQORContext QORContext_;
    std::string beginDate_, endDate_;
};

}  // namespace qor
