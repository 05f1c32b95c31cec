/*
 * Turns an image id into a decoded picture: the id is parsed into options and an address, a
 * response object is moved to the thread the provider was created in, and its start() answers from
 * memory or fetches, decodes and stores. A response ends through finished(), with the error text
 * left empty on success. The cache and the network manager are used without locks, which holds
 * because start() and the reply handlers run in that one thread.
 */
#include "widgets/images/net_image_provider.h"

#include "utils/form_encoder.h"
#include "utils/http_client.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QThread>
#include <QUrl>

namespace vorlu {

DecodedImageCache::DecodedImageCache(int maxCount, qint64 maxBytes)
    : m_maxCount(maxCount)
    , m_maxBytes(maxBytes)
{}

void DecodedImageCache::setLimits(int maxCount, qint64 maxBytes)
{
    m_maxCount = maxCount;
    m_maxBytes = maxBytes;
    trim();
}

bool DecodedImageCache::contains(const QString &key) const
{
    return std::any_of(m_order.cbegin(), m_order.cend(), [&](const Entry &e) { return e.key == key; });
}

// Despite the name the entry stays stored: it moves to the end of m_order, the place trim()
// reaches last. A miss gives a null image.
QImage DecodedImageCache::take(const QString &key)
{
    for (qsizetype i = 0; i < m_order.size(); ++i) {
        if (m_order[i].key == key) {
            Entry e = m_order.takeAt(i);
            m_order.append(e);
            return e.image;
        }
    }
    return {};
}

void DecodedImageCache::insert(const QString &key, const QImage &image)
{
    // An old entry under the same key goes first, its bytes with it, so a key is never held twice
    // and m_bytes stays the sum of the stored images. This also happens when the new image then
    // turns out too large to keep.
    for (qsizetype i = 0; i < m_order.size(); ++i) {
        if (m_order[i].key == key) {
            m_bytes -= m_order[i].image.sizeInBytes();
            m_order.removeAt(i);
            break;
        }
    }
    if (image.sizeInBytes() > m_maxBytes)
        return; // larger than the whole cache: never kept
    m_order.append({key, image});
    m_bytes += image.sizeInBytes();
    trim();
}

void DecodedImageCache::clear()
{
    m_order.clear();
    m_bytes = 0;
}

// Drops from the front until both limits hold. With a limit of 100 bytes and entries of 40, 50 and
// a new 30 the sum is 120, so the 40 goes and 80 remain.
void DecodedImageCache::trim()
{
    while (!m_order.isEmpty() && (m_order.size() > m_maxCount || m_bytes > m_maxBytes)) {
        m_bytes -= m_order.first().image.sizeInBytes();
        m_order.removeFirst();
    }
}

namespace {

constexpr qint64 kMaxImageBytes = 20ll * 1024 * 1024;

class NetImageResponse : public QQuickImageResponse
{
public:
    NetImageResponse(NetImageProvider *provider, QString address, QString cacheKey, bool userAgent,
                     QSize requested)
        : m_provider(provider)
        , m_address(std::move(address))
        , m_cacheKey(std::move(cacheKey))
        , m_userAgent(userAgent)
        , m_requested(requested)
    {}

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }
    void cancel() override
    {
        // The reply belongs to the response's thread, so the abort is passed there. An aborted
        // reply still reports finished, which ends the response with an error; once the reply is
        // done m_reply is null and nothing happens.
        QMetaObject::invokeMethod(this, [this] {
            if (m_reply)
                m_reply->abort();
        });
    }

    // Runs on the GUI thread.
    void start()
    {
        if (m_address.isEmpty()) {
            fail(QStringLiteral("not an http(s) address"));
            return;
        }
        // The requested size is part of the key because the stored image is already scaled: cache
        // key k1 at size 200 by 0 is found under "k1@200x0".
        const QString key = (m_cacheKey.isEmpty() ? m_address : m_cacheKey) + QLatin1Char('@')
                            + QString::number(m_requested.width()) + QLatin1Char('x')
                            + QString::number(m_requested.height());
        DecodedImageCache &cache = m_provider->cache();
        if (cache.contains(key)) {
            m_image = cache.take(key);
            Q_EMIT finished();
            return;
        }
        QNetworkRequest request{QUrl(m_address)};
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(30000);
        if (m_userAgent)
            request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kAppUserAgent));
        m_reply = m_provider->network()->get(request);
        connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
            if (received > kMaxImageBytes)
                m_reply->abort();
        });
        connect(m_reply, &QNetworkReply::finished, this, [this, key] {
            // m_reply is cleared before anything else so that a later cancel() finds no reply to
            // abort. deleteLater is needed because this runs inside the reply's own signal.
            QNetworkReply *reply = std::exchange(m_reply, nullptr);
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError) {
                fail(reply->errorString());
                return;
            }
            m_image = NetImageProvider::decode(reply->readAll(), m_requested);
            if (m_image.isNull()) {
                fail(QStringLiteral("cannot decode the image"));
                return;
            }
            m_provider->cache().insert(key, m_image);
            Q_EMIT finished();
        });
    }

