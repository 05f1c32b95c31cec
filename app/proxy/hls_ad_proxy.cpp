/*
 * Serves HLS playlists and their segments to a player on this machine. wrap() starts a local
 * server when first needed and turns an upstream address into a signed local one; onRequest()
 * checks what comes back on it and fetches from upstream. A token is base64url JSON with the
 * upstream address and a few headers, so the proxy keeps no table of addresses. Playlists are read
 * whole, rewritten with addressMaker()'s local addresses and sent; segments are relayed as they
 * arrive. Both go through UpstreamRelay where it handles the address, and otherwise, or when it
 * hands a redirect over, through HttpClient.
 */
#include "proxy/hls_ad_proxy.h"

#include "proxy/hls_playlist.h"
#include "proxy/upstream_http.h"
#include "proxy/upstream_relay.h"
#include "utils/http_client.h"
#include "utils/logging.h"
#include "utils/ordered_json.h"

#include <QCryptographicHash>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QUrl>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

Q_LOGGING_CATEGORY(lcProxy, "vorlu.proxy")

namespace vorlu {

namespace {

// Most bytes a segment's QNetworkReply holds unread. Once it is full Qt stops reading from the
// upstream, so a slow player slows the download instead of filling memory.
constexpr qint64 kUpstreamBuffer = 256 * 1024;
// Playlists only are read whole.
constexpr qint64 kMaxPlaylistBytes = 16LL * 1024 * 1024;

// Decides which headers go into a token. Case does not matter: "Referer" is kept, "Accept" is
// dropped. Range is not kept either, as handleSegment() takes it from the player's own request.
bool keptHeader(const QString &name)
{
    static const QStringList kept{"user-agent", "referer", "cookie", "origin", "authorization"};
    return kept.contains(name.toLower());
}

// Undoes the base64url, UTF-8 and JSON layers in turn and gives nothing as soon as one fails.
// Callers can rely on the result being a JSON object, but must still check which members it has.
std::optional<OJson> decodeToken(const QString &token)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        token.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Empty text is valid base64 of nothing, so it needs its own test.
    if (!decoded || token.isEmpty())
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder runs when its result is converted to a QString, so hasError() must be asked
    // after this line.
    const QString text = utf8(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    auto json = json::parse(text.toUtf8(), json::Outside::Internal);
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

// The media extension of an address's path, lower-cased, when FFmpeg's HLS reader accepts it in
// segment addresses. Resolved addresses are encoded ASCII: without a "%" their path is the text
// between the authority and the query as it stands; anything else goes through QUrl.
std::optional<QLatin1String> acceptedExtension(const QString &url)
{
    // Matches return the entry of this list, not the address's spelling: "TS" gives "ts". The
    // entries point at literals, so they stay valid after the return.
    static constexpr QLatin1String accepted[]
        = {QLatin1String("ts"),  QLatin1String("m4s"), QLatin1String("mp4"),  QLatin1String("m4a"),
           QLatin1String("m4v"), QLatin1String("aac"), QLatin1String("ac3"),  QLatin1String("eac3"),
           QLatin1String("mp3"), QLatin1String("mpg"), QLatin1String("mpeg"), QLatin1String("mpegts"),
           QLatin1String("mov"), QLatin1String("mkv"), QLatin1String("3gp"),  QLatin1String("flac"),
           QLatin1String("wav"), QLatin1String("ogg")};
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme > 0) {
        // Skips the authority, so that a dot in the host name is not taken for the start of an
        // extension.
        qsizetype start = scheme + 3;
        while (start < url.size() && url[start] != u'/' && url[start] != u'?' && url[start] != u'#')
            ++start;
        qsizetype end = start;
        bool plain = true;
        // One pass finds the end of the path and whether it can be read as it stands. A "%" could
        // hide part of the extension: "a.%74s" is "a.ts" once QUrl has decoded it.
        for (; end < url.size() && url[end] != u'?' && url[end] != u'#'; ++end)
            plain = plain && url[end] != u'%' && url[end].unicode() < 0x80;
        if (plain) {
            const QStringView path = QStringView(url).sliced(start, end - start);
            const qsizetype dot = path.lastIndexOf(u'.');
            // The dot must come after the last slash. In "/v1.2/seg" the dot is at 3 and the slash
            // at 5, so there is no extension. With neither present both are -1, which also ends
            // here.
            if (dot <= path.lastIndexOf(u'/'))
                return std::nullopt;
            const QStringView ext = path.sliced(dot + 1);
            for (const QLatin1String a : accepted) {
                if (ext.size() == a.size() && ext.compare(a, Qt::CaseInsensitive) == 0)
                    return a;
            }
            return std::nullopt;
        }
    }
    // QUrl::path() decodes percent escapes, so the same dot and slash rule now works on the real
    // characters.
    const QString path = QUrl(url).path();
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot > path.lastIndexOf(u'/')) {
        const QString ext = path.mid(dot + 1).toLower();
        for (const QLatin1String a : accepted) {
            if (ext == a)
                return a;
        }
    }
    return std::nullopt;
}

// Media extensions that FFmpeg's HLS reader accepts in segment addresses.
QLatin1String segmentExtension(const QString &upstream, bool fragmented)
{
    if (auto ext = acceptedExtension(upstream))
        return *ext;
    // An address such as "seg.php" gets a made-up extension. That changes only the local path; the
    // token still carries the real address.
    return fragmented ? QLatin1String("m4s") : QLatin1String("ts");
}

// base64url of `in` appended to `out`, with "=" padding unless `pad` is false (the forms of
// QByteArray::toBase64 with Base64UrlEncoding, with and without OmitTrailingEquals).
void appendBase64Url(QByteArray &out, QByteArrayView in, bool pad)
{
    // The URL alphabet: "-" and "_" stand where plain base64 has "+" and "/", so the text can go
    // into a query unescaped.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const qsizetype from = out.size();
    // Makes room for the padded length and cuts the surplus at the end. 32 bytes reserve 44
    // characters and, unpadded, use 43. The resize can move the buffer, so `in` must not point
    // into `out`.
    out.resize(from + (in.size() + 2) / 3 * 4);
    char *p = out.data() + from;
    const auto *b = reinterpret_cast<const unsigned char *>(in.data());
    qsizetype i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        // Three bytes become one 24-bit number, read as four 6-bit indexes: "Man" gives "TWFu".
        const unsigned v = unsigned(b[i]) << 16 | unsigned(b[i + 1]) << 8 | b[i + 2];
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = kAlphabet[(v >> 6) & 63];
        *p++ = kAlphabet[v & 63];
    }
    const qsizetype rest = in.size() - i;
    // One byte left gives two characters, two bytes give three, and padding fills up to four: "M"
    // becomes "TQ==" and "Ma" becomes "TWE=". The single-byte case gets its first "=" in the else
    // branch and its second from the last test.
    if (rest > 0) {
        const unsigned v = unsigned(b[i]) << 16 | (rest > 1 ? unsigned(b[i + 1]) << 8 : 0u);
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[(v >> 12) & 63];
        if (rest > 1)
            *p++ = kAlphabet[(v >> 6) & 63];
        else if (pad)
            *p++ = '=';
        if (pad)
            *p++ = '=';
    }
    out.truncate(p - out.constData());
}

