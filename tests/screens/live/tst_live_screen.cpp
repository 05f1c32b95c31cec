// The portrait live page's state on fakes and virtual time: the list load and its failures,
// filters and row numbers, starting channels (one player per channel, overlapping switches,
// failures), the guide and its tick, a reload under a playing channel, the programme sheet
// with catch-up, and the hand-over to the live full screen.
#include "live_bench.h"
#include "log_capture.h"
#include "screens/live_screen/epg_sheet.h"
#include "screens/live_screen/live_screen.h"
#include "screens/replay_screen/replay_screen.h"
#include "utils/logging.h"

#include <QAbstractItemModelTester>
#include <QtTest>
#include <memory>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// Drives the page state through fakes. Tests queue replies on the catalogue and guide, start the
// page, act on it, and run deliver() so that pending work finishes before they read the outcome.
// Replies are queued ahead of the call that uses them, since the request goes out inside that
// call. Players land in b.live.made in the order of their creation, and each records its commands
// and disposals, so the asserts can tell which channel owns which player and whether it was
// released exactly once.
LiveChannel ch(const char *name, const char *url, const char *group = "")
{
    return LiveChannel{QString::fromUtf8(name), QString::fromUtf8(url), QString::fromUtf8(group)};
}

// The first and last entries share name and address but not group, so they test both the shared
// number and the group filter. The other tests pick channels by index: 0 is CCTV-1, 1 is CCTV-5, 2
// is Music.
QList<LiveChannel> demoList()
{
    return {ch("CCTV-1", "http://tv.test/1.m3u8", "央视"), ch("CCTV-5", "http://tv.test/5.m3u8", "央视"),
            ch("Music", "http://tv.test/m.m3u8", "音乐"), ch("CCTV-1", "http://tv.test/1.m3u8", "音乐")};
}

// Two programmes around `now`: one ran from two hours to one hour ago and has a recording address,
// the other began an hour ago, ends in 30 minutes and has none. The list is shared, so a test can
// compare pointers to see that the very same list is shown.
EpgProgramList programs(const QDateTime &now)
{
    return std::make_shared<const QList<EpgProgram>>(
        QList<EpgProgram>{EpgProgram(QStringLiteral("خەۋەر"), now.addSecs(-7200), now.addSecs(-3600),
                                     QStringLiteral("http://tv.test/rec.m3u8")),
                          EpgProgram(QStringLiteral("كىنو"), now.addSecs(-3600), now.addSecs(1800))});
}

// The live bench with the portrait page.
struct Bench : LiveBench
{
    using LiveBench::LiveBench;
    // Null until start() has run; shownNames() reads through it, so call start() first.
    LiveScreenState *state = nullptr;

    LiveScreenState *start()
    {
        // The base name has to be spelled out: this start() hides the template of the same name in
        // LiveBench.
        return state = LiveBench::start<LiveScreenState>(QStringLiteral("LiveScreen"));
    }
    // The shown rows as "<number> <name>".
    QStringList shownNames() const
    {
        QStringList names;
        // These are the filtered rows. `position` counts from zero in the whole list, so Music, at
        // position 2, reads "3 Music" even when it is the first row shown.
        for (const auto &row : state->channels()->rows())
            names << QStringLiteral("%1 %2").arg(row.position + 1).arg(row.channel.name);
        return names;
    }
};

} // namespace

