// One fuzz input through the proxy's playlist rewrite: the first line is the playlist's own
// address, the rest the playlist (master or media) as the upstream server sent it.
#include "fuzz_support.h"
#include "proxy/hls_ad_proxy.h"
#include "proxy/hls_playlist.h"

namespace vorlu::fuzz {

int hlsPlaylistEntry(const std::uint8_t *data, std::size_t size)
{
    const Split in = splitFirstLine(bytes(data, size));
    const QUrl base(QString::fromUtf8(in.head).trimmed());
    const QString text = QString::fromUtf8(in.rest);
    int made = 0;
    const HlsAddressMaker maker = [&made](const QString &url, HlsAddressKind kind, bool fragmented) {
        ++made;
        const QString token = HlsAdProxy::encodeToken(url, {{QStringLiteral("Referer"), url}});
        require(HlsAdProxy::decodeUrl(token) == url, "a token gives back its address");
        const QString path = kind == HlsAddressKind::Playlist ? QStringLiteral("/m")
                             : kind == HlsAddressKind::Key    ? QStringLiteral("/s")
                             : fragmented                     ? QStringLiteral("/s/seg.m4s")
                                                              : QStringLiteral("/s/seg.ts");
        return path + QStringLiteral("?d=") + token;
    };
    const QString out = rewriteHlsPlaylist(text, base, maker);
    (void)out;
    (void)isM3u8Url(base.toString());
    for (const QString &line : text.split(u'\n').mid(0, 64)) {
        if (!line.isEmpty() && !line.startsWith(u'#'))
            (void)isHlsAdUrl(resolveHlsUrl(base, line.trimmed()));
    }
    return 0;
}

} // namespace vorlu::fuzz