// The token's JSON around its address, the header part built once for many addresses:
// {"u":<address as a JSON string> followed by ,"h":{…}} or }.
class TokenText
{
public:
    // Dumps a token with an empty address and cuts off the seven characters up to and including
    // the empty string. What is left is "}" without headers, or the "h" part and both closing
    // braces. This needs "u" to be dumped first and without spaces.
    explicit TokenText(const HlsHeaders &headers)
    {
        OJson token = OJson::object();
        token["u"] = "";
        OJson h = OJson::object();
        for (const auto &[name, value] : headers) {
            // The name keeps its spelling here; only the test in keptHeader() ignores case.
            if (keptHeader(name))
                h[name.toStdString()] = value.toStdString();
        }
        // Without kept headers "h" is left out altogether. decodeHeaders() then gives nothing,
        // which its callers treat as an empty list.
        if (!h.empty())
            token["h"] = h;
        m_tail = json::dump(token).mid(qsizetype(std::strlen(R"({"u":"")")));
    }

    // The token as base64url text (Latin-1 bytes, ready for signing) appended to `out`;
    // `scratch` holds the JSON text (kept by the caller so its room is reused).
    void appendToken(const QString &url, QByteArray &scratch, QByteArray &out) const
    {
        const QString u = url.trimmed();
        constexpr QByteArrayView head = R"({"u":")";
        // Room for the plain case, where each character is one byte: the head is 6 bytes, then the
        // address, the closing quote and the tail. A 10-character address with the tail "}" needs
        // 18.
        scratch.resize(head.size() + u.size() + 1 + m_tail.size());
        char *p = scratch.data();
        std::memcpy(p, head.data(), size_t(head.size()));
        p += head.size();
        // Printable ASCII without quote or backslash is written as it stands.
        bool plain = true;
        // Copies while it checks, so the usual address needs one pass and no JSON writer. The
        // first character that needs escaping or UTF-8 ends the loop, and the half-written text is
        // then replaced.
        for (const QChar c : u) {
            const char16_t ch = c.unicode();
            if (ch < 0x20 || ch >= 0x7f || ch == u'"' || ch == u'\\') {
                plain = false;
                break;
            }
            *p++ = char(ch);
        }
        if (plain) {
            *p++ = '"';
            std::memcpy(p, m_tail.constData(), size_t(m_tail.size()));
        } else {
            // The dumped string brings its own quotes, so the head here ends at the colon, unlike
            // the one above.
            scratch = R"({"u":)" + json::dump(OJson(u.toStdString())) + m_tail;
        }
        appendBase64Url(out, scratch, true);
    }

    // For a single address, with buffers of its own; addressMaker() calls appendToken() directly
    // to reuse its buffers.
    QString token(const QString &url) const
    {
        QByteArray scratch, out;
        appendToken(url, scratch, out);
        return QString::fromLatin1(out);
    }

