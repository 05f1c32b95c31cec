// Relays one http:// upstream answer to the player on this thread: its own HTTP/1.1 request
// over a non-blocking socket (a kept connection to the same server when one is at hand), the
// answer read as it arrives with back-pressure (the socket is not read while the player has
// about a write buffer waiting), redirects followed, and the upstream cut at once when the
// player goes. Keeps the application network stack's request headers and connect time-out.
// Or reads an answer whole for the proxy itself (playlists), on the same connections, with a
// body cap and a time-out for progress. Dies with its exchange. POSIX sockets.
#pragma once

#include "proxy/upstream_http.h"
#include "utils/clock.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QHostInfo;
class QSocketNotifier;

namespace vorlu {

class HlsExchange;

// Idle keep-alive connections to upstreams by host and port, so the next segment from the same
// server goes out on a warm connection (no handshake, no slow start), as the application
// network stack did. A few at most, each for a while; one that the server closed or that holds
// unread bytes is never handed out.
class UpstreamPool
{
public:
    explicit UpstreamPool(Clock &clock);
    ~UpstreamPool();
    UpstreamPool(const UpstreamPool &) = delete;
    UpstreamPool &operator=(const UpstreamPool &) = delete;

    int take(const QString &host, quint16 port); // a connected socket, or -1
    void give(const QString &host, quint16 port, int fd);
    int idleCount() const { return int(m_idle.size()); }

    static constexpr int kMaxIdle = 8;
    static constexpr qint64 kIdleMs = 30'000;

private:
    struct Idle
    {
        QString host;
        quint16 port;
        int fd;
        qint64 since;
    };
    Clock &m_clock;
    QList<Idle> m_idle;
};

class UpstreamRelay : public QObject
{
public:
    struct Request
    {
        QByteArray method = "GET"; // GET or HEAD
        QUrl url;                  // http://
        QList<QPair<QByteArray, QByteArray>> headers;
        qint64 connectTimeoutMs = 15'000; // until the request is written; <= 0: none
        int maxRedirects = 10;
        int maxHeadBytes = 64 * 1024;
        UpstreamPool *pool = nullptr; // none: a connection per answer
    };
    // Takes over a redirect to an https:// address (the application network stack reads those).
    using TlsHandOff = std::function<void(HlsExchange *, const QUrl &)>;

    // An answer read whole: its status and fields, its body as sent (content coding kept), the
    // address it came from after redirects; or why there is none; or an https:// address to
    // which a redirect led (read elsewhere).
    struct Whole
    {
        int status = 0; // 0: no answer (see `failure`)
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QUrl url;
        const char *failure = nullptr; // for the log, never an address
        QUrl handOff;
    };
    using WholeDone = std::function<void(Whole)>;

    // Whether this relay reads `url` (plain http, no user information in the address).
    static bool handles(const QUrl &url);

    UpstreamRelay(HlsExchange *exchange, Request request, Clock &clock, TlsHandOff tlsHandOff);
    // Reads the answer whole and gives it to `done`, once, unless the exchange goes first. An
    // answer of status 400 or above comes without its body. `request.connectTimeoutMs` is then
    // also the longest wait for the next bytes of the answer.
    UpstreamRelay(HlsExchange *exchange, Request request, Clock &clock, qint64 maxBodyBytes, WholeDone done);
    ~UpstreamRelay() override;

private:
    enum class Phase { Resolving, Connecting, Sending, Head, Body, Done };
    UpstreamRelay(HlsExchange *exchange, Request request, Clock &clock, TlsHandOff tlsHandOff,
                  qint64 maxBodyBytes, WholeDone done);
    // Body bytes to the player, or to the whole answer.
    void take(const QByteArray &bytes);
    void open(const QUrl &url);
    void onResolved(const QHostInfo &info);
    void connectNext();
    void onWritable();
    void onReadable();
    void onHead();
    void onBody(const QByteArray &bytes);
    void onEnd(bool clean);
    // Answers 502, or ends the answer when it has begun; `why` goes to the log.
    void failBeforeAnswer(const char *why);
    void closeSocket(bool now = false);
    void useSocket(int fd, Phase phase);
    bool retryFresh();
    void finish();
    void watchReads(bool on);
    void deliver(Whole whole);

    QPointer<HlsExchange> m_exchange;
    Request m_request;
    TlsHandOff m_tlsHandOff;
    ClockTimer m_connectTimer;

    QUrl m_url;
    int m_redirects = 0;
    Phase m_phase = Phase::Resolving;
    int m_lookupId = -1;
    QList<QByteArray> m_addresses; // sockaddr bytes still to try
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QByteArray m_out; // request bytes not yet written
    QByteArray m_in;  // the head so far
    qsizetype m_scanned = 0;
    UpstreamFraming m_framing;
    qint64 m_left = 0; // Kind::Length: body bytes still to come
    ChunkedDecoder m_chunks;
    bool m_inRead = false;
    bool m_reused = false;    // the connection came from the pool
    bool m_freshOnly = false; // a reused one failed: the next is new
    bool m_keepAlive = false; // the answer leaves the connection usable
    // Read whole: where it goes (until it went), the cap, and what came so far.
    bool m_readsWhole = false;
    WholeDone m_wholeDone;
    qint64 m_maxBodyBytes = 0;
    Whole m_whole;
};

} // namespace vorlu
