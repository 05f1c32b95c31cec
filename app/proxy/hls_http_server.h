// A small, strict HTTP/1.1 server on 127.0.0.1 for the HLS proxy: bounded request heads,
// GET and HEAD only, no request bodies, keep-alive with Content-Length, chunked or close
// framing, a connection cap and an idle limit, and streamed answers with back-pressure.
// A head must arrive whole within a short time, so a caller that sends nothing or sends slowly
// holds its connection only briefly; at the cap the connection idle longest makes room for a
// new one, so the player's requests are served while other callers hold connections.
// GUI thread (the proxy runs there).
#pragma once

#include "utils/clock.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <optional>

namespace vorlu {

class ClockTimer;

struct HlsRequest
{
    QByteArray method; // GET or HEAD
    QByteArray target; // as sent
    QByteArray path;   // before "?"
    QByteArray query;  // after "?", still encoded
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(QByteArrayView name) const; // first value, case ignored
    bool has(QByteArrayView name) const;
    std::optional<QString> queryValue(QByteArrayView key) const; // percent-decoded
};

// What one look at a connection's buffered bytes found: not yet a whole head, a request, or
// a refusal with its status. `consumed` counts the head and its blank line once it ended.
struct HlsHeadRead
{
    enum class Status { NeedMore, Request, Reject };
    Status status = Status::NeedMore;
    int rejectStatus = 0; // 400, 405, 431 or 505
    qsizetype consumed = 0;
    HlsRequest request;
    bool keepAlive = false;
    bool http10 = false;
};

// Reads the request head at the start of `buffer`: every line ends in CRLF, at most
// `maxHeadBytes` with its blank line, GET or HEAD, HTTP/1.1 or HTTP/1.0, no request body.
HlsHeadRead readHlsRequestHead(QByteArrayView buffer, int maxHeadBytes);

// One exchange on a connection. Either answer() once, or begin() then write()… end().
class HlsExchange : public QObject
{
    Q_OBJECT
public:
    const HlsRequest &request() const { return m_request; }
    bool isHead() const { return m_request.method == "HEAD"; }

    void answer(int status, QList<QPair<QByteArray, QByteArray>> headers = {}, const QByteArray &body = {});
    // Content-Length framing when `length` is given, otherwise chunked (close for HTTP/1.0).
    void begin(int status, QList<QPair<QByteArray, QByteArray>> headers, std::optional<qint64> length);
    void write(const QByteArray &bytes);
    void end();
    // Ends the connection at once (a relay failed after its head).
    void abort();

    bool started() const { return m_started; }
    bool finished() const { return m_finished; }
    // Back-pressure: false while the player has not taken what was written.
    bool wantsMore() const;
    bool isConnected() const { return m_socket != nullptr; }

Q_SIGNALS:
    void drained();      // the player took the written bytes: write more
    void disconnected(); // the player went away before the end

private:
    friend class HlsHttpServer;
    friend class HlsSocket;
    HlsExchange(QTcpSocket *socket, HlsRequest request, bool keepAlive, bool http10, QObject *parent);
    void writeHead(int status, QList<QPair<QByteArray, QByteArray>> headers);
    void send();
    void notifyDone();

    QPointer<QTcpSocket> m_socket;
    HlsRequest m_request;
    bool m_keepAlive;
    bool m_http10;
    bool m_started = false;
    bool m_finished = false;
    bool m_chunked = false;
    std::optional<qint64> m_remaining;
};

class HlsHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        int maxHeadBytes = 16 * 1024;
        int maxConnections = 64;
        // From a connection's start, or from the first byte of a head on a kept connection,
        // to the head's blank line.
        qint64 headMs = 5'000;
        // A kept connection between an answer and the next head.
        qint64 idleMs = 60'000;
        qint64 writeBufferBytes = 1024 * 1024;
    };
    using Handler = std::function<void(HlsExchange *)>;

    explicit HlsHttpServer(Handler handler, Clock &clock, QObject *parent = nullptr);
    HlsHttpServer(Handler handler, Limits limits, Clock &clock, QObject *parent = nullptr);
    ~HlsHttpServer() override;

    bool listen(quint16 port = 0);
    QString errorString() const; // why listen() failed
    quint16 port() const;
    int openConnections() const;
    const Limits &limits() const { return m_limits; }

private:
    friend class HlsSocket;
    void onSocket(qintptr descriptor);
    void processBuffer(class HlsSocket *s);
    void reject(class HlsSocket *s, int status);
    // At the cap: closes the connection that has waited longest for a head (true), or finds
    // every connection busy with an answer (false).
    bool makeRoom();

    Handler m_handler;
    Limits m_limits;
    Clock &m_clock;
    QTcpServer *m_server;
    QList<QPointer<class HlsSocket>> m_connections;
};

QByteArray httpReason(int status);

} // namespace vorlu
