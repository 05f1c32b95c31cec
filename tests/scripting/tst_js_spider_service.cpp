// The script-source service against a loopback fixture site: source tests, module keys and
// the import graph, the script cache, shared starts, the answer mapping, closing and reload.
#include "spider_test_kit.h"

#include "fake_clock.h"
#include "scripting/js_spider_service.h"
#include "test_http_server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vorlu;
using namespace vorlu::test;
using namespace spidertest;

namespace {

// The main module of the fixture site: relative, rooted and absolute imports, and cheerio.
const char kMain[]
    = "import cheerio from 'assets://js/lib/cheerio.min.js';\n"
      "import { helper } from './lib/helper.js';\n"
      "import { util } from '/shared/util.js';\n"
      "import { abs } from '@BASE@/abs/abs.js';\n"
      "export default {\n"
      "  init(ext) { globalThis.ext = ext; },\n"
      "  home() { return { class: [{ type_id: '1', type_name: helper + util + abs }], ext: "
      "globalThis.ext }; },\n"
      "  homeVod() { return { list: [{ vod_id: 'a', vod_name: 'A' }, 7, { vod_id: 'b' }] }; },\n"
      "  category(tid, pg, f, filters) { return globalThis.answers[tid](pg, filters); },\n"
      "  detail(id) { return globalThis.details[id]; },\n"
      "  play(flag, id, flags) { return globalThis.plays[id]; },\n"
      "  search(wd, quick) { return { list: [{ vod_id: wd, vod_name: String(quick) }] }; },\n"
      "};\n"
      // Answers by case, set up once in the module.
      "globalThis.answers = {\n"
      "  zero: () => ({ pagecount: 0, list: [] }),\n"
      "  negative: () => ({ pagecount: -5, list: [] }),\n"
      "  absent: () => ({ list: [{ vod_id: 'x' }] }),\n"
      "  letters: () => ({ pagecount: 'abc' }),\n"
      "  text: () => JSON.stringify({ pagecount: '7' }),\n"
      "  realText: () => '{\"pagecount\": 3.0, \"list\": []}',\n"
      "  huge: () => ({ pagecount: 5e12 }),\n"
      "  notList: () => ({ pagecount: 4, list: 'x' }),\n"
      "  filters: (pg, f) => ({ pagecount: 1, list: [{ vod_id: JSON.stringify(f) }] }),\n"
      "};\n"
      "globalThis.details = {\n"
      "  ok: { list: [{ vod_id: 'ok', vod_name: 'Ok', vod_play_from: 'l', vod_play_url: 'e1$u1' }] },\n"
      "  firstNotMap: { list: ['x', { vod_id: 'later' }] },\n"
      "  empty: { list: [] },\n"
      "};\n"
      "globalThis.plays = {\n"
      "  map: { url: 'http://m/1.m3u8', header: { Referer: 'r', N: null, X: 2 } },\n"
      "  text: { playUrl: 'http://m/2.m3u8', header: '{\"UA\":\"u\"}' },\n"
      "  listText: { url: 'u', header: '[1,2]' },\n"
      "  badText: { url: 'u', header: '{nope' },\n"
      "  none: {},\n"
      "};\n";

} // namespace

// Each test builds its own JsSpiderService and lets it fetch from m_server, which is set up once
// and serves the whole run. The cache folder is replaced before each test, so request counts and
// cache contents start from nothing. Two services built in one test share that folder, because
// options() points both at it; this is how the tests play a restart of the program. Most
// expectations pair the answer or the error text with the number of requests the server saw, which
// tells a download from a cache hit.
class TstJsSpiderService : public QObject
{
    Q_OBJECT

    TestHttpServer m_server;
    // Held by pointer so that init() can swap in a new folder; the swap deletes the old one with
    // everything in it. It is null until the first init(), and options() dereferences it.
    std::unique_ptr<QTemporaryDir> m_cache;
    // The text of kMain with the server's address filled in. It is kept because sharedStart()
    // serves the same text under a second path.
    QByteArray m_main;
    QHash<QByteArray, QByteArray> m_damageSite; // what /damage/ serves, by path

    // Services made from these options within one test read and write the same cache folder. The
    // bundled scripts come from the folder named by VORLU_ASSETS_DIR, so a start that needs
    // cheerio depends on that variable being set.
    JsSpiderService::Options options() const
    {
        JsSpiderService::Options o;
        o.cacheDir = m_cache->path() + QStringLiteral("/js_spider");
        o.assetsDir = qEnvironmentVariable("VORLU_ASSETS_DIR");
        return o;
    }

    // Type 3 makes the source count as a script whatever its address looks like, so a test can
    // point it at any path of the fixture site.
    SourceModel source(const QString &path = QStringLiteral("/site/main.js"), const QString &ext = {}) const
    {
        SourceModel s;
        s.key = QStringLiteral("k");
        s.name = QStringLiteral("Fixture");
        s.api = m_server.url(path);
        s.type = 3;
        s.ext = ext;
        return s;
    }

    // For tasks without a result: the caller reads failed and error from the outcome, and a
    // failure does not by itself fail the test.
    static Outcome run(QCoro::Task<void> t) { return finish(std::move(t)); }
    // Runs a task to its end and hands back its result. With an error pointer, a failure is left
    // for the caller to check and the text is empty on success; without one, a failure fails the
    // test. Either way the caller gets a default T when there is no result.
    template<typename T>
    static T value(QCoro::Task<T> task, QString *error = nullptr)
    {
        // The result travels in shared storage because the wrapper coroutine below returns OJson,
        // not T. Both the coroutine and this function own it, so it stays valid whichever lets go
        // last.
        auto result = std::make_shared<std::optional<T>>();
        // The lambda captures nothing and takes the task and the storage as parameters. Parameters
        // are moved into the coroutine frame and live as long as it does, while captures would die
        // with the temporary lambda object, possibly before the coroutine resumes.
        const Outcome o
            = finish([](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> r) -> QCoro::Task<OJson> {
                  *r = co_await std::move(t);
                  co_return OJson();
              }(std::move(task), result));
        if (error)
            *error = o.error;
        // qFail records the failure but does not leave the calling test function, so the test goes
        // on with the default value returned below.
        if (o.failed && !error)
            QTest::qFail(qPrintable(QStringLiteral("failed: ") + o.error), __FILE__, __LINE__);
        return result->value_or(T{});
    }

