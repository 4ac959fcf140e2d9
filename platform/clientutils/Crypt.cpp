/*
 * Enciphers and deciphers the section-picture stream. EncryptStream writes a 24-byte header (mark,
 * format byte, a zero reserved byte, then plain length and seed as little-endian 64-bit values)
 * and appends the plain bytes xored with a key stream from that seed. DecryptStream checks mark,
 * format and length, then xors again with the stored seed; the same seed gives the same key bytes,
 * so this restores the plain bytes.
 */
#include "Crypt.h"

#include <array>

namespace qor::platform {

namespace {

constexpr std::string_view kMark = "QORPIC";
constexpr char kFormat = 1;
// mark (6), format (1), reserved (1), plain length (8), seed (8)
constexpr std::size_t kLengthAt = 8, kSeedAt = 16;

void PutLE(std::string& out, std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t GetLE(std::string_view in, std::size_t at) {
    std::uint64_t value = 0;
    // Reads from the highest byte down, so the byte at `at` ends lowest: bytes 01 02 then zeros
    // give 0x0201, the inverse of PutLE.
    for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[at + i]);
    return value;
}

// splitmix64: a fast, well-mixed key stream from one seed.
class KeyStream {
public:
    explicit KeyStream(std::uint64_t seed) : state_(seed) {}
    unsigned char Next() {
        if (used_ == 8) {
            std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            block_ = z ^ (z >> 31);
            used_ = 0;
        }
        return static_cast<unsigned char>((block_ >> (8 * used_++)) & 0xFF);
    }

private:
    std::uint64_t state_;
    std::uint64_t block_ = 0;
    // Starts at 8 so the first Next draws a block; each block then yields its 8 bytes, lowest
    // first.
    int used_ = 8;
};

std::string Xor(std::string_view in, std::uint64_t seed) {
    std::string out(in);
    KeyStream keys(seed);
    for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ keys.Next());
    return out;
}

}  // namespace

bool TCrypt::CheckStreamIsEncrypt(std::string_view stream) {
    return stream.size() >= kMark.size() && stream.substr(0, kMark.size()) == kMark;
}

std::string TCrypt::DecryptStream(std::string_view stream) {
    if (!CheckStreamIsEncrypt(stream)) throw CryptError("the stream is not enciphered");
    if (stream.size() < kHeaderSize || stream[kMark.size()] != kFormat)
        throw CryptError("the enciphered stream has an unknown format");
    const std::uint64_t length = GetLE(stream, kLengthAt);
    // With a 10-byte body the stored length must be 10; a stream cut short or with bytes appended
    // fails this.
    if (length != stream.size() - kHeaderSize) throw CryptError("the enciphered stream is cut short");
    return Xor(stream.substr(kHeaderSize), GetLE(stream, kSeedAt));
}

std::string TCrypt::EncryptStream(std::string_view plain, std::uint64_t seed) {
    std::string out(kHeaderSize, '\0');
    out.replace(0, kMark.size(), kMark);
    out[kMark.size()] = kFormat;
    PutLE(out, kLengthAt, plain.size());
    PutLE(out, kSeedAt, seed);
    return out + Xor(plain, seed);
}

}  // namespace qor::platform
