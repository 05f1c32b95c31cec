// The catalogue client against a fixture catalogue: request targets, page counts, shape
// errors, skipped rows, posters, live lists, source lookup and the script-source branches.
#include "catalogue/api_service.h"
#include "catalogue_test_util.h"
#include "fake_catalogue.h"
#include "fake_clock.h"
#include "fake_script_sources.h"
#include "log_capture.h"
#include "test_http_server.h"
#include "utils/logging.h"

#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// Drives an ApiService against a local HTTP server and a scripted script-source double, with a
// clock that the tests move by hand. Each test makes a source with source(), which reuses the name
// as key unless one is given, makes it current or passes it in, and runs the returned coroutine
// with runTask(). It then checks the result, the requests the server recorded, the calls the
// double logged and the captured log lines. Tables in the _data slots feed the slot of the same
// name row by row, and init() builds a fresh set of objects for every row, so no source, filter or
// request carries over.
SourceModel source(const QString &name, const QString &api, int type = 1, const QString &key = {})
{
    SourceModel s;
    s.key = key.isEmpty() ? name : key;
    s.name = name;
    s.api = api;
    s.type = type;
    return s;
}

QString channelsText(const QList<LiveChannel> &channels)
{
    QStringList out;
    for (const LiveChannel &c : channels)
        out << c.group + QLatin1Char('/') + c.name + QLatin1Char('/') + c.url;
    return out.join(QLatin1Char(';'));
}

} // namespace

// Qt Test finds the private slots by name: init() and cleanup() surround every test function and
// every data row, and a slot ending in _data fills the table for its partner. A new test must be
// declared here as a slot or it will not run.
class TstApiService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void requestTargets_data();
    void requestTargets();
    void noRequestWithoutApi();
    void categoriesAndFilters();
    void listStampsRowsAndPosters();
    void pageCount_data();
    void pageCount();
    void shapeErrors_data();
    void shapeErrors();
    void badRowsSkipped_data();
    void badRowsSkipped();
    void noAnswer_data();
    void noAnswer();
    void unreachableSource();
    void detailsAndSearch();
    void posterAddresses_data();
    void posterAddresses();
    void liveTextParser_data();
    void liveTextParser();
    void liveChannelsFetch_data();
    void liveChannelsFetch();
    void sourceLookup();
    void scriptCategories();
    void scriptCategoriesFailure();
    void scriptLists();
    void scriptDetailSearchPlay();

private:
    // Members are destroyed in reverse order, so the service goes before the clock, the script
    // double and the server it works with. Keep m_api last, since it is handed a raw pointer and a
    // reference to the others.
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<FakeCatalogue> m_catalogue;
    std::unique_ptr<FakeScriptSources> m_scripts;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<ApiService> m_api;
};

// Builds from the bottom up: the server must be listening before any address is taken from it, and
// the service comes last because it is given the script double and the clock. If the listen check
// fails, the test function is not run.
void TstApiService::init()
{
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->listen());
    m_catalogue = std::make_unique<FakeCatalogue>(*m_server);
    m_scripts = std::make_unique<FakeScriptSources>();
    m_clock = std::make_unique<FakeClock>();
    m_api = std::make_unique<ApiService>(m_scripts.get(), *m_clock);
}

// The service goes first, so nothing of it is left while the fixture and the server are taken
// down. The script double and the clock live on until the next init() replaces them, by which time
// no service refers to them.
void TstApiService::cleanup()
{
    m_api.reset();
    m_catalogue.reset();
    m_server.reset();
}

// The query follows the api ("&" when it holds a "?"), keys in order, filters replacing keys
// in place, values form-encoded.
void TstApiService::requestTargets_data()
{
    QTest::addColumn<QString>("apiPath");
    // The call is a small command line split at blanks. For "list" the words are page, sort and
    // category, with "-" for an empty one, followed by any number of key=value filters.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("target");
    // The api already holds a "?", so the query is joined with "&". The "-" leaves the sort out,
    // and no h key is sent.
    QTest::newRow("api with query") << "/a.php?type=x"
                                    << "list 2 - 5"
                                    << "/a.php?type=x&ac=list&pg=2&t=5";
    // Sort is passed before category but sent after it: t=3 precedes h=vod_hits. The comparison is
    // on the raw target, so key order matters.
    QTest::newRow("sort") << "/a.php"
                          << "list 1 vod_hits 3"
                          << "/a.php?ac=list&pg=1&t=3&h=vod_hits";
    // With neither sort nor category, both keys are left out instead of being sent empty.
    QTest::newRow("home list") << "/a.php"
                               << "list 1 - -"
                               << "/a.php?ac=list&pg=1";
    // The filters t=9 and pg=4 overwrite the category 3 and page 1 where those keys already stand.
    // The empty year sends no key at all, and area, being new, goes to the end as percent-encoded
    // UTF-8.
    QTest::newRow("filters replace in place") << "/a.php"
                                              << "list 1 vod_time 3 area=大陆 year= t=9 pg=4"
                                              << "/a.php?ac=list&pg=4&t=9&h=vod_time&area=%E5%A4%A7%E9%99%86";
    // The keyword is "a b中": the blank becomes "+" and the Chinese character its three UTF-8
    // bytes. The first page is asked for although the call names none.
    QTest::newRow("search keyword") << "/s.php"
                                    << "search a b中"
                                    << "/s.php?ac=list&wd=a+b%E4%B8%AD&pg=1";
    QTest::newRow("detail") << "/d.php?x=1"
                            << "detail 101"
                            << "/d.php?x=1&ac=detail&ids=101";
    QTest::newRow("categories") << "/c.php"
                                << "categories"
                                << "/c.php?ac=list";
}

