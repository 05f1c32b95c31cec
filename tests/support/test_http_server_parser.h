// The fixture server's HTTP/1.1 request parser as pure functions (also the fuzz target's
// subject). Written independently of the application's encoders on purpose: the fixture
// checks the client's bytes on the wire.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

namespace vorlu::test {

enum class ParseStatus { NeedMore, Done, Bad };

struct RequestHead
{
    QByteArray requestLine;
    QByteArray method;
    QByteArray target;
    QByteArray version; // "HTTP/1.1" or "HTTP/1.0"
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 contentLength = 0;
    bool chunked = false;
    bool keepAlive = true;
};

// Largest head accepted; a longer one is Bad.
inline constexpr qsizetype kMaxRequestHead = 64 * 1024;

// Parses the head at the start of `data`. Done: `head` is filled and `consumed` is the head's
// length including the blank line.
ParseStatus parseRequestHead(QByteArrayView data, RequestHead &head, qsizetype &consumed);

// Decodes a chunked body at the start of `data` (trailers skipped). Done: `body` holds the
// decoded bytes and `consumed` the encoded length.
ParseStatus parseChunkedBody(QByteArrayView data, QByteArray &body, qsizetype &consumed);

// "+" as space and %XX (invalid escapes kept as written), then UTF-8.
QString decodeFormComponent(QByteArrayView encoded);
QList<QPair<QString, QString>> decodeForm(QByteArrayView encoded);

// Single "bytes=" range against a resource of `size` bytes. Returns false when the header is
// absent or not understood (serve the whole body); sets `satisfiable` false for a 416.
bool parseRange(QByteArrayView header, qint64 size, qint64 &from, qint64 &to, bool &satisfiable);

} // namespace vorlu::test
