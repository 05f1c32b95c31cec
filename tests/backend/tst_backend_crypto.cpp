// Known-answer tests of the backend client's primitives: MD5, RC4 and its hex decoder,
// HKDF-SHA256 (RFC 5869), AES-256-GCM (the published GCM test cases), P-256 ECDH
// (RFC 5903 section 8.1) and the point check of the server key.
#include "backend/backend_crypto.h"
#include "backend/crypto_service.h"
#include "backend/secure_channel.h"

#include <QTest>

#include <openssl/evp.h>

using namespace vorlu;

namespace {
// Checks the cryptographic helpers against published vectors, then feeds them damaged input to see
// how they refuse it. Vectors are written as hex text and turned into bytes by this helper, which
// drops the spaces used for grouping. Table-driven tests pair a _data slot with the slot that
// reads its rows. RC4 and AES-GCM are run in both directions, so a row covers encryption and
// decryption together. The tests share no state, and no backend is involved.
QByteArray hex(const char *text)
{
    // fromHex skips characters that are not hex digits, so a mistyped vector shows up later as a
    // failed comparison and not as an error here.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
} // namespace

class TstBackendCrypto : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void md5_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("digest");
        // Empty input is a valid message with a digest of its own, so md5Hex must not treat it as
        // an error.
        QTest::newRow("empty") << QByteArray() << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("abc") << QByteArray("abc") << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("message digest") << QByteArray("message digest") << "f96b697d7cb7938d525a2f31aaf161d0";
    }
    void md5()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, digest);
        QCOMPARE(crypto::md5Hex(input), digest);
    }

    // RC4 as published, no dropped keystream; the hex decoder takes either case.
    void rc4_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("cipherHex");
        QTest::newRow("Key") << "Key"
                             << "Plaintext"
                             << "BBF316E8D940AF0AD3";
        QTest::newRow("Wiki") << "Wiki"
                              << "pedia"
                              << "1021bf0420";
        QTest::newRow("Secret") << "Secret"
                                << "Attack at dawn"
                                << "45A01F645FC35B383552544B9BF5";
        // An empty cipherHex means that there is no known answer for this row; only the round trip
        // is checked. The key is not ASCII, which tests how a text key becomes bytes.
        QTest::newRow("utf8 key") << "ئا"
                                  << "{\"code\":200}" << QString();
    }
    void rc4()
    {
        QFETCH(QString, key);
        QFETCH(QString, plain);
        QFETCH(QString, cipherHex);
        const QByteArray cipher = CryptoService::rc4(key.toUtf8(), plain.toUtf8());
        // The vectors mix upper and lower case while toHex gives lower case, so the expected text
        // is lowered before the comparison.
        if (!cipherHex.isEmpty())
            QCOMPARE(cipher.toHex(), cipherHex.toLatin1().toLower());
        // Encryption takes the key as UTF-8 bytes and decryption takes it as text. The round trip
        // therefore holds only if rc4DecryptHex also converts the key to UTF-8.
        QCOMPARE(CryptoService::rc4DecryptHex(key, QString::fromLatin1(cipher.toHex().toUpper())), plain);
        QCOMPARE(CryptoService::rc4DecryptHex(key, QString::fromLatin1(cipher.toHex())), plain);
    }

    void rc4Errors()
    {
        // An odd last character is ignored; a non-hex pair and an empty key throw.
        QCOMPARE(CryptoService::hexToBytes(QStringLiteral("0aFf1")), QByteArray("\x0a\xff", 2));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CryptoService::hexToBytes(QStringLiteral("0g")));
        // "00" is valid hex, so the exception here can come only from the empty key.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CryptoService::rc4DecryptHex(QString(), "00"));
        // Malformed UTF-8 after decoding is replaced, not an error.
        const QByteArray bad = CryptoService::rc4("k", "\xff\xfe");
        // RC4 is its own inverse, so encrypting ff fe gives a cipher that decrypts to those two
        // bytes. Neither can occur in UTF-8, and each becomes one replacement character.
        QCOMPARE(CryptoService::rc4DecryptHex("k", QString::fromLatin1(bad.toHex())),
                 QString(2, QChar(0xfffd)));
    }

    void hkdfRfc5869Case1()
    {
        // The arguments are 22 bytes of key material, a 13-byte salt, a 10-byte info and the
        // output length. SHA-256 yields 32 bytes per round, so 42 bytes need a second round and
        // test the chaining between rounds.
        const auto okm = crypto::hkdfSha256(QByteArray(22, 0x0b), hex("000102030405060708090a0b0c"),
                                            hex("f0f1f2f3f4f5f6f7f8f9"), 42);
        QVERIFY(okm);
        QCOMPARE(okm->toHex(), QByteArray("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf"
                                          "34007208d5b887185865"));
        // The channel's 32-byte form is the prefix of the same derivation.
        QCOMPARE(SecureChannel::hkdf(QByteArray(22, 0x0b), hex("000102030405060708090a0b0c"),
                                     hex("f0f1f2f3f4f5f6f7f8f9"))
                     ->toHex(),
                 okm->left(32).toHex());
    }

    void aesGcm_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("iv");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("aad");
        // The ciphertext and its 16-byte tag travel as one array, tag last.
        QTest::addColumn<QByteArray>("cipherAndTag");
        // With an empty plaintext the expected output is the tag alone, 16 bytes.
        QTest::newRow("case 13") << QByteArray(32, 0) << QByteArray(12, 0) << QByteArray() << QByteArray()
                                 << hex("530f8afbc74536b9a963b4f1c4cb738b");
        QTest::newRow("case 14") << QByteArray(32, 0) << QByteArray(12, 0) << QByteArray(16, 0)
                                 << QByteArray()
                                 << hex("cea7403d4d606b6e074ec5d3baf39d18 d0d1c8a799996bf0265b98b5d48ab919");
        // The plaintext is 60 bytes, so the last block holds only 12, and the 20 bytes of AAD are
        // not a whole number of blocks either. This row covers the padding inside the tag
        // computation.
        QTest::newRow("case 16") << hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308")
                                 << hex("cafebabefacedbaddecaf888")
                                 << hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c"
                                        "0c95956809532fcf0e24"
                                        "49a6b525b16aedf5aa0de657ba637b39")
                                 << hex("feedfacedeadbeeffeedfacedeadbeefabaddad2")
                                 << hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb0"
                                        "8e48590dbb3da7b08b10"
                                        "56828838c5f61e6393ba7a0abcc9f662 76fc6ece0f4e1768cddf8853bb2d551b");
    }
    void aesGcm()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, iv);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, aad);
        QFETCH(QByteArray, cipherAndTag);
        QCOMPARE(crypto::aesGcmEncrypt(key, iv, plain, aad)->toHex(), cipherAndTag.toHex());
        QCOMPARE(crypto::aesGcmDecrypt(key, iv, cipherAndTag, aad)->toHex(), plain.toHex());
        // A flipped tag bit, another AAD or a short input fail.
        QByteArray flipped = cipherAndTag;
        // The last byte belongs to the tag, so the ciphertext itself stays intact and only
        // authentication can fail.
        flipped[flipped.size() - 1] = char(flipped.back() ^ 1);
        QVERIFY(!crypto::aesGcmDecrypt(key, iv, flipped, aad));
        QVERIFY(!crypto::aesGcmDecrypt(key, iv, cipherAndTag, aad + "x"));
        // 15 bytes cannot even hold the tag; the length has to be checked before the tag is split
        // off.
        QVERIFY(!crypto::aesGcmDecrypt(key, iv, cipherAndTag.left(15), aad));
    }

    void ecdhRfc5903()
    {
        const QByteArray i = hex("C88F01F5 10D9AC3F 70A292DA A2316DE5 44E9AAB8 AFE84049 C62A9C57 862D1433");
        // Public points are 65 bytes: the marker 04, then X and Y with 32 bytes each.
        const QByteArray gi = hex("04 DAD0B653 94221CF9 B051E1FE CA5787D0 98DFE637 FC90B9EF 945D0C37 72581180"
                                  "5271A046 1CDB8252 D61F1C45 6FA3E59A B1F45B33 ACCF5F58 389E0577 B8990BB3");
        const QByteArray r = hex("C6EF9C5D 78AE012A 011164AC B397CE20 88685D8F 06BF9BE0 B283AB46 476BEE53");
        const QByteArray gr = hex("04 D12DFB52 89C8D4F8 1208B702 70398C34 2296970A 0BCCB74C 736FC755 4494BF63"
                                  "56FBF3CA 366CC23E 8157854C 13C58D6A AC23F046 ADA30F83 53E74F33 039872AB");
        const QByteArray shared
            = hex("D6840F6B 42F6EDAF D13116E0 E1256520 2FEF8E9E CE7DCE03 812464D0 4B9442DE");
        const crypto::Pkey keyI = crypto::p256KeyPair(i, gi);
        const crypto::Pkey keyR = crypto::p256KeyPair(r, gr);
        QVERIFY(keyI && keyR);
        const crypto::Pkey pubI = crypto::p256PublicKey(gi);
        const crypto::Pkey pubR = crypto::p256PublicKey(gr);
        // Each side combines its own private key with the other's public point, and both must
        // reach the same X coordinate.
        QCOMPARE(crypto::p256SharedX(keyI.get(), pubR.get())->toHex(), shared.toHex());
        QCOMPARE(crypto::p256SharedX(keyR.get(), pubI.get())->toHex(), shared.toHex());
        // Encoding the imported point gives back the input bytes, so import and export agree on
        // the uncompressed form.
        QCOMPARE(crypto::p256Encode(pubI.get())->toHex(), gi.toHex());
    }

    // The server key must be a point of the curve in the uncompressed form.
    void publicKeyChecks()
    {
        const crypto::Pkey fresh = crypto::p256Generate();
        // A freshly generated key is the valid baseline; each refusal below changes this encoding
        // or replaces it.
        const QByteArray good = *crypto::p256Encode(fresh.get());
        QCOMPARE(good.size(), 65);
        QVERIFY(crypto::p256PublicKey(good));
        QByteArray offCurve = good;
        // Byte 64 is the last byte of Y. Flipping its lowest bit moves Y by one, so X and Y no
        // longer fit the curve equation, though length and marker are still right.
        offCurve[64] = char(offCurve[64] ^ 1);
        QVERIFY(!crypto::p256PublicKey(offCurve));
        QByteArray compressed = good;
        // Only the marker changes and the length stays 65, so this tests the marker and not the
        // size of a real 33-byte compressed point.
        compressed[0] = 0x02;
        QVERIFY(!crypto::p256PublicKey(compressed));
        QVERIFY(!crypto::p256PublicKey(good.left(64)));
        QVERIFY(!crypto::p256PublicKey(QByteArray(65, 0)));
        // Coordinates beyond the field prime are not a point either.
        QVERIFY(!crypto::p256PublicKey(QByteArray(1, 4) + QByteArray(64, char(0xff))));
    }
};

// No test needs a GUI, so a plain core application is enough.
QTEST_GUILESS_MAIN(TstBackendCrypto)
#include "tst_backend_crypto.moc"
