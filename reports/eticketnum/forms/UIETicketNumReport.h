#pragma once
// The e-ticket number report's form: the performance box with every filter,
// the condition box with its progress label below; the report opens in a
// preview over it.

#include <QPointer>

#include <memory>

#include "CDETicketNumReport.h"
#include "QORForm.h"
#include "ReportPreview.h"

namespace qor {

namespace reports {
class TCreateReportBox;
class TSearchProductBox;
struct TReportTable;
}  // namespace reports

class TUIETicketNumReport : public platform::TQORForm {
    Q_OBJECT
public:
    explicit TUIETicketNumReport(QWidget* parent = nullptr);
    ~TUIETicketNumReport() override;

    TCDETicketNumReport& Module() { return *module_; }
    reports::TSearchProductBox* ProductBox() const { return products_; }
    reports::TCreateReportBox* ReportBox() const { return box_; }
    reports::TReportPreview* Preview() const { return preview_; }

    void actCreateReportExecute();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowPreview(const reports::TReportTable& report);

    std::unique_ptr<TCDETicketNumReport> module_;
    reports::TSearchProductBox* products_;
    reports::TCreateReportBox* box_;
    QPointer<reports::TReportPreview> preview_;
    bool shown_ = false;
};

extern TUIETicketNumReport* UIETicketNumReport;

}  // namespace qor
