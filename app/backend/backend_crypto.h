// Cryptographic primitives of the backend client on OpenSSL 3 EVP: secure random bytes,
// HKDF-SHA256, AES-256-GCM, P-256 key agreement, MD5, hexadecimal and Base64 helpers.
// Stateless and thread-safe; every function reports failure by an empty optional.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>

typedef struct evp_pkey_st EVP_PKEY;

namespace vorlu::crypto {

struct PkeyDeleter
{
    void operator()(EVP_PKEY *key) const;
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using SharedPkey = std::shared_ptr<EVP_PKEY>;

// `count` bytes from the platform's cryptographically secure source; none on failure.
std::optional<QByteArray> randomBytes(int count);

// HKDF-SHA256 (RFC 5869). An empty salt counts as no salt.
std::optional<QByteArray> hkdfSha256(QByteArrayView ikm, QByteArrayView salt, QByteArrayView info,
                                     int length = 32);

// AES-256-GCM with a 128-bit tag. Encrypt answers ciphertext followed by the tag; decrypt takes
// that layout and fails on a wrong tag.
std::optional<QByteArray> aesGcmEncrypt(QByteArrayView key, QByteArrayView iv, QByteArrayView plaintext,
                                        QByteArrayView aad);
std::optional<QByteArray> aesGcmDecrypt(QByteArrayView key, QByteArrayView iv, QByteArrayView cipherAndTag,
                                        QByteArrayView aad);

// A P-256 public key from its 65-byte SEC 1 uncompressed encoding; none unless the point is a
// valid point of the curve.
Pkey p256PublicKey(QByteArrayView uncompressed);
// A P-256 key pair from a 32-byte big-endian scalar and its encoded public point (tests).
Pkey p256KeyPair(QByteArrayView scalar, QByteArrayView uncompressed);
// A fresh P-256 key pair.
Pkey p256Generate();
// The 65-byte uncompressed encoding of a key's public point.
std::optional<QByteArray> p256Encode(EVP_PKEY *key);
// ECDH: the X coordinate of own·peer as 32 big-endian bytes.
std::optional<QByteArray> p256SharedX(EVP_PKEY *own, EVP_PKEY *peer);

// Lower-case hexadecimal without separators.
QString hexLower(QByteArrayView bytes);
QString md5Hex(QByteArrayView bytes);

// Strict standard Base64 (padding required as written by a standard encoder); none when the
// text holds anything else.
std::optional<QByteArray> base64Strict(QByteArrayView text);

} // namespace vorlu::crypto
