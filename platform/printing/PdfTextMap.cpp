/*
 * Rewrites the ToUnicode CMaps of a PDF so that every destination code point found in `codes`
 * reads as its mapped value, then rebuilds the cross-reference table for the changed lengths.
 * RemapPdfText collects the object numbers named by /ToUnicode. ToUnicodeEdit cuts out each such
 * stream and passes its CMap to RemapCMap, which rewrites only the lines inside bfrange and bfchar
 * sections, through RangeLine and CharLine. Edits are spliced in file order and xref offsets are
 * shifted by `moved`. A stream it cannot parse is left alone, and an unexpected cross-reference
 * layout returns the whole input unchanged.
 */
#include "PdfTextMap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

namespace qor::platform {

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Code points of a UTF-16BE hex string; nothing when it is not one.
std::optional<std::vector<std::uint32_t>> DecodeUtf16Hex(std::string_view hex) {
    // Each UTF-16 unit is four hex digits, so an empty string or a length not divisible by four is
    // refused and MapHex keeps it as it stands.
    if (hex.empty() || hex.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint32_t> units;
    for (std::size_t i = 0; i < hex.size(); i += 4) {
        for (std::size_t k = 0; k < 4; ++k)
            if (!IsHex(hex[i + k])) return std::nullopt;
        units.push_back(static_cast<std::uint32_t>(std::strtoul(std::string(hex.substr(i, 4)).c_str(), nullptr, 16)));
    }
    std::vector<std::uint32_t> points;
    for (std::size_t i = 0; i < units.size(); ++i) {
        // A high surrogate joins the next unit into one code point, e.g. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < units.size())
            points.push_back(0x10000 + ((units[i] - 0xD800) << 10) + (units[i + 1] - 0xDC00)), ++i;
        else
            points.push_back(units[i]);
    }
    return points;
}

std::string EncodeUtf16Hex(const std::vector<std::uint32_t>& points) {
    std::string hex;
    char buffer[16];
    for (std::uint32_t cp : points) {
        // Points above 0xFFFF are split back into a surrogate pair; every group is written as four
        // upper-case hex digits.
        if (cp >= 0x10000)
            std::snprintf(buffer, sizeof buffer, "%04X%04X", 0xD800 + ((cp - 0x10000) >> 10), 0xDC00 + ((cp - 0x10000) & 0x3FF));
        else
            std::snprintf(buffer, sizeof buffer, "%04X", cp);
        hex += buffer;
    }
    return hex;
}

// Code points absent from the map pass through as they are.
std::uint32_t Mapped(std::uint32_t cp, const TCodePointMap& codes) {
    const auto it = codes.find(cp);
    return it == codes.end() ? cp : it->second;
}

// The hex strings and brackets of one line of a CMap.
struct Tokens {
    std::vector<std::string> hex;
    bool array = false;  // the destinations stand in [ ]
};

// Only hex strings, brackets and blanks are accepted; any other token, such as a section keyword,
// or fewer than two hex strings gives nothing, and the caller then keeps the line unchanged. A
// bracket anywhere on the line sets `array`.
std::optional<Tokens> EntryTokens(std::string_view line) {
    Tokens t;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '<') {
            const std::size_t end = line.find('>', i);
            if (end == std::string_view::npos) return std::nullopt;
            t.hex.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == '[' || c == ']') {
            t.array = true;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else {
            return std::nullopt;
        }
    }
    if (t.hex.size() < 2) return std::nullopt;
    return t;
}

std::string MapHex(const std::string& hex, const TCodePointMap& codes) {
    auto points = DecodeUtf16Hex(hex);
    if (!points) return hex;
    for (std::uint32_t& cp : *points) cp = Mapped(cp, codes);
    return EncodeUtf16Hex(*points);
}

// One bfrange line: "<lo> <hi> <dst>" (consecutive destinations) or
// "<lo> <hi> [<d1> <d2> ...]".
std::string RangeLine(const std::string& line, const TCodePointMap& codes) {
    const auto t = EntryTokens(line);
    if (!t || t->hex.size() < 3) return line;
    // The source codes are copied as they stand; only destinations change.
    std::string out = "<" + t->hex[0] + "> <" + t->hex[1] + "> ";
    if (t->array) {
        out += "[";
        for (std::size_t i = 2; i < t->hex.size(); ++i) out += "<" + MapHex(t->hex[i], codes) + "> ";
        return out + "]";
    }
    // A range is rewritten only when each of lo, hi and dst is a single code point and hi is not
    // below lo; anything else is kept as written.
    const auto lo = DecodeUtf16Hex(t->hex[0]), hi = DecodeUtf16Hex(t->hex[1]), dst = DecodeUtf16Hex(t->hex[2]);
    if (!lo || !hi || !dst || lo->size() != 1 || hi->size() != 1 || dst->size() != 1 || hi->front() < lo->front())
        return line;
    const std::uint32_t count = hi->front() - lo->front() + 1;
    bool touched = false;
    // A consecutive range mapping 0010..0012 to 4E00 covers 4E00..4E02; if only 4E01 is in
    // `codes`, the line becomes an array with 4E00, the mapped point and 4E02, because a single
    // start destination cannot express the break.
    for (std::uint32_t k = 0; k < count; ++k) touched = touched || codes.count(dst->front() + k);
    if (!touched) return line;
    out += "[";
    for (std::uint32_t k = 0; k < count; ++k) out += "<" + EncodeUtf16Hex({Mapped(dst->front() + k, codes)}) + "> ";
    return out + "]";
}

std::string CharLine(const std::string& line, const TCodePointMap& codes) {
    const auto t = EntryTokens(line);
    // A bfchar entry must be exactly one source and one destination, with no brackets.
    if (!t || t->array || t->hex.size() != 2) return line;
    return "<" + t->hex[0] + "> <" + MapHex(t->hex[1], codes) + ">";
}

std::string RemapCMap(const std::string& cmap, const TCodePointMap& codes) {
    std::istringstream in(cmap);
    std::string out, line;
    enum { None, Range, Char } section = None;
    while (std::getline(in, line)) {
        // End markers are checked before the line is copied, so the end line itself passes through
        // unchanged.
        if (line.find("endbfrange") != std::string::npos || line.find("endbfchar") != std::string::npos)
            section = None;
        if (section == Range)
            out += RangeLine(line, codes);
        else if (section == Char)
            out += CharLine(line, codes);
        else
            out += line;
        // getline drops each newline; it is put back after every line except a final one that had
        // none.
        if (!in.eof()) out += '\n';
        // Begin markers are checked after the copy, so the begin line stays as written and only
        // the lines after it are remapped.
        if (line.find("beginbfrange") != std::string::npos) section = Range;
        if (line.find("beginbfchar") != std::string::npos) section = Char;
    }
    // Keeps a trailing newline of the input when the loop did not write one.
    if (!cmap.empty() && cmap.back() == '\n' && (out.empty() || out.back() != '\n')) out += '\n';
    return out;
}

struct Edit {
    std::size_t at = 0, length = 0;  // bytes replaced in the old file
    std::string bytes;
};

// The stream dictionary and data of object `number`, when it is a plain
// "<< /Length n >>" stream.
std::optional<Edit> ToUnicodeEdit(std::string_view pdf, const std::string& number, const TCodePointMap& codes) {
    // The object header must start a line, e.g. "12 0 obj\n" for number "12".
    const std::string head = number + " 0 obj\n";
    std::size_t obj = pdf.find("\n" + head);
    if (obj == std::string_view::npos) return std::nullopt;
    const std::size_t dict = obj + 1 + head.size();
    const std::string_view lengthKey = "<< /Length ";
    if (pdf.substr(dict, lengthKey.size()) != lengthKey) return std::nullopt;
    char* end = nullptr;
    const std::string digits(pdf.substr(dict + lengthKey.size(), 20));
    // At most 20 characters are parsed; `end` marks the first non-digit, which must begin "
    // >>\nstream\n".
    const unsigned long length = std::strtoul(digits.c_str(), &end, 10);
    const std::string_view afterLength = pdf.substr(dict + lengthKey.size() + (end - digits.c_str()));
    const std::string_view tail = " >>\nstream\n";
    if (afterLength.substr(0, tail.size()) != tail) return std::nullopt;
    const std::size_t data = dict + lengthKey.size() + (end - digits.c_str()) + tail.size();
    // A length that would run past the end of the file leaves the stream alone.
    if (data + length > pdf.size()) return std::nullopt;
    const std::string cmap(pdf.substr(data, length));
    const std::string mapped = RemapCMap(cmap, codes);
    // An unchanged CMap gives no edit, so its bytes and offsets stay as they are.
    if (mapped == cmap) return std::nullopt;
    // The edit spans from the dictionary to the end of the data, so endstream and everything after
    // it stay put while /Length matches the new data.
    return Edit{dict, data + length - dict, "<< /Length " + std::to_string(mapped.size()) + " >>\nstream\n" + mapped};
}

}  // namespace

