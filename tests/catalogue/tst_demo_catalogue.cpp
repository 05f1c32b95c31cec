// The demo backend's catalogue read end to end through the source configuration and the
// catalogue client, as the home, detail, search and live screens read it.
#include "catalogue/api_service.h"
#include "catalogue_test_util.h"
#include "demo_catalogue.h"
#include "providers/source_provider.h"
#include "utils/settings_store.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// Offers a single setting, app_json, read from appJson when getIni runs, so the test may fill
// appJson after construction but must do so before loadSources.
class DemoStartup : public catalogue::StartupConfig
{
public:
    QString appJson;
    QCoro::Task<std::optional<OJson>> getIni() override
    {
        co_return OJson{{"app_json", appJson.toStdString()}};
    }
    QCoro::Task<QString> markcode() override { co_return QString(); }
};

// Recognises no address as a box and answers each fetch with no result, so the sources have to
// come from plain JSON over HTTP.
class NoBox : public catalogue::SourceBoxFetcher
{
public:
    bool isBoxUrl(const QString &) const override { return false; }
    QCoro::Task<std::optional<OJson>> fetch(QString, QString, QString) override { co_return std::nullopt; }
};

} // namespace

class TstDemoCatalogue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void browseDetailSearchLive();
};

// The steps build on each other: loading yields a selected source, that source is given to the
// client, and the catalogue calls after it depend on that.
void TstDemoCatalogue::browseDetailSearchLive()
{
    // Locals are destroyed in reverse order, so the server, settings, client and stubs outlive the
    // provider, which is given plain pointers to them.
    TestHttpServer server;
    demo::installCatalogue(server);
    QVERIFY(server.listen());
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    ApiService api(nullptr, Clock::system());
    DemoStartup startup;
    startup.appJson = server.url(QString::fromLatin1(demo::kSourcesPath));
    NoBox box;
    SourceProvider::Dependencies deps;
    deps.api = &api;
    deps.settings = &settings;
    deps.startup = &startup;
    deps.box = &box;
    deps.clock = &Clock::system();
    deps.backendBase = server.baseUrl();
    SourceProvider provider(deps);

    runTask(provider.loadSources());
    QCOMPARE(provider.sources().size(), 2);
    QVERIFY(provider.selectedSource());
    QCOMPARE(provider.selectedSource()->api, server.url(QString::fromLatin1(demo::kCatalogueApiPath)));
    // The catalogue calls below name no source, so the provider's selection is handed to the
    // client here first.
    api.setCurrentSource(*provider.selectedSource());

    const auto categories = runTask(api.getCategories());
    QVERIFY(categories.ok());
    QCOMPARE(categories.value.size(), 3);
    QCOMPARE(api.filtersFor(QStringLiteral("1")).size(), 2);

    const auto films = runTask(api.getList(1, QStringLiteral("vod_hits"), QStringLiteral("1")));
    QCOMPARE(films.value.videos.size(), 4); // a full first page: the home's further films follow
    QCOMPARE(films.value.videos[0].vodName, QStringLiteral("星际旅途")); // most hits first
    QCOMPARE(films.value.videos[0].vodPic, server.url(QStringLiteral("/media/posters/101.jpg")));
    const auto filtered = runTask(
        api.getList(1, {}, QStringLiteral("1"), {{QStringLiteral("area"), QStringLiteral("台湾")}}));
    QCOMPARE(filtered.value.videos.size(), 1);
    // 32 titles fill eight pages and the 33rd opens a ninth; page 2 is therefore a full one.
    const auto home = runTask(api.getList(2));
    QCOMPARE(home.value.pageCount, std::optional(9)); // 33 titles, 4 a page
    QCOMPARE(home.value.videos.size(), 4);

    const auto detail = runTask(api.getDetail(QStringLiteral("104")));
    // The value is optional, and a failed check returns from the test before the lines below
    // dereference it.
    QVERIFY(detail.value);
    QCOMPARE(detail.value->playUrls.size(), 2);
    QCOMPARE(detail.value->playUrls[0].urls.size(), 6);
    QCOMPARE(detail.value->playUrls[1].urls[5].url, server.url(QStringLiteral("/media/clip8.mp4")));

    const auto hits
        = runTask(api.searchSource(api.currentApi(), QStringLiteral("qeshqer"), *provider.selectedSource()));
    QCOMPARE(hits.value.size(), 1);

    // The configured channel's address is itself a channel list: fetching it turns one entry into
    // three playable channels.
    QCOMPARE(provider.liveGroups().size(), 1);
    const QList<LiveChannel> channels
        = runTask(api.getLiveChannels(provider.liveGroups()[0].channels[0].url));
    QCOMPARE(channels.size(), 3);
    QCOMPARE(channels[0].group, QStringLiteral("央视"));
    QCOMPARE(channels[2].url, server.url(QStringLiteral("/media/live/music.m3u8")));
}

QTEST_GUILESS_MAIN(TstDemoCatalogue)
#include "tst_demo_catalogue.moc"