// Turns the command line of each row into one service call and compares the single request that
// results. The answers play no part here.
void TstApiService::requestTargets()
{
    QFETCH(QString, apiPath);
    QFETCH(QString, call);
    QFETCH(QString, target);
    // Every path gets an empty but well-formed list, so any api address in the table can be used
    // without a fixture of its own.
    m_server->setFallback([](const RecordedRequest &) { return Reply::json(R"({"list":[]})"); });
    const QString api = m_server->url(apiPath);
    m_api->setCurrentSource(source(QStringLiteral("S"), api));
    const QStringList words = call.split(QLatin1Char(' '));
    if (words[0] == QLatin1String("list")) {
        // A call with just four words leaves mid(4) empty, which means no filters.
        ApiService::FilterChoices filters;
        // The key is the text before the first "=", and the value everything after it, so "year="
        // gives an empty value and a value may itself contain "=".
        for (const QString &f : words.mid(4))
            filters.append({f.section(QLatin1Char('='), 0, 0), f.section(QLatin1Char('='), 1)});
        // Splitting at single blanks makes an empty argument awkward to write in the table, hence
        // the dash as its placeholder.
        const auto dash = [](const QString &w) { return w == QLatin1String("-") ? QString() : w; };
        runTask(m_api->getList(words[1].toInt(), dash(words[2]), dash(words[3]), filters));
    } else if (words[0] == QLatin1String("search")) {
        // Cutting off the seven characters of "search " instead of using words[1] keeps the blank
        // inside the keyword.
        runTask(m_api->searchSource(api, call.mid(7), source(QStringLiteral("S"), api)));
    } else if (words[0] == QLatin1String("detail")) {
        runTask(m_api->getDetailAt(api, words[1], QStringLiteral("S")));
    } else {
        runTask(m_api->getCategories());
    }
    // The count is checked first: a second request would otherwise hide behind lastRequest().
    QCOMPARE(m_server->requestCount(), 1);
    const RecordedRequest request = m_server->lastRequest();
    QCOMPARE(QString::fromLatin1(request.target), target);
    QCOMPARE(request.header("User-Agent"), QByteArray("vorlutv"));
}

// init() sets no current source, so these reads have no address to go to. They must come back as
// failures at once, without a request.
void TstApiService::noRequestWithoutApi()
{
    LogCapture logs;
    const auto list = runTask(m_api->getList(1));
    // The page count stays unset here; a number would look like an answer from the source.
    QVERIFY(list.failed && list.value.videos.isEmpty() && !list.value.pageCount);
    const auto categories = runTask(m_api->getCategories());
    QVERIFY(categories.failed && categories.value.isEmpty());
    QVERIFY(!runTask(m_api->getDetail(QStringLiteral("1"))).value);
    QCOMPARE(m_server->requestCount(), 0);
    // Nothing was sent, so the line for failed requests must not appear either.
    QVERIFY(!logs.contains(QStringLiteral("TV请求失败")));
}

// Categories with the filter vocabulary: filter_url placeholders once each, filter lists by
// category id, non-list entries left out.
void TstApiService::categoriesAndFilters()
{
    LogCapture logs;
    m_api->setCurrentSource(source(QStringLiteral("Vod"), m_catalogue->api()));
    const auto result = runTask(m_api->getCategories());
    QVERIFY(result.ok());
    QCOMPARE(result.value.size(), 2);
    QCOMPARE(result.value[0].typeId, QStringLiteral("1"));
    QCOMPARE(result.value[1].typeName, QStringLiteral("剧集"));
    // The order is compared too: area comes before year, and the log line below shows the same
    // list.
    QCOMPARE(m_api->filterKeys(), (QStringList{QStringLiteral("area"), QStringLiteral("year")}));
    QVERIFY(logs.contains(QStringLiteral("获取分类: 2 个, 筛选键: [area, year]")));

    const QList<FilterGroup> movie = m_api->filtersFor(QStringLiteral("1"));
    QCOMPARE(movie.size(), 2);
    QCOMPARE(movie[0].key, QStringLiteral("area"));
    QCOMPARE(movie[0].values.size(), 2);
    QCOMPARE(movie[0].values[1].v, QStringLiteral("大陆"));
    // A category without a usable filter list, an unknown id and no id at all each give an empty
    // list, so callers need no special case.
    QVERIFY(m_api->filtersFor(QStringLiteral("2")).isEmpty());
    QVERIFY(m_api->filtersFor(QStringLiteral("3")).isEmpty());
    QVERIFY(m_api->filtersFor(QStringLiteral("77")).isEmpty());
    QVERIFY(m_api->filtersFor(std::nullopt).isEmpty());

    // A later answer without filters empties the vocabulary.
    m_api->setCurrentSource(
        source(QStringLiteral("Shape"), m_catalogue->shape(QStringLiteral("classes-list"))));
    // The vocabulary belongs to the last successful read of categories, so it is checked only
    // after this second fetch has finished.
    QVERIFY(runTask(m_api->getCategories()).ok());
    QVERIFY(m_api->filtersFor(QStringLiteral("1")).isEmpty());
    QVERIFY(m_api->filterKeys().isEmpty());
}

// Rows carry the current source's name and api and absolute posters.
void TstApiService::listStampsRowsAndPosters()
{
    LogCapture logs;
    const QString api = m_catalogue->api();
    m_api->setCurrentSource(source(QStringLiteral("Vod"), api));
    const auto page = runTask(m_api->getList(2, {}, QStringLiteral("1")));
    QVERIFY(page.ok());
    const QList<VodModel> &rows = page.value.videos;
    // Page 2 of category 1 holds two rows, the first being 103. The source fields on it are
    // compared with the name and api set above, not with anything taken from the answer.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].vodId, QStringLiteral("103"));
    QCOMPARE(rows[0].vodPic, m_server->url(QStringLiteral("/upload/103.jpg")));
    QCOMPARE(rows[0].sourceName, QStringLiteral("Vod"));
    QCOMPARE(rows[0].sourceApiUrl, api);
    QCOMPARE(page.value.pageCount, std::optional(3));
    QVERIFY(logs.contains(QStringLiteral("列表: 2 条, page=2, pagecount=3")));

    // This source's api lies under /shape/, which decides where relative posters end up:
    // "/img/1.jpg" starts at the server root, while "cover.jpg" replaces the last path segment and
    // becomes /shape/cover.jpg.
    m_api->setCurrentSource(
        source(QStringLiteral("P"), m_catalogue->shape(QStringLiteral("relative-posters"))));
    const QList<VodModel> posters = runTask(m_api->getList(1)).value.videos;
    QCOMPARE(posters.size(), 4);
    QCOMPARE(posters[0].vodPic, m_server->url(QStringLiteral("/img/1.jpg")));
    QCOMPARE(posters[1].vodPic, QStringLiteral("http://cdn.invalid/2.jpg"));
    QCOMPARE(posters[2].vodPic, m_server->url(QStringLiteral("/shape/cover.jpg")));
    QCOMPARE(posters[3].vodPic, QStringLiteral("https://x.invalid/4.jpg"));
    // Page 1 was asked for, yet the line says page=null: the logged page is not the requested one,
    // and a value that is not stated is written as null.
    QVERIFY(logs.contains(QStringLiteral("列表: 4 条, page=null, pagecount=null")));
}

