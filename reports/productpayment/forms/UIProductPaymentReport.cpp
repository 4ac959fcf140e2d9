/*
 * Builds the product payment report screen and wires it to a TCDProductPaymentReport module, which
 * reports back through ShowPreview because the form registers itself as the module's view. The
 * snap-in's context is passed to both the module and the condition box each time it changes. The
 * first show fills the sale-point tree. Only when the condition box already has a context does it
 * also set up the create action, the performance list and the pay modes. Creating a report
 * collects the ticked sale points and the chosen performances, then runs the module under a busy
 * cursor. Errors are shown in a dialog, not thrown.
 */
#include "UIProductPaymentReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>

#include <exception>

#include "BusyCursor.h"
#include "CreateReportBox.h"
#include "QORDialog.h"
#include "QORVTGroup.h"
#include "ReportPreview.h"
#include "ScreenPackage.h"
#include "SearchProductBox.h"

namespace qor {

// The destructor clears this pointer only when it points at the form being destroyed, so
// destroying some other instance leaves it alone.
TUIProductPaymentReport* UIProductPaymentReport = nullptr;

TUIProductPaymentReport::TUIProductPaymentReport(QWidget* parent)
    : TQORForm(parent), module_(std::make_unique<TCDProductPaymentReport>()) {
    setObjectName("UIProductPaymentReport");
    setWindowTitle(QStringLiteral("演出支付报表"));
    // Closing the form deletes it and runs the destructor below, so a form that can be closed must
    // live on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    // The module calls back ShowPreview on this view once a report is built.
    module_->SetView(this);

    groups_ = new reports::TQORVTGroup(this);
    products_ = new reports::TSearchProductBox({true, false, false, false}, this);
    box_ = new reports::TCreateReportBox(true, this);
    repeat_ = new QCheckBox(QStringLiteral("重复打印表头"), this);
    repeat_->setChecked(true);

    auto* split = new QSplitter(this);
    split->addWidget(groups_);
    split->addWidget(products_);
    // Extra width on resize goes to the performance box (index 1). 260 and 700 are only the
    // starting pixel widths.
    split->setStretchFactor(1, 1);
    split->setSizes({260, 700});
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(box_, 1);
    bottom->addWidget(repeat_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    // Callers set the context after construction, so this hook must be in place before the show
    // event reads the module's context.
    SnapIn().OnContextChange = [this](platform::TQORCSnapIn& s) {
        module_->SetContext(s.Context());
        box_->SetContext(s.Context());
    };
}

TUIProductPaymentReport::~TUIProductPaymentReport() {
    // Releases the condition box's report UI before the child widgets are destroyed with the form.
    box_->FreeCreateReportComponentUI();
    if (UIProductPaymentReport == this) UIProductPaymentReport = nullptr;
}

void TUIProductPaymentReport::showEvent(QShowEvent* event) {
    TQORForm::showEvent(event);
    // Once: a later show (back from another tab) keeps what was ticked.
    if (shown_) return;
    shown_ = true;
    groups_->SetHeadCenterCaption("(总中心)");
    groups_->SetBranchCenterCaption("(分中心)");
    groups_->SetShowHeadCenter(true);
    groups_->SetShowBranchCenter(true);
    try {
        groups_->ShowGroups(module_->ContextText(), module_->QORContext().LoginNodeCode());
        // Without a context in the box, only the tree is filled. The condition box, performance
        // list and pay modes stay empty, and the create action is never bound.
        if (box_->GetQORContext()) {
            box_->InitCreateReportComponentUI(
                "生成报表", [this] { actCreateReportExecute(); }, &module_->cdsCondition);
            products_->ShowSearchData(module_->ContextText(), module_->QORContext().LoginNodeCode());
            module_->LoadPayModes();
        }
    } catch (const std::exception& e) {
        // A load failure is reported, but the form stays open with whatever was filled.
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
    }
    // Runs even after an error, so the sale-point tree always has the focus once shown.
    groups_->setFocus();
}

void TUIProductPaymentReport::actCreateReportExecute() {
    std::vector<TSalePoint> points;
    // Walks the selection from the first item until GetNextSelected returns null. With nothing
    // selected the list is empty, and the module itself prompts for a sale point.
    for (QTreeWidgetItem* n = groups_->GetFirstSelected(); n; n = groups_->GetNextSelected(n))
        points.push_back({reports::TQORVTGroup::GetGroupCode(n), reports::TQORVTGroup::GetGroupCName(n)});
    // Read on every run, so ticking or unticking the box between runs applies to the next report.
    module_->RepeatHeader = repeat_->isChecked();
    try {
        // The busy cursor is restored when this scope ends, including when CreateReport throws, so
        // the error dialog appears with the normal cursor.
        platform::TBusyCursor busy;
        module_->CreateReport(points, products_->SelectedProductCodes());
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
    }
}

void TUIProductPaymentReport::ShowPreview(const reports::TReportTable& report) {
    // preview_ is a QPointer: it turns null once the preview is deleted, and a later call opens a
    // new one in its place.
    reports::TReportPreview::ShowInPlaceOf(preview_, report, this);
}

}  // namespace qor

QOR_SCREEN_FORM(qor::TUIProductPaymentReport, qor::UIProductPaymentReport)
