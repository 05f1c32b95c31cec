// The HLS proxy's server against the loopback fixture server: refusals of the safe form,
// the failure table and the log lines of both, byte ranges, disconnects and redirects, the
// single start and the log of a failed one, and real players (libmpv and ffprobe) playing
// ffmpeg-made streams through it with ads removed.
#include "media_fixtures.h"
#include "raw_http.h"
#include "test_http_server.h"

#include "fake_clock.h"
#include "player/mpv_player.h"
#include "proxy/hls_ad_proxy.h"
#include "utils/form_encoder.h"

#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <qcorotask.h>

using namespace vorlu;
using test::RawAnswer;
using test::rawRequest;
using test::RecordedRequest;
using test::Reply;
using test::requestText;

namespace {

// Blocks the test but not its events: waitFor runs an event loop until the wrap has finished,
// which includes the server's start on the first playlist address.
QString wrapNow(HlsAdProxy &proxy, const QString &url, const HlsHeaders &headers = {})
{
    return QCoro::waitFor(proxy.wrap(url, headers));
}

// The path and query of a proxy address.
QByteArray targetOf(const QString &proxyUrl)
{
    const QUrl u(proxyUrl);
    return (u.path() + "?" + u.query(QUrl::FullyEncoded)).toLatin1();
}

// The first two must reach the upstream server and X-Other must not; playsThroughProxy checks all
// three on each recorded request.
const HlsHeaders kHeaders{
    {"User-Agent", "VorluTest/1"}, {"Referer", "http://ref.example/"}, {"X-Other", "no"}};

// The lines written to the proxy's category while it lives (the test's own handler still sees
// every line).
class ProxyLog
{
public:
    // The pointer is set before the handler is installed, so the first message already finds its
    // object. There is one static pointer, so only one ProxyLog may live at a time.
    ProxyLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&ProxyLog::handle);
    }
    // The old handler comes back first; clearing the pointer while handle() was still installed
    // would drop messages, as it forwards through that pointer.
    ~ProxyLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // A copy would put the previous handler back a second time and clear the pointer under the
    // object still in use.
    ProxyLog(const ProxyLog &) = delete;
    ProxyLog &operator=(const ProxyLog &) = delete;

    // Filled in step with types: entry i of both lists belongs to the same message.
    QStringList lines;
    QList<QtMsgType> types;

    // No line carries any of `secrets` (addresses, tokens, signatures).
    bool carriesNone(const QStringList &secrets) const
    {
        // Searches each line for each secret as a plain substring. Empty secrets are skipped
        // because every string contains the empty one, which would make the check fail on any
        // line.
        for (const QString &line : lines) {
            for (const QString &secret : secrets) {
                if (!secret.isEmpty() && line.contains(secret))
                    return false;
            }
        }
        return true;
    }

private:
    // Static because Qt takes a plain function pointer as handler; s_current leads from there back
    // to the object.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Only an exact category match is kept, so messages of libmpv, Qt or the fixtures do not
        // disturb the line counts in the tests.
        if (s_current && qstrcmp(context.category, "vorlu.proxy") == 0) {
            s_current->lines << message;
            s_current->types << type;
        }
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }
    static inline ProxyLog *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// What must stay out of the log for a request target: its token, its signature and the
// upstream address the token names.
QStringList secretsOf(const QByteArray &target, quint16 upstreamPort)
{
    // The upstream host with its port and the fixture path are listed for every target, even one
    // whose token cannot be decoded.
    QStringList out{QStringLiteral("127.0.0.1:%1").arg(upstreamPort), QStringLiteral("/media/")};
    // The query's values as sent and decoded, split by hand as the proxy itself reads them.
    QString d;
    // For "/m?d=ab%3D&k=xy" this adds "ab%3D", "ab=", "xy" and "xy". A target without "?" gives
    // index -1, so the whole target is taken as one pair, whose name is neither d nor k, and adds
    // nothing.
    for (const QByteArray &pair : target.mid(target.indexOf('?') + 1).split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray name = pair.left(eq), value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        if ((name != "d" && name != "k") || value.isEmpty())
            continue;
        out << QString::fromLatin1(value) << QString::fromUtf8(QByteArray::fromPercentEncoding(value));
        if (name == "d")
            d = QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    }
    // Broken tokens, such as the row with "not*base64", have no address to add; the values as sent
    // are already in the list.
    if (const auto url = HlsAdProxy::decodeUrl(d))
        out << *url;
    return out;
}

} // namespace

// The tests share one upstream server and one proxy, both set up in initTestCase; the data
// functions use that proxy too, to sign their targets. Tests that need virtual time, own limits or
// a failing start build their own proxy or HlsHttpServer instead.
class TestHlsProxy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void refusals_data();
    void refusals();
    void failureTable_data();
    void failureTable();
    void headAnswersWithoutBody();
    void playsThroughProxy_data();
    void playsThroughProxy();
    void ffprobeReadsWrappedStream();
    void byteRangeMatchesDirect();
    void playerDisconnectAbortsUpstream();
    void redirectedPlaylistPlays();
    void oneStartAndFailedBind();
    void connectionTimeBounds_data();
    void connectionTimeBounds();
    void connectionCapMakesRoom();
    void slowCallersLeaveRoomForThePlayer();
    void keepAliveServesSeveralRequests();
    void unknownLengthFraming();

private:
    QString upstream(const QString &path) const { return m_server.url(path); }

    // Declared first and so destroyed last: the server that reads files from this directory, and
    // the proxy that reads from the server, are gone before the directory is removed.
    QTemporaryDir m_dir;
    test::TestHttpServer m_server;
    std::unique_ptr<HlsAdProxy> m_proxy;
};

