#include "SignerTestSupport.h"

#include "RsaSha1Signer.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/ui.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace qor::test {
namespace {

struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

PkeyPtr Checked(EVP_PKEY* key, const char* what) {
    if (key == nullptr) {
        throw std::runtime_error(std::string("cannot generate ") + what);
    }
    return PkeyPtr(key);
}

template <typename Write>
std::string WritePem(Write write) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1) {
        throw std::runtime_error("cannot write PEM");
    }
    char* text = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &text);
    return std::string(text, static_cast<std::size_t>(length));
}

// EVP_PKEY_Q_keygen takes no size for RSA-PSS.
EVP_PKEY* GenerateRsaPss(int bits) {
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA-PSS", nullptr));
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) <= 0 ||
        EVP_PKEY_keygen(ctx.get(), &key) != 1) {
        return nullptr;
    }
    return key;
}

PassPhrasePromptTrap* activeTrap = nullptr;

}  // namespace

const TestKeys& TestKeys::Get() {
    static const TestKeys keys = [] {
        TestKeys k;
        k.rsa1024 = Checked(EVP_RSA_gen(1024), "RSA 1024");
        k.rsa2048 = Checked(EVP_RSA_gen(2048), "RSA 2048");
        k.ec = Checked(EVP_EC_gen("P-256"), "EC P-256");
        k.rsaPss = Checked(GenerateRsaPss(1024), "RSA-PSS");
        return k;
    }();
    return keys;
}

std::string PrivateKeyPem(EVP_PKEY* key) {
    return WritePem([key](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

std::string TraditionalPrivateKeyPem(EVP_PKEY* key) {
    return WritePem([key](BIO* bio) {
        return PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

std::string EncryptedPrivateKeyPem(EVP_PKEY* key, const std::string& passPhrase, bool traditional) {
    return WritePem([&](BIO* bio) {
        auto* pass = reinterpret_cast<const unsigned char*>(passPhrase.data());
        const int length = static_cast<int>(passPhrase.size());
        return traditional ? PEM_write_bio_PrivateKey_traditional(bio, key, EVP_aes_128_cbc(), pass, length,
                                                                  nullptr, nullptr)
                           : PEM_write_bio_PrivateKey(bio, key, EVP_aes_128_cbc(), pass, length, nullptr, nullptr);
    });
}

std::string PublicKeyPem(EVP_PKEY* key) {
    return WritePem([key](BIO* bio) { return PEM_write_bio_PUBKEY(bio, key); });
}

std::string SignToText(std::string_view data, const std::string& pem, std::int32_t outputSize) {
    Bytes buffer(static_cast<std::size_t>(outputSize) + 1, 0);
    sign_data(reinterpret_cast<const unsigned char*>(data.data()), static_cast<std::int32_t>(data.size()),
              pem.data(), static_cast<std::int32_t>(pem.size()), buffer.data(), outputSize);
    return std::string(reinterpret_cast<const char*>(buffer.data()));
}

Bytes DecodeBase64Lines(const std::string& text) {
    std::string joined;
    std::copy_if(text.begin(), text.end(), std::back_inserter(joined), [](char c) { return c != '\n'; });
    Bytes bytes(joined.size() / 4 * 3 + 3);
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(joined.data()),
                                       static_cast<int>(joined.size()));
    if (length < 0) {
        return {};
    }
    // EVP_DecodeBlock counts the bytes the "=" padding stands for.
    const auto padding = std::count(joined.end() - std::min<std::ptrdiff_t>(2, joined.size()), joined.end(), '=');
    bytes.resize(static_cast<std::size_t>(length - padding));
    return bytes;
}

bool VerifySha1Pkcs1(EVP_PKEY* key, std::string_view data, const Bytes& signature) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pkeyCtx = nullptr;
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &pkeyCtx, EVP_sha1(), nullptr, key) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pkeyCtx, RSA_PKCS1_PADDING) <= 0) {
        return false;
    }
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

Bytes RecoverEncodedBlock(EVP_PKEY* key, const Bytes& signature) {
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx || EVP_PKEY_verify_recover_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) <= 0) {
        return {};
    }
    Bytes block(static_cast<std::size_t>(EVP_PKEY_get_size(key)));
    std::size_t length = block.size();
    if (EVP_PKEY_verify_recover(ctx.get(), block.data(), &length, signature.data(), signature.size()) != 1) {
        return {};
    }
    block.resize(length);
    return block;
}

Bytes Sha1(std::string_view data) {
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1) {
        return {};
    }
    digest.resize(length);
    return digest;
}

Bytes ExpectedPkcs1Sha1Block(std::size_t modulusBytes, std::string_view data) {
    static constexpr std::array<unsigned char, 15> kSha1DigestInfo = {
        0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};
    const Bytes digest = Sha1(data);
    Bytes tail(kSha1DigestInfo.begin(), kSha1DigestInfo.end());
    tail.insert(tail.end(), digest.begin(), digest.end());

    Bytes block = {0x00, 0x01};
    block.resize(modulusBytes - tail.size() - 1, 0xff);
    block.push_back(0x00);
    block.insert(block.end(), tail.begin(), tail.end());
    return block;
}

PassPhrasePromptTrap::PassPhrasePromptTrap(std::string passPhrase) : passPhrase_(std::move(passPhrase)) {
    method_ = UI_create_method("pass phrase prompt trap");
    UI_method_set_reader(method_, &PassPhrasePromptTrap::Read);
    previous_ = UI_get_default_method();
    activeTrap = this;
    UI_set_default_method(method_);
}

PassPhrasePromptTrap::~PassPhrasePromptTrap() {
    UI_set_default_method(previous_);
    activeTrap = nullptr;
    UI_destroy_method(method_);
}

int PassPhrasePromptTrap::Read(UI* ui, UI_STRING* uis) {
    const auto type = UI_get_string_type(uis);
    if (activeTrap != nullptr && (type == UIT_PROMPT || type == UIT_VERIFY)) {
        ++activeTrap->prompts_;
        return UI_set_result(ui, uis, activeTrap->passPhrase_.c_str()) == 0 ? 1 : 0;
    }
    return 1;
}

}  // namespace qor::test
