// The detail page's failure ladder on fakes and virtual time: the watchdog, the error debounce,
// the software-decoding rung, the reopen, the other-source step and the page's replacement,
// as one table of scenarios; the dialog's inputs; closing during each wait; the cut of
// addresses out of error texts.
#include "detail_bench.h"
#include "log_capture.h"
#include "screens/detail/detail_failure_ladder.h"
#include "source_provider_kit.h"
#include "utils/logging.h"
#include "widgets/shell/snack_bar_host.h"

#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

using Bench = DetailBench;

// What the ladder did, in order: its console lines with their time ("@ms rung1 <reason>",
// "@ms rung2 <reason>", "reopen failed: <error>"), the player's commands after the start, the
// dialog ("@ms sheet <api>|<name>|<keyword>"), the replacement and the snack bars.
struct Scenario
{
    // Declared ahead of snackBars, whose initializer takes b.clock; members are built in
    // declaration order.
    Bench b;
    SnackBarHost snackBars{b.clock};
    LogCapture log;
    QStringList events;
    // Clock reading taken once the page has started; now() subtracts it, so the tables count from
    // 0 ms.
    qint64 t0 = 0;
    // This and the next two are cursors into lists that only grow: each collect() reads from the
    // cursor to the end, so no entry is listed twice.
    int seenLog = 0;
    int seenCalls = 0;
    int seenCommands = 0;
    QStringList bars; // shown since the last collect
    // Holds the unanswered reply of "holdresolve", so the episode's resolution stays pending to
    // the end of the scenario.
    std::shared_ptr<Deferred<CatalogueResult<CatalogueApi::JsPlayResult>>> held;

    Scenario()
    {
        b.context.snackBars = &snackBars;
        // The signal also comes when a bar goes away, hence the isShown() test. Texts wait in bars
        // instead of going straight to events, so that collect() decides their place in the order.
        QObject::connect(&snackBars, &SnackBarHost::currentChanged, &snackBars, [this] {
            if (snackBars.isShown())
                bars << QStringLiteral("bar ") + snackBars.text();
        });
    }
    qint64 now() const { return b.clock.monotonicMs() - t0; }
    // Appends what is new since the last call, in a fixed order of groups: console lines, snack
    // bars, player commands, navigator calls. Within one call the groups do not show which came
    // first in real order, so the expected lists follow the grouping, as in "rung1", bar, "hwdec
    // no", "open", "play". Changing the order of the blocks breaks the tables.
    void collect()
    {
        const QStringList lines = log.lines();
        for (; seenLog < lines.size(); ++seenLog) {
            const QString &line = lines.at(seenLog);
            // The stamp is the time of collecting, not of logging. It is exact to 10 ms because
            // advance() collects after each tick.
            const QString at = QStringLiteral("@%1 ").arg(now());
            static const QRegularExpression rung1(QStringLiteral("起播失败\\((.*)\\)，回退软解重试"));
            static const QRegularExpression rung2(QStringLiteral("硬解/软解均失败\\((.*)\\)，转多源搜索"));
            // A line is listed under the first pattern that fits, and lines that fit none are
            // skipped. The 8 in the last branch is the length of the searched prefix: six
            // characters, a colon and a space.
            if (const auto m = rung1.match(line); m.hasMatch())
                events << at + QStringLiteral("rung1 ") + m.captured(1);
            else if (const auto m2 = rung2.match(line); m2.hasMatch())
                events << at + QStringLiteral("rung2 ") + m2.captured(1);
            else if (const qsizetype i = line.indexOf(QStringLiteral("重新打开失败: ")); i >= 0)
                events << QStringLiteral("reopen failed: ") + line.mid(i + 8);
        }
        // The exchange empties bars while handing over its texts, so the next call starts with
        // none.
        events << std::exchange(bars, {});
        if (FakeAppPlayer *p = b.player()) {
            const QStringList commands = p->commands();
            for (; seenCommands < commands.size(); ++seenCommands)
                events << commands.at(seenCommands);
        }
        // The cursor also moves past calls that are not listed, such as the push made by
        // "fullscreen".
        for (; seenCalls < b.navigator.calls.size(); ++seenCalls) {
            const FakeNavigator::Call &call = b.navigator.calls.at(seenCalls);
            // The time goes in first, then the three texts in one multi-argument call, so a
            // percent sign inside an address or title is not taken for a placeholder.
            if (call.component == QLatin1String("SourceFallbackSheet.qml")) {
                events << QStringLiteral("@%1 sheet %2|%3|%4")
                              .arg(now())
                              .arg(call.properties.value("currentSourceApi").toString(),
                                   call.properties.value("currentSourceName").toString(),
                                   call.properties.value("keyword").toString());
            } else if (call.op == QLatin1String("replacePage")) {
                // Read from the properties given to the new page, so the line shows what that page
                // would start with: "Test@B 0 0" is title Test of source B, episode 0, position 0
                // ms.
                const VodModel vod = call.properties.value("vod").value<VodModel>();
                events << QStringLiteral("replace %1 %2@%3 %4 %5")
                              .arg(call.component, vod.vodName, vod.sourceName)
                              .arg(call.properties.value("initialEpisode").toInt())
                              .arg(call.properties.value("startPositionMs").toLongLong());
            }
        }
    }
    // Moves virtual time in ticks of 10 ms, delivering and collecting after each one. A single
    // jump would stamp all events with the end time and give waiting code no turn in between. A
    // value that is not a multiple of 10 is rounded up: 11 985 would run 1199 ticks, to 11 990.
    void advance(qint64 ms)
    {
        for (qint64 t = 0; t < ms; t += 10) {
            b.clock.advance(10);
            Bench::deliver();
            collect();
        }
    }
    // Finds the first dialog that is still open, or null when none was opened or all are closed.
    // The navigator's record keeps past calls, so the closed test is what tells a live dialog from
    // an answered one.
    Route *sheet() const
    {
        for (const FakeNavigator::Call &call : b.navigator.calls) {
            if (call.component == QLatin1String("SourceFallbackSheet.qml") && call.route
                && !call.route->isClosed())
                return call.route;
        }
        return nullptr;
    }

