// The script engine against the real QuickJS runtime and the real cheerio bundle: start,
// calls by id, time-outs, the module loader, the host globals, closing and confinement.
#include "spider_test_kit.h"

#include "fake_clock.h"
#include "log_capture.h"
#include "scripting/js_bridge.h"
#include "utils/logging.h"

#include <QElapsedTimer>
#include <QTest>

using namespace vorlu;
using namespace spidertest;

// Drives script engines from the test's thread while their JavaScript runs on worker threads. A
// test builds its own engine from module text: make() constructs it, and started() also runs
// start() and reports a failure. Calls are either run to their end with finish() or left open
// under a Watcher, so that the test can move a FakeClock, settle a promise or dispose the engine
// in the meantime. After each test, cleanup() waits for the workers to end and checks that no
// bridge cell is left, so a leak shows in the test that caused it.
class TstJsSpiderEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<JsSpiderEngine> make(const QString &main, JsSpiderEngine::Options options = {},
                                         Clock &clock = Clock::system(),
                                         const QHash<QString, QString> &extra = {}, const QString &ext = {})
    {
        // The clock comes in by reference. Tests with a FakeClock declare it before the engine, so
        // that it is destroyed after the engine.
        return std::make_unique<JsSpiderEngine>(kApi, modules(main, extra), ext, options, clock);
    }

    std::unique_ptr<JsSpiderEngine> started(const QString &main, JsSpiderEngine::Options options = {},
                                            Clock &clock = Clock::system())
    {
        auto engine = make(main, options, clock);
        const Outcome o = finish(engine->start());
        // QVERIFY2 leaves the function with a plain return, which is not possible where a value is
        // returned, so the failure is recorded by hand and the engine is still handed back.
        if (o.failed)
            QTest::qFail(qPrintable(QStringLiteral("start failed: ") + o.error), __FILE__, __LINE__);
        return engine;
    }

    // Polls, because a worker thread may still be ending when dispose() has already returned. The
    // count is not tied to one engine, so a worker left by another one would show here too.
    static void waitForWorkers(int ms = 1000) { QTRY_COMPARE_WITH_TIMEOUT(runningJsWorkers(), 0, ms); }

