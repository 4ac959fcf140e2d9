/*
 * Turns the face row, its element rows and the current ticket row into a TicketPage that a painter
 * can draw without further lookups. ReadTicketFace and ReadTicketElements copy the rows into plain
 * structs, and LayOutTicket then resolves each element into a TicketItem with its font, colour,
 * alignment, rotation and text or picture. FormatTicketValue is shared by printed fields and by
 * code data. Nothing here moves a dataset cursor, so this code can run while a screen is browsing
 * the same datasets.
 */
#include "TicketFaceLayout.h"

#include <algorithm>
#include <string_view>

#include "ClientDataSet.h"
#include "CodeSymbol.h"
#include "FormatUtils.h"
#include "ProgramDir.h"
#include "StringUtils.h"
#include "ValueConvert.h"

namespace qor::platform {

namespace {

// Values of the rows as read; a column the rows lack reads as null.
std::string TextOf(const Variant& v) { return v.IsNull() ? std::string() : VariantToText(v); }
// A number is truncated to a whole value, and text is parsed, so "12" gives 12; text that does not
// parse, such as "abc", and null both give 0.
std::int64_t Int64Of(const Variant& v) {
    if (v.IsNumber()) return static_cast<std::int64_t>(v.AsNumber());
    return TryStrToInt64(TextOf(v)).value_or(0);
}
int IntOf(const Variant& v) { return static_cast<int>(Int64Of(v)); }

// A column missing from the rows gives a null field pointer, which both helpers turn into a null
// Variant, so the fields read from it stay empty or 0.
Variant CurrentValue(const TField* field) { return field ? field->Value() : Variant(); }

Variant ValueAt(const TClientDataSet& ds, int recNo, const TField* field) {
    return field ? ds.ValueAt(recNo, *field) : Variant();
}

// Only "C" and "R", after trimming and upper-casing, are recognised; any other value, including an
// empty one, aligns left.
TicketAlign AlignOf(const std::string& alignment) {
    const std::string a = UpperCase(Trim(alignment));
    if (a == "C") return TicketAlign::Center;
    if (a == "R") return TicketAlign::Right;
    return TicketAlign::Left;
}

// A blank font name falls back to kDefaultTicketFont and a size of 0 or less falls back to 9.
// Style letters count anywhere in the text, so "ub" gives bold and underline.
TicketFont FontOf(const TicketElement& e) {
    TicketFont font;
    font.name = Trim(e.fontName).empty() ? kDefaultTicketFont : Trim(e.fontName);
    font.size = e.fontSize > 0 ? e.fontSize : kDefaultTicketFontSize;
    const std::string style = UpperCase(e.fontStyle);
    font.bold = style.find('B') != std::string::npos;
    font.italic = style.find('I') != std::string::npos;
    font.underline = style.find('U') != std::string::npos;
    return font;
}

// ELEMENTTYPE holds 8 characters, so "TSBarCode" arrives as "TSBarCod".
bool IsType(const std::string& type, std::string_view name) {
    // Both sides are cut to 8 characters, so "TSQRCode" (exactly 8) and "TSImage" (7) compare
    // whole, while "TSBarCode" matches the stored "TSBarCod".
    constexpr std::size_t kTypeSize = 8;
    return SameText(std::string_view(type).substr(0, kTypeSize), name.substr(0, kTypeSize));
}

// An EXTRASTRING such as "duenum|30" is an element setting, so FormatTicketValue prints that field
// as plain text instead of using it as a format.
bool IsDisplayFormat(const std::string& format) { return format.find('|') == std::string::npos; }

// The field's value unformatted (what a code encodes), or the caption.
std::string CodeData(const TClientDataSet* ticket, const TicketElement& e) {
    // When the field exists but is null, found is true and data is empty, so the code gets no data
    // and PaintCode draws nothing; the caption is used only when the field is absent.
    bool found = false;
    std::string data;
    if (ticket && !Trim(e.dataField).empty()) data = FormatTicketValue(*ticket, Trim(e.dataField), {}, found);
    return found ? data : e.caption;
}

}  // namespace

TicketFace ReadTicketFace(const TClientDataSet& faces) {
    TicketFace face;
    // An inactive or empty dataset yields a face of width 0, and PaintTicket draws nothing for
    // such a face.
    if (!faces.Active() || faces.IsEmpty()) return face;
    face.style = TextOf(CurrentValue(faces.FindField("TICKETSTYLE")));
    face.name = TextOf(CurrentValue(faces.FindField("CNAME")));
    face.width = IntOf(CurrentValue(faces.FindField("TICKETWIDTH")));
    face.height = IntOf(CurrentValue(faces.FindField("TICKETHEIGHT")));
    face.picture = Trim(TextOf(CurrentValue(faces.FindField("BACKPIC"))));
    face.printName = Trim(TextOf(CurrentValue(faces.FindField("PRINTNAME"))));
    return face;
}

std::vector<TicketElement> ReadTicketElements(const TClientDataSet& elements) {
    std::vector<TicketElement> out;
    if (!elements.Active()) return out;
    const auto column = [&](const char* name) { return elements.FindField(name); };
    const TField *no = column("ELEMENTNO"), *type = column("ELEMENTTYPE"), *caption = column("CAPTION"),
                 *field = column("DATAFIELD"), *fontName = column("FONTNAME"), *fontSize = column("FONTSIZE"),
                 *color = column("FONTCOLOR"), *style = column("FONTSTYLE"), *left = column("ELEMENTLEFT"),
                 *top = column("ELEMENTTOP"), *width = column("ELEMENTWIDTH"), *height = column("ELEMENTHEIGHT"),
                 *align = column("ALIGNMENT"), *rotation = column("ROTATION"), *extra = column("EXTRASTRING");
    // Rows are read by record number, from 1 to RecordCount, through ValueAt, so the dataset's
    // current row is left where it was.
    const int count = elements.RecordCount();
    out.reserve(static_cast<std::size_t>(count));
    for (int r = 1; r <= count; ++r) {
        TicketElement e;
        e.number = IntOf(ValueAt(elements, r, no));
        e.type = Trim(TextOf(ValueAt(elements, r, type)));
        e.caption = TextOf(ValueAt(elements, r, caption));
        e.dataField = Trim(TextOf(ValueAt(elements, r, field)));
        e.fontName = TextOf(ValueAt(elements, r, fontName));
        e.fontSize = IntOf(ValueAt(elements, r, fontSize));
        e.fontColor = Int64Of(ValueAt(elements, r, color));
        e.fontStyle = TextOf(ValueAt(elements, r, style));
        e.rect = {IntOf(ValueAt(elements, r, left)), IntOf(ValueAt(elements, r, top)),
                  IntOf(ValueAt(elements, r, width)), IntOf(ValueAt(elements, r, height))};
        e.alignment = TextOf(ValueAt(elements, r, align));
        e.rotation = IntOf(ValueAt(elements, r, rotation));
        e.extra = TextOf(ValueAt(elements, r, extra));
        out.push_back(std::move(e));
    }
    return out;
}

// The low byte is red, so 0x0000FF gives red 255, and 0xFF0000 gives blue 255.
TicketColor ColorFromBgr(std::int64_t bgr) {
    return {static_cast<std::uint8_t>(bgr & 0xFF), static_cast<std::uint8_t>((bgr >> 8) & 0xFF),
            static_cast<std::uint8_t>((bgr >> 16) & 0xFF)};
}

std::string FormatTicketValue(const TClientDataSet& ticket, const std::string& field, const std::string& format,
                              bool& found) {
    // found reports only whether the column exists; a null value still counts as found and returns
    // an empty string.
    found = false;
    if (!ticket.Active() || ticket.IsEmpty()) return {};
    const TField* f = ticket.FindField(field);
    if (!f) return {};
    found = true;
    const Variant value = f->Value();
    if (value.IsNull()) return {};
    const bool formatted = !format.empty() && IsDisplayFormat(format);
    if (value.IsDateTime() && formatted) return FormatDateTime(format, value.GetDateTime());
    if (value.IsNumber() && formatted) return FormatFloat(format, value.AsNumber());
    return VariantToText(value);
}

std::string ElementPicture(const std::string& extra) {
    const std::size_t bar = extra.rfind('|');
    return Trim(bar == std::string::npos ? extra : extra.substr(bar + 1));
}

TicketPage LayOutTicket(const TicketFace& face, const std::vector<TicketElement>& elements,
                        const TClientDataSet* ticket) {
    TicketPage page;
    page.face = face;
    page.items.reserve(elements.size());
    for (const TicketElement& e : elements) {
        TicketItem item;
        item.number = e.number;
        item.rect = e.rect;
        item.font = FontOf(e);
        item.color = ColorFromBgr(e.fontColor);
        item.align = AlignOf(e.alignment);
        // This normalises any angle into 0..359, so -90 gives ((-90) + 360) % 360 = 270 and 450
        // gives 90.
        item.rotation = ((e.rotation % 360) + 360) % 360;
        if (IsType(e.type, "TSLabel")) {
            item.text = e.caption;
        } else if (IsType(e.type, "TSField")) {
            bool found = false;
            std::string value;
            if (ticket && !e.dataField.empty()) value = FormatTicketValue(*ticket, e.dataField, e.extra, found);
            // The caption is a prefix, so caption "票价:" with value "80.00" prints "票价:80.00";
            // without a ticket only the caption is printed.
            item.text = e.caption + value;
        } else if (IsType(e.type, "TSBarCode")) {
            item.kind = TicketItemKind::BarCode;
            item.text = CodeData(ticket, e);
            item.symbology = BarCodeSymbology(e.extra);
        } else if (IsType(e.type, "TSQRCode")) {
            item.kind = TicketItemKind::QRCode;
            item.text = CodeData(ticket, e);
            item.symbology = QRCodeSymbology(e.extra);
        } else if (IsType(e.type, "TSImage")) {
            item.kind = TicketItemKind::Image;
            item.picture = ElementPicture(e.extra);
        } else {
            // Elements of an unknown type produce no item at all.
            continue;
        }
        page.items.push_back(std::move(item));
    }
    // A stable sort keeps the dataset order among elements that share an ELEMENTNO, and later
    // items are painted over earlier ones.
    std::stable_sort(page.items.begin(), page.items.end(),
                     [](const TicketItem& a, const TicketItem& b) { return a.number < b.number; });
    return page;
}

std::string TicketPicturePath(const std::string& name) {
    const std::string trimmed = Trim(name);
    if (trimmed.empty()) return {};
    // A name starting with "/" is an absolute path; any other name, such as "logo.png", is looked
    // up as images/logo.png beside the program.
    if (trimmed.front() == '/') return trimmed;
    return BesideProgram("images/" + trimmed);
}

}  // namespace qor::platform
