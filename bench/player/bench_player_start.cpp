// Time from open to the first position report, for a local MP4 and a local HLS stream
// (libmpv with null output, clips made with ffmpeg). Prints the median of several runs.
#include "media_fixtures.h"

#include "player/mpv_player.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include <qcorotask.h>

using namespace vorlu;

namespace {

double openToFirstPositionMs(const QString &url)
{
    MpvPlayerOptions o;
    o.renderOutput = false;
    MpvPlayer player(o);
    QEventLoop loop;
    QElapsedTimer timer;
    double ms = -1;
    QObject::connect(&player, &AppPlayer::positionChanged, &loop, [&](Micros p) {
        if (p.count() > 0 && ms < 0) {
            ms = timer.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    timer.start();
    QCoro::waitFor(player.open(url));
    if (ms < 0)
        loop.exec();
    return ms;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString mp4 = dir.filePath("clip.mp4");
    if (!test::makeMp4(mp4, 4) || !test::makeHls(dir.filePath("hls"), 4))
        return 1;
    const QString hls = dir.filePath("hls/index.m3u8");
    // Short mode (the test suite's smoke run): one open of each.
    const int runs = qEnvironmentVariableIntValue("VORLU_BENCH_SHORT") > 0 ? 1 : 7;
    openToFirstPositionMs(mp4); // warm-up (libraries, caches)
    QList<double> a, b;
    for (int i = 0; i < runs; ++i) {
        a << openToFirstPositionMs(mp4);
        b << openToFirstPositionMs(hls);
    }
    std::printf("open_to_first_position_local_mp4: %.1f ms\n", median(a));
    std::printf("open_to_first_position_local_hls: %.1f ms\n", median(b));
    // An open that never reached a position measured nothing.
    const auto failed = [](const QList<double> &v) {
        return std::any_of(v.begin(), v.end(), [](double ms) { return ms < 0; });
    };
    return failed(a) || failed(b) ? 1 : 0;
}
