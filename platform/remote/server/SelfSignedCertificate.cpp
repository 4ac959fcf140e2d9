#include "SelfSignedCertificate.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "PrivateFile.h"

namespace qor::platform::remote {

namespace {

// A unique_ptr whose deleter is the free function carried as a type, so the deleter takes no space
// and each object type is paired with its own free call.
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("certificate: " + what); }

// Copies all the data the memory BIO holds.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// A literal IPv4 or IPv6 address goes into the alternative names as IP, anything else as DNS.
bool IsAddress(const std::string& name) {
    unsigned char buffer[16];
    return inet_pton(AF_INET, name.c_str(), buffer) == 1 || inet_pton(AF_INET6, name.c_str(), buffer) == 1;
}

}  // namespace

void MakeSelfSignedCertificate(const std::string& certificateFile, const std::string& keyFile,
                               const std::vector<std::string>& names, int validDays) {
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    if (!key) Fail("no key");
    Owned<X509, X509_free> cert(X509_new());
    if (!cert) Fail("no certificate");
    // The version value 2 means X.509 v3, which the extensions below require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1) Fail("no random serial");
    // Clearing the top bit keeps the 16-byte serial positive as a DER integer.
    serial[0] &= 0x7f;
    Owned<BIGNUM, BN_free> number(BN_bin2bn(serial, sizeof serial, nullptr));
    BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(cert.get()));
    // Backdated an hour, so a till whose clock runs slightly behind already accepts the
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(validDays) * 86400L);
    X509_set_pubkey(cert.get(), key.get());

    // The given names are appended after the two fixed ones, skipping empty and repeated names.
    std::vector<std::string> all = {"localhost", "127.0.0.1"};
    for (const auto& n : names)
        if (!n.empty() && std::find(all.begin(), all.end(), n) == all.end()) all.push_back(n);
    X509_NAME* subject = X509_get_subject_name(cert.get());
    // The first given name, or localhost when there is none or it is empty.
    const std::string& common = names.empty() || names.front().empty() ? all.front() : names.front();
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common.c_str()), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("QORAppServer"), -1,
                               -1, 0);
    // The issuer equals the subject, so the certificate signs itself.
    X509_set_issuer_name(cert.get(), subject);

    std::string san;
    for (const auto& n : all) san += (san.empty() ? "" : ",") + std::string(IsAddress(n) ? "IP:" : "DNS:") + n;
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // CA:TRUE with keyCertSign lets the tills use this certificate itself as their trust anchor.
    const std::pair<int, std::string> extensions[] = {
        {NID_subject_alt_name, san},
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_key_usage, "critical,digitalSignature,keyCertSign"},
        {NID_ext_key_usage, "serverAuth"},
    };
    for (const auto& [nid, value] : extensions) {
        Owned<X509_EXTENSION, X509_EXTENSION_free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
        if (!ext || X509_add_ext(cert.get(), ext.get(), -1) != 1) Fail("extension " + value);
    }
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) Fail("signing");

    Owned<BIO, BIO_free_all> certBio(BIO_new(BIO_s_mem()));
    Owned<BIO, BIO_free_all> keyBio(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        Fail("writing PEM");
    // The key file is written before the certificate file.
    qor::WriteOwnerOnlyFile(keyFile, BioText(keyBio.get()));
    qor::WriteOwnerOnlyFile(certificateFile, BioText(certBio.get()));
}

}  // namespace qor::platform::remote
