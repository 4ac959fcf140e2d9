#include "RsaSha1Signer.h"
#include "SignerTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace qor::test {
namespace {

using namespace std::string_literals;

constexpr unsigned char kPattern = 0xA5;  // neither Base64 nor LF

struct KeySize {
    int bits;
    std::size_t textLength;  // Base64 characters plus one LF per line
    std::size_t lines;
};

void PrintTo(const KeySize& size, std::ostream* out) { *out << size.bits << " bits"; }

class SignDataByKeySize : public ::testing::TestWithParam<KeySize> {
protected:
    EVP_PKEY* Key() const { return TestKeys::Get().Rsa(GetParam().bits).get(); }
    std::string Pem() const { return PrivateKeyPem(Key()); }
};

TEST_P(SignDataByKeySize, TextVerifiesAndHasTheLineLayout) {
    const std::string data = "order 20240117-0042|amount 360.00";
    const std::string text = SignToText(data, Pem());

    ASSERT_EQ(text.size(), GetParam().textLength);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);

    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), GetParam().lines);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].size(), 64u) << "line " << i;
    }
    EXPECT_GT(lines.back().size(), 0u);
    EXPECT_LE(lines.back().size(), 64u);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\n"),
              std::string::npos);

    const Bytes signature = DecodeBase64Lines(text);
    ASSERT_EQ(signature.size(), static_cast<std::size_t>(GetParam().bits / 8));
    EXPECT_TRUE(VerifySha1Pkcs1(Key(), data, signature));
    EXPECT_FALSE(VerifySha1Pkcs1(Key(), data + "x", signature));
}

// The block under the signature must be exactly what RSA_sign(NID_sha1) pads: the SHA-1 DigestInfo.
TEST_P(SignDataByKeySize, SignsTheSha1DigestInfoWithPkcs1Padding) {
    const std::string data = "\x00\x01 binary \xff data"s;
    const Bytes signature = DecodeBase64Lines(SignToText(data, Pem()));
    EXPECT_EQ(RecoverEncodedBlock(Key(), signature), ExpectedPkcs1Sha1Block(GetParam().bits / 8, data));
}

TEST_P(SignDataByKeySize, SameInputGivesTheSameText) {
    const std::string pem = Pem();
    const std::string first = SignToText("ticket 7731", pem);
    EXPECT_EQ(SignToText("ticket 7731", pem), first);
    EXPECT_NE(SignToText("ticket 7732", pem), first);
}

TEST_P(SignDataByKeySize, TextIsCopiedOnlyWhenItFitsAndWithoutNul) {
    const std::string pem = Pem();
    const std::string data = "fit check";
    const std::string expected = SignToText(data, pem);
    const auto length = static_cast<std::int32_t>(expected.size());
    ASSERT_EQ(expected.size(), GetParam().textLength);

    for (const std::int32_t outputSize : {length, length - 1, 0}) {
        SCOPED_TRACE(outputSize);
        Bytes buffer(expected.size() + 8, kPattern);
        EXPECT_EQ(sign_data(reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<std::int32_t>(data.size()), pem.data(), static_cast<std::int32_t>(pem.size()),
                            buffer.data(), outputSize),
                  0);
        Bytes want(buffer.size(), kPattern);
        if (outputSize == length) {
            std::copy(expected.begin(), expected.end(), want.begin());
        }
        EXPECT_EQ(buffer, want);
    }
}

INSTANTIATE_TEST_SUITE_P(RsaKeys, SignDataByKeySize,
                         ::testing::Values(KeySize{1024, 175, 3}, KeySize{2048, 350, 6}),
                         [](const auto& info) { return "Rsa" + std::to_string(info.param.bits); });

TEST(SignData, EmptyInputSignsTheDigestOfNothing) {
    EVP_PKEY* key = TestKeys::Get().rsa1024.get();
    const std::string pem = PrivateKeyPem(key);
    const Bytes emptySha1 = {0xda, 0x39, 0xa3, 0xee, 0x5e, 0x6b, 0x4b, 0x0d, 0x32, 0x55,
                             0xbf, 0xef, 0x95, 0x60, 0x18, 0x90, 0xaf, 0xd8, 0x07, 0x09};
    ASSERT_EQ(Sha1(""), emptySha1);

    const std::string text = SignToText("", pem);
    ASSERT_EQ(text.size(), 175u);
    const Bytes signature = DecodeBase64Lines(text);
    EXPECT_TRUE(VerifySha1Pkcs1(key, "", signature));
    EXPECT_EQ(RecoverEncodedBlock(key, signature), ExpectedPkcs1Sha1Block(128, ""));

    // No data pointer at all with length 0 is the same empty input.
    Bytes buffer(200, 0);
    EXPECT_EQ(sign_data(nullptr, 0, pem.data(), static_cast<std::int32_t>(pem.size()), buffer.data(), 200), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data())), text);
}

// RSA private keys come as PKCS #1 or PKCS #8 PEM; both are the same key.
TEST(SignData, AcceptsTraditionalAndPkcs8KeyTexts) {
    EVP_PKEY* key = TestKeys::Get().rsa2048.get();
    const std::string traditional = TraditionalPrivateKeyPem(key);
    const std::string pkcs8 = PrivateKeyPem(key);
    ASSERT_NE(traditional.find("BEGIN RSA PRIVATE KEY"), std::string::npos);
    ASSERT_NE(pkcs8.find("BEGIN PRIVATE KEY"), std::string::npos);

    const std::string text = SignToText("member 0815", traditional);
    EXPECT_EQ(text.size(), 350u);
    EXPECT_EQ(SignToText("member 0815", pkcs8), text);
}

// The key length bounds the read: no terminating NUL after the key text.
TEST(SignData, ReadsOnlyKeyLengthBytesOfTheKey) {
    EVP_PKEY* key = TestKeys::Get().rsa1024.get();
    const std::string pem = PrivateKeyPem(key);
    const std::string expected = SignToText("abc", pem);

    std::vector<char> unterminated(pem.begin(), pem.end());  // exact size, ASan sees any overread
    Bytes buffer(175, kPattern);
    sign_data(reinterpret_cast<const unsigned char*>("abc"), 3, unterminated.data(),
              static_cast<std::int32_t>(unterminated.size()), buffer.data(), 175);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected);
}

// No state is kept between calls, so concurrent callers with different keys do not interfere.
TEST(SignData, ConcurrentCallsWithDifferentKeys) {
    const std::string pem1024 = PrivateKeyPem(TestKeys::Get().rsa1024.get());
    const std::string pem2048 = PrivateKeyPem(TestKeys::Get().rsa2048.get());
    const std::string expected1024 = SignToText("shared data", pem1024);
    const std::string expected2048 = SignToText("shared data", pem2048);

    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                const bool big = (i + t) % 2 == 0;
                if (SignToText("shared data", big ? pem2048 : pem1024) != (big ? expected2048 : expected1024)) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace qor::test
