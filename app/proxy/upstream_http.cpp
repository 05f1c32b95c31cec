/*
 * Writes HTTP/1.1 requests and interprets the answers, working on byte buffers and leaving sockets
 * to the caller. An answer goes through in order: upstreamHeadEnd finds the blank line,
 * readUpstreamHead parses what precedes it, upstreamRedirect and upstreamFraming read the parsed
 * head, and relayedAnswer picks the fields to pass on. A chunked body then goes through
 * ChunkedDecoder::next, which must be given the bytes in order, minus what earlier steps consumed.
 * decodeContent instead needs a complete body. Apart from the language list cached by
 * upstreamRequest, only the decoder keeps state between calls.
 */
#include "proxy/upstream_http.h"

#include <QLocale>

#include <zlib.h>

namespace vorlu {

namespace {

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// Guards field names in both directions: those parsed from answers and trailers, and those written
// into requests. An empty name is no token.
bool isToken(QByteArrayView s)
{
    if (s.isEmpty())
        return false;
    for (const char c : s) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Strips only spaces and tabs and returns a view into the same bytes, so the caller's buffer must
// outlive the result.
QByteArrayView trimmedSpaces(QByteArrayView s)
{
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

// A line without its LF and an optional CR before it; false when a CR or NUL is left inside.
bool cleanLine(QByteArrayView &line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return !line.contains('\r') && !line.contains('\0');
}

// "HTTP/1.x SSS[ reason]".
bool readStatusLine(QByteArrayView line, UpstreamHead &head)
{
    // Twelve bytes is the shortest valid line, "HTTP/1.1 200", so this size check must come first:
    // it keeps the indexes up to 11 in range. The reason may be missing, but anything after the
    // status must start with a space.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !isDigit(line[7]) || line[8] != ' ')
        return false;
    if (!isDigit(line[9]) || !isDigit(line[10]) || !isDigit(line[11]))
        return false;
    if (line.size() > 12 && line[12] != ' ')
        return false;
    head.minorVersion = line[7] - '0';
    head.status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    return head.status >= 100 && head.status <= 599;
}

// One decimal length of at most 18 digits (no sign, no spaces).
bool readLength(QByteArrayView s, qint64 &out)
{
    // Eighteen digits stay below the qint64 maximum of about 9.2e18, so the sum below cannot
    // overflow. `out` is written only on success.
    if (s.isEmpty() || s.size() > 18)
        return false;
    qint64 n = 0;
    for (const char c : s) {
        if (!isDigit(c))
            return false;
        n = n * 10 + (c - '0');
    }
    out = n;
    return true;
}

} // namespace

QByteArray UpstreamHead::header(QByteArrayView name) const
{
    QByteArray out;
    bool found = false;
    for (const auto &[k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // The separator depends on `found`, not on `out` being empty, so an empty first value
        // still counts: "" and "a" give ", a".
        if (found)
            out += ", ";
        out += v;
        found = true;
    }
    return out;
}

bool UpstreamHead::has(QByteArrayView name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The scan restarts two bytes before `from` because the last look may have stopped inside the
// blank line. With 40 bytes ending in LF CR, the next look starts at 38, sees the LF arriving at
// 40 and returns 41.
qsizetype upstreamHeadEnd(QByteArrayView buffer, qsizetype from)
{
    // The head ends at the first empty line: LF then LF, or LF then CRLF.
    for (qsizetype i = qMax<qsizetype>(0, from - 2); i < buffer.size(); ++i) {
        if (buffer[i] != '\n')
            continue;
        if (i + 1 < buffer.size() && buffer[i + 1] == '\n')
            return i + 2;
        if (i + 2 < buffer.size() && buffer[i + 1] == '\r' && buffer[i + 2] == '\n')
            return i + 3;
    }
    return -1;
}

UpstreamHeadRead readUpstreamHead(QByteArrayView buffer, int maxHeadBytes)
{
    UpstreamHeadRead out;
    // Clears the partly filled head too, so a malformed result carries no fields from the lines
    // that did parse.
    const auto malformed = [&out] {
        out.status = UpstreamHeadRead::Status::Malformed;
        out.consumed = 0;
        out.head = {};
        return out;
    };
    const qsizetype end = upstreamHeadEnd(buffer, 0);
    // Without a blank line the answer is merely incomplete, until the buffer outgrows the limit;
    // then waiting stops and it counts as malformed.
    if (end < 0)
        return buffer.size() > maxHeadBytes ? malformed() : out;
    if (end > maxHeadBytes)
        return malformed();

    UpstreamHead &head = out.head;
    qsizetype pos = 0;
    bool first = true;
    while (true) {
        // A line feed is found on each pass, because `end` proved that a blank line exists and the
        // loop stops there.
        const qsizetype nl = buffer.indexOf('\n', pos);
        QByteArrayView line = buffer.sliced(pos, nl - pos);
        pos = nl + 1;
        if (!cleanLine(line))
            return malformed();
        if (first) {
            if (!readStatusLine(line, head))
                return malformed();
            first = false;
            continue;
        }
        if (line.isEmpty())
            break;
        if (line.front() == ' ' || line.front() == '\t') {
            // Obsolete line folding continues the previous field's value after one space.
            if (head.headers.isEmpty())
                return malformed();
            const QByteArrayView more = trimmedSpaces(line);
            QByteArray &value = head.headers.last().second;
            // A folded line holding only blanks adds nothing, and an empty value takes the
            // continuation without a leading space.
            if (!more.isEmpty())
                value += (value.isEmpty() ? QByteArray() : QByteArray(" ")) + more.toByteArray();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // Covers a missing colon (-1) and an empty name (0). The token check also rejects a space
        // between name and colon.
        if (colon <= 0 || !isToken(line.first(colon)))
            return malformed();
        head.headers.append(
            {line.first(colon).toByteArray(), trimmedSpaces(line.sliced(colon + 1)).toByteArray()});
    }
    out.consumed = end;
    out.status = UpstreamHeadRead::Status::Head;
    return out;
}

UpstreamFraming upstreamFraming(const UpstreamHead &head, bool headRequest)
{
    UpstreamFraming f;
    // These answers have no body whatever their length fields say, so this test precedes both of
    // them and leaves Kind::None.
    if (headRequest || head.status < 200 || head.status == 204 || head.status == 304)
        return f;
    // Transfer-Encoding is tested first, so a Content-Length beside it is ignored. Only the last
    // coding counts: "gzip, chunked" is Chunked. With no comma lastIndexOf gives -1 and the slice
    // starts at 0.
    if (head.has("transfer-encoding")) {
        const QByteArray codings = head.header("transfer-encoding");
        const qsizetype comma = codings.lastIndexOf(',');
        const QByteArrayView last = trimmedSpaces(QByteArrayView(codings).sliced(comma + 1));
        f.kind = last.compare("chunked", Qt::CaseInsensitive) == 0 ? UpstreamFraming::Kind::Chunked
                                                                   : UpstreamFraming::Kind::UntilClose;
        return f;
    }
    if (head.has("content-length")) {
        bool any = false;
        qint64 length = 0;
        // header() joins repeated fields with commas, so two fields of 5 and one field "5, 5" are
        // both read as the parts 5 and 5. An empty value yields one empty part, which readLength
        // rejects.
        for (const QByteArray &part : head.header("content-length").split(',')) {
            qint64 n = 0;
            if (!readLength(trimmedSpaces(part), n) || (any && n != length)) {
                f.kind = UpstreamFraming::Kind::Malformed;
                return f;
            }
            length = n;
            any = true;
        }
        f.kind = UpstreamFraming::Kind::Length;
        f.length = length;
        return f;
    }
    f.kind = UpstreamFraming::Kind::UntilClose;
    return f;
}

QUrl upstreamRedirect(const UpstreamHead &head, const QUrl &from)
{
    const int s = head.status;
    if (s != 301 && s != 302 && s != 303 && s != 307 && s != 308)
        return {};
    const QByteArray location = head.header("location").trimmed();
    if (location.isEmpty())
        return {};
    const QUrl to = QUrl::fromEncoded(location, QUrl::TolerantMode);
    if (!to.isValid())
        return {};
    return from.resolved(to);
}

QByteArray upstreamRequest(QByteArrayView method, const QUrl &url,
                           const QList<QPair<QByteArray, QByteArray>> &headers)
{
    // Built on the first call and kept for the life of the process, so a later locale change is
    // not seen. "de_DE" becomes "de-DE,en,*", "en_US" becomes "en-US,*".
    static const QByteArray languages = [] {
        const QString name = QLocale::system().name().replace(u'_', u'-');
        if (name == u"C")
            return QByteArray("en,*");
        if (name.startsWith(u"en-"))
            return (name + QStringLiteral(",*")).toLatin1();
        return (name + QStringLiteral(",en,*")).toLatin1();
    }();
    // These defaults go in first so that a caller's field of the same name replaces them in the
    // loop below.
    QList<QPair<QByteArray, QByteArray>> fields{{"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
    for (const auto &field : headers) {
        const QByteArray &name = field.first, &value = field.second;
        if (!isToken(name) || value.contains('\r') || value.contains('\n') || value.contains('\0'))
            continue;
        // Removing before appending keeps one field per name, in the place and spelling of the
        // last one given.
        fields.removeIf([&name](const auto &f) { return f.first.compare(name, Qt::CaseInsensitive) == 0; });
        fields.append(field);
    }
    const auto given = [&fields](QByteArrayView name) {
        for (const auto &f : fields) {
            if (f.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    if (!given("connection"))
        fields.append({QByteArray("Connection"), QByteArray("Keep-Alive")});
    if (!given("accept-language"))
        fields.append({QByteArray("Accept-Language"), languages});
    if (!given("user-agent"))
        fields.append({QByteArray("User-Agent"), QByteArray("Mozilla/5.0")});

    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl returns an IPv6 host without its brackets; they are put back so that its colons are not
    // taken for the port separator.
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port(80) != 80)
        host += ':' + QByteArray::number(url.port());

    QByteArray out;
    out.reserve(256 + target.size());
    out += method;
    out += ' ' + target + " HTTP/1.1\r\n";
    // A Host the source asks for replaces ours, as it does with Qt's client.
    if (!given("host"))
        out += "Host: " + host + "\r\n";
    for (const auto &[name, value] : fields)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    return out;
}

namespace {

// One inflate of `in` onto `out`: `windowBits` 15 + 32 reads zlib and gzip wrappers, -15 raw
// deflate; gzip members that follow one another are all read.
bool inflateInto(QByteArrayView in, int windowBits, qsizetype maxBytes, QByteArray &out)
{
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    z.avail_in = uInt(in.size());
    char buffer[16 * 1024];
    bool ok = false;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        const int r = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof buffer - z.avail_out);
        // Checked before appending, so `out` never grows past `maxBytes`, and a small body that
        // expands enormously stops within one 16 KiB buffer of the limit.
        if (out.size() + produced > maxBytes)
            break;
        out.append(buffer, produced);
        if (r == Z_STREAM_END) {
            // Success needs both the end of the stream and no input left. Empty input never
            // reaches the end and fails.
            if (z.avail_in == 0) {
                ok = true;
                break;
            }
            // Another gzip member; anything else after the end is malformed.
            if (windowBits < 0 || inflateReset(&z) != Z_OK)
                break;
            continue;
        }
        // Z_BUF_ERROR with input left cannot happen; without input left the body was cut.
        if (r != Z_OK)
            break;
    }
    inflateEnd(&z);
    return ok;
}

} // namespace

std::optional<QByteArray> decodeContent(QByteArrayView coding, QByteArrayView body, qsizetype maxBytes)
{
    QList<QByteArray> codings;
    for (const QByteArray &c : coding.toByteArray().split(',')) {
        const QByteArray name = trimmedSpaces(c).toByteArray().toLower();
        // Prepending reverses the list, since codings are named in the order they were applied:
        // "deflate, gzip" is undone as gzip, then deflate.
        if (!name.isEmpty() && name != "identity")
            codings.prepend(name);
    }
    QByteArray bytes = body.toByteArray();
    for (const QByteArray &c : std::as_const(codings)) {
        QByteArray out;
        if (c == "gzip" || c == "x-gzip") {
            if (!inflateInto(bytes, 15 + 32, maxBytes, out))
                return std::nullopt;
        } else if (c == "deflate") {
            if (!inflateInto(bytes, 15, maxBytes, out)) {
                // The failed zlib attempt may have left bytes in `out`; they must go before the
                // raw attempt, as inflateInto appends.
                out.clear();
                if (!inflateInto(bytes, -15, maxBytes, out))
                    return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
        bytes = std::move(out);
    }
    // Needed for a body with no coding to undo, which has not passed through inflateInto's limit.
    if (bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
}

RelayedAnswer relayedAnswer(int status, const std::optional<QByteArray> &contentType,
                            const std::optional<QByteArray> &contentLength,
                            const std::optional<QByteArray> &contentRange)
{
    RelayedAnswer out;
    if (contentType)
        out.headers.append({QByteArray("Content-Type"), *contentType});
    // An unusable length is left out and does not fail the answer. "5, 5" does not parse here;
    // UpstreamRelay then sets the length from the framing.
    if (contentLength) {
        bool ok = false;
        const qint64 n = contentLength->toLongLong(&ok);
        if (ok && n >= 0)
            out.length = n;
    }
    if (status == 206) {
        if (contentRange)
            out.headers.append({QByteArray("Content-Range"), *contentRange});
        out.headers.append({QByteArray("Accept-Ranges"), QByteArray("bytes")});
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
ChunkedDecoder::Step ChunkedDecoder::fail()
{
    // Bad is final: each later next() reports Malformed and consumes nothing.
    m_state = State::Bad;
    m_line.clear();
    return {Status::Malformed, 0, {}};
}

// Collects a line across calls in m_line, without its LF but with any CR, which cleanLine removes
// later. `consumed` is -1 when the line is over the limit, and next() turns that into a failure.
bool ChunkedDecoder::lineEnded(QByteArrayView in, qsizetype &consumed, qsizetype limit)
{
    const qsizetype nl = in.indexOf('\n');
    const qsizetype take = nl < 0 ? in.size() : nl + 1;
    if (m_line.size() + take > limit + 2) { // room for the CRLF
        consumed = -1;
        return false;
    }
    m_line.append(in.first(nl < 0 ? take : nl));
    consumed = take;
    return nl >= 0;
}

ChunkedDecoder::Step ChunkedDecoder::next(QByteArrayView in)
{
    if (m_state == State::Bad)
        return {Status::Malformed, 0, {}};
    if (m_state == State::Done)
        return {Status::Done, 0, {}};
    if (in.isEmpty())
        return {};
    if (m_state == State::Data) {
        // m_left is above zero here, since a chunk of size 0 goes to Trailers. The payload is
        // returned as a view, so it must be used before the input buffer changes.
        const qsizetype n = qsizetype(qMin<qint64>(m_left, in.size()));
        m_left -= n;
        if (m_left == 0)
            m_state = State::DataEnd;
        return {Status::Progress, n, in.first(n)};
    }
    qsizetype consumed = 0;
    // After the payload only a line break may follow, so the limit of 0 leaves just the two bytes
    // of CRLF.
    const qsizetype limit = m_state == State::DataEnd ? 0 : m_state == State::Size ? kMaxLine : kMaxTrailers;
    const bool ended = lineEnded(in, consumed, limit);
    if (consumed < 0)
        return fail();
    if (!ended)
        return {Status::Progress, consumed, {}};
    QByteArrayView line = m_line;
    if (!cleanLine(line))
        return fail();
    switch (m_state) {
    case State::Size: {
        // chunk-size [ chunk-ext ]: hex digits, then nothing, or spaces and ";" extensions.
        qint64 size = 0;
        qsizetype i = 0;
        for (; i < line.size(); ++i) {
            const char c = line[i];
            const int digit = isDigit(c)               ? c - '0'
                              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : -1;
            if (digit < 0)
                break;
            // At most 15 hex digits, leading zeros included, keep the size below 2^60 and so
            // within qint64.
            if (i >= 15)
                return fail(); // beyond any body this relays
            size = size * 16 + digit;
        }
        if (i == 0)
            return fail();
        // For "1a;x=1" the loop stops at i = 2 with size 1 * 16 + 10 = 26, and the rest, ";x=1",
        // is accepted and ignored.
        const QByteArrayView rest = trimmedSpaces(line.sliced(i));
        if (!rest.isEmpty() && rest.front() != ';')
            return fail();
        m_left = size;
        m_state = size == 0 ? State::Trailers : State::Data;
        break;
    }
    case State::DataEnd:
        if (!line.isEmpty())
            return fail();
        m_state = State::Size;
        break;
    case State::Trailers: {
        if (line.isEmpty()) {
            m_state = State::Done;
            m_line.clear();
            return {Status::Done, consumed, {}};
        }
        // Adds up across lines, because lineEnded bounds only one line at a time. Trailers are
        // checked for form and then dropped.
        m_trailers += m_line.size();
        const qsizetype colon = line.indexOf(':');
        if (m_trailers > kMaxTrailers || colon <= 0 || !isToken(line.first(colon)))
            return fail();
        break;
    }
    // Not reached: next() has already returned for these three states.
    case State::Data:
    case State::Done:
    case State::Bad:
        break;
    }
    // `line` is a view into m_line, so the buffer may be emptied only once the switch is done with
    // it.
    m_line.clear();
    return {Status::Progress, consumed, {}};
}

} // namespace vorlu