private:
    void fail(const QString &why)
    {
        m_error = why;
        Q_EMIT finished();
    }

    NetImageProvider *m_provider;
    QString m_address;
    QString m_cacheKey;
    bool m_userAgent = false;
    QSize m_requested;
    QImage m_image;
    QString m_error;
    QPointer<QNetworkReply> m_reply;
};

} // namespace

// The manager and m_guiContext belong to the constructing thread, and requestImageResponse() later
// reads that thread from m_guiContext, so this must run on the GUI thread.
NetImageProvider::NetImageProvider(const QString &cacheDir)
    : m_cache(DecodedImageCache::kDefaultCount, DecodedImageCache::kDefaultBytes)
    , m_network(new QNetworkAccessManager)
    , m_guiContext(new QObject)
{
    if (!cacheDir.isEmpty()) {
        auto *disk = new QNetworkDiskCache(m_network);
        disk->setCacheDirectory(cacheDir);
        disk->setMaximumCacheSize(200ll * 1024 * 1024);
        m_network->setCache(disk);
    }
}

NetImageProvider::~NetImageProvider()
{
    delete m_network;
    delete m_guiContext;
}

namespace {

const QString kKeyedPrefix = QStringLiteral("keyed/");
const QString kUserAgentPrefix = QStringLiteral("ua/");

// An id: the options "ua/" then "keyed/<key>/", each optional, then the address (its "/" is
// percent-encoded, so an option never looks like an address).
struct ImageId
{
    bool userAgent = false;
    QString cacheKey; // still encoded
    QString address;  // still encoded
    bool valid = true;
};

// Cuts the options off the front in their fixed order. "ua/keyed/k1/a%2Fb" gives userAgent true,
// cacheKey "k1" and address "a%2Fb"; a "keyed/" with no later slash makes the id invalid.
ImageId parseId(const QString &id)
{
    ImageId out;
    QStringView rest(id);
    if (rest.startsWith(kUserAgentPrefix)) {
        out.userAgent = true;
        rest = rest.mid(kUserAgentPrefix.size());
    }
    if (rest.startsWith(kKeyedPrefix)) {
        rest = rest.mid(kKeyedPrefix.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (slash < 0) {
            out.valid = false;
            return out;
        }
        out.cacheKey = rest.left(slash).toString();
        rest = rest.mid(slash + 1);
    }
    out.address = rest.toString();
    return out;
}

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QString netImageSource(const QString &address, NetImageRequest request, const QString &cacheKey)
{
    if (address.isEmpty())
        return {};
    QString id = QStringLiteral("image://net/");
    if (request == NetImageRequest::AppUserAgent)
        id += kUserAgentPrefix;
    // Encoding turns a slash in the key into %2F, so the first slash after the prefix is the end
    // of the key when parseId() reads it.
    if (!cacheKey.isEmpty())
        id += kKeyedPrefix + encoded(cacheKey) + QLatin1Char('/');
    return id + encoded(address);
}

bool NetImageProvider::wantsUserAgent(const QString &id)
{
    return parseId(id).userAgent;
}

QString NetImageProvider::cacheKeyOf(const QString &id)
{
    const ImageId parsed = parseId(id);
    return parsed.valid ? percentDecode(parsed.cacheKey.toUtf8()) : QString();
}

QString NetImageProvider::addressOf(const QString &id)
{
    const ImageId parsed = parseId(id);
    if (!parsed.valid)
        return {};
    const QUrl url(percentDecode(parsed.address.toUtf8()));
    if (!isHttpAddress(url))
        return {};
    return url.toString(QUrl::FullyEncoded);
}

// Asks for the size before reading so that the reader itself can scale. An unknown size, no
// requested width, or one not below the picture's own leaves the picture unscaled; it is never
// enlarged. Unreadable bytes give a null image.
QImage NetImageProvider::decode(const QByteArray &bytes, const QSize &requested)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && requested.width() > 0 && requested.width() < size.width()) {
        // Fits inside both limits: 400x200 asked for at 200x50 becomes 100x50.
        if (requested.height() > 0) {
            reader.setScaledSize(size.scaled(requested.width(), requested.height(), Qt::KeepAspectRatio));
        } else {
            // Exactly the requested width (fitting into a rounded-down height could lose a column).
            const int h = std::max(1, qRound(double(size.height()) * requested.width() / size.width()));
            // A 400x300 picture at width 200 gets height 150; a very flat one keeps at least one
            // row.
            reader.setScaledSize(QSize(requested.width(), h));
        }
    }
    return reader.read();
}

QQuickImageResponse *NetImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response
        = new NetImageResponse(this, addressOf(id), cacheKeyOf(id), wantsUserAgent(id), requestedSize);
    QThread *gui = m_guiContext->thread();
    if (response->thread() != gui)
        response->moveToThread(gui);
    // Queued even on the GUI thread: a memory hit finishes inside start(), and the caller must
    // have the response in hand to connect to finished() before that.
    QMetaObject::invokeMethod(
        response, [response] { response->start(); }, Qt::QueuedConnection);
    return response;
}

} // namespace vorlu