private:
    // The JSON that follows the address's closing quote, fixed once the headers are known.
    QByteArray m_tail;
};

// The name of a network error (no address in it).
const char *networkErrorName(QNetworkReply::NetworkError e)
{
    // valueToKey() gives null for a number the enum does not name, hence the fallback text.
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(e);
    return name ? name : "UnknownNetworkError";
}

const char *httpErrorName(HttpError e)
{
    // There is no default label, so the compiler can warn when HttpError gains a value without a
    // text here.
    switch (e) {
    case HttpError::None:
        return "none";
    case HttpError::ConnectTimeout:
        return "no connection within the time-out";
    case HttpError::ReceiveTimeout:
        return "no progress within the time-out";
    case HttpError::Connection:
        return "connection failed";
    case HttpError::Tls:
        return "TLS failed";
    case HttpError::Status:
        return "refused status";
    case HttpError::TooLarge:
        return "too large";
    case HttpError::Cancelled:
        return "cancelled";
    }
    return "unknown";
}

// Tells a broken transfer from a complete answer with an error status. ContentNotFoundError is 203
// and gives false, so the body of a 404 ends normally; RemoteHostClosedError is 2 and gives true.
bool transportFailure(QNetworkReply::NetworkError e)
{
    // Status answers (2xx/4xx classes) still carry the upstream's answer; the rest do not.
    return e != QNetworkReply::NoError && (e < 200 || (e >= 300 && e < 400));
}

// Relays one upstream answer to the player with back-pressure; dies with its exchange.
class SegmentRelay : public QObject
{
public:
    // The exchange is the parent, so the relay is deleted with it. The relay in turn takes over
    // the reply and disposes of it in its destructor. After this, signals from either side drive
    // the work through pump().
    SegmentRelay(HlsExchange *exchange, QNetworkReply *reply)
        : QObject(exchange)
        , m_exchange(exchange)
        , m_reply(reply)
    {
        reply->setReadBufferSize(kUpstreamBuffer);
        connect(reply, &QNetworkReply::metaDataChanged, this, &SegmentRelay::pump);
        connect(reply, &QNetworkReply::readyRead, this, &SegmentRelay::pump);
        // The reply can finish with bytes still unread in its buffer. So this only sets a flag,
        // and pumpOnce() ends the answer once the buffer is empty.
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
            // Disconnects first, because abort() emits finished() at once and would call pump() on
            // a relay that is being destroyed.
            m_reply->disconnect(this);
            m_reply->abort();
            m_reply->deleteLater();
        }
    }

