/*
 * Lays a report table out on pages and paints it on a paged device or an image. `PaginateReport`
 * splits the body rows into per-page ranges using the same `Metrics` heights that `PaintPage` uses
 * to draw, so the page count and the pages painted agree. `RenderReport` paginates against the
 * device's pixel area and paints each page in turn. `ReportPdf` and `WriteReportPdf` run that
 * through `PdfDocument` at 300 dpi. `ReportPageCount` and `RenderReportPage` paginate against a
 * layout's paint rectangle at a caller-chosen dpi.
 */
#include "ReportRenderer.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <numeric>

#include "PdfDocument.h"
#include "PrivateFile.h"

namespace qor::reports {

namespace {

// Sizes in points, so that every resolution shows the same page.
constexpr double kTitlePt = 16, kLinePt = 10, kCellPt = 9, kFooterPt = 8;

// Converts point sizes to device pixels for one resolution. Example: a row is 18 pt, which is 24
// px at 96 dpi and 75 px at 300 dpi. The band heights here must match between pagination and
// painting, or rows would spill into the footer.
struct Metrics {
    double dpi;
    double Pt(double points) const { return points * dpi / 72.0; }
    double rowHeight() const { return Pt(kCellPt * 2.0); }
    double titleHeight() const { return Pt(kTitlePt * 2.2); }
    double lineHeight() const { return Pt(kLinePt * 1.8); }
    double footerHeight() const { return Pt(kFooterPt * 2.5); }
};

// The pixel size is rounded to the nearest whole pixel and is never below 1. Example: 9 pt at 96
// dpi gives 12 px.
QFont Font(double points, bool bold, double dpi) {
    QFont f = platform::PrintedFont(QFont(QStringLiteral("Noto Sans CJK SC")));
    f.setPixelSize(std::max(1, int(points * dpi / 72.0 + 0.5)));
    f.setBold(bold);
    return f;
}

// Column widths in device pixels, narrowed together to fit the page.
std::vector<double> ColumnWidths(const TReportTable& t, double pageWidth, double dpi) {
    // Table widths are in units of 1/96 inch, so 150 units at 300 dpi is 468.75 px. When the sum
    // is wider than the page, every column is scaled by the same factor. That keeps their
    // proportions and makes the sum equal the page width.
    std::vector<double> w;
    for (int units : t.widths) w.push_back(units * dpi / 96.0);
    const double total = std::accumulate(w.begin(), w.end(), 0.0);
    if (total > pageWidth && total > 0)
        for (double& x : w) x *= pageWidth / total;
    return w;
}

// Height above the first body row. The first page always has the title, one band per line and the
// header rows. Later pages have only the header rows, and only when `repeatHeader` is set. This
// mirrors what `PaintPage` draws.
double TopOfBody(const TReportTable& t, const Metrics& m, bool firstPage) {
    double y = 0;
    if (firstPage) y += m.titleHeight() + m.lineHeight() * t.lines.size();
    if (firstPage || t.repeatHeader) y += m.rowHeight() * t.header.size();
    return y;
}

// Each cell takes `span` columns from the left and advances `x` by their summed width. Cells past
// the last column are dropped, and a span that runs off the end is cut there. A span of zero or
// less gives a zero-width cell that uses no column. Text is inset by dpi/48 on each side (2 px at
// 96 dpi) and elided at the right when too long.
void PaintRow(QPainter& p, const TReportRow& row, const std::vector<double>& widths, double left, double y,
              double height, double dpi) {
    double x = left;
    std::size_t col = 0;
    for (const TReportCell& cell : row) {
        if (col >= widths.size()) break;
        double w = 0;
        for (int s = 0; s < cell.span && col < widths.size(); ++s) w += widths[col++];
        const QRectF r(x, y, w, height);
        p.drawRect(r);
        p.setFont(Font(kCellPt, cell.bold, dpi));
        const int align = Qt::AlignVCenter | (cell.align == TAlign::Right    ? Qt::AlignRight
                                              : cell.align == TAlign::Centre ? Qt::AlignHCenter
                                                                             : Qt::AlignLeft);
        const QRectF inner = r.adjusted(dpi / 48, 0, -dpi / 48, 0);
        const QString text =
            QFontMetricsF(p.font()).elidedText(QString::fromStdString(cell.text), Qt::ElideRight, inner.width());
        p.drawText(inner, align, text);
        x += w;
    }
}

// Draws one page into `area`: the title and lines (first page only), the header rows, this page's
// body range, then the footer. The table is centred horizontally. For example, a 330 px table on a
// 1047 px area starts 358.5 px in. `page` must be a valid index into `pages.bodyRows`.
void PaintPage(QPainter& p, const TReportTable& t, const TReportPages& pages, int page, const QRectF& area,
               double dpi) {
    const Metrics m{dpi};
    const std::vector<double> widths = ColumnWidths(t, area.width(), dpi);
    const double tableWidth = std::accumulate(widths.begin(), widths.end(), 0.0);
    const double left = area.left() + (area.width() - tableWidth) / 2;
    double y = area.top();
    // The pen width scales with resolution (about 3 px at 300 dpi) but is never thinner than 1 px.
    p.setPen(QPen(Qt::black, std::max(1.0, dpi / 96.0)));
    if (page == 0) {
        p.setFont(Font(kTitlePt, true, dpi));
        p.drawText(QRectF(area.left(), y, area.width(), m.titleHeight()), Qt::AlignCenter,
                   QString::fromStdString(t.title));
        y += m.titleHeight();
        p.setFont(Font(kLinePt, false, dpi));
        for (const std::string& line : t.lines) {
            p.drawText(QRectF(left, y, tableWidth, m.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromStdString(line));
            y += m.lineHeight();
        }
    }
    if (page == 0 || t.repeatHeader)
        for (const TReportRow& row : t.header) {
            PaintRow(p, row, widths, left, y, m.rowHeight(), dpi);
            y += m.rowHeight();
        }
    // The row range comes from `PaginateReport`, so `page` must be below `pages.Count()`.
    const auto [first, end] = pages.bodyRows[page];
    for (int r = first; r < end; ++r) {
        PaintRow(p, t.body[r], widths, left, y, m.rowHeight(), dpi);
        y += m.rowHeight();
    }
    // The footer sits at the bottom of the area whatever `y` reached; pagination reserves its
    // height when counting rows.
    const QRectF footer(area.left(), area.bottom() - m.footerHeight(), area.width(), m.footerHeight());
    p.setFont(Font(kFooterPt, false, dpi));
    // Each footer text is passed through `FooterText` with the 1-based page number.
    p.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(FooterText(t.footerLeft, page + 1)));
    p.drawText(footer, Qt::AlignHCenter | Qt::AlignVCenter,
               QString::fromStdString(FooterText(t.footerCentre, page + 1)));
    p.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(FooterText(t.footerRight, page + 1)));
}

}  // namespace

