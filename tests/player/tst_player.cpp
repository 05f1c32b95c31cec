// The player abstraction against real libmpv (null video and audio output) on clips made with
// ffmpeg at test time, the player manager's settings and dispose rules, and the platform player.
#include "media_fixtures.h"
#include "test_http_server.h"

#include "fake_app_player.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "player/mpv_player.h"
#include "player/player_manager.h"
#include "player/player_tls.h"
#include "player/video_player_backend.h"
#include "utils/logging.h"
#include "utils/settings_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <qcorotask.h>

using namespace vorlu;
using namespace std::chrono_literals;

namespace {

// Headless libmpv: no picture, no sound device, no waiting for the clock.
MpvPlayerOptions headless(MemoryTier tier = MemoryTier::High, DecoderMode mode = DecoderMode::Auto,
                          bool untimed = true)
{
    MpvPlayerOptions o;
    o.tier = tier;
    o.decoderMode = mode;
    o.renderOutput = false;
    if (untimed)
        o.extraOptions = {{"untimed", "yes"}, {"aid", "no"}};
    return o;
}

template<typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

void await(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

// (QCoro::waitFor does not return for a task that throws before its first suspension.)
template<typename T>
bool throws(QCoro::Task<T> task)
{
    auto caught = [](QCoro::Task<T> t) -> QCoro::Task<bool> {
        try {
            co_await std::move(t);
        } catch (const std::exception &) {
            co_return true;
        }
        co_return false;
    };
    return QCoro::waitFor(caught(std::move(task)));
}

qint64 ms(Micros us)
{
    return us.count() / 1000;
}

// Answers every request with a status line and headers, a few bytes of body, then nothing.
class StallingServer : public QTcpServer
{
public:
    StallingServer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->property("answered").toBool() && s->readAll().contains("\r\n\r\n")) {
                        s->setProperty("answered", true);
                        s->write(
                            "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 50000000\r\n\r\n");
                        s->write(QByteArray(64, '\0'));
                        ++requests;
                    }
                });
                sockets.append(s);
            }
        });
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
    int requests = 0;
    QList<QTcpSocket *> sockets;
};

} // namespace

class TestPlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void settingsReads_data();
    void settingsReads();
    void tierAndDecoderModeReadBack_data();
    void tierAndDecoderModeReadBack();
    void applyDecoderModeOnOnePlayer();
    void playsToTheEnd_data();
    void playsToTheEnd();
    void seekRateAndVolume();
    void missingFileReportsError();
    void nextFileNeverSeesTheOldOne();
    void widthPairsWithNextHeight();
    void disposeRefusesEverythingAfter();
    void disposeDoesNotBlockOnStalledStream();
    void managerDisposesHeldPlayer();
    void managerUsesItsFactory();
    void managerAndScreenReleaseOnce();
    void platformPlayerFails();
    void debugLinesRedactQueries_data();
    void debugLinesRedactQueries();
    void caFileIsOpenSslsBundle_data();
    void caFileIsOpenSslsBundle();
    void httpsLineCheckedAgainstTrust_data();
    void httpsLineCheckedAgainstTrust();

private:
    QTemporaryDir m_dir;
    QString m_clip3;
    QString m_clip6;
    QString m_clip2;
    QString m_hls;
    test::TestHttpServer m_server;
};

void TestPlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_clip3 = m_dir.filePath("clip3.mp4");
    m_clip6 = m_dir.filePath("clip6.mp4");
    m_clip2 = m_dir.filePath("clip2.mp4");
    QVERIFY(test::makeMp4(m_clip3, 3));
    QVERIFY(test::makeMp4(m_clip6, 6));
    QVERIFY(test::makeMp4(m_clip2, 2));
    QVERIFY(test::makeHls(m_dir.filePath("hls"), 4));
    QVERIFY(m_server.listen());
    m_server.routeDirectory("/media/", m_dir.path());
    m_hls = m_server.url("/media/hls/index.m3u8");
}

