#pragma once
// The enciphered picture format of the section pictures. An enciphered stream
// starts with our header: the mark "QORPIC", a format byte, the length of the
// plain bytes and the seed of the key stream; the picture's bytes follow,
// each added (xor) to the key stream drawn from that seed. The seed travels
// with the file, so no key lives in the program: the format keeps a picture
// from being taken for an image file by other tools, it is not a secret.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qor::platform {

// A stream marked as enciphered that cannot be deciphered (cut short, unknown format).
class CryptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TCrypt {
public:
    static constexpr std::size_t kHeaderSize = 24;

    // True when the stream starts with our header.
    static bool CheckStreamIsEncrypt(std::string_view stream);
    // The plain bytes of an enciphered stream; raises CryptError when the
    // stream is not one or is cut short.
    static std::string DecryptStream(std::string_view stream);
    // The enciphered stream of `plain` with the key stream of `seed`.
    static std::string EncryptStream(std::string_view plain, std::uint64_t seed);
};

}  // namespace qor::platform
