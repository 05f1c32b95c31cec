// Segments from plain-http upstreams, read by the proxy itself: answer shapes arriving in
// pieces, malformed and oversized heads, bodies cut short, the request the upstream sees,
// redirects (an https target through the HTTP client), kept connections, the player going
// away, the connect time-out on virtual time, the chunked decoder against every cut of its
// input, and no delayed acknowledgement paid on either side of the relay. Playlists read whole
// the same way: framings, content codings, refusals and redirects; content decoding alone.
#include "raw_http.h"
#include "split_write_server.h"
#include "test_http_server.h"

#include "fake_clock.h"
#include "proxy/hls_ad_proxy.h"
#include "proxy/upstream_http.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>

#include <algorithm>

#include <zlib.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <qcorotask.h>

using namespace vorlu;
using test::RawAnswer;
using test::rawRequest;
using test::requestText;

namespace {

// A loopback upstream answering by request path with scripted pieces, each its own TCP write a
// few milliseconds after the last, then closing the connection (unless the path is held open).
// Records every request head with its connection and counts connections the other side closed.
class ScriptedUpstream : public QObject
{
public:
    QMap<QByteArray, QList<QByteArray>> routes;
    QList<QByteArray> held;     // paths whose connection stays open after the pieces
    QList<QByteArray> dropOnce; // paths whose first request is met by closing, unanswered
    QList<QByteArray> heads;
    QList<int> connectionOf; // the connection (numbered from 1) each head came on
    int open = 0;
    int closedByPeer = 0;

    ScriptedUpstream() { m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QByteArray &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(port()) + QString::fromLatin1(path);
    }
    void start()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                serve(s);
        });
    }

private:
    void serve(QTcpSocket *s)
    {
        ++open;
        const int connection = ++m_connections;
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Shared by the socket's slots and its pending answer timers, which may fire after
        // the peer closed.
        struct Connection
        {
            QByteArray in;
            bool ours = false;
            bool closing = false;
        };
        auto c = std::make_shared<Connection>();
        connect(s, &QTcpSocket::disconnected, this, [this, s, c] {
            --open;
            closedByPeer += c->ours ? 0 : 1;
            s->deleteLater();
        });
        // Each request head on the connection is answered in turn, until an answer that the
        // server ends by closing (what comes after it is not read).
        connect(s, &QTcpSocket::readyRead, this, [this, s, c, connection] {
            QByteArray *in = &c->in;
            bool *closing = &c->closing;
            *in += s->readAll();
            for (qsizetype end = in->indexOf("\r\n\r\n"); end >= 0 && !*closing;
                 end = in->indexOf("\r\n\r\n")) {
                const QByteArray head = in->left(end);
                in->remove(0, end + 4);
                heads.append(head);
                connectionOf.append(connection);
                const QByteArray target = head.split(' ').value(1);
                const QByteArray path
                    = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
                const bool drop = dropOnce.removeOne(path);
                const QList<QByteArray> pieces = drop ? QList<QByteArray>() : routes.value(path);
                const bool hold = !drop && held.contains(path);
                *closing = !hold;
                for (int i = 0; i <= pieces.size(); ++i) {
                    QTimer::singleShot(5 * i, s, [s, pieces, i, hold, c] {
                        if (i < pieces.size()) {
                            s->write(pieces[i]);
                            s->flush();
                        } else if (!hold) {
                            c->ours = true;
                            s->disconnectFromHost();
                        }
                    });
                }
            }
        });
    }

    int m_connections = 0;
    QTcpServer m_server;
};

// Sends one request and reads until the proxy closes (the request says Connection: close).
RawAnswer request(quint16 port, const QByteArray &target, const QByteArray &extra = {},
                  const QByteArray &method = "GET")
{
    return rawRequest(port, requestText(target, port, extra, method));
}

const HlsHeaders kHeaders{{"User-Agent", "VorluTest/1"}, {"Referer", "http://ref.example/"}};

// This process's descriptor of the TCP connection between two loopback ports; -1 when none.
int connectionBetween(quint16 localPort, quint16 peerPort)
{
    for (const QString &name : QDir("/proc/self/fd").entryList(QDir::Files | QDir::System)) {
        const int fd = name.toInt();
        sockaddr_in local{}, peer{};
        socklen_t a = sizeof local, b = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &a) == 0 && local.sin_family == AF_INET
            && ntohs(local.sin_port) == localPort
            && ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &b) == 0
            && ntohs(peer.sin_port) == peerPort)
            return fd;
    }
    return -1;
}

} // namespace

class TestUpstreamRelay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void answerShapes_data();
    void answerShapes();
    void malformedAnswers_data();
    void malformedAnswers();
    void cutShort_data();
    void cutShort();
    void requestAsSent_data();
    void requestAsSent();
    void redirects_data();
    void redirects();
    void keptConnections_data();
    void keptConnections();
    void playerDisconnectAbortsUpstream();
    void keptNagleUpstreamAnswersAtOnce();
    void playerConnectionsSendAtOnce();
    void playlistsAgainAtOnce();
    void requestInTheTurnOfTheConnect();
    void connectTimeOutOnVirtualTime();
    void chunkedAnyCut_data();
    void chunkedAnyCut();
    void playlistsReadWhole_data();
    void playlistsReadWhole();
    void playlistReadOnVirtualTime_data();
    void playlistReadOnVirtualTime();
    void playlistRedirectedToHttps();
    void contentDecoding_data();
    void contentDecoding();

private:
    QByteArray target(const QByteArray &path, const HlsHeaders &headers = kHeaders) const
    {
        return targetOf(m_upstream.url(path), headers);
    }
    QByteArray targetOf(const QString &url, const HlsHeaders &headers = kHeaders) const
    {
        const QString token = HlsAdProxy::encodeToken(url, headers);
        return "/s/seg.ts?d=" + token.toLatin1() + "&k=" + m_proxy->sign(token).toLatin1();
    }
    // Scripts one answer on a fresh path.
    QByteArray script(const QList<QByteArray> &pieces, bool hold = false)
    {
        const QByteArray path = "/r" + QByteArray::number(++m_paths) + ".ts";
        m_upstream.routes.insert(path, pieces);
        if (hold)
            m_upstream.held.append(path);
        return path;
    }

    ScriptedUpstream m_upstream;
    test::TestCa m_ca;
    test::TestHttpServer m_tls;
    std::unique_ptr<HlsAdProxy> m_proxy;
    int m_paths = 0;
};

