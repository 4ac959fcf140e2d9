#include "TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>

#include "QORError.h"

namespace qor {

namespace {

// Opening a converter costs more than most conversions, so each thread keeps
// the ones it has used.
class Converter {
public:
    Converter(const char* from, const char* to) : from_(from), to_(to) {
        cd_ = iconv_open(to, from);
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw CodecError("不支持的字符集转换: " + from_ + " -> " + to_, 0);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Is(const char* from, const char* to) const { return from_ == from && to_ == to; }
    iconv_t Handle() const { return cd_; }
    const std::string& From() const { return from_; }
    const std::string& To() const { return to_; }

private:
    std::string from_, to_;
    iconv_t cd_;
};

Converter& ConverterFor(const char* from, const char* to) {
    thread_local std::list<Converter> cache;
    for (auto& c : cache)
        if (c.Is(from, to)) return c;
    return cache.emplace_back(from, to);
}

// Bytes a lenient conversion skips for one bad character: a whole UTF-8
// sequence when the input is UTF-8 and the sequence is well formed, else one byte.
std::size_t BadCharLength(const Converter& conv, const char* p, std::size_t left) {
    if (conv.From() != "UTF-8" || left == 0) return 1;
    unsigned char lead = static_cast<unsigned char>(p[0]);
    std::size_t len = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (lead >= 0xF8 || len > left) return 1;
    for (std::size_t i = 1; i < len; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    return len;
}

}  // namespace

std::string ConvertText(std::string_view text, const char* from, const char* to, bool strict) {
    Converter& conv = ConverterFor(from, to);
    iconv(conv.Handle(), nullptr, nullptr, nullptr, nullptr);

    std::string out;
    out.reserve(text.size() * 3 / 2 + 16);
    char buffer[4096];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();

    while (inLeft > 0) {
        char* o = buffer;
        std::size_t oLeft = sizeof buffer;
        std::size_t rc = iconv(conv.Handle(), &in, &inLeft, &o, &oLeft);
        out.append(buffer, static_cast<std::size_t>(o - buffer));
        if (rc != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ: a sequence that is invalid or has no place in the target;
        // EINVAL: a sequence cut off at the end of the text.
        const std::size_t offset = static_cast<std::size_t>(in - text.data());
        if (strict)
            throw CodecError("无法转换的字符 (" + conv.From() + " -> " + conv.To() + ")，位置 " +
                                 std::to_string(offset),
                             offset);
        out += '?';
        std::size_t skip = errno == EINVAL ? inLeft : BadCharLength(conv, in, inLeft);
        in += skip;
        inLeft -= skip;
        iconv(conv.Handle(), nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state (none for these code pages, but cheap).
    char* o = buffer;
    std::size_t oLeft = sizeof buffer;
    iconv(conv.Handle(), nullptr, nullptr, &o, &oLeft);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    return out;
}

namespace {

// Bytes of the UTF-8 character at `i`: its length when well formed, else 0
// with `skip` the bytes a lenient reading drops for it.
std::size_t Utf8CharAt(std::string_view text, std::size_t i, std::size_t& skip) {
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const auto lead = static_cast<unsigned char>(text[i]);
    skip = 1;
    if (lead < 0x80) return 1;
    const std::size_t length = lead >= 0xC0 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF8 ? 4 : 0;
    if (length == 0) return 0;
    const std::size_t have = std::min(length, text.size() - i);
    std::uint32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < have; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    skip = have;  // a character cut off at the end is one bad character
    if (have < length) return 0;
    if (cp < kSmallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    return length;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    // Every cell of an export is checked: ASCII and the common three-byte
    // characters (Chinese among them) need no decoding.
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continues = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    std::size_t skip = 0;
    for (std::size_t i = 0; i < text.size(); i += skip) {
        const unsigned char lead = byte(i);
        skip = 1;
        if (lead < 0x80) continue;
        // E1..EC and EE..EF take any two continuation bytes (E0 and ED do not).
        if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && i + 2 < text.size() && continues(i + 1) &&
            continues(i + 2)) {
            skip = 3;
            continue;
        }
        if (Utf8CharAt(text, i, skip) == 0) return false;
    }
    return true;
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t skip = 0;
    for (std::size_t i = 0; i < text.size(); i += skip) {
        if (const std::size_t n = Utf8CharAt(text, i, skip))
            out.append(text.substr(i, n));
        else
            out += '?';
    }
    return out;
}

std::string Utf8ToGbk(std::string_view text, bool strict) { return ConvertText(text, "UTF-8", "GBK", strict); }
std::string GbkToUtf8(std::string_view text, bool strict) { return ConvertText(text, "GBK", "UTF-8", strict); }
std::string Utf8ToGb2312(std::string_view text, bool strict) { return ConvertText(text, "UTF-8", "GB2312", strict); }
std::string Gb2312ToUtf8(std::string_view text, bool strict) { return ConvertText(text, "GB2312", "UTF-8", strict); }

}  // namespace qor
