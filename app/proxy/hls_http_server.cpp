/*
 * Serves HTTP/1.x requests on a loopback port and gives each to a handler as an exchange to
 * answer. Bytes gather in the connection's buffer, `readHlsRequestHead` parses one head from it,
 * and `processBuffer` creates the exchange and calls the handler. The handler replies with
 * `answer`, or with `begin`, `write` and `end` for a streamed body. Finishing queues
 * `exchangeDone`, which closes the connection or turns to the next head already buffered. A
 * connection runs one exchange at a time, and `current`, `closing` and a single timer decide what
 * may happen to it next.
 */
#include "proxy/hls_http_server.h"

#include "proxy/hls_ad_proxy.h"

#include "utils/form_encoder.h"

#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace vorlu {

namespace {

// Method and header names must pass this. An empty name fails, and so does one with a space, so
// "Host : a" is refused because its name would be "Host ".
bool isToken(QByteArrayView s)
{
    if (s.isEmpty())
        return false;
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                        || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

QByteArray httpReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    // A code missing from the list still gets a word, so the status line keeps its three parts.
    default:
        return "Status";
    }
}

// Names match without regard to case and the first match wins. A missing header and one with an
// empty value both give an empty result; `has` tells them apart.
QByteArray HlsRequest::header(QByteArrayView name) const
{
    for (const auto &[k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

bool HlsRequest::has(QByteArrayView name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The key is compared as it was sent, undecoded, and the first match wins. The item is cut at its
// first '=', so "k=a=b" gives "a=b". A bare "k" counts as present with an empty value, while an
// absent key gives nullopt.
std::optional<QString> HlsRequest::queryValue(QByteArrayView key) const
{
    for (const QByteArray &item : query.split('&')) {
        const qsizetype eq = item.indexOf('=');
        const QByteArray k = eq < 0 ? item : item.left(eq);
        if (k == key)
            return percentDecode(eq < 0 ? QByteArray() : item.mid(eq + 1));
    }
    return std::nullopt;
}

// The socket of one connection carries its state; "exchangeDone" is invoked by its exchange.
class HlsSocket : public QTcpSocket
{
public:
    HlsSocket(HlsHttpServer *server, Clock &clock)
        : QTcpSocket(server)
        , server(server)
        , clock(clock)
        , idle(clock, this)
    {
        // `HlsExchange` knows its connection just as a QTcpSocket; `wantsMore` finds the server's
        // limits through this property.
        setProperty("vorlu.server", QVariant::fromValue<QObject *>(server));
        idle.setSingleShot(true);
        // One timer serves both the head bound and the idle bound. A running exchange is left
        // alone, however long it takes.
        connect(&idle, &ClockTimer::timeout, this, [this] {
            if (!current)
                abort();
        });
    }
    HlsHttpServer *server;
    Clock &clock;
    // Bytes received but not yet parsed. During an exchange they wait here until `exchangeDone`.
    QByteArray buffer;
    // The exchange being answered; while it is set no further head is parsed.
    QPointer<HlsExchange> current;
    // Set once the connection is to end: `processBuffer` then ignores further input and `makeRoom`
    // passes the connection over.
    bool closing = false;
    // A head has begun (or the connection is new) and must end within the head bound.
    bool inHead = false;
    // Since when the connection waits for a head: its start, or the end of its last answer.
    qint64 waitingSince = 0;
    ClockTimer idle;

    // A new connection: its first head is due within the head bound.
    void awaitFirstHead()
    {
        // With `inHead` set from the start, the first bytes don't restart the bound: the time
        // counts from the connection, not from its first byte.
        waitingSince = clock.monotonicMs();
        inHead = true;
        idle.start(server->limits().headMs);
    }
    // Bytes came while no exchange runs: the first of a head starts its bound.
    void headBytesCame()
    {
        // Later pieces of the same head don't restart the timer, so a head sent byte by byte must
        // still end within one bound.
        if (!inHead && !buffer.isEmpty()) {
            inHead = true;
            idle.start(server->limits().headMs);
        }
    }
    void headEnded()
    {
        inHead = false;
        idle.stop();
    }

    // Runs from the event loop after an exchange has finished. It releases the exchange, then
    // either closes the connection or makes it ready for the next head.
    void exchangeDone()
    {
        HlsExchange *ex = current;
        current = nullptr;
        if (ex)
            ex->deleteLater();
        if (closing || (ex && !ex->m_keepAlive)) {
            closing = true;
            disconnectFromHost();
            return;
        }
        // The wait counts from the end of this answer, which is what `makeRoom` compares. The idle
        // bound applies unless buffered bytes already begin a head, when the head bound takes its
        // place.
        waitingSince = clock.monotonicMs();
        inHead = false;
        idle.start(server->limits().idleMs);
        headBytesCame(); // a head sent before this answer ended
        server->processBuffer(this);
    }
};

// ---------------------------------------------------------------------------------------------
HlsExchange::HlsExchange(QTcpSocket *socket, HlsRequest request, bool keepAlive, bool http10, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_request(std::move(request))
    , m_keepAlive(keepAlive)
    , m_http10(http10)
{}

// `m_keepAlive` must be settled before this call, since the Connection header is derived from it.
// `m_started` is set even if the socket is gone, so a second head is refused either way.
void HlsExchange::writeHead(int status, QList<QPair<QByteArray, QByteArray>> headers)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReason(status) + "\r\n";
    for (const auto &[k, v] : headers)
        head += k + ": " + v + "\r\n";
    head += m_keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    m_started = true;
    if (m_socket)
        m_socket->write(head);
}

void HlsExchange::send()
{
    // Out at once rather than on the socket's next write notification: one turn of the event
    // loop less before the player sees the bytes.
    if (m_socket)
        m_socket->flush();
}

// Sends a complete reply in one call; once a head has gone out it does nothing. For HEAD the
// Content-Length still gives the body's size, but the body is held back.
void HlsExchange::answer(int status, QList<QPair<QByteArray, QByteArray>> headers, const QByteArray &body)
{
    if (m_started)
        return;
    headers.append({"Content-Length", QByteArray::number(body.size())});
    writeHead(status, std::move(headers));
    if (!isHead() && m_socket)
        m_socket->write(body);
    // Set before the flush, which can emit bytesWritten and through it `drained`; a `write` made
    // from there is then dropped.
    m_finished = true;
    send();
    notifyDone();
}

// Starts a streamed reply and picks how its end is marked: by Content-Length when the length is
// known, by closing the connection for HTTP/1.0, otherwise by chunks.
void HlsExchange::begin(int status, QList<QPair<QByteArray, QByteArray>> headers,
                        std::optional<qint64> length)
{
    if (m_started)
        return;
    if (length) {
        headers.append({"Content-Length", QByteArray::number(*length)});
        // A HEAD reply has no body to come, so nothing remains and `end` doesn't take it for a
        // short one.
        m_remaining = isHead() ? 0 : *length;
    } else if (m_http10) {
        m_keepAlive = false; // the end of the body is the end of the connection
    } else {
        headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
        // HEAD announces chunked coding but must not send the closing chunk, so the flag stays
        // false.
        m_chunked = !isHead();
    }
    writeHead(status, std::move(headers));
    send();
}

void HlsExchange::write(const QByteArray &bytes)
{
    // Empty input must be dropped: as a chunk it would have size 0, which marks the end of the
    // body.
    if (!m_started || m_finished || !m_socket || bytes.isEmpty() || isHead())
        return;
    if (m_remaining) {
        // Bytes beyond the announced length are cut off, as the player would read them as the
        // start of the next reply. With 10 announced and two writes of 6, the second sends 4.
        const QByteArray part = bytes.left(*m_remaining);
        *m_remaining -= part.size();
        m_socket->write(part);
    } else if (m_chunked) {
        // The chunk size is in hexadecimal: 26 bytes go out as "1a", CRLF, the bytes, CRLF.
        m_socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
    } else {
        m_socket->write(bytes);
    }
    send();
}

// Ends a reply started with `begin`; before that, or a second time, it does nothing. With 10 bytes
// announced and 7 written, 3 remain and the connection is aborted.
void HlsExchange::end()
{
    if (!m_started || m_finished)
        return;
    if (m_remaining && *m_remaining > 0) {
        // Fewer bytes than announced: the framing is broken, the connection must go.
        abort();
        return;
    }
    if (m_chunked && m_socket)
        m_socket->write("0\r\n\r\n");
    m_finished = true;
    send();
    notifyDone();
}

// Queued, so the exchange isn't released and the next request isn't started while the handler is
// still on the call stack. The socket is the call's context: if it is destroyed first, the call is
// dropped.
void HlsExchange::notifyDone()
{
    if (auto *socket = static_cast<HlsSocket *>(parent()))
        QMetaObject::invokeMethod(
            socket, [socket] { socket->exchangeDone(); }, Qt::QueuedConnection);
}

// Both flags are set first because aborting the socket can emit its `disconnected` at once; the
// slot there sees a finished exchange and doesn't report the loss to the handler that caused it.
void HlsExchange::abort()
{
    m_finished = true;
    m_keepAlive = false;
    if (m_socket)
        m_socket->abort();
}

// Back-pressure for a relay: false once the unsent bytes reach the limit, or when the socket is
// gone. `drained` follows when less than half the limit is left, so with a limit of 100 it comes
// below 50.
bool HlsExchange::wantsMore() const
{
    auto *server = qobject_cast<HlsHttpServer *>(
        m_socket ? m_socket->property("vorlu.server").value<QObject *>() : nullptr);
    const qint64 limit = server ? server->limits().writeBufferBytes : 1024 * 1024;
    return m_socket && m_socket->bytesToWrite() < limit;
}

// ---------------------------------------------------------------------------------------------
namespace {

// Hands over the raw descriptor so that `onSocket` can build an `HlsSocket` in place of
// QTcpServer's own socket. `onIncoming` must be set before listening starts, as calling an empty
// std::function throws.
class Listener : public QTcpServer
{
public:
    std::function<void(qintptr)> onIncoming;

protected:
    void incomingConnection(qintptr descriptor) override { onIncoming(descriptor); }
};

} // namespace

HlsHttpServer::HlsHttpServer(Handler handler, Clock &clock, QObject *parent)
    : HlsHttpServer(std::move(handler), Limits{}, clock, parent)
{}

HlsHttpServer::HlsHttpServer(Handler handler, Limits limits, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_limits(limits)
    , m_clock(clock)
{
    auto *listener = new Listener;
    listener->setParent(this);
    listener->onIncoming = [this](qintptr d) { onSocket(d); };
    m_server = listener;
}

HlsHttpServer::~HlsHttpServer()
{
    // A socket leaves the list as it disconnects: walk a list of its own.
    const QList<QPointer<HlsSocket>> connections = std::exchange(m_connections, {});
    // Aborting here, while the members still exist, matters: the `disconnected` slot uses
    // `m_connections`, and a running exchange learns that its player is gone.
    for (const auto &s : connections) {
        if (s)
            s->abort();
    }
}

bool HlsHttpServer::listen(quint16 port)
{
    // Binds to IPv4 loopback, so other machines can't connect. With port 0 the system picks one,
    // and `port` tells which.
    return m_server->listen(QHostAddress::LocalHost, port);
}

QString HlsHttpServer::errorString() const
{
    return m_server->errorString();
}

quint16 HlsHttpServer::port() const
{
    return m_server->serverPort();
}

int HlsHttpServer::openConnections() const
{
    int n = 0;
    for (const auto &s : m_connections)
        n += s ? 1 : 0;
    return n;
}

// Closes the connection that has waited longest without an exchange; one with a half-sent head
// counts as waiting too. With waits since 500 and 200 and a busy connection, the one from 200
// goes. Returns false if all are busy or closing.
bool HlsHttpServer::makeRoom()
{
    HlsSocket *longest = nullptr;
    for (const auto &s : std::as_const(m_connections)) {
        if (s && !s->current && !s->closing && (!longest || s->waitingSince < longest->waitingSince))
            longest = s;
    }
    if (!longest)
        return false;
    m_connections.removeAll(longest);
    longest->abort();
    return true;
}

void HlsHttpServer::onSocket(qintptr descriptor)
{
    m_connections.removeAll(nullptr);
    auto *socket = new HlsSocket(this, m_clock);
    // No slot is connected yet and the socket isn't listed, so it can be deleted directly.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (m_connections.size() >= m_limits.maxConnections) {
        if (!makeRoom()) {
            qCInfo(lcProxy) << "refused a connection:" << m_connections.size() << "connections busy already";
            socket->abort();
            // The slot that deletes a disconnected socket isn't connected at this point, so it is
            // done here.
            socket->deleteLater();
            return;
        }
        qCInfo(lcProxy) << "closed the connection idle longest for a new one";
    }
    m_connections.append(socket);
    // Answers go out as they are written: the head and the body are written apart, and a
    // player that delays its acknowledgements would otherwise hold each short write back.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->awaitFirstHead();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        socket->buffer += socket->readAll();
        // While an exchange runs nothing parses the buffer, so the head limit isn't applied there;
        // this bounds it instead. With a limit of 8192 bytes, more than 16384 waiting ends the
        // connection.
        if (socket->buffer.size() > m_limits.maxHeadBytes * 2 && socket->current) {
            socket->abort(); // pipelining far beyond one head
            return;
        }
        if (!socket->current) {
            socket->headBytesCame();
            processBuffer(socket);
        }
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
        if (socket->current && socket->bytesToWrite() < m_limits.writeBufferBytes / 2)
            emit socket->current->drained();
    });
    // Clearing `m_socket` turns later writes into no-ops. `disconnected` is emitted just for an
    // unfinished exchange, so a relay can stop; the exchange itself goes with the socket, its
    // parent.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_connections.removeAll(socket);
        socket->idle.stop();
        if (HlsExchange *ex = socket->current) {
            ex->m_socket = nullptr;
            if (!ex->finished())
                emit ex->disconnected();
        }
        socket->deleteLater();
    });
}