void TestUpstreamRelay::initTestCase()
{
    m_upstream.start();
    QVERIFY(m_upstream.port() != 0);
    m_ca.trustInThisProcess();
    QVERIFY(m_tls.listenTls(m_ca.serverConfiguration()));
    m_tls.route("/secure.ts", [](const test::RecordedRequest &) {
        return test::Reply::text("over tls", 200, "video/mp2t");
    });
    m_tls.route("/secure.m3u8", [](const test::RecordedRequest &) {
        return test::Reply::text("#EXTM3U\n#EXTINF:1,\nseg.ts\n", 200, "application/vnd.apple.mpegurl");
    });
    m_proxy = std::make_unique<HlsAdProxy>(Clock::system());
    QVERIFY(QCoro::waitFor(m_proxy->wrap(m_upstream.url("/x.m3u8"))).startsWith("http://127.0.0.1:"));
}

// What the player gets for each shape of upstream answer: the status, the payload and the
// forwarded headers ("Name: value" present as written, "Name:" absent).
void TestUpstreamRelay::answerShapes_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QList<QByteArray>>("headers");
    using L = QList<QByteArray>;
    const QByteArray get = "GET";
    const QByteArray chunkedHead
        = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: video/mp2t\r\n\r\n";

    QTest::newRow("Content-Length")
        << get << QByteArray()
        << L{"HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nContent-Length: 10\r\n\r\n0123456789"} << false
        << 200 << QByteArray("0123456789")
        << L{"Content-Type: video/mp2t", "Content-Length: 10", "Transfer-Encoding:", "Content-Range:"};
    QTest::newRow("Content-Length, bytes after the body left")
        << get << QByteArray() << L{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcdEXTRA"} << false << 200
        << QByteArray("abcd") << L{"Content-Length: 4", "Content-Type:"};
    QTest::newRow("Content-Length held open after the body")
        << get << QByteArray() << L{"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n", "abc"} << true << 200
        << QByteArray("abc") << L{"Content-Length: 3"};
    QTest::newRow("chunked with extensions and trailers")
        << get << QByteArray()
        << L{chunkedHead, "5;name=value\r\nhello\r\n", "6 ; x\r\n world\r\n", "0\r\nX-Trailer: t\r\n\r\n"}
        << false << 200 << QByteArray("hello world")
        << L{"Content-Type: video/mp2t", "Transfer-Encoding: chunked", "Content-Length:", "X-Trailer:"};
    QTest::newRow("chunked, size line split")
        << get << QByteArray() << L{chunkedHead, "1", "0\r\n0123456789ab", "cdef\r\n0\r\n", "\r\n"} << false
        << 200 << QByteArray("0123456789abcdef") << L{"Transfer-Encoding: chunked"};
    QTest::newRow("chunked, uppercase hex and LF-only lines")
        << get << QByteArray() << L{"HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\nA\n0123456789\n0\n\n"}
        << false << 200 << QByteArray("0123456789") << L{"Transfer-Encoding: chunked"};
    QTest::newRow("until close") << get << QByteArray()
                                 << L{"HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\n\r\n", "part one,",
                                      " part two"}
                                 << false << 200 << QByteArray("part one, part two")
                                 << L{"Transfer-Encoding: chunked", "Content-Length:"};
    QTest::newRow("HTTP/1.0 until close")
        << get << QByteArray() << L{"HTTP/1.0 200 OK\r\n\r\nold server"} << false << 200
        << QByteArray("old server") << L{"Transfer-Encoding: chunked"};
    QTest::newRow("206 with Content-Range")
        << get << QByteArray("Range: bytes=10-19\r\n")
        << L{"HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp2t\r\nContent-Range: bytes 10-19/100\r\n"
             "Content-Length: 10\r\n\r\n",
             "0123456789"}
        << false << 206 << QByteArray("0123456789")
        << L{"Content-Range: bytes 10-19/100", "Accept-Ranges: bytes", "Content-Length: 10"};
    QTest::newRow("404 forwarded with its body")
        << get << QByteArray()
        << L{"HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 7\r\n\r\nmissing"}
        << false << 404 << QByteArray("missing") << L{"Content-Type: text/plain", "Accept-Ranges:"};
    QTest::newRow("head split across writes")
        << get << QByteArray() << L{"HTTP/1.1 2", "00 OK\r\nContent-Le", "ngth: 3\r", "\n\r", "\nabc"}
        << false << 200 << QByteArray("abc") << L{"Content-Length: 3"};
    QTest::newRow("interim answer skipped")
        << get << QByteArray()
        << L{"HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"} << false
        << 200 << QByteArray("ok") << L{"Content-Length: 2"};
    QTest::newRow("folded and repeated fields")
        << get << QByteArray()
        << L{"HTTP/1.1 200 OK\r\nContent-Type: video/\r\n mp2t\r\nContent-Length: 2\r\nContent-Length: "
             "2\r\n\r\nok"}
        << false << 200 << QByteArray("ok") << L{"Content-Type: video/ mp2t", "Content-Length: 2"};
    QTest::newRow("HEAD: the length without a body")
        << QByteArray("HEAD") << QByteArray()
        << L{"HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nContent-Length: 5000\r\n\r\n"} << true << 200
        << QByteArray() << L{"Content-Length: 5000", "Content-Type: video/mp2t"};
    QTest::newRow("204 without a body") << get << QByteArray() << L{"HTTP/1.1 204 No Content\r\n\r\n"} << true
                                        << 204 << QByteArray() << L{"Transfer-Encoding: chunked"};
}