    // One step of a scenario.
    void run(const QString &step)
    {
        // Splits at the first space: "error e3" gives "error" and "e3". The argument may hold
        // further spaces and is empty for a one-word step.
        const QString op = step.section(QLatin1Char(' '), 0, 0);
        const QString arg = step.section(QLatin1Char(' '), 1);
        // The steps "error", "pos", "dur" and "buffer" use this pointer unchecked, so they belong
        // before "closePage" and after a start that made a player.
        FakeAppPlayer *p = b.player();
        if (op == QLatin1String("wait")) {
            advance(arg.toLongLong());
        } else if (op == QLatin1String("error")) {
            p->emitError(arg);
        } else if (op == QLatin1String("pos")) {
            // The tables give milliseconds and the player reports microseconds: "pos 600" emits
            // 600 000.
            p->emitPosition(Micros(arg.toLongLong() * 1000));
        } else if (op == QLatin1String("dur")) {
            p->emitDuration(Micros(arg.toLongLong() * 1000));
        } else if (op == QLatin1String("buffer")) {
            p->emitBuffering(arg == QLatin1String("1"));
        } else if (op == QLatin1String("play")) {
            // Not awaited: what it waits for may depend on the virtual clock, which moves only in
            // later "wait" steps. The reopen and the failure below are started the same way.
            startDetached(b.state->playEpisode(arg.toInt()));
        } else if (op == QLatin1String("reopen")) {
            // The overlay's retry: the overlay cleared, then the reopen (no watchdog).
            startDetached(b.state->ladder().reopenCurrentEpisode());
        } else if (op == QLatin1String("fail")) {
            // Enters the ladder directly, as a failing start would. In the row with three failures
            // at once the error at 9000 ms comes due at 12 000, together with the watchdog, and
            // this call follows at the same time.
            startDetached(b.state->ladder().handlePlayFailure(arg));
        } else if (op == QLatin1String("holdresolve")) {
            // Has to come before the step that triggers the resolution. With the reply held, the
            // ladder's reopen stays under way, which is why that row ends at "hwdec no" without an
            // "open".
            held = b.catalogue.playReply.nextDeferred();
        } else if (op == QLatin1String("failnext")) {
            b.catalogue.playReply.nextThrows("gone: http://m/u0.m3u8?token=secret");
        } else if (op == QLatin1String("fullscreen")) {
            b.navigator.push(QStringLiteral("FullscreenStandIn.qml"));
        } else if (op == QLatin1String("pick") || op == QLatin1String("pickEmpty")) {
            // The choice differs from the page's title in source and episode count: two episodes
            // for "pick", none for "pickEmpty", which leaves the ladder dependent on the detail
            // lookup.
            VodModel chosen = title(QStringLiteral("Test"), op == QLatin1String("pick") ? 2 : 0,
                                    QStringLiteral("http://b/api"), QStringLiteral("B"));
            b.navigator.complete(sheet(), QVariant::fromValue(chosen));
        } else if (op == QLatin1String("closeSheet")) {
            // Completed without a value, which stands for a dialog dismissed with nothing chosen.
            b.navigator.complete(sheet());
        } else if (op == QLatin1String("closePage")) {
            b.close();
        } else {
            // A misspelt step fails the row instead of passing as a step that does nothing. QFAIL
            // returns from run() alone, so the steps after it still run.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        // Lets queued signals and detached work run before collecting, without moving the clock.
        // Effects of a step therefore carry the step's own time, as in "@1000 sheet" right after a
        // reopen that fails at 1000 ms.
        Bench::deliver();
        collect();
    }
};

// Media that never shows a frame: the open is taken, nothing ever loads.
FakeMedia silent()
{
    FakeMedia m;
    // About eleven and a half days of virtual time, far beyond the longest scenario, so loading
    // does not end within a test.
    m.loadMs = 1'000'000'000;
    return m;
}

} // namespace

