// The video ring under stress: a window whose video view changes size every few milliseconds
// (each size a drawing of the current frame into another slot of the ring, so slots are freed
// and taken again all the time, and the interface draws again) while the player plays, a new
// player every few seconds. Prints the frames the view drew and
// the players made; a fault in the ring or the driver ends it early (run it with core files,
// several side by side on a loaded machine). Run it under xvfb-run:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/player/bench_video_ring_stress [seconds]
// VORLU_BENCH_SHORT=1: three seconds.
#include "media_fixtures.h"

#include "player/mpv_player.h"
#include "player/mpv_video_item.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <memory>

#include <qcorotask.h>

using namespace vorlu;

int main(int argc, char **argv)
{
    prepareVideoOutput();
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const bool kShort = qEnvironmentVariableIntValue("VORLU_BENCH_SHORT") > 0;
    const int seconds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : (kShort ? 3 : 60);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    if (!test::makeMp4(clip, 4, 1280, 720)) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    QQuickWindow window;
    window.setColor(Qt::darkGray);
    window.resize(1280, 720);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    MpvPlayerOptions options;
    options.extraOptions = {{"ao", "null"}, {"loop-file", "inf"}};
    std::unique_ptr<MpvPlayer> player;
    std::unique_ptr<QQuickItem> view;
    int players = 0;
    qint64 drawn = 0;
    const auto fresh = [&] {
        if (view)
            drawn += static_cast<MpvVideoItem *>(view.get())->framesDrawn();
        view.reset();
        if (player)
            QCoro::waitFor(player->dispose());
        player = std::make_unique<MpvPlayer>(options);
        view.reset(player->buildVideoWidget(VideoFit::Fill, window.contentItem()));
        view->setSize(QSizeF(1280, 720));
        QCoro::waitFor(player->open(clip));
        ++players;
    };
    fresh();
    QTimer resize;
    QObject::connect(&resize, &QTimer::timeout, [&] {
        auto *rng = QRandomGenerator::global();
        view->setSize(QSizeF(320 + rng->bounded(960), 180 + rng->bounded(540)));
        window.update();
    });
    resize.start(3);
    QTimer next;
    QObject::connect(&next, &QTimer::timeout, fresh);
    next.start(kShort ? 1500 : 3000);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000)
        QTest::qWait(100);
    resize.stop();
    next.stop();
    drawn += static_cast<MpvVideoItem *>(view.get())->framesDrawn();
    view.reset();
    QCoro::waitFor(player->dispose());
    std::printf("video_ring_stress_players: %d\n", players);
    std::printf("video_ring_stress_frames_drawn: %lld\n", static_cast<long long>(drawn));
    return drawn > 0 ? 0 : 1;
}
