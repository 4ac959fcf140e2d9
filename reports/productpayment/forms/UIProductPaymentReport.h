#pragma once
// The product payment report's form: the sale-point tree on the left, the
// performance box in the centre, the condition box and the header switch
// below; the preview opens over it.

#include <QPointer>

#include <memory>

#include "CDProductPaymentReport.h"
#include "QORForm.h"
#include "ReportPreview.h"

class QCheckBox;

namespace qor {

namespace reports {
class TCreateReportBox;
class TQORVTGroup;
class TSearchProductBox;
}  // namespace reports

class TUIProductPaymentReport : public platform::TQORForm, public IProductPaymentReportView {
    Q_OBJECT
public:
    explicit TUIProductPaymentReport(QWidget* parent = nullptr);
    ~TUIProductPaymentReport() override;

    TCDProductPaymentReport& Module() { return *module_; }
    reports::TQORVTGroup* GroupTree() const { return groups_; }
    reports::TSearchProductBox* ProductBox() const { return products_; }
    reports::TCreateReportBox* ReportBox() const { return box_; }
    QCheckBox* RepeatHeaderBox() const { return repeat_; }
    // The preview last opened (it stays until closed).
    reports::TReportPreview* Preview() const { return preview_; }

    void ShowPreview(const reports::TReportTable& report) override;
    void actCreateReportExecute();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<TCDProductPaymentReport> module_;
    reports::TQORVTGroup* groups_;
    reports::TSearchProductBox* products_;
    reports::TCreateReportBox* box_;
    QCheckBox* repeat_;
    QPointer<reports::TReportPreview> preview_;
    bool shown_ = false;
};

extern TUIProductPaymentReport* UIProductPaymentReport;

}  // namespace qor
