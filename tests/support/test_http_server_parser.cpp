/*
 * Turns raw request bytes into a head, a body, form items and a byte range, using functions that
 * keep no state between calls. A caller parses the head first, then uses its contentLength or
 * chunked flag to find the body that starts at `consumed`. Incomplete input gives NeedMore and
 * leaves the outputs untouched, so the same buffer can be parsed again from its start once it has
 * grown. The form and range functions work separately on strings taken from a parsed request.
 */
#include "test_http_server_parser.h"

namespace vorlu::test {

namespace {

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView s)
{
    if (s.isEmpty())
        return false;
    for (char c : s) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

QByteArrayView trimmed(QByteArrayView s)
{
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

// Accepts digits only: no sign, blank or empty text. The cap of 18 digits keeps the largest value,
// 10^18 - 1, within qint64, so the loop needs no overflow check. `out` is written only on success.
bool parseDecimal(QByteArrayView s, qint64 &out)
{
    if (s.isEmpty() || s.size() > 18)
        return false;
    qint64 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Compares whole comma-separated elements, ignoring case and surrounding blanks, so "closed" does
// not match "close".
bool containsToken(QByteArrayView list, QByteArrayView token)
{
    qsizetype start = 0;
    // `<=` also visits an empty last element; the loop still ends, because a missing comma sets
    // start to size + 1.
    while (start <= list.size()) {
        qsizetype comma = list.indexOf(',', start);
        if (comma < 0)
            comma = list.size();
        if (trimmed(list.sliced(start, comma - start)).compare(token, Qt::CaseInsensitive) == 0)
            return true;
        start = comma + 1;
    }
    return false;
}

} // namespace

ParseStatus parseRequestHead(QByteArrayView data, RequestHead &head, qsizetype &consumed)
{
    // Tolerate blank lines before the request line (RFC 9112 section 2.2).
    qsizetype pos = 0;
    while (pos + 1 < data.size() && data[pos] == '\r' && data[pos + 1] == '\n')
        pos += 2;
    const qsizetype end = data.indexOf("\r\n\r\n", pos);
    // Without the blank line the head is incomplete, and the size limit stops a peer from making
    // the buffer grow forever.
    if (end < 0)
        return data.size() > kMaxRequestHead ? ParseStatus::Bad : ParseStatus::NeedMore;
    if (end - pos > kMaxRequestHead)
        return ParseStatus::Bad;

    // Clears what an earlier request left in a reused `head`. From here on a Bad result can leave
    // it partly filled.
    head = RequestHead{};
    const QByteArrayView block = data.sliced(pos, end - pos);
    qsizetype lineEnd = block.indexOf("\r\n");
    if (lineEnd < 0)
        lineEnd = block.size();
    const QByteArrayView line = block.first(lineEnd);
    const qsizetype sp1 = line.indexOf(' ');
    const qsizetype sp2 = sp1 < 0 ? -1 : line.indexOf(' ', sp1 + 1);
    // Exactly two spaces, with a non-empty method and target. "GET /a HTTP/1.1" gives sp1 = 3 and
    // sp2 = 6; a missing second space gives sp2 = -1 and fails the same test.
    if (sp1 <= 0 || sp2 <= sp1 + 1 || line.indexOf(' ', sp2 + 1) >= 0)
        return ParseStatus::Bad;
    const QByteArrayView method = line.first(sp1);
    const QByteArrayView target = line.sliced(sp1 + 1, sp2 - sp1 - 1);
    const QByteArrayView version = line.sliced(sp2 + 1);
    if (!isToken(method) || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return ParseStatus::Bad;
    for (char c : target) {
        // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative
        // and be refused as control characters only by accident.
        if (uchar(c) <= 0x20 || uchar(c) >= 0x7f)
            return ParseStatus::Bad;
    }
    head.requestLine = line.toByteArray();
    head.method = method.toByteArray();
    head.target = target.toByteArray();
    head.version = version.toByteArray();
    // The version sets the default, which a Connection header below may override.
    head.keepAlive = version == "HTTP/1.1";

    bool haveLength = false;
    qsizetype start = lineEnd + 2;
    while (start < block.size()) {
        qsizetype next = block.indexOf("\r\n", start);
        if (next < 0)
            next = block.size();
        const QByteArrayView field = block.sliced(start, next - start);
        start = next + 2;
        const qsizetype colon = field.indexOf(':');
        // A space is not a token character, so this also refuses "Name : value" and folded
        // continuation lines that begin with a blank.
        if (colon <= 0 || !isToken(field.first(colon)))
            return ParseStatus::Bad;
        const QByteArrayView name = field.first(colon);
        const QByteArrayView value = trimmed(field.sliced(colon + 1));
        // Lines are split at CRLF pairs only, so a lone CR or LF can still be inside a value.
        for (char c : value) {
            if (c == '\r' || c == '\n' || c == '\0')
                return ParseStatus::Bad;
        }
        head.headers.append({name.toByteArray(), value.toByteArray()});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            qint64 length = 0;
            // Repeated lengths must agree. haveLength is needed because 0 is both a valid length
            // and the field's default.
            if (!parseDecimal(value, length) || (haveLength && length != head.contentLength))
                return ParseStatus::Bad;
            head.contentLength = length;
            haveLength = true;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            if (!containsToken(value, "chunked"))
                return ParseStatus::Bad;
            head.chunked = true;
        } else if (name.compare("Connection", Qt::CaseInsensitive) == 0) {
            if (containsToken(value, "close"))
                head.keepAlive = false;
            else if (containsToken(value, "keep-alive"))
                head.keepAlive = true;
        }
    }
    // Both framings at once is a smuggling vector: refuse it.
    if (head.chunked && haveLength)
        return ParseStatus::Bad;
    // Counted from the start of `data`, so skipped leading blank lines are included; the body
    // begins here.
    consumed = end + 4;
    return ParseStatus::Done;
}

// Decodes into a local buffer and hands it over only at the final chunk. "4\r\nWiki\r\n0\r\n\r\n"
// yields "Wiki" with consumed = 14.
ParseStatus parseChunkedBody(QByteArrayView data, QByteArray &body, qsizetype &consumed)
{
    QByteArray out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return data.size() - pos > 1024 ? ParseStatus::Bad : ParseStatus::NeedMore;
        QByteArrayView sizeText = data.sliced(pos, lineEnd - pos);
        // Chunk extensions after ";" are dropped.
        const qsizetype semi = sizeText.indexOf(';');
        if (semi >= 0)
            sizeText = sizeText.first(semi);
        sizeText = trimmed(sizeText);
        // Fifteen hex digits stay below 2^60, so neither the size nor the later size + 2 can
        // overflow.
        if (sizeText.isEmpty() || sizeText.size() > 15)
            return ParseStatus::Bad;
        qint64 size = 0;
        for (char c : sizeText) {
            const int v = hexValue(c);
            if (v < 0)
                return ParseStatus::Bad;
            size = size * 16 + v;
        }
        pos = lineEnd + 2;
        // The zero chunk ends the data; the inner loop leaves only by returning.
        if (size == 0) {
            // Trailers up to the blank line.
            for (;;) {
                const qsizetype trailerEnd = data.indexOf("\r\n", pos);
                if (trailerEnd < 0)
                    return ParseStatus::NeedMore;
                const bool blank = trailerEnd == pos;
                pos = trailerEnd + 2;
                if (blank) {
                    body = std::move(out);
                    consumed = pos;
                    return ParseStatus::Done;
                }
            }
        }
        // Waits for the chunk's closing CRLF too, which makes the two index reads below valid.
        if (data.size() - pos < size + 2)
            return ParseStatus::NeedMore;
        if (data[pos + size] != '\r' || data[pos + size + 1] != '\n')
            return ParseStatus::Bad;
        out += data.sliced(pos, size);
        pos += size + 2;
    }
}

// Collects bytes first and converts once at the end, since one character may span several escapes:
// "%C3%A9" becomes a single letter. "%2B" gives a literal plus, and a cut-off "%4" stays as
// written.
QString decodeFormComponent(QByteArrayView encoded)
{
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0
                   && hexValue(encoded[i + 2]) >= 0) {
            bytes += char(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
            i += 2;
        } else {
            bytes += c;
        }
    }
    return QString::fromUtf8(bytes);
}

// Splits before decoding, so an encoded "&" or "=" stays inside its item. "a=1&&c=x=y" gives (a,
// 1) and (c, x=y): empty items are skipped and only the first "=" separates.
QList<QPair<QString, QString>> decodeForm(QByteArrayView encoded)
{
    QList<QPair<QString, QString>> items;
    qsizetype start = 0;
    while (start < encoded.size()) {
        qsizetype amp = encoded.indexOf('&', start);
        if (amp < 0)
            amp = encoded.size();
        const QByteArrayView item = encoded.sliced(start, amp - start);
        start = amp + 1;
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf('=');
        if (eq < 0)
            items.append({decodeFormComponent(item), QString()});
        else
            items.append({decodeFormComponent(item.first(eq)), decodeFormComponent(item.sliced(eq + 1))});
    }
    return items;
}

// `from` and `to` are inclusive and are set only when the result is true and `satisfiable` is
// true.
bool parseRange(QByteArrayView header, qint64 size, qint64 &from, qint64 &to, bool &satisfiable)
{
    header = trimmed(header);
    if (!header.startsWith("bytes="))
        return false;
    const QByteArrayView spec = trimmed(header.sliced(6));
    if (spec.contains(','))
        return false; // one range only; serve the whole body
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return false;
    const QByteArrayView first = trimmed(spec.first(dash));
    const QByteArrayView last = trimmed(spec.sliced(dash + 1));
    qint64 a = 0;
    qint64 b = 0;
    satisfiable = true;
    // Suffix form, the last b bytes: "bytes=-500" of 2000 gives 1500 to 1999. A suffix longer than
    // the resource is clamped to its start.
    if (first.isEmpty()) {
        if (!parseDecimal(last, b))
            return false;
        if (b == 0 || size == 0) {
            satisfiable = false;
            return true;
        }
        from = qMax<qint64>(0, size - b);
        to = size - 1;
        return true;
    }
    if (!parseDecimal(first, a))
        return false;
    // An open end skips the b < a test, so a start beyond the resource reaches the unsatisfiable
    // case below instead of being taken for bad syntax.
    if (last.isEmpty())
        b = size - 1;
    else if (!parseDecimal(last, b) || b < a)
        return false;
    if (a >= size) {
        satisfiable = false;
        return true;
    }
    from = a;
    // An end past the resource is shortened: "bytes=100-5000" of 2000 gives 100 to 1999.
    to = qMin(b, size - 1);
    return true;
}

} // namespace vorlu::test