void TestUpstreamRelay::answerShapes()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, extra);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, hold);
    QFETCH(int, status);
    QFETCH(QByteArray, payload);
    QFETCH(QList<QByteArray>, headers);
    const RawAnswer a = request(m_proxy->port(), target(script(pieces, hold)), extra, method);
    QCOMPARE(a.status, status);
    bool complete = false;
    QCOMPARE(a.payload(&complete), payload);
    if (method == "HEAD")
        QVERIFY(a.body.isEmpty());
    else
        QVERIFY(complete);
    for (const QByteArray &h : headers) {
        const qsizetype colon = h.indexOf(':');
        const QByteArray name = h.left(colon), value = h.mid(colon + 1).trimmed();
        if (value.isEmpty())
            QVERIFY2(!a.has(name), name.constData());
        else
            QCOMPARE(a.header(name), value);
    }
}

// Nothing the player could take for an answer: a 502.
void TestUpstreamRelay::malformedAnswers_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("hold");
    using L = QList<QByteArray>;
    QTest::newRow("status of two digits") << L{"HTTP/1.1 20 OK\r\nContent-Length: 0\r\n\r\n"} << false;
    QTest::newRow("status beyond 599") << L{"HTTP/1.1 600 Odd\r\nContent-Length: 0\r\n\r\n"} << false;
    QTest::newRow("not HTTP/1.x") << L{"HTTP/2 200 OK\r\nContent-Length: 0\r\n\r\n"} << false;
    QTest::newRow("no status line") << L{"\r\n\r\n"} << false;
    QTest::newRow("field without colon")
        << L{"HTTP/1.1 200 OK\r\nBroken\r\nContent-Length: 0\r\n\r\n"} << false;
    QTest::newRow("space before colon") << L{"HTTP/1.1 200 OK\r\nContent-Length : 2\r\n\r\nok"} << false;
    QTest::newRow("bare CR in a field")
        << L{"HTTP/1.1 200 OK\r\nX-A: a\rb\r\nContent-Length: 0\r\n\r\n"} << false;
    QTest::newRow("NUL in a field") << L{QByteArray("HTTP/1.1 200 OK\r\nX-A: a\0b\r\n\r\n", 30)} << false;
    QTest::newRow("fold before any field") << L{"HTTP/1.1 200 OK\r\n folded\r\n\r\n"} << false;
    QTest::newRow("head over 64 KiB")
        << L{"HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(70'000, 'a') + "\r\nContent-Length: 0\r\n\r\n"}
        << false;
    QTest::newRow("unended head over 64 KiB, connection held")
        << L{"HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(70'000, 'a')} << true;
    QTest::newRow("differing Content-Length")
        << L{"HTTP/1.1 200 OK\r\nContent-Length: 2, 3\r\n\r\nok"} << false;
    QTest::newRow("signed Content-Length") << L{"HTTP/1.1 200 OK\r\nContent-Length: +2\r\n\r\nok"} << false;
    QTest::newRow("switching protocols") << L{"HTTP/1.1 101 Switching Protocols\r\n\r\n"} << false;
    QTest::newRow("closed before any answer") << L{} << false;
    QTest::newRow("closed inside the head") << L{"HTTP/1.1 200 OK\r\nContent-Le"} << false;
}

void TestUpstreamRelay::malformedAnswers()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, hold);
    const RawAnswer a = request(m_proxy->port(), target(script(pieces, hold)));
    QCOMPARE(a.status, 502);
    QCOMPARE(a.header("content-length"), QByteArray("0"));
}

// A body cut short ends the player's connection before its framing ends: never a clean end.
void TestUpstreamRelay::cutShort_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QByteArray>("received");
    using L = QList<QByteArray>;
    const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    QTest::newRow("Content-Length short")
        << L{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", QByteArray(400, 'a')} << QByteArray(400, 'a');
    QTest::newRow("chunked, closed inside a chunk")
        << L{chunkedHead, "100\r\n0123456789"} << QByteArray("0123456789");
    QTest::newRow("chunked, closed before the last chunk")
        << L{chunkedHead, "2\r\nok\r\n"} << QByteArray("ok");
    QTest::newRow("chunked, size not hex") << L{chunkedHead, "2\r\nok\r\nzz\r\n"} << QByteArray("ok");
    QTest::newRow("chunked, no CRLF after the data") << L{chunkedHead, "2\r\nokX\r\n"} << QByteArray("ok");
}

void TestUpstreamRelay::cutShort()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QByteArray, received);
    const RawAnswer a = request(m_proxy->port(), target(script(pieces)));
    QCOMPARE(a.status, 200);
    bool complete = true;
    QCOMPARE(a.payload(&complete), received);
    QVERIFY(!complete);
}

// The request head the upstream gets, line by line (the languages line depends on the system).
void TestUpstreamRelay::requestAsSent_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<HlsHeaders>("headers");
    QTest::addColumn<QList<QByteArray>>("lines");
    using L = QList<QByteArray>;
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(m_upstream.port());
    QTest::newRow("token headers and a range")
        << QByteArray("GET") << QByteArray("Range: bytes=5-\r\n")
        << HlsHeaders{{"User-Agent", "VorluTest/1"}, {"Cookie", "a=b"}, {"X-Other", "dropped"}}
        << L{"GET /q.ts?x=1&y=%20 HTTP/1.1",
             host,
             "Cache-Control: no-cache",
             "Pragma: no-cache",
             "User-Agent: VorluTest/1",
             "Cookie: a=b",
             "Range: bytes=5-",
             "Accept-Encoding: identity",
             "Connection: Keep-Alive",
             "Accept-Language:"};
    QTest::newRow("HEAD with the stack's own User-Agent")
        << QByteArray("HEAD") << QByteArray() << HlsHeaders{}
        << L{"HEAD /q.ts?x=1&y=%20 HTTP/1.1",
             host,
             "Cache-Control: no-cache",
             "Pragma: no-cache",
             "Accept-Encoding: identity",
             "Connection: Keep-Alive",
             "Accept-Language:",
             "User-Agent: Mozilla/5.0"};
}

