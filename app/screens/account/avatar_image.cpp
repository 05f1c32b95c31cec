/*
 * Turns a picked picture file into PNG bytes of bounded size and builds the strings under which
 * the shown avatar is fetched and cached. The encoder judges the size first, lets the reader scale
 * while it decodes, and reports a failure as empty bytes plus a text. On the address side, a new
 * version mark changes the hash and with it the cache key.
 */
#include "screens/account/avatar_image.h"

#include "widgets/images/net_image_provider.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>

namespace vorlu {

quint32 fnv1a32(const QString &text)
{
    quint32 hash = 2166136261u;
    const QByteArray bytes = text.toUtf8();
    for (const char c : bytes) {
        // The cast keeps bytes above 127 from being sign-extended into the upper bits. The product
        // wraps modulo 2^32, and an empty text returns the start value.
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return hash;
}

QString avatarCacheKey(const QString &userId, const QString &address)
{
    return QStringLiteral("avatar_") + userId + QLatin1Char('_') + QString::number(fnv1a32(address));
}

QString avatarImageSource(const QString &address, const QString &cacheKey)
{
    return netImageSource(address, NetImageRequest::Plain, cacheKey);
}

QString versionedAvatar(const QString &address, qint64 epochMs)
{
    if (address.isEmpty() || address.contains(QLatin1Char('?')))
        return address;
    return address + QStringLiteral("?v=") + QString::number(epochMs);
}

AvatarPng encodeAvatar(const QString &path)
{
    AvatarPng out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = file.errorString();
        return out;
    }
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // Formats that cannot tell their size before decoding end here too, since the pixel limit
    // could not be applied to them.
    if (!stored.isValid()) {
        out.error = reader.errorString();
        return out;
    }
    // A header may claim any size; refuse before the decoder allocates for it.
    if (qint64(stored.width()) * stored.height() > kAvatarMaxPixels) {
        out.error = QStringLiteral("image too large (%1 x %2)").arg(stored.width()).arg(stored.height());
        return out;
    }
    // The scaled size applies to the stored picture, the fit to the turned one.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    // A stored 4000 x 3000 picture turned by 90 degrees is shown as 3000 x 4000, fitted to 384 x
    // 512, and handed to the reader as 512 x 384.
    const QSize shown = turned ? stored.transposed() : stored;
    if (shown.width() > kAvatarSide || shown.height() > kAvatarSide) {
        // A very thin picture would round to nothing: 10000 x 4 fits as 512 x 0, which expandedTo
        // lifts to 512 x 1.
        const QSize fitted
            = shown.scaled(kAvatarSide, kAvatarSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        reader.setScaledSize(turned ? fitted.transposed() : fitted);
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        out.error = reader.errorString();
        return out;
    }
    QBuffer buffer(&out.png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image) || out.png.isEmpty()) {
        // A failed write can leave partial bytes, and callers take non-empty bytes for success.
        out.png.clear();
        out.error = QStringLiteral("PNG re-encode failed");
        return out;
    }
    out.size = image.size();
    return out;
}

} // namespace vorlu
