/*
 * Writes a PDF into memory with Qt's writer, then passes the bytes through RemapPdfText together
 * with a table that maps radicals to ideographs. The table is built from the installed CJK fonts.
 * RadicalIdeographs builds it once, on first use. PrintedFont adds no-shaping to a font's style
 * strategy and keeps its other flags.
 */
#include "PdfDocument.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRawFont>

#include <map>
#include <string_view>

#include "PdfTextMap.h"

namespace qor::platform {

namespace {

// The radicals the CJK fonts draw with an ideograph's glyph, each with that
// ideograph (the lowest one of the glyph): Qt's text layer names the glyph by
// its lowest code point, a radical, and 支 would read back as ⽀.
const TCodePointMap& RadicalIdeographs() {
    // Built once, as a function-local static; a family that is not installed adds nothing, so the
    // table may be empty.
    static const TCodePointMap map = [] {
        TCodePointMap radicals;
        for (const char* family : {"Noto Sans CJK SC", "Noto Serif CJK SC"}) {
            QFont base(QString::fromLatin1(family));
            base.setPixelSize(32);
            const QRawFont font = QRawFont::fromFont(base);
            if (!font.isValid()) continue;
            auto glyphsOf = [&font](std::uint32_t from, std::uint32_t to) {
                QString text;
                for (std::uint32_t cp = from; cp <= to; ++cp) text += QChar(char16_t(cp));
                return font.glyphIndexesForString(text);
            };
            // The ranges are scanned upwards and emplace keeps the first entry, so a glyph shared
            // by several ideographs keeps the lowest of them.
            std::map<quint32, std::uint32_t> ideographOfGlyph;
            for (auto [from, to] : {std::pair<std::uint32_t, std::uint32_t>{0x3400, 0x4DBF}, {0x4E00, 0x9FFF}}) {
                const QList<quint32> glyphs = glyphsOf(from, to);
                for (qsizetype i = 0; i < glyphs.size(); ++i)
                    if (glyphs[i]) ideographOfGlyph.emplace(glyphs[i], from + std::uint32_t(i));
            }
            const std::uint32_t first = 0x2E80, last = 0x2FDF;
            const QList<quint32> glyphs = glyphsOf(first, last);
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                if (const auto it = ideographOfGlyph.find(glyphs[i]); glyphs[i] && it != ideographOfGlyph.end())
                    radicals.emplace(first + std::uint32_t(i), it->second);
        }
        return radicals;
    }();
    return map;
}

}  // namespace

QFont PrintedFont(QFont font) {
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

std::string PdfDocument(const QPageLayout& layout, int dpi, const QString& title,
                        const std::function<bool(QPagedPaintDevice&)>& paint) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageLayout(layout);
        pdf.setResolution(dpi);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("QOR"));
        if (!paint(pdf)) return {};
    }
    const QByteArray& bytes = buffer.data();
    return RemapPdfText(std::string_view(bytes.constData(), std::size_t(bytes.size())), RadicalIdeographs());
}

}  // namespace qor::platform