// Qt Test runs each test slot once per row of its _data slot. Rows that need a page build their
// own Scenario, so clock, log and cursors start afresh.
class TstDetailLadder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ladder_data();
    void ladder();
    void dialogInputs_data();
    void dialogInputs();
    void closingDuringEachWait_data();
    void closingDuringEachWait();
    void cutAddresses_data();
    void cutAddresses();
};

// Set-up words: "silent <i>" (episode i never shows a frame), "sw" (software decoding stored),
// "platform" (the platform player), "js" (the title's source is a script: episodes resolve
// through its play call). The page starts on a three-episode title of source A at 0 ms; the
// player's set-up and first start are not listed.
void TstDetailLadder::ladder_data()
{
    // The names and types have to match the QFETCH calls in ladder(). The third column is the
    // complete list of events, so an empty list means the ladder must not act at all.
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("events");

    const QString u0 = QStringLiteral("open http://m/u0.m3u8");
    const QString u1 = QStringLiteral("open http://m/u1.m3u8");
    const QString swBar = QStringLiteral("bar يۇمشاق كود يېشىش بىلەن قايتا سىنىلىدۇ…");
    // The reason that watchdog failures carry into the rung lines. Failures from a player error
    // carry the error's text instead, such as "e3".
    const QString timeout = QStringLiteral("播放超时，未出画面");
    // Lacks the time, which each row puts in front. Address and name are those of the page's own
    // title, not of the source picked later.
    const QString sheet = QStringLiteral("sheet http://a/api|A|Test");

    // The error debounce.
    QTest::newRow("error, then a frame within 3 s: no ladder")
        << QStringList{"silent 0"}
        << QStringList{"wait 1000", "buffer 0", "error boom", "wait 1000", "pos 600", "wait 10000"}
        << QStringList{};
    // Ends at 11 000 ms, before the watchdog's 12 000, so a rung line here could come only from
    // the error.
    QTest::newRow("error while buffering: none")
        << QStringList{"silent 0"} << QStringList{"wait 1000", "buffer 1", "error boom", "wait 10000"}
        << QStringList{};
    // Runs to 16 000 ms, past the watchdog's limit as well: a known duration holds back both the
    // error and the watchdog.
    QTest::newRow("error with a known duration: none")
        << QStringList{"silent 0"}
        << QStringList{"wait 1000", "buffer 0", "dur 60000", "error boom", "wait 15000"} << QStringList{};
    // The errors come at 1000, 2000 and 3000 ms. Each one restarts the 3 s wait and replaces the
    // text, so the ladder runs at 3000 + 3000 = 6000 with "e3".
    QTest::newRow("three errors 1 s apart: one ladder 3 s after the last, its text")
        << QStringList{"silent 0"} << QStringList{"wait 1000", "buffer 0",  "error e1", "wait 1000",
                                                  "error e2",  "wait 1000", "error e3", "wait 3500"}
        << QStringList{"@6000 rung1 e3", swBar, "hwdec no", u0, "play"};

    // The watchdog.
    QTest::newRow("no frame, no duration: the ladder at 12 000 ms, nothing before")
        << QStringList{"silent 0"} << QStringList{"wait 11990"} << QStringList{};
    // The row above stops one tick short of the limit; this one passes it by 500 ms, which leaves
    // time for the reopen's commands to be listed.
    QTest::newRow("no frame, no duration: the ladder at 12 000 ms")
        << QStringList{"silent 0"} << QStringList{"wait 12500"}
        << QStringList{"@12000 rung1 " + timeout, swBar, "hwdec no", u0, "play"};
    QTest::newRow("a known duration: none")
        << QStringList{"silent 0"} << QStringList{"wait 1000", "dur 1000", "wait 14000"} << QStringList{};
    // The position has to be above 500 ms to count as a frame shown, so 600 is enough.
    QTest::newRow("a position above 500 ms: none")
        << QStringList{"silent 0"} << QStringList{"wait 1000", "pos 600", "wait 14000"} << QStringList{};
    // Starting an episode arms a new watchdog, counted from that start: 20 000 + 12 000 = 32 000.
    // Episode 0 played well, so the software rung is still unused and comes first.
    QTest::newRow("episode 0 plays 20 s, then a dead episode 1: the ladder 12 s later")
        << QStringList{"silent 1"} << QStringList{"wait 20000", "play 1", "wait 12500"}
        << QStringList{u1, "play", "@32000 rung1 " + timeout, swBar, "hwdec no", u1, "play"};

    // The rungs.
    QTest::newRow("a later failure goes to the dialog")
        << QStringList{"silent 0"} << QStringList{"wait 24500"}
        << QStringList{"@12000 rung1 " + timeout, swBar,   "hwdec no",       u0, "play",
                       "@24000 rung2 " + timeout, "pause", "@24000 " + sheet};
    // The software rung is spent once for the page, not per episode: episode 0 used it at 12 000,
    // so episode 1, started at 12 500, goes to the dialog at 24 500. In the row above, the rung's
    // own reopen arms the watchdog again, hence 24 000.
    QTest::newRow("a later failure of another episode goes to the dialog")
        << QStringList{"silent 0", "silent 1"} << QStringList{"wait 12500", "play 1", "wait 12000"}
        << QStringList{"@12000 rung1 " + timeout, swBar,   "hwdec no",       u0, "play", u1, "play",
                       "@24500 rung2 " + timeout, "pause", "@24500 " + sheet};
    // With software decoding already in use the first rung has nothing to change, so no "hwdec no"
    // and no second open appear.
    QTest::newRow("stored software decoding: the dialog at once")
        << QStringList{"silent 0", "sw"} << QStringList{"wait 12500"}
        << QStringList{"@12000 rung2 " + timeout, "pause", "@12000 " + sheet};
    QTest::newRow("the platform player: the dialog at once")
        << QStringList{"silent 0", "platform"} << QStringList{"wait 12500"}
        << QStringList{"@12000 rung2 " + timeout, "pause", "@12000 " + sheet};
    // The reopen waits on its resolution while the other two fire.
    QTest::newRow("watchdog, debounce and a start error at once: one ladder")
        << QStringList{"silent 0", "js"} << QStringList{"wait 9000", "buffer 0",   "error e", "holdresolve",
                                                        "wait 3000", "fail start", "wait 500"}
        << QStringList{"@12000 rung1 " + timeout, swBar, "hwdec no"};

    // The reopen (the overlay's retry: it arms no watchdog).
    QTest::newRow("a reopen at 95 s seeks back once the duration is known")
        << QStringList{"silent 0"}
        << QStringList{"wait 1000", "pos 95000", "reopen", "wait 300", "dur 120000", "wait 200"}
        << QStringList{u0, "play", "seek 95000"};
    // The duration does become known here, so the missing seek is due to the small position alone.
    QTest::newRow("a reopen at 0.8 s starts from the beginning")
        << QStringList{"silent 0"}
        << QStringList{"wait 1000", "pos 800", "reopen", "wait 300", "dur 120000", "wait 200"}
        << QStringList{u0, "play"};
    // The duration arrives 6000 ms after the reopen, when polling for it has ended. The old
    // position is then dropped and a late duration does not bring the seek back.
    QTest::newRow("a reopen at 95 s without a duration within 60 polls: no seek")
        << QStringList{"silent 0"}
        << QStringList{"wait 1000", "pos 95000", "reopen", "wait 6000", "dur 120000", "wait 500"}
        << QStringList{u0, "play"};
    // Needs "js", since the failure is planted in the script's play call. A failed reopen skips
    // the rungs and opens the dialog directly, without a rung line.
    QTest::newRow("a failed reopen: its line and the dialog")
        << QStringList{"silent 0", "js"} << QStringList{"wait 1000", "failnext", "reopen", "wait 100"}
        << QStringList{"reopen failed: gone: http://m", "pause", "@1000 " + sheet};
    // The retry comes at 12 500 ms and the row runs to 26 500. A watchdog armed by it would have
    // fired at 24 500 and added another rung line.
    QTest::newRow("the overlay's retry after the dialog arms no watchdog")
        << QStringList{"silent 0", "sw"} << QStringList{"wait 12500", "closeSheet", "reopen", "wait 14000"}
        << QStringList{"@12000 rung2 " + timeout, "pause", "@12000 " + sheet, u0, "play"};

    // The other-source step.
    QTest::newRow("nothing chosen: overlay and pause stay")
        << QStringList{"silent 0", "sw"} << QStringList{"wait 12500", "closeSheet", "wait 1000"}
        << QStringList{"@12000 rung2 " + timeout, "pause", "@12000 " + sheet};
    QTest::newRow("a pick without play lines, no detail found: the 4 s bar")
        << QStringList{"silent 0", "sw"} << QStringList{"wait 12500", "pickEmpty", "wait 100"}
        << QStringList{"@12000 rung2 " + timeout, "pause", "@12000 " + sheet,
                       "bar بۇ مەنبەدىكى ئۇچۇر تولۇق ئەمەس"};
    // The first "pause" belongs to the dialog's opening, the second and "dispose" to the page
    // giving up its player for the replacement.
    QTest::newRow("a pick replaces the page, episode 0 at 0 ms")
        << QStringList{"silent 0", "sw"} << QStringList{"wait 12500", "pick", "wait 100"}
        << QStringList{"@12000 rung2 " + timeout,
                       "pause",
                       "@12000 " + sheet,
                       "pause",
                       "dispose",
                       "replace DetailScreen.qml Test@B 0 0"};
    QTest::newRow("under a full-screen page too")
        << QStringList{"silent 0", "sw"} << QStringList{"fullscreen", "wait 12500", "pick", "wait 100"}
        << QStringList{"@12000 rung2 " + timeout,
                       "pause",
                       "@12000 " + sheet,
                       "pause",
                       "dispose",
                       "replace DetailScreen.qml Test@B 0 0"};
}