// pagecount: its text as a decimal integer (1 when it is not one), none stated when absent; an
// empty page beyond the first states its own number, so paging stops there. A failed read
// states none (-1: none stated).
void TstApiService::pageCount_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("ok");
    // The value -1 marks "no count stated", since an int column cannot hold an empty optional.
    QTest::addColumn<int>("expected");
    // A count that is present but unreadable becomes 1, unlike an absent one, which stays unset.
    QTest::newRow("letters") << "pagecount-letters" << 1 << true << 1;
    QTest::newRow("text 7") << "pagecount-text-7" << 1 << true << 7;
    QTest::newRow("number 7") << "pagecount-number-7" << 1 << true << 7;
    QTest::newRow("absent states none") << "no-pagecount" << 2 << true << -1;
    // This row and the next read the same shape. Page 1 passes on the 9 it gets, while page 3,
    // being empty, reports 3, so a caller counting up to the page count goes no further.
    QTest::newRow("empty page 3") << "empty-list" << 3 << true << 3;
    QTest::newRow("empty page 1") << "empty-list" << 1 << true << 9;
    QTest::newRow("text body counts too") << "html-json" << 1 << true << 5;
    // After a failed read the caller must not take page 2 for the last one, so no number is given,
    // although the page is beyond the first and has no rows.
    QTest::newRow("no answer states none") << "status-500" << 2 << false << -1;
    QTest::newRow("list not a list states none") << "list-not-list" << 1 << false << -1;
}

// The outcome is checked before the count, because an unset count is correct both for a failed
// read and for a good answer that states none.
void TstApiService::pageCount()
{
    QFETCH(QString, shape);
    QFETCH(int, page);
    QFETCH(bool, ok);
    QFETCH(int, expected);
    m_api->setCurrentSource(source(QStringLiteral("S"), m_catalogue->shape(shape)));
    const auto result = runTask(m_api->getList(page));
    QCOMPARE(result.ok(), ok);
    // value_or() turns an unset count into the -1 of the table, which keeps "not stated" apart
    // from a stated 1.
    QCOMPARE(result.value.pageCount.value_or(-1), expected);
}

// A category or row list that is not a list, or a first detail row that is not an object,
// fails the read with the error's text.
void TstApiService::shapeErrors_data()
{
    QTest::addColumn<QString>("shape");
    // The same broken shape is sent through several calls, because each of them has to report the
    // failure by itself.
    QTest::addColumn<QString>("call");
    QTest::newRow("class not a list") << "class-not-list"
                                      << "categories";
    QTest::newRow("list not a list") << "list-not-list"
                                     << "list";
    QTest::newRow("search list not a list") << "list-not-list"
                                            << "search";
    QTest::newRow("detail list not a list") << "list-not-list"
                                            << "detail";
    // "detailAt" names the api in the call, while "detail" takes it from the current source. Both
    // must fail alike.
    QTest::newRow("detail at, list not a list") << "list-not-list"
                                                << "detailAt";
    QTest::newRow("first detail row not an object") << "detail-first-not-object"
                                                    << "detail";
}

// Sends one malformed answer through the chosen call. A bad shape must not pass as an empty
// result, as the caller could not tell that from a source with nothing to show.
void TstApiService::shapeErrors()
{
    QFETCH(QString, shape);
    QFETCH(QString, call);
    const QString api = m_catalogue->shape(shape);
    m_api->setCurrentSource(source(QStringLiteral("S"), api));
    // Each call returns a result with a different value type, so only the two fields they share
    // are copied out of the branches.
    bool failed = false;
    QString error;
    if (call == QLatin1String("categories")) {
        const auto r = runTask(m_api->getCategories());
        failed = r.failed, error = r.error;
    } else if (call == QLatin1String("list")) {
        const auto r = runTask(m_api->getList(1));
        failed = r.failed, error = r.error;
    } else if (call == QLatin1String("search")) {
        const auto r
            = runTask(m_api->searchSource(api, QStringLiteral("x"), source(QStringLiteral("S"), api)));
        failed = r.failed, error = r.error;
    } else if (call == QLatin1String("detail")) {
        const auto r = runTask(m_api->getDetail(QStringLiteral("1")));
        failed = r.failed, error = r.error;
    } else {
        // Every remaining word lands here, so a new kind of call in the table needs its own branch
        // above.
        const auto r = runTask(m_api->getDetailAt(api, QStringLiteral("1"), QStringLiteral("S")));
        failed = r.failed, error = r.error;
    }
    QVERIFY(failed);
    QVERIFY(!error.isEmpty());
}

// Elements that are not objects are skipped, each with its log line.
void TstApiService::badRowsSkipped_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("call");
    // Only the number of kept elements is in the table; the number of skipped ones is worked out
    // in the test body.
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("line");
    QTest::newRow("list rows") << "bad-rows"
                               << "list" << 2 << "VOD解析错误(已跳过): ";
    QTest::newRow("search rows") << "bad-rows"
                                 << "search" << 2 << "搜索结果解析错误(已跳过): ";
    // One category survives and one is skipped, so this row expects a single log line where the
    // others expect three.
    QTest::newRow("categories from classes") << "classes-list"
                                             << "categories" << 1 << "分类解析错误(已跳过): ";
}

