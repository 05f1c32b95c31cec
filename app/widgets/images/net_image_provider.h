// Network images for every screen, one address form: "image://net/" then the options "ua/"
// (ask with the application's User-Agent, "vorlutv") and "keyed/<key>/" (keep the decoded
// picture under the caller's cache key), each optional and in that order, then the
// percent-encoded address, as netImageSource (QML: NetImage.source) writes it; the decode width is
// the item's sourceSize. Decoded images are kept in an LRU cache with count and byte limits
// (sized by memory tier at start-up), raw replies in a disk cache. Only http(s) addresses load. The
// provider's fetches run on the GUI thread; the cache is touched there only.
#pragma once

#include <QCache>
#include <QImage>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QString>

namespace vorlu {

// Least-recently-used store of decoded images, bounded by count and by bytes.
class DecodedImageCache
{
public:
    DecodedImageCache(int maxCount, qint64 maxBytes);

    void setLimits(int maxCount, qint64 maxBytes);
    int maxCount() const { return m_maxCount; }
    qint64 maxBytes() const { return m_maxBytes; }

    bool contains(const QString &key) const;
    // Marks the entry as most recently used.
    QImage take(const QString &key);
    void insert(const QString &key, const QImage &image);
    void clear();

    int count() const { return int(m_order.size()); }
    qint64 bytes() const { return m_bytes; }

    // Defaults of the high tier (the cache's own).
    static constexpr int kDefaultCount = 1000;
    static constexpr qint64 kDefaultBytes = 100ll * 1024 * 1024;

private:
    void trim();
    struct Entry
    {
        QString key;
        QImage image;
    };
    QList<Entry> m_order; // least recently used first
    int m_maxCount;
    qint64 m_maxBytes;
    qint64 m_bytes = 0;
};

enum class NetImageRequest { Plain, AppUserAgent };

// The image source of `address` in the provider's form; empty for no address.
QString netImageSource(const QString &address, NetImageRequest request = NetImageRequest::Plain,
                       const QString &cacheKey = {});

// netImageSource for the views, so C++ and QML write one id (one cache key) per picture.
class NetImage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum Request { Plain = int(NetImageRequest::Plain), AppUserAgent = int(NetImageRequest::AppUserAgent) };
    Q_ENUM(Request)

    using QObject::QObject;

    Q_INVOKABLE static QString source(const QString &address, vorlu::NetImage::Request request = Plain)
    {
        return netImageSource(address, NetImageRequest(request));
    }
};

class NetImageProvider : public QQuickAsyncImageProvider
{
public:
    // `cacheDir` holds the disk cache (empty: no disk cache).
    explicit NetImageProvider(const QString &cacheDir);
    ~NetImageProvider() override;

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    DecodedImageCache &cache() { return m_cache; }
    QNetworkAccessManager *network() { return m_network; }
    // The disk cache's folder (empty: none).
    QString diskCacheDir() const { return m_cacheDir; }
    // Empties the disk cache and the decoded images; the disk cache keeps its folder and goes
    // on caching (removing the folder under it would stop that for the run). GUI thread.
    void clear();

    // The address an id stands for; empty unless it is http or https.
    static QString addressOf(const QString &id);
    // The caller's cache key of a keyed id; empty for a plain one.
    static QString cacheKeyOf(const QString &id);
    // Whether the id asks with the application's User-Agent.
    static bool wantsUserAgent(const QString &id);
    // Decodes `bytes`, scaled down to `requested` width (and height when given), aspect kept.
    static QImage decode(const QByteArray &bytes, const QSize &requested);

private:
    QString m_cacheDir;
    DecodedImageCache m_cache;
    QNetworkAccessManager *m_network;
    QObject *m_guiContext;
};

} // namespace vorlu
