// The full-screen player page's state on a fake player, fake clock and fake navigator: the
// accumulating seek, gestures by thirds and axes, volume and brightness with their indicators,
// the 200 ms start, the error confirmation, control hiding, intro and auto-next, titles and
// texts, leaving, keys and position notifications.
#include "device/device_info.h"
#include "fake_app_player.h"
#include "fake_clock.h"
#include "fake_device_channel.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "fake_platform.h"
#include "log_capture.h"
#include "navigation/tv_remote.h"
#include "screens/fullscreen_player_page/fullscreen_player_page.h"
#include "widgets/kit/screen_context.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

// An observable title like the detail screen's.
class Title : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    QString text() const { return m_text; }
    void setText(const QString &t)
    {
        // Assigns and emits on every call, even for an unchanged text, so a test can count one
        // notification per setText().
        m_text = t;
        Q_EMIT textChanged();
    }
Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
};

// Turns seconds, fractions included, into whole microseconds. The cast truncates toward zero:
// sec(599.5) is 599,500,000 µs.
Micros sec(double s)
{
    return Micros(qint64(s * 1'000'000));
}

// One full-screen page over a fake player.
struct Bench
{
    // Member order matters from here on. `device` is built from `channel` and `player` from
    // `clock`, so both sources are declared first. Members are destroyed in reverse order, which
    // keeps the clock alive until everything declared after it is gone.
    FakeClock clock;
    FakeFrames frames;
    FakeNavigator navigator;
    FakeWakeLock wakeLock;
    FakeBrightness brightness;
    FakeChannel channel;
    DeviceInfo device{channel};
    TvRemoteScopeState router{nullptr};
    ScreenContext context;
    std::shared_ptr<FakeAppPlayer> player = std::make_shared<FakeAppPlayer>(clock);
    // Owned by the Bench as a raw pointer: ~Bench deletes whatever it holds at that moment. A test
    // that calls open() twice has to take the first page over itself, because open() overwrites
    // the pointer.
    QQuickItem *page = nullptr;
    Route *route = nullptr;
    // A QPointer turns null by itself when the state object is destroyed, so it never dangles
    // after the page is gone.
    QPointer<FullscreenPlayerPageState> state;
    int autoNextCalls = 0;

    Bench()
    {
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.remote = &router;
        context.wakeLock = &wakeLock;
        context.brightness = &brightness;
        // One fake serves as both brightness and keyboard, which is why the start-up test reads
        // keyboardHides() from `brightness`.
        context.keyboard = &brightness;
        context.device = &device;
        router.start(&navigator);
        // The router takes its time from the fake clock, so key timing moves only with
        // clock.advance(). The lambda holds `this`, so a Bench must stay where it was built.
        router.setMicrosClock([this] { return clock.monotonicUs(); });
        router.setQuitHook([] {});
    }
    ~Bench()
    {
        // The page is deleted in the destructor body, before any member is destroyed. Its teardown
        // can therefore still reach the clock, the player and the context it was attached to.
        router.stop();
        delete page;
    }

    void tv()
    {
        // The reply has to be in place before init() asks the channel for it. waitFor() blocks
        // until the coroutine ends, so the device is initialised when this returns.
        channel.replies.insert(QStringLiteral("isTv"), ChannelReply::answer(true));
        QCoro::waitFor(device.init());
    }

    // Opens the page; `withCallbacks` gives the detail screen's auto-next and other sources.
    FullscreenPlayerPageState &open(FullscreenPlayerPage config = {}, bool withCallbacks = true)
    {
        // Any player in the passed config is replaced, so the commands a test reads always come
        // from the Bench's own fake.
        config.player = player;
        // Only an empty callback is filled in; one that the test supplies stays. With
        // `withCallbacks` false both remain as given, which is how the catch-up test gets a page
        // with none.
        if (withCallbacks && !config.onAutoNext)
            config.onAutoNext = [this] { ++autoNextCalls; };
        if (withCallbacks && !config.onSearchOtherSources)
            config.onSearchOtherSources = [] {};
        auto *s = new FullscreenPlayerPageState(std::move(config));
        page = new QQuickItem;
        route = navigator.addPage(page, QStringLiteral("fullscreen_player"));
        // The context goes onto the item before the state attaches to it, so the state can find
        // its clock, navigator and remote there.
        ScreenContext::attach(page, &context);
        s->attach(page);
        state = s;
        // The page registers its keys after its first frame. Running one here means a test can
        // send keys as soon as open() returns.
        frames.runFrame();
        return *s;
    }

    // A player that plays a `duration` file at `position`.
    void playing(Micros duration, Micros position = 0us)
    {
        // The duration goes first so that the position is judged against a known length. The
        // catch-up test relies on this: 599.5 s of 600 s latches the end at once.
        player->emitDuration(duration);
        player->emitPosition(position);
        player->emitPlaying(true);
    }

    // A full key stroke: a press, marked as a repeat if asked, then a release. Tests of a held key
    // call the router directly so that they can put repeats between the two.
    void key(int qtKey, bool repeat = false)
    {
        router.handleKey(qtKey, true, repeat);
        router.handleKey(qtKey, false, false);
    }

