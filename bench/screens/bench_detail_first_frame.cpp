// Page start to its first video frame on screen: the real detail page of a demo title, drawn
// in a 1280×720 landscape window (the real catalogue client, HLS proxy, player manager and
// libmpv over the demo backend, its first episode loopback HLS of 2 s segments), timed
// from the open to the first interface frame that composes a decoded frame in the page's
// video view; against a bare window with only a video view and a new libmpv player opening
// the same proxied address, timed from the player's making to its first composed frame. Both
// sides draw their video through the same off-frame renderer. The landscape page opens its
// preview only after a set delay, so the page's start cost is also printed without it.
// Alternates the two 10 times (VORLU_BENCH_SHORT=1: once) and prints the medians and the
// ratios. Needs a display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/screens/bench_detail_first_frame
#include "screen_churn_rig.h"

#include "player/mpv_player.h"
#include "player/mpv_video_item.h"
#include "screens/detail/detail_playback.h"
#include "widgets/kit/app_fonts.h"

#include <QElapsedTimer>
#include <QQuickView>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ProvidersPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

const bool kShort = qEnvironmentVariableIntValue("VORLU_BENCH_SHORT") > 0;

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}

// The time of the first interface frame of a window that composes a frame of a video view: a
// view whose player has drawn a frame when the scene is synchronised shows it in that frame
// (the player publishes a frame before counting it); the time is taken once that frame is
// drawn, before its swap, once the view is shown (visible and not transparent). The view is
// set on the GUI thread and read on the render thread only while the GUI thread waits for the
// synchronisation.
class FirstComposedFrame
{
public:
    explicit FirstComposedFrame(QQuickWindow *window)
    {
        m_sync = QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [this] {
                MpvVideoItem *view = m_view.load();
                if (view && m_ms.load() < 0 && view->framesDrawn() > 0 && shown(view))
                    m_composing = true;
            },
            Qt::DirectConnection);
        m_render = QObject::connect(
            window, &QQuickWindow::afterRendering, window,
            [this] {
                if (m_composing.exchange(false))
                    m_ms = m_timer.nsecsElapsed() / 1e6;
            },
            Qt::DirectConnection);
    }
    ~FirstComposedFrame()
    {
        QObject::disconnect(m_sync);
        QObject::disconnect(m_render);
    }

    void start()
    {
        m_view = nullptr;
        m_composing = false;
        m_ms = -1;
        m_timer.start();
    }
    void setView(MpvVideoItem *view) { m_view = view; }
    double ms() const { return m_ms.load(); }

private:
    // Visible and not transparent: a view drawn at opacity 0 composes nothing one can see.
    static bool shown(const QQuickItem *view)
    {
        if (!view->isVisible())
            return false;
        for (const QQuickItem *item = view; item; item = item->parentItem()) {
            if (item->opacity() <= 0.0)
                return false;
        }
        return true;
    }

    QMetaObject::Connection m_sync;
    QMetaObject::Connection m_render;
    QElapsedTimer m_timer;
    std::atomic<MpvVideoItem *> m_view{nullptr};
    std::atomic<bool> m_composing{false};
    std::atomic<double> m_ms{-1};
};

