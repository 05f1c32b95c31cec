// The landscape detail page on real parts under the X display: the catalogue client on a
// loopback catalogue, the HLS proxy, libmpv drawing into the page's video view and the real
// scheduler. The preview plays by itself and hands over to full screen; a window turned from
// portrait to landscape after a portrait start keeps playing in the landscape preview, and back.
#include "catalogue/api_service.h"
#include "detail_support.h"
#include "fake_account_backends.h"
#include "fake_platform.h"
#include "media_fixtures.h"
#include "player/mpv_core.h"
#include "player/mpv_player.h"
#include "player/mpv_video_item.h"
#include "player/player_manager.h"
#include "proxy/hls_ad_proxy.h"
#include "quick_fixture.h"
#include "screens/detail/detail_screen.h"
#include "screens/detail/detail_zandu_layout.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "temp_settings.h"
#include "test_http_server.h"
#include "widgets/kit/app_fonts.h"

#include <clocale>

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

QByteArray detailAnswer(const QString &base)
{
    const QString playUrl = QStringLiteral("E1$%1/media/hls/ep20.m3u8#E2$%1/media/clip8.mp4").arg(base);
    const QJsonObject record{
        {"vod_id", "v1"}, {"vod_name", "Road"}, {"vod_play_from", "line1"}, {"vod_play_url", playUrl}};
    return QJsonDocument(QJsonObject{{"code", 1}, {"list", QJsonArray{record}}})
        .toJson(QJsonDocument::Compact);
}

// Whether the window's picture inside `item` holds saturated colour (the bars), not the
// page's dark greys.
bool colourInside(QQuickWindow *window, QQuickItem *item, QString *seen)
{
    const QImage shot = window->grabWindow();
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    int saturated = 0;
    for (int ix = 1; ix < 8; ++ix) {
        for (int iy = 1; iy < 6; ++iy) {
            const QPoint p(int(r.x() + r.width() * ix / 8), int(r.y() + r.height() * iy / 6));
            const QColor c = shot.pixelColor(p);
            if (c.hsvSaturation() > 120 && c.value() > 90)
                ++saturated;
            if (seen && ix == 4 && iy == 3)
                *seen = c.name();
        }
    }
    return saturated >= 5;
}

struct RoadFixture : KitFixture
{
    TestHttpServer server;
    TempSettings settings;
    std::unique_ptr<ApiService> catalogue;
    std::unique_ptr<HlsAdProxy> proxy;
    FakeFavoriteBackend favoriteBackend{Clock::system()};
    FavoriteService favorites{*settings, favoriteBackend, Clock::system()};
    HistoryService history{*settings, Clock::system()};
    PlayHistoryService playHistory{*settings, Clock::system()};
    FakeWakeLock wakeLock;
    std::unique_ptr<PlayerManager> players;
    QString api;

