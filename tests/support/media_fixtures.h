// Test and demo media made with the ffmpeg program (never committed): clips of a test pattern
// and a tone as MP4 and VOD HLS, a broken playlist, JPEG posters and the looped segments of the
// live channels. One set per build tree, made once by the CTest fixture (and by the demo
// backend into its media folder on first start); a second run makes nothing.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vorlu::test {

bool runFfmpeg(const QStringList &args);

// The pattern of the view tests: a test pattern with a lime band on top, a blue band at the
// bottom, a yellow strip on the left and a magenta strip on the right.
QString patternFilter(int seconds, int w = 320, int h = 240);

// A clip of `seconds` with video and a 440 Hz tone; MP4 with the index up front.
bool makeMp4(const QString &path, int seconds, int w = 320, int h = 240);

// A VOD HLS stream (MPEG-TS segments of one second) of `seconds` into `dir`/index.m3u8.
bool makeHls(const QString &dir, int seconds, const QStringList &extra = {});

QByteArray readAll(const QString &path);

// A live channel of the demo: its own picture and tone, looped segments of 2 s.
struct LiveChannel
{
    QByteArray name; // file and playlist name: live/<name>.m3u8, segments live/<name>/seg_NNN.ts
    QString source;  // lavfi video source
    int toneHz;
};
const QList<LiveChannel> &liveChannels();
inline constexpr int kLiveSegmentMs = 2000;
inline constexpr int kLiveLoopSegments = 6;
inline constexpr int kLiveWindow = 5;

// The shared set, relative to its folder:
//   clip20.mp4, clip8.mp4                       320×240 pattern and tone, +faststart
//   hls/ep1.m3u8, hls/ep2.m3u8 (8 s), hls/ep20.m3u8 (20 s)   VOD HLS, 2 s segments
//   bad.m3u8                                    a playlist whose segment does not exist
//   posters/<id>.jpg                            one per demo title
//   live/<channel>/seg_000.ts …                 the looped live segments
// Makes what is missing (each item written under a temporary name, then renamed) and returns
// how many items it made, or -1 when ffmpeg failed.
int ensureMediaFixtures(const QString &dir);

// The build tree's set (the VORLU_TEST_MEDIA folder that the CTest fixture made).
QString mediaFixtureDir();
inline QString mediaFixture(const QString &relative)
{
    return mediaFixtureDir() + u'/' + relative;
}

} // namespace vorlu::test
