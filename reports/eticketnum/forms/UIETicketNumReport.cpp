/*
 * Builds the e-ticket report form: a performance search box stacked over a report-condition box,
 * with all work handed to the owned module. The constructor routes the module's progress texts to
 * the box's label, sends the module's finished report to a preview that replaces the previous one,
 * and passes every snap-in context change to both module and box. On first show the box gets its
 * create action, bound to the module's condition data set, and the performances are loaded. Report
 * creation runs under a busy cursor, and any exception is shown as an error dialog.
 */
#include "UIETicketNumReport.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>

#include "BusyCursor.h"
#include "CreateReportBox.h"
#include "QORDialog.h"
#include "ReportPreview.h"
#include "ScreenPackage.h"
#include "SearchProductBox.h"

namespace qor {

TUIETicketNumReport* UIETicketNumReport = nullptr;

TUIETicketNumReport::TUIETicketNumReport(QWidget* parent)
    : TQORForm(parent), module_(std::make_unique<TCDETicketNumReport>()) {
    setObjectName("UIETicketNumReport");
    setWindowTitle(QStringLiteral("电子票报表"));
    setAttribute(Qt::WA_DeleteOnClose);

    products_ = new reports::TSearchProductBox({true, true, true, true}, this);
    box_ = new reports::TCreateReportBox(false, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(products_, 1);
    layout->addWidget(box_);

    module_->OnMessage = [this](const std::string& text) {
        box_->lbMessage()->setText(QString::fromStdString(text));
        // Repainting at once lets each progress text appear while the report is still being built
        // inside the same call, before control returns to the event loop.
        box_->lbMessage()->repaint();
    };
    module_->RpPerformList.SetViewer([this](const reports::TReportTable& t) { ShowPreview(t); });
    SnapIn().OnContextChange = [this](platform::TQORCSnapIn& s) {
        module_->SetContext(s.Context());
        box_->SetContext(s.Context());
    };
}

TUIETicketNumReport::~TUIETicketNumReport() {
    box_->FreeCreateReportComponentUI();
    // Only this form's own entry is cleared, so a global that now points at another form is left
    // alone.
    if (UIETicketNumReport == this) UIETicketNumReport = nullptr;
}

void TUIETicketNumReport::showEvent(QShowEvent* event) {
    TQORForm::showEvent(event);
    // Once: a later show (back from another tab) keeps what was ticked.
    if (shown_) return;
    shown_ = true;
    // Without a context the box gets no create action and the performances stay unloaded; shown_
    // is already set, so later shows do not try again.
    if (!box_->GetQORContext()) return;
    box_->InitCreateReportComponentUI(
        "生成报表", [this] { actCreateReportExecute(); }, &module_->cdsCondition);
    try {
        products_->ShowSearchData(module_->ContextText(), module_->QORContext().LoginNodeCode());
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
    }
}

void TUIETicketNumReport::actCreateReportExecute() {
    try {
        platform::TBusyCursor busy;
        module_->CreateReport(products_->SelectedProductCodes());
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
    }
}

void TUIETicketNumReport::ShowPreview(const reports::TReportTable& report) {
    reports::TReportPreview::ShowInPlaceOf(preview_, report, this);
}

}  // namespace qor

QOR_SCREEN_FORM(qor::TUIETicketNumReport, qor::UIETicketNumReport)
