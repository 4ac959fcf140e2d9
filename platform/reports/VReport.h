#pragma once
// A report laid out by a definition file of ours (JSON): a title, text lines
// and footer texts with {PARAMETER} places, header rows, and one column per
// field of the dataset bound to the definition's data alias; an optional
// total row sums the numeric columns. Running it hands the laid-out table to
// the viewer the screen layer installs.
//
// {
//   "title": "...", "dataset": "CDSREPORT", "parameters": ["USERPRINTNAME"],
//   "lines": ["... {BeginSaleTime} ..."],
//   "header": [[{"text": "...", "span": 2}, ...], ...],
//   "columns": [{"field": "PRODUCTNAME", "width": 150, "format": "text|datetime|integer|money"}],
//   "total": {"caption": "合计", "span": 3},
//   "footer": {"left": "第 [Page#] 页", "centre": "...", "right": "打印时间：{PrintTime}"}
// }

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ReportTable.h"

namespace qor::platform {
class TClientDataSet;
}

namespace qor::reports {

struct TReportColumn {
    std::string field;
    int width = 90;
    std::string format = "text";
};

class TVReport {
public:
    using Viewer = std::function<void(const TReportTable&)>;

    void SetFileName(const std::string& file) { fileName_ = file; }
    const std::string& FileName() const { return fileName_; }
    // Binds a data alias of the definition to a dataset.
    void SetAlias(const std::string& alias, platform::TClientDataSet* data) { aliases_[alias] = data; }
    // Loads the definition: false when the file is missing or unreadable, or
    // names a data alias nothing is bound to. Its parameters start empty.
    bool PrepareReport();
    // A parameter of the prepared definition by name; unknown names raise.
    std::string& Param(const std::string& name);
    const std::vector<std::string>& ParamNames() const { return paramNames_; }
    // The table for the bound dataset, parameters filled in.
    TReportTable Layout() const;
    // Lays the report out and shows it through the viewer.
    void RunReport();

    void SetViewer(Viewer viewer) { viewer_ = std::move(viewer); }

private:
    std::string Fill(const std::string& text) const;

    std::string fileName_;
    std::map<std::string, platform::TClientDataSet*> aliases_;
    Viewer viewer_;
    bool prepared_ = false;
    std::string title_, alias_;
    std::vector<std::string> paramNames_;
    std::map<std::string, std::string> params_;
    std::vector<std::string> lines_;
    std::vector<TReportRow> header_;
    std::vector<TReportColumn> columns_;
    bool total_ = false;
    std::string totalCaption_;
    int totalSpan_ = 1;
    std::string footerLeft_, footerCentre_, footerRight_;
};

}  // namespace qor::reports