// Qt Test calls the private slots one by one, and a slot ending in _data feeds its rows to the
// slot of the same name. Each test builds its own Bench, so no state passes from one to the next.
class TestLiveScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsTheListWithItsGroups()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        auto pending = b.catalogue.liveReply.nextDeferred();
        // The deferred reply was taken before this call because start() sends the request; the
        // unanswered reply keeps loading() true for the next check.
        auto *s = b.start();
        QVERIFY(s->lineup()->loading());
        QCOMPARE(b.catalogue.calls, QStringList{"getLiveChannels(" + kLiveListAddress + ")"});
        pending->resolve(demoList());
        deliver();
        QVERIFY(!s->lineup()->loading());
        QVERIFY(!s->lineup()->failed());
        QCOMPARE(s->countText(), QStringLiteral("4 قانال"));
        // Groups come in the order in which they first appear, each once, though both occur twice
        // in the list.
        QCOMPARE(b.state->groups()->stringList(), (QStringList{"央视", "音乐"}));
        // Two entries with the same name and address are one channel: the first one's number.
        QCOMPARE(b.shownNames(), (QStringList{"1 CCTV-1", "2 CCTV-5", "3 Music", "1 CCTV-1"}));
        QCOMPARE(s->lineup()->channels()->rowCount(), 4);
        // Nothing starts by itself.
        QVERIFY(b.live.made.isEmpty());
    }

    // The three rows share one empty text, so only the failed flag tells an empty list from an
    // error. Without an address the page fails before any request is made.
    void loadFailures_data()
    {
        QTest::addColumn<bool>("withAddress");
        QTest::addColumn<int>("answer"); // 0 list, 1 empty, 2 throws
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("emptyText");
        QTest::newRow("no live address") << false << 0 << true << "بىۋاسىتە قانال يوق";
        QTest::newRow("empty list is no failure") << true << 1 << false << "بىۋاسىتە قانال يوق";
        QTest::newRow("error") << true << 2 << true << "بىۋاسىتە قانال يوق";
    }
    void loadFailures()
    {
        QFETCH(bool, withAddress);
        QFETCH(int, answer);
        QFETCH(bool, failed);
        QFETCH(QString, emptyText);
        Bench b(withAddress);
        QVERIFY2(b.ready(), b.fault());
        if (answer == 1)
            b.catalogue.liveReply.next({});
        else if (answer == 2)
            b.catalogue.liveReply.nextThrows("boom");
        auto *s = b.start();
        QVERIFY(!s->lineup()->loading());
        QCOMPARE(s->lineup()->failed(), failed);
        QCOMPARE(s->emptyText(), emptyText);
        // Counted before the retry, so it shows whether the first load reached the catalogue at
        // all.
        QCOMPARE(b.catalogue.calls.size(), withAddress ? 1 : 0);
        // The retry loads again.
        b.catalogue.liveReply.next(demoList());
        s->loadChannels();
        deliver();
        // After an error or an empty list the retry succeeds. Without an address it fails again,
        // and the queued list is not used.
        QCOMPARE(s->lineup()->failed(), !withAddress);
    }

    void filtersKeepNumbersAmongAll()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.catalogue.liveReply.next(demoList());
        auto *s = b.start();
        // The testers watch both models during the filter changes below and fail the test if a
        // model breaks the item model contract, for example by changing rows without the matching
        // signals.
        QAbstractItemModelTester shown(s->channels(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester all(s->lineup()->channels(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest);
        s->selectGroup(QStringLiteral("音乐"));
        QCOMPARE(b.shownNames(), (QStringList{"3 Music", "1 CCTV-1"}));
        // The search ignores case and outer spaces, and works together with the group: of "3
        // Music" and "1 CCTV-1" only the second is left.
        s->setSearchText(QStringLiteral("  cctv "));
        QCOMPARE(b.shownNames(), QStringList{"1 CCTV-1"});
        // An empty group lifts the group filter but leaves the search, so the three CCTV rows
        // return without Music.
        s->selectGroup(QString());
        QCOMPARE(b.shownNames(), (QStringList{"1 CCTV-1", "2 CCTV-5", "1 CCTV-1"}));
        s->setSearchText(QStringLiteral("none"));
        QCOMPARE(s->channels()->rowCount(), 0);
        // This text differs from the one for an empty list: channels exist, but none match.
        QCOMPARE(s->emptyText(), QStringLiteral("ماس كەلگەن قانال يوق"));
        // A list without "#genre#" lines has no groups.
        b.catalogue.liveReply.next({ch("A", "http://tv.test/a"), ch("B", "http://tv.test/b")});
        s->loadChannels();
        deliver();
        QVERIFY(!s->hasGroups());
    }

    void startsAChannelOnANewPlayer()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.catalogue.liveReply.next(demoList());
        auto *s = b.start();
        s->playChannel(1);
        deliver();
        QCOMPARE(b.live.made.size(), 1);
        auto a = b.live.made[0];
        QCOMPARE(a->commands, (QStringList{"open http://tv.test/5.m3u8", "play"}));
        QVERIFY(s->started());
        QVERIFY(s->playing());
        QCOMPARE(s->lineup()->currentName(), QStringLiteral("CCTV-5"));
        QVERIFY(b.wakeLock.isHeld());
        // Tapping the current channel does nothing.
        s->playChannel(1);
        deliver();
        QCOMPARE(b.live.made.size(), 1);
        // Play / pause inverts at once; the stream corrects it.
        s->togglePlayPause();
        // Read before any deliver(), so the flag has to change within the call itself.
        QVERIFY(!s->playing());
        QCOMPARE(a->commands.last(), QStringLiteral("pause"));
        // The next channel: the previous player disposed first.
        s->playChannel(2);
        deliver();
        QCOMPARE(a->disposeCount, 1);
        QCOMPARE(b.live.made.size(), 2);
        QCOMPARE(b.live.made[1]->commands.first(), QStringLiteral("open http://tv.test/m.m3u8"));
        // Closing the page disposes the current player.
        b.navigator.complete(b.route);
        deliver();
        QCOMPARE(b.live.made[1]->disposeCount, 1);
        // The first player was already disposed by the switch; closing the page must not dispose
        // it a second time.
        QCOMPARE(a->disposeCount, 1);
    }

    void failedStartShowsTheRedSnackBar()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        LogCapture log;
        // Opening this address fails on the fake; other addresses are not affected.
        b.live.failing.insert(QStringLiteral("http://tv.test/5.m3u8"));
        b.catalogue.liveReply.next(demoList());
        auto *s = b.start();
        s->playChannel(1);
        deliver();
        QVERIFY(!s->started());
        QVERIFY(log.contains(QStringLiteral("直播播放失败: ")));
        // The log line reports the failure without the stream address.
        QVERIFY(!log.contains(QStringLiteral("5.m3u8")));
        QVERIFY(b.snackBars.isShown());
        QCOMPARE(b.snackBars.text(), QStringLiteral("قويۇش مەغلۇپ بولدى: CCTV-5"));
        QCOMPARE(b.snackBars.background(), QColor::fromRgba(0xFFF44336));
        QCOMPARE(b.snackBars.textColor(), QColor(Qt::white));
        // The failed channel stays current: tapping it again does nothing.
        s->playChannel(1);
        deliver();
        QCOMPARE(b.live.made.size(), 1);
        // Neither the failure nor the second tap disposes the failed player.
        QCOMPARE(b.live.made[0]->disposeCount, 0);
    }

    void overlappingSwitchesEndOnTheLastChoice()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.catalogue.liveReply.next(demoList());
        auto *s = b.start();
        // Opens now stay pending until releaseOpen(), so several channels can be under way at
        // once.
        b.live.holdOpens = true;
        s->playChannel(0); // A
        deliver();
        QCOMPARE(b.live.made.size(), 1);
        auto a = b.live.made[0];
        a->holdDispose = true;
        s->playChannel(1); // B: waits for A's dispose
        deliver();
        // The count goes up when a dispose begins, not when it ends: A's is still held here.
        QCOMPARE(a->disposeCount, 1);
        s->playChannel(2); // C: nothing of its own to dispose, so it starts at once
        deliver();
        // Two players for three choices: B is still waiting and has made none, so made[1] belongs
        // to C.
        QCOMPARE(b.live.made.size(), 2);
        auto c = b.live.made[1];
        a->releaseDispose();
        deliver();
        // B stepped aside without a player of its own.
        QCOMPARE(b.live.made.size(), 2);
        QCOMPARE(c->commands.first(), QStringLiteral("open http://tv.test/m.m3u8"));
        // A's open ends in error after its channel was left: nothing shows.
        a->releaseOpen(false);
        deliver();
        QVERIFY(!b.snackBars.isShown());
        c->releaseOpen(true);
        deliver();
        QCOMPARE(s->lineup()->currentName(), QStringLiteral("Music"));
        QVERIFY(s->started());
        QVERIFY(s->playing());
        QCOMPARE(a->disposeCount, 1);
        QCOMPARE(c->disposeCount, 0);
    }

    // Here the old open fails after the new channel is already playing. The late error must not
    // show a snack bar, stop the new channel or dispose the old player again.
    void supersededFailureLeavesTheNewChannelAlone()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.catalogue.liveReply.next(demoList());
        auto *s = b.start();
        b.live.holdOpens = true;
        s->playChannel(1); // B opens, held
        deliver();
        auto bPlayer = b.live.made[0];
        s->playChannel(2); // C
        deliver();
        auto cPlayer = b.live.made[1];
        QCOMPARE(bPlayer->disposeCount, 1);
        cPlayer->releaseOpen(true);
        deliver();
        bPlayer->releaseOpen(false);
        deliver();
        QVERIFY(!b.snackBars.isShown());
        QVERIFY(s->started());
        QCOMPARE(s->lineup()->currentName(), QStringLiteral("Music"));
        b.navigator.complete(b.route);
        deliver();
        QCOMPARE(bPlayer->disposeCount, 1);
        QCOMPARE(cPlayer->disposeCount, 1);
    }

    // The page closes while the switch to channel 1 still waits for the old player's dispose. When
    // that dispose ends, the switch has to notice that the page is gone and make no player.
    void closingMidSwitchDisposesEveryPlayerOnce()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.catalogue.liveReply.next(demoList());
        auto *s = b.start();
        s->playChannel(0);
        deliver();
        b.live.made[0]->holdDispose = true;
        s->playChannel(1);
        deliver();
        b.navigator.complete(b.route);
        deliver();
        b.live.made[0]->releaseDispose();
        deliver();
        QCOMPARE(b.live.made.size(), 1);
        QCOMPARE(b.live.made[0]->disposeCount, 1);
    }

    void guideOfTheCurrentChannelAndItsTick()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.catalogue.liveReply.next(demoList());
        auto *s = b.start();
        // Each channel start asks for a match, so this reply goes to channel 0 and the one queued
        // next to channel 1. Answering them separately lets the older one arrive late.
        auto matchA = b.guide.matchReply.nextDeferred();
        s->playChannel(0);
        deliver();
        QVERIFY(s->lineup()->guideLoading());
        auto matchB = b.guide.matchReply.nextDeferred();
        b.guide.guideReply.next(programs(b.clock.now()));
        s->playChannel(1);
        deliver();
        // The late answer for the older channel is dropped.
        matchA->resolve(7);
        deliver();
        QVERIFY(!s->lineup()->hasGuide());
        // Had the late id 7 been accepted, a guide request would have followed it.
        QCOMPARE(b.guide.calls.filter("guide(").size(), 0);
        matchB->resolve(5);
        deliver();
        QVERIFY(s->lineup()->hasGuide());
        QCOMPARE(*s->lineup()->guideId(), 5);
        QVERIFY(!s->lineup()->guideLoading());
        QCOMPARE(s->lineup()->todayPrograms()->size(), 2);
        const QDateTime before = s->lineup()->guideTime();
        // The guide time moves by the full 30 seconds, and the count below stays at the single
        // fetch made after the match.
        b.advance(30000);
        QCOMPARE(s->lineup()->guideTime(), before.addMSecs(30000));
        // The tick fetches nothing again.
        QCOMPARE(b.guide.calls.filter("guide(").size(), 1);
    }

    // A failed guide clears the loading flag and writes its console line.
    void guideFailureIsLogged()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        LogCapture log;
        b.catalogue.liveReply.next(demoList());
        auto *s = b.start();
        // The error comes from the match, the first step of the guide load, before any programmes
        // are asked for.
        b.guide.matchReply.nextThrows("guide down");
        s->playChannel(0);
        deliver();
        QVERIFY(!s->lineup()->guideLoading());
        QVERIFY(!s->lineup()->hasGuide());
        QVERIFY(log.contains(QStringLiteral("EPG 加载失败: guide down")));
    }

    void tickWithoutProgrammesChangesNothing()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.catalogue.liveReply.next(demoList());
        auto *s = b.start();
        b.guide.matchReply.next(3);
        s->playChannel(0);
        deliver();
        // A matched id is enough for hasGuide(), even with no programmes; the tick depends on the
        // programmes.
        QVERIFY(s->lineup()->hasGuide());
        QVERIFY(s->lineup()->todayPrograms()->isEmpty());
        const QDateTime before = s->lineup()->guideTime();
        // The spies are set up once the channel and guide have settled, so they count only what
        // the tick emits.
        QSignalSpy changes(s, &LiveScreenState::changed);
        QSignalSpy guideChanges(s->lineup(), &LiveLineup::guideChanged);
        b.advance(60000);
        QCOMPARE(s->lineup()->guideTime(), before);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(guideChanges.size(), 0);
    }

    void reloadFindsTheCurrentChannelAgain_data()
    {
        QTest::addColumn<QList<LiveChannel>>("reloaded");
        QTest::addColumn<int>("index");
        // CCTV-5 is found at its new index 2 by name and address; its group is now empty, so the
        // group plays no part in the match.
        QTest::newRow("moved") << QList<LiveChannel>{ch("New", "http://tv.test/n"),
                                                     ch("Music", "http://tv.test/m.m3u8"),
                                                     ch("CCTV-5", "http://tv.test/5.m3u8")}
                               << 2;
        // The name is still there but under another address, which makes it a different channel,
        // so the index becomes -1.
        QTest::newRow("gone") << QList<LiveChannel>{ch("New", "http://tv.test/n"),
                                                    ch("CCTV-5", "http://tv.test/other")}
                              << -1;
    }
    void reloadFindsTheCurrentChannelAgain()
    {
        QFETCH(QList<LiveChannel>, reloaded);
        QFETCH(int, index);
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.catalogue.liveReply.next(demoList());
        auto *s = b.start();
        s->playChannel(1);
        deliver();
        s->selectGroup(QStringLiteral("央视"));
        s->setSearchText(QStringLiteral("c"));
        b.catalogue.liveReply.next(reloaded);
        s->loadChannels();
        deliver();
        QCOMPARE(s->lineup()->currentIndex(), index);
        QCOMPARE(s->searchText(), QStringLiteral("c"));
        // The reload drops the chosen group but keeps the search text.
        QCOMPARE(s->selectedGroup(), QString());
        // The player plays on.
        QCOMPARE(b.live.made.size(), 1);
        QCOMPARE(b.live.made[0]->disposeCount, 0);
        QVERIFY(s->started());
        int currentRows = 0;
        for (int i = 0; i < s->lineup()->channels()->rowCount(); ++i)
            currentRows
                += s->lineup()->channels()->index(i).data(LiveChannelModel::CurrentRole).toBool() ? 1 : 0;
        // The mark in the list follows the index: one row when the channel was found again, none
        // when it is gone, although its player goes on.
        QCOMPARE(currentRows, index >= 0 ? 1 : 0);
        if (index >= 0) {
            // Tapping it again is "already current".
            s->playChannel(index);
            deliver();
            QCOMPARE(b.live.made.size(), 1);
        }
    }

    void sheetLoadsTomorrowAndReplaysWithTheLiveSoundMuted()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.catalogue.liveReply.next(demoList());
        auto *s = b.start();
        b.guide.matchReply.next(5);
        const EpgProgramList today = programs(b.clock.now());
        b.guide.guideReply.next(today);
        s->playChannel(1);
        deliver();
        s->showEpgSheet();
        QCOMPARE(b.navigator.calls.last().op, QStringLiteral("open"));
        QCOMPARE(b.navigator.calls.last().component, QStringLiteral("EpgSheet.qml"));
        QCOMPARE(b.navigator.calls.last().options.value("kind").toString(), QStringLiteral("sheet"));

        // The sheet's state on its own item.
        auto tomorrow = b.guide.guideReply.nextDeferred();
        auto sheetItem = std::make_unique<QQuickItem>();
        Route *sheetRoute = b.navigator.addPage(sheetItem.get(), QStringLiteral("EpgSheet"));
        auto *sheet = new EpgSheetState;
        // The item owns the state from here on, so both go when sheetItem is destroyed.
        sheet->setParent(sheetItem.get());
        // The page is set before start(), because the sheet's first request needs the page's guide
        // id, 5.
        sheet->setPage(s);
        sheet->start(b.context, sheetItem.get());
        deliver();
        QCOMPARE(sheet->channelName(), QStringLiteral("CCTV-5"));
        QVERIFY(sheet->tomorrowLoading());
        QCOMPARE(b.guide.calls.last(),
                 "guide(5," + b.clock.now().addSecs(86400).date().toString(Qt::ISODate) + ")");
        // Compares pointers: the sheet shows the page's own list for today, not a copy.
        QCOMPARE(s->sheetPrograms().get(), today.get());
        sheet->selectDay(1);
        // Until tomorrow's answer arrives, the second day is empty and does not go on showing
        // today's programmes.
        QVERIFY(s->sheetPrograms()->isEmpty());
        tomorrow->resolve(programs(b.clock.now().addDays(1)));
        deliver();
        QVERIFY(!sheet->tomorrowLoading());
        QCOMPARE(s->sheetPrograms()->size(), 2);
        sheet->selectDay(0);
        QCOMPARE(s->sheetPrograms().get(), today.get());

        // Replay: the sheet closes, then catch-up opens with the page's player muted.
        auto live = b.live.made[0];
        // Drops the earlier open and play, so the exact comparisons below see only what the replay
        // sends.
        live->commands.clear();
        sheet->replayProgram(today->first());
        deliver();
        QVERIFY(sheetRoute->isClosed());
        const auto &push = b.navigator.calls.last();
        QCOMPARE(push.op, QStringLiteral("push"));
        QCOMPARE(live->commands, QStringList{"mute 1"});
        QVERIFY(!live->commands.contains("pause"));
        // Ending the catch-up route is what brings the live sound back.
        b.navigator.complete(push.route);
        deliver();
        QCOMPARE(live->commands, (QStringList{"mute 1", "mute 0"}));
    }

    void fullscreenBorrowsThePlayerUntilItCloses()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.catalogue.liveReply.next(demoList());
        auto *s = b.start();
        s->enterFullscreen(); // nothing without a started channel
        // Longer than the 100 ms delay before the push, so a push that was merely late would show
        // up here.
        b.advance(200);
        QVERIFY(b.navigator.calls.isEmpty());
        s->playChannel(1);
        deliver();
        s->enterFullscreen();
        // The push waits exactly 100 ms: nothing at 99, one call at 100.
        b.advance(99);
        QVERIFY(b.navigator.calls.isEmpty());
        b.advance(1);
        QCOMPARE(b.navigator.calls.size(), 1);
        const auto &push = b.navigator.calls.last();
        QCOMPARE(push.component, QStringLiteral("LiveFullscreenPage.qml"));
        QCOMPARE(push.properties.value("url").toString(), QStringLiteral("http://tv.test/5.m3u8"));
        QCOMPARE(push.properties.value("channelName").toString(), QStringLiteral("CCTV-5"));
        // The full screen gets the page's own player, so the stream is not opened again. The page
        // still owns it, which is why closing the full screen leaves it undisposed.
        QCOMPARE(push.properties.value("player").value<QObject *>(), b.live.made[0].get());
        QCOMPARE(push.options.value("fade").toInt(), 300);
        QVERIFY(s->fullscreen());
        b.navigator.complete(push.route);
        deliver();
        QVERIFY(!s->fullscreen());
        QCOMPARE(b.live.made[0]->disposeCount, 0);
    }
};

// Supplies main() with an application object. The moc file is included after it because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestLiveScreen)
#include "tst_live_screen.moc"
