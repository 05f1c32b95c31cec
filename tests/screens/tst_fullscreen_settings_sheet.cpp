// The full-screen player's settings sheet on its page state, with a fake player, navigator,
// proxy and a real player manager over fake players: rate chips, the fit cycle, intro and
// outro chips, refresh in its cases, the sheet closed by identity while an action is pending,
// the engine switch (stored, nothing disposed, the bar shown) and picture-in-picture.
#include "fake_app_player.h"
#include "fake_clock.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "fake_services.h"
#include "log_capture.h"
#include "player/player_manager.h"
#include "screens/fullscreen_player_page/fullscreen_player_page.h"
#include "temp_settings.h"
#include "utils/deferred.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"

#include <QQuickItem>
#include <QtTest>
#include <memory>

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

// A player whose rate change can fail and whose seek can be held.
class RatePlayer : public FakeAppPlayer
{
public:
    using FakeAppPlayer::FakeAppPlayer;
    bool failRate = false;
    // Null lets a seek run straight through. A test sets it before the action that seeks, then
    // resolves it to let that action go on.
    std::shared_ptr<Deferred<bool>> holdSeek;
    QCoro::Task<void> setRate(double rate) override
    {
        // Thrown before the base call, so the base player never sees the refused rate. Inside a
        // coroutine the exception is kept in the task and reaches whoever awaits it, not the plain
        // caller.
        if (failRate)
            throw std::runtime_error("rate refused");
        co_await FakeAppPlayer::setRate(rate);
    }
    QCoro::Task<void> seek(Micros position) override
    {
        // The base seek runs only after the wait, so whatever the caller does after awaiting the
        // seek is held back too.
        if (holdSeek)
            co_await Deferred<bool>::wait(holdSeek);
        co_await FakeAppPlayer::seek(position);
    }
};

struct Bench
{
    // Declared first because the bar host and the players below are constructed with it. Members
    // are destroyed in reverse order, so the clock outlives them.
    FakeClock clock;
    FakeFrames frames;
    FakeNavigator navigator;
    FakePlaylistProxy proxy;
    SnackBarHost snackBars{clock};
    TempSettings settings;
    // The player the page shows. It does not come from the manager, so a test can tell what
    // happens to each of the two separately.
    std::shared_ptr<RatePlayer> player = std::make_shared<RatePlayer>(clock);
    // The player the manager's factory made last; each run of the factory replaces it. It stands
    // before the manager because the factory writes to it.
    std::shared_ptr<FakeAppPlayer> managed;
    // The factory ignores the type and decoder mode and makes a fake for any of them. It captures
    // this, so a Bench must stay where it was built and not be copied or moved.
    PlayerManager manager{*settings, [this](PlayerType, DecoderMode) {
                              managed = std::make_shared<FakeAppPlayer>(clock);
                              return managed;
                          }};
    ScreenContext context;
    // These three stay null until open() is called.
    QQuickItem *page = nullptr;
    Route *pageRoute = nullptr;
    FullscreenPlayerPageState *state = nullptr;

    Bench()
    {
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.playlistProxy = &proxy;
        context.snackBars = &snackBars;
        context.players = &manager;
    }
    // The destructor body runs before the members are destroyed, so the page goes while the
    // context, navigator and fakes are still alive. Deleting null is harmless when open() was
    // never called.
    ~Bench() { delete page; }

    // Builds the page state on a bare item without loading the page's QML. Call it once per Bench:
    // there is one page pointer, and the destructor deletes only the item it holds.
    FullscreenPlayerPageState &open(FullscreenPlayerPage config = {})
    {
        // Replaces any player in the passed config, so the commands a test reads are those of this
        // Bench's player.
        config.player = player;
        state = new FullscreenPlayerPageState(std::move(config));
        page = new QQuickItem;
        pageRoute = navigator.addPage(page);
        // The context goes onto the item before the state is attached to it, and one frame runs
        // before the test gets the state.
        ScreenContext::attach(page, &context);
        state->attach(page);
        frames.runFrame();
        return *state;
    }

    // Opens the sheet; answers its route.
    Route *sheet()
    {
        // Needs open() first, since state is null until then. The route is read after show(),
        // which creates it.
        state->sheet()->show();
        return state->sheet()->route();
    }