    // Only the seek commands, in order and with their target in milliseconds, such as "seek
    // 570000". Play, pause and the rest are left out, so a test can count seeks whatever else was
    // sent.
    QStringList seeks() const { return player->commands().filter(QStringLiteral("seek ")); }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test: it fills the table for the slot of the same name, which then runs once per row.
class TestFullscreenPlayerState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void seekAccumulates_data();
    void seekAccumulates();
    void heldRightExtendsOnePendingSeek();
    void doubleTapsByThirds_data();
    void doubleTapsByThirds();
    void singleTapWaitsForTheDoubleTapInterval();
    void verticalDrags_data();
    void verticalDrags();
    void horizontalDragMovesOneDurationAndIgnoresReports();
    void volumeAndBrightness_data();
    void volumeAndBrightness();
    void brightnessReadFailsGivesFullAndSetFailsSilently();
    void startPlaysOnlyAPausedPlayer_data();
    void startPlaysOnlyAPausedPlayer();
    void errorView_data();
    void errorView();
    void errorViewButtons();
    void controlsHiding();
    void afterTheEnd();
    void introMark();
    void autoNext_data();
    void autoNext();
    void catchUpWithoutCallbacks();
    void titles();
    void sizeAndClockTexts();
    void popPausesOnlyOnATv_data();
    void popPausesOnlyOnATv();
    void reopenKeepsTheNewPagesKeys();
    void positionNotifiesPerSecondWhileShown();
    void wakeLockFollowsPlaying();
};

// ---------------------------------------------------------------------------------------------
// Relative seeks: steps less than 600 ms apart become one seek 600 ms after the last.

