#include "RsaSha1Signer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qor {
namespace {

constexpr std::size_t kBase64LineLength = 64;

struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Without a callback OpenSSL would ask for the pass phrase on the terminal of
// the calling process; an encrypted key is simply not usable here.
int RefusePassPhrase(char*, int, int, void*) { return -1; }

// The caller cannot be told about a failure, so whatever OpenSSL queued during
// the call is dropped; errors the caller queued before stay where they were.
class ErrorQueueScope {
public:
    ErrorQueueScope() { ERR_set_mark(); }
    ~ErrorQueueScope() { ERR_pop_to_mark(); }
    ErrorQueueScope(const ErrorQueueScope&) = delete;
    ErrorQueueScope& operator=(const ErrorQueueScope&) = delete;
};

PkeyPtr ReadRsaPrivateKey(const char* text, int length) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(text, length));
    if (!bio) {
        return nullptr;
    }
    PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, RefusePassPhrase, nullptr));
    // EC keys and the like would sign happily through EVP, but not as asked for.
    if (!key || !EVP_PKEY_is_a(key.get(), "RSA")) {
        return nullptr;
    }
    return key;
}

// PKCS #1 v1.5 over the SHA-1 DigestInfo: the same bytes as RSA_sign(NID_sha1).
std::vector<unsigned char> SignSha1(EVP_PKEY* key, const unsigned char* data, std::size_t length) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pkeyCtx = nullptr;  // owned by ctx
    if (!ctx || EVP_DigestSignInit(ctx.get(), &pkeyCtx, EVP_sha1(), nullptr, key) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pkeyCtx, RSA_PKCS1_PADDING) <= 0) {
        return {};
    }
    const int keySize = EVP_PKEY_get_size(key);
    if (keySize <= 0) {
        return {};
    }
    std::vector<unsigned char> signature(static_cast<std::size_t>(keySize));
    std::size_t signatureLength = signature.size();
    if (EVP_DigestSign(ctx.get(), signature.data(), &signatureLength, data, length) != 1) {
        return {};
    }
    signature.resize(signatureLength);
    return signature;
}

// Standard alphabet with "=" padding, LF after every 64 characters and after the last line.
std::string EncodeBase64Lines(const std::vector<unsigned char>& bytes) {
    const std::size_t encodedLength = 4 * ((bytes.size() + 2) / 3);
    std::string block(encodedLength + 1, '\0');  // EVP_EncodeBlock adds a NUL
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(block.data()), bytes.data(),
                    static_cast<int>(bytes.size()));

    std::string text;
    text.reserve(encodedLength + encodedLength / kBase64LineLength + 1);
    for (std::size_t pos = 0; pos < encodedLength; pos += kBase64LineLength) {
        text.append(block, pos, std::min(kBase64LineLength, encodedLength - pos));
        text.push_back('\n');
    }
    return text;
}

bool ArgumentsUsable(const unsigned char* data, std::int32_t dataLength, const char* key,
                     std::int32_t keyLength, const unsigned char* output, std::int32_t outputSize) {
    return dataLength >= 0 && (data != nullptr || dataLength == 0) && key != nullptr && keyLength > 0 &&
           output != nullptr && outputSize >= 0;
}

}  // namespace
}  // namespace qor

extern "C" int32_t sign_data(const unsigned char* data, int32_t dataLength, const char* key, int32_t keyLength,
                             unsigned char* output, int32_t outputSize) {
    if (!qor::ArgumentsUsable(data, dataLength, key, keyLength, output, outputSize)) {
        return 0;
    }
    // Nothing may escape into a caller that knows nothing of C++.
    try {
        const qor::ErrorQueueScope errors;
        const qor::PkeyPtr pkey = qor::ReadRsaPrivateKey(key, keyLength);
        if (!pkey) {
            return 0;
        }
        static const unsigned char kNoData = 0;
        const std::vector<unsigned char> signature =
            qor::SignSha1(pkey.get(), data != nullptr ? data : &kNoData, static_cast<std::size_t>(dataLength));
        if (signature.empty()) {
            return 0;
        }
        const std::string text = qor::EncodeBase64Lines(signature);
        if (text.size() <= static_cast<std::size_t>(outputSize)) {
            std::memcpy(output, text.data(), text.size());
        }
    } catch (...) {
    }
    return 0;
}