    // filter() keeps entries that contain the text anywhere, in the order they were recorded, so
    // the result shows both the addresses opened and how often.
    QStringList opens() const { return player->commands().filter(QStringLiteral("open ")); }
};

// An empty url still gives a result, with its Referer header; that is a different case from
// std::nullopt, and refresh() tests both.
std::optional<catalogue::JsPlayResult> played(const QString &url)
{
    return catalogue::JsPlayResult{url,
                                   {{QStringLiteral("Referer"), QStringLiteral("https://src.example/")}}};
}

} // namespace

// Each test function builds its own Bench, so no settings, routes or player commands carry over
// from one test or data row to the next.
class TestFullscreenSettingsSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensAsASheetRoute();
    void rateChips();
    void fitCycles();
    void introAndOutroChips_data();
    void introAndOutroChips();
    void refresh_data();
    void refresh();
    void refreshThatFailsKeepsTheSheet();
    void sheetClosedDuringAPendingAction_data();
    void sheetClosedDuringAPendingAction();
    void engineSwitchToTheSameType();
    void engineSwitchTakesEffectAtTheNextCreate();
    void pictureInPictureIsRefused();
};

void TestFullscreenSettingsSheet::opensAsASheetRoute()
{
    Bench b;
    auto &s = b.open();
    Route *sheet = b.sheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->kind(), Route::Kind::Sheet);
    const auto &call = b.navigator.calls.last();
    QCOMPARE(call.op, QStringLiteral("open"));
    QVERIFY(call.component.endsWith(QStringLiteral("FullscreenSettingsSheet.qml")));
    // The QML gets the sheet object through its "sheet" property, so it works on the same object
    // the test calls.
    QCOMPARE(call.properties.value(QStringLiteral("sheet")).value<QObject *>(), s.sheet());
    QVERIFY(s.sheet()->isOpen());
    s.sheet()->show(); // already open: nothing more
    QCOMPARE(b.navigator.callLog().filter(QStringLiteral("open")).size(), 1);
    // Completing the route from the navigator's side must also reset the sheet's own open state,
    // while the page's route below stays.
    b.navigator.complete(sheet); // Back
    QVERIFY(!s.sheet()->isOpen());
    QVERIFY(!b.pageRoute->isClosed());
}

// 1.0x at open; a reported 1.25 selects none; a failing setRate keeps the stored rate; a
// chosen rate is stored once the player took it.
void TestFullscreenSettingsSheet::rateChips()
{
    Bench b;
    LogCapture log;
    auto &s = b.open();
    QCOMPARE(s.sheet()->rateLabels(), (QStringList{"0.5x", "1.0x", "1.5x", "2.0x", "2.5x", "3.0x"}));
    QCOMPARE(s.sheet()->selectedRateIndex(), 1);
    QCOMPARE(b.sheet() != nullptr, true);
    s.sheet()->chooseRate(2);
    // The whole list is compared, so this also proves that opening the page and the sheet sent no
    // rate command of their own.
    QCOMPARE(b.player->commands().filter(QStringLiteral("rate")), QStringList{"rate 1.5"});
    QCOMPARE(s.sheet()->rate(), 1.5);
    QCOMPARE(s.sheet()->selectedRateIndex(), 2);
    QVERIFY(s.sheet()->isOpen()); // the sheet stays
    // Sent to the player directly, past the sheet. 1.25 is none of the six chips, so the index
    // becomes -1 while rate() still follows the player.
    b.player->setRate(1.25);      // reported by the player
    QCOMPARE(s.sheet()->selectedRateIndex(), -1);
    b.player->failRate = true;
    // Index 5 is 3.0x. The player refuses it, so the rate stays at the 1.25 reported before and
    // the error is logged once.
    s.sheet()->chooseRate(5);
    QCOMPARE(s.sheet()->rate(), 1.25);
    QCOMPARE(log.count(QStringLiteral("rate refused")), 1);
}

