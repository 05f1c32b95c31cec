/*
 * Produces a folder of test media by running the external ffmpeg program and moving each finished
 * result into place. items() builds the work list, pairing a function that makes something with
 * the paths it yields. ensureMediaFixtures() walks that list, skips what is already there, runs
 * the rest in a temporary subfolder and renames the results into the set. The clips, streams and
 * pictures go through runFfmpeg(), which blocks until the program ends, so one failure stops the
 * walk. liveChannels() supplies the pictures and tones from which the looped segments are made.
 */
#include "media_fixtures.h"

#include "demo_catalogue.h"
#include "demo_home.h"
#include "demo_splash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>

namespace vorlu::test {

namespace {

// The frequency fills %1 and the length %2, the reverse of the parameter order: tone(8, 660) gives
// "sine=frequency=660:sample_rate=44100:d=8".
QString tone(int seconds, int hz = 440)
{
    return QStringLiteral("sine=frequency=%1:sample_rate=44100:d=%2").arg(hz).arg(seconds);
}

// H.264 with a key frame every 2 s (25 fps), so HLS segments are exactly 2 s long.
const QStringList kEncode{"-c:v",          "libx264", "-preset", "ultrafast",   "-pix_fmt",
                          "yuv420p",       "-g",      "50",      "-keyint_min", "50",
                          "-sc_threshold", "0",       "-c:a",    "aac",         "-shortest"};

// Segments in the folder `segmentDir` beside the playlist, named in it relative to the playlist.
bool makeSegmented(const QString &videoSource, int seconds, int hz, const QString &playlist,
                   const QString &segmentDir)
{
    // Only the last folder name goes into the playlist. For a segmentDir ending in "hls/ep1" the
    // entries read "ep1/seg_000.ts", which resolves beside hls/ep1.m3u8 wherever the set is
    // stored.
    const QString base = QFileInfo(segmentDir).fileName() + u'/';
    // The muxer cuts only at key frames, so -hls_time 2 relies on the 50-frame interval in
    // kEncode. A list size of 0 keeps every segment in the playlist.
    return runFfmpeg(
        QStringList{"-f", "lavfi", "-i", videoSource, "-f", "lavfi", "-i", tone(seconds, hz)} + kEncode
        + QStringList{"-f", "hls", "-hls_time", "2", "-hls_list_size", "0", "-hls_playlist_type", "vod",
                      "-hls_base_url", base, "-hls_segment_filename", segmentDir + "/seg_%03d.ts", playlist});
}

// One item of the set: made into a temporary folder, then moved in place, so an interrupted
// run leaves nothing that looks finished.
struct Item
{
    // Only its existence is checked, so changing how an item is made has no effect on a folder
    // that already holds the marker.
    QString marker; // relative path whose presence means "made"
    std::function<bool(const QString &tmp)> make;
    // They are moved in this order. The marker comes last, or lies inside the last folder moved.
    QStringList outputs; // relative paths moved from tmp into the set (files or folders)
};

// The temporary folder lies inside the set's folder, so the rename normally stays on one file
// system and puts a whole folder in place in one step.
bool moveInto(const QString &tmp, const QString &dir, const QString &relative)
{
    const QString to = dir + u'/' + relative;
    QDir().mkpath(QFileInfo(to).absolutePath());
    // QDir::rename does not replace an existing target. One can be left by a run that moved
    // hls/ep1 but stopped before hls/ep1.m3u8.
    if (QFileInfo(to).isDir())
        QDir(to).removeRecursively();
    else
        QFile::remove(to);
    return QDir().rename(tmp + u'/' + relative, to);
}

// Building the list makes nothing: the work sits in the lambdas, which capture by value because
// they run after the loop variables here are gone.
QList<Item> items()
{
    QList<Item> list;
    list.append(
        {"clip20.mp4", [](const QString &t) { return makeMp4(t + "/clip20.mp4", 20); }, {"clip20.mp4"}});
    list.append({"clip8.mp4", [](const QString &t) { return makeMp4(t + "/clip8.mp4", 8); }, {"clip8.mp4"}});
    // At 2 s a segment, 8 s gives four segments and 20 s gives ten.
    const QList<QPair<QString, int>> episodes{{"ep1", 8}, {"ep2", 8}, {"ep20", 20}};
    for (const auto &[name, seconds] : episodes) {
        // Plain copies, because a C++17 lambda cannot capture a structured binding.
        const int s = seconds;
        const QString n = name;
        list.append({"hls/" + n + ".m3u8",
                     [n, s](const QString &t) {
                         // ffmpeg does not create the segment folder itself. This call also
                         // creates the parent hls folder that the playlist goes into.
                         QDir().mkpath(t + "/hls/" + n);
                         return makeSegmented(patternFilter(s), s, 440, t + "/hls/" + n + ".m3u8",
                                              t + "/hls/" + n);
                     },
                     {"hls/" + n, "hls/" + n + ".m3u8"}});
    }
    // Written by hand without ffmpeg. The playlist itself is well formed, so a player gets past it
    // and fails only when it asks for the segment. The file is closed when the lambda returns,
    // before the move.
    list.append({"bad.m3u8",
                 [](const QString &t) {
                     QFile f(t + "/bad.m3u8");
                     return f.open(QIODevice::WriteOnly)
                            && f.write("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n"
                                       "#EXT-X-PLAYLIST-TYPE:VOD\n#EXTINF:2.0,\nbad/missing_000.ts\n"
                                       "#EXT-X-ENDLIST\n")
                                   > 0;
                 },
                 {"bad.m3u8"}});
    // The hue angle comes from the id, so a title keeps its colour from run to run: id 10 gives
    // 470 % 360 = 110 degrees.
    for (int id : demo::posterIds()) {
        const QString file = QStringLiteral("posters/%1.jpg").arg(id);
        list.append({file,
                     [file, id](const QString &t) {
                         QDir().mkpath(t + "/posters");
                         // A portrait card, its colour turned per title.
                         return runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=300x420:d=1", "-vf",
                                           QStringLiteral("hue=h=%1").arg((id * 47) % 360), "-frames:v", "1",
                                           "-q:v", "5", t + u'/' + file});
                     },
                     {file}});
    }
    // Numbering starts at 1, and the hue moves on by 110 degrees a banner: 110, 220, 330.
    for (int n = 1; n <= demo::kBannerCount; ++n) {
        const QString file = QStringLiteral("banners/%1.jpg").arg(n);
        list.append({file,
                     [file, n](const QString &t) {
                         QDir().mkpath(t + "/banners");
                         // A wide banner, its colour turned per banner.
                         return runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=1080x400:d=1", "-vf",
                                           QStringLiteral("hue=h=%1").arg(n * 110), "-frames:v", "1", "-q:v",
                                           "5", t + u'/' + file});
                     },
                     {file}});
    }
    // The constant serves as marker, output path and argument to the splash recipe alike.
    for (const char *picture : {demo::kSplashStartImage, demo::kSplashLogo}) {
        const QString file = QString::fromLatin1(picture);
        list.append({file,
                     [file](const QString &t) {
                         QDir().mkpath(t + "/splash");
                         return runFfmpeg(demo::splashPictureArgs(file, t + u'/' + file));
                     },
                     {file}});
    }
    for (const LiveChannel &c : liveChannels()) {
        const QString n = QString::fromLatin1(c.name);
        // 6 segments * 2000 ms / 1000 = 12 s, which the 2 s cut turns into exactly the six
        // segments of the loop.
        const int seconds = kLiveLoopSegments * kLiveSegmentMs / 1000;
        const QString source = c.source.arg(seconds);
        const int hz = c.toneHz;
        // The marker is inside the one folder that is moved, so it appears together with the other
        // segments.
        list.append({"live/" + n + "/seg_000.ts",
                     [n, source, seconds, hz](const QString &t) {
                         QDir().mkpath(t + "/live/" + n);
                         return makeSegmented(source, seconds, hz, t + "/live/" + n + "/loop.m3u8",
                                              t + "/live/" + n);
                     },
                     {"live/" + n}});
    }
    return list;
}

} // namespace

