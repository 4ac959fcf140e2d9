#pragma once
// Lays a report table out on pages with Qt's painter: the title band on the
// first page, the header rows on every page when the table repeats them (on
// the first only otherwise), the body rows, and the page footer. Columns too
// wide for the page are narrowed together. One layout serves the preview,
// the printer, PDF files and page pictures.

#include <QImage>
#include <QPageLayout>
#include <QString>

#include <string>
#include <vector>

#include "ReportTable.h"

class QPainter;
class QPagedPaintDevice;

namespace qor::reports {

// A4 landscape with 10 mm margins.
QPageLayout DefaultReportPageLayout();

// Which body rows each page holds: [first, end).
struct TReportPages {
    std::vector<std::pair<int, int>> bodyRows;
    int Count() const { return static_cast<int>(bodyRows.size()); }
    // The page (0-based) holding body row `row`, or -1.
    int PageOfRow(int row) const;
};

// The pages of `table` on a device of that resolution and page rectangle (device pixels).
TReportPages PaginateReport(const TReportTable& table, const QRectF& pageRect, int dpi);

// Paints every page on `device` (newPage between them); the pages painted.
int RenderReport(const TReportTable& table, QPagedPaintDevice& device);
// The report as every PDF of the program is written (PdfDocument.h); empty when nothing was drawn.
std::string ReportPdf(const TReportTable& table, const QPageLayout& layout = DefaultReportPageLayout());
// Writes a PDF file; false when it cannot be written.
bool WriteReportPdf(const TReportTable& table, const QString& file,
                    const QPageLayout& layout = DefaultReportPageLayout());
// One page as a picture at `dpi` (white background).
QImage RenderReportPage(const TReportTable& table, int page, int dpi = 96,
                        const QPageLayout& layout = DefaultReportPageLayout());
int ReportPageCount(const TReportTable& table, const QPageLayout& layout = DefaultReportPageLayout(), int dpi = 96);

}  // namespace qor::reports
