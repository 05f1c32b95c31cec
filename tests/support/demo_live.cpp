/*
 * Builds the music channel's recording as playlist text and serves it with its ad segments.
 * recordingPath sends that one channel to this playlist and every other id to the plain ep20
 * fixture. The music playlist reuses the ep20 segments, with the ad spliced in after the first.
 */
#include "demo_live.h"

#include "media_fixtures.h"

namespace vorlu::test::demo {

namespace {

// The guide's id of "Demo Music".
constexpr int kMusicGuideId = 102;
constexpr int kRecordingSegments = 10; // hls/ep20: 20 s in 2 s segments

QByteArray segment(const QByteArray &path)
{
    return "#EXTINF:2.000,\n" + path + '\n';
}

} // namespace

QByteArray recordingPath(int guideId)
{
    return guideId == kMusicGuideId ? QByteArray(kMusicRecordingPath) : QByteArray("/media/hls/ep20.m3u8");
}

QByteArray musicRecording()
{
    QByteArray out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-PLAYLIST-TYPE:VOD\n"
                     "#EXT-X-MEDIA-SEQUENCE:0\n";
    // Padding to three digits matches the segment file names: 7 becomes seg_007.ts.
    auto programme = [](int n) {
        return segment("/media/hls/ep20/seg_" + QByteArray::number(n).rightJustified(3, '0') + ".ts");
    };
    out += programme(0);
    // A discontinuity tag stands on each side of the ad, since timestamps do not run on between
    // the two sets of segments.
    out += "#EXT-X-DISCONTINUITY\n";
    out += segment(QByteArray(kAdPrefix) + "seg_000.ts");
    out += segment(QByteArray(kAdPrefix) + "seg_001.ts");
    out += "#EXT-X-DISCONTINUITY\n";
    for (int n = 1; n < kRecordingSegments; ++n)
        out += programme(n);
    out += "#EXT-X-ENDLIST\n";
    return out;
}

void installLive(TestHttpServer &server, const QString &mediaDir)
{
    server.route("GET", kMusicRecordingPath, [](const RecordedRequest &) {
        return Reply::text(musicRecording(), 200, "application/vnd.apple.mpegurl");
    });
    server.routeDirectory(kAdPrefix, mediaDir + QStringLiteral("/live/music"));
}

} // namespace vorlu::test::demo
