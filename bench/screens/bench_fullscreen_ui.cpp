// Frame rate of the full-screen player page at 1280×720 over a real player on a 24 fps 720p
// clip, with a probe animation keeping Qt Quick drawing: the threaded and the basic render
// loop (each in a child process of its own), the controls shown and hidden, and once more with
// the detail page (its inline view hidden) below the page. Run it under xvfb-run.
#include "media_fixtures.h"
#include "player/mpv_player.h"
#include "player/mpv_video_item.h"
#include "quick_fixture.h"
#include "screens/fullscreen_player_page/fullscreen_player_page.h"
#include "widgets/kit/app_fonts.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

constexpr int kWarmUpMs = 2000;
constexpr int kMeasureMs = 10000;

struct Figures
{
    double fps = 0;
    double p95Ms = 0;
    qint64 dropped = 0;
};

qint64 dropCount(MpvPlayer &player)
{
    return player.core() ? player.core()->propertyString("frame-drop-count").value_or("0").toLongLong() : 0;
}

Figures measure(KitFixture &f, MpvPlayer &player)
{
    QElapsedTimer clock;
    QList<qint64> swaps;
    bool counting = false;
    const auto connection
        = QObject::connect(f.window.get(), &QQuickWindow::frameSwapped, f.window.get(), [&] {
              if (counting)
                  swaps << clock.nsecsElapsed();
          });
    QTest::qWait(kWarmUpMs);
    const qint64 droppedBefore = dropCount(player);
    clock.start();
    counting = true;
    QTest::qWait(kMeasureMs);
    counting = false;
    const double seconds = clock.nsecsElapsed() / 1e9;
    QObject::disconnect(connection);
    Figures out;
    out.fps = swaps.size() / seconds;
    QList<double> gaps;
    for (int i = 1; i < swaps.size(); ++i)
        gaps << (swaps[i] - swaps[i - 1]) / 1e6;
    std::sort(gaps.begin(), gaps.end());
    out.p95Ms = gaps.isEmpty() ? 0 : gaps[int(gaps.size() * 0.95)];
    out.dropped = dropCount(player) - droppedBefore;
    return out;
}

int runLoop(const QString &loop, const QString &clip)
{
    KitFixture f;
    if (!f.show())
        return 1;
    f.navigator.setTransitionsEnabled(false);
    f.window->resize(1280, 720);
    f.navigator.insertOverlay(QUrl::fromLocalFile(QStringLiteral(BENCH_QML_DIR "/Probe.qml")));
    MpvPlayerOptions options;
    options.extraOptions = {{"ao", "null"}};
    auto player = std::make_shared<MpvPlayer>(options);
    for (bool overDetail : {false, true}) {
        if (overDetail) {
            f.navigator.push(kitQml("DetailStandIn.qml"),
                             {{QStringLiteral("player"), QVariant::fromValue<QObject *>(player.get())}});
        }
        if (player->core() && !player->core()->currentFileActive())
            QCoro::waitFor(player->open(clip));
        FullscreenPlayerPage page;
        page.player = player;
        page.url = clip;
        Route *route = openFullscreenPlayerPage(f.context, page);
        if (!route)
            return 1;
        f.clock.advance(250);
        auto *item = qobject_cast<QQuickItem *>(route->view());
        auto *state = item->property("pageState").value<FullscreenPlayerPageState *>();
        for (bool shown : {true, false}) {
            if (state->controlsVisible() != shown)
                state->tapScreen();
            // From the start of the clip, so that no loop resets the drop count meanwhile.
            QCoro::waitFor(player->seek(Micros(0)));
            const Figures figures = measure(f, *player);
            const QString name = QStringLiteral("fullscreen_ui_fps_%1_%2%3")
                                     .arg(loop, shown ? QStringLiteral("shown") : QStringLiteral("hidden"),
                                          overDetail ? QStringLiteral("_over_detail") : QString());
            std::printf("%s: %.1f fps\n", qPrintable(name), figures.fps);
            std::printf("%s_p95: %.1f ms\n", qPrintable(name), figures.p95Ms);
            std::printf("video_frames_dropped: %lld frames\n", figures.dropped);
            std::fflush(stdout);
        }
        f.navigator.close(route);
        QTest::qWait(200);
    }
    f.navigator.reset();
    QCoro::waitFor(player->dispose());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList args = [&] {
        QStringList a;
        for (int i = 0; i < argc; ++i)
            a << QString::fromLocal8Bit(argv[i]);
        return a;
    }();
    if (args.size() >= 4 && args[1] == QLatin1String("--child")) {
        if (!qEnvironmentVariableIsSet("VORLU_ASSETS_DIR"))
            qputenv("VORLU_ASSETS_DIR", BENCH_ASSETS_DIR);
        prepareVideoOutput();
        QGuiApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        loadApplicationFonts(bundledFontDir());
        return runLoop(args[2], args[3]);
    }

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip720p24.mp4"));
    if (!runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=24", "-t", "40", "-c:v", "libx264",
                    "-preset", "veryfast", "-pix_fmt", "yuv420p", "-movflags", "+faststart", clip})) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    int rc = 0;
    for (const QString &loop : {QStringLiteral("threaded"), QStringLiteral("basic")}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QSG_RENDER_LOOP"), loop);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), loop, clip});
        if (!child.waitForFinished(5 * 60 * 1000))
            child.kill();
        std::fputs(child.readAllStandardOutput().constData(), stdout);
        std::fflush(stdout);
        rc |= child.exitCode();
    }
    return rc;
}