private:
    // Writes send at once, and a send can report the player's progress (drained) from inside a
    // write: such a nested call only asks for one more round.
    void pump()
    {
        if (m_pumping) {
            m_again = true;
            return;
        }
        m_pumping = true;
        do {
            // Cleared before the round, not after it, so that a request made during the round is
            // not lost.
            m_again = false;
            pumpOnce();
        } while (m_again);
        m_pumping = false;
    }

    // Moves the answer on as far as it can go now: the status and headers once they are known,
    // then body bytes while the player takes them, then the end. It can be called at any stage,
    // since it works out from the exchange and the reply what is still to do.
    void pumpOnce()
    {
        if (!m_exchange || !m_reply || m_exchange->finished())
            return;
        if (!m_exchange->isConnected()) {
            m_reply->abort();
            return;
        }
        if (!m_exchange->started()) {
            const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // No status yet means that the headers have not come, and a later signal calls again.
            // If the upstream is already done none will come, and the player gets 502.
            if (status == 0) {
                if (m_upstreamDone) {
                    qCInfo(lcProxy) << "segment upstream failed:" << networkErrorName(m_reply->error());
                    m_exchange->answer(502);
                }
                return;
            }
            // An error status is logged but still relayed with its body. Playlists differ: there
            // such a status becomes 502.
            if (status >= 400)
                qCInfo(lcProxy) << "segment upstream answered" << status;
            // Keeps a header that is missing apart from one that is present but empty.
            const auto field = [this](const char *name) {
                return m_reply->hasRawHeader(name) ? std::optional<QByteArray>(m_reply->rawHeader(name))
                                                   : std::nullopt;
            };
            const RelayedAnswer answer = relayedAnswer(status, field("Content-Type"), field("Content-Length"),
                                                       field("Content-Range"));
            m_exchange->begin(status, answer.headers, answer.length);
        }
        // When the player wants no more, the bytes stay in the reply, whose full buffer holds the
        // upstream back; drained() resumes the loop. The exchange is tested again each time round
        // because a write can call back into other code.
        while (m_exchange && m_exchange->wantsMore() && m_reply->bytesAvailable() > 0)
            m_exchange->write(m_reply->readAll()); // whole buffered blocks, shared, not copied
        if (m_upstreamDone && m_reply->bytesAvailable() == 0 && m_exchange) {
            // A body cut off on the way must not end like a complete one, so the exchange is
            // aborted instead of ended.
            if (transportFailure(m_reply->error())) {
                qCInfo(lcProxy) << "segment upstream ended before its body did:"
                                << networkErrorName(m_reply->error());
                m_exchange->abort(); // the relay stops; nothing more is sent
            } else
                m_exchange->end();
        }
    }

    // Both can be deleted elsewhere; the pointers then turn null, and pumpOnce() does nothing.
    QPointer<HlsExchange> m_exchange;
    QPointer<QNetworkReply> m_reply;
    bool m_upstreamDone = false;
    bool m_pumping = false;
    bool m_again = false;
};

// One time-out serves both for connecting and for waiting on progress. Statuses from 400 up are
// refused, as is 0.
HttpClient::Options upstreamOptions(qint64 connectTimeoutMs)
{
    HttpClient::Options o;
    o.connectTimeoutMs = connectTimeoutMs;
    o.receiveTimeoutMs = connectTimeoutMs;
    o.acceptStatus = [](int status) { return status > 0 && status < 400; };
    o.maxBodyBytes = kMaxPlaylistBytes;
    return o;
}

} // namespace

