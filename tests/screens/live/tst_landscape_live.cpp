// The landscape live page's state on a fake player, a guide fake and virtual time: loading
// and its messages, zapping without wrap, OK and Right, retries, the error confirmation, an
// overtaken zap, Back through the route's pop guard, the catch-up dialog and the scroll rule.
#include "live_bench.h"
#include "log_capture.h"
#include "screens/landscape_live_page/landscape_live_page.h"
#include "utils/logging.h"

#include <QAbstractItemModelTester>
#include <QtTest>
#include <memory>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// Drives the landscape live page with remote keys and virtual time, and judges it by the channel
// lineup, the page's flags and the commands the fake player recorded. A page test builds a Bench,
// checks ready(), queues the channel list's answer and then calls start(), because the page asks
// for the list while it starts. Keys go through the router and run their queued work before
// returning, so the checks can follow at once. The closing tests work on the two static helpers,
// which need no bench.
vorlu::LiveChannel ch(const QString &name, const QString &url)
{
    vorlu::LiveChannel c;
    c.name = name;
    c.url = url;
    return c;
}

// Three different addresses, so a recorded "open" line tells which channel was asked for.
QList<vorlu::LiveChannel> three()
{
    return {ch("A", "http://tv.test/a.m3u8"), ch("B", "http://tv.test/b.m3u8"),
            ch("C", "http://tv.test/c.m3u8")};
}

// The live bench with the landscape page and the one player it keeps for its stay.
struct Bench : LiveBench
{
    using LiveBench::LiveBench;
    // Shares ownership with the list of made players, so the record and the dispose count can
    // still be read after the page has closed. Null when the page made no player.
    std::shared_ptr<FakeLivePlayer> player;

    // Hides the base's start(): it starts the page, which also runs the first frame and the queued
    // calls, and then picks up the first player made. Answers and failures for the first channel
    // must be set before it.
    LandscapeLivePageState *start()
    {
        auto *state = LiveBench::start<LandscapeLivePageState>(QStringLiteral("LandscapeLivePage"));
        player = live.made.isEmpty() ? nullptr : live.made.first();
        return state;
    }
    // The addresses opened so far in order, repeats included; other commands such as "mute 1" are
    // left out. It needs a player, so it must not be called when none was made.
    QStringList opens() const { return player->commands.filter(QStringLiteral("open ")); }
};

} // namespace