// Three steps make a full round: Contain, Cover, the third fit, then Contain again. Label and
// value are both checked, as they must change together.
void TestFullscreenSettingsSheet::fitCycles()
{
    Bench b;
    auto &s = b.open();
    QCOMPARE(s.sheet()->fitLabel(), QStringLiteral("ئۆلچەم"));
    s.sheet()->cycleFit();
    QCOMPARE(s.sheet()->fitLabel(), QStringLiteral("كېڭەيتىش"));
    QCOMPARE(s.sheet()->fit(), VideoFit::Cover);
    s.sheet()->cycleFit();
    QCOMPARE(s.sheet()->fitLabel(), QStringLiteral("تولدۇرۇش"));
    s.sheet()->cycleFit();
    QCOMPARE(s.sheet()->fitLabel(), QStringLiteral("ئۆلچەم"));
    QCOMPARE(s.sheet()->fit(), VideoFit::Contain);
}

// The intro mark is the position itself; the outro is the length left, duration minus position.
// Zero in either shows the bare label.
void TestFullscreenSettingsSheet::introAndOutroChips_data()
{
    QTest::addColumn<qint64>("durationS");
    QTest::addColumn<qint64>("positionS");
    QTest::addColumn<QString>("intro");
    QTest::addColumn<QString>("outro");
    QTest::newRow("at 0:00, no duration") << qint64(0) << qint64(0) << "بەشى (片头)"
                                          << "ئاخىرى (片尾)";
    // 2700 s - 90 s = 2610 s, shown as 43:30.
    QTest::newRow("intro at 1:30") << qint64(2700) << qint64(90) << "بەشى 01:30"
                                   << "ئاخىرى 43:30";
    // 2700 s - 2580 s = 120 s, shown as 02:00. The intro takes the same position, 2580 s, as
    // 43:00.
    QTest::newRow("2:00 before the end of 45:00") << qint64(2700) << qint64(2580) << "بەشى 43:00"
                                                  << "ئاخىرى 02:00";
    // 0 - 30 would be negative, so the outro stays unmarked, while the intro needs no duration and
    // is marked at 00:30.
    QTest::newRow("position past an unknown duration") << qint64(0) << qint64(30) << "بەشى 00:30"
                                                       << "ئاخىرى (片尾)";
}

void TestFullscreenSettingsSheet::introAndOutroChips()
{
    QFETCH(qint64, durationS);
    QFETCH(qint64, positionS);
    QFETCH(QString, intro);
    QFETCH(QString, outro);
    Bench b;
    auto &s = b.open();
    b.player->emitDuration(std::chrono::seconds(durationS));
    b.player->emitPosition(std::chrono::seconds(positionS));
    // Both marks are taken at the same position, so one row checks the two calculations against
    // each other.
    s.sheet()->markIntro();
    s.sheet()->markOutro();
    QCOMPARE(s.sheet()->introChipText(), intro);
    QCOMPARE(s.sheet()->outroChipText(), outro);
    s.sheet()->resetMarks();
    QCOMPARE(s.sheet()->introChipText(), QStringLiteral("بەشى (片头)"));
    QCOMPARE(s.sheet()->outroChipText(), QStringLiteral("ئاخىرى (片尾)"));
    QCOMPARE(s.sheet()->introMarkMs(), 0);
    QCOMPARE(s.sheet()->outroLengthMs(), 0);
}

// The result's address wrapped with its headers; nothing or an empty address → `url`; no
// address at all → nothing opened; the sheet closes in every case.
void TestFullscreenSettingsSheet::refresh_data()
{
    QTest::addColumn<bool>("hasRefresh");
    QTest::addColumn<QString>("resultUrl"); // "-" for no result
    QTest::addColumn<QString>("pageUrl");
    QTest::addColumn<QStringList>("wraps");
    QTest::addColumn<QStringList>("opens");
    QTest::newRow("a result")
        << true << "https://cdn.example/new.m3u8"
        << "https://cdn.example/old.m3u8"
        << QStringList{"wrap(https://cdn.example/new.m3u8,Referer=https://src.example/)"}
        << QStringList{"open https://cdn.example/new.m3u8"};
    // With no result there are no headers either, hence nothing after the comma in the wrap call.
    QTest::newRow("nothing: url") << true << "-"
                                  << "https://cdn.example/old.m3u8"
                                  << QStringList{"wrap(https://cdn.example/old.m3u8,)"}
                                  << QStringList{"open https://cdn.example/old.m3u8"};
    // Only the address falls back to the page's url; the headers still come from the result,
    // unlike in the row above.
    QTest::newRow("an empty address: url")
        << true << ""
        << "https://cdn.example/old.mp4"
        << QStringList{"wrap(https://cdn.example/old.mp4,Referer=https://src.example/)"}
        << QStringList{"open https://cdn.example/old.mp4"};
    // With both addresses empty, neither the proxy nor the player is called, yet the sheet still
    // closes.
    QTest::newRow("no url either") << true << "-"
                                   << "" << QStringList{} << QStringList{};
    // Here onRefresh is left unset, so refresh() goes straight to the page's url.
    QTest::newRow("catch-up: url through the proxy")
        << false << "-"
        << "http://tv.example/replay.m3u8" << QStringList{"wrap(http://tv.example/replay.m3u8,)"}
        << QStringList{"open http://tv.example/replay.m3u8"};
}