// Makes five kinds of stream with ffmpeg, then the routes, then the playlist with ads, and at last
// starts the shared proxy. Later tests take its port for granted.
void TestHlsProxy::initTestCase()
{
    const QString d = m_dir.path();
    QVERIFY(test::makeHls(d + "/ts", 6));
    QVERIFY(test::makeHls(d + "/fmp4", 4, {"-hls_segment_type", "fmp4"}));
    QFile key(d + "/aes/key.bin");
    // QFile does not create directories, so the path has to exist before the key is opened for
    // writing.
    QDir().mkpath(d + "/aes");
    QVERIFY(key.open(QIODevice::WriteOnly));
    // Sixteen bytes, the key length that AES-128 takes.
    key.write(QByteArray::fromHex("00112233445566778899aabbccddeeff"));
    // Closed before ffmpeg runs, since bytes still in the buffer would be missing from the key it
    // reads.
    key.close();
    QFile info(d + "/keyinfo");
    QVERIFY(info.open(QIODevice::WriteOnly));
    // ffmpeg's key info format: the first line is the address written into the playlist, the
    // second the file ffmpeg encrypts with. The relative "key.bin" resolves beside the playlist,
    // so a player has to fetch the key through the proxy as well.
    info.write("key.bin\n" + (d + "/aes/key.bin").toUtf8() + "\n");
    info.close();
    QVERIFY(test::makeHls(d + "/aes", 4, {"-hls_key_info_file", d + "/keyinfo"}));
    // single_file puts all segments into one index.ts and the playlist names byte ranges of it;
    // byteRangeMatchesDirect uses the same file.
    QVERIFY(test::makeHls(d + "/br", 4, {"-hls_flags", "single_file"}));
    QDir().mkpath(d + "/master");
    // Video and audio become two variants in one group, each with its own playlist, so a player
    // has to follow a rewritten URI attribute to get sound and a rewritten line to get the
    // picture.
    QVERIFY(test::runFfmpeg({"-f",
                             "lavfi",
                             "-i",
                             test::patternFilter(4),
                             "-f",
                             "lavfi",
                             "-i",
                             "sine=frequency=440:sample_rate=44100:d=4",
                             "-map",
                             "0:v",
                             "-map",
                             "1:a",
                             "-c:v",
                             "libx264",
                             "-preset",
                             "ultrafast",
                             "-pix_fmt",
                             "yuv420p",
                             "-g",
                             "25",
                             "-c:a",
                             "aac",
                             "-f",
                             "hls",
                             "-hls_time",
                             "1",
                             "-hls_playlist_type",
                             "vod",
                             "-master_pl_name",
                             "master.m3u8",
                             "-var_stream_map",
                             "v:0,agroup:aud a:0,agroup:aud,default:yes",
                             d + "/master/stream_%v.m3u8"}));

    // Listening comes before the playlist with ads is written, because that playlist contains this
    // server's port.
    QVERIFY(m_server.listen());
    m_server.routePrefix("/media/", [d](const RecordedRequest &r) {
        // "/media/" has seven characters, so "/media/ts/index.m3u8" leads to "ts/index.m3u8" in
        // the temporary directory.
        const QString path = d + "/" + QString::fromUtf8(r.path.mid(7));
        if (!QFile::exists(path))
            return Reply::text("missing", 404);
        // Everything that is not a playlist goes out as video/mp2t, the key and the fMP4 parts
        // included.
        const QByteArray type = path.endsWith(".m3u8") ? "application/vnd.apple.mpegurl" : "video/mp2t";
        return Reply::file(path, type);
    });
    // An ad request gets a real, playable segment. A leaked ad therefore would not show as a
    // playback error but in the request log and the duration, which playsThroughProxy checks.
    m_server.routePrefix(
        "/ad/", [d](const RecordedRequest &) { return Reply::file(d + "/ts/index0.ts", "video/mp2t"); });
    // The redirect leads into another directory, so a segment name resolved against the address
    // first asked for would come out different.
    m_server.route("/moved/index.m3u8", [this](const RecordedRequest &) {
        return Reply::redirect(m_server.url("/media/ts/index.m3u8").toLatin1());
    });
    // The byte E9 opens a three-byte sequence in UTF-8 but a line end follows, so this text cannot
    // be decoded as UTF-8.
    m_server.route("/latin1.m3u8",
                   [](const RecordedRequest &) { return Reply::text("#EXTM3U\n#EXTINF:1,\xe9\nx.ts\n"); });
    m_server.route("/gone.m3u8", [](const RecordedRequest &) { return Reply::text("gone", 404); });
    // 3000 bytes sent chunked, so the proxy gets no Content-Length to pass on;
    // unknownLengthFraming relies on this.
    m_server.route("/chunked.ts", [](const RecordedRequest &) {
        Reply r = Reply::text(QByteArray(3000, 'c'), 200, "video/mp2t");
        r.chunked = true;
        return r;
    });
    m_server.route("/seg404.ts", [](const RecordedRequest &) { return Reply::text("no such segment", 404); });
    // Slow enough that the answer is still under way when playerDisconnectAbortsUpstream drops its
    // connection.
    m_server.route("/slow.ts", [](const RecordedRequest &) {
        Reply r;
        r.headers = {{"Content-Type", "video/mp2t"}};
        r.body = QByteArray(20'000, 'x');
        r.fault = test::Fault::Trickle;
        r.trickleIntervalMs = 20;
        return r;
    });

    // The advertising playlist: an ad on an "/ad/" path in the middle and a foreign-host group
    // after a discontinuity at the end; the six real seconds remain.
    QString text = QString::fromUtf8(test::readAll(d + "/ts/index.m3u8"));
    // Puts a one-second ad between the fourth and the fifth real segment. Its path starts with a
    // slash, so it resolves to /ad/spot.ts at the server's root.
    text.replace("index3.ts", "index3.ts\n#EXTINF:1.000000,\n/ad/spot.ts");
    const QString foreign = QStringLiteral("http://localhost:%1/media/ts/index0.ts").arg(m_server.port());
    // The full list is now 6 + 1 + 2 = 9 seconds long, of which 6 are to be kept.
    text.replace("#EXT-X-ENDLIST", "#EXT-X-DISCONTINUITY\n#EXTINF:1.000000,\n" + foreign
                                       + "\n#EXTINF:1.000000,\n" + foreign + "\n#EXT-X-ENDLIST");
    // Written beside index.m3u8 so that its relative segment names still resolve.
    QFile ads(d + "/ts/ads.m3u8");
    QVERIFY(ads.open(QIODevice::WriteOnly));
    ads.write(text.toUtf8());
    ads.close();

    // Constructing the proxy does not start it; the first wrap below does. Without that wrap the
    // tests that read port() at once would have no server to talk to.
    m_proxy = std::make_unique<HlsAdProxy>(Clock::system());
    QVERIFY(wrapNow(*m_proxy, upstream("/media/ts/index.m3u8")).startsWith("http://127.0.0.1:"));
    QVERIFY(m_proxy->isListening());
}

// The safe form: signature, Host, browser markers, methods, schemes.
void TestHlsProxy::refusals_data()
{
    // Each row changes one thing about a request that is otherwise accepted, so its status can be
    // put down to that one rule.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    HlsAdProxy &p = *m_proxy;
    const quint16 port = p.port();
    const QByteArray good = targetOf(wrapNow(p, upstream("/media/ts/index.m3u8")));
    const QString token = HlsAdProxy::encodeToken(upstream("/media/ts/index.m3u8"), {});
    // The token is a good one and only the signature is wrong, so the 403 cannot come from the
    // token's content.
    const QByteArray forged = "/m?d=" + token.toLatin1() + "&k=" + QByteArray(43, 'A');
    const QByteArray unsigned_ = "/m?d=" + token.toLatin1();
    const QString fileToken = HlsAdProxy::encodeToken("file:///etc/passwd", {});
    // Signed properly on purpose: the request passes the signature check and is refused for its
    // scheme, with 400 instead of 403.
    const QByteArray file = "/s/seg.ts?d=" + fileToken.toLatin1() + "&k=" + p.sign(fileToken).toLatin1();

    QTest::newRow("signed, plain") << requestText(good, port) << 200;
    QTest::newRow("Sec-Fetch-Site none") << requestText(good, port, "Sec-Fetch-Site: none\r\n") << 200;
    QTest::newRow("forged signature") << requestText(forged, port) << 403;
    QTest::newRow("no signature") << requestText(unsigned_, port) << 403;
    // Both parts are real but do not belong together; this shows that the signature is bound to
    // its token.
    QTest::newRow("signature of another token")
        << requestText("/m?d=" + token.toLatin1() + "&k=" + p.sign(fileToken).toLatin1(), port) << 403;
    // Written by hand, as requestText puts in the right Host itself.
    QTest::newRow("wrong Host") << QByteArray("GET " + good + " HTTP/1.1\r\nHost: evil.example:"
                                              + QByteArray::number(port) + "\r\nConnection: close\r\n\r\n")
                                << 403;
    QTest::newRow("no Host") << QByteArray("GET " + good + " HTTP/1.1\r\nConnection: close\r\n\r\n") << 403;
    // Even an Origin on the loopback address is refused: the header's presence is enough.
    QTest::newRow("Origin") << requestText(good, port, "Origin: http://127.0.0.1:8000\r\n") << 403;
    QTest::newRow("Sec-Fetch-Site cross-site")
        << requestText(good, port, "Sec-Fetch-Site: cross-site\r\n") << 403;
    // Three body bytes are announced but not sent; the refusal has to come without waiting for
    // them.
    QTest::newRow("POST") << requestText(good, port, "Content-Length: 3\r\n", "POST") << 405;
    QTest::newRow("OPTIONS") << requestText(good, port, {}, "OPTIONS") << 405;
    QTest::newRow("file upstream") << requestText(file, port) << 400;
    // A line that starts with a blank continues the header before it, the old folded form, which
    // the server does not take.
    QTest::newRow("folded header") << requestText(good, port, "X-A: 1\r\n  folded\r\n") << 400;
    QTest::newRow("bare LF") << QByteArray("GET " + good + " HTTP/1.1\nHost: 127.0.0.1\n\n") << 400;
    QTest::newRow("chunked request body") << requestText(good, port, "Transfer-Encoding: chunked\r\n") << 400;
    QTest::newRow("head too large") << requestText(good, port, "X-Big: " + QByteArray(20'000, 'a') + "\r\n")
                                    << 431;
    // The Host is wrong here too, yet 505 is expected and not 403: the version is judged before
    // the Host.
    QTest::newRow("HTTP/2 request line") << QByteArray("GET " + good + " HTTP/2.0\r\nHost: x\r\n\r\n") << 505;
}

// Sends the row's bytes unchanged and looks at three things: the answer's status, whether the
// upstream server was asked, and what was logged.
void TestHlsProxy::refusals()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    // The count of upstream requests has to start at zero for each row, since all rows share one
    // server.
    m_server.clearLog();
    ProxyLog log;
    const RawAnswer a = rawRequest(m_proxy->port(), request);
    QCOMPARE(a.status, status);
    if (status != 200)
        QCOMPARE(m_server.requestCount(), 0); // nothing went upstream
    // A refusal is one line with its status; nothing of the request's address in it.
    QCOMPARE(log.lines.size(), status == 200 ? 0 : 1);
    // An accepted request logs nothing, and first() must not be called on an empty list, hence the
    // condition.
    if (status != 200)
        QVERIFY2(log.lines.first().endsWith(QString::number(status)), qPrintable(log.lines.first()));
    // The second word of the request line is the target. A token appears in the log neither as
    // sent nor decoded.
    const QByteArray target = request.split(' ').value(1);
    QVERIFY2(log.carriesNone(secretsOf(target, m_server.port())), qPrintable(log.lines.join(u'\n')));
}

// The proxy's failure answers, with signed tokens.
void TestHlsProxy::failureTable_data()
{
    // Unlike in refusals_data, each token given here carries a right signature, so the failures
    // arise behind that check: in reading the token or in fetching from upstream.
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    HlsAdProxy &p = *m_proxy;
    // Signs any text, even one that is no token, which is how broken tokens get past the signature
    // check.
    auto signedTarget = [&p](const QByteArray &path, const QString &token) {
        return path + "?d=" + token.toLatin1() + "&k=" + p.sign(token).toLatin1();
    };
    // Packs raw JSON as a token. encodeToken takes an address and headers and so cannot produce
    // these malformed objects.
    auto tokenOf = [](const QByteArray &json) {
        return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding));
    };
    // A missing d gives 400, while a token without its k gives 403 in refusals: the first is a
    // malformed request, the second an unsigned one.
    QTest::newRow("/m without d") << QByteArray("/m") << 400 << QByteArray();
    QTest::newRow("/s without d") << QByteArray("/s?x=1") << 400 << QByteArray();
    // The asterisk is not in the base64url alphabet.
    QTest::newRow("d not base64url") << signedTarget("/m", "not*base64") << 400 << QByteArray();
    QTest::newRow("d not an object") << signedTarget("/m", tokenOf("[1,2]")) << 400 << QByteArray();
    QTest::newRow("d without u") << signedTarget("/s/seg.ts", tokenOf(R"({"h":{}})")) << 400 << QByteArray();
    QTest::newRow("playlist upstream 404")
        << signedTarget("/m", HlsAdProxy::encodeToken(upstream("/gone.m3u8"), {})) << 502 << QByteArray();
    QTest::newRow("playlist not UTF-8")
        << signedTarget("/m", HlsAdProxy::encodeToken(upstream("/latin1.m3u8"), {})) << 502 << QByteArray();
    // Counts on nothing listening on port 1 of the loopback address, so the connection fails.
    QTest::newRow("playlist upstream unreachable")
        << signedTarget("/m", HlsAdProxy::encodeToken("http://127.0.0.1:1/x.m3u8", {})) << 502
        << QByteArray();
    // Segments are treated differently from playlists: a 404 upstream reaches the player with its
    // status and body, while a playlist's 404 becomes an empty 502.
    QTest::newRow("segment status relayed with body")
        << signedTarget("/s/seg.ts", HlsAdProxy::encodeToken(upstream("/seg404.ts"), {})) << 404
        << QByteArray("no such segment");
}