// Qt Test runs the private slots one by one, and those that need a page build their own bench, so
// no state passes between them. A slot ending in _data supplies the rows for the slot of the same
// name.
class TestLandscapeLive : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The opens add up over the stay: A at the start, B and C by Down, B by Up and B again by
    // playChannel(1), five in all. Up on A and Down on C add none, which shows there is no wrap.
    void playsTheFirstChannelAndZapsWithoutWrap()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.catalogue.liveReply.next(three());
        auto *s = b.start();
        QCOMPARE(b.live.made.size(), 1);
        QCOMPARE(b.opens(), QStringList{"open http://tv.test/a.m3u8"});
        QCOMPARE(s->lineup()->currentIndex(), 0);
        QVERIFY(s->osdVisible());
        // Up on the first does nothing; Down is the next; Up the previous.
        b.key(Qt::Key_Up);
        QCOMPARE(b.opens().size(), 1);
        b.key(Qt::Key_Down);
        b.key(Qt::Key_Down);
        b.key(Qt::Key_Down);
        QCOMPARE(s->lineup()->currentIndex(), 2);
        QCOMPARE(b.opens().size(), 3);
        b.key(Qt::Key_Up);
        QCOMPARE(s->lineup()->currentName(), QStringLiteral("B"));
        // One player for the whole stay.
        QCOMPARE(b.live.made.size(), 1);
        // The overlay lasts 2600 ms from the last zap: still there at 2599, gone one millisecond
        // later.
        b.advance(2599);
        QVERIFY(s->osdVisible());
        b.advance(1);
        QVERIFY(!s->osdVisible());
        // The current row restarts its channel.
        s->playChannel(1);
        QCOMPARE(b.opens().last(), QStringLiteral("open http://tv.test/b.m3u8"));
        QCOMPARE(b.opens().size(), 5);
        // Completing the route stands for the page being closed; the player must then be disposed
        // exactly once.
        b.navigator.complete(b.route);
        deliver();
        QCOMPARE(b.player->disposeCount, 1);
    }

    // The panel numbers each row by its own place, a channel listed twice too, and the current
    // mark follows the place zapped to.
    void rowsNumberedInListOrder()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        // The third row repeats the first one's name and address. A current mark found by either
        // of these would light both rows; one found by place lights one.
        b.catalogue.liveReply.next({ch("A", "http://tv.test/a.m3u8"), ch("B", "http://tv.test/b.m3u8"),
                                    ch("A", "http://tv.test/a.m3u8")});
        auto *s = b.start();
        LiveChannelModel *rows = s->lineup()->channels();
        // Watches the model's signals from here on and turns a broken model rule into a test
        // failure.
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Reads one role from all rows at the moment of the call, so it can be called again after
        // a zap to see the new marks.
        const auto column = [rows](int role) {
            QVariantList values;
            for (int i = 0; i < rows->rowCount(); ++i)
                values << rows->index(i).data(role);
            return values;
        };
        QCOMPARE(column(LiveChannelModel::NumberRole), (QVariantList{1, 2, 3}));
        QCOMPARE(column(LiveChannelModel::CurrentRole), (QVariantList{true, false, false}));
        b.key(Qt::Key_Down);
        b.key(Qt::Key_Down);
        QCOMPARE(s->lineup()->currentIndex(), 2);
        QCOMPARE(column(LiveChannelModel::CurrentRole), (QVariantList{false, false, true}));
        // A, B and A again: the same address is opened a second time because the place is a
        // different one.
        QCOMPARE(b.opens().size(), 3);
    }

    // While the list loads, OK leaves the panel closed but Right opens it; once the channels are
    // there, OK opens and closes it.
    void okAndRightWhileLoading()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        // Holding the answer keeps the page in its loading state until resolve() below.
        auto pending = b.catalogue.liveReply.nextDeferred();
        auto *s = b.start();
        QVERIFY(s->lineup()->loading());
        b.key(Qt::Key_Return);
        QVERIFY(!s->panelVisible());
        b.key(Qt::Key_Right);
        QVERIFY(s->panelVisible());
        // Right with the panel open and no guide: the snack bar.
        b.key(Qt::Key_Right);
        QCOMPARE(b.snackBars.text(), QStringLiteral("بۇ قانالنىڭ قايتا كۆرۈش ئۇچۇرى يوق"));
        b.key(Qt::Key_Left);
        QVERIFY(!s->panelVisible());
        pending->resolve(three());
        deliver();
        b.key(Qt::Key_Return);
        QVERIFY(s->panelVisible());
        b.key(Qt::Key_Return);
        QVERIFY(!s->panelVisible());
    }

    // Covers three ways to retry: OK, retry() and the play key. The four opens are the failed
    // start, the OK that plays, the retry() that fails again and the play key that plays.
    void playFailureAndItsRetries()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        // Marked on the maker, since the player does not exist before start(); afterwards the test
        // changes the player's own set.
        b.live.failing.insert(QStringLiteral("http://tv.test/a.m3u8"));
        b.catalogue.liveReply.next(three());
        auto *s = b.start();
        QVERIFY(s->playFailure());
        b.player->failing.clear();
        b.key(Qt::Key_Return);
        QVERIFY(!s->playFailure());
        QCOMPARE(b.opens().size(), 2);
        // With a failure shown, OK retries the channel and does not open the panel as it otherwise
        // would.
        QVERIFY(!s->panelVisible());
        b.player->failing.insert(QStringLiteral("http://tv.test/a.m3u8"));
        s->retry();
        QVERIFY(s->playFailure());
        b.player->failing.clear();
        b.key(Qt::Key_MediaTogglePlayPause);
        QVERIFY(!s->playFailure());
        QCOMPARE(b.opens().size(), 4);
    }

    // A reported error becomes a failure only if the player is neither playing nor buffering 1200
    // ms later. The first report is outlived by playback and the second by buffering; the third
    // meets neither and is shown.
    void errorConfirmation()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.catalogue.liveReply.next(three());
        auto *s = b.start();
        QVERIFY(s->playing());
        b.player->emitError(QStringLiteral("decoder"));
        // 1300 ms is past the confirmation time, so a wrongly confirmed error would show by now.
        b.advance(1300);
        QVERIFY(!s->playFailure());
        // Buffering is set before playing is cleared, so the player is at no moment both stopped
        // and not buffering.
        b.player->setBuffering(true);
        b.player->setPlaying(false);
        b.player->emitError(QStringLiteral("stall"));
        b.advance(1300);
        QVERIFY(!s->playFailure());
        b.player->setBuffering(false);
        b.player->emitError(QStringLiteral("gone"));
        // 1100 and then 100 ms place the failure at 1200 ms, not sooner.
        b.advance(1100);
        QVERIFY(!s->playFailure());
        b.advance(100);
        QVERIFY(s->playFailure());
        // Playback clears it.
        b.player->setPlaying(true);
        QVERIFY(!s->playFailure());
    }

    void loadMessages_data()
    {
        QTest::addColumn<bool>("withAddress");
        QTest::addColumn<int>("answer"); // 0 empty, 1 throws
        QTest::addColumn<QString>("message");
        QTest::newRow("no live address") << false << 0 << "بىۋاسىتە مەنبەسى يوق";
        QTest::newRow("empty") << true << 0 << "قانال تېپىلمىدى";
        // The thrown text is "Exception: bad Exception: answer": the leading prefix is dropped and
        // the one inside the text stays.
        QTest::newRow("error") << true << 1 << "bad Exception: answer";
    }
    void loadMessages()
    {
        QFETCH(bool, withAddress);
        QFETCH(int, answer);
        QFETCH(QString, message);
        Bench b(withAddress);
        QVERIFY2(b.ready(), b.fault());
        if (answer == 0)
            b.catalogue.liveReply.next({});
        else
            b.catalogue.liveReply.nextThrows("Exception: bad Exception: answer");
        auto *s = b.start();
        QVERIFY(!s->lineup()->loading());
        QCOMPARE(s->lineup()->failureText(), message);
        b.catalogue.liveReply.next(three());
        s->loadChannels();
        deliver();
        // The second load has a good answer waiting, so it succeeds exactly when there is an
        // address to load from; without one the page fails again.
        QCOMPARE(s->lineup()->failed(), !withAddress);
    }

    // An open that fails after the user has zapped on must not show a failure over the newer
    // channel.
    void overtakenZapSetsNoFailure()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        // Opens now wait for releaseOpen(). This has to be set before start(), which already opens
        // the first channel.
        b.live.holdOpens = true;
        b.catalogue.liveReply.next(three());
        auto *s = b.start();
        b.player->releaseOpen(true); // A
        deliver();
        b.key(Qt::Key_Down);          // B
        b.key(Qt::Key_Down);          // C
        // Held opens are answered in the order they were made: this one is B's, and the release
        // further down is C's.
        b.player->releaseOpen(false); // B fails after C was chosen
        deliver();
        QVERIFY(!s->playFailure());
        b.player->releaseOpen(true);
        deliver();
        QCOMPARE(s->lineup()->currentName(), QStringLiteral("C"));
        QVERIFY(s->playing());
        QVERIFY(!s->playFailure());
    }

    // Back first closes an open panel, then asks for a second press, and leaves only if that press
    // comes less than 2000 ms after the hint.
    void backRuleThroughThePopGuard()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.catalogue.liveReply.next(three());
        auto *s = b.start();
        s->showPanel();
        // The press that closes the panel does not count as the first of the two: the next one
        // still gets the hint.
        b.key(Qt::Key_Escape);
        QVERIFY(!s->panelVisible());
        QVERIFY(!b.route->isClosed());
        QVERIFY(!b.snackBars.isShown());
        b.key(Qt::Key_Escape);
        QCOMPARE(b.snackBars.text(), QStringLiteral("يەنە بىر قىتىم بىسىپ چىكىنىڭ"));
        QVERIFY(b.snackBars.centerText());
        // 2.000 s later: the hint again.
        b.advance(2000);
        b.key(Qt::Key_Escape);
        QVERIFY(!b.route->isClosed());
        QCOMPARE(b.snackBars.text(), QStringLiteral("يەنە بىر قىتىم بىسىپ چىكىنىڭ"));
        // 1.999 s after that hint: leaves, and the hint goes with the page.
        b.advance(1999);
        // The time counts from the latest hint: this press is 3999 ms after the first hint but
        // 1999 ms after the second, so it leaves.
        b.key(Qt::Key_Escape);
        QVERIFY(b.route->isClosed());
        QCOMPARE(b.navigator.topRoute()->name(), QStringLiteral("home"));
        QVERIFY(!b.snackBars.isShown());
    }

    // A pop asked for from outside goes through the same guard as the key: the first request is
    // refused and one within the 2 seconds is granted.
    void outsideCloseRequestsAreBackPresses()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.catalogue.liveReply.next(three());
        b.start();
        QVERIFY(!b.navigator.maybePop());
        // One second is well inside the time for the second press.
        b.advance(1000);
        QVERIFY(b.navigator.maybePop());
        QVERIFY(b.route->isClosed());
        // Exactly one close: the page below stays.
        QVERIFY(!b.navigator.maybePop());
        QCOMPARE(b.navigator.topRoute()->name(), QStringLiteral("home"));
    }

    // leave() skips the two-press rule, so the route closes at the first call and no hint appears.
    void topBarArrowLeavesAtOnce()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        b.catalogue.liveReply.next(three());
        auto *s = b.start();
        s->leave();
        QVERIFY(b.route->isClosed());
        QVERIFY(!b.snackBars.isShown());
    }

    // A programme counts for catch-up when it has ended and has an address. At the start that is
    // P1 alone: P2 has no address, while P3 and P4 have not ended.
    void replayDialogAndItsProgrammes()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        // Taken from the bench's clock, so the programmes' ends can be passed by advancing virtual
        // time.
        const QDateTime now = b.clock.now();
        auto list = std::make_shared<const QList<EpgProgram>>(
            QList<EpgProgram>{EpgProgram(QStringLiteral("P1"), now.addSecs(-7200), now.addSecs(-3600),
                                         QStringLiteral("http://tv.test/p1.m3u8")),
                              EpgProgram(QStringLiteral("P2"), now.addSecs(-3600), now.addSecs(-1800)),
                              EpgProgram(QStringLiteral("P3"), now.addSecs(-1800), now.addSecs(5),
                                         QStringLiteral("http://tv.test/p3.m3u8")),
                              EpgProgram(QStringLiteral("P4"), now.addSecs(5), now.addSecs(3600),
                                         QStringLiteral("http://tv.test/p4.m3u8"))});
        // Standing answers, so a channel gets its match and guide however often the page asks.
        b.guide.matchReply.always(9);
        b.guide.guideReply.always(list);
        b.catalogue.liveReply.next(three());
        auto *s = b.start();
        QVERIFY(s->lineup()->hasGuide());
        QCOMPARE(s->replayCount(), 1);
        // P3 ended seconds ago but counts only once the tick moves the guide time.
        b.advance(10000);
        QCOMPARE(s->replayCount(), 1);
        // 30 s in all since the start: the guide time has moved past the end of P3, which makes it
        // the second programme to count.
        b.advance(20000);
        QCOMPARE(s->replayCount(), 2);
        // The first Right opens the panel; the second, with the panel open and a guide present,
        // opens the dialog.
        b.key(Qt::Key_Right);
        b.key(Qt::Key_Right);
        QCOMPARE(b.navigator.calls.last().op, QStringLiteral("open"));
        QCOMPARE(b.navigator.calls.last().component, QStringLiteral("LandscapeReplayDialog.qml"));
        Route *dialog = b.navigator.calls.last().route;
        // Drops the opening commands, so the comparisons below see just what catch-up sends to the
        // live player.
        b.player->commands.clear();
        s->replayAt(1);
        deliver();
        QVERIFY(dialog->isClosed());
        const auto &push = b.navigator.calls.last();
        QCOMPARE(push.op, QStringLiteral("push"));
        // The live channel is muted, not paused or closed, while the recording plays; the sound
        // returns when the pushed page's route completes.
        QCOMPARE(b.player->commands, QStringList{"mute 1"});
        b.navigator.complete(push.route);
        deliver();
        QCOMPARE(b.player->commands, (QStringList{"mute 1", "mute 0"}));
    }

    // The guide follows the current channel: a late match for the channel zapped away from is
    // dropped, and a failed guide clears the loading flag without a console line.
    void guideFollowsTheCurrentChannel()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        LogCapture log;
        // The match for A is held, so it can arrive after the zap to B.
        auto first = b.guide.matchReply.nextDeferred();
        b.catalogue.liveReply.next(three());
        auto *s = b.start();
        QCOMPARE(s->lineup()->currentIndex(), 0);
        QVERIFY(s->lineup()->guideLoading());
        // Queued before the key, because the zap asks for B's match right away.
        b.guide.matchReply.nextThrows("guide down");
        b.key(Qt::Key_Down);
        QCOMPARE(s->lineup()->currentIndex(), 1);
        QVERIFY(!s->lineup()->guideLoading());
        // A's match arrives with B current; taking it would give B the guide of another channel.
        first->resolve(4);
        deliver();
        QVERIFY(!s->lineup()->hasGuide());
        QVERIFY(!s->lineup()->guideLoading());
        QVERIFY(!log.contains(QStringLiteral("EPG 加载失败")));
    }

    // Without a player maker the page says so in the log, lists the channels and plays none;
    // zapping, the play key and Back still work.
    void withoutAPlayerMakerListsAndPlaysNothing()
    {
        Bench b;
        QVERIFY2(b.ready(), b.fault());
        LogCapture log;
        // The page takes its player maker from the context, so it has to be removed before
        // start().
        b.context.makeLivePlayer = nullptr;
        b.catalogue.liveReply.next(three());
        auto *s = b.start();
        QVERIFY(log.contains(QStringLiteral("screen context field unset: makeLivePlayer")));
        QVERIFY(b.live.made.isEmpty());
        QVERIFY(!s->player());
        QVERIFY(!s->lineup()->loading());
        QCOMPARE(s->lineup()->currentIndex(), 0);
        b.key(Qt::Key_Down);
        QCOMPARE(s->lineup()->currentName(), QStringLiteral("B"));
        b.key(Qt::Key_MediaTogglePlayPause);
        QVERIFY(!s->playFailure());
        // Closing must also work when there is no player to dispose.
        b.navigator.complete(b.route);
        deliver();
        QVERIFY(b.live.made.isEmpty());
    }

    // The offset is held between 0 and max: row 2 would lie above the top and gives 0, and row 40
    // lies beyond the end and gives 1000. For row 10, halving the scale turns 410 into 110, not
    // 205, so part of the offset does not scale. A max of 0 means there is nothing to scroll.
    void scrollOffsetClamps_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("max");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("top") << 2 << 1.0 << 1000.0 << 0.0;
        QTest::newRow("middle") << 10 << 1.0 << 1000.0 << 410.0;
        QTest::newRow("scaled") << 10 << 0.5 << 1000.0 << 110.0;
        QTest::newRow("end") << 40 << 1.0 << 1000.0 << 1000.0;
        QTest::newRow("short list") << 5 << 1.0 << 0.0 << 0.0;
    }
    void scrollOffsetClamps()
    {
        QFETCH(int, index);
        QFETCH(qreal, scale);
        QFETCH(qreal, max);
        QFETCH(qreal, expected);
        QCOMPARE(LandscapeLivePageState::scrollOffset(index, scale, max), expected);
    }

    // One leading prefix is cut per call, so a doubled one leaves the second in place; text
    // without the prefix comes back unchanged.
    void exceptionPrefixRemovedOnce()
    {
        QCOMPARE(LandscapeLivePageState::failureText(QStringLiteral("Exception: Exception: x")),
                 QStringLiteral("Exception: x"));
        QCOMPARE(LandscapeLivePageState::failureText(QStringLiteral("plain")), QStringLiteral("plain"));
    }
};

// Supplies main(), which creates the application object and runs the slots. The moc include must
// follow the class, because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestLandscapeLive)
#include "tst_landscape_live.moc"
