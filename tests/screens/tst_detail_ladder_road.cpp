// The failure ladder on real parts: the catalogue client over two searchable loopback
// catalogue sources A and B, the stores on a temporary settings file, libmpv headless, the HLS
// proxy, the real scheduler and the real fallback search state. "Test" is dead (404) on A and
// plays on B: the page on A climbs both rungs, the search finds B's title, and the page that
// replaces it plays and writes its own history entry. The 404's error lines carry no address.
// An https line is checked against the authorities the process trusts.
#include "catalogue/api_service.h"
#include "detail_support.h"
#include "fake_account_backends.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "fake_platform.h"
#include "log_capture.h"
#include "media_fixtures.h"
#include "player/mpv_core.h"
#include "player/mpv_player.h"
#include "player/player_manager.h"
#include "proxy/hls_ad_proxy.h"
#include "screens/detail/detail_screen.h"
#include "screens/fullscreen_player_page/fullscreen_player_page.h"
#include "screens/search/search_worker_pool.h"
#include "screens/search/source_fallback_sheet.h"
#include "screens/shared/screen_pages.h"
#include "source_provider_kit.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "temp_settings.h"
#include "test_http_server.h"
#include "utils/clock.h"
#include "widgets/kit/screen_context.h"
#include "widgets/zandu/zandu.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QtTest>
#include <clocale>

using namespace vorlu;
using namespace vorlu::test;

namespace {

QByteArray answer(const QString &id, const QString &playUrl, bool withPlay)
{
    QJsonObject record{{"vod_id", id}, {"vod_name", "Test"}, {"vod_remarks", "HD"}};
    if (withPlay) {
        record.insert("vod_play_from", "line1");
        record.insert("vod_play_url", QStringLiteral("E1$") + playUrl);
    }
    return QJsonDocument(QJsonObject{{"code", 1}, {"list", QJsonArray{record}}})
        .toJson(QJsonDocument::Compact);
}

MpvPlayerOptions headless()
{
    MpvPlayerOptions options;
    options.renderOutput = false;
    return options;
}

} // namespace

class TstDetailLadderRoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void deadOnAPlaysOnB();
    void httpsLineCheckedAgainstTrust_data();
    void httpsLineCheckedAgainstTrust();

private:
    struct Parts;
    void wire(Parts &p);
    DetailScreenState *openPage(Parts &p, const VodModel &vod, std::unique_ptr<QQuickItem> &page);

    TestHttpServer m_server;
    QString m_apiA;
    QString m_apiB;
    QString m_apiH;
    QString m_httpsLine; // source H's one episode
};

struct TstDetailLadderRoad::Parts
{
    TempSettings settings;
    std::unique_ptr<ApiService> catalogue = std::make_unique<ApiService>(nullptr, Clock::system());
    HlsAdProxy proxy{Clock::system()};
    FakeFavoriteBackend favoriteBackend{Clock::system()};
    FavoriteService favorites{*settings, favoriteBackend, Clock::system()};
    HistoryService history{*settings, Clock::system()};
    PlayHistoryService playHistory{*settings, Clock::system()};
    PlayerManager players{*settings, headless()};
    ZDPalette palette{nullptr};
    FakeLifecycle lifecycle;
    FakeWakeLock wakeLock;
    FakeFrames frames;
    FakeNavigator navigator;
    ScreenContext context;
    // The real searches over the context's catalogue client and sources.
    ContextSearchPort searchPort{context};
    std::unique_ptr<SourceProviderKit> sources;
};

void TstDetailLadderRoad::initTestCase()
{
    m_server.routeDirectory("/media/", mediaFixtureDir());
    m_server.route("/a/api.php", [this](const RecordedRequest &r) {
        // Every episode of A is gone.
        const QString gone = m_server.url(QStringLiteral("/gone/test.m3u8?token=secret"));
        return Reply::json(
            answer(QStringLiteral("a1"), gone, r.queryValue(QStringLiteral("ac")) == "detail"));
    });
    m_server.route("/b/api.php", [this](const RecordedRequest &r) {
        const QString alive = m_server.url(QStringLiteral("/media/hls/ep20.m3u8"));
        return Reply::json(
            answer(QStringLiteral("b1"), alive, r.queryValue(QStringLiteral("ac")) == "detail"));
    });
    m_server.route("/h/api.php", [this](const RecordedRequest &r) {
        return Reply::json(
            answer(QStringLiteral("h1"), m_httpsLine, r.queryValue(QStringLiteral("ac")) == "detail"));
    });
    m_server.setFallback([](const RecordedRequest &) { return Reply::text("not found", 404); });
    QVERIFY(m_server.listen());
    m_apiA = m_server.url(QStringLiteral("/a/api.php"));
    m_apiB = m_server.url(QStringLiteral("/b/api.php"));
    m_apiH = m_server.url(QStringLiteral("/h/api.php"));
}

