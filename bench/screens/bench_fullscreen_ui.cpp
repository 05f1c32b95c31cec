// Frame rate of the full-screen player page at 1280×720 over a real player on a 24 fps 720p
// clip, with a probe animation keeping Qt Quick drawing, against two floors measured in the
// same run: a bare window with only the probe, and a bare window with only the video view
// (and the probe) playing the same clip. Each video frame of the clip carries its number as a
// strip of black and white blocks; after every interface frame is drawn the strip is read
// back from the window, so the bench counts the distinct video frames the interface composed
// (the player renders on a thread of its own, so its own drop count misses the frames the
// interface never showed) and prints them per second against the clip's rate. Every variant
// runs in a child process of its own, in the threaded and the basic render loop, alternating:
// bare, bare video, the page (controls shown and hidden), then bare, bare video and the page
// opened from the real detail page over the demo backend (the detail page below it, its
// inline view hidden). Each figure is the median over the rounds; each ratio compares the
// variants of one round. Run it under xvfb-run:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/screens/bench_fullscreen_ui [rounds]
// VORLU_BENCH_SHORT=1 (the test suite's smoke run): the threaded loop only, the floors once,
// short windows.
#include "screen_churn_rig.h"

#include "frame_code_reader.h"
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
#include <set>

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ProvidersPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

const bool kShort = qEnvironmentVariableIntValue("VORLU_BENCH_SHORT") > 0;
const int kWarmUpMs = kShort ? 600 : 2000;
const int kMeasureMs = kShort ? 1500 : 10000;
constexpr double kClipFps = 24;
constexpr int kClipSeconds = 40;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// The frame-number strip of the clip, in video pixels (the video fills the window 1:1): 12
// blocks of 32×32 for the number's bits (lowest first), then one always white and one always
// black, so that a scrim over the video moves the threshold with it. Clear of the page's bars.
constexpr int kCodeX = 256;
constexpr int kCodeY = 192;
constexpr int kBlock = 32;
constexpr int kBits = 12;
constexpr int kBlocks = kBits + 2;

struct Figures
{
    double fps = 0;      // interface frames per second
    double p95Ms = 0;    // 95th percentile of the gaps between them
    double videoFps = 0; // distinct video frames composed per second
    double shownPct = 0; // of the clip's frames that played meanwhile, those composed
};

Figures measure(QQuickWindow *window)
{
    FrameCodeReader reader(window, {kCodeX, kCodeY, kBlock, kBits, 40});
    reader.setCounting(false);
    QElapsedTimer clock;
    QList<qint64> swaps;
    bool counting = false;
    // The swaps come from the render thread, queued: a receiver of this call's own, so that one
    // still queued when the call returns is dropped with it.
    QObject receiver;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &receiver, [&] {
        if (counting)
            swaps << clock.nsecsElapsed();
    });
    QTest::qWait(kWarmUpMs);
    clock.start();
    counting = true;
    reader.setCounting(true);
    QTest::qWait(kMeasureMs);
    reader.setCounting(false);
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
    std::set<int> distinct;
    for (const int code : reader.take()) {
        if (code >= 0)
            distinct.insert(code);
    }
    if (!distinct.empty()) {
        // The clip's frames that played meanwhile: from the first composed to the last.
        const int played = *distinct.rbegin() - *distinct.begin() + 1;
        out.videoFps = distinct.size() / seconds;
        out.shownPct = 100.0 * double(distinct.size()) / played;
    }
    return out;
}

// One line per measurement for the parent: "figures <name> <fps> <p95 ms> <video fps> <shown %>".
void report(const QString &name, const Figures &f)
{
    std::printf("figures %s %.3f %.3f %.3f %.3f\n", qPrintable(name), f.fps, f.p95Ms, f.videoFps, f.shownPct);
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
    report(withVideo ? QStringLiteral("bare_video") : QStringLiteral("bare"), measure(&view));
    if (player)
        QCoro::waitFor(player->dispose());
    return 0;
}