// Checks that one bad element costs only itself: the good ones around it are still returned, and
// the read does not fail as it does when the whole list has the wrong shape.
void TstApiService::badRowsSkipped()
{
    QFETCH(QString, shape);
    QFETCH(QString, call);
    QFETCH(int, kept);
    QFETCH(QString, line);
    LogCapture logs;
    const QString api = m_catalogue->shape(shape);
    m_api->setCurrentSource(source(QStringLiteral("S"), api));
    // Starting at -1 keeps an unset count from matching any expected number, zero included.
    qsizetype count = -1;
    if (call == QLatin1String("list"))
        count = runTask(m_api->getList(1)).value.videos.size();
    else if (call == QLatin1String("search"))
        count = runTask(m_api->searchSource(api, QStringLiteral("x"), source(QStringLiteral("S"), api)))
                    .value.size();
    else
        count = runTask(m_api->getCategories()).value.size();
    // QCOMPARE needs both sides to have the same type, hence the conversion of the int column.
    QCOMPARE(count, qsizetype(kept));
    // The two bad-rows cases keep two elements and log three, one line for each skipped element.
    // The prefix differs by call, so lines from another kind of read would not be counted.
    QCOMPARE(logs.count(line), call == QLatin1String("categories") ? 1 : 3);
}

// Answers that are no JSON object give nothing, with or without the request's log line; a
// JSON object sent as text/html is read.
void TstApiService::noAnswer_data()
{
    QTest::addColumn<QString>("shape");
    // Zero rows also means that the read is expected to fail; the test derives the failed flag and
    // the error text from this number.
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("logged");
    QTest::newRow("html page") << "not-json" << 0 << true;
    // An empty body fails the read without the log line. The 204 answer and the JSON array below
    // do the same, while an HTML page and a 500 status are logged.
    QTest::newRow("empty body") << "empty-body" << 0 << false;
    QTest::newRow("status 500") << "status-500" << 0 << true;
    QTest::newRow("status 204") << "status-204" << 0 << false;
    QTest::newRow("json array") << "array-answer" << 0 << false;
    QTest::newRow("json as text/html") << "html-json" << 1 << false;
    QTest::newRow("no such path") << "missing" << 0 << true;
    // This request never gets an answer, so the row finishes only because the test moves the
    // clock.
    QTest::newRow("receive time-out") << "hang" << 0 << true;
}

// Covers the ways a request can end without a usable object. In each of them the caller gets a
// failure with a text, and the one readable row gets neither.
void TstApiService::noAnswer()
{
    QFETCH(QString, shape);
    QFETCH(int, rows);
    QFETCH(bool, logged);
    LogCapture logs;
    m_api->setCurrentSource(source(QStringLiteral("S"), m_catalogue->shape(shape)));
    // The clock step is passed for every row, but its condition holds only once the server has
    // seen /shape/hang, so the other rows never move the clock. Waiting for the request matters:
    // runTask() steps just once, by its default 16,000 ms, and a step taken before the time-out is
    // running would be wasted.
    const auto result = runTask(
        m_api->getList(1),
        {m_clock.get(), [this] { return m_server->requestCount(QByteArrayLiteral("/shape/hang")) > 0; }});
    // No answer is a failed request, told to the caller, not an empty page.
    QCOMPARE(result.failed, rows == 0);
    QCOMPARE(result.error.isEmpty(), rows != 0);
    QCOMPARE(result.value.videos.size(), qsizetype(rows));
    QCOMPARE(logs.contains(QStringLiteral("TV请求失败: ")), logged);
}

void TstApiService::unreachableSource()
{
    LogCapture logs;
    // Listening briefly and closing again yields an address on a port that was just free, so
    // connecting to it should be refused at once instead of waiting for a time-out.
    auto closed = std::make_unique<TestHttpServer>();
    QVERIFY(closed->listen());
    // The address has to be read while the server still exists, as its port is known only from
    // there.
    const QString api = closed->url(QStringLiteral("/api.php"));
    closed.reset();
    m_api->setCurrentSource(source(QStringLiteral("Gone"), api));
    const auto categories = runTask(m_api->getCategories());
    QVERIFY(categories.failed && categories.value.isEmpty());
    QVERIFY(runTask(m_api->getList(2)).failed);
    // One line for each of the two reads: the second is tried and logged anew, not suppressed
    // because the first failed.
    QCOMPARE(logs.count(QStringLiteral("TV请求失败: ")), 2);
}

void TstApiService::detailsAndSearch()
{
    const QString api = m_catalogue->api();
    // The same api is bound as "Vod" but made current as "Current", so the name on a returned row
    // shows where it was taken from.
    m_api->bindSources({source(QStringLiteral("Vod"), api)});
    m_api->setCurrentSource(source(QStringLiteral("Current"), api));

    const auto detail = runTask(m_api->getDetail(QStringLiteral("101")));
    QVERIFY(detail.ok() && detail.value);
    QCOMPARE(detail.value->vodName, QStringLiteral("Alpha"));
    // Although the bound source has the same address, the detail carries the name of the current
    // one.
    QCOMPARE(detail.value->sourceName, QStringLiteral("Current"));
    QCOMPARE(detail.value->playUrls.size(), 2);
    QCOMPARE(detail.value->playUrls[0].name, QStringLiteral("lineA"));
    // The play text is split into lines and episodes: 101 has two lines, the first of them, lineA,
    // with two episodes.
    QCOMPARE(detail.value->playUrls[0].urls.size(), 2);
    QCOMPARE(detail.value->playUrls[1].urls[0].url, QStringLiteral("http://media.invalid/101/hd.mp4"));

    // No source is called "Given", so the name on the row can only come from the argument.
    const auto at = runTask(m_api->getDetailAt(api, QStringLiteral("201"), QStringLiteral("Given")));
    QVERIFY(at.value);
    QCOMPARE(at.value->sourceName, QStringLiteral("Given"));
    QCOMPARE(at.value->sourceApiUrl, api);
    QCOMPARE(at.value->vodPic, m_server->url(QStringLiteral("/upload/201.jpg")));

    // Here the name comes from the source passed in, even though "Current" is still the current
    // one.
    const auto fromSource
        = runTask(m_api->getDetailFromSource(source(QStringLiteral("Vod"), api), QStringLiteral("102")));
    QVERIFY(fromSource.value);
    QCOMPARE(fromSource.value->sourceName, QStringLiteral("Vod"));

    QVERIFY(!runTask(m_api->getDetail(QStringLiteral("999"))).value); // empty list: none

    const auto hits
        = runTask(m_api->searchSource(api, QStringLiteral("omega"), source(QStringLiteral("Vod"), api)));
    QVERIFY(hits.ok());
    QCOMPARE(hits.value.size(), 1);
    QCOMPARE(hits.value[0].vodId, QStringLiteral("201"));
    QCOMPARE(hits.value[0].sourceApiUrl, api);
    // Search hits carry the api but no source name, even though the source passed in has one. A
    // caller that shows the name must add it.
    QVERIFY(hits.value[0].sourceName.isEmpty());

    // For an ordinary source the address is handed back unchanged and without headers.
    const auto play = runTask(m_api->resolvePlayUrl(api, QStringLiteral("http://m/1.m3u8"),
                                                    QStringLiteral("lineA"), QStringLiteral("Vod")));
    QVERIFY(play.ok());
    QCOMPARE(play.value.url, QStringLiteral("http://m/1.m3u8"));
    QVERIFY(play.value.headers.isEmpty());
    // The log is filtered instead of being checked for emptiness, because setCurrentSource()
    // leaves a disposeExceptSource entry in it.
    QVERIFY(m_scripts->calls.filter(QStringLiteral("play(")).isEmpty());
}