void TestFullscreenSettingsSheet::refresh()
{
    QFETCH(bool, hasRefresh);
    QFETCH(QString, resultUrl);
    QFETCH(QString, pageUrl);
    QFETCH(QStringList, wraps);
    QFETCH(QStringList, opens);
    Bench b;
    FullscreenPlayerPage config;
    config.url = pageUrl;
    if (hasRefresh) {
        config.onRefresh = [resultUrl]() -> QCoro::Task<std::optional<catalogue::JsPlayResult>> {
            if (resultUrl == QLatin1String("-"))
                co_return std::nullopt;
            co_return played(resultUrl);
        };
    }
    auto &s = b.open(config);
    Route *sheet = b.sheet();
    s.sheet()->refresh();
    // Checked right after the call without spinning the event loop: nothing in these rows
    // suspends, so the refresh has finished when refresh() returns.
    QCOMPARE(b.proxy.calls, wraps);
    QCOMPARE(b.opens(), opens);
    QVERIFY(sheet->isClosed());
    QVERIFY(!b.pageRoute->isClosed());
}

// onRefresh throwing (a failed resolution): nothing opened, the sheet open, one log line.
void TestFullscreenSettingsSheet::refreshThatFailsKeepsTheSheet()
{
    Bench b;
    LogCapture log;
    FullscreenPlayerPage config;
    config.url = QStringLiteral("https://cdn.example/old.m3u8");
    config.onRefresh = []() -> QCoro::Task<std::optional<catalogue::JsPlayResult>> {
        throw std::runtime_error("解析失败");
        // Never reached, but it makes the lambda a coroutine. The throw therefore ends up in the
        // returned task, as a failed resolution would, instead of leaving the call itself.
        co_return std::nullopt;
    };
    auto &s = b.open(config);
    Route *sheet = b.sheet();
    s.sheet()->refresh();
    QVERIFY(b.opens().isEmpty());
    QVERIFY(b.proxy.calls.isEmpty());
    QVERIFY(!sheet->isClosed());
    QCOMPARE(log.count(QStringLiteral("[Uncaught] 解析失败")), 1);
}

// The user closes the sheet while a refresh, replay or engine switch is pending: when it ends,
// the full-screen page stays open.
void TestFullscreenSettingsSheet::sheetClosedDuringAPendingAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("refresh") << "refresh";
    QTest::newRow("replay") << "replay";
    QTest::newRow("engine") << "engine";
}

