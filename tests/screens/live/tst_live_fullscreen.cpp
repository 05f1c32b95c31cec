// The live full-screen page on fake players and virtual time (own and borrowed player, the
// controls timer, the error confirmation and its retry, the keys), and catch-up: which
// recording addresses play, the page it opens, the player's life and the muted live sound.
#include "live_bench.h"
#include "log_capture.h"
#include "screens/live_fullscreen_page/live_fullscreen_page.h"
#include "screens/replay_screen/replay_screen.h"
#include "utils/logging.h"

#include <QtTest>
#include <memory>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// The live bench with the live full-screen page on its own player or a borrowed one.
struct Bench : LiveBench
{
    // Owned by the page item that start() creates; another open() replaces it.
    LiveFullscreenPageState *state = nullptr;

    // With null the page makes its own player from the context; otherwise it uses the given one,
    // which stays the test's. The values are set in the callback because that runs before the page
    // state starts, when they are needed.
    LiveFullscreenPageState *open(LivePlayer *borrowed,
                                  const QString &url = QStringLiteral("http://tv.test/a.m3u8"))
    {
        return state = start<LiveFullscreenPageState>(QStringLiteral("LiveFullscreenPage"),
                                                      [&](LiveFullscreenPageState &page) {
                                                          page.setUrl(url);
                                                          page.setChannelName(QStringLiteral("CCTV-5"));
                                                          page.setPlayer(borrowed);
                                                      });
    }
    // Completing the route and then running the queued calls lets the page's closing steps finish,
    // so disposal can be checked straight afterwards.
    void close()
    {
        navigator.complete(route);
        deliver();
    }
};

} // namespace

