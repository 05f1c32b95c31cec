// The live player on headless libmpv over the demo backend's live route: its configuration
// read back, a channel that plays, a dead address, two channels zapped on one player, an open
// replaced by the next, an open pending at dispose, the flags against the streams, and https
// channels checked against the authorities the process trusts.
#include "demo_media.h"
#include "media_fixtures.h"
#include "test_http_server.h"

#include "player/live_player.h"

#include "log_capture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <qcorotask.h>

using namespace vorlu;

namespace {

// With renderOutput off a load does not wait for a render context, so these tests can play without
// a view.
MpvLivePlayerOptions headless()
{
    MpvLivePlayerOptions o;
    o.renderOutput = false;
    return o;
}

// "ok", "quiet" is not told apart from ok by the task; a throw gives its text.
QString outcome(QCoro::Task<void> task)
{
    // The throw is turned into a value inside the coroutine, because waitFor may not return for a
    // task that throws before it first suspends. The task comes in as a parameter, not a capture,
    // so the coroutine frame owns it until it ends.
    auto run = [](QCoro::Task<void> t) -> QCoro::Task<QString> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
            co_return QString::fromUtf8(e.what());
        }
        co_return QStringLiteral("ok");
    };
    return QCoro::waitFor(run(std::move(task)));
}

} // namespace

