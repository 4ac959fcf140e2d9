#pragma once
/*
 * RSA/SHA-1 signing for a component outside the client: it loads
 * libRsaSha1Signer.so by name and calls sign_data through this C signature.
 */

#include <stdint.h>

#if defined(__GNUC__)
#define QOR_SIGNER_EXPORT __attribute__((visibility("default")))
#else
#define QOR_SIGNER_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Signs dataLength bytes of data with the unencrypted RSA private key in PEM
 * form held in key (keyLength bytes, no terminating NUL needed): SHA-1 digest,
 * PKCS #1 v1.5 signature, Base64 text with a line feed after every 64
 * characters and after the last line.
 *
 * The text is copied into output, without a terminating NUL, only when it fits
 * into outputSize bytes; otherwise, and for any unusable key or argument, the
 * buffer is left untouched. The result is always 0.
 */
QOR_SIGNER_EXPORT int32_t sign_data(const unsigned char* data, int32_t dataLength,
                                    const char* key, int32_t keyLength,
                                    unsigned char* output, int32_t outputSize);

#ifdef __cplusplus
}
#endif