void TstDetailLadder::ladder()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, events);

    Scenario s;
    // Media, decoder mode and script replies are put in place before start(), which already opens
    // the first episode. "platform" is handled after it, because it changes a player that must
    // exist first.
    for (const QString &word : std::as_const(setup)) {
        if (word.startsWith(QLatin1String("silent ")))
            s.b.media.insert(episodeUrl(word.mid(7).toInt()), silent());
        else if (word == QLatin1String("sw"))
            QCoro::waitFor(s.b.playerManager.setDecoderMode(DecoderMode::Sw));
        else if (word == QLatin1String("js")) {
            // Matches the address of the page's title, which is what turns its source into a
            // script.
            s.b.catalogue.jsApis = {QStringLiteral("http://a/api")};
            // The standing answer gives episode 0's address whichever episode is asked for, so the
            // "js" rows stay on episode 0. "holdresolve" and "failnext" replace it for the next
            // call.
            s.b.catalogue.playReply.always(
                CatalogueResult<CatalogueApi::JsPlayResult>::success({episodeUrl(0), {}}));
        }
    }
    s.b.start(title(QStringLiteral("Test"), 3));
    // Ends the row here when the start made no player; the code below uses the pointer without a
    // check.
    QVERIFY(s.b.player());
    if (setup.contains(QStringLiteral("platform")))
        s.b.player()->setMpv(false);
    s.t0 = s.b.clock.monotonicMs();
    // The set-up's open and pause and the first start's open and play are not listed.
    s.seenCommands = int(s.b.player()->commands().size());
    // Only the command cursor was moved forward. Ladder lines, bars or dialogs from the start
    // itself are still picked up here and would fail the row.
    s.collect();
    for (const QString &step : std::as_const(steps))
        s.run(step);
    // Prints the whole list, since QCOMPARE on lists reports just the first difference.
    if (s.events != events)
        qWarning().noquote() << "events:" << s.events.join(QStringLiteral(" | "));
    QCOMPARE(s.events, events);
    if (steps.contains(QStringLiteral("fullscreen"))) {
        // The pages above went first; the new page is the top page, above home.
        QCOMPARE(s.b.navigator.routes().size(), 2);
        QCOMPARE(s.b.navigator.topRoute()->name(), QStringLiteral("DetailScreen.qml"));
    }
    // The stored decoder mode is never changed by the ladder.
    QCOMPARE(s.b.playerManager.decoderMode(),
             setup.contains(QStringLiteral("sw")) ? DecoderMode::Sw : DecoderMode::Auto);
}

