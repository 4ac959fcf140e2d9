#pragma once
// Every PDF the system writes goes one way: Qt's writer in memory, drawn in
// fonts made by PrintedFont, then its text layer mended (PdfTextMap.h), so
// that a search and pdftotext read what was printed: 0100000A, 日, 支付.

#include <QFont>

#include <functional>
#include <string>

class QPageLayout;
class QPagedPaintDevice;
class QString;

namespace qor::platform {

// `font` as printed pages draw it: Latin runs unshaped. Shaped, the CJK fonts
// draw "0" and "1" beside a letter with glyphs of their own that no character
// names in Qt's text layer, so 0100000A would read back as "A".
QFont PrintedFont(QFont font);

// The PDF that `paint` draws on pages of `layout` at `dpi` dots an inch;
// empty when `paint` answers false.
std::string PdfDocument(const QPageLayout& layout, int dpi, const QString& title,
                        const std::function<bool(QPagedPaintDevice&)>& paint);

}  // namespace qor::platform
