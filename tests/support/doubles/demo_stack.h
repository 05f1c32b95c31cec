// The demo backend in the test process and the client's services over it, as the composition
// root wires them: DemoBackend serves the backend's acts and sealed source box, the demo
// catalogue and its second catalogue, the script source with its site and the media with the
// posters (the live channels, their guide and the home's banners on request) from one loopback
// server. DemoServices puts the real backend client, source box reader, script-source service,
// catalogue client, source list, searches and stores over it, all on one clock, into a screen
// context. Header only; a test links the root and the screens.
#pragma once

#include "backend/auth_service.h"
#include "backend/backend_config.h"
#include "backend/source_box.h"
#include "catalogue/api_service.h"
#include "demo_catalogue.h"
#include "demo_fallback.h"
#include "demo_guide.h"
#include "demo_home.h"
#include "demo_live.h"
#include "demo_media.h"
#include "demo_script.h"
#include "demo_sources.h"
#include "fake_account_backends.h"
#include "fake_backend.h"
#include "media_fixtures.h"
#include "providers/source_provider.h"
#include "root/source_list_adapters.h"
#include "screens/search/search_worker_pool.h"
#include "scripting/js_spider_service.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "temp_settings.h"
#include "test_http_server.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace vorlu::test {

// What the demo backend serves beyond the catalogues, the script source and the media.
struct DemoContent
{
    bool live = false; // the live channels with their media and guide
    bool home = false; // the home's banners and notice
};

struct DemoBackend
{
    TestHttpServer server;
    FakeBackend fake;
    nlohmann::ordered_json box;

    explicit DemoBackend(DemoContent content = {})
    {
        fake.attach(server);
        demo::installCatalogue(server);
        demo::installMirror(server);
        demo::installScriptSource(server);
        demo::installMedia(server, mediaFixtureDir());
        if (content.live) {
            demo::installLive(server, mediaFixtureDir());
            demo::installGuide(server);
        }
        server.listen();
        fake.installDemo(server.baseUrl());
        if (content.home)
            demo::installHome(fake, server.baseUrl());
        box = demo::sourceBox(server);
        fake.setBox(box);
    }

    // The sources of the box a search takes part with: searchable, with an address.
    int searchableSources() const
    {
        int n = 0;
        for (const auto &site : box.at("s")) {
            if (site.value("se", 0) != 0 && !site.value("a", std::string()).empty())
                ++n;
        }
        return n;
    }
};

class DemoServices
{
public:
    DemoServices(const DemoBackend &demo, ScreenContext &context, Clock &clock)
        : favoriteBackend(clock)
        , favorites(*settings, favoriteBackend, clock)
        , history(*settings, clock)
        , playHistory(*settings, clock)
        , searchPort(context)
    {
        BackendConfig config = BackendConfig::fromBuild();
        config.baseUrl = demo.server.baseUrl();
        auth = std::make_unique<AuthService>(*settings, clock, config);
        sourceBox = std::make_unique<SourceBox>(config, clock);
        startup = std::make_unique<AuthStartupConfig>(*auth);
        boxFetcher = std::make_unique<BoxFetcher>(*sourceBox);
        JsSpiderService::Options scriptOptions;
        scriptOptions.cacheDir = folder.filePath(QStringLiteral("js_spider"));
        scriptOptions.assetsDir = qEnvironmentVariable("VORLU_ASSETS_DIR");
        scripts = std::make_unique<JsSpiderService>(scriptOptions, clock);
        api = std::make_unique<ApiService>(scripts.get(), clock);
        SourceProvider::Dependencies deps;
        deps.api = api.get();
        deps.settings = settings.store.get();
        deps.startup = startup.get();
        deps.box = boxFetcher.get();
        deps.fullVersion = [] { return QStringLiteral("1.4.2+7"); };
        deps.backendBase = demo.server.baseUrl();
        deps.clock = &clock;
        sources = std::make_unique<SourceProvider>(deps);

        context.clock = &clock;
        context.settings = settings.store.get();
        context.sources = sources.get();
        context.catalogue = api.get();
        context.scripts = scripts.get();
        context.favorites = &favorites;
        context.history = &history;
        context.playHistory = &playHistory;
        context.searchPort = &searchPort;
    }

    DemoServices(const DemoServices &) = delete;
    DemoServices &operator=(const DemoServices &) = delete;

    // Reads the source box through the source list; false when it did not end in time.
    bool loadSources(int timeoutMs = 15'000)
    {
        bool done = false;
        auto run = [](SourceProvider *provider, bool *flag) -> QCoro::Task<void> {
            co_await provider->loadSources();
            *flag = true;
        };
        startDetached(run(sources.get(), &done));
        return QTest::qWaitFor([&] { return done; }, timeoutMs);
    }

    TempSettings settings;
    QTemporaryDir folder; // the script cache; free for a test's other files
    FakeFavoriteBackend favoriteBackend;
    FavoriteService favorites;
    HistoryService history;
    PlayHistoryService playHistory;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<SourceBox> sourceBox;
    std::unique_ptr<AuthStartupConfig> startup;
    std::unique_ptr<BoxFetcher> boxFetcher;
    std::unique_ptr<JsSpiderService> scripts;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<SourceProvider> sources;
    // The real searches over the context's catalogue client, scripts and sources.
    ContextSearchPort searchPort;
};

} // namespace vorlu::test
