// HttpClient against the loopback fixture server: bytes on the wire, time-outs in virtual
// time, TLS, status rule, schemes, interceptors, body cap.
#include "fake_clock.h"
#include "test_http_server.h"
#include "utils/clock.h"
#include "utils/http_client.h"
#include "utils/logging.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <optional>

using namespace vorlu;
using namespace vorlu::test;

// Drives HttpClient against a server in the same process and checks both ends: what the server
// recorded and what the HttpResponse reports. Most slots build a server with a route, a client
// with its options, and send through run, which keeps the event loop turning until the response is
// stored. Slots that must act while a request is in flight use start, which returns at once with a
// shared slot for the result. Time-outs are measured on a FakeClock, although the sockets still
// work in real time, so those slots first wait until the traffic has settled and only then
// advance. TLS cases share one CA that is trusted before the first test.
Q_DECLARE_METATYPE(vorlu::HttpError)
Q_DECLARE_METATYPE(vorlu::test::Fault)

namespace {

using Result = std::shared_ptr<std::optional<HttpResponse>>;

// Starts a request without blocking, so the test can move virtual time while it runs.
Result start(HttpClient &client, HttpRequest request)
{
    // The holder is shared between caller and coroutine, so a request that finishes after the test
    // stopped waiting still writes to live memory.
    auto out = std::make_shared<std::optional<HttpResponse>>();
    // Request and holder are passed as parameters because they are kept in the coroutine frame,
    // whereas captures would vanish with the temporary lambda. The client is only a reference and
    // has to outlive the task.
    startDetached([](HttpClient &c, HttpRequest r, Result o) -> QCoro::Task<void> {
        *o = co_await c.send(std::move(r));
    }(client, std::move(request), out));
    return out;
}

HttpResponse run(HttpClient &client, HttpRequest request, int waitMs = 10'000)
{
    Result out = start(client, std::move(request));
    (void)QTest::qWaitFor([&] { return out->has_value(); }, waitMs);
    if (!out->has_value()) {
        // qFail records the failure but does not leave the calling test, which continues with the
        // default response returned here.
        QTest::qFail("request did not finish", __FILE__, __LINE__);
        return {};
    }
    return **out;
}

HttpRequest getRequest(const QString &url)
{
    HttpRequest r;
    r.url = url;
    return r;
}

// One CA for the whole process, trusted once.
TestCa &trustedCa()
{
    static TestCa ca;
    return ca;
}

} // namespace

class TstHttpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before the other slots, so the TLS tests can rely on the CA whatever their order or
    // selection.
    void initTestCase() { trustedCa().trustInThisProcess(); }