void TestUpstreamRelay::requestAsSent()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, extra);
    QFETCH(HlsHeaders, headers);
    QFETCH(QList<QByteArray>, lines);
    m_upstream.routes.insert("/q.ts", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
    m_upstream.heads.clear();
    const RawAnswer a
        = request(m_proxy->port(), targetOf(m_upstream.url("/q.ts?x=1&y=%20"), headers), extra, method);
    QCOMPARE(a.status, 200);
    QCOMPARE(m_upstream.heads.size(), 1);
    const QList<QByteArray> sent = m_upstream.heads.first().split('\n');
    QCOMPARE(sent.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = sent[i].chopped(sent[i].endsWith('\r') ? 1 : 0);
        if (lines[i].endsWith(':'))
            QVERIFY2(line.startsWith(lines[i] + ' ') && line.size() > lines[i].size() + 1, line.constData());
        else
            QCOMPARE(line, lines[i]);
    }
}

void TestUpstreamRelay::redirects_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("upstreamRequests");
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nContent-Length: 4\r\n\r\ndone";
    m_upstream.routes.insert("/moved/b.ts", {ok});
    m_upstream.routes.insert(
        "/rel.ts", {"HTTP/1.1 302 Found\r\nLocation: moved/b.ts\r\nContent-Length: 5\r\n\r\nmoved"});
    m_upstream.routes.insert("/abs.ts", {"HTTP/1.1 301 Moved\r\nLocation: "
                                         + m_upstream.url("/moved/b.ts").toLatin1() + "\r\n\r\n"});
    // "localhost" names ::1 and 127.0.0.1; the fixture listens on the second only.
    m_upstream.routes.insert("/named.ts", {"HTTP/1.1 302 Found\r\nLocation: http://localhost:"
                                           + QByteArray::number(m_upstream.port()) + "/moved/b.ts\r\n\r\n"});
    m_upstream.routes.insert("/twice.ts",
                             {"HTTP/1.1 307 Temporary\r\nLocation: /abs.ts\r\nContent-Length: 0\r\n\r\n"});
    m_upstream.routes.insert("/loop.ts",
                             {"HTTP/1.1 302 Found\r\nLocation: /loop.ts\r\nContent-Length: 0\r\n\r\n"});
    m_upstream.routes.insert("/ftp.ts", {"HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x.ts\r\n\r\n"});
    m_upstream.routes.insert("/tls.ts",
                             {"HTTP/1.1 308 Permanent\r\nLocation: " + m_tls.url("/secure.ts").toLatin1()
                              + "\r\nContent-Length: 0\r\n\r\n"});
    m_upstream.routes.insert("/nolocation.ts", {"HTTP/1.1 302 Found\r\nContent-Length: 4\r\n\r\nnone"});
    QTest::newRow("relative target") << QByteArray("/rel.ts") << 200 << QByteArray("done") << 2;
    QTest::newRow("absolute target") << QByteArray("/abs.ts") << 200 << QByteArray("done") << 2;
    QTest::newRow("host name, next address after a refusal")
        << QByteArray("/named.ts") << 200 << QByteArray("done") << 2;
    QTest::newRow("two hops") << QByteArray("/twice.ts") << 200 << QByteArray("done") << 3;
    QTest::newRow("loop beyond the limit") << QByteArray("/loop.ts") << 502 << QByteArray() << 11;
    QTest::newRow("unsupported scheme") << QByteArray("/ftp.ts") << 502 << QByteArray() << 1;
    QTest::newRow("https target through the client")
        << QByteArray("/tls.ts") << 200 << QByteArray("over tls") << 1;
    QTest::newRow("no Location: the answer itself")
        << QByteArray("/nolocation.ts") << 302 << QByteArray("none") << 1;
}

void TestUpstreamRelay::redirects()
{
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QByteArray, payload);
    QFETCH(int, upstreamRequests);
    m_upstream.heads.clear();
    const RawAnswer a = request(m_proxy->port(), target(path));
    QCOMPARE(a.status, status);
    bool complete = false;
    QCOMPARE(a.payload(&complete), payload);
    QCOMPARE(m_upstream.heads.size(), upstreamRequests);
    for (const QByteArray &head : std::as_const(m_upstream.heads))
        QVERIFY(head.contains("\r\nUser-Agent: VorluTest/1\r\n")); // every hop keeps the headers
}

// A finished answer leaves its connection for the next segment from that server, unless the
// answer or the server ended it.
void TestUpstreamRelay::keptConnections_data()
{
    QTest::addColumn<QList<QByteArray>>("first");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<bool>("sameConnection");
    QTest::addColumn<bool>("dropSecond"); // the kept connection is closed when the next request comes
    using L = QList<QByteArray>;
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    QTest::newRow("Content-Length") << L{ok} << true << true << false;
    QTest::newRow("chunked") << L{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"}
                             << true << true << false;
    QTest::newRow("Connection: close")
        << L{"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok"} << true << false << false;
    QTest::newRow("HTTP/1.0") << L{"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"} << true << false
                              << false;
    QTest::newRow("bytes beyond the body") << L{ok + "EXTRA"} << true << false << false;
    QTest::newRow("closed by the server meanwhile") << L{ok} << false << false << false;
    QTest::newRow("closed on the next request: asked again on a new one") << L{ok} << true << true << true;
}

void TestUpstreamRelay::keptConnections()
{
    QFETCH(QList<QByteArray>, first);
    QFETCH(bool, hold);
    QFETCH(bool, sameConnection);
    QFETCH(bool, dropSecond);
    // A server of its own, so no connection of another test is at hand.
    ScriptedUpstream upstream;
    upstream.start();
    upstream.routes.insert("/first.ts", first);
    if (hold)
        upstream.held.append("/first.ts");
    upstream.routes.insert("/second.ts", {"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecond"});
    if (dropSecond)
        upstream.dropOnce.append("/second.ts");
    const RawAnswer a = request(m_proxy->port(), targetOf(upstream.url("/first.ts")));
    QCOMPARE(a.status, 200);
    QTRY_COMPARE(upstream.open, sameConnection ? 1 : 0); // the rest are closed at once
    const RawAnswer b = request(m_proxy->port(), targetOf(upstream.url("/second.ts")));
    QCOMPARE(b.status, 200);
    QCOMPARE(b.body, QByteArray("second"));
    const QList<int> expected = dropSecond ? QList<int>{1, 1, 2} : QList<int>{1, sameConnection ? 1 : 2};
    QCOMPARE(upstream.connectionOf, expected);
}

void TestUpstreamRelay::playerDisconnectAbortsUpstream()
{
    const QByteArray path
        = script({"HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n", QByteArray(1000, 'x')}, true);
    const int closedBefore = m_upstream.closedByPeer;
    QTcpSocket player;
    player.connectToHost(QHostAddress::LocalHost, m_proxy->port());
    QTRY_COMPARE(player.state(), QAbstractSocket::ConnectedState);
    player.write("GET " + target(path) + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_proxy->port())
                 + "\r\n\r\n");
    QTRY_VERIFY(player.bytesAvailable() > 1000); // the head and the first body bytes
    QCOMPARE(m_upstream.closedByPeer, closedBefore);
    player.abort();
    QTRY_COMPARE(m_upstream.closedByPeer, closedBefore + 1);
    QTRY_COMPARE(m_proxy->openConnections(), 0);
}

