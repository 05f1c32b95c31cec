// The local HLS advertisement-stripping proxy: one loopback server per process, started on
// the first wrapped playlist address and never retried after a failed start. Playlists ("/m")
// are fetched with the headers carried in the token and rewritten; segments, keys and
// initialisation sections ("/s…") are relayed as they arrive. Plain http is read on this
// thread, on connections kept for the next request; https goes through the HTTP client. Every proxy address
// carries a signature of its token made with a per-run secret; requests must name this server as Host, carry
// no browser markers and be GET or HEAD. Proxy addresses are never logged (they carry the request headers).
// GUI thread.
#pragma once

#include "proxy/hls_http_server.h"
#include "proxy/hls_playlist.h"
#include "proxy/playlist_proxy.h"
#include "utils/clock.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include <qcorotask.h>

// The proxy folder's category: a failed start, refused requests and upstream failures, never
// an address or a token.
Q_DECLARE_LOGGING_CATEGORY(lcProxy)

namespace vorlu {

class HttpClient;
struct HttpRequest;
class UpstreamPool;

class HlsAdProxy : public QObject, public PlaylistProxy
{
    Q_OBJECT
public:
    struct Options
    {
        quint16 port = 0;                 // 0: the system picks a free port
        qint64 connectTimeoutMs = 15'000; // upstream connection time-out
        HlsHttpServer::Limits limits;
        QByteArray secret; // signing key of the addresses; empty: a random key for this run
    };

    explicit HlsAdProxy(Clock &clock, QObject *parent = nullptr);
    HlsAdProxy(Options options, Clock &clock, QObject *parent = nullptr);
    ~HlsAdProxy() override;

    // The proxy's playlist address for an HLS playlist; anything else, and any failure,
    // comes back unchanged. Never fails.
    QCoro::Task<QString> wrap(QString url, HlsHeaders headers = {}) override;

    // The token of the data model: base64url of {"u":…,"h":{…}} (compact, "h" only with one
    // of the five kept headers, names as given).
    static QString encodeToken(const QString &url, const HlsHeaders &headers);
    static std::optional<QString> decodeUrl(const QString &token);
    static std::optional<HlsHeaders> decodeHeaders(const QString &token);

    // A fetched playlist as the player gets it: advertisements removed, every address pointed
    // at this proxy with `headers` in its token.
    QString rewritePlaylist(const QString &text, const QUrl &base, const HlsHeaders &headers) const;
    // What the rewrite turns each absolute address into: "/m", "/s" or "/s/seg.<ext>", then
    // "?d=" with the token of the address and `headers`, and "&k=" with its signature.
    HlsAddressMaker addressMaker(const HlsHeaders &headers) const;

    // The signature this run gives a token (tests build forged and valid addresses with it).
    QString sign(const QString &token) const;
    quint16 port() const;
    bool isListening() const { return m_state == State::Listening; }
    int startAttempts() const { return m_startAttempts; }
    int openConnections() const;

private:
    enum class State { None, Listening, Failed };
    bool ensureStarted();
    void onRequest(HlsExchange *exchange);
    void handlePlaylist(HlsExchange *exchange, const QString &token);
    // Https playlists, and http behind a network proxy.
    QCoro::Task<void> fetchPlaylistThroughClient(QPointer<HlsExchange> exchange, HttpRequest req,
                                                 HlsHeaders headers);
    // The fetched playlist's bytes, rewritten, to the player; `base` is where they came from.
    void answerPlaylist(HlsExchange *exchange, const QByteArray &body, const QUrl &base,
                        const HlsHeaders &headers);
    void handleSegment(HlsExchange *exchange, const QString &token);
    // Relays through the application's HTTP client (https, and http behind a network proxy).
    void relayThroughClient(HlsExchange *exchange, const HttpRequest &req);
    struct Signer; // the signing key, set up once

    Options m_options;
    Clock &m_clock;
    QByteArray m_secret;
    std::unique_ptr<Signer> m_signer;
    State m_state = State::None;
    int m_startAttempts = 0;
    std::unique_ptr<UpstreamPool> m_pool; // outlives the server's relays
    std::unique_ptr<HlsHttpServer> m_server;
    HttpClient *m_client;
};

} // namespace vorlu
