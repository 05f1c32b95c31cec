// Rewriting of HLS playlists for the advertisement-stripping proxy: master playlists point
// every variant and rendition at the proxy; media playlists lose their advertisement
// segments (keyword list, and groups from foreign hosts in a playlist one host dominates)
// and point every remaining address at the proxy. Pure functions, any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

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
// Resolves `reference` against `base` (RFC 3986) with QUrl, in the fully encoded form.
QString resolveHlsUrl(const QUrl &base, const QString &reference);

// resolveHlsUrl against one base, character for character, without a URL object for the
// common forms: an http(s) base, and references that are plain http(s) addresses (lower-case
// host names and dotted-quad IPv4), root-relative or relative paths, dot segments, a query and
// a fragment, written in characters that QUrl keeps as they are (percent escapes included when
// QUrl keeps them). Everything else goes through QUrl.
class HlsUrlResolver
{
public:
    explicit HlsUrlResolver(const QUrl &base);
    QString resolve(QStringView reference) const;
    // The fast path's answer; none where it leaves the reference to QUrl.
    std::optional<QString> resolveFast(QStringView reference) const;

private:
    QUrl m_base;
    bool m_fast = false;
    QString m_origin;    // "scheme://authority" of the base
    QString m_directory; // the base's path up to its last "/", without dot segments
};

QString rewriteHlsPlaylist(const QString &text, const QUrl &base, const HlsAddressMaker &makeAddress);

} // namespace vorlu