// An upstream that keeps its connections and writes head and body apart with Nagle's algorithm
// on holds the body until the head is acknowledged. The proxy sends each request on the kept
// connection right after the last answer, which puts its socket in the kernel's delayed-
// acknowledgement mode: without quick acknowledgements every answer waits about 40 ms (the
// least delay of an acknowledgement), with them a few. Load only slows an answer down, so the
// quickest of several tells.
void TestUpstreamRelay::keptNagleUpstreamAnswersAtOnce()
{
    QTemporaryDir dir;
    QFile segment(dir.filePath("seg.ts"));
    QVERIFY(segment.open(QIODevice::WriteOnly));
    segment.write(QByteArray(1000, 's'));
    segment.close();
    test::SplitWriteServer upstream(dir.path(), {.noDelay = false, .keepAlive = true});
    const QByteArray t = targetOf(upstream.url("/seg.ts"));
    QCOMPARE(request(m_proxy->port(), t).status, 200); // opens the kept connection
    qint64 quickest = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        const RawAnswer a = request(m_proxy->port(), t);
        quickest = std::min(quickest, timer.elapsed());
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, QByteArray(1000, 's'));
    }
    QCOMPARE(upstream.connectionCount(), 1); // every answer came on the kept connection
    QVERIFY2(quickest < 30, qPrintable(QStringLiteral("quickest answer %1 ms").arg(quickest)));
}

// The same upstream serving a playlist: a player fetches it twice in a row at the start (and
// a variant right after its master), which on the kept connection of the HTTP client would
// wait a delayed acknowledgement each time.
void TestUpstreamRelay::playlistsAgainAtOnce()
{
    QTemporaryDir dir;
    QFile playlist(dir.filePath("index.m3u8"));
    QVERIFY(playlist.open(QIODevice::WriteOnly));
    playlist.write("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nseg.ts\n#EXT-X-ENDLIST\n");
    playlist.close();
    test::SplitWriteServer upstream(dir.path(), {.noDelay = false, .keepAlive = true});
    const QString token = HlsAdProxy::encodeToken(upstream.url("/index.m3u8"), {});
    const QByteArray t = "/m?d=" + token.toLatin1() + "&k=" + m_proxy->sign(token).toLatin1();
    qint64 quickest = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        const RawAnswer a = request(m_proxy->port(), t);
        if (i > 0)
            quickest = std::min(quickest, timer.elapsed());
        QCOMPARE(a.status, 200);
        QVERIFY(a.body.contains("/s/seg.ts?d="));
    }
    QVERIFY2(quickest < 30, qPrintable(QStringLiteral("quickest playlist %1 ms").arg(quickest)));
}

// The proxy writes an answer's head and its body apart: its player connections send at once
// (TCP_NODELAY), so a player that delays its acknowledgements does not hold the body back.
void TestUpstreamRelay::playerConnectionsSendAtOnce()
{
    QTcpSocket player;
    player.connectToHost(QHostAddress::LocalHost, m_proxy->port());
    QTRY_COMPARE(player.state(), QAbstractSocket::ConnectedState);
    int fd = -1;
    QTRY_VERIFY((fd = connectionBetween(m_proxy->port(), player.localPort())) >= 0);
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    QCOMPARE(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
    QCOMPARE(noDelay, 1);
}

// The request goes to the upstream in the same turn of the event loop as the connect, when the
// handshake is done by then (as on loopback), rather than a turn later on the write notifier:
// a busy event loop would add its turn to every new upstream connection.
void TestUpstreamRelay::requestInTheTurnOfTheConnect()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    QCOMPARE(::listen(listener, 4), 0);
    socklen_t length = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &length);
    const QString token
        = HlsAdProxy::encodeToken(QStringLiteral("http://127.0.0.1:%1/now.ts").arg(ntohs(a.sin_port)), {});
    QTcpSocket player;
    player.connectToHost(QHostAddress::LocalHost, m_proxy->port());
    QTRY_COMPARE(player.state(), QAbstractSocket::ConnectedState);
    player.write("GET /s/seg.ts?d=" + token.toLatin1() + "&k=" + m_proxy->sign(token).toLatin1()
                 + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_proxy->port()) + "\r\n\r\n");
    QVERIFY(player.waitForBytesWritten(1000));
    // One turn at a time until the proxy connected: by the end of that turn the request is in.
    int upstream = -1;
    for (int turn = 0; turn < 2000 && upstream < 0; ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        upstream = ::accept(listener, nullptr, nullptr);
        if (upstream < 0)
            QThread::usleep(500);
    }
    QVERIFY(upstream >= 0);
    char head[4096];
    const ssize_t n = ::recv(upstream, head, sizeof head, MSG_DONTWAIT);
    QVERIFY2(n > 0, "the request waits for another turn");
    QVERIFY(QByteArray(head, int(n)).startsWith("GET /now.ts HTTP/1.1\r\n"));
    ::close(upstream);
    ::close(listener);
}