// The body is compared too: the proxy's own failure answers are empty, and only the relayed
// segment has text.
void TestHlsProxy::failureTable()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    ProxyLog log;
    const RawAnswer a = rawRequest(m_proxy->port(), requestText(target, m_proxy->port()));
    QCOMPARE(a.status, status);
    QCOMPARE(a.body, body);
    // Each failure is told in one line, without the upstream address or the token.
    QCOMPARE(log.lines.size(), 1);
    // The extra entry is the address of the unreachable row, which has another port than the
    // fixture server that secretsOf lists.
    QVERIFY2(log.carriesNone(secretsOf(target, m_server.port()) << "127.0.0.1:1"),
             qPrintable(log.lines.join(u'\n')));
}

// HEAD must give the headers of the matching GET: a positive Content-Length, yet no byte of body
// after the head.
void TestHlsProxy::headAnswersWithoutBody()
{
    const QByteArray target = targetOf(wrapNow(*m_proxy, upstream("/media/ts/index.m3u8")));
    const RawAnswer a = rawRequest(m_proxy->port(), requestText(target, m_proxy->port(), {}, "HEAD"));
    QCOMPARE(a.status, 200);
    QVERIFY(a.header("content-length").toInt() > 0);
    QCOMPARE(a.header("content-type"), QByteArray("application/vnd.apple.mpegurl"));
    QCOMPARE(a.header("cache-control"), QByteArray("no-cache"));
    QVERIFY(a.body.isEmpty());
}

