#include "TextCodec.h"

#include <iconv.h>

#include <cerrno>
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

std::string Utf8ToGbk(std::string_view text, bool strict) { return ConvertText(text, "UTF-8", "GBK", strict); }
std::string GbkToUtf8(std::string_view text, bool strict) { return ConvertText(text, "GBK", "UTF-8", strict); }
std::string Utf8ToGb2312(std::string_view text, bool strict) { return ConvertText(text, "UTF-8", "GB2312", strict); }
std::string Gb2312ToUtf8(std::string_view text, bool strict) { return ConvertText(text, "GB2312", "UTF-8", strict); }

}  // namespace qor