// An upstream that never completes the TCP handshake (its accept queue is full, so the kernel
// drops the proxy's SYN): the 502 comes with the connect time-out of the injected clock.
void TestUpstreamRelay::connectTimeOutOnVirtualTime()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    QCOMPARE(::listen(listener, 0), 0);
    socklen_t length = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &length);
    QList<QTcpSocket *> fillers;
    for (int i = 0; i < 3; ++i) {
        fillers.append(new QTcpSocket(this));
        fillers.last()->connectToHost(QHostAddress::LocalHost, ntohs(a.sin_port));
    }
    QTest::qWait(50); // the kernel queues the fillers in its own time, telling nobody

    FakeClock clock;
    HlsAdProxy::Options options;
    options.connectTimeoutMs = 15'000;
    HlsAdProxy proxy(options, clock);
    QVERIFY(QCoro::waitFor(proxy.wrap(m_upstream.url("/x.m3u8"))).startsWith("http://127.0.0.1:"));
    const QString token
        = HlsAdProxy::encodeToken(QStringLiteral("http://127.0.0.1:%1/never.ts").arg(ntohs(a.sin_port)), {});
    QTcpSocket player;
    player.connectToHost(QHostAddress::LocalHost, proxy.port());
    QTRY_COMPARE(player.state(), QAbstractSocket::ConnectedState);
    player.write("GET /s/seg.ts?d=" + token.toLatin1() + "&k=" + proxy.sign(token).toLatin1()
                 + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(proxy.port())
                 + "\r\nConnection: close\r\n\r\n");
    // Virtual seconds one by one: no answer before the time-out, a 502 once it passed.
    int seconds = 0;
    while (player.bytesAvailable() == 0 && seconds < 40) {
        QTest::qWait(20); // an answer that must not come yet gets its moment of real time
        if (player.bytesAvailable() > 0)
            break;
        clock.advance(1'000);
        ++seconds;
    }
    QTRY_VERIFY(player.bytesAvailable() > 0);
    QVERIFY2(seconds >= 15, qPrintable(QString::number(seconds)));
    QVERIFY(player.readAll().startsWith("HTTP/1.1 502 "));
    qDeleteAll(fillers);
    ::close(listener);
}

// The same payload and the same end whatever pieces the encoded body arrives in.
void TestUpstreamRelay::chunkedAnyCut_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("ends");
    QTest::newRow("two chunks") << QByteArray("3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n") << QByteArray("abcde")
                                << true;
    QTest::newRow("extensions, trailers")
        << QByteArray("4;a=b;c\r\nwxyz\r\n0;last\r\nT-One: 1\r\nT-Two: 2\r\n\r\n") << QByteArray("wxyz")
        << true;
    QTest::newRow("leading zeros, mixed case")
        << QByteArray("00000b\r\nhello world\r\n0\r\n\r\n") << QByteArray("hello world") << true;
    QTest::newRow("unended") << QByteArray("5\r\nhel") << QByteArray("hel") << false;
}

void TestUpstreamRelay::chunkedAnyCut()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, payload);
    QFETCH(bool, ends);
    for (qsizetype piece = 1; piece <= encoded.size(); ++piece) {
        ChunkedDecoder decoder;
        QByteArray out;
        bool done = false;
        for (qsizetype at = 0; at < encoded.size() && !done; at += piece) {
            QByteArrayView rest = QByteArrayView(encoded).sliced(at, qMin(piece, encoded.size() - at));
            while (!rest.isEmpty()) {
                const ChunkedDecoder::Step step = decoder.next(rest);
                QVERIFY(step.status != ChunkedDecoder::Status::Malformed);
                out += step.data.toByteArray();
                rest = rest.sliced(step.consumed);
                if (step.status == ChunkedDecoder::Status::Done) {
                    done = true;
                    QVERIFY(rest.isEmpty());
                    break;
                }
            }
        }
        QCOMPARE(out, payload);
        QCOMPARE(done, ends);
    }
}

namespace {

QByteArray gzipped(const QByteArray &text)
{
    // qCompress gives a zlib stream after a four-byte length; gzip wraps the same deflate data.
    const QByteArray z = qCompress(text).mid(4);
    const QByteArray raw = z.mid(2, z.size() - 6);
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    out += raw;
    const quint32 crc
        = quint32(crc32(0, reinterpret_cast<const Bytef *>(text.constData()), uInt(text.size())));
    const quint32 size = quint32(text.size());
    for (const quint32 v : {crc, size}) {
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xff);
    }
    return out;
}

QByteArray zlibWrapped(const QByteArray &text)
{
    return qCompress(text).mid(4);
}

QByteArray rawDeflate(const QByteArray &text)
{
    const QByteArray z = zlibWrapped(text);
    return z.mid(2, z.size() - 6);
}

