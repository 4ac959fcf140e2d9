#pragma once
// The preview window of a report: the pages as they print, with print, page
// set-up, zoom, find, and export to PDF and to a spreadsheet. Printed, to a
// file or a queue, the report is the PDF every PDF of the program is. The
// questions it asks (printer, page set-up, file names) go through replaceable
// hooks so tests can answer them.

#include <QDialog>
#include <QPointer>
#include <QPageLayout>

#include <functional>
#include <memory>

#include "ReportRenderer.h"
#include "ReportTable.h"

class QAction;
class QLineEdit;
class QPrintPreviewWidget;
class QPrinter;

namespace qor::reports {

class TReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit TReportPreview(TReportTable table, QWidget* parent = nullptr);
    ~TReportPreview() override;

    struct Hooks {
        // Sets the printer up for printing; false cancels.
        std::function<bool(QPrinter&, QWidget*)> askPrinter;
        // Lets the operator change the page; false leaves it.
        std::function<bool(QPrinter&, QWidget*)> askPageSetup;
        // A file to write to ("" cancels); the filter names the kind.
        std::function<QString(QWidget*, const QString& filter, bool confirmOverwrite)> askFile;
        // Shows a file just written.
        std::function<void(const QString& file)> openFile;
    };
    // The process's hooks; the defaults ask through Qt's dialogs.
    static Hooks& DialogHooks();

    // A form's one preview: the earlier one closes; the guarded slot empties
    // by itself when the preview goes, also while its owner is being destroyed.
    static TReportPreview* ShowInPlaceOf(QPointer<TReportPreview>& slot, const TReportTable& table, QWidget* owner);

    const TReportTable& Table() const { return table_; }
    QPrintPreviewWidget* Pages() const { return view_; }
    QPrinter& Printer() const { return *printer_; }
    QLineEdit* FindEdit() const { return find_; }
    QAction* PrintAction() const { return print_; }
    QAction* PageSetupAction() const { return setup_; }
    QAction* ZoomInAction() const { return zoomIn_; }
    QAction* ZoomOutAction() const { return zoomOut_; }
    QAction* FitAction() const { return fit_; }
    QAction* FindAction() const { return findNext_; }
    QAction* PdfAction() const { return pdf_; }
    QAction* ExcelAction() const { return excel_; }
    QAction* CloseAction() const { return close_; }
    // The page the last find went to (1-based), 0 when the text was not found.
    int FoundPage() const { return foundPage_; }

private:
    void Print();
    void PageSetup();
    void Find();
    void ExportPdf();
    void SavePdf(const QString& file);  // the searchable PDF, owner-only
    void ExportExcel();

    TReportTable table_;
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* view_;
    QLineEdit* find_;
    QAction *print_, *setup_, *zoomIn_, *zoomOut_, *fit_, *findNext_, *pdf_, *excel_, *close_;
    int foundPage_ = 0;
    int findFrom_ = 0;
};

}  // namespace qor::reports
