/*
 * Recovers text from RC4 data written as hexadecimal. rc4DecryptHex turns the key into UTF-8
 * bytes, hexToBytes reads the digits, and rc4 combines both into the bytes that are decoded as the
 * answer. No state survives a call.
 */
#include "backend/crypto_service.h"

#include <array>
#include <stdexcept>

namespace vorlu {

namespace {

// Value of one digit in either case, or -1, which hexToBytes turns into an exception.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QByteArray CryptoService::hexToBytes(const QString &text)
{
    QByteArray out;
    const qsizetype pairs = text.size() / 2;
    out.reserve(pairs);
    for (qsizetype k = 0; k < pairs; ++k) {
        const int hi = hexDigit(text[2 * k]);
        const int lo = hexDigit(text[2 * k + 1]);
        if (hi < 0 || lo < 0)
            throw std::invalid_argument("invalid hexadecimal pair");
        // For example "4f" gives 4 * 16 + 15 = 79.
        out.append(char(hi * 16 + lo));
    }
    return out;
}

QByteArray CryptoService::rc4(const QByteArray &key, const QByteArray &data)
{
    if (key.isEmpty())
        throw std::invalid_argument("empty RC4 key");
    std::array<quint8, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    int j = 0;
    for (int i = 0; i < 256; ++i) {
        // A short key repeats over the 256 rounds; the unsigned cast keeps key bytes from 0x80 up
        // from counting as negative.
        j = (j + s[i] + quint8(key[i % key.size()])) & 0xff;
        std::swap(s[i], s[j]);
    }
    QByteArray out(data.size(), Qt::Uninitialized);
    int i = 0;
    j = 0;
    for (qsizetype k = 0; k < data.size(); ++k) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        out[k] = char(quint8(data[k]) ^ s[(s[i] + s[j]) & 0xff]);
    }
    return out;
}

QString CryptoService::rc4DecryptHex(const QString &key, const QString &hexText)
{
    const QByteArray keyBytes = key.toUtf8();
    // Checked before the digits are read, so an empty key is reported first.
    if (keyBytes.isEmpty())
        throw std::invalid_argument("empty RC4 key");
    // QString::fromUtf8 replaces malformed sequences with U+FFFD.
    return QString::fromUtf8(rc4(keyBytes, hexToBytes(hexText)));
}

} // namespace vorlu
