/*
 * A dialog that owns its own report table and a high-resolution printer, and renders the table
 * again on every preview paint request. The printer, page set-up and file questions go through the
 * process-wide DialogHooks so tests can answer them. The page layout chosen there feeds the
 * preview, find, printing and PDF export. Printing to a file and the PDF export both go through
 * SavePdf, while printing to a queue sends the report's PDF as one raw job with options taken from
 * the print dialog. Find paginates the body with the current layout and falls back to the title,
 * lines and header.
 */
#include "ReportPreview.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

#include "QORDialog.h"
#include "RawSpooler.h"
#include "ReportExport.h"

#include <algorithm>
#include <exception>

namespace qor::reports {

namespace {

// What the printer dialog chose, as the queue's job takes it.
platform::JobOptions QueueOptions(const QPrinter& printer) {
    // At least one copy is asked for even if the printer reports fewer; collation is stated only
    // for more than one copy.
    platform::JobOptions options{{"copies", std::to_string(std::max(1, printer.copyCount()))}};
    if (printer.copyCount() > 1) options.emplace_back("collate", printer.collateCopies() ? "true" : "false");
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        options.emplace_back("sides", "one-sided");
        break;
    case QPrinter::DuplexLongSide:
        options.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        options.emplace_back("sides", "two-sided-short-edge");
        break;
    // Auto duplex adds no "sides" option, leaving that choice to the queue.
    case QPrinter::DuplexAuto:
        break;
    }
    // Only a page range with a start gives "page-ranges"; a to-page below the start, such as 3 to
    // 0, becomes "3-3".
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        const int last = std::max(printer.fromPage(), printer.toPage());
        options.emplace_back("page-ranges", std::to_string(printer.fromPage()) + "-" + std::to_string(last));
    }
    return options;
}

}  // namespace

TReportPreview::Hooks& TReportPreview::DialogHooks() {
    // Built once per process; tests replace its members, and every question the preview asks goes
    // through it.
    static Hooks hooks{
        [](QPrinter& printer, QWidget* owner) { return QPrintDialog(&printer, owner).exec() == QDialog::Accepted; },
        [](QPrinter& printer, QWidget* owner) { return QPageSetupDialog(&printer, owner).exec() == QDialog::Accepted; },
        [](QWidget* owner, const QString& filter, bool confirmOverwrite) {
            return QFileDialog::getSaveFileName(
                owner, QString(), QString(), filter, nullptr,
                confirmOverwrite ? QFileDialog::Options() : QFileDialog::Options(QFileDialog::DontConfirmOverwrite));
        },
        [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); },
    };
    return hooks;
}

TReportPreview::TReportPreview(TReportTable table, QWidget* parent)
    : QDialog(parent), table_(std::move(table)), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName("ReportPreview");
    setWindowTitle(QString::fromStdString(table_.title) + QStringLiteral(" - 预览"));
    printer_->setPageLayout(DefaultReportPageLayout());

    view_ = new QPrintPreviewWidget(printer_.get(), this);
    connect(view_, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { RenderReport(table_, *printer); });

    auto* bar = new QToolBar(this);
    print_ = bar->addAction(QStringLiteral("打印"), this, &TReportPreview::Print);
    setup_ = bar->addAction(QStringLiteral("页面设置"), this, &TReportPreview::PageSetup);
    bar->addSeparator();
    zoomIn_ = bar->addAction(QStringLiteral("放大"), view_, [this] { view_->zoomIn(); });
    zoomOut_ = bar->addAction(QStringLiteral("缩小"), view_, [this] { view_->zoomOut(); });
    fit_ = bar->addAction(QStringLiteral("整页"), view_, [this] { view_->fitInView(); });
    bar->addSeparator();
    find_ = new QLineEdit(this);
    find_->setPlaceholderText(QStringLiteral("查找内容"));
    find_->setMaximumWidth(180);
    bar->addWidget(find_);
    findNext_ = bar->addAction(QStringLiteral("查找"), this, &TReportPreview::Find);
    connect(find_, &QLineEdit::textChanged, this, [this] { findFrom_ = 0; });
    connect(find_, &QLineEdit::returnPressed, this, &TReportPreview::Find);
    bar->addSeparator();
    pdf_ = bar->addAction(QStringLiteral("导出PDF"), this, &TReportPreview::ExportPdf);
    excel_ = bar->addAction(QStringLiteral("导出Excel"), this, &TReportPreview::ExportExcel);
    bar->addSeparator();
    close_ = bar->addAction(QStringLiteral("关闭"), this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(view_, 1);
    resize(1200, 720);
}

