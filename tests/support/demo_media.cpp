/*
 * Computes a sliding HLS playlist from a clock reading and routes it beside the static fixtures.
 * No playback position is stored: each request passes clock() to livePlaylist, so equal times give
 * equal playlists and a test can move the window by moving its clock.
 */
#include "demo_media.h"

#include "media_fixtures.h"

#include <QDateTime>

namespace vorlu::test::demo {

QByteArray livePlaylist(const QByteArray &channel, qint64 nowMs)
{
    // A reading of 21000 ms gives sequence 10; a negative one counts as 0.
    const qint64 sequence = qMax<qint64>(0, nowMs) / kLiveSegmentMs;
    // Segment n plays looped segment n mod L; its discontinuity number is the wraps before it.
    QByteArray out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n";
    out += "#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(sequence) + '\n';
    out += "#EXT-X-DISCONTINUITY-SEQUENCE:" + QByteArray::number(sequence / kLiveLoopSegments) + '\n';
    for (int k = 0; k < kLiveWindow; ++k) {
        const qint64 n = sequence + k;
        const int looped = int(n % kLiveLoopSegments);
        // At k = 0 the tag is left out, because the discontinuity sequence above already counts
        // that wrap.
        if (k > 0 && looped == 0)
            out += "#EXT-X-DISCONTINUITY\n";
        out += "#EXTINF:2.000,\n" + channel + "/seg_" + QByteArray::number(looped).rightJustified(3, '0')
               + ".ts\n";
    }
    return out;
}

void installMedia(TestHttpServer &server, const QString &mediaDir, LiveClock clock)
{
    if (!clock)
        clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    server.routeDirectory("/media/", mediaDir);
    // The script source's pages name their posters below the site.
    server.routeDirectory("/demo/spider/site/img/", mediaDir + QStringLiteral("/posters"));
    for (const LiveChannel &c : liveChannels()) {
        const QByteArray name = c.name;
        server.route("GET", "/media/live/" + name + ".m3u8", [name, clock](const RecordedRequest &) {
            Reply r = Reply::text(livePlaylist(name, clock()), 200, "application/vnd.apple.mpegurl");
            // The playlist changes with the clock, so a cached copy would keep the player on old
            // segments.
            r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache")));
            return r;
        });
    }
}

} // namespace vorlu::test::demo