// The dialog gets the title's own address and source name, else the current address and the
// selected source's name ("" with none).
void TstDetailLadder::dialogInputs_data()
{
    // The first two columns are the title's own values; "selected" says whether a source provider
    // with a selected source is given to the page.
    QTest::addColumn<QString>("api");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("sheet");
    QTest::newRow("own address and name") << "http://a/api"
                                          << "A" << true << "http://a/api|A|Test";
    QTest::newRow("neither: current api, selected name") << ""
                                                         << "" << true << "http://current/api|Picked|Test";
    QTest::newRow("no selected source") << ""
                                        << "" << false << "http://current/api||Test";
}

void TstDetailLadder::dialogInputs()
{
    QFETCH(QString, api);
    QFETCH(QString, name);
    QFETCH(bool, selected);
    QFETCH(QString, sheet);

    Scenario s;
    SourceProviderKit kit(*s.b.settings, s.b.clock);
    SourceModel picked;
    picked.key = QStringLiteral("p");
    picked.name = QStringLiteral("Picked");
    picked.api = QStringLiteral("http://picked/api");
    if (selected) {
        // Loaded and put into the context before start(), so the page has the source from the
        // beginning.
        QVERIFY(kit.load({picked}));
        s.b.context.sources = &kit.provider();
    }
    VodModel vod = title(QStringLiteral("Test"), 3, api, name);
    s.b.start(vod);
    s.t0 = s.b.clock.monotonicMs();
    s.collect();
    // Calls the dialog step directly, with no failure before it and no time passing, hence "@0" in
    // the expected line.
    startDetached(s.b.state->ladder().promptOtherSources());
    Bench::deliver();
    s.collect();
    // The filter is needed because the command cursor was not moved past the start, so its
    // commands are in events too.
    QCOMPARE(s.events.filter(QStringLiteral("sheet")), QStringList{QStringLiteral("@0 sheet ") + sheet});
}