// Opens the demo title's detail page, waits for its first composed video frame, goes Back and
// waits until its player is gone.
double pageToFirstFrameMs(ScreenChurnRig &rig, FirstComposedFrame &probe)
{
    rig.settings->remove(QString::fromLatin1(PlayHistoryService::key)); // no resume prompt
    const QString id = QStringLiteral("101");
    probe.start();
    rig.context.openDetailScreen(
        QVariant::fromValue(VodModel::fromMinimal(
            id, QString(), rig.server.url(QStringLiteral("/media/posters/%1.jpg").arg(id)),
            rig.server.url(QString::fromLatin1(demo::kCatalogueApiPath)), QStringLiteral("Demo كىنو"))),
        0, 0);
    const bool shown = QTest::qWaitFor(
        [&] {
            Route *top = rig.navigator.topRoute();
            if (top && top->name() == QLatin1String("detail") && top->rootItem()) {
                const auto views = top->rootItem()->findChildren<MpvVideoItem *>();
                if (!views.isEmpty())
                    probe.setView(views.first());
            }
            return probe.ms() >= 0;
        },
        15'000);
    const double ms = shown ? probe.ms() : -1;
    probe.setView(nullptr);
    for (int attempt = 0; attempt < 3 && rig.navigator.depth() > 1; ++attempt) {
        rig.click(Qt::Key_Escape);
        if (QTest::qWaitFor([&] { return rig.navigator.depth() == 1; }, 3'000))
            break;
    }
    if (rig.navigator.depth() != 1 || !QTest::qWaitFor([] { return MpvCore::liveHandles() == 0; }, 15'000))
        return -1;
    return ms;
}

// A new player opening the proxied address in a bare window's video view.
double bareToFirstFrameMs(QQuickView &view, FirstComposedFrame &probe, const QString &address)
{
    probe.start();
    MpvPlayerOptions options;
    options.extraOptions = {{"ao", "null"}};
    auto player = std::make_shared<MpvPlayer>(options);
    auto *video = new MpvVideoItem;
    video->setParentItem(view.contentItem());
    video->setSize(view.size());
    video->setSource(player.get());
    probe.setView(video);
    QCoro::waitFor(player->open(address));
    const bool shown = QTest::qWaitFor([&] { return probe.ms() >= 0; }, 15'000);
    probe.setView(nullptr);
    delete video;
    QCoro::waitFor(player->dispose());
    return shown ? probe.ms() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("VORLU_ASSETS_DIR"))
        qputenv("VORLU_ASSETS_DIR", BENCH_ASSETS_DIR);
    if (!qEnvironmentVariableIsSet("VORLU_TEST_MEDIA"))
        qputenv("VORLU_TEST_MEDIA", BENCH_MEDIA_DIR);
    QGuiApplication app(argc, argv);
    prepareVideoOutput();
    std::setlocale(LC_NUMERIC, "C");
    if (!useApplicationLook()) {
        std::fprintf(stderr, "the fonts did not load\n");
        return 1;
    }
    ScreenChurnRig rig;
    if (!rig.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(rig.problem));
        return 1;
    }
    QQuickView bare;
    bare.setColor(Qt::black);
    bare.resize(1280, 720);
    bare.show();
    if (!QTest::qWaitForWindowExposed(&bare))
        return 1;
    FirstComposedFrame pageProbe(rig.window.get());
    FirstComposedFrame bareProbe(&bare);
    const QString address
        = QCoro::waitFor(rig.proxy->wrap(rig.server.url(QStringLiteral("/media/hls/ep1.m3u8")), {}));

    // Warm-up: libraries, the proxy, the catalogue's and the image cache.
    pageToFirstFrameMs(rig, pageProbe);
    bareToFirstFrameMs(bare, bareProbe, address);
    QList<double> page, bareMs;
    for (int i = 0; i < (kShort ? 1 : 10); ++i) {
        page << pageToFirstFrameMs(rig, pageProbe);
        bareMs << bareToFirstFrameMs(bare, bareProbe, address);
    }
    if (std::any_of(page.begin(), page.end(), [](double ms) { return ms < 0; })
        || std::any_of(bareMs.begin(), bareMs.end(), [](double ms) { return ms < 0; })) {
        std::fprintf(stderr, "a start showed no video frame\n");
        return 1;
    }
    const double n = median(page);
    const double m = median(bareMs);
    std::printf("detail_first_frame: %.1f ms\n", n);
    std::printf("bare_first_frame: %.1f ms\n", m);
    std::printf("detail_first_frame_ratio: %.2f\n", m > 0 ? n / m : -1.0);
    const double delay = double(DetailPlayback::kPreviewDelayMs);
    std::printf("detail_first_frame_without_preview_delay: %.1f ms\n", n - delay);
    std::printf("detail_first_frame_without_preview_delay_ratio: %.2f\n", m > 0 ? (n - delay) / m : -1.0);
    return 0;
}
