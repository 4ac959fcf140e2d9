/*
 * Round-trip tests of TCrypt. An enciphered stream is kHeaderSize bytes longer than its plain
 * bytes, is recognised as enciphered, and deciphers back to the same bytes. Malformed streams
 * raise CryptError. The shipped demo picture pair is checked to hold the same picture.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Crypt.h"

namespace qor::platform {
namespace {

// Reads a whole file as raw bytes. A missing file yields an empty string, which the last test
// guards against with ASSERT_FALSE.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CryptTest, EncipheredStreamsComeBackWholeAndPlainOnesAreNotTakenForThem) {
    const std::string big(70000, '\xA5');
    // The cases are empty input, one byte, a short binary string with embedded zero bytes, and
    // 70000 copies of one byte value. The plain input must never be taken for an enciphered
    // stream.
    const std::string cases[] = {"", "x", std::string("\x89PNG\r\n\x1a\n\0\0", 10), big};
    for (const std::string& plain : cases) {
        const std::string stream = TCrypt::EncryptStream(plain, 42);
        EXPECT_EQ(stream.size(), plain.size() + TCrypt::kHeaderSize);
        EXPECT_TRUE(TCrypt::CheckStreamIsEncrypt(stream));
        EXPECT_FALSE(TCrypt::CheckStreamIsEncrypt(plain)) << plain.size();
        EXPECT_EQ(TCrypt::DecryptStream(stream), plain) << plain.size();
    }
    // The bytes are really changed, and the seed makes the difference.
    EXPECT_EQ(TCrypt::EncryptStream(big, 1).find(std::string(16, '\xA5')), std::string::npos);
    // Two seeds over the same input must give different bytes after the header.
    EXPECT_NE(TCrypt::EncryptStream(big, 1).substr(TCrypt::kHeaderSize),
              TCrypt::EncryptStream(big, 2).substr(TCrypt::kHeaderSize));
}

TEST(CryptTest, BrokenStreamsAreRefused) {
    const std::string good = TCrypt::EncryptStream("picture bytes", 7);
    std::string otherFormat = good;
    otherFormat[6] = 9;
    // The cases are a plain text, a stream one byte short, one byte too long, one cut to 10 bytes,
    // and one with the byte at offset 6 changed. Each must throw CryptError.
    const std::string cases[] = {"plain picture", good.substr(0, good.size() - 1), good + "x", good.substr(0, 10),
                                 otherFormat};
    for (const std::string& stream : cases) EXPECT_THROW(TCrypt::DecryptStream(stream), CryptError) << stream.size();
}

TEST(CryptTest, TheShippedEncipheredPictureIsThePlainOne) {
    const std::string plain = ReadFile(QOR_DEMO_IMAGES_DIR "/hall_plan.png");
    const std::string stream = ReadFile(QOR_DEMO_IMAGES_DIR "/hall_plan.pic");
    ASSERT_FALSE(plain.empty());
    EXPECT_FALSE(TCrypt::CheckStreamIsEncrypt(plain));
    ASSERT_TRUE(TCrypt::CheckStreamIsEncrypt(stream));
    EXPECT_EQ(TCrypt::DecryptStream(stream), plain);
}

}  // namespace
}  // namespace qor::platform
