/*
 * Hex-encodes bytes as lower-case digit pairs and computes MD5 with OpenSSL's one-shot EVP_Digest
 * before encoding the digest.
 */
#include "Digest.h"

#include <openssl/evp.h>

#include <array>

#include "QORError.h"

namespace qor {

std::string LowerHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 0x0F];
    }
    return out;
}

std::string Md5Hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    // Any result other than 1 raises Error instead of returning a partial digest.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr) != 1)
        throw Error("MD5 计算失败");
    return LowerHex({reinterpret_cast<const char*>(digest.data()), size});
}

}  // namespace qor