// HMAC-SHA256 with the key's inner and outer pads hashed once; each signature copies them.
struct HlsAdProxy::Signer
{
    // Prepares the key as HMAC asks, for SHA-256's block of 64 bytes, and feeds each pad to its
    // own context. The secret is not needed for signing after that.
    explicit Signer(const QByteArray &secret)
    {
        QByteArray key = secret;
        // A key longer than a block is replaced by its 32-byte hash, then zeros fill it up to 64.
        // A 100-byte secret thus gives 32 hash bytes and 32 zeros, and the count of zeros cannot
        // be negative.
        if (key.size() > 64)
            key = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
        key.append(QByteArray(64 - key.size(), '\0'));
        QByteArray ipad(64, Qt::Uninitialized), opad(64, Qt::Uninitialized);
        for (int i = 0; i < 64; ++i) {
            ipad[i] = char(key[i] ^ 0x36);
            opad[i] = char(key[i] ^ 0x5c);
        }
        EVP_DigestInit_ex(inner, EVP_sha256(), nullptr);
        EVP_DigestUpdate(inner, ipad.constData(), 64);
        EVP_DigestInit_ex(outer, EVP_sha256(), nullptr);
        EVP_DigestUpdate(outer, opad.constData(), 64);
        // Wipes the working copies. The non-const data() detaches `key` from the caller's byte
        // array first, so the secret passed in is left as it was.
        OPENSSL_cleanse(key.data(), size_t(key.size()));
        OPENSSL_cleanse(ipad.data(), 64);
        OPENSSL_cleanse(opad.data(), 64);
    }
    ~Signer()
    {
        EVP_MD_CTX_free(inner);
        EVP_MD_CTX_free(outer);
        EVP_MD_CTX_free(work);
    }
    // The contexts are freed in the destructor, so a copy would free them twice.
    Signer(const Signer &) = delete;
    Signer &operator=(const Signer &) = delete;

    // The signature of `message` as unpadded base64url, appended to `out`.
    void appendSignature(QByteArrayView message, QByteArray &out) const
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        // Works on a copy, so `inner` stays at the state just after its pad and serves the next
        // signature. The same holds for `outer` below, which hashes the 32-byte result of this
        // first pass.
        EVP_MD_CTX_copy_ex(work, inner);
        EVP_DigestUpdate(work, message.data(), size_t(message.size()));
        EVP_DigestFinal_ex(work, digest, &n);
        EVP_MD_CTX_copy_ex(work, outer);
        EVP_DigestUpdate(work, digest, n);
        EVP_DigestFinal_ex(work, digest, &n);
        // The first write to `out`, after the message has been read in full: addressMaker() passes
        // a message that lies inside `out`. The 32 bytes become 43 characters.
        appendBase64Url(out, QByteArrayView(reinterpret_cast<const char *>(digest), qsizetype(n)), false);
    }

    EVP_MD_CTX *inner = EVP_MD_CTX_new();
    EVP_MD_CTX *outer = EVP_MD_CTX_new();
    // Overwritten by each signature although appendSignature() is const, so one Signer must not
    // sign on two threads at once.
    EVP_MD_CTX *work = EVP_MD_CTX_new();
};

HlsAdProxy::HlsAdProxy(Clock &clock, QObject *parent)
    : HlsAdProxy(Options{}, clock, parent)
{}

HlsAdProxy::HlsAdProxy(Options options, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_clock(clock)
    , m_pool(std::make_unique<UpstreamPool>(clock))
    , m_client(new HttpClient(upstreamOptions(options.connectTimeoutMs), this, clock))
{
    m_secret = options.secret;
    // Without a configured secret each proxy draws its own: 8 numbers of 4 bytes fill the 32
    // bytes. Addresses signed by one such proxy are then refused by the next. This must come
    // before the Signer is built, which takes the key only once.
    if (m_secret.isEmpty()) {
        m_secret.resize(32);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(m_secret.data()), 8);
    }
    m_signer = std::make_unique<Signer>(m_secret);
}

// Defined here because deleting the Signer through its unique_ptr needs the complete type.
HlsAdProxy::~HlsAdProxy() = default;

// Gives 0 until the server listens, and for good if it failed to start.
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
    return TokenText(headers).token(url);
}

// Gives nothing for an unreadable token and for one whose "u" is missing or null. It does not
// check that the text is a web address; the request handlers do that.
std::optional<QString> HlsAdProxy::decodeUrl(const QString &token)
{
    const auto json = decodeToken(token);
    if (!json || !json->contains("u") || (*json)["u"].is_null())
        return std::nullopt;
    return json::textForm((*json)["u"]);
}

// Gives nothing both for an unreadable token and for one without headers. The handlers can treat
// the two alike because they have already read the address from the same token.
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