void TestFullscreenPlayerState::seekAccumulates_data()
{
    // QFETCH finds a column by its name and checks its type, so the names and types here must
    // match the ones fetched in seekAccumulates().
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("overlay");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QString>("seek");
    // Each arrow is worth 10 s, and the steps add up before anything is sent: 600,000 - 3 × 10,000
    // = 570,000 ms.
    QTest::newRow("three Lefts") << qint64(3'600'000) << qint64(600'000)
                                 << QList<int>{Qt::Key_Left, Qt::Key_Left, Qt::Key_Left} << "-30 سېكۇنت"
                                 << true << "seek 570000";
    // Steps that cancel out still end in a seek, to the position they started from. A sum of zero
    // reads as "+0" and counts as forwards.
    QTest::newRow("Right then Left") << qint64(3'600'000) << qint64(600'000)
                                     << QList<int>{Qt::Key_Right, Qt::Key_Left} << "+0 سېكۇنت" << false
                                     << "seek 600000";
    // The overlay shows what was asked for, not what is possible: it says -10 although 5,000 -
    // 10,000 is raised to 0.
    QTest::newRow("before 0 clamps") << qint64(3'600'000) << qint64(5'000) << QList<int>{Qt::Key_Left}
                                     << "-10 سېكۇنت" << true << "seek 0";
    QTest::newRow("past the end clamps")
        << qint64(3'600'000) << qint64(3'595'000) << QList<int>{Qt::Key_Right} << "+10 سېكۇنت" << false
        << "seek 3600000";
    // Without a duration there is no end to clamp to, so a fixed bound applies: 2,147,480,000 +
    // 10,000 would be 2,147,490,000 and is cut to 2,147,483,648.
    QTest::newRow("no duration: bound 2^31 ms")
        << qint64(0) << qint64(2'147'480'000) << QList<int>{Qt::Key_Right} << "+10 سېكۇنت" << false
        << "seek 2147483648";
}

void TestFullscreenPlayerState::seekAccumulates()
{
    QFETCH(qint64, durationMs);
    QFETCH(qint64, positionMs);
    QFETCH(QList<int>, keys);
    QFETCH(QString, overlay);
    QFETCH(bool, backwards);
    QFETCH(QString, seek);
    Bench b;
    auto &s = b.open();
    b.playing(Micros(durationMs * 1000), Micros(positionMs * 1000));
    b.player->clearCommands();
    for (int k : keys) {
        b.key(k);
        // The gap follows the key, so when the loop ends 200 ms have already passed since the last
        // step. The 399 ms below bring that to 599.
        b.clock.advance(200);
    }
    QCOMPARE(s.seekText(), overlay);
    QCOMPARE(s.seekBackwards(), backwards);
    QVERIFY(s.seekOverlayVisible());
    QVERIFY(b.seeks().isEmpty());
    b.clock.advance(399); // 599 ms after the last step
    QVERIFY(b.seeks().isEmpty());
    b.clock.advance(1);
    QCOMPARE(b.seeks(), QStringList{seek});
    // The overlay outlives the commit by 500 ms, so it is checked on both sides of that limit as
    // well.
    QVERIFY(s.seekOverlayVisible());
    b.clock.advance(499);
    QVERIFY(s.seekOverlayVisible());
    b.clock.advance(1);
    QVERIFY(!s.seekOverlayVisible());
}

// Held Right: repeats keep adding to one pending seek until 600 ms after the last repeat.
void TestFullscreenPlayerState::heldRightExtendsOnePendingSeek()
{
    Bench b;
    auto &s = b.open();
    b.playing(sec(3600), sec(100));
    b.player->clearCommands();
    b.router.handleKey(Qt::Key_Right, true, false);
    // The first press and five repeats make six steps of 10 s: +60 s, from 100 s to 160 s. The
    // steps are 100 ms apart, so none of them lets the pending seek commit.
    for (int i = 0; i < 5; ++i) {
        b.clock.advance(100);
        b.router.handleKey(Qt::Key_Right, true, true);
    }
    b.router.handleKey(Qt::Key_Right, false, false);
    QCOMPARE(s.seekText(), QStringLiteral("+60 سېكۇنت"));
    // No time has passed since the last repeat, so this is exactly the 600 ms limit. The release
    // in between neither adds a step nor sends the seek early.
    b.clock.advance(600);
    QCOMPARE(b.seeks(), QStringList{QStringLiteral("seek 160000")});
}

// ---------------------------------------------------------------------------------------------
// Gestures on a 1280-wide page

void TestFullscreenPlayerState::doubleTapsByThirds_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("command");
    // A third of 1280 is about 427, so the borders lie near 427 and 853: 400 falls left, 900 right
    // and 640 in the middle. The outer thirds move 10 s from 100 s, giving 90,000 and 110,000 ms.
    QTest::newRow("x 400: back") << 400.0 << "seek 90000";
    QTest::newRow("x 900: forward") << 900.0 << "seek 110000";
    QTest::newRow("x 640: toggle") << 640.0 << "pause";
}

void TestFullscreenPlayerState::doubleTapsByThirds()
{
    QFETCH(double, x);
    QFETCH(QString, command);
    Bench b;
    auto &s = b.open();
    b.playing(sec(3600), sec(100));
    // Three seconds of playing hide the controls. Starting from hidden lets the last check tell
    // whether the taps brought them back.
    b.clock.advance(3000);
    QVERIFY(!s.controlsVisible());
    b.player->clearCommands();
    s.pointerPressed(x, 300, 1280);
    s.pointerReleased(x, 300, 1280);
    b.clock.advance(150);
    s.pointerPressed(x, 300, 1280); // acts at the second press
    // Only the toggle can be checked before the second release. The seeks wait for their commit
    // and are checked after the long advance below.
    const bool toggle = command == QLatin1String("pause");
    if (toggle)
        QCOMPARE(b.player->commands(), QStringList{command});
    s.pointerReleased(x, 300, 1280);
    b.clock.advance(1000); // the seek commits; no single tap follows
    // The whole list must equal the one command, so this also fails if the double tap acted twice
    // or if an outer third toggled playback as well as seeking.
    QCOMPARE(b.player->commands().filter(QRegularExpression("^(seek|pause|play)")), QStringList{command});
    // A seek by double tap leaves the controls hidden (a pause shows them through the playing
    // stream, as every stop does).
    QCOMPARE(s.controlsVisible(), toggle);
}

void TestFullscreenPlayerState::singleTapWaitsForTheDoubleTapInterval()
{
    Bench b;
    auto &s = b.open();
    b.playing(sec(3600), sec(100));
    b.clock.advance(3000);
    QVERIFY(!s.controlsVisible());
    s.pointerPressed(640, 300, 1280);
    s.pointerReleased(640, 300, 1280);
    // A single tap could still become a double tap until 400 ms have passed, so nothing may change
    // at 399 ms. Press and release share one instant here; the test does not fix which of them
    // starts the wait.
    b.clock.advance(399);
    QVERIFY(!s.controlsVisible());
    b.clock.advance(1);
    QVERIFY(s.controlsVisible());
    // A tap while shown hides them.
    s.pointerPressed(640, 300, 1280);
    s.pointerReleased(640, 300, 1280);
    b.clock.advance(400);
    QVERIFY(!s.controlsVisible());
}

void TestFullscreenPlayerState::verticalDrags_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QList<double>>("ys");
    QTest::addColumn<double>("volume");
    QTest::addColumn<double>("brightness");
    // Every row starts at y 300, so 312 is 12 px down. A step changes the value by 0.03 whatever
    // its length: the 30 px steps below give no more than this one.
    QTest::newRow("x 900, 12 px down: volume -0.03") << 900.0 << QList<double>{312} << 0.97 << 0.5;
    QTest::newRow("x 300, 12 px down: brightness -0.03") << 300.0 << QList<double>{312} << 1.0 << 0.47;
    QTest::newRow("x 300, 12 px up: brightness +0.03") << 300.0 << QList<double>{288} << 1.0 << 0.53;
    QTest::newRow("9 px: nothing") << 900.0 << QList<double>{309} << 1.0 << 0.5;
    QTest::newRow("steps of 30 px are 3 % each") << 900.0 << QList<double>{330, 360, 390} << 0.91 << 0.5;
    // 312 makes a step, 321 is only 9 px further and makes none, and 330 is 18 px from 312 and
    // makes the second: 1.0 - 2 × 0.03 = 0.94. Measuring from the last move instead would see 9 px
    // twice and stop at 0.97.
    QTest::newRow("the next step counts from the last step")
        << 900.0 << QList<double>{312, 321, 330} << 0.94 << 0.5;
    // Two steps of 12 px, the second with x at 1000. Both must lower the brightness, 0.5 - 0.06 =
    // 0.44, and leave the volume at 1.0.
    QTest::newRow("the side is fixed at the start") << 300.0 << QList<double>{312, 324} << 1.0 << 0.44;
}

void TestFullscreenPlayerState::verticalDrags()
{
    QFETCH(double, x);
    QFETCH(QList<double>, ys);
    QFETCH(double, volume);
    QFETCH(double, brightness);
    Bench b;
    // Set before open(), so that the page takes 0.5 as its starting value and has room to move
    // both ways.
    b.brightness.setCurrent(0.5);
    auto &s = b.open();
    s.pointerPressed(x, 300, 1280);
    // The row's name selects the crossing. If that row is renamed, it must keep its "the side"
    // prefix or the pointer stays at x 300 and the row no longer tests anything.
    const bool crossing = QByteArray(QTest::currentDataTag()).startsWith("the side");
    double px = x;
    for (double y : ys) {
        s.pointerMoved(px, y, 1280);
        if (crossing)
            px = 1000; // moving across the middle keeps the side
    }
    s.pointerReleased(px, ys.last(), 1280);
    // QCOMPARE compares doubles with a small relative tolerance, so the rounding left by repeated
    // steps of 0.03 does not matter.
    QCOMPARE(s.volume(), volume);
    QCOMPARE(s.brightness(), brightness);
    b.clock.advance(1000);
    QCOMPARE(b.player->commands().filter(QStringLiteral("seek")), QStringList()); // no tap, no seek
}

void TestFullscreenPlayerState::horizontalDragMovesOneDurationAndIgnoresReports()
{
    Bench b;
    auto &s = b.open();
    b.playing(sec(600), sec(100));
    b.player->clearCommands();
    // The drag counts from the position at the press. 640 of 1280 px is half of 600 s, so 100 +
    // 300 = 400 s; the full width would give 700 s and is held at 600 s.
    s.pointerPressed(0, 300, 1280);
    s.pointerMoved(640, 300, 1280);
    QCOMPARE(s.positionMs(), qint64(400'000)); // half the width: half the duration
    b.player->emitPosition(sec(101));          // ignored during the drag
    QCOMPARE(s.positionMs(), qint64(400'000));
    s.pointerMoved(1280, 300, 1280); // a full width: one duration, clamped
    QCOMPARE(s.positionMs(), qint64(600'000));
    QVERIFY(b.seeks().isEmpty());
    s.pointerReleased(1280, 300, 1280);
    // Unlike the arrow keys, a drag seeks at the release without a 600 ms wait. Until then only
    // the shown position moves.
    QCOMPARE(b.seeks(), QStringList{QStringLiteral("seek 600000")});
    b.clock.advance(1000);
    QCOMPARE(b.seeks().size(), 1); // no tap
}

// ---------------------------------------------------------------------------------------------
// Volume and brightness

void TestFullscreenPlayerState::volumeAndBrightness_data()
{
    QTest::addColumn<double>("startBrightness");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<double>>("brightnessSteps");
    QTest::addColumn<double>("volume");
    QTest::addColumn<QString>("volumeIcon");
    QTest::addColumn<QString>("volumeText");
    QTest::addColumn<QString>("brightnessIcon");
    QTest::addColumn<QString>("brightnessText");
    // The key changes nothing at the limit, yet the indicator must still appear; the test checks
    // it for every row that has keys.
    QTest::newRow("Up at 1.0 stays 1.0")
        << 1.0 << QList<int>{Qt::Key_Up} << QList<double>{} << 1.0 << "volume_up"
        << "100%"
        << "brightness_high"
        << "100%";
    // One press is 0.1, so five give 0.5, the value at which the louder icon still applies.
    QTest::newRow("Down x5: 0.5 is high")
        << 1.0 << QList<int>(5, Qt::Key_Down) << QList<double>{} << 0.5 << "volume_up"
        << "50%"
        << "brightness_high"
        << "100%";
    // Ten presses reach the bottom and the eleventh would go below it. The clamp gives 0, the one
    // value here that shows the muted icon.
    QTest::newRow("Down x11 clamps at 0, muted")
        << 1.0 << QList<int>(11, Qt::Key_Down) << QList<double>{} << 0.0 << "volume_off"
        << "0%"
        << "brightness_high"
        << "100%";
    QTest::newRow("brightness 0.29 low") << 0.32 << QList<int>{} << QList<double>{-0.03} << 1.0 << "volume_up"
                                         << "100%"
                                         << "brightness_low"
                                         << "29%";
    // This row and the next stand on both sides of the upper limit: 0.66 + 0.03 = 0.69 is medium,
    // while 0.67 + 0.03 = 0.7 is already high.
    QTest::newRow("brightness 0.69 medium")
        << 0.66 << QList<int>{} << QList<double>{0.03} << 1.0 << "volume_up"
        << "100%"
        << "brightness_medium"
        << "69%";
    QTest::newRow("brightness 0.7 high") << 0.67 << QList<int>{} << QList<double>{0.03} << 1.0 << "volume_up"
                                         << "100%"
                                         << "brightness_high"
                                         << "70%";
    // The first step would give 0.04 and is held at 0.05; the second must leave it there. The
    // screen can therefore not be turned fully dark from the page.
    QTest::newRow("brightness never below 5 %")
        << 0.07 << QList<int>{} << QList<double>{-0.03, -0.03} << 1.0 << "volume_up"
        << "100%"
        << "brightness_low"
        << "5%";
}

void TestFullscreenPlayerState::volumeAndBrightness()
{
    QFETCH(double, startBrightness);
    QFETCH(QList<int>, keys);
    QFETCH(QList<double>, brightnessSteps);
    QFETCH(double, volume);
    QFETCH(QString, volumeIcon);
    QFETCH(QString, volumeText);
    QFETCH(QString, brightnessIcon);
    QFETCH(QString, brightnessText);
    Bench b;
    b.brightness.setCurrent(startBrightness);
    auto &s = b.open();
    for (int k : keys)
        b.key(k);
    for (double d : brightnessSteps)
        s.adjustBrightness(d);
    QCOMPARE(s.volume(), volume);
    QCOMPARE(s.volumeIcon(), volumeIcon);
    QCOMPARE(s.volumeText(), volumeText);
    QCOMPARE(s.brightnessIcon(), brightnessIcon);
    QCOMPARE(s.brightnessText(), brightnessText);
    if (!keys.isEmpty()) {
        QVERIFY(s.volumeIndicatorVisible());
        // The page keeps the volume from 0 to 1 while the engine takes 0 to 100, so 0.5 must
        // arrive as 50.
        QCOMPARE(b.player->engineVolume(), volume * 100);
    }
    if (!brightnessSteps.isEmpty()) {
        QVERIFY(s.brightnessIndicatorVisible());
        // The last value handed to the platform must be the one shown, after clamping: 0.05 and
        // not 0.04 in the 5 % row.
        QCOMPARE(b.brightness.setValues().last(), s.brightness());
    }
    b.clock.advance(1999);
    // Comparing with the row's input also proves that the untouched indicator never came up:
    // volume keys do not show the brightness one, nor the reverse.
    QCOMPARE(s.volumeIndicatorVisible(), !keys.isEmpty());
    QCOMPARE(s.brightnessIndicatorVisible(), !brightnessSteps.isEmpty());
    b.clock.advance(1);
    QVERIFY(!s.volumeIndicatorVisible());
    QVERIFY(!s.brightnessIndicatorVisible());
}

// On the desktop the read gives none: 1.0; a set that fails changes nothing shown.
void TestFullscreenPlayerState::brightnessReadFailsGivesFullAndSetFailsSilently()
{
    Bench b;
    b.brightness.setCurrent(std::nullopt);
    auto &s = b.open();
    QCOMPARE(s.brightness(), 1.0);
    // The fallback of 1.0 is a real starting value: steps count down from it, so the first one
    // gives 0.97.
    s.adjustBrightness(-0.03);
    QCOMPARE(s.brightness(), 0.97);
    QVERIFY(s.brightnessIndicatorVisible());
    QCOMPARE(s.brightnessText(), QStringLiteral("97%"));
    // Brightness steps do not show the controls.
    b.playing(sec(600), sec(1));
    b.clock.advance(3000);
    QVERIFY(!s.controlsVisible());
    s.adjustBrightness(-0.03);
    QVERIFY(!s.controlsVisible());
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TestFullscreenPlayerState::startPlaysOnlyAPausedPlayer_data()
{
    QTest::addColumn<bool>("playingAtOpen");
    QTest::addColumn<int>("plays");
    QTest::newRow("paused: play once") << false << 1;
    QTest::newRow("playing: none") << true << 0;
}

void TestFullscreenPlayerState::startPlaysOnlyAPausedPlayer()
{
    QFETCH(bool, playingAtOpen);
    QFETCH(int, plays);
    Bench b;
    // The playing state is set before open(), since the choice to play or not depends on what the
    // player is doing when the delayed start comes due.
    b.player->emitPlaying(playingAtOpen);
    b.player->clearCommands();
    b.open();
    QCOMPARE(b.frames.frames(), 1);
    QCOMPARE(b.router.registrationCount(), 1); // keys after the first frame
    // The start comes exactly 200 ms after opening: no play at 199 ms, and in the paused row one
    // at 200 ms. The 5 s that follow show that it is not repeated.
    b.clock.advance(199);
    QCOMPARE(b.player->commands().count(QStringLiteral("play")), 0);
    b.clock.advance(1);
    QCOMPARE(b.player->commands().count(QStringLiteral("play")), plays);
    b.clock.advance(5000);
    QCOMPARE(b.player->commands().count(QStringLiteral("play")), plays);
    QVERIFY(b.brightness.keyboardHides() >= 2);
}

// ---------------------------------------------------------------------------------------------
// Error view: 1200 ms after the last error, only when the player is neither playing nor
// buffering.

void TestFullscreenPlayerState::errorView_data()
{
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("buffering");
    QTest::addColumn<bool>("shown");
    QTest::newRow("stopped: shown") << false << false << true;
    QTest::newRow("playing: nothing") << true << false << false;
    QTest::newRow("buffering: nothing") << false << true << false;
}

void TestFullscreenPlayerState::errorView()
{
    QFETCH(bool, playing);
    QFETCH(bool, buffering);
    QFETCH(bool, shown);
    Bench b;
    b.player->emitPlaying(true); // no 200 ms play
    auto &s = b.open();
    b.player->emitPlaying(playing);
    b.player->emitBuffering(buffering);
    b.player->emitError(QStringLiteral("HTTP 404"));
    b.clock.advance(1000);
    b.player->emitError(QStringLiteral("HTTP 404")); // restarts the confirmation
    // This is 2,199 ms after the first error, so the view would already be up if the second error
    // had not restarted the 1,200 ms wait.
    b.clock.advance(1199);
    QVERIFY(!s.errorVisible());
    b.clock.advance(1);
    QCOMPARE(s.errorVisible(), shown);
    if (shown) {
        // The playing report alone takes the view away; no button or key is involved.
        b.player->emitPlaying(true); // playing clears it
        QVERIFY(!s.errorVisible());
    }
}

void TestFullscreenPlayerState::errorViewButtons()
{
    Bench b;
    b.player->emitPlaying(true);
    auto &s = b.open();
    QVERIFY(s.canSearchOtherSources());
    b.player->emitPlaying(false);
    b.player->emitError(QStringLiteral("x"));
    // The error is confirmed only after the full 1,200 ms and only because playback was stopped
    // first; while playing, the view would not appear.
    b.clock.advance(1200);
    QVERIFY(s.errorVisible());
    // "قايتا سىناش" clears only.
    b.player->clearCommands();
    s.retry();
    QVERIFY(!s.errorVisible());
    QVERIFY(b.player->commands().isEmpty());
    // OK plays and clears.
    b.player->emitError(QStringLiteral("x"));
    b.clock.advance(1200);
    QVERIFY(s.errorVisible());
    b.key(Qt::Key_Return);
    QVERIFY(!s.errorVisible());
    // A single play and nothing else: with the error view up, OK must not also act as the usual
    // play and pause toggle.
    QCOMPARE(b.player->commands(), QStringList{QStringLiteral("play")});
}

// ---------------------------------------------------------------------------------------------
// Controls: hidden 3 s after a show only while playing and not buffering.

void TestFullscreenPlayerState::controlsHiding()
{
    Bench b;
    auto &s = b.open();
    QVERIFY(s.controlsVisible());
    b.clock.advance(3000); // paused: they stay
    QVERIFY(s.controlsVisible());
    // The 3 s count from the moment playback starts, not from when the page opened, so the time
    // spent paused above does not shorten them.
    b.playing(sec(600), sec(10));
    b.clock.advance(2999);
    QVERIFY(s.controlsVisible());
    b.clock.advance(1);
    QVERIFY(!s.controlsVisible());
    // Left shows them, and they go 3 s later.
    b.key(Qt::Key_Left);
    QVERIFY(s.controlsVisible());
    b.clock.advance(1500);
    // "+30s" does not restart the timer.
    s.seekRelative(30);
    // The two halves make 3,000 ms since Left. Had seekRelative() restarted the timer, the
    // controls would still be up here.
    b.clock.advance(1500);
    QVERIFY(!s.controlsVisible());
    // Buffering keeps them.
    s.tapScreen();
    b.player->emitBuffering(true);
    b.clock.advance(3000);
    QVERIFY(s.controlsVisible());
    // Playback stopping shows them until hidden again.
    b.player->emitBuffering(false);
    // tapScreen() acts at once, without the 400 ms wait of a real tap, because the wait belongs to
    // the pointer handling in front of it.
    s.tapScreen();
    QVERIFY(!s.controlsVisible());
    b.player->emitPlaying(false);
    QVERIFY(s.controlsVisible());
}

// The last episode played to its end: the page keeps its controls over the ended file, whose
// end the time and slider show; −30 s, play and replay work on it, and play starts from 0.
void TestFullscreenPlayerState::afterTheEnd()
{
    Bench b;
    const QString url = QStringLiteral("http://m/last.mp4");
    b.player->script(url, FakeMedia{20s, 320, 240, {}, false, 100});
    QCoro::waitFor(b.player->open(url));
    auto &s = b.open();
    // Advances in steps of 50 ms and handles events after each, so that queued signals and
    // coroutines keep up with the fake clock. A time that is not a multiple of 50 is rounded up to
    // the next step.
    const auto run = [&b](qint64 ms) {
        for (qint64 t = 0; t < ms; t += 50) {
            b.clock.advance(50);
            QCoreApplication::processEvents();
        }
    };
    run(5000);
    QVERIFY(s.playing());
    QVERIFY(!s.controlsVisible());
    // Together with the first 5 s this makes 21 s, which takes the 20 s file past its end.
    run(16000);
    QVERIFY(!s.playing());
    QVERIFY(s.controlsVisible());
    QCOMPARE(b.autoNextCalls, 1); // asked once, 1 s before the end
    QCOMPARE(s.positionText(), QStringLiteral("00:20"));
    QCOMPARE(s.durationText(), QStringLiteral("00:20"));
    QCOMPARE(s.sliderValue(), s.sliderMaximum());
    run(10'000);
    QVERIFY2(s.controlsVisible(), "the controls stay over the ended file");

    // −30 s from the end: at 0, still paused, shown.
    s.remoteSeek(-30);
    // Waits for the pending seek to commit, with 100 ms to spare. 20 - 30 = -10 s, which is held
    // at 0.
    run(FullscreenPlayerPageState::kSeekCommitMs + 100);
    QCOMPARE(s.position(), sec(0));
    QCOMPARE(s.sliderValue(), 0.0);
    QVERIFY(s.controlsVisible());
    s.togglePlayPause();
    run(2000);
    QVERIFY(s.playing());
    // Two seconds of playing from 0, with half a second of room either way for the start and the
    // reporting steps.
    QVERIFY(s.position() > sec(1.5) && s.position() < sec(2.5));

    // To the end again; play there starts from 0.
    s.sliderMoved(19'500);
    // From 19.5 s the file has half a second left, so one second is enough to reach the end again.
    run(1000);
    QVERIFY(!s.playing());
    s.togglePlayPause();
    run(1000);
    QVERIFY(s.playing());
    // After one second a restart from 0 stands near 1 s, whereas playing on from the end would
    // still show 20 s.
    QVERIFY2(s.position() < sec(1.5), qPrintable(s.positionText()));

    // And replay from the sheet's action, after another end.
    s.sliderMoved(19'500);
    run(1000);
    QVERIFY(!s.playing());
    QCoro::waitFor(s.sheet()->replayNow());
    run(1500);
    QVERIFY(s.playing());
    QVERIFY(s.position() < sec(2));
}

// ---------------------------------------------------------------------------------------------
// Intro and auto-next

void TestFullscreenPlayerState::introMark()
{
    Bench b;
    auto &s = b.open();
    b.playing(sec(2700), sec(100));
    // The player already stands at 100 s, beyond the mark, when the mark is set. The commands are
    // cleared afterwards, so only the reports below can add a seek.
    s.sheet()->setIntroMark(sec(90));
    b.player->clearCommands();
    b.player->emitPosition(sec(95)); // after the mark: nothing
    QVERIFY(b.seeks().isEmpty());
    // Any report before the mark jumps to it, even after the intro was passed once: 10 s is less
    // than 90 s, so the seek goes to 90,000 ms.
    b.player->emitPosition(sec(10)); // the slider went to 0:10
    QCOMPARE(b.seeks(), QStringList{QStringLiteral("seek 90000")});
}

void TestFullscreenPlayerState::autoNext_data()
{
    QTest::addColumn<qint64>("durationS");
    QTest::addColumn<qint64>("outroS");
    QTest::addColumn<QList<double>>("positions");
    QTest::addColumn<int>("calls");
    QTest::addColumn<bool>("latched");
    // Without an outro the request is due 1 s before the end: 3598 is too early, 3599 asks, and
    // the later reports find the latch set.
    QTest::newRow("once at 59:59") << qint64(3600) << qint64(0) << QList<double>{3598, 3599, 3599.25, 3599.5}
                                   << 1 << true;
    // Going back to 3000 releases the latch, so reaching 3599 again asks a second time.
    QTest::newRow("re-armed at 50:00")
        << qint64(3600) << qint64(0) << QList<double>{3599, 3000, 3599} << 2 << true;
    // 3596 is 4 s before the end and too near to release the latch. Small jumps back around the
    // end therefore do not ask twice.
    QTest::newRow("not re-armed within the last 5 s")
        << qint64(3600) << qint64(0) << QList<double>{3599, 3596, 3599.5} << 1 << true;
    // The report at 1 s releases the latch and asks for nothing, which leaves one call and an open
    // latch for the new episode.
    QTest::newRow("next episode from 0 re-arms")
        << qint64(3600) << qint64(0) << QList<double>{3599, 1} << 1 << false;
    QTest::newRow("never at duration 0") << qint64(0) << qint64(0) << QList<double>{0, 1, 5} << 0 << false;
    // The outro moves the due point to 3600 - 90 = 3510. At 3520 there are still 80 s left, yet
    // the latch must hold, and the usual point at 3599 must not ask again.
    QTest::newRow("a 90 s outro asks once")
        << qint64(3600) << qint64(90) << QList<double>{3500, 3510, 3511, 3520, 3560, 3596, 3599} << 1 << true;
    QTest::newRow("a 3 s outro asks once")
        << qint64(3600) << qint64(3) << QList<double>{3597, 3598, 3599} << 1 << true;
}

void TestFullscreenPlayerState::autoNext()
{
    QFETCH(qint64, durationS);
    QFETCH(qint64, outroS);
    QFETCH(QList<double>, positions);
    QFETCH(int, calls);
    QFETCH(bool, latched);
    Bench b;
    // Created before the page so that it catches each log line the page writes. The last check
    // wants exactly one line per request.
    LogCapture log;
    auto &s = b.open();
    b.playing(sec(double(durationS)), sec(1));
    s.sheet()->setOutroLength(sec(double(outroS)));
    for (double p : positions)
        b.player->emitPosition(sec(p));
    QCOMPARE(b.autoNextCalls, calls);
    QCOMPARE(s.autoNextLatched(), latched);
    QCOMPARE(log.lines().filter(QStringLiteral("全屏自动跳下一集")).size(), calls);
}

// Catch-up: no callbacks, so the end only latches and the error view has one button.
void TestFullscreenPlayerState::catchUpWithoutCallbacks()
{
    Bench b;
    FullscreenPlayerPage config;
    config.titleText = QStringLiteral("CCTV-1 · News");
    auto &s = b.open(config, false);
    QVERIFY(!s.canSearchOtherSources());
    // Half a second is left, which is inside the last second, so this first report sets the latch
    // although there is no callback to run.
    b.playing(sec(600), sec(599.5));
    QVERIFY(s.autoNextLatched());
    QCOMPARE(b.autoNextCalls, 0);
    s.searchOtherSources(); // nothing to call
    QCOMPARE(s.title(), QStringLiteral("CCTV-1 · News"));
}

// ---------------------------------------------------------------------------------------------
// Texts

void TestFullscreenPlayerState::titles()
{
    {
        Bench b;
        auto title = std::make_unique<Title>();
        FullscreenPlayerPage config;
        config.titleText = QStringLiteral("ignored");
        // The notifier takes precedence over titleText, even while its text is empty: the page
        // then falls back to the app name, not to "ignored".
        config.titleNotifier = title.get();
        auto &s = b.open(config);
        QCOMPARE(s.title(), QStringLiteral("VorluTv")); // empty
        QSignalSpy changed(&s, &FullscreenPlayerPageState::titleChanged);
        title->setText(QStringLiteral("Episode 2"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(s.title(), QStringLiteral("Episode 2"));
        // The page does not own the notifier, so it has to survive its destruction. Reading the
        // title afterwards must not touch the dead object.
        title.reset(); // gone
        QCOMPARE(s.title(), QStringLiteral("VorluTv"));
    }
    {
        Bench b;
        QCOMPARE(b.open().title(), QStringLiteral("VorluTv")); // nothing given
    }
}

void TestFullscreenPlayerState::sizeAndClockTexts()
{
    Bench b;
    // The page shows local time.
    const QDateTime now = QDateTime(QDate(2024, 3, 1), QTime(21, 50, 0));
    // The epoch value is made from a local date and time, so the expected texts hold in whatever
    // time zone the test runs.
    b.clock.setEpochMs(now.toMSecsSinceEpoch());
    auto &s = b.open();
    QCOMPARE(s.sizeText(), QString());
    QCOMPARE(s.resolutionLabel(), QString());
    b.player->emitResolution(0, 720); // one side unknown: nothing
    QCOMPARE(s.sizeText(), QString());
    b.player->emitResolution(3840, 2160);
    // sizeText() joins the sides with a plain letter x, sizeLabel() with the multiplication sign;
    // the two checks are not interchangeable.
    QCOMPARE(s.sizeText(), QStringLiteral("3840x2160"));
    QCOMPARE(s.sizeLabel(), QStringLiteral("3840×2160"));
    QCOMPARE(s.resolutionLabel(), QStringLiteral("4K"));
    // Clock and end time: 21:50 plus 25 min left.
    QCOMPARE(s.clockText(), QStringLiteral("21:50"));
    QCOMPARE(s.endTimeText(), QString()); // no duration yet
    QCOMPARE(s.durationText(), QStringLiteral("--:--"));
    // The maximum is 1 and not 0 while the duration is unknown, so the slider keeps a range that
    // is not empty.
    QCOMPARE(s.sliderMaximum(), 1.0);
    QCOMPARE(s.sliderValue(), 0.0);
    b.playing(sec(2700), sec(1200));
    // 2,700 - 1,200 = 1,500 s are left, which is 25 minutes: 21:50 becomes 22:15.
    QCOMPARE(s.endTimeText(), QStringLiteral("22:15"));
    QCOMPARE(s.positionText(), QStringLiteral("20:00"));
    QCOMPARE(s.durationText(), QStringLiteral("45:00"));
    QCOMPARE(s.sliderMaximum(), 2'700'000.0);
    QCOMPARE(s.sliderValue(), 1'200'000.0);
    b.player->emitPosition(sec(2700)); // nothing left: no end time
    QCOMPARE(s.endTimeText(), QString());
    // The clock follows the 1 s tick only while the controls show.
    QSignalSpy clock(&s, &FullscreenPlayerPageState::clockChanged);
    b.clock.advance(1000);
    // The tick notifies each second, even though the text shows only hours and minutes and still
    // reads 21:50.
    QCOMPARE(clock.size(), 1);
    b.clock.advance(3000); // hidden meanwhile (playing)
    QVERIFY(!s.controlsVisible());
    // The ticks that came before the controls went away are dropped, so the count below covers
    // hidden time only.
    clock.clear();
    b.clock.advance(5000);
    QCOMPARE(clock.size(), 0);
}

// ---------------------------------------------------------------------------------------------
// Leaving

void TestFullscreenPlayerState::popPausesOnlyOnATv_data()
{
    QTest::addColumn<bool>("tv");
    QTest::addColumn<QString>("how");
    QTest::newRow("desktop, Back") << false << "back";
    QTest::newRow("TV, Back") << true << "back";
    QTest::newRow("TV, the arrow") << true << "arrow";
    QTest::newRow("desktop, the arrow") << false << "arrow";
}

void TestFullscreenPlayerState::popPausesOnlyOnATv()
{
    QFETCH(bool, tv);
    QFETCH(QString, how);
    Bench b;
    if (tv)
        b.tv();
    auto &s = b.open();
    b.playing(sec(600), sec(10));
    b.player->clearCommands();
    b.wakeLock.clear();
    if (how == QLatin1String("back"))
        b.key(Qt::Key_Escape);
    else
        s.leave();
    QVERIFY(b.route->isClosed());
    // The pause must be there on a TV and must be missing elsewhere, so the comparison with `tv`
    // checks both directions.
    QCOMPARE(b.player->commands().contains(QStringLiteral("pause")), tv);
    // The page only shares the player with whoever opened it, so leaving must not dispose of it.
    QVERIFY(!b.player->commands().contains(QStringLiteral("dispose")));
    QVERIFY(!b.wakeLock.isHeld());
    // The page item still exists here, since ~Bench deletes it later. Closing the route must be
    // enough to give back the keys and the timers.
    QCOMPARE(b.router.registrationCount(), 0);
    QCOMPARE(b.clock.pendingCount(), 0); // every timer cancelled
}

// A page closed and a new one opened at once: the new page's keys are its own.
void TestFullscreenPlayerState::reopenKeepsTheNewPagesKeys()
{
    Bench b;
    b.open();
    QPointer<QQuickItem> firstPage = b.page;
    // Takes the first page away from the Bench, which would otherwise lose the pointer in the next
    // open(). The test deletes it below.
    b.page = nullptr;
    auto &second = b.open();
    // Both pages are registered for a moment, because the second opens before the first route
    // completes. Taking the first one down must then remove its own entry and not the newer one.
    QCOMPARE(b.router.registrationCount(), 2);
    b.navigator.complete(b.navigator.routes().first());
    delete firstPage;
    QCOMPARE(b.router.registrationCount(), 1);
    b.playing(sec(600), sec(100));
    b.key(Qt::Key_Right);
    QCOMPARE(second.seekText(), QStringLiteral("+10 سېكۇنت"));
}

// Position reports notify once per whole second, and only while the controls or the seek
// overlay show.
void TestFullscreenPlayerState::positionNotifiesPerSecondWhileShown()
{
    Bench b;
    auto &s = b.open();
    b.playing(sec(600), sec(10));
    QSignalSpy shown(&s, &FullscreenPlayerPageState::positionShownChanged);
    for (double p : {10.25, 10.5, 10.75, 11.0, 11.25})
        b.player->emitPosition(sec(p));
    // 10.25 to 10.75 stay within the second already shown, 11.0 begins a new one and 11.25 stays
    // in it: one notification for five reports.
    QCOMPARE(shown.size(), 1);
    b.clock.advance(3000);
    QVERIFY(!s.controlsVisible());
    shown.clear();
    for (double p : {12.0, 13.0, 14.0})
        b.player->emitPosition(sec(p));
    QCOMPARE(shown.size(), 0);
    QCOMPARE(s.positionMs(), qint64(14'000)); // the value read is current
    s.seekRelative(10);                       // the overlay shows
    // Showing the overlay may notify by itself, so the spy is emptied first. Only the step from 14
    // s to 15 s is counted.
    shown.clear();
    b.player->emitPosition(sec(15));
    QCOMPARE(shown.size(), 1);
}

void TestFullscreenPlayerState::wakeLockFollowsPlaying()
{
    Bench b;
    b.open();
    b.player->emitPlaying(true);
    QVERIFY(b.wakeLock.isHeld());
    b.player->emitPlaying(false);
    QVERIFY(!b.wakeLock.isHeld());
    b.player->emitPlaying(true);
    // The route completes while the player still reports playing, so the lock must be released by
    // the leaving itself and not by a stop.
    b.navigator.complete(b.route);
    QVERIFY(!b.wakeLock.isHeld());
}

// The moc include that follows is needed because Title and the test class declare Q_OBJECT in this
// source file and not in a header.
QTEST_MAIN(TestFullscreenPlayerState)
#include "tst_fullscreen_player_state.moc"