// Needs ffmpeg on the PATH and waits up to two minutes. The -y option overwrites an existing
// output, where ffmpeg would otherwise ask or refuse.
bool runFfmpeg(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    // The wait also fails when the program could not be started. After a timeout the QProcess
    // destructor kills the program that is still running.
    if (!p.waitForFinished(120'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("ffmpeg failed: %s", p.readAll().constData());
        return false;
    }
    return true;
}

// The side strips are drawn last and so own the corners. At 320x240 lime covers rows 0-23, blue
// 216-239, yellow columns 0-15 and magenta 304-319; tests that sample pixels depend on these
// edges.
QString patternFilter(int seconds, int w, int h)
{
    return QStringLiteral("testsrc2=s=%1x%2:r=25:d=%3,"
                          "drawbox=x=0:y=0:w=iw:h=24:color=lime:t=fill,"
                          "drawbox=x=0:y=ih-24:w=iw:h=24:color=blue:t=fill,"
                          "drawbox=x=0:y=0:w=16:h=ih:color=yellow:t=fill,"
                          "drawbox=x=iw-16:y=0:w=16:h=ih:color=magenta:t=fill")
        .arg(w)
        .arg(h)
        .arg(seconds);
}

// A key frame every 25 frames is one per second at the pattern's 25 fps. The folder of `path` must
// already exist.
bool makeMp4(const QString &path, int seconds, int w, int h)
{
    return runFfmpeg({"-f",         "lavfi",   "-i",        patternFilter(seconds, w, h),
                      "-f",         "lavfi",   "-i",        tone(seconds),
                      "-c:v",       "libx264", "-preset",   "ultrafast",
                      "-pix_fmt",   "yuv420p", "-g",        "25",
                      "-c:a",       "aac",     "-shortest", "-movflags",
                      "+faststart", path});
}

// `extra` goes before the output path because ffmpeg applies options to the file that follows
// them. The key frame interval of 25 frames is what allows cuts at one second.
bool makeHls(const QString &dir, int seconds, const QStringList &extra)
{
    QDir().mkpath(dir);
    return runFfmpeg(QStringList{"-f",       "lavfi",     "-i",        patternFilter(seconds),
                                 "-f",       "lavfi",     "-i",        tone(seconds),
                                 "-c:v",     "libx264",   "-preset",   "ultrafast",
                                 "-pix_fmt", "yuv420p",   "-g",        "25",
                                 "-c:a",     "aac",       "-shortest", "-f",
                                 "hls",      "-hls_time", "1",         "-hls_playlist_type",
                                 "vod"}
                     + extra + QStringList{dir + "/index.m3u8"});
}

// An unreadable file and an empty one both give an empty array.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The list is built on the first call and lives until the program ends, so the reference may be
// kept. Each source still holds a %1 for its length, which the caller must fill in.
const QList<LiveChannel> &liveChannels()
{
    static const QList<LiveChannel> channels{
        {"cctv1", QStringLiteral("testsrc2=s=320x240:r=25:d=%1,drawbox=x=0:y=0:w=iw:h=24:color=red:t=fill"),
         440},
        {"cctv5", QStringLiteral("smptebars=s=320x240:r=25:d=%1"), 660},
        {"music", QStringLiteral("rgbtestsrc=s=320x240:r=25:d=%1"), 880},
    };
    return channels;
}

// Stops at the first failure. Items finished before it stay, so the next call continues from
// there; a complete set returns 0.
int ensureMediaFixtures(const QString &dir)
{
    QDir().mkpath(dir);
    int made = 0;
    for (const Item &item : items()) {
        if (QFileInfo::exists(dir + u'/' + item.marker))
            continue;
        // The name is fixed, so only one run at a time may work on a folder. Leftovers of an
        // interrupted run are cleared before use.
        const QString tmp = dir + QStringLiteral("/.making");
        QDir(tmp).removeRecursively();
        QDir().mkpath(tmp);
        bool ok = item.make(tmp);
        // Outputs are listed with the marker last: it is what says the item is complete.
        for (const QString &o : item.outputs)
            ok = ok && moveInto(tmp, dir, o);
        // Cleaned up before the result is looked at, so a failed item leaves no temporary folder
        // either.
        QDir(tmp).removeRecursively();
        if (!ok)
            return -1;
        ++made;
    }
    return made;
}

// Empty when the variable is not set; mediaFixture("bad.m3u8") then yields "/bad.m3u8".
QString mediaFixtureDir()
{
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("VORLU_TEST_MEDIA"));
}

} // namespace vorlu::test