    void productionDefaults()
    {
        // Guards the values that a client gets when nothing is configured. The body cap works out
        // at 67,108,864 bytes.
        const HttpClient::Options o;
        QCOMPARE(o.connectTimeoutMs, 15'000);
        QCOMPARE(o.receiveTimeoutMs, 15'000);
        QCOMPARE(o.maxBodyBytes, 64LL * 1024 * 1024);
        QVERIFY(o.followRedirects);
        QVERIFY(!o.acceptStatus); // 2xx, checked in statusRule
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("url");
        QTest::addColumn<FormFields>("query");
        QTest::addColumn<QString>("expected");
        // The first three rows show the joining rule: base and path meet in exactly one slash,
        // whether neither, one or both of them bring it.
        QTest::newRow("path") << "http://h:1"
                              << "/a/b" << FormFields{} << "http://h:1/a/b";
        QTest::newRow("no slashes") << "http://h:1/api"
                                    << "x.php" << FormFields{} << "http://h:1/api/x.php";
        QTest::newRow("both slashes") << "http://h:1/"
                                      << "/x" << FormFields{} << "http://h:1/x";
        // A query already present in the address is kept and the fields follow after "&". They use
        // the form rules, so the blank in "2 3" becomes "+".
        QTest::newRow("query appended") << "http://h"
                                        << "/x?a=1" << FormFields{{"b", "2 3"}} << "http://h/x?a=1&b=2+3";
        // An absolute address ignores the base altogether, but the query fields are still added to
        // it.
        QTest::newRow("absolute wins") << "http://h"
                                       << "https://o/p" << FormFields{{"k", "+"}} << "https://o/p?k=%2B";
        // An empty expected text means a refusal: resolve returns an empty URL for a scheme other
        // than http(s), also when the scheme comes from the base, and for an address without a
        // host.
        QTest::newRow("file") << "http://h"
                              << "file:///etc/passwd" << FormFields{} << "";
        QTest::newRow("data") << "http://h"
                              << "data:text/plain,hi" << FormFields{} << "";
        QTest::newRow("file base") << "file:///tmp"
                                   << "/x" << FormFields{} << "";
        QTest::newRow("no host") << "http://h"
                                 << "http:///x" << FormFields{} << "";
    }
    void resolve()
    {
        QFETCH(QString, base);
        QFETCH(QString, url);
        QFETCH(FormFields, query);
        QFETCH(QString, expected);
        HttpClient client({.baseUrl = base}, nullptr, Clock::system());
        HttpRequest r;
        r.url = url;
        r.query = query;
        // The encoded form is compared because a displayed URL may show some escapes decoded,
        // which would hide a wrong encoding.
        QCOMPARE(QString::fromUtf8(client.resolve(r).toEncoded()), expected);
    }

    void queryAndFormOnTheWire()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/q", [](const RecordedRequest &) { return Reply::text("ok"); });
        HttpClient client({.baseUrl = server.baseUrl()}, nullptr, Clock::system());

        // waitFor turns the event loop while it waits, which the server needs in order to answer
        // from this same thread.
        HttpResponse r
            = QCoro::waitFor(client.get("/q", {{"k", QString::fromUtf8("a b中+/=&%")}, {"n", "1"}}));
        QVERIFY2(r.ok(), qPrintable(r.errorText));
        // The recorded target is the raw text of the request line. It proves that %2B was not
        // turned back into "+" when the address passed through QUrl.
        QCOMPARE(server.lastRequest().target, QByteArray("/q?k=a+b%E4%B8%AD%2B%2F%3D%26%25&n=1"));

        // Base64 text with "+", "/" and "=" is the sensitive case: an unescaped "+" would arrive
        // as a blank and a signature would no longer match.
        const QString base64 = QStringLiteral("q+/w==AB+c");
        r = QCoro::waitFor(client.postForm("/q", {{"sig", base64}, {"t", "x y"}}));
        QVERIFY(r.ok());
        const RecordedRequest seen = server.lastRequest();
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(seen.body, QByteArray("sig=q%2B%2Fw%3D%3DAB%2Bc&t=x+y"));
        QCOMPARE(seen.formValue("sig"), base64);
    }

    void headersOnTheWire()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/h", [](const RecordedRequest &) { return Reply::text("ok"); });
        HttpClient client({.baseUrl = server.baseUrl(), .headers = {{"X-App", "1"}, {"User-Agent", "Vorlu"}}},
                          nullptr, Clock::system());
        HttpRequest r = getRequest("/h");
        // Differs from the client's X-App only in case. Header names are case-insensitive, so the
        // request's value 2 has to replace the default 1, while User-Agent, which the request does
        // not set, stays.
        r.headers = {{"x-app", "2"}};
        r.setJson("{}");
        // Assigned after setJson, so PUT is the value that stands when the request is sent.
        r.method = "PUT";
        QVERIFY(run(client, r).ok());
        const RecordedRequest seen = server.lastRequest();
        QCOMPARE(seen.requestLine, QByteArray("PUT /h HTTP/1.1"));
        QCOMPARE(seen.header("X-App"), QByteArray("2"));
        QCOMPARE(seen.header("User-Agent"), QByteArray("Vorlu"));
        QCOMPARE(seen.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(seen.body, QByteArray("{}"));
    }

    void multipartLayout()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/up", [](const RecordedRequest &) { return Reply::text("ok"); });
        HttpClient client({.baseUrl = server.baseUrl()}, nullptr, Clock::system());
        HttpRequest r = getRequest("/up");
        r.method = "POST";
        // The first part has no file name or type and so gets neither in its header. The length 4
        // is given explicitly for the second because its data begins with a NUL and would
        // otherwise count as empty.
        r.multipart = {{"field", "value 1", {}, {}},
                       {"file", QByteArray("\x00\x01\r\n", 4), "a.bin", "application/octet-stream"}};
        QVERIFY(run(client, r).ok());
        const RecordedRequest first = server.lastRequest();
        const QByteArray type = first.header("Content-Type");
        QVERIFY2(type.startsWith("multipart/form-data; boundary="), type.constData());
        const QByteArray boundary = type.mid(type.indexOf('=') + 1);
        // A long boundary makes it very unlikely that the same characters occur inside a part,
        // which would end that part early.
        QVERIFY(boundary.size() >= 20);
        // The boundary is chosen by the client, so the expected body is built around the one it
        // announced. Each part ends with a line break before the next delimiter; the "\r\n" that
        // belongs to the file's data therefore appears in addition to it.
        const QByteArray expected = "--" + boundary
                                    + "\r\n"
                                      "Content-Disposition: form-data; name=\"field\"\r\n"
                                      "\r\n"
                                      "value 1\r\n"
                                      "--"
                                    + boundary
                                    + "\r\n"
                                      "Content-Disposition: form-data; name=\"file\"; filename=\"a.bin\"\r\n"
                                      "Content-Type: application/octet-stream\r\n"
                                      "\r\n"
                                    + QByteArray("\x00\x01\r\n", 4) + "\r\n--" + boundary + "--\r\n";
        QCOMPARE(first.body, expected);

        // The same request object is sent again, so a boundary fixed per request or per client
        // would be noticed.
        QVERIFY(run(client, r).ok());
        QVERIFY(server.lastRequest().header("Content-Type") != type); // boundary is random
    }

