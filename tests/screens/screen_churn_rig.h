// The real detail, live and search pages opened and closed over and over in one window, on the
// in-process demo backend: the start-up configuration and the sealed source box through the
// real backend client, the real source list, catalogue client, script-source service, guide
// client, HLS proxy and image provider, and libmpv players drawing into the pages' views on
// the demo media (no sound device). Each round waits for what a user would see (the title
// playing, the zapped channel playing, the hits with their posters) and for the page and its
// libmpv player to be gone again. Shared by the churn benchmark and its sanitizer test; needs
// an X display and KIT_QML_DIR.
#pragma once

#include "quick_fixture.h"

#include "backend/auth_service.h"
#include "backend/backend_config.h"
#include "backend/source_box.h"
#include "catalogue/api_service.h"
#include "demo_catalogue.h"
#include "demo_fallback.h"
#include "demo_guide.h"
#include "demo_live.h"
#include "demo_media.h"
#include "demo_script.h"
#include "demo_sources.h"
#include "fake_account_backends.h"
#include "fake_backend.h"
#include "fake_platform.h"
#include "guide/epg_service.h"
#include "media_fixtures.h"
#include "player/live_player.h"
#include "player/mpv_core.h"
#include "player/mpv_player.h"
#include "player/mpv_video_item.h"
#include "player/player_manager.h"
#include "providers/source_provider.h"
#include "proxy/hls_ad_proxy.h"
#include "root/source_list_adapters.h"
#include "screens/detail/detail_screen.h"
#include "screens/landscape_live_page/landscape_live_page.h"
#include "screens/search/search_screen.h"
#include "screens/search/search_worker_pool.h"
#include "scripting/js_spider_service.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "temp_settings.h"
#include "test_http_server.h"
#include "widgets/images/net_image_provider.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <unistd.h>

namespace vorlu::test {

class ScreenChurnRig : public KitFixture
{
public:
    // The demo titles a detail round opens in turn (each with its own poster and episodes).
    static inline const QStringList kTitleIds{QStringLiteral("101"), QStringLiteral("102"),
                                              QStringLiteral("104"), QStringLiteral("105"),
                                              QStringLiteral("106"), QStringLiteral("107")};
    static constexpr char kKeyword[] = "Qeshqer";

    ScreenChurnRig()
    {
        fake.attach(server);
        demo::installCatalogue(server);
        demo::installMirror(server);
        demo::installScriptSource(server);
        demo::installMedia(server, mediaFixtureDir());
        demo::installLive(server, mediaFixtureDir());
        demo::installGuide(server);
        server.listen();
        fake.installDemo(server.baseUrl());
        fake.setBox(demo::sourceBox(server));

        Clock &real = Clock::system(); // libmpv and the servers run in real time
        BackendConfig config = BackendConfig::fromBuild();
        config.baseUrl = server.baseUrl();
        auth = std::make_unique<AuthService>(*settings, real, config);
        sourceBox = std::make_unique<SourceBox>(config, real);
        startup = std::make_unique<AuthStartupConfig>(*auth);
        boxFetcher = std::make_unique<BoxFetcher>(*sourceBox);
        JsSpiderService::Options scriptOptions;
        scriptOptions.cacheDir = folder.filePath(QStringLiteral("js_spider"));
        scriptOptions.assetsDir = qEnvironmentVariable("VORLU_ASSETS_DIR");
        scripts = std::make_unique<JsSpiderService>(scriptOptions, real);
        api = std::make_unique<ApiService>(scripts.get(), real);
        SourceProvider::Dependencies deps;
        deps.api = api.get();
        deps.settings = settings.store.get();
        deps.startup = startup.get();
        deps.box = boxFetcher.get();
        deps.fullVersion = [] { return QStringLiteral("1.4.2+7"); };
        deps.backendBase = server.baseUrl();
        deps.clock = &real;
        sources = std::make_unique<SourceProvider>(deps);
        proxy = std::make_unique<HlsAdProxy>(real);
        guide = std::make_unique<EpgService>(EpgService::Options{server.baseUrl(), server.baseUrl() + u'/'},
                                             real);
        MpvPlayerOptions mpv;
        mpv.extraOptions = {{"ao", "null"}};
        players = std::make_unique<PlayerManager>(*settings, [this, mpv](PlayerType, DecoderMode mode) {
            MpvPlayerOptions options = mpv;
            options.decoderMode = mode;
            ++coresMade;
            return std::static_pointer_cast<AppPlayer>(std::make_shared<MpvPlayer>(options));
        });
        images = new NetImageProvider(folder.filePath(QStringLiteral("images")));
        images->cache().setLimits(120, 64ll * 1024 * 1024); // the high memory tier's
        engine.addImageProvider(QStringLiteral("net"), images);

        context.clock = &real;
        context.settings = settings.store.get();
        context.sources = sources.get();
        context.catalogue = api.get();
        context.scripts = scripts.get();
        context.favorites = &favorites;
        context.history = &history;
        context.playHistory = &playHistory;
        context.players = players.get();
        context.playlistProxy = proxy.get();
        context.guide = guide.get();
        context.wakeLock = &wakeLock;
        context.images = images;
        context.searchPort = &searchPort;
        context.makeLivePlayer = [this] {
            MpvLivePlayerOptions o;
            o.extraOptions = {{"ao", "null"}};
            ++coresMade;
            return std::shared_ptr<LivePlayer>(std::make_shared<MpvLivePlayer>(o));
        };
        context.makeReplayPlayer = [this] {
            MpvPlayerOptions o;
            o.extraOptions = {{"ao", "null"}};
            ++coresMade;
            return std::shared_ptr<AppPlayer>(std::make_shared<MpvPlayer>(o));
        };
        navigator.setTransitionsEnabled(false);
    }

