#include "proxy/hls_ad_proxy.h"

#include "proxy/hls_playlist.h"
#include "utils/http_client.h"
#include "utils/logging.h"
#include "utils/ordered_json.h"

#include <QMessageAuthenticationCode>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QUrl>

#include <openssl/crypto.h>

namespace vorlu {

namespace {

HlsAdProxy *g_instance = nullptr;

constexpr qint64 kReadChunk = 64 * 1024;
constexpr qint64 kUpstreamBuffer = 256 * 1024;

bool keptHeader(const QString &name)
{
    static const QStringList kept{"user-agent", "referer", "cookie", "origin", "authorization"};
    return kept.contains(name.toLower());
}

std::optional<OJson> decodeToken(const QString &token)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        token.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || token.isEmpty())
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    auto json = json::parse(text.toUtf8());
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

// Media extensions that FFmpeg's HLS reader accepts in segment addresses.
QString segmentExtension(const QString &upstream, bool fragmented)
{
    static const QStringList accepted{"ts",  "m4s",  "mp4",    "m4a", "m4v", "aac", "ac3",  "eac3", "mp3",
                                      "mpg", "mpeg", "mpegts", "mov", "mkv", "3gp", "flac", "wav",  "ogg"};
    const QString path = QUrl(upstream).path();
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype slash = path.lastIndexOf(u'/');
    if (dot > slash) {
        const QString ext = path.mid(dot + 1).toLower();
        if (accepted.contains(ext))
            return ext;
    }
    return fragmented ? QStringLiteral("m4s") : QStringLiteral("ts");
}

bool transportFailure(QNetworkReply::NetworkError e)
{
    // Status answers (2xx/4xx classes) still carry the upstream's answer; the rest do not.
    return e != QNetworkReply::NoError && (e < 200 || (e >= 300 && e < 400));
}

// Relays one upstream answer to the player with back-pressure; dies with its exchange.
class SegmentRelay : public QObject
{
public:
    SegmentRelay(HlsExchange *exchange, QNetworkReply *reply)
        : QObject(exchange)
        , m_exchange(exchange)
        , m_reply(reply)
    {
        reply->setReadBufferSize(kUpstreamBuffer);
        connect(reply, &QNetworkReply::metaDataChanged, this, &SegmentRelay::pump);
        connect(reply, &QNetworkReply::readyRead, this, &SegmentRelay::pump);
        connect(reply, &QNetworkReply::finished, this, [this] {
            m_upstreamDone = true;
            pump();
        });
        connect(exchange, &HlsExchange::drained, this, &SegmentRelay::pump);
        // The player went away: stop the upstream request at once.
        connect(exchange, &HlsExchange::disconnected, this, [this] {
            if (m_reply)
                m_reply->abort();
        });
    }
    ~SegmentRelay() override
    {
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->abort();
            m_reply->deleteLater();
        }
    }

private:
    void pump()
    {
        if (!m_exchange || !m_reply || m_exchange->finished())
            return;
        if (!m_exchange->isConnected()) {
            m_reply->abort();
            return;
        }
        if (!m_exchange->started()) {
            const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status == 0) {
                if (m_upstreamDone)
                    m_exchange->answer(502);
                return;
            }
            QList<QPair<QByteArray, QByteArray>> headers;
            std::optional<qint64> length;
            if (m_reply->hasRawHeader("Content-Type"))
                headers.append(qMakePair(QByteArray("Content-Type"), m_reply->rawHeader("Content-Type")));
            if (m_reply->hasRawHeader("Content-Length")) {
                bool ok = false;
                const qint64 n = m_reply->rawHeader("Content-Length").toLongLong(&ok);
                if (ok && n >= 0)
                    length = n;
            }
            if (status == 206) {
                if (m_reply->hasRawHeader("Content-Range"))
                    headers.append(
                        qMakePair(QByteArray("Content-Range"), m_reply->rawHeader("Content-Range")));
                headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
            }
            m_exchange->begin(status, headers, length);
        }
        while (m_exchange && m_exchange->wantsMore() && m_reply->bytesAvailable() > 0)
            m_exchange->write(m_reply->read(kReadChunk));
        if (m_upstreamDone && m_reply->bytesAvailable() == 0 && m_exchange) {
            if (transportFailure(m_reply->error()))
                m_exchange->abort(); // the relay stops; nothing more is sent
            else
                m_exchange->end();
        }
    }

    QPointer<HlsExchange> m_exchange;
    QPointer<QNetworkReply> m_reply;
    bool m_upstreamDone = false;
};