// Every test starts with no libmpv instance alive (teardowns run in the background).
void TestPlayer::init()
{
    QTRY_COMPARE_WITH_TIMEOUT(MpvCore::liveHandles(), 0, 15'000);
}

// Stored choices: absent reads 0, out-of-range values are clamped.
void TestPlayer::settingsReads_data()
{
    QTest::addColumn<QVariant>("storedType");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("storedMode");
    QTest::addColumn<int>("mode");
    QTest::newRow("absent") << QVariant() << 0 << QVariant() << 0;
    QTest::newRow("above range") << QVariant(5) << 1 << QVariant(7) << 2;
    QTest::newRow("below range") << QVariant(-3) << 0 << QVariant(-1) << 0;
    QTest::newRow("in range") << QVariant(1) << 1 << QVariant(1) << 1;
}

void TestPlayer::settingsReads()
{
    QFETCH(QVariant, storedType);
    QFETCH(int, type);
    QFETCH(QVariant, storedMode);
    QFETCH(int, mode);
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath("s.ini"));
    if (storedType.isValid())
        settings.setInt("player_type", storedType.toInt());
    if (storedMode.isValid())
        settings.setInt("decoder_mode", storedMode.toInt());
    PlayerManager manager(settings, headless());
    QCOMPARE(int(await(manager.currentType())), type);
    QCOMPARE(int(manager.currentTypeValue()), type);
    QCOMPARE(int(await(manager.loadDecoderMode())), mode);
    QCOMPARE(int(manager.decoderMode()), mode);
}

// The constructor's property groups as libmpv reports them back.
void TestPlayer::tierAndDecoderModeReadBack_data()
{
    QTest::addColumn<int>("memoryMb");
    QTest::addColumn<bool>("lowFlag");
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("demuxer");
    QTest::addColumn<QString>("hwdec");
    QTest::addColumn<bool>("lowEnd");
    const qint64 mib = 1024 * 1024;
    QTest::newRow("2600 MB, auto") << 2600 << false << 0 << 8 * mib << "auto-safe" << true;
    QTest::newRow("2601 MB, hw") << 2601 << false << 1 << 16 * mib << "auto-safe" << false;
    QTest::newRow("4300 MB, sw") << 4300 << false << 2 << 16 * mib << "no" << false;
    QTest::newRow("4301 MB, auto") << 4301 << false << 0 << 32 * mib << "auto-safe" << false;
    QTest::newRow("not reported") << 0 << false << 2 << 32 * mib << "no" << false;
    QTest::newRow("low flag, 8000 MB") << 8000 << true << 1 << 8 * mib << "auto-safe" << true;
}

void TestPlayer::tierAndDecoderModeReadBack()
{
    QFETCH(int, memoryMb);
    QFETCH(bool, lowFlag);
    QFETCH(int, mode);
    QFETCH(qint64, demuxer);
    QFETCH(QString, hwdec);
    QFETCH(bool, lowEnd);
    MpvPlayer player(headless(memoryTierFor(memoryMb, lowFlag), DecoderMode(mode)));
    QVERIFY(player.core()->isValid());
    QTRY_VERIFY(player.setupFinished());
    MpvCore *core = player.core();
    QCOMPARE(core->propertyString("hwdec"), hwdec);
    QCOMPARE(core->propertyString("demuxer-max-bytes"), QString::number(demuxer));
    QCOMPARE(core->propertyString("demuxer-max-back-bytes"), QString::number(demuxer));
    QCOMPARE(core->propertyString("hr-seek"), QStringLiteral("yes"));
    QCOMPARE(core->propertyString("hr-seek-framedrop"), QStringLiteral("yes"));
    QCOMPARE(core->propertyString("force-seekable"), QStringLiteral("yes"));
    QCOMPARE(core->propertyString("vd-lavc-dr"), lowEnd ? QStringLiteral("no") : QStringLiteral("auto"));
    QCOMPARE(core->propertyString("framedrop"), lowEnd ? QStringLiteral("decoder+vo") : QStringLiteral("vo"));
    QCOMPARE(core->propertyString("video-sync"), lowEnd ? QStringLiteral("audio") : QStringLiteral("audio"));
}