// `size` zero bytes, gzipped as a stream: the whole never exists here.
QByteArray gzipBomb(qint64 size)
{
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    const QByteArray zeros(64 * 1024, '\0');
    QByteArray out;
    char buffer[16 * 1024];
    for (qint64 left = size; left >= 0;) {
        const qint64 take = std::min<qint64>(left, zeros.size());
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = uInt(take);
        left -= take;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&z);
    return out;
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
qint64 statusKiB(const QByteArray &name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Sets the resident high-water mark to the present resident size (false where the system
// does not let it be reset).
bool resetResidentPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

QByteArray answerWith(const QByteArray &fields, const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\n" + fields + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
           + body;
}

const QByteArray kPlaylist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nseg.ts\n#EXT-X-ENDLIST\n";

} // namespace

// A playlist read by the proxy itself: what the player gets (200 with the segment's address
// resolved where the playlist came from, or 502) for each shape of answer.
void TestUpstreamRelay::playlistsReadWhole_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("segment"); // the first segment's upstream address, path only
    using L = QList<QByteArray>;
    const QByteArray half = kPlaylist.left(20), rest = kPlaylist.mid(20);
    QTest::newRow("Content-Length in pieces, connection kept")
        << L{"HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kPlaylist.size()) + "\r\n\r\n", half,
             rest}
        << true << 200 << "/seg.ts";
    QTest::newRow("chunked") << L{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                                  QByteArray::number(half.size(), 16) + "\r\n" + half + "\r\n",
                                  QByteArray::number(rest.size(), 16) + "\r\n" + rest + "\r\n0\r\n\r\n"}
                             << true << 200 << "/seg.ts";
    QTest::newRow("until close, HTTP/1.0")
        << L{"HTTP/1.0 200 OK\r\n\r\n", half, rest} << false << 200 << "/seg.ts";
    QTest::newRow("gzip") << L{answerWith("Content-Encoding: gzip\r\n", gzipped(kPlaylist))} << false << 200
                          << "/seg.ts";
    QTest::newRow("two gzip members")
        << L{answerWith("Content-Encoding: GZIP\r\n", gzipped(half) + gzipped(rest))} << false << 200
        << "/seg.ts";
    QTest::newRow("deflate, zlib-wrapped")
        << L{answerWith("Content-Encoding: deflate\r\n", zlibWrapped(kPlaylist))} << false << 200
        << "/seg.ts";
    QTest::newRow("deflate, raw") << L{answerWith("Content-Encoding: deflate\r\n", rawDeflate(kPlaylist))}
                                  << false << 200 << "/seg.ts";
    QTest::newRow("identity") << L{answerWith("Content-Encoding: identity\r\n", kPlaylist)} << false << 200
                              << "/seg.ts";
    QTest::newRow("redirect: resolved where it came from")
        << L{"HTTP/1.1 302 Found\r\nLocation: /moved/index.m3u8\r\nContent-Length: 0\r\n\r\n"} << true << 200
        << "/moved/seg.ts";
    QTest::newRow("upstream 404") << L{"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"} << false
                                  << 502 << QString();
    QTest::newRow("cut short") << L{"HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n", half} << false << 502
                               << QString();
    QTest::newRow("gzip cut short") << L{answerWith("Content-Encoding: gzip\r\n",
                                                    gzipped(kPlaylist).chopped(9))}
                                    << false << 502 << QString();
    QTest::newRow("gzip, garbage after the end")
        << L{answerWith("Content-Encoding: gzip\r\n", gzipped(kPlaylist) + "junk")} << false << 502
        << QString();
    QTest::newRow("coding not asked for")
        << L{answerWith("Content-Encoding: br\r\n", kPlaylist)} << false << 502 << QString();
    QTest::newRow("not UTF-8") << L{answerWith({}, "#EXTM3U\n#EXTINF:1,\xe9t\xe9\nseg.ts\n")} << false << 502
                               << QString();
    QTest::newRow("malformed head") << L{"HTTP/1.1 20 OK\r\nContent-Length: 0\r\n\r\n"} << false << 502
                                    << QString();
}

void TestUpstreamRelay::playlistsReadWhole()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, hold);
    QFETCH(int, status);
    QFETCH(QString, segment);
    const QByteArray path = "/p" + QByteArray::number(++m_paths) + ".m3u8";
    m_upstream.routes.insert(path, pieces);
    m_upstream.routes.insert("/moved/index.m3u8", {answerWith({}, kPlaylist)});
    if (hold)
        m_upstream.held.append(path);
    m_upstream.heads.clear();
    const QString token = HlsAdProxy::encodeToken(m_upstream.url(path), kHeaders);
    const QByteArray t = "/m?d=" + token.toLatin1() + "&k=" + m_proxy->sign(token).toLatin1();
    const RawAnswer a = request(m_proxy->port(), t);
    QCOMPARE(a.status, status);
    QVERIFY(!m_upstream.heads.isEmpty());
    QVERIFY(m_upstream.heads.first().contains("\r\nUser-Agent: VorluTest/1\r\n"));
    QVERIFY(m_upstream.heads.first().contains("\r\nAccept-Encoding: gzip, deflate\r\n"));
    if (status != 200) {
        QVERIFY(a.body.isEmpty());
        return;
    }
    QCOMPARE(a.header("content-type"), QByteArray("application/vnd.apple.mpegurl"));
    const QList<QByteArray> lines = a.body.split('\n');
    const QByteArray address = lines.value(lines.indexOf("#EXTINF:1,") + 1);
    QVERIFY2(address.startsWith("/s/seg.ts?d="), address.constData());
    const QByteArray d = address.mid(12, address.indexOf('&') - 12);
    QCOMPARE(HlsAdProxy::decodeUrl(QString::fromLatin1(d)), m_upstream.url(segment.toLatin1()));
}