// "/" joins scheme, host and a non-default port; "//" takes the scheme; other relative
// references resolve against the api by RFC 3986.
void TstApiService::posterAddresses_data()
{
    QTest::addColumn<QString>("pic");
    QTest::addColumn<QString>("api");
    QTest::addColumn<QString>("expected");
    // The path and query of the api are dropped and port 8080 is kept. The host comes out in lower
    // case, so the expected text differs from the input there.
    QTest::newRow("absolute path, port") << "/img/1.jpg"
                                         << "http://Host.Example:8080/api.php?ac=list"
                                         << "http://host.example:8080/img/1.jpg";
    // Port 80 is the default for http and is left out; 443 is treated the same way for https in
    // the next row.
    QTest::newRow("default http port") << "/img/1.jpg"
                                       << "http://h.example:80/a"
                                       << "http://h.example/img/1.jpg";
    QTest::newRow("default https port") << "/i.jpg"
                                        << "https://h.example:443/a"
                                        << "https://h.example/i.jpg";
    QTest::newRow("network path") << "//cdn.example/x.jpg"
                                  << "https://h.example/a"
                                  << "https://cdn.example/x.jpg";
    // The last segment, index.php, is replaced along with the query, so the file lands in
    // /api/vod/.
    QTest::newRow("relative file") << "cover.jpg"
                                   << "http://h.example:8080/api/vod/index.php?ac=list"
                                   << "http://h.example:8080/api/vod/cover.jpg";
    // From /a/b/ one step up leads to /a/, which gives /a/img/c.jpg.
    QTest::newRow("parent folder") << "../img/c.jpg"
                                   << "http://h.example/a/b/api.php"
                                   << "http://h.example/a/img/c.jpg";
    QTest::newRow("already absolute") << "https://x.example/1.jpg"
                                      << "http://h.example/"
                                      << "https://x.example/1.jpg";
    // An empty poster stays empty. Resolving it would turn it into the address of the api itself.
    QTest::newRow("empty") << ""
                           << "http://h.example/"
                           << "";
    // Without a scheme and a host there is nothing to join the path to, so the poster comes back
    // as it was. The file address in the next row has a scheme but no host and ends the same way.
    QTest::newRow("api without scheme") << "/img/1.jpg"
                                        << "h.example/api"
                                        << "/img/1.jpg";
    QTest::newRow("api without host") << "/img/1.jpg"
                                      << "file:///srv/api"
                                      << "/img/1.jpg";
}

// resolvePicUrl() is static and works on text alone, so these rows use made-up hosts and no
// request is sent.
void TstApiService::posterAddresses()
{
    QFETCH(QString, pic);
    QFETCH(QString, api);
    QFETCH(QString, expected);
    QCOMPARE(ApiService::resolvePicUrl(pic, api), expected);
}

void TstApiService::liveTextParser_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Both separators are accepted within one list, and a group applies to all the lines after it
    // until the next group.
    QTest::newRow("comma and blank forms") << "央视,#genre#\nCCTV1,http://a/1.m3u8\nCCTV1 http://b/1.m3u8"
                                           << "央视/CCTV1/http://a/1.m3u8;央视/CCTV1/http://b/1.m3u8";
    // Only http and https addresses are kept. The scheme is matched without regard to case, but
    // the address is returned as written.
    QTest::newRow("rtmp dropped") << "G,#genre#\nX,rtmp://a/live\nY,HTTPS://b/y"
                                  << "G/Y/HTTPS://b/y";
    // Only the first comma separates, so the one inside the address survives.
    QTest::newRow("comma inside address") << "N,http://a/x?y=1,2"
                                          << "/N/http://a/x?y=1,2";
    // Channels ahead of any group line are kept with an empty group. The marker is matched in any
    // case.
    QTest::newRow("lines before first group") << "A,http://a\n体育,#GENRE#\nB,http://b"
                                              << "/A/http://a;体育/B/http://b";
    // Once the plain and the full-width comma are removed, no name is left, so the line changes
    // nothing and B still belongs to 体育.
    QTest::newRow("empty group name keeps group") << "体育,#genre#\nA,http://a\n,，#genre#\nB,http://b"
                                                  << "体育/A/http://a;体育/B/http://b";
    // The marker may stand anywhere in the line: the text before it is the name, with its blank
    // kept, and the text after it is ignored.
    QTest::newRow("group marker mid-line") << "新闻 频道#Genre#extra\nA,http://a"
                                           << "新闻 频道/A/http://a";
    // A run of blanks counts as one. The first ends the name, and the later ones stay in the
    // address as a single blank.
    QTest::newRow("blank runs") << "Name   http://a   b"
                                << "/Name/http://a b";
    QTest::newRow("crlf and blank lines") << "G,#genre#\r\n\r\n  A,http://a  \r\n"
                                          << "G/A/http://a";
    // With neither a comma nor a blank in the line there is no place to split it, so no channel
    // results.
    QTest::newRow("tab only is not a separator") << "Name\thttp://a"
                                                 << "";
    // Three ways to be incomplete: an empty address, no separator, and an empty name. Each drops
    // its own line.
    QTest::newRow("no address") << "Name,\nalone\n,http://x"
                                << "";
    QTest::newRow("duplicates stay") << "A,http://a\nA,http://a"
                                     << "/A/http://a;/A/http://a";
}

