#pragma once
// What the introduction form shows for a performance's introduction field:
// nothing, a web address (opened in the embedded browser), or text and HTML
// kept in the field itself (shown in place).

#include <string>

namespace qor {

// "about:blank" for an empty field, the field itself when it starts with
// "http://" or "https://", else "http://" + the field.
std::string ProductInfoAddress(const std::string& url);

enum class TProductInfoPageKind { Blank, Web, Html, Text };

struct TProductInfoPage {
    TProductInfoPageKind Kind = TProductInfoPageKind::Blank;
    std::string Address;  // Blank and Web
    std::string Content;  // Html and Text
};

// A field that starts with '<' is HTML and one holding blanks or line breaks
// is prose; neither is an address. Anything else is an address.
TProductInfoPage ProductInfoPageOf(const std::string& url);

}  // namespace qor