// Signs the token's text, not the JSON inside it, so onRequest() can check a token before decoding
// it. The text must come back from the query exactly as it was written.
QString HlsAdProxy::sign(const QString &token) const
{
    QByteArray signature;
    m_signer->appendSignature(token.toLatin1(), signature);
    return QString::fromLatin1(signature);
}

// Leaves State::None on the first call, for Listening or Failed, and neither is left again here.
// Later calls only report the outcome.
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
            qCWarning(lcProxy).noquote() << "the proxy did not start on 127.0.0.1 (" + server->errorString()
                                                + "); HLS addresses play without it for the rest of this run";
        }
    }
    return m_state == State::Listening;
}

QCoro::Task<QString> HlsAdProxy::wrap(QString url, HlsHeaders headers)
{
    const QString trimmed = url.trimmed();
    // Addresses that are not http(s) playlists, and all addresses once the server has failed to
    // start, are returned as they came, untrimmed, so the player uses them directly.
    if (!isM3u8Url(trimmed) || !isHttpAddress(trimmed))
        co_return url;
    if (!ensureStarted())
        co_return url;
    const QString token = encodeToken(trimmed, headers);
    co_return QStringLiteral("http://127.0.0.1:%1/m?d=%2&k=%3").arg(port()).arg(token, sign(token));
}

// The order matters: where the request comes from, then whether it has a token, then the
// signature. The token is decoded only in the handlers, after all three have passed.
void HlsAdProxy::onRequest(HlsExchange *exchange)
{
    const HlsRequest &r = exchange->request();
    // Only the player on this machine: our own Host (no DNS rebinding), no browser markers.
    if (r.header("host") != "127.0.0.1:" + QByteArray::number(port()) || r.has("origin")
        || (r.has("sec-fetch-site") && r.header("sec-fetch-site") != "none")) {
        qCInfo(lcProxy) << "refused a request from outside the player (foreign Host or browser markers): 403";
        exchange->answer(403);
        return;
    }
    const auto token = r.queryValue("d");
    if (!token) {
        qCInfo(lcProxy) << "refused a request without a token: 400";
        exchange->answer(400);
        return;
    }
    const auto signature = r.queryValue("k");
    const QByteArray expected = sign(*token).toLatin1();
    // A missing signature becomes an empty one and fails the length test below.
    const QByteArray given = signature ? signature->toLatin1() : QByteArray();
    // The lengths are compared first because CRYPTO_memcmp() reads the same number of bytes from
    // both. Its running time does not depend on where they differ.
    if (given.size() != expected.size()
        || CRYPTO_memcmp(given.constData(), expected.constData(), size_t(given.size())) != 0) {
        qCInfo(lcProxy) << "refused a request whose signature does not match: 403";
        exchange->answer(403);
        return;
    }
    // Paths other than "/m" go to the segment handler, so "/s" for keys and "/s/seg.ts" for
    // segments are served alike.
    if (r.path == "/m")
        handlePlaylist(exchange, *token);
    else
        handleSegment(exchange, *token);
}

