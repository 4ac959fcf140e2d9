/*
 * A hidden Qt control that lays out and prints one ticket face, and paints it when a screen shows
 * it. It keeps three data-set pointers. It reads face rows and element rows into `face_` and
 * `elementRows_` only on UpdateFace/UpdateElements, or on the first Print after a source is
 * rebound, while the ticket data is read afresh at every layout. CurrentPage joins the cached rows
 * with the live ticket data. paintEvent and Print both start from it. Print sends a PDF of the
 * page to the CUPS queue, or, while printing goes to the spool folder, a PNG rendering of it.
 */
#include "QORTicketFace.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPagedPaintDevice>

#include "PdfDocument.h"
#include "RawSpooler.h"
#include "SpoolFolder.h"
#include "SpoolPng.h"
#include "TicketPainter.h"

namespace qor::platform {

namespace {

// The folder of tickets whose face names no printer.
constexpr const char* kTicketQueue = "tickets";
// Fine enough that every bar of a code keeps its width.
constexpr int kFacePdfDpi = 1200;

// The length is passed explicitly, so the whole string converts and no terminating NUL is needed.
QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// An unnamed face still gives the job a name.
std::string DocumentName(const TicketFace& face) { return face.name.empty() ? "Ticket" : face.name; }

// The face on a page of its own size, as the queue gets it.
std::string FacePdf(const TicketPage& page, const std::string& printer) {
    // Face sizes are in hundredths of an inch (a width of 300 makes 3.0 in). ExactMatch keeps this
    // custom size instead of snapping it to a standard paper.
    const QPageSize size(QSizeF(page.face.width / 100.0, page.face.height / 100.0), QPageSize::Inch,
                         QStringLiteral("Ticket"), QPageSize::ExactMatch);
    // The callback paints the ticket over the whole device. It returns false when the painter
    // cannot begin, so the PDF is not produced.
    const std::string pdf = PdfDocument(QPageLayout(size, QPageLayout::Portrait, QMarginsF()), kFacePdfDpi,
                       Q(DocumentName(page.face)), [&page](QPagedPaintDevice& device) {
                           QPainter painter;
                           if (!painter.begin(&device)) return false;
                           PaintTicket(painter, page, QRectF(0, 0, device.width(), device.height()));
                           painter.end();
                           return true;
                       });
    // An empty result is taken as the page refused.
    if (pdf.empty()) throw PrintError(OpenPrinterFailedMessage(printer), "the printer refused the page");
    return pdf;
}

}  // namespace

TQORTicketFace::TQORTicketFace(QWidget* parent) : QWidget(parent) {
    setVisible(false);
}

void TQORTicketFace::SetFaceSource(TClientDataSet* faces) {
    faces_ = faces;
    faceRead_ = false;
}

void TQORTicketFace::SetElementSource(TClientDataSet* elements) {
    elements_ = elements;
    elementsRead_ = false;
}

void TQORTicketFace::SetDataSource(TClientDataSet* ticket) { ticket_ = ticket; }

void TQORTicketFace::UpdateFace() {
    // With no face source bound, a default-constructed face replaces the cached one.
    face_ = faces_ ? ReadTicketFace(*faces_) : TicketFace{};
    faceRead_ = true;
    // sizeHint depends on the face size, so layouts must be told it changed.
    updateGeometry();
}

void TQORTicketFace::UpdateElements() {
    elementRows_ = elements_ ? ReadTicketElements(*elements_) : std::vector<TicketElement>{};
    elementsRead_ = true;
}

void TQORTicketFace::SetInDesign(bool inDesign) {
    inDesign_ = inDesign;
    update();
}

// The layout is built anew on every call, so a move of the ticket row shows at the next paint or
// print.
TicketPage TQORTicketFace::CurrentPage() const { return LayOutTicket(face_, elementRows_, ticket_); }

void TQORTicketFace::Print() {
    // A caller that bound the sources and printed straight away gets the
    // faces as they stand.
    if (!faceRead_) UpdateFace();
    if (!elementsRead_) UpdateElements();
    const TicketPage page = CurrentPage();
    // A name set on the control wins over the face's own PRINTNAME.
    const std::string printer = printerName_.empty() ? face_.printName : printerName_;
    if (page.face.width <= 0 || page.face.height <= 0)
        throw PrintError(OpenPrinterFailedMessage(printer), "the ticket face has no size");

    // Cleared first, so a printer job or any later throw leaves it empty.
    lastSpoolFile_.clear();
    // Only the spool branch may fall back to a default folder; a real print needs a named queue.
    if (!SpoolOnly()) {
        if (printer.empty()) throw PrintError(OpenPrinterFailedMessage(printer), "no printer named");
        WriteRawDocument(printer, DocumentName(page.face), "PDF", FacePdf(page, printer));
        return;
    }
    const QImage image = RenderTicket(page).convertToFormat(QImage::Format_RGB32);
    std::string png;
    try {
        // Encoder failures become PrintError, so callers see one error type.
        png = EncodeSpoolPng({image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                              image.dotsPerMeterX()});
    } catch (const std::exception& e) {
        throw PrintError(OpenPrinterFailedMessage(printer), e.what());
    }
    // With no printer named, the job goes to the "tickets" folder.
    const SpooledJob job = WriteSpoolJob(printer.empty() ? kTicketQueue : printer, DocumentName(page.face), "PNG", png, "png");
    lastSpoolFile_ = job.file;
}

QSize TQORTicketFace::sizeHint() const {
    if (face_.width <= 0 || face_.height <= 0) return QWidget::sizeHint();
    // For example, a face 300 wide on a 96 dpi screen hints 300 * 96 / 100 = 288 pixels.
    return {face_.width * logicalDpiX() / 100, face_.height * logicalDpiY() / 100};
}

void TQORTicketFace::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const TicketPage page = CurrentPage();
    if (page.face.width <= 0 || page.face.height <= 0) return;
    // The face fitted into the control, its shape kept.
    const double scale = std::min(width() / static_cast<double>(page.face.width),
                                  height() / static_cast<double>(page.face.height));
    const QSizeF size(page.face.width * scale, page.face.height * scale);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.fillRect(target, Qt::white);
    PaintTicket(painter, page, target);
    if (!inDesign_) return;
    // Width 0 is a cosmetic one-pixel pen, so outlines stay thin at any scale.
    painter.setPen(QPen(Qt::gray, 0, Qt::DotLine));
    for (const TicketItem& item : page.items)
        painter.drawRect(QRectF(target.left() + item.rect.left * scale, target.top() + item.rect.top * scale,
                                item.rect.width * scale, item.rect.height * scale));
}

}  // namespace qor::platform
