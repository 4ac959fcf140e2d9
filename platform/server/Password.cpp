/*
 * Turns a password into a salted PBKDF2-HMAC-SHA256 record, and checks a password against such a
 * record, using OpenSSL for the derivation, the random salt and the comparison. HashPassword draws
 * a fresh salt, derives 32 bytes through Derive, and writes scheme, count, salt and hash as text
 * joined by '$'. VerifyPassword splits that text into its four fields and rejects any field that
 * is malformed or out of range before it derives again with the stored salt and count. Both wipe
 * their derived bytes once they have used them.
 */
#include "Password.h"

#include "ServerConnection.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <string>
#include <vector>

namespace qor::platform {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// Bounds a stored count so a crafted row cannot stall a login for minutes.
constexpr int kPasswordMaxIterations = 10000000;

// Two lowercase digits per byte, high nibble first: the byte 0xA5 gives "a5", so 16 salt bytes
// become 32 characters.
std::string ToHex(const unsigned char* data, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        text[2 * i] = digits[data[i] >> 4];
        text[2 * i + 1] = digits[data[i] & 0x0f];
    }
    return text;
}

// Odd lengths are refused outright. Each pair is parsed on its own in base 16, and a pair that is
// not wholly hex digits, such as "0g", fails because from_chars stops before its second character.
std::optional<std::vector<unsigned char>> FromHex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<unsigned char> bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned value = 0;
        const char* begin = text.data() + 2 * i;
        auto [end, ec] = std::from_chars(begin, begin + 2, value, 16);
        if (ec != std::errc() || end != begin + 2) return std::nullopt;
        bytes[i] = static_cast<unsigned char>(value);
    }
    return bytes;
}

// Any failure OpenSSL reports becomes a runtime_error rather than a zero-filled result, so no
// caller stores or compares an underived hash.
std::array<unsigned char, kHashBytes> Derive(const std::string& password, const unsigned char* salt,
                                             std::size_t saltSize, int iterations) {
    std::array<unsigned char, kHashBytes> out{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltSize),
                          iterations, EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1)
        throw std::runtime_error("password hashing failed");
    return out;
}

}  // namespace

void CheckNewPassword(const std::string& password) {
    std::size_t characters = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "abc" counts 3 and a
    // three-byte Chinese character counts 1, so eight Chinese characters pass at 24 bytes.
    for (unsigned char c : password) characters += (c & 0xC0) != 0x80;  // UTF-8 lead bytes
    if (characters < static_cast<std::size_t>(kPasswordMinLength))
        throw ServerError("a password needs at least " + std::to_string(kPasswordMinLength) + " characters");
}

std::string HashPassword(const std::string& password, int iterations) {
    if (password.empty()) throw std::invalid_argument("a password may not be empty");
    // The same bounds VerifyPassword enforces, so every hash written here can later be verified.
    if (iterations < kPasswordMinIterations || iterations > kPasswordMaxIterations)
        throw std::invalid_argument("password iterations out of range");
    std::array<unsigned char, kSaltBytes> salt{};
    // A new salt per call makes two hashes of one password differ.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("no random bytes for a password salt");
    auto hash = Derive(password, salt.data(), salt.size(), iterations);
    std::string text(kScheme);
    text += '$';
    text += std::to_string(iterations);
    text += '$';
    text += ToHex(salt.data(), salt.size());
    text += '$';
    text += ToHex(hash.data(), hash.size());
    // Only the binary copy is wiped; its hex form lives on in the returned text.
    OPENSSL_cleanse(hash.data(), hash.size());
    return text;
}

bool VerifyPassword(const std::string& password, const std::string& stored) {
    // scheme $ iterations $ salt $ hash
    std::string_view rest(stored);
    std::array<std::string_view, 4> parts;
    // The first three fields must each end at a '$' and the last must hold none: "a$b$c" fails on
    // the third pass and "a$b$c$d$e" on the fourth.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto pos = rest.find('$');
        if (i + 1 < parts.size()) {
            if (pos == std::string_view::npos) return false;
            parts[i] = rest.substr(0, pos);
            rest.remove_prefix(pos + 1);
        } else {
            if (pos != std::string_view::npos) return false;
            parts[i] = rest;
        }
    }
    if (parts[0] != kScheme) return false;
    int iterations = 0;
    // The whole field must be a plain decimal int; a '+', a blank or a trailing character fails.
    auto [end, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    if (ec != std::errc() || end != parts[1].data() + parts[1].size()) return false;
    // Checked before any derivation, so a stored count cannot make a check cheaper than the
    // minimum or slower than the maximum.
    if (iterations < kPasswordMinIterations || iterations > kPasswordMaxIterations) return false;
    const auto salt = FromHex(parts[2]);
    const auto expected = FromHex(parts[3]);
    // Salt and hash must decode to exactly 16 and 32 bytes, that is 32 and 64 hex characters.
    if (!salt || salt->size() != kSaltBytes || !expected || expected->size() != kHashBytes) return false;
    if (password.empty()) return false;
    auto actual = Derive(password, salt->data(), salt->size(), iterations);
    // CRYPTO_memcmp's running time does not depend on where the bytes first differ.
    const bool same = CRYPTO_memcmp(actual.data(), expected->data(), kHashBytes) == 0;
    OPENSSL_cleanse(actual.data(), actual.size());
    return same;
}

}  // namespace qor::platform