// Parsing is static and needs no server; the expected text is in the form made by channelsText().
void TstApiService::liveTextParser()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(channelsText(ApiService::parseLiveTxt(text)), expected);
}

// Live lists by address or by "proxy://…ext=<Base64 address>"; only http(s) is fetched.
void TstApiService::liveChannelsFetch_data()
{
    QTest::addColumn<QString>("form"); // how the address is made from `target`
    // For "plain", "proxy" and "proxy-url" this is a path on the test server; for "raw" and
    // "proxy-raw" it is the complete address.
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("logged");
    QTest::newRow("plain") << "plain"
                           << "/live/tv.txt" << 3 << false;
    QTest::newRow("proxy base64") << "proxy"
                                  << "/live/tv.txt" << 3 << false;
    // The target has a query of its own. Its "&" and "=" are hidden by the encoding and so cannot
    // be taken for parameters of the proxy address. This form also uses the URL alphabet without
    // padding.
    QTest::newRow("proxy base64url") << "proxy-url"
                                     << "/live/tv.txt?a=b&c=d" << 3 << false;
    QTest::newRow("proxy without ext") << "raw"
                                       << "proxy://do?x=1" << 0 << true;
    QTest::newRow("proxy bad base64") << "raw"
                                      << "proxy://do?ext=%%%" << 0 << true;
    // The Base64 text decodes properly, but to a file address. The scheme is therefore checked
    // after decoding as well, not just on the outer address.
    QTest::newRow("proxy to a file") << "proxy-raw"
                                     << "file:///etc/hostname" << 0 << true;
    QTest::newRow("file address") << "raw"
                                  << "file:///etc/hostname" << 0 << true;
    QTest::newRow("status 404") << "plain"
                                << "/live/missing.txt" << 0 << true;
}