    RoadFixture()
    {
        server.routeDirectory("/media/", mediaFixtureDir());
        server.route("/vod/api.php", [this](const RecordedRequest &request) {
            if (request.queryValue(QStringLiteral("ac")) == QLatin1String("detail"))
                return Reply::json(detailAnswer(server.baseUrl()));
            return Reply::json(R"({"code":1,"list":[]})");
        });
        server.listen();
        api = server.url(QStringLiteral("/vod/api.php"));
        Clock &clock = Clock::system();
        catalogue = demoCatalogue(api, clock);
        proxy = std::make_unique<HlsAdProxy>(clock);
        MpvPlayerOptions options;
        options.renderOutput = true;
        options.extraOptions = {{"ao", "null"}};
        players = std::make_unique<PlayerManager>(*settings, options);
        context.clock = &clock; // the real scheduler: libmpv runs in real time
        context.catalogue = catalogue.get();
        context.playlistProxy = proxy.get();
        context.favorites = &favorites;
        context.history = &history;
        context.playHistory = &playHistory;
        context.players = players.get();
        context.wakeLock = &wakeLock;
    }
    ~RoadFixture()
    {
        navigator.reset();
        // The page's dispose lets its libmpv player go, asynchronously; the window and its
        // graphics context may go only after that.
        if (!QTest::qWaitFor([] { return MpvCore::liveHandles() == 0; }, 15'000))
            qWarning("a libmpv player outlived its page");
    }

    void resize(int w, int h)
    {
        palette.setViewSize(QSizeF(w, h));
        QVERIFY(resizeWindow(window.get(), QSize(w, h)));
        QVERIFY(settle(navigator, window.get()));
    }
    DetailScreenState *open()
    {
        navigator.push(kitQml("PlainPage.qml"));
        context.openDetailScreen(
            QVariant::fromValue(VodModel::fromMinimal(QStringLiteral("v1"), QStringLiteral("Road"), {}, api,
                                                      QStringLiteral("Demo"))),
            0, 0);
        if (!QTest::qWaitFor([this] { return findItem(host(), QStringLiteral("detailScreen")) != nullptr; }))
            return nullptr;
        return findItem(host(), QStringLiteral("detailScreen"))->findChild<DetailScreenState *>();
    }
    QQuickItem *item(const char *name) const { return findItem(host(), QLatin1String(name)); }
    void save(const QString &name)
    {
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        const QString path = QStringLiteral(SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
        QVERIFY(window->grabWindow().save(path));
        qInfo("screenshot: %s", qPrintable(path));
    }
};

} // namespace

class TstDetailZanduRoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void previewRoad();
    void portraitStartTurnedLandscape();
};

void TstDetailZanduRoad::initTestCase()
{
    QVERIFY(useApplicationLook());
}

void TstDetailZanduRoad::init()
{
    QTRY_COMPARE_WITH_TIMEOUT(MpvCore::liveHandles(), 0, 15'000);
}

// Landscape from the start: the preview plays the first episode through the proxy in its
// 16:9 box with sound; "قويۇش" hands the player to the full-screen page and back.
void TstDetailZanduRoad::previewRoad()
{
    RoadFixture f;
    QVERIFY(f.show());
    f.resize(1280, 720);
    DetailScreenState *state = f.open();
    QVERIFY(state);
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().zdPreviewReady(), 10'000);
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().positionMs() > 1500, 10'000);
    QCOMPARE(state->vod().vodName, QStringLiteral("Road"));
    QVERIFY(state->zandu()->showVideo());
    QVERIFY(f.item("detailZdVideo")->isVisible());
    QString seen;
    QTRY_VERIFY2_WITH_TIMEOUT(colourInside(f.window.get(), f.item("detailZdPreview"), &seen),
                              qPrintable(seen), 3'000);
    f.save(QStringLiteral("detail_zandu_road_preview_1280x720"));

    QMetaObject::invokeMethod(f.item("detailZdPlay"), "activated");
    QTRY_COMPARE_WITH_TIMEOUT(f.navigator.topRoute()->name(), QStringLiteral("fullscreen_player"), 5'000);
    QVERIFY(state->inFullscreen());
    // The fade over and the picture running on the full-screen page.
    QVERIFY(settle(f.navigator, f.window.get()));
    const qint64 pushed = state->playback().positionMs();
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().positionMs() > pushed + 500, 5'000);
    QVERIFY(waitForFrame(f.window.get()));
    f.save(QStringLiteral("detail_zandu_road_fullscreen"));
    const qint64 before = state->playback().positionMs();
    const QPointer<QObject> fullscreen = f.navigator.topRoute()->view();
    f.navigator.pop();
    QTRY_VERIFY_WITH_TIMEOUT(!state->inFullscreen(), 5'000);
    QTRY_COMPARE_WITH_TIMEOUT(f.focusedName(), QStringLiteral("detailZdPlay"), 3'000);
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().positionMs() > before + 500, 5'000); // played on
    // The picture is back in the preview.
    QTRY_VERIFY2_WITH_TIMEOUT(colourInside(f.window.get(), f.item("detailZdPreview"), &seen),
                              qPrintable(seen), 3'000);
    f.save(QStringLiteral("detail_zandu_road_back_from_fullscreen"));
    // Backs are the closed page's own until its view is gone.
    QTRY_VERIFY_WITH_TIMEOUT(fullscreen.isNull(), 5'000);
    f.click(Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(f.navigator.topRoute()->name(), QStringLiteral("PlainPage"), 5'000);
}

// Started in portrait, turned landscape: the same player shows in the Zandu preview and keeps
// playing; turned back, it shows in the portrait 16:9 area again.
void TstDetailZanduRoad::portraitStartTurnedLandscape()
{
    RoadFixture f;
    QVERIFY(f.show());
    f.resize(540, 960);
    DetailScreenState *state = f.open();
    QVERIFY(state);
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().positionMs() > 1500, 10'000);
    QVERIFY(!state->playback().zdPreviewStarted());

    f.resize(1280, 720);
    QTRY_VERIFY(f.item("detailZandu"));
    const qint64 turned = state->playback().positionMs();
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().positionMs() > turned + 1000, 5'000);
    QVERIFY(!state->playback().zdPreviewStarted()); // no second start, no second player
    QString seen;
    QTRY_VERIFY2_WITH_TIMEOUT(colourInside(f.window.get(), f.item("detailZdPreview"), &seen),
                              qPrintable(seen), 3'000);
    f.save(QStringLiteral("detail_zandu_road_turned_1280x720"));

    f.resize(540, 960);
    QTRY_VERIFY(f.item("detailMerav"));
    QTRY_VERIFY2_WITH_TIMEOUT(colourInside(f.window.get(), f.item("detailPlayerArea"), &seen),
                              qPrintable(seen), 3'000);
    f.save(QStringLiteral("detail_zandu_road_turned_back_540x960"));
}

int main(int argc, char **argv)
{
    prepareVideoOutput();
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TstDetailZanduRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_detail_zandu_road.moc"
