// The fixture server itself: its request parser, ranges, keep-alive with pipelined and
// chunked requests, and the faults other tests rely on.
#include "test_http_server.h"
#include "test_http_server_parser.h"
#include "utils/http_client.h"

#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>

using namespace vorlu;
using namespace vorlu::test;

// Parser tests feed byte strings straight to the head and chunked-body parsers, while the
// remaining tests start their own server and look at it from outside. Range and fault tests go
// through the HTTP client, and the pipelining test uses a bare socket because it must control the
// exact bytes sent. Routes are registered as callbacks that build a reply per request, and a
// listening server has to exist before its base URL or port is used. The meta-type declaration
// lets ParseStatus travel through the test data tables.
Q_DECLARE_METATYPE(vorlu::test::ParseStatus)

namespace {

// Blocks until the coroutine finishes, but the wait runs an event loop, so socket and timer events
// on this thread are still handled meanwhile. The tests pass only a path as url and leave the host
// and port to the client's baseUrl.
HttpResponse fetch(HttpClient &client, const QString &url, HttpHeaders headers = {})
{
    HttpRequest r;
    r.url = url;
    r.headers = std::move(headers);
    return QCoro::waitFor(client.send(std::move(r)));
}

// Builds a body whose bytes depend only on their absolute position, so any slice can be checked
// without holding the whole. Offset 2 with length 3 gives "cde", and the alphabet starts again at
// offset 26.
Reply counting(qint64 size)
{
    Reply r;
    r.generatedSize = size;
    r.ranges = true;
    r.generate = [](qint64 offset, qint64 length) {
        QByteArray b(length, 0);
        for (qint64 i = 0; i < length; ++i)
            b[i] = char('a' + (offset + i) % 26);
        return b;
    };
    return r;
}

} // namespace

