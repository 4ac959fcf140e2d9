#pragma once
// Keys made at run time and independent checks of what sign_data produced.

#include <openssl/evp.h>
#include <openssl/ui.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qor::test {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

using Bytes = std::vector<unsigned char>;

// Generated once per process; RSA keys of 1024 and 2048 bits, plus keys sign_data must refuse.
struct TestKeys {
    PkeyPtr rsa1024;
    PkeyPtr rsa2048;
    PkeyPtr ec;
    PkeyPtr rsaPss;

    static const TestKeys& Get();
    const PkeyPtr& Rsa(int bits) const { return bits == 1024 ? rsa1024 : rsa2048; }
};

// PKCS #8 ("BEGIN PRIVATE KEY") and PKCS #1 ("BEGIN RSA PRIVATE KEY") texts.
std::string PrivateKeyPem(EVP_PKEY* key);
std::string TraditionalPrivateKeyPem(EVP_PKEY* key);
std::string EncryptedPrivateKeyPem(EVP_PKEY* key, const std::string& passPhrase, bool traditional);
std::string PublicKeyPem(EVP_PKEY* key);

// Calls sign_data with a zero-filled buffer of the given size and returns the text before the first NUL.
std::string SignToText(std::string_view data, const std::string& pem, std::int32_t outputSize = 1024);

Bytes DecodeBase64Lines(const std::string& text);
bool VerifySha1Pkcs1(EVP_PKEY* key, std::string_view data, const Bytes& signature);

// The public-key operation without padding removal: the encoded message block under the signature.
Bytes RecoverEncodedBlock(EVP_PKEY* key, const Bytes& signature);
// 00 01 FF..FF 00, the SHA-1 DigestInfo, the digest: what RSA_sign(NID_sha1) signs.
Bytes ExpectedPkcs1Sha1Block(std::size_t modulusBytes, std::string_view data);
Bytes Sha1(std::string_view data);

// Makes OpenSSL's terminal prompt answer with a pass phrase and count how often it was asked.
class PassPhrasePromptTrap {
public:
    explicit PassPhrasePromptTrap(std::string passPhrase);
    ~PassPhrasePromptTrap();
    PassPhrasePromptTrap(const PassPhrasePromptTrap&) = delete;
    PassPhrasePromptTrap& operator=(const PassPhrasePromptTrap&) = delete;

    int Prompts() const { return prompts_; }

private:
    static int Read(UI* ui, UI_STRING* uis);

    std::string passPhrase_;
    int prompts_ = 0;
    UI_METHOD* method_ = nullptr;
    const UI_METHOD* previous_ = nullptr;
};

}  // namespace qor::test