void TestFullscreenSettingsSheet::sheetClosedDuringAPendingAction()
{
    QFETCH(QString, action);
    Bench b;
    auto pending = std::make_shared<Deferred<std::optional<catalogue::JsPlayResult>>>();
    FullscreenPlayerPage config;
    config.url = QStringLiteral("https://cdn.example/a.mp4");
    // A coroutine lambda reads its captures from the closure, not from its own frame, so the
    // stored function must live until the wait is over.
    config.onRefresh = [pending]() -> QCoro::Task<std::optional<catalogue::JsPlayResult>> {
        co_return co_await Deferred<std::optional<catalogue::JsPlayResult>>::wait(pending);
    };
    auto &s = b.open(config);
    Route *sheet = b.sheet();
    if (action == QLatin1String("refresh")) {
        s.sheet()->refresh();
        b.navigator.complete(sheet); // Back while the resolution runs
        // No result, so the refresh goes on with the page's url although its sheet is gone. The
        // check after it retries, since the waiting coroutine may resume through the event loop.
        pending->resolve(std::nullopt);
        QTRY_COMPARE(b.opens(), QStringList{"open https://cdn.example/a.mp4"});
    } else if (action == QLatin1String("replay")) {
        // Set before replay(), or the seek would pass at once and nothing would be pending when
        // the sheet closes.
        b.player->holdSeek = std::make_shared<Deferred<bool>>();
        s.sheet()->replay();
        b.navigator.complete(sheet);
        b.player->holdSeek->resolve(true);
        // The play command comes after the held seek, so seeing it shows that replay ran to its
        // end with the sheet closed.
        QTRY_VERIFY(b.player->commands().contains(QStringLiteral("play")));
    } else {
        // The manager stores at once: the sheet is already gone when the switch ends.
        b.navigator.complete(sheet);
        s.sheet()->chooseEngine(1);
        QVERIFY(b.snackBars.isShown());
    }
    QVERIFY(sheet->isClosed());
    QVERIFY(!b.pageRoute->isClosed());
    // One route left is the page. An action that closed whatever is on top, rather than its own
    // sheet, would have taken the page here.
    QCOMPARE(b.navigator.routes().size(), 1);
}

// Switching to the type already selected: stored, the bar shown, nothing disposed, the
// picture plays on.
void TestFullscreenSettingsSheet::engineSwitchToTheSameType()
{
    Bench b;
    auto managedPlayer = b.manager.create(PlayerType::Mpv); // the detail page's player
    auto &s = b.open();
    // Puts the page into playing, so the later check can show that the switch did not stop it.
    b.player->emitPlaying(true);
    QCOMPARE(s.sheet()->engineIndex(), 0);
    Route *sheet = b.sheet();
    s.sheet()->chooseEngine(0);
    QCOMPARE(b.settings->getInt(QStringLiteral("player_type")), 0);
    QVERIFY(sheet->isClosed());
    QVERIFY(!b.pageRoute->isClosed());
    QVERIFY(b.snackBars.isShown());
    QCOMPARE(b.snackBars.text(), QStringLiteral("قويغۇچ ئالماشتۇرۇلدى، كېيىنكى قېتىم كۈچكە ئېگە"));
    QVERIFY(b.snackBars.isFloating());
    QVERIFY(!managedPlayer->isDisposed());
    QVERIFY(!b.player->isDisposed());
    QVERIFY(s.playing());
    // The bar lasts 4000 ms: still shown at 3999, gone one millisecond later.
    b.clock.advance(3999);
    QVERIFY(b.snackBars.isShown());
    b.clock.advance(1);
    QVERIFY(!b.snackBars.isShown());
}

void TestFullscreenSettingsSheet::engineSwitchTakesEffectAtTheNextCreate()
{
    Bench b;
    auto shown = b.manager.create(PlayerType::Mpv);
    auto &s = b.open();
    b.sheet();
    s.sheet()->chooseEngine(1);
    QCOMPARE(b.settings->getInt(QStringLiteral("player_type")), 1);
    // The selected engine follows the stored choice at once, even though the running player is
    // still the one made before.
    QCOMPARE(s.sheet()->engineIndex(), 1);
    QVERIFY(!shown->isDisposed()); // plays on
    // Creating a player is what disposes the previous one; it uses the type just stored, as the
    // next page to open would.
    b.manager.create(b.manager.currentTypeValue());
    QVERIFY(shown->isDisposed()); // at the next create
}

// The request is answered only by a bar. The sheet stays open, unlike after an engine switch, and
// the bar goes after 4000 ms.
void TestFullscreenSettingsSheet::pictureInPictureIsRefused()
{
    Bench b;
    auto &s = b.open();
    Route *sheet = b.sheet();
    s.sheet()->togglePip();
    QVERIFY(b.snackBars.isShown());
    QCOMPARE(b.snackBars.text(), QStringLiteral("كىچىك دېرىزە نۆۋەتتە قوللىمايدۇ"));
    QVERIFY(!sheet->isClosed());
    b.clock.advance(4000);
    QVERIFY(!b.snackBars.isShown());
}

QTEST_MAIN(TestFullscreenSettingsSheet)
#include "tst_fullscreen_settings_sheet.moc"