    // Pages go before the services they use, and libmpv before the window it drew in.
    ~ScreenChurnRig()
    {
        navigator.reset();
        if (!QTest::qWaitFor([] { return MpvCore::liveHandles() == 0; }, 15'000))
            qWarning("a libmpv player outlived the pages");
        window.reset();
        sources.reset();
    }

    // Shows the landscape window with an empty page below the pages under test, and reads the
    // source box.
    bool start()
    {
        bool loaded = false;
        auto run = [](SourceProvider *provider, bool *flag) -> QCoro::Task<void> {
            co_await provider->loadSources();
            *flag = true;
        };
        startDetached(run(sources.get(), &loaded));
        if (!QTest::qWaitFor([&] { return loaded; }, 15'000) || sources->liveGroups().isEmpty())
            return fail("the source box did not load");
        if (!show())
            return fail("no window");
        window->resize(1280, 720);
        palette.setViewSize(QSizeF(1280, 720));
        navigator.push(kitQml("PlainPage.qml"));
        return QTest::qWaitFor([&] { return navigator.depth() == 1; });
    }

    // Opens a demo title, waits until its preview plays, goes Back.
    bool detailRound(int round)
    {
        const QString id = kTitleIds.at(round % kTitleIds.size());
        const QString api = server.url(QString::fromLatin1(demo::kCatalogueApiPath));
        context.openDetailScreen(
            QVariant::fromValue(VodModel::fromMinimal(
                id, QString(), server.url(QStringLiteral("/media/posters/%1.jpg").arg(id)), api,
                QStringLiteral("Demo كىنو"))),
            0, 0);
        QPointer<DetailScreenState> state;
        if (!QTest::qWaitFor(
                [&] {
                    Route *top = navigator.topRoute();
                    if (top && top->name() == QLatin1String("detail") && top->rootItem())
                        state = top->rootItem()->findChild<DetailScreenState *>();
                    return !state.isNull();
                },
                10'000))
            return fail("no detail page");
        if (!QTest::qWaitFor([&] { return state && state->positionMs() > 800; }, 30'000))
            return fail("the title did not play");
        return leave(1);
    }

    // Opens the landscape live page, waits for the first channel, zaps once, waits for the
    // second, goes Back twice.
    bool liveRound()
    {
        Route *route = navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/LandscapeLivePage.qml")));
        if (!route || !QTest::qWaitFor([&] { return navigator.depth() == 2 && route->view(); }))
            return fail("no live page");
        QPointer<LandscapeLivePageState> state
            = route->view()->property("state").value<LandscapeLivePageState *>();
        if (!state)
            return fail("no live state");
        if (!QTest::qWaitFor([&] { return state && state->playing() && !state->buffering(); }, 30'000))
            return fail("the first channel did not play");
        click(Qt::Key_Down);
        if (!QTest::qWaitFor(
                [&] {
                    return state && state->currentIndex() == 1 && state->playing() && !state->buffering();
                },
                30'000))
            return fail("the second channel did not play");
        return leave(2);
    }

    // Opens search, searches the keyword over every source, waits for both hits and their
    // posters, goes Back.
    bool searchRound()
    {
        Route *route = navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/SearchScreen.qml")), {},
                                      {{QStringLiteral("name"), QStringLiteral("search")}});
        if (!route || !route->rootItem())
            return fail("no search page");
        QPointer<QQuickItem> page = route->rootItem();
        QPointer<SearchScreenState> state
            = page->findChild<SearchScreenState *>(QStringLiteral("searchState"));
        if (!state || !QTest::qWaitFor([&] { return page && findItem(page, QStringLiteral("searchZandu")); }))
            return fail("no search state");
        state->selectKeyword(QString::fromLatin1(kKeyword));
        if (!QTest::qWaitFor([&] { return state && state->searched() && !state->searching(); }, 30'000))
            return fail("the search did not end");
        if (state->results()->count() != 2)
            return fail("not both hits");
        const bool posters = QTest::qWaitFor(
            [&] {
                for (int i = 0; i < 2; ++i) {
                    QQuickItem *card = page ? findItem(page, QStringLiteral("hitCard%1").arg(i)) : nullptr;
                    QQuickItem *poster = card ? findItem(card, QStringLiteral("poster")) : nullptr;
                    if (!poster || poster->property("status").toInt() != 1 /* Image.Ready */)
                        return false;
                }
                return true;
            },
            15'000);
        if (!posters)
            return fail("the posters did not load");
        return leave(1);
    }

    // Brings what is bounded but differs from round to round to one state, so that counts of
    // threads and descriptors compare: the kept HTTP connections are closed from the server's
    // side (as its idle timeout would), the global thread pool's idle workers end, the
    // destroyed players' threads finish, the script engine collects its garbage, the window
    // draws a frame (the scene graph frees the nodes of items gone), deferred deletions run and
    // the server forgets the requests it recorded.
    bool rest()
    {
        settleDeletes();
        if (!QTest::qWaitFor([] { return MpvCore::liveHandles() == 0; }, 15'000))
            return fail("a libmpv player outlived its page");
        engine.collectGarbage();
        settleDeletes();
        std::atomic<bool> drawn{false};
        const QMetaObject::Connection frame = QObject::connect(
            window.get(), &QQuickWindow::frameSwapped, window.get(), [&] { drawn = true; },
            Qt::DirectConnection);
        window->update();
        const bool shown = QTest::qWaitFor([&] { return drawn.load(); }, 5'000);
        QObject::disconnect(frame);
        if (!shown)
            return fail("the window drew no frame");
        images->network()->clearConnectionCache();
        const bool closed = QTest::qWaitFor(
            [&] {
                server.closeIdleConnections();
                return server.openConnections() == 0;
            },
            10'000);
        QThreadPool::globalInstance()->waitForDone(10'000);
        // The fixture server's own record of every request would count as the client's heap.
        server.clearLog();
        settleDeletes();
        return closed ? true : fail("a connection to the backend stayed busy");
    }

    struct Counts
    {
        int threads = 0;
        int descriptors = 0;
        bool operator==(const Counts &) const = default;
    };

    static Counts counts() { return {int(threadNames().size()), int(descriptorTargets().size())}; }

    // After rest(): the counts once two looks a moment apart agree.
    static Counts steadyCounts()
    {
        Counts last = counts();
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(100);
            const Counts now = counts();
            if (now == last)
                return now;
            last = now;
        }
        return last;
    }

    // The process's threads by name and its descriptors by target, sorted (for the messages of
    // failed comparisons).
    static QStringList threadNames()
    {
        QStringList names;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::NoDotAndDotDot | QDir::Dirs)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly))
                names << QString::fromUtf8(comm.readAll().trimmed());
        }
        names.sort();
        return names;
    }
    static QStringList descriptorTargets()
    {
        QStringList targets;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
            char target[512];
            const ssize_t n
                = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
            targets << (n > 0 ? QString::fromLocal8Bit(target, n).section(u'[', 0, 0) : fd);
        }
        targets.sort();
        return targets;
    }

    // What `after` has more of than `before`, and (in `gone`) what it has less of.
    static QStringList added(QStringList before, const QStringList &after, QStringList *gone = nullptr)
    {
        QStringList more;
        for (const QString &item : after) {
            if (!before.removeOne(item))
                more << item;
        }
        if (gone)
            *gone = before;
        return more;
    }

    // What `after` has more and less of than `before`, for the message of a failed comparison.
    static QString difference(const QStringList &before, const QStringList &after)
    {
        QStringList gone;
        const QStringList more = added(before, after, &gone);
        return QStringLiteral("added [%1], gone [%2]").arg(more.join(u','), gone.join(u','));
    }

    int coresMade = 0;
    QString problem;

    TestHttpServer server;
    FakeBackend fake;
    TempSettings settings;
    QTemporaryDir folder;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<SourceBox> sourceBox;
    std::unique_ptr<AuthStartupConfig> startup;
    std::unique_ptr<BoxFetcher> boxFetcher;
    std::unique_ptr<JsSpiderService> scripts;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<SourceProvider> sources;
    // The real searches over the context's catalogue client, scripts and sources.
    ContextSearchPort searchPort{context};
    std::unique_ptr<HlsAdProxy> proxy;
    std::unique_ptr<EpgService> guide;
    std::unique_ptr<PlayerManager> players;
    NetImageProvider *images = nullptr; // owned by the engine
    FakeFavoriteBackend favoriteBackend{Clock::system()};
    FavoriteService favorites{*settings, favoriteBackend, Clock::system()};
    HistoryService history{*settings, Clock::system()};
    PlayHistoryService playHistory{*settings, Clock::system()};
    FakeWakeLock wakeLock;

private:
    bool fail(const char *what)
    {
        problem = QString::fromLatin1(what);
        return false;
    }

    // Back presses until only the empty page is left, then waits for the page's objects and
    // every libmpv player to be gone.
    bool leave(int backs)
    {
        for (int attempt = 0; attempt < 3 && navigator.depth() > 1; ++attempt) {
            for (int i = 0; i < backs; ++i) {
                click(Qt::Key_Escape);
                QTest::qWait(50);
            }
            if (QTest::qWaitFor([&] { return navigator.depth() == 1; }, 3'000))
                break;
        }
        if (navigator.depth() != 1)
            return fail("Back did not leave the page");
        if (!QTest::qWaitFor([] { return MpvCore::liveHandles() == 0; }, 15'000))
            return fail("a libmpv player outlived its page");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    }

    static void settleDeletes()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(50);
        }
    }
};

} // namespace vorlu::test