// Fetches the whole playlist by one of two ways, which both end in answerPlaylist(). A failure on
// the way gives the player 502; a token without a usable address gives 400.
void HlsAdProxy::handlePlaylist(HlsExchange *exchange, const QString &token)
{
    const auto url = decodeUrl(token);
    if (!url || !isHttpAddress(*url)) {
        qCInfo(lcProxy) << "refused a playlist request: unreadable token or no http(s) address: 400";
        exchange->answer(400);
        return;
    }
    const HlsHeaders headers = decodeHeaders(token).value_or(HlsHeaders{});
    HttpRequest req;
    req.url = *url;
    for (const auto &[k, v] : headers)
        req.headers.append({k.toUtf8(), v.toUtf8()});
    const QUrl address = m_client->resolve(req);
    if (!UpstreamRelay::handles(address)) {
        startDetached(fetchPlaylistThroughClient(exchange, req, headers));
        return;
    }
    // Plain http on this thread, as segments go: no turns of another thread's event loop per
    // playlist, and the kept connections acknowledge at once (a player asks for the playlist
    // again right after the first answer, and for a variant right after its master).
    UpstreamRelay::Request plain;
    plain.url = address;
    plain.headers = req.headers;
    // Compression is welcome here, as the body is read whole and decoded below. It is added to
    // `plain` only, so `req` goes to the client without it after a hand-off.
    plain.headers.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("gzip, deflate")));
    plain.connectTimeoutMs = m_options.connectTimeoutMs;
    plain.pool = m_pool.get();
    // The relay answers later, when the proxy may be gone; the callback then sends 502 itself.
    QPointer<HlsAdProxy> self(this);
    new UpstreamRelay(exchange, std::move(plain), m_clock, kMaxPlaylistBytes,
                      [self, exchange, req, headers](UpstreamRelay::Whole whole) {
                          if (!self) {
                              exchange->answer(502);
                              return;
                          }
                          // Tested before the status: a hand-off means that the relay leaves this
                          // address to the client, which asks for it with the same headers.
                          if (!whole.handOff.isEmpty()) {
                              HttpRequest redirected = req;
                              redirected.url = whole.handOff.toString(QUrl::FullyEncoded);
                              startDetached(self->fetchPlaylistThroughClient(exchange, redirected, headers));
                              return;
                          }
                          if (whole.status == 0) {
                              qCInfo(lcProxy)
                                  << "playlist upstream failed:" << whole.failure << "(502 to the player)";
                              exchange->answer(502);
                              return;
                          }
                          if (whole.status >= 400) {
                              qCInfo(lcProxy)
                                  << "playlist upstream answered" << whole.status << "(502 to the player)";
                              exchange->answer(502);
                              return;
                          }
                          // The limit is passed again for the decoded text, since a small
                          // compressed body can unpack to a very large one.
                          const auto body = decodeContent(headerValue(whole.headers, "content-encoding"),
                                                          whole.body, kMaxPlaylistBytes);
                          if (!body) {
                              qCInfo(lcProxy) << "playlist upstream sent a body that does not decode"
                                              << "(502 to the player)";
                              exchange->answer(502);
                              return;
                          }
                          self->answerPlaylist(exchange, *body, whole.url, headers);
                      });
}

// The arguments are taken by value because the coroutine goes on after its caller has returned.
// The exchange is a QPointer because the player can leave during the wait.
QCoro::Task<void> HlsAdProxy::fetchPlaylistThroughClient(QPointer<HlsExchange> exchange, HttpRequest req,
                                                         HlsHeaders headers)
{
    // Plain http behind a network proxy: a fresh connection each time, as a kept one would wait
    // a delayed acknowledgement on the playlist asked for again at once. Over https a new
    // connection would cost a handshake, and the kept one stays.
    if (QUrl(req.url).scheme().compare(u"http", Qt::CaseInsensitive) == 0)
        req.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
    // Kept as the base for relative addresses in case the response names no address of its own.
    const QUrl requested(req.url);
    const HttpResponse resp = co_await m_client->send(req);
    if (!exchange)
        co_return;
    if (!resp.ok() || resp.status >= 400) {
        if (resp.status > 0)
            qCInfo(lcProxy) << "playlist upstream answered" << resp.status << "(502 to the player)";
        else
            qCInfo(lcProxy) << "playlist upstream failed:" << httpErrorName(resp.error)
                            << "(502 to the player)";
        exchange->answer(502);
        co_return;
    }
    answerPlaylist(exchange, resp.body, resp.url.isValid() && !resp.url.isEmpty() ? resp.url : requested,
                   headers);
}

// Where both fetch ways meet. `base` must be the playlist's upstream address, not the local one,
// or its relative addresses would resolve to the proxy.
void HlsAdProxy::answerPlaylist(HlsExchange *exchange, const QByteArray &body, const QUrl &base,
                                const HlsHeaders &headers)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(body);
    if (utf8.hasError()) {
        qCInfo(lcProxy) << "playlist upstream sent no UTF-8 text (502 to the player)";
        exchange->answer(502);
        return;
    }
    // Relative addresses resolve against where the playlist really came from (after redirects).
    exchange->answer(200, {{"Content-Type", "application/vnd.apple.mpegurl"}, {"Cache-Control", "no-cache"}},
                     rewritePlaylist(text, base, headers).toUtf8());
}

QString HlsAdProxy::rewritePlaylist(const QString &text, const QUrl &base, const HlsHeaders &headers) const
{
    return rewriteHlsPlaylist(text, base, addressMaker(headers));
}

