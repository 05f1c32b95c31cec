// The account picture: the picked file turned into the PNG that is uploaded, the cache key and
// image address of the shown picture, and the "?v=" mark that makes a new upload load anew.
// Pure functions; any thread.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace vorlu {

// 32-bit FNV-1a over the text's UTF-8 bytes (stable across runs, unlike qHash).
quint32 fnv1a32(const QString &text);

// "avatar_" + user id + "_" + FNV-1a of the address in decimal.
QString avatarCacheKey(const QString &userId, const QString &address);

// The "image://net/" source of the avatar: decoded under `cacheKey`; empty for no address.
QString avatarImageSource(const QString &address, const QString &cacheKey);

// The address after an upload: "?v=<ms>" appended when it is not empty and has no "?";
// otherwise unchanged.
QString versionedAvatar(const QString &address, qint64 epochMs);

// The largest picture side that is uploaded.
inline constexpr int kAvatarSide = 512;
// Pictures whose stored size claims more pixels than this are refused before decoding.
inline constexpr qint64 kAvatarMaxPixels = 64ll * 1024 * 1024;

struct AvatarPng
{
    QByteArray png; // empty on a failure
    QString error;  // the failure's text
    QSize size;     // the encoded picture's size
};

// Reads the picture at `path` (first frame, EXIF orientation applied), scaled so that the
// turned picture fits kAvatarSide square (never enlarged), and encodes it as PNG.
AvatarPng encodeAvatar(const QString &path);

} // namespace vorlu