// A slot named with _data fills the table for the slot of the same name, which then runs once per
// row. Servers, clients and sockets are locals of each run, so no connection or request log
// carries over.
class TstHttpFixture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In rows that expect NeedMore or Bad, the last four columns are placeholders: parseHead
    // returns before fetching them. The lengths are written 0LL because a table value must have
    // exactly the column's type, and a plain 0 would be an int.
    void parseHead_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<ParseStatus>("expected");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("keepAlive");
        QTest::newRow("simple") << QByteArray("GET /a?b=c HTTP/1.1\r\nHost: x\r\n\r\n") << ParseStatus::Done
                                << QByteArray("/a?b=c") << 0LL << false << true;
        QTest::newRow("body length") << QByteArray("POST /p HTTP/1.1\r\ncontent-length: 12\r\n\r\n")
                                     << ParseStatus::Done << QByteArray("/p") << 12LL << false << true;
        // A chunked body announces no size up front, so the expected length stays 0 and the
        // chunked flag alone says that a body follows.
        QTest::newRow("chunked, close") << QByteArray("POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n"
                                                      "Connection: close\r\n\r\n")
                                        << ParseStatus::Done << QByteArray("/p") << 0LL << true << false;
        QTest::newRow("1.0 closes") << QByteArray("GET / HTTP/1.0\r\n\r\n") << ParseStatus::Done
                                    << QByteArray("/") << 0LL << false << false;
        // The blank line is skipped but still counts as consumed: 2 bytes for it plus 18 for the
        // request make the 20 that parseHead compares with the input size.
        QTest::newRow("leading blank line") << QByteArray("\r\nGET / HTTP/1.1\r\n\r\n") << ParseStatus::Done
                                            << QByteArray("/") << 0LL << false << true;
        // The last CRLF only ends the Host line. Without the empty line after it the head may
        // still grow, so this is NeedMore and not an error.
        QTest::newRow("incomplete") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n") << ParseStatus::NeedMore
                                    << QByteArray() << 0LL << false << true;
        // Two framings could disagree on where the body ends, and so on where the next pipelined
        // request starts, which is why the head is refused rather than one of them preferred.
        QTest::newRow("both framings") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\n"
                                                     "Transfer-Encoding: chunked\r\n\r\n")
                                       << ParseStatus::Bad << QByteArray() << 0LL << false << true;
        QTest::newRow("conflicting lengths") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\n"
                                                           "Content-Length: 4\r\n\r\n")
                                             << ParseStatus::Bad << QByteArray() << 0LL << false << true;
        QTest::newRow("signed length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n")
                                       << ParseStatus::Bad << QByteArray() << 0LL << false << true;
        QTest::newRow("unknown version") << QByteArray("GET / HTTP/2.0\r\n\r\n") << ParseStatus::Bad
                                         << QByteArray() << 0LL << false << true;
        QTest::newRow("space in target") << QByteArray("GET /a b HTTP/1.1\r\n\r\n") << ParseStatus::Bad
                                         << QByteArray() << 0LL << false << true;
        QTest::newRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nHost x\r\n\r\n")
                                              << ParseStatus::Bad << QByteArray() << 0LL << false << true;
        QTest::newRow("space before colon") << QByteArray("GET / HTTP/1.1\r\nHost : x\r\n\r\n")
                                            << ParseStatus::Bad << QByteArray() << 0LL << false << true;
        // There is no end of head here, so a shorter input of this form would be NeedMore. Passing
        // kMaxRequestHead turns it into Bad, which keeps a client from making the server buffer
        // without end.
        QTest::newRow("huge head") << QByteArray("GET / HTTP/1.1\r\nX: ")
                                          + QByteArray(kMaxRequestHead + 10, 'a')
                                   << ParseStatus::Bad << QByteArray() << 0LL << false << true;
    }
    void parseHead()
    {
        QFETCH(QByteArray, input);
        QFETCH(ParseStatus, expected);
        RequestHead head;
        qsizetype consumed = 0;
        QCOMPARE(parseRequestHead(input, head, consumed), expected);
        if (expected != ParseStatus::Done)
            return;
        QFETCH(QByteArray, target);
        QFETCH(qint64, length);
        QFETCH(bool, chunked);
        QFETCH(bool, keepAlive);
        // The count covers the head alone. The "body length" row announces 12 bytes that are not
        // in the input and is still Done, leaving the body to a later step.
        QCOMPARE(consumed, input.size());
        QCOMPARE(head.target, target);
        QCOMPARE(head.contentLength, length);
        QCOMPARE(head.chunked, chunked);
        QCOMPARE(head.keepAlive, keepAlive);
    }

    void parseChunked_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<ParseStatus>("expected");
        QTest::addColumn<QByteArray>("body");
        // Chunk sizes are hexadecimal and an extension after the semicolon is dropped: 3 bytes,
        // then A for 10, give a body of 13.
        QTest::newRow("two chunks") << QByteArray("3\r\nabc\r\nA;ext=1\r\n0123456789\r\n0\r\n\r\n")
                                    << ParseStatus::Done << QByteArray("abc0123456789");
        QTest::newRow("trailer") << QByteArray("1\r\nx\r\n0\r\nT: v\r\n\r\n") << ParseStatus::Done
                                 << QByteArray("x");
        QTest::newRow("partial") << QByteArray("3\r\nab") << ParseStatus::NeedMore << QByteArray();
        QTest::newRow("bad size") << QByteArray("zz\r\nab\r\n") << ParseStatus::Bad << QByteArray();
        // After the one announced byte "x" a CRLF must follow, but "y0" is found, so the size and
        // the data disagree.
        QTest::newRow("missing CRLF") << QByteArray("1\r\nxy0\r\n\r\n") << ParseStatus::Bad << QByteArray();
    }
    void parseChunked()
    {
        QFETCH(QByteArray, input);
        QFETCH(ParseStatus, expected);
        QFETCH(QByteArray, body);
        QByteArray out;
        qsizetype consumed = 0;
        QCOMPARE(parseChunkedBody(input, out, consumed), expected);
        if (expected == ParseStatus::Done) {
            QCOMPARE(out, body);
            QCOMPARE(consumed, input.size());
        }
    }

    // Every row is measured against the same ten-byte body, whose last valid offset is 9. The
    // suffix form counts from the end: "bytes=-2" starts at 10 - 2 = 8 and gives 8-9.
    void ranges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("none") << QByteArray() << 200 << QByteArray() << QByteArray("abcdefghij");
        QTest::newRow("closed") << QByteArray("bytes=2-4") << 206 << QByteArray("bytes 2-4/10")
                                << QByteArray("cde");
        QTest::newRow("open") << QByteArray("bytes=7-") << 206 << QByteArray("bytes 7-9/10")
                              << QByteArray("hij");
        QTest::newRow("suffix") << QByteArray("bytes=-2") << 206 << QByteArray("bytes 8-9/10")
                                << QByteArray("ij");
        QTest::newRow("past the end clipped")
            << QByteArray("bytes=8-100") << 206 << QByteArray("bytes 8-9/10") << QByteArray("ij");
        // Offset 10 is one past the last byte, so nothing can be served and the reply names only
        // the total size. An end past the body, as in the row above, is merely clipped.
        QTest::newRow("unsatisfiable")
            << QByteArray("bytes=10-") << 416 << QByteArray("bytes */10") << QByteArray();
        // A range unit other than bytes is ignored, giving the full body with 200 instead of an
        // error.
        QTest::newRow("not understood")
            << QByteArray("items=1-2") << 200 << QByteArray() << QByteArray("abcdefghij");
    }
    void ranges()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(QByteArray, body);

        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("abcdefghij");
        // The route hands over the file by name, so the bytes must have left this object's write
        // buffer before the first request.
        file.flush();

        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/gen", [](const RecordedRequest &) { return counting(10); });
        server.route("/file",
                     [&](const RecordedRequest &) { return Reply::file(file.fileName(), "video/mp4"); });
        // Accepting every status lets the 416 row pass the ok() check, so that its header and body
        // can be compared like those of the other rows.
        HttpClient client({.baseUrl = server.baseUrl(), .acceptStatus = [](int) { return true; }}, nullptr,
                          Clock::system());
        HttpHeaders headers;
        if (!range.isEmpty())
            headers.append({"Range", range});
        // The file holds the same ten letters as the generated body, so both reply sources must
        // give identical results for one row.
        for (const char *path : {"/gen", "/file"}) {
            const HttpResponse r = fetch(client, QString::fromLatin1(path), headers);
            QVERIFY2(r.ok(), qPrintable(r.errorText));
            QCOMPARE(r.status, status);
            QCOMPARE(r.header("Content-Range"), contentRange);
            QCOMPARE(r.body, body);
        }
    }

    void largeGeneratedBody()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/big", [](const RecordedRequest &) { return counting(20'000'000); });
        HttpClient client({.baseUrl = server.baseUrl(), .maxBodyBytes = 0}, nullptr, Clock::system());
        const HttpResponse r = fetch(client, "/big", {{"Range", "bytes=1000000-"}});
        QVERIFY2(r.ok(), qPrintable(r.errorText));
        QCOMPARE(r.body.size(), 19'000'000);
        // The first byte received is offset 1,000,000, which leaves 14 modulo 26 and so is 'o'.
        // The last is offset 19,999,999, leaving 19, so 't'. A slice shifted by one byte would
        // fail here even with the right size.
        QCOMPARE(r.body.at(0), char('a' + 1'000'000 % 26));
        QCOMPARE(r.body.back(), char('a' + 19'999'999 % 26));
    }

    void keepAlivePipelinedChunked()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/echo", [](const RecordedRequest &req) { return Reply::text(req.body); });
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QByteArray received;
        connect(&socket, &QTcpSocket::readyRead, this, [&] { received += socket.readAll(); });
        // Both requests leave in one write, before any reply, so the server must find the end of
        // the first body to see the second request. The second body arrives as two chunks of three
        // bytes, joined to "second".
        socket.write("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nfirst"
                     "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                     "3\r\nsec\r\n3\r\nond\r\n0\r\n\r\n");
        QTRY_VERIFY(received.contains("second"));
        QCOMPARE(received.count("HTTP/1.1 200 OK\r\n"), 2);
        QVERIFY(received.indexOf("first") < received.indexOf("second"));
        const QList<RecordedRequest> log = server.requests();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[1].body, QByteArray("second"));
        // An equal peer port shows that both requests came over one connection, which the next
        // check finds still open.
        QCOMPARE(log[0].peerPort, log[1].peerPort);
        QCOMPARE(server.openConnections(), 1);

        // The header line has no colon, so the parser refuses the head. The server answers 400 and
        // then closes; both ends are polled because each notices the close in its own time.
        socket.write("GET / HTTP/1.1\r\nBad Header\r\n\r\n");
        QTRY_VERIFY(received.contains("400 Bad Request"));
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE(server.openConnections(), 0);
    }

    // The kind number selects the case in the route of faults(), with 4 falling to its default
    // branch. The body column counts only where no error is expected.
    void faults_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<HttpError>("expected");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("delay") << 0 << HttpError::None << QByteArray("late");
        QTest::newRow("raw truncated") << 1 << HttpError::Connection << QByteArray();
        QTest::newRow("raw complete") << 2 << HttpError::None << QByteArray("hello");
        QTest::newRow("close") << 3 << HttpError::Connection << QByteArray();
        QTest::newRow("chunked reply") << 4 << HttpError::None << QByteArray("in three chunks");
    }
    void faults()
    {
        QFETCH(int, kind);
        QFETCH(HttpError, expected);
        QFETCH(QByteArray, body);
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/f", [kind](const RecordedRequest &) {
            switch (kind) {
            case 0: {
                Reply r = Reply::text("late");
                r.delayMs = 100;
                return r;
            }
            case 1:
                // Fifty bytes are promised and three sent, so the end of the connection cuts the
                // body short and the client must report a connection error rather than return
                // "hel" as a success.
                return Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhel");
            case 2:
                return Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
            case 3:
                return Reply::withFault(Fault::Close);
            default: {
                Reply r = Reply::text("in three chunks");
                r.chunked = true;
                return r;
            }
            }
        });
        HttpClient client({.baseUrl = server.baseUrl()}, nullptr, Clock::system());
        const HttpResponse r = fetch(client, "/f");
        QCOMPARE(r.error, expected);
        if (expected == HttpError::None)
            QCOMPARE(r.body, body);
    }
};

// Sockets and timers need an application object with an event loop but no display, so the GUI-less
// main is enough.
QTEST_GUILESS_MAIN(TstHttpFixture)
#include "tst_http_client_fixture.moc"
