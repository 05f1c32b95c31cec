/*
 * Converts between text and percent-encoded bytes, for single components and for whole lists of
 * fields. Both encoders share one byte loop and differ only in how they write a blank; both
 * decoders go through percentDecode. Field lists keep their order and their duplicate names in
 * both directions.
 */
#include "utils/form_encoder.h"

namespace vorlu {

namespace {
bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

QByteArray encode(const QString &value, bool spaceAsPlus)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    // Three bytes out for each byte in is the worst case, so the buffer does not grow in the loop.
    out.reserve(utf8.size() * 3);
    for (char c : utf8) {
        if (isUnreserved(c)) {
            out.append(c);
        } else if (c == ' ' && spaceAsPlus) {
            out.append('+');
        } else {
            // A plain char may be signed, and a negative value would index outside the table. Byte
            // 0xC3 gives the digits 12 and 3, written as %C3.
            const auto b = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[b >> 4]);
            out.append(hex[b & 0xF]);
        }
    }
    return out;
}

} // namespace

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray formEncodeComponent(const QString &value)
{
    return encode(value, true);
}

QByteArray percentEncode(const QString &value)
{
    return encode(value, false);
}

QByteArray formEncode(const FormFields &fields)
{
    QByteArray out;
    for (const auto &[k, v] : fields) {
        // A field adds at least "=", so an empty buffer can only mean that no field has been
        // written yet.
        if (!out.isEmpty())
            out.append('&');
        out.append(formEncodeComponent(k));
        out.append('=');
        out.append(formEncodeComponent(v));
    }
    return out;
}

QString formDecodeComponent(QByteArrayView encoded)
{
    return percentDecode(encoded, Plus::AsBlank);
}

QString percentDecode(QByteArrayView encoded, Plus plus)
{
    QByteArray out;
    out.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '+' && plus == Plus::AsBlank) {
            out.append(' ');
        } else if (c == '%' && i + 2 < encoded.size() && hexDigitValue(encoded[i + 1]) >= 0
                   && hexDigitValue(encoded[i + 2]) >= 0) {
            // The decoded byte goes straight to the output and is not looked at again: %2B gives 2
            // * 16 + 11 = 43, a plus sign that stays a plus even with Plus::AsBlank.
            out.append(char(hexDigitValue(encoded[i + 1]) * 16 + hexDigitValue(encoded[i + 2])));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return QString::fromUtf8(out);
}

FormFields formDecode(QByteArrayView encoded)
{
    FormFields fields;
    qsizetype start = 0;
    // Empty input or a trailing "&" gives one last empty pair, which is skipped; start then
    // becomes size + 1 and ends the loop.
    while (start <= encoded.size()) {
        qsizetype end = encoded.indexOf('&', start);
        if (end < 0)
            end = encoded.size();
        const QByteArrayView pair = encoded.sliced(start, end - start);
        if (!pair.isEmpty()) {
            // Only the first "=" separates, so a=b=c gives the name a and the value b=c.
            const qsizetype eq = pair.indexOf('=');
            if (eq < 0)
                fields.append({formDecodeComponent(pair), QString()});
            else
                fields.append(
                    {formDecodeComponent(pair.first(eq)), formDecodeComponent(pair.sliced(eq + 1))});
        }
        start = end + 1;
    }
    return fields;
}

} // namespace vorlu