// The returned function must not outlive the proxy, as it holds a bare pointer to its Signer.
// Copies of it share one set of buffers, so they must not run at the same time.
HlsAddressMaker HlsAdProxy::addressMaker(const HlsHeaders &headers) const
{
    // The token's header part is built once; the address is written into buffers reused for
    // every address.
    struct State
    {
        TokenText tokens;
        QByteArray json, address;
    };
    auto state = std::make_shared<State>(State{TokenText(headers), {}, {}});
    const Signer *signer = m_signer.get();
    return [state, signer](const QString &abs, HlsAddressKind kind, bool fragmented) {
        QByteArray &address = state->address;
        address.truncate(0); // keeps its room
        // The addresses start with "/" and name no host: the player resolves them against the
        // local address it loaded the playlist from.
        switch (kind) {
        case HlsAddressKind::Playlist:
            address += "/m?d=";
            break;
        case HlsAddressKind::Key:
            address += "/s?d=";
            break;
        case HlsAddressKind::Segment:
        case HlsAddressKind::Init:
            // FFmpeg refuses HLS segment addresses without a media extension in their path.
            address += "/s/seg.";
            address += segmentExtension(abs, fragmented).latin1();
            address += "?d=";
            break;
        }
        // Marks where the token starts, since it alone is signed. After "/s/seg.ts?d=" that is
        // position 12.
        const qsizetype tokenStart = address.size();
        state->tokens.appendToken(abs, state->json, address);
        const qsizetype tokenLength = address.size() - tokenStart;
        address += "&k=";
        // The token is read (hashed) before the signature is appended after it.
        signer->appendSignature(QByteArrayView(address.constData() + tokenStart, tokenLength), address);
        return QString::fromLatin1(address);
    };
}

// Serves segments, init sections and keys alike. The body is passed on as it arrives, so the
// player sees the upstream's own status, unlike with playlists.
void HlsAdProxy::handleSegment(HlsExchange *exchange, const QString &token)
{
    const auto url = decodeUrl(token);
    if (!url || !isHttpAddress(*url)) {
        qCInfo(lcProxy) << "refused a segment request: unreadable token or no http(s) address: 400";
        exchange->answer(400);
        return;
    }
    HttpRequest req;
    req.method = exchange->isHead() ? "HEAD" : "GET";
    req.url = *url;
    for (const auto &[k, v] : decodeHeaders(token).value_or(HlsHeaders{}))
        req.headers.append({k.toUtf8(), v.toUtf8()});
    // The player's own range goes to the upstream, so a request for part of a file fetches only
    // that part.
    const QByteArray range = exchange->request().header("range");
    if (!range.isEmpty())
        req.headers.append(qMakePair(QByteArray("Range"), range));
    // Uncompressed, so a relayed Content-Length is the length of the bytes relayed.
    req.headers.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("identity")));
    const QUrl address = m_client->resolve(req);
    if (UpstreamRelay::handles(address)) {
        UpstreamRelay::Request plain;
        plain.method = req.method;
        plain.url = address;
        plain.headers = req.headers;
        plain.connectTimeoutMs = m_options.connectTimeoutMs;
        plain.pool = m_pool.get();
        QPointer<HlsAdProxy> self(this);
        // `req` is copied with its method, Range and Accept-Encoding, so the request to the new
        // address asks for the same bytes in the same form.
        new UpstreamRelay(exchange, std::move(plain), m_clock, [self, req](HlsExchange *ex, const QUrl &to) {
            HttpRequest redirected = req;
            redirected.url = to.toString(QUrl::FullyEncoded);
            if (self)
                self->relayThroughClient(ex, redirected);
            else
                ex->answer(502);
        });
        return;
    }
    relayThroughClient(exchange, req);
}

// Used for addresses that UpstreamRelay does not handle and for redirects it hands over.
void HlsAdProxy::relayThroughClient(HlsExchange *exchange, const HttpRequest &req)
{
    QNetworkReply *reply = m_client->openStream(req);
    if (!reply) {
        qCInfo(lcProxy) << "segment upstream failed: not opened";
        exchange->answer(502);
        return;
    }
    // No pointer is kept: the relay belongs to the exchange and goes with it.
    new SegmentRelay(exchange, reply);
}

} // namespace vorlu