// A playlist whose upstream answers in pieces at virtual times: no answer before it is due,
// then the one due. The wait for the next bytes restarts with each piece, the head's too, at
// the virtual time it is read; an answer past the playlist cap fails at once, without the
// rest of it or a time-out.
void TestUpstreamRelay::playlistReadOnVirtualTime_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces"); // the first at once, then one per gap
    QTest::addColumn<qint64>("gapMs");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("answeredAtMs");
    using L = QList<QByteArray>;
    const QByteArray length
        = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kPlaylist.size()) + "\r\n\r\n";
    QTest::newRow("head, then nothing")
        << L{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n#EXTM3U\n"} << qint64(0) << 502 << qint64(15'000);
    QTest::newRow("three pieces 10 s apart")
        << L{length + kPlaylist.left(10), kPlaylist.mid(10, 20), kPlaylist.mid(30)} << qint64(10'000) << 200
        << qint64(20'000);
    QTest::newRow("17 MiB of a longer answer, connection held")
        << L{"HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(32 * 1024 * 1024) + "\r\n\r\n"
             + QByteArray(17 * 1024 * 1024, '#')}
        << qint64(0) << 502 << qint64(0);
}

void TestUpstreamRelay::playlistReadOnVirtualTime()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(qint64, gapMs);
    QFETCH(int, status);
    QFETCH(qint64, answeredAtMs);
    FakeClock clock;
    HlsAdProxy::Options o;
    o.connectTimeoutMs = 15'000;
    HlsAdProxy proxy(o, clock);
    QVERIFY(QCoro::waitFor(proxy.wrap(m_upstream.url("/x.m3u8"))).startsWith("http://127.0.0.1:"));
    QTcpServer upstream;
    QVERIFY(upstream.listen(QHostAddress::LocalHost));
    const QString token = HlsAdProxy::encodeToken(
        QStringLiteral("http://127.0.0.1:%1/p.m3u8").arg(upstream.serverPort()), {});
    QTcpSocket player;
    player.connectToHost(QHostAddress::LocalHost, proxy.port());
    QVERIFY(player.waitForConnected(5000));
    player.write(
        requestText("/m?d=" + token.toLatin1() + "&k=" + proxy.sign(token).toLatin1(), proxy.port()));
    QTRY_VERIFY(upstream.hasPendingConnections());
    std::unique_ptr<QTcpSocket> up(upstream.nextPendingConnection());
    QByteArray head;
    QTRY_VERIFY((head += up->readAll()).contains("\r\n\r\n"));
    QVERIFY(head.startsWith("GET /p.m3u8 HTTP/1.1\r\n"));
    // The proxy's end of the upstream connection: what it has not read yet.
    const int proxySide = connectionBetween(up->peerPort(), upstream.serverPort());
    QVERIFY(proxySide >= 0);
    const auto unread = [proxySide] {
        int n = -1;
        ::ioctl(proxySide, FIONREAD, &n);
        return n;
    };
    const auto noAnswerYet = [&player] {
        QTest::qWait(20); // an answer that must not come yet gets its moment of real time
        return player.bytesAvailable() == 0 && player.state() == QAbstractSocket::ConnectedState;
    };

    qint64 now = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            clock.advance(gapMs - 1);
            QVERIFY2(noAnswerYet(), qPrintable(QString::number(now + gapMs - 1)));
            clock.advance(1);
            now += gapMs;
        }
        up->write(pieces[i]);
        if (i + 1 < pieces.size() || answeredAtMs > now) {
            // Read by the proxy at this virtual time, before the clock moves on.
            QVERIFY(up->waitForBytesWritten(5000));
            QTRY_COMPARE(unread(), 0);
        }
    }
    if (answeredAtMs > now) {
        clock.advance(answeredAtMs - now - 1);
        QVERIFY(noAnswerYet());
        clock.advance(1);
    }
    // The answer, then the close the request asked for.
    QTRY_VERIFY_WITH_TIMEOUT(player.state() != QAbstractSocket::ConnectedState, 20'000);
    const QByteArray answer = player.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), answer.left(40).constData());
    if (status == 200)
        QVERIFY2(answer.contains("#EXTINF:1,\n/s/seg.ts?d="), answer.constData());
}

// An https playlist a redirect leads to is read by the HTTP client, and resolved there.
void TestUpstreamRelay::playlistRedirectedToHttps()
{
    const QByteArray path = "/p" + QByteArray::number(++m_paths) + ".m3u8";
    m_upstream.routes.insert(path, {"HTTP/1.1 302 Found\r\nLocation: " + m_tls.url("/secure.m3u8").toLatin1()
                                    + "\r\nContent-Length: 0\r\n\r\n"});
    const QString token = HlsAdProxy::encodeToken(m_upstream.url(path), kHeaders);
    const RawAnswer a
        = request(m_proxy->port(), "/m?d=" + token.toLatin1() + "&k=" + m_proxy->sign(token).toLatin1());
    QCOMPARE(a.status, 200);
    const QList<QByteArray> lines = a.body.split('\n');
    const QByteArray address = lines.value(lines.indexOf("#EXTINF:1,") + 1);
    const QByteArray d = address.mid(12, address.indexOf('&') - 12);
    QCOMPARE(HlsAdProxy::decodeUrl(QString::fromLatin1(d)), m_tls.url("/seg.ts"));
}

// Content codings undone alone, with the cap on what they decode to.
void TestUpstreamRelay::contentDecoding_data()
{
    QTest::addColumn<QByteArray>("coding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qsizetype>("cap");
    QTest::addColumn<bool>("decodes");
    const QByteArray text = QByteArray("#EXTINF:1,\nseg.ts\n").repeated(50);
    QTest::newRow("none") << QByteArray() << text << text.size() << true;
    QTest::newRow("identity, spaces") << QByteArray(" identity ") << text << text.size() << true;
    QTest::newRow("gzip") << QByteArray("gzip") << gzipped(text) << text.size() << true;
    QTest::newRow("x-gzip") << QByteArray("x-gzip") << gzipped(text) << text.size() << true;
    QTest::newRow("gzip over the cap") << QByteArray("gzip") << gzipped(text) << text.size() - 1 << false;
    QTest::newRow("deflate then gzip, undone last first")
        << QByteArray("deflate, gzip") << gzipped(zlibWrapped(text)) << text.size() << true;
    QTest::newRow("gzip, not gzip data") << QByteArray("gzip") << text << text.size() << false;
    QTest::newRow("empty gzip body") << QByteArray("gzip") << QByteArray() << text.size() << false;
    QTest::newRow("unknown coding") << QByteArray("compress") << text << text.size() << false;
    // 64 MiB from 64 KiB: refused once the cap is reached, never inflated whole.
    QTest::newRow("gzip bomb") << QByteArray("gzip") << gzipBomb(64 * 1024 * 1024) << qsizetype(1024 * 1024)
                               << false;
}

void TestUpstreamRelay::contentDecoding()
{
    QFETCH(QByteArray, coding);
    QFETCH(QByteArray, body);
    QFETCH(qsizetype, cap);
    QFETCH(bool, decodes);
    // The memory decoding takes: the cap, a copy of the input and a little beside.
    const bool measured = resetResidentPeak();
    const qint64 before = statusKiB("VmRSS");
    const auto out = decodeContent(coding, body, cap);
    if (measured && before > 0) {
        const qint64 grew = (statusKiB("VmHWM") - before) * 1024;
        QVERIFY2(grew < cap + body.size() + 8 * 1024 * 1024, qPrintable(QString::number(grew)));
    }
    QCOMPARE(out.has_value(), decodes);
    if (decodes)
        QCOMPARE(*out, QByteArray("#EXTINF:1,\nseg.ts\n").repeated(50));
}

QTEST_GUILESS_MAIN(TestUpstreamRelay)
#include "tst_upstream_relay.moc"
