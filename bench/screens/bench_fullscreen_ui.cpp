// Frame rate of the full-screen player page at 1280×720 over a real player on a 24 fps 720p
// clip, with a probe animation keeping Qt Quick drawing, against two floors measured in the
// same run: a bare window with only the probe, and a bare window with only the video view
// (and the probe) playing the same clip. Every variant runs in a child process of its own, in
// the threaded and the basic render loop, alternating: bare, bare video, the page (controls
// shown and hidden), then bare, bare video and the page over the detail page (its inline view
// hidden). Each figure is the median over the rounds; each ratio compares the variants of one
// round. Run it under xvfb-run:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/screens/bench_fullscreen_ui [rounds]
#include "media_fixtures.h"
#include "player/mpv_player.h"
#include "player/mpv_video_item.h"
#include "quick_fixture.h"
#include "screens/fullscreen_player_page/fullscreen_player_page.h"
#include "widgets/kit/app_fonts.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QQuickView>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <map>

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

constexpr int kWarmUpMs = 2000;
constexpr int kMeasureMs = 10000;
constexpr double kClipFps = 24;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Figures
{
    double fps = 0;
    double p95Ms = 0;
    qint64 dropped = 0;
};

qint64 dropCount(MpvPlayer *player)
{
    return player && player->core()
               ? player->core()->propertyString("frame-drop-count").value_or("0").toLongLong()
               : 0;
}

Figures measure(QQuickWindow *window, MpvPlayer *player)
{
    QElapsedTimer clock;
    QList<qint64> swaps;
    bool counting = false;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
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

// One line per measurement for the parent: "figures <name> <fps> <p95 ms> <dropped>".
void report(const QString &name, const Figures &f)
{
    std::printf("figures %s %.3f %.3f %lld\n", qPrintable(name), f.fps, f.p95Ms, f.dropped);
    std::fflush(stdout);
}

std::shared_ptr<MpvPlayer> makePlayer()
{
    MpvPlayerOptions options;
    options.extraOptions = {{"ao", "null"}};
    return std::make_shared<MpvPlayer>(options);
}

// The floors: a bare window with the probe, with or without the video view under it.
int runBare(bool withVideo, const QString &clip)
{
    QQuickView view;
    view.setColor(Qt::black);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(kWidth, kHeight);
    view.setSource(QUrl::fromLocalFile(QStringLiteral(BENCH_QML_DIR "/Probe.qml")));
    if (!view.rootObject())
        return 1;
    std::shared_ptr<MpvPlayer> player;
    if (withVideo) {
        player = makePlayer();
        // Made outside the window and then put in, as QML does.
        auto *video = new MpvVideoItem;
        video->setParentItem(view.contentItem());
        video->setParent(view.contentItem());
        video->setZ(-1);
        video->setSize(QSizeF(kWidth, kHeight));
        video->setSource(player.get());
    }
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    if (player) {
        QCoro::waitFor(player->open(clip));
        QCoro::waitFor(player->seek(Micros(0)));
    }
    report(withVideo ? QStringLiteral("bare_video") : QStringLiteral("bare"), measure(&view, player.get()));
    if (player)
        QCoro::waitFor(player->dispose());
    return 0;
}

// The page over the player, its controls shown and hidden; over the detail page or not.
int runPage(bool overDetail, const QString &clip)
{
    KitFixture f;
    if (!f.show())
        return 1;
    f.navigator.setTransitionsEnabled(false);
    f.window->resize(kWidth, kHeight);
    f.navigator.insertOverlay(QUrl::fromLocalFile(QStringLiteral(BENCH_QML_DIR "/Probe.qml")));
    auto player = makePlayer();
    if (overDetail) {
        f.navigator.push(kitQml("DetailStandIn.qml"),
                         {{QStringLiteral("player"), QVariant::fromValue<QObject *>(player.get())}});
    }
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
        const QString name = QStringLiteral("fullscreen_ui_%1%2")
                                 .arg(shown ? QStringLiteral("shown") : QStringLiteral("hidden"),
                                      overDetail ? QStringLiteral("_over_detail") : QString());
        report(name, measure(f.window.get(), player.get()));
    }
    f.navigator.close(route);
    QTest::qWait(200);
    f.navigator.reset();
    QCoro::waitFor(player->dispose());
    return 0;
}