// Measures the open full-screen page, its controls shown and then hidden, each from the start
// of the clip.
bool measurePage(QQuickWindow *window, Route *route, AppPlayer &player, const QString &tail)
{
    auto *item = route ? qobject_cast<QQuickItem *>(route->view()) : nullptr;
    auto *state = item ? item->property("pageState").value<FullscreenPlayerPageState *>() : nullptr;
    if (!state)
        return false;
    for (bool shown : {true, false}) {
        if (state->controlsVisible() != shown)
            state->tapScreen();
        QCoro::waitFor(player.seek(Micros(0)));
        report(QStringLiteral("fullscreen_ui_%1%2").arg(shown ? u"shown" : u"hidden", tail), measure(window));
    }
    return true;
}

// The page opened straight over the player.
int runPage(const QString &clip)
{
    KitFixture f;
    if (!f.show())
        return 1;
    f.navigator.setTransitionsEnabled(false);
    f.window->resize(kWidth, kHeight);
    f.navigator.insertOverlay(QUrl::fromLocalFile(QStringLiteral(BENCH_QML_DIR "/Probe.qml")));
    auto player = makePlayer();
    QCoro::waitFor(player->open(clip));
    FullscreenPlayerPage page;
    page.player = player;
    page.url = clip;
    Route *route = openFullscreenPlayerPage(f.context, page);
    if (!route)
        return 1;
    f.clock.advance(250);
    if (!measurePage(f.window.get(), route, *player, QString()))
        return 1;
    f.navigator.close(route);
    QTest::qWait(200);
    f.navigator.reset();
    QCoro::waitFor(player->dispose());
    return 0;
}