QPageLayout DefaultReportPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

// Linear scan of the ranges. A row outside every range, including a negative one, gives -1.
int TReportPages::PageOfRow(int row) const {
    for (int i = 0; i < Count(); ++i)
        if (row >= bodyRows[i].first && row < bodyRows[i].second) return i;
    return -1;
}

// The do-while yields one page even for an empty body, with range (0, 0), so the title, header and
// footer still print. Example at 96 dpi on the default layout: the page is about 718 px high. The
// first page's top is 47 + 24 + 48 px, and the footer is about 27 px. That leaves about 572 px, or
// 23 rows of 24 px.
TReportPages PaginateReport(const TReportTable& table, const QRectF& pageRect, int dpi) {
    const Metrics m{double(dpi)};
    TReportPages pages;
    const int rows = static_cast<int>(table.body.size());
    int at = 0;
    do {
        const bool first = pages.bodyRows.empty();
        const double room = pageRect.height() - m.footerHeight() - TopOfBody(table, m, first);
        // At least one row per page, even when the header leaves no room, so the loop always
        // advances and ends.
        const int fit = std::max(1, int(room / m.rowHeight()));
        const int end = std::min(rows, at + fit);
        pages.bodyRows.emplace_back(at, end);
        at = end;
    } while (at < rows);
    return pages;
}

int RenderReport(const TReportTable& table, QPagedPaintDevice& device) {
    const int dpi = device.logicalDpiY();
    // The area starts at the origin and has the device's pixel size, matching what `PaintPage` is
    // given below. Pagination and painting therefore use the same rectangle.
    const QRectF area(QPointF(0, 0), QSizeF(device.width(), device.height()));
    const TReportPages pages = PaginateReport(table, area, dpi);
    QPainter p(&device);
    // A painter that could not begin on the device means nothing was drawn, so 0 is returned.
    if (!p.isActive()) return 0;
    for (int i = 0; i < pages.Count(); ++i) {
        // `newPage` is called only between pages; the first page is the one the painter opened on.
        if (i) device.newPage();
        PaintPage(p, table, pages, i, area, dpi);
    }
    return pages.Count();
}

std::string ReportPdf(const TReportTable& table, const QPageLayout& layout) {
    // The callback reports success only when at least one page was painted.
    return platform::PdfDocument(layout, 300, QString::fromStdString(table.title),
                                 [&table](QPagedPaintDevice& device) { return RenderReport(table, device) > 0; });
}

// Written in memory first: the text map is mended before the file exists,
// and the file is the owner's only (it holds the takings of sale points).
bool WriteReportPdf(const TReportTable& table, const QString& file, const QPageLayout& layout) {
    const std::string pdf = ReportPdf(table, layout);
    // An empty PDF returns false before the file is touched.
    if (pdf.empty()) return false;
    try {
        WriteOwnerOnlyFile(file.toStdString(), pdf);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Only the size of the layout's paint rectangle matters for pagination, so it is moved to the
// origin. `RenderReportPage` paints at the margin offset but with this same size.
static QRectF PaintRect(const QPageLayout& layout, int dpi) {
    const QRect px = layout.paintRectPixels(dpi);
    return QRectF(QPointF(0, 0), QSizeF(px.size()));
}

int ReportPageCount(const TReportTable& table, const QPageLayout& layout, int dpi) {
    return PaginateReport(table, PaintRect(layout, dpi), dpi).Count();
}

// The image covers the whole page, margins included, and starts white. A page number out of range
// returns that blank page rather than failing.
QImage RenderReportPage(const TReportTable& table, int page, int dpi, const QPageLayout& layout) {
    const QRect full = layout.fullRectPixels(dpi);
    const QRect paint = layout.paintRectPixels(dpi);
    QImage image(full.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    const TReportPages pages = PaginateReport(table, PaintRect(layout, dpi), dpi);
    if (page < 0 || page >= pages.Count()) return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    PaintPage(p, table, pages, page, QRectF(paint), dpi);
    return image;
}

}  // namespace qor::reports
