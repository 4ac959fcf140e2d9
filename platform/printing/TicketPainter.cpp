/*
 * Draws a TicketPage with QPainter on any paint device: on the control, into a white QImage for
 * the spool folder, or on a printer page. PaintTicket derives a single scale (device pixels per
 * 0.01 inch) from the target's width. It draws the face's picture and then each item in its own
 * rotated and saved painter state, sending text, codes and pictures to their own painters. Font
 * sizes are converted from face points through the device's logical DPI, so the same page keeps
 * its proportions on every device. RenderTicket sets the image's DPI so that this conversion
 * holds.
 */
#include "TicketPainter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "CodeSymbol.h"
#include "PdfDocument.h"

namespace qor::platform {

namespace {

// Ticket strings are treated as UTF-8 bytes.
QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The Windows font names faces carry, on the CJK fonts installed here.
QStringList Families(const std::string& name) {
    static const std::pair<const char*, const char*> kFamilies[] = {
        {"宋体", "Noto Serif CJK SC"},   {"新宋体", "Noto Serif CJK SC"}, {"SimSun", "Noto Serif CJK SC"},
        {"仿宋", "Noto Serif CJK SC"},   {"楷体", "Noto Serif CJK SC"},   {"黑体", "Noto Sans CJK SC"},
        {"SimHei", "Noto Sans CJK SC"},  {"微软雅黑", "Noto Sans CJK SC"}, {"Microsoft YaHei", "Noto Sans CJK SC"},
        {"幼圆", "Noto Sans CJK SC"},
    };
    // Qt tries the families in order: first the installed family mapped from the face's font name,
    // then the name itself, then a CJK sans family as a final fallback.
    QStringList families;
    for (const auto& [face, installed] : kFamilies)
        if (name == face) families << QString::fromUtf8(installed);
    families << Q(name) << QStringLiteral("Noto Sans CJK SC");
    return families;
}

// A font `points` high on the face, drawn at `scale` device pixels per 0.01 inch.
QFont FaceFont(const QStringList& families, double points, double scale, const QPaintDevice& device) {
    QFont font = PrintedFont(QFont());
    font.setFamilies(families);
    const int dpi = std::max(1, device.logicalDpiY());
    // A point is 1/72 inch and the face unit is 0.01 inch, so the Qt size is points × 100 × scale
    // / dpi. With scale 2 on a 200 dpi image, 9 points stays 9. The size is floored at 0.5, and
    // the DPI is kept at least 1 to avoid dividing by zero.
    font.setPointSizeF(std::max(0.5, points * 100.0 * scale / dpi));
    return font;
}

// Pictures by file, read once while the file stays the same.
QImage Picture(const std::string& name) {
    const std::string path = TicketPicturePath(name);
    if (path.empty()) return {};
    const QFileInfo info(Q(path));
    if (!info.isFile()) return {};
    // The key includes the modification time and size, so a replaced file loads again under a new
    // key while an unchanged one is read only once.
    const QString key = info.absoluteFilePath() + QLatin1Char('|') +
                        QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') +
                        QString::number(info.size());
    // The cache is static and shared by every caller, so it is guarded by a mutex. A file that
    // fails to load is cached as a null image, which PaintPicture skips.
    static std::mutex mutex;
    static QHash<QString, QImage> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(key);
    if (it == cache.end()) {
        // The whole cache is emptied once it holds more than 32 pictures, which bounds its memory.
        if (cache.size() > 32) cache.clear();
        it = cache.insert(key, QImage(info.absoluteFilePath()));
    }
    return *it;
}

// Turns the painter so that the returned rectangle is the element's box,
// upright; a quarter turn swaps its sides.
QRectF Upright(QPainter& p, const QRectF& box, int rotation) {
    if (rotation == 0) return box;
    // Rotating by -rotation around the box centre turns the element counter-clockwise on the
    // y-down device. The returned rectangle is centred on the new origin, and the caller's
    // save/restore undoes the turn.
    p.translate(box.center());
    p.rotate(-rotation);
    const bool quarter = rotation == 90 || rotation == 270;
    // Only 90 and 270 swap the sides; other angles, such as 45, keep the box's size.
    const QSizeF size = quarter ? QSizeF(box.height(), box.width()) : box.size();
    return {QPointF(-size.width() / 2, -size.height() / 2), size};
}

Qt::Alignment Horizontal(TicketAlign align) {
    switch (align) {
        case TicketAlign::Center: return Qt::AlignHCenter;
        case TicketAlign::Right: return Qt::AlignRight;
        case TicketAlign::Left: break;
    }
    return Qt::AlignLeft;
}

QColor ColorOf(const TicketItem& item) { return QColor(item.color.red, item.color.green, item.color.blue); }

void PaintText(QPainter& p, const TicketItem& item, const QRectF& box, double scale) {
    if (item.text.empty()) return;
    QFont font = FaceFont(Families(item.font.name), item.font.size, scale, *p.device());
    font.setBold(item.font.bold);
    font.setItalic(item.font.italic);
    font.setUnderline(item.font.underline);
    p.setFont(font);
    p.setPen(ColorOf(item));
    // Text is anchored at the top of the box and wraps at word breaks within its width.
    p.drawText(box, static_cast<int>(Horizontal(item.align) | Qt::AlignTop) | Qt::TextWordWrap, Q(item.text));
}

// Modules snap to whole device pixels where the box allows it, so that every
// bar of a printed code has the same width.
void PaintCode(QPainter& p, const TicketItem& item, const QRectF& box, double scale) {
    if (item.text.empty() || box.width() <= 0 || box.height() <= 0) return;
    // The box's height/width ratio is passed so that the encoder shapes a linear code to fill the
    // box.
    const CodeSymbol code = EncodeCode(item.symbology, item.text, box.height() / box.width());
    if (!code.valid || code.width <= 0 || code.height <= 0) return;

    // The box is fitted by whichever side binds first, then floored to whole pixels when at least
    // 1. For example, a 600×120 box and a 180×36 symbol give min(3.33, 3.33) = 3, a width of 540,
    // and a centred x0 moved right by 30.
    double module = std::min(box.width() / code.width, box.height() / code.height);
    if (module >= 1) module = std::floor(module);
    const double width = code.width * module;
    double x0 = box.left();
    if (item.align == TicketAlign::Center) x0 += (box.width() - width) / 2;
    if (item.align == TicketAlign::Right) x0 += box.width() - width;
    x0 = std::round(x0);
    const double y0 = std::round(box.top());

    // A linear code's bars take the box's height; its text keeps its size.
    double barsBottom = 0;
    for (const CodeBar& bar : code.bars) barsBottom = std::max(barsBottom, bar.y + bar.height);
    // The text band is the part of the symbol below the lowest bar, kept at module size. For
    // example, with a height of 36, bars ending at 28 and a module of 3, the band is 24 px.
    const double textBand = (code.height - barsBottom) * module;
    const double height = code.fixedRatio ? code.height * module : std::floor(box.height());
    // Linear bars stretch to fill the floored box height minus the text band: (120 - 24) / 28 ≈
    // 3.43 px per module row. A fixed-ratio symbol such as QR uses the same module size in both
    // directions.
    const double barScale = code.fixedRatio || barsBottom <= 0 ? module : (height - textBand) / barsBottom;

    // Antialiasing is turned off so that bar edges land on whole pixels; it is turned back on for
    // the human-readable text.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink = ColorOf(item);
    for (const CodeBar& bar : code.bars)
        p.fillRect(QRectF(x0 + bar.x * module, y0 + bar.y * barScale, bar.width * module, bar.height * barScale), ink);

    if (code.texts.empty()) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(ink);
    for (const CodeText& text : code.texts) {
        const double px = text.size * module;
        // This passes px × 72 / 100 / scale "face points", which FaceFont multiplies by 100 ×
        // scale / dpi, giving Qt points equal to px pixels at the device's DPI.
        QFont font = FaceFont({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")}, px * 72.0 / 100.0 / scale,
                              scale, *p.device());
        p.setFont(font);
        // The baseline is measured up from the bottom of the drawn symbol, so the text stays under
        // stretched bars.
        const double baseline = y0 + height - (code.height - text.baseline) * module;
        const double x = x0 + text.x * module;
        const double span = width;
        // The line spans the symbol's width and ends 0.3 × px below the baseline; align 1 starts
        // it at x, align 2 ends it at x, and anything else centres it on x.
        QRectF line(x - span / 2, baseline - px * 1.2, span, px * 1.5);
        Qt::Alignment align = Qt::AlignHCenter;
        if (text.align == 1) {
            line.moveLeft(x);
            align = Qt::AlignLeft;
        } else if (text.align == 2) {
            line.moveRight(x);
            align = Qt::AlignRight;
        }
        p.drawText(line, static_cast<int>(align | Qt::AlignBottom), Q(text.text));
    }
}

void PaintPicture(QPainter& p, const std::string& name, const QRectF& box) {
    const QImage picture = Picture(name);
    if (!picture.isNull()) p.drawImage(box, picture);
}

}  // namespace

void PaintTicket(QPainter& painter, const TicketPage& page, const QRectF& target) {
    if (page.face.width <= 0 || page.face.height <= 0 || target.isEmpty()) return;
    // A single scale taken from the widths also maps heights. For example, a face 200 wide on a
    // 400 px target gives scale 2, so an element at left 10 is drawn at x 20.
    const double scale = target.width() / page.face.width;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The clip keeps elements that extend past the face from drawing outside the target.
    painter.setClipRect(target);
    PaintPicture(painter, page.face.picture, target);
    for (const TicketItem& item : page.items) {
        const QRectF box(target.left() + item.rect.left * scale, target.top() + item.rect.top * scale,
                         item.rect.width * scale, item.rect.height * scale);
        // Each item gets its own saved state so that one element's rotation, font and pen do not
        // carry over to the next.
        painter.save();
        const QRectF upright = Upright(painter, box, item.rotation);
        switch (item.kind) {
            case TicketItemKind::Text: PaintText(painter, item, upright, scale); break;
            case TicketItemKind::BarCode:
            case TicketItemKind::QRCode: PaintCode(painter, item, upright, scale); break;
            case TicketItemKind::Image: PaintPicture(painter, item.picture, upright); break;
        }
        painter.restore();
    }
    painter.restore();
}

QImage RenderTicket(const TicketPage& page, int dpi) {
    // A 200×100 face at 200 dpi gives 400×200 pixels.
    const int width = static_cast<int>(std::lround(page.face.width * dpi / 100.0));
    const int height = static_cast<int>(std::lround(page.face.height * dpi / 100.0));
    if (width <= 0 || height <= 0) return {};
    QImage image(width, height, QImage::Format_RGB32);
    // Setting dots per meter (200 dpi gives 7874) makes the image's logical DPI equal to dpi, so
    // FaceFont's conversion keeps face points unchanged on the image.
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // Format_RGB32 starts uninitialised, so the image is filled white before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintTicket(painter, page, QRectF(0, 0, width, height));
    painter.end();
    return image;
}

}  // namespace qor::platform