// The page opened by the real detail page of a demo title (the real catalogue client, proxy
// and player manager over the demo backend), whose first episode is the clip as HLS; the
// detail page stays below it.
int runOverDetail(const QString &hlsDir)
{
    QFile list(hlsDir + QStringLiteral("/index.m3u8"));
    if (!list.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray playlist = list.readAll();
    ScreenChurnRig rig;
    rig.server.route("/media/hls/ep1.m3u8", [playlist](const RecordedRequest &) {
        return Reply::text(playlist, 200, "application/vnd.apple.mpegurl");
    });
    rig.server.routeDirectory("/bench/", hlsDir);
    if (!rig.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(rig.problem));
        return 1;
    }
    rig.window->resize(kWidth, kHeight);
    rig.navigator.insertOverlay(QUrl::fromLocalFile(QStringLiteral(BENCH_QML_DIR "/Probe.qml")));
    const QString id = QStringLiteral("101");
    rig.context.openDetailScreen(
        QVariant::fromValue(VodModel::fromMinimal(
            id, QString(), rig.server.url(QStringLiteral("/media/posters/%1.jpg").arg(id)),
            rig.server.url(QString::fromLatin1(demo::kCatalogueApiPath)), QStringLiteral("Demo كىنو"))),
        0, 0);
    QPointer<DetailScreenState> detail;
    Route *detailRoute = nullptr;
    const bool opened = QTest::qWaitFor(
        [&] {
            Route *top = rig.navigator.topRoute();
            if (top && top->name() == QLatin1String("detail") && top->rootItem()) {
                detail = top->rootItem()->findChild<DetailScreenState *>();
                detailRoute = top;
            }
            return !detail.isNull();
        },
        10'000);
    if (!opened
        || !QTest::qWaitFor([&] { return detail && detail->playback().positionMs() > 300; }, 30'000)) {
        std::fprintf(stderr, "the detail page did not play\n");
        return 1;
    }
    const std::shared_ptr<AppPlayer> player = detail->playback().player();
    detail->enterFullscreenNow();
    Route *route = nullptr;
    const bool over = QTest::qWaitFor(
        [&] {
            Route *top = rig.navigator.topRoute();
            route = top && top != detailRoute && top->view() ? top : nullptr;
            return route != nullptr;
        },
        10'000);
    if (!over || !player || !measurePage(rig.window.get(), route, *player, QStringLiteral("_over_detail"))) {
        std::fprintf(stderr, "no full-screen page over the detail page\n");
        return 1;
    }
    return 0;
}

int runChild(const QString &variant, const QString &clip, const QString &hlsDir)
{
    if (variant == u"bare")
        return runBare(false, clip);
    if (variant == u"bare_video")
        return runBare(true, clip);
    if (variant == u"page")
        return runPage(clip);
    if (variant == u"page_over_detail")
        return runOverDetail(hlsDir);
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

bool runVariant(const QString &loop, const QString &variant, const QString &clip, const QString &hlsDir,
                Round &round)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QSG_RENDER_LOOP"), loop);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), variant, clip, hlsDir});
    if (!child.waitForFinished(5 * 60 * 1000))
        child.kill();
    const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines) {
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        if (parts.size() != 6 || parts[0] != u"figures")
            continue;
        round[parts[1]]
            = Figures{parts[2].toDouble(), parts[3].toDouble(), parts[4].toDouble(), parts[5].toDouble()};
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

void print(const QString &name, double value, const char *unit, const char *format = "%.1f")
{
    std::printf("%s: ", qPrintable(name));
    std::printf(format, value);
    std::printf(" %s\n", unit);
}

// The clip: 24 fps 720p with the frame-number strip, as MP4 and as HLS of 2 s segments below
// /bench/ (for the demo backend's episode).
bool makeClip(const QString &clip, const QString &hlsDir)
{
    const QString code
        = QStringLiteral("color=c=black:s=%1x%2:r=24,format=gray,geq=lum='if(lt(floor(X/%3),%4),"
                         "if(bitand(N,pow(2,floor(X/%3))),235,16),if(eq(floor(X/%3),%4),235,16))'")
              .arg(kBlocks * kBlock)
              .arg(kBlock)
              .arg(kBlock)
              .arg(kBits);
    const QString seconds = QString::number(kShort ? 12 : kClipSeconds);
    if (!runFfmpeg(
            {"-f",
             "lavfi",
             "-i",
             "testsrc2=size=1280x720:rate=24",
             "-f",
             "lavfi",
             "-i",
             code,
             "-filter_complex",
             QStringLiteral("[0:v][1:v]overlay=x=%1:y=%2:shortest=1,format=yuv420p").arg(kCodeX).arg(kCodeY),
             "-t",
             seconds,
             "-c:v",
             "libx264",
             "-preset",
             "veryfast",
             "-g",
             "48",
             "-keyint_min",
             "48",
             "-sc_threshold",
             "0",
             "-movflags",
             "+faststart",
             clip}))
        return false;
    return QDir().mkpath(hlsDir)
           && runFfmpeg({"-i", clip, "-c", "copy", "-f", "hls", "-hls_time", "2", "-hls_list_size", "0",
                         "-hls_playlist_type", "vod", "-hls_base_url", "/bench/", "-hls_segment_filename",
                         hlsDir + QStringLiteral("/seg%03d.ts"), hlsDir + QStringLiteral("/index.m3u8")});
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
    if (args.size() >= 5 && args[1] == QLatin1String("--child")) {
        if (!qEnvironmentVariableIsSet("VORLU_ASSETS_DIR"))
            qputenv("VORLU_ASSETS_DIR", BENCH_ASSETS_DIR);
        if (!qEnvironmentVariableIsSet("VORLU_TEST_MEDIA"))
            qputenv("VORLU_TEST_MEDIA", BENCH_MEDIA_DIR);
        prepareVideoOutput();
        QGuiApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        loadApplicationFonts(bundledFontDir());
        return runChild(args[2], args[3], args[4]);
    }

    QCoreApplication app(argc, argv);
    const int rounds = args.size() > 1 ? std::max(1, args[1].toInt()) : 1;
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip720p24.mp4"));
    const QString hlsDir = dir.filePath(QStringLiteral("hls"));
    if (!makeClip(clip, hlsDir)) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    int rc = 0;
    const QStringList loops = kShort ? QStringList{QStringLiteral("threaded")}
                                     : QStringList{QStringLiteral("threaded"), QStringLiteral("basic")};
    for (const QString &loop : loops) {
        std::map<QString, QList<double>> values;
        auto add = [&values](const QString &name, double v) { values[name] << v; };
        for (int r = 0; r < rounds; ++r) {
            Round floors;
            for (const QString &page : {QStringLiteral("page"), QStringLiteral("page_over_detail")}) {
                // The short run measures the floors once, before the first page.
                Round round = kShort ? floors : Round{};
                QStringList variants{QStringLiteral("bare"), QStringLiteral("bare_video"), page};
                if (kShort && !floors.empty())
                    variants = QStringList{page};
                for (const QString &variant : variants) {
                    if (!runVariant(loop, variant, clip, hlsDir, round))
                        rc = 1;
                }
                if (floors.empty()) {
                    floors[QStringLiteral("bare")] = round[QStringLiteral("bare")];
                    floors[QStringLiteral("bare_video")] = round[QStringLiteral("bare_video")];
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
                add(QStringLiteral("bare_video_frames_shown_%1%2").arg(loop, floorTag), video.videoFps);
                add(QStringLiteral("bare_video_shown_pct_%1%2").arg(loop, floorTag), video.shownPct);
                add(QStringLiteral("bare_video_to_bare_fps_ratio_%1%2").arg(loop, floorTag),
                    video.fps / bare.fps);
                if (video.videoFps <= 0) {
                    std::fprintf(stderr, "the bare video window composed no video frame\n");
                    rc = 1;
                }
                bool measured = false;
                for (const auto &[name, fig] : round) {
                    if (!name.startsWith(u"fullscreen_ui_"))
                        continue;
                    measured = true;
                    if (fig.videoFps <= 0) {
                        std::fprintf(stderr, "%s composed no video frame\n", qPrintable(name));
                        rc = 1;
                    }
                    const QString tail = name.mid(int(qstrlen("fullscreen_ui_")));
                    add(QStringLiteral("fullscreen_ui_fps_%1_%2").arg(loop, tail), fig.fps);
                    add(QStringLiteral("fullscreen_ui_fps_%1_%2_p95").arg(loop, tail), fig.p95Ms);
                    add(QStringLiteral("fullscreen_ui_frames_shown_%1_%2").arg(loop, tail), fig.videoFps);
                    add(QStringLiteral("fullscreen_ui_shown_pct_%1_%2").arg(loop, tail), fig.shownPct);
                    add(QStringLiteral("fullscreen_ui_frames_shown_to_clip_rate_ratio_%1_%2").arg(loop, tail),
                        fig.videoFps / kClipFps);
                    add(QStringLiteral("page_to_bare_video_fps_ratio_%1_%2").arg(loop, tail),
                        fig.fps / video.fps);
                    add(QStringLiteral("page_to_bare_video_frames_shown_ratio_%1_%2").arg(loop, tail),
                        video.videoFps > 0 ? fig.videoFps / video.videoFps : 0);
                }
                if (!measured)
                    rc = 1;
            }
        }
        for (const auto &[name, list] : values) {
            const double m = median(list);
            if (name.contains(u"ratio"))
                print(name, m, "ratio", "%.3f");
            else if (name.contains(u"shown_pct"))
                print(name, m, "% of the clip's frames played", "%.1f");
            else if (name.contains(u"frames_shown"))
                print(name, m, "video frames/s", "%.2f");
            else if (name.contains(u"p95"))
                print(name, m, "ms");
            else
                print(name, m, "fps");
        }
        std::fflush(stdout);
    }
    return rc;
}