    // The handler keeps its own copy of the text, so the caller's buffer may go away after the
    // call.
    void serveModule(const QByteArray &path, const QByteArray &text)
    {
        m_server.route(path,
                       [text](const RecordedRequest &) { return Reply::text(text, 200, "text/javascript"); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        // The address is known only once the server listens, so the absolute import in the main
        // module is filled in here, after listen() and before the module is served.
        m_main = QByteArray(kMain).replace("@BASE@", m_server.baseUrl().toUtf8());
        serveModule("/site/main.js", m_main);
        serveModule("/site/lib/helper.js",
                    "import { deep } from '../deep.js'; export const helper = 'H' + deep;");
        serveModule("/site/deep.js", "export const deep = 'D';");
        // This imports deep.js by a rooted path, while helper.js uses '../deep.js'. Both must
        // resolve to one module key, or moduleGraphAndCache() would count two downloads.
        serveModule("/shared/util.js", "import { deep } from '/site/deep.js'; export const util = 'U';");
        serveModule("/abs/abs.js", "export const abs = 'A';");
        serveModule("/site/ext.txt", "ext from address");
        // Only white space, so the download itself succeeds and the start has to fail on the
        // content.
        serveModule("/empty.js", "  \n\t ");
        serveModule("/nocheerio.js", "export default { init() {} };");
        serveModule("/missing-asset.js", "import 'assets://js/lib/nothing.js'; export default {};");
        serveModule("/escape.js", "import 'assets://js/../../../../../../etc/hostname'; export default {};");
        serveModule("/import404.js", "import './nothing.js'; export default {};");
        serveModule("/keptimports.js", "import { deep } from '/site/deep.js'; export default { init() {} };");
        serveModule("/badinit.js", "import 'assets://js/lib/cheerio.min.js';"
                                   "export default { init() { throw new Error('init failed'); } };");
        // The table is read when a request arrives, so a test can change what the server holds
        // between two starts without a new route. A path not in the table gets a 404.
        m_server.routePrefix("/damage/", [this](const RecordedRequest &r) {
            const auto it = m_damageSite.constFind(r.path);
            return it == m_damageSite.cend() ? Reply::text("no", 404) : Reply::text(*it);
        });
        // An import chain without end: the number after the 7 characters of "/chain/" is read and
        // the reply imports the next one, so /chain/0.js imports ./1.js, that imports ./2.js, and
        // so on. Only the service's own limit stops it.
        m_server.routePrefix("/chain/", [](const RecordedRequest &r) {
            const int n = r.path.mid(7).split('.').first().toInt();
            return Reply::text("import './" + QByteArray::number(n + 1) + ".js'; export default {};");
        });
    }

    // Runs before every data row as well as every plain test, so no row sees the cached files or
    // the request counts of the row before.
    void init()
    {
        m_cache = std::make_unique<QTemporaryDir>();
        m_server.clearLog();
    }

    // Workers end some time after their service is gone. Waiting here keeps a late worker of one
    // test from being counted in the next, where tests compare runningJsWorkers() with 0.
    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(runningJsWorkers(), 0, 5000); }

    // Which sources are scripts, and their engine keys.
    void sourceTests_data()
    {
        // The two answers differ on purpose: source is the wider test and also looks at the type,
        // api_ looks at the address alone. A row with true and false is a source that is run as a
        // script although its address is not recognised by isScriptApi().
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("api");
        QTest::addColumn<bool>("source");
        QTest::addColumn<bool>("api_");
        QTest::newRow("type 3") << 3 << "https://h/api.php" << true << false;
        QTest::newRow(".js") << 1 << "https://h/a.js" << true << true;
        QTest::newRow(".JS") << 1 << "https://h/A.JS" << true << true;
        QTest::newRow(".js?") << 1 << "https://h/a.js?x=1" << true << true;
        QTest::newRow("/js/spider") << 1 << "https://h/js/spider/a" << true << true;
        // isScriptApi() ignores case for a plain .js ending but not for /js/spider or .js? inside
        // the address. So A.JS passes both tests, while this row and the next pass only the source
        // test.
        QTest::newRow("/JS/SPIDER only in capitals") << 1 << "https://h/JS/SPIDER/a" << true << false;
        QTest::newRow(".JS? in capitals") << 1 << "https://h/A.JS?x" << true << false;
        QTest::newRow("catalogue") << 1 << "https://h/api.php?ac=list" << false << false;
        // The address contains ".js" but goes on with "on", so a plain search for that text would
        // wrongly take it for a script.
        QTest::newRow("json") << 1 << "https://h/a.json" << false << false;
    }
    void sourceTests()
    {
        QFETCH(int, type);
        QFETCH(QString, api);
        QFETCH(bool, source);
        QFETCH(bool, api_);
        SourceModel s;
        s.type = type;
        s.api = api;
        QCOMPARE(JsSpiderService::isJsSourceModel(&s), source);
        QCOMPARE(JsSpiderService::isScriptApi(api), api_);
    }

    void engineKeys()
    {
        // A null source is a valid question and simply is not a script.
        QVERIFY(!JsSpiderService::isJsSourceModel(nullptr));
        SourceModel a;
        a.api = QStringLiteral("https://h/a.js");
        SourceModel b = a;
        b.ext = QString(QLatin1String(""));
        QCOMPARE(JsSpiderService::engineKey(a), JsSpiderService::engineKey(b));
        // The key is the address, a bar and the ext, so a source with no ext has a key that ends
        // in the bar. Sources with equal keys are meant to share an engine.
        QCOMPARE(JsSpiderService::engineKey(a), QStringLiteral("https://h/a.js|"));
    }

    // The import pattern: static imports and re-exports anywhere, never import().
    void importPattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("specifiers");
        QTest::newRow("default") << "import a from \"./a.js\";" << QStringList{"./a.js"};
        QTest::newRow("bare side effect") << "import './b.js'" << QStringList{"./b.js"};
        QTest::newRow("re-export") << "export * from '../c.js'" << QStringList{"../c.js"};
        // The names between import and from may span lines, and a no-break space and a tab count
        // as white space like any other.
        QTest::newRow("named, multi-line") << "import {\n x,\u00a0y\n} from\t'/d.js'" << QStringList{"/d.js"};
        QTest::newRow("dynamic") << "const m = import('./e.js');" << QStringList{};
        // The scan reads the text and does not parse it, so an import inside a comment is listed
        // too.
        QTest::newRow("in a comment") << "// import x from './f.js'\n" << QStringList{"./f.js"};
        QTest::newRow("export const") << "export const a = 'x';" << QStringList{};
        // Specifiers come back in the order they stand in the text, also when two statements share
        // a line with nothing between them.
        QTest::newRow("two") << "import a from 'a';import b from \"b\"" << QStringList{"a", "b"};
    }
    void importPattern()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, specifiers);
        QCOMPARE(JsSpiderService::importSpecifiers(text), specifiers);
    }

    void resolving_data()
    {
        QTest::addColumn<QString>("importer");
        QTest::addColumn<QString>("specifier");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("assetPath");
        QTest::newRow("cheerio asset") << "https://h/a/m.js"
                                       << "assets://js/lib/cheerio.min.js"
                                       << "assets://js/lib/cheerio.min.js"
                                       << "assets/js_spider/lib/cheerio.min.js";
        QTest::newRow("asset without js/") << "https://h/m.js"
                                           << "assets://lib/x.js"
                                           << "assets://lib/x.js"
                                           << "assets/js_spider/lib/x.js";
        QTest::newRow("absolute") << "https://h/m.js"
                                  << "http://o/x.js"
                                  << "http://o/x.js"
                                  << "";
        // The last part of the importer's path is dropped, giving /a/b/; then .. leads to /a/, c/
        // is added and the single dot vanishes, which leaves /a/c/x.js.
        QTest::newRow("relative") << "https://h/a/b/m.js"
                                  << "../c/./x.js"
                                  << "https://h/a/c/x.js"
                                  << "";
        // A rooted import keeps the scheme, host and port of the importer and drops its path and
        // query.
        QTest::newRow("rooted") << "https://h:8/a/m.js?q"
                                << "/x.js"
                                << "https://h:8/x.js"
                                << "";
        QTest::newRow("relative in an asset") << "assets://js/lib/cheerio.min.js"
                                              << "./x.js"
                                              << "assets://js/lib/x.js"
                                              << "";
        // A bare package name cannot be resolved, and the empty key is how the caller is told.
        QTest::newRow("bare") << "https://h/m.js"
                              << "lodash"
                              << ""
                              << "";
    }
    void resolving()
    {
        QFETCH(QString, importer);
        QFETCH(QString, specifier);
        QFETCH(QString, key);
        QFETCH(QString, assetPath);
        const auto m = JsSpiderService::resolveModule(importer, specifier);
        QCOMPARE(m.key, key);
        QCOMPARE(m.assetPath, assetPath);
        QCOMPARE(m.isAsset, !assetPath.isEmpty());
    }

    // The module keys are what the engine's loader asks for: the start succeeds, every module
    // was downloaded once (deep.js has two importers), and init got the ext text.
    void moduleGraphAndCache()
    {
        JsSpiderService service(options(), Clock::system());
        const SourceModel s
            = source(QStringLiteral("/site/main.js"), m_server.url(QStringLiteral("/site/ext.txt")));
        const OJson home = value(service.homeOnce(s));
        // The name is helper + util + abs: 'H' with the 'D' of deep.js, then 'U', then 'A'. It
        // comes out right only if every import was linked to the right module. The ext is the text
        // served at the address, not the address itself.
        QCOMPARE(json::dump(home),
                 jq("{'class':[{'type_id':'1','type_name':'HDUA'}],'ext':'ext from address'}"));
        // This returns the engine that homeOnce() already started; the counts below would be 2 for
        // some path if it had loaded the script a second time without the cache.
        auto engine = value(service.engineFor(s));
        QVERIFY(engine);
        QStringList keys = engine->moduleTexts().keys();
        keys.sort();
        const QString b = m_server.baseUrl();
        QCOMPARE(keys, (QStringList{QStringLiteral("assets://js/lib/cheerio.min.js"), b + "/abs/abs.js",
                                    b + "/shared/util.js", b + "/site/deep.js", b + "/site/lib/helper.js",
                                    b + "/site/main.js"}));
        // The keys above include cheerio, but it is not in this list because it is read from the
        // bundle and never asked of the server.
        for (const char *path : {"/site/main.js", "/site/lib/helper.js", "/site/deep.js", "/shared/util.js",
                                 "/abs/abs.js", "/site/ext.txt"})
            QCOMPARE(m_server.requestCount(path), 1);
        QCOMPARE(m_server.lastRequest().header("user-agent"), QByteArray("vorlutv"));
        QVERIFY(QFile::exists(service.cacheFileFor(s.api)));
        QVERIFY(service.cacheFileFor(s.api).endsWith(
            QCryptographicHash::hash(s.api.toUtf8(), QCryptographicHash::Md5).toHex() + ".js"));
        const auto info = value(service.cacheInfo());
        QCOMPARE(info.files, 6);

        // A new run with the server gone starts from the cache alone.
        auto other = std::make_unique<TestHttpServer>();
        // A server of its own, so it can be shut down in the middle of the test while m_server
        // stays up for the others.
        QVERIFY(other->listen());
        other->route("/m.js", [](const RecordedRequest &) {
            return Reply::text(
                "import 'assets://js/lib/cheerio.min.js'; export default { init() {}, home() { return "
                "{ v: 1 }; } };");
        });
        SourceModel gone;
        gone.api = other->url(QStringLiteral("/m.js"));
        gone.type = 3;
        {
            // The inner scope ends this service and its engine before the server goes, so the
            // second service has only the files in the cache folder to start from.
            JsSpiderService first(options(), Clock::system());
            QCOMPARE(json::dump(value(first.homeOnce(gone))), jq("{'v':1}"));
        }
        other.reset();
        JsSpiderService second(options(), Clock::system());
        QString error;
        QCOMPARE(json::dump(value(second.homeOnce(gone), &error)), jq("{'v':1}"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Refreshing a stale copy: a 2xx replaces it, a redirect or an error keeps it (and its time).
    void staleCacheRefresh()
    {
        // The fake clock starts at the real time because the age of a cached copy is judged
        // against the time of its file, which the file system sets from the real clock.
        FakeClock clock(QDateTime::currentMSecsSinceEpoch());
        JsSpiderService::Options o = options();
        JsSpiderService service(o, clock);
        QByteArray served = "export const v = 1;";
        int status = 200;
        // The handler reads served and status at the time of the request, so the steps below steer
        // each refresh by changing the two variables.
        m_server.route("/refresh.js", [&](const RecordedRequest &) {
            if (status == 302)
                return Reply::redirect("/site/deep.js");
            return Reply::text(served, status);
        });
        const SourceModel s = source(QStringLiteral("/refresh.js"));
        // Reads the cached copy straight from disk, past the service. A missing file gives an
        // empty text, which none of the comparisons below would accept.
        auto fetchText = [&] {
            QFile f(service.cacheFileFor(s.api));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // The first download fills the cache; within 6 h nothing is fetched again.
        QVERIFY(finish(service.engineFor(s)).failed); // no cheerio import: cannot start
        // The start failed only after the download, and the download was stored. A failed start
        // leaves no engine behind, so each further engineFor() goes through the cache again, which
        // is what this test relies on.
        QCOMPARE(fetchText(), served);
        served = "export const v = 2;";
        // The file was written a moment after the clock was set, so at exactly 6 hours on it is
        // still just inside the limit. The changed text on the server must not be noticed yet.
        clock.setEpochMs(clock.epochMs() + 6 * 3600 * 1000);
        finish(service.engineFor(s));
        QCOMPARE(m_server.requestCount("/refresh.js"), 1);
        const QDateTime written = QFileInfo(service.cacheFileFor(s.api)).lastModified();

        clock.setEpochMs(clock.epochMs() + 2000); // now older than 6 h
        // The redirect leads to a script that exists, so following it would succeed and store the
        // wrong text under this address. The unchanged file time matters too: the copy stays
        // stale, and the next start tries the server again.
        for (int code : {302, 404, 500}) {
            status = code;
            finish(service.engineFor(s));
            QCOMPARE(fetchText(), QByteArray("export const v = 1;"));
            QCOMPARE(QFileInfo(service.cacheFileFor(s.api)).lastModified(), written);
        }
        status = 200;
        // A 200 with nothing but white space is treated like a failed refresh, so a good copy is
        // not replaced by an empty one.
        served = "   ";
        finish(service.engineFor(s));
        QCOMPARE(fetchText(), QByteArray("export const v = 1;"));
        served = "export const v = 3;";
        finish(service.engineFor(s));
        QCOMPARE(fetchText(), served);
        // One first download, three refused refreshes for 302, 404 and 500, one blank reply and
        // one that was accepted make 6.
        QCOMPARE(m_server.requestCount("/refresh.js"), 6);
    }

    // Start failures reach the caller with their texts.
    void startFailures_data()
    {
        QTest::addColumn<QString>("path");
        // The @ stands for the address of the fixture server, which is not known when the table is
        // built; startFailures() puts it in.
        QTest::addColumn<QString>("error");
        QTest::newRow("empty script") << "/empty.js"
                                      << "脚本为空: @/empty.js";
        // The engine asks for cheerio itself, so a script that never imports it cannot start, even
        // though its own code does not use it.
        QTest::newRow("no cheerio import") << "/nocheerio.js"
                                           << "JS 模块未找到: assets://js/lib/cheerio.min.js";
        QTest::newRow("missing asset") << "/missing-asset.js"
                                       << "JS 模块加载失败: assets://js/lib/nothing.js";
        // A path that climbs out of the asset folder fails with the same text as an asset that
        // does not exist, so the script learns nothing about the file.
        QTest::newRow("asset outside the bundle")
            << "/escape.js"
            << "JS 模块加载失败: assets://js/../../../../../../etc/hostname";
        QTest::newRow("import not found") << "/import404.js"
                                          << "脚本下载失败: @/nothing.js (HTTP 404)";
        QTest::newRow("download fails") << "/no-such.js"
                                        << "脚本下载失败: @/no-such.js (HTTP 404)";
        // Modules 0 to 63 make 64, the most one start may load; number 64 would be the 65th, and
        // the error names it.
        QTest::newRow("endless imports") << "/chain/0.js"
                                         << "JS 模块过多: @/chain/64.js";
        // An exception thrown by the script's init reaches the caller with its own text, with no
        // prefix added by the service.
        QTest::newRow("init throws") << "/badinit.js"
                                     << "Error: init failed";
    }
    void startFailures()
    {
        QFETCH(QString, path);
        QFETCH(QString, error);
        JsSpiderService service(options(), Clock::system());
        const Outcome o = finish(service.engineFor(source(path)));
        QVERIFY(o.failed);
        QCOMPARE(o.error, QString(error).replace(u'@', m_server.baseUrl()));
        QCOMPARE(service.runningEngines(), 0);
        // A failed start is closed: no worker is left running.
        QTRY_COMPARE_WITH_TIMEOUT(runningJsWorkers(), 0, 2000);
        // The limit has to hold back the request itself, not just reject the module after it has
        // been downloaded.
        if (path.startsWith(QLatin1String("/chain/")))
            QVERIFY(m_server.requestCount() <= 64);
    }

    // A cached module that no longer compiles (cut short, overwritten), or a folder where the
    // cached module should be, is removed with a warning naming it and fetched again, once: the
    // source then works. When the server's text is damaged too, the start fails as it does with
    // no cache, and later starts fetch nothing more.
    void damagedCachedModule_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("damage"); // the cached text; none: a folder in its place
        QTest::addColumn<QString>("error");     // of a start with the damaged text, cache or not
        // Fixed noise: each byte is computed from its index, so every run damages the file in the
        // same way. The values run from 1 to 251, for example 14 for index 0 and 152 for index 1,
        // so there is no zero byte to end the text early.
        QByteArray noise;
        for (int i = 0; i < 4096; ++i)
            noise.append(char((i * 7919 + 13) % 251 + 1));
        // The cut comes after both import statements, so the imports are still found and loaded
        // and the failure is the syntax error of the main module itself.
        QTest::newRow("main module cut short")
            << QByteArray("/damage/main.js")
            << QByteArray("import 'assets://js/lib/cheerio.min.js'; import { part } from './part.js';\n"
                          "export default { init() {}, home() { return { part: pa")
            << "SyntaxError: ";
        // Its imports are gone with it: the start fails on the first module it asks for.
        QTest::newRow("main module overwritten")
            << QByteArray("/damage/main.js") << noise << "JS 模块未找到: assets://js/lib/cheerio.min.js";
        QTest::newRow("import cut short")
            << QByteArray("/damage/part.js") << QByteArray("export const part = 'who") << "SyntaxError: ";
        QTest::newRow("import overwritten") << QByteArray("/damage/part.js") << noise << "SyntaxError: ";
        // An empty damage text selects the folder case. The error stays empty because
        // damagedCachedModule() returns before the part that would compare it.
        QTest::newRow("a folder in place of the main module")
            << QByteArray("/damage/main.js") << QByteArray() << QString();
        QTest::newRow("a folder in place of an import")
            << QByteArray("/damage/part.js") << QByteArray() << QString();
    }
    void damagedCachedModule()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, damage);
        QFETCH(QString, error);
        const bool folder = damage.isEmpty();
        const QByteArray main = "import 'assets://js/lib/cheerio.min.js'; import { part } from './part.js';\n"
                                "export default { init() {}, home() { return { part: part }; } };";
        // Set afresh for each row, since the last part of this test leaves the damaged text on the
        // server.
        m_damageSite = {{"/damage/main.js", main}, {"/damage/part.js", "export const part = 'whole';"}};
        // The module that was not damaged. Its cached copy must be used as it is, so the repair
        // may not ask the server for it.
        const QByteArray other = path == "/damage/main.js" ? "/damage/part.js" : "/damage/main.js";
        const SourceModel s = source(QStringLiteral("/damage/main.js"));
        const QString url = m_server.url(QString::fromLatin1(path));
        // Damages the cached copy behind the service's back and tells whether that worked. In the
        // folder case the file has to be removed first, because a folder cannot be made under a
        // name that is taken.
        auto damageCopy = [&](const JsSpiderService &service) {
            const QString copy = service.cacheFileFor(url);
            if (folder) {
                // A folder with something in it: the whole of it goes.
                QFile inside(copy + QStringLiteral("/kept.js"));
                return QFile::remove(copy) && QDir().mkpath(copy) && inside.open(QIODevice::WriteOnly);
            }
            QFile f(copy);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(damage) == damage.size();
        };
        const QString warning
            = folder ? QStringLiteral("cached script module is not a file, removed to fetch it "
                                      "again: ")
                     : QStringLiteral("cached script module does not compile, removed to "
                                      "fetch it again: ");
        // From here on any such warning fails the test unless an ignoreMessage() call expects it.
        // Each of those calls covers one message and also fails the test when the message does not
        // come, so together they demand exactly one warning, naming the right file.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("cached script module")));
        {
            // Fills the cache with good copies. The damage is done while the engine already runs
            // from memory, and the service is then closed, so only the next one meets it.
            JsSpiderService first(options(), Clock::system());
            QCOMPARE(json::dump(value(first.homeOnce(s))), jq("{'part':'whole'}"));
            QVERIFY(damageCopy(first));
        }
        m_server.clearLog();
        {
            JsSpiderService service(options(), Clock::system());
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning + service.cacheFileFor(url)));
            QString failure;
            // The repair is invisible to the caller: the first call after the damage gets the full
            // answer and no error.
            QCOMPARE(json::dump(value(service.homeOnce(s), &failure)), jq("{'part':'whole'}"));
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QCOMPARE(m_server.requestCount(path), 1);
            QCOMPARE(m_server.requestCount(other), 0);
            QVERIFY(QFileInfo(service.cacheFileFor(url)).isFile());
        }
        // Nothing can be served in place of a folder, so the part about a damaged server does not
        // apply to these rows.
        if (folder) {
            // Fetched once: the next start runs on the cache.
            JsSpiderService service(options(), Clock::system());
            QCOMPARE(json::dump(value(service.homeOnce(s))), jq("{'part':'whole'}"));
            QCOMPARE(m_server.requestCount(path), 1);
            return;
        }

        // Damaged on the server too.
        m_damageSite[path] = damage;
        m_server.clearLog();
        {
            JsSpiderService service(options(), Clock::system());
            // The repair above put a good copy back, so it has to be damaged again; otherwise the
            // start would succeed from the cache and never ask the server.
            QVERIFY(damageCopy(service));
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning + service.cacheFileFor(url)));
            const Outcome o = finish(service.engineFor(s));
            QVERIFY(o.failed);
            // Only the beginning is compared, because the rest of a syntax error is worded by the
            // script engine.
            QVERIFY2(o.error.startsWith(error), qPrintable(o.error));
            QCOMPARE(m_server.requestCount(path), 1);
            // No warning is expected for this second start, so removing the copy once more would
            // fail the test even before the request count is looked at.
            const Outcome again = finish(service.engineFor(s));
            QCOMPARE(again.error, o.error);
            QCOMPARE(m_server.requestCount(path), 1); // the copy is the server's text now
            QCOMPARE(service.runningEngines(), 0);

            // The same failure as a start that never had a cache.
            JsSpiderService::Options fresh = options();
            // An empty folder of its own, so this service has nothing to repair. It downloads the
            // damaged text once, gives no warning and must end in the same error.
            QTemporaryDir empty;
            fresh.cacheDir = empty.path();
            JsSpiderService uncached(fresh, Clock::system());
            QCOMPARE(finish(uncached.engineFor(s)).error, o.error);
        }
    }

    // A start that fails for another reason keeps the cached copies and downloads nothing more,
    // also when it fails before the modules were compiled.
    void goodCopiesAreKept_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        QTest::newRow("init throws") << "/badinit.js"
                                     << "Error: init failed";
        QTest::newRow("no cheerio import, other imports") << "/keptimports.js"
                                                          << "JS 模块未找到: assets://js/lib/cheerio.min.js";
    }
    void goodCopiesAreKept()
    {
        QFETCH(QString, path);
        QFETCH(QString, error);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("cached script module")));
        // The first round fills the cache and fails, the second is a new service that must fail in
        // the same way from the stored copies. That is why the count after both rounds is 1.
        for (int i = 0; i < 2; ++i) {
            JsSpiderService service(options(), Clock::system());
            QCOMPARE(finish(service.engineFor(source(path))).error, error);
        }
        QCOMPARE(m_server.requestCount(path.toUtf8()), 1);
        // At most 1 because only one of the two scripts imports deep.js.
        QVERIFY(m_server.requestCount("/site/deep.js") <= 1);
    }

    // A module larger than the cap is refused like a failed download.
    void moduleSizeCap()
    {
        JsSpiderService::Options o = options();
        // The cap is 65,536 bytes and the body below has 70,000 filler bytes besides the code. The
        // filler sits in a line comment, so the script is valid and its size is the only reason to
        // refuse it.
        o.maxModuleBytes = 64 * 1024;
        m_server.route("/big.js", [](const RecordedRequest &) {
            return Reply::text("import 'assets://js/lib/cheerio.min.js'; export default {}; //"
                               + QByteArray(70'000, 'x'));
        });
        JsSpiderService service(o, Clock::system());
        const Outcome big = finish(service.engineFor(source(QStringLiteral("/big.js"))));
        QVERIFY(big.failed);
        QVERIFY2(big.error.startsWith(QStringLiteral("脚本下载失败: ")), qPrintable(big.error));
        // The bundled cheerio (about 340 KB) is over this cap too.
        serveModule("/small.js", "import 'assets://js/lib/cheerio.min.js'; export default { init() {} };");
        // The cap holds for bundled files as well, but the error is the one for an asset that
        // cannot be loaded, not the one for a failed download.
        QCOMPARE(finish(service.engineFor(source(QStringLiteral("/small.js")))).error,
                 QStringLiteral("JS 模块加载失败: assets://js/lib/cheerio.min.js"));
    }

    // Concurrent first requests share one start; a failed start reaches both, the next starts anew.
    void sharedStart()
    {
        JsSpiderService service(options(), Clock::system());
        const SourceModel s = source();
        // The watcher starts both tasks without waiting for either, so the second request arrives
        // while the first is still starting the engine.
        Watcher w;
        // The source is passed by value and so lives in the coroutine frame; the service is passed
        // by reference and outlives both tasks because the test waits for them.
        auto a = w.watch([](JsSpiderService &svc, SourceModel src) -> QCoro::Task<OJson> {
            co_return OJson(int((co_await svc.homeVideos(src)).size()));
        }(service, s));
        auto b = w.watch([](JsSpiderService &svc, SourceModel src) -> QCoro::Task<OJson> {
            co_return OJson(int((co_await svc.search(src, QStringLiteral("k"))).size()));
        }(service, s));
        QTRY_VERIFY_WITH_TIMEOUT(a->done && b->done, 10000);
        QVERIFY2(!a->failed && !b->failed, qPrintable(a->error + b->error));
        // homeVod() lists three entries, and the number 7 among them is skipped, which leaves 2.
        QCOMPARE(json::dump(a->value), QByteArray("2"));
        QCOMPARE(m_server.requestCount("/site/main.js"), 1);
        QCOMPARE(m_server.requestCount("/site/deep.js"), 1);
        QCOMPARE(service.runningEngines(), 1);

        bool failing = true;
        // Once it stops failing it serves the main module. The path lies in /site/ so that the
        // relative import './lib/helper.js' still leads to an existing file.
        m_server.route("/site/flaky.js", [&](const RecordedRequest &) {
            return failing ? Reply::text("down", 503) : Reply::text(m_main);
        });
        const SourceModel flaky = source(QStringLiteral("/site/flaky.js"));
        auto c = w.watch(service.engineFor(flaky));
        auto d = w.watch(service.engineFor(flaky));
        QTRY_VERIFY_WITH_TIMEOUT(c->done && d->done, 10000);
        QVERIFY(c->failed && d->failed);
        QCOMPARE(c->error, d->error);
        QCOMPARE(m_server.requestCount("/site/flaky.js"), 1);
        failing = false;
        // Neither the failed start nor the 503 reply is remembered, so this call asks the server
        // again and succeeds.
        QVERIFY(!finish(service.engineFor(flaky)).failed);
        QCOMPARE(m_server.requestCount("/site/flaky.js"), 2);
        QCOMPARE(service.runningEngines(), 2);
    }

    // Page counts: clamped whole numbers; otherwise the page asked.
    void pageCounts_data()
    {
        // The id picks a function in globalThis.answers of the main module, which makes each row
        // one shape of script answer.
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<int>("videos");
        QTest::newRow("0 gives 1") << "zero" << 3 << 1 << 0;
        QTest::newRow("-5 gives 1") << "negative" << 3 << 1 << 0;
        QTest::newRow("absent: the page asked") << "absent" << 3 << 3 << 1;
        QTest::newRow("letters: the page asked") << "letters" << 2 << 2 << 0;
        // The script returns JSON as text, which is parsed first; a page count given as a string
        // of digits then counts as a number.
        QTest::newRow("JSON text") << "text" << 1 << 7 << 0;
        // In JSON text 3.0 is a real number, not a whole one, so it is not used and the page
        // asked, 5, is returned.
        QTest::newRow("JSON real 3.0: the page asked") << "realText" << 5 << 5 << 0;
        // 5e12 does not fit an int, so the count is limited to 1 << 30, which is 1073741824.
        QTest::newRow("huge: clamped") << "huge" << 1 << (1 << 30) << 0;
        // A list of the wrong type only loses the videos; the page count beside it is still used.
        QTest::newRow("list not a list") << "notList" << 1 << 4 << 0;
    }
    void pageCounts()
    {
        QFETCH(QString, id);
        QFETCH(int, page);
        QFETCH(int, pageCount);
        QFETCH(int, videos);
        JsSpiderService service(options(), Clock::system());
        const JsCategoryResult r = value(service.category(source(), id, page, {}));
        QCOMPARE(r.pageCount, pageCount);
        QCOMPARE(r.videos.size(), videos);
    }

    void mapping()
    {
        JsSpiderService service(options(), Clock::system());
        const SourceModel s = source();
        // Filters reach the script as an object in the order chosen.
        const auto withFilters
            = value(service.category(s, QStringLiteral("filters"), 1, {{"year", "2024"}, {"area", "x"}}));
        // The script sends the filters back as JSON in the id of its one row. Year comes before
        // area, which is not alphabetical, so a container that sorts its keys on the way would be
        // noticed.
        QCOMPARE(withFilters.videos.value(0).vodId, QStringLiteral("{\"year\":\"2024\",\"area\":\"x\"}"));
        // Rows that are not maps are skipped; rows carry the source.
        const QList<VodModel> home = value(service.homeVideos(s));
        QCOMPARE(home.size(), 2);
        // The entry between the two maps was dropped, so 'b' moves up from index 2 to index 1.
        QCOMPARE(home[1].vodId, QStringLiteral("b"));
        QCOMPARE(home[0].sourceName, s.name);
        QCOMPARE(home[0].sourceApiUrl, s.api);
        // The script puts its quick argument into the name, so this shows that a search without
        // that argument passes false.
        QCOMPARE(value(service.search(s, QStringLiteral("wd"))).value(0).vodName, QStringLiteral("false"));

        const auto ok = value(service.detail(s, QStringLiteral("ok")));
        QVERIFY(ok);
        QCOMPARE(ok->vodName, QStringLiteral("Ok"));
        QCOMPARE(ok->sourceApiUrl, s.api);
        // The play text 'e1$u1' holds a title and an address split by the dollar sign, so the
        // first line has one entry with the address u1.
        QCOMPARE(ok->playUrls.value(0).urls.value(0).url, QStringLiteral("u1"));
        // Only the first row is looked at: a usable map further down does not help. This and the
        // next two give no result but are not failures, since value() would otherwise fail the
        // test.
        QVERIFY(!value(service.detail(s, QStringLiteral("firstNotMap"))));
        QVERIFY(!value(service.detail(s, QStringLiteral("empty"))));
        QVERIFY(!value(service.detail(s, QStringLiteral("absent"))));
    }

    void playHeaders_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("headers");
        // The header order is kept, null turns into an empty value and is not dropped, and the
        // number 2 becomes the text "2".
        QTest::newRow("map") << "map"
                             << "http://m/1.m3u8" << QStringList{"Referer", "r", "N", "", "X", "2"};
        // With no url the address is taken from playUrl, and a header given as JSON text is parsed
        // into pairs.
        QTest::newRow("JSON text, playUrl") << "text"
                                            << "http://m/2.m3u8" << QStringList{"UA", "u"};
        QTest::newRow("JSON text of a list") << "listText"
                                             << "u" << QStringList{};
        // A header text that cannot be parsed, or that is a list as in the row above, costs only
        // the headers; the address is still returned and the call does not fail.
        QTest::newRow("bad JSON text") << "badText"
                                       << "u" << QStringList{};
        QTest::newRow("nothing") << "none"
                                 << "" << QStringList{};
    }
    void playHeaders()
    {
        QFETCH(QString, id);
        QFETCH(QString, url);
        QFETCH(QStringList, headers);
        JsSpiderService service(options(), Clock::system());
        QString error;
        const JsPlayResult r = value(service.play(source(), QStringLiteral("line"), id), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(r.url, url);
        // Keys and values are laid out in turn in one list, so that a single comparison checks the
        // pairs and their order.
        QStringList flat;
        for (const auto &[k, v] : r.headers)
            flat << k << v;
        QCOMPARE(flat, headers);
    }

    // Closing: all but one source, the whole cache, and reload with its tick.
    void disposeAndReload()
    {
        JsSpiderService service(options(), Clock::system());
        const SourceModel a = source();
        // The query makes this another address and so another engine key, while the server still
        // finds the same script.
        const SourceModel b = source(QStringLiteral("/site/main.js?b"));
        value(service.homeOnce(a));
        value(service.homeOnce(b));
        QCOMPARE(service.runningEngines(), 2);
        // Holding the engine keeps the object alive after the service has dropped it, so the test
        // can ask whether it was really closed.
        auto engineB = value(service.engineFor(b));
        service.disposeExceptSource(a);
        QCOMPARE(service.runningEngines(), 1);
        QVERIFY(engineB->isClosed());
        engineB.reset();

        // reload: clears, starts the source's engine, runs home, then raises the tick once.
        QSignalSpy ticks(&service, &JsSpiderService::reloadTickChanged);
        int homeRequestsAtTick = -1;
        // The count is taken inside the signal handler, which shows that the download was over
        // before the tick rose and not merely before reload() returned.
        connect(&service, &JsSpiderService::reloadTickChanged, this,
                [&] { homeRequestsAtTick = m_server.requestCount("/site/main.js"); });
        // Measured here, not written as a fixed number, because the two starts above already made
        // requests to this path.
        const int before = m_server.requestCount("/site/main.js");
        QVERIFY(!run(service.reload(a)).failed);
        QCOMPARE(ticks.size(), 1);
        QCOMPARE(service.reloadTick(), 1);
        QCOMPARE(homeRequestsAtTick, before + 1); // the cache was cleared: downloaded again
        QCOMPARE(service.runningEngines(), 1);

        // No source, or one that is not a script: only the clearing.
        SourceModel web;
        web.api = QStringLiteral("https://h/api.php");
        QVERIFY(!run(service.reload(web)).failed);
        QVERIFY(!run(service.reload(std::nullopt)).failed);
        // The tick stays, although both calls closed the engines and emptied the cache: it rises
        // only when a source was loaded again.
        QCOMPARE(service.reloadTick(), 1);
        QCOMPARE(service.runningEngines(), 0);
        const auto info = value(service.cacheInfo());
        QCOMPARE(info.files, 0);
        QCOMPARE(info.bytes, 0);

        // A failing reload rises and leaves the tick.
        const Outcome failed = run(service.reload(source(QStringLiteral("/empty.js"))));
        // The script is blank, so the start inside reload() fails, and the error comes out to the
        // caller instead of being swallowed.
        QVERIFY(failed.failed);
        QCOMPARE(service.reloadTick(), 1);
    }

    // Clearing never follows a symbolic link and refuses a relative folder.
    void clearingIsSafe()
    {
        // Stands for files that do not belong to the cache and are reachable from it only through
        // links.
        QTemporaryDir outside;
        QFile keep(outside.path() + QStringLiteral("/keep.txt"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("x");
        keep.close();
        JsSpiderService service(options(), Clock::system());
        const QString dir = service.cacheDir();
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/sub")));
        // One link to a folder at the top and one to a file a level deeper, so both kinds of link
        // and the descent into real subfolders are covered.
        QFile::link(outside.path(), dir + QStringLiteral("/link"));
        QFile::link(keep.fileName(), dir + QStringLiteral("/sub/filelink"));
        QFile f(dir + QStringLiteral("/a.js"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("12345");
        f.close();
        const auto info = value(service.cacheInfo());
        QCOMPARE(info.files, 1); // links and folders are not counted
        // The five bytes of a.js alone; the byte behind the file link would make it 6.
        QCOMPARE(info.bytes, 5);
        QVERIFY(!run(service.clearScriptCache()).failed);
        QVERIFY(QFile::exists(keep.fileName()));
        // The links themselves are gone, only their targets stay. The System filter also lists
        // links whose target is missing, which would otherwise be overlooked here.
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 0);

        QTemporaryDir work;
        const QString previous = QDir::currentPath();
        // The relative folder has to exist and hold a file, seen from the current directory.
        // Otherwise there would be nothing to delete and the check below would pass for the wrong
        // reason.
        QDir::setCurrent(work.path());
        QFile rel(QStringLiteral("relative/x.js"));
        QDir().mkpath(QStringLiteral("relative"));
        QVERIFY(rel.open(QIODevice::WriteOnly));
        rel.close();
        JsSpiderService::Options o = options();
        o.cacheDir = QStringLiteral("relative");
        JsSpiderService relative(o, Clock::system());
        // Refusing is silent: the call succeeds and leaves the folder as it is, so success alone
        // does not tell that something was cleared.
        QVERIFY(!run(relative.clearScriptCache()).failed);
        QVERIFY(QFile::exists(QStringLiteral("relative/x.js")));
        // The working directory belongs to the whole process, and the temporary folder is deleted
        // when this function ends, so it is set back first.
        QDir::setCurrent(previous);
    }
};

// Gives the tests a QCoreApplication, and so an event loop for the tasks and the server, without
// needing a display.
QTEST_GUILESS_MAIN(TstJsSpiderService)
#include "tst_js_spider_service.moc"
