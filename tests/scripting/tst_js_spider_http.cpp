// Script requests through the synchronous HTTP bridge against the loopback fixture server:
// the option table, the answer map, time-outs, the reply cell's release and closing.
#include "spider_test_kit.h"

#include "fake_clock.h"
#include "scripting/js_bridge.h"
#include "test_http_server.h"

#include <QTest>

using namespace vorlu;
using namespace vorlu::test;
using namespace spidertest;

// Lets scripts send requests to a loopback server and checks what the script gets back and, where
// that cannot tell, what the server recorded. script() builds the source of one req call with an
// expression that reads its answer, and the tests evaluate it in an engine from started(). req
// blocks the worker thread while the application side carries out the request, and a cell passes
// the reply between them. The routes are set up once; init() clears the server's log before each
// test, and cleanup() waits until workers and cells are gone.
class TstJsSpiderHttp : public QObject
{
    Q_OBJECT

    TestHttpServer m_server;

    std::unique_ptr<JsSpiderEngine> started(JsSpiderEngine::Options options = {},
                                            Clock &clock = Clock::system())
    {
        auto engine = std::make_unique<JsSpiderEngine>(kApi, modules(spider({})), QString(), options, clock);
        const Outcome o = finish(engine->start());
        if (o.failed)
            QTest::qFail(qPrintable(QStringLiteral("start failed: ") + o.error), __FILE__, __LINE__);
        return engine;
    }

    QString url(const QString &path) const { return m_server.url(path); }

