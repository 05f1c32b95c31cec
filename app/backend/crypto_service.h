// RC4 decoding of the backend's start-up configuration and banner list (the key is the
// backend's host name). Pure functions; they throw std::invalid_argument, which the callers
// catch.
#pragma once

#include <QByteArray>
#include <QString>

namespace vorlu {

class CryptoService
{
public:
    // RC4 over the bytes of `hexText` with the UTF-8 bytes of `key`; the result is decoded as
    // UTF-8 with malformed sequences replaced. An empty key or a non-hexadecimal pair throws.
    static QString rc4DecryptHex(const QString &key, const QString &hexText);
    // Pairs of hexadecimal digits; an odd last character is ignored.
    static QByteArray hexToBytes(const QString &text);
    // Plain RC4 as published (no dropped keystream bytes); encrypting and decrypting are one.
    static QByteArray rc4(const QByteArray &key, const QByteArray &data);
};

} // namespace vorlu