// libmpv plays the wrapped address to the end; no ad is fetched; every upstream request carries
// the token's headers; the played duration is the sum of the kept segments.
void TestHlsProxy::playsThroughProxy_data()
{
    // The expected time is that of the kept segments only: the first row's playlist is 9 seconds
    // long and 3 of them are ads.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("durationMs");
    QTest::newRow("vod ts with ads") << "/media/ts/ads.m3u8" << 6000;
    QTest::newRow("fmp4 with map") << "/media/fmp4/index.m3u8" << 4000;
    QTest::newRow("aes-128") << "/media/aes/index.m3u8" << 4000;
    QTest::newRow("byte ranges") << "/media/br/index.m3u8" << 4000;
    QTest::newRow("master with separate audio") << "/media/master/master.m3u8" << 4000;
}

// The player knows only the wrapped address. Playlists, keys, maps and segments have to come
// through rewritten addresses, so one missed by the rewrite shows as an error, a wrong duration or
// a request without the headers.
void TestHlsProxy::playsThroughProxy()
{
    QFETCH(QString, path);
    QFETCH(int, durationMs);
    const QString wrapped = wrapNow(*m_proxy, upstream(path), kHeaders);
    QVERIFY(wrapped.startsWith(QStringLiteral("http://127.0.0.1:%1/m?d=").arg(m_proxy->port())));
    // Cleared after the wrap, so the requests judged below are those of this row.
    m_server.clearLog();

    MpvPlayerOptions o;
    // No picture output is set up, as this test runs without a window.
    o.renderOutput = false;
    // Plays as fast as the data arrives rather than in real time, for the picture and for the null
    // audio output; otherwise each row would last as long as its stream.
    o.extraOptions = {{"untimed", "yes"}, {"ao-null-untimed", "yes"}};
    MpvPlayer player(o);
    // Both spies are made before open, so that an early error or change is not missed.
    QSignalSpy errors(&player, &AppPlayer::errorOccurred);
    QSignalSpy playing(&player, &AppPlayer::playingChanged);
    QCoro::waitFor(player.open(wrapped));
    // Two changes with the last one false mean that it began and then stopped. A single false,
    // reported before anything played, does not count as the end.
    QTRY_VERIFY_WITH_TIMEOUT(playing.size() >= 2 && !playing.last().at(0).toBool(), 20'000);
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().at(0).toString()));
    // Microseconds to milliseconds. With the ads left in, the first row would give about 9000 and
    // not 6000, far outside the 150 allowed.
    const qint64 duration = QCoro::waitFor(player.duration()).count() / 1000;
    QVERIFY2(qAbs(duration - durationMs) < 150, qPrintable(QString::number(duration)));
    // Tells a run to the end from one that stopped early: the last position has to lie within 300
    // ms of the expected end.
    QVERIFY(QCoro::waitFor(player.position()).count() / 1000 > durationMs - 300);

    const auto requests = m_server.requests();
    // Keeps the loop below from passing merely because there was nothing to check.
    QVERIFY(requests.size() > 3);
    for (const RecordedRequest &r : requests) {
        QVERIFY2(!r.path.startsWith("/ad/"), r.path.constData());
        // A Host of localhost would mean that a segment of the foreign group was fetched.
        QVERIFY2(!r.header("host").startsWith("localhost"), r.path.constData());
        QCOMPARE(r.header("user-agent"), QByteArray("VorluTest/1"));
        QCOMPARE(r.header("referer"), QByteArray("http://ref.example/"));
        QVERIFY(r.header("x-other").isEmpty());
    }
}

