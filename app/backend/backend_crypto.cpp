/*
 * Wraps OpenSSL 3 so that callers handle byte arrays, optionals and owning key pointers. OpenSSL
 * objects are held by unique_ptr with the deleters below, so an early return releases them. Keys
 * come in through fromData, which checks the point, or from p256Generate; p256SharedX turns two of
 * them into a shared secret, which hkdfSha256 can stretch into the 32-byte keys that the AES-GCM
 * pair demands. Nothing is kept between calls.
 */
#include "backend/backend_crypto.h"

#include <QCryptographicHash>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

namespace vorlu::crypto {

namespace {

struct CipherCtxDeleter
{
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
struct PkeyCtxDeleter
{
    void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};
struct KdfDeleter
{
    void operator()(EVP_KDF *k) const { EVP_KDF_free(k); }
};
struct KdfCtxDeleter
{
    void operator()(EVP_KDF_CTX *k) const { EVP_KDF_CTX_free(k); }
};
struct BnDeleter
{
    void operator()(BIGNUM *b) const { BN_free(b); }
};
struct ParamBldDeleter
{
    void operator()(OSSL_PARAM_BLD *b) const { OSSL_PARAM_BLD_free(b); }
};
struct ParamDeleter
{
    void operator()(OSSL_PARAM *p) const { OSSL_PARAM_free(p); }
};

// OpenSSL's name for P-256. Imported and generated keys both use it, since key agreement needs
// both sides on one curve.
constexpr char kGroup[] = "prime256v1";
// In bytes. Encryption appends this many and decryption splits off as many, so a change alters the
// data layout on both sides.
constexpr int kTagLength = 16;

const unsigned char *bytes(QByteArrayView v)
{
    return reinterpret_cast<const unsigned char *>(v.data());
}

// Builds a key from its encoded point and, if `scalar` is not empty, its private part. `selection`
// has to match: EVP_PKEY_PUBLIC_KEY without a scalar, EVP_PKEY_KEYPAIR with one. A failure gives a
// null key.
Pkey fromData(int selection, QByteArrayView scalar, QByteArrayView uncompressed)
{
    // 65 bytes are the 0x04 prefix, 32 of X and 32 of Y; a compressed point (33 bytes) is refused
    // here.
    if (uncompressed.size() != 65 || uncompressed[0] != 0x04)
        return {};
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldDeleter> bld(OSSL_PARAM_BLD_new());
    // The builder keeps references until OSSL_PARAM_BLD_to_param, so the number must outlive the
    // block that fills it.
    std::unique_ptr<BIGNUM, BnDeleter> priv;
    if (!bld || !OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, kGroup, 0)
        || !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, uncompressed.data(),
                                             size_t(uncompressed.size())))
        return {};
    if (!scalar.isEmpty()) {
        priv.reset(BN_bin2bn(bytes(scalar), int(scalar.size()), nullptr));
        if (!priv || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv.get()))
            return {};
    }
    std::unique_ptr<OSSL_PARAM, ParamDeleter> params(OSSL_PARAM_BLD_to_param(bld.get()));
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY *raw = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0
        || EVP_PKEY_fromdata(ctx.get(), &raw, selection, params.get()) <= 0)
        return {};
    // Owned from here on, so a failed check below frees the key.
    Pkey key(raw);
    // The decoder already refuses most bad points; the explicit check makes "on the curve" a
    // stated rule rather than a property of the decoder.
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> check(
        EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) != 1)
        return {};
    return key;
}

} // namespace

void PkeyDeleter::operator()(EVP_PKEY *key) const
{
    EVP_PKEY_free(key);
}

// A count of 0 gives an empty array, which is a success and not the failure value.
std::optional<QByteArray> randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        return std::nullopt;
    return out;
}

// Runs extract and expand in one derivation. SHA-256 limits `length` to 255 * 32 = 8160 bytes; a
// longer request fails in EVP_KDF_derive.
std::optional<QByteArray> hkdfSha256(QByteArrayView ikm, QByteArrayView salt, QByteArrayView info, int length)
{
    std::unique_ptr<EVP_KDF, KdfDeleter> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        return std::nullopt;
    std::unique_ptr<EVP_KDF_CTX, KdfCtxDeleter> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx)
        return std::nullopt;
    char digest[] = "SHA256";
    // Room for digest, key, salt, info and the end mark. Without a salt only four are used, and
    // `n` keeps the end mark directly after the last real entry.
    OSSL_PARAM params[5];
    int n = 0;
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    // The entries only point at the caller's bytes, which therefore have to stay alive until the
    // derivation; the cast is there for the signature, as the input is only read.
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char *>(ikm.data()),
                                                    size_t(ikm.size()));
    if (!salt.isEmpty())
        params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char *>(salt.data()),
                                                        size_t(salt.size()));
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char *>(info.data()),
                                                    size_t(info.size()));
    params[n] = OSSL_PARAM_construct_end();
    QByteArray out(length, Qt::Uninitialized);
    if (EVP_KDF_derive(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), size_t(length), params) <= 0)
        return std::nullopt;
    return out;
}