std::string RemapPdfText(std::string_view pdf, const TCodePointMap& codes) {
    // The ToUnicode streams named by the fonts, each once.
    std::vector<std::string> numbers;
    for (std::size_t at = pdf.find("/ToUnicode "); at != std::string_view::npos; at = pdf.find("/ToUnicode ", at + 1)) {
        // 11 skips "/ToUnicode "; only a reference "N 0 R" with generation 0 counts.
        std::size_t i = at + 11, j = i;
        while (j < pdf.size() && pdf[j] >= '0' && pdf[j] <= '9') ++j;
        if (j == i || pdf.substr(j, 4) != " 0 R") continue;
        const std::string n(pdf.substr(i, j - i));
        // Several fonts may name one CMap; each object is kept once, so no two edits cover the
        // same bytes.
        if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
    }
    std::vector<Edit> edits;
    for (const std::string& n : numbers)
        if (auto e = ToUnicodeEdit(pdf, n, codes)) edits.push_back(std::move(*e));
    if (edits.empty()) return std::string(pdf);
    // Ascending offsets let the splice below copy the untouched stretches between edits in one
    // forward pass.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });

    // Where the one cross-reference table stands, and its entries.
    const std::size_t sx = pdf.rfind("startxref\n");
    if (sx == std::string_view::npos) return std::string(pdf);
    // 10 skips "startxref\n"; the number after it is the table's byte offset.
    const std::size_t xref = std::strtoul(std::string(pdf.substr(sx + 10, 20)).c_str(), nullptr, 10);
    // The table must start with "xref\n" before startxref, and every edit must end before the
    // table, because the table is written anew.
    if (xref >= sx || pdf.substr(xref, 5) != "xref\n") return std::string(pdf);
    for (const Edit& e : edits)
        if (e.at + e.length > xref) return std::string(pdf);

    // New position of an old offset: every edit before it adds its change in size, e.g. one edit
    // at 100 replacing 50 bytes with 80 moves offset 500 to 530.
    auto moved = [&edits](std::size_t offset) {
        std::ptrdiff_t shift = 0;
        for (const Edit& e : edits)
            if (e.at < offset) shift += static_cast<std::ptrdiff_t>(e.bytes.size()) - static_cast<std::ptrdiff_t>(e.length);
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + shift);
    };

    std::string out;
    out.reserve(pdf.size() + 4096);
    std::size_t from = 0;
    for (const Edit& e : edits) {
        out.append(pdf.substr(from, e.at - from));
        out += e.bytes;
        from = e.at + e.length;
    }
    out.append(pdf.substr(from, xref - from));

    // The table: subsections "first count", then 20-byte entries.
    std::istringstream table{std::string(pdf.substr(xref, sx - xref))};
    std::string line;
    // The original "xref" line is skipped; it is written again just below.
    std::getline(table, line);
    out += "xref\n";
    while (std::getline(table, line)) {
        if (line.rfind("trailer", 0) == 0) {
            out += line + "\n";
            break;
        }
        // An entry has a 10-digit offset, a space at index 10 and its type at 17; only in-use
        // ('n') entries are shifted, while free entries and subsection headers pass through
        // unchanged.
        if (line.size() >= 18 && (line[17] == 'n' || line[17] == 'f') && line[10] == ' ') {
            if (line[17] == 'n') {
                char offset[16];
                // Zero-padding to ten digits keeps every entry at its fixed width.
                std::snprintf(offset, sizeof offset, "%010zu", moved(std::strtoul(line.substr(0, 10).c_str(), nullptr, 10)));
                line.replace(0, 10, offset);
            }
        }
        out += line + "\n";
    }
    // tellg counts from the table's start and stands just past the trailer line; when the stream
    // has failed it reads -1, and nothing more is appended.
    const std::size_t trailerRest = xref + static_cast<std::size_t>(table.tellg() < 0 ? sx - xref : std::size_t(table.tellg()));
    out.append(pdf.substr(trailerRest, sx - trailerRest));
    // The trailer dictionary is copied unchanged, and startxref is rewritten to the table's
    // shifted offset.
    out += "startxref\n" + std::to_string(moved(xref)) + "\n%%EOF\n";
    return out;
}

}  // namespace qor::platform
