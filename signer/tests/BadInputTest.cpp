#include "RsaSha1Signer.h"
#include "SignerTestSupport.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace qor::test {
namespace {

constexpr unsigned char kPattern = 0x5A;
constexpr const char* kPassPhrase = "box office 2024";

// Key texts sign_data cannot sign with, next to one it can.
struct KeyTexts {
    std::string good = PrivateKeyPem(TestKeys::Get().rsa1024.get());
    std::string garbage = "this is not a key at all\n";
    std::string garbageBody = "-----BEGIN RSA PRIVATE KEY-----\nMIIC!!notbase64!!\n-----END RSA PRIVATE KEY-----\n";
    std::string truncated = good.substr(0, good.size() / 2);
    std::string encryptedPkcs8 = EncryptedPrivateKeyPem(TestKeys::Get().rsa1024.get(), kPassPhrase, false);
    std::string encryptedTraditional = EncryptedPrivateKeyPem(TestKeys::Get().rsa1024.get(), kPassPhrase, true);
    std::string ec = PrivateKeyPem(TestKeys::Get().ec.get());
    std::string rsaPss = PrivateKeyPem(TestKeys::Get().rsaPss.get());
    std::string publicOnly = PublicKeyPem(TestKeys::Get().rsa1024.get());

    static const KeyTexts& Get() {
        static const KeyTexts texts;
        return texts;
    }
};

struct Call {
    const unsigned char* data;
    std::int32_t dataLength;
    const char* key;
    std::int32_t keyLength;
    unsigned char* output;
    std::int32_t outputSize;

    std::int32_t Run() const { return sign_data(data, dataLength, key, keyLength, output, outputSize); }
    void UseKey(const std::string& text) {
        key = text.data();
        keyLength = static_cast<std::int32_t>(text.size());
    }
};

struct BadInput {
    const char* name;
    void (*spoil)(Call&, const KeyTexts&);
};

void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }

class SignDataBadInput : public ::testing::TestWithParam<BadInput> {
protected:
    void SetUp() override {
        ERR_clear_error();
        trap_ = std::make_unique<PassPhrasePromptTrap>(kPassPhrase);
    }
    void TearDown() override { trap_.reset(); }

    // A call that does sign; each case spoils one part of it.
    Call GoodCall() {
        Call call{data_, sizeof(data_), nullptr, 0, buffer_.data(), static_cast<std::int32_t>(buffer_.size())};
        call.UseKey(KeyTexts::Get().good);
        return call;
    }
    bool BufferUntouched() const { return buffer_ == Bytes(buffer_.size(), kPattern); }

    const unsigned char data_[7] = {'p', 'a', 'y', 'l', 'o', 'a', 'd'};
    Bytes buffer_ = Bytes(512, kPattern);
    std::unique_ptr<PassPhrasePromptTrap> trap_;
};

// Without this the cases below would prove nothing about the buffer.
TEST_F(SignDataBadInput, GoodCallWritesTheBuffer) {
    EXPECT_EQ(GoodCall().Run(), 0);
    EXPECT_EQ(std::string(buffer_.begin(), buffer_.begin() + 175), SignToText("payload", KeyTexts::Get().good));
    EXPECT_EQ(buffer_[175], kPattern);
}

TEST_P(SignDataBadInput, ReturnsZeroAndLeavesTheBufferUntouched) {
    Call call = GoodCall();
    GetParam().spoil(call, KeyTexts::Get());

    EXPECT_EQ(call.Run(), 0);
    EXPECT_TRUE(BufferUntouched());
    EXPECT_EQ(trap_->Prompts(), 0) << "asked for a pass phrase";
    EXPECT_EQ(ERR_peek_error(), 0u) << "left errors in the OpenSSL queue";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignDataBadInput,
    ::testing::Values(
        BadInput{"GarbageKey", [](Call& c, const KeyTexts& k) { c.UseKey(k.garbage); }},
        BadInput{"PemWithGarbageBody", [](Call& c, const KeyTexts& k) { c.UseKey(k.garbageBody); }},
        BadInput{"TruncatedPem", [](Call& c, const KeyTexts& k) { c.UseKey(k.truncated); }},
        BadInput{"KeyLengthCutsThePem",
                 [](Call& c, const KeyTexts& k) { c.keyLength = static_cast<std::int32_t>(k.good.size() - 40); }},
        BadInput{"EncryptedPkcs8Key", [](Call& c, const KeyTexts& k) { c.UseKey(k.encryptedPkcs8); }},
        BadInput{"EncryptedTraditionalKey", [](Call& c, const KeyTexts& k) { c.UseKey(k.encryptedTraditional); }},
        BadInput{"EcKey", [](Call& c, const KeyTexts& k) { c.UseKey(k.ec); }},
        BadInput{"RsaPssKey", [](Call& c, const KeyTexts& k) { c.UseKey(k.rsaPss); }},
        BadInput{"PublicKeyOnly", [](Call& c, const KeyTexts& k) { c.UseKey(k.publicOnly); }},
        BadInput{"NullDataWithLength", [](Call& c, const KeyTexts&) { c.data = nullptr; }},
        BadInput{"NegativeDataLength", [](Call& c, const KeyTexts&) { c.dataLength = -1; }},
        BadInput{"NullDataNegativeLength", [](Call& c, const KeyTexts&) { c.data = nullptr, c.dataLength = -7; }},
        BadInput{"NullKey", [](Call& c, const KeyTexts&) { c.key = nullptr; }},
        BadInput{"ZeroKeyLength", [](Call& c, const KeyTexts&) { c.keyLength = 0; }},
        BadInput{"NegativeKeyLength", [](Call& c, const KeyTexts&) { c.keyLength = -1; }},
        BadInput{"NullOutput", [](Call& c, const KeyTexts&) { c.output = nullptr; }},
        BadInput{"NegativeOutputSize", [](Call& c, const KeyTexts&) { c.outputSize = -1; }},
        BadInput{"MostNegativeOutputSize", [](Call& c, const KeyTexts&) { c.outputSize = INT32_MIN; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The trap really answers OpenSSL's own prompt, so a sign_data that let OpenSSL prompt would be caught above.
TEST(PassPhrasePromptTrap, AnswersThePromptOpenSslWouldShow) {
    for (const std::string* text : {&KeyTexts::Get().encryptedPkcs8, &KeyTexts::Get().encryptedTraditional}) {
        PassPhrasePromptTrap trap(kPassPhrase);
        BIO* bio = BIO_new_mem_buf(text->data(), static_cast<int>(text->size()));
        ASSERT_NE(bio, nullptr);
        EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        EXPECT_NE(key, nullptr);
        EXPECT_GE(trap.Prompts(), 1);
        EVP_PKEY_free(key);
        ERR_clear_error();
    }
}

// Only what the call itself queued is dropped; the caller's own errors stay.
TEST(SignDataErrorQueue, KeepsErrorsQueuedBeforeTheCall) {
    ERR_clear_error();
    ERR_raise(ERR_LIB_USER, 77);
    const std::string& garbage = KeyTexts::Get().garbage;
    Bytes buffer(64, kPattern);
    sign_data(reinterpret_cast<const unsigned char*>("x"), 1, garbage.data(),
              static_cast<std::int32_t>(garbage.size()), buffer.data(), 64);

    const unsigned long error = ERR_get_error();
    EXPECT_EQ(ERR_GET_LIB(error), ERR_LIB_USER);
    EXPECT_EQ(ERR_GET_REASON(error), 77);
    EXPECT_EQ(ERR_get_error(), 0u);
}

}  // namespace
}  // namespace qor::test
