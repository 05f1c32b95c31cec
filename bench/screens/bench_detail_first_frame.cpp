// Page start to first frame of the detail page, against a bare libmpv open of the same proxied
// address: loopback HLS (20 s, 1 s segments) through the local proxy, headless libmpv, the real
// catalogue client and stores. Alternates the two 10 times and prints the medians and ratio.
#include "fake_account_backends.h"
#include "fake_frames.h"
#include "media_fixtures.h"
#include "temp_settings.h"
#include "test_http_server.h"

#include "catalogue/api_service.h"
#include "player/mpv_player.h"
#include "player/player_manager.h"
#include "proxy/hls_ad_proxy.h"
#include "screens/detail/detail_screen.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "utils/clock.h"
#include "widgets/kit/screen_context.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>

#include <qcorotask.h>

using namespace vorlu;
using namespace vorlu::test;

namespace {

constexpr qint64 kFirstFrameUs = 500'000;

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}

struct Road
{
    TempSettings settings;
    ApiService catalogue{nullptr, Clock::system()};
    HlsAdProxy proxy{Clock::system()};
    FakeFavoriteBackend favoriteBackend{Clock::system()};
    FavoriteService favorites{*settings, favoriteBackend, Clock::system()};
    HistoryService history{*settings, Clock::system()};
    PlayHistoryService playHistory{*settings, Clock::system()};
    PlayerManager players{*settings, [] {
                              MpvPlayerOptions o;
                              o.renderOutput = false;
                              return o;
                          }()};
    FakeFrames frames;
    ScreenContext context;
    QString api;

    explicit Road(const QString &catalogueApi)
        : api(catalogueApi)
    {
        SourceModel source;
        source.key = source.name = QStringLiteral("bench");
        source.api = api;
        source.type = 1;
        catalogue.bindSources({source});
        catalogue.setCurrentSource(source);
        context.clock = &Clock::system();
        context.frames = &frames;
        context.catalogue = &catalogue;
        context.playlistProxy = &proxy;
        context.favorites = &favorites;
        context.history = &history;
        context.playHistory = &playHistory;
        context.players = &players;
    }

    // Page start (the state's start and its first frame) to a position above 500 ms.
    double pageToFirstFrameMs()
    {
        settings->remove(QString::fromLatin1(PlayHistoryService::key)); // no resume prompt
        QEventLoop loop;
        QElapsedTimer timer;
        double ms = -1;
        auto page = std::make_unique<QQuickItem>();
        auto *state = new DetailScreenState(page.get());
        QObject::connect(state, &DetailScreenState::playerChanged, &loop, [&] {
            if (!state->player())
                return;
            QObject::connect(state->player().get(), &AppPlayer::positionChanged, &loop, [&](Micros p) {
                if (p.count() > kFirstFrameUs && ms < 0) {
                    ms = timer.nsecsElapsed() / 1e6;
                    loop.quit();
                }
            });
        });
        QTimer::singleShot(15'000, &loop, &QEventLoop::quit);
        timer.start();
        state->setArguments(VodModel::fromMinimal(QStringLiteral("v1"), QStringLiteral("Bench"), {}, api,
                                                  QStringLiteral("bench")),
                            0, 0);
        state->start(context, page.get());
        frames.runFrame();
        if (ms < 0)
            loop.exec();
        page.reset();
        return ms;
    }

    // A bare open of the same proxied address to a position above 500 ms.
    double bareFirstFrameMs(const QString &media)
    {
        const QString address = QCoro::waitFor(proxy.wrap(media, {}));
        MpvPlayerOptions o;
        o.renderOutput = false;
        MpvPlayer player(o);
        QEventLoop loop;
        QElapsedTimer timer;
        double ms = -1;
        QObject::connect(&player, &AppPlayer::positionChanged, &loop, [&](Micros p) {
            if (p.count() > kFirstFrameUs && ms < 0) {
                ms = timer.nsecsElapsed() / 1e6;
                loop.quit();
            }
        });
        QTimer::singleShot(15'000, &loop, &QEventLoop::quit);
        timer.start();
        QCoro::waitFor(player.open(address));
        if (ms < 0)
            loop.exec();
        QCoro::waitFor(player.dispose());
        return ms;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir;
    if (!makeHls(dir.filePath(QStringLiteral("hls")), 20))
        return 1;
    TestHttpServer server;
    server.routeDirectory("/media/", dir.path());
    server.route("/vod/api.php", [&server](const RecordedRequest &) {
        const QJsonObject record{
            {"vod_id", "v1"},
            {"vod_name", "Bench"},
            {"vod_play_from", "line1"},
            {"vod_play_url", "E1$" + server.url(QStringLiteral("/media/hls/index.m3u8"))}};
        return Reply::json(QJsonDocument(QJsonObject{{"code", 1}, {"list", QJsonArray{record}}})
                               .toJson(QJsonDocument::Compact));
    });
    if (!server.listen())
        return 1;
    Road road(server.url(QStringLiteral("/vod/api.php")));
    const QString media = server.url(QStringLiteral("/media/hls/index.m3u8"));
    road.bareFirstFrameMs(media); // warm-up (libraries, proxy start, caches)
    QList<double> page, bare;
    for (int i = 0; i < 10; ++i) {
        page << road.pageToFirstFrameMs();
        bare << road.bareFirstFrameMs(media);
    }
    const double n = median(page);
    const double m = median(bare);
    std::printf("detail_first_frame: %.1f ms\n", n);
    std::printf("bare_first_frame: %.1f ms\n", m);
    std::printf("detail_first_frame_ratio: %.2f\n", m > 0 ? n / m : -1.0);
    return 0;
}