// The page tests tell the two kinds of player apart by their owner: live.made holds those the page
// asked for, and a local FakeLivePlayer stands for one lent by another screen. The catch-up tests
// call openEpgReplay() directly, with no live page open, and follow the task through the
// navigator's calls and the live player's commands.
class TestLiveFullscreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The page's own player gets "open" and then "play", and is disposed once at the close. The
    // wake lock is held while it plays and given back with the page.
    void ownPlayerOpenedAndDisposedAtClose()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        auto *s = b.open(nullptr);
        QCOMPARE(b.live.made.size(), 1);
        // A copy of the shared pointer, so the dispose count can be read after the page has let go
        // of the player.
        auto own = b.live.made.first();
        QCOMPARE(own->commands, (QStringList{"open http://tv.test/a.m3u8", "play"}));
        QVERIFY(s->ownsPlayer());
        QVERIFY(s->playing());
        QVERIFY(!s->buffering());
        QVERIFY(b.wakeLock.isHeld());
        b.close();
        QCOMPARE(own->disposeCount, 1);
        QVERIFY(!b.wakeLock.isHeld());
    }

    // The paused row matters because a page that assumed a lent player was running would pass the
    // other one.
    void borrowedPlayerIsNeitherOpenedNorDisposed_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::newRow("playing") << true;
        QTest::newRow("paused in the card") << false;
    }
    void borrowedPlayerIsNeitherOpenedNorDisposed()
    {
        QFETCH(bool, playing);
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        FakeLivePlayer card;
        card.setPlaying(playing);
        auto *s = b.open(&card);
        QVERIFY(b.live.made.isEmpty());
        // The lent player gets no command when the page opens and, as checked below, none when it
        // closes, so its stream goes on undisturbed.
        QVERIFY(card.commands.isEmpty());
        QVERIFY(!s->ownsPlayer());
        // Read from the player, not taken to be playing.
        QCOMPARE(s->playing(), playing);
        QVERIFY(!s->buffering());
        b.close();
        QCOMPARE(card.disposeCount, 0);
        QVERIFY(card.commands.isEmpty());
    }

    // OK and the play key both toggle playback, and the controls follow the new state: hidden on
    // pause, shown on play.
    void okTogglesAndControlsFollow()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        // Declared after the bench, so at the end of the test the borrowed player is destroyed
        // first, with the page still open.
        FakeLivePlayer card;
        card.setPlaying(true);
        auto *s = b.open(&card);
        QVERIFY(s->controlsVisible());
        // First OK pauses and hides the controls; the next plays and shows them.
        QVERIFY(b.router.handleKey(Qt::Key_Return, true, false));
        QCOMPARE(card.commands, QStringList{"pause"});
        QVERIFY(!s->controlsVisible());
        QVERIFY(b.router.handleKey(Qt::Key_MediaTogglePlayPause, true, false));
        QCOMPARE(card.commands, (QStringList{"pause", "play"}));
        QVERIFY(s->controlsVisible());
        // 3900 and then 100 ms: the controls hide 4 s after they were shown.
        b.advance(3900);
        QVERIFY(s->controlsVisible());
        b.advance(100);
        QVERIFY(!s->controlsVisible());
        // A tap shows them; while buffering they stay.
        s->tapScreen();
        // Buffering starts after the tap has shown the controls; 5 s is beyond their usual 4, so
        // buffering is what keeps them.
        card.setBuffering(true);
        b.advance(5000);
        QVERIFY(s->controlsVisible());
    }

    // An error is confirmed 1200 ms after its report, and only if the player is neither playing
    // nor buffering by then. The text shown names the channel, not the address or the player's
    // message.
    void errorConfirmedAfter1200msAndRetryReopens()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        FakeLivePlayer card;
        card.setPlaying(true);
        auto *s = b.open(&card, QStringLiteral("http://tv.test/live.m3u8"));
        // While it plays (or buffers), an error report shows nothing.
        card.emitError(QStringLiteral("decoder hiccup"));
        b.advance(1300);
        QVERIFY(!s->error());
        card.setPlaying(false);
        card.emitError(QStringLiteral("loading failed"));
        // 1100 ms is still too early; the next 100 reach the 1200.
        b.advance(1100);
        QVERIFY(!s->error());
        b.advance(100);
        QVERIFY(s->error());
        QCOMPARE(s->errorText(), QStringLiteral("قويۇش خاتالىقى: CCTV-5"));
        // The retry reopens the channel address on the borrowed player.
        s->togglePlayPause();
        QVERIFY(!s->error());
        QCOMPARE(card.commands, (QStringList{"open http://tv.test/live.m3u8", "play"}));
        QVERIFY(s->playing());
        b.close();
        QCOMPARE(card.disposeCount, 0);
    }

    void ownOpenFailureShowsTheErrorAtOnceWithoutTheAddress()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        LogCapture log;
        // The failing address has to match the one opened below exactly, query included.
        b.live.failing.insert(QStringLiteral("http://tv.test/dead.m3u8?token=s3cret"));
        auto *s = b.open(nullptr, QStringLiteral("http://tv.test/dead.m3u8?token=s3cret"));
        QVERIFY(s->error());
        QVERIFY(log.contains(QStringLiteral("直播全屏加载失败: ")));
        QVERIFY(!log.contains(QStringLiteral("s3cret")));
        QVERIFY(!log.contains(QStringLiteral("dead.m3u8")));
        QVERIFY(log.contains(QStringLiteral("http://tv.test")));
    }

    // Losing focus alone (Inactive) leaves playback running; Hidden pauses it and gives back the
    // wake lock. Back then closes the page at the first press.
    void backClosesAndHiddenWindowPauses()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.open(nullptr);
        auto own = b.live.made.first();
        // Removes the opening "open" and "play", so an empty list means that the state change sent
        // nothing.
        own->commands.clear();
        b.lifecycle.setState(AppLifecycle::State::Inactive);
        QVERIFY(own->commands.isEmpty());
        b.lifecycle.setState(AppLifecycle::State::Hidden);
        QCOMPARE(own->commands, QStringList{"pause"});
        QVERIFY(!b.wakeLock.isHeld());
        QVERIFY(b.router.handleKey(Qt::Key_Escape, true, false));
        deliver();
        QVERIFY(b.route == nullptr || b.route->isClosed());
        QCOMPARE(own->disposeCount, 1);
    }

    // Without a player maker the page says so in the log and plays nothing; its keys and Back
    // still work.
    void withoutAPlayerMakerNothingPlays()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        LogCapture log;
        // Cleared before open(), since the page asks for its player while starting.
        b.context.makeLivePlayer = nullptr;
        auto *s = b.open(nullptr);
        QVERIFY(log.contains(QStringLiteral("screen context field unset: makeLivePlayer")));
        QVERIFY(b.live.made.isEmpty());
        // Ownership says that no player was lent, not that one exists: here it is true while the
        // active player is null.
        QVERIFY(s->ownsPlayer());
        QVERIFY(!s->activePlayer());
        QVERIFY(!s->error());
        QVERIFY(!b.wakeLock.isHeld());
        QVERIFY(b.router.handleKey(Qt::Key_Return, true, false));
        QVERIFY(b.router.handleKey(Qt::Key_Escape, true, false));
        deliver();
        QVERIFY(b.route == nullptr || b.route->isClosed());
    }

    // ---- catch-up ----

    void onlyHttpRecordingsPlay_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("plays");
        QTest::newRow("http") << "http://tv.test/rec/1.m3u8" << true;
        QTest::newRow("https") << "HTTPS://tv.test/rec/1.mp4" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("lavfi") << "lavfi://sine" << false;
        QTest::newRow("edl") << "edl://%10%/dev/zero" << false;
        QTest::newRow("no scheme") << "tv.test/rec/1.m3u8" << false;
    }
    // A refused recording ends the task at once, with no player made, no page pushed and the live
    // sound untouched. An accepted one keeps the task waiting until the pushed page's route
    // completes.
    void onlyHttpRecordingsPlay()
    {
        QFETCH(QString, address);
        QFETCH(bool, plays);
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        QList<std::shared_ptr<FakeAppPlayer>> made;
        // Replaces the bench's maker so that the test keeps hold of the players made and can look
        // at them after they are disposed.
        b.context.makeReplayPlayer = [&] {
            made.append(std::make_shared<FakeAppPlayer>(b.clock));
            return std::shared_ptr<AppPlayer>(made.last());
        };
        FakeLivePlayer live;
        // The programme ran from two hours to one hour ago. The empty row is passed as no address
        // at all, not as an empty text.
        const EpgProgram program(QStringLiteral("كىنو"), QDateTime::currentDateTime().addSecs(-7200),
                                 QDateTime::currentDateTime().addSecs(-3600),
                                 address.isEmpty() ? std::nullopt : std::optional<QString>(address));
        bool done = false;
        // The coroutine reaches its captures through this closure, so the closure has to outlive
        // the started task; a temporary lambda would be gone at the first suspension.
        auto run = [&]() -> QCoro::Task<void> {
            co_await openEpgReplay(b.context, QStringLiteral("CCTV-5"), program, &live);
            done = true;
        };
        startDetached(run());
        deliver();
        QCOMPARE(made.size(), plays ? 1 : 0);
        QCOMPARE(b.navigator.calls.size(), plays ? 1 : 0);
        if (!plays) {
            QVERIFY(done);
            QVERIFY(live.commands.isEmpty());
            return;
        }
        // The live sound is muted (not paused) while catch-up plays.
        QCOMPARE(live.commands, QStringList{"mute 1"});
        const auto &call = b.navigator.calls.last();
        QCOMPARE(call.op, QStringLiteral("push"));
        QCOMPARE(call.component, QStringLiteral("FullscreenPlayerPage.qml"));
        QCOMPARE(call.options.value("fade").toInt(), 240);
        QVERIFY(made.first()->commands().first() == "open " + address);
        QVERIFY(!made.first()->isDisposed());
        // The task is still suspended here: it waits for the page, not for playback to start.
        QVERIFY(!done);
        // Closing the page resumes the task, which disposes the recording's player and turns the
        // live sound back on before it ends.
        b.navigator.complete(call.route);
        deliver();
        QVERIFY(done);
        QVERIFY(made.first()->isDisposed());
        QCOMPARE(live.commands, (QStringList{"mute 1", "mute 0"}));
    }

    // An empty channel name drops the separator too, leaving the programme's name alone.
    void replayTitleWithoutChannel()
    {
        const EpgProgram p(QStringLiteral("خەۋەر"), {}, {});
        QCOMPARE(replayTitle(QString(), p), QStringLiteral("خەۋەر"));
        QCOMPARE(replayTitle(QStringLiteral("XJTV-1"), p), QStringLiteral("XJTV-1 · خەۋەر"));
    }

    // The live player is muted before the recording is opened, so a failed start has to undo that:
    // "mute 1" is followed by "mute 0", and no page is pushed.
    void failedStartUnmutesAndShowsNothing()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        LogCapture log;
        std::shared_ptr<FakeAppPlayer> player = std::make_shared<FakeAppPlayer>(b.clock);
        // A disposed player refuses the open: the start fails.
        QCoro::waitFor(player->dispose());
        b.context.makeReplayPlayer = [&] { return std::shared_ptr<AppPlayer>(player); };
        FakeLivePlayer live;
        // The start and end times are left unset; the address alone is enough for the task to try
        // to play.
        const EpgProgram program(QStringLiteral("كىنو"), {}, {},
                                 QStringLiteral("http://tv.test/rec.m3u8?k=1"));
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            co_await openEpgReplay(b.context, QStringLiteral("CCTV-5"), program, &live);
            done = true;
        };
        startDetached(run());
        deliver();
        QVERIFY(done);
        QCOMPARE(b.navigator.calls.size(), 0);
        QCOMPARE(live.commands, (QStringList{"mute 1", "mute 0"}));
        QVERIFY(log.contains(QStringLiteral("回看播放失败: ")));
    }

    // The live player may be destroyed while the recording plays. The task must then finish
    // without sending the closing "mute 0" to it.
    void goneLivePlayerIsLeftAlone()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.context.makeReplayPlayer
            = [&] { return std::shared_ptr<AppPlayer>(std::make_shared<FakeAppPlayer>(b.clock)); };
        // Held by a unique pointer so that the test can destroy it in the middle of the catch-up.
        auto live = std::make_unique<FakeLivePlayer>();
        const EpgProgram program(QStringLiteral("كىنو"), {}, {}, QStringLiteral("http://tv.test/rec.m3u8"));
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            co_await openEpgReplay(b.context, QString(), program, live.get());
            done = true;
        };
        startDetached(run());
        deliver();
        // This falls between the mute and the unmute: the task has started and is waiting for its
        // page to close.
        live.reset();
        b.navigator.complete(b.navigator.calls.last().route);
        deliver();
        QVERIFY(done);
    }
};

// Makes this file a test program of its own, so its Bench does not meet the one of the landscape
// tests.
QTEST_MAIN(TestLiveFullscreen)
#include "tst_live_fullscreen.moc"
