/*
 * Encodes a 32-bit picture as an 8-bit RGB PNG. The rows are split into strips, and each strip is
 * compressed as raw deflate data along with the Adler-32 of its uncompressed scan lines. Strips
 * after the first run on their own threads while the calling thread does the first. The strips are
 * then joined behind one zlib header and their checksums combined into the single trailer. That
 * stream becomes the IDAT chunk, between IHDR, an optional pHYs and IEND.
 */
#include "SpoolPng.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qor::platform {

namespace {

// Level 1 with the RLE strategy: a face is mostly runs of one colour, and the
// file stays small at a fraction of the default effort.
constexpr int kLevel = 1;
// An upper bound on strips even on machines with more cores.
constexpr int kMaxStrips = 8;
constexpr std::size_t kBytesPerStrip = 512 * 1024;  // below this a strip is not worth a thread

// Big-endian, the byte order of PNG lengths, CRCs and the zlib trailer.
void Put32(std::string& out, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    out.append(bytes, 4);
}

// The CRC covers the type and data but not the length, so it is taken from `start`, just after the
// length.
void PutChunk(std::string& out, const char type[4], const std::string& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto* p = reinterpret_cast<const Bytef*>(out.data() + start);
    Put32(out, static_cast<std::uint32_t>(crc32(0L, p, static_cast<uInt>(out.size() - start))));
}

// The work of one strip. adler starts at 1, the checksum's initial value, and rawSize is kept
// because adler32_combine needs it. An exception is stored here because it cannot leave its
// thread.
struct Strip {
    int firstRow = 0;
    int rows = 0;
    bool last = false;
    std::string deflated;
    uLong adler = 1;
    std::size_t rawSize = 0;
    std::exception_ptr error;
};

// The strip's rows as PNG scan lines (filter byte 0, then R G B), deflated raw.
void Compress(const SpoolPicture& picture, Strip& strip) {
    try {
        // One filter byte plus three bytes per pixel: width 100 gives 301.
        const std::size_t lineSize = 1 + static_cast<std::size_t>(picture.width) * 3;
        std::vector<Bytef> line(lineSize);
        z_stream z{};
        // Negative window bits give raw deflate with no header or trailer of its own, so the
        // strips can be joined.
        if (deflateInit2(&z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_RLE) != Z_OK)
            throw std::runtime_error("zlib could not start");
        std::array<Bytef, 64 * 1024> buffer;
        // deflate runs again while it fills the whole 64 KiB buffer, since a full buffer can mean
        // more output is pending.
        auto drain = [&](int flush) {
            do {
                z.next_out = buffer.data();
                z.avail_out = static_cast<uInt>(buffer.size());
                const int rc = deflate(&z, flush);
                if (rc == Z_STREAM_ERROR) throw std::runtime_error("zlib failed");
                strip.deflated.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
            } while (z.avail_out == 0);
        };
        try {
            for (int y = strip.firstRow; y < strip.firstRow + strip.rows; ++y) {
                // Rows are found through bytesPerLine, so padded rows work; each pixel's top byte
                // is dropped and red, green and blue come from bits 16-23, 8-15 and 0-7.
                const auto* src = reinterpret_cast<const std::uint32_t*>(picture.pixels + y * picture.bytesPerLine);
                Bytef* dst = line.data();
                *dst++ = 0;
                for (int x = 0; x < picture.width; ++x) {
                    const std::uint32_t px = src[x];
                    *dst++ = static_cast<Bytef>(px >> 16);
                    *dst++ = static_cast<Bytef>(px >> 8);
                    *dst++ = static_cast<Bytef>(px);
                }
                // The checksum covers exactly the bytes fed to deflate, filter byte included.
                strip.adler = adler32(strip.adler, line.data(), static_cast<uInt>(lineSize));
                strip.rawSize += lineSize;
                z.next_in = line.data();
                z.avail_in = static_cast<uInt>(lineSize);
                drain(Z_NO_FLUSH);
            }
            // A sync flush ends the strip on a byte boundary without ending the stream.
            drain(strip.last ? Z_FINISH : Z_SYNC_FLUSH);
        } catch (...) {
            deflateEnd(&z);
            throw;
        }
        deflateEnd(&z);
    } catch (...) {
        // Kept for EncodeSpoolPng to rethrow once every thread is joined.
        strip.error = std::current_exception();
    }
}

}  // namespace

std::string EncodeSpoolPng(const SpoolPicture& picture, int strips) {
    // Each pixel needs four bytes, so a row stride below width times 4 is rejected.
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0 ||
        picture.bytesPerLine < static_cast<std::ptrdiff_t>(picture.width) * 4)
        throw std::runtime_error("the picture has no pixels");

    if (strips <= 0) {
        // For example, 1000 by 1000 pixels is 3,001,000 raw bytes; 3,001,000 / 524,288 = 5, plus 1
        // gives 6, capped at min(8, cores), so 4 on a four-core machine.
        const std::size_t raw = static_cast<std::size_t>(picture.height) * (1 + picture.width * 3ull);
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        strips = static_cast<int>(std::min<std::size_t>(raw / kBytesPerStrip + 1, std::min(kMaxStrips, cores)));
    }
    // No strip is left without rows: 20 strips asked for a 5-row picture become 5.
    strips = std::clamp(strips, 1, picture.height);

    std::vector<Strip> parts(static_cast<std::size_t>(strips));
    // Height 10 in 3 strips: per 3, extra 1, so rows 4, 3, 3 starting at 0, 4, 7.
    const int per = picture.height / strips, extra = picture.height % strips;
    for (int i = 0, row = 0; i < strips; ++i) {
        parts[i].firstRow = row;
        parts[i].rows = per + (i < extra ? 1 : 0);
        parts[i].last = i == strips - 1;
        row += parts[i].rows;
    }
    {
        std::vector<std::thread> workers;
        // Strip 0 is compressed on the calling thread, and every worker is joined before any
        // result is read.
        for (std::size_t i = 1; i < parts.size(); ++i) workers.emplace_back(Compress, std::cref(picture), std::ref(parts[i]));
        Compress(picture, parts[0]);
        for (std::thread& t : workers) t.join();
    }
    // The first failing strip, in row order, is the one raised.
    for (const Strip& s : parts)
        if (s.error) std::rethrow_exception(s.error);

    std::string idat = {static_cast<char>(0x78), static_cast<char>(0x01)};  // zlib header, fastest level
    uLong adler = parts[0].adler;
    idat += parts[0].deflated;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // The combine needs the length of the data appended, which is that strip's raw size.
        adler = adler32_combine(adler, parts[i].adler, static_cast<z_off_t>(parts[i].rawSize));
        idat += parts[i].deflated;
    }
    // The combined checksum follows the final block of the last strip.
    Put32(idat, static_cast<std::uint32_t>(adler));

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    Put32(header, static_cast<std::uint32_t>(picture.width));
    Put32(header, static_cast<std::uint32_t>(picture.height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, adaptive filters, no interlace
    PutChunk(png, "IHDR", header);
    if (picture.dotsPerMeter > 0) {
        std::string density;
        Put32(density, static_cast<std::uint32_t>(picture.dotsPerMeter));
        Put32(density, static_cast<std::uint32_t>(picture.dotsPerMeter));
        density += '\x01';  // per metre
        PutChunk(png, "pHYs", density);
    }
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace qor::platform