    void timeouts_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<qint64>("connectMs");
        QTest::addColumn<qint64>("receiveMs");
        QTest::addColumn<qint64>("firesAfterMs");
        QTest::addColumn<HttpError>("expected");
        QTest::addColumn<int>("status");
        // The shorter receive time-out must not fire while the handshake never completes.
        QTest::newRow("TLS handshake never completes")
            << true << Fault::None << 1000LL << 500LL << 1000LL << HttpError::ConnectTimeout << 0;
        // Connected: the (shorter) connect time-out no longer applies.
        QTest::newRow("accepts, never answers")
            << false << Fault::Hang << 1000LL << 5000LL << 5000LL << HttpError::ReceiveTimeout << 0;
        QTest::newRow("TLS accepts, never answers")
            << true << Fault::Hang << 1000LL << 5000LL << 5000LL << HttpError::ReceiveTimeout << 0;
        // Headers had already arrived here, so the response keeps status 200 next to its error; in
        // the rows above no answer was received and the status is 0.
        QTest::newRow("stalls after headers") << false << Fault::StallAfterHeaders << 5000LL << 1000LL
                                              << 1000LL << HttpError::ReceiveTimeout << 200;
    }
    void timeouts()
    {
        QFETCH(bool, tls);
        QFETCH(Fault, fault);
        QFETCH(qint64, connectMs);
        QFETCH(qint64, receiveMs);
        QFETCH(qint64, firesAfterMs);
        QFETCH(HttpError, expected);
        QFETCH(int, status);

        FakeClock clock;
        TestHttpServer server;
        // Fault::None is used only by the row whose TLS listener leaves the handshake open. No
        // request gets through in that row, so the route below is never asked.
        const bool handshake = fault != Fault::None;
        QVERIFY(tls ? server.listenTls(trustedCa().serverConfiguration(), 0, handshake) : server.listen());
        server.route("/slow", [fault](const RecordedRequest &) {
            Reply r = Reply::text("body never comes");
            r.fault = fault;
            return r;
        });
        HttpClient client(
            {.baseUrl = server.baseUrl(), .connectTimeoutMs = connectMs, .receiveTimeoutMs = receiveMs},
            nullptr, clock);
        // The query carries a marker so that the last check can show that the error text does not
        // repeat it.
        Result out = start(client, getRequest("/slow?token=secret"));

        // Wait (in real time) until the server has seen as much as it ever will.
        if (handshake)
            QTRY_COMPARE(server.requestCount(), 1);
        else
            QTRY_COMPARE(server.openConnections(), 1);
        // The client's wait is armed; headers sent before a stall reach it in their own time.
        QTRY_VERIFY(clock.hasDueAt(clock.monotonicMs() + firesAfterMs));
        // The pause is in real time and leaves the virtual clock alone. It lets the headers reach
        // the client, which the expected status 200 depends on.
        if (fault == Fault::StallAfterHeaders)
            QTest::qWait(150);

        // Stops one millisecond short of the limit, 999 for a limit of 1000. Events are then
        // processed so that a response completed too early would be seen by the check that
        // follows.
        clock.advance(firesAfterMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(!out->has_value());
        clock.advance(1);
        // Moving the clock triggers the time-out, but the coroutine may store its result only
        // after further events, hence the wait.
        QTRY_VERIFY(out->has_value());
        const HttpResponse &r = **out;
        QCOMPARE(r.error, expected);
        QCOMPARE(r.status, status);
        QVERIFY(!r.errorText.contains("secret"));
    }

    void receiveTimerRearmsOnProgress()
    {
        // Real time: 8 bytes 60 ms apart take ~480 ms, longer than the 300 ms receive time-out.
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/trickle", [](const RecordedRequest &) {
            Reply r = Reply::text("12345678");
            r.fault = Fault::Trickle;
            r.trickleIntervalMs = 60;
            return r;
        });
        HttpClient client({.baseUrl = server.baseUrl(), .connectTimeoutMs = 2000, .receiveTimeoutMs = 300},
                          nullptr, Clock::system());
        const HttpResponse r = run(client, getRequest("/trickle"));
        // Success here means that arriving bytes restart the wait: a limit on the whole transfer
        // would have cut it off after about five of the eight bytes.
        QVERIFY2(r.ok(), qPrintable(r.errorText));
        QCOMPARE(r.body, QByteArray("12345678"));
    }

    void tls()
    {
        TestHttpServer trusted;
        QVERIFY(trusted.listenTls(trustedCa().serverConfiguration()));
        trusted.route("/s", [](const RecordedRequest &) { return Reply::text("secure"); });
        HttpClient client({}, nullptr, Clock::system());
        HttpResponse r = run(client, getRequest(trusted.url("/s")));
        QVERIFY2(r.ok(), qPrintable(r.errorText));
        QCOMPARE(r.body, QByteArray("secure"));
        // The certificate has to be valid for the name localhost as well, because the host in the
        // address is checked against it.
        r = run(client, getRequest(QStringLiteral("https://localhost:%1/s").arg(trusted.port())));
        QVERIFY2(r.ok(), qPrintable(r.errorText));

        TestCa stranger; // never trusted
        TestHttpServer untrusted;
        QVERIFY(untrusted.listenTls(stranger.serverConfiguration()));
        untrusted.route("/s", [](const RecordedRequest &) { return Reply::text("secure"); });
        r = run(client, getRequest(untrusted.url("/s?token=secret")));
        QCOMPARE(r.error, HttpError::Tls);
        QVERIFY(r.body.isEmpty());
        QVERIFY(!r.errorText.contains("secret"));
        // The handshake fails before any HTTP is sent, so the server has recorded no request and
        // the token never left the client.
        QCOMPARE(untrusted.requestCount(), 0);
    }

    void statusRule_data()
    {
        QTest::addColumn<bool>("accept404");
        QTest::addColumn<int>("status");
        QTest::addColumn<HttpError>("expected");
        QTest::newRow("default 204") << false << 204 << HttpError::None;
        QTest::newRow("default 404") << false << 404 << HttpError::Status;
        QTest::newRow("default 500") << false << 500 << HttpError::Status;
        QTest::newRow("default 302 unfollowed") << false << 302 << HttpError::Status;
        QTest::newRow("accepting 404") << true << 404 << HttpError::None;
        QTest::newRow("accepting 404, 200") << true << 200 << HttpError::None;
        // A custom acceptStatus replaces the 2xx rule instead of adding to it: it lists 200 and
        // 404, so 201 counts as an error.
        QTest::newRow("accepting 404, 201") << true << 201 << HttpError::Status;
    }
    void statusRule()
    {
        QFETCH(bool, accept404);
        QFETCH(int, status);
        QFETCH(HttpError, expected);
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/s", [status](const RecordedRequest &) {
            // A 204 answer must not carry a body, so that row sends none and expects none.
            Reply r = Reply::text(status == 204 ? QByteArray() : "the body", status);
            r.headers.append(QPair<QByteArray, QByteArray>("X-Kept", "yes"));
            return r;
        });
        // Redirects are switched off so that 302 reaches the status rule as an ordinary status.
        HttpClient::Options o{.baseUrl = server.baseUrl(), .followRedirects = false};
        if (accept404)
            o.acceptStatus = [](int s) { return s == 200 || s == 404; };
        HttpClient client(o, nullptr, Clock::system());
        const HttpResponse r = run(client, getRequest("/s"));
        QCOMPARE(r.error, expected);
        QCOMPARE(r.status, status);
        // A status error does not discard the answer: headers and body remain readable for callers
        // that want the server's explanation. The lower-case name also checks that lookup ignores
        // case.
        QCOMPARE(r.header("x-kept"), QByteArray("yes"));
        QCOMPARE(r.body, status == 204 ? QByteArray() : QByteArray("the body"));
    }

    // The one http(s) address check, as every earlier copy answered: the client, the proxy,
    // the script engine and the image provider parse tolerantly; the DLNA reader strictly,
    // which refuses the characters strict parsing rejects.
    void isHttpAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tolerant");
        QTest::addColumn<bool>("strict");
        QTest::newRow("http") << "http://a" << true << true;
        QTest::newRow("HTTPS upper case") << "HTTPS://a/b" << true << true;
        QTest::newRow("mixed case scheme") << "HtTp://A/" << true << true;
        QTest::newRow("no host") << "http:///x" << false << false;
        QTest::newRow("ftp") << "ftp://a" << false << false;
        QTest::newRow("file") << "file:///etc/passwd" << false << false;
        QTest::newRow("javascript") << "javascript:x" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("leading blank") << " http://a" << false << false;
        // Tolerant parsing does not help here, since a blank cannot be part of a host. Further
        // down, a blank in the path is accepted because it can be encoded there.
        QTest::newRow("trailing blank on the host") << "http://a " << false << false;
        QTest::newRow("blank in the host") << "http://a b/" << false << false;
        QTest::newRow("no slashes") << "http:a" << false << false;
        // Ports end at 65535, so the whole address is invalid, not just its port.
        QTest::newRow("bad port") << "http://a:99999/" << false << false;
        QTest::newRow("IPv6") << "http://[::1]/" << true << true;
        QTest::newRow("IPv6 unclosed") << "http://[::1" << false << false;
        QTest::newRow("user info") << "https://user:pw@a/" << true << true;
        QTest::newRow("escape in the path") << "http://a/%41" << true << true;
        // Strict parsing refuses these; tolerant parsing encodes them.
        QTest::newRow("blank in the path") << "http://a/b c" << true << false;
        QTest::newRow("blank in the query") << "http://a?q=1 2" << true << false;
        QTest::newRow("blank in the fragment") << "http://a#f g" << true << false;
        QTest::newRow("broken escape") << "http://a/%zz" << true << false;
        QTest::newRow("lone percent") << "http://a/%" << true << false;
        QTest::newRow("angle brackets") << "http://a/<b>" << true << false;
        QTest::newRow("quotes") << "http://a/\"q\"" << true << false;
        QTest::newRow("braces") << "http://a/{x}" << true << false;
        QTest::newRow("bar") << "http://a/b|c" << true << false;
        QTest::newRow("backslash") << "http://a/\\b" << true << false;
    }
    void isHttpAddress()
    {
        QFETCH(QString, text);
        QTEST(vorlu::isHttpAddress(text), "tolerant");
        QTEST(vorlu::isHttpAddress(text, QUrl::StrictMode), "strict");
        // QUrl parses tolerantly unless told otherwise, so the overload taking a finished QUrl has
        // to agree with the tolerant column.
        QTEST(vorlu::isHttpAddress(QUrl(text)), "tolerant");
    }

    void onlyHttpSchemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << "file:///etc/hostname";
        QTest::newRow("qrc") << "qrc:/qt-project.org/qmessagebox/images/qtlogo-64.png";
        QTest::newRow("data") << "data:text/plain;base64,aGk=";
        QTest::newRow("ftp") << "ftp://127.0.0.1/x";
        // Schemes are case-insensitive; a plain text comparison with "file" would miss this one.
        QTest::newRow("upper-case FILE") << "FILE:///etc/hostname";
    }
    void onlyHttpSchemes()
    {
        QFETCH(QString, url);
        HttpClient client({.baseUrl = "http://127.0.0.1:1"}, nullptr, Clock::system());
        const HttpResponse r = run(client, getRequest(url));
        // Refusals are reported as an ordinary response with a Connection error and status 0, so
        // callers need no separate path for them.
        QCOMPARE(r.error, HttpError::Connection);
        QCOMPARE(r.status, 0);
        QVERIFY(r.body.isEmpty());
        // openStream has no response object to put an error in and returns null for a refused
        // address; callers must check before using the reply.
        QVERIFY(client.openStream(getRequest(url)) == nullptr);
    }

    void redirects()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        // The target is relative and has to be resolved against the address that sent it.
        server.route("/from", [](const RecordedRequest &) { return Reply::redirect("/to?x=1"); });
        server.route("/to", [](const RecordedRequest &) { return Reply::text("arrived"); });
        server.route("/evil",
                     [](const RecordedRequest &) { return Reply::redirect("file:///etc/hostname"); });
        HttpClient client({.baseUrl = server.baseUrl()}, nullptr, Clock::system());
        HttpResponse r = run(client, getRequest("/from"));
        QVERIFY2(r.ok(), qPrintable(r.errorText));
        QCOMPARE(r.body, QByteArray("arrived"));
        // The response reports the address finally reached, not the one requested.
        QCOMPARE(r.url.path(), QStringLiteral("/to"));
        r = run(client, getRequest("/evil"));
        // The scheme rule holds for redirect targets too, so a server cannot send the client to a
        // local file.
        QCOMPARE(r.error, HttpError::Connection);
        QVERIFY(r.body.isEmpty());
    }

    void interceptors()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        // Only POST on /rewritten is routed, so the "posted" answer proves that the changes to
        // method and address were made before sending.
        server.route("POST", "/rewritten", [](const RecordedRequest &) { return Reply::text("posted"); });
        HttpClient client({.baseUrl = server.baseUrl()}, nullptr, Clock::system());
        client.setRequestInterceptor([](HttpRequest &r) -> QCoro::Task<void> {
            // Suspending here shows that the client waits for the interceptor to finish before it
            // builds the network request.
            co_await Clock::system().sleep(5); // really asynchronous
            r.method = "POST";
            r.url = "/rewritten";
            // Appended after the existing q=v, and encoded later with the rest of the query: "a+b"
            // appears as sign=a%2Bb on the request line.
            r.query.append(QPair<QString, QString>("sign", "a+b"));
            r.setForm({{"q", r.query.first().second}});
            r.extras.insert("added", 7);
        });
        QByteArray seenMethod;
        QVariantMap seenExtras;
        client.setReplyInterceptor([&](const HttpRequest &req, HttpResponse &resp) -> QCoro::Task<void> {
            // The reply interceptor is given the request as rewritten, so it sees POST and not the
            // original method.
            seenMethod = req.method;
            seenExtras = resp.extras;
            // Changes to the response are made in place and reach the caller: "posted" comes back
            // as "POSTED".
            resp.body = resp.body.toUpper();
            co_return;
        });
        HttpRequest r = getRequest("/original");
        r.query = {{"q", "v"}};
        r.extras.insert("id", "req-1");
        const HttpResponse resp = run(client, r);
        QVERIFY2(resp.ok(), qPrintable(resp.errorText));
        QCOMPARE(resp.body, QByteArray("POSTED"));
        QCOMPARE(seenMethod, QByteArray("POST"));
        QCOMPARE(seenExtras.value("id").toString(), QStringLiteral("req-1"));
        QCOMPARE(seenExtras.value("added").toInt(), 7);
        // Extras never go on the wire; they travel from request to response, including the entry
        // added on the way, so a caller can match an answer to its request.
        QCOMPARE(resp.extras, seenExtras);
        const RecordedRequest seen = server.lastRequest();
        QCOMPARE(seen.requestLine, QByteArray("POST /rewritten?q=v&sign=a%2Bb HTTP/1.1"));
        QCOMPARE(seen.body, QByteArray("q=v"));
    }

    void bodyCap_data()
    {
        QTest::addColumn<qint64>("clientCap");
        // An empty optional leaves the client's cap in force, while a value takes its place. Zero
        // means no cap, on the client as well as on the request.
        QTest::addColumn<std::optional<qint64>>("requestCap");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<HttpError>("expected");
        // The cap is inclusive: 100 bytes pass with a cap of 100, and 101 do not.
        QTest::newRow("at the cap") << 100LL << std::optional<qint64>() << 100 << false << HttpError::None;
        QTest::newRow("over the cap")
            << 100LL << std::optional<qint64>() << 101 << false << HttpError::TooLarge;
        // A chunked answer declares no length in advance, so the cap can only be enforced by
        // counting bytes as they arrive.
        QTest::newRow("chunked over the cap")
            << 100LL << std::optional<qint64>() << 300 << true << HttpError::TooLarge;
        QTest::newRow("request cap tighter")
            << 1000LL << std::optional<qint64>(10) << 50 << false << HttpError::TooLarge;
        // A request can also loosen the limit: its 0 overrides the client's 10 and all 5000 bytes
        // are delivered.
        QTest::newRow("request lifts cap")
            << 10LL << std::optional<qint64>(0) << 5000 << false << HttpError::None;
        QTest::newRow("large body, no cap")
            << 0LL << std::optional<qint64>() << 3'000'000 << false << HttpError::None;
    }
    void bodyCap()
    {
        QFETCH(qint64, clientCap);
        QFETCH(std::optional<qint64>, requestCap);
        QFETCH(int, size);
        QFETCH(bool, chunked);
        QFETCH(HttpError, expected);
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/big", [size, chunked](const RecordedRequest &) {
            Reply r = Reply::text(QByteArray(size, 'x'));
            r.chunked = chunked;
            return r;
        });
        HttpClient client({.baseUrl = server.baseUrl(), .maxBodyBytes = clientCap}, nullptr, Clock::system());
        HttpRequest req = getRequest("/big");
        req.maxBodyBytes = requestCap;
        const HttpResponse r = run(client, req);
        QCOMPARE(r.error, expected);
        if (expected == HttpError::None)
            QCOMPARE(r.body.size(), size);

        req.method = "HEAD"; // a declared length without a body is not over any cap
        const HttpResponse head = run(client, req);
        QVERIFY2(head.ok(), qPrintable(head.errorText));
        QVERIFY(head.body.isEmpty());
    }

    void noCookieJar()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/c", [](const RecordedRequest &) {
            Reply r = Reply::text("ok");
            r.headers.append(QPair<QByteArray, QByteArray>("Set-Cookie", "sid=1; Path=/"));
            return r;
        });
        HttpClient client({.baseUrl = server.baseUrl()}, nullptr, Clock::system());
        QVERIFY(run(client, getRequest("/c")).ok());
        // The first answer set a cookie with Path=/, so a client that stored cookies would send it
        // back on this second request.
        QVERIFY(run(client, getRequest("/c")).ok());
        QCOMPARE(server.requestCount("/c"), 2);
        QVERIFY(server.lastRequest().header("Cookie").isEmpty());
    }

    void errorTextsOmitQuery()
    {
        // Listening and closing again yields a port number on which nothing is expected to answer,
        // so the connection is refused without relying on a fixed number.
        quint16 closedPort = 0;
        {
            TestHttpServer gone;
            QVERIFY(gone.listen());
            closedPort = gone.port();
        }
        HttpClient client({}, nullptr, Clock::system());
        const HttpResponse r = run(
            client, getRequest(QStringLiteral("http://127.0.0.1:%1/x?token=secret#frag").arg(closedPort)));
        QCOMPARE(r.error, HttpError::Connection);
        // The text must say something and still leave out the query, so an empty message would not
        // count as a solution.
        QVERIFY(!r.errorText.isEmpty());
        QVERIFY2(!r.errorText.contains("secret"), qPrintable(r.errorText));

        TestHttpServer server;
        QVERIFY(server.listen());
        // Covers a second way to fail: this connection is accepted and then dropped, so the error
        // arises after the request was sent.
        server.route("/x", [](const RecordedRequest &) { return Reply::withFault(Fault::Close); });
        const HttpResponse closed = run(client, getRequest(server.url("/x?token=secret")));
        QCOMPARE(closed.error, HttpError::Connection);
        QVERIFY2(!closed.errorText.contains("secret"), qPrintable(closed.errorText));
    }

    void abortAllCancels()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/hang", [](const RecordedRequest &) { return Reply::withFault(Fault::Hang); });
        HttpClient client({.baseUrl = server.baseUrl()}, nullptr, Clock::system());
        Result out = start(client, getRequest("/hang"));
        // Waits until the server holds the request, so that abortAll meets a transfer really in
        // progress and not one still connecting.
        QTRY_COMPARE(server.requestCount(), 1);
        client.abortAll();
        QTRY_VERIFY(out->has_value());
        // Cancelling has its own error value, so callers can tell it from a lost connection or a
        // time-out.
        QCOMPARE((*out)->error, HttpError::Cancelled);
    }

    void openStreamIsNotCapped()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/stream", [](const RecordedRequest &) {
            Reply r;
            r.generatedSize = 1'000'000;
            r.generate = [](qint64 offset, qint64 length) {
                QByteArray b(length, 0);
                for (qint64 i = 0; i < length; ++i)
                    b[i] = char((offset + i) % 251);
                return b;
            };
            return r;
        });
        // The cap of 10 bytes applies to buffered responses; a stream of a million bytes must pass
        // because its data is handed on as it arrives.
        HttpClient client({.baseUrl = server.baseUrl(), .maxBodyBytes = 10}, nullptr, Clock::system());
        // The caller owns the reply. Declared after the client, it is also destroyed before it.
        std::unique_ptr<QNetworkReply> reply(client.openStream(getRequest("/stream")));
        QVERIFY(reply);
        QByteArray all;
        connect(reply.get(), &QNetworkReply::readyRead, this, [&] { all += reply->readAll(); });
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10'000);
        // Collects what may remain after the last readyRead was handled.
        all += reply->readAll();
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(all.size(), 1'000'000);
        QCOMPARE(all.at(999'999), char(999'999 % 251));
    }

    void openStreamConnectTimeout()
    {
        FakeClock clock;
        TestHttpServer server;
        // The last argument keeps the handshake from completing: the TCP connection opens, but the
        // client's connect phase never ends.
        QVERIFY(server.listenTls(trustedCa().serverConfiguration(), 0, false));
        HttpClient client({.baseUrl = server.baseUrl(), .connectTimeoutMs = 300}, nullptr, clock);
        std::unique_ptr<QNetworkReply> reply(client.openStream(getRequest("/stream")));
        // The connection must exist before the clock moves, so the time-out meets a waiting
        // handshake and not an unopened socket.
        QTRY_COMPARE(server.openConnections(), 1);
        clock.advance(300);
        QTRY_VERIFY(reply->isFinished());
        // A stream has no HttpResponse, so the precise cause is attached to the reply as a
        // property, under the name of the HttpError value.
        QCOMPARE(reply->property("vorlu.httpError").toString(), QStringLiteral("ConnectTimeout"));
    }
};

// Provides a main with a QCoreApplication and no GUI, which gives the sockets and timers their
// event loop. The .moc include after it is needed because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TstHttpClient)
#include "tst_http_client.moc"
