// The detail page's play road on real parts: the catalogue client on a loopback catalogue, the
// stores on a temporary settings file, the player manager's libmpv player, the HLS proxy and
// the real scheduler. Headless (no picture) for the road itself; under the X display a bare
// video view on the state's player shows the colour bars in its 16:9 rectangle.
#include "catalogue/api_service.h"
#include "detail_support.h"
#include "fake_account_backends.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "fake_platform.h"
#include "media_fixtures.h"
#include "player/mpv_core.h"
#include "player/mpv_player.h"
#include "player/mpv_video_item.h"
#include "player/player_manager.h"
#include "proxy/hls_ad_proxy.h"
#include "screens/detail/detail_rules.h"
#include "screens/detail/detail_screen.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "temp_settings.h"
#include "test_http_server.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/zandu/zandu.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <clocale>

#include <qcorotask.h>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// The resume prompts a page opened on the navigator: their bodies, in order.
QStringList resumePrompts(const FakeNavigator &navigator)
{
    // Only an "open" call whose route name is "resume" counts, so sheets, dialogs or other routes
    // on the same navigator do not change the number of prompts the tests compare.
    QStringList out;
    for (const FakeNavigator::Call &call : navigator.calls) {
        if (call.op == QLatin1String("open") && call.options.value("name").toString() == "resume")
            out << call.properties.value("body").toString();
    }
    return out;
}

// Keeps every address the proxy gave.
class RecordingProxy : public PlaylistProxy
{
public:
    // The inner proxy is borrowed, not owned: the fixture keeps it in m_proxy.
    explicit RecordingProxy(PlaylistProxy &inner)
        : m_inner(inner)
    {}
    QStringList wrapped;
    // Both parameters are taken by value because a coroutine may suspend: the copies live in its
    // frame and stay valid across the co_await.
    QCoro::Task<QString> wrap(QString url, HlsHeaders headers) override
    {
        // The address is noted after the inner proxy has answered, so `wrapped` holds finished
        // addresses in the order of their completion and the caller gets the same string.
        const QString address = co_await m_inner.wrap(url, headers);
        wrapped << address;
        co_return address;
    }

private:
    PlaylistProxy &m_inner;
};

