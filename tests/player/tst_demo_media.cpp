// The media fixtures and the demo backend's media: a second run makes nothing; the backend
// serves a poster, an MP4, an HLS episode and a live playlist whose window moves with its
// clock and marks each wrap; headless libmpv plays the live playlist.
#include "demo_media.h"
#include "media_fixtures.h"
#include "test_http_server.h"

#include "player/mpv_player.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <qcorotask.h>

using namespace vorlu;

namespace {

struct Got
{
    // Stays 0 when no HTTP response came, because the missing attribute converts to 0; a failed
    // connection therefore fails a comparison with 200.
    int status = 0;
    QByteArray type;
    QByteArray body;
};

// Waits for the answer in a local event loop, so events of this thread are still handled
// meanwhile. It sets no time limit of its own.
Got get(const QString &url)
{
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // The reply is read completely before it is given up for deletion, so the result owns its
    // data.
    Got g{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
          reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
    reply->deleteLater();
    return g;
}

} // namespace

class TestDemoMedia : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void secondRunMakesNothing();
    void servesMedia_data();
    void servesMedia();
    void liveWindowMovesWithTheClock();
    void libmpvPlaysTheLivePlaylist();

private:
    test::TestHttpServer m_server;
    // The clock given to installMedia() reads this member when it is called, so a case moves the
    // live window by assigning to it.
    qint64 m_nowMs = 0;
};

void TestDemoMedia::initTestCase()
{
    QVERIFY(!test::mediaFixtureDir().isEmpty());
    test::demo::installMedia(m_server, test::mediaFixtureDir(), [this] { return m_nowMs; });
    QVERIFY(m_server.listen());
}

void TestDemoMedia::secondRunMakesNothing()
{
    const QFileInfo before(test::mediaFixture("clip20.mp4"));
    QCOMPARE(test::ensureMediaFixtures(test::mediaFixtureDir()), 0);
    QCOMPARE(QFileInfo(test::mediaFixture("clip20.mp4")).lastModified(), before.lastModified());
}

void TestDemoMedia::servesMedia_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("starts");
    QTest::newRow("poster") << "/media/posters/101.jpg" << QByteArray("image/jpeg") << QByteArray("\xff\xd8");
    QTest::newRow("script poster") << "/demo/spider/site/img/104.jpg" << QByteArray("image/jpeg")
                                   << QByteArray("\xff\xd8");
    // The empty prefix matches any body, since an MP4 begins with a box length and not with a
    // fixed signature. For this row the type and the minimum size are the real checks.
    QTest::newRow("mp4") << "/media/clip8.mp4" << QByteArray("video/mp4") << QByteArray();
    QTest::newRow("hls episode") << "/media/hls/ep2.m3u8" << QByteArray("application/vnd.apple.mpegurl")
                                 << QByteArray("#EXTM3U");
    // "G" is 0x47, the sync byte that starts each MPEG transport stream packet.
    QTest::newRow("hls segment") << "/media/hls/ep2/seg_003.ts" << QByteArray("video/mp2t")
                                 << QByteArray("G");
    QTest::newRow("live") << "/media/live/cctv5.m3u8" << QByteArray("application/vnd.apple.mpegurl")
                          << QByteArray("#EXTM3U");
}

void TestDemoMedia::servesMedia()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, starts);
    const Got g = get(m_server.url(path));
    QCOMPARE(g.status, 200);
    QCOMPARE(g.type, type);
    // More than the signature has to arrive; a body of two JPEG bytes would pass the prefix check
    // alone.
    QVERIFY(g.body.size() > 16);
    QVERIFY(g.body.startsWith(starts));
}