HttpClient::Options upstreamOptions(qint64 connectTimeoutMs)
{
    HttpClient::Options o;
    o.connectTimeoutMs = connectTimeoutMs;
    o.receiveTimeoutMs = connectTimeoutMs;
    o.acceptStatus = [](int status) { return status > 0 && status < 400; };
    o.maxBodyBytes = 16LL * 1024 * 1024; // playlists only are read whole
    return o;
}

} // namespace

HlsAdProxy::HlsAdProxy(Clock &clock, QObject *parent)
    : HlsAdProxy(Options{}, clock, parent)
{}

HlsAdProxy::HlsAdProxy(Options options, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_clock(clock)
    , m_client(new HttpClient(upstreamOptions(options.connectTimeoutMs), this, clock))
{
    m_secret.resize(32);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(m_secret.data()), 8);
}

HlsAdProxy::~HlsAdProxy()
{
    if (g_instance == this)
        g_instance = nullptr;
}

HlsAdProxy *HlsAdProxy::instance()
{
    return g_instance;
}

void HlsAdProxy::setInstance(HlsAdProxy *proxy)
{
    g_instance = proxy;
}

quint16 HlsAdProxy::port() const
{
    return m_server ? m_server->port() : 0;
}

int HlsAdProxy::openConnections() const
{
    return m_server ? m_server->openConnections() : 0;
}

QString HlsAdProxy::encodeToken(const QString &url, const HlsHeaders &headers)
{
    OJson token = OJson::object();
    token["u"] = url.trimmed().toStdString();
    OJson h = OJson::object();
    for (const auto &[name, value] : headers) {
        if (keptHeader(name))
            h[name.toStdString()] = value.toStdString();
    }
    if (!h.empty())
        token["h"] = h;
    return QString::fromLatin1(json::dump(token).toBase64(QByteArray::Base64UrlEncoding));
}

std::optional<QString> HlsAdProxy::decodeUrl(const QString &token)
{
    const auto json = decodeToken(token);
    if (!json || !json->contains("u") || (*json)["u"].is_null())
        return std::nullopt;
    return json::textForm((*json)["u"]);
}

std::optional<HlsHeaders> HlsAdProxy::decodeHeaders(const QString &token)
{
    const auto json = decodeToken(token);
    if (!json || !json->contains("h") || !(*json)["h"].is_object())
        return std::nullopt;
    HlsHeaders out;
    for (const auto &[k, v] : (*json)["h"].items())
        out.append({QString::fromStdString(k), json::textForm(v)});
    return out;
}