DetailScreenState *TstDetailLadderRoad::openPage(Parts &p, const VodModel &vod,
                                                 std::unique_ptr<QQuickItem> &page)
{
    page = std::make_unique<QQuickItem>();
    auto *state = new DetailScreenState;
    state->setParent(page.get());
    p.navigator.addPage(page.get(), QStringLiteral("detail"));
    state->setArguments(vod, 0, 0);
    state->start(p.context, page.get());
    p.frames.runFrame();
    return state;
}

// The page's context over the real parts.
void TstDetailLadderRoad::wire(Parts &p)
{
    ScreenContext &c = p.context;
    c.clock = &Clock::system();
    c.frames = &p.frames;
    c.navigator = &p.navigator;
    c.pages = screenPages();
    c.openFullscreenPlayer = [&c](FullscreenPlayerPage page, int fadeMs) {
        return pushFullscreenPlayerPage(c, std::move(page), fadeMs);
    };
    c.catalogue = p.catalogue.get();
    c.sources = &p.sources->provider();
    c.searchPort = &p.searchPort;
    c.openSourceFallback = [&c](QString api, QString name, QString keyword) {
        return showSourceFallbackSheet(c, std::move(api), std::move(name), std::move(keyword));
    };
    c.playlistProxy = &p.proxy;
    c.favorites = &p.favorites;
    c.history = &p.history;
    c.playHistory = &p.playHistory;
    c.players = &p.players;
    c.lifecycle = &p.lifecycle;
    c.wakeLock = &p.wakeLock;
    c.palette = &p.palette;
}