// Builds the address in the form the row names and fetches it. Every failure ends in an empty list
// and a log line, as this call returns a plain list with no error field.
void TstApiService::liveChannelsFetch()
{
    QFETCH(QString, form);
    QFETCH(QString, target);
    QFETCH(int, channels);
    QFETCH(bool, logged);
    // Four channel lines in two groups, one of them rtmp, which is dropped: that leaves the three
    // channels of the table.
    m_catalogue->serveText("/live/tv.txt", "央视,#genre#\nCCTV1,http://a/1.m3u8\nCCTV2,http://a/2.m3u8\n"
                                           "卫视,#genre#\n湖南 http://a/hn.m3u8\nX,rtmp://a/x\n");
    const QByteArray full = (m_server->baseUrl() + target).toUtf8();
    QString address;
    if (form == QLatin1String("plain"))
        address = QString::fromUtf8(full);
    else if (form == QLatin1String("proxy"))
        address = QStringLiteral("proxy://do?x=1&ext=") + QString::fromLatin1(full.toBase64())
                  + QStringLiteral("&y=2");
    else if (form == QLatin1String("proxy-url"))
        address = QStringLiteral("proxy://do?ext=")
                  + QString::fromLatin1(
                      full.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    else if (form == QLatin1String("proxy-raw"))
        address = QStringLiteral("proxy://do?ext=") + QString::fromLatin1(target.toUtf8().toBase64());
    else
        address = target;
    LogCapture logs;
    const QList<LiveChannel> list = runTask(m_api->getLiveChannels(address));
    QCOMPARE(list.size(), qsizetype(channels));
    // Index 2 exists only in the successful rows. It is the first channel of the second group,
    // which shows both that the group changed and that the blank-separated line was read.
    if (channels) {
        QCOMPARE(list[2].group, QStringLiteral("卫视"));
        QCOMPARE(list[2].url, QStringLiteral("http://a/hn.m3u8"));
        QCOMPARE(m_server->lastRequest().header("User-Agent"), QByteArray("vorlutv"));
    }
    QCOMPARE(logs.contains(QStringLiteral("获取直播列表失败: ")), logged);
}

void TstApiService::sourceLookup()
{
    // These two share one address on purpose, so that only the name or the order of entry can tell
    // them apart.
    const SourceModel first = source(QStringLiteral("One"), QStringLiteral("http://h/api"));
    const SourceModel second = source(QStringLiteral("Two"), QStringLiteral("http://h/api"));
    // The address looks ordinary and only the type marks it as a script source, so isJsApi() can
    // recognise it solely through the bound list.
    const SourceModel script = source(QStringLiteral("Js"), QStringLiteral("http://h/x.php"), 3);
    SourceModel noApi = source(QStringLiteral("None"), QString());
    m_api->bindSources({first, second, script, noApi});
    QCOMPARE(m_api->allSources().size(), 4);

    QCOMPARE(m_api->sourceByApiAndName(QStringLiteral("http://h/api"), QStringLiteral("Two")), second);
    QCOMPARE(m_api->sourceByApiAndName(QStringLiteral("http://h/api"), QStringLiteral("One")), first);
    QCOMPARE(m_api->sourceByApiAndName(QStringLiteral("http://h/api"), QString()), second); // entered last
    // An unknown name is treated like no name: the last source entered for that address is
    // returned, not nothing.
    QCOMPARE(m_api->sourceByApiAndName(QStringLiteral("http://h/api"), QStringLiteral("Nope")), second);
    // A source with an empty api is bound, yet an empty address must not find it.
    QVERIFY(!m_api->sourceByApi(QString()));
    QVERIFY(!m_api->sourceByApi(QStringLiteral("http://other/")));

    // Up to here the address alone led to "Two". Making "One" current changes that answer without
    // binding anything again.
    m_api->setCurrentSource(first);
    QCOMPARE(m_api->currentApi(), QStringLiteral("http://h/api"));
    QCOMPARE(m_api->sourceByApi(QStringLiteral("http://h/api")), first); // the current source wins
    // Changing the source also tells the script side to drop everything but the new source, even
    // when that source is not a script one.
    QCOMPARE(m_scripts->calls.last(), QStringLiteral("disposeExceptSource(One)"));

    QVERIFY(m_api->isJsApi(QStringLiteral("http://h/x.php")));     // registered as a script source
    QVERIFY(m_api->isJsApi(QStringLiteral("http://s/spider.js"))); // by the address test
    QVERIFY(!m_api->isJsApi(QStringLiteral("http://h/api")));

    // Binding replaces the whole list instead of adding to it. The lookup uses the script address
    // because "One" is still the current source for the other one.
    m_api->bindSources({});
    QVERIFY(m_api->allSources().isEmpty());
    QVERIFY(!m_api->sourceByApi(QStringLiteral("http://h/x.php")));
}

// A script source's categories come from its home result; filters keyed by category name are
// also served under the category id.
void TstApiService::scriptCategories()
{
    // The data mixes good and bad parts: the 5 is no category, "junk" is no filter group and "x"
    // holds no list. The first two filter lists are keyed by name, while the third category has
    // one under its id and another under its name.
    m_scripts->home = OJson::parse(R"({
        "class": [{"type_id": "1", "type_name": "电影"}, 5, {"id": "2", "name": "剧集"}, {"type_id": 3, "type_name": "综艺"}],
        "filters": {
            "电影": [{"key": "area", "name": "地区", "value": [{"n": "全部", "v": ""}]}, "junk"],
            "剧集": [{"key": "year", "name": "年份", "values": [{"n": "2020", "v": "2020"}]}],
            "3": [{"key": "own", "name": "Own"}],
            "综艺": [{"key": "byname", "name": "ByName"}],
            "x": "not a list"}})");
    m_api->setCurrentSource(source(QStringLiteral("Js"), QStringLiteral("http://s/spider.js"), 3));
    const auto result = runTask(m_api->getCategories());
    QVERIFY(result.ok());
    // Only the 5 is skipped. The entry with "id" and "name" still counts as a category, though its
    // typeId is empty.
    QCOMPARE(result.value.size(), 3);
    QCOMPARE(result.value[0].typeId, QStringLiteral("1"));
    QVERIFY(result.value[1].typeId.isEmpty()); // "id"/"name" are not category keys
    QCOMPARE(m_api->filtersFor(QStringLiteral("1")).size(), 1);
    QCOMPARE(m_api->filtersFor(QStringLiteral("1"))[0].key, QStringLiteral("area"));
    QCOMPARE(m_api->filtersFor(QStringLiteral("2"))[0].key, QStringLiteral("year")); // alias by id/name
    // The numeric type_id 3 matches the key "3". The list already stored under the id is kept, and
    // the one under 综艺 does not replace it.
    QCOMPARE(m_api->filtersFor(QStringLiteral("3"))[0].key, QStringLiteral("own"));  // own entry kept
    QVERIFY(m_api->filtersFor(QStringLiteral("x")).isEmpty());
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(m_scripts->calls.contains(QStringLiteral("homeOnce(Js)")));
}

// A failing home call, or filters without a class list, give no categories and keep the
// previous filter vocabulary.
void TstApiService::scriptCategoriesFailure()
{
    LogCapture logs;
    m_scripts->home = OJson::parse(R"({"class": [{"type_id": "1", "type_name": "A"}],
                                       "filters": {"1": [{"key": "k", "name": "K"}]}})");
    m_api->setCurrentSource(source(QStringLiteral("Js"), QStringLiteral("http://s/spider.js"), 3));
    // This first read fills the vocabulary, so that the failures below have something to preserve.
    QCOMPARE(runTask(m_api->getCategories()).value.size(), 1);

    // The answer brings a filter list for category 1 that is empty. Were it taken over before the
    // class list is checked, the count below would be 0 instead of 1.
    m_scripts->home = OJson::parse(R"({"class": "nope", "filters": {"1": []}})");
    const auto bad = runTask(m_api->getCategories());
    QVERIFY(bad.failed && bad.value.isEmpty());
    QCOMPARE(m_api->filtersFor(QStringLiteral("1")).size(), 1);
    QCOMPARE(logs.count(QStringLiteral("JS源分类获取失败: ")), 1);

    // Now the call itself throws, where before its answer was unusable. The result is the same: a
    // failure, no categories and the old filters.
    m_scripts->failing = {QStringLiteral("homeOnce")};
    const auto thrown = runTask(m_api->getCategories());
    QVERIFY(thrown.failed && thrown.value.isEmpty());
    QCOMPARE(m_api->filtersFor(QStringLiteral("1")).size(), 1);
    QVERIFY(logs.contains(QStringLiteral("JS源分类获取失败: JsSpiderException: homeOnce failed")));

    // A home result without filters empties the vocabulary.
    m_scripts->failing.clear();
    // An empty class list is still a list, so this read succeeds, and success is what lets the
    // missing filters clear the old ones.
    m_scripts->home = OJson::parse(R"({"class": []})");
    QVERIFY(runTask(m_api->getCategories()).ok());
    QVERIFY(m_api->filtersFor(QStringLiteral("1")).isEmpty());
}