// Replies without creating an exchange, so the handler never sees the request. disconnectFromHost
// lets the written reply go out before closing, and clearing the buffer drops anything sent after
// the refused head.
void HlsHttpServer::reject(HlsSocket *s, int status)
{
    qCInfo(lcProxy).noquote() << "refused a request:" << httpReason(status) << status;
    const QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReason(status)
                            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    s->write(head);
    s->closing = true;
    s->buffer.clear();
    s->disconnectFromHost();
}

// Reads one head from the start of the buffer without changing it. `consumed` stays 0 until a
// whole head within the limit is found; a later refusal keeps it, so the caller still removes
// those bytes.
HlsHeadRead readHlsRequestHead(QByteArrayView buffer, int maxHeadBytes)
{
    HlsHeadRead out;
    const auto refuse = [&out](int status) {
        out.status = HlsHeadRead::Status::Reject;
        out.rejectStatus = status;
        out.request = {};
        return out;
    };
    const qsizetype end = buffer.indexOf(QByteArrayView("\r\n\r\n"));
    // Every line of a head ends in CRLF; a bare LF is refused at once.
    const QByteArrayView scanned = buffer.first(end < 0 ? buffer.size() : end);
    // Checked before the head is complete, as a sender using bare LF might never send the blank
    // line awaited here. Bytes after the head's end aren't examined.
    for (qsizetype i = 0; i < scanned.size(); ++i) {
        if (scanned[i] == '\n' && (i == 0 || scanned[i - 1] != '\r'))
            return refuse(400);
    }
    if (end < 0) {
        if (buffer.size() > maxHeadBytes)
            return refuse(431);
        return out;
    }
    // The limit includes the closing blank line: with 100 allowed, an `end` of 96 passes and 97 is
    // refused.
    if (end + 4 > maxHeadBytes)
        return refuse(431);
    out.consumed = end + 4;
    const QByteArray head = buffer.first(end).toByteArray();

    const QList<QByteArray> lines = head.split('\n');
    HlsRequest &req = out.request;
    QByteArray version;
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // Splitting at LF leaves a CR on each line but the last, whose CRLF was cut off with the
        // blank line: "GET / HTTP/1.1\r" and then "Host: a".
        if (i < lines.size() - 1 || head.endsWith('\r')) {
            if (!line.endsWith('\r'))
                return refuse(400);
            line.chop(1);
        }
        if (line.contains('\r') || line.contains('\0'))
            return refuse(400);
        if (i == 0) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/'))
                return refuse(400);
            req.method = parts[0];
            req.target = parts[1];
            version = parts[2];
            // "HTTP/2.0" gets 505, a word that isn't an HTTP version 400.
            if (version != "HTTP/1.1" && version != "HTTP/1.0")
                return refuse(version.startsWith("HTTP/") ? 505 : 400);
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon))) // also refuses obsolete line folding
            return refuse(400);
        req.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    // Just the first '?' separates: "/s?d=1?2" gives the path "/s" and the query "d=1?2".
    const qsizetype q = req.target.indexOf('?');
    req.path = q < 0 ? req.target : req.target.left(q);
    req.query = q < 0 ? QByteArray() : req.target.mid(q + 1);

    if (req.method != "GET" && req.method != "HEAD")
        return refuse(405);
    // No request bodies: they cannot be framed safely here.
    if (req.has("transfer-encoding") || (req.has("content-length") && req.header("content-length") != "0"))
        return refuse(400);
    // HTTP/1.0 connections close after one answer, even if the request asks for keep-alive.
    out.keepAlive = version == "HTTP/1.1" && !req.header("connection").toLower().contains("close");
    out.http10 = version == "HTTP/1.0";
    out.status = HlsHeadRead::Status::Request;
    return out;
}

// Starts the next exchange if a whole head is buffered. Called when bytes arrive and again after
// each exchange, so requests sent ahead are answered in order.
void HlsHttpServer::processBuffer(HlsSocket *s)
{
    if (s->current || s->closing || s->buffer.isEmpty())
        return;
    HlsHeadRead read = readHlsRequestHead(s->buffer, m_limits.maxHeadBytes);
    // Done for refused heads too. An incomplete head consumes nothing and leaves its timer
    // running.
    if (read.consumed > 0) {
        s->buffer.remove(0, read.consumed);
        s->headEnded();
    }
    if (read.status == HlsHeadRead::Status::NeedMore)
        return;
    if (read.status == HlsHeadRead::Status::Reject) {
        reject(s, read.rejectStatus);
        return;
    }
    auto *ex = new HlsExchange(s, std::move(read.request), read.keepAlive, read.http10, s);
    // Set before the handler runs, since it may answer at once and `exchangeDone` finds the
    // exchange through this pointer.
    s->current = ex;
    m_handler(ex);
}

} // namespace vorlu