// The slots share the server and the two authorities; each test makes a player of its own, so no
// playback state passes from one to the next.
class TestLivePlayer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A failed check here keeps Qt Test from running the tests. The authority is trusted before
    // the first player is made, and that trust holds for the whole process.
    void initTestCase()
    {
        QVERIFY(!test::mediaFixtureDir().isEmpty());
        test::demo::installMedia(m_server, test::mediaFixtureDir());
        QVERIFY(m_server.listen());
        m_trustedCa.trustInThisProcess();
    }

    void configurationReadBack()
    {
        MpvLivePlayer player(headless());
        MpvCore *core = player.core();
        QVERIFY(core && core->isValid());
        // One list is expected in two options: the first governs what libmpv opens through
        // libavformat as a stream, the second what the demuxer opens, such as the segments of a
        // playlist.
        const QString whitelist
            = QStringLiteral("protocol_whitelist=udp,rtp,tcp,tls,data,file,http,https,crypto");
        // A property that cannot be read becomes an empty string, which equals none of the
        // expected values, so it fails the comparison.
        QCOMPARE(core->propertyString("stream-lavf-o").value_or(QString()), whitelist);
        QCOMPARE(core->propertyString("demuxer-lavf-o").value_or(QString()), whitelist);
        // 32 * 1024 * 1024 = 33554432 bytes, that is 32 MiB.
        QCOMPARE(core->propertyString("demuxer-max-bytes").value_or(QString()), QStringLiteral("33554432"));
        QCOMPARE(core->propertyString("msg-level").value_or(QString()), QStringLiteral("all=error"));
        // No accurate seeking, no decoder mode, no low-tier tuning: libmpv's defaults.
        QCOMPARE(core->propertyString("hr-seek").value_or(QString()), QStringLiteral("default"));
        QCOMPARE(core->propertyString("hwdec").value_or(QString()), QStringLiteral("no"));
        QCOMPARE(core->propertyString("framedrop").value_or(QString()), QStringLiteral("vo"));
        // Unlike the three above, this is not libmpv's default, which is yes.
        QCOMPARE(core->propertyString("keepaspect").value_or(QString()), QStringLiteral("no"));
    }

    void liveChannelPlaysAndFlagsMatchTheStreams()
    {
        MpvLivePlayer player(headless());
        // Connected before the open, so that the first change of each flag is recorded too.
        QList<bool> playing, buffering;
        connect(&player, &LivePlayer::playingChanged, this, [&](bool p) { playing << p; });
        connect(&player, &LivePlayer::bufferingChanged, this, [&](bool b) { buffering << b; });
        QSignalSpy errors(&player, &LivePlayer::errorOccurred);
        QCOMPARE(outcome(player.open(m_server.url("/media/live/cctv5.m3u8"))), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying() && !player.isBuffering(), 20'000);
        // value(0) gives false for an empty list, so a flag that never changed fails here and
        // last() below is not reached with nothing in the list.
        QCOMPARE(playing.value(0), true);
        // Just the first two changes are fixed: a live stream may buffer again later, which would
        // add further pairs.
        QCOMPARE(buffering.mid(0, 2), (QList<bool>{true, false}));
        QCOMPARE(player.isPlaying(), playing.last());
        QCOMPARE(player.isBuffering(), buffering.last());
        QCoro::waitFor(player.pause());
        // The flag may follow the finished pause task by way of the event loop, so it is waited
        // for.
        QTRY_VERIFY(!player.isPlaying());
        QCOMPARE(playing.last(), false);
        QVERIFY(errors.isEmpty());
        QCoro::waitFor(player.dispose());
        QVERIFY(player.isDisposed());
    }

    void deadAddressThrowsWithoutTheAddress()
    {
        MpvLivePlayer player(headless());
        QSignalSpy errors(&player, &LivePlayer::errorOccurred);
        const QString text = outcome(player.open(m_server.url("/media/live/none.m3u8?token=s3cret")));
        // The prefix also rules out "ok", which would pass the three checks below without any
        // error text having been looked at.
        QVERIFY2(text.startsWith(QStringLiteral("MpvLivePlayer.open: ")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("none.m3u8")));
        QVERIFY(!text.contains(QStringLiteral("s3cret")));
        QVERIFY(!text.contains(QStringLiteral("127.0.0.1")));
        // The failure is told twice, by the throw and by one signal, and the signal has come by
        // the time the task ends.
        QCOMPARE(errors.size(), 1);
        QVERIFY(!player.isPlaying());
    }

    void twoChannelsZappedOnOnePlayer()
    {
        MpvLivePlayer player(headless());
        QList<bool> buffering;
        connect(&player, &LivePlayer::bufferingChanged, this, [&](bool b) { buffering << b; });
        for (const char *channel : {"/media/live/cctv1.m3u8", "/media/live/music.m3u8"}) {
            // Emptied for each channel, so that a true found below belongs to this open. The wait
            // alone could not tell the new channel's flags from those left by the one before.
            buffering.clear();
            QCOMPARE(outcome(player.open(m_server.url(channel))), QStringLiteral("ok"));
            QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying() && !player.isBuffering(), 20'000);
            QCOMPARE(buffering.value(0), true);
            QCOMPARE(buffering.last(), false);
        }
    }

    void replacedOpenEndsQuietly()
    {
        MpvLivePlayer player(headless());
        QString first;
        bool firstDone = false;
        // The coroutine refers to the locals and to this lambda's captures, so they must outlive
        // it. Hence the wait for firstDone before the test ends.
        auto firstOpen = [&]() -> QCoro::Task<void> {
            try {
                co_await player.open(m_server.url("/media/live/cctv1.m3u8"));
                first = QStringLiteral("ok");
            } catch (const std::exception &e) {
                first = QString::fromUtf8(e.what());
            }
            // Set after either outcome, so a throw does not run into the timeout but shows its
            // text in the comparison.
            firstDone = true;
        };
        // A QCoro task starts at once and runs to its first suspension, so the first open is under
        // way when the second is called.
        auto firstTask = firstOpen();
        QCOMPARE(outcome(player.open(m_server.url("/media/live/cctv5.m3u8"))), QStringLiteral("ok"));
        QTRY_VERIFY(firstDone);
        QCOMPARE(first, QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 20'000);
    }

    void pendingOpenEndsQuietlyAtDispose()
    {
        // With picture output and no view the load waits for a render context.
        MpvLivePlayerOptions o;
        // headless() would not do here: its load could go ahead, and the open would not stay
        // pending.
        o.renderOutput = true;
        o.extraOptions = {{"ao", "null"}};
        auto player = std::make_unique<MpvLivePlayer>(o);
        bool done = false;
        QString text;
        auto pendingOpen = [&]() -> QCoro::Task<void> {
            try {
                co_await player->open(m_server.url("/media/live/cctv1.m3u8"));
                text = QStringLiteral("ok");
            } catch (const std::exception &e) {
                text = QString::fromUtf8(e.what());
            }
            done = true;
        };
        auto task = pendingOpen();
        // Runs the event loop long enough for an open that does not wait to finish, so the check
        // below shows a pending one.
        QTest::qWait(300);
        QVERIFY(!done);
        QCoro::waitFor(player->dispose());
        QTRY_VERIFY(done);
        QCOMPARE(text, QStringLiteral("ok"));
        // And one destroyed with an open pending.
        auto other = std::make_unique<MpvLivePlayer>(o);
        bool otherDone = false;
        // Nothing is caught here: a throw would leave otherDone false and fail the wait. The
        // pointer is read before the coroutine suspends, so after reset() it resumes without
        // touching the player.
        auto otherOpen = [&]() -> QCoro::Task<void> {
            co_await other->open(m_server.url("/media/live/cctv1.m3u8"));
            otherDone = true;
        };
        auto task2 = otherOpen();
        QTest::qWait(100);
        // No dispose() first: the destructor alone has to end the pending open.
        other.reset();
        QTRY_VERIFY(otherDone);
    }

    void cutAddressesTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << "loading failed"
                              << "loading failed";
        QTest::newRow("query") << "open http://tv.test:8080/a/b.m3u8?t=1 failed"
                               << "open http://tv.test failed";
        QTest::newRow("proxy") << "http://127.0.0.1:4000/m?u=aHR0cA&h=x"
                               << "http://127.0.0.1";
        // Each address in the text is cut, and rtmp as well as http.
        QTest::newRow("two") << "https://a.test/x then rtmp://b.test/y"
                             << "https://a.test then rtmp://b.test";
    }
    void cutAddressesTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(cutAddresses(text), expected);
    }

    // A channel over https from loopback TLS servers whose certificates were signed by
    // throw-away authorities, one that the process trusts (as the HTTP client tests trust
    // theirs) and one that it does not: the playlist and its segments from one server or the
    // other. A segment from the refused server fails the channel as a refused playlist does.
    void httpsChannelCheckedAgainstTrust_data()
    {
        QTest::addColumn<bool>("playlistTrusted");
        QTest::addColumn<bool>("segmentsTrusted");
        QTest::addColumn<bool>("plays");
        QTest::newRow("refused playlist") << false << false << false;
        QTest::newRow("trusted playlist, refused segments") << true << false << false;
        QTest::newRow("trusted playlist and segments") << true << true << true;
    }
    void httpsChannelCheckedAgainstTrust()
    {
        QFETCH(bool, playlistTrusted);
        QFETCH(bool, segmentsTrusted);
        QFETCH(bool, plays);
        QFile playlistFile(test::mediaFixture(QStringLiteral("hls/ep1.m3u8")));
        QVERIFY(playlistFile.open(QIODevice::ReadOnly));
        const QByteArray playlist = playlistFile.readAll();
        test::TestHttpServer trusted;
        test::TestHttpServer refused;
        // Both servers offer the same files, so a row's result depends on their certificates
        // alone.
        for (test::TestHttpServer *server : {&trusted, &refused})
            server->routeDirectory("/media/", test::mediaFixtureDir());
        QVERIFY(trusted.listenTls(m_trustedCa.serverConfiguration()));
        QVERIFY(refused.listenTls(m_refusedCa.serverConfiguration()));
        test::TestHttpServer &playlistServer = playlistTrusted ? trusted : refused;
        const QString segmentBase = (segmentsTrusted ? trusted : refused).url(QStringLiteral("/media/hls/"));
        // A relative segment line would be resolved against the playlist's own server. Lines that
        // begin with "ep1/" therefore get the chosen server's base in front, "ep1/x.ts" becoming
        // ".../media/hls/ep1/x.ts"; the others pass unchanged. The captures are copies, as the
        // handler runs later, on request.
        playlistServer.route("/channel.m3u8", [playlist, segmentBase](const test::RecordedRequest &) {
            QByteArray absolute;
            for (const QByteArray &line : playlist.split('\n'))
                absolute += (line.startsWith("ep1/") ? segmentBase.toUtf8() + line : line) + '\n';
            return test::Reply::text(absolute, 200, "application/vnd.apple.mpegurl");
        });

        // Capturing starts before the player exists, so lines from its setup count as well.
        LogCapture log;
        MpvLivePlayer player(headless());
        QSignalSpy errors(&player, &LivePlayer::errorOccurred);
        const QString result
            = outcome(player.open(playlistServer.url(QStringLiteral("/channel.m3u8?k=s3cret"))));
        if (plays) {
            QCOMPARE(result, QStringLiteral("ok"));
            QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying() && !player.isBuffering(), 20'000);
            QVERIFY(errors.isEmpty());
            QCOMPARE(log.count(QStringLiteral("https line")), 0);
            // Played with the check on.
            QCOMPARE(player.core()->propertyString("tls-verify").value_or(QString()), QStringLiteral("yes"));
        } else {
            // The open fails (a refused segment ends the stream before it loaded).
            QVERIFY2(result.startsWith(QStringLiteral("MpvLivePlayer.open: ")), qPrintable(result));
            // The signal may or may not accompany the throw here, but it must not come twice.
            QVERIFY(errors.size() <= 1);
            QVERIFY(!player.isPlaying());
            // Refused segments must not add a line each: one is expected for the whole open.
            QTRY_COMPARE(log.count(QStringLiteral("https line")), 1);
            const QString line = log.lines().filter(QStringLiteral("https line")).first();
            // Ending in the bare host shows that neither port nor path follows it; the query value
            // was put in the address to be looked for here.
            QVERIFY2(line.endsWith(QStringLiteral(": 127.0.0.1")) && !line.contains(QStringLiteral("s3cret")),
                     qPrintable(line));
        }
        QCoro::waitFor(player.dispose());
    }

private:
    test::TestHttpServer m_server;
    test::TestCa m_trustedCa;
    // Never passed to trustInThisProcess(). It has to be an authority apart from m_trustedCa,
    // since trust once added stays for the process.
    test::TestCa m_refusedCa;
};

QTEST_GUILESS_MAIN(TestLivePlayer)
#include "tst_live_player.moc"