// The caller must never use the same IV twice with one key, as GCM loses its protection then. The
// result is 16 bytes longer than the input: 5 bytes of plaintext give 21.
std::optional<QByteArray> aesGcmEncrypt(QByteArrayView key, QByteArrayView iv, QByteArrayView plaintext,
                                        QByteArrayView aad)
{
    if (key.size() != 32 || iv.isEmpty())
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
    // The cipher is chosen first without key or IV, because the IV length must be set before the
    // IV itself is loaded.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(iv.size()), nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(iv)) != 1)
        return std::nullopt;
    int len = 0;
    // A null output marks these bytes as associated data: they are covered by the tag but do not
    // appear in the result.
    if (!aad.isEmpty() && EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1)
        return std::nullopt;
    QByteArray out(plaintext.size() + kTagLength, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    int total = 0;
    // An empty plaintext skips the update and still yields a valid result, the 16-byte tag alone.
    if (!plaintext.isEmpty()) {
        if (EVP_EncryptUpdate(ctx.get(), o, &len, bytes(plaintext), int(plaintext.size())) != 1)
            return std::nullopt;
        total = len;
    }
    // GCM writes no further bytes here, but the tag can be fetched only after this call.
    if (EVP_EncryptFinal_ex(ctx.get(), o + total, &len) != 1)
        return std::nullopt;
    total += len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, o + total) != 1)
        return std::nullopt;
    out.truncate(total + kTagLength);
    return out;
}

// Gives plaintext only once the tag has been verified. Input of exactly 16 bytes is an empty
// ciphertext, so success can be an empty array; test the optional, not its size.
std::optional<QByteArray> aesGcmDecrypt(QByteArrayView key, QByteArrayView iv, QByteArrayView cipherAndTag,
                                        QByteArrayView aad)
{
    if (key.size() != 32 || iv.isEmpty() || cipherAndTag.size() < kTagLength)
        return std::nullopt;
    // The tag is the tail: 33 bytes split into 17 of ciphertext and 16 of tag.
    const QByteArrayView cipher = cipherAndTag.first(cipherAndTag.size() - kTagLength);
    // A copy, because the control call below takes a pointer to non-const data.
    QByteArray tag = cipherAndTag.last(kTagLength).toByteArray();
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(iv.size()), nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(iv)) != 1)
        return std::nullopt;
    int len = 0;
    if (!aad.isEmpty() && EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1)
        return std::nullopt;
    QByteArray out(cipher.size() + kTagLength, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    int total = 0;
    if (!cipher.isEmpty()) {
        if (EVP_DecryptUpdate(ctx.get(), o, &len, bytes(cipher), int(cipher.size())) != 1)
            return std::nullopt;
        total = len;
    }
    // The expected tag must be set before the final call, which does the comparison. On a mismatch
    // the bytes already decrypted into `out` are dropped with it.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), o + total, &len) != 1)
        return std::nullopt;
    total += len;
    out.truncate(total);
    return out;
}

Pkey p256PublicKey(QByteArrayView uncompressed)
{
    return fromData(EVP_PKEY_PUBLIC_KEY, {}, uncompressed);
}

// A scalar with leading zero bytes must keep them, since any length but 32 is refused.
Pkey p256KeyPair(QByteArrayView scalar, QByteArrayView uncompressed)
{
    if (scalar.size() != 32)
        return {};
    return fromData(EVP_PKEY_KEYPAIR, scalar, uncompressed);
}

// A failed generation gives a null key, which p256Encode and p256SharedX answer with none.
Pkey p256Generate()
{
    return Pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kGroup));
}

std::optional<QByteArray> p256Encode(EVP_PKEY *key)
{
    if (!key)
        return std::nullopt;
    QByteArray out(65, Qt::Uninitialized);
    size_t len = 0;
    // The size and prefix checks make sure that the point came out uncompressed, the form fromData
    // accepts.
    if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY,
                                        reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()),
                                        &len)
            != 1
        || len != 65 || out[0] != 0x04)
        return std::nullopt;
    return out;
}

// `own` needs its private part, while `peer` may be a public key only. The result is raw key
// material; SecureChannel passes it through HKDF before using it as a key.
std::optional<QByteArray> p256SharedX(EVP_PKEY *own, EVP_PKEY *peer)
{
    if (!own || !peer)
        return std::nullopt;
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
    size_t len = 0;
    // The derivation with a null buffer only asks for the size; the second one below writes the
    // secret.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_derive_set_peer(ctx.get(), peer) <= 0
        || EVP_PKEY_derive(ctx.get(), nullptr, &len) <= 0 || len != 32)
        return std::nullopt;
    QByteArray out(int(len), Qt::Uninitialized);
    if (EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &len) <= 0 || len != 32)
        return std::nullopt;
    return out;
}

QString hexLower(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex());
}

QString md5Hex(QByteArrayView bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Qt's default decoding skips invalid characters, so the abort option is what makes this strict.
// Empty text decodes to an empty array, not to none.
std::optional<QByteArray> base64Strict(QByteArrayView text)
{
    auto result = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

} // namespace vorlu::crypto