QByteArray detailAnswer(const QString &base, const QString &firstEpisode)
{
    const QString playUrl = QStringLiteral("E1$%1%2#E2$%1/media/clip8.mp4").arg(base, firstEpisode);
    const QJsonObject record{{"vod_id", "v1"},
                             {"vod_name", "Road"},
                             {"vod_pic", "/p.jpg"},
                             {"vod_play_from", "line1"},
                             {"vod_play_url", playUrl}};
    return QJsonDocument(QJsonObject{{"code", 1}, {"list", QJsonArray{record}}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// The server, its routes and the fakes held by value live for the whole run; the stores, catalogue
// and proxy are made anew by init() for each test. A test then calls openPage(), which adds a
// player manager, a context and the page, and polls the real player with time limits, since
// playback runs in real time. closePage() must come before the next openPage() in the same test.
class TstDetailPlayRoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void headlessRoad();
    void pictureInTheRectangle();
    void resumeContinueReachesThePosition();
    void countdownHandsOverToTheNext();

private:
    // A page of `v1` on the real parts; `picture` selects the render output.
    DetailScreenState *openPage(bool picture);
    // Does nothing without a page, so a test may close its page itself and cleanup() can still
    // call this.
    void closePage();

    TestHttpServer m_server;
    // The catalogue route reads this on each detail request, so a test changes E1 by setting it
    // before it opens a page.
    QString m_firstEpisode = QStringLiteral("/media/hls/ep20.m3u8");
    QString m_api;
    // Members are destroyed in reverse order, so at the end of the run the page goes before the
    // context, the players and the stores, and the settings go after the stores built on them.
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<ApiService> m_catalogue;
    std::unique_ptr<HlsAdProxy> m_proxy;
    std::unique_ptr<RecordingProxy> m_recording;
    std::unique_ptr<FakeFavoriteBackend> m_favoriteBackend;
    std::unique_ptr<FavoriteService> m_favorites;
    std::unique_ptr<HistoryService> m_history;
    std::unique_ptr<PlayHistoryService> m_playHistory;
    std::unique_ptr<PlayerManager> m_players;
    std::unique_ptr<ZDPalette> m_palette;
    // These fakes are not rebuilt by init(): a state set in one test is still there in the next
    // unless the test puts it back.
    FakeLifecycle m_lifecycle;
    FakeWakeLock m_wakeLock;
    FakeFrames m_frames;
    FakeNavigator m_navigator;
    std::unique_ptr<ScreenContext> m_context;
    std::unique_ptr<QQuickItem> m_page;
    // Becomes null by itself when the page item deletes the state, its child.
    QPointer<DetailScreenState> m_state;
};

void TstDetailPlayRoad::initTestCase()
{
    m_server.routeDirectory("/media/", mediaFixtureDir());
    m_server.route("/vod/api.php", [this](const RecordedRequest &request) {
        // The handler runs per request, so it picks up the current m_firstEpisode. Requests other
        // than "detail" get a successful answer with an empty list.
        if (request.queryValue(QStringLiteral("ac")) == QLatin1String("detail"))
            return Reply::json(detailAnswer(m_server.baseUrl(), m_firstEpisode));
        return Reply::json(R"({"code":1,"list":[]})");
    });
    QVERIFY(m_server.listen());
    m_api = m_server.url(QStringLiteral("/vod/api.php"));
}

void TstDetailPlayRoad::init()
{
    // Waits until the mpv handles of the test before are gone, so two tests never have players
    // alive together. On a timeout this returns from init() as a failure and QtTest does not run
    // the test function.
    QTRY_COMPARE_WITH_TIMEOUT(MpvCore::liveHandles(), 0, 15'000);
    // A new settings file for each test: no history and no resume entry is left over, which the
    // first-entry and prompt checks rely on.
    m_settings = std::make_unique<TempSettings>();
    Clock &clock = Clock::system();
    m_catalogue = demoCatalogue(m_api, clock);
    m_proxy = std::make_unique<HlsAdProxy>(clock);
    m_recording = std::make_unique<RecordingProxy>(*m_proxy);
    m_favoriteBackend = std::make_unique<FakeFavoriteBackend>(clock);
    // The first star opens the unique_ptr, the second asks TempSettings for the settings object
    // itself.
    m_favorites = std::make_unique<FavoriteService>(**m_settings, *m_favoriteBackend, clock);
    m_history = std::make_unique<HistoryService>(**m_settings, clock);
    m_playHistory = std::make_unique<PlayHistoryService>(**m_settings, clock);
    m_palette = std::make_unique<ZDPalette>(nullptr);
    m_palette->setViewSize(QSizeF(540, 960));
}

void TstDetailPlayRoad::cleanup()
{
    // The page goes first because its dispose still uses the context, the stores and the player.
    // After a failed check the test has returned early, and this is where its page is closed.
    closePage();
    m_players.reset();
    m_context.reset();
    m_proxy.reset();
    m_catalogue.reset();
}

// Any former page must be closed before this call: the player manager and the context are replaced
// here before m_page is, and the old state would be left with pointers to destroyed objects.
DetailScreenState *TstDetailPlayRoad::openPage(bool picture)
{
    MpvPlayerOptions options;
    options.renderOutput = picture;
    // With a picture the sound goes to mpv's null output, so the test needs no audio device.
    if (picture)
        options.extraOptions = {{"ao", "null"}};
    m_players = std::make_unique<PlayerManager>(**m_settings, options);
    // The context only holds plain pointers; the fixture members own the objects and must outlive
    // the page.
    m_context = std::make_unique<ScreenContext>();
    m_context->clock = &Clock::system();
    m_context->frames = &m_frames;
    m_context->navigator = &m_navigator;
    m_context->catalogue = m_catalogue.get();
    // The page gets the recording wrapper, not the bare proxy, so a test can see which address
    // playback was given.
    m_context->playlistProxy = m_recording.get();
    m_context->favorites = m_favorites.get();
    m_context->history = m_history.get();
    m_context->playHistory = m_playHistory.get();
    m_context->players = m_players.get();
    m_context->lifecycle = &m_lifecycle;
    m_context->wakeLock = &m_wakeLock;
    m_context->palette = m_palette.get();
    m_page = std::make_unique<QQuickItem>();
    // Drops the calls of an earlier page, so resumePrompts() counts this page's prompts alone.
    m_navigator.calls.clear();
    m_state = new DetailScreenState;
    // The page item owns the state from here; the returned pointer is valid until closePage().
    m_state->setParent(m_page.get());
    // Only the id, name, api and source name are given; the episodes come from the catalogue's
    // detail answer.
    VodModel vod = VodModel::fromMinimal(QStringLiteral("v1"), QStringLiteral("Road"), {}, m_api,
                                         QStringLiteral("Demo"));
    m_state->setArguments(vod, 0, 0);
    m_state->start(*m_context, m_page.get());
    // The frame source is a fake, so the frame after the start is run by hand.
    m_frames.runFrame();
    return m_state;
}

void TstDetailPlayRoad::closePage()
{
    if (!m_page)
        return;
    // A weak pointer watches the player without keeping it alive. Without a state or a player it
    // is empty, counts as expired, and the wait below passes at once.
    const std::weak_ptr<AppPlayer> player = m_state ? m_state->playback().player() : nullptr;
    m_page.reset(); // its state is disposed and goes with it
    // The dispose lets the player go without waiting; done once the player says so.
    QTRY_VERIFY_WITH_TIMEOUT(player.expired() || player.lock()->isDisposed(), 5'000);
}

void TstDetailPlayRoad::headlessRoad()
{
    QElapsedTimer timer;
    timer.start();
    DetailScreenState *state = openPage(false);
    QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 5'000);
    QCOMPARE(state->vod().vodName, QStringLiteral("Road"));
    QCOMPARE(state->playback().episodeUrls().size(), 2);
    // The history entry is written in the course of the start, not in openPage(), so the test
    // polls for it before reading it.
    QTRY_VERIFY_WITH_TIMEOUT(!QCoro::waitFor(m_history->getHistory()).isEmpty(), 5'000);
    const HistoryItem entry = QCoro::waitFor(m_history->getHistory()).first();
    QCOMPARE(entry.vodId, QStringLiteral("v1"));
    QCOMPARE(entry.episodeIndex, 0);
    QCOMPARE(entry.episodeTitle, QStringLiteral("E1"));
    QCOMPARE(entry.progress, 0.0);

    // The first frame within 8 s, through the proxy.
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().positionMs() > 500, 8'000);
    QVERIFY(!m_recording->wrapped.isEmpty());
    const QString proxied = m_recording->wrapped.last();
    // The address must carry the proxy's port, and below not the catalogue server's: the playlist
    // is fetched through the proxy, not directly.
    QVERIFY2(proxied.startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(m_proxy->port())),
             qPrintable(proxied));
    QVERIFY(!proxied.contains(QStringLiteral(":%1/").arg(m_server.port())));
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().durationMs() > 0, 3'000);
    QVERIFY2(qAbs(state->playback().durationMs() - 20'000) <= 1000,
             qPrintable(QString::number(state->playback().durationMs())));
    QTRY_COMPARE_WITH_TIMEOUT(state->playback().videoWidth(), 320, 3'000);
    QCOMPARE(state->playback().videoHeight(), 240);
    QVERIFY(state->playback().playerReady());
    QVERIFY(m_wakeLock.isHeld());

    // At 4 s or later an inactive application stores the resume entry.
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().positionMs() >= 4000, 10'000);
    m_lifecycle.setState(AppLifecycle::State::Inactive);
    QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(m_playHistory->get(QStringLiteral("v1"), m_api)).has_value(),
                             2'000);
    const PlayHistoryItem resume = *QCoro::waitFor(m_playHistory->get(QStringLiteral("v1"), m_api));
    QCOMPARE(resume.episodeIndex, 0);
    // The bounds leave room for the time between the poll that saw 4 s and the save.
    QVERIFY2(resume.positionMs >= 3500 && resume.positionMs <= 6500,
             qPrintable(QString::number(resume.positionMs)));
    QVERIFY(resume.durationMs >= 19'000 && resume.durationMs <= 21'000);
    const double progress = QCoro::waitFor(m_history->getHistory()).first().progress;
    // The progress is a fraction of the duration: 3500 of 20 000 is 0.175 and 6500 is 0.325, so
    // the position bounds above fit inside 0.15 to 0.35.
    QVERIFY2(progress > 0.15 && progress < 0.35, qPrintable(QString::number(progress)));
    // Ends the inactive state for the rest of this test and for later ones, which share the fake.
    m_lifecycle.setState(AppLifecycle::State::Resumed);

    // Dispose saves once more and releases the player.
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().positionMs() > resume.positionMs + 1000, 5'000);
    const std::weak_ptr<AppPlayer> player = state->playback().player();
    // `state` is deleted here and must not be used below; the player is watched through the weak
    // pointer.
    closePage();
    QTRY_VERIFY_WITH_TIMEOUT(player.expired() || player.lock()->isDisposed(), 3'000);
    const PlayHistoryItem last = *QCoro::waitFor(m_playHistory->get(QStringLiteral("v1"), m_api));
    QVERIFY2(last.positionMs > resume.positionMs, qPrintable(QString::number(last.positionMs)));
    QVERIFY(!m_wakeLock.isHeld());

    // A new page of the title offers the stored position.
    DetailScreenState *again = openPage(false);
    QTRY_VERIFY_WITH_TIMEOUT(again->resumePromptPending(), 5'000);
    QCOMPARE(resumePrompts(m_navigator), QStringList{detail::resumePromptText(last)});
    QVERIFY(timer.elapsed() < 30'000);
}

void TstDetailPlayRoad::pictureInTheRectangle()
{
    QQuickWindow window;
    window.setColor(Qt::darkGray);
    window.resize(540, 960);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DetailScreenState *state = openPage(true);
    std::unique_ptr<MpvVideoItem> view;
    // The player may exist already or come later, so this runs both on the signal and once
    // directly. The check of `view` makes later calls do nothing.
    auto attach = [&] {
        if (view || !state->playback().playerObject())
            return;
        view = std::make_unique<MpvVideoItem>();
        view->setSource(state->playback().playerObject());
        view->setParentItem(window.contentItem());
        view->setPosition(QPointF(0, 0));
        // 540 wide gives a height of 303.75, so the sample point (270, 150) lies in the picture
        // and (270, 600) well below it.
        view->setSize(QSizeF(540, 540 * 9.0 / 16.0));
    };
    connect(&state->playback(), &DetailPlayback::playerChanged, this, attach);
    attach();
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().positionMs() > 1500, 10'000);
    // A frame of the picture drawn in the rectangle.
    const auto pictured = [](const QImage &image) {
        const QColor inside = image.pixelColor(270, 150);
        return inside != QColor(Qt::darkGray) && inside != QColor(Qt::black);
    };
    QImage shot;
    // The grab is assigned inside the condition, so `shot` keeps the very image that passed and
    // the checks below read that one.
    QTRY_VERIFY_WITH_TIMEOUT(pictured(shot = window.grabWindow()), 3'000);
    const QString path = QStringLiteral(SCREENSHOT_DIR "/detail_play_road_540x960.png");
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QVERIFY(shot.save(path));
    qInfo("screenshot: %s", qPrintable(path));
    // Inside the 16:9 rectangle: picture, not the window's grey; below it the grey.
    const QColor inside = shot.pixelColor(270, 150);
    const QColor below = shot.pixelColor(270, 600);
    QVERIFY2(inside != QColor(Qt::darkGray) && inside != QColor(Qt::black), qPrintable(inside.name()));
    QCOMPARE(below, QColor(Qt::darkGray));
    // The view goes before the page, so it no longer draws from the player when the dispose lets
    // that go.
    view.reset();
    closePage();
}

// "داۋاملاشتۇرۇش" of the prompt: the stored episode plays from the stored position, reached
// (less a second) within 5 s.
void TstDetailPlayRoad::resumeContinueReachesThePosition()
{
    // Stored before the page opens, since the page looks for a resume entry while it loads:
    // duration 20 s, episode 0, position 12 s.
    QCoro::waitFor(
        m_playHistory->save(20'000, 0, 12'000, m_api, QStringLiteral("v1"), QStringLiteral("Road"), {}));
    DetailScreenState *state = openPage(false);
    QTRY_VERIFY_WITH_TIMEOUT(resumePrompts(m_navigator).size() == 1, 5'000);
    // The player is ready before the timer starts, so the 5 s measure the resume and not the
    // set-up.
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().playerReady(), 8'000);
    QElapsedTimer timer;
    timer.start();
    const std::optional<PlayHistoryItem> offered
        = QCoro::waitFor(m_playHistory->get(QStringLiteral("v1"), m_api));
    QVERIFY(offered);
    // The resume runs on its own while the test polls the position.
    startDetached(state->resumeFromHistory(*offered));
    // Playing from 0 at normal speed would only get to about 5000 in this time, so reaching 11 000
    // needs the seek.
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().positionMs() >= 11'000, 5'000);
    qInfo("continue reached %lld ms after %lld ms", state->playback().positionMs(), timer.elapsed());
    QCOMPARE(state->playback().currentEpisode(), 0);
}

// With the 8 s HLS episode as E1, the countdown arms 5 s before its end and hands over to E2.
void TstDetailPlayRoad::countdownHandsOverToTheNext()
{
    m_firstEpisode = QStringLiteral("/media/hls/ep1.m3u8");
    DetailScreenState *state = openPage(false);
    // Remembers that the countdown was seen at any change; by the time the episode has switched it
    // is over and could no longer be observed.
    bool counted = false;
    connect(state, &DetailScreenState::changed, this,
            [&] { counted = counted || state->autoNextCounting(); });
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().positionMs() > 500, 8'000);
    // E1 lasts about 8 s, so 15 s leave room for the switch. Nothing here asks for E2: the change
    // must come from the page itself.
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().currentEpisode() == 1, 15'000);
    QVERIFY(counted);
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().durationMs() > 0 && state->playback().positionMs() > 500,
                             8'000);
    // Both episodes last about 8 s, so the length alone does not tell them apart; the episode
    // index checked above does.
    QVERIFY2(qAbs(state->playback().durationMs() - 8'000) <= 1000,
             qPrintable(QString::number(state->playback().durationMs())));
    QVERIFY(!state->autoNextCounting());
    // The member outlives this test, so the 20 s episode is put back for whatever page is opened
    // next.
    m_firstEpisode = QStringLiteral("/media/hls/ep20.m3u8");
}

int main(int argc, char **argv)
{
    prepareVideoOutput();
    QGuiApplication app(argc, argv);
    // libmpv needs the "C" number format, and on Unix the application object sets the locale from
    // the environment, so this has to come after it.
    std::setlocale(LC_NUMERIC, "C");
    TstDetailPlayRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_detail_play_road.moc"