    // `req(url, opts)` in the script; `expr` reads the answer `a`.
    QString script(const QString &address, const QString &opts,
                   const QString &expr = QStringLiteral("a")) const
    {
        // The address goes in as a quoted JSON string, while opts and expr are inserted as
        // JavaScript source. The function around them keeps the constant a local, so several
        // scripts can run in one engine without declaring it twice.
        return QStringLiteral("(function () { const a = req(%1, %2); return %3; })()")
            .arg(QString::fromUtf8(json::dump(OJson(address.toStdString()))), opts, expr);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        m_server.route("/target", [](const RecordedRequest &) { return Reply::text("arrived"); });
        m_server.route("/redirect", [](const RecordedRequest &) { return Reply::redirect("/target"); });
        m_server.route("/missing", [](const RecordedRequest &) {
            Reply r = Reply::text("nope", 404);
            r.headers.append(qMakePair(QByteArray("X-Why"), QByteArray("gone")));
            return r;
        });
        // The answer lists method, body, x-a header and content type, parted by bars. Split at the
        // bars, [1] is the body, [2] the x-a header and [3] the content type.
        m_server.route("/echo", [](const RecordedRequest &r) {
            return Reply::text(r.method + '|' + r.body + '|' + r.header("x-a") + '|'
                               + r.header("content-type"));
        });
        // The literal is in two parts because the letter a would otherwise be read as one more hex
        // digit of \xfe. The four bytes are ff, fe, 61 and c3; the last would begin a two-byte
        // UTF-8 character, but nothing follows it.
        m_server.route("/bytes", [](const RecordedRequest &) {
            return Reply::text(QByteArray("\xff\xfe"
                                          "a\xc3",
                                          4),
                               200, "application/octet-stream");
        });
        m_server.route("/cookies", [](const RecordedRequest &) {
            Reply r = Reply::text("c");
            r.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("a=1")));
            r.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("b=2")));
            r.headers.append(qMakePair(QByteArray("X-Empty"), QByteArray("")));
            return r;
        });
        m_server.route("/hang", [](const RecordedRequest &) { return Reply::withFault(Fault::Hang); });
        // 600 ms is well past the 100 ms after which the worker gives up in
        // answerAfterWorkerGaveUp.
        m_server.route("/slow", [](const RecordedRequest &) {
            Reply r = Reply::text("late");
            r.delayMs = 600;
            return r;
        });
        m_server.route("/big", [](const RecordedRequest &r) {
            return Reply::text(QByteArray(r.queryValue(QStringLiteral("n")).toInt(), 'x'));
        });
    }

    // Also runs before each data row, so request counts and the last request belong to the current
    // row.
    void init() { m_server.clearLog(); }

    // The cells are polled too, since the application side may release one some time after the
    // worker has ended.
    void cleanup()
    {
        QTRY_COMPARE_WITH_TIMEOUT(runningJsWorkers(), 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(jsbridge::liveCells(), 0L, 5000);
    }

    // The option table and the answer map.
    void requests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("opts");
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("redirect followed by default") << "/redirect"
                                                      << "{}"
                                                      << "a.content" << jq("'arrived'");
        QTest::newRow("redirect 1") << "/redirect"
                                    << "{redirect: 1}"
                                    << "a.content" << jq("'arrived'");
        // true is not taken for 1, so the script sees the redirect itself, with its empty body and
        // the location header as the server sent it.
        QTest::newRow("redirect true is not followed")
            << "/redirect"
            << "{redirect: true}"
            << "[a.content, a.headers.location]" << jq("['','/target']");
        QTest::newRow("redirect 0") << "/redirect"
                                    << "{redirect: 0}"
                                    << "a.headers.location" << jq("'/target'");
        // Leaving out the options is allowed. An error status still brings body and headers, and
        // no error member is set.
        QTest::newRow("404 is an answer")
            << "/missing"
            << "undefined"
            << "[a.content, a.headers['x-why'], 'error' in a]" << jq("['nope','gone',false]");
        // An empty data text counts as absent, so body is used. The method is sent in capitals,
        // the form content type is filled in, and the gap between the two bars is the x-a header
        // that was not sent.
        QTest::newRow("post: empty data sends body")
            << "/echo"
            << "{method: 'post', data: '', body: 'b=1'}"
            << "a.content" << jq("'POST|b=1||application/x-www-form-urlencoded'");
        QTest::newRow("post: data wins") << "/echo"
                                         << "{method: 'Post', data: 'a=1', body: 'b=2'}"
                                         << "a.content.split('|')[1]" << jq("'a=1'");
        // A content type given by the script takes the place of the form default.
        QTest::newRow("post: script's content type")
            << "/echo"
            << "{method: 'POST', data: '{}', headers: {'Content-Type': 'application/json'}}"
            << "a.content.split('|')[3]" << jq("'application/json'");
        QTest::newRow("get sends no body") << "/echo"
                                           << "{body: 'x', data: 'y'}"
                                           << "a.content" << jq("'GET|||'");
        QTest::newRow("headers in text form") << "/echo"
                                              << "{headers: {'X-A': 12}}"
                                              << "a.content.split('|')[2]" << jq("'12'");
        // Headers that are not a map are ignored and the request is still sent, unlike options
        // that are not a map, which give an error further down.
        QTest::newRow("headers not a map") << "/echo"
                                           << "{headers: 'X-A: 1'}"
                                           << "a.content" << jq("'GET|||'");
        // ff, fe and the lone c3 become one replacement character each, with the a kept between
        // them. The comparison runs inside the script, so a plain true comes back.
        QTest::newRow("buffer 0 replaces malformed UTF-8")
            << "/bytes"
            << "{}"
            << "a.content === '\\ufffd\\ufffda\\ufffd'" << jq("true");
        // The bytes ff fe 61 encode to //5h and the remaining c3 to ww==, so nothing is lost,
        // unlike in text form.
        QTest::newRow("buffer 2 is Base64") << "/bytes"
                                            << "{buffer: 2}"
                                            << "a.content" << jq("'//5hww=='");
        QTest::newRow("buffer '2' as text") << "/bytes"
                                            << "{buffer: '2'}"
                                            << "a.content" << jq("'//5hww=='");
        QTest::newRow("buffer 1 is bytes") << "/bytes"
                                           << "{buffer: 1}"
                                           << "a.content" << jq("[255,254,97,195]");
        // 2.5 is not a whole number and falls back to 0, plain text; it is not cut down to 2.
        QTest::newRow("buffer 2.5 reads as 0") << "/target"
                                               << "{buffer: 2.5}"
                                               << "a.content" << jq("'arrived'");
        QTest::newRow("repeated headers joined, empty left out")
            << "/cookies"
            << "{}"
            << "[a.headers['set-cookie'], 'x-empty' in a.headers]" << jq("['a=1, b=2',false]");
        // A scheme that is not served gives an answer with an error text and no headers; the
        // script can read it and does not have to catch an exception.
        QTest::newRow("file: refused")
            << "file:///etc/hostname"
            << "{}"
            << "[a.content, typeof a.error, Object.keys(a.headers).length]" << jq("['','string',0]");
        QTest::newRow("data: refused") << "data:text/plain,hi"
                                       << "{}"
                                       << "[a.content, typeof a.error]" << jq("['','string']");
        QTest::newRow("opts not a map") << "/target"
                                        << "5"
                                        << "[a.content, typeof a.error]" << jq("['','string']");
        // A connection that fails gives empty content without an error member, which sets it apart
        // from the refused schemes above.
        QTest::newRow("connection refused") << "http://127.0.0.1:1/x"
                                            << "{}"
                                            << "[a.content, 'error' in a]" << jq("['',false]");
    }
    void requests()
    {
        QFETCH(QString, path);
        QFETCH(QString, opts);
        QFETCH(QString, expr);
        QFETCH(QByteArray, expected);
        auto engine = started();
        // Paths beginning with a slash belong to the fixture server; the other rows bring a full
        // address of their own.
        const QString address = path.startsWith(u'/') ? url(path) : path;
        const Outcome o = finish(engine->evaluate(script(address, opts, expr)));
        QVERIFY2(!o.failed, qPrintable(o.error));
        QCOMPARE(json::dump(o.value), expected);
    }

    void headSendsNoBody()
    {
        auto engine = started();
        const Outcome o = finish(engine->evaluate(script(url(QStringLiteral("/echo")),
                                                         QStringLiteral("{method: 'HEAD', body: 'x'}"),
                                                         QStringLiteral("a.content"))));
        QVERIFY2(!o.failed, qPrintable(o.error));
        QCOMPARE(json::dump(o.value), jq("''"));
        // An answer to HEAD has no body in any case, so the empty content proves nothing about the
        // request. The server's record shows that the body option was not sent.
        const RecordedRequest r = m_server.lastRequest();
        QCOMPARE(r.method, QByteArray("HEAD"));
        QVERIFY(r.body.isEmpty());
    }

    // "timeout" is read as a whole number from its text form, else 15000; nothing waits past
    // the bridge's 55 s (0 or less would otherwise mean no time-out).
    void timeouts_data()
    {
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<int>("effectiveMs");
        QTest::newRow("letters") << "'abc'" << 15'000;
        // A number, but its text form is not a whole one, so it gets the default just like the
        // letters above.
        QTest::newRow("real") << "2.5" << 15'000;
        QTest::newRow("text") << "'400'" << 400;
        QTest::newRow("absent") << "undefined" << 15'000;
        // Values of 0 or less end at the bridge's limit, and so does 90,000, which is cut to
        // 55,000.
        QTest::newRow("zero") << "0" << 55'000;
        QTest::newRow("negative") << "-5" << 55'000;
        QTest::newRow("too long") << "90000" << 55'000;
    }
    void timeouts()
    {
        QFETCH(QString, timeout);
        QFETCH(int, effectiveMs);
        FakeClock clock;
        auto engine = started({}, clock);
        Watcher w;
        auto call = w.watch(engine->evaluate(script(url(QStringLiteral("/hang")),
                                                    QStringLiteral("{timeout: %1}").arg(timeout),
                                                    QStringLiteral("a.content"))));
        // Seen from the server the request is now open, so what ends it below is the time-out and
        // not a failed connection.
        QTRY_COMPARE(m_server.requestCount("/hang"), 1);
        // Waits until the time-out is registered, for a clock moved earlier would shift the moment
        // at which it is due.
        QTRY_VERIFY(clock.hasDueAt(clock.monotonicMs() + effectiveMs)); // the request's timeout is armed
        // One millisecond short of the limit, so that both sides of it are checked.
        clock.advance(effectiveMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(!call->done);
        clock.advance(1);
        QTRY_VERIFY_WITH_TIMEOUT(call->done, 1000);
        // To the script a time-out looks like an empty answer; the evaluation itself does not
        // fail.
        QCOMPARE(json::dump(call->value), jq("''"));
    }

    // The worker gives up first; the application side's later answer releases the cell.
    void answerAfterWorkerGaveUp()
    {
        JsSpiderEngine::Options options;
        // The worker stops waiting after 100 ms of real time, while the route answers after 600
        // ms.
        options.worker.giveUpMs = 100;
        auto engine = started(options);
        const Outcome o = finish(engine->evaluate(
            script(url(QStringLiteral("/slow")), QStringLiteral("{}"), QStringLiteral("a.content"))));
        QCOMPARE(json::dump(o.value), jq("''"));
        // Holds in the roughly 500 ms between giving up and the late reply. The cell still exists
        // because the open request needs a place for its answer.
        QCOMPARE(jsbridge::liveCells(), 1L); // left to the application side
        QTRY_COMPARE_WITH_TIMEOUT(jsbridge::liveCells(), 0L, 3000);
        // The engine carries on.
        const Outcome next = finish(engine->evaluate(
            script(url(QStringLiteral("/target")), QStringLiteral("{}"), QStringLiteral("a.content"))));
        QCOMPARE(json::dump(next.value), jq("'arrived'"));
    }

    // Dispose while the script is blocked in req: the call fails at once, the open request
    // is declined and aborted, the worker ends.
    void disposeDuringRequest()
    {
        auto engine = started();
        Watcher w;
        auto call = w.watch(engine->evaluate(script(url(QStringLiteral("/hang")), QStringLiteral("{}"))));
        // Dispose has to meet a script that is blocked in req, so the test first waits until the
        // request has reached the server.
        QTRY_COMPARE(m_server.requestCount("/hang"), 1);
        QElapsedTimer t;
        t.start();
        engine->dispose();
        // The caller is freed within 100 ms; the worker thread and the connection may take up to a
        // second below.
        QTRY_VERIFY_WITH_TIMEOUT(call->done, 100);
        QCOMPARE(call->error, QStringLiteral("engine closed"));
        QTRY_COMPARE_WITH_TIMEOUT(runningJsWorkers(), 0, 1000);
        QVERIFY(t.elapsed() < 1000);
        // The server no longer sees an open connection, so the request was really dropped and not
        // just ignored.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, 1000);
    }

    // Answers are capped; a larger body gives the empty answer.
    void answerCap()
    {
        JsSpiderEngine::Options options;
        // 4,000 bytes stay under this cap and 5,000 exceed it.
        options.maxAnswerBytes = 4096;
        auto engine = started(options);
        const Outcome fits = finish(engine->evaluate(script(
            url(QStringLiteral("/big?n=4000")), QStringLiteral("{}"), QStringLiteral("a.content.length"))));
        QCOMPARE(json::dump(fits.value), QByteArray("4000"));
        // Too large a body is not cut to the cap: the script gets length 0, not 4,096.
        const Outcome over = finish(engine->evaluate(script(
            url(QStringLiteral("/big?n=5000")), QStringLiteral("{}"), QStringLiteral("a.content.length"))));
        QCOMPARE(json::dump(over.value), QByteArray("0"));
        // With buffer 1 the content is an array of bytes, and it is empty as well when the cap is
        // exceeded.
        const Outcome bytes = finish(
            engine->evaluate(script(url(QStringLiteral("/big?n=5000")), QStringLiteral("{buffer: 1}"),
                                    QStringLiteral("a.content.length"))));
        QCOMPARE(json::dump(bytes.value), QByteArray("0"));
    }

    // No cookie jar: a cookie set by one answer is not sent with the next request.
    void noCookieJar()
    {
        auto engine = started();
        QVERIFY(
            !finish(engine->evaluate(script(url(QStringLiteral("/cookies")), QStringLiteral("{}")))).failed);
        QVERIFY(
            !finish(engine->evaluate(script(url(QStringLiteral("/target")), QStringLiteral("{}")))).failed);
        // The last request is the one to /target, sent by the same engine that had just been given
        // two cookies.
        QVERIFY(m_server.lastRequest().header("cookie").isEmpty());
    }
};

// The guiless main sets up a QCoreApplication, which is enough for the event loop these tests wait
// on and needs no display.
QTEST_GUILESS_MAIN(TstJsSpiderHttp)
#include "tst_js_spider_http.moc"