int runChild(const QString &variant, const QString &clip)
{
    if (variant == u"bare")
        return runBare(false, clip);
    if (variant == u"bare_video")
        return runBare(true, clip);
    if (variant == u"page")
        return runPage(false, clip);
    if (variant == u"page_over_detail")
        return runPage(true, clip);
    return 2;
}

double median(QList<double> v)
{
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Figures of one round, by measurement name.
using Round = std::map<QString, Figures>;

bool runVariant(const QString &loop, const QString &variant, const QString &clip, Round &round)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QSG_RENDER_LOOP"), loop);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), variant, clip});
    if (!child.waitForFinished(5 * 60 * 1000))
        child.kill();
    const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines) {
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        if (parts.size() != 5 || parts[0] != u"figures")
            continue;
        round[parts[1]] = Figures{parts[2].toDouble(), parts[3].toDouble(), parts[4].toLongLong()};
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

void print(const QString &name, double value, const char *unit, const char *format = "%.1f")
{
    std::printf("%s: ", qPrintable(name));
    std::printf(format, value);
    std::printf(" %s\n", unit);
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
        return runChild(args[2], args[3]);
    }

    QCoreApplication app(argc, argv);
    const int rounds = args.size() > 1 ? std::max(1, args[1].toInt()) : 1;
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip720p24.mp4"));
    if (!runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=24", "-t", "40", "-c:v", "libx264",
                    "-preset", "veryfast", "-pix_fmt", "yuv420p", "-movflags", "+faststart", clip})) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    const double clipFrames = kClipFps * kMeasureMs / 1000.0;
    int rc = 0;
    for (const QString &loop : {QStringLiteral("threaded"), QStringLiteral("basic")}) {
        std::map<QString, QList<double>> values;
        auto add = [&values](const QString &name, double v) { values[name] << v; };
        for (int r = 0; r < rounds; ++r) {
            for (const QString &page : {QStringLiteral("page"), QStringLiteral("page_over_detail")}) {
                Round round;
                for (const QString &variant : {QStringLiteral("bare"), QStringLiteral("bare_video"), page}) {
                    if (!runVariant(loop, variant, clip, round))
                        rc = 1;
                }
                if (!round.count(QStringLiteral("bare")) || !round.count(QStringLiteral("bare_video")))
                    continue;
                const Figures bare = round[QStringLiteral("bare")];
                const Figures video = round[QStringLiteral("bare_video")];
                const QString floorTag = page == u"page" ? QString() : QStringLiteral("_before_detail");
                add(QStringLiteral("bare_fps_%1%2").arg(loop, floorTag), bare.fps);
                add(QStringLiteral("bare_p95_%1%2").arg(loop, floorTag), bare.p95Ms);
                add(QStringLiteral("bare_video_fps_%1%2").arg(loop, floorTag), video.fps);
                add(QStringLiteral("bare_video_p95_%1%2").arg(loop, floorTag), video.p95Ms);
                add(QStringLiteral("bare_video_dropped_%1%2").arg(loop, floorTag), double(video.dropped));
                add(QStringLiteral("bare_video_to_bare_fps_ratio_%1%2").arg(loop, floorTag),
                    video.fps / bare.fps);
                for (const auto &[name, fig] : round) {
                    if (!name.startsWith(u"fullscreen_ui_"))
                        continue;
                    const QString tail = name.mid(int(qstrlen("fullscreen_ui_")));
                    add(QStringLiteral("fullscreen_ui_fps_%1_%2").arg(loop, tail), fig.fps);
                    add(QStringLiteral("fullscreen_ui_fps_%1_%2_p95").arg(loop, tail), fig.p95Ms);
                    add(QStringLiteral("fullscreen_ui_dropped_%1_%2").arg(loop, tail), double(fig.dropped));
                    add(QStringLiteral("page_to_bare_video_fps_ratio_%1_%2").arg(loop, tail),
                        fig.fps / video.fps);
                    add(QStringLiteral("page_extra_dropped_%1_%2").arg(loop, tail),
                        100.0 * double(fig.dropped - video.dropped) / clipFrames);
                }
            }
        }
        for (const auto &[name, list] : values) {
            const double m = median(list);
            if (name.contains(u"ratio"))
                print(name, m, "ratio", "%.2f");
            else if (name.contains(u"extra_dropped"))
                print(name, m, "% of clip frames");
            else if (name.contains(u"dropped"))
                print(name, m, "frames", "%.0f");
            else if (name.contains(u"p95"))
                print(name, m, "ms");
            else
                print(name, m, "fps");
        }
        std::fflush(stdout);
    }
    return rc;
}
