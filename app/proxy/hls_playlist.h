// Rewriting of HLS playlists for the advertisement-stripping proxy: master playlists point
// every variant and rendition at the proxy; media playlists lose their advertisement
// segments (keyword list, and groups from foreign hosts in a playlist one host dominates)
// and point every remaining address at the proxy. Pure functions, any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace vorlu {

enum class HlsAddressKind {
    Playlist, // a variant or rendition playlist: "/m"
    Segment,  // a media segment: "/s/seg.<ext>"
    Init,     // an initialisation section (#EXT-X-MAP): "/s/seg.<ext>"
    Key,      // a key: "/s"
};

// Builds the proxy address (relative, "/m?…" or "/s…?…") for an absolute upstream address.
using HlsAddressMaker
    = std::function<QString(const QString &absoluteUrl, HlsAddressKind kind, bool fragmented)>;

// The 17 advertisement keywords, in order.
const QStringList &hlsAdKeywords();
bool isHlsAdUrl(const QString &resolvedUrl);
// Whether an address names an HLS playlist (path ends .m3u8 or .m3u, case ignored).
bool isM3u8Url(const QString &url);
// Resolves `reference` against `base` (RFC 3986).
QString resolveHlsUrl(const QUrl &base, const QString &reference);

QString rewriteHlsPlaylist(const QString &text, const QUrl &base, const HlsAddressMaker &makeAddress);

} // namespace vorlu