void TstDetailLadderRoad::deadOnAPlaysOnB()
{
    QTRY_COMPARE_WITH_TIMEOUT(MpvCore::liveHandles(), 0, 15'000);
    LogCapture log;
    Parts p;
    p.palette.setViewSize(QSizeF(540, 960));
    p.sources = std::make_unique<SourceProviderKit>(*p.settings, Clock::system(), p.catalogue.get());
    QVERIFY(p.sources->load({source(QStringLiteral("A"), m_apiA), source(QStringLiteral("B"), m_apiB)}));
    p.catalogue->setCurrentSource(source(QStringLiteral("A"), m_apiA));
    wire(p);
    ScreenContext &c = p.context;

    std::unique_ptr<QQuickItem> page;
    DetailScreenState *state = openPage(
        p, VodModel::fromMinimal(QStringLiteral("a1"), QStringLiteral("Test"), {}, m_apiA, "A"), page);
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().player(), 5'000);
    const std::shared_ptr<AppPlayer> player = state->playback().player();

    // Rung 1: software decoding on this player, the stored mode untouched.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("，回退软解重试")), 20'000);
    auto *mpv = dynamic_cast<MpvPlayer *>(player.get());
    QVERIFY(mpv && mpv->core());
    QTRY_COMPARE_WITH_TIMEOUT(mpv->core()->propertyString("hwdec").value_or(QString()), QStringLiteral("no"),
                              3'000);
    QCOMPARE(p.players.decoderMode(), DecoderMode::Auto);
    // Rung 2 and the overlay, within 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().playFailed(), 20'000);
    QVERIFY(log.contains(QStringLiteral("，转多源搜索")));
    // Error texts and the ladder's lines carry no address beyond scheme and host.
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(QStringLiteral("token=secret")) && !line.contains(QStringLiteral("/gone/")),
                 qPrintable(line));
    QVERIFY(log.contains(QStringLiteral("播放器错误: ")));

    // The dialog: the real search state over both sources (A, the current one, searched last).
    // The dialog opens once the player's pause has completed.
    QTRY_VERIFY_WITH_TIMEOUT(p.navigator.last(QStringLiteral("open")), 5'000);
    Route *sheet = p.navigator.last(QStringLiteral("open"));
    const FakeNavigator::Call call = p.navigator.calls.last();
    QCOMPARE(call.component, QStringLiteral("SourceFallbackSheet.qml"));
    QQuickItem sheetItem;
    p.navigator.addPage(&sheetItem, QStringLiteral("sheet item")); // stands for the dialog's tree
    SourceFallbackSearch search;
    search.setParent(&sheetItem);
    search.setKeyword(call.properties.value("keyword").toString());
    search.setCurrentSourceApi(call.properties.value("currentSourceApi").toString());
    search.setCurrentSourceName(call.properties.value("currentSourceName").toString());
    search.start(c, &sheetItem);
    p.frames.runFrame();
    QTRY_VERIFY_WITH_TIMEOUT(!search.searching() && search.done() == 2, 10'000);
    // Both sources are searched side by side, so the hits come in either order; the one of A,
    // the source being left, is marked as the current one.
    int fromA = -1;
    int fromB = -1;
    for (int i = 0; i < search.results()->count(); ++i) {
        if (search.results()->at(i).vod.sourceName == QLatin1String("A"))
            fromA = i;
        if (search.results()->at(i).vod.sourceName == QLatin1String("B"))
            fromB = i;
    }
    QVERIFY(fromA >= 0 && fromB >= 0);
    QCOMPARE(search.results()->at(fromA).current, true);
    QCOMPARE(search.results()->at(fromB).current, false);
    QVERIFY(p.navigator.complete(sheet, QVariant::fromValue(search.results()->at(fromB).vod)));

    // The replacement, started as the page would.
    QTRY_VERIFY_WITH_TIMEOUT(p.navigator.last(QStringLiteral("replacePage")), 5'000);
    const QVariantMap props = p.navigator.calls.last().properties;
    const VodModel chosen = props.value("vod").value<VodModel>();
    QCOMPARE(chosen.sourceName, QStringLiteral("B"));
    QCOMPARE(chosen.sourceApiUrl, m_apiB);
    QCOMPARE(props.value("initialEpisode").toInt(), 0);
    QCOMPARE(props.value("startPositionMs").toLongLong(), 0);
    page.reset(); // the old page goes with its player
    std::unique_ptr<QQuickItem> next;
    DetailScreenState *replacement = openPage(p, chosen, next);
    QTRY_VERIFY_WITH_TIMEOUT(replacement->playback().positionMs() > 500, 8'000);
    QVERIFY(!replacement->playback().player()->isDisposed());
    const QList<HistoryItem> history = QCoro::waitFor(p.history.getHistory());
    QVERIFY(!history.isEmpty());
    QCOMPARE(history.first().vodId, QStringLiteral("b1"));
    QCOMPARE(history.first().sourceName, QStringLiteral("B"));
    next.reset();
}

// A title whose one line is an https file from a loopback TLS server, its certificate signed by
// a throw-away authority: while the process does not trust that authority the line is refused
// like a dead one (both rungs, the overlay, one log line naming the host alone); once it
// trusts it (as the HTTP client tests trust theirs) the same line plays, checked.
void TstDetailLadderRoad::httpsLineCheckedAgainstTrust_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("refused certificate") << false;
    QTest::newRow("trusted certificate") << true;
}

void TstDetailLadderRoad::httpsLineCheckedAgainstTrust()
{
    QFETCH(bool, trusted);
    QTRY_COMPARE_WITH_TIMEOUT(MpvCore::liveHandles(), 0, 15'000);
    TestCa ca; // every row has an authority of its own: trusting one lasts for the process
    TestHttpServer tls;
    tls.routeDirectory("/media/", mediaFixtureDir());
    QVERIFY(tls.listenTls(ca.serverConfiguration()));
    if (trusted)
        ca.trustInThisProcess();
    m_httpsLine = tls.url(QStringLiteral("/media/clip20.mp4?token=secret"));

    LogCapture log;
    Parts p;
    p.palette.setViewSize(QSizeF(540, 960));
    p.sources = std::make_unique<SourceProviderKit>(*p.settings, Clock::system(), p.catalogue.get());
    QVERIFY(p.sources->load({source(QStringLiteral("H"), m_apiH)}));
    p.catalogue->setCurrentSource(source(QStringLiteral("H"), m_apiH));
    wire(p);
    std::unique_ptr<QQuickItem> page;
    DetailScreenState *state = openPage(
        p, VodModel::fromMinimal(QStringLiteral("h1"), QStringLiteral("Test"), {}, m_apiH, "H"), page);
    QTRY_VERIFY_WITH_TIMEOUT(state->playback().player(), 5'000);
    auto *mpv = dynamic_cast<MpvPlayer *>(state->playback().player().get());
    QVERIFY(mpv && mpv->core());
    const QString hostLine
        = QStringLiteral("https line did not open (its certificate refused, or no answer): "
                         "127.0.0.1");
    if (trusted) {
        QTRY_VERIFY_WITH_TIMEOUT(state->playback().positionMs() > 500, 15'000);
        QVERIFY(!state->playback().playFailed());
        QCOMPARE(log.count(QStringLiteral("https line")), 0);
        QCOMPARE(log.count(QStringLiteral("回退软解重试")), 0);
        // Played with the check on.
        QCOMPARE(mpv->core()->propertyString("tls-verify").value_or(QString()), QStringLiteral("yes"));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("，回退软解重试")), 20'000);
        QTRY_VERIFY_WITH_TIMEOUT(state->playback().playFailed(), 20'000);
        QVERIFY(log.contains(QStringLiteral("，转多源搜索")));
        QTRY_VERIFY_WITH_TIMEOUT(p.navigator.last(QStringLiteral("open")), 5'000); // the fallback search
        QCOMPARE(state->playback().positionMs(), 0);
        // One line per refused open (the first and the software retry), the host alone.
        QVERIFY(log.count(QStringLiteral("https line")) >= 1);
        for (const QString &line : log.lines()) {
            if (line.contains(QStringLiteral("https line")))
                QVERIFY2(line.endsWith(hostLine), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("token=secret"))
                         && !line.contains(QStringLiteral("clip20")),
                     qPrintable(line));
        }
    }
    page.reset();
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TstDetailLadderRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_detail_ladder_road.moc"