void TestDemoMedia::liveWindowMovesWithTheClock()
{
    // Segments last 2000 ms, so 2000500 / 2000 gives 1000. The extra 500 ms keep the clock away
    // from a segment boundary.
    m_nowMs = 1000 * 2000 + 500; // segment 1000 = looped segment 4 (1000 mod 6)
    const QByteArray a = get(m_server.url("/media/live/cctv1.m3u8")).body;
    QVERIFY(a.contains("#EXT-X-MEDIA-SEQUENCE:1000\n"));
    QVERIFY(!a.contains("#EXT-X-ENDLIST"));
    QCOMPARE(a.count("#EXTINF:2.000,"), 5);
    // 4, 5, wrap, 0, 1, 2.
    QVERIFY(a.contains("cctv1/seg_005.ts\n#EXT-X-DISCONTINUITY\n#EXTINF:2.000,\ncctv1/seg_000.ts\n"));
    // The newline in the pattern keeps the DISCONTINUITY-SEQUENCE line from being counted as a
    // second tag.
    QCOMPARE(a.count("#EXT-X-DISCONTINUITY\n"), 1);
    // The wraps that lie before the window: 1000 / 6 is 166, rounded down.
    QVERIFY(a.contains("#EXT-X-DISCONTINUITY-SEQUENCE:166\n"));

    // One segment on: 1001 mod 6 is 5, so the wrap now follows the first segment.
    m_nowMs += 2000;
    const QByteArray b = get(m_server.url("/media/live/cctv1.m3u8")).body;
    QVERIFY(b.contains("#EXT-X-MEDIA-SEQUENCE:1001\n"));
    QVERIFY(b.contains("#EXTINF:2.000,\ncctv1/seg_005.ts\n#EXT-X-DISCONTINUITY\n"));
    // 1002 is 167 * 6, so the window starts at looped segment 0.
    m_nowMs += 2000; // the wrap is now the first segment: counted, no tag
    const QByteArray c = get(m_server.url("/media/live/cctv1.m3u8")).body;
    QVERIFY(c.contains("#EXT-X-DISCONTINUITY-SEQUENCE:167\n"));
    QVERIFY(!c.contains("#EXT-X-DISCONTINUITY\n"));
    // Every segment named exists.
    for (const QByteArray &line : c.split('\n')) {
        // The names are relative to the playlist, so the folder is put in front before fetching.
        if (line.endsWith(".ts"))
            QCOMPARE(get(m_server.url("/media/live/" + QString::fromLatin1(line))).status, 200);
    }
}

void TestDemoMedia::libmpvPlaysTheLivePlaylist()
{
    m_nowMs = QDateTime::currentMSecsSinceEpoch();
    QElapsedTimer since;
    since.start();
    // The handler has its own copy of the started timer, which keeps the same starting point. Each
    // request therefore sees a clock that moves on in real time, unlike the fixed one of the cases
    // above.
    m_server.route("GET", "/clocked/live.m3u8", [this, since](const test::RecordedRequest &) {
        return test::Reply::text(test::demo::livePlaylist("music", m_nowMs + since.elapsed()), 200,
                                 "application/vnd.apple.mpegurl");
    });
    // The relative segment names in the playlist resolve below /clocked/, so the live fixtures
    // must be served there too.
    m_server.routeDirectory("/clocked/", test::mediaFixture("live"));
    MpvPlayerOptions o;
    o.renderOutput = false;
    MpvPlayer player(o);
    QSignalSpy errors(&player, &AppPlayer::errorOccurred);
    // Played time: the forward steps of the position (it starts again at each wrap of the loop).
    qint64 playedUs = 0;
    // Negative until the first position arrives, which only sets the starting point.
    qint64 lastUs = -1;
    connect(&player, &AppPlayer::positionChanged, this, [&](Micros p) {
        // Counts forward steps shorter than a second: 1.9 s to 2.0 s adds 100000. A jump back or a
        // larger leap adds nothing but becomes the new starting point.
        if (lastUs >= 0 && p.count() > lastUs && p.count() - lastUs < 1'000'000)
            playedUs += p.count() - lastUs;
        lastUs = p.count();
    });
    QCoro::waitFor(player.open(m_server.url("/clocked/live.m3u8")));
    // More than three seconds cannot come from a single 2-second segment, so playback has to go on
    // into another one.
    QTRY_VERIFY_WITH_TIMEOUT(playedUs > 3'000'000, 30'000);
    QVERIFY(QCoro::waitFor(player.isPlaying()));
    QVERIFY(errors.isEmpty());
    // Awaited while the player and the counters its position handler writes to still exist.
    QCoro::waitFor(player.dispose());
}

QTEST_GUILESS_MAIN(TestDemoMedia)
#include "tst_demo_media.moc"
