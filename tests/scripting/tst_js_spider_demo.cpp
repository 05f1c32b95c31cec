// End to end: the catalogue client reads the demo backend's script source through the
// script-source service (categories, pages, a detail, search and a play address).
#include "spider_test_kit.h"

#include "catalogue/api_service.h"
#include "demo_script.h"
#include "scripting/js_spider_service.h"
#include "test_http_server.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vorlu;
using namespace vorlu::test;
using namespace spidertest;

// Runs the catalogue client against a local server that plays the demo backend. Requests go from
// ApiService to JsSpiderService, which runs the script fetched from m_server, and the answers come
// back as models. initTestCase builds server, script service and client in that order, because
// each needs the one before it, and the tests then share them. await turns the client's coroutines
// into blocking calls. The engine and download counts in the last test therefore also cover the
// work of the tests before it.
class TstJsSpiderDemo : public QObject
{
    Q_OBJECT

    TestHttpServer m_server;
    // A fresh folder per run, so no script text cached by an earlier run can stand in for the
    // download that is counted below.
    QTemporaryDir m_cache;
    std::unique_ptr<JsSpiderService> m_scripts;
    // Is given a plain pointer to the service in m_scripts. Declared after it, it is also
    // destroyed before it.
    std::unique_ptr<ApiService> m_api;
    SourceModel m_source;

    // Wraps the task in a coroutine that stores its value aside and returns empty JSON, the type
    // finish() works with. On failure the test is marked failed and a default T is returned, so
    // the caller goes on running.
    template<typename T>
    static T await(QCoro::Task<T> task)
    {
        auto result = std::make_shared<std::optional<T>>();
        // Task and storage are passed as parameters, not captured: parameters move into the
        // coroutine's frame, while captures would stay in the lambda object, which a suspended
        // coroutine can outlive.
        const Outcome o
            = finish([](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> r) -> QCoro::Task<OJson> {
                  *r = co_await std::move(t);
                  co_return OJson();
              }(std::move(task), result));
        if (o.failed)
            QTest::qFail(qPrintable(QStringLiteral("failed: ") + o.error), __FILE__, __LINE__);
        return result->value_or(T{});
    }

private Q_SLOTS:
    void initTestCase()
    {
        demo::installScriptSource(m_server);
        QVERIFY(m_server.listen());
        JsSpiderService::Options o;
        o.cacheDir = m_cache.path() + QStringLiteral("/js_spider");
        o.assetsDir = qEnvironmentVariable("VORLU_ASSETS_DIR");
        m_scripts = std::make_unique<JsSpiderService>(o, Clock::system());
        m_api = std::make_unique<ApiService>(m_scripts.get(), Clock::system());
        m_source.key = QStringLiteral("demo_js");
        m_source.name = QStringLiteral("Demo script source");
        m_source.api = demo::scriptSourceApi(m_server);
        m_source.type = 3;
        m_api->bindSources({m_source});
        m_api->setCurrentSource(m_source);
    }

    void cleanupTestCase()
    {
        // The client goes first because it points to the service released next.
        m_api.reset();
        spidertest::release(m_scripts);
    }

    // Category 1 holds four titles in pages of three: page 1 brings three and reports two pages,
    // page 2 brings the remaining one, 104.
    void categoriesAndPages()
    {
        const auto categories = await(m_api->getCategories());
        QVERIFY(categories.ok());
        QCOMPARE(categories.value.size(), 2);
        QCOMPARE(categories.value[0].typeId, QStringLiteral("1"));
        QCOMPARE(categories.value[1].typeName, QStringLiteral("Series"));

        const auto first = await(m_api->getList(1, {}, QStringLiteral("1")));
        QVERIFY(first.ok());
        const QList<VodModel> &titles = first.value.videos;
        QCOMPARE(titles.size(), 3);
        QCOMPARE(first.value.pageCount, std::optional(2));
        QCOMPARE(titles[0].vodName, QStringLiteral("Tengritagh Tales"));
        QCOMPARE(titles[0].vodPic, m_server.url(QStringLiteral("/demo/spider/site/img/101.jpg")));
        QCOMPARE(titles[0].sourceApiUrl, m_source.api);
        QCOMPARE(titles[0].sourceName, m_source.name);
        const auto second = await(m_api->getList(2, {}, QStringLiteral("1")));
        QCOMPARE(second.value.videos.size(), 1);
        QCOMPARE(second.value.videos[0].vodId, QStringLiteral("104"));

        const auto home = await(m_api->getList(1));
        QCOMPARE(home.value.videos.size(), 4);
    }

    void detailAndPlay()
    {
        const auto detail = await(m_api->getDetail(QStringLiteral("201")));
        // A call can succeed without finding a title, so both conditions are checked before the
        // value is dereferenced.
        QVERIFY(detail.ok() && detail.value);
        const VodModel &vod = *detail.value;
        QCOMPARE(vod.vodName, QStringLiteral("Altay Snow"));
        QCOMPARE(vod.year, QStringLiteral("2024"));
        QCOMPARE(vod.vodPic, m_server.url(QStringLiteral("/demo/spider/site/img/201.jpg")));
        QCOMPARE(vod.playUrls.size(), 1);
        QCOMPARE(vod.playUrls[0].urls.size(), 3);
        // The script gives an episode id here, not an address; resolvePlayUrl below turns '201-2'
        // into the address of ep2.m3u8.
        QCOMPARE(vod.playUrls[0].urls[1].url, QStringLiteral("201-2"));

        const auto play = await(m_api->resolvePlayUrl(m_source.api, vod.playUrls[0].urls[1].url,
                                                      vod.playUrls[0].name, m_source.name));
        QVERIFY2(play.ok(), qPrintable(play.error));
        QCOMPARE(play.value.url, m_server.url(QStringLiteral("/media/hls/ep2.m3u8")));
        // value(0) gives an empty pair when the list is empty, so missing headers fail the
        // comparison and do not read out of range.
        QCOMPARE(play.value.headers.value(0).first, QStringLiteral("Referer"));
    }

    void searchAndOneEngine()
    {
        const auto hits = await(m_api->searchSource(m_source.api, QStringLiteral("kashgar"), m_source));
        QCOMPARE(hits.value.size(), 1);
        QCOMPARE(hits.value[0].vodId, QStringLiteral("102"));
        // Categories, lists, details and search went through the same engine, and its script was
        // downloaded once.
        QCOMPARE(m_scripts->runningEngines(), 1);
        QCOMPARE(m_server.requestCount("/demo/spider/main.js"), 1);
    }
};

QTEST_GUILESS_MAIN(TstJsSpiderDemo)
#include "tst_js_spider_demo.moc"
