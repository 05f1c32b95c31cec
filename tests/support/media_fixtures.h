// Test media made with the ffmpeg program at test time (never committed): short clips of a
// test pattern and a tone, as MP4 and HLS, in a temporary folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vorlu::test {

inline bool runFfmpeg(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    if (!p.waitForFinished(60'000) || p.exitCode() != 0) {
        qWarning("ffmpeg failed: %s", p.readAll().constData());
        return false;
    }
    return true;
}

// The pattern of the view tests: a test pattern with a lime band on top, a blue band at the
// bottom, a yellow strip on the left and a magenta strip on the right.
inline QString patternFilter(int seconds, int w = 320, int h = 240)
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

// A clip of `seconds` with video and a 440 Hz tone; MP4 with the index up front.
inline bool makeMp4(const QString &path, int seconds, int w = 320, int h = 240)
{
    return runFfmpeg({"-f",         "lavfi",
                      "-i",         patternFilter(seconds, w, h),
                      "-f",         "lavfi",
                      "-i",         QStringLiteral("sine=frequency=440:sample_rate=44100:d=%1").arg(seconds),
                      "-c:v",       "libx264",
                      "-preset",    "ultrafast",
                      "-pix_fmt",   "yuv420p",
                      "-g",         "25",
                      "-c:a",       "aac",
                      "-shortest",  "-movflags",
                      "+faststart", path});
}

// A VOD HLS stream (MPEG-TS segments of one second) of `seconds` into `dir`/index.m3u8.
inline bool makeHls(const QString &dir, int seconds, const QStringList &extra = {})
{
    QDir().mkpath(dir);
    return runFfmpeg(
        QStringList{"-f",        "lavfi",
                    "-i",        patternFilter(seconds),
                    "-f",        "lavfi",
                    "-i",        QStringLiteral("sine=frequency=440:sample_rate=44100:d=%1").arg(seconds),
                    "-c:v",      "libx264",
                    "-preset",   "ultrafast",
                    "-pix_fmt",  "yuv420p",
                    "-g",        "25",
                    "-c:a",      "aac",
                    "-shortest", "-f",
                    "hls",       "-hls_time",
                    "1",         "-hls_playlist_type",
                    "vod"}
        + extra + QStringList{dir + "/index.m3u8"});
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace vorlu::test