// A second client with its own playlist reader, in a process of its own, has to find the same six
// seconds.
void TestHlsProxy::ffprobeReadsWrappedStream()
{
    const QString wrapped = wrapNow(*m_proxy, upstream("/media/ts/ads.m3u8"), kHeaders);
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", wrapped});
    // Waits with events running; waitForFinished would hold this thread's event loop for as long
    // as ffprobe is at work.
    QTRY_VERIFY_WITH_TIMEOUT(probe.state() == QProcess::NotRunning, 20'000);
    QCOMPARE(probe.exitCode(), 0);
    // The output is one bare number. If ffprobe never ran or printed nothing, this gives 0 and the
    // check below fails.
    const double seconds = probe.readAllStandardOutput().trimmed().toDouble();
    QVERIFY2(qAbs(seconds - 6.0) < 0.15, qPrintable(QString::number(seconds)));
}

// Asks for the same range through the proxy and directly, then compares the bytes and the range
// headers. Both ends of a range count, so 1000-50999 is 50,000 bytes.
void TestHlsProxy::byteRangeMatchesDirect()
{
    const QString token = HlsAdProxy::encodeToken(upstream("/media/br/index.ts"), {});
    const QByteArray target = "/s/seg.ts?d=" + token.toLatin1() + "&k=" + m_proxy->sign(token).toLatin1();
    const RawAnswer viaProxy
        = rawRequest(m_proxy->port(), requestText(target, m_proxy->port(), "Range: bytes=1000-50999\r\n"));
    // Segments are asked for uncompressed, so the relayed length is true.
    QCOMPARE(m_server.lastRequest().header("accept-encoding"), QByteArray("identity"));
    // Has to come after the look at lastRequest, which this direct request would replace.
    const RawAnswer direct = rawRequest(
        m_server.port(), requestText("/media/br/index.ts", m_server.port(), "Range: bytes=1000-50999\r\n"));
    QCOMPARE(direct.status, 206);
    QCOMPARE(viaProxy.status, 206);
    QCOMPARE(viaProxy.body.size(), 50'000);
    QCOMPARE(viaProxy.body, direct.body);
    QCOMPARE(viaProxy.header("content-range"), direct.header("content-range"));
    QCOMPARE(viaProxy.header("accept-ranges"), QByteArray("bytes"));
    QCOMPARE(viaProxy.header("content-length"), QByteArray("50000"));
}

// Uses a bare socket, as rawRequest would read on until the answer ends, and this test has to
// leave in the middle of one.
void TestHlsProxy::playerDisconnectAbortsUpstream()
{
    const QString token = HlsAdProxy::encodeToken(upstream("/slow.ts"), {});
    const QByteArray target = "/s/seg.ts?d=" + token.toLatin1() + "&k=" + m_proxy->sign(token).toLatin1();
    QTcpSocket player;
    player.connectToHost(QHostAddress::LocalHost, m_proxy->port());
    QTRY_COMPARE(player.state(), QAbstractSocket::ConnectedState);
    player.write(requestText(target, m_proxy->port()));
    // Makes sure that the upstream answer is already flowing; a disconnect before that would test
    // something else.
    QTRY_VERIFY_WITH_TIMEOUT(player.bytesAvailable() > 200, 5'000); // head and some body bytes
    // Only the difference counts: earlier tests may have left idle connections, so one fewer than
    // now is the proof, not zero.
    const int during = m_server.openConnections();                  // idle keep-alive connections included
    QVERIFY(during >= 1);
    player.abort();
    // The 20 kB trickle would take 400 s; the upstream request goes at once.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), during - 1, 3'000);
    // The player's side has to be cleared away as well, not only the upstream request.
    QTRY_COMPARE(m_proxy->openConnections(), 0);
}

// Relative segment names resolve against the playlist's final address.
void TestHlsProxy::redirectedPlaylistPlays()
{
    // Checks the redirect twice: in the rewritten text, where the first segment's token is
    // decoded, and by playing the stream to its end.
    const QString wrapped = wrapNow(*m_proxy, upstream("/moved/index.m3u8"));
    const RawAnswer list = rawRequest(m_proxy->port(), requestText(targetOf(wrapped), m_proxy->port()));
    QCOMPARE(list.status, 200);
    // Takes the first line that carries a segment address; if there is none, this is empty, d
    // stays empty and the comparison below fails.
    const QString firstSegment = QString::fromUtf8(list.body).split('\n').filter("/s/seg.ts?d=").value(0);
    QString d;
    // The line holds only a path and query, so a dummy host is put in front to let QUrl take it
    // apart.
    for (const auto &[key, value] :
         formDecode(QUrl("http://x" + firstSegment).query(QUrl::FullyEncoded).toUtf8()))
        if (key == QLatin1String("d"))
            d = value;
    // Resolved against the address first asked for, this would be /moved/index0.ts, which the
    // fixture server has no route for.
    QCOMPARE(HlsAdProxy::decodeUrl(d), upstream("/media/ts/index0.ts"));

    MpvPlayerOptions o;
    o.renderOutput = false;
    // Audio is switched off, so only the picture sets the pace, and that is untimed.
    o.extraOptions = {{"untimed", "yes"}, {"aid", "no"}};
    MpvPlayer player(o);
    QSignalSpy errors(&player, &AppPlayer::errorOccurred);
    QSignalSpy playing(&player, &AppPlayer::playingChanged);
    QCoro::waitFor(player.open(wrapped));
    QTRY_VERIFY_WITH_TIMEOUT(playing.size() >= 2 && !playing.last().at(0).toBool(), 20'000);
    QVERIFY(errors.isEmpty());
    // In microseconds: at least 5.8 of the stream's 6 seconds.
    QVERIFY(QCoro::waitFor(player.duration()).count() > 5'800'000);
}

// Two halves: a proxy that starts once however many callers ask, and one whose port is taken,
// which gives addresses back unchanged.
void TestHlsProxy::oneStartAndFailedBind()
{
    HlsAdProxy proxy(Clock::system());
    QCOMPARE(wrapNow(proxy, "http://h/a.mp4"),
             QStringLiteral("http://h/a.mp4")); // no start for non-playlists
    QCOMPARE(proxy.startAttempts(), 0);
    // Both wraps are begun before either is awaited, so the second arrives while the start may
    // still be under way. It has to share that start, not make another: one attempt and the same
    // port in both addresses.
    auto first = proxy.wrap(upstream("/media/ts/index.m3u8"));
    auto second = proxy.wrap(upstream("/media/fmp4/index.m3u8"));
    const QString a = QCoro::waitFor(std::move(first));
    const QString b = QCoro::waitFor(std::move(second));
    QCOMPARE(proxy.startAttempts(), 1);
    QCOMPARE(QUrl(a).port(), QUrl(b).port());
    // Not an http address, so it comes back as given, with its leading blank.
    QCOMPARE(wrapNow(proxy, " file:///tmp/x.m3u8"), QStringLiteral(" file:///tmp/x.m3u8"));

    // Holds a port for the rest of the test, so that the second proxy cannot bind to it.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost));
    HlsAdProxy::Options options;
    options.port = taken.serverPort();
    HlsAdProxy failing(options, Clock::system());
    const QString url = upstream("/media/ts/index.m3u8");
    // Made after the first proxy was used, so only lines about the failed start are collected.
    ProxyLog log;
    QCOMPARE(wrapNow(failing, url), url);
    // Here, too, the address comes back exactly as given; the blank at its end is not trimmed.
    QCOMPARE(wrapNow(failing, url + " "), url + " ");
    QCOMPARE(failing.startAttempts(), 1); // never retried
    QVERIFY(!failing.isListening());
    // The failed start is told once, as a warning; the addresses played without it are not.
    QCOMPARE(log.types, QList<QtMsgType>{QtWarningMsg});
    QVERIFY2(log.lines.first().contains("did not start"), qPrintable(log.lines.first()));
    QVERIFY(log.carriesNone({url, QStringLiteral("127.0.0.1:%1").arg(m_server.port())}));
}

// How long a connection may hold the server without a request, on virtual time: one that
// sends nothing, or only part of a head, goes once the head bound passed; one kept after an
// answer waits the idle limit for its next head.
void TestHlsProxy::connectionTimeBounds_data()
{
    // closesAtMs counts virtual milliseconds from the connection. The clock stands still until the
    // test moves it, so the answer takes no virtual time.
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<qint64>("closesAtMs");
    QTest::newRow("sends nothing") << QByteArray() << false << qint64(5'000);
    // The blank line that ends a head is missing, so for the server this request has not fully
    // arrived.
    QTest::newRow("half a head") << QByteArray("GET /m?d=x HTTP/1.1\r\nHost: 127.0.0.1\r\n") << false
                                 << qint64(5'000);
    QTest::newRow("kept after an answer")
        << QByteArray("GET /m?d=x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << true << qint64(60'000);
}

// Runs the server without the proxy, with a handler that answers at once, so only the connection's
// own time limits are at work.
void TestHlsProxy::connectionTimeBounds()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, answered);
    QFETCH(qint64, closesAtMs);
    FakeClock clock;
    HlsHttpServer server([](HlsExchange *ex) { ex->answer(200, {}, "ok"); }, clock);
    QVERIFY(server.listen());
    QTcpSocket caller;
    caller.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(caller.waitForConnected(5'000));
    caller.write(sent);
    // The server has to have taken the connection before the clock moves; otherwise its waiting
    // time would begin later than the test assumes.
    QTRY_COMPARE(server.openConnections(), 1);
    // The idle limit applies only after an answer. Moving the clock earlier would run into the
    // shorter bound for a head.
    if (answered)
        QTRY_VERIFY(caller.bytesAvailable() > 0);

    // One millisecond before the limit, for instance 4,999 of 5,000, the connection has to be
    // open; after two more, at 5,001, it has to go.
    clock.advance(closesAtMs - 1);
    QTest::qWait(50); // a close that must not come shows over the socket only, in real time
    QCOMPARE(caller.state(), QAbstractSocket::ConnectedState);
    clock.advance(2);
    QTRY_COMPARE(caller.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(server.openConnections(), 0);
}

// At the cap the connection that has waited longest for a head makes room for a new one; only
// when every connection is busy with an answer is a new one closed at once.
void TestHlsProxy::connectionCapMakesRoom()
{
    FakeClock clock;
    HlsHttpServer::Limits limits;
    // Two is enough for both cases: one waiting connection to give up and one to keep, and later
    // two busy ones.
    limits.maxConnections = 2;
    // Exchanges put here are left unanswered, which keeps their connections busy. QPointer turns
    // null if the server deletes one.
    QList<QPointer<HlsExchange>> held;
    HlsHttpServer server(
        [&held](HlsExchange *ex) {
            if (ex->request().path == "/hold")
                held.append(ex);
            else
                ex->answer(200, {}, "ok");
        },
        limits, clock);
    QVERIFY(server.listen());
    QTcpSocket a, b;
    a.connectToHost(QHostAddress::LocalHost, server.port());
    QTRY_COMPARE(server.openConnections(), 1);
    // Makes a the older of the two by 100 ms; without it both would have waited equally long and
    // the choice would be open.
    clock.advance(100);
    b.connectToHost(QHostAddress::LocalHost, server.port());
    QTRY_COMPARE(server.openConnections(), 2);

    // A new caller is served; the one waiting longest (a) goes.
    const RawAnswer c = rawRequest(server.port(), requestText("/x", server.port()));
    QCOMPARE(c.status, 200);
    QCOMPARE(c.body, QByteArray("ok"));
    QCOMPARE(a.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(b.state(), QAbstractSocket::ConnectedState);

    // Two answers under way: nothing may go for a third.
    b.write("GET /hold HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // The caller above has been answered and closed, so d fits beside b without anything being
    // pushed out.
    QTcpSocket d;
    d.connectToHost(QHostAddress::LocalHost, server.port());
    QTRY_COMPARE(server.openConnections(), 2);
    d.write("GET /hold HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Both requests have to be with the handler before e comes; a connection still waiting for its
    // head could be closed to make room.
    QTRY_COMPARE(held.size(), 2);
    QTcpSocket e;
    e.connectToHost(QHostAddress::LocalHost, server.port());
    QTRY_COMPARE(e.state(), QAbstractSocket::UnconnectedState);
    // It is closed without any answer, not even an error status.
    QCOMPARE(e.bytesAvailable(), 0);
    QCOMPARE(b.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(d.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(server.openConnections(), 2);
}

// Many callers holding connections (some sending nothing, some half a head) do not keep the
// player out: its playlist and segment requests are answered with no virtual time passing,
// and the callers are gone once the head bound passed.
void TestHlsProxy::slowCallersLeaveRoomForThePlayer()
{
    FakeClock clock;
    const qint64 start = clock.monotonicMs();
    HlsAdProxy proxy(clock);
    const QString wrapped = wrapNow(proxy, upstream("/media/ts/index.m3u8"));
    const quint16 port = proxy.port();
    // Taken from the defaults, which this proxy uses, so the test follows if they change.
    const int cap = HlsHttpServer::Limits{}.maxConnections;
    // Half as many again as the server holds: with a cap of 8 that would be 12 callers, of which 4
    // get closed while the others arrive.
    const int callers = cap + cap / 2;
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    // Counted on the callers' side, from the state of their sockets.
    const auto closedCount = [&slow] {
        return int(std::count_if(slow.begin(), slow.end(), [](const auto &s) {
            return s->state() == QAbstractSocket::UnconnectedState;
        }));
    };
    for (int i = 0; i < callers; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, port);
        // Every second caller sends a request line and a Host but not the blank line, so its head
        // never ends.
        if (i % 2)
            s->write("GET " + targetOf(wrapped) + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port));
        slow.push_back(std::move(s));
        // Each taken by the server (one over the cap closes another) before the next comes.
        QTRY_COMPARE(proxy.openConnections() + closedCount(), i + 1);
    }
    // One caller was closed for each one over the cap, and the server is now full of connections
    // that wait for a head.
    QCOMPARE(closedCount(), callers - cap);
    QCOMPARE(proxy.openConnections(), cap);

    // The server is full at this point, so this request gets in only because a waiting caller is
    // closed for it.
    const RawAnswer list = rawRequest(port, requestText(targetOf(wrapped), port));
    QCOMPARE(list.status, 200);
    QByteArray segment;
    // Keeps the first segment line of the rewritten playlist; the file compared below is
    // index0.ts.
    for (const QByteArray &line : list.body.split('\n')) {
        if (segment.isEmpty() && line.startsWith("/s/seg.ts?d="))
            segment = line;
    }
    QVERIFY2(!segment.isEmpty(), list.body.constData());
    const RawAnswer first = rawRequest(port, requestText(segment, port));
    QCOMPARE(first.status, 200);
    QCOMPARE(first.body, test::readAll(m_dir.path() + "/ts/index0.ts"));
    // Proves that the answers did not depend on the head bound running out: no virtual time has
    // passed since the callers came.
    QCOMPARE(clock.monotonicMs(), start);

    // All the callers connected at the same virtual time, so one step of the head bound ends every
    // one that is left.
    clock.advance(HlsHttpServer::Limits{}.headMs);
    QTRY_COMPARE(closedCount(), callers);
    QTRY_COMPARE(proxy.openConnections(), 0);
}

void TestHlsProxy::keepAliveServesSeveralRequests()
{
    const QByteArray target = targetOf(wrapNow(*m_proxy, upstream("/media/ts/index.m3u8")));
    // Ends with the blank line, so it is a whole request. For the second one, chopped(2) takes the
    // last CRLF off and leaves room for the Connection header.
    const QByteArray head = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:"
                            + QByteArray::number(m_proxy->port()) + "\r\n\r\n";
    // Two requests pipelined on one connection, answered in order with Content-Length framing.
    const RawAnswer a = rawRequest(m_proxy->port(), head + head.chopped(2) + "Connection: close\r\n\r\n");
    QCOMPARE(a.status, 200);
    // rawRequest splits at the first blank line only, so a.body holds the first body and after it
    // the whole second answer. This length tells where one ends and the other begins.
    const int length = a.header("content-length").toInt();
    QVERIFY(length > 0);
    QCOMPARE(a.header("connection"), QByteArray("keep-alive"));
    // Exactly at that offset the next status line has to start; a byte too many or too few in the
    // first body would shift it.
    QVERIFY(a.body.mid(length).startsWith("HTTP/1.1 200 OK\r\n"));
}

// An upstream answer without a length goes out chunked to HTTP/1.1 and close-framed to 1.0.
void TestHlsProxy::unknownLengthFraming()
{
    // Fetches the same upstream answer twice, once for each HTTP version, and expects the same
    // 3000 bytes in two framings.
    const QString token = HlsAdProxy::encodeToken(upstream("/chunked.ts"), {});
    const QByteArray target = "/s/seg.ts?d=" + token.toLatin1() + "&k=" + m_proxy->sign(token).toLatin1();
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(m_proxy->port()) + "\r\n";
    const RawAnswer v11
        = rawRequest(m_proxy->port(), "GET " + target + " HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
    QCOMPARE(v11.status, 200);
    QCOMPARE(v11.header("transfer-encoding"), QByteArray("chunked"));
    // The chunk of size zero marks the real end; without it a player could not tell a full answer
    // from one cut off.
    QVERIFY(v11.body.endsWith("0\r\n\r\n"));
    QByteArray decoded, rest = v11.body;
    // Each chunk is a hexadecimal size, CRLF, the data and CRLF: "bb8" stands for 3000 bytes. The
    // step of eol + 2 + n + 2 skips both line ends. A size that cannot be read counts as 0 and
    // ends the loop, and the comparison below then fails.
    while (true) {
        const qsizetype eol = rest.indexOf("\r\n");
        const int n = rest.left(eol).toInt(nullptr, 16);
        if (n == 0)
            break;
        decoded += rest.mid(eol + 2, n);
        rest = rest.mid(eol + 2 + n + 2);
    }
    QCOMPARE(decoded, QByteArray(3000, 'c'));

    // HTTP/1.0 knows no chunks, so the end of the body is the end of the connection. The request
    // does not ask for a close; the server has to do it by itself.
    const RawAnswer v10 = rawRequest(m_proxy->port(), "GET " + target + " HTTP/1.0\r\n" + host + "\r\n");
    QCOMPARE(v10.status, 200);
    QVERIFY(v10.header("transfer-encoding").isEmpty());
    QCOMPARE(v10.header("connection"), QByteArray("close"));
    QCOMPARE(v10.body, QByteArray(3000, 'c'));
}

QTEST_GUILESS_MAIN(TestHlsProxy)
#include "tst_hls_proxy.moc"
