// The proxy's own HTTP/1.1 reading of an upstream answer, without sockets: the response head
// (bounded, strict about the status line and field names), the body's framing, and an
// incremental chunked decoder. The segment relay feeds them what its socket read.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QUrl>
#include <optional>

namespace vorlu {

struct UpstreamHead
{
    int status = 0;
    int minorVersion = 1; // HTTP/1.<minorVersion>
    QList<QPair<QByteArray, QByteArray>> headers;
    // Every value of the field, case of the name ignored, joined with ", "; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool has(QByteArrayView name) const;
};

// What one look at the bytes read so far found: not yet a whole head, a head (`consumed` counts
// it with its blank line), or a malformed or oversized one.
struct UpstreamHeadRead
{
    enum class Status { NeedMore, Head, Malformed };
    Status status = Status::NeedMore;
    qsizetype consumed = 0;
    UpstreamHead head;
};

// Lines end in CRLF or a bare LF; "HTTP/1.x", a three-digit status 100..599 and a reason;
// field names are tokens with the colon right after them; obsolete line folding is read as a
// space; a bare CR or a NUL is malformed; the head with its blank line is at most
// `maxHeadBytes`.
UpstreamHeadRead readUpstreamHead(QByteArrayView buffer, int maxHeadBytes);
// Where the head ends (just after its empty line), looking from `from` on (the size the buffer
// had at the last look, so a head that arrives in pieces is scanned once); -1 before that.
qsizetype upstreamHeadEnd(QByteArrayView buffer, qsizetype from);

// The request for an http:// upstream as the application's network stack writes it: the
// origin-form target, Host (the port only when not 80), no caching, the given headers in order
// (a later one replaces an earlier of the same name; names that are no token and values with
// line breaks are left out), then keep-alive, the system's languages and a User-Agent unless
// one was given.
QByteArray upstreamRequest(QByteArrayView method, const QUrl &url,
                           const QList<QPair<QByteArray, QByteArray>> &headers);

// How the body of an answer ends.
struct UpstreamFraming
{
    enum class Kind { None, Length, Chunked, UntilClose, Malformed };
    Kind kind = Kind::None;
    qint64 length = 0; // Kind::Length
};

// No body for HEAD, 1xx, 204 and 304; Transfer-Encoding ending in "chunked" is chunked (any
// other coding reads until close); else a Content-Length (several equal values count as one,
// differing or non-numeric ones are malformed); else until close.
UpstreamFraming upstreamFraming(const UpstreamHead &head, bool headRequest);

// The redirect target of a 301, 302, 303, 307 or 308 answer resolved against `from`; empty
// when the answer is no redirect or names no address.
QUrl upstreamRedirect(const UpstreamHead &head, const QUrl &from);

// What the player is told of an upstream answer, whichever client read it: the type, and for a
// part its range with "Accept-Ranges: bytes"; the length when the upstream gave a valid one.
struct RelayedAnswer
{
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<qint64> length;
};
RelayedAnswer relayedAnswer(int status, const std::optional<QByteArray> &contentType,
                            const std::optional<QByteArray> &contentLength,
                            const std::optional<QByteArray> &contentRange);

// A body read whole in the content coding its answer names (the Content-Encoding value):
// "gzip" or "x-gzip" (members one after another), "deflate" (zlib-wrapped, or raw as some
// servers send it), "identity" or nothing; several codings are undone last first. None for
// another coding, a malformed or cut body, or one that decodes to more than `maxBytes`.
std::optional<QByteArray> decodeContent(QByteArrayView coding, QByteArrayView body, qsizetype maxBytes);

// Decodes a chunked body as its bytes arrive. Each call takes bytes from the front of `in` and
// either hands back payload bytes (a view into `in`), or consumes framing, or reports the end
// (last chunk and trailers read) or a malformed body. Size lines and trailers are bounded.
class ChunkedDecoder
{
public:
    enum class Status { Progress, Done, Malformed };
    struct Step
    {
        Status status = Status::Progress;
        qsizetype consumed = 0;
        QByteArrayView data; // payload, the first `data.size()` bytes of what was consumed
    };
    static constexpr qsizetype kMaxLine = 4096;      // a size line with its extensions
    static constexpr qsizetype kMaxTrailers = 65536; // every trailer line together

    Step next(QByteArrayView in);
    bool done() const { return m_state == State::Done; }

private:
    enum class State { Size, Data, DataEnd, Trailers, Done, Bad };
    Step fail();
    bool lineEnded(QByteArrayView in, qsizetype &consumed, qsizetype limit);

    State m_state = State::Size;
    qint64 m_left = 0; // payload bytes left in the current chunk
    QByteArray m_line; // the part of a line read so far
    qsizetype m_trailers = 0;
};

} // namespace vorlu