TReportPreview::~TReportPreview() = default;

void TReportPreview::Print() {
    // A cancelled printer dialog prints nothing.
    if (!DialogHooks().askPrinter(*printer_, this)) return;
    // Printed to a file: the PDF goes the way of every PDF the program writes.
    if (printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty()) {
        SavePdf(printer_->outputFileName());
        return;
    }
    // To a queue: the PDF a file gets, as one job, and not Qt's own, whose text
    // layer names some ideographs by radicals.
    try {
        const std::string pdf = ReportPdf(table_, printer_->pageLayout());
        // An empty PDF sends no job and shows no message.
        if (pdf.empty()) return;
        platform::WriteRawDocument(printer_->printerName().toStdString(), table_.title, "PDF", pdf,
                                   QueueOptions(*printer_));
    } catch (const platform::PrintError& e) {
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
    }
}

void TReportPreview::PageSetup() {
    // The preview is redrawn only when the set-up was accepted.
    if (DialogHooks().askPageSetup(*printer_, this)) view_->updatePreview();
}

// Goes to the page of the next body row holding the text, from the last
// one found; wraps around once.
void TReportPreview::Find() {
    const std::string text = find_->text().toStdString();
    // Reset first, so each return without a hit leaves 0.
    foundPage_ = 0;
    if (text.empty()) return;
    const int dpi = printer_->resolution();
    // Pages are computed again from the current layout, so a find after page set-up goes to the
    // new page numbers.
    const TReportPages pages = PaginateReport(table_, printer_->pageLayout().paintRectPixels(dpi), dpi);
    const int rows = static_cast<int>(table_.body.size());
    for (int i = 0; i < rows; ++i) {
        // The search wraps from findFrom_: with 10 rows and findFrom_ 8, rows 8, 9, 0 … 7 are
        // checked; with no rows the loop does not run, so there is no modulo by zero.
        const int r = (findFrom_ + i) % rows;
        for (const TReportCell& c : table_.body[r])
            if (c.text.find(text) != std::string::npos) {
                // The +1 makes the page 1-based, and the next find starts at the row after this
                // one.
                foundPage_ = pages.PageOfRow(r) + 1;
                findFrom_ = r + 1;
                view_->setCurrentPage(foundPage_);
                return;
            }
    }
    // A hit only in the title, the text lines or the header rows goes to page 1.
    if (TableContains(table_, text)) {
        foundPage_ = 1;
        view_->setCurrentPage(1);
        return;
    }
    platform::ShowPromptMessage("没有找到“" + text + "”", platform::kCaptionInfo);
}

void TReportPreview::ExportPdf() {
    const QString file = DialogHooks().askFile(this, QStringLiteral("PDF (*.pdf)"), true);
    if (!file.isEmpty()) SavePdf(file);
}

void TReportPreview::SavePdf(const QString& file) {
    // A write failure is shown to the operator, not raised.
    if (!WriteReportPdf(table_, file, printer_->pageLayout()))
        platform::ShowErrorMessage("无法写入文件 " + file.toStdString(), platform::kCaptionError);
}

}  // namespace qor::reports

namespace qor::reports {

// One sheet, empty rows left out, no question before overwriting; the
// workbook opens once written.
void TReportPreview::ExportExcel() {
    // Passing false means the file dialog does not ask before an existing workbook is overwritten.
    const QString file = DialogHooks().askFile(this, QStringLiteral("Excel (*.xlsx)"), false);
    if (file.isEmpty()) return;
    try {
        ExportReportToXlsx(table_, file.toStdString());
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
        return;
    }
    // When the openFile hook is empty, the workbook is only written.
    if (DialogHooks().openFile) DialogHooks().openFile(file);
}

TReportPreview* TReportPreview::ShowInPlaceOf(QPointer<TReportPreview>& slot, const TReportTable& table,
                                              QWidget* owner) {
    // The earlier preview is closed, and since it is delete-on-close it is destroyed; the slot
    // then points at the new one.
    if (slot) slot->close();
    auto* preview = new TReportPreview(table, owner);
    // Deleted when closed, so the QPointer slot empties once the preview is gone.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    slot = preview;
    preview->show();
    return preview;
}

}  // namespace qor::reports