QString HlsAdProxy::sign(const QString &token) const
{
    const QByteArray mac
        = QMessageAuthenticationCode::hash(token.toLatin1(), m_secret, QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool HlsAdProxy::ensureStarted()
{
    if (m_state == State::None) {
        ++m_startAttempts;
        auto server = std::make_unique<HlsHttpServer>([this](HlsExchange *ex) { onRequest(ex); },
                                                      m_options.limits, m_clock, nullptr);
        if (server->listen(m_options.port)) {
            m_server = std::move(server);
            m_state = State::Listening;
        } else {
            m_state = State::Failed; // never retried in this run
        }
    }
    return m_state == State::Listening;
}

QCoro::Task<QString> HlsAdProxy::wrap(QString url, HlsHeaders headers)
{
    const QString trimmed = url.trimmed();
    if (!isM3u8Url(trimmed) || !isHttpAddress(trimmed))
        co_return url;
    if (!ensureStarted())
        co_return url;
    const QString token = encodeToken(trimmed, headers);
    co_return QStringLiteral("http://127.0.0.1:%1/m?d=%2&k=%3").arg(port()).arg(token, sign(token));
}

QString HlsAdProxy::proxyAddress(const QString &absoluteUrl, const HlsHeaders &headers, int kind,
                                 bool fragmented) const
{
    const QString token = encodeToken(absoluteUrl, headers);
    const QString query = QStringLiteral("?d=%1&k=%2").arg(token, sign(token));
    switch (HlsAddressKind(kind)) {
    case HlsAddressKind::Playlist:
        return QStringLiteral("/m") + query;
    case HlsAddressKind::Key:
        return QStringLiteral("/s") + query;
    case HlsAddressKind::Segment:
    case HlsAddressKind::Init:
        break;
    }
    // FFmpeg refuses HLS segment addresses without a media extension in their path.
    return QStringLiteral("/s/seg.") + segmentExtension(absoluteUrl, fragmented) + query;
}

void HlsAdProxy::onRequest(HlsExchange *exchange)
{
    const HlsRequest &r = exchange->request();
    // Only the player on this machine: our own Host (no DNS rebinding), no browser markers.
    if (r.header("host") != "127.0.0.1:" + QByteArray::number(port()) || r.has("origin")
        || (r.has("sec-fetch-site") && r.header("sec-fetch-site") != "none")) {
        exchange->answer(403);
        return;
    }
    const auto token = r.queryValue("d");
    if (!token) {
        exchange->answer(400);
        return;
    }
    const auto signature = r.queryValue("k");
    const QByteArray expected = sign(*token).toLatin1();
    const QByteArray given = signature ? signature->toLatin1() : QByteArray();
    if (given.size() != expected.size()
        || CRYPTO_memcmp(given.constData(), expected.constData(), size_t(given.size())) != 0) {
        exchange->answer(403);
        return;
    }
    if (r.path == "/m")
        startDetached(handlePlaylist(exchange, *token));
    else
        handleSegment(exchange, *token);
}

QCoro::Task<void> HlsAdProxy::handlePlaylist(QPointer<HlsExchange> exchange, QString token)
{
    const auto url = decodeUrl(token);
    if (!url || !isHttpAddress(*url)) {
        exchange->answer(400);
        co_return;
    }
    const HlsHeaders headers = decodeHeaders(token).value_or(HlsHeaders{});
    HttpRequest req;
    req.url = *url;
    for (const auto &[k, v] : headers)
        req.headers.append({k.toUtf8(), v.toUtf8()});
    const HttpResponse resp = co_await m_client->send(req);
    if (!exchange)
        co_return;
    if (!resp.ok() || resp.status >= 400) {
        exchange->answer(502);
        co_return;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(resp.body);
    if (utf8.hasError()) {
        exchange->answer(502);
        co_return;
    }
    // Relative addresses resolve against where the playlist really came from (after redirects).
    const QUrl base = resp.url.isValid() && !resp.url.isEmpty() ? resp.url : QUrl(*url);
    const QString out = rewriteHlsPlaylist(
        text, base, [this, &headers](const QString &abs, HlsAddressKind kind, bool fragmented) {
            return proxyAddress(abs, headers, int(kind), fragmented);
        });
    exchange->answer(200, {{"Content-Type", "application/vnd.apple.mpegurl"}, {"Cache-Control", "no-cache"}},
                     out.toUtf8());
}

void HlsAdProxy::handleSegment(HlsExchange *exchange, const QString &token)
{
    const auto url = decodeUrl(token);
    if (!url || !isHttpAddress(*url)) {
        exchange->answer(400);
        return;
    }
    HttpRequest req;
    req.method = exchange->isHead() ? "HEAD" : "GET";
    req.url = *url;
    for (const auto &[k, v] : decodeHeaders(token).value_or(HlsHeaders{}))
        req.headers.append({k.toUtf8(), v.toUtf8()});
    const QByteArray range = exchange->request().header("range");
    if (!range.isEmpty())
        req.headers.append(qMakePair(QByteArray("Range"), range));
    // Uncompressed, so a relayed Content-Length is the length of the bytes relayed.
    req.headers.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("identity")));
    QNetworkReply *reply = m_client->openStream(req);
    if (!reply) {
        exchange->answer(502);
        return;
    }
    new SegmentRelay(exchange, reply);
}

} // namespace vorlu
