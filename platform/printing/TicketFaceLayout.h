#pragma once
// A ticket face laid out without Qt: the face row (size in 0.01 inch, picture,
// printer), its element rows, and the ticket row whose fields the elements
// print, resolved into items a painter draws as they stand.

#include <cstdint>
#include <string>
#include <vector>

namespace qor::platform {

class TClientDataSet;

// Face and element rectangles are in 0.01 inch from the face's top left.
struct TicketRect {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const TicketRect&, const TicketRect&) = default;
};

struct TicketFace {
    std::string style;      // TICKETSTYLE
    std::string name;       // CNAME
    int width = 0;          // TICKETWIDTH
    int height = 0;         // TICKETHEIGHT
    std::string picture;    // BACKPIC, drawn under every element
    std::string printName;  // PRINTNAME
};

// One element row as stored.
struct TicketElement {
    int number = 0;     // ELEMENTNO
    std::string type;   // ELEMENTTYPE: TSLabel, TSField, TSBarCode, TSQRCode, TSImage (first 8 characters count)
    std::string caption;
    std::string dataField;
    std::string fontName;
    int fontSize = 0;            // points
    std::int64_t fontColor = 0;  // $00BBGGRR
    std::string fontStyle;       // "B", "I", "U" in any order
    TicketRect rect;
    std::string alignment;  // "L", "C", "R"
    int rotation = 0;       // degrees, counter-clockwise
    std::string extra;      // EXTRASTRING
};

enum class TicketItemKind { Text, BarCode, QRCode, Image };
enum class TicketAlign { Left, Center, Right };

struct TicketFont {
    std::string name;
    double size = 0;  // points
    bool bold = false, italic = false, underline = false;
    friend bool operator==(const TicketFont&, const TicketFont&) = default;
};

struct TicketColor {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const TicketColor&, const TicketColor&) = default;
};

// One element as it is drawn.
struct TicketItem {
    int number = 0;
    TicketItemKind kind = TicketItemKind::Text;
    TicketRect rect;
    std::string text;  // the text shown, or the data a code encodes
    TicketFont font;
    TicketColor color;
    TicketAlign align = TicketAlign::Left;
    int rotation = 0;  // 0..359, counter-clockwise
    int symbology = 0;        // codes: the encoder's symbology
    std::string picture;      // images: the picture's file name
};

struct TicketPage {
    TicketFace face;
    std::vector<TicketItem> items;  // in element-number order, drawn first to last
};

// The face font when an element names none.
inline constexpr const char* kDefaultTicketFont = "宋体";
inline constexpr int kDefaultTicketFontSize = 9;

// The current face row; fields the rows lack stay empty or 0.
TicketFace ReadTicketFace(const TClientDataSet& faces);
// Every element row, in the dataset's order, read without moving its cursor.
std::vector<TicketElement> ReadTicketElements(const TClientDataSet& elements);

// $00BBGGRR as red, green, blue.
TicketColor ColorFromBgr(std::int64_t bgr);

// A field's value as a face prints it: dates and numbers through `format`
// ("yyyy-mm-dd hh:nn", "0.00", "00000"), other values as their text. A format
// holding "|" is a setting of the element, not a display format.
std::string FormatTicketValue(const TClientDataSet& ticket, const std::string& field, const std::string& format,
                              bool& found);

// The picture an image element shows: the text after the last "|" of
// EXTRASTRING (all of it without a "|"), trimmed.
std::string ElementPicture(const std::string& extra);

// Lays the elements out with the current row of `ticket` (null or empty:
// fields print their captions only). A field the ticket lacks prints its
// caption only; a code without its field encodes the caption; elements of an
// unknown type are left out.
TicketPage LayOutTicket(const TicketFace& face, const std::vector<TicketElement>& elements,
                        const TClientDataSet* ticket);

// Where a face's picture is looked for: "images/<name>" beside the program;
// an absolute path stands as given. Empty for an empty name.
std::string TicketPicturePath(const std::string& name);

}  // namespace qor::platform