private Q_SLOTS:
    // The workers are waited for first, since a running one could still hold a cell. The 0L
    // matches the type of liveCells(), as QCOMPARE wants the same type on both sides.
    void cleanup()
    {
        waitForWorkers(5000);
        QCOMPARE(jsbridge::liveCells(), 0L);
    }

    // Arguments go in as JSON, values come back as plain data; init got the ext text.
    void callRoundTrip()
    {
        auto engine
            = make(spider(QStringLiteral("echo(a, b, c) { return { a, b, c, ext: globalThis.__ext,"
                                         " n: 3.0, r: 2.5, u: undefined, list: [1, null, 'x'] }; },")),
                   {}, Clock::system(), {}, QStringLiteral("ext text"));
        QVERIFY(!finish(engine->start()).failed);
        const Outcome o
            = finish(engine->call(QStringLiteral("echo"), OJson::array({"t", 7, OJson{{"k", true}}})));
        QVERIFY2(!o.failed, qPrintable(o.error));
        // The undefined member u is left out, as in JSON.stringify, while null inside the list
        // stays. 3.0 arrives as the integer 3 and 2.5 stays a real number.
        QCOMPARE(json::dump(o.value),
                 jq("{'a':'t','b':7,'c':{'k':true},'ext':'ext text','n':3,'r':2.5,'list':[1,null,'x']}"));
        QVERIFY(o.value["n"].is_number_integer());
        // start() ran init before this call, yet used up no id.
        QCOMPARE(engine->lastCallId(), 1);
    }

    // Ids: 1 for the first call, one more per call, also for calls that timed out; the time-out
    // text carries at most 80 characters of the code.
    void callIdsAndTimeout()
    {
        FakeClock clock;
        auto engine = started(spider(QStringLiteral("spin() { for (;;) {} },")), {}, clock);
        QVERIFY(!engine->isClosed());
        Watcher w;
        // The code before the filler is 31 characters long, so the 80 kept in the error text are
        // those 31 and 49 of the 100 filler characters. The filler takes three bytes per character
        // in UTF-8, so a cut by bytes would give another text.
        const QString longCode
            = QStringLiteral("globalThis.__SPIDER.spin(); /* ") + QString(100, u'中') + QStringLiteral("*/");
        auto first = w.watch(engine->evaluate(longCode));
        // Waits in the queue behind the endless loop. Its 60 seconds run from this call and not
        // from when the worker gets to it, so both expire together.
        auto second = w.watch(engine->evaluate(QStringLiteral("1 + 1")));
        // Both ids are given when the calls are made, although the second piece of code has not
        // run.
        QCOMPARE(engine->lastCallId(), 2);
        clock.advance(59'999);
        // Delivers whatever is already due, so a time-out that came one millisecond early would be
        // seen by the next check.
        QCoreApplication::processEvents();
        QVERIFY(!first->done);
        clock.advance(1);
        QTRY_VERIFY_WITH_TIMEOUT(first->done && second->done, 100);
        QCOMPARE(first->error, QStringLiteral("JS 执行超时: ") + longCode.left(80));
        QCOMPARE(second->error, QStringLiteral("JS 执行超时: 1 + 1"));
        auto third = w.watch(engine->evaluate(QStringLiteral("3")));
        QCOMPARE(engine->lastCallId(), 3);

        // The worker is still in the endless loop: dispose interrupts it.
        QElapsedTimer t;
        // Measures real time, because the fake clock stands still unless it is advanced.
        t.start();
        engine->dispose();
        QTRY_VERIFY_WITH_TIMEOUT(third->done, 100);
        QCOMPARE(third->error, QStringLiteral("engine closed"));
        waitForWorkers();
        QVERIFY(t.elapsed() < 1000);
        // A call made after dispose fails by itself instead of waiting for a worker that is gone.
        QCOMPARE(finish(engine->evaluate(QStringLiteral("1"))).error, QStringLiteral("engine closed"));
    }

    void startTimeout()
    {
        FakeClock clock;
        auto engine = make(QStringLiteral("export default { init() { for (;;) {} } };"), {}, clock);
        Watcher w;
        auto start = w.watch(engine->start());
        // The time-out must be registered before the clock moves. If the clock were advanced
        // first, the 90 seconds would be counted from the later time and the steps below would
        // miss it.
        QTRY_VERIFY(clock.hasDueAt(clock.monotonicMs() + 90'000)); // the start's timeout is armed
        // 89,999 ms leave the start waiting, and one more makes the 90,000 at which it fails.
        clock.advance(89'999);
        QCoreApplication::processEvents();
        QVERIFY(!start->done);
        clock.advance(1);
        QTRY_VERIFY_WITH_TIMEOUT(start->done, 100);
        QCOMPARE(start->error, QStringLiteral("JS 引擎启动超时"));
    }

    // A promise result is matched by id while another evaluation still waits.
    void promiseResultsById()
    {
        auto engine = started(spider({}));
        Watcher w;
        // The promise hands its resolver to the global name release, so a later evaluation can
        // settle this one.
        auto pending
            = w.watch(engine->evaluate(QStringLiteral("new Promise(r => { globalThis.release = r; })")));
        // Settles the first call with 41 and returns a promise of its own for 'b'. Two results are
        // thus on their way, and each has to reach the caller it belongs to.
        const Outcome second = finish(engine->evaluate(QStringLiteral("release(41); Promise.resolve('b')")));
        QCOMPARE(json::dump(second.value), json::dump(OJson("b")));
        QTRY_VERIFY(pending->done);
        QCOMPARE(json::dump(pending->value), QByteArray("41"));
        // An error object is reported as name and message; a thrown value that is plain text, as
        // in the next case, is reported as it is.
        const Outcome rejected
            = finish(engine->evaluate(QStringLiteral("Promise.reject(new TypeError('bad'))")));
        QCOMPARE(rejected.error, QStringLiteral("TypeError: bad"));
        const Outcome thrown = finish(engine->evaluate(QStringLiteral("throw 'plain'")));
        QCOMPARE(thrown.error, QStringLiteral("plain"));
        // The code itself runs without error; turning its result into JSON is what fails, and that
        // fails the call too.
        const Outcome cyclic = finish(engine->evaluate(QStringLiteral("const o = {}; o.o = o; o")));
        QVERIFY2(cyclic.failed && cyclic.error.contains(QStringLiteral("circular")),
                 qPrintable(cyclic.error));
    }

    // Start failures: the worker's error text, missing modules by name, init errors.
    void startFailures_data()
    {
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("error");
        // A bare name is not resolved against anything and is reported as written.
        QTest::newRow("bare name") << QStringLiteral("import x from 'x'; export default {};")
                                   << QStringLiteral("JS 模块未找到: x");
        QTest::newRow("relative") << QStringLiteral("import x from '../lib/y.js'; export default {};")
                                  << QStringLiteral("JS 模块未找到: https://spider.test/lib/y.js");
        QTest::newRow("init throws") << QStringLiteral(
            "export default { init() { throw new Error('no init'); } };")
                                     << QStringLiteral("Error: no init");
        // The start waits for the promise that init returns, so a later rejection counts as a
        // failed start.
        QTest::newRow("init rejects")
            << QStringLiteral("export default { init() { return Promise.reject('later'); } };")
            << QStringLiteral("later");
        // The module loads without trouble; the failure comes from reading init on a default
        // export that does not exist.
        QTest::newRow("no default export")
            << QStringLiteral("export const a = 1;")
            << QStringLiteral("TypeError: cannot read property 'init' of undefined");
        // An empty expected text stands for any message that begins with SyntaxError, which leaves
        // the parser's wording open.
        QTest::newRow("syntax") << QStringLiteral("export default {") << QString();
    }
    void startFailures()
    {
        QFETCH(QString, main);
        QFETCH(QString, error);
        auto engine = make(main);
        const Outcome o = finish(engine->start());
        QVERIFY(o.failed);
        if (error.isEmpty())
            QVERIFY2(o.error.startsWith(QStringLiteral("SyntaxError")), qPrintable(o.error));
        else
            QCOMPARE(o.error, error);
        // The worker still serves its queue after a failed start.
        QCOMPARE(json::dump(finish(engine->evaluate(QStringLiteral("6 * 7"))).value), json::dump(OJson(42)));
    }

    // Modules resolve relative to their importer; keys may be found percent-decoded or encoded.
    void moduleGraph()
    {
        // From /site/lib/a.js the import ../b%20c.js leads to /site/b%20c.js, which is found under
        // the key with a plain space. The import with the unencoded character in the main module
        // goes the other way and is found under a percent-encoded key.
        const QHash<QString, QString> extra{
            {QStringLiteral("https://spider.test/site/lib/a.js"),
             QStringLiteral("export { b } from '../b%20c.js'; export const a = 'A';")},
            {QStringLiteral("https://spider.test/site/b c.js"), QStringLiteral("export const b = 'B';")},
            {QStringLiteral("https://spider.test/root.js"), QStringLiteral("export const r = 'R';")},
            {QStringLiteral("https://other.test/x%E4%B8%AD.js"), QStringLiteral("export const x = 'X';")},
        };
        auto engine = make(QStringLiteral("import { a, b } from './lib/a.js'; import { r } from '/root.js';"
                                          "import { x } from 'https://other.test/x中.js';"
                                          "export default { init() {}, all() { return a + b + r + x; } };"),
                           {}, Clock::system(), extra);
        const Outcome s = finish(engine->start());
        QVERIFY2(!s.failed, qPrintable(s.error));
        // Each letter comes from a different module, and B passes through a.js, which exports it
        // again. A missing or mixed-up module would change the text.
        QCOMPARE(json::dump(finish(engine->call(QStringLiteral("all"), OJson::array())).value),
                 json::dump(OJson("ABRX")));
    }

    // console joins text forms with spaces; local keeps texts per engine, never null.
    void consoleAndLocal()
    {
        auto engine = started(spider({}));
        // Created after the start, so what it captures comes from the evaluation below.
        LogCapture logs;
        QVERIFY(!finish(engine->evaluate(
                            QStringLiteral("console.log(null, 1); console.warn('w', undefined, {})")))
                     .failed);
        QVERIFY(logs.contains(QStringLiteral("[spider] null 1")));
        QVERIFY(logs.contains(QStringLiteral("[spider] w undefined [object Object]")));

        // set and delete return undefined, which becomes null inside a JSON array. set without a
        // value stores an empty text, and 12 is stored as '12'. Store name and key are joined with
        // a slash: 'n/k' with '' and 'n' with 'k/' both give 'n/k/', so the second reads what the
        // first wrote. Deleting 'n/k' then makes its get return an empty text again.
        const Outcome o = finish(
            engine->evaluate(QStringLiteral("const r = [local.get('n', 'missing')];"
                                            "r.push(local.set('n', 'k'));"
                                            "r.push(local.get('n', 'k'), typeof local.get('n', 'k'));"
                                            "local.set('n', 'k', 12); r.push(local.get('n', 'k'));"
                                            "local.set('n/k', '', 'slash'); r.push(local.get('n', 'k/'));"
                                            "r.push(local.delete('n', 'k'), local.get('n', 'k')); r")));
        QCOMPARE(json::dump(o.value), jq("['',null,'','string','12','slash',null,'']"));
    }

    // Downloaded code is confined: no std/os, no timers or printing, modules only from the map.
    void confinement()
    {
        auto engine = started(spider({}));
        // typeof gives 'undefined' for a name that was not declared instead of throwing, so one
        // evaluation can check them together.
        const Outcome o
            = finish(engine->evaluate(QStringLiteral("[typeof std, typeof os, typeof print, typeof "
                                                     "setTimeout, typeof scriptArgs, typeof require]")));
        QCOMPARE(json::dump(o.value),
                 jq("['undefined','undefined','undefined','undefined','undefined','undefined']"));
        // A dynamic import goes through the same lookup as a static one, and its rejected promise
        // carries the same error text.
        const Outcome imp = finish(engine->evaluate(QStringLiteral("import('std')")));
        QCOMPARE(imp.error, QStringLiteral("JS 模块未找到: std"));
        // The file address is just a key that is not in the module map.
        const Outcome file = finish(engine->evaluate(QStringLiteral("import('file:///etc/hostname')")));
        QCOMPARE(file.error, QStringLiteral("JS 模块未找到: file:///etc/hostname"));
    }

    // Limits: endless allocation fails the call, the process and the engine live on; the
    // local store refuses to grow past its cap.
    void memoryAndLocalLimits()
    {
        JsSpiderEngine::Options options;
        // A small limit, so the endless allocation reaches it soon.
        options.worker.memoryLimitBytes = 64LL * 1024 * 1024;
        options.worker.maxLocalBytes = 1024;
        auto engine = started(spider({}), options);
        // keep holds on to the arrays, so garbage collection cannot free them and the limit is
        // certain to be reached.
        const Outcome oom = finish(engine->evaluate(
            QStringLiteral("const keep = []; for (;;) keep.push(new Array(100000).fill(keep.length));")));
        QVERIFY(oom.failed);
        QVERIFY2(oom.error.contains(QStringLiteral("out of memory")), qPrintable(oom.error));
        QCOMPARE(json::dump(finish(engine->evaluate(QStringLiteral("'alive'"))).value),
                 json::dump(OJson("alive")));

        const Outcome full
            = finish(engine->evaluate(QStringLiteral("local.set('a', 'b', 'x'.repeat(2000))")));
        QCOMPARE(full.error, QStringLiteral("RangeError: local store full"));
        // 500 and 900 characters together would exceed the cap of 1024. The second set fits
        // because the text it replaces no longer counts.
        const Outcome fits = finish(engine->evaluate(
            QStringLiteral("local.set('a', 'b', 'x'.repeat(500)); local.set('a', 'b', 'y'.repeat(900));"
                           "local.get('a', 'b').length")));
        QCOMPARE(json::dump(fits.value), json::dump(OJson(900)));
    }

    // Dispose at any stage: every waiter fails with "engine closed" at once; the thread ends.
    void disposeWhileStarting()
    {
        auto engine = make(QStringLiteral("export default { init() { for (;;) {} } };"));
        Watcher w;
        auto start = w.watch(engine->start());
        // Queued behind an init that does not return, so this code does not get to run; dispose
        // has to fail it along with the start.
        auto call = w.watch(engine->evaluate(QStringLiteral("1")));
        QTest::qWait(50); // the worker gets into the endless init: its thread tells nobody when
        QVERIFY(!start->done);
        engine->dispose();
        QTRY_VERIFY_WITH_TIMEOUT(start->done && call->done, 100);
        QCOMPARE(start->error, QStringLiteral("engine closed"));
        QCOMPARE(call->error, QStringLiteral("engine closed"));
        waitForWorkers();
    }

    // Here the worker is idle and not caught in a loop: the code has returned a promise that
    // nothing will settle, so just the closing can end the wait.
    void disposeWithPendingPromise()
    {
        auto engine = started(spider({}));
        Watcher w;
        auto call = w.watch(engine->evaluate(QStringLiteral("new Promise(() => {})")));
        QTest::qWait(20); // the worker gets to the promise: its thread tells nobody when
        engine.reset();   // the destructor disposes
        QTRY_VERIFY_WITH_TIMEOUT(call->done, 100);
        QCOMPARE(call->error, QStringLiteral("engine closed"));
        waitForWorkers();
    }

    void disposeBeforeStart()
    {
        auto engine = make(spider({}));
        engine->dispose();
        // start() on a closed engine gives the usual error and creates no thread, which is why the
        // count is compared at once, without polling.
        QCOMPARE(finish(engine->start()).error, QStringLiteral("engine closed"));
        QCOMPARE(runningJsWorkers(), 0);
    }
};

QTEST_GUILESS_MAIN(TstJsSpiderEngine)
#include "tst_js_spider_engine.moc"
