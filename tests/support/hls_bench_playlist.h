// The large media playlist of the proxy benchmark: 10,000 relative segments on one host with
// one discontinuity in the middle. Shared with the test that pins its rewrite byte for byte.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace vorlu::test {

inline QUrl hlsBenchPlaylistBase()
{
    return QUrl(QStringLiteral("http://cdn.example/v/index.m3u8"));
}

inline QString hlsBenchPlaylist()
{
    QStringList lines{"#EXTM3U", "#EXT-X-TARGETDURATION:4"};
    for (int i = 0; i < 10'000; ++i) {
        if (i == 5000)
            lines << "#EXT-X-DISCONTINUITY";
        lines << "#EXTINF:4.0," << QStringLiteral("seg/%1.ts?t=abc").arg(i);
    }
    lines << "#EXT-X-ENDLIST";
    return lines.join('\n');
}

} // namespace vorlu::test