// The detail page's software retry switches one player only.
void TestPlayer::applyDecoderModeOnOnePlayer()
{
    MpvPlayer a(headless(MemoryTier::High, DecoderMode::Hw));
    MpvPlayer b(headless(MemoryTier::High, DecoderMode::Hw));
    QTRY_VERIFY(a.setupFinished() && b.setupFinished());
    await(a.applyDecoderMode(DecoderMode::Sw));
    QCOMPARE(a.core()->propertyString("hwdec"), QStringLiteral("no"));
    QCOMPARE(b.core()->propertyString("hwdec"), QStringLiteral("auto-safe"));
    await(a.applyDecoderMode(DecoderMode::Auto));
    QCOMPARE(a.core()->propertyString("hwdec"), QStringLiteral("auto-safe"));
}

// Duration, rising positions, playing and buffering, and the end of the file.
void TestPlayer::playsToTheEnd_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<bool>("noAudioDevice");
    QTest::newRow("local mp4") << QString() << qint64(3000) << false;
    QTest::newRow("hls over http") << QStringLiteral("hls") << qint64(4000) << false;
    // A machine whose sound device cannot be opened still plays the picture to a clean end.
    QTest::newRow("no audio device") << QString() << qint64(3000) << true;
}

void TestPlayer::playsToTheEnd()
{
    QFETCH(QString, url);
    QFETCH(qint64, durationMs);
    QFETCH(bool, noAudioDevice);
    if (url.isEmpty())
        url = m_clip3;
    else
        url = m_hls;
    MpvPlayerOptions options = headless(MemoryTier::High, DecoderMode::Auto, false);
    if (noAudioDevice)
        options.extraOptions = {{"ao", "alsa"}, {"audio-device", "alsa/vorlu-no-such-device"}};
    MpvPlayer player(options);
    QSignalSpy positions(&player, &AppPlayer::positionChanged);
    QSignalSpy durations(&player, &AppPlayer::durationChanged);
    QSignalSpy playing(&player, &AppPlayer::playingChanged);
    QSignalSpy buffering(&player, &AppPlayer::bufferingChanged);
    QSignalSpy errors(&player, &AppPlayer::errorOccurred);
    await(player.open(url));

    QTRY_VERIFY_WITH_TIMEOUT(!durations.isEmpty(), 10'000);
    QVERIFY(qAbs(ms(durations.last().at(0).value<Micros>()) - durationMs) < 150);
    QTRY_VERIFY_WITH_TIMEOUT(!playing.isEmpty() && playing.first().at(0).toBool(), 10'000);
    // Playing ends with the file; positions rose to its end, each differing from the last.
    QTRY_VERIFY_WITH_TIMEOUT(!playing.last().at(0).toBool(), 15'000);
    QVERIFY(positions.size() > 3);
    for (int i = 1; i < positions.size(); ++i)
        QVERIFY(positions.at(i).at(0).value<Micros>() != positions.at(i - 1).at(0).value<Micros>());
    QVERIFY(ms(positions.last().at(0).value<Micros>()) > durationMs - 200);
    QVERIFY(!buffering.isEmpty());
    QCOMPARE(buffering.first().at(0).toBool(), true);
    QCOMPARE(buffering.last().at(0).toBool(), false);
    QCOMPARE(await(player.isPlaying()), false);
    QVERIFY(errors.isEmpty());
}

void TestPlayer::seekRateAndVolume()
{
    MpvPlayer player(headless(MemoryTier::High, DecoderMode::Auto, false));
    QSignalSpy positions(&player, &AppPlayer::positionChanged);
    QSignalSpy rates(&player, &AppPlayer::rateChanged);
    await(player.open(m_clip6));
    await(player.pause());
    QTRY_VERIFY_WITH_TIMEOUT(ms(await(player.duration())) > 5000, 10'000);

    await(player.seek(4500ms));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(ms(await(player.position())) - 4500) < 50, 5'000);
    QVERIFY(qAbs(ms(positions.last().at(0).value<Micros>()) - 4500) < 50);

    await(player.setRate(1.5));
    QTRY_VERIFY(!rates.isEmpty() && rates.last().at(0).toDouble() == 1.5);
    QCOMPARE(player.core()->propertyString("speed"), QStringLiteral("1.500000"));
    const int rateEvents = int(rates.size());
    await(player.setRate(1.5));
    QTest::qWait(100);                  // an event that must not come: only time can tell
    QCOMPARE(rates.size(), rateEvents); // no change, no event

    await(player.setVolume(0.5));
    QCOMPARE(player.core()->propertyString("volume"), QStringLiteral("50.000000"));

    QSignalSpy playing(&player, &AppPlayer::playingChanged);
    await(player.play());
    QTRY_VERIFY(!playing.isEmpty() && playing.first().at(0).toBool());
    QVERIFY(await(player.isPlaying()));
}

void TestPlayer::missingFileReportsError()
{
    LogCapture log;
    MpvPlayer player(headless());
    QSignalSpy errors(&player, &AppPlayer::errorOccurred);
    QSignalSpy durations(&player, &AppPlayer::durationChanged);
    await(player.open(m_dir.filePath("missing.mp4"))); // no operation fails
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10'000);
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('|'))); // the player writes no line
    QVERIFY(!errors.first().at(0).toString().isEmpty());
    QVERIFY(durations.isEmpty());
    QCOMPARE(await(player.isPlaying()), false);
}

// Opening a shorter clip over a longer one near its end: the new file's listeners see no
// duration or position of the old one.
void TestPlayer::nextFileNeverSeesTheOldOne()
{
    for (int round = 0; round < 3; ++round) {
        MpvPlayer player(headless(MemoryTier::High, DecoderMode::Auto, false));
        await(player.open(m_clip6));
        QTRY_VERIFY_WITH_TIMEOUT(ms(await(player.duration())) > 5000, 10'000);
        await(player.seek(5500ms));
        QTest::qWait(round * 20); // the next open comes at another moment of the seek each round

        QSignalSpy positions(&player, &AppPlayer::positionChanged);
        QSignalSpy durations(&player, &AppPlayer::durationChanged);
        QSignalSpy errors(&player, &AppPlayer::errorOccurred);
        await(player.open(m_clip2));
        QCOMPARE(ms(await(player.duration())), 0);
        QCOMPARE(ms(await(player.position())), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!durations.isEmpty() && ms(durations.last().at(0).value<Micros>()) > 1500,
                                 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(positions.size() > 5, 5'000);
        for (const auto &d : std::as_const(durations))
            QVERIFY2(ms(d.at(0).value<Micros>()) < 2200, "a duration of the previous file");
        for (const auto &p : std::as_const(positions))
            QVERIFY2(ms(p.at(0).value<Micros>()) < 2200, "a position of the previous file");
        QVERIFY(errors.isEmpty());
    }
}

void TestPlayer::widthPairsWithNextHeight()
{
    MpvPlayer player(headless(MemoryTier::High, DecoderMode::Auto, false));
    QSignalSpy sizes(&player, &AppPlayer::resolutionChanged);
    await(player.open(m_clip3));
    const QVariantList expected{320, 240};
    QTRY_VERIFY_WITH_TIMEOUT(sizes.contains(expected), 10'000);
    // Only whole pairs: a side is 0 only while libmpv reports it absent.
    for (const auto &s : std::as_const(sizes))
        QVERIFY(s == expected || s == (QVariantList{0, 0}));
}

void TestPlayer::disposeRefusesEverythingAfter()
{
    const int before = MpvCore::liveHandles();
    auto player = std::make_shared<MpvPlayer>(headless());
    QCOMPARE(MpvCore::liveHandles(), before + 1);
    QSignalSpy positions(player.get(), &AppPlayer::positionChanged);
    await(player->open(m_clip3));
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 10'000);
    await(player->dispose());
    QVERIFY(player->isDisposed());
    QVERIFY(!player->core());
    QVERIFY(throws(player->dispose()));
    QVERIFY(throws(player->play()));
    QVERIFY(throws(player->pause()));
    QVERIFY(throws(player->open(m_clip3)));
    QVERIFY(throws(player->seek(1s)));
    QVERIFY(throws(player->setRate(2)));
    QVERIFY(throws(player->setVolume(1)));
    await(player->applyDecoderMode(DecoderMode::Sw)); // completes without effect
    QCOMPARE(await(player->setPictureInPicture()), false);
    positions.clear();
    QTRY_COMPARE_WITH_TIMEOUT(MpvCore::liveHandles(), before, 10'000);
    QTest::qWait(50); // a late position that must not come: only time can tell
    QVERIFY(positions.isEmpty());
}

// libmpv can wait seconds on a read that never ends; the GUI thread never waits with it.
void TestPlayer::disposeDoesNotBlockOnStalledStream()
{
    StallingServer server;
    const int before = MpvCore::liveHandles();
    MpvPlayer player(headless(MemoryTier::High, DecoderMode::Auto, false));
    await(player.open(server.url("/stall.mp4")));
    QTRY_VERIFY_WITH_TIMEOUT(server.requests > 0, 10'000);
    QTest::qWait(300); // libmpv sits in the read that never ends: its stall is real time
    QElapsedTimer timer;
    timer.start();
    await(player.dispose());
    QVERIFY2(timer.elapsed() < 50, qPrintable(QString::number(timer.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(MpvCore::liveHandles(), before, 30'000);
}

void TestPlayer::managerDisposesHeldPlayer()
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath("s.ini"));
    PlayerManager manager(settings, headless());
    const int before = MpvCore::liveHandles();

    // setType with nothing held only stores the type.
    await(manager.setType(PlayerType::Mpv));
    QCOMPARE(settings.getInt("player_type"), 0);

    auto first = manager.create(PlayerType::Mpv);
    QVERIFY(first->isMpv());
    QCOMPARE(manager.currentPlayer(), first);
    auto second = manager.create(PlayerType::Mpv);
    QVERIFY(first->isDisposed()); // before the new one was returned
    QVERIFY(!second->isDisposed());

    // An engine switch only stores: the held player plays on until the next create.
    await(manager.setType(PlayerType::VideoPlayer));
    QCOMPARE(settings.getInt("player_type"), 1);
    QCOMPARE(manager.currentTypeValue(), PlayerType::VideoPlayer);
    QVERIFY(!second->isDisposed());
    QCOMPARE(manager.currentPlayer(), second);
    await(manager.setType(PlayerType::Mpv)); // the same engine again: stored, nothing disposed
    QVERIFY(!second->isDisposed());

    auto third = manager.create(PlayerType::Mpv);
    QVERIFY(second->isDisposed()); // at create, not before
    await(manager.setDecoderMode(DecoderMode::Sw));
    QCOMPARE(settings.getInt("decoder_mode"), 2);
    QVERIFY(third->isDisposed());
    QVERIFY(!manager.currentPlayer());

    // A player created now carries the new decoder mode.
    auto fourth = std::static_pointer_cast<MpvPlayer>(manager.create(PlayerType::Mpv));
    QTRY_VERIFY(fourth->setupFinished());
    QCOMPARE(fourth->core()->propertyString("hwdec"), QStringLiteral("no"));

    auto platform = manager.create(PlayerType::VideoPlayer);
    QVERIFY(!platform->isMpv());
    QVERIFY(fourth->isDisposed());
    QTRY_COMPARE_WITH_TIMEOUT(MpvCore::liveHandles(), before, 10'000);
}

// The factory makes every player of create, given the engine and the decoder mode held then.
void TestPlayer::managerUsesItsFactory()
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath("s.ini"));
    FakeClock clock;
    QList<QPair<PlayerType, DecoderMode>> asked;
    PlayerManager manager(settings, [&](PlayerType type, DecoderMode mode) {
        asked.append({type, mode});
        return std::make_shared<FakeAppPlayer>(clock);
    });
    auto first = std::static_pointer_cast<FakeAppPlayer>(manager.create(PlayerType::VideoPlayer));
    await(manager.setDecoderMode(DecoderMode::Sw));
    QCOMPARE(first->commands(), QStringList{"dispose"});
    auto second = manager.create(PlayerType::Mpv);
    QCOMPARE(manager.currentPlayer(), second);
    QCOMPARE(asked, (QList<QPair<PlayerType, DecoderMode>>{{PlayerType::VideoPlayer, DecoderMode::Auto},
                                                           {PlayerType::Mpv, DecoderMode::Sw}}));
}

// A screen and the manager both dispose the same player: the engine is released once, and
// neither order reports anything to the manager's callers.
void TestPlayer::managerAndScreenReleaseOnce()
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath("s.ini"));
    PlayerManager manager(settings, headless());
    const int before = MpvCore::liveHandles();

    auto screenOwned = std::static_pointer_cast<MpvPlayer>(manager.create(PlayerType::Mpv));
    QSignalSpy gone(screenOwned->core(), &MpvCore::terminated);
    await(screenOwned->dispose());           // the screen closes first
    manager.create(PlayerType::Mpv);         // the manager's dispose leaves it alone
    QVERIFY(throws(screenOwned->dispose())); // a second screen dispose is refused
    QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, 10'000);

    auto managerFirst = std::static_pointer_cast<MpvPlayer>(manager.currentPlayer());
    QSignalSpy gone2(managerFirst->core(), &MpvCore::terminated);
    await(manager.setDecoderMode(DecoderMode::Auto)); // the manager first
    QVERIFY(throws(managerFirst->dispose()));
    QTRY_COMPARE_WITH_TIMEOUT(gone2.size(), 1, 10'000);
    QTest::qWait(50); // a second end that must not come: only time can tell
    QCOMPARE(gone.size(), 1);
    QCOMPARE(gone2.size(), 1);
    QCOMPARE(MpvCore::liveHandles(), before);
}

void TestPlayer::platformPlayerFails()
{
    VideoPlayerBackend player;
    QSignalSpy sizes(&player, &AppPlayer::resolutionChanged);
    QVERIFY(throws(player.open(m_clip3)));
    QCOMPARE(await(player.duration()).count(), 0);
    QCOMPARE(await(player.position()).count(), 0);
    QCOMPARE(await(player.isPlaying()), false);
    QCOMPARE(await(player.setPictureInPicture()), false);
    QTRY_COMPARE(sizes.size(), 1);
    QCOMPARE(sizes.first().at(0).toInt(), 0);
    QCOMPARE(sizes.first().at(1).toInt(), 0);
    await(player.play()); // nothing without a component
    QSignalSpy rates(&player, &AppPlayer::rateChanged);
    await(player.setRate(1.25));
    QCOMPARE(rates.size(), 1);
    QVERIFY(throws(player.setVolume(0.5)));
    await(player.dispose());
    QVERIFY(throws(player.setRate(1)));
    MpvPlayer mpv(headless());
    QCOMPARE(await(mpv.setPictureInPicture()), false);
    QVERIFY(mpv.isMpv());
}

// The off-by-default libmpv debug lines never show query values (they may carry tokens).
void TestPlayer::debugLinesRedactQueries_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("proxy address") << "Opening http://127.0.0.1:4000/m?d=eyJ1Ijo&k=abc now"
                                   << "Opening http://127.0.0.1:4000/m?<redacted> now";
    QTest::newRow("quoted https with fragment") << "'https://cdn.example/a.ts?token=1#x' failed"
                                                << "'https://cdn.example/a.ts?<redacted>' failed";
    QTest::newRow("no query") << "Playing: /tmp/a.mp4 and http://h/x.ts"
                              << "Playing: /tmp/a.mp4 and http://h/x.ts";
}

void TestPlayer::debugLinesRedactQueries()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(redactAddresses(line), expected);
}

// With no authority added to the process, the players read the bundle OpenSSL reads: the
// file SSL_CERT_FILE names, else OpenSSL's default one; none when that file is missing.
void TestPlayer::caFileIsOpenSslsBundle_data()
{
    QTest::addColumn<QString>("environment"); // "-": unset; "{dir}" stands for a temporary folder
    QTest::addColumn<QString>("expected");
    QTest::newRow("unset: OpenSSL's default file") << "-"
                                                   << "/usr/lib/ssl/cert.pem";
    QTest::newRow("a file of the user's") << "{dir}/bundle.pem"
                                          << "{dir}/bundle.pem";
    QTest::newRow("a file that is missing") << "{dir}/missing.pem"
                                            << "";
}

void TestPlayer::caFileIsOpenSslsBundle()
{
    QFETCH(QString, environment);
    QFETCH(QString, expected);
    QVERIFY2(QSslConfiguration::defaultConfiguration().caCertificates().isEmpty(), "an authority was added");
    QFile bundle(m_dir.filePath("bundle.pem"));
    QVERIFY(bundle.open(QIODevice::WriteOnly));
    bundle.close();
    const QByteArray saved = qgetenv("SSL_CERT_FILE");
    const bool wasSet = qEnvironmentVariableIsSet("SSL_CERT_FILE");
    if (environment == QLatin1String("-"))
        qunsetenv("SSL_CERT_FILE");
    else
        qputenv("SSL_CERT_FILE", environment.replace(QStringLiteral("{dir}"), m_dir.path()).toLocal8Bit());
    const QString file = playerCaFile();
    if (wasSet)
        qputenv("SSL_CERT_FILE", saved);
    else
        qunsetenv("SSL_CERT_FILE");
    QCOMPARE(file, expected.replace(QStringLiteral("{dir}"), m_dir.path()));
}

// An https line from a loopback TLS server whose certificate was signed by a throw-away
// authority: refused (an error, nothing played, one log line with the host alone) while the
// process does not trust that authority; played once the process trusts it as the HTTP client
// tests do, with the check still on.
void TestPlayer::httpsLineCheckedAgainstTrust_data()
{
    QTest::addColumn<bool>("trustServer");
    QTest::addColumn<bool>("trustOther");
    QTest::addColumn<bool>("plays");
    QTest::newRow("no authority trusted") << false << false << false;
    QTest::newRow("another authority trusted") << false << true << false;
    QTest::newRow("the server's authority trusted") << true << false << true;
}

void TestPlayer::httpsLineCheckedAgainstTrust()
{
    QFETCH(bool, trustServer);
    QFETCH(bool, trustOther);
    QFETCH(bool, plays);
    // Authorities added to the process stay: every row has authorities of its own.
    test::TestCa serverCa;
    test::TestCa otherCa;
    test::TestHttpServer tls;
    tls.routeDirectory("/media/", m_dir.path());
    QVERIFY(tls.listenTls(serverCa.serverConfiguration()));
    if (trustServer)
        serverCa.trustInThisProcess();
    if (trustOther)
        otherCa.trustInThisProcess();

    LogCapture log;
    MpvPlayer player(headless(MemoryTier::High, DecoderMode::Auto, false));
    QSignalSpy errors(&player, &AppPlayer::errorOccurred);
    QSignalSpy durations(&player, &AppPlayer::durationChanged);
    await(player.open(tls.url("/media/clip3.mp4?token=s3cret")));
    if (plays) {
        QTRY_VERIFY_WITH_TIMEOUT(ms(await(player.position())) > 500, 15'000);
        QVERIFY(errors.isEmpty());
        QCOMPARE(log.count(QStringLiteral("https line")), 0);
        // Played with the check on, against a file that holds the trusted authority.
        QCOMPARE(player.core()->propertyString("tls-verify").value_or(QString()), QStringLiteral("yes"));
        QFile file(player.core()->propertyString("tls-ca-file").value_or(QString()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(serverCa.caCertificate().toPem()));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 15'000);
        QVERIFY(durations.isEmpty());
        QCOMPARE(ms(await(player.position())), 0);
        QTRY_COMPARE(log.count(QStringLiteral("https line")), 1);
        const QString line = log.lines().filter(QStringLiteral("https line")).first();
        QVERIFY2(line.endsWith(QStringLiteral(": 127.0.0.1")), qPrintable(line));
        QVERIFY2(!line.contains(QStringLiteral("clip3")) && !line.contains(QStringLiteral("s3cret")),
                 qPrintable(line));
    }
    await(player.dispose());
}

QTEST_GUILESS_MAIN(TestPlayer)
#include "tst_player.moc"
