// Frame time of a grid of 30 video cards over the ambient background while the focus walks
// by arrow keys: the cards as built (rounded mask, cached shadows) against the same cards
// without masks and shadows, and the built cards' frame rate on the low memory tier.
// Needs a display (run it under xvfb-run); uses the basic render loop without vsync.
#include "fake_clock.h"
#include "navigation/navigator.h"
#include "navigation/tv_remote.h"
#include "test_http_server.h"
#include "widgets/images/net_image_provider.h"
#include "widgets/kit/app_fonts.h"
#include "widgets/shell/snack_bar_host.h"
#include "widgets/zandu/zandu.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

// Times the card grid by letting each finished frame ask for the next. main serves generated
// posters from a local HTTP server, sets up the shared navigator, remote router and palette, then
// calls measure for each run. measure opens a fresh window on the shared engine, pushes the grid,
// and lets the frame handler count frames, send keys and request another frame. The memory tier is
// set on the palette between runs, so the order of runs in main decides which figures belong to
// which tier.
Q_IMPORT_QML_PLUGIN(Vorlu_NavPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_WidgetsPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

// The seed sets only the hue, 57 degrees apart: seeds 0 to 5 give 0, 57, 114, 171, 228 and 285, so
// the six posters differ in colour.
QByteArray poster(int seed)
{
    QImage image(600, 900, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 57) % 360, 120, 110));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255, 50));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(300, 420), 200, 200);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Short mode (VORLU_BENCH_SHORT=1, the test suite's smoke run): one round of fewer frames.
const bool kShort = qEnvironmentVariableIntValue("VORLU_BENCH_SHORT") > 0;

struct Run
{
    double frameMs = 0; // wall time per frame
    double cpuMs = 0;   // process CPU time per frame (all threads, the GL rasteriser's too)
    // Frames after the warm-up; zero marks a failed run, and main tests it before using the times.
    int frames = 0;
};

// Renders continuously while the focus walks; answers the mean frame time.
Run measure(QQmlEngine &engine, Navigator &navigator, TvRemoteScopeState &router, const QString &base,
            bool plain)
{
    QQmlComponent c(&engine, QUrl::fromLocalFile(QStringLiteral(BENCH_QML_DIR "/BenchWindow.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(c.create()));
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
        return {};
    }
    router.attachWindow(window.get());
    window->show();
    window->requestActivate();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return {};
    Route *route = navigator.push(QUrl::fromLocalFile(QStringLiteral(BENCH_QML_DIR "/CardGrid.qml")),
                                  {{"plain", plain}, {"posterBase", base}});
    if (!route)
        return {};
    // Let the posters arrive and decode.
    QTest::qWait(kShort ? 400 : 1500);

    // Five steps left, one down, five right, one down, then again from the start. A full run
    // reaches 360 frames, which is 36 keys or three turns of this walk.
    const int keys[]
        = {Qt::Key_Left,  Qt::Key_Left,  Qt::Key_Left,  Qt::Key_Left,  Qt::Key_Left,  Qt::Key_Down,
           Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down};
    const int warmUp = kShort ? 10 : 60;
    const int counted = kShort ? 60 : 300;
    const int framesPerKey = 10;
    int frame = 0;
    int keyIndex = 0;
    int focusMoves = 0;
    QObject::connect(window.get(), &QQuickWindow::activeFocusItemChanged, window.get(),
                     [&] { ++focusMoves; });
    QElapsedTimer clock;
    std::clock_t cpuStart = 0;
    // The basic render loop draws on the GUI thread, so this handler runs there too and can change
    // plain counters and send key events directly.
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] {
        ++frame;
        // Timing starts once the last warm-up frame is shown, so that frame is not counted: from
        // 60 to 360 there are 300 frame intervals.
        if (frame == warmUp) {
            clock.start();
            cpuStart = std::clock();
        }
        if (frame % framesPerKey == 0) {
            const int k = keys[keyIndex++ % int(std::size(keys))];
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QGuiApplication::sendEvent(window.get(), &press);
            QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
            QGuiApplication::sendEvent(window.get(), &release);
        }
        // Without this request drawing would stop as soon as nothing in the scene changed, and the
        // frame count with it.
        window->update();
    });
    window->update();
    if (!QTest::qWaitFor([&] { return frame >= warmUp + counted; }, 120000))
        return {};
    // At least half as many focus changes as keys in the counted part: 300 / 10 / 2 = 15, or 3 in
    // short mode. A grid that ignores the keys would otherwise yield figures for a still picture.
    if (focusMoves < counted / framesPerKey / 2) {
        std::fprintf(stderr, "the focus did not walk (%d moves)\n", focusMoves);
        return {};
    }
    if (qEnvironmentVariableIsSet("BENCH_GRAB"))
        window->grabWindow().save(qEnvironmentVariable("BENCH_GRAB")
                                  + (plain ? "/plain.png" : "/masked.png"));
    // The wait can notice the target a few frames late, so the means divide by the frames really
    // shown: 362 - 60 = 302.
    Run run;
    run.frames = frame - warmUp;
    run.frameMs = double(clock.nsecsElapsed()) / 1e6 / run.frames;
    // CPU time adds up over threads, so it can exceed the wall time of the same frame.
    run.cpuMs = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC / run.frames;
    navigator.reset();
    // The window is destroyed on return while the router lives on in main, so it must let go of it
    // first.
    router.attachWindow(nullptr);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the first window exists, since Qt Quick picks its render loop then.
    qputenv("QSG_RENDER_LOOP", "basic");
    if (!qEnvironmentVariableIsSet("VORLU_ASSETS_DIR"))
        qputenv("VORLU_ASSETS_DIR", BENCH_ASSETS_DIR); // the fonts of the build tree
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    // With vsync on a 60 Hz display no frame would take less than about 16.7 ms, which would hide
    // the difference between the two card styles.
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication app(argc, argv);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    loadApplicationFonts(bundledFontDir());

    TestHttpServer server;
    for (int i = 0; i < 6; ++i) {
        const QByteArray image = poster(i);
        server.route("/p/" + QByteArray::number(i) + ".png",
                     [image](const RecordedRequest &) { return Reply::text(image, 200, "image/png"); });
    }
    if (!server.listen())
        return 1;

    Navigator navigator(nullptr);
    Navigator::setInstance(&navigator);
    navigator.setTransitionsEnabled(false);
    FakeClock clock;
    SnackBarHost snackBars(clock);
    ZDPalette palette(nullptr);
    palette.setViewSize(QSizeF(1280, 720));
    TvRemoteScopeState router(nullptr);
    router.start(&navigator);
    SnackBarHost::setInstance(&snackBars);
    ZDPalette::setInstance(&palette);
    // Declared after the objects the QML uses, so it is destroyed before them.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QStringLiteral("net"), new NetImageProvider(QString()));

    // Interleaved rounds, best of each: other work on the machine only ever slows a run down.
    palette.setMemoryTier(MemoryTier::Mid);
    // Starts above any real time, so the first round always replaces it.
    Run masked{1e9, 1e9, 0};
    Run plain{1e9, 1e9, 0};
    for (int round = 0; round < (kShort ? 1 : 4); ++round) {
        const Run m = measure(engine, navigator, router, server.baseUrl(), false);
        const Run p = measure(engine, navigator, router, server.baseUrl(), true);
        if (m.frames == 0 || p.frames == 0)
            return 1;
        // Wall and CPU minimums are taken separately and may come from different rounds: 4.0/6.0
        // and 4.2/5.5 give 4.0/5.5.
        masked = {std::min(masked.frameMs, m.frameMs), std::min(masked.cpuMs, m.cpuMs), m.frames};
        plain = {std::min(plain.frameMs, p.frameMs), std::min(plain.cpuMs, p.cpuMs), p.frames};
    }
    palette.setMemoryTier(MemoryTier::Low);
    const Run low = measure(engine, navigator, router, server.baseUrl(), false);
    if (low.frames == 0)
        return 1;

    std::printf("video_cards_masked_frame: %.3f ms\n", masked.frameMs);
    std::printf("video_cards_plain_frame: %.3f ms\n", plain.frameMs);
    // Above 1 means the masks and shadows cost time: 6 ms against 4 ms prints 1.50.
    std::printf("video_cards_mask_ratio: %.2f x\n", masked.frameMs / plain.frameMs);
    std::printf("video_cards_masked_cpu: %.3f ms\n", masked.cpuMs);
    std::printf("video_cards_plain_cpu: %.3f ms\n", plain.cpuMs);
    std::printf("video_cards_mask_cpu_ratio: %.2f x\n", masked.cpuMs / plain.cpuMs);
    std::printf("video_cards_masked_low_tier: %.1f fps\n", 1000.0 / low.frameMs);
    router.stop();
    Navigator::setInstance(nullptr);
    return 0;
}