void TstApiService::scriptLists()
{
    LogCapture logs;
    m_api->setCurrentSource(source(QStringLiteral("Js"), QStringLiteral("http://s/spider.js"), 3));
    // The inner braces are the rows and the 6 is the page count the script states.
    m_scripts->categoryResult = {{VodModel(QStringLiteral("a"), QStringLiteral("A"), {})}, 6};
    const auto page = runTask(m_api->getList(2, QStringLiteral("vod_time"), QStringLiteral("5"),
                                             {{QStringLiteral("area"), QStringLiteral("x")}}));
    QCOMPARE(page.value.videos.size(), 1);
    QCOMPARE(page.value.pageCount, std::optional(6));
    // The sort does not appear because the script's category call has no parameter for it.
    // Category, page and filters are passed on.
    QCOMPARE(m_scripts->calls.last(), QStringLiteral("category(Js,5,2,area=x)"));

    // The script still states 6, but page 3 is empty, so the count becomes 3 and paging ends, as
    // with ordinary sources.
    m_scripts->categoryResult = {{}, 6};
    const auto empty = runTask(m_api->getList(3, {}, QStringLiteral("5")));
    QVERIFY(empty.value.videos.isEmpty());
    QCOMPARE(empty.value.pageCount, std::optional(3));

    // Page 1 without a category asks for the home videos instead of a category. That call returns
    // rows alone, so the count is given as 1.
    m_scripts->homeList = {VodModel(QStringLiteral("h"), QStringLiteral("H"), {})};
    const auto home = runTask(m_api->getList(1));
    QCOMPARE(home.value.videos.size(), 1);
    QCOMPARE(home.value.pageCount, std::optional(1));
    QCOMPARE(m_scripts->calls.last(), QStringLiteral("homeVideos(Js)"));

    // The 9 is bait: the call throws before returning it, so no count may show up in the result.
    m_scripts->categoryResult = {{}, 9};
    m_scripts->failing = {QStringLiteral("category")};
    const auto failed = runTask(m_api->getList(2, {}, QStringLiteral("5")));
    QVERIFY(failed.failed && failed.value.videos.isEmpty());
    // The error is the text of the exception and nothing more; the prefix appears only in the log
    // line.
    QCOMPARE(failed.error, QStringLiteral("JsSpiderException: category failed"));
    QVERIFY(!failed.value.pageCount);
    QCOMPARE(logs.count(QStringLiteral("JS源列表获取失败: ")), 1);
    QCOMPARE(m_server->requestCount(), 0);
}

void TstApiService::scriptDetailSearchPlay()
{
    LogCapture logs;
    const SourceModel js = source(QStringLiteral("Js"), QStringLiteral("http://s/spider.js"), 3);
    // This source uses the address of the ordinary fixture but has type 3, so a wrong choice of
    // branch would show as a request to the server.
    const SourceModel typed = source(QStringLiteral("Typed"), m_catalogue->api(), 3);
    m_api->bindSources({js, typed});
    m_api->setCurrentSource(js);

    m_scripts->detailResult = VodModel(QStringLiteral("d"), QStringLiteral("D"), {});
    QCOMPARE(runTask(m_api->getDetail(QStringLiteral("d"))).value->vodId, QStringLiteral("d"));
    // The registered source decides: a type-3 source on an ordinary address is a script source.
    QVERIFY(runTask(m_api->getDetailAt(typed.api, QStringLiteral("d"), QStringLiteral("Typed"))).value);
    QCOMPARE(m_scripts->calls.last(), QStringLiteral("detail(Typed,d)"));
    // Both details came from the script double, the second one in spite of its ordinary address.
    QCOMPARE(m_server->requestCount(), 0);

    // From here on the three calls throw, and each entry point handles that in its own way:
    // details give nothing, a search gives an empty success and play reports a failure.
    m_scripts->failing = {QStringLiteral("detail"), QStringLiteral("search"), QStringLiteral("play")};
    QVERIFY(!runTask(m_api->getDetail(QStringLiteral("d"))).value);
    QVERIFY(!runTask(m_api->getDetailAt(js.api, QStringLiteral("d"), js.name)).value);
    // One line each from getDetail() and getDetailAt(). The count has to stay at 2 after
    // getDetailFromSource(), which gives nothing without logging.
    QCOMPARE(logs.count(QStringLiteral("JS源详情获取失败: ")), 2);
    QVERIFY(!runTask(m_api->getDetailFromSource(js, QStringLiteral("d"))).value);
    QCOMPARE(logs.count(QStringLiteral("JS源详情获取失败: ")), 2); // silent

    const auto hits = runTask(m_api->searchSource(js.api, QStringLiteral("k"), js));
    // A failed script search counts as a success without hits, unlike a failed list. Only the log
    // tells it apart from a search that found nothing.
    QVERIFY(hits.ok() && hits.value.isEmpty());
    QVERIFY(logs.contains(QStringLiteral("JS源搜索失败: JsSpiderException: search failed")));

    const auto play
        = runTask(m_api->resolvePlayUrl(js.api, QStringLiteral("id1"), QStringLiteral("line"), js.name));
    // Play has no sensible empty answer, so the caller gets the failure and its text.
    QVERIFY(play.failed);
    QCOMPARE(play.error, QStringLiteral("JsSpiderException: play failed"));

    // The failures must be lifted before the canned answer can come through, since enter() throws
    // ahead of the return.
    m_scripts->failing.clear();
    m_scripts->playResult
        = {QStringLiteral("http://m/x.m3u8"), {{QStringLiteral("Referer"), QStringLiteral("http://s/")}}};
    const auto ok
        = runTask(m_api->resolvePlayUrl(js.api, QStringLiteral("id1"), QStringLiteral("line"), js.name));
    QVERIFY(ok.ok());
    QCOMPARE(ok.value.url, QStringLiteral("http://m/x.m3u8"));
    QCOMPARE(ok.value.headers.size(), 1);
    // The order changes on the way: resolvePlayUrl() takes the address before the line name, and
    // the script's play call takes them the other way round.
    QCOMPARE(m_scripts->calls.last(), QStringLiteral("play(Js,line,id1)"));
}

// Creates a QCoreApplication without a GUI, whose event loop runTask() needs to drive the
// requests. The moc output is included below because the Q_OBJECT class is defined in this source
// and not in a header.
QTEST_GUILESS_MAIN(TstApiService)
#include "tst_api_service.moc"