// Closing the page during each wait of the ladder: nothing more happens (no dialog, no
// lookup, no replacement, no watchdog).
void TstDetailLadder::closingDuringEachWait_data()
{
    QTest::addColumn<QString>("during");
    QTest::newRow("the reopen's open") << "reopen";
    QTest::newRow("the dialog") << "sheet";
    QTest::newRow("the pick's lookup") << "lookup";
}

void TstDetailLadder::closingDuringEachWait()
{
    QFETCH(QString, during);
    Scenario s;
    s.b.media.insert(episodeUrl(0), silent());
    // The stored mode selects the wait: without it the watchdog leads to the software rung and its
    // reopen, with it straight to the dialog.
    if (during != QLatin1String("reopen"))
        QCoro::waitFor(s.b.playerManager.setDecoderMode(DecoderMode::Sw));
    s.b.start(title(QStringLiteral("Test"), 3));
    s.t0 = s.b.clock.monotonicMs();
    s.seenCommands = int(s.b.player()->commands().size());
    // The reopen's open never completes.
    s.b.player()->script(episodeUrl(0), FakeMedia{0s, 320, 240, {}, true});
    std::shared_ptr<Deferred<CatalogueResult<std::optional<VodModel>>>> lookup;
    // Passes the watchdog's 12 000 ms, so the ladder is now in the reopen or the dialog.
    s.advance(12'500);
    if (during == QLatin1String("lookup")) {
        // Queued before the pick, because the pick is what starts the lookup.
        lookup = s.b.catalogue.detailReply.nextDeferred();
        s.run(QStringLiteral("pick"));
    }
    Route *sheet = s.sheet();
    // Proves the scenario is in the intended wait: the dialog is open in the "sheet" row alone,
    // not yet opened for "reopen" and already answered for "lookup".
    QCOMPARE(sheet != nullptr, during == QLatin1String("sheet"));
    s.run(QStringLiteral("closePage"));
    // Taken after the close step has collected, so the commands of closing itself count as before
    // and the rest must stay empty.
    const QStringList before = s.events;
    // Answers the dialog late, if closing the page left it open; the choice must no longer lead to
    // a lookup or a replacement.
    if (sheet && !sheet->isClosed())
        s.run(QStringLiteral("pick"));
    // A successful late answer, which on a living page would go on to the replacement.
    if (lookup)
        lookup->resolve(CatalogueResult<std::optional<VodModel>>::success(title(QStringLiteral("Test"), 2)));
    // Longer than two watchdog periods of 12 000 ms, so a timer left armed would show.
    s.advance(30'000);
    // After the close: the page releases its player, nothing else.
    QStringList after = s.events.mid(before.size());
    QCOMPARE(after, QStringList{});
    QVERIFY(s.events.filter(QStringLiteral("replace")).isEmpty());
    // Searches all events, not just those after the close: the one rung line shows that the ladder
    // did run, and that it did not run again.
    QCOMPARE(s.events.filter(QStringLiteral("rung")).size(), 1);
}

// An address in an error text is cut to its scheme and host; other text stays.
void TstDetailLadder::cutAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cut");
    // The port goes along with path and query. The full stop at the end goes too, since the
    // address runs on to the next space or quote.
    QTest::newRow("media address with a token")
        << "Failed to open http://cdn.test:8080/v/1.m3u8?token=abc&h=Referer%3Ax."
        << "Failed to open http://cdn.test";
    QTest::newRow("local proxy address") << "loading failed: http://127.0.0.1:41234/m?d=eyJ1cmwiOi"
                                         << "loading failed: http://127.0.0.1";
    // The user part is dropped although it stands before the host, and the cut ends at the space,
    // so " b" stays.
    QTest::newRow("user and password") << "x https://u:p@h.test/a b"
                                       << "x https://h.test b";
    QTest::newRow("two addresses") << "a http://x/1 b https://y/2?q"
                                   << "a http://x b https://y";
    // The closing quote ends the address and is kept, so the text around it stays readable.
    QTest::newRow("quoted") << "open \"http://h/p?q\" failed"
                            << "open \"http://h\" failed";
    QTest::newRow("no address") << "播放超时，未出画面"
                                << "播放超时，未出画面";
}

void TstDetailLadder::cutAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, cut);
    // The namespace is needed: inside this class the plain name would find the test slot of the
    // same name.
    QCOMPARE(vorlu::cutAddresses(text), cut);
}

// Supplies main(). The moc output is included below because the Q_OBJECT class is declared in this
// source file rather than in a header.
QTEST_MAIN(TstDetailLadder)
#include "tst_detail_ladder.moc"
