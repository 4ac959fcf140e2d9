#include "ProductInfoPage.h"

#include "StringUtils.h"

namespace qor {

namespace {

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameText(std::string_view(text).substr(0, prefix.size()), prefix);
}

bool IsWebAddress(const std::string& url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

}  // namespace

std::string ProductInfoAddress(const std::string& url) {
    if (url.empty()) return "about:blank";
    if (IsWebAddress(url)) return url;
    return "http://" + url;
}

TProductInfoPage ProductInfoPageOf(const std::string& url) {
    const std::string text = Trim(url);
    if (text.empty()) return {TProductInfoPageKind::Blank, ProductInfoAddress({}), {}};
    // The field is classified on its trimmed text, but Html and Text content keep the field
    // exactly as given.
    if (text.front() == '<') return {TProductInfoPageKind::Html, {}, url};
    if (IsWebAddress(text)) return {TProductInfoPageKind::Web, ProductInfoAddress(text), {}};
    // Only text without blanks or line breaks reaches the last line, where it is taken as an
    // address.
    if (text.find_first_of(" \t\r\n") != std::string::npos) return {TProductInfoPageKind::Text, {}, url};
    return {TProductInfoPageKind::Web, ProductInfoAddress(text), {}};
}

}  // namespace qor
